#include "MailNoticeBox.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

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
    m_details->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // A server's reply may hold no blank for a long way: it is broken anywhere then.
    m_details->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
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
    auto* window = qobject_cast<QWindow*>(watched);
    if (m_awaitingScreen && window != nullptr && event->type() == QEvent::Expose && window->isExposed()) {
        m_awaitingScreen = false;
        window->removeEventFilter(this);
        emit cameOnScreen();
    }
    return QDialog::eventFilter(watched, event);
}

QString MailNoticeBox::DetailsText(const QList<Notice>& notices)
{
    QStringList parts;
    for (qsizetype i = 0; i < notices.size();) {
        // A run of mails with the same outcome (a server that is down) names each mail once.
        QStringList run;
        qsizetype j = i;
        for (; j < notices.size() && notices[j].detail == notices[i].detail; ++j)
            run << notices[j].mail;
        parts << run.join(QLatin1Char('\n')) + QLatin1Char('\n') + notices[i].detail;
        i = j;
    }
    return parts.join(QLatin1String("\n\n"));
}

void MailNoticeBox::SetNotices(const QList<Notice>& notices)
{
    if (notices.isEmpty())
        return;
    const Notice& latest = notices.last();
    m_summaryLines = QStringList{
        tr("Mails that did not reach every recipient: %1, each listed below. The latest:").arg(notices.size()),
        OneLine(latest.mail), OneLine(latest.detail)};
    m_details->setPlainText(DetailsText(notices));
    // The newest is last: in sight at once.
    m_details->verticalScrollBar()->setValue(m_details->verticalScrollBar()->maximum());
    FitInto(AvailableGeometry());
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
