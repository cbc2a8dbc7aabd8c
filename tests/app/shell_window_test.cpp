// The main window: skin and layout, the buzzer button, the wiring order the pages rely on, the
// modes and tabs, the tray decision, the about box, the status line and the buzzer-off commands.
#include <QAction>
#include <QBitmap>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMovie>
#include <QPaintEvent>
#include <QScreen>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cstring>
#include <functional>

#include <gtest/gtest-spi.h>

#include "AboutWindow.h"
#include "MessageWindow.h"
#include "FirmwarePage.h"
#include "RaidDiskPage.h"
#include "ShapedButton.h"
#include "SkinButton.h"
#include "caption_fit.h"
#include "gui_thread_guard.h"
#include "shell_fixture.h"
#include "sim/state_changes.h"
#include "SkinPictures.h"
#include "ManagerPresence.h"
#include "tests/support/movie_files.h"

namespace {

class ShellWindow : public ShellTest {
protected:
    // The demo with the second controller's RAID 1 rebuilding.
    void StartWithARebuild()
    {
        sim::Scenario scenario = sim::DefaultDemoScenario();
        std::string error;
        ASSERT_TRUE(sim::DegradeVolume(scenario, 1, 0, 1, &error)) << error;
        ASSERT_TRUE(sim::StartRebuild(scenario, 1, 0, &error)) << error;
        StartEmulator(scenario);
    }
};

TEST_F(ShellWindow, TakesItsSizeAndOutlineFromTheSkin)
{
    StartEmulator();
    VXRaidMgrDlg window(nullptr);
    EXPECT_EQ(window.size(), window.skinPicture(0)->size());
    EXPECT_EQ(window.size(), QSize(796, 575));
    EXPECT_FALSE(window.mask().isEmpty());
    EXPECT_LT(window.mask().boundingRect().width() * window.mask().boundingRect().height() + 1,
              window.width() * window.height() + 2);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Stavenor"));
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::FramelessWindowHint));
    // Every picture of the table is there, the four trios that no button uses among them.
    for (int i = 0; i < VXRaidMgrDlg::kSkinPictureCount; ++i) {
        SCOPED_TRACE(window.skinPicturePath(i).toStdString());
        EXPECT_FALSE(window.skinPicture(i)->isNull());
    }
    EXPECT_EQ(window.skinPicturePath(18), QStringLiteral(":/Images/AdvRaidST_normal.bmp"));
    EXPECT_EQ(window.skinPicturePath(44), QStringLiteral(":/Images/Misc_rollover.bmp"));
    EXPECT_EQ(window.basicStack()->geometry(), QRect(QPoint(147, 94), window.skinPicture(2)->size()));
    EXPECT_EQ(window.closeButton()->geometry().topLeft(), QPoint(796 - 179, 11));
    EXPECT_EQ(window.tabButton(53)->geometry().topLeft(), QPoint(46, 250));
}

// The window's outline is the mask picture's: the region of its black pixels.
TEST_F(ShellWindow, OutlineIsTheMaskPicturesBlackPixels)
{
    StartEmulator();
    VXRaidMgrDlg window(nullptr);
    EXPECT_EQ(window.mask(), QRegion(QBitmap::fromPixmap(*window.skinPicture(1))));
    const QRegion tabOutline(QBitmap::fromPixmap(*window.skinPicture(51)));
    for (int id : {10, 11, 12, 51, 52, 53})
        EXPECT_EQ(window.tabButton(id)->mask(), tabOutline) << id;
}

// A new frame of the status animation is painted at once (no queued update of the window), and
// only in its label's rectangle.
TEST_F(ShellWindow, AnimationFramePaintsItsLabelAtOnce)
{
    StartEmulator();
    VXRaidMgrDlg window(nullptr);
    window.show();
    QCoreApplication::processEvents();
    QLabel* label = window.centerLabel();
    ASSERT_FALSE(label->isHidden());
    QMovie* movie = label->movie();
    ASSERT_NE(movie, nullptr);
    movie->setPaused(true);
    QCoreApplication::processEvents();

    struct PaintLog : QObject {
        QWidget* window = nullptr;
        QWidget* label = nullptr;
        int labelPaints = 0;
        QRegion windowRegion;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::Paint) {
                if (watched == label)
                    ++labelPaints;
                else if (watched == window)
                    windowRegion += static_cast<QPaintEvent*>(event)->region();
            }
            return false;
        }
    } log;
    log.window = &window;
    log.label = label;
    window.installEventFilter(&log);
    label->installEventFilter(&log);
    const int frame = movie->currentFrameNumber();
    ASSERT_TRUE(movie->jumpToNextFrame());
    EXPECT_NE(movie->currentFrameNumber(), frame);
    EXPECT_EQ(log.labelPaints, 1) << "painted without a pass of the event loop";
    EXPECT_TRUE(label->geometry().contains(log.windowRegion.boundingRect())) << "only the label's rectangle";
    QCoreApplication::processEvents();
    EXPECT_EQ(log.labelPaints, 1) << "and not again later";
    EXPECT_EQ(label->pixmap().toImage(), QImage()) << "the label shows the movie, not a picture of its own";
    window.removeEventFilter(&log);
    label->removeEventFilter(&log);
}

