// The locate-LED worker of the RAID and disk information page: lights the locate LED of the disks
// of the selected item, waits three seconds and restores the controller's previous LED state. It
// works on its own copies of the key and of the controller record, and reports nothing back.
//
// The page hands over the board the item belongs to (setBasis, RequestBasis::OfBoard). The light
// and the restore are each one run of the request runner (RunRequest: the device-busy flag, that
// board where the model lists it then, a drive whose status answers as that board); the
// LED values the light read are this run's own, so the restore gives that board its own values
// back, wherever it is listed by then, and sends nothing when it is gone or cannot be told from
// another.
#pragma once

#include <QByteArray>
#include <QThread>

#include <atomic>
#include <cstdint>
#include <functional>

#include <optional>

#include "RequestBasis.h"
#include "transport/buzzer_led.h"
#include "transport/krc5x_records.h"

class IdentifyDiskThread : public QThread {
    Q_OBJECT
public:
    using Sleeper = std::function<void(uint32_t ms)>;
    // The lit period and the slices in which it is waited, so that a stop request ends it soon.
    static constexpr uint32_t kLitMs = 3000;
    static constexpr uint32_t kWaitSliceMs = 50;

    explicit IdentifyDiskThread(QObject* parent = nullptr);
    // Stops a run in progress and waits for it.
    ~IdentifyDiskThread() override;

    // Copies the six key bytes (a shorter key leaves kind 0: the run does nothing) and the record.
    // Only while the worker is not running.
    void setParameters(const QByteArray& key, const KRC5X_CONTROLLER_INFO* info);
    // The board of the item (cleared by setParameters). Only while the worker is not running.
    void setBasis(const RequestBasis& basis);  // a run without one sends nothing
    // Ends the wait of a run in progress; the restoring command is still sent.
    void requestStop() { m_stop.store(true); }
    [[nodiscard]] bool stopRequested() const { return m_stop.load(); }
    // Sleeps of the wait (platform::SleepMs unless set); set before start.
    void setSleeper(Sleeper sleeper) { m_sleeper = std::move(sleeper); }

    // The ports the run lights for the current parameters (at most five); the run's first step.
    int listPorts(uint8_t ports[kControllerPorts]) const;

protected:
    void run() override;

private:
    // One run of the request runner: `send` through the board's place now and its check.
    bool OnBoard(const std::function<ops::SendResult(int place, const RecordCheck& check)>& send);

    uint8_t m_kind = 0;
    uint8_t m_controller = 0;
    uint8_t m_volume = 127;
    uint8_t m_member = 127;
    uint8_t m_slot = 127;
    uint8_t m_port = 127;
    KRC5X_CONTROLLER_INFO m_info{};
    std::atomic<bool> m_stop{false};
    Sleeper m_sleeper;
    std::optional<RequestBasis> m_basis;
    SavedLeds m_saved;
};
