#include "ChosenFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>

#include <unistd.h>

#include "platform/regular_file.h"

namespace chosenfile {
namespace {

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
    if (error == 0)
        return Tr(QT_TRANSLATE_NOOP("PageDialogs", "%1 is not a regular file and is not used.")).arg(Native(path));
    return Tr(QT_TRANSLATE_NOOP("PageDialogs", "%1 cannot be opened: %2.")).arg(Native(path), ErrorText(error));
}

bool ReadWhole(const QString& path, qint64 maxBytes, QByteArray* bytes, QString* refusal)
{
    bytes->clear();
    refusal->clear();
    platform::ChosenFileKind kind = platform::ChosenFileKind::Unknown;
    int error = 0;
    int64_t size = 0;
    const int fd = platform::OpenRegularFileForReading(QFile::encodeName(path).toStdString(), &kind, &error, &size);
    if (fd < 0) {
        *refusal = RefusalFor(path, kind, error);
        return false;
    }
    QByteArray out;
    bool tooLarge = size > maxBytes;
    int readError = 0;
    if (!tooLarge) {
        // The size may change meanwhile: read to the end, but never beyond the bound.
        out.resize(static_cast<qsizetype>(maxBytes) + 1);
        qsizetype got = 0;
        while (got < out.size()) {
            const ssize_t n = ::read(fd, out.data() + got, static_cast<size_t>(out.size() - got));
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                readError = errno;
                break;
            }
            if (n == 0)
                break;
            got += n;
        }
        tooLarge = got > maxBytes;
        out.truncate(got);
    }
    ::close(fd);
    if (readError != 0) {
        *refusal = Tr(QT_TRANSLATE_NOOP("PageDialogs", "%1 cannot be read: %2.")).arg(Native(path), ErrorText(readError));
        return false;
    }
    if (tooLarge) {
        *refusal = Tr(QT_TRANSLATE_NOOP("PageDialogs", "%1 is larger than %2 KiB; it is not read.")).arg(Native(path), QString::number(maxBytes / 1024));
        return false;
    }
    *bytes = out;
    return true;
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
