// The configuration worker that both configuration pages own: it carries one request (create one
// volume, or delete volumes) to the controller model on its own thread, under the device-busy flag.
//
// A page fills it with setParameters while it is not running (the records are copied), starts it
// with startRequest and never starts it again while it runs. run() is one run of the request
// runner (RunRequest: the device-busy flag, waited for in 10 ms steps and given up at a stop; the
// board's place now; the send check against the controller's own record, read through the drive
// the list is written to; the model brought to that record when it refuses): its send step sets
// the configuring flag once the check passed, tells the place the request goes to (Sending),
// expects the request's own change to what tells its board (ExpectBoardChange) and sends it. Then the worker wipes its
// copies (they may hold a password) and emits Finished with the outcome. A request that did not
// reach the controller also clears the configuring flag again, so the pages need not wait for a
// verdict that cannot come. A page hands over with the request what it was made of (setBasis); a
// request without one is refused unsent. The destructor requests a stop and waits.
//
// One configuration at a time in the whole program: from startRequest the request is pending
// (AnyRequestPending) until it was sent (the configuring flag then holds until its verdict) or,
// when it was not, until its end has been settled on the GUI thread (its page has taken the
// outcome); meanwhile neither page starts another, so that one progress window never awaits two
// verdicts, nor takes one request's refusal for another's.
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
    // On the GUI thread: starts the run of the request handed over, which is pending from now until
    // its end is settled. Nothing starts while another configuration is pending (false).
    bool startRequest();
    // Whether a configuration request of either page waits for the device, is being sent, or has
    // ended without its end settled on the GUI thread yet.
    [[nodiscard]] static bool AnyRequestPending();

    // The mode given to the configure call for a request type: 1 for types 1 and 3, else 2.
    static int ModeForType(int nConfigureType) { return nConfigureType == 1 || nConfigureType == 3 ? 1 : 2; }
    // The line that tells a sent request's result (standard error and the event log, when the
    // program's end met the request).
    [[nodiscard]] static std::string ResultLine(int nController, int nConfigureType, bool sent);
    // After a refused run: the sentence that tells why (RequestBasis::RefusalText).
    [[nodiscard]] QString refusalText() const { return m_refusal; }

signals:
    // The run's one end: sent, failed (it did not reach the controller, or it was stopped before its
    // send: `stopped`), or refused (nothing sent; the refusal's sentence), with the request type in
    // `result` and the board by its number now.
    void Finished(const RequestOutcome& outcome);
    // From the run, once the controller's own record passed the send check, before anything is
    // written: the place the request goes to (the board's number in the copy the runner took).
    void Sending(int place);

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
    // The request is no longer pending (once).
    void EndPending();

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
    // Started by startRequest and not settled yet (counted in the program's pending requests).
    std::atomic<bool> m_pending{false};
};
