/*
 * Turns the controller's status block into a monitor record. ReadHwMonitor fetches the block
 * through a controller handle and passes it to HwMonitorFromStatus, which scales voltages and fan
 * speed with the two arithmetic helpers. A true result means only that the exchange succeeded; the
 * record's valid field tells whether monitor data was present.
 */
#include "transport/hw_monitor.h"

#include <cstring>

#include "transport/codec.h"
#include "transport/commands.h"
#include "transport/controller_access.h"
#include "transport/module_state.h"

uint32_t ScaledMillivolts(uint8_t raw, uint8_t scale, uint32_t step)
{
    const uint32_t r = raw;
    // Tenths are divided last to keep precision: raw 200, scale 0x15, step 10 gives 2000 + 1000 =
    // 3000.
    return r * (scale >> 4) * step + (r * (scale & 0x0Fu) * step) / 10u;
}

int32_t FanRpm(uint8_t count, uint8_t exponent)
{
    if (count == 0 || count == 255 || exponent == 0 || exponent > 31)
        return 0;
    // The 64-bit product cannot overflow, as exponent is at most 31; exponent 3 and count 50 give
    // 400, hence 3375 RPM.
    const uint64_t divisor = (uint64_t{1} << exponent) * count;
    if (divisor == 0 || divisor > 0xFFFFFFFFu)
        return 0;
    return static_cast<int32_t>(1350000u / static_cast<uint32_t>(divisor));
}

void HwMonitorFromStatus(const uint8_t s[500], HW_MONITOR_INFO* out)
{
    HW_MONITOR_INFO r;
    std::memset(&r, 0, sizeof(r));
    if (s[84] != 0 && (s[1] & 0x80) != 0) {
        r.valid = 1;
        const uint8_t alarms = s[85];
        // Bits 4 to 6 move down to 0 to 2, so 0x50 becomes 0x05.
        r.alarmBits = static_cast<uint8_t>(((alarms >> 4) & 0x01) | ((alarms >> 4) & 0x02) | ((alarms >> 4) & 0x04));
        r.temperature = s[94];
        r.channelBits = 0x0E;
        const uint32_t step = protocol::LoadLe32(s + 86);
        static constexpr uint32_t kChannels[3] = {104, 108, 112};
        for (int i = 0; i < 3; ++i) {
            const uint32_t c = kChannels[i];
            const uint8_t scale = s[c + 3];
            const uint32_t reading = ScaledMillivolts(s[c + 2], scale, step);
            r.millivolts[i + 1] = static_cast<int32_t>(reading);
            // Limits are compared only under a voltage alarm; otherwise voltageAbnormal stays 0.
            if ((r.alarmBits & kMonitorVoltageAlarm) != 0) {
                const uint32_t low = ScaledMillivolts(s[c + 0], scale, step);
                const uint32_t high = ScaledMillivolts(s[c + 1], scale, step);
                if (reading < low || reading > high)
                    r.voltageAbnormal |= static_cast<uint8_t>(1u << (i + 1));
            }
        }
        r.fanRpm = FanRpm(s[118], s[117]);
    }
    std::memcpy(out, &r, sizeof(r));
}

bool ReadHwMonitor(int controller, HW_MONITOR_INFO* out)
{
    if (out == nullptr || !IsControllerIndex(controller))
        return false;
    ControllerHandle handle(controller);
    if (!handle.Valid())
        return false;
    uint8_t status[500];
    if (!ReadControllerStatus(handle.Get(), handle.Lba(), g_transport.commandTag, status))
        return false;
    handle.Close();
    HwMonitorFromStatus(status, out);
    return true;
}
