// The one rule that finds the board a request was made for among the boards listed now
// (RequestBoard, FindRequestBoard: transport/board_identity.h, where the pairing of two lists
// across a rescan takes it too), and what a record read through a drive must show to be that
// board, the same for every kind of request, for the pages that follow their board across a
// rescan, for the poll's acknowledgement and for the notice of a flash cut short.
#pragma once

#include "transport/board_identity.h"

// Whether `read`, a record read through the drive of the board listed at `place` of `now`, is
// `board`: the rule finds `board` at `place` of `now`, and again with the record standing in for
// the board listed there, and the record shows what tells `board` (ShowsWhatTellsIt) as it showed
// it when the request was made, never as whatever is listed at that place now: its disks or its
// volumes, or for a board that neither tells, its very ports (models, sizes: BoardIdentity::layout).
// A record that shows none of that (a port table without serial numbers, a layout that is not the
// board's) is not the board: among twins it tells nothing.
[[nodiscard]] bool IsRequestBoardRecord(const RequestBoard& board, const BoardIdentity& read, const BoardIdentity* now,
                                        int count, int place);

// Whether `read`, a record with `board`'s serial number and product, shows nothing that tells
// `board` (ShowsWhatTellsIt) and nothing of the own disks or volumes of another board of the
// `count` of `now` that may be it: a record that tells no board, as a port table without serial
// numbers among twins does. Such a record is refused and the refusal says so, naming the board.
[[nodiscard]] bool RecordTellsNothing(const RequestBoard& board, const BoardIdentity& read, const BoardIdentity* now,
                                      int count);

// Where the board listed at `place` of `before` is listed in `after`, for a page or a window that
// stays on its board across a rescan: FindRequestBoard of it, with the others of `before` that may
// be it as its rivals. When two of `after` may be it and nothing tells them apart, the one at
// `place` when it is one of them, else the first (a request to it is refused all the same, with
// that reason); -1 when it is not listed, or when `place` lists no board of `before`.
[[nodiscard]] int FollowListedBoard(const BoardIdentity* before, int beforeCount, int place, const BoardIdentity* after,
                                    int afterCount);

// Whether `read`, a record read through the drive of the board listed at `place` of `now`, is not
// that board by what it reports (another serial number or product), or, not being that board by
// the rule above, shows the own disks or volumes of another board listed there that may be it, or
// shows nothing that such a board does not show too (nothing tells it from that twin): another
// board behind the drive, or one not told. A record that merely no longer shows what the board
// showed (every disk swapped since) and tells itself from every twin listed is neither: the check of a step that must reach the board behind its drive while it
// changes (the acknowledgement of its events, which is how the change becomes known).
[[nodiscard]] bool IsAnotherListedBoard(const BoardIdentity& read, const BoardIdentity* now, int count, int place);
