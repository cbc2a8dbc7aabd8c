// The chart widget: what it paints (from an offscreen grab), what a press reports, and when a
// setter repaints.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainterPath>
#include <QSignalSpy>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>

#include "DiskChart.h"
#include "tests/support/open_watch.h"

namespace {

const QColor kBackground(Qt::white);

// A chart of 120 x 50 on a white background.
struct Chart {
    QWidget parent;
    DiskChart* chart;
    Chart() : chart(new DiskChart(kBackground, &parent))
    {
        parent.resize(200, 100);
        chart->setGeometry(0, 0, 120, 50);
    }
    QImage Shot() const { return chart->grab().toImage().convertToFormat(QImage::Format_RGB32); }
};

int CountColour(const QImage& img, const QRect& area, const QColor& colour, int tolerance = 40)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = img.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) +
                    std::abs(c.blue() - colour.blue()) <=
                tolerance)
                ++n;
        }
    return n;
}

bool IsBackground(const QColor& c)
{
    return c.red() > 245 && c.green() > 245 && c.blue() > 245;
}

}  // namespace

TEST(DiskChart, ANewChartPaintsTheDefaultRectangleOnItsBackground)
{
    Chart t;
    const QImage img = t.Shot();
    // Inside the 100 x 40 rectangle: a blue Dense5 hatch, part blue and part background.
    const QRect inside(10, 10, 80, 20);
    const int blue = CountColour(img, inside, QColor(Qt::blue));
    EXPECT_GT(blue, 80 * 20 / 10);
    EXPECT_LT(blue, 80 * 20 * 9 / 10);
    // The border: dark slate blue on the left edge and bottom edge of the rectangle.
    const QColor border(QStringLiteral("darkslateblue"));
    EXPECT_GE(CountColour(img, QRect(0, 5, 2, 30), border, 60), 30);
    EXPECT_GT(CountColour(img, QRect(5, 38, 90, 3), border, 60), 90);
    // Outside the rectangle only the background.
    EXPECT_EQ(CountColour(img, QRect(102, 0, 18, 50), kBackground, 5), 18 * 50);
    EXPECT_EQ(CountColour(img, QRect(0, 42, 120, 8), kBackground, 5), 120 * 8);
    EXPECT_EQ(t.chart->textMode(), DiskChart::TextNone);
    EXPECT_EQ(t.chart->portId(), -1);
    EXPECT_EQ(t.chart->lineNumber, -1);
}

TEST(DiskChart, PieSegmentsTakeTheirOwnBrushesAndTheCountIsCutToThree)
{
    Chart t;
    t.chart->setShape(DiskChart::ShapePie, QRect(QPoint(0, 0), QPoint(99, 49)), false);
    t.chart->setBorder(0, Qt::NoPen, false);
    const int start[5] = {0, 120, 240, 0, 0};
    const int span[5] = {120, 120, 120, 10, 10};
    const QBrush brushes[5] = {QBrush(Qt::red), QBrush(Qt::green), QBrush(Qt::blue), QBrush(Qt::black),
                               QBrush(Qt::black)};
    t.chart->setPieSegments(start, span, brushes, 5, false);
    EXPECT_EQ(t.chart->pieCount(), 3);
    const QImage img = t.Shot();
    // Centre (50, 25); 0 degrees at three o'clock, counter-clockwise (y grows downwards).
    EXPECT_EQ(img.pixelColor(62, 15), QColor(Qt::red));    // 60 degrees
    EXPECT_EQ(img.pixelColor(30, 25), QColor(Qt::green));  // 180 degrees
    EXPECT_EQ(img.pixelColor(62, 35), QColor(Qt::blue));   // 300 degrees
    EXPECT_EQ(CountColour(img, img.rect(), QColor(Qt::black), 5), 0);
    // The fill brush is not used by pies.
    t.chart->setBrush(QBrush(Qt::yellow), false);
    EXPECT_EQ(CountColour(t.Shot(), img.rect(), QColor(Qt::yellow), 5), 0);

    // No segment: only the background (and the text) is drawn.
    t.chart->setPieSegments(start, span, brushes, 0, false);
    EXPECT_EQ(t.chart->pieCount(), 0);
    EXPECT_EQ(CountColour(t.Shot(), img.rect(), kBackground, 5), 120 * 50);
}

