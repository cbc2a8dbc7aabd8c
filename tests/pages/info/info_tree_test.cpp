// The device tree over snapshot topologies, the selection key it stores, and the rules by which
// the page announces a selection.
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTranslator>

#include <functional>

#include "DiskChart.h"
#include "RequestBasis.h"
#include "info_page_fixture.h"

namespace {

using namespace infotest;

KRC5X_CONTROLLER_INFO Disks(int n, uint32_t capacity = 2400)
{
    KRC5X_CONTROLLER_INFO c{};
    for (uint8_t p = 0; p < n; ++p)
        AddDisk(c, p, capacity, ("Model" + std::to_string(p)).c_str());
    return c;
}

struct TreeCase {
    const char* name;
    std::function<std::vector<KRC5X_CONTROLLER_INFO>()> build;
    std::vector<std::string> lines;
};

class InfoTree : public InfoPageTest, public ::testing::WithParamInterface<TreeCase> {};

TEST_P(InfoTree, ShowsTextsKeysColoursAndIconsInOrder)
{
    Publish(GetParam().build());
    RaidDiskPage& page = MakePage();
    EXPECT_EQ(DumpTree(page.tree()), GetParam().lines);
    // Everything is expanded and the first controller is selected.
    QTreeWidgetItemIterator it(page.tree());
    for (; *it != nullptr; ++it) {
        if ((*it)->childCount() > 0) {
            EXPECT_TRUE((*it)->isExpanded());
        }
    }
    EXPECT_EQ(page.selectedItemKey(), K(1, 0, 127, 127, 127, 127));
}

INSTANTIATE_TEST_SUITE_P(
    Topologies, InfoTree,
    ::testing::Values(
        TreeCase{"MirrorWithSpareAndBadFreeDisk",
                 [] {
                     KRC5X_CONTROLLER_INFO c = Disks(4);
                     AddVolume(c, 0, "Vol0", 1, 2, {{0, 0, 0, 96}, {1, 0, 0, 96}});
                     AddSpare(c, 2, 0, 0, 0, 96);
                     c.disks[3].hostPort = 4;
                     c.disks[3].errorBits = 3;
                     return std::vector<KRC5X_CONTROLLER_INFO>{c};
                 },
                 {"0|Controller 1|1,0,127,127,127,127|default|Controller", "1|P2 : Vol0|2,0,0,127,127,127|blue|NormalRaid",
                  "2|M0 : Model0|3,0,0,0,0,0|black|NormalDisk", "2|M1 : Model1|3,0,0,1,0,1|black|NormalDisk",
                  "2|S0 : Model2|6,0,0,127,0,2|black|NormalDisk",
                  "1|P4(B) : Model3|5,0,127,127,127,3|darkRed|AbnormalDisk"}},
        TreeCase{"SpareThroughBothSlotsAndAFreeDiskMarkedSpare",
                 [] {
                     KRC5X_CONTROLLER_INFO c = Disks(5);
                     AddVolume(c, 0, "Vol0", 0, 1, {{0, 0, 0, 96}, {1, 0, 0, 96}});
                     AddSpare(c, 2, 0, 0, 0, 96);
                     AddSpare(c, 2, 1, 0, 96, 96);
                     AddSpare(c, 4, 0, 9, 0, 96);
                     c.disks[4].portState = kPortStateFree;
                     c.disks[3].hostPort = 7;
                     return std::vector<KRC5X_CONTROLLER_INFO>{c};
                 },
                 {"0|Controller 1|1,0,127,127,127,127|default|Controller", "1|P1 : Vol0|2,0,0,127,127,127|blue|NormalRaid",
                  "2|M0 : Model0|3,0,0,0,0,0|black|NormalDisk", "2|M1 : Model1|3,0,0,1,0,1|black|NormalDisk",
                  "2|S0 : Model2|6,0,0,127,0,2|black|NormalDisk", "2|S1 : Model2|6,0,0,127,1,2|black|NormalDisk",
                  "1|P7 : Model3|5,0,127,127,127,3|black|NormalDisk",
                  "1|S0 : Model4|5,0,127,127,127,4|black|NormalDisk"}},
        TreeCase{"StatesColourVolumesAndATagMismatchHidesASpare",
                 [] {
                     KRC5X_CONTROLLER_INFO c = Disks(5);
                     AddVolume(c, 0, "Broken", 0, 1, {{0, 0, 0, 96}, {1, 0, 0, 96}}).state = kVolumeBroken;
                     AddVolume(c, 1, "Degraded", 1, 2, {{0, 1, 96, 96}, {1, 1, 96, 96}}).state = kVolumeDegraded;
                     AddVolume(c, 2, "Rebuilding", 1, 3, {{2, 0, 0, 96}, {3, 0, 0, 96}}).state = kVolumeRebuilding;
                     AddVolume(c, 3, "Grow", 0, 4, {{2, 1, 96, 96}, {3, 1, 96, 96}}).state = kVolumeExpansion;
                     AddSpare(c, 4, 0, 1, 0, 96);
                     c.disks[4].slotATag[20] = 'x';  // differs after the terminating zero
                     return std::vector<KRC5X_CONTROLLER_INFO>{c};
                 },
                 {"0|Controller 1|1,0,127,127,127,127|default|Controller",
                  "1|P1 : Broken|2,0,0,127,127,127|red|AbnormalRaid", "2|M0 : Model0|3,0,0,0,0,0|black|NormalDisk",
                  "2|M1 : Model1|3,0,0,1,0,1|black|NormalDisk", "1|P2 : Degraded|2,0,1,127,127,127|magenta|NormalRaid",
                  "2|M0 : Model0|3,0,1,0,1,0|black|NormalDisk", "2|M1 : Model1|3,0,1,1,1,1|black|NormalDisk",
                  "1|P3 : Rebuilding|2,0,2,127,127,127|darkGreen|NormalRaid",
                  "2|M0 : Model2|3,0,2,0,0,2|black|NormalDisk", "2|M1 : Model3|3,0,2,1,0,3|black|NormalDisk",
                  "1|P4 : Grow|2,0,3,127,127,127|default|-", "2|M0 : Model2|3,0,3,0,1,2|black|NormalDisk",
                  "2|M1 : Model3|3,0,3,1,1,3|black|NormalDisk"}},
        TreeCase{"MembersOutsideTheRecordsAreSkipped",
                 [] {
                     KRC5X_CONTROLLER_INFO c = Disks(3);
                     RAID_PORT& v = AddVolume(c, 0, "Odd", 5, 1, {{0, 0, 0, 96}, {1, 0, 0, 96}, {2, 0, 0, 96}});
                     v.members[1].port = 9;  // a member on a port the controller does not have
                     v.members[2].present = 0;
                     v.memberCount = 200;    // more entries than the record holds
                     v.members[3] = v.members[0];
                     v.members[3].port = 2;
                     return std::vector<KRC5X_CONTROLLER_INFO>{c};
                 },
                 {"0|Controller 1|1,0,127,127,127,127|default|Controller", "1|P1 : Odd|2,0,0,127,127,127|blue|NormalRaid",
                  "2|M0 : Model0|3,0,0,0,0,0|black|NormalDisk", "2|M3 : Model2|3,0,0,3,0,2|black|NormalDisk"}},
        TreeCase{"SingleDisksAndBadExcludedDisks",
                 [] {
                     KRC5X_CONTROLLER_INFO c = Disks(5);
                     RAID_PORT& single = AddVolume(c, 1, "Solo", 0, 6, {{3, 0, 0, 2400}});
                     single.inUse = kVolumeSingleDisk;
                     // Port 4 names the single-disk slot but is not its first member: no item.
                     c.disks[4].portState = kPortStateInVolume;
                     c.disks[4].slotAKind = 1;
                     c.disks[4].slotAVolume = 1;
                     // Port 0: a bad disk whose slot B is kept out of new volumes.
                     c.disks[0].portState = kPortStateInVolume;
                     c.disks[0].slotBKind = kSlotKindExcluded;
                     c.disks[0].errorBits = 1;
                     c.disks[0].hostPort = 2;
                     // Port 1: the same but good: no item. Port 2: no disk.
                     c.disks[1].portState = kPortStateInVolume;
                     c.disks[1].slotBKind = kSlotKindExcluded;
                     c.disks[2].portState = kPortStateNone;
                     return std::vector<KRC5X_CONTROLLER_INFO>{c};
                 },
                 {"0|Controller 1|1,0,127,127,127,127|default|Controller",
                  "1|P2(B) : Model0|5,0,127,127,127,0|darkRed|AbnormalDisk",
                  "1|P6 : Solo|4,0,1,0,0,3|black|NormalDisk"}},
        TreeCase{"TwoControllers",
                 [] {
                     KRC5X_CONTROLLER_INFO a = Disks(1);
                     KRC5X_CONTROLLER_INFO b = Disks(2);
                     AddVolume(b, 4, "Second", 1, 9, {{1, 0, 0, 96}, {0, 0, 0, 96}});
                     return std::vector<KRC5X_CONTROLLER_INFO>{a, b};
                 },
                 {"0|Controller 1|1,0,127,127,127,127|default|Controller",
                  "1|P0 : Model0|5,0,127,127,127,0|black|NormalDisk",
                  "0|Controller 2|1,1,127,127,127,127|default|Controller",
                  "1|P9 : Second|2,1,4,127,127,127|blue|NormalRaid", "2|M0 : Model1|3,1,4,0,0,1|black|NormalDisk",
                  "2|M1 : Model0|3,1,4,1,0,0|black|NormalDisk"}}),
    [](const ::testing::TestParamInfo<TreeCase>& p) { return std::string(p.param.name); });

std::vector<KRC5X_CONTROLLER_INFO> MirrorWorld()
{
    KRC5X_CONTROLLER_INFO c = Disks(4);
    AddVolume(c, 0, "Vol0", 1, 2, {{0, 0, 0, 96}, {1, 0, 0, 96}});
    AddVolume(c, 1, "Vol1", 0, 3, {{2, 0, 0, 96}, {3, 0, 0, 96}});
    AddSpare(c, 2, 1, 0, 96, 96);
    return {c, Disks(1)};
}

// Long models and names are cut by the narrow tree: each item carries its whole text as its
// tooltip. Free disks come in port order, with the numbers the controller gives them. The rule
// between the tree and the right side is no grip: it drags nothing.
TEST_F(InfoPageTest, TreeLabelsAreWholeInTheirTooltipsAndFreeDisksComeInPortOrder)
{
    KRC5X_CONTROLLER_INFO c{};
    for (uint8_t p = 0; p < 5; ++p)
        AddDisk(c, p, 2400, ("Corvane CV1000-7K2 of port " + std::to_string(p)).c_str());
    AddVolume(c, 0, "A volume with a rather long name", 1, 0, {{0, 0, 0, 96}, {3, 0, 0, 96}});
    AddSpare(c, 4, 0, 0, 0, 96);
    c.disks[1].hostPort = 1;
    c.disks[2].hostPort = 2;
    Publish({c});
    RaidDiskPage& page = MakePage();
    page.resize(609, 391);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));

    const QFontMetrics fm(page.tree()->font());
    int cut = 0;
    QTreeWidgetItemIterator it(page.tree());
    for (; *it != nullptr; ++it) {
        const QString text = (*it)->text(0);
        EXPECT_EQ((*it)->toolTip(0), text);
        const QRect shown = page.tree()->visualItemRect(*it);
        if (shown.left() + fm.horizontalAdvance(text) > page.tree()->viewport()->width())
            ++cut;
    }
    EXPECT_GT(cut, 0) << "the case shows no label the tree cuts";

    QTreeWidgetItem* controller = page.tree()->topLevelItem(0);
    ASSERT_NE(controller, nullptr);
    std::vector<int> freePorts;
    QStringList freeTexts;
    for (int i = 0; i < controller->childCount(); ++i) {
        const QByteArray key = controller->child(i)->data(0, Qt::UserRole).toByteArray();
        if (key.size() == 6 && key.at(0) == 5) {
            freePorts.push_back(key.at(5));
            freeTexts << controller->child(i)->text(0).section(QLatin1Char(' '), 0, 0);
        }
    }
    EXPECT_EQ(freePorts, (std::vector<int>{1, 2}));
    EXPECT_EQ(freeTexts, (QStringList{QStringLiteral("P1"), QStringLiteral("P2")}));

    QLabel* rule = page.splitterLabel();
    EXPECT_TRUE(rule->pixmap().isNull()) << "drawn as a grip";
    EXPECT_EQ(rule->frameShape(), QFrame::VLine);
}

