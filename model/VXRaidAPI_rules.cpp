// Port, volume and RAID-level rules of the model: which levels a controller offers, which disks
// can take part in a new volume and with how much room, which volumes exist, whether chosen
// volumes share a password, and the volume the basic page builds over all free disks. They read
// only the records they are given (the level list reads the model's snapshot) and reach no
// device. Capacities are 32 MB units in unsigned 32-bit numbers.
//
// Every index found in a record (slot volume, slot member) is checked before it selects
// anything: a slot volume above 4 or a member index above 4 names nothing.

#include "VXRaidAPI.h"

#include <QReadLocker>

#include <algorithm>
#include <cstring>

#include "transport/controller_info.h"

namespace {

enum class SlotUse {
    Empty,    // slot kind 0
    Member,   // a member segment of a volume with two or more members
    Spare,    // slot kind 3: a spare reference
    Invalid,  // anything else
};

struct SlotView {
    uint8_t kind;
    uint8_t volume;
    uint8_t member;
    uint8_t memberKind;  // 0 slot A, 1 slot B
    uint32_t spareStart;
    uint32_t spareSize;
    uint8_t spareFlag;
    const char* spareName;
    const char* spareTag;
};

SlotView Slot(const DISK_INFO& disk, int slot)
{
    if (slot == 0)
        return {disk.slotAKind, disk.slotAVolume, disk.slotAMember, 0, disk.slotAStart, disk.slotASize,
                disk.slotAFlag, disk.slotAName, disk.slotATag};
    return {disk.slotBKind, disk.slotBVolume, disk.slotBMember, 1, disk.slotBStart, disk.slotBSize,
            disk.slotBFlag, disk.slotBName, disk.slotBTag};
}

// The member entry a slot names, when the slot holds a member segment of that volume; the
// present byte is tested only when `testPresent` is set.
const VOLUME_MEMBER* MemberOfSlot(const KRC5X_CONTROLLER_INFO& info, uint8_t port, const SlotView& s,
                                  bool testPresent)
{
    if (s.kind == kSlotKindEmpty || s.kind == kSlotKindSpare)
        return nullptr;
    if (s.volume >= kControllerVolumes || s.member >= kControllerPorts)
        return nullptr;
    const RAID_PORT& v = info.volumes[s.volume];
    if (v.inUse != kVolumeInUse || v.memberCount < 2)
        return nullptr;
    const VOLUME_MEMBER& m = v.members[s.member];
    if (testPresent && m.present == 0)
        return nullptr;
    if (m.port != port || m.memberKind != s.memberKind)
        return nullptr;
    return &m;
}

// What a slot holds, and for a member segment the member entry it names (null otherwise): decided
// once, so that whoever counts the segment uses the entry that made it a member.
struct SlotClass {
    SlotUse use = SlotUse::Empty;
    const VOLUME_MEMBER* member = nullptr;
};

SlotClass ClassifySlot(const KRC5X_CONTROLLER_INFO& info, uint8_t port, const SlotView& s)
{
    if (s.kind == kSlotKindEmpty)
        return {SlotUse::Empty, nullptr};
    if (s.kind == kSlotKindSpare)
        return {SlotUse::Spare, nullptr};
    const VOLUME_MEMBER* member = MemberOfSlot(info, port, s, true);
    return {member != nullptr ? SlotUse::Member : SlotUse::Invalid, member};
}

SlotUse Classify(const KRC5X_CONTROLLER_INFO& info, uint8_t port, const SlotView& s)
{
    return ClassifySlot(info, port, s).use;
}

// The volume slot (from the list of volumes in use) whose name and tag the spare reference
// recorded, byte for byte; 0xFF when none.
uint8_t SpareVolume(const KRC5X_CONTROLLER_INFO& info, const SlotView& s)
{
    for (uint8_t v = 0; v < kControllerVolumes; ++v) {
        const RAID_PORT& volume = info.volumes[v];
        if (volume.inUse != kVolumeInUse)
            continue;
        if (std::memcmp(volume.name, s.spareName, sizeof(volume.name)) == 0 &&
            std::memcmp(volume.tag, s.spareTag, sizeof(volume.tag)) == 0)
            return v;
    }
    return 0xFF;
}

// What a counted slot uses of its disk.
struct CountedSlot {
    uint32_t size = 0;
    uint32_t start = 0;
    uint8_t volume = 0xFF;
    uint8_t member = 0;
    bool flag = false;  // the disk's last unit counts as capacity
};

// A slot classified as a member (its entry `use.member`) or as a spare.
CountedSlot Count(const KRC5X_CONTROLLER_INFO& info, const SlotView& s, const SlotClass& use)
{
    CountedSlot c;
    if (const VOLUME_MEMBER* m = use.member) {
        c.size = m->size;
        c.start = m->start;
        c.volume = s.volume;
        c.member = s.member;
        c.flag = info.volumes[s.volume].volumeFlag0 == 1;
    } else {
        c.size = s.spareSize;
        c.start = s.spareStart;
        c.volume = SpareVolume(info, s);
        c.flag = s.spareFlag == 1;
    }
    return c;
}

// GetPortUsage with the flags of the counted usedSlots, which the basic volume needs too.
struct PortUsage {
    uint32_t free = 0;
    uint8_t usedSlots = 0;
    CountedSlot counted[2];
};

PortUsage ComputePortUsage(const KRC5X_CONTROLLER_INFO& info, uint8_t port)
{
    PortUsage u;
    if (port >= kControllerPorts)
        return u;
    const DISK_INFO& disk = info.disks[port];
    if (disk.portState == kPortStateFree) {
        u.free = disk.capacity;
        return u;
    }
    if (disk.portState != kPortStateInVolume)
        return u;

    const SlotView a = Slot(disk, 0);
    const SlotView b = Slot(disk, 1);
    const SlotClass classA = ClassifySlot(info, port, a);
    const SlotClass classB = ClassifySlot(info, port, b);
    const SlotUse useA = classA.use;
    const SlotUse useB = classB.use;
    uint64_t used = 0;
    bool flag = true;
    if (useA != SlotUse::Empty) {
        if (useA == SlotUse::Invalid) {
            // A single disk shown as a volume leaves the whole disk to a new volume.
            const bool single = a.volume < kControllerVolumes && info.volumes[a.volume].inUse == kVolumeSingleDisk;
            u.free = single ? disk.capacity : 0;
            return u;
        }
        u.usedSlots |= 1;
        u.counted[0] = Count(info, a, classA);
        used = u.counted[0].size;
        flag = u.counted[0].flag;
        if (useB != SlotUse::Empty) {
            if (useB == SlotUse::Invalid)
                return u;
            u.usedSlots |= 2;
            u.counted[1] = Count(info, b, classB);
            used += u.counted[1].size;
            flag = flag && u.counted[1].flag;
        }
    } else {
        if (useB == SlotUse::Empty || useB == SlotUse::Invalid)
            return u;
        u.usedSlots |= 2;
        u.counted[1] = Count(info, b, classB);
        used = u.counted[1].size;
        flag = u.counted[1].flag;
    }
    // Segments larger than the disk (a record out of step) leave nothing, not a wrapped count.
    uint32_t free = used >= disk.capacity ? 0 : static_cast<uint32_t>(disk.capacity - used);
    if (free != 0 && !flag)
        free -= 1;
    u.free = free;
    return u;
}

}  // namespace

