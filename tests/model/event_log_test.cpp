// The event log file: the line byte for byte, separators inside fields, reading it back.
#include "VXRaidAPI.h"
#include "model_test_util.h"
#include "platform/clock.h"
#include "sim/sim_drive_provider.h"
#include "tests/support/full_disk.h"
#include "tests/transport/emulator_fixture.h"
#include "tests/transport/journal_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

EVENT_LOG_ENTRY Created()
{
    EVENT_LOG_ENTRY e;
    e.module = QStringLiteral("Data (A1B2)");
    e.dateTime = QDateTime(QDate(2009, 5, 14), QTime(10, 22, 5));
    e.type = 0;
    e.code = 21;
    e.arg1 = QStringLiteral("Data (A1B2)");
    e.arg3 = QStringLiteral("123");
    return e;
}

class EventLog : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        model_.SetAppDir(dir_.path());
    }
    QTemporaryDir dir_;
    CVXRaidAPI model_;
};

TEST_F(EventLog, LinesAreAppendedByteForByte)
{
    model_.WriteEventLog(Created());
    EXPECT_EQ(ReadAll(dir_.filePath(QStringLiteral("VXRaidEvent.log"))),
              QByteArray("Data (A1B2);2009/05/14 10:22:05;0;21;Data (A1B2);;0;123;0\n"));

    EVENT_LOG_ENTRY disk;
    disk.module = QStringLiteral("Disk 4");
    disk.dateTime = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5));
    disk.type = 2;
    disk.code = 19;
    disk.diskIndex = 3;
    disk.arg1 = QStringLiteral("8193");
    disk.arg2 = QStringLiteral("Corvane (S1)");
    disk.controllerIndex = 2;  // arg3 "NULL": empty field 8, then the controller
    model_.WriteEventLog(disk);

    EVENT_LOG_ENTRY noDisk = disk;
    noDisk.arg1 = QStringLiteral("NULL");
    noDisk.arg2 = QStringLiteral("NULL");
    noDisk.code = -5;  // a disk index without a disk is written as 0
    model_.WriteEventLog(noDisk);

    EXPECT_EQ(ReadAll(model_.EventLogPath()),
              QByteArray("Data (A1B2);2009/05/14 10:22:05;0;21;Data (A1B2);;0;123;0\n"
                         "Disk 4;2026/01/02 03:04:05;2;19;8193;Corvane (S1);3;;2\n"
                         "Disk 4;2026/01/02 03:04:05;2;-5;;;0;;2\n"));
    ASSERT_EQ(model_.newEvents.size(), 3);
    EXPECT_EQ(model_.newEvents[1], disk);
    EXPECT_EQ(&model_.newLogEntries, &model_.newEvents);
}

TEST_F(EventLog, SeparatorsAndLineBreaksInFieldsBecomeBlanks)
{
    EVENT_LOG_ENTRY e = Created();
    e.module = QStringLiteral("Vol;1\r\n(A)");
    e.arg1 = QStringLiteral("a;b %2");
    e.arg2 = QString::fromUtf8("Disk\nmod\xC3\xA9le;x (S;N)");
    e.diskIndex = 1;
    e.arg3 = QStringLiteral("1\r2");
    model_.WriteEventLog(e);
    const QByteArray bytes = ReadAll(model_.EventLogPath());
    EXPECT_EQ(bytes, QByteArray("Vol 1  (A);2009/05/14 10:22:05;0;21;a b %2;Disk mod\xC3\xA9le x (S N);1;1 2;0\n"));

    QList<EVENT_LOG_ENTRY> back;
    int skipped = -1;
    ASSERT_TRUE(CVXRaidAPI::ReadEventLogFile(model_.EventLogPath(), &back, &skipped));
    EXPECT_EQ(skipped, 0);
    ASSERT_EQ(back.size(), 1);
    EXPECT_EQ(back[0].module, QStringLiteral("Vol 1  (A)"));
    EXPECT_EQ(back[0].arg2, QString::fromUtf8("Disk mod\xC3\xA9le x (S N)"));
    EXPECT_EQ(back[0].arg3, QStringLiteral("1 2"));
    EXPECT_EQ(back[0].diskIndex, 1);
}

