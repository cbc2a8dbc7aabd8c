// Our GIF89a writer, read back through Qt's GIF reader.
#include "gif_writer.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImageReader>
#include <QRandomGenerator>

namespace {

// Encodes generated images with the GIF writer and decodes them with Qt's reader, to compare
// pixels, delays, palette size and placement, and to check that unusable input yields an empty
// byte array. Frames makes repeatable images from a seed, and Decode brings what it reads to RGB32
// so that images can be compared directly. Each Decode call moves the reader on by one frame, so
// frames are read in order and a delay is asked for right after its own frame.
QImage Decode(QImageReader& reader)
{
    return reader.read().convertToFormat(QImage::Format_RGB32);
}

// Needs 1 to 256 colours: the index is taken modulo the count, and blue holds the palette index,
// which would repeat after 255. All frames share the one palette, so the whole animation stays
// within that count.
QVector<imagegen::GifFrame> Frames(int count, QSize size, int colours, quint32 seed)
{
    QRandomGenerator rng(seed);
    QVector<QRgb> palette;
    for (int i = 0; i < colours; ++i)
        palette.append(qRgb(int(rng.bounded(256)), int(rng.bounded(256)), i));  // distinct by blue
    QVector<imagegen::GifFrame> frames;
    for (int f = 0; f < count; ++f) {
        QImage img(size, QImage::Format_RGB32);
        // Blocks of 7 by 3 pixels are noise when their sum is divisible by 3, the others hold runs
        // up to 11 pixels wide. In frame 0, x 0 to 6 of row 0 is noise, while x 7 to 10 takes
        // index 0 and x 11 to 13 index 1. Adding f shifts the pattern from frame to frame.
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x) {
                // Runs and noise, so that the code table both grows long strings and overflows.
                const int idx = (x / 7 + y / 3 + f) % 3 == 0 ? int(rng.bounded(colours)) : (x / 11 + y + f) % colours;
                img.setPixel(x, y, palette[idx]);
            }
        frames.append(imagegen::GifFrame{img, 5 + f});
    }
    return frames;
}

TEST(GifWriter, RoundTripsExactlyWhenColoursFit)
{
    struct Case {
        int frames, w, h, colours;
    };
    for (const Case& c : {Case{1, 1, 1, 1}, Case{2, 5, 3, 2}, Case{3, 64, 48, 16}, Case{4, 300, 200, 200},
                          Case{2, 400, 300, 256}}) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " colours " << c.colours);
        // The seed depends only on the case, so a failure repeats with the same pixels; 64 wide
        // with 16 colours gives 64 * 31 + 16 = 2000.
        const auto frames = Frames(c.frames, QSize(c.w, c.h), c.colours, quint32(c.w * 31 + c.colours));
        const QByteArray gif = imagegen::EncodeGif(frames);
        ASSERT_FALSE(gif.isEmpty());
        EXPECT_TRUE(gif.startsWith("GIF89a"));
        // The trailer byte that ends a GIF stream.
        EXPECT_EQ(gif.back(), '\x3B');
        QBuffer buf;
        buf.setData(gif);
        buf.open(QIODevice::ReadOnly);
        QImageReader reader(&buf, "gif");
        EXPECT_EQ(reader.size(), QSize(c.w, c.h));
        for (int f = 0; f < c.frames; ++f) {
            const QImage got = Decode(reader);
            ASSERT_FALSE(got.isNull()) << "frame " << f << ": " << reader.errorString().toStdString();
            EXPECT_EQ(got, frames[f].image.convertToFormat(QImage::Format_RGB32)) << "frame " << f;
            // GIF delays count hundredths of a second and Qt reports milliseconds: frame 0 has 5,
            // read back as 50.
            EXPECT_EQ(reader.nextImageDelay(), (5 + f) * 10) << "frame " << f;
        }
    }
}