int CVXRaidAPI::GetSupportedRaidLevels(int ctrl, uint8_t levels[7]) const
{
    if (levels == nullptr || ctrl < 0 || ctrl >= kMaxControllers)
        return 0;
    uint32_t flags = 0;
    {
        QReadLocker lock(&snapshotLock);
        flags = controllerBlocks[ctrl].properties.capabilities;
    }
    int n = 0;
    if ((flags & kCapRaid0Raid1Large) != 0) {
        levels[n++] = 0;
        levels[n++] = 1;
        levels[n++] = 2;
    }
    if ((flags & kCapRaid3Raid5) != 0) {
        levels[n++] = 3;
        if ((flags & kCapClone) != 0)
            levels[n++] = 4;
        levels[n++] = 5;
    } else if ((flags & kCapClone) != 0) {
        levels[n++] = 4;
    }
    if ((flags & kCapRaid10) != 0)
        levels[n++] = 6;
    return n;
}

int CVXRaidAPI::GetFreePorts(const CONTROLLER_BLOCK* block, FREE_PORT_LIST* out)
{
    FREE_PORT_LIST list{};
    const int n = block != nullptr ? ListFreePorts(&block->controllerInfo, block->properties.capabilities, &list) : 0;
    if (out != nullptr)
        *out = list;
    return n;
}