TEST_F(EventLog, ReadsBackWhatWasWritten)
{
    QList<EVENT_LOG_ENTRY> written;
    for (int i = 0; i < 50; ++i) {
        EVENT_LOG_ENTRY e;
        e.module = QStringLiteral("Module %1").arg(i);
        e.dateTime = QDateTime(QDate(2026, 12, 15), QTime(23, 59, i % 60));
        e.type = static_cast<uint8_t>(i % 3);
        e.code = i % 28;
        e.diskIndex = static_cast<uint8_t>(i % 5);
        e.arg1 = i % 2 ? QStringLiteral("NULL") : QString::fromUtf8("Vol\xE2\x82\xAC %1").arg(i);
        e.arg2 = i % 3 ? QStringLiteral("M (S%1)").arg(i) : QStringLiteral("NULL");
        if (e.arg2 == QLatin1String("NULL"))
            e.diskIndex = 0;
        e.arg3 = i % 4 ? QStringLiteral("4294967295") : QStringLiteral("NULL");
        e.controllerIndex = static_cast<uint8_t>(i % 4);
        model_.WriteEventLog(e);
        written << e;
    }
    QList<EVENT_LOG_ENTRY> back;
    ASSERT_TRUE(CVXRaidAPI::ReadEventLogFile(model_.EventLogPath(), &back));
    EXPECT_EQ(back, written);
}

TEST_F(EventLog, MalformedLinesAreSkippedAndCounted)
{
    QFile f(model_.EventLogPath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("a;2009/05/14 10:22:05;0;21;;;0;;0\r\n"  // CR LF line end of a copied log
            "too;few;fields\n"
            "b;2009/13/14 10:22:05;0;21;;;0;;0\n"   // no such month
            "c;2009/05/14 10:22:05;x;21;;;0;;0\n"
            "d;2009/05/14 10:22:05;0;21;;;256;;0\n"  // disk index beyond a byte
            "\n"
            "e;2009/05/14 10:22:05;1;-3;x;y;4;z;3\n");
    f.close();
    QList<EVENT_LOG_ENTRY> back;
    int skipped = 0;
    ASSERT_TRUE(CVXRaidAPI::ReadEventLogFile(model_.EventLogPath(), &back, &skipped));
    EXPECT_EQ(skipped, 4);
    ASSERT_EQ(back.size(), 2);
    EXPECT_EQ(back[0].module, QStringLiteral("a"));
    EXPECT_EQ(back[0].arg1, QStringLiteral("NULL"));
    EXPECT_EQ(back[0].arg3, QStringLiteral("NULL"));
    EXPECT_EQ(back[1].code, -3);
    EXPECT_EQ(back[1].controllerIndex, 3);

    EXPECT_TRUE(CVXRaidAPI::ReadEventLogFile(dir_.filePath(QStringLiteral("none.log")), &back));
}

TEST_F(EventLog, AnUnwritableLogStillReachesTheNewEvents)
{
    model_.WriteEventLog(Created());
    ASSERT_TRUE(QFile::remove(model_.EventLogPath()));
    model_.WriteEventLog(Created());  // the first event after deleting recreates the file
    EXPECT_EQ(ReadAll(model_.EventLogPath()).count('\n'), 1);

    ASSERT_TRUE(QFile::remove(model_.EventLogPath()));
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("VXRaidEvent.log")));  // cannot be opened as a file
    model_.WriteEventLog(Created());
    EXPECT_EQ(model_.newEvents.size(), 3);
}

