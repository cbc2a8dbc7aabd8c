#include "RaidRequest.h"

#include <QStringList>

#include <cstring>

#include "VXRaidAPI.h"
#include "VXRaidBlock.h"
#include "VXRaidDefs.h"

bool RaidPasswordBytes(const QString& text, uint8_t out[kRaidPasswordBytes])
{
    std::memset(out, 0, kRaidPasswordBytes);
    if (text.size() > kRaidPasswordBytes || !IsPasswordCharsetText(text))
        return false;
    for (int i = 0; i < text.size(); ++i)
        out[i] = static_cast<uint8_t>(text.at(i).unicode());
    return true;
}

bool RaidPasswordAccepted(const uint8_t typed[kRaidPasswordBytes], const uint8_t volumes[kRaidPasswordBytes],
                          const uint8_t controller[kRaidPasswordBytes])
{
    return std::memcmp(typed, volumes, kRaidPasswordBytes) == 0 ||
           std::memcmp(typed, controller, kRaidPasswordBytes) == 0;
}

bool RaidPasswordOpens(const QString& text, const uint8_t volumes[kRaidPasswordBytes],
                       const uint8_t controller[kRaidPasswordBytes])
{
    uint8_t typed[kRaidPasswordBytes] = {};
    const bool accepted = RaidPasswordBytes(text, typed) && RaidPasswordAccepted(typed, volumes, controller);
    WipeBytes(typed, sizeof(typed));
    return accepted;
}

bool IsSendableCreate(const RAID_VOLUME& plan)
{
    if (plan.nRaidLevel > 6 || plan.nMemberCount < 2 || plan.nMemberCount > kRequestMembers || plan.nSize == 0)
        return false;
    for (int i = 0; i < plan.nMemberCount; ++i) {
        if (plan.nMemberSize[i] == 0 || plan.nMemberPort[i] >= kControllerPorts || plan.nMemberSlot[i] > 1)
            return false;
    }
    return true;
}

bool BuildCreateRequest(const RAID_VOLUME& plan, const uint8_t* password, RAID_VOLUME* out)
{
    std::memset(out, 0, sizeof(*out));
    if (!IsSendableCreate(plan))
        return false;
    *out = plan;
    if (out->nRaidLevel == 6)
        out->nRaidLevel = 1;
    if (password != nullptr)
        std::memcpy(out->szRaidPassword, password, kRaidPasswordBytes);
    else
        std::memset(out->szRaidPassword, 0, sizeof(out->szRaidPassword));
    return true;
}

namespace {

bool SameField(const char* a, const char* b, std::size_t size)
{
    return std::memcmp(a, b, size) == 0;
}

// Appends the disk on `port` to the lists of one volume; false when the lists are full.
bool AppendDisk(const KRC5X_CONTROLLER_INFO& info, uint8_t port, uint8_t slot, uint32_t size, uint32_t start,
                RAID_VOLUME& record, RAID_DELETE_DISKS& disks, int& count)
{
    if (count >= kRequestMembers)
        return false;
    const DISK_INFO& disk = info.disks[port];
    record.nMemberPort[count] = port;
    record.nMemberSlot[count] = slot;
    record.nMemberSize[count] = size;
    record.nMemberStart[count] = start;
    std::memcpy(disks.szDiskModel[count], disk.model, sizeof(disk.model));
    std::memcpy(disks.szDiskSerial[count], disk.serial, sizeof(disk.serial));
    disks.nDiskPort[count] = port;
    disks.nDiskSlot[count] = slot;
    ++count;
    return true;
}

}  // namespace

