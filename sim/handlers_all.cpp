// Every theme of command handlers, registered into a new emulator. One line per theme.
#include "sim/handlers.h"

namespace sim {

void RegisterAllHandlers(HandlerTable& table)
{
    RegisterChannelHandlers(table);
    RegisterControllerInfoHandlers(table);
    RegisterFlashHandlers(table);
    RegisterSignalHandlers(table);
    RegisterRaidConfigHandlers(table);
}

}  // namespace sim
