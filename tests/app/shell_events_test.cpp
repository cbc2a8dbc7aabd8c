// Event presentation over the code table: type, snapshot, arguments and the mail switches, with
// a real SMTP server receiving the mail.
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSet>
#include <QTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QKeyEvent>
#include <QJsonObject>
#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTest>
#include <QWindow>

#include <functional>

#include "AboutWindow.h"
#include "MailNoticeBox.h"
#include "EmailPage.h"
#include "EventLogPage.h"
#include "MessageWindow.h"
#include "SkinButton.h"
#include "caption_fit.h"
#include "shell_fixture.h"
#include "sim/state_changes.h"
#include "smtp_test_server.h"

namespace {

class ShellEvents : public ShellTest {
protected:
    static QString Trimmed(const char* bytes, uint8_t length)
    {
        QString out;
        CVXRaidAPI::BytesToTrimmedString(bytes, out, length);
        return out;
    }

    // The pop-ups the main windows built from now on tie to themselves are appended to `tied`
    // (in place of the window manager's tie).
    static void RecordTies(QList<SkinnedWindow*>* tied)
    {
        ShellEnvironment env = VXRaidMgrDlg::Environment();
        env.tiePopUp = [tied](SkinnedWindow* popup) { *tied << popup; };
        VXRaidMgrDlg::SetEnvironment(env);
    }

    // A port on this machine nobody listens on.
    static void PortNobodyListensOn(quint16* port)
    {
        QTcpServer closed;
        ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
        *port = closed.serverPort();
        closed.close();
    }
};

TEST_F(ShellEvents, CodeTable)
{
    StartEmulator();
    {
        QWriteLocker lock(&snapshotLock);
        g_VXRaidAPI.controllerBlocks[0].controllerInfo.disks[1].errorBits = 0x2021;
    }
    VXRaidMgrDlg window(nullptr);
    {
        // After the window has read the monitors: the readings the alarms are told with.
        QWriteLocker lock(&snapshotLock);
        HW_MONITOR_INFO& m = g_VXRaidAPI.hwMonitorInfo[1];
        m.valid = 1;
        m.channelBits = 0x0E;
        m.millivolts[1] = 3312;
        m.millivolts[2] = 4950;
        m.millivolts[3] = 13100;
        m.fanRpm = 0;
        m.temperature = 71;
    }
    // A report makes the previous snapshot a copy of the current one (code 15 shows nothing).
    {
        CONTROLLER_EVENT_SET quiet = MakeRecord(window.snapshotBlock(0).controllerInfo,
                                                {Ev(kEventRebuildPriorityChanged, 0, 0, 0)});
        window.slotUpdateControllerState(true, reinterpret_cast<KRC5X_EVENTINFO*>(&quiet), 1);
    }
    const KRC5X_CONTROLLER_INFO& c0 = window.snapshotBlock(0).controllerInfo;
    const QString volume0 = QStringLiteral("%1 (%2)").arg(Trimmed(c0.volumes[0].name, 41), Trimmed(c0.volumes[0].tag, 21));
    const QString disk1 = QStringLiteral("%1 (%2)").arg(Trimmed(c0.disks[1].model, 41), Trimmed(c0.disks[1].serial, 21));
    const QString diskK1 = QStringLiteral("DISK (%1, %2)").arg(Trimmed(c0.disks[1].model, 41), Trimmed(c0.disks[1].serial, 21));
    const QString serial0 = QString::number(c0.serialNumber);
    const QString serial1 = QString::number(window.snapshotBlock(1).controllerInfo.serialNumber);

    struct Row {
        int code;
        uint8_t controller, volumeOrPort, port;
        bool presented;
        uint8_t type;
        QString module, arg1, arg2, arg3;
        uint8_t diskIndex;
    };
    const QString null = QStringLiteral("NULL");
    const Row rows[] = {
        {3, 0, 0, 1, true, 0, volume0, volume0, disk1, serial0, 1},
        {4, 0, 0, 0, true, 0, volume0, volume0, null, serial0, 0},
        {5, 0, 0, 1, true, 0, volume0, volume0, disk1, serial0, 1},
        {6, 0, 0, 1, true, 2, volume0, volume0, disk1, serial0, 1},
        {9, 0, 0, 1, true, 1, volume0, volume0, disk1, serial0, 1},
        {13, 0, 0, 1, false, 0, {}, {}, {}, {}, 0},
        {14, 0, 0, 1, true, 0, volume0, volume0, disk1, serial0, 1},
        {17, 0, 0, 1, true, 0, diskK1, null, disk1, serial0, 1},
        {18, 0, 0, 1, true, 1, diskK1, null, disk1, serial0, 1},
        {19, 0, 0, 1, true, 2, diskK1, QStringLiteral("8225"), disk1, serial0, 1},
        {19, 0, 0, 2, false, 0, {}, {}, {}, {}, 0},  // a disk without error bits
        {20, 0, 1, 1, false, 0, {}, {}, {}, {}, 0},
        {21, 0, 0, 0, true, 0, volume0, volume0, null, serial0, 0},
        {22, 0, 255, 0, true, 1, QStringLiteral("Unknown RAID"), QStringLiteral("Unknown RAID"), null, serial0, 0},
        {23, 0, 0, 0, false, 0, {}, {}, {}, {}, 0},
        {25, 1, 0xE1, 0, true, 1, QStringLiteral("2"), QStringLiteral("4.950V [+5V] ,13.100V [+12V]"), null, serial1, 0},
        {26, 1, 0, 0, true, 1, QStringLiteral("2"), QStringLiteral("0 RPM"), null, serial1, 0},
        {27, 1, 0, 0, true, 1, QStringLiteral("2"), QStringLiteral("71 Celsius"), null, serial1, 0},
        {99, 0, 0, 0, false, 0, {}, {}, {}, {}, 0},
        {17, 0, 0, 9, false, 0, {}, {}, {}, {}, 0},  // no such port
        {17, 5, 0, 1, false, 0, {}, {}, {}, {}, 0},  // no such controller
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        g_VXRaidAPI.newEvents.clear();
        const int popups = window.findChildren<MessageWindow*>().size();
        window.ShowControllerEvent(row.code, row.controller, row.volumeOrPort, row.port);
        if (!row.presented) {
            EXPECT_TRUE(g_VXRaidAPI.newEvents.isEmpty());
            EXPECT_EQ(window.findChildren<MessageWindow*>().size(), popups);
            continue;
        }
        ASSERT_EQ(g_VXRaidAPI.newEvents.size(), 1);
        const EVENT_LOG_ENTRY& e = g_VXRaidAPI.newEvents[0];
        EXPECT_EQ(int{e.code}, row.code);
        EXPECT_EQ(e.type, row.type);
        EXPECT_EQ(e.module, row.module);
        EXPECT_EQ(e.arg1, row.arg1);
        EXPECT_EQ(e.arg2, row.arg2);
        EXPECT_EQ(e.arg3, row.arg3);
        EXPECT_EQ(e.diskIndex, row.diskIndex);
        EXPECT_EQ(e.controllerIndex, row.controller);
        const QList<MessageWindow*> windows = window.findChildren<MessageWindow*>();
        ASSERT_EQ(windows.size(), popups + 1);
        EXPECT_EQ(windows.last()->kind(), row.type);
        EXPECT_FALSE(windows.last()->hidesOnClose());
    }
}

TEST_F(ShellEvents, HiddenWindowComesUpAndClosedPopUpsGo)
{
    StartEmulator();
    VXRaidMgrDlg window(nullptr);
    window.move(-40, 30);
    window.setVisible(false);
    window.ShowControllerEvent(kEventVolumeCreated, 0, 0, 0);
    EXPECT_TRUE(window.isVisible());
    QList<MessageWindow*> popups = window.findChildren<MessageWindow*>();
    ASSERT_EQ(popups.size(), 1);
    EXPECT_EQ(popups[0]->pos(), QPoint(0, window.pos().y() + (575 - 343) / 2));
    // A storm of events does not pile up windows once they are closed.
    for (int i = 0; i < 50; ++i)
        window.ShowControllerEvent(kEventVolumeCreated, 0, 0, 0);
    for (MessageWindow* popup : window.findChildren<MessageWindow*>())
        popup->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.findChildren<MessageWindow*>().isEmpty());
}

