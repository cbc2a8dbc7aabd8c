// Setup's start-up: the command line, the choice of the language table and the start sequence.
#include "setup_fixture.h"

#include "fifo_watchdog.h"

#include "setup/setup_app.h"
#include "setup/setup_dlg.h"
#include "setup/sys/instance_lock.h"
#include "setup/sys/registry_store.h"
#include "tests/support/open_watch.h"
#include "tests/support/toolkit_yes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <set>
#include <string>

#include <sys/stat.h>

namespace {

// Parsing is checked through three int flags that start at 0. One leading '-' or '/' is allowed
// and case does not matter, but a second dash makes the word unknown: "--s" sets nothing, just
// like "foo". Flags add up, so "delpkg" with "s" gives uninstall 1 and silent 1.
TEST(CommandLine, RecognisesItsArgumentsInAnyCaseAndPrefix)
{
    // The three numbers of a row are uninstall, silent and silentDel, in that order.
    const struct {
        QStringList args;
        int uninstall, silent, silentDel;
    } cases[] = {
        {{"delpkg"}, 1, 0, 0},   {{"/DELPKG"}, 1, 0, 0}, {{"-DelPkg"}, 1, 0, 0}, {{"-s"}, 0, 1, 0},
        {{"s"}, 0, 1, 0},        {{"/S"}, 0, 1, 0},      {{"SilentDel"}, 0, 0, 1}, {{"foo"}, 0, 0, 0},
        {{"--s"}, 0, 0, 0},      {{"delpkg", "s"}, 1, 1, 0}, {{}, 0, 0, 0},
    };
    for (const auto& c : cases) {
        const CSetupCmdLineInfo info = CSetupCmdLineInfo::Parse(c.args);
        EXPECT_EQ(info.uninstall, c.uninstall) << c.args.join(' ').toStdString();
        EXPECT_EQ(info.silent, c.silent) << c.args.join(' ').toStdString();
        EXPECT_EQ(info.silentDel, c.silentDel) << c.args.join(' ').toStdString();
    }
}

// Builds a folder of tiny language tables whose text 1 is a number, so the number read back tells
// which file was picked.
class LanguageChoice : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = tmp.path() + QStringLiteral("/Pkg.v2");  // a dot in a folder is not an extension
        QDir().mkpath(dir);
    }
    // The int becomes the text stored under id 1, not an id: Put(name, 2) writes {"strings": {"1":
    // "2"}}.
    void Put(const QString& name, int id1Text)
    {
        SetupMachine::Write(dir + QLatin1Char('/') + name,
                            QStringLiteral("{\"strings\": {\"1\": \"%1\"}}").arg(id1Text).toUtf8());
    }
    QTemporaryDir tmp;
    QString dir;
};

// Follows the search as tables go missing: a locale's own table wins, English stands in for it,
// and only when both are absent does the list move to its next locale.
TEST_F(LanguageChoice, OwnLanguageThenEnglishThenTheNextCandidate)
{
    // The module file is never created: its path only supplies the folder and the stem "SETUP"
    // that the table names start with.
    const QString module = dir + QStringLiteral("/SETUP.bin");
    Put(QStringLiteral("SETUPENU.json"), 1);
    Put(QStringLiteral("SETUPJPN.json"), 2);
    Put(QStringLiteral("setupCHT.json"), 3);  // another case: another file here
    // zh_TW looks for SETUPCHT.json; the file written above differs in case, so the English table
    // with text "1" is what comes back.
    auto t = TryLoadLanguageDll(module, QStringLiteral("zh_TW"));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->text(1), QStringLiteral("1"));
    EXPECT_EQ(t->path(), dir + QStringLiteral("/SETUPENU.json"));
    // The English table is still there, yet Japanese gets text "2": a locale's own table goes
    // before the fallback.
    EXPECT_EQ(TryLoadLanguageDll(module, QStringLiteral("ja_JP"))->text(1), QStringLiteral("2"));

    // Without the English table there is nothing to fall back on, so the same zh_TW call now
    // returns null.
    QFile::remove(dir + QStringLiteral("/SETUPENU.json"));
    EXPECT_FALSE(TryLoadLanguageDll(module, QStringLiteral("zh_TW")));
    // zh_TW and de_DE both find neither their own table nor an English one, so the third
    // candidate, ja_JP, decides and gives text "2".
    auto chosen = LoadLanguageDll(module, {QStringLiteral("zh_TW"), QStringLiteral("de_DE"), QStringLiteral("ja_JP")});
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->text(1), QStringLiteral("2"));
    // A list that runs out without a match gives null, which callers have to check before use.
    EXPECT_FALSE(LoadLanguageDll(module, {QStringLiteral("zh_TW")}));

    // Without an extension the whole file name is the stem.
    Put(QStringLiteral("SetupCHS.json"), 4);
    // The only dot in this path is in the folder name "Pkg.v2". Cutting at the last dot of the
    // whole path would lose the stem; taken from the file name alone it is "Setup", which leads to
    // SetupCHS.json.
    EXPECT_EQ(TryLoadLanguageDll(dir + QStringLiteral("/Setup"), QStringLiteral("zh_CN"))->text(1), QStringLiteral("4"));
}

