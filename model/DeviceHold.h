// The one owner of the model's device-busy token: the constructor waits for the token in steps
// (kStepMs of the platform clock, or the holder's own step), ending the wait at once when `stop`
// answers true (a stop request, the program's end); the token goes back when the hold is
// released or goes, on every path.
#pragma once

#include <cstdint>
#include <functional>

class CVXRaidAPI;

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
