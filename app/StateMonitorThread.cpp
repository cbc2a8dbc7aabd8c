/*
 * Watches the RAID controllers from a background thread: run() repeats RunCycle(), which sleeps,
 * takes the device, rescans after a hardware change, polls each controller and emits signals for
 * what differs. Results go into the shared g_VXRaidAPI snapshot under snapshotLock; device reads
 * work on local copies, so these functions hold no lock over them. A stop request sets m_stop and
 * wakes the sleeper, and the cycle tests it between steps. Event batches stay owned by the thread
 * object after they are emitted, until the receiver hands the pointer back through ReleaseBatch().
 */
#include "StateMonitorThread.h"

#include <QDeadlineTimer>
#include <QMutexLocker>
#include <QReadLocker>
#include <QWriteLocker>

#include <algorithm>
#include <cstring>
#include <string>

#include "DeviceHold.h"
#include "VXRaidAPI.h"
#include "transport/controller_info.h"
#include "transport/discovery.h"
#include "transport/system_utils.h"

namespace {

constexpr uint32_t kLongSleepMs = 4000;
constexpr uint32_t kShortSleepMs = 1000;
constexpr uint32_t kStepMs = 1000;

// Fault byte of alarms a record already carries (voltage channels included).
uint8_t StartupFaultByte(const HW_MONITOR_INFO& info)
{
    // Alarm bits outside these three groups are dropped, so the result can be 0 although alarmBits
    // is not.
    uint8_t fault = info.alarmBits & (kFaultVoltage | kFaultFan | kFaultTemperature);
    if ((fault & kFaultVoltage) != 0) {
        // A channel is added only when its bit is set in both masks. With channelBits 0x0F and
        // voltageAbnormal 0x04 only n = 2 passes, which adds kFaultVoltageChannel0 << 2.
        for (int n = 0; n < 4; ++n) {
            const uint8_t bit = static_cast<uint8_t>(1u << n);
            if ((info.channelBits & bit) != 0 && (info.voltageAbnormal & bit) != 0)
                fault = static_cast<uint8_t>(fault | (kFaultVoltageChannel0 << n));
        }
    }
    return fault;
}

int ControllerCount()
{
    QReadLocker lock(&snapshotLock);
    // The clamp keeps a negative or oversized count from indexing past the per-controller arrays.
    return std::clamp(static_cast<int>(g_VXRaidAPI.nControllerCount), 0, kMaxControllers);
}

// The serial numbers of the controllers in the snapshot; their count.
int ControllerIdentities(BoardIdentity boards[kMaxControllers])
{
    QReadLocker lock(&snapshotLock);
    const int count = std::clamp(static_cast<int>(g_VXRaidAPI.nControllerCount), 0, kMaxControllers);
    for (int i = 0; i < count; ++i)
        boards[i] = IdentityOfBlock(g_VXRaidAPI.controllerBlocks[i]);
    return count;
}

}  // namespace

StateMonitorThread::StateMonitorThread(QObject* parent) : QThread(parent)
{
    m_taskbarProbe = [] { return IsTaskbarPresent(); };
}

StateMonitorThread::~StateMonitorThread()
{
    // A QThread must not be destroyed while it runs, so the loop is ended and joined first.
    StopAndWait();
}

void StateMonitorThread::SetSliceSleeper(SliceSleeper sleeper)
{
    // Stored without a lock while Sleep() reads it on the thread, so it has to be set before the
    // thread starts.
    m_sliceSleeper = std::move(sleeper);
}

void StateMonitorThread::SetTaskbarProbe(TaskbarProbe probe)
{
    m_taskbarProbe = std::move(probe);
}

void StateMonitorThread::RequestStop()
{
    // The flag changes under the lock that Sleep() holds between testing it and waiting, so the
    // wake cannot fall into that gap and be lost.
    QMutexLocker lock(&m_stopLock);
    m_stop = true;
    requestInterruption();
    m_stopWake.wakeAll();
}

void StateMonitorThread::StopAndWait()
{
    RequestStop();
    // A thread cannot wait for its own end; called from the monitor itself, this only requests the
    // stop.
    if (QThread::currentThread() != this)
        wait();
}

bool StateMonitorThread::StopRequested() const
{
    QMutexLocker lock(&m_stopLock);
    return m_stop;
}

