// Firmware flashing: checks that an image belongs to the controller, writes the controller's
// serial number into it, and erases, programs and verifies one or two banks of the controller's
// SPI flash through (4,1), retrying a failed bank. A second thread may follow the progress.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "transport/controller_info.h"
#include "transport/krc5x_records.h"
#include "transport/send_result.h"

// Result codes of UpdateFirmware.
inline constexpr int kFirmwareOk = 0;
inline constexpr int kFirmwareBadHeader = 1;        // header id, or an image too short to be one
inline constexpr int kFirmwareBadSignature = 2;     // offset 92 is not the command signature word
inline constexpr int kFirmwareChipVersion = 3;      // chip version differs from the controller's
inline constexpr int kFirmwareBadFormat = 4;        // offset 14 is not 0
inline constexpr int kFirmwareNoDrive = 8;          // the drive does not open, or bytes 5 to 7 / 11 wrong
inline constexpr int kFirmwareNoAnswer = 9;         // no answer even after the knock, no mailbox, no bank
inline constexpr int kFirmwareEraseFailed = 10;     // erase failed or the flash stayed busy after it
inline constexpr int kFirmwareReadFailed = 11;      // a read-back failed
inline constexpr int kFirmwareProgramFailed = 12;   // a page program failed or stayed busy
inline constexpr int kFirmwareChipType = 13;        // RAID chip type differs
inline constexpr int kFirmwareVerifyFailed = 14;    // the content read back differs from the image
inline constexpr int kFirmwareStatusFailed = 16;    // a status read failed while waiting for the flash
inline constexpr int kFirmwareNotConfirmed = 17;    // the board's own record failed the caller's check, or
                                                    // with a check the board was not reached: nothing sent

// What a flash did: its verdict, the one result of every checked sender (Sent: every bank
// flashed and verified; Refused: nothing was written, the board's record did not pass the check
// or no drive reached it; Failed: anything else, the image refused by its checks included), and
// the code above that tells the user which step it was (kFirmwareOk when sent,
// kFirmwareNotConfirmed when refused).
struct FlashResult {
    ops::SendResult sent = ops::SendResult::Refused;
    int code = kFirmwareNotConfirmed;
};

// Image fields the update reads or writes.
inline constexpr int kFirmwareSignatureOffset = 92;
inline constexpr int kFirmwareProductOffset = 96;
inline constexpr int kFirmwareProductBytes = 32;
inline constexpr int kFirmwareSerialOffset = 248;
// The shortest image that holds every field the update reads and writes.
inline constexpr int kFirmwareMinImageBytes = kFirmwareSerialOffset + 4;

// Flashing rhythm.
inline constexpr uint32_t kFlashPieceBytes = 256;
inline constexpr int kFlashAttempts = 5;
inline constexpr uint32_t kFlashRetryPauseMs = 2000;
inline constexpr uint32_t kFlashErasePollMs = 200;
inline constexpr uint32_t kFlashProgramPauseMs = 100;
inline constexpr int kFlashBusyPolls = 1001;
inline constexpr uint8_t kFlashStatusBusy = 0x01;

// Flashes `image` (imageSize bytes, written whole from flash address 0) into controller
// `controller`: one bank when flashCount is 1, two banks otherwise. Writes the controller's
// serial number at image offset 248 once the checks have passed. Tells its verdict with the
// result code above. An image shorter than kFirmwareMinImageBytes (or none) fails with code 1
// before any device access.
// The board is reached through any drive it answers on (ops::ThroughBoardDrives): the identity,
// disks and properties read through the drive the image is written to must pass `check` before
// anything is written (else Refused, also without a check and when no drive opens or answers as
// the board: nothing was written).
[[nodiscard]] FlashResult UpdateFirmware(int controller, uint8_t flashCount, int imageSize, uint8_t* image,
                                 const RecordCheck& check);

// The drive an image is written through, as texts for the user name it.
struct FlashDrive {
    int number = -1;     // the drive's number
    std::string name;    // the name the running system gives it (/dev/sdb); empty without one
    std::string model;   // its model and serial number; empty when it does not tell them
    std::string serial;
};

// Called by every update once its checks have passed, just before its first erase, with the
// identity and properties of the controller as its status block read through the drive gave
// them, and that drive (what the program holds while firmware is written: the flashing marker,
// the inhibitor).
using FirmwareEraseHook = std::function<void(const KRC5X_CONTROLLER_INFO& record, const CONTROLLER_PROPERTIES& properties,
                                             const FlashDrive& drive)>;
void SetFirmwareEraseHook(FirmwareEraseHook hook);

// The progress of the running (or last) update in percent, 0 to 100; 0 before the first update
// and at the start of every update. Safe to call from any thread while an update runs.
[[nodiscard]] int GetFirmwareProgress();
// Puts the progress back to 0; part of the module reset (ResetTransportState).
void ResetFirmwareProgress();

// True when the 32 bytes at image offset 96 equal the firmware product text of `properties`,
// byte for byte (bytes after a terminating zero included). False for a missing argument.
[[nodiscard]] bool CompareFirmwareProductName(const CONTROLLER_PROPERTIES* properties, const uint8_t* image);
