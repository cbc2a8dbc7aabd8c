/*
 * Turns a volume request into one configuration list and sends it through a drive whose controller
 * record has passed the caller's check. ConfigureRaid vets the request first; then, in the
 * callback given to ops::ThroughBoardDrives, BuildDelete or BuildCreate fills a ConfigList from
 * the request and the checked record. Overflow is only noted while the list grows and is tested
 * before the first write. Volume names go out ahead of the list, and a successful send is followed
 * by pauses and device rescans. The command tag and the remembered controller id live in
 * g_transport, shared with the other transport code.
 */
#include "transport/raid_config.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/clock.h"
#include "platform/system.h"
#include "transport/codec.h"
#include "transport/commands.h"
#include "transport/controller_info.h"
#include "transport/discovery.h"
#include "transport/module_state.h"
#include "transport/operation_access.h"
#include "transport/sector_io.h"

namespace {

constexpr uint8_t kMemberRoleTwo = 2;
constexpr uint8_t kRoleTwoIndex = 15;
constexpr uint8_t kSpecialVolume = 1;
constexpr uint8_t kLevelRaid1 = 1;
constexpr uint8_t kLevelClone = 4;
constexpr uint8_t kLevelRaid10 = 6;

using ConfigEntry = protocol::ConfigListEntry;
// List offsets are computed with kConfigEntryBytes while the codec stores entries of its own size;
// if the two differed, neighbouring entries would overlap or leave gaps.
static_assert(protocol::kConfigListEntryBytes == kConfigEntryBytes);

// The configuration list being built; an entry past the twentieth is refused and remembered.
class ConfigList {
public:
    // Entries keep the order of the calls. The twentieth starts at 19 x 16 = 304 and ends at 320,
    // exactly where the volume blocks begin, so one more would overwrite block 0. The caller
    // learns of a refusal only through Overflow().
    void Add(const ConfigEntry& e)
    {
        if (count_ == kConfigEntries) {
            overflow_ = true;
            return;
        }
        protocol::StoreConfigListEntry(bytes_ + count_ * kConfigEntryBytes, e);
        ++count_;
    }
    void AddFreeDisk(uint8_t port)
    {
        ConfigEntry e;
        e.opcode = kConfigFreeDisk;
        e.port = port;
        Add(e);
    }
    // The index is not checked here and must be 0 to 4: block 4 starts at 320 + 4 x 32 = 448 and
    // ends with the list at 480.
    uint8_t* Block(int volume) { return bytes_ + kConfigBlocksOffset + volume * kConfigBlockBytes; }
    // A volume name to write before the list: the first member's port and slot, and the name.
    void AddName(const RAID_VOLUME& volume) { names_.push_back(&volume); }
    [[nodiscard]] const std::vector<const RAID_VOLUME*>& Names() const { return names_; }
    [[nodiscard]] const uint8_t* Bytes() const { return bytes_; }
    [[nodiscard]] bool Overflow() const { return overflow_; }

private:
    // Starts as zeros, so unused entries and block bytes that no builder sets are sent as zero.
    uint8_t bytes_[kConfigListBytes] = {};
    int count_ = 0;
    bool overflow_ = false;
    // Points into the caller's request array, which must outlive the list.
    std::vector<const RAID_VOLUME*> names_;
};

// Bounds the walks over the member arrays. ConfigureRaid has already refused larger counts, so for
// its requests the cap changes nothing.
int MemberCount(const RAID_VOLUME& volume) { return std::min<int>(volume.nMemberCount, kRequestMembers); }

// Member k of the request as an entry; `volumeIndex` ties it to its volume. `word` keeps its
// default, which BuildCreate replaces for special and role-two members.
ConfigEntry MemberEntry(const RAID_VOLUME& volume, int k, uint8_t opcode, int volumeIndex)
{
    ConfigEntry e;
    e.opcode = opcode;
    e.volume = static_cast<uint8_t>(volumeIndex);
    e.member = static_cast<uint8_t>(k);
    e.port = volume.nMemberPort[k];
    e.slot = volume.nMemberSlot[k];
    e.start = volume.nMemberStart[k];
    e.size = volume.nMemberSize[k];
    return e;
}

// `option` is written only when other volumes stay, so the caller must set it to 0 beforehand.
void BuildDelete(ConfigList& list, const KRC5X_CONTROLLER_INFO& r, int firstCount, const RAID_VOLUME* firstList,
                 uint8_t& option)
{
    for (int l = 0; l < firstCount; ++l) {
        const RAID_VOLUME& volume = firstList[l];
        uint8_t opcode = kConfigDeleteMember;
        // The special flag is tested first, so a special two-disk RAID 1 gets 0x99 and not 0x98. A
        // clone gets 0x98 with any member count, but RAID 1 only with two members: with three it
        // falls back to 0xD8.
        if (volume.nFlag == kSpecialVolume)
            opcode = kConfigDeleteSpecial;
        else if (volume.nRaidLevel == kLevelClone || (volume.nRaidLevel == kLevelRaid1 && volume.nMemberCount == 2))
            opcode = kConfigDeleteMirror;
        for (int k = 0; k < MemberCount(volume); ++k)
            list.Add(MemberEntry(volume, k, opcode, l));
        // Byte 0 of a block is 1 for a volume to create and 0 here.
        list.Block(l)[0] = 0;
    }
    int inUse = 0;
    for (const RAID_PORT& volume : r.volumes)
        inUse += volume.inUse == kVolumeInUse ? 1 : 0;
    // Compares numbers, not identities. With two volumes in use and one requested, option becomes
    // 1 and no free disk is listed; with both requested, option stays 0 and the free disks follow
    // the members.
    if (inUse > firstCount) {
        option = 1;  // other volumes stay
        return;
    }
    // Free disks count towards the same twenty entries as the members, so they too can make the
    // plan overflow.
    for (uint8_t p = 0; p < kControllerPorts; ++p)
        if (r.disks[p].portState == kPortStateFree)
            list.AddFreeDisk(p);
}

// The whole plan of a create: the list and the names to write before it. Nothing is sent here.
void BuildCreate(ConfigList& list, const KRC5X_CONTROLLER_INFO& r, int firstCount, const RAID_VOLUME* firstList,
                 int secondCount, const RAID_VOLUME* secondList)
{
    for (int l = 0; l < firstCount; ++l) {
        const RAID_VOLUME& volume = firstList[l];
        const bool special = volume.nFlag == kSpecialVolume;
        const int members = MemberCount(volume);
        for (int k = 0; k < members; ++k) {
            // Starts as an ordinary member; the special flag outranks the member's role, so role
            // two has no effect inside a special volume.
            ConfigEntry e = MemberEntry(volume, k, kConfigCreateMember, l);
            if (special) {
                e.opcode = kConfigCreateSpecial;
                e.word = 1;
            } else if (volume.nMemberRole[k] == kMemberRoleTwo) {
                e.opcode = kConfigCreateRoleTwo;
                e.word = 2;
                // Index 15 replaces the position in the list, while port, slot, start and size
                // remain those of member k. With role two on the third of three members, the
                // indexes sent are 0, 1 and 15.
                e.member = kRoleTwoIndex;
            }
            list.Add(e);
        }

        uint8_t* block = list.Block(l);
        block[0] = 1;
        // RAID 10 is sent as level 1 and told apart by its member count: a four-disk RAID 10 goes
        // out as level 1 with count 4.
        block[1] = volume.nRaidLevel == kLevelRaid10 ? kLevelRaid1 : volume.nRaidLevel;
        block[2] = volume.nMemberCount;
        block[3] = special ? 1 : 0;
        // The first member's port and slot stand for the volume; SendNames addresses the name with
        // the same pair.
        block[4] = volume.nMemberPort[0];
        block[5] = volume.nMemberSlot[0];
        // Bytes 6 and 10 carry values for a special volume only and are zero for the others; bytes
        // 8, 9 and 16 to 23 keep the zeros the list started with.
        protocol::StoreLe16(block + 6, special ? 0xA1 : 0);
        protocol::StoreLe16(block + 10, special ? volume.nFlagValue : 0);
        protocol::StoreLe32(block + 12, volume.nSize);
        // Only 8 bytes remain between offset 24 and the end of the block, so the password field
        // must not be larger or it would run into the next block.
        std::memcpy(block + 24, volume.szRaidPassword, sizeof(volume.szRaidPassword));

        // Disks the controller shows as volumes of their own stay so when listed as free disks.
        if (r.volumes[0].inUse == kVolumeSingleDisk) {
            for (uint8_t p = 0; p < kControllerPorts; ++p) {
                const uint8_t state = r.disks[p].portState;
                if (state != kPortStateFree && state != kPortStateInVolume)
                    continue;
                // Matches by port alone, whatever the slot, so that a disk this volume uses is not
                // also listed as free.
                const bool member = std::find(volume.nMemberPort, volume.nMemberPort + members, p)
                    != volume.nMemberPort + members;
                if (!member)
                    list.AddFreeDisk(p);
            }
        }

        if (volume.szName[0] != 0)
            list.AddName(volume);
    }
    // Second-list volumes are numbered after the first list: with two volumes there, the first one
    // here gets index 2. They contribute entries only; no volume block is filled for them.
    for (int e = 0; e < secondCount; ++e) {
        const RAID_VOLUME& volume = secondList[e];
        uint8_t opcode = kConfigSecondOther;
        if (volume.nFlag == kSpecialVolume)
            opcode = kConfigSecondSpecial;
        else if (volume.nRaidLevel == kLevelRaid1)
            opcode = kConfigSecondLevelOne;
        for (int k = 0; k < MemberCount(volume); ++k)
            list.Add(MemberEntry(volume, k, opcode, firstCount + e));
    }
}

// Sends the names of a checked plan; false at the first that cannot be written.
bool SendNames(const ConfigList& list, const ops::CheckedBoard& board)
{
    for (const RAID_VOLUME* volume : list.Names())
        if (!WriteVolumeName(board.drive(), board.lba(), g_transport.commandTag, volume->nMemberPort[0],
                             volume->nMemberSlot[0], volume->szName))
            return false;
    return true;
}

// Whether the delete request takes the volume that `handle` is: the controller shows each of its
// volumes to the host as a disk whose serial is the volume's tag, and a request names a volume by
// its members' ports and slots. `deleted` (optional) is the volume's slot in the record.
bool DeletesVolumeOfDrive(platform::Drive* handle, const KRC5X_CONTROLLER_INFO& r, int firstCount,
                          const RAID_VOLUME* firstList, const RAID_PORT** deleted = nullptr)
{
    uint8_t identity[60];
    if (!IdentifyDrive(handle, identity))
        return false;
    char serial[21] = {};
    // The flag was set by the IdentifyDrive call just above and tells where the serial came from:
    // IDENTIFY data has the characters of each pair swapped, descriptor text does not. Another
    // identify in between would make it describe the wrong drive. Length 21 is 20 characters and
    // the terminating zero.
    if (g_transport.identifyBufferValid)
        SwapAtaString(reinterpret_cast<const char*>(identity + 40), serial, 21);
    else
        std::memcpy(serial, identity + 40, 20);
    for (const RAID_PORT& volume : r.volumes) {
        if ((volume.inUse & 0x01) == 0 || !SameSerial(volume.tag, serial))
            continue;
        for (int l = 0; l < firstCount; ++l) {
            for (int k = 0; k < MemberCount(firstList[l]); ++k) {
                for (const VOLUME_MEMBER& member : volume.members) {
                    // One present member that matches in both port and slot is enough to recognise
                    // the volume.
                    if (member.present != 0 && member.port == firstList[l].nMemberPort[k]
                        && member.memberKind == firstList[l].nMemberSlot[k]) {
                        if (deleted != nullptr)
                            *deleted = &volume;
                        return true;
                    }
                }
            }
        }
    }
    return false;
}

// A null list counts as empty whatever `count` says, and a negative count becomes 0, so later
// loops never touch a null list.
int RequestCount(int count, const RAID_VOLUME* list)
{
    return list == nullptr ? 0 : std::clamp(count, 0, kRequestVolumes);
}

}  // namespace

