// The one-button backup file and the heartbeat file.
#include "VXRaidAPI.h"
#include "model_test_util.h"
#include "tests/support/full_disk.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A failed assertion leaves this helper but not the calling test. The file is closed on return, so
// the bytes can be read through another handle at once.
void WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

class BackupFile : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    // The model is given the directory and adds this file name itself; the tests use the path to
    // prepare and inspect the file directly.
    QString File() const { return dir_.filePath(QStringLiteral("BackupInfo.vx")); }
    // The true passed on selects writing; Read() below passes false to the same function.
    bool Write(uint32_t serial, const char* path, const char* args)
    {
        BACKUP_INFO info;
        info.programPath = QString::fromUtf8(path);
        info.programArguments = QString::fromUtf8(args);
        return CVXRaidAPI::BackupInfoFileFor(dir_.path(), serial, true, &info);
    }
    BACKUP_INFO Read(uint32_t serial, bool* ok = nullptr)
    {
        BACKUP_INFO info;
        // The preset value shows whether a read without a matching entry clears the output or
        // leaves it alone.
        info.programPath = QStringLiteral("stale");
        const bool r = CVXRaidAPI::BackupInfoFileFor(dir_.path(), serial, false, &info);
        if (ok != nullptr)
            *ok = r;
        return info;
    }
    QTemporaryDir dir_;
};

// A missing file is no failure: a controller without a saved entry reads as empty strings with a
// true result.
TEST_F(BackupFile, ReadingWithoutAFileGivesEmptyValues)
{
    bool ok = false;
    const BACKUP_INFO info = Read(7, &ok);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(info.programPath.isEmpty());
    EXPECT_TRUE(info.programArguments.isEmpty());
}

TEST_F(BackupFile, EntriesKeepTheirOrderAndOnlyTheControllersChange)
{
    // 4000000000 is above the signed 32-bit maximum of 2147483647, so the serial has to be written
    // and read as unsigned.
    ASSERT_TRUE(Write(4000000000u, "/usr/bin/backup", "-a /data"));
    EXPECT_EQ(ReadAll(File()), QByteArray("ControllerSN=4000000000\nBackupAPPath=/usr/bin/backup\n"
                                          "BackupAPArg=-a /data\n\n"));
    // Together with the first entry this makes the 13 counted below.
    for (uint32_t s = 1; s <= 12; ++s)  // more entries than the old ten-entry table held
        ASSERT_TRUE(Write(s, "/bin/p", QByteArray::number(s).constData()));
    // Serial 5 exists already. Its entry must change in place, between 4 and 6, without moving to
    // the end or appearing twice.
    ASSERT_TRUE(Write(5, "/opt/new tool", "--x"));
    const QByteArray bytes = ReadAll(File());
    EXPECT_TRUE(bytes.startsWith("ControllerSN=4000000000\n"));
    EXPECT_EQ(bytes.count("ControllerSN="), 13);
    EXPECT_TRUE(bytes.contains("ControllerSN=4\nBackupAPPath=/bin/p\nBackupAPArg=4\n\n"
                               "ControllerSN=5\nBackupAPPath=/opt/new tool\nBackupAPArg=--x\n\n"
                               "ControllerSN=6\n"));
    EXPECT_TRUE(bytes.endsWith("ControllerSN=12\nBackupAPPath=/bin/p\nBackupAPArg=12\n\n"));
    const BACKUP_INFO five = Read(5);
    EXPECT_EQ(five.programPath, QStringLiteral("/opt/new tool"));
    EXPECT_EQ(five.programArguments, QStringLiteral("--x"));
    EXPECT_EQ(five.controllerSerial, 5u);
}

TEST_F(BackupFile, ReadingRulesOfHandWrittenFiles)
{
    // Text before the first entry is ignored, as are line ends with a carriage return and blanks
    // around a serial. The lower-case key opens no entry, and the /nine lines behind it must not
    // change the finished entry of 77 above them.
    WriteAll(File(), "junk\r\n"
                     "ControllerSN = 77 \r\n"
                     "BackupAPPath=  /a/b  \r\n"
                     "BackupAPArg=x=y\r\n"
                     "\r\n"
                     "ControllerSNnoequals\r\n"   // no '=': the whole line, not a number: serial 0
                     "BackupAPPath=/zero\r\n"
                     "BackupAPArg=\r\n"
                     "ControllerSN=77\r\n"         // a later entry overrides an earlier one
                     "BackupAPPath=/later\r\n"
                     "BackupAPArg=2\r\n"
                     "controllersn=9\r\n"          // keys are compared with their case
                     "BackupAPPath=/nine\r\n"
                     "BackupAPArg=9\r\n");
    const BACKUP_INFO seventySeven = Read(77);
    EXPECT_EQ(seventySeven.programPath, QStringLiteral("/later"));
    EXPECT_EQ(seventySeven.programArguments, QStringLiteral("2"));
    // A serial that is not a number reads as 0, so the entry is found under that number.
    EXPECT_EQ(Read(0).programPath, QStringLiteral("/zero"));
    EXPECT_TRUE(Read(9).programPath.isEmpty());
}

