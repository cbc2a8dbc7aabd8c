// The manager's main window: a frameless window cut to the outline of its skin, with the window
// buttons, the two mode buttons and six page tabs, both page stacks, the status line and its
// animations, the tray icon, the progress dialog of a RAID configuration and the state monitor
// thread. Its constructor builds and wires the whole running program.
//
// Source files: VXRaidMgrDlg.cpp (construction, skin, modes and tabs, tray, status line, about box
// and buzzer), VXRaidMgrDlg_state.cpp (what the monitor reports, the pending configuration) and
// VXRaidMgrDlg_events.cpp (event presentation).
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QSystemTrayIcon>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>

#include "MailNoticeBox.h"
#include "StateMonitorThread.h"
#include "VXRaidAPI.h"
#include "ValidateAPThread.h"
#include "request/RequestBoard.h"
#include "transport/krc5x_records.h"

class AboutWindow;
class ConfigurationAdvPage;
class ConfigurationPage;
class EmailPage;
class EventLogPage;
class FirmwarePage;
class MessageWindow;
class ProgressMessage;
class QAction;
class QCloseEvent;
class QLabel;
class QMenu;
class QMouseEvent;
class QMovie;
class QStackedWidget;
class QThread;
class QTimer;
class RaidDiskPage;
class ShapedButton;
class SkinButton;
class SkinnedWindow;

// The RAID configuration that a configuration page sent and whose outcome is awaited.
struct PENDING_RAID_CONFIG {
    uint8_t state;               // 0 none, 1 create, 2 delete
    RAID_VOLUME createVolume;    // the create request
    RAID_DELETEINFO deleteInfo;  // the delete request, with the removal marks seen so far
    RequestBoard board;          // the board it was sent to (FindRequestBoard finds it among the events' boards)
    bool hasBoard;
};

// What the main window asks of the world outside the program; tests replace it before they build
// a window (VXRaidMgrDlg::SetEnvironment).
struct ShellEnvironment {
    // Whether a system tray can take the icon. Default: QSystemTrayIcon::isSystemTrayAvailable.
    std::function<bool()> trayAvailable;
    // The monitor thread's taskbar test and slice sleeper (defaults: StateMonitorThread's).
    StateMonitorThread::TaskbarProbe taskbarPresent;
    StateMonitorThread::SliceSleeper monitorSleeper;
    // Started hidden, the window shows itself when no tray has turned up after this wait.
    int trayWaitMs = 20000;
    // Whether the constructor starts the monitor thread (tests drive its cycles themselves).
    bool startMonitor = true;
    // Ties a message window or the about window to the main window again for the window manager,
    // each time the main window comes back on screen. Default: SkinnedWindow::TieToOwner.
    std::function<void(SkinnedWindow* popup)> tiePopUp;
    // Tells the user that a mail failed or reached only some of its recipients. text: every such
    // outcome not yet read, oldest first, each with the mail it was, as the scrolling part of the
    // window's mail warning shows them (VXRaidMgrDlg::mailNoticeText). Default: that warning
    // (MailNoticeBox) over the main window, which blocks nothing and keeps to the screen; one box
    // at a time, and a later outcome is added to the open box, never put in place of one.
    std::function<void(const QString& text)> mailFailure;
};

