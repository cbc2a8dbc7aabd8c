// Firmware images this emulator's controllers flash: the identification fields the flashing
// checks (header id, chip version and type, command signature, interface bytes, format), the
// controller's firmware product text at offset 96 (zero-padded to 32 bytes, as the controller
// reports it), and a counting pattern elsewhere. The tests and the control tool's
// "firmware-image" command make their images here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/scenario.h"

namespace sim {

// The size of the image the control tool writes by default: small enough for a demo flash of a
// few seconds, well above the shortest image.
inline constexpr size_t kDemoFirmwareImageBytes = 8 * 1024;

// An image of `size` bytes that passes every check of the flashing code for a controller of the
// given chip version and feature word, with `product` (at most 32 bytes kept) as its product
// text. Below 96 bytes only the pattern; below 128 the product text is cut at the end.
[[nodiscard]] std::vector<uint8_t> MakeFirmwareImage(size_t size, uint8_t chipVersion, uint32_t featureWord,
                                                     const std::string& product = std::string());
// Writes the image of `size` bytes for controller `index` of `scenario` (its chip version,
// feature word and product text) to `path` (replaced whole); false with `error` for a controller
// the scenario does not have or a file that cannot be written.
bool WriteFirmwareImageFile(const Scenario& scenario, int index, const std::string& path, size_t size,
                            std::string* error = nullptr);

}  // namespace sim
