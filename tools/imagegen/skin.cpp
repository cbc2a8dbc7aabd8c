/*
 * Draws the window faces, their masks, the buttons in three states, titles and animations, and
 * hands them back as named pictures for the caller to encode. A face is painted first; the parts
 * that sit on it are then drawn over crops of that face, so that their corners and soft edges
 * blend in when the window puts them back at the same place. Crop positions must therefore agree
 * with the widget positions in the window. The outline functions feed both a face and its mask,
 * which keeps the two in step. ResourcePictures and BrandingPictures at the end fix names,
 * positions and sizes.
 */
#include "skin.h"

#include "icons.h"
#include "paint_kit.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>

namespace imagegen {
namespace {

// Main window geometry (the widgets are placed on these coordinates by the window).
constexpr int kMainW = 796, kMainH = 575;
// The caption tab rises 22 pixels above the body, between x = 176 and x = 660. The minimise and
// close buttons are cropped from inside this span, so moving the tab means moving them too.
constexpr int kMainBodyTop = 22, kMainTabLeft = 176, kMainTabRight = 660;
constexpr int kHeaderBottom = 92;
// The page starts two pixels below the header and ends at x = 756, y = 485. PageBackground takes
// its size from here, while the tab column and the company strip use their own numbers and have to
// be adjusted by hand.
const QRect kPageRect(147, 94, 609, 391);
const QRect kBottomBand(8, 493, 780, 74);

// Returns a separate copy, so painting on it leaves the face untouched and several states can
// start from the same background. QImage::copy fills whatever lies outside the source with
// transparent pixels, so r should stay within the face.
QImage Crop(const QImage& img, QRect r)
{
    return img.copy(r).convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Used for both the painted face and its mask; a change made here reaches both, whereas separate
// paths would leave a gap or a fringe at the window edge.
QPainterPath MainOutline()
{
    return WindowOutline(QSizeF(kMainW, kMainH), kMainBodyTop, kMainTabLeft, kMainTabRight, 16);
}

void PaintPanel(QPainter& p, QRectF r, double radius)
{
    FillRoundRect(p, r, radius, VGradient(r, pal::kPanelTop, pal::kPanelBottom), pal::kPanelLine, 1.0);
}

// A skinned window face: dark slate frame with a caption tab, a light inner panel.
QImage WindowFace(QSize size, const QPainterPath& outline, int bodyTop, QRectF panel, const QString& caption,
                  QRectF captionRect)
{
    // The image starts opaque in the edge colour, not transparent. Smooth edges of the outline
    // thus blend into dark, which suits the hard-edged mask and a BMP saved without alpha.
    QImage img = NewImage(size.width(), size.height(), pal::kEdge);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(VGradient(QRectF(0, 0, size.width(), size.height()), pal::kSlateLight, pal::kSlateDark));
    p.drawPath(outline);
    // Steel accent under the caption band.
    p.setBrush(VGradient(QRectF(0, bodyTop, 1, 4), pal::kSteelLight, pal::kSteel));
    p.drawRect(QRectF(6, panel.top() - 6, size.width() - 12, 2));
    // Sheen on the upper half of the frame.
    p.setBrush(VGradient(QRectF(0, 0, 1, panel.top()), QColor(255, 255, 255, 40), QColor(255, 255, 255, 0)));
    // The sheen is a plain rectangle and would spill into the corners beside the tab without this
    // clip. It is lifted again before the panel and the rim are drawn.
    p.setClipPath(outline);
    p.drawRect(QRectF(0, 0, size.width(), panel.top() - 8));
    p.setClipping(false);
    PaintPanel(p, panel, 9);
    p.setPen(QPen(QColor(255, 255, 255, 45), 1.0));
    p.setBrush(Qt::NoBrush);
    // A translucent white rim half a pixel below the true outline gives the upper edges a bevelled
    // look. It comes after the panel so that no later fill dims it.
    p.drawPath(outline.translated(0, 0.5));
    if (!caption.isEmpty())
        DrawText(p, captionRect, caption, PixelFont(14), Qt::white, Qt::AlignCenter, QColor(0, 0, 0, 120));
    p.end();
    return img;
}

// A small square window button (minimise, close) or an icon button, over its background.
QImage IconButton(const QImage& bg, ButtonState state, const std::function<void(QPainter&, QRectF, QColor)>& glyph,
                  QColor hot, double radius)
{
    // The three states share the shape and differ in gradient, border and ink. The hot colour
    // shows in Rollover and Click but not in Normal, so a close button can turn red under the
    // pointer while looking like its neighbours at rest.
    QImage img = bg.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(img.rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor top, bottom, border, ink = Qt::white;
    switch (state) {
    case ButtonState::Normal:
        top = pal::kSlateLight.lighter(125);
        bottom = pal::kSlateDark;
        border = pal::kEdge;
        ink = QColor(0xdd, 0xe6, 0xf2);
        break;
    case ButtonState::Rollover:
        top = hot.lighter(150);
        bottom = hot;
        border = hot.darker(180);
        break;
    case ButtonState::Click:
        top = hot.darker(170);
        bottom = hot.darker(120);
        border = pal::kEdge;
        break;
    }
    FillRoundRect(p, r, radius, VGradient(r, top, bottom), border, 1.0);
    if (state != ButtonState::Click) {
        // With a 22 by 18 button r is 17 high, so the gloss is 7 pixels high, from y = 2 to y = 9.
        // A pressed button gets none, which makes it look sunk.
        QRectF gloss = r.adjusted(1.5, 1.5, -1.5, -r.height() / 2);
        FillRoundRect(p, gloss, radius - 1.5, VGradient(gloss, QColor(255, 255, 255, 90), QColor(255, 255, 255, 10)));
    }
    // The glyph moves by 0.8 pixels while the button body stays put, so the press shows as a small
    // shift of the symbol. The glyph function draws last and may leave its pen and brush changed,
    // since nothing follows it.
    const QRectF g = state == ButtonState::Click ? r.translated(0.8, 0.8) : r;
    glyph(p, g, ink);
    p.end();
    return img;
}

// Positions are fractions of the button. For a 22 by 18 picture r starts at 0.5 and is 21 by 17,
// so the bar runs from x = 6.8 to x = 15.2 at y = 12.06.
void GlyphMinimise(QPainter& p, QRectF r, QColor ink)
{
    p.setPen(QPen(ink, 2.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(r.left() + r.width() * 0.3, r.top() + r.height() * 0.68),
               QPointF(r.right() - r.width() * 0.3, r.top() + r.height() * 0.68));
}

// The arm length comes from the shorter side, which keeps the cross square on a wide button: with
// r 21 by 17, d is 17 * 0.22 = 3.74.
void GlyphClose(QPainter& p, QRectF r, QColor ink)
{
    p.setPen(QPen(ink, 2.2, Qt::SolidLine, Qt::RoundCap));
    const QPointF c = r.center();
    const double d = std::min(r.width(), r.height()) * 0.22;
    p.drawLine(c + QPointF(-d, -d), c + QPointF(d, d));
    p.drawLine(c + QPointF(d, -d), c + QPointF(-d, d));
}

// The ring and the spacing follow the button height, while the dot, the stem width and the pen are
// fixed in pixels. At a height of 23 the ring has radius 7.82, and the stem runs from 1.38 above
// the centre to 4.6 below it.
void GlyphAbout(QPainter& p, QRectF r, QColor ink)
{
    const QPointF c = r.center();
    p.setPen(QPen(ink, 1.6));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, r.height() * 0.34, r.height() * 0.34);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawEllipse(c + QPointF(0, -r.height() * 0.17), 1.5, 1.5);
    p.drawRoundedRect(QRectF(c.x() - 1.3, c.y() - r.height() * 0.06, 2.6, r.height() * 0.26), 0.8, 0.8);
}

// The offsets are fixed pixels, so this glyph does not grow or shrink with its button. It reaches
// 7 pixels left and 9 right of the centre, plus half the pen. The ink colours the speaker; the
// cross stays red in each state.
void GlyphMute(QPainter& p, QRectF r, QColor ink)
{
    const QPointF c = r.center();
    QPainterPath spk;
    spk.moveTo(c.x() - 7, c.y() - 3);
    spk.lineTo(c.x() - 4, c.y() - 3);
    spk.lineTo(c.x() + 1, c.y() - 7.5);
    spk.lineTo(c.x() + 1, c.y() + 7.5);
    spk.lineTo(c.x() - 4, c.y() + 3);
    spk.lineTo(c.x() - 7, c.y() + 3);
    spk.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawPath(spk);
    p.setPen(QPen(QColor(0xff, 0x6b, 0x6b), 2.0, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(c.x() + 3.5, c.y() - 3.5), QPointF(c.x() + 9, c.y() + 3.5));
    p.drawLine(QPointF(c.x() + 9, c.y() - 3.5), QPointF(c.x() + 3.5, c.y() + 3.5));
}

// --- tab glyphs (32-unit grid, drawn light on the slate tabs) -----------------------------

void TabGlyphEnvelope(QPainter& p)
{
    QRectF r(3, 7, 26, 18);
    p.setPen(QPen(QColor(0x50, 0x5c, 0x70), 1.0));
    p.setBrush(VGradient(r, Qt::white, QColor(0xd6, 0xe0, 0xec)));
    p.drawRoundedRect(r, 2, 2);
    QPainterPath flap;
    flap.moveTo(3.5, 8);
    flap.lineTo(16, 18);
    flap.lineTo(28.5, 8);
    p.setBrush(Qt::NoBrush);
    p.drawPath(flap);
}

// Walks once round the circle in 16 steps of 22.5 degrees, with full radius on even steps and 78
// percent on odd ones. Consecutive steps meet at the same angle but at different radii, and the
// line between those points forms the flank of a tooth. With radius 13 the teeth end at 13 and the
// gaps at 10.14.
void TabGlyphGear(QPainter& p, QPointF c, double radius, QColor color)
{
    QPainterPath gear;
    const int teeth = 8;
    for (int i = 0; i < teeth * 2; ++i) {
        const double a0 = (i * M_PI) / teeth;
        const double rr = (i % 2 == 0) ? radius : radius * 0.78;
        const double a1 = a0 + M_PI / teeth;
        const QPointF p0 = c + QPointF(std::cos(a0) * rr, std::sin(a0) * rr);
        const QPointF p1 = c + QPointF(std::cos(a1) * rr, std::sin(a1) * rr);
        if (i == 0)
            gear.moveTo(p0);
        else
            gear.lineTo(p0);
        gear.lineTo(p1);
    }
    gear.closeSubpath();
    QPainterPath hole;
    hole.addEllipse(c, radius * 0.33, radius * 0.33);
    p.setPen(QPen(color.darker(170), 0.8));
    p.setBrush(VGradient(QRectF(c.x() - radius, c.y() - radius, 1, 2 * radius), color.lighter(140), color));
    // The hole is cut out of the path and not painted over, so whatever lies behind the gear shows
    // through, such as the larger gear behind the small one.
    p.drawPath(gear.subtracted(hole));
}

void TabGlyphChip(QPainter& p)
{
    // The pins go first, at 8, 12, 16, 20 and 24 along each side. They run one unit under the
    // body, which is painted over their inner ends and leaves no gap.
    p.setPen(QPen(QColor(0xb8, 0xc0, 0xcc), 1.6));
    for (int i = 0; i < 5; ++i) {
        const double o = 8 + i * 4;
        p.drawLine(QPointF(o, 3), QPointF(o, 8));
        p.drawLine(QPointF(o, 24), QPointF(o, 29));
        p.drawLine(QPointF(3, o), QPointF(8, o));
        p.drawLine(QPointF(24, o), QPointF(29, o));
    }
    QRectF body(7, 7, 18, 18);
    p.setPen(QPen(QColor(0x10, 0x12, 0x18), 1.0));
    p.setBrush(VGradient(body, QColor(0x4a, 0x50, 0x5a), QColor(0x1a, 0x1d, 0x24)));
    p.drawRoundedRect(body, 2, 2);
    p.setPen(QPen(pal::kSteelLight, 1.4));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(11, 11, 10, 10), 1.5, 1.5);
}

void TabGlyphThermometer(QPainter& p)
{
    QPainterPath tube;
    tube.addRoundedRect(QRectF(13, 3, 6, 20), 3, 3);
    tube.addEllipse(QPointF(16, 24), 5.5, 5.5);
    p.setPen(QPen(QColor(0x50, 0x5c, 0x70), 1.0));
    p.setBrush(QColor(0xf4, 0xf7, 0xfb));
    p.drawPath(tube.simplified());
    p.setPen(Qt::NoPen);
    p.setBrush(pal::kError);
    p.drawEllipse(QPointF(16, 24), 3.6, 3.6);
    p.drawRoundedRect(QRectF(14.8, 10, 2.4, 13), 1.2, 1.2);
    p.setPen(QPen(QColor(0xe8, 0xee, 0xf6), 1.0));
    for (int i = 0; i < 4; ++i)
        p.drawLine(QPointF(21, 6 + i * 4), QPointF(24, 6 + i * 4));
}

void TabGlyphSliders(QPainter& p)
{
    for (int i = 0; i < 3; ++i) {
        const double x = 7 + i * 9;
        p.setPen(QPen(QColor(0xc8, 0xd2, 0xe0), 2.0, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(x, 4), QPointF(x, 28));
        // Different knob heights make the picture read as settings: the knobs are centred at y =
        // 19, 9 and 15 on rails at x = 7, 16 and 25.
        const double y = i == 0 ? 19 : i == 1 ? 9 : 15;
        p.setPen(QPen(pal::kEdge, 0.8));
        p.setBrush(VGradient(QRectF(0, y - 3, 1, 6), pal::kSteelLight, pal::kSteel));
        p.drawRoundedRect(QRectF(x - 4, y - 3, 8, 6), 1.5, 1.5);
    }
}

void TabGlyphBackup(QPainter& p)
{
    QImage disk = DiskIcon(24, Badge::None);
    p.drawImage(QPointF(1, 8), disk);
    // The arrow points up from (21, 2), with wings from x = 12 to x = 30 and a shaft down to y =
    // 17. It is drawn after the disk, which it overlaps in the upper right.
    const QPainterPath arrow = BlockArrow(QPointF(21, 2), 10, 9, 4.5, 17);
    p.setPen(QPen(pal::kOk.darker(160), 0.8));
    p.setBrush(VGradient(QRectF(0, 2, 1, 15), pal::kOk.lighter(140), pal::kOk));
    p.drawPath(arrow);
}

// Selects the symbol on a tab. A new value needs a case in PaintTabArt, which has no default and
// would otherwise draw nothing.
enum class TabArt { Raid, AdvRaid, Event, Mail, Config, AdvConfig, Backup, Firmware, SysInfo, Misc };

// Draws on a grid of 32 units from the painter's origin; the caller sets position and scale. Pen
// and brush are left changed, so the call belongs between save and restore.
void PaintTabArt(QPainter& p, TabArt art)
{
    p.setRenderHint(QPainter::Antialiasing);
    switch (art) {
    case TabArt::Raid:
        p.drawImage(QPointF(0, 0), VolumeIcon(32, Badge::None));
        break;
    case TabArt::AdvRaid:
        // The volume moves 3 units left and the smaller icon fills the corner from (12, 12) to
        // (32, 32), so both stay recognisable. The second icon must come last to lie on top.
        p.drawImage(QPointF(-3, 0), VolumeIcon(30, Badge::None));
        p.drawImage(QPointF(12, 12), AdvancedInfoIcon(20));
        break;
    case TabArt::Event:
        p.drawImage(QPointF(0, 0), EventListIcon(32, true));
        break;
    case TabArt::Mail:
        TabGlyphEnvelope(p);
        break;
    case TabArt::Config:
        TabGlyphGear(p, QPointF(16, 16), 13, QColor(0xb8, 0xc4, 0xd4));
        break;
    case TabArt::AdvConfig:
        // The large gear spans 2 to 22 in both directions and the small one 15.5 to 30.5, so they
        // overlap. The order puts the lighter, smaller gear in front.
        TabGlyphGear(p, QPointF(12, 12), 10, QColor(0xb8, 0xc4, 0xd4));
        TabGlyphGear(p, QPointF(23, 23), 7.5, pal::kSteelLight);
        break;
    case TabArt::Backup:
        TabGlyphBackup(p);
        break;
    case TabArt::Firmware:
        TabGlyphChip(p);
        break;
    case TabArt::SysInfo:
        TabGlyphThermometer(p);
        break;
    case TabArt::Misc:
        TabGlyphSliders(p);
        break;
    }
}

// The mask for the tabs. Its radius of 11 at the picture edge matches the radius of 10.5 that
// TabPicture uses half a pixel further in, so the border runs parallel to the cut edge.
QPainterPath TabShape(QSize s)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(0, 0, s.width(), s.height()), 11, 11);
    return path;
}

// Paints one state of a tab over its piece of the main face. Click doubles as the selected look:
// it takes the light panel colours and dark ink, so that the tab seems to belong to the page
// beside it.
QImage TabPicture(const QImage& bg, ButtonState state, TabArt art, const QString& label)
{
    QImage img = bg.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(img.rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor top, bottom, border, ink;
    switch (state) {
    case ButtonState::Normal:
        top = pal::kSlateLight;
        bottom = pal::kSlateDark;
        border = pal::kEdge;
        ink = QColor(0xdc, 0xe5, 0xf1);
        break;
    case ButtonState::Rollover:
        top = pal::kSteelLight;
        bottom = pal::kSteel.darker(115);
        border = pal::kSteelPale;
        ink = Qt::white;
        break;
    case ButtonState::Click:
        top = pal::kPanelTop;
        bottom = pal::kPanelBottom;
        border = pal::kSteel;
        ink = pal::kSlateDark;
        break;
    }
    FillRoundRect(p, r, 10.5, VGradient(r, top, bottom), border, 1.2);
    if (state == ButtonState::Click) {
        // Selected tab: steel marker on the left edge.
        FillRoundRect(p, QRectF(3, 8, 4, r.height() - 16), 2, VGradient(r, pal::kSteelLight, pal::kSteel));
    } else {
        QRectF gloss = r.adjusted(2, 2, -2, -r.height() * 0.55);
        FillRoundRect(p, gloss, 8.5, VGradient(gloss, QColor(255, 255, 255, 70), QColor(255, 255, 255, 5)));
    }
    p.save();
    // Centres the symbol and shrinks the 32-unit grid to 28 pixels. On a 100 pixel wide tab the
    // centre is 50, so the symbol covers x = 36 to 64 and y = 5 to 33, just above the label that
    // starts at y = 36.
    p.translate(r.center().x() - 14, 5);
    p.scale(28.0 / 32, 28.0 / 32);
    PaintTabArt(p, art);
    p.restore();
    // The shadow turns light in the Click state because the ink is dark there; a dark shadow under
    // dark text would only blur it.
    DrawText(p, QRectF(2, 36, r.width() - 4, 22), label, PixelFont(11), ink, Qt::AlignCenter,
             state == ButtonState::Click ? QColor(255, 255, 255, 160) : QColor(0, 0, 0, 110));
    p.end();
    return img;
}

QImage ModePicture(const QImage& bg, ButtonState state, const QString& label, bool advanced)
{
    QImage img = bg.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // A tab glued to the left edge: rounded on the right only.
    QPainterPath shape;
    // On a 44 pixel wide picture the rectangle runs from x = -12 to x = 41.5. The left corners
    // have radius 12 and so lie wholly outside the picture, which leaves a straight edge at x = 0.
    const QRectF r = QRectF(img.rect()).adjusted(-12, 1.5, -2.5, -1.5);
    shape.addRoundedRect(r, 12, 12);
    QColor top, bottom, border, ink;
    switch (state) {
    case ButtonState::Normal:
        top = pal::kSlate;
        bottom = pal::kSlateDark.darker(115);
        border = pal::kEdge;
        ink = QColor(0xb9, 0xc6, 0xd8);
        break;
    case ButtonState::Rollover:
        top = pal::kSteel.lighter(115);
        bottom = pal::kSlateLight;
        border = pal::kSteelLight;
        ink = Qt::white;
        break;
    case ButtonState::Click:
        top = pal::kSteelLight;
        bottom = pal::kSteel;
        border = pal::kSteelPale;
        ink = Qt::white;
        break;
    }
    // The gradient runs sideways here, unlike on the other buttons, with the darker colour at the
    // window edge. The names top and bottom therefore stand for right and left.
    QLinearGradient g(r.topLeft(), r.topRight());
    g.setColorAt(0, bottom);
    g.setColorAt(1, top);
    p.setPen(QPen(border, 1.2));
    p.setBrush(g);
    p.drawPath(shape);
    // Mode marker dots: one for basic, two for advanced.
    const int dots = advanced ? 2 : 1;
    for (int i = 0; i < dots; ++i) {
        p.setPen(Qt::NoPen);
        p.setBrush(state == ButtonState::Normal ? pal::kSteel : QColor(Qt::white));
        // The dots sit at y = 16 and, for the advanced mode, y = 26, in line with the label below
        // them.
        p.drawEllipse(QPointF(img.width() / 2.0 - 1, 16 + i * 10), 3.2, 3.2);
    }
    p.save();
    // The origin moves to the middle of the label before turning, so the text rectangle can be
    // centred on zero. The turn of -90 degrees makes the text read upwards. The extra 8 pixels
    // downwards leave room for the dots: on a 170 pixel high picture the label centres at y = 93.
    p.translate(img.width() / 2.0 - 1, img.height() / 2.0 + 8);
    p.rotate(-90);
    DrawText(p, QRectF(-70, -12, 140, 24), label, PixelFont(13), ink, Qt::AlignCenter, QColor(0, 0, 0, 120));
    p.restore();
    p.end();
    return img;
}

// Paints from back to front, so the order of the fills matters: body, header, sheen, accent line,
// groove, page well, status band and finally the rim. Almost all other parts of the main window
// are cropped from the result, so a change here shows in them as well.
QImage MainFace()
{
    const QPainterPath outline = MainOutline();
    QImage img = NewImage(kMainW, kMainH, pal::kEdge);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setClipPath(outline);
    // This covers the whole window although its gradient starts at the header's lower edge; the
    // header fill that follows paints over the upper 92 rows.
    p.fillRect(img.rect(), VGradient(QRectF(0, kHeaderBottom, 1, kMainH - kHeaderBottom), pal::kSlate, pal::kSlateDark));
    p.fillRect(QRect(0, 0, kMainW, kHeaderBottom), VGradient(QRectF(0, 0, 1, kHeaderBottom), pal::kSlateLight, pal::kSlateDark));
    // Sheen over the caption.
    p.fillRect(QRect(0, 0, kMainW, 40), VGradient(QRectF(0, 0, 1, 40), QColor(255, 255, 255, 45), QColor(255, 255, 255, 0)));
    // Steel accent line under the header.
    p.fillRect(QRect(0, kHeaderBottom - 3, kMainW, 2), pal::kSteel);
    // The accent takes rows 89 and 90 and this dark line row 91, the last one of the header. The
    // page well starts at row 90 and covers part of both, so it has to come later.
    p.fillRect(QRect(0, kHeaderBottom - 1, kMainW, 1), pal::kEdge);
    // Subtle groove behind the tab column.
    FillRoundRect(p, QRectF(42, 112, 108, 206), 12, QColor(0, 0, 0, 45));
    // Page well.
    FillRoundRect(p, QRectF(kPageRect.adjusted(-4, -4, 4, 4)), 7, pal::kEdge);
    // The page is filled with square corners on top of a well that is 4 pixels larger on each
    // side, which leaves a dark frame around it. The well also hides the right end of the groove.
    p.fillRect(kPageRect, VGradient(QRectF(kPageRect), pal::kPanelTop, pal::kPanelBottom));
    // Status band.
    FillRoundRect(p, QRectF(kBottomBand), 12, VGradient(QRectF(kBottomBand), QColor(0xe9, 0xee, 0xf4), QColor(0xcd, 0xd6, 0xe1)),
                  pal::kEdge, 1.2);
    // The clip must go before the rim is stroked. The pen is centred on the outline, so with the
    // clip still set its outer half would be cut away.
    p.setClipping(false);
    p.setPen(QPen(QColor(255, 255, 255, 50), 1.0));
    p.setBrush(Qt::NoBrush);
    p.drawPath(outline.translated(0, 0.5));
    p.setPen(QPen(pal::kEdge, 1.4));
    p.drawPath(outline);
    p.end();
    return img;
}

// Repeats the page area of MainFace with the same size and gradient, so that a page using this
// picture shows no seam against the window face around it.
QImage PageBackground()
{
    QImage img = NewImage(kPageRect.width(), kPageRect.height());
    QPainter p(&img);
    p.fillRect(img.rect(), VGradient(QRectF(img.rect()), pal::kPanelTop, pal::kPanelBottom));
    // Faint watermark: the logo's platters in the lower right corner.
    p.setOpacity(0.06);
    // On the 609 by 391 page the logo lands at (459, 241) with size 140, which leaves 10 pixels to
    // the right and lower edges.
    PaintLogo(p, img.width() - 150, img.height() - 150, 140);
    p.setOpacity(1.0);
    p.setPen(QPen(QColor(255, 255, 255, 160), 1));
    p.drawLine(0, 0, img.width(), 0);
    p.end();
    return img;
}

// The grip is seven dots 6 pixels apart around the middle of the height: 334 / 2 = 167, so they
// run from y = 149 to y = 185. A different height needs a new middle value as well.
QImage Splitter()
{
    QImage img = NewImage(9, 334);
    QPainter p(&img);
    QLinearGradient g(0, 0, 9, 0);
    g.setColorAt(0, pal::kPanelLine);
    g.setColorAt(0.5, pal::kPanelTop);
    g.setColorAt(1, pal::kPanelLine);
    p.fillRect(img.rect(), g);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    for (int i = -3; i <= 3; ++i) {
        p.setBrush(pal::kSlateLight);
        p.drawEllipse(QPointF(4.5, 167 + i * 6), 1.4, 1.4);
    }
    p.end();
    return img;
}

// --- message window -------------------------------------------------------------------------

constexpr int kMsgW = 335, kMsgH = 264, kMsgBodyTop = 16;
// The tab from 96 to 239 is centred on 167.5, half of the window width; both ends have to move
// when kMsgW changes.
QPainterPath MessageOutline() { return WindowOutline(QSizeF(kMsgW, kMsgH), kMsgBodyTop, 96, 239, 14); }
// Leaves a frame of 12 pixels at the left, right and bottom; the space above holds the title.
const QRectF kMsgPanel(12, 54, 311, 198);

QImage MessageFace()
{
    // The caption stays empty because the word depends on the kind of message and comes as a
    // separate picture from MessageTitle.
    QImage img = WindowFace(QSize(kMsgW, kMsgH), MessageOutline(), kMsgBodyTop, kMsgPanel, QString(), QRectF());
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // Well behind the text box.
    FillRoundRect(p, QRectF(54, 109, 227, 93), 6, QColor(255, 255, 255, 170), pal::kPanelLine, 1.0);
    p.end();
    return img;
}

// The crop lies inside the caption tab, so the title can be laid over the face without a visible
// border. The kind sets the word and the colour of the bar below it, which is centred under the
// text: 30 + 54 / 2 = 57, half of 114.
QImage MessageTitle(const QImage& face, Glyph kind)
{
    QImage img = Crop(face, QRect(106, 5, 114, 32));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor accent = kind == Glyph::Info ? pal::kInfo.lighter(140) : kind == Glyph::Warning ? pal::kWarning : QColor(0xff, 0x6a, 0x6a);
    const QString word = kind == Glyph::Info ? QStringLiteral("Information") : kind == Glyph::Warning ? QStringLiteral("Warning") : QStringLiteral("Error");
    DrawText(p, QRectF(0, 0, 114, 26), word, PixelFont(14), Qt::white, Qt::AlignCenter, QColor(0, 0, 0, 130));
    FillRoundRect(p, QRectF(30, 26, 54, 3), 1.5, accent);
    p.end();
    return img;
}

// Takes the strip from y = 60 to y = 105, between the top of the panel and the text well at y =
// 109. The fill fades to fully transparent on the right, where the panel of the face shows
// through.
QImage MessageBanner(const QImage& face, Glyph kind)
{
    QImage img = Crop(face, QRect(52, 60, 229, 45));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor c = kind == Glyph::Info ? pal::kInfo : kind == Glyph::Warning ? pal::kWarning : pal::kError;
    const QRectF r(0.5, 0.5, 228, 44);
    QLinearGradient g(r.topLeft(), r.topRight());
    g.setColorAt(0, c.lighter(kind == Glyph::Warning ? 125 : 165));
    g.setColorAt(0.55, QColor(255, 255, 255, 235));
    g.setColorAt(1, QColor(255, 255, 255, 0));
    FillRoundRect(p, r, 8, g);
    p.setPen(QPen(c, 1.0));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(r, 8, 8);
    PaintGlyph(p, 7, 5.5, 34, kind);
    const QString line = kind == Glyph::Info ? QStringLiteral("For your information")
                       : kind == Glyph::Warning ? QStringLiteral("Please check your RAID")
                                                : QStringLiteral("Action required");
    // Largest size up to 14 pixels at which the line fits beside the icon.
    int px = 14;
    // The loop stops at 9 pixels even if the line is still too wide, so the text stays readable.
    // The limit of 170 leaves 6 pixels spare in the 176 pixel wide rectangle. Measuring with
    // PixelFont keeps the test in line with the font that is drawn.
    while (px > 9 && QFontMetrics(PixelFont(px)).horizontalAdvance(line) > 170)
        --px;
    DrawText(p, QRectF(50, 0, 176, 45), line, PixelFont(px), c.darker(kind == Glyph::Warning ? 160 : 130),
             Qt::AlignLeft | Qt::AlignVCenter);
    p.end();
    return img;
}

// --- about window ---------------------------------------------------------------------------

constexpr int kAboutW = 381, kAboutH = 344, kAboutMaskH = 343, kAboutBodyTop = 16;
// Built with the mask height of 343, not the face height of 344, so the last row of the face lies
// outside the outline. The tab sits right of the middle, which leaves the upper left free for the
// round title picture.
QPainterPath AboutOutline() { return WindowOutline(QSizeF(kAboutW, kAboutMaskH), kAboutBodyTop, 150, 330, 16); }
const QRectF kAboutPanel(12, 66, 357, 265);

QImage AboutFace()
{
    QImage img = WindowFace(QSize(kAboutW, kAboutH), AboutOutline(), kAboutBodyTop, kAboutPanel,
                            QStringLiteral("About"), QRectF(150, 2, 180, 30));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    DrawText(p, QRectF(150, 36, 210, 22), QStringLiteral("Stavenor"), PixelFont(17), pal::kSteelPale, Qt::AlignCenter,
             QColor(0, 0, 0, 120));
    // Footer band of the panel with the product line.
    const QRectF footer(kAboutPanel.left() + 1, 282, kAboutPanel.width() - 2, kAboutPanel.bottom() - 283);
    QPainterPath band;
    band.addRoundedRect(footer, 8, 8);
    band.addRect(QRectF(footer.left(), footer.top(), footer.width(), 10));
    p.setPen(Qt::NoPen);
    p.setBrush(VGradient(footer, QColor(0xc9, 0xd3, 0xdf), QColor(0xb3, 0xc0, 0xd0)));
    p.drawPath(band.simplified());
    p.setPen(QPen(pal::kSteel, 1.0));
    p.drawLine(QPointF(footer.left(), footer.top() + 0.5), QPointF(footer.right(), footer.top() + 0.5));
    p.setOpacity(0.55);
    // The logo ends 42 pixels from the footer's left edge and the text starts at 52. Opacity is
    // reset afterwards, since it would otherwise fade the text too.
    PaintLogo(p, footer.left() + 12, footer.top() + 9, 30);
    p.setOpacity(1.0);
    DrawText(p, QRectF(footer.left() + 52, footer.top(), footer.width() - 60, footer.height()),
             QStringLiteral("RAID management for KRC5X controllers"), PixelFont(11), pal::kSlate,
             Qt::AlignLeft | Qt::AlignVCenter);
    p.end();
    return img;
}

// The medallion lies across both the dark frame and the light panel, which starts at y = 66, so
// its corners can only match as a crop of the face. Both picture lists use it, under the same file
// name.
QImage AboutTitle(const QImage& face)
{
    QImage img = Crop(face, QRect(24, 26, 111, 112));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c(55.5, 56);
    // The halo reaches 54 pixels but the disc ends at 50, so the rim stays a little lighter than
    // the last colour stop.
    QRadialGradient halo(c, 54);
    halo.setColorAt(0, QColor(255, 255, 255, 255));
    halo.setColorAt(0.8, pal::kSteelPale);
    halo.setColorAt(1, pal::kSteel);
    p.setPen(QPen(pal::kEdge, 1.5));
    p.setBrush(halo);
    p.drawEllipse(c, 50, 50);
    p.setPen(QPen(pal::kSteelLight, 2.0));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, 46, 46);
    PaintLogo(p, c.x() - 31, c.y() - 31, 62);
    p.end();
    return img;
}

// Expects a background of 35 by 31 pixels, since the centre and the text rectangle are fixed to
// that size. The circle with its border reaches 14.6 pixels from the centre and so just fits the
// height of 31.
QImage RoundOkButton(const QImage& bg, ButtonState state)
{
    QImage img = bg.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c(17.5, 15.5);
    const double rr = 14;
    QColor base = state == ButtonState::Rollover ? pal::kSteelLight : pal::kSteel;
    if (state == ButtonState::Click)
        base = pal::kSteel.darker(140);
    // The gradient's centre lies up and to the left of the circle's, which makes the button look
    // like a ball lit from there.
    QRadialGradient g(c + QPointF(-4, -5), 20);
    g.setColorAt(0, base.lighter(state == ButtonState::Click ? 110 : 160));
    g.setColorAt(1, base.darker(115));
    p.setPen(QPen(state == ButtonState::Rollover ? pal::kSteel.darker(120) : pal::kSlateDark, 1.2));
    p.setBrush(g);
    p.drawEllipse(c, rr, rr);
    const QPointF o = state == ButtonState::Click ? QPointF(0.8, 0.8) : QPointF(0, 0);
    DrawText(p, QRectF(0, 0, 35, 31).translated(o), QStringLiteral("OK"), PixelFont(12), Qt::white, Qt::AlignCenter,
             QColor(0, 0, 0, 120));
    p.end();
    return img;
}

// --- detail windows ------------------------------------------------------------------------

constexpr int kAdvW = 541, kAdvH = 392, kAdvBodyTop = 18;
// The tab from 170 to 371 is centred on 270.5, half of the width; the caption rectangle in AdvFace
// repeats these limits and must follow them.
QPainterPath AdvOutline() { return WindowOutline(QSizeF(kAdvW, kAdvH), kAdvBodyTop, 170, 371, 16); }
const QRectF kAdvPanel(14, 48, 513, 330);

QImage AdvFace()
{
    return WindowFace(QSize(kAdvW, kAdvH), AdvOutline(), kAdvBodyTop, kAdvPanel, QStringLiteral("Stavenor"),
                      QRectF(170, 4, 201, 30));
}

// --- branding -----------------------------------------------------------------------------

QImage ProductTitle(const QImage& face)
{
    // Covers y = 32 to 80 of the main face, below the window buttons and clear of the accent line
    // at y = 89. The logo ends at x = 42 and the text starts at 50.
    QImage img = Crop(face, QRect(266, 32, 264, 48));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    PaintLogo(p, 2, 4, 40);
    DrawText(p, QRectF(50, 0, 214, 30), QStringLiteral("Stavenor"), PixelFont(24), Qt::white,
             Qt::AlignLeft | Qt::AlignVCenter, QColor(0, 0, 0, 140));
    DrawText(p, QRectF(52, 28, 212, 18), QStringLiteral("RAID  MANAGER"), PixelFont(11), pal::kSteelLight,
             Qt::AlignLeft | Qt::AlignVCenter);
    p.end();
    return img;
}

QImage CompanyStrip(const QImage& face)
{
    QImage img = Crop(face, QRect(kMainW - 32, 79, 26, 300));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // Puts the origin in the middle of the 26 by 300 strip and turns clockwise, so the text reads
    // downwards and its rectangle is 300 long before the turn.
    p.translate(13, 150);
    p.rotate(90);
    QFont f = PixelFont(13);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 5);
    DrawText(p, QRectF(-150, -13, 300, 26), QStringLiteral("TESSALY"), f, QColor(0x9d, 0xb2, 0xcf), Qt::AlignCenter,
             QColor(0, 0, 0, 120));
    p.end();
    return img;
}

QVector<GifFrame> CenterAnimation(const QImage& face)
{
    // Five disk lamps; a light sweeps back and forth across them, one lamp a frame, at a calm
    // 6 frames a second (the animation runs whenever the window shows: every frame costs idle time).
    const QImage bg = Crop(face, QRect(kMainW / 2 - 75, kMainH - 63, 164, 48));
    // Frames start from the same crop of the status band, so the parts outside the lamps do not
    // change from one frame to the next.
    QVector<GifFrame> frames;
    const int steps = 10;
    for (int f = 0; f < steps; ++f) {
        QImage img = bg;
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        // Runs 0, 0.25, 0.5, 0.75, 1 over the first five frames and back over the next five. The
        // light therefore rests for two frames at either end, the second one where the loop starts
        // again.
        const double phase = f < steps / 2 ? f / double(steps / 2 - 1) : (steps - 1 - f) / double(steps / 2 - 1);
        const double pos = 0.5 + phase * 4.0;  // lamp coordinate of the light
        for (int i = 0; i < 5; ++i) {
            const double x = 22 + i * 30;
            // Falls off with the distance from the light: 1 at the lamp itself, about 0.29 one
            // lamp away and 0 from two lamps on. The max is needed because the plain formula turns
            // negative there and would lower the alpha too far.
            const double glow = std::max(0.0, 1.0 - std::abs(pos - (i + 0.5)) / 1.4);
            const QRectF lamp(x - 11, 15, 22, 18);
            FillRoundRect(p, lamp, 5, VGradient(lamp, QColor(0x5a, 0x6c, 0x8c), pal::kSlateDark), pal::kEdge, 1.0);
            QColor c = pal::kSteelLight;
            c.setAlphaF(0.25 + 0.75 * glow);
            QRadialGradient g(lamp.center(), 10);
            g.setColorAt(0, c.lighter(130));
            // Fades to the same colour with zero alpha, so the glow thins out without a change of
            // hue.
            g.setColorAt(1, QColor(c.red(), c.green(), c.blue(), 0));
            p.setPen(Qt::NoPen);
            p.setBrush(g);
            p.drawEllipse(lamp.center(), 10, 8);
            // Only the lamp right under the light exceeds 0.5, so just one small green light is
            // bright in a frame.
            p.setBrush(glow > 0.5 ? QColor(0x7d, 0xf0, 0x9a) : QColor(0x3a, 0x8a, 0x55));
            p.drawEllipse(QPointF(x + 6, 29), 1.6, 1.6);
        }
        p.end();
        frames.append(GifFrame{img, 16});
    }
    return frames;
}

QVector<GifFrame> SpeedAnimation(const QImage& face, bool left)
{
    // Chevrons streaming towards the status line in the middle, one chevron spacing in 1.2 s.
    const QRect where = left ? QRect(105, kMainH - 71, 208, 43) : QRect(kMainW - 303, kMainH - 71, 208, 43);
    const QImage bg = Crop(face, where);
    QVector<GifFrame> frames;
    const int steps = 8, spacing = 24;
    for (int f = 0; f < steps; ++f) {
        QImage img = bg;
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        QRectF track(4, 13, 200, 17);
        FillRoundRect(p, track, 8.5, VGradient(track, QColor(0xc2, 0xcd, 0xdb), QColor(0xe6, 0xeb, 0xf2)), pal::kPanelLine);
        // Chevrons are drawn beyond both ends of the track, and the clip cuts them off so that
        // they seem to slide in and out.
        p.setClipRect(track.adjusted(3, 0, -3, 0));
        // A step is 24 / 8 = 3 pixels. After the last frame, at 21, the next step would be 24,
        // where each chevron takes the place of its neighbour; frame 0 shows just that, so the
        // loop has no jump.
        const double shift = f * spacing / double(steps);
        // Starts at -1 because that chevron is already partly visible in the last frame: at a
        // shift of 21 it begins at x = 5 on the left track and its point reaches x = 17.
        for (int i = -1; i < 10; ++i) {
            const double along = i * spacing + shift;                  // distance from the outer end
            const double x = left ? 8 + along : 200 - along;
            // The distance goes from -24 to 237 here, so without the clamp the alpha could pass 1.
            const double t = std::clamp(along / 200.0, 0.0, 1.0);      // brighter towards the middle
            QColor c = pal::kSteel;
            c.setAlphaF(0.25 + 0.75 * t);
            QPainterPath chev;
            // Mirrors the chevron for the right track, so that both point towards the middle.
            const double d = left ? 1 : -1;
            chev.moveTo(x, 15);
            chev.lineTo(x + d * 7, 21.5);
            chev.lineTo(x, 28);
            chev.lineTo(x + d * 5, 28);
            chev.lineTo(x + d * 12, 21.5);
            chev.lineTo(x + d * 5, 15);
            chev.closeSubpath();
            p.setPen(Qt::NoPen);
            p.setBrush(c);
            p.drawPath(chev);
        }
        p.end();
        frames.append(GifFrame{img, 15});
    }
    return frames;
}

// The argument order is normal, click, rollover. The three share one type, so a swap compiles but
// gives the wrong look under a name. BMP drops alpha, which is why the pictures must be painted
// over an opaque background.
void AddTrio(QVector<Picture>& out, const QString& name, const QImage& normal, const QImage& click, const QImage& rollover)
{
    out.append(Picture{name + QStringLiteral("_normal.bmp"), normal, {}});
    out.append(Picture{name + QStringLiteral("_click.bmp"), click, {}});
    out.append(Picture{name + QStringLiteral("_rollover.bmp"), rollover, {}});
}

}  // namespace

// Builds a face before the parts cropped from it. The names given here decide the file format when
// the pictures are written: _mask.bmp becomes 1-bit, .bmp loses its alpha and .png keeps it.
QVector<Picture> ResourcePictures()
{
    QVector<Picture> out;
    const QImage main = MainFace();
    out.append(Picture{"RaidGUI.bmp", main, {}});
    out.append(Picture{"RaidGUI_mask.bmp", MaskFromPath(main.size(), MainOutline()), {}});
    out.append(Picture{"subpage_bg.bmp", PageBackground(), {}});

    // Draws the three states from one crop, so they differ in nothing but the button itself. The
    // rectangle gives both the picture size and the place on the main face.
    auto iconTrio = [&](const QString& name, QRect where, auto glyph, QColor hot, double radius) {
        const QImage bg = Crop(main, where);
        AddTrio(out, name, IconButton(bg, ButtonState::Normal, glyph, hot, radius),
                IconButton(bg, ButtonState::Click, glyph, hot, radius), IconButton(bg, ButtonState::Rollover, glyph, hot, radius));
    };
    iconTrio("about", QRect(kMainW - 70, 64, 30, 24), GlyphAbout, pal::kSteel, 8);
    // The two caption buttons stand 21 pixels from the ends of the tab: this one starts at 197 -
    // 176, and close ends at 639 where the tab ends at 660.
    iconTrio("mini", QRect(197, 11, 22, 18), GlyphMinimise, pal::kSteel, 5);
    iconTrio("close", QRect(kMainW - 179, 11, 22, 18), GlyphClose, pal::kError, 5);
    iconTrio("mute", QRect(kMainW - 30 - 75, 64, 30, 24), GlyphMute, pal::kSteel, 8);

    struct Tab {
        const char* name;
        TabArt art;
        const char* label;
        // Upper edge on the main face. Tabs with the same value take the same background; the
        // values are 66 apart, which leaves 4 pixels between tabs 62 high.
        int top;
    };
    const Tab tabs[] = {
        {"RaidST", TabArt::Raid, "RAID Info", 118},      {"AdvRaidST", TabArt::AdvRaid, "RAID Details", 118},
        {"Event", TabArt::Event, "Event Log", 184},      {"Mail", TabArt::Mail, "E-mail", 118},
        {"Config", TabArt::Config, "RAID Setup", 250},   {"AdvConfig", TabArt::AdvConfig, "Advanced", 184},
        {"ButtonBackup", TabArt::Backup, "Backup", 184}, {"Firmware", TabArt::Firmware, "Firmware", 250},
        {"SysInfo", TabArt::SysInfo, "Hardware", 250},  {"Misc", TabArt::Misc, "Settings", 250},
    };
    const QSize tabSize(100, 62);
    for (const Tab& t : tabs) {
        const QImage bg = Crop(main, QRect(QPoint(46, t.top), tabSize));
        AddTrio(out, t.name, TabPicture(bg, ButtonState::Normal, t.art, t.label), TabPicture(bg, ButtonState::Click, t.art, t.label),
                TabPicture(bg, ButtonState::Rollover, t.art, t.label));
    }
    const QSize modeSize(44, 170);
    const QImage basicBg = Crop(main, QRect(QPoint(0, 115), modeSize));
    const QImage advBg = Crop(main, QRect(QPoint(0, 290), modeSize));
    AddTrio(out, "Basic", ModePicture(basicBg, ButtonState::Normal, "Basic", false),
            ModePicture(basicBg, ButtonState::Click, "Basic", false), ModePicture(basicBg, ButtonState::Rollover, "Basic", false));
    AddTrio(out, "Advanced", ModePicture(advBg, ButtonState::Normal, "Advanced", true),
            ModePicture(advBg, ButtonState::Click, "Advanced", true), ModePicture(advBg, ButtonState::Rollover, "Advanced", true));
    // One mask serves the whole set, since the tabs share size and shape.
    out.append(Picture{"TabButton_mask.bmp", MaskFromPath(tabSize, TabShape(tabSize)), {}});

    // Message window.
    const QImage msg = MessageFace();
    out.append(Picture{"messageGUI.bmp", msg, {}});
    out.append(Picture{"messageGUI_mask.bmp", MaskFromPath(msg.size(), MessageOutline()), {}});
    // Lies at x = 138, y = 209, below the text well that ends at y = 202. The label is left empty,
    // so the picture shows a bare button.
    const QImage msgBtnBg = Crop(msg, QRect(kMsgW / 2 - 59 / 2, kMsgH - 55, 59, 20));
    AddTrio(out, "button", PillButton(msgBtnBg, ButtonState::Normal, {}, pal::kSteel),
            PillButton(msgBtnBg, ButtonState::Click, {}, pal::kSteel), PillButton(msgBtnBg, ButtonState::Rollover, {}, pal::kSteel));
    out.append(Picture{"msgTitle_info.bmp", MessageTitle(msg, Glyph::Info), {}});
    out.append(Picture{"msgTitle_warning.bmp", MessageTitle(msg, Glyph::Warning), {}});
    out.append(Picture{"msgTitle_error.bmp", MessageTitle(msg, Glyph::Error), {}});
    out.append(Picture{"message_info.bmp", MessageBanner(msg, Glyph::Info), {}});
    out.append(Picture{"message_warning.bmp", MessageBanner(msg, Glyph::Warning), {}});
    out.append(Picture{"message_error.bmp", MessageBanner(msg, Glyph::Error), {}});

    // About window: the face is one row taller than its outline.
    const QImage about = AboutFace();
    out.append(Picture{"aboutGUI.bmp", about, {}});
    // Uses the mask height, not about.size(), so this mask is one row shorter than its face.
    out.append(Picture{"aboutGUI_mask.bmp", MaskFromPath(QSize(kAboutW, kAboutMaskH), AboutOutline()), {}});
    // The button covers y = 238 to 269 and so stays above the footer band, which starts at y =
    // 282.
    const QImage okBg = Crop(about, QRect(kAboutW - 70, kAboutH - 106, 35, 31));
    AddTrio(out, "ok", RoundOkButton(okBg, ButtonState::Normal), RoundOkButton(okBg, ButtonState::Click),
            RoundOkButton(okBg, ButtonState::Rollover));
    out.append(Picture{"aboutTitle.bmp", AboutTitle(about), {}});

    // Detail windows.
    const QImage adv = AdvFace();
    out.append(Picture{"AdvInfoGUI.bmp", adv, {}});
    out.append(Picture{"AdvInfoGUI_mask.bmp", MaskFromPath(adv.size(), AdvOutline()), {}});
    const QImage advBtnBg = Crop(adv, QRect((kAdvW - 59) / 2, kAdvH - 85, 59, 20));
    AddTrio(out, "AdvInfoButton", PillButton(advBtnBg, ButtonState::Normal, {}, pal::kSteel),
            PillButton(advBtnBg, ButtonState::Click, {}, pal::kSteel), PillButton(advBtnBg, ButtonState::Rollover, {}, pal::kSteel));

    out.append(Picture{"splitter.bmp", Splitter(), {}});

    // Icons.
    out.append(Picture{"NormalDisk.png", DiskIcon(28, Badge::None), {}});
    out.append(Picture{"AbnormalDisk.png", DiskIcon(28, Badge::Error), {}});
    out.append(Picture{"Controller.png", ControllerIcon(32), {}});
    out.append(Picture{"NormalRaid.png", VolumeIcon(32, Badge::None), {}});
    out.append(Picture{"AbnormalRaid.png", VolumeIcon(32, Badge::Error), {}});
    out.append(Picture{"AdvancedInfo.png", AdvancedInfoIcon(32), {}});
    out.append(Picture{"Info.png", GlyphIcon(32, Glyph::Info), {}});
    out.append(Picture{"Warning.png", GlyphIcon(32, Glyph::Warning), {}});
    out.append(Picture{"Error.png", GlyphIcon(32, Glyph::Error), {}});
    out.append(Picture{"Delete.png", DeleteIcon(32), {}});
    out.append(Picture{"Exit.png", ExitIcon(16), {}});
    out.append(Picture{"tray_about.png", TrayAboutIcon(16), {}});
    out.append(Picture{"tray_show.png", TrayWindowIcon(16, true), {}});
    out.append(Picture{"tray_close.png", TrayWindowIcon(16, false), {}});
    out.append(Picture{"selectEvents_normal.png", EventListIcon(32, true), {}});
    out.append(Picture{"clearEvents_normal.png", EventListIcon(32, false), {}});
    return out;
}

// Draws the main face anew and crops from it, so these pictures fit the face in the other list as
// long as both come from the same run of the code.
QVector<Picture> BrandingPictures()
{
    const QImage main = MainFace();
    QVector<Picture> out;
    out.append(Picture{"Raidlogo.png", LogoIcon(64), {}});
    out.append(Picture{"RaidAPTitle.bmp", ProductTitle(main), {}});
    out.append(Picture{"Company.bmp", CompanyStrip(main), {}});
    out.append(Picture{"aboutTitle.bmp", AboutTitle(AboutFace()), {}});
    // Animations fill the frames and leave the image empty; the .gif ending makes the writer pick
    // the frames.
    out.append(Picture{"center.gif", {}, CenterAnimation(main)});
    out.append(Picture{"speed_left.gif", {}, SpeedAnimation(main, true)});
    out.append(Picture{"speed_right.gif", {}, SpeedAnimation(main, false)});
    return out;
}

}  // namespace imagegen
