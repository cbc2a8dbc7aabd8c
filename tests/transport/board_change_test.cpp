// A configuration's own change to what tells its board: the board that shows just that change is
// the board it was, and nothing else is.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "tests/support/board_record.h"
#include "transport/board_change.h"

namespace {

// Serial number 0, three disks that report no serial number; with `volume`, a RAID 1 of that
// name over ports 0 and 1.
KRC5X_CONTROLLER_INFO Unnamed(const char* volume = "")
{
    KRC5X_CONTROLLER_INFO info = BoardRecord(0, {"", "", ""});
    for (int p = 0; p < 3; ++p)
        info.disks[p].capacity = 1000;
    if (volume[0] == 0)
        return info;
    RAID_PORT& v = info.volumes[0];
    v.inUse = kVolumeInUse;
    std::snprintf(v.name, sizeof(v.name), "%s", volume);
    std::snprintf(v.tag, sizeof(v.tag), "TAG-%s", volume);
    v.level = 1;
    v.capacity = 900;
    v.memberCount = 2;
    for (int m = 0; m < 2; ++m) {
        v.members[m].present = 1;
        v.members[m].port = static_cast<uint8_t>(m);
        v.members[m].size = 900;
        info.disks[m].portState = kPortStateInVolume;
    }
    return info;
}

// The delete request of that volume, as a page builds it.
RAID_VOLUME DeleteOf(const RAID_PORT& volume)
{
    RAID_VOLUME request{};
    request.nRaidLevel = volume.level;
    request.nSize = volume.capacity;
    request.nMemberCount = 2;
    for (int m = 0; m < 2; ++m) {
        request.nMemberPort[m] = static_cast<uint8_t>(m);
        request.nMemberSize[m] = 900;
    }
    return request;
}

BoardIdentity Id(const KRC5X_CONTROLLER_INFO& info) { return IdentityOf(info, nullptr); }

TEST(BoardChange, OnlyTheBoardWithExactlyItsOwnChangeIsTheBoard)
{
    const KRC5X_CONTROLLER_INFO bare = Unnamed();
    const KRC5X_CONTROLLER_INFO alpha = Unnamed("Alpha");
    KRC5X_CONTROLLER_INFO both = alpha;
    both.volumes[1] = Unnamed("Beta").volumes[0];
    KRC5X_CONTROLLER_INFO otherDisk = alpha;
    otherDisk.disks[2].capacity = 2000;
    KRC5X_CONTROLLER_INFO otherSerial = alpha;
    otherSerial.serialNumber = 7;
    RAID_VOLUME create{};
    create.nMemberCount = 2;
    const RAID_VOLUME remove = DeleteOf(alpha.volumes[0]);
    const BoardChange made = ConfigurationChange(bare, nullptr, &create, 1, true);
    const BoardChange deleted = ConfigurationChange(alpha, nullptr, &remove, 1, false);
    const struct {
        const char* name;
        const BoardChange& change;
        KRC5X_CONTROLLER_INFO was;
        KRC5X_CONTROLLER_INFO now;
        bool shows;
    } rows[] = {
        {"a create: the board with the volume it made", made, bare, alpha, true},
        {"a create: the board with another volume it made", made, bare, Unnamed("Beta"), true},
        {"a create: nothing made yet", made, bare, bare, false},
        {"a create: two volumes more", made, bare, both, false},
        {"a create: another disk on a port", made, bare, otherDisk, false},
        {"a create: another serial number", made, bare, otherSerial, false},
        {"a create: the board it was shows a volume already", made, alpha, both, false},
        {"a delete: the board without the volume it deleted", deleted, alpha, bare, true},
        {"a delete: the volume still there", deleted, alpha, alpha, false},
        {"a delete: another volume in its place", deleted, alpha, Unnamed("Beta"), false},
        {"a delete: the board it was had another volume", deleted, Unnamed("Beta"), bare, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ShowsChange(row.change, Id(row.was), Id(row.now)), row.shows);
    }
}

// The rescan after the delete of the only volume of a board told by it: the board pairs with the
// one it was while that change is expected, and not once it is forgotten.
TEST(BoardChange, ARescanPairsTheBoardThatShowsTheExpectedChange)
{
    const KRC5X_CONTROLLER_INFO alpha = Unnamed("Alpha");
    const RAID_VOLUME remove = DeleteOf(alpha.volumes[0]);
    const KRC5X_CONTROLLER_INFO other = BoardRecord(7, {"S1"});
    const BoardIdentity before[2] = {Id(alpha), Id(other)};
    const BoardIdentity after[2] = {Id(other), Id(Unnamed())};
    int8_t previous[kMaxControllers];
    for (const bool expected : {true, false}) {
        SCOPED_TRACE(expected ? "expected" : "forgotten");
        if (expected)
            ExpectBoardChange(ConfigurationChange(alpha, nullptr, &remove, 1, false));
        else
            ForgetBoardChange();
        PairBoards(before, 2, after, 2, previous);
        EXPECT_EQ(previous[0], 1);
        EXPECT_EQ(previous[1], expected ? 0 : -1);
        EXPECT_EQ(ChangedBoardPlace(before, 2, 0, after, 2), expected ? 1 : -1);
        EXPECT_EQ(ChangedBoardPlace(before, 2, 1, after, 2), -1);
    }
}

}  // namespace
