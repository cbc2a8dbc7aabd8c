#include "SkinPictures.h"

#include <QBitmap>
#include <QBuffer>
#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QIcon>
#include <QImage>
#include <QImageIOHandler>
#include <QImageReader>
#include <QRect>
#include <QResource>

#include <algorithm>
#include <array>
#include <cstdint>

#include "platform/qt/RegularFile.h"
#include "transport/codec.h"

namespace skin {
namespace {

struct Cache {
    QHash<QString, QPixmap> pictures;
    // Path of every picture handed out, by the pixmap's cache key (copies share it).
    QHash<qint64, QString> pathsByKey;
    // Deferred pictures not loaded yet, with their paths.
    QHash<QPixmap*, QString> deferred;
    QHash<QString, QRegion> masks;
    QHash<QString, QIcon> icons;
};

Cache* g_cache = nullptr;

using protocol::LoadLe16;
using protocol::LoadLe32;

constexpr qsizetype kBmpHeaders = 14 + 40;

// Where the rows of an uncompressed 24-bit BMP with the plain 40-byte header (the form of every
// coloured skin picture) lie, as its first kBmpHeaders bytes tell.
struct Bmp24 {
    int width = 0;
    int height = 0;
    bool bottomUp = true;
    qint64 stride = 0;
    qint64 offset = 0;
    int32_t dotsX = 0;
    int32_t dotsY = 0;

