#include "setup/sys/manager_channel.h"

#include "setup/sys/file_ops.h"
#include "setup/sys/system_hooks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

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

// The pid of the pid file, or 0.
pid_t ReadPid(const QString& file)
{
    // Never blocking on a FIFO in its place.
    QByteArray bytes;
    QString why;
    if (ReadDataFile(file, 32, &bytes, &why) != DataFileRead::Read)
        return 0;
    bool ok = false;
    const qlonglong pid = QString::fromLatin1(bytes).trimmed().toLongLong(&ok);
    return ok && pid > 1 && pid < 0x7fffffff ? static_cast<pid_t>(pid) : 0;
}

bool IsManager(pid_t pid, const QString& managerPath)
{
    QString exe = Processes().executable(pid);
    // A manager file replaced while the program ran shows as "<path> (deleted)".
    if (exe.endsWith(QLatin1String(" (deleted)")))
        exe.chop(10);
    if (exe.isEmpty() || QFileInfo(exe).fileName() != QFileInfo(managerPath).fileName())
        return false;
    // The system reports the executable with every link resolved; the install folder may go
    // through one (/opt or the home on another volume), so both sides are resolved.
    return ResolvedPath(exe) == ResolvedPath(managerPath);
}

// Whether the "flashing" marker of a runtime folder stands for a flash. It names the process that
// writes (an older manager's names none, and counts while that manager runs); one whose process
// has ended is no flash: it is said so and removed.
bool MarkerHoldsAFlash(const QString& runtimeDir)
{
    const QString marker = runtimeDir + QStringLiteral("/flashing");
    QFileInfo info(marker);
    if (!info.exists() && !info.isSymLink())
        return false;
    const pid_t writer = info.isFile() && !info.isSymLink() ? ReadPid(marker) : 0;
    // A process whose executable cannot be read (another user's) may still run.
    if (writer == 0 || !Processes().executable(writer).isEmpty() || ::kill(writer, 0) == 0 || errno == EPERM)
        return true;
    std::fprintf(stderr, "Setup: the firmware marker %s of process %d, which has ended, is stale; it is removed\n",
                 qPrintable(QDir::toNativeSeparators(marker)), static_cast<int>(writer));
    QFile::remove(marker);
    return false;
}

}  // namespace

QString ManagerRuntimeDir()
{
    const QString rt = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (QDir::isAbsolutePath(rt))
        return QDir::cleanPath(rt) + QStringLiteral("/quillon");
    return QStringLiteral("/tmp/quillon-%1").arg(geteuid());
}

ProcessTable& Processes()
{
    static ProcessTable table{ProcExecutable, ProcTerminate, ProcAll, ProcRuntimeDirs};
    return table;
}

void ResetProcesses()
{
    Processes() = ProcessTable{ProcExecutable, ProcTerminate, ProcAll, ProcRuntimeDirs};
}

CloseManagerResult CloseRunningManager(const QString& runtimeDir, const QString& managerPath, int timeoutMs)
{
    std::vector<pid_t> managers;
    bool flashes = false;
    const pid_t own = ReadPid(runtimeDir + QStringLiteral("/manager.pid"));
    if (own != 0 && IsManager(own, managerPath)) {
        managers.push_back(own);
        flashes = MarkerHoldsAFlash(runtimeDir);
    }
    for (const pid_t pid : Processes().allProcesses()) {
        if (pid == own || !IsManager(pid, managerPath))
            continue;
        managers.push_back(pid);
        for (const QString& dir : Processes().runtimeDirs(pid))
            flashes = MarkerHoldsAFlash(dir) || flashes;
    }
    if (managers.empty())
        return CloseManagerResult::NotRunning;
    // Nothing is signalled while any of them writes firmware.
    if (flashes)
        return CloseManagerResult::Flashing;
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
    return allEnded() ? CloseManagerResult::Closed : CloseManagerResult::StillRunning;
}

}  // namespace setupsys
