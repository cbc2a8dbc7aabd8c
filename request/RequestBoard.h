// The one comparison that finds the board a request was made for among the boards listed now,
// the same for every kind of request.
//
// A request's board is known by what it reported when the request was made (BoardIdentity: its
// serial number, its product, the disks and volumes behind it). A board listed now is that board
// only when it may be (the same serial number and product) and, when the request's board showed
// disks, it still shows one of them: a board that shares none of them is another board, even when
// it is the only one of that serial number (a twin whose disks and volumes are its own, or a board
// whose volume names and tags merely match). A board that showed no disk but volumes must still
// show one of them; one that showed nothing at all is told by its serial number alone, when that
// is not 0 and listed once. Among the boards that pass, the one sharing the most is the board;
// two that share as much cannot be told apart.
#pragma once

#include "transport/board_identity.h"

// Where `board` is listed among the `count` boards of `now`: its index, kBoardGone, or
// kBoardUntold when more than one may be it and nothing sets one of them apart.
[[nodiscard]] int FindRequestBoard(const BoardIdentity& board, const BoardIdentity* now, int count);

// The boards among `now` that may be `board` by the rule above but cannot be told from one
// another: the first two such indexes in `pair` (or -1 twice); whether there are two.
[[nodiscard]] bool UntoldCandidates(const BoardIdentity& board, const BoardIdentity* now, int count, int pair[2]);
