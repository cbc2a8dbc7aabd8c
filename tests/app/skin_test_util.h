#pragma once

#include "SkinFonts.h"
#include "quillon_resources.h"

#include <QBitmap>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QWidget>

inline void EnsureSkin()
{
    InitQuillonResources();
    InstallFontSubstitutions();
}

// Saves the window as a PNG with the parts its mask cuts away transparent.
inline void SaveShapedWindow(QWidget* w, const QString& path)
{
    QImage img(w->size(), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setClipRegion(w->mask().isEmpty() ? QRegion(w->rect()) : w->mask());
    w->render(&p, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    p.end();
    img.save(path);
}
