// The emulator's controller changes: what each does to the scenario and the event report bytes,
// what it refuses, and the change of a running emulator's state folder (the control tool's way).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>

#include "tests/support/poll_check.h"
#include "platform/clock.h"
#include "sim/scenario_json.h"
#include "sim/sim_drive_provider.h"
#include "sim/state_changes.h"
#include "tests/support/file_drive.h"
#include "transport/transport.h"

namespace {

// Controller 0: RAID 5 over ports 0-2, port 3 its spare, port 4 a free disk (drive 1 the
// volume, drive 2 the free disk).
sim::Scenario World()
{
    // One valid state that the tests change: one controller with five 1000-unit disks, so each
    // port number has a known role and port 5 is already out of range.
    sim::Scenario s;
    sim::Controller c;
    c.product = "KRC5X-R5 RAID Controller";
    c.serial = 77;
    c.monitor.fitted = true;
    for (int p = 0; p < 5; ++p) {
        c.ports[static_cast<size_t>(p)].present = true;
        c.ports[static_cast<size_t>(p)].disk.model = "Corvane CV2000";
        c.ports[static_cast<size_t>(p)].disk.serial = "CVSN" + std::to_string(p);
        c.ports[static_cast<size_t>(p)].disk.capacityUnits = 1000;
    }
    // spareOf holds a volume slot, not a port, so 0 ties this disk to volumes[0]. A negative value
    // means the disk is no spare.
    c.ports[3].spareOf = 0;
    sim::Volume& v = c.volumes[0];
    v.inUse = 1;
    v.name = "Data";
    v.tag = "TAGDATA0000000000001";
    v.level = 5;
    // RAID 5 gives one member's worth of room to parity: (3 - 1) * 1000 = 2000.
    v.capacityUnits = 2000;
    v.members = {{0, 0, 0, 1000, true}, {1, 0, 0, 1000, true}, {2, 0, 0, 1000, true}};
    s.controllers.push_back(c);
    // What index means depends on kind: for a ControllerVolume it is the volume slot, for a
    // ControllerDisk the port. Here 0 is the slot of "Data", and the 4 below is port 4.
    s.drives[1].kind = sim::HostDriveKind::ControllerVolume;
    s.drives[1].controller = 0;
    s.drives[1].index = 0;
    s.drives[2].kind = sim::HostDriveKind::ControllerDisk;
    s.drives[2].controller = 0;
    s.drives[2].index = 4;
    return s;
}

TEST(StateChanges, EachChangeRaisesItsEventBits)
{
    // The whole byte at byteIndex must equal bits, so a stray extra bit fails the case too. The
    // other event bytes are not compared.
    struct Case {
        const char* name;
        sim::Change change;
        int byteIndex;
        uint8_t bits;
    };
    // Bytes 2 and 4 have one bit per port, 1 << port. Pulling port 1 gives 0x02. The move first
    // empties port 4, since an occupied target is refused, and then touches ports 2 and 4: 0x04 |
    // 0x10 = 0x14. Deleting the volume marks its members 0, 1 and 2 (0x07) but not its spare on
    // port 3. The error value 0x21 does not appear in the event byte, only port 2's bit.
    const Case cases[] = {
        {"pull", [](sim::Scenario& s, std::string* e) { return sim::PullDisk(s, 0, 1, e); }, 4, 0x02},
        {"move", [](sim::Scenario& s, std::string* e) { return sim::PullDisk(s, 0, 4, e) && sim::MoveDisk(s, 0, 2, 4, e); }, 4, 0x14},
        {"errors", [](sim::Scenario& s, std::string* e) { return sim::SetDiskErrors(s, 0, 2, 0x21, e); }, 2, 0x04},
        {"settings", [](sim::Scenario& s, std::string* e) { return sim::SetVolumeSettings(s, 0, 0, 2, 5, e); }, 0, 0x20},
        {"create", [](sim::Scenario& s, std::string* e) {
             sim::VolumeSpec wanted;
             wanted.level = 0;
             wanted.ports = {4};
             // The null pointer stands where a caller can receive the slot of the new volume; this
             // case does not need it.
             return sim::CreateVolume(s, 0, wanted, nullptr, e);
         }, 4, 0x10},
        {"delete", [](sim::Scenario& s, std::string* e) { return sim::DeleteVolume(s, 0, 0, e); }, 4, 0x07},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a new World, because event bits left by an earlier case would
        // break the exact comparison.
        sim::Scenario s = World();
        std::string error;
        ASSERT_TRUE(c.change(s, &error)) << error;
        EXPECT_EQ(s.controllers[0].eventBytes[static_cast<size_t>(c.byteIndex)], c.bits);
    }
}

// The steps build on each other: one missing member leaves RAID 5 degraded, a second breaks it,
// and putting that one back returns it to degraded, the state from which the spare takes over.
TEST(StateChanges, VolumeStatesFollowThePulls)
{
    sim::Scenario s = World();
    std::string error;
    ASSERT_TRUE(sim::PullDisk(s, 0, 1, &error));
    EXPECT_EQ(s.controllers[0].volumes[0].state, sim::kDegraded);
    ASSERT_TRUE(sim::PullDisk(s, 0, 2, &error));
    EXPECT_EQ(s.controllers[0].volumes[0].state, sim::kBroken);
    ASSERT_TRUE(sim::InsertDisk(s, 0, 2, nullptr, &error));
    EXPECT_EQ(s.controllers[0].volumes[0].state, sim::kDegraded);
    ASSERT_TRUE(sim::TakeOverSpare(s, 0, 0, &error));
    const sim::Volume& v = s.controllers[0].volumes[0];
    EXPECT_EQ(v.state, sim::kRebuilding);
    // The member keeps its place in the list and only its port changes, from 1 to 3. rebuildMember
    // is therefore an index into members, not a port.
    EXPECT_EQ(v.members[1].port, 3);
    EXPECT_EQ(v.rebuildMember, 1);
    ASSERT_TRUE(sim::FinishRebuild(s, 0, 0, &error));
    EXPECT_EQ(s.controllers[0].volumes[0].state, sim::kNormal);
    // The pulled disk comes back as a free disk and gets a host drive of its own.
    ASSERT_TRUE(sim::InsertDisk(s, 0, 1, nullptr, &error));
    // The test does not fix which host drive number the disk gets, so every drive is searched for
    // one that shows port 1.
    bool shown = false;
    for (const sim::HostDrive& d : s.drives)
        shown = shown || (d.kind == sim::HostDriveKind::ControllerDisk && d.index == 1);
    EXPECT_TRUE(shown);
}

TEST(StateChanges, RefusalsLeaveTheScenario)
{
    // In order: a controller that does not exist, ports above and below the range, an insert into
    // an occupied port, a move onto an occupied port, a rebuild started on a normal volume, a
    // rebuild finished that never began, an unused volume slot, and a setting of 6 where 5 is the
    // highest accepted.
    const sim::Change refused[] = {
        [](sim::Scenario& s, std::string* e) { return sim::PullDisk(s, 1, 0, e); },
        [](sim::Scenario& s, std::string* e) { return sim::PullDisk(s, 0, 5, e); },
        [](sim::Scenario& s, std::string* e) { return sim::PullDisk(s, 0, -1, e); },
        [](sim::Scenario& s, std::string* e) { return sim::InsertDisk(s, 0, 0, nullptr, e); },
        [](sim::Scenario& s, std::string* e) { return sim::MoveDisk(s, 0, 0, 1, e); },
        [](sim::Scenario& s, std::string* e) { return sim::StartRebuild(s, 0, 0, e); },
        [](sim::Scenario& s, std::string* e) { return sim::FinishRebuild(s, 0, 0, e); },
        [](sim::Scenario& s, std::string* e) { return sim::DeleteVolume(s, 0, 3, e); },
        [](sim::Scenario& s, std::string* e) { return sim::SetVolumeSettings(s, 0, 0, 6, 0, e); },
        [](sim::Scenario& s, std::string* e) {
            sim::VolumeSpec wanted;
            wanted.ports = {3, 4};  // port 3 is a spare
            return sim::CreateVolume(s, 0, wanted, nullptr, e);
        },
    };
    // All refusals run on the same emulator, so a partial change left by any of them remains
    // visible in the comparison at the end.
    auto emulator = std::make_shared<sim::Emulator>(World());
    const nlohmann::json before = sim::ScenarioToJson(emulator->GetScenario());
    for (const sim::Change& change : refused) {
        // Declared inside the loop so that the message of an earlier refusal cannot pass for this
        // one's.
        std::string error;
        EXPECT_FALSE(sim::ApplyChange(*emulator, change, &error));
        EXPECT_FALSE(error.empty());
    }
    EXPECT_EQ(sim::ScenarioToJson(emulator->GetScenario()), before);
}

TEST(StateChanges, ChangeOfARunningEmulatorsStateFolder)
{
    platform::ScopedVirtualTime time;
    testsupport::TempFolder folder;
    std::string error;
    {
        // The seed writes World into the folder and is gone before the emulator under test opens
        // it. Without this step an empty folder would start from the demo scenario.
        sim::Emulator seed(World());
        ASSERT_TRUE(seed.AttachStateFolder(folder.path(), &error)) << error;
    }
    auto emulator = sim::EmulatorFromStateFolder(folder.path(), &error);
    ASSERT_TRUE(emulator) << error;
    // The transport state is global to the process, so it is cleared before enumeration to keep
    // out what an earlier test found.
    ResetTransportState();
    sim::InstallEmulator(emulator);
    ASSERT_EQ(EnumerateControllers(nullptr), 1);

    // The change is given only the folder path, not the emulator object. The poll below can see it
    // only if the running emulator picks up the folder's new state by itself.
    ASSERT_TRUE(sim::ChangeStateFolder(folder.path(), [](sim::Scenario& s, std::string* e) {
        return sim::PullDisk(s, 0, 1, e);
    }, &error)) << error;
    uint8_t report[2] = {};
    HW_MONITOR_INFO monitor{};
    ASSERT_TRUE(PollControllerStatus(0, report, &monitor, StoredBoardCheck(0)));
    KRC5X_EVENTINFO events[10] = {};
    int count = 0;
    KRC5X_CONTROLLER_INFO previous;
    ASSERT_EQ(DiffControllerState(0, &previous, report, events, &count), 1);
    // The unary plus promotes a small integer type to int, so a failure prints a number and not a
    // character.
    EXPECT_EQ(+events[0].code, 9);
    EXPECT_EQ(events[0].port, 1);

    ASSERT_TRUE(sim::ChangeStateFolder(folder.path(), [](sim::Scenario& s, std::string* e) {
        return sim::RaiseAlarm(s, 0, sim::Alarm::Fan, e);
    }, &error)) << error;
    (void)PollControllerStatus(0, report, &monitor, StoredBoardCheck(0));
    EXPECT_EQ(monitor.alarmBits, kMonitorFanAlarm);

    // The callback would accept the change, so the failure can come only from the folder that does
    // not exist.
    EXPECT_FALSE(sim::ChangeStateFolder(folder.File("missing"), [](sim::Scenario&, std::string*) { return true; },
                                        &error));
    // The provider and the transport state outlive the test, so both are reset for the tests that
    // follow in this process.
    platform::SetDriveProvider(nullptr);
    ResetTransportState();
}

TEST(StateChanges, DescriptionNeverShowsPasswords)
{
    sim::Scenario s = World();
    s.controllers[0].password = {'C', 't', 'r', 'l', 'P', 'w', 'd', '9'};
    s.controllers[0].volumes[0].password = {'V', 'o', 'l', 'P', 'w', 'd', '7', 'x'};
    const std::string text = sim::DescribeScenario(s);
    EXPECT_EQ(text.find("CtrlPwd9"), std::string::npos);
    EXPECT_EQ(text.find("VolPwd7x"), std::string::npos);
    // The controller password begins with the bytes 43 74 72, so these five digits would appear if
    // it were printed as unseparated hex.
    EXPECT_EQ(text.find("43747"), std::string::npos);  // nor in hex
    // This guards the checks above, which an empty description would also pass.
    EXPECT_NE(text.find("volume 0: \"Data\" RAID 5, Normal"), std::string::npos);
}

}  // namespace

