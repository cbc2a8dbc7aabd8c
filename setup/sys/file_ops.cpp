/*
 * Opens, checks, reads, stages and replaces files for a setup program that may run as root on
 * behalf of another user. A copy goes through CheckedSource, which opens and digests the source
 * and keeps its descriptor, then StageCopy, which fills a temporary beside the target and compares
 * digests, and last StagedFile::commit, which renames it into place. Reads go through OpenFileAt,
 * or through OpenFileAtAs when they need another user's file-system identity. Work in a user's own
 * folder holds that folder's descriptor and addresses names below it, so check and use meet the
 * same folder.
 */
#include "setup/sys/file_ops.h"

#include "platform/qt/RegularFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QRandomGenerator>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <utility>

#include <thread>

#include <fcntl.h>
#include <pwd.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace setupsys {

// "user NAME (uid N)", or "uid N" for a uid without a name.
QString OwnerText(uid_t uid)
{
    // getpwuid returns a pointer to storage that a later call may overwrite, so the name is turned
    // into a QString at once.
    const struct passwd* pw = ::getpwuid(uid);
    if (pw && pw->pw_name)
        return QStringLiteral("user %1 (uid %2)").arg(QString::fromLocal8Bit(pw->pw_name)).arg(uid);
    return QStringLiteral("uid %1").arg(uid);
}

namespace {

// Loops because write may take fewer bytes than asked: if 4 of 10 bytes go out first, the next
// pass starts at data + 4 with size 6. An empty buffer succeeds without a write. After a failed
// write errno is still that of the write, which StageCopy uses to recognise a full file system.
bool WriteAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        // A result of 0 counts as failure too; going on would repeat the same call without
        // progress.
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Creates the temporary file beside `dst` and fills it through `fill`: flushed, with its mode
// set; its path, or empty when it could not be made (nothing is left behind then).
template <typename Fill>
QByteArray StageWith(const QString& dst, bool executable, Fill fill)
{
    // The temporary lies in the target's own folder, so that the later rename can replace the
    // target in one step. For /opt/a/tool the template is /opt/a/.tool.XXXXXX, the form
    // RemoveStaleTemporaries looks for in `names`.
    const QFileInfo info(dst);
    QByteArray tmpl = QFile::encodeName(info.absolutePath() + QStringLiteral("/.") + info.fileName() +
                                        QStringLiteral(".XXXXXX"));
    // mkostemp writes the chosen characters over the six X in `tmpl`, which from here on holds the
    // real path. The file starts with mode 0600, so other users cannot open it before fchmod
    // below.
    const int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
    if (fd < 0)
        return QByteArray();
    KillPoint();
    // The flush comes last so that it covers both the bytes and the mode before a caller can
    // rename the file. fchmod sets the mode exactly, without the umask.
    bool ok = fill(fd) && ::fchmod(fd, executable ? 0755 : 0644) == 0 && ::fsync(fd) == 0;
    KillPoint();
    // The close stands first in the expression so that it runs even when `ok` is already false.
    // Its own failure counts as well, since some file systems report a lost write only there.
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
        ::unlink(tmpl.constData());
        return QByteArray();
    }
    return tmpl;
}

QString KindText(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    if (S_ISFIFO(mode))
        return QStringLiteral("a FIFO");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("a device");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    return QStringLiteral("no regular file");
}

// Opens `name` of `dirFd` as a copy source (see CheckedSource::openAt): the open descriptor, or
// -1 with `why`; `checked` gets what the check saw.
int OpenCopySource(int dirFd, const QString& name, const QString& shown, bool trustedSourceOnly, long alsoOwner,
                   qint64 maxBytes, const FsIdentity* as, QString* why, struct stat* checked)
{
    // No link is followed and nothing but a regular file is read: a FIFO would hang the copy,
    // a link could publish a file its owner never meant to give away.
    struct stat st {};
    int error = 0;
    const int in = OpenFileAtAs(as, dirFd, name, &st, &error);
    // The error values come from OpenFileAt: ELOOP for a link at the name, EINVAL for something
    // that opened but is no regular file. EPERM can also mean that OpenFileAtAs could not take the
    // identity `as`.
    if (in < 0) {
        *why = shown + (error == ELOOP    ? QStringLiteral(" is a symbolic link")
                        : error == ENOENT ? QStringLiteral(" is missing")
                        : error == EINVAL ? QStringLiteral(" is not a regular file")
                        : as && (error == EACCES || error == EPERM)
                            ? QStringLiteral(" cannot be read by %1, whose folder it lies in; Setup takes from the "
                                             "folders of the user who started it only what that user may read")
                                  .arg(OwnerText(as->uid))
                            : QStringLiteral(" cannot be read"));
        return -1;
    }
    // What another user owns, that user may rewrite at any time: only root's files (and, where
    // that gives them nothing, those of the user who started the installation) are taken.
    if (!IsTrustedSource(st, shown, trustedSourceOnly, alsoOwner, why)) {
        ::close(in);
        return -1;
    }
    // A negative `maxBytes` sets no limit. The message speaks of MiB only when the limit is a
    // whole number of them: 4194304 gives "4 MiB", while 1500000 is shown in bytes.
    if (maxBytes >= 0 && st.st_size > maxBytes) {
        *why = maxBytes >= (1 << 20) && maxBytes % (1 << 20) == 0
                   ? QStringLiteral("%1 is larger than %2 MiB").arg(shown).arg(maxBytes >> 20)
                   : QStringLiteral("%1 is larger than %2 bytes").arg(shown).arg(maxBytes);
        ::close(in);
        return -1;
    }
    *checked = st;
    // The caller owns the descriptor from here; the refusals after the open have closed it
    // themselves.
    return in;
}

}  // namespace

