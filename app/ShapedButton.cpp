/*
 * Shows a latching button through QPushButton's icon: changes of look go through showPicture, and
 * the base class paints the result. A press switches to the click picture, sets m_pressed and
 * reports the id; from then on the pointer entering or leaving leaves the picture alone until
 * setPressed(false) brings the normal one back. The focus sign is settled when the focus arrives
 * and painted over the finished button.
 */
#include "ShapedButton.h"

#include <QEnterEvent>
#include <QFocusEvent>
#include <QIcon>
#include <QPainter>

#include "SkinButton.h"
#include "SkinPictures.h"

ShapedButton::ShapedButton(QPixmap* normal, QPixmap* click, QPixmap* rollover, QPixmap* mask, int id, QWidget* parent)
    : QPushButton(parent), m_normal(normal), m_click(click), m_rollover(rollover), m_mask(mask), m_id(id)
{
    setAttribute(Qt::WA_Hover);
    setAttribute(Qt::WA_MouseTracking);
    connect(this, &QAbstractButton::pressed, this, &ShapedButton::slotPressed);
    setFlat(true);
    // Must come before the size is read: a deferred picture is loaded here, and its pixmap has its
    // real size only afterwards.
    showPicture(m_normal);
    if (m_normal) {
        setIconSize(m_normal->size());
        setFixedSize(m_normal->width(), m_normal->height());
    }
    // The outline is shared by every tab cut from the same picture; a deferred mask picture is
    // not decoded for it.
    const QRegion outline = skin::MaskRegion(m_mask);
    if (!outline.isEmpty())
        setMask(outline);
}

ShapedButton::ShapedButton(QWidget* parent) : QPushButton(parent)
{
    setAttribute(Qt::WA_Hover);
    setAttribute(Qt::WA_MouseTracking);
    connect(this, &QAbstractButton::pressed, this, &ShapedButton::slotPressed);
}

ShapedButton::~ShapedButton() = default;

void ShapedButton::showPicture(QPixmap* picture)
{
    skin::EnsurePicture(picture);
    m_current = picture;
    setIcon(picture ? QIcon(*picture) : QIcon());
}

void ShapedButton::setPixmaps(QPixmap* normal, QPixmap* click, QPixmap* rollover)
{
    m_normal = normal;
    m_click = click;
    m_rollover = rollover;
    showPicture(m_normal);
}

// Latches or releases without emitting buttonPressed, so the owner hears only of real presses.
// Releasing a button that is not latched leaves its picture alone, a rollover look included.
void ShapedButton::setPressed(bool pressed)
{
    if (pressed) {
        showPicture(m_click);
        m_pressed = true;
        update();
    } else if (m_pressed) {
        showPicture(m_normal);
        m_pressed = false;
        update();
    }
}

void ShapedButton::slotPressed()
{
    showPicture(m_click);
    m_pressed = true;
    emit buttonPressed(m_id);
}

void ShapedButton::enterEvent(QEnterEvent* event)
{
    if (isEnabled() && !m_pressed)
        showPicture(m_rollover);
    QPushButton::enterEvent(event);
}

void ShapedButton::leaveEvent(QEvent* event)
{
    if (!m_pressed)
        showPicture(m_normal);
    QPushButton::leaveEvent(event);
}

void ShapedButton::paintEvent(QPaintEvent* event)
{
    QPushButton::paintEvent(event);
    if (!showsFocus())
        return;
    // Inside the outline: the frame follows the part of the button its mask keeps.
    QPainter painter(this);
    const QRect shape = mask().isEmpty() ? rect() : mask().boundingRect();
    // With DrawFocusRing's own inset, a 100 x 30 shape keeps five pixels free on every side of the
    // frame.
    skin::DrawFocusRing(&painter, shape.adjusted(3, 3, -3, -3));
}

void ShapedButton::focusInEvent(QFocusEvent* event)
{
    m_focusShown = skin::ShowsFocus(event->reason(), m_focusShown);
    QPushButton::focusInEvent(event);
    update();
}

void ShapedButton::focusOutEvent(QFocusEvent* event)
{
    QPushButton::focusOutEvent(event);
    update();
}
