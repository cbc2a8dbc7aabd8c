// The controller record read through the emulator, field by field against the emulator's
// state; port and volume reads, the rebuild percentage, the access rule, the list operations
// and the port relations.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/support/poll_check.h"
#include "discovery_fixture.h"
#include "transport/codec.h"
#include "transport/controller_access.h"
#include "tests/support/board_check.h"

namespace {

using discoverytest::AddVolume;
using discoverytest::MakeController;
using discoverytest::ShowVolume;
using discoverytest::WorldTest;

// Controller 0: RAID 5 over ports 0-3 in slot A (rebuilding member 2), RAID 0 over ports 0 and 1
// in slot B, port 4 the RAID 5's spare; errors on port 3; a password and every setting set.
sim::Scenario RichWorld()
{
    sim::Scenario s;
    sim::Controller c = MakeController(0xC0FFEE, 5);
    // The password travels inverted, so the bytes include both extremes and the values around the
    // sign bit: 0x00 is carried as 0xFF and 0x7F as 0x80.
    c.password = {0x00, 0x01, 0x7F, 0x80, 0xFE, 0xFF, 0x55, 0xAA};
    // Both bytes are non-zero, so losing either half of the error bits shows.
    c.ports[3].disk.errorBits = 0x2021;
    c.ports[2].hostPort = 7;
    c.ports[0].disk.model = "Corvane CV2000-7K2 odd";  // odd length: the swap keeps every character
    AddVolume(c, 0, 5, {0, 1, 2, 3}, 600, sim::kRebuilding);
    sim::Volume& raid5 = c.volumes[0];
    raid5.rebuildMember = 2;
    raid5.rebuiltUnits = 450;
    raid5.rebuildPriority = 2;
    raid5.standbyTimer = 30;
    raid5.password = {'s', 'e', 'c', 'r', 'e', 't', 0, 0};
    raid5.hostPort = 3;
    AddVolume(c, 1, 0, {0, 1}, 300);
    // Ports 0 and 1 already carry 600 units of the RAID 5 in slot A. The RAID 0 therefore moves to
    // slot B and starts at 600, which puts its 300 units at 600 to 899 without an overlap.
    for (sim::VolumeMember& m : c.volumes[1].members) {
        m.slot = 1;
        m.start = 600;
    }
    c.ports[4].spareOf = 0;
    // Bytes the host only carries: a value of their own on every port and volume, so that a
    // read from a neighbouring offset shows.
    for (int p = 0; p < 5; ++p) {
        sim::Port& port = c.ports[static_cast<size_t>(p)];
        port.extra["portByte74"] = 0x41 + p;
        port.extra["portFlag76"] = p % 2 == 0 ? 0x01 : 0x02;  // bit 0 only is kept
        // Adding 0x0101 per port changes both bytes of the word, so a mix-up between ports shows
        // in either half.
        port.extra["portWord78"] = 0x1234 + 0x0101 * p;
        port.extra["slotFlags"] = {p % 2 == 0 ? 1 : 0, p % 2 == 0 ? 0 : 1};
    }
    raid5.extra["volumeWord2"] = 0xBEEF;
    raid5.extra["volumeByte92"] = 0x5C;
    raid5.extra["memberByte4"] = {0x71, 0x72, 0x73, 0x74};
    c.volumes[1].extra["volumeWord2"] = 0x0F0E;
    c.volumes[1].extra["volumeByte92"] = 0x29;
    s.controllers.push_back(c);
    ShowVolume(s, 1, 0, 0);
    ShowVolume(s, 2, 0, 1);
    return s;
}

class ControllerInfo : public WorldTest {
protected:
    // The world has to run before EnumerateControllers, and the reads by index in the tests rely
    // on that call having found controller 0. If it finds another number, the ASSERT stops the
    // test before its body.
    void SetUp() override
    {
        WorldTest::SetUp();
        Start(RichWorld());
        ASSERT_EQ(EnumerateControllers(nullptr), 1);
        // Rebuild progress must not move under the test.
        Change([](sim::Scenario& s, std::string*) {
            s.controllers[0].extra["rebuildMs"] = 1000000000;
            return true;
        });
    }
};

// The text fields have a fixed size, so strnlen ends at the first zero byte or at the field's end
// and does not run on into the next field.
std::string Text(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

TEST_F(ControllerInfo, EveryFieldMatchesTheEmulator)
{
    KRC5X_CONTROLLER_INFO info;
    // The 0xCC fill makes a field that the read leaves out fail its comparison, even where 0 is
    // the expected value.
    std::memset(&info, 0xCC, sizeof(info));
    ASSERT_TRUE(ReadControllerInfo(0, &info));
    const sim::Controller c = Controller(0);
    // The unary plus here and below makes a copy: EXPECT_EQ takes its arguments by reference, and
    // a reference cannot bind to a packed field.
    EXPECT_EQ(+info.controllerId, 10);
    EXPECT_EQ(info.marker, 0xFF);
    // The inverted status bytes, inverted back (compared without printing them).
    EXPECT_TRUE(std::memcmp(info.password, c.password.data(), 8) == 0);
    // Controller 0 is reached through drive 2, which is why the later tests put their faults on
    // that drive.
    EXPECT_STREQ(info.devicePath, "\\\\.\\PhysicalDrive2");
    EXPECT_EQ(+info.serialNumber, 0xC0FFEEu);

    for (int p = 0; p < 5; ++p) {
        SCOPED_TRACE(p);
        const DISK_INFO& d = info.disks[p];
        const sim::Port& port = c.ports[static_cast<size_t>(p)];
        EXPECT_EQ(Text(d.model, 41), port.disk.model);
        EXPECT_EQ(Text(d.serial, 21), port.disk.serial);
        EXPECT_EQ(Text(d.firmware, 9), port.disk.firmware);
        // The 41st byte must be a terminator even when the model text fills the 40 before it.
        EXPECT_EQ(d.model[40], 0);
        EXPECT_EQ(+d.capacity, port.disk.capacityUnits);
        EXPECT_EQ(d.hostPort, port.hostPort);
        EXPECT_EQ(+d.errorBits, port.disk.errorBits);
        EXPECT_EQ(d.portState, 2);  // every disk is in a volume or a spare
        // Odd ports carry 0x02 and must read 0, even ports carry 0x01 and read 1.
        EXPECT_EQ(d.portFlag76, p % 2 == 0 ? 1 : 0);
        EXPECT_EQ(d.portByte74, 0x41 + p);
        EXPECT_EQ(+d.portWord78, 0x1234 + 0x0101 * p);
        EXPECT_EQ(d.slotAFlag, p % 2 == 0 ? 1 : 0);
        EXPECT_EQ(d.slotBFlag, p % 2 == 0 ? 0 : 1);
    }
    // Slot A of ports 0-3: RAID 5 members 0-3; slot B of ports 0 and 1: RAID 0 members 0 and 1.
    for (int p = 0; p < 4; ++p) {
        SCOPED_TRACE(p);
        const DISK_INFO& d = info.disks[p];
        EXPECT_EQ(d.slotAKind, 2);
        EXPECT_EQ(d.slotAVolume, 0);
        EXPECT_EQ(d.slotAMember, p);
        EXPECT_EQ(Text(d.slotAName, 41), "Volume 1");
        EXPECT_EQ(Text(d.slotATag, 21), c.volumes[0].tag);
        EXPECT_EQ(+d.slotAStart, 0u);
        EXPECT_EQ(+d.slotASize, 600u);
        // Ports 2 and 3 have no second segment, so their slot B fields must all come back zero or
        // empty rather than keep the 0xCC fill.
        EXPECT_EQ(d.slotBKind, p < 2 ? 2 : 0);
        EXPECT_EQ(d.slotBVolume, p < 2 ? 1 : 0);
        EXPECT_EQ(d.slotBMember, p < 2 ? p : 0);
        EXPECT_EQ(Text(d.slotBName, 41), p < 2 ? "Volume 2" : "");
        EXPECT_EQ(Text(d.slotBTag, 21), p < 2 ? c.volumes[1].tag : "");
        EXPECT_EQ(+d.slotBStart, p < 2 ? 600u : 0u);
        EXPECT_EQ(+d.slotBSize, p < 2 ? 300u : 0u);
    }
    const DISK_INFO& spare = info.disks[4];
    EXPECT_EQ(spare.slotAKind, 3);
    // Valid volume indices are 0 to 4, so 5 marks a spare and is no index. Code that looks up the
    // volume has to use the name or tag held beside it.
    EXPECT_EQ(spare.slotAVolume, 5);
    EXPECT_EQ(Text(spare.slotAName, 41), "Volume 1");
    EXPECT_EQ(Text(spare.slotATag, 21), c.volumes[0].tag);
    // The spare holds one member's room of its volume from the start of its disk.
    EXPECT_EQ(+spare.slotAStart, 0u);
    EXPECT_EQ(+spare.slotASize, 600u);

    const RAID_PORT& v0 = info.volumes[0];
    EXPECT_EQ(Text(v0.name, 41), "Volume 1");
    EXPECT_EQ(Text(v0.tag, 21), c.volumes[0].tag);
    EXPECT_EQ(v0.inUse, 1);
    EXPECT_EQ(v0.state, 2);
    EXPECT_EQ(v0.level, 5);
    // RAID 5 gives up one member's room to parity: (4 - 1) * 600 = 1800.
    EXPECT_EQ(+v0.capacity, 1800u);
    EXPECT_EQ(v0.hostPort, 3);
    EXPECT_EQ(v0.memberCount, 4);
    EXPECT_EQ(v0.rebuildMember, 2);
    EXPECT_EQ(+v0.rebuiltAmount, 450u);
    EXPECT_EQ(v0.rebuildPriority, 2);
    EXPECT_EQ(+v0.standbyTimer, 30);
    EXPECT_TRUE(std::memcmp(v0.password, c.volumes[0].password.data(), 8) == 0);
    EXPECT_EQ(v0.volumeFlag0, 0);
    EXPECT_EQ(+v0.volumeWord2, 0xBEEF);
    EXPECT_EQ(v0.volumeByte92, 0x5C);
    EXPECT_EQ(+info.volumes[1].volumeWord2, 0x0F0E);
    EXPECT_EQ(info.volumes[1].volumeByte92, 0x29);
    // The scenario gives member bytes to volume 0 alone, so a value other than 0 here would have
    // leaked from it.
    EXPECT_EQ(info.volumes[1].members[0].memberByte1, 0);
    for (int j = 0; j < 4; ++j) {
        EXPECT_EQ(v0.members[j].memberByte1, 0x71 + j);
        EXPECT_EQ(v0.members[j].present, 1);
        EXPECT_EQ(v0.members[j].port, j);
        // 0 for a segment in slot A; the RAID 0 members below, which sit in slot B, read 1.
        EXPECT_EQ(v0.members[j].memberKind, 0);
        EXPECT_EQ(+v0.members[j].size, 600u);
    }
    EXPECT_EQ(info.volumes[1].members[1].memberKind, 1);
    EXPECT_EQ(+info.volumes[1].members[1].start, 600u);
    EXPECT_EQ(info.volumes[2].inUse, 0);
    EXPECT_EQ(info.volumes[2].rebuildPriority, 0);
}

TEST_F(ControllerInfo, BackupStateAndPriorityBits)
{
    Change([](sim::Scenario& s, std::string*) {
        s.controllers[0].volumes[0].state = sim::kBackup;
        // 5 is binary 101, so a reader that kept just the two low bits would return 1.
        s.controllers[0].volumes[0].rebuildPriority = 5;
        return true;
    });
    RAID_PORT v;
    ASSERT_TRUE(ReadVolumeInfo(0, 0, &v));
    EXPECT_EQ(v.state, 5);
    EXPECT_EQ(v.rebuildPriority, 5);
}

TEST(RecordParsing, VolumeDetailFlagsAndPriorityWord)
{
    uint8_t vd[420] = {};
    vd[70] = 2;
    protocol::StoreLe16(vd + 90, 0x20);  // bit 5 alone: still Rebuilding
    // Bits 13 and 11 together read as priority 2, while the second fill below sets bit 9 alone and
    // must read 0.
    protocol::StoreLe16(vd + 100, (1u << 13) | (1u << 11));
    RAID_PORT v;
    FillVolumeFromDetail(vd, &v);
    EXPECT_EQ(v.state, 2);
    EXPECT_EQ(v.rebuildPriority, 2);
    // 0xA1 adds bits 7 and 0 to bit 5. The state goes from 2 to 5 although vd[70] is still 2, and
    // volumeFlag0 becomes 1. The same record is filled twice, so the old priority has to be
    // overwritten as well.
    protocol::StoreLe16(vd + 90, 0xA1);
    protocol::StoreLe16(vd + 100, 0x0200);
    FillVolumeFromDetail(vd, &v);
    EXPECT_EQ(v.state, 5);
    EXPECT_EQ(v.volumeFlag0, 1);
    EXPECT_EQ(v.rebuildPriority, 0);

    uint8_t pt[80] = {};
    // Byte 75 supplies the low byte 0x21. Bit 7 of byte 77 ends up as bit 13, which is 0x2000, and
    // together they make 0x2021.
    pt[75] = 0x21;
    pt[77] = 0x80;
    DISK_INFO d{};
    FillDiskFromPortTable(pt, &d);
    EXPECT_EQ(+d.errorBits, 0x2021);
}

TEST_F(ControllerInfo, PortAndVolumeReads)
{
    DISK_INFO d;
    std::memset(&d, 0xCC, sizeof(d));
    // Port 3 is the one with error bits, and as an odd port it has its slot flag in B and not in
    // A.
    ASSERT_TRUE(ReadPortInfo(0, 3, &d));
    EXPECT_EQ(Text(d.serial, 21), Controller(0).ports[3].disk.serial);
    EXPECT_EQ(+d.errorBits, 0x2021);
    EXPECT_EQ(d.slotAFlag, 0);
    EXPECT_EQ(d.slotBFlag, 1);
    RAID_PORT v;
    ASSERT_TRUE(ReadVolumeInfo(0, 1, &v));
    EXPECT_EQ(v.level, 0);
    EXPECT_EQ(v.memberCount, 2);
}

TEST_F(ControllerInfo, IndicesOutsideTheRecordAreRefusedWithoutIo)
{
    // Enumeration in SetUp has already done I/O; clearing the log lets the check at the end demand
    // an empty one.
    emulator_->ClearIoLog();
    DISK_INFO d{};
    RAID_PORT v{};
    KRC5X_CONTROLLER_INFO info{};
    HW_MONITOR_INFO m{};
    SMART_ATTRIBUTE smart[30];
    CONTROLLER_PROPERTIES props{};
    uint8_t report[2];
    KRC5X_EVENTINFO events[10];
    int count = 0;
    // -1 and 4 are the nearest indices outside 0 to 3. The distant ones would reach far outside
    // the tables if a bounds check were missing.
    for (int controller : {-1, 4, 1000, -1000}) {
        SCOPED_TRACE(controller);
        EXPECT_FALSE(ReadControllerInfo(controller, &info));
        EXPECT_FALSE(ReadPortInfo(controller, 0, &d));
        EXPECT_FALSE(ReadVolumeInfo(controller, 0, &v));
        EXPECT_FALSE(ReadHwMonitor(controller, &m));
        EXPECT_FALSE(ReadPortSmart(controller, 0, smart));
        EXPECT_FALSE(ReadControllerProperties(controller, &props));
        EXPECT_NE(SetRebuildPriority(controller, 0, 1, DiscoveredBoard(controller)), ops::SendResult::Sent);
        EXPECT_NE(SetStandbyTimer(controller, 0, 1, DiscoveredBoard(controller)), ops::SendResult::Sent);
        EXPECT_FALSE(PollControllerStatus(controller, report, &m, StoredBoardCheck(controller)));
        EXPECT_EQ(DiffControllerState(controller, &info, report, events, &count), -1);
    }
    // The controller is valid here, so these three calls test the port and volume limits, which
    // end at 4.
    EXPECT_FALSE(ReadPortInfo(0, 5, &d));
    EXPECT_FALSE(ReadVolumeInfo(0, 5, &v));
    EXPECT_FALSE(ReadPortSmart(0, 5, smart));
    EXPECT_TRUE(emulator_->IoLog().empty());
    // An index error must not enter a retry loop, so no sleep may have been counted.
    EXPECT_EQ(time_.time().SleepCount(), 0u);
}

TEST_F(ControllerInfo, UnopenableControllerTakesFiveSecondsAndLeavesTheRecord)
{
    sim::DriveFaults faults;
    faults.doesNotOpen = true;
    emulator_->SetFaults(2, faults);
    KRC5X_CONTROLLER_INFO info;
    std::memset(&info, 0x5A, sizeof(info));
    // The clock is the test's own, so the wait can be compared to the millisecond and costs no
    // real time.
    const uint64_t before = time_.time().MonotonicMs();
    EXPECT_FALSE(ReadControllerInfo(0, &info));
    EXPECT_EQ(time_.time().MonotonicMs() - before, 5000u);
    EXPECT_EQ(info.marker, 0x5A);
    // No mailbox sector recorded: refused at once.
    emulator_->ClearFaults();
    // The drive opens again at this point, so the refusal comes from the zero sector alone. The
    // unchanged clock shows that this case is not retried.
    g_transport.mailboxTable.entries[0].mailboxLba = 0;
    const uint64_t later = time_.time().MonotonicMs();
    EXPECT_FALSE(ReadControllerInfo(0, &info));
    EXPECT_EQ(time_.time().MonotonicMs(), later);
}

// The handle tells why it did not open: an index outside 0 to 3, a drive that does not open, or no mailbox sector.
TEST_F(ControllerInfo, HandleTellsWhyItDidNotOpen)
{
    {
        // The inner scope ends this handle before the faults are set for the next one.
        ControllerHandle handle(0);
        EXPECT_TRUE(handle.Valid());
        EXPECT_EQ(handle.Result(), ControllerOpen::Opened);
        const uint32_t recorded = g_transport.mailboxTable.entries[0].mailboxLba;  // a packed field: copied
        EXPECT_EQ(handle.Lba(), recorded);
    }
    EXPECT_EQ(ControllerHandle(4).Result(), ControllerOpen::NoController);
    EXPECT_EQ(ControllerHandle(-1).Result(), ControllerOpen::NoController);
    sim::DriveFaults faults;
    faults.doesNotOpen = true;
    emulator_->SetFaults(2, faults);
    {
        ControllerHandle handle(0);
        EXPECT_FALSE(handle.Valid());
        EXPECT_EQ(handle.Result(), ControllerOpen::DoesNotOpen);
    }
    emulator_->ClearFaults();
    // The faults are cleared first; otherwise the drive would not open and the result could not be
    // told apart from DoesNotOpen.
    g_transport.mailboxTable.entries[0].mailboxLba = 0;
    ControllerHandle handle(0);
    EXPECT_FALSE(handle.Valid());
    EXPECT_EQ(handle.Result(), ControllerOpen::NoMailbox);
}

TEST_F(ControllerInfo, RebuildPercentAndItsFallback)
{
    EXPECT_EQ(GetRebuildPercent(0, 0), 25);  // 450 of 1800
    Change([](sim::Scenario& s, std::string*) {
        sim::Volume& v = s.controllers[0].volumes[1];
        v.level = 1;                // RAID 10: half the capacity is rebuilt
        v.members.resize(4, v.members[0]);
        v.capacityUnits = 2000;
        v.rebuiltUnits = 500;
        return true;
    });
    // 500 rebuilt units are measured against half of 2000, giving 50 percent; against the full
    // capacity it would be 25.
    EXPECT_EQ(GetRebuildPercent(0, 1), 50);
    sim::DriveFaults faults;
    faults.noAnswer = true;
    emulator_->SetFaults(2, faults);
    // Volume 0 read 25 earlier, yet 50 comes back, the figure of volume 1. The remembered value is
    // shared by all volumes and controllers, so a caller cannot take it as belonging to the one it
    // asked for.
    EXPECT_EQ(GetRebuildPercent(0, 0), 50);  // the last value, after three failed reads
    EXPECT_EQ(GetRebuildPercent(3, 0), 50);
}

// ---- Lists and port relations over hand-made records ---------------------------------------

KRC5X_CONTROLLER_INFO BlankInfo()
{
    // The record is plain data without initial values, so zeroing it gives the empty state: no
    // volume in use, no slot taken, capacities 0.
    KRC5X_CONTROLLER_INFO info;
    std::memset(&info, 0, sizeof(info));
    return info;
}

// Writes both sides of one membership, the volume's member entry and the slot fields of the disk.
// It leaves the capacity alone, so a test has to set that itself before asking for free space.
void Member(KRC5X_CONTROLLER_INFO& info, uint8_t v, uint8_t j, uint8_t port, uint8_t slot, uint32_t start,
            uint32_t size)
{
    RAID_PORT& volume = info.volumes[v];
    volume.inUse = 1;
    // The count only grows, so members may be added in any order: adding j = 1 first gives 2, and
    // j = 0 leaves it there.
    if (volume.memberCount <= j)
        volume.memberCount = static_cast<uint8_t>(j + 1);
    volume.members[j] = VOLUME_MEMBER{1, 0, slot, port, start, size};
    DISK_INFO& d = info.disks[port];
    // Replaces any earlier port state, so a test that wants another one must set it after this
    // call.
    d.portState = 2;
    (slot == 0 ? d.slotAKind : d.slotBKind) = 2;
    (slot == 0 ? d.slotAVolume : d.slotBVolume) = v;
    (slot == 0 ? d.slotAMember : d.slotBMember) = j;
}

TEST(PortRelations, FreeCapacityAndSlots)
{
    KRC5X_CONTROLLER_INFO info = BlankInfo();
    info.disks[0].portState = 1;
    info.disks[0].capacity = 14000;
    // The outputs start at 9, so the zeros expected for a free disk must really have been written.
    uint8_t slots = 9;
    uint32_t sizes[2] = {9, 9};
    uint32_t starts[2] = {9, 9};
    uint8_t volumes[2] = {9, 9};
    uint8_t members[2] = {9, 9};
    EXPECT_EQ(GetPortFreeCapacity(&info, 0, &slots, sizes, starts, volumes, members), 14000u);
    EXPECT_EQ(slots, 0);
    EXPECT_EQ(sizes[0] | sizes[1] | starts[0] | starts[1] | volumes[0] | volumes[1] | members[0] | members[1], 0u);

    for (uint8_t p = 1; p <= 2; ++p)
        info.disks[p].capacity = 14000;
    Member(info, 3, 0, 1, 0, 100, 5000);
    // The second member is needed because a volume with a single member takes no space in this
    // calculation. With it, port 1 has 14000 - 5000 = 9000 units free.
    Member(info, 3, 1, 2, 0, 100, 5000);
    EXPECT_EQ(GetPortFreeCapacity(&info, 1, &slots, sizes, starts, volumes, members), 9000u);
    EXPECT_EQ(slots, 1);
    EXPECT_EQ(starts[0], 100u);
    EXPECT_EQ(volumes[0], 3);
    EXPECT_EQ(members[0], 0);
    // Slot B only.
    Member(info, 4, 0, 2, 1, 6000, 7000);
    Member(info, 4, 1, 0, 1, 0, 100);
    // Takes the slot A segment on port 2 out of the count, leaving 14000 - 7000 = 7000. In slots,
    // bit 0 stands for slot A and bit 1 for slot B, hence 2.
    info.disks[2].slotAKind = 0;
    EXPECT_EQ(GetPortFreeCapacity(&info, 2, &slots, sizes, starts, volumes, members), 7000u);
    EXPECT_EQ(slots, 2);
    EXPECT_EQ(sizes[1], 7000u);
    EXPECT_EQ(volumes[1], 4);
    // Both slots, more used than the disk holds: clamped at 0.
    info.disks[2].slotAKind = 2;
    // The segments add up to 5000 + 7000 = 12000 on a disk of 10000. In unsigned arithmetic a
    // plain subtraction would wrap to a huge free size. The null arguments show that the arrays
    // may be left out.
    info.disks[2].capacity = 10000;
    EXPECT_EQ(GetPortFreeCapacity(&info, 2, &slots, nullptr, nullptr, nullptr, nullptr), 0u);
    EXPECT_EQ(slots, 3);
    // A single-member volume does not count here, but does for the member flags.
    KRC5X_CONTROLLER_INFO single = BlankInfo();
    single.disks[0].capacity = 1000;
    Member(single, 0, 0, 0, 0, 0, 400);
    EXPECT_EQ(GetPortFreeCapacity(&single, 0, nullptr, nullptr, nullptr, nullptr, nullptr), 1000u);
    uint8_t flags = 0;
    GetPortMemberFlags(&single, 0, &flags);
    EXPECT_EQ(flags, 1);
    // A further bit in inUse beside bit 0 does not change the member flag.
    single.volumes[0].inUse = 3;
    GetPortMemberFlags(&single, 0, &flags);
    EXPECT_EQ(flags, 1);
    // Indices from the record that point outside it are no segment.
    single.disks[0].slotAVolume = 9;
    GetPortMemberFlags(&single, 0, &flags);
    EXPECT_EQ(flags, 0);
    single.disks[0].slotAVolume = 0;
    single.disks[0].slotAMember = 200;
    GetPortMemberFlags(&single, 0, &flags);
    EXPECT_EQ(flags, 0);
    single.volumes[0].memberCount = 250;
    // Port 7 is outside the five disks of the record and has nothing free.
    EXPECT_EQ(GetPortFreeCapacity(&single, 7, &slots, nullptr, nullptr, nullptr, nullptr), 0u);
}

TEST(PortRelations, MembershipComparison)
{
    KRC5X_CONTROLLER_INFO o = BlankInfo();
    Member(o, 0, 0, 0, 0, 0, 500);
    Member(o, 0, 1, 1, 0, 0, 500);
    std::memcpy(o.volumes[0].name, "Alpha", 5);
    // The copy starts out identical, so each later difference is one that the test makes itself.
    KRC5X_CONTROLLER_INFO n = o;
    uint8_t volumes[2];
    uint8_t slots = 0;
    uint8_t codes[2];
    EXPECT_FALSE(ComparePortMembership(&n, 0, &o, 0, volumes, &slots, codes));  // the same volume
    // The index is still 0 and only the name differs, so membership is told apart by name: a
    // volume that took over an old index counts as another one.
    std::memcpy(n.volumes[0].name, "Bravo", 5);
    EXPECT_TRUE(ComparePortMembership(&n, 0, &o, 0, volumes, &slots, codes));
    EXPECT_EQ(codes[0], 20);
    EXPECT_EQ(volumes[0], 0);
    EXPECT_EQ(slots, 1);
    // Left the volume.
    n.disks[0].slotAKind = 0;
    EXPECT_TRUE(ComparePortMembership(&n, 0, &o, 0, volumes, &slots, codes));
    EXPECT_EQ(codes[0], 22);
    // Spare named on port 3: only while the spare event code is 6.
    KRC5X_CONTROLLER_INFO sn = o;
    sn.disks[3].portState = 2;
    sn.disks[3].slotAKind = 3;
    sn.disks[3].slotAVolume = 5;
    std::memcpy(sn.disks[3].slotAName, o.volumes[0].name, 40);
    // The spare event fields are shared state, so they start from a known point here and are reset
    // again at the end.
    ResetTransportState();
    g_transport.spareEventCode = 6;
    g_transport.spareEventArmed = 0;
    EXPECT_TRUE(ComparePortMembership(&sn, 3, &o, 3, volumes, &slots, codes));
    EXPECT_EQ(codes[0], 17);
    EXPECT_EQ(volumes[0], 5);
    // Reporting the spare uses the code up: 6 goes to 0 and the armed flag is set, so the same
    // comparison repeated below finds nothing to report.
    EXPECT_EQ(g_transport.spareEventCode, 0);
    EXPECT_EQ(g_transport.spareEventArmed, 1);
    EXPECT_FALSE(ComparePortMembership(&sn, 3, &o, 3, volumes, &slots, codes));
    ResetTransportState();
}

TEST(Lists, ActiveVolumesAndFreePorts)
{
    KRC5X_CONTROLLER_INFO info = BlankInfo();
    // State 0 on port 3 is the one left out, so the active ports are 0, 1, 2 and 4, and the fourth
    // entry of the list is 4.
    const uint8_t states[5] = {1, 2, 4, 0, 1};
    for (int p = 0; p < 5; ++p) {
        info.disks[p].portState = states[p];
        info.disks[p].capacity = 1000;
    }
    uint8_t ports[5] = {};
    EXPECT_EQ(ListActivePorts(&info, ports), 4);
    EXPECT_EQ(ports[2], 2);
    EXPECT_EQ(ports[3], 4);
    info.volumes[1].inUse = 1;
    // 0x81 has bit 0 set as well, yet the volume is not listed, so a test of that bit alone would
    // not be enough.
    info.volumes[3].inUse = 0x81;
    uint8_t slots[5] = {};
    EXPECT_EQ(ListVolumes(&info, slots), 1);
    EXPECT_EQ(slots[0], 1);

    // Port 0 free; port 1 carries a two-member volume in slot A; port 4 a spare (port state 2,
    // slot A kind 3); port 2 is active only.
    Member(info, 0, 0, 1, 0, 0, 400);
    Member(info, 0, 1, 2, 0, 0, 400);
    // Set after Member, which had put the port into state 2. With 4 the disk stays out of the free
    // list even though it holds a segment.
    info.disks[2].portState = 4;
    info.disks[4].portState = 2;
    info.disks[4].slotAKind = 3;
    info.disks[4].slotAVolume = 5;
    FREE_PORT_LIST list;
    std::memset(&list, 0, sizeof(list));
    EXPECT_EQ(ListFreePorts(&info, 0x1, &list), 1);
    EXPECT_EQ(list.ports[0], 0);
    EXPECT_EQ(+list.freeCapacity[0], 1000u);
    EXPECT_EQ(ListFreePorts(&info, 0x81, &list), 2);  // a used slot A still takes a second volume
    EXPECT_EQ(list.ports[1], 1);
    EXPECT_EQ(list.slotFlags[1], 1);
    // Port 1 has 1000 - 400 = 600 units left behind its slot A segment.
    EXPECT_EQ(+list.freeCapacity[1], 600u);
    // Exactly 32 units free is not offered; 33 is.
    info.disks[0].capacity = 32;
    EXPECT_EQ(ListFreePorts(&info, 0x1, nullptr), 0);
    info.disks[0].capacity = 33;
    EXPECT_EQ(ListFreePorts(&info, 0x1, nullptr), 1);
    // Both slots used: not even with 0x80.
    Member(info, 2, 0, 1, 1, 400, 100);
    Member(info, 2, 1, 0, 1, 0, 10);
    EXPECT_EQ(ListFreePorts(&info, 0x81, &list), 0);
}

// Which disks a new volume may use: only a spare in slot A of a disk in volumes keeps the disk
// out; a spare in slot B leaves the space in front of it usable.
TEST(Lists, FreePortsAroundSpares)
{
    struct Case {
        const char* what;
        uint8_t portState;
        uint8_t slotAKind;
        uint8_t slotBKind;
        // Bit 0x80 allows a second volume on a disk that already carries one; 0x1 is set in every
        // case here.
        uint32_t capability;
        bool listed;
    };
    const Case cases[] = {
        {"free disk", 1, 0, 0, 0x1, true},
        {"spare in slot A, in volumes", 2, 3, 0, 0x1, false},
        {"spare in slot A, port state 1", 1, 3, 0, 0x1, true},
        {"spare in slot B, in volumes", 2, 0, 3, 0x1, true},
        {"spare in slot B, port state 1", 1, 0, 3, 0x1, true},
        {"spare in slot B, two volumes a disk", 2, 0, 3, 0x81, true},
        {"spares in both slots", 2, 3, 3, 0x81, false},
        {"slot B excluded", 2, 0, 4, 0x81, false},
        {"slot A excluded", 2, 4, 0, 0x81, false},
        {"active only", 4, 0, 0, 0x1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KRC5X_CONTROLLER_INFO info = BlankInfo();
        DISK_INFO& d = info.disks[3];
        d.portState = c.portState;
        d.capacity = 1000;
        d.slotAKind = c.slotAKind;
        d.slotBKind = c.slotBKind;
        // Both slots name 5, the value a spare carries in place of a volume index.
        d.slotAVolume = d.slotBVolume = 5;
        // Slot B covers 600 to 999 of the 1000 units, so a spare there leaves the first 600 for a
        // new volume. The fields are filled even where the kind is 0, and such a slot must still
        // be taken as empty.
        d.slotBStart = 600;
        d.slotBSize = 400;
        FREE_PORT_LIST list;
        std::memset(&list, 0, sizeof(list));
        const int n = ListFreePorts(&info, c.capability, &list);
        // An ASSERT, because the entry read below has a meaning only when the count is right.
        ASSERT_EQ(n, c.listed ? 1 : 0);
        if (c.listed) {
            EXPECT_EQ(list.ports[0], 3);
            EXPECT_EQ(list.slotFlags[0], 0);  // a spare is no volume segment
        }
    }
}

}  // namespace
