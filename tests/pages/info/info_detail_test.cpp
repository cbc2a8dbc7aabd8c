// The detail windows as the information page opens, feeds, follows and closes them.
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>

#include "SmartInfoWindow.h"
#include "SystemInfoWindow.h"
#include "info_page_fixture.h"

namespace {

using namespace infotest;

std::vector<KRC5X_CONTROLLER_INFO> World()
{
    KRC5X_CONTROLLER_INFO c{};
    for (uint8_t p = 0; p < 3; ++p)
        AddDisk(c, p, 2400, ("Model" + std::to_string(p)).c_str());
    AddVolume(c, 0, "Vol0", 1, 1, {{0, 0, 0, 96}, {1, 0, 0, 96}});
    AddSpare(c, 2, 0, 0, 0, 96);
    KRC5X_CONTROLLER_INFO d{};
    AddDisk(d, 0, 2400);
    return {c, d};
}

class InfoDetail : public InfoPageTest {
protected:
    RaidDiskPage& Page()
    {
        Publish(World(), true);
        return MakePage();
    }
    void ClickAdvanced(RaidDiskPage& page) { page.slotTableItemClicked(page.infoTable()->item(4, 2)); }
};

TEST_F(InfoDetail, TheMonitorWindowOpensFromTheControllerAndClosesWhenTheSelectionMoves)
{
    RaidDiskPage& page = Page();
    SystemInfoWindow* window = page.systemWindow();
    EXPECT_FALSE(window->showFlag());
    EXPECT_FALSE(window->isVisible());
    QSignalSpy spy(&page, &RaidDiskPage::SystemInfoChanged);

    // Only the "Advanced" cell opens it.
    page.slotTableItemClicked(page.infoTable()->item(0, 0));
    page.slotTableItemClicked(nullptr);
    EXPECT_EQ(spy.count(), 0);
    ClickAdvanced(page);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_TRUE(window->showFlag());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->controllerIndex(), 0);

    // Fresh values reach it; a refresh reselects the controller and keeps it open.
    page.slotUpdateSystemInfo();
    page.slotRefreshGUIData();
    EXPECT_EQ(spy.count(), 3);
    EXPECT_TRUE(window->isVisible());

    // Another item of the same controller: hidden and forgotten; back on the controller: shut.
    ASSERT_TRUE(Click(K(2, 0, 0, 127, 127, 127)));
    EXPECT_FALSE(window->showFlag());
    EXPECT_FALSE(window->isVisible());
    ASSERT_TRUE(Click(K(1, 0, 127, 127, 127, 127)));
    EXPECT_FALSE(window->isVisible());
    page.slotUpdateSystemInfo();
    EXPECT_EQ(spy.count(), 3);

    // The other controller's item closes it too.
    ClickAdvanced(page);
    ASSERT_TRUE(Click(K(1, 1, 127, 127, 127, 127)));
    EXPECT_FALSE(window->showFlag());
}

TEST_F(InfoDetail, TheSmartWindowFollowsItsDiskThroughRefreshesAndTheMainWindowsStates)
{
    RaidDiskPage& page = Page();
    SmartInfoWindow* window = page.smartWindow();
    QSignalSpy spy(&page, &RaidDiskPage::SmartInfoChanged);
    ASSERT_TRUE(Click(K(3, 0, 0, 1, 0, 1)));
    ClickAdvanced(page);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(1).toInt(), 1);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->shownPort(), 1);

    // New SMART values are copied into the snapshot and handed over whole.
    {
        QWriteLocker lock(&snapshotLock);
        VXRaidAPI().controllerBlocks[0].smart[1][0].id = 194;
        VXRaidAPI().controllerBlocks[0].smart[1][0].current = 77;
    }
    page.slotUpdateSmartInfo();
    EXPECT_EQ(spy.count(), 2);
    EXPECT_EQ(window->shownBlock().smart[1][0].current, 77);
    page.slotRefreshGUIData();
    EXPECT_EQ(spy.count(), 3);
    EXPECT_TRUE(window->isVisible());

    page.slotUpdateAdvInfoWndState(2);
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(window->showFlag());
    page.slotUpdateAdvInfoWndState(1);
    EXPECT_TRUE(window->isVisible());
    page.slotUpdateAdvInfoWndState(3);
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(window->showFlag());
    page.slotUpdateAdvInfoWndState(1);
    EXPECT_FALSE(window->isVisible());

    // A spare follows by controller, volume, slot and port; another disk closes the window.
    ASSERT_TRUE(Click(K(6, 0, 0, 127, 0, 2)));
    ClickAdvanced(page);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->shownPort(), 2);
    ASSERT_TRUE(Click(K(3, 0, 0, 0, 0, 0)));
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(window->showFlag());
}

