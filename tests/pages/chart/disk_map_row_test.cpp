// The shared disk-map row: geometry, brushes, borders, texts and tooltips of the existing layout,
// on the information page's origin (y 144) and the basic configuration page's (y 130).
#include <gtest/gtest.h>

#include <QLinearGradient>
#include <QWidget>

#include <array>
#include <climits>
#include <functional>
#include <memory>

#include "DiskChart.h"
#include "DiskMapRow.h"
#include "VXRaidDefs.h"
#include "disk_map_records.h"
#include "quillon_resources.h"

using namespace diskmap;
using namespace diskmap_test;

namespace {

// A page that is never shown with the chart table laid over it. The charts are children of the
// page, so Qt deletes them with it and the array holds plain pointers that nothing here frees.
struct Grid {
    QWidget page;
    std::array<DiskChart*, kGridCharts> charts{};
    Grid()
    {
        // The icon checks load pixmaps from resource paths. Where a path does not resolve the
        // pixmap is null, and two null images compare equal, so those checks would prove nothing
        // without the resources.
        InitQuillonResources();
        page.resize(620, 455);
        for (auto& c : charts) {
            c = new DiskChart(QColor(Qt::white), &page);
            // A child of an unshown parent counts as visible to it until it is hidden explicitly.
            // Without this call the visible count would include charts that no drawing call had
            // touched.
            c->setVisible(false);
        }
    }
    // Five charts belong to a port: column 0 is the disk box, columns 1 to 4 are parts of its bar.
    // Port 3, column 1 is index 16. The index is not checked, so callers keep to ports and columns
    // inside the grid.
    DiskChart* at(int port, int column) const { return charts[port * 5 + column]; }
    DiskChart* const* data() const { return charts.data(); }
    // Asks for visibility relative to the page, because isVisible() would be false for a chart
    // whose window was never shown.
    int visibleCount() const
    {
        int n = 0;
        for (DiskChart* c : charts)
            n += c->isVisibleTo(&page) ? 1 : 0;
        return n;
    }
};

bool Shown(const Grid& g, int port, int column)
{
    return g.at(port, column)->isVisibleTo(&g.page);
}

// Gives the colour of the first gradient stop. A brush without a gradient yields an invalid
// colour, so a comparison with a real colour fails instead of dereferencing null.
QColor GradientTop(const QBrush& b)
{
    const QGradient* g = b.gradient();
    return g != nullptr && !g->stops().isEmpty() ? g->stops().first().second : QColor();
}

}  // namespace

