#include "SkinPictures.h"

#include <QBitmap>
#include <QCoreApplication>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QHash>
#include <QImage>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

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
        picture = QPixmap(path);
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
            // The same decoding QPixmap(path) does, less the pixmap, which only the GUI thread makes.
            QImage image(path);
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
