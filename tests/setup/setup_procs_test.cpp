// Installing into and removing from a temporary machine.
#include "setup_fixture.h"

#include "fifo_watchdog.h"

#include "setup/sys/desktop_entry.h"
#include "setup/sys/language_table.h"
#include "setup/sys/registry_store.h"

#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Whole installations and removals run against a throwaway root and home folder, and the resulting
// file trees, registry values, message boxes and started programs are compared with what is
// expected. Tests mostly go through Install and Uninstall and read the outcome back through Tree,
// Store and boxes, while others call the package functions or CloseRunningManager directly. Shared
// state such as uid, g_isNT6 and slept carries over from one step to the next, so statement order
// matters. The process tests swap the hooks of setupsys::Processes for lambdas, which lets
// invented pids play the manager. DiskWriters needs no machine and checks a plain decision.
std::set<std::string> S(std::initializer_list<const char*> names)
{
    std::set<std::string> s;
    for (const char* n : names)
        s.insert(n);
    return s;
}

// desktop-file-validate's verdict: "" when the file is valid, else its output.
QString Validate(const QString& file)
{
    QProcess p;
    p.start(QStringLiteral(DESKTOP_FILE_VALIDATE), {file});
    // This is also false when the program could not be started at all, so a missing validator
    // fails the test instead of passing as an empty output.
    if (!p.waitForFinished())
        return QStringLiteral("desktop-file-validate did not run");
    // Both streams are joined, so the search for an error does not depend on which one the
    // validator writes to.
    const QString out = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    // Warnings alone still count as valid: only a non-zero exit code or the text "error:" makes
    // the output come back.
    return p.exitCode() == 0 && !out.contains(QLatin1String("error:")) ? QString() : out;
}

class Installing : public SetupMachine {
protected:
    QString Value(const QString& key, const QString& name) const
    {
        const auto v = Store().value(key, name);
        return v ? v->text : QStringLiteral("<none>");
    }
};

TEST_F(Installing, SystemInstallPlacesExactlyItsFilesEntriesAndValues)
{
    ASSERT_TRUE(Install());
    EXPECT_TRUE(boxes.empty());
    // Comparing the whole set catches a file too many as well as one too few. Tree names files
    // only; the folders on the way to them do not appear.
    EXPECT_EQ(Tree(root),
              S({"opt/KRC7X/Quillon", "opt/KRC7X/center.gif", "opt/KRC7X/Company.bmp", "opt/KRC7X/Raidlogo.png",
                 "opt/KRC7X/Uninstall/Setup", "opt/KRC7X/Uninstall/setup.ini", "opt/KRC7X/Uninstall/SetupENU.json",
                 "opt/KRC7X/Uninstall/SetupCHT.json", "opt/KRC7X/Uninstall/SetupCHS.json",
                 "opt/KRC7X/Uninstall/SetupJPN.json", "etc/xdg/autostart/Vexmoor Stavenor.desktop",
                 "usr/local/share/applications/Vexmoor Stavenor/Vexmoor Stavenor.desktop",
                 "usr/local/share/applications/Vexmoor Stavenor/Uninstall.desktop",
                 "var/lib/quillon-setup/registry.json"}));
    // The desktop shortcut lands in the home folder even when the rest of a system installation
    // goes below root.
    EXPECT_EQ(Tree(home), S({"Desktop/Vexmoor Stavenor.desktop"}));
    const QString dir = installDir();
    // The manager and the uninstaller must be runnable after the copy, while a picture must not
    // gain the executable bit.
    EXPECT_TRUE(QFileInfo(dir + QStringLiteral("/Quillon")).isExecutable());
    EXPECT_TRUE(QFileInfo(dir + QStringLiteral("/Uninstall/Setup")).isExecutable());
    EXPECT_FALSE(QFileInfo(dir + QStringLiteral("/Company.bmp")).isExecutable());

    // In the registry only the path is quoted and the argument follows outside the quotes, as in
    // "<dir>/Quillon" min.
    EXPECT_EQ(Value(kRun, QStringLiteral("Vexmoor Stavenor")), QLatin1Char('"') + dir + QStringLiteral("/Quillon\" min"));
    EXPECT_EQ(Value(kUninstall, QStringLiteral("UninstallString")),
              QLatin1Char('"') + dir + QStringLiteral("/Uninstall/Setup\" delpkg"));
    EXPECT_EQ(Value(kUninstall, QStringLiteral("DisplayName")), QStringLiteral("Vexmoor Stavenor"));
    EXPECT_EQ(Value(kUninstall, QStringLiteral("Publisher")), QStringLiteral("Vexmoor Technology Corp."));
    EXPECT_EQ(Value(kUninstall, QStringLiteral("DisplayVersion")), QStringLiteral("1.00.00"));

    const QString autostart = root + QStringLiteral("/etc/xdg/autostart/Vexmoor Stavenor.desktop");
    // The desktop entry quotes each argument by itself, unlike the registry value. The newlines at
    // both ends pin the complete Exec line, so an extra argument would fail.
    EXPECT_TRUE(Read(autostart).contains("\nExec=\"" + dir.toUtf8() + "/Quillon\" \"min\"\n"));
    const QString uninstallEntry = root + QStringLiteral("/usr/local/share/applications/Vexmoor Stavenor/Uninstall.desktop");
    EXPECT_TRUE(Read(uninstallEntry).contains("\nExec=\"" + dir.toUtf8() + "/Uninstall/Setup\" \"delpkg\"\n"));
    for (const QString& f : {autostart, uninstallEntry, home + QStringLiteral("/Desktop/Vexmoor Stavenor.desktop"),
                             root + QStringLiteral("/usr/local/share/applications/Vexmoor Stavenor/Vexmoor Stavenor.desktop")})
        EXPECT_EQ(Validate(f).toStdString(), "") << f.toStdString();
    // An ordinary installation must not start any program by itself.
    EXPECT_TRUE(started.empty());
}

