/*
 * Decodes a controller's status block into a properties record and builds 80-byte setting blocks
 * for a volume. Setters taking a controller number and a check hand both on, so that the check
 * comes before the send; the Through setters send at once on the drive they are given. Priority
 * and timer requests travel as a VolumeSettings, while the blocks of sub-codes 1 and 2 are sent
 * from a callback that receives the checked board.
 */
#include "transport/properties.h"
#include "transport/operation_access.h"

#include <cstring>

#include "transport/codec.h"
#include "transport/commands.h"
#include "transport/controller_access.h"
#include "transport/module_state.h"

uint32_t CapabilitiesFromFeatureWord(uint32_t w)
{
    auto bit = [w](int n) { return (w >> n) & 1u; };
    uint32_t caps = kCapRaid0Raid1Large;
    // The one inverted test: RAID 10 is dropped only when bits 4 and 0 are both set. A word of
    // 0x11 loses it, while 0x10 or 0 keeps it.
    if (!(bit(4) && bit(0)))
        caps |= kCapRaid10;
    if (bit(5))
        caps |= kCapRaid3Raid5;
    if (bit(6))
        caps |= kCapClone;
    if (bit(22))
        caps |= 0x10;
    if (bit(7))
        caps |= 0x20;
    if (bit(8))
        caps |= 0x40;
    if (bit(11))
        caps |= kCapTwoVolumesPerDisk;
    if (bit(12))
        caps |= 0x100;
    if (bit(24))
        caps |= kCapBuzzer;
    if (bit(23))
        caps |= 0x800;
    return caps;
}

void PropertiesFromStatus(const uint8_t s[500], uint32_t lastAnswerByte, CONTROLLER_PROPERTIES* out)
{
    CONTROLLER_PROPERTIES p;
    // Clears padding bytes as well, since the whole struct is copied out as raw bytes at the end.
    std::memset(&p, 0, sizeof(p));
    p.controllerWord = protocol::LoadLe16(s + 2);
    // Bit 1 wins over bit 0, so a byte of 3 gives mode 2.
    p.mode = (s[1] & 0x02) != 0 ? 2 : (s[1] & 0x01) != 0 ? 1 : 0;
    p.chipVersion = s[0];
    p.capabilities = CapabilitiesFromFeatureWord(protocol::LoadLe32(s + 4));
    p.lastAnswerByte = lastAnswerByte;
    // Both texts are copied at their full 32 bytes; no terminator is added.
    std::memcpy(p.product, s + 20, 32);
    std::memcpy(p.version, s + 52, 32);
    p.controllerValue = protocol::LoadLe16(s + 156);
    std::memcpy(out, &p, sizeof(p));
}

uint16_t RebuildPriorityWord(uint8_t level)
{
    // The range test also keeps level 0 from giving 0x8000. Level 3 gives 0x1000.
    return level >= 1 && level <= 5 ? static_cast<uint16_t>(0x8000u >> level) : 0;
}

bool ReadControllerProperties(int controller, CONTROLLER_PROPERTIES* out)
{
    if (out == nullptr || !IsControllerIndex(controller))
        return false;
    ControllerHandle handle(controller);
    if (!handle.Valid())
        return false;
    uint8_t status[500];
    if (!ReadControllerStatus(handle.Get(), handle.Lba(), g_transport.commandTag, status))
        return false;
    handle.Close();
    // Reached only after a successful read, so on any failure the caller's record is left
    // untouched.
    PropertiesFromStatus(status, g_transport.lastAnswerByte, out);
    return true;
}

namespace {

bool SendSettingThrough(platform::Drive* drive, uint32_t lba, uint8_t volume, uint8_t sub, const uint8_t* field,
                        uint32_t offset, uint32_t size)
{
    // Bytes not set below go out as zero. The caller must keep offset plus size within 80, as
    // nothing here checks it; the timer, at 78 with 2 bytes, ends exactly at the limit.
    uint8_t block[80] = {};
    block[0] = volume;
    block[1] = sub;
    std::memcpy(block + offset, field, size);
    return SendRaidSetting(drive, lba, g_transport.commandTag, block);
}

}  // namespace

bool SetRebuildPriorityThrough(platform::Drive* drive, uint32_t lba, uint8_t volume, uint8_t level)
{
    if (drive == nullptr)
        return false;
    uint8_t word[2];
    // A level outside 1 to 5 is not refused: it becomes the word 0 and is still sent.
    protocol::StoreLe16(word, RebuildPriorityWord(level));
    return SendSettingThrough(drive, lba, volume, kSettingRebuildPriority, word, 76, 2);
}

bool SetStandbyTimerThrough(platform::Drive* drive, uint32_t lba, uint8_t volume, uint16_t value)
{
    if (drive == nullptr)
        return false;
    uint8_t word[2];
    protocol::StoreLe16(word, value);
    return SendSettingThrough(drive, lba, volume, kSettingStandbyTimer, word, 78, 2);
}

ops::SendResult SetRebuildPriority(int controller, uint8_t volume, uint8_t level, const RecordCheck& check)
{
    VolumeSettings settings;
    settings.setPriority = true;
    settings.rebuildPriority = level;
    // Only the priority is flagged as set; the timer fields keep their defaults.
    return SetCheckedVolumeSettings(controller, volume, check, settings).sent;
}

ops::SendResult SetStandbyTimer(int controller, uint8_t volume, uint16_t value, const RecordCheck& check)
{
    VolumeSettings settings;
    settings.setStandby = true;
    settings.standbyTimer = value;
    return SetCheckedVolumeSettings(controller, volume, check, settings).sent;
}

ops::SendResult WriteRaidSettingSub2(int controller, uint8_t volume, const uint8_t value[8], const RecordCheck& check)
{
    // Without a value nothing is opened or checked, and the answer is Failed, not Refused.
    if (value == nullptr)
        return ops::SendResult::Failed;
    return ops::SendToCheckedBoard(controller, check, [&](const ops::CheckedBoard& board) {
        platform::Drive* const drive = board.drive();
        const uint32_t lba = board.lba();
        return SendSettingThrough(drive, lba, volume, kSettingSub2, value, 68, 8);
    });
}

ops::SendResult WriteRaidSettingSub1(int controller, uint8_t volume, const uint8_t* source, const RecordCheck& check)
{
    if (source == nullptr)
        return ops::SendResult::Failed;
    return ops::SendToCheckedBoard(controller, check, [&](const ops::CheckedBoard& board) {
        platform::Drive* const drive = board.drive();
        const uint32_t lba = board.lba();
        uint8_t block[80] = {};
        block[0] = volume;
        block[1] = kSettingSub1;
        // The source must hold at least 72 bytes, of which the first 8 are not sent. The two
        // fields fill block bytes 4 to 43 and 44 to 67; bytes 2, 3 and 68 to 79 stay zero.
        std::memcpy(block + 4, source + 8, 40);
        std::memcpy(block + 44, source + 48, 24);
        return SendRaidSetting(drive, lba, g_transport.commandTag, block);
    });
}