TEST_F(InfoPageTest, ConstructionSelectsTheGivenItemWithoutAnnouncingIt)
{
    Publish(MirrorWorld());
    RaidDiskPage& page = MakePage(0, 1);
    EXPECT_EQ(page.selectedItemKey(), K(2, 0, 1, 127, 127, 127));
    EXPECT_EQ(page.tree()->currentItem()->text(0), QStringLiteral("P3 : Vol1"));

    // A user's choice is announced with the new key.
    QSignalSpy spy(&page, &RaidDiskPage::SelectedTreeItemChanged);
    ASSERT_TRUE(Click(K(6, 0, 0, 127, 1, 2)));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toByteArray(), K(6, 0, 0, 127, 1, 2));

    // A refresh rebuilds the tree, reselects the stored key and announces it again.
    page.slotRefreshGUIData();
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(1).at(0).toByteArray(), K(6, 0, 0, 127, 1, 2));
    EXPECT_EQ(page.tree()->currentItem()->text(0), QStringLiteral("S0 : Model2"));

    // A vanished item falls back to the first controller.
    Publish({Disks(2)});
    page.slotRefreshGUIData();
    EXPECT_EQ(page.selectedItemKey(), K(1, 0, 127, 127, 127, 127));
    EXPECT_EQ(spy.count(), 3);
}

