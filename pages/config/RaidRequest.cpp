/*
 * Turns a page's choices and a controller block into the records of one create or delete request.
 * BuildRequest branches by type: a create is planned from the block, checked and copied into
 * record 0; a delete must pass the password test and then gets one record per volume, listing its
 * disks. BasisOfRequest captures the result as raw bytes, with masks of the ports and volumes
 * concerned and a function that repeats the same build on another block. The choices and the built
 * request wipe their password-bearing fields when destroyed.
 */
#include "RaidRequest.h"

#include <QStringList>

#include <algorithm>
#include <cstring>
#include <memory>

#include "AdvSelection.h"
#include "ConfigureRaidThread.h"
#include "VXRaidAPI.h"
#include "VXRaidBlock.h"
#include "VXRaidDefs.h"

bool RaidPasswordBytes(const QString& text, uint8_t out[kRaidPasswordBytes])
{
    // Zeroed before the checks, so a refused text leaves no old bytes behind. A shorter text stays
    // padded with zeros, which the full-width comparison relies on; a text that fills the field
    // has no terminator.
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
    // The whole field is compared, so a prefix does not match: abc against abcd differs in the
    // fourth byte, 0 against d. Either of the two passwords is enough.
    return std::memcmp(typed, volumes, kRaidPasswordBytes) == 0 ||
           std::memcmp(typed, controller, kRaidPasswordBytes) == 0;
}

bool RaidPasswordOpens(const QString& text, const uint8_t volumes[kRaidPasswordBytes],
                       const uint8_t controller[kRaidPasswordBytes])
{
    uint8_t typed[kRaidPasswordBytes] = {};
    // The comparison runs only after a successful conversion. Both outcomes pass the wipe below,
    // so the typed copy does not outlive the call.
    const bool accepted = RaidPasswordBytes(text, typed) && RaidPasswordAccepted(typed, volumes, controller);
    WipeBytes(typed, sizeof(typed));
    return accepted;
}

// Looks only at the first nMemberCount entries; the bound on that count is tested before the loop,
// which keeps the indexes inside the member arrays.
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

// plan and out must be different objects, because out is zeroed before plan is read; after false
// it stays zero. A password, when given, must have kRaidPasswordBytes readable bytes, and it
// replaces whatever the plan's field held.
bool BuildCreateRequest(const RAID_VOLUME& plan, const uint8_t* password, RAID_VOLUME* out)
{
    std::memset(out, 0, sizeof(*out));
    if (!IsSendableCreate(plan))
        return false;
    *out = plan;
    // A plan of level 6 goes out as level 1. This comes after the check and, for an advanced plan,
    // after its capacity was worked out, so both of those saw level 6.
    if (out->nRaidLevel == 6)
        out->nRaidLevel = 1;
    if (password != nullptr)
        std::memcpy(out->szRaidPassword, password, kRaidPasswordBytes);
    else
        std::memset(out->szRaidPassword, 0, sizeof(out->szRaidPassword));
    return true;
}

namespace {

// Compares every byte of the field, including any that follow a terminator.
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
    // The port is used as an index unchecked; both callers have tested it against
    // kControllerPorts. Record and disk list share the index, so entry k of each describes the
    // same disk.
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

// Returns the number of records filled, without gaps. Out-of-range, repeated and unused slots are
// passed over silently; only a volume in use with no disk to list goes to skipped. For slots 0, 1,
// 0 where volume 0 has no such disk, 0 is skipped, 1 takes record 0, the second 0 is ignored and
// the result is 1.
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
            // memberKind becomes nMemberSlot, so only 0 and 1 may pass. listed keeps a port from
            // being entered twice, here and in the spare search below.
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
            // A spare counts for this volume only when name and tag both match. Region A gives
            // slot 0 and is tried first, region B gives slot 1, so a disk gets one entry at most.
            int slot = -1;
            if (disk.slotAKind == kSlotKindSpare && SameField(disk.slotAName, volume.name, sizeof(volume.name)) &&
                SameField(disk.slotATag, volume.tag, sizeof(volume.tag)))
                slot = 0;
            else if (disk.slotBKind == kSlotKindSpare && SameField(disk.slotBName, volume.name, sizeof(volume.name)) &&
                     SameField(disk.slotBTag, volume.tag, sizeof(volume.tag)))
                slot = 1;
            if (slot < 0)
                continue;
            // Spares are entered with size and start 0. The result needs no test, because the loop
            // condition has already made sure of a free entry.
            AppendDisk(info, p, static_cast<uint8_t>(slot), 0, 0, record, disks, count);
            listed[p] = true;
        }
        // n is not raised here, so the next volume uses the same entry of both lists.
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
        // The two counts can differ: this one is the controller's own member count, the next one
        // the disks listed above. A volume of three members with one absent and no spare gives 3
        // and 2.
        deleteInfo->nRaidMemberCount[n] = volume.memberCount;
        deleteInfo->nDiskCount[n] = static_cast<uint8_t>(count);
        ++n;
    }
    return n;
}

// Names at most kRequestVolumes volumes, each in quotes and joined by commas; slots out of range
// are left out.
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

