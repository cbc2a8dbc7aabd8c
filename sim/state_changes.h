// Changes of a controller's world that its firmware announces through the event report bytes of
// the status block: disks pulled, inserted and moved, volumes degraded, rebuilt, created and
// deleted, disk errors, settings and hardware-monitor alarms. Each works on a Scenario (so the
// control tool applies it to a state folder and tests to an Emulator), checks its arguments and
// leaves the scenario untouched when it fails.
//
// Event report bytes (status offsets 484 to 493, E0 to E9) as this firmware raises them:
//   E0 (484): 2 x port when a spare was named on that port; bit 5 a volume setting changed (3,6)
//   E2 (486): bit p  disk errors on port p
//   E4 (488): bit p  the membership of port p changed (disk plugged, unplugged, moved, joined or
//                    left a volume, a spare took over)
//   E5 (489): bit 0  a volume changed state (rebuild progress, rebuilt)
// E0 and E4 stay set until the manager acknowledges them, so a rescan in between does not lose
// a membership change.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "sim/emulator.h"
#include "sim/scenario.h"

namespace sim {

inline constexpr uint8_t kEventSpareNamedByte = 0;   // E0
inline constexpr uint8_t kSettingChangedBit = 0x20;  // in E0
inline constexpr uint8_t kDiskErrorByte = 2;         // E2
inline constexpr uint8_t kMembershipByte = 4;        // E4
inline constexpr uint8_t kVolumeStateByte = 5;       // E5

// Controller extras of this theme (in `extra`, so they survive the state folder):
//   "rebuildMs":        how long a whole rebuild takes (default 60000)
//   "spareTakeoverMs":  how long after a volume turned Degraded its spare takes over (default 3000,
//                       -1 never)
// Port extras: "portState" reports another port state than the firmware works out.
// Disk extras: "thresholdOrder": the ids in the order the SMART threshold sector lists them.
inline constexpr uint32_t kDefaultRebuildMs = 60000;
inline constexpr int kDefaultSpareTakeoverMs = 3000;

using Change = std::function<bool(Scenario&, std::string* error)>;
// Applies a change to an emulator's scenario (saved to its state folder when one is attached).
bool ApplyChange(Emulator& emulator, const Change& change, std::string* error = nullptr);

// Applies a change to the state folder of a running emulator (another process): loads its
// scenario (the demo scenario when the folder holds none yet), changes it, writes it back
// atomically and raises the generation number, which the emulator picks up before its next
// host operation. All of it holds the folder's lock (StateFolderLock), which the emulator holds
// through each operation and its save: a change reported as made is kept, and false with the
// reason when the lock stays taken for kStateFolderLockWaitMs.
bool ChangeStateFolder(const std::string& folder, const Change& change, std::string* error = nullptr);
// The scenario of a state folder (false with a reason when it holds none or a broken one).
bool LoadStateFolder(const std::string& folder, Scenario& out, std::string* error = nullptr);

// The disk leaves the port; the port remembers it for a later InsertDisk. A member's volume
// turns Degraded or Broken (a rebuilding one goes on, stops or breaks).
bool PullDisk(Scenario& scenario, int controller, int port, std::string* error);
// Puts a disk into an empty port: `disk` when given, else the disk last pulled from it. A
// pulled member comes back into its volume (which may start rebuilding onto it).
bool InsertDisk(Scenario& scenario, int controller, int port, const Disk* disk, std::string* error);
// Moves the disk of port `from` into the empty port `to`, volume memberships included.
bool MoveDisk(Scenario& scenario, int controller, int from, int to, std::string* error);
// A member of the volume fails (member index, or -1 for its last present member): as PullDisk.
bool DegradeVolume(Scenario& scenario, int controller, int volume, int member, std::string* error);
// Starts rebuilding a Degraded volume: its missing member is replaced by a new disk in the
// member's port, or, when that port holds a disk, by the first free disk.
bool StartRebuild(Scenario& scenario, int controller, int volume, std::string* error);
// Completes a rebuild at once.
bool FinishRebuild(Scenario& scenario, int controller, int volume, std::string* error);
// The spare bound to the volume takes the place of its missing member now.
bool TakeOverSpare(Scenario& scenario, int controller, int volume, std::string* error);
bool SetDiskErrors(Scenario& scenario, int controller, int port, uint16_t errorBits, std::string* error);

struct VolumeSpec {
    uint8_t level = 1;              // 0 RAID 0, 1 RAID 1 (RAID 10 with four members), 2 LARGE, 3, 4 CLONE, 5
    std::vector<int> ports;
    std::string name;               // empty: "Volume <slot + 1>"
    std::string tag;                // empty: made unique
    uint32_t memberUnits = 0;       // 0: as much as every member has free
};
// Creates a volume in the first empty slot (`slot` receives it); each member takes slot A of its
// disk, or slot B when A is in use.
bool CreateVolume(Scenario& scenario, int controller, const VolumeSpec& wanted, int* slot, std::string* error);
bool DeleteVolume(Scenario& scenario, int controller, int volume, std::string* error);
// Rebuild priority (0 to 5) and stand-by timer of a volume, as (3,6) sets them.
bool SetVolumeSettings(Scenario& scenario, int controller, int volume, int priority, int standby, std::string* error);

enum class Alarm { Fan, Voltage, Temperature };
// Raises an alarm with a reading that explains it (fan stopped, +12 V low, 75 degrees C).
bool RaiseAlarm(Scenario& scenario, int controller, Alarm alarm, std::string* error);
// Clears every alarm and puts back the readings from before.
bool ClearAlarms(Scenario& scenario, int controller, std::string* error);
// What the simulated running system holds host drive `drive` for: `use` "mounted", "raid",
// "lvm", "dm", "loop", "bcache", "swap" or "busy" adds that use (`wholeDisk`: of the whole disk, not only of a
// partition); "none" releases the drive.
bool SetDriveUse(Scenario& scenario, int drive, const std::string& use, bool wholeDisk, std::string* error);

// Makes the host drives of a controller match its volumes and free disks: drives of gone
// volumes and disks become absent, new ones take the lowest free drive numbers.
void SyncHostDrives(Scenario& scenario, int controller);

// Human-readable state of every controller (never a password). `managerNumbers`, when given,
// holds for each controller the number the manager gives it at its start (0: not found), which
// the controller's line names.
[[nodiscard]] std::string DescribeScenario(const Scenario& scenario, const std::vector<int>& managerNumbers = {});

// Time-driven firmware work (registered as a ticker with the controller information handlers):
// rebuild progress, the end of a rebuild, and the spare taking over a Degraded volume.
void TickControllerInfo(TickContext& ctx);

// Helpers shared with the command handlers.
// The lowest host port number that no in-use volume (but exceptVolume) and no free disk shows.
[[nodiscard]] uint8_t FreeHostPort(const Controller& c, int exceptVolume);
// Numbers the free disks in port order, as the firmware presents them to the host (SyncHostDrives
// does it): each keeps its host port number while that is above the previous free disk's and no
// in-use volume shows it, else takes the lowest such number.
void SettleHostPorts(Controller& c);
[[nodiscard]] int VolumeRedundancy(const Volume& volume);
void RaiseEventBits(Controller& controller, uint8_t byteIndex, uint8_t bits);

}  // namespace sim
