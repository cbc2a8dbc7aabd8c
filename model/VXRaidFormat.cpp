// Capacity texts, byte-field texts and the split of a disk's bar into segments.
#include "VXRaidAPI.h"

#include <cmath>
#include <clocale>
#include <cstdio>
#include <locale.h>
#include <limits>

int CVXRaidAPI::FormatSizeGB(bool inSectors, uint32_t value, QString& out)
{
    // Both divisors are powers of two, so the quotient is exact; the C library then rounds to the
    // nearest two-decimal number, a tie going to the even digit (12 units: 0.375 -> "0.38").
    const double gb = inSectors ? static_cast<double>(value) / 2097152.0 : static_cast<double>(value) / 32.0;
    // "1.00 GB" under every locale: the C library formats with the "C" numeric rules here, not
    // with the user's (QApplication sets the process locale from the environment).
    char buffer[64];
    int n = 0;
    if (const locale_t c = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr))) {
        const locale_t previous = uselocale(c);
        n = std::snprintf(buffer, sizeof buffer, "%.2f GB", gb);
        uselocale(previous);
        freelocale(c);
    }
    out = QString::fromLatin1(buffer, n > 0 ? n : 0);
    return static_cast<int>(out.size());
}

int CVXRaidAPI::FormatSizeGB(bool inSectors, uint32_t value, QString* out)
{
    QString text;
    const int n = FormatSizeGB(inSectors, value, text);
    if (out != nullptr)
        *out = text;
    return n;
}

namespace {

QString FieldText(const char* bytes, int length)
{
    if (bytes == nullptr || length <= 0)
        return QString();
    int n = 0;
    while (n < length && bytes[n] != '\0')
        ++n;
    return QString::fromLatin1(bytes, n).trimmed();
}

}  // namespace

void CVXRaidAPI::BytesToTrimmedString(const uint8_t* bytes, QString& out, uint8_t length)
{
    BytesToTrimmedString(reinterpret_cast<const char*>(bytes), out, length);
}

void CVXRaidAPI::BytesToTrimmedString(const char* bytes, QString& out, uint8_t length)
{
    out = length > 41 ? QString() : FieldText(bytes, length);
}

void CVXRaidAPI::BytesToTrimmedString(const char* bytes, QString* out, uint8_t length)
{
    if (out != nullptr)
        BytesToTrimmedString(bytes, *out, length);
}

void CVXRaidAPI::BytesToTrimmedString(const uint8_t* bytes, QString* out, uint8_t length)
{
    BytesToTrimmedString(reinterpret_cast<const char*>(bytes), out, length);
}

void CVXRaidAPI::FirmwareTextToString(const uint8_t* bytes, QString& out, int length)
{
    out = FieldText(reinterpret_cast<const char*>(bytes), length);
}

void CVXRaidAPI::FirmwareTextToString(const uint8_t* bytes, QString* out, int length)
{
    FirmwareTextToString(reinterpret_cast<const char*>(bytes), out, length);
}

void CVXRaidAPI::FirmwareTextToString(const char* bytes, QString& out, int length)
{
    out = FieldText(bytes, length);
}

void CVXRaidAPI::FirmwareTextToString(const char* bytes, QString* out, int length)
{
    if (out != nullptr)
        *out = FieldText(bytes, length);
}

namespace {

// Largest share a segment may get; far beyond any bar, far below the int range.
constexpr double kMaxShare = 1 << 28;

// trunc(value / total * width), or false when the division has no meaning (a total of 0 or less)
// or the result is out of all proportion: such totals do not match their segments.
bool Share(int value, int total, int64_t width, int* out)
{
    if (total <= 0)
        return false;
    const double share =
        std::trunc(static_cast<double>(value) / static_cast<double>(total) * static_cast<double>(width));
    if (!(share >= -kMaxShare && share <= kMaxShare))
        return false;
    *out = static_cast<int>(share);
    return true;
}

bool FitsInt(int64_t value)
{
    return value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max();
}

}  // namespace

