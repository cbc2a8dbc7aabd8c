// File operations of the installer: copies that never leave a half-written file in place,
// and the checks made before a path component from setup.ini or a program in the install
// folder is used.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

#include <sys/stat.h>
#include <sys/types.h>

namespace setupsys {

// Who a file is opened as: the identity the kernel checks the open against (file-system user,
// group and supplementary groups). Setup running as root opens the invoking user's files as that
// user, so it takes from their folders only what they may read themselves.
struct FsIdentity {
    uid_t uid = 0;
    gid_t gid = 0;
    std::vector<gid_t> groups;
};
// True when the file or folder `st` is open to changes by `who`: they own it (an owner may set its
// mode at will, so a folder of theirs at 0555 is still theirs), or they may write it by its group
// and mode (root may write anything).
[[nodiscard]] bool MayWrite(const struct stat& st, const FsIdentity& who);

// How a file Setup reads as data (setup.ini, a language table) went.
enum class DataFileRead {
    Read,     // `bytes` holds the whole file
    Missing,  // nothing of that name (or a link to nothing)
    Refused,  // not a regular file, too large, or unreadable: `why` says which
};
// The one way Setup opens a file it reads (a file of the medium, setup.ini, a text table, the
// registry store, a desktop entry, a marker, a pid file, user-dirs.dirs): `name` below the open
// folder `dirFd` (AT_FDCWD: `name` is a path) with O_NOFOLLOW, O_NONBLOCK and O_NOCTTY, so a link
// in its place is refused and a FIFO or a device never holds Setup or becomes its terminal, and
// checked with fstat on that very descriptor: the descriptor of a regular file, `st` what fstat
// saw; -1 with `error` (errno; EINVAL for no regular file, `st` then tells its type).
int OpenFileAt(int dirFd, const QString& name, struct stat* st, int* error);
// The same, opened with the file-system identity of `as` (nullptr: Setup's own): the kernel lets
// the open through only where that user could open the file. Run as root, the open is made on a
// thread of its own that takes that identity and ends with it; otherwise Setup has no rights
// beyond its own user's and opens it as itself.
int OpenFileAtAs(const FsIdentity* as, int dirFd, const QString& name, struct stat* st, int* error);
// Runs `work` on a thread of its own that has taken the file-system uid, group and groups of `as`
// (Setup running as root), and waits for it; false, with nothing run, when the identity could not
// be taken.
bool WithFsIdentity(const FsIdentity& as, const std::function<void()>& work);

// Reads `name` of `dirFd` (as OpenFileAt opens it): a regular file only, at most `maxBytes`, read
// from the descriptor that was checked. `shown` names the file in `why` (a sentence for the user);
// `seen` (optional) gets what fstat saw of it.
// `as` (optional): opened with that user's identity (OpenFileAtAs).
[[nodiscard]] DataFileRead ReadDataFileAt(int dirFd, const QString& name, const QString& shown, qint64 maxBytes,
                                          QByteArray* bytes, QString* why, struct stat* seen = nullptr,
                                          const FsIdentity* as = nullptr);
// The same for a path: a link at its last component is refused, links above it are the system's
// own folders' (a linked /opt) and followed.
[[nodiscard]] DataFileRead ReadDataFile(const QString& path, qint64 maxBytes, QByteArray* bytes, QString* why);
// The same for a file of the install medium (setup.ini, a language table): `why` also tells the
// user what to do. With `invoker` (a system installation for the user who started it), a file in
// a folder that user may write is theirs whatever owns its inode, and is read as them.
[[nodiscard]] DataFileRead ReadMediumFile(const QString& path, qint64 maxBytes, QByteArray* bytes, QString* why,
                                          const FsIdentity* invoker = nullptr);

// A file descriptor closed when the object ends.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    ~UniqueFd() { reset(); }
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept
    {
        if (this != &other)
            reset(other.release());
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    [[nodiscard]] int get() const { return fd_; }
    [[nodiscard]] bool valid() const { return fd_ >= 0; }
    int release()
    {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void reset(int fd = -1);

private:
    int fd_ = -1;
};

// Opens the folder `path` for reading with the rights of `as` (nullptr, or Setup not root:
// Setup's own), links followed as that user's own open would: what they may not reach or read is
// no folder to them (the descriptor invalid, `error` the errno).
[[nodiscard]] UniqueFd OpenFolderAs(const FsIdentity* as, const QString& path, int* error);

// Who may own what a system installation takes: root (or Setup's own user), or the uid `alsoOwner`
// (-1: nobody else); and nobody but the owner may write it. True when `st` (of `shown`) keeps to
// that, or when `trustedOnly` is false; else `why` names it and its owner.
[[nodiscard]] bool IsTrustedSource(const struct stat& st, const QString& shown, bool trustedOnly, long alsoOwner,
                                   QString* why);

// Opens the folder `name` below `dirFd` (AT_FDCWD: `name` is a path) without following a link at
// its name, and checks it on the open handle as IsTrustedSource does. The descriptor, or an
// invalid one with `why`, which names `shown`.
[[nodiscard]] UniqueFd OpenTrustedFolder(int dirFd, const QString& name, const QString& shown, bool trustedOnly,
                                         long alsoOwner, QString* why);

// A copy source opened once and checked on the open file: what is copied from it is what was
// checked, whatever is done to its name meanwhile. Not followed through a link, never blocking
// in the open, a regular file only and, with `trustedSourceOnly`, owned by root (or a uid the caller
// allows) and not writable by group or others.
class CheckedSource {
public:
    CheckedSource() = default;
    ~CheckedSource();
    CheckedSource(CheckedSource&& other) noexcept;
    CheckedSource& operator=(CheckedSource&& other) noexcept;
    CheckedSource(const CheckedSource&) = delete;
    CheckedSource& operator=(const CheckedSource&) = delete;

    // Opens and checks `src`; false, with `why` (optional), when it is refused. With
    // `trustedSourceOnly` the file must belong to root or to the uid `alsoOwner` (-1: none).
    [[nodiscard]] bool open(const QString& src, bool trustedSourceOnly, QString* why = nullptr, long alsoOwner = -1);
    // Opens `name` of the open folder `dirFd` the same way (a link in its place is refused), at
    // most `maxBytes` (-1: any size); `shown` is its path for the messages. `as` (optional): opened
    // with that user's identity, so a file they may not read is refused. The whole file is read
    // once here for its digest: the copy is compared with it.
    [[nodiscard]] bool openAt(int dirFd, const QString& name, const QString& shown, bool trustedSourceOnly,
                              QString* why, long alsoOwner = -1, qint64 maxBytes = -1, const FsIdentity* as = nullptr);
    // Reads the whole checked file (at most `maxBytes`) from its descriptor.
    [[nodiscard]] bool readAll(qint64 maxBytes, QByteArray* bytes);
    void close();
    [[nodiscard]] bool isOpen() const { return fd_ >= 0; }
    [[nodiscard]] const QString& path() const { return path_; }

private:
    friend bool StageCopy(CheckedSource& source, const QString& dst, bool executable, class StagedFile* staged,
                          QString* why, bool* changed);
    // True when the open file is still as the check saw it.
    [[nodiscard]] bool unchanged() const;
    int fd_ = -1;
    QString path_;
    mode_t mode_ = 0;  // as the check saw them
    uid_t owner_ = 0;
    off_t size_ = 0;
    struct timespec changed_ {};
    struct timespec modified_ {};
    nlink_t links_ = 0;
    QByteArray digest_;  // SHA-256 of the `size_` bytes the check read
};

// A file written in full under a temporary name beside its target, flushed and with its mode
// set: commit() renames it into place (the target is replaced as a whole or not at all, and a link
// there is replaced rather than followed); otherwise it is removed when this object ends.
class StagedFile {
public:
    StagedFile() = default;
    ~StagedFile();
    StagedFile(StagedFile&& other) noexcept;
    StagedFile& operator=(StagedFile&& other) noexcept;
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    [[nodiscard]] bool commit();
    void discard();

private:
    friend bool StageCopy(CheckedSource& source, const QString& dst, bool executable, StagedFile* staged,
                          QString* why, bool* changed);
    friend bool WriteFileReplacing(const QString& path, const QByteArray& data, bool executable);
    friend bool StageBytes(const QByteArray& data, const QString& dst, bool executable, StagedFile* staged);
    QByteArray temp_;  // empty: nothing staged
    QString target_;
};

// Copies `source` beside `dst` into `staged`, with mode 0755 (`executable`) or 0644 whatever the
// umask: exactly the size the check saw. Refused ("was changed after Setup checked it"), with
// `*changed` set, when the open file's mode, owner, size, change or modification time is not what
// the check saw, before or after the copy (a file truncated or rewritten in place), or when the
// digest of the bytes copied is not the one the check took, whatever the times and the link count
// say. `why` (optional) gets the reason of a failure.
[[nodiscard]] bool StageCopy(CheckedSource& source, const QString& dst, bool executable, StagedFile* staged,
                             QString* why = nullptr, bool* changed = nullptr);

// Writes `data` beside `dst` into `staged` as StageCopy does; false when it cannot be written.
[[nodiscard]] bool StageBytes(const QByteArray& data, const QString& dst, bool executable, StagedFile* staged);

// Opens, checks and copies `src` over `dst` in one go (CheckedSource, StageCopy, commit): dst is
// replaced as a whole or not at all.
[[nodiscard]] bool CopyFileReplacing(const QString& src, const QString& dst, bool executable,
                                     bool trustedSourceOnly = false, QString* why = nullptr);
// Writes `data` over `path` the same way (a StagedFile committed at once).
[[nodiscard]] bool WriteFileReplacing(const QString& path, const QByteArray& data, bool executable);

// Writes `data` as the file `name` in the folder `dir` of the user `uid`, for a process that runs
// as root: every component of `dir` is opened without following a link, the folder itself must
// belong to `uid` and be writable by nobody else, and the file is written under a temporary name
// in that open folder, given to `uid` and group `gid` with `mode`, then renamed into place. A file
// of that name already there is replaced only when `mayReplace` accepts its bytes (a regular file
// that `uid` owns); else it is left as it is. False, with `why`, when nothing was written.
[[nodiscard]] bool WriteFileForUser(const QString& dir, const QString& name, const QByteArray& data, mode_t mode,
                                    uid_t uid, gid_t gid, const std::function<bool(const QByteArray&)>& mayReplace,
                                    QString* why);

enum class RemoveResult { Missing, Removed, NotOurs, Failed, Unreachable };
// Removes the file `name` of the user folder `dir` as WriteFileForUser reaches it, when `isOurs`
// accepts its bytes. Unreachable, with `why`, when the folder cannot be reached that way (root
// removes nothing there; what is there is the caller's to tell); Failed with `why`.
[[nodiscard]] RemoveResult RemoveFileForUser(const QString& dir, const QString& name, uid_t uid,
                                             const std::function<bool(const QByteArray&)>& isOurs, QString* why);

// Reads the file `name` of the user folder `dir` as WriteFileForUser reaches it: a regular file
// that `uid` owns, at most `maxBytes`. Missing also when the folder cannot be reached that way.
[[nodiscard]] DataFileRead ReadFileForUser(const QString& dir, const QString& name, uid_t uid, qint64 maxBytes,
                                           QByteArray* bytes);

// A step of Setup's work at which a run may be cut short: the test of a killed run names the
// step to die at in QUILLON_SETUP_KILL_AT (counted from 1 over the run); otherwise nothing.
void KillPoint();

// Removes the temporaries a run that was cut short left in `dir`: regular files of ours named
// ".<name>.XXXXXX" for each of `names` (the files Setup writes there), and "<plain>.XXXXXX" for
// each of `plainNames` (the registry store's). Returns the paths removed.
QStringList RemoveStaleTemporaries(const QString& dir, const QStringList& names, const QStringList& plainNames = {});

// Creates `path` and every missing folder above it with mode 0755 whatever the umask; folders
// that exist are left as they are. False, with `why`, when a component cannot be made or is no
// folder.
[[nodiscard]] bool MakeFolders(const QString& path, QString* why = nullptr);

// True when `path` is a folder (not a link) owned by root or `uid` and writable by neither group
// nor others; `why` gets the reason of a refusal.
[[nodiscard]] bool IsTrustedFolder(const QString& path, unsigned uid, QString* why);
// "user NAME (uid N)" for messages that name an owner.
[[nodiscard]] QString OwnerText(uid_t uid);

// `path` with every symbolic link resolved, as the system reports the path of a running program:
// the file's canonical path, or for a file that is gone that of its folder with its name, or
// the cleaned absolute path when not even the folder is there.
[[nodiscard]] QString ResolvedPath(const QString& path);
// True when `a` and `b` name the same file or folder (the same device and inode), whatever links
// either path goes through; for paths that are not there, when their resolved paths are equal.
[[nodiscard]] bool IsSameFile(const QString& a, const QString& b);

// True when `name` can be one file or folder name: not empty, no '/' or '\', not "." or "..",
// no control character, no half of a UTF-16 pair, at most `maxBytes` bytes in UTF-8.
[[nodiscard]] bool IsSingleNameComponent(const QString& name, int maxBytes = 255);

// True when `program` may be started: a regular file (not a link) in a folder (not a link),
// both owned by root or by `uid`, and neither writable by group or others. `why` gets the
// reason of a refusal.
[[nodiscard]] bool IsSafeToRun(const QString& program, unsigned uid, QString* why);

}  // namespace setupsys
