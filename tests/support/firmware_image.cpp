/*
 * Forwards to the emulator's image builder, whose header the test header does not pull in.
 */
#include "tests/support/firmware_image.h"

#include "sim/firmware_image.h"

namespace testsupport {

std::vector<uint8_t> FirmwareImage(size_t size, uint8_t chipVersion, uint32_t featureWord)
{
    return sim::MakeFirmwareImage(size, chipVersion, featureWord);
}

}  // namespace testsupport