// Two earlier events and three alarms: five windows open at once, each a cascade step right and
// down from the one before, every one inside the screen's work area above the tray's edge, and
// each text box shows its whole text (the broken volume's state below the member's line too).
// Many more wrap within the work area and still keep apart.
TEST_F(ShellEvents, EventWindowsCascadeWithinTheScreenEachShowingItsWholeText)
{
    StartEmulator();
    // A 1280 x 1024 screen with a tray that keeps no room for itself at the bottom right.
    skin::SetScreenArea([](const QWidget*) { return QRect(0, 0, 1280, 1024); });
    const QRect tray(1256, 1000, 24, 24);
    skin::SetTrayPlace([&tray] { return tray; });
    const QRect area(0, 0, 1280, 1000);  // what the tray's edge leaves
    VXRaidMgrDlg window(nullptr);
    window.move(240, 200);
    window.setVisible(true);
    // A report makes the previous snapshot a copy of the current one (code 15 shows nothing), so
    // the unplugged member is named as the controller names it.
    CONTROLLER_EVENT_SET quiet =
        MakeRecord(window.snapshotBlock(0).controllerInfo, {Ev(kEventRebuildPriorityChanged, 0, 0, 0)});
    window.slotUpdateControllerState(true, reinterpret_cast<KRC5X_EVENTINFO*>(&quiet), 1);
    const int codes[5] = {kEventVolumeCreated, kEventMemberOutDegraded, kEventMemberOutRebuildBroken,
                          kEventMemberOutBroken, kEventTemperatureAlarm};
    for (int code : codes)
        window.ShowControllerEvent(code, 0, 0, 1);
    QCoreApplication::processEvents();
    const QList<MessageWindow*> popups = window.findChildren<MessageWindow*>(Qt::FindDirectChildrenOnly);
    ASSERT_EQ(popups.size(), 5);
    const QPoint step(skin::kCascadeStepX, skin::kCascadeStepY);
    EXPECT_EQ(popups[0]->pos(), window.pos() + QPoint((796 - 381) / 2, (575 - 343) / 2));
    for (int i = 0; i < popups.size(); ++i) {
        const MessageWindow* popup = popups[i];
        SCOPED_TRACE(popup->text().toStdString());
        EXPECT_TRUE(popup->isVisible());
        EXPECT_TRUE(area.contains(popup->frameGeometry())) << "inside the work area";
        if (i > 0) {
            EXPECT_EQ(popup->pos(), popups[i - 1]->pos() + step) << "the one before stays in sight";
        }
        const QTextEdit* box = popup->textBox();
        EXPECT_EQ(box->verticalScrollBar()->maximum(), 0) << "nothing to scroll to";
        EXPECT_LE(captionfit::TextHeight(*box), box->contentsRect().height()) << "the whole text shows";
    }
    EXPECT_GT(popups[2]->height(), 264) << "the five lines of a broken volume need a taller window";

    // A smaller screen: the cascade wraps at its edges; no two windows share a place.
    const QRect small(0, 0, 900, 700);
    skin::SetScreenArea([&small](const QWidget*) { return small; });
    for (int i = 0; i < 20; ++i)
        window.ShowControllerEvent(kEventVolumeCreated, 0, 0, 0);
    QSet<QPair<int, int>> places;
    const QList<MessageWindow*> all = window.findChildren<MessageWindow*>(Qt::FindDirectChildrenOnly);
    ASSERT_EQ(all.size(), 25);
    for (int i = 5; i < all.size(); ++i) {
        EXPECT_TRUE(small.contains(all[i]->frameGeometry())) << i;
        places.insert({all[i]->x(), all[i]->y()});
    }
    EXPECT_EQ(places.size(), 20);
}

