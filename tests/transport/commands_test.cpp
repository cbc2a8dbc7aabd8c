// The typed commands: the request bytes they send and what they hand back.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "emulator_fixture.h"
#include "transport/codec.h"
#include "transport/internal/raw_exchange.h"

namespace {

using transporttest::DriveHandle;
using transporttest::EmulatorTest;
using transporttest::OpenDrive;

// Records every request of one command and answers with a counting pattern in the data area.
class Commands : public EmulatorTest {
protected:
    // A failed ASSERT here keeps the test body from running, so the tests can use drive_ without
    // checking it again.
    void SetUp() override
    {
        EmulatorTest::SetUp();
        emulator_->OpenChannel(kVolume);
        drive_ = OpenDrive(kVolume);
        ASSERT_TRUE(drive_);
    }
    // The handler runs after this function has returned, so firstDataByte is captured by value.
    // Data byte i is answered as firstDataByte + i modulo 256, which lets a test read the source
    // offset from the value it gets.
    void Capture(uint8_t cls, uint8_t sub, uint8_t firstDataByte = 0)
    {
        emulator_->RegisterHandler(cls, sub, [this, firstDataByte](sim::CommandContext& ctx) {
            // The request is copied in full, so tests can look at it after the exchange is over.
            requests_.emplace_back(ctx.request, ctx.request + 512);
            uint8_t* data = ctx.AnswerData();
            for (uint32_t i = 0; i < ctx.AnswerDataSize(); ++i)
                data[i] = static_cast<uint8_t>(firstDataByte + i);
        });
    }
    // Needs at least one captured request, since back() on an empty vector is undefined.
    const std::vector<uint8_t>& Last() const { return requests_.back(); }
    // Reads the shared tag anew at each call, so a command sent after another one gets the value
    // current at that moment.
    uint32_t Tag() const { return g_transport.commandTag; }

