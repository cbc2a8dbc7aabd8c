#include "VXRaidMgrDlg.h"
#include "SkinnedWindow.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QMovie>
#include <QPalette>
#include <QReadLocker>
#include <QScreen>
#include <QStackedWidget>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include "AboutWindow.h"
#include "ConfigurationAdvPage.h"
#include "ConfigurationPage.h"
#include "DeviceHold.h"
#include "RequestRunner.h"
#include "EmailPage.h"
#include "EventLogPage.h"
#include "FirmwarePage.h"
#include "ManagerPresence.h"
#include "MessageWindow.h"
#include "ProgressMessage.h"
#include "RaidDiskPage.h"
#include "RequestBasis.h"
#include "ShapedButton.h"
#include "SkinButton.h"
#include "SkinPictures.h"
#include "Smtp.h"
#include "VXRaidDefs.h"
#include "WindowPlace.h"
#include "platform/clock.h"
#include "transport/system_utils.h"

namespace {

ShellEnvironment& EnvironmentStorage()
{
    static ShellEnvironment environment;
    return environment;
}

// The product name: the window title other programs look for, never translated.
const QString kProductName = SkinnedWindow::ProductName();
// The maker's line of the about box.
const QString kMakerName = QStringLiteral("Tessaly");

// Skin indices of the first picture of each trio.
enum SkinIndex {
    kSkinBackground = 0,
    kSkinMask = 1,
    kSkinSubpage = 2,
    kSkinAbout = 3,
    kSkinMini = 6,
    kSkinClose = 9,
    kSkinMute = 12,
    kSkinRaidST = 15,
    kSkinAdvRaidST = 18,
    kSkinEvent = 21,
    kSkinMail = 24,
    kSkinConfig = 27,
    kSkinAdvConfig = 30,
    kSkinButtonBackup = 33,
    kSkinFirmware = 36,
    kSkinSysInfo = 39,
    kSkinMisc = 42,
    kSkinBasic = 45,
    kSkinAdvanced = 48,
    kSkinTabMask = 51,
};

// Whether the picture at a skin index is decoded with the window: the face, the page background
// and the normal look of each trio a button uses. The two outlines are cut from their pictures
// as stored (skin::SharedMask), so their pixmaps wait for a first use like the other looks.
bool IsFirstPaintPicture(int index)
{
    if (index == kSkinMask || index == kSkinTabMask)
        return false;
    if (index < kSkinAbout)
        return true;
    const int trio = kSkinAbout + (index - kSkinAbout) / 3 * 3;
    if (index != trio)
        return false;
    return trio != kSkinAdvRaidST && trio != kSkinButtonBackup && trio != kSkinSysInfo && trio != kSkinMisc;
}

// Tab ids in the order of m_tabs.
constexpr int kTabIds[6] = {10, 11, 12, 51, 52, 53};

std::atomic<bool> g_muteStop{false};

}  // namespace

void VXRaidMgrDlg::SetEnvironment(ShellEnvironment environment)
{
    EnvironmentStorage() = std::move(environment);
}

const ShellEnvironment& VXRaidMgrDlg::Environment()
{
    return EnvironmentStorage();
}