void RescanDevices() { platform::RescanDeviceTree(); }

ops::SendResult ConfigureRaid(int controller, int firstCount, const RAID_VOLUME* firstList, int secondCount,
                              const RAID_VOLUME* secondList, uint8_t mode, const RecordCheck& check)
{
    if (controller < 0 || controller >= kMaxControllers)
        return ops::SendResult::Failed;
    if (mode != kConfigModeCreate && mode != kConfigModeDelete)
        return ops::SendResult::Failed;
    firstCount = RequestCount(firstCount, firstList);
    // A delete ignores the second list altogether.
    secondCount = mode == kConfigModeCreate ? RequestCount(secondCount, secondList) : 0;
    // Too many members are refused rather than cut: block byte 2 carries the count as given and
    // would disagree with a shortened set of entries.
    for (int l = 0; l < firstCount; ++l)
        if (firstList[l].nMemberCount > kRequestMembers)
            return ops::SendResult::Failed;
    for (int e = 0; e < secondCount; ++e)
        if (secondList[e].nMemberCount > kRequestMembers)
            return ops::SendResult::Failed;

    // Through the handle the list is then written to: the record checked is the board's that
    // receives the list (read whole through that drive), and what the list is built on.
    bool written = false;
    const auto sendThrough = [&](const ops::CheckedBoard& board) {
        const KRC5X_CONTROLLER_INFO& r = board.record();
        // Set before the plan is built, so the id stays remembered even when the plan is then
        // refused.
        g_transport.rememberedControllerId = g_transport.currentControllers[controller].controllerId;
        g_transport.rememberedControllerIdSet = 1;

        ConfigList list;
        // Stays 0 for a create; only BuildDelete can raise it.
        uint8_t option = 0;
        if (mode == kConfigModeDelete)
            BuildDelete(list, r, firstCount, firstList, option);
        else
            BuildCreate(list, r, firstCount, firstList, secondCount, secondList);
        // The whole plan is checked before its first write: a refused plan sends nothing.
        if (list.Overflow() || !SendNames(list, board))
            return ops::SendResult::Failed;
        // Looked up before the list goes out, while the volume can still be matched by its serial.
        // A create, or a board without a keeper, skips the extra identify.
        const RAID_PORT* deleted = nullptr;
        if (mode == kConfigModeDelete && board.keeper() != nullptr &&
            DeletesVolumeOfDrive(board.drive(), r, firstCount, firstList, &deleted)) {
            // Its member disks come back as free disks, which may show what the volume held.
            std::vector<std::string> members;
            for (const VOLUME_MEMBER& member : deleted->members) {
                // The port indexes the record's disks, so one out of range is skipped. strnlen
                // bounds the text because a full field need not end with a zero.
                if (member.present != 0 && member.port < kControllerPorts)
                    members.emplace_back(r.disks[member.port].serial,
                                         strnlen(r.disks[member.port].serial, sizeof(r.disks[member.port].serial)));
            }
            board.keeper()->VolumeDeleted(std::string(deleted->name, strnlen(deleted->name, sizeof(deleted->name))),
                                          std::move(members));
        }
        written = SendRaidConfig(board.drive(), board.lba(), g_transport.commandTag, list.Bytes(), option);
        return written ? ops::SendResult::Sent : ops::SendResult::Failed;
    };
    // The board is reached through any drive it answers on, each checked before anything is
    // written; through none (or without a check): nothing can be sent, and nothing is told as a
    // send gone wrong.
    if (!check)
        return ops::SendResult::Refused;
    const ops::SendResult sent = ops::ThroughBoardDrives(controller, check, ops::BoardRead::Whole, sendThrough);
    // Refused is passed on unchanged so the caller can tell it from a failed send; neither waits
    // nor rescans.
    if (sent == ops::SendResult::Refused)
        return sent;
    if (sent != ops::SendResult::Sent || !written)
        return ops::SendResult::Failed;
    // The call blocks for at least 4 s: 2 s here, then 1 s after each of the two rescans in the
    // loop.
    platform::SleepMs(kConfigSettleMs);
    RescanDevices();
    for (int i = 0; i < 2; ++i) {
        RescanDevices();
        platform::SleepMs(kConfigRescanPauseMs);
    }
    return ops::SendResult::Sent;
}

