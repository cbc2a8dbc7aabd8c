/*
 * Draws the icons in code with QPainter, so one drawing serves any pixel size. Most icon functions
 * build a Canvas, paint on its 32-unit grid and return take(). GlyphIcon and LogoIcon open a plain
 * painter instead, since PaintGlyph and PaintLogo set their own scale; PaintBadge uses the former
 * to lay a small glyph over a finished icon. Later shapes cover earlier ones, so the order of the
 * drawing calls is part of each picture.
 */
#include "icons.h"

#include "paint_kit.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace imagegen {
namespace {

// Pairs an image with a painter already open on it. img must stay declared before p: members are
// built in that order and destroyed in reverse, so the painter always has a live image.
struct Canvas {
    explicit Canvas(int size) : img(NewImage(size, size)), p(&img)
    {
        p.setRenderHint(QPainter::Antialiasing);
        // At 16 pixels the factor is 0.5, so pen widths shrink along with the shapes: a 1.0 pen
        // covers half a pixel. Dividing by 32.0 keeps the fraction.
        p.scale(size / 32.0, size / 32.0);  // every icon is drawn on a 32-unit grid
    }
    QImage take()
    {
        // Painting must be finished before the image is copied out, so take() is the last call on
        // a Canvas.
        p.end();
        return img;
    }
    QImage img;
    QPainter p;
};

// Expects the 32-unit scale of Canvas and fills the bottom-right corner, from 17 to 32 on both
// axes. Call it last, or the icon's own shapes would cover the badge. Any badge other than None
// and Error shows the warning glyph.
void PaintBadge(QPainter& p, Badge badge)
{
    if (badge == Badge::None)
        return;
    PaintGlyph(p, 17, 17, 15, badge == Badge::Error ? Glyph::Error : Glyph::Warning);
}

// Draws the body first and the lid ellipse over it. Pen and brush are left changed, so callers
// must set their own before drawing anything else.
void PaintCylinder(QPainter& p, QRectF r, QColor c)
{
    // Full height of the lid ellipse and of the curved bottom: a cylinder 11 high gets 4.18.
    const double eh = r.height() * 0.38;
    QPainterPath side;
    side.moveTo(r.left(), r.top() + eh / 2);
    side.lineTo(r.left(), r.bottom() - eh / 2);
    // Qt counts angles counter-clockwise from the right, so 180 plus 180 runs from the left edge
    // through the bottom to the right edge.
    side.arcTo(QRectF(r.left(), r.bottom() - eh, r.width(), eh), 180, 180);
    side.lineTo(r.right(), r.top() + eh / 2);
    // The closing line crosses at the lid's middle, where the ellipse drawn last hides it.
    side.closeSubpath();
    // Dark at both edges and brightest at 35% of the width, which makes the flat shape look round.
    QLinearGradient g(r.topLeft(), r.topRight());
    g.setColorAt(0, c.darker(130));
    g.setColorAt(0.35, c.lighter(140));
    g.setColorAt(1, c.darker(160));
    p.setPen(QPen(c.darker(220), 0.8));
    p.setBrush(g);
    p.drawPath(side);
    p.setBrush(VGradient(r, c.lighter(170), c.lighter(115)));
    p.drawEllipse(QRectF(r.left(), r.top(), r.width(), eh));
}

}  // namespace

