// The access rule every per-controller operation of this module follows: open the drive recorded
// for the controller in the mailbox table (five attempts, 1 s apart), and give up without any
// exchange when the controller has no mailbox sector. The caller closes the handle on every path.
#pragma once

#include <cstdint>

#include "platform/drive.h"
#include "transport/controller_access.h"

namespace ops {

inline constexpr int kOpenAttempts = kControllerOpenAttempts;
inline constexpr uint32_t kOpenRetryPauseMs = kControllerOpenPauseMs;

using AccessResult = ControllerOpen;

struct ControllerAccess {
    platform::Drive* handle = nullptr;
    uint32_t lba = 0;
};

// Opens controller `controller` and sets the module's mailbox offset to its mailbox sector.
[[nodiscard]] AccessResult OpenController(int controller, ControllerAccess& access);
void CloseController(ControllerAccess& access);

}  // namespace ops
