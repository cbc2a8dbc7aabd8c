// The one comparison that finds a request's board among the boards listed now.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "RequestBoard.h"

namespace {

KRC5X_CONTROLLER_INFO Board(uint32_t serial, std::vector<std::string> disks = {}, const char* volume = "")
{
    KRC5X_CONTROLLER_INFO info{};
    info.marker = kControllerMarker;
    info.serialNumber = serial;
    for (size_t p = 0; p < disks.size() && p < kControllerPorts; ++p) {
        info.disks[p].portState = kPortStateFree;
        std::snprintf(info.disks[p].model, sizeof(info.disks[p].model), "%s", "Disk model");
        std::snprintf(info.disks[p].serial, sizeof(info.disks[p].serial), "%s", disks[p].c_str());
    }
    if (volume[0] != 0) {
        info.volumes[0].inUse = kVolumeInUse;
        std::snprintf(info.volumes[0].name, sizeof(info.volumes[0].name), "%s", volume);
        std::snprintf(info.volumes[0].tag, sizeof(info.volumes[0].tag), "%s", "TAG");
    }
    return info;
}

TEST(FindRequestBoard, FindsTheBoardByWhatTheRequestWasMadeOf)
{
    struct Case {
        const char* name;
        KRC5X_CONTROLLER_INFO board;
        std::vector<KRC5X_CONTROLLER_INFO> now;
        int found;
    };
    const Case cases[] = {
        {"moved to another place", Board(7, {"A1"}), {Board(9), Board(7, {"A1", "A2"})}, 1},
        {"a serial listed once that shares none of its disks", Board(7, {"A1"}), {Board(9), Board(7, {"X"})},
         kBoardGone},
        {"the twin left: the other twin is not it", Board(5, {"A1"}), {Board(5, {"B1"})}, kBoardGone},
        {"the twin left: a matching volume name and tag is not enough", Board(5, {"A1"}, "Mirror"),
         {Board(5, {"B1"}, "Mirror")}, kBoardGone},
        {"the other twin left", Board(5, {"A1"}, "Mirror"), {Board(5, {"A1"}, "Mirror")}, 0},
        {"twins both there", Board(5, {"A1"}), {Board(5, {"B1"}), Board(5, {"A1"})}, 1},
        {"serial 0 through its remaining disk", Board(0, {"C1", "C2"}), {Board(0, {"D1"}), Board(0, {"C2"})}, 1},
        {"serial 0 with none of its disks left", Board(0, {"C1"}), {Board(0, {"D1"})}, kBoardGone},
        {"serial 0 that showed nothing", Board(0), {Board(0)}, kBoardGone},
        {"twins told apart by their volumes", Board(5, {}, "Volume C"),
         {Board(5, {}, "Volume 1"), Board(5, {}, "Volume C")}, 1},
        {"twins that show the same", Board(5, {"T1"}), {Board(5, {"T1"}), Board(5, {"T1"})}, kBoardUntold},
        {"twins that show nothing", Board(5), {Board(5), Board(5)}, kBoardUntold},
        {"a board that showed nothing, listed once", Board(5), {Board(6), Board(5, {"N1"})}, 1},
        {"replaced by a board of a new serial", Board(5, {"A1"}), {Board(6, {"A1"})}, kBoardGone},
        {"gone", Board(5), {Board(6)}, kBoardGone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<BoardIdentity> now;
        for (const KRC5X_CONTROLLER_INFO& info : c.now)
            now.push_back(IdentityOf(info, nullptr));
        EXPECT_EQ(FindRequestBoard(IdentityOf(c.board, nullptr), now.data(), static_cast<int>(now.size())), c.found);
    }
    EXPECT_EQ(FindRequestBoard(IdentityOf(Board(5), nullptr), nullptr, 3), kBoardGone);
}

TEST(FindRequestBoard, NamesTheTwoThatCannotBeToldApart)
{
    const std::vector<BoardIdentity> now = {IdentityOf(Board(6), nullptr), IdentityOf(Board(5, {"T1"}), nullptr),
                                            IdentityOf(Board(5, {"T1", "U2"}), nullptr)};
    int pair[2] = {};
    EXPECT_TRUE(UntoldCandidates(IdentityOf(Board(5, {"T1"}), nullptr), now.data(), 3, pair));
    EXPECT_EQ(pair[0], 1);
    EXPECT_EQ(pair[1], 2);
    EXPECT_FALSE(UntoldCandidates(IdentityOf(Board(5, {"U2"}), nullptr), now.data(), 3, pair));
    EXPECT_EQ(pair[0], -1);
    EXPECT_EQ(pair[1], -1);
}

}  // namespace
