// Builders of controller records for the disk-map and page tests: free disks, volumes with their
// members and spare regions, written the way the controller module fills the snapshot.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "transport/krc5x_records.h"

namespace diskmap_test {

struct MemberEntry {
    uint8_t port;
    uint8_t diskSlot;  // 0 slot A, 1 slot B
    uint32_t start;
    uint32_t size;
};

inline void CopyText(char* field, std::size_t width, const char* text)
{
    std::memset(field, 0, width);
    std::strncpy(field, text, width - 1);
}

// A disk in no volume on `port`.
inline DISK_INFO& AddDisk(KRC5X_CONTROLLER_INFO& c, uint8_t port, uint32_t capacity, const char* model = "Corvane CV1000-7K2",
                          uint16_t badSectors = 0)
{
    DISK_INFO& d = c.disks[port];
    CopyText(d.model, sizeof d.model, model);
    CopyText(d.serial, sizeof d.serial, "SN0000");
    d.capacity = capacity;
    d.portState = kPortStateFree;
    d.errorBits = badSectors;
    return d;
}

// Volume slot `slot` over the listed members; each member disk gets port state 2 and the slot
// of its region. Members count from 0 in list order.
inline RAID_PORT& AddVolume(KRC5X_CONTROLLER_INFO& c, uint8_t slot, const char* name, uint8_t level, uint8_t pNumber,
                            std::initializer_list<MemberEntry> members, uint32_t capacity = 0, bool wholeCapacity = true)
{
    RAID_PORT& v = c.volumes[slot];
    CopyText(v.name, sizeof v.name, name);
    CopyText(v.tag, sizeof v.tag, "TAG");
    v.tag[4] = static_cast<char>('0' + slot);
    v.hostPort = pNumber;
    v.inUse = kVolumeInUse;
    v.state = kVolumeNormal;
    v.level = level;
    v.capacity = capacity;
    v.volumeFlag0 = wholeCapacity ? 1 : 0;
    v.rebuildMember = kNoRebuildMember;
    uint8_t j = 0;
    for (const MemberEntry& m : members) {
        VOLUME_MEMBER& e = v.members[j];
        e.present = 1;
        e.memberKind = m.diskSlot;
        e.port = m.port;
        e.start = m.start;
        e.size = m.size;
        DISK_INFO& d = c.disks[m.port];
        d.portState = kPortStateInVolume;
        if (m.diskSlot == 0) {
            d.slotAKind = 1;
            d.slotAVolume = slot;
            d.slotAMember = j;
        } else {
            d.slotBKind = 1;
            d.slotBVolume = slot;
            d.slotBMember = j;
        }
        ++j;
    }
    v.memberCount = j;
    return v;
}

// A spare region in slot `diskSlot` of `port`, reserved for the volume in `volumeSlot` (its name
// and tag copied), or for a volume of the given name that does not exist when volumeSlot > 4.
inline void AddSpare(KRC5X_CONTROLLER_INFO& c, uint8_t port, uint8_t diskSlot, uint8_t volumeSlot, uint32_t start,
                     uint32_t size, const char* lostName = "Gone", bool wholeCapacity = true)
{
    DISK_INFO& d = c.disks[port];
    d.portState = kPortStateInVolume;
    char name[41] = {};
    char tag[21] = {};
    if (volumeSlot < kControllerVolumes) {
        std::memcpy(name, c.volumes[volumeSlot].name, sizeof name);
        std::memcpy(tag, c.volumes[volumeSlot].tag, sizeof tag);
    } else {
        CopyText(name, sizeof name, lostName);
        CopyText(tag, sizeof tag, "LOST");
    }
    if (diskSlot == 0) {
        d.slotAKind = kSlotKindSpare;
        d.slotAVolume = kSpareVolumeIndex;
        std::memcpy(d.slotAName, name, sizeof name);
        std::memcpy(d.slotATag, tag, sizeof tag);
        d.slotAStart = 0;
        d.slotASize = size;
        d.slotAFlag = wholeCapacity ? 1 : 0;
    } else {
        d.slotBKind = kSlotKindSpare;
        d.slotBVolume = kSpareVolumeIndex;
        std::memcpy(d.slotBName, name, sizeof name);
        std::memcpy(d.slotBTag, tag, sizeof tag);
        d.slotBStart = start;
        d.slotBSize = size;
        d.slotBFlag = wholeCapacity ? 1 : 0;
    }
}

}  // namespace diskmap_test
