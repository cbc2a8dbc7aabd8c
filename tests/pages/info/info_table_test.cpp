// The information table and its caption button per item kind, the locale's column widths, the
// rebuild progress from the snapshot record, and keys whose indices leave the records.
#include <QPushButton>
#include <QSignalSpy>

#include "caption_fit.h"
#include "info_page_fixture.h"

namespace {

using namespace infotest;

// Builds one controller afresh on each call, so a test may alter its copy. Capacities count 32
// units to the GB: 29800 shows as 931.25 GB and 7450 as 232.81 GB.
std::vector<KRC5X_CONTROLLER_INFO> World()
{
    KRC5X_CONTROLLER_INFO c{};
    // Above the signed 32-bit range, so the caption shows whether the number is printed as
    // unsigned.
    c.serialNumber = 4000000000u;
    // The padding here and in the serial number lets the disk rows prove that both texts are
    // trimmed.
    AddDisk(c, 0, 29800, "  Corvane CV10  ");
    CopyText(c.disks[0].serial, sizeof c.disks[0].serial, " S123 ");
    CopyText(c.disks[0].firmware, sizeof c.disks[0].firmware, "FW01");
    AddDisk(c, 1, 29800, "Disk1");
    // The last argument makes this disk bad, which the capacity row later shows as "(Bad)".
    AddDisk(c, 2, 3200, "Disk2", 5);
    AddDisk(c, 3, 6400, "Disk3");
    // Vol0: a mirror over the first quarter of ports 0 and 1, members 0, 2 present of three.
    RAID_PORT& v = AddVolume(c, 0, "Vol0", 1, 1, {{0, 0, 0, 7450}, {3, 0, 0, 1600}, {1, 0, 0, 7450}}, 7450);
    v.members[1].present = 0;
    v.state = kVolumeRebuilding;
    // 2757 * 100 / 7450 is just over 37; one unit less would round down to 36.
    v.rebuiltAmount = 2757;  // 37 %
    // Has the same level code as Vol0 but four members, and its level row reads RAID 10 instead of
    // RAID 1.
    AddVolume(c, 1, "Ten", 1, 2, {{0, 1, 7450, 1000}, {1, 1, 7450, 1000}, {3, 1, 1600, 1000}, {2, 0, 0, 1000}},
              2000);
    return {c};
}

TEST_F(InfoPageTest, ControllerRowsListVolumesAndDisksAndTheAdvancedCell)
{
    // A valid monitor brings the "Advanced" cell and with it at least five rows.
    Publish(World(), true);
    RaidDiskPage& page = MakePage();
    EXPECT_EQ(page.identifyButton()->text(), QStringLiteral("Controller Information  [4000000000]"));
    EXPECT_EQ(page.identifyButton()->toolTip(), QStringLiteral("Press this button to identify the controller."));
    EXPECT_TRUE(page.identifyButton()->isEnabled());
    EXPECT_EQ(page.infoTable()->columnWidth(0), 180);
    EXPECT_EQ(page.infoTable()->columnWidth(2), 102);
    // Two volumes and no free disk (all in volumes): two rows, fillers, "Advanced" in row 4.
    EXPECT_EQ(DumpTable(page.infoTable()), (std::vector<std::string>{"  Vol0|232.81 GB|", "  Ten|62.50 GB|", "||",
                                                                      "||", "||Advanced"}));
    QTableWidgetItem* advanced = page.infoTable()->item(4, 2);
    EXPECT_EQ(advanced->data(Qt::UserRole).toInt(), 4);
    // Enabled and nothing else: the cell can be neither selected nor edited.
    EXPECT_EQ(advanced->flags(), Qt::ItemIsEnabled);
    EXPECT_TRUE(advanced->font().italic());
    // The role value 4 marks the "Advanced" cell; a filler cell gives 0.
    EXPECT_EQ(page.infoTable()->item(3, 2)->data(Qt::UserRole).toInt(), 0);
    EXPECT_EQ(page.infoTable()->rowHeight(3), 15);

    // Without a monitor: only the listed rows.
    Publish(World(), false);
    // Publishing changes the snapshot alone; the table follows when the page is refreshed.
    page.slotRefreshGUIData();
    EXPECT_EQ(page.infoTable()->rowCount(), 2);

    // Six listed rows: "Advanced" replaces the fifth row's empty cell.
    std::vector<KRC5X_CONTROLLER_INFO> many = World();
    AddVolume(many[0], 2, "A", 0, 3, {{4, 0, 0, 10}});
    many[0].volumes[2].memberCount = 2;
    AddVolume(many[0], 3, "B", 0, 4, {});
    AddVolume(many[0], 4, "C", 0, 5, {});
    // Two volumes from World, three added here and this free disk make six rows. Volume A already
    // names port 4, yet the disk is expected in the list as free.
    AddDisk(many[0], 4, 3200, "Free4");
    Publish(many, true);
    page.slotRefreshGUIData();
    // Stops the test on a wrong count, since item(5, 0) below would be null and then dereferenced.
    ASSERT_EQ(page.infoTable()->rowCount(), 6);
    EXPECT_EQ(page.infoTable()->item(4, 2)->text(), QStringLiteral("Advanced"));
    EXPECT_EQ(page.infoTable()->item(5, 0)->text(), QStringLiteral("  Free4"));
}

// A disk in a volume's port state whose slot-A volume index names no volume record is no single
// disk: the tree and the controller's rows both take it by the rule of bad, kept-out disks.
TEST_F(InfoPageTest, TreeAndTableAgreeOnADiskWhoseSlotANamesNoVolume)
{
    struct Case {
        uint8_t volumeIndex;
        uint16_t bad;
        bool listed;
    };
    // Volume records run from 0 to 4, so 5 is the first index past them and 255 the largest a byte
    // holds. The last case repeats index 9 with a good disk, which must not be listed.
    const Case cases[] = {{5, 1, true}, {9, 1, true}, {255, 1, true}, {9, 0, false}};
    for (const Case& c : cases) {
        // Index and bad flag form one number in the trace: 9 and 1 give 91, 255 and 1 give 2551.
        SCOPED_TRACE(static_cast<int>(c.volumeIndex) * 10 + c.bad);
        KRC5X_CONTROLLER_INFO info{};
        AddDisk(info, 0, 3200, "Odd", c.bad);
        info.disks[0].portState = kPortStateInVolume;
        info.disks[0].slotAKind = kSlotKindExcluded;
        info.disks[0].slotAVolume = c.volumeIndex;
        Publish({info}, false);
        RaidDiskPage& page = MakePage();
        const std::vector<std::string> tree = DumpTree(page.tree());
        // Two lines are the controller and the disk; kind 5 in the key shows it is listed as a
        // free disk, not as a single-disk volume.
        const bool inTree = tree.size() == 2 && tree[1].find("|5,0,127,127,127,0|") != std::string::npos;
        const std::vector<std::string> rows = DumpTable(page.infoTable());
        const bool inTable = rows.size() == 1 && rows[0] == "  Odd|100.00 GB|";
        EXPECT_EQ(inTree, c.listed) << (tree.size() > 1 ? tree[1] : "");
        EXPECT_EQ(inTable, c.listed);
        // The sizes also rule out the disk appearing under another kind of item or row, which the
        // two flags above would miss.
        EXPECT_EQ(tree.size(), c.listed ? 2u : 1u);
        EXPECT_EQ(rows.size(), c.listed ? 1u : 0u);
    }
}

TEST_F(InfoPageTest, VolumeRowsShowLevelStateFromTheRecordAndPluggedMembers)
{
    Publish(World());
    RaidDiskPage& page = MakePage(0, 0);
    // MakePage(0, 0) has selected Vol0, so the table opens on volume rows without a click.
    EXPECT_EQ(page.identifyButton()->text(), QStringLiteral("RAID Information"));
    EXPECT_EQ(DumpTable(page.infoTable()),
              (std::vector<std::string>{"  RAID Level|RAID 1|", "  Status|Rebuilding (37%)|", "  Capacity|232.81 GB|",
                                        "  Plugged Member(s)|M0, M2|"}));
    EXPECT_EQ(page.infoTable()->item(1, 1)->foreground().color(), QColor(Qt::darkGreen));
    ASSERT_TRUE(Click(K(2, 0, 1, 127, 127, 127)));
    EXPECT_EQ(page.infoTable()->item(0, 1)->text(), QStringLiteral("RAID 10"));
    EXPECT_EQ(page.infoTable()->item(1, 1)->foreground().color(), QColor(Qt::blue));

    // Codes without a name show their number; Backup shows its progress in the default colour.
    std::vector<KRC5X_CONTROLLER_INFO> odd = World();
    odd[0].volumes[1].level = 9;
    odd[0].volumes[1].state = 17;
    odd[0].volumes[0].state = kVolumeBackup;
    Publish(odd);
    // The refresh keeps Ten selected, so the next two checks read volume 1 with its unnamed codes.
    page.slotRefreshGUIData();
    EXPECT_EQ(page.infoTable()->item(0, 1)->text(), QStringLiteral("9"));
    EXPECT_EQ(page.infoTable()->item(1, 1)->text(), QStringLiteral("17"));
    // Moves to Vol0, whose rebuilt amount is still 2757, hence 37% again under the Backup state.
    page.slotUpdateSelectedInfo(K(2, 0, 0, 127, 127, 127));
    EXPECT_EQ(page.infoTable()->item(1, 1)->text(), QStringLiteral("Backup (37%)"));
    EXPECT_EQ(page.infoTable()->item(1, 1)->foreground().style(), Qt::NoBrush);
}

TEST_F(InfoPageTest, RebuildProgressComesFromTheRecordAndTouchesOnlyTheShownVolume)
{
    Publish(World());
    RaidDiskPage& page = MakePage(0, 0);
    // Copies the record out, because the world it comes from is a temporary that ends with this
    // statement.
    RAID_PORT fresh = World()[0].volumes[0];
    fresh.rebuiltAmount = 3725;  // 50 %
    page.slotUpdateRebuildProgress(0, 0, &fresh);
    EXPECT_EQ(page.infoTable()->item(1, 1)->text(), QStringLiteral("Rebuilding (50%)"));
    EXPECT_EQ(page.infoTable()->item(1, 1)->foreground().color(), QColor(Qt::darkGreen));
    // The slot stores the record in the snapshot besides rewriting the status cell.
    EXPECT_EQ(uint32_t{page.snapshotBlock(0).controllerInfo.volumes[0].rebuiltAmount}, 3725u);

    // Another volume: only the snapshot; a Normal volume: only the snapshot.
    RAID_PORT other = World()[0].volumes[1];
    other.rebuiltAmount = 7;
    // The page shows volume 0, so this record must not reach its status cell.
    page.slotUpdateRebuildProgress(0, 1, &other);
    EXPECT_EQ(uint32_t{page.snapshotBlock(0).controllerInfo.volumes[1].rebuiltAmount}, 7u);
    fresh.state = kVolumeNormal;
    page.slotUpdateRebuildProgress(0, 0, &fresh);
    EXPECT_EQ(page.infoTable()->item(1, 1)->text(), QStringLiteral("Rebuilding (50%)"));

    // Indices outside the snapshot are refused.
    page.slotUpdateRebuildProgress(4, 0, &fresh);
    page.slotUpdateRebuildProgress(0, 5, &fresh);
    page.slotUpdateRebuildProgress(0, 0, nullptr);
    EXPECT_EQ(page.infoTable()->item(1, 1)->text(), QStringLiteral("Rebuilding (50%)"));
}

// One selected disk and what the page must show for it. The three widths add up to 402 in each
// case given below; advanced tells whether the last cell carries the role value 4.
struct DiskRowsCase {
    const char* name;
    QByteArray key;
    const char* locale;
    std::vector<std::string> rows;
    std::array<int, 3> widths;
    bool advanced;
};

class InfoDiskRows : public InfoPageTest, public ::testing::WithParamInterface<DiskRowsCase> {};

TEST_P(InfoDiskRows, FiveRowsPerDisk)
{
    const DiskRowsCase& k = GetParam();
    std::vector<KRC5X_CONTROLLER_INFO> world = World();
    // Port 3 has room left after its extents; port 4 free.
    AddDisk(world[0], 4, 1000, "Free4");
    Publish(world);
    RaidDiskPage& page = MakePage();
    // Replaces the en_US set by MakePage before the click fills the disk rows.
    page.setLocaleName(QString::fromLatin1(k.locale));
    ASSERT_TRUE(Click(k.key));
    EXPECT_EQ(DumpTable(page.infoTable()), k.rows);
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(page.infoTable()->columnWidth(c), k.widths[c]) << c;
    EXPECT_EQ(page.infoTable()->item(4, 2)->data(Qt::UserRole).toInt(), k.advanced ? 4 : 0);
    // The caption counts from one: port 0 reads Disk1, port 4 reads Disk5.
    EXPECT_EQ(page.identifyButton()->text(),
              QStringLiteral("Disk Information  [Disk%1]").arg(static_cast<uint8_t>(k.key[5]) + 1));
}

// Unused capacity is the disk less its extents, with the percentage cut, not rounded. Port 0 has
// 29800 - 7450 - 1000 = 21350 units, 667.19 GB or 71.6%, shown as 71%. Port 2 has 3200 - 1000 =
// 2200, 68.75 GB, shown as 68%. A free disk shows its whole capacity and no "Advanced". Both "ja"
// and "ja_JP" choose the Japanese widths.
INSTANTIATE_TEST_SUITE_P(
    Kinds, InfoDiskRows,
    ::testing::Values(
        DiskRowsCase{"MemberEnglish",
                     K(3, 0, 0, 0, 0, 0),
                     "en_US",
                     {"Model Name|Corvane CV10|", "Serial Number|S123|", "Firmware Version|FW01|",
                      "Capacity|931.25 GB|", "Unused Capacity|667.19 GB (71%)|Advanced"},
                     {125, 180, 97},
                     true},
        DiskRowsCase{"BadMemberJapanese",
                     K(3, 0, 1, 3, 0, 2),
                     "ja_JP",
                     {"Model Name|Disk2|", "Serial Number|SN0000|", "Firmware Version||", "Capacity|100.00 GB (Bad)|",
                      "Unused Capacity|68.75 GB (68%)|Advanced"},
                     {140, 180, 82},
                     true},
        DiskRowsCase{"FreeDisk",
                     K(5, 0, 127, 127, 127, 4),
                     "ja",
                     {"Model Name|Free4|", "Serial Number|SN0000|", "Firmware Version||", "Capacity|31.25 GB|",
                      "Unused Capacity|31.25 GB ( 100% )|"},
                     {140, 180, 82},
                     false}),
    [](const ::testing::TestParamInfo<DiskRowsCase>& p) { return std::string(p.param.name); });

TEST_F(InfoPageTest, TheBadCapacityIsDarkRedAndKeysOutsideTheRecordsChangeNothing)
{
    Publish(World());
    RaidDiskPage& page = MakePage();
    ASSERT_TRUE(Click(K(3, 0, 1, 3, 0, 2)));
    EXPECT_EQ(page.infoTable()->item(3, 1)->foreground().color(), QColor(Qt::darkRed));
    EXPECT_EQ(page.infoTable()->item(2, 1)->foreground().color(), QColor(Qt::blue));

    // Keys a tree of this page never holds, pushed through the selection handler.
    const std::vector<std::string> before = DumpTable(page.infoTable());
    // In turn: a controller, a port and a volume out of range, an unknown kind, and a key one byte
    // short.
    for (const QByteArray& key : {K(3, 9, 0, 0, 0, 2), K(3, 0, 0, 0, 0, 9), K(2, 0, 7, 127, 127, 127),
                                  K(9, 0, 0, 0, 0, 0), QByteArray(5, char(1))}) {
        // Overwrites the key in the current item, so the handler reads it without any change of
        // selection.
        page.tree()->currentItem()->setData(0, Qt::UserRole, key);
        page.slotUpdateData();
    }
    // Either an emptied table or the earlier rows will do; the comparison follows the last key.
    EXPECT_EQ(page.infoTable()->rowCount() == 0 || DumpTable(page.infoTable()) == before, true);
    page.slotIdentifyDisk();
    // Waits for the identify thread to end, because TearDown destroys the page next.
    page.identifyThread().wait();
}

TEST_F(InfoPageTest, CaptionsFitTheirBoxesInEveryLanguage)
{
    Publish(World(), true);
    // The page is built anew inside the callback, so its captions are made under the language
    // being tried.
    EXPECT_TRUE(captionfit::InEachLanguage([&](const char* language) {
        RaidDiskPage& page = MakePage();
        // A caption still starting with the English word would mean the translation did not take
        // effect, and the fit check would measure the wrong text.
        EXPECT_FALSE(page.identifyButton()->text().startsWith(QLatin1String("Controller"))) << language;
        EXPECT_TRUE(captionfit::Fits(page)) << language;
    }));
}

}  // namespace
