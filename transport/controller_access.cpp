/*
 * Opens a controller's drive, with retries, and pairs it with its mailbox LBA. ControllerHandle
 * owns the result and closes it.
 */
#include "transport/controller_access.h"

#include "platform/clock.h"
#include "transport/module_state.h"

bool IsControllerIndex(int controller) { return controller >= 0 && controller < kMaxControllers; }

ControllerOpen OpenControllerDrive(int controller, platform::Drive*& drive, uint32_t& lba)
{
    if (!IsControllerIndex(controller))
        return ControllerOpen::NoController;
    const MAILBOX_ENTRY& entry = g_transport.mailboxTable.entries[controller];
    // The extra zero byte terminates the path even when devicePath fills its whole field.
    char path[sizeof(entry.devicePath) + 1] = {};
    for (size_t i = 0; i < sizeof(entry.devicePath); ++i)
        path[i] = entry.devicePath[i];
    return OpenDriveAt(path, entry.mailboxLba, drive, lba);
}

ControllerOpen OpenDriveAt(const char* path, uint32_t mailboxLba, platform::Drive*& drive, uint32_t& lba)
{
    platform::Drive* handle = nullptr;
    // Each failed attempt is followed by a pause, including the last.
    for (int attempt = 0; attempt < kControllerOpenAttempts && handle == nullptr; ++attempt) {
        handle = platform::OpenPhysicalDrive(path);
        if (handle == nullptr)
            platform::SleepMs(kControllerOpenPauseMs);
    }
    if (handle == nullptr)
        return ControllerOpen::DoesNotOpen;
    // A mailbox LBA of 0 means there is none. The drive is closed here because the outputs stay
    // untouched and the caller gets no handle.
    if (mailboxLba == 0) {
        platform::CloseDrive(handle);
        return ControllerOpen::NoMailbox;
    }
    drive = handle;
    lba = mailboxLba;
    return ControllerOpen::Opened;
}

// The initializer fills handle_ and lba_ by reference, so both must be declared before result_ or
// their own initialization would come later.
ControllerHandle::ControllerHandle(int controller)
    : result_(OpenControllerDrive(controller, handle_, lba_))
{
    if (handle_ != nullptr)
        keeper_.emplace(handle_);
}

ControllerHandle::~ControllerHandle() { Close(); }

void ControllerHandle::Close()
{
    // The keeper was built on the handle, so it goes before the drive is closed.
    keeper_.reset();
    if (handle_ != nullptr)
        platform::CloseDrive(handle_);
    // Clearing the pointer lets the destructor follow an explicit Close without closing twice.
    handle_ = nullptr;
}