// Returns true when the full time passed and false when a stop was requested. Callers must end the
// cycle on false.
bool StateMonitorThread::Sleep(uint32_t milliseconds)
{
    if (!m_sliceSleeper) {
        // One wait that a stop request ends at once.
        QDeadlineTimer deadline(static_cast<qint64>(milliseconds));
        QMutexLocker lock(&m_stopLock);
        // The loop is needed because a wait may return early without a stop; the fixed deadline
        // keeps repeated waits from adding up to more than the requested time.
        while (!m_stop && !deadline.hasExpired())
            m_stopWake.wait(&m_stopLock, deadline);
        return !m_stop;
    }
    uint32_t left = milliseconds;
    while (left > 0) {
        if (StopRequested())
            return false;
        // The last slice is whatever remains: a sleep of two and a half slices makes three calls,
        // the last with half a slice. m_stopLock is not held during the call, so a sleeper may
        // itself request a stop.
        const uint32_t slice = std::min(left, kSliceMs);
        m_sliceSleeper(slice);
        left -= slice;
    }
    return !StopRequested();
}

void StateMonitorThread::run()
{
    while (RunCycle()) {
    }
}

void StateMonitorThread::ReportStartupAlarms()
{
    HW_MONITOR_INFO stored[kMaxControllers];
    int count = 0;
    {
        // Copied under the lock and reported after it is released, so a directly connected slot
        // may lock the snapshot itself.
        QReadLocker lock(&snapshotLock);
        count = std::clamp(static_cast<int>(g_VXRaidAPI.nControllerCount), 0, kMaxControllers);
        std::memcpy(stored, g_VXRaidAPI.hwMonitorInfo, sizeof(stored));
    }
    for (int i = 0; i < count; ++i) {
        if (stored[i].valid != 1 || stored[i].alarmBits == 0)
            continue;
        const uint8_t fault = StartupFaultByte(stored[i]);
        if (fault != 0)
            emit SystemInfoFault(static_cast<unsigned char>(i), fault);
    }
}

