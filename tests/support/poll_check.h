// The board check the monitor gives the status poll, for tests of the transport alone: the record
// read through the drive is the board the transport holds for `controller` (its serial number,
// and one of its disks when it holds any).
#pragma once

#include "transport/board_identity.h"
#include "transport/controller_info.h"
#include "transport/module_state.h"

inline RecordCheck StoredBoardCheck(int controller)
{
    return [controller](const KRC5X_CONTROLLER_INFO& record, const CONTROLLER_PROPERTIES&) {
        if (controller < 0 || controller >= kMaxControllers)
            return false;
        const BoardIdentity stored = IdentityOf(g_transport.currentControllers[controller], nullptr);
        const BoardIdentity read = IdentityOf(record, nullptr);
        return read.serial == stored.serial && (stored.diskMarkCount == 0 || SharedMarks(stored, read) > 0);
    };
}
