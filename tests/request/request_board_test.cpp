// The one comparison that finds a request's board among the boards listed now.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "RequestBoard.h"
#include "tests/support/board_record.h"

namespace {

// Each row is turned into BoardIdentity values and run through FindRequestBoard, whose answer is a
// place in the list of now, kBoardGone or kBoardUntold. The two refusals are expected separately:
// gone when no listed board is the request's, untold when more than one may be it and nothing
// shown decides.
TEST(FindRequestBoard, FindsTheBoardByWhatTheRequestWasMadeOf)
{
    struct Case {
        const char* name;
        KRC5X_CONTROLLER_INFO board;
        std::vector<KRC5X_CONTROLLER_INFO> now;
        // Zero-based index into `now`, or kBoardGone or kBoardUntold. Reordering a row's `now`
        // list therefore means changing this number too.
        int found;
        // The boards listed beside it when the request was made that may be it (its rivals).
        std::vector<KRC5X_CONTROLLER_INFO> rivals = {};
    };
    // Twins (one serial number, product, volume name and tag), A with a spare disk A3.
    const KRC5X_CONTROLLER_INFO twinA = BoardRecord(5, {"A1", "A2", "A3"}, "Mirror");
    // Shares no disk with twin A, so before the spare moves the disks alone tell the two apart.
    const KRC5X_CONTROLLER_INFO twinB = BoardRecord(5, {"B1", "B2"}, "Mirror");
    // Shows A3, a disk of twin A, next to both of twin B's own. With twin B as a rival, this
    // record must be found for B and must not be found for A, so one shared disk cannot decide.
    const KRC5X_CONTROLLER_INFO twinBWithA3 = BoardRecord(5, {"B1", "B2", "A3"}, "Mirror");
    // Twin A once its spare has left: A1 and A2 still make it A, though it no longer shows
    // everything the request was made of.
    const KRC5X_CONTROLLER_INFO twinAWithoutA3 = BoardRecord(5, {"A1", "A2"}, "Mirror");
    // Twins that each report a disk of one model and serial number (a clone, as some SSDs report).
    const KRC5X_CONTROLLER_INFO cloneA = BoardRecord(5, {"A1", "CLONE"});
    // CLONE is on both boards, so A1 and B1 alone tell them apart. A match on CLONE must not
    // count: asked for A with just this board listed, the answer is kBoardGone.
    const KRC5X_CONTROLLER_INFO cloneB = BoardRecord(5, {"B1", "CLONE"});
    // Boards of serial 0 whose disks report no serial number: nothing but their place tells them.
    const KRC5X_CONTROLLER_INFO placeOnly = BoardRecord(0, {"", ""});
    // Copied from placeOnly so that serial 0 and the blank disk serials stay equal and the model
    // and size are the sole difference.
    KRC5X_CONTROLLER_INFO placeOnlyOther = placeOnly;  // another model and size on every port
    // All occupied ports are changed, not one. A board that merely lost a disk is still expected
    // to be found, so this record has to differ on each port it shows. Empty ports stay empty, or
    // the board would seem to have gained disks.
    for (DISK_INFO& disk : placeOnlyOther.disks)
        if (disk.portState != kPortStateNone) {
            std::snprintf(disk.model, sizeof(disk.model), "%s", "Other model");
            disk.capacity = 2000;
        }
    // Twins whose disks report no serial number, told apart by their volumes; a twin of A bare.
    const KRC5X_CONTROLLER_INFO namedA = BoardRecord(5, {"", ""}, "Alpha");
    const KRC5X_CONTROLLER_INFO namedB = BoardRecord(5, {"", ""}, "Beta");
    // Has twin A's serial number and volume name but no disk serials. It checks that an equal
    // volume does not make up for disks that A showed and this board does not.
    const KRC5X_CONTROLLER_INFO bare = BoardRecord(5, {"", ""}, "Mirror");
    // Rows without rivals show how the evidence ranks. A request for serial 5 with disk A1 is gone
    // when the one serial-5 board listed shows B1, even with an equal volume name. A request for a
    // serial-5 board that showed nothing is found at 1 in a list of serial 6 and serial 5 with N1,
    // since there is nothing to contradict it. Serial 0 with C1 and C2 is found through C2 alone.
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
        {"serial 0 that showed nothing, the only such board", BoardRecord(0), {BoardRecord(0)}, 0},
        {"twins told apart by their volumes", BoardRecord(5, {}, "Volume C"),
         {BoardRecord(5, {}, "Volume 1"), BoardRecord(5, {}, "Volume C")}, 1},
        {"twins that show the same", BoardRecord(5, {"T1"}), {BoardRecord(5, {"T1"}), BoardRecord(5, {"T1"})}, kBoardUntold},
        {"twins that show nothing", BoardRecord(5), {BoardRecord(5), BoardRecord(5)}, kBoardUntold},
        {"a board that showed nothing, listed once", BoardRecord(5), {BoardRecord(6), BoardRecord(5, {"N1"})}, 1},
        {"replaced by a board of a new serial", BoardRecord(5, {"A1"}), {BoardRecord(6, {"A1"})}, kBoardGone},
        {"gone", BoardRecord(5), {BoardRecord(6)}, kBoardGone},
        // What a twin shows of the board does not make it the board while it shows its own disks.
        {"the twins both there, A's spare moved to B", twinA, {twinAWithoutA3, twinBWithA3}, 0, {twinB}},
        {"the twins both there, A's spare moved to B, asked for B", twinB, {twinAWithoutA3, twinBWithA3}, 1, {twinA}},
        {"B's record holding A's spare, standing in for A", twinA, {twinBWithA3, twinB}, kBoardGone, {twinB}},
        {"A left after its spare moved to B", twinA, {twinBWithA3}, kBoardGone, {twinB}},
        {"B left after A's spare moved to it, asked for B", twinB, {twinAWithoutA3}, kBoardGone, {twinA}},
        {"twins with a cloned disk both there", cloneA, {cloneB, cloneA}, 1, {cloneB}},
        {"twins with a cloned disk, A left", cloneA, {cloneB}, kBoardGone, {cloneB}},
        {"twins with a cloned disk, B left", cloneB, {cloneA}, kBoardGone, {cloneA}},
        {"twins with a cloned disk, A left, asked for B", cloneB, {cloneB}, 0, {cloneA}},
        {"serial 0, no disk serial: the only such board", placeOnly, {BoardRecord(9, {"N1"}), placeOnly}, 1},
        {"serial 0, no disk serial: two such boards", placeOnly, {placeOnly, BoardRecord(0, {""})}, kBoardUntold, {placeOnly}},
        {"serial 0, no disk serial: beside a serial-0 board listed with it", placeOnly,
         {BoardRecord(0, {"Z1"}), placeOnly}, 1, {BoardRecord(0, {"Z1"})}},
        {"serial 0, no disk serial: gone", placeOnly, {BoardRecord(9, {"N1"})}, kBoardGone},
        {"serial 0, no disk serial: replaced by one with other disks on every port", placeOnly,
         {BoardRecord(9, {"N1"}), placeOnlyOther}, kBoardGone},
        {"serial 0, no disk serial: one of its disks pulled", placeOnly, {BoardRecord(0, {""})}, 0},
        {"twins told by their volumes, disks without serials", namedA, {namedB, namedA}, 1, {namedB}},
        {"twins told by their volumes, disks without serials, A left", namedA, {namedB}, kBoardGone, {namedB}},
        {"a twin without disk serials, for the one with them", twinA, {bare, twinA}, 1, {bare}},
        {"a twin without disk serials, for it", bare, {twinA, bare}, 1, {twinA}},
        {"a twin without disk serials, the one with them left", twinA, {bare}, kBoardGone, {bare}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<BoardIdentity> now;
        // The order of the row is kept, because the expected result is an index into this vector.
        for (const KRC5X_CONTROLLER_INFO& info : c.now)
            now.push_back(IdentityOf(info, nullptr));
        RequestBoard board = RequestBoardAlone(IdentityOf(c.board, nullptr));
        // Rivals are appended at rivalCount, which has to grow with the array for the search to
        // see them. The array needs room for all of a row's rivals; the rows here give at most
        // one.
        for (const KRC5X_CONTROLLER_INFO& rival : c.rivals)
            board.rivals[board.rivalCount++] = IdentityOf(rival, nullptr);
        EXPECT_EQ(FindRequestBoard(board, now.data(), static_cast<int>(now.size())), c.found);
        // The overload that takes a bare identity must agree with a request board that has no
        // rivals. Rows with rivals are left out, as this overload is given none and they can
        // change the answer.
        if (c.rivals.empty()) {
            EXPECT_EQ(FindRequestBoard(IdentityOf(c.board, nullptr), now.data(), static_cast<int>(now.size())), c.found);
        }
    }
    // A null list is answered as gone even with a count of 3, so the count must not lead to a read
    // through the pointer.
    EXPECT_EQ(FindRequestBoard(IdentityOf(BoardRecord(5), nullptr), nullptr, 3), kBoardGone);
}

TEST(FindRequestBoard, NamesTheTwoThatCannotBeToldApart)
{
    // Place 0 has another serial number. Places 1 and 2 share serial 5 and disk T1, while U2 is at
    // place 2 alone.
    const std::vector<BoardIdentity> now = {IdentityOf(BoardRecord(6), nullptr), IdentityOf(BoardRecord(5, {"T1"}), nullptr),
                                            IdentityOf(BoardRecord(5, {"T1", "U2"}), nullptr)};
    int pair[2] = {};
    // T1 fits places 1 and 2, so the pair is 1 and 2 in list order. The additional U2 at place 2
    // does not settle it, because the request never showed that disk.
    EXPECT_TRUE(UntoldCandidates(IdentityOf(BoardRecord(5, {"T1"}), nullptr), now.data(), 3, pair));
    EXPECT_EQ(pair[0], 1);
    EXPECT_EQ(pair[1], 2);
    // U2 singles out place 2, so nothing is left untold and the call returns false.
    EXPECT_FALSE(UntoldCandidates(IdentityOf(BoardRecord(5, {"U2"}), nullptr), now.data(), 3, pair));
    // `pair` still held 1 and 2 from the call before, so -1 in both shows that a false result also
    // clears the old places.
    EXPECT_EQ(pair[0], -1);
    EXPECT_EQ(pair[1], -1);
}

}  // namespace