// Names, tags, models and serials come from the controller and the disks: a "%" in them is text
// in the log entry, the pop-up and the mail, never a place of the event's pattern.
TEST_F(ShellEvents, OutsideTextsWithPlacesAreToldAsTheyAre)
{
    sim::Scenario scenario = sim::DefaultDemoScenario();
    scenario.controllers[0].volumes[0].name = "Data%1";
    scenario.controllers[0].volumes[0].tag = "%2%1";
    scenario.controllers[0].ports[1].disk.model = "%1 Disk %3";
    scenario.controllers[0].ports[1].disk.serial = "SN%1%2";
    StartEmulator(scenario);
    VXRaidMgrDlg window(nullptr);
    struct Case {
        int code;
        QString module;
        QString arg1;
        QString arg2;
    };
    const Case cases[] = {
        {kEventMemberInNormal, QStringLiteral("Data%1 (%2%1)"), QStringLiteral("Data%1 (%2%1)"),
         QStringLiteral("%1 Disk %3 (SN%1%2)")},
        {kEventDiskPlugged, QStringLiteral("DISK (%1 Disk %3, SN%1%2)"), QStringLiteral("NULL"),
         QStringLiteral("%1 Disk %3 (SN%1%2)")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        window.ShowControllerEvent(c.code, 0, 0, 1);
        ASSERT_FALSE(g_VXRaidAPI.newEvents.isEmpty());
        const EVENT_LOG_ENTRY& entry = g_VXRaidAPI.newEvents.last();
        EXPECT_EQ(entry.module, c.module);
        EXPECT_EQ(entry.arg1, c.arg1);
        EXPECT_EQ(entry.arg2, c.arg2);
        QString text;
        QString english;
        CVXRaidAPI::FormatEventText(entry, text, english);
        EXPECT_TRUE(english.contains(c.arg2)) << english.toStdString();
        EXPECT_EQ(window.findChildren<MessageWindow*>().last()->text(), text);
    }
}

// A pop-up is kept above the main window (transient for it) and shown on top of the pop-ups
// before it; a minimised main window comes back, since its pop-ups would go with it.
TEST_F(ShellEvents, PopUpsStayAboveTheMainWindowAndAMinimisedWindowComesBack)
{
    StartEmulator();
    VXRaidMgrDlg window(nullptr);
    window.setVisible(true);
    window.showMinimized();
    ASSERT_TRUE(window.isMinimized());
    window.ShowControllerEvent(kEventVolumeCreated, 0, 0, 0);
    window.ShowNotice(QStringLiteral("notice"), 1);
    EXPECT_FALSE(window.isMinimized());
    const QList<MessageWindow*> popups = window.findChildren<MessageWindow*>();
    ASSERT_EQ(popups.size(), 2);
    for (MessageWindow* popup : popups) {
        EXPECT_TRUE(popup->isVisible());
        EXPECT_EQ(popup->windowType(), Qt::Dialog);
        ASSERT_NE(popup->windowHandle(), nullptr);
        EXPECT_EQ(popup->windowHandle()->transientParent(), window.windowHandle());
    }
}

// The window manager forgets that a pop-up belongs to the main window while the main window is
// off the screen, and keeps a pop-up minimised along with it minimised. So each time the main
// window comes back, whichever way, every open pop-up is tied to it again (once, in the order
// opened), no longer minimised and shown; a closed pop-up and one that was hidden stay away, and
// hiding or minimising the main window ties nothing. The window keeps its place.
TEST_F(ShellEvents, EveryOpenPopUpComesBackWithTheWindowAndIsTiedToItAgain)
{
    StartEmulator();
    QList<SkinnedWindow*> tied;
    RecordTies(&tied);
    VXRaidMgrDlg window(nullptr);
    window.setVisible(true);
    ASSERT_TRUE(window.trayIconCreated());
    for (int i = 0; i < 4; ++i)
        window.ShowControllerEvent(kEventVolumeCreated, 0, 0, 0);
    QList<MessageWindow*> popups = window.findChildren<MessageWindow*>();
    ASSERT_EQ(popups.size(), 4);
    QPointer<MessageWindow> closed = popups[1];
    closed->close();
    popups[3]->hide();
    const QList<MessageWindow*> open{popups[0], popups[2]};
    const QList<SkinnedWindow*> openTied{popups[0], popups[2]};
    const QPoint place = window.pos();

    struct Way {
        const char* name;
        bool minimise;  // the window manager minimises the pop-ups along with the window
        std::function<void()> leave;
        std::function<void()> comeBack;
    };
    const Way ways[] = {
        {"hidden to the tray, Open window", false, [&] { window.closeAction()->trigger(); },
         [&] { window.openAction()->trigger(); }},
        {"hidden to the tray, double click", false, [&] { window.closeButton()->click(); },
         [&] { window.slotHandleTrayEvent(QSystemTrayIcon::DoubleClick); }},
        {"minimised, Close window, Open window", true,
         [&] {
             window.minimizeButton()->click();
             window.closeAction()->trigger();
         },
         [&] { window.openAction()->trigger(); }},
        {"minimised, restored by the window manager", true, [&] { window.minimizeButton()->click(); },
         [&] { window.setWindowState(Qt::WindowNoState); }},
        {"minimised, Close window, a new event", true,
         [&] {
             window.minimizeButton()->click();
             window.closeAction()->trigger();
         },
         [&] { window.ShowControllerEvent(kEventVolumeCreated, 0, 0, 0); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        tied.clear();
        way.leave();
        if (way.minimise)
            for (MessageWindow* popup : open)
                popup->showMinimized();
        EXPECT_TRUE(tied.isEmpty());
        way.comeBack();
        EXPECT_TRUE(window.isVisible());
        EXPECT_FALSE(window.isMinimized());
        EXPECT_EQ(tied, openTied);
        for (MessageWindow* popup : open) {
            EXPECT_TRUE(popup->isVisible());
            EXPECT_FALSE(popup->isMinimized());
        }
        EXPECT_TRUE(popups[3]->isHidden());
        EXPECT_EQ(window.pos(), place);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(closed.isNull());
}

// The about window is kept above the main window like the message windows, and comes back with
// it above it, whichever way the main window left and came back: tied again first, then the
// message windows above it. Once closed it stays away.
TEST_F(ShellEvents, TheAboutWindowComesBackAboveTheWindowAndIsTiedToItAgain)
{
    StartEmulator();
    QList<SkinnedWindow*> tied;
    RecordTies(&tied);
    VXRaidMgrDlg window(nullptr);
    window.setVisible(true);
    ASSERT_TRUE(window.trayIconCreated());
    window.aboutAction()->trigger();
    AboutWindow* about = window.aboutWindow();
    ASSERT_NE(about, nullptr);
    window.ShowControllerEvent(kEventVolumeCreated, 0, 0, 0);
    MessageWindow* popup = window.findChildren<MessageWindow*>().last();
    EXPECT_EQ(about->windowType(), Qt::Dialog);
    EXPECT_EQ(about->windowModality(), Qt::NonModal);
    ASSERT_NE(about->windowHandle(), nullptr);
    EXPECT_EQ(about->windowHandle()->transientParent(), window.windowHandle());

    // The window manager minimises the about window along with the main window.
    auto minimise = [&] {
        window.minimizeButton()->click();
        about->showMinimized();
    };
    struct Way {
        const char* name;
        std::function<void()> leave;
        std::function<void()> comeBack;
    };
    const Way ways[] = {
        {"hidden to the tray, Open window", [&] { window.closeAction()->trigger(); },
         [&] { window.openAction()->trigger(); }},
        {"hidden to the tray, double click", [&] { window.closeButton()->click(); },
         [&] { window.slotHandleTrayEvent(QSystemTrayIcon::DoubleClick); }},
        {"minimised, Close window, Open window",
         [&] {
             minimise();
             window.closeAction()->trigger();
         },
         [&] { window.openAction()->trigger(); }},
        {"minimised, restored by the window manager", minimise, [&] { window.setWindowState(Qt::WindowNoState); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        tied.clear();
        way.leave();
        EXPECT_TRUE(tied.isEmpty());
        way.comeBack();
        EXPECT_TRUE(window.isVisible());
        EXPECT_EQ(tied, (QList<SkinnedWindow*>{about, popup}));
        EXPECT_TRUE(about->isVisible());
        EXPECT_FALSE(about->isMinimized());
        EXPECT_EQ(about->windowHandle()->transientParent(), window.windowHandle());
    }

    // Closed with its OK: it stays away when the window comes back, and the about entry opens it again.
    about->okButton()->click();
    EXPECT_FALSE(about->isVisible());
    window.closeAction()->trigger();
    tied.clear();
    window.openAction()->trigger();
    EXPECT_EQ(tied, QList<SkinnedWindow*>{popup});
    EXPECT_FALSE(about->isVisible());
    window.aboutButton()->click();
    EXPECT_TRUE(about->isVisible());
}

TEST_F(ShellEvents, MailGoesOutOnlyUnderItsSwitch)
{
    testsupport::SmtpTestServer server;
    START_SMTP(server, QStringList());
    StartEmulator();
    MAIL_INFO mail = LocalMail(server.port(), QStringLiteral("admin@test"));
    g_VXRaidAPI.SetMailSettings(mail);
    VXRaidMgrDlg window(nullptr);
    // The client destroys itself after its QUIT: the test ends only once it has, or the client
    // would outlive the test (and the server it talks to). The window tells no mail that went out.
    int reported = 0;
    QPointer<const Smtp> client;
    g_VXRaidAPI.SetMailResultHandler([&reported, &client](MailOutcome, const QString&) {
        ++reported;
        client = g_VXRaidAPI.MailBeingReported();
    });

    // Switch 11 ("A new RAID is created") off: nothing leaves.
    window.ShowControllerEvent(kEventVolumeCreated, 0, 0, 0);
    // Switch 7 ("Disk unplugged") on: the unplug of a member is mailed.
    mail.eventEnabled[7] = 1;
    g_VXRaidAPI.SetMailSettings(mail);
    window.ShowControllerEvent(kEventMemberOutBroken, 0, 0, 1);
    // The entry as it was logged: the event log page takes it from the model as the wait below
    // runs the event loop.
    ASSERT_FALSE(g_VXRaidAPI.newEvents.isEmpty());
    const EVENT_LOG_ENTRY logged = g_VXRaidAPI.newEvents.last();
    const QJsonObject received = server.WaitForMail(20000);
    ASSERT_FALSE(received.isEmpty());
    const QByteArray data = QByteArray::fromBase64(received.value(QStringLiteral("data")).toString().toLatin1());
    QString text;
    QString english;
    CVXRaidAPI::FormatEventText(logged, text, english);
    EXPECT_TRUE(data.contains("Error:"));
    EXPECT_TRUE(QString::fromUtf8(data).contains(english.left(20)));
    EXPECT_EQ(received.value(QStringLiteral("rcpt_tos")).toArray().size(), 1);
    EXPECT_TRUE(QTest::qWaitFor([&reported] { return reported > 0; }, 20000));
    EXPECT_EQ(reported, 1);
    EXPECT_TRUE(QTest::qWaitFor([&client] { return client.isNull(); }, 20000));
}

TEST_F(ShellEvents, AMailThatFailsIsToldToTheUser)
{
    QStringList told;
    CollectMailNotices(&told);
    StartEmulator();
    quint16 port = 0;
    ASSERT_NO_FATAL_FAILURE(PortNobodyListensOn(&port));
    MAIL_INFO mail = LocalMail(port, QStringLiteral("admin@test"));
    mail.eventEnabled[11] = 1;
    g_VXRaidAPI.SetMailSettings(mail);
    VXRaidMgrDlg window(nullptr);
    window.ShowControllerEvent(kEventVolumeCreated, 0, 0, 0);
    QElapsedTimer timer;
    timer.start();
    while (told.isEmpty() && timer.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_EQ(told.size(), 1);
    // What went wrong, in its own words: no reply came, so none is called unexpected.
    EXPECT_TRUE(told[0].contains(QStringLiteral("could not be reached"))) << told[0].toStdString();
    EXPECT_FALSE(told[0].contains(QStringLiteral("Unexpected reply"))) << told[0].toStdString();
    // Where it went: the server and the port, before the reason.
    EXPECT_TRUE(told[0].contains(QStringLiteral("\nMail through 127.0.0.1:%1 failed: The SMTP server").arg(port)))
        << told[0].toStdString();
    // The event log keeps the events of its table only: the event's line, and no line of the mail.
    QList<EVENT_LOG_ENTRY> logged;
    int skipped = -1;
    ASSERT_TRUE(CVXRaidAPI::ReadEventLogFile(g_VXRaidAPI.EventLogPath(), &logged, &skipped));
    EXPECT_EQ(skipped, 0);
    ASSERT_EQ(logged.size(), 1);
    EXPECT_EQ(logged[0].code, kEventVolumeCreated);
    // The event log page shows the event's row alone.
    EXPECT_EQ(window.eventLogPage()->rowCount(), 1);
}

// The window the user sees on top is the one the keys answer. Two event windows, then the warning
// of a mail that failed: it comes under them and takes no focus; Return (or Escape) closes the
// event window on top, then the one under it, then the warning, in the order the user sees them.
TEST_F(ShellEvents, TheKeysAnswerTheNoticeTheUserSeesOnTop)
{
    StartEmulator();
    quint16 port = 0;
    ASSERT_NO_FATAL_FAILURE(PortNobodyListensOn(&port));
    MAIL_INFO mail = LocalMail(port, QStringLiteral("admin@test"));
    mail.eventEnabled[11] = 1;
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        SCOPED_TRACE(key == Qt::Key_Return ? "Return" : "Escape");
        g_VXRaidAPI.SetMailSettings(MAIL_INFO());
        VXRaidMgrDlg window(nullptr);
        window.setVisible(true);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.ShowControllerEvent(kEventMemberOutDegraded, 0, 0, 1);
        // The second event is mailed, and its mail fails.
        g_VXRaidAPI.SetMailSettings(mail);
        window.ShowControllerEvent(kEventVolumeCreated, 0, 0, 0);
        const QList<MessageWindow*> popups = window.findChildren<MessageWindow*>(Qt::FindDirectChildrenOnly);
        ASSERT_EQ(popups.size(), 2);
        QPointer<MessageWindow> first = popups[0];
        QPointer<MessageWindow> second = popups[1];
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == second; }, 5000));
        EXPECT_EQ(window.topNotice(), second.data());

        ASSERT_TRUE(QTest::qWaitFor([&] { return window.mailNoticeBox() != nullptr; }, 20000));
        QPointer<MailNoticeBox> box = window.mailNoticeBox();
        EXPECT_TRUE(box->testAttribute(Qt::WA_ShowWithoutActivating));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
        EXPECT_TRUE(box->summaryLabel()->text().contains(QStringLiteral("Mail through 127.0.0.1:%1 failed:").arg(port)))
            << box->summaryLabel()->text().toStdString();
        // Whatever focus the warning got as it came, the keys stay with the window over it.
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == second; }, 5000));
        EXPECT_EQ(window.topNotice(), second.data());

        // A key as the keyboard sends it: to the focus of the active window.
        auto press = [key] {
            QWidget* to = QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : QApplication::activeWindow();
            ASSERT_NE(to, nullptr);
            QTest::keyClick(to, key);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        };
        press();
        EXPECT_TRUE(second.isNull());
        ASSERT_FALSE(first.isNull());
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == first; }, 5000));
        EXPECT_FALSE(box.isNull());
        press();
        EXPECT_TRUE(first.isNull());
        ASSERT_FALSE(box.isNull());
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == box; }, 5000));
        EXPECT_EQ(window.topNotice(), box.data());
        EXPECT_FALSE(window.mailNoticeText().isEmpty());
        press();
        EXPECT_TRUE(QTest::qWaitFor([&] { return box.isNull(); }, 5000));
        EXPECT_TRUE(window.mailNoticeText().isEmpty());
        EXPECT_EQ(window.topNotice(), nullptr);
    }
}