VXRaidMgrDlg::VXRaidMgrDlg(QWidget* parent)
    : QWidget(parent, Qt::FramelessWindowHint),
      m_controllerBlocks(new CONTROLLER_BLOCK[kMaxControllers]),
      m_previousBlocks(new CONTROLLER_BLOCK[kMaxControllers]),
      m_pending(new PENDING_RAID_CONFIG),
      m_monitorThread(nullptr),
      m_validateThread(nullptr)
{
    CVXRaidAPI& api = g_VXRaidAPI;
    const ShellEnvironment& env = Environment();
    if (env.monitorSleeper)
        m_monitorThread.SetSliceSleeper(env.monitorSleeper);
    if (env.taskbarPresent)
        m_monitorThread.SetTaskbarProbe(env.taskbarPresent);

    // The window's copy of the controllers.
    std::memset(static_cast<void*>(m_controllerBlocks.get()), 0, sizeof(CONTROLLER_BLOCK) * kMaxControllers);
    std::memset(static_cast<void*>(m_previousBlocks.get()), 0, sizeof(CONTROLLER_BLOCK) * kMaxControllers);
    if (api.IsControllerPresent()) {
        QReadLocker lock(&snapshotLock);
        std::memcpy(static_cast<void*>(m_controllerBlocks.get()), api.controllerBlocks,
                    sizeof(CONTROLLER_BLOCK) * kMaxControllers);
        m_controllerCount = std::clamp(static_cast<int>(api.nControllerCount), 0, kMaxControllers);
    }
    std::memset(static_cast<void*>(m_pending.get()), 0, sizeof(PENDING_RAID_CONFIG));

    // The selection the pages start from.
    uint8_t controller = 0;
    uint8_t volume = 255;
    api.SelectControllerVolume(&controller, &volume);

    api.ReadAllHwMonitors(m_controllerCount);
    // Boards found at the start that nothing sets apart are told as those a rescan finds are.
    TellUntoldBoards();

    LoadSkinImages();
    // The first paint needs the face, the page background and the normal look of the buttons
    // shown (their size places them). Click and rollover looks, the trios no button uses and the
    // two mask pictures are decoded at their first use; the outlines come from the shared masks.
    for (int i = 0; i < kSkinPictureCount; ++i) {
        m_skinPixmaps[i] = new QPixmap();
        if (IsFirstPaintPicture(i))
            *m_skinPixmaps[i] = skin::SharedPicture(m_skinPaths[i]);
        else
            skin::DeferPicture(m_skinPixmaps[i], m_skinPaths[i]);
    }

    // Shape and face.
    QPixmap* background = m_skinPixmaps[kSkinBackground];
    setMask(skin::MaskRegion(m_skinPixmaps[kSkinMask]));
    QPalette pal = palette();
    pal.setBrush(QPalette::Window, QBrush(*background));
    setPalette(pal);
    setAutoFillBackground(true);
    resize(background->size());
    setWindowTitle(kProductName);
    const QString appDir = api.GetAppDir();
    // The branding pictures are optional: anything but a regular file of a sane size is missing.
    // Each is shown in a place of its own (the window icon at most kWindowIconPlace square), and one
    // far larger than its place is missing too.
    setWindowIcon(QIcon(skin::FolderPicture(appDir + QStringLiteral("/Raidlogo.png"),
                                            QSize(skin::kWindowIconPlace, skin::kWindowIconPlace))));
    const int W = background->width();
    const int H = background->height();

    // Branding.
    m_titleLabel = new QLabel(this);
    const QPixmap title = skin::FolderPicture(appDir + QStringLiteral("/RaidAPTitle.bmp"), QSize(W - 266, H - 32));
    m_titleLabel->setPixmap(title);
    m_titleLabel->setGeometry(266, 32, title.width(), title.height());
    m_titleLabel->show();
    m_companyLabel = new QLabel(this);
    const QPixmap company = skin::FolderPicture(appDir + QStringLiteral("/Company.bmp"), QSize(32, H - 79));
    m_companyLabel->setPixmap(company);
    m_companyLabel->setGeometry(W - 32, 79, company.width(), company.height());
    m_companyLabel->show();

    // Window buttons.
    auto makeButton = [this](int trio, const QString& tip, int x, int y) {
        auto* button = new SkinButton(this);
        button->setPixmaps(m_skinPixmaps[trio], m_skinPixmaps[trio + 1], m_skinPixmaps[trio + 2]);
        button->setToolTip(tip);
        button->setGeometry(x, y, m_skinPixmaps[trio]->width(), m_skinPixmaps[trio]->height());
        return button;
    };
    m_miniButton = makeButton(kSkinMini, tr("Minimize window"), 197, 11);
    connect(m_miniButton, &SkinButton::clicked, this, &QWidget::showMinimized);  // 1
    m_miniButton->show();
    m_closeButton = makeButton(kSkinClose, tr("Close window"), W - 179, 11);
    connect(m_closeButton, &SkinButton::clicked, this, &VXRaidMgrDlg::CloseWindow);
    m_closeButton->show();
    m_aboutButton = makeButton(kSkinAbout, QStringLiteral("%1 %2 ...").arg(tr("About"), kProductName), W - 70, 64);
    connect(m_aboutButton, &SkinButton::clicked, this, &VXRaidMgrDlg::slotShowAboutDlg);  // 2
    m_aboutButton->show();
    m_muteButton = makeButton(kSkinMute, tr("Turn off the buzzer"), W - m_skinPixmaps[kSkinMute]->width() - 75, 64);
    connect(m_muteButton, &SkinButton::clicked, this, &VXRaidMgrDlg::slotSetMute);  // 3
    UpdateBuzzerButton(controller);

    // Status line and animations.
    m_statusLabel = new QLabel(this);
    m_statusLabel->setWordWrap(true);
    m_statusLabel->setFont(QFont(QStringLiteral("Verdana"), 8, QFont::Bold, false));
    m_statusLabel->setAlignment(Qt::AlignCenter);
    m_statusLabel->setTextFormat(Qt::RichText);
    m_statusLabel->setGeometry(W / 2 - 70, H - 67, 155, 50);
    // Each caches all its frames, unless its file at a start holds more than the budget allows.
    m_centerMovie = new QMovie(this);
    m_leftMovie = new QMovie(this);
    m_rightMovie = new QMovie(this);
    for (QMovie* movie : {m_centerMovie, m_leftMovie, m_rightMovie})
        movie->setCacheMode(QMovie::CacheAll);
    m_centerLabel = new QLabel(this);
    m_centerLabel->setGeometry(W / 2 - 75, H - 63, 164, 48);
    m_leftLabel = new QLabel(this);
    m_leftLabel->setGeometry(105, H - 71, 208, 43);
    m_rightLabel = new QLabel(this);
    m_rightLabel->setGeometry(W - 303, H - 71, 208, 43);
    // Each new frame is painted at once, in its label's rectangle only (ShowMovie).
    connect(m_centerMovie, &QMovie::updated, this, [this] { m_centerLabel->repaint(); });
    connect(m_leftMovie, &QMovie::updated, this, [this] { m_leftLabel->repaint(); });
    connect(m_rightMovie, &QMovie::updated, this, [this] { m_rightLabel->repaint(); });

    if (api.IsControllerPresent() && api.IsSelectedVolumeBusy()) {
        m_centerLabel->hide();
        SetStatusAnimation(false, true);
        UpdateRebuildStatusLine(true);
        m_rebuildDisplay = true;
    } else {
        UpdateRebuildStatusLine(false);
        m_leftLabel->hide();
        m_rightLabel->hide();
        SetStatusAnimation(true, true);
        m_rebuildDisplay = false;
    }

    // Page tabs.
    const int tabTrios[6] = {kSkinRaidST, kSkinEvent, kSkinConfig, kSkinMail, kSkinAdvConfig, kSkinFirmware};
    const int tabTops[6] = {118, 184, 250, 118, 184, 250};
    const int tabTips[6] = {8, 9, 10, 12, 13, 14};
    using PageSlot = void (VXRaidMgrDlg::*)();
    const PageSlot pageSlots[6] = {&VXRaidMgrDlg::slotShowRaidDiskPage,   &VXRaidMgrDlg::slotShowEventLogPage,
                                   &VXRaidMgrDlg::slotShowConfigRaidPage, &VXRaidMgrDlg::slotShowEmailPage,
                                   &VXRaidMgrDlg::slotShowConfigRaidAdvPage, &VXRaidMgrDlg::slotShowFirmwarePage};
    for (int t = 0; t < 6; ++t) {
        const int trio = tabTrios[t];
        auto* tab = new ShapedButton(m_skinPixmaps[trio], m_skinPixmaps[trio + 1], m_skinPixmaps[trio + 2],
                                     m_skinPixmaps[kSkinTabMask], kTabIds[t], this);
        tab->setGeometry(46, tabTops[t], m_skinPixmaps[trio]->width(), m_skinPixmaps[trio]->height());
        tab->setToolTip(VXRaidTr(g_szCommonText[tabTips[t]]));
        connect(tab, &ShapedButton::clicked, this, pageSlots[t]);                           // 4, 6, ... 14
        connect(tab, &ShapedButton::buttonPressed, this, &VXRaidMgrDlg::slotCheckButtonPressed);  // 5, 7, ... 15
        m_tabs[t] = tab;
    }

    // Basic page stack.
    QPixmap* subpage = m_skinPixmaps[kSkinSubpage];
    m_basicStack = new QStackedWidget(this);
    m_raidDiskPage = new RaidDiskPage(subpage, controller, volume, nullptr);
    m_eventLogPage = new EventLogPage(subpage, nullptr);
    m_configPage = new ConfigurationPage(subpage, controller, nullptr);
    m_raidDiskPage->setObjectName(QStringLiteral("RaidDiskPage"));
    m_eventLogPage->setObjectName(QStringLiteral("EventLogPage"));
    m_configPage->setObjectName(QStringLiteral("ConfigurationPage"));
    m_basicStack->addWidget(m_raidDiskPage);
    m_basicStack->addWidget(m_eventLogPage);
    m_basicStack->addWidget(m_configPage);
    connect(m_raidDiskPage, &RaidDiskPage::SelectedTreeItemChanged, this, &VXRaidMgrDlg::slotUpdateSelectedInfo);  // 16
    connect(m_raidDiskPage, &RaidDiskPage::SelectedTreeItemChanged, m_configPage,
            &ConfigurationPage::slotUpdateSelectedInfo);                                                       // 17
    connect(this, &VXRaidMgrDlg::CurrentControllerUnplugged, m_raidDiskPage, &RaidDiskPage::slotUpdateSelectedInfo);  // 18
    connect(this, &VXRaidMgrDlg::CurrentControllerUnplugged, m_configPage, &ConfigurationPage::slotUpdateSelectedInfo);  // 19
    connect(this, &VXRaidMgrDlg::InfoChanged, m_raidDiskPage, &RaidDiskPage::slotRefreshGUIData);    // 20
    connect(this, &VXRaidMgrDlg::InfoChanged, m_eventLogPage, &EventLogPage::slotRefreshGUIData);    // 21
    connect(this, &VXRaidMgrDlg::InfoChanged, m_configPage, &ConfigurationPage::slotRefreshGUIData); // 22
    connect(this, &VXRaidMgrDlg::EventLogChanged, m_eventLogPage, &EventLogPage::slotRefreshGUIData);  // 23
    // Whatever logs a line (an event, a flash's or a configuration's result, the disk layer), the
    // event log page shows it as it is written: once the handler that logged it has returned (a
    // run of lines logged together comes in one go).
    g_VXRaidAPI.SetEventLogWritten([this] {
        if (m_logShowQueued)
            return;
        m_logShowQueued = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_logShowQueued = false;
                emit EventLogChanged();
            },
            Qt::QueuedConnection);
    });
    // The boxes of the pages close on their own: the focus is handed on from there (eventFilter).
    if (qApp != nullptr)
        qApp->installEventFilter(this);
    connect(this, &VXRaidMgrDlg::RebuildDataChanged, m_raidDiskPage, &RaidDiskPage::slotUpdateRebuildProgress);  // 24
    connect(this, &VXRaidMgrDlg::AdvInfoWndStateChanged, m_raidDiskPage, &RaidDiskPage::slotUpdateAdvInfoWndState);  // 25
    m_basicStack->setGeometry(147, 94, subpage->width(), subpage->height());
    m_basicStack->setCurrentIndex(0);

    // Advanced page stack.
    m_advancedStack = new QStackedWidget(this);
    m_emailPage = new EmailPage(subpage, nullptr);
    m_configAdvPage = new ConfigurationAdvPage(subpage, controller, nullptr);
    m_firmwarePage = new FirmwarePage(subpage, controller, nullptr);
    m_emailPage->setObjectName(QStringLiteral("EmailPage"));
    m_configAdvPage->setObjectName(QStringLiteral("ConfigurationAdvPage"));
    m_firmwarePage->setObjectName(QStringLiteral("FirmwarePage"));
    m_advancedStack->addWidget(m_emailPage);
    m_advancedStack->addWidget(m_configAdvPage);
    m_advancedStack->addWidget(m_firmwarePage);
    connect(m_raidDiskPage, &RaidDiskPage::SelectedTreeItemChanged, m_configAdvPage,
            &ConfigurationAdvPage::slotUpdateSelectedInfo);                                                   // 26
    connect(m_raidDiskPage, &RaidDiskPage::SelectedTreeItemChanged, m_firmwarePage,
            &FirmwarePage::slotUpdateSelectedInfo);                                                           // 27
    connect(m_firmwarePage, &FirmwarePage::FirmwareUpdateSignal, this, &VXRaidMgrDlg::slotFirmwareUpdateGUIChanged);  // 28
    connect(this, &VXRaidMgrDlg::CurrentControllerUnplugged, m_configAdvPage,
            &ConfigurationAdvPage::slotUpdateSelectedInfo);                                                   // 29
    connect(this, &VXRaidMgrDlg::CurrentControllerUnplugged, m_firmwarePage, &FirmwarePage::slotUpdateSelectedInfo);  // 30
    connect(this, &VXRaidMgrDlg::SystemInfoDataChanged, m_raidDiskPage, &RaidDiskPage::slotUpdateSystemInfo);  // 31
    connect(this, &VXRaidMgrDlg::InfoChanged, m_configAdvPage, &ConfigurationAdvPage::slotRefreshGUIData);     // 32
    connect(this, &VXRaidMgrDlg::InfoChanged, m_firmwarePage, &FirmwarePage::slotRefreshGUIData);              // 33
    m_advancedStack->setGeometry(147, 94, subpage->width(), subpage->height());
    m_advancedStack->setCurrentIndex(0);

    // Mode buttons.
    m_pressedBasicTab = -1;
    m_pressedAdvancedTab = -1;
    m_pressedModeButton = -1;
    m_advancedStackBaseId = 51;
    m_basicModeButton = new SkinButton(m_skinPixmaps[kSkinBasic], m_skinPixmaps[kSkinBasic + 1],
                                       m_skinPixmaps[kSkinBasic + 2], QString(), 100, true, this);
    m_basicModeButton->setGeometry(0, 115, m_skinPixmaps[kSkinBasic]->width(), m_skinPixmaps[kSkinBasic]->height());
    m_basicModeButton->show();
    m_basicModeButton->setToolTip(tr("Basic mode"));
    m_advancedModeButton = new SkinButton(m_skinPixmaps[kSkinAdvanced], m_skinPixmaps[kSkinAdvanced + 1],
                                          m_skinPixmaps[kSkinAdvanced + 2], QString(), 101, true, this);
    m_advancedModeButton->setGeometry(0, 290, m_skinPixmaps[kSkinAdvanced]->width(),
                                      m_skinPixmaps[kSkinAdvanced]->height());
    m_advancedModeButton->show();
    m_advancedModeButton->setToolTip(tr("Advanced mode"));
    connect(m_basicModeButton, &SkinButton::clicked, this, &VXRaidMgrDlg::slotShowBasicModePages);        // 34
    connect(m_advancedModeButton, &SkinButton::clicked, this, &VXRaidMgrDlg::slotShowAdvancedModePages);  // 35
    connect(m_basicModeButton, &SkinButton::buttonPressed, this, &VXRaidMgrDlg::slotButtonPressed);       // 36
    connect(m_advancedModeButton, &SkinButton::buttonPressed, this, &VXRaidMgrDlg::slotButtonPressed);    // 37

    // Progress dialog of a RAID configuration.
    m_progressMessage = new ProgressMessage(kProductName, this);
    connect(m_configPage, &ConfigurationPage::showProgressMessage, this, &VXRaidMgrDlg::slotShowProgressMessage);  // 38
    connect(m_configAdvPage, &ConfigurationAdvPage::showProgressMessage, this,
            &VXRaidMgrDlg::slotShowProgressMessage);                                                          // 39
    // The place each configuration actually goes to, told from its worker once its send check passed.
    connect(&m_configPage->worker(), &ConfigureRaidThread::Sending, this, &VXRaidMgrDlg::slotConfigurationSending);
    connect(&m_configAdvPage->worker(), &ConfigureRaidThread::Sending, this, &VXRaidMgrDlg::slotConfigurationSending);
    connect(this, &VXRaidMgrDlg::closeProgressMessage, m_progressMessage, &ProgressMessage::slotCloseProgressMessage);  // 40
    connect(m_progressMessage, &ProgressMessage::ProgressWindowClosed, this,
            &VXRaidMgrDlg::slotUpdateProgressWindowState);                                                   // 41
    // The dialog gave up on the request: with the configuring flag down, both pages offer their choices again.
    connect(m_progressMessage, &ProgressMessage::ProgressWindowClosed, m_configPage, &ConfigurationPage::slotRequestEnded);
    connect(m_progressMessage, &ProgressMessage::ProgressWindowClosed, m_configAdvPage,
            &ConfigurationAdvPage::slotRequestEnded);
    connect(m_configPage, &ConfigurationPage::configurationNotSent, this, &VXRaidMgrDlg::slotConfigurationNotSent);
    connect(m_configAdvPage, &ConfigurationAdvPage::configurationNotSent, this, &VXRaidMgrDlg::slotConfigurationNotSent);
    connect(m_configPage, &ConfigurationPage::configurationWithdrawn, this, &VXRaidMgrDlg::slotConfigurationWithdrawn);
    connect(m_configAdvPage, &ConfigurationAdvPage::configurationWithdrawn, this,
            &VXRaidMgrDlg::slotConfigurationWithdrawn);

    slotShowBasicModePages();

    // The tray (42).
    const bool trayAvailable = env.trayAvailable ? env.trayAvailable() : QSystemTrayIcon::isSystemTrayAvailable();
    if (api.IsStartVisible()) {
        if (trayAvailable) {
            CreateTrayIcon();
            m_trayIconCreated = true;
            m_trayIcon->show();
            DecideClose(false);
        } else {
            DecideClose(true);
        }
    } else {
        connect(&m_monitorThread, &StateMonitorThread::createSystemTrayIcon, this,
                &VXRaidMgrDlg::slotCreateSystemTrayIcon);
        // Without a tray the hidden window must not stay out of reach.
        m_trayWaitTimer = new QTimer(this);
        m_trayWaitTimer->setSingleShot(true);
        connect(m_trayWaitTimer, &QTimer::timeout, this, &VXRaidMgrDlg::slotTrayWaitExpired);
        m_trayWaitTimer->start(std::max(0, env.trayWaitMs));
    }

    // Mail that could not be sent, or reached only some of its recipients, is told to the user.
    api.SetMailResultHandler([this](MailOutcome outcome, const QString& detail) {
        if (outcome == MailOutcome::Sent)
            return;
        const Smtp* mail = g_VXRaidAPI.MailBeingReported();
        QString name = mail != nullptr ? mail->property(kMailNameProperty).toString() : QString();
        if (name.isEmpty())
            name = MailName(g_VXRaidAPI.Now(), QString());
        // Told with the server and port it went to, where the user looks.
        const QString told = mail != nullptr ? Smtp::OutcomeText(mail->server(), mail->port(), outcome, detail) : detail;
        ShowMailFailure(name, told, mail != nullptr ? mail->property(kMailEventProperty).toString() : QString());
    });

    // The monitor thread, last.
    connect(&m_monitorThread, &StateMonitorThread::controllerStateChanged, this,
            &VXRaidMgrDlg::slotUpdateControllerState);                                                       // 43
    connect(&m_monitorThread, &StateMonitorThread::RebuildProgressChanged, this,
            &VXRaidMgrDlg::slotUpdateRebuildingProgress);                                                    // 44
    connect(&m_monitorThread, &StateMonitorThread::SystemInfoChanged, m_raidDiskPage,
            &RaidDiskPage::slotUpdateSystemInfo);                                                            // 45
    connect(&m_monitorThread, &StateMonitorThread::SystemInfoFault, this, &VXRaidMgrDlg::slotShowSystemInfoFault);  // 46
    connect(&m_monitorThread, &StateMonitorThread::SmartInfoChanged, m_raidDiskPage,
            &RaidDiskPage::slotUpdateSmartInfo);                                                             // 47
    connect(&m_monitorThread, &StateMonitorThread::controllerWatchChanged, this, &VXRaidMgrDlg::ShowWatchEvent);
    if (env.startMonitor)
        m_monitorThread.start();
}

