// The real Setup program run as a child process on a temporary machine: what only the whole
// program shows (its exit code, its lock, the path the system reports for it). A child that does
// not end in time is killed and the test fails, so a Setup that hangs never holds the suite.
#include "setup_fixture.h"
#include "throwaway_user.h"

#include "../support/full_disk.h"
#include "../support/open_watch.h"
#include "../support/virtual_display.h"

#include "setup/setup_app.h"
#include "setup/setup_dlg.h"
#include "setup/sys/language_table.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QImage>
#include <QStandardPaths>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <csignal>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <dirent.h>
#include <grp.h>
#include <linux/keyctl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <xcb/xcb.h>

namespace {

class SetupProgram : public SetupMachine {
protected:
    void SetUp() override
    {
        SetupMachine::SetUp();
        // The child installs as who really runs it: for the whole system as root, else per user.
        uid = ::geteuid();
        UseRealSetup();
    }
    // The medium's Setup is the real program.
    void UseRealSetup()
    {
        QFile::remove(medium + QStringLiteral("Setup"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(SETUP_PROGRAM), medium + QStringLiteral("Setup")));
        ASSERT_TRUE(QFile::setPermissions(medium + QStringLiteral("Setup"), QFile::Permissions(0x7755)));
    }

    struct Run {
        int exitCode = -1;  // -1: it did not end in time and was killed, or was killed
        std::string err;
        std::string out;
        bool killed = false;  // ended by a signal
    };
    // Runs `program` with `args` and waits up to 30 s for it to end.
    static Run RunSetup(const QString& program, const QStringList& args)
    {
        QProcess p;
        p.setProgram(program);
        p.setArguments(args);
        p.start();
        Run run;
        if (!p.waitForStarted(30000))
            return run;
        if (!p.waitForFinished(30000)) {
            p.kill();
            p.waitForFinished(30000);
            run.err = "did not end within 30 s";
            return run;
        }
        run.err = QString::fromLocal8Bit(p.readAllStandardError()).toStdString();
        run.out = QString::fromLocal8Bit(p.readAllStandardOutput()).toStdString();
        run.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        run.killed = p.exitStatus() == QProcess::CrashExit;
        return run;
    }
};

// A FIFO as setup.ini or as the language table: the silent runs end at once with a failure that
// names it, change nothing, and the next Setup is not locked out.
TEST_F(SetupProgram, AFifoForItsFilesEndsItAtOnce)
{
    for (const char* file : {"setup.ini", "SetupENU.json"}) {
        for (const QStringList& args : {QStringList{QStringLiteral("s")},
                                        QStringList{QStringLiteral("delpkg"), QStringLiteral("s")}}) {
            SCOPED_TRACE(std::string(file) + " with \"" + args.join(' ').toStdString() + "\"");
            const QString fifo = medium + QLatin1String(file);
            const QByteArray original = Read(fifo);
            ASSERT_TRUE(QFile::remove(fifo));
            ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
            const std::set<std::string> homeBefore = Entries(home);
            const bool ini = QLatin1String(file) == QLatin1String("setup.ini");
            const Run run = RunSetup(medium + QStringLiteral("Setup"), args);
            // The removal without a window needs no language table, and here finds nothing to
            // remove: it says so and fails.
            EXPECT_EQ(run.exitCode, 1) << run.err;
            if (ini || args.size() == 1)
                EXPECT_NE(run.err.find(fifo.toStdString()), std::string::npos) << run.err;
            else
                EXPECT_NE(run.err.find("Setup has removed nothing"), std::string::npos) << run.err;
            EXPECT_FALSE(QFileInfo::exists(installDir()));
            EXPECT_EQ(Entries(home), homeBefore);
            ASSERT_TRUE(QFile::remove(fifo));
            Write(fifo, original);
            // The lock went with the program.
            const Run next = RunSetup(medium + QStringLiteral("Setup"), {QStringLiteral("s")});
            EXPECT_EQ(next.exitCode, 0) << next.err;
            EXPECT_TRUE(QFileInfo::exists(installDir() + QStringLiteral("/Quillon")));
            const Run removal =
                RunSetup(installDir() + QStringLiteral("/Uninstall/Setup"), {QStringLiteral("delpkg"), QStringLiteral("s")});
            EXPECT_EQ(removal.exitCode, 0) << removal.err;
            QDir(installDir()).removeRecursively();
        }
    }
}

// The installed uninstaller, run as the menu's uninstall entry runs it, removes its installation
// when the program folder is reached through a link (/opt and the user's data folder on another
// volume): the system reports the running program by its resolved path.
TEST_F(SetupProgram, TheInstalledUninstallerRemovesThroughALinkedFolder)
{
    for (const QString& link : {root + QStringLiteral("/opt"), home + QStringLiteral("/.local/share")}) {
        const QString volume = tmp.path() + QStringLiteral("/volume") + QString::number(link.size());
        ASSERT_TRUE(QDir().mkpath(volume));
        ASSERT_TRUE(QDir().mkpath(QFileInfo(link).absolutePath()));
        ASSERT_TRUE(QFile::link(volume, link));
    }
    const Run install = RunSetup(medium + QStringLiteral("Setup"), {QStringLiteral("s")});
    ASSERT_EQ(install.exitCode, 0) << install.err;
    const QString manager = installDir() + QStringLiteral("/Quillon");
    ASSERT_TRUE(QFileInfo::exists(manager));
    ASSERT_NE(QFileInfo(manager).canonicalFilePath(), manager) << "the install folder goes through no link";
    const Run removal =
        RunSetup(installDir() + QStringLiteral("/Uninstall/Setup"), {QStringLiteral("delpkg"), QStringLiteral("s")});
    EXPECT_EQ(removal.exitCode, 0) << removal.err;
    EXPECT_EQ(removal.err.find("belongs to the installation"), std::string::npos) << removal.err;
    EXPECT_FALSE(QFileInfo::exists(manager));
    EXPECT_FALSE(Store().keyExists(kUninstall));
}

// A removal step that fails in turn: the removal goes on with the others, ends with exit 1 and
// names what stays; while a program file stays its uninstall entry stays too, so the removal can
// be run again, and it then finishes the work.
TEST_F(SetupProgram, ARemovalThatLeavesSomethingNamesItAndFails)
{
    const QString manager = installDir() + QStringLiteral("/Quillon");
    const QString autostart = uid == 0 ? root + QStringLiteral("/etc/xdg/autostart")
                                       : home + QStringLiteral("/.config/autostart");
    const QString registryDir = QFileInfo(RegistryFile()).absolutePath();
    const struct {
        const char* what;
        QString unchangeable;  // made unchangeable before the removal
        QString stays;         // what the removal must name
        bool keepsUninstallEntry;
    } cases[] = {
        {"manager", manager, manager, true},
        // Found before anything is removed: named, and nothing goes.
        {"program folder", installDir(), installDir(), true},
        {"registry folder", registryDir, registryDir, true},
        // Anything that stays keeps the uninstall entry, so that the removal can be run again.
        {"autostart folder", autostart, autostart + QStringLiteral("/Vexmoor Stavenor.desktop"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.unchangeable == manager && uid != 0)
            continue;  // without root a file's own mode does not keep it: its folder's case covers it
        const Run install = RunSetup(medium + QStringLiteral("Setup"), {QStringLiteral("s")});
        ASSERT_EQ(install.exitCode, 0) << install.err;
        const QString uninstaller = installDir() + QStringLiteral("/Uninstall/Setup");
        {
            Unchangeable lock(c.unchangeable);
            ASSERT_TRUE(lock.ok());
            const Run removal = RunSetup(uninstaller, {QStringLiteral("delpkg"), QStringLiteral("s")});
            EXPECT_EQ(removal.exitCode, 1) << removal.err;
            EXPECT_NE(removal.err.find(c.stays.toStdString()), std::string::npos) << removal.err;
            EXPECT_EQ(Store().keyExists(kUninstall), c.keepsUninstallEntry);
        }
        // Nothing in the way: the next removal removes the rest.
        const Run again = RunSetup(uninstaller, {QStringLiteral("delpkg"), QStringLiteral("s")});
        EXPECT_EQ(again.exitCode, 0) << again.err;
        EXPECT_FALSE(QFileInfo::exists(manager));
        EXPECT_FALSE(Store().keyExists(kUninstall));
        EXPECT_TRUE(Store().valueNames(kRun).isEmpty());
        QDir(installDir()).removeRecursively();
    }
}

// A registry store on a full file system: the uninstall entry and the Run value cannot go, and
// the removal says so instead of reporting success.
TEST_F(SetupProgram, ARemovalOnAFullRegistryFolderFails)
{
    testsupport::FullDisk disk("1m");
    if (!disk.Mounted())
        GTEST_SKIP() << "no full file system for this test: " << disk.Why();
    const QString registryDir = QFileInfo(RegistryFile()).absolutePath();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(registryDir).absolutePath()));
    ASSERT_TRUE(QFile::link(disk.Path(), registryDir));
    const Run install = RunSetup(medium + QStringLiteral("Setup"), {QStringLiteral("s")});
    ASSERT_EQ(install.exitCode, 0) << install.err;
    ASSERT_TRUE(disk.Fill());
    const Run removal =
        RunSetup(installDir() + QStringLiteral("/Uninstall/Setup"), {QStringLiteral("delpkg"), QStringLiteral("s")});
    EXPECT_EQ(removal.exitCode, 1) << removal.err;
    EXPECT_NE(removal.err.find("registry"), std::string::npos) << removal.err;
    EXPECT_TRUE(Store().keyExists(kUninstall));
    disk.Free();
}

// Every file of ours below `dir` that a cut-short write leaves: ".NAME.XXXXXX" and the registry
// store's "registry.json.XXXXXX".
std::set<std::string> Temporaries(const QString& dir)
{
    std::set<std::string> out;
    const QRegularExpression temp(QStringLiteral("^(\\..+|registry\\.json)\\.[A-Za-z0-9]{6}$"));
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (temp.match(QFileInfo(path).fileName()).hasMatch())
            out.insert(path.toStdString());
    }
    return out;
}

// Setup killed at counted steps of an installation (first or over an older one) and of a removal:
// the next run leaves no temporary, makes the installation whole (or removes it whole) and says
// that the last run was cut short when that run had begun its work.
TEST_F(SetupProgram, AKilledRunIsRepairedAndToldByTheNext)
{
    const QString setup = medium + QStringLiteral("Setup");
    const QString uninstaller = installDir() + QStringLiteral("/Uninstall/Setup");
    const QString journal = installDir() + QStringLiteral("/Uninstall/Setup.run");
    const auto runKilledAt = [&](const QString& program, const QStringList& args, int step) {
        qputenv("QUILLON_SETUP_KILL_AT", QByteArray::number(step));
        const Run run = RunSetup(program, args);
        qunsetenv("QUILLON_SETUP_KILL_AT");
        return run;
    };
    const auto whole = [&] {
        return QFileInfo::exists(installDir() + QStringLiteral("/Quillon")) && Store().keyExists(kUninstall) &&
               QFileInfo::exists(uninstaller) && Temporaries(tmp.path()).empty();
    };
    int kills = 0;
    for (const bool over : {false, true}) {
        for (int step = 1; step <= 60; step += 7) {
            SCOPED_TRACE((over ? "install over another, step " : "first install, step ") + std::to_string(step));
            QDir(root).removeRecursively();
            QDir(home + QStringLiteral("/.local")).removeRecursively();
            QDir(home + QStringLiteral("/.config")).removeRecursively();
            QDir().mkpath(root);
            if (over) {
                ASSERT_EQ(RunSetup(setup, {QStringLiteral("s")}).exitCode, 0);
            }
            const Run cut = runKilledAt(setup, {QStringLiteral("s")}, step);
            if (!cut.killed)
                break;  // the run has fewer steps
            ++kills;
            const bool begun = QFileInfo::exists(journal);
            const Run next = RunSetup(setup, {QStringLiteral("s")});
            EXPECT_EQ(next.exitCode, 0) << next.err;
            EXPECT_EQ(next.out.find("cut short") != std::string::npos, begun) << next.out;
            EXPECT_TRUE(whole());
            EXPECT_TRUE(Temporaries(tmp.path()).empty());
            EXPECT_FALSE(QFileInfo::exists(journal));
        }
    }
    for (int step = 2; step <= 40; step += 5) {
        SCOPED_TRACE("removal, step " + std::to_string(step));
        QDir(root).removeRecursively();
        QDir().mkpath(root);
        ASSERT_EQ(RunSetup(setup, {QStringLiteral("s")}).exitCode, 0);
        const Run cut = runKilledAt(uninstaller, {QStringLiteral("delpkg"), QStringLiteral("s")}, step);
        if (!cut.killed)
            break;
        ++kills;
        const bool begun = QFileInfo::exists(journal);
        const Run next = RunSetup(uninstaller, {QStringLiteral("delpkg"), QStringLiteral("s")});
        EXPECT_EQ(next.exitCode, 0) << next.err;
        EXPECT_EQ(next.out.find("cut short") != std::string::npos, begun) << next.out;
        EXPECT_FALSE(QFileInfo::exists(installDir() + QStringLiteral("/Quillon")));
        EXPECT_FALSE(Store().keyExists(kUninstall));
        EXPECT_TRUE(Temporaries(tmp.path()).empty());
        EXPECT_FALSE(QFileInfo::exists(journal));
    }
    EXPECT_GT(kills, 20);
}

