// The hardware monitor page and the advanced RAID and disk information page over the model's
// snapshot: what they show and how the advanced page's selection flows.
#include "RaidDiskAdvPage.h"
#include "SysInfoPage.h"
#include "VXRaidAPI.h"
#include "VXRaidDefs.h"
#include "caption_fit.h"
#include "detail_fixture.h"
#include "skin_test_util.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QSignalSpy>
#include <QSplitter>
#include <QTableWidget>
#include <QTranslator>
#include <QMap>
#include <QSet>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QWriteLocker>

using namespace detailtree;

namespace {

// These tests write a global model, build a page over it and check the widgets the page produces.
// A test fills in records first, then calls Publish, because a page already fills its widgets
// while it is being built; later changes show once a refresh slot runs. The model outlives each
// test, so it is emptied both before and after. AdvPageTest adds a ready snapshot and lookups by
// item key for the tests that need a tree.
struct DetailPageTest : ::testing::Test {
    void SetUp() override
    {
        EnsureSkin();
        background = QPixmap(609, 391);
        background.fill(Qt::gray);
        ClearModel();
    }
    void TearDown() override { ClearModel(); }

    // Resets all that the tests here change in the model, under one write lock. It takes
    // snapshotLock itself, so callers here call it without holding the lock.
    static void ClearModel()
    {
        QWriteLocker lock(&snapshotLock);
        for (auto& block : VXRaidAPI().controllerBlocks)
            block = CONTROLLER_BLOCK{};
        for (auto& record : VXRaidAPI().hwMonitorTable)
            record = HW_MONITOR_INFO{};
        // An empty text stands for a watched controller, so clearing the texts puts all
        // controllers back under watch.
        for (QString& why : VXRaidAPI().controllerNotWatched)
            why.clear();
        VXRaidAPI().controllerCount = 0;
        VXRaidAPI().SetControllerPresent(false);
    }
    // Controller `c` not watched (`why` non-empty) or watched again, as the monitor tells it.
    static void SetNotWatched(int c, const QString& why)
    {
        QWriteLocker lock(&snapshotLock);
        VXRaidAPI().controllerNotWatched[c] = why;
    }
    // Sets the count and the presence flag in one locked step so that they agree: 2 gives present,
    // 0 gives absent. A test that needs them to disagree must set the flag after this call, since
    // this call overwrites it.
    static void Publish(int count)
    {
        QWriteLocker lock(&snapshotLock);
        VXRaidAPI().controllerCount = count;
        VXRaidAPI().SetControllerPresent(count > 0);
    }