VXRaidMgrDlg::~VXRaidMgrDlg()
{
    // The monitor ends first (it gives the device back if it holds it); only then may another
    // instance start, and only then are the pages and pictures it reports to destroyed.
    m_monitorThread.StopAndWait();
    g_VXRaidAPI.SetMailResultHandler(nullptr);
    g_VXRaidAPI.SetEventLogWritten(nullptr);
    if (qApp != nullptr)
        qApp->removeEventFilter(this);
    g_muteStop = true;
    if (m_muteWorker != nullptr) {
        m_muteWorker->wait();
        delete m_muteWorker;
        m_muteWorker = nullptr;
    }
    g_muteStop = false;
    ReleaseSingleInstance();
    // The children hold pointers to the pictures: they go first.
    delete m_basicStack;
    delete m_advancedStack;
    const auto children = findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget* child : children)
        delete child;
    for (QPixmap*& picture : m_skinPixmaps) {
        skin::ForgetPicture(picture);
        delete picture;
        picture = nullptr;
    }
}

QString VXRaidMgrDlg::SkinImagePath(int index)
{
    if (index == kSkinBackground)
        return QStringLiteral(":/Images/RaidGUI.bmp");
    if (index == kSkinMask)
        return QStringLiteral(":/Images/RaidGUI_mask.bmp");
    if (index == kSkinSubpage)
        return QStringLiteral(":/Images/subpage_bg.bmp");
    if (index == kSkinTabMask)
        return QStringLiteral(":/Images/TabButton_mask.bmp");
    if (index < kSkinAbout || index > kSkinTabMask)
        return QString();
    static const char* const kTrios[16] = {"about",    "mini",      "close",        "mute",
                                           "RaidST",   "AdvRaidST", "Event",        "Mail",
                                           "Config",   "AdvConfig", "ButtonBackup", "Firmware",
                                           "SysInfo",  "Misc",      "Basic",        "Advanced"};
    static const char* const kStates[3] = {"_normal.bmp", "_click.bmp", "_rollover.bmp"};
    const int t = (index - kSkinAbout) / 3;
    return QStringLiteral(":/Images/") + QLatin1String(kTrios[t]) + QLatin1String(kStates[(index - kSkinAbout) % 3]);
}

