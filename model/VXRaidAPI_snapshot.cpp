// The model's controller snapshot and its device operations: the full scan and the refresh of one
// controller, SMART, properties and hardware monitor into the snapshot, the forwarders to the
// controller module, the selection and the monitor helpers.
//
// Device reads run before snapshotLock is taken; every store into the snapshot holds it for
// writing for the store alone. Only the holder of the device-busy token stores, so the token
// holder reads the snapshot without the lock.

#include "VXRaidAPI.h"

#include "DeviceHold.h"
#include "RequestBasis.h"

#include <QReadLocker>
#include <QWriteLocker>

#include <algorithm>
#include <array>
#include <memory>
#include <cstring>
#include <vector>

#include "platform/clock.h"
#include "platform/manager_presence.h"
#include "transport/board_identity.h"
#include "transport/buzzer_led.h"
#include "transport/controller_info.h"
#include "transport/mailbox_journal.h"
#include "transport/operation_access.h"
#include "transport/discovery.h"
#include "transport/firmware.h"
#include "transport/hw_monitor.h"
#include "transport/properties.h"
#include "transport/raid_config.h"
#include "transport/request.h"
#include "transport/smart.h"
#include "transport/status_poll.h"

namespace {

constexpr uint32_t kTokenStepMs = 10;

bool IsController(int ctrl)
{
    return ctrl >= 0 && ctrl < kMaxControllers;
}

}  // namespace

int CVXRaidAPI::RebuildPercentOfRecord(const RAID_PORT& volume)
{
    uint32_t base = volume.capacity;
    if (volume.level == 1 && volume.memberCount == 4)
        base >>= 1;
    if (static_cast<int32_t>(base) <= 0)
        return 0;
    const uint64_t percent = static_cast<uint64_t>(volume.rebuiltAmount) * 100u / base;
    return static_cast<int>(std::min<uint64_t>(percent, 100));
}

// ---- Token ------------------------------------------------------------------------------------

// ---- Snapshot operations ----------------------------------------------------------------------

ControllersNow CVXRaidAPI::CopyControllersNow() const
{
    QReadLocker lock(&snapshotLock);
    return ControllersNow(controllerBlocks, std::clamp(static_cast<int>(nControllerCount), 0, kMaxControllers));
}

void CVXRaidAPI::BringModelToBoard(int place, bool boardAnswered, const char* through)
{
    // A board that answered as itself is read again into its block, through the drive it answered
    // on (the recorded drive may lead to another board by now). Anything else (no answer, another
    // board behind the drive, a drive not known) is the rescan's to sort out, with its events.
    if (boardAnswered && place >= 0 && place < kMaxControllers) {
        char path[128] = {};
        if (through != nullptr)
            std::memcpy(path, through, ::strnlen(through, sizeof(path) - 1));
        if ((path[0] == 0 || ops::RecordAnsweredDrive(place, path)) && RefreshController(place))
            return;
    }
    (void)SetForceRescan(1);
}

