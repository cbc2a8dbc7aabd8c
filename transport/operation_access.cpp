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
    const int count = std::min<int>(g_transport.boardDriveCount[controller], platform::kMaxPhysicalDrives);
    for (int d = 0; d < count; ++d) {
        const BOARD_DRIVE drive = g_transport.boardDrives[controller][d];
        if (std::memcmp(drive.devicePath, recorded.devicePath, sizeof(drive.devicePath)) == 0)
            continue;
        entry = recorded;
        ControllerAccess access;
        if (!OpenPassingDrive(controller, drive, check, access))
            continue;
        const Attempt done = attempt(access);
        const uint32_t lba = access.lba;
        CloseController(access);
        if (done != Attempt::Reached)
            continue;
        // The board is reached through this drive now.
        std::memcpy(entry.devicePath, drive.devicePath, sizeof(entry.devicePath));
        entry.mailboxLba = lba;
        std::memcpy(g_transport.currentControllers[controller].devicePath, drive.devicePath,
                    sizeof(drive.devicePath));
        return true;
    }
    entry = recorded;
    return false;
}

}  // namespace ops