void VXRaidMgrDlg::LoadSkinImages()
{
    for (int i = 0; i < kSkinPictureCount; ++i)
        m_skinPaths[i] = SkinImagePath(i);
}

QPixmap* VXRaidMgrDlg::skinPicture(int index) const
{
    QPixmap* picture = m_skinPixmaps[index];
    skin::EnsurePicture(picture);
    return picture;
}

ShapedButton* VXRaidMgrDlg::tabButton(int id) const
{
    for (int t = 0; t < 6; ++t)
        if (kTabIds[t] == id)
            return m_tabs[t];
    return nullptr;
}

// ---- Tray and window handling ----------------------------------------------------------------

void VXRaidMgrDlg::CreateTrayIcon()
{
    m_aboutAction = new QAction(QIcon(QStringLiteral(":/Images/tray_about.png")),
                                QStringLiteral("%1 %2").arg(tr("&About"), kProductName), this);
    connect(m_aboutAction, &QAction::triggered, this, &VXRaidMgrDlg::slotShowAboutDlg);
    m_openAction = new QAction(QIcon(QStringLiteral(":/Images/tray_show.png")), tr("&Open window"), this);
    connect(m_openAction, &QAction::triggered, this, &VXRaidMgrDlg::slotTrayIconShowWnd);
    m_closeAction = new QAction(QIcon(QStringLiteral(":/Images/tray_close.png")), tr("&Close window"), this);
    connect(m_closeAction, &QAction::triggered, this, &VXRaidMgrDlg::slotTrayIconHideWnd);
    m_quitAction = new QAction(QIcon(QStringLiteral(":/Images/Exit.png")), tr("&Quit"), this);
    // A running flash is finished before the program ends.
    connect(m_quitAction, &QAction::triggered, this, [] { ManagerPresence::RequestApplicationQuit(); });

    m_trayMenu = new QMenu(this);
    m_trayMenu->addAction(m_aboutAction);
    m_trayMenu->addAction(m_openAction);
    m_trayMenu->addAction(m_closeAction);
    m_trayMenu->addSeparator();
    m_trayMenu->addAction(m_quitAction);

    m_trayIcon = new QSystemTrayIcon(this);
    m_trayIcon->setContextMenu(m_trayMenu);
    // The window's own icon, read from the program folder when the window was made.
    m_trayIcon->setIcon(windowIcon());
    m_trayIcon->setToolTip(kProductName);
    connect(m_trayIcon, &QSystemTrayIcon::activated, this, &VXRaidMgrDlg::slotHandleTrayEvent);
    // The windows the program places keep clear of the icon's edge of the screen.
    skin::SetTrayIcon(m_trayIcon);
}

