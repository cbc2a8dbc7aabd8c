// The warning of mails that did not reach every recipient: a small box of its own over the main
// window that blocks nothing. Its short part names how many mails it holds and the latest of
// them, each line elided to the box's width; its scrolling part holds the latest few hundred
// outcomes, oldest first, wrapped to the width, after a count per event of the earlier ones. The box keeps to the screen, with its OK button on it, however many
// outcomes come and however long the server's replies are.
#pragma once

#include <QDialog>
#include <QHash>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

class QHBoxLayout;
class QKeyEvent;
class QLabel;
class QPlainTextEdit;
class QPushButton;

// One mail whose outcome is told: which mail it was (its event's time and text), what became of it
// (the client's detail) and its event's text (empty for a test mail).
struct MailNotice {
    QString mail;
    QString detail;
    QString event;
};

// The outcomes told and not read yet, bounded: the latest kKeptInFull in full (oldest first), and
// of the earlier ones only how many there were per event. One more costs the same at any count.
class MailNoticeLog {
public:
    static constexpr qsizetype kKeptInFull = 300;
    struct Older {
        QString event;
        qsizetype count = 0;
    };

    // Adds one (its line breaks made '\n'); the oldest kept one goes into the counts when the
    // latest are kKeptInFull already.
    void Add(MailNotice notice);
    void Clear();
    [[nodiscard]] const QList<MailNotice>& Kept() const { return m_kept; }
    // Per event, in the order the events were first counted.
    [[nodiscard]] const QList<Older>& OlderCounts() const { return m_older; }
    // Every outcome told, kept in full or counted.
    [[nodiscard]] qsizetype Count() const { return m_count; }
    [[nodiscard]] bool IsEmpty() const { return m_count == 0; }
    // Where the event's count is in OlderCounts(), or -1.
    [[nodiscard]] qsizetype OlderIndex(const QString& event) const { return m_olderIndex.value(event, -1); }

    // The line that tells one event's earlier outcomes.
    [[nodiscard]] static QString OlderLine(const Older& older);
    // The text with its line breaks (CR LF, CR, Unicode line and paragraph separators) made '\n'.
    [[nodiscard]] static QString Lines(const QString& text);

private:
    QList<MailNotice> m_kept;
    QList<Older> m_older;
    QHash<QString, qsizetype> m_olderIndex;
    qsizetype m_count = 0;
};

class MailNoticeBox : public QDialog {
    Q_OBJECT
public:
    // Not modal; destroyed when closed.
    explicit MailNoticeBox(QWidget* owner);

    using Notice = MailNotice;
    // Shows the outcomes (at least one) and keeps the box on its owner's screen; the newest is in
    // sight.
    void SetNotices(const MailNoticeLog& notices);
    // Adds one outcome to those shown, without touching the rest of the text: the reader's place
    // and selection stay as they were (a reader at the end stays at the end, with the newest).
    void AddNotice(const MailNotice& notice);
    // Sizes and places the box inside `available` (the usable part of a screen, in global
    // coordinates): at most its own size, centred on its owner where that fits.
    void FitInto(const QRect& available);
    // Sized as FitInto, placed beside the window `other` (its frame on the screen): the warning
    // that comes while a box is open leaves the box's text in sight.
    void FitBeside(const QRect& other);

    // The whole text of the scrolling part: the earlier outcomes' counts one line per event (and a
    // blank line) when there are any, then for each run of kept mails with the same outcome, the
    // mails one a line, then the outcome.
    [[nodiscard]] static QString DetailsText(const MailNoticeLog& notices);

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
    void keyPressEvent(QKeyEvent* event) override;

private:
    // True (the key taken, answering nothing) for a repeat of Return, Enter, Escape or Space: a
    // key held down since before the box had the focus.
    static bool IsKeyUnderWay(QKeyEvent* event);
    void ShowSummary();
    void UpdateSummaryLines();
    // The first block of the kept mails' runs.
    [[nodiscard]] int RunsStart() const;
    // Takes the oldest kept outcome out of the text and counts it under its event.
    void DropOldest();
    // Adds the outcome at the end of the text (into the last run when its outcome is the same).
    void AppendNotice(const MailNotice& notice);
    [[nodiscard]] QRect AvailableGeometry() const;

    QHBoxLayout* m_top = nullptr;
    QLabel* m_icon = nullptr;
    QLabel* m_summary = nullptr;
    QPlainTextEdit* m_details = nullptr;
    QPushButton* m_ok = nullptr;
    QStringList m_summaryLines;
    MailNoticeLog m_log;
    bool m_awaitingScreen = false;
};
