#include "transport/firmware.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

#include "platform/clock.h"
#include "transport/codec.h"
#include "transport/commands.h"
#include "transport/exchange.h"
#include "transport/module_state.h"
#include "transport/operation_access.h"
#include "transport/properties.h"
#include "transport/protocol_constants.h"
#include "transport/sector_io.h"

namespace {

// Written by the flashing thread only, read by the progress poller.
std::atomic<int> g_firmwareProgress{0};

std::mutex g_eraseHookLock;
FirmwareEraseHook g_eraseHook;  // guarded by g_eraseHookLock

// Tells the erase hook which controller is about to be written, and through which drive: the
// identity of `status`, with the disks of `checked` (the record the flash's check passed, read
// through the same drive).
void BeforeFirstErase(int controller, const uint8_t status[500], platform::Drive* handle,
                      const KRC5X_CONTROLLER_INFO* checked)
{
    FirmwareEraseHook hook;
    {
        std::lock_guard<std::mutex> guard(g_eraseHookLock);
        hook = g_eraseHook;
    }
    if (!hook)
        return;
    KRC5X_CONTROLLER_INFO record;
    std::memset(&record, 0, sizeof(record));
    // What the check read of the board: its disks and its volumes (without their passwords), which
    // tell it from a twin of the same serial number and firmware.
    if (checked != nullptr) {
        std::memcpy(record.disks, checked->disks, sizeof(record.disks));
        std::memcpy(record.volumes, checked->volumes, sizeof(record.volumes));
        for (RAID_PORT& volume : record.volumes)
            std::memset(volume.password, 0, sizeof(volume.password));
    }
    RecordIdentityFromStatus(controller, status, &record);
    CONTROLLER_PROPERTIES properties{};
    PropertiesFromStatus(status, g_transport.lastAnswerByte, &properties);
    FlashDrive drive;
    drive.number = platform::PhysicalDriveNumber(handle);
    drive.name = platform::DriveSystemName(drive.number);
    if (drive.name.empty() && handle != nullptr)
        drive.name = handle->SystemName();
    (void)DriveModelAndSerial(handle, drive.model, drive.serial);
    hook(record, properties, drive);
    WipeRecord(&record);
}

struct FlashJob {
    platform::Drive* handle = nullptr;
    uint32_t lba = 0;
    const uint8_t* image = nullptr;
    uint32_t size = 0;
    uint64_t total = 0;  // bytes programmed plus bytes verified over every bank
    uint64_t done = 0;
};

void PublishProgress(const FlashJob& job)
{
    uint64_t percent = job.total == 0 ? 100 : job.done * 100 / job.total;
    g_firmwareProgress.store(static_cast<int>(std::min<uint64_t>(percent, 100)));
}

// Polls the status register until its busy bit clears. A failed first read counts as ready; a
// failed later read gives 16; still busy after kFlashBusyPolls polls gives `timeoutCode`.
int WaitWhileBusy(const FlashJob& job, uint8_t select, uint32_t pollMs, int timeoutCode)
{
    uint8_t status = 0;
    (void)FlashReadStatus(job.handle, select, job.lba, g_transport.commandTag, &status);
    for (int polls = 0; (status & kFlashStatusBusy) != 0; ++polls) {
        if (polls == kFlashBusyPolls)
            return timeoutCode;
        platform::SleepMs(pollMs);
        if (!FlashReadStatus(job.handle, select, job.lba, g_transport.commandTag, &status))
            return kFirmwareStatusFailed;
    }
    return kFirmwareOk;
}

// One attempt at one bank: erase, program in 256-byte pieces, read back and compare.
int FlashBankOnce(FlashJob& job, uint8_t select)
{
    if (!FlashEraseChip(job.handle, select, job.lba, g_transport.commandTag))
        return kFirmwareEraseFailed;
    if (const int error = WaitWhileBusy(job, select, kFlashErasePollMs, kFirmwareEraseFailed))
        return error;

    for (uint32_t offset = 0; offset < job.size; offset += kFlashPieceBytes) {
        const auto length = static_cast<uint16_t>(std::min(kFlashPieceBytes, job.size - offset));
        if (!FlashProgramPage(job.handle, select, job.lba, g_transport.commandTag, length, offset, job.image + offset))
            return kFirmwareProgramFailed;
        platform::SleepMs(kFlashProgramPauseMs);
        if (const int error = WaitWhileBusy(job, select, kFlashProgramPauseMs, kFirmwareProgramFailed))
            return error;
        job.done += length;
        PublishProgress(job);
    }

    uint8_t piece[kFlashPieceBytes];
    for (uint32_t offset = 0; offset < job.size; offset += kFlashPieceBytes) {
        const auto length = static_cast<uint16_t>(std::min(kFlashPieceBytes, job.size - offset));
        if (!FlashRead(job.handle, select, job.lba, g_transport.commandTag, length, offset, piece))
            return kFirmwareReadFailed;
        if (std::memcmp(piece, job.image + offset, length) != 0)
            return kFirmwareVerifyFailed;
        job.done += length;
        PublishProgress(job);
    }
    return kFirmwareOk;
}

// Up to five attempts, 2 s apart; a repeated attempt starts the bank's share of the progress
// over, so the progress never counts a bank twice.
int FlashBank(FlashJob& job, uint8_t select)
{
    const uint64_t bankStart = job.done;
    int error = kFirmwareOk;
    for (int attempt = 1; attempt <= kFlashAttempts; ++attempt) {
        if (attempt > 1) {
            platform::SleepMs(kFlashRetryPauseMs);
            job.done = bankStart;
            PublishProgress(job);
        }
        error = FlashBankOnce(job, select);
        if (error == kFirmwareOk)
            break;
    }
    return error;
}

// The image checks that need the controller's status, in their order.
int CheckImageAgainstStatus(const uint8_t* image, const uint8_t status[500])
{
    if (image[2] != status[0])
        return kFirmwareChipVersion;
    if (image[4] != 12 + (protocol::LoadLe32(status + 4) & 3))
        return kFirmwareChipType;
    if (protocol::LoadLe32(image + kFirmwareSignatureOffset) != g_transport.commandSignature)
        return kFirmwareBadSignature;
    if (image[5] != 0 || image[6] != 0 || image[7] != protocol::kFirmwareInterfaceId)
        return kFirmwareNoDrive;
    if (image[11] != protocol::kFirmwareInterfaceId2)
        return kFirmwareNoDrive;
    if (protocol::LoadLe16(image + 14) != 0)
        return kFirmwareBadFormat;
    return kFirmwareOk;
}

}  // namespace

