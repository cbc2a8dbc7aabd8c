// Draws Setup's pictures into the folder named on the command line:
//   128.png  icon (48 x 48)
//   130.bmp  wizard face (584 x 411); pure magenta outside the rounded outline
//   131.bmp, 132.bmp, 133.bmp  push button normal, pressed, hover (111 x 22)
//   134.png, 135.png  minimise normal, hover (20 x 17, with alpha); 136.bmp disabled
//   142.bmp, 143.bmp  check box unchecked, checked (21 x 24) on the panel colour
#include <QColor>
#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cstdio>

namespace {

constexpr int kW = 584, kH = 411;
const QColor kMagenta(255, 0, 255);
const QColor kBand(0, 56, 85);
// The same colour as CBmpBtnCtrl::kPanelColour (71, 93, 173), which the check box paints behind
// its picture and text; change both together or a rectangle shows around it.
const QColor kPanel(71, 93, 173);
const QColor kBottom(14, 21, 50);
// The face's rows: top bar 0 to 31, band 32 to 105, body 106 to 367, bottom strip 368 to 410.
constexpr int kTopBar = 32, kBandBottom = 106, kBottomTop = 368;
const QRect kPanelRect(188, 124, 384, 152);

// One drive of the stack: a rounded slab with a face plate, a slot and a LED.
void DrawDrive(QPainter& p, const QRectF& r, const QColor& led)
{
    QLinearGradient body(r.topLeft(), r.bottomLeft());
    body.setColorAt(0, QColor(196, 210, 240));
    body.setColorAt(0.5, QColor(120, 142, 205));
    body.setColorAt(1, QColor(70, 88, 160));
    p.setPen(QPen(QColor(30, 42, 96), 1.2));
    p.setBrush(body);
    p.drawRoundedRect(r, r.height() * 0.22, r.height() * 0.22);
    const QRectF plate = r.adjusted(r.width() * 0.06, r.height() * 0.28, -r.width() * 0.06, -r.height() * 0.28);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(36, 50, 110, 200));
    p.drawRoundedRect(plate, 2, 2);
    p.setBrush(QColor(150, 170, 225, 160));
    p.drawRect(QRectF(plate.left() + 4, plate.center().y() - 0.8, plate.width() * 0.55, 1.6));
    // The glow's last stop is the LED's own colour at zero alpha, so it fades out at its rim. Its
    // radius of 5 is in pixels and does not shrink with the slab.
    QRadialGradient glow(QPointF(plate.right() - 6, plate.center().y()), 5);
    glow.setColorAt(0, led.lighter(150));
    glow.setColorAt(0.5, led);
    glow.setColorAt(1, QColor(led.red(), led.green(), led.blue(), 0));
    p.setBrush(glow);
    p.drawEllipse(QPointF(plate.right() - 6, plate.center().y()), 5, 5);
}

void DrawDriveStack(QPainter& p, const QRectF& area)
{
    // Slabs start 1.3 heights apart, so three take 3.6 of the 4.2 heights and the rest stays free
    // below. The face's area of 150 gives slabs of about 35.7.
    const qreal h = area.height() / 4.2;
    const QColor leds[3] = {QColor(90, 230, 120), QColor(90, 230, 120), QColor(255, 190, 60)};
    for (int i = 0; i < 3; ++i) {
        const QRectF r(area.left(), area.top() + i * h * 1.3, area.width(), h);
        DrawDrive(p, r, leds[i]);
    }
}