TEST_F(Installing, PerUserInstallGoesToTheXdgFolders)
{
    // Any uid but root's takes the per-user path; it has to be set before Install, which picks the
    // folders.
    uid = 1000;
    ASSERT_TRUE(Install());
    // Nothing at all may be written outside the home folder for a user.
    EXPECT_TRUE(Tree(root).empty());
    // Here only the presence of the important files is checked, not the complete set as in the
    // system test.
    const std::set<std::string> t = Tree(home);
    for (const char* f : {".local/share/KRC7X/Quillon", ".local/share/KRC7X/Uninstall/Setup",
                          ".local/share/applications/Vexmoor Stavenor/Vexmoor Stavenor.desktop",
                          ".config/autostart/Vexmoor Stavenor.desktop", ".local/share/quillon-setup/registry.json",
                          "Desktop/Vexmoor Stavenor.desktop"})
        EXPECT_EQ(t.count(f), 1u) << f;
}

TEST_F(Installing, SecondInstallReplacesFilesAndKeepsOneSetOfEverything)
{
    ASSERT_TRUE(Install());
    // The first tree is the yardstick for the second installation: a replaced file keeps its name,
    // so the two sets must match.
    const std::set<std::string> first = Tree(root);
    // The medium gets a manager with different content, because otherwise a skipped copy could not
    // be told from a replaced file.
    Write(medium + QStringLiteral("Application/Quillon"), "#!/bin/sh\necho v2\n", true);
    // This file stands for something the manager wrote after the first installation; Setup must
    // neither overwrite nor remove it.
    Write(installDir() + QStringLiteral("/MailInfo.vx"), "Server=mail\n");
    ASSERT_TRUE(Install());
    EXPECT_TRUE(boxes.empty());
    std::set<std::string> second = Tree(root);
    // The extra file is taken out of the comparison here and has its own content check below.
    second.erase("opt/KRC7X/MailInfo.vx");
    EXPECT_EQ(second, first);
    EXPECT_EQ(Read(installDir() + QStringLiteral("/Quillon")), QByteArray("#!/bin/sh\necho v2\n"));
    EXPECT_EQ(Read(installDir() + QStringLiteral("/MailInfo.vx")), QByteArray("Server=mail\n"));
    // UninstallString, DisplayName, Publisher, DisplayVersion and the launcher's folder, once.
    EXPECT_EQ(Store().valueNames(kUninstall).size(), 5);
}

TEST_F(Installing, UninstallRemovesWhatWasInstalledAndKeepsSettingsAndLogs)
{
    ASSERT_TRUE(Install());
    const QString dir = installDir();
    // Of these four files, Cfg.vx is the one that does not appear in the expected tree below: a
    // removal deletes it and keeps the other three.
    for (const char* f : {"MailInfo.vx", "VXRaidEvent.log", "BackupInfo.vx", "Cfg.vx"})
        Write(dir + QLatin1Char('/') + QLatin1String(f), "kept?");
    ASSERT_TRUE(Uninstall());
    EXPECT_TRUE(boxes.empty());
    // The Uninstall folder and the registry file outlive the removal, so this set is not just the
    // files written by hand.
    EXPECT_EQ(Tree(root), S({"opt/KRC7X/MailInfo.vx", "opt/KRC7X/VXRaidEvent.log", "opt/KRC7X/BackupInfo.vx",
                             "opt/KRC7X/Uninstall/Setup", "opt/KRC7X/Uninstall/setup.ini",
                             "opt/KRC7X/Uninstall/SetupENU.json", "opt/KRC7X/Uninstall/SetupCHT.json",
                             "opt/KRC7X/Uninstall/SetupCHS.json", "opt/KRC7X/Uninstall/SetupJPN.json",
                             "var/lib/quillon-setup/registry.json"}));
    // Tree lists files only, so an empty menu folder left behind would go unnoticed without this
    // separate check.
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/usr/local/share/applications/Vexmoor Stavenor")));
    EXPECT_TRUE(Tree(home).empty());
    // The registry file itself stays, so the removal has to be checked key by key.
    EXPECT_FALSE(Store().keyExists(kUninstall));
    EXPECT_FALSE(Store().value(kRun, QStringLiteral("Vexmoor Stavenor")).has_value());
}

// A finished removal tells the folder it keeps (with Setup's copy in Uninstall) in the language of
// the loaded table, on standard output and to the wizard; English without a table.
TEST_F(Installing, ARemovalTellsTheFolderItKeepsInTheTablesLanguage)
{
    // This must match the built-in fallback word for word; %1 is the install folder and %2 its
    // Uninstall folder.
    const QString english = QStringLiteral(
        "The folder %1 stays, with Setup's copy in %2 and what the manager keeps there (its settings, mail profiles "
        "and event log). Delete it when you no longer need them.");
    // The empty string comes first and stands for no table, which leads to the English fallback.
    for (const char* language : {"", "ENU", "CHT", "CHS", "JPN"}) {
        SCOPED_TRACE(language);
        setupsys::LanguageTable table;
        if (*language) {
            ASSERT_TRUE(table.load(QStringLiteral(SETUP_LANG_DIR "/Setup") + QLatin1String(language) +
                                   QStringLiteral(".json")));
            // Checking the placeholders first gives a clear failure for a translation that lost
            // one, instead of a puzzling text mismatch further down.
            ASSERT_TRUE(table.text(kFolderStaysText).contains(QLatin1String("%2")));
            ASSERT_TRUE(table.text(kManagerEndedText).contains(QLatin1String("%1")));
            // The global only points at the table, which lives for one pass of the loop, so it is
            // set back to null once the removal is done.
            g_hLangDll = &table;
        }
        ASSERT_TRUE(Install()) << (boxes.empty() ? std::string() : boxes.back().second.toStdString());
        // The settings are read from the copy in the Uninstall folder, the one that is still there
        // once the medium is gone.
        SetupConfig c;
        ASSERT_TRUE(ReadSetupConfig(installDir() + QStringLiteral("/Uninstall/"), &c));
        // Whatever Install printed is dropped, so the search below sees only the removal's output.
        printed.clear();
        QStringList left, notes;
        ASSERT_TRUE(UninstallPackage(c, &left, &notes)) << (boxes.empty() ? std::string() : boxes.back().second.toStdString());
        g_hLangDll = nullptr;
        // Passing both paths in one arg call fills %1 and %2 together, so a percent sign inside
        // the first path is not taken for a placeholder.
        const QString told = (*language ? table.text(kFolderStaysText) : english)
                                 .arg(installDir(), installDir() + QStringLiteral("/Uninstall"));
        // Exactly one note is expected; a second one would fail the comparison too.
        EXPECT_EQ(notes, QStringList{told});
        EXPECT_TRUE(printed.contains(QStringLiteral("Setup: ") + told)) << printed.join(QLatin1Char('\n')).toStdString();
        // The removal deliberately leaves a folder and the registry behind, so root is emptied to
        // give the next language a fresh machine.
        QDir(root).removeRecursively();
        QDir().mkpath(root);
    }
}

