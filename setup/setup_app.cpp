#include "setup/setup_app.h"

#include "platform/qt/ToolkitTranslation.h"
#include "setup/setup_dlg.h"
#include "setup/setup_procs.h"
#include "setup/setup_state.h"
#include "setup/sys/file_ops.h"
#include "setup/sys/system_hooks.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMessageBox>
#include <QThread>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include <pwd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

void CSetupCmdLineInfo::ParseParam(const QString& param, bool, bool)
{
    if (param.compare(QLatin1String("delpkg"), Qt::CaseInsensitive) == 0)
        uninstall = 1;
    else if (param.compare(QLatin1String("SilentDel"), Qt::CaseInsensitive) == 0)
        silentDel = 1;
    else if (param.compare(QLatin1String("s"), Qt::CaseInsensitive) == 0)
        silent = 1;
}

CSetupCmdLineInfo CSetupCmdLineInfo::Parse(const QStringList& arguments)
{
    CSetupCmdLineInfo info;
    for (int i = 0; i < arguments.size(); ++i) {
        QString a = arguments[i];
        const bool flag = a.startsWith(QLatin1Char('-')) || a.startsWith(QLatin1Char('/'));
        if (flag)
            a.remove(0, 1);
        info.ParseParam(a, flag, i == arguments.size() - 1);
    }
    return info;
}

std::unique_ptr<setupsys::LanguageTable> TryLoadLanguageDll(const QString& modulePath, const QString& localeName,
                                                            QString* refused)
{
    if (refused)
        refused->clear();
    const QString abbr = setupsys::LanguageAbbreviation(localeName);
    if (abbr.isEmpty())
        return nullptr;
    // Only the file name's own extension goes; folders may hold dots.
    const QFileInfo info(modulePath);
    const QString name = info.fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString stem = info.path() + QLatin1Char('/') + (dot > 0 ? name.left(dot) : name);
    QString candidate = stem + abbr + QString::fromLatin1(setupnames::kLanguageSuffix);
    if (!QFileInfo::exists(candidate))
        candidate = stem + QStringLiteral("ENU") + QString::fromLatin1(setupnames::kLanguageSuffix);
    // The invoking user's table (in a folder they may write) is read as them.
    const std::optional<setupsys::FsIdentity> invoker = setupsys::InvokerIdentity();
    auto table = std::make_unique<setupsys::LanguageTable>();
    if (!table->load(candidate, invoker ? &*invoker : nullptr)) {
        if (refused)
            *refused = table->error();
        return nullptr;
    }
    return table;
}

std::unique_ptr<setupsys::LanguageTable> LoadLanguageDll(const QString& modulePath, const QStringList& localeNames,
                                                         QString* refused)
{
    QString why;
    for (const QString& locale : localeNames) {
        if (auto table = TryLoadLanguageDll(modulePath, locale, &why))
            return table;
        if (!why.isEmpty())
            break;
    }
    if (refused)
        *refused = why;
    return nullptr;
}

QStringList CandidateLocales()
{
    QStringList out;
    for (QString ui : QLocale::system().uiLanguages())
        out << ui.replace(QLatin1Char('-'), QLatin1Char('_'));
    out << QLocale::system().name() << QStringLiteral("en_US");
    out.removeDuplicates();
    return out;
}

namespace {

// The installation without a window; what it left out is told on standard output, in the
// user's language when a string table is there (none is needed).
int RunSilentInstall(const QString& sourceFolder, const CSetupApp::Options& options)
{
    InstallNotes notes;
    const bool ok = SilentInstall(sourceFolder, &notes);
    if (!notes.missingDesktopFolder.isEmpty() || !notes.leftOut.isEmpty()) {
        const std::unique_ptr<setupsys::LanguageTable> table = LoadLanguageDll(options.modulePath, options.locales);
        setupsys::Hooks().printLine(QStringLiteral("Setup: ") + InstallNotesText(notes, table.get()));
    }
    return ok ? CSetupApp::kExitOk : CSetupApp::kExitFailed;
}

}  // namespace

