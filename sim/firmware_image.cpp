/*
 * Builds a firmware image in memory and writes it to disk for one controller of a scenario.
 * MakeFirmwareImage lays the pattern first and then puts the identification fields and the product
 * text over it, so that order must stay. WriteFirmwareImageFile takes the field values from the
 * controller and hands the bytes to WriteFileAtomically.
 */
#include "sim/firmware_image.h"

#include <algorithm>
#include <cstring>

#include "sim/file_util.h"
#include "transport/codec.h"
#include "transport/firmware.h"
#include "transport/protocol_constants.h"

namespace sim {
namespace {

constexpr size_t kProductAt = kFirmwareProductOffset;
constexpr size_t kProductBytes = kFirmwareProductBytes;

}  // namespace

std::vector<uint8_t> MakeFirmwareImage(size_t size, uint8_t chipVersion, uint32_t featureWord, const std::string& product)
{
    std::vector<uint8_t> image(size);
    // The cast wraps at 256: byte 36 is 255 and byte 37 is 6.
    for (size_t i = 0; i < size; ++i)
        image[i] = static_cast<uint8_t>(i * 7 + 3);
    if (size < kProductAt)
        return image;
    protocol::StoreLe16(&image[0], protocol::kFirmwareHeaderId);
    image[2] = chipVersion;
    image[3] = protocol::kFirmwareHeaderIdByte;
    image[4] = static_cast<uint8_t>(12 + (featureWord & 3));
    // Only the low two bits of the feature word count: a word of 6 gives 14.
    image[5] = 0;
    image[6] = 0;
    image[7] = protocol::kFirmwareInterfaceId;
    image[11] = protocol::kFirmwareInterfaceId2;
    protocol::StoreLe16(&image[14], 0);
    protocol::StoreLe32(&image[kFirmwareSignatureOffset], protocol::kCommandSignature);
    // Without a product the field keeps the counting pattern.
    if (!product.empty()) {
        // The controller reports its product text zero-padded; the page compares all 32 bytes.
        const size_t field = std::min(kProductBytes, size - kProductAt);
        // Clearing first makes the padding: where the whole field fits, a 2-byte product is
        // followed by 30 zeros.
        std::memset(&image[kProductAt], 0, field);
        std::memcpy(&image[kProductAt], product.data(), std::min(field, product.size()));
    }
    return image;
}

bool WriteFirmwareImageFile(const Scenario& scenario, int index, const std::string& path, size_t size,
                            std::string* error)
{
    if (index < 0 || static_cast<size_t>(index) >= scenario.controllers.size()) {
        if (error)
            *error = "there is no controller " + std::to_string(index) + " (the scenario has " +
                     std::to_string(scenario.controllers.size()) + ")";
        return false;
    }
    const Controller& controller = scenario.controllers[static_cast<size_t>(index)];
    const std::vector<uint8_t> image =
        MakeFirmwareImage(size, controller.chipVersion, controller.featureWord, controller.product);
    // Built from iterators, so zero bytes in the image do not end the string.
    return WriteFileAtomically(path, std::string(image.begin(), image.end()), error);
}

}  // namespace sim