TEST_F(BackupFile, WritingUpdatesEveryEntryOfTheControllerAndKeepsAnUnfinishedEntry)
{
    WriteAll(File(), "ControllerSN=1\nBackupAPPath=/one\nBackupAPArg=1\n\n"
                     "ControllerSN=2\nBackupAPPath=/two\nBackupAPArg=2\n\n"
                     "ControllerSN=1\nBackupAPPath=/one again\nBackupAPArg=1b\n\n"
                     "ControllerSN=3\nBackupAPPath=/three\n");
    // Controller 1 has two entries. Since the last one wins on reading, updating just the first
    // would leave the old values in effect.
    ASSERT_TRUE(Write(1, "/new", "n"));
    // Order and duplicates are kept. The unfinished entry of controller 3 is written out in full,
    // with an empty argument line and the closing blank line.
    EXPECT_EQ(ReadAll(File()), QByteArray("ControllerSN=1\nBackupAPPath=/new\nBackupAPArg=n\n\n"
                                          "ControllerSN=2\nBackupAPPath=/two\nBackupAPArg=2\n\n"
                                          "ControllerSN=1\nBackupAPPath=/new\nBackupAPArg=n\n\n"
                                          "ControllerSN=3\nBackupAPPath=/three\nBackupAPArg=\n\n"));
}

// An entry is read from its own lines only, and its values come back as they were written:
// writing one controller's entry changes nothing another controller reads.
TEST_F(BackupFile, EachEntryFromItsOwnLinesWithItsValuesAsWritten)
{
    // The next ControllerSN line has to end the first entry, as there is neither an argument line
    // nor a blank line. Otherwise controller 1 could pick up the argument "2".
    WriteAll(File(), "ControllerSN=1\nBackupAPPath=/one\n"  // no argument line
                     "ControllerSN=2\nBackupAPPath=/two\nBackupAPArg=2\n\n");
    const auto readBoth = [this] {
        const BACKUP_INFO one = Read(1);
        const BACKUP_INFO two = Read(2);
        EXPECT_EQ(one.programPath, QStringLiteral("/one"));
        EXPECT_EQ(one.programArguments, QString());
        EXPECT_EQ(two.programPath, QStringLiteral("/two"));
        EXPECT_EQ(two.programArguments, QStringLiteral("2"));
    };
    // Run before and after each write: the file is rewritten as a whole, so a mistake in parsing
    // controller 1 would become permanent.
    readBoth();
    ASSERT_TRUE(Write(3, "/three", "3"));
    readBoth();

    // Blanks at either end belong to the value and must survive the round trip, because trimming
    // would change a path or an argument.
    ASSERT_TRUE(Write(4, "/opt/tool with blank ", "  -x  "));
    const BACKUP_INFO four = Read(4);
    EXPECT_EQ(four.programPath, QStringLiteral("/opt/tool with blank "));
    EXPECT_EQ(four.programArguments, QStringLiteral("  -x  "));
    readBoth();
}