CSetupApp::~CSetupApp()
{
    ExitInstance();
}

int CSetupApp::InitInstance(const Options& options)
{
    // 1-2: one Setup at a time; a second one ends silently.
    QString why;
    const setupsys::SystemLayout layout = setupsys::CurrentLayout();
    if (!layout.error.isEmpty()) {
        setupsys::Hooks().messageBox(QStringLiteral("Fail"), layout.error);
        return kExitFailed;
    }
    switch (mutex_.acquire(layout.lockDir, QStringLiteral("KRC5X_INSTALL"), &why)) {
    case setupsys::InstanceLock::Result::Acquired:
        break;
    case setupsys::InstanceLock::Result::HeldElsewhere:
        return kExitAlreadyRunning;
    case setupsys::InstanceLock::Result::Failed:
        setupsys::Hooks().messageBox(QStringLiteral("Fail"), why);
        return kExitFailed;
    }
    // 3: the source folder keeps its case and its trailing '/'.
    g_setupModulePath = options.modulePath;
    QString sourceFolder;
    GetDirOfPath(options.modulePath, &sourceFolder);
    // 4-6
    const CSetupCmdLineInfo cmd = CSetupCmdLineInfo::Parse(options.arguments);
    g_isWow64 = DetectWow64();
    g_isNT6 = IsWindowsNT6();
    if (g_isNT6)
        PersistCompatFlag(options.modulePath);
    // 7: "delpkg" wins over "s"; both together remove without a window.
    int mode = CSetupDlg::kInstall;
    if (cmd.uninstall && cmd.silent)
        return SilentUninstall(sourceFolder) ? kExitOk : kExitFailed;
    if (cmd.uninstall)
        mode = CSetupDlg::kUninstall;
    else if (cmd.silent)
        return RunSilentInstall(sourceFolder, options);
    // What keeps the wizard from working is said before it opens, not after Install or Remove.
    SetupConfig config;
    if (!ReadSetupConfig(sourceFolder, &config)) {
        ReportConfigError(config);
        return kExitFailed;
    }
    if (mode == CSetupDlg::kInstall && !CheckOwnNames(config, &why)) {
        setupsys::Hooks().messageBox(QStringLiteral("Fail"), why);
        return kExitFailed;
    }
    if (mode == CSetupDlg::kUninstall && !CheckRemovalRights(config, &why)) {
        setupsys::Hooks().messageBox(QStringLiteral("Fail"), why);
        return kExitFailed;
    }
    // 8: no texts, no wizard; a table that is there but refused is said.
    language_ = LoadLanguageDll(options.modulePath, options.locales, &why);
    if (!language_) {
        if (!why.isEmpty())
            setupsys::Hooks().messageBox(QStringLiteral("Fail"), why);
        return kExitFailed;
    }
    g_hLangDll = language_.get();
    // The boxes' standard buttons in the same language, where the system has its translation.
    (void)platform::InstallToolkitTranslation(&toolkitTranslation_, setupsys::ToolkitLanguage(language_->language()));
    // 9-10; a run that failed ends the process with a failure, as the silent installation does.
    g_setupFailed = 0;
    // setup.ini was read once, above: the wizard's run and the launch after it keep to those
    // settings, whatever the medium holds by the time Finish is pressed.
    const bool finished = options.runWizard(sourceFolder, mode, config);
    // A launch that fails is a failure of the run too (LaunchManager said why).
    if (finished && g_launchManager && !g_setupFailed && !LaunchManager(sourceFolder, &config))
        return kExitFailed;
    return g_setupFailed ? kExitFailed : kExitOk;
}

int CSetupApp::ExitInstance()
{
    mutex_.release();
    QCoreApplication::removeTranslator(&toolkitTranslation_);
    if (g_hLangDll == language_.get())
        g_hLangDll = nullptr;
    language_.reset();
    return 0;
}