// Runs CSetupApp::InitInstance with the wizard replaced by a recorder, so a test sees whether a
// wizard would have opened, from which folder and in which mode, and decides what it answers.
class StartUp : public SetupMachine {
protected:
    // Gives a normal start from the medium in English; tests change single fields of the result
    // before they pass it on.
    CSetupApp::Options Options(QStringList args)
    {
        CSetupApp::Options o;
        o.modulePath = medium + QStringLiteral("Setup");
        o.arguments = std::move(args);
        o.locales = {QStringLiteral("en_US")};
        // The lambda keeps a pointer to the fixture and reads its fields when it is called, so a
        // test may set wizardResult and launchAfterWizard after building the options.
        o.runWizard = [this](const QString& source, int mode, const SetupConfig&) {
            wizardRuns.push_back({source, mode});
            g_launchManager = launchAfterWizard;
            return wizardResult;
        };
        return o;
    }
    std::vector<std::pair<QString, int>> wizardRuns;
    // False does not mean a failed run: InitInstance still ends with kExitOk, it just starts
    // nothing.
    bool wizardResult = false;
    int launchAfterWizard = 0;
};

TEST_F(StartUp, SilentInstallNeedsNoWindowAndNoLanguageTable)
{
    // With every table gone, a run that insisted on one would end with kExitFailed, as a start
    // with a window does.
    for (const char* lang : {"ENU", "CHT", "CHS", "JPN"})
        QFile::remove(medium + QStringLiteral("Setup%1.json").arg(QLatin1String(lang)));
    CSetupApp app;
    EXPECT_EQ(app.InitInstance(Options({QStringLiteral("-S")})), CSetupApp::kExitOk);
    EXPECT_TRUE(wizardRuns.empty());
    EXPECT_EQ(g_hLangDll, nullptr);
    EXPECT_TRUE(QFileInfo::exists(installDir() + QStringLiteral("/Quillon")));
    EXPECT_TRUE(started.empty());  // LaunchAPInSilentMode is 0
}

