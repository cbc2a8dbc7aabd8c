// Setup: installs the manager, or removes it with "delpkg", or installs it silently with "s"
// (removes it silently with both).
#include "setup/setup_app.h"
#include "setup/setup_dlg.h"
#include "setup/sys/system_hooks.h"

#include <QApplication>
#include <QFont>

#include <cstdio>
#include <memory>

int main(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    // A silent installation needs no display, so it runs without the widget application.
    const CSetupCmdLineInfo cmd = CSetupCmdLineInfo::Parse(arguments);
    const bool gui = !cmd.silent;
    std::unique_ptr<QCoreApplication> app;
    if (gui && !DisplayAvailable()) {
        std::fprintf(stderr, "Setup: no graphical display is available (DISPLAY is not set). Run Setup in a "
                             "desktop session, or install without a window with \"Setup s\" (remove with "
                             "\"Setup delpkg s\").\n");
        return 2;
    }
    if (gui) {
        // A display that takes the connection and never answers ends Setup as one that refuses it.
        const DisplayDeadline deadline;
        // The toolkit ends the process when it cannot connect: said here, with the same exit code.
        if (!DisplayReachable())
            return ReportUnreachableDisplay();
        // Through sudo or pkexec the display is reached with the invoking user's authority only.
        QString note;
        setupsys::UseInvokersDisplayAuthority(&note);
        if (!note.isEmpty())
            std::fprintf(stderr, "Setup: %s\n", qPrintable(note));
        if (setupsys::Hooks().effectiveUid() == 0)
            KeepTheSessionFromTheToolkit();
        app = OpenDisplay(argc, argv);
        QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
        QFont::insertSubstitution(QStringLiteral("Verdana"), QStringLiteral("DejaVu Sans"));
        InstallGuiMessageBoxes();
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    CSetupApp setup;
    CSetupApp::Options options;
    options.modulePath = QCoreApplication::applicationFilePath();
    options.arguments = arguments;
    options.locales = CandidateLocales();
    options.runWizard = RunSetupWizard;
    const int rc = setup.InitInstance(options);
    setup.ExitInstance();
    return rc;
}