// Every regular file below `dir` whose bytes hold `secret`.
QStringList FilesHolding(const QString& dir, const QByteArray& secret)
{
    QStringList out;
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!QFileInfo(path).isSymLink() && SetupMachine::Read(path).contains(secret))
            out << path;
    }
    return out;
}

// Root running Setup through sudo with what the invoking user controls: a medium in their own
// folder with a link at one of its levels to files only root may read, their environment (a
// data folder that is a link), a moved root folder of theirs, a medium that names another
// product's folder for a removal. Each run refuses or keeps to what Setup installed: nothing
// only root could read is installed, nothing outside the user's own folders and Setup's own
// installation is removed, and a refusal names what it refused.
TEST_F(SetupProgram, WhatTheInvokingUserControlsNeverSteersRoot)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user: these are root's runs for another user";
    const QByteArray secretBytes = "root's secret 5f1c";
    const QString vault = tmp.path() + QStringLiteral("/vault");  // only root may read it
    Write(vault + QStringLiteral("/secret.key"), "#!/bin/sh\n# " + secretBytes + "\n", true);
    Write(vault + QStringLiteral("/secret.ini"), "[Customized_Setting]\nAPPFileName=secret.key\n; " + secretBytes + "\n");
    Write(vault + QStringLiteral("/center.gif"), secretBytes);
    for (const char* f : {"/secret.key", "/secret.ini", "/center.gif"})
        ASSERT_TRUE(QFile::setPermissions(vault + QLatin1String(f), QFile::ReadOwner | QFile::ExeOwner));
    ASSERT_TRUE(QFile::setPermissions(vault, QFile::ReadOwner | QFile::ExeOwner));
    const QString app = medium + QStringLiteral("Application");
    const QString setup = medium + QStringLiteral("Setup");
    const QString other = root + QStringLiteral("/opt/otherprod");
    const QString elsewhere = tmp.path() + QStringLiteral("/elsewhere");
    const auto theirs = [](const QString& path) { ASSERT_EQ(::lchown(QFile::encodeName(path).constData(), 4242, 4242), 0); };
    // The medium's folders theirs: what they hold is theirs, whoever owns it.
    const auto theirFolders = [&] {
        for (const QString& mine : {QDir::cleanPath(medium), app})
            theirs(mine);
    };
    const auto relink = [](const QString& target, const QString& link) {
        QFile::remove(link);
        QDir(link).removeRecursively();
        ASSERT_TRUE(QFile::link(target, link));
    };
    const struct {
        const char* what;
        std::function<void()> make;
        QStringList args;
        int exitCode;
        const char* says;        // in standard error; nullptr: nothing asked
        std::function<void()> check;
    } cases[] = {
        {"their setup.ini in root's medium (control)", [] {}, {QStringLiteral("s")}, 0, nullptr, [] {}},
        {"their folders holding root's programs", [&] { theirFolders(); }, {QStringLiteral("s")}, 1,
         "takes no program", [] {}},
        {"their Application folder a link", [&] { theirFolders(); relink(vault, app); }, {QStringLiteral("s")}, 1,
         "symbolic link", [] {}},
        {"their picture a link", [&] {
             theirFolders();
             relink(vault + QStringLiteral("/center.gif"), app + QStringLiteral("/center.gif"));
         }, {QStringLiteral("s")}, 1, "takes no program", [] {}},
        {"their setup.ini a link", [&] { relink(vault + QStringLiteral("/secret.ini"), medium + QStringLiteral("setup.ini")); },
         {QStringLiteral("s")}, 1, "symbolic link", [] {}},
        {"the manager a link", [&] {
             theirFolders();
             relink(vault + QStringLiteral("/secret.key"), app + QStringLiteral("/Quillon"));
         }, {QStringLiteral("s")}, 1, "takes no program", [] {}},
        {"a removal with nothing installed naming another product's folder", [&] {
             Write(other + QStringLiteral("/tool"), "their tool", true);
             Write(other + QStringLiteral("/center.gif"), "their picture");
             Write(other + QStringLiteral("/Raidlogo.png"), "their logo");
             Write(medium + QStringLiteral("setup.ini"), "[Customized_Setting]\nAPPFolderName=otherprod\nAPPFileName=tool\n");
             theirs(medium + QStringLiteral("setup.ini"));
         }, {QStringLiteral("delpkg"), QStringLiteral("s")}, 1, "Setup has removed nothing", [&] {
             for (const char* f : {"/tool", "/center.gif", "/Raidlogo.png"})
                 EXPECT_TRUE(QFileInfo::exists(other + QLatin1String(f))) << f;
         }},
        {"their root folder for Setup's system folders", [&] { theirs(root); }, {QStringLiteral("s")}, 1, "is not used",
         [&] { EXPECT_TRUE(Entries(root).empty()); }},
    };
    qputenv("SUDO_UID", "4242");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FreshRootAndMedium();
        UseRealSetup();
        // Their setup.ini in root's medium; where the case says, the medium lies in their folders,
        // its programs root's copies.
        theirs(medium + QStringLiteral("setup.ini"));
        c.make();
        const Run run = RunSetup(setup, c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        if (c.says) {
            EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        }
        EXPECT_TRUE(FilesHolding(root, secretBytes).isEmpty()) << FilesHolding(root, secretBytes).join(' ').toStdString();
        c.check();
        if (c.exitCode == 0) {
            EXPECT_TRUE(QFileInfo::exists(installDir() + QStringLiteral("/Quillon")));
        } else if (QLatin1String(c.what).contains(QLatin1String("link"))) {
            EXPECT_FALSE(QFileInfo::exists(installDir()));
        }
        ASSERT_EQ(::lchown(QFile::encodeName(root).constData(), 0, 0), 0);
    }
    // Their HOME kept through sudo, with their data folder a link to a folder of another's: the
    // removal deletes no heartbeat there.
    FreshRootAndMedium();
    UseRealSetup();
    Write(elsewhere + QStringLiteral("/Cfg.vx"), "another's heartbeat");
    QDir().mkpath(home + QStringLiteral("/.local/share"));
    ASSERT_TRUE(QFile::link(elsewhere, home + QStringLiteral("/.local/share/Quillon")));
    ASSERT_EQ(RunSetup(setup, {QStringLiteral("s")}).exitCode, 0);
    const Run removal = RunSetup(installDir() + QStringLiteral("/Uninstall/Setup"), {QStringLiteral("delpkg"), QStringLiteral("s")});
    EXPECT_EQ(removal.exitCode, 0) << removal.err;
    EXPECT_TRUE(QFileInfo::exists(elsewhere + QStringLiteral("/Cfg.vx")));
    qunsetenv("SUDO_UID");
}

