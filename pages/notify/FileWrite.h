// Replacing a file the user chose. The file itself is written whole through platform::SaveFileWhole
// (platform/qt/SaveFile.h): a full disk never leaves a short file in place of the old one.
#pragma once

#include <QString>

class QWidget;

// Asks (Yes/No, default No) before a file the user chose is replaced; true when `path` does not
// exist yet or the user answered Yes. A name that holds no regular file (a folder, a FIFO, a
// device) is never replaced: a warning names it and what it is, and the result is false.
bool ConfirmReplace(QWidget* parent, const QString& title, const QString& path);