namespace {

// A page's or the window's board across a rescan, by the same rule: the board listed at the place
// of the list before, with the others of that list that may be it as its rivals.
TEST(FollowListedBoard, FollowsTheBoardByTheRuleOfEveryRequest)
{
    const KRC5X_CONTROLLER_INFO twinA = BoardRecord(5, {"A1", "A2", "A3"});
    const KRC5X_CONTROLLER_INFO twinB = BoardRecord(5, {"B1", "B2"});
    const KRC5X_CONTROLLER_INFO twinBWithA3 = BoardRecord(5, {"B1", "B2", "A3"});
    const KRC5X_CONTROLLER_INFO other = BoardRecord(9, {"O1"});
    struct Case {
        const char* name;
        std::vector<KRC5X_CONTROLLER_INFO> before;
        // Index into `before`. It may lie past the end, as in the last row, where place 3 of a
        // one-board list gives -1.
        int place;
        std::vector<KRC5X_CONTROLLER_INFO> after;
        int found;
    };
    // Unlike a request, following a board settles a tie instead of refusing. With two equal copies
    // after the rescan, a board from place 1 stays at 1; one from place 2 falls back to 0, because
    // the new list ends at place 1. A tie is the sole case where the old place counts: the
    // renumbered board goes from 1 to 0 by its disks.
    const Case cases[] = {
        {"renumbered", {other, twinA}, 1, {twinA, other}, 0},
        {"gone", {other, twinA}, 1, {other}, -1},
        {"the twin left after its spare moved to the other", {twinA, twinB}, 0, {twinBWithA3}, -1},
        {"the other twin left", {twinA, twinB}, 1, {twinB}, 0},
        {"two copies that nothing tells apart: stays at its place", {twinB, twinA}, 1, {twinA, twinA}, 1},
        {"two copies that nothing tells apart: the first when its place went", {other, other, twinA}, 2,
         {twinA, twinA}, 0},
        {"no board at the place", {other}, 3, {other}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<BoardIdentity> before;
        std::vector<BoardIdentity> after;
        for (const KRC5X_CONTROLLER_INFO& info : c.before)
            before.push_back(IdentityOf(info, nullptr));
        for (const KRC5X_CONTROLLER_INFO& info : c.after)
            after.push_back(IdentityOf(info, nullptr));
        EXPECT_EQ(FollowListedBoard(before.data(), static_cast<int>(before.size()), c.place, after.data(),
                                    static_cast<int>(after.size())),
                  c.found);
    }
}

}  // namespace

namespace {

// The check of the poll's acknowledgement: a record read through a board's drive is refused only
// when it is another board by the rule (or another serial number), never for no longer showing
// what the board showed.
TEST(IsAnotherListedBoard, TellsAnotherBoardBehindTheDriveNotAChangedOne)
{
    // `another` is true when the record must be refused as not being board 0 of `listed`.
    struct Case {
        const char* name;
        std::vector<KRC5X_CONTROLLER_INFO> listed;  // the poll is of board 0
        KRC5X_CONTROLLER_INFO read;
        bool another;
    };
    const KRC5X_CONTROLLER_INFO twinA = BoardRecord(5, {"A1", "A2", "A3"});
    const KRC5X_CONTROLLER_INFO twinB = BoardRecord(5, {"B1", "B2"});
    const KRC5X_CONTROLLER_INFO namedA = BoardRecord(5, {"", ""}, "Alpha");
    const KRC5X_CONTROLLER_INFO namedB = BoardRecord(5, {"", ""}, "Beta");
    const KRC5X_CONTROLLER_INFO bare = BoardRecord(5, {"", ""}, "Mirror");
    // A listed twin decides how a record that shows little is taken. Blank disk serials are
    // refused beside twin B, but accepted when the other listed board has serial 6. Likewise a
    // deleted volume is refused while namedB is listed and accepted when namedA is alone. Disk X1
    // belongs to neither twin, so it reads as board 0 with its disks swapped.
    const Case cases[] = {
        {"the board itself", {twinA, twinB}, twinA, false},
        {"the board with every disk swapped", {twinA, twinB}, BoardRecord(5, {"X1"}), false},
        {"a port table without serials beside a twin", {twinA, twinB}, BoardRecord(5, {"", ""}), true},
        {"a port table without serials, no twin listed", {twinA, BoardRecord(6)}, BoardRecord(5, {"", ""}), false},
        {"a twin without disk serials, its volume named as the board's", {BoardRecord(5, {"A1"}, "Mirror"), bare},
         bare, true},
        {"the twin, holding the board's spare", {twinA, twinB}, BoardRecord(5, {"B1", "B2", "A3"}), true},
        {"the twin", {twinA, twinB}, twinB, true},
        {"a board of another serial number", {twinA, twinB}, BoardRecord(6, {"A1", "A2", "A3"}), true},
        {"a twin told by its volume, itself", {namedA, namedB}, namedA, false},
        {"a twin told by its volume, the other twin", {namedA, namedB}, namedB, true},
        {"a twin told by its volume, its volume deleted", {namedA, namedB}, BoardRecord(5, {"", ""}), true},
        {"a board told by its volume alone, its volume deleted", {namedA}, BoardRecord(5, {"", ""}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<BoardIdentity> listed;
        for (const KRC5X_CONTROLLER_INFO& info : c.listed)
            listed.push_back(IdentityOf(info, nullptr));
        // The final 0 is the place of the polled board in `listed`, so each row has to list that
        // board first.
        EXPECT_EQ(IsAnotherListedBoard(IdentityOf(c.read, nullptr), listed.data(), static_cast<int>(listed.size()), 0),
                  c.another);
    }
    const BoardIdentity two[] = {IdentityOf(twinA, nullptr), IdentityOf(twinB, nullptr)};
    // Place 2 is one past the two listed boards. The record equals entry 0 and is still reported
    // as another board, so a place outside the list leads to a refusal.
    EXPECT_TRUE(IsAnotherListedBoard(two[0], two, 2, 2));
}

}  // namespace
