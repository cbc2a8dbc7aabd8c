// State tables of the skinned buttons and the outline of the shaped button.
#include "ShapedButton.h"
#include "SkinButton.h"
#include "SkinPictures.h"
#include "skin_test_util.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBitmap>
#include <QEnterEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <memory>

namespace {

// One flat colour per state lets the render tests tell pictures apart pixel by pixel; the state
// tests compare addresses instead. The default 40 x 20 is the size most tests give their buttons.
QPixmap Solid(QColor c, QSize s = QSize(40, 20))
{
    QPixmap p(s);
    p.fill(c);
    return p;
}

// Delivers the event straight to the widget through sendEvent, which returns after it was handled,
// so the caller can check the state on the next line. The real pointer is not moved, and neither
// an outline nor a disabled state is consulted on the way.
void SendEnter(QWidget* w)
{
    QEnterEvent e(QPointF(5, 5), QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(w, &e);
}

void SendLeave(QWidget* w)
{
    QEvent e(QEvent::Leave);
    QApplication::sendEvent(w, &e);
}

// Buttons keep the addresses of these pictures, so the pictures must outlive them. A button is a
// local of the test body and goes first, then the parent, then the pictures, as members are
// destroyed in reverse order. The pictures are built with the fixture, before SetUp runs, so the
// application object must exist by then.
struct SkinFixture : ::testing::Test {
    void SetUp() override
    {
        EnsureSkin();
        parent = std::make_unique<QWidget>();
        parent->resize(200, 200);
    }
    QPixmap normal = Solid(Qt::red), click = Solid(Qt::green), rollover = Solid(Qt::blue);
    std::unique_ptr<QWidget> parent;
};

using SkinButtonTest = SkinFixture;

// A button given only a parent has no picture and id -1; one given everything starts on its normal
// picture and unlatched, even when it is sticky.
TEST_F(SkinButtonTest, ConstructorsStartAtRest)
{
    SkinButton bare(parent.get());
    EXPECT_EQ(bare.currentPixmap(), nullptr);
    EXPECT_EQ(bare.id(), -1);
    EXPECT_FALSE(bare.isSticky());
    EXPECT_FALSE(bare.isPressed());
    EXPECT_TRUE(bare.testAttribute(Qt::WA_Hover));
    EXPECT_TRUE(bare.testAttribute(Qt::WA_MouseTracking));
    EXPECT_EQ(bare.font().family(), QStringLiteral("Verdana"));
    EXPECT_EQ(bare.font().pointSize(), 9);
    EXPECT_EQ(bare.font().weight(), QFont::Bold);

    SkinButton full(&normal, &click, &rollover, QStringLiteral("Go"), 100, true, parent.get());
    EXPECT_EQ(full.currentPixmap(), &normal);
    EXPECT_EQ(full.id(), 100);
    EXPECT_TRUE(full.isSticky());
    EXPECT_FALSE(full.isPressed());
    EXPECT_EQ(full.buttonText(), QStringLiteral("Go"));
}

// One row per event: what the current picture and the latch are afterwards.
struct SkinStep {
    // Printed when a check of the row fails, so it should say what the row expects.
    const char* what;
    bool sticky;
    bool latchedBefore;  // sticky button latched with setPressed(true) first
    int event;           // 0 enter, 1 leave, 2 press, 3 release inside, 4 setPressed(true), 5 setPressed(false),
                         // 6 press and release outside
    int expectPicture;   // 0 normal, 1 click, 2 rollover
    // False in every row of a plain button: only a sticky one can latch.
    bool expectLatched;
    // Counts buttonPressed from the row's own event on; the latching done beforehand is not
    // included.
    int expectEmits;
};

class SkinButtonTable : public ::testing::TestWithParam<SkinStep> {};

// Builds a fresh button for each row, brings it to the starting state, plays one event and
// compares three results. The row "sticky release outside keeps the latch" plays event 6: the
// press latches and emits once, the release at (150, 150) adds nothing, so picture 1, latched and
// 1 emit are expected.
TEST_P(SkinButtonTable, Step)
{
    EnsureSkin();
    const SkinStep& s = GetParam();
    QWidget parent;
    parent.resize(200, 200);
    QPixmap n = Solid(Qt::red), c = Solid(Qt::green), r = Solid(Qt::blue);
    // Indexed by expectPicture, so the order must stay normal, click, rollover.
    const QPixmap* pics[3] = {&n, &c, &r};
    SkinButton b(&n, &c, &r, QString(), 7, s.sticky, &parent);
    // With 40 x 20 pixels, the local point (5, 5) used below lies inside the button and (150, 150)
    // outside.
    b.setGeometry(10, 10, 40, 20);
    parent.show();
    if (s.latchedBefore)
        b.setPressed(true);
    // Attached after the optional setPressed(true), so whatever happened while preparing the row
    // cannot be counted.
    QSignalSpy spy(&b, &SkinButton::buttonPressed);
    switch (s.event) {
    case 0: SendEnter(&b); break;
    case 1: SendLeave(&b); break;
    case 2: QTest::mousePress(&b, Qt::LeftButton, {}, QPoint(5, 5)); break;
    case 3:
        QTest::mousePress(&b, Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseRelease(&b, Qt::LeftButton, {}, QPoint(5, 5));
        break;
    case 4: b.setPressed(true); break;
    case 5: b.setPressed(false); break;
    case 6: {
        // QAbstractButton emits clicked only when the button is released over itself. This shows
        // that buttonPressed, which a sticky button emits at the press, does not depend on a
        // completed click.
        QSignalSpy clicked(&b, &QAbstractButton::clicked);
        QTest::mousePress(&b, Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseMove(&b, QPoint(150, 150));
        QTest::mouseRelease(&b, Qt::LeftButton, {}, QPoint(150, 150));
        EXPECT_EQ(clicked.count(), 0) << "a release outside is no click";
        break;
    }
    }
    EXPECT_EQ(b.currentPixmap(), pics[s.expectPicture]) << s.what;
    EXPECT_EQ(b.isPressed(), s.expectLatched) << s.what;
    EXPECT_EQ(spy.count(), s.expectEmits) << s.what;
    // Each emission must carry the id given to the constructor; rows that expect no emission skip
    // the loop.
    for (const QList<QVariant>& args : spy)
        EXPECT_EQ(args.at(0).toInt(), 7);
}

INSTANTIATE_TEST_SUITE_P(States, SkinButtonTable, ::testing::Values(
    SkinStep{"plain enter shows rollover", false, false, 0, 2, false, 0},
    SkinStep{"plain leave shows normal", false, false, 1, 0, false, 0},
    SkinStep{"plain press shows click, emits nothing", false, false, 2, 1, false, 0},
    SkinStep{"plain release shows normal", false, false, 3, 0, false, 0},
    SkinStep{"plain release outside shows normal", false, false, 6, 0, false, 0},
    SkinStep{"plain setPressed(true) changes nothing", false, false, 4, 0, false, 0},
    SkinStep{"sticky enter shows rollover", true, false, 0, 2, false, 0},
    SkinStep{"sticky press latches and emits", true, false, 2, 1, true, 1},
    SkinStep{"sticky release keeps click", true, false, 3, 1, true, 1},
    SkinStep{"sticky release outside keeps the latch", true, false, 6, 1, true, 1},
    SkinStep{"latched enter keeps click", true, true, 0, 1, true, 0},
    SkinStep{"latched leave keeps click", true, true, 1, 1, true, 0},
    SkinStep{"latched press emits again", true, true, 2, 1, true, 1},
    SkinStep{"setPressed(true) latches", true, false, 4, 1, true, 0},
    SkinStep{"setPressed(false) releases", true, true, 5, 0, false, 0},
    SkinStep{"setPressed(false) on unlatched changes nothing", true, false, 5, 0, false, 0}));

// Paint events are counted with an event filter, since a repaint request shows only as a later
// paint event.
TEST_F(SkinButtonTest, RepaintRequestsOnlyFromLatchChanges)
{
    SkinButton b(&normal, &click, &rollover, QString(), 1, true, parent.get());
    b.setGeometry(0, 0, 40, 20);
    parent->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(parent.get()));
    // Handles the paints caused by showing the window before the counter is attached; otherwise
    // they would be counted as answers to setPressed(false).
    QCoreApplication::processEvents();
    // An unlatched sticky button released again asks for nothing: no paint event follows.
    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Paint)
                ++paints;
            // Passes the event on, so the button still paints while it is being watched.
            return false;
        }
    } counter;
    b.installEventFilter(&counter);
    b.setPressed(false);
    QCoreApplication::processEvents();
    EXPECT_EQ(counter.paints, 0);
    b.setPressed(true);
    QCoreApplication::processEvents();
    // At least one, not exactly one: the window system may ask for further paints of its own.
    EXPECT_GE(counter.paints, 1);
}

