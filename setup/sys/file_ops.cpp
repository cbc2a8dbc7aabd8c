#include "setup/sys/file_ops.h"

#include <QFileInfo>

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

}  // namespace

bool WriteFileReplacing(const QString& path, const QByteArray& data, bool executable)
{
    return ReplaceWith(path, executable, [&](int fd) {
        return WriteAll(fd, data.constData(), static_cast<size_t>(data.size()));
    });
}

bool CopyFileReplacing(const QString& src, const QString& dst, bool executable)
{
    const int in = ::open(QFile::encodeName(src).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    struct stat st {};
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(in);
        return false;
    }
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
    return ok;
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

bool IsSafeToRun(const QString& program, unsigned uid, QString* why)
{
    const auto check = [uid, why](const QString& path, bool wantDir) {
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
    };
    QString dummy;
    if (!why)
        why = &dummy;
    const QFileInfo info(program);
    return info.isAbsolute() && check(info.absolutePath(), true) && check(info.absoluteFilePath(), false);
}

}  // namespace setupsys
