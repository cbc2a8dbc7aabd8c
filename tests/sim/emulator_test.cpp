// The emulator's channel, ids, status block, event bytes, stores and faults, driven through the
// controller module as the manager drives it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <thread>

#include "platform/clock.h"
#include "sim/emulator.h"
#include "sim/request_checks.h"
#include "sim/sim_drive_provider.h"
#include "sim/status_block.h"
#include "transport/internal/raw_exchange.h"
#include "transport/internal/raw_sector_io.h"
#include "transport/transport.h"

namespace {

// Exercises an emulated drive world through the same transport calls the controller module offers.
// The fixture installs a fresh emulator as the platform's drive provider under virtual time, so a
// handle from Open reaches emulated disks. A test that needs the command channel knocks on the
// drive's mailbox sector first, then trades request and answer sectors there. Results are checked
// from both ends: the answer bytes on one side, and the emulator's scenario, stored sectors and
// log on the other. The transport keeps global state, which is why the fixture resets it before
// and after a test.
struct DriveCloser {
    void operator()(platform::Drive* drive) const { platform::CloseDrive(drive); }
};
using DriveHandle = std::unique_ptr<platform::Drive, DriveCloser>;

// Gives an empty handle when the drive does not open; platform::LastOpenError() then holds the
// reason, so read it before another open.
DriveHandle Open(int number)
{
    char path[128];
    platform::FormatPhysicalDrivePath(number, path);
    return DriveHandle(platform::OpenPhysicalDrive(path));
}

// The demo world with a plain disk added as drive 0: 1 the RAID 5 volume (GPT at 34, mailbox 33), 2 the RAID 1
// volume (MBR at 63, mailbox 62), 3 a free disk (blank, mailbox 39).
class EmulatorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The transport's state is global and outlives a fixture, so a mailbox or tag left by an
        // earlier test must go before the new emulator is installed.
        ResetTransportState();
        sim::Scenario scenario = sim::DefaultDemoScenario();
        // Drive 0 is edited through a reference into the local scenario, which has to happen
        // before the emulator is built from it. Later changes go through ModifyScenario.
        sim::HostDrive& plain = scenario.drives[0];
        plain.kind = sim::HostDriveKind::PlainDisk;
        plain.sectors = 976773168;
        plain.partition = {sim::PartitionKind::Mbr, 2048};
        emulator_ = std::make_shared<sim::Emulator>(scenario);
        sim::InstallEmulator(emulator_);
    }
    void TearDown() override
    {
        // Uninstalls the emulator so that later opens do not reach it. One test calls SetUp and
        // TearDown itself inside a loop, so both must stand being run more than once on the same
        // fixture.
        platform::SetDriveProvider(nullptr);
        ResetTransportState();
    }
    // Knocks drive `number` open and returns the handle with the mailbox offset.
    DriveHandle Knock(int number, int64_t& offset)
    {
        // The drive must exist and have a mailbox, as neither result is checked here. For drive 1
        // the mailbox is sector 33, so offset becomes 33 * 512 = 16896.
        DriveHandle drive = Open(number);
        offset = MailboxByteOffset(static_cast<uint32_t>(FindMailboxSector(drive.get())));
        SendKnockSequence(drive.get(), offset);
        return drive;
    }
    // The answer buffer must hold 512 bytes. The result is false not only when a transfer fails
    // but also when the controller answers with an error status. The command is taken by value so
    // that tests can pass a braced list.
    bool Exchange(platform::Drive* drive, int64_t offset, std::vector<uint8_t> command, uint8_t* answer)
    {
        return ExchangeCommand(drive, offset, g_transport.commandTag, command.data(),
                               static_cast<uint32_t>(command.size()), answer, 512);
    }

    // Declared before emulator_, so the virtual clock is in place before an emulator exists and is
    // destroyed after the fixture's reference to it is released.
    platform::ScopedVirtualTime time_;
    std::shared_ptr<sim::Emulator> emulator_;
};

