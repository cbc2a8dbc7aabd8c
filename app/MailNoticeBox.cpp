#include "MailNoticeBox.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

#include "WindowPlace.h"

namespace {

// Room left around the box for the window manager's frame and title bar.
constexpr int kFrameRoomX = 16;
constexpr int kFrameRoomY = 48;

// The text on one line, its runs of white space (line ends too) made single blanks.
QString OneLine(const QString& text)
{
    return text.simplified();
}

}  // namespace

MailNoticeBox::MailNoticeBox(QWidget* owner) : QDialog(owner)
{
    setWindowTitle(QCoreApplication::translate("Smtp", "EMail Notification"));
    setWindowModality(Qt::NonModal);
    setModal(false);
    setAttribute(Qt::WA_DeleteOnClose);
    setSizeGripEnabled(false);

    m_icon = new QLabel(this);
    const int iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    m_icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, this).pixmap(iconSize, iconSize));
    m_icon->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    m_icon->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);

    m_summary = new QLabel(this);
    m_summary->setTextFormat(Qt::PlainText);
    m_summary->setWordWrap(false);
    m_summary->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The label is as wide as the box lets it be, never as wide as its text.
    m_summary->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    m_details = new QPlainTextEdit(this);
    m_details->setReadOnly(true);
    // The text is only ever written by the box: a history of its edits would grow with every
    // outcome (a few kilobytes each) while the text itself stays bounded.
    m_details->setUndoRedoEnabled(false);
    m_details->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // A server's reply may hold no blank for a long way: it is broken anywhere then.
    m_details->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    m_ok->installEventFilter(this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    m_top = new QHBoxLayout;
    m_top->addWidget(m_icon);
    m_top->addWidget(m_summary, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(m_top);
    layout->addWidget(m_details, 1);
    layout->addWidget(buttons);
}

void MailNoticeBox::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The window manager maps the box after show() has returned; its first exposure tells when.
    if (QWindow* window = windowHandle(); window != nullptr && !m_awaitingScreen) {
        m_awaitingScreen = true;
        window->installEventFilter(this);
    }
}

bool MailNoticeBox::eventFilter(QObject* watched, QEvent* event)
{
    // The OK button takes Return and Space itself, before the box sees them.
    if (watched == m_ok && event->type() == QEvent::KeyPress && IsKeyUnderWay(static_cast<QKeyEvent*>(event)))
        return true;
    auto* window = qobject_cast<QWindow*>(watched);
    if (m_awaitingScreen && window != nullptr && event->type() == QEvent::Expose && window->isExposed()) {
        m_awaitingScreen = false;
        window->removeEventFilter(this);
        emit cameOnScreen();
    }
    return QDialog::eventFilter(watched, event);
}

// ---- MailNoticeLog ------------------------------------------------------------------------------

QString MailNoticeLog::Lines(const QString& text)
{
    QString out = text;
    out.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    out.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    out.replace(QChar::LineSeparator, QLatin1Char('\n'));
    out.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return out;
}

void MailNoticeLog::Add(MailNotice notice)
{
    notice.mail = Lines(notice.mail);
    notice.detail = Lines(notice.detail);
    ++m_count;
    if (m_kept.size() >= kKeptInFull) {
        const QString event = m_kept.constFirst().event;
        m_kept.removeFirst();
        const auto found = m_olderIndex.constFind(event);
        if (found != m_olderIndex.constEnd()) {
            ++m_older[*found].count;
        } else {
            m_olderIndex.insert(event, m_older.size());
            m_older.append({event, 1});
        }
    }
    m_kept.append(std::move(notice));
}

void MailNoticeLog::Clear()
{
    m_kept.clear();
    m_older.clear();
    m_olderIndex.clear();
    m_count = 0;
}

QString MailNoticeLog::OlderLine(const Older& older)
{
    const QString count = QString::number(older.count);
    if (older.event.isEmpty())
        return QCoreApplication::translate("MailNoticeBox", "Earlier test mails, no longer listed one by one: %1")
            .arg(count);
    return QCoreApplication::translate("MailNoticeBox",
                                       "Earlier mails of the event \"%1\", no longer listed one by one: %2")
        .arg(OneLine(older.event), count);
}

// ---- MailNoticeBox ------------------------------------------------------------------------------

