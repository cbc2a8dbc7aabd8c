#include "sim/wire_layout.h"

#include <cstring>

namespace sim::wire {

uint32_t AnswerPayloadStart(uint8_t commandClass, uint8_t commandSub)
{
    // The commands whose answers carry a four-byte header of their own before the data: the
    // information record, the ATA pass-through, the LED block and the flash block.
    struct Wide {
        uint8_t commandClass;
        uint8_t commandSub;
    };
    static constexpr Wide kWide[] = {{2, 1}, {2, 3}, {2, 6}, {4, 1}};
    for (const Wide& w : kWide)
        if (w.commandClass == commandClass && w.commandSub == commandSub)
            return 16;
    return 12;
}

ListEntry ReadListEntry(const uint8_t* entry)
{
    ListEntry e;
    e.opcode = entry[0];
    e.volume = entry[1];
    e.member = entry[2];
    e.reserved = entry[3];
    e.port = entry[4];
    e.slot = entry[5];
    e.word = Get16(entry + 6);
    e.start = Get32(entry + 8);
    e.size = Get32(entry + 12);
    return e;
}

uint8_t PriorityFromWord(uint16_t word)
{
    for (uint8_t level = 1; level <= 5; ++level)
        if (word == WordFromPriority(level))
            return level;
    return 0;
}

uint16_t WordFromPriority(uint8_t level)
{
    return level >= 1 && level <= 5 ? static_cast<uint16_t>(1u << (15 - level)) : 0;
}

int32_t MailboxSectorOf(const SectorStore& store)
{
    constexpr int32_t kFallback = 39;
    uint8_t boot[512];
    store.Read(0, boot);
    const uint8_t* first = boot + 0x1BE;  // first partition entry
    int32_t sector = kFallback;
    const bool protective = first[0] == 0 && first[4] == 0xEE && first[8] == 1;
    if (protective) {
        uint8_t header[512];
        store.Read(1, header);
        if (std::memcmp(header, "EFI PART", 8) == 0) {
            uint8_t entries[512];
            store.Read(2, entries);
            sector = static_cast<int32_t>(entries[0x20]) - 1;  // low byte of the first entry's start
        }
    } else if (boot[0x1FE] == 0x55 && boot[0x1FF] == 0xAA) {
        sector = static_cast<int32_t>(first[8]) - 1;
    } else if (boot[0] == 'E' && boot[1] == 'R' && Get16(boot + 2) == 0x0002) {
        sector = 63;
    }
    return sector > 10 ? sector : kFallback;
}

}  // namespace sim::wire
