// A system installation as root sees it: modes whatever the umask, what another user could have
// planted on the medium, in the install folder or in the registry stand-in, managers of other
// users, the desktop of the user who ran sudo, and what a removal leaves behind.
#include "setup_fixture.h"

#include "fifo_watchdog.h"

#include "setup/setup_app.h"
#include "setup/sys/file_ops.h"
#include "setup/sys/language_table.h"
#include "setup/sys/registry_store.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QImage>

#include <csignal>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>

#include <linux/sched.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

mode_t ModeOf(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// Sets the process umask for one test and puts the old one back.
struct Umask {
    explicit Umask(mode_t m) : old(::umask(m)) {}
    ~Umask() { ::umask(old); }
    mode_t old;
};

class SystemInstall : public SetupMachine {
protected:
    static void MakeFifo(const QString& path)
    {
        QFile::remove(path);
        ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0644), 0);
    }
    // Install() as the wizard's worker runs it: a configuration that cannot be read is reported.
    bool InstallReporting()
    {
        SetupConfig c;
        if (!ReadSetupConfig(medium, &c)) {
            ReportConfigError(c);
            return false;
        }
        return InstallPackage(medium, c);
    }
    QString Menu() const { return root + QStringLiteral("/usr/local/share/applications/Vexmoor Stavenor"); }
    bool BoxSays(const char* text) const
    {
        for (const auto& b : boxes) {
            if (b.second.contains(QLatin1String(text)))
                return true;
        }
        return false;
    }
    std::string AllBoxes() const
    {
        std::string out;
        for (const auto& b : boxes)
            out += b.second.toStdString() + "\n";
        return out;
    }
};

TEST_F(SystemInstall, ModesAreSetWhateverTheUmask)
{
    // The manager's window icon, which the theme gets too.
    QImage logo(64, 64, QImage::Format_ARGB32);
    logo.fill(Qt::blue);
    ASSERT_TRUE(logo.save(medium + QStringLiteral("Application/Raidlogo.png")));
    Umask mask(077);
    ASSERT_TRUE(Install()) << AllBoxes();
    const struct {
        QString path;
        mode_t mode;
    } cases[] = {
        {root + QStringLiteral("/opt"), 0755},
        {installDir(), 0755},
        {installDir() + QStringLiteral("/Uninstall"), 0755},
        {installDir() + QStringLiteral("/Quillon"), 0755},
        {installDir() + QStringLiteral("/Uninstall/Setup"), 0755},
        {installDir() + QStringLiteral("/Uninstall/setup.ini"), 0644},
        {installDir() + QStringLiteral("/center.gif"), 0644},
        {Menu(), 0755},
        {Menu() + QStringLiteral("/Vexmoor Stavenor.desktop"), 0644},
        {root + QStringLiteral("/etc/xdg/autostart"), 0755},
        {root + QStringLiteral("/var/lib/quillon-setup"), 0755},
        {RegistryFile(), 0644},
        {root + QStringLiteral("/usr/local/share/icons/hicolor/64x64/apps"), 0755},
        {root + QStringLiteral("/usr/local/share/icons/hicolor/64x64/apps/quillon.png"), 0644},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ModeOf(c.path), c.mode) << c.path.toStdString();
    // Every entry names the installed icon.
    EXPECT_TRUE(Read(Menu() + QStringLiteral("/Vexmoor Stavenor.desktop")).contains("\nIcon=quillon\n"));
    EXPECT_TRUE(Read(home + QStringLiteral("/Desktop/Vexmoor Stavenor.desktop")).contains("\nIcon=quillon\n"));

    // An install folder left 0700 by an earlier run is opened up again.
    ASSERT_TRUE(QFile::setPermissions(installDir(), QFile::Permissions(0x7000)));
    ASSERT_TRUE(Install());
    EXPECT_EQ(ModeOf(installDir()), 0755u);

    ASSERT_TRUE(Uninstall()) << AllBoxes();
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/usr/local/share/icons/hicolor/64x64/apps/quillon.png")));
}

TEST_F(SystemInstall, ABlockedAutostartStillGivesTheShortcuts)
{
    Write(root + QStringLiteral("/etc/xdg/autostart"), "a file where the folder belongs");
    EXPECT_FALSE(Install());
    EXPECT_TRUE(BoxSays("Fail to write the Run registry key!")) << AllBoxes();
    EXPECT_EQ(boxes.size(), 1u) << AllBoxes();
    EXPECT_TRUE(QFileInfo::exists(Menu() + QStringLiteral("/Vexmoor Stavenor.desktop")));
    EXPECT_TRUE(QFileInfo::exists(Menu() + QStringLiteral("/Uninstall.desktop")));
    EXPECT_TRUE(QFileInfo::exists(home + QStringLiteral("/Desktop/Vexmoor Stavenor.desktop")));
    EXPECT_TRUE(Store().keyExists(kUninstall));
    // What a step that failed after the files were in place left, the removal removes.
    boxes.clear();
    EXPECT_TRUE(Uninstall()) << AllBoxes();
    EXPECT_FALSE(QFileInfo::exists(installDir() + QStringLiteral("/Quillon")));
    EXPECT_FALSE(Store().keyExists(kUninstall));
}

// The uninstall entry is written before any file takes its place: a registry that cannot be
// written stops the installation with nothing of it in place, and nothing the removal could not
// find; once it can be written the installation goes through.
TEST_F(SystemInstall, AnUninstallEntryThatCannotBeWrittenPutsNoFileInPlace)
{
    const QString registryDir = QFileInfo(RegistryFile()).absolutePath();
    ASSERT_TRUE(QDir().mkpath(registryDir));
    {
        Unchangeable lock(registryDir);
        ASSERT_TRUE(lock.ok());
        EXPECT_FALSE(Install());
        EXPECT_TRUE(BoxSays("Fail to write the uninstall registry key!")) << AllBoxes();
        EXPECT_FALSE(QFileInfo::exists(installDir() + QStringLiteral("/Quillon")));
        EXPECT_FALSE(QFileInfo::exists(installDir() + QStringLiteral("/Uninstall/setup.ini")));
        EXPECT_TRUE(Tree(installDir()).empty()) << AllBoxes();
    }
    boxes.clear();
    EXPECT_TRUE(Install()) << AllBoxes();
    EXPECT_TRUE(Store().keyExists(kUninstall));
    EXPECT_TRUE(Uninstall()) << AllBoxes();
}

TEST_F(SystemInstall, PlantedFilesOnTheMediumAreRefused)
{
    const QString secret = tmp.path() + QStringLiteral("/secret");
    Write(secret, "root only");
    ASSERT_TRUE(QFile::setPermissions(secret, QFile::ReadOwner));
    const QString manager = medium + QStringLiteral("Application/Quillon");
    const QString kept = tmp.path() + QStringLiteral("/saved");
    ASSERT_TRUE(QFile::rename(manager, kept));
    const struct {
        const char* what;
        std::function<void()> plant;
        const char* says;
    } cases[] = {
        {"link", [&] { QFile::link(secret, manager); }, "symbolic link"},
        {"fifo", [&] { ::mkfifo(QFile::encodeName(manager).constData(), 0644); }, "not a regular file"},
        {"group-writable", [&] { QFile::copy(kept, manager); QFile::setPermissions(manager, QFile::Permissions(0x7775)); },
         "writable by other users"},
    };
    for (const auto& c : cases) {
        boxes.clear();
        QFile::remove(manager);
        c.plant();
        EXPECT_FALSE(Install()) << c.what;
        EXPECT_TRUE(BoxSays(c.says)) << c.what << ": " << AllBoxes();
        EXPECT_FALSE(QFileInfo::exists(installDir() + QStringLiteral("/Quillon"))) << c.what;
        EXPECT_FALSE(Store().keyExists(kUninstall)) << c.what;
    }
    // A linked picture refuses the whole installation, as the manager does.
    QFile::remove(manager);
    QFile::copy(kept, manager);
    QFile::remove(medium + QStringLiteral("Application/center.gif"));
    QFile::link(secret, medium + QStringLiteral("Application/center.gif"));
    boxes.clear();
    EXPECT_FALSE(Install());
    EXPECT_TRUE(BoxSays("symbolic link")) << AllBoxes();
    EXPECT_FALSE(QFileInfo::exists(installDir() + QStringLiteral("/center.gif")));
    EXPECT_FALSE(QFileInfo::exists(installDir() + QStringLiteral("/Quillon")));

    // A medium folder that others may write to is refused as a whole, before anything changes.
    QFile::remove(medium + QStringLiteral("Application/center.gif"));
    QDir(installDir()).removeRecursively();
    QFile::remove(RegistryFile());
    ASSERT_TRUE(QFile::setPermissions(medium + QStringLiteral("Application"), QFile::Permissions(0x7777)));
    boxes.clear();
    EXPECT_FALSE(Install());
    EXPECT_TRUE(BoxSays("writable by other users")) << AllBoxes();
    EXPECT_FALSE(QFileInfo::exists(installDir()));

    // A setup.ini that others may write is refused in a sentence of its own.
    ASSERT_TRUE(QFile::setPermissions(medium + QStringLiteral("Application"), QFile::Permissions(0x7755)));
    ASSERT_TRUE(QFile::setPermissions(medium + QStringLiteral("setup.ini"), QFile::Permissions(0x6664)));
    boxes.clear();
    EXPECT_FALSE(Install());
    EXPECT_TRUE(BoxSays("is writable by other users. Setup has changed nothing.")) << AllBoxes();
    EXPECT_FALSE(QFileInfo::exists(installDir()));
    ASSERT_TRUE(QFile::setPermissions(medium + QStringLiteral("setup.ini"), QFile::Permissions(0x6644)));

    // A per-user installation copies the user's own group-writable files.
    ASSERT_TRUE(QFile::setPermissions(manager, QFile::Permissions(0x7775)));
    uid = 1000;
    boxes.clear();
    EXPECT_TRUE(Install()) << AllBoxes();
}