// Paints a glyph into the square of the given size at x, y, in the caller's units. The new scale
// multiplies the one already on the painter: a badge of size 15 on a 64-pixel Canvas is 30 pixels
// wide. save and restore give the caller its state back.
void PaintGlyph(QPainter& p, double x, double y, double size, Glyph glyph)
{
    p.save();
    // Translating before scaling keeps x and y in caller units; the other way round, they would be
    // scaled too.
    p.translate(x, y);
    p.scale(size / 32.0, size / 32.0);
    p.setRenderHint(QPainter::Antialiasing);
    if (glyph == Glyph::Warning) {
        // The outline is symmetric about x = 16, so each point has a partner at 32 - x, such as
        // 12.8 and 19.2. Move both together. The quadTo calls round the corners.
        QPainterPath tri;
        tri.moveTo(16, 2.5);
        tri.quadTo(18, 2.5, 19.2, 4.6);
        tri.lineTo(30.6, 25.6);
        tri.quadTo(31.6, 29.5, 28, 29.5);
        tri.lineTo(4, 29.5);
        tri.quadTo(0.4, 29.5, 1.4, 25.6);
        tri.lineTo(12.8, 4.6);
        tri.quadTo(14, 2.5, 16, 2.5);
        p.setPen(QPen(pal::kWarning.darker(150), 1.2));
        p.setBrush(VGradient(QRectF(0, 2, 32, 28), pal::kWarning.lighter(135), pal::kWarning));
        p.drawPath(tri);
        QPainterPath bang;
        bang.moveTo(14.4, 10);
        bang.lineTo(17.6, 10);
        bang.lineTo(16.9, 20.5);
        bang.lineTo(15.1, 20.5);
        bang.closeSubpath();
        // The dot starts at y = 22.5, clear of the bar's end at 20.5. Both sit in one path and are
        // filled in one call.
        bang.addEllipse(QPointF(16, 24.5), 2.0, 2.0);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x3a, 0x24, 0x00));
        p.drawPath(bang);
    } else {
        const QColor c = glyph == Glyph::Info ? pal::kInfo : pal::kError;
        // Centred up and left of the disc's own centre at (16, 16), so the light seems to come
        // from there.
        QRadialGradient g(QPointF(12, 10), 22);
        g.setColorAt(0, c.lighter(160));
        g.setColorAt(1, c.darker(110));
        p.setPen(QPen(c.darker(160), 1.2));
        p.setBrush(g);
        p.drawEllipse(QRectF(1.5, 1.5, 29, 29));
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        if (glyph == Glyph::Info) {
            p.drawEllipse(QPointF(16, 9), 2.4, 2.4);
            QPainterPath bar;
            bar.addRoundedRect(QRectF(13.8, 13, 4.4, 12.5), 1.2, 1.2);
            p.drawPath(bar);
        } else {
            // The cross is stroked, not filled, so it needs a pen again after the NoPen set for
            // the disc's symbol.
            QPen cross(Qt::white, 4.2, Qt::SolidLine, Qt::RoundCap);
            p.setPen(cross);
            p.drawLine(QPointF(10.5, 10.5), QPointF(21.5, 21.5));
            p.drawLine(QPointF(21.5, 10.5), QPointF(10.5, 21.5));
        }
    }
    p.restore();
}

// Works like PaintGlyph but on a 64-unit grid. The platters are painted from the bottom one up,
// with tops at 35, 23.5 and 12. Each is 16 high, so the one above covers 4.5 units of the next.
// The stripe and the gloss follow, as they lie over the platters.
void PaintLogo(QPainter& p, double x, double y, double size)
{
    p.save();
    p.translate(x, y);
    p.scale(size / 64.0, size / 64.0);
    p.setRenderHint(QPainter::Antialiasing);
    QRectF r(2, 2, 60, 60);
    QLinearGradient bg(r.topLeft(), r.bottomRight());
    bg.setColorAt(0, pal::kSteelLight);
    bg.setColorAt(0.55, pal::kSteel);
    bg.setColorAt(1, pal::kSlate);
    p.setPen(QPen(pal::kEdge, 1.5));
    p.setBrush(bg);
    p.drawRoundedRect(r, 13, 13);
    // Three platters stacked: the volume made of disks.
    for (int i = 2; i >= 0; --i)
        PaintCylinder(p, QRectF(15, 12 + i * 11.5, 34, 16), QColor(0xee, 0xf3, 0xf9));
    // Accent stripe across the top platter.
    p.setPen(QPen(pal::kSteel.darker(130), 2.2, Qt::SolidLine, Qt::RoundCap));
    // drawArc takes sixteenths of a degree. The arc runs from 200 to 340 degrees, the lower part
    // of the ellipse, and so follows the front edge of the lid.
    p.drawArc(QRectF(21, 14.2, 22, 4.2), 200 * 16, 140 * 16);
    // Gloss.
    QPainterPath gloss;
    gloss.addRoundedRect(QRectF(5, 4, 54, 24), 10, 10);
    p.setPen(Qt::NoPen);
    // White fading from alpha 90 to 0, so the colours below stay visible and the gloss has no hard
    // lower edge.
    p.setBrush(VGradient(QRectF(5, 4, 54, 24), QColor(255, 255, 255, 90), QColor(255, 255, 255, 0)));
    p.drawPath(gloss);
    p.restore();
}

