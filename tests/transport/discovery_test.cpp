// Discovery over the sixteen drives (ids, merged drives, the remembered id, ignored and stale
// ids, a fifth controller) and the change detection of the monitoring cycle.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "discovery_fixture.h"
#include "tests/support/board_record.h"

namespace {

using discoverytest::DrivePath;
using discoverytest::MakeController;
using discoverytest::PlainDisk;
using discoverytest::ShowDisk;
using discoverytest::ShowVolume;
using discoverytest::WorldTest;

// Runs controller discovery and change detection against emulated worlds and compares the results
// with the module state in g_transport. A test builds a sim::Scenario, hands it to Start, calls
// Enumerate, then reads records_ for the current records and g_transport for mailbox entries,
// stored records and id counters. The tables drive the same path with a world, an optional
// preparation step and the expected outcome. Start has to come before faults or changes, because
// both act on the running emulator. Later tests call the board pairing functions directly on
// hand-made records, without an emulator.
class Discovery : public WorldTest {
protected:
    int Enumerate()
    {
        // The 0xAB fill makes stale output visible: a record that reads as zero or has marker 0xFF
        // afterwards was written by this scan, not left over from an earlier one.
        std::memset(records_, 0xAB, sizeof(records_));
        return EnumerateControllers(records_);
    }
    // Reads the live table, so the reference shows new values after the next Enumerate; copy the
    // fields when a test compares two scans.
    const MAILBOX_ENTRY& Entry(int i) const { return g_transport.mailboxTable.entries[i]; }
    KRC5X_CONTROLLER_INFO records_[kMaxControllers];
};

// One expected mailbox entry; its index in DiscoveryCase::entries is also the slot and the
// position the entry must have.
struct Expected {
    uint16_t id;
    int drive;       // the drive whose path and mailbox sector the entry records
    // Follows the first partition's start sector: its low byte less one, so 63 gives 62 and 300
    // (low byte 44) gives 43. A start of 2048, whose low byte is 0, and a blank disk both give 39.
    uint32_t lba;
};

struct DiscoveryCase {
    const char* name;
    // A function rather than a finished scenario, so each case builds its own world when it runs.
    std::function<sim::Scenario()> world;
    std::function<void(sim::Emulator&)> before;  // faults and module state set before the first scan
    std::vector<Expected> entries;
    // The id counter after the scan, that is, the id the next newly numbered controller would get.
    uint16_t nextId;
};

// WorldTest already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class DiscoveryTable : public Discovery, public ::testing::WithParamInterface<DiscoveryCase> {};

TEST_P(DiscoveryTable, EntriesIdsAndPaths)
{
    const DiscoveryCase& c = GetParam();
    Start(c.world());
    // Runs after SetUp has reset the transport state and after Start has created the emulator, so
    // values put into g_transport survive until the scan and faults have an emulator to act on.
    if (c.before)
        c.before(*emulator_);
    const int count = Enumerate();
    // Stops here on a wrong count, since the loop below would otherwise compare slots that hold no
    // matching controller.
    ASSERT_EQ(count, static_cast<int>(c.entries.size()));
    EXPECT_EQ(g_transport.controllerCount, c.entries.size());
    for (size_t i = 0; i < c.entries.size(); ++i) {
        SCOPED_TRACE(i);
        // The unary plus passes a promoted copy of the field to EXPECT_EQ instead of a reference
        // into the record.
        EXPECT_EQ(+Entry(static_cast<int>(i)).controllerId, c.entries[i].id);
        EXPECT_EQ(+Entry(static_cast<int>(i)).position, i);
        EXPECT_STREQ(Entry(static_cast<int>(i)).devicePath, DrivePath(c.entries[i].drive).c_str());
        EXPECT_EQ(+Entry(static_cast<int>(i)).mailboxLba, c.entries[i].lba);
        EXPECT_EQ(+records_[i].controllerId, c.entries[i].id);
        // Differs from the 0xAB fill of Enumerate, so it proves that the scan wrote the marker.
        EXPECT_EQ(records_[i].marker, 0xFF);
        EXPECT_STREQ(records_[i].devicePath, DrivePath(c.entries[i].drive).c_str());
        // The stored record of the first scan is the current one.
        EXPECT_EQ(std::memcmp(&g_transport.storedControllers[i], &records_[i], sizeof(records_[i])), 0);
    }
    // Slots past the last controller must be cleared to zero, not merely left alone; the 0xAB fill
    // would show through otherwise.
    for (size_t i = c.entries.size(); i < kMaxControllers; ++i) {
        const KRC5X_CONTROLLER_INFO zero{};
        EXPECT_EQ(std::memcmp(&records_[i], &zero, sizeof(zero)), 0) << i;
    }
    EXPECT_EQ(g_transport.nextControllerId, c.nextId);
    EXPECT_EQ(g_transport.scanCounter, 1u);
    // Covers every drive slot, also those that have no drive in this world.
    for (int d = 0; d < platform::kMaxPhysicalDrives; ++d)
        EXPECT_EQ(emulator_->LowSectorWrites(d), 0u) << d;
}

// One controller seen through two host drives: a RAID 1 volume over ports 0 and 1 on drive 1, and
// the free disk of port 2 on drive 2. The two must merge into one entry, and the later drive
// supplies its path and mailbox sector, hence drive 2 and sector 62 in the table.
sim::Scenario OneControllerTwoDrives()
{
    sim::Scenario s;
    sim::Controller c = MakeController(1, 3);
    discoverytest::AddVolume(c, 0, 1, {0, 1});
    s.controllers.push_back(c);
    PlainDisk(s, 0, "System Disk", "SYS0001");
    ShowVolume(s, 1, 0, 0);                                       // mailbox 39
    ShowDisk(s, 2, 0, 2, {sim::PartitionKind::Mbr, 63});         // mailbox 62
    return s;
}

// Controller 0 shows up on drives 0 and 3 with controller 1 between them on drive 2, so merging
// cannot rely on neighbouring drives. Controller 0 keeps the first slot because it was met first,
// but its entry records drive 3. Drive 1 stays empty.
sim::Scenario TwoControllersSecondDrive()
{
    sim::Scenario s;
    s.controllers.push_back(MakeController(1, 2));
    s.controllers.push_back(MakeController(2, 1));
    ShowDisk(s, 0, 0, 0, {sim::PartitionKind::Gpt, 34});  // mailbox 33
    ShowDisk(s, 2, 1, 0);
    ShowDisk(s, 3, 0, 1, {sim::PartitionKind::Mbr, 300});  // low byte 44: mailbox 43
    return s;
}

// A controller that already reports `id` before the first scan. The cases combine it with
// SetIdFails, as the reset pass would otherwise replace that id with 1.
sim::Scenario StaleId(uint16_t id)
{
    sim::Scenario s;
    sim::Controller c = MakeController(1, 1);
    c.assignedId = id;
    s.controllers.push_back(c);
    ShowDisk(s, 0, 0, 0);
    return s;
}

// One controller more than discovery enters, each on the drive with its own index, so drive 4
// belongs to the fifth.
sim::Scenario FiveControllers()
{
    sim::Scenario s;
    for (int i = 0; i < 5; ++i) {
        s.controllers.push_back(MakeController(static_cast<uint32_t>(i + 1), 1));
        ShowDisk(s, i, i, 0);
    }
    return s;
}

// Sets the fault on drive 0 only, which is the single drive of the StaleId worlds.
void SetIdFails(sim::Emulator& emulator)
{
    sim::DriveFaults faults;
    faults.idNotConfirmed = true;
    emulator.SetFaults(0, faults);
}

// A kept or ignored old id leaves the counter at 10. A remembered id replaces the first
// controller's number but still uses it up: with 15 remembered the second controller gets 11, not
// 10, and the counter ends at 12. From 0xFFFF the first controller gets 0xFFFF, the counter
// returns to 10, and the second gets 10.
const DiscoveryCase kCases[] = {
    {"OneControllerOnDrives1And2", OneControllerTwoDrives, nullptr, {{10, 2, 62}}, 11},
    {"TwoControllersWithASecondDrive", TwoControllersSecondDrive, nullptr, {{10, 3, 43}, {11, 2, 39}}, 12},
    // The reset pass could not set id 1, so the controller still reports its old id.
    {"StaleId12KeptWithoutSetId", [] { return StaleId(12); }, SetIdFails, {{12, 0, 39}}, 10},
    {"Id5Ignored", [] { return StaleId(5); }, SetIdFails, {}, 10},
    {"RememberedId15",
     TwoControllersSecondDrive,
     [](sim::Emulator&) {
         g_transport.rememberedControllerId = 15;
         g_transport.rememberedControllerIdSet = 1;
     },
     {{15, 3, 43}, {11, 2, 39}},
     12},
    {"FifthControllerNotEntered", FiveControllers, nullptr, {{10, 0, 39}, {11, 1, 39}, {12, 2, 39}, {13, 3, 39}}, 14},
    {"NextIdWrapsBackTo10",
     TwoControllersSecondDrive,
     [](sim::Emulator&) { g_transport.nextControllerId = 0xFFFF; },
     {{0xFFFF, 3, 43}, {10, 2, 39}},
     11},
};

// The case name becomes part of the test name, so it must be unique in the table and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Worlds, DiscoveryTable, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<DiscoveryCase>& p) { return std::string(p.param.name); });

TEST_F(Discovery, RememberedIdIsUsedOnce)
{
    Start(TwoControllersSecondDrive());
    g_transport.rememberedControllerId = 15;
    g_transport.rememberedControllerIdSet = 1;
    ASSERT_EQ(Enumerate(), 2);
    EXPECT_EQ(g_transport.rememberedControllerIdSet, 0);
    // Without a forced rescan the second Enumerate would keep the ids, and the test could not tell
    // whether 15 is used again.
    ASSERT_TRUE(SetForceRescan(1));
    ASSERT_EQ(Enumerate(), 2);
    // The first scan left the counter at 12, so the rescan hands out 12 and 13.
    EXPECT_EQ(+Entry(0).controllerId, 12);
    EXPECT_EQ(+Entry(1).controllerId, 13);
}

TEST_F(Discovery, FifthControllerIsNotGivenAnId)
{
    Start(FiveControllers());
    ASSERT_EQ(Enumerate(), 4);
    EXPECT_EQ(Controller(3).assignedId, 13);
    EXPECT_EQ(Controller(4).assignedId, 1);  // the reset pass reached it, the assignment did not
    // Adds up a boolean per log record, counting the (1,2) requests that went to the fifth
    // controller's drive.
    int setIds = 0;
    for (const sim::IoRecord& r : emulator_->IoLog())
        setIds += r.drive == 4 && r.kind == sim::IoKind::Request && r.commandClass == 1 && r.commandSub == 2;
    EXPECT_EQ(setIds, 1);  // only the reset pass sent (1,2) to drive 4
}

TEST_F(Discovery, EveryFullScanRenumbers)
{
    Start(OneControllerTwoDrives());
    ASSERT_EQ(Enumerate(), 1);
    EXPECT_EQ(+Entry(0).controllerId, 10);
    // No change, no forced rescan: the same controllers, no new id.
    ASSERT_EQ(Enumerate(), 1);
    EXPECT_EQ(+Entry(0).controllerId, 10);
    ASSERT_TRUE(SetForceRescan(1));
    ASSERT_EQ(Enumerate(), 1);
    EXPECT_EQ(+Entry(0).controllerId, 11);
    // Renumbering changes the id only; the entry still records the later of the two drives.
    EXPECT_STREQ(Entry(0).devicePath, DrivePath(2).c_str());
    // The full scan uses up the request, so the next Enumerate is an ordinary one again.
    EXPECT_EQ(g_transport.forceRescan, 0);
}

TEST_F(Discovery, NoControllerGivesZero)
{
    sim::Scenario s;
    PlainDisk(s, 0, "System Disk", "SYS0001");
    Start(s);
    // Sector 39 is where a mailbox would lie on this disk, since its partition starts at 2048. Its
    // content must be the same after the scan as before.
    const auto before = emulator_->PeekSector(0, 39);
    EXPECT_EQ(Enumerate(), 0);
    EXPECT_EQ(emulator_->PeekSector(0, 39), before);
    // A drive without a controller is recorded all the same; the PlainDiskUnplugged case depends
    // on its loss being noticed.
    EXPECT_EQ(g_transport.knownDrives[0].present, 1);
}

TEST_F(Discovery, RefusedAcknowledgementLeavesStoredRecordZero)
{
    Start(OneControllerTwoDrives());
    sim::DriveFaults faults;
    // Fails command (1,3) on drive 2, the drive through which this controller's entry is
    // addressed. The controller is still found and its current record filled, but the stored
    // record stays as the reset left it.
    faults.status = protocol::kStatusFailed;
    faults.statusClass = 1;
    faults.statusSub = 3;
    emulator_->SetFaults(2, faults);
    ASSERT_EQ(Enumerate(), 1);
    const KRC5X_CONTROLLER_INFO zero{};
    EXPECT_EQ(std::memcmp(&g_transport.storedControllers[0], &zero, sizeof(zero)), 0);
    EXPECT_EQ(+records_[0].controllerId, 10);
}

TEST_F(Discovery, PendingMembershipKeepsTheStoredRecord)
{
    Start(OneControllerTwoDrives());
    ASSERT_EQ(Enumerate(), 1);
    // A copy, because the rescan below updates the stored record in place.
    const KRC5X_CONTROLLER_INFO first = g_transport.storedControllers[0];
    Change([](sim::Scenario& s, std::string* e) { return sim::PullDisk(s, 0, 1, e); });  // raises E4 bit 1
    ASSERT_TRUE(SetForceRescan(1));
    ASSERT_EQ(Enumerate(), 1);
    const KRC5X_CONTROLLER_INFO& stored = g_transport.storedControllers[0];
    EXPECT_EQ(+stored.controllerId, 11);  // id and path refreshed ...
    EXPECT_EQ(std::memcmp(stored.disks, first.disks, sizeof(first.disks)), 0);  // ... the content kept
    // The current record already shows the pulled disk, port state 2 having become 0, while the
    // stored one still describes the membership before the pull.
    EXPECT_EQ(records_[0].disks[1].portState, 0);
    EXPECT_EQ(first.disks[1].portState, 2);
}

// A board keeps its slot when a rescan meets its drives in another order: the mailbox entry, the
// current record and the stored record (with pending membership content) go with it, and the
// board first met now comes second. A board that is gone lets the next one move up.
TEST_F(Discovery, BoardsKeepTheirSlotsAcrossRescans)
{
    sim::Scenario s;
    // Serials 111 and 222 identify the boards throughout, because the ids change with every full
    // scan.
    s.controllers = {MakeController(111, 2), MakeController(222, 2)};
    ShowDisk(s, 2, 0, 0);
    ShowDisk(s, 5, 1, 0);
    Start(s);
    ASSERT_EQ(Enumerate(), 2);
    EXPECT_EQ(uint32_t{records_[0].serialNumber}, 111u);
    EXPECT_EQ(uint32_t{records_[1].serialNumber}, 222u);
    // Copied before the unplug, to show later that the disk content of the stored record was held
    // back.
    const KRC5X_CONTROLLER_INFO storedFirst = g_transport.storedControllers[0];

    // The second board's disk appears on drive 0, and the first board has an unplug pending.
    emulator_->ModifyScenario([](sim::Scenario& w) { ShowDisk(w, 0, 1, 1); });
    Change([](sim::Scenario& w, std::string* e) { return sim::PullDisk(w, 0, 1, e); });
    ASSERT_TRUE(SetForceRescan(1));
    ASSERT_EQ(Enumerate(), 2);
    EXPECT_EQ(uint32_t{records_[0].serialNumber}, 111u);
    EXPECT_EQ(uint32_t{records_[1].serialNumber}, 222u);
    // Drive 0 now leads to board 222 first, yet slot 0 still belongs to 111 and points to drive 2.
    EXPECT_STREQ(Entry(0).devicePath, DrivePath(2).c_str());
    EXPECT_EQ(uint32_t{Entry(0).position}, 0u);
    EXPECT_EQ(uint32_t{Entry(1).position}, 1u);
    // Which board gets the lower new id is left open; what counts is that the entry and the record
    // of a slot moved together and agree.
    EXPECT_EQ(+Entry(0).controllerId, +records_[0].controllerId);
    EXPECT_EQ(+Entry(1).controllerId, +records_[1].controllerId);
    EXPECT_EQ(uint32_t{g_transport.storedControllers[0].serialNumber}, 111u);
    EXPECT_EQ(std::memcmp(g_transport.storedControllers[0].disks, storedFirst.disks, sizeof(storedFirst.disks)), 0);
    EXPECT_EQ(uint32_t{g_transport.storedControllers[1].serialNumber}, 222u);
    EXPECT_EQ(+g_transport.storedControllers[1].controllerId, +records_[1].controllerId);

    // The first board goes: the second moves up, its stored record with it.
    emulator_->ModifyScenario([](sim::Scenario& w) { w.drives[2] = sim::HostDrive(); });
    ASSERT_TRUE(SetForceRescan(1));
    ASSERT_EQ(Enumerate(), 1);
    EXPECT_EQ(uint32_t{records_[0].serialNumber}, 222u);
    EXPECT_EQ(uint32_t{g_transport.storedControllers[0].serialNumber}, 222u);
    // Slot 1 was freed when 222 moved up, and it must be cleared rather than keep a second copy of
    // that board.
    EXPECT_EQ(uint32_t{records_[1].serialNumber}, 0u);
}

TEST(PairControllers, BoardsPairByWhatTheyAre)
{
    struct Case {
        const char* name;
        std::vector<KRC5X_CONTROLLER_INFO> before;
        std::vector<KRC5X_CONTROLLER_INFO> after;
        // For each board of `after`, its index in `before`, or -1 for a board that was not there.
        std::vector<int> previous;
    };
    // A serial number alone does not settle a pair. Serial 7 with disks A1 and A2 pairs with
    // serial 7 showing only A2, but not with serial 7 showing X1 and X2. Each earlier board is
    // used at most once: in the first case 9, 7, 0, 5 map to 2, 0, 1, -1, and the second earlier 7
    // stays unpaired.
    const Case cases[] = {
        {"serials pair one to one in order; a board that shows nothing but its place pairs with the one such board",
         {BoardRecord(7), BoardRecord(0), BoardRecord(9), BoardRecord(7)},
         {BoardRecord(9), BoardRecord(7), BoardRecord(0), BoardRecord(5)},
         {2, 0, 1, -1}},
        {"a board whose disks were all replaced is another board, though its serial is left over",
         {BoardRecord(7, {"A1", "A2"}), BoardRecord(9)}, {BoardRecord(9), BoardRecord(7, {"X1", "X2"})}, {1, -1}},
        {"a board without disk serials whose every port shows another disk is another board",
         {BoardRecord(0, {""})}, {[] {
              // With a blank disk serial only the other properties can tell the disks apart, so
              // the changed capacity makes port 0 show a different disk.
              KRC5X_CONTROLLER_INFO other = BoardRecord(0, {""});
              other.disks[0].capacity = 77;
              return other;
          }()},
         {-1}},
        {"one serial twice", {BoardRecord(7), BoardRecord(0), BoardRecord(9), BoardRecord(7)},
         {BoardRecord(7), BoardRecord(7)}, {0, 3}},
        {"a board without a serial number found after a disk of another board went",
         {BoardRecord(7, {"A1", "A2"}), BoardRecord(0, {"C1", "C2"})},
         {BoardRecord(0, {"C1", "C2"}), BoardRecord(7, {"A2"})}, {1, 0}},
        {"a board without a serial number that lost a disk, beside another one",
         {BoardRecord(0, {"D1"}), BoardRecord(0, {"C1", "C2"})},
         {BoardRecord(0, {"C2"}), BoardRecord(0, {"D1"})}, {1, 0}},
        {"a board without a serial number whose disks are all others is another board",
         {BoardRecord(0, {"C1"})}, {BoardRecord(0, {"E1"})}, {-1}},
        {"twins found in the other order, told by their volumes",
         {BoardRecord(5, {}, "Volume 1"), BoardRecord(5, {}, "Volume C")},
         {BoardRecord(5, {}, "Volume C"), BoardRecord(5, {}, "Volume 1")}, {1, 0}},
        {"twins found in the other order, told by their disks",
         {BoardRecord(5, {"T1", "T2"}), BoardRecord(5, {"U1"})},
         {BoardRecord(5, {"U1", "U2"}), BoardRecord(5, {"T2"})}, {1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int8_t previous[kMaxControllers];
        PairControllers(c.before.data(), static_cast<int>(c.before.size()), c.after.data(),
                        static_cast<int>(c.after.size()), previous);
        // Checks the whole array: slots beyond the `after` list must be set to -1 too, as callers
        // get no separate count.
        for (int i = 0; i < kMaxControllers; ++i)
            EXPECT_EQ(previous[i], i < static_cast<int>(c.previous.size()) ? c.previous[i] : -1) << i;
    }
    // The earlier list is null although its count says 4, so there is nothing to pair with and
    // even the real boards 9 and 7 get -1.
    const KRC5X_CONTROLLER_INFO some[kMaxControllers] = {BoardRecord(9), BoardRecord(7)};
    int8_t previous[kMaxControllers];
    PairControllers(nullptr, 4, some, 9, previous);  // counts are clamped
    for (int8_t p : previous)
        EXPECT_EQ(p, -1);
}

// Which boards nothing sets apart (where a request's board is listed now is the request
// library's comparison, tests/request).
TEST(PairControllers, UntoldTwinNamesBoardsNothingSetsApart)
{
    struct Case {
        const char* name;
        std::vector<KRC5X_CONTROLLER_INFO> now;
        // The index of another board that cannot be told from the first one, or -1 when something
        // sets them apart.
        int untoldOfFirst;  // UntoldTwin of the list's first board
    };
    // Equal serials are not enough for a twin: two boards with serial 5 but different volumes give
    // -1. With the same disk T1, or with nothing to show at all, the second board is the twin and
    // the result is 1.
    const Case cases[] = {
        {"another serial", {BoardRecord(9), BoardRecord(7, {"X"})}, -1},
        {"serial 0 with other disks", {BoardRecord(0, {"D1"}), BoardRecord(0, {"C2"})}, -1},
        {"twins told apart by their volumes", {BoardRecord(5, {}, "Volume 1"), BoardRecord(5, {}, "Volume C")}, -1},
        {"twins that show the same", {BoardRecord(5, {"T1"}), BoardRecord(5, {"T1"})}, 1},
        {"twins that show nothing", {BoardRecord(5), BoardRecord(5)}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<BoardIdentity> now;
        for (const KRC5X_CONTROLLER_INFO& info : c.now)
            now.push_back(IdentityOf(info, nullptr));
        EXPECT_EQ(UntoldTwin(now.data(), static_cast<int>(now.size()), 0), c.untoldOfFirst);
    }
}

// ---- Change detection ---------------------------------------------------------------------

TEST_F(Discovery, DetectBeforeAnyEnumerationOpensNothing)
{
    // Without an earlier scan there is no drive list to compare with, so the check must report no
    // change and send no I/O; the empty log proves the latter.
    Start(OneControllerTwoDrives());
    EXPECT_FALSE(DetectConfigurationChange());
    EXPECT_TRUE(emulator_->IoLog().empty());
    EXPECT_EQ(g_transport.scanCounter, 1u);
}

struct ChangeCase {
    const char* name;
    // Empty for the case without a change. Otherwise it edits the scenario and returns true, or
    // returns false with an error text when the change is refused, which fails the test in Change.
    sim::Change change;
    bool changed;
};

class ChangeDetection : public Discovery, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(ChangeDetection, SeenUntilTheNextFullScan)
{
    Start(OneControllerTwoDrives());
    ASSERT_EQ(Enumerate(), 1);
    // Establishes that a fresh scan leaves nothing to report, so a later true can only come from
    // the applied change.
    EXPECT_FALSE(DetectConfigurationChange());
    if (GetParam().change)
        Change(GetParam().change);
    // Asked twice because detection must not take over the new drive state itself; only Enumerate
    // does, after which the last check is false again.
    EXPECT_EQ(DetectConfigurationChange(), GetParam().changed);
    EXPECT_EQ(DetectConfigurationChange(), GetParam().changed);  // stays until discovery runs
    (void)Enumerate();
    EXPECT_FALSE(DetectConfigurationChange());
}

const ChangeCase kChanges[] = {
    {"Unchanged", nullptr, false},
    {"PlainDiskUnplugged",
     [](sim::Scenario& s, std::string*) {
         // Empties the slot of a drive that belongs to no controller: changes to plain disks count
         // as well.
         s.drives[0] = sim::HostDrive{};
         return true;
     },
     true},
    {"SameModelSwapped",
     [](sim::Scenario& s, std::string*) {
         // Model and size stay the same, so only a comparison that includes the serial number
         // notices the swap.
         s.drives[0].serial = "SYS0002";
         return true;
     },
     true},
    {"FreeDiskPulledFromTheController",
     [](sim::Scenario& s, std::string* e) { return sim::PullDisk(s, 0, 2, e); },
     true},
};

INSTANTIATE_TEST_SUITE_P(Drives, ChangeDetection, ::testing::ValuesIn(kChanges),
                         [](const ::testing::TestParamInfo<ChangeCase>& p) { return std::string(p.param.name); });

TEST_F(Discovery, ForcedRescanIsReportedOnce)
{
    Start(OneControllerTwoDrives());
    ASSERT_EQ(Enumerate(), 1);
    ASSERT_TRUE(SetForceRescan(1));
    EXPECT_TRUE(DetectConfigurationChange());
    // The check uses up the request: forceRescan drops to 0 and changedFlag becomes 1. Enumerate
    // then settles the change, and the next check reports none.
    EXPECT_EQ(g_transport.forceRescan, 0);
    EXPECT_EQ(g_transport.changedFlag, 1u);
    (void)Enumerate();
    EXPECT_FALSE(DetectConfigurationChange());
}

}  // namespace

namespace {

TEST_F(Discovery, BootSectorsOfTheDrivesBehindAController)
{
    sim::Scenario s = OneControllerTwoDrives();
    s.controllers.push_back(MakeController(2, 1));
    ShowDisk(s, 5, 1, 0);
    Start(s);
    // Has to run first, as ReadControllerBootSectors takes the ports from the current controller
    // records in g_transport.
    ASSERT_EQ(Enumerate(), 2);
    BOOT_SECTOR_ENTRY entries[kMaxBootSectorEntries];
    // The 0xEE fill makes `valid` nonzero everywhere, so a 0 in the entry after the last one shows
    // that the call cleared it.
    std::memset(entries, 0xEE, sizeof(entries));
    // Controller 0: its RAID 1 volume (drive 1, members on ports 0 and 1) and its free disk
    // (drive 2, port 2).
    ASSERT_EQ(ReadControllerBootSectors(0, entries), 3);
    // Volume members come first in member order, then the free disk, so the ports read 0, 1, 2.
    EXPECT_EQ(entries[0].port, 0);
    EXPECT_EQ(entries[1].port, 1);
    EXPECT_EQ(entries[2].port, 2);
    const auto volumeBoot = emulator_->PeekSector(1, 0);
    const auto diskBoot = emulator_->PeekSector(2, 0);
    // A member's entry holds the boot sector of its volume as read through drive 1; the free
    // disk's comes from its own drive 2.
    EXPECT_EQ(std::memcmp(entries[0].sector, volumeBoot.data(), 512), 0);
    EXPECT_EQ(std::memcmp(entries[2].sector, diskBoot.data(), 512), 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(entries[i].valid, 1);
    EXPECT_EQ(entries[3].valid, 0);
    EXPECT_EQ(ReadControllerBootSectors(1, entries), 1);
    // A controller index past the table or below zero yields no entries.
    EXPECT_EQ(ReadControllerBootSectors(4, entries), 0);
    EXPECT_EQ(ReadControllerBootSectors(-1, entries), 0);

    // A member port the record cannot have (as a controller might send it) is not listed.
    for (uint8_t port : {uint8_t{5}, uint8_t{255}}) {
        SCOPED_TRACE(int(port));
        // Changes the current record directly; no scan follows, so the value stays until the next
        // pass of the loop replaces it. The bad member is skipped and the list closes up, leaving
        // ports 0 and 2 in entries 0 and 1.
        g_transport.currentControllers[0].volumes[0].members[1].port = port;
        ASSERT_EQ(ReadControllerBootSectors(0, entries), 2);
        EXPECT_EQ(entries[0].port, 0);
        EXPECT_EQ(entries[1].port, 2);
        EXPECT_EQ(entries[2].valid, 0);
    }
}

}  // namespace