// The centre animation file of the program folder is played as its bytes allow, looked at anew at
// every start: a damaged one not at all (the window opens and works on), the supplied one with every
// frame kept, one with more frames than the budget holds one frame at a time, a canvas far beyond
// what the label shows not at all. The movie plays the bytes it was planned from, round after round:
// a file changed behind it changes nothing until the next start.
TEST_F(ShellWindow, AnimationFilesArePlayedWithinTheirBudget)
{
    StartEmulator();
    const QString center = QDir(appDir_.path()).filePath(QStringLiteral("center.gif"));
    QFile supplied(center);
    ASSERT_TRUE(supplied.open(QIODevice::ReadOnly));
    const QByteArray original = supplied.readAll();
    supplied.close();
    const QSize strip(164, 48);
    const int tooMany = static_cast<int>(skin::kMovieCacheBudgetBytes /
                                         (strip.width() * strip.height() * 4 + skin::kMovieFrameOverheadBytes)) + 1;
    const QByteArray hugeCanvas = movie_files::OnePixelFrames(QSize(4096, 4096), 2);
    struct Row {
        const char* name;
        QByteArray bytes;
        bool played;
        QMovie::CacheMode mode;
    };
    const Row rows[] = {
        {"damaged", original.left(10), false, QMovie::CacheNone},
        {"supplied", original, true, QMovie::CacheAll},
        {"more frames than the budget", movie_files::FramesOfSize(strip, tooMany), true, QMovie::CacheNone},
        {"250,000 one-pixel frames", movie_files::OnePixelFrames(QSize(1, 1), 250000), true, QMovie::CacheNone},
        {"no frame", movie_files::NoFrame(strip), false, QMovie::CacheNone},
        {"a 4096 x 4096 canvas of two one-pixel frames", hugeCanvas, false, QMovie::CacheNone},
        {"an empty screen the decoder widens", movie_files::FrameOffAnEmptyScreen(), false, QMovie::CacheNone},
        {"frames behind a control block of size 0", movie_files::ZeroSizedControlBlock(QSize(1000, 1000), 400), false,
         QMovie::CacheNone},
        {"codes of 4,091 pixels each", movie_files::LongRunCodes(QSize(256, 256), 1 << 20), false, QMovie::CacheNone},
        {"supplied again", original, true, QMovie::CacheAll},
    };
    ASSERT_TRUE(movie_files::Write(center, rows[0].bytes));
    VXRaidMgrDlg window(nullptr);
    window.show();
    QCoreApplication::processEvents();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (&row != &rows[0]) {
            ASSERT_TRUE(movie_files::Write(center, row.bytes));
            window.SetStatusAnimation(true, false);
            window.SetStatusAnimation(true, true);
        }
        QCoreApplication::processEvents();
        QLabel* label = window.centerLabel();
        EXPECT_FALSE(label->isHidden());
        QMovie* movie = label->movie();
        if (!row.played) {
            // Empty, also after a file that was played.
            EXPECT_TRUE(movie == nullptr || movie->currentPixmap().isNull());
            EXPECT_TRUE(label->pixmap().isNull());
        } else {
            ASSERT_NE(movie, nullptr);
            EXPECT_EQ(movie->state(), QMovie::Running);
            EXPECT_FALSE(movie->currentPixmap().isNull());
            EXPECT_EQ(movie->cacheMode(), row.mode);
            const int frame = movie->currentFrameNumber();
            ASSERT_TRUE(movie->jumpToNextFrame());
            EXPECT_NE(movie->currentFrameNumber(), frame);
        }
        // The window works on.
        window.slotShowEventLogPage();
        EXPECT_EQ(window.basicStack()->currentIndex(), 1);
        window.slotShowRaidDiskPage();
        EXPECT_EQ(window.basicStack()->currentIndex(), 0);
    }
    // The supplied movie plays on from its own bytes, past its last frame and round again, with the
    // file meanwhile replaced by one that is not played.
    ASSERT_TRUE(movie_files::Write(center, hugeCanvas));
    QMovie* movie = window.centerLabel()->movie();
    ASSERT_NE(movie, nullptr);
    const int frames = movie->frameCount();
    ASSERT_GT(frames, 4);
    const int start = movie->currentFrameNumber();
    for (int i = 0; i < frames; ++i)
        ASSERT_TRUE(movie->jumpToNextFrame()) << i;
    EXPECT_EQ(movie->currentFrameNumber(), start);
    EXPECT_EQ(movie->currentPixmap().size(), strip);
    EXPECT_EQ(movie->state(), QMovie::Running);
}

// A movie of more frames than the budget keeps with megabytes after its trailer: it is played from
// its bytes up to the trailer, one frame decoded at a time, round after round without an end.
TEST_F(ShellWindow, AnUncachedMovieIsPlayedUpToItsTrailerRoundAfterRound)
{
    StartEmulator();
    const QSize canvas(256, 256);
    const int frames = static_cast<int>(skin::kMovieCacheBudgetBytes /
                                        (canvas.width() * canvas.height() * 4 + skin::kMovieFrameOverheadBytes)) + 1;
    const QByteArray movieBytes = movie_files::OnePixelFrames(canvas, frames);
    ASSERT_TRUE(movie_files::Write(QDir(appDir_.path()).filePath(QStringLiteral("center.gif")),
                                   movieBytes + QByteArray(7 << 20, '\0')));
    VXRaidMgrDlg window(nullptr);
    window.show();
    QCoreApplication::processEvents();
    QMovie* movie = window.centerLabel()->movie();
    ASSERT_NE(movie, nullptr);
    EXPECT_EQ(movie->cacheMode(), QMovie::CacheNone);
    ASSERT_NE(movie->device(), nullptr);
    EXPECT_EQ(movie->device()->size(), movieBytes.size());
    QSignalSpy finished(movie, &QMovie::finished);
    const int start = movie->currentFrameNumber();
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        for (int i = 0; i < frames; ++i)
            ASSERT_TRUE(movie->jumpToNextFrame()) << i;
        EXPECT_EQ(movie->currentFrameNumber(), start);
        EXPECT_EQ(movie->state(), QMovie::Running);
    }
    EXPECT_TRUE(finished.isEmpty());
    EXPECT_EQ(movie->currentPixmap().size(), canvas);
}

