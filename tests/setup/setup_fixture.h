// A temporary machine for Setup: a root folder for the system folders, a home with its XDG
// folders, an install medium, and hooks that record message boxes, process starts and waits.
#pragma once

#include "setup/setup_procs.h"
#include "setup/setup_state.h"
#include "setup/sys/manager_channel.h"
#include "setup/sys/registry_store.h"
#include "setup/sys/system_hooks.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

// The registry keys Setup writes: the manager's start entry and the package's removal entry.
inline const QString kRun =
    QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run");
inline const QString kUninstall =
    QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\KRC7X");

// Makes `path` unchangeable for one test: immutable as root (whom no mode stops), else a mode
// without write rights (a file's own mode does not keep its folder from removing it: folders
// only). Put back when it ends.
class Unchangeable {
public:
    explicit Unchangeable(QString path) : path_(std::move(path))
    {
        if (::geteuid() == 0) {
            immutable_ = SetFlag(true);
        } else {
            ok_ = QFile::setPermissions(path_, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                                                   QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
        }
        ok_ = ok_ || immutable_;
    }
    ~Unchangeable()
    {
        if (immutable_)
            (void)SetFlag(false);
        else if (ok_)
            (void)QFile::setPermissions(path_, QFile::Permissions(0x7755));
    }
    Unchangeable(const Unchangeable&) = delete;
    Unchangeable& operator=(const Unchangeable&) = delete;
    [[nodiscard]] bool ok() const { return ok_; }

private:
    bool SetFlag(bool on) const
    {
        const int fd = ::open(QFile::encodeName(path_).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0)
            return false;
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        ::close(fd);
        return done;
    }
    QString path_;
    bool immutable_ = false;
    bool ok_ = false;
};

// SIGTERM through the handle the real process table took, for tests that let only their own
// child be signalled.
inline bool SignalHeld(const setupsys::HeldProcess& process)
{
    return setupsys::RealProcessTable().sendTerminate(process);
}

class SetupMachine : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        root = tmp.path() + QStringLiteral("/root");
        home = tmp.path() + QStringLiteral("/home");
        medium = tmp.path() + QStringLiteral("/medium/");
        for (const QString& d : {root, home + QStringLiteral("/Desktop"), medium + QStringLiteral("Application"),
                                 tmp.path() + QStringLiteral("/runtime")})
            QDir().mkpath(d);
        saved = {"QUILLON_SETUP_ROOT", "HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_DESKTOP_DIR",
                 "XDG_RUNTIME_DIR", "HARNOCK_LOG", "SUDO_UID", "PKEXEC_UID"};
        for (const char* name : saved)
            savedValues.push_back(qgetenv(name));
        qputenv("QUILLON_SETUP_ROOT", root.toUtf8());
        qputenv("HOME", home.toUtf8());
        qputenv("XDG_DATA_HOME", (home + QStringLiteral("/.local/share")).toUtf8());
        qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/.config")).toUtf8());
        qputenv("XDG_DESKTOP_DIR", (home + QStringLiteral("/Desktop")).toUtf8());
        qputenv("XDG_RUNTIME_DIR", (tmp.path() + QStringLiteral("/runtime")).toUtf8());
        harnockLog = tmp.path() + QStringLiteral("/harnock.log");
        qputenv("HARNOCK_LOG", harnockLog.toUtf8());
        qunsetenv("SUDO_UID");
        qunsetenv("PKEXEC_UID");

        setupsys::SystemHooks& h = setupsys::Hooks();
        h.messageBox = [this](const QString& caption, const QString& text) { boxes.push_back({caption, text}); };
        h.printLine = [this](const QString& line) { printed << line; };
        // Programs run to their end here, so what they record is there when the call returns.
        h.startProcess = [this](const QString& program, const QStringList& args) {
            started.push_back({program, args});
            QProcess p;
            p.start(program, args);
            return p.waitForStarted() && p.waitForFinished();
        };
        // A program started for a user is recorded with the account it would run as.
        h.startAs = [this](const QString& program, const QStringList& args, const setupsys::LaunchAccount& account,
                           QString*) {
            started.push_back({program, args});
            accounts.push_back(account);
            return true;
        };
        h.sleep = [this](int ms) { slept += ms; };
        h.effectiveUid = [this] { return uid; };
        // The user who runs the tests has the test's home; any other user the invoker's.
        h.userHome = [this](uid_t user) { return user == ::getuid() ? home : tmp.path() + QStringLiteral("/invoker"); };
        h.osVersion = {};
        h.wow64Process = false;
        setupsys::Processes().executable = [](pid_t) { return QString(); };
        // A process runs the file its executable's path names now.
        setupsys::Processes().executableId = [](pid_t pid, dev_t* dev, ino_t* ino) {
            struct stat st {};
            const QString exe = setupsys::Processes().executable(pid);
            if (exe.isEmpty() || ::stat(QFile::encodeName(exe).constData(), &st) != 0)
                return false;
            *dev = st.st_dev;
            *ino = st.st_ino;
            return true;
        };
        // Any process is held by a handle of its own (one the test may close), and has ended
        // once it runs nothing.
        setupsys::Processes().openHandle = [](pid_t) { return ::open("/dev/null", O_RDONLY | O_CLOEXEC); };
        setupsys::Processes().ended = [](const setupsys::HeldProcess& p) {
            return setupsys::Processes().executable(p.pid).isEmpty();
        };
        setupsys::Processes().sendTerminate = [](const setupsys::HeldProcess&) { return false; };
        setupsys::Processes().allProcesses = [] { return std::vector<pid_t>(); };
        setupsys::Processes().runtimeDirs = [](pid_t) { return QStringList(); };
        // Every process is the test's own user's, and started at no known time.
        setupsys::Processes().ownerUid = [](pid_t) { return static_cast<long>(::geteuid()); };
        setupsys::Processes().startTime = [](pid_t) { return -1LL; };
        // No process is stopped, and every one may write the disks.
        setupsys::Processes().stopped = [](pid_t) { return false; };
        setupsys::Processes().mayWriteDisks = [](pid_t) { return true; };
        g_isNT6 = 0;
        g_isWow64 = 0;
        g_launchManager = 0;
        g_setupModulePath = medium + QStringLiteral("Setup");
        MakeMedium();
    }

    void TearDown() override
    {
        setupsys::ResetHooks();
        setupsys::ResetProcesses();
        g_isNT6 = 0;
        g_isWow64 = 0;
        g_setupModulePath.clear();
        for (size_t i = 0; i < saved.size(); ++i) {
            if (savedValues[i].isNull())
                qunsetenv(saved[i]);
            else
                qputenv(saved[i], savedValues[i]);
        }
    }