int BuildDeleteRequest(const KRC5X_CONTROLLER_INFO& info, const uint8_t* volumeSlots, int slotCount,
                       RAID_VOLUME records[kRequestVolumes], RAID_DELETEINFO* deleteInfo, SkippedVolumes* skipped)
{
    std::memset(records, 0, sizeof(RAID_VOLUME) * kRequestVolumes);
    std::memset(deleteInfo, 0, sizeof(*deleteInfo));
    if (skipped != nullptr)
        *skipped = SkippedVolumes{};
    if (volumeSlots == nullptr || slotCount <= 0)
        return 0;
    bool taken[kControllerVolumes] = {};
    int n = 0;
    for (int s = 0; s < slotCount && n < kRequestVolumes; ++s) {
        const uint8_t v = volumeSlots[s];
        if (v >= kControllerVolumes || taken[v])
            continue;
        taken[v] = true;
        const RAID_PORT& volume = info.volumes[v];
        if (volume.inUse != kVolumeInUse)
            continue;
        RAID_VOLUME& record = records[n];
        RAID_DELETE_DISKS& disks = deleteInfo->disks[n];
        int count = 0;
        bool listed[kControllerPorts] = {};
        // Present members on disks that carry volume regions, in entry order.
        const int members = volume.memberCount < kRequestMembers ? volume.memberCount : kRequestMembers;
        for (int j = 0; j < members; ++j) {
            const VOLUME_MEMBER& member = volume.members[j];
            if (member.present == 0 || member.port >= kControllerPorts || member.memberKind > 1 ||
                listed[member.port])
                continue;
            if (info.disks[member.port].portState != kPortStateInVolume)
                continue;
            if (!AppendDisk(info, member.port, member.memberKind, member.size, member.start, record, disks, count))
                break;
            listed[member.port] = true;
        }
        // Then the disks whose spare region is reserved for this volume.
        for (uint8_t p = 0; p < kControllerPorts && count < kRequestMembers; ++p) {
            const DISK_INFO& disk = info.disks[p];
            if (disk.portState != kPortStateInVolume || listed[p])
                continue;
            int slot = -1;
            if (disk.slotAKind == kSlotKindSpare && SameField(disk.slotAName, volume.name, sizeof(volume.name)) &&
                SameField(disk.slotATag, volume.tag, sizeof(volume.tag)))
                slot = 0;
            else if (disk.slotBKind == kSlotKindSpare && SameField(disk.slotBName, volume.name, sizeof(volume.name)) &&
                     SameField(disk.slotBTag, volume.tag, sizeof(volume.tag)))
                slot = 1;
            if (slot < 0)
                continue;
            AppendDisk(info, p, static_cast<uint8_t>(slot), 0, 0, record, disks, count);
            listed[p] = true;
        }
        if (count == 0) {
            std::memset(&record, 0, sizeof(record));
            std::memset(&disks, 0, sizeof(disks));
            if (skipped != nullptr && skipped->count < kRequestVolumes)
                skipped->volumeSlots[skipped->count++] = v;
            continue;
        }
        record.nRaidLevel = volume.level;
        record.nSize = volume.capacity;
        record.nMemberCount = static_cast<uint8_t>(count);
        std::memcpy(deleteInfo->szRaidName[n], volume.name, sizeof(volume.name));
        std::memcpy(deleteInfo->szRaidTag[n], volume.tag, sizeof(volume.tag));
        deleteInfo->nRaidMemberCount[n] = volume.memberCount;
        deleteInfo->nDiskCount[n] = static_cast<uint8_t>(count);
        ++n;
    }
    return n;
}

QString VolumeNames(const KRC5X_CONTROLLER_INFO& info, const uint8_t* volumeSlots, int count)
{
    QStringList names;
    for (int i = 0; i < count && i < kRequestVolumes; ++i) {
        const uint8_t v = volumeSlots[i];
        if (v >= kControllerVolumes)
            continue;
        QString name;
        CVXRaidAPI::BytesToTrimmedString(info.volumes[v].name, name, sizeof(info.volumes[v].name));
        names << QStringLiteral("\"%1\"").arg(name);
    }
    return names.join(QStringLiteral(", "));
}
