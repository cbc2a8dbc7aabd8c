// Start-up: the translation chosen by locale, "min", the display platform, and the second copy
// that ends at once without a word to any controller and one line on standard error.
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QDeadlineTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <csignal>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "QuillonStartup.h"
#include "MessageWindow.h"
#include "page_dialogs_recorder.h"
#include "probe_process.h"
#include "shell_fixture.h"
#include "tests/support/toolkit_yes.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

TEST(ShellStartup, TranslationFollowsTheLocaleTable)
{
    InitQuillonResources();
    struct Row {
        const char* locale;
        const char* language;
        const char* file;
    };
    const Row rows[] = {
        {"zh_TW", "zh_TW", ":/translations/VXRaidMgr_zh_TW.qm"},
        {"zh_CN", "zh_CN", ":/translations/VXRaidMgr_zh_CN.qm"},
        {"zh_SG", "zh", ":/translations/VXRaidMgr_en.qm"},
        {"zh_HK", "zh", ":/translations/VXRaidMgr_en.qm"},
        {"ja_JP", "ja", ":/translations/VXRaidMgr_ja.qm"},
        {"fr_FR", "fr", ":/translations/VXRaidMgr_en.qm"},
        {"de_DE", "de", ":/translations/VXRaidMgr_en.qm"},
        {"en_US", "en", ":/translations/VXRaidMgr_en.qm"},
        {"zh_tw", "zh", ":/translations/VXRaidMgr_en.qm"},  // the two whole names are case-sensitive
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.locale);
        EXPECT_EQ(startup::TranslationLanguage(QLatin1String(row.locale)), QLatin1String(row.language));
        EXPECT_EQ(startup::TranslationFile(QLatin1String(row.locale)), QLatin1String(row.file));
    }
}

TEST(ShellStartup, OnlyTheFirstArgumentMinStartsHidden)
{
    struct Row {
        QStringList arguments;
        bool hidden;
    };
    const Row rows[] = {
        {{"Quillon"}, false},
        {{"Quillon", "min"}, true},
        {{"Quillon", "MIN"}, true},
        {{"Quillon", "mIn", "x"}, true},
        {{"Quillon", "x", "min"}, false},
        {{"Quillon", "minimal"}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.arguments.join(QLatin1Char(' ')).toStdString());
        EXPECT_EQ(startup::StartsHidden(row.arguments), row.hidden);
    }
}

TEST(ShellStartup, PlatformIsChosenByEnvironmentOrArgument)
{
    const QByteArray saved = qgetenv("QT_QPA_PLATFORM");
    qunsetenv("QT_QPA_PLATFORM");
    char program[] = "Quillon";
    char platformFlag[] = "-platform";
    char offscreen[] = "offscreen";
    char min[] = "min";
    char* bare[] = {program, min};
    char* chosen[] = {program, platformFlag, offscreen};
    EXPECT_FALSE(startup::PlatformChosen(2, bare));
    EXPECT_TRUE(startup::PlatformChosen(3, chosen));
    qputenv("QT_QPA_PLATFORM", "wayland");
    EXPECT_TRUE(startup::PlatformChosen(2, bare));
    qputenv("QT_QPA_PLATFORM", saved);
}

class ShellSecondInstance : public ShellTest {};

// Once the run's event loop has started: the texts of the message windows on show, then the end
// of the loop.
void CollectNoticesThenQuit(QStringList* notices)
{
    QTimer::singleShot(0, [notices] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* m = qobject_cast<MessageWindow*>(w); m != nullptr && m->isVisible())
                *notices << m->text();
        QCoreApplication::exit(0);
    });
}

TEST_F(ShellSecondInstance, ReturnsOneWithoutTouchingAController)
{
    StartEmulator();
    // The "first copy" holds the lock.
    ASSERT_TRUE(AcquireSingleInstance(startup::kInstanceName));
    emulator_->SetIoLogEnabled(true);
    emulator_->ClearIoLog();
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    ASSERT_NE(app, nullptr);
    testing::internal::CaptureStderr();
    EXPECT_EQ(startup::RunManager(*app, {QStringLiteral("Quillon")}), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Quillon is already running\n");
    EXPECT_TRUE(emulator_->IoLog().empty());
    EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty() ||
                std::none_of(QApplication::topLevelWidgets().cbegin(), QApplication::topLevelWidgets().cend(),
                             [](QWidget* w) { return w->isVisible(); }));
    ReleaseSingleInstance();
}

// The names of this process's threads.
QStringList ThreadNames()
{
    QStringList names;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly))
            names << QString::fromUtf8(comm.readAll()).trimmed();
    }
    names.sort();
    return names;
}

