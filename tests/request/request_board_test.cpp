// The one comparison that finds a request's board among the boards listed now.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "RequestBoard.h"
#include "tests/support/board_record.h"

namespace {

TEST(FindRequestBoard, FindsTheBoardByWhatTheRequestWasMadeOf)
{
    struct Case {
        const char* name;
        KRC5X_CONTROLLER_INFO board;
        std::vector<KRC5X_CONTROLLER_INFO> now;
        int found;
    };
    const Case cases[] = {
        {"moved to another place", BoardRecord(7, {"A1"}), {BoardRecord(9), BoardRecord(7, {"A1", "A2"})}, 1},
        {"a serial listed once that shares none of its disks", BoardRecord(7, {"A1"}), {BoardRecord(9), BoardRecord(7, {"X"})},
         kBoardGone},
        {"the twin left: the other twin is not it", BoardRecord(5, {"A1"}), {BoardRecord(5, {"B1"})}, kBoardGone},
        {"the twin left: a matching volume name and tag is not enough", BoardRecord(5, {"A1"}, "Mirror"),
         {BoardRecord(5, {"B1"}, "Mirror")}, kBoardGone},
        {"the other twin left", BoardRecord(5, {"A1"}, "Mirror"), {BoardRecord(5, {"A1"}, "Mirror")}, 0},
        {"twins both there", BoardRecord(5, {"A1"}), {BoardRecord(5, {"B1"}), BoardRecord(5, {"A1"})}, 1},
        {"serial 0 through its remaining disk", BoardRecord(0, {"C1", "C2"}), {BoardRecord(0, {"D1"}), BoardRecord(0, {"C2"})}, 1},
        {"serial 0 with none of its disks left", BoardRecord(0, {"C1"}), {BoardRecord(0, {"D1"})}, kBoardGone},
        {"serial 0 that showed nothing", BoardRecord(0), {BoardRecord(0)}, kBoardGone},
        {"twins told apart by their volumes", BoardRecord(5, {}, "Volume C"),
         {BoardRecord(5, {}, "Volume 1"), BoardRecord(5, {}, "Volume C")}, 1},
        {"twins that show the same", BoardRecord(5, {"T1"}), {BoardRecord(5, {"T1"}), BoardRecord(5, {"T1"})}, kBoardUntold},
        {"twins that show nothing", BoardRecord(5), {BoardRecord(5), BoardRecord(5)}, kBoardUntold},
        {"a board that showed nothing, listed once", BoardRecord(5), {BoardRecord(6), BoardRecord(5, {"N1"})}, 1},
        {"replaced by a board of a new serial", BoardRecord(5, {"A1"}), {BoardRecord(6, {"A1"})}, kBoardGone},
        {"gone", BoardRecord(5), {BoardRecord(6)}, kBoardGone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<BoardIdentity> now;
        for (const KRC5X_CONTROLLER_INFO& info : c.now)
            now.push_back(IdentityOf(info, nullptr));
        EXPECT_EQ(FindRequestBoard(IdentityOf(c.board, nullptr), now.data(), static_cast<int>(now.size())), c.found);
    }
    EXPECT_EQ(FindRequestBoard(IdentityOf(BoardRecord(5), nullptr), nullptr, 3), kBoardGone);
}

TEST(FindRequestBoard, NamesTheTwoThatCannotBeToldApart)
{
    const std::vector<BoardIdentity> now = {IdentityOf(BoardRecord(6), nullptr), IdentityOf(BoardRecord(5, {"T1"}), nullptr),
                                            IdentityOf(BoardRecord(5, {"T1", "U2"}), nullptr)};
    int pair[2] = {};
    EXPECT_TRUE(UntoldCandidates(IdentityOf(BoardRecord(5, {"T1"}), nullptr), now.data(), 3, pair));
    EXPECT_EQ(pair[0], 1);
    EXPECT_EQ(pair[1], 2);
    EXPECT_FALSE(UntoldCandidates(IdentityOf(BoardRecord(5, {"U2"}), nullptr), now.data(), 3, pair));
    EXPECT_EQ(pair[0], -1);
    EXPECT_EQ(pair[1], -1);
}

}  // namespace