    // Pages receive a pointer to this pixmap. As a fixture member it outlives the pages, which are
    // locals of the test bodies.
    QPixmap background;
};

// ---- Hardware monitor page -------------------------------------------------------------------

TEST_F(DetailPageTest, MonitorPageShowsTheModelsLiveRecord)
{
    // The channel bits 0x0E are bits 1, 2 and 3, so three voltage rows follow temperature and fan.
    // Bit 0 is clear and its 0 mV gets no row. Only the temperature alarm is set, so only that row
    // is abnormal and red.
    VXRaidAPI().hwMonitorTable[1] = MonitorRecord(kMonitorTemperatureAlarm, 200, 0, 0x0E, 0, 3300, 5000, 12000, 3100);
    Publish(2);
    SysInfoPage page(&background, 1, nullptr);
    EXPECT_EQ(page.size(), QSize(609, 391));
    EXPECT_EQ(page.titleLabel()->geometry(), QRect(35, 8, 300, 24));
    EXPECT_EQ(page.captionLabel()->geometry(), QRect(20, 45, 549, 25));
    EXPECT_EQ(page.table()->geometry(), QRect(20, 71, 549, 182));
    EXPECT_EQ(page.table()->columnWidth(1), 200);
    // Captions count controllers from 1, while the page and the model count from 0: index 1 reads
    // as "Controller 2".
    EXPECT_EQ(page.captionLabel()->text(), QStringLiteral("Controller 2: System Information"));
    EXPECT_EQ(page.captionLabel()->font().pointSize(), 9);
    EXPECT_TRUE(page.captionLabel()->font().bold());
    EXPECT_EQ(ColumnTexts(page.table(), 0),
              (QStringList{"Temperature", "Fan Speed", "Voltage (+3.3V)", "Voltage (+5V)", "Voltage (+12V)"}));
    EXPECT_EQ(ColumnTexts(page.table(), 1), (QStringList{"200 Celsius  [Abnormal]", "3100 RPM  [Normal]",
                                                         "3.300V  [Normal]", "5.000V  [Normal]", "12.000V  [Normal]"}));
    EXPECT_EQ(page.table()->item(0, 1)->foreground().color(), QColor(Qt::red));
    EXPECT_EQ(page.table()->item(1, 1)->font().pointSize(), 9);

    // The channel set shrinks: a refresh leaves no stale rows.
    VXRaidAPI().hwMonitorTable[1].channelBits = 0x02;
    page.slotRefreshGUIData();
    // With 0x02 only bit 1 is left: temperature, fan and the +3.3V row make three, down from five.
    EXPECT_EQ(page.table()->rowCount(), 3);
    // A valid byte of 2 does not count as a valid record, although the readings themselves are
    // still in place.
    VXRaidAPI().hwMonitorTable[1].valid = 2;
    page.slotRefreshGUIData();
    EXPECT_EQ(page.captionLabel()->text(), QStringLiteral("No System Information"));
    EXPECT_EQ(page.table()->rowCount(), 0);
}

TEST_F(DetailPageTest, MonitorPageFollowsOnlyAnotherControllerByte)
{
    VXRaidAPI().hwMonitorTable[0] = MonitorRecord(0, 30, 0, 0, 0, 0, 0, 0, 1000);
    // Channel bits 0x08 select only bit 3, whose 11800 mV appear as 11.800V. The fan alarm marks
    // the 0 RPM row abnormal.
    VXRaidAPI().hwMonitorTable[3] = MonitorRecord(kMonitorFanAlarm, 31, 0, 0x08, 0, 0, 0, 11800, 0);
    Publish(4);
    SysInfoPage page(&background, 0, nullptr);
    // Changed behind the page's back as a probe: if the next key made the page read the record
    // again, the cell would show 99 instead of 30.
    VXRaidAPI().hwMonitorTable[0].temperature = 99;
    page.slotUpdateSelectedInfo(MakeKey(ITEM_MEMBER_DISK, 0, 1, 0, 0, 2));
    EXPECT_EQ(page.table()->item(0, 1)->text(), QStringLiteral("30 Celsius  [Normal]")) << "same controller: untouched";

    // The first key is too short, although its second byte names controller 3, which has a record
    // to show. Controllers 4 and 255 lie past the four published ones (0 to 3), and the last key
    // is empty.
    for (const QByteArray& ignored : {QByteArray("\x05\x03", 2), MakeKey(ITEM_CONTROLLER, 4, 127, 127, 127, 127),
                                      MakeKey(ITEM_CONTROLLER, 255, 127, 127, 127, 127), QByteArray()}) {
        page.slotUpdateSelectedInfo(ignored);
        EXPECT_EQ(page.controllerIndex(), 0) << ignored.toHex().constData();
    }
    // The item kind does not matter to this page. A free disk's key moves it just as a
    // controller's key would, through the controller byte 3.
    page.slotUpdateSelectedInfo(MakeKey(ITEM_FREE_DISK, 3, 127, 127, 127, 4));
    EXPECT_EQ(page.controllerIndex(), 3);
    EXPECT_EQ(page.captionLabel()->text(), QStringLiteral("Controller 4: System Information"));
    EXPECT_EQ(ColumnTexts(page.table(), 1),
              (QStringList{"31 Celsius  [Normal]", "0 RPM  [Abnormal]", "11.800V  [Normal]"}));

    // The count stays 4 and the record stays valid, so the presence flag alone is what empties the
    // page here.
    VXRaidAPI().SetControllerPresent(false);
    page.slotRefreshGUIData();
    EXPECT_EQ(page.captionLabel()->text(), QStringLiteral("No System Information"));
}

TEST_F(DetailPageTest, MonitorPageBuiltForAControllerPastTheTableShowsNothing)
{
    // Index 3 is the last published controller. Were an index of 9 clamped to it, the page would
    // show these 30 degrees instead of nothing.
    VXRaidAPI().hwMonitorTable[3] = MonitorRecord(0, 30, 0, 0, 0, 0, 0, 0, 1000);
    Publish(4);
    SysInfoPage page(&background, 9, nullptr);
    EXPECT_EQ(page.captionLabel()->text(), QStringLiteral("No System Information"));
    EXPECT_EQ(page.table()->rowCount(), 0);
}

TEST_F(DetailPageTest, EachTableTranslatesItsWordsInItsOwnContext)
{
    QTranslator japanese;
    ASSERT_TRUE(japanese.load(QStringLiteral(":/translations/VXRaidMgr_ja.qm")));
    // Installed before the pages are built, so that the texts they create while being built are
    // already looked up in Japanese.
    QCoreApplication::installTranslator(&japanese);
    VXRaidAPI().hwMonitorTable[0] = MonitorRecord(kMonitorFanAlarm, 40, 0, 0, 0, 0, 0, 0, 0);
    Publish(1);
    SysInfoPage page(&background, 0, nullptr);
    EXPECT_EQ(ColumnTexts(page.table(), 0), (QStringList{QStringLiteral("温度"), QStringLiteral("ファン速度")}));
    EXPECT_EQ(page.table()->item(1, 1)->text(), QStringLiteral("0 RPM  [異常]"));
    RaidDiskAdvPage adv(&background, 0, 127, nullptr);
    EXPECT_EQ(adv.smartTable()->horizontalHeaderItem(3)->text(), QStringLiteral("しきい値"));
    // The translator is application-wide, and later tests compare English texts.
    QCoreApplication::removeTranslator(&japanese);
}

// ---- Advanced RAID and disk information page ------------------------------------------------

struct AdvPageTest : DetailPageTest {
    // Controller 1 with a mirror on ports 0 and 1, a spare on port 2 and a free disk on port 3;
    // controller 2 with a mirror.
    void SetUpSnapshot()
    {
        // The order matters. MirrorController resets the whole block, so it comes before the other
        // disks and the SMART entries. AddDisk resets its disk, so it comes before MakeSpare,
        // which copies the name and tag of volume 0 and therefore needs that volume to exist.
        CONTROLLER_BLOCK* blocks = VXRaidAPI().controllerBlocks;
        MirrorController(blocks[0]);
        AddDisk(blocks[0], 2, kPortStateInVolume, "SPARE-C", 2);
        MakeSpare(blocks[0], 2, 0, false);
        AddDisk(blocks[0], 3, kPortStateFree, "FREE-D", 3);
        // Only ports 1 and 2 get SMART entries. Ports 0 and 3 stay empty on purpose, for the
        // checks on disks without any.
        SetSmart(blocks[0], 1, {{194, 38, 30, 0}, {9, 90, 90, 0}});
        SetSmart(blocks[0], 2, {{5, 100, 100, 36}});
        MirrorController(blocks[1]);
        Publish(2);
    }
    // Walks the whole tree, at all depths, and compares the key stored in column 0 under
    // Qt::UserRole. Gives null when no item carries exactly this key.
    static QTreeWidgetItem* ItemOf(QTreeWidget* tree, const QByteArray& key)
    {
        QTreeWidgetItemIterator it(tree);
        for (; *it != nullptr; ++it)
            if ((*it)->data(0, Qt::UserRole).toByteArray() == key)
                return *it;
        return nullptr;
    }
    // Reads the current item, which is not the same as the selected one; tests that expect no
    // selection ask selectedItems() instead. Without a current item the key is empty.
    static QByteArray CurrentKey(QTreeWidget* tree)
    {
        return tree->currentItem() != nullptr ? tree->currentItem()->data(0, Qt::UserRole).toByteArray()
                                              : QByteArray();
    }
};

TEST_F(AdvPageTest, FirstSelectionIsTheControllerAndIsNotAnnounced)
{
    SetUpSnapshot();
    RaidDiskAdvPage page(&background, 1, 127, nullptr);
    EXPECT_EQ(page.splitter()->geometry(), QRect(0, 34, 590, 333));
    // QSplitter fits the sizes it is given to the width left beside its handle, so the result is
    // near 180 but need not equal it.
    EXPECT_NEAR(page.splitter()->sizes().at(0), 180, 6) << "180 and w - 190 shared out over the width";
    EXPECT_EQ(page.splitter()->handleWidth(), 9);
    EXPECT_TRUE(page.tree()->header()->isHidden());
    EXPECT_EQ(page.smartTable()->columnWidth(4), 62);
    EXPECT_EQ(page.tree()->topLevelItemCount(), 2);
    EXPECT_EQ(page.tree()->topLevelItem(0)->text(0), QStringLiteral("Controller 1"));
    // The volume argument 127 means no volume, so the page starts on the controller item itself.
    // The same 127 fills the key positions that do not apply to an item.
    EXPECT_EQ(CurrentKey(page.tree()), MakeKey(ITEM_CONTROLLER, 1, 127, 127, 127, 127));
    EXPECT_EQ(page.storedKey(), MakeKey(ITEM_CONTROLLER, 1, 127, 127, 127, 127));
    EXPECT_EQ(ColumnTexts(page.smartTable(), 1), QStringList{"No SMART info for the controller"});
    const QTableWidgetItem* message = page.smartTable()->item(0, 1);
    EXPECT_EQ(message->flags(), Qt::ItemFlags(Qt::ItemIsEnabled));
    EXPECT_EQ(message->textAlignment(), int(Qt::AlignCenter));
    // The cell beside the message has an item of its own with no flags, so it can be neither
    // selected nor edited.
    EXPECT_EQ(page.smartTable()->item(0, 0)->flags(), Qt::ItemFlags(Qt::NoItemFlags));
    EXPECT_FALSE(page.programmaticSelection());
    EXPECT_TRUE(page.tree()->topLevelItem(0)->isExpanded());

    QSignalSpy announced(&page, &RaidDiskAdvPage::SelectedTreeItemChanged);
    // Setting the current item directly on the tree stands in for a selection by the user, which
    // the page must announce with the item's key.
    page.tree()->setCurrentItem(ItemOf(page.tree(), MakeKey(ITEM_MEMBER_DISK, 0, 0, 1, 0, 1)));
    ASSERT_EQ(announced.count(), 1);
    EXPECT_EQ(announced.at(0).at(0).toByteArray(), MakeKey(ITEM_MEMBER_DISK, 0, 0, 1, 0, 1));
    EXPECT_EQ(ColumnTexts(page.smartTable(), 0), (QStringList{"194", "9"}));
    EXPECT_EQ(ColumnTexts(page.smartTable(), 1), (QStringList{"Temperature", "Power-On Hours"}));

    page.tree()->setCurrentItem(ItemOf(page.tree(), MakeKey(ITEM_SPARE_DISK, 0, 0, 127, 0, 2)));
    ASSERT_EQ(announced.count(), 2);
    EXPECT_EQ(ColumnTexts(page.smartTable(), 0), QStringList{"5"});

    // Ports 3 and 0 have equally empty SMART tables, yet only the free disk gets a message; the
    // member disk below gets an empty table.
    page.tree()->setCurrentItem(ItemOf(page.tree(), MakeKey(ITEM_FREE_DISK, 0, 127, 127, 127, 3)));
    EXPECT_EQ(ColumnTexts(page.smartTable(), 1), QStringList{"No SMART info for this disk"});
    page.tree()->setCurrentItem(ItemOf(page.tree(), MakeKey(ITEM_MEMBER_DISK, 0, 0, 0, 0, 0)));
    EXPECT_EQ(page.smartTable()->rowCount(), 0) << "a disk without known attributes: no rows, no message";
}

// A controller not watched: the monitor page and the advanced page's SMART table show none of the
// last readings of it (only that it is not watched), and show them again once it is watched.
TEST_F(AdvPageTest, AControllerNotWatchedShowsNoneOfItsLastReadings)
{
    SetUpSnapshot();
    VXRaidAPI().hwMonitorTable[0] = MonitorRecord(0, 30, 0, 0, 0, 0, 0, 0, 1000);
    SysInfoPage monitor(&background, 0, nullptr);
    RaidDiskAdvPage adv(&background, 0, 127, nullptr);
    adv.tree()->setCurrentItem(ItemOf(adv.tree(), MakeKey(ITEM_MEMBER_DISK, 0, 0, 1, 0, 1)));
    ASSERT_EQ(ColumnTexts(adv.smartTable(), 0), (QStringList{"194", "9"}));

    struct Case {
        const char* why;
        QString caption;
        int monitorRows;
        QStringList smartNames;
    };
    // The second case clears the reason without writing any reading again. The rows that return,
    // two on the monitor page and two SMART names, therefore come from data that stayed in the
    // model all along.
    const Case cases[] = {
        {"drive 1 (/dev/sdb): in use by the system: mounted", "Controller 1: System Information (Not watched)", 0,
         {"Not watched"}},
        {"", "Controller 1: System Information", 2, {"Temperature", "Power-On Hours"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        SetNotWatched(0, QString::fromLatin1(c.why));
        monitor.slotRefreshGUIData();
        adv.slotRefreshGUIData();
        EXPECT_EQ(monitor.captionLabel()->text(), c.caption);
        EXPECT_EQ(monitor.table()->rowCount(), c.monitorRows);
        // Hiding the readings must not cost the user the selection: the refresh selects the same
        // disk again in both cases.
        EXPECT_EQ(CurrentKey(adv.tree()), MakeKey(ITEM_MEMBER_DISK, 0, 0, 1, 0, 1));
        EXPECT_EQ(ColumnTexts(adv.smartTable(), 1), c.smartNames);
    }
    // The other controller, watched, keeps its readings.
    SetNotWatched(1, QStringLiteral("drive 2: written by another program"));
    VXRaidAPI().hwMonitorTable[0].valid = 2;
    monitor.slotRefreshGUIData();
    // The reason is kept per controller: with controller 1 not watched, the caption for controller
    // 0 carries no "(Not watched)".
    EXPECT_EQ(monitor.captionLabel()->text(), QStringLiteral("No System Information"));
}

TEST_F(AdvPageTest, BuiltWithAVolumeOrAnUnmatchedKey)
{
    SetUpSnapshot();
    {
        // A volume argument other than 127 asks for that volume's item, here volume 0 of
        // controller 0.
        RaidDiskAdvPage page(&background, 0, 0, nullptr);
        EXPECT_EQ(CurrentKey(page.tree()), MakeKey(ITEM_RAID, 0, 0, 127, 127, 127));
        EXPECT_EQ(ColumnTexts(page.smartTable(), 1), QStringList{"No SMART info for this RAID"});
    }
    RaidDiskAdvPage page(&background, 0, 7, nullptr);
    EXPECT_TRUE(page.tree()->selectedItems().isEmpty()) << "kind 1 with a volume byte matches no item";
    EXPECT_EQ(page.smartTable()->rowCount(), 0);
    QSignalSpy announced(&page, &RaidDiskAdvPage::SelectedTreeItemChanged);
    page.tree()->setCurrentItem(page.tree()->topLevelItem(1));
    EXPECT_EQ(announced.count(), 1) << "the user's first selection is announced";
}

TEST_F(AdvPageTest, NoControllerGivesAnEmptyPage)
{
    RaidDiskAdvPage page(&background, 0, 127, nullptr);
    EXPECT_EQ(page.tree()->topLevelItemCount(), 0);
    EXPECT_EQ(page.smartTable()->rowCount(), 0);
    EXPECT_EQ(page.controllerCount(), 0);
}

TEST_F(AdvPageTest, RefreshWithoutControllersEmptiesTheTreeAndTheTableOnlyWhenNoneIsPresent)
{
    SetUpSnapshot();
    RaidDiskAdvPage page(&background, 0, 127, nullptr);
    // Publish(0) also clears the presence flag, so the flag has to be raised again after it, not
    // before.
    Publish(0);
    VXRaidAPI().SetControllerPresent(true);  // present, but the snapshot counts none
    page.slotRefreshGUIData();
    EXPECT_EQ(page.tree()->topLevelItemCount(), 0);
    // The one row is the controller message from when the page was built. Only the tree is emptied
    // while a controller is still reported present.
    EXPECT_EQ(page.smartTable()->rowCount(), 1) << "the table keeps its contents";
    VXRaidAPI().SetControllerPresent(false);
    page.slotRefreshGUIData();
    EXPECT_EQ(page.smartTable()->rowCount(), 0);
}

TEST_F(AdvPageTest, KeysFromElsewhereSelectWithoutAnnouncing)
{
    SetUpSnapshot();
    RaidDiskAdvPage page(&background, 0, 127, nullptr);
    QSignalSpy announced(&page, &RaidDiskAdvPage::SelectedTreeItemChanged);

    // The slot takes a key chosen elsewhere: it moves the selection, stores the key and fills the
    // SMART table, but does not send the key out again.
    page.slotUpdateSelectedInfo(MakeKey(ITEM_MEMBER_DISK, 0, 0, 1, 0, 1));
    EXPECT_EQ(CurrentKey(page.tree()), MakeKey(ITEM_MEMBER_DISK, 0, 0, 1, 0, 1));
    EXPECT_EQ(page.storedKey(), MakeKey(ITEM_MEMBER_DISK, 0, 0, 1, 0, 1));
    EXPECT_EQ(ColumnTexts(page.smartTable(), 0), (QStringList{"194", "9"}));
    EXPECT_EQ(announced.count(), 0);
    EXPECT_FALSE(page.programmaticSelection());

    const QByteArray ignored[] = {
        page.storedKey(),                                  // the stored key itself
        MakeKey(ITEM_CONTROLLER, 3, 127, 127, 127, 127),   // no such controller item
        MakeKey(ITEM_MEMBER_DISK, 0, 4, 0, 0, 0),          // no such volume item
        MakeKey(ITEM_CONTROLLER, 200, 127, 127, 127, 127),
        QByteArray("\x01\x01", 2),
        QByteArray(),
    };
    for (const QByteArray& key : ignored) {
        page.slotUpdateSelectedInfo(key);
        EXPECT_EQ(CurrentKey(page.tree()), MakeKey(ITEM_MEMBER_DISK, 0, 0, 1, 0, 1)) << key.toHex().constData();
        // A flag left set by a rejected key would make the page take the user's next selection for
        // its own and keep silent about it.
        EXPECT_FALSE(page.programmaticSelection());
    }

    // A key that names the item already current (its kind byte is not compared below a volume)
    // changes nothing, and the user's next selection is still announced.
    page.slotUpdateSelectedInfo(MakeKey(0, 0, 0, 1, 0, 1));
    // This key differs from the stored one only in its kind byte, so it is not dropped as a
    // repeat, yet it leads to the item already current. Qt reports no change when an item is made
    // current again, so resetting the flag must not depend on such a signal.
    EXPECT_FALSE(page.programmaticSelection());
    page.tree()->setCurrentItem(page.tree()->topLevelItem(1));
    ASSERT_EQ(announced.count(), 1);
    EXPECT_EQ(announced.at(0).at(0).toByteArray(), MakeKey(ITEM_CONTROLLER, 1, 127, 127, 127, 127));
}

TEST_F(AdvPageTest, RefreshReselectsAndAnnouncesOrKeepsTheTable)
{
    SetUpSnapshot();
    RaidDiskAdvPage page(&background, 0, 127, nullptr);
    // Selected before the spy is attached, so the counts below cover only what the refreshes
    // announce.
    page.tree()->setCurrentItem(ItemOf(page.tree(), MakeKey(ITEM_MEMBER_DISK, 0, 0, 1, 0, 1)));
    QSignalSpy announced(&page, &RaidDiskAdvPage::SelectedTreeItemChanged);

    {
        // The inner block releases the write lock before the refresh runs on this same thread.
        QWriteLocker lock(&snapshotLock);
        // SetSmart clears the port's whole table first, so 194 and 9 disappear and 12 is the only
        // entry left.
        SetSmart(VXRaidAPI().controllerBlocks[0], 1, {{12, 50, 50, 0}});
    }
    page.slotRefreshGUIData();
    EXPECT_EQ(CurrentKey(page.tree()), MakeKey(ITEM_MEMBER_DISK, 0, 0, 1, 0, 1));
    EXPECT_EQ(ColumnTexts(page.smartTable(), 0), QStringList{"12"}) << "rows from the new snapshot";
    // Unlike a key from elsewhere, a refresh that finds its item again does announce it, so
    // listeners hear of it even though the key is unchanged.
    ASSERT_EQ(announced.count(), 1);
    EXPECT_EQ(announced.at(0).at(0).toByteArray(), MakeKey(ITEM_MEMBER_DISK, 0, 0, 1, 0, 1));

    {
        QWriteLocker lock(&snapshotLock);
        // Without its present byte the member gets no item in the rebuilt tree, so the stored key
        // matches nothing. The page then selects nothing, leaves the table alone and stays silent.
        VXRaidAPI().controllerBlocks[0].controllerInfo.volumes[0].members[1].present = 0;
        VXRaidAPI().controllerCount = 99;  // the copy is clamped
    }
    page.slotRefreshGUIData();
    // The model says 99, but the page's copy is limited to 4 controllers.
    EXPECT_EQ(page.controllerCount(), 4);
    EXPECT_TRUE(page.tree()->selectedItems().isEmpty());
    EXPECT_EQ(ColumnTexts(page.smartTable(), 0), QStringList{"12"}) << "the table keeps its rows";
    EXPECT_EQ(announced.count(), 1);
}

// ---- Texts in each language -------------------------------------------------------------------

// The monitor page with every line abnormal, and the advanced page on a member disk with every
// SMART attribute it names: every text fits its box in each translation.
TEST_F(AdvPageTest, TextsFitTheirBoxesInEveryLanguage)
{
    SetUpSnapshot();
    SMART_ATTRIBUTE* attributes = VXRaidAPI().controllerBlocks[0].smart[1];
    // Overwrites the first 16 of port 1's 30 entries, including the two from SetUpSnapshot, with
    // the known attribute ids, so that each name is laid out once.
    for (int i = 0; i < 16; ++i) {
        attributes[i].id = g_nSmartAttrId[i];
        attributes[i].current = attributes[i].worst = 100;
        attributes[i].threshold = 36;
    }
    // All four channel bits and all four abnormal bits are set along with the three alarms, so the
    // page shows all its voltage rows beside temperature and fan.
    VXRaidAPI().hwMonitorTable[0] = MonitorRecord(kMonitorVoltageAlarm | kMonitorFanAlarm | kMonitorTemperatureAlarm,
                                                  71, 0x0F, 0x0F, 1100, 3000, 4500, 10800, 0);
    // Both pages are built inside the callback, once per language, because their texts are fetched
    // while they are built.
    EXPECT_TRUE(captionfit::InEachLanguage([this](const char* language) {
        SysInfoPage monitor(&background, 0, nullptr);
        EXPECT_TRUE(captionfit::Fits(monitor)) << language;
        RaidDiskAdvPage page(&background, 0, 127, nullptr);
        page.tree()->setCurrentItem(ItemOf(page.tree(), MakeKey(ITEM_MEMBER_DISK, 0, 0, 1, 0, 1)));
        // Guards the check below: with fewer rows it could pass without having measured all the
        // names. A failure leaves only the callback for this language.
        ASSERT_EQ(page.smartTable()->rowCount(), 16) << language;
        EXPECT_TRUE(captionfit::Fits(page)) << language;
    }));
}

}  // namespace

namespace {

// Items that show the same picture share one decoded icon, also across refreshes: a refresh does
// not decode the pictures again.
TEST_F(AdvPageTest, ItemsOfOnePictureShareOneDecodedIcon)
{
    SetUpSnapshot();
    RaidDiskAdvPage page(&background, 0, 127, nullptr);
    // Collects, for each item kind, the set of distinct icon cache keys. Copies of one QIcon share
    // a cache key, while icons loaded separately get different ones, so the size of a set tells
    // how many icons were really made.
    const auto iconKeys = [&page] {
        QMap<QString, QSet<qint64>> keys;  // by the kind byte of the item's key
        for (QTreeWidgetItemIterator it(page.tree()); *it != nullptr; ++it) {
            const QIcon icon = (*it)->icon(0);
            if (icon.isNull())
                continue;
            const QByteArray key = (*it)->data(0, Qt::UserRole).toByteArray();
            const QString kind = key.isEmpty() ? QString() : QString::number(static_cast<uint8_t>(key.at(0)));
            keys[kind].insert(icon.cacheKey());
        }
        return keys;
    };
    const QMap<QString, QSet<qint64>> before = iconKeys();
    // Without these two checks an empty map would pass the loop below and the comparison after the
    // refresh.
    ASSERT_TRUE(before.contains(QString::number(ITEM_CONTROLLER)));
    ASSERT_TRUE(before.contains(QString::number(ITEM_MEMBER_DISK)));
    // The snapshot has two controllers and four member disks, so a set of size 1 for those kinds
    // means real sharing and not just a single item.
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        EXPECT_EQ(it.value().size(), 1) << it.key().toStdString() << ": the items of one kind show one picture here";
    page.slotRefreshGUIData();
    // Equal keys after the refresh show that the items reuse the earlier icons; icons decoded anew
    // would carry new cache keys.
    EXPECT_EQ(iconKeys(), before);
}

}  // namespace