    [[nodiscard]] qint64 End() const { return offset + stride * height; }
};

// False for a header of any other form or one that does not add up.
bool ReadBmp24Header(const uchar* bytes, qint64 size, Bmp24* header)
{
    if (size < kBmpHeaders)
        return false;
    if (bytes[0] != 'B' || bytes[1] != 'M' || LoadLe32(bytes + 14) != 40 || LoadLe16(bytes + 26) != 1 ||
        LoadLe16(bytes + 28) != 24 || LoadLe32(bytes + 30) != 0)
        return false;
    const auto width = static_cast<int32_t>(LoadLe32(bytes + 18));
    const auto rawHeight = static_cast<int32_t>(LoadLe32(bytes + 22));
    constexpr int32_t kLargest = 16384;
    if (width <= 0 || width > kLargest || rawHeight == 0 || rawHeight < -kLargest || rawHeight > kLargest)
        return false;
    header->width = width;
    header->bottomUp = rawHeight > 0;
    header->height = header->bottomUp ? rawHeight : -rawHeight;
    header->stride = (static_cast<qint64>(width) * 3 + 3) / 4 * 4;
    header->offset = LoadLe32(bytes + 10);
    header->dotsX = static_cast<int32_t>(LoadLe32(bytes + 38));
    header->dotsY = static_cast<int32_t>(LoadLe32(bytes + 42));
    return header->offset >= kBmpHeaders;
}

// The RGB32 image QImageReader makes of such a picture, allocated as Qt's readers allocate
// (a null image above the allocation limit); its rows still to be filled.
QImage AllocateBmp24(const Bmp24& header)
{
    QImage image;
    if (!QImageIOHandler::allocateImage(QSize(header.width, header.height), QImage::Format_RGB32, &image))
        return QImage();
    // As Qt's reader: every value but 0 is kept, negative ones too.
    image.setDotsPerMeterX(header.dotsX);
    image.setDotsPerMeterY(header.dotsY);
    return image;
}

// One stored row (blue, green, red per pixel) into image row y counted from the top of the file.
void PutBmp24Row(const Bmp24& header, const uchar* source, int fileRow, QImage& image)
{
    auto* target = reinterpret_cast<QRgb*>(image.scanLine(header.bottomUp ? header.height - 1 - fileRow : fileRow));
    for (int x = 0; x < header.width; ++x, source += 3)
        target[x] = qRgb(source[2], source[1], source[0]);
}

// A picture held whole in memory. *handled false: not of the form, left to Qt's reader.
QImage DecodeBmp24Bytes(const QByteArray& bytes, bool* handled)
{
    *handled = false;
    const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
    Bmp24 header;
    if (!ReadBmp24Header(data, bytes.size(), &header) || header.End() > bytes.size())
        return QImage();
    *handled = true;
    QImage image = AllocateBmp24(header);
    if (image.isNull())
        return QImage();
    for (int y = 0; y < header.height; ++y)
        PutBmp24Row(header, data + header.offset + header.stride * y, y, image);
    return image;
}

bool IsBmpName(const QString& path)
{
    return path.endsWith(QLatin1String(".bmp"), Qt::CaseInsensitive);
}

bool Within(QSize size, QSize largest)
{
    return size.isValid() && size.width() <= largest.width() && size.height() <= largest.height();
}

// The bytes of a picture file, decoded as QImage(path) decodes the file: its suffix names the
// format to try first. With a valid `largest`, the picture's size is read from its header first and
// a picture that gives none or a larger one is not decoded (a null image).
QImage DecodeFileBytes(const QString& path, const QByteArray& bytes, QSize largest = QSize())
{
    if (IsBmpName(path)) {
        Bmp24 header;
        if (largest.isValid() && ReadBmp24Header(reinterpret_cast<const uchar*>(bytes.constData()), bytes.size(), &header) &&
            !Within(QSize(header.width, header.height), largest))
            return QImage();
        bool handled = false;
        QImage image = DecodeBmp24Bytes(bytes, &handled);
        if (handled)
            return image;
    }
    const QByteArray suffix = QFileInfo(path).suffix().toLower().toLatin1();
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    // The reader QImage::fromData uses; its size() reads the header only.
    QImageReader reader(&buffer, suffix.isEmpty() ? nullptr : suffix.constData());
    if (largest.isValid() && !Within(reader.size(), largest))
        return QImage();
    return reader.read();
}

// The codes of one frame's LZW data, followed as Qt's GIF decoder follows them, counting the pixels
// they stand for; nothing is decoded. The decoder writes out every pixel a code stands for, also
// those beyond the frame's last one, so a frame costs what its codes stand for, not what the frame
// holds: a code may stand for up to 4,091 pixels, and a megabyte of such codes keeps a thread busy
// for seconds. A frame is followed only while its codes stand for no more pixels than it has.
//
// Its data is also bounded by its pixel count P: every code but the clear and end codes stands for
// at least one pixel, so P pixels need at most P such codes; an encoder has no use for more than
// one clear code before each of them and one at the start, and ends with one end code: at most
// 2P + 2 codes, of at most 12 bits each, which is 3P + 3 bytes. Data longer than that is no frame
// of P pixels. With both bounds a frame's decode walks at most P pixels and 2P + 2 codes.
class GifFrameCodes {
public:
    GifFrameCodes(int lzwSize, qint64 pixels)
        : m_lzwSize(lzwSize), m_clearCode(1 << lzwSize), m_pixelLimit(pixels), m_byteLimit(3 * pixels + 3)
    {
        Reset();
        for (int i = 0; i < m_clearCode; ++i)
            m_lengths[static_cast<size_t>(i)] = 1;
    }

    // False once the data is more than the frame can need or holds a code the decoder would not
    // read as the format means it.
    bool Take(uchar byte)
    {
        if (++m_bytes > m_byteLimit)
            return false;
        if (m_ended)
            return true;  // the decoder reads no code after the end code
        m_accum |= static_cast<uint32_t>(byte) << m_bitCount;
        m_bitCount += 8;
        while (m_bitCount >= m_codeSize) {
            const int code = static_cast<int>(m_accum & ((1u << m_codeSize) - 1));
            m_accum >>= m_codeSize;
            m_bitCount -= m_codeSize;
            if (!TakeCode(code))
                return false;
            if (m_ended)
                return true;
        }
        return true;
    }

private:
    static constexpr int kMaxCodes = 1 << 12;

    void Reset()
    {
        m_codeSize = m_lzwSize + 1;
        m_maxCodeSize = 2 * m_clearCode;
        m_maxCode = m_clearCode + 2;
    }