int CVXRaidAPI::GetActivePorts(const KRC5X_CONTROLLER_INFO* info, ACTIVE_PORT_LIST* out)
{
    if (info == nullptr)
        return 0;
    uint8_t ports[kControllerPorts] = {};
    const int n = std::clamp(ListActivePorts(info, ports), 0, kControllerPorts);
    if (out != nullptr) {
        for (int i = 0; i < n; ++i) {
            const uint8_t p = ports[i] < kControllerPorts ? ports[i] : 0;
            out->disks[i] = info->disks[p];
            out->ports[i] = p;
        }
    }
    return n;
}

int CVXRaidAPI::GetVolumes(const KRC5X_CONTROLLER_INFO* info, VOLUME_LIST* out)
{
    if (info == nullptr)
        return 0;
    uint8_t found[kControllerVolumes] = {};
    const int n = std::clamp(ListVolumes(info, found), 0, kControllerVolumes);
    if (out != nullptr) {
        for (int i = 0; i < n; ++i) {
            const uint8_t v = found[i] < kControllerVolumes ? found[i] : 0;
            out->volumes[i] = info->volumes[v];
            out->volumeSlots[i] = v;
        }
    }
    return n;
}

uint32_t CVXRaidAPI::GetPortUsage(const KRC5X_CONTROLLER_INFO* info, uint8_t port, uint8_t* usedSlots,
                                  uint32_t usedSize[2], uint32_t usedStart[2], uint8_t volume[2], uint8_t member[2])
{
    PortUsage u;
    if (info != nullptr)
        u = ComputePortUsage(*info, port);
    if (usedSlots != nullptr)
        *usedSlots = u.usedSlots;
    for (int i = 0; i < 2; ++i) {
        const bool counted = (u.usedSlots & (1 << i)) != 0;
        if (usedSize != nullptr)
            usedSize[i] = counted ? u.counted[i].size : 0;
        if (usedStart != nullptr)
            usedStart[i] = counted ? u.counted[i].start : 0;
        if (volume != nullptr)
            volume[i] = counted ? u.counted[i].volume : 0xFF;
        if (member != nullptr)
            member[i] = counted ? u.counted[i].member : 0;
    }
    return u.free;
}

uint32_t CVXRaidAPI::GetPortFreeSize(const KRC5X_CONTROLLER_INFO* info, uint8_t port, uint32_t* usedSlots,
                                     uint8_t volume[2])
{
    if (usedSlots != nullptr)
        *usedSlots = 0;
    if (volume != nullptr)
        volume[0] = volume[1] = 0xFF;
    if (info == nullptr || port >= kControllerPorts)
        return 0;
    const DISK_INFO& disk = info->disks[port];
    const uint32_t capacity = disk.capacity;
    if (disk.portState == kPortStateFree)
        return capacity;
    if (disk.portState != kPortStateInVolume)
        return 0;

    uint32_t bits = 0;
    bool flag = true;
    auto count = [&](int i, const SlotView& s, SlotUse use) {
        bits |= 1u << i;
        if (use == SlotUse::Spare) {
            if (volume != nullptr)
                volume[i] = SpareVolume(*info, s);
            flag = flag && s.spareFlag == 1;
        } else {
            flag = flag && info->volumes[s.volume].volumeFlag0 == 1;
        }
    };
    const SlotView a = Slot(disk, 0);
    const SlotView b = Slot(disk, 1);
    const SlotUse useA = Classify(*info, port, a);
    const SlotUse useB = Classify(*info, port, b);
    if (useA != SlotUse::Empty) {
        if (useA == SlotUse::Invalid)
            return capacity;
        count(0, a, useA);
        if (useB != SlotUse::Empty && useB != SlotUse::Invalid)
            count(1, b, useB);
    } else {
        if (useB == SlotUse::Empty || useB == SlotUse::Invalid)
            return capacity;
        count(1, b, useB);
    }
    if (usedSlots != nullptr)
        *usedSlots = bits;
    if (flag)
        return capacity;
    return capacity > 1 ? capacity - 1 : capacity;
}

void CVXRaidAPI::GetPortMemberFlags(const KRC5X_CONTROLLER_INFO* info, uint8_t port, uint8_t* flags)
{
    if (flags == nullptr)
        return;
    *flags = 0;
    if (info == nullptr || port >= kControllerPorts)
        return;
    const DISK_INFO& disk = info->disks[port];
    for (int i = 0; i < 2; ++i) {
        if (MemberOfSlot(*info, port, Slot(disk, i), false) != nullptr)
            *flags |= static_cast<uint8_t>(1 << i);
    }
}