    DriveHandle drive_;
    std::vector<std::vector<uint8_t>> requests_;
};

TEST_F(Commands, FlashReadCutsTo464)
{
    Capture(4, 1);
    std::vector<uint8_t> data(600, 0xEE);
    // 500 bytes are asked for, but the 480 answer bytes start with a 16-byte block, which leaves
    // 464. The request must carry the cut length, not the caller's.
    ASSERT_TRUE(FlashRead(drive_.get(), 1, kMailbox, Tag(), 500, 0x12345, data.data()));
    const auto& r = Last();
    EXPECT_EQ(r[16], 0x33);
    EXPECT_EQ(r[17], 0xE9);
    EXPECT_EQ(r[18], 0x03);
    EXPECT_EQ(r[19], 1);  // flash select
    EXPECT_EQ(protocol::LoadLe16(&r[26]), 464);
    EXPECT_EQ(protocol::LoadLe32(&r[28]), 0x12345u);
    EXPECT_EQ(r[12], 0);
    // The answer block's bytes 16.. (answer data offset 16, so pattern value 16 + i).
    for (int i = 0; i < 464; ++i)
        ASSERT_EQ(data[static_cast<size_t>(i)], static_cast<uint8_t>(16 + i)) << i;
    // The first byte behind the cut keeps its fill, so the 36 bytes that were not read are not
    // cleared either.
    EXPECT_EQ(data[464], 0xEE);
    EXPECT_EQ(g_transport.mailboxOffset, kMailboxOffset);
}

TEST_F(Commands, FlashProgramPageCutsTo256)
{
    Capture(4, 1);
    // Values start at 1, so page byte 256 is 1 again. Had the cut to 256 failed, offset 32 + 256
    // would hold that 1 instead of 0.
    std::vector<uint8_t> page(300);
    for (size_t i = 0; i < page.size(); ++i)
        page[i] = static_cast<uint8_t>(i + 1);
    ASSERT_TRUE(FlashProgramPage(drive_.get(), 0, kMailbox, Tag(), 300, 0x100, page.data()));
    const auto& r = Last();
    EXPECT_EQ(r[16], 0x33);
    EXPECT_EQ(r[17], 0xE5);
    EXPECT_EQ(r[18], 0x02);
    EXPECT_EQ(r[20], 1);
    EXPECT_EQ(r[22], 0x06);
    EXPECT_EQ(protocol::LoadLe16(&r[26]), 256);
    EXPECT_EQ(protocol::LoadLe32(&r[28]), 0x100u);
    EXPECT_EQ(std::memcmp(&r[32], page.data(), 256), 0);
    EXPECT_EQ(r[32 + 256], 0);
    EXPECT_EQ(r[12], 0);
}

TEST_F(Commands, EraseAndStatusRequests)
{
    // The pattern starts at 0x40, so the status comes out as 0x50, which differs from both the
    // 0xEE fill and the 0 left by a failure.
    Capture(4, 1, 0x40);
    ASSERT_TRUE(FlashEraseChip(drive_.get(), 1, kMailbox, Tag()));
    EXPECT_EQ(Last()[12], 1);
    EXPECT_EQ(Last()[18], 0xC7);
    EXPECT_EQ(Last()[16], 0x31);
    EXPECT_EQ(Last()[22], 0x06);
    uint8_t status = 0xEE;
    ASSERT_TRUE(FlashReadStatus(drive_.get(), 1, kMailbox, Tag(), &status));
    EXPECT_EQ(Last()[12], 0);
    EXPECT_EQ(Last()[17], 0x08);
    EXPECT_EQ(Last()[18], 0x05);
    EXPECT_EQ(status, static_cast<uint8_t>(0x40 + 16));

    sim::DriveFaults faults;
    faults.status = 1;
    emulator_->SetFaults(kVolume, faults);
    status = 0xEE;
    EXPECT_FALSE(FlashReadStatus(drive_.get(), 1, kMailbox, Tag(), &status));
    // On failure the status is set to 0, unlike the port detail read further down, which keeps the
    // caller's bytes.
    EXPECT_EQ(status, 0);
}

TEST_F(Commands, PortVolumeAndStatusReads)
{
    Capture(2, 2);
    Capture(3, 2);
    Capture(2, 1);
    // The buffer has the volume detail's 420 bytes. A port detail fills 388 of them, so index 388
    // doubles as the check for writing too far.
    uint8_t detail[420];
    std::memset(detail, 0xEE, sizeof(detail));
    ASSERT_TRUE(ReadPortDetail(drive_.get(), kMailbox, 4, Tag(), detail));
    EXPECT_EQ(Last()[12], 4);
    EXPECT_EQ(Last()[16], 4);
    EXPECT_EQ(detail[0], 0);
    EXPECT_EQ(detail[387], static_cast<uint8_t>(387));
    EXPECT_EQ(detail[388], 0xEE);

    ASSERT_TRUE(ReadVolumeDetail(drive_.get(), kMailbox, 2, Tag(), detail));
    EXPECT_EQ(Last()[12], 2);
    EXPECT_EQ(Last()[16], 2);
    EXPECT_EQ(detail[419], static_cast<uint8_t>(419));

    // One byte more than the 400 of the table, to catch a write past its end.
    uint8_t table[401];
    table[400] = 0xEE;
    ASSERT_TRUE(ReadPortTable(drive_.get(), kMailbox, Tag(), table));
    EXPECT_EQ(table[0], 0);  // answer offset 16
    EXPECT_EQ(table[399], static_cast<uint8_t>(399));
    EXPECT_EQ(table[400], 0xEE);

    uint8_t status[500];
    // Command (1, 1) has no handler from this test, so its answer is not the counting pattern and
    // a known word at offset 160 is checked instead.
    ASSERT_TRUE(ReadControllerStatus(drive_.get(), kMailbox, Tag(), status));
    EXPECT_EQ(protocol::LoadLe32(status + 160), 0x1234u);

    // A failed command leaves the output as it was.
    sim::DriveFaults faults;
    faults.status = 3;
    emulator_->SetFaults(kVolume, faults);
    std::memset(detail, 0xEE, sizeof(detail));
    EXPECT_FALSE(ReadPortDetail(drive_.get(), kMailbox, 1, Tag(), detail));
    EXPECT_EQ(detail[0], 0xEE);
}

TEST_F(Commands, RaidConfigurationOption)
{
    Capture(3, 4);
    uint8_t list[480] = {0x90};
    for (uint8_t option : {1, 2}) {
        SCOPED_TRACE(int(option));
        MailboxKeeper keeper(drive_.get());  // the operation's keeper holds the sector already
        ASSERT_TRUE(keeper.Keep(kMailboxOffset));
        // Cleared after Keep, so that the counts below hold the I/O of SendRaidConfig and not that
        // of the keeper.
        emulator_->ClearIoLog();
        EXPECT_TRUE(SendRaidConfig(drive_.get(), kMailbox, Tag(), list, option));
        EXPECT_EQ(Last()[12], option == 1 ? 1 : 0);
        EXPECT_EQ(Last()[16], 0x90);
        EXPECT_EQ(g_transport.configOptionByte, option);
        EXPECT_EQ(CountIo(kVolume).writes, 1);
        EXPECT_EQ(CountIo(kVolume).reads, 1);  // the sector before the write, never an answer
    }
}

TEST_F(Commands, SettingPassThroughNameAndChipRegister)
{
    Capture(3, 6);
    Capture(2, 3);
    Capture(2, 4);
    // The block goes in from offset 12 without a gap: bytes 0 and 1 land on 12 and 13, and byte 77
    // lands on 89.
    uint8_t block[80] = {3, 4};
    block[76] = 0x00;
    block[77] = 0x10;
    ASSERT_TRUE(SendRaidSetting(drive_.get(), kMailbox, Tag(), block));
    EXPECT_EQ(Last()[12], 3);
    EXPECT_EQ(Last()[13], 4);
    EXPECT_EQ(Last()[89], 0x10);

    // This buffer is used both ways: pass[2] travels at offset 16 + 2, the four arguments at 12 to
    // 15, and on success the answer replaces all 480 bytes.
    uint8_t pass[480] = {};
    pass[2] = 0xD0;
    pass[12] = 0xA0;  // device register: the firmware refuses a task file without it
    ASSERT_TRUE(SendAtaPassThrough(drive_.get(), kMailbox, Tag(), pass, 3, 2, 0, 0xE0));
    EXPECT_EQ(Last()[12], 3);
    EXPECT_EQ(Last()[13], 2);
    EXPECT_EQ(Last()[14], 0);
    EXPECT_EQ(Last()[15], 0xE0);
    EXPECT_EQ(Last()[18], 0xD0);
    EXPECT_EQ(pass[0], 0);  // overwritten with answer data from offset 16
    EXPECT_EQ(pass[479], static_cast<uint8_t>(479));

    char name[32] = "Backup";
    ASSERT_TRUE(WriteVolumeName(drive_.get(), kMailbox, Tag(), 2, 1, name));
    EXPECT_EQ(Last()[12], 2);
    EXPECT_EQ(Last()[13], 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&Last()[16])), "Backup");

    // The register value comes back in answer byte 13, the second data byte, so the counting
    // handler would not do here.
    emulator_->RegisterHandler(1, 4, [this](sim::CommandContext& ctx) {
        requests_.emplace_back(ctx.request, ctx.request + 512);
        ctx.answer[13] = 1;
    });
    // ReadChipTypeRegister gets a controller index and no mailbox sector, so the table entry for
    // index 0 is filled in first.
    g_transport.mailboxTable.entries[0].mailboxLba = kMailbox;
    EXPECT_EQ(ReadChipTypeRegister(0, drive_.get()), 1);
    EXPECT_EQ(Last()[12], 0);
    EXPECT_EQ(Last()[13], 0);
    EXPECT_EQ(protocol::LoadLe16(&Last()[14]), 0xFCD7);
    // 127 stands for "no value": it comes back for an index outside 0 to 3 and, below, for a
    // command that fails.
    EXPECT_EQ(ReadChipTypeRegister(4, drive_.get()), 127);
    EXPECT_EQ(ReadChipTypeRegister(-1, drive_.get()), 127);
    sim::DriveFaults faults;
    faults.status = 2;
    emulator_->SetFaults(kVolume, faults);
    EXPECT_EQ(ReadChipTypeRegister(0, drive_.get()), 127);
}

TEST_F(Commands, UnknownCommandFails)
{
    // The test registers nothing for (7, 7), and the exchange must report that as a failure.
    const uint8_t command[2] = {7, 7};
    uint8_t answer[512];
    EXPECT_FALSE(ExchangeCommand(drive_.get(), kMailboxOffset, Tag(), command, 2, answer, 512));
}

}  // namespace
