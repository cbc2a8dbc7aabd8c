// The emulated RAID configuration: volumes created and deleted from configuration lists,
// names, tags, host port numbers, membership events, refused requests, and the host drive set
// that follows at the next device rescan.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/clock.h"
#include "platform/system.h"
#include "sim/emulator.h"
#include "sim/operations.h"
#include "sim/sim_drive_provider.h"
#include "tests/sim/mailbox_sector.h"
#include "transport/transport.h"

namespace {

// Controller 0: five disks of 1000 units; volume 0 a RAID 1 over the first 500 units of ports 0
// and 1; ports 2 to 4 free. Host drives: 0 the volume, 2 to 4 the free disks.
sim::Scenario RaidConfigWorld()
{
    sim::Scenario s;
    sim::Controller c;
    c.serial = 0xABCD;
    // Each disk starts with its own port number as host port. Ports 0 and 1 are set to 0 further
    // down, because a volume's members share its host port.
    for (size_t p = 0; p < 5; ++p) {
        c.ports[p].present = true;
        c.ports[p].hostPort = static_cast<uint8_t>(p);
        c.ports[p].disk.model = "Disk " + std::to_string(p);
        c.ports[p].disk.serial = "S" + std::to_string(p);
        c.ports[p].disk.capacityUnits = 1000;
    }
    sim::Volume& v = c.volumes[0];
    v.inUse = 1;
    v.name = "Mirror";
    v.tag = "TAG-MIRROR-000000001";
    v.level = 1;
    v.capacityUnits = 500;
    v.hostPort = 0;
    // Two mirrored extents of 500 units give 500 units of capacity. Units 500 to 999 of both disks
    // stay free, and RefusedRequests relies on that free space.
    v.members = {{0, 0, 0, 500, true}, {1, 0, 0, 500, true}};
    c.ports[0].hostPort = 0;
    c.ports[1].hostPort = 0;
    s.controllers.push_back(c);
    // The index means a volume slot for a ControllerVolume and a port number for a ControllerDisk.
    // Drive 1 is never shown, which leaves it as the lowest free number for a new volume.
    auto show = [&s](size_t drive, sim::HostDriveKind kind, int index) {
        s.drives[drive].kind = kind;
        s.drives[drive].controller = 0;
        s.drives[drive].index = index;
        s.drives[drive].partition = {sim::PartitionKind::Blank, 0};
    };
    show(0, sim::HostDriveKind::ControllerVolume, 0);
    for (int p = 2; p < 5; ++p)
        show(static_cast<size_t>(p), sim::HostDriveKind::ControllerDisk, p);
    return s;
}

// One 16-byte list entry in field order. For example {0xF4, 0, 0, 2, 0, 0, 0, 800} is opcode 0xF4,
// volume 0, member 0, port 2, slot 0, word 0, start 0 and size 800.
struct ListEntry {
    uint8_t opcode, volume, member, port, slot;
    uint16_t word;
    uint32_t start, size;
};
// Describes one volume to create: {0, 2, 2, 0, 1600} is level 0 with two members, placed at port
// 2, slot 0, with 1600 units.
struct ListBlock {
    uint8_t level, count, port, slot;
    uint32_t size;
};

// Builds the small world above afresh for each test and sends configuration lists through a host
// drive. Send gives back the firmware's verdict, Controller() shows what changed inside the
// controller, and the scenario's drives show what the host sees after a rescan.
class RaidConfigEmulation : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetTransportState();
        emulator_ = std::make_shared<sim::Emulator>(RaidConfigWorld());
        sim::InstallEmulator(emulator_);
        // Drive 0 is the mirror volume, so the commands travel through a volume that a test may
        // itself delete; DeleteFreesMembersAndSpares has to move to another drive for that reason.
        emulator_->OpenChannel(0);
        char path[128];
        platform::FormatPhysicalDrivePath(0, path);
        drive_ = platform::OpenPhysicalDrive(path);
        ASSERT_NE(drive_, nullptr);
    }
    void TearDown() override
    {
        platform::CloseDrive(drive_);
        platform::SetDriveProvider(nullptr);
        ResetTransportState();
    }
    // Sends one configuration list; the status the firmware gave it.
    uint8_t Send(const std::vector<ListEntry>& entries, const std::vector<ListBlock>& blocks, uint8_t option = 0)
    {
        // The first 320 bytes hold up to 20 entries of 16 bytes, the last 160 up to 5 blocks of
        // 32. Callers must stay within both limits. Zeroing leaves the unused entries and blocks
        // blank.
        uint8_t list[480] = {};
        for (size_t i = 0; i < entries.size(); ++i) {
            uint8_t* p = list + 16 * i;
            const ListEntry& e = entries[i];
            p[0] = e.opcode;
            p[1] = e.volume;
            p[2] = e.member;
            p[4] = e.port;
            p[5] = e.slot;
            protocol::StoreLe16(p + 6, e.word);
            protocol::StoreLe32(p + 8, e.start);
            protocol::StoreLe32(p + 12, e.size);
        }
        for (size_t l = 0; l < blocks.size(); ++l) {
            uint8_t* b = list + 320 + 32 * l;
            b[0] = 1;
            b[1] = blocks[l].level;
            b[2] = blocks[l].count;
            b[4] = blocks[l].port;
            b[5] = blocks[l].slot;
            protocol::StoreLe32(b + 12, blocks[l].size);
            // This is the first password byte; CreateNamesTagsAndAnnounces looks for it in the new
            // volume.
            b[24] = 'p';
        }
        // Without this, the loop below could return the status of an earlier list, since it takes
        // the first matching record.
        emulator_->ClearIoLog();
        // A true result only means that the exchange worked. A refused list also gets this far, so
        // the firmware's status has to be read from the log.
        EXPECT_TRUE(SendRaidConfig(drive_, kLba, g_transport.commandTag, list, option));
        for (const sim::IoRecord& r : emulator_->IoLog())
            if (r.kind == sim::IoKind::Request && r.commandClass == 3 && r.commandSub == 4)
                return r.status;
        ADD_FAILURE() << "no (3,4) carried out";
        // Non-zero, so callers expecting success stop as well. Callers expecting a refusal would
        // accept it, which is why the failure is recorded above.
        return 0xFF;
    }
    bool Name(uint8_t port, uint8_t slot, const char* name)
    {
        char field[32] = {};
        std::strncpy(field, name, sizeof(field));
        return WriteVolumeName(drive_, kLba, g_transport.commandTag, port, slot, field);
    }
    // Returns a copy of the controller as it is now, so it must be called again after each Send to
    // see the new state.
    sim::Controller Controller() const { return emulator_->GetScenario().controllers[0]; }

    platform::ScopedVirtualTime time_;
    std::shared_ptr<sim::Emulator> emulator_;
    platform::Drive* drive_ = nullptr;
};