// Told on standard output, in the user's language when a table is there, without loading one
// for the run.
TEST_F(StartUp, ASilentInstallWithoutADesktopFolderSaysNoLauncherWasMade)
{
    // The launcher would go here, so removing the folder is what brings out the message.
    const QString desktop = home + QStringLiteral("/Desktop");
    ASSERT_TRUE(QDir(desktop).removeRecursively());
    const struct {
        const char* locale;
        const char* table;
    } cases[] = {{"en_US", "ENU"}, {"ja_JP", "JPN"}, {"zh_TW", "CHT"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        // printed collects over runs; without clearing, the second case would count two lines.
        printed.clear();
        setupsys::LanguageTable table;
        // The test loads the table itself to build the expected sentence, since the run leaves
        // g_hLangDll null and offers no table to read it from.
        ASSERT_TRUE(table.load(medium + QStringLiteral("Setup%1.json").arg(QLatin1String(c.table))));
        CSetupApp app;
        CSetupApp::Options o = Options({QStringLiteral("s")});
        o.locales = {QLatin1String(c.locale)};
        EXPECT_EQ(app.InitInstance(o), CSetupApp::kExitOk);
        ASSERT_EQ(printed.size(), 1);
        EXPECT_EQ(printed[0], QStringLiteral("Setup: ") + table.text(kNoDesktopLauncherText).arg(desktop));
        EXPECT_EQ(g_hLangDll, nullptr);
        // Setup must not make up for the missing folder by creating it.
        EXPECT_FALSE(QFileInfo::exists(desktop));
    }
    // With a desktop folder nothing is said.
    ASSERT_TRUE(QDir().mkpath(desktop));
    printed.clear();
    CSetupApp app;
    EXPECT_EQ(app.InitInstance(Options({QStringLiteral("s")})), CSetupApp::kExitOk);
    EXPECT_TRUE(printed.isEmpty());
}

TEST_F(StartUp, FailedSilentInstallExitsNonZeroAndLaunchFlagStartsTheManager)
{
    // This replaces the whole setup.ini with the launch flag alone; the program is still expected
    // in the same folder under the same name, so the omitted keys change neither.
    Write(medium + QStringLiteral("setup.ini"), "[Customized_Setting]\nLaunchAPInSilentMode=1\n");
    {
        CSetupApp app;
        EXPECT_EQ(app.InitInstance(Options({QStringLiteral("s")})), CSetupApp::kExitOk);
    }
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].first, installDir() + QStringLiteral("/Quillon"));
    EXPECT_TRUE(started[0].second.isEmpty());
    // Removing the program from the medium makes the next install fail, and removing the installed
    // copy leaves no earlier result behind.
    QFile::remove(medium + QStringLiteral("Application/Quillon"));
    QFile::remove(installDir() + QStringLiteral("/Quillon"));
    CSetupApp app;
    EXPECT_EQ(app.InitInstance(Options({QStringLiteral("s")})), CSetupApp::kExitFailed);
    // The count stays at the one start of the first run: the launch flag is still 1, but a failed
    // install launches nothing.
    EXPECT_EQ(started.size(), 1u);
}

// First checks which mode the arguments choose, with a wizard that answers false and so launches
// nothing, then that a wizard answering true with the launch flag set starts the installed
// manager.
TEST_F(StartUp, ModesOfTheWizardAndTheLaunchAfterIt)
{
    const struct {
        QStringList args;
        int mode;
    } cases[] = {{{"delpkg"}, CSetupDlg::kUninstall}, {{"foo"}, CSetupDlg::kInstall}, {{}, CSetupDlg::kInstall}};
    for (const auto& c : cases) {
        // Runs are appended to the list, so it is emptied for the count of one below to hold for
        // each case.
        wizardRuns.clear();
        CSetupApp app;
        EXPECT_EQ(app.InitInstance(Options(c.args)), CSetupApp::kExitOk);
        ASSERT_EQ(wizardRuns.size(), 1u);
        EXPECT_EQ(wizardRuns[0].first, medium);  // its case and its trailing '/'
        EXPECT_EQ(wizardRuns[0].second, c.mode);
        ASSERT_NE(g_hLangDll, nullptr);
        EXPECT_EQ(g_hLangDll->text(1), QStringLiteral("Install"));
    }
    EXPECT_TRUE(started.empty());

    ASSERT_TRUE(Install());
    wizardResult = true;
    launchAfterWizard = 1;
    CSetupApp app;
    EXPECT_EQ(app.InitInstance(Options({})), CSetupApp::kExitOk);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].first, installDir() + QStringLiteral("/Quillon"));
}

// setup.ini rewritten while the finished page shows (another folder, another program, which
// is there and may run): Finish launches the manager the run installed, by the path it installed
// it to, and nothing else; the wizard's run kept to the settings read at the start.
TEST_F(StartUp, TheWizardAndItsLaunchKeepToTheSetupIniReadAtTheStart)
{
    // This is a sibling of the real installation folder, exactly where APPFolderName=other and
    // APPFileName=evil would lead, so a second reading of setup.ini would find a program to start.
    const QString evil = QFileInfo(installDir()).absolutePath() + QStringLiteral("/other/evil");
    Write(evil, "#!/bin/sh\nexit 0\n", true);
    const QString ini = medium + QStringLiteral("setup.ini");
    CSetupApp::Options o = Options({});
    bool ran = false;
    o.runWizard = [&](const QString& source, int mode, const SetupConfig& config) {
        // The dialog is built from the config handed in before the file changes; its title and its
        // procedure are used only afterwards, so either would show a fresh reading.
        CSetupDlg dlg(source, mode, config);
        Write(ini, "[Customized_Setting]\nAPPFolderName=other\nAPPFileName=evil\n[Startup]\nAppName=Evil\n");
        // The first 17 characters are the product name with its trailing space; a title taken from
        // the rewritten file would begin with "Evil".
        EXPECT_EQ(dlg.title().left(17), QStringLiteral("Vexmoor Stavenor "));
        // Runs the real installation after the rewrite. The result is kept in ran because the
        // lambda returns true whatever happened.
        ran = dlg.procedure()(source, mode).ok;
        // The user rewrites it again on the finished page, then presses Finish with the box ticked.
        Write(ini, "[Customized_Setting]\nAPPFolderName=other\nAPPFileName=evil\n");
        g_launchManager = 1;
        return true;
    };
    CSetupApp app;
    EXPECT_EQ(app.InitInstance(o), CSetupApp::kExitOk);
    EXPECT_TRUE(ran) << boxes.size();
    EXPECT_TRUE(QFileInfo::exists(installDir() + QStringLiteral("/Quillon")));
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].first, installDir() + QStringLiteral("/Quillon"));
    ASSERT_EQ(accounts.size(), 1u);
    EXPECT_EQ(accounts[0].folder, installDir());
}