void VXRaidMgrDlg::DecideClose(bool quits)
{
    m_closeQuits = quits;
    m_closeConnected = true;
}

void VXRaidMgrDlg::CloseWindow()
{
    if (m_closeQuits)
        ManagerPresence::RequestApplicationQuit();  // a running flash is finished first
    else
        slotTrayIconHideWnd();
}

void VXRaidMgrDlg::closeEvent(QCloseEvent* event)
{
    // Only the window system's close request comes as a spontaneous event; the application's own
    // quit closes every window through close() and must not be turned into a hide.
    if (!event->spontaneous()) {
        QWidget::closeEvent(event);
        return;
    }
    event->ignore();
    CloseWindow();
}

void VXRaidMgrDlg::slotCreateSystemTrayIcon()
{
    if (g_VXRaidAPI.IsStartVisible() || m_trayIconCreated)
        return;
    const ShellEnvironment& env = Environment();
    const bool trayAvailable = env.trayAvailable ? env.trayAvailable() : QSystemTrayIcon::isSystemTrayAvailable();
    if (trayAvailable) {
        if (m_trayWaitTimer != nullptr)
            m_trayWaitTimer->stop();
        m_trayIconCreated = true;
        CreateTrayIcon();
        m_trayIcon->show();
        setVisible(isVisible());
        DecideClose(false);
    } else {
        DecideClose(true);
    }
}

void VXRaidMgrDlg::slotTrayWaitExpired()
{
    if (m_trayIconCreated)
        return;
    if (!m_closeConnected || !m_closeQuits)
        DecideClose(true);
    if (!isVisible())
        setVisible(true);
}

void VXRaidMgrDlg::UpdateTrayActions(bool visible)
{
    if (!m_trayIconCreated || m_trayMenu == nullptr)
        return;
    const ShellEnvironment& env = Environment();
    const bool trayAvailable = env.trayAvailable ? env.trayAvailable() : QSystemTrayIcon::isSystemTrayAvailable();
    if (!trayAvailable)
        return;
    // A minimised window is out of sight too: it can be opened from the tray.
    const bool inSight = visible && !isMinimized();
    m_closeAction->setEnabled(visible);
    m_openAction->setEnabled(!inSight);
    m_trayMenu->setDefaultAction(inSight ? m_closeAction : m_openAction);
}

void VXRaidMgrDlg::setVisible(bool visible)
{
    const bool comingBack = visible && !isVisible();
    // A window that was on screen before comes back where it was: without a place of its own the
    // window manager would place it anew, out of the way of the message windows left open. (The
    // place is given to the window itself: QWidget::move to the same place does nothing.)
    if (comingBack && m_shownBefore && windowHandle() != nullptr)
        windowHandle()->setPosition(pos());
    // A window started hidden is shown first where its pop-ups were placed from (they may have
    // come before it): centred on its screen, a place the window manager keeps.
    if (comingBack && AwaitsFirstPlace())
        move(WindowOrigin());
    UpdateTrayActions(visible);
    QWidget::setVisible(visible);
    if (comingBack) {
        m_shownBefore = true;
        // A window shown minimised brings its pop-ups back when it is no longer minimised.
        if (!isMinimized())
            BringBackPopUps();
    }
}

void VXRaidMgrDlg::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // While a box of this window is open this window takes no keys (the box blocks it): should
    // the window manager hand it the focus all the same (as a window over it closes), the focus
    // goes on to the window on top.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && openBox() != nullptr)
        QMetaObject::invokeMethod(this, [this] { FocusTopNotice(true); }, Qt::QueuedConnection);
    if (event->type() != QEvent::WindowStateChange)
        return;
    UpdateTrayActions(isVisible());
    const auto* change = static_cast<QWindowStateChangeEvent*>(event);
    if ((change->oldState() & Qt::WindowMinimized) && !isMinimized() && isVisible())
        BringBackPopUps();
}

void VXRaidMgrDlg::BringBackPopUps()
{
    // The about window was hidden with this window (slotTrayIconHideWnd) and comes back while the
    // user has not closed it.
    if (m_aboutWindow != nullptr && m_aboutWindow->isOpen()) {
        // Under the notices it takes no focus: the keys go to the notice on top.
        m_aboutWindow->setAttribute(Qt::WA_ShowWithoutActivating, topNotice() != nullptr);
        BringBack(m_aboutWindow);
    }
    // The mail warning, while it is open, comes back above this window and under the message
    // windows (as it was opened: the message windows are raised over it).
    if (m_mailFailureBox != nullptr) {
        MailNoticeBox* box = m_mailFailureBox.data();
        SkinnedWindow::TieWindowToOwner(box);
        if (box->isMinimized())
            box->showNormal();
        else if (box->isHidden())
            box->show();
        box->raise();
    }
    // In the order they were opened, so the latest ends on top as it was shown.
    for (MessageWindow* popup : findChildren<MessageWindow*>(Qt::FindDirectChildrenOnly)) {
        // A closed window, or one hidden by whoever showed it, stays away.
        if (!popup->isOpen() || popup->isHidden())
            continue;
        BringBack(popup);
    }
    FocusTopNotice(false);
}

void VXRaidMgrDlg::BringBack(SkinnedWindow* popup)
{
    const ShellEnvironment& env = Environment();
    if (env.tiePopUp)
        env.tiePopUp(popup);
    else
        popup->TieToOwner();
    if (popup->isMinimized())
        popup->showNormal();
    else if (popup->isHidden())
        popup->show();
    popup->raise();
}

void VXRaidMgrDlg::RaiseOpenPopUps()
{
    for (MessageWindow* popup : findChildren<MessageWindow*>(Qt::FindDirectChildrenOnly)) {
        if (popup->isOpen() && popup->isVisible())
            popup->raise();
    }
    // Should the warning have taken the focus as it came up, it goes to the window over it. A
    // warning that came while the user typed elsewhere leaves the focus there.
    QWidget* box = m_mailFailureBox.data();
    if (box != nullptr && QApplication::activeWindow() == box && topNotice() != box)
        FocusTopNotice(false);
}

QWidget* VXRaidMgrDlg::openBox() const
{
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || !modal->isVisible() || modal->isMinimized())
        return nullptr;
    return isAncestorOfWindow(modal) ? modal : nullptr;
}