// Apart from level 2, which adds up every member, the first member's size stands for all. With
// sizes of 100, three members give 300 at level 0 and 200 at level 5; five members at level 6 give
// 200, because m / 2 drops the odd disk. Levels 3 and 5 need three members and level 6 needs four,
// otherwise the result is 0.
uint32_t VolumeCapacityByLevel(const RAID_VOLUME* volume)
{
    if (volume == nullptr)
        return 0;
    const uint32_t m = volume->nMemberCount;
    if (m <= 1 || m > static_cast<uint32_t>(kRequestMembers) || volume->nRaidLevel > kLevelRaid10)
        return 0;
    // Held in 64 bits so the products cannot wrap; a result too large for 32 bits is returned as
    // UINT32_MAX.
    const uint64_t s = volume->nMemberSize[0];
    uint64_t capacity = 0;
    switch (volume->nRaidLevel) {
    case 0:
        capacity = s * m;
        break;
    case 1:
    case 4:
        capacity = s;
        break;
    case 2:
        for (uint32_t k = 0; k < m; ++k)
            capacity += volume->nMemberSize[k];
        break;
    case 3:
    case 5:
        capacity = m <= 2 ? 0 : s * (m - 1);
        break;
    case 6:
        capacity = m <= 3 ? 0 : s * (m / 2);
        break;
    default:
        break;
    }
    return static_cast<uint32_t>(std::min<uint64_t>(capacity, UINT32_MAX));
}

// The entry's slot and word keep their defaults, the volume blocks stay zero and the option is 0.
// Unlike ConfigureRaid, no rescan follows. A single entry cannot overflow the list, so that is not
// tested.
ops::SendResult SendSingleConfigEntry(int controller, uint8_t ignored, uint8_t port, uint8_t volume, uint32_t start,
                                      uint32_t size, const RecordCheck& check)
{
    (void)ignored;
    ConfigList list;
    ConfigEntry e;
    e.opcode = kConfigSingleEntry;
    e.volume = volume;
    e.member = kRoleTwoIndex;
    e.port = port;
    e.start = start;
    e.size = size;
    list.Add(e);
    return ops::SendToCheckedBoard(controller, check, [&list](const ops::CheckedBoard& board) {
        platform::Drive* const drive = board.drive();
        const uint32_t lba = board.lba();
        return SendRaidConfig(drive, lba, g_transport.commandTag, list.Bytes(), 0);
    });
}