bool DisplayAvailable(const QString& platform, const QString& display, const QString& waylandDisplay)
{
    // "xcb:option" and "wayland;xcb" lists: the first plugin decides.
    const QString first = platform.section(QLatin1Char(';'), 0, 0).section(QLatin1Char(':'), 0, 0).trimmed();
    if (first.isEmpty())
        return !display.isEmpty() || !waylandDisplay.isEmpty();
    if (first == QLatin1String("xcb"))
        return !display.isEmpty();
    if (first.startsWith(QLatin1String("wayland")))
        return !waylandDisplay.isEmpty();
    return true;
}

bool DisplayAvailable()
{
    return DisplayAvailable(qEnvironmentVariable("QT_QPA_PLATFORM"), qEnvironmentVariable("DISPLAY"),
                            qEnvironmentVariable("WAYLAND_DISPLAY"));
}

namespace {

// True when a stream socket at `path` (a leading '@' for the abstract name space) takes a
// connection.
bool SocketAnswers(const QByteArray& path, bool abstract)
{
    sockaddr_un addr {};
    addr.sun_family = AF_UNIX;
    if (path.size() + 2 > static_cast<qsizetype>(sizeof addr.sun_path))
        return false;
    const int offset = abstract ? 1 : 0;
    std::memcpy(addr.sun_path + offset, path.constData(), static_cast<size_t>(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size());
    const bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), length) == 0;
    ::close(fd);
    return ok;
}

}  // namespace

bool DisplayReachable()
{
    const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM")
                                 .section(QLatin1Char(';'), 0, 0)
                                 .section(QLatin1Char(':'), 0, 0)
                                 .trimmed();
    const QString wayland = qEnvironmentVariable("WAYLAND_DISPLAY");
    if (platform.startsWith(QLatin1String("wayland")) || (platform.isEmpty() && !wayland.isEmpty())) {
        const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        const QString socket = QDir::isAbsolutePath(wayland) ? wayland : runtime + QLatin1Char('/') + wayland;
        if (!wayland.isEmpty() && QDir::isAbsolutePath(socket))
            return SocketAnswers(QFile::encodeName(socket), false);
        return true;
    }
    if (!platform.isEmpty() && platform != QLatin1String("xcb"))
        return true;
    // "[host]:N[.S]": only a local display is probed.
    const QString display = qEnvironmentVariable("DISPLAY");
    const int colon = display.lastIndexOf(QLatin1Char(':'));
    if (colon < 0)
        return true;
    const QString host = display.left(colon);
    if (!host.isEmpty() && host != QLatin1String("unix"))
        return true;
    bool ok = false;
    const int number = display.mid(colon + 1).section(QLatin1Char('.'), 0, 0).toInt(&ok);
    if (!ok || number < 0)
        return true;
    const QByteArray path = "/tmp/.X11-unix/X" + QByteArray::number(number);
    return SocketAnswers(path, false) || SocketAnswers(path, true);
}

int ReportUnreachableDisplay()
{
    std::fprintf(stderr, "Setup: the graphical display (DISPLAY or WAYLAND_DISPLAY) cannot be reached. Run Setup in "
                         "a desktop session, or install without a window with \"Setup s\" (remove with \"Setup "
                         "delpkg s\").\n");
    std::fflush(stderr);
    return 2;
}

struct DisplayDeadline::Watch {
    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;
    std::thread thread;
};

DisplayDeadline::DisplayDeadline() : watch_(std::make_unique<Watch>())
{
    Watch* w = watch_.get();
    w->thread = std::thread([w] {
        std::unique_lock<std::mutex> lock(w->mutex);
        if (w->changed.wait_for(lock, std::chrono::seconds(kDisplayAnswerSeconds), [w] { return w->done; }))
            return;
        std::fprintf(stderr, "Setup: the graphical display did not answer within %d seconds.\n", kDisplayAnswerSeconds);
        std::_Exit(ReportUnreachableDisplay());
    });
}