QString MailNoticeBox::DetailsText(const MailNoticeLog& notices)
{
    QStringList parts;
    if (!notices.OlderCounts().isEmpty()) {
        QStringList older;
        for (const MailNoticeLog::Older& o : notices.OlderCounts())
            older << MailNoticeLog::OlderLine(o);
        parts << older.join(QLatin1Char('\n'));
    }
    const QList<MailNotice>& kept = notices.Kept();
    for (qsizetype i = 0; i < kept.size();) {
        // A run of mails with the same outcome (a server that is down) names each mail once.
        QStringList run;
        qsizetype j = i;
        for (; j < kept.size() && kept[j].detail == kept[i].detail; ++j)
            run << kept[j].mail;
        parts << run.join(QLatin1Char('\n')) + QLatin1Char('\n') + kept[i].detail;
        i = j;
    }
    return parts.join(QLatin1String("\n\n"));
}

void MailNoticeBox::SetNotices(const MailNoticeLog& notices)
{
    if (notices.IsEmpty())
        return;
    m_log = notices;
    UpdateSummaryLines();
    m_details->setPlainText(DetailsText(m_log));
    // The newest is last: in sight at once.
    m_details->verticalScrollBar()->setValue(m_details->verticalScrollBar()->maximum());
    FitInto(AvailableGeometry());
}

namespace {

// The lines of text a notice's part takes in the scrolling part (one block each).
int BlocksOf(const QString& text)
{
    return static_cast<int>(text.count(QLatin1Char('\n'))) + 1;
}

// Removes `count` blocks from block `first` on (the line break after the last one too).
void RemoveBlocks(QTextDocument* document, int first, int count)
{
    QTextCursor cursor(document->findBlockByNumber(first));
    const QTextBlock after = document->findBlockByNumber(first + count);
    if (after.isValid()) {
        cursor.setPosition(after.position(), QTextCursor::KeepAnchor);
    } else {
        // The last blocks: the line break before them goes instead.
        cursor.movePosition(QTextCursor::PreviousCharacter);
        cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    }
    cursor.removeSelectedText();
}

}  // namespace

int MailNoticeBox::RunsStart() const
{
    const qsizetype older = m_log.OlderCounts().size();
    return older == 0 ? 0 : static_cast<int>(older) + 1;
}

void MailNoticeBox::DropOldest()
{
    QTextDocument* document = m_details->document();
    const QList<MailNotice>& kept = m_log.Kept();
    const MailNotice& oldest = kept.constFirst();
    // Its mail line, and the outcome with the blank line after it when no other mail shares it.
    const bool runGoesOn = kept.size() > 1 && kept[1].detail == oldest.detail;
    RemoveBlocks(document, RunsStart(), runGoesOn ? BlocksOf(oldest.mail) : BlocksOf(oldest.mail) + BlocksOf(oldest.detail) + 1);

    // Counted under its event: that event's line changes, or a new one comes after the others.
    const QList<MailNoticeLog::Older>& older = m_log.OlderCounts();
    const qsizetype index = m_log.OlderIndex(oldest.event);
    MailNoticeLog::Older counted{oldest.event, 1};
    if (index >= 0) {
        counted.count = older[index].count + 1;
        QTextCursor line(document->findBlockByNumber(static_cast<int>(index)));
        line.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        line.insertText(MailNoticeLog::OlderLine(counted));
    } else if (older.isEmpty()) {
        QTextCursor top(document);
        top.insertText(MailNoticeLog::OlderLine(counted) + QLatin1String("\n\n"));
    } else {
        QTextCursor blank(document->findBlockByNumber(static_cast<int>(older.size())));
        blank.insertText(MailNoticeLog::OlderLine(counted) + QLatin1Char('\n'));
    }
}

void MailNoticeBox::AppendNotice(const MailNotice& notice)
{
    QTextDocument* document = m_details->document();
    const QList<MailNotice>& kept = m_log.Kept();
    if (!kept.isEmpty() && kept.constLast().detail == notice.detail) {
        // Into the last run: its mail line goes before the outcome shared.
        QTextCursor cursor(document->findBlockByNumber(document->blockCount() - BlocksOf(notice.detail)));
        cursor.insertText(notice.mail + QLatin1Char('\n'));
        return;
    }
    QTextCursor end(document);
    end.movePosition(QTextCursor::End);
    end.insertText((document->isEmpty() ? QString() : QStringLiteral("\n\n")) + notice.mail + QLatin1Char('\n') +
                   notice.detail);
}