// Closes the descriptor held so far before taking `fd`, so `fd` must not be the one already held:
// its number would be kept after the close.
void UniqueFd::reset(int fd)
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = fd;
}

// Judges by owner, group and mode bits alone; access control lists do not enter into it.
bool MayWrite(const struct stat& st, const FsIdentity& who)
{
    if (who.uid == 0)
        return true;
    // An owner may give themselves the write bit at any time (chmod needs no write right): what
    // they own is theirs whatever its mode says now.
    if (st.st_uid == who.uid)
        return true;
    // Else the kernel's order: the group's bits for a member, else the others'.
    const bool member =
        st.st_gid == who.gid || std::find(who.groups.begin(), who.groups.end(), st.st_gid) != who.groups.end();
    // A member is judged by the group's bits even when the others' bits would grant more. For a
    // folder of root with group 100 and mode 0757, a user in group 100 gets false, and a user
    // outside it gets true.
    if (member)
        return (st.st_mode & S_IWGRP) != 0;
    return (st.st_mode & S_IWOTH) != 0;
}

// The result tells only whether the identity was taken; when it is false, `work` did not run. What
// the work achieved must come back through the variables it captures.
bool WithFsIdentity(const FsIdentity& as, const std::function<void()>& work)
{
    // The file-system identity and the groups are a thread's own on Linux (the raw calls, not
    // the library's, which would give them to every thread): a thread of its own takes them, does
    // the work and ends, and what the work opened is the process's.
    bool taken = false;
    std::thread worker([&] {
        const gid_t* groups = as.groups.empty() ? nullptr : as.groups.data();
        // Without this step the thread would keep the process's supplementary groups and could
        // open files through them. An empty list is passed as count 0, which drops them all.
        if (::syscall(SYS_setgroups, as.groups.size(), groups) != 0)
            return;
        (void)::setfsgid(as.gid);
        (void)::setfsuid(as.uid);
        // Each call returns the identity before it: asked again, they tell whether it was taken.
        if (static_cast<gid_t>(::setfsgid(static_cast<gid_t>(-1))) != as.gid ||
            static_cast<uid_t>(::setfsuid(static_cast<uid_t>(-1))) != as.uid)
            return;
        // Set before the work runs, because it speaks of the identity and not of the work's
        // success.
        taken = true;
        work();
    });
    // The thread refers to variables on this stack, so it has to end before the function returns;
    // the join also makes its writes visible here.
    worker.join();
    return taken;
}

int OpenFileAtAs(const FsIdentity* as, int dirFd, const QString& name, struct stat* st, int* error)
{
    // Taking another identity needs root. A process without it opens with the rights it has, and
    // `as` then changes nothing.
    if (!as || ::geteuid() != 0)
        return OpenFileAt(dirFd, name, st, error);
    int fd = -1;
    // Stays EPERM when the identity could not be taken, since the lambda, which would set it, does
    // not run then.
    int err = EPERM;
    struct stat seen {};
    (void)WithFsIdentity(*as, [&] { fd = OpenFileAt(dirFd, name, &seen, &err); });
    *st = seen;
    *error = fd >= 0 ? 0 : err;
    return fd;
}

// Links in the path are followed here, unlike in OpenTrustedFolder, which refuses one at the name
// itself. On success `error` is 0 and the caller owns the descriptor; otherwise the result is
// invalid.
UniqueFd OpenFolderAs(const FsIdentity* as, const QString& path, int* error)
{
    const QByteArray p = QFile::encodeName(path);
    int fd = -1;
    // As in OpenFileAtAs, this value remains when the identity could not be taken and `open` did
    // not run.
    int err = EPERM;
    const auto open = [&] {
        fd = ::open(p.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY);
        err = fd < 0 ? errno : 0;
    };
    if (as && ::geteuid() == 0)
        (void)WithFsIdentity(*as, open);
    else
        open();
    *error = err;
    return UniqueFd(fd);
}

int OpenFileAt(int dirFd, const QString& name, struct stat* st, int* error)
{
    // O_NOFOLLOW makes a link at the last component fail with ELOOP; links in folders before it
    // are still followed. O_NONBLOCK keeps the open of a FIFO without a writer from waiting, and
    // O_NOCTTY keeps a terminal from becoming the controlling one.
    const int fd = ::openat(dirFd, QFile::encodeName(name).constData(),
                            O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        *error = errno;
        return -1;
    }
    // The type is read from the open descriptor, so it belongs to the very file that will be read.
    // A folder opens with O_RDONLY as well and is turned away here; its mode stays in `st`, from
    // which ReadDataFileAt names its kind.
    if (::fstat(fd, st) != 0 || !S_ISREG(st->st_mode)) {
        *error = S_ISREG(st->st_mode) ? errno : EINVAL;
        ::close(fd);
        return -1;
    }
    // Reads from a regular file block as they should.
    (void)::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    *error = 0;
    return fd;
}

