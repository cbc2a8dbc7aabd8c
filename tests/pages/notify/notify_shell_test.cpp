// The e-mail page inside the main window: the saved settings are in force from the window's
// construction, hidden start included, and the rows the user ticks decide which events a real
// SMTP server receives.
#include "shell_fixture.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include "EmailPage.h"
#include "EventLogPage.h"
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
    g_VXRaidAPI.SetMailResultHandler([&outcomes](MailOutcome, const QString&) { ++outcomes; });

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

// Every line logged while the window is up gets its row on the event log page as it is written,
// numbered as the rows read from the file: a controller event, and a line no event brings (a
// flash's result), with no refresh of the page in between.
TEST_F(NotifyShell, TheEventLogPageShowsEachLineAsItIsWritten)
{
    StartEmulator();
    PageDialogsRecorder dialogs;
    EVENT_LOG_ENTRY earlier = g_VXRaidAPI.MessageEntry(kRaidConfigurationModule, QStringLiteral("earlier"), 0);
    g_VXRaidAPI.WriteEventLog(earlier);
    g_VXRaidAPI.WriteEventLog(earlier);
    g_VXRaidAPI.newEvents.clear();  // logged by an earlier run: read from the file
    VXRaidMgrDlg window(nullptr);
    EventLogPage* page = window.eventLogPage();
    ASSERT_EQ(page->rowCount(), 2);
    const auto number = [page](int row) {
        return page->table()->model()->index(row, 0).data().toString();
    };
    EXPECT_EQ(number(1), QStringLiteral("2."));

    window.ShowControllerEvent(kEventMemberOutBroken, 0, 0, 1);
    QCoreApplication::processEvents();
    ASSERT_EQ(page->rowCount(), 3);
    EXPECT_EQ(number(2), QStringLiteral("3."));
    const QString flash = QStringLiteral("Firmware update of controller 1 (serial 1, model M): done");
    g_VXRaidAPI.WriteEventLog(g_VXRaidAPI.MessageEntry(kFirmwareUpdateModule, flash, 0));
    QCoreApplication::processEvents();
    ASSERT_EQ(page->rowCount(), 4);
    EXPECT_EQ(number(3), QStringLiteral("4."));
    EXPECT_TRUE(page->table()->model()->index(3, 4).data().toString().contains(flash));
    EXPECT_TRUE(g_VXRaidAPI.newEvents.isEmpty()) << "the page took every line";
}

// One of two recipients refused, for an event mail and for the page's test mail: the main window
// tells each as a mail that some recipients will not get, naming the mail (its event, or the test
// mail) and the refused recipients with the server's reply, and the page tells no success.
TEST_F(NotifyShell, ARefusedRecipientIsToldForEventAndTestMail)
{
    testsupport::SmtpTestServer server;
    START_SMTP(server, (QStringList{QStringLiteral("--reject-rcpt"), QStringLiteral("gone@test")}));
    QStringList told;
    CollectMailNotices(&told);
    StartEmulator();
    PageDialogsRecorder dialogs;
    MAIL_INFO mail = LocalMail(server.port(), QStringLiteral("admin@test;gone@test"));
    mail.eventEnabled[11] = 1;
    g_VXRaidAPI.SetMailSettings(mail);
    VXRaidMgrDlg window(nullptr);
    g_VXRaidAPI.SetMailSettings(mail);  // the page loaded no settings file

    const QString refused = QStringLiteral("gone@test: 550 5.1.1 No such user here");
    window.ShowControllerEvent(kEventVolumeCreated, 0, 0, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !told.isEmpty(); }, 20000));
    // The mail is named by its event, then comes what became of it, through which server and port.
    EXPECT_TRUE(told[0].startsWith(QStringLiteral("Mail of the event at "))) << told[0].toStdString();
    const QString outcome = told[0].section(QLatin1Char('\n'), 1);
    EXPECT_TRUE(outcome.startsWith(QStringLiteral("Mail through 127.0.0.1:%1 reached only some recipients: The mail was "
                                                  "sent, but the SMTP server refused")
                                       .arg(server.port())))
        << told[0].toStdString();
    EXPECT_TRUE(told[0].contains(refused)) << told[0].toStdString();
    EXPECT_FALSE(told[0].contains(QStringLiteral("admin@test")));

    EmailPage* page = window.emailPage();
    page->serverField()->setText(mail.serverName);
    page->portField()->setText(QString::number(server.port()));
    page->senderField()->setText(mail.sender);
    page->recipientsField()->setText(mail.recipients);
    page->slotSendMailTest();
    ASSERT_TRUE(QTest::qWaitFor([&] { return told.size() >= 2 && page->sendTestButton()->isEnabled(); }, 20000));
    EXPECT_TRUE(told[1].contains(refused)) << told[1].toStdString();
    EXPECT_TRUE(told[1].contains(QStringLiteral("Test mail (outcome at "))) << told[1].toStdString();
    for (const auto& box : dialogs.boxes)
        EXPECT_NE(box.text, QStringLiteral("It has sent a test mail to the specified recipient(s) already."));
    EXPECT_EQ(told.size(), 2);
}

}  // namespace
