/*
 * Supplies the drawing primitives from which window faces, buttons and masks are put together.
 * Outlines are returned as paths, so that one path can be painted smoothly on a face and also be
 * turned into a hard-edged mask by MaskFromPath. FillRoundRect and DrawText save and restore the
 * painter, so callers keep their pen, brush and font. PillButton combines these helpers over a
 * copy of its background.
 */
#include "paint_kit.h"

namespace imagegen {

QImage NewImage(int w, int h, QColor fill)
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(fill);
    return img;
}

QFont SkinFont(double pointSize, bool bold)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPointSizeF(pointSize);
    f.setBold(bold);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

// Sized in pixels, so text keeps its size in the fixed-size pictures; the points of SkinFont
// depend on the screen resolution.
QFont PixelFont(int pixelSize, bool bold)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

QPainterPath BlockArrow(QPointF tip, double wingY, double halfWing, double halfShaft, double baseY)
{
    QPainterPath arrow;
    arrow.moveTo(tip);
    arrow.lineTo(tip.x() + halfWing, wingY);
    arrow.lineTo(tip.x() + halfShaft, wingY);
    arrow.lineTo(tip.x() + halfShaft, baseY);
    arrow.lineTo(tip.x() - halfShaft, baseY);
    arrow.lineTo(tip.x() - halfShaft, wingY);
    arrow.lineTo(tip.x() - halfWing, wingY);
    arrow.closeSubpath();
    return arrow;
}

// Joins three parts by union: the body from bodyTop down, the tab up to y = 0, and two fillets in
// the corners between them. A tabRight not greater than tabLeft gives the body alone.
QPainterPath WindowOutline(QSizeF size, double bodyTop, double tabLeft, double tabRight, double radius)
{
    QPainterPath body;
    body.addRoundedRect(QRectF(0, bodyTop, size.width(), size.height() - bodyTop), radius, radius);
    if (tabRight <= tabLeft)
        return body;
    QPainterPath tab;
    const double tabR = radius * 0.8;
    // The tab reaches 2 * tabR below bodyTop so that its rounded lower corners vanish inside the
    // body. With radius 16 and bodyTop 22, tabR is 12.8 and the tab ends at 47.6.
    tab.addRoundedRect(QRectF(tabLeft, 0, tabRight - tabLeft, bodyTop + 2 * tabR), tabR, tabR);
    QPainterPath shape = body.united(tab);
    // Concave fillets where the tab meets the top edge of the body.
    const double f = std::min(radius * 0.6, bodyTop);
    QPainterPath fillet;
    // Each fillet is a square beside the tab minus a circle centred on the square's outer upper
    // corner. The limit on f keeps the squares from rising above y = 0.
    fillet.addRect(QRectF(tabLeft - f, bodyTop - f, f, f));
    fillet.addRect(QRectF(tabRight, bodyTop - f, f, f));
    QPainterPath cut;
    cut.addEllipse(QPointF(tabLeft - f, bodyTop - f), f, f);
    cut.addEllipse(QPointF(tabRight + f, bodyTop - f), f, f);
    shape = shape.united(fillet.subtracted(cut));
    return shape.simplified();
}

QLinearGradient VGradient(QRectF r, QColor top, QColor bottom)
{
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    return g;
}

void FillRoundRect(QPainter& p, QRectF r, double radius, const QBrush& brush, QColor pen, double penWidth)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    if (pen.alpha() > 0)
        p.setPen(QPen(pen, penWidth));
    else
        p.setPen(Qt::NoPen);
    p.setBrush(brush);
    p.drawRoundedRect(r, radius, radius);
    p.restore();
}

void DrawText(QPainter& p, QRectF r, const QString& text, const QFont& font, QColor color, int flags, QColor shadow)
{
    p.save();
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(font);
    // The shadow goes first so that the text covers it; a fully transparent shadow colour skips
    // this pass.
    if (shadow.alpha() > 0) {
        p.setPen(shadow);
        p.drawText(r.translated(1, 1), flags, text);
    }
    p.setPen(color);
    p.drawText(r, flags, text);
    p.restore();
}

QImage MaskFromPath(QSize size, const QPainterPath& path)
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawPath(path);
    p.end();
    return img;
}

QImage PillButton(const QImage& background, ButtonState state, const QString& text, QColor base)
{
    QImage img = background.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the one-pixel border on whole pixels; on the image edge itself,
    // half of it would be cut off.
    const QRectF r = QRectF(img.rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double rad = std::min(r.height() / 2.0, 9.0);
    QColor top, bottom, border;
    switch (state) {
    case ButtonState::Normal:
        top = base.lighter(150);
        bottom = base;
        border = base.darker(170);
        break;
    case ButtonState::Rollover:
        top = base.lighter(185);
        bottom = base.lighter(125);
        border = pal::kSteelLight.darker(110);
        break;
    case ButtonState::Click:
        top = base.darker(150);
        bottom = base.darker(105);
        border = base.darker(220);
        break;
    }
    FillRoundRect(p, r, rad, VGradient(r, top, bottom), border, 1.0);
    // Glossy upper half (not when pressed in).
    if (state != ButtonState::Click) {
        // For a 20 pixel high button r is 19 high, so the radius is capped at 9 and the gloss
        // covers 8 pixels from y = 2.
        QRectF gloss = r.adjusted(2, 1.5, -2, -r.height() / 2.0);
        QLinearGradient g = VGradient(gloss, QColor(255, 255, 255, state == ButtonState::Rollover ? 150 : 110),
                                      QColor(255, 255, 255, 20));
        FillRoundRect(p, gloss, rad - 2, g);
    } else {
        QRectF shade = r.adjusted(1.5, 1.5, -1.5, -r.height() / 2.0);
        FillRoundRect(p, shade, rad - 2, VGradient(shade, QColor(0, 0, 0, 70), QColor(0, 0, 0, 0)));
    }
    if (!text.isEmpty()) {
        const QPointF shift = state == ButtonState::Click ? QPointF(1, 1) : QPointF(0, 0);
        DrawText(p, r.translated(shift), text, PixelFont(int(r.height() * 0.55)), Qt::white, Qt::AlignCenter,
                 QColor(0, 0, 0, 90));
    }
    p.end();
    return img;
}

}  // namespace imagegen