// Rows are packed while charts stay bound to ports: the disks on ports 1 and 3 take rows 0 and 1,
// but are drawn with the charts of ports 1 and 3.
TEST(DiskMapRow, FreeDisksFillRowsFromTheOriginWithTheChartsOfTheirPorts)
{
    Grid g;
    KRC5X_CONTROLLER_INFO c{};
    AddDisk(c, 1, 2400, "  MODEL ONE  ");
    AddDisk(c, 3, 29800);
    c.disks[3].portState = kPortStateActive;
    // The return value is the number of rows drawn. The zeroed ports in between take no row and
    // leave no gap.
    EXPECT_EQ(DrawExistingRows(g.data(), c, kInfoPageRows, RowStyle{false, true}), 2);
    // A free disk shows two charts, its box and one part over the whole bar, so two disks make 4.
    EXPECT_EQ(g.visibleCount(), 4);

    EXPECT_EQ(g.at(1, 0)->geometry(), QRect(180, 144, 100, 40));
    // QRect built from two points includes both corners, so (99, 39) stands for the full 100 by 40
    // chart in its own coordinates.
    EXPECT_EQ(g.at(1, 0)->drawingRect(), QRect(QPoint(0, 0), QPoint(99, 39)));
    // Capacities count in units of 1/32 GB: 2400 / 32 = 75.00. The disk number is the port plus
    // one.
    EXPECT_EQ(g.at(1, 0)->text(), QStringLiteral("Disk2\n75.00 GB"));
    // The blanks around the model are trimmed, and the model appears in the tooltip but not in the
    // box.
    EXPECT_EQ(g.at(1, 0)->toolTip(), QStringLiteral("Disk2\nMODEL ONE\n75.00 GB"));
    EXPECT_EQ(g.at(1, 0)->borderColor(), QColor(Qt::white));
    EXPECT_EQ(g.at(1, 0)->textMode(), DiskChart::TextIcon);
    // QPixmap has no equality operator, so both sides are compared as images.
    EXPECT_EQ(g.at(1, 0)->icon().toImage(), QPixmap(QStringLiteral(":/Images/NormalDisk.png")).toImage());
    EXPECT_EQ(GradientTop(g.at(1, 0)->fillBrush()), QColor(QStringLiteral("#616161")));

    EXPECT_EQ(g.at(1, 1)->geometry(), QRect(285, 144, 294, 40));
    EXPECT_EQ(g.at(1, 1)->drawingRect(), QRect(QPoint(0, 0), QPoint(293, 39)));
    EXPECT_EQ(g.at(1, 1)->fillBrush().style(), Qt::Dense3Pattern);
    EXPECT_EQ(g.at(1, 1)->fillBrush().color(), QColor(QStringLiteral("yellowgreen")));
    EXPECT_EQ(g.at(1, 1)->text(), QStringLiteral("Unused\n75.00 GB"));
    EXPECT_EQ(g.at(1, 1)->toolTip(), QStringLiteral("Unused\n75.00 GB"));

    // The port in state 4 is the second row.
    EXPECT_EQ(g.at(3, 0)->geometry(), QRect(180, 189, 100, 40));
    // The second row lies 45 pixels below the first: 144 + 45 = 189.
    EXPECT_EQ(g.at(3, 1)->geometry(), QRect(285, 189, 294, 40));
    EXPECT_EQ(g.at(3, 1)->text(), QStringLiteral("Unused\n931.25 GB"));
    EXPECT_FALSE(Shown(g, 0, 0));
    EXPECT_FALSE(Shown(g, 2, 0));

    // Five disks on the basic page: the last row ends at y 130 + 4 * 45 + 39.
    Grid b;
    KRC5X_CONTROLLER_INFO five{};
    for (uint8_t p = 0; p < 5; ++p)
        AddDisk(five, p, 3200);
    EXPECT_EQ(DrawExistingRows(b.data(), five, kBasicPageRows, RowStyle{}), 5);
    EXPECT_EQ(b.at(4, 1)->geometry(), QRect(285, 310, 294, 40));
    EXPECT_EQ(b.at(0, 0)->geometry().top(), 130);
}

