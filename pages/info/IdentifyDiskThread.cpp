#include "IdentifyDiskThread.h"

#include <algorithm>
#include <cstring>

#include "DeviceHold.h"
#include "RequestRunner.h"
#include "VXRaidAPI.h"
#include "platform/clock.h"
#include "transport/controller_info.h"

IdentifyDiskThread::IdentifyDiskThread(QObject* parent) : QThread(parent) {}

IdentifyDiskThread::~IdentifyDiskThread()
{
    requestStop();
    wait();
}

void IdentifyDiskThread::setParameters(const QByteArray& key, const KRC5X_CONTROLLER_INFO* info)
{
    if (isRunning())
        return;
    m_stop.store(false);
    const bool whole = key.size() >= 6;
    m_kind = whole ? static_cast<uint8_t>(key[0]) : 0;
    m_controller = whole ? static_cast<uint8_t>(key[1]) : 0;
    m_volume = whole ? static_cast<uint8_t>(key[2]) : 127;
    m_member = whole ? static_cast<uint8_t>(key[3]) : 127;
    m_slot = whole ? static_cast<uint8_t>(key[4]) : 127;
    m_port = whole ? static_cast<uint8_t>(key[5]) : 127;
    m_basis.reset();
    if (info != nullptr)
        std::memcpy(static_cast<void*>(&m_info), info, sizeof m_info);
    else
        std::memset(static_cast<void*>(&m_info), 0, sizeof m_info);
}

void IdentifyDiskThread::setBasis(const RequestBasis& basis)
{
    if (!isRunning())
        m_basis = basis;
}

int IdentifyDiskThread::listPorts(uint8_t ports[kControllerPorts]) const
{
    int n = 0;
    switch (m_kind) {
    case 1: {
        uint8_t found[kControllerPorts] = {};
        n = std::clamp(ListActivePorts(&m_info, found), 0, kControllerPorts);
        std::copy(found, found + n, ports);
        break;
    }
    case 2: {
        if (m_volume >= kControllerVolumes)
            return 0;
        const RAID_PORT& v = m_info.volumes[m_volume];
        const int members = std::min<int>(v.memberCount, kControllerPorts);
        // An entry on a port the controller does not have names no disk.
        for (int j = 0; j < members && n < kControllerPorts; ++j)
            if (v.members[j].present == 1 && v.members[j].port < kControllerPorts)
                ports[n++] = v.members[j].port;
        break;
    }
    case 3:
    case 4:
    case 5:
    case 6:
        if (m_port < kControllerPorts)
            ports[n++] = m_port;
        break;
    default:
        break;
    }
    return n;
}

void IdentifyDiskThread::run()
{
    if (m_kind < 1 || m_kind > 6)
        return;
    uint8_t ports[kControllerPorts] = {};
    const int count = listPorts(ports);
    // A controller without an active port, or a disk key without a port: nothing to light.
    if (count == 0 && m_kind != 2)
        return;
    const Sleeper sleep = m_sleeper ? m_sleeper : Sleeper([](uint32_t ms) { platform::SleepMs(ms); });

    m_saved = SavedLeds{};
    (void)OnBoard([&](int place, const RecordCheck& check) {
        return VXRaidAPI().LightLocateLeds(place, ports, count, check, &m_saved);
    });
    // Nothing read, nothing lit: nothing to put back.
    if (!m_saved.valid)
        return;
    for (uint32_t waited = 0; waited < kLitMs && !m_stop.load(); waited += kWaitSliceMs)
        sleep(std::min(kWaitSliceMs, kLitMs - waited));
    (void)OnBoard([this](int place, const RecordCheck& check) { return VXRaidAPI().RestoreLeds(place, m_saved, check); });
    m_saved = SavedLeds{};
}

bool IdentifyDiskThread::OnBoard(const std::function<ops::SendResult(int place, const RecordCheck& check)>& send)
{
    // The restore waits for the device even when a stop was asked: the LEDs must go back. No send
    // without the board the request was made for (the runner refuses a run without one).
    ModelRequestDevice device(VXRaidAPI());
    RequestRun run;
    run.send = send;
    return RunRequest(device, m_basis ? &*m_basis : nullptr, run).sent();
}