TEST_F(Installing, UninstallerOfASystemInstallationRefusesToRunForAUser)
{
    ASSERT_TRUE(Install());
    // Setup now appears to run from the installed copy, as it does when started from the menu
    // entry.
    g_setupModulePath = installDir() + QStringLiteral("/Uninstall/Setup");
    uid = 1000;  // a user starts the system installation's uninstaller from the menu
    SetupConfig c;
    // The path is spelled out from root and not taken from installDir(), so it names the system
    // installation whatever uid is set.
    ASSERT_TRUE(ReadSetupConfig(root + QStringLiteral("/opt/KRC7X/Uninstall/"), &c));
    EXPECT_FALSE(UninstallPackage(c));
    ASSERT_EQ(boxes.size(), 1u);
    // The message has to name the folder concerned, so the user can tell which installation was
    // refused.
    EXPECT_TRUE(boxes[0].second.contains(root + QStringLiteral("/opt/KRC7X")));
    // Back as root the same installation can still be removed, which shows that the refusal left
    // its files and records usable.
    uid = 0;
    boxes.clear();
    EXPECT_TRUE(Uninstall());
    EXPECT_TRUE(boxes.empty());
    EXPECT_FALSE(QFileInfo::exists(installDir() + QStringLiteral("/Quillon")));
}

TEST_F(Installing, EmptyOrMissingIniInstallsWithTheDefaults)
{
    QFile::remove(medium + QStringLiteral("setup.ini"));
    SetupConfig c;
    // A missing setup.ini is no error: reading succeeds and each setting checked below takes its
    // default.
    ASSERT_TRUE(ReadSetupConfig(medium, &c));
    EXPECT_EQ(c.installFolder, root + QStringLiteral("/opt/KRC7X"));
    EXPECT_EQ(c.managerFileName, QStringLiteral("Quillon"));
    EXPECT_EQ(c.appName, QStringLiteral("Vexmoor Stavenor"));
    EXPECT_EQ(c.companyName, QStringLiteral("Vexmoor Technology Corp."));
    EXPECT_EQ(c.version, QStringLiteral("1.00.00"));
    EXPECT_EQ(c.launchAfterSilent, 0);
    ASSERT_TRUE(InstallPackage(medium, c));
    // With no setup.ini on the medium there is none to copy, and Setup does not write one of its
    // own.
    EXPECT_FALSE(QFileInfo::exists(installDir() + QStringLiteral("/Uninstall/setup.ini")));
    // Section and key are in lower case with spaces around the key and the value, so this checks
    // that neither case nor padding matters.
    Write(medium + QStringLiteral("setup.ini"), "[customized_setting]\n launchapinsilentmode = 2 \n");
    ASSERT_TRUE(ReadSetupConfig(medium, &c));
    // The 2 in the file comes back as 1: the setting is a flag, and a value above one is reduced
    // to it.
    EXPECT_EQ(c.launchAfterSilent, 1);
}

TEST_F(Installing, ValuesThatAreNotOneFileNameAreRefusedBeforeAnythingChanges)
{
    const char* keys[] = {"APPFolderName", "APPFileName", "AppName"};
    // These cover an empty value, relative and absolute paths, both kinds of slash and control
    // characters. In C++ source "a\\b" is a single backslash, so the ini file holds a\b.
    const char* bad[] = {"", "..", ".", "../../etc", "a/b", "a\\b", "/abs", "tab\there", "bell\x07", "nl\\x"};
    for (const char* key : keys) {
        for (const char* value : bad) {
            // AppName is read from Startup and the two others from Customized_Setting; a key in
            // the wrong section would not exercise the check.
            const QByteArray section = QByteArray(key) == "AppName" ? "Startup" : "Customized_Setting";
            Write(medium + QStringLiteral("setup.ini"), "[" + section + "]\n" + key + "=" + value + "\n");
            SetupConfig c;
            EXPECT_FALSE(ReadSetupConfig(medium, &c)) << key << "=" << value;
            // The error has to name the offending key, as it is what tells the user which line of
            // the ini file to change.
            EXPECT_TRUE(c.error.contains(QLatin1String(key))) << c.error.toStdString();
            boxes.clear();
            // A config that failed to read is still handed on, to show that both entry points
            // refuse it themselves. Each shows one box, which makes the two expected below.
            EXPECT_FALSE(InstallPackage(medium, c));
            EXPECT_FALSE(UninstallPackage(c));
            EXPECT_EQ(boxes.size(), 2u);
            EXPECT_TRUE(Tree(root).empty()) << key << "=" << value;
        }
    }
    EXPECT_TRUE(Tree(home).empty());
    // The medium still holds the last bad value, so the silent route is refused as well.
    EXPECT_FALSE(SilentInstall(medium));
}