RequestChoices::~RequestChoices()
{
    WipeBytes(passwordBytes, sizeof(passwordBytes));
}

// A create's record carries the password. The wipe also reaches the temporaries with which
// BuildRequest resets its output and the local request of the rebuild function.
BuiltRequest::~BuiltRequest()
{
    WipeBytes(records, sizeof(records));
    WipeBytes(&deleteInfo, sizeof(deleteInfo));
}

namespace {

// ModeForType answers 2 for any type but 1 and 3, so an unknown type would count as a delete here;
// BuildRequest refuses such a type.
bool IsCreateType(int type)
{
    return ConfigureRaidThread::ModeForType(type) == 1;
}

// The typed password of a delete opens the volumes it deletes (or they carry none).
bool DeletePasswordOpens(const RequestChoices& choices, const KRC5X_CONTROLLER_INFO& info, const int* volumeList, int n)
{
    bool protectedVolumes = false;
    uint8_t common[kRaidPasswordBytes] = {};
    if (!CVXRaidAPI::GetVolumesPassword(&info, volumeList, n, &protectedVolumes, common))
        return false;
    // Unprotected volumes open without a typed password. Otherwise one must have been given, and
    // it must equal the volumes' password or the controller's own.
    const bool opens =
        !protectedVolumes || (choices.password && RaidPasswordAccepted(choices.passwordBytes, common, info.password));
    WipeBytes(common, sizeof(common));
    return opens;
}

// Plans afresh from the block given, so a choice that no longer fits, such as a port not free any
// more, makes it return false. The plan may then be half filled; the caller wipes it.
bool BuildAdvancedPlan(const RequestChoices& choices, const CONTROLLER_BLOCK& block, RAID_VOLUME* plan)
{
    std::memset(plan, 0, sizeof(*plan));
    const int n = choices.memberCount;
    // Tested before the level is narrowed to a byte: 256 would otherwise turn into 0 and pass for
    // a valid level.
    if (choices.level < 0 || choices.level > 6 || n < 2 || n > kRequestMembers)
        return false;
    FREE_PORT_LIST free{};
    // The count serves as the end of the search range in free.ports, so it is kept within the
    // array.
    const int freeCount = std::clamp(CVXRaidAPI::GetFreePorts(&block, &free), 0, kControllerPorts);
    const KRC5X_CONTROLLER_INFO& info = block.controllerInfo;
    plan->nRaidLevel = static_cast<uint8_t>(choices.level);
    for (int j = 0; j < n; ++j) {
        const uint8_t port = choices.memberPorts[j];
        if (port >= kControllerPorts || std::find(free.ports, free.ports + freeCount, port) == free.ports + freeCount)
            return false;
        // Where the page put the member when its disk was ticked.
        const advsel::Place place = advsel::PlaceOnDisk(info, port);
        if (place.usage == 3)
            return false;
        // The size is the page's, the room is this block's: a disk that has lost room since the
        // choice fails here. Using exactly all the room is allowed.
        if (choices.memberSizes[j] == 0 || choices.memberSizes[j] > place.room)
            return false;
        plan->nMemberPort[j] = port;
        plan->nMemberSlot[j] = place.kind;
        plan->nMemberStart[j] = place.start;
        plan->nMemberSize[j] = choices.memberSizes[j];
    }
    plan->nMemberCount = static_cast<uint8_t>(n);
    // Computed last, since it works on the plan with its level and members filled in.
    plan->nSize = CVXRaidAPI::VolumeCapacityByLevel(plan);
    return true;
}

}  // namespace

