#include "ManagerPresence.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "PageDialogs.h"
#include "platform/drive.h"
#include "SkinnedWindow.h"
#include "VXRaidAPI.h"

namespace {

// The socket pair of the installed handler: [0] read on the GUI thread, [1] written by the handler.
int g_signalSockets[2] = {-1, -1};
volatile sig_atomic_t g_writeSocket = -1;
// The signals that end the program in order: SIGTERM (the installer, a shutdown), SIGHUP (the
// terminal it was started from closed), SIGINT and SIGQUIT (keys of that terminal).
constexpr int kEndingSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
constexpr const char* kEndingSignalNames[] = {"SIGTERM", "SIGHUP", "SIGINT", "SIGQUIT"};
constexpr size_t kEndingSignalCount = sizeof(kEndingSignals) / sizeof(kEndingSignals[0]);
static_assert(sizeof(kEndingSignalNames) / sizeof(kEndingSignalNames[0]) == kEndingSignalCount);
struct sigaction g_previousActions[kEndingSignalCount] {};

void RestorePreviousActions(size_t count)
{
    for (size_t i = 0; i < count; ++i)
        ::sigaction(kEndingSignals[i], &g_previousActions[i], nullptr);
}
// The object that GuardApplicationQuit installed (GUI thread only).
ManagerPresence* g_quitGuard = nullptr;

void OnTerminationSignal(int)
{
    const int savedErrno = errno;
    const int fd = g_writeSocket;
    if (fd >= 0) {
        const char byte = 1;
        // A full socket already holds a byte that wakes the reader.
        (void)!::write(fd, &byte, 1);
    }
    errno = savedErrno;
}

// Ends the program's event loop. exit(), not quit(): quit() first asks every visible window to
// close, and the detail and message windows only hide when asked, so a quit would be refused
// while one of them is shown.
void EndEventLoop()
{
    QCoreApplication::exit(0);
}

}  // namespace

ManagerPresence::ManagerPresence(std::function<void()> quit, std::function<bool()> flashing,
                                 std::function<bool()> flashUnfinished, QObject* parent)
    : QObject(parent), m_quit(std::move(quit)), m_flashing(std::move(flashing)),
      m_flashUnfinished(std::move(flashUnfinished))
{
    if (!m_quit)
        m_quit = [] { EndEventLoop(); };
    if (!m_flashing)
        m_flashing = [] { return g_VXRaidAPI.IsFirmwareUpdating() || platform::FlashInProgress(); };
    if (!m_flashUnfinished)
        m_flashUnfinished = [] { return platform::FlashInProgress() || platform::FlashResultUnlogged(); };
    m_retry.setInterval(250);
    connect(&m_retry, &QTimer::timeout, this, &ManagerPresence::RetryPendingQuit);
}

ManagerPresence::~ManagerPresence()
{
    if (m_guarding && QCoreApplication::instance() != nullptr)
        QCoreApplication::instance()->removeEventFilter(this);
    if (g_quitGuard == this)
        g_quitGuard = nullptr;
    if (m_handlerInstalled) {
        RestorePreviousActions(kEndingSignalCount);
        g_writeSocket = -1;
        delete m_notifier;
        m_notifier = nullptr;
        ::close(g_signalSockets[0]);
        ::close(g_signalSockets[1]);
        g_signalSockets[0] = g_signalSockets[1] = -1;
    }
    m_pidFile.Remove();
}

bool ManagerPresence::PublishPid(std::string& error)
{
    return m_pidFile.Write(error);
}

bool ManagerPresence::InstallTerminationHandler(std::string& error)
{
    if (m_handlerInstalled)
        return true;
    if (g_signalSockets[0] >= 0) {
        error = "another termination handler is installed";
        return false;
    }
    int sockets[2] = {-1, -1};
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, sockets) != 0) {
        error = std::string("cannot create the signal socket pair: ") + std::strerror(errno);
        return false;
    }
    g_signalSockets[0] = sockets[0];
    g_signalSockets[1] = sockets[1];
    g_writeSocket = sockets[1];

    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < kEndingSignalCount; ++i) {
        if (::sigaction(kEndingSignals[i], &action, &g_previousActions[i]) == 0)
            continue;
        error = std::string("cannot install the handler of ") + kEndingSignalNames[i] + ": " +
                std::strerror(errno);
        RestorePreviousActions(i);
        g_writeSocket = -1;
        ::close(sockets[0]);
        ::close(sockets[1]);
        g_signalSockets[0] = g_signalSockets[1] = -1;
        return false;
    }
    m_notifier = new QSocketNotifier(sockets[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &ManagerPresence::OnSignalByte);
    m_handlerInstalled = true;
    return true;
}

void ManagerPresence::OnSignalByte()
{
    char buffer[64];
    while (::read(g_signalSockets[0], buffer, sizeof(buffer)) > 0) {
    }
    RequestTermination();
}

QString ManagerPresence::DeferredQuitText()
{
    return tr("A firmware update is running. The program ends once it has finished and you have confirmed its "
              "result with OK.\n"
              "Interrupting it could leave a controller that does not start.");
}

QString ManagerPresence::DeferredTerminationText()
{
    return tr("The program has been asked to end while a firmware update is running. It ends as soon as the "
              "update has finished; its result is logged.\n"
              "Interrupting it could leave a controller that does not start.");
}

