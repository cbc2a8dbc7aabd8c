/*
 * Turns commands into request sectors and checks what comes back, with the same CRC and scrambler
 * serving both directions. BuildRequest places the command bytes and seals the sector with a CRC;
 * Scramble is a separate step that ParseRequest undoes before checking. Knock sectors carry a word
 * sum besides the CRC. The CRC tables and the first sector's scrambler masks are compile-time
 * constants, so calls share no changing state.
 */
#include "transport/codec.h"

#include <cstring>

#include "transport/protocol_constants.h"

namespace protocol {
namespace {

// Entry i is the CRC register after byte i, placed in the top eight bits, has been shifted out bit
// by bit.
constexpr std::array<uint32_t, 256> MakeCrcTable()
{
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t r = i << 24;
        for (int bit = 0; bit < 8; ++bit)
            r = (r & 0x80000000u) ? (r << 1) ^ kCrcPolynomial : (r << 1);
        table[i] = r;
    }
    return table;
}

constexpr std::array<uint32_t, 256> kCrcTable = MakeCrcTable();

// Tables for four bytes a step: entry k of table n is table entry k followed by n zero bytes.
constexpr std::array<std::array<uint32_t, 256>, 4> MakeSlicingTables()
{
    std::array<std::array<uint32_t, 256>, 4> tables{};
    tables[0] = kCrcTable;
    // Appending one zero byte to an entry of the previous table pushes out its top byte, which
    // selects the correction from kCrcTable.
    for (size_t n = 1; n < 4; ++n)
        for (size_t i = 0; i < 256; ++i)
            tables[n][i] = (tables[n - 1][i] << 8) ^ kCrcTable[tables[n - 1][i] >> 24];
    return tables;
}
constexpr std::array<std::array<uint32_t, 256>, 4> kSlicingTables = MakeSlicingTables();

// Folds the word onto itself until bit 0 is the XOR of all 32 bits. For 7 the last two folds give
// 6 and then 5, so the result is 1: an odd number of set bits.
constexpr uint32_t Parity(uint32_t v)
{
    v ^= v >> 16;
    v ^= v >> 8;
    v ^= v >> 4;
    v ^= v >> 2;
    v ^= v >> 1;
    return v & 1u;
}

// Bit i of the new state is the parity of the old state bits selected by kScramblerStateTaps[i].
// The result is gathered in `next` because every bit must be computed from the unchanged old
// state.
constexpr uint32_t NextState(uint32_t state)
{
    uint32_t next = 0;
    for (uint32_t i = 0; i < 32; ++i)
        next |= Parity(state & kScramblerStateTaps[i]) << i;
    return next;
}

// Bit k of the mask is state bit kScramblerPermutation[k]; the state itself does not advance here.
constexpr uint32_t MaskOf(uint32_t state)
{
    uint32_t mask = 0;
    for (uint32_t k = 0; k < 32; ++k)
        mask |= ((state >> kScramblerPermutation[k]) & 1u) << k;
    return mask;
}

// The mask sequence depends only on the seed and the word's position: one sector's worth is
// computed at compile time.
constexpr uint32_t kSectorWords = kSectorBytes / 4;
constexpr std::array<uint32_t, kSectorWords> MakeSectorMasks()
{
    std::array<uint32_t, kSectorWords> masks{};
    uint32_t state = kScramblerSeed;
    for (uint32_t w = 0; w < kSectorWords; ++w) {
        // The mask is taken before the step, so word 0 uses the seed itself. Scramble keeps the
        // same order past the table.
        masks[w] = MaskOf(state);
        state = NextState(state);
    }
    return masks;
}
constexpr std::array<uint32_t, kSectorWords> kSectorMasks = MakeSectorMasks();
// The state for the first word after the table, which lets Scramble continue a longer buffer
// without replaying the sector.
constexpr uint32_t StateAfterSector()
{
    uint32_t state = kScramblerSeed;
    for (uint32_t w = 0; w < kSectorWords; ++w)
        state = NextState(state);
    return state;
}
constexpr uint32_t kStateAfterSector = StateAfterSector();

// Where c[2..] of a command go in the request: argument bytes at 12 and data bytes at 16.
void PlaceCommandData(uint8_t* sector, const uint8_t* c, uint32_t n, uint8_t optionByte)
{
    const uint8_t cls = c[0];
    const uint8_t sub = c[1];
    // Copies c[from..] but stops short of the trailer word. With the trailer at 506, a 500-byte
    // command copied from c[2] to 16 would end at 514, so 498 bytes are cut to 490.
    auto copy = [&](uint32_t destination, uint32_t from) {
        if (n <= from || destination >= kTrailerWordOffset)
            return;
        uint32_t count = n - from;
        if (destination + count > kTrailerWordOffset)
            count = kTrailerWordOffset - destination;
        std::memcpy(sector + destination, c + from, count);
    };
    // There is no destination limit here: callers pass at most four bytes for offset 12. A short
    // command leaves the remaining argument bytes zero.
    auto copyRange = [&](uint32_t destination, uint32_t from, uint32_t to) {  // c[from..to-1]
        for (uint32_t i = from; i < to && i < n; ++i)
            sector[destination + (i - from)] = c[i];
    };
    if (cls == 2 && sub == 3) {
        copyRange(12, 2, 6);
        copy(16, 6);
    } else if (cls == 2 && sub == 4) {
        copyRange(12, 2, 4);
        copy(16, 4);
    } else if (cls == 1 && sub == 4) {
        copyRange(12, 2, 6);
    } else if ((cls == 1 && sub == 2) || (cls == 3 && sub == 6)) {
        copy(12, 2);
    } else if (cls == 4 && sub == 1) {
        // c[4] is byte 2 of the flash block, which BuildFlashBlock sets to 0xC7 for the chip erase
        // alone, so of its four operations only that one raises this argument.
        sector[12] = (n > 4 && c[4] == 0xC7) ? 1 : 0;
        copy(16, 2);
    } else if (cls == 1 && sub == 6) {
        sector[12] = 1;
    } else if ((cls == 2 && sub == 2) || (cls == 3 && sub == 2)) {
        // The selector c[2] appears twice, as the argument at 12 and as the first data byte at 16.
        sector[12] = n > 2 ? c[2] : 0;
        copy(16, 2);
    } else if (cls == 3 && sub == 4) {
        sector[12] = optionByte == 1 ? 1 : 0;
        copy(16, 2);
    } else {
        // The LED block of (2,6) takes this path. Its byte i lands at 16 + i, and its answer data
        // also start at 16, so request and answer share block offsets.
        copy(16, 2);
    }
}

}  // namespace