// Reads only the choices and the block, so it can be run again later on a newer block. When it
// returns false, out is left as a fresh, empty request, also for an unknown type.
bool BuildRequest(const RequestChoices& choices, const CONTROLLER_BLOCK& block, BuiltRequest* out)
{
    *out = BuiltRequest{};
    const KRC5X_CONTROLLER_INFO& info = block.controllerInfo;
    const uint8_t* password = choices.password ? choices.passwordBytes : nullptr;
    switch (choices.type) {
    case CONFIGURE_BASIC_CREATE:
    case CONFIGURE_ADV_CREATE: {
        RAID_VOLUME plan;
        std::memset(&plan, 0, sizeof(plan));
        const bool planned = choices.type == CONFIGURE_BASIC_CREATE
                                 ? choices.level >= 0 && choices.level <= 6 &&
                                       CVXRaidAPI::BuildBasicVolume(&block, choices.level, &plan)
                                 : BuildAdvancedPlan(choices, block, &plan);
        const bool built = planned && BuildCreateRequest(plan, password, &out->records[0]);
        WipeBytes(&plan, sizeof(plan));
        if (!built) {
            *out = BuiltRequest{};
            return false;
        }
        out->count = 1;
        return true;
    }
    case CONFIGURE_BASIC_DELETE_ALL:
    case CONFIGURE_ADV_DELETE: {
        uint8_t volumeList[kRequestVolumes] = {};
        int n = 0;
        // DELETE ALL takes its volumes from the block, not from the choices, so a rebuild picks up
        // volumes that appeared or vanished meanwhile. Either way the list is cut to
        // kRequestVolumes.
        if (choices.type == CONFIGURE_BASIC_DELETE_ALL) {
            VOLUME_LIST volumes{};
            n = std::clamp(CVXRaidAPI::GetVolumes(&info, &volumes), 0, kRequestVolumes);
            std::copy(volumes.volumeSlots, volumes.volumeSlots + n, volumeList);
        } else {
            n = std::clamp(choices.volumeCount, 0, kRequestVolumes);
            std::copy(choices.volumeSlots, choices.volumeSlots + n, volumeList);
        }
        int asked[kRequestVolumes] = {};
        for (int i = 0; i < n; ++i)
            asked[i] = volumeList[i];
        // The whole controller's volumes for DELETE ALL RAID, the ticked ones otherwise.
        if (n == 0 || !DeletePasswordOpens(choices, info, choices.type == CONFIGURE_BASIC_DELETE_ALL ? nullptr : asked,
                                           choices.type == CONFIGURE_BASIC_DELETE_ALL ? 0 : n))
            return false;
        // Example: of two volumes in use one has no disk to list, giving count 1 and skipped.count
        // 1. The advanced delete is refused, while the basic one goes on with a single record.
        SkippedVolumes skipped;
        out->count = BuildDeleteRequest(info, volumeList, n, out->records, &out->deleteInfo, &skipped);
        // The advanced page refuses a ticked volume it cannot delete; the basic page names it in
        // its question, so a change of which volumes are left out changes the request.
        if (out->count <= 0 || (choices.type == CONFIGURE_ADV_DELETE && skipped.count > 0)) {
            *out = BuiltRequest{};
            return false;
        }
        return true;
    }
    default:
        return false;
    }
}

// Lays the filled records end to end and, for a delete, adds the whole delete information.
// Deleting two volumes gives 2 * sizeof(RAID_VOLUME) + sizeof(RAID_DELETEINFO) bytes; a request
// without records gives an empty vector.
std::vector<uint8_t> RequestBytes(const BuiltRequest& request, int type)
{
    const int n = std::clamp(request.count, 0, kRequestVolumes);
    std::vector<uint8_t> bytes(sizeof(RAID_VOLUME) * static_cast<std::size_t>(n));
    if (n > 0)
        std::memcpy(bytes.data(), request.records, bytes.size());
    if (!IsCreateType(type) && n > 0) {
        const auto* info = reinterpret_cast<const uint8_t*>(&request.deleteInfo);
        bytes.insert(bytes.end(), info, info + sizeof(RAID_DELETEINFO));
    }
    return bytes;
}

RequestBasis BasisOfRequest(unsigned char controller, const CONTROLLER_BLOCK& shown, const RequestChoices& choices,
                            const BuiltRequest& request)
{
    const KRC5X_CONTROLLER_INFO& info = shown.controllerInfo;
    // Bit masks, one bit per port or volume slot: members on ports 0 and 2 give 1 | 4 = 5.
    unsigned disks = 0;
    unsigned volumes = 0;
    const int n = std::clamp(request.count, 0, kRequestVolumes);
    for (int r = 0; r < n; ++r) {
        const RAID_VOLUME& record = request.records[r];
        const int members = std::min<int>(record.nMemberCount, kRequestMembers);
        for (int j = 0; j < members; ++j) {
            const uint8_t port = record.nMemberPort[j];
            if (port >= kControllerPorts)
                continue;
            // A create's disks with their membership: the free room it takes is theirs, whatever
            // the volumes already on them do meanwhile.
            disks |= 1u << port;
        }
    }
    // DELETE ALL marks the volumes GetVolumes lists, even one that got no record; an advanced
    // delete marks the ticked ones. A create leaves the mask 0.
    if (choices.type == CONFIGURE_BASIC_DELETE_ALL) {
        VOLUME_LIST all{};
        const int count = std::clamp(CVXRaidAPI::GetVolumes(&info, &all), 0, kControllerVolumes);
        for (int i = 0; i < count; ++i)
            if (all.volumeSlots[i] < kControllerVolumes)
                volumes |= 1u << all.volumeSlots[i];
    } else if (choices.type == CONFIGURE_ADV_DELETE) {
        for (int i = 0; i < std::clamp(choices.volumeCount, 0, kRequestVolumes); ++i)
            if (choices.volumeSlots[i] < kControllerVolumes)
                volumes |= 1u << choices.volumeSlots[i];
    }
    // The rebuild keeps its own copy of the choices, wiped with the last copy of the basis.
    auto kept = std::make_shared<const RequestChoices>(choices);
    // Returns an empty vector when the request can no longer be built. That cannot be mistaken for
    // a built one, because BuildRequest succeeds only with at least one record. Copies of this
    // function share the one kept object instead of duplicating the password.
    RequestBasis::Builder rebuild = [kept](const CONTROLLER_BLOCK& block) {
        BuiltRequest again;
        if (!BuildRequest(*kept, block, &again))
            return std::vector<uint8_t>();
        return RequestBytes(again, kept->type);
    };
    return RequestBasis::OfConfiguration(controller, shown, RequestBytes(request, choices.type), std::move(rebuild),
                                         disks, volumes);
}