namespace {

// The two lines that say what to do after a flash that did not finish, as the firmware page says
// them.
QString FlashAgainAdvice()
{
    return QLatin1Char('\n') + QCoreApplication::translate("FirmwarePage", "Please update the firmware again!") +
           QLatin1Char('\n') +
           QCoreApplication::translate("FirmwarePage",
                                       "Please don't restart the system unless you update the firmware successfully!");
}

}  // namespace

QString ManagerPresence::FlashDriveText(const platform::FlashTarget& target)
{
    // A record written before names the drive by the program's own path of it: by its number.
    const int number = platform::ParsePhysicalDrivePath(target.drivePath.c_str());
    const QString name = number >= 0 ? tr("drive %1").arg(number) : QString::fromStdString(target.drivePath);
    if (target.driveModel.empty() && target.driveSerial.empty())
        return name;
    const QString disk =
        QCoreApplication::translate("RaidDiskPage", "%1, serial %2")
            .arg(target.driveModel.empty() ? QCoreApplication::translate("RaidDiskPage", "no model")
                                           : QString::fromStdString(target.driveModel),
                 target.driveSerial.empty() ? QCoreApplication::translate("RaidDiskPage", "none")
                                            : QString::fromStdString(target.driveSerial));
    return name + QStringLiteral(" (") + disk + QLatin1Char(')');
}

QString ManagerPresence::CutShortFlashText(const platform::FlashTarget& target, int numberNow)
{
    const QString serial = QString::number(target.serial);
    const QString model = QString::fromStdString(target.model);
    const QString drive = FlashDriveText(target);
    const QString told =
        numberNow > 0
            ? tr("The firmware update of controller %1 (serial %2, model %3) was cut short: the program writing it "
                 "through %4 ended before the update had finished.")
                  .arg(QString::number(numberNow), serial, model, drive)
            : tr("The firmware update of a controller of serial %1 and model %2 was cut short: the program writing "
                 "it through %3 ended before the update had finished. None of the controllers found now can be told "
                 "to be that one.")
                  .arg(serial, model, drive);
    return told + FlashAgainAdvice();
}

QString ManagerPresence::UnnamedCutShortFlashText(const QString& path)
{
    return tr("The firmware update of a controller was cut short: the program writing it ended before the update "
              "had finished. Its record %1 is damaged and does not name the controller.")
               .arg(QDir::toNativeSeparators(path)) +
           FlashAgainAdvice();
}

void ManagerPresence::GuardApplicationQuit()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (m_guarding || app == nullptr)
        return;
    app->installEventFilter(this);
    m_guarding = true;
    g_quitGuard = this;
    if (!m_notice) {
        m_notice = [this] {
            PageDialogsSeam().open(nullptr, QMessageBox::Information, SkinnedWindow::ProductName(),
                                   m_terminating ? DeferredTerminationText() : DeferredQuitText(), QMessageBox::Ok,
                                   QMessageBox::Ok, {});
        };
    }
#ifndef QT_NO_SESSIONMANAGER
    if (auto* gui = qobject_cast<QGuiApplication*>(app)) {
        connect(gui, &QGuiApplication::commitDataRequest, this, [this](QSessionManager& manager) {
            if (!m_flashing())
                return;
            // Ask the session to wait; if it ends all the same, the program ends once the flash
            // has: nobody is left to confirm its result.
            if (manager.allowsInteraction()) {
                manager.cancel();
                manager.release();
            }
            RequestTermination();
        });
    }
#endif
}

void ManagerPresence::RequestApplicationQuit()
{
    if (g_quitGuard != nullptr)
        g_quitGuard->RequestQuit();
    else
        EndEventLoop();
}

bool ManagerPresence::eventFilter(QObject* watched, QEvent* event)
{
    // The session's end: the program ends once the flash has, without waiting for an answer.
    if (event->type() == QEvent::Quit && watched == QCoreApplication::instance() && m_flashing()) {
        RequestTermination();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void ManagerPresence::RequestQuit()
{
    Request(false);
}

void ManagerPresence::RequestTermination()
{
    Request(true);
}

void ManagerPresence::Request(bool termination)
{
    // Told once per quit, and again when a termination takes over a quit that waits for the OK.
    const bool told = m_quitPending && (m_terminating || !termination);
    m_quitPending = true;
    m_terminating = m_terminating || termination;
    // Whatever happens now, no new flash starts.
    platform::RefuseNewFlashes(true);
    if (!told && FlashHeld() && m_notice)
        m_notice();
    RetryPendingQuit();
}

bool ManagerPresence::FlashHeld() const
{
    return m_terminating ? m_flashUnfinished() : m_flashing();
}

bool ManagerPresence::Held() const
{
    // A configuration request being sent is finished and its result logged first, whatever ends
    // the program.
    return FlashHeld() || platform::RequestResultUnlogged();
}

void ManagerPresence::RetryPendingQuit()
{
    if (!m_quitPending)
        return;
    if (Held()) {
        if (!m_retry.isActive())
            m_retry.start();
        return;
    }
    m_retry.stop();
    m_quitPending = false;
    m_terminating = false;
    m_quit();
}
