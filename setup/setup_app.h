// Setup's start-up: one Setup at a time, the command line, the operating-system tests, the
// string table of the user's language, then the silent installation or the wizard, and the
// start of the installed manager after it.
#pragma once

#include "setup/setup_procs.h"
#include "setup/sys/instance_lock.h"
#include "setup/sys/language_table.h"

#include <QString>
#include <QStringList>
#include <QTranslator>

#include <functional>
#include <memory>

class QApplication;

class CSetupCmdLineInfo {
public:
    int uninstall = 0;  // "delpkg": the wizard in uninstall mode
    int silent = 0;     // "s": install without a window
    int silentDel = 0;  // "SilentDel": recognised, acted on by nothing

    // One argument without its leading '-' or '/'.
    void ParseParam(const QString& param, bool isFlag, bool isLast);
    // Every argument after the program's own name.
    static CSetupCmdLineInfo Parse(const QStringList& arguments);
};

// The string table for one locale (a name such as "zh_TW"): <stem><ABBR>.json beside the
// module, else <stem>ENU.json; null when neither loads. The stem is the module path without its
// file name's own extension. `refused` (optional) gets why the file that was tried was refused
// (LanguageTable::error), empty when it was missing or malformed.
std::unique_ptr<setupsys::LanguageTable> TryLoadLanguageDll(const QString& modulePath, const QString& localeName,
                                                            QString* refused = nullptr);
// The first table that loads for the candidate locales, in order. A table file that is there but
// refused (a FIFO, a folder, too large) ends the search: null, with `refused` (optional) set.
std::unique_ptr<setupsys::LanguageTable> LoadLanguageDll(const QString& modulePath, const QStringList& localeNames,
                                                         QString* refused = nullptr);
// The candidate locales: the user's UI languages, the user's locale, then the system's.
QStringList CandidateLocales();

class CSetupApp {
public:
    // What the start sequence needs from outside; tests replace the wizard.
    struct Options {
        QString modulePath;     // the running Setup
        QStringList arguments;  // without the program's own name
        QStringList locales;    // candidate locales, in order
        // Runs the wizard modally on the settings the start read (`config`); returns whether it
        // ended with Finish.
        std::function<bool(const QString& sourceFolder, int mode, const SetupConfig& config)> runWizard;
    };

    CSetupApp() = default;
    ~CSetupApp();
    // The whole life of the program; returns the process's exit code.
    int InitInstance(const Options& options);
    int ExitInstance();

    static constexpr int kExitOk = 0;
    static constexpr int kExitFailed = 1;
    static constexpr int kExitAlreadyRunning = 3;

private:
    setupsys::InstanceLock mutex_;
    std::unique_ptr<setupsys::LanguageTable> language_;
    // The toolkit's own texts (the boxes' standard buttons) in the table's language.
    QTranslator toolkitTranslation_;
};

// Whether the widget application can open a window: a platform plugin that needs no display
// (QT_QPA_PLATFORM=offscreen, ...) or the display of xcb (DISPLAY) or wayland (WAYLAND_DISPLAY).
// Values are those of QT_QPA_PLATFORM, DISPLAY and WAYLAND_DISPLAY.
bool DisplayAvailable(const QString& platform, const QString& display, const QString& waylandDisplay);
// The same for this process's environment.
bool DisplayAvailable();
// False when the display the toolkit would use is named but cannot be reached: a local X display
// ("[unix]:N[.S]") whose socket takes no connection, or a Wayland socket that takes none. A remote
// X display is taken as reachable (it is not probed): OpenDisplay tells one that answers nobody.
bool DisplayReachable();
// Says on standard error that the display cannot be reached; the exit code for it (2).
int ReportUnreachableDisplay();
// How long the display has, from the probe to the widget application made, to answer.
constexpr int kDisplayAnswerSeconds = 15;
// While it lives, a display that has not answered within kDisplayAnswerSeconds (one that takes the
// connection and never replies) ends the process with ReportUnreachableDisplay's code.
class DisplayDeadline {
public:
    DisplayDeadline();
    ~DisplayDeadline();
    DisplayDeadline(const DisplayDeadline&) = delete;
    DisplayDeadline& operator=(const DisplayDeadline&) = delete;

private:
    struct Watch;
    std::unique_ptr<Watch> watch_;
};
// Run as root, before the widget application is made: its toolkit talks to no session bus (the
// address is an inert one, so none is started through the display either), and what the invoking
// user's display or environment names (a cursor theme, plugin, theme and style folders, their
// home and its settings) opens no file. The programs Setup starts for a user get their own
// session's variables, not these.
void KeepTheSessionFromTheToolkit();
// The widget application on the display: one the toolkit cannot connect to (a remote display that
// answers nobody, or refuses Setup) ends the process with ReportUnreachableDisplay's code rather
// than with the toolkit's abort.
std::unique_ptr<QApplication> OpenDisplay(int& argc, char** argv);

// Runs the real wizard (a CSetupDlg) modally on `config`.
bool RunSetupWizard(const QString& sourceFolder, int mode, const SetupConfig& config);
// Message boxes on the GUI thread, from any thread; their texts are plain text.
void InstallGuiMessageBoxes();