TEST_F(RaidConfigEmulation, CreateNamesTagsAndAnnounces)
{
    // The name is sent before the volume exists and filed under port 2, slot 0. The list below
    // creates its volume at that same place, and so the volume picks the name up.
    ASSERT_TRUE(Name(2, 0, "Stripes"));
    // Two stripes of 800 units give 1600. The third entry, with word 2, adds port 4 as a spare and
    // contributes no capacity.
    ASSERT_EQ(Send({{0xF4, 0, 0, 2, 0, 0, 0, 800}, {0xF4, 0, 1, 3, 0, 0, 0, 800}, {0x04, 0, 15, 4, 0, 2, 0, 0}},
                   {{0, 2, 2, 0, 1600}}),
              0);
    const sim::Controller c = Controller();
    // Volume 0 in the list is a number within the list, not a controller slot. The mirror holds
    // slot 0, so the new volume lands in slot 1.
    const sim::Volume& v = c.volumes[1];
    EXPECT_EQ(v.inUse, 1);
    EXPECT_EQ(v.level, 0);
    EXPECT_EQ(v.capacityUnits, 1600u);
    EXPECT_EQ(v.name, "Stripes");
    // The controller makes up the tag itself; it must have 20 characters, like the mirror's, and
    // must differ from it.
    EXPECT_EQ(v.tag.size(), 20u);
    EXPECT_NE(v.tag, c.volumes[0].tag);
    EXPECT_EQ(v.hostPort, 1);  // 0 is the mirror's; the free disks 2 and 3 gave theirs up
    EXPECT_EQ(v.password[0], 'p');
    ASSERT_EQ(v.members.size(), 2u);
    EXPECT_EQ(v.members[1].port, 3);
    EXPECT_EQ(c.ports[4].spareOf, 1);  // the role-2 member stands by
    EXPECT_EQ(c.eventBytes[4], 0x1C);  // ports 2, 3 and 4 changed
}

