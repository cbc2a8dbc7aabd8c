#include "DeviceHold.h"

#include "VXRaidAPI.h"
#include "platform/clock.h"

DeviceHold::DeviceHold(CVXRaidAPI& api, const Stop& stop, const Step& step) : m_api(api)
{
    while (!m_api.TrySetDeviceBusy()) {
        if (stop && stop())
            return;
        if (step)
            step();
        else
            platform::SleepMs(kStepMs);
    }
    m_held = true;
}

void DeviceHold::release()
{
    if (!m_held)
        return;
    m_held = false;
    m_api.SetDeviceBusy(false);
}

bool ModelRequestDevice::Hold(const Stop& stop)
{
    m_hold.reset();
    m_hold.emplace(m_api, stop);
    if (!m_hold->held())
        m_hold.reset();
    return m_hold.has_value();
}

ControllersNow ModelRequestDevice::CopyControllersNow() { return m_api.CopyControllersNow(); }

void ModelRequestDevice::BringModelToBoard(int place, const BoardAnswer& answer)
{
    m_api.BringModelToBoard(place, answer.answered, answer.through.data());
}