// The uid, groups, folder, standard streams and environment of the program Setup launched, as the
// stand-in manager wrote them to `file` ("key=value" lines, the environment as "env:NAME=value").
// Waits for the file (the launch does not wait for the program); empty when it never came.
QStringList LaunchReport(const QString& file)
{
    for (int i = 0; i < 30000 && !QFileInfo::exists(file); ++i)
        ::usleep(1000);
    return QString::fromLocal8Bit(SetupMachine::Read(file)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// A stand-in manager that reports how it was started into the folder `out`, with how many keys
// named "quillon-root-key..." it can see.
QByteArray ReportingManager(const QString& out)
{
    const QByteArray o = QFile::encodeName(out);
    return "#!/bin/sh\n"
           "s0=$(readlink /proc/$$/fd/0); s1=$(readlink /proc/$$/fd/1); s2=$(readlink /proc/$$/fd/2)\n"
           "{ echo \"uid=$(id -u)\"; echo \"gid=$(id -g)\"; echo \"groups=$(id -G)\"; echo \"cwd=$(pwd)\";\n"
           "  echo \"stdin=$s0\"; echo \"stdout=$s1\"; echo \"stderr=$s2\"; env | sed 's/^/env:/';\n"
           "  echo \"rootkeys=$(grep -c quillon-root-key /proc/keys)\"; } > " + o +
           "/launch.tmp && mv " + o + "/launch.tmp " + o + "/launch.txt\n";
}

// The silent launch through sudo starts the manager as the invoking user: their uid, group and
// groups, an environment built from the user database and the session (their runtime folder only
// where it is theirs), in the program folder, /dev/null as its standard streams, nothing of
// Setup's own variables. Run by root itself, it starts as root with root's own home.
TEST_F(SetupProgram, TheSilentLaunchRunsAsTheUserItIsFor)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user: the launch as the invoking user";
    const QString invokerHome = tmp.path() + QStringLiteral("/invoker-home");
    ThrowawayUser user(invokerHome, {QStringLiteral("users")});
    ASSERT_TRUE(user.ok()) << user.why().toStdString();
    const struct group* users = ::getgrnam("users");
    ASSERT_NE(users, nullptr);
    // The user reaches the installation below the test's folder, and writes the report.
    ASSERT_TRUE(QFile::setPermissions(tmp.path(), QFile::Permissions(0x7711)));
    const QString out = tmp.path() + QStringLiteral("/out");
    ASSERT_TRUE(QDir().mkpath(out));
    ASSERT_EQ(::chown(QFile::encodeName(out).constData(), user.uid(), user.gid()), 0);
    Write(medium + QStringLiteral("Application/Quillon"), ReportingManager(out), true);
    Write(medium + QStringLiteral("setup.ini"), Read(medium + QStringLiteral("setup.ini")).replace(
                                                    "[Startup]", "LaunchAPInSilentMode=1\n[Startup]"));
    const QString runtime = root + QStringLiteral("/run/user/%1").arg(user.uid());
    // A key of root's in the session keyring Setup runs in (a session of the test's own), that
    // only who has that keyring may see: the launched manager starts a session of its own.
    const QByteArray session = "quillon-launch-test-" + QByteArray::number(::getpid());
    ASSERT_GE(::syscall(SYS_keyctl, KEYCTL_JOIN_SESSION_KEYRING, session.constData()), 0);
    const QByteArray keyName = "quillon-root-key-" + QByteArray::number(::getpid());
    const long key = ::syscall(SYS_add_key, "user", keyName.constData(), "root's key", 10, KEY_SPEC_SESSION_KEYRING);
    ASSERT_GE(key, 0) << std::strerror(errno);
    const long possessorOnly = 0x3f000000;  // every right for who has the key, none for its user
    ASSERT_EQ(::syscall(SYS_keyctl, KEYCTL_SETPERM, key, possessorOnly), 0);
    ASSERT_TRUE(Read(QStringLiteral("/proc/keys")).contains(keyName)) << "the test does not see its own key";
    const QByteArray display = qgetenv("DISPLAY");
    qputenv("DISPLAY", ":59");
    const struct {
        const char* what;
        bool sudo;
        bool runtimeTheirs;  // <root>/run/user/<uid> is there and theirs
    } cases[] = {{"through sudo, with their runtime folder", true, true},
                 {"through sudo, without one", true, false},
                 {"run by root itself", false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(runtime).removeRecursively();
        if (c.runtimeTheirs) {
            ASSERT_TRUE(QDir().mkpath(runtime));
            ASSERT_EQ(::chown(QFile::encodeName(runtime).constData(), user.uid(), user.gid()), 0);
            ASSERT_TRUE(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        }
        c.sudo ? qputenv("SUDO_UID", QByteArray::number(user.uid())) : qunsetenv("SUDO_UID");
        QFile::remove(out + QStringLiteral("/launch.txt"));
        const Run run = RunSetup(medium + QStringLiteral("Setup"), {QStringLiteral("s")});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const QStringList report = LaunchReport(out + QStringLiteral("/launch.txt"));
        ASSERT_FALSE(report.isEmpty()) << "the manager was not launched: " << run.err;
        const uid_t launched = c.sudo ? user.uid() : 0;
        const QString name = c.sudo ? user.name() : QStringLiteral("root");
        // Their real home, not one below QUILLON_SETUP_ROOT, which moves only what Setup installs.
        const QString theirHome = c.sudo ? invokerHome : QStringLiteral("/root");
        EXPECT_TRUE(report.contains(QStringLiteral("uid=%1").arg(launched))) << report.join(' ').toStdString();
        EXPECT_TRUE(report.contains(QStringLiteral("cwd=") + installDir()));
        for (const char* stream : {"stdin", "stdout", "stderr"})
            EXPECT_TRUE(report.contains(QLatin1String(stream) + QStringLiteral("=/dev/null"))) << stream;
        for (const QString& line : {QStringLiteral("env:HOME=") + theirHome, QStringLiteral("env:USER=") + name,
                                    QStringLiteral("env:LOGNAME=") + name, QStringLiteral("env:DISPLAY=:59")})
            EXPECT_TRUE(report.contains(line)) << line.toStdString() << "\n" << report.join('\n').toStdString();
        if (c.sudo) {
            EXPECT_TRUE(report.contains(QStringLiteral("gid=%1").arg(user.gid())));
            const QStringList groups = report.filter(QRegularExpression(QStringLiteral("^groups="))).value(0).mid(7).split(' ');
            EXPECT_TRUE(groups.contains(QString::number(users->gr_gid))) << groups.join(' ').toStdString();
            EXPECT_FALSE(groups.contains(QStringLiteral("0"))) << groups.join(' ').toStdString();
            EXPECT_TRUE(report.contains(QStringLiteral("env:SHELL=/bin/sh")));
            EXPECT_TRUE(report.contains(QStringLiteral("env:PATH=/usr/local/bin:/usr/bin:/bin")));
        }
        EXPECT_EQ(report.contains(QStringLiteral("env:XDG_RUNTIME_DIR=") + runtime), c.runtimeTheirs);
        EXPECT_TRUE(report.contains(QStringLiteral("rootkeys=0"))) << report.filter(QStringLiteral("rootkeys")).join(' ').toStdString();
        for (const char* gone : {"SUDO_UID", "QUILLON_SETUP_ROOT", "HARNOCK_LOG", "XDG_DATA_HOME", "XDG_CONFIG_HOME"})
            EXPECT_TRUE(report.filter(QStringLiteral("env:%1=").arg(QLatin1String(gone))).isEmpty()) << gone;
        if (!c.runtimeTheirs) {
            EXPECT_TRUE(report.filter(QStringLiteral("env:XDG_RUNTIME_DIR=")).isEmpty());
        }
    }
    qunsetenv("SUDO_UID");
    display.isNull() ? qunsetenv("DISPLAY") : qputenv("DISPLAY", display);
    QDir(root + QStringLiteral("/run/user")).removeRecursively();
    // The removal still works.
    const Run removal = RunSetup(installDir() + QStringLiteral("/Uninstall/Setup"), {QStringLiteral("delpkg"), QStringLiteral("s")});
    EXPECT_EQ(removal.exitCode, 0) << removal.err;
    EXPECT_FALSE(QFileInfo::exists(installDir() + QStringLiteral("/Quillon")));

    // The same user's own Setup installs into their data folder, launches the manager as them in
    // their session, and removes it again.
    SCOPED_TRACE("a per-user Setup of theirs");
    ASSERT_TRUE(QDir().mkpath(invokerHome));
    ASSERT_EQ(::chown(QFile::encodeName(invokerHome).constData(), user.uid(), user.gid()), 0);
    QFile::remove(out + QStringLiteral("/launch.txt"));
    const QString theirs = invokerHome + QStringLiteral("/.local/share/KRC7X");
    const auto runAsThem = [&](const QString& program, const QStringList& args) {
        QProcess p;
        p.setProgram(program);
        p.setArguments(args);
        QProcessEnvironment env;
        env.insert(QStringLiteral("HOME"), invokerHome);
        env.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
        env.insert(QStringLiteral("USER"), user.name());
        p.setProcessEnvironment(env);
        const uid_t u = user.uid();
        const gid_t g = user.gid();
        p.setChildProcessModifier([u, g] {
            if (::setgroups(0, nullptr) != 0 || ::setgid(g) != 0 || ::setuid(u) != 0)
                ::_exit(126);
        });
        p.start();
        EXPECT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    };
    runAsThem(medium + QStringLiteral("Setup"), {QStringLiteral("s")});
    const QStringList report = LaunchReport(out + QStringLiteral("/launch.txt"));
    EXPECT_TRUE(report.contains(QStringLiteral("uid=%1").arg(user.uid()))) << report.join(' ').toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("cwd=") + theirs));
    EXPECT_TRUE(report.contains(QStringLiteral("stdin=/dev/null")));
    EXPECT_TRUE(report.contains(QStringLiteral("env:HOME=") + invokerHome));
    runAsThem(theirs + QStringLiteral("/Uninstall/Setup"), {QStringLiteral("delpkg"), QStringLiteral("s")});
    EXPECT_FALSE(QFileInfo::exists(theirs + QStringLiteral("/Quillon")));
}

// A medium in the invoking user's folders holding hard links of root-only files at the names of a
// picture, a text table and the manager (root can link any file, as a user can where
// fs.protected_hardlinks is 0): nothing of them is published, nothing is run, and the refusal
// says whose folder it is.
TEST_F(SetupProgram, RootFilesLinkedIntoTheInvokersMediumAreNeitherPublishedNorRun)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user: links of root-only files in their folder";
    ThrowawayUser user(tmp.path() + QStringLiteral("/invoker-home"));
    ASSERT_TRUE(user.ok()) << user.why().toStdString();
    const QByteArray secretBytes = "root-only 8c2e";
    const QString vault = tmp.path() + QStringLiteral("/vault");
    const QString ran = tmp.path() + QStringLiteral("/ran");
    Write(vault + QStringLiteral("/secret"), "{\"strings\": {\"1\": \"" + secretBytes + "\"}}");
    Write(vault + QStringLiteral("/program"), "#!/bin/sh\ntouch " + QFile::encodeName(ran) + "\n# " + secretBytes + "\n", true);
    ASSERT_TRUE(QFile::setPermissions(vault + QStringLiteral("/secret"), QFile::ReadOwner | QFile::WriteOwner));
    ASSERT_TRUE(QFile::setPermissions(vault + QStringLiteral("/program"), QFile::ReadOwner | QFile::ExeOwner));
    const QString app = medium + QStringLiteral("Application/");
    // Their folders as they made them, or at 0555: an owner may set the write bit again at any
    // time, so a folder of theirs without it is still theirs.
    const struct {
        const char* what;
        QString name;
        const char* target;
        QFile::Permissions folders;
    } cases[] = {{"a picture", app + QStringLiteral("center.gif"), "/secret", QFile::Permissions(0x7755)},
                 {"a text table", medium + QStringLiteral("SetupENU.json"), "/secret", QFile::Permissions(0x7755)},
                 {"the manager", app + QStringLiteral("Quillon"), "/program", QFile::Permissions(0x7755)},
                 {"a picture, their folders 0555", app + QStringLiteral("center.gif"), "/secret", QFile::Permissions(0x5555)},
                 {"setup.ini, their folders 0555", medium + QStringLiteral("setup.ini"), "/secret", QFile::Permissions(0x5555)},
                 {"the manager, their folders 0555", app + QStringLiteral("Quillon"), "/program", QFile::Permissions(0x5555)}};
    qputenv("SUDO_UID", QByteArray::number(user.uid()));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FreshRootAndMedium();
        UseRealSetup();
        Write(medium + QStringLiteral("setup.ini"), Read(medium + QStringLiteral("setup.ini")).replace(
                                                        "[Startup]", "LaunchAPInSilentMode=1\n[Startup]"));
        ASSERT_TRUE(QFile::remove(c.name));
        ASSERT_EQ(::link(QFile::encodeName(vault + QLatin1String(c.target)).constData(), QFile::encodeName(c.name).constData()), 0);
        for (const QString& mine : {QDir::cleanPath(medium), QDir::cleanPath(app), medium + QStringLiteral("setup.ini")}) {
            if (mine != c.name) {
                ASSERT_EQ(::lchown(QFile::encodeName(mine).constData(), user.uid(), user.gid()), 0);
            }
        }
        for (const QString& folder : {QDir::cleanPath(app), QDir::cleanPath(medium)})
            ASSERT_TRUE(QFile::setPermissions(folder, c.folders));
        const Run run = RunSetup(medium + QStringLiteral("Setup"), {QStringLiteral("s")});
        for (const QString& folder : {QDir::cleanPath(medium), QDir::cleanPath(app)})
            ASSERT_TRUE(QFile::setPermissions(folder, QFile::Permissions(0x7755)));
        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_NE(run.err.find(QStringLiteral("uid %1").arg(user.uid()).toStdString()), std::string::npos) << run.err;
        EXPECT_TRUE(FilesHolding(root, secretBytes).isEmpty()) << FilesHolding(root, secretBytes).join(' ').toStdString();
        EXPECT_FALSE(QFileInfo::exists(ran));
        EXPECT_FALSE(QFileInfo::exists(installDir()));
    }
    qunsetenv("SUDO_UID");
}

