/*
 * Holds the module's one shared state and resets it.
 */
#include "transport/module_state.h"

#include "transport/firmware.h"

TRANSPORT_STATE g_transport;

void ResetTransportState()
{
    // Keeper and scan pointers are overwritten here, not freed.
    g_transport = TRANSPORT_STATE{};
    ResetFirmwareProgress();
}