namespace {

// Reads `fd` from its start: at most `maxBytes` (one more tells a file that grew beyond them).
bool ReadBounded(int fd, qint64 maxBytes, QByteArray* bytes, int* error, bool* tooLarge)
{
    *tooLarge = false;
    bytes->clear();
    // The buffer starts at 64 KiB or less and doubles, so a small file costs little under a large
    // limit. With `maxBytes` 100000 the sizes are 65536 and then min(100001, 131072) = 100001; if
    // byte 100001 gets filled, the file is too large.
    QByteArray out(static_cast<qsizetype>(std::min<qint64>(maxBytes + 1, 65536)), Qt::Uninitialized);
    int64_t got = 0;
    for (;;) {
        const int64_t n = platform::ReadUpTo(fd, out.data() + got, out.size() - got, error);
        if (n < 0)
            return false;
        got += n;
        // A count short of the buffer is taken as the end of the file. A buffer filled exactly,
        // still within the limit, may have more behind it, so the loop goes on.
        if (got < out.size() || got > maxBytes)
            break;
        out.resize(static_cast<qsizetype>(std::min<int64_t>(maxBytes + 1, 2 * got)));
    }
    if (got > maxBytes) {
        *tooLarge = true;
        return false;
    }
    // `bytes` gets its content only here; after a failure it is still empty from the clear at the
    // start.
    out.truncate(static_cast<qsizetype>(got));
    *bytes = std::move(out);
    return true;
}

}  // namespace

// `bytes` holds content only when the result is Read. Missing leaves `why` untouched, so the
// caller decides whether absence matters, while Refused fills it when it is given. `seen` gets
// what the open found, even when the file was refused for its kind.
DataFileRead ReadDataFileAt(int dirFd, const QString& name, const QString& shown, qint64 maxBytes, QByteArray* bytes,
                            QString* why, struct stat* seen, const FsIdentity* as)
{
    bytes->clear();
    struct stat st {};
    int error = 0;
    const UniqueFd fd(OpenFileAtAs(as, dirFd, name, &st, &error));
    if (seen)
        *seen = st;
    QString what;
    if (!fd.valid()) {
        if (error == ENOENT)
            return DataFileRead::Missing;
        what = error == ELOOP    ? QStringLiteral("it is a symbolic link, which Setup does not follow")
               : error == EINVAL ? QStringLiteral("it is %1, not a regular file").arg(KindText(st.st_mode))
               : as && (error == EACCES || error == EPERM)
                   ? QStringLiteral("%1 may not read it, and Setup reads what is that user's (a file in a folder "
                                    "of theirs, a file they name) only with their rights")
                         .arg(OwnerText(as->uid))
                   : QStringLiteral("it cannot be opened (%1)")
                                       .arg(QString::fromLocal8Bit(std::strerror(error)));
    } else if (st.st_size > maxBytes) {
        // The size known from the open spares reading a file that is plainly too large.
        // ReadBounded counts again, because the file may grow between the two.
        what = QStringLiteral("it is larger than %1 bytes").arg(maxBytes);
    } else {
        bool tooLarge = false;
        if (ReadBounded(fd.get(), maxBytes, bytes, &error, &tooLarge))
            return DataFileRead::Read;
        what = tooLarge ? QStringLiteral("it is larger than %1 bytes").arg(maxBytes)
                        : QStringLiteral("a read failed (%1)").arg(QString::fromLocal8Bit(std::strerror(error)));
    }
    if (why)
        *why = QStringLiteral("%1 cannot be read: %2.").arg(shown, what);
    return DataFileRead::Refused;
}

DataFileRead ReadDataFile(const QString& path, qint64 maxBytes, QByteArray* bytes, QString* why)
{
    // With AT_FDCWD a relative path counts from the working directory, and an absolute one is used
    // as it stands. The path also serves as the name shown in messages.
    return ReadDataFileAt(AT_FDCWD, path, path, maxBytes, bytes, why);
}

// Accepts files of root, of the effective user and of `alsoOwner`, provided neither the group nor
// others may write them: mode 0664 is refused even on root's file. A negative `alsoOwner` names
// nobody; its sign is tested before the cast to uid_t, which would turn -1 into a large uid.
// Without `trustedOnly` everything passes.
bool IsTrustedSource(const struct stat& st, const QString& shown, bool trustedOnly, long alsoOwner, QString* why)
{
    if (!trustedOnly)
        return true;
    // (Root is who runs a system installation: its own files are root's.)
    if (st.st_uid != 0 && st.st_uid != ::geteuid() && (alsoOwner < 0 || st.st_uid != static_cast<uid_t>(alsoOwner))) {
        *why = QStringLiteral("%1 belongs to %2, not to root; a system installation takes only root's files")
                   .arg(shown, OwnerText(st.st_uid));
        return false;
    }
    if (st.st_mode & (S_IWGRP | S_IWOTH)) {
        *why = shown + QStringLiteral(" is writable by other users");
        return false;
    }
    return true;
}

