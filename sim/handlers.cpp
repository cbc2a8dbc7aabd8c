/*
 * Bounds-checked access to the request and answer sectors, and the table that leads from a command
 * to its handler.
 */
#include "sim/handlers.h"

#include "sim/wire_layout.h"

namespace sim {

uint16_t CommandContext::RequestU16(uint32_t offset) const
{
    // The last valid offset is 510; at 511 the value would reach past the sector, so the result is
    // 0.
    return offset + 2 <= 512 ? wire::Get16(request + offset) : 0;
}

uint32_t CommandContext::RequestU32(uint32_t offset) const
{
    return offset + 4 <= 512 ? wire::Get32(request + offset) : 0;
}

uint8_t* CommandContext::AnswerData() const { return answer + wire::AnswerPayloadStart(commandClass, commandSub); }

uint32_t CommandContext::AnswerDataSize() const { return 512 - wire::AnswerPayloadStart(commandClass, commandSub); }

void HandlerTable::Register(uint8_t commandClass, uint8_t commandSub, CommandHandler handler)
{
    // Class and sub share one key: (4,1) becomes 0x0401.
    handlers_[static_cast<uint16_t>((commandClass << 8) | commandSub)] = std::move(handler);
}

const CommandHandler* HandlerTable::Find(uint8_t commandClass, uint8_t commandSub) const
{
    const auto it = handlers_.find(static_cast<uint16_t>((commandClass << 8) | commandSub));
    // An empty function counts as no handler, so a pointer returned here can be called.
    return it == handlers_.end() || !it->second ? nullptr : &it->second;
}

void HandlerTable::AddTicker(Ticker ticker) { tickers_.push_back(std::move(ticker)); }

}  // namespace sim
