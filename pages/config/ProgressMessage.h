// The progress dialog of a RAID configuration: a frameless window with a bar that advances while
// the controller carries the request out. This form offers the dialog's interface with a plain bar;
// the skin, its timer thread and the time-out join it with their own work.
#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QProgressBar;

class ProgressMessage : public QWidget {
    Q_OBJECT
public:
    ProgressMessage(const QString& title, QWidget* parent);
    ~ProgressMessage() override;

    // Marks the dialog as shown and starts the bar (the caller moves and shows the dialog first).
    void startProgress();
    [[nodiscard]] QProgressBar* progressBar() const { return m_bar; }
    [[nodiscard]] bool failed() const { return m_failed; }

signals:
    // The dialog gave up waiting for a verdict.
    void ProgressWindowClosed();

public slots:
    // The verdict: true fills the bar and closes, false closes and reports the failure.
    void slotCloseProgressMessage(bool success);

private:
    QLabel* m_label = nullptr;
    QProgressBar* m_bar = nullptr;
    bool m_failed = false;
};
