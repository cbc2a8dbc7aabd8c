#include "RequestRunner.h"

namespace {

// Gives the device back once, whichever way the run leaves.
class HeldDevice {
public:
    explicit HeldDevice(RequestDevice& device) : m_device(device) {}
    ~HeldDevice() { Release(); }
    HeldDevice(const HeldDevice&) = delete;
    HeldDevice& operator=(const HeldDevice&) = delete;

    bool Take(const RequestDevice::Stop& stop)
    {
        m_held = m_device.Hold(stop);
        return m_held;
    }
    void Release()
    {
        if (m_held)
            m_device.Release();
        m_held = false;
    }

private:
    RequestDevice& m_device;
    bool m_held = false;
};

}  // namespace

RequestOutcome RunRequest(RequestDevice& device, const RequestBasis* basis, const RequestRun& run)
{
    RequestOutcome outcome;
    // No send without what the request was made of: refused as a changed board would be, and the
    // device is not waited for.
    if (basis == nullptr || !run.send) {
        outcome.kind = RequestOutcome::Kind::Refused;
        outcome.refusal = ControllersChangedText();
        if (basis != nullptr)
            outcome.board = basis->BoardNameNow(device.CopyControllersNow());
        return outcome;
    }
    const auto stopAsked = [&run] { return run.stop && run.stop(); };
    bool refused = false;
    bool untold = false;
    QString notWatched;
    // What the send's check left: read again for the reason of a refusal at the send.
    BoardAnswer answer;
    {
        HeldDevice hold(device);
        if (!hold.Take(run.stop)) {
            outcome.kind = RequestOutcome::Kind::Failed;
            outcome.stopped = true;
        } else {
            if (run.held)
                run.held();
            if (stopAsked()) {
                outcome.kind = RequestOutcome::Kind::Failed;
                outcome.stopped = true;
            } else {
                // The state the request goes into is the one the last holder of the device
                // published; the board is sought there wherever it is listed now.
                const ControllersNow now = device.CopyControllersNow();
                const int place = basis->HoldingPlace(now);
                if (place < 0) {
                    refused = true;
                    untold = basis->BoardPlaceNow(now) == kBoardUntold;
                } else if (notWatched = device.NotWatchedRefusal(place); !notWatched.isEmpty()) {
                    // Its disk is left alone: nothing would reach it, and nothing is tried.
                    refused = true;
                } else {
                    // The last poll may be seconds old: the send reads the board's own record
                    // through the drive it writes to, and writes only when it passes; its
                    // sender tells which of the three became of it.
                    const RecordCheck check = basis->SendCheck(now, answer);
                    outcome.place = place;
                    const SendVerdict verdict = run.send(place, check);
                    if (verdict == SendVerdict::Sent) {
                        outcome.kind = RequestOutcome::Kind::Sent;
                    } else if (verdict == SendVerdict::Failed) {
                        outcome.kind = RequestOutcome::Kind::Failed;
                    } else {
                        // The controller itself refused what the model still showed: the model
                        // takes what the controller holds before any page shows it again.
                        device.BringModelToBoard(place, answer);
                        refused = true;
                        untold = false;
                    }
                }
            }
        }
    }
    // The device is back: the board is named, and a refusal told, by the controllers as listed now.
    const ControllersNow after = device.CopyControllersNow();
    if (refused) {
        outcome.kind = RequestOutcome::Kind::Refused;
        outcome.refusal = notWatched.isEmpty() ? basis->RefusalText(after, answer) : notWatched;
        outcome.untold = untold;
    }
    outcome.board = basis->BoardNameNow(after);
    return outcome;
}
