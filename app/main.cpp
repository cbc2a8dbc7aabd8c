// The manager program: resources, application object, display platform, fonts, backends, then the
// run of QuillonStartup.
#include <QApplication>

#include <cstdio>
#include <string>

#include "QuillonStartup.h"
#include "SkinFonts.h"
#include "platform/linux_drive.h"
#include "platform/manager_presence.h"
#include "platform/system.h"
#include "quillon_resources.h"
#include "sim/sim_drive_provider.h"

int main(int argc, char** argv)
{
    // A standard error whose reader has gone must not end the program, least of all mid-flash.
    platform::IgnoreBrokenPipes();
    InitQuillonResources();
    // A skinned window places and moves itself, which only X11 lets a program do.
    if (!startup::PlatformChosen(argc, argv))
        qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral(QUILLON_VERSION));
    InstallFontSubstitutions();

    // Drives: the emulator when a state folder is named, else the machine's own disks.
    platform::SetTrayProbe(std::make_shared<platform::LinuxTrayProbe>());
    if (!qEnvironmentVariableIsEmpty(sim::kSimStateEnvironmentVariable)) {
        std::string error;
        if (!sim::InstallFromEnvironment(&error)) {
            std::fprintf(stderr, "Quillon: the controller emulator could not start: %s\n", error.c_str());
            return 2;
        }
        // Against the emulator the rescan stays the emulator's and a reboot is only recorded.
    } else {
        platform::InstallLinuxDriveProvider();
        platform::UseLinuxSystemServices();
    }
    return startup::RunManager(app, QCoreApplication::arguments());
}