TEST_F(InfoPageTest, SelectionRequestsAreNotAnnouncedAndLeaveNoFlagBehind)
{
    Publish(MirrorWorld());
    RaidDiskPage& page = MakePage();
    QSignalSpy spy(&page, &RaidDiskPage::SelectedTreeItemChanged);

    page.slotUpdateSelectedInfo(K(1, 0, 127, 127, 127, 127));  // the stored key: nothing
    page.slotUpdateSelectedInfo(QByteArray("\x02\x00", 2));     // too short: ignored
    EXPECT_EQ(page.selectedItemKey(), K(1, 0, 127, 127, 127, 127));

    page.slotUpdateSelectedInfo(K(3, 0, 0, 1, 0, 1));
    EXPECT_EQ(page.selectedItemKey(), K(3, 0, 0, 1, 0, 1));
    page.slotUpdateSelectedInfo(K(2, 1, 0, 127, 127, 127));  // no volume on controller 2: unchanged
    EXPECT_EQ(page.selectedItemKey(), K(3, 0, 0, 1, 0, 1));
    page.slotUpdateSelectedInfo(K(1, 1, 127, 127, 127, 127));
    EXPECT_EQ(page.selectedItemKey(), K(1, 1, 127, 127, 127, 127));
    EXPECT_EQ(spy.count(), 0);

    // A request for an item that differs from the stored key only in bytes the tree does not
    // compare selects the current item again: nothing changes, and the user's next choice is
    // still announced.
    page.slotUpdateSelectedInfo(K(1, 1, 127, 127, 127, 5));
    ASSERT_TRUE(Click(K(2, 0, 1, 127, 127, 127)));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toByteArray(), K(2, 0, 1, 127, 127, 127));
}