DisplayDeadline::~DisplayDeadline()
{
    {
        const std::lock_guard<std::mutex> lock(watch_->mutex);
        watch_->done = true;
    }
    watch_->changed.notify_all();
    watch_->thread.join();
}

void KeepTheSessionFromTheToolkit()
{
    // libdbus knows no transport of this name: every session-bus connection fails at once, and
    // none is autolaunched through the display (where the invoking user's client may answer with
    // an address that runs a program).
    qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    for (const char* name : {"DBUS_STARTER_ADDRESS", "DBUS_STARTER_BUS_TYPE", "AT_SPI_BUS_ADDRESS"})
        qunsetenv(name);
    // The cursor library takes its theme from the display (its resources, its settings owner),
    // where it may be a path, and looks for it only below XCURSOR_PATH: below a file no such path
    // opens, and the wizard shows the display's own cursors.
    qputenv("XCURSOR_PATH", "/dev/null");
    qputenv("XCURSOR_THEME", "default");
    // Folders and plugins of the invoking user's environment (kept through sudo -E) load nothing:
    // the toolkit's own theme (no desktop's plugin, which would bring its own toolkit and its
    // accessibility bus), and the home, settings and data folders of root's user database entry.
    for (const char* name : {"QT_PLUGIN_PATH", "QT_QPA_PLATFORM_PLUGIN_PATH", "QT_QPA_GENERIC_PLUGINS",
                             "QT_STYLE_OVERRIDE", "FONTCONFIG_FILE", "FONTCONFIG_PATH", "XDG_CONFIG_HOME",
                             "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_DIRS"})
        qunsetenv(name);
    qputenv("QT_QPA_PLATFORMTHEME", "generic");
    const struct passwd* own = ::getpwuid(::getuid());
    qputenv("HOME", own && own->pw_dir && own->pw_dir[0] == '/' ? QByteArray(own->pw_dir) : QByteArray("/"));
}

namespace {

QtMessageHandler g_toolkitMessages = nullptr;

// While the application connects: the toolkit's fatal message (no platform plugin could start,
// as when the display answers nobody) ends Setup with the display's exit code; the rest is the
// toolkit's as always.
void EndOnToolkitFatal(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type != QtFatalMsg) {
        if (g_toolkitMessages)
            g_toolkitMessages(type, context, message);
        return;
    }
    std::_Exit(ReportUnreachableDisplay());
}

}  // namespace

std::unique_ptr<QApplication> OpenDisplay(int& argc, char** argv)
{
    g_toolkitMessages = qInstallMessageHandler(EndOnToolkitFatal);
    auto app = std::make_unique<QApplication>(argc, argv);
    qInstallMessageHandler(g_toolkitMessages);
    return app;
}

bool RunSetupWizard(const QString& sourceFolder, int mode, const SetupConfig& config)
{
    CSetupDlg dlg(sourceFolder, mode, config);
    const int result = dlg.exec();
    dlg.waitForWorker();
    return result == QDialog::Accepted;
}

void InstallGuiMessageBoxes()
{
    setupsys::Hooks().messageBox = [](const QString& caption, const QString& text) {
        const auto show = [caption, text] {
            // Over the wizard, never behind it.
            QWidget* parent = QApplication::activeModalWidget();
            if (!parent)
                parent = QApplication::activeWindow();
            QMessageBox box(QMessageBox::Warning, caption.isEmpty() ? QStringLiteral("Setup") : caption, text,
                            QMessageBox::Ok, parent);
            // What a box says comes from setup.ini, a text table, file names or the environment:
            // shown as it is, so no markup in it loads a picture or opens a link.
            box.setTextFormat(Qt::PlainText);
            box.setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
            box.show();
            box.raise();
            box.activateWindow();
            box.exec();
        };
        if (QThread::currentThread() == qApp->thread())
            show();
        else
            QMetaObject::invokeMethod(qApp, show, Qt::BlockingQueuedConnection);
    };
}