// A FIFO in the log's place is neither written nor read: with a reader at its other end an open
// for writing would succeed, and the writes would hold the program once the pipe is full; without
// one, an open for reading would wait for a writer. Start-up is told that the log is not used.
TEST_F(EventLog, AFifoInTheLogsPlaceIsNeverWrittenOrRead)
{
    ASSERT_EQ(::mkfifo(QFile::encodeName(model_.EventLogPath()).constData(), 0600), 0);
    model_.SetAppDir(dir_.path());
    EXPECT_EQ(model_.GetEventLogProblem(), CVXRaidAPI::EventLogProblem::NotAFile);
    EXPECT_EQ(model_.EventLogKind(), platform::ChosenFileKind::Fifo);

    QList<EVENT_LOG_ENTRY> back;
    EXPECT_FALSE(CVXRaidAPI::ReadEventLogFile(model_.EventLogPath(), &back));
    EXPECT_TRUE(back.isEmpty());

    const int reader = ::open(QFile::encodeName(model_.EventLogPath()).constData(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    // Far more than a pipe holds (64 KiB).
    for (int i = 0; i < 2000; ++i)
        model_.WriteEventLog(Created());
    char byte = 0;
    EXPECT_EQ(::read(reader, &byte, 1), 0) << "nothing was written into the pipe";
    ::close(reader);
    EXPECT_EQ(model_.newEvents.size(), 2000);
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(model_.EventLogPath()).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));

    // A folder is no log either; a log that is only missing is made by the first event.
    ASSERT_EQ(::unlink(QFile::encodeName(model_.EventLogPath()).constData()), 0);
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("VXRaidEvent.log")));
    model_.SetAppDir(dir_.path());
    EXPECT_EQ(model_.GetEventLogProblem(), CVXRaidAPI::EventLogProblem::NotAFile);
    EXPECT_EQ(model_.EventLogKind(), platform::ChosenFileKind::Folder);
    ASSERT_TRUE(QDir(dir_.path()).rmdir(QStringLiteral("VXRaidEvent.log")));
    model_.SetAppDir(dir_.path());
    EXPECT_EQ(model_.GetEventLogProblem(), CVXRaidAPI::EventLogProblem::None);
}

// A line that a full file system takes only in part is cut off again: every whole event stays
// readable, and the first event after space came back is a line of its own.
TEST(EventLogOnAFullDisk, AShortAppendIsCutBack)
{
    testsupport::FullDisk disk;
    if (!disk.Mounted())
        GTEST_SKIP() << "no full file system for this test: " << disk.Why();
    CVXRaidAPI model;
    model.SetAppDir(disk.Path());
    const qsizetype length = CVXRaidAPI::EventLogLine(Created()).toUtf8().size() + 1;
    // Whole lines up to where the next one would cross into a page the disk cannot give.
    const auto size = [&model] { return QFileInfo(model.EventLogPath()).size(); };
    int written = 0;
    do {
        model.WriteEventLog(Created());
        ++written;
    } while (size() % 4096 + length <= 4096 || size() % 4096 == 0);
    const QByteArray before = ReadAll(model.EventLogPath());
    ASSERT_TRUE(disk.Fill());

    model.WriteEventLog(Created());
    EXPECT_EQ(ReadAll(model.EventLogPath()), before);

    disk.Free();
    EVENT_LOG_ENTRY later = Created();
    later.code = 22;
    model.WriteEventLog(later);
    QList<EVENT_LOG_ENTRY> back;
    int skipped = -1;
    ASSERT_TRUE(CVXRaidAPI::ReadEventLogFile(model.EventLogPath(), &back, &skipped));
    EXPECT_EQ(skipped, 0);
    ASSERT_EQ(back.size(), written + 1);
    EXPECT_EQ(back.last().code, 22);
    EXPECT_EQ(model.newEvents.size(), written + 2);
}