// Replacing the pictures puts the new normal one on show while the latch stays set, so for a
// moment the picture and isPressed() disagree. Code that swaps pictures cannot read the latch from
// currentPixmap().
TEST_F(SkinButtonTest, SetPixmapsOnLatchedButtonKeepsLatch)
{
    SkinButton b(&normal, &click, &rollover, QString(), 1, true, parent.get());
    b.setPressed(true);
    QPixmap n2 = Solid(Qt::yellow);
    b.setPixmaps(&n2, &click, &rollover);
    EXPECT_EQ(b.currentPixmap(), &n2);
    EXPECT_TRUE(b.isPressed());
    b.setPressed(false);
    EXPECT_FALSE(b.isPressed());
}

TEST_F(SkinButtonTest, DisabledButtonIgnoresPointerAndPresses)
{
    SkinButton b(&normal, &click, &rollover, QString(), 3, true, parent.get());
    b.setGeometry(0, 0, 40, 20);
    b.setEnabled(false);
    parent->show();
    QSignalSpy spy(&b, &SkinButton::buttonPressed);
    // Qt withholds mouse presses from a disabled widget but still delivers Enter, so keeping the
    // rollover away is up to the button itself.
    SendEnter(&b);
    EXPECT_EQ(b.currentPixmap(), &normal);
    QTest::mouseClick(&b, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(b.currentPixmap(), &normal);
    EXPECT_FALSE(b.isPressed());
}

TEST_F(SkinButtonTest, PaintsPictureAndTextOrNothing)
{
    // Calls drawButton on an image instead of showing the widget, so no window or event loop takes
    // part. White is the untouched colour, and the painter is ended before the image is returned
    // because an image must not be handed on while it is painted on.
    auto render = [](SkinButton& b) {
        QImage img(40, 20, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        b.drawButton(&p);
        p.end();
        return img;
    };
    SkinButton noPictures(parent.get());
    noPictures.resize(40, 20);
    // The text is set on purpose: without a picture even the caption must not appear.
    noPictures.setButtonText(QStringLiteral("OK"));
    const QImage blank = render(noPictures);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(blank.pixel(x, y), qRgb(255, 255, 255)) << "without pictures nothing is drawn";

    SkinButton plain(&normal, &click, &rollover, QString(), -1, false, parent.get());
    plain.resize(40, 20);
    const QImage pic = render(plain);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(pic.pixel(x, y), qRgb(255, 0, 0));

    SkinButton texted(&normal, &click, &rollover, QStringLiteral("OK"), -1, false, parent.get());
    texted.resize(40, 20);
    const QImage withText = render(texted);
    // Only a lower bound is checked, since the exact number of text pixels depends on the font and
    // its smoothing.
    int nonRed = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x)
            nonRed += withText.pixel(x, y) != qRgb(255, 0, 0);
    EXPECT_GT(nonRed, 10) << "the text is drawn over the picture";
}

// --- ShapedButton ---------------------------------------------------------------------------

QPixmap RoundMask(QSize s)
{
    // Black marks what belongs to the shape and white what is cut away. The ellipse touches all
    // four sides, so only the corners fall outside.
    QImage img(s, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawEllipse(QRect(QPoint(0, 0), s));
    p.end();
    return QPixmap::fromImage(img);
}

using ShapedButtonTest = SkinFixture;

TEST_F(ShapedButtonTest, TakesSizeIconAndOutlineOfItsPictures)
{
    QPixmap n = Solid(Qt::red, QSize(100, 62)), c = Solid(Qt::green, QSize(100, 62)), r = Solid(Qt::blue, QSize(100, 62));
    QPixmap m = RoundMask(QSize(100, 62));
    ShapedButton b(&n, &c, &r, &m, 10, parent.get());
    // A position away from the origin makes parent and button coordinates differ, so mixing them
    // up would show in the childAt checks.
    b.move(20, 30);
    EXPECT_TRUE(b.isFlat());
    EXPECT_EQ(b.size(), QSize(100, 62));
    // Equal minimum and maximum mean the size is fixed, so a layout cannot stretch the button away
    // from its outline.
    EXPECT_EQ(b.minimumSize(), b.maximumSize());
    EXPECT_EQ(b.iconSize(), QSize(100, 62));
    EXPECT_EQ(b.currentPixmap(), &n);
    // A point inside the rectangle but outside the outline does not hit the button.
    parent->show();
    // childAt respects the mask but skips hidden children, hence the show before it. (50, 31) is
    // the centre of 100 x 62. For (1, 1) the ellipse sum is (49/50)² + (30/31)², about 1.9, which
    // is above 1 and so outside.
    EXPECT_EQ(parent->childAt(20 + 50, 30 + 31), &b);
    EXPECT_NE(parent->childAt(20 + 1, 30 + 1), &b);
    EXPECT_FALSE(b.mask().contains(QPoint(1, 1)));
    EXPECT_TRUE(b.mask().contains(QPoint(50, 31)));
}

// One button is carried through the whole sequence, so each step starts from the state the step
// before left; reordering them changes what is expected. No sticky flag is passed: this button
// latches on every press.
TEST_F(ShapedButtonTest, StateTable)
{
    QPixmap m = RoundMask(QSize(40, 20));
    ShapedButton b(&normal, &click, &rollover, &m, 11, parent.get());
    parent->show();
    QSignalSpy spy(&b, &ShapedButton::buttonPressed);

    SendEnter(&b);
    EXPECT_EQ(b.currentPixmap(), &rollover);
    SendLeave(&b);
    EXPECT_EQ(b.currentPixmap(), &normal);

    QTest::mousePress(&b, Qt::LeftButton, {}, QPoint(20, 10));
    EXPECT_EQ(b.currentPixmap(), &click);
    EXPECT_TRUE(b.isPressed());
    // Checked before the release, which proves that the signal comes with the press. It is an
    // ASSERT because the next line reads the first emission.
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toInt(), 11);
    QTest::mouseRelease(&b, Qt::LeftButton, {}, QPoint(20, 10));
    EXPECT_EQ(b.currentPixmap(), &click) << "stays latched after the release";

    SendEnter(&b);
    SendLeave(&b);
    EXPECT_EQ(b.currentPixmap(), &click) << "pointer leaves a latched tab alone";

    // A click is a press and a release; only the press reports, so the count goes from 1 to 2.
    QTest::mouseClick(&b, Qt::LeftButton, {}, QPoint(20, 10));
    EXPECT_EQ(spy.count(), 2) << "a latched tab pressed again reports again";

    b.setPressed(false);
    EXPECT_FALSE(b.isPressed());
    EXPECT_EQ(b.currentPixmap(), &normal);
    // Releasing an unlatched button again must leave it as it is.
    b.setPressed(false);
    EXPECT_EQ(b.currentPixmap(), &normal);
    b.setPressed(true);
    EXPECT_TRUE(b.isPressed());
    EXPECT_EQ(b.currentPixmap(), &click);
    EXPECT_EQ(spy.count(), 2) << "setPressed emits nothing";
}

TEST_F(ShapedButtonTest, DisabledTabIgnoresPointer)
{
    QPixmap m = RoundMask(QSize(40, 20));
    ShapedButton b(&normal, &click, &rollover, &m, 12, parent.get());
    b.setEnabled(false);
    parent->show();
    QSignalSpy spy(&b, &ShapedButton::buttonPressed);
    SendEnter(&b);
    EXPECT_EQ(b.currentPixmap(), &normal);
    QTest::mouseClick(&b, Qt::LeftButton, {}, QPoint(20, 10));
    EXPECT_EQ(spy.count(), 0);
}

TEST_F(ShapedButtonTest, BareConstructorHasNoShape)
{
    ShapedButton b(parent.get());
    EXPECT_EQ(b.id(), -1);
    EXPECT_FALSE(b.isFlat());
    // In Qt an empty mask means that none is set and the whole rectangle counts, not that nothing
    // can be hit.
    EXPECT_TRUE(b.mask().isEmpty());
    EXPECT_EQ(b.currentPixmap(), nullptr);
}

}  // namespace