int CVXRaidAPI::RefreshAllControllers()
{
    // The mailbox sectors of the whole refresh are recorded together (one journal file).
    const MailboxJournalScan journal;
    KRC5X_CONTROLLER_INFO found[kMaxControllers] = {};
    const int n = std::clamp(::EnumerateControllers(found), 0, kMaxControllers);
    auto kept = std::make_unique<CONTROLLER_BLOCK[]>(kMaxControllers);
    {
        QWriteLocker lock(&snapshotLock);
        // The hardware-monitor records follow their board to its slot; a new board starts empty.
        BoardIdentity before[kMaxControllers];
        BoardIdentity after[kMaxControllers];
        const int beforeCount = std::clamp(static_cast<int>(nControllerCount), 0, kMaxControllers);
        for (int i = 0; i < kMaxControllers; ++i) {
            before[i] = IdentityOfBlock(controllerBlocks[i]);
            after[i] = IdentityOf(found[i], nullptr);
        }
        int8_t previous[kMaxControllers];
        PairBoards(before, beforeCount, after, n, previous);
        HW_MONITOR_INFO monitors[kMaxControllers] = {};
        for (int i = 0; i < n; ++i) {
            if (previous[i] >= 0)
                monitors[i] = hwMonitorInfo[previous[i]];
        }
        KeepAlarmsOfGoneBoards(before, beforeCount, previous, n, after, monitors);
        std::memcpy(hwMonitorInfo, monitors, sizeof(monitors));
        // A board listed but not reached (its disks left alone) keeps what was read of it.
        for (int i = 0; i < n; ++i) {
            if (previous[i] >= 0) {
                kept[i].properties = controllerBlocks[previous[i]].properties;
                std::memcpy(kept[i].smart, controllerBlocks[previous[i]].smart, sizeof(kept[i].smart));
            }
        }
        nControllerCount = n;
        std::memset(static_cast<void*>(controllerBlocks), 0, sizeof(controllerBlocks));
        for (int i = 0; i < n; ++i)
            controllerBlocks[i].controllerInfo = found[i];
    }
    for (int i = 0; i < n; ++i) {
        CONTROLLER_PROPERTIES properties{};
        if (!::ReadControllerProperties(i, &properties) && ::ControllerLeftAlone(i))
            properties = kept[i].properties;
        {
            QWriteLocker lock(&snapshotLock);
            controllerBlocks[i].properties = properties;
        }
        SMART_AREA area{};
        const bool smartRead = ReadControllerSmart(i, area);
        QWriteLocker lock(&snapshotLock);
        if (!smartRead && ::ControllerLeftAlone(i))
            std::memcpy(controllerBlocks[i].smart, kept[i].smart, sizeof(area));
        else
            std::memcpy(controllerBlocks[i].smart, area, sizeof(area));
    }
    return n;
}

void CVXRaidAPI::KeepAlarmsOfGoneBoards(const BoardIdentity before[kMaxControllers], int beforeCount,
                                        const int8_t previous[kMaxControllers], int count,
                                        const BoardIdentity after[kMaxControllers],
                                        HW_MONITOR_INFO monitors[kMaxControllers])
{
    // Boards found now that were not listed before, and that a gone board's alarms may be.
    BoardIdentity fresh[kMaxControllers];
    int freshSlot[kMaxControllers] = {};
    int freshCount = 0;
    for (int i = 0; i < count; ++i) {
        if (previous[i] < 0) {
            freshSlot[freshCount] = i;
            fresh[freshCount++] = after[i];
        }
    }
    if (freshCount > 0 && !goneBoardAlarms_.empty()) {
        BoardIdentity gone[kMaxControllers];
        const int goneCount = static_cast<int>(std::min<size_t>(goneBoardAlarms_.size(), kMaxControllers));
        for (int g = 0; g < goneCount; ++g)
            gone[g] = goneBoardAlarms_[static_cast<size_t>(g)].board;
        int8_t back[kMaxControllers];
        PairBoards(gone, goneCount, fresh, freshCount, back);
        bool taken[kMaxControllers] = {};
        for (int f = 0; f < freshCount; ++f) {
            if (back[f] < 0 || back[f] >= goneCount)
                continue;
            monitors[freshSlot[f]] = goneBoardAlarms_[static_cast<size_t>(back[f])].alarms;
            taken[back[f]] = true;
        }
        for (int g = goneCount - 1; g >= 0; --g)
            if (taken[g])
                goneBoardAlarms_.erase(goneBoardAlarms_.begin() + g);
    }
    // The boards that went with alarms raised.
    const int listed = std::clamp(beforeCount, 0, kMaxControllers);
    for (int old = 0; old < listed; ++old) {
        if (std::find(previous, previous + count, static_cast<int8_t>(old)) != previous + count)
            continue;
        const HW_MONITOR_INFO& record = hwMonitorInfo[old];
        if (record.valid != 1 || record.alarmBits == 0)
            continue;
        GoneBoardAlarms kept;
        kept.board = before[old];
        kept.alarms.alarmBits = record.alarmBits;
        kept.alarms.voltageAbnormal = record.voltageAbnormal;
        kept.alarms.channelBits = record.channelBits;
        if (goneBoardAlarms_.size() >= static_cast<size_t>(kMaxControllers))
            goneBoardAlarms_.erase(goneBoardAlarms_.begin());
        goneBoardAlarms_.push_back(kept);
    }
}