bool CVXRaidAPI::ComputeSegmentWidths(int values[9], bool wholeCapacity, int width, int minWidth)
{
    int total = values[0];
    if (total <= 0) {
        values[0] = 0;
        return false;
    }
    int v[4];
    for (int i = 0; i < 4; ++i)
        v[i] = values[1 + i] < 0 ? 0 : values[1 + i];
    const int A = v[0], G = v[1], B = v[2], R = v[3];

    // Which of A, G, B and R the bar shows, and which free segment ends it.
    bool shown[4] = {false, false, false, false};
    int trailing = -1;
    if (A > 0 && G <= 1 && B == 0 && R == 0) {
        shown[0] = true;
    } else if (A > 0 && G >= 2 && B == 0 && R == 0) {
        shown[0] = shown[1] = true;
        trailing = 1;
    } else if (A > 0 && G >= 2 && B > 0 && R <= 1) {
        shown[0] = shown[1] = shown[2] = true;
    } else if (A > 0 && G == 0 && B > 0 && R <= 1) {
        shown[0] = shown[2] = true;
    } else if (A > 0 && G == 0 && B > 0 && R >= 2) {
        shown[0] = shown[2] = shown[3] = true;
        trailing = 3;
    } else if (A > 0 && G >= 2 && B > 0 && R >= 2) {
        shown[0] = shown[1] = shown[2] = shown[3] = true;
        trailing = 3;
    } else if (A == 0 && G == 0 && B > 0 && R <= 1) {
        shown[2] = true;
    } else if (A == 0 && G >= 1 && B > 0 && R <= 1) {
        shown[1] = shown[2] = true;
    } else if (A == 0 && G >= 1 && B > 0 && R >= 2) {
        shown[1] = shown[2] = shown[3] = true;
        trailing = 3;
    } else {
        for (int i = 0; i < 4; ++i)
            values[1 + i] = v[i];
        for (int i = 5; i < 9; ++i)
            values[i] = 0;
        return false;
    }
    for (int i = 0; i < 4; ++i)
        if (!shown[i])
            v[i] = 0;
    if (!wholeCapacity) {
        total -= 1;
        if (trailing >= 0)
            v[trailing] -= 1;
    }
    values[0] = total;
    for (int i = 0; i < 4; ++i)
        values[1 + i] = v[i];

    int w[4] = {0, 0, 0, 0};
    int k = 0;
    for (bool s : shown)
        k += s ? 1 : 0;
    const auto fail = [values] {
        for (int i = 5; i < 9; ++i)
            values[i] = 0;
        return false;
    };
    const auto store = [values, &w] {
        for (int i = 0; i < 4; ++i)
            values[5 + i] = w[i];
        return true;
    };

    if (k == 1) {
        for (int i = 0; i < 4; ++i)
            w[i] = shown[i] ? width : 0;
        return store();
    }

    // Proportional split; the remainder segment is B, or G when the bar has no B.
    const int remainder = shown[2] ? 2 : 1;
    int64_t used = 0;
    for (int i = 0; i < 4; ++i) {
        if (!shown[i] || i == remainder)
            continue;
        if (!Share(v[i], total, width, &w[i]))
            return fail();
        used += w[i];
    }
    if (!FitsInt(width - used))
        return fail();
    w[remainder] = static_cast<int>(width - used);
    bool allWide = true;
    for (int i = 0; i < 4; ++i)
        if (shown[i] && w[i] <= minWidth)
            allWide = false;
    if (allWide)
        return store();

    // The narrowest segment (the first of equally narrow ones) is raised to the minimum.
    int narrowest = -1;
    for (int i = 0; i < 4; ++i)
        if (shown[i] && (narrowest < 0 || w[i] < w[narrowest]))
            narrowest = i;

    if (k == 2) {
        for (int i = 0; i < 4; ++i)
            if (shown[i])
                w[i] = i == narrowest ? minWidth : static_cast<int>(static_cast<int64_t>(width) - minWidth);
        return store();
    }

    int newRemainder = 2;
    if (narrowest == 2)
        newRemainder = shown[3] ? 3 : 1;
    const int total2 = total - v[narrowest];
    const int64_t width2 = static_cast<int64_t>(width) - static_cast<int64_t>(k) * minWidth;
    w[narrowest] = minWidth;
    used = minWidth;
    for (int i = 0; i < 4; ++i) {
        if (!shown[i] || i == narrowest || i == newRemainder)
            continue;
        int share = 0;
        if (!Share(v[i], total2, width2, &share))
            return fail();
        if (!FitsInt(static_cast<int64_t>(minWidth) + share))
            return fail();
        w[i] = minWidth + share;
        used += w[i];
    }
    if (!FitsInt(width - used))
        return fail();
    w[newRemainder] = static_cast<int>(width - used);
    return store();
}