// The two flags combine: the removal runs with neither a wizard nor a question of mode, and the
// program file is gone afterwards.
TEST_F(StartUp, RemovalWithSilentFlagNeedsNoWindow)
{
    ASSERT_TRUE(Install());
    CSetupApp app;
    EXPECT_EQ(app.InitInstance(Options({QStringLiteral("delpkg"), QStringLiteral("s")})), CSetupApp::kExitOk);
    EXPECT_TRUE(wizardRuns.empty());
    EXPECT_FALSE(QFileInfo::exists(installDir() + QStringLiteral("/Quillon")));
}

TEST_F(StartUp, AFailedWizardRunExitsNonZeroAndStartsNothing)
{
    // These settings would start the manager after a good run, so an empty started list shows that
    // the failure takes precedence.
    wizardResult = true;
    launchAfterWizard = 1;
    CSetupApp::Options o = Options({});
    // The recorder is copied out first because o.runWizard is about to be replaced by a lambda
    // that calls it.
    const auto inner = o.runWizard;
    o.runWizard = [inner](const QString& source, int mode, const SetupConfig& config) {
        g_setupFailed = 1;  // what the wizard records when its run failed
        return inner(source, mode, config);
    };
    CSetupApp app;
    EXPECT_EQ(app.InitInstance(o), CSetupApp::kExitFailed);
    EXPECT_TRUE(started.empty());
    // The flag is a global that outlives this fixture, so it is set back for the tests that
    // follow.
    g_setupFailed = 0;
}

TEST_F(StartUp, WhatStopsTheWizardIsSaidBeforeItOpens)
{
    // A bad setup.ini.
    Write(medium + QStringLiteral("setup.ini"), "[Customized_Setting]\nAPPFolderName=../etc\n");
    {
        CSetupApp app;
        EXPECT_EQ(app.InitInstance(Options({})), CSetupApp::kExitFailed);
    }
    EXPECT_TRUE(wizardRuns.empty());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].second.contains(QLatin1String("APPFolderName")));

    // A name that collides with Setup's own, for an installation.
    Write(medium + QStringLiteral("setup.ini"), "[Startup]\nAppName=Uninstall\n");
    // boxes keeps earlier messages, so it is emptied before each further stop to make the count of
    // one mean this stop.
    boxes.clear();
    {
        CSetupApp app;
        EXPECT_EQ(app.InitInstance(Options({})), CSetupApp::kExitFailed);
    }
    EXPECT_TRUE(wizardRuns.empty());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].second.contains(QLatin1String("AppName"))) << boxes[0].second.toStdString();

    // A user's removal of the system installation: what to run instead.
    MakeMedium();
    // The installation is made before uid changes to 1000, so the removal below comes from another
    // user than the one who installed.
    ASSERT_TRUE(Install());
    const QString uninstaller = installDir() + QStringLiteral("/Uninstall/Setup");
    uid = 1000;
    boxes.clear();
    CSetupApp::Options o = Options({QStringLiteral("delpkg")});
    // Removal is started from the installed copy of Setup, and the box must repeat that very path
    // in the command it suggests.
    o.modulePath = uninstaller;
    {
        CSetupApp app;
        EXPECT_EQ(app.InitInstance(o), CSetupApp::kExitFailed);
    }
    EXPECT_TRUE(wizardRuns.empty());
    ASSERT_EQ(boxes.size(), 1u);
    // The quotes are part of the expected text: they keep a path with spaces one word in a shell.
    EXPECT_TRUE(boxes[0].second.contains(QLatin1String("sudo \"") + uninstaller + QLatin1String("\" delpkg")))
        << boxes[0].second.toStdString();
}