// A medium file that cannot be installed stops the installation before anything changed: no
// program folder, no uninstaller copy, no entry, no icon, no registry value, wizard or silent.
TEST_F(SystemInstall, ARefusedMediumFileChangesNothing)
{
    const QString secret = tmp.path() + QStringLiteral("/secret");
    Write(secret, "root only");
    const QString app = medium + QStringLiteral("Application/");
    const struct {
        const char* what;
        std::function<void()> plant;
        const char* says;
    } cases[] = {
        {"picture that is a folder",
         [&] { QFile::remove(app + QStringLiteral("center.gif")); QDir().mkpath(app + QStringLiteral("center.gif")); },
         "not a regular file"},
        {"picture that is a link",
         [&] { QFile::remove(app + QStringLiteral("Company.bmp")); QFile::link(secret, app + QStringLiteral("Company.bmp")); },
         "symbolic link"},
        {"picture that is a dangling link",
         [&] { QFile::link(tmp.path() + QStringLiteral("/gone"), app + QStringLiteral("aboutTitle.bmp")); },
         "symbolic link"},
        {"picture larger than the manager reads",
         [&] { ASSERT_EQ(::truncate(QFile::encodeName(app + QStringLiteral("center.gif")).constData(), (8 << 20) + 1), 0); },
         "center.gif is larger than 8 MiB"},
        {"picture writable by others",
         [&] { QFile::setPermissions(app + QStringLiteral("Raidlogo.png"), QFile::Permissions(0x6666)); },
         "writable by other users"},
        {"text of Setup that is a link",
         [&] { QFile::remove(medium + QStringLiteral("SetupJPN.json")); QFile::link(secret, medium + QStringLiteral("SetupJPN.json")); },
         "symbolic link"},
        {"manager missing", [&] { QFile::remove(app + QStringLiteral("Quillon")); }, "Quillon is missing"},
        {"English text of Setup that is a FIFO", [&] { MakeFifo(medium + QStringLiteral("SetupENU.json")); }, "not a regular file"},
        {"Traditional Chinese text that is a FIFO", [&] { MakeFifo(medium + QStringLiteral("SetupCHT.json")); }, "not a regular file"},
        {"Simplified Chinese text that is a FIFO", [&] { MakeFifo(medium + QStringLiteral("SetupCHS.json")); }, "not a regular file"},
        {"Japanese text that is a FIFO", [&] { MakeFifo(medium + QStringLiteral("SetupJPN.json")); }, "not a regular file"},
        {"setup.ini that is a FIFO", [&] { MakeFifo(medium + QStringLiteral("setup.ini")); }, "a FIFO, not a regular file"},
    };
    for (const auto& c : cases) {
        for (const bool silent : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (silent ? ", silent" : ", wizard"));
            ASSERT_TRUE(QDir(medium).removeRecursively());
            QDir().mkpath(app);
            MakeMedium();
            c.plant();
            const std::set<std::string> rootBefore = Entries(root);
            const std::set<std::string> homeBefore = Entries(home);
            boxes.clear();
            started.clear();
            FifoWatchdog watchdog({medium + QStringLiteral("setup.ini"), medium + QStringLiteral("SetupENU.json"),
                                   medium + QStringLiteral("SetupCHT.json"), medium + QStringLiteral("SetupCHS.json"),
                                   medium + QStringLiteral("SetupJPN.json")});
            EXPECT_FALSE(silent ? SilentInstall(medium) : InstallReporting());
            EXPECT_FALSE(watchdog.fired());
            ASSERT_EQ(boxes.size(), 1u) << AllBoxes();
            EXPECT_TRUE(BoxSays(c.says)) << AllBoxes();
            EXPECT_TRUE(BoxSays("Setup has changed nothing")) << AllBoxes();
            EXPECT_EQ(Entries(root), rootBefore);
            EXPECT_EQ(Entries(home), homeBefore);
            EXPECT_FALSE(QFileInfo::exists(installDir()));
            EXPECT_TRUE(started.empty());
        }
    }
}

// A medium file changed while Setup waits for a running manager to end, after the check and
// before the copy: what is installed is what was checked, or, when the checked file itself
// changed so that the check would refuse it, nothing (no program folder, no Uninstall copy).
TEST_F(SystemInstall, AMediumFileChangedAfterTheCheckIsNotWhatGetsInstalled)
{
    const QString secret = tmp.path() + QStringLiteral("/secret");
    Write(secret, "root only");
    const QString app = medium + QStringLiteral("Application/");
    const QString jpn = medium + QStringLiteral("SetupJPN.json");
    const struct {
        const char* what;
        std::function<void()> swap;
        bool installs;
    } cases[] = {
        {"text of Setup made a link", [&] { QFile::remove(jpn); QFile::link(secret, jpn); }, true},
        {"manager replaced", [&] {
             Write(tmp.path() + QStringLiteral("/other"), "#!/bin/sh\necho other\n", true);
             ::rename(QFile::encodeName(tmp.path() + QStringLiteral("/other")).constData(),
                      QFile::encodeName(app + QStringLiteral("Quillon")).constData());
         }, true},
        {"setup.ini made a FIFO", [&] {
             QFile::remove(medium + QStringLiteral("setup.ini"));
             ::mkfifo(QFile::encodeName(medium + QStringLiteral("setup.ini")).constData(), 0644);
         }, true},
        {"picture made a link", [&] { QFile::remove(app + QStringLiteral("center.gif")); QFile::link(secret, app + QStringLiteral("center.gif")); }, true},
        {"checked text made writable by others", [&] { QFile::setPermissions(jpn, QFile::Permissions(0x6666)); }, false},
        // Changed in place, through the very file that was checked: the installation stops whole.
        {"manager truncated to a larger size", [&] {
             ASSERT_EQ(::truncate(QFile::encodeName(app + QStringLiteral("Quillon")).constData(), 1000000), 0);
         }, false},
        {"manager rewritten in place", [&] {
             QFile f(app + QStringLiteral("Quillon"));
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             const QByteArray same = f.readAll();
             ASSERT_TRUE(f.seek(0));
             f.write(QByteArray(same.size(), '#'));
         }, false},
        {"picture cut short", [&] {
             ASSERT_EQ(::truncate(QFile::encodeName(app + QStringLiteral("center.gif")).constData(), 2), 0);
         }, false},
        // The change time moves when a name goes, so it tells nothing once the link count drops:
        // the bytes copied are compared with those checked.
        {"manager rewritten in place after its second name went, its times put back", [&] {
             const QByteArray path = QFile::encodeName(app + QStringLiteral("Quillon"));
             struct stat before {};
             ASSERT_EQ(::stat(path.constData(), &before), 0);
             ASSERT_EQ(::unlink(QFile::encodeName(tmp.path() + QStringLiteral("/second")).constData()), 0);
             QFile f(app + QStringLiteral("Quillon"));
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             const QByteArray same = f.readAll();
             ASSERT_TRUE(f.seek(0));
             f.write(QByteArray(same.size(), '#'));
             f.close();
             const struct timespec times[2] = {before.st_atim, before.st_mtim};
             ASSERT_EQ(::utimensat(AT_FDCWD, path.constData(), times, 0), 0);
         }, false},
    };
    static std::function<void()> swap;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FreshRootAndMedium();
        if (std::string(c.what).find("second name") != std::string::npos) {
            ASSERT_EQ(::link(QFile::encodeName(app + QStringLiteral("Quillon")).constData(),
                             QFile::encodeName(tmp.path() + QStringLiteral("/second")).constData()),
                      0);
        }
        std::map<QString, QByteArray> checked;
        for (const QString& f : {medium + QStringLiteral("Setup"), jpn, medium + QStringLiteral("setup.ini"),
                                 app + QStringLiteral("Quillon"), app + QStringLiteral("center.gif")})
            checked[f] = Read(f);
        // The change happens after the check, before the copy (where Setup waits for running
        // managers to end).
        swap = c.swap;
        setupsys::Hooks().step = [](const char* step) {
            if (std::string(step) == "medium checked")
                swap();
        };
        boxes.clear();
        EXPECT_EQ(Install(), c.installs) << AllBoxes();
        const QString uninstall = installDir() + QStringLiteral("/Uninstall/");
        if (!c.installs) {
            ASSERT_EQ(boxes.size(), 1u) << AllBoxes();
            EXPECT_TRUE(BoxSays("changed after Setup checked it")) << AllBoxes();
            EXPECT_FALSE(QFileInfo::exists(installDir()));
            EXPECT_FALSE(Store().keyExists(kUninstall));
            continue;
        }
        EXPECT_TRUE(boxes.empty()) << AllBoxes();
        const std::pair<QString, QString> installed[] = {
            {medium + QStringLiteral("Setup"), uninstall + QStringLiteral("Setup")},
            {jpn, uninstall + QStringLiteral("SetupJPN.json")},
            {medium + QStringLiteral("setup.ini"), uninstall + QStringLiteral("setup.ini")},
            {app + QStringLiteral("Quillon"), installDir() + QStringLiteral("/Quillon")},
            {app + QStringLiteral("center.gif"), installDir() + QStringLiteral("/center.gif")},
        };
        for (const auto& [from, to] : installed) {
            EXPECT_FALSE(QFileInfo(to).isSymLink()) << to.toStdString();
            EXPECT_EQ(Read(to), checked[from]) << to.toStdString();
        }
        EXPECT_TRUE(Store().keyExists(kUninstall));
    }
}

