// Start-up: the translation chosen by locale, "min", the display platform, and the second copy
// that ends at once without a word to any controller and one line on standard error.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include "QuillonStartup.h"
#include "MessageWindow.h"
#include "shell_fixture.h"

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
            EXPECT_EQ(notices[0], startup::NoDiskRightsText());
            EXPECT_TRUE(notices[0].contains(QStringLiteral("run as root or as a member of the \"disk\" group")));
        } else {
            EXPECT_TRUE(notices.isEmpty()) << notices.join(QLatin1Char('|')).toStdString();
        }
    }
}

// Neither the program folder nor the data folder can be written: start-up says once, on standard
// error and in a warning window, that events will not be logged and why.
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
    QStringList notices;
    CollectNoticesThenQuit(&notices);
    testing::internal::CaptureStderr();
    EXPECT_EQ(startup::RunManager(*app, {QStringLiteral("Quillon")}, QStringLiteral("en_US"), program), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    qputenv("XDG_DATA_HOME", saved);
    if (saved.isEmpty())
        qunsetenv("XDG_DATA_HOME");
    const QString expected = QStringLiteral("Events will not be logged: neither the program folder %1 nor the data folder %2 "
                                            "can be written (")
                                 .arg(program, plain + QStringLiteral("/data/Quillon"));
    ASSERT_EQ(notices.size(), 1) << notices.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(notices[0].startsWith(expected)) << notices[0].toStdString();
    EXPECT_EQ(notices[0], startup::EventLogNotKeptText());
    const QString line = QStringLiteral("Quillon: ") + notices[0] + QLatin1Char('\n');
    EXPECT_EQ(QString::fromStdString(err).count(QStringLiteral("will not be logged")), 1) << err;
    EXPECT_TRUE(QString::fromStdString(err).contains(line)) << err;
}

}  // namespace
