// The program's ways out while a flash runs: the tray menu's Quit, the close button (without a
// tray) and the quit event of a session's end wait until the flash has ended and its result is
// shown, tell the user so, and then end the program; without a flash they end it at once.
#include "shell_fixture.h"

#include <QEvent>
#include <QLineEdit>
#include <QSignalSpy>

#include <cstring>

#include "FirmwarePage.h"
#include "ManagerPresence.h"
#include "flash_gate.h"
#include "SkinButton.h"
#include "page_dialogs_recorder.h"
#include "platform/manager_presence.h"
#include "sim/operations.h"
#include "tests/support/firmware_image.h"
#include "transport/firmware.h"

namespace {

// Counts the quit events that get through to the application.
class QuitWatcher : public QObject {
public:
    int quits = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Quit && watched == QCoreApplication::instance()) {
            ++quits;
            return true;  // the test's application does not end
        }
        return false;
    }
};

class QuitDuringFlashTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        platform::SetManagerRuntimeFolder(runtime_.filePath(QStringLiteral("quillon")).toStdString());
        platform::RefuseNewFlashes(false);
        g_VXRaidAPI.SetFirmwareUpdating(false);
        QCoreApplication::instance()->installEventFilter(&watcher_);
    }
    void TearDown() override
    {
        QCoreApplication::instance()->removeEventFilter(&watcher_);
        platform::SetManagerRuntimeFolder("");
        platform::RefuseNewFlashes(false);
        g_VXRaidAPI.SetFirmwareUpdating(false);
        ShellTest::TearDown();
    }

    QString ImageFile(size_t size)
    {
        const sim::Scenario s = emulator_->GetScenario();
        std::vector<uint8_t> image =
            testsupport::FirmwareImage(size, s.controllers[0].chipVersion, s.controllers[0].featureWord);
        QReadLocker lock(&snapshotLock);
        std::memcpy(image.data() + kFirmwareProductOffset, g_VXRaidAPI.controllerBlocks[0].properties.product, 32);
        const QString path = appDir_.filePath(QStringLiteral("fw.bin"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(reinterpret_cast<const char*>(image.data()), static_cast<qint64>(image.size()));
        return path;
    }

    // Starts a flash on the window's firmware page, lets `quit` ask for the end, and follows it.
    // ownNotice false: the program's notice, a box through the pages' seam.
    void QuitDuringAFlash(VXRaidMgrDlg& window, const std::function<void()>& quit, bool ownNotice = true)
    {
        PageDialogsRecorder dialogs;
        int notices = 0;
        int quits = 0;
        ManagerPresence presence([&quits] { ++quits; });
        presence.SetRetryIntervalMs(0);
        if (ownNotice) {
            presence.SetDeferredQuitNotice([&notices] { ++notices; });
        } else {
            presence.SetDeferredQuitNotice(nullptr);
            dialogs.answerOpenAtOnce = false;  // the notice stays open, as on screen
        }
        presence.GuardApplicationQuit();
        auto noticeCount = [&] {
            if (ownNotice)
                return notices;
            int n = 0;
            for (const PageDialogsRecorder::Box& box : dialogs.boxes)
                n += box.text == ManagerPresence::DeferredQuitText() ? 1 : 0;
            return n;
        };

        FirmwarePage* page = window.firmwarePage();
        QSignalSpy finished(&page->worker(), &FirmwareThread::UpdateFinish);
        page->pathEdit()->setText(ImageFile(4000));
        auto gate = std::make_shared<FlashGate>([] { return platform::FlashInProgress(); });
        const auto previous = platform::CurrentTimeSource();
        platform::SetTimeSource(gate);
        page->slotUpdate();
        ASSERT_TRUE(g_VXRaidAPI.IsFirmwareUpdating());
        const bool began = gate->WaitUntilHeld();
        if (!began)
            gate->Open();
        ASSERT_TRUE(began);

        quit();
        EXPECT_EQ(quits, 0);
        EXPECT_EQ(watcher_.quits, 0);
        EXPECT_TRUE(presence.QuitPending());
        EXPECT_EQ(noticeCount(), 1);
        // Asked again: still one notice.
        quit();
        EXPECT_EQ(noticeCount(), 1);
        // No new flash starts from now on; the one that began goes on.
        EXPECT_TRUE(platform::NewFlashesRefused());
        gate->Open();

        ASSERT_TRUE(finished.count() == 1 || finished.wait(30000));
        EXPECT_EQ(finished.at(0).at(0).toInt(), kFirmwareOk);
        QCoreApplication::processEvents();
        if (!ownNotice) {
            // As the notice says: the end waits for the OK of the result box.
            for (int i = 0; i < 20; ++i)
                QCoreApplication::processEvents();
            EXPECT_EQ(quits, 0);
            EXPECT_TRUE(presence.QuitPending());
        }
        // The result box is answered; the open notice does not hold the end.
        while (!dialogs.pending.empty())
            dialogs.answerPending(QMessageBox::Ok);
        for (int i = 0; i < 50 && quits == 0; ++i)
            QCoreApplication::processEvents();
        // The result was shown, then the program ended.
        ASSERT_FALSE(dialogs.boxes.empty());
        EXPECT_EQ(dialogs.boxes.back().text, FirmwarePage::ResultText(kFirmwareOk));
        EXPECT_EQ(quits, 1);
        EXPECT_EQ(watcher_.quits, 0);
        EXPECT_FALSE(presence.QuitPending());
        EXPECT_EQ(GetFirmwareProgress(), 100);
        page->worker().wait();
        platform::SetTimeSource(previous);
    }

    QuitWatcher watcher_;
};

TEST_F(QuitDuringFlashTest, TrayQuitWaitsForTheFlash)
{
    StartEmulator();
    VXRaidMgrDlg window(nullptr);
    ASSERT_NE(window.quitAction(), nullptr);
    QuitDuringAFlash(window, [&window] { window.quitAction()->trigger(); });
}

TEST_F(QuitDuringFlashTest, CloseButtonWithoutATrayWaitsForTheFlash)
{
    trayAvailable_ = false;
    StartEmulator();
    VXRaidMgrDlg window(nullptr);
    ASSERT_TRUE(window.closeButtonQuits());
    QuitDuringAFlash(window, [&window] { window.closeButton()->click(); });
}

// The session manager ends a session with a quit event to the application.
TEST_F(QuitDuringFlashTest, TheQuitEventOfASessionsEndWaitsForTheFlash)
{
    StartEmulator();
    VXRaidMgrDlg window(nullptr);
    QuitDuringAFlash(
        window,
        [] {
            QEvent quit(QEvent::Quit);
            QCoreApplication::sendEvent(QCoreApplication::instance(), &quit);
        },
        false);
}

TEST_F(QuitDuringFlashTest, WithoutAFlashEveryQuitGoesThroughAtOnce)
{
    StartEmulator();
    VXRaidMgrDlg window(nullptr);
    int notices = 0;
    int quits = 0;
    ManagerPresence presence([&quits] { ++quits; });
    presence.SetDeferredQuitNotice([&notices] { ++notices; });
    presence.GuardApplicationQuit();
    window.quitAction()->trigger();
    EXPECT_EQ(quits, 1);
    QEvent quit(QEvent::Quit);
    QCoreApplication::sendEvent(QCoreApplication::instance(), &quit);
    EXPECT_EQ(watcher_.quits, 1);
    EXPECT_EQ(notices, 0);
    EXPECT_FALSE(presence.QuitPending());
}
}  // namespace
