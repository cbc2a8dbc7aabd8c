// The model object: defaults, the flags and the device-busy token and its hold, the program's folders.
#include "DeviceHold.h"
#include "VXRaidAPI.h"
#include "model_test_util.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>
#include <vector>

namespace {

TEST(ModelObject, DefaultsAfterConstruction)
{
    CVXRaidAPI m;
    EXPECT_FALSE(m.IsConfiguring());
    EXPECT_FALSE(m.IsDeviceBusy());
    EXPECT_FALSE(m.IsFirmwareUpdating());
    EXPECT_FALSE(m.IsMiscSettingApplying());
    EXPECT_FALSE(m.IsControllerPresent());
    EXPECT_FALSE(m.IsStartVisible());
    EXPECT_EQ(m.nControllerCount, 0);
    EXPECT_EQ(&m.controllerCount, &m.nControllerCount);
    EXPECT_EQ(m.nSelectedController, 0);
    EXPECT_EQ(m.nSelectedRaidPort, 127);
    EXPECT_TRUE(m.GetAppDir().isEmpty());
    EXPECT_TRUE(m.newEvents.isEmpty());
    EXPECT_TRUE(m.mailInfo.serverName.isEmpty());
    EXPECT_EQ(m.mailInfo.serverPort, 0);
    for (int s : m.mailInfo.eventEnabled)
        EXPECT_EQ(s, 0);
    // Before SetAppDir a file name is the root folder followed by the name.
    EXPECT_EQ(m.EventLogPath(), QStringLiteral("/VXRaidEvent.log"));
    EXPECT_EQ(&VXRaidAPI(), &g_VXRaidAPI);
}

TEST(ModelObject, FlagsReadBackWhatWasSet)
{
    CVXRaidAPI m;
    m.SetConfiguring(true);
    m.SetFirmwareUpdating(true);
    m.SetMiscSettingApplying(true);
    m.SetControllerPresent(true);
    m.SetStartVisible(true);
    EXPECT_TRUE(m.IsConfiguring() && m.IsFirmwareUpdating() && m.IsMiscSettingApplying() &&
                m.IsControllerPresent() && m.IsStartVisible());
    EXPECT_FALSE(m.IsDeviceBusy());
    m.SetConfiguring(false);
    EXPECT_FALSE(m.IsConfiguring());

    EXPECT_TRUE(m.TrySetDeviceBusy());
    EXPECT_TRUE(m.IsDeviceBusy());
    EXPECT_FALSE(m.TrySetDeviceBusy());
    EXPECT_FALSE(m.TakeDeviceBusy());
    m.SetDeviceBusy(false);
    m.SetDeviceBusy(false);  // already clear: stays clear
    EXPECT_FALSE(m.IsDeviceBusy());
    EXPECT_TRUE(m.TakeDeviceBusy());
    m.SetDeviceBusy(false);
}

// A hold takes the free token and gives it back on release and when it goes; a hold that waits
// gives up as soon as its stop answers true, without the token, and sleeps through its own step.
TEST(ModelObject, DeviceHoldTakesGivesBackAndStopsItsWait)
{
    CVXRaidAPI m;
    {
        DeviceHold hold(m, {});
        EXPECT_TRUE(hold.held());
        EXPECT_TRUE(m.IsDeviceBusy());
        hold.release();
        EXPECT_FALSE(m.IsDeviceBusy());
        ASSERT_TRUE(m.TrySetDeviceBusy());  // a second release leaves another's token alone
        hold.release();
        EXPECT_TRUE(m.IsDeviceBusy());
        m.SetDeviceBusy(false);
    }
    {
        DeviceHold hold(m, {});
        ASSERT_TRUE(hold.held());
    }
    EXPECT_FALSE(m.IsDeviceBusy());

    // Busy elsewhere: the wait steps until its stop answers true, then ends without the token.
    ASSERT_TRUE(m.TrySetDeviceBusy());
    int steps = 0;
    {
        DeviceHold hold(m, [&steps] { return steps >= 3; }, [&steps] { ++steps; });
        EXPECT_FALSE(hold.held());
    }
    EXPECT_EQ(steps, 3);
    EXPECT_TRUE(m.IsDeviceBusy());  // the stopped hold gave back nothing it did not take

    // Another thread asks the waiting hold's thread to stop: the wait ends.
    std::atomic<bool> stop{false};
    std::atomic<bool> waited{false};
    bool heldAfterStop = true;
    std::thread waiter([&] {
        DeviceHold hold(m, [&] { waited = true; return stop.load(); }, [] { std::this_thread::yield(); });
        heldAfterStop = hold.held();
    });
    while (!waited.load())
        std::this_thread::yield();
    stop = true;
    waiter.join();
    EXPECT_FALSE(heldAfterStop);
    EXPECT_TRUE(m.IsDeviceBusy());

    // The token given back while a hold waits: the hold gets it.
    std::atomic<bool> waiting{false};
    bool heldLater = false;
    std::thread taker([&] {
        DeviceHold hold(m, [&] { waiting = true; return false; }, [] { std::this_thread::yield(); });
        heldLater = hold.held() && m.IsDeviceBusy();
    });
    while (!waiting.load())
        std::this_thread::yield();
    m.SetDeviceBusy(false);
    taker.join();
    EXPECT_TRUE(heldLater);
    EXPECT_FALSE(m.IsDeviceBusy());
}

TEST(ModelObject, DeviceBusyTokenHasOneHolderUnderContention)
{
    CVXRaidAPI m;
    constexpr int kThreads = 8;
    constexpr int kRounds = 2000;
    std::atomic<int> holders{0};
    std::atomic<int> maxHolders{0};
    std::atomic<int> taken{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            while (!go.load())
                std::this_thread::yield();
            for (int r = 0; r < kRounds; ++r) {
                while (!m.TrySetDeviceBusy())
                    std::this_thread::yield();
                const int now = ++holders;
                int seen = maxHolders.load();
                while (now > seen && !maxHolders.compare_exchange_weak(seen, now)) {
                }
                ++taken;
                --holders;
                m.SetDeviceBusy(false);
            }
        });
    }
    go = true;
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(maxHolders.load(), 1);
    EXPECT_EQ(taken.load(), kThreads * kRounds);
    EXPECT_FALSE(m.IsDeviceBusy());
}

