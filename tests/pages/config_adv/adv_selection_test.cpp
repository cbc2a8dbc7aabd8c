// The advanced page's volume under construction, its size limits, its Apply rules and the
// pictures of its disk lines, without widgets.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "AdvDiskRows.h"
#include "AdvSelection.h"
#include "adv_fixture.h"

using namespace advtest;
using advmap::Look;

namespace {

// A sequence of ticks: each step is the full set of ticked ports after one box changed.
struct Step {
    // Ports are listed in ascending order here, whatever order they were ticked in, so the tick
    // order has to be read from the steps before.
    std::vector<int> ticked;
    // An empty list expects no members at all, which is what a single ticked disk gives.
    std::vector<uint32_t> sizes;  // member sizes afterwards, in member order
    // Counted in the same units as the member sizes. For RAID 5 it is 0 while fewer than three
    // disks are ticked.
    uint32_t volumeSize;
};

// Feeds every step to the same Selection, so each expectation depends on the steps before it. A
// failed ASSERT leaves only this helper; the calling test goes on with its next case.
void RunSteps(advsel::Selection& sel, const KRC5X_CONTROLLER_INFO& info, const std::vector<Step>& steps)
{
    for (size_t i = 0; i < steps.size(); ++i) {
        const Step& s = steps[i];
        (void)sel.update(info, s.ticked.data(), static_cast<int>(s.ticked.size()));
        SCOPED_TRACE("step " + std::to_string(i));
        // This must be fatal: the loop below reads nMemberSize by index and would otherwise
        // compare entries that are not members.
        ASSERT_EQ(sel.memberCount(), static_cast<int>(s.sizes.size()));
        for (size_t j = 0; j < s.sizes.size(); ++j)
            EXPECT_EQ(uint32_t{sel.volume().nMemberSize[j]}, s.sizes[j]) << "member " << j;
        EXPECT_EQ(uint32_t{sel.volume().nSize}, s.volumeSize);
    }
}

// The capacities go to ports 0, 1 and 2 in that order. The record is returned by value, so it
// outlives the local block.
KRC5X_CONTROLLER_INFO ThreeFreeDisks(uint32_t a, uint32_t b, uint32_t c)
{
    CONTROLLER_BLOCK block = EmptyBlock();
    FreeDisk(block.controllerInfo, 0, a);
    FreeDisk(block.controllerInfo, 1, b);
    FreeDisk(block.controllerInfo, 2, c);
    return block.controllerInfo;
}

}  // namespace

