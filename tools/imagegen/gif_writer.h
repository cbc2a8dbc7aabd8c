// Minimal GIF89a writer: one global colour table for all frames, LZW-compressed frames,
// endless looping. Qt reads GIF but cannot write it; the status animations need it.
#pragma once

#include <QImage>
#include <QByteArray>
#include <QVector>
#include <QRgb>

namespace imagegen {

struct GifFrame {
    QImage image;        // any format; converted to the shared palette
    int delayCs = 10;    // frame delay in hundredths of a second
};

// Builds at most 256 colours representative of all frames (median cut over the pixels).
QVector<QRgb> BuildGifPalette(const QVector<GifFrame>& frames);

// LZW-compresses a sequence of palette indices the way GIF expects (variable code width,
// clear code on table overflow), returning the code stream packed into bytes, LSB first.
QByteArray GifLzwEncode(const QByteArray& indices, int minCodeSize);

// Encodes the frames into a complete GIF89a file. All frames must have the size of the first.
// Returns an empty array when there are no frames or sizes differ.
QByteArray EncodeGif(const QVector<GifFrame>& frames);

}  // namespace imagegen
