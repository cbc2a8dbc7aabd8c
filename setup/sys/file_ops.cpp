#include "setup/sys/file_ops.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace setupsys {

namespace {

bool WriteAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Creates the temporary file beside `dst`, fills it through `fill`, renames it over dst.
template <typename Fill>
bool ReplaceWith(const QString& dst, bool executable, Fill fill)
{
    const QFileInfo info(dst);
    QByteArray tmpl = QFile::encodeName(info.absolutePath() + QStringLiteral("/.") + info.fileName() +
                                        QStringLiteral(".XXXXXX"));
    const int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = fill(fd) && ::fchmod(fd, executable ? 0755 : 0644) == 0 && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (ok)
        ok = ::rename(tmpl.constData(), QFile::encodeName(dst).constData()) == 0;
    if (!ok)
        ::unlink(tmpl.constData());
    return ok;
}

// Opens `src` as a copy source (see CheckCopySource): the open descriptor, or -1 with `why`.
int OpenCopySource(const QString& src, bool trustedSourceOnly, QString* why)
{
    // No link is followed and nothing but a regular file is read: a FIFO would hang the copy,
    // a link could publish a file its owner never meant to give away.
    const int in = ::open(QFile::encodeName(src).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (in < 0) {
        *why = src + (errno == ELOOP    ? QStringLiteral(" is a symbolic link")
                      : errno == ENOENT ? QStringLiteral(" is missing")
                                        : QStringLiteral(" cannot be read"));
        return -1;
    }
    struct stat st {};
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        *why = src + QStringLiteral(" is not a regular file");
        ::close(in);
        return -1;
    }
    if (trustedSourceOnly && (st.st_mode & (S_IWGRP | S_IWOTH))) {
        *why = src + QStringLiteral(" is writable by other users");
        ::close(in);
        return -1;
    }
    return in;
}

}  // namespace

bool WriteFileReplacing(const QString& path, const QByteArray& data, bool executable)
{
    return ReplaceWith(path, executable, [&](int fd) {
        return WriteAll(fd, data.constData(), static_cast<size_t>(data.size()));
    });
}

bool CheckCopySource(const QString& src, bool trustedSourceOnly, QString* why)
{
    QString dummy;
    const int in = OpenCopySource(src, trustedSourceOnly, why ? why : &dummy);
    if (in < 0)
        return false;
    ::close(in);
    return true;
}

bool CopyFileReplacing(const QString& src, const QString& dst, bool executable, bool trustedSourceOnly, QString* why)
{
    QString dummy;
    if (!why)
        why = &dummy;
    const int in = OpenCopySource(src, trustedSourceOnly, why);
    if (in < 0)
        return false;
    (void)::fcntl(in, F_SETFL, ::fcntl(in, F_GETFL) & ~O_NONBLOCK);
    const bool ok = ReplaceWith(dst, executable, [in](int fd) {
        char buf[65536];
        for (;;) {
            const ssize_t n = ::read(in, buf, sizeof buf);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return false;
            if (n == 0)
                return true;
            if (!WriteAll(fd, buf, static_cast<size_t>(n)))
                return false;
        }
    });
    ::close(in);
    if (!ok)
        *why = QStringLiteral("%1 cannot be written").arg(dst);
    return ok;
}

bool MakeFolders(const QString& path, QString* why)
{
    QString dummy;
    if (!why)
        why = &dummy;
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QStringList parts = clean.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString at;
    for (const QString& part : parts) {
        at += QLatin1Char('/') + part;
        const QByteArray p = QFile::encodeName(at);
        struct stat st {};
        if (::stat(p.constData(), &st) == 0) {
            if (!S_ISDIR(st.st_mode)) {
                *why = at + QStringLiteral(" is not a folder");
                return false;
            }
            continue;
        }
        // The mode is set after mkdir because mkdir's own mode passes through the umask.
        if ((::mkdir(p.constData(), 0755) != 0 && errno != EEXIST) || ::chmod(p.constData(), 0755) != 0) {
            *why = QStringLiteral("Fail to create the folder %1!").arg(at);
            return false;
        }
    }
    return true;
}

bool IsSingleNameComponent(const QString& name, int maxBytes)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control ||
            c.category() == QChar::Other_Format || c.category() == QChar::Separator_Line ||
            c.category() == QChar::Separator_Paragraph)
            return false;
    }
    return name.toUtf8().size() <= maxBytes;
}

namespace {

bool CheckOwned(const QString& path, bool wantDir, unsigned uid, QString* why)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) {
        *why = path + QStringLiteral(" does not exist");
        return false;
    }
    if (wantDir ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode)) {
        *why = path + (wantDir ? QStringLiteral(" is not a folder") : QStringLiteral(" is not a regular file"));
        return false;
    }
    if (st.st_uid != 0 && st.st_uid != uid) {
        *why = path + QStringLiteral(" belongs to another user");
        return false;
    }
    if (st.st_mode & (S_IWGRP | S_IWOTH)) {
        *why = path + QStringLiteral(" is writable by other users");
        return false;
    }
    return true;
}

}  // namespace

bool IsTrustedFolder(const QString& path, unsigned uid, QString* why)
{
    QString dummy;
    return CheckOwned(path, true, uid, why ? why : &dummy);
}

bool IsSafeToRun(const QString& program, unsigned uid, QString* why)
{
    QString dummy;
    if (!why)
        why = &dummy;
    const QFileInfo info(program);
    return info.isAbsolute() && CheckOwned(info.absolutePath(), true, uid, why) &&
           CheckOwned(info.absoluteFilePath(), false, uid, why);
}

}  // namespace setupsys
