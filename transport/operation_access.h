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
#include "transport/krc5x_records.h"
#include "transport/send_result.h"

namespace ops {

inline constexpr int kOpenAttempts = kControllerOpenAttempts;
inline constexpr uint32_t kOpenRetryPauseMs = kControllerOpenPauseMs;

using AccessResult = ControllerOpen;

struct ControllerAccess {
    platform::Drive* handle = nullptr;
    uint32_t lba = 0;
    // The operation's exchanges share it: the mailbox sector is written back when it closes.
    std::unique_ptr<MailboxKeeper> keeper;
    // The path of the drive opened.
    char path[128] = {};
};

// Opens controller `controller` and sets the module's mailbox offset to its mailbox sector.
// CloseController writes the kept mailbox sector back, then closes the handle.
[[nodiscard]] AccessResult OpenController(int controller, ControllerAccess& access);
void CloseController(ControllerAccess& access);

// What a checked send reads of its board through a drive before its check.
enum class BoardRead {
    Telling,         // the status block, the port table and every volume slot: what tells the board
    TellingRecover,  // the same, the status found again through the knock sequence when the
                     // plain exchange fails (the flash's status)
    Whole,           // the whole record, port details too (a request built on it: a configuration)
};

// A board whose record, read through the open drive it holds, passed a request's check. Only the
// check makes one (CheckBoardThrough, ThroughBoardDrives), on the very drive it holds, and it is
// the only way a sender gets a drive to write through: a send that was not checked cannot be
// written.
class CheckedBoard {
public:
    CheckedBoard(const CheckedBoard&) = delete;
    CheckedBoard& operator=(const CheckedBoard&) = delete;
    ~CheckedBoard();

    [[nodiscard]] platform::Drive* drive() const { return drive_; }
    [[nodiscard]] uint32_t lba() const { return lba_; }
    // The keeper of the drive's mailbox sector, or null when the caller keeps it.
    [[nodiscard]] MailboxKeeper* keeper() const { return keeper_; }
    // The record the check passed (read as its BoardRead says; the rest zero) and the properties
    // and status block it was read with.
    [[nodiscard]] const KRC5X_CONTROLLER_INFO& record() const { return record_; }
    [[nodiscard]] const CONTROLLER_PROPERTIES& properties() const { return properties_; }
    [[nodiscard]] const uint8_t* status() const { return status_; }

private:
    friend std::unique_ptr<CheckedBoard> CheckBoardThrough(int controller, ControllerAccess& access, BoardRead read,
                                                           const RecordCheck& check);
    friend std::unique_ptr<CheckedBoard> CheckStatusThrough(int controller, platform::Drive* drive, uint32_t lba,
                                                            const uint8_t* status, uint32_t answerByte,
                                                            const RecordCheck& check);
    CheckedBoard() = default;

    platform::Drive* drive_ = nullptr;
    uint32_t lba_ = 0;
    MailboxKeeper* keeper_ = nullptr;
    KRC5X_CONTROLLER_INFO record_{};
    CONTROLLER_PROPERTIES properties_{};
    alignas(4) uint8_t status_[kStatusBlockBytes] = {};
};

// Reads board `controller`'s record through `access` (opened by the caller, which closes it
// afterwards) as `read` says and runs `check` on it: the checked board, holding that drive, only
// when it passed; null otherwise (nothing may be written). The path of the drive read through is
// the record's devicePath.
[[nodiscard]] std::unique_ptr<CheckedBoard> CheckBoardThrough(int controller, ControllerAccess& access, BoardRead read,
                                                              const RecordCheck& check);
// The same for a status block `status` (with its answer byte) the caller already read through
// `drive` (mailbox sector `lba`, its recorded drive): the disks and volumes are read through it.
[[nodiscard]] std::unique_ptr<CheckedBoard> CheckStatusThrough(int controller, platform::Drive* drive, uint32_t lba,
                                                               const uint8_t* status, uint32_t answerByte,
                                                               const RecordCheck& check);

// The one way a checked request reaches its board. Through the drive recorded for controller
// `controller`, then each other drive the board answered on in the last scan, then each drive
// number that now leads to one of those disks (the same model and serial number as the last cycle
// identified there: the disk moved to another number when an earlier one came or went), the
// board's record is read as `read` says and handed to `check` (the board, told by what it reports,
// and what the request is made of), and `send` is handed the checked board of the first drive
// that passes: it writes through it and tells what became of it (Sent or Failed). That drive is
// recorded as the board's drive. The handle is closed after each drive. Refused when no drive
// passed (or there is no check): nothing was written.
[[nodiscard]] SendResult ThroughBoardDrives(int controller, const RecordCheck& check, BoardRead read,
                                            const std::function<SendResult(const CheckedBoard& board)>& send);

// Sends through a drive whose board passes `check` by its status, disks and volumes (read through
// that drive: BoardRead::Telling): `send` gets the checked board and tells whether its writes
// went through (Sent) or not (Failed); Refused when no drive passed or there is no check.
[[nodiscard]] SendResult SendToCheckedBoard(int controller, const RecordCheck& check,
                                            const std::function<bool(const CheckedBoard& board)>& send);

// The drive the last ThroughBoardDrives of `controller` read the record `path` names through is
// recorded as the board's (a refusal by the board's own record: the model is brought to the
// board through the drive that answered). True, changing nothing, when it is the recorded drive;
// false when no drive of that path was read.
[[nodiscard]] bool RecordAnsweredDrive(int controller, const char path[128]);

}  // namespace ops