// One pass of the loop; false ends run(). The device is held from step 4 on, and every return
// after that gives it back through the destructor of hold.
bool StateMonitorThread::RunCycle()
{
    CVXRaidAPI& api = g_VXRaidAPI;

    // 1. Sleep: short while a configuration is in progress.
    const bool shortSleep = api.IsConfiguring();
    if (!Sleep(shortSleep ? kShortSleepMs : kLongSleepMs))
        return false;

    // 2. The tray icon, once, when the program started hidden and the taskbar is there.
    if (!api.IsStartVisible() && !m_trayRequestMade && m_taskbarProbe && m_taskbarProbe()) {
        // Set once the probe has succeeded; until then the taskbar is probed again in each cycle,
        // for a desktop that comes up late.
        m_trayRequestMade = true;
        emit createSystemTrayIcon();
    }

    // 3. Alarms present at start-up are reported once.
    if (m_firstCycle) {
        // Must come before the poll: step 8 looks for alarms only where fresh readings differ from
        // the stored ones, so an alarm already in the snapshot would go unreported.
        m_firstCycle = false;
        ReportStartupAlarms();
    }

    // 4. Take the device: the wait steps through the monitor's own stoppable sleep and ends at a
    // stop request. From here on every early end gives the token back (the hold goes).
    DeviceHold hold(api, [this] { return StopRequested(); }, [this] { Sleep(kStepMs); });
    if (!hold.held())
        return false;

    // 5. A configuration began during the long sleep: give it a moment more.
    if (api.IsConfiguring() && !shortSleep) {
        if (!Sleep(kStepMs))
            return false;
    }

    // 6. Disks or controllers added or removed: rescan.
    if (api.DetectConfigurationChange()) {
        BoardIdentity boardsBefore[kMaxControllers];
        // Taken before the refresh, which may replace the blocks and renumber the boards.
        const int countBefore = ControllerIdentities(boardsBefore);
        api.SetForceRescan(1);
        int found = api.RefreshAllControllers();
        // Counts the attempts after the first: at most 4 refreshes in all, or 7 during a
        // configuration, with a kStepMs sleep before each repeat.
        const int retries = api.IsConfiguring() ? 6 : 3;
        for (int attempt = 0; found <= 0 && attempt < retries; ++attempt) {
            if (!Sleep(kStepMs))
                return false;
            api.SetForceRescan(1);
            found = api.RefreshAllControllers();
        }
        if (!api.IsConfiguring() && ControllerCount() == 0) {
            QWriteLocker lock(&snapshotLock);
            // Clears the readings of boards that are gone, so a controller that later takes one of
            // these numbers is compared with zeros and not with another board's values.
            std::memset(api.hwMonitorInfo, 0, sizeof(api.hwMonitorInfo));
        }
        if (StopRequested())
            return false;
        std::vector<CONTROLLER_EVENT_SET> rescan(1);
        std::memset(rescan.data(), 0, sizeof(CONTROLLER_EVENT_SET));
        // Slot 0 holds the general change event, so add() appends from slot 1.
        rescan[0].count = 1;
        rescan[0].events[0].code = kEventControllerSetChanged;
        // Each board that is gone (by its former number) and each new one (by its number now),
        // once; a board found again is neither, wherever its drives were found.
        BoardIdentity boardsAfter[kMaxControllers];
        const int countAfter = ControllerIdentities(boardsAfter);
        int8_t previous[kMaxControllers];
        // previous[c] is the former number of the board now at c, negative for a new one. With
        // boards A, B before and B, C after it is {1, -1}: old number 0 is not found and is told
        // as unplugged, and new number 1 is told as plugged. The search below covers all
        // kMaxControllers entries, so those past countAfter must be negative too.
        PairBoards(boardsBefore, countBefore, boardsAfter, countAfter, previous);
        auto add = [&rescan](int32_t code, int controller) {
            // Events beyond the capacity of the set are dropped.
            if (rescan[0].count >= kMaxEventsPerPoll)
                return;
            KRC5X_EVENTINFO& ev = rescan[0].events[rescan[0].count++];
            ev.code = code;
            ev.controller = static_cast<uint8_t>(controller);
        };
        for (int old = 0; old < countBefore; ++old) {
            if (std::find(previous, previous + kMaxControllers, static_cast<int8_t>(old)) == previous + kMaxControllers)
                add(kEventControllerUnplugged, old);
        }
        for (int c = 0; c < countAfter; ++c) {
            if (previous[c] < 0)
                add(kEventControllerPlugged, c);
        }
        EmitBatch(found > 0, std::move(rescan));
        if (!Sleep(kStepMs))
            return false;
    }

    // 7. A new batch.
    std::vector<CONTROLLER_EVENT_SET> batch;
    // Stays true while every change was rebuild progress read volume by volume; step 9 then sends
    // light progress signals instead of a batch.
    bool rebuildOnly = true;
    uint8_t fault[kMaxControllers] = {};

    // 8. Poll each controller.
    for (int i = 0; i < kMaxControllers && i < ControllerCount(); ++i) {
        if (StopRequested())
            return false;
        HW_MONITOR_INFO fresh;
        std::memset(&fresh, 0, sizeof(fresh));
        uint8_t report[2] = {0, 0};
        const bool polled = api.PollControllerStatus(i, report, &fresh);
        // Kind 0 needs no diff, and kind 3 only rules out the progress-only report. Kind 1 is
        // tried volume by volume and kind 2 disk by disk; any other kind refreshes the whole
        // controller.
        const uint8_t kind = report[0];
        if (polled && kind == 3) {
            rebuildOnly = false;
        } else if (polled && kind != 0) {
            CONTROLLER_EVENT_SET set;
            std::memset(&set, 0, sizeof(set));
            int count = 0;
            api.DiffControllerState(i, &set.controllerInfo, report, set.events, &count);
            count = std::clamp(count, 0, kMaxEventsPerPoll);
            if (count > 0) {
                set.count = count;
                bool refreshWhole = false;
                if (kind == 1) {
                    // The first event that is not progress, names a volume out of range or cannot
                    // be read gives up the short way. Volumes already replaced do no harm, as the
                    // whole controller is then refreshed.
                    for (int e = 0; e < count && !refreshWhole; ++e) {
                        const KRC5X_EVENTINFO& ev = set.events[e];
                        if (ev.code != kEventRebuildProgress || ev.volumeOrPort >= kControllerVolumes) {
                            refreshWhole = true;
                            break;
                        }
                        // Read into a copy and stored only on success, so readers of the snapshot
                        // neither wait for the device nor see a half-read volume.
                        RAID_PORT volume;
                        {
                            QReadLocker lock(&snapshotLock);
                            volume = api.controllerBlocks[i].controllerInfo.volumes[ev.volumeOrPort];
                        }
                        if (!ReadVolumeInfo(i, ev.volumeOrPort, &volume)) {
                            refreshWhole = true;
                            break;
                        }
                        QWriteLocker lock(&snapshotLock);
                        api.controllerBlocks[i].controllerInfo.volumes[ev.volumeOrPort] = volume;
                    }
                } else if (kind == 2) {
                    // Disk errors go out as a full batch even when every disk could be read
                    // singly.
                    rebuildOnly = false;
                    for (int e = 0; e < count && !refreshWhole; ++e) {
                        const KRC5X_EVENTINFO& ev = set.events[e];
                        if (ev.code != kEventDiskErrors || ev.port >= kControllerPorts) {
                            refreshWhole = true;
                            break;
                        }
                        DISK_INFO disk;
                        {
                            QReadLocker lock(&snapshotLock);
                            disk = api.controllerBlocks[i].controllerInfo.disks[ev.port];
                        }
                        if (!ReadPortInfo(i, ev.port, &disk)) {
                            refreshWhole = true;
                            break;
                        }
                        QWriteLocker lock(&snapshotLock);
                        api.controllerBlocks[i].controllerInfo.disks[ev.port] = disk;
                    }
                } else {
                    refreshWhole = true;
                }
                if (refreshWhole) {
                    api.RefreshController(i);
                    rebuildOnly = false;
                }
                // Queued only after the snapshot is updated; the signals follow in step 9, so
                // receivers find the new state.
                batch.push_back(set);
            }
        }
        // Hardware monitor, also after a failed poll (the record is then all zeros).
        HW_MONITOR_INFO stored;
        {
            QReadLocker lock(&snapshotLock);
            stored = api.hwMonitorInfo[i];
        }
        if (std::memcmp(&fresh, &stored, sizeof(fresh)) != 0) {
            // Marks a plain change of readings; alarm bits are added on top. The diff is called
            // while the snapshot still holds the former record, so the store has to stay last.
            fault[i] = kFaultReadingsChanged;
            uint8_t raised = 0;
            if (api.DiffHwMonitorAlarms(&fresh, i, &raised))
                fault[i] = static_cast<uint8_t>(fault[i] | raised);
            QWriteLocker lock(&snapshotLock);
            api.hwMonitorInfo[i] = fresh;
        }
    }
    if (StopRequested())
        return false;
    TellWatchChanges();

    // 9. Report the events.
    bool stateReported = false;
    bool smartChanged = false;
    if (!batch.empty() && rebuildOnly) {
        // stateReported stays false here, so changed readings are still signalled in step 10.
        for (const CONTROLLER_EVENT_SET& set : batch)
            for (int e = 0; e < set.count; ++e)
                emit RebuildProgressChanged(set.events[e].controller, set.events[e].volumeOrPort);
    } else if (!batch.empty()) {
        EmitBatch(true, std::move(batch));
        stateReported = true;
    } else if (api.TickPollCounter()) {
        // SMART is read only in a cycle without events, when the poll counter says so; the counter
        // is not ticked in the other cycles.
        const int count = ControllerCount();
        SMART_ATTRIBUTE scratch[kControllerPorts][kSmartAttributes];
        static_assert(sizeof(scratch) == sizeof(g_VXRaidAPI.controllerBlocks[0].smart));
        for (int i = 0; i < count; ++i) {
            if (StopRequested())
                return false;
            // Cleared for each controller, so entries a read leaves unfilled do not carry over the
            // previous controller's values.
            std::memset(scratch, 0, sizeof(scratch));
            api.ReadControllerSmart(i, scratch);
            // The token holder is the only writer of the snapshot: it reads it without the lock.
            if (std::memcmp(api.controllerBlocks[i].smart, scratch, sizeof(scratch)) != 0) {
                QWriteLocker lock(&snapshotLock);
                std::memcpy(api.controllerBlocks[i].smart, scratch, sizeof(scratch));
                smartChanged = true;
            }
        }
    }

    // 10. The hardware monitor.
    for (int i = 0; i < kMaxControllers; ++i) {
        // A value above kFaultReadingsChanged carries alarm bits and is signalled even after a
        // batch. A mere change of readings is left out then, as the batch already announced new
        // state.
        if (fault[i] > kFaultReadingsChanged)
            emit SystemInfoFault(static_cast<unsigned char>(i), fault[i]);
        else if (fault[i] == kFaultReadingsChanged && !stateReported)
            emit SystemInfoChanged();
    }

    // 11. SMART.
    if (smartChanged)
        emit SmartInfoChanged();

    // 12. Give the device back.
    hold.release();
    return !StopRequested();
}