// A name that would make Setup write one of its own files over another is refused before
// anything changes: the manager named like a picture, the uninstaller or a file the manager
// keeps, the program's menu entry named like the uninstall entry, the program folder named like a
// folder of a per-user installation's data folder. What collides with nothing installs.
TEST_F(Installing, NamesThatCollideWithSetupsOwnAreRefusedBeforeAnythingChanges)
{
    // "uninstall" in lower case is refused too, so the comparison ignores case, whereas
    // "Uninstaller" passes, so whole names are compared and not beginnings. The folder
    // "applications" is refused for uid 1000 only, whose program folder sits in .local/share
    // beside the real applications folder.
    const struct {
        uid_t uid;
        const char* key;
        const char* value;
        bool refused;
    } cases[] = {
        {0, "AppName", "Uninstall", true},
        {0, "AppName", "uninstall", true},
        {0, "APPFileName", "center.gif", true},
        {0, "APPFileName", "Raidlogo.png", true},
        {0, "APPFileName", "Uninstall", true},
        {0, "APPFileName", "Harnock", true},
        {0, "APPFileName", "Cfg.vx", true},
        {0, "APPFileName", "VXRaidEvent.log", true},
        {1000, "APPFolderName", "applications", true},
        {1000, "APPFolderName", "quillon-setup", true},
        {1000, "APPFolderName", "icons", true},
        {1000, "APPFolderName", "Quillon", true},
        {0, "APPFileName", "Uninstaller", false},
        {0, "AppName", "Uninstall Tool", false},
        {0, "APPFolderName", "applications", false},  // /opt/applications is no folder of Setup's
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value + (c.uid == 0 ? " (system)" : " (per user)"));
        uid = c.uid;
        // Cases must not see what an earlier one left, such as the folder and registry that a
        // removal keeps.
        QDir(root).removeRecursively();
        QDir(home + QStringLiteral("/.local")).removeRecursively();
        QDir().mkpath(root);
        const QByteArray key(c.key);
        QByteArray ini = "[Customized_Setting]\n";
        // The key is written into the section it belongs to, while both section headers are always
        // there.
        if (key != "AppName")
            ini += key + "=" + c.value + "\n";
        ini += "[Startup]\n";
        if (key == "AppName")
            ini += key + "=" + c.value + "\n";
        Write(medium + QStringLiteral("setup.ini"), ini);
        // The medium holds a manager of that name.
        if (key == "APPFileName" && !QFileInfo::exists(medium + QStringLiteral("Application/") + QLatin1String(c.value)))
            Write(medium + QStringLiteral("Application/") + QLatin1String(c.value), "#!/bin/sh\nexit 0\n", true);
        // The snapshots are taken after the medium is prepared and before Setup is called, so a
        // difference can only come from Setup.
        const std::set<std::string> rootBefore = Entries(root);
        const std::set<std::string> homeBefore = Entries(home);
        boxes.clear();
        SetupConfig config;
        // Each of these names is a valid single file name, so reading succeeds; the collision is
        // found later by CheckOwnNames.
        ASSERT_TRUE(ReadSetupConfig(medium, &config)) << config.error.toStdString();
        QString why;
        EXPECT_EQ(CheckOwnNames(config, &why), !c.refused);
        // The silent route must reach the same verdict as the direct check, so the two cannot
        // drift apart.
        EXPECT_EQ(SilentInstall(medium), !c.refused);
        if (!c.refused) {
            EXPECT_TRUE(boxes.empty());
            // Removing the accepted installation proves that the name works in both directions.
            EXPECT_TRUE(UninstallPackage(config));
            continue;
        }
        EXPECT_TRUE(why.contains(QLatin1String(c.key))) << why.toStdString();
        EXPECT_TRUE(why.contains(QLatin1String("Setup has changed nothing"))) << why.toStdString();
        ASSERT_EQ(boxes.size(), 1u);
        // The box shows exactly the reason that CheckOwnNames gave, even in a silent installation.
        EXPECT_EQ(boxes[0].second, why);
        EXPECT_EQ(Entries(root), rootBefore);
        EXPECT_EQ(Entries(home), homeBefore);
        // A removal is not refused for such a name; with nothing recorded it removes nothing.
        boxes.clear();
        EXPECT_FALSE(UninstallPackage(config));
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_TRUE(boxes[0].second.contains(QLatin1String("Setup has removed nothing"))) << boxes[0].second.toStdString();
        EXPECT_EQ(Entries(root), rootBefore);
    }
}

TEST_F(Installing, MissingManagerIsReportedAndLeavesNoUninstallEntry)
{
    // Unlike the branding pictures, the manager is required, so its absence ends the installation.
    QFile::remove(medium + QStringLiteral("Application/Quillon"));
    EXPECT_FALSE(Install());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].first, QStringLiteral("Fail"));
    EXPECT_TRUE(boxes[0].second.contains(QLatin1String("Quillon")));
    // Neither an uninstall entry nor a desktop shortcut may point at an installation that did not
    // come about.
    EXPECT_FALSE(Store().keyExists(kUninstall));
    EXPECT_FALSE(QFileInfo::exists(home + QStringLiteral("/Desktop/Vexmoor Stavenor.desktop")));
    EXPECT_FALSE(SilentInstall(medium));
}

TEST_F(Installing, UnreadableRegistryStopsTheInstallationBeforeAnyChange)
{
    // A folder where the store's file belongs: it can be neither read nor saved.
    QDir().mkpath(root + QStringLiteral("/var/lib/quillon-setup/registry.json"));
    EXPECT_FALSE(Install());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].second.contains(QLatin1String("cannot be read"))) << boxes[0].second.toStdString();
    // Not even the install folder exists, so the registry must be checked before the first copy. A
    // removal works from what was recorded, and files copied without a record could not be found
    // again.
    EXPECT_FALSE(QFileInfo::exists(installDir()));
}

