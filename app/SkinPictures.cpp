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
#include <QResource>

#include <algorithm>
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

// The bytes of a picture file, decoded as QImage(path) decodes the file: its suffix names the
// format to try first.
QImage DecodeFileBytes(const QString& path, const QByteArray& bytes)
{
    if (IsBmpName(path)) {
        bool handled = false;
        QImage image = DecodeBmp24Bytes(bytes, &handled);
        if (handled)
            return image;
    }
    const QByteArray suffix = QFileInfo(path).suffix().toLower().toLatin1();
    return QImage::fromData(bytes, suffix.isEmpty() ? nullptr : suffix.constData());
}

// The bytes that make a GIF's frames, walked block by block within the file and never beyond it:
// the logical screen, the first frame's size and the number of frames (image descriptors) found
// before the trailer, the end of the file or a block of no known kind. Nothing is decoded.
struct GifLayout {
    QSize screen;
    QSize first;
    int frames = 0;
};

bool ReadGifLayout(const QByteArray& bytes, GifLayout* layout)
{
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData());
    const qsizetype n = bytes.size();
    constexpr qsizetype kHeaderAndScreen = 13;
    if (n < kHeaderAndScreen || (!bytes.startsWith("GIF87a") && !bytes.startsWith("GIF89a")))
        return false;
    layout->screen = QSize(LoadLe16(p + 6), LoadLe16(p + 8));
    const auto colourTable = [](uchar packed) -> qsizetype {
        return (packed & 0x80) != 0 ? qsizetype(3) << ((packed & 7) + 1) : 0;
    };
    // Data sub-blocks up to their terminator; false when the file ends first.
    const auto skipSubBlocks = [p, n](qsizetype* at) {
        while (*at < n) {
            const uchar length = p[(*at)++];
            if (length == 0)
                return true;
            *at += length;
        }
        return false;
    };
    qsizetype at = kHeaderAndScreen + colourTable(p[10]);
    while (at < n) {
        const uchar kind = p[at++];
        if (kind == 0x21) {  // extension: its label, then its sub-blocks
            ++at;
            if (!skipSubBlocks(&at))
                break;
            continue;
        }
        if (kind != 0x2C)  // the trailer, or bytes of no block
            break;
        constexpr qsizetype kDescriptor = 9;
        if (n - at < kDescriptor)
            break;
        if (layout->frames == 0)
            layout->first = QSize(LoadLe16(p + at + 4), LoadLe16(p + at + 6));
        ++layout->frames;
        at += kDescriptor + colourTable(p[at + 8]);
        ++at;  // the LZW code size
        if (!skipSubBlocks(&at))
            break;
    }
    return true;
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

QPixmap FolderPicture(const QString& path)
{
    return QPixmap::fromImage(DecodePicture(path));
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
    GifLayout layout;
    if (!ReadGifLayout(bytes, &layout) || layout.frames < 1)
        return plan;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, kMovieFormat);
    reader.setAutoDetectImageFormat(false);
    if (!reader.canRead())
        return plan;
    // Every frame is decoded to an image of the logical screen's size, however small the frame
    // itself; a first frame larger than the screen widens it.
    plan.frames = layout.frames;
    plan.frameSize = layout.screen.expandedTo(layout.first);
    if (plan.frameSize.isEmpty())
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