bool CVXRaidAPI::RefreshController(int ctrl)
{
    if (!IsController(ctrl))
        return false;
    CONTROLLER_BLOCK scratch{};
    if (!ReadControllerInfo(ctrl, &scratch.controllerInfo))
        return false;
    (void)::ReadControllerProperties(ctrl, &scratch.properties);
    {
        QWriteLocker lock(&snapshotLock);
        controllerBlocks[ctrl] = scratch;
    }
    SMART_AREA area{};
    (void)ReadControllerSmart(ctrl, area);
    QWriteLocker lock(&snapshotLock);
    std::memcpy(controllerBlocks[ctrl].smart, area, sizeof(area));
    return true;
}

bool CVXRaidAPI::ReadControllerSmart(int ctrl, SMART_ATTRIBUTE area[kControllerPorts][kSmartAttributes])
{
    if (area == nullptr)
        return false;
    std::memset(static_cast<void*>(area), 0, sizeof(SMART_AREA));
    if (!IsController(ctrl))
        return false;
    const KRC5X_CONTROLLER_INFO& info = controllerBlocks[ctrl].controllerInfo;
    bool result = false;
    for (uint8_t p = 0; p < kControllerPorts; ++p) {
        const DISK_INFO& disk = info.disks[p];
        if (disk.portState != kPortStateInVolume)
            continue;
        // A single disk shown as a volume has no SMART through the controller.
        if (disk.slotAKind != kSlotKindEmpty && disk.slotAVolume < kControllerVolumes) {
            const RAID_PORT& v = info.volumes[disk.slotAVolume];
            if (v.inUse == kVolumeSingleDisk && v.memberCount == 1)
                continue;
        }
        if (ReadPortSmart(ctrl, p, area[p]))
            result = true;
        else
            std::memset(static_cast<void*>(area[p]), 0, sizeof(area[p]));
    }
    return result;
}

bool CVXRaidAPI::ReadControllerProperties(int ctrl, CONTROLLER_PROPERTIES* out)
{
    return ::ReadControllerProperties(ctrl, out);
}

void CVXRaidAPI::ReadAllHwMonitors(int count)
{
    {
        QWriteLocker lock(&snapshotLock);
        std::memset(static_cast<void*>(hwMonitorInfo), 0, sizeof(hwMonitorInfo));
    }
    const int n = std::clamp(count, 0, kMaxControllers);
    for (int i = 0; i < n; ++i) {
        HW_MONITOR_INFO record{};
        if (!ReadHwMonitor(i, &record))
            continue;
        QWriteLocker lock(&snapshotLock);
        hwMonitorInfo[i] = record;
    }
}

bool CVXRaidAPI::ReadAllPortInfo(int ctrl, DISK_INFO out[kControllerPorts])
{
    if (out == nullptr)
        return false;
    for (uint8_t p = 0; p < kControllerPorts; ++p) {
        if (!ReadPortInfo(ctrl, p, &out[p]))
            return false;
    }
    return true;
}

bool CVXRaidAPI::ReadAllVolumeInfo(int ctrl, RAID_PORT out[kControllerVolumes])
{
    if (out == nullptr)
        return false;
    for (uint8_t v = 0; v < kControllerVolumes; ++v) {
        if (!ReadVolumeInfo(ctrl, v, &out[v]))
            return false;
    }
    return true;
}

// ---- Forwarders -------------------------------------------------------------------------------

bool CVXRaidAPI::DetectConfigurationChange()
{
    return ::DetectConfigurationChange();
}

bool CVXRaidAPI::SetForceRescan(uint8_t flag)
{
    return ::SetForceRescan(flag);
}

