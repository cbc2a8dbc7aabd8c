// The access rule every per-controller operation of this module follows: open the drive recorded
// for the controller in the mailbox table (five attempts, 1 s apart), and give up without any
// exchange when the controller has no mailbox sector. The caller closes the handle on every path.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/drive.h"
#include "transport/controller_access.h"
#include "transport/controller_info.h"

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

// What an attempt at a checked request did through one drive: Reached, the board it reads there
// is the request's and the request went its way (whatever its outcome); NotReached, nothing was
// written (the drive gave no record, or the record failed the check).
enum class Attempt { Reached, NotReached };

// The one way a checked request reaches its board. `attempt` runs through the drive recorded for
// controller `controller`; when that drive does not open or does not reach the board (NotReached),
// each other drive the board answered on in the last scan is opened in turn, then each drive
// number that now leads to one of those disks (the same model and serial number as the last cycle
// identified there: the disk moved to another number when an earlier one came or went), its whole
// record read through it and handed to `check` (the board, told by what it reports, and what the
// request is made of); the first that passes is handed to `attempt`, and once that reaches the
// board it is recorded as the board's drive. The handle is closed after each attempt. Returns whether an
// attempt reached the board.
[[nodiscard]] bool ThroughBoardDrives(int controller, const RecordCheck& check,
                                      const std::function<Attempt(ControllerAccess& access)>& attempt);

}  // namespace ops
