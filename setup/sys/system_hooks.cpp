#include "setup/sys/system_hooks.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <chrono>
#include <cstdio>
#include <thread>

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
    h.startProcess = [](const QString& program, const QStringList& args) {
        if (!QDir::isAbsolutePath(program))
            return false;
        return QProcess::startDetached(program, args);
    };
    h.sleep = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
    h.effectiveUid = [] { return geteuid(); };
    return h;
}

QString EnvPath(const char* name, const QString& fallback)
{
    const QString v = qEnvironmentVariable(name);
    return QDir::isAbsolutePath(v) ? QDir::cleanPath(v) : fallback;
}

}  // namespace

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
    const QString root = EnvPath("QUILLON_SETUP_ROOT", QString());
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
    } else {
        l.installBase = dataHome;
        l.menuDir = dataHome + QStringLiteral("/applications");
        l.autostartDir = configHome + QStringLiteral("/autostart");
        l.registryFile = dataHome + QStringLiteral("/quillon-setup/registry.json");
        l.lockDir = EnvPath("XDG_RUNTIME_DIR", QStringLiteral("/tmp/quillon-setup-%1").arg(Hooks().effectiveUid()));
    }
    QString desktop = EnvPath("XDG_DESKTOP_DIR", QString());
    if (desktop.isEmpty()) {
        // user-dirs.dirs holds lines such as XDG_DESKTOP_DIR="$HOME/Desktop".
        QFile dirs(configHome + QStringLiteral("/user-dirs.dirs"));
        if (dirs.open(QIODevice::ReadOnly) && dirs.size() < 65536) {
            const QStringList lines = QString::fromUtf8(dirs.readAll()).split(QLatin1Char('\n'));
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
    }
    l.desktopDir = desktop.isEmpty() ? home + QStringLiteral("/Desktop") : desktop;
    return l;
}

}  // namespace setupsys