TEST_F(StartUp, APlantedLockFolderIsReported)
{
    const QString lock = root + QStringLiteral("/run/quillon-setup");
    QDir().mkpath(root + QStringLiteral("/run"));
    QDir().mkpath(tmp.path() + QStringLiteral("/elsewhere"));
    // Three things that may sit where the lock folder belongs: a link to another folder, a plain
    // file, and a real folder that everyone may write to (0x7777 gives read, write and execute to
    // owner, user, group and others).
    const struct {
        const char* what;
        std::function<void()> plant;
    } cases[] = {
        {"link", [&] { QFile::link(tmp.path() + QStringLiteral("/elsewhere"), lock); }},
        {"file", [&] { Write(lock, ""); }},
        {"shared", [&] { QDir().mkpath(lock); QFile::setPermissions(lock, QFile::Permissions(0x7777)); }},
    };
    for (const auto& c : cases) {
        // The link or file goes first; a recursive removal with the link still in place would work
        // on the folder it points to. The second call then clears a real folder.
        QFile::remove(lock);
        QDir(lock).removeRecursively();
        c.plant();
        boxes.clear();
        CSetupApp app;
        EXPECT_EQ(app.InitInstance(Options({QStringLiteral("s")})), CSetupApp::kExitFailed) << c.what;
        ASSERT_EQ(boxes.size(), 1u) << c.what;
        EXPECT_TRUE(boxes[0].second.contains(lock)) << c.what;
        EXPECT_FALSE(QFileInfo::exists(installDir())) << c.what;
        // A lock file here would mean Setup had followed the link.
        EXPECT_FALSE(QFileInfo::exists(tmp.path() + QStringLiteral("/elsewhere/KRC5X_INSTALL.lock"))) << c.what;
    }
}

