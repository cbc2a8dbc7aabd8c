/*
 * Keeps one holder per folder and name by an exclusive flock that lasts as long as its descriptor
 * is open. acquire() gives up any lock this object has, checks the folder, and only then opens the
 * lock file in it. The file stays on disk after release: the lock belongs to the open file, not
 * its name, so deleting it could let two processes each lock a different file.
 */
#include "setup/sys/instance_lock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace setupsys {

InstanceLock::~InstanceLock()
{
    release();
}

InstanceLock::Result InstanceLock::acquire(const QString& folder, const QString& name, QString* why)
{
    QString dummy;
    if (!why)
        why = &dummy;
    // A second open of the same file would conflict with our own flock, even within one process.
    // It also means a failed call leaves nothing held.
    release();
    // A folder made here is private to us, so nobody else can plant or hold the lock file.
    if (!QFileInfo::exists(folder) && !QFileInfo(folder).isSymLink() && QDir().mkpath(folder))
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // One made by someone else could hold a lock file that keeps every Setup out.
    struct stat st {};
    const QByteArray dir = QFile::encodeName(folder);
    const QString fix = QStringLiteral(" Remove it (or correct it), then run Setup again.");
    // lstat looks at the name itself, so a link to a folder is refused here.
    if (::lstat(dir.constData(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        *why = QStringLiteral("Setup's lock folder %1 is missing or not a folder.").arg(folder) + fix;
        return Result::Failed;
    }
    if (st.st_uid != ::geteuid() || (st.st_mode & (S_IWGRP | S_IWOTH))) {
        *why = QStringLiteral("Setup's lock folder %1 belongs to another user or may be written by others.")
                   .arg(folder) + fix;
        return Result::Failed;
    }
    const QByteArray path = QFile::encodeName(folder + QLatin1Char('/') + name + QStringLiteral(".lock"));
    // Without O_CLOEXEC a program started from here would inherit the descriptor and could keep
    // the lock after Setup ends.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0644);
    if (fd < 0) {
        *why = QStringLiteral("Setup's lock file %1 cannot be opened.").arg(QFile::decodeName(path)) + fix;
        return Result::Failed;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Read before close(), which may overwrite errno.
        const bool busy = errno == EWOULDBLOCK;
        ::close(fd);
        return busy ? Result::HeldElsewhere : Result::Failed;
    }
    fd_ = fd;
    return Result::Acquired;
}

void InstanceLock::release()
{
    if (fd_ >= 0) {
        ::close(fd_);  // closing drops the flock
        fd_ = -1;
    }
}

}  // namespace setupsys
