#include "SkinPictures.h"

#include <QCoreApplication>
#include <QHash>

namespace skin {
namespace {

QHash<QString, QPixmap>* g_cache = nullptr;

void DropCache()
{
    // Pixmaps must go before the application object that owns the window system.
    delete g_cache;
    g_cache = nullptr;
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

int SharedPictureCount()
{
    return g_cache ? static_cast<int>(g_cache->size()) : 0;
}

}  // namespace skin
