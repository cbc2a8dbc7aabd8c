// The painted element every disk map is built from: a small widget that fills its area with a
// background colour and draws one shape (rectangle, rounded rectangle, ellipse, up to three pie
// segments or a painter path) with a border pen and a fill brush, optionally with an icon and a
// centred text, and that can report a press with a port number. It keeps no controller data.
#pragma once

#include <QBrush>
#include <QColor>
#include <QPainterPath>
#include <QPixmap>
#include <QRect>
#include <QString>
#include <QWidget>

class QMouseEvent;
class QPaintEvent;

class DiskChart : public QWidget {
    Q_OBJECT
public:
    // Shape kinds of setShape.
    enum ShapeKind { ShapeRectangle = 0, ShapeRoundedRectangle = 1, ShapeEllipse = 2, ShapePie = 3, ShapePath = 4 };
    // Text modes (setIconText gives 1, setText 2).
    enum TextMode { TextNone = 0, TextIcon = 1, TextOnly = 2 };
    static constexpr int kMaxPieSegments = 3;

    DiskChart(const QColor& background, QWidget* parent);

    // Setters with a repaint argument store their values and, when it is true, schedule a paint.
    void setClickable(bool enable, int nDiskPortID);
    void setPath(const QPainterPath& path, bool repaint = true);
    // rect: the drawing rectangle in the chart's own coordinates.
    void setShape(int shapeKind, QRect rect, bool repaint = true);
    void setBrush(const QBrush& fill, bool repaint = true);
    void setIconText(const QPixmap& icon, const QString& text, bool repaint = true);
    void setText(const QString& text, bool repaint = true);
    // penStyle: a Qt::PenStyle number.
    void setBorder(int penWidth, int penStyle, bool repaint = true);
    void setBorderColor(const QColor& color, bool repaint = true);
    // Whole degrees (0 at three o'clock, counter-clockwise); count is cut to 3; the arrays hold at
    // least min(count, 3) entries.
    void setPieSegments(const int* startDegrees, const int* spanDegrees, const QBrush* brushes, int count,
                        bool repaint = true);
    // The tip, kept as plain text (toolTip()) and shown as text whatever it holds.
    void setToolTipText(const QString& text);
    // What the tip shows for `text`: the text escaped, its line breaks kept.
    [[nodiscard]] static QString TipMarkup(const QString& text);

    // Read-only view of what the chart would paint (for the pages' tests; the pages never read it).
    [[nodiscard]] int shapeKind() const { return m_shapeKind; }
    [[nodiscard]] QRect drawingRect() const { return m_rect; }
    [[nodiscard]] const QBrush& fillBrush() const { return m_brush; }
    [[nodiscard]] const QPixmap& icon() const { return m_icon; }
    [[nodiscard]] const QString& text() const { return m_text; }
    [[nodiscard]] int textMode() const { return m_textMode; }
    [[nodiscard]] int penWidth() const { return m_penWidth; }
    [[nodiscard]] int penStyle() const { return m_penStyle; }
    [[nodiscard]] const QColor& borderColor() const { return m_borderColor; }
    [[nodiscard]] int pieCount() const { return m_pieCount; }
    [[nodiscard]] int pieStart(int i) const { return InPie(i) ? m_pieStart[i] : 0; }
    [[nodiscard]] int pieSpan(int i) const { return InPie(i) ? m_pieSpan[i] : 0; }
    [[nodiscard]] QBrush pieBrush(int i) const { return InPie(i) ? m_pieBrush[i] : QBrush(); }
    [[nodiscard]] bool isClickable() const { return m_clickable; }
    [[nodiscard]] int portId() const { return m_portId; }

    // The display line of the chart's row; kept for the advanced page, never read by the chart.
    int lineNumber = -1;

signals:
    // Emitted on every press of a clickable chart (a double click therefore emits it twice).
    void MouseDoubleClicked(int nDiskPortID);

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    [[nodiscard]] bool InPie(int i) const { return i >= 0 && i < m_pieCount; }
    void Changed(bool repaint);

    QPainterPath m_path;
    int m_shapeKind = ShapeRectangle;
    QBrush m_brush{Qt::blue, Qt::Dense5Pattern};
    QRect m_rect{QPoint(0, 0), QPoint(99, 39)};
    QPixmap m_icon;
    QString m_text;
    int m_penWidth = 2;
    int m_penStyle = Qt::SolidLine;
    QColor m_borderColor{QStringLiteral("darkslateblue")};
    int m_textMode = TextNone;
    int m_pieStart[kMaxPieSegments] = {};
    int m_pieSpan[kMaxPieSegments] = {};
    QBrush m_pieBrush[kMaxPieSegments];
    int m_pieCount = 0;
    bool m_clickable = false;
    int m_portId = -1;
};
