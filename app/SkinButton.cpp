/*
 * Keeps the current look as one pointer, m_current, to one of the owner's pictures; the press,
 * release and hover handlers move that pointer, and paintEvent draws what it points to. A deferred
 * picture is therefore loaded when it is first painted, not when it is chosen. In a sticky button
 * m_pressed holds the click look against release and hover until setPressed(false); in any other
 * the release ends it. The focus helpers at the top also serve ShapedButton.
 */
#include "SkinButton.h"

#include <QEnterEvent>
#include <QFocusEvent>
#include <QFont>
#include <QPainter>

#include "SkinPictures.h"

void skin::DrawFocusRing(QPainter* painter, const QRect& rect)
{
    // A one-pixel pen draws one pixel beyond the rectangle's width and height, hence 3 and not 2
    // on the far sides: in a 20 x 20 rect at the origin the ring covers pixels 2 to 17, leaving
    // two free on each side.
    const QRect ring = rect.adjusted(2, 2, -3, -3);
    if (ring.width() < 2 || ring.height() < 2)
        return;
    painter->save();
    painter->setBrush(Qt::NoBrush);
    // White goes first, so that it shows through the gaps between the black dots.
    painter->setPen(QPen(Qt::white, 1, Qt::SolidLine));
    painter->drawRect(ring);
    painter->setPen(QPen(Qt::black, 1, Qt::DotLine));
    painter->drawRect(ring);
    painter->restore();
}

bool skin::ShowsFocus(Qt::FocusReason reason, bool before)
{
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
        return before;
    return reason != Qt::MouseFocusReason;
}

SkinButton::SkinButton(QWidget* parent) : QAbstractButton(parent)
{
    init();
}

SkinButton::SkinButton(QPixmap* normal, QPixmap* click, QPixmap* rollover, const QString& text, int id, bool sticky,
                       QWidget* parent)
    : QAbstractButton(parent),
      m_normal(normal),
      m_click(click),
      m_rollover(rollover),
      m_current(normal),
      m_sticky(sticky),
      m_id(id)
{
    init();
    setText(text);
}

SkinButton::~SkinButton() = default;

void SkinButton::init()
{
    setAttribute(Qt::WA_Hover);
    setAttribute(Qt::WA_MouseTracking);
    QFont f(QStringLiteral("Verdana"), 9);
    f.setWeight(QFont::Bold);
    f.setItalic(false);
    setFont(f);
    connect(this, &QAbstractButton::pressed, this, &SkinButton::slotPressed);
    connect(this, &QAbstractButton::released, this, &SkinButton::slotReleased);
}

void SkinButton::setPixmaps(QPixmap* normal, QPixmap* click, QPixmap* rollover)
{
    m_normal = normal;
    m_click = click;
    m_rollover = rollover;
    m_current = normal;
}

void SkinButton::setButtonText(const QString& text)
{
    setText(text);
}

void SkinButton::setPressed(bool pressed)
{
    if (!m_sticky)
        return;
    if (pressed) {
        m_current = m_click;
        m_pressed = true;
        update();
    } else if (m_pressed) {
        m_current = m_normal;
        m_pressed = false;
        update();
    }
}

void SkinButton::drawButton(QPainter* painter)
{
    // Without a picture the text is not drawn either.
    if (!m_current)
        return;
    skin::EnsurePicture(m_current);
    painter->drawPixmap(0, 0, *m_current);
    if (!text().isEmpty())
        painter->drawText(rect(), Qt::AlignHCenter | Qt::AlignVCenter, text());
}

void SkinButton::slotPressed()
{
    m_current = m_click;
    if (m_sticky) {
        m_pressed = true;
        emit buttonPressed(m_id);
    }
}

void SkinButton::slotReleased()
{
    // The normal look returns even with the pointer still over the button; the rollover look waits
    // for the next enter event.
    if (!m_sticky)
        m_current = m_normal;
}

void SkinButton::enterEvent(QEnterEvent* event)
{
    // A disabled button keeps its look: it offers nothing to roll over.
    if (isEnabled() && !(m_sticky && m_pressed))
        m_current = m_rollover;
    QAbstractButton::enterEvent(event);
}

void SkinButton::leaveEvent(QEvent* event)
{
    if (!(m_sticky && m_pressed))
        m_current = m_normal;
    QAbstractButton::leaveEvent(event);
}

void SkinButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    drawButton(&painter);
    if (m_current != nullptr && showsFocus())
        skin::DrawFocusRing(&painter, rect());
    painter.end();
}

void SkinButton::setFocusShown(bool shown)
{
    // The value outlasts a change of window: ShowsFocus hands it back unchanged on activation, so
    // a mark set before the window comes up is kept.
    m_focusShown = shown;
    update();
}

void SkinButton::focusInEvent(QFocusEvent* event)
{
    m_focusShown = skin::ShowsFocus(event->reason(), m_focusShown);
    QAbstractButton::focusInEvent(event);
    update();
}

void SkinButton::focusOutEvent(QFocusEvent* event)
{
    QAbstractButton::focusOutEvent(event);
    update();
}
