// The one owner of the model's device-busy token: the constructor waits for the token in steps
// (kStepMs of the platform clock, or the holder's own step), ending the wait at once when `stop`
// answers true (a stop request, the program's end); the token goes back when the hold is
// released or goes, on every path.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "RequestRunner.h"

class CVXRaidAPI;

// The refusal of a request to a controller that is not watched: nothing was sent to `board` (its
// name, as BoardName gives it), `why` (the disk left alone and why, may be empty), what to do.
QString NotWatchedRefusalText(const QString& board, const QString& why);
// The same for controller `place` of the model's snapshot as it is now, empty while it is watched:
// what a page answers before it asks anything, and the runner at the send.
QString NotWatchedRefusalNow(const CVXRaidAPI& api, int place);

class DeviceHold {
public:
    using Stop = std::function<bool()>;
    // One step of the wait (a holder that sleeps through its own stoppable clock).
    using Step = std::function<void()>;
    static constexpr uint32_t kStepMs = 10;

    DeviceHold(CVXRaidAPI& api, const Stop& stop, const Step& step = {});
    ~DeviceHold() { release(); }
    DeviceHold(const DeviceHold&) = delete;
    DeviceHold& operator=(const DeviceHold&) = delete;

    // Whether the token is held (false: the wait was stopped).
    [[nodiscard]] bool held() const { return m_held; }
    // Gives the token back now (once).
    void release();

private:
    CVXRaidAPI& m_api;
    bool m_held = false;
};

// The model as the request runner sees it (request/RequestRunner.h): the hold is a DeviceHold of
// `api` (10 ms steps of the platform clock), the copy CVXRaidAPI::CopyControllersNow, and a
// refusal by the controller's own record CVXRaidAPI::BringModelToBoard.
class ModelRequestDevice : public RequestDevice {
public:
    explicit ModelRequestDevice(CVXRaidAPI& api) : m_api(api) {}

    bool Hold(const Stop& stop) override;
    void Release() override { m_hold.reset(); }
    [[nodiscard]] ControllersNow CopyControllersNow() override;
    void BringModelToBoard(int place, const BoardAnswer& answer) override;
    [[nodiscard]] QString NotWatchedRefusal(int place) override;

private:
    CVXRaidAPI& m_api;
    std::optional<DeviceHold> m_hold;
};