TEST_F(EmulatorTest, MailboxSectorIsTheHostsChoice)
{
    // Indexed by drive number. Partitions at 34 and 63 put the mailbox in the sector just before
    // them, but drive 0, whose partition starts at 2048, gets 39 like the blank disk, so the rule
    // is not simply start minus one.
    const int32_t expected[4] = {39, 33, 62, 39};
    for (int d = 0; d < 4; ++d) {
        SCOPED_TRACE(d);
        auto drive = Open(d);
        ASSERT_TRUE(drive);
        EXPECT_EQ(emulator_->MailboxLba(d), expected[d]);
        EXPECT_EQ(FindMailboxSector(drive.get()), expected[d]);
    }
    EXPECT_FALSE(Open(4));
    EXPECT_EQ(platform::LastOpenError(), platform::OpenError::NoSuchDrive);

    // A new layout takes effect at once; a deleted volume leaves no drive behind.
    emulator_->ModifyScenario([](sim::Scenario& s) {
        // Three kinds of change in one call: a blank disk gains a layout, a GPT volume becomes
        // MBR, and a volume is cleared. The entry for drive 2 is left alone, so its open must fail
        // because the volume behind it is gone.
        s.drives[3].partition = {sim::PartitionKind::Apple, 0};
        s.drives[1].partition = {sim::PartitionKind::Mbr, 300};
        s.controllers[1].volumes[0] = sim::Volume{};
    });
    EXPECT_EQ(emulator_->MailboxLba(3), 63);
    EXPECT_EQ(emulator_->MailboxLba(1), 43);
    EXPECT_EQ(emulator_->PeekSector(1, 1)[0], 0);  // the old GPT header is gone
    EXPECT_FALSE(Open(2));
}

TEST_F(EmulatorTest, IdsAreStoredAndConfirmed)
{
    int64_t offset = 0;
    auto drive = Knock(1, offset);
    ASSERT_TRUE(emulator_->ChannelOpen(1));
    uint8_t answer[512];
    ASSERT_TRUE(Exchange(drive.get(), offset, {1, 1}, answer));
    // The assigned id is a little-endian word at answer byte 494, and 0 means that none has been
    // given yet. Command {1, 2, 12, 0} stores id 12, low byte first.
    EXPECT_EQ(protocol::LoadLe16(answer + 494), 0);
    ASSERT_TRUE(Exchange(drive.get(), offset, {1, 2, 12, 0}, answer));
    ASSERT_TRUE(Exchange(drive.get(), offset, {1, 1}, answer));
    EXPECT_EQ(protocol::LoadLe16(answer + 494), 12);
    EXPECT_EQ(emulator_->GetScenario().controllers[0].assignedId, 12);

    sim::DriveFaults faults;
    // With this fault the exchange must fail and the old id must survive: 13 is sent, but 12 stays
    // in the scenario.
    faults.idNotConfirmed = true;
    emulator_->SetFaults(1, faults);
    EXPECT_FALSE(Exchange(drive.get(), offset, {1, 2, 13, 0}, answer));
    EXPECT_EQ(emulator_->GetScenario().controllers[0].assignedId, 12);
    // The other controller is untouched.
    EXPECT_EQ(emulator_->GetScenario().controllers[1].assignedId, 0);
}

TEST_F(EmulatorTest, EventBytesStayUntilAcknowledged)
{
    emulator_->ModifyScenario([](sim::Scenario& s) {
        // Event byte i appears at answer byte 484 + i, so bytes 0, 2 and 9 are looked for at 484,
        // 486 and 493.
        s.controllers[0].eventBytes[0] = 0x01;
        s.controllers[0].eventBytes[2] = 0x05;
        s.controllers[0].eventBytes[9] = 0x40;
    });
    int64_t offset = 0;
    auto drive = Knock(1, offset);
    uint8_t answer[512];
    // Polling twice shows that reading the status does not clear the events; that takes the
    // acknowledge command.
    for (int poll = 0; poll < 2; ++poll) {
        ASSERT_TRUE(Exchange(drive.get(), offset, {1, 1}, answer));
        EXPECT_EQ(answer[484], 0x01);
        EXPECT_EQ(answer[486], 0x05);
        EXPECT_EQ(answer[493], 0x40);
    }
    // An acknowledge is {1, 3} followed by ten masks, one for each event byte. The mask for event
    // byte 9 is therefore at index 2 + 9 = 11, and the zero masks must leave the other events
    // pending.
    std::vector<uint8_t> only9 = {1, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x40};
    ASSERT_TRUE(Exchange(drive.get(), offset, only9, answer));
    ASSERT_TRUE(Exchange(drive.get(), offset, {1, 1}, answer));
    EXPECT_EQ(answer[493], 0);
    EXPECT_EQ(answer[484], 0x01);
    std::vector<uint8_t> all = {1, 3};
    all.resize(12, 0xFF);
    ASSERT_TRUE(Exchange(drive.get(), offset, all, answer));
    ASSERT_TRUE(Exchange(drive.get(), offset, {1, 1}, answer));
    for (int i = 484; i < 494; ++i)
        EXPECT_EQ(answer[i], 0) << i;
}

