// Both configuration pages keep to their board when a refresh lists the boards anew: they follow
// it to its new place, and start over when another board (or none) takes the place they show.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPixmap>
#include <QRadioButton>
#include <QWriteLocker>

#include <cstring>
#include <memory>
#include <vector>

#include "ConfigurationAdvPage.h"
#include "ConfigurationPage.h"
#include "VXRaidAPI.h"
#include "disk_map_records.h"
#include "quillon_resources.h"

namespace {

// A board with `serial`: free disks on ports 0 and 1, a RAID 1 on ports 2 and 3.
CONTROLLER_BLOCK FollowedBoard(uint32_t serial)
{
    CONTROLLER_BLOCK b;
    std::memset(static_cast<void*>(&b), 0, sizeof(b));
    b.controllerInfo.marker = kControllerMarker;
    b.controllerInfo.serialNumber = serial;
    b.properties.capabilities = kCapRaid0Raid1Large | kCapRaid10 | kCapRaid3Raid5 | kCapClone;
    for (uint8_t p = 0; p < 4; ++p)
        diskmap_test::AddDisk(b.controllerInfo, p, 30000);
    diskmap_test::AddVolume(b.controllerInfo, 0, "Mirror", 1, 0, {{2, 0, 0, 20000}, {3, 0, 0, 20000}}, 20000);
    return b;
}

void PublishBoards(const std::vector<uint32_t>& serials)
{
    QWriteLocker lock(&snapshotLock);
    std::memset(static_cast<void*>(g_VXRaidAPI.controllerBlocks), 0, sizeof(g_VXRaidAPI.controllerBlocks));
    for (size_t c = 0; c < serials.size() && c < 4; ++c)
        g_VXRaidAPI.controllerBlocks[c] = FollowedBoard(serials[c]);
    g_VXRaidAPI.nControllerCount = static_cast<int>(serials.size());
    g_VXRaidAPI.SetControllerPresent(!serials.empty());
}

TEST(ConfigPagesFollowTheirBoard, ARefreshKeepsOrResetsWhatThePagesShow)
{
    InitQuillonResources();
    g_VXRaidAPI.SetConfiguring(false);
    QPixmap face(609, 391);
    face.fill(Qt::white);
    const struct {
        const char* name;
        std::vector<uint32_t> before;
        uint8_t shown;
        std::vector<uint32_t> after;
        int place;   // where the pages are after the refresh
        bool kept;   // the choices made stay
    } cases[] = {
        {"the board before unplugged", {0xA1, 0xB2, 0xC3}, 2, {0xB2, 0xC3}, 1, false},
        {"the page's board unplugged, the next one in its place", {0xA1, 0xB2}, 0, {0xB2}, 0, false},
        {"the page's board swapped for another", {0xA1, 0xB2}, 1, {0xA1, 0xD4}, 1, false},
        {"a board added after it", {0xA1, 0xB2}, 1, {0xA1, 0xB2, 0xC3}, 1, true},
        {"nothing changed", {0xA1, 0xB2}, 1, {0xA1, 0xB2}, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PublishBoards(c.before);
        ConfigurationPage basic(&face, c.shown, nullptr);
        ConfigurationAdvPage advanced(&face, c.shown, nullptr);
        ASSERT_TRUE(basic.levelRadio(0)->isEnabled());
        basic.levelRadio(0)->setChecked(true);
        advanced.deleteRadio()->setChecked(true);
        ASSERT_TRUE(advanced.deleteCheckBox(0)->isEnabled());

        PublishBoards(c.after);
        basic.slotRefreshGUIData();
        advanced.slotRefreshGUIData();
        const QString caption = QStringLiteral("Controller %1").arg(c.place + 1);
        EXPECT_EQ(basic.controllerIndex(), c.place);
        EXPECT_EQ(basic.controllerCaption()->text(), caption);
        EXPECT_EQ(basic.levelRadio(0)->isChecked(), c.kept);
        EXPECT_EQ(advanced.controllerIndex(), c.place);
        EXPECT_EQ(advanced.controllerText()->text(), caption);
        // The advanced page leaves its delete mode for a board the user did not choose.
        EXPECT_EQ(advanced.deleteRadio()->isChecked(), c.kept);
        EXPECT_EQ(advanced.tickedVolumeCount(), 0);
    }
    PublishBoards({});
}

}  // namespace
