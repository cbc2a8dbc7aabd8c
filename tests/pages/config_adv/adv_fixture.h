// Controller records for the advanced configuration page's tests, built by hand: free disks,
// volumes with member extents in slot A or slot B, spares.
#pragma once

#include <QString>

#include <cstring>
#include <ostream>
#include <string>

#include "VXRaidBlock.h"
#include "transport/krc5x_records.h"

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace advtest {

inline CONTROLLER_BLOCK EmptyBlock()
{
    CONTROLLER_BLOCK b;
    std::memset(static_cast<void*>(&b), 0, sizeof(b));
    b.controllerInfo.marker = kControllerMarker;
    b.properties.capabilities = 0x0F;  // RAID 0, 1, LARGE, 10, 3, 5, CLONE
    return b;
}

inline void FreeDisk(KRC5X_CONTROLLER_INFO& info, int port, uint32_t capacity, const char* model = nullptr)
{
    DISK_INFO& d = info.disks[port];
    std::memset(&d, 0, sizeof(d));
    const std::string m = model != nullptr ? model : "Disk model " + std::to_string(port);
    std::strncpy(d.model, m.c_str(), sizeof(d.model) - 1);
    const std::string serial = "SN" + std::to_string(port);
    std::strncpy(d.serial, serial.c_str(), sizeof(d.serial) - 1);
    d.capacity = capacity;
    d.portState = kPortStateFree;
}

// Volume slot v in use with `level`, named `name`, tag "TAG<v>", P number 10 + v.
inline RAID_PORT& Volume(KRC5X_CONTROLLER_INFO& info, int v, uint8_t level, const char* name)
{
    RAID_PORT& r = info.volumes[v];
    std::memset(&r, 0, sizeof(r));
    std::strncpy(r.name, name, sizeof(r.name) - 1);
    const std::string tag = "TAG" + std::to_string(v);
    std::strncpy(r.tag, tag.c_str(), sizeof(r.tag) - 1);
    r.inUse = kVolumeInUse;
    r.level = level;
    r.hostPort = static_cast<uint8_t>(10 + v);
    return r;
}

// Member `m` of volume v: an extent of `size` at `start` on `port`, in slot A (kind 0) or B (1).
inline void Member(KRC5X_CONTROLLER_INFO& info, int v, int m, int port, int kind, uint32_t start, uint32_t size)
{
    RAID_PORT& r = info.volumes[v];
    VOLUME_MEMBER& e = r.members[m];
    e.present = 1;
    e.memberKind = static_cast<uint8_t>(kind);
    e.port = static_cast<uint8_t>(port);
    e.start = start;
    e.size = size;
    if (r.memberCount < m + 1)
        r.memberCount = static_cast<uint8_t>(m + 1);
    DISK_INFO& d = info.disks[port];
    d.portState = kPortStateInVolume;
    if (kind == 0) {
        d.slotAKind = 1;
        d.slotAVolume = static_cast<uint8_t>(v);
        d.slotAMember = static_cast<uint8_t>(m);
    } else {
        d.slotBKind = 1;
        d.slotBVolume = static_cast<uint8_t>(v);
        d.slotBMember = static_cast<uint8_t>(m);
    }
}

// A spare of volume v (its name and tag) in slot B of `port`, `size` units at `start`.
inline void SpareInSlotB(KRC5X_CONTROLLER_INFO& info, int port, const RAID_PORT& of, uint32_t start, uint32_t size)
{
    DISK_INFO& d = info.disks[port];
    d.portState = kPortStateInVolume;
    d.slotBKind = kSlotKindSpare;
    d.slotBVolume = kSpareVolumeIndex;
    std::memcpy(d.slotBName, of.name, sizeof(d.slotBName));
    std::memcpy(d.slotBTag, of.tag, sizeof(d.slotBTag));
    d.slotBStart = start;
    d.slotBSize = size;
}

}  // namespace advtest
