// The manager's side of what the installer relies on while it runs: "manager.pid" in the
// manager's runtime folder for the program's lifetime, and an orderly end on SIGTERM, SIGHUP,
// SIGINT and SIGQUIT alike. The signal handler only writes a byte into a socket pair; the GUI
// thread reads it (once the event loop runs: a signal during the first scan waits for its end)
// and quits the event loop (the main window then shuts down as usual: monitor stopped and waited for, single
// instance released). No quit cuts a flash short, and once one is asked for no new flash starts.
// Two kinds of quit wait differently for a flash:
// - a termination (SIGTERM, as the installer and a system shutdown send it, SIGHUP, SIGINT and
//   SIGQUIT from the terminal, and the end of the session) waits for the flash itself and for its result to be logged, then ends the program:
//   nobody may be there to answer a box;
// - the user's own quit (the tray menu's Quit, the close button without a tray) waits until the
//   user has also read the result and confirmed it with OK.
// GuardApplicationQuit routes every other way out of the event loop through them.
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
    // flashing: what holds the user's quit (the model's firmware flag, set until the result has
    // been confirmed, or an open flash); flashUnfinished: what holds a termination (an open flash,
    // or one whose result has not been logged yet).
    explicit ManagerPresence(std::function<void()> quit = {}, std::function<bool()> flashing = {},
                             std::function<bool()> flashUnfinished = {}, QObject* parent = nullptr);
    ~ManagerPresence() override;
    ManagerPresence(const ManagerPresence&) = delete;
    ManagerPresence& operator=(const ManagerPresence&) = delete;

    // Writes "manager.pid" (removed again in the destructor). False and a reason when it cannot.
    bool PublishPid(std::string& error);
    // Routes SIGTERM, SIGHUP, SIGINT and SIGQUIT to this object (one object at a time) as
    // terminations; the destructor puts the previous handling back. False when the socket pair or the handler cannot be set up.
    bool InstallTerminationHandler(std::string& error);

    // From now on a quit of the application during a flash (QEvent::Quit, as the session manager
    // sends it at the session's end) is a termination, and a session that ends during a flash is
    // asked to wait.
    void GuardApplicationQuit();
    // What the program's own quit commands (the tray menu's Quit, the close button without a
    // tray) call: RequestQuit of the guarding object, or a plain quit when there is none.
    static void RequestApplicationQuit();
    // What tells the user that the quit waits for the flash (GuardApplicationQuit installs a box
    // through the pages' dialog seam unless one was set: DeferredQuitText for the user's quit,
    // DeferredTerminationText once a termination is pending). Called once per deferred quit, and
    // once more when a termination comes while the user's quit waits.
    void SetDeferredQuitNotice(std::function<void()> notice) { m_notice = std::move(notice); }
    [[nodiscard]] static QString DeferredQuitText();
    [[nodiscard]] static QString DeferredTerminationText();
    // What the next start tells of a flash that was cut short: the controller it wrote, by the
    // number it has now (numberNow from 1; 0 when no controller found now can be told to be that
    // board), its serial number and model, the drive it was written through, and what to do
    // (update it again; no restart before that has succeeded).
    [[nodiscard]] static QString CutShortFlashText(const platform::FlashTarget& target, int numberNow);
    // The drive a flash was written through, as the user knows it: the name the system gave it
    // (/dev/sdb) with its model and serial number; "drive 4" for a record written before, which
    // names it by its number only.
    [[nodiscard]] static QString FlashDriveText(const platform::FlashTarget& target);
    // The same for a flash whose record (or marker) at `path` is damaged and cannot name the
    // controller.
    [[nodiscard]] static QString UnnamedCutShortFlashText(const QString& path);

    // The user's quit: now, or once the running flash has ended and its result was confirmed.
    void RequestQuit();
    // A termination, as SIGTERM makes: now, or as soon as the running flash has ended and its
    // result is logged, without waiting for any box. It overrides a user's quit that waits.
    void RequestTermination();
    [[nodiscard]] bool QuitPending() const { return m_quitPending; }
    [[nodiscard]] bool TerminationPending() const { return m_quitPending && m_terminating; }
    // How often a deferred quit looks again whether the flash has ended.
    void SetRetryIntervalMs(int ms) { m_retry.setInterval(ms); }
    // Looks again at once (the retry timer does this).
    void RetryPendingQuit();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnSignalByte();
    void Request(bool termination);
    // Whether the pending quit must still wait: for the flash, or for a configuration request that
    // is being sent.
    [[nodiscard]] bool Held() const;
    [[nodiscard]] bool FlashHeld() const;

    std::function<void()> m_quit;
    std::function<bool()> m_flashing;
    std::function<bool()> m_flashUnfinished;
    std::function<void()> m_notice;
    platform::ManagerPidFile m_pidFile;
    QSocketNotifier* m_notifier = nullptr;
    QTimer m_retry;
    bool m_handlerInstalled = false;
    bool m_quitPending = false;
    bool m_terminating = false;
    bool m_guarding = false;
};
