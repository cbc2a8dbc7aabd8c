// The one-button backup page: caption and inputs by controller presence, one entry per
// controller, the refused empty fields, Cancel, Browse, a failed write and the selection key.
#include "notify_test_util.h"

#include <algorithm>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTranslator>
#include <QWriteLocker>

#include "ButtonBackupPage.h"

namespace {

// Sets up two controllers with different serial numbers in the global g_VXRaidAPI snapshot, so the
// tests can tell whether an entry belongs to one controller or is shared. The snapshot outlives
// each test, which is why TearDown has to undo the changes.
class ButtonBackupPageTest : public NotifyPageTest {
protected:
    void SetUp() override
    {
        NotifyPageTest::SetUp();
        QWriteLocker lock(&snapshotLock);
        // Just the count is saved for later; TearDown sets the two serial numbers to 0 rather than
        // to earlier values.
        saved_ = g_VXRaidAPI.nControllerCount;
        g_VXRaidAPI.nControllerCount = 2;
        g_VXRaidAPI.controllerBlocks[0].controllerInfo.serialNumber = 1001;
        g_VXRaidAPI.controllerBlocks[1].controllerInfo.serialNumber = 2002;
    }
    void TearDown() override
    {
        {
            // The inner scope releases the write lock before the base TearDown runs.
            QWriteLocker lock(&snapshotLock);
            g_VXRaidAPI.nControllerCount = saved_;
            g_VXRaidAPI.controllerBlocks[0].controllerInfo.serialNumber = 0;
            g_VXRaidAPI.controllerBlocks[1].controllerInfo.serialNumber = 0;
        }
        NotifyPageTest::TearDown();
    }
    // Builds a six-byte selection key with the zero-based controller index in its second byte:
    // Key(1) is 01 01 7F 7F 7F 7F. The index is appended as a char, so the zero byte of Key(0)
    // stays in the array instead of ending a C string.
    static QByteArray Key(int controller) { return QByteArray("\x01") + char(controller) + QByteArray(4, 127); }
    static bool InputsEnabled(const ButtonBackupPage& p)
    {
        return p.pathField()->isEnabled() && p.argumentsField()->isEnabled() && p.browseButton()->isEnabled() &&
               p.applyButton()->isEnabled() && p.cancelButton()->isEnabled();
    }
    // Not the negation of InputsEnabled: a page with some inputs on and some off fails both
    // helpers, so each test asserts the full state it expects.
    static bool InputsDisabled(const ButtonBackupPage& p)
    {
        return !p.pathField()->isEnabled() && !p.argumentsField()->isEnabled() && !p.browseButton()->isEnabled() &&
               !p.applyButton()->isEnabled() && !p.cancelButton()->isEnabled();
    }
    int32_t saved_ = 0;
};

// SetUp has already set the count to 2, but SetControllerPresent(true) is not called here, so a
// nonzero count alone must not enable the page.
TEST_F(ButtonBackupPageTest, WithoutAControllerEverythingIsDisabled)
{
    ButtonBackupPage page(&background_, 0, nullptr);
    EXPECT_EQ(page.captionLabel()->text(), QStringLiteral("No Controller"));
    EXPECT_TRUE(InputsDisabled(page));
    EXPECT_TRUE(page.pathField()->text().isEmpty());
    EXPECT_EQ(page.applyButton()->geometry(), QRect(419, 369, 80, 22));
    EXPECT_EQ(page.browseButton()->geometry(), QRect(469, 94, 100, 25));
}

TEST_F(ButtonBackupPageTest, EachControllerKeepsItsOwnEntry)
{
    // Has to come before the page is built, because the caption and inputs are checked straight
    // after construction with no refresh between.
    g_VXRaidAPI.SetControllerPresent(true);
    ButtonBackupPage page(&background_, 0, nullptr);
    // The caption counts from one, so index 0 reads "Controller 1".
    EXPECT_EQ(page.captionLabel()->text(), QStringLiteral("Controller 1: One button Backup Settings"));
    EXPECT_TRUE(InputsEnabled(page));

    // Both fields are required, blanks count as text.
    page.pathField()->setText(QStringLiteral("/opt/backup/run"));
    page.slotApplyBackupSetting();
    EXPECT_EQ(dialogs_.last()->text, QStringLiteral("The backup program argument is empty. Please fill the argument."));
    page.pathField()->clear();
    page.argumentsField()->setText(QStringLiteral("--all"));
    page.slotApplyBackupSetting();
    EXPECT_EQ(dialogs_.last()->text, QStringLiteral("The backup program path is empty. Please fill the path."));
    // Neither refused attempt may create the settings file, not even with the one field that was
    // filled in.
    EXPECT_FALSE(QFileInfo::exists(g_VXRaidAPI.BackupInfoPath()));

    page.pathField()->setText(QStringLiteral("/opt/backup/run"));
    page.argumentsField()->setText(QStringLiteral(" "));
    page.slotApplyBackupSetting();
    EXPECT_EQ(dialogs_.last()->icon, QMessageBox::Information);
    EXPECT_EQ(dialogs_.last()->text, QStringLiteral("Apply the button backup settings successfully."));
    EXPECT_EQ(dialogs_.last()->title, QStringLiteral("One button Backup Settings"));
    // The entry is tied to the serial number from SetUp, 1001 for index 0, and not to the index.
    EXPECT_TRUE(ReadBytes(g_VXRaidAPI.BackupInfoPath()).contains("ControllerSN=1001\nBackupAPPath=/opt/backup/run\n"));

    // The same controller's key changes nothing; the other one shows its own (empty) entry.
    page.pathField()->setText(QStringLiteral("edited"));
    // The unsaved text acts as a probe: had the page reloaded its entry, the field would show
    // /opt/backup/run again.
    page.slotUpdateSelectedInfo(Key(0));
    EXPECT_EQ(page.pathField()->text(), QStringLiteral("edited"));
    page.slotUpdateSelectedInfo(Key(1));
    EXPECT_EQ(page.controller(), 1);
    EXPECT_EQ(page.captionLabel()->text(), QStringLiteral("Controller 2: One button Backup Settings"));
    EXPECT_TRUE(page.pathField()->text().isEmpty());
    page.pathField()->setText(QStringLiteral("/usr/local/bin/two"));
    page.argumentsField()->setText(QStringLiteral("b"));
    page.slotApplyBackupSetting();
    // Going back after saving the second controller proves two things: that write kept the first
    // controller's entry, and the unsaved "edited" text was dropped on the switch.
    page.slotUpdateSelectedInfo(Key(0));
    EXPECT_EQ(page.pathField()->text(), QStringLiteral("/opt/backup/run"));
    EXPECT_EQ(page.argumentsField()->text(), QStringLiteral(" ")) << "the stored value is kept as written";

    // Cancel restores the stored entry.
    page.pathField()->setText(QStringLiteral("edited"));
    page.slotCancelBackupSetting();
    EXPECT_EQ(page.pathField()->text(), QStringLiteral("/opt/backup/run"));

    // Keys out of range or too short are ignored.
    for (const QByteArray& bad : {Key(4), Key(127), QByteArray("\x01")}) {
        // Indexes 4 and 127 lie beyond the two controllers of SetUp, and the one-byte key ends
        // before the index byte. The page must stay on controller 0 each time.
        page.slotUpdateSelectedInfo(bad);
        EXPECT_EQ(page.controller(), 0);
    }
    // An index out of range in the constructor falls back to controller 0.
    ButtonBackupPage odd(&background_, 9, nullptr);
    EXPECT_EQ(odd.controller(), 0);
}

TEST_F(ButtonBackupPageTest, BrowseFillsOnlyThePathAndAFailedWriteIsTold)
{
    g_VXRaidAPI.SetControllerPresent(true);
    ButtonBackupPage page(&background_, 1, nullptr);
    page.argumentsField()->setText(QStringLiteral("args"));
    // No file name has been queued in dialogs_.openFiles yet, so the chooser returns nothing and
    // the path must stay empty.
    page.slotBrowse();  // cancelled
    EXPECT_TRUE(page.pathField()->text().isEmpty());
    dialogs_.openFiles << QStringLiteral("/usr/bin/backup-tool");
    page.slotBrowse();
    EXPECT_EQ(page.pathField()->text(), QStringLiteral("/usr/bin/backup-tool"));
    EXPECT_EQ(page.argumentsField()->text(), QStringLiteral("args"));
    page.slotApplyBackupSetting();
    const QByteArray old = ReadBytes(g_VXRaidAPI.BackupInfoPath());
    // Without this check, a first save that wrote nothing would let the later comparison pass on
    // two empty reads.
    ASSERT_FALSE(old.isEmpty());

    page.pathField()->setText(QStringLiteral("/a/much/longer/path/to/another/backup/program"));
    {
        // The path alone has 45 characters, well over the limit of 8, so the write cannot
        // complete. The limit ends with this scope, before the file is read back and must still
        // hold the old bytes.
        ScopedFileSizeLimit full(8);
        page.slotApplyBackupSetting();
    }
    EXPECT_EQ(ReadBytes(g_VXRaidAPI.BackupInfoPath()), old);
    EXPECT_EQ(dialogs_.last()->icon, QMessageBox::Warning);
    EXPECT_TRUE(dialogs_.last()->text.startsWith(QStringLiteral("Fail to write the button backup settings!")));

    // The controller gone: the caption says so and the inputs are off.
    g_VXRaidAPI.SetControllerPresent(false);
    // The page picks up the lost controller through this refresh, which also clears the long path
    // still sitting in the field.
    page.slotRefreshGUIData();
    EXPECT_EQ(page.captionLabel()->text(), QStringLiteral("No Controller"));
    EXPECT_TRUE(InputsDisabled(page));
    EXPECT_TRUE(page.pathField()->text().isEmpty());
}

}  // namespace

