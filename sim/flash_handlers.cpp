// The controller's firmware memory: (4,1) SPI flash operations on one or two NOR banks, and the
// chip registers of (1,4). Bank contents and busy times are scratch (not saved); settings, fault
// counters and the erase log live in the controller's `extra` (sim/operations.h).
#include <algorithm>
#include <cstring>
#include <string>

#include "sim/handlers.h"
#include "sim/json_fields.h"
#include "sim/operations.h"
#include "transport/codec.h"

namespace sim {
namespace {

using nlohmann::json;

constexpr uint8_t kOpRead = 0x03;
constexpr uint8_t kOpStatus = 0x05;
constexpr uint8_t kOpProgram = 0x02;
constexpr uint8_t kOpErase = 0xC7;
constexpr uint8_t kWriteEnable = 0x06;
// The data of a read starts at answer byte 32 (16 before the block, 16 of block header), so the
// longest read ends at byte 496 of the 512.
constexpr uint32_t kReadMax = 464;
constexpr uint32_t kPageBytes = 256;
constexpr uint8_t kStatusBusyBits = 0x03;  // write in progress, write enabled
// Same value as kStatusBusyBits but in another place: this one fails the command, while the busy
// bits are data of a status command that succeeds.
constexpr uint8_t kStatusFlashBusy = 0x03; // answer status: the flash is still busy
constexpr size_t kLogLimit = 64;

// Flash block of the request (request offset 16) and of the answer (answer data offset 16).
constexpr uint32_t kBlockOffset = 16;

int Number(const json& object, const char* key, int fallback)
{
    return static_cast<int>(IntField(object, key, fallback));
}

// Returns a reference into the controller's `extra`, so writes through it are persistent state. A
// missing or non-object entry is replaced by an empty object; the caller marks the change where
// one needs saving.
json& FlashJson(Controller& controller)
{
    json& flash = controller.extra["flash"];
    if (!flash.is_object())
        flash = json::object();
    return flash;
}

// Takes one occurrence of an injected fault; the counter is saved when it moved.
bool ConsumeFault(CommandContext& ctx, const char* kind)
{
    json& flash = FlashJson(ctx.controller);
    if (!flash.contains("faults") || !flash.at("faults").is_object())
        return false;
    json& faults = flash.at("faults");
    // A count of 0 returns before the After counter is touched. With read = 2 and readAfter = 1,
    // the first read succeeds, the second and third fail and the fourth succeeds again.
    const int64_t value = IntField(faults, kind, 0);
    if (value == 0)
        return false;
    // "<kind>After": that many commands of the kind still succeed before the fault applies.
    const std::string afterKey = std::string(kind) + "After";
    const int64_t after = IntField(faults, afterKey.c_str(), 0);
    if (after > 0) {
        faults[afterKey] = after - 1;
        ctx.MarkChanged();
        return false;
    }
    // A negative count is not used up: the fault then applies to every command of the kind.
    if (value > 0) {
        faults[kind] = value - 1;
        ctx.MarkChanged();
    }
    return true;
}

// The bank behind a flash select, created erased on first use.
std::vector<uint8_t>* Bank(CommandContext& ctx, const FlashSettings& settings, uint8_t select)
{
    if (select >= settings.banks)
        return nullptr;
    json& banks = ctx.runtime["flashBanks"];
    if (!banks.is_array())
        banks = json::array();
    // Selecting bank 1 first also makes an entry for bank 0, which stays empty until it is
    // selected itself.
    while (banks.size() <= select)
        banks.push_back(json::binary(std::vector<uint8_t>()));
    json::binary_t& bank = banks[select].get_binary();
    // A new bank has size 0 and is filled here. A changed bankBytes setting ends here too, so the
    // old contents are lost and the bank reads as erased.
    if (bank.size() != settings.bankBytes)
        bank.assign(settings.bankBytes, 0xFF);
    return &bank;
}

// Gives the stored end of the bank's busy time by reference, so that assigning to it updates the
// scratch. Entries must be unsigned JSON numbers: get_ref throws on a signed one, hence the
// explicit number_unsigned_t zeros.
uint64_t& BusyUntil(CommandContext& ctx, uint8_t select)
{
    json& busy = ctx.runtime["flashBusyUntil"];
    if (!busy.is_array())
        busy = json::array();
    while (busy.size() <= select)
        busy.push_back(json(json::number_unsigned_t{0}));
    json& entry = busy[select];
    if (!entry.is_number_unsigned())
        entry = json::number_unsigned_t{0};
    return entry.get_ref<json::number_unsigned_t&>();
}

// Carries out one flash command. The block holds the opcode at 2, the bank at 3, the write enable
// at 6, the length at 10, the address at 12 and program data from 16. Arguments are checked before
// an injected fault is consumed, so a refused command does not use up a fault.
void Flash(CommandContext& ctx)
{
    const uint8_t* block = ctx.request + kBlockOffset;
    uint8_t* out = ctx.AnswerData();          // answer block
    std::memcpy(out, block, kBlockOffset);    // the block header is echoed
    const uint8_t opcode = block[2];
    const uint8_t select = block[3];
    const FlashSettings settings = GetFlashSettings(ctx.controller);
    std::vector<uint8_t>* bank = Bank(ctx, settings, select);
    if (bank == nullptr) {
        ctx.Fail(protocol::kStatusBadArgument);
        return;
    }
    uint64_t& busyUntil = BusyUntil(ctx, select);
    // Busy time needs no ticker; it is compared when a command arrives. An erase at 1000 ms with
    // 600 ms of busy time reads as busy at 1599 and as idle at 1600.
    const bool busy = ctx.nowMs < busyUntil;
    const uint32_t length = protocol::LoadLe16(block + 10);
    const uint32_t address = protocol::LoadLe32(block + 12);

    switch (opcode) {
    case kOpStatus:
        if (ConsumeFault(ctx, "status")) {
            ctx.Fail();
            return;
        }
        out[kBlockOffset] = busy ? kStatusBusyBits : 0;
        return;
    case kOpRead: {
        // The address is checked before the subtraction, which would wrap below zero otherwise. In
        // a bank of 256 bytes, 10 bytes at 250 are refused because only 6 remain. A busy bank
        // refuses a read with this status too, not with kStatusFlashBusy.
        if (length > kReadMax || address > bank->size() || length > bank->size() - address || busy) {
            ctx.Fail(protocol::kStatusBadArgument);
            return;
        }
        if (ConsumeFault(ctx, "read")) {
            ctx.Fail();
            return;
        }
        std::memcpy(out + kBlockOffset, bank->data() + address, length);
        // The verify fault lets the read succeed with one bit flipped in its middle byte, at index
        // 232 of 464. Only the answer is altered, the bank keeps its contents. An empty read has
        // no byte to flip and leaves the counter alone.
        if (length > 0 && ConsumeFault(ctx, "verify"))
            out[kBlockOffset + length / 2] ^= 0x10;
        return;
    }
    case kOpProgram: {
        if (block[6] != kWriteEnable || length > kPageBytes || address >= bank->size()) {
            ctx.Fail(protocol::kStatusBadArgument);
            return;
        }
        if (busy) {
            ctx.Fail(kStatusFlashBusy);
            return;
        }
        if (ConsumeFault(ctx, "program")) {
            ctx.Fail();
            return;
        }
        // NOR programming only clears bits, and wraps within the 256-byte page.
        const uint32_t page = address & ~(kPageBytes - 1);
        const uint8_t* data = block + kBlockOffset;
        for (uint32_t i = 0; i < length; ++i) {
            // Four bytes at 0x1FE go to 0x1FE, 0x1FF, 0x100 and 0x101.
            const uint32_t at = page + ((address + i) & (kPageBytes - 1));
            // The last page is partial when the bank size is not a multiple of 256: with 300
            // bytes, positions from 300 on are dropped. Programming 0xF0 over 0x3C leaves 0x30.
            if (at < bank->size())
                (*bank)[at] &= data[i];
        }
        // The bytes change at once and only the busy time runs on. The refusal of reads while busy
        // keeps the host from seeing the result early. Nothing is marked as changed, because bank
        // contents are scratch.
        busyUntil = ctx.nowMs + settings.programBusyMs;
        return;
    }
    case kOpErase: {
        if (block[6] != kWriteEnable) {
            ctx.Fail(protocol::kStatusBadArgument);
            return;
        }
        if (busy) {
            ctx.Fail(kStatusFlashBusy);
            return;
        }
        if (ConsumeFault(ctx, "erase")) {
            ctx.Fail();
            return;
        }
        // The whole selected bank is erased; address and length are not looked at.
        std::fill(bank->begin(), bank->end(), 0xFF);
        busyUntil = ctx.nowMs + settings.eraseBusyMs;
        json& log = FlashJson(ctx.controller)["eraseLog"];
        if (!log.is_array())
            log = json::array();
        // The newest entry goes to the end and the oldest ones are dropped, so the log keeps the
        // last 64 erases. It is persistent, unlike the bank, hence the MarkChanged below.
        log.push_back(select);
        while (log.size() > kLogLimit)
            log.erase(log.begin());
        ctx.MarkChanged();
        return;
    }
    default:
        ctx.Fail(protocol::kStatusBadArgument);
        return;
    }
}

// Operation 0 reads a register, any other value writes it. Both answer with the value in byte 13,
// the place where a write request carries it.
void ChipRegister(CommandContext& ctx)
{
    const uint8_t operation = ctx.RequestByte(12);
    const uint16_t address = ctx.RequestU16(14);
    if (operation == 0) {
        ctx.answer[13] = GetChipRegister(ctx.controller, address);
        return;
    }
    const uint8_t value = ctx.RequestByte(13);
    // Writing the value a register already has does not mark a change, which spares a save of the
    // state.
    if (GetChipRegister(ctx.controller, address) != value) {
        SetChipRegister(ctx.controller, address, value);
        ctx.MarkChanged();
    }
    ctx.answer[13] = value;
}

}  // namespace

// Only looks entries up, so the controller is not altered, and missing values fall back to
// defaults. Flash calls it for each command, so new settings apply from the next one.
FlashSettings GetFlashSettings(const Controller& controller)
{
    FlashSettings settings;
    const auto flash = controller.extra.find("flash");
    if (flash == controller.extra.end() || !flash->is_object())
        return settings;
    // Limits are applied on reading, whatever the JSON holds: 5 banks count as 2, and a bank has
    // 256 bytes to 16 MiB.
    settings.banks = std::clamp(Number(*flash, "banks", settings.banks), 1, 2);
    settings.bankBytes = static_cast<uint32_t>(
        std::clamp(Number(*flash, "bankBytes", static_cast<int>(settings.bankBytes)), 256, 16 * 1024 * 1024));
    settings.eraseBusyMs = static_cast<uint32_t>(std::max(0, Number(*flash, "eraseBusyMs", 600)));
    settings.programBusyMs = static_cast<uint32_t>(std::max(0, Number(*flash, "programBusyMs", 1)));
    const auto faults = flash->find("faults");
    if (faults != flash->end() && faults->is_object()) {
        settings.faults.erase = Number(*faults, "erase", 0);
        settings.faults.program = Number(*faults, "program", 0);
        settings.faults.read = Number(*faults, "read", 0);
        settings.faults.status = Number(*faults, "status", 0);
        settings.faults.verify = Number(*faults, "verify", 0);
        settings.faults.eraseAfter = Number(*faults, "eraseAfter", 0);
        settings.faults.programAfter = Number(*faults, "programAfter", 0);
        settings.faults.readAfter = Number(*faults, "readAfter", 0);
        settings.faults.statusAfter = Number(*faults, "statusAfter", 0);
        settings.faults.verifyAfter = Number(*faults, "verifyAfter", 0);
    }
    return settings;
}

// Sets key by key, so the erase log beside the settings survives. The fault counters are replaced
// as a whole: settings read earlier and written back restore counts consumed in between. Saving is
// left to the caller.
void SetFlashSettings(Controller& controller, const FlashSettings& settings)
{
    json& flash = FlashJson(controller);
    flash["banks"] = settings.banks;
    flash["bankBytes"] = settings.bankBytes;
    flash["eraseBusyMs"] = settings.eraseBusyMs;
    flash["programBusyMs"] = settings.programBusyMs;
    flash["faults"] = {{"erase", settings.faults.erase},   {"program", settings.faults.program},
                       {"read", settings.faults.read},     {"status", settings.faults.status},
                       {"verify", settings.faults.verify},  {"eraseAfter", settings.faults.eraseAfter},
                       {"programAfter", settings.faults.programAfter}, {"readAfter", settings.faults.readAfter},
                       {"statusAfter", settings.faults.statusAfter}, {"verifyAfter", settings.faults.verifyAfter}};
}

std::vector<uint8_t> FlashEraseLog(const Controller& controller)
{
    std::vector<uint8_t> log;
    const auto flash = controller.extra.find("flash");
    if (flash == controller.extra.end() || !flash->is_object())
        return log;
    const auto entries = flash->find("eraseLog");
    if (entries == flash->end() || !entries->is_array())
        return log;
    // Entries that are not integers are skipped. is_number_integer also accepts the unsigned
    // numbers that Flash appends.
    for (const json& entry : *entries)
        if (entry.is_number_integer())
            log.push_back(static_cast<uint8_t>(entry.get<int>()));
    return log;
}

// JSON keys are text, so a register is found under its decimal address: 0x1234 is "4660". A
// register never written reads as 0.
uint8_t GetChipRegister(const Controller& controller, uint16_t address)
{
    const auto registers = controller.extra.find("chipRegisters");
    if (registers != controller.extra.end() && registers->is_object())
        return static_cast<uint8_t>(Number(*registers, std::to_string(address).c_str(), 0));
    return 0;
}

void SetChipRegister(Controller& controller, uint16_t address, uint8_t value)
{
    json& registers = controller.extra["chipRegisters"];
    if (!registers.is_object())
        registers = json::object();
    registers[std::to_string(address)] = value;
}

void RegisterFlashHandlers(HandlerTable& table)
{
    table.Register(4, 1, Flash);
    table.Register(1, 4, ChipRegister);
}

}  // namespace sim