// Signals each controller that stopped or resumed being watched since the last call. Boards are
// matched by identity: an unwatched board that moves from number 1 to 0 is not told again.
void StateMonitorThread::TellWatchChanges()
{
    CVXRaidAPI& api = g_VXRaidAPI;
    BoardIdentity listed[kMaxControllers];
    const int count = ControllerIdentities(listed);
    int8_t told[kMaxControllers];
    PairBoards(m_unwatched.data(), static_cast<int>(m_unwatched.size()), listed, count, told);
    QString why[kMaxControllers];
    std::vector<BoardIdentity> unwatched;
    for (int c = 0; c < count; ++c) {
        LeftAloneDisk disk;
        if (!ControllerLeftAlone(c, &disk))
            continue;
        why[c] = QString::fromStdString(disk.text);
        // An empty why[c] means "watched" below, so a missing text is replaced by one such as
        // "drive 3: " and the reason.
        if (why[c].isEmpty())
            why[c] = QString::fromStdString("drive " + std::to_string(disk.drive) + ": " + disk.reason);
        unwatched.push_back(listed[c]);
    }
    uint32_t serials[kMaxControllers] = {};
    {
        QWriteLocker lock(&snapshotLock);
        // Runs over all slots, so reasons left by controllers no longer listed are cleared.
        for (int c = 0; c < kMaxControllers; ++c) {
            api.controllerNotWatched[c] = c < count ? why[c] : QString();
            serials[c] = api.controllerBlocks[c].controllerInfo.serialNumber;
        }
    }
    // A board told as not watched that is no longer listed went with a rescan, which tells it.
    for (int c = 0; c < count; ++c) {
        const bool wasTold = told[c] >= 0;
        // Only a change of state is signalled; a new reason for a board already told reaches the
        // snapshot alone.
        if (!why[c].isEmpty() && !wasTold)
            emit controllerWatchChanged(static_cast<unsigned char>(c), serials[c], false, why[c]);
        else if (why[c].isEmpty() && wasTold)
            emit controllerWatchChanged(static_cast<unsigned char>(c), serials[c], true, QString());
    }
    // Boards not listed now are forgotten, so one that comes back unwatched is told anew.
    m_unwatched = std::move(unwatched);
}

