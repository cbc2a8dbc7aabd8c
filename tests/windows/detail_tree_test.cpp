// The advanced information page's tree as nodes: kinds, keys, texts, colours and icons, over the
// shapes a controller can report and records with indices outside their tables.
#include "DetailTree.h"
#include "detail_fixture.h"

#include <gtest/gtest.h>

#include <vector>

using namespace detailtree;

namespace {

// Checks that BuildNodes turns controller blocks into the right flat list of tree nodes and that
// FindNode leads from a key back to its node. A test fills the fixture's zeroed blocks, builds the
// list and compares single fields or the strings that Shape makes of it. A node's parent is an
// index into that same list, or -1 for a controller. googletest makes a new fixture for each test,
// but within one test the blocks keep what earlier steps wrote, so loops refill or clear them.
struct TreeTest : ::testing::Test {
    CONTROLLER_BLOCK blocks[kMaxControllers] = {};

    QList<Node> Build(int count = 1) { return BuildNodes(blocks, count); }

    // "parent-index|key bytes|text" for each node, for whole-tree comparisons.
    static QStringList Shape(const QList<Node>& nodes)
    {
        QStringList out;
        for (const Node& n : nodes) {
            QStringList key;
            // Plain char may be signed, so the cast keeps a byte such as 200 from being printed as
            // -56.
            for (char b : n.key)
                key << QString::number(static_cast<uchar>(b));
            out << QStringLiteral("%1|%2|%3").arg(n.parent).arg(key.join(QLatin1Char(','))).arg(n.text);
        }
        return out;
    }
};

TEST_F(TreeTest, TwoMirrorsOneUnderEachController)
{
    MirrorController(blocks[0]);
    MirrorController(blocks[1]);
    const QList<Node> nodes = Build(2);
    // The first four key bytes are kind, controller, volume and member entry, the last is the
    // port, and 127 fills a level the item does not have. The parent counts from the start of the
    // whole list: the second controller is node 4, its volume node 5, and that volume's disks name
    // 5.
    EXPECT_EQ(Shape(nodes), (QStringList{
                                "-1|1,0,127,127,127,127|Controller 1",
                                "0|2,0,0,127,127,127|P0 : Mirror",
                                "1|3,0,0,0,0,0|M0 : DISK-A",
                                "1|3,0,0,1,0,1|M1 : DISK-B",
                                "-1|1,1,127,127,127,127|Controller 2",
                                "4|2,1,0,127,127,127|P0 : Mirror",
                                "5|3,1,0,0,0,0|M0 : DISK-A",
                                "5|3,1,0,1,0,1|M1 : DISK-B",
                            }));
    EXPECT_EQ(nodes[0].icon, QStringLiteral(":/Images/Controller.png"));
    EXPECT_EQ(nodes[0].colour, Qt::transparent);
    EXPECT_EQ(nodes[1].colour, Qt::blue);
    EXPECT_EQ(nodes[1].icon, QStringLiteral(":/Images/NormalRaid.png"));
    EXPECT_EQ(nodes[2].colour, Qt::black);
    EXPECT_EQ(nodes[2].icon, QStringLiteral(":/Images/NormalDisk.png"));
}

// A controller not watched says so, and its volumes show no state (its record is the last read).
TEST_F(TreeTest, AControllerNotWatchedShowsNoStateOfItsVolumes)
{
    MirrorController(blocks[0]);
    MirrorController(blocks[1]);
    // Bit 1 of the mask marks the controller at index 1 as not watched; bit 0 is clear, so the
    // first keeps its plain text. Both blocks were filled alike, so the grey comes from the mask
    // and not from the volume's state.
    const QList<Node> nodes = BuildNodes(blocks, 2, 0x02);
    ASSERT_EQ(nodes.size(), 8);
    EXPECT_EQ(nodes[0].text, QStringLiteral("Controller 1"));
    EXPECT_EQ(nodes[1].colour, Qt::blue);
    EXPECT_EQ(nodes[4].text, QStringLiteral("Controller 2 (Not watched)"));
    EXPECT_EQ(nodes[4].colour, Qt::gray);
    EXPECT_EQ(nodes[5].colour, Qt::gray);
    EXPECT_EQ(nodes[5].icon, QStringLiteral(":/Images/AbnormalRaid.png"));
    EXPECT_EQ(nodes[6].text, QStringLiteral("M0 : DISK-A"));  // its disks as they were read
}

TEST_F(TreeTest, VolumeLookByState)
{
    struct Look {
        uint8_t state;
        Qt::GlobalColor colour;
        const char* icon;
    };
    // The last three states, among them the bare 200, have no look of their own: the node is still
    // made, but with a transparent colour and an empty icon path.
    const Look looks[] = {
        {kVolumeBroken, Qt::red, ":/Images/AbnormalRaid.png"},
        {kVolumeDegraded, Qt::magenta, ":/Images/NormalRaid.png"},
        {kVolumeRebuilding, Qt::darkGreen, ":/Images/NormalRaid.png"},
        {kVolumeNormal, Qt::blue, ":/Images/NormalRaid.png"},
        {kVolumeExpansion, Qt::transparent, ""},
        {kVolumeBackup, Qt::transparent, ""},
        {200, Qt::transparent, ""},
    };
    for (const Look& look : looks) {
        SCOPED_TRACE(look.state);
        MirrorController(blocks[0]);
        blocks[0].controllerInfo.volumes[0].state = look.state;
        const QList<Node> nodes = Build();
        ASSERT_GE(nodes.size(), 2);
        EXPECT_EQ(nodes[1].colour, look.colour);
        EXPECT_EQ(nodes[1].icon, QString::fromLatin1(look.icon));
    }
}

TEST_F(TreeTest, MembersSparesAndBadSectors)
{
    CONTROLLER_BLOCK& b = blocks[0];
    // The blanks around the name are gone from the node's text, and the three bad sectors add (B)
    // after M0 and give the item its dark red colour and abnormal icon.
    AddDisk(b, 0, kPortStateInVolume, "  DISK-A  ", 0, /*bad=*/3);
    AddDisk(b, 2, kPortStateInVolume, "DISK-C", 2);
    AddDisk(b, 3, kPortStateInVolume, "DISK-D", 3);
    AddDisk(b, 4, kPortStateInVolume, "DISK-E", 4);
    JoinVolume(b, 0, 1);
    JoinVolume(b, 2, 1);
    // Entry 1 absent: the numbers after M keep their gap.
    AddVolume(b, 1, kVolumeInUse, kVolumeDegraded, "R5", 7, {{0}, {4, 0, false}, {2, 1}});
    MakeSpare(b, 3, 1, /*slotB=*/true);
    MakeSpare(b, 4, 1, false);
    MakeSpare(b, 4, 1, true);  // both slots name the volume: two spare items
    const QList<Node> nodes = Build();
    // Spares follow the members and are numbered in one run over ports and slots: port 3 gives S0,
    // port 4 gives S1 for slot A and S2 for slot B. The fifth key byte, 0 for slot A and 1 for
    // slot B, keeps the keys of S1 and S2 apart.
    EXPECT_EQ(Shape(nodes), (QStringList{
                                "-1|1,0,127,127,127,127|Controller 1",
                                "0|2,0,1,127,127,127|P7 : R5",
                                "1|3,0,1,0,0,0|M0(B) : DISK-A",
                                "1|3,0,1,2,1,2|M2 : DISK-C",
                                "1|6,0,1,127,1,3|S0 : DISK-D",
                                "1|6,0,1,127,0,4|S1 : DISK-E",
                                "1|6,0,1,127,1,4|S2 : DISK-E",
                            }));
    EXPECT_EQ(nodes[2].colour, Qt::darkRed);
    EXPECT_EQ(nodes[2].icon, QStringLiteral(":/Images/AbnormalDisk.png"));
}

TEST_F(TreeTest, SpareNeedsTheVolumesNameAndTag)
{
    CONTROLLER_BLOCK& b = blocks[0];
    MirrorController(b);
    AddDisk(b, 2, kPortStateInVolume, "DISK-C", 2);
    MakeSpare(b, 2, 0, false);
    // One changed tag byte is enough to break the match with the volume. Disk 2 then has no item
    // at all: the five nodes are the four of the mirror and the free DISK-D.
    b.controllerInfo.disks[2].slotATag[0] = 'X';
    AddDisk(b, 3, kPortStateFree, "DISK-D", 3);  // status 1: never a spare item under a volume
    MakeSpare(b, 3, 0, false);
    const QStringList shape = Shape(Build());
    EXPECT_EQ(shape.size(), 5);
    EXPECT_EQ(shape.last(), QStringLiteral("0|5,0,127,127,127,3|S0 : DISK-D"));
}

TEST_F(TreeTest, SingleAndFreeDisksAtControllerLevel)
{
    CONTROLLER_BLOCK& b = blocks[0];
    AddDisk(b, 0, kPortStateInVolume, "DISK-A", 0);
    JoinVolume(b, 0, 2);
    AddVolume(b, 2, kVolumeSingleDisk, kVolumeNormal, "Solo", 5, {{0}});
    AddDisk(b, 1, kPortStateInVolume, "DISK-B", 1);
    JoinVolume(b, 1, 3);
    AddVolume(b, 3, kVolumeSingleDisk, kVolumeNormal, "Elsewhere", 6, {{4}});  // entry 0 on another port
    AddDisk(b, 2, kPortStateFree, "DISK-C", 12);
    b.controllerInfo.disks[2].slotAKind = kSlotKindSpare;
    AddDisk(b, 3, kPortStateActive, "DISK-D", 13);
    b.controllerInfo.disks[3].slotAKind = kSlotKindSpare;
    AddDisk(b, 4, kPortStateFree, "DISK-E", 14, /*bad=*/1);
    // DISK-A shows as its volume, P5 : Solo, because entry 0 of volume 2 names port 0. DISK-B gets
    // no item, since volume 3 names port 4 instead. The two spares count S0 and S1, while DISK-E
    // takes its own number, 14.
    EXPECT_EQ(Shape(Build()), (QStringList{
                                  "-1|1,0,127,127,127,127|Controller 1",
                                  "0|4,0,2,0,0,0|P5 : Solo",
                                  "0|5,0,127,127,127,2|S0 : DISK-C",
                                  "0|5,0,127,127,127,3|S1 : DISK-D",
                                  "0|5,0,127,127,127,4|P14(B) : DISK-E",
                              }));
}

TEST_F(TreeTest, InVolumeDiskOutsideVolumesOnlyWhenBadAndExcluded)
{
    struct Case {
        uint16_t bad;
        uint8_t slotA, slotB;
        bool item;
    };
    const Case cases[] = {
        {0, 0, 0, false}, {1, 0, 0, false}, {0, kSlotKindExcluded, 0, false},
        {1, kSlotKindExcluded, 0, true}, {1, 0, kSlotKindExcluded, true},
    };
    for (const Case& c : cases) {
        blocks[0] = CONTROLLER_BLOCK{};
        DISK_INFO& d = AddDisk(blocks[0], 1, kPortStateInVolume, "DISK-B", 9, c.bad);
        d.slotAKind = c.slotA;
        d.slotBKind = c.slotB;
        const QStringList shape = Shape(Build());
        // One node is the controller alone, two mean that the disk has an item. Bad sectors or the
        // excluded kind by themselves are not enough, but either slot may hold the kind.
        EXPECT_EQ(shape.size(), c.item ? 2 : 1) << c.bad << " " << int(c.slotA) << " " << int(c.slotB);
        if (c.item) {
            EXPECT_EQ(shape[1], QStringLiteral("0|5,0,127,127,127,1|P9(B) : DISK-B"));
        }
    }
}

// Indices outside their tables name nothing: no member item for a port above 4, and a slot-A
// volume index above 4 makes no single disk (the disk is then taken by the rule of bad, kept-out
// disks, as the information table does).
TEST_F(TreeTest, IndicesOutsideTheirTablesNameNothing)
{
    CONTROLLER_BLOCK& b = blocks[0];
    MirrorController(b);
    RAID_PORT& v = b.controllerInfo.volumes[0];
    v.members[1].port = 5;      // names no disk record
    // A copy of a good entry with just the port changed, so it is the port that keeps it out of
    // the tree.
    v.members[2] = v.members[0];
    v.members[2].port = 255;
    v.memberCount = 200;        // more entries than the record holds: the five are read
    AddDisk(b, 3, kPortStateInVolume, "DISK-D", 3, 1);
    b.controllerInfo.disks[3].slotAKind = kSlotKindExcluded;
    b.controllerInfo.disks[3].slotAVolume = 9;  // names no volume record
    // Copies disk 3 together with its number, so both items read P3(B) and the port at the end of
    // the key, 3 or 4, tells them apart.
    b.controllerInfo.disks[4] = b.controllerInfo.disks[3];
    b.controllerInfo.disks[4].slotAVolume = kSpareVolumeIndex;
    EXPECT_EQ(Shape(Build()), (QStringList{
                                  "-1|1,0,127,127,127,127|Controller 1",
                                  "0|2,0,0,127,127,127|P0 : Mirror",
                                  "1|3,0,0,0,0,0|M0 : DISK-A",
                                  "0|5,0,127,127,127,3|P3(B) : DISK-D",
                                  "0|5,0,127,127,127,4|P3(B) : DISK-D",
                              }));
}

TEST_F(TreeTest, ControllerCountIsClamped)
{
    for (auto& block : blocks)
        MirrorController(block);
    EXPECT_TRUE(Build(0).isEmpty());
    EXPECT_TRUE(Build(-3).isEmpty());
    int controllers = 0;
    // Counts the roots, whose parent is negative. The 1000 must be cut to the four blocks, or the
    // build would read past the array.
    for (const Node& n : Build(1000))
        controllers += n.parent < 0 ? 1 : 0;
    EXPECT_EQ(controllers, 4);
}

TEST_F(TreeTest, FindNodeFollowsTheKeysKind)
{
    MirrorController(blocks[0]);
    MirrorController(blocks[1]);
    AddDisk(blocks[1], 3, kPortStateFree, "DISK-D", 3);
    const QList<Node> nodes = Build(2);
    // The round trip over the whole list also shows that no two nodes share a key, or one of them
    // would be found at the other's index.
    for (int i = 0; i < nodes.size(); ++i)
        EXPECT_EQ(FindNode(nodes, nodes[i].key), i) << "every item is found by its own key";
    // Some keys are well formed but lead nowhere, such as a free disk on port 4 where the tree has
    // one on port 3; others have 0, 2 or 7 bytes instead of 6.
    const QByteArray misses[] = {
        MakeKey(ITEM_CONTROLLER, 2, 127, 127, 127, 127),  // no such controller item
        MakeKey(ITEM_MEMBER_DISK, 0, 3, 0, 0, 0),          // its volume has no item
        MakeKey(ITEM_MEMBER_DISK, 0, 0, 0, 0, 4),          // no such member
        MakeKey(ITEM_RAID, 0, 1, 127, 127, 127),
        MakeKey(ITEM_FREE_DISK, 1, 127, 127, 127, 4),
        MakeKey(ITEM_CONTROLLER, 200, 127, 127, 127, 127),
        QByteArray("\x01\x00", 2),                         // shorter than a key
        QByteArray(),
        MakeKey(ITEM_CONTROLLER, 0, 127, 127, 127, 127) + QByteArray(1, 0),
    };
    for (const QByteArray& key : misses)
        EXPECT_EQ(FindNode(nodes, key), -1) << key.toHex().constData();
    // Kinds other than 2, 4 and 5 search below the volume item, whatever the kind byte says.
    EXPECT_EQ(FindNode(nodes, MakeKey(0, 1, 0, 1, 0, 1)), 7);
}

}  // namespace
