// The send check the transport's own tests hand the senders (every sender takes one and writes
// nothing that fails it): the board discovery found at a place, told by its marker and serial
// number as the record read through the drive gives them.
#pragma once

#include <cstdint>

#include "transport/controller_info.h"
#include "transport/module_state.h"

// Passes the record of any board that answers as a controller (a rig with one board).
inline RecordCheck AnyBoard()
{
    return [](const KRC5X_CONTROLLER_INFO& record, const CONTROLLER_PROPERTIES&) {
        return record.marker == kControllerMarker;
    };
}

// Passes the record of the board of serial number `serial`.
inline RecordCheck BoardOfSerial(uint32_t serial)
{
    return [serial](const KRC5X_CONTROLLER_INFO& record, const CONTROLLER_PROPERTIES&) {
        return record.marker == kControllerMarker && record.serialNumber == serial;
    };
}

// Passes the record of the board the last discovery listed at `controller` (0 to 3).
inline RecordCheck DiscoveredBoard(int controller)
{
    const uint32_t serial = controller >= 0 && controller < kMaxControllers
                                ? g_transport.currentControllers[controller].serialNumber
                                : 0;
    return BoardOfSerial(serial);
}
