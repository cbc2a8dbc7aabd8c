// The one runner of a checked request: every worker (configuration, RAID settings, disk identify
// and its restore, the buzzer-off, the firmware flash) hands it the request's basis and its send
// step, and the runner does the rest the same way for every kind.
//
// It waits for the device (RequestDevice::Hold, asking the run's stop before every step of the
// wait), asks the stop once more once the device is held, copies the controllers, finds the place
// the request's board has now (RequestBasis::HoldingPlace), hands the send step that place and
// the send-time check (RequestBasis::SendCheck of that copy), and tells what became of it: sent,
// failed (the check passed, the send did not go through), refused (the board is gone, cannot be
// told apart or changed, or is not watched, by the copy or by the controller's own record at the send; after a
// refusal at the send the model is first brought to the board's record), or stopped. The device
// goes back before the outcome is made, on every path; the outcome names the board by the number
// it has then (RequestBasis::BoardNameNow) and, when refused, tells why (RefusalText).
//
// The library reads neither the model nor a widget: the device hold, the copy of the controllers
// and the model's bringing to a board come through RequestDevice, which the model implements
// (model/DeviceHold.h, ModelRequestDevice) and tests replace.
#pragma once

#include <functional>

#include "ControllersNow.h"
#include "RequestBasis.h"
#include "RequestOutcome.h"
#include "transport/controller_info.h"
#include "transport/operation_access.h"

// What the runner needs of whoever owns the device and the controllers' snapshot.
class RequestDevice {
public:
    using Stop = std::function<bool()>;
    virtual ~RequestDevice() = default;
    // Waits for the device-busy flag, giving up without it when `stop` (may be empty: never)
    // answers true; whether it is held.
    virtual bool Hold(const Stop& stop) = 0;
    // Gives the flag back (only after a Hold that answered true).
    virtual void Release() = 0;
    // A copy of the controllers as the snapshot lists them now.
    [[nodiscard]] virtual ControllersNow CopyControllersNow() = 0;
    // The controller at `place` refused the request by its own record: the snapshot takes what it
    // holds, through the drive the request's board answered on when it did (`answer`).
    virtual void BringModelToBoard(int place, const BoardAnswer& answer) = 0;
    // While the controller at `place` of the copy is not watched (the disk it is reached through
    // is left alone): the sentence that refuses a request to it, naming it and why; empty while it
    // is watched. Such a request is refused before its send.
    [[nodiscard]] virtual QString NotWatchedRefusal(int /*place*/) { return {}; }
};

// What a send step tells of its send, as every checked sender tells it (ops::SendResult): Sent,
// it went through; Failed, it did not go through, whatever the check said (the controller failed
// it, an image or a list that cannot be sent); Refused, nothing was written: no drive gave a
// record that passed the check.
using SendVerdict = ops::SendResult;

struct RequestRun {
    // Asked before every step of the wait and once the device is held; empty: never stops.
    RequestDevice::Stop stop;
    // Called once the device is held, before the last look at the stop (may be empty).
    std::function<void()> held;
    // The send itself, under the device: to `place`, through `check` (every transport sender takes
    // it and writes nothing that fails it).
    std::function<SendVerdict(int place, const RecordCheck& check)> send;
};

// Runs one request whose board and what it is made of are `basis` (null: nothing is sent, refused
// as a changed board), through `device`: the one outcome of the run.
[[nodiscard]] RequestOutcome RunRequest(RequestDevice& device, const RequestBasis* basis, const RequestRun& run);