TEST_F(EmulatorTest, StatusBlockFields)
{
    emulator_->ModifyScenario([](sim::Scenario& s) {
        // The block carries the password with its bits inverted from byte 148 on: 0 becomes 0xFF,
        // 1 becomes 0xFE, and the 0xFF at index 4 becomes 0x00 at byte 152.
        s.controllers[0].password = {0, 1, 2, 3, 0xFF, 0, 0, 0};
        s.controllers[0].monitor.fanAlarm = true;
    });
    uint8_t block[500];
    sim::BuildStatusBlock(emulator_->GetScenario().controllers[0], block);
    EXPECT_EQ(block[0], 0x21);
    EXPECT_EQ(block[1], 0x81);  // mode bit 0, monitor present
    EXPECT_EQ(protocol::LoadLe32(block + 4), (1u << 5) | (1u << 6) | (1u << 11) | (1u << 24));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(block + 20)), "KRC5X-R5 RAID Controller");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(block + 52)), "2.3.07");
    EXPECT_EQ(block[148], 0xFF);
    EXPECT_EQ(block[149], 0xFE);
    EXPECT_EQ(block[152], 0x00);
    EXPECT_EQ(protocol::LoadLe32(block + 160), 0x00C0FFEEu);
    EXPECT_EQ(block[84], 1);
    EXPECT_EQ(block[85], 0x20);
    EXPECT_EQ(block[94], 41);
    // Decode the readings the way the manager does.
    const uint32_t step = protocol::LoadLe32(block + 86);
    // A reading is one byte, multiplied by the common step and by a scale byte whose high nibble
    // holds wholes and low nibble tenths. With reading 100, scale 0x25 and step 16 this gives 100
    // * 2 * 16 + 100 * 5 * 16 / 10 = 4000. Multiplying before dividing by ten keeps the tenths in
    // integer arithmetic.
    auto value = [&](int reading, int scale) {
        const uint32_t r = block[reading];
        const uint32_t c = block[scale];
        return r * (c >> 4) * step + (r * (c & 15) * step) / 10;
    };
    // The expected values are millivolts. A one-byte reading cannot hit them exactly, so the
    // tolerance grows with the voltage.
    EXPECT_NEAR(value(106, 107), 3312, 16);
    EXPECT_NEAR(value(110, 111), 5024, 32);
    EXPECT_NEAR(value(114, 115), 12080, 80);
    // Bytes 104 and 105 use the same scale byte as the reading at 106 and must enclose it from
    // below and above.
    EXPECT_LE(value(104, 107), 3312u);
    EXPECT_GE(value(105, 107), 3312u);
    // Byte 117 is a power-of-two exponent and must be at least 1 for this shift; byte 118 is the
    // count. Exponent 1 with count 140 gives 1350000 / (2 * 140) = 4821. Since the count is a
    // whole number in one byte, five percent of error is allowed.
    const uint32_t fan = 1350000u / ((2u << (block[117] - 1)) * block[118]);
    EXPECT_NEAR(fan, 4821, 4821 * 0.05);

    sim::HwMonitor stopped;
    stopped.fitted = true;
    stopped.fanRpm = 0;
    stopped.millivolts12 = 9000;  // out of range raises the voltage alarm
    sim::EncodeHwMonitor(stopped, block);
    // A fan that stands still has no finite count, so the byte holds its largest value, 255, and
    // nothing divides by zero.
    EXPECT_EQ(block[118], 255);
    EXPECT_EQ(block[85] & 0x10, 0x10);
    uint8_t none[500];
    sim::BuildStatusBlock(emulator_->GetScenario().controllers[1], none);
    // A controller with no monitor fitted must say so in both places: byte 84 and the top bit of
    // byte 1.
    EXPECT_EQ(none[84], 0);
    EXPECT_EQ(none[1] & 0x80, 0);
}