const std::array<uint32_t, 256>& CrcTable() { return kCrcTable; }

uint32_t WordsCrc(const uint8_t* bytes, uint32_t wordCount, const uint32_t* table)
{
    uint32_t r = kCrcSeed;
    if (table == nullptr) {
        // A little-endian word is fed from its most significant byte down: the four bytes of one
        // step are the word's value.
        const auto& t = kSlicingTables;
        for (uint32_t w = 0; w < wordCount; ++w) {
            r ^= LoadLe32(bytes + 4 * w);
            // The top byte still has three bytes behind it in this step, hence table 3; the lowest
            // has none, hence table 0.
            r = t[3][r >> 24] ^ t[2][(r >> 16) & 0xFFu] ^ t[1][(r >> 8) & 0xFFu] ^ t[0][r & 0xFFu];
        }
        return r;
    }
    const uint32_t* t = table;
    for (uint32_t w = 0; w < wordCount; ++w) {
        const uint8_t* p = bytes + 4 * w;
        // Going from p[3] down to p[0] keeps the byte order of the fast path, so passing
        // CrcTable() explicitly gives the same CRC.
        for (int k = 3; k >= 0; --k)
            r = (r << 8) ^ t[((r >> 24) ^ p[k]) & 0xFFu];
    }
    return r;
}