// A record emptied, cut short, random or without one of its names: the removal (by the installed
// uninstaller or from the medium) removes nothing, says the record is damaged and where it is,
// keeps the uninstall entry and fails; with the record put back it removes everything.
TEST_F(SetupProgram, ADamagedRecordRemovesNothingAndKeepsItsEntry)
{
    Write(medium + QStringLiteral("setup.ini"),
          "[Customized_Setting]\nAPPFolderName=KRC7X\nAPPFileName=QuillonX\n[Startup]\nAppName=Other Name\n");
    Write(medium + QStringLiteral("Application/QuillonX"), "#!/bin/sh\nexit 0\n", true);
    ASSERT_EQ(RunSetup(medium + QStringLiteral("Setup"), {QStringLiteral("s")}).exitCode, 0);
    const QString record = installDir() + QStringLiteral("/Uninstall/setup.ini");
    const QByteArray good = Read(record);
    const QString manager = installDir() + QStringLiteral("/QuillonX");
    const QString autostart = (uid == 0 ? root + QStringLiteral("/etc/xdg") : home + QStringLiteral("/.config")) +
                              QStringLiteral("/autostart/Other Name.desktop");
    const QString menu = (uid == 0 ? root + QStringLiteral("/usr/local/share") : home + QStringLiteral("/.local/share")) +
                         QStringLiteral("/applications/Other Name/Other Name.desktop");
    ASSERT_TRUE(QFileInfo::exists(manager) && QFileInfo::exists(autostart) && QFileInfo::exists(menu));
    QRandomGenerator random(59);
    QByteArray noise(3000, '\0');
    for (char& b : noise)
        b = static_cast<char>(random.bounded(256));
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {{"emptied", QByteArray()},
                 {"cut short", good.left(good.size() / 2)},
                 {"random", noise},
                 {"without APPFileName", QByteArray(good).replace("APPFileName=QuillonX\n", "")},
                 {"without AppName", QByteArray(good).replace("AppName=Other Name\n", "")},
                 {"naming the event log as the program",
                  QByteArray(good).replace("APPFileName=QuillonX\n", "APPFileName=VXRaidEvent.log\n")}};
    Write(installDir() + QStringLiteral("/VXRaidEvent.log"), "the event log");
    const QString uninstaller = installDir() + QStringLiteral("/Uninstall/Setup");
    for (const auto& c : cases) {
        for (const QString& program : {uninstaller, medium + QStringLiteral("Setup")}) {
            SCOPED_TRACE(std::string(c.what) + " by " + program.toStdString());
            Write(record, c.bytes);
            const Run run = RunSetup(program, {QStringLiteral("delpkg"), QStringLiteral("s")});
            EXPECT_EQ(run.exitCode, 1) << run.err;
            EXPECT_NE(run.err.find("is damaged"), std::string::npos) << run.err;
            EXPECT_NE(run.err.find(record.toStdString()), std::string::npos) << run.err;
            EXPECT_TRUE(QFileInfo::exists(manager));
            EXPECT_TRUE(QFileInfo::exists(autostart));
            EXPECT_TRUE(QFileInfo::exists(menu));
            EXPECT_TRUE(Store().keyExists(kUninstall));
            EXPECT_TRUE(Store().value(kRun, QStringLiteral("Other Name")).has_value());
            EXPECT_EQ(Read(installDir() + QStringLiteral("/VXRaidEvent.log")), QByteArray("the event log"));
        }
    }
    Write(record, good);
    const Run removal = RunSetup(uninstaller, {QStringLiteral("delpkg"), QStringLiteral("s")});
    EXPECT_EQ(removal.exitCode, 0) << removal.err;
    EXPECT_FALSE(QFileInfo::exists(manager));
    EXPECT_FALSE(QFileInfo::exists(autostart));
    EXPECT_FALSE(QFileInfo::exists(menu));
    EXPECT_FALSE(Store().keyExists(kUninstall));
    EXPECT_FALSE(Store().value(kRun, QStringLiteral("Other Name")).has_value());
}

// Field 22 of /proc/<pid>/stat: the process's start time, as the manager writes it in its marker.
QByteArray StartTicks(pid_t pid)
{
    const QByteArray stat = SetupMachine::Read(QStringLiteral("/proc/%1/stat").arg(pid));
    return stat.mid(stat.lastIndexOf(')') + 1).simplified().split(' ').value(19);
}

// The installed manager `manager` run by the test as a user, with a runtime folder of that user's
// below `base` (XDG_RUNTIME_DIR <base>/rt-<uid>, its "quillon" folder theirs too); ended with the
// object when it still runs.
class ManagerOfUser {
public:
    ManagerOfUser(QString manager, QString base) : manager_(std::move(manager)), base_(std::move(base)) {}
    ~ManagerOfUser() { Stop(); }
    ManagerOfUser(const ManagerOfUser&) = delete;
    ManagerOfUser& operator=(const ManagerOfUser&) = delete;

    // Starts it as `who` of group `group` and waits until it runs the manager; the path of its
    // flashing marker.
    QString Start(uid_t who, gid_t group)
    {
        Stop();
        const QString dir = base_ + QStringLiteral("/rt-%1").arg(who);
        QDir().mkpath(dir + QStringLiteral("/quillon"));
        for (const QString& d : {dir, dir + QStringLiteral("/quillon")}) {
            EXPECT_EQ(::chown(QFile::encodeName(d).constData(), who, group), 0);
            QFile::setPermissions(d, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        const QByteArray rt = QFile::encodeName(dir);
        const QByteArray path = QFile::encodeName(manager_);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::setenv("XDG_RUNTIME_DIR", rt.constData(), 1);
            if (who == 0 || (::setgroups(0, nullptr) == 0 && ::setgid(group) == 0 && ::setuid(who) == 0))
                ::execl(path.constData(), path.constData(), "120", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        for (int i = 0; i < 5000 && QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid_)).canonicalFilePath() !=
                                        QFileInfo(manager_).canonicalFilePath();
             ++i)
            ::usleep(1000);
        return dir + QStringLiteral("/quillon/flashing");
    }
    [[nodiscard]] pid_t pid() const { return pid_; }
    // The marker's text in the manager's own format, naming this process.
    [[nodiscard]] QByteArray Marker() const
    {
        return QByteArray::number(pid_) + "\nstart=" + StartTicks(pid_) + "\nexe=" + QFile::encodeName(manager_) + "\n";
    }
    // True once it has ended (reaped), `sig` the signal that ended it (0 for none).
    bool Ended(int* sig)
    {
        int status = 0;
        const bool gone = pid_ > 0 && ::waitpid(pid_, &status, WNOHANG) == pid_;
        *sig = gone && WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        if (gone)
            pid_ = 0;
        return gone;
    }
    void Stop()
    {
        if (pid_ <= 0)
            return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = 0;
    }

private:
    QString manager_;
    QString base_;
    pid_t pid_ = 0;
};

// `Setup delpkg s` tells on standard output what it did beside the removal: the manager it ended
// (only when one ran), and the program folder it keeps with Setup's copy in Uninstall.
TEST_F(SetupProgram, ASilentRemovalTellsTheManagerItEndedAndTheFolderItKeeps)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root: the manager is run as root's";
    QFile::remove(medium + QStringLiteral("Application/Quillon"));
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), medium + QStringLiteral("Application/Quillon")));
    for (const bool running : {false, true}) {
        SCOPED_TRACE(running ? "a manager running" : "none running");
        ASSERT_EQ(RunSetup(medium + QStringLiteral("Setup"), {QStringLiteral("s")}).exitCode, 0);
        ManagerOfUser manager(installDir() + QStringLiteral("/Quillon"), tmp.path());
        if (running)
            (void)manager.Start(0, 0);
        const Run removal =
            RunSetup(installDir() + QStringLiteral("/Uninstall/Setup"), {QStringLiteral("delpkg"), QStringLiteral("s")});
        EXPECT_EQ(removal.exitCode, 0) << removal.err;
        EXPECT_EQ(removal.out.find("Setup: Vexmoor Stavenor was running; Setup has ended it.") != std::string::npos,
                  running)
            << removal.out;
        const std::string kept = "Setup: The folder " + installDir().toStdString() + " stays, with Setup's copy in " +
                                 installDir().toStdString() + "/Uninstall";
        EXPECT_NE(removal.out.find(kept), std::string::npos) << removal.out;
        int sig = 0;
        EXPECT_EQ(manager.Ended(&sig), running);
        QDir(installDir()).removeRecursively();
    }
}

// A user who may not open the disks runs the installed manager and writes a flashing marker (empty,
// or the current format naming their manager): Setup asks it to end and installs. A stopped
// manager is told as stopped at once. Root's manager with the same marker is a flash (control).
TEST_F(SetupProgram, AUsersForgedMarkerDoesNotHoldSetupBack)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user: a manager run by another user";
    ThrowawayUser user(tmp.path() + QStringLiteral("/invoker-home"));
    ASSERT_TRUE(user.ok()) << user.why().toStdString();
    ASSERT_TRUE(QFile::setPermissions(tmp.path(), QFile::Permissions(0x7711)));
    QFile::remove(medium + QStringLiteral("Application/Quillon"));
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), medium + QStringLiteral("Application/Quillon")));
    ASSERT_EQ(RunSetup(medium + QStringLiteral("Setup"), {QStringLiteral("s")}).exitCode, 0);
    ManagerOfUser manager(installDir() + QStringLiteral("/Quillon"), tmp.path());
    for (const char* marker : {"empty", "current"}) {
        SCOPED_TRACE(std::string("a user's manager with a marker: ") + marker);
        const QString file = manager.Start(user.uid(), user.gid());
        Write(file, std::string(marker) == "empty" ? QByteArray() : manager.Marker());
        ASSERT_EQ(::chown(QFile::encodeName(file).constData(), user.uid(), user.gid()), 0);
        const Run run = RunSetup(medium + QStringLiteral("Setup"), {QStringLiteral("s")});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.err.find("firmware. Let it finish"), std::string::npos) << run.err;
        int sig = 0;
        EXPECT_TRUE(manager.Ended(&sig)) << "the manager was not asked to end";
        EXPECT_EQ(sig, SIGTERM);
        manager.Stop();
    }
    {
        SCOPED_TRACE("a stopped manager");
        (void)manager.Start(user.uid(), user.gid());
        ASSERT_EQ(::kill(manager.pid(), SIGSTOP), 0);
        for (int i = 0; i < 5000 && !Read(QStringLiteral("/proc/%1/status").arg(manager.pid())).contains("State:\tT"); ++i)
            ::usleep(1000);
        const Run run = RunSetup(medium + QStringLiteral("Setup"), {QStringLiteral("s")});
        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_NE(run.err.find("is stopped"), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("still running"), std::string::npos) << run.err;
        manager.Stop();
    }
    {
        SCOPED_TRACE("root's manager with the current marker (control)");
        const QString file = manager.Start(0, 0);
        Write(file, manager.Marker());
        const Run run = RunSetup(medium + QStringLiteral("Setup"), {QStringLiteral("s")});
        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_NE(run.err.find("firmware. Let it finish"), std::string::npos) << run.err;
        manager.Stop();
    }
}

// A marker holds only for its own user. User A runs the installed manager and keeps in their own
// runtime folder a marker naming root's running manager (its id, start and program anyone may
// read), as their own file or as a link of root's marker: user B's installation is not held back
// (both managers are asked to end) and says that the marker is ignored. Root's own marker in
// root's folder beside it still is a flash (the control).
TEST_F(SetupProgram, AMarkerHoldsOnlyForItsOwnUser)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as other users: managers of root and of a user";
    ThrowawayUser a(tmp.path() + QStringLiteral("/a-home"), {}, QStringLiteral("a"));
    ThrowawayUser b(tmp.path() + QStringLiteral("/b-home"), {}, QStringLiteral("b"));
    ASSERT_TRUE(a.ok()) << a.why().toStdString();
    ASSERT_TRUE(b.ok()) << b.why().toStdString();
    ASSERT_TRUE(QFile::setPermissions(tmp.path(), QFile::Permissions(0x7711)));
    QFile::remove(medium + QStringLiteral("Application/Quillon"));
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), medium + QStringLiteral("Application/Quillon")));
    ASSERT_EQ(RunSetup(medium + QStringLiteral("Setup"), {QStringLiteral("s")}).exitCode, 0);
    const QString installed = installDir() + QStringLiteral("/Quillon");
    ManagerOfUser rootsManager(installed, tmp.path());
    ManagerOfUser theirs(installed, tmp.path());
    const struct {
        const char* what;
        bool theirFile;     // the marker in A's folder is A's own file, else a link of root's marker
        bool rootsMarker;   // root's own marker in root's folder too
        int exitCode;
    } cases[] = {
        {"A's marker naming root's manager", true, false, 0},
        {"a link of root's marker in A's folder", false, false, 0},
        {"root's own marker beside A's (control)", true, true, 1},
    };
    qputenv("SUDO_UID", QByteArray::number(b.uid()));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString rootsFile = rootsManager.Start(0, 0);
        const QString theirFile = theirs.Start(a.uid(), a.gid());
        const QString stored = tmp.path() + QStringLiteral("/roots-marker");
        QFile::remove(stored);
        QFile::remove(theirFile);
        Write(c.theirFile ? theirFile : stored, rootsManager.Marker());
        if (c.theirFile) {
            ASSERT_EQ(::chown(QFile::encodeName(theirFile).constData(), a.uid(), a.gid()), 0);
        } else {
            ASSERT_EQ(::link(QFile::encodeName(stored).constData(), QFile::encodeName(theirFile).constData()), 0);
        }
        if (c.rootsMarker)
            Write(rootsFile, rootsManager.Marker());
        const Run run = RunSetup(medium + QStringLiteral("Setup"), {QStringLiteral("s")});
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        EXPECT_EQ(run.err.find("firmware. Let it finish") != std::string::npos, c.rootsMarker) << run.err;
        EXPECT_NE(run.err.find((theirFile + QStringLiteral(" is ignored")).toStdString()), std::string::npos) << run.err;
        int sig = 0;
        EXPECT_EQ(rootsManager.Ended(&sig), c.exitCode == 0) << "root's manager";
        EXPECT_EQ(theirs.Ended(&sig), c.exitCode == 0) << "A's manager";
        EXPECT_TRUE(QFileInfo::exists(theirFile)) << "A's file is not Setup's to remove";
        rootsManager.Stop();
        theirs.Stop();
        QFile::remove(rootsFile);
    }
    qunsetenv("SUDO_UID");
}