TEST_F(EmulatorTest, ClosedChannelAndOtherSectorsStoreData)
{
    auto drive = Open(1);
    const int64_t offset = 33 * 512;
    // No knock has been sent, so this well-formed request must be kept as plain data and no
    // command may run. The temporary vector lives until the call returns, which keeps its pointer
    // valid.
    ASSERT_TRUE(WriteRequestSector(drive.get(), offset, 5, std::vector<uint8_t>{1, 1}.data(), 2));
    uint8_t stored[512];
    ASSERT_TRUE(ReadRawSector(drive.get(), offset, stored, 512));
    const auto peek = emulator_->PeekSector(1, 33);
    EXPECT_EQ(std::memcmp(stored, peek.data(), 512), 0);
    EXPECT_EQ(emulator_->CommandsExecuted(), 0u);

    SendKnockSequence(drive.get(), offset);
    // The channel is now open, but only the mailbox sector carries commands. The same request at
    // sector 40 must be stored and not executed.
    ASSERT_TRUE(WriteRequestSector(drive.get(), 40 * 512, 6, std::vector<uint8_t>{1, 1}.data(), 2));
    EXPECT_EQ(emulator_->CommandsExecuted(), 0u);  // not the mailbox sector
    EXPECT_NE(emulator_->PeekSector(1, 40)[0], 0);
    // Knock sectors are taken, not stored.
    EXPECT_EQ(emulator_->PeekSector(1, 33), peek);
    // A plain disk has no firmware: a knock is data there.
    auto plain = Open(0);
    WriteKnockSector(plain.get(), 39 * 512, 2);
    EXPECT_EQ(protocol::ParseKnock(emulator_->PeekSector(0, 39).data()), 2);
}

TEST_F(EmulatorTest, UnknownCommandsAnswerNonZeroStatus)
{
    int64_t offset = 0;
    auto drive = Knock(2, offset);
    // Cleared after the knock so that the log holds only what the exchange below causes.
    emulator_->ClearIoLog();
    uint8_t answer[512];
    EXPECT_FALSE(Exchange(drive.get(), offset, {9, 9}, answer));
    bool sawStatus = false;
    // A false result could also come from a failed transfer; finding the status in the log proves
    // that the controller really answered.
    for (const sim::IoRecord& r : emulator_->IoLog())
        sawStatus = sawStatus || (r.kind == sim::IoKind::Request && r.status == protocol::kStatusUnknownCommand);
    EXPECT_TRUE(sawStatus);
}

TEST_F(EmulatorTest, SparseStoreOfABigVolume)
{
    auto drive = Open(1);  // 3 x 2 TB
    const uint64_t sectors = sim::HostDriveSectors(emulator_->GetScenario(), 1);
    // Each 65536-sector unit is 32 MiB. The product is 11718623232 sectors, beyond 32 bits, hence
    // the ull suffix and the 64-bit offsets below.
    EXPECT_EQ(sectors, 3ull * 59604 * 65536);
    uint8_t data[512];
    std::memset(data, 0x77, sizeof(data));
    const size_t before = emulator_->StoredSectorCount(1);
    // Writes the very last sector: the store must grow by exactly one entry, however far out the
    // sector is. The read one sector further must fail.
    ASSERT_TRUE(WriteRawSector(drive.get(), static_cast<int64_t>(sectors - 1) * 512, data, 512));
    EXPECT_EQ(emulator_->StoredSectorCount(1), before + 1);
    EXPECT_LE(before, 3u);
    EXPECT_FALSE(ReadRawSector(drive.get(), static_cast<int64_t>(sectors) * 512, data, 512));
    // Unaligned transfers land in the right bytes.
    const uint8_t two[2] = {0x11, 0x22};
    // Two bytes starting at the last byte of sector 6000 straddle a boundary, so the emulator has
    // to update two sectors and leave each byte on its own side.
    ASSERT_EQ(drive->WriteAt(6000 * 512 + 511, two, 2), 2);
    EXPECT_EQ(emulator_->PeekSector(1, 6000)[511], 0x11);
    EXPECT_EQ(emulator_->PeekSector(1, 6001)[0], 0x22);
}