uint32_t ScramblerNextState(uint32_t state) { return NextState(state); }

uint32_t ScramblerMask(uint32_t state) { return MaskOf(state); }

void Scramble(const uint8_t* in, uint8_t* out, uint32_t byteCount)
{
    // One to three bytes left over after the last whole word are not written to `out`.
    const uint32_t words = byteCount / 4;
    const uint32_t fromTable = words < kSectorWords ? words : kSectorWords;
    for (uint32_t w = 0; w < fromTable; ++w)
        StoreLe32(out + 4 * w, LoadLe32(in + 4 * w) ^ kSectorMasks[w]);
    uint32_t state = kStateAfterSector;
    for (uint32_t w = kSectorWords; w < words; ++w) {
        StoreLe32(out + 4 * w, LoadLe32(in + 4 * w) ^ MaskOf(state));
        state = NextState(state);
    }
}

void BuildRequest(uint32_t signature, uint32_t tag, uint8_t optionByte, uint8_t sector[512], const uint8_t* command,
                  uint32_t length)
{
    // Clearing first gives every byte that no placement rule touches a fixed value; argument bytes
    // a command lacks therefore read as 0.
    std::memset(sector, 0, kSectorBytes);
    StoreLe32(sector + 0, signature);
    StoreLe32(sector + 4, tag);
    sector[8] = 0;
    const uint8_t cls = length > 0 ? command[0] : 0;
    const uint8_t sub = length > 1 ? command[1] : 0;
    sector[9] = cls;
    sector[10] = sub;
    sector[11] = kRequestMarker;
    if (length >= 2)
        PlaceCommandData(sector, command, length, optionByte);
    StoreLe16(sector + kTrailerWordOffset, (cls == 1 && sub == 1) ? 0 : 10);
    // The CRC goes in last because it is computed over fields already in the sector; changing one
    // of them afterwards makes ParseRequest reject the request.
    StoreLe32(sector + kCrcOffset, WordsCrc(sector, kCrcWordCount));
}

// `plain` receives the descrambled bytes even when the result is false, while `view` is filled
// only for an accepted request.
bool ParseRequest(const uint8_t scrambled[512], uint8_t plain[512], uint32_t signature, RequestView* view)
{
    Scramble(scrambled, plain, kSectorBytes);
    if (LoadLe32(plain) != signature || plain[11] != kRequestMarker)
        return false;
    if (LoadLe32(plain + kCrcOffset) != WordsCrc(plain, kCrcWordCount))
        return false;
    if (view != nullptr) {
        view->signature = signature;
        view->tag = LoadLe32(plain + 4);
        view->commandClass = plain[9];
        view->commandSub = plain[10];
    }
    return true;
}

uint32_t AnswerDataOffset(uint8_t commandClass, uint8_t commandSub)
{
    if ((commandClass == 2 && (commandSub == 1 || commandSub == 3 || commandSub == 6))
        || (commandClass == 4 && commandSub == 1))
        return 16;
    return 12;
}

bool CheckAnswer(const uint8_t answer[512], uint32_t tag, const uint8_t command[2], void* out, uint32_t outSize)
{
    if (out != nullptr && outSize > 0)
        std::memset(out, 0, outSize);
    // Byte 11 must be 0. A sector that still holds the request has the request marker there and is
    // not mistaken for an answer.
    if (LoadLe32(answer + 4) != tag || answer[9] != command[0] || answer[10] != command[1] || answer[11] != 0)
        return false;
    // For (1,2) the echo is not enough: a zero trailer word means failure. The request itself
    // carries 10 there.
    if (command[0] == 1 && command[1] == 2 && LoadLe16(answer + kTrailerWordOffset) == 0)
        return false;
    const uint32_t offset = AnswerDataOffset(command[0], command[1]);
    // With data at 12 this leaves 500 bytes, the size ReadControllerStatus copies; with data at 16
    // it leaves 496.
    uint32_t count = kSectorBytes - offset;
    if (count > outSize)
        count = outSize;
    if (out != nullptr && count > 0)
        std::memcpy(out, answer + offset, count);
    return true;
}

