#include "SkinPictures.h"

#include <QCoreApplication>
#include <QHash>

namespace skin {
namespace {

QHash<QString, QPixmap>* g_cache = nullptr;
// Deferred pictures not loaded yet, with their paths.
QHash<QPixmap*, QString>* g_deferred = nullptr;

void DropCache()
{
    // Pixmaps must go before the application object that owns the window system.
    delete g_cache;
    g_cache = nullptr;
    delete g_deferred;
    g_deferred = nullptr;
}

}  // namespace

QPixmap SharedPicture(const QString& path)
{
    if (!g_cache) {
        g_cache = new QHash<QString, QPixmap>();
        qAddPostRoutine(DropCache);
    }
    auto it = g_cache->constFind(path);
    if (it != g_cache->constEnd())
        return it.value();
    QPixmap picture(path);
    g_cache->insert(path, picture);
    return picture;
}

void DeferPicture(QPixmap* target, const QString& path)
{
    if (!target)
        return;
    if (!g_cache) {
        g_cache = new QHash<QString, QPixmap>();
        qAddPostRoutine(DropCache);
    }
    if (!g_deferred)
        g_deferred = new QHash<QPixmap*, QString>();
    g_deferred->insert(target, path);
}

void EnsurePicture(QPixmap* target)
{
    if (!target || !g_deferred || g_deferred->isEmpty())
        return;
    auto it = g_deferred->find(target);
    if (it == g_deferred->end())
        return;
    const QString path = it.value();
    g_deferred->erase(it);
    *target = SharedPicture(path);
}

void ForgetPicture(QPixmap* target)
{
    if (g_deferred)
        g_deferred->remove(target);
}

int SharedPictureCount()
{
    return g_cache ? static_cast<int>(g_cache->size()) : 0;
}

}  // namespace skin