// The bad mark follows the disk, not the volume: member 0 and the free space of its disk carry it,
// while member 1 of the same volume on a good disk does not.
TEST(DiskMapRow, ABadDiskTakesTheBadFormsInEveryPart)
{
    Grid g;
    KRC5X_CONTROLLER_INFO c{};
    // Disks are added before volumes and spares, because AddDisk sets the port back to the free
    // state and would undo what the other builders wrote.
    AddDisk(c, 0, 2400, "M", 3);
    AddDisk(c, 1, 2400, "M");
    AddDisk(c, 2, 2400, "M", 1);
    AddVolume(c, 0, "Mirror", 1, 2, {{0, 0, 0, 96}, {1, 0, 0, 96}});
    // Comes after AddVolume, since it copies that volume's name and tag. The slot gets
    // kSpareVolumeIndex instead of the volume's own index, so the P2 and the colour expected below
    // have to be found through the copied texts.
    AddSpare(c, 2, 0, 0, 0, 96);
    DrawExistingRows(g.data(), c, kInfoPageRows, RowStyle{});
    EXPECT_EQ(g.at(0, 0)->icon().toImage(), QPixmap(QStringLiteral(":/Images/AbnormalDisk.png")).toImage());
    EXPECT_EQ(g.at(0, 0)->toolTip(), QStringLiteral("Disk1 (Bad)\nM\n75.00 GB"));
    EXPECT_EQ(g.at(0, 1)->text(), QStringLiteral("M0(P2)(B)\n3.00 GB"));
    EXPECT_EQ(g.at(0, 1)->toolTip(), QStringLiteral("Mirror(P2)\n(M0) 3.00 GB\nBad"));
    // What the member leaves free is 2400 - 96 = 2304 units, or 72.00 GB. The label has a short
    // (B), the tooltip a line of its own.
    EXPECT_EQ(g.at(0, 4)->text(), QStringLiteral("Unused(B)\n72.00 GB"));
    EXPECT_EQ(g.at(0, 4)->toolTip(), QStringLiteral("Unused\n72.00 GB\nBad"));
    EXPECT_EQ(g.at(1, 1)->text(), QStringLiteral("M1(P2)\n3.00 GB"));
    EXPECT_EQ(g.at(1, 1)->toolTip(), QStringLiteral("Mirror(P2)\n(M1) 3.00 GB"));
    EXPECT_EQ(g.at(2, 1)->text(), QStringLiteral("Spare(P2)(B)\n3.00 GB"));
    EXPECT_EQ(g.at(2, 1)->toolTip(), QStringLiteral("Mirror(P2)\n(Spare) 3.00 GB\nBad"));
    EXPECT_EQ(GradientTop(g.at(2, 1)->fillBrush()), g_RaidColors[0]);
}

// One region row per case: what the bar shows, column by column.
struct BarCase {
    // Also becomes the suffix of the test's name, so it must be unique and made of characters
    // googletest accepts there.
    const char* name;
    std::function<void(KRC5X_CONTROLLER_INFO&)> build;
    uint8_t port;
    // Expected x and width per column 1..4 (width -1: hidden), and the texts of columns 1..4.
    std::array<int, 4> x;
    // A width of 0 differs from -1: the chart is shown and has its text, but takes no pixels.
    std::array<int, 4> w;
    std::array<const char*, 4> text;
    const char* boxText;
};

class DiskMapBar : public ::testing::TestWithParam<BarCase> {};