// Paints the wizard face from back to front; later layers cover the spill of earlier ones, so the
// order of the steps matters. Button and Minimise cut their backgrounds out of the result.
QImage Face()
{
    QImage img(kW, kH, QImage::Format_RGB32);
    img.fill(kMagenta);
    QPainter p(&img);
    QPainterPath outline;
    outline.addRoundedRect(QRectF(0, 0, kW, kH), 16, 16);
    // A hard clip: the outline's pixels are either magenta or face, never a blend of both.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setClipPath(outline);

    QLinearGradient top(0, 0, 0, kTopBar);
    top.setColorAt(0, QColor(246, 248, 251));
    top.setColorAt(1, QColor(208, 214, 226));
    p.fillRect(0, 0, kW, kTopBar, top);
    p.fillRect(0, kTopBar - 1, kW, 1, QColor(150, 160, 182));

    p.fillRect(0, kTopBar, kW, kBandBottom - kTopBar, kBand);
    p.setRenderHint(QPainter::Antialiasing, true);
    // Six slanted streaks, each 34 wide and 74 further left at its foot: the first runs from
    // columns 300 to 334 at the top to 226 to 260 at the bottom.
    for (int i = 0; i < 6; ++i) {
        QPainterPath streak;
        const qreal x = 300 + i * 48;
        streak.moveTo(x, kTopBar);
        streak.lineTo(x + 34, kTopBar);
        streak.lineTo(x - 40, kBandBottom);
        streak.lineTo(x - 74, kBandBottom);
        streak.closeSubpath();
        p.fillPath(streak, QColor(255, 255, 255, 7 + i * 2));
    }
    p.setRenderHint(QPainter::Antialiasing, false);
    QLinearGradient accent(0, 0, kW, 0);
    accent.setColorAt(0, QColor(47, 143, 208));
    accent.setColorAt(1, QColor(120, 210, 255));
    // Drawn after the streaks, so that it covers their feet in rows 104 and 105.
    p.fillRect(0, kBandBottom - 2, kW, 2, accent);

    QLinearGradient body(0, kBandBottom, 0, kBottomTop);
    body.setColorAt(0, QColor(36, 52, 118));
    body.setColorAt(1, QColor(22, 32, 82));
    p.fillRect(0, kBandBottom, kW, kBottomTop - kBandBottom, body);

    p.setRenderHint(QPainter::Antialiasing, true);
    QRadialGradient halo(QPointF(96, 222), 110);
    halo.setColorAt(0, QColor(110, 150, 255, 90));
    halo.setColorAt(1, QColor(110, 150, 255, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(halo);
    // The halo reaches x 206, past the panel's left edge at 188, so the panel has to be painted
    // after it.
    p.drawEllipse(QPointF(96, 222), 110, 110);
    DrawDriveStack(p, QRectF(34, 150, 124, 150));

    // The panel behind the detail text, the progress bar and the launch box: its colour is the
    // one the check box paints, so it must stay flat.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QColor(128, 148, 222));
    p.setBrush(kPanel);
    // A one-pixel pen draws a rectangle one pixel wider and higher than its size; the -1 keeps the
    // border inside kPanelRect.
    p.drawRect(kPanelRect.adjusted(0, 0, -1, -1));

    p.fillRect(0, kBottomTop, kW, kH - kBottomTop, kBottom);
    p.fillRect(0, kBottomTop, kW, 1, QColor(64, 86, 160));

    p.setClipping(false);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QColor(40, 50, 80));
    p.setBrush(Qt::NoBrush);
    // An inner rim along the outline.
    QPainterPath rim;
    rim.addRoundedRect(QRectF(0.5, 0.5, kW - 1, kH - 1), 16, 16);
    // The same clip again keeps the rim off the pixels outside the outline, which must stay pure
    // magenta.
    p.setClipPath(outline);
    p.drawPath(rim);
    return img;
}

// Starts from a piece of the face's bottom strip, columns 312 to 422 and rows 380 to 401, so the
// rounded corners show the strip's colour without any alpha.
QImage Button(const QImage& face, const QColor& hi, const QColor& lo, const QColor& border)
{
    QImage img = face.copy(312, 380, 111, 22);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    // Half-pixel coordinates put the one-pixel border on whole pixels: it runs from 0.5 to 110.5,
    // the middles of the first and last of the 111 columns.
    const QRectF r(0.5, 0.5, 110, 21);
    QLinearGradient g(0, 0, 0, 22);
    g.setColorAt(0, hi);
    g.setColorAt(1, lo);
    p.setPen(QPen(border, 1));
    p.setBrush(g);
    p.drawRoundedRect(r, 5, 5);
    QLinearGradient gloss(0, 1, 0, 11);
    gloss.setColorAt(0, QColor(255, 255, 255, 90));
    gloss.setColorAt(1, QColor(255, 255, 255, 10));
    p.setPen(Qt::NoPen);
    p.setBrush(gloss);
    p.drawRoundedRect(QRectF(2, 1.5, 107, 9), 4, 4);
    return img;
}

// With a face, the corners show the piece of its top bar at columns 552 to 571, rows 11 to 27; as
// that bar is a gradient, the picture fits only at that height. Without one they stay transparent.
QImage Minimise(const QImage* background, const QColor& fill, const QColor& glyph)
{
    QImage img(20, 17, QImage::Format_ARGB32);
    if (background)
        img = background->copy(552, 11, 20, 17).convertToFormat(QImage::Format_ARGB32);
    else
        img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(QColor(90, 100, 130), 1));
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(0.5, 0.5, 19, 16), 3, 3);
    p.setPen(Qt::NoPen);
    p.setBrush(glyph);
    p.drawRect(QRectF(5, 10.5, 10, 2.5));
    return img;
}

