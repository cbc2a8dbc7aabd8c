// A firmware image that passes every check of the flashing code for a controller of the given
// chip version and feature word; the rest of the bytes are a counting pattern. The layout is the
// emulator's (sim/firmware_image.h), which the control tool writes too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace testsupport {

[[nodiscard]] std::vector<uint8_t> FirmwareImage(size_t size, uint8_t chipVersion = 0x21, uint32_t featureWord = 0);

}  // namespace testsupport
