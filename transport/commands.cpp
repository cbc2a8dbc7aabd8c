/*
 * Wraps each vendor command in a function that packs its arguments behind a class and sub byte,
 * runs one exchange and copies the useful part of the answer out. All of them go through Exchange,
 * which also records the mailbox offset in g_transport. The flash functions add a layer:
 * BuildFlashBlock describes the operation in a 480-byte block, and SendFlashCommand sends it and
 * replaces it with the answer.
 */
#include "transport/commands.h"

#include <cstring>

#include "transport/codec.h"
#include "transport/exchange.h"
#include "transport/internal/raw_exchange.h"
#include "transport/module_state.h"
#include "transport/sector_io.h"

namespace {

// One typed exchange at `lba`; the answer data land in `answer` (512 bytes).
bool Exchange(platform::Drive* handle, uint32_t lba, uint32_t tag, const uint8_t* command, uint32_t length,
              uint8_t answer[512])
{
    // The offset stays in g_transport after the call, even a failed one. MuteBuzzer and the LED
    // functions take their offset from that same field, so a command sent to another mailbox
    // changes what they would use.
    g_transport.mailboxOffset = MailboxByteOffset(lba);
    return ExchangeCommand(handle, g_transport.mailboxOffset, tag, command, length, answer, 512);
}

enum FlashOp { kFlashReadOp, kFlashStatusOp, kFlashProgramOp, kFlashEraseOp };

// Lays out one flash operation: its fixed bytes in front, `select` at 3, and for read and program
// the length at 10 and the address at 12. Data start at 16, which leaves 464 of the 480 bytes for
// them.
void BuildFlashBlock(FlashOp op, uint8_t select, uint16_t length, uint32_t address, uint8_t block[480])
{
    std::memset(block, 0, 480);
    switch (op) {
    case kFlashReadOp:
        block[0] = 0x33;
        block[1] = 0xE9;
        block[2] = 0x03;
        break;
    case kFlashStatusOp:
        block[0] = 0x31;
        block[1] = 0x08;
        block[2] = 0x05;
        break;
    case kFlashProgramOp:
        block[0] = 0x33;
        block[1] = 0xE5;
        block[2] = 0x02;
        block[4] = 1;
        block[6] = 0x06;
        break;
    case kFlashEraseOp:
        block[0] = 0x31;
        block[1] = 0x00;
        block[2] = 0xC7;
        block[4] = 1;
        block[6] = 0x06;
        break;
    }
    block[3] = select;
    // Status and erase take no range, so their length and address fields stay zero from the
    // memset.
    if (op == kFlashReadOp || op == kFlashProgramOp) {
        protocol::StoreLe16(block + 10, length);
        protocol::StoreLe32(block + 12, address);
    }
}

}  // namespace

bool ReadControllerStatus(platform::Drive* handle, uint32_t lba, uint32_t tag, uint8_t status[500])
{
    const uint8_t command[2] = {1, 1};
    uint8_t answer[512];
    // The answer goes to a local buffer first, so a failed exchange leaves the caller's `status`
    // as it was. The other readers follow the same pattern.
    if (status == nullptr || !Exchange(handle, lba, tag, command, sizeof(command), answer))
        return false;
    std::memcpy(status, answer, 500);
    return true;
}

bool ReadPortTable(platform::Drive* handle, uint32_t lba, uint32_t tag, uint8_t table[400])
{
    const uint8_t command[2] = {2, 1};
    uint8_t answer[512];
    if (table == nullptr || !Exchange(handle, lba, tag, command, sizeof(command), answer))
        return false;
    // The answer to (2,1) has 496 data bytes after offset 16; the table is the first 400 of them.
    std::memcpy(table, answer, 400);
    return true;
}

bool ReadPortDetail(platform::Drive* handle, uint32_t lba, uint8_t port, uint32_t tag, uint8_t detail[388])
{
    const uint8_t command[3] = {2, 2, port};
    uint8_t answer[512];
    if (detail == nullptr || !Exchange(handle, lba, tag, command, sizeof(command), answer))
        return false;
    std::memcpy(detail, answer, 388);
    return true;
}

bool ReadVolumeDetail(platform::Drive* handle, uint32_t lba, uint8_t volume, uint32_t tag, uint8_t detail[420])
{
    const uint8_t command[3] = {3, 2, volume};
    uint8_t answer[512];
    if (detail == nullptr || !Exchange(handle, lba, tag, command, sizeof(command), answer))
        return false;
    std::memcpy(detail, answer, 420);
    return true;
}

bool WriteVolumeName(platform::Drive* handle, uint32_t lba, uint32_t tag, uint8_t port, uint8_t memberKind,
                     const char name[32])
{
    if (name == nullptr)
        return false;
    uint8_t command[36] = {2, 4, port, memberKind};
    // All 32 bytes are copied whatever they contain, so `name` must point to a full 32-byte field;
    // a shorter string has to be padded by the caller.
    std::memcpy(command + 4, name, 32);
    uint8_t answer[512];
    return Exchange(handle, lba, tag, command, sizeof(command), answer);
}

bool AccessChipRegister(platform::Drive* handle, uint32_t lba, uint32_t tag, uint8_t operation, uint16_t address,
                        uint8_t* value)
{
    if (value == nullptr)
        return false;
    // Operation 0 sends 0 in place of *value, so the caller's old content does not reach the
    // board. The address goes low byte first: 0xFCD7 becomes D7, FC.
    const uint8_t command[6] = {1, 4, operation, static_cast<uint8_t>(operation == 0 ? 0 : *value),
                                static_cast<uint8_t>(address & 0xFF), static_cast<uint8_t>(address >> 8)};
    uint8_t answer[512];
    // On success *value is replaced by an answer byte for every operation, not just for operation
    // 0.
    if (!Exchange(handle, lba, tag, command, sizeof(command), answer))
        return false;
    *value = answer[13 - 12];  // answer sector offset 13
    return true;
}

