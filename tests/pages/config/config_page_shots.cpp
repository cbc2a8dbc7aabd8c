// Renders the basic configuration page in the main window against the in-process emulator and
// saves PNG files into the folder given as the first argument: the page with three free disks, a
// planned RAID 5, the progress dialog at 40 %, the new volume after the verdict, the
// "DELETE ALL RAID" plan, and the progress dialog's failure box and reboot question. Not a test;
// run it under Xvfb to look at the page as a user would.
#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QPixmap>
#include <QRadioButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTranslator>

#include <cstdio>
#include <memory>

#include "ConfigurationPage.h"
#include "ProgressMessage.h"
#include "SkinFonts.h"
#include "VXRaidAPI.h"
#include "VXRaidMgrDlg.h"
#include "page_dialogs_recorder.h"
#include "widget_shots.h"
#include "platform/clock.h"
#include "platform/system.h"
#include "quillon_resources.h"
#include "sim/emulator.h"
#include "sim/scenario.h"
#include "sim/sim_drive_provider.h"
#include "sim/state_changes.h"
#include "transport/protocol_constants.h"

namespace {

// Saves the message box on screen, then closes it without an answer.
void SaveBox(const QDir& dir, const char* name)
{
    shots::Settle();
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (box == nullptr || !box->isVisible())
            continue;
        shots::Save(box, dir, QString::fromLatin1(name));
        box->close();
        shots::Settle();
        return;
    }
    std::fprintf(stderr, "no message box for %s\n", name);
}

}  // namespace

int main(int argc, char** argv)
{
    InitQuillonResources();
    QApplication app(argc, argv);
    InstallFontSubstitutions();
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath());
    QDir().mkpath(out.path());
    // An optional third argument names the language (ja, zh_CN, zh_TW) to show the pages in.
    QTranslator translator;
    if (argc > 3 &&
        translator.load(QStringLiteral(":/translations/VXRaidMgr_%1.qm").arg(QString::fromLocal8Bit(argv[3]))))
        QCoreApplication::installTranslator(&translator);
    platform::ScopedVirtualTime time;
    QTemporaryDir runtime;
    QTemporaryDir appDir;
    platform::SetRuntimeFolder(runtime.path().toStdString());

    sim::Scenario scenario = sim::DefaultDemoScenario();
    std::string error;
    if (!sim::DeleteVolume(scenario, 0, 0, &error))
        return 1;
    for (int p : {3, 4}) {
        scenario.controllers[0].ports[p].present = false;
        scenario.controllers[0].ports[p].spareOf = -1;
    }
    sim::SyncHostDrives(scenario, 0);
    auto emulator = std::make_shared<sim::Emulator>(scenario);
    sim::InstallEmulator(emulator);
    CVXRaidAPI& api = g_VXRaidAPI;
    api.SetAppDir(argc > 2 ? QString::fromLocal8Bit(argv[2]) : appDir.path());
    api.SetCommandSignature(protocol::kCommandSignature);
    api.SetStartVisible(true);
    api.SetControllerPresent(api.RefreshAllControllers() > 0);

    ShellEnvironment env;
    env.trayAvailable = [] { return false; };
    env.taskbarPresent = [] { return true; };
    env.monitorSleeper = [&time](uint32_t ms) { time.time().Advance(ms); };
    env.startMonitor = false;
    VXRaidMgrDlg::SetEnvironment(env);
    PageDialogsRecorder boxes;
    boxes.defaultAnswer = QMessageBox::Yes;

    int status = 0;
    {
        VXRaidMgrDlg window(nullptr);
        window.move(0, 0);
        window.show();
        window.monitor().RunCycle();
        window.slotShowConfigRaidPage();
        ConfigurationPage* page = window.configurationPage();
        ProgressMessage* dialog = window.progressMessage();
        dialog->timerThread().setManualTicks(true);
        shots::Save(&window, out, QStringLiteral("config_1_free_disks.png"));

        page->levelRadio(5)->setChecked(true);
        shots::Save(&window, out, QStringLiteral("config_2_planned_raid5.png"));

        page->slotConfigureRaid();
        for (int i = 0; i < 40; ++i)
            dialog->timerThread().tick();
        shots::Save(dialog, out, QStringLiteral("config_3_progress.png"));
        page->worker().wait();
        for (int i = 0; i < 12 && window.pendingConfig().state != 0; ++i) {
            window.monitor().RunCycle();
            shots::Settle();
        }
        for (int i = 0; i < 200 && dialog->isVisible(); ++i)
            dialog->timerThread().tick();
        shots::Save(&window, out, QStringLiteral("config_4_created.png"));

        page->levelRadio(7)->setChecked(true);
        shots::Save(&window, out, QStringLiteral("config_5_delete_all.png"));
        status = page->table()->rowCount() > 0 ? 0 : 2;

        // The progress dialog's failure boxes on screen: a verdict false, then a request without a
        // verdict (the reboot question, closed unanswered; the reboot is only recorded anyway).
        SetPageDialogs(nullptr);
        platform::SetRebooter(std::make_shared<platform::RecordingRebooter>());
        dialog->show();
        dialog->startProgress();
        dialog->slotCloseProgressMessage(false);
        SaveBox(out, "config_6_failed.png");
        dialog->show();
        dialog->startProgress();
        for (int i = 0; i < 1000; ++i)
            dialog->timerThread().tick();
        SaveBox(out, "config_7_reboot_question.png");
        platform::SetRebooter(nullptr);
    }
    VXRaidMgrDlg::SetEnvironment(ShellEnvironment());
    platform::SetDriveProvider(nullptr);
    return status;
}
