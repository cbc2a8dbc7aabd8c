// The wizard: one skinned, shaped page that installs or removes the manager. Its worker thread
// runs the procedure and reports only through queued SetupProgress signals; a timer moves the
// progress bar meanwhile. The window cannot be closed while the worker runs.
#pragma once

#include "setup/bmp_btn_ctrl.h"
#include "setup/link_label.h"
#include "setup/setup_procs.h"

#include <QDialog>
#include <QImage>
#include <QPoint>
#include <QTimer>

#include <functional>
#include <memory>

class QProgressBar;
class QThread;

// The worker's start block.
struct SetupThreadParam {
    QString sourceFolder;
    class CSetupDlg* dialog = nullptr;
    int mode = 0;
};

class CSetupDlg : public QDialog {
    Q_OBJECT
public:
    enum Mode { kInstall = 0, kUninstall = 1 };
    enum Phase { kInstallStarted = 1, kInstallFinished = 2, kUninstallStarted = 4, kUninstallFinished = 5 };
    enum class State { Ready, Running, Finished };
    static constexpr int kProgressTimerMs = 200;
    static constexpr int kProgressStep = 5;
    static constexpr int kProgressHold = 95;
    // What a run of the work tells: whether all was done, and what it left out that the user
    // would look for (shown with the result; empty when nothing).
    struct Outcome {
        Outcome(bool done = false) : ok(done) {}  // NOLINT(google-explicit-constructor): a bare result
        bool ok;
        QString note;
    };
    // The worker's work: install (mode 0) or remove (mode 1) from `sourceFolder`.
    using Procedure = std::function<Outcome(const QString& sourceFolder, int mode)>;

    // The wizard on `config`, the settings the start read from setup.ini: its title, its run and
    // the launch after it keep to them, whatever the medium holds meanwhile.
    CSetupDlg(const QString& sourceFolder, int mode, const SetupConfig& config, QWidget* parent = nullptr);
    // The same on the settings read here, once, from `sourceFolder`'s setup.ini.
    CSetupDlg(const QString& sourceFolder, int mode, QWidget* parent = nullptr);
    ~CSetupDlg() override;

    // Replaces the install and uninstall procedures (tests).
    void SetProcedure(Procedure procedure) { procedure_ = std::move(procedure); }
    [[nodiscard]] const Procedure& procedure() const { return procedure_; }

    void OnStartClicked();
    void StartSetupThread(int mode);
    // lParam 0 with a start phase, 1 with a finish phase; `ok` tells whether the work succeeded,
    // `note` (finish phase) what it left out that the user would look for.
    void OnSetupProgress(int phase, int lParam, bool ok, const QString& note = QString());
    void OnTimer();
    void OnMinimizeClicked();

    [[nodiscard]] State state() const { return state_; }
    [[nodiscard]] bool workerRunning() const;
    [[nodiscard]] const QString& title() const { return title_; }
    // The controls, for tests and screenshots.
    CBmpBtnCtrl* startButton() const { return start_; }
    CBmpBtnCtrl* finishButton() const { return finish_; }
    CBmpBtnCtrl* cancelButton() const { return cancel_; }
    CBmpBtnCtrl* minimizeButton() const { return minimize_; }
    CBmpBtnCtrl* launchBox() const { return launch_; }
    QProgressBar* progressBar() const { return progress_; }
    CLinkLabel* headingText() const { return heading_; }
    CLinkLabel* detailText() const { return detail_; }
    CLinkLabel* titleLine() const { return titleLine_; }
    QTimer* progressTimer() { return &timer_; }

    // Waits for a running worker to end (the worker cannot be stopped half-way).
    void waitForWorker();

signals:
    // Sent by the worker; queued to the dialog.
    void SetupProgress(int phase, int lParam, bool ok, const QString& note = QString());

public slots:
    void accept() override;  // Finish
    void reject() override;  // Cancel, Escape, the window manager's close: only when ready

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // Return presses the focused push button, else the default one (the start button while the
    // wizard is ready, Finish once it has finished); Escape is Cancel.
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void LoadSkinBitmaps();
    void InitTexts();
    void ApplyWindowShape();
    void LayoutControls();
    static QString Text(int id);

    QImage face_;
    QString sourceFolder_;
    SetupConfig config_;
    QString title_;
    int mode_;
    int finished_ = 0;
    State state_ = State::Ready;
    CBmpBtnCtrl* launch_;
    CBmpBtnCtrl* minimize_;
    CLinkLabel* titleLine_;
    QProgressBar* progress_;
    CLinkLabel* detail_;
    CBmpBtnCtrl* finish_;
    CBmpBtnCtrl* cancel_;
    CLinkLabel* heading_;
    CBmpBtnCtrl* start_;
    QTimer timer_;
    QPoint dragOffset_;
    bool dragging_ = false;
    Procedure procedure_;
    std::unique_ptr<QThread> worker_;
};

// The worker: runs the procedure on the wizard's settings and reports both phases. Returns 1.
int SetupThreadProc(SetupThreadParam param);

// Texts of the wizard by identifier (from the language table).
namespace setuptext {
constexpr int kInstall = 1, kCancel = 2, kFinish = 3, kInstallIntro = 4, kInstallReady = 5, kInstallCopying = 6,
              kInstallDone = 7, kPressFinish = 8, kRemove = 10, kRemoveReady = 11, kRemoveIntro = 12,
              kRemoveDeleting = 13, kRemoveDone = 15, kInstallRunning = 16, kRemoveRunning = 17, kLaunchNow = 20,
              kInstallFailed = 21, kRemoveFailed = 22, kInstallWizard = 23, kRemoveWizard = 24;
}
