// Shared palette and drawing helpers of the skin generator.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRectF>
#include <QString>

namespace imagegen {

// One palette for the whole skin: dark slate title bands, a steel-blue accent, light panels.
namespace pal {
inline const QColor kSlateDark(0x1c, 0x27, 0x40);
inline const QColor kSlate(0x2b, 0x3b, 0x5e);
inline const QColor kSlateLight(0x3d, 0x52, 0x7e);
inline const QColor kEdge(0x0d, 0x13, 0x22);
inline const QColor kSteel(0x46, 0x82, 0xb4);
inline const QColor kSteelLight(0x84, 0xb6, 0xe0);
inline const QColor kSteelPale(0xc9, 0xdd, 0xef);
inline const QColor kPanelTop(0xf3, 0xf5, 0xf8);
inline const QColor kPanelBottom(0xd9, 0xdf, 0xe7);
inline const QColor kPanelLine(0xa9, 0xb4, 0xc3);
inline const QColor kInfo(0x1f, 0x6f, 0xd1);
inline const QColor kWarning(0xf0, 0x9a, 0x1a);
inline const QColor kError(0xd3, 0x2f, 0x2f);
inline const QColor kOk(0x2e, 0xa0, 0x4f);
}  // namespace pal

QImage NewImage(int w, int h, QColor fill = Qt::transparent);
QFont SkinFont(double pointSize, bool bold = true);
QFont PixelFont(int pixelSize, bool bold = true);

// Rounded rectangle with a raised caption tab in the top centre joined by concave fillets:
// the common outline of every skinned window.
QPainterPath WindowOutline(QSizeF size, double bodyTop, double tabLeft, double tabRight, double radius);

// A block arrow standing on its shaft: point at tip, wings halfWing to either side at wingY,
// a shaft halfShaft to either side from the wings to baseY (above or below the tip).
QPainterPath BlockArrow(QPointF tip, double wingY, double halfWing, double halfShaft, double baseY);

QLinearGradient VGradient(QRectF r, QColor top, QColor bottom);
void FillRoundRect(QPainter& p, QRectF r, double radius, const QBrush& brush, QColor pen = Qt::transparent,
                   double penWidth = 1.0);
void DrawText(QPainter& p, QRectF r, const QString& text, const QFont& font, QColor color,
              int flags = Qt::AlignCenter, QColor shadow = Qt::transparent);

// Mask picture: black inside the path, white outside, no grey (aliased fill).
QImage MaskFromPath(QSize size, const QPainterPath& path);

enum class ButtonState { Normal, Click, Rollover };

// A pill-shaped push button drawn over a background picture (the window face under it).
QImage PillButton(const QImage& background, ButtonState state, const QString& text, QColor base);

}  // namespace imagegen