// Without a desktop folder no launcher is made and none is made up: the run says so beside its
// result, in the language of its table.
TEST_F(SystemInstall, NoDesktopFolderMeansNoLauncherAndTheRunSaysSo)
{
    const QString desktop = home + QStringLiteral("/Desktop");
    ASSERT_TRUE(QDir(desktop).removeRecursively());
    SetupConfig c;
    ASSERT_TRUE(ReadSetupConfig(medium, &c));
    InstallNotes notes;
    EXPECT_TRUE(InstallPackage(medium, c, &notes)) << AllBoxes();
    EXPECT_TRUE(boxes.empty()) << AllBoxes();
    EXPECT_EQ(notes.missingDesktopFolder, desktop);
    EXPECT_FALSE(QFileInfo::exists(desktop));
    EXPECT_TRUE(QFileInfo::exists(Menu() + QStringLiteral("/Vexmoor Stavenor.desktop")));

    EXPECT_EQ(InstallNotesText(notes, nullptr),
              QStringLiteral("No desktop launcher was made: there is no desktop folder ") + desktop + QLatin1Char('.'));
    EXPECT_TRUE(InstallNotesText(InstallNotes(), nullptr).isEmpty());
    for (const char* lang : {"ENU", "CHT", "CHS", "JPN"}) {
        setupsys::LanguageTable table;
        ASSERT_TRUE(table.load(medium + QStringLiteral("Setup%1.json").arg(QLatin1String(lang)))) << lang;
        const QString text = InstallNotesText(notes, &table);
        EXPECT_EQ(text, table.text(kNoDesktopLauncherText).arg(desktop)) << lang;
        EXPECT_TRUE(text.contains(desktop)) << lang;
    }

    // With the folder back the launcher is there and nothing is said.
    ASSERT_TRUE(QDir().mkpath(desktop));
    notes = InstallNotes();
    EXPECT_TRUE(InstallPackage(medium, c, &notes)) << AllBoxes();
    EXPECT_TRUE(notes.missingDesktopFolder.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(desktop + QStringLiteral("/Vexmoor Stavenor.desktop")));
}

TEST_F(SystemInstall, ADamagedRegistryIsNeverReplaced)
{
    const QByteArray other = "{\"keys\": {\"HKEY_LOCAL_MACHINE\\\\SOFTWARE\\\\Other\": {}} trailing junk";
    Write(RegistryFile(), other);
    EXPECT_FALSE(Install());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].second.contains(QLatin1String("damaged"))) << AllBoxes();
    EXPECT_EQ(Read(RegistryFile()), other);
    EXPECT_FALSE(QFileInfo::exists(installDir()));

    // Nor by a removal, nor by any change the store is asked for.
    boxes.clear();
    SetupConfig c;
    ASSERT_TRUE(ReadSetupConfig(medium, &c));
    EXPECT_FALSE(UninstallPackage(c));
    EXPECT_TRUE(BoxSays("damaged"));
    EXPECT_FALSE(Store().createKey(kRun));
    EXPECT_FALSE(Store().deleteKey(kRun));
    EXPECT_EQ(Read(RegistryFile()), other);
    for (const QByteArray& bad : {QByteArray("[1, 2]"), QByteArray("{\"keys\": 3}"), QByteArray("")}) {
        Write(RegistryFile(), bad);
        EXPECT_FALSE(Store().usable()) << bad.toStdString();
        EXPECT_FALSE(Store().createKey(kRun));
        EXPECT_EQ(Read(RegistryFile()), bad);
    }
}

TEST_F(SystemInstall, AnInstallFolderOthersCanWriteIsRefused)
{
    QDir().mkpath(installDir());
    ASSERT_TRUE(QFile::setPermissions(installDir(), QFile::Permissions(0x7777)));
    EXPECT_FALSE(Install());
    EXPECT_TRUE(BoxSays("cannot be trusted")) << AllBoxes();
    EXPECT_TRUE(Tree(installDir()).empty());
    EXPECT_FALSE(Store().keyExists(kUninstall));

    // A link in its place is not followed.
    QDir(installDir()).removeRecursively();
    QDir().mkpath(tmp.path() + QStringLiteral("/elsewhere"));
    QFile::link(tmp.path() + QStringLiteral("/elsewhere"), installDir());
    boxes.clear();
    EXPECT_FALSE(Install());
    EXPECT_TRUE(BoxSays("cannot be trusted")) << AllBoxes();
    EXPECT_TRUE(Tree(tmp.path() + QStringLiteral("/elsewhere")).empty());
}

// A program folder of another user, and an /opt that another user (the one who ran sudo) owns or
// that others may write, are refused with the folder named, and nothing is installed.
TEST_F(SystemInstall, AnInstallFolderOfAnotherUserIsRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a folder to another user needs root";
    const QString opt = QFileInfo(installDir()).absolutePath();
    const struct {
        const char* what;
        QString folder;
        uid_t owner;
        QFile::Permissions mode;
        const char* says;
    } cases[] = {
        {"the program folder of another user", installDir(), 4321, QFile::Permissions(0x7755), "belongs to another user"},
        {"an /opt of another user", opt, 4321, QFile::Permissions(0x7755), "belongs to another user"},
        {"an /opt others may write", opt, 0, QFile::Permissions(0x7777), "is writable by other users"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        boxes.clear();
        QDir(installDir()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(c.folder));
        ASSERT_EQ(::chown(QFile::encodeName(c.folder).constData(), c.owner, c.owner), 0);
        ASSERT_TRUE(QFile::setPermissions(c.folder, c.mode));
        EXPECT_FALSE(Install());
        EXPECT_TRUE(BoxSays(c.says)) << AllBoxes();
        EXPECT_TRUE(BoxSays(c.folder.toStdString().c_str())) << AllBoxes();
        EXPECT_TRUE(Tree(opt).empty());
        EXPECT_FALSE(Store().keyExists(kUninstall));
        ASSERT_EQ(::chown(QFile::encodeName(c.folder).constData(), 0, 0), 0);
        ASSERT_TRUE(QFile::setPermissions(c.folder, QFile::Permissions(0x7755)));
    }
}

// A system installation takes what root owns; of the user who ran sudo only what gives them no
// rights (a text or a picture, never a program that runs as root, nor anything of a folder of
// theirs that holds one); of anyone else nothing. A refusal names the file and its owner and
// changes nothing.
TEST_F(SystemInstall, MediumFilesOfOtherUsersAreRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user: the owners of medium files were not checked";
    const QString app = medium + QStringLiteral("Application/");
    const struct {
        const char* what;
        QString path;
        uid_t owner;
        bool installs;
    } cases[] = {
        {"the manager of another user", app + QStringLiteral("Quillon"), 4243, false},
        {"the manager of the invoking user", app + QStringLiteral("Quillon"), 4242, false},
        {"the uninstaller of the invoking user", medium + QStringLiteral("Setup"), 4242, false},
        {"a picture of another user", app + QStringLiteral("center.gif"), 4243, false},
        {"setup.ini of another user", medium + QStringLiteral("setup.ini"), 4243, false},
        {"the Application folder of another user", medium + QStringLiteral("Application"), 4243, false},
        {"a picture of the invoking user", app + QStringLiteral("center.gif"), 4242, true},
        {"a text of the invoking user", medium + QStringLiteral("SetupENU.json"), 4242, true},
        {"the Application folder of the invoking user", medium + QStringLiteral("Application"), 4242, false},
    };
    qputenv("SUDO_UID", "4242");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        boxes.clear();
        const QByteArray path = QFile::encodeName(c.path);
        ASSERT_EQ(::lchown(path.constData(), c.owner, c.owner), 0);
        EXPECT_EQ(Install(), c.installs) << AllBoxes();
        if (!c.installs) {
            EXPECT_TRUE(BoxSays(qPrintable(c.path))) << AllBoxes();
            EXPECT_TRUE(BoxSays(qPrintable(QStringLiteral("uid %1").arg(c.owner)))) << AllBoxes();
            EXPECT_FALSE(QFileInfo::exists(installDir())) << AllBoxes();
            EXPECT_FALSE(Store().keyExists(kUninstall));
        }
        ASSERT_EQ(::lchown(path.constData(), 0, 0), 0);
        QDir(installDir()).removeRecursively();
        QFile::remove(RegistryFile());
    }
}