// The drives of another provider, noting at every open the threads the process has.
class ThreadNotingDrives final : public platform::DriveProvider {
public:
    explicit ThreadNotingDrives(std::shared_ptr<platform::DriveProvider> drives) : drives_(std::move(drives)) {}
    std::unique_ptr<platform::Drive> Open(int number, platform::OpenError& error) override
    {
        threadsAtOpen.push_back(ThreadNames());
        return drives_->Open(number, error);
    }
    std::vector<QStringList> threadsAtOpen;

private:
    std::shared_ptr<platform::DriveProvider> drives_;
};

// Up to the first scan and through it (and the window's construction, which ends by starting the
// monitor) the run starts no thread: every drive is opened while the process has the threads it
// had before the run.
TEST_F(ShellSecondInstance, NoThreadOfTheProgramExistsDuringTheFirstScan)
{
    StartEmulator();
    auto drives = std::make_shared<ThreadNotingDrives>(platform::CurrentDriveProvider());
    platform::SetDriveProvider(drives);
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    ASSERT_NE(app, nullptr);
    const QStringList before = ThreadNames();
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    EXPECT_EQ(startup::RunManager(*app, {QStringLiteral("Quillon")}, QStringLiteral("en_US")), 0);
    ASSERT_FALSE(drives->threadsAtOpen.empty());
    for (const QStringList& names : drives->threadsAtOpen)
        ASSERT_EQ(names, before) << names.join(QLatin1Char(' ')).toStdString();
}

TEST_F(ShellSecondInstance, ARunEndsWithTheEventLoopsResult)
{
    StartEmulator();
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    ASSERT_NE(app, nullptr);
    for (const bool hidden : {false, true}) {
        SCOPED_TRACE(hidden ? "min" : "visible");
        bool windowVisible = !hidden;
        bool sawWindow = false;
        QTimer::singleShot(0, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (auto* dlg = qobject_cast<VXRaidMgrDlg*>(w)) {
                    sawWindow = true;
                    windowVisible = dlg->isVisible();
                }
            }
            QCoreApplication::exit(7);
        });
        const QStringList arguments = hidden ? QStringList{"Quillon", "Min"} : QStringList{"Quillon"};
        EXPECT_EQ(startup::RunManager(*app, arguments, QStringLiteral("ja_JP")), 7);
        EXPECT_TRUE(sawWindow);
        EXPECT_EQ(windowVisible, !hidden);
        EXPECT_EQ(g_VXRaidAPI.IsStartVisible(), !hidden);
        EXPECT_TRUE(g_VXRaidAPI.IsControllerPresent());
        // The lock went with the window: another run may take it.
        ASSERT_TRUE(AcquireSingleInstance(startup::kInstanceName));
        ReleaseSingleInstance();
    }
}

// A user who may open no disk is told why, once, in a warning window; with disks at hand nothing
// is said.
TEST_F(ShellSecondInstance, NoRightsToTheDisksIsToldOnce)
{
    class DeniedDrives final : public platform::DriveProvider {
    public:
        std::unique_ptr<platform::Drive> Open(int number, platform::OpenError& error) override
        {
            error = number < 3 ? platform::OpenError::AccessDenied : platform::OpenError::NoSuchDrive;
            return nullptr;
        }
        std::string DriveName(int number) const override
        {
            return number < 3 ? "/dev/sd" + std::string(1, static_cast<char>('a' + number)) : std::string();
        }
    };
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    ASSERT_NE(app, nullptr);
    for (const bool denied : {true, false}) {
        SCOPED_TRACE(denied ? "denied" : "emulator");
        ResetTransportState();
        if (denied)
            platform::SetDriveProvider(std::make_shared<DeniedDrives>());
        else
            StartEmulator();
        QStringList notices;
        CollectNoticesThenQuit(&notices);
        EXPECT_EQ(startup::RunManager(*app, {QStringLiteral("Quillon")}, QStringLiteral("en_US")), 0);
        if (denied) {
            ASSERT_EQ(notices.size(), 1);
            EXPECT_EQ(notices[0], startup::NoDiskRightsText({QStringLiteral("/dev/sda"), QStringLiteral("/dev/sdb"),
                                                             QStringLiteral("/dev/sdc")}));
            EXPECT_TRUE(notices[0].contains(QStringLiteral("/dev/sda, /dev/sdb, /dev/sdc: access denied")))
                << notices[0].toStdString();
            EXPECT_TRUE(notices[0].contains(QStringLiteral("run as root or as a member of the \"disk\" group")));
            // The information page says it beside "No disks or RAID!".
            EXPECT_TRUE(g_VXRaidAPI.NoControllerReasons().join(QLatin1Char('|')).contains(QStringLiteral("/dev/sda")));
            g_VXRaidAPI.ClearNoControllerReasons();
        } else {
            EXPECT_TRUE(notices.isEmpty()) << notices.join(QLatin1Char('|')).toStdString();
        }
    }
}