TEST_F(BackupFile, AFailedWriteKeepsThePreviousFileAndAStaleCopyNeverComesBack)
{
    ASSERT_TRUE(Write(1, "/one", "1"));
    const QByteArray before = ReadAll(File());
    const QString bak = dir_.filePath(QStringLiteral("BackupInfo.bak"));
    // A leftover backup copy with an entry of its own, so that any fallback to it would show up as
    // controller 99.
    WriteAll(bak, "ControllerSN=99\nBackupAPPath=/ancient\nBackupAPArg=\n\n");

    // Let every write beyond a few bytes fail, as on a full disk.
    struct rlimit old {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // Exceeding the file size limit raises SIGXFSZ, which ends the process by default. Ignored, it
    // lets the write fail with an error that the code under test can report.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit tiny = old;
    // Just the soft limit is lowered, so the old value can be restored without privileges.
    tiny.rlim_cur = 16;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tiny), 0);
    const bool written = Write(2, "/a/rather/long/program/path", "with arguments");
    // The limit holds for the whole process, so it is lifted before any expectation can write test
    // output to a file.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(written);
    EXPECT_EQ(ReadAll(File()), before);
    EXPECT_EQ(Read(99).programPath, QString());
    // The two are BackupInfo.vx and the stale copy; a third would be a temporary file left by the
    // failed write.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files).size(), 2);  // no temporary file left

    ASSERT_TRUE(Write(2, "/two", "2"));
    // A successful write removes the stale copy, and controller 1 keeps its entry beside the new
    // one.
    EXPECT_FALSE(QFile::exists(bak));
    EXPECT_EQ(Read(1).programPath, QStringLiteral("/one"));
    EXPECT_EQ(Read(2).programPath, QStringLiteral("/two"));
}

TEST_F(BackupFile, BadInputChangesNothing)
{
    ASSERT_TRUE(Write(1, "/one", "1"));
    const QByteArray before = ReadAll(File());
    // The format is line-based, so a line break inside a value would start a line of its own and
    // read back as an entry for controller 2. A carriage return is refused as well.
    EXPECT_FALSE(Write(1, "/evil\nControllerSN=2", ""));
    EXPECT_FALSE(Write(1, "/p", "a\rb"));
    EXPECT_EQ(ReadAll(File()), before);
    EXPECT_FALSE(CVXRaidAPI::BackupInfoFileFor(dir_.path(), 1, true, nullptr));

    // A file that cannot be read: false, nothing changed.
    QTemporaryDir other;
    // A directory under the file's name exists but cannot be opened as a file. This must not be
    // taken for a missing file, which would count as empty.
    ASSERT_TRUE(QDir(other.path()).mkdir(QStringLiteral("BackupInfo.vx")));
    BACKUP_INFO info;
    EXPECT_FALSE(CVXRaidAPI::BackupInfoFileFor(other.path(), 1, true, &info));
    EXPECT_FALSE(CVXRaidAPI::BackupInfoFileFor(other.path(), 1, false, &info));

    CVXRaidAPI m;
    m.SetAppDir(dir_.path());
    // Index 4 is one past the last controller, so there is no serial number to look up.
    info.controllerIndex = 4;
    EXPECT_FALSE(m.BackupInfoFile(false, &info));
    EXPECT_FALSE(m.BackupInfoFile(true, nullptr));
}

