// The manager's side of what the installer relies on while it runs: "manager.pid" in the
// manager's runtime folder for the program's lifetime, and an orderly end on SIGTERM. The
// signal handler only writes a byte into a socket pair; the GUI thread reads it and quits the
// event loop (the main window then shuts down as usual: monitor stopped and waited for, single
// instance released). While firmware is being written the quit waits for the flash to end, and
// no new flash starts. GuardApplicationQuit makes every other way out of the event loop (the tray
// menu's Quit, the close button, the end of the session) wait the same way.
#pragma once

#include <QObject>
#include <QTimer>

#include <functional>
#include <string>

#include "platform/manager_presence.h"

class QSocketNotifier;

class ManagerPresence : public QObject {
    Q_OBJECT
public:
    // quit: what ends the program (QCoreApplication::exit unless a test gives its own);
    // flashing: whether a flash runs (the model's firmware flag or an open flash).
    explicit ManagerPresence(std::function<void()> quit = {}, std::function<bool()> flashing = {},
                             QObject* parent = nullptr);
    ~ManagerPresence() override;
    ManagerPresence(const ManagerPresence&) = delete;
    ManagerPresence& operator=(const ManagerPresence&) = delete;

    // Writes "manager.pid" (removed again in the destructor). False and a reason when it cannot.
    bool PublishPid(std::string& error);
    // Routes SIGTERM to this object (one object at a time); the destructor puts the previous
    // handling back. False when the socket pair or the handler cannot be set up.
    bool InstallTerminationHandler(std::string& error);

    // From now on a quit of the application (QEvent::Quit, as QCoreApplication::quit and the
    // session manager send it) waits for a running flash like RequestQuit, and a session that
    // ends during a flash is asked to wait.
    void GuardApplicationQuit();
    // What the program's own quit commands (the tray menu's Quit, the close button without a
    // tray) call: RequestQuit of the guarding object, or a plain quit when there is none.
    static void RequestApplicationQuit();
    // What tells the user that the quit waits for the flash (GuardApplicationQuit installs a box
    // through the pages' dialog seam unless one was set). Called once per deferred quit.
    void SetDeferredQuitNotice(std::function<void()> notice) { m_notice = std::move(notice); }
    [[nodiscard]] static QString DeferredQuitText();

    // A termination request, as SIGTERM makes: quits now, or once the running flash has ended.
    void RequestQuit();
    [[nodiscard]] bool QuitPending() const { return m_quitPending; }
    // How often a deferred quit looks again whether the flash has ended.
    void SetRetryIntervalMs(int ms) { m_retry.setInterval(ms); }
    // Looks again at once (the retry timer does this).
    void RetryPendingQuit();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnSignalByte();

    std::function<void()> m_quit;
    std::function<bool()> m_flashing;
    std::function<void()> m_notice;
    platform::ManagerPidFile m_pidFile;
    QSocketNotifier* m_notifier = nullptr;
    QTimer m_retry;
    bool m_handlerInstalled = false;
    bool m_quitPending = false;
    bool m_guarding = false;
};