TEST(GifWriter, ManyColoursAreReducedTo256)
{
    QImage img(64, 64, QImage::Format_RGB32);
    // Red and green alone tell x and y apart, so all 4096 pixels differ in colour, far more than a
    // GIF palette holds.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            img.setPixel(x, y, qRgb(x * 4, y * 4, (x ^ y) * 4));
    const QVector<QRgb> palette = imagegen::BuildGifPalette({imagegen::GifFrame{img, 10}});
    EXPECT_EQ(palette.size(), 256);
    QBuffer buf;
    buf.setData(imagegen::EncodeGif({imagegen::GifFrame{img, 10}}));
    buf.open(QIODevice::ReadOnly);
    QImageReader reader(&buf, "gif");
    const QImage got = Decode(reader);
    ASSERT_EQ(got.size(), img.size());
    long err = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            err += std::abs(qRed(got.pixel(x, y)) - qRed(img.pixel(x, y))) +
                   std::abs(qGreen(got.pixel(x, y)) - qGreen(img.pixel(x, y))) +
                   std::abs(qBlue(got.pixel(x, y)) - qBlue(img.pixel(x, y)));
    // The mean over the pixels of the three channel differences added together, so 40 allows about
    // 13 per channel.
    EXPECT_LT(err / (64 * 64), 40) << "close to the original";
}

// Frames smaller than the canvas are drawn at their place and left there; the reader gives the
// canvas for every frame.
TEST(GifWriter, FramesArePlacedOnTheCanvas)
{
    const QSize canvas(40, 30);
    // The first and last pixel of the 40 by 30 canvas, and one inside.
    const QPoint places[] = {{0, 0}, {39, 29}, {7, 3}};
    const QRgb colours[] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)};
    QVector<imagegen::GifFrame> frames;
    QImage first(canvas, QImage::Format_RGB32);
    first.fill(Qt::white);
    first.setPixel(places[0], colours[0]);
    frames.append(imagegen::GifFrame{first, 4, QPoint()});
    for (int i = 1; i < 3; ++i) {
        QImage dot(1, 1, QImage::Format_RGB32);
        dot.setPixel(0, 0, colours[i]);
        frames.append(imagegen::GifFrame{dot, 4, places[i]});
    }
    QBuffer buf;
    buf.setData(imagegen::EncodeGif(frames, canvas));
    ASSERT_TRUE(buf.open(QIODevice::ReadOnly));
    QImageReader reader(&buf, "gif");
    EXPECT_EQ(reader.size(), canvas);
    EXPECT_EQ(reader.imageCount(), 3);
    for (int f = 0; f < 3; ++f) {
        SCOPED_TRACE(f);
        const QImage got = Decode(reader);
        ASSERT_EQ(got.size(), canvas);
        // Dots of earlier frames must still be there: frame 2 shows all three.
        for (int seen = 0; seen <= f; ++seen)
            EXPECT_EQ(got.pixel(places[seen]), colours[seen]);
        EXPECT_EQ(got.pixel(20, 20), qRgb(255, 255, 255));
    }

    QImage dot(2, 2, QImage::Format_RGB32);
    dot.fill(Qt::black);
    // Two pixels wide from x 39 covers columns 39 and 40, but the last column is 39.
    EXPECT_TRUE(imagegen::EncodeGif({imagegen::GifFrame{dot, 1, QPoint(39, 0)}}, canvas).isEmpty()) << "leaves it";
    EXPECT_TRUE(imagegen::EncodeGif({imagegen::GifFrame{dot, 1, QPoint(-1, 0)}}, canvas).isEmpty());
    EXPECT_TRUE(imagegen::EncodeGif({imagegen::GifFrame{dot, 1}}, QSize()).isEmpty());
    // GIF stores the canvas width in 16 bits, so 65535 is the largest.
    EXPECT_TRUE(imagegen::EncodeGif({imagegen::GifFrame{dot, 1}}, QSize(70000, 2)).isEmpty());
}

TEST(GifWriter, RefusesFramesOfDifferentSizes)
{
    QImage a(4, 4, QImage::Format_RGB32), b(5, 4, QImage::Format_RGB32);
    a.fill(Qt::red);
    b.fill(Qt::red);
    EXPECT_TRUE(imagegen::EncodeGif({}).isEmpty());
    // Without a canvas the frames must agree in size; here only the widths differ, 4 against 5.
    EXPECT_TRUE(imagegen::EncodeGif({imagegen::GifFrame{a, 1}, imagegen::GifFrame{b, 1}}).isEmpty());
}

}  // namespace