TEST_F(InfoPageTest, WithoutAControllerThePageTellsWhyNoneWasFound)
{
    const QString leftAlone = QStringLiteral(
        "drive 2 (Corvane CV2000, serial CV1P0) is left alone: in use by the system: mounted / swap, with no room "
        "outside its data, so nothing is written to it");
    const QString journal = QStringLiteral("the mailbox journal /x cannot be used; no mailbox sector is written");
    VXRaidAPI().AddNoControllerReason(leftAlone);
    VXRaidAPI().AddNoControllerReason(journal);
    VXRaidAPI().AddNoControllerReason(leftAlone);
    RaidDiskPage& page = MakePage();
    VXRaidAPI().ClearNoControllerReasons();
    EXPECT_EQ(DumpTable(page.infoTable()),
              (std::vector<std::string>{"|No disks or RAID!|", "|" + leftAlone.toStdString() + "|",
                                        "|" + journal.toStdString() + "|"}));
    EXPECT_EQ(page.infoTable()->item(1, 1)->toolTip(), leftAlone);
    EXPECT_EQ(page.infoTable()->item(2, 1)->flags(), Qt::NoItemFlags);
    // Each sentence is shown whole: wrapped over the last two columns, its row tall enough for
    // its lines, and the table tall enough for every row.
    QTableWidget* table = page.infoTable();
    const QFontMetrics metrics(table->font());
    int rowsHeight = 0;
    for (int row = 0; row < table->rowCount(); ++row) {
        rowsHeight += table->rowHeight(row);
        if (row == 0)
            continue;
        EXPECT_EQ(table->columnSpan(row, 1), 2) << row;
        const int width = table->columnWidth(1) + table->columnWidth(2) - 6;
        const QRect text = metrics.boundingRect(QRect(0, 0, width, 0), Qt::TextWordWrap, table->item(row, 1)->text());
        EXPECT_LE(text.height(), table->rowHeight(row)) << row;
        EXPECT_NE(table->item(row, 1)->foreground().color(),
                  table->palette().color(QPalette::Disabled, QPalette::Text));
    }
    EXPECT_GE(table->height(), rowsHeight + 2 * table->frameWidth());
    EXPECT_LE(table->geometry().bottom(), page.height());
    // Once a controller is found the reasons go with the status row.
    Publish({Disks(1)});
    page.slotRefreshGUIData();
    for (const std::string& row : DumpTable(page.infoTable()))
        EXPECT_EQ(row.find("in use by the system"), std::string::npos) << row;
    // and the table is back in its place above the disk map.
    EXPECT_LT(table->height(), rowsHeight);
}

