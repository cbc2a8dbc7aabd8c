// The program's ways out while a flash runs: the tray menu's Quit and the close button (without a
// tray) wait until the flash has ended and its result was confirmed; SIGTERM and the quit event
// of a session's end wait only until the flash has ended and its result is logged. Each tells the
// user once that it waits, and then ends the program; without a flash they end it at once.
#include "shell_fixture.h"

#include <QEvent>
#include <QLineEdit>
#include <QSignalSpy>

#include <csignal>
#include <cstring>
#include <string>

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

// Collects what the program logs through Qt's message handler while it exists.
class LogCapture {
public:
    LogCapture()
    {
        s_lines = &lines_;
        s_previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& message) {
            if (s_lines != nullptr)
                *s_lines << message;
        });
    }
    ~LogCapture()
    {
        qInstallMessageHandler(s_previous);
        s_lines = nullptr;
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    [[nodiscard]] int Lines(const QString& start) const
    {
        int n = 0;
        for (const QString& line : lines_)
            n += line.startsWith(start) ? 1 : 0;
        return n;
    }
    [[nodiscard]] std::string All() const { return lines_.join(QLatin1Char('\n')).toStdString(); }

private:
    QStringList lines_;
    static inline QStringList* s_lines = nullptr;
    static inline QtMessageHandler s_previous = nullptr;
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
    // Every box stays open until the test answers it, as on screen. A termination ends the
    // program once the flash has ended and its result is logged, with the result box still open;
    // the user's quit waits for the OK of that box. ownNotice false: the program's notice, a box
    // through the pages' seam. terminateAfter: a SIGTERM comes while the user's quit waits for the
    // OK, and ends the program without it.
    void QuitDuringAFlash(VXRaidMgrDlg& window, const std::function<void()>& quit, bool termination,
                          bool ownNotice = true, bool terminateAfter = false)
    {
        PageDialogsRecorder dialogs;
        dialogs.answerOpenAtOnce = false;
        int notices = 0;
        int quits = 0;
        ManagerPresence presence([&quits] { ++quits; });
        std::string error;
        ASSERT_TRUE(presence.InstallTerminationHandler(error)) << error;
        presence.SetRetryIntervalMs(0);
        if (ownNotice)
            presence.SetDeferredQuitNotice([&notices] { ++notices; });
        else
            presence.SetDeferredQuitNotice(nullptr);
        presence.GuardApplicationQuit();
        const QString noticeText =
            termination ? ManagerPresence::DeferredTerminationText() : ManagerPresence::DeferredQuitText();
        auto noticeCount = [&] {
            if (ownNotice)
                return notices;
            int n = 0;
            for (const PageDialogsRecorder::Box& box : dialogs.boxes)
                n += box.text == noticeText ? 1 : 0;
            return n;
        };
        auto resultBoxes = [&dialogs, &window] {
            const QString result =
                FirmwarePage::ResultBoxText(kFirmwareOk, window.firmwarePage()->worker().BoardNameNow());
            int n = 0;
            for (const PageDialogsRecorder::Box& box : dialogs.boxes)
                n += box.text == result ? 1 : 0;
            return n;
        };
        LogCapture log;

        FirmwarePage* page = window.firmwarePage();
        QSignalSpy finished(&page->worker(), &FirmwareThread::Finished);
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
        ProcessEvents();  // a signal reaches the program through its socket
        EXPECT_EQ(quits, 0);
        EXPECT_EQ(watcher_.quits, 0);
        EXPECT_TRUE(presence.QuitPending());
        EXPECT_EQ(presence.TerminationPending(), termination);
        EXPECT_EQ(noticeCount(), 1);
        // Asked again: still one notice.
        quit();
        ProcessEvents();
        EXPECT_EQ(noticeCount(), 1);
        // No new flash starts from now on; the one that began goes on.
        EXPECT_TRUE(platform::NewFlashesRefused());
        EXPECT_LT(GetFirmwareProgress(), 100);
        gate->Open();

        // The spy is filled on the worker's thread: it is read once the worker has ended.
        ASSERT_TRUE(page->worker().wait(30000));
        ASSERT_EQ(finished.count(), 1);
        EXPECT_EQ(finished.at(0).at(0).value<RequestOutcome>().result, kFirmwareOk);
        ProcessEvents();
        // The result is shown and logged either way.
        EXPECT_EQ(resultBoxes(), 1);
        EXPECT_EQ(log.Lines(QStringLiteral("Firmware update of controller 1 (serial ")), 1) << log.All();
        EXPECT_EQ(GetFirmwareProgress(), 100);
        if (termination) {
            // Ended with the result box still open: nobody is asked for anything.
            EXPECT_EQ(quits, 1);
            EXPECT_FALSE(dialogs.pending.empty());
        } else {
            // As the notice says: the end waits for the OK of the result box.
            EXPECT_EQ(quits, 0);
            EXPECT_TRUE(presence.QuitPending());
            if (terminateAfter) {
                ASSERT_EQ(std::raise(SIGTERM), 0);
                ProcessEvents();
                EXPECT_EQ(quits, 1);
            }
            // The result box is answered; an open notice does not hold the end.
            while (!dialogs.pending.empty())
                dialogs.answerPending(QMessageBox::Ok);
            ProcessEvents();
        }
        EXPECT_EQ(quits, 1);
        EXPECT_EQ(watcher_.quits, 0);
        EXPECT_FALSE(presence.QuitPending());
        page->worker().wait();
        platform::SetTimeSource(previous);
    }

    static void ProcessEvents()
    {
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
    }

    QuitWatcher watcher_;
};

