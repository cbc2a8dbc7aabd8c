#include "setup/sys/manager_channel.h"

#include "setup/sys/system_hooks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <csignal>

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

// The pid of the pid file, or 0.
pid_t ReadPid(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly) || f.size() > 32)
        return 0;
    bool ok = false;
    const qlonglong pid = QString::fromLatin1(f.read(32)).trimmed().toLongLong(&ok);
    return ok && pid > 1 && pid < 0x7fffffff ? static_cast<pid_t>(pid) : 0;
}

bool IsManager(pid_t pid, const QString& managerPath)
{
    QString exe = Processes().executable(pid);
    // A manager file replaced while the program ran shows as "<path> (deleted)".
    if (exe.endsWith(QLatin1String(" (deleted)")))
        exe.chop(10);
    return !exe.isEmpty() && QFileInfo(exe).absoluteFilePath() == QFileInfo(managerPath).absoluteFilePath();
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
    static ProcessTable table{ProcExecutable, ProcTerminate};
    return table;
}

void ResetProcesses()
{
    Processes() = ProcessTable{ProcExecutable, ProcTerminate};
}

CloseManagerResult CloseRunningManager(const QString& runtimeDir, const QString& managerPath, int timeoutMs)
{
    const pid_t pid = ReadPid(runtimeDir + QStringLiteral("/manager.pid"));
    if (pid == 0 || !IsManager(pid, managerPath))
        return CloseManagerResult::NotRunning;
    if (QFileInfo::exists(runtimeDir + QStringLiteral("/flashing")))
        return CloseManagerResult::Flashing;
    if (!Processes().sendTerminate(pid))
        return CloseManagerResult::NotRunning;
    for (int waited = 0; waited < timeoutMs; waited += 100) {
        if (Processes().executable(pid).isEmpty())
            return CloseManagerResult::Closed;
        Hooks().sleep(100);
    }
    return Processes().executable(pid).isEmpty() ? CloseManagerResult::Closed : CloseManagerResult::StillRunning;
}

}  // namespace setupsys
