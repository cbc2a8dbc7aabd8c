// Every file chooser of the notification pages against a FIFO and a folder: nothing is opened that
// could hold the page (a blocking open of a FIFO would hang this test), nothing is replaced or
// taken, and the warning names the file and what it is.
#include "notify_test_util.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>

#include <functional>

#include <sys/stat.h>

#include "ButtonBackupPage.h"
#include "ChosenFile.h"
#include "EmailPage.h"
#include "EventLogPage.h"

namespace {

// Provides a FIFO and an empty folder under ordinary .cfg names, for the choosers to be pointed
// at.
class ChosenFileTest : public NotifyPageTest {
protected:
    void SetUp() override
    {
        NotifyPageTest::SetUp();
        fifo_ = dir_.filePath(QStringLiteral("pipe.cfg"));
        // Mode 0600 lets the owner read and write, so a refusal cannot be blamed on permissions. A
        // failed assertion in SetUp also keeps the test body from running without its FIFO.
        ASSERT_EQ(::mkfifo(QFile::encodeName(fifo_).constData(), 0600), 0);
        folder_ = dir_.filePath(QStringLiteral("folder.cfg"));
        ASSERT_TRUE(QDir().mkpath(folder_));
    }
    static bool IsFifo(const QString& path)
    {
        // lstat neither opens the FIFO, which could block, nor follows a link, so a symlink put in
        // its place would not pass.
        struct stat st = {};
        return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISFIFO(st.st_mode);
    }
    QString fifo_;
    QString folder_;
};

TEST_F(ChosenFileTest, EveryChooserRefusesAFifoAndAFolder)
{
    g_VXRaidAPI.SetControllerPresent(true);
    // Written before the log page is built, so that the page has one row to export.
    ASSERT_TRUE(WriteBytes(g_VXRaidAPI.EventLogPath(), "a;2026/01/01 00:00:01;0;21;A;;0;;0\n"));
    EmailPage email(&background_, nullptr);
    email.serverField()->setText(QStringLiteral("smtp.test"));
    email.portField()->setText(QStringLiteral("25"));
    email.senderField()->setText(QStringLiteral("raid@test"));
    email.recipientsField()->setText(QStringLiteral("a@test"));
    ButtonBackupPage backup(&background_, 0, nullptr);
    EventLogPage log(&background_, nullptr);
    ASSERT_EQ(log.rowCount(), 1);

    struct Chooser {
        const char* name;
        // Hands the path to the page, through a queued dialog answer or a field, and then runs the
        // slot.
        std::function<void(const QString&)> choose;
        // The page's state that must not change.
        std::function<QString()> state;
    };
    const Chooser choosers[] = {
        {"Load From Profile",
         [&](const QString& path) {
             dialogs_.openFiles << path;
             email.slotLoadProfile();
         },
         [&] { return email.serverField()->text(); }},
        {"Save To Profile",
         [&](const QString& path) {
             dialogs_.saveFiles << path;
             email.slotSaveProfile();
         },
         [&] { return email.serverField()->text(); }},
        {"backup program Browse",
         [&](const QString& path) {
             dialogs_.openFiles << path;
             backup.slotBrowse();
         },
         [&] { return backup.pathField()->text(); }},
        {"backup program typed in",
         [&](const QString& path) {
             backup.pathField()->setText(path);
             backup.argumentsField()->setText(QStringLiteral("--now"));
             backup.slotApplyBackupSetting();
             backup.pathField()->clear();
         },
         [&] { return QString::fromLatin1(ReadBytes(g_VXRaidAPI.BackupInfoPath())); }},
        {"event log export",
         [&](const QString& path) {
             dialogs_.saveFiles << path;
             // A Yes is kept ready so that a page asking to overwrite would carry on towards the
             // target; the modal check below then reports the question.
             dialogs_.answers = {QMessageBox::Yes};
             log.slotSaveToFile();
             dialogs_.answers.clear();
         },
         [&] { return QString::number(log.rowCount()); }},
    };
    const struct {
        const QString* path;
        const char* what;
    } targets[] = {{&fifo_, "is a pipe (FIFO), not a regular file"}, {&folder_, "is a folder, not a file"}};
    for (const Chooser& c : choosers) {
        for (const auto& t : targets) {
            SCOPED_TRACE(std::string(c.name) + " / " + t.what);
            // Emptied for each of the ten chooser and target pairs, so the count of one covers
            // this attempt alone.
            dialogs_.boxes.clear();
            const QString before = c.state();
            c.choose(*t.path);
            ASSERT_EQ(dialogs_.boxes.size(), 1u);
            EXPECT_NE(dialogs_.boxes[0].icon, QMessageBox::Information);
            EXPECT_FALSE(dialogs_.boxes[0].modal) << "no question is asked about such a name";
            // The warning must hold the full path followed by its kind, as in "pipe.cfg is a pipe
            // (FIFO), not a regular file".
            EXPECT_TRUE(dialogs_.boxes[0].text.contains(*t.path + QLatin1Char(' ') + QLatin1String(t.what)))
                << dialogs_.boxes[0].text.toStdString();
            EXPECT_EQ(c.state(), before);
            EXPECT_TRUE(IsFifo(fifo_));
            EXPECT_TRUE(QFileInfo(folder_).isDir());
            // An empty folder shows that the save choosers left no file inside it either.
            EXPECT_TRUE(QDir(folder_).isEmpty());
        }
    }
    // The profile's refusal says what failed first.
    dialogs_.openFiles << fifo_;
    email.slotLoadProfile();
    EXPECT_TRUE(dialogs_.last()->text.startsWith(QStringLiteral("Fail to open the profile!\n")));
}

TEST_F(ChosenFileTest, AFileLargerThanAProfileIsNotRead)
{
    const QString big = dir_.filePath(QStringLiteral("big.cfg"));
    // The file opens with a valid 25-byte server line and totals 71705 bytes, above the 65536 of
    // 64 KiB. Loading even its beginning would fill the server field, which must stay empty.
    ASSERT_TRUE(WriteBytes(big, "SMTPServerName=big.test\r\n" + QByteArray(70 * 1024, 'x')));
    EmailPage email(&background_, nullptr);
    dialogs_.openFiles << big;
    email.slotLoadProfile();
    EXPECT_TRUE(email.serverField()->text().isEmpty());
    ASSERT_EQ(dialogs_.boxes.size(), 1u);
    EXPECT_TRUE(dialogs_.boxes[0].text.contains(QStringLiteral("is larger than 64 KiB"))) << dialogs_.boxes[0].text.toStdString();

    QByteArray bytes;
    QString refusal;
    EXPECT_FALSE(chosenfile::ReadWhole(dir_.filePath(QStringLiteral("none.cfg")), 1024, &bytes, &refusal));
    EXPECT_TRUE(refusal.endsWith(QStringLiteral("none.cfg does not exist.")));
    // The limit belongs to the caller: the same file is read whole once 1 MiB is allowed. The
    // refusal text left by the previous call must be empty again after this success.
    EXPECT_TRUE(chosenfile::ReadWhole(big, 1024 * 1024, &bytes, &refusal));
    EXPECT_EQ(bytes.size(), 25 + 70 * 1024);
    EXPECT_TRUE(refusal.isEmpty());
}

}  // namespace
