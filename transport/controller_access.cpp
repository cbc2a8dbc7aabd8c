#include "transport/controller_access.h"

#include "platform/clock.h"
#include "transport/module_state.h"

bool IsControllerIndex(int controller) { return controller >= 0 && controller < kMaxControllers; }

ControllerHandle::ControllerHandle(int controller)
{
    if (!IsControllerIndex(controller))
        return;
    const MAILBOX_ENTRY& entry = g_transport.mailboxTable.entries[controller];
    char path[sizeof(entry.devicePath) + 1] = {};
    for (size_t i = 0; i < sizeof(entry.devicePath); ++i)
        path[i] = entry.devicePath[i];
    platform::Drive* handle = nullptr;
    for (int attempt = 0; attempt < kControllerOpenAttempts && handle == nullptr; ++attempt) {
        handle = platform::OpenPhysicalDrive(path);
        if (handle == nullptr)
            platform::SleepMs(kControllerOpenPauseMs);
    }
    if (handle == nullptr)
        return;
    if (entry.mailboxLba == 0) {
        platform::CloseDrive(handle);
        return;
    }
    handle_ = handle;
    lba_ = entry.mailboxLba;
}

ControllerHandle::~ControllerHandle() { Close(); }

void ControllerHandle::Close()
{
    if (handle_ != nullptr)
        platform::CloseDrive(handle_);
    handle_ = nullptr;
}