TEST_F(Installing, BrandingPicturesStayOptional)
{
    // All three are deleted together; the installation must go through without a message and
    // simply leave them out.
    for (const char* pic : {"center.gif", "Company.bmp", "Raidlogo.png"})
        QFile::remove(medium + QStringLiteral("Application/") + QLatin1String(pic));
    EXPECT_TRUE(Install());
    EXPECT_TRUE(boxes.empty());
    EXPECT_FALSE(QFileInfo::exists(installDir() + QStringLiteral("/center.gif")));
}

TEST_F(Installing, UninstallerIsTheRunningSetupWhateverItsName)
{
    // The program is renamed together with its language tables, which follow its base name:
    // setup-1.2.run goes with setup-1.2JPN.json.
    QFile::rename(medium + QStringLiteral("Setup"), medium + QStringLiteral("setup-1.2.run"));
    for (const char* lang : {"ENU", "CHT", "CHS", "JPN"})
        QFile::rename(medium + QStringLiteral("Setup%1.json").arg(QLatin1String(lang)),
                      medium + QStringLiteral("setup-1.2%1.json").arg(QLatin1String(lang)));
    // This decoy would be copied if Setup looked for a likely file name instead of using the path
    // it runs from.
    Write(medium + QStringLiteral("setup.exe"), "not the running Setup");
    g_setupModulePath = medium + QStringLiteral("setup-1.2.run");
    ASSERT_TRUE(Install());
    // The copy always gets the fixed name Setup, and its content proves that the running program
    // was taken and not the decoy.
    EXPECT_EQ(Read(installDir() + QStringLiteral("/Uninstall/Setup")), QByteArray("#!/bin/sh\nexit 0\n"));
    // The tables are renamed along with it, from setup-1.2JPN.json to SetupJPN.json, so the
    // installed copy finds them under its own new name.
    EXPECT_TRUE(QFileInfo::exists(installDir() + QStringLiteral("/Uninstall/SetupJPN.json")));
}

TEST_F(Installing, WindowsSixRunsTheServiceInstallerAroundTheCopies)
{
    g_isNT6 = 1;
    ASSERT_TRUE(Install());  // first: nothing to stop yet
    // HarnockCalls keeps growing over the whole test, so each later expectation repeats the
    // earlier calls and adds the new ones.
    EXPECT_EQ(HarnockCalls(), QStringList{QStringLiteral("-i")});
    EXPECT_EQ(slept, 0);
    EXPECT_TRUE(QFileInfo(installDir() + QStringLiteral("/Harnock")).isExecutable());
    // With the service in place there is neither a Run value nor an autostart entry, which would
    // start the manager a second way.
    EXPECT_FALSE(Store().value(kRun, QStringLiteral("Vexmoor Stavenor")).has_value());
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/etc/xdg/autostart/Vexmoor Stavenor.desktop")));
    // The value's name is the manager's full path and its data is the number 1, so it is read
    // through number and not through text.
    const auto mark = Store().value(QString::fromLatin1(kCompatPersistedKey), installDir() + QStringLiteral("/Quillon"));
    ASSERT_TRUE(mark.has_value());
    EXPECT_EQ(mark->number, 1u);

    ASSERT_TRUE(Install());  // again: stop and remove the service first
    // The old service is stopped with -k and removed with -u before the files are replaced, and
    // installed again with -i afterwards.
    EXPECT_EQ(HarnockCalls(), (QStringList{"-i", "-k", "-u", "-i"}));
    // The wait belongs to replacing a running service; the first installation had nothing to wait
    // for.
    EXPECT_EQ(slept, 2000);

    ASSERT_TRUE(Uninstall());
    EXPECT_EQ(HarnockCalls(), (QStringList{"-i", "-k", "-u", "-i", "-k", "-u"}));
    EXPECT_FALSE(QFileInfo::exists(installDir() + QStringLiteral("/Harnock")));
    // The compatibility mark is meant to outlive the removal, unlike the uninstall key; only its
    // presence is checked here.
    EXPECT_TRUE(Store().value(QString::fromLatin1(kCompatPersistedKey), installDir() + QStringLiteral("/Quillon")));
}

TEST_F(Installing, WindowsSixWithoutServiceInstallerStopsBeforeTheShortcuts)
{
    g_isNT6 = 1;
    // Harnock is needed only with g_isNT6 set, so the failure comes late, at the service step.
    QFile::remove(medium + QStringLiteral("Application/Harnock"));
    EXPECT_FALSE(Install());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].second, QStringLiteral("Fail to install the service!"));
    // The steps before the service are not rolled back: the files and the uninstall key stay, so
    // the half-finished installation can still be removed. The shortcuts come later and are not
    // made.
    EXPECT_TRUE(QFileInfo::exists(installDir() + QStringLiteral("/Quillon")));
    EXPECT_TRUE(Store().keyExists(kUninstall));
    EXPECT_TRUE(Tree(home).empty());
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/usr/local/share/applications")));
}

