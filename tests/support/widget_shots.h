// For the programs that render pages to PNG files: let pending events run, then save a widget.
#pragma once

#include <QApplication>
#include <QDir>
#include <QWidget>

#include <cstdio>

namespace shots {

inline void Settle()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

inline void Save(QWidget* w, const QDir& dir, const QString& name)
{
    Settle();
    const QString path = dir.filePath(name);
    if (!w->grab().save(path))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
}

}  // namespace shots