namespace {

TEST(ShapedButtonSkin, TabOutlineFromTheCompiledMask)
{
    EnsureSkin();
    // Declared before the tab and so destroyed after it: the tab detaches itself first, and the
    // parent does not try to delete an object that lives on the stack.
    QWidget parent;
    parent.resize(300, 300);
    QPixmap n(QStringLiteral(":/Images/RaidST_normal.bmp")), c(QStringLiteral(":/Images/RaidST_click.bmp")),
        r(QStringLiteral(":/Images/RaidST_rollover.bmp")), m(QStringLiteral(":/Images/TabButton_mask.bmp"));
    ShapedButton tab(&n, &c, &r, &m, 10, &parent);
    tab.move(46, 118);
    parent.show();
    EXPECT_EQ(tab.size(), QSize(100, 62));
    EXPECT_EQ(parent.childAt(46 + 50, 118 + 31), &tab);
    EXPECT_NE(parent.childAt(46, 118), &tab) << "rounded corner is not part of the tab";
    // (99, 61) is the last pixel of a 100 x 62 picture, the corner opposite the one checked above.
    EXPECT_NE(parent.childAt(46 + 99, 118 + 61), &tab);
}

// Pictures left for their first use: the button keeps pointing at the same picture, which is
// decoded in place when a button first shows it.
TEST_F(SkinButtonTest, DeferredPicturesAreDecodedInPlaceWhenFirstShown)
{
    const QString clickPath = QStringLiteral(":/Images/button_click.bmp");
    const QString rolloverPath = QStringLiteral(":/Images/button_rollover.bmp");
    QPixmap lateClick;
    QPixmap lateRollover;
    // Links the path to the address of the pixmap, which stays null until it is needed; the
    // variable must therefore stay where it is while it is deferred.
    skin::DeferPicture(&lateClick, clickPath);
    skin::DeferPicture(&lateRollover, rolloverPath);
    SkinButton b(&normal, &lateClick, &lateRollover, QString(), 7, false, parent.get());
    b.resize(59, 20);
    parent->show();
    EXPECT_TRUE(lateRollover.isNull()) << "nothing decoded before the first use";

    SendEnter(&b);
    EXPECT_EQ(b.currentPixmap(), &lateRollover);
    // Entering only switches the pointer. grab() paints the button at once, and that paint is what
    // decodes the picture, without waiting for the event loop.
    b.grab();
    EXPECT_EQ(lateRollover.size(), QSize(59, 20));
    // Equal cache keys mean both pixmaps share the same data, so the picture was taken from the
    // shared table and not decoded a second time.
    EXPECT_EQ(lateRollover.cacheKey(), skin::SharedPicture(rolloverPath).cacheKey());
    EXPECT_TRUE(lateClick.isNull()) << "only the picture shown is decoded";

    QPixmap m = Solid(Qt::black, QSize(59, 20));
    ShapedButton tab(&normal, &lateClick, &lateRollover, &m, 10, parent.get());
    // Nothing is painted between this call and the checks, so the decoding must happen inside
    // setPressed. The skinned button above waits for its paint instead.
    tab.setPressed(true);
    EXPECT_EQ(tab.currentPixmap(), &lateClick);
    EXPECT_EQ(lateClick.size(), QSize(59, 20)) << "a tab decodes the picture it puts on its icon";

    // A picture forgotten before its first use stays untouched; null and unknown ones are no-ops.
    QPixmap dropped;
    skin::DeferPicture(&dropped, clickPath);
    skin::ForgetPicture(&dropped);
    skin::EnsurePicture(&dropped);
    EXPECT_TRUE(dropped.isNull());
    skin::EnsurePicture(nullptr);
    // This picture was not deferred, so it must keep its own 40 x 20 content.
    skin::EnsurePicture(&normal);
    EXPECT_EQ(normal.size(), QSize(40, 20));
}

}  // namespace