TEST_F(RaidConfigEmulation, DrivesChangeAtTheRescanAfterTheDelay)
{
    emulator_->ModifyScenario([](sim::Scenario& s) { sim::SetReconfigureDelayMs(s.controllers[0], 3000); });
    ASSERT_EQ(Send({{0xF4, 0, 0, 2, 0, 0, 0, 900}, {0xF4, 0, 1, 3, 0, 0, 0, 900}}, {{1, 2, 2, 0, 900}}), 0);
    // The list has been accepted, but the 3000 ms have not passed, so this rescan must still find
    // the old drives.
    platform::RescanDeviceTree();
    EXPECT_EQ(emulator_->GetScenario().drives[2].kind, sim::HostDriveKind::ControllerDisk);
    time_.time().Advance(3000);
    // The delay being over is not enough on its own to test; the drive set is brought up to date
    // by a rescan.
    platform::RescanDeviceTree();
    const sim::Scenario s = emulator_->GetScenario();
    EXPECT_EQ(s.drives[0].kind, sim::HostDriveKind::ControllerVolume);  // the mirror stays where it was
    EXPECT_EQ(s.drives[2].kind, sim::HostDriveKind::Absent);
    EXPECT_EQ(s.drives[3].kind, sim::HostDriveKind::Absent);
    EXPECT_EQ(s.drives[4].kind, sim::HostDriveKind::ControllerDisk);
    EXPECT_EQ(s.drives[1].kind, sim::HostDriveKind::ControllerVolume);  // the new volume, lowest free number
    // The index is the volume's slot on the controller, which happens to equal the drive number
    // here.
    EXPECT_EQ(s.drives[1].index, 1);
}

// Refused requests change nothing and answer a non-zero status.
TEST_F(RaidConfigEmulation, RefusedRequests)
{
    struct Case {
        const char* what;
        std::vector<ListEntry> entries;
        std::vector<ListBlock> blocks;
        uint8_t option;
    };
    // The first cases differ in one point each. The mirror fills units 0 to 499 of port 0, so 400
    // to 699 overlaps it. 500 + 600 = 1100 runs past a 1000-unit disk. Two mirrored extents of 500
    // cannot give 600. Units 600 to 899 of port 0 are free, but slot 0 there is the mirror's. A
    // count of 2 with one entry lacks a member.
    const std::vector<Case> cases = {
        {"overlaps the mirror on port 0", {{0xF4, 0, 0, 0, 1, 0, 400, 300}, {0xF4, 0, 1, 2, 0, 0, 0, 300}},
         {{0, 2, 0, 1, 600}}, 0},
        {"runs past the disk", {{0xF4, 0, 0, 2, 0, 0, 500, 600}, {0xF4, 0, 1, 3, 0, 0, 0, 600}}, {{0, 2, 2, 0, 1200}}, 0},
        {"more than the members give", {{0xF4, 0, 0, 2, 0, 0, 0, 500}, {0xF4, 0, 1, 3, 0, 0, 0, 500}},
         {{1, 2, 2, 0, 600}}, 0},
        {"a slot already taken", {{0xF4, 0, 0, 0, 0, 0, 600, 300}, {0xF4, 0, 1, 2, 0, 0, 0, 300}}, {{0, 2, 0, 0, 600}}, 0},
        {"a member missing", {{0xF4, 0, 0, 2, 0, 0, 0, 300}}, {{0, 2, 2, 0, 600}}, 0},
        {"no such port", {{0xF4, 0, 0, 7, 0, 0, 0, 300}, {0xF4, 0, 1, 2, 0, 0, 0, 300}}, {{0, 2, 7, 0, 600}}, 0},
        {"a second-list volume", {{0x48, 1, 0, 2, 0, 0, 0, 300}}, {}, 0},
        {"the single entry", {{0x92, 0, 15, 2, 0, 0, 0, 300}}, {}, 0},
        {"delete of a disk in no volume", {{0xD8, 0, 0, 3, 0, 0, 0, 0}}, {}, 0},
        {"create and delete at once", {{0x98, 0, 0, 0, 0, 0, 0, 500}, {0xF4, 0, 0, 2, 0, 0, 0, 300},
                                       {0xF4, 0, 1, 3, 0, 0, 0, 300}}, {{0, 2, 2, 0, 600}}, 0},
        {"free disks alone", {{0x90, 0, 0, 2, 0, 0, 0, 0}}, {}, 0},
    };
    // Taken once, before the loop, so each case is compared with the untouched world and a change
    // left by an earlier case shows up too.
    const sim::Scenario before = emulator_->GetScenario();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NE(Send(c.entries, c.blocks, c.option), 0);
        const sim::Controller now = Controller();
        for (size_t v = 0; v < 5; ++v)
            EXPECT_EQ(now.volumes[v].inUse, before.controllers[0].volumes[v].inUse);
        // A refused list must not announce membership events either.
        EXPECT_EQ(now.eventBytes, before.controllers[0].eventBytes);
    }
}

