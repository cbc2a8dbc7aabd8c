#include "SkinPictures.h"

#include <QBitmap>
#include <QCoreApplication>
#include <QHash>
#include <QImage>

namespace skin {
namespace {

struct Cache {
    QHash<QString, QPixmap> pictures;
    // Path of every picture handed out, by the pixmap's cache key (copies share it).
    QHash<qint64, QString> pathsByKey;
    // Deferred pictures not loaded yet, with their paths.
    QHash<QPixmap*, QString> deferred;
    QHash<QString, QRegion> masks;
};

Cache* g_cache = nullptr;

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

QPixmap SharedPicture(const QString& path)
{
    Cache& cache = TheCache();
    auto it = cache.pictures.constFind(path);
    if (it != cache.pictures.constEnd())
        return it.value();
    QPixmap picture(path);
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

}  // namespace skin
