/*
 * Works out, from controller records already in memory, what a disk port holds and how its
 * membership changed. SlotSegment is the common test: a disk slot and a volume member must name
 * each other before the slot counts as a segment, and callers choose the in-use test and the
 * member count it applies. Spare references bypass it and are matched by volume name and tag.
 * ComparePortMembership also reads and changes the spare event fields of g_transport, so its
 * answer depends on more than its arguments.
 */
#include "transport/port_relations.h"

#include <cstring>

#include "transport/module_state.h"

namespace {

enum class InUseTest {
    Exactly1,    // the in-use byte is 1
    AtMost3,     // the in-use byte is at most 3
};

struct Segment {
    uint8_t volume = 0;
    uint8_t member = 0;
};

bool VolumeInUse(const RAID_PORT& volume, InUseTest test)
{
    // AtMost3 also accepts an in-use byte of 0, so for such a volume the member count test in
    // SlotSegment still has to decide.
    return test == InUseTest::Exactly1 ? volume.inUse == kVolumeInUse : volume.inUse <= 3;
}

// Whether slot `slot` (0 = A, 1 = B) of `port` holds a segment: a non-empty slot naming a volume
// that passes the in-use test and has more than `minMembers` members, whose member named by the
// slot has this port and this slot's member kind.
bool SlotSegment(const KRC5X_CONTROLLER_INFO& info, uint8_t port, int slot, InUseTest test, uint8_t minMembers,
                 Segment* out)
{
    if (port >= kControllerPorts)
        return false;
    const DISK_INFO& disk = info.disks[port];
    const uint8_t kind = slot == 0 ? disk.slotAKind : disk.slotBKind;
    const uint8_t v = slot == 0 ? disk.slotAVolume : disk.slotBVolume;
    const uint8_t m = slot == 0 ? disk.slotAMember : disk.slotBMember;
    // These bounds come before any indexing, because v and m are raw record bytes. The member
    // index is held to the five entries looked up here, not to the volume's memberCount.
    if (kind == kSlotKindEmpty || v >= kControllerVolumes || m >= 5)
        return false;
    const RAID_PORT& volume = info.volumes[v];
    // With minMembers 1 a one-member volume is turned down; with 0 it passes and only a volume
    // without members fails.
    if (!VolumeInUse(volume, test) || volume.memberCount <= minMembers)
        return false;
    const VOLUME_MEMBER& member = volume.members[m];
    // The member must point back at this port and slot (memberKind 0 for A, 1 for B), so a slot
    // left naming a member that now sits on another port is no segment.
    if (member.port != port || member.memberKind != static_cast<uint8_t>(slot))
        return false;
    if (out != nullptr) {
        out->volume = v;
        out->member = m;
    }
    return true;
}

// Stops at 0 instead of wrapping: 100 less 150 gives 0, not a huge unsigned capacity.
uint32_t ClampedSub(uint32_t a, uint32_t b) { return a > b ? a - b : 0; }

bool VolumeHasIdentity(const KRC5X_CONTROLLER_INFO& info, uint8_t v, const char* name, const char* tag)
{
    // The index test must stay first, since it guards the array access; callers pass unchecked
    // slot bytes as v.
    return v < kControllerVolumes && SameVolumeIdentity(info.volumes[v].name, info.volumes[v].tag, name, tag);
}

}  // namespace

bool SameVolumeIdentity(const char* nameA, const char* tagA, const char* nameB, const char* tagB)
{
    // Bytes after a terminator count too, so equal texts with different padding are different
    // identities. Both buffers must be readable for the full 40 and 20 bytes.
    return std::memcmp(nameA, nameB, 40) == 0 && std::memcmp(tagA, tagB, 20) == 0;
}