// A message box of a page and an event window: the one that came last is on top and has the
// keys; an event window that comes over an open box is modal over it, so the box (which blocks
// the main window and what is not modal) takes no keys meanwhile; whichever is closed, the keys
// go to the other. The mail warning takes the focus neither from the box nor from the page.
TEST_F(ShellEvents, AMessageBoxAndAnEventWindowHandTheKeysToEachOther)
{
    StartEmulator();
    VXRaidMgrDlg window(nullptr);
    window.setVisible(true);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto openBox = [&window] {
        // As the pages open their boxes: window-modal, not blocking.
        auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("E-mail"), QStringLiteral("Applied."),
                                    QMessageBox::Ok, window.emailPage());
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
        return QPointer<QMessageBox>(box);
    };
    auto press = [] {
        QWidget* to = QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : QApplication::activeWindow();
        ASSERT_NE(to, nullptr);
        QTest::keyClick(to, Qt::Key_Return);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    auto lastPopUp = [&window] {
        const QList<MessageWindow*> popups = window.findChildren<MessageWindow*>(Qt::FindDirectChildrenOnly);
        return popups.isEmpty() ? QPointer<MessageWindow>() : QPointer<MessageWindow>(popups.last());
    };

    // The box first, then the event window over it.
    QPointer<QMessageBox> box = openBox();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == box; }, 5000));
    EXPECT_EQ(window.topNotice(), box.data());
    window.ShowControllerEvent(kEventMemberOutDegraded, 0, 0, 1);
    QPointer<MessageWindow> popup = lastPopUp();
    ASSERT_FALSE(popup.isNull());
    EXPECT_EQ(popup->windowModality(), Qt::WindowModal);
    EXPECT_EQ(window.topNotice(), popup.data());
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == popup; }, 5000));
    press();
    EXPECT_TRUE(popup.isNull());
    ASSERT_FALSE(box.isNull()) << "the Return closed the event window only";
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == box; }, 5000));
    EXPECT_EQ(window.topNotice(), box.data());

    // A mail warning while the box is open: it comes beside the box and takes no focus.
    window.ShowMailFailure(QStringLiteral("Mail of the event"), QStringLiteral("Mail through 127.0.0.1:25 failed"));
    QPointer<MailNoticeBox> warning = window.mailNoticeBox();
    ASSERT_FALSE(warning.isNull());
    EXPECT_TRUE(warning->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_FALSE(warning->frameGeometry().intersects(box->frameGeometry()));
    // The box placed anew after the warning came (a window manager's placement learnt late): the
    // warning goes beside it again.
    box->move(warning->frameGeometry().center() - QPoint(box->width() / 2, box->height() / 2));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !warning->frameGeometry().intersects(box->frameGeometry()); }, 5000))
        << "the warning stays over the box that moved onto it";
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), box.data());
    press();
    EXPECT_TRUE(QTest::qWaitFor([&] { return box.isNull(); }, 5000));
    // Closed, the box hands the keys to the notice that waits.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == warning; }, 5000));
    press();
    EXPECT_TRUE(QTest::qWaitFor([&] { return warning.isNull(); }, 5000));

    // The event window first, then a box over it: the box has the keys, then the window again.
    window.ShowControllerEvent(kEventMemberOutDegraded, 0, 0, 1);
    popup = lastPopUp();
    ASSERT_FALSE(popup.isNull());
    EXPECT_EQ(popup->windowModality(), Qt::NonModal) << "no box was open: the event window blocks nothing";
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == popup; }, 5000));
    box = openBox();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == box; }, 5000));
    EXPECT_EQ(window.topNotice(), box.data());
    press();
    EXPECT_TRUE(QTest::qWaitFor([&] { return box.isNull(); }, 5000));
    ASSERT_FALSE(popup.isNull());
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == popup; }, 5000));
    press();
    EXPECT_TRUE(popup.isNull());
}