void CVXRaidAPI::SetCommandSignature(uint32_t signature)
{
    ::SetCommandSignature(signature);
}

bool CVXRaidAPI::PollControllerStatus(int ctrl, uint8_t report[2], HW_MONITOR_INFO* monitor)
{
    // The acknowledgement clears the events of whichever board the drive leads to: it takes the
    // check the request library makes of the boards the snapshot lists (RequestBasis::AcknowledgeCheck).
    std::array<BoardIdentity, kMaxControllers> boards;
    int count = 0;
    {
        QReadLocker lock(&snapshotLock);
        count = IdentitiesOfBlocks(controllerBlocks, static_cast<int>(nControllerCount), boards.data());
    }
    return ::PollControllerStatus(ctrl, report, monitor, RequestBasis::AcknowledgeCheck(boards.data(), count, ctrl));
}

bool CVXRaidAPI::DiffControllerState(int ctrl, KRC5X_CONTROLLER_INFO* previous, const uint8_t report[2],
                                     KRC5X_EVENTINFO events[kMaxEventsPerPoll], int* count)
{
    return ::DiffControllerState(ctrl, previous, report, events, count) != 0;
}

ops::SendResult CVXRaidAPI::ConfigureRaid(int ctrl, int firstCount, const RAID_VOLUME* firstList, int secondCount,
                                          const RAID_VOLUME* secondList, int mode, const RecordCheck& check)
{
    if (mode < 0 || mode > 0xFF)
        return ops::SendResult::Failed;
    return ::ConfigureRaid(ctrl, firstCount, firstList, secondCount, secondList, static_cast<uint8_t>(mode), check);
}

bool CVXRaidAPI::CheckVolumeRecord(int ctrl, uint8_t volume, const RecordCheck& check)
{
    return ::CheckVolumeRecord(ctrl, volume, check);
}

VolumeSettingsOutcome CVXRaidAPI::SetCheckedVolumeSettings(int ctrl, uint8_t volume, const RecordCheck& check,
                                                          const VolumeSettings& settings)
{
    return ::SetCheckedVolumeSettings(ctrl, volume, check, settings);
}

ops::SendResult CVXRaidAPI::MuteBuzzer(int ctrl, const RecordCheck& check)
{
    return IsController(ctrl) ? ::MuteBuzzer(ctrl, check) : ops::SendResult::Refused;
}

int CVXRaidAPI::GetRebuildPercent(int ctrl, uint8_t volume)
{
    if (!IsController(ctrl) || volume >= kControllerVolumes)
        return 0;

    // The last value read for this volume, as long as the snapshot still shows the same volume in
    // the slot.
    auto lastKnown = [&]() {
        RebuildReading last;
        {
            std::lock_guard<std::mutex> guard(rebuildMutex_);
            last = lastRebuild_[ctrl][volume];
        }
        if (!last.valid)
            return 0;
        char name[41];
        char tag[21];
        {
            QReadLocker lock(&snapshotLock);
            const RAID_PORT& v = controllerBlocks[ctrl].controllerInfo.volumes[volume];
            std::memcpy(name, v.name, sizeof(name));
            std::memcpy(tag, v.tag, sizeof(tag));
        }
        if (std::memcmp(name, last.name, sizeof(name)) != 0 || std::memcmp(tag, last.tag, sizeof(tag)) != 0)
            return 0;
        return last.percent;
    };

    int steps = 0;
    DeviceHold hold(
        *this, [&steps] { return steps >= kRebuildPercentWaitSteps; },
        [this, &steps] {
            ++steps;
            if (sleeper_)
                sleeper_(kTokenStepMs);
            else
                platform::SleepMs(kTokenStepMs);
        });
    if (!hold.held())
        return lastKnown();
    RAID_PORT record{};
    bool read = false;
    for (int attempt = 0; attempt < 3 && !read; ++attempt)
        read = ReadVolumeInfo(ctrl, volume, &record);
    hold.release();
    if (!read)
        return lastKnown();

    RebuildReading reading;
    reading.valid = true;
    reading.percent = RebuildPercentOfRecord(record);
    std::memcpy(reading.name, record.name, sizeof(reading.name));
    std::memcpy(reading.tag, record.tag, sizeof(reading.tag));
    std::lock_guard<std::mutex> guard(rebuildMutex_);
    lastRebuild_[ctrl][volume] = reading;
    return reading.percent;
}