// The program folder cannot be written and the data folder cannot be made: start-up says once, on
// standard error and in a plain warning box (no RAID event window), that events will not be logged,
// naming the folder that could not be made and the system's reason.
TEST_F(ShellSecondInstance, AnEventLogThatCannotBeWrittenIsToldOnce)
{
    StartEmulator();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString plain = dir.filePath(QStringLiteral("plain"));
    QFile f(plain);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    const QString program = plain + QStringLiteral("/app");
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(plain + QStringLiteral("/data")));
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    ASSERT_NE(app, nullptr);
    PageDialogsRecorder dialogs;
    QStringList notices;
    CollectNoticesThenQuit(&notices);
    testing::internal::CaptureStderr();
    EXPECT_EQ(startup::RunManager(*app, {QStringLiteral("Quillon")}, QStringLiteral("en_US"), program), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    qputenv("XDG_DATA_HOME", saved);
    if (saved.isEmpty())
        qunsetenv("XDG_DATA_HOME");
    const QString expected = QStringLiteral("Events will not be logged: the program folder %1 cannot be written, and the "
                                            "data folder %2 cannot be made (%3: %4).")
                                 .arg(program, plain + QStringLiteral("/data/Quillon"), plain,
                                      QString::fromLocal8Bit(std::strerror(ENOTDIR)));
    EXPECT_TRUE(notices.isEmpty()) << notices.join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].icon, QMessageBox::Warning);
    EXPECT_FALSE(dialogs.boxes[0].modal);
    EXPECT_EQ(dialogs.boxes[0].text, expected);
    EXPECT_EQ(dialogs.boxes[0].text, startup::EventLogNotKeptText());
    const QString line = QStringLiteral("Quillon: ") + expected + QLatin1Char('\n');
    EXPECT_EQ(QString::fromStdString(err).count(QStringLiteral("will not be logged")), 1) << err;
    EXPECT_TRUE(QString::fromStdString(err).contains(line)) << err;
}