// A mail warning that comes while the user types on a page of the main window asks to be shown
// without the focus (the window manager keeps it where it is; scripts/stacking-check.sh shows it
// under X), and once the user has gone to it, it answers a key pressed anew, never the repeats of
// one held down since before.
TEST_F(ShellEvents, AMailWarningComesWithoutTheFocusAndAnswersNoRepeat)
{
    StartEmulator();
    VXRaidMgrDlg window(nullptr);
    window.setVisible(true);
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    window.ShowMailFailure(QStringLiteral("Mail of the event"), QStringLiteral("Mail through 127.0.0.1:25 failed"));
    QPointer<MailNoticeBox> warning = window.mailNoticeBox();
    ASSERT_FALSE(warning.isNull());
    EXPECT_TRUE(warning->testAttribute(Qt::WA_ShowWithoutActivating));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(warning));
    EXPECT_EQ(window.topNotice(), warning.data());
    QApplication::setActiveWindow(warning);
    ASSERT_TRUE(QTest::qWaitForWindowActive(warning));
    for (QWidget* to : {static_cast<QWidget*>(warning->okButton()), static_cast<QWidget*>(warning.data())}) {
        for (int key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape, Qt::Key_Space}) {
            QKeyEvent repeat(QEvent::KeyPress, key, Qt::NoModifier, QString(), /*autorep=*/true);
            QApplication::sendEvent(to, &repeat);
        }
    }
    QCoreApplication::processEvents();
    ASSERT_FALSE(warning.isNull());
    EXPECT_TRUE(warning->isVisible()) << "a repeat closed it";
    QTest::keyClick(warning->okButton(), Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return warning.isNull(); }, 5000));
}