// A sector that a scan cut short left on a disk, written back by the next start's first scan, is
// in the event log with the disk and the LBA.
TEST_F(EventLog, MailboxSectorWrittenBackIsLogged)
{
    platform::ScopedVirtualTime time;
    ResetTransportState();
    auto emulator = std::make_shared<sim::Emulator>(transporttest::SmallScenario());
    auto cut = std::make_shared<journaltest::CutOff>();
    cut->dieAfterFirstWrite = true;
    cut->writeDrive = 0;
    auto files = std::make_shared<journaltest::CrashJournalFiles>(cut);
    sim::InstallEmulator(emulator);
    platform::SetDriveProvider(std::make_shared<journaltest::CutOffDrives>(
        std::make_shared<sim::SimDriveProvider>(emulator), cut));
    SetMailboxJournalFiles(files);
    (void)EnumerateControllers(nullptr);

    ResetTransportState();
    sim::InstallEmulator(emulator);
    SetMailboxJournalFiles(files->AfterCrash(true));
    model_.LogMailboxJournalMessages();
    (void)EnumerateControllers(nullptr);
    SetMailboxJournalReport(nullptr);
    platform::SetDriveProvider(nullptr);
    SetMailboxJournalFiles(MakeMemoryJournalFiles());
    ResetTransportState();

    QList<EVENT_LOG_ENTRY> back;
    ASSERT_TRUE(CVXRaidAPI::ReadEventLogFile(model_.EventLogPath(), &back));
    ASSERT_EQ(back.size(), 1);
    EXPECT_EQ(back[0].module, QStringLiteral("Mailbox journal"));
    EXPECT_EQ(back[0].type, 1);
    EXPECT_TRUE(back[0].arg1.contains(QStringLiteral("sector 39 of drive 0"))) << qUtf8Printable(back[0].arg1);
    EXPECT_TRUE(back[0].arg1.contains(QStringLiteral("written back"))) << qUtf8Printable(back[0].arg1);
    EXPECT_EQ(back[0].arg2, QStringLiteral("Plain System Disk, serial PSD0001"));
    // The event log page shows the message itself as the entry's text.
    QString text;
    QString english;
    CVXRaidAPI::FormatEventText(back[0], text, english);
    EXPECT_EQ(text, back[0].arg1);
    EXPECT_EQ(english, back[0].arg1);
}

}  // namespace

namespace {

// What the look for the disks' other writers cannot see is told once a start: in the event log,
// among the reasons for no controller, and to the window's notices (kept until the window takes
// them).
TEST_F(EventLog, WhatTheLookForWritersCannotSeeReachesTheLogAndTheWindowOnce)
{
    platform::ScopedVirtualTime time;
    ResetTransportState();
    sim::Scenario scenario = transporttest::SmallScenario();
    for (auto& drive : scenario.drives)
        drive.systemUse.writersUnseen = "it is not root";
    sim::InstallEmulator(std::make_shared<sim::Emulator>(scenario));
    model_.LogMailboxJournalMessages();
    (void)EnumerateControllers(nullptr);
    ASSERT_TRUE(SetForceRescan(1));
    (void)EnumerateControllers(nullptr);
    QStringList shown;
    model_.SetDiskNoticeSink([&shown](const QString& text) { shown << text; });
    ASSERT_TRUE(SetForceRescan(1));
    (void)EnumerateControllers(nullptr);
    model_.SetDiskNoticeSink({});
    SetMailboxJournalReport(nullptr);
    SetLeftAloneReport(nullptr);
    SetUnseenWritersReport(nullptr);
    platform::SetDriveProvider(nullptr);
    ResetTransportState();

    ASSERT_EQ(shown.size(), 1) << qUtf8Printable(shown.join(QLatin1Char('\n')));
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("Other programs that may write the disks cannot all be seen: it is "
                                                   "not root.")))
        << qUtf8Printable(shown[0]);
    EXPECT_TRUE(shown[0].contains(QStringLiteral("Run the manager as root, in the host's PID namespace")));
    EXPECT_EQ(model_.NoControllerReasons(), QStringList{shown[0]});
    QList<EVENT_LOG_ENTRY> back;
    ASSERT_TRUE(CVXRaidAPI::ReadEventLogFile(model_.EventLogPath(), &back));
    ASSERT_EQ(back.size(), 1);
    EXPECT_EQ(back[0].module, QStringLiteral("Mailbox journal"));
    EXPECT_EQ(back[0].type, 1);
    EXPECT_EQ(back[0].arg1, shown[0]);
}

