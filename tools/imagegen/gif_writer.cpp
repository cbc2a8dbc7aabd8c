/*
 * Turns a list of images into the bytes of an animated GIF. EncodeGif checks the frames, has
 * BuildGifPalette choose one colour table for all of them, writes the header and loop extension,
 * then maps each frame's pixels to palette indices and hands them to GifLzwEncode. That function
 * packs variable-width codes through BitPacker, and EncodeGif cuts the result into length-prefixed
 * blocks. The append order is the file layout, since GIF has no offsets for finding its parts.
 * Frames that don't fit give an empty array.
 */
#include "gif_writer.h"

#include <QHash>
#include <algorithm>
#include <cstdint>
#include <vector>

namespace imagegen {
namespace {

// Distinct colours that will share one palette entry. A box always holds at least one, which the
// averaging in BuildGifPalette divides by.
struct Box {
    std::vector<QRgb> px;
};

int Channel(QRgb c, int ch) { return ch == 0 ? qRed(c) : ch == 1 ? qGreen(c) : qBlue(c); }

// Low byte first, as GIF stores its 16-bit fields: 300 (0x012C) becomes 2C 01. Higher bits are
// dropped.
void PutLe16(QByteArray& out, int v)
{
    out.append(static_cast<char>(v & 0xFF));
    out.append(static_cast<char>((v >> 8) & 0xFF));
}

// Joins codes of changing width into bytes, filling each byte from its lowest bit. Codes 4, 1 and
// 5 at width 3 add up to 0x14C over 9 bits, giving bytes 4C 01.
class BitPacker {
public:
    void Put(int code, int width)
    {
        // At most 7 bits are left over from earlier calls, so even a 12-bit code reaches only 19
        // bits of the 32.
        acc_ |= static_cast<uint32_t>(code) << bits_;
        bits_ += width;
        while (bits_ >= 8) {
            out_.append(static_cast<char>(acc_ & 0xFF));
            acc_ >>= 8;
            bits_ -= 8;
        }
    }
    QByteArray Finish()
    {
        // The last partial byte goes out with its unused high bits at zero.
        if (bits_ > 0)
            out_.append(static_cast<char>(acc_ & 0xFF));
        acc_ = 0;
        bits_ = 0;
        return out_;
    }

private:
    QByteArray out_;
    uint32_t acc_ = 0;
    int bits_ = 0;
};

}  // namespace

QVector<QRgb> BuildGifPalette(const QVector<GifFrame>& frames)
{
    // Distinct colours (opaque), counted once each; median cut over them.
    QHash<QRgb, int> distinct;
    for (const GifFrame& f : frames) {
        const QImage img = f.image.convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < img.height(); ++y) {
            const QRgb* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
            for (int x = 0; x < img.width(); ++x)
                distinct[line[x] | 0xFF000000u] += 1;
        }
    }
    std::vector<QRgb> all;
    // Only the keys go on from here, so a colour weighs the same whether it fills a frame or one
    // pixel.
    all.reserve(static_cast<size_t>(distinct.size()));
    for (auto it = distinct.cbegin(); it != distinct.cend(); ++it)
        all.push_back(it.key());
    // QHash has no fixed iteration order; sorting makes the palette order repeatable for the same
    // frames.
    std::sort(all.begin(), all.end());
    if (all.size() <= 256)
        return QVector<QRgb>(all.begin(), all.end());