// A branding picture of a huge canvas in a small file is missing: no window icon of 5600 x 5600
// (an X server refuses one that large), no title; the pictures of a sane size are shown.
TEST_F(ShellWindow, BrandingPictureFarLargerThanItsPlaceIsMissing)
{
    StartEmulator();
    {
        VXRaidMgrDlg window(nullptr);
        EXPECT_FALSE(window.windowIcon().isNull());
    }
    QImage huge(5600, 5600, QImage::Format_Mono);
    huge.fill(1);
    ASSERT_TRUE(huge.save(QDir(appDir_.path()).filePath(QStringLiteral("Raidlogo.png"))));
    ASSERT_LT(QFileInfo(QDir(appDir_.path()).filePath(QStringLiteral("Raidlogo.png"))).size(), 200 * 1024);
    VXRaidMgrDlg window(nullptr);
    EXPECT_TRUE(window.windowIcon().isNull());
}

TEST_F(ShellWindow, BuzzerButtonFollowsTheSelectedControllersCapability)
{
    StartEmulator();
    struct Row {
        const char* name;
        bool present;
        uint32_t caps0;
        bool shown;
    };
    const Row rows[] = {
        {"no controller", false, kCapBuzzer, false},
        {"controller without buzzer", true, kCapRaid0Raid1Large, false},
        {"controller with buzzer", true, kCapRaid0Raid1Large | kCapBuzzer, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        {
            QWriteLocker lock(&snapshotLock);
            g_VXRaidAPI.controllerBlocks[0].properties.capabilities = row.caps0;
            g_VXRaidAPI.controllerBlocks[1].properties.capabilities = kCapRaid0Raid1Large;
        }
        g_VXRaidAPI.SetControllerPresent(row.present);
        VXRaidMgrDlg window(nullptr);
        EXPECT_EQ(!window.buzzerButton()->isHidden(), row.shown);
        if (row.present) {
            // Selecting the second controller (no buzzer) hides it; a controller byte above 3
            // selects controller 0 again.
            window.slotUpdateSelectedInfo(QByteArray::fromHex("0101007f7f7f"));
            EXPECT_TRUE(window.buzzerButton()->isHidden());
            window.slotUpdateSelectedInfo(QByteArray::fromHex("01097f7f7f7f"));
            EXPECT_EQ(g_VXRaidAPI.nSelectedController, 0);
            EXPECT_EQ(!window.buzzerButton()->isHidden(), row.shown);
            // A key shorter than six bytes is no selection.
            window.slotUpdateSelectedInfo(QByteArray::fromHex("0101"));
            EXPECT_EQ(g_VXRaidAPI.nSelectedController, 0);
        }
    }
}

// Qt names no receiver of a pointer-to-member connection, so the order itself is the
// constructor's; here every page is reached exactly once and nothing more.
class ReceiverCount : public QObject {
public:
    static int Of(const QObject* sender, const char* signal)
    {
        // Named through this class, the protected member is reached on any QObject without
        // pretending that the sender is one of these.
        int (QObject::*receivers)(const char*) const = &ReceiverCount::receivers;
        return (sender->*receivers)(signal);
    }
};

TEST_F(ShellWindow, EveryPageHearsTheWindowOnce)
{
    StartEmulator();
    VXRaidMgrDlg window(nullptr);
    EXPECT_EQ(ReceiverCount::Of(&window, SIGNAL(InfoChanged())), 5);
    EXPECT_EQ(ReceiverCount::Of(&window, SIGNAL(CurrentControllerUnplugged(QByteArray))), 4);
    EXPECT_EQ(ReceiverCount::Of(&window, SIGNAL(EventLogChanged())), 1);
    EXPECT_EQ(ReceiverCount::Of(&window, SIGNAL(RaidMiscSettingChanged())), 0);
    EXPECT_EQ(ReceiverCount::Of(window.raidDiskPage(), SIGNAL(SelectedTreeItemChanged(QByteArray))), 4);
    EXPECT_EQ(ReceiverCount::Of(&window.monitor(), SIGNAL(controllerStateChanged(bool,KRC5X_EVENTINFO*,int))), 1);
    EXPECT_EQ(ReceiverCount::Of(&window.monitor(), SIGNAL(createSystemTrayIcon())), 0);
}

TEST_F(ShellWindow, ModesAndTabsRoundTrip)
{
    StartEmulator();
    VXRaidMgrDlg window(nullptr);
    window.show();
    QSignalSpy advInfo(&window, &VXRaidMgrDlg::AdvInfoWndStateChanged);
    EXPECT_EQ(window.currentMode(), VXRaidMgrDlg::kBasicMode);
    EXPECT_EQ(window.pressedBasicTab(), 10);
    EXPECT_EQ(window.pressedModeButton(), 100);
    EXPECT_TRUE(window.tabButton(10)->isPressed());
    EXPECT_TRUE(window.basicModeButton()->isPressed());

    QTest::mouseClick(window.tabButton(11), Qt::LeftButton);
    EXPECT_EQ(window.basicStack()->currentIndex(), 1);
    EXPECT_EQ(window.pressedBasicTab(), 11);
    EXPECT_FALSE(window.tabButton(10)->isPressed());
    ASSERT_EQ(advInfo.count(), 1);
    EXPECT_EQ(advInfo.takeFirst().at(0).toInt(), 3);

    QTest::mouseClick(window.advancedModeButton(), Qt::LeftButton);
    EXPECT_EQ(window.currentMode(), VXRaidMgrDlg::kAdvancedMode);
    EXPECT_TRUE(window.advancedStack()->isVisible());
    EXPECT_FALSE(window.basicStack()->isVisible());
    EXPECT_EQ(window.advancedStack()->currentIndex(), 0);
    EXPECT_EQ(window.pressedAdvancedTab(), 51);
    EXPECT_TRUE(window.tabButton(51)->isPressed());
    EXPECT_FALSE(window.basicModeButton()->isPressed());
    EXPECT_TRUE(window.tabButton(51)->isVisible());
    EXPECT_FALSE(window.tabButton(10)->isVisible());

    QTest::mouseClick(window.tabButton(53), Qt::LeftButton);
    EXPECT_EQ(window.advancedStack()->currentIndex(), 2);
    EXPECT_FALSE(window.tabButton(51)->isPressed());
    // The latched tab again: nothing is released, its page stays.
    QTest::mouseClick(window.tabButton(53), Qt::LeftButton);
    EXPECT_TRUE(window.tabButton(53)->isPressed());
    EXPECT_EQ(window.advancedStack()->currentIndex(), 2);

    // Firmware update: the way out of the firmware page is closed, its own tab stays usable.
    emit window.firmwarePage()->FirmwareUpdateSignal(true);
    EXPECT_FALSE(window.basicModeButton()->isEnabled());
    EXPECT_FALSE(window.tabButton(51)->isEnabled());
    EXPECT_FALSE(window.tabButton(52)->isEnabled());
    EXPECT_TRUE(window.tabButton(53)->isEnabled());
    EXPECT_TRUE(window.advancedModeButton()->isEnabled());
    emit window.firmwarePage()->FirmwareUpdateSignal(false);
    EXPECT_TRUE(window.basicModeButton()->isEnabled());
    EXPECT_TRUE(window.tabButton(51)->isEnabled());

    QTest::mouseClick(window.basicModeButton(), Qt::LeftButton);
    EXPECT_EQ(window.currentMode(), VXRaidMgrDlg::kBasicMode);
    EXPECT_EQ(window.basicStack()->currentIndex(), 1);
    EXPECT_TRUE(window.tabButton(11)->isPressed());
    EXPECT_FALSE(window.advancedModeButton()->isPressed());
    QTest::mouseClick(window.advancedModeButton(), Qt::LeftButton);
    EXPECT_EQ(window.advancedStack()->currentIndex(), 2);
    EXPECT_TRUE(window.tabButton(53)->isPressed());
}

TEST_F(ShellWindow, TrayDecisionTable)
{
    StartEmulator();
    struct Row {
        const char* name;
        bool startVisible;
        bool tray;
        bool iconAtOnce;
        bool closeQuitsAtOnce;
    };
    const Row rows[] = {
        {"visible with tray", true, true, true, false},
        {"visible without tray", true, false, false, true},
        {"hidden with tray", false, true, false, false},
        {"hidden without tray", false, false, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        g_VXRaidAPI.SetStartVisible(row.startVisible);
        trayAvailable_ = row.tray;
        VXRaidMgrDlg window(nullptr);
        window.setVisible(row.startVisible);
        EXPECT_EQ(window.trayIconCreated(), row.iconAtOnce);
        EXPECT_EQ(window.closeButtonQuits(), row.closeQuitsAtOnce);
        if (row.iconAtOnce) {
            EXPECT_TRUE(window.closeAction()->isEnabled());
            EXPECT_FALSE(window.openAction()->isEnabled());
            EXPECT_EQ(window.trayMenu()->defaultAction(), window.closeAction());
            QList<QAction*> menu = window.trayMenu()->actions();
            ASSERT_EQ(menu.size(), 5);
            EXPECT_EQ(menu[0], window.aboutAction());
            EXPECT_EQ(menu[1], window.openAction());
            EXPECT_EQ(menu[2], window.closeAction());
            EXPECT_TRUE(menu[3]->isSeparator());
            EXPECT_EQ(menu[4], window.quitAction());
            // The close button hides into the tray; a click on the icon brings the window back.
            QTest::mouseClick(window.closeButton(), Qt::LeftButton);
            EXPECT_FALSE(window.isVisible());
            EXPECT_TRUE(window.openAction()->isEnabled());
            emit window.trayIcon()->activated(QSystemTrayIcon::Trigger);
            EXPECT_TRUE(window.isVisible());
        }
        // The monitor's request: only a window started hidden acts on it, once.
        window.slotCreateSystemTrayIcon();
        QSystemTrayIcon* icon = window.trayIcon();
        if (!row.startVisible && row.tray) {
            ASSERT_NE(icon, nullptr);
            EXPECT_TRUE(window.trayIconCreated());
            EXPECT_TRUE(window.openAction()->isEnabled());
            EXPECT_EQ(window.trayMenu()->defaultAction(), window.openAction());
            EXPECT_FALSE(window.closeButtonQuits());
        }
        if (!row.startVisible && !row.tray) {
            EXPECT_EQ(icon, nullptr);
            EXPECT_TRUE(window.closeButtonQuits());
        }
        window.slotCreateSystemTrayIcon();
        EXPECT_EQ(window.trayIcon(), icon);
    }
}

// The tray icon as the desktop's trays use it: a click (activate) or a double click opens the
// hidden window and raises the open one; neither hides it; a middle click does nothing.
TEST_F(ShellWindow, TrayClickOpensOrRaisesTheWindow)
{
    StartEmulator();
    VXRaidMgrDlg window(nullptr);
    window.setVisible(true);
    ASSERT_NE(window.trayIcon(), nullptr);
    struct Row {
        const char* name;
        QSystemTrayIcon::ActivationReason reason;
        bool opens;
    };
    const Row rows[] = {
        {"click", QSystemTrayIcon::Trigger, true},
        {"double click", QSystemTrayIcon::DoubleClick, true},
        {"middle click", QSystemTrayIcon::MiddleClick, false},
        {"context menu", QSystemTrayIcon::Context, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        window.closeButton()->click();
        ASSERT_FALSE(window.isVisible());
        emit window.trayIcon()->activated(row.reason);
        EXPECT_EQ(window.isVisible(), row.opens);
        if (!row.opens)
            continue;
        EXPECT_EQ(window.trayMenu()->defaultAction(), window.closeAction());
        // On the open window the same activation leaves it open (a double click is a click first).
        emit window.trayIcon()->activated(row.reason);
        EXPECT_TRUE(window.isVisible());
    }
}

// The window manager's close (a spontaneous close event, as Alt+F4 gives) does what the close
// button does: to the tray when there is one, the program's end (through the quit guard, which
// waits for a flash) without one, to the tray while the tray of a window started hidden is
// awaited. The application's own close (quit) still closes the window.
TEST_F(ShellWindow, TheWindowManagersCloseDoesWhatTheCloseButtonDoes)
{
    StartEmulator();
    struct Row {
        const char* name;
        bool startVisible;
        bool tray;
        bool quits;
    };
    const Row rows[] = {
        {"with a tray", true, true, false},
        {"without a tray", true, false, true},
        {"started hidden, tray awaited", false, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        g_VXRaidAPI.SetStartVisible(row.startVisible);
        trayAvailable_ = row.tray;
        int quits = 0;
        ManagerPresence presence([&quits] { ++quits; });
        presence.GuardApplicationQuit();
        VXRaidMgrDlg window(nullptr);
        window.setVisible(true);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        ASSERT_NE(window.windowHandle(), nullptr);
        QSignalSpy hidden(&window, &VXRaidMgrDlg::AdvInfoWndStateChanged);
        // As the window system's close request arrives: a close event at the window's handle.
        QCloseEvent request;
        QCoreApplication::sendEvent(window.windowHandle(), &request);
        QCoreApplication::processEvents();
        EXPECT_EQ(quits, row.quits ? 1 : 0);
        EXPECT_EQ(window.isVisible(), row.quits) << "to the tray, or left to the program's end";
        EXPECT_EQ(hidden.count(), row.quits ? 0 : 1) << "the detail windows go along to the tray";
        if (row.tray && row.startVisible) {
            EXPECT_TRUE(window.openAction()->isEnabled());
            emit window.trayIcon()->activated(QSystemTrayIcon::Trigger);
            EXPECT_TRUE(window.isVisible());
        }
        window.setVisible(true);
        EXPECT_TRUE(window.close()) << "the application's own close is taken";
        EXPECT_FALSE(window.isVisible());
    }
}

// Tab moves the keyboard focus over the window's skinned buttons and the one that has it shows a
// frame (the picture it paints differs from the one without the focus); a click's focus shows none.
TEST_F(ShellWindow, TheWindowsButtonsShowTheKeyboardFocus)
{
    StartEmulator();
    VXRaidMgrDlg window(nullptr);
    window.setVisible(true);
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // The button that the window's coming up gives the focus shows none until the keys move it.
    if (auto* first = qobject_cast<SkinButton*>(QApplication::focusWidget())) {
        EXPECT_FALSE(first->showsFocus());
    }
    const QList<QAbstractButton*> buttons{window.minimizeButton(), window.closeButton(), window.aboutButton(),
                                          window.basicModeButton(), window.tabButton(11)};
    for (QAbstractButton* button : buttons) {
        SCOPED_TRACE(button->toolTip().toStdString());
        window.setFocus(Qt::OtherFocusReason);
        const QImage without = button->grab().toImage();
        button->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(button->hasFocus());
        EXPECT_NE(button->grab().toImage(), without) << "the focus shows";
        window.setFocus(Qt::OtherFocusReason);
        button->setFocus(Qt::MouseFocusReason);
        EXPECT_EQ(button->grab().toImage(), without) << "a click's focus shows nothing";
    }
    // Tab from one button goes on to the next one, which shows it.
    window.minimizeButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(window.minimizeButton(), Qt::Key_Tab);
    auto* next = qobject_cast<SkinButton*>(QApplication::focusWidget());
    ASSERT_NE(next, nullptr);
    EXPECT_NE(next, window.minimizeButton());
    EXPECT_TRUE(next->showsFocus());
}

TEST_F(ShellWindow, StartedHiddenWithoutAnyTrayTheWindowComesUp)
{
    StartEmulator();
    g_VXRaidAPI.SetStartVisible(false);
    trayAvailable_ = false;
    ShellEnvironment env = VXRaidMgrDlg::Environment();
    env.trayWaitMs = 0;
    VXRaidMgrDlg::SetEnvironment(env);
    VXRaidMgrDlg window(nullptr);
    window.setVisible(false);
    EXPECT_FALSE(window.isVisible());
    QCoreApplication::processEvents();
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.closeButtonQuits());
    EXPECT_EQ(window.trayIcon(), nullptr);
}

// Started with "min", the window is first shown by an event; a notice may come before that. Both
// pop-ups are placed from where the window is then shown (centred on its screen, a place it holds
// itself), not from a window at 0,0 that the window manager puts elsewhere.
TEST_F(ShellWindow, StartedHiddenThePopUpsArePlacedFromWhereTheWindowIsShown)
{
    StartEmulator();
    g_VXRaidAPI.SetStartVisible(false);
    ShellEnvironment env = VXRaidMgrDlg::Environment();
    env.trayWaitMs = 1000000;
    VXRaidMgrDlg::SetEnvironment(env);
    VXRaidMgrDlg window(nullptr);
    window.setVisible(false);
    const QRect available = window.screen()->availableGeometry();
    const QPoint centred(available.x() + (available.width() - 796) / 2, available.y() + (available.height() - 575) / 2);
    const QPoint offset((796 - 381) / 2, (575 - 343) / 2);

    window.ShowNotice(QStringLiteral("before the window"), 1);
    window.ShowControllerEvent(kEventVolumeCreated, 0, 0, 0);
    ASSERT_TRUE(window.isVisible());
    EXPECT_EQ(window.pos(), centred);
    EXPECT_TRUE(window.testAttribute(Qt::WA_Moved));
    const QList<MessageWindow*> popups = window.findChildren<MessageWindow*>(Qt::FindDirectChildrenOnly);
    ASSERT_EQ(popups.size(), 2);
    // The second a cascade step on from the first, which stays in sight.
    const QPoint step(skin::kCascadeStepX, skin::kCascadeStepY);
    EXPECT_EQ(popups[0]->pos(), centred + offset);
    EXPECT_EQ(popups[1]->pos(), centred + offset + step);

    // Once shown, the window stays where it is: later pop-ups follow it (with both earlier ones
    // closed, from the first place of the cascade).
    for (MessageWindow* popup : popups)
        popup->close();
    window.move(120, 80);
    window.ShowNotice(QStringLiteral("after a move"), 1);
    EXPECT_EQ(window.findChildren<MessageWindow*>(Qt::FindDirectChildrenOnly).last()->pos(), QPoint(120, 80) + offset);
}

TEST_F(ShellWindow, AboutBoxIsBuiltOnceAndCentred)
{
    StartEmulator();
    VXRaidMgrDlg window(nullptr);
    window.move(100, 50);
    window.show();
    window.slotShowAboutDlg();
    AboutWindow* about = window.aboutWindow();
    ASSERT_NE(about, nullptr);
    EXPECT_TRUE(about->isVisible());
    EXPECT_EQ(about->pos(), window.pos() + QPoint((796 - 381) / 2, (575 - 343) / 2));
    EXPECT_TRUE(about->text().contains(QStringLiteral("Stavenor")));
    // Hiding into the tray takes the open about box along; showing brings it back.
    window.slotTrayIconHideWnd();
    EXPECT_FALSE(about->isVisible());
    window.slotTrayIconShowWnd();
    EXPECT_TRUE(about->isVisible());
    about->hide();
    window.slotShowAboutDlg();
    EXPECT_EQ(window.aboutWindow(), about);
    EXPECT_TRUE(about->isVisible());
    EXPECT_EQ(window.findChildren<AboutWindow*>().size(), 1);
}

// The window with every page it holds, calm and with its status line naming a rebuild, and the about
// box: every text fits its box in each translation.
TEST_F(ShellWindow, TextsFitTheirBoxesInEveryLanguage)
{
    ASSERT_NO_FATAL_FAILURE(StartWithARebuild());
    auto body = [](const char* language) {
        VXRaidMgrDlg window(nullptr);
        EXPECT_TRUE(captionfit::Fits(window)) << language << ", calm";
        window.slotUpdateSelectedInfo(QByteArray::fromHex("0201007f7f7f"));
        window.raidDiskPage()->slotUpdateSelectedInfo(QByteArray::fromHex("0201007f7f7f"));
        EXPECT_TRUE(window.rebuildDisplay()) << language;
        EXPECT_FALSE(window.statusLabel()->text().isEmpty()) << language;
        EXPECT_TRUE(captionfit::Fits(window)) << language << ", rebuilding";
        window.slotShowAboutDlg();
        ASSERT_NE(window.aboutWindow(), nullptr);
        EXPECT_TRUE(captionfit::Fits(*window.aboutWindow())) << language;
        window.aboutWindow()->hide();
    };
    body("en");
    EXPECT_TRUE(captionfit::InEachLanguage(body));
}

TEST_F(ShellWindow, DraggingTheSurfaceMovesTheWindowButNotOverAButton)
{
    StartEmulator();
    VXRaidMgrDlg window(nullptr);
    window.move(200, 100);
    window.show();
    const QPoint start = window.pos();
    QTest::mousePress(&window, Qt::RightButton, Qt::NoModifier, QPoint(20, 20));
    QMouseEvent move(QEvent::MouseMove, QPointF(50, 40), window.mapToGlobal(QPointF(50, 40)), Qt::NoButton,
                     Qt::RightButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &move);
    QTest::mouseRelease(&window, Qt::RightButton, Qt::NoModifier, QPoint(50, 40));
    EXPECT_EQ(window.pos(), start + QPoint(30, 20));
}

TEST_F(ShellWindow, BuzzerOffWaitsForTheDeviceOffTheWindowsThread)
{
    StartEmulator();
    VXRaidMgrDlg window(nullptr);
    ASSERT_EQ(window.controllerCount(), 2);
    emulator_->SetIoLogEnabled(true);
    emulator_->ClearIoLog();
    // Another thread holds the device: the press returns at once and nothing is sent yet.
    ASSERT_TRUE(g_VXRaidAPI.TrySetDeviceBusy());
    window.slotSetMute();
    EXPECT_FALSE(window.WaitForMute(0));
    g_VXRaidAPI.SetDeviceBusy(false);
    ASSERT_TRUE(window.WaitForMute(10000));
    EXPECT_FALSE(g_VXRaidAPI.IsDeviceBusy());
    std::vector<int> drives;
    for (const sim::IoRecord& io : emulator_->IoLog())
        if (io.kind == sim::IoKind::Request && io.commandClass == 1 && io.commandSub == 6)
            drives.push_back(io.drive);
    ASSERT_EQ(drives.size(), 2u);
    EXPECT_NE(drives[0], drives[1]);

    // The first board left (the model lists only the second, now at place 0) before the worker
    // held the device: the first board's mute goes nowhere, and the second's, meant for place 0,
    // is not sent through the drive that still leads to the first board.
    const int firstBoardDrive = drives[0];
    ASSERT_TRUE(g_VXRaidAPI.TrySetDeviceBusy());
    window.slotSetMute();
    {
        QWriteLocker lock(&snapshotLock);
        g_VXRaidAPI.controllerBlocks[0] = g_VXRaidAPI.controllerBlocks[1];
        std::memset(static_cast<void*>(&g_VXRaidAPI.controllerBlocks[1]), 0, sizeof(CONTROLLER_BLOCK));
        g_VXRaidAPI.nControllerCount = 1;
    }
    emulator_->ClearIoLog();
    g_VXRaidAPI.SetDeviceBusy(false);
    ASSERT_TRUE(window.WaitForMute(10000));
    EXPECT_FALSE(g_VXRaidAPI.IsDeviceBusy());
    for (const sim::IoRecord& io : emulator_->IoLog())
        EXPECT_FALSE(io.kind == sim::IoKind::Request && io.commandClass == 1 && io.commandSub == 6
                     && io.drive == firstBoardDrive);
}

// Minimised and back, through the tray's double click and its "Open window": the window returns
// at its own size and place, neither maximised nor stuck minimised, and "Open window" is offered
// while it is minimised.
TEST_F(ShellWindow, MinimisedWindowComesBackAtItsOwnSize)
{
    StartEmulator();
    VXRaidMgrDlg window(nullptr);
    window.setVisible(true);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(window.trayIconCreated());
    const QSize size = window.size();
    ASSERT_EQ(size, QSize(796, 575));
    const std::function<void()> ways[] = {
        [&window] { window.slotHandleTrayEvent(QSystemTrayIcon::DoubleClick); },
        [&window] { window.openAction()->trigger(); },
    };
    for (const auto& bringBack : ways) {
        window.showMinimized();
        QCoreApplication::processEvents();
        ASSERT_TRUE(window.isMinimized());
        EXPECT_TRUE(window.openAction()->isEnabled());
        EXPECT_EQ(window.trayMenu()->defaultAction(), window.openAction());
        bringBack();
        QCoreApplication::processEvents();
        EXPECT_TRUE(window.isVisible());
        EXPECT_FALSE(window.isMinimized());
        EXPECT_FALSE(window.isMaximized());
        EXPECT_EQ(window.size(), size);
        EXPECT_FALSE(window.openAction()->isEnabled());
        EXPECT_EQ(window.trayMenu()->defaultAction(), window.closeAction());
    }
}

// The rebuild percentage comes from the record the monitor delivered: with the progress arriving
// through the event loop, no drive is touched (the GUI-thread guard of the suite would fail the
// test) and the emulator sees no I/O.
TEST_F(ShellWindow, RebuildPercentageComesFromTheDeliveredRecord)
{
    ASSERT_NO_FATAL_FAILURE(StartWithARebuild());
    VXRaidMgrDlg window(nullptr);
    window.show();
    window.slotUpdateSelectedInfo(QByteArray::fromHex("0201007f7f7f"));
    {
        QWriteLocker lock(&snapshotLock);
        RAID_PORT& v = g_VXRaidAPI.controllerBlocks[1].controllerInfo.volumes[0];
        v.rebuiltAmount = v.capacity / 4;
    }
    emulator_->SetIoLogEnabled(true);
    emulator_->ClearIoLog();
    const int violations = guitest::GuiThreadDeviceViolations();
    QTimer::singleShot(0, &window, [&window] { window.slotUpdateRebuildingProgress(1, 0); });
    QCoreApplication::processEvents();
    EXPECT_EQ(guitest::GuiThreadDeviceViolations(), violations);
    EXPECT_TRUE(emulator_->IoLog().empty());
    const int percent = CVXRaidAPI::RebuildPercentOfRecord(window.snapshotBlock(1).controllerInfo.volumes[0]);
    EXPECT_EQ(percent, 24);  // a quarter of the capacity, rounded down
    EXPECT_TRUE(window.statusLabel()->text().endsWith(QStringLiteral("(%1%)</font>").arg(percent)))
        << window.statusLabel()->text().toStdString();
}

// The guard itself: a drive opened inside an event on the GUI thread fails the test; the same
// from the test body (as main() does before the window is shown) passes.
TEST_F(ShellWindow, GuiThreadGuardCatchesDeviceWorkInAnEvent)
{
    StartEmulator();
    auto touch = [] { platform::CloseDrive(platform::OpenPhysicalDrive("\\\\.\\PhysicalDrive1")); };
    const int before = guitest::GuiThreadDeviceViolations();
    touch();
    EXPECT_EQ(guitest::GuiThreadDeviceViolations(), before);
    EXPECT_NONFATAL_FAILURE(
        {
            QTimer::singleShot(0, touch);
            QCoreApplication::processEvents();
        },
        "on the GUI thread while its event loop runs");
    EXPECT_GT(guitest::GuiThreadDeviceViolations(), before);
    const int after = guitest::GuiThreadDeviceViolations();
    QTimer::singleShot(0, [&touch] {
        guitest::AllowGuiThreadDeviceWork allow;
        touch();
    });
    QCoreApplication::processEvents();
    EXPECT_EQ(guitest::GuiThreadDeviceViolations(), after);
}

TEST_F(ShellWindow, StatusLineNamesTheBusyVolume)
{
    ASSERT_NO_FATAL_FAILURE(StartWithARebuild());
    VXRaidMgrDlg window(nullptr);
    EXPECT_FALSE(window.rebuildDisplay());  // controller 1's RAID 5 is selected and calm
    EXPECT_FALSE(window.centerLabel()->isHidden());

    // The rebuilding RAID 1 of the second controller, selected on the information page too (as
    // CurrentControllerUnplugged does), since every refresh announces the page's selection.
    window.slotUpdateSelectedInfo(QByteArray::fromHex("0201007f7f7f"));
    window.raidDiskPage()->slotUpdateSelectedInfo(QByteArray::fromHex("0201007f7f7f"));
    ASSERT_TRUE(window.rebuildDisplay());
    EXPECT_TRUE(window.centerLabel()->isHidden());
    EXPECT_FALSE(window.leftLabel()->isHidden());
    EXPECT_FALSE(window.rightLabel()->isHidden());
    const RAID_PORT& volume = window.snapshotBlock(1).controllerInfo.volumes[0];
    ASSERT_EQ(volume.state, kVolumeRebuilding);
    ASSERT_LT(volume.rebuildMember, 5);
    const QString text = window.statusLabel()->text();
    EXPECT_TRUE(text.startsWith(QStringLiteral("<font color=blue>Rebuilding RAID 1<br>Controller2, P%1<br>Disk%2 (")
                                    .arg(volume.hostPort)
                                    .arg(volume.members[volume.rebuildMember].port + 1)))
        << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral("%)</font>"))) << text.toStdString();

    // Level and state names by the volume record.
    struct Row {
        uint8_t level, members, state;
        const char* first;
    };
    const Row rows[] = {
        {1, 4, kVolumeRebuilding, "Rebuilding RAID 10<br>"},
        {1, 3, kVolumeBackup, "Backup RAID 1<br>"},
        {5, 4, kVolumeRebuilding, "Rebuilding RAID 5<br>"},
        {9, 2, 7, "7 9<br>"},  // codes outside the name tables come only from the controller
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.first);
        {
            QWriteLocker lock(&snapshotLock);
            RAID_PORT& v = g_VXRaidAPI.controllerBlocks[1].controllerInfo.volumes[0];
            v.level = row.level;
            v.memberCount = row.members;
            v.state = row.state;
        }
        CONTROLLER_EVENT_SET quiet = MakeRecord(window.snapshotBlock(1).controllerInfo,
                                                {Ev(kEventStandbyTimerChanged, 1, 0, 0)});
        window.slotUpdateControllerState(true, reinterpret_cast<KRC5X_EVENTINFO*>(&quiet), 1);
        window.UpdateRebuildStatusLine(true);
        EXPECT_TRUE(window.statusLabel()->text().startsWith(QStringLiteral("<font color=blue>") +
                                                             QLatin1String(row.first)))
            << window.statusLabel()->text().toStdString();
    }

    // Back on the rebuilding volume (each refresh above re-announced the page's selection, and
    // the last row is not busy), a controller item puts the calm animation back.
    {
        QWriteLocker lock(&snapshotLock);
        RAID_PORT& v = g_VXRaidAPI.controllerBlocks[1].controllerInfo.volumes[0];
        v.level = 1;
        v.memberCount = 2;
        v.state = kVolumeRebuilding;
    }
    window.slotUpdateSelectedInfo(QByteArray::fromHex("0201007f7f7f"));
    ASSERT_TRUE(window.rebuildDisplay());
    window.slotUpdateSelectedInfo(QByteArray::fromHex("01017f7f7f7f"));
    EXPECT_FALSE(window.rebuildDisplay());
    EXPECT_TRUE(window.statusLabel()->isHidden());
    EXPECT_FALSE(window.centerLabel()->isHidden());
    EXPECT_TRUE(window.leftLabel()->isHidden());
}

}  // namespace
