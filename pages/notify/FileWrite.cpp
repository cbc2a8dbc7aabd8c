/*
 * Gates overwriting a chosen path in three steps: refuse what is no regular file, pass a free name
 * silently, otherwise ask.
 */
#include "FileWrite.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "ChosenFile.h"
#include "PageDialogs.h"

bool ConfirmReplace(QWidget* parent, const QString& title, const QString& path)
{
    QString refusal;
    // Must precede the existence test, which is also true for a folder and would offer to replace
    // it.
    if (!chosenfile::RegularOrAbsent(path, &refusal)) {
        PageDialogsSeam().warning(parent, title, refusal);
        return false;
    }
    if (!QFileInfo::exists(path))
        return true;
    const QString text = QCoreApplication::translate("PageDialogs", "%1 already exists.\nDo you want to replace it?")
                             .arg(QDir::toNativeSeparators(path));
    return PageDialogsSeam().question(parent, title, text) == QMessageBox::Yes;
}