// The wizard's text table and setup.ini in a folder the invoking user may write are theirs
// whoever owns the inode: read as them, root-only files linked there are refused and say whose
// folder it is; in root's own folder the same files are root's and read (control).
TEST_F(SystemInstall, TheInvokersTextsAreReadWithTheirRights)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user: reading as the invoking user";
    const QString vault = tmp.path() + QStringLiteral("/vault");
    Write(vault + QStringLiteral("/secret.json"), "{\"strings\": {\"1\": \"root-only text\"}}");
    Write(vault + QStringLiteral("/secret.ini"), "[Startup]\nAppName=root-only name\n");
    for (const char* f : {"/secret.json", "/secret.ini"})
        ASSERT_TRUE(QFile::setPermissions(vault + QLatin1String(f), QFile::ReadOwner | QFile::WriteOwner));
    const QString folder = tmp.path() + QStringLiteral("/theirs");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QFile::setPermissions(tmp.path(), QFile::Permissions(0x7711)));
    for (const auto& [from, to] : {std::pair{"/secret.json", "/SetupENU.json"}, std::pair{"/secret.ini", "/setup.ini"}})
        ASSERT_EQ(::link(QFile::encodeName(vault + QLatin1String(from)).constData(),
                         QFile::encodeName(folder + QLatin1String(to)).constData()),
                  0);
    qputenv("SUDO_UID", "4242");
    for (const uid_t owner : {uid_t(4242), uid_t(0)}) {
        SCOPED_TRACE(owner == 0 ? "root's folder" : "their folder");
        ASSERT_EQ(::lchown(QFile::encodeName(folder).constData(), owner, owner), 0);
        QString refused;
        const auto table = TryLoadLanguageDll(folder + QStringLiteral("/Setup"), QStringLiteral("en_US"), &refused);
        SetupConfig config;
        const bool read = ReadSetupConfig(folder + QLatin1Char('/'), &config);
        if (owner == 0) {
            ASSERT_NE(table, nullptr) << refused.toStdString();
            EXPECT_EQ(table->text(1), QStringLiteral("root-only text"));
            EXPECT_TRUE(read) << config.error.toStdString();
            EXPECT_EQ(config.appName, QStringLiteral("root-only name"));
        } else {
            EXPECT_EQ(table, nullptr);
            EXPECT_TRUE(refused.contains(QLatin1String("uid 4242"))) << refused.toStdString();
            EXPECT_FALSE(read);
            EXPECT_TRUE(config.error.contains(QLatin1String("uid 4242"))) << config.error.toStdString();
            EXPECT_NE(config.appName, QStringLiteral("root-only name"));
        }
    }
    qunsetenv("SUDO_UID");
}

QStringList RealRuntimeDirs(pid_t pid)
{
    return setupsys::RealProcessTable().runtimeDirs(pid);
}

// The manager as a real child process: a copy of a program that waits, started from the
// installed file, with no pid file anywhere, as a manager of another user would look.
class OtherUsersManager : public SystemInstall {
protected:
    static pid_t child;
    void TearDown() override
    {
        if (child > 0) {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
        }
        child = 0;
        SystemInstall::TearDown();
    }
    void StartManager()
    {
        const QString manager = installDir() + QStringLiteral("/Quillon");
        ASSERT_TRUE(QFile::remove(manager));
        ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), manager));
        child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const QByteArray path = QFile::encodeName(manager);
            ::execl(path.constData(), path.constData(), "60", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // Until exec has happened the child still runs this test program, and its environment
        // shows only once the new program's memory is laid out.
        const auto ready = [&] {
            return setupsys::Processes().executable(child) == QFileInfo(manager).canonicalFilePath() &&
                   RealRuntimeDirs(child).size() == 3;
        };
        for (int i = 0; i < 2000 && !ready(); ++i)
            ::usleep(1000);
        ASSERT_TRUE(ready());
    }
};
pid_t OtherUsersManager::child = 0;