// An empty regular file: no path below it can be a folder.
bool MakePlainFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly);
}

TEST(ModelObject, FilesLiveInTheProgramFolderWhenItIsWritable)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    CVXRaidAPI m;
    m.SetAppDir(dir.path());
    EXPECT_EQ(m.GetAppDir(), dir.path());
    EXPECT_EQ(m.GetDataDir(), dir.path());
    EXPECT_EQ(m.EventLogPath(), dir.path() + QStringLiteral("/VXRaidEvent.log"));
    EXPECT_EQ(m.BackupInfoPath(), dir.path() + QStringLiteral("/BackupInfo.vx"));
    EXPECT_EQ(m.HeartbeatPath(), dir.path() + QStringLiteral("/Cfg.vx"));
}

TEST(ModelObject, FilesMoveToTheUserDataFolderWhenTheProgramFolderIsNotWritable)
{
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A path that is not a folder cannot take files, whoever runs the test.
    const QString notAFolder = dir.filePath(QStringLiteral("program"));
    ASSERT_TRUE(MakePlainFile(notAFolder));
    CVXRaidAPI m;
    m.SetAppDir(notAFolder);
    EXPECT_EQ(m.GetAppDir(), notAFolder);  // pictures are still read from the program folder
    const QString expected =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Quillon");
    EXPECT_EQ(m.GetDataDir(), expected);
    EXPECT_TRUE(QFileInfo(expected).isDir());
    EVENT_LOG_ENTRY e;
    e.dateTime = QDateTime(QDate(2026, 1, 1), QTime(0, 0));
    m.WriteEventLog(e);
    EXPECT_TRUE(QFile::exists(expected + QStringLiteral("/VXRaidEvent.log")));
    QFile::remove(expected + QStringLiteral("/VXRaidEvent.log"));
    QStandardPaths::setTestModeEnabled(false);
}

