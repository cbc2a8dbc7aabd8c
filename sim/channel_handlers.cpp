// The channel's own commands: status (1,1), set id (1,2) and acknowledge (1,3).
#include <cstring>

#include "sim/handlers.h"
#include "sim/status_block.h"
#include "transport/codec.h"

namespace sim {
namespace {

void Status(CommandContext& ctx)
{
    // The block fills answer bytes 12 to 511; its id lands at 506.
    BuildStatusBlock(ctx.controller, ctx.answer + 12);
}

void SetId(CommandContext& ctx)
{
    const uint16_t id = ctx.RequestU16(12);
    // An id equal to the stored one is still answered, but the state is not marked changed.
    if (ctx.controller.assignedId != id) {
        ctx.controller.assignedId = id;
        ctx.MarkChanged();
    }
    // Id 0 is stored as it came but answered as 0xFFFF; a 0 at this place is what the emulator's
    // idNotConfirmed fault answers.
    protocol::StoreLe16(ctx.answer + 506, id != 0 ? id : 0xFFFF);
}

void Acknowledge(CommandContext& ctx)
{
    bool cleared = false;
    for (size_t i = 0; i < ctx.controller.eventBytes.size(); ++i) {
        const uint8_t mask = ctx.RequestByte(static_cast<uint32_t>(16 + i));
        // A set mask bit clears the same event bit: 0x0A with mask 0x02 leaves 0x08. A mask that
        // meets no set bit changes nothing.
        if ((ctx.controller.eventBytes[i] & mask) != 0) {
            ctx.controller.eventBytes[i] = static_cast<uint8_t>(ctx.controller.eventBytes[i] & ~mask);
            cleared = true;
        }
    }
    if (cleared)
        ctx.MarkChanged();
}

}  // namespace

void RegisterChannelHandlers(HandlerTable& table)
{
    table.Register(1, 1, Status);
    table.Register(1, 2, SetId);
    table.Register(1, 3, Acknowledge);
}

}  // namespace sim