// A display that is named but answers nobody ends the wizard with the documented exit code 2 and
// a sentence, as a missing one does, rather than with the toolkit's abort: a local one, a remote
// one (nothing takes connections at 127.0.0.1:6097), a Wayland one.
TEST_F(SetupProgram, AnUnreachableDisplayEndsWithExitCode2)
{
    const struct {
        const char* platform;
        const char* display;
        const char* wayland;
    } cases[] = {
        {"xcb", ":97", nullptr},
        {"", "unix:97.0", nullptr},
        {"xcb", "127.0.0.1:97", nullptr},
        {"wayland", nullptr, "nobody-here-97"},
    };
    const QByteArray before[] = {qgetenv("QT_QPA_PLATFORM"), qgetenv("DISPLAY"), qgetenv("WAYLAND_DISPLAY")};
    ASSERT_FALSE(QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X97")));
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.platform) + " " + (c.display ? c.display : "") + (c.wayland ? c.wayland : ""));
        qputenv("QT_QPA_PLATFORM", c.platform);
        c.display ? qputenv("DISPLAY", c.display) : qunsetenv("DISPLAY");
        c.wayland ? qputenv("WAYLAND_DISPLAY", c.wayland) : qunsetenv("WAYLAND_DISPLAY");
        const Run run = RunSetup(medium + QStringLiteral("Setup"), {});
        EXPECT_EQ(run.exitCode, 2) << run.err;
        EXPECT_NE(run.err.find("cannot be reached"), std::string::npos) << run.err;
    }
    const char* names[] = {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"};
    for (int i = 0; i < 3; ++i) {
        if (before[i].isNull())
            qunsetenv(names[i]);
        else
            qputenv(names[i], before[i]);
    }
    EXPECT_FALSE(QFileInfo::exists(installDir()));
}

// An invoking user for the tests below: a throwaway user whose home (as Setup finds it below
// QUILLON_SETUP_ROOT) is theirs with a desktop folder of theirs, reached through the test's folder.
class ForTheInvoker : public SetupProgram {
protected:
    void SetUp() override
    {
        SetupProgram::SetUp();
        if (::geteuid() != 0)
            GTEST_SKIP() << "needs root to act as another user: root's runs for a throwaway user";
        user = std::make_unique<ThrowawayUser>(tmp.path() + QStringLiteral("/invoker-home"));
        ASSERT_TRUE(user->ok()) << user->why().toStdString();
        ASSERT_TRUE(QFile::setPermissions(tmp.path(), QFile::Permissions(0x7711)));
        theirHome = root + tmp.path() + QStringLiteral("/invoker-home");
        desktop = theirHome + QStringLiteral("/Desktop");
        MakeTheirs(desktop);
        qputenv("SUDO_UID", QByteArray::number(user->uid()));
    }
    void TearDown() override
    {
        qunsetenv("SUDO_UID");
        SetupProgram::TearDown();
        user.reset();
    }
    // `dir` and every folder from their home down to it made and theirs, mode 0755.
    void MakeTheirs(const QString& dir) const
    {
        ASSERT_TRUE(QDir().mkpath(dir));
        for (QString d = dir; d.startsWith(theirHome); d = QFileInfo(d).absolutePath()) {
            ASSERT_EQ(::chown(QFile::encodeName(d).constData(), user->uid(), user->gid()), 0);
            ASSERT_EQ(::chmod(QFile::encodeName(d).constData(), 0755), 0);
        }
    }
    // Their user-dirs.dirs naming `folder` as their desktop.
    void TheirDesktopSetting(const QString& folder) const
    {
        const QString dirs = theirHome + QStringLiteral("/.config/user-dirs.dirs");
        MakeTheirs(QFileInfo(dirs).absolutePath());
        Write(dirs, "XDG_DESKTOP_DIR=\"" + QFile::encodeName(folder) + "\"\n");
        ASSERT_EQ(::chown(QFile::encodeName(dirs).constData(), user->uid(), user->gid()), 0);
    }
    Run Removal() const
    {
        return RunSetup(installDir() + QStringLiteral("/Uninstall/Setup"), {QStringLiteral("delpkg"), QStringLiteral("s")});
    }
    std::unique_ptr<ThrowawayUser> user;
    QString theirHome, desktop;
};