TEST_F(RaidConfigEmulation, DeleteFreesMembersAndSpares)
{
    // Give the mirror a spare on port 4, then delete it with the other volume staying (option 1).
    ASSERT_EQ(Send({{0xF4, 0, 0, 2, 0, 0, 0, 400}, {0xF4, 0, 1, 3, 0, 0, 0, 400}}, {{0, 2, 2, 0, 800}}), 0);
    // The spare is planted directly in the scenario; spareOf holds the volume slot, and 0 is the
    // mirror.
    emulator_->ModifyScenario([](sim::Scenario& s) { s.controllers[0].ports[4].spareOf = 0; });
    // Both members are listed with their 500 units, and the spare follows as member 2 with size 0.
    // A delete carries no volume blocks.
    ASSERT_EQ(Send({{0x98, 0, 0, 0, 0, 0, 0, 500}, {0x98, 0, 1, 1, 0, 0, 0, 500}, {0x98, 0, 2, 4, 0, 0, 0, 0}}, {}, 1), 0);
    sim::Controller c = Controller();
    EXPECT_EQ(c.volumes[0].inUse, 0);
    EXPECT_EQ(c.volumes[1].inUse, 1);
    EXPECT_EQ(c.ports[4].spareOf, -1);
    // 0x13 is bits 0, 1 and 4: the mirror's two disks and its spare. The mask leaves out bits 2
    // and 3, whose ports belong to the volume created earlier.
    EXPECT_EQ(c.eventBytes[4] & 0x13, 0x13);
    // The mirror's drive is gone; the last volume is deleted through the free disk on port 4,
    // with option 0 and the free disks listed.
    platform::CloseDrive(drive_);
    emulator_->OpenChannel(4);
    char path[128];
    platform::FormatPhysicalDrivePath(4, path);
    // The old handle was closed above, so storing the new one in drive_ leaves TearDown exactly
    // one drive to close.
    drive_ = platform::OpenPhysicalDrive(path);
    ASSERT_NE(drive_, nullptr);
    // The two members and the three free disks together account for all five ports. The 0x90
    // entries are accepted here because they accompany a delete; on their own they are refused.
    ASSERT_EQ(Send({{0xD8, 0, 0, 2, 0, 0, 0, 400}, {0xD8, 0, 1, 3, 0, 0, 0, 400}, {0x90, 0, 0, 0, 0, 0, 0, 0},
                    {0x90, 0, 0, 1, 0, 0, 0, 0}, {0x90, 0, 0, 4, 0, 0, 0, 0}},
                   {}, 0),
              0);
    c = Controller();
    for (const sim::Volume& v : c.volumes)
        EXPECT_EQ(v.inUse, 0);
    // This test sets no reconfigure delay, so 1 ms is enough for the rescan to apply the change.
    time_.time().Advance(1);
    platform::RescanDeviceTree();
    int disks = 0;
    for (const sim::HostDrive& d : emulator_->GetScenario().drives)
        disks += d.kind == sim::HostDriveKind::ControllerDisk ? 1 : 0;
    // With no volume left, each of the five disks has a host drive of its own again, including
    // both former mirror members.
    EXPECT_EQ(disks, 5);
}

// Disks shown as volumes of their own: a new volume takes its members' single volumes, the
// listed free disks keep theirs.
TEST_F(RaidConfigEmulation, SingleDiskVolumes)
{
    emulator_->ModifyScenario([](sim::Scenario& s) {
        sim::Controller& c = s.controllers[0];
        for (uint8_t p = 0; p < 5; ++p) {
            sim::Volume& v = c.volumes[p];
            // Slot 0 still holds the mirror; resetting the volume first keeps its level and tag
            // out of the single-disk volume.
            v = sim::Volume{};
            // 0x81 marks a single-disk volume, while a configured one has 1; the counts below tell
            // them apart by this value.
            v.inUse = 0x81;
            v.name = c.ports[p].disk.model;
            v.capacityUnits = 1000;
            v.members = {{p, 0, 0, 1000, true}};
            v.hostPort = p;
        }
    });
    // The new volume takes ports 0 and 1 whole, all 1000 units, although single-disk volumes
    // already cover them. Ports 2 to 4 are listed with 0x90 to stay as they are.
    ASSERT_EQ(Send({{0xF4, 0, 0, 0, 0, 0, 0, 1000}, {0xF4, 0, 1, 1, 0, 0, 0, 1000}, {0x90, 0, 0, 2, 0, 0, 0, 0},
                    {0x90, 0, 0, 3, 0, 0, 0, 0}, {0x90, 0, 0, 4, 0, 0, 0, 0}},
                   {{4, 2, 0, 0, 1000}}),
              0);
    const sim::Controller c = Controller();
    int singles = 0;
    int volumes = 0;
    for (const sim::Volume& v : c.volumes) {
        singles += v.inUse == 0x81 ? 1 : 0;
        volumes += v.inUse == 1 ? 1 : 0;
    }
    // Five single volumes less the two taken over leaves three, plus one configured volume.
    EXPECT_EQ(singles, 3);
    EXPECT_EQ(volumes, 1);
}

}  // namespace