// Builds the records of one case, draws only its port as row 0, and compares each bar column with
// the table. Column 3 can lie left of column 2, so the positions are listed instead of being
// summed up from the order of the columns.
TEST_P(DiskMapBar, PartsLieSideBySideFromTheBarStart)
{
    const BarCase& k = GetParam();
    Grid g;
    KRC5X_CONTROLLER_INFO c{};
    k.build(c);
    ASSERT_TRUE(DrawExistingRow(g.data(), c, k.port, 0, kInfoPageRows, RowStyle{false, true}));
    EXPECT_EQ(g.at(k.port, 0)->text(), QString::fromUtf8(k.boxText));
    int sum = 0;
    for (int col = 1; col <= 4; ++col) {
        DiskChart* chart = g.at(k.port, col);
        const int i = col - 1;
        if (k.w[i] < 0) {
            EXPECT_FALSE(chart->isVisibleTo(&g.page)) << "column " << col;
            continue;
        }
        EXPECT_TRUE(chart->isVisibleTo(&g.page)) << "column " << col;
        EXPECT_EQ(chart->geometry(), QRect(k.x[i], 144, k.w[i], 40)) << "column " << col;
        EXPECT_EQ(chart->drawingRect(), QRect(QPoint(0, 0), QPoint(k.w[i] - 1, 39))) << "column " << col;
        EXPECT_EQ(chart->text(), QString::fromUtf8(k.text[i])) << "column " << col;
        if (k.w[i] > 0) {
            // Checks the table's own number, which the geometry check above has already tied to
            // the chart. It keeps new cases from listing a part narrower than 52 pixels.
            EXPECT_GE(k.w[i], 52) << "column " << col;
        }
        sum += k.w[i];
    }
    // The parts fill the bar's 294 pixels exactly, with rounding losses given to one of them, or
    // nothing is laid out and the widths are all zero.
    EXPECT_TRUE(sum == 294 || sum == 0) << sum;
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, DiskMapBar,
    ::testing::Values(
        BarCase{"SlotAOnlySmallerThanTheDisk",
                [](KRC5X_CONTROLLER_INFO& c) {
                    // 96 of 160 units give 96 * 294 / 160 = 176.4, cut to 176. The tail takes the
                    // rest, 118, and starts at 285 + 176 = 461.
                    AddDisk(c, 0, 160);
                    AddDisk(c, 1, 160);
                    AddVolume(c, 0, "R0", 0, 1, {{0, 0, 0, 96}, {1, 0, 0, 96}});
                },
                0, {285, 0, 0, 461}, {176, -1, -1, 118}, {"M0(P1)\n3.00 GB", "", "", "Unused\n2.00 GB"},
                "Disk1\n5.00 GB"},
        BarCase{"SlotALeavesOneUnit",
                [](KRC5X_CONTROLLER_INFO& c) {
                    // One unit is left over, and it gets no part of its own: the member takes the
                    // whole bar, while the box still shows 97 / 32 = 3.03 GB.
                    AddDisk(c, 0, 97);
                    AddDisk(c, 1, 97);
                    AddVolume(c, 0, "R0", 0, 1, {{0, 0, 0, 96}, {1, 0, 0, 96}});
                },
                0, {285, 0, 0, 0}, {294, -1, -1, -1}, {"M0(P1)\n3.00 GB", "", "", ""}, "Disk1\n3.03 GB"},
        BarCase{"BothSlotsWithGapAndTail",
                [](KRC5X_CONTROLLER_INFO& c) {
                    // Each quarter is 73.5 pixels, cut to 73, and slot B takes the remainder: 294
                    // - 3 * 73 = 75. From left to right the columns are 1, 3, 2, 4, with the gap
                    // between the slots in column 3.
                    AddDisk(c, 0, 640);
                    AddDisk(c, 1, 640);
                    AddVolume(c, 0, "A", 0, 1, {{0, 0, 0, 160}, {1, 0, 0, 160}});
                    AddVolume(c, 1, "B", 1, 2, {{0, 1, 320, 160}, {1, 1, 320, 160}});
                },
                0, {285, 431, 506, 358}, {73, 75, 73, 73},
                {"M0(P1)\n5.00 GB", "M0(P2)\n5.00 GB", "Unused\n5.00 GB", "Unused\n5.00 GB"}, "Disk1\n20.00 GB"},
        BarCase{"SlotBOnlyAfterAGap",
                [](KRC5X_CONTROLLER_INFO& c) {
                    // With slot A empty, column 1 holds the gap in front of slot B. Nothing
                    // follows the region, 320 + 320 = 640, so column 3 stays hidden.
                    AddDisk(c, 0, 640);
                    AddDisk(c, 1, 640);
                    AddVolume(c, 1, "B", 1, 4, {{0, 1, 320, 320}, {1, 1, 320, 320}});
                },
                0, {285, 432, 0, 0}, {147, 147, -1, -1}, {"Unused\n10.00 GB", "M0(P4)\n10.00 GB", "", ""},
                "Disk1\n20.00 GB"},
        BarCase{"SlotBFromTheStartIsNotLaidOut",
                [](KRC5X_CONTROLLER_INFO& c) {
                    // A lone slot B that starts at 0 has no gap before it. Its three charts appear
                    // with their texts but with zero width at the bar's start, and the space
                    // behind the region is in column 3, not 4.
                    AddDisk(c, 0, 640);
                    AddDisk(c, 1, 640);
                    AddVolume(c, 1, "B", 1, 4, {{0, 1, 0, 320}, {1, 1, 0, 320}});
                },
                0, {285, 285, 285, 0}, {0, 0, 0, -1}, {"Unused\n0.00 GB", "M0(P4)\n10.00 GB", "Unused\n10.00 GB", ""},
                "Disk1\n20.00 GB"},
        BarCase{"FullCapacityFlagClearTakesTheLastUnit",
                [](KRC5X_CONTROLLER_INFO& c) {
                    // With the flag clear the disk counts as 29799 units, which the box shows as
                    // 931.22 GB. The tail is 29799 - 14912 = 14887 units, or 465.22 GB.
                    AddDisk(c, 0, 29800);
                    AddDisk(c, 1, 29800);
                    AddVolume(c, 0, "R1", 1, 1, {{0, 0, 0, 14912}, {1, 0, 0, 14912}}, 0, false);
                },
                0, {285, 0, 0, 432}, {147, -1, -1, 147}, {"M0(P1)\n466.00 GB", "", "", "Unused\n465.22 GB"},
                "Disk1\n931.22 GB"},
        BarCase{"CapacityZeroLaysNothingOut",
                [](KRC5X_CONTROLLER_INFO& c) {
                    // A capacity of zero cannot serve as the divisor for the widths, so both parts
                    // stay at width 0, and the free space reads 0.00 instead of going negative.
                    AddDisk(c, 0, 0);
                    AddDisk(c, 1, 0);
                    AddVolume(c, 0, "R0", 0, 1, {{0, 0, 0, 96}, {1, 0, 0, 96}});
                },
                0, {285, 0, 0, 285}, {0, -1, -1, 0}, {"M0(P1)\n3.00 GB", "", "", "Unused\n0.00 GB"}, "Disk1\n0.00 GB"},
        BarCase{"LoneSpareInSlotA",
                [](KRC5X_CONTROLLER_INFO& c) {
                    // Volume slot 9 is outside the records, so the spare gets a name that no
                    // volume has. Its label then has no port number, but its region is laid out
                    // like a member's.
                    AddDisk(c, 2, 320);
                    AddSpare(c, 2, 0, 9, 0, 160, "Vanished");
                },
                2, {285, 0, 0, 432}, {147, -1, -1, 147}, {"Spare\n5.00 GB", "", "", "Unused\n5.00 GB"},
                "Disk3\n10.00 GB"}),
    [](const ::testing::TestParamInfo<BarCase>& p) { return std::string(p.param.name); });

