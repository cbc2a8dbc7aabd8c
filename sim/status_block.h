// The 500-byte status block of (1,1), built from a controller of the scenario.
#pragma once

#include <cstdint>

#include "sim/scenario.h"

namespace sim {

inline constexpr uint32_t kStatusBlockSize = 500;
inline constexpr uint32_t kStatusEventBytesOffset = 484;  // ten event report bytes
inline constexpr uint32_t kStatusIdOffset = 494;          // u16 controller id

void BuildStatusBlock(const Controller& controller, uint8_t block[kStatusBlockSize]);

// The raw monitor fields (status bytes 84 to 118) for readings in physical units.
void EncodeHwMonitor(const HwMonitor& monitor, uint8_t block[kStatusBlockSize]);

}  // namespace sim