// Every second word is skipped, so the mode word at offset 4 is outside this sum.
uint32_t KnockChecksum(const uint8_t* sector, uint32_t byteCount)
{
    uint32_t sum = 0;
    for (uint32_t offset = 0; offset + 4 <= byteCount; offset += 8)
        sum += LoadLe32(sector + offset);
    return sum;
}

void BuildKnock(uint8_t mode, uint8_t sector[512])
{
    std::memset(sector, 0, kSectorBytes);
    StoreLe32(sector + 0, kKnockGuard);
    StoreLe32(sector + 4, kKnockModeWords[mode & 3u]);
    for (uint32_t k = 16; k < 504; ++k)
        sector[k] = static_cast<uint8_t>(k & 0xFFu);
    // The word at 504 is still zero when the sum is taken, so storing the negated sum brings the
    // total to 0 modulo 2^32. The CRC follows because it has to include this word.
    StoreLe32(sector + 504, 0u - KnockChecksum(sector, kSectorBytes));
    StoreLe32(sector + kCrcOffset, WordsCrc(sector, kCrcWordCount));
}

int ParseKnock(const uint8_t sector[512])
{
    if (LoadLe32(sector) != kKnockGuard)
        return -1;
    if (KnockChecksum(sector, kSectorBytes) != 0)
        return -1;
    if (LoadLe32(sector + kCrcOffset) != WordsCrc(sector, kCrcWordCount))
        return -1;
    // The mode is compared as a whole word, so an unlisted value gives -1 even with a correct sum
    // and CRC.
    const uint32_t word = LoadLe32(sector + 4);
    for (int mode = 0; mode < 4; ++mode) {
        if (kKnockModeWords[static_cast<size_t>(mode)] == word)
            return mode;
    }
    return -1;
}

int32_t MailboxLbaFromLayout(const SectorReader& read, uint8_t scratch[3][512])
{
    int32_t result = kDefaultMailboxLba;
    uint8_t* s0 = scratch[0];
    if (!read(0, s0))
        return kDefaultMailboxLba;
    // A first MBR entry of type 0xEE starting at sector 1 is the protective entry of a GPT disk.
    // If sector 1 then lacks the GPT signature, the default stands; the MBR branch is not tried.
    if (s0[446] == 0 && s0[450] == 0xEE && s0[454] == 1) {
        static const uint8_t kGptSignature[8] = {0x45, 0x46, 0x49, 0x20, 0x50, 0x41, 0x52, 0x54};
        if (!read(1, scratch[1]))
            return kDefaultMailboxLba;
        if (std::memcmp(scratch[1], kGptSignature, 8) == 0) {
            if (!read(2, scratch[2]))
                return kDefaultMailboxLba;
            // Byte 32 is the low byte of the first entry's starting LBA, and the mailbox is the
            // sector before it. A start of 40 gives 39; a start of 2048 has low byte 0, gives -1
            // and ends at the default below.
            result = static_cast<int32_t>(scratch[2][32]) - 1;
        }
    } else if (s0[510] == 0x55 && s0[511] == 0xAA) {
        result = static_cast<int32_t>(s0[454]) - 1;
    } else if (s0[0] == 'E' && s0[1] == 'R' && s0[2] == 0x02 && s0[3] == 0x00) {
        result = 63;
    }
    // Low results, including the -1 from a zero start byte, fall back to 39, which keeps the
    // mailbox off the first sectors of the disk.
    if (result <= 10)
        result = kDefaultMailboxLba;
    return result;
}

}  // namespace protocol