public:
    static void Write(const QString& path, const QByteArray& data, bool exec = false)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
        f.write(data);
        f.close();
        f.setPermissions(exec ? QFile::Permissions(0x7755) : QFile::Permissions(0x6644));
    }
    static QByteArray Read(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // `text` as UTF-16 in the byte order `little` tells, after its byte order mark.
    static QByteArray Utf16(const QString& text, bool little)
    {
        QByteArray bytes = little ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF");
        for (const QChar ch : text) {
            const char lo = static_cast<char>(ch.unicode() & 0xff);
            const char hi = static_cast<char>(ch.unicode() >> 8);
            bytes.append(little ? lo : hi);
            bytes.append(little ? hi : lo);
        }
        return bytes;
    }

protected:
    // The medium: Setup, its texts, setup.ini, the manager, three of the seven pictures and
    // the service installer, which records its arguments.
    void MakeMedium()
    {
        Write(medium + QStringLiteral("Setup"), "#!/bin/sh\nexit 0\n", true);
        for (const char* lang : {"ENU", "CHT", "CHS", "JPN"}) {
            const QString name = QStringLiteral("Setup%1.json").arg(QLatin1String(lang));
            QFile::copy(QStringLiteral(SETUP_LANG_DIR "/") + name, medium + name);
        }
        Write(medium + QStringLiteral("setup.ini"),
              "[Customized_Setting]\nAPPFolderName=KRC7X\nAPPFileName=Quillon\n[Startup]\n"
              "AppName=Vexmoor Stavenor\nCompanyName=Vexmoor Technology Corp.\nVersion=1.00.00\n");
        Write(medium + QStringLiteral("Application/Quillon"), "#!/bin/sh\nexit 0\n", true);
        for (const char* pic : {"center.gif", "Company.bmp", "Raidlogo.png"})
            Write(medium + QStringLiteral("Application/") + QLatin1String(pic), "picture");
        Write(medium + QStringLiteral("Application/Harnock"), "#!/bin/sh\necho \"$@\" >> \"$HARNOCK_LOG\"\n", true);
    }

    // An empty root folder and a medium as SetUp made them.
    void FreshRootAndMedium()
    {
        QDir(root).removeRecursively();
        QDir().mkpath(root);
        ASSERT_TRUE(QDir(medium).removeRecursively());
        QDir().mkpath(medium + QStringLiteral("Application"));
        MakeMedium();
    }

    // Every file and link below `dir`, relative to it, with the medium and tmp files left out.
    static std::set<std::string> Tree(const QString& dir)
    {
        std::set<std::string> out;
        QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext())
            out.insert(QDir(dir).relativeFilePath(it.next()).toStdString());
        return out;
    }

    // Every entry below `dir` (files, folders, links, not followed), relative to it.
    static std::set<std::string> Entries(const QString& dir)
    {
        std::set<std::string> out;
        QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            out.insert(QDir(dir).relativeFilePath(it.next()).toStdString());
        return out;
    }

    QStringList HarnockCalls() const
    {
        return QString::fromUtf8(Read(harnockLog)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    bool Install()
    {
        SetupConfig c;
        if (!ReadSetupConfig(medium, &c)) {
            ReportConfigError(c);
            return false;
        }
        return InstallPackage(medium, c);
    }
    bool Uninstall()
    {
        SetupConfig c;
        if (!ReadSetupConfig(installDir() + QStringLiteral("/Uninstall/"), &c))
            return false;
        return UninstallPackage(c);
    }
    QString installDir() const
    {
        return uid == 0 ? root + QStringLiteral("/opt/KRC7X") : home + QStringLiteral("/.local/share/KRC7X");
    }
    // The registry store of the installation `uid` makes: the system's or the user's.
    QString RegistryFile() const
    {
        return uid == 0 ? root + QStringLiteral("/var/lib/quillon-setup/registry.json")
                        : home + QStringLiteral("/.local/share/quillon-setup/registry.json");
    }
    setupsys::RegistryStore Store() const { return setupsys::RegistryStore(RegistryFile()); }

    QTemporaryDir tmp;
    QString root, home, medium, harnockLog;
    uid_t uid = 0;
    std::vector<std::pair<QString, QString>> boxes;
    QStringList printed;  // lines told on standard output
    std::vector<std::pair<QString, QStringList>> started;
    std::vector<setupsys::LaunchAccount> accounts;  // of the programs started for a user
    int slept = 0;

private:
    std::vector<const char*> saved;
    std::vector<QByteArray> savedValues;
};