TEST_F(EmulatorTest, IdentifyAndDescriptorOfHostDrives)
{
    auto volume = Open(1);
    uint8_t identity[60];
    ASSERT_TRUE(IdentifyDrive(volume.get(), identity));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(identity)), "KRC5X Volume 1");
    uint8_t data[512];
    ASSERT_TRUE(emulator_->Identify(1, data));
    // Only the low 32 bits of the sector count are compared, as the volume is larger than that:
    // 11718623232 becomes 3128688640.
    EXPECT_EQ(protocol::LoadLe32(data + 200), static_cast<uint32_t>(3ull * 59604 * 65536));
    // ATA identify data ends in a checksum byte chosen so that the 512 bytes add up to 0 modulo
    // 256.
    uint8_t sum = 0;
    for (uint8_t b : data)
        sum = static_cast<uint8_t>(sum + b);
    EXPECT_EQ(sum, 0);
    char serial[21];
    // ATA strings keep the two characters of each word swapped. The serial is 20 characters long,
    // so the buffer needs a 21st byte for the terminator.
    SwapAtaString(reinterpret_cast<const char*>(data + 20), serial, 21);
    EXPECT_EQ(std::string(serial), "KRC20261201093015A01");
    platform::StorageDescriptor descriptor;
    ASSERT_TRUE(emulator_->Descriptor(3, descriptor));
    // A free disk behind the controller shows the controller's vendor name but its own model as
    // product.
    EXPECT_EQ(descriptor.vendor, "KRC5X");
    EXPECT_EQ(descriptor.product, "Corvane CV1000-7K2");
}

TEST_F(EmulatorTest, OpenFaultAndLowSectorCounter)
{
    sim::DriveFaults faults;
    faults.doesNotOpen = true;
    faults.openError = platform::OpenError::AccessDenied;
    emulator_->SetFaults(2, faults);
    EXPECT_FALSE(Open(2));
    EXPECT_EQ(platform::LastOpenError(), platform::OpenError::AccessDenied);
    emulator_->ClearFaults();
    EXPECT_TRUE(Open(2));
    // The counter that tests assert on: a write below sector 10 made past the module's guard.
    uint8_t sector[512] = {};
    // Calls the emulator directly, since the transport's guard would stop such a write. Sector 9
    // is the highest one that counts as low, and the count is kept for each drive separately.
    EXPECT_EQ(emulator_->Write(0, 9 * 512, sector, 512), 512);
    EXPECT_EQ(emulator_->LowSectorWrites(0), 1u);
    EXPECT_EQ(emulator_->LowSectorWrites(1), 0u);
}

TEST_F(EmulatorTest, HandlersThatChangeTheDriveSetGetDrivesLaidOut)
{
    // A stand-in configuration command: volume 1 of controller 1 appears as drive 6.
    emulator_->RegisterHandler(7, 1, [](sim::CommandContext& ctx) {
        // The handler edits the live scenario, adding both the volume and the host drive that
        // exposes it; drive 6 refers to volume 1 of controllers[1] through its controller and
        // index fields.
        sim::Volume& v = ctx.scenario.controllers[1].volumes[1];
        v.inUse = 1;
        v.capacityUnits = 100;
        sim::HostDrive& d = ctx.scenario.drives[6];
        d.kind = sim::HostDriveKind::ControllerVolume;
        d.controller = 1;
        d.index = 1;
        d.partition = {sim::PartitionKind::Mbr, 63};
        ctx.scenario.drives[3] = sim::HostDrive{};  // the free disk is gone
        // Reports that the drive set was altered. The checks after the exchange depend on it:
        // drive 6 must have its MBR and mailbox, and drive 3 must be gone with its stored sectors.
        ctx.MarkChanged();
    });
    int64_t offset = 0;
    auto drive = Knock(2, offset);
    uint8_t answer[512];
    ASSERT_TRUE(Exchange(drive.get(), offset, {7, 1}, answer));
    EXPECT_EQ(emulator_->MailboxLba(6), 62);
    // 0x55 is the first byte of the MBR boot signature, proof that the new drive's partition
    // sector was written.
    EXPECT_EQ(emulator_->PeekSector(6, 0)[510], 0x55);
    EXPECT_TRUE(Open(6));
    EXPECT_FALSE(Open(3));
    EXPECT_EQ(emulator_->StoredSectorCount(3), 0u);
}

