// RAID configuration as the firmware carries it out: (3,4) creates or deletes volumes from the
// configuration list, (2,4) names a volume by the port and slot of its first member. A request
// that does not fit the controller (unknown port, a taken slot, an extent that overlaps another
// or runs past the disk, a capacity the members cannot give) fails with a non-zero status and
// changes nothing. The host sees the new volumes and free disks after the next device rescan
// once the configured delay has passed (ApplyPendingDriveSets).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>

#include "platform/clock.h"
#include "platform/system.h"
#include "sim/handlers.h"
#include "sim/json_fields.h"
#include "sim/operations.h"
#include "sim/sim_drive_provider.h"
#include "sim/state_changes.h"
#include "sim/wire_layout.h"
#include "transport/codec.h"

namespace sim {
namespace {

using nlohmann::json;

// Configure decodes the request's list into entries and runs them, as either a create or a delete,
// on a copy of the controller. The copy replaces the original only after every step has succeeded,
// so the helpers may return false with their controller half edited. NameVolume renames an
// existing volume at once, or parks the name in ctx.runtime for CreateVolumes to pick up. A
// successful configuration leaves a pendingDriveSet in the controller's extra. The hook set by
// InstallRescanHook has ApplyPendingDriveSets consume it on a rescan and sync the host drives.
constexpr uint32_t kListOffset = 16;     // request offset of the configuration list
constexpr int kEntries = 20;
constexpr int kEntryBytes = 16;
// The blocks start right behind the entries: 20 entries of 16 bytes fill list bytes 0 to 319, and
// 5 blocks of 32 bytes fill 320 to 479, which are request bytes 336 to 495.
constexpr uint32_t kBlocksOffset = 320;  // volume blocks within the list
constexpr int kBlockBytes = 32;
constexpr int kBlocks = 5;
// A third value of Volume::inUse beside 0 (slot unused) and 1 (configured volume). Tests for != 0
// therefore count lone disks too, while tests for == 1 leave them out.
constexpr uint8_t kSingleDisk = 0x81;
constexpr uint8_t kRoleSpareIndex = 15;

// An opcode has an effect only if IsCreate, IsDelete or the free-disk branch of Configure accepts
// it; any other value fails the whole request.
enum Opcode : uint8_t {
    kCreateMember = 0xF4,
    kCreateRoleTwo = 0x04,
    kCreateSpecial = 0xB5,
    kSecondSpecial = 0x09,
    kSecondLevelOne = 0x08,
    kSecondOther = 0x48,
    kDeleteMember = 0xD8,
    kDeleteMirror = 0x98,
    kDeleteSpecial = 0x99,
    kFreeDisk = 0x90,
    kSingleEntry = 0x92,
};

using Entry = wire::ListEntry;
// Configure steps through the list by kEntryBytes while wire::ReadListEntry decodes each entry, so
// both must agree on the entry size.
static_assert(wire::kListEntryBytes == kEntryBytes);

bool IsCreate(uint8_t op) { return op == kCreateMember || op == kCreateRoleTwo || op == kCreateSpecial; }
bool IsDelete(uint8_t op) { return op == kDeleteMember || op == kDeleteMirror || op == kDeleteSpecial; }

// The slot is ignored: a member on either part of the disk counts.
bool InVolume(const Volume& volume, uint8_t port)
{
    return std::any_of(volume.members.begin(), volume.members.end(),
                       [port](const VolumeMember& m) { return m.port == port; });
}

// The volume slot whose volume has a member in slot `slot` of disk `port` (in-use volumes and
// single disks), or -1.
int VolumeOnSegment(const Controller& c, uint8_t port, uint8_t slot)
{
    for (int v = 0; v < kVolumeSlots; ++v) {
        const Volume& volume = c.volumes[static_cast<size_t>(v)];
        if (volume.inUse == 0)
            continue;
        for (const VolumeMember& m : volume.members)
            if (m.port == port && m.slot == slot)
                return v;
    }
    return -1;
}

// Free means present, not a spare and in no volume. A disk shown as a volume of its own is not
// free by this test. The range check comes first because the port indexes c.ports.
bool PortIsFree(const Controller& c, uint8_t port)
{
    if (port >= kPortsPerController || !c.ports[port].present || c.ports[port].spareOf >= 0)
        return false;
    for (const Volume& volume : c.volumes)
        if (volume.inUse != 0 && InVolume(volume, port))
            return false;
    return true;
}

// The largest capacity the members can give, in the units of their sizes; 0 means the level cannot
// be built from them. Apart from level 2, which sums the sizes, only the first member's size
// counts. Four members of 59604 units give 3 * 59604 = 178812 at level 5 and 2 * 59604 = 119208 at
// level 1.
uint32_t CapacityByLevel(uint8_t level, const std::vector<VolumeMember>& members)
{
    const auto m = static_cast<uint32_t>(members.size());
    if (m <= 1)
        return 0;
    const uint32_t s = members[0].size;
    switch (level) {
    case 0: return s * m;
    case 1: return m >= 4 ? s * (m / 2) : s;
    case 2: {
        uint32_t sum = 0;
        for (const VolumeMember& member : members)
            sum += member.size;
        return sum;
    }
    case 3:
    case 5: return m <= 2 ? 0 : s * (m - 1);
    case 4: return s;
    default: return 0;
    }
}

// The member counts a level accepts. CreateVolumes asks this before it looks at capacity, so level
// 1 with three members is refused here although CapacityByLevel would give it a size.
bool LevelFits(uint8_t level, size_t members)
{
    switch (level) {
    case 0:
    case 2: return members >= 2;
    case 1: return members == 2 || members == 4;
    case 3:
    case 5: return members >= 3;
    case 4: return members == 2;
    default: return false;
    }
}

// An extent on a disk: inside the disk and clear of every other volume's extent there.
bool ExtentFits(const Controller& c, const VolumeMember& member)
{
    const Port& port = c.ports[member.port];
    // The sum is taken in 64 bits so that a start and size near the 32-bit limit cannot wrap round
    // and pass as a small end.
    const uint64_t end = static_cast<uint64_t>(member.start) + member.size;
    if (member.size == 0 || end > port.disk.capacityUnits)
        return false;
    for (const Volume& volume : c.volumes) {
        if (volume.inUse != 1)
            continue;
        for (const VolumeMember& other : volume.members) {
            if (other.port != member.port)
                continue;
            const uint64_t otherEnd = static_cast<uint64_t>(other.start) + other.size;
            // Extents are half open, so neighbours may touch: with one at 0 to 29802 and another
            // starting at 29802, the test 29802 < 29802 is false and there is no overlap.
            if (member.start < otherEnd && other.start < end)
                return false;
        }
    }
    return true;
}

// The key shared by NameVolume and CreateVolumes, for example "2:1" for port 2, slot 1.
std::string PendingNameKey(uint8_t port, uint8_t slot) { return std::to_string(port) + ":" + std::to_string(slot); }

// Builds a tag of exactly 20 characters: 3 letters, 8 hex digits of the serial, 6 counter digits,
// "V" and 2 slot digits. Serial 0x00C0FFEE, counter 1 and slot 0 give "KRC00C0FFEE000001V00". The
// counter lives in extra, so it goes on counting after a state round trip, and a failed request
// does not use up a value because Configure drops its copy.
std::string MakeTag(Controller& c, int slot)
{
    const int64_t counter = IntField(c.extra, "tagCounter", 0) + 1;
    c.extra["tagCounter"] = counter;
    char tag[32];
    std::snprintf(tag, sizeof(tag), "KRC%08X%06dV%02d", c.serial, static_cast<int>(counter % 1000000), slot);
    return std::string(tag, 20);
}

int FreeVolumeSlot(const Controller& c)
{
    for (int v = 0; v < kVolumeSlots; ++v)
        if (c.volumes[static_cast<size_t>(v)].inUse == 0)
            return v;
    return -1;
}

// A free disk presented as a volume of its own.
bool AddSingleDisk(Controller& c, uint8_t port)
{
    // A disk already shown this way counts as success, without taking a second volume slot.
    for (const Volume& volume : c.volumes)
        if (volume.inUse == kSingleDisk && InVolume(volume, port))
            return true;
    const int slot = FreeVolumeSlot(c);
    if (slot < 0)
        return false;
    Volume& volume = c.volumes[static_cast<size_t>(slot)];
    volume = Volume{};
    volume.inUse = kSingleDisk;
    volume.name = c.ports[port].disk.model;
    volume.tag = MakeTag(c, slot);
    volume.level = 0;
    volume.capacityUnits = c.ports[port].disk.capacityUnits;
    // The one member covers the whole disk from unit 0 in slot 0.
    volume.members = {{port, 0, 0, c.ports[port].disk.capacityUnits, true}};
    volume.hostPort = FreeHostPort(c, slot);
    return true;
}

// One listed entry is enough to remove its whole volume, including members and spares the list
// leaves out. All entries are resolved to controller slots before the first volume is cleared,
// because clearing one would make later lookups of its members fail. The ports of members and
// spares are added to `touched` for the event bits.
bool DeleteVolumes(Controller& c, const std::vector<Entry>& entries, uint8_t option, std::set<uint8_t>& touched)
{
    std::map<uint8_t, int> requestToSlot;  // request volume -> controller slot
    for (const Entry& e : entries) {
        if (!IsDelete(e.opcode))
            continue;
        if (e.port >= kPortsPerController)
            return false;
        int slot = VolumeOnSegment(c, e.port, e.slot);
        if (slot < 0 && c.ports[e.port].spareOf >= 0)
            slot = c.ports[e.port].spareOf;  // a spare listed with its volume
        // Only configured volumes can be deleted; an entry that leads to a lone disk or to nothing
        // fails the request.
        if (slot < 0 || c.volumes[static_cast<size_t>(slot)].inUse != 1)
            return false;
        // The request numbers volumes in its own way, so entries with the same number must all
        // lead to the same controller slot.
        const auto known = requestToSlot.find(e.volume);
        if (known != requestToSlot.end() && known->second != slot)
            return false;
        requestToSlot[e.volume] = slot;
    }
    if (requestToSlot.empty())
        return false;
    for (const auto& [request, slot] : requestToSlot) {
        (void)request;
        Volume& volume = c.volumes[static_cast<size_t>(slot)];
        for (const VolumeMember& m : volume.members)
            touched.insert(m.port);
        // Spares point at the volume by slot number. Left in place, the link would attach them to
        // whatever volume takes that slot next.
        for (uint8_t p = 0; p < kPortsPerController; ++p) {
            if (c.ports[p].spareOf == slot) {
                c.ports[p].spareOf = -1;
                touched.insert(p);
            }
        }
        volume = Volume{};
    }
    // Option 0: the list holds the whole new configuration, so no volume may be left.
    if (option == 0)
        for (const Volume& volume : c.volumes)
            if (volume.inUse == 1)
                return false;
    return true;
}

// Creates one volume per used block, in block order. Each is written to `c` before the next block
// is checked, so later volumes are tested against earlier ones of the same request, and two
// volumes can share the same disks only in different slots with separate extents.
bool CreateVolumes(CommandContext& ctx, Controller& c, const std::vector<Entry>& entries, const uint8_t* list,
                   std::set<uint8_t>& touched)
{
    const auto pendingNames = ctx.runtime.find("pendingNames");
    const json names = pendingNames != ctx.runtime.end() && pendingNames->is_object() ? *pendingNames : json::object();
    bool created = false;
    for (int l = 0; l < kBlocks; ++l) {
        const uint8_t* block = list + kBlocksOffset + l * kBlockBytes;
        std::vector<Entry> mine;
        for (const Entry& e : entries)
            if (IsCreate(e.opcode) && e.volume == l)
                mine.push_back(e);
        if (block[0] != 1) {
            if (!mine.empty())
                return false;  // entries of a volume without its block
            continue;
        }
        const uint8_t level = block[1];
        const uint8_t count = block[2];
        const bool special = block[3] == 1;
        std::vector<VolumeMember> members(count);
        std::vector<bool> seen(count, false);
        std::vector<uint8_t> spares;
        for (const Entry& e : mine) {
            if (e.port >= kPortsPerController || e.slot > 1 || !c.ports[e.port].present)
                return false;
            // Must come before the range check below: a spare carries member index 15, which would
            // otherwise be refused as beyond the member count.
            if (e.opcode == kCreateRoleTwo && e.member == kRoleSpareIndex) {
                spares.push_back(e.port);
                continue;
            }
            // Each member index may appear once, and the special opcode must be used by all
            // members of a special volume and by none of any other.
            if (e.member >= count || seen[e.member] || (e.opcode == kCreateSpecial) != special)
                return false;
            seen[e.member] = true;
            members[e.member] = {e.port, e.slot, e.start, e.size, true};
        }
        // Every index from 0 to count - 1 must have been filled. A count of 0 passes the search
        // but fails LevelFits, so members[0] exists from here on.
        if (std::find(seen.begin(), seen.end(), false) != seen.end() || !LevelFits(level, members.size()))
            return false;
        // A disk shown as a volume of its own gives itself up to the new volume.
        for (Volume& volume : c.volumes)
            if (volume.inUse == kSingleDisk
                && std::any_of(members.begin(), members.end(), [&](const VolumeMember& m) { return InVolume(volume, m.port); }))
                volume = Volume{};
        // Each member needs a disk of its own: a repeated port makes the insert fail. This runs
        // after the lone-disk volumes were cleared, since VolumeOnSegment would still find them.
        std::set<uint8_t> ports;
        for (const VolumeMember& m : members) {
            if (!ports.insert(m.port).second || c.ports[m.port].spareOf >= 0 || VolumeOnSegment(c, m.port, m.slot) >= 0
                || !ExtentFits(c, m))
                return false;
        }
        // The host may ask for less than the members can give, but not for nothing or for more.
        // For level 5 on four members of 59604 units, 1 to 178812 is accepted.
        const uint32_t size = protocol::LoadLe32(block + 12);
        if (size == 0 || size > CapacityByLevel(level, members))
            return false;
        const int slot = FreeVolumeSlot(c);
        if (slot < 0)
            return false;
        Volume& volume = c.volumes[static_cast<size_t>(slot)];
        volume = Volume{};
        volume.inUse = 1;
        volume.level = level;
        volume.state = kNormal;
        volume.capacityUnits = size;
        volume.members = members;
        std::copy(block + 24, block + 32, volume.password.begin());
        // A name sent earlier is found by the position of member 0; without one, slot 0 becomes
        // "Volume 1".
        const std::string key = PendingNameKey(members[0].port, members[0].slot);
        volume.name = names.contains(key) && names[key].is_string() ? names[key].get<std::string>()
                                                                    : "Volume " + std::to_string(slot + 1);
        volume.tag = MakeTag(c, slot);
        if (special)
            volume.extra["special"] = protocol::LoadLe16(block + 10);
        for (const VolumeMember& m : members)
            touched.insert(m.port);
        // Spares are checked once the new volume is in place, so PortIsFree also refuses a port
        // that is one of its members. A spare listed twice fails the second time, when spareOf is
        // already set.
        for (uint8_t port : spares) {
            if (!PortIsFree(c, port))
                return false;
            c.ports[port].spareOf = slot;
            touched.insert(port);
        }
        volume.hostPort = FreeHostPort(c, slot);
        created = true;
    }
    return created;
}

// Every failure returns before ctx.controller is assigned, which is what keeps a refused request
// from changing anything.
void Configure(CommandContext& ctx)
{
    const uint8_t* list = ctx.request + kListOffset;
    const uint8_t option = ctx.RequestByte(12);
    std::vector<Entry> entries;
    bool creates = false;
    bool deletes = false;
    std::vector<uint8_t> freeDisks;
    for (int i = 0; i < kEntries; ++i) {
        const uint8_t* p = list + i * kEntryBytes;
        // An entry whose first byte is zero ends the list; entries behind it are not read.
        if (p[0] == 0)
            break;
        const Entry e = wire::ReadListEntry(p);
        if (IsCreate(e.opcode)) {
            creates = true;
        } else if (IsDelete(e.opcode)) {
            deletes = true;
        } else if (e.opcode == kFreeDisk) {
            freeDisks.push_back(e.port);
        } else {
            // Second-list volumes and the single entry are not carried out by this firmware.
            ctx.Fail(protocol::kStatusBadArgument);
            return;
        }
        entries.push_back(e);
    }
    // Equal flags mean both kinds or neither, so a mixed list and a list of free disks alone are
    // both refused.
    if (creates == deletes) {
        ctx.Fail(protocol::kStatusBadArgument);
        return;
    }

    Controller next = ctx.controller;
    // Taken before the change, because creating a volume may clear the last lone-disk volume and
    // the mode could then no longer be told from `next`.
    const bool singleDiskMode = std::any_of(next.volumes.begin(), next.volumes.end(),
                                            [](const Volume& v) { return v.inUse == kSingleDisk; });
    std::set<uint8_t> touched;
    const bool ok = deletes ? DeleteVolumes(next, entries, option, touched)
                            : CreateVolumes(ctx, next, entries, list, touched);
    if (!ok) {
        ctx.Fail(protocol::kStatusBadArgument);
        return;
    }
    // Free disks the host keeps seeing; with disks shown as volumes of their own, each listed
    // free disk becomes one again. A listed disk that is part of a volume stays as it is.
    for (uint8_t port : freeDisks) {
        if (port >= kPortsPerController) {
            ctx.Fail(protocol::kStatusBadArgument);
            return;
        }
        if (singleDiskMode && PortIsFree(next, port) && !AddSingleDisk(next, port)) {
            ctx.Fail(protocol::kStatusBadArgument);
            return;
        }
    }
    // One bit per affected port: members on ports 0, 1 and 2 give 0x07.
    uint8_t membership = 0;
    for (uint8_t port : touched)
        membership = static_cast<uint8_t>(membership | (1u << port));
    RaiseEventBits(next, kMembershipByte, membership);
    const auto reconfigure = next.extra.find("reconfigure");
    // A negative delay is raised to 0, since the cast to unsigned below would turn it into an
    // enormous wait. With nowMs 5000 and a delay of 2000 the set is ready at 7000. A further
    // configuration overwrites the time and so restarts the wait.
    const int64_t delay = reconfigure == next.extra.end() ? 0 : std::max<int64_t>(0, IntField(*reconfigure, "delayMs", 0));
    next.extra["pendingDriveSet"] = {{"readyAtMs", ctx.nowMs + static_cast<uint64_t>(delay)}};
    ctx.controller = std::move(next);
    // Names no new volume claimed are dropped here too; after a failed request they stay for the
    // next attempt.
    ctx.runtime.erase("pendingNames");
    ctx.MarkChanged();
}

// Only volumes with inUse 1 are renamed. A name aimed at a lone disk is parked instead, ready for
// a volume that takes that disk as its first member.
void NameVolume(CommandContext& ctx)
{
    const uint8_t port = ctx.RequestByte(12);
    const uint8_t slot = ctx.RequestByte(13);
    if (port >= kPortsPerController || slot > 1) {
        ctx.Fail(protocol::kStatusBadArgument);
        return;
    }
    // One byte more than the 32 copied, so a name that fills the field still ends in a zero. A
    // shorter name ends at its first zero byte.
    char text[33] = {};
    std::memcpy(text, ctx.request + 16, 32);
    const std::string name(text);
    for (Volume& volume : ctx.controller.volumes) {
        if (volume.inUse == 1 && !volume.members.empty() && volume.members[0].port == port
            && volume.members[0].slot == slot) {
            volume.name = name;
            ctx.MarkChanged();
            return;
        }
    }
    // Not a volume yet: the name waits for the volume whose first member this is.
    json& names = ctx.runtime["pendingNames"];
    if (!names.is_object())
        names = json::object();
    names[PendingNameKey(port, slot)] = name;
}

}  // namespace

void SetReconfigureDelayMs(Controller& controller, uint32_t delayMs)
{
    controller.extra["reconfigure"] = {{"delayMs", delayMs}};
}

// A set is due once nowMs reaches readyAtMs, equality included. One without a readable unsigned
// time is applied at once rather than staying pending for good.
bool ApplyPendingDriveSets(Scenario& scenario, uint64_t nowMs)
{
    bool changed = false;
    for (size_t c = 0; c < scenario.controllers.size(); ++c) {
        Controller& controller = scenario.controllers[c];
        const auto pending = controller.extra.find("pendingDriveSet");
        if (pending == controller.extra.end())
            continue;
        const auto readyAt = pending->is_object() ? pending->find("readyAtMs") : pending->end();
        if (readyAt != pending->end() && readyAt->is_number_unsigned() && readyAt->get<uint64_t>() > nowMs)
            continue;
        // Removed as it is applied, so the next rescan does not sync the same set again.
        controller.extra.erase("pendingDriveSet");
        changed = true;
        SyncHostDrives(scenario, static_cast<int>(c));
    }
    return changed;
}

void InstallRescanHook()
{
    auto rescanner = std::dynamic_pointer_cast<platform::SimulatedDeviceRescanner>(platform::CurrentDeviceRescanner());
    if (!rescanner)
        return;
    // The provider is looked up on each rescan, not captured, so the hook works on whichever
    // emulator is installed at that moment and does nothing when there is none.
    rescanner->SetHook([] {
        auto provider = std::dynamic_pointer_cast<SimDriveProvider>(platform::CurrentDriveProvider());
        if (!provider || !provider->emulator())
            return;
        const std::shared_ptr<Emulator>& emulator = provider->emulator();
        const uint64_t now = platform::MonotonicMs();
        // Tried on a copy first, so that a rescan with nothing due leaves the live scenario
        // unmodified. Both passes use the same `now`, so time passing in between cannot change
        // what is due.
        Scenario probe = emulator->GetScenario();
        if (!ApplyPendingDriveSets(probe, now))
            return;
        emulator->ModifyScenario([now](Scenario& scenario) { (void)ApplyPendingDriveSets(scenario, now); });
    });
}

void RegisterRaidConfigHandlers(HandlerTable& table)
{
    table.Register(3, 4, Configure);
    table.Register(2, 4, NameVolume);
}

}  // namespace sim
