// Capacity texts, byte-field texts and disk-bar widths.
#include "VXRaidAPI.h"
#include "model_test_util.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>

namespace {

TEST(FormatSizeGB, RoundsLikeTheCLibrary)
{
    struct Case {
        bool sectors;
        uint32_t value;
        const char* text;
    };
    const Case cases[] = {
        {false, 32, "1.00 GB"},       {false, 4, "0.12 GB"},          {false, 12, "0.38 GB"},
        {false, 1, "0.03 GB"},        {false, 0, "0.00 GB"},          {false, 20, "0.62 GB"},
        {false, 28, "0.88 GB"},       {false, 4294967295u, "134217727.97 GB"},
        {true, 2097152, "1.00 GB"},   {true, 262144, "0.12 GB"},      {true, 786432, "0.38 GB"},
        {true, 4294967295u, "2048.00 GB"},
    };
    for (const Case& c : cases) {
        QString out;
        const int n = CVXRaidAPI::FormatSizeGB(c.sectors, c.value, out);
        EXPECT_EQ(out, QString::fromLatin1(c.text)) << c.value;
        EXPECT_EQ(n, out.size());
        QString viaPointer;
        EXPECT_EQ(CVXRaidAPI::FormatSizeGB(c.sectors, c.value, &viaPointer), n);
        EXPECT_EQ(viaPointer, out);
    }
    QString one;
    EXPECT_EQ(CVXRaidAPI::FormatSizeGB(false, 32, one), 7);
}

TEST(ByteFields, TrimmedAtZeroAndWhiteSpace)
{
    const char field[] = {' ', ' ', 'D', 'I', 'S', 'K', ' ', '8', '0', ' ', ' '};  // no zero byte
    QString out = QStringLiteral("old");
    CVXRaidAPI::BytesToTrimmedString(field, out, sizeof field);
    EXPECT_EQ(out, QStringLiteral("DISK 80"));

    char longField[60] = "Volume";
    CVXRaidAPI::BytesToTrimmedString(longField, out, 42);
    EXPECT_TRUE(out.isEmpty());
    CVXRaidAPI::BytesToTrimmedString(longField, out, 41);
    EXPECT_EQ(out, QStringLiteral("Volume"));

    const uint8_t startsWithZero[] = {0, 'A', 'B'};
    out = QStringLiteral("old");
    CVXRaidAPI::BytesToTrimmedString(startsWithZero, out, 3);
    EXPECT_TRUE(out.isEmpty());

    // Latin-1 bytes, text ends at the first zero byte, and the length bounds the read.
    const uint8_t latin[] = {0xC4, 'b', 0, 'x'};
    CVXRaidAPI::BytesToTrimmedString(latin, out, 4);
    EXPECT_EQ(out, QString::fromUtf8("\xC3\x84" "b"));
    QString viaPointer;
    CVXRaidAPI::BytesToTrimmedString(reinterpret_cast<const char*>(latin), &viaPointer, 1);
    EXPECT_EQ(viaPointer, QString::fromUtf8("\xC3\x84"));

    // The firmware texts have no 41-byte limit.
    char product[64];
    std::memset(product, ' ', sizeof product);
    std::memcpy(product + 50, "KRC5X", 5);
    CVXRaidAPI::FirmwareTextToString(reinterpret_cast<const uint8_t*>(product), out, 64);
    EXPECT_EQ(out, QStringLiteral("KRC5X"));
    CVXRaidAPI::FirmwareTextToString(product, &viaPointer, 0);
    EXPECT_TRUE(viaPointer.isEmpty());
}

struct Bar {
    int T, A, G, B, R;
    bool whole;
    int width, minWidth;
    bool ok;
    std::array<int, 4> widths;
    std::array<int, 5> adjusted;  // T, A, G, B, R after the call
};

void PrintTo(const Bar& b, std::ostream* os)
{
    *os << "T" << b.T << "_A" << b.A << "_G" << b.G << "_B" << b.B << "_R" << b.R << (b.whole ? "_whole" : "_held");
}

class SegmentWidths : public ::testing::TestWithParam<Bar> {};

TEST_P(SegmentWidths, Layout)
{
    const Bar& b = GetParam();
    int v[9] = {b.T, b.A, b.G, b.B, b.R, -7, -7, -7, -7};
    EXPECT_EQ(CVXRaidAPI::ComputeSegmentWidths(v, b.whole, b.width, b.minWidth), b.ok);
    EXPECT_EQ((std::array<int, 4>{v[5], v[6], v[7], v[8]}), b.widths);
    EXPECT_EQ((std::array<int, 5>{v[0], v[1], v[2], v[3], v[4]}), b.adjusted);
}

INSTANTIATE_TEST_SUITE_P(
    NineLayouts, SegmentWidths,
    ::testing::Values(
        // A (a gap of 1 after A is not shown)
        Bar{100, 99, 1, 0, 0, true, 284, 57, true, {284, 0, 0, 0}, {100, 99, 0, 0, 0}},
        // A G, whole and not whole
        Bar{100, 60, 40, 0, 0, true, 284, 57, true, {170, 114, 0, 0}, {100, 60, 40, 0, 0}},
        Bar{100, 60, 40, 0, 0, false, 284, 57, true, {172, 112, 0, 0}, {99, 60, 39, 0, 0}},
        // A G with a narrow gap: two segments, the narrow one raised to the minimum
        Bar{1000, 990, 10, 0, 0, false, 284, 57, true, {227, 57, 0, 0}, {999, 990, 9, 0, 0}},
        // A G B (R of 1 dropped)
        Bar{100, 40, 20, 39, 1, true, 294, 52, true, {117, 58, 119, 0}, {100, 40, 20, 39, 0}},
        // A B
        Bar{100, 50, 0, 50, 0, true, 294, 52, true, {147, 0, 147, 0}, {100, 50, 0, 50, 0}},
        // A B R, not whole: R loses the held-back unit
        Bar{101, 40, 0, 40, 21, false, 294, 52, true, {117, 0, 119, 58}, {100, 40, 0, 40, 20}},
        // A G B R, proportional and with the narrowest raised
        Bar{100, 25, 25, 25, 25, true, 294, 52, true, {73, 73, 75, 73}, {100, 25, 25, 25, 25}},
        Bar{1000, 5, 5, 985, 5, true, 284, 57, true, {57, 57, 113, 57}, {1000, 5, 5, 985, 5}},
        // B alone takes the whole bar
        Bar{100, 0, 0, 100, 0, true, 284, 57, true, {0, 0, 284, 0}, {100, 0, 0, 100, 0}},
        // G B
        Bar{100, 0, 50, 50, 0, true, 284, 57, true, {0, 142, 142, 0}, {100, 0, 50, 50, 0}},
        // G B R, B the narrowest: R takes the rest
        Bar{100, 0, 45, 10, 45, true, 284, 57, true, {0, 113, 57, 114}, {100, 0, 45, 10, 45}},
        // no layout: a gap of 1 between two volumes, nothing at all, R without B
        Bar{100, 30, 1, 50, 0, true, 284, 57, false, {0, 0, 0, 0}, {100, 30, 1, 50, 0}},
        Bar{100, 0, 0, 0, 0, true, 284, 57, false, {0, 0, 0, 0}, {100, 0, 0, 0, 0}},
        Bar{100, 0, 0, 50, 50, true, 284, 57, false, {0, 0, 0, 0}, {100, 0, 0, 50, 50}},
        // negative values count as 0
        Bar{100, -5, 0, 100, -1, true, 284, 57, true, {0, 0, 284, 0}, {100, 0, 0, 100, 0}}));

TEST(SegmentWidthsEdge, NoTotalWritesNoWidths)
{
    int v[9] = {-3, 10, 0, 0, 0, 11, 12, 13, 14};
    EXPECT_FALSE(CVXRaidAPI::ComputeSegmentWidths(v, true, 284, 57));
    EXPECT_EQ(v[0], 0);
    EXPECT_EQ(v[5], 11);
    EXPECT_EQ(v[8], 14);
}

TEST(SegmentWidthsEdge, TotalsThatDoNotMatchFailWithoutDividingByZero)
{
    // A total of 1 that loses its held-back unit, and a narrowest segment equal to the total.
    int a[9] = {1, 1, 2, 0, 0, 9, 9, 9, 9};
    EXPECT_FALSE(CVXRaidAPI::ComputeSegmentWidths(a, false, 284, 57));
    EXPECT_EQ(a[5] + a[6] + a[7] + a[8], 0);
    int b[9] = {5, 5, 5, 5, 5, 9, 9, 9, 9};
    EXPECT_FALSE(CVXRaidAPI::ComputeSegmentWidths(b, true, 284, 57));
    EXPECT_EQ(b[5] + b[6] + b[7] + b[8], 0);
    // Segments far larger than the total would overflow the widths.
    int c[9] = {1, 2000000000, 2000000000, 2000000000, 2000000000, 9, 9, 9, 9};
    EXPECT_FALSE(CVXRaidAPI::ComputeSegmentWidths(c, true, 284, 57));
}

TEST(SegmentWidthsProperty, WidthsFillTheBarAndRespectTheMinimum)
{
    std::mt19937 rng(12345);
    std::uniform_int_distribution<int> size(0, 3000);
    std::uniform_int_distribution<int> small(0, 3);
    std::bernoulli_distribution coin(0.5);
    int computed = 0;
    for (int round = 0; round < 20000; ++round) {
        const bool narrowParts = coin(rng);
        int parts[4];
        for (int& p : parts)
            p = coin(rng) ? 0 : (narrowParts && coin(rng) ? small(rng) : size(rng));
        const bool whole = coin(rng);
        // The callers' totals: the sum of the parts, plus the held-back unit when not whole.
        const int sum = parts[0] + parts[1] + parts[2] + parts[3];
        const int T = sum + (whole ? 0 : 1);
        const bool bigBar = coin(rng);
        const int W = bigBar ? 294 : 284;
        const int M = bigBar ? 52 : 57;
        int v[9] = {T, parts[0], parts[1], parts[2], parts[3], 0, 0, 0, 0};
        if (!CVXRaidAPI::ComputeSegmentWidths(v, whole, W, M))
            continue;
        ++computed;
        int total = 0;
        for (int i = 0; i < 4; ++i) {
            total += v[5 + i];
            if (v[1 + i] > 0) {
                EXPECT_GE(v[5 + i], M) << "T=" << T << " parts " << parts[0] << "," << parts[1] << ","
                                       << parts[2] << "," << parts[3] << " whole " << whole;
            } else {
                EXPECT_EQ(v[5 + i], 0);
            }
        }
        EXPECT_EQ(total, W);
    }
    EXPECT_GT(computed, 5000);
}

}  // namespace
