#include "FileWrite.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "PageDialogs.h"

bool ConfirmReplace(QWidget* parent, const QString& title, const QString& path)
{
    if (!QFileInfo::exists(path))
        return true;
    const QString text = QCoreApplication::translate("PageDialogs", "%1 already exists.\nDo you want to replace it?")
                             .arg(QDir::toNativeSeparators(path));
    return PageDialogsSeam().question(parent, title, text) == QMessageBox::Yes;
}
