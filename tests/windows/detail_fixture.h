// Builders of the records the detail windows and pages read: SMART tables, monitor records and
// controller blocks with volumes and disks.
#pragma once

#include "VXRaidBlock.h"

#include <QString>
#include <QStringList>

#include <cstring>
#include <initializer_list>
#include <string>

struct SmartEntry {
    uint8_t id, current, worst, threshold;
};

// Fills port's 30 SMART entries from the list (the rest stay empty).
inline void SetSmart(CONTROLLER_BLOCK& block, int port, std::initializer_list<SmartEntry> entries)
{
    std::memset(block.smart[port], 0, sizeof block.smart[port]);
    int i = 0;
    for (const SmartEntry& e : entries) {
        SMART_ATTRIBUTE& a = block.smart[port][i++];
        a.id = e.id;
        a.current = e.current;
        a.worst = e.worst;
        a.threshold = e.threshold;
        a.raw[0] = 0xEE;
    }
}

inline void SetText(char* field, size_t size, const std::string& text)
{
    std::memset(field, 0, size);
    std::memcpy(field, text.data(), std::min(size - 1, text.size()));
}

inline void SetModel(CONTROLLER_BLOCK& block, int port, const std::string& model)
{
    SetText(block.controllerInfo.disks[port].model, sizeof block.controllerInfo.disks[port].model, model);
}

inline void SetSerial(CONTROLLER_BLOCK& block, int port, const std::string& serial)
{
    SetText(block.controllerInfo.disks[port].serial, sizeof block.controllerInfo.disks[port].serial, serial);
}

inline HW_MONITOR_INFO MonitorRecord(uint8_t alarms, uint8_t temperature, uint8_t abnormal, uint8_t channels,
                                     uint32_t mv0, uint32_t mv1, uint32_t mv2, uint32_t mv3, uint32_t rpm)
{
    HW_MONITOR_INFO r{};
    r.valid = 1;
    r.alarmBits = alarms;
    r.temperature = temperature;
    r.voltageAbnormal = abnormal;
    r.channelBits = channels;
    const uint32_t mv[4] = {mv0, mv1, mv2, mv3};
    for (int i = 0; i < 4; ++i)
        std::memcpy(&r.millivolts[i], &mv[i], 4);
    std::memcpy(&r.fanRpm, &rpm, 4);
    return r;
}

// A disk on `port` with its port state, model, own port-number byte and bad-sector count.
inline DISK_INFO& AddDisk(CONTROLLER_BLOCK& block, int port, uint8_t state, const std::string& model,
                          uint8_t hostPort, uint16_t badSectors = 0)
{
    DISK_INFO& d = block.controllerInfo.disks[port];
    d = DISK_INFO{};
    SetText(d.model, sizeof d.model, model);
    d.portState = state;
    d.hostPort = hostPort;
    d.errorBits = badSectors;
    return d;
}

struct MemberEntry {
    uint8_t port;
    uint8_t kind = 0;
    bool present = true;
};

// A volume in `slot` with its in-use byte, state, name, tag, port-number byte and member entries.
inline RAID_PORT& AddVolume(CONTROLLER_BLOCK& block, int slot, uint8_t inUse, uint8_t state, const std::string& name,
                            uint8_t hostPort, std::initializer_list<MemberEntry> members,
                            const std::string& tag = "tag")
{
    RAID_PORT& v = block.controllerInfo.volumes[slot];
    v = RAID_PORT{};
    SetText(v.name, sizeof v.name, name);
    SetText(v.tag, sizeof v.tag, tag);
    v.inUse = inUse;
    v.state = state;
    v.hostPort = hostPort;
    int m = 0;
    for (const MemberEntry& member : members) {
        v.members[m].present = member.present ? 1 : 0;
        v.members[m].port = member.port;
        v.members[m].memberKind = member.kind;
        ++m;
    }
    v.memberCount = static_cast<uint8_t>(m);
    return v;
}

// Marks the disk on `port` as a spare of the volume in `slot`, through its slot A or slot B.
inline void MakeSpare(CONTROLLER_BLOCK& block, int port, int slot, bool slotB)
{
    DISK_INFO& d = block.controllerInfo.disks[port];
    const RAID_PORT& v = block.controllerInfo.volumes[slot];
    if (slotB) {
        d.slotBKind = kSlotKindSpare;
        d.slotBVolume = kSpareVolumeIndex;
        std::memcpy(d.slotBName, v.name, sizeof d.slotBName);
        std::memcpy(d.slotBTag, v.tag, sizeof d.slotBTag);
    } else {
        d.slotAKind = kSlotKindSpare;
        d.slotAVolume = kSpareVolumeIndex;
        std::memcpy(d.slotAName, v.name, sizeof d.slotAName);
        std::memcpy(d.slotATag, v.tag, sizeof d.slotATag);
    }
}

// Makes the disk on `port` a member in slot A of the volume in `slot`.
inline void JoinVolume(CONTROLLER_BLOCK& block, int port, int slot)
{
    DISK_INFO& d = block.controllerInfo.disks[port];
    d.slotAKind = 1;
    d.slotAVolume = static_cast<uint8_t>(slot);
}

// A controller with one Normal RAID 1 volume "Mirror" (port-number byte 0) on ports 0 and 1.
inline void MirrorController(CONTROLLER_BLOCK& block)
{
    block = CONTROLLER_BLOCK{};
    AddDisk(block, 0, kPortStateInVolume, "DISK-A", 0);
    AddDisk(block, 1, kPortStateInVolume, "DISK-B", 1);
    JoinVolume(block, 0, 0);
    JoinVolume(block, 1, 0);
    AddVolume(block, 0, kVolumeInUse, kVolumeNormal, "Mirror", 0, {{0}, {1}});
}

// The texts of one column of a table widget, top to bottom; a cell without an item gives "".
// (A template, so that the builds without widgets can include this header too.)
template <typename Table>
QStringList ColumnTexts(const Table* table, int column)
{
    QStringList out;
    for (int row = 0; row < table->rowCount(); ++row)
        out << (table->item(row, column) != nullptr ? table->item(row, column)->text() : QString());
    return out;
}
