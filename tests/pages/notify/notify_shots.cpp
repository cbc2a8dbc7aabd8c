// Pictures of the event log, e-mail notification and one-button backup pages as the user sees
// them: the main window against the demo's emulated controllers, with demo events logged and demo
// mail settings saved, each page saved as a PNG into the folder given as the first argument, with
// the first of the demo events' message windows and the about box.
// An optional second argument names the language (ja, zh_CN, zh_TW) to show them in.
// Run it under an X server (xvfb-run) to see the pages with the program's real fonts.
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTranslator>

#include "AboutWindow.h"
#include "ButtonBackupPage.h"
#include "EmailPage.h"
#include "EventLogPage.h"
#include "MessageWindow.h"
#include "SkinFonts.h"
#include "VXRaidMgrDlg.h"
#include "page_dialogs_recorder.h"
#include "platform/data_protection.h"
#include "platform/system.h"
#include "quillon_resources.h"
#include "sim/emulator.h"
#include "sim/scenario.h"
#include "sim/sim_drive_provider.h"
#include "transport/module_state.h"
#include "transport/protocol_constants.h"

int main(int argc, char** argv)
{
    InitQuillonResources();
    QApplication app(argc, argv);
    InstallFontSubstitutions();
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QDir().mkpath(out);
    QTranslator translator;
    if (argc > 2 &&
        translator.load(QStringLiteral(":/translations/VXRaidMgr_%1.qm").arg(QString::fromLocal8Bit(argv[2]))))
        QCoreApplication::installTranslator(&translator);
    QTemporaryDir runtime;
    QTemporaryDir folder;
    platform::SetRuntimeFolder(runtime.path().toStdString());
    platform::SetDataProtectionKeyFile(folder.filePath(QStringLiteral("key")).toStdString());
    const QDir branding(QStringLiteral(QUILLON_BRANDING_DIR));
    for (const QString& name : branding.entryList({"*.png", "*.bmp", "*.gif"}, QDir::Files))
        QFile::copy(branding.filePath(name), folder.filePath(name));
    PageDialogsRecorder dialogs;  // no box of the set-up stays on screen

    CVXRaidAPI& api = g_VXRaidAPI;
    ResetTransportState();
    api.SetAppDir(folder.path());
    api.SetCommandSignature(protocol::kCommandSignature);
    auto emulator = std::make_shared<sim::Emulator>(sim::DefaultDemoScenario());
    sim::InstallEmulator(emulator);
    api.SetControllerPresent(api.RefreshAllControllers() > 0);
    api.SetStartVisible(true);

    // The demo's mail settings, as a user saves them.
    {
        EmailPage setup(nullptr, nullptr);
        setup.serverField()->setText(QStringLiteral("smtp.mailhost.example"));
        setup.portField()->setText(QStringLiteral("587"));
        setup.senderField()->setText(QStringLiteral("raid.monitor@mailhost.example"));
        setup.userNameField()->setText(QStringLiteral("raid.monitor"));
        setup.passwordField()->setText(QStringLiteral("demo-password"));
        setup.recipientsField()->setText(QStringLiteral("admin@mailhost.example;storage-team@mailhost.example"));
        for (int row : {0, 1, 2, 3, 7, 9})
            setup.eventList()->item(row)->setCheckState(Qt::Checked);
        setup.slotApplyMailSetting();
    }
    BACKUP_INFO backup;
    backup.controllerIndex = 0;
    backup.programPath = QStringLiteral("/opt/backup/bin/snapshot-volume");
    backup.programArguments = QStringLiteral("--volume Volume1 --target /srv/backup");
    api.BackupInfoFile(true, &backup);

    ShellEnvironment env;
    env.trayAvailable = [] { return false; };
    env.startMonitor = false;
    env.mailFailure = [](const QString&) {};  // the demo's mail server is made up
    VXRaidMgrDlg::SetEnvironment(env);
    VXRaidMgrDlg window(nullptr);
    // The demo's events: volumes created, a member and a free disk plugged in, a fan alarm.
    window.ShowControllerEvent(kEventVolumeCreated, 0, 0, 0);
    window.ShowControllerEvent(kEventVolumeCreated, 1, 0, 0);
    window.ShowControllerEvent(3, 0, 0, 3);
    window.ShowControllerEvent(17, 1, 2, 2);
    window.ShowControllerEvent(26, 0, 0, 0);
    emit window.InfoChanged();
    window.show();

    QPixmap subpage(QStringLiteral(":/Images/subpage_bg.bmp"));
    ButtonBackupPage backupPage(&subpage, 0, nullptr);
    backupPage.show();

    QTimer::singleShot(500, [&] {
        window.grab().save(out + QStringLiteral("/main_window.png"));
        const QList<MessageWindow*> messages = window.findChildren<MessageWindow*>();
        if (!messages.isEmpty())
            messages.first()->grab().save(out + QStringLiteral("/message_window.png"));
        window.slotShowAboutDlg();
        QCoreApplication::processEvents();
        window.aboutWindow()->grab().save(out + QStringLiteral("/about_window.png"));
        window.aboutWindow()->hide();  // a shown hide-on-close window would refuse the quit
        window.slotShowEventLogPage();
        QCoreApplication::processEvents();
        window.grab().save(out + QStringLiteral("/event_log_page.png"));
        window.slotShowAdvancedModePages();
        window.slotShowEmailPage();
        QCoreApplication::processEvents();
        window.grab().save(out + QStringLiteral("/email_page.png"));
        backupPage.grab().save(out + QStringLiteral("/button_backup_page.png"));
        // The event log page over a damaged log: a line of 20,000 characters without a separator,
        // one whose message argument is that long, and type fields that are not numbers.
        QTemporaryDir damagedFolder;
        api.SetAppDir(damagedFolder.path());
        {
            QFile log(api.EventLogPath());
            if (log.open(QIODevice::WriteOnly)) {
                const QByteArray longText = "Damaged " + QByteArray(19992, 'W');
                log.write("RAID 5 (Volume1);2026/12/16 03:00:00;0;21;RAID 5 (Volume1);;0;305419896;0\n");
                log.write(longText + "\n");
                log.write("RAID 5 (Volume1);2026/12/16 03:00:02;x;21;" + longText + ";;0;305419896;0\n");
                log.write("RAID 1 (Volume2);2026/12/16 03:00:03;warning;22;RAID 1 (Volume2);;0;305419896;0\n");
                log.write("1;2026/12/16 03:00:04;2;26;1;;0;305419896;0\n");
            }
        }
        EventLogPage damaged(&subpage, nullptr);
        damaged.show();
        QCoreApplication::processEvents();
        damaged.grab().save(out + QStringLiteral("/event_log_page_damaged.png"));
        damaged.hide();
        // The event log page over the modules of ordinary disks and one of a damaged line with a line
        // separator; then also the longest module a disk's record allows (a model of 40 and a serial
        // of 20 characters, the widest there are).
        QTemporaryDir modulesFolder;
        api.SetAppDir(modulesFolder.path());
        {
            QFile log(api.EventLogPath());
            if (log.open(QIODevice::WriteOnly)) {
                const char* const disks[] = {"WDC WD40EFRX-68N32N0, WD-WCC7K4KLT1XH", "ST4000VN008-2DR166, ZDH1A2B3",
                                             "HGST HUH721212ALE604, 8HJ2KLMN", "TOSHIBA HDWQ140, 47ABCDEFGHIJ",
                                             "Samsung SSD 870 EVO 1TB, S6PUNX0T123456A"};
                int second = 0;
                for (const char* disk : disks)
                    log.write(QStringLiteral("DISK (%1);2026/12/16 03:00:%2;0;17;;%1;2;305419896;0\n")
                                  .arg(QLatin1String(disk))
                                  .arg(++second, 2, 10, QLatin1Char('0'))
                                  .toUtf8());
                log.write("RAID 1 (Data\xE2\x80\xA8Volume);2026/12/16 03:00:10;0;21;RAID 1 (Data);;0;305419896;0\n");
            }
        }
        EventLogPage modules(&subpage, nullptr);
        modules.show();
        QCoreApplication::processEvents();
        modules.grab().save(out + QStringLiteral("/event_log_page_modules.png"));
        modules.hide();
        {
            QFile log(api.EventLogPath());
            if (log.open(QIODevice::Append)) {
                const QByteArray model(40, '@');
                const QByteArray serial(20, '@');
                log.write("DISK (" + model + ", " + serial + ");2026/12/16 03:00:11;1;18;;" + model + " (" + serial +
                          ");4;4294967295;3\n");
            }
        }
        EventLogPage longest(&subpage, nullptr);
        longest.show();
        QCoreApplication::processEvents();
        longest.grab().save(out + QStringLiteral("/event_log_page_longest.png"));
        // NOTIFY_SHOTS_HOLD_MS keeps that page on screen for a picture of the whole screen.
        QEventLoop hold;
        QTimer::singleShot(qEnvironmentVariableIntValue("NOTIFY_SHOTS_HOLD_MS"), &hold, &QEventLoop::quit);
        hold.exec();
        QCoreApplication::quit();
    });
    const int rc = QApplication::exec();
    sim::InstallEmulator(nullptr);
    return rc;
}
