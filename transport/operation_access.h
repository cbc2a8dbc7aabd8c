// The access rule every per-controller operation of this module follows: open the drive recorded
// for the controller in the mailbox table (five attempts, 1 s apart), and give up without any
// exchange when the controller has no mailbox sector. The caller closes the handle on every path.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/drive.h"
#include "transport/controller_access.h"

namespace ops {

inline constexpr int kOpenAttempts = kControllerOpenAttempts;
inline constexpr uint32_t kOpenRetryPauseMs = kControllerOpenPauseMs;

using AccessResult = ControllerOpen;

struct ControllerAccess {
    platform::Drive* handle = nullptr;
    uint32_t lba = 0;
    // The operation's exchanges share it: the mailbox sector is written back when it closes.
    std::unique_ptr<MailboxKeeper> keeper;
};

// Opens controller `controller` and sets the module's mailbox offset to its mailbox sector.
// CloseController writes the kept mailbox sector back, then closes the handle.
[[nodiscard]] AccessResult OpenController(int controller, ControllerAccess& access);
void CloseController(ControllerAccess& access);

}  // namespace ops
