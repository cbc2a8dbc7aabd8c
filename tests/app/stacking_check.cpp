// shell_stacking_check: the main window with its real tray icon against the in-process emulator,
// driven one command a line on standard input, for scripts/stacking-check.sh, which watches what
// the X window manager makes of the windows. Every command is answered by one line that starts with
// "ok <command>" (or "error <command>: why").
//
//   about        opens the about window: "ok about <about window>", its X window id in hex
//   events N     shows N events (message windows over the main window)
//   ids          "ok ids <main window> <message windows...>", X window ids in hex, in the order opened
//   mail         tells a mail that did not reach its server: "ok mail <mail warning>", its X window id
//   close        the tray menu's "Close window"
//   open         the tray menu's "Open window"
//   minimize     the main window's minimise button
//   face         "ok face <per cent...>": for each message window on screen, in the order opened, how
//                much of what the screen shows inside its outline (where no later window covers
//                it) is its own face, its rendering of itself; "-" for a window wholly covered. A
//                window that came up black, or stale, shows little of it
//   type         shows the e-mail page: "ok type X Y", the middle of its "Sender Username" field on the
//                screen (where a user who types there clicks)
//   typed        "ok typed <text>": what that field holds
//   box          opens a message box as a page does (window-modal, not blocking): "ok box <its X
//                window id>"
//   boxes        "ok boxes N": how many of those boxes are open
//   active       "ok active <X window id of the program's active window, or ->"
//   tray         "ok tray X Y": the middle of the program's tray icon on the screen
//   focus        "ok focus <class of the widget with the keyboard focus, or ->"
//   shot FILE    a PNG of the whole screen
//   quit
//
// It builds the window once the tray has turned up (at most 10 s, else it ends with 3). With the
// environment's QUILLON_STACKING_LANGUAGE set (ja, zh_CN, zh_TW) it speaks that language.
#include <QApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QScreen>
#include <QSocketNotifier>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QThread>
#include <QTranslator>

#include <cstdio>
#include <memory>
#include <unistd.h>

#include "AboutWindow.h"
#include "EmailPage.h"
#include "MailNoticeBox.h"
#include "MessageWindow.h"
#include "PageDialogs.h"
#include "SkinButton.h"
#include "Smtp.h"
#include "VXRaidAPI.h"
#include "VXRaidDefs.h"
#include "VXRaidMgrDlg.h"
#include "platform/drive.h"
#include "platform/qt/ToolkitTranslation.h"
#include "platform/system.h"
#include "quillon_resources.h"
#include "sim/emulator.h"
#include "sim/scenario.h"
#include "sim/sim_drive_provider.h"
#include "transport/krc5x_records.h"
#include "transport/module_state.h"
#include "transport/protocol_constants.h"