TEST(DiskChart, TextIsDrawnInTheBorderColourAlsoWithoutAShape)
{
    Chart t;
    t.chart->setShape(5, QRect(0, 0, 120, 50), false);
    t.chart->setText(QStringLiteral("WWWW"), false);
    QImage img = t.Shot();
    const QColor border(QStringLiteral("darkslateblue"));
    EXPECT_GT(CountColour(img, QRect(30, 10, 60, 30), border, 90), 5);
    EXPECT_EQ(CountColour(img, QRect(0, 0, 120, 5), kBackground, 5), 120 * 5);  // no shape outline

    t.chart->setShape(-1, QRect(0, 0, 120, 50), false);
    t.chart->setBorderColor(Qt::red, false);
    img = t.Shot();
    EXPECT_GT(CountColour(img, QRect(30, 10, 60, 30), QColor(Qt::red), 90), 5);
    EXPECT_EQ(CountColour(img, QRect(30, 10, 60, 30), border, 40), 0);
}

TEST(DiskChart, TheIconSitsAtThreeThreeAndNeedsAText)
{
    Chart t;
    QPixmap icon(10, 10);
    icon.fill(Qt::red);
    t.chart->setShape(5, QRect(QPoint(40, 20), QPoint(119, 49)), false);
    t.chart->setIconText(icon, QString(), false);
    EXPECT_EQ(CountColour(t.Shot(), QRect(0, 0, 120, 50), QColor(Qt::red), 5), 0);

    t.chart->setIconText(icon, QStringLiteral("x"), false);
    QImage img = t.Shot();
    EXPECT_EQ(img.pixelColor(3, 3), QColor(Qt::red));
    EXPECT_EQ(img.pixelColor(12, 12), QColor(Qt::red));
    EXPECT_TRUE(IsBackground(img.pixelColor(14, 14)));
    EXPECT_EQ(t.chart->textMode(), DiskChart::TextIcon);

    // setText keeps the icon stored but no longer draws it.
    t.chart->setText(QStringLiteral("x"), false);
    EXPECT_EQ(CountColour(t.Shot(), QRect(0, 0, 120, 50), QColor(Qt::red), 5), 0);
    EXPECT_FALSE(t.chart->icon().isNull());
    EXPECT_EQ(t.chart->textMode(), DiskChart::TextOnly);
}

TEST(DiskChart, EllipseAndBorderFollowTheirSetters)
{
    Chart t;
    t.chart->setShape(DiskChart::ShapeEllipse, QRect(QPoint(0, 0), QPoint(99, 49)), false);
    t.chart->setBrush(QBrush(Qt::green), false);
    t.chart->setBorder(4, Qt::SolidLine, false);
    t.chart->setBorderColor(Qt::black, false);
    const QImage img = t.Shot();
    EXPECT_EQ(img.pixelColor(50, 25), QColor(Qt::green));
    EXPECT_TRUE(IsBackground(img.pixelColor(3, 3)));  // corner outside the ellipse
    EXPECT_GT(CountColour(img, QRect(0, 20, 4, 10), QColor(Qt::black), 60), 5);
}