class VXRaidMgrDlg : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSkinPictureCount = 52;
    static constexpr int kBasicMode = 45;
    static constexpr int kAdvancedMode = 48;
    static constexpr int kBoxWidth = 381;    // pop-ups, the about box and the progress dialog are
    static constexpr int kBoxHeight = 343;   // centred as a box of this size
    // The property of an event mail's client that names the mail (MailName) for the mail warning.
    static constexpr const char* kMailNameProperty = "quillonMailName";
    // The text of a mail's event (none for a test mail), which the mail warning counts by.
    static constexpr const char* kMailEventProperty = "quillonMailEvent";

    explicit VXRaidMgrDlg(QWidget* parent);
    ~VXRaidMgrDlg() override;

    static void SetEnvironment(ShellEnvironment environment);
    static const ShellEnvironment& Environment();

    void LoadSkinImages();
    // The path of the skin picture at index (0 to 51), as LoadSkinImages stores it.
    static QString SkinImagePath(int index);
    void CreateTrayIcon();
    void setVisible(bool visible) override;

    void SetStatusAnimation(bool bCenter, bool bStart);
    void UpdateRebuildStatusLine(bool bShow);
    void ShowControllerEvent(int code, unsigned char controller, unsigned char volumeOrPort, unsigned char disk);
    // A controller not watched because its disks are left alone (`why`: the disk and why), or
    // watched again: told as an event of its own (pop-up, event log, and a mail when mail is on).
    void ShowWatchEvent(unsigned char controller, quint32 serial, bool watched, const QString& why);

    // For tests and tools: the parts of the window.
    [[nodiscard]] StateMonitorThread& monitor() { return m_monitorThread; }
    [[nodiscard]] SkinButton* minimizeButton() const { return m_miniButton; }
    [[nodiscard]] SkinButton* closeButton() const { return m_closeButton; }
    [[nodiscard]] SkinButton* aboutButton() const { return m_aboutButton; }
    [[nodiscard]] SkinButton* buzzerButton() const { return m_muteButton; }
    [[nodiscard]] SkinButton* basicModeButton() const { return m_basicModeButton; }
    [[nodiscard]] SkinButton* advancedModeButton() const { return m_advancedModeButton; }
    // Tab by id (10, 11, 12, 51, 52, 53), nullptr for another id.
    [[nodiscard]] ShapedButton* tabButton(int id) const;
    [[nodiscard]] QStackedWidget* basicStack() const { return m_basicStack; }
    [[nodiscard]] QStackedWidget* advancedStack() const { return m_advancedStack; }
    [[nodiscard]] RaidDiskPage* raidDiskPage() const { return m_raidDiskPage; }
    [[nodiscard]] EventLogPage* eventLogPage() const { return m_eventLogPage; }
    [[nodiscard]] ConfigurationPage* configurationPage() const { return m_configPage; }
    [[nodiscard]] EmailPage* emailPage() const { return m_emailPage; }
    [[nodiscard]] ConfigurationAdvPage* configurationAdvPage() const { return m_configAdvPage; }
    [[nodiscard]] FirmwarePage* firmwarePage() const { return m_firmwarePage; }
    [[nodiscard]] ProgressMessage* progressMessage() const { return m_progressMessage; }
    [[nodiscard]] AboutWindow* aboutWindow() const { return m_aboutWindow; }
    [[nodiscard]] QSystemTrayIcon* trayIcon() const { return m_trayIcon; }
    [[nodiscard]] QMenu* trayMenu() const { return m_trayMenu; }
    [[nodiscard]] QAction* openAction() const { return m_openAction; }
    [[nodiscard]] QAction* closeAction() const { return m_closeAction; }
    [[nodiscard]] QAction* aboutAction() const { return m_aboutAction; }
    [[nodiscard]] QAction* quitAction() const { return m_quitAction; }
    [[nodiscard]] QLabel* statusLabel() const { return m_statusLabel; }
    [[nodiscard]] QLabel* centerLabel() const { return m_centerLabel; }
    [[nodiscard]] QLabel* leftLabel() const { return m_leftLabel; }
    [[nodiscard]] QLabel* rightLabel() const { return m_rightLabel; }
    // The picture at index, decoded now if it had been left for its first use.
    [[nodiscard]] QPixmap* skinPicture(int index) const;
    [[nodiscard]] QString skinPicturePath(int index) const { return m_skinPaths[index]; }
    [[nodiscard]] int currentMode() const { return m_currentMode; }
    [[nodiscard]] int pressedBasicTab() const { return m_pressedBasicTab; }
    [[nodiscard]] int pressedAdvancedTab() const { return m_pressedAdvancedTab; }
    [[nodiscard]] int pressedModeButton() const { return m_pressedModeButton; }
    [[nodiscard]] bool rebuildDisplay() const { return m_rebuildDisplay; }
    [[nodiscard]] bool trayIconCreated() const { return m_trayIconCreated; }
    [[nodiscard]] int controllerCount() const { return m_controllerCount; }
    [[nodiscard]] const PENDING_RAID_CONFIG& pendingConfig() const { return *m_pending; }
    [[nodiscard]] const CONTROLLER_BLOCK& snapshotBlock(int i) const { return m_controllerBlocks[i]; }
    // The close button ends the program (no tray) instead of hiding the window.
    [[nodiscard]] bool closeButtonQuits() const { return m_closeQuits; }
    // The buzzer-off commands of the last press have been sent (or none is running).
    bool WaitForMute(unsigned long milliseconds);
    // A skinned message window (kind 0 information, 1 warning, 2 error) over the main window that
    // is no event: nothing is logged or mailed.
    void ShowNotice(const QString& text, int kind);
    // The mail outcomes told and not yet read, oldest first, each with the mail it was (a run of
    // mails with the same outcome lists the mails, then the outcome once); empty when there are
    // none.
    [[nodiscard]] QString mailNoticeText() const;
    // The user has read the mail notices (their box was closed): the next outcome starts afresh.
    void MailNoticesRead();
    // Tells the user that a mail failed or reached only some recipients: mail names it (its
    // event's time and text), detail is the client's whole text of the outcome. The mail result
    // handler calls this.
    void ShowMailFailure(const QString& mail, const QString& detail, const QString& event = QString());
    // The mail warning on screen, nullptr when none is open.
    [[nodiscard]] MailNoticeBox* mailNoticeBox() const { return m_mailFailureBox.data(); }
    // The notice the user sees on top, the one the keyboard answers: a box of this window that is
    // open (openBox, with the message windows that came while it was open over it), else the
    // latest open message window on screen (they are stacked in the order they came, over the
    // mail warning), else the mail warning; nullptr when none is open.
    [[nodiscard]] QWidget* topNotice() const;
    // The modal window of this window on top (a page's question or result box, a file dialog, or
    // a message window that came while one was open), nullptr when none is open.
    [[nodiscard]] QWidget* openBox() const;
    // What a mail is called in the mail warning, on one line: the time and text of the event it
    // tells, or for a mail without an event (the e-mail page's test mail) the time its outcome came.
    [[nodiscard]] static QString MailName(const QDateTime& when, const QString& eventText);