// BackupInfo.vx and Cfg.vx are read only when they are regular files of a sane size: a FIFO no one
// writes (which would hang this test), a link to an endless device, or a larger file reads as a
// failure, is not written over, and stays as it was; a file at the bound is read.
TEST_F(BackupFile, OnlyARegularFileOfASaneSizeIsRead)
{
    const QByteArray entry = "ControllerSN=9\nBackupAPPath=/nine\nBackupAPArg=-n\n\n";
    // Newlines fill the file up to the exact size. Blank lines mean nothing to the reader, so the
    // entry stays readable at the bound.
    const auto padded = [&entry](qint64 size) { return entry + QByteArray(static_cast<qsizetype>(size) - entry.size(), '\n'); };
    enum class Make { Fifo, EndlessDevice, Contents };
    struct Row {
        const char* name;
        Make make;
        QByteArray contents;
        bool readable;
    };
    const Row rows[] = {
        {"FIFO", Make::Fifo, {}, false},
        {"link to /dev/zero", Make::EndlessDevice, {}, false},
        {"above the bound", Make::Contents, padded(CVXRaidAPI::kSettingsFileMaxBytes + 1), false},
        {"at the bound", Make::Contents, padded(CVXRaidAPI::kSettingsFileMaxBytes), true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        // mkfifo, symlink and lstat take bytes, so the names are converted to the file system's
        // encoding first.
        const QByteArray backup = QFile::encodeName(dir.filePath(QStringLiteral("BackupInfo.vx")));
        const QByteArray heartbeat = QFile::encodeName(dir.filePath(QStringLiteral("Cfg.vx")));
        for (const QByteArray& path : {backup, heartbeat}) {
            if (row.make == Make::Fifo)
                ASSERT_EQ(::mkfifo(path.constData(), 0600), 0);
            else if (row.make == Make::EndlessDevice)
                ASSERT_EQ(::symlink("/dev/zero", path.constData()), 0);
            else
                WriteAll(QFile::decodeName(path), row.contents);
        }
        BACKUP_INFO info;
        EXPECT_EQ(CVXRaidAPI::BackupInfoFileFor(dir.path(), 9, false, &info), row.readable);
        EXPECT_EQ(info.programPath, row.readable ? QStringLiteral("/nine") : QString());
        info.programPath = QStringLiteral("/other");
        // Writing one entry has to read the others first to keep them, so a file that cannot be
        // read makes the write fail too.
        EXPECT_EQ(CVXRaidAPI::BackupInfoFileFor(dir.path(), 10, true, &info), row.readable);
        CVXRaidAPI model;
        model.SetAppDir(dir.path());
        model.SetClock([] { return QDateTime(QDate(2026, 1, 1), QTime(0, 0)); });
        // False in the readable row as well: the contents hold no CurrentDate line, so there is no
        // stamp to be fresh.
        EXPECT_FALSE(model.HeartbeatFile(false));
        // In this row the write succeeded and changed the file, so there is no untouched state to
        // compare.
        if (row.readable)
            continue;
        // lstat looks at the link itself; stat would follow it and describe the device.
        struct stat st {};
        ASSERT_EQ(::lstat(backup.constData(), &st), 0);
        if (row.make == Make::Fifo) {
            EXPECT_TRUE(S_ISFIFO(st.st_mode));
        } else if (row.make == Make::EndlessDevice) {
            EXPECT_TRUE(S_ISLNK(st.st_mode));
        } else {
            EXPECT_EQ(ReadAll(QFile::decodeName(backup)), row.contents);
        }
    }
}

class Heartbeat : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        model_.SetAppDir(dir_.path());
        // The clock reads now_ at each call, so a test moves time by assigning the member.
        model_.SetClock([this] { return now_; });
    }
    void Stamp(const QByteArray& content) { WriteAll(model_.HeartbeatPath(), content); }
    QTemporaryDir dir_;
    CVXRaidAPI model_;
    QDateTime now_;
};

TEST_F(Heartbeat, WritesDateAndTimeFromOneReadingOfTheClock)
{
    // Two readings could fall on either side of midnight and combine the old date with the new
    // time, so one call may read the clock once.
    int readings = 0;
    model_.SetClock([&readings] {
        ++readings;
        return QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7, 999));
    });
    ASSERT_TRUE(model_.HeartbeatFile(true));
    EXPECT_EQ(readings, 1);
    EXPECT_EQ(ReadAll(model_.HeartbeatPath()), QByteArray("CurrentDate=04.03.2026\nCurrentTime=05:06:07\n"));

    // Milliseconds are cut off, not rounded: 59.999 is stamped as 59 and does not spill into the
    // next day.
    model_.SetClock([] { return QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59, 999)); });
    ASSERT_TRUE(model_.HeartbeatFile(true));
    EXPECT_EQ(ReadAll(model_.HeartbeatPath()), QByteArray("CurrentDate=31.12.2026\nCurrentTime=23:59:59\n"));
    model_.SetClock([] { return QDateTime(QDate(2027, 1, 1), QTime(0, 0, 0, 0)); });
    // The date takes part in the difference: from 23:59:59 to 00:00:00 is one second, so the stamp
    // is still fresh.
    EXPECT_TRUE(model_.HeartbeatFile(false));  // one second later, across the year

    ASSERT_TRUE(QFile::remove(model_.HeartbeatPath()));
    // A directory in place of the file makes writing and reading fail, even for a user who may
    // open any file.
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("Cfg.vx")));
    EXPECT_FALSE(model_.HeartbeatFile(true));
    EXPECT_FALSE(model_.HeartbeatFile(false));
}