UniqueFd OpenTrustedFolder(int dirFd, const QString& name, const QString& shown, bool trustedOnly, long alsoOwner,
                           QString* why)
{
    // A trailing '/' would make the open follow a link at the name.
    QString clean = name;
    // The size test keeps "/" itself from becoming empty; "medium//" becomes "medium".
    while (clean.size() > 1 && clean.endsWith(QLatin1Char('/')))
        clean.chop(1);
    UniqueFd fd(::openat(dirFd, QFile::encodeName(clean).constData(),
                         O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    // With O_DIRECTORY and O_NOFOLLOW together a link can fail as either ELOOP or ENOTDIR, so both
    // share one text with things that are no folder.
    if (!fd.valid()) {
        *why = shown + (errno == ELOOP || errno == ENOTDIR ? QStringLiteral(" is a symbolic link or no folder")
                        : errno == ENOENT                  ? QStringLiteral(" is missing")
                                                           : QStringLiteral(" cannot be opened"));
        return UniqueFd();
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !IsTrustedSource(st, shown, trustedOnly, alsoOwner, why)) {
        // IsTrustedSource fills `why` when it refuses, so an empty text here means that fstat
        // failed. This relies on the caller passing `why` empty.
        if (why->isEmpty())
            *why = shown + QStringLiteral(" cannot be opened");
        return UniqueFd();
    }
    return fd;
}

DataFileRead ReadMediumFile(const QString& path, qint64 maxBytes, QByteArray* bytes, QString* why,
                            const FsIdentity* invoker)
{
    // Refused is the starting value so that a folder that cannot be opened also reaches the advice
    // added at the end. A missing file gets no such advice.
    DataFileRead read = DataFileRead::Refused;
    if (invoker) {
        // The folder is the one the name is opened in; what its mode lets the user do decides whose
        // the file is.
        const QFileInfo info(path);
        // The mode is checked on the same descriptor the file is then opened below, so exchanging
        // the folder's path in between cannot make the two differ.
        const UniqueFd folder(::open(QFile::encodeName(info.absolutePath()).constData(),
                                     O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        struct stat st {};
        if (!folder.valid() || ::fstat(folder.get(), &st) != 0) {
            bytes->clear();
            if (why)
                *why = QStringLiteral("%1 cannot be read: its folder cannot be opened.").arg(path);
        } else {
            // In a folder the invoker may write, they can place whatever they like, so the file is
            // read with their rights only. For invoker 1000, a folder of uid 1000 leads to
            // `invoker`; root's folder with mode 0755 leads to null and the process's own rights.
            read = ReadDataFileAt(folder.get(), info.fileName(), path, maxBytes, bytes, why, nullptr,
                                  MayWrite(st, *invoker) ? invoker : nullptr);
        }
    } else {
        read = ReadDataFile(path, maxBytes, bytes, why);
    }
    if (read == DataFileRead::Refused && why)
        *why += QStringLiteral(" Replace it with the file of the install medium, then run Setup again. Setup has "
                               "changed nothing.");
    return read;
}

CheckedSource::~CheckedSource()
{
    close();
}

// The descriptor in `other` becomes -1, so just one of the two objects closes it.
CheckedSource::CheckedSource(CheckedSource&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)), mode_(other.mode_),
      owner_(other.owner_), size_(other.size_), changed_(other.changed_), modified_(other.modified_),
      links_(other.links_), digest_(std::move(other.digest_))
{
}

CheckedSource& CheckedSource::operator=(CheckedSource&& other) noexcept
{
    // Without this test a self-assignment would close the descriptor and lose the source.
    if (this != &other) {
        close();
        fd_ = std::exchange(other.fd_, -1);
        path_ = std::move(other.path_);
        mode_ = other.mode_;
        owner_ = other.owner_;
        size_ = other.size_;
        changed_ = other.changed_;
        modified_ = other.modified_;
        links_ = other.links_;
        digest_ = std::move(other.digest_);
    }
    return *this;
}

void CheckedSource::close()
{
    if (fd_ >= 0)
        ::close(fd_);
    // Marks the descriptor as gone, so a second call, such as the destructor's, cannot close a
    // number that has since been given to another file.
    fd_ = -1;
}

bool CheckedSource::open(const QString& src, bool trustedSourceOnly, QString* why, long alsoOwner)
{
    return openAt(AT_FDCWD, src, src, trustedSourceOnly, why, alsoOwner);
}

namespace {

// The SHA-256 of the first `size` bytes of `fd` from its start, read to `out` too when given;
// empty when fewer can be read.
QByteArray DigestOf(int fd, off_t size, const std::function<bool(const char*, size_t)>& out = {})
{
    // The descriptor's offset stands wherever the last reading left it, so each digest rewinds
    // first; openAt and StageCopy both read the same descriptor.
    if (::lseek(fd, 0, SEEK_SET) != 0)
        return QByteArray();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    char buf[65536];
    // Reads no further than `size`, even if the file has grown; growth is for unchanged() to
    // notice.
    off_t left = size;
    while (left > 0) {
        const ssize_t n = ::read(fd, buf, static_cast<size_t>(std::min<off_t>(left, sizeof buf)));
        if (n < 0 && errno == EINTR)
            continue;
        // The file ended before `size` bytes or could not be read. The empty result cannot be
        // mistaken for a digest, which has 32 bytes even for an empty file.
        if (n <= 0)
            return QByteArray();
        hash.addData(QByteArrayView(buf, n));
        // A refusal by `out` gives the same empty result as a short read, so the caller needs a
        // flag of its own to tell them apart.
        if (out && !out(buf, static_cast<size_t>(n)))
            return QByteArray();
        left -= n;
    }
    return hash.result();
}

}  // namespace

// Lets go of any source held before, then opens, checks and digests the new one. On success the
// descriptor stays open, because StageCopy and readAll work from it and not from the name; after a
// failure none is held.
bool CheckedSource::openAt(int dirFd, const QString& name, const QString& shown, bool trustedSourceOnly, QString* why,
                           long alsoOwner, qint64 maxBytes, const FsIdentity* as)
{
    QString dummy;
    if (!why)
        why = &dummy;
    close();
    path_ = shown;
    struct stat st {};
    fd_ = OpenCopySource(dirFd, name, shown, trustedSourceOnly, alsoOwner, maxBytes, as, why, &st);
    if (fd_ < 0)
        return false;
    mode_ = st.st_mode;
    owner_ = st.st_uid;
    size_ = st.st_size;
    changed_ = st.st_ctim;
    modified_ = st.st_mtim;
    links_ = st.st_nlink;
    // What the check saw is what its bytes are now: the copy is compared with this.
    digest_ = DigestOf(fd_, size_);
    // unchanged() compares with the fstat made before the digest was read, so a write during the
    // reading shows up as another size or time.
    if (digest_.isEmpty() || !unchanged()) {
        *why = shown + QStringLiteral(" was changed while Setup checked it");
        close();
        return false;
    }
    return true;
}

bool CheckedSource::readAll(qint64 maxBytes, QByteArray* bytes)
{
    int error = 0;
    bool tooLarge = false;
    // The order matters: the state is compared before and after the read, and the digest then
    // catches a change that kept size and times. `bytes` may already be filled when one of the
    // last two tests fails, so it counts only when the result is true. A file beyond `maxBytes`
    // fails too.
    return fd_ >= 0 && unchanged() && ::lseek(fd_, 0, SEEK_SET) == 0 &&
           ReadBounded(fd_, maxBytes, bytes, &error, &tooLarge) && unchanged() &&
           QCryptographicHash::hash(*bytes, QCryptographicHash::Sha256) == digest_;
}

// A lower link count excuses a new change time, but mode and owner are still compared by value.
// With `links_` 2 and a count of 1 now, a new change time passes, while a changed mode does not.
bool CheckedSource::unchanged() const
{
    struct stat st {};
    const auto same = [](const struct timespec& a, const struct timespec& b) {
        return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
    };
    // A name of the file removed or replaced (the link count drops) moves its change time but
    // not its content; then its size and modification time tell.
    return fd_ >= 0 && ::fstat(fd_, &st) == 0 && st.st_mode == mode_ && st.st_uid == owner_ && st.st_size == size_ &&
           (same(st.st_ctim, changed_) || st.st_nlink < links_) && same(st.st_mtim, modified_);
}

// A staged file that was not committed is removed with its object, so an early return leaves no
// temporary behind.
StagedFile::~StagedFile()
{
    discard();
}

// `other.temp_` has to end up empty, or the destructor of `other` would delete the file this
// object now answers for.
StagedFile::StagedFile(StagedFile&& other) noexcept
    : temp_(std::exchange(other.temp_, QByteArray())), target_(std::move(other.target_))
{
}

StagedFile& StagedFile::operator=(StagedFile&& other) noexcept
{
    if (this != &other) {
        // The temporary held so far is removed first; once its name is overwritten nothing would
        // delete it.
        discard();
        temp_ = std::exchange(other.temp_, QByteArray());
        target_ = std::move(other.target_);
    }
    return *this;
}

// rename replaces an existing target in one step, so whoever opens that name finds either the old
// file or the complete new one. Without a staged file the result is false, which is how
// WriteFileReplacing reports a failed staging.
bool StagedFile::commit()
{
    if (temp_.isEmpty())
        return false;
    KillPoint();
    const bool ok = ::rename(temp_.constData(), QFile::encodeName(target_).constData()) == 0;
    if (!ok)
        ::unlink(temp_.constData());
    // Cleared in both cases, since the temporary's name has either moved to the target or been
    // unlinked; the destructor then has nothing to delete.
    temp_.clear();
    return ok;
}

void StagedFile::discard()
{
    if (!temp_.isEmpty())
        ::unlink(temp_.constData());
    temp_.clear();
}

// Fills a temporary from the checked descriptor and hands it to `staged`; the target is untouched
// until commit. `changed` becomes true only when the source no longer matches its check, so the
// caller can tell that from a target that cannot be written.
bool StageCopy(CheckedSource& source, const QString& dst, bool executable, StagedFile* staged, QString* why,
               bool* changed)
{
    QString dummy;
    bool dummyChanged = false;
    if (!why)
        why = &dummy;
    if (!changed)
        changed = &dummyChanged;
    *changed = false;
    staged->discard();
    if (!source.isOpen()) {
        *why = source.path() + QStringLiteral(" was not checked");
        return false;
    }
    const auto refuseChanged = [&] {
        *changed = true;
        *why = source.path() + QStringLiteral(" was changed after Setup checked it");
        return false;
    };
    // The open file is the one that was checked; what its owner changed about it since is seen
    // here, and a file that is no longer what the check let through is not copied.
    if (!source.unchanged())
        return refuseChanged();
    if (::lseek(source.fd_, 0, SEEK_SET) != 0) {
        *why = source.path() + QStringLiteral(" cannot be read");
        return false;
    }
    const int in = source.fd_;
    const off_t size = source.size_;
    bool shorter = false;
    int writeError = 0;
    QByteArray copied;
    const QByteArray temp = StageWith(dst, executable, [in, size, &shorter, &writeError, &copied](int fd) {
        bool written = true;
        // DigestOf hashes the same buffer it passes to WriteAll, so `copied` describes the bytes
        // that went into the temporary and not those of a second reading.
        copied = DigestOf(in, size, [fd, &written, &writeError](const char* data, size_t n) {
            written = WriteAll(fd, data, n);
            // errno is kept at once, because the close and unlink in StageWith may overwrite it
            // before the message is chosen.
            writeError = written ? 0 : errno;
            return written;
        });
        // An empty digest has two causes. If `written` is false the target failed; if it is true
        // the source ended early or could not be read, and only that counts as a changed source.
        shorter = written && copied.isEmpty();
        return !copied.isEmpty();
    });
    // Changed while it was copied, or since the check however its times and names were kept:
    // what was copied is not what was checked.
    if (shorter || !source.unchanged() || (!temp.isEmpty() && copied != source.digest_)) {
        // When `temp` is empty, StageWith has already removed its file or never made one.
        if (!temp.isEmpty())
            ::unlink(temp.constData());
        return refuseChanged();
    }
    if (temp.isEmpty()) {
        *why = writeError == ENOSPC ? QStringLiteral("%1 cannot be written: the file system is full").arg(dst)
                                    : QStringLiteral("%1 cannot be written").arg(dst);
        return false;
    }
    // From here `staged` owns the temporary and deletes it unless it is committed.
    staged->temp_ = temp;
    staged->target_ = dst;
    return true;
}

bool WriteFileReplacing(const QString& path, const QByteArray& data, bool executable)
{
    StagedFile staged;
    // If staging fails, `temp_` is empty and commit below returns false without touching the
    // target.
    staged.temp_ = StageWith(path, executable, [&](int fd) {
        return WriteAll(fd, data.constData(), static_cast<size_t>(data.size()));
    });
    staged.target_ = path;
    return staged.commit();
}

// The counterpart of StageCopy for bytes in memory: it needs no source check and gives no reason
// for a failure. After a failure `staged` holds nothing, so a later commit returns false.
bool StageBytes(const QByteArray& data, const QString& dst, bool executable, StagedFile* staged)
{
    staged->discard();
    staged->temp_ = StageWith(dst, executable, [&](int fd) {
        return WriteAll(fd, data.constData(), static_cast<size_t>(data.size()));
    });
    staged->target_ = dst;
    return !staged->temp_.isEmpty();
}

bool CopyFileReplacing(const QString& src, const QString& dst, bool executable, bool trustedSourceOnly, QString* why)
{
    CheckedSource source;
    StagedFile staged;
    // The || stops at the first step that fails, and that step has set `why`. Only a failed commit
    // needs its own text below.
    if (!source.open(src, trustedSourceOnly, why) || !StageCopy(source, dst, executable, &staged, why))
        return false;
    if (staged.commit())
        return true;
    if (why)
        *why = QStringLiteral("%1 cannot be written").arg(dst);
    return false;
}

namespace {

// Opens the folder `clean` (absolute, cleaned) of the user `uid`: every component below the one
// before, never through a link, and the folder itself must belong to `uid` and be writable by
// nobody else. The descriptor, or -1 with `why`.
int OpenUserFolder(const QString& clean, uid_t uid, QString* why)
{
    // Each component is opened below the one before, never through a link, so what is checked
    // at the end is the folder the file goes into.
    int fd = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    QString at;
    for (const QString& part : clean.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        at += QLatin1Char('/') + part;
        const int next = fd < 0 ? -1
                                : ::openat(fd, QFile::encodeName(part).constData(),
                                           O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        // Kept before the close of the parent folder, which may overwrite errno.
        const int err = errno;
        if (fd >= 0)
            ::close(fd);
        fd = next;
        if (fd < 0) {
            *why = at + (err == ELOOP || err == ENOTDIR ? QStringLiteral(" is a symbolic link or no folder")
                                                         : QStringLiteral(" cannot be opened"));
            return -1;
        }
    }
    struct stat st {};
    // Owner and mode are asked of the last folder only; those above it merely may not be links.
    // Mode 0775 is refused even if the group has no other member. For "/" the loop does not run
    // and the root folder itself is judged.
    if (fd < 0 || ::fstat(fd, &st) != 0 || st.st_uid != uid || (st.st_mode & (S_IWGRP | S_IWOTH))) {
        *why = QStringLiteral("%1 is not a folder of %2 that only they can write").arg(clean, OwnerText(uid));
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    return fd;
}

// The regular file `name` in the open folder `dirFd` (shown as `shown`), read only when it belongs
// to `uid` and holds at most `maxBytes`: Refused, with nothing read, when it is another's.
DataFileRead ReadOwnedFileAt(int dirFd, const QString& name, const QString& shown, uid_t uid, qint64 maxBytes,
                             QByteArray* bytes)
{
    struct stat st {};
    QString why;
    const DataFileRead read = ReadDataFileAt(dirFd, name, shown, maxBytes, bytes, &why, &st);
    // The owner comes from the descriptor that was read, through `st`, so it belongs to these
    // bytes even if the name now leads elsewhere.
    if (read == DataFileRead::Read && st.st_uid != uid) {
        bytes->clear();
        return DataFileRead::Refused;
    }
    return read;
}

bool ReadOwnedFileAt(int dirFd, const QByteArray& name, uid_t uid, QByteArray* bytes)
{
    // Callers ask here whether an existing file is Setup's, so a file above 65536 bytes, a link or
    // another user's file all simply come back as false.
    return ReadOwnedFileAt(dirFd, QFile::decodeName(name), QString(), uid, 65536, bytes) == DataFileRead::Read;
}

}  // namespace

DataFileRead ReadFileForUser(const QString& dir, const QString& name, uid_t uid, qint64 maxBytes, QByteArray* bytes)
{
    bytes->clear();
    const QString clean = QDir::cleanPath(dir);
    if (!QDir::isAbsolutePath(clean) || !IsSingleNameComponent(name))
        return DataFileRead::Missing;
    QString why;
    const UniqueFd fd(OpenUserFolder(clean, uid, &why));
    // A folder that cannot be opened or is not this user's counts as Missing, and its reason is
    // dropped. Refused is left for the file itself.
    if (!fd.valid())
        return DataFileRead::Missing;
    return ReadOwnedFileAt(fd.get(), name, clean + QLatin1Char('/') + name, uid, maxBytes, bytes);
}

bool WriteFileForUser(const QString& dir, const QString& name, const QByteArray& data, mode_t mode, uid_t uid,
                      gid_t gid, const std::function<bool(const QByteArray&)>& mayReplace, QString* why)
{
    const QString clean = QDir::cleanPath(dir);
    // The temporary's name adds a dot in front, a dot behind and six characters, 8 bytes in all.
    // File names on Linux usually end at 255 bytes, so `name` may have 247.
    if (!QDir::isAbsolutePath(clean) || !IsSingleNameComponent(name, 255 - 8)) {
        *why = QStringLiteral("%1 is no folder for %2").arg(dir, name);
        return false;
    }
    const int fd = OpenUserFolder(clean, uid, why);
    if (fd < 0)
        return false;
    const QByteArray target = QFile::encodeName(name);
    struct stat old {};
    // A link at the name counts as present, even one that leads nowhere; ReadOwnedFileAt then
    // refuses it, so a link is not replaced.
    if (::fstatat(fd, target.constData(), &old, AT_SYMLINK_NOFOLLOW) == 0) {
        QByteArray bytes;
        // `mayReplace` is asked only about content that was read and belongs to `uid`; otherwise
        // the || ends before it.
        if (!ReadOwnedFileAt(fd, target, uid, &bytes) || !mayReplace(bytes)) {
            *why = QStringLiteral("%1/%2 is there and is not Setup's; it is left as it is").arg(clean, name);
            ::close(fd);
            return false;
        }
    }
    QByteArray temp;
    int out = -1;
    // O_EXCL fails with EEXIST when the name is taken, and a new suffix is then tried, up to 100
    // times. Other errors end the loop, as another name would not help.
    for (int attempt = 0; attempt < 100 && out < 0; ++attempt) {
        static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
        QByteArray suffix;
        // kChars holds 26 + 26 + 10 = 62 characters, and bounded(62) gives 0 to 61, so the
        // terminating zero is not picked.
        for (int i = 0; i < 6; ++i)
            suffix += kChars[QRandomGenerator::system()->bounded(62)];
        temp = QByteArray(".") + target + "." + suffix;
        out = ::openat(fd, temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (out < 0 && errno != EEXIST)
            break;
    }
    // The file keeps mode 0600 until its content is complete. The owner is set before the mode
    // because a change of owner may clear set-user-ID and set-group-ID bits, and the flush comes
    // after both.
    bool ok = out >= 0 && WriteAll(out, data.constData(), static_cast<size_t>(data.size())) &&
              ::fchown(out, uid, gid) == 0 && ::fchmod(out, mode) == 0 && ::fsync(out) == 0;
    if (out >= 0)
        ok = ::close(out) == 0 && ok;
    // Both names are taken below the checked folder's descriptor, so the file lands there even if
    // the path has been moved meanwhile.
    ok = ok && ::renameat(fd, temp.constData(), fd, target.constData()) == 0;
    if (!ok) {
        *why = QStringLiteral("%1/%2 cannot be written (%3)").arg(clean, name, QString::fromLocal8Bit(std::strerror(errno)));
        // `out` keeps its number after the close above and only tells here that a temporary was
        // made.
        if (out >= 0)
            ::unlinkat(fd, temp.constData(), 0);
    }
    ::close(fd);
    return ok;
}

// An unusable folder path or name gives Missing and leaves `why` alone; a folder that
// OpenUserFolder refuses gives Unreachable with its reason. Removal is by name below the open
// folder.
RemoveResult RemoveFileForUser(const QString& dir, const QString& name, uid_t uid,
                               const std::function<bool(const QByteArray&)>& isOurs, QString* why)
{
    const QString clean = QDir::cleanPath(dir);
    if (!QDir::isAbsolutePath(clean) || !IsSingleNameComponent(name))
        return RemoveResult::Missing;
    const int fd = OpenUserFolder(clean, uid, why);
    if (fd < 0)
        return RemoveResult::Unreachable;
    const QByteArray target = QFile::encodeName(name);
    struct stat st {};
    RemoveResult result = RemoveResult::Missing;
    if (::fstatat(fd, target.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        QByteArray bytes;
        // A link, a folder, another user's file or one above 65536 bytes is NotOurs without
        // `isOurs` being asked.
        if (!ReadOwnedFileAt(fd, target, uid, &bytes) || !isOurs(bytes)) {
            result = RemoveResult::NotOurs;
        } else if (::unlinkat(fd, target.constData(), 0) == 0) {
            result = RemoveResult::Removed;
        } else {
            *why = QStringLiteral("%1/%2 (%3)").arg(clean, name, QString::fromLocal8Bit(std::strerror(errno)));
            result = RemoveResult::Failed;
        }
    }
    ::close(fd);
    return result;
}

// Ends the process at the n-th pass when the variable holds n, so that an interruption can be
// produced at a chosen step. With 3, one staged write passes twice in StageWith and dies in commit
// just before the rename: the old target stands and a complete temporary is left. SIGKILL runs no
// destructors.
void KillPoint()
{
    // Read once per process. An unset variable or one that is no number gives 0, and the steps are
    // then not even counted.
    static const long killAt = qEnvironmentVariable("QUILLON_SETUP_KILL_AT").toLong();
    static long step = 0;
    if (killAt > 0 && ++step == killAt)
        ::raise(SIGKILL);
}

QStringList RemoveStaleTemporaries(const QString& dir, const QStringList& names, const QStringList& plainNames)
{
    QStringList removed;
    const QStringList entries =
        QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    // Accepts the six characters that mkostemp or WriteFileForUser put at the end of a temporary's
    // name.
    const auto isSuffix = [](const QString& s) {
        if (s.size() != 6)
            return false;
        for (const QChar c : s) {
            // isLetterOrNumber accepts letters of every script; the bound of 128 narrows it to
            // ASCII.
            if (!(c.isLetterOrNumber() && c.unicode() < 128))
                return false;
        }
        return true;
    };
    for (const QString& entry : entries) {
        bool stale = false;
        // For the name "tool" the entry ".tool.a1B2c3" starts with ".tool.", and mid(4 + 2) leaves
        // "a1B2c3" to be tested. In `plainNames` there is no leading dot, so the offset is one
        // less.
        for (const QString& name : names)
            stale = stale || (entry.startsWith(QLatin1Char('.') + name + QLatin1Char('.')) &&
                              isSuffix(entry.mid(name.size() + 2)));
        for (const QString& name : plainNames)
            stale = stale || (entry.startsWith(name + QLatin1Char('.')) && isSuffix(entry.mid(name.size() + 1)));
        if (!stale)
            continue;
        const QString path = dir + QLatin1Char('/') + entry;
        struct stat st {};
        // lstat judges the entry itself, so links are left alone, as are files of other users.
        // Only entries really deleted are reported.
        if (::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
            ::unlink(QFile::encodeName(path).constData()) == 0)
            removed << path;
    }
    return removed;
}

// Walks down from the root and makes what is missing: with /opt there, /opt/a/b takes two mkdir
// calls. Folders that exist keep their mode, and those already made stay when a later one fails.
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
        // stat follows links, so a link to a folder passes as a folder.
        if (::stat(p.constData(), &st) == 0) {
            if (!S_ISDIR(st.st_mode)) {
                *why = at + QStringLiteral(" is not a folder");
                return false;
            }
            continue;
        }
        // The mode is set after mkdir because mkdir's own mode passes through the umask.
        if ((::mkdir(p.constData(), 0755) != 0 && errno != EEXIST) || ::chmod(p.constData(), 0755) != 0) {
            // Why it failed: a read-only or full file system, no right to write the folder above.
            *why = QStringLiteral("Fail to create the folder %1! (%2)").arg(at, QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
    }
    return true;
}

// Resolves links as far as the path exists, so that two spellings can be compared even before the
// file is there.
QString ResolvedPath(const QString& path)
{
    const QFileInfo info(path);
    // canonicalFilePath is empty for a file that does not exist, which leads to the steps below.
    const QString file = info.canonicalFilePath();
    if (!file.isEmpty())
        return file;
    // Only the last name may be missing here: if /tmp/l links to /data, then /tmp/l/new gives
    // /data/new. Without the parent folder too, the path is merely cleaned as text.
    const QString dir = QFileInfo(info.absolutePath()).canonicalFilePath();
    if (!dir.isEmpty())
        return QDir::cleanPath(dir + QLatin1Char('/') + info.fileName());
    return QDir::cleanPath(info.absoluteFilePath());
}

bool IsSameFile(const QString& a, const QString& b)
{
    struct stat sa {};
    struct stat sb {};
    // Device and inode together identify a file, so hard links and links to one file count as the
    // same. When either path cannot be examined, the resolved paths are compared instead.
    if (::stat(QFile::encodeName(a).constData(), &sa) == 0 && ::stat(QFile::encodeName(b).constData(), &sb) == 0)
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    return ResolvedPath(a) == ResolvedPath(b);
}

bool IsSingleNameComponent(const QString& name, int maxBytes)
{
    // Half of a UTF-16 pair has no UTF-8 form: the name would change on its way to the disk.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || !name.isValidUtf16())
        return false;
    for (const QChar c : name) {
        // The backslash is refused although Linux allows it in names. Format characters include
        // those that turn the writing direction, with which a name would be displayed differently
        // from what it is.
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control ||
            c.category() == QChar::Other_Format || c.category() == QChar::Separator_Line ||
            c.category() == QChar::Separator_Paragraph)
            return false;
    }
    // The limit counts UTF-8 bytes, not characters: under a limit of 255, 200 letters of two bytes
    // each make 400 and are refused.
    return name.toUtf8().size() <= maxBytes;
}

namespace {

bool CheckOwned(const QString& path, bool wantDir, unsigned uid, QString* why)
{
    struct stat st {};
    // lstat looks at the entry itself, so a link fails the kind test below, whatever it leads to.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) {
        *why = path + QStringLiteral(" does not exist");
        return false;
    }
    if (wantDir ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode)) {
        *why = path + (wantDir ? QStringLiteral(" is not a folder") : QStringLiteral(" is not a regular file"));
        return false;
    }
    // Root's files pass for any `uid`, since root can change them in any case.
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
    // The folder is checked as well as the program, because whoever may write the folder can
    // replace the file whatever its own mode. Folders higher up are not looked at. A relative path
    // gives false with `why` left as it was.
    return info.isAbsolute() && CheckOwned(info.absolutePath(), true, uid, why) &&
           CheckOwned(info.absoluteFilePath(), false, uid, why);
}

}  // namespace setupsys
