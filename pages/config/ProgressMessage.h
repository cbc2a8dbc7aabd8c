// The progress dialog of a RAID configuration: a frameless, skinned, modal window whose bar climbs
// one percent per 60 ms tick up to 90 % while the controller carries the request out. The main
// window gives the verdict: true fills the bar to 100 % and closes the dialog, false closes it
// with the failure message. After 1000 ticks (about a minute) without a verdict the dialog closes
// by itself, emits ProgressWindowClosed() and asks whether to reboot the system now.
//
// Its clock, ProgressMessageTimerThread, ticks on the GUI thread (a QTimer), so a stop takes
// effect at once and a new request can start right after a close; tests switch it to manual
// ticks and step it. The failure and reboot boxes go through the pages' dialog seam with open():
// the verdict arrives inside the main window's handling of a monitor report, which must not
// block. The reboot runs off the GUI thread through RebootSystem; a refusal is shown.
#pragma once

#include <QDialog>
#include <QPoint>
#include <QReadWriteLock>
#include <QString>

#include <functional>

class QLabel;
class QPixmap;
class QProgressBar;
class QThread;
class QTimer;

class ProgressMessageTimerThread : public QObject {
    Q_OBJECT
public:
    static constexpr int kTickMs = 60;
    static constexpr int kGiveUpTicks = 1000;

    explicit ProgressMessageTimerThread(QObject* parent = nullptr);
    ~ProgressMessageTimerThread() override;

    // Starts ticking (every kTickMs, or only on tick() in manual mode).
    void start();
    // Stops at once: no tick reaches anybody after it; the count starts again from 1.
    void stop();
    // Ready for a new start: not stopped, count 1.
    void reset();
    [[nodiscard]] bool isRunning() const { return m_running; }
    // Manual mode (tests): start() starts no timer and the ticks come only from tick().
    void setManualTicks(bool manual);
    [[nodiscard]] bool manualTicks() const { return m_manual; }
    // One tick: TimeOut(), and ConfigFail() after every kGiveUpTicks-th. Nothing while stopped.
    void tick();
    [[nodiscard]] int tickCount() const { return m_tick; }

signals:
    void TimeOut();
    void ConfigFail();

private:
    QTimer* m_timer = nullptr;
    bool m_running = false;
    bool m_stop = false;
    bool m_manual = false;
    int m_tick = 1;
};

class ProgressMessage : public QDialog {
    Q_OBJECT
public:
    ProgressMessage(const QString& title, QWidget* parent);
    // A bare dialog: no picture, no child widget, no connection.
    explicit ProgressMessage(QWidget* parent);
    ~ProgressMessage() override;

    // Starts the display of a new request (the caller has moved and shown the dialog).
    void startProgress();
    // How the failure and reboot boxes name the board of the request shown (asked as they come,
    // so that it is the board's number then); none: they name no board.
    void setBoardName(std::function<QString()> name) { boardName = std::move(name); }
    void setImagePaths(const QString& background, const QString& mask, const QString& banner);
    void setShownFlag(bool shown) { bShown = shown; }
    [[nodiscard]] bool isShownFlag() const { return bShown; }

    [[nodiscard]] QProgressBar* progressBar() const { return progressBarWidget; }
    [[nodiscard]] QLabel* textLabel() const { return labelText; }
    [[nodiscard]] ProgressMessageTimerThread& timerThread() { return timer; }
    // Closes the dialog without a verdict and without a message: the request it shows was never
    // sent (the page that withdrew it tells the user why).
    void withdraw();
    // A failure path has run since the last startProgress.
    [[nodiscard]] bool failed() const;
    // The reboot request has been handed on and its answer is still awaited (tests wait on it).
    bool waitForReboot(unsigned long milliseconds);

signals:
    void ProgressWindowClosed();

public slots:
    // The dialog cannot be dismissed with Escape: it closes on the verdict or its time-out.
    void reject() override {}
    void slotCloseProgressMessage(bool bSuccess);
    void slotStartProgressBar();
    void slotCloseProgressBar();
    void slotConfigFail();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void disconnectStartBar();
    void disconnectCloseBar();
    void disconnectBars();
    void setFailed();
    // Hides the dialog, puts the bar back and stops its clock; no verdict or tick counts after it.
    void closeUnjudged();
    void askReboot();
    // `text` with the line that names the request's board, when there is a name.
    [[nodiscard]] QString WithBoard(const QString& text) const;
    void reboot();

    QPixmap* pixmaps[3] = {};
    QString szImagePaths[3];
    QLabel* labelBanner = nullptr;
    QLabel* labelText = nullptr;
    QProgressBar* progressBarWidget = nullptr;
    QPoint dragStartPos;
    QPoint windowStartPos;
    ProgressMessageTimerThread timer;
    bool bDragging = false;
    bool bShown = true;
    bool bStartBarConnected = false;
    bool bCloseBarConnected = false;
    bool bConfigFailed = false;
    bool bVerdict = false;
    QString szTitle;
    std::function<QString()> boardName;
    mutable QReadWriteLock failedLock;
    QThread* rebootWorker = nullptr;
};
