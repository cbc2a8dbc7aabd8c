#include "transport/operation_access.h"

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

}  // namespace ops