TEST_F(Installing, ProgramsInTheInstallFolderRunOnlyWhenNobodyElseCanChangeThem)
{
    g_isNT6 = 1;
    ASSERT_TRUE(Install());
    // The file is opened to everyone next, which means that another user could have changed what
    // would be run.
    const QString harnock = installDir() + QStringLiteral("/Harnock");
    ::chmod(QFile::encodeName(harnock).constData(), 0777);
    boxes.clear();
    EXPECT_TRUE(Install());  // "-k" and "-u" refused; the fresh copy is 0755 again for "-i"
    // One -i comes from each installation. The refused -k and -u leave no trace here and do not
    // make the installation fail.
    EXPECT_EQ(HarnockCalls(), (QStringList{"-i", "-i"}));
    ::chmod(QFile::encodeName(installDir()).constData(), 0777);
    // The program itself has proper permissions here, but whoever may write its folder can swap
    // the file, so the folder counts too.
    EXPECT_FALSE(RunProgram(harnock, {QStringLiteral("-i")}));
    ::chmod(QFile::encodeName(installDir()).constData(), 0755);
    // With the folder's mode restored the same call works, so the refusal came from the
    // permissions and nothing else.
    EXPECT_TRUE(RunProgram(harnock, {QStringLiteral("-i")}));
    if (geteuid() == 0) {  // only root can give a file away
        ASSERT_EQ(::chown(QFile::encodeName(harnock).constData(), 4321, 4321), 0);
        // The mode is still fine, but an owner can change a file at will, so a foreign owner is
        // refused as well.
        EXPECT_FALSE(RunProgram(harnock, {QStringLiteral("-i")}));
    }
    EXPECT_FALSE(RunProgram(QStringLiteral("Harnock"), {}));  // never a bare name
    // The skip comes last, so the earlier checks have already run for an ordinary user.
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user: a program of another owner was not tried";
}

TEST_F(Installing, Wow64WritesBelowWow6432Node)
{
    g_isWow64 = 1;
    ASSERT_TRUE(Install());
    // A 32-bit program on 64-bit Windows has its software keys redirected below Wow6432Node; the
    // plain key must then stay absent.
    EXPECT_TRUE(Store().keyExists(
        QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\KRC7X")));
    EXPECT_FALSE(Store().keyExists(kUninstall));
}

TEST_F(Installing, RunningManagerIsClosedButNeverWhileItFlashes)
{
    ASSERT_TRUE(Install());
    const QString rt = tmp.path() + QStringLiteral("/runtime/quillon");
    Write(rt + QStringLiteral("/manager.pid"), "4242\n");
    // The hooks below are lambdas without captures, so what they use has to be static. Statics
    // survive a repeated run of the test, which is why they are assigned again below.
    static QString exe;
    static int signalCount;
    static bool alive;
    exe = installDir() + QStringLiteral("/Quillon");
    signalCount = 0;
    alive = true;
    setupsys::Processes().executable = [](pid_t pid) { return pid == 4242 && alive ? exe : QString(); };
    // Sending the signal also makes the process disappear, so waiting for the manager to end
    // succeeds.
    setupsys::Processes().sendTerminate = [](const setupsys::HeldProcess&) { ++signalCount; alive = false; return true; };

    // A marker without a pid still counts as a flash as long as the manager runs.
    Write(rt + QStringLiteral("/flashing"), "");
    // Ending the manager in the middle of a firmware update must not happen, so the removal gives
    // up before it signals or deletes anything.
    EXPECT_FALSE(Uninstall());
    EXPECT_EQ(signalCount, 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].second.contains(QLatin1String("firmware")));
    EXPECT_TRUE(QFileInfo::exists(exe));
    // An installation over the running manager is held back in the same way.
    EXPECT_FALSE(Install());
    EXPECT_EQ(signalCount, 0);

    // A marker left by a process that has ended (an id above any pid_max) holds nothing back: it
    // is removed and the manager is closed.
    Write(rt + QStringLiteral("/flashing"), "2147483000\n");
    boxes.clear();
    EXPECT_TRUE(Install());
    EXPECT_EQ(signalCount, 1);
    EXPECT_TRUE(boxes.empty());
    EXPECT_FALSE(QFileInfo::exists(rt + QStringLiteral("/flashing")));
}

TEST_F(Installing, ManagerChannelVerifiesTheProcessAndTimesOut)
{
    const QString rt = tmp.path() + QStringLiteral("/rt");
    const QString manager = tmp.path() + QStringLiteral("/opt/KRC7X/Quillon");
    // The manager has to exist on disk, because a running process is matched against this very
    // file.
    Write(manager, "#!/bin/sh\n", true);
    static QString exe;
    static int signalCount;
    // Only process 4242 runs (an id above any pid_max names none).
    setupsys::Processes().executable = [](pid_t pid) { return pid == 4242 ? exe : QString(); };
    // The signal is counted but the process stays, so a case that gets this far uses up the whole
    // wait and ends as StillRunning.
    setupsys::Processes().sendTerminate = [](const setupsys::HeldProcess&) { ++signalCount; return true; };
    using R = setupsys::CloseManagerResult;
    // An empty exe means that process 4242 does not run. signalled is the expected number of
    // signals, and markerKept tells whether the marker is there afterwards, so it is false where
    // none was written.
    struct Case {
        const char* pidFile;
        const char* exe;
        const char* marker;  // the flashing marker's content; nullptr: none
        R want;
        int signalled;
        bool markerKept;
    } cases[] = {
        {nullptr, "/opt/KRC7X/Quillon", nullptr, R::NotRunning, 0, false},
        {"junk", "/opt/KRC7X/Quillon", nullptr, R::NotRunning, 0, false},
        {"4242", "/usr/bin/bash", nullptr, R::NotRunning, 0, false},
        {"4242", "", "", R::NotRunning, 0, true},                  // stale pid and marker
        {"4242", "/opt/KRC7X/Quillon", "", R::Flashing, 0, true},  // an older manager's marker
        {"4242", "/opt/KRC7X/Quillon", "4242\n", R::Flashing, 0, true},
        // The marker's process has ended: no flash, the marker goes and the manager is asked to end.
        {"4242", "/opt/KRC7X/Quillon", "2147483000\n", R::StillRunning, 1, false},
        // Only the installed file itself is the manager, whatever a path's text says.
        {"4242", "/opt/KRC7X/Quillon (deleted)", nullptr, R::NotRunning, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.exe) + " / " + (c.marker != nullptr ? c.marker : "no marker"));
        QDir(rt).removeRecursively();
        QDir().mkpath(rt);
        if (c.pidFile)
            Write(rt + QStringLiteral("/manager.pid"), c.pidFile);
        if (c.marker != nullptr)
            Write(rt + QStringLiteral("/flashing"), c.marker);
        // Only paths with /opt/ move into the temporary folder, so /usr/bin/bash stays a foreign
        // program and the "(deleted)" path still differs from the manager by its ending.
        exe = QString::fromLatin1(c.exe).replace(QStringLiteral("/opt/"), tmp.path() + QStringLiteral("/opt/"));
        signalCount = 0;
        slept = 0;
        EXPECT_EQ(setupsys::CloseRunningManager(rt, manager, 3000), c.want);
        EXPECT_EQ(signalCount, c.signalled);
        // Time passes only after a signal: a flash or an absent manager returns at once, while a
        // manager that will not end takes the full 3000.
        EXPECT_EQ(slept, c.want == R::StillRunning ? 3000 : 0);
        EXPECT_EQ(QFileInfo::exists(rt + QStringLiteral("/flashing")), c.markerKept);
    }
}