TEST(Display, IsNeededOnlyByPluginsThatDrawOnOne)
{
    // An empty platform accepts either variable, "xcb" needs DISPLAY and "wayland" needs
    // WAYLAND_DISPLAY. What follows a colon is ignored, as in "xcb:x", and in a list such as
    // "wayland;xcb" one usable entry is enough. "offscreen" and "minimal" need neither.
    const struct {
        const char *platform, *display, *wayland;
        bool want;
    } cases[] = {
        {"", "", "", false},         {"", ":0", "", true},     {"", "", "wayland-0", true},
        {"xcb", "", "wayland-0", false}, {"xcb:x", ":1", "", true}, {"wayland", ":0", "", false},
        {"wayland;xcb", "", "w", true},  {"offscreen", "", "", true}, {"minimal", "", "", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DisplayAvailable(QLatin1String(c.platform), QLatin1String(c.display), QLatin1String(c.wayland)), c.want)
            << c.platform << "|" << c.display << "|" << c.wayland;
}

// The counterpart of the silent install: a run that needs a window cannot go on without a table.
TEST_F(StartUp, NoLanguageTableEndsWithoutAWizard)
{
    for (const char* lang : {"ENU", "CHT", "CHS", "JPN"})
        QFile::remove(medium + QStringLiteral("Setup%1.json").arg(QLatin1String(lang)));
    CSetupApp app;
    EXPECT_EQ(app.InitInstance(Options({})), CSetupApp::kExitFailed);
    EXPECT_TRUE(wizardRuns.empty());
}

TEST_F(StartUp, SecondSetupEndsAtOnce)
{
    // Takes the same folder and lock name as Setup and holds them to the end of the test, so the
    // start below meets a running Setup. Its exit code differs from that of a failure.
    setupsys::InstanceLock other;
    ASSERT_EQ(other.acquire(root + QStringLiteral("/run/quillon-setup"), QStringLiteral("KRC5X_INSTALL")),
              setupsys::InstanceLock::Result::Acquired);
    CSetupApp app;
    EXPECT_EQ(app.InitInstance(Options({QStringLiteral("s")})), CSetupApp::kExitAlreadyRunning);
    EXPECT_TRUE(wizardRuns.empty());
    EXPECT_FALSE(QFileInfo::exists(installDir()));
}

TEST_F(StartUp, WindowsSixMarksSetupItselfFirst)
{
    // The version comes from a hook, so the branch for version 6 can be run on any system.
    setupsys::Hooks().osVersion = {setupsys::OsVersion::kPlatformNT, 6, 1};
    CSetupApp app;
    EXPECT_EQ(app.InitInstance(Options({QStringLiteral("foo")})), CSetupApp::kExitOk);
    EXPECT_EQ(g_isNT6, 1);
    setupsys::RegistryStore store(root + QStringLiteral("/var/lib/quillon-setup/registry.json"));
    EXPECT_TRUE(store.value(QString::fromLatin1(kCompatPersistedKey), medium + QStringLiteral("Setup")).has_value());
}

// The boxes' standard buttons speak the language of the table Setup chose: the toolkit's own
// Japanese with the Japanese table, where the system has it; English with the English one (also
// for a language without a table of its own); nothing stays installed after the run.
TEST_F(StartUp, TheBoxesStandardButtonsSpeakTheTablesLanguage)
{
    const QString yes = testsupport::ToolkitJapaneseYes();
    if (yes.isEmpty())
        GTEST_SKIP() << "the system has no Japanese qtbase translation (Debian: qt6-translations-l10n)";
    const struct {
        const char* locale;
        QString yes;
    } cases[] = {{"ja_JP", yes}, {"en_US", QStringLiteral("&Yes")}, {"de_DE", QStringLiteral("&Yes")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        CSetupApp::Options options = Options({});
        options.locales = {QLatin1String(c.locale)};
        QString shown;
        options.runWizard = [&shown](const QString&, int, const SetupConfig&) {
            QMessageBox box(QMessageBox::Question, QString(), QString(), QMessageBox::Yes | QMessageBox::No);
            // The text has to be read inside the wizard call, because the translation is in place
            // only during the run.
            shown = box.button(QMessageBox::Yes)->text();
            return false;
        };
        {
            CSetupApp app;
            EXPECT_EQ(app.InitInstance(options), CSetupApp::kExitOk);
        }
        EXPECT_EQ(shown, c.yes);
        // Without a translator, translate returns its source text, so "&Yes" after the Japanese
        // case shows that nothing was left installed.
        EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&Yes"), QStringLiteral("&Yes"));
    }
}

// The wizard's boxes show what they are given as text: a name from setup.ini (or a file name, a
// text of a table) with markup and a picture of a file neither draws bold nor loads the file.
// The box closes itself once it is up.
TEST(GuiBoxes, ShowTheirTextAsText)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString picture = dir.path() + QStringLiteral("/secret.png");
    // The picture must really exist, or a box that tried to load it would go unnoticed.
    QImage(4, 4, QImage::Format_RGB32).save(picture);
    // Read as markup, "&#47;" turns back into '/', so the image tag would name the real file;
    // shown as plain text, the characters stay as written.
    const QString text = QStringLiteral("No installation of <b>Vexmoor</b><img src=\"%1\"> by Setup is recorded.")
                             .arg(QString(picture).replace(QLatin1Char('/'), QStringLiteral("&#47;")));
    // The watch starts after the save, which opens the file itself.
    OpenWatch watch(picture);
    ASSERT_TRUE(watch.ok());
    InstallGuiMessageBoxes();
    // Starts at a value other than the expected one, so a box that was not found cannot pass the
    // check on the format.
    Qt::TextFormat format = Qt::AutoText;
    QString shown;
    bool seen = false;
    // Queued before the box is opened, because the call below returns only once the box is closed;
    // the timer fires in the box's own event loop.
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (box == nullptr || !box->isVisible())
                continue;
            seen = true;
            format = box->textFormat();
            const auto labels = box->findChildren<QLabel*>();
            for (const QLabel* label : labels) {
                if (label->text() == text && label->textFormat() == Qt::PlainText)
                    shown = label->text();
            }
            // Without this the box would wait for a click and the test would not end.
            box->done(0);
        }
    });
    setupsys::Hooks().messageBox(QStringLiteral("Fail"), text);
    // There is no fixture here to undo the change to the hooks, so the test does it before its
    // checks.
    setupsys::ResetHooks();
    EXPECT_TRUE(seen) << "no box was shown";
    EXPECT_EQ(format, Qt::PlainText);
    EXPECT_EQ(shown, text);
    EXPECT_FALSE(watch.opened()) << "the box loaded the picture its text names";
}

}  // namespace

