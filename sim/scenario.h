// The emulator's model of the world: controllers with their disk ports, volumes, spares and
// hardware monitor, and the sixteen host drive slots the PC sees. Loaded from and saved to JSON
// (sim/README.md documents the schema); every record keeps unknown JSON fields in `extra`, so a
// file written by a newer tool survives a load and save.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/drive.h"

namespace sim {

inline constexpr int kHostDriveSlots = 16;
inline constexpr int kMaxControllers = 4;
inline constexpr int kPortsPerController = 5;
inline constexpr int kVolumeSlots = 5;
// Capacities of controller disks and volumes are counted in 32 MB units of 65536 sectors.
inline constexpr uint64_t kSectorsPerUnit = 65536;

struct SmartAttribute {
    uint8_t id = 0;
    uint16_t flags = 0;
    uint8_t current = 0;
    uint8_t worst = 0;
    uint8_t threshold = 0;
    uint64_t raw = 0;  // six bytes on the wire
};

// A disk on a controller port.
struct Disk {
    std::string model;     // up to 40 characters
    std::string serial;    // up to 20 characters
    std::string firmware;  // up to 8 characters
    uint32_t capacityUnits = 0;
    uint16_t errorBits = 0;  // disk error bits 0 to 13
    std::vector<SmartAttribute> smart;  // up to 30 entries, in the disk's order
    nlohmann::json extra = nlohmann::json::object();
};

struct Port {
    bool present = false;
    Disk disk;
    int spareOf = -1;     // volume slot this disk stands by for (slot A kind 3), -1 none
    uint8_t hostPort = 0; // the host port number the controller shows for a disk in no volume
    nlohmann::json extra = nlohmann::json::object();
};

struct VolumeMember {
    uint8_t port = 0;
    uint8_t slot = 0;     // member kind: 0 = segment in slot A of the disk, 1 = slot B
    uint32_t start = 0;   // 32 MB units
    uint32_t size = 0;    // 32 MB units
    bool present = true;
};

// Volume states as the controller reports them.
enum VolumeState : uint8_t {
    kBroken = 0, kDegraded = 1, kRebuilding = 2, kNormal = 3, kExpansion = 4, kBackup = 5,
};

struct Volume {
    uint8_t inUse = 0;          // 0 empty slot, 1 a volume, 0x81 a single disk shown as a volume
    std::string name;           // up to 40 characters
    std::string tag;            // up to 20 characters; name and tag identify the volume
    uint8_t level = 0;          // 0 RAID 0, 1 RAID 1 (and RAID 10 with four members), 2 LARGE, 3, 4 CLONE, 5
    uint8_t state = kNormal;
    uint32_t capacityUnits = 0;
    std::vector<VolumeMember> members;  // up to 5
    uint8_t rebuildMember = 15;         // 15 = none
    uint32_t rebuiltUnits = 0;
    uint8_t rebuildPriority = 0;        // 1 to 5, 0 none
    uint16_t standbyTimer = 0;
    std::array<uint8_t, 8> password{};
    uint8_t hostPort = 0;
    nlohmann::json extra = nlohmann::json::object();
};

// Hardware monitor in physical units; the emulator encodes the raw status-block bytes.
struct HwMonitor {
    bool fitted = false;
    int temperatureC = 40;
    int millivolts33 = 3300;
    int millivolts5 = 5000;
    int millivolts12 = 12000;
    int fanRpm = 5000;          // 0 = the fan stands
    bool voltageAlarm = false;
    bool fanAlarm = false;
    bool temperatureAlarm = false;
    nlohmann::json extra = nlohmann::json::object();
};

struct Controller {
    uint16_t assignedId = 0;          // the id (1,2) stored; 0 or 1 = none
    uint8_t chipVersion = 0x21;       // status byte 0
    uint8_t modeBits = 0x01;          // status byte 1 bits 0 and 1 (bit 7 is set from the monitor)
    uint16_t controllerWord = 0;      // status offset 2
    uint32_t featureWord = 0;         // status offset 4
    std::string product;              // firmware product text, up to 32 bytes
    std::string firmwareVersion;      // firmware version text, up to 32 bytes
    uint32_t serial = 0;              // status offset 160
    std::array<uint8_t, 8> password{};  // the controller password (sent inverted)
    uint16_t controllerValue = 0;     // status offset 156
    HwMonitor monitor;
    std::array<Port, kPortsPerController> ports;
    std::array<Volume, kVolumeSlots> volumes;
    std::array<uint8_t, 10> eventBytes{};  // status offsets 484 to 493, cleared by (1,3)
    nlohmann::json extra = nlohmann::json::object();
};

enum class PartitionKind { Blank, Mbr, Gpt, Apple };

// How the emulator lays out sectors 0 to 2 of a host drive whose sectors were never written.
struct PartitionLayout {
    PartitionKind kind = PartitionKind::Mbr;
    uint32_t firstLba = 2048;   // start of the first partition (MBR and GPT)
};

// Faults injected on one host drive. Counters: 0 none, N > 0 the next N operations, -1 all.
struct DriveFaults {
    bool doesNotOpen = false;
    platform::OpenError openError = platform::OpenError::IoError;
    int failReads = 0;
    int failWrites = 0;
    int64_t faultOffset = -1;     // >= 0: failReads and failWrites apply only to I/O at this byte offset
    bool noAnswer = false;        // requests are not carried out (the sector keeps the request)
    int answerAfterReads = 0;     // the answer shows only from the (N+1)-th read after the request
    bool wrongTag = false;        // answers echo a tag one too high
    uint8_t status = 0;           // non-zero: every carried-out command answers this status ...
    uint8_t statusClass = 0;      // ... or only (statusClass, statusSub) when statusClass is not 0
    uint8_t statusSub = 0;
    bool idNotConfirmed = false;  // (1,2) answers with 0 at offset 506 and stores nothing
    bool identifyFails = false;
    bool descriptorFails = false;
    bool loseChannel = false;     // one-shot: the channel closes when the faults are set
    bool operator==(const DriveFaults& other) const;
    bool operator!=(const DriveFaults& other) const { return !(*this == other); }
};

enum class HostDriveKind {
    Absent,           // no disk behind this drive number
    PlainDisk,        // a disk without a controller
    ControllerVolume, // a volume that a controller shows the host
    ControllerDisk,   // a disk in no volume that a controller shows the host
};

struct HostDrive {
    HostDriveKind kind = HostDriveKind::Absent;
    int controller = -1;    // controller index for the controller kinds
    int index = -1;         // volume slot (ControllerVolume) or port (ControllerDisk)
    uint64_t sectors = 0;   // size of a plain disk; controller drives take it from the volume or disk
    // IDENTIFY data; empty texts take the controller's defaults (volume name / disk model).
    std::string model;
    std::string serial;
    std::string firmware;
    bool identifySupported = true;  // false: IDENTIFY fails, only the descriptor answers
    platform::StorageDescriptor descriptor;
    PartitionLayout partition;
    // Faults the state asks for (the control tool's way in); applied when they change.
    std::optional<DriveFaults> faults;
    // What the simulated running system holds the disk for (a mounted file system, an md array,
    // LVM, swap): the backend reports it at each open, as the Linux one finds it.
    platform::DiskUse systemUse;
    nlohmann::json extra = nlohmann::json::object();
};

struct Scenario {
    std::vector<Controller> controllers;  // up to four
    std::array<HostDrive, kHostDriveSlots> drives;
    nlohmann::json extra = nlohmann::json::object();
};

// The demo world used when a state folder is empty: drive 0 a plain system disk; controller 0
// with five disks, a RAID 5 volume over four of them and the fifth as its spare (drive 1);
// controller 1 with a RAID 1 volume over two disks (drive 2) and a free disk (drive 3).
[[nodiscard]] Scenario DefaultDemoScenario();

// The number of sectors a host drive shows (0 when absent or the target is missing).
[[nodiscard]] uint64_t HostDriveSectors(const Scenario& scenario, int drive);

}  // namespace sim
