#include "tests/support/firmware_image.h"

#include "transport/codec.h"
#include "transport/protocol_constants.h"

namespace testsupport {

std::vector<uint8_t> FirmwareImage(size_t size, uint8_t chipVersion, uint32_t featureWord)
{
    std::vector<uint8_t> image(size);
    for (size_t i = 0; i < size; ++i)
        image[i] = static_cast<uint8_t>(i * 7 + 3);
    if (size < 96)
        return image;
    protocol::StoreLe16(&image[0], protocol::kFirmwareHeaderId);
    image[2] = chipVersion;
    image[3] = protocol::kFirmwareHeaderIdByte;
    image[4] = static_cast<uint8_t>(12 + (featureWord & 3));
    image[5] = 0;
    image[6] = 0;
    image[7] = protocol::kFirmwareInterfaceId;
    image[11] = protocol::kFirmwareInterfaceId2;
    protocol::StoreLe16(&image[14], 0);
    protocol::StoreLe32(&image[92], protocol::kCommandSignature);
    return image;
}

}  // namespace testsupport