TEST(DiskMapRow, DisksWhoseSlotsDoNotCountAreFreeRows)
{
    Grid g;
    KRC5X_CONTROLLER_INFO c{};
    // A one-disk volume (in-use 0x81) on port 0.
    AddDisk(c, 0, 2400);
    AddVolume(c, 0, "Single", 0, 1, {{0, 0, 0, 2400}});
    // Overrides the in-use value that AddVolume wrote, so it has to follow that call. The disk
    // still says it is in a volume, yet it is drawn as free.
    c.volumes[0].inUse = kVolumeSingleDisk;
    // A slot naming a volume index and member index outside the records on port 1.
    AddDisk(c, 1, 2400);
    c.disks[1].portState = kPortStateInVolume;
    c.disks[1].slotAKind = 1;
    // Neither index may be used to read the volume records before its range is checked. The slot
    // is then ignored and the disk gets the full free bar.
    c.disks[1].slotAVolume = 9;
    c.disks[1].slotAMember = 200;
    EXPECT_EQ(DrawExistingRows(g.data(), c, kInfoPageRows, RowStyle{}), 2);
    for (uint8_t p : {0, 1}) {
        EXPECT_EQ(g.at(p, 1)->geometry().width(), 294);
        EXPECT_EQ(g.at(p, 1)->text(), QStringLiteral("Unused\n75.00 GB"));
        EXPECT_FALSE(Shown(g, p, 2));
        EXPECT_FALSE(Shown(g, p, 4));
    }
    // A port beyond the grid and a null chart table are both refused with false, and nothing is
    // drawn.
    EXPECT_FALSE(DrawExistingRow(g.data(), c, 5, 0, kInfoPageRows, RowStyle{}));
    EXPECT_FALSE(DrawExistingRow(nullptr, c, 0, 0, kInfoPageRows, RowStyle{}));
}