uint32_t GetPortFreeCapacity(const KRC5X_CONTROLLER_INFO* info, uint8_t port, uint8_t* slotBits, uint32_t sizes[2],
                             uint32_t starts[2], uint8_t volumes[2], uint8_t members[2])
{
    if (slotBits != nullptr)
        *slotBits = 0;
    for (int i = 0; i < 2; ++i) {
        if (sizes != nullptr)
            sizes[i] = 0;
        if (starts != nullptr)
            starts[i] = 0;
        if (volumes != nullptr)
            volumes[i] = 0;
        if (members != nullptr)
            members[i] = 0;
    }
    if (info == nullptr || port >= kControllerPorts)
        return 0;
    const DISK_INFO& disk = info->disks[port];
    // A free port offers its whole disk without a look at the slots, and the outputs stay zero.
    if (disk.portState == kPortStateFree)
        return disk.capacity;
    if (disk.portState != kPortStateInVolume)
        return 0;

    // Returns the size as well as storing it, so the subtraction below works even when the caller
    // passes no sizes array.
    auto record = [&](int i, const Segment& s) {
        const VOLUME_MEMBER& member = info->volumes[s.volume].members[s.member];
        if (sizes != nullptr)
            sizes[i] = member.size;
        if (starts != nullptr)
            starts[i] = member.start;
        if (volumes != nullptr)
            volumes[i] = s.volume;
        if (members != nullptr)
            members[i] = s.member;
        return member.size;
    };
    Segment a;
    Segment b;
    const bool hasA = SlotSegment(*info, port, 0, InUseTest::Exactly1, 1, &a);
    const bool hasB = SlotSegment(*info, port, 1, InUseTest::Exactly1, 1, &b);
    // Example: capacity 1000 with a segment of 300 in slot A and 200 in slot B leaves 500, with
    // slot bits 3.
    uint32_t free = disk.capacity;
    if (hasA) {
        free = ClampedSub(free, record(0, a));
        if (slotBits != nullptr)
            *slotBits |= 0x01;
    }
    if (hasB) {
        free = ClampedSub(free, record(1, b));
        if (slotBits != nullptr)
            *slotBits |= 0x02;
    }
    return free;
}

void GetPortMemberFlags(const KRC5X_CONTROLLER_INFO* info, uint8_t port, uint8_t* flags)
{
    if (flags == nullptr)
        return;
    *flags = 0;
    if (info == nullptr || port >= kControllerPorts)
        return;
    const DISK_INFO& disk = info->disks[port];
    // Segments are tested before the port state, so they set their bits in any state; the spare
    // references below count only for a port in a volume.
    if (SlotSegment(*info, port, 0, InUseTest::AtMost3, 0, nullptr))
        *flags |= 0x01;
    if (SlotSegment(*info, port, 1, InUseTest::AtMost3, 0, nullptr))
        *flags |= 0x02;
    if (disk.portState != kPortStateInVolume)
        return;
    // A spare slot holds kSpareVolumeIndex instead of the position of its volume, so the volume
    // has to be searched for by name and tag.
    for (uint8_t v = 0; v < kControllerVolumes; ++v) {
        if (disk.slotAKind == kSlotKindSpare && disk.slotAVolume == kSpareVolumeIndex
            && VolumeHasIdentity(*info, v, disk.slotAName, disk.slotATag))
            *flags |= 0x01;
        if (disk.slotBKind == kSlotKindSpare && disk.slotBVolume == kSpareVolumeIndex
            && VolumeHasIdentity(*info, v, disk.slotBName, disk.slotBTag))
            *flags |= 0x02;
    }
}

