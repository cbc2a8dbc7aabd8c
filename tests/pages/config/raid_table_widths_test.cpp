// The column widths both configuration pages give their RAID table, against contents of known
// widths: the shortfall to the target is shared by "Raid Name" and "Disk No.", exactly.

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QTableWidget>
#include <QWidget>

#include "ConfigPageParts.h"
#include "config_page_fixture.h"
#include "table_fit.h"

namespace {

// A RAID table whose columns' contents are `widths` pixels wide (the grid adds one pixel to an
// item's size hint; the header is hidden so that its titles do not count; every width is above
// the header's smallest section).
QTableWidget* TableOfContents(QWidget* page, const int (&widths)[5])
{
    int designWidth = 0;
    QTableWidget* table = configparts::CreateRaidTable(page, &designWidth);
    EXPECT_EQ(designWidth, 396);
    table->horizontalHeader()->hide();
    table->insertRow(0);
    for (int c = 0; c < 5; ++c) {
        auto* item = new QTableWidgetItem;
        item->setSizeHint(QSize(widths[c] - 1, 20));
        table->setItem(0, c, item);
    }
    return table;
}

TEST(RaidTableWidths, TheShortfallGoesToRaidNameAndDiskNo)
{
    struct Case {
        int contents[5];
        int target;
        int fitted[5];
    };
    const Case cases[] = {
        // 389 px against the design width 396: "Raid Name" 3 wider, "Disk No." 4.
        {{40, 100, 80, 80, 89}, 396, {40, 103, 80, 80, 93}},
        // 395 px: "Raid Name" 1 wider.
        {{40, 100, 80, 80, 95}, 396, {40, 101, 80, 80, 95}},
        // 386 px (10 narrower): 5 and 5.
        {{40, 100, 80, 80, 86}, 396, {40, 105, 80, 80, 91}},
        // 396 px and more: the contents' widths stay.
        {{40, 100, 80, 80, 96}, 396, {40, 100, 80, 80, 96}},
        {{40, 150, 90, 90, 120}, 396, {40, 150, 90, 90, 120}},
        // A plan that cannot be built fits the basic page's table to 399 px: 389 px gets 5 and 5,
        // 396 px gets 1 and 2, 398 px gets 1.
        {{40, 100, 80, 80, 89}, 399, {40, 105, 80, 80, 94}},
        {{40, 100, 80, 80, 96}, 399, {40, 101, 80, 80, 98}},
        {{40, 100, 80, 80, 98}, 399, {40, 101, 80, 80, 98}},
    };
    for (const Case& c : cases) {
        QWidget page;
        QTableWidget* table = TableOfContents(&page, c.contents);
        configparts::FitRaidTableWidths(table, c.target);
        for (int column = 0; column < 5; ++column)
            EXPECT_EQ(table->columnWidth(column), c.fitted[column])
                << "contents " << c.contents[1] << "/" << c.contents[4] << ", target " << c.target << ", column "
                << column;
        EXPECT_TRUE(tablefit::FittedTo(*table, c.target));
    }
}

// The basic page: existing volumes fill 396 px; a level offered whose plan cannot be built lists
// them again, fitted to 399 px; a plan that can be built adds its row, fitted to 396 px.
TEST_F(ConfigPageTest, RaidTableWidthsOfTheExistingVolumesAndOfAPlanThatCannotBeBuilt)
{
    KRC5X_CONTROLLER_INFO& c = block.controllerInfo;
    block.properties.capabilities |= kCapTwoVolumesPerDisk;
    for (uint8_t p = 0; p < 4; ++p)
        AddDisk(c, p, 30000);
    AddVolume(c, 0, "Mirror", 1, 0, {{0, 0, 0, 1000}, {1, 0, 0, 1000}}, 1000);
    // Disks 2 and 3 are offered (their slot A is free), but the controller reports their slot-B
    // extents at the very start, so no room is left in front of them: the plan has no size.
    AddVolume(c, 1, "Back", 0, 1, {{2, 1, 0, 1000}, {3, 1, 0, 1000}}, 2000);
    Publish(true);
    Build();
    ASSERT_EQ(page->table()->rowCount(), 2);
    EXPECT_TRUE(tablefit::FittedTo(*page->table(), 396));
    Choose(0);
    ASSERT_EQ(page->table()->rowCount(), 2);
    EXPECT_EQ(Cell(1, 1), QStringLiteral("Back"));
    EXPECT_TRUE(tablefit::FittedTo(*page->table(), 399));

    c.volumes[1] = RAID_PORT{};
    AddDisk(c, 2, 30000);
    AddDisk(c, 3, 30000);
    Refresh();
    Choose(0);
    ASSERT_EQ(page->table()->rowCount(), 2);
    EXPECT_EQ(Cell(1, 1), QStringLiteral("New Volume"));
    EXPECT_TRUE(tablefit::FittedTo(*page->table(), 396));
}

}  // namespace