// The first style flag chooses hatching over the gradient, the second decides whether columns 1
// and 2 get a border. Two grids with the same starting frame show what each style changes and what
// it leaves.
TEST(DiskMapRow, StyleHatchesForDeletionAndSetsTheBorderOfColumnsOneAndTwoOnlyWhenAsked)
{
    KRC5X_CONTROLLER_INFO c{};
    AddDisk(c, 0, 640);
    AddDisk(c, 1, 640);
    AddVolume(c, 0, "A", 0, 1, {{0, 0, 0, 160}, {1, 0, 0, 160}});
    AddVolume(c, 1, "B", 1, 2, {{0, 1, 320, 160}, {1, 1, 320, 160}});
    AddDisk(c, 2, 640);
    // Slot 7 names no volume, so this spare is an orphan called Old, placed in slot B behind a gap
    // of 320 units.
    AddSpare(c, 2, 1, 7, 320, 160, "Old");

    // Another view left a dark red dash-dot frame on the parts.
    auto frame = [](Grid& g) {
        // A frame that differs from the drawn one in colour, width and pen style, so that an
        // untouched border can be told from one that was set again.
        for (DiskChart* chart : g.charts) {
            chart->setBorderColor(QColor(QStringLiteral("darkred")), false);
            chart->setBorder(3, Qt::DashDotLine, false);
        }
    };
    Grid basic;
    frame(basic);
    DrawExistingRows(basic.data(), c, kBasicPageRows, RowStyle{true, false});
    for (int col : {1, 2}) {
        EXPECT_EQ(basic.at(0, col)->fillBrush().style(), Qt::DiagCrossPattern);
        EXPECT_EQ(basic.at(0, col)->penStyle(), Qt::DashDotLine);
        EXPECT_EQ(basic.at(0, col)->geometry().top(), 130);
    }
    // A hatch brush carries the plain volume colour, chosen by volume slot: slot 0 in column 1,
    // slot 1 in column 2.
    EXPECT_EQ(basic.at(0, 1)->fillBrush().color(), g_RaidColors[0]);
    EXPECT_EQ(basic.at(0, 2)->fillBrush().color(), g_RaidColors[1]);
    // Free parts are not hatched; a spare whose volume is gone is slate grey and hatched too.
    EXPECT_EQ(basic.at(0, 4)->fillBrush().style(), Qt::Dense3Pattern);
    EXPECT_EQ(basic.at(2, 2)->fillBrush().color(), g_RaidColors[5]);
    EXPECT_EQ(basic.at(2, 2)->fillBrush().style(), Qt::DiagCrossPattern);
    EXPECT_EQ(basic.at(2, 2)->text(), QStringLiteral("Spare\n5.00 GB"));
    EXPECT_EQ(basic.at(2, 2)->toolTip(), QStringLiteral("Old\n(Spare) 5.00 GB"));

    Grid info;
    frame(info);
    DrawExistingRows(info.data(), c, kInfoPageRows, RowStyle{false, true});
    for (int col : {1, 2}) {
        EXPECT_EQ(info.at(0, col)->borderColor(), QColor(QStringLiteral("darkslateblue")));
        EXPECT_EQ(info.at(0, col)->penWidth(), 2);
        EXPECT_EQ(info.at(0, col)->penStyle(), Qt::SolidLine);
        // Without hatching the volume parts are filled with a gradient, whose first stop is the
        // volume's colour.
        EXPECT_NE(info.at(0, col)->fillBrush().gradient(), nullptr);
    }
    EXPECT_EQ(GradientTop(info.at(0, 2)->fillBrush()), g_RaidColors[1]);
    // Columns 3 and 4 are never given a border.
    EXPECT_EQ(info.at(0, 3)->penStyle(), Qt::DashDotLine);
    EXPECT_EQ(info.at(0, 4)->penStyle(), Qt::DashDotLine);
    // The disk box keeps its pen and only turns white.
    EXPECT_EQ(info.at(0, 0)->borderColor(), QColor(Qt::white));
    // The width of 3 comes from the frame set at the start, so only the colour was changed.
    EXPECT_EQ(info.at(0, 0)->penWidth(), 3);
}