// A disk that holds members of two volumes is pulled, and later put back: each volume's change
// is told in its own window, log line and mail, in volume order, through the monitor's cycle.
TEST_F(ShellEvents, ADiskOfTwoVolumesIsToldForEachVolume)
{
    sim::Scenario scenario = sim::DefaultDemoScenario();
    sim::Controller& c = scenario.controllers[0];
    c.ports[4].spareOf = -1;  // no spare takes over meanwhile
    c.extra["rebuildMs"] = 600000;
    // The RAID 5 keeps the first half of its disks (slot A); a RAID 1 takes the second half of the
    // disks on ports 1 and 2 (slot B).
    const uint32_t half = c.volumes[0].members[0].size / 2;
    for (sim::VolumeMember& m : c.volumes[0].members)
        m.size = half;
    c.volumes[0].capacityUnits = 3 * half;
    sim::Volume& mirror = c.volumes[1];
    mirror.inUse = 1;
    mirror.name = "Mirror";
    mirror.tag = "KRC20261203101010A02";
    mirror.level = 1;
    mirror.state = sim::kNormal;
    mirror.capacityUnits = half;
    mirror.members = {sim::VolumeMember{1, 1, half, half, true}, sim::VolumeMember{2, 1, half, half, true}};
    StartEmulator(scenario);
    VXRaidMgrDlg window(nullptr);
    ASSERT_TRUE(window.monitor().RunCycle());  // settles the first derivation
    QCoreApplication::processEvents();
    const int before = LoggedEvents().size();
    const int popups = window.findChildren<MessageWindow*>().size();
    // The drives changed: a rescan first, then the derivation. The event log page takes the new
    // entries, so the log file tells what was logged.
    auto cyclesUntilLogged = [&window, before](int count) {
        for (int i = 0; i < 5 && LoggedEvents().size() < before + count; ++i) {
            ASSERT_TRUE(window.monitor().RunCycle());
            QCoreApplication::processEvents();
        }
    };
    auto told = [before](int from) {
        std::vector<std::string> out;
        const QList<EVENT_LOG_ENTRY> logged = LoggedEvents();
        for (int i = before + from; i < logged.size(); ++i)
            out.push_back(std::to_string(logged[i].code) + " " + logged[i].module.toStdString() + " disk " +
                          std::to_string(logged[i].diskIndex));
        return out;
    };
    auto as = [](int code, const QString& module) {
        return std::to_string(code) + " " + module.toStdString() + " disk 2";
    };
    using Told = std::vector<std::string>;
    const QString raid5 = QStringLiteral("Volume 1 (KRC20261201093015A01)");
    const QString raid1 = QStringLiteral("Mirror (KRC20261203101010A02)");

    std::string error;
    ASSERT_TRUE(sim::ApplyChange(*emulator_, [](sim::Scenario& s, std::string* e) { return sim::PullDisk(s, 0, 2, e); },
                                 &error))
        << error;
    cyclesUntilLogged(2);
    {
        QReadLocker lock(&snapshotLock);
        EXPECT_EQ(g_VXRaidAPI.controllerBlocks[0].controllerInfo.volumes[0].state, kVolumeDegraded);
        EXPECT_EQ(g_VXRaidAPI.controllerBlocks[0].controllerInfo.volumes[1].state, kVolumeDegraded);
    }
    EXPECT_EQ(told(0), (Told{as(kEventMemberOutDegraded, raid5), as(kEventMemberOutDegraded, raid1)}));
    const QList<MessageWindow*> windows = window.findChildren<MessageWindow*>();
    ASSERT_EQ(windows.size(), popups + 2);
    EXPECT_TRUE(windows[popups]->text().contains(QStringLiteral("Volume 1"))) << windows[popups]->text().toStdString();
    EXPECT_TRUE(windows[popups + 1]->text().contains(QStringLiteral("Mirror"))) << windows[popups + 1]->text().toStdString();

    // Back in its port: both volumes rebuild onto it, and each is told.
    ASSERT_TRUE(sim::ApplyChange(*emulator_, [](sim::Scenario& s, std::string* e) { return sim::InsertDisk(s, 0, 2, nullptr, e); },
                                 &error))
        << error;
    cyclesUntilLogged(4);
    EXPECT_EQ(told(2), (Told{as(kEventMemberInRebuilding, raid5), as(kEventMemberInRebuilding, raid1)}));
}