void SetFirmwareEraseHook(FirmwareEraseHook hook)
{
    std::lock_guard<std::mutex> guard(g_eraseHookLock);
    g_eraseHook = std::move(hook);
}

int GetFirmwareProgress() { return g_firmwareProgress.load(); }

void ResetFirmwareProgress() { g_firmwareProgress.store(0); }

bool CompareFirmwareProductName(const CONTROLLER_PROPERTIES* properties, const uint8_t* image)
{
    if (properties == nullptr || image == nullptr)
        return false;
    static_assert(sizeof(properties->product) == kFirmwareProductBytes);
    return std::memcmp(image + kFirmwareProductOffset, properties->product, kFirmwareProductBytes) == 0;
}

namespace {

// The flash itself, through the checked board and the status its check read.
int FlashChecked(int controller, uint8_t flashCount, int imageSize, uint8_t* image, const ops::CheckedBoard& board)
{
    const uint8_t* status = board.status();
    if (const int error = CheckImageAgainstStatus(image, status))
        return error;
    std::memcpy(image + kFirmwareSerialOffset, status + 160, 4);

    const uint8_t chip = ReadChipTypeRegister(controller, board.drive());
    const int banks = flashCount == 1 ? 1 : 2;
    FlashJob job;
    job.handle = board.drive();
    job.lba = board.lba();
    job.image = image;
    job.size = static_cast<uint32_t>(imageSize);
    job.total = static_cast<uint64_t>(job.size) * static_cast<uint64_t>(banks) * 2;

    int error = kFirmwareOk;
    if (banks == 1 || chip <= 1)
        BeforeFirstErase(controller, status, board.drive(), &board.record());
    if (banks == 1) {
        error = FlashBank(job, 0);
    } else if (chip > 1) {
        // Without a known chip type the bank that holds the running firmware is unknown:
        // nothing is flashed rather than a guess overwriting it.
        error = kFirmwareNoAnswer;
    } else {
        // The other bank first, then the bank the chip type register names.
        const uint8_t first = chip == 0 ? 1 : 0;
        error = FlashBank(job, first);
        if (error == kFirmwareOk)
            error = FlashBank(job, chip);
    }
    return error;
}

}  // namespace

FlashResult UpdateFirmware(int controller, uint8_t flashCount, int imageSize, uint8_t* image,
                           const RecordCheck& check)
{
    g_firmwareProgress.store(0);
    if (image == nullptr || imageSize < kFirmwareMinImageBytes ||
        protocol::LoadLe16(image) != protocol::kFirmwareHeaderId || image[3] != protocol::kFirmwareHeaderIdByte)
        return {ops::SendResult::Failed, kFirmwareBadHeader};

    // Flashes through the drive whose record, its status read there (found again through the
    // knock sequence when needed), passed the check: the disks and volumes the check read are what
    // the flash record names the board by (they tell it from a twin of the same serial number and
    // firmware). The board is reached through any drive it answers on, each checked first; a
    // board reached through none cannot be confirmed either: nothing is written, which is told as
    // such rather than as a flash gone wrong.
    int error = kFirmwareNotConfirmed;
    const ops::SendResult sent =
        ops::ThroughBoardDrives(controller, check, ops::BoardRead::TellingRecover, [&](const ops::CheckedBoard& board) {
            error = FlashChecked(controller, flashCount, imageSize, image, board);
            return error == kFirmwareOk ? ops::SendResult::Sent : ops::SendResult::Failed;
        });
    if (sent == ops::SendResult::Refused)
        return {};
    return {sent, error};
}
