/*
 * Turns a Controller into the fixed-size status block a host reads. BuildStatusBlock zeroes the
 * block, writes identity, settings and event bytes at fixed offsets, and has EncodeHwMonitor fill
 * bytes 84 to 118 in between. Nothing is kept between calls and the controller is only read, so
 * building a block acknowledges no event.
 */
#include "sim/status_block.h"

#include <algorithm>
#include <cstring>

#include "transport/codec.h"

namespace sim {
namespace {

using protocol::StoreLe16;
using protocol::StoreLe32;

// Text longer than the field is cut, and text that fills it has no terminating zero, so readers
// must go by the field size.
void PutText(uint8_t* field, size_t size, const std::string& text)
{
    std::memset(field, 0, size);
    std::memcpy(field, text.data(), std::min(size, text.size()));
}

// Voltage channels: the raw reading r with scale byte c stands for
// r * (c >> 4) * step + r * (c & 15) * step / 10 millivolts.
constexpr uint32_t kVoltageStep = 16;
struct Channel {
    uint32_t offset;   // low limit, high limit, reading, scale
    uint8_t scale;
    int nominal;
};
constexpr Channel kChannels[3] = {{104, 0x10, 3300}, {108, 0x20, 5000}, {112, 0x50, 12000}};

uint32_t ScaledMillivolts(uint8_t raw, uint8_t scale)
{
    return raw * (scale >> 4) * kVoltageStep + (raw * (scale & 0x0Fu) * kVoltageStep) / 10;
}

// Inverts ScaledMillivolts, rounding to the nearest count: 12000 mV at scale 0x50 is 80 mV per
// count, so 150. Readings at or below zero give 0, large ones stop at 255.
uint8_t RawFor(int millivolts, uint8_t scale)
{
    const uint32_t perUnit = ScaledMillivolts(1, scale);
    if (millivolts <= 0 || perUnit == 0)
        return 0;
    const uint32_t raw = (static_cast<uint32_t>(millivolts) + perUnit / 2) / perUnit;
    return static_cast<uint8_t>(std::min<uint32_t>(raw, 255));
}

}  // namespace

void EncodeHwMonitor(const HwMonitor& monitor, uint8_t block[kStatusBlockSize])
{
    std::memset(block + 84, 0, 119 - 84);
    if (!monitor.fitted)
        return;
    block[84] = 1;
    const int readings[3] = {monitor.millivolts33, monitor.millivolts5, monitor.millivolts12};
    bool outOfRange = false;
    StoreLe32(block + 86, kVoltageStep);
    for (int i = 0; i < 3; ++i) {
        const Channel& channel = kChannels[i];
        const uint8_t low = RawFor(channel.nominal * 9 / 10, channel.scale);
        const uint8_t high = RawFor(channel.nominal * 11 / 10, channel.scale);
        const uint8_t reading = RawFor(readings[i], channel.scale);
        block[channel.offset + 0] = low;
        block[channel.offset + 1] = high;
        block[channel.offset + 2] = reading;
        block[channel.offset + 3] = channel.scale;
        // Compared in raw counts, as a host sees them, so rounding widens the limits slightly:
        // 10760 mV on the 12 V channel still rounds to the low limit of 135.
        if (reading < low || reading > high)
            outOfRange = true;
    }
    uint8_t alarms = 0;
    if (monitor.voltageAlarm || outOfRange)
        alarms |= 0x10;
    if (monitor.fanAlarm)
        alarms |= 0x20;
    if (monitor.temperatureAlarm)
        alarms |= 0x40;
    block[85] = alarms;
    block[94] = static_cast<uint8_t>(std::clamp(monitor.temperatureC, 0, 255));
    // Fan: rpm = 1350000 / (2^d * n); n = 255 means the fan stands.
    uint8_t exponent = 1;
    uint8_t count = 255;
    if (monitor.fanRpm > 0) {
        // The smallest exponent that makes n fit keeps the best resolution: 1000 rpm gives 675,
        // 337, then 168 at d = 3. Below 42 rpm nothing fits and the fan reads as standing.
        for (uint8_t d = 1; d <= 7; ++d) {
            const uint32_t n = 1350000u / ((1u << d) * static_cast<uint32_t>(monitor.fanRpm));
            if (n <= 254) {
                exponent = d;
                count = static_cast<uint8_t>(std::max<uint32_t>(n, 1));
                break;
            }
        }
    }
    block[117] = exponent;
    block[118] = count;
}

void BuildStatusBlock(const Controller& controller, uint8_t block[kStatusBlockSize])
{
    std::memset(block, 0, kStatusBlockSize);
    block[0] = controller.chipVersion;
    block[1] = static_cast<uint8_t>((controller.modeBits & 0x03) | (controller.monitor.fitted ? 0x80 : 0));
    StoreLe16(block + 2, controller.controllerWord);
    StoreLe32(block + 4, controller.featureWord);
    PutText(block + 20, 32, controller.product);
    PutText(block + 52, 32, controller.firmwareVersion);
    EncodeHwMonitor(controller.monitor, block);
    // Stored with every bit flipped; a reader must flip them back.
    for (size_t i = 0; i < 8; ++i)
        block[148 + i] = static_cast<uint8_t>(~controller.password[i]);
    StoreLe16(block + 156, controller.controllerValue);
    StoreLe32(block + 160, controller.serial);
    std::memcpy(block + kStatusEventBytesOffset, controller.eventBytes.data(), controller.eventBytes.size());
    StoreLe16(block + kStatusIdOffset, controller.assignedId);
}

}  // namespace sim