TEST_F(Heartbeat, FreshnessOfTheStamp)
{
    struct Case {
        QByteArray file;
        QTime now;
        bool fresh;
    };
    const QByteArray ten = "CurrentDate=15.12.2026\r\nCurrentTime=10:00:00\r\n";
    const QByteArray future = "CurrentDate=15.12.2026\nCurrentTime=10:00:01\n";
    const QByteArray dateOnly = "CurrentDate=15.12.2026\n";
    // The age must be above -1 s and below 2 s. A stamp of 10:00:00 is fresh at 10:00:01.999 but
    // not at 10:00:02.000, and a stamp 999 ms ahead passes while a full second does not. Without a
    // time line midnight is assumed; without a date the file is not fresh. Day and year need all
    // their digits, and a later date line replaces an earlier one.
    const Case cases[] = {
        {ten, QTime(10, 0, 0, 0), true},
        {ten, QTime(10, 0, 1, 999), true},
        {ten, QTime(10, 0, 2, 0), false},
        {ten, QTime(9, 59, 59, 0), false},
        {future, QTime(10, 0, 0, 1), true},
        {future, QTime(10, 0, 0, 0), false},
        {dateOnly, QTime(0, 0, 1, 999), true},
        {dateOnly, QTime(0, 0, 2, 0), false},
        {"CurrentTime=10:00:00\n", QTime(10, 0, 0), false},
        {"CurrentDate=15.12.26\nCurrentTime=10:00:00\n", QTime(10, 0, 0), false},
        {"CurrentDate=5.12.2026\nCurrentTime=10:00:00\n", QTime(10, 0, 0), false},
        {"CurrentDate=01.01.2000\nCurrentDate = 15.12.2026 \nCurrentTime=10:00:00\n", QTime(10, 0, 1), true},
    };
    for (const Case& c : cases) {
        Stamp(c.file);
        now_ = QDateTime(QDate(2026, 12, 15), c.now);
        EXPECT_EQ(model_.HeartbeatFile(false), c.fresh) << c.file.toStdString() << " at "
                                                        << c.now.toString().toStdString();
    }
    Stamp(ten);
    // The same time one day later: comparing times alone would call this stamp fresh.
    now_ = QDateTime(QDate(2026, 12, 16), QTime(10, 0, 0));
    EXPECT_FALSE(model_.HeartbeatFile(false));
    QFile::remove(model_.HeartbeatPath());
    // A missing heartbeat file means not fresh, whereas a missing backup file reads as an empty
    // success.
    EXPECT_FALSE(model_.HeartbeatFile(false));
}

// On a file system that is really full, neither settings file claims a write it did not make:
// the write reports failure, the old file stays whole and no temporary file is left behind.
TEST(SettingsFilesOnAFullDisk, KeepTheOldFileAndReportTheFailure)
{
    testsupport::FullDisk disk;
    // The test needs a small file system of its own and is skipped, not failed, where none can be
    // mounted.
    if (!disk.Mounted())
        GTEST_SKIP() << "no full file system for this test: " << disk.Why();
    CVXRaidAPI model;
    model.SetAppDir(disk.Path());
    model.SetClock([] { return QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)); });
    // Both files are written while there is room, so that there is an old version for the failed
    // writes to preserve.
    ASSERT_TRUE(model.HeartbeatFile(true));
    BACKUP_INFO info;
    info.programPath = QStringLiteral("/usr/bin/backup");
    info.programArguments = QStringLiteral("-a");
    ASSERT_TRUE(CVXRaidAPI::BackupInfoFileFor(disk.Path(), 7, true, &info));
    const QString backup = disk.Path() + QStringLiteral("/BackupInfo.vx");
    const QByteArray heartbeatBefore = ReadAll(model.HeartbeatPath());
    const QByteArray backupBefore = ReadAll(backup);

    ASSERT_TRUE(disk.Fill());
    // A different time and a different entry make sure that a write which did get through would
    // change the bytes.
    model.SetClock([] { return QDateTime(QDate(2026, 3, 5), QTime(8, 9, 10)); });
    EXPECT_FALSE(model.HeartbeatFile(true));
    info.programPath = QStringLiteral("/usr/bin/other");
    EXPECT_FALSE(CVXRaidAPI::BackupInfoFileFor(disk.Path(), 8, true, &info));
    EXPECT_EQ(ReadAll(model.HeartbeatPath()), heartbeatBefore);
    EXPECT_EQ(ReadAll(backup), backupBefore);
    // QDir::Files without the hidden flag leaves out dot files, so the filler is not counted and a
    // visible temporary file would be.
    EXPECT_EQ(QDir(disk.Path()).entryList(QDir::Files).size(), 2);  // the filler is hidden

    disk.Free();
    // The same calls succeed once there is room, so the failures above came from the full disk.
    EXPECT_TRUE(model.HeartbeatFile(true));
    EXPECT_TRUE(CVXRaidAPI::BackupInfoFileFor(disk.Path(), 8, true, &info));
    EXPECT_EQ(ReadAll(model.HeartbeatPath()), QByteArray("CurrentDate=05.03.2026\nCurrentTime=08:09:10\n"));
}

}  // namespace