#include "EmailPage.h"
#include "EventLogPage.h"

namespace {

// Pages built from a parent alone have no child widgets, so each slot must return without touching
// a field or opening a dialog. A controller is reported present, so its absence cannot be what
// keeps the slots quiet.
TEST_F(ButtonBackupPageTest, TheBareWidgetsBuildNothingAndTheirSlotsDoNothing)
{
    g_VXRaidAPI.SetControllerPresent(true);
    ButtonBackupPage backup(nullptr);
    EmailPage email(nullptr);
    EventLogPage log(nullptr);
    EXPECT_TRUE(backup.children().isEmpty());
    EXPECT_TRUE(email.children().isEmpty());
    EXPECT_TRUE(log.children().isEmpty());
    backup.slotRefreshGUIData();
    backup.slotBrowse();
    backup.slotApplyBackupSetting();
    backup.slotCancelBackupSetting();
    // Selects index 1 with just the two leading bytes, without the four trailing ones that Key()
    // adds.
    backup.slotUpdateSelectedInfo(QByteArray("\x01\x01", 2));
    email.slotApplyMailSetting();
    email.slotSendMailTest();
    email.slotCancelMailSetting();
    email.slotSaveProfile();
    email.slotLoadProfile();
    email.slotSelectAll();
    email.slotClearAll();
    log.slotRefreshGUIData();
    log.slotSaveToFile();
    log.slotClearEvent();
    EXPECT_TRUE(dialogs_.boxes.empty());
    EXPECT_EQ(dialogs_.fileDialogs, 0);
}

TEST_F(ButtonBackupPageTest, ItsTextsComeOutInTheInstalledLanguage)
{
    // The expected texts are UTF-8 literals, hence QString::fromUtf8 in the comparisons.
    struct Case {
        const char* language;
        const char* caption;
        const char* browse;
        const char* pathPrompt;
        const char* applyTip;
    };
    for (const Case& c : {Case{"ja", "コントローラなし", "参照(&B)", "プログラムのパス:", "バックアッププログラムの設定を適用します..."},
                          Case{"zh_CN", "无控制器", "浏览(&B)", "程序路径:", "应用备份程序设置..."},
                          Case{"zh_TW", "無控制器", "瀏覽(&B)", "程式路徑:", "套用備份程式設定..."}}) {
        QTranslator translator;
        ASSERT_TRUE(translator.load(QStringLiteral(":/translations/VXRaidMgr_%1.qm").arg(QLatin1String(c.language))));
        // Must be installed before the page is built, since its texts are checked right after
        // construction.
        QCoreApplication::installTranslator(&translator);
        {
            QWriteLocker lock(&snapshotLock);
            // A count of 0 selects the "No Controller" caption, the one whose translation is
            // listed in the table.
            g_VXRaidAPI.nControllerCount = 0;
        }
        ButtonBackupPage page(&background_, 0, nullptr);
        EXPECT_EQ(page.captionLabel()->text(), QString::fromUtf8(c.caption)) << c.language;
        EXPECT_EQ(page.browseButton()->text(), QString::fromUtf8(c.browse)) << c.language;
        const auto labels = page.findChildren<QLabel*>();
        // The prompt is looked up by its text among all child labels, so its position on the page
        // does not matter.
        EXPECT_TRUE(std::any_of(labels.begin(), labels.end(),
                                [&](const QLabel* l) { return l->text() == QString::fromUtf8(c.pathPrompt); }))
            << c.language;
        EXPECT_EQ(page.applyButton()->toolTip(), QString::fromUtf8(c.applyTip)) << c.language;
        QCoreApplication::removeTranslator(&translator);
    }
}

}  // namespace