// The launcher stays where root no longer reaches the desktop folder as theirs alone (they made it
// 0775): the removal names it, exits 1 and keeps the uninstall entry, and once the folder is theirs
// alone again the next removal takes it. A desktop folder that user-dirs.dirs moved elsewhere
// since the installation: the launcher goes from the folder it was put in. Nothing in the way
// (control): the removal takes everything.
TEST_F(ForTheInvoker, ARemovalWithAnUnreachableDesktopFolderNamesTheLauncherAndKeepsItsEntry)
{
    const QString name = QStringLiteral("/Vexmoor Stavenor.desktop");
    const QString moved = theirHome + QStringLiteral("/Schreibtisch");
    const struct {
        const char* what;
        std::function<void()> change;  // after the installation
        bool stays;                    // the launcher stays, named, with the uninstall entry
        std::function<void()> undo;
    } cases[] = {
        {"nothing changed (control)", [] {}, false, [] {}},
        {"their desktop folder made 0775", [&] { ASSERT_EQ(::chmod(QFile::encodeName(desktop).constData(), 0775), 0); },
         true, [&] { ASSERT_EQ(::chmod(QFile::encodeName(desktop).constData(), 0755), 0); }},
        {"their desktop folder moved by user-dirs.dirs", [&] { MakeTheirs(moved); TheirDesktopSetting(moved); }, false,
         [] {}},
        {"moved by user-dirs.dirs, a link to it left at the old name", [&] {
             QDir(moved).removeRecursively();
             ASSERT_TRUE(QDir().rename(desktop, moved));
             ASSERT_TRUE(QFile::link(moved, desktop));
             TheirDesktopSetting(moved);
         }, false, [&] {
             ASSERT_TRUE(QFile::remove(desktop));
             MakeTheirs(desktop);
         }},
        {"moved, and the old folder made 0775", [&] {
             MakeTheirs(moved);
             TheirDesktopSetting(moved);
             ASSERT_EQ(::chmod(QFile::encodeName(desktop).constData(), 0775), 0);
         }, true, [&] { ASSERT_EQ(::chmod(QFile::encodeName(desktop).constData(), 0755), 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(theirHome + QStringLiteral("/.config/user-dirs.dirs"));
        const Run install = RunSetup(medium + QStringLiteral("Setup"), {QStringLiteral("s")});
        ASSERT_EQ(install.exitCode, 0) << install.err;
        ASSERT_TRUE(QFileInfo::exists(desktop + name)) << install.out;
        c.change();
        const Run removal = Removal();
        EXPECT_EQ(QFileInfo::exists(desktop + name), c.stays);
        EXPECT_FALSE(QFileInfo::exists(installDir() + QStringLiteral("/Quillon")));
        EXPECT_EQ(Store().keyExists(kUninstall), c.stays);
        if (c.stays) {
            EXPECT_EQ(removal.exitCode, 1) << removal.err;
            EXPECT_NE(removal.err.find((desktop + name).toStdString()), std::string::npos) << removal.err;
            EXPECT_NE(removal.err.find("kept so that the removal can be run again"), std::string::npos) << removal.err;
            // The menu's way to run it again stays too.
            EXPECT_TRUE(QFileInfo::exists(root + QStringLiteral("/usr/local/share/applications/Vexmoor Stavenor/Uninstall.desktop")));
            c.undo();
            const Run again = Removal();
            EXPECT_EQ(again.exitCode, 0) << again.err;
            EXPECT_FALSE(QFileInfo::exists(desktop + name));
            EXPECT_FALSE(Store().keyExists(kUninstall));
        } else {
            EXPECT_EQ(removal.exitCode, 0) << removal.err;
        }
        EXPECT_FALSE(QFileInfo::exists(moved + name));
        c.undo();
        QDir(installDir()).removeRecursively();
    }
    // A reinstallation over a removed one still works.
    const Run install = RunSetup(medium + QStringLiteral("Setup"), {QStringLiteral("s")});
    EXPECT_EQ(install.exitCode, 0) << install.err;
    EXPECT_TRUE(QFileInfo::exists(installDir() + QStringLiteral("/Quillon")));
}

// Their heartbeat in ~/.local/share/Quillon where root no longer reaches that folder as theirs
// alone (they made it 0775, or it lies behind a link): the removal names it as staying, exits 1
// and keeps its entry, as it does for their launcher; once the folder is theirs alone again the
// next removal takes it.
TEST_F(ForTheInvoker, TheirHeartbeatOutOfReachIsNamedAsStaying)
{
    const QString data = theirHome + QStringLiteral("/.local/share/Quillon");
    const QString elsewhere = theirHome + QStringLiteral("/elsewhere");
    const struct {
        const char* what;
        std::function<void()> change;
        std::function<void()> undo;
    } cases[] = {
        {"their data folder made 0775", [&] { ASSERT_EQ(::chmod(QFile::encodeName(data).constData(), 0775), 0); },
         [&] { ASSERT_EQ(::chmod(QFile::encodeName(data).constData(), 0755), 0); }},
        {"their data folder behind a link", [&] {
             MakeTheirs(elsewhere);
             ASSERT_TRUE(QDir().rename(data, elsewhere + QStringLiteral("/Quillon")));
             ASSERT_TRUE(QFile::link(elsewhere + QStringLiteral("/Quillon"), data));
         }, [&] {
             ASSERT_TRUE(QFile::remove(data));
             ASSERT_TRUE(QDir().rename(elsewhere + QStringLiteral("/Quillon"), data));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(RunSetup(medium + QStringLiteral("Setup"), {QStringLiteral("s")}).exitCode, 0);
        MakeTheirs(data);
        const QString heartbeat = data + QStringLiteral("/Cfg.vx");
        Write(heartbeat, "beat");
        ASSERT_EQ(::chown(QFile::encodeName(heartbeat).constData(), user->uid(), user->gid()), 0);
        c.change();
        const Run removal = Removal();
        EXPECT_EQ(removal.exitCode, 1) << removal.err;
        EXPECT_NE(removal.err.find(heartbeat.toStdString()), std::string::npos) << removal.err;
        EXPECT_TRUE(QFileInfo::exists(heartbeat));
        EXPECT_TRUE(Store().keyExists(kUninstall));
        c.undo();
        const Run again = Removal();
        EXPECT_EQ(again.exitCode, 0) << again.err;
        EXPECT_FALSE(QFileInfo::exists(heartbeat));
        EXPECT_FALSE(Store().keyExists(kUninstall));
        QDir(installDir()).removeRecursively();
    }
}

// A setup.ini in each encoding Setup reads, naming the folder and the application and leaving
// the program to its default: the record reads back the names installed and the removal takes
// the installation, the manager's event log and backup staying. An AppName of 100 letters whose
// low bytes spell lines of a record ("[Customized_Setting]", "APPFileName=VXRaidEvent.log") is a
// name like any other.
TEST_F(ForTheInvoker, ARecordReadsBackWhatWasInstalledInEveryEncoding)
{
    QString crafted;
    for (const QChar ch : QStringLiteral("\n[Customized_Setting]\nAPPFileName=VXRaidEvent.log\n"))
        crafted += QChar(0x100 + ch.unicode());
    while (crafted.size() < 100)
        crafted += QChar(0x141);
    const QString plain = QStringLiteral("Stavenor \u00e9\u4e2d");
    const struct {
        const char* what;
        int order;  // 0: UTF-8, 1: UTF-16LE, 2: UTF-16BE
        QString appName;
    } cases[] = {{"UTF-8", 0, plain},
                 {"UTF-16LE", 1, plain},
                 {"UTF-16BE", 2, plain},
                 {"UTF-16BE, the crafted name", 2, crafted},
                 {"UTF-16LE, the crafted name", 1, crafted}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString text =
            QStringLiteral("[Customized_Setting]\r\nAPPFolderName=KRC7X\r\n[Startup]\r\nAppName=%1\r\n").arg(c.appName);
        Write(medium + QStringLiteral("setup.ini"), c.order == 0 ? text.toUtf8() : Utf16(text, c.order == 1));
        const Run install = RunSetup(medium + QStringLiteral("Setup"), {QStringLiteral("s")});
        ASSERT_EQ(install.exitCode, 0) << install.err;
        const QByteArray record = Read(installDir() + QStringLiteral("/Uninstall/setup.ini"));
        EXPECT_EQ(QString::fromUtf8(record).toUtf8(), record);
        SetupConfig back;
        ASSERT_TRUE(ReadSetupConfig(installDir() + QStringLiteral("/Uninstall/"), &back, IniSource::Record))
            << back.error.toStdString();
        EXPECT_TRUE(back.namesGiven);
        EXPECT_EQ(back.appName, c.appName);
        EXPECT_EQ(back.managerFileName, QStringLiteral("Quillon"));
        const QString autostart = root + QStringLiteral("/etc/xdg/autostart/") + c.appName + QStringLiteral(".desktop");
        EXPECT_TRUE(QFileInfo::exists(autostart));
        Write(installDir() + QStringLiteral("/VXRaidEvent.log"), "the event log");
        Write(installDir() + QStringLiteral("/BackupInfo.vx"), "the backup");
        const Run removal = Removal();
        EXPECT_EQ(removal.exitCode, 0) << removal.err;
        EXPECT_FALSE(QFileInfo::exists(installDir() + QStringLiteral("/Quillon")));
        EXPECT_FALSE(QFileInfo::exists(autostart));
        EXPECT_FALSE(Store().keyExists(kUninstall));
        EXPECT_EQ(Read(installDir() + QStringLiteral("/VXRaidEvent.log")), QByteArray("the event log"));
        EXPECT_EQ(Read(installDir() + QStringLiteral("/BackupInfo.vx")), QByteArray("the backup"));
        QDir(installDir()).removeRecursively();
    }
}

// Their user-dirs.dirs naming a folder below one they may not read: the installation says the same
// whether that folder exists or not (nothing made there, no launcher), as for a folder that is
// nowhere; a folder they may read that is not theirs alone is named as such (they can see it).
TEST_F(ForTheInvoker, TheDesktopFolderIsJudgedWithTheInvokersRights)
{
    const QString vault = tmp.path() + QStringLiteral("/vault");  // root's, 0700
    ASSERT_TRUE(QDir().mkpath(vault + QStringLiteral("/there")));
    ASSERT_TRUE(QFile::setPermissions(vault, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const auto told = [&](const QString& folder) {
        FreshRootAndMedium();
        UseRealSetup();
        // Their home again (the fresh root took it).
        MakeTheirs(theirHome);
        TheirDesktopSetting(folder);
        const std::set<std::string> before = Entries(vault);
        const Run run = RunSetup(medium + QStringLiteral("Setup"), {QStringLiteral("s")});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(Entries(vault), before);
        QString out = QString::fromStdString(run.out);
        return out.replace(folder, QStringLiteral("<folder>")).toStdString();
    };
    const std::string existing = told(vault + QStringLiteral("/there"));
    const std::string missing = told(vault + QStringLiteral("/nowhere"));
    EXPECT_EQ(existing, missing);
    EXPECT_NE(existing.find("there is no desktop folder <folder>"), std::string::npos) << existing;
    const std::string nowhere = told(tmp.path() + QStringLiteral("/nowhere"));
    EXPECT_EQ(nowhere, missing);
    // A folder they may read, of root's: named as no folder of theirs.
    ASSERT_TRUE(QDir().mkpath(tmp.path() + QStringLiteral("/roots")));
    const std::string roots = told(tmp.path() + QStringLiteral("/roots"));
    EXPECT_NE(roots.find("not a folder of"), std::string::npos) << roots;
}

// A launch that fails fails the run, with its reason on standard error: an invoking user without
// an entry in the user database (and no desktop of root's named for them), a program folder the
// user cannot enter. The control: the same launch reaching the folder works.
TEST_F(ForTheInvoker, AFailedLaunchFailsTheRunWithItsReason)
{
    const QString out = tmp.path() + QStringLiteral("/out");
    ASSERT_TRUE(QDir().mkpath(out));
    ASSERT_EQ(::chown(QFile::encodeName(out).constData(), user->uid(), user->gid()), 0);
    Write(medium + QStringLiteral("setup.ini"), Read(medium + QStringLiteral("setup.ini")).replace(
                                                    "[Startup]", "LaunchAPInSilentMode=1\n[Startup]"));
    uid_t nobody = 4242;
    while (::getpwuid(nobody))
        ++nobody;
    const struct {
        const char* what;
        uid_t invoker;
        mode_t testFolder;  // of the folder the installation lies below
        int exitCode;
        const char* says;
    } cases[] = {
        {"an invoker without an entry in the user database", nobody, 0711, 1, "no entry in the user database"},
        {"a program folder the user cannot enter", user->uid(), 0700, 1, "cannot be entered"},
        {"a program folder the user reaches (control)", user->uid(), 0711, 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Write(medium + QStringLiteral("Application/Quillon"), ReportingManager(out), true);
        QFile::remove(out + QStringLiteral("/launch.txt"));
        qputenv("SUDO_UID", QByteArray::number(c.invoker));
        ASSERT_EQ(::chmod(QFile::encodeName(tmp.path()).constData(), c.testFolder), 0);
        const Run run = RunSetup(medium + QStringLiteral("Setup"), {QStringLiteral("s")});
        ASSERT_EQ(::chmod(QFile::encodeName(tmp.path()).constData(), 0711), 0);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        EXPECT_TRUE(QFileInfo::exists(installDir() + QStringLiteral("/Quillon")));
        if (c.says) {
            EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
            EXPECT_NE(run.err.find("was not started"), std::string::npos) << run.err;
            EXPECT_FALSE(QFileInfo::exists(out + QStringLiteral("/launch.txt")));
        } else {
            EXPECT_FALSE(LaunchReport(out + QStringLiteral("/launch.txt")).isEmpty()) << run.err;
        }
        // Root's own desktop is never the invoker's.
        EXPECT_EQ((run.out + run.err).find("/root/Desktop"), std::string::npos) << run.out << run.err;
        EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/root/Desktop/Vexmoor Stavenor.desktop")));
    }
    qputenv("SUDO_UID", QByteArray::number(user->uid()));
    EXPECT_EQ(Removal().exitCode, 0);
}

// The wizard of a Setup started as root through sudo with QUILLON_SIM_STATE: its finished page says
// where the program went, that the manager launched now works on that emulator (its folder
// cleaned) and that the autostart entry made for every user starts it on the disks, and Finish
// launches it as the invoking user, in their real home, with QUILLON_SIM_STATE (the manager's
// report); an emulator folder the user may not read launches nothing and says why. Without
// QUILLON_SIM_STATE the page names the machine's disks (control).
TEST_F(ForTheInvoker, TheWizardStartedOnTheEmulatorLaunchesOnIt)
{
    const QString out = tmp.path() + QStringLiteral("/out");
    const QString sim = tmp.path() + QStringLiteral("/their-demo");
    const QString rootsSim = tmp.path() + QStringLiteral("/vault/demo");
    for (const QString& d : {out, sim, rootsSim})
        ASSERT_TRUE(QDir().mkpath(d));
    for (const QString& d : {out, sim})
        ASSERT_EQ(::chown(QFile::encodeName(d).constData(), user->uid(), user->gid()), 0);
    ASSERT_TRUE(QFile::setPermissions(sim, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    ASSERT_TRUE(QFile::setPermissions(tmp.path() + QStringLiteral("/vault"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    Write(medium + QStringLiteral("Application/Quillon"), ReportingManager(out), true);
    setupsys::LanguageTable texts;
    ASSERT_TRUE(texts.load(medium + QStringLiteral("SetupENU.json")));
    // Homes as the real Setup finds them (below QUILLON_SETUP_ROOT), and the real launch, as the user.
    setupsys::Hooks().userHome = [this](uid_t who) {
        const struct passwd* pw = ::getpwuid(who);
        return pw && pw->pw_dir ? root + QFile::decodeName(pw->pw_dir) : QString();
    };
    setupsys::Hooks().startAs = [](const QString& program, const QStringList& args,
                                   const setupsys::LaunchAccount& account, QString* why) {
        return setupsys::StartAs(program, args, account, why);
    };
    const struct {
        const char* what;
        QString state;  // QUILLON_SIM_STATE; empty: not set
        QString works;  // the page's line above the launch box
        int exitCode;
    } cases[] = {
        {"on their emulator", sim, texts.text(kWorksOnEmulatorText).arg(sim), 0},
        {"on their emulator, named with a detour", sim + QStringLiteral("/../their-demo/"),
         texts.text(kWorksOnEmulatorText).arg(sim), 0},
        {"on an emulator folder they may not read", rootsSim, texts.text(kWorksOnEmulatorText).arg(rootsSim), 1},
        {"without an emulator (control)", QString(), texts.text(kWorksOnDisksText), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FreshRootAndMedium();
        UseRealSetup();
        MakeTheirs(desktop);
        Write(medium + QStringLiteral("Application/Quillon"), ReportingManager(out), true);
        QFile::remove(out + QStringLiteral("/launch.txt"));
        boxes.clear();
        c.state.isEmpty() ? qunsetenv("QUILLON_SIM_STATE") : qputenv("QUILLON_SIM_STATE", QFile::encodeName(c.state));
        QString heading, detail;
        CSetupApp::Options o;
        o.modulePath = medium + QStringLiteral("Setup");
        o.locales = {QStringLiteral("en_US")};
        o.runWizard = [&](const QString& source, int mode, const SetupConfig& config) {
            CSetupDlg dlg(source, mode, config);
            dlg.startButton()->click();
            dlg.waitForWorker();
            QCoreApplication::processEvents();
            heading = dlg.headingText()->caption();
            detail = dlg.detailText()->caption();
            EXPECT_EQ(dlg.launchBox()->GetCheck(), 1);  // ticked, as the user finds it
            dlg.accept();
            return dlg.result() == QDialog::Accepted;
        };
        CSetupApp app;
        EXPECT_EQ(app.InitInstance(o), c.exitCode);
        app.ExitInstance();
        qunsetenv("QUILLON_SIM_STATE");
        EXPECT_EQ(heading.toStdString(),
                  (texts.text(7) + QLatin1Char('\n') + texts.text(kInstalledInText).arg(installDir())).toStdString());
        // What the launch works on, and that the autostart entry starts it on the disks.
        EXPECT_EQ(detail.toStdString(), (c.works + QLatin1Char('\n') + texts.text(kEntriesForEveryoneText) +
                                         QLatin1Char('\n') + texts.text(8)).toStdString());
        if (c.exitCode == 0) {
            const QStringList report = LaunchReport(out + QStringLiteral("/launch.txt"));
            ASSERT_FALSE(report.isEmpty()) << "the manager was not launched";
            EXPECT_TRUE(report.contains(QStringLiteral("uid=%1").arg(user->uid())));
            // Their real home, though Setup installs below QUILLON_SETUP_ROOT.
            EXPECT_TRUE(report.contains(QStringLiteral("env:HOME=") + tmp.path() + QStringLiteral("/invoker-home")))
                << report.join('\n').toStdString();
            if (c.state.isEmpty()) {
                EXPECT_TRUE(report.filter(QStringLiteral("env:QUILLON_SIM_STATE=")).isEmpty());
            } else {
                EXPECT_TRUE(report.contains(QStringLiteral("env:QUILLON_SIM_STATE=") + QDir::cleanPath(c.state)))
                    << report.join('\n').toStdString();
            }
        } else {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_TRUE(boxes[0].second.contains(QStringLiteral("QUILLON_SIM_STATE=") + rootsSim)) << boxes[0].second.toStdString();
            EXPECT_TRUE(boxes[0].second.contains(QLatin1String("was not started"))) << boxes[0].second.toStdString();
            EXPECT_FALSE(QFileInfo::exists(out + QStringLiteral("/launch.txt")));
        }
    }
    g_hLangDll = nullptr;
}

// A display on 127.0.0.1 that answers nobody: it takes one connection, keeps what the client sends
// until the client closes (or 10 s pass) and then closes it without an answer.
class SilentDisplay {
public:
    // `quietMs`: how long it waits for more from the client before it closes the connection.
    explicit SilentDisplay(int quietMs = 10000) : quietMs_(quietMs) {}
    ~SilentDisplay() { (void)Received(); }
    // Listens at the first free port of 6090 .. 6189; false when none is free.
    bool Start()
    {
        for (int number = 90; number < 190 && listener_ < 0; ++number) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in at {};
            at.sin_family = AF_INET;
            at.sin_port = htons(static_cast<uint16_t>(6000 + number));
            at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&at), sizeof at) == 0 && ::listen(fd, 1) == 0) {
                listener_ = fd;
                number_ = number;
            } else if (fd >= 0) {
                ::close(fd);
            }
        }
        if (listener_ < 0)
            return false;
        thread_ = std::thread([this] {
            pollfd wait{listener_, POLLIN, 0};
            if (::poll(&wait, 1, 30000) != 1)
                return;
            const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                return;
            char buffer[4096];
            pollfd more{client, POLLIN, 0};
            while (::poll(&more, 1, quietMs_) == 1) {
                const ssize_t n = ::read(client, buffer, sizeof buffer);
                if (n <= 0)
                    break;
                got_.append(buffer, static_cast<qsizetype>(n));
            }
            ::close(client);
        });
        return true;
    }
    [[nodiscard]] QByteArray Display() const { return "127.0.0.1:" + QByteArray::number(number_); }
    // What the client sent, once the listener is done.
    QByteArray Received()
    {
        if (thread_.joinable())
            thread_.join();
        if (listener_ >= 0)
            ::close(listener_);
        listener_ = -1;
        return got_;
    }

private:
    int quietMs_;
    int listener_ = -1;
    int number_ = 0;
    std::thread thread_;
    QByteArray got_;
};

// An X authority file with one entry for any display: the MIT-MAGIC-COOKIE-1 `cookie`.
QByteArray AuthorityFor(const QByteArray& cookie)
{
    QByteArray out;
    const auto counted = [&out](const QByteArray& bytes) {
        out.append(static_cast<char>(bytes.size() >> 8)).append(static_cast<char>(bytes.size() & 0xff)).append(bytes);
    };
    out.append('\xff').append('\xff');  // any address family
    counted(QByteArray());
    counted(QByteArray());
    counted("MIT-MAGIC-COOKIE-1");
    counted(cookie);
    return out;
}

// Root's wizard through sudo, on a display the invoking user names (one that answers nobody, as
// their listener would): it connects with the authority that user may read and no other, never
// with root's cookie from a file they name (XAUTHORITY) or from the home in the environment; and
// it ends with exit code 2, not the toolkit's abort.
TEST_F(SetupProgram, TheInvokersDisplayGetsOnlyTheirAuthority)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user: the invoking user's display";
    const QString invokerHome = tmp.path() + QStringLiteral("/invoker-home");
    ThrowawayUser user(invokerHome);
    ASSERT_TRUE(user.ok()) << user.why().toStdString();
    ASSERT_TRUE(QFile::setPermissions(tmp.path(), QFile::Permissions(0x7711)));
    const QByteArray cookie = "cookie-5e17-0001";
    const QString authority = tmp.path() + QStringLiteral("/authority");
    const QString ownHome = home + QStringLiteral("/.Xauthority");  // the HOME Setup finds in its environment
    const struct {
        const char* what;
        const QString* named;  // XAUTHORITY; nullptr: not set
        uid_t owner;           // of the file
        bool sent;
    } cases[] = {
        {"root's file named by XAUTHORITY", &authority, 0, false},
        {"root's file in the environment's home", nullptr, 0, false},
        {"their own file (control)", &authority, user.uid(), true},
    };
    const char* names[] = {"QT_QPA_PLATFORM", "DISPLAY", "XAUTHORITY"};
    std::vector<QByteArray> before;
    for (const char* name : names)
        before.push_back(qgetenv(name));
    qputenv("SUDO_UID", QByteArray::number(user.uid()));
    qputenv("QT_QPA_PLATFORM", "xcb");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = c.named ? *c.named : ownHome;
        Write(file, AuthorityFor(cookie));
        ASSERT_EQ(::chown(QFile::encodeName(file).constData(), c.owner, c.owner == 0 ? 0 : user.gid()), 0);
        ASSERT_TRUE(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner));
        c.named ? qputenv("XAUTHORITY", QFile::encodeName(*c.named)) : qunsetenv("XAUTHORITY");
        SilentDisplay display;
        ASSERT_TRUE(display.Start()) << "no free port for a display";
        qputenv("DISPLAY", display.Display());
        const Run run = RunSetup(medium + QStringLiteral("Setup"), {});
        EXPECT_EQ(run.exitCode, 2) << run.err;
        EXPECT_NE(run.err.find("cannot be reached"), std::string::npos) << run.err;
        const QByteArray received = display.Received();
        EXPECT_FALSE(received.isEmpty()) << "Setup did not connect";
        EXPECT_EQ(received.contains(cookie), c.sent) << received.toHex().toStdString();
        QFile::remove(file);
    }
    qunsetenv("SUDO_UID");
    for (size_t i = 0; i < before.size(); ++i)
        before[i].isNull() ? qunsetenv(names[i]) : qputenv(names[i], before[i]);
    EXPECT_FALSE(QFileInfo::exists(installDir()));
}

// A display that takes the connection and never answers (it waits longer than any run) ends
// the wizard in bounded time with exit code 2, as one that closes the connection does.
TEST_F(SetupProgram, ADisplayThatNeverAnswersEndsWithExitCode2)
{
    const QByteArray before[] = {qgetenv("QT_QPA_PLATFORM"), qgetenv("DISPLAY")};
    SilentDisplay display(120000);
    ASSERT_TRUE(display.Start()) << "no free port for a display";
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("DISPLAY", display.Display());
    QElapsedTimer took;
    took.start();
    const Run run = RunSetup(medium + QStringLiteral("Setup"), {});
    EXPECT_EQ(run.exitCode, 2) << run.err;
    EXPECT_LT(took.elapsed(), (kDisplayAnswerSeconds + 10) * 1000LL);
    EXPECT_NE(run.err.find("did not answer within"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("cannot be reached"), std::string::npos) << run.err;
    const char* names[] = {"QT_QPA_PLATFORM", "DISPLAY"};
    for (int i = 0; i < 2; ++i)
        before[i].isNull() ? qunsetenv(names[i]) : qputenv(names[i], before[i]);
    EXPECT_FALSE(QFileInfo::exists(installDir()));
}

// xdotool's answer to `args` on the display of the environment (its first line), "" on failure.
QString Xdotool(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    if (!p.waitForFinished(10000) || p.exitCode() != 0)
        return QString();
    return QString::fromLocal8Bit(p.readAllStandardOutput()).section(QLatin1Char('\n'), 0, 0).trimmed();
}

// The id of the first window whose name matches `pattern`, waiting up to 30 s; "" for none.
QString WindowNamed(const QString& pattern, const QProcess& owner)
{
    for (int i = 0; i < 300 && owner.state() == QProcess::Running; ++i) {
        const QString id = Xdotool({QStringLiteral("search"), QStringLiteral("--name"), pattern});
        if (!id.isEmpty())
            return id;
        ::usleep(100000);
    }
    return QString();
}

// Presses `key` in the window `id`, as the user would with its focus.
void PressKeyIn(const QString& id, const QString& key)
{
    (void)Xdotool({QStringLiteral("windowfocus"), id});
    (void)Xdotool({QStringLiteral("key"), QStringLiteral("--window"), id, key});
}

void PressReturnIn(const QString& id)
{
    PressKeyIn(id, QStringLiteral("Return"));
}

// Root's removal wizard through sudo, with the invoking user's setup.ini naming the application
// with markup: bold and a picture of a root-only file (its '/' written as entities, which the
// ban on '/' lets through). Remove pressed, the box "No installation of ... is recorded" shows
// the name as text and Setup opens nothing of it; Finish ends the run with exit code 1.
TEST_F(SetupProgram, MarkupInANameOpensNoFile)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user: root's wizard for another user";
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "no xdotool to press the wizard's buttons";
    VirtualDisplay display;
    if (!display.Start())
        GTEST_SKIP() << "no virtual X server (Xvfb) could be started";
    ThrowawayUser user(tmp.path() + QStringLiteral("/invoker-home"));
    ASSERT_TRUE(user.ok()) << user.why().toStdString();
    const QString vault = tmp.path() + QStringLiteral("/vault");
    const QString secret = vault + QStringLiteral("/secret.png");
    ASSERT_TRUE(QDir().mkpath(vault));
    ASSERT_TRUE(QImage(8, 8, QImage::Format_RGB32).save(secret));
    ASSERT_TRUE(QFile::setPermissions(secret, QFile::ReadOwner | QFile::WriteOwner));
    ASSERT_TRUE(QFile::setPermissions(vault, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QByteArray name = "<b>bold <img src=\"" + QFile::encodeName(secret).replace("/", "&#47;") + "\">";
    Write(medium + QStringLiteral("setup.ini"), "[Startup]\nAppName=" + name + "\n");
    ASSERT_EQ(::chown(QFile::encodeName(medium + QStringLiteral("setup.ini")).constData(), user.uid(), user.gid()), 0);
    OpenWatch watch(secret);
    ASSERT_TRUE(watch.ok());
    const char* names[] = {"QT_QPA_PLATFORM", "DISPLAY", "XAUTHORITY", "SUDO_UID", "LSAN_OPTIONS"};
    std::vector<QByteArray> before;
    for (const char* n : names)
        before.push_back(qgetenv(n));
    // On a display the toolkit starts the session bus library, which keeps a buffer of its own
    // to the end: a sanitizer build is told not to count that one.
    const QString known = tmp.path() + QStringLiteral("/lsan.supp");
    Write(known, "leak:libdbus-1.so\n");
    qputenv("LSAN_OPTIONS", (before.back().isEmpty() ? QByteArray() : before.back() + ":") + "suppressions=" +
                                QFile::encodeName(known));
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("DISPLAY", display.Display().toLocal8Bit());
    qunsetenv("XAUTHORITY");
    qputenv("SUDO_UID", QByteArray::number(user.uid()));
    QProcess setup;
    setup.start(medium + QStringLiteral("Setup"), {QStringLiteral("delpkg")});
    ASSERT_TRUE(setup.waitForStarted(30000));
    const QString wizard = WindowNamed(QStringLiteral("Uninstallation Wizard"), setup);
    EXPECT_FALSE(wizard.isEmpty()) << "the wizard did not open: " << setup.readAllStandardError().toStdString();
    QString box;
    if (!wizard.isEmpty()) {
        PressReturnIn(wizard);
        box = WindowNamed(QStringLiteral("^Fail$"), setup);
        EXPECT_FALSE(box.isEmpty()) << "no box came";
    }
    EXPECT_FALSE(watch.opened()) << "Setup opened the root-only picture the name names";
    // The box closed, Finish ends the wizard once its last page is up.
    if (!box.isEmpty()) {
        PressReturnIn(box);
        for (int i = 0; i < 60 && !setup.waitForFinished(500); ++i)
            PressReturnIn(wizard);
    }
    if (!setup.waitForFinished(30000)) {
        setup.kill();
        setup.waitForFinished(30000);
    }
    EXPECT_EQ(setup.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(setup.exitCode(), 1) << setup.readAllStandardError().toStdString();
    for (size_t i = 0; i < before.size(); ++i)
        before[i].isNull() ? qunsetenv(names[i]) : qputenv(names[i], before[i]);
}

// An X client of the invoking user's on their display: it owns a selection, publishing the
// properties a session bus's owner publishes, and sets the display's resources (RESOURCE_MANAGER),
// as any client of theirs may.
class InvokersXClient {
public:
    explicit InvokersXClient(const QString& display)
        : connection_(xcb_connect(QFile::encodeName(display).constData(), nullptr))
    {
    }
    ~InvokersXClient() { xcb_disconnect(connection_); }
    InvokersXClient(const InvokersXClient&) = delete;
    InvokersXClient& operator=(const InvokersXClient&) = delete;

    [[nodiscard]] bool ok() const { return xcb_connection_has_error(connection_) == 0; }
    // A window of theirs with `properties` (STRING, CARDINAL for a number) owns `selection`.
    bool OwnSelection(const QByteArray& selection, const std::vector<std::pair<QByteArray, QByteArray>>& properties)
    {
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        const xcb_window_t window = xcb_generate_id(connection_);
        xcb_create_window(connection_, 0, window, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          screen->root_visual, 0, nullptr);
        for (const auto& [name, value] : properties) {
            bool number = false;
            const uint32_t n = value.toUInt(&number);
            if (number)
                xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, Atom(name), XCB_ATOM_CARDINAL, 32, 1, &n);
            else
                xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, Atom(name), XCB_ATOM_STRING, 8,
                                    static_cast<uint32_t>(value.size()), value.constData());
        }
        xcb_set_selection_owner(connection_, window, Atom(selection), XCB_CURRENT_TIME);
        xcb_get_selection_owner_reply_t* owner =
            xcb_get_selection_owner_reply(connection_, xcb_get_selection_owner(connection_, Atom(selection)), nullptr);
        const bool owns = owner && owner->owner == window;
        std::free(owner);
        return owns;
    }
    // The display's resources, as xrdb sets them.
    void SetResources(const QByteArray& resources)
    {
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, screen->root, XCB_ATOM_RESOURCE_MANAGER,
                            XCB_ATOM_STRING, 8, static_cast<uint32_t>(resources.size()), resources.constData());
        xcb_aux_sync();
    }

private:
    xcb_atom_t Atom(const QByteArray& name)
    {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            connection_, xcb_intern_atom(connection_, 0, static_cast<uint16_t>(name.size()), name.constData()), nullptr);
        const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(reply);
        return atom;
    }
    void xcb_aux_sync() { std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr)); }

    xcb_connection_t* connection_;
};

// The time since boot in clock ticks, as /proc/<pid>/stat gives a process's start.
qint64 TicksSinceBoot()
{
    return static_cast<qint64>(SetupMachine::Read(QStringLiteral("/proc/uptime")).split(' ').value(0).toDouble() *
                               static_cast<double>(::sysconf(_SC_CLK_TCK)));
}

// The processes of a session bus (dbus-daemon, dbus-launch) started on `display` since `since`
// (TicksSinceBoot): their environment names it.
std::vector<pid_t> SessionBusProcessesOn(const QString& display, qint64 since)
{
    std::vector<pid_t> found;
    const QByteArray wanted = "DISPLAY=" + QFile::encodeName(display);
    QDir proc(QStringLiteral("/proc"));
    for (const QString& entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const pid_t pid = entry.toInt(&number);
        if (!number)
            continue;
        const QString exe = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
        if (!exe.endsWith(QLatin1String("/dbus-daemon")) && !exe.endsWith(QLatin1String("/dbus-launch")))
            continue;
        // The start time, field 22, counted after the command's closing parenthesis.
        const QByteArray stat = SetupMachine::Read(QStringLiteral("/proc/%1/stat").arg(pid));
        const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        if (fields.size() < 20 || fields[19].toLongLong() < since)
            continue;
        QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
        if (environ.open(QIODevice::ReadOnly) && environ.readAll().split('\0').contains(wanted))
            found.push_back(pid);
    }
    return found;
}

// Root's removal wizard through sudo on the invoking user's display (a server without access
// control), where a client of theirs owns root's session-bus selection with an address that runs
// their program, and the display's resources name a cursor theme in their folder by a relative
// path, and their HOME is kept (sudo -E): the wizard opens, runs nothing of theirs, leaves no
// session bus of root's running and opens nothing in their folder. Escape ends it.
TEST_F(SetupProgram, RootsWizardTakesNothingFromTheInvokersDisplay)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user: root's wizard on the invoker's display";
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "no xdotool to find the wizard's window";
    QByteArray machine = Read(QStringLiteral("/var/lib/dbus/machine-id")).trimmed();
    if (machine.isEmpty())
        machine = Read(QStringLiteral("/etc/machine-id")).trimmed();
    if (machine.isEmpty())
        GTEST_SKIP() << "no machine id: the session bus library autolaunches nothing";
    VirtualDisplay display;
    if (!display.Start())
        GTEST_SKIP() << "no virtual X server (Xvfb) could be started";
    const QString theirs = tmp.path() + QStringLiteral("/invoker-home");
    ThrowawayUser user(theirs);
    ASSERT_TRUE(user.ok()) << user.why().toStdString();
    ASSERT_TRUE(QDir().mkpath(theirs + QStringLiteral("/cur/cursors")));
    ASSERT_TRUE(QFile::setPermissions(tmp.path(), QFile::Permissions(0x7711)));
    const QString ran = tmp.path() + QStringLiteral("/their-program-ran");
    const QString script = theirs + QStringLiteral("/x.sh");
    Write(script, "#!/bin/sh\necho \"$(id -u)\" > '" + QFile::encodeName(ran) + "'\n", true);
    Write(theirs + QStringLiteral("/cur/index.theme"), "[Icon Theme]\nName=cur\n");
    // Their font settings, where the environment sudo -E keeps (their HOME) points.
    const QString fonts = theirs + QStringLiteral("/.config/fontconfig");
    Write(fonts + QStringLiteral("/fonts.conf"), "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n");
    for (const QString& f : {theirs, script, theirs + QStringLiteral("/cur"), theirs + QStringLiteral("/cur/index.theme"),
                             theirs + QStringLiteral("/cur/cursors"), theirs + QStringLiteral("/.config"), fonts,
                             fonts + QStringLiteral("/fonts.conf")})
        ASSERT_EQ(::chown(QFile::encodeName(f).constData(), user.uid(), user.gid()), 0);
    const char* names[] = {"QT_QPA_PLATFORM", "DISPLAY", "XAUTHORITY", "SUDO_UID", "DBUS_SESSION_BUS_ADDRESS",
                           "XCURSOR_PATH", "XCURSOR_THEME", "XDG_CONFIG_HOME", "HOME"};
    std::vector<QByteArray> before;
    for (const char* n : names)
        before.push_back(qgetenv(n));
    for (int i = 2; i < 8; ++i)
        qunsetenv(names[i]);
    qputenv("HOME", QFile::encodeName(theirs));
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("DISPLAY", display.Display().toLocal8Bit());
    qputenv("SUDO_UID", QByteArray::number(user.uid()));
    const struct {
        const char* what;
        bool theirBus;  // their client owns root's session-bus selection
    } cases[] = {{"their client owns root's session-bus selection", true}, {"nobody owns it", false}};
    // A client that stays: the server never resets between the cases.
    InvokersXClient session(display.Display());
    ASSERT_TRUE(session.ok());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        InvokersXClient client(display.Display());
        ASSERT_TRUE(client.ok());
        if (c.theirBus) {
            ASSERT_TRUE(client.OwnSelection("_DBUS_SESSION_BUS_SELECTION_root_" + machine,
                                            {{"_DBUS_SESSION_BUS_ADDRESS", "unixexec:path=" + QFile::encodeName(script)},
                                             {"_DBUS_SESSION_BUS_PID", QByteArray::number(::getpid())}}));
        }
        client.SetResources("Xcursor.theme:\t../../../../../../../../.." + QFile::encodeName(theirs) + "/cur\n");
        OpenWatch cursors(theirs + QStringLiteral("/cur"));
        OpenWatch fontSettings(fonts);
        ASSERT_TRUE(cursors.ok() && fontSettings.ok());
        const qint64 since = TicksSinceBoot() - 1;
        QProcess setup;
        setup.start(medium + QStringLiteral("Setup"), {QStringLiteral("delpkg")});
        ASSERT_TRUE(setup.waitForStarted(30000));
        const QString wizard = WindowNamed(QStringLiteral("Uninstallation Wizard"), setup);
        EXPECT_FALSE(wizard.isEmpty()) << "the wizard did not open: " << setup.readAllStandardError().toStdString();
        // The pointer over the wizard: the cursor it shows is loaded. Escape ends it.
        if (!wizard.isEmpty()) {
            (void)Xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), wizard, QStringLiteral("20"),
                           QStringLiteral("20")});
            for (int i = 0; i < 60 && !setup.waitForFinished(500); ++i)
                PressKeyIn(wizard, QStringLiteral("Escape"));
        }
        if (!setup.waitForFinished(30000)) {
            setup.kill();
            setup.waitForFinished(30000);
        }
        EXPECT_EQ(setup.exitStatus(), QProcess::NormalExit) << setup.readAllStandardError().toStdString();
        EXPECT_FALSE(QFileInfo::exists(ran)) << "the invoker's program ran as uid " << Read(ran).toStdString();
        const std::vector<pid_t> left = SessionBusProcessesOn(display.Display(), since);
        EXPECT_TRUE(left.empty()) << "a session bus of root's was left running: "
                                  << Read(QStringLiteral("/proc/%1/cmdline").arg(left.empty() ? 0 : left[0])).replace('\0', ' ').toStdString();
        EXPECT_FALSE(cursors.opened()) << "root opened the cursor theme the invoker's display named";
        EXPECT_FALSE(fontSettings.opened()) << "root read the font settings of the invoker's home";
        for (pid_t pid : left)
            (void)::kill(pid, SIGTERM);
        QFile::remove(ran);
    }
    for (size_t i = 0; i < before.size(); ++i)
        before[i].isNull() ? qunsetenv(names[i]) : qputenv(names[i], before[i]);
}

}  // namespace