namespace {

void Answer(const QString& line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

QString Hex(WId id)
{
    return QStringLiteral("0x%1").arg(static_cast<qulonglong>(id), 0, 16);
}

// The part of the screen a window covers, in screen coordinates.
QRegion Outline(const QWidget* window)
{
    const QRegion outline = window->mask().isEmpty() ? QRegion(window->rect()) : window->mask();
    return outline.translated(window->mapToGlobal(QPoint(0, 0)));
}

// How much, in per cent, of the screen inside the window's outline is the window's own face; the
// parts under the windows in above are left out (-1 when nothing is left). The screen is read
// straight from the root window, not from the window, so what the X server shows there counts;
// it is compared with the window rendered by itself.
int FaceShown(MessageWindow* popup, const QList<MessageWindow*>& above)
{
    const QPoint origin = popup->mapToGlobal(QPoint(0, 0));
    const QRect area(origin, popup->size());
    const QImage screen =
        QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
    const QImage face = popup->grab().toImage();
    QRegion uncovered = Outline(popup);
    for (const MessageWindow* other : above)
        uncovered -= Outline(other);
    const QRegion outline = uncovered.translated(-origin);
    if (outline.isEmpty())
        return -1;
    if (screen.size() != face.size())
        return 0;
    qint64 inside = 0;
    qint64 same = 0;
    for (const QRect& rect : outline) {
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
            for (int x = rect.left(); x <= rect.right(); ++x) {
                const QRgb a = screen.pixel(x, y);
                const QRgb b = face.pixel(x, y);
                ++inside;
                if (qAbs(qRed(a) - qRed(b)) <= 8 && qAbs(qGreen(a) - qGreen(b)) <= 8 && qAbs(qBlue(a) - qBlue(b)) <= 8)
                    ++same;
            }
        }
    }
    return static_cast<int>(same * 100 / inside);
}

// One command line; false ends the program.
bool Run(VXRaidMgrDlg& window, const QString& line)
{
    const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty())
        return true;
    const QString& command = words[0];
    if (command == QLatin1String("about")) {
        window.slotShowAboutDlg();
        Answer(QStringLiteral("ok about ") + Hex(window.aboutWindow()->winId()));
    } else if (command == QLatin1String("events")) {
        // Information and error events in turn, so the windows look different.
        const int count = words.value(1).toInt();
        for (int i = 0; i < count; ++i)
            window.ShowControllerEvent(i % 2 == 0 ? kEventVolumeCreated : kEventMemberOutDegraded, 0, 0, 1);
        Answer(QStringLiteral("ok events %1").arg(count));
    } else if (command == QLatin1String("mail")) {
        static int mails = 0;
        ++mails;
        window.ShowMailFailure(VXRaidMgrDlg::MailName(QDateTime::currentDateTime(), QStringLiteral("Event %1").arg(mails)),
                               Smtp::OutcomeText(QStringLiteral("127.0.0.1"), 2525, MailOutcome::Failed,
                                                 QStringLiteral("The SMTP server 127.0.0.1 could not be reached: "
                                                                "Connection refused")));
        MailNoticeBox* box = window.mailNoticeBox();
        if (box == nullptr) {
            Answer(QStringLiteral("error mail: no mail warning"));
            return true;
        }
        Answer(QStringLiteral("ok mail ") + Hex(box->winId()));
    } else if (command == QLatin1String("ids")) {
        QStringList ids{Hex(window.winId())};
        for (MessageWindow* popup : window.findChildren<MessageWindow*>(Qt::FindDirectChildrenOnly))
            ids << Hex(popup->winId());
        Answer(QStringLiteral("ok ids ") + ids.join(QLatin1Char(' ')));
    } else if (command == QLatin1String("close") || command == QLatin1String("open")) {
        QAction* action = command == QLatin1String("close") ? window.closeAction() : window.openAction();
        if (action == nullptr) {
            Answer(QStringLiteral("error %1: no tray menu").arg(command));
            return true;
        }
        action->trigger();
        Answer(QStringLiteral("ok ") + command);
    } else if (command == QLatin1String("minimize")) {
        window.minimizeButton()->click();
        Answer(QStringLiteral("ok minimize"));
    } else if (command == QLatin1String("face")) {
        // Opened later, a window is above: so the window manager stacks them.
        QList<MessageWindow*> popups;
        for (MessageWindow* popup : window.findChildren<MessageWindow*>(Qt::FindDirectChildrenOnly)) {
            if (popup->isVisible())
                popups << popup;
        }
        QStringList shown;
        for (qsizetype i = 0; i < popups.size(); ++i) {
            const int percent = FaceShown(popups[i], popups.mid(i + 1));
            shown << (percent < 0 ? QStringLiteral("-") : QString::number(percent));
        }
        Answer(QStringLiteral("ok face ") + shown.join(QLatin1Char(' ')));
    } else if (command == QLatin1String("type")) {
        window.slotShowAdvancedModePages();
        window.slotShowEmailPage();
        QLineEdit* field = window.emailPage()->userNameField();
        const QPoint centre = field->mapToGlobal(field->rect().center());
        Answer(QStringLiteral("ok type %1 %2").arg(centre.x()).arg(centre.y()));
    } else if (command == QLatin1String("typed")) {
        Answer(QStringLiteral("ok typed ") + window.emailPage()->userNameField()->text());
    } else if (command == QLatin1String("box")) {
        // As the e-mail page tells its Apply.
        EmailPage* page = window.emailPage();
        PageDialogsSeam().information(
            page, QCoreApplication::translate("CVXRaidAPI", g_szCommonText[12]),
            QCoreApplication::translate("EmailPage", "Apply the email notification and event settings successfully."));
        QWidget* box = QApplication::activeModalWidget();
        if (box == nullptr) {
            Answer(QStringLiteral("error box: no box"));
            return true;
        }
        Answer(QStringLiteral("ok box ") + Hex(box->winId()));
    } else if (command == QLatin1String("boxes")) {
        Answer(QStringLiteral("ok boxes %1").arg(window.findChildren<QMessageBox*>().size()));
    } else if (command == QLatin1String("tray")) {
        const QRect icon = window.trayIcon() != nullptr ? window.trayIcon()->geometry() : QRect();
        if (icon.isEmpty()) {
            Answer(QStringLiteral("error tray: the tray does not tell where the icon is"));
            return true;
        }
        Answer(QStringLiteral("ok tray %1 %2").arg(icon.center().x()).arg(icon.center().y()));
    } else if (command == QLatin1String("focus")) {
        QWidget* focus = QApplication::focusWidget();
        Answer(QStringLiteral("ok focus ") +
               (focus != nullptr ? QString::fromLatin1(focus->metaObject()->className()) : QStringLiteral("-")));
    } else if (command == QLatin1String("active")) {
        QWidget* active = QApplication::activeWindow();
        Answer(QStringLiteral("ok active ") + (active != nullptr ? Hex(active->winId()) : QStringLiteral("-")));
    } else if (command == QLatin1String("shot")) {
        const QPixmap screen = QGuiApplication::primaryScreen()->grabWindow(0);
        const bool saved = screen.save(words.value(1), "PNG");
        Answer(saved ? QStringLiteral("ok shot") : QStringLiteral("error shot: not saved"));
    } else if (command == QLatin1String("quit")) {
        Answer(QStringLiteral("ok quit"));
        return false;
    } else {
        Answer(QStringLiteral("error %1: unknown command").arg(command));
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    InitQuillonResources();
    QApplication app(argc, argv);
    QTranslator translator;
    QTranslator toolkit;
    const QString language = qEnvironmentVariable("QUILLON_STACKING_LANGUAGE");
    if (!language.isEmpty()) {
        if (!translator.load(QStringLiteral(":/translations/VXRaidMgr_%1.qm").arg(language)))
            return 2;
        QCoreApplication::installTranslator(&translator);
        (void)platform::InstallToolkitTranslation(&toolkit, language);
    }

    QTemporaryDir runtime;
    QTemporaryDir appDir;
    if (!runtime.isValid() || !appDir.isValid())
        return 2;
    platform::SetRuntimeFolder(runtime.path().toStdString());
    ResetTransportState();
    const QDir branding(QStringLiteral(QUILLON_BRANDING_DIR));
    for (const QString& name : branding.entryList({"*.png", "*.bmp", "*.gif"}, QDir::Files))
        QFile::copy(branding.filePath(name), appDir.filePath(name));

    CVXRaidAPI& api = g_VXRaidAPI;
    api.SetAppDir(appDir.path());
    api.SetCommandSignature(protocol::kCommandSignature);
    api.SetStartVisible(true);
    api.mailInfo = MAIL_INFO();
    sim::InstallEmulator(std::make_shared<sim::Emulator>(sim::DefaultDemoScenario()));
    api.SetControllerPresent(api.RefreshAllControllers() > 0);

    ShellEnvironment env;
    env.startMonitor = false;
    // The real mail warning (the "mail" command); the events shown mail nothing.
    VXRaidMgrDlg::SetEnvironment(env);

    // The tray program may still be starting.
    const QDeadlineTimer trayDeadline(10000);
    while (!QSystemTrayIcon::isSystemTrayAvailable()) {
        if (trayDeadline.hasExpired()) {
            std::fprintf(stderr, "shell_stacking_check: no system tray\n");
            return 3;
        }
        QThread::msleep(50);
    }

    int result = 0;
    {
        VXRaidMgrDlg window(nullptr);
        window.setVisible(true);
        QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
        QByteArray pending;
        QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
            char buffer[512];
            const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (n <= 0) {
                input.setEnabled(false);
                QCoreApplication::exit(0);  // quit() is refused while the about window is shown
                return;
            }
            pending.append(buffer, static_cast<qsizetype>(n));
            qsizetype end;
            while ((end = pending.indexOf('\n')) >= 0) {
                const QString line = QString::fromUtf8(pending.left(end)).trimmed();
                pending.remove(0, end + 1);
                if (!Run(window, line)) {
                    input.setEnabled(false);
                    QCoreApplication::exit(0);  // quit() is refused while the about window is shown
                    return;
                }
            }
        });
        Answer(QStringLiteral("ok ready"));
        result = app.exec();
    }
    VXRaidMgrDlg::SetEnvironment(ShellEnvironment());
    platform::SetDriveProvider(nullptr);
    platform::SetRuntimeFolder("");
    return result;
}