// The reasons as the transport tells them: a disk left alone and the journal's messages that
// stop writes. The English texts are those of standard error and the event log.
struct ToldReasons {
    LeftAloneDisk disk;
    std::vector<MailboxJournalNote> notes;
};

ToldReasons TellReasons()
{
    ToldReasons told;
    told.disk.drive = 2;
    told.disk.device = "/dev/sdc";
    told.disk.model = "Corvane CV2000";
    told.disk.serial = "CV1P0";
    told.disk.use.mounted = true;
    told.disk.use.swap = true;
    told.disk.use.wholeDisk = true;
    told.disk.reason = told.disk.use.Describe();
    told.disk.text = "drive 2 (/dev/sdc, Corvane CV2000, serial CV1P0) is left alone: in use by the system: mounted / "
                     "swap, with no room outside its data, so nothing is written to it";
    const auto note = [](MailboxJournalNote::Kind kind, int drive, std::string text) {
        MailboxJournalNote n;
        n.kind = kind;
        n.drive = drive;
        n.lba = 39;
        n.disk = drive < 0 ? std::string() : "Plain System Disk, serial PSD0001";
        n.text = std::move(text);
        return n;
    };
    using Kind = MailboxJournalNote::Kind;
    told.notes = {
        note(Kind::Unusable, -1,
             "the mailbox journal /x cannot be used (Not a directory); no mailbox sector is written, so no "
             "controller is found"),
        note(Kind::Waiting, 3,
             "a scan was cut short and the kept content of sector 39 of drive 3 (/dev/sdd, Plain System Disk, serial "
             "PSD0001) waits: no disk present is that disk"),
        note(Kind::Twins, 4,
             "a scan was cut short and the kept content of sector 39 of Plain System Disk, serial PSD0001 (drive 1 "
             "when it was kept) is written to no disk: drives 4 and 5 all are that disk"),
        note(Kind::Refused, 5,
             "the system refused to have the kept content of sector 39 of drive 5 (/dev/sdf, Plain System Disk, "
             "serial PSD0001) written back after an exchange"),
    };
    for (const MailboxJournalNote& n : told.notes)
        VXRaidAPI().AddNoControllerReason(n);
    VXRaidAPI().AddNoControllerReason(told.disk);
    return told;
}

std::vector<std::string> ReasonRows(const RaidDiskPage& page)
{
    std::vector<std::string> rows;
    for (int row = 1; row < page.infoTable()->rowCount(); ++row)
        rows.push_back(page.infoTable()->item(row, 1)->text().toStdString());
    return rows;
}

// In English the page shows each reason as standard error and the event log tell it.
TEST_F(InfoPageTest, WithoutAControllerTheReasonsInEnglishAreTheLoggedTexts)
{
    const ToldReasons told = TellReasons();
    RaidDiskPage& page = MakePage();
    VXRaidAPI().ClearNoControllerReasons();
    std::vector<std::string> expected;
    for (const MailboxJournalNote& n : told.notes)
        expected.push_back(n.text);
    expected.push_back(told.disk.text);
    EXPECT_EQ(ReasonRows(page), expected);
}