// Two mail outcomes in a row: the second is added to the notice the user has not read yet, never
// put in its place; each names the event whose mail it was; the same outcome again names the
// further mail and tells the outcome once; once read, the next notice starts afresh.
TEST_F(ShellEvents, AMailNoticeIsNotReplacedBeforeItIsRead)
{
    testsupport::SmtpTestServer server;
    START_SMTP(server, (QStringList{QStringLiteral("--reject-rcpt"), QStringLiteral("gone@test")}));
    QStringList told;
    CollectMailNotices(&told);
    StartEmulator();
    quint16 nobody = 0;
    ASSERT_NO_FATAL_FAILURE(PortNobodyListensOn(&nobody));
    MAIL_INFO mail = LocalMail(server.port(), QStringLiteral("admin@test;gone@test"));
    mail.eventEnabled[11] = 1;
    g_VXRaidAPI.SetMailSettings(mail);
    VXRaidMgrDlg window(nullptr);
    g_VXRaidAPI.SetMailSettings(mail);
    auto waitForNotices = [&told](int n) {
        QElapsedTimer timer;
        timer.start();
        while (told.size() < n && timer.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        return told.size() == n;
    };

    window.ShowControllerEvent(kEventVolumeCreated, 0, 0, 0);
    // The event as it was logged (the event log page takes it from the list once it is shown).
    const EVENT_LOG_ENTRY created = g_VXRaidAPI.newEvents.last();
    ASSERT_TRUE(waitForNotices(1));
    const QString partly = told[0];
    EXPECT_TRUE(partly.contains(QStringLiteral("gone@test: 550 5.1.1 No such user here"))) << partly.toStdString();
    // Named by its event: the event's time and text.
    QString eventText;
    QString english;
    CVXRaidAPI::FormatEventText(created, eventText, english);
    EXPECT_TRUE(partly.startsWith(VXRaidMgrDlg::MailName(created.dateTime, eventText) + QLatin1Char('\n')))
        << partly.toStdString();

    mail.serverPort = nobody;
    g_VXRaidAPI.SetMailSettings(mail);
    window.ShowControllerEvent(kEventVolumeCreated, 0, 0, 0);
    ASSERT_TRUE(waitForNotices(2));
    // The refused address is still there, the newer outcome after it.
    EXPECT_TRUE(told[1].startsWith(partly + QStringLiteral("\n\n"))) << told[1].toStdString();
    const QString unreachable = told[1].mid(partly.size() + 2);
    EXPECT_TRUE(unreachable.contains(QStringLiteral("could not be reached"))) << told[1].toStdString();
    EXPECT_TRUE(unreachable.startsWith(QStringLiteral("Mail of the event at "))) << told[1].toStdString();
    EXPECT_EQ(window.mailNoticeText(), told[1]);

    window.ShowControllerEvent(kEventVolumeCreated, 0, 0, 0);
    ASSERT_TRUE(waitForNotices(3));
    // The same outcome again: both mails named, the outcome once.
    EXPECT_TRUE(told[2].startsWith(partly + QStringLiteral("\n\n"))) << told[2].toStdString();
    EXPECT_EQ(told[2].count(QStringLiteral("Mail of the event at ")), 3) << told[2].toStdString();
    EXPECT_EQ(told[2].count(QStringLiteral("could not be reached")), 1) << told[2].toStdString();
    EXPECT_TRUE(told[2].endsWith(unreachable.mid(unreachable.indexOf(QLatin1Char('\n'))))) << told[2].toStdString();

    window.MailNoticesRead();
    EXPECT_TRUE(window.mailNoticeText().isEmpty());
    window.ShowControllerEvent(kEventVolumeCreated, 0, 0, 0);
    ASSERT_TRUE(waitForNotices(4));
    EXPECT_EQ(told[3].count(QStringLiteral("Mail of the event at ")), 1) << told[3].toStdString();
    EXPECT_TRUE(told[3].contains(QStringLiteral("could not be reached"))) << told[3].toStdString();
    EXPECT_FALSE(told[3].contains(QStringLiteral("gone@test"))) << told[3].toStdString();
}

// The mail warning itself, as the window shows it: twenty outcomes that all differ (a server that
// names a new queue id in each refusal, with a reply longer than any screen is wide) leave it on
// the screen with its OK button in reach, on the headless screen and on small ones; the first and
// the last outcome can be read, each with its mail; it blocks nothing, and its OK ends it.
// The mail warning while mails keep failing: each new outcome leaves the reader's place (the line
// at the top of the view) and selection as they were, also once the earliest outcomes are counted
// by event in place of being listed; a reader at the end stays with the newest. What it holds is
// bounded, and its text is the same as a warning opened on all of them at once would show.
TEST_F(ShellEvents, TheMailWarningKeepsTheReadersPlaceAndBoundsWhatItHolds)
{
    StartEmulator();
    VXRaidMgrDlg window(nullptr);
    window.setVisible(true);
    const QDateTime when(QDate(2026, 12, 16), QTime(18, 0));
    int next = 0;
    MailNoticeLog expected;
    // Runs of the same outcome (a server that stays down) between outcomes of their own, over
    // three events.
    auto add = [&] {
        const int i = next++;
        const QString event = QStringLiteral("Disk %1 of controller 1 was unplugged").arg(i % 3);
        const QString mail = VXRaidMgrDlg::MailName(when.addSecs(i), event);
        const QString detail = QStringLiteral("Unexpected reply from SMTP server:\r\n\r\n451 queue id Q%1 deferred").arg(i / 3);
        window.ShowMailFailure(mail, detail, event);
        expected.Add({mail, detail, event});
    };
    const int start = static_cast<int>(MailNoticeLog::kKeptInFull) - 10;
    for (int i = 0; i < start; ++i)
        add();
    MailNoticeBox* box = window.mailNoticeBox();
    ASSERT_NE(box, nullptr);
    QPlainTextEdit* details = box->detailsBox();
    QScrollBar* bar = details->verticalScrollBar();
    QCoreApplication::processEvents();
    ASSERT_GT(bar->maximum(), 20);
    EXPECT_EQ(bar->value(), bar->maximum());
    auto topLine = [details] { return details->cursorForPosition(QPoint(1, 1)).block().text(); };

    // A reader in the middle, with a mail's line selected.
    bar->setValue(bar->maximum() / 2);
    QTextCursor selection(details->document()->findBlockByNumber(details->document()->blockCount() / 2 + 3));
    selection.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    details->setTextCursor(selection);
    const QString selected = details->textCursor().selectedText();
    ASSERT_FALSE(selected.isEmpty());
    const QString top = topLine();
    const int value = bar->value();

    struct Stage {
        const char* what;
        int outcomes;
    } stages[] = {{"outcomes added at the end", 7},
                  {"the earliest ones counted by event from now on", 40},
                  {"further ones while the earliest are counted", 40}};
    for (const Stage& stage : stages) {
        SCOPED_TRACE(stage.what);
        for (int i = 0; i < stage.outcomes; ++i)
            add();
        QCoreApplication::processEvents();
        EXPECT_EQ(details->textCursor().selectedText(), selected);
        if (expected.OlderCounts().isEmpty()) {
            EXPECT_EQ(bar->value(), value);
        }
        EXPECT_EQ(topLine(), top);
        EXPECT_EQ(details->toPlainText(), MailNoticeBox::DetailsText(expected));
        // The text the box writes keeps no history of its edits: it would grow without bound.
        EXPECT_EQ(details->document()->availableUndoSteps(), 0);
    }
    EXPECT_EQ(expected.Kept().size(), MailNoticeLog::kKeptInFull);
    EXPECT_EQ(expected.Count(), next);
    ASSERT_EQ(expected.OlderCounts().size(), 3);
    qsizetype counted = 0;
    for (const MailNoticeLog::Older& older : expected.OlderCounts())
        counted += older.count;
    EXPECT_EQ(counted, next - MailNoticeLog::kKeptInFull);
    EXPECT_TRUE(details->toPlainText().startsWith(MailNoticeLog::OlderLine(expected.OlderCounts().first())));
    EXPECT_EQ(window.mailNoticeText(), MailNoticeBox::DetailsText(expected));
    EXPECT_TRUE(box->summaryLabel()->text().contains(QString::number(next))) << box->summaryLabel()->text().toStdString();

    // A reader at the end stays with the newest.
    bar->setValue(bar->maximum());
    add();
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_EQ(details->toPlainText(), MailNoticeBox::DetailsText(expected));
}

TEST_F(ShellEvents, TheMailWarningKeepsToTheScreenWhateverComes)
{
    StartEmulator();
    VXRaidMgrDlg window(nullptr);
    window.setVisible(true);
    auto outcome = [](int i) {
        return QStringLiteral("Unexpected reply from SMTP server:\n\n554 5.7.1 queue id Q%1%2 rejected")
            .arg(i, 4, 10, QLatin1Char('0'))
            .arg(QString(300, QLatin1Char('x')));
    };
    const QDateTime when(QDate(2026, 12, 16), QTime(18, 0));
    for (int i = 0; i < 20; ++i)
        window.ShowMailFailure(VXRaidMgrDlg::MailName(when.addSecs(i), QStringLiteral("Event %1").arg(i)), outcome(i));
    MailNoticeBox* box = window.mailNoticeBox();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->windowModality(), Qt::NonModal);
    EXPECT_EQ(window.findChildren<MailNoticeBox*>().size(), 1);

    const QString details = box->detailsBox()->toPlainText();
    for (int i : {0, 19}) {
        EXPECT_TRUE(details.contains(outcome(i))) << i;
        EXPECT_TRUE(details.contains(VXRaidMgrDlg::MailName(when.addSecs(i), QStringLiteral("Event %1").arg(i)))) << i;
    }
    EXPECT_TRUE(box->summaryLabel()->text().contains(QStringLiteral("Event 19"))) << box->summaryLabel()->text().toStdString();

    auto fits = [box](const QRect& screen) {
        const QRect frame = box->frameGeometry();
        EXPECT_TRUE(screen.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                                            << frame.height();
        const QRect ok(box->okButton()->mapToGlobal(QPoint(0, 0)), box->okButton()->size());
        EXPECT_TRUE(screen.contains(ok)) << ok.x() << "," << ok.y();
        EXPECT_TRUE(box->okButton()->isVisible());
        // Every line of the short part fits its label.
        const QFontMetrics metrics(box->summaryLabel()->font());
        for (const QString& line : box->summaryLabel()->text().split(QLatin1Char('\n')))
            EXPECT_LE(metrics.horizontalAdvance(line), box->summaryLabel()->width()) << line.toStdString();
    };
    QCoreApplication::processEvents();
    {
        SCOPED_TRACE("the headless screen");
        fits(window.screen()->availableGeometry());

    }
    for (const QRect& small : {QRect(0, 0, 640, 480), QRect(0, 0, 800, 600), QRect(100, 50, 320, 240)}) {
        SCOPED_TRACE(std::to_string(small.width()) + "x" + std::to_string(small.height()));
        box->FitInto(small);
        QCoreApplication::processEvents();
        fits(small);

    }

    // The main window can still be used while the warning is open.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    QPointer<MailNoticeBox> open = box;
    box->okButton()->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(open.isNull());
    EXPECT_TRUE(window.mailNoticeText().isEmpty());
}

}  // namespace