// Where no event log can be written the model says so, and why, instead of claiming a place.
TEST(ModelObject, AnEventLogThatCannotBeWrittenIsNamedWithItsReason)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Paths under a plain file can take no files, whoever runs the test.
    const QString plain = dir.filePath(QStringLiteral("plain"));
    ASSERT_TRUE(MakePlainFile(plain));
    const QString writable = dir.filePath(QStringLiteral("writable"));
    ASSERT_TRUE(QDir().mkpath(writable));
    const QString logIsAFolder = dir.filePath(QStringLiteral("odd"));
    ASSERT_TRUE(QDir().mkpath(logIsAFolder + QStringLiteral("/VXRaidEvent.log")));
    const struct {
        const char* name;
        QString program;
        QString dataHome;
        CVXRaidAPI::EventLogProblem problem;
        QString dataDir;
    } cases[] = {
        {"program folder writable", writable, plain + QStringLiteral("/data"), CVXRaidAPI::EventLogProblem::None,
         writable},
        {"data folder takes over", plain + QStringLiteral("/app"), writable, CVXRaidAPI::EventLogProblem::None,
         writable + QStringLiteral("/Quillon")},
        {"the data folder cannot be made", plain + QStringLiteral("/app"), plain + QStringLiteral("/data"),
         CVXRaidAPI::EventLogProblem::DataFolderNotMade, plain + QStringLiteral("/data/Quillon")},
        {"the log file is no file", logIsAFolder, plain + QStringLiteral("/data"), CVXRaidAPI::EventLogProblem::NotAFile,
         logIsAFolder},
    };
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qputenv("XDG_DATA_HOME", c.dataHome.toLocal8Bit());
        CVXRaidAPI m;
        m.SetAppDir(c.program);
        EXPECT_EQ(m.GetEventLogProblem(), c.problem);
        EXPECT_EQ(m.GetDataDir(), c.dataDir);
        // A name taken by no regular file is told by what takes it.
        EXPECT_EQ(m.EventLogProblemReason().isEmpty(), c.problem == CVXRaidAPI::EventLogProblem::None ||
                                                           c.problem == CVXRaidAPI::EventLogProblem::NotAFile)
            << m.EventLogProblemReason().toStdString();
        if (c.problem == CVXRaidAPI::EventLogProblem::NotAFile) {
            EXPECT_EQ(m.EventLogKind(), platform::ChosenFileKind::Folder);
        }
        // The folder that could not be made (here a file stands in its way) is named with the
        // system's own reason.
        if (c.problem == CVXRaidAPI::EventLogProblem::DataFolderNotMade) {
            EXPECT_EQ(m.EventLogProblemReason(),
                      plain + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(ENOTDIR)));
        }
        // The probe leaves nothing behind.
        EXPECT_TRUE(QDir(writable).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }
    qputenv("XDG_DATA_HOME", saved);
    if (saved.isEmpty())
        qunsetenv("XDG_DATA_HOME");
}

TEST(ModelObject, MailSettingsAreCopiedWhole)
{
    CVXRaidAPI m;
    MAIL_INFO s;
    s.serverName = QStringLiteral("smtp.example");
    s.serverPort = 2525;
    s.sender = QStringLiteral("raid@example");
    s.recipients = QStringLiteral("a@example; b@example");
    s.eventEnabled[3] = 1;
    s.eventEnabled[11] = 1;
    s.password = QStringLiteral("kept-without-user");
    m.SetMailSettings(&s);
    s.serverName = QStringLiteral("changed");
    EXPECT_EQ(m.mailInfo.serverName, QStringLiteral("smtp.example"));
    EXPECT_EQ(m.mailInfo.serverPort, 2525);
    EXPECT_EQ(m.mailInfo.eventEnabled[3], 1);
    EXPECT_EQ(m.mailInfo.eventEnabled[0], 0);
    EXPECT_EQ(m.mailInfo.eventEnabled[11], 1);
    EXPECT_TRUE(m.mailInfo.userName.isEmpty());
    EXPECT_TRUE(m.mailInfo.password == QStringLiteral("kept-without-user"));  // compared, never printed
    m.SetMailSettings(nullptr);  // nothing to copy: unchanged
    EXPECT_EQ(m.mailInfo.serverPort, 2525);
}

TEST(SharedHeader, Tables)
{
    EXPECT_EQ(g_szPasswordCharset.size(), 94);
    for (int c = 0x21; c <= 0x7E; ++c)
        EXPECT_TRUE(g_szPasswordCharset.contains(QChar(c))) << c;
    EXPECT_TRUE(IsPasswordCharsetText(QStringLiteral("Ab1~`\"?")));
    EXPECT_FALSE(IsPasswordCharsetText(QStringLiteral("a b")));
    EXPECT_FALSE(IsPasswordCharsetText(QStringLiteral("a\tb")));
    EXPECT_FALSE(IsPasswordCharsetText(QString::fromUtf8("\xC3\xA9")));
    EXPECT_TRUE(g_szPasswordCharset.startsWith(QStringLiteral("0123456789ABC")));
    EXPECT_TRUE(g_szPasswordCharset.endsWith(QStringLiteral("`-=[]\\;',./~!@#$%^&*()_+{}|:\"<>?")));

    EXPECT_STREQ(g_szRaidLevelName[7], "DELETE ALL RAID");
    EXPECT_EQ(TableRows(g_szRaidLevelName), 8);
    EXPECT_EQ(TableRows(g_szRaidStateName), 6);
    EXPECT_EQ(TableRows(g_szCommonText), 28);
    EXPECT_STREQ(g_szCommonText[27], "RAID Settings");
    EXPECT_STREQ(SmartAttrName(194), "Temperature");
    EXPECT_STREQ(SmartAttrName(190), "Airflow Temperature");
    EXPECT_EQ(SmartAttrName(2), nullptr);
    EXPECT_STREQ(g_szRaidColorName[5], "slategray");
    // Without a translation the English row is shown.
    EXPECT_EQ(VXRaidTr(g_szCommonText[24]), QStringLiteral("Source"));
}

}  // namespace