signals:
    void InfoChanged();
    void RebuildDataChanged(unsigned char nController, unsigned char nRaidPort, RAID_PORT* raidPortInfo);
    void CurrentControllerUnplugged(QByteArray currentItem);
    void SystemInfoDataChanged();
    void EventLogChanged();
    void closeProgressMessage(bool);
    void AdvInfoWndStateChanged(int nShowState);
    void RaidMiscSettingChanged();

public slots:
    void slotShowAboutDlg();
    void slotTrayIconShowWnd();
    void slotTrayIconHideWnd();
    void slotShowBasicModePages();
    void slotShowAdvancedModePages();
    void slotShowRaidDiskPage();
    void slotShowEventLogPage();
    void slotShowConfigRaidPage();
    void slotShowEmailPage();
    void slotShowConfigRaidAdvPage();
    void slotShowFirmwarePage();
    void slotSetMute();
    void slotCheckButtonPressed(int nPressedTabButtonID);
    void slotButtonPressed(int nPressedButtonID);
    void slotUpdateSelectedInfo(QByteArray listCurrentItem);
    void slotUpdateControllerState(bool bUpdate, KRC5X_EVENTINFO* event, int nCount);
    void slotUpdateRebuildingProgress(unsigned char nController, unsigned char nRaidPort);
    void slotHandleTrayEvent(QSystemTrayIcon::ActivationReason reason);
    void slotFirmwareUpdateGUIChanged(bool bFirmwareUpdate);
    void slotShowSystemInfoFault(unsigned char nController, unsigned char nSystemInfoFault);
    // `controller`: where the request's board was listed when it was confirmed; the verdict comes
    // only from that board's events, wherever it is listed by then (-1: no board known, any board's).
    void slotShowProgressMessage(RAID_VOLUME* createVolume, int nDeleteRaid, RAID_DELETEINFO* deleteRaidInfo,
                                 int controller = -1);
    void slotUpdateProgressWindowState();
    // A configuration page's worker passed the send check of its request: the request goes to the
    // board listed at `controller` now, and the progress dialog's verdict and boxes follow it.
    void slotConfigurationSending(int controller);
    // A configuration page's request never reached the controller (its worker's configure call
    // failed): the progress dialog closes with the failure at once and the pending request goes.
    void slotConfigurationNotSent();
    // A configuration page withdrew its request unsent (the controllers changed before its worker
    // held the device) and told the user: the progress dialog closes without a verdict.
    void slotConfigurationWithdrawn();
    void slotCreateSystemTrayIcon();
    // Started hidden and still no tray: show the window and let its close button end the program.
    void slotTrayWaitExpired();