FlashResult CVXRaidAPI::UpdateFirmware(int ctrl, uint8_t flashNumber, int imageSize, uint8_t* image,
                                       const RecordCheck& check)
{
    // "flashing" in the runtime folder keeps the installer away for the whole flash; once the
    // program is ending no new flash starts (the controller is not reached: no answer).
    const platform::FlashScope flashing;
    if (!flashing.Entered())
        return {ops::SendResult::Failed, kFirmwareNoAnswer};
    // From the first erase on, the marker names the controller and shutdown and sleep wait.
    SetFirmwareEraseHook([this, ctrl](const KRC5X_CONTROLLER_INFO& record, const CONTROLLER_PROPERTIES& properties,
                                      const FlashDrive& drive) {
        platform::FlashTarget target;
        target.serial = record.serialNumber;
        target.model.assign(properties.product, ::strnlen(properties.product, sizeof(properties.product)));
        // The drive as the user knows it (/dev/sdb), with its model and serial number; by its
        // path inside the program only when the system gives it no name.
        char path[128] = {};
        if (drive.number >= 0)
            platform::FormatPhysicalDrivePath(drive.number, path);
        else
            std::memcpy(path, record.devicePath, sizeof(path) - 1);
        target.drivePath = !drive.name.empty() ? drive.name : std::string(path);
        target.driveModel = drive.model;
        target.driveSerial = drive.serial;
        // The disks and volumes behind it, each told as which, tell the next start which board it
        // was, twins too (the record is the one the flash's check read through its drive).
        const BoardIdentity board = IdentityOf(record, properties.product);
        const int marks = std::clamp(board.markCount, 0, kControllerPorts + kControllerVolumes);
        target.marks.assign(board.marks, board.marks + marks);
        target.diskMarks = std::clamp(board.diskMarkCount, 0, marks);
        // The disks of the boards listed beside it that may be it, which it does not show: another
        // board's, even once the flashed one is gone.
        const ControllersNow listed = CopyControllersNow();
        for (int c = 0; c < listed.count(); ++c) {
            const BoardIdentity& other = listed.identities()[c];
            if (c == ctrl || !MayBeSameBoard(board, other))
                continue;
            const int disks = std::clamp(other.diskMarkCount, 0, kControllerPorts);
            for (int m = 0; m < disks && target.rivalDisks.size() < platform::kFlashTargetMarksMax; ++m)
                if (std::find(board.marks, board.marks + marks, other.marks[m]) == board.marks + marks)
                    target.rivalDisks.push_back(other.marks[m]);
        }
        platform::FlashWritingBegins(target);
    });
    const FlashResult result = ::UpdateFirmware(ctrl, flashNumber, imageSize, image, check);
    SetFirmwareEraseHook({});
    return result;
}

FlashResult CVXRaidAPI::UpdateFirmware(int ctrl, uint8_t flashNumber, int imageSize, const uint8_t* image,
                                       const RecordCheck& check)
{
    if (image == nullptr || imageSize <= 0)
        return UpdateFirmware(ctrl, flashNumber, imageSize, static_cast<uint8_t*>(nullptr), check);
    std::vector<uint8_t> copy(image, image + imageSize);
    return UpdateFirmware(ctrl, flashNumber, imageSize, copy.data(), check);
}

int CVXRaidAPI::GetFirmwareProgress(int /*ctrl*/)
{
    return ::GetFirmwareProgress();
}

ops::SendResult CVXRaidAPI::LightLocateLeds(int ctrl, const uint8_t* ports, int count, const RecordCheck& check,
                                            SavedLeds* saved)
{
    if (!IsController(ctrl))
        return ops::SendResult::Refused;
    if (count < 0 || (count > 0 && ports == nullptr))
        return ops::SendResult::Failed;
    return ::LightLocateLeds(ctrl, ports, count, check, saved);
}

