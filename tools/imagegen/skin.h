// The skin pictures: window faces and outlines, buttons, tabs, branding and animations.
#pragma once

#include "gif_writer.h"

#include <QImage>
#include <QMap>
#include <QString>
#include <QVector>

namespace imagegen {

struct Picture {
    QString name;             // file name; its suffix gives the format
    QImage image;             // still pictures
    QVector<GifFrame> frames; // animated GIFs
};

// Every picture the manager loads from its resources (":/Images/<name>").
QVector<Picture> ResourcePictures();
// The branding pictures the manager reads from its own folder.
QVector<Picture> BrandingPictures();

}  // namespace imagegen
