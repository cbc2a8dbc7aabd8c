#include "setup/sys/manager_channel.h"

#include "setup/sys/file_ops.h"
#include "setup/sys/system_hooks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>

#include <unistd.h>

namespace setupsys {

namespace {

QString ProcExecutable(pid_t pid)
{
    return QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid));
}

bool ProcExecutableId(pid_t pid, dev_t* dev, ino_t* ino)
{
    struct stat st {};
    if (::stat(QStringLiteral("/proc/%1/exe").arg(pid).toLatin1().constData(), &st) != 0)
        return false;
    *dev = st.st_dev;
    *ino = st.st_ino;
    return true;
}

bool ProcTerminate(pid_t pid)
{
    return ::kill(pid, SIGTERM) == 0;
}

std::vector<pid_t> ProcAll()
{
    std::vector<pid_t> out;
    const QStringList names = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        bool ok = false;
        const qlonglong pid = name.toLongLong(&ok);
        if (ok && pid > 1 && pid < 0x7fffffff)
            out.push_back(static_cast<pid_t>(pid));
    }
    return out;
}

QStringList ProcRuntimeDirs(pid_t pid)
{
    QStringList out;
    struct stat st {};
    const QByteArray dir = QStringLiteral("/proc/%1").arg(pid).toLatin1();
    if (::stat(dir.constData(), &st) != 0)
        return out;
    // Files of /proc report no size, so they are read to their end.
    QByteArray environ;
    const int fd = ::open((dir + "/environ").constData(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        char buf[4096];
        ssize_t n = 0;
        while (environ.size() < (1 << 20) && (n = ::read(fd, buf, sizeof buf)) > 0)
            environ.append(buf, static_cast<int>(n));
        ::close(fd);
    }
    {
        const QList<QByteArray> vars = environ.split('\0');
        for (const QByteArray& v : vars) {
            if (!v.startsWith("XDG_RUNTIME_DIR="))
                continue;
            const QString rt = QFile::decodeName(v.mid(16));
            if (QDir::isAbsolutePath(rt))
                out << QDir::cleanPath(rt) + QStringLiteral("/quillon");
        }
    }
    out << QStringLiteral("/run/user/%1/quillon").arg(st.st_uid) << QStringLiteral("/tmp/quillon-%1").arg(st.st_uid);
    out.removeDuplicates();
    return out;
}

long ProcOwner(pid_t pid)
{
    struct stat st {};
    if (::stat(QStringLiteral("/proc/%1").arg(pid).toLatin1().constData(), &st) != 0)
        return -1;
    return static_cast<long>(st.st_uid);
}

long long ProcStartTime(pid_t pid)
{
    QByteArray bytes;
    const int fd = ::open(QStringLiteral("/proc/%1/stat").arg(pid).toLatin1().constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    char buf[4096];
    ssize_t n = 0;
    while (bytes.size() < 8192 && (n = ::read(fd, buf, sizeof buf)) > 0)
        bytes.append(buf, static_cast<int>(n));
    ::close(fd);
    // The command name (field 2) is in parentheses and may hold blanks and ')': the fields after
    // it start behind the last ')'. Field 22 is the 20th after it.
    const int close = bytes.lastIndexOf(')');
    if (close < 0)
        return -1;
    const QList<QByteArray> fields = bytes.mid(close + 1).simplified().split(' ');
    if (fields.size() < 20)
        return -1;
    bool ok = false;
    const long long ticks = fields[19].toLongLong(&ok);
    return ok ? ticks : -1;
}

// The lines of /proc/<pid>/status by their names ("Uid", "State", ...); empty when there is no
// such process.
QHash<QByteArray, QByteArray> ProcStatus(pid_t pid)
{
    QHash<QByteArray, QByteArray> fields;
    const int fd = ::open(QStringLiteral("/proc/%1/status").arg(pid).toLatin1().constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return fields;
    QByteArray bytes;
    char buf[4096];
    ssize_t n = 0;
    while (bytes.size() < 65536 && (n = ::read(fd, buf, sizeof buf)) > 0)
        bytes.append(buf, static_cast<int>(n));
    ::close(fd);
    for (const QByteArray& line : bytes.split('\n')) {
        const int colon = line.indexOf(':');
        if (colon > 0)
            fields.insert(line.left(colon), line.mid(colon + 1).simplified());
    }
    return fields;
}

bool ProcStopped(pid_t pid)
{
    const QByteArray state = ProcStatus(pid).value("State");
    return state.startsWith('T') || state.startsWith('t');
}

bool ProcMayWriteDisks(pid_t pid)
{
    const QHash<QByteArray, QByteArray> status = ProcStatus(pid);
    // Real, effective, saved and file-system ids: opens are checked against the last.
    const QList<QByteArray> uids = status.value("Uid").split(' ');
    const QList<QByteArray> gids = status.value("Gid").split(' ');
    if (uids.size() < 4 || gids.size() < 4)
        return false;
    bool ok = false;
    const uid_t fsuid = static_cast<uid_t>(uids[3].toULong(&ok));
    bool okGid = false;
    const gid_t fsgid = static_cast<gid_t>(gids[3].toULong(&okGid));
    if (!ok || !okGid)
        return false;
    std::vector<gid_t> groups;
    for (const QByteArray& g : status.value("Groups").split(' ')) {
        bool okGroup = false;
        const gid_t group = static_cast<gid_t>(g.toULong(&okGroup));
        if (okGroup)
            groups.push_back(group);
    }
    // CAP_DAC_OVERRIDE (bit 1) opens any file whatever its mode.
    const bool overrides = (status.value("CapEff").toULongLong(&ok, 16) & (1ULL << 1)) != 0 && ok;
    return CredentialsMayWriteDisks(fsuid, fsgid, groups, overrides, DiskDevices());
}

// `dir` opened when it is a real folder (no link) of `uid` that nobody else may write: only such
// a folder's pid file and marker are the manager's. Invalid otherwise.
UniqueFd OpenRuntimeDir(const QString& dir, long uid)
{
    UniqueFd fd(::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    if (uid < 0 || !fd.valid() || ::fstat(fd.get(), &st) != 0 || st.st_uid != static_cast<uid_t>(uid) ||
        (st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return UniqueFd();
    return fd;
}

// The pid the pid file in the open runtime folder names, or 0.
pid_t ReadPid(int dirFd)
{
    // Never blocking on a FIFO in its place, never through a link.
    QByteArray bytes;
    QString why;
    if (ReadDataFileAt(dirFd, QStringLiteral("manager.pid"), QString(), 32, &bytes, &why) != DataFileRead::Read)
        return 0;
    bool ok = false;
    const qlonglong pid = QString::fromLatin1(bytes).trimmed().toLongLong(&ok);
    return ok && pid > 1 && pid < 0x7fffffff ? static_cast<pid_t>(pid) : 0;
}

// The file that the installed manager is, by device and inode.
struct ManagerId {
    bool known = false;
    dev_t dev = 0;
    ino_t ino = 0;
};

ManagerId IdOfManager(const QString& managerPath)
{
    ManagerId id;
    struct stat st {};
    // The install folder may go through a link of the system's (/opt on another volume).
    if (::stat(QFile::encodeName(managerPath).constData(), &st) == 0 && S_ISREG(st.st_mode)) {
        id = {true, st.st_dev, st.st_ino};
    }
    return id;
}

bool IsManager(pid_t pid, const ManagerId& manager)
{
    dev_t dev = 0;
    ino_t ino = 0;
    return manager.known && Processes().executableId(pid, &dev, &ino) && dev == manager.dev && ino == manager.ino;
}

// Whether the "flashing" marker of the runtime folder `runtimeDir` of user `uid` stands for a
// flash of the manager `manager` (see the header), `found` the manager process whose folder it
// is. A stale one is said and, in a folder of Setup's own user, removed.
bool MarkerHoldsAFlash(const QString& runtimeDir, long uid, const ManagerId& manager, pid_t found)
{
    const QString marker = runtimeDir + QStringLiteral("/flashing");
    const UniqueFd dir = OpenRuntimeDir(runtimeDir, uid);
    struct stat st {};
    if (!dir.valid() || ::fstatat(dir.get(), "flashing", &st, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    Hooks().step("marker found");
    QByteArray bytes;
    QString why;
    const bool read = ReadDataFileAt(dir.get(), QStringLiteral("flashing"), marker, 4096, &bytes, &why) ==
                      DataFileRead::Read;
    pid_t writer = 0;
    bool hasStart = false;
    long long start = -1;
    bool valid = read;
    if (read) {
        const QList<QByteArray> lines = bytes.split('\n');
        const QByteArray first = lines.value(0).trimmed();
        if (!first.isEmpty()) {
            bool ok = false;
            const qlonglong pid = first.toLongLong(&ok);
            valid = ok && pid > 1 && pid < 0x7fffffff;
            writer = valid ? static_cast<pid_t>(pid) : 0;
        }
        for (const QByteArray& line : lines) {
            if (line.startsWith("start=")) {
                bool ok = false;
                start = line.mid(6).trimmed().toLongLong(&ok);
                hasStart = true;
                valid = valid && ok && start >= 0;
            }
        }
    }
    // An older manager's marker without an id counts while a manager runs (the caller found one).
    const bool named = valid && (writer == 0 || (IsManager(writer, manager) &&
                                                 (!hasStart || Processes().startTime(writer) == start)));
    // Only a process that may write the disks can be flashing one.
    const pid_t flasher = writer == 0 ? found : writer;
    if (named && Processes().mayWriteDisks(flasher))
        return true;
    const bool own = uid == static_cast<long>(::geteuid());
    std::fprintf(stderr, "Setup: the firmware marker %s is stale (%s)%s\n",
                 qPrintable(QDir::toNativeSeparators(marker)),
                 named ? "its process may not write the disks, so it writes no firmware"
                       : "its process no longer runs the manager",
                 own ? "; it is removed" : "");
    if (own)
        (void)::unlinkat(dir.get(), "flashing", 0);
    return false;
}

}  // namespace

std::vector<DiskDevice> DiskDevices()
{
    std::vector<DiskDevice> out;
    const QStringList names = QDir(QStringLiteral("/sys/block")).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System);
    for (const QString& name : names) {
        // The manager's disks: whole SCSI/ATA disks, sda .. sdzz.
        if (name.size() < 3 || !name.startsWith(QLatin1String("sd")) ||
            !std::all_of(name.begin() + 2, name.end(), [](QChar c) { return c >= QLatin1Char('a') && c <= QLatin1Char('z'); }))
            continue;
        struct stat st {};
        const QString path = QStringLiteral("/dev/") + name;
        if (::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISBLK(st.st_mode))
            out.push_back({path, st.st_uid, st.st_gid, st.st_mode});
    }
    return out;
}

bool CredentialsMayWriteDisks(uid_t fsuid, gid_t fsgid, const std::vector<gid_t>& groups, bool overridesModes,
                              const std::vector<DiskDevice>& disks)
{
    if (fsuid == 0 || overridesModes)
        return true;
    for (const DiskDevice& disk : disks) {
        bool may = false;
        if (disk.owner == fsuid)
            may = (disk.mode & S_IWUSR) != 0;
        else if (disk.group == fsgid || std::find(groups.begin(), groups.end(), disk.group) != groups.end())
            may = (disk.mode & S_IWGRP) != 0;
        else
            may = (disk.mode & S_IWOTH) != 0;
        if (may)
            return true;
    }
    return false;
}

QString ManagerRuntimeDir()
{
    const QString rt = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (QDir::isAbsolutePath(rt))
        return QDir::cleanPath(rt) + QStringLiteral("/quillon");
    return QStringLiteral("/tmp/quillon-%1").arg(geteuid());
}

ProcessTable& Processes()
{
    static ProcessTable table{ProcExecutable, ProcExecutableId, ProcTerminate, ProcAll,        ProcRuntimeDirs,
                              ProcOwner,      ProcStartTime,    ProcStopped,   ProcMayWriteDisks};
    return table;
}

void ResetProcesses()
{
    Processes() = ProcessTable{ProcExecutable, ProcExecutableId, ProcTerminate, ProcAll,        ProcRuntimeDirs,
                               ProcOwner,      ProcStartTime,    ProcStopped,   ProcMayWriteDisks};
}

CloseManagerResult CloseRunningManager(const QString& runtimeDir, const QString& managerPath, int timeoutMs)
{
    std::vector<pid_t> managers;
    bool flashes = false;
    // Setup's own runtime folder counts only when it is a real folder of its own user's.
    const long self = static_cast<long>(::geteuid());
    const ManagerId manager = IdOfManager(managerPath);
    const UniqueFd ownDir = OpenRuntimeDir(runtimeDir, self);
    const pid_t own = ownDir.valid() ? ReadPid(ownDir.get()) : 0;
    if (own != 0 && IsManager(own, manager)) {
        managers.push_back(own);
        flashes = MarkerHoldsAFlash(runtimeDir, self, manager, own);
    }
    for (const pid_t pid : Processes().allProcesses()) {
        if (pid == own || !IsManager(pid, manager))
            continue;
        managers.push_back(pid);
        // Each manager's folders count only when they are its own user's.
        const long owner = Processes().ownerUid(pid);
        for (const QString& dir : Processes().runtimeDirs(pid))
            flashes = MarkerHoldsAFlash(dir, owner, manager, pid) || flashes;
    }
    if (managers.empty())
        return CloseManagerResult::NotRunning;
    // Nothing is signalled while any of them writes firmware.
    if (flashes)
        return CloseManagerResult::Flashing;
    // A stopped one would take the signal only once it goes on: told now, not waited for.
    const auto anyStopped = [&managers] {
        return std::any_of(managers.begin(), managers.end(), [](pid_t pid) {
            return !Processes().executable(pid).isEmpty() && Processes().stopped(pid);
        });
    };
    if (anyStopped())
        return CloseManagerResult::Stopped;
    // One that cannot be signalled because it has just ended shows as ended below.
    for (const pid_t pid : managers)
        (void)Processes().sendTerminate(pid);
    const auto allEnded = [&managers] {
        for (const pid_t pid : managers) {
            if (!Processes().executable(pid).isEmpty())
                return false;
        }
        return true;
    };
    for (int waited = 0; waited < timeoutMs; waited += 100) {
        if (allEnded())
            return CloseManagerResult::Closed;
        Hooks().sleep(100);
    }
    return allEnded() ? CloseManagerResult::Closed
           : anyStopped() ? CloseManagerResult::Stopped
                          : CloseManagerResult::StillRunning;
}

}  // namespace setupsys
