// Animation files of chosen frame sizes and counts, for the status animations' budget: drawn here
// and encoded by the picture generator's GIF writer (link krc_imagegen_lib).
#pragma once

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QVector>

#include <algorithm>
#include <cstdint>

#include "gif_writer.h"

namespace movie_files {

// `frames` frames of `size`: a light face with a dark bar that moves one step a frame.
inline QByteArray FramesOfSize(QSize size, int frames)
{
    QVector<imagegen::GifFrame> list;
    for (int f = 0; f < frames; ++f) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(qRgb(0xd9, 0xdf, 0xe7));
        const int x = f % size.width();
        for (int y = 0; y < size.height(); ++y)
            image.setPixel(x, y, qRgb(0x1c, 0x27, 0x40));
        list.append(imagegen::GifFrame{image, 4, QPoint()});
    }
    return imagegen::EncodeGif(list);
}

// `frames` one-pixel frames that walk over a logical screen of `canvas`: a small file whose every
// frame a reader decodes to the whole canvas.
inline QByteArray DotsOnCanvas(QSize canvas, int frames)
{
    QVector<imagegen::GifFrame> list;
    for (int f = 0; f < frames; ++f) {
        QImage dot(1, 1, QImage::Format_RGB32);
        dot.setPixel(0, 0, f % 2 == 0 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
        const QPoint at(f % canvas.width(), (f / canvas.width()) % canvas.height());
        list.append(imagegen::GifFrame{dot, 2, at});
    }
    return imagegen::EncodeGif(list, canvas);
}

// `frames` one-pixel frames at the top-left corner of a logical screen of `canvas`, alternately black
// and white, each shown for `delayCs` hundredths of a second, looping for ever: written block by
// block (23 bytes a frame), so that a file of a million frames takes a moment to make.
inline QByteArray OnePixelFrames(QSize canvas, int frames, int delayCs = 10)
{
    QByteArray bytes("GIF89a");
    const auto le16 = [&bytes](int v) {
        bytes.append(static_cast<char>(v & 0xFF));
        bytes.append(static_cast<char>((v >> 8) & 0xFF));
    };
    le16(canvas.width());
    le16(canvas.height());
    bytes.append("\x81\0\0", 3);  // a global table of four colours: black, white, two unused
    bytes.append("\0\0\0\xFF\xFF\xFF\0\0\0\0\0\0", 12);
    bytes.append("\x21\xFF\x0BNETSCAPE2.0\x03\x01\0\0\0", 19);
    bytes.reserve(bytes.size() + qsizetype(frames) * 23 + 1);
    for (int f = 0; f < frames; ++f) {
        bytes.append("\x21\xF9\x04\0", 4);  // graphic control: no disposal, no transparency
        le16(delayCs);
        bytes.append("\0\0", 2);
        bytes.append("\x2C\0\0\0\0\x01\0\x01\0\0", 10);  // 1 x 1 at (0, 0), no local table
        // LZW, code size 2: clear (4), the colour, end (5), three bits each.
        bytes.append("\x02\x02", 2);
        bytes.append(f % 2 == 0 ? "\x44\x01" : "\x4C\x01", 2);
        bytes.append('\0');
    }
    bytes.append('\x3B');
    return bytes;
}

// A GIF header with a logical screen and no frame at all.
inline QByteArray NoFrame(QSize canvas)
{
    QByteArray bytes("GIF89a");
    for (const int v : {canvas.width(), canvas.height()}) {
        bytes.append(static_cast<char>(v & 0xFF));
        bytes.append(static_cast<char>((v >> 8) & 0xFF));
    }
    bytes.append(3, '\0');  // no colour table, background 0, no aspect ratio
    bytes.append('\x3B');
    return bytes;
}

// Blocks of hand-made GIF files, for files laid out in ways no encoder would write.
namespace raw {

inline void Le16(QByteArray& bytes, int v)
{
    bytes.append(static_cast<char>(v & 0xFF));
    bytes.append(static_cast<char>((v >> 8) & 0xFF));
}

// GIF89a with a logical screen of `screen` and a global table of four colours.
inline QByteArray Header(QSize screen)
{
    QByteArray bytes("GIF89a");
    Le16(bytes, screen.width());
    Le16(bytes, screen.height());
    bytes.append("\x81\0\0", 3);
    bytes.append("\0\0\0\xFF\xFF\xFF\0\0\0\0\0\0", 12);
    return bytes;
}

// `codes` packed LSB first, each at the width a GIF decoder reads it at (the width grows as the
// decoder's table fills and drops back at a clear code).
inline QByteArray PackCodes(int lzwSize, const QVector<int>& codes)
{
    const int clear = 1 << lzwSize;
    int width = lzwSize + 1;
    int next = clear + 2;
    int widthLimit = 2 * clear;
    bool first = true;
    QByteArray out;
    uint32_t accum = 0;
    int bits = 0;
    for (const int code : codes) {
        accum |= static_cast<uint32_t>(code) << bits;
        bits += width;
        for (; bits >= 8; bits -= 8, accum >>= 8)
            out.append(static_cast<char>(accum & 0xFF));
        if (code == clear) {
            if (!first) {
                width = lzwSize + 1;
                next = clear + 2;
                widthLimit = 2 * clear;
            }
            first = true;
        } else if (code == clear + 1) {
        } else if (first) {
            first = false;
        } else if (next < 4096) {
            ++next;
            if (next >= widthLimit && widthLimit < 4096) {
                widthLimit *= 2;
                ++width;
            }
        }
    }
    if (bits > 0)
        out.append(static_cast<char>(accum & 0xFF));
    return out;
}

// An image descriptor for `frame` (no local table), the code size and `data` in sub-blocks.
inline QByteArray Frame(QRect frame, const QByteArray& data, int lzwSize = 2)
{
    QByteArray bytes(1, '\x2C');
    Le16(bytes, frame.x());
    Le16(bytes, frame.y());
    Le16(bytes, frame.width());
    Le16(bytes, frame.height());
    bytes.append('\0');
    bytes.append(static_cast<char>(lzwSize));
    for (qsizetype at = 0; at < data.size(); at += 255) {
        const QByteArray part = data.mid(at, 255);
        bytes.append(static_cast<char>(part.size()));
        bytes.append(part);
    }
    bytes.append('\0');
    return bytes;
}

// The codes of a frame of `pixels` pixels of colour 0 at code size 2: a clear code, one colour code
// a pixel, the end code.
inline QByteArray Pixels(int pixels)
{
    QVector<int> codes{4};
    codes.insert(codes.size(), pixels, 0);
    codes.append(5);
    return PackCodes(2, codes);
}

}  // namespace raw

// A logical screen of 0 x 0 whose one frame is 1 x 1 at (1000, 1000).
inline QByteArray FrameOffAnEmptyScreen()
{
    return raw::Header(QSize(0, 0)) + raw::Frame(QRect(1000, 1000, 1, 1), raw::Pixels(1)) + '\x3B';
}

// One frame, then a graphic control extension whose block size byte is 0 followed by a trailer
// byte, and `hidden` more frames behind it: a reader that takes the 0 as the end of the extension
// sees one frame and the trailer; Qt's decoder reads the trailer byte as the size of a block to
// skip, and then the hidden frames.
inline QByteArray ZeroSizedControlBlock(QSize screen, int hidden)
{
    QByteArray bytes = raw::Header(screen) + raw::Frame(QRect(0, 0, 1, 1), raw::Pixels(1));
    bytes.append("\x21\xF9\0\x3B", 4);
    bytes.append(0x3B, '\x01');  // the block the decoder skips
    bytes.append('\0');
    for (int f = 0; f < hidden; ++f)
        bytes += raw::Frame(QRect(0, 0, screen.width(), screen.height()), raw::Pixels(1));
    return bytes + '\x3B';
}

// One frame of `screen` whose codes each stand for about 4,091 pixels: the table is filled with
// ever longer runs of colour 0 (code size 2: codes 6 to 4095), then the longest run is repeated
// until the data is `dataBytes` long.
inline QByteArray LongRunCodes(QSize screen, qsizetype dataBytes)
{
    QVector<int> codes{4, 0};
    for (int code = 6; code < 4096; ++code)
        codes.append(code);
    const qsizetype chainBytes = raw::PackCodes(2, codes).size();
    const qsizetype repeats = std::max<qsizetype>(0, (dataBytes - chainBytes) * 8 / 12);
    codes.insert(codes.size(), repeats, 4095);
    codes.append(5);
    return raw::Header(screen) + raw::Frame(QRect(QPoint(), screen), raw::PackCodes(2, codes)) + '\x3B';
}

inline bool Write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

}  // namespace movie_files