// The marker and the pid file count only in a real runtime folder of the manager's own user that
// nobody else may write, and the marker only for the manager process it names (and, with
// "start=", started at that time): a marker that names an unrelated live process, or lies in a
// folder another user planted, holds nothing back.
TEST_F(Installing, OnlyTheManagersOwnMarkerInItsOwnFolderIsAFlash)
{
    const QString rt = tmp.path() + QStringLiteral("/rt");
    const QString elsewhere = tmp.path() + QStringLiteral("/elsewhere");
    static QString manager;
    manager = tmp.path() + QStringLiteral("/opt/KRC7X/Quillon");
    Write(manager, "#!/bin/sh\n", true);
    static int signalCount;
    // 4242 runs the manager (started at tick 500), 4243 a shell.
    setupsys::Processes().executable = [](pid_t pid) {
        return pid == 4242 ? manager : pid == 4243 ? QStringLiteral("/usr/bin/bash") : QString();
    };
    // Processes have to match by pid and start time, since a pid can be used again. A marker with
    // start=499 does not fit process 4242, which started at 500, so it is dropped and the manager
    // is signalled.
    setupsys::Processes().startTime = [](pid_t pid) { return pid == 4242 ? 500LL : pid == 4243 ? 7LL : -1LL; };
    setupsys::Processes().sendTerminate = [](const setupsys::HeldProcess&) { ++signalCount; return true; };
    using R = setupsys::CloseManagerResult;
    const bool asRoot = ::geteuid() == 0;
    // Each case builds the runtime folder itself, because in two of them the folder is what is
    // wrong: a link, or writable by others. There even the pid file is ignored, hence NotRunning
    // and a marker left alone.
    const struct {
        const char* what;
        const char* marker;
        std::function<void()> folder;  // makes `rt`
        R want;
        bool markerKept;
    } cases[] = {
        {"the manager's marker", "4242\nstart=500\nexe=/opt/KRC7X/Quillon\n", [&] { QDir().mkpath(rt); }, R::Flashing, true},
        {"an older manager's marker", "4242\n", [&] { QDir().mkpath(rt); }, R::Flashing, true},
        {"a marker of an unrelated live process", "4243\n", [&] { QDir().mkpath(rt); }, R::StillRunning, false},
        {"a marker whose process started later", "4242\nstart=499\n", [&] { QDir().mkpath(rt); }, R::StillRunning, false},
        {"a marker with a damaged start", "4242\nstart=soon\n", [&] { QDir().mkpath(rt); }, R::StillRunning, false},
        {"a folder that is a link", "4242\n",
         [&] { QDir().mkpath(elsewhere); QFile::link(elsewhere, rt); }, R::NotRunning, true},
        {"a folder others may write", "4242\n",
         [&] { QDir().mkpath(rt); QFile::setPermissions(rt, QFile::Permissions(0x7777)); }, R::NotRunning, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The link has to go first: a recursive removal through it would work on the folder it
        // points to. On a real folder this call merely fails and the next line does the work.
        QFile::remove(rt);
        QDir(rt).removeRecursively();
        QDir(elsewhere).removeRecursively();
        c.folder();
        // When the folder is a link, the files are written to and checked at its target.
        const QString real = QFileInfo(rt).isSymLink() ? elsewhere : rt;
        Write(real + QStringLiteral("/manager.pid"), "4242\n");
        Write(real + QStringLiteral("/flashing"), c.marker);
        signalCount = 0;
        EXPECT_EQ(setupsys::CloseRunningManager(rt, manager, 300), c.want);
        EXPECT_EQ(signalCount, c.want == R::StillRunning ? 1 : 0);
        EXPECT_EQ(QFileInfo::exists(real + QStringLiteral("/flashing")), c.markerKept);
    }
    // Giving files to another user takes root, so the remaining steps are skipped otherwise; the
    // table above has already been checked.
    if (!asRoot)
        GTEST_SKIP() << "needs root to act as another user: a runtime folder of another user was not checked";
    // A folder of another user at the name of Setup's own runtime folder is never read.
    QFile::remove(rt);
    QDir(rt).removeRecursively();
    QDir().mkpath(rt);
    Write(rt + QStringLiteral("/manager.pid"), "4242\n");
    Write(rt + QStringLiteral("/flashing"), "1\n");
    // Only the folder changes hands. That alone rules it out, although the pid file in it names
    // the running manager.
    ASSERT_EQ(::chown(QFile::encodeName(rt).constData(), 4321, 4321), 0);
    signalCount = 0;
    EXPECT_EQ(setupsys::CloseRunningManager(rt, manager, 300), R::NotRunning);
    EXPECT_TRUE(QFileInfo::exists(rt + QStringLiteral("/flashing")));
    // A manager of that user is found in the process table: the folder is its owner's and counts.
    setupsys::Processes().allProcesses = [] { return std::vector<pid_t>{4242}; };
    static QString runtime;
    runtime = rt;
    setupsys::Processes().runtimeDirs = [](pid_t) { return QStringList{runtime}; };
    setupsys::Processes().ownerUid = [](pid_t) { return 4321L; };
    const QString marker = rt + QStringLiteral("/flashing");
    Write(marker, "4242\nstart=500\n");
    // Folder, marker and process now all belong to 4321, the one combination that counts as a
    // flash.
    ASSERT_EQ(::chown(QFile::encodeName(marker).constData(), 4321, 4321), 0);
    EXPECT_EQ(setupsys::CloseRunningManager(rt, manager, 300), R::Flashing);
    // The same marker as another user's file in that folder (a link of root's marker): not the
    // folder's user's, so no flash, and it stays where it is.
    ASSERT_EQ(::chown(QFile::encodeName(marker).constData(), 0, 0), 0);
    // The manager is asked to end but the hook keeps it alive, so the result is StillRunning.
    EXPECT_EQ(setupsys::CloseRunningManager(rt, manager, 300), R::StillRunning);
    EXPECT_TRUE(QFileInfo::exists(marker));
    ASSERT_EQ(::chown(QFile::encodeName(marker).constData(), 4321, 4321), 0);
    // Another uid's process with a folder of 4321: not its own, so no flash.
    setupsys::Processes().ownerUid = [](pid_t) { return 4322L; };
    EXPECT_EQ(setupsys::CloseRunningManager(rt, manager, 300), R::StillRunning);
    EXPECT_TRUE(QFileInfo::exists(marker)) << "another user's marker is not removed";
    // 4321's own manager (4244) with a marker of theirs naming the manager of another user
    // (4242, whose id and start anyone may read): it holds back neither.
    setupsys::Processes().executable = [](pid_t pid) { return pid == 4242 || pid == 4244 ? manager : QString(); };
    setupsys::Processes().allProcesses = [] { return std::vector<pid_t>{4242, 4244}; };
    // Only 4244 has the runtime folder, so the marker there is judged as its own and not as that
    // of 4242, the process it names.
    setupsys::Processes().runtimeDirs = [](pid_t pid) { return pid == 4244 ? QStringList{runtime} : QStringList(); };
    setupsys::Processes().ownerUid = [](pid_t pid) { return pid == 4244 ? 4321L : 4322L; };
    signalCount = 0;
    // The folder handed in does not exist, so both managers can come only from the process list.
    EXPECT_EQ(setupsys::CloseRunningManager(tmp.path() + QStringLiteral("/none"), manager, 300), R::StillRunning);
    // One signal goes to each of the two managers, as neither is protected by the marker.
    EXPECT_EQ(signalCount, 2);
    EXPECT_TRUE(QFileInfo::exists(marker));
}

// A pid file that is a FIFO names no manager and holds nothing up.
TEST_F(Installing, APidFileThatIsAFifoNamesNoManager)
{
    const QString rt = tmp.path() + QStringLiteral("/rt");
    QDir().mkpath(rt);
    const QString pidFile = rt + QStringLiteral("/manager.pid");
    // Opening a FIFO for reading normally blocks until someone writes to it, so a plain read of
    // this pid file would hang Setup.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pidFile).constData(), 0644), 0);
    static QString manager;
    manager = tmp.path() + QStringLiteral("/opt/KRC7X/Quillon");
    Write(manager, "#!/bin/sh\n", true);
    // Every pid counts as the manager here, so a pid taken from the FIFO would show up as a result
    // other than NotRunning.
    setupsys::Processes().executable = [](pid_t) { return manager; };
    // The watchdog is set up before the call so that it covers it; that it has not fired
    // afterwards shows the call returned by itself.
    FifoWatchdog watchdog({pidFile});
    EXPECT_EQ(setupsys::CloseRunningManager(rt, manager, 1000),
              setupsys::CloseManagerResult::NotRunning);
    EXPECT_FALSE(watchdog.fired());
}

// Who may write a disk: root, a process that may write any file, or the owner's, group's or others'
// bit as the kernel applies them (the owner's bits alone for the owner, the group's for a member).
TEST(DiskWriters, AreToldByTheDevicesOwnerGroupAndMode)
{
    // The numbers are owner 0, group 6 and mode 0660: root and group 6 may write, others may not.
    const std::vector<setupsys::DiskDevice> disks = {{QStringLiteral("/dev/sda"), 0, 6, 0660}};
    // Only one class of bits applies to a caller. Uid 1000 owns /dev/sdb with mode 0060 and is
    // refused for lack of the owner's bit, although its group 6 could write. Groups {24, 6} reach
    // /dev/sda through group 6, while {24, 100} fall to the others' bits of 0660, which are zero.
    // Root passes even with an empty list of disks; an ordinary user without disks does not.
    const struct {
        const char* what;
        uid_t uid;
        gid_t gid;
        std::vector<gid_t> groups;
        bool overrides;
        std::vector<setupsys::DiskDevice> disks;
        bool may;
    } cases[] = {
        {"root", 0, 0, {}, false, {}, true},
        {"a process that may write any file", 1000, 1000, {}, true, disks, true},
        {"a member of the disk group", 1000, 1000, {24, 6}, false, disks, true},
        {"the disk group as its own group", 1000, 6, {}, false, disks, true},
        {"a user in other groups", 1000, 1000, {24, 100}, false, disks, false},
        {"a user without disks", 1000, 1000, {6}, false, {}, false},
        {"the owner without the owner's bit", 1000, 6, {6}, false, {{QStringLiteral("/dev/sdb"), 1000, 6, 0060}}, false},
        {"anyone where others may write", 1000, 1000, {}, false, {{QStringLiteral("/dev/sdc"), 0, 6, 0662}}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(setupsys::CredentialsMayWriteDisks(c.uid, c.gid, c.groups, c.overrides, c.disks), c.may);
    }
}

}  // namespace