    std::vector<Box> boxes(1);
    boxes[0].px = std::move(all);
    while (boxes.size() < 256) {
        // Split the box with the widest channel range.
        size_t best = 0;
        int bestRange = -1, bestCh = 0;
        for (size_t i = 0; i < boxes.size(); ++i) {
            // A single colour can't be split. Skipping it also keeps both halves of every split
            // non-empty.
            if (boxes[i].px.size() < 2)
                continue;
            for (int ch = 0; ch < 3; ++ch) {
                int lo = 255, hi = 0;
                for (QRgb c : boxes[i].px) {
                    lo = std::min(lo, Channel(c, ch));
                    hi = std::max(hi, Channel(c, ch));
                }
                // The strict comparison lets the earliest box and channel win a tie.
                if (hi - lo > bestRange) {
                    bestRange = hi - lo;
                    best = i;
                    bestCh = ch;
                }
            }
        }
        if (bestRange <= 0)
            break;
        std::vector<QRgb>& v = boxes[best].px;
        std::sort(v.begin(), v.end(), [bestCh](QRgb a, QRgb b) { return Channel(a, bestCh) < Channel(b, bestCh); });
        Box upper;
        // The upper half moves to a new box and the lower half stays: 5 colours split into 2 and
        // 3. The reference v must not be used after the push_back below, which may reallocate
        // boxes.
        upper.px.assign(v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
        v.resize(v.size() / 2);
        boxes.push_back(std::move(upper));
    }
    QVector<QRgb> palette;
    for (const Box& b : boxes) {
        long r = 0, g = 0, bl = 0;
        for (QRgb c : b.px) {
            r += qRed(c);
            g += qGreen(c);
            bl += qBlue(c);
        }
        const long n = static_cast<long>(b.px.size());
        palette.append(qRgb(static_cast<int>(r / n), static_cast<int>(g / n), static_cast<int>(bl / n)));
    }
    return palette;
}

// Greedy LZW: prefix is the code of the longest run matched so far, and a code is written only
// when the next index doesn't extend it. With minCodeSize 2, indices 1 1 1 become 4 (clear), 1, 6
// (the new entry for "1 1"), 5 (end). Every index must be below the clear code.
QByteArray GifLzwEncode(const QByteArray& indices, int minCodeSize)
{
    const int clearCode = 1 << minCodeSize;
    const int endCode = clearCode + 1;
    BitPacker bits;
    QHash<uint32_t, int> table;
    int codeSize = minCodeSize + 1;
    int next = endCode + 1;
    bits.Put(clearCode, codeSize);
    if (indices.isEmpty()) {
        bits.Put(endCode, codeSize);
        return bits.Finish();
    }
    int prefix = static_cast<uint8_t>(indices[0]);
    for (int i = 1; i < indices.size(); ++i) {
        const int k = static_cast<uint8_t>(indices[i]);
        // A prefix stays below 4096 and an index fits 8 bits, so each pair has its own key.
        const uint32_t key = (static_cast<uint32_t>(prefix) << 8) | static_cast<uint32_t>(k);
        auto it = table.constFind(key);
        if (it != table.constEnd()) {
            prefix = it.value();
            continue;
        }
        bits.Put(prefix, codeSize);
        // The decoder lags one entry behind: widen when the entries so far fill the width.
        if (next == (1 << codeSize) && codeSize < 12)
            ++codeSize;
        // Code 4095 is never assigned. The clear code goes out at the old width, then table, width
        // and numbering restart together, as they do in the decoder.
        if (next >= 4095) {
            bits.Put(clearCode, codeSize);
            table.clear();
            codeSize = minCodeSize + 1;
            next = endCode + 1;
        } else {
            table.insert(key, next++);
        }
        prefix = k;
    }
    bits.Put(prefix, codeSize);
    // The last code also makes the decoder add an entry, so the end code may need the wider size.
    if (next == (1 << codeSize) && codeSize < 12)
        ++codeSize;
    bits.Put(endCode, codeSize);
    return bits.Finish();
}

QByteArray EncodeGif(const QVector<GifFrame>& frames)
{
    if (frames.isEmpty())
        return {};
    const QSize size = frames[0].image.size();
    QVector<GifFrame> placed = frames;
    for (GifFrame& f : placed) {
        if (f.image.size() != size)
            return {};
        // Only the copy is changed, so an origin set by the caller is ignored here but kept in its
        // own list.
        f.origin = QPoint();
    }
    return EncodeGif(placed, size);
}

QByteArray EncodeGif(const QVector<GifFrame>& frames, QSize canvas)
{
    if (frames.isEmpty() || canvas.isEmpty() || canvas.width() > 0xFFFF || canvas.height() > 0xFFFF)
        return {};
    const QRect screen(QPoint(), canvas);
    // The containment test also keeps origins non-negative and frame sizes within 16 bits. On a
    // canvas 10 wide, a frame 4 wide fits at x = 6 but not at 7.
    for (const GifFrame& f : frames)
        if (f.image.isNull() || !screen.contains(QRect(f.origin, f.image.size())))
            return {};
    const QSize size = canvas;
    QVector<QRgb> palette = BuildGifPalette(frames);
    // The table length must be a power of two: 5 colours give tableBits 3, and 3 black entries
    // fill it to 8.
    int tableBits = 1;
    while ((1 << tableBits) < palette.size())
        ++tableBits;
    while (palette.size() < (1 << tableBits))
        palette.append(qRgb(0, 0, 0));

    QByteArray out("GIF89a");
    PutLe16(out, size.width());
    PutLe16(out, size.height());
    // The low three bits hold tableBits - 1, so 256 colours store 7 and the whole byte is 0xF7.
    out.append(static_cast<char>(0x80 | (7 << 4) | (tableBits - 1)));
    out.append('\0');  // background colour index
    out.append('\0');  // pixel aspect ratio
    for (QRgb c : palette) {
        out.append(static_cast<char>(qRed(c)));
        out.append(static_cast<char>(qGreen(c)));
        out.append(static_cast<char>(qBlue(c)));
    }
    // Loop forever.
    out.append("\x21\xFF\x0BNETSCAPE2.0\x03\x01", 16);
    // A repeat count of 0 means endless; the zero byte after it closes the extension.
    PutLe16(out, 0);
    out.append('\0');

    // Shared by all frames because the palette is, so each distinct colour is searched for only
    // once.
    QHash<QRgb, int> nearest;
    // GIF allows no LZW code size below 2, even for a two-colour table.
    const int minCodeSize = std::max(2, tableBits);
    for (const GifFrame& f : frames) {
        out.append("\x21\xF9\x04", 3);
        out.append(static_cast<char>(1 << 2));  // disposal: leave in place, no transparency
        PutLe16(out, f.delayCs);
        out.append('\0');
        out.append('\0');

        out.append('\x2C');
        PutLe16(out, f.origin.x());
        PutLe16(out, f.origin.y());
        PutLe16(out, f.image.width());
        PutLe16(out, f.image.height());
        out.append('\0');

        const QImage img = f.image.convertToFormat(QImage::Format_RGB32);
        QByteArray indices;
        indices.reserve(img.width() * img.height());
        for (int y = 0; y < img.height(); ++y) {
            const QRgb* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
            for (int x = 0; x < img.width(); ++x) {
                const QRgb c = line[x] | 0xFF000000u;
                auto it = nearest.constFind(c);
                int idx;
                if (it != nearest.constEnd()) {
                    idx = it.value();
                } else {
                    idx = 0;
                    long bestD = -1;
                    for (int p = 0; p < palette.size(); ++p) {
                        const long dr = qRed(c) - qRed(palette[p]);
                        const long dg = qGreen(c) - qGreen(palette[p]);
                        const long db = qBlue(c) - qBlue(palette[p]);
                        // Squared distance weighted towards green. Differences of 2, 0 and 1 give
                        // 4 * 3 + 0 + 1 * 2 = 14. With 256 or fewer source colours an exact match
                        // at 0 exists.
                        const long d = dr * dr * 3 + dg * dg * 4 + db * db * 2;
                        if (bestD < 0 || d < bestD) {
                            bestD = d;
                            idx = p;
                        }
                    }
                    nearest.insert(c, idx);
                }
                indices.append(static_cast<char>(idx));
            }
        }
        out.append(static_cast<char>(minCodeSize));
        const QByteArray data = GifLzwEncode(indices, minCodeSize);
        // Data blocks hold at most 255 bytes: 600 bytes go out as 255, 255 and 90, and a zero
        // length then ends the frame.
        for (int pos = 0; pos < data.size(); pos += 255) {
            const int n = std::min(255, static_cast<int>(data.size()) - pos);
            out.append(static_cast<char>(n));
            out.append(data.constData() + pos, n);
        }
        out.append('\0');
    }
    out.append('\x3B');
    return out;
}

}  // namespace imagegen
