// The status poll (report decision, acknowledgement, recovery) and the event derivation on the
// emulator: each state change of the controller gives exactly the event records expected.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/poll_check.h"
#include "discovery_fixture.h"
#include "tests/support/board_check.h"

namespace {

using discoverytest::AddVolume;
using discoverytest::MakeController;
using discoverytest::MakeDisk;
using discoverytest::ShowDisk;
using discoverytest::ShowVolume;
using discoverytest::WorldTest;

// ---- Report decision ----------------------------------------------------------------------

struct ReportCase {
    std::vector<std::pair<int, uint8_t>> bytes;  // (index, value) of E0 to E9
    uint8_t kind;
    uint8_t detail;
};

// The rows also fix the precedence: E9 bit 6 wins over the rest, E0 or E4 wins over E5, and E2
// added to them gives 5 instead of its own 2. The detail repeats E2 for kinds 2 and 5 and is 0
// otherwise.
TEST(ReportDecision, Table)
{
    const ReportCase cases[] = {
        {{}, 0, 0},
        {{{5, 0x01}}, 1, 0},
        {{{5, 0x20}}, 0, 0},                          // E5 bits above 4 announce nothing
        {{{2, 0x05}}, 2, 0x05},
        {{{2, 0x40}}, 0, 0},
        {{{9, 0x40}, {0, 0x01}, {2, 0x01}}, 3, 0},    // E9 bit 6 ends the decision
        {{{0, 0x01}}, 4, 0},
        {{{4, 0x10}}, 4, 0},
        {{{5, 0x01}, {0, 0x01}}, 4, 0},               // not 1
        {{{0, 0x01}, {2, 0x02}}, 5, 0x02},
        {{{4, 0x01}, {2, 0x40}}, 5, 0x40},            // any E2 turns 4 into 5
        {{{0, 0x40}}, 0, 0},
    };
    for (const ReportCase& c : cases) {
        // DecideReport also keeps a spare event code in g_transport, so each row starts from a
        // reset state.
        ResetTransportState();
        uint8_t e[10] = {};
        for (const auto& [i, v] : c.bytes)
            e[i] = v;
        // The 0xEE fill shows that both bytes are written even when there is nothing to report.
        uint8_t report[2] = {0xEE, 0xEE};
        DecideReport(e, report);
        EXPECT_EQ(report[0], c.kind) << int(e[0]) << " " << int(e[2]) << " " << int(e[4]) << " " << int(e[5]);
        EXPECT_EQ(report[1], c.detail);
    }
}

TEST(ReportDecision, SpareEventCodeWhileArmed)
{
    ResetTransportState();
    uint8_t e[10] = {};
    // After a reset the code is armed: the first value, 6, is stored and disarms it, so the 4 that
    // follows is not taken.
    e[0] = 0x06;
    uint8_t report[2];
    DecideReport(e, report);
    EXPECT_EQ(g_transport.spareEventCode, 6);
    EXPECT_EQ(g_transport.spareEventArmed, 0);
    e[0] = 0x04;
    DecideReport(e, report);
    EXPECT_EQ(g_transport.spareEventCode, 6);  // kept until consumed or re-armed
    // Leaves the global state armed again for the tests that follow.
    ResetTransportState();
}

// ---- Derivation on the emulator -----------------------------------------------------------

struct Ev {
    int32_t code;
    uint8_t v;
    uint8_t p;
    bool operator==(const Ev& o) const { return code == o.code && v == o.v && p == o.p; }
};
std::ostream& operator<<(std::ostream& out, const Ev& e)
{
    // The casts print numbers; a uint8_t would go to the stream as a character.
    return out << "{" << e.code << ", V " << int(e.v) << ", P " << int(e.p) << "}";
}

class Events : public WorldTest {
protected:
    // Starts the world with a rebuild of 60 seconds and no automatic spare takeover, then
    // discovers its one controller. Both settings are overwritten here, so a test that wants other
    // values must change them after Begin. A failed ASSERT leaves only Begin, not the calling
    // test.
    void Begin(sim::Scenario s)
    {
        for (sim::Controller& c : s.controllers) {
            c.extra["rebuildMs"] = 60000;
            c.extra["spareTakeoverMs"] = -1;
        }
        Start(std::move(s));
        ASSERT_EQ(EnumerateControllers(nullptr), 1);
    }
    // The drive through which controller 0 is reached.
    int Drive() const { return platform::ParsePhysicalDrivePath(g_transport.mailboxTable.entries[0].devicePath); }
    // One monitoring step for controller 0, as the monitor makes it: rescan after a change of the
    // drives, poll, and derive when something was announced.
    std::vector<Ev> Step(uint8_t* kind = nullptr)
    {
        // This comes before the poll, so that controller 0 is reached through a drive that still
        // exists after the change.
        if (DetectConfigurationChange()) {
            (void)SetForceRescan(1);
            EXPECT_EQ(EnumerateControllers(nullptr), 1);
        }
        uint8_t report[2] = {};
        HW_MONITOR_INFO monitor;
        // The poll acknowledges what it reports, so an announcement is seen once. The derivation
        // below then compares the controller with the state kept from the step before.
        const bool announced = PollControllerStatus(0, report, &monitor, StoredBoardCheck(0));
        if (kind != nullptr)
            *kind = report[0];
        std::vector<Ev> out;
        if (!announced)
            return out;
        KRC5X_EVENTINFO events[10] = {};
        // A value that cannot be a count, so the comparison below fails if the derivation leaves
        // it unwritten.
        int count = -5;
        KRC5X_CONTROLLER_INFO previous;
        const int n = DiffControllerState(0, &previous, report, events, &count);
        EXPECT_EQ(n, count);
        for (int i = 0; i < n; ++i) {
            // Ev has no controller field, so the controller is checked here instead.
            EXPECT_EQ(events[i].controller, 0);
            out.push_back({events[i].code, events[i].volumeOrPort, events[i].port});
        }
        return out;
    }
};

// RAID 1 over ports 0 and 1 (drive 1), free disks on ports 2 and 3 (drives 2, 3), port 4 empty.
sim::Scenario Mirror(uint8_t level = 1, std::vector<uint8_t> ports = {0, 1}, int disks = 4)
{
    sim::Scenario s;
    sim::Controller c = MakeController(7, disks);
    AddVolume(c, 0, level, ports);
    s.controllers.push_back(c);
    ShowVolume(s, 1, 0, 0);
    for (int p = 0; p < disks; ++p) {
        if (std::find(ports.begin(), ports.end(), p) == ports.end())
            ShowDisk(s, 1 + p, 0, p);
    }
    return s;
}

// Two volumes on the disks of ports 0 and 1: volume 0 (RAID 1) in slot A, volume 1 (level
// `second`, over `secondPorts`) in slot B after it; free disks on the other ports up to 3.
sim::Scenario TwoVolumes(uint8_t second = 1, std::vector<uint8_t> secondPorts = {0, 1})
{
    sim::Scenario s;
    sim::Controller c = MakeController(7, 4);
    AddVolume(c, 0, 1, {0, 1}, 400);
    AddVolume(c, 1, second, secondPorts, 400);
    // Volume 0 takes the first 400 on ports 0 and 1, so members of volume 1 on those ports move
    // behind it. With secondPorts {1, 2} only the member on port 1 moves; the one on port 2 stays
    // where AddVolume put it.
    for (sim::VolumeMember& m : c.volumes[1].members) {
        if (m.port <= 1) {
            m.slot = 1;
            m.start = 400;
        }
    }
    s.controllers.push_back(c);
    // Only volume 0 gets a host drive; volume 1 is reached through the same controller without
    // one.
    ShowVolume(s, 1, 0, 0);
    for (int p = 2; p < 4; ++p) {
        if (std::find(secondPorts.begin(), secondPorts.end(), p) == secondPorts.end())
            ShowDisk(s, 1 + p, 0, p);
    }
    return s;
}

using Changer = std::function<bool(sim::Scenario&, std::string*)>;

// One row of the derivation table: a world, the changes that prepare it, the change under test and
// the events it must give, in order.
struct DerivationCase {
    const char* name;
    // A function rather than a finished scenario, so each test builds a fresh world when it runs.
    std::function<sim::Scenario()> world;
    std::vector<Changer> setup;  // applied, then polled and derived before the change
    Changer change;
    std::vector<Ev> expected;
};

class Derivation : public Events, public ::testing::WithParamInterface<DerivationCase> {};

TEST_P(Derivation, ExactEvents)
{
    const DerivationCase& c = GetParam();
    Begin(c.world());
    // Each setup change gets a step of its own, which uses up its events and moves the stored
    // state on. The expected list therefore holds only what the last change caused.
    for (const Changer& s : c.setup) {
        Change(s);
        (void)Step();
    }
    Change(c.change);
    // The vectors are compared element by element, so the order of the events counts as well as
    // their content.
    EXPECT_EQ(Step(), c.expected);
    EXPECT_EQ(Step(), std::vector<Ev>{}) << "each change is reported once";
}

Changer Pull(int port) { return [port](sim::Scenario& s, std::string* e) { return sim::PullDisk(s, 0, port, e); }; }
// The null disk puts back the one pulled from this port; a case that wants another disk passes it
// to InsertDisk itself.
Changer Insert(int port) { return [port](sim::Scenario& s, std::string* e) { return sim::InsertDisk(s, 0, port, nullptr, e); }; }

// A four-disk world whose volume covers ports 0 to members - 1 and is already rebuilding when
// discovered. Since the ports are filled in order, rebuildMember is also the port of the rebuild
// target.
sim::Scenario RebuildingMirror(int members, int rebuildMember)
{
    std::vector<uint8_t> ports;
    for (int i = 0; i < members; ++i)
        ports.push_back(static_cast<uint8_t>(i));
    sim::Scenario s = Mirror(1, ports, 4);
    s.controllers[0].volumes[0].state = sim::kRebuilding;
    s.controllers[0].volumes[0].rebuildMember = static_cast<uint8_t>(rebuildMember);
    return s;
}

// Mirror() with the disk of port 2 as the volume's spare.
sim::Scenario MirrorWithSpare()
{
    sim::Scenario s = Mirror();
    s.controllers[0].ports[2].spareOf = 0;
    // Port 2 was shown as drive 3 (1 + port). As a spare the disk is no drive of its own, so that
    // drive is emptied.
    s.drives[3] = sim::HostDrive{};
    return s;
}

// Two changes made between the same two polls.
Changer Both(Changer first, Changer second)
{
    // Both run inside a single Change, so no poll falls between them. If the first fails, the
    // second is not run and the error text is the first one's.
    return [first, second](sim::Scenario& s, std::string* e) { return first(s, e) && second(s, e); };
}

// The same action gives different codes by what the volume becomes: Pull(1) on the mirror gives 9
// because it still works degraded, while pulling a stripe member gives 6 because the volume
// breaks. An empty expected list, as for the moved disks, means that the change must give no
// event.
const DerivationCase kDerivations[] = {
    {"MemberUnpluggedDegraded", [] { return Mirror(); }, {}, Pull(1), {{9, 0, 1}}},
    {"MemberUnpluggedBroken", [] { return Mirror(0); }, {}, Pull(0), {{6, 0, 0}}},
    {"FreeDiskUnplugged", [] { return Mirror(); }, {}, Pull(2), {{18, 0, 2}}},
    {"NewFreeDisk",
     [] { return Mirror(); },
     {},
     [](sim::Scenario& s, std::string* e) {
         // Port 4 is empty in Mirror(), so this disk belongs to no volume and is told as a new
         // free disk, code 17.
         const sim::Disk disk = MakeDisk("Corvane CV1000", "NEWDISK01");
         return sim::InsertDisk(s, 0, 4, &disk, e);
     },
     {{17, 0, 4}}},
    {"MovedMemberKeepsItsVolume",
     [] { return Mirror(); },
     {},
     [](sim::Scenario& s, std::string* e) { return sim::MoveDisk(s, 0, 1, 4, e); },
     {}},
    {"MovedFreeDisk",
     [] { return Mirror(); },
     {},
     [](sim::Scenario& s, std::string* e) { return sim::MoveDisk(s, 0, 3, 4, e); },
     {}},
    {"MemberBackVolumeRebuilding", [] { return Mirror(); }, {Pull(1)}, Insert(1), {{11, 0, 1}}},
    {"MemberBackVolumeNormal", [] { return Mirror(0); }, {Pull(1)}, Insert(1), {{3, 0, 1}}},
    {"MemberBackVolumeDegraded", [] { return Mirror(5, {0, 1, 2}); }, {Pull(1), Pull(2)}, Insert(2), {{8, 0, 2}}},
    {"MemberBackVolumeBackup", [] { return Mirror(4); }, {Pull(1)}, Insert(1), {{14, 0, 1}}},
    {"MemberBackVolumeStillBroken", [] { return Mirror(0, {0, 1, 2}); }, {Pull(1), Pull(2)}, Insert(2), {{5, 0, 2}}},
    // A disk of two volumes tells each volume, in volume order.
    {"DiskOfTwoVolumesUnplugged", [] { return TwoVolumes(); }, {}, Pull(1), {{9, 0, 1}, {9, 1, 1}}},
    {"DiskOfTwoVolumesUnpluggedOneBreaks", [] { return TwoVolumes(0, {1, 2}); }, {}, Pull(1), {{9, 0, 1}, {6, 1, 1}}},
    {"DiskOfTwoVolumesBack", [] { return TwoVolumes(); }, {Pull(1)}, Insert(1), {{11, 0, 1}, {11, 1, 1}}},
    {"DiskOfTwoVolumesBackOneNormal", [] { return TwoVolumes(0, {1, 2}); }, {Pull(1)}, Insert(1), {{11, 0, 1}, {3, 1, 1}}},
    {"NewDiskInAPortOfTwoVolumes",
     [] { return TwoVolumes(); },
     {Pull(0)},
     [](sim::Scenario& s, std::string* e) {
         // This disk goes into a port that both volumes lost, and both rebuild onto it. It is
         // therefore told as 11 once for each volume, not as a new free disk with 17.
         const sim::Disk disk = MakeDisk("Corvane CV1000", "NEWDISK02");
         return sim::InsertDisk(s, 0, 0, &disk, e);
     },
     {{11, 0, 0}, {11, 1, 0}}},
    {"RebuildTargetUnplugged", [] { return RebuildingMirror(2, 1); }, {}, Pull(1), {{10, 0, 1}}},
    {"RebuildSourceUnplugged", [] { return RebuildingMirror(2, 1); }, {}, Pull(0), {{7, 0, 0}}},
    {"UnpluggedWhileRebuildGoesOn", [] { return RebuildingMirror(3, 2); }, {}, Pull(1), {{12, 0, 1}, {13, 0, 0}}},
    {"SpareTakesOver",
     [] { return MirrorWithSpare(); },
     {Pull(1)},
     [](sim::Scenario& s, std::string* e) { return sim::TakeOverSpare(s, 0, 0, e); },
     {{11, 0, 2}}},
    // Two changes between two polls are told in the order they came, each by what the volume
    // became: the member's loss leaves a volume Degraded that rebuilds now.
    {"PullAndTakeoverInOneStep",
     [] { return MirrorWithSpare(); },
     {},
     [](sim::Scenario& s, std::string* e) { return sim::PullDisk(s, 0, 1, e) && sim::TakeOverSpare(s, 0, 0, e); },
     {{9, 0, 1}, {11, 0, 2}}},
    {"DegradeAndRebuildInOneStep",
     [] { return Mirror(); },
     {},
     [](sim::Scenario& s, std::string* e) {
         // The volume is degraded and set to rebuild directly, without PullDisk. By the time of
         // the poll it is already rebuilding, yet the step through Degraded must still be told
         // first.
         return sim::DegradeVolume(s, 0, 0, -1, e) && sim::StartRebuild(s, 0, 0, e);
     },
     {{9, 0, 1}, {11, 0, 1}}},
    // A disk pulled and put back between two polls shows as before, but the controller flagged
    // its port: its loss and its return are told.
    {"PullAndInsertInOneStep", [] { return Mirror(); }, {}, Both(Pull(1), Insert(1)), {{9, 0, 1}, {11, 0, 1}}},
    {"StripeMemberPulledAndPutBack", [] { return Mirror(0); }, {}, Both(Pull(1), Insert(1)), {{6, 0, 1}, {3, 0, 1}}},
    {"FreeDiskPulledAndPutBack", [] { return Mirror(); }, {}, Both(Pull(2), Insert(2)), {{18, 0, 2}, {17, 0, 2}}},
    {"SparePulledAndPutBack", [] { return MirrorWithSpare(); }, {}, Both(Pull(2), Insert(2)), {{18, 0, 2}, {17, 0, 2}}},
    {"DiskOfTwoVolumesPulledAndPutBack",
     [] { return TwoVolumes(); },
     {},
     Both(Pull(1), Insert(1)),
     {{9, 0, 1}, {9, 1, 1}, {11, 0, 1}, {11, 1, 1}}},
    // A flagged port whose disk changed its part (a spare given up with its volume) is no pull.
    {"VolumeDeletedWithItsSpare",
     [] { return MirrorWithSpare(); },
     {},
     [](sim::Scenario& s, std::string* e) { return sim::DeleteVolume(s, 0, 0, e); },
     {{22, 1, 0}, {22, 1, 1}, {22, 1, 2}}},
    {"VolumeCreated",
     [] { return Mirror(); },
     {},
     [](sim::Scenario& s, std::string* e) {
         // Both ports held free disks, so each member port gives a record with code 21.
         sim::VolumeSpec wanted;
         wanted.level = 0;
         wanted.ports = {2, 3};
         return sim::CreateVolume(s, 0, wanted, nullptr, e);
     },
     {{21, 1, 2}, {21, 1, 3}}},
    {"SecondVolumeJoinsTheDisks",
     [] { return Mirror(); },
     {},
     [](sim::Scenario& s, std::string* e) {
         // The first volume is cut to 400 on both disks to leave room for the second. As these
         // disks already belong to a volume, the code is 20, not the 21 that free disks give.
         s.controllers[0].volumes[0].members[0].size = 400;
         s.controllers[0].volumes[0].members[1].size = 400;
         sim::VolumeSpec wanted;
         wanted.level = 0;
         wanted.ports = {0, 1};
         return sim::CreateVolume(s, 0, wanted, nullptr, e);
     },
     {{20, 2, 0}, {20, 2, 1}}},
    {"VolumeDeleted",
     [] { return Mirror(); },
     {},
     [](sim::Scenario& s, std::string* e) { return sim::DeleteVolume(s, 0, 0, e); },
     {{22, 1, 0}, {22, 1, 1}}},
    {"RebuildFinished",
     [] { return Mirror(); },
     {Pull(1), Insert(1)},
     [](sim::Scenario& s, std::string* e) { return sim::FinishRebuild(s, 0, 0, e); },
     {{4, 0, 0}}},
    {"DiskErrors",
     [] { return Mirror(); },
     {},
     [](sim::Scenario& s, std::string* e) {
         // One disk is a member and the other is free, with different error bits. Both are told
         // with the same code 19 and their port, in port order.
         return sim::SetDiskErrors(s, 0, 0, 0x0001, e) && sim::SetDiskErrors(s, 0, 2, 0x2000, e);
     },
     {{19, 0, 0}, {19, 0, 2}}},
    {"DiskErrorsWithAMembershipChange",
     [] { return Mirror(); },
     {},
     [](sim::Scenario& s, std::string* e) { return sim::SetDiskErrors(s, 0, 3, 0x4, e) && sim::PullDisk(s, 0, 1, e); },
     {{9, 0, 1}, {19, 0, 3}}},
    {"Settings",
     [] { return Mirror(); },
     {},
     [](sim::Scenario& s, std::string* e) { return sim::SetVolumeSettings(s, 0, 0, 3, 120, e); },
     {{15, 0, 0}, {16, 0, 0}}},
};

// The row's name becomes part of the test name, so names must be unique and made of letters and
// digits only.
INSTANTIATE_TEST_SUITE_P(Changes, Derivation, ::testing::ValuesIn(kDerivations),
                         [](const ::testing::TestParamInfo<DerivationCase>& p) { return std::string(p.param.name); });

TEST_F(Events, RebuildProgressFollowsTheClock)
{
    Begin(Mirror());
    Change(Pull(1));
    (void)Step();
    Change(Insert(1));
    EXPECT_EQ(Step(), (std::vector<Ev>{{11, 0, 1}}));
    EXPECT_EQ(Step(), std::vector<Ev>{});  // no time passed: nothing announced
    // 6000 of the 60000 ms set by Begin are 10 percent, the value read back below.
    time_.time().Advance(6000);
    EXPECT_EQ(Step(), (std::vector<Ev>{{13, 0, 0}}));
    EXPECT_EQ(GetRebuildPercent(0, 0), 10);
    // More than the 54000 ms that were left, so the next step finds the rebuild finished and tells
    // 4 instead of further progress.
    time_.time().Advance(60000);
    EXPECT_EQ(Step(), (std::vector<Ev>{{4, 0, 0}}));
    EXPECT_EQ(Controller(0).volumes[0].state, sim::kNormal);
}

TEST_F(Events, SpareTakesOverOnItsOwnAfterADelay)
{
    sim::Scenario s = Mirror();
    s.controllers[0].ports[2].spareOf = 0;
    s.drives[3] = sim::HostDrive{};
    Begin(s);
    // The delay is set after Begin, which would have overwritten it with -1.
    Change([](sim::Scenario& w, std::string*) {
        w.controllers[0].extra["spareTakeoverMs"] = 3000;
        return true;
    });
    Change(Pull(1));
    // This step between the pull and the takeover makes the loss an announcement of its own, so
    // the next step tells the rebuild alone.
    EXPECT_EQ(Step(), (std::vector<Ev>{{9, 0, 1}}));
    time_.time().Advance(3000);
    EXPECT_EQ(Step(), (std::vector<Ev>{{11, 0, 2}}));
}

// A controller takes its spare over on its own clock: when that falls between two polls, the
// next one tells the member's loss, then the rebuild onto the spare.
TEST_F(Events, SpareTakesOverBetweenTwoPolls)
{
    Begin(MirrorWithSpare());
    Change([](sim::Scenario& w, std::string* e) {
        w.controllers[0].extra["spareTakeoverMs"] = 1400;
        return sim::PullDisk(w, 0, 1, e);
    });
    uint8_t sector[512];
    // A plain read, not a poll: it lets the emulator notice the pull before the clock moves, while
    // the loss stays unreported until the step below.
    ASSERT_EQ(emulator_->Read(Drive(), 0, sector, sizeof(sector)), 512);  // the controller's clock sees it
    time_.time().Advance(1400);
    // By now the volume is already rebuilding, so the loss can no longer be read from its state
    // alone; both events must still come, the loss first.
    EXPECT_EQ(Step(), (std::vector<Ev>{{9, 0, 1}, {11, 0, 2}}));
    EXPECT_EQ(Controller(0).volumes[0].state, sim::kRebuilding);
    EXPECT_EQ(Step(), std::vector<Ev>{});
}

TEST_F(Events, SettingsSentWithTheSettingCommand)
{
    Begin(Mirror());
    // A setting sent by the program itself is told like one changed on the controller: the next
    // step gives 15 for the priority and 16 for the standby timer.
    ASSERT_EQ(SetRebuildPriority(0, 0, 4, DiscoveredBoard(0)), ops::SendResult::Sent);
    EXPECT_EQ(Step(), (std::vector<Ev>{{15, 0, 0}}));
    ASSERT_EQ(SetStandbyTimer(0, 0, 600, DiscoveredBoard(0)), ops::SendResult::Sent);
    EXPECT_EQ(Step(), (std::vector<Ev>{{16, 0, 0}}));
    EXPECT_EQ(Controller(0).volumes[0].rebuildPriority, 4);
    EXPECT_EQ(Controller(0).volumes[0].standbyTimer, 600);
    // The baseline follows the reported value, which keeps the next step from telling the same
    // change again.
    EXPECT_EQ(g_transport.rebuildPriorityBaseline[0], 4);
    EXPECT_NE(SetRebuildPriority(0, 3, 4, DiscoveredBoard(0)), ops::SendResult::Sent);  // an empty slot refuses the setting
}

TEST_F(Events, AtMostTenEventsAreWritten)
{
    // Five rebuilding volumes (five progress events) whose settings all change (ten more).
    sim::Scenario s;
    sim::Controller c = MakeController(9, 5);
    // The volumes form a ring: volume v lies on ports v and v + 1, and volume 4 on ports 4 and 0.
    // Each disk thus holds two members, the first member of one volume at 0 and the second member
    // of another at 200, and with a size of 100 they do not overlap.
    for (int v = 0; v < 5; ++v) {
        AddVolume(c, v, 1, {static_cast<uint8_t>(v % 5), static_cast<uint8_t>((v + 1) % 5)}, 100, sim::kRebuilding);
        c.volumes[static_cast<size_t>(v)].rebuildMember = 1;
        for (size_t j = 0; j < 2; ++j) {
            c.volumes[static_cast<size_t>(v)].members[j].slot = static_cast<uint8_t>(j == 0 ? 0 : 1);
            c.volumes[static_cast<size_t>(v)].members[j].start = j == 0 ? 0 : 200;
        }
    }
    s.controllers.push_back(c);
    ShowVolume(s, 0, 0, 0);
    Begin(s);
    Change([](sim::Scenario& w, std::string* e) {
        // So long a rebuild cannot finish during the test, so each volume gives a progress event
        // and not a completion. It is set after Begin, which writes its own value.
        w.controllers[0].extra["rebuildMs"] = 1000000000;
        bool ok = true;
        for (int v = 0; v < 5; ++v)
            ok = ok && sim::SetVolumeSettings(w, 0, v, 1 + v, 10 + v, e);
        return ok;
    });
    uint8_t report[2] = {};
    HW_MONITOR_INFO monitor;
    ASSERT_TRUE(PollControllerStatus(0, report, &monitor, StoredBoardCheck(0)));
    ASSERT_EQ(report[0], 4);
    // Two records more than the limit, filled with a pattern, so that writing past the tenth would
    // show.
    KRC5X_EVENTINFO events[12];
    std::memset(events, 0x77, sizeof(events));
    int count = 0;
    KRC5X_CONTROLLER_INFO previous;
    // Fifteen events compete for ten places. Five progress events take records 0 to 4, then each
    // volume adds its 15 and 16: records 5 and 6 for volume 0, 7 and 8 for volume 1. Record 9 is
    // the 15 of volume 2, and its 16 finds no room.
    ASSERT_EQ(DiffControllerState(0, &previous, report, events, &count), 10);
    EXPECT_EQ(count, 10);
    for (int v = 0; v < 5; ++v)
        EXPECT_EQ(+events[v].code, 13) << v;
    EXPECT_EQ(+events[5].code, 15);
    EXPECT_EQ(+events[9].code, 15);
    EXPECT_EQ(events[9].volumeOrPort, 2);
    EXPECT_EQ(+events[10].code, 0x77777777);  // nothing beyond the tenth record
    EXPECT_EQ(+events[11].code, 0x77777777);
    // Every baseline moved, also for the events that found no room.
    EXPECT_EQ(g_transport.rebuildPriorityBaseline[4], 5);
    EXPECT_EQ(+g_transport.standbyBaseline[4], 14);
}

TEST_F(Events, UnknownControllerIdGivesNothing)
{
    Begin(Mirror());
    // The stored id no longer matches the controller in the emulator, so the derivation has
    // nothing to compare.
    g_transport.storedControllers[0].controllerId = 99;
    uint8_t report[2] = {1, 0};
    KRC5X_EVENTINFO events[10] = {};
    // The 42 here and the 0x11 fill below must survive: for an unknown id neither the count nor
    // the previous record is written, so a caller has to go by the return value.
    int count = 42;
    KRC5X_CONTROLLER_INFO previous;
    std::memset(&previous, 0x11, sizeof(previous));
    EXPECT_EQ(DiffControllerState(0, &previous, report, events, &count), 0);
    EXPECT_EQ(count, 42);
    EXPECT_EQ(previous.marker, 0x11);
}

// ---- Poll: acknowledgement and recovery ---------------------------------------------------

TEST_F(Events, IgnoredReportIsAcknowledgedAlone)
{
    Begin(Mirror());
    Change([](sim::Scenario& s, std::string*) {
        // 0x41 sets bit 6, which makes the report kind 3, and bit 0, which must remain. E0 is set
        // as well and would give kind 4 on its own; it must stay pending because this poll did not
        // report it.
        s.controllers[0].eventBytes[9] = 0x41;
        s.controllers[0].eventBytes[0] = 0x01;
        return true;
    });
    uint8_t kind = 0;
    EXPECT_EQ(Step(&kind).size(), 0u);
    EXPECT_EQ(kind, 3);
    const sim::Controller c = Controller(0);
    EXPECT_EQ(c.eventBytes[9], 0x01);  // only bit 6 taken
    EXPECT_EQ(c.eventBytes[0], 0x01);
}

TEST_F(Events, NothingAnnouncedSendsNoAcknowledgement)
{
    Begin(Mirror());
    // Drops the I/O of the discovery, so that only the poll is counted.
    emulator_->ClearIoLog();
    uint8_t report[2] = {9, 9};
    HW_MONITOR_INFO monitor;
    EXPECT_FALSE(PollControllerStatus(0, report, &monitor, StoredBoardCheck(0)));
    EXPECT_EQ(report[0], 0);
    int requests = 0;
    for (const sim::IoRecord& r : emulator_->IoLog())
        requests += r.kind == sim::IoKind::Request;
    // The one request is the poll itself; an acknowledgement would have been a second.
    EXPECT_EQ(requests, 1);
}

TEST_F(Events, RecoveredPollUsesTheRecoveredAnswer)
{
    sim::Scenario s = Mirror();
    s.controllers[0].monitor.fitted = true;
    s.controllers[0].monitor.fanAlarm = true;
    Begin(s);
    // Port 2 holds a free disk; its error is announced in E2 alone, which gives report kind 2.
    Change([](sim::Scenario& w, std::string* e) { return sim::SetDiskErrors(w, 0, 2, 1, e); });
    const int drive = Drive();
    // The poll's first attempt finds no channel, so the report and the monitor record checked
    // below can come only from the answer obtained after recovery.
    emulator_->LoseChannel(drive);
    uint8_t report[2] = {};
    HW_MONITOR_INFO monitor{};
    EXPECT_TRUE(PollControllerStatus(0, report, &monitor, StoredBoardCheck(0)));
    EXPECT_EQ(report[0], 2);
    EXPECT_EQ(monitor.valid, 1);
    EXPECT_EQ(monitor.alarmBits, kMonitorFanAlarm);  // the standing alarm stays in the record
    EXPECT_EQ(Controller(0).eventBytes[2], 0);              // and the report was acknowledged
}

TEST_F(Events, RecoveryFindsAMovedMailbox)
{
    Begin(Mirror());
    const int drive = Drive();
    uint8_t mbr[512] = {};
    // The first partition entry starts at byte 446 and its start sector at 446 + 8 = 454, low byte
    // first. The mailbox is expected in the sector before the partition: 63 - 1 = 62.
    mbr[454] = 63;  // first partition at LBA 63: mailbox sector 62
    mbr[510] = 0x55;
    mbr[511] = 0xAA;
    // The sector is placed on the emulated disk directly, since WriteRawSector refuses the first
    // ten sectors.
    emulator_->PokeSector(drive, 0, mbr);
    // Without a lost channel the poll would have no reason to look for the mailbox again, and the
    // table would keep its old entry.
    emulator_->LoseChannel(drive);
    uint8_t report[2] = {};
    HW_MONITOR_INFO monitor{};
    (void)PollControllerStatus(0, report, &monitor, StoredBoardCheck(0));
    EXPECT_EQ(+g_transport.mailboxTable.entries[0].mailboxLba, 62u);
}

TEST_F(Events, FailedPollReportsFalse)
{
    Begin(Mirror());
    sim::DriveFaults faults;
    // The fault stays in force, so recovery gets no answer either.
    faults.noAnswer = true;
    emulator_->SetFaults(Drive(), faults);
    uint8_t report[2] = {7, 7};
    HW_MONITOR_INFO monitor{};
    // A marker value: a failed poll clears the report kind but leaves the caller's monitor record
    // as it was.
    monitor.valid = 9;
    EXPECT_FALSE(PollControllerStatus(0, report, &monitor, StoredBoardCheck(0)));
    EXPECT_EQ(report[0], 0);
    EXPECT_EQ(monitor.valid, 9);
}


// The acknowledgement clears the announcement of whichever board the drive leads to: it goes only
// when the board check passes the record read through that drive. A refused check acknowledges
// nothing and reports nothing; the announcement waits for the poll of its own board.
TEST_F(Events, TheAcknowledgementGoesOnlyToTheBoardThatPassesItsCheck)
{
    Begin(Mirror());
    Change([](sim::Scenario& w, std::string* e) { return sim::SetDiskErrors(w, 0, 2, 1, e); });
    // Makes sure that an announcement is really pending, as otherwise the checks after the refused
    // polls would prove nothing.
    ASSERT_NE(Controller(0).eventBytes[2], 0);
    uint8_t report[2] = {};
    HW_MONITOR_INFO monitor{};
    // Stands for a drive that now leads to a different board: it refuses whichever record it is
    // given.
    const RecordCheck another = [](const KRC5X_CONTROLLER_INFO&, const CONTROLLER_PROPERTIES&) { return false; };
    EXPECT_FALSE(PollControllerStatus(0, report, &monitor, another));
    EXPECT_EQ(report[0], 0);
    EXPECT_NE(Controller(0).eventBytes[2], 0);
    // A check without a function in it counts as a refusal, so a caller that forgets to set one
    // acknowledges nothing.
    EXPECT_FALSE(PollControllerStatus(0, report, &monitor, RecordCheck{}));
    EXPECT_NE(Controller(0).eventBytes[2], 0);
    // The same announcement, left in place by both refused polls, is now reported and cleared by
    // the check of its own board.
    EXPECT_TRUE(PollControllerStatus(0, report, &monitor, StoredBoardCheck(0)));
    EXPECT_EQ(report[0], 2);
    EXPECT_EQ(Controller(0).eventBytes[2], 0);
}

}  // namespace