protected:
    // Watches the application's windows for a box of this window that closes.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    // A minimised window can be opened again from the tray menu.
    void changeEvent(QEvent* event) override;
    // The window manager's close (Alt+F4, a close in a task bar) does what the close button does;
    // a close the program itself asks for (the application's quit) is taken as ever.
    void closeEvent(QCloseEvent* event) override;

private:
    // An event's pop-up, its event log line and, when `sendMail`, its mail (the English text).
    void PresentEvent(const EVENT_LOG_ENTRY& entry, const QString& text, const QString& englishText, bool sendMail);
    static void ShowMovie(QLabel* label, QMovie* movie);
    static void PlayAnimationFile(QLabel* label, QMovie* movie, const QString& file);
    // The tray menu's open and close entries for a window that is (or is about to be) visible.
    void UpdateTrayActions(bool visible);
    void ShowRebuildingIndication();
    void ShowIdleIndication();
    void UpdateBuzzerButton(uint8_t controller);
    QPoint BoxPosition() const;
    // Each time the window comes back on screen (shown again, or no longer minimised) the open
    // about window and every open message window come back with it and are tied to it and kept
    // above it again (the about window first, the message windows above it in the order opened):
    // the window manager forgets the tie while this window is off the screen, and leaves a pop-up
    // that was minimised along with this window minimised for good.
    void BringBackPopUps();
    // Whether the window, started hidden, has never been shown nor placed.
    [[nodiscard]] bool AwaitsFirstPlace() const;
    // The window's place on the screen; before the first show of a window started hidden, the
    // place where it will be shown (centred on its screen).
    [[nodiscard]] QPoint WindowOrigin() const;
    // One pop-up of BringBackPopUps: tied again, no longer minimised, shown and raised.
    void BringBack(SkinnedWindow* popup);
    // The open message windows raised again, in the order they were opened, over a window of
    // this one that has come on top of them (the mail warning).
    void RaiseOpenPopUps();
    // Raises topNotice() and gives it the keyboard focus, so that Return and Escape answer the
    // window the user sees on top: always after a notice was closed (the window manager would hand
    // the focus to whichever window it chooses), else only while the focus is in this program.
    void FocusTopNotice(bool always);
    // True when `widget` is a window of this one: this window is its parent, or its parent's
    // parent and so on, across windows.
    bool isAncestorOfWindow(const QWidget* widget) const;
    // Places a pop-up at BoxPosition() and shows it on top, bringing a minimised window back so
    // that the pop-up, which is kept above this window, is in sight.
    void ShowPopUp(MessageWindow* popup);
    // What the close button (and the window system's close) does from now on: end the program
    // (no tray) or hide the window to the tray.
    void DecideClose(bool quits);
    // The close button: ends the program when there is no tray, else hides the window to the
    // tray (and so while the tray of a window started hidden is awaited: the wait brings the window
    // back if none comes).
    void CloseWindow();
    bool MatchPendingCreate(const KRC5X_EVENTINFO& ev, uint8_t volume, bool matched[5], bool* success) const;
    // The pending configuration and the progress dialog's boxes are about the board listed at
    // `controller` in the window's copy (none when it lists no board there).
    void AimPendingAt(int controller);
    // Where the pending configuration's board is listed in the window's copy, `previousCount`
    // boards of m_previousBlocks before it: found by its identity, else followed from the copy
    // before (its own configuration may have changed what tells it), which it is then known by.
    int FollowPendingBoard(int previousCount);
    void MarkPendingDelete(const KRC5X_EVENTINFO& ev);
    // Tells in the event log, both named, each pair of the window's controllers that nothing sets
    // apart and that was not among them when last told (at the start and after each rescan).
    void TellUntoldBoards();

    SkinButton* m_miniButton = nullptr;
    SkinButton* m_closeButton = nullptr;
    SkinButton* m_aboutButton = nullptr;
    SkinButton* m_muteButton = nullptr;
    SkinButton* m_basicModeButton = nullptr;
    SkinButton* m_advancedModeButton = nullptr;
    ShapedButton* m_tabs[6] = {};
    QStackedWidget* m_basicStack = nullptr;
    QStackedWidget* m_advancedStack = nullptr;
    RaidDiskPage* m_raidDiskPage = nullptr;
    EventLogPage* m_eventLogPage = nullptr;
    // A line was logged and the event log page is yet to show it.
    bool m_logShowQueued = false;
    ConfigurationPage* m_configPage = nullptr;
    EmailPage* m_emailPage = nullptr;
    ConfigurationAdvPage* m_configAdvPage = nullptr;
    FirmwarePage* m_firmwarePage = nullptr;
    QLabel* m_titleLabel = nullptr;
    QLabel* m_companyLabel = nullptr;
    QMovie* m_centerMovie = nullptr;
    QMovie* m_leftMovie = nullptr;
    QMovie* m_rightMovie = nullptr;
    QLabel* m_centerLabel = nullptr;
    QLabel* m_leftLabel = nullptr;
    QLabel* m_rightLabel = nullptr;
    QLabel* m_statusLabel = nullptr;
    std::array<QPixmap*, kSkinPictureCount> m_skinPixmaps{};
    std::array<QString, kSkinPictureCount> m_skinPaths;
    int m_currentMode = kBasicMode;
    int m_pressedBasicTab = -1;
    int m_pressedAdvancedTab = -1;
    int m_pressedModeButton = -1;
    bool m_rebuildDisplay = false;
    int m_controllerCount = 0;
    std::unique_ptr<CONTROLLER_BLOCK[]> m_controllerBlocks;
    std::unique_ptr<CONTROLLER_BLOCK[]> m_previousBlocks;
    // The board the user had chosen went: nothing is chosen until the user chooses a board again.
    bool m_selectionGone = false;
    // The boards that nothing sets apart, as last told (serial number and product of each such
    // pair): each pair is told once, again only after it was no longer among them.
    QStringList m_untoldBoardsTold;
    QPoint m_dragPressPoint;
    QPoint m_dragWindowOrigin;
    QAction* m_openAction = nullptr;
    QAction* m_closeAction = nullptr;
    QAction* m_aboutAction = nullptr;
    QAction* m_quitAction = nullptr;
    QSystemTrayIcon* m_trayIcon = nullptr;
    QMenu* m_trayMenu = nullptr;
    AboutWindow* m_aboutWindow = nullptr;
    std::unique_ptr<PENDING_RAID_CONFIG> m_pending;
    // The board the progress dialog's failure and reboot boxes name, kept past the pending
    // request (the reboot question comes after it ended).
    struct ProgressBoard {
        RequestBoard board;
        uint32_t serial = 0;
        char product[32] = {};
        bool known = false;
    };
    ProgressBoard m_progressBoard;
    ProgressMessage* m_progressMessage = nullptr;
    StateMonitorThread m_monitorThread;
    ValidateAPThread m_validateThread;
    bool m_dragging = false;
    bool m_trayIconCreated = false;
    int m_advancedStackBaseId = 51;

    // Shown at least once: a later show keeps the window where it was.
    bool m_shownBefore = false;
    bool m_closeQuits = false;
    bool m_closeConnected = false;  // decided (DecideClose): a tray or none
    QTimer* m_trayWaitTimer = nullptr;
    QThread* m_muteWorker = nullptr;
    QPointer<MailNoticeBox> m_mailFailureBox;
    MailNoticeLog m_mailNotices;
};