TEST(AdvSelection, TicksAndUnticksAsSequences)
{
    // A free disk offers one unit less than its capacity, so the rooms are 999, 999 and 599 units.
    const KRC5X_CONTROLLER_INFO info = ThreeFreeDisks(1000, 1000, 600);
    struct Case {
        const char* name;
        int level;
        std::vector<Step> steps;
    };
    // Sizes follow the order of ticking, not the port number. In the LARGE case port 2 is ticked
    // before port 1, so {0, 1, 2} gives 999, 599, 999 for ports 0, 2, 1, and the volume is their
    // sum, 2597. In the RAID 5 case port 1 is member 0; unticking it leaves ports 2 and 0 as
    // members 0 and 1. Three members of 599 give 2 * 599 = 1198.
    const std::vector<Case> cases = {
        {"RAID 0: the smaller disk lowers every member; removal does not grow them back",
         0,
         {{{0}, {}, 0},
          {{0, 1}, {999, 999}, 1998},
          {{0, 1, 2}, {599, 599, 599}, 1797},
          {{0, 1}, {599, 599}, 1198},
          {{0}, {}, 0},
          {{0, 2}, {599, 599}, 1198}}},
        {"LARGE: each member keeps its own room",
         2,
         {{{0}, {}, 0}, {{0, 2}, {999, 599}, 1598}, {{0, 1, 2}, {999, 599, 999}, 2597}, {{1, 2}, {599, 999}, 1598}}},
        {"RAID 5: removing member 0 moves the others up",
         5,
         {{{1}, {}, 0}, {{1, 2}, {599, 599}, 0}, {{0, 1, 2}, {599, 599, 599}, 1198}, {{0, 2}, {599, 599}, 0}}},
        {"the same ticks again change nothing",
         0,
         {{{0}, {}, 0}, {{0, 1}, {999, 999}, 1998}, {{0, 1}, {999, 999}, 1998}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        advsel::Selection sel;
        // The level has to be set before the first update, since the sizes are worked out from it.
        // A new Selection per case keeps lowered sizes from carrying over.
        sel.restart(c.level);
        RunSteps(sel, info, c.steps);
    }
}

TEST(AdvSelection, RaidFiveSizesFollowTheFirstTwoMembers)
{
    // 1000 ticked first, then 600: member 0 is clamped to the room of the second disk.
    const KRC5X_CONTROLLER_INFO info = ThreeFreeDisks(1000, 1000, 600);
    advsel::Selection sel;
    sel.restart(5);
    const int one[] = {0};
    const int two[] = {0, 2};
    (void)sel.update(info, one, 1);
    // The second tick is the first moment a plan exists, so both lines are reported for redrawing,
    // including port 0, which was ticked a step earlier.
    const advsel::Change c = sel.update(info, two, 2);
    EXPECT_TRUE(c.changed);
    EXPECT_EQ(uint32_t{sel.volume().nMemberSize[0]}, 599u);
    EXPECT_EQ(c.memberLines, (std::vector<int>{0, 2}));
    // Down to one disk: no member, both lines back to the free picture, the level kept.
    const advsel::Change back = sel.update(info, one, 1);
    // The count drops to 0, not 1: the disk that is still ticked stops being a member too.
    EXPECT_EQ(sel.memberCount(), 0);
    EXPECT_EQ(sel.level(), 5);
    EXPECT_EQ(back.freeLines, (std::vector<int>{0, 2}));
    EXPECT_EQ(uint32_t{sel.volume().nSize}, 0u);
}

TEST(AdvSelection, DisksThatCarryAnotherVolumeTakeTheOtherSlot)
{
    CONTROLLER_BLOCK block = EmptyBlock();
    // A reference into the block, so the Member call near the end of this test changes what the
    // later lookups see.
    KRC5X_CONTROLLER_INFO& info = block.controllerInfo;
    FreeDisk(info, 0, 1000);
    FreeDisk(info, 1, 1000);
    FreeDisk(info, 2, 1000);
    FreeDisk(info, 3, 1000);
    Volume(info, 0, 1, "Front");
    Member(info, 0, 0, 0, 0, 0, 900);
    Member(info, 0, 1, 1, 0, 0, 900);
    Volume(info, 1, 1, "Back");
    // This extent covers units 300 to 799 in the second slot, leaving free space both in front of
    // it and behind it.
    Member(info, 1, 0, 2, 1, 300, 500);
    Member(info, 1, 1, 3, 1, 300, 500);

    const advsel::Place afterA = advsel::PlaceOnDisk(info, 0);
    EXPECT_EQ(afterA.usage, 1);
    EXPECT_EQ(afterA.kind, 1);
    EXPECT_EQ(afterA.start, 900u);
    // 1000 - 900 = 100 units are left behind the extent, and the disk's last unit is held back,
    // which gives 99.
    EXPECT_EQ(afterA.room, 99u);
    const advsel::Place beforeB = advsel::PlaceOnDisk(info, 2);
    EXPECT_EQ(beforeB.usage, 2);
    EXPECT_EQ(beforeB.kind, 0);
    EXPECT_EQ(beforeB.start, 0u);
    // The gap in front of an extent is offered whole: 300 units, with none held back, because it
    // does not reach the end of the disk.
    EXPECT_EQ(beforeB.room, 300u);

    advsel::Selection sel;
    sel.restart(2);
    const int first[] = {0};
    const int both[] = {0, 2};
    (void)sel.update(info, first, 1);
    (void)sel.update(info, both, 2);
    const RAID_VOLUME& v = sel.volume();
    ASSERT_EQ(v.nMemberCount, 2);
    // The existing volume holds slot 0 on port 0, so the new member gets slot 1. Port 2 is the
    // mirror image: slot 1 is taken and the member gets slot 0.
    EXPECT_EQ(v.nMemberSlot[0], 1);
    EXPECT_EQ(uint32_t{v.nMemberStart[0]}, 900u);
    EXPECT_EQ(uint32_t{v.nMemberSize[0]}, 99u);
    EXPECT_EQ(v.nMemberSlot[1], 0);
    EXPECT_EQ(uint32_t{v.nMemberStart[1]}, 0u);
    EXPECT_EQ(uint32_t{v.nMemberSize[1]}, 300u);
    // LARGE adds up unequal members: 99 + 300 = 399.
    EXPECT_EQ(uint32_t{v.nSize}, 399u);

    // A room under 1 GB never opens the size controls.
    uint32_t room = 0;
    // The third argument is a port, not a member index: port 2 is member 1 of this plan.
    EXPECT_TRUE(advsel::SliderRoom(info, v, 2, &room));
    EXPECT_EQ(room, 300u);
    EXPECT_TRUE(advsel::SliderRoom(info, v, 0, &room));
    EXPECT_EQ(room, 99u);
    RAID_VOLUME tiny = v;
    // Works on a copy, so v stays as the selection planned it for the last check.
    tiny.nMemberSize[0] = 20;
    Member(info, 0, 0, 0, 0, 0, 975);  // 24 units left after the extent
    EXPECT_EQ(advsel::PlaceOnDisk(info, 0).room, 24u);
    // 24 units are less than the 32 that make 1 GB, so the answer is false even though port 0 is a
    // member of the plan.
    EXPECT_FALSE(advsel::SliderRoom(info, tiny, 0, &room));
    EXPECT_FALSE(advsel::SliderRoom(info, v, 4, &room));  // not a member
}

TEST(AdvSelection, SizeLimitsAndTheSizeTheControlsGive)
{
    // A GB is 32 units, so 1000 units are 31 GB and 8 units. The remainder of 8 is a quarter GB
    // and is part of every size offered, from 1.25 to 31.25, while the slider counts whole GB
    // only.
    const advsel::SizeLimits l = advsel::LimitsForRoom(1000);
    EXPECT_TRUE(l.usable);
    EXPECT_EQ(l.remainder, 8);
    EXPECT_DOUBLE_EQ(l.spinMinimum, 1.25);
    EXPECT_DOUBLE_EQ(l.spinMaximum, 31.25);
    EXPECT_EQ(l.sliderMaximum, 31);
    // The whole GB and the remainder are put together again: 20 * 32 + 8 = 648.
    EXPECT_EQ(advsel::SizeFromControls(20 + 8 / 32.0, l.remainder), 648u);

    // A room of exactly 2 GB has no remainder, so the limits are whole numbers and the least size
    // is 32 units.
    const advsel::SizeLimits exact = advsel::LimitsForRoom(64);
    EXPECT_DOUBLE_EQ(exact.spinMinimum, 1.0);
    EXPECT_DOUBLE_EQ(exact.spinMaximum, 2.0);
    EXPECT_EQ(exact.sliderMaximum, 2);
    EXPECT_EQ(advsel::SizeFromControls(1.0, 0), 32u);

    // 31 units is the largest room that is still under 1 GB.
    EXPECT_FALSE(advsel::LimitsForRoom(31).usable);
    EXPECT_EQ(advsel::SizeFromControls(0.0, 5), 0u);  // an emptied spin box never gives a size

    // LARGE resizes only the pressed member; the other levels all of them.
    const KRC5X_CONTROLLER_INFO info = ThreeFreeDisks(1000, 1000, 1000);
    advsel::Selection large;
    large.restart(2);
    const int a[] = {0};
    // Two ports in spite of the name; the three arrays grow by one tick each, as the page would
    // send them.
    const int abc[] = {0, 1};
    const int all[] = {0, 1, 2};
    (void)large.update(info, a, 1);
    (void)large.update(info, abc, 2);
    (void)large.update(info, all, 3);
    // Port 1 was ticked second, so it is member 1 as well, and the other two keep their 999 units.
    large.applySize(1, 648);
    EXPECT_EQ(uint32_t{large.volume().nMemberSize[1]}, 648u);
    EXPECT_EQ(uint32_t{large.volume().nSize}, 999u + 648u + 999u);
    advsel::Selection r5;
    r5.restart(5);
    (void)r5.update(info, a, 1);
    (void)r5.update(info, abc, 2);
    (void)r5.update(info, all, 3);
    r5.applySize(1, 648);
    EXPECT_EQ(uint32_t{r5.volume().nMemberSize[0]}, 648u);
    // One member's worth of space goes to parity, so three members of 648 give 1296.
    EXPECT_EQ(uint32_t{r5.volume().nSize}, 2u * 648u);
}

TEST(AdvSelection, ApplyRules)
{
    struct TickCase {
        // The number of ticked disks, not the ports themselves.
        int ticked, level;
        bool box, typed, allowed;
    };
    // The count rows sit on either side of a limit: RAID 5 is refused with two disks and allowed
    // with three, level 6 refused with three and allowed with four. The last two rows differ only
    // in typed, which becomes necessary once box is set.
    const TickCase ticks[] = {
        {1, 0, false, false, false}, {2, 0, false, false, true},  {2, 5, false, false, false},
        {3, 5, false, false, true},  {3, 6, false, false, false}, {4, 6, false, false, true},
        {2, 4, false, false, false}, {2, 1, true, false, false},  {2, 1, true, true, true},
    };
    for (const TickCase& t : ticks)
        EXPECT_EQ(advsel::TicksAllowApply(t.ticked, t.level, t.box, t.typed), t.allowed)
            << t.ticked << " disks, level " << t.level;

    RAID_VOLUME v;
    std::memset(&v, 0, sizeof(v));
    EXPECT_EQ(advsel::CheckCreate(v), advsel::CreateCheck::Empty);
    v.nRaidLevel = 1;
    v.nMemberCount = 3;
    // Volume and member sizes are non-zero, so the disk count is the only thing left to object to.
    v.nSize = 100;
    for (int j = 0; j < 3; ++j)
        v.nMemberSize[j] = 100;
    EXPECT_EQ(advsel::CheckCreate(v), advsel::CreateCheck::Raid1TooManyDisks);
    v.nRaidLevel = 6;
    // With five members the last two sizes are still 0, yet the count is what gets reported, so
    // the count check has to come before the size check.
    for (int n : {3, 5}) {
        v.nMemberCount = static_cast<uint8_t>(n);
        EXPECT_EQ(advsel::CheckCreate(v), advsel::CreateCheck::Raid10DiskCount) << n;
    }
    v.nMemberCount = 4;
    // The loop above filled only three sizes; without this one the four-member volume would be
    // reported as ZeroSize.
    v.nMemberSize[3] = 100;
    EXPECT_EQ(advsel::CheckCreate(v), advsel::CreateCheck::Ok);
    v.nMemberSize[2] = 0;
    EXPECT_EQ(advsel::CheckCreate(v), advsel::CreateCheck::ZeroSize);
    v.nMemberSize[2] = 100;
    // All members have a size again, so this shows that a volume size of 0 is refused on its own.
    v.nSize = 0;
    EXPECT_EQ(advsel::CheckCreate(v), advsel::CreateCheck::ZeroSize);
    v.nSize = 200;

    EXPECT_TRUE(advsel::CreateComplete(6, v));
    // The same record fails for level 5 because it was built for level 6: the level passed in has
    // to agree with the record.
    EXPECT_FALSE(advsel::CreateComplete(5, v));
    v.nMemberCount = 3;
    EXPECT_FALSE(advsel::CreateComplete(6, v));
}

// ---- Disk lines ---------------------------------------------------------------------------

namespace {

// Start and slot stay 0 even where the disk already carries a volume. The line for port 1 below
// still draws the new member behind the existing extent, so the position comes from the controller
// record, not from this plan.
RAID_VOLUME OneMember(int port, uint32_t size)
{
    RAID_VOLUME v;
    std::memset(&v, 0, sizeof(v));
    v.nMemberCount = 1;
    v.nMemberPort[0] = static_cast<uint8_t>(port);
    v.nMemberSize[0] = size;
    return v;
}

// A hidden piece has no meaningful position, so x and width are not compared and callers pass
// zeros.
void ExpectPiece(const advmap::Piece& p, Look look, int x, int width)
{
    EXPECT_EQ(p.look, look);
    if (look != Look::Hidden) {
        EXPECT_EQ(p.x, x);
        EXPECT_EQ(p.width, width);
    }
}

}  // namespace

TEST(AdvDiskRows, MemberLinesFromTheNumericExamples)
{
    CONTROLLER_BLOCK block = EmptyBlock();
    KRC5X_CONTROLLER_INFO& info = block.controllerInfo;
    FreeDisk(info, 0, 1000);
    {
        // The whole room: one piece over the whole bar, the last unit not shown.
        const advmap::Line l = advmap::MemberLine(info, 0, OneMember(0, 999), 0, -1);
        // The bar is 284 pixels wide and starts at 295, so it ends at 579.
        ExpectPiece(l.pieces[1], Look::NewVolume, 295, 284);
        EXPECT_EQ(l.pieces[1].clickId, 1);
        ExpectPiece(l.pieces[4], Look::Hidden, 0, 0);
        EXPECT_EQ(l.capacity, 999u);
        EXPECT_EQ(l.label, QStringLiteral("Disk1\n31.22 GB"));
    }
    {
        // A member lowered to 599 units by a smaller disk.
        const advmap::Line l = advmap::MemberLine(info, 0, OneMember(0, 599), 0, -1);
        // 599 of the 999 units shown take 170 of the 284 pixels, and the free piece gets the
        // remaining 114. Its label counts 1000 - 599 - 1 = 400 units, or 12.50 GB.
        ExpectPiece(l.pieces[1], Look::NewVolume, 295, 170);
        ExpectPiece(l.pieces[4], Look::Free, 465, 114);
        EXPECT_EQ(l.pieces[4].label, QStringLiteral("Unused\n12.50 GB"));
        EXPECT_EQ(l.pieces[1].label, QStringLiteral("New Volume\n(M0) 18.72 GB"));
        EXPECT_EQ(l.capacity, 999u);
        // In the sized look when the controls sit on it.
        EXPECT_EQ(advmap::MemberLine(info, 0, OneMember(0, 599), 0, 1).pieces[1].look, Look::Sized);
    }
    Volume(info, 0, 1, "Front");
    Member(info, 0, 0, 1, 0, 0, 900);
    FreeDisk(info, 2, 1000);
    Member(info, 0, 1, 2, 0, 0, 900);
    // Port 1 never went through FreeDisk, so its capacity is set here.
    info.disks[1].capacity = 1000;
    {
        const advmap::Line l = advmap::MemberLine(info, 1, OneMember(1, 99), 0, -1);
        ExpectPiece(l.pieces[1], Look::Volume, 295, 227);
        // 900 / 32 is 28.125, a tie in the hundredths, and it is shown as 28.12.
        EXPECT_EQ(l.pieces[1].label, QStringLiteral("M0(P10)\n28.12 GB"));
        EXPECT_EQ(l.pieces[1].tooltip, QStringLiteral("Front(P10)\n(M0) 28.12 GB"));
        EXPECT_EQ(l.pieces[1].colour, 0);
        // Not drawn to scale: 99 of 999 units would be about 28 pixels. The piece gets 57 and the
        // extent before it gives up the difference, so the two still fill the bar: 227 + 57 = 284.
        ExpectPiece(l.pieces[2], Look::NewVolume, 522, 57);
        // The id is port * 5 + piece index: 1 * 5 + 2 = 7 here, 1 for piece 1 of port 0 and 16 for
        // piece 1 of port 3.
        EXPECT_EQ(l.pieces[2].clickId, 7);
        ExpectPiece(l.pieces[3], Look::Hidden, 0, 0);
        ExpectPiece(l.pieces[4], Look::Hidden, 0, 0);
        EXPECT_EQ(l.capacity, 999u);
    }
    Volume(info, 1, 0, "Back");
    FreeDisk(info, 3, 1000);
    // 800 units, so that the extent of 500 starting at 300 ends exactly at the end of this disk.
    FreeDisk(info, 4, 800);
    Member(info, 1, 0, 3, 1, 300, 500);
    Member(info, 1, 1, 4, 1, 300, 500);
    {
        const advmap::Line l = advmap::MemberLine(info, 3, OneMember(3, 300), 0, -1);
        // The three widths add up to the bar: 99 + 128 + 57 = 284.
        ExpectPiece(l.pieces[1], Look::NewVolume, 295, 99);
        EXPECT_EQ(l.pieces[1].clickId, 16);
        ExpectPiece(l.pieces[4], Look::Hidden, 0, 0);
        ExpectPiece(l.pieces[2], Look::Volume, 394, 128);
        // The colour follows the volume's index in the record: 1 for "Back", 0 for "Front" above.
        EXPECT_EQ(l.pieces[2].colour, 1);
        ExpectPiece(l.pieces[3], Look::Free, 522, 57);
        EXPECT_EQ(l.pieces[3].label, QStringLiteral("Unused\n6.22 GB"));
        EXPECT_EQ(l.capacity, 999u);
    }
    {
        // The volume ends at the disk's last unit: nothing after it, the full capacity shown.
        const advmap::Line l = advmap::MemberLine(info, 4, OneMember(4, 300), 0, -1);
        ExpectPiece(l.pieces[1], Look::NewVolume, 295, 106);
        ExpectPiece(l.pieces[2], Look::Volume, 401, 178);
        ExpectPiece(l.pieces[3], Look::Hidden, 0, 0);
        EXPECT_EQ(l.capacity, 800u);
    }
}

TEST(AdvDiskRows, FreeAndExistingLines)
{
    CONTROLLER_BLOCK block = EmptyBlock();
    KRC5X_CONTROLLER_INFO& info = block.controllerInfo;
    FreeDisk(info, 0, 1000);
    {
        const advmap::Line l = advmap::FreeLine(info, 0);
        ExpectPiece(l.pieces[1], Look::Free, 295, 284);
        EXPECT_EQ(l.pieces[1].label, QStringLiteral("Unused\n31.25 GB"));
        // An untouched disk shows its full 1000 units; the last unit is left out only once
        // something is placed on the disk and free space remains behind it.
        EXPECT_EQ(l.capacity, 1000u);
        EXPECT_EQ(l.tooltip, QStringLiteral("Disk1\nDisk model 0\n31.25 GB"));
    }
    // Members of two volumes, a spare of the first in slot B of port 3, a spare of a lost volume.
    FreeDisk(info, 1, 1000);
    FreeDisk(info, 2, 1000);
    FreeDisk(info, 3, 1000);
    FreeDisk(info, 4, 1000);
    // The reference is kept because the spare on port 3 is tied to its volume through this entry.
    RAID_PORT& first = Volume(info, 0, 1, "Mirror");
    Member(info, 0, 0, 1, 0, 0, 600);
    Member(info, 0, 1, 2, 0, 0, 600);
    SpareInSlotB(info, 3, first, 400, 600);
    // Lives outside the controller record, so the spare made from it matches no volume there.
    RAID_PORT gone;
    std::memset(&gone, 0, sizeof(gone));
    std::strncpy(gone.name, "Gone", 40);
    SpareInSlotB(info, 4, gone, 400, 600);
    // Marks port 2 as bad, which gives the (B) and (Bad) texts and the abnormal flag checked
    // below.
    info.disks[2].errorBits = 1;
    {
        // Create mode: the member extent, then the free space after it.
        const advmap::Line l = advmap::FreeLine(info, 1);
        ExpectPiece(l.pieces[1], Look::Volume, 295, 170);
        ExpectPiece(l.pieces[4], Look::Free, 465, 114);
        // 1000 - 600 - 1 = 399 units, or 12.47 GB, one unit less than the 12.50 GB gap in front of
        // the spare on port 4.
        EXPECT_EQ(l.pieces[4].label, QStringLiteral("Unused\n12.47 GB"));
        EXPECT_EQ(l.capacity, 999u);
    }
    {
        // A spare of a volume that is gone: the spare colour and the lone forms.
        const advmap::Line l = advmap::FreeLine(info, 4);
        EXPECT_EQ(l.pieces[1].look, Look::Free);
        EXPECT_EQ(l.pieces[1].label, QStringLiteral("Unused\n12.50 GB"));
        EXPECT_EQ(l.pieces[2].look, Look::Volume);
        // A colour of its own instead of a volume index, as there is no volume to take one from.
        EXPECT_EQ(l.pieces[2].colour, 5);
        EXPECT_EQ(l.pieces[2].label, QStringLiteral("Spare\n18.75 GB"));
        EXPECT_EQ(l.pieces[2].tooltip, QStringLiteral("Gone\n(Spare) 18.75 GB"));
    }
    {
        // Delete mode with the mirror ticked: its members and its spare hatched, bad-sector forms.
        const int ticked[] = {0};
        // The list holds volume indices, not ports: 0 is the mirror, and port 2 is drawn as marked
        // because it carries a member of it.
        const advmap::Line bad = advmap::ExistingLine(info, 2, ticked, 1);
        EXPECT_TRUE(bad.abnormal);
        EXPECT_EQ(bad.pieces[1].look, Look::MarkedVolume);
        EXPECT_EQ(bad.pieces[1].label, QStringLiteral("M1(P10)(B)\n18.75 GB"));
        EXPECT_EQ(bad.pieces[4].label, QStringLiteral("Unused(B)\n12.47 GB"));
        EXPECT_EQ(bad.tooltip, QStringLiteral("Disk3 (Bad)\nDisk model 2\n31.22 GB"));
        // Port 3 holds no member of the mirror, only its spare, which is marked along with it. The
        // label names the level because the volume still exists.
        const advmap::Line spare = advmap::ExistingLine(info, 3, ticked, 1);
        EXPECT_EQ(spare.pieces[2].look, Look::MarkedVolume);
        EXPECT_EQ(spare.pieces[2].label, QStringLiteral("Spare(P10)\n18.75 GB"));
        // With nothing ticked, a null list and a count of 0 are valid input.
        const advmap::Line plain = advmap::ExistingLine(info, 1, nullptr, 0);
        EXPECT_EQ(plain.pieces[1].look, Look::Volume);
        EXPECT_FALSE(plain.abnormal);
        // A port out of range is an empty line, never an index into the record.
        EXPECT_EQ(advmap::ExistingLine(info, 7, ticked, 1).pieces[1].look, Look::Hidden);
        // Volume indices outside the record match nothing, so the line is drawn as if nothing were
        // ticked.
        const int wild[] = {9, -1, 255};
        EXPECT_EQ(advmap::ExistingLine(info, 1, wild, 3).pieces[1].look, Look::Volume);
    }
}