// Under a translation each reason reads in the user's language, with its drive, disk and sector.
TEST_F(InfoPageTest, WithoutAControllerTheReasonsReadInTheUsersLanguage)
{
    for (const char* language : {"ja", "zh_CN", "zh_TW"}) {
        SCOPED_TRACE(language);
        QTranslator translator;
        ASSERT_TRUE(translator.load(QStringLiteral(":/translations/VXRaidMgr_%1.qm").arg(QLatin1String(language))));
        QCoreApplication::installTranslator(&translator);
        const ToldReasons told = TellReasons();
        RaidDiskPage& page = MakePage();
        VXRaidAPI().ClearNoControllerReasons();
        QCoreApplication::removeTranslator(&translator);
        const std::vector<std::string> rows = ReasonRows(page);
        ASSERT_EQ(rows.size(), told.notes.size() + 1);
        // What each row must name, whatever the language.
        const std::vector<std::vector<std::string>> names = {
            {}, {"39", "3", "Plain System Disk", "PSD0001"}, {"39", "4", "Plain System Disk", "PSD0001"},
            {"39", "5", "Plain System Disk", "PSD0001"}, {"2", "/dev/sdc", "Corvane CV2000", "CV1P0"}};
        for (size_t i = 0; i < rows.size(); ++i) {
            const std::string& row = rows[i];
            for (const std::string& name : names[i])
                EXPECT_NE(row.find(name), std::string::npos) << row;
            for (const char* english : {"serial", "mounted", "swap", "sector", "drive", "journal", "left alone"})
                EXPECT_EQ(row.find(english), std::string::npos) << english << " in " << row;
            EXPECT_NE(QString::fromStdString(row).toLatin1(), QString::fromStdString(row).toUtf8()) << row;
        }
    }
}

TEST_F(InfoPageTest, WithoutAControllerThePageSaysSoAndKeepsItsKey)
{
    RaidDiskPage& page = MakePage(0, 3);
    EXPECT_EQ(page.tree()->topLevelItemCount(), 0);
    EXPECT_EQ(DumpTable(page.infoTable()), (std::vector<std::string>{"|No disks or RAID!|"}));
    EXPECT_EQ(page.infoTable()->item(0, 1)->foreground().color(), QColor(Qt::red));
    EXPECT_EQ(page.infoTable()->item(0, 1)->flags(), Qt::NoItemFlags);
    EXPECT_EQ(page.infoTable()->columnWidth(1), 300);
    EXPECT_FALSE(page.identifyButton()->isEnabled());
    EXPECT_EQ(page.identifyButton()->text(), QStringLiteral("Information"));
    EXPECT_EQ(page.identifyButton()->toolTip(), QStringLiteral("No disks or RAID could be identified!"));
    EXPECT_EQ(page.selectedItemKey(), K(2, 0, 3, 127, 127, 127));
    for (int i = 0; i < RaidDiskPage::kGridCharts; ++i)
        EXPECT_FALSE(page.gridChart(i)->isVisibleTo(&page));

    // The first controller that appears is selected, and announced like any refresh.
    QSignalSpy spy(&page, &RaidDiskPage::SelectedTreeItemChanged);
    Publish({Disks(1)});
    page.slotRefreshGUIData();
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(page.selectedItemKey(), K(1, 0, 127, 127, 127, 127));

    // Present but no controller counted: the tree is empty and the rest stays.
    Publish({Disks(1)});
    {
        QWriteLocker lock(&snapshotLock);
        VXRaidAPI().nControllerCount = 0;
    }
    const std::vector<std::string> before = DumpTable(page.infoTable());
    page.slotRefreshGUIData();
    EXPECT_EQ(page.tree()->topLevelItemCount(), 0);
    EXPECT_EQ(DumpTable(page.infoTable()), before);
    EXPECT_TRUE(page.identifyButton()->isEnabled());
}

}  // namespace