    bool TakeCode(int code)
    {
        if (code == m_clearCode) {
            if (!m_needFirst)
                Reset();
            m_needFirst = true;
            return true;
        }
        if (code == m_clearCode + 1) {
            m_ended = true;
            return true;
        }
        qint64 length = 1;
        if (m_needFirst) {
            // The first code after a clear is one of the colours: the table holds nothing else yet.
            if (code >= m_clearCode)
                return false;
            m_oldCode = code;
            m_needFirst = false;
        } else {
            // A code not yet in the table is only the one about to be added.
            if (code > m_maxCode)
                return false;
            length = code == m_maxCode ? m_lengths[static_cast<size_t>(m_oldCode)] + 1
                                       : m_lengths[static_cast<size_t>(code)];
            if (m_maxCode < kMaxCodes) {
                m_lengths[static_cast<size_t>(m_maxCode)] = m_lengths[static_cast<size_t>(m_oldCode)] + 1;
                ++m_maxCode;
                if (m_maxCode >= m_maxCodeSize && m_maxCodeSize < kMaxCodes) {
                    m_maxCodeSize *= 2;
                    ++m_codeSize;
                }
            }
            m_oldCode = code;
        }
        m_pixels += length;
        return m_pixels <= m_pixelLimit;
    }

    const int m_lzwSize;
    const int m_clearCode;
    const qint64 m_pixelLimit;
    const qint64 m_byteLimit;
    std::array<int32_t, kMaxCodes> m_lengths{};
    int m_codeSize = 0;
    int m_maxCodeSize = 0;
    int m_maxCode = 0;
    int m_oldCode = 0;
    bool m_needFirst = true;
    bool m_ended = false;
    uint32_t m_accum = 0;
    int m_bitCount = 0;
    qint64 m_bytes = 0;
    qint64 m_pixels = 0;
};

// A GIF's blocks, walked as Qt's GIF decoder reads them and never beyond the file: the logical
// screen, the number of frames (image descriptors) before the trailer or the end of the file, and
// where the bytes the decoder reads end (after the trailer, or the file's end).
// followed is set only when every block was read as the decoder reads it and as the format lays
// it out, so that what the decoder does is what this walk says:
//  - the logical screen has a size: the decoder widens an empty one to the first frame's far
//    corner (a 0 x 0 screen with a 1 x 1 frame at (1000, 1000) is decoded to 1001 x 1001);
//  - every frame has a size and lies inside the screen;
//  - a graphic control extension's block is 4 bytes and an application extension's 11: the
//    decoder reads as many as the block's size byte says, and whatever follows a wrong one as
//    further blocks (a size byte of 0 makes it take the next byte as a sub-block's size);
//  - the LZW code size is 2 to 8 and each frame's data follows GifFrameCodes;
//  - no byte but an extension, a frame or the trailer starts a block.
// Nothing is decoded.
struct GifLayout {
    QSize screen;
    int frames = 0;
    bool followed = false;
    qsizetype end = 0;
};

GifLayout ReadGifLayout(const QByteArray& bytes)
{
    GifLayout layout;
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData());
    const qsizetype n = bytes.size();
    constexpr qsizetype kHeaderAndScreen = 13;
    if (n < kHeaderAndScreen || (!bytes.startsWith("GIF87a") && !bytes.startsWith("GIF89a")))
        return layout;
    layout.screen = QSize(LoadLe16(p + 6), LoadLe16(p + 8));
    if (layout.screen.isEmpty())
        return layout;
    const auto colourTable = [](uchar packed) -> qsizetype {
        return (packed & 0x80) != 0 ? qsizetype(3) << ((packed & 7) + 1) : 0;
    };
    // Data sub-blocks up to their terminator, each byte to `take`; false when `take` refuses one.
    // The file may end first: the decoder stops there too.
    const auto subBlocks = [p, n](qsizetype* at, const auto& take) {
        while (*at < n) {
            const qsizetype length = p[(*at)++];
            if (length == 0)
                return true;
            const qsizetype end = std::min(n, *at + length);
            for (; *at < end; ++*at)
                if (!take(p[*at]))
                    return false;
        }
        return true;
    };
    const auto skip = [](uchar) { return true; };
    // A block of fixed size: its size byte and its bytes; false when the size byte is another.
    const auto fixedBlock = [p, n](qsizetype* at, qsizetype size) {
        if (*at >= n)
            return true;
        if (p[*at] != size)
            return false;
        *at += 1 + size;
        return true;
    };
    qsizetype at = kHeaderAndScreen + colourTable(p[10]);
    while (at < n) {
        const uchar kind = p[at++];
        if (kind == 0x3B) {  // the trailer; the decoder reads nothing after it
            layout.followed = true;
            layout.end = at;
            return layout;
        }
        if (kind == 0x21) {  // extension: its label, then its blocks
            if (at >= n)
                break;
            const uchar label = p[at++];
            if ((label == 0xF9 && !fixedBlock(&at, 4)) || (label == 0xFF && !fixedBlock(&at, 11)))
                return layout;
            if (!subBlocks(&at, skip))
                return layout;
            continue;
        }
        if (kind != 0x2C)  // bytes of no block: the decoder stops with an error
            return layout;
        constexpr qsizetype kDescriptor = 9;
        if (n - at < kDescriptor)
            break;
        const QRect frame(LoadLe16(p + at), LoadLe16(p + at + 2), LoadLe16(p + at + 4), LoadLe16(p + at + 6));
        if (frame.isEmpty() || frame.x() + frame.width() > layout.screen.width() ||
            frame.y() + frame.height() > layout.screen.height())
            return layout;
        ++layout.frames;
        at += kDescriptor + colourTable(p[at + 8]);
        if (at >= n)
            break;
        const int lzwSize = p[at++];
        if (lzwSize < 2 || lzwSize > 8)
            return layout;
        GifFrameCodes codes(lzwSize, qint64(frame.width()) * frame.height());
        if (!subBlocks(&at, [&codes](uchar byte) { return codes.Take(byte); }))
            return layout;
    }
    // The file ends before its trailer: the decoder gives the frames read so far.
    layout.followed = true;
    layout.end = n;
    return layout;
}

void DropCache()
{
    // Pixmaps must go before the application object that owns the window system.
    delete g_cache;
    g_cache = nullptr;
}

Cache& TheCache()
{
    if (!g_cache) {
        g_cache = new Cache();
        qAddPostRoutine(DropCache);
    }
    return *g_cache;
}

}  // namespace

