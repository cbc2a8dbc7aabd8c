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

// Pairs the boards of two lists: for each of the `afterCount` boards of `after`, the index in
// `before` of the same board, or -1 for a board not seen before. Boards pair when they may be one
// board, those sharing the most disks and volumes first; a board with a serial number that is
// left over pairs with one left over of the same serial number in order, a board with serial 0
// only through what it shares. Entries from `afterCount` on are set to -1.
void PairBoards(const BoardIdentity* before, int beforeCount, const BoardIdentity* after, int afterCount,
                int8_t previousIndex[kMaxControllers]);

// What a search for one board among a list answers besides an index (the search a request makes
// of its board is the request library's, request/RequestBoard.h).
inline constexpr int kBoardGone = -1;
inline constexpr int kBoardUntold = -2;

// The index of a board of `now` that cannot be told apart from the board at `place` (the two
// report one serial number and product, and neither shows a disk or a volume the other lacks),
// or -1 when none.
[[nodiscard]] int UntoldTwin(const BoardIdentity* now, int count, int place);

// PairBoards over two lists of controller records (their products not known).
void PairControllers(const KRC5X_CONTROLLER_INFO* before, int beforeCount, const KRC5X_CONTROLLER_INFO* after,
                     int afterCount, int8_t previousIndex[kMaxControllers]);
