// The controller's information commands: (2,1) port table, (2,2) port detail, (3,2) volume
// detail, (2,3) ATA pass-through (SMART READ DATA and READ THRESHOLDS) and (3,6) volume
// settings; and the ticker that drives rebuilds and spare takeovers.
#include <algorithm>
#include <cstring>

#include "sim/handlers.h"
#include "sim/state_changes.h"
#include "transport/codec.h"
#include "sim/wire_layout.h"

namespace sim {
namespace {

using protocol::StoreLe16;
using protocol::StoreLe32;

// An ATA string: character pairs swapped, zero padded.
void PutAtaText(uint8_t* field, size_t size, const std::string& text)
{
    std::memset(field, 0, size);
    const size_t n = std::min(size, text.size());
    // Index i ^ 1 swaps each pair: "ABC" is stored as B, A, 0, C. The size must be even, because
    // with an odd one the last character would land one byte past the field.
    for (size_t i = 0; i < n; ++i)
        field[i ^ 1] = static_cast<uint8_t>(text[i]);
}

void PutText(uint8_t* field, size_t size, const std::string& text)
{
    // Text that fills the field leaves no terminating zero, so a reader has to go by the field
    // size.
    std::memset(field, 0, size);
    std::memcpy(field, text.data(), std::min(size, text.size()));
}

nlohmann::json Field(const nlohmann::json& extra, const char* key)
{
    // A missing key, or extra fields that are no object, give a JSON null, which fails the type
    // tests the callers make next.
    return extra.is_object() && extra.contains(key) ? extra.at(key) : nlohmann::json();
}

// A byte or word the scenario sets in an entity's extra fields ("portByte74": 17); 0 when absent
// or out of range. `index` picks an element when the field is an array ("slotFlags": [1, 0]).
uint32_t ExtraValue(const nlohmann::json& extra, const char* key, uint32_t max, int index = -1)
{
    nlohmann::json value = Field(extra, key);
    // With an index, a plain number or a too short array counts as absent. Without one, an array
    // fails the integer test below and gives 0 as well.
    if (index >= 0)
        value = value.is_array() && static_cast<size_t>(index) < value.size() ? value[static_cast<size_t>(index)]
                                                                              : nlohmann::json();
    if (!value.is_number_integer())
        return 0;
    const int64_t n = value.get<int64_t>();
    // An out-of-range number becomes 0 and is not cut to its low bits: 300 with a max of 0xFF
    // gives 0, not 44.
    return n >= 0 && n <= static_cast<int64_t>(max) ? static_cast<uint32_t>(n) : 0;
}

// What one slot of a port holds: kind 0 is nothing, 2 a volume's segment, 3 a spare. The pointers
// lead into the Controller given to PortSlots, so they hold only while its volumes stay in place.
struct SlotInfo {
    uint8_t kind = 0;
    uint8_t volume = 0;
    uint8_t member = 0;
    const Volume* owner = nullptr;     // the volume of a segment or the one a spare serves
    const VolumeMember* segment = nullptr;
};

// What slots A and B of a port hold.
void PortSlots(const Controller& c, int p, SlotInfo slots[2])
{
    slots[0] = SlotInfo{};
    slots[1] = SlotInfo{};
    for (size_t v = 0; v < c.volumes.size(); ++v) {
        const Volume& volume = c.volumes[v];
        if (volume.inUse == 0)
            continue;
        for (size_t j = 0; j < volume.members.size() && j < 5; ++j) {
            const VolumeMember& m = volume.members[j];
            // A slot above 1 must be skipped here, since it would index past the caller's two
            // entries.
            if (m.port != p || !m.present || m.slot > 1)
                continue;
            // When two members claim the same port and slot, the later one in volume and member
            // order overwrites the earlier.
            SlotInfo& s = slots[m.slot];
            s.kind = 2;
            s.volume = static_cast<uint8_t>(v);
            s.member = static_cast<uint8_t>(j);
            s.owner = &volume;
            s.segment = &m;
        }
    }
    const Port& port = c.ports[static_cast<size_t>(p)];
    // Spares are entered after the segments, so a segment in slot A wins over the spare role; one
    // in slot B does not prevent it. A spare reports the fixed volume number 5, and the volume it
    // serves is reached through owner.
    if (port.spareOf >= 0 && port.spareOf < kVolumeSlots && slots[0].kind == 0) {
        slots[0].kind = 3;
        slots[0].volume = 5;
        slots[0].owner = &c.volumes[static_cast<size_t>(port.spareOf)];
    }
}

uint8_t BadPort(CommandContext& ctx, uint32_t offset)
{
    // The number is returned even when it is out of range, so callers must look at ctx.status
    // before they use it as an index.
    const uint8_t p = ctx.RequestByte(offset);
    if (p >= kPortsPerController)
        ctx.Fail(protocol::kStatusBadArgument);
    return p;
}

void PortTable(CommandContext& ctx)
{
    uint8_t* out = ctx.AnswerData();
    const Controller& c = ctx.controller;
    for (int p = 0; p < kPortsPerController; ++p) {
        // Entries are 80 bytes and placed by port number, so port 2 is at byte 160 even when port
        // 1 is absent. Emulator::Execute starts from a zeroed answer, which leaves an absent
        // port's entry blank.
        uint8_t* e = out + 80 * p;
        const Port& port = c.ports[static_cast<size_t>(p)];
        if (!port.present)
            continue;
        PutAtaText(e + 0, 40, port.disk.model);
        PutAtaText(e + 40, 20, port.disk.serial);
        StoreLe32(e + 60, port.disk.capacityUnits);
        SlotInfo slots[2];
        PortSlots(c, p, slots);
        e[65] = slots[0].kind;
        e[66] = slots[0].volume;
        e[67] = slots[0].member;
        e[69] = slots[1].kind;
        e[70] = slots[1].volume;
        e[71] = slots[1].member;
        // A port with something in either slot shows state 2, else 1, unless the scenario forces a
        // state. ExtraValue would not do for that, because it gives 0 both for a forced 0 and for
        // no value.
        uint8_t state = slots[0].kind != 0 || slots[1].kind != 0 ? 2 : 1;
        const nlohmann::json forced = Field(port.extra, "portState");
        if (forced.is_number_integer() && forced.get<int64_t>() >= 0 && forced.get<int64_t>() <= 255)
            state = static_cast<uint8_t>(forced.get<int64_t>());
        e[72] = state;
        e[73] = port.hostPort;
        e[74] = static_cast<uint8_t>(ExtraValue(port.extra, "portByte74", 0xFF));
        // The error bits are split over two bytes, bits 0 to 5 here and bits 6 to 13 in byte 77:
        // 0xC1 gives 0x01 here and 0x03 there.
        e[75] = static_cast<uint8_t>(port.disk.errorBits & 0x3F);
        e[76] = static_cast<uint8_t>(ExtraValue(port.extra, "portFlag76", 0xFF));
        e[77] = static_cast<uint8_t>((port.disk.errorBits >> 6) & 0xFF);
        StoreLe16(e + 78, static_cast<uint16_t>(ExtraValue(port.extra, "portWord78", 0xFFFF)));
    }
}

void PortDetail(CommandContext& ctx)
{
    // The port is checked first, as it indexes the ports below. A valid but absent port is no
    // error and gets a blank answer.
    const uint8_t p = BadPort(ctx, 12);
    if (ctx.status != protocol::kStatusDone)
        return;
    uint8_t* out = ctx.AnswerData();
    const Controller& c = ctx.controller;
    const Port& port = c.ports[p];
    if (!port.present)
        return;
    PutAtaText(out + 68, 8, port.disk.firmware);
    SlotInfo slots[2];
    PortSlots(c, p, slots);
    for (int s = 0; s < 2; ++s) {
        uint8_t* section = out + 128 * (s + 1);
        // Written before the owner test, so an empty slot can show its flags too.
        section[70] = static_cast<uint8_t>(ExtraValue(port.extra, "slotFlags", 0xFF, s));
        if (slots[s].owner == nullptr)
            continue;
        // Name and tag go out in plain character order here, while VolumeDetail sends the same
        // texts with their pairs swapped.
        PutText(section + 4, 40, slots[s].owner->name);
        PutText(section + 44, 20, slots[s].owner->tag);
        if (slots[s].segment != nullptr) {
            StoreLe32(section + 76, slots[s].segment->start);
            StoreLe32(section + 80, slots[s].segment->size);
        } else if (slots[s].kind == 3) {
            // A spare holds, from the start of its disk, the room of one member of the volume it
            // serves: what a takeover rebuilds into.
            uint32_t size = 0;
            // The largest member sets the room, cut to the spare's own disk: members of 1000 and
            // 1200 units on a spare of 1100 give 1100.
            for (const VolumeMember& m : slots[s].owner->members)
                size = std::max(size, m.size);
            StoreLe32(section + 80, std::min(size, port.disk.capacityUnits));
        }
    }
}

void VolumeDetail(CommandContext& ctx)
{
    const uint8_t v = ctx.RequestByte(12);
    if (v >= kVolumeSlots) {
        ctx.Fail(protocol::kStatusBadArgument);
        return;
    }
    uint8_t* out = ctx.AnswerData();
    const Volume& volume = ctx.controller.volumes[v];
    // A free volume slot in range succeeds with a blank answer; only a number out of range fails.
    if (volume.inUse == 0)
        return;
    out[1] = volume.hostPort;
    StoreLe16(out + 2, static_cast<uint16_t>(ExtraValue(volume.extra, "volumeWord2", 0xFFFF)));
    PutAtaText(out + 4, 40, volume.name);
    PutAtaText(out + 44, 20, volume.tag);
    StoreLe32(out + 64, volume.capacityUnits);
    out[68] = volume.inUse;
    uint16_t flags = 0;
    const nlohmann::json flag0 = Field(volume.extra, "volumeFlag0");
    // Only a JSON true sets the flag; a number such as 1 is ignored.
    if (flag0.is_boolean() && flag0.get<bool>())
        flags |= 0x01;
    uint8_t state = volume.state;
    // A volume in kBackup is shown as kRebuilding, with flag bits 0xA0 to tell the two apart. Only
    // the local copy of the state is altered.
    if (state == kBackup) {
        state = kRebuilding;
        flags |= 0xA0;
    }
    out[70] = state;
    out[84] = volume.level;
    // The count has the same limit of 5 as the loop below, so it matches the entries that follow.
    out[85] = static_cast<uint8_t>(std::min<size_t>(volume.members.size(), 5));
    StoreLe16(out + 90, flags);
    out[92] = static_cast<uint8_t>(ExtraValue(volume.extra, "volumeByte92", 0xFF));
    out[93] = volume.rebuildMember;
    StoreLe32(out + 96, volume.rebuiltUnits);
    StoreLe16(out + 100, wire::WordFromPriority(volume.rebuildPriority));
    StoreLe16(out + 102, volume.standbyTimer);
    std::memcpy(out + 124, volume.password.data(), 8);
    for (size_t j = 0; j < volume.members.size() && j < 5; ++j) {
        const VolumeMember& m = volume.members[j];
        uint8_t* e = out + 164 + 32 * j;
        // Members that are not present keep their entry, with slot, port, start and size; only
        // this byte tells that they are missing.
        e[0] = m.present ? 1 : 0;
        e[4] = static_cast<uint8_t>(ExtraValue(volume.extra, "memberByte4", 0xFF, static_cast<int>(j)));
        e[6] = m.slot;
        e[7] = m.port;
        StoreLe32(e + 8, m.start);
        StoreLe32(e + 12, m.size);
    }
}

// SMART READ DATA / READ THRESHOLDS sectors of a disk (the first 464 bytes of each).
void SmartSector(const Disk& disk, bool thresholds, uint8_t sector[512])
{
    std::memset(sector, 0, 512);
    StoreLe16(sector, 0x0010);
    // Pointers are enough to reorder the attributes without touching the disk; they stay valid
    // because disk.smart is not changed here.
    std::vector<const SmartAttribute*> order;
    for (const SmartAttribute& a : disk.smart)
        order.push_back(&a);
    const nlohmann::json thresholdOrder = Field(disk.extra, "thresholdOrder");
    // The scenario may give the threshold sector an order of its own, so a reader has to match the
    // two sectors by attribute id, not by position. For attributes 1, 5, 9 the list [5, 1] gives
    // 5, 1, 9.
    if (thresholds && thresholdOrder.is_array()) {
        std::vector<const SmartAttribute*> listed;
        for (const auto& id : thresholdOrder) {
            if (!id.is_number_integer())
                continue;
            for (const SmartAttribute* a : order) {
                // An attribute already listed is skipped, so an id repeated in the scenario adds
                // no second entry.
                if (a->id == id.get<int64_t>() && std::find(listed.begin(), listed.end(), a) == listed.end())
                    listed.push_back(a);
            }
        }
        // Attributes the scenario did not name follow in their usual order, so none is lost.
        for (const SmartAttribute* a : order) {
            if (std::find(listed.begin(), listed.end(), a) == listed.end())
                listed.push_back(a);
        }
        order = listed;
    }
    // Thirty entries of 12 bytes end at byte 362, inside the 464 bytes that AtaPassThrough passes
    // on.
    for (size_t i = 0; i < order.size() && i < 30; ++i) {
        uint8_t* e = sector + 2 + 12 * i;
        const SmartAttribute& a = *order[i];
        e[0] = a.id;
        if (thresholds) {
            e[1] = a.threshold;
        } else {
            StoreLe16(e + 1, a.flags);
            e[3] = a.current;
            e[4] = a.worst;
            // The low six bytes of the raw value, lowest first: 0x0102 gives 0x02 in byte 5 and
            // 0x01 in byte 6.
            for (int b = 0; b < 6; ++b)
                e[5 + b] = static_cast<uint8_t>(a.raw >> (8 * b));
        }
    }
}

void AtaPassThrough(CommandContext& ctx)
{
    const uint8_t p = BadPort(ctx, 12);
    if (ctx.status != protocol::kStatusDone)
        return;
    const Port& port = ctx.controller.ports[p];
    // Task file in the block from request offset 16: eight 16-bit register slots.
    const uint8_t features = ctx.RequestByte(16 + 2);
    // Only the low byte of a register's 16-bit slot is read; this is slot 4, at offset 8 of the
    // block.
    const uint8_t lbaMid = ctx.RequestByte(16 + 8);
    const uint8_t lbaHigh = ctx.RequestByte(16 + 10);
    const uint8_t command = ctx.RequestByte(16 + 14);
    // Tested before the command, so an absent disk gives the default failure whatever was asked,
    // and a bad argument is reported only for a disk that is there.
    if (!port.present) {
        ctx.Fail();
        return;
    }
    // ATA's SMART command 0xB0 counts only with 0x4F and 0xC2 in the two LBA registers; features
    // then picks data (0xD0) or thresholds (0xD1).
    if (command != 0xB0 || lbaMid != 0x4F || lbaHigh != 0xC2 || (features != 0xD0 && features != 0xD1)) {
        ctx.Fail(protocol::kStatusBadArgument);
        return;
    }
    uint8_t sector[512];
    SmartSector(port.disk, features == 0xD1, sector);
    uint8_t* out = ctx.AnswerData();  // the 480-byte block: registers, then the data
    // The request's registers are returned as they came. With these 16 bytes, 464 of the sector's
    // 512 fill the 480-byte block and the last 48 are left out.
    std::memcpy(out, ctx.request + 16, 16);
    std::memcpy(out + 16, sector, 464);
}

void RaidSetting(CommandContext& ctx)
{
    const uint8_t* block = ctx.request + 12;
    const uint8_t v = block[0];
    // Each setting has its own place in the block, and the fields of the others are ignored. The
    // number is compared as a whole, not as bits, so 3 is refused and does not mean 1 and 2
    // together.
    const uint8_t sub = block[1];
    if (v >= kVolumeSlots || ctx.controller.volumes[v].inUse == 0) {
        ctx.Fail(protocol::kStatusBadArgument);
        return;
    }
    Volume& volume = ctx.controller.volumes[v];
    // The extra fields are JSON, whose strings must be valid UTF-8; raw bytes may not be, so they
    // are kept as two hex digits each, 0x0A as "0a".
    auto hex = [](const uint8_t* bytes, size_t n) {
        static constexpr char kDigits[] = "0123456789abcdef";
        std::string text;
        for (size_t i = 0; i < n; ++i) {
            text += kDigits[bytes[i] >> 4];
            text += kDigits[bytes[i] & 15];
        }
        return text;
    };
    switch (sub) {
    case 1:
        volume.extra["setting1"] = hex(block + 4, 64);
        // Marked without a comparison; saving compares the whole scenario text, so an equal
        // setting does not rewrite the file.
        ctx.MarkChanged();
        break;
    case 2:
        volume.extra["setting2"] = hex(block + 68, 8);
        ctx.MarkChanged();
        break;
    case 4: {
        const uint8_t level = wire::PriorityFromWord(wire::Get16(block + 76));
        // Levels are compared after the conversion, so a different word for the same level is no
        // change and raises no event.
        if (level != volume.rebuildPriority) {
            volume.rebuildPriority = level;
            RaiseEventBits(ctx.controller, kEventSpareNamedByte, kSettingChangedBit);
            ctx.MarkChanged();
        }
        break;
    }
    case 8: {
        const uint16_t timer = protocol::LoadLe16(block + 78);
        // Sending the current timer again succeeds without an event or a changed mark.
        if (timer != volume.standbyTimer) {
            volume.standbyTimer = timer;
            RaiseEventBits(ctx.controller, kEventSpareNamedByte, kSettingChangedBit);
            ctx.MarkChanged();
        }
        break;
    }
    default:
        ctx.Fail(protocol::kStatusBadArgument);
        break;
    }
}

}  // namespace

void RegisterControllerInfoHandlers(HandlerTable& table)
{
    table.Register(2, 1, PortTable);
    table.Register(2, 2, PortDetail);
    table.Register(3, 2, VolumeDetail);
    table.Register(2, 3, AtaPassThrough);
    table.Register(3, 6, RaidSetting);
    // The emulator runs the tickers at the start of host reads and writes, so time-driven changes
    // show when the host next accesses a drive.
    table.AddTicker(TickControllerInfo);
}

}  // namespace sim
