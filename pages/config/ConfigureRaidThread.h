// The configuration worker that both configuration pages own: it carries one request (create one
// volume, or delete volumes) to the controller model on its own thread, under the device-busy flag.
//
// A page fills it with setParameters while it is not running (the records are copied), starts it
// and never starts it again while it runs. run() waits for the device-busy flag (DeviceHold: 10 ms
// steps of the platform clock), ending without sending anything when a stop was requested; then it sets the
// configuring flag, sends the request, wipes its copies (they may hold a password), releases the
// flag and emits Finished with the outcome. A request that did not reach the
// controller (the configure call returned false) also clears the configuring flag again, so the
// pages need not wait for a verdict that cannot come. The destructor requests a stop and waits.
//
// A page hands over with the request what it was made of (setBasis); a request without one is
// refused unsent. The worker checks it again
// once it holds the device, before anything is sent: a poll or a rescan that held the device
// meanwhile may have published another state, and the controller may have changed since the last
// poll. So it checks the model's state, finds the index its board has there, and has the send
// check the controller's own record (read through the drive the list is written to) as well.
// When either no longer holds, nothing is sent, the configuring flag is not left set, and
// the run finishes refused; a refusal by the controller's own
// record first brings the model to that record (CVXRaidAPI::BringModelToBoard).
//
// Once the program is ending (platform::NewFlashesRefused) a run that has not sent its request
// sends nothing. One that has is carried out, and the ending waits for it: its result is logged on
// standard error and in the event log, from the GUI thread, or from the end through exit().
#pragma once

#include <QThread>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "RequestBasis.h"
#include "RequestOutcome.h"
#include "platform/manager_presence.h"
#include "transport/krc5x_records.h"

// The request type handed to the worker (also the result of its Finished outcome).
enum CONFIGURE_TYPE : int {
    CONFIGURE_BASIC_CREATE = 1,
    CONFIGURE_BASIC_DELETE_ALL = 2,
    CONFIGURE_ADV_CREATE = 3,
    CONFIGURE_ADV_DELETE = 4,
};

class ConfigureRaidThread : public QThread {
    Q_OBJECT
public:
    // The call that sends a request: CVXRaidAPI::ConfigureRaid of the model unless a test installs
    // another (mode 1 create, 2 delete; secondList null when its count is 0). The stand-in
    // replaces the send only: the request is checked as on every send (the board's
    // place now, then the send check against the record the model holds for that place, which is
    // what such a controller would answer), and the stand-in is called only when both pass.
    using ConfigureFunction = std::function<bool(int nController, int nFirst, const RAID_VOLUME* firstList,
                                                 int nSecond, const RAID_VOLUME* secondList, int mode)>;

    explicit ConfigureRaidThread(QObject* parent = nullptr);
    ~ConfigureRaidThread() override;

    // Copies the request (counts cut to 0..5; records past a count zero). Only while not running.
    void setParameters(unsigned char nController, const RAID_VOLUME* raidVolumes, int nRaidVolumes,
                       const RAID_VOLUME* extraVolumes, int nExtraVolumes, int nConfigureType);
    // Asks a run that still waits for the device to end without sending; a run that already sends
    // finishes its request. Cleared by the next setParameters.
    void requestStop() { m_stop.store(true); }
    // requestStop, then waits until the thread has ended.
    void stopAndWait();
    void setConfigureFunction(ConfigureFunction function) { m_configure = std::move(function); }
    // What the request handed over by the last setParameters is made of; checked once the worker
    // holds the device. Only while not running; cleared by the next setParameters.
    void setBasis(const RequestBasis& basis);

    // The mode given to the configure call for a request type: 1 for types 1 and 3, else 2.
    static int ModeForType(int nConfigureType) { return nConfigureType == 1 || nConfigureType == 3 ? 1 : 2; }
    // The line that tells a sent request's result (standard error and the event log, when the
    // program's end met the request).
    [[nodiscard]] static std::string ResultLine(int nController, int nConfigureType, bool sent);
    // After a refused run: the sentence that tells why (RequestBasis::RefusalText).
    [[nodiscard]] QString refusalText() const { return m_refusal; }

signals:
    // The run's one end (none when it was stopped before it held the device): sent, failed (it
    // did not reach the controller), or refused (nothing sent; the refusal's sentence), with the
    // request type in `result` and the board by its number now.
    void Finished(const RequestOutcome& outcome);

protected:
    void run() override;

private:
    // On the GUI thread once a run has ended: a result that the program's end met is logged on
    // standard error and in the event log (else the page tells it as usual), and the ending no
    // longer waits for it.
    void SettleResult();
    // ResultLine for the board the request went to, named by the number it has now, with its
    // serial number and model.
    [[nodiscard]] std::string BoardResultLine(bool sent) const;

    unsigned char nController = 0;
    RAID_VOLUME raidVolumes[kRequestVolumes] = {};
    RAID_VOLUME extraVolumes[kRequestVolumes] = {};
    int nConfigureType = 0;
    int nRaidVolumes = 0;
    int nExtraVolumes = 0;
    std::atomic<bool> m_stop{false};
    ConfigureFunction m_configure;
    std::optional<RequestBasis> m_basis;
    // After a run: the board the request went to (naming only), whether it was sent, and the
    // refusal's sentence.
    std::optional<RequestBasis> m_sentTo;
    bool m_sent = false;
    QString m_refusal;
    // From just before a request is sent until its result has been settled: an ending waits.
    std::unique_ptr<platform::UnloggedRequest> m_unlogged;
};