bool ComparePortMembership(const KRC5X_CONTROLLER_INFO* fresh, uint8_t a, const KRC5X_CONTROLLER_INFO* stored,
                           uint8_t b, uint8_t volumes[2], uint8_t* slotBits, uint8_t codes[2])
{
    uint8_t vol[2] = {0, 0};
    uint8_t code[2] = {0, 0};
    uint8_t bits = 0;
    bool result = false;
    // Every exit goes through here, so the optional outputs are written even for rejected input,
    // where they are all zero.
    auto finish = [&](bool r) {
        if (volumes != nullptr) {
            volumes[0] = vol[0];
            volumes[1] = vol[1];
        }
        if (codes != nullptr) {
            codes[0] = code[0];
            codes[1] = code[1];
        }
        if (slotBits != nullptr)
            *slotBits = bits;
        return r;
    };
    if (fresh == nullptr || stored == nullptr || a >= kControllerPorts || b >= kControllerPorts)
        return finish(false);
    const KRC5X_CONTROLLER_INFO& n = *fresh;
    const KRC5X_CONTROLLER_INFO& o = *stored;
    const DISK_INFO& nd = n.disks[a];
    const DISK_INFO& od = o.disks[b];
    // The stored record is read at two ports: od is the counterpart the caller chose, odSame the
    // same port number as in the fresh record. Only the spare takeover test uses odSame.
    const DISK_INFO& odSame = o.disks[a];

    Segment s;
    // Slot A yields at most one event. The first branch whose condition holds is the only one
    // tried, even when its inner test then reports nothing.
    if (nd.slotAKind == kSlotKindSpare && nd.slotAVolume == kSpareVolumeIndex && od.slotAKind == kSlotKindEmpty) {
        // A spare was named on this disk.
        for (uint8_t v = 0; v < kControllerVolumes; ++v) {
            if (VolumeHasIdentity(n, v, nd.slotAName, nd.slotATag) && g_transport.spareEventCode == 2 * a) {
                code[0] = kEventDiskPlugged;
                // This reports kSpareVolumeIndex from the slot, not the index v of the volume that
                // matched.
                vol[0] = nd.slotAVolume;
                bits |= 0x01;
                result = true;
                g_transport.spareEventCode = 0;
                g_transport.spareEventArmed = 1;
                break;
            }
        }
    } else if (nd.slotAKind == 2 && nd.portState == kPortStateInVolume && odSame.portState == kPortStateInVolume
               && odSame.slotAKind == kSlotKindSpare && odSame.slotAVolume == kSpareVolumeIndex) {
        // The spare took over a member of its volume.
        const uint8_t e = nd.slotAVolume;
        // Also rejects an e outside the volume table, which has not been checked before this
        // point.
        if (VolumeHasIdentity(n, e, odSame.slotAName, odSame.slotATag)) {
            code[0] = kEventMemberInRebuilding;
            vol[0] = e;
            bits |= 0x01;
            result = true;
        }
    } else if (SlotSegment(n, a, 0, InUseTest::Exactly1, 0, &s)) {
        // Joined a volume, unless it is the one the stored slot named.
        const uint8_t e = s.volume;
        const uint8_t l = od.slotAVolume;
        // Compared by identity, not index: a volume that moved from index 0 to 2 between the
        // records is no join. A stored index outside the table counts as a different volume.
        if (!(l < kControllerVolumes
              && SameVolumeIdentity(n.volumes[e].name, n.volumes[e].tag, o.volumes[l].name, o.volumes[l].tag))) {
            code[0] = kEventDiskJoinedVolume;
            vol[0] = e;
            bits |= 0x01;
            result = true;
        }
    } else if (SlotSegment(o, b, 0, InUseTest::Exactly1, 0, &s)) {
        code[0] = kEventDiskLeftVolume;
        // For a departure the index refers to the stored record, while for a join it refers to the
        // fresh one.
        vol[0] = s.volume;
        bits |= 0x01;
        result = true;
    }

    // Slot B is judged independently of slot A and has no spare cases. Where it adds no event, the
    // result of slot A is returned unchanged.
    if (SlotSegment(n, a, 1, InUseTest::Exactly1, 0, &s)) {
        const uint8_t g = s.volume;
        const uint8_t oIndex = od.slotBVolume;
        if (oIndex < kControllerVolumes
            && SameVolumeIdentity(n.volumes[g].name, n.volumes[g].tag, o.volumes[oIndex].name, o.volumes[oIndex].tag))
            return finish(result);
        code[1] = kEventDiskJoinedVolume;
        vol[1] = g;
        bits |= 0x02;
        return finish(true);
    }
    if (SlotSegment(o, b, 1, InUseTest::Exactly1, 0, &s)) {
        code[1] = kEventDiskLeftVolume;
        vol[1] = s.volume;
        bits |= 0x02;
        return finish(true);
    }
    return finish(result);
}