// Has no alpha: the panel colour around the box must match what lies behind it.
QImage CheckBox(bool checked)
{
    QImage img(21, 24, QImage::Format_RGB32);
    img.fill(kPanel);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QRectF box(2.5, 4.5, 15, 15);
    QLinearGradient g(box.topLeft(), box.bottomLeft());
    g.setColorAt(0, QColor(30, 42, 100));
    g.setColorAt(1, QColor(52, 70, 140));
    p.setPen(QPen(QColor(220, 230, 255), 1.2));
    p.setBrush(g);
    p.drawRoundedRect(box, 3, 3);
    if (checked) {
        QPainterPath tick;
        tick.moveTo(5.5, 12);
        tick.lineTo(9, 15.5);
        tick.lineTo(15, 7.5);
        p.setPen(QPen(QColor(130, 230, 255), 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // With a brush set, drawPath would also fill the area between the open tick's ends.
        p.setBrush(Qt::NoBrush);
        p.drawPath(tick);
    }
    return img;
}

QImage Icon()
{
    QImage img(48, 48, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    QLinearGradient g(0, 0, 0, 48);
    g.setColorAt(0, QColor(40, 80, 170));
    g.setColorAt(1, QColor(10, 30, 90));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(QRectF(1, 1, 46, 46), 9, 9);
    DrawDriveStack(p, QRectF(8, 8, 32, 36));
    return img;
}

// The file name's ending chooses the format. A failure is reported and returned, so main can carry
// on with the other pictures.
bool Save(const QImage& img, const QString& dir, const char* name)
{
    const bool ok = img.save(dir + QLatin1Char('/') + QLatin1String(name));
    if (!ok)
        std::fprintf(stderr, "setup_artgen: cannot write %s\n", name);
    return ok;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: setup_artgen <output folder>\n");
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(dir);
    // Made first, because the buttons and the disabled minimise picture are cut from it.
    const QImage face = Face();
    bool ok = Save(face, dir, "130.bmp");
    // Save stands left of && so that it runs even after a failure: one bad file neither stops the
    // others nor is forgotten in the exit code.
    ok = Save(Button(face, QColor(86, 134, 230), QColor(36, 72, 170), QColor(150, 185, 255)), dir, "131.bmp") && ok;
    ok = Save(Button(face, QColor(30, 58, 140), QColor(22, 44, 112), QColor(110, 140, 220)), dir, "132.bmp") && ok;
    ok = Save(Button(face, QColor(120, 170, 250), QColor(52, 96, 200), QColor(200, 225, 255)), dir, "133.bmp") && ok;
    ok = Save(Minimise(nullptr, QColor(236, 240, 248), QColor(40, 56, 110)), dir, "134.png") && ok;
    ok = Save(Minimise(nullptr, QColor(120, 170, 250), Qt::white), dir, "135.png") && ok;
    ok = Save(Minimise(&face, QColor(214, 218, 226), QColor(160, 166, 180)).convertToFormat(QImage::Format_RGB32),
              dir, "136.bmp") && ok;
    ok = Save(CheckBox(false), dir, "142.bmp") && ok;
    ok = Save(CheckBox(true), dir, "143.bmp") && ok;
    ok = Save(Icon(), dir, "128.png") && ok;
    return ok ? 0 : 1;
}