namespace {

// A missing or non-boolean flag counts as false, which makes the disk one unit smaller for the
// caller. The type is tested before get<bool>(), which throws on a value of another type.
bool WholeCapacity(const sim::Volume& volume)
{
    const auto flag = volume.extra.find("volumeFlag0");
    return flag != volume.extra.end() && flag->is_boolean() && flag->get<bool>();
}

// What a controller could report: the numbers after "P" (in-use volumes and free disks) are
// distinct, the free disks' numbers rise in port order, and no member reaches past what its disk counts (a disk without the whole-capacity
// flag of its volume counts one unit less).
void ExpectReportable(const sim::Scenario& scenario)
{
    for (size_t c = 0; c < scenario.controllers.size(); ++c) {
        SCOPED_TRACE(testing::Message() << "controller " << c);
        const sim::Controller& controller = scenario.controllers[c];
        // One set serves both volumes and free disks, so a clash between the two kinds is found as
        // well. It is new for each controller, since numbers may repeat across controllers.
        std::set<int> numbers;
        // Starts at -1 so that a first free disk numbered 0 still counts as rising.
        int previousFree = -1;
        for (size_t v = 0; v < controller.volumes.size(); ++v) {
            const sim::Volume& volume = controller.volumes[v];
            if (volume.inUse == 0)
                continue;
            EXPECT_TRUE(numbers.insert(volume.hostPort).second) << "volume " << v << ": P" << +volume.hostPort;
            for (const sim::VolumeMember& m : volume.members) {
                // For a 1000-unit disk without the flag this is 999, so a member of size 1000
                // starting at 0 fails; with the flag it passes.
                const uint32_t counted =
                    controller.ports[m.port].disk.capacityUnits - (WholeCapacity(volume) ? 0 : 1);
                EXPECT_LE(m.start + m.size, counted) << "volume " << v << ", port " << +m.port;
            }
        }
        for (int p = 0; p < sim::kPortsPerController; ++p) {
            const sim::Port& port = controller.ports[static_cast<size_t>(p)];
            if (port.present && port.spareOf >= 0 && port.spareOf < sim::kVolumeSlots) {
                // A spare holds the room of its volume's largest member (slot A, its own flag).
                uint32_t room = 0;
                for (const sim::VolumeMember& m : controller.volumes[static_cast<size_t>(port.spareOf)].members)
                    room = std::max(room, m.size);
                const auto flags = port.extra.find("slotFlags");
                const bool whole = flags != port.extra.end() && flags->is_array() && !flags->empty() &&
                                   flags->at(0).is_number_integer() && (flags->at(0).get<int>() & 1) != 0;
                // The room is capped at the disk's own size. Needing 1000 on a 1000-unit disk
                // passes only with the flag, while on a 1200-unit disk it passes either way, as
                // 1000 <= 1199.
                EXPECT_LE(std::min(room, port.disk.capacityUnits), port.disk.capacityUnits - (whole ? 0 : 1))
                    << "spare on port " << p;
            }
            // Only a present member of an in-use volume claims the port. A disk in a port whose
            // member is marked absent counts as free and needs a number of its own.
            bool member = false;
            for (const sim::Volume& volume : controller.volumes)
                for (const sim::VolumeMember& m : volume.members)
                    member = member || (volume.inUse != 0 && m.port == p && m.present);
            if (port.present && port.spareOf < 0 && !member) {
                EXPECT_TRUE(numbers.insert(port.hostPort).second) << "free disk on port " << p << ": P"
                                                                  << +port.hostPort;
                EXPECT_GT(int{port.hostPort}, previousFree) << "free disk on port " << p << " after a higher number";
                previousFree = port.hostPort;
            }
        }
    }
}

}  // namespace