TEST_F(QuitDuringFlashTest, TrayQuitWaitsForTheFlashAndItsConfirmedResult)
{
    StartEmulator();
    VXRaidMgrDlg window(nullptr);
    ASSERT_NE(window.quitAction(), nullptr);
    QuitDuringAFlash(window, [&window] { window.quitAction()->trigger(); }, false);
}

TEST_F(QuitDuringFlashTest, CloseButtonWithoutATrayWaitsForTheFlashAndItsConfirmedResult)
{
    trayAvailable_ = false;
    StartEmulator();
    VXRaidMgrDlg window(nullptr);
    ASSERT_TRUE(window.closeButtonQuits());
    QuitDuringAFlash(window, [&window] { window.closeButton()->click(); }, false, false);
}

// The installer and a system shutdown end the program with SIGTERM: it ends as soon as the flash
// has ended and its result is logged, and no box holds it.
TEST_F(QuitDuringFlashTest, SigtermEndsTheProgramOnceTheFlashHasEndedWithoutWaitingForABox)
{
    StartEmulator();
    VXRaidMgrDlg window(nullptr);
    QuitDuringAFlash(window, [] { ASSERT_EQ(std::raise(SIGTERM), 0); }, true, false);
}

// The user's quit waits for the OK; a SIGTERM that comes meanwhile ends the program without it.
TEST_F(QuitDuringFlashTest, SigtermWhileTheTrayQuitWaitsForTheOkEndsTheProgram)
{
    StartEmulator();
    VXRaidMgrDlg window(nullptr);
    QuitDuringAFlash(window, [&window] { window.quitAction()->trigger(); }, false, true, true);
}

// The session manager ends a session with a quit event to the application: nobody is left to
// confirm the result either.
TEST_F(QuitDuringFlashTest, TheQuitEventOfASessionsEndWaitsForTheFlashButNotForABox)
{
    StartEmulator();
    VXRaidMgrDlg window(nullptr);
    QuitDuringAFlash(
        window,
        [] {
            QEvent quit(QEvent::Quit);
            QCoreApplication::sendEvent(QCoreApplication::instance(), &quit);
        },
        true, false);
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
