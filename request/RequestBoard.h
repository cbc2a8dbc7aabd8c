// The one rule that finds the board a request was made for among the boards listed now, the same
// for every kind of request, for the pages that follow their board across a rescan and for the
// notice of a flash cut short.
//
// A request's board is known by what it reported when the request was made (BoardIdentity: its
// serial number, its product, the disks and volumes behind it) and by the boards listed with it
// then that may be it (its rivals: the same serial number and product; twins). A board listed now,
// or a record read through a drive standing in for the board listed at its place, may be the
// request's board when it reports the same serial number and product. It is the board only when
// - it shows some of what the request's board showed: its disks, or, for a board that showed no
//   disk, its volumes (a matching volume name and tag says nothing of a board that showed disks);
// - it shows more of that than any other listed board (then more of the rest; two that show as
//   much cannot be told apart: kBoardUntold);
// - it shows nothing of another listed board's own disks that the request's board did not show
//   too (a disk the two shared, a clone of one model and serial number, does not count);
// - it shows no more of a rival's own disks than of the request's board's own: a rival that has
//   since left is still not the request's board, though one of the board's disks moved to it.
// A board that showed nothing at all is told by its serial number while that is not 0. One that
// nothing but its place tells (serial 0, no disk with a serial number, no named volume:
// ToldByPlaceOnly) is the one such board listed, never one of two (those are twins).
#pragma once

#include "transport/board_identity.h"

// A request's board with the rivals listed beside it when the request was made.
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

// Whether `read`, a record read through the drive of the board listed at `place` of `now`, is
// `board`: the rule above finds the board at `place` with the record standing in for the board
// listed there. A record that shows no disk or volume (a read of the status alone) stands on the
// listed board; one whose board nothing but its place tells must show what the listed board shows
// (ports, models, sizes: BoardIdentity::layout).
[[nodiscard]] bool IsRequestBoardRecord(const RequestBoard& board, const BoardIdentity& read, const BoardIdentity* now,
                                        int count, int place);

// Where the board listed at `place` of `before` is listed in `after`, for a page or a window that
// stays on its board across a rescan: FindRequestBoard of it, with the others of `before` that may
// be it as its rivals. When two of `after` may be it and nothing tells them apart, the one at
// `place` when it is one of them, else the first (a request to it is refused all the same, with
// that reason); -1 when it is not listed, or when `place` lists no board of `before`.
[[nodiscard]] int FollowListedBoard(const BoardIdentity* before, int beforeCount, int place, const BoardIdentity* after,
                                    int afterCount);

// Whether `read`, a record read through the drive of the board listed at `place` of `now`, is not
// that board by what it reports (another serial number or product), or, not being that board by
// the rule above, shows the own disks of another board listed there that may be it: another board
// behind the drive. A record that merely no longer shows what the board showed (every disk swapped
// since) is neither: the check of a step that must reach the board behind its drive while it
// changes (the acknowledgement of its events, which is how the change becomes known).
[[nodiscard]] bool IsAnotherListedBoard(const BoardIdentity& read, const BoardIdentity* now, int count, int place);