TEST_F(EmulatorTest, TimeFollowsTheInstalledClock)
{
    std::vector<uint64_t> seen;
    emulator_->AddTicker([&seen](sim::TickContext& ctx) { seen.push_back(ctx.nowMs); });
    auto drive = Open(0);
    uint8_t sector[512];
    ASSERT_TRUE(ReadRawSector(drive.get(), 0, sector, 512));
    time_.time().Advance(5000);
    platform::SleepMs(200);
    ASSERT_TRUE(ReadRawSector(drive.get(), 0, sector, 512));
    // One tick for each of the two reads and none for the open. The gap is exactly 5000 + 200 ms
    // because both Advance and SleepMs move the virtual clock.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1] - seen[0], 5200u);
}

TEST_F(EmulatorTest, SharedByThreads)
{
    // The workers make 2 * 300 * 2 = 1200 transfers, which no check here needs logged.
    emulator_->SetIoLogEnabled(false);
    auto worker = [this](int number) {
        // Each thread opens its own handle, and the two use different drives, so neither can
        // overwrite the pattern the other reads back while the main thread keeps changing the
        // scenario.
        DriveHandle drive = Open(number);
        uint8_t sector[512];
        for (int i = 0; i < 300; ++i) {
            std::memset(sector, i & 0xFF, sizeof(sector));
            EXPECT_TRUE(WriteRawSector(drive.get(), (100 + i) * 512, sector, 512));
            EXPECT_TRUE(ReadRawSector(drive.get(), (100 + i) * 512, sector, 512));
            EXPECT_EQ(sector[7], i & 0xFF);
        }
    };
    std::thread a(worker, 0);
    std::thread b(worker, 3);
    for (int i = 0; i < 100; ++i)
        emulator_->ModifyScenario([i](sim::Scenario& s) { s.controllers[0].monitor.temperatureC = 40 + i % 5; });
    a.join();
    b.join();
    // Read only after both joins. The last pass, i = 299, wrote sector 399 with 299 & 0xFF = 43.
    EXPECT_EQ(emulator_->PeekSector(3, 399)[0], 299 & 0xFF);
}

}  // namespace

