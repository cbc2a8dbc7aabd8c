// The application shell's tests: an in-process emulator as the drive backend, virtual time, a
// private runtime folder, the model freshly scanned, and a main window environment whose tray,
// taskbar and monitor sleeps the test controls.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QList>
#include <QReadLocker>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QWriteLocker>

#include <cstring>
#include <memory>
#include <vector>

#include "StateMonitorThread.h"
#include "VXRaidAPI.h"
#include "VXRaidMgrDlg.h"
#include "WindowPlace.h"
#include "platform/clock.h"
#include "platform/system.h"
#include "quillon_resources.h"
#include "sim/emulator.h"
#include "sim/scenario.h"
#include "sim/sim_drive_provider.h"
#include "transport/module_state.h"
#include "transport/protocol_constants.h"
#include "transport/system_utils.h"

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitQuillonResources();
        // The headless platform cannot shape windows or host a tray; its notes about that are noise.
        static const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext& context, const QString& message) {
                if (message.startsWith(QLatin1String("This plugin does not support")) ||
                    message.contains(QLatin1String("systemTrayWindowChanged")))
                    return;
                if (previous != nullptr)
                    previous(type, context, message);
            });
        for (QWidget* window : QApplication::topLevelWidgets())
            windowsBefore_.insert(window);
        ASSERT_TRUE(runtime_.isValid());
        platform::SetRuntimeFolder(runtime_.path().toStdString());
        ResetTransportState();
        CVXRaidAPI& api = g_VXRaidAPI;
        api.SetDeviceBusy(false);
        api.SetConfiguring(false);
        // The program folder: the branding pictures, and room for the event log.
        ASSERT_TRUE(appDir_.isValid());
        const QDir branding(QStringLiteral(QUILLON_BRANDING_DIR));
        for (const QString& name : branding.entryList({"*.png", "*.bmp", "*.gif"}, QDir::Files))
            QFile::copy(branding.filePath(name), appDir_.filePath(name));
        api.SetAppDir(appDir_.path());
        api.SetCommandSignature(protocol::kCommandSignature);
        api.SetStartVisible(true);
        api.mailInfo = MAIL_INFO();
        api.newEvents.clear();
        api.nSelectedController = 0;
        api.nSelectedRaidPort = 127;

        ShellEnvironment env;
        env.trayAvailable = [this] { return trayAvailable_; };
        env.taskbarPresent = [this] { return taskbarPresent_; };
        env.monitorSleeper = [this](uint32_t ms) {
            slices_.push_back(ms);
            time_.time().Advance(ms);
        };
        env.startMonitor = false;
        env.trayWaitMs = 20000;
        VXRaidMgrDlg::SetEnvironment(env);
    }

    void TearDown() override
    {
        // The windows the test left open go with it (a box the on-screen dialogs opened without a
        // parent, as a failed configuration's is, stays modal over every later window otherwise).
        bool left = false;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (windowsBefore_.contains(window))
                continue;
            window->hide();
            window->deleteLater();
            left = true;
        }
        if (left)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        VXRaidMgrDlg::SetEnvironment(ShellEnvironment());
        skin::SetScreenArea(nullptr);
        skin::SetTrayPlace(nullptr);
        platform::SetDriveProvider(nullptr);
        platform::SetRuntimeFolder("");
        g_VXRaidAPI.SetDeviceBusy(false);
        g_VXRaidAPI.SetConfiguring(false);
        g_VXRaidAPI.newEvents.clear();
    }

    // Installs an emulator on the scenario and scans it as main() does.
    void StartEmulator(sim::Scenario scenario = sim::DefaultDemoScenario())
    {
        emulator_ = std::make_shared<sim::Emulator>(std::move(scenario));
        sim::InstallEmulator(emulator_);
        const int found = g_VXRaidAPI.RefreshAllControllers();
        g_VXRaidAPI.SetControllerPresent(found > 0);
    }

    // Sum of the monitor's sleeps since the last call.
    uint32_t TakeSleptMs()
    {
        uint32_t sum = 0;
        for (uint32_t ms : slices_)
            sum += ms;
        slices_.clear();
        return sum;
    }

    // The entries of the event log file, in file order.
    static QList<EVENT_LOG_ENTRY> LoggedEvents()
    {
        QList<EVENT_LOG_ENTRY> entries;
        CVXRaidAPI::ReadEventLogFile(g_VXRaidAPI.EventLogPath(), &entries);
        return entries;
    }
    static int LoggedWithCode(int code)
    {
        int n = 0;
        for (const EVENT_LOG_ENTRY& e : LoggedEvents())
            n += e.code == code ? 1 : 0;
        return n;
    }

    // Mail settings for the SMTP server on this machine at `port`: from raid@test to `recipients`,
    // every event's switch off.
    static MAIL_INFO LocalMail(quint16 port, const QString& recipients)
    {
        MAIL_INFO mail;
        mail.serverName = QStringLiteral("127.0.0.1");
        mail.serverPort = port;
        mail.sender = QStringLiteral("raid@test");
        mail.recipients = recipients;
        return mail;
    }

    // The mail outcomes the main window tells the user (ShellEnvironment::mailFailure) are
    // appended to `told` instead of shown in a box.
    static void CollectMailNotices(QStringList* told)
    {
        ShellEnvironment env = VXRaidMgrDlg::Environment();
        env.mailFailure = [told](const QString& text) { *told << text; };
        VXRaidMgrDlg::SetEnvironment(env);
    }

    static int ControllerCount()
    {
        QReadLocker lock(&snapshotLock);
        return g_VXRaidAPI.nControllerCount;
    }

    QSet<QWidget*> windowsBefore_;
    platform::ScopedVirtualTime time_;
    QTemporaryDir runtime_;
    QTemporaryDir appDir_;
    std::shared_ptr<sim::Emulator> emulator_;
    bool trayAvailable_ = true;
    bool taskbarPresent_ = true;
    std::vector<uint32_t> slices_;
};

// One record of a batch.
inline CONTROLLER_EVENT_SET MakeRecord(const KRC5X_CONTROLLER_INFO& before, std::initializer_list<KRC5X_EVENTINFO> events)
{
    CONTROLLER_EVENT_SET set;
    std::memset(&set, 0, sizeof(set));
    set.controllerInfo = before;
    for (const KRC5X_EVENTINFO& ev : events)
        set.events[set.count++] = ev;
    return set;
}

inline KRC5X_EVENTINFO Ev(int32_t code, uint8_t controller, uint8_t volumeOrPort, uint8_t port)
{
    KRC5X_EVENTINFO ev;
    ev.code = code;
    ev.controller = controller;
    ev.volumeOrPort = volumeOrPort;
    ev.port = port;
    return ev;
}
