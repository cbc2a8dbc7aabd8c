// Animation files of chosen frame sizes and counts, for the status animations' budget: drawn here
// and encoded by the picture generator's GIF writer (link krc_imagegen_lib).
#pragma once

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QVector>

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

inline bool Write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

}  // namespace movie_files