TEST_F(InfoDetail, SmartValuesAreCopiedWithoutAWindowAndNothingHappensWithoutControllers)
{
    RaidDiskPage& page = Page();
    QSignalSpy smart(&page, &RaidDiskPage::SmartInfoChanged);
    {
        QWriteLocker lock(&snapshotLock);
        VXRaidAPI().controllerBlocks[1].smart[0][3].worst = 55;
    }
    page.slotUpdateSmartInfo();
    EXPECT_EQ(page.snapshotBlock(1).smart[0][3].worst, 55);
    EXPECT_EQ(smart.count(), 0);

    ASSERT_TRUE(Click(K(3, 0, 0, 0, 0, 0)));
    ClickAdvanced(page);
    Publish({});
    page.slotRefreshGUIData();  // no controller: both windows closed and forgotten
    EXPECT_FALSE(page.smartWindow()->showFlag());
    EXPECT_FALSE(page.smartWindow()->isVisible());
    QSignalSpy system(&page, &RaidDiskPage::SystemInfoChanged);
    page.slotUpdateSystemInfo();
    page.slotIdentifyDisk();
    EXPECT_EQ(system.count(), 0);
    EXPECT_FALSE(page.identifyThread().isRunning());
}

// The detail windows of a controller not watched: its SMART attributes and monitor readings are
// the last ones read, so each window says it is not watched and shows none of them; once it is
// watched again they come back. The other controller keeps its own.
TEST_F(InfoDetail, TheWindowsOfAControllerNotWatchedShowNoneOfItsLastReadings)
{
    RaidDiskPage& page = Page();
    const auto setWhy = [](int c, const char* why) {
        QWriteLocker lock(&snapshotLock);
        VXRaidAPI().controllerNotWatched[c] = QString::fromLatin1(why);
    };
    struct Restore {
        ~Restore()
        {
            QWriteLocker lock(&snapshotLock);
            for (QString& why : VXRaidAPI().controllerNotWatched)
                why.clear();
        }
    } restore;
    {
        QWriteLocker lock(&snapshotLock);
        VXRaidAPI().controllerBlocks[0].smart[1][0].id = 194;
        VXRaidAPI().controllerBlocks[0].smart[1][0].current = 77;
    }
    ASSERT_TRUE(Click(K(1, 0, 127, 127, 127, 127)));
    ClickAdvanced(page);
    SystemInfoWindow* monitor = page.systemWindow();
    ASSERT_TRUE(monitor->isVisible());
    ASSERT_GT(monitor->table()->rowCount(), 0);

    const char* const why = "drive 1 (/dev/sdb): in use by the system: mounted";
    setWhy(1, why);  // the other controller: this one keeps its readings
    page.slotRefreshGUIData();
    EXPECT_EQ(monitor->headerLabel()->text(), QStringLiteral("Controller 1"));
    setWhy(0, why);
    page.slotRefreshGUIData();
    EXPECT_TRUE(monitor->isVisible());
    EXPECT_EQ(monitor->headerLabel()->text(), QStringLiteral("Controller 1 (Not watched)"));
    EXPECT_EQ(monitor->table()->rowCount(), 0);

    ASSERT_TRUE(Click(K(3, 0, 0, 1, 0, 1)));
    ClickAdvanced(page);
    SmartInfoWindow* smart = page.smartWindow();
    ASSERT_TRUE(smart->isVisible());
    EXPECT_TRUE(smart->shownNotWatched());
    EXPECT_EQ(smart->table()->rowCount(), 0);
    const QString title = smart->titleLabel()->text();
    EXPECT_TRUE(title.endsWith(QStringLiteral("<font face=Verdana color=gray> (Not watched)</font>")))
        << title.toStdString();
    page.slotUpdateSmartInfo();  // new attributes from the monitor change nothing meanwhile
    EXPECT_EQ(smart->table()->rowCount(), 0);
    // Nothing on it can be lit: the identify button is off and says why.
    EXPECT_FALSE(page.identifyButton()->isEnabled());
    EXPECT_EQ(page.identifyButton()->toolTip(), QStringLiteral("Not watched"));

    setWhy(0, "");
    page.slotRefreshGUIData();
    EXPECT_FALSE(smart->shownNotWatched());
    ASSERT_EQ(smart->table()->rowCount(), 1);
    EXPECT_EQ(smart->table()->item(0, 0)->text(), QStringLiteral("194"));
    EXPECT_FALSE(smart->titleLabel()->text().contains(QStringLiteral("Not watched")));
    EXPECT_TRUE(page.identifyButton()->isEnabled());
}

}  // namespace
