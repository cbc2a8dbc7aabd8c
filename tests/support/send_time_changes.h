// What may happen to the machine after the monitor's last cycle and before a confirmed request
// reaches the controller, made in the emulator's world with no cycle in between: changes to the
// request's own board that must stop it, and changes that must not (on that board or elsewhere).
// The request is for controller `target`; `other` is another controller of the world with a
// volume over its ports 0 and 1 and a free disk on port 2 (the demo world's second controller).
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "VXRaidAPI.h"
#include "sim/scenario.h"
#include "sim/sim_drive_provider.h"
#include "sim/state_changes.h"

namespace sendtime {

// The rescan the monitor makes when the disks or boards changed: every board is found again and
// handed a new id. The controller count found.
inline int MonitorRescan()
{
    (void)g_VXRaidAPI.SetForceRescan(1);
    return g_VXRaidAPI.RefreshAllControllers();
}

struct WorldChange {
    const char* name;
    sim::Change apply;
    // The model scans everything again after the change (the monitor's rescan before the send).
    bool rescan = false;
    // Every drive number moves: the one the board was recorded at leads to another disk, but a
    // board found through more than one drive still answers on one of the others.
    bool drivesMove = false;
    // The request's board is no longer listed after it: the refusal says the board is gone.
    bool boardGone = false;
};

inline sim::HostDrive PlainDisk(const std::string& model, const std::string& serial)
{
    sim::HostDrive disk;
    disk.kind = sim::HostDriveKind::PlainDisk;
    disk.sectors = 2097152;
    disk.model = model;
    disk.serial = serial;
    return disk;
}

// The first drive gone: every later one a number down.
inline sim::Change EarlierDiskGone()
{
    return [](sim::Scenario& s, std::string*) {
        for (size_t d = 0; d + 1 < s.drives.size(); ++d)
            s.drives[d] = s.drives[d + 1];
        s.drives.back() = sim::HostDrive();
        return true;
    };
}

// A plain disk plugged in as the first drive: every other one a number up.
inline sim::Change PlainDiskFirst()
{
    return [](sim::Scenario& s, std::string* error) {
        if (s.drives.back().kind != sim::HostDriveKind::Absent) {
            *error = "no free drive number";
            return false;
        }
        for (size_t d = s.drives.size() - 1; d > 0; --d)
            s.drives[d] = s.drives[d - 1];
        s.drives[0] = PlainDisk("USB Stick", "USB0000002");
        return true;
    };
}

// Every drive of controller `board` gone (the board unplugged): the boards after it move up.
inline sim::Change BoardUnplugged(int board)
{
    return [board](sim::Scenario& s, std::string*) {
        for (sim::HostDrive& drive : s.drives)
            if (drive.kind != sim::HostDriveKind::Absent && drive.controller == board)
                drive = sim::HostDrive();
        return true;
    };
}

// The disk on `port` of `target` replaced by one of the same model with another serial number,
// of `capacityUnits` (0: the same size).
inline sim::Change SwapDisk(int target, int port, uint32_t capacityUnits)
{
    return [target, port, capacityUnits](sim::Scenario& s, std::string* error) {
        sim::Disk other = s.controllers.at(static_cast<size_t>(target)).ports.at(static_cast<size_t>(port)).disk;
        other.serial = "SWAPPED" + std::to_string(port) + "000001";
        if (capacityUnits != 0)
            other.capacityUnits = capacityUnits;
        return sim::PullDisk(s, target, port, error) && sim::InsertDisk(s, target, port, &other, error);
    };
}

// The drive backend around the emulator's that moves the drive numbers (the first drive goes
// away) right after the next open, as a USB stick pulled while a worker holds its handle. The
// handle stays with its disk, as the Linux backend's does; a drive opened again afterwards by
// its number finds another one.
class NumbersMoveAfterTheNextOpen final : public platform::DriveProvider {
public:
    explicit NumbersMoveAfterTheNextOpen(std::shared_ptr<sim::Emulator> emulator)
        : emulator_(std::move(emulator)), inner_(std::make_shared<sim::SimDriveProvider>(emulator_))
    {
    }
    std::unique_ptr<platform::Drive> Open(int number, platform::OpenError& error) override
    {
        std::unique_ptr<platform::Drive> drive = inner_->Open(number, error);
        if (drive && armed_.exchange(false)) {
            std::string why;
            moved_ = sim::ApplyChange(*emulator_, sendtime::EarlierDiskGone(), &why);
        }
        return drive;
    }
    void Arm() { armed_.store(true); }
    [[nodiscard]] bool Moved() const { return moved_.load(); }

private:
    std::shared_ptr<sim::Emulator> emulator_;
    std::shared_ptr<sim::SimDriveProvider> inner_;
    std::atomic<bool> armed_{false};
    std::atomic<bool> moved_{false};
};

// Changes to the board a request for `target` is made of: nothing may be sent after any of them.
// `diskPort` is a disk the request uses; without one (< 0) the disk swaps are left out.
inline std::vector<WorldChange> RefusingChanges(int target, int diskPort)
{
    std::vector<WorldChange> changes;
    if (diskPort >= 0) {
        changes.push_back({"a disk it uses swapped for one of the same size with another serial",
                           SwapDisk(target, diskPort, 0)});
        changes.push_back({"a disk it uses swapped for a smaller one", SwapDisk(target, diskPort, 5000)});
        // The board is found again through the drive number its disk moved to, and its record
        // there tells the swap.
        changes.push_back({"a disk it uses swapped, and an earlier disk went away (no scan since)",
                           [target, diskPort](sim::Scenario& s, std::string* error) {
                               return SwapDisk(target, diskPort, 0)(s, error) && EarlierDiskGone()(s, error);
                           },
                           false, true});
    }
    changes.push_back({"another board of the same model behind the drive",
                       [target](sim::Scenario& s, std::string*) {
                           s.controllers.at(static_cast<size_t>(target)).serial ^= 0x5A5A5A5A;
                           return true;
                       }});
    // The board cannot be reached through the drive it was recorded at: nothing can be sent, and
    // nothing may be told as a send gone wrong.
    changes.push_back({"the controller's drives no longer open",
                       [target](sim::Scenario& s, std::string*) {
                           for (sim::HostDrive& drive : s.drives)
                               if (drive.kind != sim::HostDriveKind::Absent && drive.controller == target) {
                                   sim::DriveFaults faults;
                                   faults.doesNotOpen = true;
                                   drive.faults = faults;
                               }
                           return true;
                       }});
    changes.push_back({"the controller's drives now lead to plain disks",
                       [target](sim::Scenario& s, std::string*) {
                           for (size_t d = 0; d < s.drives.size(); ++d) {
                               sim::HostDrive& drive = s.drives[d];
                               if (drive.kind == sim::HostDriveKind::Absent || drive.controller != target)
                                   continue;
                               drive = PlainDisk("Plain disk", "PLAIN" + std::to_string(d));
                           }
                           return true;
                       }});
    // The board replaced by one of its model with a new serial number (and the disks it had): the
    // rescan lists it as a new board, after the others, and the request's board is gone.
    changes.push_back({"the controller replaced by one of its model with a new serial number, then a rescan",
                       [target](sim::Scenario& s, std::string*) {
                           s.controllers.at(static_cast<size_t>(target)).serial ^= 0x00A0A0A0;
                           return true;
                       },
                       true, false, true});
    return changes;
}

// Changes that leave the request's board as it was (on `target`, another controller `other` or
// elsewhere): the request goes unchanged to it.
inline std::vector<WorldChange> HarmlessChanges(int target, int other)
{
    return {
        // The monitor's rescan finds the board through another drive number: it is the same board.
        {"the controller's drive number moved (an earlier disk went away), then a rescan", EarlierDiskGone(), true},
        {"a plain disk plugged in at a lower drive number than the controller's, then a rescan", PlainDiskFirst(),
         true},
        // On Linux a drive number is the disk's place among the sorted sd* disks: the first disk
        // going away (a USB stick), or one plugged in before, moves every later disk a number.
        // Without a scan since, the number the board was recorded at leads to another disk (the
        // other controller's, a plain one); the board's own disk, found again by what it is,
        // leads to the board, which still holds what the request is made of.
        {"the controller's drive number moved, no scan since: an earlier disk went away", EarlierDiskGone(),
         false, true},
        {"a plain disk plugged in at a lower drive number than the controller's, no scan since", PlainDiskFirst(),
         false, true},
        {"error bits of one of the controller's own disks",
         [target](sim::Scenario& s, std::string* error) { return sim::SetDiskErrors(s, target, 0, 0x21, error); }},
        {"another controller's free disk pulled, then a rescan",
         [other](sim::Scenario& s, std::string* error) {
             if (!sim::PullDisk(s, other, 2, error))
                 return false;
             sim::SyncHostDrives(s, other);
             return true;
         },
         true},
        {"a plain disk plugged in after the others, then a rescan",
         [](sim::Scenario& s, std::string* error) {
             for (size_t d = s.drives.size(); d-- > 0;) {
                 if (s.drives[d].kind != sim::HostDriveKind::Absent)
                     continue;
                 if (d > 0 && s.drives[d - 1].kind == sim::HostDriveKind::Absent)
                     continue;
                 sim::HostDrive& stick = s.drives[d];
                 stick.kind = sim::HostDriveKind::PlainDisk;
                 stick.sectors = 2097152;
                 stick.model = "USB Stick";
                 stick.serial = "USB0000001";
                 return true;
             }
             *error = "no free drive number";
             return false;
         },
         true},
        {"another controller's volume rebuilding",
         [other](sim::Scenario& s, std::string* error) {
             return sim::DegradeVolume(s, other, 0, 1, error) && sim::StartRebuild(s, other, 0, error);
         }},
        {"errors and SMART values on another controller's disks",
         [other](sim::Scenario& s, std::string* error) {
             sim::Disk& disk = s.controllers.at(static_cast<size_t>(other)).ports.at(1).disk;
             if (disk.smart.empty())
                 disk.smart.push_back(sim::SmartAttribute{5, 0x33, 100, 100, 36, 0});
             disk.smart[0].current = 90;
             disk.smart[0].raw += 7;
             return sim::SetDiskErrors(s, other, 0, 0x21, error);
         }},
    };
}

// Both tables for a request that names no disk of `target` (a flash, a settings change): each
// change with whether the request is still sent after it.
struct Row {
    WorldChange change;
    bool sent;
};
inline std::vector<Row> BoardTable(int target, int other)
{
    std::vector<Row> rows;
    for (const WorldChange& c : RefusingChanges(target, -1))
        rows.push_back({c, false});
    for (const WorldChange& c : HarmlessChanges(target, other))
        rows.push_back({c, true});
    // Such a request names no disk: the board's spare may go.
    rows.push_back({{"the controller's spare disk pulled, then a rescan",
                     [target](sim::Scenario& s, std::string* error) {
                         if (!sim::PullDisk(s, target, 4, error))
                             return false;
                         sim::SyncHostDrives(s, target);
                         return true;
                     },
                     true},
                    true});
    return rows;
}

}  // namespace sendtime
