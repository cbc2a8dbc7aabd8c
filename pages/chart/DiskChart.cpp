/*
 * Keeps what one chart looks like in plain fields and turns them into pixels in a single place,
 * paintEvent. The setters only store their values and, through Changed, may ask for a repaint, so
 * a caller can set shape, brush, border and text with repaint false first. The paint draws the
 * shape first and then lays the text over it. Presses take a separate path: they are reported with
 * the stored port number only while the chart is clickable.
 */
#include "DiskChart.h"

#include <QApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QPen>
#include <QTextDocument>
#include <QToolTip>

#include <algorithm>

DiskChart::DiskChart(const QColor& background, QWidget* parent) : QWidget(parent)
{
    QPalette palette = QApplication::palette();
    // The background is a palette brush, which a child widget paints only with auto-fill on.
    // Shapes with patterned brushes let it show through.
    palette.setBrush(QPalette::All, backgroundRole(), QBrush(background, Qt::SolidPattern));
    setPalette(palette);
    setAutoFillBackground(true);
}

// update() only schedules a paint, so several changes made before control returns to the event
// loop end in one paint.
void DiskChart::Changed(bool repaint)
{
    if (repaint)
        update();
}

void DiskChart::setClickable(bool enable, int nDiskPortID)
{
    m_clickable = enable;
    if (enable)
        setCursor(Qt::PointingHandCursor);
    else if (testAttribute(Qt::WA_SetCursor) && cursor().shape() == Qt::PointingHandCursor)
        unsetCursor();
    m_portId = nDiskPortID;
}

// The path is drawn only while the shape kind is ShapePath. The drawing rectangle does not move or
// scale it, but still places the text.
void DiskChart::setPath(const QPainterPath& path, bool repaint)
{
    m_path = path;
    Changed(repaint);
}

// The kind is stored unchecked: an unknown one paints no shape, while the text still appears.
void DiskChart::setShape(int shapeKind, QRect rect, bool repaint)
{
    m_shapeKind = shapeKind;
    m_rect = rect;
    Changed(repaint);
}

void DiskChart::setBrush(const QBrush& fill, bool repaint)
{
    m_brush = fill;
    Changed(repaint);
}

void DiskChart::setIconText(const QPixmap& icon, const QString& text, bool repaint)
{
    m_icon = icon;
    m_text = text;
    m_textMode = TextIcon;
    Changed(repaint);
}

// An icon set earlier stays stored but is not painted in this mode.
void DiskChart::setText(const QString& text, bool repaint)
{
    m_text = text;
    m_textMode = TextOnly;
    Changed(repaint);
}

void DiskChart::setBorder(int penWidth, int penStyle, bool repaint)
{
    m_penWidth = penWidth;
    m_penStyle = penStyle;
    Changed(repaint);
}

void DiskChart::setBorderColor(const QColor& color, bool repaint)
{
    m_borderColor = color;
    Changed(repaint);
}

void DiskChart::setPieSegments(const int* startDegrees, const int* spanDegrees, const QBrush* brushes, int count,
                               bool repaint)
{
    // A count of 5 becomes 3 and -1 becomes 0. A missing array also gives 0, so the loop reads
    // nothing.
    m_pieCount = std::clamp(count, 0, kMaxPieSegments);
    if (startDegrees == nullptr || spanDegrees == nullptr || brushes == nullptr)
        m_pieCount = 0;
    for (int i = 0; i < m_pieCount; ++i) {
        m_pieStart[i] = startDegrees[i];
        m_pieSpan[i] = spanDegrees[i];
        m_pieBrush[i] = brushes[i];
    }
    Changed(repaint);
}

void DiskChart::setToolTipText(const QString& text)
{
    setToolTip(text);
}

bool DiskChart::event(QEvent* event)
{
    // The tip names volumes and disks as the controller reports them: shown as text, where the
    // toolkit would take a name that looks like markup for rich text and load what it names.
    if (event->type() == QEvent::ToolTip && !toolTip().isEmpty()) {
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), TipMarkup(toolTip()), this);
        // Handled here, so that the base class does not show the unescaped tip as well.
        return true;
    }
    return QWidget::event(event);
}

QString DiskChart::TipMarkup(const QString& text)
{
    return Qt::convertFromPlainText(text, Qt::WhiteSpacePre);
}

void DiskChart::mousePressEvent(QMouseEvent* event)
{
    // The press stays here (accepted), whether or not the chart reports it.
    event->accept();
    if (m_clickable)
        emit MouseDoubleClicked(m_portId);
}

void DiskChart::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Pen styles outside Qt's named ones draw as a solid line.
    const int style = m_penStyle >= Qt::NoPen && m_penStyle <= Qt::DashDotDotLine ? m_penStyle : Qt::SolidLine;
    // Text is drawn in the pen's colour too, so setBorderColor also colours the text.
    painter.setPen(QPen(QBrush(m_borderColor, Qt::SolidPattern), static_cast<qreal>(m_penWidth),
                        static_cast<Qt::PenStyle>(style), Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(m_brush);

    const QRectF rectF(m_rect.left(), m_rect.top(), m_rect.width(), m_rect.height());
    switch (m_shapeKind) {
    case ShapeRectangle:
        painter.drawRect(m_rect);
        break;
    case ShapeRoundedRectangle:
        painter.drawRoundedRect(rectF, 25, 25, Qt::RelativeSize);
        break;
    case ShapeEllipse:
        painter.drawEllipse(m_rect);
        break;
    case ShapePie:
        for (int i = 0; i < m_pieCount; ++i) {
            painter.setBrush(m_pieBrush[i]);
            // Qt counts pie angles in sixteenths of a degree: 90 degrees becomes 1440.
            painter.drawPie(rectF, m_pieStart[i] * 16, m_pieSpan[i] * 16);
        }
        break;
    case ShapePath:
        painter.drawPath(m_path);
        break;
    default:
        break;
    }

    // Without text the icon is not drawn either.
    if (m_text.isEmpty())
        return;
    const int flags = Qt::AlignHCenter | Qt::AlignVCenter;
    if (m_textMode == TextIcon) {
        if (!m_icon.isNull())
            painter.drawPixmap(QPoint(3, 3), m_icon);
        // Leaves room for the icon: in a rectangle from x 0 to 99 the text is centred between 33
        // and 96.
        const QRect textRect(QPoint(m_rect.left() + 33, m_rect.top()), QPoint(m_rect.right() - 3, m_rect.bottom()));
        painter.drawText(textRect, flags, m_text);
    } else if (m_textMode == TextOnly) {
        painter.drawText(m_rect, flags, m_text);
    }
}
