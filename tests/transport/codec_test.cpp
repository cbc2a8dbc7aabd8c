// CRC, scrambler, request layout, answer validation and knock sectors.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "transport/codec.h"
#include "transport/module_state.h"
#include "transport/protocol_constants.h"
#include "transport/request.h"
#include "transport/exchange.h"

namespace {

using protocol::LoadLe16;
using protocol::LoadLe32;

// Bit-by-bit CRC-32/MPEG-2 arrangement with our seed, bytes of each word fed high byte first.
uint32_t ReferenceCrc(const uint8_t* bytes, size_t words)
{
    uint32_t r = protocol::kCrcSeed;
    for (size_t w = 0; w < words; ++w) {
        // Index 3 is the high byte of a little-endian word, so going down from 3 feeds the word's
        // value from bit 31 to bit 0.
        for (int k = 3; k >= 0; --k) {
            const uint8_t byte = bytes[4 * w + static_cast<size_t>(k)];
            for (int bit = 7; bit >= 0; --bit) {
                const uint32_t in = (byte >> bit) & 1u;
                // The incoming bit is mixed into the top bit before the shift, so no extra zero
                // bits have to be pushed through after the last word.
                const uint32_t top = (r >> 31) ^ in;
                r <<= 1;
                if (top)
                    r ^= 0x04C11DB7u;
            }
        }
    }
    // The register is returned as it stands, with no final inversion or bit reflection; either one
    // would change every expected value below.
    return r;
}

// The caller's fixed seed gives the same bytes in each run, so a failing comparison can be
// repeated.
std::vector<uint8_t> RandomBytes(size_t n, uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes(n);
    for (auto& b : bytes)
        b = static_cast<uint8_t>(random());
    return bytes;
}

TEST(Crc, MatchesBitwiseReference)
{
    // The reset comes first and the build second, because the checks below read
    // g_transport.crcTable and a later reset could take the built entries away.
    ResetTransportState();
    BuildCrcTable();
    for (uint32_t seed : {1u, 2u, 3u}) {
        const std::vector<uint8_t> data = RandomBytes(512, seed);
        // The bytes are copied into real uint32_t storage for ComputeSectorCrc instead of casting
        // the byte vector. 127 words are 508 bytes, a sector without its last word, which is where
        // requests and answers carry the CRC.
        std::vector<uint32_t> words(128);
        std::memcpy(words.data(), data.data(), 512);
        EXPECT_EQ(ComputeSectorCrc(words.data(), 127), ReferenceCrc(data.data(), 127));
        EXPECT_EQ(protocol::WordsCrc(data.data(), 1), ReferenceCrc(data.data(), 1));
        EXPECT_EQ(protocol::WordsCrc(data.data(), 127), ReferenceCrc(data.data(), 127));
        EXPECT_EQ(protocol::WordsCrc(data.data(), 127, g_transport.crcTable), ReferenceCrc(data.data(), 127));
    }
    // Table entry i is eight shift-and-XOR steps from i << 24.
    EXPECT_EQ(protocol::CrcTable()[1], 0x04C11DB7u);
    // Entry 1 above works out by hand: 1 << 24 reaches bit 31 after seven shifts without an XOR,
    // and the eighth pushes it out and leaves the bare polynomial. This line compares the far end
    // of the table in the shared state with the codec's own.
    EXPECT_EQ(g_transport.crcTable[255], protocol::CrcTable()[255]);
}

// ---- Scrambler -------------------------------------------------------------------------------

TEST(Scrambler, TwiceIsIdentityAndZeroGivesTheMask)
{
    const std::vector<uint8_t> data = RandomBytes(512, 7);
    // The byte buffers are passed as uint32_t pointers, so they need four-byte alignment.
    alignas(4) uint8_t once[512];
    alignas(4) uint8_t twice[512];
    ScrambleSector(reinterpret_cast<const uint32_t*>(data.data()), reinterpret_cast<uint32_t*>(once), 512);
    ScrambleSector(reinterpret_cast<const uint32_t*>(once), reinterpret_cast<uint32_t*>(twice), 512);
    // Without this check a scrambler that merely copied its input would also pass the round trip
    // on the next line.
    EXPECT_NE(std::memcmp(once, data.data(), 512), 0);
    EXPECT_EQ(std::memcmp(twice, data.data(), 512), 0);

    // Beyond one sector too (the first sector's masks come from a table).
    alignas(4) uint8_t zero[1024] = {};
    alignas(4) uint8_t mask[1024];
    protocol::Scramble(zero, mask, 1024);
    // XOR with zero returns the mask itself, so the output can be compared with a walk from the
    // seed. Word w uses the state before the step, and words 128 to 255 cover the part behind the
    // first sector.
    uint32_t state = protocol::kScramblerSeed;
    for (int w = 0; w < 256; ++w) {
        EXPECT_EQ(LoadLe32(mask + 4 * w), protocol::ScramblerMask(state)) << "word " << w;
        state = protocol::ScramblerNextState(state);
    }
    // The result is zero only if this second call starts again from kScramblerSeed; a state
    // carried over from the first call would give other masks.
    protocol::Scramble(mask, mask, 1024);  // in place
    EXPECT_TRUE(std::all_of(mask, mask + 1024, [](uint8_t b) { return b == 0; }));
}

TEST(Scrambler, MaskNeverZeroAndDoesNotRepeatEarly)
{
    uint32_t state = protocol::kScramblerSeed;
    // 2^20 words are 4 MiB of output. A zero mask would leave its word unscrambled, and ASSERT
    // stops at the first bad word instead of reporting up to a million.
    for (int w = 0; w < 1 << 20; ++w) {
        ASSERT_NE(protocol::ScramblerMask(state), 0u) << "word " << w;
        state = protocol::ScramblerNextState(state);
        ASSERT_NE(state, protocol::kScramblerSeed) << "period " << w + 1;
    }
}

// The state update as a 32 x 32 matrix over GF(2): rows[i] selects the old bits of new bit i.
using Matrix = std::array<uint32_t, 32>;
// New bit i is the parity of the old bits that row i selects. With row 0b101 and v = 0b111 two
// bits are selected, so the new bit is 0.
uint32_t Apply(const Matrix& m, uint32_t v)
{
    uint32_t out = 0;
    for (int i = 0; i < 32; ++i)
        out |= static_cast<uint32_t>(__builtin_parity(m[static_cast<size_t>(i)] & v)) << i;
    return out;
}
Matrix Multiply(const Matrix& a, const Matrix& b)  // a after b
{
    Matrix out{};
    for (int j = 0; j < 32; ++j) {
        // Column j of a product is what the product makes of the unit vector with bit j set, so b
        // is applied first and a second. The inner loop then spreads that column over bit j of the
        // 32 rows.
        const uint32_t column = Apply(a, Apply(b, 1u << j));
        for (int i = 0; i < 32; ++i)
            if ((column >> i) & 1u)
                out[static_cast<size_t>(i)] |= 1u << j;
    }
    return out;
}
// Square and multiply: for e = 5, binary 101, the result takes base and then base to the fourth.
// That is about 32 rounds for the exponents used here, and e = 0 returns the identity.
Matrix Power(Matrix base, uint64_t e)
{
    Matrix result{};
    for (int i = 0; i < 32; ++i)
        result[static_cast<size_t>(i)] = 1u << i;
    while (e != 0) {
        if (e & 1)
            result = Multiply(result, base);
        base = Multiply(base, base);
        e >>= 1;
    }
    return result;
}

TEST(Scrambler, StateUpdateIsInvertibleOfMaximalOrder)
{
    // Row i of the matrix is tap word i. The three sample values then tie the matrix to
    // ScramblerNextState, since the order proved below would otherwise say nothing about the
    // function in use.
    Matrix m{};
    for (size_t i = 0; i < 32; ++i)
        m[i] = protocol::kScramblerStateTaps[i];
    for (uint32_t v : {1u, 0x80000000u, 0xDEADBEEFu})
        EXPECT_EQ(Apply(m, v), protocol::ScramblerNextState(v));
    Matrix identity{};
    for (int i = 0; i < 32; ++i)
        identity[static_cast<size_t>(i)] = 1u << i;
    // Order exactly 2^32 - 1: the state runs through every non-zero value, never reaching zero.
    const uint64_t order = 0xFFFFFFFFull;
    // 2^32 - 1 is 3 * 5 * 17 * 257 * 65537, each prime once. If this power is the identity, the
    // order divides that number; a smaller order would divide one of the quotients tried in the
    // loop, and that power would be the identity too.
    EXPECT_EQ(Power(m, order), identity);
    for (uint64_t prime : {3ull, 5ull, 17ull, 257ull, 65537ull})
        EXPECT_NE(Power(m, order / prime), identity) << prime;
    // The output permutation is a permutation.
    uint32_t seen = 0;
    // Each entry sets the bit it names, so an output position that no entry names leaves a gap in
    // the final value.
    for (uint8_t p : protocol::kScramblerPermutation)
        seen |= 1u << p;
    EXPECT_EQ(seen, 0xFFFFFFFFu);
}

// ---- Request sectors -------------------------------------------------------------------------

struct Placement {
    // Class and subcommand come first, followed by the command's own data, as a caller hands them
    // to BuildRequestSector.
    std::vector<uint8_t> command;
    // Goes to g_transport.configOptionByte before the build, because the option is not part of the
    // command bytes.
    uint8_t option;
    std::vector<std::pair<int, int>> expected;  // offset, byte
};

TEST(RequestSector, PlacesCommandDataPerCommand)
{
    std::vector<uint8_t> passThrough = {2, 3, 9, 8, 7, 6};
    // 486 bytes are two command bytes, four parameters and 480 data bytes. The parameters go to
    // offsets 12 to 15 and the data to 16 to 495, so index 6 lands on 16 and index 485 on 495.
    passThrough.resize(486, 0);
    passThrough[6] = 0xAA;
    passThrough[485] = 0xBB;
    // Both flash commands put their data from index 2 at offset 16. Offset 12 is 1 for this one
    // and 0 for the program command, although neither command carries a separate byte for it.
    std::vector<uint8_t> flash = {4, 1, 0x31, 0x00, 0xC7, 0};
    std::vector<uint8_t> program = {4, 1, 0x33, 0xE5, 0x02, 0};
    // The same bytes run with options 1 and 2: offset 12 becomes 1 and then 0, so it follows the
    // option and not the command.
    std::vector<uint8_t> config = {3, 4, 0x90};
    const std::vector<Placement> cases = {
        {{1, 1}, 0, {{9, 1}, {10, 1}, {11, 0xFF}, {506, 0}, {507, 0}, {12, 0}, {16, 0}}},
        {{2, 1}, 0, {{506, 10}, {507, 0}}},
        {{2, 2, 3}, 0, {{12, 3}, {16, 3}, {17, 0}}},
        {{3, 2, 4}, 0, {{12, 4}, {16, 4}}},
        {passThrough, 0, {{12, 9}, {13, 8}, {14, 7}, {15, 6}, {16, 0xAA}, {495, 0xBB}, {496, 0}}},
        {{2, 4, 1, 1, 'N', 'a'}, 0, {{12, 1}, {13, 1}, {16, 'N'}, {17, 'a'}}},
        {{1, 4, 0, 0, 0xD7, 0xFC}, 0, {{12, 0}, {13, 0}, {14, 0xD7}, {15, 0xFC}, {16, 0}}},
        {{1, 2, 12, 0}, 0, {{12, 12}, {13, 0}, {16, 0}}},
        {{3, 6, 2, 4}, 0, {{12, 2}, {13, 4}}},
        {flash, 0, {{12, 1}, {16, 0x31}, {18, 0xC7}}},
        {program, 0, {{12, 0}, {16, 0x33}, {18, 0x02}}},
        {{1, 6}, 0, {{12, 1}, {16, 0}}},
        {config, 1, {{12, 1}, {16, 0x90}}},
        {config, 2, {{12, 0}, {16, 0x90}}},
        {{1, 3, 0xFF, 0xFF}, 0, {{12, 0}, {16, 0xFF}, {17, 0xFF}}},
        {{2, 6, 4, 0}, 0, {{12, 0}, {16, 4}}},
    };
    for (const Placement& c : cases) {
        ResetTransportState();
        g_transport.configOptionByte = c.option;
        // The sector is left uninitialised on purpose: the zeros expected in it have to be written
        // by BuildRequestSector.
        uint8_t sector[512];
        BuildRequestSector(0x01020304u, sector, 512, c.command.data(), static_cast<uint32_t>(c.command.size()));
        SCOPED_TRACE(testing::Message() << "command (" << int(c.command[0]) << "," << int(c.command[1]) << ")");
        EXPECT_EQ(LoadLe32(sector), protocol::kCommandSignature);
        // The four bytes of this tag differ, so a wrong byte order would show.
        EXPECT_EQ(LoadLe32(sector + 4), 0x01020304u);
        EXPECT_EQ(sector[8], 0);
        for (const auto& [offset, value] : c.expected)
            EXPECT_EQ(sector[offset], value) << "offset " << offset;
        EXPECT_EQ(LoadLe32(sector + 508), ReferenceCrc(sector, 127));
    }
}

TEST(RequestSector, SignatureComesFromTheModuleAndDataStopBeforeTheTrailer)
{
    ResetTransportState();
    SetCommandSignature(0xCAFEF00Du);
    // 600 bytes are more than a whole sector. The filler must reach offset 505 and stop there,
    // since the word at 506 has to read 10 for command (2, 1) and not 0x5A5A.
    std::vector<uint8_t> tooLong(600, 0x5A);
    tooLong[0] = 2;
    tooLong[1] = 1;
    uint8_t sector[512];
    BuildRequestSector(7, sector, 512, tooLong.data(), static_cast<uint32_t>(tooLong.size()));
    EXPECT_EQ(LoadLe32(sector), 0xCAFEF00Du);
    EXPECT_EQ(sector[505], 0x5A);
    EXPECT_EQ(LoadLe16(sector + 506), 10);
    // The signature lives in shared state, so it is reset here to keep later tests in the same
    // process from seeing the changed value.
    ResetTransportState();
}

TEST(RequestSector, ParsedBackByTheFirmwareSide)
{
    ResetTransportState();
    const uint8_t command[3] = {2, 2, 4};
    alignas(4) uint8_t sector[512];
    BuildRequestSector(99, sector, 512, command, 3);
    // BuildRequestSector leaves the sector plain, while ParseRequest expects it scrambled and
    // writes the plain form to its second argument.
    protocol::Scramble(sector, sector, 512);
    alignas(4) uint8_t plain[512];
    protocol::RequestView view;
    ASSERT_TRUE(protocol::ParseRequest(sector, plain, protocol::kCommandSignature, &view));
    EXPECT_EQ(view.tag, 99u);
    EXPECT_EQ(view.commandClass, 2);
    EXPECT_EQ(view.commandSub, 2);
    // XOR scrambling carries the flip to the same single bit of the plain data, so the signature
    // and tag still fit and the refusal can come from the CRC.
    sector[100] ^= 1;  // one flipped bit breaks the CRC
    EXPECT_FALSE(protocol::ParseRequest(sector, plain, protocol::kCommandSignature, &view));
}

// ---- Answer validation -----------------------------------------------------------------------

struct AnswerCase {
    const char* name;
    uint8_t command[2];
    // The check is called with tag 5, so 6 stands for an answer to another request.
    uint32_t tagInAnswer;
    uint8_t classEcho;
    uint8_t status;
    // Must be 10 for the set-id command (1, 2) to count as confirmed; the other commands in the
    // table pass with 0.
    uint16_t word506;
    // A wrong CRC alone does not refuse an answer: that case expects success and the copied data.
    bool wrongCrc;
    uint32_t outSize;
    bool expectOk;
    // First answer byte that reaches the caller, 12 or 16 depending on the command.
    uint32_t expectedDataOffset;
};

TEST(AnswerSector, Validation)
{
    const AnswerCase cases[] = {
        {"status", {1, 1}, 5, 1, 0, 0, false, 500, true, 12},
        {"status failed", {1, 1}, 5, 1, 0x01, 0, false, 500, false, 12},
        {"wrong tag", {1, 1}, 6, 1, 0, 0, false, 500, false, 12},
        {"wrong class", {1, 1}, 5, 2, 0, 0, false, 500, false, 12},
        {"set id unconfirmed", {1, 2}, 5, 1, 0, 0, false, 480, false, 12},
        {"set id confirmed", {1, 2}, 5, 1, 0, 10, false, 480, true, 12},
        {"status with zero id word", {1, 1}, 5, 1, 0, 0, false, 500, true, 12},
        {"wrong crc accepted", {2, 2}, 5, 2, 0, 0, true, 388, true, 12},
        {"port table from 16", {2, 1}, 5, 2, 0, 0, false, 400, true, 16},
        {"pass-through from 16", {2, 3}, 5, 2, 0, 0, false, 480, true, 16},
        {"led from 16", {2, 6}, 5, 2, 0, 0, false, 64, true, 16},
        {"flash from 16", {4, 1}, 5, 4, 0, 0, false, 480, true, 16},
        {"truncated to 480", {1, 1}, 5, 1, 0, 0, false, 480, true, 12},
        {"volume detail", {3, 2}, 5, 3, 0, 0, false, 420, true, 12},
    };
    for (const AnswerCase& c : cases) {
        SCOPED_TRACE(c.name);
        ResetTransportState();
        uint8_t answer[512];
        // Since 7 is odd, the pattern repeats only after 256 bytes, so a copy starting at 12
        // instead of 16 differs at its first byte.
        for (int i = 0; i < 512; ++i)
            answer[i] = static_cast<uint8_t>(i * 7 + 1);
        answer[0] = 0x42;
        protocol::StoreLe32(answer + 4, c.tagInAnswer);
        answer[9] = c.classEcho;
        answer[10] = c.command[1];
        answer[11] = c.status;
        protocol::StoreLe16(answer + 506, c.word506);
        // Written last, because the CRC covers the 508 bytes before it, including the word at 506.
        protocol::StoreLe32(answer + 508, c.wrongCrc ? 0xBADu : protocol::WordsCrc(answer, 127));
        // The 16 extra bytes of 0xEE act as a fence that shows a write past outSize.
        std::vector<uint8_t> out(c.outSize + 16, 0xEE);
        const bool ok = CheckResponseSector(answer, 5, c.command, out.data(), c.outSize);
        EXPECT_EQ(ok, c.expectOk);
        EXPECT_EQ(g_transport.lastAnswerByte, 0x42u);  // recorded whatever the outcome
        const uint32_t available = 512 - c.expectedDataOffset;
        const uint32_t copied = std::min(available, c.outSize);
        for (uint32_t i = 0; i < c.outSize; ++i) {
            // A refused answer must leave the caller's whole buffer zero, not its old bytes and
            // not part of the answer. For an accepted one with outSize 500 and offset 12, the copy
            // runs to byte 511, CRC included.
            const uint8_t want = ok && i < copied ? answer[c.expectedDataOffset + i] : 0;
            ASSERT_EQ(out[i], want) << "byte " << i;
        }
        for (uint32_t i = c.outSize; i < c.outSize + 16; ++i)
            ASSERT_EQ(out[i], 0xEE) << "written past the buffer at " << i;
    }
}

// ---- Knock sectors ---------------------------------------------------------------------------

TEST(KnockSector, LayoutOfEveryMode)
{
    for (uint8_t mode = 0; mode < 4; ++mode) {
        SCOPED_TRACE(int(mode));
        alignas(4) uint8_t sector[512];
        protocol::BuildKnock(mode, sector);
        EXPECT_EQ(LoadLe32(sector), protocol::kKnockGuard);
        EXPECT_EQ(LoadLe32(sector + 4), protocol::kKnockModeWords[mode]);
        for (int i = 8; i < 16; ++i)
            EXPECT_EQ(sector[i], 0) << i;
        // In the body each byte sampled is the low byte of its offset: 503 is 0x1F7 and gives
        // 0xF7, and 256 wraps to 0.
        EXPECT_EQ(sector[16], 0x10);
        EXPECT_EQ(sector[255], 0xFF);
        EXPECT_EQ(sector[256], 0x00);
        EXPECT_EQ(sector[503], 0xF7);
        // The sum takes the words at offsets 0, 8 and so on up to 504 and must be zero modulo
        // 2^32. The CRC at 508 lies outside that sum, so storing it does not disturb the balance.
        EXPECT_EQ(KnockSectorChecksum(reinterpret_cast<const uint32_t*>(sector), 512), 0u);
        EXPECT_EQ(LoadLe32(sector + 508), ReferenceCrc(sector, 127));
        EXPECT_EQ(protocol::ParseKnock(sector), mode);
    }
    // The four mode words are told apart.
    for (size_t a = 0; a < 4; ++a)
        for (size_t b = a + 1; b < 4; ++b)
            EXPECT_NE(protocol::kKnockModeWords[a], protocol::kKnockModeWords[b]);
}

TEST(KnockSector, ChecksumSumsEveryOtherWord)
{
    alignas(4) uint32_t words[128] = {};
    words[0] = 1;
    words[1] = 100;  // offset 4: not counted
    words[2] = 2;    // offset 8
    words[126] = 0xFFFFFFFFu;  // offset 504
    // 1 + 2 + 0xFFFFFFFF is 0x100000002, which wraps to 2. The size is in bytes: with 8, the
    // single counted word is the one at offset 0.
    EXPECT_EQ(KnockSectorChecksum(words, 512), 2u);
    EXPECT_EQ(KnockSectorChecksum(words, 8), 1u);
}

// A configuration list entry: byte 3 is always written as 0 and skipped on reading; fields little-endian.
TEST(ConfigListEntry, StoresAndLoadsTheSixteenBytes)
{
    const protocol::ConfigListEntry e{0xD5, 1, 2, 3, 1, 0xA1B2, 0x01020304u, 0xF0E0D0C0u};
    uint8_t bytes[16];
    // With 0xEE in the buffer beforehand, the 0 expected at byte 3 proves that the store writes
    // it.
    std::memset(bytes, 0xEE, sizeof(bytes));
    protocol::StoreConfigListEntry(bytes, e);
    const uint8_t expected[16] = {0xD5, 1, 2, 0, 3, 1, 0xB2, 0xA1, 0x04, 0x03, 0x02, 0x01, 0xC0, 0xD0, 0xE0, 0xF0};
    EXPECT_EQ(std::memcmp(bytes, expected, sizeof(bytes)), 0);
    // If the loader took byte 3 for a field, 0x77 would turn up in port or push the later fields
    // out of place.
    bytes[3] = 0x77;
    const protocol::ConfigListEntry back = protocol::LoadConfigListEntry(bytes);
    EXPECT_EQ(back.opcode, e.opcode);
    EXPECT_EQ(back.volume, e.volume);
    EXPECT_EQ(back.member, e.member);
    EXPECT_EQ(back.port, e.port);
    EXPECT_EQ(back.slot, e.slot);
    EXPECT_EQ(back.word, e.word);
    EXPECT_EQ(back.start, e.start);
    EXPECT_EQ(back.size, e.size);
}

}  // namespace