bool CVXRaidAPI::GetVolumesPassword(const KRC5X_CONTROLLER_INFO* info, const int* volumes, int count,
                                    bool* hasPassword, uint8_t password[8])
{
    if (info == nullptr)
        return false;
    const int considered = count > 0 ? count : kControllerVolumes;
    const uint8_t* reference = nullptr;
    bool has = false;
    for (int i = 0; i < considered; ++i) {
        int slot = i;
        if (count > 0) {
            if (volumes == nullptr)
                return false;
            slot = volumes[i];
            if (slot < 0 || slot >= kControllerVolumes)
                continue;  // names no volume
        }
        const RAID_PORT& v = info->volumes[slot];
        if (v.inUse != kVolumeInUse || v.memberCount < 2)
            continue;
        if (reference == nullptr)
            reference = v.password;
        else if (std::memcmp(reference, v.password, sizeof(v.password)) != 0)
            return false;
        if (v.password[0] != 0)
            has = true;
    }
    if (hasPassword != nullptr)
        *hasPassword = has;
    if (has && password != nullptr)
        std::memcpy(password, reference, 8);
    return true;
}

bool CVXRaidAPI::FindPortInState7(const KRC5X_CONTROLLER_INFO* info, uint8_t* port)
{
    if (port != nullptr)
        *port = 0xFF;
    if (info == nullptr)
        return false;
    for (uint8_t p = 0; p < kControllerPorts; ++p) {
        if (info->disks[p].portState == 7) {
            if (port != nullptr)
                *port = p;
            return true;
        }
    }
    return false;
}

bool CVXRaidAPI::BuildBasicVolume(const CONTROLLER_BLOCK* block, int level, RAID_VOLUME* out)
{
    if (block == nullptr || out == nullptr || level < 0 || level > 6)
        return false;
    FREE_PORT_LIST list{};
    const int n = std::min(GetFreePorts(block, &list), kControllerPorts);
    if (n < 2)
        return false;

    std::memset(out, 0, sizeof(*out));
    const KRC5X_CONTROLLER_INFO& info = block->controllerInfo;
    int m = 0;
    uint32_t smallest = 0;
    for (int i = 0; i < n; ++i) {
        const uint8_t p = list.ports[i];
        if (p >= kControllerPorts)
            continue;
        const PortUsage u = ComputePortUsage(info, p);
        const uint32_t s = u.free;
        if (s <= 32 || u.usedSlots == 3)
            continue;
        uint8_t kind = 0;
        uint32_t start = 0;
        uint32_t size = 0;
        if (u.usedSlots == 0) {
            size = s - 1;
        } else if (u.usedSlots == 1) {
            // The member becomes the disk's second segment, one unit short of the room the disk
            // would have without a held-back unit.
            kind = 1;
            start = u.counted[0].size;
            size = u.counted[0].flag ? s - 1 : s;
        } else {
            const uint64_t end = static_cast<uint64_t>(u.counted[1].start) + u.counted[1].size;
            if (info.disks[p].capacity <= end)
                continue;
            size = u.counted[1].start;  // the room in front of slot B
        }
        out->nMemberPort[m] = p;
        out->nMemberSlot[m] = kind;
        out->nMemberStart[m] = start;
        out->nMemberSize[m] = size;
        if (m == 0 || size < smallest)
            smallest = size;
        ++m;
    }
    out->nMemberCount = static_cast<uint8_t>(m);
    if (m < 2)
        return false;

    if ((m % 2) == 1 && (level == 1 || level == 6)) {
        --m;
        out->nMemberPort[m] = 0;
        out->nMemberSlot[m] = 0;
        out->nMemberStart[m] = 0;
        out->nMemberSize[m] = 0;
        out->nMemberCount = static_cast<uint8_t>(m);
        smallest = out->nMemberSize[0];
        for (int i = 1; i < m; ++i) {
            const uint32_t size = out->nMemberSize[i];  // a packed field: by value, not by reference
            if (size < smallest)
                smallest = size;
        }
        for (int i = 0; i < m; ++i)
            out->nMemberSize[i] = smallest;
    } else if (level != 2) {
        for (int i = 0; i < m; ++i)
            out->nMemberSize[i] = smallest;
    }
    if (level == 1 && m != 2)
        return false;
    if (level == 6 && (m < 4 || (m % 2) != 0))
        return false;
    out->nRaidLevel = static_cast<uint8_t>(level);
    out->nSize = VolumeCapacityByLevel(out);
    return true;
}