QImage DiskIcon(int size, Badge badge)
{
    Canvas c(size);
    QPainter& p = c.p;
    QRectF body(3, 6, 26, 20);
    p.setPen(QPen(QColor(0x3a, 0x42, 0x4e), 1.0));
    p.setBrush(VGradient(body, QColor(0xe4, 0xe8, 0xee), QColor(0x8e, 0x98, 0xa6)));
    p.drawRoundedRect(body, 3.5, 3.5);
    // Platter window.
    QRectF plate(6, 8.5, 15, 15);
    QRadialGradient g(QPointF(11, 13), 10);
    g.setColorAt(0, QColor(0xfa, 0xfc, 0xff));
    g.setColorAt(1, QColor(0x9f, 0xb0, 0xc4));
    p.setBrush(g);
    p.setPen(QPen(QColor(0x55, 0x60, 0x70), 0.8));
    p.drawEllipse(plate);
    p.setBrush(QColor(0x55, 0x60, 0x70));
    p.drawEllipse(QPointF(13.5, 16), 1.6, 1.6);
    // Head arm.
    p.setPen(QPen(QColor(0x3a, 0x42, 0x4e), 1.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(24, 10.5), QPointF(16, 19));
    // Activity LED.
    p.setPen(Qt::NoPen);
    // Any badge turns the LED red, a warning as well as an error.
    p.setBrush(badge == Badge::None ? QColor(0x3c, 0xd0, 0x5a) : pal::kError);
    p.drawEllipse(QPointF(25.5, 22.5), 1.6, 1.6);
    PaintBadge(p, badge);
    return c.take();
}

QImage ControllerIcon(int size)
{
    Canvas c(size);
    QPainter& p = c.p;
    QRectF board(2, 6, 28, 18);
    p.setPen(QPen(QColor(0x0e, 0x4a, 0x2a), 1.0));
    p.setBrush(VGradient(board, QColor(0x3b, 0xa8, 0x64), QColor(0x1f, 0x6e, 0x3f)));
    p.drawRoundedRect(board, 2, 2);
    // Gold edge connector.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xe0, 0xb0, 0x3c));
    // Seven contacts 3.1 apart; the last spans 24.6 to 26.6, still within the board, whose bottom
    // edge at y = 24 they touch.
    for (int i = 0; i < 7; ++i)
        p.drawRect(QRectF(6 + i * 3.1, 24, 2.0, 4));
    // Chips.
    p.setBrush(VGradient(QRectF(0, 8, 1, 10), QColor(0x40, 0x44, 0x4c), QColor(0x15, 0x17, 0x1c)));
    // The pen is still NoPen from the connector, so the chips have no outline.
    p.drawRoundedRect(QRectF(5, 9, 11, 11), 1.2, 1.2);
    p.drawRoundedRect(QRectF(19, 9, 8, 5), 1, 1);
    p.drawRoundedRect(QRectF(19, 16, 8, 5), 1, 1);
    p.setBrush(QColor(0xd8, 0xdc, 0xe2));
    p.drawEllipse(QPointF(10.5, 14.5), 1.5, 1.5);
    // Traces.
    p.setPen(QPen(QColor(0x9f, 0xe0, 0xb0), 0.6));
    // The traces bridge the gap between the large chip's right edge at x = 16 and the small chips
    // at 19.
    p.drawLine(QPointF(16, 12), QPointF(19, 11.5));
    p.drawLine(QPointF(16, 17), QPointF(19, 18.5));
    return c.take();
}

QImage VolumeIcon(int size, Badge badge)
{
    Canvas c(size);
    QPainter& p = c.p;
    // With a badge the volume turns grey, so the badge stands out and the state shows in the body
    // as well.
    const QColor base = badge == Badge::None ? pal::kSteel : QColor(0x8a, 0x93, 0xa3);
    // Bottom disk first, with tops at 18, 10.5 and 3. The step of 7.5 is less than the height of
    // 11, so each disk hides part of the one below.
    for (int i = 2; i >= 0; --i)
        PaintCylinder(p, QRectF(4, 3 + i * 7.5, 24, 11), base);
    PaintBadge(p, badge);
    return c.take();
}

// Uses no Canvas because PaintGlyph scales by size / 32 itself; at 64 pixels a second scaling
// would draw it at four times the grid instead of twice.
QImage GlyphIcon(int size, Glyph glyph)
{
    QImage img = NewImage(size, size);
    QPainter p(&img);
    PaintGlyph(p, 0, 0, size, glyph);
    p.end();
    return img;
}

QImage AdvancedInfoIcon(int size)
{
    Canvas c(size);
    QPainter& p = c.p;
    QRectF page(4, 2, 19, 25);
    p.setPen(QPen(QColor(0x5a, 0x66, 0x78), 1.0));
    p.setBrush(VGradient(page, Qt::white, QColor(0xdc, 0xe4, 0xee)));
    p.drawRoundedRect(page, 2, 2);
    p.setPen(QPen(QColor(0x90, 0xa0, 0xb4), 1.2));
    // Line ends alternate between x = 19 and 16 to look like text.
    for (int i = 0; i < 5; ++i)
        p.drawLine(QPointF(7, 7 + i * 3.6), QPointF(i % 2 ? 16 : 19, 7 + i * 3.6));
    // Magnifier.
    p.setPen(QPen(pal::kSlate, 3.4, Qt::SolidLine, Qt::RoundCap));
    // The handle starts just outside the lens circle, and the 2.2-wide ring drawn afterwards
    // covers its inner end.
    p.drawLine(QPointF(24, 24), QPointF(29.5, 29.5));
    QRadialGradient g(QPointF(18.5, 16.5), 8);
    // Both stops are partly transparent, so the page lines show faintly through the lens.
    g.setColorAt(0, QColor(255, 255, 255, 230));
    g.setColorAt(1, QColor(0xa8, 0xcc, 0xee, 200));
    p.setPen(QPen(pal::kSlate, 2.2));
    p.setBrush(g);
    p.drawEllipse(QPointF(20, 19), 6.2, 6.2);
    return c.take();
}

QImage DeleteIcon(int size)
{
    Canvas c(size);
    QPainter& p = c.p;
    // Waste bin with a red lid stripe.
    QPainterPath bin;
    bin.moveTo(8, 10);
    bin.lineTo(24, 10);
    bin.lineTo(22.5, 29);
    bin.lineTo(9.5, 29);
    bin.closeSubpath();
    p.setPen(QPen(QColor(0x7a, 0x1a, 0x1a), 1.0));
    p.setBrush(VGradient(QRectF(8, 10, 16, 19), QColor(0xf2, 0x7a, 0x7a), pal::kError.darker(120)));
    p.drawPath(bin);
    p.setPen(QPen(QColor(255, 255, 255, 170), 1.4, Qt::SolidLine, Qt::RoundCap));
    // Ribs spaced evenly about the middle at x = 16, inside the bin even where it narrows.
    for (double x : {12.5, 16.0, 19.5})
        p.drawLine(QPointF(x, 13.5), QPointF(x, 26));
    p.setPen(QPen(QColor(0x7a, 0x1a, 0x1a), 1.0));
    p.setBrush(VGradient(QRectF(6, 5, 20, 5), QColor(0xe6, 0x5a, 0x5a), pal::kError.darker(130)));
    // Lid and handle come after the bin so that they cover its top edge; the handle reaches 0.5
    // units into the lid, leaving no gap.
    p.drawRoundedRect(QRectF(6, 6, 20, 4), 1.5, 1.5);
    p.drawRoundedRect(QRectF(13, 3, 6, 3.5), 1.2, 1.2);
    return c.take();
}

QImage ExitIcon(int size)
{
    Canvas c(size);
    QPainter& p = c.p;
    QRadialGradient g(QPointF(12, 10), 22);
    g.setColorAt(0, pal::kError.lighter(150));
    g.setColorAt(1, pal::kError.darker(120));
    p.setPen(QPen(pal::kError.darker(170), 1.2));
    p.setBrush(g);
    p.drawEllipse(QRectF(1.5, 1.5, 29, 29));
    p.setPen(QPen(Qt::white, 3.0, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // Sweeping 290 degrees from 125 ends at 55, which leaves a 70-degree gap centred on the top
    // for the stem drawn next.
    p.drawArc(QRectF(8.5, 9, 15, 15), 125 * 16, 290 * 16);
    p.drawLine(QPointF(16, 6.5), QPointF(16, 15));
    return c.take();
}

QImage TrayAboutIcon(int size)
{
    return GlyphIcon(size, Glyph::Info);
}

QImage TrayWindowIcon(int size, bool show)
{
    Canvas c(size);
    QPainter& p = c.p;
    QRectF w(2, 4, 28, 22);
    p.setPen(QPen(pal::kEdge, 1.2));
    p.setBrush(VGradient(w, pal::kPanelTop, pal::kPanelBottom));
    p.drawRoundedRect(w, 3, 3);
    p.setPen(Qt::NoPen);
    p.setBrush(VGradient(QRectF(2, 4, 28, 7), pal::kSlateLight, pal::kSlateDark));
    // Inset by 0.6, half the 1.2 border pen, so the title bar starts where the window's border
    // ends.
    p.drawRoundedRect(QRectF(2.6, 4.6, 26.8, 6.5), 2.5, 2.5);
    // show selects the arrow here and its fill below; keep the two choices in step.
    const QPainterPath arrow = show ? BlockArrow(QPointF(16, 12.5), 19.5, 7, 3, 25)
                                    : BlockArrow(QPointF(16, 26), 19, 7, 3, 13.5);
    p.setPen(QPen(pal::kSteel.darker(150), 0.8));
    p.setBrush(show ? pal::kOk : pal::kSteel);
    p.drawPath(arrow);
    return c.take();
}

QImage EventListIcon(int size, bool selectAll)
{
    Canvas c(size);
    QPainter& p = c.p;
    QRectF sheet(3, 2, 24, 28);
    p.setPen(QPen(QColor(0x5a, 0x66, 0x78), 1.0));
    p.setBrush(VGradient(sheet, Qt::white, QColor(0xdc, 0xe4, 0xee)));
    p.drawRoundedRect(sheet, 2.5, 2.5);
    for (int i = 0; i < 3; ++i) {
        // Rows start at y = 6, 14 and 22, so the last box ends at 28, inside the sheet's edge at
        // 30.
        const double y = 6 + i * 8;
        QRectF box(6, y, 6, 6);
        p.setPen(QPen(pal::kSlate, 1.0));
        p.setBrush(Qt::white);
        p.drawRoundedRect(box, 1, 1);
        p.setPen(QPen(QColor(0x90, 0xa0, 0xb4), 1.4));
        p.drawLine(QPointF(15, y + 3), QPointF(24, y + 3));
        if (selectAll) {
            p.setPen(QPen(pal::kOk.darker(110), 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            QPainterPath tick;
            tick.moveTo(6.5, y + 2.8);
            tick.lineTo(8.8, y + 5.2);
            // The tick overshoots the box, which ends at x = 12, but stops before the row's line
            // at 15.
            tick.lineTo(13.5, y - 1.0);
            p.setBrush(Qt::NoBrush);
            p.drawPath(tick);
        }
    }
    if (!selectAll) {
        // Eraser in the corner.
        p.save();
        p.translate(24, 24);
        // Turns about the point just translated to; a negative angle is counter-clockwise on
        // screen, so the right end points up.
        p.rotate(-40);
        p.setPen(QPen(QColor(0x70, 0x30, 0x30), 0.8));
        p.setBrush(QColor(0xf2, 0x8c, 0x8c));
        p.drawRoundedRect(QRectF(-7, -3.5, 9, 7), 1.5, 1.5);
        p.setBrush(QColor(0xe8, 0xea, 0xee));
        // Overlaps the pink part by one unit, from 1 to 2, so no seam shows between them.
        p.drawRoundedRect(QRectF(1, -3.5, 6, 7), 1.5, 1.5);
        p.restore();
    }
    return c.take();
}

// Passes the pixel size straight to PaintLogo, which maps its 64-unit grid onto the whole image.
QImage LogoIcon(int size)
{
    QImage img = NewImage(size, size);
    QPainter p(&img);
    PaintLogo(p, 0, 0, size);
    p.end();
    return img;
}

}  // namespace imagegen