QImage DecodePicture(const QString& path)
{
    if (!path.startsWith(QLatin1String(":/"))) {
        QByteArray bytes;
        if (!platform::ReadWholeRegularFile(path, kFolderFileMaxBytes, &bytes).ok())
            return QImage();
        return DecodeFileBytes(path, bytes);
    }
    if (IsBmpName(path)) {
        // A compiled-in picture, read where the resource lies (unpacked once when stored packed).
        const QResource resource(path);
        if (resource.isValid()) {
            bool handled = false;
            QImage image = DecodeBmp24Bytes(resource.uncompressedData(), &handled);
            if (handled)
                return image;
        }
    }
    return QImage(path);
}

QPixmap FolderPicture(const QString& path, QSize place)
{
    QByteArray bytes;
    if (!place.isValid() || !platform::ReadWholeRegularFile(path, kFolderFileMaxBytes, &bytes).ok())
        return QPixmap();
    return QPixmap::fromImage(DecodeFileBytes(path, bytes, place * kFolderPictureSlack));
}

QPixmap SharedPicture(const QString& path)
{
    Cache& cache = TheCache();
    auto it = cache.pictures.constFind(path);
    if (it != cache.pictures.constEnd())
        return it.value();
    const QPixmap picture = QPixmap::fromImage(DecodePicture(path));
    cache.pictures.insert(path, picture);
    if (!picture.isNull())
        cache.pathsByKey.insert(picture.cacheKey(), path);
    return picture;
}

