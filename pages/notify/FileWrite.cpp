#include "FileWrite.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include "PageDialogs.h"

bool ReplaceFileContents(const QString& path, const QByteArray& bytes, std::optional<QFileDevice::Permissions> permissions)
{
    QSaveFile file(path);
    // Unbuffered: a short write shows in write()'s own result, not hidden in a later flush.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    bool ok = !permissions.has_value() || file.setPermissions(*permissions);
    for (qsizetype done = 0; ok && done < bytes.size();) {
        const qint64 n = file.write(bytes.constData() + done, bytes.size() - done);
        ok = n > 0;
        done += ok ? n : 0;
    }
    ok = ok && file.error() == QFileDevice::NoError && file.size() == bytes.size();
    if (!ok) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool ConfirmReplace(QWidget* parent, const QString& title, const QString& path)
{
    if (!QFileInfo::exists(path))
        return true;
    const QString text = QCoreApplication::translate("PageDialogs", "%1 already exists.\nDo you want to replace it?")
                             .arg(QDir::toNativeSeparators(path));
    return PageDialogsSeam().question(parent, title, text) == QMessageBox::Yes;
}
