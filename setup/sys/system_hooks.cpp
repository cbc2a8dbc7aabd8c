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

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace setupsys {

const char* const kRootVariable = "QUILLON_SETUP_ROOT";

namespace {

void StderrMessage(const QString& caption, const QString& text)
{
    std::fprintf(stderr, "%s: %s\n", qPrintable(caption), qPrintable(text));
}

// QUILLON_SETUP_ROOT as a system install may use it: "" when it is not set; else the folder when
// it and every folder above it are root's and nobody else may write them (a sticky folder such
// as /tmp may be written by others: they cannot rename or remove what root has in it), else ""
// with `why`.
QString SetupRoot(QString* why)
{
    const QString v = qEnvironmentVariable(kRootVariable);
    if (v.isEmpty())
        return QString();
    const QString clean = QDir::cleanPath(v);
    if (!QDir::isAbsolutePath(clean)) {
        *why = QStringLiteral("%1=%2 is no absolute path").arg(QLatin1String(kRootVariable), v);
        return QString();
    }
    if (Hooks().effectiveUid() != 0)
        return clean == QLatin1String("/") ? QString() : clean;
    UniqueFd fd(::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    QString at;
    const QStringList parts = clean.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (int i = 0; fd.valid() && i <= parts.size(); ++i) {
        struct stat st {};
        const bool last = i == parts.size();
        if (::fstat(fd.get(), &st) != 0 || (st.st_uid != 0 && st.st_uid != ::geteuid()) ||
            ((st.st_mode & (S_IWGRP | S_IWOTH)) && (last || !(st.st_mode & S_ISVTX)))) {
            *why = QStringLiteral("%1=%2 is not used: %3 is not a folder of root's that only root may write. Setup "
                                  "has changed nothing.")
                       .arg(QLatin1String(kRootVariable), v, at.isEmpty() ? QStringLiteral("/") : at);
            return QString();
        }
        if (last)
            return clean == QLatin1String("/") ? QString() : clean;
        at += QLatin1Char('/') + parts[i];
        fd.reset(::openat(fd.get(), QFile::encodeName(parts[i]).constData(),
                          O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    }
    *why = QStringLiteral("%1=%2 is not used: %3 is a symbolic link, no folder or cannot be opened. Setup has "
                          "changed nothing.")
               .arg(QLatin1String(kRootVariable), v, at);
    return QString();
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
        if (!pw || !pw->pw_dir || pw->pw_dir[0] != '/')
            return QString();
        // A moved machine moves its homes with it.
        QString why;
        return SetupRoot(&why) + QDir::cleanPath(QFile::decodeName(pw->pw_dir));
    };
    h.step = [](const char*) {};
    return h;
}

QString EnvPath(const char* name, const QString& fallback)
{
    const QString v = qEnvironmentVariable(name);
    return QDir::isAbsolutePath(v) ? QDir::cleanPath(v) : fallback;
}

// XDG_DESKTOP_DIR of the bytes of a user-dirs.dirs, with $HOME as `home`; "" when it names none.
QString DesktopFromUserDirs(const QByteArray& bytes, const QString& home)
{
    QString desktop;
    // user-dirs.dirs holds lines such as XDG_DESKTOP_DIR="$HOME/Desktop".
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
    return desktop;
}

// The desktop folder that user-dirs.dirs in `configHome` names; read without blocking and, for
// a user `uid` (-1: Setup's own user's environment), reached as WriteFileForUser reaches that
// user's folders: what cannot be read so names no folder.
QString DesktopOfUserDirs(const QString& configHome, const QString& home, long uid)
{
    QByteArray bytes;
    QString why;
    const QString name = QStringLiteral("user-dirs.dirs");
    const DataFileRead read = uid < 0 ? ReadDataFile(configHome + QLatin1Char('/') + name, 65535, &bytes, &why)
                                      : ReadFileForUser(configHome, name, static_cast<uid_t>(uid), 65535, &bytes);
    return read == DataFileRead::Read ? DesktopFromUserDirs(bytes, home) : QString();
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
    l.systemInstall = Hooks().effectiveUid() == 0;
    const QString root = SetupRoot(&l.error);
    l.toolDir = root + QStringLiteral("/usr/bin");
    if (l.systemInstall) {
        l.installBase = root + QStringLiteral("/opt");
        l.menuDir = root + QStringLiteral("/usr/local/share/applications");
        l.autostartDir = root + QStringLiteral("/etc/xdg/autostart");
        l.registryFile = root + QStringLiteral("/var/lib/quillon-setup/registry.json");
        l.lockDir = root + QStringLiteral("/run/quillon-setup");
        l.iconThemeDir = root + QStringLiteral("/usr/local/share/icons/hicolor");
        // The environment may be the invoking user's (sudo -E, su -m): the homes come from the
        // user database, root's own of the real uid.
        const uid_t self = ::getuid();
        const QString own = QDir::cleanPath(Hooks().userHome(self));
        if (QDir::isAbsolutePath(own))
            l.managerDataDirs << own + QStringLiteral("/.local/share/Quillon");
        const long invoker = InvokingUid();
        l.invokingUid = invoker;
        const QString invokerHome = invoker > 0 ? Hooks().userHome(static_cast<uid_t>(invoker)) : QString();
        if (QDir::isAbsolutePath(invokerHome)) {
            const QString h = QDir::cleanPath(invokerHome);
            const QString desktop = DesktopOfUserDirs(h + QStringLiteral("/.config"), h, invoker);
            l.desktopDir = desktop.isEmpty() ? h + QStringLiteral("/Desktop") : desktop;
            l.desktopOwner = invoker;
            l.managerDataDirs << h + QStringLiteral("/.local/share/Quillon");
            l.managerDataDirs.removeDuplicates();
        } else if (QDir::isAbsolutePath(own)) {
            const QString desktop = DesktopOfUserDirs(own + QStringLiteral("/.config"), own, static_cast<long>(self));
            l.desktopDir = desktop.isEmpty() ? own + QStringLiteral("/Desktop") : desktop;
        }
        return l;
    }
    const QString home = EnvPath("HOME", QDir::homePath());
    const QString dataHome = EnvPath("XDG_DATA_HOME", home + QStringLiteral("/.local/share"));
    const QString configHome = EnvPath("XDG_CONFIG_HOME", home + QStringLiteral("/.config"));
    l.installBase = dataHome;
    l.menuDir = dataHome + QStringLiteral("/applications");
    l.autostartDir = configHome + QStringLiteral("/autostart");
    l.registryFile = dataHome + QStringLiteral("/quillon-setup/registry.json");
    l.iconThemeDir = dataHome + QStringLiteral("/icons/hicolor");
    // Without a runtime folder the lock lies in the user's own data folder: a name in /tmp
    // could be taken by another user first.
    l.lockDir = EnvPath("XDG_RUNTIME_DIR", dataHome + QStringLiteral("/quillon-setup"));
    l.managerDataDirs << dataHome + QStringLiteral("/Quillon");
    QString desktop = EnvPath("XDG_DESKTOP_DIR", QString());
    if (desktop.isEmpty())
        desktop = DesktopOfUserDirs(configHome, home, -1);
    l.desktopDir = desktop.isEmpty() ? home + QStringLiteral("/Desktop") : desktop;
    return l;
}

}  // namespace setupsys
