// The mailbox sector the emulator gives a blank disk, where the tests' typed commands go.
#pragma once

#include <cstdint>

inline constexpr uint32_t kLba = 39;