namespace {
// Counts the presses that reach it.
class PressCounter : public QWidget {
public:
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
};

void Send(QWidget* w, QEvent::Type type)
{
    const QPointF pos(10, 10);
    QMouseEvent e(type, pos, w->mapToGlobal(pos), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}
}  // namespace

TEST(DiskChart, PressesAreReportedOnlyWhenClickableAndNeverReachTheParent)
{
    PressCounter parent;
    parent.resize(200, 100);
    auto* chart = new DiskChart(kBackground, &parent);
    chart->setGeometry(0, 0, 100, 40);
    QSignalSpy spy(chart, &DiskChart::MouseDoubleClicked);

    chart->setClickable(true, 7);
    EXPECT_EQ(chart->cursor().shape(), Qt::PointingHandCursor);
    chart->setClickable(false, 4);
    EXPECT_EQ(chart->portId(), 4);
    EXPECT_NE(chart->cursor().shape(), Qt::PointingHandCursor);
    Send(chart, QEvent::MouseButtonPress);
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(parent.presses, 0);

    // Another cursor a caller set stays when the chart is made unclickable.
    chart->setCursor(Qt::CrossCursor);
    chart->setClickable(false, 4);
    EXPECT_EQ(chart->cursor().shape(), Qt::CrossCursor);

    chart->setClickable(true, 4);
    Send(chart, QEvent::MouseButtonPress);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toInt(), 4);
    // A double click is a press and then a double-click event: two reports.
    Send(chart, QEvent::MouseButtonPress);
    Send(chart, QEvent::MouseButtonDblClick);
    EXPECT_EQ(spy.count(), 3);
    EXPECT_EQ(parent.presses, 0);
}

namespace {
class PaintCounter : public DiskChart {
public:
    using DiskChart::DiskChart;
    int paints = 0;

protected:
    void paintEvent(QPaintEvent* e) override
    {
        ++paints;
        DiskChart::paintEvent(e);
    }
};
}  // namespace

TEST(DiskChart, ASetterRepaintsOnlyWhenAskedAndOnlyWhenShown)
{
    QWidget parent;
    parent.resize(200, 100);
    auto* chart = new PaintCounter(kBackground, &parent);
    chart->setGeometry(0, 0, 100, 40);
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    QApplication::processEvents();
    const int base = chart->paints;

    chart->setBrush(QBrush(Qt::red), false);
    chart->setText(QStringLiteral("a"), false);
    QApplication::processEvents();
    EXPECT_EQ(chart->paints, base);

    chart->setBrush(QBrush(Qt::green), true);
    QApplication::processEvents();
    EXPECT_EQ(chart->paints, base + 1);

    chart->setVisible(false);
    QApplication::processEvents();
    const int hidden = chart->paints;
    chart->setText(QStringLiteral("b"), true);
    QApplication::processEvents();
    EXPECT_EQ(chart->paints, hidden);
}

TEST(DiskChart, APathIsDrawnWithPenAndBrush)
{
    Chart t;
    QPainterPath path;
    path.addRect(20, 10, 40, 20);
    t.chart->setPath(path, false);
    t.chart->setShape(DiskChart::ShapePath, QRect(), false);
    t.chart->setBrush(QBrush(Qt::green), false);
    const QImage img = t.Shot();
    EXPECT_EQ(img.pixelColor(40, 20), QColor(Qt::green));
    EXPECT_TRUE(IsBackground(img.pixelColor(80, 20)));
}

// A tip names volumes and disks as the controller reports them: a name that looks like markup
// (bold, a picture of a file) is shown as the text it is and loads nothing, where a label of the
// toolkit's own guess would take it for rich text and open the file (the control).
TEST(DiskChart, ATipShowsItsTextAsText)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString picture = dir.path() + QStringLiteral("/picture.png");
    QImage(4, 4, QImage::Format_RGB32).save(picture);
    const QString name = QStringLiteral("<b>Vol</b><img src=\"%1\">\n(M1) 75.00 GB").arg(picture);
    Chart c;
    c.parent.show();
    c.chart->setToolTipText(name);
    EXPECT_EQ(c.chart->toolTip(), name);
    OpenWatch watch(picture);
    ASSERT_TRUE(watch.ok());
    QHelpEvent tip(QEvent::ToolTip, QPoint(5, 5), c.chart->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(c.chart, &tip);
    QApplication::processEvents();
    EXPECT_EQ(QToolTip::text(), DiskChart::TipMarkup(name));
    EXPECT_TRUE(QToolTip::text().contains(QStringLiteral("&lt;img"))) << QToolTip::text().toStdString();
    EXPECT_FALSE(watch.opened()) << "the tip loaded the picture its text names";
    QToolTip::hideText();

    QLabel guess(name);
    (void)guess.sizeHint();
    EXPECT_TRUE(watch.opened()) << "the control label did not take the name for rich text";
}
