/*
 * Turns what the platform layer finds at a path into a yes or no for the caller and, on a no, a
 * translated sentence for the user. ReadWhole and RegularOrAbsent each clear the caller's text,
 * ask the platform layer, and leave the wording for a path that is no regular file to RefusalFor.
 * No state is kept between calls.
 */
#include "ChosenFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstring>

#include "platform/qt/RegularFile.h"
#include "platform/regular_file.h"

namespace chosenfile {
namespace {

// The context must equal the one in the QT_TRANSLATE_NOOP marks; with another, the lookup finds
// nothing and returns the English source text.
QString Tr(const char* text)
{
    return QCoreApplication::translate("PageDialogs", text);
}

QString Native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

QString ErrorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

}  // namespace

QString RefusalFor(const QString& path, platform::ChosenFileKind kind, int error)
{
    switch (kind) {
    case platform::ChosenFileKind::Missing:
        return Tr(QT_TRANSLATE_NOOP("PageDialogs", "%1 does not exist.")).arg(Native(path));
    case platform::ChosenFileKind::Folder:
        return Tr(QT_TRANSLATE_NOOP("PageDialogs", "%1 is a folder, not a file, and is not used.")).arg(Native(path));
    case platform::ChosenFileKind::Fifo:
        return Tr(QT_TRANSLATE_NOOP("PageDialogs", "%1 is a pipe (FIFO), not a regular file, and is not used.")).arg(Native(path));
    case platform::ChosenFileKind::Device:
        return Tr(QT_TRANSLATE_NOOP("PageDialogs", "%1 is a device, not a regular file, and is not used.")).arg(Native(path));
    case platform::ChosenFileKind::Socket:
        return Tr(QT_TRANSLATE_NOOP("PageDialogs", "%1 is a socket, not a regular file, and is not used.")).arg(Native(path));
    case platform::ChosenFileKind::Regular:
    case platform::ChosenFileKind::Unknown:
        break;
    }
    // Regular and Unknown arrive here. Without an errno there is no reason to quote: strerror(0)
    // would describe success.
    if (error == 0)
        return Tr(QT_TRANSLATE_NOOP("PageDialogs", "%1 is not a regular file and is not used.")).arg(Native(path));
    // Both values go in with one arg() call, so a "%2" inside the path is not taken for the place
    // of the error text.
    return Tr(QT_TRANSLATE_NOOP("PageDialogs", "%1 cannot be opened: %2.")).arg(Native(path), ErrorText(error));
}

bool ReadWhole(const QString& path, qint64 maxBytes, QByteArray* bytes, QString* refusal)
{
    refusal->clear();
    const platform::WholeRead read = platform::ReadWholeRegularFile(path, maxBytes, bytes);
    switch (read.status) {
    case platform::WholeReadStatus::Read:
        return true;
    case platform::WholeReadStatus::NotRegular:
        *refusal = RefusalFor(path, read.kind, read.error);
        break;
    case platform::WholeReadStatus::ReadFailed:
        *refusal = Tr(QT_TRANSLATE_NOOP("PageDialogs", "%1 cannot be read: %2.")).arg(Native(path), ErrorText(read.error));
        break;
    // The division rounds down: a limit of 65536 bytes shows as 64 KiB, one of 1000 as 0 KiB.
    case platform::WholeReadStatus::TooLarge:
        *refusal = Tr(QT_TRANSLATE_NOOP("PageDialogs", "%1 is larger than %2 KiB; it is not read.")).arg(Native(path), QString::number(maxBytes / 1024));
        break;
    }
    return false;
}

bool RegularOrAbsent(const QString& path, QString* refusal)
{
    refusal->clear();
    int error = 0;
    const platform::ChosenFileKind kind = platform::KindOfPath(QFile::encodeName(path).toStdString(), &error);
    if (kind == platform::ChosenFileKind::Missing || kind == platform::ChosenFileKind::Regular)
        return true;
    *refusal = RefusalFor(path, kind, error);
    return false;
}

}  // namespace chosenfile