// A disk left alone because the running system holds it, and a journal that cannot be used, are
// in the event log, and they are the reasons the information page gives for finding no
// controller; a note of a sector written back is not such a reason.
TEST_F(EventLog, LeftAloneDisksAndAnUnusableJournalAreTheReasonsForNoController)
{
    platform::ScopedVirtualTime time;
    ResetTransportState();
    sim::Scenario scenario = transporttest::SmallScenario();
    scenario.drives[1].systemUse.mounted = true;
    scenario.drives[1].systemUse.wholeDisk = true;
    auto emulator = std::make_shared<sim::Emulator>(scenario);
    sim::InstallEmulator(emulator);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString notAFolder = dir.filePath(QStringLiteral("journal"));
    ASSERT_TRUE(QFile(notAFolder).open(QIODevice::WriteOnly));
    SetMailboxJournalFiles(MakeFolderJournalFiles(notAFolder.toStdString()));
    model_.LogMailboxJournalMessages();
    EXPECT_EQ(EnumerateControllers(nullptr), 0);
    ASSERT_TRUE(SetForceRescan(1));
    EXPECT_EQ(EnumerateControllers(nullptr), 0);
    SetMailboxJournalReport(nullptr);
    SetLeftAloneReport(nullptr);
    platform::SetDriveProvider(nullptr);
    SetMailboxJournalFiles(MakeMemoryJournalFiles());
    ResetTransportState();

    const QStringList reasons = model_.NoControllerReasons();
    ASSERT_EQ(reasons.size(), 2) << qUtf8Printable(reasons.join(QLatin1Char('\n')));
    EXPECT_TRUE(reasons[0].contains(QStringLiteral("cannot be used"))) << qUtf8Printable(reasons[0]);
    EXPECT_TRUE(reasons[1].startsWith(QStringLiteral("drive 1 (KRC5X Mirror, serial TAG-MIRROR-000000001)")))
        << qUtf8Printable(reasons[1]);
    EXPECT_TRUE(reasons[1].contains(QStringLiteral("in use by the system: mounted, with no room outside its data")));
    // Beside each text, what it was made from (a page tells it in the user's language from these).
    const QList<NoControllerReason> details = model_.NoControllerReasonDetails();
    ASSERT_EQ(details.size(), 2);
    EXPECT_EQ(details[0].source, NoControllerReason::Source::Journal);
    EXPECT_EQ(details[0].note.kind, MailboxJournalNote::Kind::Unusable);
    EXPECT_EQ(details[0].text, reasons[0]);
    EXPECT_EQ(details[1].source, NoControllerReason::Source::LeftAlone);
    EXPECT_EQ(details[1].text, reasons[1]);
    EXPECT_EQ(details[1].disk.drive, 1);
    EXPECT_EQ(details[1].disk.model, "KRC5X Mirror");
    EXPECT_EQ(details[1].disk.serial, "TAG-MIRROR-000000001");
    EXPECT_TRUE(details[1].disk.use.mounted);
    EXPECT_FALSE(details[1].disk.use.swap);

    QList<EVENT_LOG_ENTRY> back;
    ASSERT_TRUE(CVXRaidAPI::ReadEventLogFile(model_.EventLogPath(), &back));
    ASSERT_EQ(back.size(), 2);
    EXPECT_EQ(back[1].module, QStringLiteral("Mailbox journal"));
    EXPECT_EQ(back[1].type, 2);
    EXPECT_EQ(back[1].arg1, reasons[1]);
    EXPECT_EQ(back[1].arg2, QStringLiteral("KRC5X Mirror, serial TAG-MIRROR-000000001"));
}

}  // namespace