// The firmware checks the fixed bytes of every request: each case lays out a well-formed request
// with the controller module's builder, which the emulator carries out, then changes one byte
// and expects the malformed-request status and a log line that names the byte.
TEST_F(EmulatorTest, RequestsWithAWrongFixedByteAreRefusedAndLogged)
{
    // The offset counts within the 512-byte request sector, not within the command. The 480 data
    // bytes start at sector byte 16, so smart[6 + 12] is patched at 28 and a flash command's byte
    // 2 at 16.
    struct Case {
        const char* name;
        std::vector<uint8_t> command;
        uint32_t offset;
        uint8_t value;
    };
    // Two command bytes, four arguments that land at sector bytes 12 to 15, then 480 data bytes.
    std::vector<uint8_t> smart = {2, 3, 0, 2, 0, 0xE0};
    smart.resize(6 + 480, 0);
    smart[6 + 2] = 0xD0;
    smart[6 + 8] = 0x4F;
    smart[6 + 10] = 0xC2;
    smart[6 + 12] = 0xA0;
    smart[6 + 14] = 0xB0;
    // Builds a flash request with no separate arguments: the data follows the two command bytes
    // directly. The write-enable byte is set only for an operation that writes, so the status read
    // leaves it 0.
    auto flash = [](uint8_t c0, uint8_t c1, uint8_t opcode, uint8_t writes) {
        std::vector<uint8_t> command(2 + 480, 0);
        command[0] = 4;
        command[1] = 1;
        command[2] = c0;
        command[3] = c1;
        command[4] = opcode;
        command[6] = writes;
        command[8] = writes != 0 ? 0x06 : 0;
        return command;
    };
    const std::vector<uint8_t> status = flash(0x31, 0x08, 0x05, 0);
    const std::vector<uint8_t> erase = flash(0x31, 0x00, 0xC7, 1);
    const std::vector<uint8_t> list(2 + 480, 0);
    std::vector<uint8_t> configure = list;
    configure[0] = 3;
    configure[1] = 4;
    // Each value must differ from what the builder puts at that offset, or the patched request
    // would still be well formed. The same holds when a new case is added.
    const Case cases[] = {
        {"reserved byte", {2, 1}, 8, 1},
        {"status trailer word", {1, 1}, 506, 10},
        {"trailer word", {2, 1}, 506, 0},
        {"port table argument", {2, 1}, 13, 1},
        {"repeated port", {2, 2, 3}, 16, 4},
        {"repeated volume", {3, 2, 1}, 16, 0},
        {"buzzer argument", {1, 6}, 12, 0},
        {"SMART argument 13", smart, 13, 3},
        {"SMART argument 14", smart, 14, 1},
        {"SMART argument 15", smart, 15, 0xA0},
        {"SMART device register", smart, 28, 0xB0},
        {"status-read control byte 0", status, 16, 0x33},
        {"status-read data", status, 32, 1},
        {"status-read erase argument", status, 12, 1},
        {"erase control byte 1", erase, 17, 0x08},
        {"erase write flag", erase, 20, 0},
        {"erase argument", erase, 12, 0},
        {"erase write-enable", erase, 22, 0},
        {"list entry reserved byte", configure, 16 + 3, 1},
        {"configuration option", configure, 12, 2},
    };
    int64_t offset = 0;
    auto drive = Knock(2, offset);
    uint32_t tag = 100;
    // Does by hand what Exchange does, because the byte has to be changed between building and
    // scrambling. A negative patchAt sends the request as built; the result is the status byte of
    // the answer.
    auto send = [&](const std::vector<uint8_t>& command, int patchAt, uint8_t value) {
        alignas(4) uint8_t sector[512];
        protocol::BuildRequest(protocol::kCommandSignature, ++tag, 0, sector, command.data(),
                               static_cast<uint32_t>(command.size()));
        if (patchAt >= 0) {
            sector[patchAt] = value;
            // The checksum is computed again over the changed sector, so the fixed byte is the
            // only thing wrong. With the old checksum the request could be turned down before that
            // byte was looked at.
            protocol::StoreLe32(sector + protocol::kCrcOffset, protocol::WordsCrc(sector, protocol::kCrcWordCount));
        }
        alignas(4) uint8_t scrambled[512];
        protocol::Scramble(sector, scrambled, 512);
        EXPECT_TRUE(WriteRawSector(drive.get(), offset, scrambled, 512));
        alignas(4) uint8_t answer[512];
        EXPECT_TRUE(ReadRawSector(drive.get(), offset, scrambled, 512));
        // The same call scrambles and unscrambles, so running it on the sector read back gives the
        // plain answer.
        protocol::Scramble(scrambled, answer, 512);
        // Tags start at 101 and rise with each send, so a match proves that this answer belongs to
        // this request and is not one left in the mailbox.
        EXPECT_EQ(protocol::LoadLe32(answer + 4), tag);
        return answer[11];
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        emulator_->ClearIoLog();
        // The unpatched request only has to avoid the malformed status. It shows that the refusal
        // that follows comes from the one changed byte.
        EXPECT_NE(send(c.command, -1, 0), sim::kStatusMalformedRequest);
        EXPECT_TRUE(emulator_->MalformedRequests().empty());
        EXPECT_EQ(send(c.command, static_cast<int>(c.offset), c.value), sim::kStatusMalformedRequest);
        const std::vector<std::string> lines = emulator_->MalformedRequests();
        ASSERT_EQ(lines.size(), 1u);
        // The trailer is a two-byte word, so the log names both bytes although only the low one is
        // patched.
        const std::string where = c.offset == 506 ? "bytes 506 and 507" : "byte " + std::to_string(c.offset);
        EXPECT_NE(lines[0].find(where), std::string::npos) << lines[0];
    }
}

