// Draws the skin pictures of the manager at build time.
// Usage: quillon_imagegen <resource picture folder> <branding picture folder>
#include "gif_writer.h"
#include "skin.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QSaveFile>
#include <cstdio>

namespace {

// Encodes in memory first, choosing the format by the name's ending: .gif takes the frames, other
// names the still image. Returns false, with a line on stderr, when encoding or writing fails; an
// unchanged file counts as success.
bool WritePicture(const QDir& dir, const imagegen::Picture& pic)
{
    const QString path = dir.filePath(pic.name);
    QByteArray bytes;
    if (pic.name.endsWith(QLatin1String(".gif"))) {
        bytes = imagegen::EncodeGif(pic.frames);
    } else {
        QImage img = pic.image;
        const bool bmp = pic.name.endsWith(QLatin1String(".bmp"));
        // Tested before the general case because a mask name also ends with .bmp and would
        // otherwise be saved with 32 bits.
        if (pic.name.endsWith(QLatin1String("_mask.bmp")))
            img = img.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);  // 1-bit, black inside
        else
            img = img.convertToFormat(bmp ? QImage::Format_RGB32 : QImage::Format_ARGB32);
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (!img.save(&buffer, bmp ? "BMP" : "PNG"))
            bytes.clear();
    }
    if (bytes.isEmpty()) {
        std::fprintf(stderr, "imagegen: cannot encode %s\n", qPrintable(pic.name));
        return false;
    }
    // Leave an unchanged file alone so that nothing downstream rebuilds needlessly.
    QFile old(path);
    if (old.open(QIODevice::ReadOnly) && old.readAll() == bytes)
        return true;
    old.close();
    QSaveFile out(path);
    // QSaveFile replaces the target on commit, so a failed write leaves the previous picture in
    // place.
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
        std::fprintf(stderr, "imagegen: cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    // Must be set before the application object exists, which then picks its platform; offscreen
    // lets fonts work on a machine without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <resource picture folder> <branding picture folder>\n", argv[0]);
        return 2;
    }
    bool ok = true;
    const QString dirs[2] = {QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2])};
    for (int i = 0; i < 2; ++i) {
        QDir dir(dirs[i]);
        if (!dir.mkpath(QStringLiteral("."))) {
            std::fprintf(stderr, "imagegen: cannot create %s\n", qPrintable(dirs[i]));
            return 1;
        }
        const QVector<imagegen::Picture> pictures = i == 0 ? imagegen::ResourcePictures() : imagegen::BrandingPictures();
        // WritePicture stands left of && so that later pictures are still written after one has
        // failed.
        for (const imagegen::Picture& pic : pictures)
            ok = WritePicture(dir, pic) && ok;
    }
    return ok ? 0 : 1;
}
