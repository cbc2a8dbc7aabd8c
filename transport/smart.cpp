/*
 * Reads a disk's SMART values and thresholds with two pass-through commands over one controller
 * handle and merges them by position. Both answers are collected before anything is written to the
 * caller's array, so a failure of either leaves it as it was.
 */
#include "transport/smart.h"

#include <cstring>

#include "transport/codec.h"
#include "transport/commands.h"
#include "transport/controller_access.h"
#include "transport/module_state.h"

namespace {

constexpr uint32_t kSmartSectorBytes = 362;

// Pass-through block with the SMART task file: eight 16-bit register slots (data, features,
// sector count, LBA low, LBA mid, LBA high, device, command), the rest zero.
void BuildSmartBlock(uint8_t features, uint8_t block[480])
{
    std::memset(block, 0, 480);
    block[2] = features;
    // SMART commands need 0x4F and 0xC2 in LBA mid and high; a drive rejects command 0xB0 without
    // them.
    block[8] = 0x4F;
    block[10] = 0xC2;
    block[12] = 0xA0;
    block[14] = 0xB0;
}

}  // namespace

void MergeSmartSectors(const uint8_t data[362], const uint8_t thresholds[362], SMART_ATTRIBUTE out[kSmartAttributes])
{
    for (int i = 0; i < kSmartAttributes; ++i) {
        // Entries are 12 bytes after a 2-byte header: the last, i = 29, starts at 350 and ends at
        // 362. Ids are not compared between the two sectors.
        const int e = 2 + 12 * i;
        SMART_ATTRIBUTE& a = out[i];
        a.id = data[e];
        a.flags = protocol::LoadLe16(data + e + 1);
        a.current = data[e + 3];
        a.worst = data[e + 4];
        a.threshold = thresholds[e + 1];
        std::memcpy(a.raw, data + e + 5, 6);
    }
}

bool ReadPortSmart(int controller, uint8_t port, SMART_ATTRIBUTE out[kSmartAttributes])
{
    if (out == nullptr || !IsControllerIndex(controller) || port >= kControllerPorts)
        return false;
    ControllerHandle handle(controller);
    if (!handle.Valid())
        return false;
    uint8_t block[480];
    uint8_t data[kSmartSectorBytes];
    uint8_t thresholds[kSmartSectorBytes];
    BuildSmartBlock(kSmartReadData, block);
    if (!SendAtaPassThrough(handle.Get(), handle.Lba(), g_transport.commandTag, block, port, 2, 0, 0xE0))
        return false;
    // The answer replaces the request in `block`, its data from byte 16, so it is saved here
    // before the block is rebuilt for the thresholds.
    std::memcpy(data, block + 16, kSmartSectorBytes);
    BuildSmartBlock(kSmartReadThresholds, block);
    if (!SendAtaPassThrough(handle.Get(), handle.Lba(), g_transport.commandTag, block, port, 2, 0, 0xE0))
        return false;
    std::memcpy(thresholds, block + 16, kSmartSectorBytes);
    handle.Close();
    MergeSmartSectors(data, thresholds, out);
    return true;
}