void DeferPicture(QPixmap* target, const QString& path)
{
    if (!target)
        return;
    TheCache().deferred.insert(target, path);
}

void EnsurePicture(QPixmap* target)
{
    if (!target || !g_cache || g_cache->deferred.isEmpty())
        return;
    auto it = g_cache->deferred.find(target);
    if (it == g_cache->deferred.end())
        return;
    const QString path = it.value();
    g_cache->deferred.erase(it);
    *target = SharedPicture(path);
}

void ForgetPicture(QPixmap* target)
{
    if (g_cache)
        g_cache->deferred.remove(target);
}

QIcon SharedIcon(const QString& path)
{
    Cache& cache = TheCache();
    auto it = cache.icons.constFind(path);
    if (it == cache.icons.constEnd())
        it = cache.icons.insert(path, QIcon(path));
    return it.value();
}

int SharedPictureCount()
{
    return g_cache ? static_cast<int>(g_cache->pictures.size()) : 0;
}

QRegion SharedMask(const QString& path)
{
    Cache& cache = TheCache();
    auto it = cache.masks.constFind(path);
    if (it != cache.masks.constEnd())
        return it.value();
    // The picture as stored: a one-bit mask stays one bit on its way to the bitmap.
    const QImage picture(path);
    const QRegion outline = picture.isNull() ? QRegion() : QRegion(QBitmap::fromImage(picture));
    cache.masks.insert(path, outline);
    return outline;
}

QRegion MaskRegion(const QPixmap* picture)
{
    if (!picture)
        return QRegion();
    if (g_cache) {
        auto deferred = g_cache->deferred.constFind(const_cast<QPixmap*>(picture));
        if (deferred != g_cache->deferred.constEnd())
            return SharedMask(deferred.value());
        if (!picture->isNull()) {
            auto path = g_cache->pathsByKey.constFind(picture->cacheKey());
            if (path != g_cache->pathsByKey.constEnd())
                return SharedMask(path.value());
        }
    }
    return picture->isNull() ? QRegion() : QRegion(QBitmap::fromPixmap(*picture));
}

int SharedMaskCount()
{
    return g_cache ? static_cast<int>(g_cache->masks.size()) : 0;
}

qint64 MovieFrameLimitBytes()
{
    const qint64 qtLimit = qint64(QImageReader::allocationLimit()) << 20;
    return qtLimit > 0 ? std::min(kMovieCacheBudgetBytes, qtLimit) : kMovieCacheBudgetBytes;
}

MoviePlan PlanMovie(const QString& path)
{
    MoviePlan plan;
    QByteArray bytes;
    // A regular file of a bounded size only: a link to a device or a pipe could be read without end.
    if (!platform::ReadWholeRegularFile(path, kFolderFileMaxBytes, &bytes).ok())
        return plan;
    const GifLayout layout = ReadGifLayout(bytes);
    // Every frame is decoded to an image of the logical screen's size, however small the frame.
    plan.frames = layout.frames;
    plan.frameSize = layout.screen;
    if (!layout.followed || layout.frames < 1)
        return plan;
    // Whatever follows the trailer is never shown, but Qt's decoder would still read it, a byte per
    // call, at every play (and at every round of a movie that is not cached).
    // The movie keeps its bytes as long as it plays: not the room the whole file took.
    bytes.truncate(layout.end);
    bytes.squeeze();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, kMovieFormat);
    reader.setAutoDetectImageFormat(false);
    if (!reader.canRead())
        return plan;
    plan.frameBytes = qint64(plan.frameSize.width()) * plan.frameSize.height() * 4;
    if (plan.frameBytes > MovieFrameLimitBytes())
        return plan;
    if (MovieCacheCost(plan.frames, plan.frameBytes) <= kMovieCacheBudgetBytes)
        plan.play = MoviePlay::Cached;
    else if (plan.frameBytes <= kMovieUncachedFrameLimitBytes)
        plan.play = MoviePlay::Uncached;
    else
        return plan;
    buffer.close();
    plan.file = std::move(bytes);
    return plan;
}

}  // namespace skin
