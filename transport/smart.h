// SMART data of a disk behind a controller, read with ATA pass-through.
#pragma once

#include <cstdint>

#include "transport/krc5x_records.h"

inline constexpr uint8_t kSmartReadData = 0xD0;
inline constexpr uint8_t kSmartReadThresholds = 0xD1;

// SMART READ DATA and READ THRESHOLDS of the disk on `port`, merged into 30 entries (each
// threshold from the same position of the threshold sector). On failure `out` is untouched.
[[nodiscard]] bool ReadPortSmart(int controller, uint8_t port, SMART_ATTRIBUTE out[kSmartAttributes]);

// The 30 entries from the first 362 bytes of the data and threshold sectors.
void MergeSmartSectors(const uint8_t data[362], const uint8_t thresholds[362], SMART_ATTRIBUTE out[kSmartAttributes]);
