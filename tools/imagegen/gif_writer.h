// Minimal GIF89a writer: one global colour table for all frames, LZW-compressed frames,
// endless looping. Qt reads GIF but cannot write it; the status animations need it.
#pragma once

#include <QImage>
#include <QByteArray>
#include <QPoint>
#include <QSize>
#include <QVector>
#include <QRgb>

#include <utility>

namespace imagegen {

struct GifFrame {
    GifFrame() = default;
    GifFrame(QImage frameImage, int delay, QPoint at = QPoint())
        : image(std::move(frameImage)), delayCs(delay), origin(at)
    {
    }

    QImage image;        // any format; converted to the shared palette
    int delayCs = 10;    // frame delay in hundredths of a second
    QPoint origin;       // top-left corner on the canvas (EncodeGif with a canvas only)
};

// Builds at most 256 colours representative of all frames (median cut over the pixels).
QVector<QRgb> BuildGifPalette(const QVector<GifFrame>& frames);

// LZW-compresses a sequence of palette indices the way GIF expects (variable code width,
// clear code on table overflow), returning the code stream packed into bytes, LSB first.
QByteArray GifLzwEncode(const QByteArray& indices, int minCodeSize);

// Encodes the frames into a complete GIF89a file. All frames must have the size of the first.
// Returns an empty array when there are no frames or sizes differ.
QByteArray EncodeGif(const QVector<GifFrame>& frames);

// The same with a logical screen (canvas) of its own: each frame is drawn at its origin and must
// lie inside the canvas (frames may differ in size). Returns an empty array when there are no
// frames, the canvas is empty or larger than 65535 on a side, or a frame leaves the canvas.
QByteArray EncodeGif(const QVector<GifFrame>& frames, QSize canvas);

}  // namespace imagegen