TEST_F(OtherUsersManager, IsFoundByItsExecutableAndClosed)
{
    ASSERT_TRUE(Install());
    setupsys::ResetProcesses();
    // Only the child may be signalled, whatever else the table holds.
    setupsys::Processes().sendTerminate = [](const setupsys::HeldProcess& p) { return p.pid == child && SignalHeld(p); };
    // Waiting reaps the child, so it leaves the table.
    static int status;
    status = 0;
    const auto reap = [] {
        if (child > 0 && ::waitpid(child, &status, 0) == child)
            child = 0;
    };
    setupsys::Hooks().sleep = [reap](int) { reap(); };
    StartManager();
    ASSERT_TRUE(Uninstall()) << AllBoxes();
    reap();
    EXPECT_EQ(child, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    EXPECT_FALSE(QFileInfo::exists(installDir() + QStringLiteral("/Quillon")));
}

// A process of the test that only waits, made with the id `pid` (clone3 with set_tid: root only,
// and only while that id is free); -1 when it cannot be made.
pid_t WaiterWithId(pid_t pid)
{
    pid_t tid = pid;
    struct clone_args args {};
    args.exit_signal = SIGCHLD;
    args.set_tid = reinterpret_cast<uintptr_t>(&tid);
    args.set_tid_size = 1;
    const long made = ::syscall(SYS_clone3, &args, sizeof args);
    if (made == 0) {
        for (;;)
            ::pause();
    }
    return made == pid ? pid : -1;
}

// The manager ends between the moment Setup identified it and its signal, and another process
// takes its id: the signal goes through the handle on the manager, so the other process gets
// nothing, and the manager that is gone is no failure.
TEST_F(OtherUsersManager, IsSignalledThroughItsHandleOnly)
{
    ASSERT_TRUE(Install());
    setupsys::ResetProcesses();
    StartManager();
    static pid_t successor;
    successor = -1;
    static int reaped;
    reaped = 0;
    setupsys::Hooks().step = [](const char* step) {
        if (std::strcmp(step, "managers identified") != 0 || child <= 0)
            return;
        const pid_t gone = child;
        ::kill(gone, SIGKILL);
        if (::waitpid(gone, nullptr, 0) == gone)
            ++reaped;
        child = 0;
        if (::geteuid() == 0)
            successor = WaiterWithId(gone);
    };
    boxes.clear();
    EXPECT_TRUE(Uninstall()) << AllBoxes();
    EXPECT_EQ(reaped, 1);
    EXPECT_TRUE(boxes.empty()) << AllBoxes();
    EXPECT_FALSE(QFileInfo::exists(installDir() + QStringLiteral("/Quillon")));
    if (successor <= 0)
        GTEST_SKIP() << "no process could take the manager's id (that needs root and a free id): only its end "
                        "meanwhile was checked";
    int status = 0;
    EXPECT_EQ(::waitpid(successor, &status, WNOHANG), 0) << "the process that took the manager's id was signalled";
    ::kill(successor, SIGKILL);
    ::waitpid(successor, nullptr, 0);
}

// With /opt a link to another volume the system names the running manager by the resolved
// path: it is still recognised and asked to end, before an installation over it and before a
// removal.
TEST_F(OtherUsersManager, IsFoundThroughALinkedInstallFolder)
{
    const QString volume = tmp.path() + QStringLiteral("/volume/opt");
    ASSERT_TRUE(QDir().mkpath(volume));
    ASSERT_TRUE(QFile::link(volume, root + QStringLiteral("/opt")));
    ASSERT_TRUE(Install()) << AllBoxes();
    static int status;
    const auto reap = [] {
        if (child > 0 && ::waitpid(child, &status, 0) == child)
            child = 0;
    };
    const struct {
        const char* what;
        std::function<bool()> run;
    } cases[] = {{"install over it", [this] { return Install(); }}, {"removal", [this] { return Uninstall(); }}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        setupsys::ResetProcesses();
        setupsys::Processes().sendTerminate = [](const setupsys::HeldProcess& p) { return p.pid == child && SignalHeld(p); };
        setupsys::Hooks().sleep = [reap](int) { reap(); };
        status = 0;
        StartManager();
        ASSERT_NE(setupsys::Processes().executable(child), installDir() + QStringLiteral("/Quillon"))
            << "the link is not seen through";
        boxes.clear();
        EXPECT_TRUE(c.run()) << AllBoxes();
        // Asked to end, it was reaped in the wait; one never asked still runs.
        if (child > 0 && ::waitpid(child, &status, WNOHANG) == child)
            child = 0;
        EXPECT_EQ(child, 0) << "the manager was not asked to end";
        if (child > 0) {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
            child = 0;
        }
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
        if (!QFileInfo::exists(installDir() + QStringLiteral("/Quillon"))) {
            ASSERT_TRUE(Install()) << AllBoxes();
        }
    }
}

// The installed uninstaller (as the menu's uninstall entry runs it) removes its installation
// when the program folder is reached through a link: /opt for the system, the data folder for a
// user. The system reports the running uninstaller by its resolved path.
TEST_F(SystemInstall, TheInstalledUninstallerRemovesThroughALinkedFolder)
{
    const struct {
        const char* what;
        uid_t uid;
        QString link;  // made a link to a folder of another volume
    } cases[] = {
        {"system, /opt a link", 0, root + QStringLiteral("/opt")},
        {"per user, XDG_DATA_HOME a link", 1000, home + QStringLiteral("/.local/share")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        uid = c.uid;
        const QString volume = tmp.path() + QStringLiteral("/volume-%1").arg(c.uid);
        ASSERT_TRUE(QDir().mkpath(volume));
        ASSERT_TRUE(QDir().mkpath(QFileInfo(c.link).absolutePath()));
        ASSERT_TRUE(QFile::link(volume, c.link));
        ASSERT_TRUE(Install()) << AllBoxes();
        const QString uninstaller = QFileInfo(installDir() + QStringLiteral("/Uninstall/Setup")).canonicalFilePath();
        ASSERT_TRUE(uninstaller.startsWith(volume)) << uninstaller.toStdString();
        g_setupModulePath = uninstaller;
        SetupConfig config;
        ASSERT_TRUE(ReadSetupConfig(QFileInfo(uninstaller).absolutePath() + QLatin1Char('/'), &config));
        QString why;
        EXPECT_TRUE(CheckRemovalRights(config, &why)) << why.toStdString();
        boxes.clear();
        EXPECT_TRUE(SilentUninstall(QFileInfo(uninstaller).absolutePath() + QLatin1Char('/'))) << AllBoxes();
        EXPECT_TRUE(boxes.empty()) << AllBoxes();
        EXPECT_FALSE(QFileInfo::exists(installDir() + QStringLiteral("/Quillon")));
        EXPECT_FALSE(Store().keyExists(kUninstall));
        g_setupModulePath = medium + QStringLiteral("Setup");
    }
}

TEST_F(OtherUsersManager, ItsFlashingMarkerIsHonoured)
{
    ASSERT_TRUE(Install());
    static QString exe, userRuntime;
    static int signalCount;
    exe = installDir() + QStringLiteral("/Quillon");
    userRuntime = tmp.path() + QStringLiteral("/run/user/1234/quillon");
    signalCount = 0;
    // Process 777, of another user, runs the installed manager; Setup's own runtime folder holds
    // no pid file.
    setupsys::Processes().allProcesses = [] { return std::vector<pid_t>{55, 777}; };
    setupsys::Processes().executable = [](pid_t pid) { return pid == 777 ? exe : QStringLiteral("/usr/bin/bash"); };
    setupsys::Processes().runtimeDirs = [](pid_t pid) { return pid == 777 ? QStringList{userRuntime} : QStringList(); };
    setupsys::Processes().sendTerminate = [](const setupsys::HeldProcess&) { ++signalCount; return true; };
    Write(userRuntime + QStringLiteral("/flashing"), "");
    EXPECT_FALSE(Uninstall());
    EXPECT_TRUE(BoxSays("firmware")) << AllBoxes();
    EXPECT_EQ(signalCount, 0);
    EXPECT_TRUE(QFileInfo::exists(exe));

    // Once the flash is over it is asked to end; one that does not end stops the removal.
    QFile::remove(userRuntime + QStringLiteral("/flashing"));
    boxes.clear();
    EXPECT_FALSE(Uninstall());
    EXPECT_EQ(signalCount, 1);
    EXPECT_TRUE(BoxSays("still running")) << AllBoxes();
    EXPECT_TRUE(QFileInfo::exists(exe));
}

TEST_F(OtherUsersManager, RealRuntimeFoldersComeFromTheProcessEnvironment)
{
    ASSERT_TRUE(Install());
    setupsys::ResetProcesses();
    StartManager();
    const QStringList dirs = setupsys::Processes().runtimeDirs(child);
    EXPECT_TRUE(dirs.contains(tmp.path() + QStringLiteral("/runtime/quillon"))) << dirs.join(' ').toStdString();
    EXPECT_TRUE(dirs.contains(QStringLiteral("/run/user/%1/quillon").arg(::getuid())));
    EXPECT_TRUE(dirs.contains(QStringLiteral("/tmp/quillon-%1").arg(::getuid())));
}

TEST_F(SystemInstall, SudoPutsTheLauncherOnTheInvokingUsersDesktop)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user: the invoking user's folders were not checked";
    const QString invoker = tmp.path() + QStringLiteral("/invoker");
    // The invoking user reaches their home below the test's folder (their desktop is judged with
    // their rights).
    ASSERT_TRUE(QFile::setPermissions(tmp.path(), QFile::Permissions(0x7711)));
    Write(invoker + QStringLiteral("/.config/user-dirs.dirs"), "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n");
    // That user's own file in their own folder: Setup reads no other there.
    for (const char* mine : {"/.config", "/.config/user-dirs.dirs"})
        ASSERT_EQ(::chown(QFile::encodeName(invoker + QLatin1String(mine)).constData(), 1000, 1000), 0);
    QDir().mkpath(invoker + QStringLiteral("/Schreibtisch"));
    const struct {
        const char* variable;
        const char* value;
        QString desktop;
    } cases[] = {
        {"SUDO_UID", "1000", invoker + QStringLiteral("/Schreibtisch")},
        {"PKEXEC_UID", "1000", invoker + QStringLiteral("/Schreibtisch")},
        {"SUDO_UID", "0", home + QStringLiteral("/Desktop")},
        {"SUDO_UID", "junk", home + QStringLiteral("/Desktop")},
    };
    for (const auto& c : cases) {
        qputenv(c.variable, c.value);
        const setupsys::SystemLayout l = setupsys::CurrentLayout();
        EXPECT_EQ(l.desktopDir, c.desktop) << c.variable << "=" << c.value;
        EXPECT_EQ(l.desktopOwner, c.desktop == home + QStringLiteral("/Desktop") ? -1 : 1000);
        qunsetenv(c.variable);
    }
    // A FIFO as that user's user-dirs.dirs names no folder and holds nothing up.
    {
        const QString dirs = invoker + QStringLiteral("/.config/user-dirs.dirs");
        const QByteArray original = Read(dirs);
        MakeFifo(dirs);
        ASSERT_EQ(::chown(QFile::encodeName(dirs).constData(), 1000, 1000), 0);
        qputenv("SUDO_UID", "1000");
        FifoWatchdog watchdog({dirs});
        EXPECT_EQ(setupsys::CurrentLayout().desktopDir, invoker + QStringLiteral("/Desktop"));
        EXPECT_FALSE(watchdog.fired());
        QFile::remove(dirs);
        Write(dirs, original);
        ASSERT_EQ(::chown(QFile::encodeName(dirs).constData(), 1000, 1000), 0);
    }
    qputenv("SUDO_UID", "1000");
    // The launcher goes only into a folder of that user's.
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(QFile::encodeName(invoker + QStringLiteral("/Schreibtisch")).constData(), 1000, 1000), 0);
    }
    ASSERT_TRUE(Install()) << AllBoxes();
    const QString link = invoker + QStringLiteral("/Schreibtisch/Vexmoor Stavenor.desktop");
    EXPECT_TRUE(QFileInfo::exists(link));
    EXPECT_FALSE(QFileInfo::exists(home + QStringLiteral("/Desktop/Vexmoor Stavenor.desktop")));
    if (::geteuid() == 0) {
        EXPECT_EQ(QFileInfo(link).ownerId(), 1000u);
    }
    // Removal takes it off that desktop again, with the heartbeat the manager kept in that
    // user's data folder.
    Write(invoker + QStringLiteral("/.local/share/Quillon/Cfg.vx"), "beat");
    if (::geteuid() == 0) {
        for (const char* mine : {"/.local/share/Quillon", "/.local/share/Quillon/Cfg.vx"})
            ASSERT_EQ(::chown(QFile::encodeName(invoker + QLatin1String(mine)).constData(), 1000, 1000), 0);
    }
    ASSERT_TRUE(Uninstall()) << AllBoxes();
    EXPECT_FALSE(QFileInfo::exists(link));
    EXPECT_FALSE(QFileInfo::exists(invoker + QStringLiteral("/.local/share/Quillon/Cfg.vx")));
    qunsetenv("SUDO_UID");
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user: the launcher's owner was not checked";
}