bool VXRaidMgrDlg::eventFilter(QObject* watched, QEvent* event)
{
    // A box of this window (a page's question or result, a file dialog) has closed: the keys go to
    // the notice that waited under it (queued: the box is off the screen by then).
    if (event->type() == QEvent::Hide && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        if (widget->isWindow() && widget->isModal() && widget != this && !qobject_cast<MessageWindow*>(widget) &&
            isAncestorOfWindow(widget))
            QMetaObject::invokeMethod(this, [this] { FocusTopNotice(true); }, Qt::QueuedConnection);
    }
    // The open box moved or grew after the mail warning was placed beside it (the window manager
    // places a box once it is mapped, and this process may learn of it only after the warning
    // came): the warning goes beside it again, so it never lies over the box's text.
    if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        MailNoticeBox* box = m_mailFailureBox.data();
        if (box != nullptr && box->isVisible() && widget->isWindow() && widget == openBox() &&
            box->frameGeometry().intersects(widget->frameGeometry()))
            box->FitBeside(widget->frameGeometry());
    }
    return QWidget::eventFilter(watched, event);
}

bool VXRaidMgrDlg::isAncestorOfWindow(const QWidget* widget) const
{
    for (const QWidget* w = widget->parentWidget(); w != nullptr; w = w->parentWidget()) {
        if (w == this)
            return true;
    }
    return false;
}

QWidget* VXRaidMgrDlg::topNotice() const
{
    // A box open over this window is on top of the notices that came before it, and a notice that
    // comes while it is open is made modal over it (ShowPopUp): the latest modal window is on top.
    if (QWidget* box = openBox())
        return box;
    const QList<MessageWindow*> popups = findChildren<MessageWindow*>(Qt::FindDirectChildrenOnly);
    for (auto it = popups.crbegin(); it != popups.crend(); ++it) {
        MessageWindow* popup = *it;
        if (popup->isOpen() && popup->isVisible() && !popup->isMinimized())
            return popup;
    }
    MailNoticeBox* box = m_mailFailureBox.data();
    if (box != nullptr && box->isVisible() && !box->isMinimized())
        return box;
    return nullptr;
}

void VXRaidMgrDlg::FocusTopNotice(bool always)
{
    QWidget* top = topNotice();
    if (top == nullptr || (!always && QApplication::activeWindow() == top))
        return;
    if (!always && QApplication::activeWindow() == nullptr)
        return;
    top->raise();
    top->activateWindow();
}

void VXRaidMgrDlg::slotTrayIconHideWnd()
{
    setVisible(false);
    if (m_aboutWindow != nullptr && m_aboutWindow->isOpen() && m_aboutWindow->isVisible())
        m_aboutWindow->hide();
    emit AdvInfoWndStateChanged(2);
}

void VXRaidMgrDlg::slotTrayIconShowWnd()
{
    // A minimised window comes back at its own fixed size: maximising would stretch the skinned
    // window over the screen, where it could no longer be dragged.
    // With notices open over it the window takes no focus as it comes: the keys answer the
    // notice on top (a window manager gives the focus to the window that asked first).
    const bool notices = topNotice() != nullptr;
    setAttribute(Qt::WA_ShowWithoutActivating, notices);
    if (isMinimized())
        showNormal();
    else
        setVisible(true);
    setAttribute(Qt::WA_ShowWithoutActivating, false);
    raise();
    if (!notices)
        activateWindow();
    // Whichever way the window came back (or if it never left), an open about window is shown
    // above it.
    if (m_aboutWindow != nullptr && m_aboutWindow->isOpen() && !m_aboutWindow->isVisible())
        BringBack(m_aboutWindow);
    FocusTopNotice(true);
    emit AdvInfoWndStateChanged(1);
}

void VXRaidMgrDlg::slotHandleTrayEvent(QSystemTrayIcon::ActivationReason reason)
{
    // A click on the icon (as the desktop's trays activate) and a double click open the window,
    // or raise it when it is open; the window goes back to the tray by its close button or the
    // menu. The context menu shows itself; a middle click does nothing.
    if (reason != QSystemTrayIcon::Trigger && reason != QSystemTrayIcon::DoubleClick)
        return;
    slotTrayIconShowWnd();
}

void VXRaidMgrDlg::mousePressEvent(QMouseEvent* event)
{
    m_dragging = true;
    m_dragPressPoint = event->globalPosition().toPoint();
    m_dragWindowOrigin = m_dragPressPoint - event->position().toPoint();
}

void VXRaidMgrDlg::mouseMoveEvent(QMouseEvent* event)
{
    if (m_dragging)
        move(m_dragWindowOrigin + (event->globalPosition().toPoint() - m_dragPressPoint));
}

void VXRaidMgrDlg::mouseReleaseEvent(QMouseEvent*)
{
    m_dragging = false;
}

// ---- Modes, tabs and page selection ------------------------------------------------------------

void VXRaidMgrDlg::slotShowBasicModePages()
{
    m_currentMode = kBasicMode;
    for (int t = 3; t < 6; ++t)
        m_tabs[t]->hide();
    m_advancedStack->hide();
    if (m_pressedBasicTab == -1) {
        if (m_pressedModeButton == -1) {
            m_pressedModeButton = 100;
            m_basicModeButton->setPressed(true);
        }
        slotShowRaidDiskPage();
        m_pressedBasicTab = 10;
        m_tabs[0]->setPressed(true);
    }
    for (int t = 0; t < 3; ++t)
        m_tabs[t]->show();
    m_basicStack->show();
}

void VXRaidMgrDlg::slotShowAdvancedModePages()
{
    m_currentMode = kAdvancedMode;
    emit AdvInfoWndStateChanged(3);
    for (int t = 0; t < 3; ++t)
        m_tabs[t]->hide();
    m_basicStack->hide();
    if (m_pressedAdvancedTab == -1) {
        if (m_pressedModeButton == -1) {
            m_pressedModeButton = 101;
            m_advancedModeButton->setPressed(true);
        }
        slotShowEmailPage();
        m_pressedAdvancedTab = 51;
        m_tabs[3]->setPressed(true);
    }
    for (int t = 3; t < 6; ++t)
        m_tabs[t]->show();
    m_advancedStack->show();
}

namespace {
void DropTabFocus(ShapedButton* tab)
{
    if (tab != nullptr && tab->hasFocus())
        tab->clearFocus();
}
}  // namespace

void VXRaidMgrDlg::slotShowRaidDiskPage()
{
    m_basicStack->setCurrentIndex(0);
    DropTabFocus(m_tabs[0]);
}

void VXRaidMgrDlg::slotShowEventLogPage()
{
    emit AdvInfoWndStateChanged(3);
    m_basicStack->setCurrentIndex(1);
    DropTabFocus(m_tabs[1]);
}

void VXRaidMgrDlg::slotShowConfigRaidPage()
{
    emit AdvInfoWndStateChanged(3);
    m_basicStack->setCurrentIndex(2);
    DropTabFocus(m_tabs[2]);
}

void VXRaidMgrDlg::slotShowEmailPage()
{
    m_advancedStack->setCurrentIndex(51 - m_advancedStackBaseId);
    DropTabFocus(m_tabs[3]);
}

