// The e-mail page inside the main window: the saved settings are in force from the window's
// construction, hidden start included, and the rows the user ticks decide which events a real
// SMTP server receives.
#include "shell_fixture.h"

#include <QLineEdit>
#include <QListWidget>
#include <QTest>

#include "EmailPage.h"
#include "page_dialogs_recorder.h"

#include "notify_test_util.h"

namespace {

class NotifyShell : public ShellTest {};

TEST_F(NotifyShell, SavedSettingsMailAnUnplugFromAHiddenStartAndTheRowDecides)
{
    testsupport::SmtpTestServer server;
    START_SMTP(server, QStringList());
    StartEmulator();
    PageDialogsRecorder dialogs;
    int outcomes = 0;
    {
        // The user's settings of an earlier run: "Disk unplugged" (row 7) ticked.
        EmailPage page(nullptr, nullptr);
        page.serverField()->setText(QStringLiteral("127.0.0.1"));
        page.portField()->setText(QString::number(server.port()));
        page.senderField()->setText(QStringLiteral("raid@test"));
        page.recipientsField()->setText(QStringLiteral("admin@test"));
        page.eventList()->item(7)->setCheckState(Qt::Checked);
        page.slotApplyMailSetting();
        ASSERT_TRUE(QFile::exists(g_VXRaidAPI.MailInfoPath()));
    }
    g_VXRaidAPI.mailInfo = MAIL_INFO();

    g_VXRaidAPI.SetStartVisible(false);  // started with "min"
    VXRaidMgrDlg window(nullptr);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(g_VXRaidAPI.mailInfo.eventEnabled[7], 1);
    EXPECT_EQ(g_VXRaidAPI.mailInfo.serverPort, server.port());
    g_VXRaidAPI.SetMailResultHandler([&outcomes](bool, const QString&) { ++outcomes; });

    // Row 7 off: the unplug goes to the log, not to the mail.
    EmailPage* page = window.emailPage();
    page->eventList()->item(7)->setCheckState(Qt::Unchecked);
    page->slotApplyMailSetting();
    window.ShowControllerEvent(kEventMemberOutBroken, 0, 0, 1);
    const int logged = static_cast<int>(g_VXRaidAPI.newEvents.size());
    EXPECT_GE(logged, 1);

    // Row 7 on again: the next unplug is mailed.
    page->eventList()->item(7)->setCheckState(Qt::Checked);
    page->slotApplyMailSetting();
    window.ShowControllerEvent(kEventMemberOutBroken, 0, 0, 1);
    const QJsonObject mail = server.WaitForMail(20000);
    ASSERT_FALSE(mail.isEmpty());
    const QByteArray data = QByteArray::fromBase64(mail.value(QStringLiteral("data")).toString().toLatin1());
    EXPECT_TRUE(data.contains("Error:"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return outcomes >= 1; }, 20000));
    // Only the switched-on event went out: no second mail finishes.
    EXPECT_FALSE(QTest::qWaitFor([&] { return outcomes >= 2; }, 500));
    g_VXRaidAPI.SetMailResultHandler(nullptr);
}

}  // namespace