namespace {

// A handle stays with the disk it opened, as a handle of the host does: when the drive numbers
// move (an earlier disk goes or comes), it still reaches its controller through the channel it
// knocked open, a new open of its old number finds the disk there now, and once its disk is gone
// it fails.
TEST_F(EmulatorTest, AHandleStaysWithItsDiskWhenTheDriveNumbersMove)
{
    // Asks the controller behind the handle for its status and takes the serial number at byte
    // 160. The mailbox sector is recovered from the offset found at the knock, 16896 / 512 = 33,
    // and is not searched for again.
    auto serialThrough = [](platform::Drive* drive, int64_t offset, uint32_t* serial) {
        uint8_t status[500];
        if (!ReadControllerStatus(drive, static_cast<uint32_t>(offset / 512), g_transport.commandTag, status))
            return false;
        *serial = protocol::LoadLe32(status + 160);
        return true;
    };
    const struct {
        const char* name;
        std::function<void(sim::Scenario&)> move;
        int newNumber;  // where the first controller's volume is then
    } moves[] = {
        {"the first drive gone",
         [](sim::Scenario& s) {
             // Copies upwards from the front so that an entry is read before it is overwritten;
             // the volume at 1 moves to 0 and the last slot is blanked.
             for (size_t d = 0; d + 1 < s.drives.size(); ++d)
                 s.drives[d] = s.drives[d + 1];
             s.drives.back() = sim::HostDrive();
         },
         0},
        {"a plain disk plugged in first",
         [](sim::Scenario& s) {
             // Runs from the back for the same reason in the other direction: the volume at 1
             // moves to 2, and whatever was in the last slot drops out.
             for (size_t d = s.drives.size() - 1; d > 0; --d)
                 s.drives[d] = s.drives[d - 1];
             s.drives[0] = sim::HostDrive();
             s.drives[0].kind = sim::HostDriveKind::PlainDisk;
             s.drives[0].sectors = 2097152;
             s.drives[0].model = "USB Stick";
             s.drives[0].serial = "USB0000001";
         },
         2},
    };
    for (const auto& m : moves) {
        SCOPED_TRACE(m.name);
        // Each move needs an unshifted world, so the fixture is set up again here and torn down at
        // the end of the pass.
        SetUp();
        int64_t offset = 0;
        DriveHandle held = Knock(1, offset);
        uint32_t serial = 0;
        ASSERT_TRUE(serialThrough(held.get(), offset, &serial));
        ASSERT_EQ(serial, 0x00C0FFEEu);
        emulator_->ModifyScenario(m.move);
        ASSERT_EQ(emulator_->GetScenario().drives[static_cast<size_t>(m.newNumber)].controller, 0);
        // Cleared so that the value read before the move cannot satisfy the check after it.
        serial = 0;
        EXPECT_TRUE(serialThrough(held.get(), offset, &serial));
        EXPECT_EQ(serial, 0x00C0FFEEu) << "the handle reaches the board it was opened on";
        EXPECT_EQ(emulator_->DriveOfDisk(emulator_->DiskAt(m.newNumber), 1), m.newNumber);
        // Opened again by its old number: the disk there now.
        const sim::HostDrive there = emulator_->GetScenario().drives[1];
        // Number 1 now belongs to another disk: the second controller's volume after the first
        // move, the former drive 0 after the second.
        EXPECT_NE(there.controller, 0);
        // The disk gone: the handle fails.
        emulator_->ModifyScenario([&](sim::Scenario& s) { s.drives[static_cast<size_t>(m.newNumber)] = sim::HostDrive(); });
        uint8_t sector[512];
        EXPECT_LT(held->ReadAt(0, sector, sizeof(sector)), 0);
        // Closes the handle while its emulator is still the installed provider, before TearDown
        // removes it.
        held.reset();
        TearDown();
    }
}

}  // namespace
