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
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>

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

// The raw calls: the C library of Debian 12 has no wrappers for them.
int ProcOpenHandle(pid_t pid)
{
    const long fd = ::syscall(SYS_pidfd_open, pid, 0U);
    return fd < 0 ? -1 : static_cast<int>(fd);
}

bool ProcEnded(const HeldProcess& process)
{
    if (process.handle < 0)
        return true;
    pollfd wait{process.handle, POLLIN, 0};
    int ready = 0;
    do {
        ready = ::poll(&wait, 1, 0);
    } while (ready < 0 && errno == EINTR);
    return ready != 0;
}

bool ProcTerminate(const HeldProcess& process)
{
    if (process.handle < 0)
        return false;
    if (::syscall(SYS_pidfd_send_signal, process.handle, SIGTERM, nullptr, 0U) == 0)
        return true;
    // Ended meanwhile: there is nothing left to ask.
    return errno == ESRCH;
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

// A manager process held by its handle, which is closed with it.
struct HeldManager {
    pid_t pid = 0;
    UniqueFd handle;
    HeldProcess process() const { return {pid, handle.get()}; }
};

// `pid` held when it runs the installed manager. The handle is taken first and the process looked
// at through /proc after it (its executable between two reads of its start time); only when the
// handle still holds a live process afterwards was what /proc showed that very process, not one
// that took its id meanwhile. False for any other process and for one that has ended.
bool HoldManager(pid_t pid, const ManagerId& manager, HeldManager* held)
{
    UniqueFd handle(Processes().openHandle(pid));
    if (!handle.valid())
        return false;
    const long long start = Processes().startTime(pid);
    if (!IsManager(pid, manager) || Processes().startTime(pid) != start)
        return false;
    const HeldProcess process{pid, handle.get()};
    if (Processes().ended(process))
        return false;
    held->pid = pid;
    held->handle = std::move(handle);
    return true;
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
    const auto ignored = [&marker](const QString& why) {
        std::fprintf(stderr, "Setup: the firmware marker %s is ignored: %s\n",
                     qPrintable(QDir::toNativeSeparators(marker)), qPrintable(why));
        return false;
    };
    QByteArray bytes;
    QString why;
    const bool read = ReadDataFileAt(dir.get(), QStringLiteral("flashing"), marker, 4096, &bytes, &why, &st) ==
                      DataFileRead::Read;
    // Only the folder's user writes its markers: a file of anyone else's there (a link of another
    // user's marker) is not theirs to show.
    if (read && st.st_uid != static_cast<uid_t>(uid))
        return ignored(QStringLiteral("it belongs to %1, not to %2, whose folder it lies in")
                           .arg(OwnerText(st.st_uid), OwnerText(static_cast<uid_t>(uid))));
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
    const pid_t flasher = writer == 0 ? found : writer;
    // A marker holds only for its own user: one that names another user's manager (whose id,
    // start and program anyone may read) would hold back that user's Setup and removal.
    if (named) {
        const long owner = Processes().ownerUid(flasher);
        if (owner != uid)
            return ignored(QStringLiteral("it names process %1 of %2, and a marker counts only for a manager of "
                                          "%3, whose folder it lies in")
                               .arg(flasher)
                               .arg(owner < 0 ? QStringLiteral("no user") : OwnerText(static_cast<uid_t>(owner)),
                                    OwnerText(static_cast<uid_t>(uid))));
    }
    // Only a process that may write the disks can be flashing one.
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

ProcessTable RealProcessTable()
{
    ProcessTable table{};
    table.executable = ProcExecutable;
    table.executableId = ProcExecutableId;
    table.openHandle = ProcOpenHandle;
    table.ended = ProcEnded;
    table.sendTerminate = ProcTerminate;
    table.allProcesses = ProcAll;
    table.runtimeDirs = ProcRuntimeDirs;
    table.ownerUid = ProcOwner;
    table.startTime = ProcStartTime;
    table.stopped = ProcStopped;
    table.mayWriteDisks = ProcMayWriteDisks;
    return table;
}

ProcessTable& Processes()
{
    static ProcessTable table = RealProcessTable();
    return table;
}

void ResetProcesses()
{
    Processes() = RealProcessTable();
}

CloseManagerResult CloseRunningManager(const QString& runtimeDir, const QString& managerPath, int timeoutMs)
{
    std::vector<HeldManager> managers;
    bool flashes = false;
    // Setup's own runtime folder counts only when it is a real folder of its own user's.
    const long self = static_cast<long>(::geteuid());
    const ManagerId manager = IdOfManager(managerPath);
    const UniqueFd ownDir = OpenRuntimeDir(runtimeDir, self);
    const pid_t own = ownDir.valid() ? ReadPid(ownDir.get()) : 0;
    HeldManager held;
    if (own != 0 && HoldManager(own, manager, &held)) {
        managers.push_back(std::move(held));
        flashes = MarkerHoldsAFlash(runtimeDir, self, manager, own);
    }
    for (const pid_t pid : Processes().allProcesses()) {
        if (pid == own || !HoldManager(pid, manager, &held))
            continue;
        // Each manager's folders count only when they are its own user's; what was read of them
        // is that manager's only while it still lives.
        const long owner = Processes().ownerUid(pid);
        const QStringList dirs = Processes().runtimeDirs(pid);
        if (Processes().ended(held.process()))
            continue;
        managers.push_back(std::move(held));
        for (const QString& dir : dirs)
            flashes = MarkerHoldsAFlash(dir, owner, manager, pid) || flashes;
    }
    Hooks().step("managers identified");
    if (managers.empty())
        return CloseManagerResult::NotRunning;
    // Nothing is signalled while any of them writes firmware.
    if (flashes)
        return CloseManagerResult::Flashing;
    // A stopped one would take the signal only once it goes on: told now, not waited for. Its
    // state is its own only while its handle holds it alive after the read.
    const auto anyStopped = [&managers] {
        return std::any_of(managers.begin(), managers.end(), [](const HeldManager& m) {
            return Processes().stopped(m.pid) && !Processes().ended(m.process());
        });
    };
    if (anyStopped())
        return CloseManagerResult::Stopped;
    // Through each one's handle: one that has ended meanwhile takes nothing and shows as ended
    // below, and no other process that took its id is ever signalled.
    for (const HeldManager& m : managers)
        (void)Processes().sendTerminate(m.process());
    const auto allEnded = [&managers] {
        return std::all_of(managers.begin(), managers.end(),
                           [](const HeldManager& m) { return Processes().ended(m.process()); });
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
