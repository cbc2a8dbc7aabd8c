// What tells one controller board from another, and how two lists of boards are related.
//
// A board reports a serial number, and the product text of its firmware; neither is enough on its
// own: a board whose record could not be read, or one that never had a serial number programmed,
// reports 0, and two boards of one batch may report the same serial number and product (twins).
// Such boards are told apart by what is behind them: the disks on their ports (model and serial
// number) and their volumes (name and tag), which no other board shows. The drive a board is
// reached through and the id a scan hands it are not part of it: both move when other disks or
// boards come and go.
#pragma once

#include <cstdint>

#include "transport/krc5x_records.h"

struct BoardIdentity {
    uint32_t serial = 0;
    // A hash of the firmware's product text; 0 when it is not known (discovery reads no product).
    uint64_t product = 0;
    // Hashes of the disks (model, serial number) and the volumes (name, tag) behind the board.
    uint64_t marks[kControllerPorts + kControllerVolumes] = {};
    int markCount = 0;
    // The first `diskMarkCount` marks are the disks', the rest the volumes'.
    int diskMarkCount = 0;
    // A hash of what every port shows (its number, the disk's model and size, none for an empty
    // port): all that tells a board whose disks report no serial number, when the same board is
    // read again, from another one.
    uint64_t layout = 0;
    // What each port shows (the disk's model and size), 0 for an empty port.
    uint64_t ports[kControllerPorts] = {};
};

// Whether nothing but its place tells `board`: serial number 0, and neither a disk with a serial
// number nor a named volume behind it.
[[nodiscard]] bool ToldByPlaceOnly(const BoardIdentity& board);

// The identity of the board whose record is `info`; `product` is its properties' product text
// (32 bytes) or null when it is not known.
[[nodiscard]] BoardIdentity IdentityOf(const KRC5X_CONTROLLER_INFO& info, const char* product);

// The number of disks and volumes the two boards both show.
[[nodiscard]] int SharedMarks(const BoardIdentity& a, const BoardIdentity& b);

// Whether `a` and `b` may be one board: the same serial number, and the same product where both
// are known.
[[nodiscard]] bool MayBeSameBoard(const BoardIdentity& a, const BoardIdentity& b);

// Pairs the boards of two lists by the one rule every request finds its board by (FindRequestBoard
// below): for each of the `afterCount` boards of `after`, the index in `before` of the same board,
// or -1 for a board not seen before. Each board of `before`, with the others of `before` that may
// be it as its rivals, pairs with the board of `after` the rule finds; boards that nothing tells
// apart pair in their order. Entries from `afterCount` on are set to -1.
void PairBoards(const BoardIdentity* before, int beforeCount, const BoardIdentity* after, int afterCount,
                int8_t previousIndex[kMaxControllers]);

// What a search for one board among a list answers besides an index.
inline constexpr int kBoardGone = -1;
inline constexpr int kBoardUntold = -2;

// The one rule that finds a board among the boards listed now, the same across rescans, for every
// request, for the pages that follow their board, for the poll's acknowledgement and for the
// notice of a flash cut short.
//
// A board is known by what it reported when it was last seen as itself (its serial number, its
// product, the disks and volumes behind it, what its ports show) and by the boards listed with it
// then that may be it (its rivals: the same serial number and product; twins). A board listed now
// may be it when it reports the same serial number and product. It is the board only when
// - it shows some of what the board showed: its disks, or, for a board that showed no disk, its
//   volumes (a matching volume name and tag says nothing of a board that showed disks);
// - it shows more of that than any other listed board (then more of the rest; two that show as
//   much cannot be told apart: kBoardUntold);
// - it shows nothing of another listed board's own disks that the board did not show too (a disk
//   the two shared, a clone of one model and serial number, does not count);
// - it shows no more of a rival's own disks and volumes than of the board's own: a rival that has
//   since left is still not the board, though one of the board's disks moved to it.
// A board that showed nothing at all is told by its serial number while that is not 0. One that
// nothing but its place tells (serial 0, no disk with a serial number, no named volume:
// ToldByPlaceOnly) is a board that nothing else tells either and shows one of its ports as it was
// (the same disk model and size; a board that showed no disk, none), and only while it is the one
// such board (two are twins that nothing tells apart).
struct RequestBoard {
    BoardIdentity board;
    BoardIdentity rivals[kMaxControllers];
    int rivalCount = 0;
};

// The board at `place` among the `count` boards of `listed`, with the others that may be it as its
// rivals. A place outside the list gives an empty board.
[[nodiscard]] RequestBoard RequestBoardAmong(const BoardIdentity* listed, int count, int place);
// `board` with no rival known.
[[nodiscard]] RequestBoard RequestBoardAlone(const BoardIdentity& board);

// Where `board` is listed among the `count` boards of `now`: its index, kBoardGone, or
// kBoardUntold when more than one may be it and nothing sets one of them apart.
[[nodiscard]] int FindRequestBoard(const RequestBoard& board, const BoardIdentity* now, int count);
[[nodiscard]] int FindRequestBoard(const BoardIdentity& board, const BoardIdentity* now, int count);

// The boards among `now` that may be `board` by the rule above but cannot be told apart from one
// another: the first two such indexes in `pair` (or -1 twice); whether there are two.
[[nodiscard]] bool UntoldCandidates(const RequestBoard& board, const BoardIdentity* now, int count, int pair[2]);
[[nodiscard]] bool UntoldCandidates(const BoardIdentity& board, const BoardIdentity* now, int count, int pair[2]);

// Whether `read`, a record read through a drive, shows something that tells `board` from every
// board that may be it: one of the disks or volumes that tell it (TellingMarks) or, for a board
// that neither tells, the very ports it showed (its layout; not known: 0). A port table without serial numbers
// tells nothing of a board that showed disks with them.
[[nodiscard]] bool ShowsWhatTellsIt(const BoardIdentity& board, const BoardIdentity& read);

// How many of the disks and volumes `of` shows `read` shows too, leaving out those `except` shows.
[[nodiscard]] int OwnMarksShown(const BoardIdentity& of, const BoardIdentity& read, const BoardIdentity& except);

// The index of a board of `now` that cannot be told apart from the board at `place` (the two
// report one serial number and product, and neither shows a disk or a volume the other lacks),
// or -1 when none.
[[nodiscard]] int UntoldTwin(const BoardIdentity* now, int count, int place);

// PairBoards over two lists of controller records (their products not known).
void PairControllers(const KRC5X_CONTROLLER_INFO* before, int beforeCount, const KRC5X_CONTROLLER_INFO* after,
                     int afterCount, int8_t previousIndex[kMaxControllers]);