void VXRaidMgrDlg::slotShowConfigRaidAdvPage()
{
    m_advancedStack->setCurrentIndex(52 - m_advancedStackBaseId);
    DropTabFocus(m_tabs[4]);
}

void VXRaidMgrDlg::slotShowFirmwarePage()
{
    m_advancedStack->setCurrentIndex(53 - m_advancedStackBaseId);
    DropTabFocus(m_tabs[5]);
}

void VXRaidMgrDlg::slotCheckButtonPressed(int nPressedTabButtonID)
{
    int& pressed = m_currentMode == kBasicMode ? m_pressedBasicTab : m_pressedAdvancedTab;
    const int first = m_currentMode == kBasicMode ? 0 : 3;
    if (nPressedTabButtonID == pressed)
        return;
    const int previous = pressed;
    pressed = nPressedTabButtonID;
    for (int t = first; t < first + 3; ++t) {
        if (kTabIds[t] == previous) {
            m_tabs[t]->setPressed(false);
            break;
        }
    }
}

void VXRaidMgrDlg::slotButtonPressed(int nPressedButtonID)
{
    if (nPressedButtonID == m_pressedModeButton)
        return;
    const int previous = m_pressedModeButton;
    m_pressedModeButton = nPressedButtonID;
    if (previous == 100)
        m_basicModeButton->setPressed(false);
    else if (previous == 101)
        m_advancedModeButton->setPressed(false);
}

void VXRaidMgrDlg::slotFirmwareUpdateGUIChanged(bool bFirmwareUpdate)
{
    const bool enabled = !bFirmwareUpdate;
    if (m_currentMode == kBasicMode) {
        m_advancedModeButton->setEnabled(enabled);
        for (int t = 0; t < 3; ++t)
            m_tabs[t]->setEnabled(enabled);
    } else {
        m_basicModeButton->setEnabled(enabled);
        m_tabs[3]->setEnabled(enabled);
        m_tabs[4]->setEnabled(enabled);
    }
}

void VXRaidMgrDlg::UpdateBuzzerButton(uint8_t controller)
{
    const bool hasBuzzer = m_controllerCount > 0 && controller < kMaxControllers &&
                           (m_controllerBlocks[controller].properties.capabilities & kCapBuzzer) != 0;
    m_muteButton->setVisible(hasBuzzer);
}

void VXRaidMgrDlg::slotUpdateSelectedInfo(QByteArray listCurrentItem)
{
    // A key is six bytes; anything shorter is not a selection.
    if (listCurrentItem.size() < 6)
        return;
    uint8_t controller = static_cast<uint8_t>(listCurrentItem.at(1));
    uint8_t volume = static_cast<uint8_t>(listCurrentItem.at(2));
    if (controller < kMaxControllers)
        m_selectionGone = false;
    g_VXRaidAPI.SelectControllerVolume(&controller, &volume);
    UpdateBuzzerButton(controller);
    const int kind = static_cast<uint8_t>(listCurrentItem.at(0));
    if ((kind == 2 || kind == 3 || kind == 6) && g_VXRaidAPI.IsSelectedVolumeBusy()) {
        ShowRebuildingIndication();
    } else if (m_rebuildDisplay) {
        ShowIdleIndication();
    }
}

// ---- Status line, animations, about box and buzzer --------------------------------------------

// Gives the movie to the label. The label would queue an update of the window for every frame,
// painted at the next pass of the event loop; the window's own connection paints the label at once
// instead (same rectangle, same picture, one wake-up less per frame).
void VXRaidMgrDlg::ShowMovie(QLabel* label, QMovie* movie)
{
    label->setMovie(movie);
    disconnect(movie, &QMovie::updated, label, nullptr);
}

// The animation files lie in the program folder, which the user may write: each is played as its
// bytes allow (skin::PlanMovie). Its frames are all kept when they fit the budget, each one is
// decoded when it is shown when they do not and a frame is small, and anything else is not played
// (its label is emptied: the movie would keep showing the last frame of an earlier file). The movie
// reads the bytes the plan was made from, from a buffer of its own, never the file again.
void VXRaidMgrDlg::PlayAnimationFile(QLabel* label, QMovie* movie, const QString& file)
{
    skin::MoviePlan plan = skin::PlanMovie(file);
    auto* buffer = movie->findChild<QBuffer*>(QString(), Qt::FindDirectChildrenOnly);
    if (buffer == nullptr)
        buffer = new QBuffer(movie);
    movie->setDevice(nullptr);
    buffer->close();
    if (plan.play == skin::MoviePlay::NotPlayed) {
        buffer->setData(QByteArray());
        movie->setFileName(QString());
        label->clear();
        return;
    }
    buffer->setData(std::move(plan.file));
    buffer->open(QIODevice::ReadOnly);
    movie->setCacheMode(plan.play == skin::MoviePlay::Cached ? QMovie::CacheAll : QMovie::CacheNone);
    movie->setFormat(skin::kMovieFormat);
    movie->setDevice(buffer);
    movie->start();
}

void VXRaidMgrDlg::SetStatusAnimation(bool bCenter, bool bStart)
{
    const QString appDir = g_VXRaidAPI.GetAppDir();
    if (bCenter) {
        if (bStart) {
            m_centerMovie->stop();
            ShowMovie(m_centerLabel, m_centerMovie);
            PlayAnimationFile(m_centerLabel, m_centerMovie, appDir + QStringLiteral("/center.gif"));
            m_centerLabel->show();
        } else {
            m_centerMovie->stop();
            m_centerLabel->hide();
        }
        return;
    }
    if (bStart) {
        m_leftMovie->stop();
        m_rightMovie->stop();
        ShowMovie(m_leftLabel, m_leftMovie);
        ShowMovie(m_rightLabel, m_rightMovie);
        PlayAnimationFile(m_leftLabel, m_leftMovie, appDir + QStringLiteral("/speed_left.gif"));
        PlayAnimationFile(m_rightLabel, m_rightMovie, appDir + QStringLiteral("/speed_right.gif"));
        m_leftLabel->show();
        m_rightLabel->show();
    } else {
        m_leftMovie->stop();
        m_rightMovie->stop();
        m_leftLabel->hide();
        m_rightLabel->hide();
    }
}

