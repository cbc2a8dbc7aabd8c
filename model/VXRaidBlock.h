// The model's per-controller block: what the manager knows of one controller, copied whole by
// the pages, windows and worker threads into their own snapshots.
#pragma once

#include <cstddef>
#include <cstdint>

#include "transport/board_identity.h"
#include "transport/krc5x_records.h"

#pragma pack(push, 1)

// Plain data, three records back to back; the block of a controller that is not present is all
// zeros.
struct CONTROLLER_BLOCK {
    KRC5X_CONTROLLER_INFO controllerInfo;                          //    0: a scan or a refresh
    CONTROLLER_PROPERTIES properties;                              // 2053: the same
    SMART_ATTRIBUTE smart[kControllerPorts][kSmartAttributes];     // 2131: 360 bytes per port
};
static_assert(sizeof(CONTROLLER_BLOCK) == 3931);
static_assert(offsetof(CONTROLLER_BLOCK, properties) == 2053);
static_assert(offsetof(CONTROLLER_BLOCK, smart) == 2131);
static_assert(sizeof(CONTROLLER_BLOCK::smart[0]) == 360);

#pragma pack(pop)

// The identity of the board a block holds, its product included.
inline BoardIdentity IdentityOfBlock(const CONTROLLER_BLOCK& block)
{
    return IdentityOf(block.controllerInfo, block.properties.product);
}

// The boards the first `count` (clamped to 0..kMaxControllers) of `blocks` list, into `boards`:
// how many.
inline int IdentitiesOfBlocks(const CONTROLLER_BLOCK* blocks, int count, BoardIdentity boards[kMaxControllers])
{
    count = blocks == nullptr ? 0 : (count < 0 ? 0 : (count > kMaxControllers ? kMaxControllers : count));
    for (int c = 0; c < count; ++c)
        boards[c] = IdentityOfBlock(blocks[c]);
    return count;
}

// PairBoards over two lists of blocks: for each of `after`, the index of the same board in
// `before`, or -1.
inline void PairControllerBlocks(const CONTROLLER_BLOCK* before, int beforeCount, const CONTROLLER_BLOCK* after,
                                 int afterCount, int8_t previousIndex[kMaxControllers])
{
    BoardIdentity was[kMaxControllers];
    BoardIdentity is[kMaxControllers];
    beforeCount = IdentitiesOfBlocks(before, beforeCount, was);
    afterCount = IdentitiesOfBlocks(after, afterCount, is);
    PairBoards(was, beforeCount, is, afterCount, previousIndex);
}

// The SMART area of one controller: 30 attributes for each of its five ports.
using SMART_AREA = SMART_ATTRIBUTE[kControllerPorts][kSmartAttributes];
