#include "SkinPictures.h"

#include <QBitmap>
#include <QCoreApplication>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QHash>
#include <QIcon>
#include <QImage>
#include <QResource>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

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

// An uncompressed 24-bit BMP with the plain 40-byte header (the form of every coloured skin
// picture) read straight into RGB32, the image QImageReader makes of it; a null image for
// anything else or anything that does not add up.
QImage Read24BitBmp(const QByteArray& file)
{
    constexpr qsizetype kHeaders = 14 + 40;
    if (file.size() < kHeaders)
        return QImage();
    const auto* bytes = reinterpret_cast<const uchar*>(file.constData());
    if (bytes[0] != 'B' || bytes[1] != 'M' || LoadLe32(bytes + 14) != 40 || LoadLe16(bytes + 26) != 1 ||
        LoadLe16(bytes + 28) != 24 || LoadLe32(bytes + 30) != 0)
        return QImage();
    const auto width = static_cast<int32_t>(LoadLe32(bytes + 18));
    const auto rawHeight = static_cast<int32_t>(LoadLe32(bytes + 22));
    constexpr int32_t kLargest = 16384;
    if (width <= 0 || width > kLargest || rawHeight == 0 || rawHeight < -kLargest || rawHeight > kLargest)
        return QImage();
    const bool bottomUp = rawHeight > 0;
    const int height = bottomUp ? rawHeight : -rawHeight;
    const qint64 stride = (static_cast<qint64>(width) * 3 + 3) / 4 * 4;
    const qint64 offset = LoadLe32(bytes + 10);
    if (offset < kHeaders || offset + stride * height > file.size())
        return QImage();
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull())
        return QImage();
    for (int y = 0; y < height; ++y) {
        const uchar* source = bytes + offset + stride * (bottomUp ? height - 1 - y : y);
        auto* target = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x, source += 3)
            target[x] = qRgb(source[2], source[1], source[0]);
    }
    const auto dotsX = static_cast<int32_t>(LoadLe32(bytes + 38));
    const auto dotsY = static_cast<int32_t>(LoadLe32(bytes + 42));
    if (dotsX > 0)
        image.setDotsPerMeterX(dotsX);
    if (dotsY > 0)
        image.setDotsPerMeterY(dotsY);
    return image;
}

// Images decoded by the start-up worker. The worker only writes `decoded` and `finished` under
// the lock; everything else belongs to the GUI thread.
struct Prefetch {
    std::mutex lock;
    std::condition_variable ready;
    QHash<QString, QImage> decoded;
    bool finished = false;
    QStringList pending;  // paths the worker was given and nobody has taken yet
    std::thread worker;
    std::thread fontWorker;
};

std::unique_ptr<Prefetch> g_prefetch;

void DropCache()
{
    FinishPrefetch();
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
        QByteArray bytes;
        // A compiled-in picture is read where it lies (unpacked once when it is stored packed).
        if (path.startsWith(QLatin1String(":/"))) {
            const QResource resource(path);
            if (resource.isValid())
                bytes = resource.uncompressedData();
        } else {
            QFile file(path);
            if (file.open(QIODevice::ReadOnly))
                bytes = file.readAll();
        }
        QImage image = Read24BitBmp(bytes);
        if (image.isNull() && !bytes.isEmpty())
            image = QImage::fromData(bytes, "BMP");
        if (!image.isNull())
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
    QPixmap picture;
    if (g_prefetch && g_prefetch->pending.removeOne(path)) {
        QImage image;
        {
            std::unique_lock<std::mutex> hold(g_prefetch->lock);
            g_prefetch->ready.wait(hold, [&] { return g_prefetch->finished || g_prefetch->decoded.contains(path); });
            image = g_prefetch->decoded.take(path);
        }
        picture = QPixmap::fromImage(std::move(image));
    } else {
        picture = QPixmap::fromImage(DecodePicture(path));
    }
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

const QIcon& SharedIcon(const QString& path)
{
    Cache& cache = TheCache();
    auto it = cache.icons.find(path);
    if (it == cache.icons.end())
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

void StartPrefetch(const QStringList& paths)
{
    FinishPrefetch();
    TheCache();  // so the worker is waited for when the application goes
    g_prefetch = std::make_unique<Prefetch>();
    Prefetch* prefetch = g_prefetch.get();
    for (const QString& path : paths)
        if (!g_cache->pictures.contains(path) && !prefetch->pending.contains(path))
            prefetch->pending.append(path);
    const QStringList work = prefetch->pending;
    prefetch->worker = std::thread([prefetch, work] {
        for (const QString& path : work) {
            // The image only: the pixmap is made on the GUI thread.
            QImage image = DecodePicture(path);
            std::lock_guard<std::mutex> hold(prefetch->lock);
            prefetch->decoded.insert(path, std::move(image));
            prefetch->ready.notify_all();
        }
        std::lock_guard<std::mutex> hold(prefetch->lock);
        prefetch->finished = true;
        prefetch->ready.notify_all();
    });
    prefetch->fontWorker = std::thread([] {
        (void)QFontDatabase::families();
        // The families the windows write in: their matches and fall-backs are kept by the font
        // database for every thread (the engines themselves each thread loads for itself).
        for (const char* family : {"Verdana", "Arial"})
            for (const bool bold : {false, true}) {
                QFont font(QString::fromLatin1(family), 9);
                font.setBold(bold);
                (void)QFontMetrics(font).height();
            }
    });
}

void FinishPrefetch()
{
    if (!g_prefetch)
        return;
    if (g_prefetch->worker.joinable())
        g_prefetch->worker.join();
    if (g_prefetch->fontWorker.joinable())
        g_prefetch->fontWorker.join();
    g_prefetch.reset();
}

}  // namespace skin