// Through sudo the launcher goes only into a real folder of the invoking user, reached through no
// link, and becomes theirs with their group; anywhere else (a link to a system folder, a folder
// of root's or of another user, a link above it) it is left out and named, and nothing is
// written there. A launcher of that name that is not Setup's is left as it is.
TEST_F(SystemInstall, SudoWritesTheLauncherOnlyIntoTheInvokersOwnFolder)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user: the launcher's folder and owner were not checked";
    const QString invoker = tmp.path() + QStringLiteral("/invoker");
    // The invoking user reaches their home below the test's folder (their desktop is judged with
    // their rights).
    ASSERT_TRUE(QFile::setPermissions(tmp.path(), QFile::Permissions(0x7711)));
    const QString desktop = invoker + QStringLiteral("/Desktop");
    const QString autostart = root + QStringLiteral("/etc/xdg/autostart");
    const QString registryDir = root + QStringLiteral("/var/lib/quillon-setup");
    const QString elsewhere = tmp.path() + QStringLiteral("/elsewhere");
    const QString name = QStringLiteral("/Vexmoor Stavenor.desktop");
    const auto own = [](const QString& path, uid_t owner) {
        ASSERT_EQ(::lchown(QFile::encodeName(path).constData(), owner, owner), 0);
    };
    const struct {
        const char* what;
        std::function<void()> make;
        QString desktopSetting;  // XDG_DESKTOP_DIR of the user's user-dirs.dirs; empty: ~/Desktop
        QString watched;         // a folder where nothing may appear
        bool made;
    } cases[] = {
        {"a real folder of theirs", [&] { QDir().mkpath(desktop); own(desktop, 4242); }, {}, {}, true},
        {"a link to the system autostart folder",
         [&] { QDir().mkpath(autostart); QFile::link(autostart, desktop); }, {}, {}, false},
        {"their setting naming Setup's registry folder", [&] { QDir().mkpath(registryDir); }, registryDir,
         registryDir, false},
        {"a folder of another user", [&] { QDir().mkpath(desktop); own(desktop, 4243); }, {}, desktop, false},
        {"a folder of theirs below a link",
         [&] { QDir().mkpath(elsewhere + QStringLiteral("/Desktop")); own(elsewhere + QStringLiteral("/Desktop"), 4242);
               QFile::link(elsewhere, invoker + QStringLiteral("/linked")); },
         invoker + QStringLiteral("/linked/Desktop"), elsewhere + QStringLiteral("/Desktop"), false},
    };
    qputenv("SUDO_UID", "4242");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(invoker).removeRecursively();
        QDir(elsewhere).removeRecursively();
        QDir().mkpath(invoker);
        if (!c.desktopSetting.isEmpty()) {
            Write(invoker + QStringLiteral("/.config/user-dirs.dirs"),
                  "XDG_DESKTOP_DIR=\"" + c.desktopSetting.toUtf8() + "\"\n");
            // Their own file in their own folder, as Setup reads that user's files only.
            own(invoker + QStringLiteral("/.config"), 4242);
            own(invoker + QStringLiteral("/.config/user-dirs.dirs"), 4242);
        }
        c.make();
        const std::set<std::string> before = c.watched.isEmpty() ? std::set<std::string>() : Entries(c.watched);
        InstallNotes notes;
        SetupConfig config;
        ASSERT_TRUE(ReadSetupConfig(medium, &config));
        boxes.clear();
        EXPECT_TRUE(InstallPackage(medium, config, &notes)) << AllBoxes();
        const QString where = c.desktopSetting.isEmpty() ? desktop : c.desktopSetting;
        if (c.made) {
            struct stat st {};
            ASSERT_EQ(::lstat(QFile::encodeName(where + name).constData(), &st), 0);
            EXPECT_EQ(st.st_uid, 4242u);
            EXPECT_EQ(st.st_gid, 4242u);
            EXPECT_TRUE(S_ISREG(st.st_mode));
            EXPECT_TRUE(notes.leftOut.isEmpty()) << notes.leftOut.join(' ').toStdString();
        } else {
            EXPECT_EQ(Entries(c.watched), before);
            // The system autostart entry is root's own, with "min", not the launcher.
            EXPECT_EQ(QFileInfo(autostart + name).ownerId(), 0u);
            EXPECT_TRUE(Read(autostart + name).contains("\" \"min\"")) << Read(autostart + name).toStdString();
            ASSERT_EQ(notes.leftOut.size(), 1);
            EXPECT_TRUE(notes.leftOut[0].contains(QLatin1String("No desktop launcher was made"))) << notes.leftOut[0].toStdString();
        }
        ASSERT_TRUE(Uninstall()) << AllBoxes();
        if (!c.watched.isEmpty()) {
            EXPECT_EQ(Entries(c.watched), before);
        }
        QFile::remove(invoker + QStringLiteral("/.config/user-dirs.dirs"));
    }
    // Their own launcher of the same name stays as it is, through the installation and the removal.
    QDir(invoker).removeRecursively();
    QDir().mkpath(desktop);
    own(desktop, 4242);
    Write(desktop + name, "[Desktop Entry]\nExec=/home/them/.local/share/KRC7X/Quillon\n");
    own(desktop + name, 4242);
    InstallNotes notes;
    SetupConfig config;
    ASSERT_TRUE(ReadSetupConfig(medium, &config));
    EXPECT_TRUE(InstallPackage(medium, config, &notes)) << AllBoxes();
    EXPECT_EQ(Read(desktop + name), QByteArray("[Desktop Entry]\nExec=/home/them/.local/share/KRC7X/Quillon\n"));
    ASSERT_EQ(notes.leftOut.size(), 1);
    EXPECT_TRUE(notes.leftOut[0].contains(desktop + name)) << notes.leftOut[0].toStdString();
    ASSERT_TRUE(Uninstall()) << AllBoxes();
    EXPECT_TRUE(QFileInfo::exists(desktop + name));
    // Their data folder made a link to a folder of root's: root removes no heartbeat there.
    const QString rootsOwn = tmp.path() + QStringLiteral("/roots-own");
    Write(rootsOwn + QStringLiteral("/Cfg.vx"), "root's");
    QDir().mkpath(invoker + QStringLiteral("/.local/share"));
    ASSERT_TRUE(QFile::link(rootsOwn, invoker + QStringLiteral("/.local/share/Quillon")));
    ASSERT_TRUE(Install()) << AllBoxes();
    ASSERT_TRUE(Uninstall()) << AllBoxes();
    EXPECT_TRUE(QFileInfo::exists(rootsOwn + QStringLiteral("/Cfg.vx")));
    qunsetenv("SUDO_UID");
}

// Entries of the same names that are not Setup's (another program's autostart entry, a menu
// entry of the user's own) are neither replaced nor removed, and the installation names them.
TEST_F(SystemInstall, EntriesOfOthersWithTheSameNameAreLeftAlone)
{
    const QString autostart = root + QStringLiteral("/etc/xdg/autostart/Vexmoor Stavenor.desktop");
    const QString menuEntry = Menu() + QStringLiteral("/Vexmoor Stavenor.desktop");
    const QString launcher = home + QStringLiteral("/Desktop/Vexmoor Stavenor.desktop");
    const QByteArray foreign = "[Desktop Entry]\nType=Application\nExec=/usr/bin/foreign-agent\n";
    for (const QString& path : {autostart, menuEntry, launcher}) {
        SCOPED_TRACE(path.toStdString());
        Write(path, foreign);
        InstallNotes notes;
        SetupConfig config;
        ASSERT_TRUE(ReadSetupConfig(medium, &config));
        boxes.clear();
        printed.clear();
        (void)InstallPackage(medium, config, &notes);
        EXPECT_EQ(Read(path), foreign);
        EXPECT_TRUE(AllBoxes().find(path.toStdString()) != std::string::npos ||
                    notes.leftOut.join(' ').contains(path))
            << AllBoxes() << notes.leftOut.join(' ').toStdString();
        (void)Uninstall();
        EXPECT_EQ(Read(path), foreign);
        EXPECT_TRUE(printed.join(' ').contains(path)) << printed.join(' ').toStdString();
        QFile::remove(path);
        ASSERT_TRUE(Install()) << AllBoxes();
        ASSERT_TRUE(Uninstall()) << AllBoxes();
        EXPECT_FALSE(QFileInfo::exists(path));
    }
}

// A reinstallation under other names (AppName, APPFileName) closes a manager that runs under the
// old name and removes what the old names made: after the removal nothing of either is left.
TEST_F(SystemInstall, AReinstallUnderOtherNamesLeavesNothingAfterRemoval)
{
    const struct {
        const char* what;
        const char* appName;
        const char* fileName;
    } cases[] = {
        {"AppName", "Other Name", "Quillon"},
        {"APPFileName", "Vexmoor Stavenor", "Manager2"},
        {"both", "Other Name", "Manager2"},
    };
    static QString oldManager;
    static bool alive;
    static int signalled;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(root).removeRecursively();
        QDir().mkpath(root);
        QDir(home + QStringLiteral("/Desktop")).removeRecursively();
        QDir().mkpath(home + QStringLiteral("/Desktop"));
        ASSERT_TRUE(QDir(medium).removeRecursively());
        MakeMedium();
        ASSERT_TRUE(Install()) << AllBoxes();
        // The old manager runs while the new names are installed.
        oldManager = installDir() + QStringLiteral("/Quillon");
        alive = true;
        signalled = 0;
        setupsys::Processes().allProcesses = [] { return std::vector<pid_t>{4242}; };
        setupsys::Processes().executable = [](pid_t pid) { return pid == 4242 && alive ? oldManager : QString(); };
        setupsys::Processes().sendTerminate = [](const setupsys::HeldProcess&) { ++signalled; alive = false; return true; };
        Write(medium + QStringLiteral("setup.ini"),
              QByteArray("[Customized_Setting]\nAPPFolderName=KRC7X\nAPPFileName=") + c.fileName +
                  "\n[Startup]\nAppName=" + c.appName + "\n");
        if (QLatin1String(c.fileName) != QLatin1String("Quillon")) {
            ASSERT_TRUE(QFile::rename(medium + QStringLiteral("Application/Quillon"),
                                      medium + QStringLiteral("Application/") + QLatin1String(c.fileName)));
        }
        boxes.clear();
        ASSERT_TRUE(Install()) << AllBoxes();
        EXPECT_EQ(signalled, 1);
        EXPECT_EQ(Store().valueNames(kRun), QStringList{QLatin1String(c.appName)});
        ASSERT_TRUE(Uninstall()) << AllBoxes();
        EXPECT_TRUE(Entries(root + QStringLiteral("/etc/xdg/autostart")).empty());
        EXPECT_TRUE(Entries(root + QStringLiteral("/usr/local/share/applications")).empty());
        EXPECT_TRUE(Entries(home + QStringLiteral("/Desktop")).empty());
        EXPECT_TRUE(Store().keys().isEmpty()) << Store().keys().join(QLatin1Char(' ')).toStdString();
        for (const char* name : {"Quillon", "Manager2"})
            EXPECT_FALSE(QFileInfo::exists(installDir() + QLatin1Char('/') + QLatin1String(name))) << name;
    }
}