// Hands a batch to the receivers. It must not be empty, since its first record's address is both
// the signal's argument and the key for its release.
void StateMonitorThread::EmitBatch(bool update, std::vector<CONTROLLER_EVENT_SET> batch)
{
    const int records = static_cast<int>(batch.size());
    auto owned = std::make_unique<std::vector<CONTROLLER_EVENT_SET>>(std::move(batch));
    // The pointer is typed as an event but addresses an array of CONTROLLER_EVENT_SET, and records
    // counts those sets; a receiver has to cast it back.
    auto* first = reinterpret_cast<KRC5X_EVENTINFO*>(owned->data());
    {
        QMutexLocker lock(&m_batchLock);
        // Stored before the signal and with the lock dropped before it, so a directly connected
        // receiver can call ReleaseBatch() at once.
        m_batches[first] = std::move(owned);
    }
    emit controllerStateChanged(update, first, records);
}

void StateMonitorThread::ReleaseBatch(const KRC5X_EVENTINFO* batch)
{
    QMutexLocker lock(&m_batchLock);
    // Frees the records, so the pointer is invalid afterwards; an unknown pointer changes nothing.
    m_batches.erase(batch);
}

int StateMonitorThread::OutstandingBatches() const
{
    QMutexLocker lock(&m_batchLock);
    return static_cast<int>(m_batches.size());
}