// A FIFO (or any file that is no regular file) where Setup reads setup.ini or a language table
// never holds Setup: it is refused with a box that names it, Setup ends with a failure before the
// wizard, nothing changes, and the next Setup gets the lock.
TEST_F(StartUp, AFifoForItsFilesEndsSetupAtOnceAndChangesNothing)
{
    const struct {
        const char* file;
        const char* locale;  // the locale whose table is that file
    } files[] = {
        {"setup.ini", "en_US"},     {"SetupENU.json", "en_US"}, {"SetupCHT.json", "zh_TW"},
        {"SetupCHS.json", "zh_CN"}, {"SetupJPN.json", "ja_JP"},
    };
    // Install and removal, with and without a window; with five files this makes 20 rounds.
    const QStringList modes[] = {{}, {QStringLiteral("delpkg")}, {QStringLiteral("s")},
                                 {QStringLiteral("delpkg"), QStringLiteral("s")}};
    const QString lockDir = root + QStringLiteral("/run/quillon-setup");
    for (const auto& f : files) {
        for (const QStringList& args : modes) {
            SCOPED_TRACE(std::string(f.file) + " with \"" + args.join(' ').toStdString() + "\"");
            // The medium is rebuilt each round, since the last round left a FIFO in place of one
            // of its files.
            ASSERT_TRUE(QDir(medium).removeRecursively());
            QDir().mkpath(medium + QStringLiteral("Application"));
            MakeMedium();
            const QString fifo = medium + QLatin1String(f.file);
            // mkfifo fails on a path that exists, so the regular file has to go first; the
            // assertion also proves that the medium had such a file.
            ASSERT_TRUE(QFile::remove(fifo));
            ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
            {
                // The lock file Setup takes is there before, as after any earlier Setup.
                setupsys::InstanceLock earlier;
                ASSERT_EQ(earlier.acquire(lockDir, QStringLiteral("KRC5X_INSTALL")),
                          setupsys::InstanceLock::Result::Acquired);
            }
            // Taken after the lock file exists and before Setup runs, so the comparison below sees
            // only what this run changed.
            const std::set<std::string> rootBefore = Entries(root);
            const std::set<std::string> homeBefore = Entries(home);
            boxes.clear();
            wizardRuns.clear();
            CSetupApp::Options o = Options(args);
            o.locales = {QLatin1String(f.locale)};
            // Only the removal without a window reads no language table; with nothing installed
            // it removes nothing and says so.
            const bool read = QLatin1String(f.file) == QLatin1String("setup.ini") || args.size() != 2;
            {
                // Declared before the app, so it guards the whole run. After five seconds it would
                // release a blocked open, and fired() would then tell of it.
                FifoWatchdog watchdog({fifo});
                CSetupApp app;
                // In the rounds that do not read the file the failure has another cause: there is
                // no installation to remove.
                EXPECT_EQ(app.InitInstance(o), CSetupApp::kExitFailed);
                EXPECT_FALSE(watchdog.fired()) << "Setup blocked in the open of the FIFO";
            }
            EXPECT_TRUE(wizardRuns.empty());
            if (!read) {
                ASSERT_EQ(boxes.size(), 1u);
                EXPECT_TRUE(boxes[0].second.contains(QLatin1String("Setup has removed nothing")))
                    << boxes[0].second.toStdString();
            } else {
                ASSERT_EQ(boxes.size(), 1u);
                EXPECT_TRUE(boxes[0].second.contains(fifo)) << boxes[0].second.toStdString();
                EXPECT_TRUE(boxes[0].second.contains(QLatin1String("FIFO")) ||
                            boxes[0].second.contains(QLatin1String("not a regular file")))
                    << boxes[0].second.toStdString();
            }
            EXPECT_EQ(Entries(root), rootBefore);
            EXPECT_EQ(Entries(home), homeBefore);
            setupsys::InstanceLock next;
            // The app is gone by now, so a lock still held would mean that the failed start had
            // not let go of it.
            EXPECT_EQ(next.acquire(lockDir, QStringLiteral("KRC5X_INSTALL")), setupsys::InstanceLock::Result::Acquired);
        }
    }
}