// The boxes' standard buttons speak the program's language: with a Japanese locale the toolkit's
// own Japanese texts, where the system has them; with an English one, and with a language that
// falls back to English, the toolkit's English.
TEST_F(ShellSecondInstance, TheBoxesStandardButtonsFollowTheLanguage)
{
    const QString yes = testsupport::ToolkitJapaneseYes();
    if (yes.isEmpty())
        GTEST_SKIP() << "the system has no Japanese qtbase translation (Debian: qt6-translations-l10n)";
    StartEmulator();
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    ASSERT_NE(app, nullptr);
    const struct {
        const char* locale;
        QString yes;
    } cases[] = {{"ja_JP", yes}, {"en_US", QStringLiteral("&Yes")}, {"de_DE", QStringLiteral("&Yes")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        QString shown;
        QTimer::singleShot(0, [&shown] {
            QMessageBox box(QMessageBox::Question, QString(), QString(), QMessageBox::Yes | QMessageBox::No);
            shown = box.button(QMessageBox::Yes)->text();
            QCoreApplication::exit(0);
        });
        EXPECT_EQ(startup::RunManager(*app, {QStringLiteral("Quillon")}, QLatin1String(c.locale)), 0);
        EXPECT_EQ(shown, c.yes);
        // The run's translations went with it.
        EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&Yes"), QStringLiteral("&Yes"));
    }
}

// A FIFO in the event log's place (no writer at its other end): the window comes up, start-up tells
// once, in a plain warning box, that the log is not used, and nothing reads or writes the FIFO (a
// blocking open of it would hang this test, and the events logged at start would fill it).
TEST_F(ShellSecondInstance, AFifoInTheEventLogsPlaceIsToldOnceAndTheProgramRuns)
{
    StartEmulator();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString log = dir.filePath(QStringLiteral("VXRaidEvent.log"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(log).constData(), 0600), 0);
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    ASSERT_NE(app, nullptr);
    QStringList notices;
    bool sawWindow = false;
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            sawWindow = sawWindow || (qobject_cast<VXRaidMgrDlg*>(w) != nullptr && w->isVisible());
        // An event logged while the program runs is not written into the FIFO either.
        EVENT_LOG_ENTRY e;
        e.dateTime = QDateTime(QDate(2026, 1, 1), QTime(0, 0));
        e.code = 21;
        e.module = e.arg1 = QStringLiteral("RAID 1 (A)");
        g_VXRaidAPI.WriteEventLog(e);
    });
    PageDialogsRecorder dialogs;
    CollectNoticesThenQuit(&notices);
    testing::internal::CaptureStderr();
    EXPECT_EQ(startup::RunManager(*app, {QStringLiteral("Quillon")}, QStringLiteral("en_US"), dir.path()), 0);
    const QString err = QString::fromStdString(testing::internal::GetCapturedStderr());
    EXPECT_TRUE(sawWindow);
    const QString expected =
        QStringLiteral("Events will not be logged: %1 is a pipe (FIFO), not a regular file, and is not used.").arg(log);
    EXPECT_TRUE(notices.isEmpty()) << notices.join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].icon, QMessageBox::Warning);
    EXPECT_EQ(dialogs.boxes[0].text, expected);
    EXPECT_EQ(err.count(QStringLiteral("will not be logged")), 1) << err.toStdString();
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(log).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    const int reader = ::open(QFile::encodeName(log).constData(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    char byte = 0;
    EXPECT_EQ(::read(reader, &byte, 1), 0);
    ::close(reader);
}

// Every picture the program reads from its folder, taken by a FIFO that no one writes or by a link to
// an endless device: the manager, a process of its own here, shows its window (and the about box and
// the rebuild animations, which read the others) as with the pictures missing, and SIGTERM ends it
// as it ends a run with its pictures. A blocking open or an endless read would hold the process
// before its window and leave SIGTERM unanswered; every wait here is bounded.
TEST(ShellStartProcess, PicturesThatAreNoRegularFilesAreMissingAndSigtermEndsTheRun)
{
    const char* const kPictures[] = {"Company.bmp", "RaidAPTitle.bmp", "Raidlogo.png", "aboutTitle.bmp",
                                     "center.gif", "speed_left.gif", "speed_right.gif"};
    enum class Taken { Nothing, Fifo, EndlessDevice };
    const struct {
        const char* name;
        Taken taken;
    } cases[] = {{"the supplied pictures", Taken::Nothing},
                 {"a FIFO in place of each", Taken::Fifo},
                 {"a link to /dev/zero in place of each", Taken::EndlessDevice}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        QTemporaryDir runtime;
        ASSERT_TRUE(folder.isValid() && runtime.isValid());
        const QDir branding(QStringLiteral(QUILLON_BRANDING_DIR));
        for (const QString& name : branding.entryList({"*.png", "*.bmp", "*.gif"}, QDir::Files))
            ASSERT_TRUE(QFile::copy(branding.filePath(name), folder.filePath(name)));
        for (const char* picture : kPictures) {
            const QString path = folder.filePath(QLatin1String(picture));
            if (c.taken == Taken::Nothing) {
                ASSERT_TRUE(QFileInfo(path).isFile()) << picture;
                continue;
            }
            ASSERT_TRUE(QFile::remove(path)) << picture;
            if (c.taken == Taken::Fifo)
                ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0) << picture;
            else
                ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), path)) << picture;
        }
        QProcess manager;
        manager.setProcessEnvironment(probe::Environment(runtime));
        manager.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        manager.start(QStringLiteral(QUILLON_START_PROBE), {folder.path(), runtime.path()});
        ASSERT_TRUE(manager.waitForStarted(30000));
        QByteArray out;
        const bool shown = probe::WaitForLine(manager, out, "SHOWN\n", 30000);
        EXPECT_TRUE(shown) << "no window within 30 s: " << out.toStdString();
        if (manager.state() == QProcess::Running)
            ::kill(static_cast<pid_t>(manager.processId()), SIGTERM);
        if (!probe::EndsWithin(manager, 20000)) {
            ADD_FAILURE() << "SIGTERM was not obeyed within 20 s";
            continue;
        }
        out += manager.readAllStandardOutput();
        EXPECT_EQ(manager.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(manager.exitCode(), 0);
        EXPECT_TRUE(out.endsWith("ENDED 0\n")) << out.toStdString();
        // The names are as they were: nothing was put in their place, and nothing written into a FIFO.
        for (const char* picture : kPictures) {
            const QByteArray path = QFile::encodeName(folder.filePath(QLatin1String(picture)));
            struct stat st {};
            ASSERT_EQ(::lstat(path.constData(), &st), 0) << picture;
            if (c.taken == Taken::Fifo) {
                EXPECT_TRUE(S_ISFIFO(st.st_mode)) << picture;
                const int reader = ::open(path.constData(), O_RDONLY | O_NONBLOCK);
                ASSERT_GE(reader, 0) << picture;
                char byte = 0;
                EXPECT_EQ(::read(reader, &byte, 1), 0) << picture;
                ::close(reader);
            } else if (c.taken == Taken::EndlessDevice) {
                EXPECT_TRUE(S_ISLNK(st.st_mode)) << picture;
            }
        }
    }
}

}  // namespace
