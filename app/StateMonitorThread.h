// The thread that watches every controller for as long as the manager runs. Each cycle it sleeps,
// takes the model's device-busy token, rescans when the set of disks changed, polls every
// controller's status and events, brings the model's snapshot up to date, compares the hardware
// monitor readings, re-reads SMART data every tenth quiet cycle and gives the token back. It never
// touches the user interface: what it finds leaves through queued signals.
#pragma once

#include <QMutex>
#include <QString>
#include <QThread>
#include <QWaitCondition>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "transport/board_identity.h"
#include "transport/krc5x_records.h"

// One controller's share of a polling cycle: its state as stored before the change, the events
// derived and their count (1 to 10). A batch is an array of up to four of them, in controller order.
struct CONTROLLER_EVENT_SET {
    KRC5X_CONTROLLER_INFO controllerInfo;            //    0
    KRC5X_EVENTINFO events[kMaxEventsPerPoll];       // 2053
    int32_t count;                                   // 2124
};
static_assert(sizeof(CONTROLLER_EVENT_SET) == 2128);
static_assert(offsetof(CONTROLLER_EVENT_SET, events) == 2053);
static_assert(offsetof(CONTROLLER_EVENT_SET, count) == 2124);

// Bits of the hardware-monitor fault byte of SystemInfoFault.
inline constexpr uint8_t kFaultVoltage = 0x01;
inline constexpr uint8_t kFaultFan = 0x02;
inline constexpr uint8_t kFaultTemperature = 0x04;
inline constexpr uint8_t kFaultVoltageChannel0 = 0x08;  // << n for channel n (+1.2, +3.3, +5, +12 V)
inline constexpr uint8_t kFaultReadingsChanged = 0x80;

class StateMonitorThread : public QThread {
    Q_OBJECT
public:
    // Sleeps one slice of at most kSliceMs; the monitor checks its stop request between slices.
    // Without one, the monitor waits on its stop request itself, which ends any sleep at once.
    using SliceSleeper = std::function<void(uint32_t milliseconds)>;
    using TaskbarProbe = std::function<bool()>;
    static constexpr uint32_t kSliceMs = 250;

    explicit StateMonitorThread(QObject* parent);
    // Stops the thread and waits for it.
    ~StateMonitorThread() override;

    // Both only before the thread starts. The default sleeper waits on the stop request, so a
    // stop ends a sleep at once; the default probe is the transport's IsTaskbarPresent.
    void SetSliceSleeper(SliceSleeper sleeper);
    void SetTaskbarProbe(TaskbarProbe probe);

    // One polling cycle on the calling thread (run() repeats it). False when a stop request ended
    // it early; the device-busy token is then released if the cycle held it.
    bool RunCycle();

    // Asks the thread to end at its next sleep or wait, and wakes it.
    void RequestStop();
    // RequestStop, then waits until run() has returned.
    void StopAndWait();
    [[nodiscard]] bool StopRequested() const;

    // A batch handed over by controllerStateChanged stays valid until its receiver gives it back
    // here (or until this object is destroyed).
    void ReleaseBatch(const KRC5X_EVENTINFO* batch);
    [[nodiscard]] int OutstandingBatches() const;

    [[nodiscard]] bool TrayRequestMade() const { return m_trayRequestMade; }

signals:
    void controllerStateChanged(bool bUpdate, KRC5X_EVENTINFO* eventsInfo, int nEvent);
    void RebuildProgressChanged(unsigned char nControllerID, unsigned char nRaidPort);
    void SmartInfoChanged();
    void SystemInfoChanged();
    void SystemInfoFault(unsigned char nControllerID, unsigned char nFault);
    void BackupButtonPressed(QString backupFilename, QString backupArgument);
    void createSystemTrayIcon();
    // Controller `controller` (serial number `serial`) can no longer be reached because its disks
    // are left alone (`why`: the disk and why), or is reached again (`watched`); each once.
    void controllerWatchChanged(unsigned char controller, quint32 serial, bool watched, QString why);

protected:
    void run() override;

private:
    // Sleeps in slices; false as soon as a stop is requested.
    bool Sleep(uint32_t milliseconds);
    // Emits controllerStateChanged with a batch of its own.
    void EmitBatch(bool update, std::vector<CONTROLLER_EVENT_SET> batch);
    void ReportStartupAlarms();
    // After the polls: which listed boards are reached only through disks left alone now; the
    // model's snapshot is told, and each board that became so or is watched again is told once.
    void TellWatchChanges();

    bool m_trayRequestMade = false;
    bool m_firstCycle = true;
    // The boards told as not watched, as they were then.
    std::vector<BoardIdentity> m_unwatched;

    SliceSleeper m_sliceSleeper;
    TaskbarProbe m_taskbarProbe;

    mutable QMutex m_stopLock;
    QWaitCondition m_stopWake;
    bool m_stop = false;

    mutable QMutex m_batchLock;
    std::map<const KRC5X_EVENTINFO*, std::unique_ptr<std::vector<CONTROLLER_EVENT_SET>>> m_batches;
};
