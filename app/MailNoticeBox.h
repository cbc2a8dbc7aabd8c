// The warning of mails that did not reach every recipient: a small box of its own over the main
// window that blocks nothing. Its short part names how many mails it holds and the latest of
// them, each line elided to the box's width; its scrolling part holds every outcome, oldest
// first, wrapped to the width. The box keeps to the screen, with its OK button on it, however many
// outcomes come and however long the server's replies are.
#pragma once

#include <QDialog>
#include <QRect>
#include <QString>
#include <QStringList>

class QHBoxLayout;
class QLabel;
class QPlainTextEdit;
class QPushButton;

class MailNoticeBox : public QDialog {
    Q_OBJECT
public:
    // Not modal; destroyed when closed.
    explicit MailNoticeBox(QWidget* owner);

    // One mail whose outcome is told: which mail it was (its event's time and text) and what
    // became of it (the client's detail).
    struct Notice {
        QString mail;
        QString detail;
    };
    // Shows the notices (oldest first; at least one) and keeps the box on its owner's screen.
    void SetNotices(const QList<Notice>& notices);
    // Sizes and places the box inside `available` (the usable part of a screen, in global
    // coordinates): at most its own size, centred on its owner where that fits.
    void FitInto(const QRect& available);

    // The whole text of the scrolling part for these notices: for each run of mails with the same
    // outcome, the mails one a line, then the outcome.
    [[nodiscard]] static QString DetailsText(const QList<Notice>& notices);

    [[nodiscard]] QLabel* summaryLabel() const { return m_summary; }
    [[nodiscard]] QPlainTextEdit* detailsBox() const { return m_details; }
    [[nodiscard]] QPushButton* okButton() const { return m_ok; }

    static constexpr int kWidth = 560;
    static constexpr int kHeight = 400;

signals:
    // The box has come on the screen after a show: the window manager has mapped it (and put it
    // on top of its owner's other windows).
    void cameOnScreen();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowSummary();
    [[nodiscard]] QRect AvailableGeometry() const;

    QHBoxLayout* m_top = nullptr;
    QLabel* m_icon = nullptr;
    QLabel* m_summary = nullptr;
    QPlainTextEdit* m_details = nullptr;
    QPushButton* m_ok = nullptr;
    QStringList m_summaryLines;
    bool m_awaitingScreen = false;
};