namespace {

// Two boards known by their serial numbers: the first with a mirror, the second with a mirror and
// a free disk.
KRC5X_CONTROLLER_INFO Board(uint32_t serial, bool withVolume)
{
    KRC5X_CONTROLLER_INFO c = Disks(3);
    c.serialNumber = serial;
    if (withVolume)
        AddVolume(c, 0, serial == 0xB2 ? "Second" : "First", 1, 2, {{0, 0, 0, 96}, {1, 0, 0, 96}});
    return c;
}

// After a configuration or a rescan the selection stays on its board, wherever the board is
// listed now; on the board's controller item when the selected item went. The new selection is
// announced. When the board itself went, nothing is selected or announced (no other board takes
// its place unasked) and the table says so, until the user chooses a board again.
TEST_F(InfoPageTest, ARefreshKeepsTheSelectionOnItsBoard)
{
    const KRC5X_CONTROLLER_INFO first = Board(0xA1, true);
    const KRC5X_CONTROLLER_INFO second = Board(0xB2, true);
    const KRC5X_CONTROLLER_INFO secondEmpty = Board(0xB2, false);
    const struct {
        const char* name;
        QByteArray selected;
        std::vector<KRC5X_CONTROLLER_INFO> after;
        QByteArray expected;
    } cases[] = {
        {"the selected volume deleted", K(2, 1, 0, 127, 127, 127), {first, secondEmpty}, K(1, 1, 127, 127, 127, 127)},
        {"a member disk, the volume deleted", K(3, 1, 0, 1, 0, 1), {first, secondEmpty}, K(1, 1, 127, 127, 127, 127)},
        {"a member disk, the board before unplugged", K(3, 1, 0, 1, 0, 1), {second}, K(3, 0, 0, 1, 0, 1)},
        {"the volume deleted and the board before unplugged", K(2, 1, 0, 127, 127, 127), {secondEmpty},
         K(1, 0, 127, 127, 127, 127)},
        {"a free disk, a board added", K(5, 1, 127, 127, 127, 2), {first, second, Board(0xC3, true)},
         K(5, 1, 127, 127, 127, 2)},
        {"the selected board unplugged", K(2, 1, 0, 127, 127, 127), {Board(0xC3, false), first},
         K(1, kNoBoard, 127, 127, 127, 127)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Publish({first, second});
        RaidDiskPage& page = MakePage();
        ASSERT_TRUE(Click(c.selected));
        QSignalSpy spy(&page, &RaidDiskPage::SelectedTreeItemChanged);
        Publish(c.after);
        page.slotRefreshGUIData();
        EXPECT_EQ(Hex(page.selectedItemKey()), Hex(c.expected));
        if (static_cast<uint8_t>(c.expected.at(1)) == kNoBoard) {
            EXPECT_EQ(page.tree()->currentItem(), nullptr);
            EXPECT_TRUE(page.tree()->selectedItems().isEmpty());
            EXPECT_EQ(spy.count(), 0);
            EXPECT_EQ(DumpTable(page.infoTable()).at(0).rfind(BoardGoneText().toStdString(), 0), 0u);
            // The sentence is read whole: its cell holds it wrapped, and the table holds the cell.
            const QRect cell = page.infoTable()->visualRect(page.infoTable()->model()->index(0, 0));
            const QRect need = QFontMetrics(page.infoTable()->font())
                                   .boundingRect(QRect(0, 0, cell.width() - 8, 0), Qt::TextWordWrap, BoardGoneText());
            EXPECT_LE(need.height(), cell.height());
            EXPECT_LE(cell.bottom(), page.infoTable()->viewport()->height());
            // Refreshes keep it so; the user's choice ends it.
            page.slotRefreshGUIData();
            EXPECT_EQ(page.tree()->currentItem(), nullptr);
            EXPECT_EQ(spy.count(), 0);
            ASSERT_TRUE(Click(K(1, 1, 127, 127, 127, 127)));
            ASSERT_EQ(spy.count(), 1);
            EXPECT_EQ(Hex(page.selectedItemKey()), Hex(K(1, 1, 127, 127, 127, 127)));
            continue;
        }
        ASSERT_NE(page.tree()->currentItem(), nullptr);
        EXPECT_EQ(Hex(page.tree()->currentItem()->data(0, Qt::UserRole).toByteArray()), Hex(c.expected));
        ASSERT_EQ(spy.count(), 1);
        EXPECT_EQ(Hex(spy.at(0).at(0).toByteArray()), Hex(c.expected));
    }
}

}  // namespace