ops::SendResult CVXRaidAPI::RestoreLeds(int ctrl, const SavedLeds& saved, const RecordCheck& check)
{
    return IsController(ctrl) ? ::RestoreLeds(ctrl, saved, check) : ops::SendResult::Refused;
}

uint32_t CVXRaidAPI::VolumeCapacityByLevel(const RAID_VOLUME* volume)
{
    return volume != nullptr ? ::VolumeCapacityByLevel(volume) : 0;
}

// ---- Selection and monitor helpers -----------------------------------------------------------

void CVXRaidAPI::SelectControllerVolume(uint8_t* controller, uint8_t* volume)
{
    uint8_t c = controller != nullptr ? *controller : 0;
    if (c > 3)
        c = 0;
    nSelectedController = c;
    if (controller != nullptr)
        *controller = c;

    const uint8_t v = volume != nullptr ? *volume : 127;
    uint8_t inUse[kControllerVolumes];
    uint8_t members[kControllerVolumes];
    {
        QReadLocker lock(&snapshotLock);
        for (int i = 0; i < kControllerVolumes; ++i) {
            inUse[i] = controllerBlocks[c].controllerInfo.volumes[i].inUse;
            members[i] = controllerBlocks[c].controllerInfo.volumes[i].memberCount;
        }
    }
    if (v < kControllerVolumes && inUse[v] == kVolumeInUse) {
        nSelectedRaidPort = v;
        return;
    }
    if (v == 127) {
        nSelectedRaidPort = 127;
        return;
    }
    uint8_t chosen = 127;
    for (uint8_t i = 0; i < kControllerVolumes; ++i) {
        if (inUse[i] == kVolumeInUse && members[i] >= 2) {
            chosen = i;
            break;
        }
    }
    nSelectedRaidPort = chosen;
    if (volume != nullptr)
        *volume = chosen;
}

bool CVXRaidAPI::IsSelectedVolumeBusy() const
{
    const uint8_t c = nSelectedController;
    const uint8_t v = nSelectedRaidPort;
    if (c >= kMaxControllers || v >= kControllerVolumes)
        return false;
    QReadLocker lock(&snapshotLock);
    const RAID_PORT& volume = controllerBlocks[c].controllerInfo.volumes[v];
    return (volume.state == kVolumeRebuilding || volume.state == kVolumeBackup) &&
           volume.rebuildMember != kNoRebuildMember;
}

bool CVXRaidAPI::TickPollCounter()
{
    nPollTick = (nPollTick + 1) % 10;
    return nPollTick == 0;
}

bool CVXRaidAPI::DiffHwMonitorAlarms(const HW_MONITOR_INFO* fresh, int ctrl, uint8_t* fault) const
{
    if (fresh == nullptr || !IsController(ctrl))
        return false;
    if (fresh->alarmBits == 0)
        return false;
    const HW_MONITOR_INFO& stored = hwMonitorInfo[ctrl];
    uint8_t f = 0;
    if ((fresh->alarmBits & kMonitorVoltageAlarm) != 0) {
        for (int n = 0; n < 4; ++n) {
            const uint8_t bit = static_cast<uint8_t>(1u << n);
            if ((fresh->channelBits & bit) != 0 && (fresh->voltageAbnormal & bit) != 0 &&
                (stored.voltageAbnormal & bit) == 0)
                f |= static_cast<uint8_t>(0x01 | (0x08 << n));
        }
    }
    if ((fresh->alarmBits & kMonitorFanAlarm) != 0 && (stored.alarmBits & kMonitorFanAlarm) == 0)
        f |= 0x02;
    if ((fresh->alarmBits & kMonitorTemperatureAlarm) != 0 && (stored.alarmBits & kMonitorTemperatureAlarm) == 0)
        f |= 0x04;
    if (fault != nullptr)
        *fault = f;
    return f != 0;
}
