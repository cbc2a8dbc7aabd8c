// Pure codecs of the mailbox protocol: CRC, scrambler, request and knock sectors, answer checks
// and the choice of the mailbox sector from a partition table. They work on byte arrays and keep
// no state, so the controller module and the controller emulator share one implementation.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace protocol {

// Little-endian field access; offsets are byte offsets into the buffer.
[[nodiscard]] inline uint16_t LoadLe16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
[[nodiscard]] inline uint32_t LoadLe32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16)
        | (static_cast<uint32_t>(p[3]) << 24);
}
inline void StoreLe16(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void StoreLe32(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

// ---- Configuration list entries ------------------------------------------------------------

// One 16-byte entry of a RAID configuration list: opcode, volume, member, a reserved byte, port,
// the member's slot on its disk, a 16-bit word, then the member's start and size.
struct ConfigListEntry {
    uint8_t opcode = 0;
    uint8_t volume = 0;
    uint8_t member = 0;
    uint8_t port = 0;
    uint8_t slot = 0;
    uint16_t word = 0;
    uint32_t start = 0;
    uint32_t size = 0;
};
inline constexpr int kConfigListEntryBytes = 16;

inline void StoreConfigListEntry(uint8_t* p, const ConfigListEntry& e)
{
    p[0] = e.opcode;
    p[1] = e.volume;
    p[2] = e.member;
    p[3] = 0;
    p[4] = e.port;
    p[5] = e.slot;
    StoreLe16(p + 6, e.word);
    StoreLe32(p + 8, e.start);
    StoreLe32(p + 12, e.size);
}
[[nodiscard]] inline ConfigListEntry LoadConfigListEntry(const uint8_t* p)
{
    return ConfigListEntry{p[0], p[1], p[2], p[4], p[5], LoadLe16(p + 6), LoadLe32(p + 8), LoadLe32(p + 12)};
}

// ---- CRC-32 (MSB first, seeded, no final XOR), fed as little-endian words -------------------

// The 256-entry table of the generator polynomial (built at compile time).
[[nodiscard]] const std::array<uint32_t, 256>& CrcTable();
// CRC of `wordCount` little-endian words starting at `bytes`, register starting at the seed.
// `table` defaults to CrcTable().
[[nodiscard]] uint32_t WordsCrc(const uint8_t* bytes, uint32_t wordCount, const uint32_t* table = nullptr);

// ---- Scrambler ------------------------------------------------------------------------------

[[nodiscard]] uint32_t ScramblerNextState(uint32_t state);
[[nodiscard]] uint32_t ScramblerMask(uint32_t state);
// XORs byteCount/4 little-endian words with the mask sequence; the same call descrambles.
// `in` and `out` may be the same buffer.
void Scramble(const uint8_t* in, uint8_t* out, uint32_t byteCount);

// ---- Request sectors ------------------------------------------------------------------------

// Where the command's data bytes c[2..] go and which argument byte the request carries.
// Lays out a 512-byte request (signature, tag, class, sub, marker, placed data, trailer word,
// CRC). `optionByte` is the configuration option byte used by (3,4). Data that would reach past
// byte 505 are cut there. Unscrambled.
void BuildRequest(uint32_t signature, uint32_t tag, uint8_t optionByte, uint8_t sector[512], const uint8_t* command,
                  uint32_t length);

// A request as the firmware sees it after descrambling.
struct RequestView {
    uint32_t signature = 0;
    uint32_t tag = 0;
    uint8_t commandClass = 0;
    uint8_t commandSub = 0;
};
// Descrambles `scrambled` into `plain` and tells whether it is a request: the given signature,
// marker byte 0xFF at 11 and a matching CRC.
[[nodiscard]] bool ParseRequest(const uint8_t scrambled[512], uint8_t plain[512], uint32_t signature, RequestView* view);

// ---- Answer sectors -------------------------------------------------------------------------

// Offset of the answer data in the answer sector: 16 for (2,1), (2,3), (2,6), (4,1), else 12;
// its length is 512 minus the offset.
[[nodiscard]] uint32_t AnswerDataOffset(uint8_t commandClass, uint8_t commandSub);
// Validates a descrambled answer (tag and command echo, status 0, the (1,2) confirmation) and
// copies at most outSize bytes of answer data. `out` is zero-filled first and stays zero on a
// failure. Pure: the module's wrapper also records the last answer byte.
[[nodiscard]] bool CheckAnswer(const uint8_t answer[512], uint32_t tag, const uint8_t command[2], void* out,
                               uint32_t outSize);

// ---- Knock sectors --------------------------------------------------------------------------

// 32-bit sum of the words at byte offsets 0, 8, 16, ... below byteCount.
[[nodiscard]] uint32_t KnockChecksum(const uint8_t* sector, uint32_t byteCount);
// Builds the knock sector of `mode` (0 to 3; other values are taken modulo 4).
void BuildKnock(uint8_t mode, uint8_t sector[512]);
// The mode (0 to 3) of a valid knock sector, or -1.
[[nodiscard]] int ParseKnock(const uint8_t sector[512]);

// ---- Mailbox sector -------------------------------------------------------------------------

inline constexpr int32_t kDefaultMailboxLba = 39;
// Reads one 512-byte sector at a 64-bit LBA; false on a failed read.
using SectorReader = std::function<bool(uint64_t lba, uint8_t* out)>;
// The mailbox sector of a disk from its partition table (MBR, GPT, Apple map, else 39); always
// above 10. `scratch` receives sectors 0, 1 and 2 as far as they were read.
[[nodiscard]] int32_t MailboxLbaFromLayout(const SectorReader& read, uint8_t scratch[3][512]);

}  // namespace protocol
