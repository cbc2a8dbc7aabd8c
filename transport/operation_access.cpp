#include "transport/operation_access.h"

#include "platform/clock.h"
#include "transport/module_state.h"
#include "transport/sector_io.h"

namespace ops {

AccessResult OpenController(int controller, ControllerAccess& access)
{
    access = ControllerAccess{};
    if (controller < 0 || controller >= kMaxControllers)
        return AccessResult::NoController;
    const MAILBOX_ENTRY& entry = g_transport.mailboxTable.entries[controller];
    char path[sizeof(entry.devicePath) + 1] = {};
    for (size_t i = 0; i < sizeof(entry.devicePath); ++i)
        path[i] = entry.devicePath[i];
    platform::Drive* handle = nullptr;
    for (int attempt = 0; attempt < kOpenAttempts && handle == nullptr; ++attempt) {
        handle = platform::OpenPhysicalDrive(path);
        if (handle == nullptr)
            platform::SleepMs(kOpenRetryPauseMs);
    }
    if (handle == nullptr)
        return AccessResult::DoesNotOpen;
    if (entry.mailboxLba == 0) {
        platform::CloseDrive(handle);
        return AccessResult::NoMailbox;
    }
    access.handle = handle;
    access.lba = entry.mailboxLba;
    g_transport.mailboxOffset = MailboxByteOffset(entry.mailboxLba);
    return AccessResult::Opened;
}

void CloseController(ControllerAccess& access)
{
    if (access.handle != nullptr)
        platform::CloseDrive(access.handle);
    access = ControllerAccess{};
}

}  // namespace ops
