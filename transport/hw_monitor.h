// The controller's hardware monitor: readings of its status block turned into HW_MONITOR_INFO.
#pragma once

#include <cstdint>

#include "transport/krc5x_records.h"

// The monitor record of a 500-byte status block (all zero when the block carries no monitor).
void HwMonitorFromStatus(const uint8_t status[500], HW_MONITOR_INFO* out);
// Fan speed in RPM from the fan count and divisor exponent: 1350000 / (2^exponent x count); 0 for a
// count of 0 or 255, an exponent of 0 or above 31, or a divisor that does not fit 32 bits.
[[nodiscard]] int32_t FanRpm(uint8_t count, uint8_t exponent);
// Millivolts of a raw reading with its scale byte (whole factor in the upper half, tenths in the
// lower) and the voltage step, in unsigned 32-bit arithmetic.
[[nodiscard]] uint32_t ScaledMillivolts(uint8_t raw, uint8_t scale, uint32_t step);

// One status exchange; on success writes the record. Controllers outside 0 to 3 fail at once.
[[nodiscard]] bool ReadHwMonitor(int controller, HW_MONITOR_INFO* out);
