// The emulator's own reading of the mailbox protocol's layouts: where each command's answer data
// starts, the 16-byte entries of a configuration list, the rebuild-priority word and the choice
// of the mailbox sector from a disk's partition table. Written from the controller's side on
// purpose, apart from the controller module's code, so that a layout mistake on one side shows
// up as a failing exchange instead of being repeated on both.
#pragma once

#include <cstdint>

#include "sim/sector_store.h"

namespace sim::wire {

// Little-endian fields of a sector.
[[nodiscard]] inline uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
[[nodiscard]] inline uint32_t Get32(const uint8_t* p)
{
    return static_cast<uint32_t>(Get16(p)) | (static_cast<uint32_t>(Get16(p + 2)) << 16);
}

// First byte of the answer data in the answer sector of command (class, sub).
[[nodiscard]] uint32_t AnswerPayloadStart(uint8_t commandClass, uint8_t commandSub);

// One entry of a (3,4) configuration list as the firmware reads it.
struct ListEntry {
    uint8_t opcode = 0;   // byte 0
    uint8_t volume = 0;   // byte 1
    uint8_t member = 0;   // byte 2
    uint8_t reserved = 0; // byte 3, always 0
    uint8_t port = 0;     // byte 4
    uint8_t slot = 0;     // byte 5
    uint16_t word = 0;    // bytes 6 and 7
    uint32_t start = 0;   // bytes 8 to 11
    uint32_t size = 0;    // bytes 12 to 15
};
inline constexpr int kListEntryBytes = 16;
[[nodiscard]] ListEntry ReadListEntry(const uint8_t* entry);

// Rebuild priority 1 to 5 from the word of (3,6) and the volume detail: bit 15 - level set. The
// word carries one bit; a word with none (or one outside bits 14 to 10) is priority 0.
[[nodiscard]] uint8_t PriorityFromWord(uint16_t word);
[[nodiscard]] uint16_t WordFromPriority(uint8_t level);

// The mailbox sector of a disk, read from its sectors 0 to 2: below the first partition of an
// MBR or GPT disk (the low byte of its starting LBA minus one), 63 on an Apple map, else 39;
// never 10 or less.
[[nodiscard]] int32_t MailboxSectorOf(const SectorStore& store);

}  // namespace sim::wire
