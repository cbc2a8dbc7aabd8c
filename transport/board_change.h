// The change a RAID configuration makes to what tells its own board.
//
// A board that reports serial number 0 and whose disks report none is told by its volumes, or by
// nothing but its place when it has none: a volume it creates or deletes at the user's request
// changes what tells it. The program knows what it sent, so the board that shows exactly that
// change is the same board: the rescan that follows keeps its slot, its stored record and its
// events (PairBoards), and the pages and the progress dialog stay on it (FollowListedBoard).
//
// One change is expected at a time (one configuration at a time in the whole program): the one
// of the configuration sent last, until the next one is sent.
#pragma once

#include "transport/board_identity.h"
#include "transport/krc5x_records.h"

struct BoardChange {
    // The board as its record read at the send showed it.
    BoardIdentity before;
    // `before` without the volumes the configuration deletes.
    BoardIdentity kept;
    // How many volumes it creates (their tags are the controller's to give).
    int made = 0;
};

// What the configuration `requests` (`count` records; `creates`: a create, else a delete) sent to
// the board whose record, read at the send, is `record` (with its properties' product text, or
// null) does to what tells it. A delete takes the volumes whose members' regions its records name
// (the same capacity and level).
[[nodiscard]] BoardChange ConfigurationChange(const KRC5X_CONTROLLER_INFO& record, const char* product,
                                              const RAID_VOLUME* requests, int count, bool creates);

// Whether `was` is the board of `change` as it showed before it, and `now` the same board with
// exactly that change: the same serial number, product, port layout and disks; the volumes it
// kept; and, for a create, that many volumes more.
[[nodiscard]] bool ShowsChange(const BoardChange& change, const BoardIdentity& was, const BoardIdentity& now);

// The change of the configuration just sent, in place of any expected before; and none.
void ExpectBoardChange(const BoardChange& change);
void ForgetBoardChange();
// ShowsChange of the change expected now (false when none is).
[[nodiscard]] bool IsExpectedBoardChange(const BoardIdentity& was, const BoardIdentity& now);

// Where the board at `place` of `before` is listed in `after` when it shows the expected change
// there and the pairing of the two lists (PairBoards) agrees; -1 otherwise.
[[nodiscard]] int ChangedBoardPlace(const BoardIdentity* before, int beforeCount, int place,
                                    const BoardIdentity* after, int afterCount);
