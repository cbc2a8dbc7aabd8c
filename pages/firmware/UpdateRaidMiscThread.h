// The worker of the RAID settings page: sends a volume's new stand-by timer and rebuild priority
// to the controller under the model's device-busy flag, writes what the controller accepted into
// the model's snapshot (under snapshotLock) and reports which of the two were accepted.
//
// The page hands over with the change what it was made for (setBasis): the controller and the
// volume in the slot as the page showed them. The run goes through the request runner
// (RunRequest: the device, the board's place now, the send-time check); its send step is the
// settings through the very handle whose record (the status and the volume's slot) passed the
// check, and the snapshot's taking of what the controller accepted.
//
// Every run ends with one Finished signal: sent (with the bits of the settings the controller
// took), refused (with the sentence that tells why), or failed (nothing to send, or stopped while
// it waited for the device), naming the board by its number now.
#pragma once

#include <QThread>

#include <optional>

#include "RequestBasis.h"
#include "RequestOutcome.h"

class UpdateRaidMiscThread : public QThread {
    Q_OBJECT
public:
    // Bits of the update flags and of the result.
    static constexpr unsigned char kStandbyBit = 0x01;
    static constexpr unsigned char kPriorityBit = 0x02;
    static constexpr unsigned kBusyStepMs = 10;

    explicit UpdateRaidMiscThread(QObject* parent = nullptr);
    // Ends a wait for the device and waits for the run to end.
    ~UpdateRaidMiscThread() override;

    void setParameters(unsigned char flags, unsigned char controllerIndex, unsigned char volumeIndex,
                       unsigned short standbyValue, unsigned char rebuildLevel);
    // What the change handed over by the last setParameters is made for. Only while not running;
    // cleared by the next setParameters. A run without one sends nothing (refused).
    void setBasis(const RequestBasis& basis) { m_basis = basis; }

    [[nodiscard]] unsigned char controllerIndex() const { return m_controller; }
    [[nodiscard]] unsigned char volumeIndex() const { return m_volume; }
    [[nodiscard]] unsigned char flags() const { return m_flags; }
    [[nodiscard]] unsigned short standbyValue() const { return m_standby; }
    [[nodiscard]] unsigned char rebuildLevel() const { return m_level; }
    // After a refused run: the sentence that tells why (RequestBasis::RefusalText).
    [[nodiscard]] QString refusalText() const { return m_refusal; }

signals:
    void Finished(const RequestOutcome& outcome);

protected:
    void run() override;

private:
    unsigned char m_controller = 0;
    unsigned char m_volume = 0;
    unsigned char m_flags = 0;
    unsigned short m_standby = 0;
    unsigned char m_level = 0;
    std::optional<RequestBasis> m_basis;
    QString m_refusal;
};
