#include "transport/operation_access.h"

#include <algorithm>
#include <cstring>

#include "transport/module_state.h"
#include "transport/sector_io.h"

namespace ops {

AccessResult OpenController(int controller, ControllerAccess& access)
{
    access = ControllerAccess{};
    const AccessResult result = OpenControllerDrive(controller, access.handle, access.lba);
    if (result == AccessResult::Opened) {
        g_transport.mailboxOffset = MailboxByteOffset(access.lba);
        access.keeper = std::make_unique<MailboxKeeper>(access.handle);
    }
    return result;
}

void CloseController(ControllerAccess& access)
{
    access.keeper.reset();
    if (access.handle != nullptr)
        platform::CloseDrive(access.handle);
    access = ControllerAccess{};
}

namespace {

// Opens `drive`, a drive board `controller` answered on, and keeps it only when the record read
// through it passes `check`.
bool OpenPassingDrive(int controller, const BOARD_DRIVE& drive, const RecordCheck& check, ControllerAccess& access)
{
    access = ControllerAccess{};
    char path[sizeof(drive.devicePath) + 1] = {};
    std::memcpy(path, drive.devicePath, sizeof(drive.devicePath));
    if (OpenDriveAt(path, drive.mailboxLba, access.handle, access.lba) != AccessResult::Opened)
        return false;
    g_transport.mailboxOffset = MailboxByteOffset(access.lba);
    access.keeper = std::make_unique<MailboxKeeper>(access.handle);
    KRC5X_CONTROLLER_INFO record;
    std::memset(&record, 0, sizeof(record));
    CONTROLLER_PROPERTIES properties{};
    const bool passes = ReadControllerInfoThrough(controller, access.handle, access.lba, &record, &properties) &&
                        check(record, properties);
    WipeRecord(&record);
    if (!passes)
        CloseController(access);
    return passes;
}

// Whether `identity` (IDENTIFY's model and serial) names one disk: a disk without a serial
// number cannot be told from another of its model.
bool NamesOneDisk(const uint8_t identity[60])
{
    const uint8_t* serial = identity + 40;
    return std::any_of(serial, serial + 20, [](uint8_t b) { return b != 0 && b != ' '; });
}

// The identity the last cycle found at `path`, or false when none was found there.
bool KnownIdentityAt(const char path[128], uint8_t identity[60])
{
    for (const DRIVE_ENTRY& known : g_transport.knownDrives) {
        if (known.present != 1 || std::memcmp(known.devicePath, path, sizeof(known.devicePath)) != 0)
            continue;
        if (!NamesOneDisk(known.identity))
            return false;
        std::memcpy(identity, known.identity, 60);
        return true;
    }
    return false;
}

// A drive as it answers now: its path and what IDENTIFY gives for it.
struct DriveNow {
    char path[128];
    uint8_t identity[60];
};

// Every drive that opens and answers IDENTIFY now, each asked once.
int IdentifyDrivesNow(DriveNow now[platform::kMaxPhysicalDrives])
{
    int count = 0;
    for (int d = 0; d < platform::kMaxPhysicalDrives; ++d) {
        DriveByNumber drive(d);
        if (drive.Get() == nullptr || !IdentifyDrive(drive.Get(), now[count].identity))
            continue;
        std::memcpy(now[count].path, drive.Path(), sizeof(now[count].path));
        ++count;
    }
    return count;
}

// The drives of `now` that lead to the disk the board answered on at `drive` (the same model and
// serial as the last cycle found there), other than `drive`'s own: where that disk went when
// other disks came or went. Each gets the board's mailbox sector on that disk.
int MovedDrives(const BOARD_DRIVE& drive, const DriveNow* now, int nowCount,
                BOARD_DRIVE moved[platform::kMaxPhysicalDrives])
{
    uint8_t identity[60] = {};
    if (!KnownIdentityAt(drive.devicePath, identity))
        return 0;
    int count = 0;
    for (int d = 0; d < nowCount; ++d) {
        if (std::memcmp(now[d].path, drive.devicePath, sizeof(drive.devicePath)) == 0
            || std::memcmp(now[d].identity, identity, sizeof(identity)) != 0)
            continue;
        BOARD_DRIVE& there = moved[count++];
        std::memcpy(there.devicePath, now[d].path, sizeof(there.devicePath));
        there.mailboxLba = drive.mailboxLba;
    }
    return count;
}

}  // namespace

bool ThroughBoardDrives(int controller, const RecordCheck& check,
                        const std::function<Attempt(ControllerAccess& access)>& attempt)
{
    if (!IsControllerIndex(controller) || !check)
        return false;
    MAILBOX_ENTRY& entry = g_transport.mailboxTable.entries[controller];
    const MAILBOX_ENTRY recorded = entry;
    {
        ControllerAccess access;
        if (OpenController(controller, access) == AccessResult::Opened) {
            const Attempt done = attempt(access);
            CloseController(access);
            if (done == Attempt::Reached)
                return true;
        }
    }
    // The other drives the board answered on in the last scan, then the drives its disks were
    // moved to since (an earlier disk came or went, no scan since): each is opened, its record
    // read and checked before anything is written through it.
    const int count = std::min<int>(g_transport.boardDriveCount[controller], platform::kMaxPhysicalDrives);
    auto through = [&](const BOARD_DRIVE& drive) {
        entry = recorded;
        ControllerAccess access;
        if (!OpenPassingDrive(controller, drive, check, access))
            return false;
        const Attempt done = attempt(access);
        const uint32_t lba = access.lba;
        CloseController(access);
        if (done != Attempt::Reached)
            return false;
        // The board is reached through this drive now.
        std::memcpy(entry.devicePath, drive.devicePath, sizeof(entry.devicePath));
        entry.mailboxLba = lba;
        std::memcpy(g_transport.currentControllers[controller].devicePath, drive.devicePath,
                    sizeof(drive.devicePath));
        return true;
    };
    for (int d = 0; d < count; ++d) {
        const BOARD_DRIVE drive = g_transport.boardDrives[controller][d];
        if (std::memcmp(drive.devicePath, recorded.devicePath, sizeof(drive.devicePath)) == 0)
            continue;
        if (through(drive))
            return true;
    }
    BOARD_DRIVE answered[platform::kMaxPhysicalDrives + 1] = {};
    int answeredCount = 0;
    std::memcpy(answered[answeredCount].devicePath, recorded.devicePath, sizeof(recorded.devicePath));
    answered[answeredCount++].mailboxLba = recorded.mailboxLba;
    for (int d = 0; d < count; ++d) {
        const BOARD_DRIVE& drive = g_transport.boardDrives[controller][d];
        if (std::memcmp(drive.devicePath, recorded.devicePath, sizeof(drive.devicePath)) != 0)
            answered[answeredCount++] = drive;
    }
    // The drives are asked once, and only when a disk of the board may be looked for.
    DriveNow now[platform::kMaxPhysicalDrives] = {};
    int nowCount = -1;
    for (int a = 0; a < answeredCount; ++a) {
        uint8_t known[60];
        if (!KnownIdentityAt(answered[a].devicePath, known))
            continue;
        if (nowCount < 0)
            nowCount = IdentifyDrivesNow(now);
        BOARD_DRIVE moved[platform::kMaxPhysicalDrives] = {};
        const int movedCount = MovedDrives(answered[a], now, nowCount, moved);
        for (int m = 0; m < movedCount; ++m)
            if (through(moved[m]))
                return true;
    }
    entry = recorded;
    return false;
}

}  // namespace ops