// Volume names and disk models come from the controller: a "%" in them is text, never a place.
TEST(DiskMapRow, NamesAndModelsWithPlacesAreShownAsTheyAre)
{
    // QString::arg fills the lowest-numbered place in the whole string. If a name were inserted
    // first and another arg call followed, the next value would land inside Data%1 instead of the
    // template.
    for (const QString& name : {QStringLiteral("Data%1"), QStringLiteral("%1%2%3%4%5"), QStringLiteral("%L2 %%3"),
                                QStringLiteral("100%")}) {
        SCOPED_TRACE(name.toStdString());
        struct Case {
            QString got;
            QString expected;
        };
        // The expected texts are joined with plus signs and never pass through arg, so they cannot
        // share the mistake they are meant to catch.
        const Case cases[] = {
            {MemberTexts(1, 2, name, 29800, false).toolTip, name + QStringLiteral("(P2)\n(M1) 931.25 GB")},
            {MemberTexts(1, 2, name, 29800, true).toolTip, name + QStringLiteral("(P2)\n(M1) 931.25 GB\nBad")},
            {SpareTexts(3, name, 96, false).toolTip, name + QStringLiteral("(P3)\n(Spare) 3.00 GB")},
            {SpareTexts(3, name, 96, true).toolTip, name + QStringLiteral("(P3)\n(Spare) 3.00 GB\nBad")},
            {SpareTexts(-1, name, 96, false).toolTip, name + QStringLiteral("\n(Spare) 3.00 GB")},
            {DiskBoxTexts(1, name, 96, false).toolTip, QStringLiteral("Disk2\n") + name + QStringLiteral("\n3.00 GB")},
            {DiskBoxTexts(1, name, 96, true).toolTip,
             QStringLiteral("Disk2 (Bad)\n") + name + QStringLiteral("\n3.00 GB")},
        };
        for (const Case& c : cases)
            EXPECT_EQ(c.got, c.expected);
    }
}

TEST(DiskMapRow, TextsOfTheSharedLabels)
{
    EXPECT_EQ(NewVolumeTexts(1, 29800).text, QStringLiteral("New Volume\n(M1) 931.25 GB"));
    EXPECT_EQ(NewVolumeTexts(1, 29800).toolTip, NewVolumeTexts(1, 29800).text);
    EXPECT_EQ(MemberTexts(1, 2, QStringLiteral("Vol"), 29800, false).text, QStringLiteral("M1(P2)\n931.25 GB"));
    // A port number of -1 means no volume was found, and the (P) part is left out of both text and
    // tooltip.
    EXPECT_EQ(SpareTexts(-1, QStringLiteral("Old"), 96, true).text, QStringLiteral("Spare(B)\n3.00 GB"));
    EXPECT_EQ(SpareTexts(-1, QStringLiteral("Old"), 96, true).toolTip, QStringLiteral("Old\n(Spare) 3.00 GB\nBad"));
    EXPECT_EQ(SpareTexts(3, QStringLiteral("Vol"), 96, false).toolTip, QStringLiteral("Vol(P3)\n(Spare) 3.00 GB"));
    // Indexes outside the volume slots, below or above, fall back to entry 5, the colour of a
    // spare whose volume is gone.
    EXPECT_EQ(VolumeColour(-1), g_RaidColors[5]);
    EXPECT_EQ(VolumeColour(6), g_RaidColors[5]);
    EXPECT_EQ(VolumeColour(4), g_RaidColors[4]);
    EXPECT_EQ(NewVolumeBrush().style(), Qt::Dense5Pattern);
    EXPECT_EQ(SelectedBorder().style, Qt::DashDotLine);
    // Negative input is clamped to 0 rather than wrapping to a huge unsigned count.
    EXPECT_EQ(BarUnits(-5), 0u);
    // The largest unsigned value is clamped to INT_MAX, as a plain conversion to int would turn it
    // into -1.
    EXPECT_EQ(BarValue(0xFFFFFFFFu), INT_MAX);
}
