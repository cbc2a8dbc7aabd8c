/*
 * Keeps the request for a new volume in step with the ticked disks and holds the rules for its
 * size and completeness. Selection::update compares the new ticks with the stored ones, adds or
 * removes members, and reports which disk lines need redrawing. A single ticked disk is not a
 * member yet; it becomes member 0 when a second one is ticked. Growth takes in one new disk per
 * call, so update has to run at each tick. Except at kLevelLarge, members share one size, limited
 * by the disk with the least room.
 */
#include "AdvSelection.h"

#include <algorithm>
#include <cstring>

#include "VXRaidAPI.h"

namespace advsel {
namespace {

// A unit is 32 MB, so 32 units make 1024 MB.
constexpr uint32_t kUnitsPerGB = 32;

bool Contains(const int* list, int n, int value)
{
    return std::find(list, list + n, value) != list + n;
}

// Keeps the order of first entry and lists a port once, however many steps report it.
void PushOnce(std::vector<int>& list, int value)
{
    if (std::find(list.begin(), list.end(), value) == list.end())
        list.push_back(value);
}

}  // namespace

Place PlaceOnDisk(const KRC5X_CONTROLLER_INFO& info, int port)
{
    Place p;
    if (port < 0 || port >= kControllerPorts)
        return p;
    uint32_t size[2] = {};
    uint32_t start[2] = {};
    (void)CVXRaidAPI::GetPortUsage(&info, static_cast<uint8_t>(port), &p.usage, size, start);
    const uint32_t cap = info.disks[port].capacity;
    // Slot B is tested first, so a disk with both slots in use also takes this branch; callers can
    // tell from usage, as SliderRoom does.
    if ((p.usage & 2u) != 0) {
        // Before the extent in slot B: up to where it begins.
        p.kind = 0;
        p.start = 0;
        p.room = start[1];
    } else if ((p.usage & 1u) != 0) {
        // After the extent in slot A, keeping the disk's last unit.
        p.kind = 1;
        p.start = size[0];
        // With capacity 1000 and slot A of 400, the start is 400 and the room 599. The comparison
        // keeps the unsigned subtraction from wrapping when slot A fills the disk.
        p.room = cap > size[0] + 1 ? cap - size[0] - 1 : 0;
    } else {
        p.kind = 0;
        p.start = 0;
        p.room = cap > 0 ? cap - 1 : 0;
    }
    return p;
}

// Forgets the ticks as well as the members, so the next update compares against an empty list. A
// negative level is stored as 0.
void Selection::restart(int level)
{
    std::memset(&volume_, 0, sizeof(volume_));
    volume_.nRaidLevel = static_cast<uint8_t>(level < 0 ? 0 : level);
    tickedCount_ = 0;
    std::fill(std::begin(ticked_), std::end(ticked_), 0);
}

// Capped so that loops over the member arrays stay within their kRequestMembers entries.
int Selection::memberCount() const
{
    return std::min<int>(volume_.nMemberCount, kRequestMembers);
}

int Selection::memberIndex(int port) const
{
    for (int j = 0; j < memberCount(); ++j)
        if (volume_.nMemberPort[j] == port)
            return j;
    return -1;
}

Change Selection::update(const KRC5X_CONTROLLER_INFO& info, const int* ports, int n)
{
    // Only ports 0 to 4, each once, in the order given.
    int now[5] = {};
    int count = 0;
    // Example: ports 3, 3, 7, 1 become 3, 1.
    for (int i = 0; ports != nullptr && i < n && count < 5; ++i)
        if (ports[i] >= 0 && ports[i] < kControllerPorts && !Contains(now, count, ports[i]))
            now[count++] = ports[i];

    Change change;
    const int previous = tickedCount_;
    if (previous > count) {
        if (count >= 2) {
            for (int i = 0; i < previous; ++i) {
                if (Contains(now, count, ticked_[i]))
                    continue;
                removeMember(ticked_[i]);
                PushOnce(change.freeLines, ticked_[i]);
            }
            // The remaining members keep their sizes even if the removed disk was the smallest;
            // only the volume's total is worked out again.
            updateSize();
            // Removal renumbers the members, and the number is part of a piece's text, so the line
            // of each remaining member is reported.
            for (int j = 0; j < memberCount(); ++j)
                PushOnce(change.memberLines, volume_.nMemberPort[j]);
            change.tableChanged = true;
        } else if (count == 1 || memberCount() > 0) {
            // Down to one disk (or none): the volume has no member any more.
            const uint8_t level = volume_.nRaidLevel;
            // Wipes the whole request, so the level is saved first and put back.
            std::memset(&volume_, 0, sizeof(volume_));
            volume_.nRaidLevel = level;
            // Includes the disk that is still ticked: alone, it is shown as a free disk again.
            for (int i = 0; i < previous; ++i)
                PushOnce(change.freeLines, ticked_[i]);
            change.tableChanged = true;
        }
    } else if (count >= 2) {
        int added = -1;
        for (int i = 0; i < count && added < 0; ++i)
            if (!Contains(ticked_, previous, now[i]))
                added = now[i];
        if (added < 0)
            return change;  // the same disks as before
        if (previous == 1 && memberCount() == 0)
            addMember(info, ticked_[0], change);  // the disk ticked first becomes member 0
        addMember(info, added, change);
    }

    // A first tick gets here without adding a member. Storing it lets the next call find that disk
    // in ticked_[0].
    tickedCount_ = count;
    std::fill(std::begin(ticked_), std::end(ticked_), 0);
    std::copy(now, now + count, ticked_);
    change.changed = true;
    return change;
}

void Selection::addMember(const KRC5X_CONTROLLER_INFO& info, int port, Change& change)
{
    const int j = memberCount();
    // A full request or a port that is already a member is ignored, and nothing is reported.
    if (j >= kRequestMembers || memberIndex(port) >= 0)
        return;
    const Place place = PlaceOnDisk(info, port);
    uint32_t size = place.room;
    bool clamped = false;
    if (volume_.nRaidLevel != kLevelLarge && j > 0) {
        // Member 0 can stand for all, since the others have the same size at these levels. If it
        // has 500, a disk with room 800 gets 500, while one with room 300 keeps 300 and pulls the
        // earlier members down to 300.
        const uint32_t common = volume_.nMemberSize[0];
        if (place.room < common)
            clamped = true;
        else
            size = common;
    }
    volume_.nMemberPort[j] = static_cast<uint8_t>(port);
    volume_.nMemberSlot[j] = place.kind;
    volume_.nMemberStart[j] = place.start;
    volume_.nMemberSize[j] = size;
    PushOnce(change.memberLines, port);
    if (clamped) {
        for (int i = 0; i < j; ++i) {
            volume_.nMemberSize[i] = size;
            PushOnce(change.memberLines, volume_.nMemberPort[i]);
        }
    }
    // The count is raised before updateSize so that the total takes in the new member.
    volume_.nMemberCount = static_cast<uint8_t>(j + 1);
    updateSize();
    change.tableChanged = true;
}

void Selection::removeMember(int port)
{
    // Copies the other members into a zeroed record, which closes the gap and leaves no stale
    // entries behind the last one. The total is zero afterwards, so updateSize has to follow.
    RAID_VOLUME rebuilt;
    std::memset(&rebuilt, 0, sizeof(rebuilt));
    rebuilt.nRaidLevel = volume_.nRaidLevel;
    int k = 0;
    for (int j = 0; j < memberCount(); ++j) {
        if (volume_.nMemberPort[j] == port)
            continue;
        rebuilt.nMemberPort[k] = volume_.nMemberPort[j];
        rebuilt.nMemberSize[k] = volume_.nMemberSize[j];
        rebuilt.nMemberSlot[k] = volume_.nMemberSlot[j];
        rebuilt.nMemberStart[k] = volume_.nMemberStart[j];
        ++k;
    }
    rebuilt.nMemberCount = static_cast<uint8_t>(k);
    volume_ = rebuilt;
}

void Selection::updateSize()
{
    volume_.nSize = CVXRaidAPI::VolumeCapacityByLevel(&volume_);
}

// At kLevelLarge only the given port's member changes; at other levels the port is ignored and
// every member gets the size. The size is stored as given, so the caller must keep it within the
// room.
void Selection::applySize(int port, uint32_t size)
{
    if (volume_.nRaidLevel == kLevelLarge) {
        const int j = memberIndex(port);
        if (j >= 0)
            volume_.nMemberSize[j] = size;
    } else {
        for (int j = 0; j < memberCount(); ++j)
            volume_.nMemberSize[j] = size;
    }
    updateSize();
}

// Room 1000 gives remainder 8, a spin range of 1.25 to 31.25 and a slider maximum of 31. The
// minimum is one GB plus the remainder, so whole steps from it end exactly at the maximum.
SizeLimits LimitsForRoom(uint32_t room)
{
    SizeLimits l;
    l.usable = room >= kUnitsPerGB;
    l.remainder = static_cast<int>(room & 31u);
    l.spinMinimum = (l.remainder + 32) / 32.0;
    l.spinMaximum = room / 32.0;
    l.sliderMaximum = static_cast<int>(room >> 5);
    return l;
}

uint32_t SizeFromControls(double spinValue, int remainder)
{
    if (spinValue < 1.0)
        return 0;
    // The fraction of the spin value is cut off because the remainder already carries it: 31.25
    // with remainder 8 gives 31 * 32 + 8 = 1000.
    return static_cast<uint32_t>(spinValue) * kUnitsPerGB + static_cast<uint32_t>(std::clamp(remainder, 0, 31));
}

bool SliderRoom(const KRC5X_CONTROLLER_INFO& info, const RAID_VOLUME& volume, int port, uint32_t* room)
{
    const int count = std::min<int>(volume.nMemberCount, kRequestMembers);
    int pressed = -1;
    uint32_t s = 0;
    for (int i = 0; i < count; ++i) {
        const Place place = PlaceOnDisk(info, volume.nMemberPort[i]);
        if (place.usage == 3)
            return false;
        if (volume.nMemberPort[i] == port) {
            pressed = i;
            if (volume.nRaidLevel == kLevelLarge) {
                // At kLevelLarge only the pressed disk's own room counts, so the search stops
                // here; at other levels it goes on to find the smallest room.
                s = place.room;
                break;
            }
        }
        if (i == 0 || place.room < s)
            s = place.room;
    }
    if (pressed < 0)
        return false;
    // A common size above the smallest room cannot be shown within the slider's range, so it is
    // refused.
    if (volume.nRaidLevel != kLevelLarge && volume.nMemberSize[pressed] > s)
        return false;
    if (s < kUnitsPerGB)
        return false;
    // Written only on success; a null pointer just asks whether there is room.
    if (room != nullptr)
        *room = s;
    return true;
}

bool TicksAllowApply(int ticked, int level, bool passwordBoxOn, bool passwordTyped)
{
    if (ticked <= 1)
        return false;
    // These levels need three disks and RAID 10 four. The password is looked at only once the
    // count is enough.
    if (ticked == 2 && (level == kLevelRaid3 || level == kLevelClone || level == kLevelRaid5))
        return false;
    if (ticked <= 3 && level == kLevelRaid10)
        return false;
    if (passwordBoxOn)
        return passwordTyped;
    return true;
}

bool CreateComplete(int checkedLevel, const RAID_VOLUME& volume)
{
    // A negative level means none is checked. A request built for a level other than the checked
    // one is not complete.
    if (checkedLevel < 0 || volume.nMemberCount < 2 || volume.nRaidLevel != checkedLevel)
        return false;
    const int n = volume.nMemberCount;
    const int level = volume.nRaidLevel;
    if ((level == kLevelRaid3 || level == kLevelClone || level == kLevelRaid5) && n < 3)
        return false;
    if (level == kLevelRaid10 && n < 4)
        return false;
    return volume.nSize != 0;
}

// The first failed test decides the answer, so a wrong disk count is reported ahead of a zero
// size.
CreateCheck CheckCreate(const RAID_VOLUME& volume)
{
    const int n = volume.nMemberCount;
    if (n == 0)
        return CreateCheck::Empty;
    if (volume.nRaidLevel == kLevelRaid1 && n > 2)
        return CreateCheck::Raid1TooManyDisks;
    if (volume.nRaidLevel == kLevelRaid10 && (n < 4 || n % 2 != 0))
        return CreateCheck::Raid10DiskCount;
    // Has to come before the loop below, which uses the uncapped count as an index limit.
    if (n > kRequestMembers || volume.nSize == 0)
        return CreateCheck::ZeroSize;
    for (int j = 0; j < n; ++j)
        if (volume.nMemberSize[j] == 0)
            return CreateCheck::ZeroSize;
    return CreateCheck::Ok;
}

}  // namespace advsel