// The demo scenario, and what the control tool makes of it, stay a state a controller could
// report: a single-disk volume made on controller 2 and the disks its RAID 1 leaves free when
// deleted do not share a number, and volumes over whole disks let the disks count their last unit.
TEST(StateChanges, DemoAndItsChangesStayReportable)
{
    sim::Scenario scenario = sim::DefaultDemoScenario();
    {
        SCOPED_TRACE("demo");
        ExpectReportable(scenario);
    }
    std::string error;
    // New disks in the empty ports after the free disk: numbered after it, not below it.
    for (int port : {3, 4}) {
        // A copy of an existing disk gives a plausible model and size; the serial is then changed
        // so that no two disks share one.
        sim::Disk disk = scenario.controllers[1].ports[0].disk;
        disk.serial = "NEWDISK0" + std::to_string(port);
        ASSERT_TRUE(sim::InsertDisk(scenario, 1, port, &disk, &error)) << error;
    }
    {
        SCOPED_TRACE("two disks put into controller 2");
        ExpectReportable(scenario);
    }
    // The two new disks go out again, so the following steps work with the demo's own three ports.
    ASSERT_TRUE(sim::PullDisk(scenario, 1, 3, &error)) << error;
    ASSERT_TRUE(sim::PullDisk(scenario, 1, 4, &error)) << error;
    int slot = -1;
    sim::VolumeSpec single;
    single.level = 0;
    single.ports = {2};
    ASSERT_TRUE(sim::CreateVolume(scenario, 1, single, &slot, &error)) << error;
    {
        SCOPED_TRACE("single-disk volume on controller 2");
        ExpectReportable(scenario);
    }
    // This frees ports 0 and 1 while the new volume on port 2 keeps its number, which is where a
    // shared number could arise.
    ASSERT_TRUE(sim::DeleteVolume(scenario, 1, 0, &error)) << error;
    {
        SCOPED_TRACE("its RAID 1 deleted");
        ExpectReportable(scenario);
    }
    // Ports 0 and 1 can be used here only because the deletion above freed them.
    sim::VolumeSpec mirror;
    mirror.level = 1;
    mirror.ports = {0, 1};
    ASSERT_TRUE(sim::CreateVolume(scenario, 1, mirror, &slot, &error)) << error;
    // Checked separately because ExpectReportable would also accept a volume that leaves the last
    // unit of its disks unused and has no flag.
    EXPECT_TRUE(WholeCapacity(scenario.controllers[1].volumes[static_cast<size_t>(slot)]));
    {
        SCOPED_TRACE("a RAID 1 over the whole of two disks");
        ExpectReportable(scenario);
    }
}
