#include "setup/sys/system_hooks.h"

#include "setup/sys/file_ops.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <chrono>
#include <cstdio>
#include <thread>

#include <pwd.h>
#include <unistd.h>

namespace setupsys {

namespace {

void StderrMessage(const QString& caption, const QString& text)
{
    std::fprintf(stderr, "%s: %s\n", qPrintable(caption), qPrintable(text));
}

SystemHooks RealHooks()
{
    SystemHooks h;
    h.messageBox = StderrMessage;
    h.printLine = [](const QString& line) {
        std::fprintf(stdout, "%s\n", qPrintable(line));
        std::fflush(stdout);
    };
    h.startProcess = [](const QString& program, const QStringList& args) {
        if (!QDir::isAbsolutePath(program))
            return false;
        QProcess process;
        PrepareChildProcess(process, program, args);
        return process.startDetached();
    };
    h.sleep = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
    h.effectiveUid = [] { return geteuid(); };
    h.userHome = [](uid_t uid) {
        const struct passwd* pw = ::getpwuid(uid);
        return pw && pw->pw_dir ? QFile::decodeName(pw->pw_dir) : QString();
    };
    return h;
}

QString EnvPath(const char* name, const QString& fallback)
{
    const QString v = qEnvironmentVariable(name);
    return QDir::isAbsolutePath(v) ? QDir::cleanPath(v) : fallback;
}

// XDG_DESKTOP_DIR of <configHome>/user-dirs.dirs, with $HOME as `home`; "" when it names none.
QString DesktopFromUserDirs(const QString& configHome, const QString& home)
{
    QString desktop;
    // user-dirs.dirs holds lines such as XDG_DESKTOP_DIR="$HOME/Desktop".
    // Read without blocking: as root through sudo this is another user's file, and a FIFO there
    // must not hold Setup (and its lock) for good. What cannot be read names no folder.
    QByteArray bytes;
    QString why;
    if (ReadDataFile(configHome + QStringLiteral("/user-dirs.dirs"), 65535, &bytes, &why) == DataFileRead::Read) {
        const QStringList lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
        for (const QString& line : lines) {
            if (!line.startsWith(QLatin1String("XDG_DESKTOP_DIR=")))
                continue;
            QString v = line.mid(16).trimmed();
            if (v.size() >= 2 && v.startsWith(QLatin1Char('"')) && v.endsWith(QLatin1Char('"')))
                v = v.mid(1, v.size() - 2);
            v.replace(QLatin1String("$HOME"), home);
            if (QDir::isAbsolutePath(v))
                desktop = QDir::cleanPath(v);
        }
    }
    return desktop;
}

// The user who started Setup through sudo or pkexec, or -1.
long InvokingUid()
{
    for (const char* name : {"SUDO_UID", "PKEXEC_UID"}) {
        bool ok = false;
        const long uid = qEnvironmentVariable(name).toLong(&ok);
        if (ok && uid > 0 && uid < 0x7fffffff)
            return uid;
    }
    return -1;
}

}  // namespace

const char* const kRootVariable = "QUILLON_SETUP_ROOT";

void PrepareChildProcess(QProcess& process, const QString& program, const QStringList& args)
{
    process.setProgram(program);
    process.setArguments(args);
    process.setWorkingDirectory(QFileInfo(program).absolutePath());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QString::fromLatin1(kRootVariable));
    process.setProcessEnvironment(env);
}

SystemHooks& Hooks()
{
    static SystemHooks hooks = RealHooks();
    return hooks;
}

void ResetHooks()
{
    Hooks() = RealHooks();
}

SystemLayout CurrentLayout()
{
    SystemLayout l;
    const QString root = EnvPath(kRootVariable, QString());
    const QString home = EnvPath("HOME", QDir::homePath());
    const QString dataHome = EnvPath("XDG_DATA_HOME", home + QStringLiteral("/.local/share"));
    const QString configHome = EnvPath("XDG_CONFIG_HOME", home + QStringLiteral("/.config"));
    l.systemInstall = Hooks().effectiveUid() == 0;
    if (l.systemInstall) {
        l.installBase = root + QStringLiteral("/opt");
        l.menuDir = root + QStringLiteral("/usr/local/share/applications");
        l.autostartDir = root + QStringLiteral("/etc/xdg/autostart");
        l.registryFile = root + QStringLiteral("/var/lib/quillon-setup/registry.json");
        l.lockDir = root + QStringLiteral("/run/quillon-setup");
        l.iconThemeDir = root + QStringLiteral("/usr/local/share/icons/hicolor");
    } else {
        l.installBase = dataHome;
        l.menuDir = dataHome + QStringLiteral("/applications");
        l.autostartDir = configHome + QStringLiteral("/autostart");
        l.registryFile = dataHome + QStringLiteral("/quillon-setup/registry.json");
        l.iconThemeDir = dataHome + QStringLiteral("/icons/hicolor");
        // Without a runtime folder the lock lies in the user's own data folder: a name in /tmp
        // could be taken by another user first.
        l.lockDir = EnvPath("XDG_RUNTIME_DIR", dataHome + QStringLiteral("/quillon-setup"));
    }
    l.toolDir = root + QStringLiteral("/usr/bin");
    l.managerDataDirs << dataHome + QStringLiteral("/Quillon");
    const long invoker = l.systemInstall ? InvokingUid() : -1;
    l.invokingUid = invoker;
    const QString invokerHome = invoker > 0 ? Hooks().userHome(static_cast<uid_t>(invoker)) : QString();
    if (QDir::isAbsolutePath(invokerHome)) {
        // sudo keeps root's own XDG variables or none: the invoking user's own files tell.
        const QString h = QDir::cleanPath(invokerHome);
        const QString desktop = DesktopFromUserDirs(h + QStringLiteral("/.config"), h);
        l.desktopDir = desktop.isEmpty() ? h + QStringLiteral("/Desktop") : desktop;
        l.desktopOwner = invoker;
        l.managerDataDirs << h + QStringLiteral("/.local/share/Quillon");
        l.managerDataDirs.removeDuplicates();
        return l;
    }
    QString desktop = EnvPath("XDG_DESKTOP_DIR", QString());
    if (desktop.isEmpty())
        desktop = DesktopFromUserDirs(configHome, home);
    l.desktopDir = desktop.isEmpty() ? home + QStringLiteral("/Desktop") : desktop;
    return l;
}

}  // namespace setupsys
