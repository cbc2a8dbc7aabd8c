// shell_stacking_check: the main window with its real tray icon against the in-process emulator,
// driven one command a line on standard input, for scripts/stacking-check.sh, which watches what
// the X window manager makes of the windows. Every command is answered by one line that starts with
// "ok <command>" (or "error <command>: why").
//
//   events N     shows N events (message windows over the main window)
//   ids          "ok ids <main window> <message windows...>", X window ids in hex, in the order opened
//   close        the tray menu's "Close window"
//   open         the tray menu's "Open window"
//   minimize     the main window's minimise button
//   shot FILE    a PNG of the whole screen
//   quit
//
// It builds the window once the tray has turned up (at most 10 s, else it ends with 3).
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QScreen>
#include <QSocketNotifier>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <memory>
#include <unistd.h>

#include "MessageWindow.h"
#include "SkinButton.h"
#include "VXRaidAPI.h"
#include "VXRaidMgrDlg.h"
#include "platform/drive.h"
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

// One command line; false ends the program.
bool Run(VXRaidMgrDlg& window, const QString& line)
{
    const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty())
        return true;
    const QString& command = words[0];
    if (command == QLatin1String("events")) {
        // Information and error events in turn, so the windows look different.
        const int count = words.value(1).toInt();
        for (int i = 0; i < count; ++i)
            window.ShowControllerEvent(i % 2 == 0 ? kEventVolumeCreated : kEventMemberOutDegraded, 0, 0, 1);
        Answer(QStringLiteral("ok events %1").arg(count));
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
    env.mailFailure = [](const QString&) {};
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
                QCoreApplication::quit();
                return;
            }
            pending.append(buffer, static_cast<qsizetype>(n));
            qsizetype end;
            while ((end = pending.indexOf('\n')) >= 0) {
                const QString line = QString::fromUtf8(pending.left(end)).trimmed();
                pending.remove(0, end + 1);
                if (!Run(window, line)) {
                    input.setEnabled(false);
                    QCoreApplication::quit();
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
