#include "SkinPictures.h"

#include <QBitmap>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QIcon>
#include <QImage>
#include <QImageIOHandler>
#include <QImageReader>
#include <QResource>

#include <algorithm>
#include <cstdint>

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

// A compiled-in picture, read where the resource lies (unpacked once when it is stored packed).
// *handled false: not of the form, left to Qt's reader.
QImage DecodeResourceBmp24(const QString& path, bool* handled)
{
    *handled = false;
    const QResource resource(path);
    if (!resource.isValid())
        return QImage();
    const QByteArray bytes = resource.uncompressedData();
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

// A picture file: its header first, then, for a regular file of the form that holds every row,
// the rows one by one (nothing more is read than the header says).
QImage DecodeFileBmp24(const QString& path, bool* handled)
{
    *handled = false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.isSequential())
        return QImage();
    const QByteArray head = file.read(kBmpHeaders);
    Bmp24 header;
    if (!ReadBmp24Header(reinterpret_cast<const uchar*>(head.constData()), head.size(), &header) ||
        header.End() > file.size())
        return QImage();
    *handled = true;
    QImage image = AllocateBmp24(header);
    if (image.isNull() || !file.seek(header.offset))
        return QImage();
    QByteArray row(static_cast<qsizetype>(header.stride), Qt::Uninitialized);
    for (int y = 0; y < header.height; ++y) {
        if (file.read(row.data(), header.stride) != header.stride) {
            // Shorter than it was a moment ago: as Qt's reader would read it now.
            *handled = false;
            return QImage();
        }
        PutBmp24Row(header, reinterpret_cast<const uchar*>(row.constData()), y, image);
    }
    return image;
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
    if (path.endsWith(QLatin1String(".bmp"), Qt::CaseInsensitive)) {
        bool handled = false;
        QImage image = path.startsWith(QLatin1String(":/")) ? DecodeResourceBmp24(path, &handled)
                                                            : DecodeFileBmp24(path, &handled);
        if (handled)
            return image;
    }
    return QImage(path);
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
    constexpr qint64 kFrameLimit = qint64(64) << 20;
    const qint64 qtLimit = qint64(QImageReader::allocationLimit()) << 20;
    return qtLimit > 0 ? std::min(kFrameLimit, qtLimit) : kFrameLimit;
}

MoviePlan PlanMovie(const QString& path)
{
    MoviePlan plan;
    // A regular file only: a link to a device or a pipe could be read without end.
    if (!QFileInfo(path).isFile())
        return plan;
    // The logical screen of the GIF header: every frame is decoded to an image of its size,
    // however small the frame itself (the reader's size is the first frame's). The file is opened
    // once: the reader reads it from where the header was peeked at.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return plan;
    const QByteArray head = file.peek(10);
    if (head.size() < 10 || (!head.startsWith("GIF87a") && !head.startsWith("GIF89a")))
        return plan;
    const auto* bytes = reinterpret_cast<const uchar*>(head.constData());
    QImageReader reader(&file, kMovieFormat);
    reader.setAutoDetectImageFormat(false);
    if (!reader.canRead())
        return plan;
    const QSize first = reader.size();
    plan.frames = reader.imageCount();
    if (plan.frames < 1 || first.isEmpty())
        return plan;
    plan.frameSize = QSize(std::max<int>(LoadLe16(bytes + 6), first.width()),
                           std::max<int>(LoadLe16(bytes + 8), first.height()));
    plan.frameBytes = qint64(plan.frameSize.width()) * plan.frameSize.height() * 4;
    if (plan.frameBytes > MovieFrameLimitBytes())
        return plan;
    plan.play = plan.frameBytes * plan.frames <= kMovieCacheBudgetBytes ? MoviePlay::Cached : MoviePlay::Uncached;
    return plan;
}

}  // namespace skin