void MailNoticeBox::AddNotice(const MailNotice& notice)
{
    MailNotice added = notice;
    added.mail = MailNoticeLog::Lines(added.mail);
    added.detail = MailNoticeLog::Lines(added.detail);

    // Where the reader is: the line at the top of the view, held by a cursor that follows the
    // edits, or the end.
    QScrollBar* bar = m_details->verticalScrollBar();
    const bool atEnd = bar->value() >= bar->maximum();
    QTextDocument* document = m_details->document();
    const QTextBlock topBlock = document->findBlockByLineNumber(bar->value());
    const int lineInBlock = topBlock.isValid() ? bar->value() - topBlock.firstLineNumber() : 0;
    QTextCursor top(document);
    if (topBlock.isValid())
        top.setPosition(topBlock.position());

    if (m_log.Kept().size() >= MailNoticeLog::kKeptInFull)
        DropOldest();
    AppendNotice(added);
    m_log.Add(added);

    UpdateSummaryLines();
    ShowSummary();
    if (atEnd)
        bar->setValue(bar->maximum());
    else
        bar->setValue(top.block().firstLineNumber() + lineInBlock);
}

void MailNoticeBox::UpdateSummaryLines()
{
    const MailNotice& latest = m_log.Kept().constLast();
    const QString count = m_log.OlderCounts().isEmpty()
                              ? tr("Mails that did not reach every recipient: %1, each listed below. The latest:")
                                    .arg(m_log.Count())
                              : tr("Mails that did not reach every recipient: %1, the latest %2 listed below, the "
                                   "earlier ones counted by event. The latest:")
                                    .arg(m_log.Count())
                                    .arg(m_log.Kept().size());
    m_summaryLines = QStringList{count, OneLine(latest.mail), OneLine(latest.detail)};
}

QRect MailNoticeBox::AvailableGeometry() const
{
    const QWidget* anchor = parentWidget() != nullptr ? parentWidget()->window() : this;
    QScreen* screen = anchor->screen();
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->availableGeometry() : QRect(0, 0, kWidth, kHeight);
}

void MailNoticeBox::FitInto(const QRect& available)
{
    const int w = std::max(1, std::min(kWidth, available.width() - 2 * kFrameRoomX));
    const int h = std::max(1, std::min(kHeight, available.height() - 2 * kFrameRoomY));
    setFixedSize(w, h);
    // Centred on the owner, then moved inside the screen.
    QPoint centre = available.center();
    if (parentWidget() != nullptr && parentWidget()->window()->isVisible())
        centre = parentWidget()->window()->frameGeometry().center();
    int x = centre.x() - w / 2;
    int y = centre.y() - h / 2;
    const int left = available.left() + kFrameRoomX;
    const int top = available.top() + kFrameRoomY;
    x = std::clamp(x, left, std::max(left, available.right() - kFrameRoomX - w + 1));
    y = std::clamp(y, top, std::max(top, available.bottom() - kFrameRoomY - h + 1));
    move(x, y);
    ShowSummary();
}

void MailNoticeBox::FitBeside(const QRect& other)
{
    // Its size as in FitInto; its place beside the other window (its frame included), within what
    // the tray leaves free of the screen.
    QWidget* anchor = parentWidget() != nullptr ? parentWidget()->window() : this;
    const QRect area = skin::FreeArea(anchor);
    FitInto(area.isEmpty() ? AvailableGeometry() : area);
    const QSize framed(width() + 2 * kFrameRoomX, height() + kFrameRoomY);
    move(skin::BesidePlace(other, framed, area));
}

void MailNoticeBox::keyPressEvent(QKeyEvent* event)
{
    if (IsKeyUnderWay(event))
        return;
    QDialog::keyPressEvent(event);
}

bool MailNoticeBox::IsKeyUnderWay(QKeyEvent* event)
{
    // A key held down since before the box had the focus (typed on the page, or the Return that
    // closed the notice over it) repeats here: it answers nothing, so the box is never closed
    // unread. A key pressed anew does.
    const int key = event->key();
    const bool answers = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape || key == Qt::Key_Space;
    if (!answers || !event->isAutoRepeat())
        return false;
    event->accept();
    return true;
}

void MailNoticeBox::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    ShowSummary();
}

void MailNoticeBox::ShowSummary()
{
    // Each line elided to the room the label gets in the box (worked out from the box's width, so
    // that it holds before the box is laid out).
    const QMargins margins = layout()->contentsMargins();
    const int room = std::max(1, width() - margins.left() - margins.right() - m_icon->sizeHint().width() -
                                     std::max(0, m_top->spacing()) - 2 * m_summary->margin());
    const QFontMetrics metrics(m_summary->font());
    QStringList lines;
    for (const QString& line : m_summaryLines)
        lines << metrics.elidedText(line, Qt::ElideRight, room);
    m_summary->setText(lines.join(QLatin1Char('\n')));
}