// What the installation would fail on half-way is refused before anything changes: a name with
// no room left for ".desktop" and the temporary name, a text table the installed wizard would
// refuse (larger than its bound). The longest names that fit install and go.
TEST_F(SystemInstall, NamesWithoutRoomAndOversizedTextsAreRefusedFirst)
{
    const QByteArray ini = medium.toUtf8() + "setup.ini";
    const struct {
        const char* what;
        QByteArray setupIni;
        qint64 textSize;  // the size of SetupCHS.json, 0: as it is
        bool installs;
        const char* says;
    } cases[] = {
        {"AppName of 239 bytes", "[Startup]\nAppName=" + QByteArray(239, 'a') + "\n", 0, true, nullptr},
        {"AppName of 240 bytes", "[Startup]\nAppName=" + QByteArray(240, 'a') + "\n", 0, false, "at most 239 bytes"},
        {"APPFileName of 248 bytes", "[Customized_Setting]\nAPPFileName=" + QByteArray(248, 'q') + "\n", 0, false,
         "at most 247 bytes"},
        {"a text table over its bound", "[Startup]\nAppName=Vexmoor Stavenor\n", 256 * 1024 + 1, false,
         "SetupCHS.json"},
    };
    const QByteArray text = Read(medium + QStringLiteral("SetupCHS.json"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Write(medium + QStringLiteral("setup.ini"), c.setupIni);
        QByteArray table = text;
        if (c.textSize > 0)
            table += QByteArray(c.textSize - table.size(), ' ');
        Write(medium + QStringLiteral("SetupCHS.json"), table);
        boxes.clear();
        EXPECT_EQ(InstallReporting(), c.installs) << AllBoxes();
        if (c.installs) {
            EXPECT_TRUE(Uninstall()) << AllBoxes();
        } else {
            EXPECT_TRUE(BoxSays(c.says)) << AllBoxes();
            EXPECT_TRUE(Entries(root).empty() || Entries(root) == std::set<std::string>{}) << AllBoxes();
            EXPECT_TRUE(Store().keys().isEmpty());
        }
        QDir(root).removeRecursively();
        QDir().mkpath(root);
    }
}

// A setup.ini saved as UTF-16 with its byte order mark (either order) is read as such.
TEST_F(SystemInstall, AUtf16SetupIniIsRead)
{
    const QString text = QStringLiteral("[Startup]\r\nAppName=Stavenor \u00e9\u4e2d\r\n[Customized_Setting]\r\nAPPFileName=Mgr\r\n");
    for (const bool little : {true, false}) {
        const QByteArray bytes = Utf16(text, little);
        Write(medium + QStringLiteral("setup.ini"), bytes);
        SetupConfig c;
        ASSERT_TRUE(ReadSetupConfig(medium, &c)) << c.error.toStdString();
        EXPECT_EQ(c.appName, QStringLiteral("Stavenor \u00e9\u4e2d")) << little;
        EXPECT_EQ(c.managerFileName, QStringLiteral("Mgr")) << little;
        // Cut by a byte: refused with a message rather than read as something else.
        Write(medium + QStringLiteral("setup.ini"), bytes.left(bytes.size() - 1));
        EXPECT_FALSE(ReadSetupConfig(medium, &c));
        EXPECT_TRUE(c.error.contains(QLatin1String("UTF-16"))) << c.error.toStdString();
    }
}

// The record is UTF-8 text whatever the medium's encoding, and gives back the names installed:
// letters whose UTF-16 bytes are a line break or a bracket are letters. A name whose text would
// change the record's lines (a line break, a NUL, a line separator) or has no UTF-8 form (half a
// UTF-16 pair) is refused in either byte order, with nothing changed.
TEST_F(SystemInstall, TheRecordReadsBackTheNamesInEveryEncoding)
{
    const struct {
        const char* what;
        QString appName;
        bool installs;
    } cases[] = {
        {"letters whose bytes are a line break and a bracket", QStringLiteral("A\u0a0a\u010a\u5b5b\u015b"), true},
        {"a letter beyond the first plane", QStringLiteral("A\U0001F600"), true},
        {"a carriage return", QStringLiteral("A\rAPPFileName=VXRaidEvent.log"), false},
        {"a next-line character", QStringLiteral("A\u0085[Customized_Setting]"), false},
        {"a NUL", QStringLiteral("A") + QChar(0) + QStringLiteral("B"), false},
        {"a line separator", QStringLiteral("A\u2028B"), false},
        {"half of a UTF-16 pair", QStringLiteral("A") + QChar(0xD800) + QStringLiteral("B"), false},
    };
    for (const auto& c : cases) {
        for (const bool little : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (little ? " (LE)" : " (BE)"));
            Write(medium + QStringLiteral("setup.ini"),
                  Utf16(QStringLiteral("[Customized_Setting]\r\nAPPFolderName=KRC7X\r\n[Startup]\r\nAppName=") +
                            c.appName + QStringLiteral("\r\n"),
                        little));
            SetupConfig config;
            boxes.clear();
            if (!c.installs) {
                EXPECT_FALSE(ReadSetupConfig(medium, &config));
                EXPECT_TRUE(config.error.contains(QLatin1String("AppName"))) << config.error.toStdString();
                EXPECT_FALSE(SilentInstall(medium));
                EXPECT_TRUE(Tree(root).empty());
                continue;
            }
            ASSERT_TRUE(Install()) << AllBoxes();
            const QByteArray record = Read(installDir() + QStringLiteral("/Uninstall/setup.ini"));
            EXPECT_EQ(QString::fromUtf8(record).toUtf8(), record);
            SetupConfig back;
            ASSERT_TRUE(ReadSetupConfig(installDir() + QStringLiteral("/Uninstall/"), &back, IniSource::Record));
            EXPECT_TRUE(back.namesGiven);
            EXPECT_EQ(back.appName, c.appName);
            EXPECT_EQ(back.managerFileName, QStringLiteral("Quillon"));
            ASSERT_TRUE(Uninstall()) << AllBoxes();
            EXPECT_FALSE(QFileInfo::exists(installDir() + QStringLiteral("/Quillon")));
            QDir(root).removeRecursively();
            QDir().mkpath(root);
        }
    }
}

TEST_F(SystemInstall, RemovalLeavesNoEmptyKeyAndNoHeartbeat)
{
    ASSERT_TRUE(Install());
    Write(home + QStringLiteral("/.local/share/Quillon/Cfg.vx"), "beat");
    ASSERT_TRUE(Uninstall()) << AllBoxes();
    EXPECT_TRUE(Store().keys().isEmpty()) << Store().keys().join(QLatin1Char(' ')).toStdString();
    EXPECT_FALSE(QFileInfo::exists(home + QStringLiteral("/.local/share/Quillon/Cfg.vx")));

    // A Run key that holds another program's value stays.
    ASSERT_TRUE(Install());
    ASSERT_TRUE(Store().setString(kRun, QStringLiteral("Other"), QStringLiteral("/usr/bin/other")));
    ASSERT_TRUE(Uninstall());
    EXPECT_EQ(Store().valueNames(kRun), QStringList{QStringLiteral("Other")});
}

TEST_F(SystemInstall, RemovalWithoutTheRightsSaysHowToRunIt)
{
    ASSERT_TRUE(Install());
    // A user starts the system installation's uninstaller: it belongs to /opt, not to them.
    const QString system = installDir();
    g_setupModulePath = system + QStringLiteral("/Uninstall/Setup");
    uid = 1000;
    SetupConfig c;
    ASSERT_TRUE(ReadSetupConfig(system + QStringLiteral("/Uninstall/"), &c));
    QString why;
    EXPECT_FALSE(CheckRemovalRights(c, &why));
    EXPECT_TRUE(why.contains(QLatin1String("sudo \"") + system + QLatin1String("/Uninstall/Setup\" delpkg")))
        << why.toStdString();
    uid = 0;
    ASSERT_TRUE(ReadSetupConfig(system + QStringLiteral("/Uninstall/"), &c));
    EXPECT_TRUE(CheckRemovalRights(c, &why)) << why.toStdString();
}

TEST_F(SystemInstall, ProgramsStartInTheirFolderWithoutSetupsVariables)
{
    ASSERT_TRUE(Install());
    const QString program = installDir() + QStringLiteral("/Quillon");
    QFile::remove(program);
    Write(program, "#!/bin/sh\npwd\necho \"root=${QUILLON_SETUP_ROOT-unset}\"\n", true);
    QProcess p;
    setupsys::PrepareChildProcess(p, program, {});
    p.start();
    ASSERT_TRUE(p.waitForFinished());
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_EQ(out, installDir() + QStringLiteral("\nroot=unset\n"));
}

}  // namespace


// A process of another user whose file is named like the manager's with " (deleted)", beside a
// link of that user's to the installed manager, is no manager: Setup neither signals it nor
// waits for it, and installs at once.
TEST_F(OtherUsersManager, AProcessNamedLikeTheManagerIsNoManager)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user: it runs a process as another user";
    ASSERT_TRUE(Install()) << AllBoxes();
    const QString theirs = tmp.path() + QStringLiteral("/theirs");
    ASSERT_TRUE(QDir().mkpath(theirs));
    ASSERT_TRUE(QFile::setPermissions(tmp.path(), QFile::Permissions(0x7711)));
    const QString named = theirs + QStringLiteral("/Quillon (deleted)");
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), named));
    ASSERT_TRUE(QFile::link(installDir() + QStringLiteral("/Quillon"), theirs + QStringLiteral("/Quillon")));
    for (const QString& mine : {theirs, named})
        ASSERT_EQ(::lchown(QFile::encodeName(mine).constData(), 4242, 4242), 0);
    child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // It ignores SIGTERM, as such a process would to keep Setup waiting.
        ::signal(SIGTERM, SIG_IGN);
        const QByteArray path = QFile::encodeName(named);
        if (::setgid(4242) == 0 && ::setuid(4242) == 0)
            ::execl(path.constData(), path.constData(), "60", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    setupsys::ResetProcesses();
    for (int i = 0; i < 2000 && setupsys::Processes().executable(child) != named; ++i)
        ::usleep(1000);
    ASSERT_EQ(setupsys::Processes().executable(child), named);
    static int signalled;
    signalled = 0;
    setupsys::Processes().sendTerminate = [](const setupsys::HeldProcess& p) { ++signalled; return p.pid == child && SignalHeld(p); };
    slept = 0;
    boxes.clear();
    EXPECT_TRUE(Install()) << AllBoxes();
    EXPECT_EQ(signalled, 0);
    EXPECT_EQ(slept, 0);
    EXPECT_TRUE(boxes.empty()) << AllBoxes();
}

