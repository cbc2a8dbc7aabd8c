// The manager's run in a process of its own, for the start-up tests that look at it from outside (a
// run that hangs, SIGTERM): the demo's controllers in memory, the offscreen display, the program
// folder and the runtime folder named on the command line.
//
//   shell_start_probe <program folder> <runtime folder> [<state folder> <firmware image>]
//
// Prints "SHOWN" once the main window is shown and the about box and the two rebuild animations
// (the other pictures of the program folder) have been opened too, and "ENDED <result>" with the
// event loop's result at the end. With a state folder and an image the controllers are the
// emulator's on that folder, and once shown the firmware page flashes the image into the first
// controller: "FLASHING" is printed once the emulator has taken the flash's first erase (the state
// folder's first controller has never been erased before), when everything the flash makes before
// it is in place: the marker and the flash record name the controller, the inhibitor is held.
// Before "SHOWN", each message window the start showed is printed as "NOTICE <text>".
// With QUILLON_PROBE_LOGIND naming a D-Bus address, the flash holds its inhibitor there (a
// direct connection to a stand-in logind). With QUILLON_PROBE_SCAN_GATE naming a FIFO, the first
// drive the program opens (in its first scan, after "manager.pid" is there) prints "SCANNING" and
// waits until a writer has opened the FIFO and closed it again: a test acts while the scan is held
// there (or kills the process there).
#include <QApplication>
#include <QLineEdit>
#include <QTimer>
#include <QWidget>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

#include "FirmwarePage.h"
#include "MessageWindow.h"
#include "QuillonStartup.h"
#include "SkinFonts.h"
#include "VXRaidMgrDlg.h"
#include "platform/drive.h"
#include "platform/manager_presence.h"
#include "platform/system.h"
#include "quillon_resources.h"
#include "sim/emulator.h"
#include "sim/operations.h"
#include "sim/scenario.h"
#include "sim/sim_drive_provider.h"

namespace {

// The drives of another backend, the first open held until the gate's writer has come and gone.
class GatedDriveProvider final : public platform::DriveProvider {
public:
    GatedDriveProvider(std::shared_ptr<platform::DriveProvider> drives, std::string gate)
        : drives_(std::move(drives)), gate_(std::move(gate))
    {
    }
    [[nodiscard]] std::unique_ptr<platform::Drive> Open(int number, platform::OpenError& error) override
    {
        std::call_once(opened_, [this] {
            std::printf("SCANNING\n");
            std::fflush(stdout);
            // Blocks until the writer opens it, then reads until the writer has closed it.
            int fd = -1;
            do
                fd = ::open(gate_.c_str(), O_RDONLY | O_CLOEXEC);
            while (fd < 0 && errno == EINTR);
            for (char byte = 0; fd >= 0;) {
                const ssize_t n = ::read(fd, &byte, 1);
                if (n > 0 || (n < 0 && errno == EINTR))
                    continue;
                ::close(fd);
                break;
            }
        });
        return drives_ ? drives_->Open(number, error) : nullptr;
    }

private:
    std::shared_ptr<platform::DriveProvider> drives_;
    std::string gate_;
    std::once_flag opened_;
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 5) {
        std::fprintf(stderr, "usage: shell_start_probe <program folder> <runtime folder> [<state folder> <firmware image>]\n");
        return 2;
    }
    // As the manager's main() does.
    platform::IgnoreBrokenPipes();
    InitQuillonResources();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The headless platform cannot shape windows or host a tray; its notes about that are noise.
    static const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& message) {
            if (message.startsWith(QLatin1String("This plugin does not support")) ||
                message.contains(QLatin1String("systemTrayWindowChanged")))
                return;
            if (previous != nullptr)
                previous(type, context, message);
        });
    InstallFontSubstitutions();
    const QString folder = QString::fromLocal8Bit(argv[1]);
    platform::SetRuntimeFolder(argv[2]);
    const bool flash = argc == 5;
    std::shared_ptr<sim::Emulator> installed;
    if (flash) {
        std::string error;
        installed = sim::EmulatorFromStateFolder(argv[3], &error);
        if (!installed) {
            std::fprintf(stderr, "shell_start_probe: %s\n", error.c_str());
            return 2;
        }
        sim::InstallEmulator(installed);
    } else {
        sim::InstallEmulator(std::make_shared<sim::Emulator>(sim::DefaultDemoScenario()));
    }
    if (!qEnvironmentVariableIsEmpty("QUILLON_PROBE_SCAN_GATE"))
        platform::SetDriveProvider(std::make_shared<GatedDriveProvider>(
            platform::CurrentDriveProvider(), qEnvironmentVariable("QUILLON_PROBE_SCAN_GATE").toStdString()));
    if (!qEnvironmentVariableIsEmpty("QUILLON_PROBE_LOGIND"))
        platform::SetInhibitor(std::make_shared<platform::LogindInhibitor>(
            platform::LogindTarget{qEnvironmentVariable("QUILLON_PROBE_LOGIND").toStdString(), true, 5000}));
    const QString image = flash ? QString::fromLocal8Bit(argv[4]) : QString();
    QTimer::singleShot(0, [image, installed] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* window = qobject_cast<VXRaidMgrDlg*>(w);
            if (window == nullptr || !window->isVisible())
                continue;
            window->slotShowAboutDlg();
            window->SetStatusAnimation(false, true);
            // The message windows the start showed, each on one line.
            for (QWidget* other : QApplication::topLevelWidgets()) {
                auto* message = qobject_cast<MessageWindow*>(other);
                if (message != nullptr && message->isVisible())
                    std::printf("NOTICE %s\n", qUtf8Printable(message->text().replace(QLatin1Char('\n'), QLatin1Char(' '))));
            }
            std::printf("SHOWN\n");
            std::fflush(stdout);
            if (image.isEmpty())
                continue;
            window->firmwarePage()->pathEdit()->setText(image);
            window->firmwarePage()->slotUpdate();
            auto* began = new QTimer(window);
            QObject::connect(began, &QTimer::timeout, began, [began, installed] {
                // Not as soon as the marker names the controller: the flash record and the
                // inhibitor follow it, and only the first erase comes after all of them.
                const sim::Scenario now = installed->GetScenario();
                if (now.controllers.empty() || sim::FlashEraseLog(now.controllers[0]).empty())
                    return;
                std::printf("FLASHING\n");
                std::fflush(stdout);
                began->stop();
            });
            began->start(10);
        }
    });
    const int result = startup::RunManager(app, {QStringLiteral("Quillon")}, QStringLiteral("en_US"), folder);
    std::printf("ENDED %d\n", result);
    std::fflush(stdout);
    return result;
}