void VXRaidMgrDlg::UpdateRebuildStatusLine(bool bShow)
{
    if (!bShow) {
        m_statusLabel->clear();
        m_statusLabel->hide();
        return;
    }
    const uint8_t c = g_VXRaidAPI.nSelectedController;
    const uint8_t v = g_VXRaidAPI.nSelectedRaidPort;
    if (c >= kMaxControllers || v >= kControllerVolumes) {
        m_statusLabel->clear();
        m_statusLabel->hide();
        return;
    }
    const RAID_PORT& volume = m_controllerBlocks[c].controllerInfo.volumes[v];
    bool notWatched = false;
    {
        QReadLocker lock(&snapshotLock);
        notWatched = g_VXRaidAPI.IsNotWatched(c);
    }
    if (notWatched) {
        // Its record is the last one read: no state and no progress of it is shown as current.
        m_statusLabel->setText(QStringLiteral("<font color=gray>%1%2, P%3<br>%4</font>")
                                   .arg(VXRaidTr(g_szCommonText[1]).toHtmlEscaped())
                                   .arg(c + 1)
                                   .arg(volume.hostPort)
                                   .arg(VXRaidTr(g_szWatchText[3]).toHtmlEscaped()));
        m_statusLabel->show();
        return;
    }
    // From the record the monitor delivered: the GUI thread never reads a drive.
    const int percent = CVXRaidAPI::RebuildPercentOfRecord(volume);
    QString text = QStringLiteral("<font color=blue>");
    // Codes outside the name tables come only from the controller: they are shown as numbers.
    if (volume.state < TableRows(g_szRaidStateName))
        text += VXRaidTr(g_szRaidStateName[volume.state]).toHtmlEscaped();
    else
        text += QString::number(volume.state);
    text += QLatin1Char(' ');
    if (volume.level != 1 || volume.memberCount < 4) {
        if (volume.level < TableRows(g_szRaidLevelName))
            text += VXRaidTr(g_szRaidLevelName[volume.level]).toHtmlEscaped();
        else
            text += QString::number(volume.level);
    } else {
        text += VXRaidTr(g_szRaidLevelName[6]).toHtmlEscaped();
    }
    text += QStringLiteral("<br>");
    text += QStringLiteral("%1%2, P%3")
                .arg(VXRaidTr(g_szCommonText[1]).toHtmlEscaped())
                .arg(c + 1)
                .arg(volume.hostPort);
    text += QStringLiteral("<br>");
    const QString disk = volume.rebuildMember < 5 ? QString::number(volume.members[volume.rebuildMember].port + 1)
                                                  : QStringLiteral("-");
    text += QStringLiteral("%1%2 (%3%)").arg(VXRaidTr(g_szCommonText[0]).toHtmlEscaped(), disk).arg(percent);
    text += QStringLiteral("</font>");
    m_statusLabel->setText(text);
    m_statusLabel->show();
}

void VXRaidMgrDlg::slotShowAboutDlg()
{
    if (m_aboutWindow != nullptr) {
        m_aboutWindow->setOpen(true);
        if (m_aboutWindow->isVisible())
            m_aboutWindow->raise();
        else
            m_aboutWindow->show();
        return;
    }
    const QString text = QStringLiteral("<font color=blue>%1<br>%2 %3<br>%4<br>%5</font>")
                             .arg(kProductName.toHtmlEscaped(), VXRaidTr(g_szCommonText[6]).toHtmlEscaped(),
                                  QCoreApplication::applicationVersion().toHtmlEscaped(),
                                  VXRaidTr(g_szCommonText[7]).toHtmlEscaped(), kMakerName.toHtmlEscaped());
    m_aboutWindow = new AboutWindow(text, this, true);
    m_aboutWindow->move(BoxPosition());
    m_aboutWindow->show();
}

bool VXRaidMgrDlg::AwaitsFirstPlace() const
{
    // Started hidden ("min") and never shown nor moved: nobody has placed the window yet.
    return !g_VXRaidAPI.IsStartVisible() && !m_shownBefore && !isVisible() && !testAttribute(Qt::WA_Moved);
}

QPoint VXRaidMgrDlg::WindowOrigin() const
{
    if (!AwaitsFirstPlace())
        return pos();
    const QScreen* place = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
    if (place == nullptr)
        return pos();
    const QRect available = place->availableGeometry();
    return {available.x() + std::max(0, (available.width() - width()) / 2),
            available.y() + std::max(0, (available.height() - height()) / 2)};
}

QPoint VXRaidMgrDlg::BoxPosition() const
{
    const QPixmap* background = m_skinPixmaps[kSkinBackground];
    const int W = background->width();
    const int H = background->height();
    const QPoint origin = WindowOrigin();
    const int x = origin.x() < 0 ? 0 : origin.x() + (W - kBoxWidth) / 2;
    const int y = origin.y() < 0 ? 0 : origin.y() + (H - kBoxHeight) / 2;
    return {x, y};
}

void VXRaidMgrDlg::slotSetMute()
{
    // The commands wait for the device on a short worker, so the window never waits for the
    // monitor's polling.
    if (m_muteWorker != nullptr) {
        if (m_muteWorker->isRunning())
            return;
        delete m_muteWorker;
        m_muteWorker = nullptr;
    }
    // Every board the window lists, known by its identity as the window shows it: each one's mute
    // goes to that board wherever it is listed once the device is held, and nowhere when it left
    // or cannot be told from another.
    std::vector<RequestBasis> boards;
    for (int i = 0; i < m_controllerCount && i < kMaxControllers; ++i) {
        boards.push_back(RequestBasis::OfBoard(static_cast<unsigned char>(i), m_controllerBlocks[i]));
        boards.back().SetListedWith(m_controllerBlocks.get(), m_controllerCount);
    }
    if (boards.empty())
        return;
    m_muteWorker = QThread::create([boards = std::move(boards)] {
        CVXRaidAPI& api = g_VXRaidAPI;
        ModelRequestDevice device(api);
        // One run of the request runner for each board: its mute goes to it wherever it is listed
        // once the device is held, through a drive whose status passes its check.
        for (const RequestBasis& board : boards) {
            RequestRun run;
            run.stop = [] { return g_muteStop.load(); };
            run.send = [&api](int place, const RecordCheck& check) {
                return api.MuteBuzzer(place, check);
            };
            if (RunRequest(device, &board, run).stopped)
                return;
        }
    });
    m_muteWorker->start();
}

void VXRaidMgrDlg::ShowNotice(const QString& text, int kind)
{
    // The pop-up destroys itself when closed.
    auto* popup = new MessageWindow(text, kind, this, false);
    ShowPopUp(popup);
}

void VXRaidMgrDlg::ShowPopUp(MessageWindow* popup)
{
    if (isMinimized())
        showNormal();
    // The windows still open stay in sight: the new one comes a step right and down from the last
    // of them, the first where the box of this window goes, all within the screen.
    int slot = 0;
    for (const MessageWindow* open : findChildren<MessageWindow*>(Qt::FindDirectChildrenOnly)) {
        if (open != popup && open->isOpen() && !open->isHidden() && open->cascadeSlot() >= 0)
            slot = std::max(slot, open->cascadeSlot() + 1);
    }
    popup->setCascadeSlot(slot);
    popup->move(skin::CascadePlace(BoxPosition(), slot, popup->size(), skin::FreeArea(this)));
    // Once it is closed, the keys go to the notice under it (queued: the window is off the screen
    // by then).
    connect(popup, &SkinnedWindow::closed, this, [this] { FocusTopNotice(true); }, Qt::QueuedConnection);
    // A box of this window is open (it blocks this window and every window of it that is not
    // modal itself): the notice comes over it, modal to this window too, so that the keys reach
    // the window the user sees on top. The box has them again once the notice is closed.
    if (openBox() != nullptr)
        popup->setWindowModality(Qt::WindowModal);
    popup->show();
    popup->raise();
    FocusTopNotice(false);
}

bool VXRaidMgrDlg::WaitForMute(unsigned long milliseconds)
{
    return m_muteWorker == nullptr || m_muteWorker->wait(QDeadlineTimer(static_cast<qint64>(milliseconds)));
}