// setup.ini replaced on the medium between two steps of an installation: what is installed and
// what its record names are the setup.ini that was read, so the removal removes what was
// installed (the manager), never what another setup.ini names.
TEST_F(SystemInstall, TheRecordIsTheSetupIniThatWasInstalled)
{
    const QString ini = medium + QStringLiteral("setup.ini");
    const QByteArray original = Read(ini);
    const QString secret = tmp.path() + QStringLiteral("/secret.ini");
    Write(secret, "[Customized_Setting]\nAPPFileName=VXRaidEvent.log\n");
    static std::function<void()> swap;
    const struct {
        const char* step;
        const char* what;
        std::function<void()> replace;
    } cases[] = {
        {"setup.ini read", "other names", [&] { Write(ini, "[Customized_Setting]\nAPPFileName=Other\n"); }},
        {"setup.ini read", "a link", [&] { QFile::remove(ini); QFile::link(secret, ini); }},
        {"medium checked", "other names", [&] { Write(ini, "[Customized_Setting]\nAPPFileName=Other\n"); }},
    };
    static std::string at;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.step) + ": " + c.what);
        QDir(root).removeRecursively();
        QDir().mkpath(root);
        QFile::remove(ini);
        Write(ini, original);
        at = c.step;
        swap = c.replace;
        setupsys::Hooks().step = [](const char* step) {
            if (at == step && swap) {
                swap();
                swap = nullptr;
            }
        };
        boxes.clear();
        ASSERT_TRUE(SilentInstall(medium)) << AllBoxes();
        setupsys::Hooks().step = [](const char*) {};
        EXPECT_EQ(Read(installDir() + QStringLiteral("/Uninstall/setup.ini")), original);
        EXPECT_TRUE(QFileInfo::exists(installDir() + QStringLiteral("/Quillon")));
        Write(installDir() + QStringLiteral("/VXRaidEvent.log"), "the event log");
        ASSERT_TRUE(Uninstall()) << AllBoxes();
        EXPECT_FALSE(QFileInfo::exists(installDir() + QStringLiteral("/Quillon")));
        EXPECT_EQ(Read(installDir() + QStringLiteral("/VXRaidEvent.log")), QByteArray("the event log"));
    }
}

// The flashing marker replaced by a link (to a FIFO, to a file that would name a flash) between
// the check of its folder and its open: Setup neither blocks nor reads through it, the marker is
// no flash, and the manager is asked to end.
TEST_F(SystemInstall, AMarkerSwappedForALinkIsNeverOpenedThrough)
{
    ASSERT_TRUE(Install()) << AllBoxes();
    const QString rt = tmp.path() + QStringLiteral("/runtime/quillon");
    const QString fifo = tmp.path() + QStringLiteral("/fifo");
    const QString flash = tmp.path() + QStringLiteral("/flash");
    MakeFifo(fifo);
    Write(flash, "4242\n");
    static QString exe;
    static bool alive;
    exe = installDir() + QStringLiteral("/Quillon");
    setupsys::Processes().executable = [](pid_t pid) { return pid == 4242 && alive ? exe : QString(); };
    setupsys::Processes().sendTerminate = [](const setupsys::HeldProcess&) { alive = false; return true; };
    static QString target;
    for (const QString& t : {fifo, flash}) {
        SCOPED_TRACE(t.toStdString());
        QDir(rt).removeRecursively();
        QDir().mkpath(rt);
        Write(rt + QStringLiteral("/manager.pid"), "4242\n");
        Write(rt + QStringLiteral("/flashing"), "");
        alive = true;
        target = t;
        static QString markerPath;
        markerPath = rt + QStringLiteral("/flashing");
        setupsys::Hooks().step = [](const char* step) {
            if (std::string(step) == "marker found") {
                QFile::remove(markerPath);
                QFile::link(target, markerPath);
            }
        };
        FifoWatchdog watchdog({fifo});
        boxes.clear();
        EXPECT_TRUE(Install()) << AllBoxes();
        EXPECT_FALSE(watchdog.fired()) << "Setup opened the FIFO through the link";
        EXPECT_FALSE(alive) << "the manager was not asked to end";
        EXPECT_TRUE(boxes.empty()) << AllBoxes();
        setupsys::Hooks().step = [](const char*) {};
    }
}

// Another product's folder at the name of the install folder keeps its mode and its files; an
// empty one is installed into and keeps its mode; Setup's own earlier one is installed over.
TEST_F(SystemInstall, OnlyANewAnEmptyOrItsOwnFolderIsInstalledInto)
{
    const QString vault = installDir();
    const struct {
        const char* what;
        std::function<void()> make;
        bool installs;
        mode_t mode;
    } cases[] = {
        {"another product's folder", [&] {
             QDir().mkpath(vault);
             Write(vault + QStringLiteral("/private.key"), "private");
             Write(vault + QStringLiteral("/center.gif"), "theirs");
             ASSERT_EQ(::chmod(QFile::encodeName(vault).constData(), 0700), 0);
         }, false, 0700},
        {"another product's folder with an Uninstall folder", [&] {
             QDir().mkpath(vault + QStringLiteral("/Uninstall"));
             Write(vault + QStringLiteral("/Uninstall/Setup"), "theirs", true);
             ASSERT_EQ(::chmod(QFile::encodeName(vault).constData(), 0700), 0);
         }, false, 0700},
        {"an empty folder", [&] { QDir().mkpath(vault); ::chmod(QFile::encodeName(vault).constData(), 0750); }, true,
         0750},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(root).removeRecursively();
        QDir().mkpath(root);
        c.make();
        const std::set<std::string> before = Entries(vault);
        std::map<std::string, QByteArray> bytes;
        for (const std::string& f : Tree(vault))
            bytes[f] = Read(vault + QLatin1Char('/') + QString::fromStdString(f));
        boxes.clear();
        EXPECT_EQ(Install(), c.installs) << AllBoxes();
        EXPECT_EQ(ModeOf(vault), c.mode);
        if (c.installs) {
            EXPECT_TRUE(QFileInfo::exists(vault + QStringLiteral("/Quillon")));
            continue;
        }
        EXPECT_TRUE(BoxSays(qPrintable(vault))) << AllBoxes();
        EXPECT_EQ(Entries(vault), before);
        for (const auto& [f, b] : bytes)
            EXPECT_EQ(Read(vault + QLatin1Char('/') + QString::fromStdString(f)), b) << f;
        EXPECT_FALSE(Store().keyExists(kUninstall));
    }
}

// Install, reinstall and removal through a linked /opt (as root) and a linked data folder (per
// user) work as without the link; an icon that another installation's entries name stays until
// the last of them is removed.
TEST_F(SystemInstall, LinkedSystemFoldersAndASharedIconKeepWorking)
{
    QImage logo(64, 64, QImage::Format_ARGB32);
    logo.fill(Qt::blue);
    ASSERT_TRUE(logo.save(medium + QStringLiteral("Application/Raidlogo.png")));
    for (const uid_t who : {uid_t(0), uid_t(1000)}) {
        SCOPED_TRACE(who == 0 ? "as root" : "per user");
        uid = who;
        const QString link = who == 0 ? root + QStringLiteral("/opt") : home + QStringLiteral("/.local/share");
        const QString volume = tmp.path() + QStringLiteral("/volume") + QString::number(who);
        ASSERT_TRUE(QDir().mkpath(volume));
        ASSERT_TRUE(QDir().mkpath(QFileInfo(link).absolutePath()));
        ASSERT_TRUE(QFile::link(volume, link));
        const QString icon = (who == 0 ? root + QStringLiteral("/usr/local/share") : link) +
                             QStringLiteral("/icons/hicolor/64x64/apps/quillon.png");
        ASSERT_TRUE(Install()) << AllBoxes();
        ASSERT_TRUE(Install()) << AllBoxes();
        // A second product of the same medium under other names.
        const QByteArray ini = Read(medium + QStringLiteral("setup.ini"));
        Write(medium + QStringLiteral("setup.ini"), "[Customized_Setting]\nAPPFolderName=Second\n[Startup]\nAppName=Second\n");
        ASSERT_TRUE(Install()) << AllBoxes();
        Write(medium + QStringLiteral("setup.ini"), ini);
        ASSERT_TRUE(Uninstall()) << AllBoxes();
        EXPECT_FALSE(QFileInfo::exists(installDir() + QStringLiteral("/Quillon")));
        EXPECT_TRUE(QFileInfo::exists(icon)) << "the other installation's entries name it";
        SetupConfig second;
        ASSERT_TRUE(ReadSetupConfig(volume + QStringLiteral("/Second/Uninstall/"), &second));
        ASSERT_TRUE(UninstallPackage(second)) << AllBoxes();
        EXPECT_FALSE(QFileInfo::exists(icon));
        EXPECT_TRUE(Store().keys().filter(QStringLiteral("Uninstall")).isEmpty());
    }
}