uint8_t ReadChipTypeRegister(int controller, platform::Drive* handle)
{
    // The index is checked before it is used on the mailbox table; an index out of range sends
    // nothing.
    if (controller < 0 || controller >= kMaxControllers)
        return kChipTypeUnknown;
    const uint32_t lba = g_transport.mailboxTable.entries[controller].mailboxLba;
    uint8_t value = 0;
    if (!AccessChipRegister(handle, lba, g_transport.commandTag, 0, kChipTypeRegister, &value))
        return kChipTypeUnknown;
    return value;
}

bool SendRaidConfig(platform::Drive* handle, uint32_t lba, uint32_t tag, const uint8_t list[480], uint8_t option)
{
    // The option is not among the command bytes. It is left in g_transport before the exchange,
    // where it remains afterwards, even when `list` is null and nothing is sent.
    g_transport.configOptionByte = option;
    if (list == nullptr)
        return false;
    uint8_t command[482] = {3, 4};
    std::memcpy(command + 2, list, 480);
    uint8_t answer[512];
    return Exchange(handle, lba, tag, command, sizeof(command), answer);
}

bool SendRaidSetting(platform::Drive* handle, uint32_t lba, uint32_t tag, const uint8_t block[80])
{
    if (block == nullptr)
        return false;
    uint8_t command[82] = {3, 6};
    // The codec places (3,6) data directly at sector offset 12, so these 80 bytes occupy 12 to 91.
    std::memcpy(command + 2, block, 80);
    uint8_t answer[512];
    return Exchange(handle, lba, tag, command, sizeof(command), answer);
}

bool SendAtaPassThrough(platform::Drive* handle, uint32_t lba, uint32_t tag, uint8_t block[480], uint8_t arg0,
                        uint8_t arg1, uint8_t arg2, uint8_t arg3)
{
    if (block == nullptr)
        return false;
    // The four arguments precede the block because the codec splits them off: c[2..5] go to
    // offsets 12 to 15 and the block starts at 16.
    uint8_t command[486] = {2, 3, arg0, arg1, arg2, arg3};
    std::memcpy(command + 6, block, 480);
    uint8_t answer[512];
    if (!Exchange(handle, lba, tag, command, sizeof(command), answer))
        return false;
    // `block` is both input and output. After success the request is gone, so a caller that
    // repeats the command must rebuild it; after a failure it is intact.
    std::memcpy(block, answer, 480);
    return true;
}

bool SendFlashCommand(platform::Drive* handle, uint32_t lba, uint32_t tag, uint8_t block[480])
{
    if (block == nullptr)
        return false;
    uint8_t command[482] = {4, 1};
    std::memcpy(command + 2, block, 480);
    uint8_t answer[512];
    if (!Exchange(handle, lba, tag, command, sizeof(command), answer))
        return false;
    std::memcpy(block, answer, 480);
    return true;
}

bool FlashRead(platform::Drive* handle, uint8_t select, uint32_t lba, uint32_t tag, uint16_t length, uint32_t address,
               uint8_t* data)
{
    // A longer request is shortened without an error: 500 becomes 464 and the call can still
    // return true. Callers reading a larger range must advance by no more than kFlashReadMax.
    if (length > kFlashReadMax)
        length = kFlashReadMax;
    if (data == nullptr && length > 0)
        return false;
    uint8_t block[480];
    BuildFlashBlock(kFlashReadOp, select, length, address, block);
    if (!SendFlashCommand(handle, lba, tag, block))
        return false;
    // By now `block` holds the answer, with the bytes read starting at 16 just as in a program
    // request.
    if (length > 0)
        std::memcpy(data, block + 16, length);
    return true;
}

bool FlashReadStatus(platform::Drive* handle, uint8_t select, uint32_t lba, uint32_t tag, uint8_t* status)
{
    uint8_t block[480];
    BuildFlashBlock(kFlashStatusOp, select, 0, 0, block);
    const bool ok = SendFlashCommand(handle, lba, tag, block);
    // A failed exchange also stores 0, so the return value is needed to tell it from a status byte
    // that is really 0.
    if (status != nullptr)
        *status = ok ? block[16] : 0;
    return ok;
}

bool FlashProgramPage(platform::Drive* handle, uint8_t select, uint32_t lba, uint32_t tag, uint16_t length,
                      uint32_t address, const uint8_t* data)
{
    // Like the read, this shortens silently: 300 bytes become 256, and the remaining 44 are left
    // for the caller to send.
    if (length > kFlashPageMax)
        length = kFlashPageMax;
    if (data == nullptr && length > 0)
        return false;
    uint8_t block[480];
    BuildFlashBlock(kFlashProgramOp, select, length, address, block);
    if (length > 0)
        std::memcpy(block + 16, data, length);
    // True means that the exchange succeeded. The answer block is dropped here; the chip's status
    // has to be fetched with FlashReadStatus.
    return SendFlashCommand(handle, lba, tag, block);
}

bool FlashEraseChip(platform::Drive* handle, uint8_t select, uint32_t lba, uint32_t tag)
{
    uint8_t block[480];
    BuildFlashBlock(kFlashEraseOp, select, 0, 0, block);
    return SendFlashCommand(handle, lba, tag, block);
}
