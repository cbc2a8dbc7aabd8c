// The disk map of the information page: the volume view's rows and the disk views' pie and
// legend, including disks of capacity 0 and regions larger than their disk.
#include <QLabel>

#include "DiskChart.h"
#include "VXRaidDefs.h"
#include "info_page_fixture.h"

namespace {

using namespace infotest;

// Each port owns five consecutive charts in the grid, so port 2, column 1 is index 11. Column 0 is
// the disk box and the other columns hold the parts of the disk. The port picks the chart while
// the chart's geometry gives the row, so a disk keeps its charts wherever its row is drawn.
DiskChart* Chart(RaidDiskPage& page, int port, int column)
{
    return page.gridChart(port * 5 + column);
}

// isVisibleTo asks whether the widget would show if the page were shown, so the result does not
// depend on the page itself being on screen. isVisible would be false for each child of a hidden
// page.
bool Shown(RaidDiskPage& page, QWidget* w)
{
    return w->isVisibleTo(&page);
}

int VisibleGrid(RaidDiskPage& page)
{
    int n = 0;
    for (int i = 0; i < RaidDiskPage::kGridCharts; ++i)
        n += Shown(page, page.gridChart(i)) ? 1 : 0;
    return n;
}

// A brush without a gradient yields an invalid QColor, which equals no valid palette colour, so a
// comparison fails instead of dereferencing a null gradient.
QColor GradientTop(const QBrush& b)
{
    return b.gradient() != nullptr ? b.gradient()->stops().first().second : QColor();
}

class InfoMap : public InfoPageTest {
protected:
    // Publishes the controller before the page is made, so the page starts with this data, and
    // then selects the item with the given key. The check is EXPECT_TRUE because the ASSERT macros
    // return without a value and cannot be used in a function that returns a reference.
    RaidDiskPage& Show(const KRC5X_CONTROLLER_INFO& c, const QByteArray& key)
    {
        Publish({c});
        RaidDiskPage& page = MakePage();
        EXPECT_TRUE(Click(key));
        return page;
    }
};

TEST_F(InfoMap, VolumeViewDrawsMemberRowsInEntryOrderThenSpares)
{
    KRC5X_CONTROLLER_INFO c{};
    for (uint8_t p = 0; p < 4; ++p)
        AddDisk(c, p, 160);
    // The entries name ports 2, 1 and 0, the reverse of port order, so rows sorted by port would
    // fail the checks below. Each entry is port, slot (0 is A, 1 is B), start and size; sizes
    // count 32 to the GB, so 96 reads 3.00 GB and the disk's 160 is 5.00 GB.
    AddVolume(c, 0, "Mirror", 1, 3, {{2, 0, 0, 96}, {1, 0, 0, 96}, {0, 0, 0, 96}});
    c.volumes[0].members[1].present = 0;  // degraded: entry 1 absent
    c.disks[0].errorBits = 2;
    AddSpare(c, 3, 0, 0, 0, 96);
    RaidDiskPage& page = Show(c, K(2, 0, 0, 127, 127, 127));

    // Entry 0 on port 2 at y 144, entry 2 on port 0 at y 189, the spare on port 3 at y 234.
    EXPECT_EQ(Chart(page, 2, 0)->geometry(), QRect(180, 144, 100, 40));
    EXPECT_EQ(Chart(page, 0, 0)->geometry(), QRect(180, 189, 100, 40));
    EXPECT_EQ(Chart(page, 3, 0)->geometry(), QRect(180, 234, 100, 40));
    // The absent entry takes no row, and entry 2 moves up into its place at y 189.
    EXPECT_FALSE(Shown(page, Chart(page, 1, 0)));

    DiskChart* selected = Chart(page, 2, 1);
    // The parts of a disk share 294 pixels from x 285. This one takes 96/160 of them, 176.4 cut to
    // 176, and the free part begins at 285 + 176 = 461 with the remaining 118, so the row ends at
    // 579 without a gap.
    EXPECT_EQ(selected->geometry(), QRect(285, 144, 176, 40));
    EXPECT_EQ(selected->borderColor(), QColor(QStringLiteral("darkred")));
    EXPECT_EQ(selected->penWidth(), 3);
    EXPECT_EQ(selected->penStyle(), Qt::DashDotLine);
    EXPECT_EQ(GradientTop(selected->fillBrush()), g_RaidColors[0]);
    EXPECT_EQ(selected->text(), QStringLiteral("M0(P3)\n3.00 GB"));
    EXPECT_EQ(selected->toolTip(), QStringLiteral("Mirror(P3)\n(M0) 3.00 GB"));
    EXPECT_EQ(Chart(page, 2, 4)->geometry(), QRect(461, 144, 118, 40));
    EXPECT_EQ(Chart(page, 2, 4)->text(), QStringLiteral("Unused\n2.00 GB"));

    // The bad member's row carries the bad forms and the loop's entry index.
    EXPECT_EQ(Chart(page, 0, 1)->text(), QStringLiteral("M2(P3)(B)\n3.00 GB"));
    EXPECT_EQ(Chart(page, 0, 4)->toolTip(), QStringLiteral("Unused\n2.00 GB\nBad"));
    // The spare's part reads "Spare" with the volume's P number, in the volume's colour.
    EXPECT_EQ(Chart(page, 3, 1)->text(), QStringLiteral("Spare(P3)\n3.00 GB"));
    EXPECT_EQ(GradientTop(Chart(page, 3, 1)->fillBrush()), g_RaidColors[0]);
    EXPECT_EQ(Chart(page, 3, 1)->penStyle(), Qt::DashDotLine);
    EXPECT_FALSE(Shown(page, page.bigChart()));
    // Three rows (two members and the spare) with a disk box, a region and a free part each make
    // 9. The count also catches a stray chart that no check above names.
    EXPECT_EQ(VisibleGrid(page), 9);
}

TEST_F(InfoMap, VolumeViewSlotBMembersAndOtherRegions)
{
    KRC5X_CONTROLLER_INFO c{};
    for (uint8_t p = 0; p < 3; ++p)
        AddDisk(c, p, 640);
    AddVolume(c, 0, "First", 0, 1, {{0, 0, 0, 160}, {1, 0, 0, 160}});
    // Starts at 320 although slot A ends at 160, which leaves a gap of 160 (5.00 GB) between the
    // two regions of port 0.
    AddVolume(c, 1, "Second", 1, 2, {{0, 1, 320, 320}, {2, 1, 320, 320}});
    AddSpare(c, 2, 0, 7, 0, 160, "Gone");  // port 2 slot A: a spare of no volume
    RaidDiskPage& page = Show(c, K(2, 0, 1, 127, 127, 127));

    // Port 0: the other volume's part in column 1 with the plain border, the selected one in 2.
    EXPECT_EQ(Chart(page, 0, 1)->text(), QStringLiteral("M0(P1)\n5.00 GB"));
    EXPECT_EQ(Chart(page, 0, 1)->borderColor(), QColor(QStringLiteral("darkslateblue")));
    EXPECT_EQ(Chart(page, 0, 1)->penStyle(), Qt::SolidLine);
    EXPECT_EQ(GradientTop(Chart(page, 0, 1)->fillBrush()), g_RaidColors[0]);
    // Column 4 holds the gap between the slots, so column numbers do not follow the order from
    // left to right.
    EXPECT_EQ(Chart(page, 0, 4)->text(), QStringLiteral("Unused\n5.00 GB"));
    EXPECT_EQ(Chart(page, 0, 2)->text(), QStringLiteral("M0(P2)\n10.00 GB"));
    EXPECT_EQ(Chart(page, 0, 2)->penStyle(), Qt::DashDotLine);
    // Slot B runs from 320 to 640, the disk's capacity, so nothing is left over behind it.
    EXPECT_FALSE(Shown(page, Chart(page, 0, 3)));
    // Port 2: its slot-A spare of a lost volume in slate grey.
    EXPECT_EQ(Chart(page, 2, 0)->geometry().top(), 189);
    EXPECT_EQ(Chart(page, 2, 1)->text(), QStringLiteral("Spare\n5.00 GB"));
    EXPECT_EQ(Chart(page, 2, 1)->toolTip(), QStringLiteral("Gone\n(Spare) 5.00 GB"));
    EXPECT_EQ(GradientTop(Chart(page, 2, 1)->fillBrush()), g_RaidColors[5]);

    // Slot A empty: the free part before it in column 1 with the plain border.
    c.disks[0].slotAKind = kSlotKindEmpty;
    // The volume is emptied together with the slot that referred to it. The free space before slot
    // B is now one part of 320, which is 10.00 GB and half of the 294 pixels, 147; slot B follows
    // at 285 + 147 = 432.
    c.volumes[0].inUse = kVolumeEmpty;
    Publish({c});
    page.slotRefreshGUIData();
    EXPECT_EQ(Chart(page, 0, 1)->text(), QStringLiteral("Unused\n10.00 GB"));
    EXPECT_EQ(Chart(page, 0, 1)->geometry(), QRect(285, 144, 147, 40));
    EXPECT_EQ(Chart(page, 0, 1)->penStyle(), Qt::SolidLine);
    EXPECT_EQ(Chart(page, 0, 2)->geometry(), QRect(432, 144, 147, 40));
}

TEST_F(InfoMap, VolumeViewRowsOfMembersWhoseSlotDoesNotCountShowOnlyTheDiskBox)
{
    KRC5X_CONTROLLER_INFO c{};
    for (uint8_t p = 0; p < 5; ++p)
        AddDisk(c, p, 160);
    AddVolume(c, 0, "Five", 5, 1, {{0, 0, 0, 40}, {1, 0, 0, 40}, {2, 0, 0, 40}, {3, 0, 0, 40}, {4, 0, 0, 40}});
    // Only the volume's entry is changed; the disk's own slot A stays as AddVolume left it. The
    // two sides now disagree, and the row keeps its disk box but draws no region.
    c.volumes[0].members[1].memberKind = 1;  // names slot B, where port 1 has nothing
    RaidDiskPage& page = Show(c, K(2, 0, 0, 127, 127, 127));
    for (int j = 0; j < 5; ++j)
        EXPECT_EQ(Chart(page, j, 0)->geometry().top(), 144 + 45 * j) << j;
    EXPECT_FALSE(Shown(page, Chart(page, 1, 1)));
    EXPECT_FALSE(Shown(page, Chart(page, 1, 2)));
    EXPECT_TRUE(Shown(page, Chart(page, 4, 1)));

    // A member entry on a port the controller does not have gets no row.
    c.volumes[0].members[4].port = 9;
    Publish({c});
    // The same page is refreshed, so the row drawn for port 4 earlier has to be taken away, which
    // a newly made page would not show.
    page.slotRefreshGUIData();
    EXPECT_FALSE(Shown(page, Chart(page, 4, 0)));
}

struct PieCase {
    // Becomes the suffix of the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char* name;
    // Runs on a controller that already has disks of 160 on ports 0 and 1, and may replace or
    // change them.
    std::function<void(KRC5X_CONTROLLER_INFO&)> build;
    uint8_t port;
    int shape;
    // In whole degrees, and compared only when the shape is ShapePie; the ellipse cases leave it
    // empty.
    std::vector<std::pair<int, int>> pie;  // start, span
    // The expected texts in order from the top; the labels and colour boxes past its end must be
    // hidden.
    std::vector<const char*> legend;
};

// InfoMap is already a gtest fixture, so the parameter comes in through WithParamInterface;
// TestWithParam would bring in a second Test base.
class InfoPie : public InfoMap, public ::testing::WithParamInterface<PieCase> {};

TEST_P(InfoPie, BigChartAndLegend)
{
    const PieCase& k = GetParam();
    KRC5X_CONTROLLER_INFO c{};
    for (uint8_t p = 0; p < 2; ++p)
        AddDisk(c, p, 160);
    k.build(c);
    Publish({c});
    RaidDiskPage& page = MakePage();
    // The first disk item of the port, or (for a disk the tree does not list) its key pushed
    // through the selection handler.
    bool found = false;
    QTreeWidgetItemIterator it(page.tree());
    for (; *it != nullptr && !found; ++it) {
        const QByteArray key = (*it)->data(0, Qt::UserRole).toByteArray();
        // Kinds from 3 up are the disk items, and byte 5 of their key is the port. Controller and
        // volume items have smaller kinds and are passed over.
        if (key[0] >= 3 && static_cast<uint8_t>(key[5]) == k.port) {
            page.tree()->setCurrentItem(*it);
            found = true;
        }
    }
    if (!found) {
        page.tree()->currentItem()->setData(0, Qt::UserRole, K(6, 0, 0, 127, 0, k.port));
        // Rewriting the key does not move the selection, so the handler is called directly to read
        // the new key.
        page.slotUpdateData();
    }
    DiskChart* big = page.bigChart();
    ASSERT_TRUE(Shown(page, big));
    EXPECT_EQ(big->geometry(), QRect(190, 155, 190, 190));
    // QRect built from two points includes both corners, so this is 180 by 180, a margin of 5 on
    // each side of the 190 pixel chart.
    EXPECT_EQ(big->drawingRect(), QRect(QPoint(5, 5), QPoint(184, 184)));
    EXPECT_EQ(big->shapeKind(), k.shape);
    if (k.shape == DiskChart::ShapePie) {
        // Has to stop the test on a mismatch, because the loop indexes the expected list by the
        // chart's own count.
        ASSERT_EQ(big->pieCount(), static_cast<int>(k.pie.size()));
        int sum = 0;
        for (int i = 0; i < big->pieCount(); ++i) {
            EXPECT_EQ(big->pieStart(i), k.pie[i].first) << i;
            EXPECT_EQ(big->pieSpan(i), k.pie[i].second) << i;
            EXPECT_GE(big->pieSpan(i), 0);
            sum += big->pieSpan(i);
        }
        // Whatever the rounding of the single spans, the circle must close without a gap or an
        // overlap.
        EXPECT_EQ(sum, 360);
    }
    for (int i = 0; i < RaidDiskPage::kLegends; ++i) {
        const bool used = i < static_cast<int>(k.legend.size());
        EXPECT_EQ(Shown(page, page.legendLabel(i)), used) << i;
        EXPECT_EQ(Shown(page, page.legendChart(i)), used) << i;
        if (!used)
            continue;
        EXPECT_EQ(page.legendLabel(i)->text(), QString::fromUtf8(k.legend[i])) << i;
        EXPECT_EQ(page.legendChart(i)->geometry(), QRect(390, 160 + 20 * i, 15, 15));
        EXPECT_EQ(page.legendLabel(i)->geometry(), QRect(408, 158 + 20 * i, 170, 20));
    }
    EXPECT_EQ(VisibleGrid(page), 0);
}

// A span is size / capacity * 360: 96 of 160 gives 216 degrees and the rest 144. A part that fills
// the disk is drawn as a plain ellipse. In SlotBOnlyStartsAtZero the free 40 before the region and
// 40 behind it are added into one segment of 180 degrees, and the region is drawn from 0 rather
// than from its offset. A spare of size 0 keeps its legend line but gets no segment.
INSTANTIATE_TEST_SUITE_P(
    DiskViews, InfoPie,
    ::testing::Values(
        PieCase{"FreeDisk", [](KRC5X_CONTROLLER_INFO& c) { AddDisk(c, 0, 2400); }, 0, DiskChart::ShapeEllipse, {},
                {"Disk(Unused) - 75.00 GB"}},
        PieCase{"BadFreeDisk", [](KRC5X_CONTROLLER_INFO& c) { AddDisk(c, 0, 2400, "M", 1); }, 0,
                DiskChart::ShapeEllipse, {}, {"Disk(Unused)(B) - 75.00 GB"}},
        PieCase{"OneVolumeAndRest",
                [](KRC5X_CONTROLLER_INFO& c) { AddVolume(c, 0, "R0", 0, 1, {{0, 0, 0, 96}, {1, 0, 0, 96}}); }, 0,
                DiskChart::ShapePie, {{0, 216}, {216, 144}}, {"RAID 0 - 3.00 GB", "Disk(Unused) - 2.00 GB"}},
        PieCase{"FullyUsed",
                [](KRC5X_CONTROLLER_INFO& c) { AddVolume(c, 0, "R1", 1, 1, {{0, 0, 0, 160}, {1, 0, 0, 160}}); }, 0,
                DiskChart::ShapeEllipse, {}, {"RAID 1 - 5.00 GB"}},
        PieCase{"TwoVolumesOfABadDisk",
                [](KRC5X_CONTROLLER_INFO& c) {
                    c.disks[0].errorBits = 4;
                    AddVolume(c, 0, "A", 1, 1, {{0, 0, 0, 48}, {1, 0, 0, 48}});
                    // The last two entries repeat port 1 only to bring the count to four: level 1
                    // with four members reads RAID 10, with two RAID 1. On port 0 the regions take
                    // 48 and 80 of 160, leaving 32, which is 72 degrees and 1.00 GB.
                    AddVolume(c, 1, "B", 1, 2, {{0, 1, 48, 80}, {1, 1, 48, 80}, {1, 1, 48, 80}, {1, 1, 48, 80}});
                },
                0, DiskChart::ShapePie, {{0, 108}, {108, 180}, {288, 72}},
                {"RAID 1(B) - 1.50 GB", "RAID 10(B) - 2.50 GB", "Disk(Unused) - 1.00 GB"}},
        PieCase{"SlotBOnlyStartsAtZero",
                [](KRC5X_CONTROLLER_INFO& c) { AddVolume(c, 1, "B", 3, 1, {{0, 1, 40, 80}, {1, 1, 40, 80}}); }, 0,
                DiskChart::ShapePie, {{0, 180}, {180, 180}}, {"RAID 3 - 2.50 GB", "Disk(Unused) - 2.50 GB"}},
        PieCase{"CapacityZero",
                [](KRC5X_CONTROLLER_INFO& c) {
                    // With capacity 0 there is nothing to divide by: no pie is drawn and no unused
                    // line appears, yet both regions keep their legend lines with their own sizes.
                    c.disks[0].capacity = 0;
                    AddVolume(c, 0, "A", 0, 1, {{0, 0, 0, 48}, {1, 0, 0, 48}});
                    AddVolume(c, 1, "B", 0, 2, {{0, 1, 48, 80}, {1, 1, 48, 80}});
                },
                0, DiskChart::ShapeEllipse, {}, {"RAID 0 - 1.50 GB", "RAID 0 - 2.50 GB"}},
        PieCase{"AnEmptySpareRegionLeavesNoSegment",
                [](KRC5X_CONTROLLER_INFO& c) { AddSpare(c, 0, 0, 9, 0, 0); }, 0, DiskChart::ShapeEllipse, {},
                {"Spare - 0.00 GB", "Disk(Unused) - 5.00 GB"}},
        PieCase{"RegionsLargerThanTheDisk",
                [](KRC5X_CONTROLLER_INFO& c) {
                    AddVolume(c, 0, "A", 0, 1, {{0, 0, 0, 150}, {1, 0, 0, 150}});
                    // The first region takes 337.5 degrees, cut to 337. This one would need 2025,
                    // so it is held to the 23 that remain, while its legend still gives the full
                    // 900 / 32 = 28.12 GB.
                    AddVolume(c, 1, "B", 0, 2, {{0, 1, 150, 900}, {1, 1, 150, 900}});
                },
                0, DiskChart::ShapePie, {{0, 337}, {337, 23}}, {"RAID 0 - 4.69 GB", "RAID 0 - 28.12 GB"}},
        PieCase{"SpareOfALostVolume",
                [](KRC5X_CONTROLLER_INFO& c) { AddSpare(c, 0, 0, 9, 0, 40); }, 0, DiskChart::ShapePie,
                {{0, 90}, {90, 270}}, {"Spare - 1.25 GB", "Disk(Unused) - 3.75 GB"}}),
    [](const ::testing::TestParamInfo<PieCase>& p) { return std::string(p.param.name); });

TEST_F(InfoMap, ControllerViewUsesTheSharedRowsAndKindZeroEmptiesTheMap)
{
    KRC5X_CONTROLLER_INFO c{};
    AddDisk(c, 1, 2400);
    AddDisk(c, 3, 2400);
    RaidDiskPage& page = Show(c, K(1, 0, 127, 127, 127, 127));
    EXPECT_EQ(Chart(page, 1, 0)->geometry().top(), 144);
    // Port 3 takes the second row, since ports without a disk leave no gap, and its single free
    // part fills the whole 294 pixels.
    EXPECT_EQ(Chart(page, 3, 1)->geometry(), QRect(285, 189, 294, 40));
    EXPECT_EQ(VisibleGrid(page), 4);

    // Kind 0 hides everything; a five-byte key or kind 7 changes nothing.
    page.tree()->currentItem()->setData(0, Qt::UserRole, QByteArray(5, char(1)));
    page.slotUpdateData();
    EXPECT_EQ(VisibleGrid(page), 4);
    page.tree()->currentItem()->setData(0, Qt::UserRole, K(0, 0, 127, 127, 127, 127));
    page.slotUpdateData();
    EXPECT_EQ(VisibleGrid(page), 0);
}

}  // namespace
