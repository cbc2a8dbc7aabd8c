// The emulated firmware memory, chip registers, buzzer and LEDs, driven with the typed commands.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/clock.h"
#include "sim/emulator.h"
#include "sim/operations.h"
#include "sim/sim_drive_provider.h"
#include "tests/sim/mailbox_sector.h"
#include "transport/internal/raw_exchange.h"
#include "transport/transport.h"

namespace {

// Opening this drive reaches controller 1, so the tests edit and inspect controllers[1] of the
// scenario.
constexpr int kDrive = 3;  // the demo's free disk of controller 1 (blank, mailbox sector 39)

// Every test gets its own emulator, built from the demo scenario. Typed commands go in through
// drive_, while emulator_ gives a side door to the same state: tests change settings there
// beforehand and read the results back afterwards.
class FlashEmulation : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The transport state is global, so a command tag or mailbox table entry left by another
        // test would carry over. ChipRegisters depends on finding the table empty.
        ResetTransportState();
        emulator_ = std::make_shared<sim::Emulator>(sim::DefaultDemoScenario());
        sim::InstallEmulator(emulator_);
        emulator_->OpenChannel(kDrive);
        char path[128];
        platform::FormatPhysicalDrivePath(kDrive, path);
        drive_ = platform::OpenPhysicalDrive(path);
        // A fatal failure in SetUp makes googletest skip the test body, so the tests use drive_
        // without checking it.
        ASSERT_NE(drive_, nullptr);
        sim::FlashSettings settings;
        // Small banks keep the bounds easy to follow: valid addresses are 0 to 4095. With both
        // busy times at zero, commands can follow each other without moving the clock.
        settings.bankBytes = 4096;
        settings.eraseBusyMs = 0;
        settings.programBusyMs = 0;
        Set(settings);
    }
    void TearDown() override
    {
        platform::CloseDrive(drive_);
        platform::SetDriveProvider(nullptr);
        ResetTransportState();
    }
    // Takes a complete set of settings. A test that changes one field therefore starts from
    // Settings(), otherwise it would lose the bank size and busy times chosen in SetUp.
    void Set(const sim::FlashSettings& settings)
    {
        emulator_->ModifyScenario([&settings](sim::Scenario& s) { sim::SetFlashSettings(s.controllers[1], settings); });
    }
    sim::FlashSettings Settings() const { return sim::GetFlashSettings(emulator_->GetScenario().controllers[1]); }
    uint32_t Tag() const { return g_transport.commandTag; }
    bool Program(uint8_t select, uint32_t address, std::vector<uint8_t> data)
    {
        return FlashProgramPage(drive_, select, kLba, Tag(), static_cast<uint16_t>(data.size()), address, data.data());
    }
    std::vector<uint8_t> Read(uint8_t select, uint32_t address, uint16_t length, bool* ok = nullptr)
    {
        // The 0xEE filler differs from erased flash (0xFF), so bytes that were never filled in
        // cannot pass for an erased bank.
        std::vector<uint8_t> data(length, 0xEE);
        const bool done = FlashRead(drive_, select, kLba, Tag(), length, address, data.data());
        if (ok != nullptr)
            *ok = done;
        return data;
    }
    uint8_t Status(uint8_t select, bool* ok = nullptr)
    {
        uint8_t status = 0xEE;
        const bool done = FlashReadStatus(drive_, select, kLba, Tag(), &status);
        if (ok != nullptr)
            *ok = done;
        return status;
    }

    // Declared first, so the virtual clock exists before the emulator is built and outlives it.
    // Busy periods then end through Advance, not through real waiting.
    platform::ScopedVirtualTime time_;
    std::shared_ptr<sim::Emulator> emulator_;
    platform::Drive* drive_ = nullptr;
};

// Programming only clears bits; an erase sets the whole bank to 0xFF; banks are separate.
TEST_F(FlashEmulation, NorSemantics)
{
    EXPECT_EQ(Read(0, 0, 4), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}));
    ASSERT_TRUE(Program(0, 10, {0xF0, 0x0F}));
    // The second program is ANDed into the first: 0xF0 & 0x3C = 0x30, and 0x0F & 0xFF = 0x0F, so
    // writing 0xFF leaves a byte as it was.
    ASSERT_TRUE(Program(0, 10, {0x3C, 0xFF}));
    EXPECT_EQ(Read(0, 10, 2), (std::vector<uint8_t>{0x30, 0x0F}));
    EXPECT_EQ(Read(1, 10, 2), (std::vector<uint8_t>{0xFF, 0xFF}));
    // A page program wraps within its 256-byte page.
    ASSERT_TRUE(Program(1, 255, {0x11, 0x22}));
    EXPECT_EQ(Read(1, 255, 1), std::vector<uint8_t>{0x11});
    // The second byte would have gone to address 256; it lands at 0, the start of the same page.
    EXPECT_EQ(Read(1, 0, 1), std::vector<uint8_t>{0x22});
    ASSERT_TRUE(FlashEraseChip(drive_, 0, kLba, Tag()));
    EXPECT_EQ(Read(0, 10, 2), (std::vector<uint8_t>{0xFF, 0xFF}));
    EXPECT_EQ(Read(1, 0, 1), std::vector<uint8_t>{0x22});
    // The log holds the number of each erased bank, here a single entry for bank 0.
    EXPECT_EQ(sim::FlashEraseLog(emulator_->GetScenario().controllers[1]), std::vector<uint8_t>{0});
}

TEST_F(FlashEmulation, OutOfRangeRequestsFail)
{
    // The read starts at 4088 and asks for 16 bytes, which runs 8 bytes past the bank's end.
    bool ok = true;
    (void)Read(0, 4096 - 8, 16, &ok);
    EXPECT_FALSE(ok);
    // 4096 is the first address past the bank; it is refused, not wrapped round to 0.
    EXPECT_FALSE(Program(0, 4096, {0}));
    sim::FlashSettings settings = Settings();
    // With a single bank, select 1 has nothing behind it, while select 0 must go on working.
    settings.banks = 1;
    Set(settings);
    EXPECT_FALSE(FlashEraseChip(drive_, 1, kLba, Tag()));
    EXPECT_TRUE(FlashEraseChip(drive_, 0, kLba, Tag()));
}

TEST_F(FlashEmulation, BusyAfterEraseAndProgram)
{
    sim::FlashSettings settings = Settings();
    settings.eraseBusyMs = 500;
    settings.programBusyMs = 20;
    Set(settings);
    ASSERT_TRUE(FlashEraseChip(drive_, 0, kLba, Tag()));
    EXPECT_EQ(Status(0) & 1, 1);
    EXPECT_EQ(Status(1) & 1, 0);  // the other bank is idle
    // A busy bank refuses a program outright; the command is not queued, so the caller has to wait
    // and send it again.
    EXPECT_FALSE(Program(0, 0, {0x00}));
    // Advancing by exactly the configured 500 ms is enough: the bank is ready at the boundary, not
    // one tick later.
    time_.time().Advance(500);
    EXPECT_EQ(Status(0), 0);
    ASSERT_TRUE(Program(0, 0, {0x00}));
    EXPECT_EQ(Status(0) & 1, 1);
    time_.time().Advance(20);
    EXPECT_EQ(Status(0), 0);
}

// A positive count fails that many calls and is then used up, -1 fails without end, and the
// "After" fields let that many calls through first. The order of calls below therefore matters.
TEST_F(FlashEmulation, InjectedFaults)
{
    sim::FlashSettings settings = Settings();
    settings.faults.erase = 1;
    settings.faults.program = 1;
    settings.faults.programAfter = 1;
    settings.faults.read = 1;
    settings.faults.status = -1;
    settings.faults.verify = 1;
    settings.faults.verifyAfter = 1;
    Set(settings);
    EXPECT_FALSE(FlashEraseChip(drive_, 0, kLba, Tag()));
    EXPECT_TRUE(FlashEraseChip(drive_, 0, kLba, Tag()));
    EXPECT_TRUE(Program(0, 0, {0x12}));   // the first program still succeeds ...
    EXPECT_FALSE(Program(0, 1, {0x34}));  // ... the second fails ...
    EXPECT_TRUE(Program(0, 1, {0x34}));   // ... and only that one
    bool ok = true;
    (void)Read(0, 0, 2, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(Read(0, 0, 2, &ok), (std::vector<uint8_t>{0x12, 0x34}));  // verifyAfter lets this one through
    EXPECT_TRUE(ok);
    // The verify fault damages the data while the command still reports success, so only comparing
    // the bytes reveals it. The failed read earlier did not count towards verifyAfter.
    EXPECT_NE(Read(0, 0, 2, &ok), (std::vector<uint8_t>{0x12, 0x34}));  // one bit flipped
    EXPECT_TRUE(ok);
    EXPECT_EQ(Read(0, 0, 2, &ok), (std::vector<uint8_t>{0x12, 0x34}));
    for (int i = 0; i < 3; ++i) {
        // The helper starts from 0xEE, so the 0 shows that a failed status read still overwrites
        // the caller's byte.
        EXPECT_EQ(Status(0, &ok), 0);
        EXPECT_FALSE(ok);
    }
    // Used-up counts are written back to the scenario as 0, while the endless -1 stays.
    const sim::FlashFaults left = Settings().faults;
    EXPECT_EQ(left.erase, 0);
    EXPECT_EQ(left.program, 0);
    EXPECT_EQ(left.status, -1);
}

TEST_F(FlashEmulation, ChipRegisters)
{
    uint8_t value = 0xEE;
    // The argument before the register address picks the direction: 0 reads into value, 1 writes
    // value. A register nobody has set reads as 0.
    ASSERT_TRUE(AccessChipRegister(drive_, kLba, Tag(), 0, 0xFCD7, &value));
    EXPECT_EQ(value, 0);
    emulator_->ModifyScenario([](sim::Scenario& s) { sim::SetChipRegister(s.controllers[1], 0xFCD7, 1); });
    EXPECT_EQ(ReadChipTypeRegister(1, drive_), 127);  // no mailbox table entry for controller 1 yet
    // ReadChipTypeRegister takes its mailbox sector from this table, so the same register that
    // gave 127 a moment ago now gives its real value, 1.
    g_transport.mailboxTable.entries[1].mailboxLba = kLba;
    EXPECT_EQ(ReadChipTypeRegister(1, drive_), 1);
    value = 0x5A;
    ASSERT_TRUE(AccessChipRegister(drive_, kLba, Tag(), 1, 0x1234, &value));
    EXPECT_EQ(sim::GetChipRegister(emulator_->GetScenario().controllers[1], 0x1234), 0x5A);
}

TEST_F(FlashEmulation, BuzzerAndLedsPersistInTheStateFolder)
{
    const uint8_t command[2] = {1, 6};
    uint8_t answer[512];
    // The raw exchange takes a byte offset where the typed commands take a sector number: 39 * 512
    // = 19968.
    ASSERT_TRUE(ExchangeCommand(drive_, 39 * 512, Tag(), command, 2, answer, 512));
    // Two command bytes are followed by two blocks of 32, starting at 2 and 34. Entry 1 of each
    // block is filled, at led[3] and led[35]; the answer has no command bytes in front, so its
    // second block starts at 32.
    uint8_t led[66] = {2, 6};
    led[2 + 1] = 4;
    led[2 + 32 + 1] = 0x0A;
    ASSERT_TRUE(ExchangeCommand(drive_, 39 * 512, Tag(), led, sizeof(led), answer, 512));
    EXPECT_EQ(answer[32 + 1], 0x0A);  // the present values come back in the answer's LED block
    const sim::Scenario scenario = emulator_->GetScenario();
    EXPECT_EQ(sim::GetBuzzer(scenario.controllers[1]).muteCount, 1u);
    EXPECT_EQ(sim::GetLeds(scenario.controllers[1]), (sim::LedValues{0, 0x0A, 0, 0, 0, 0}));
    EXPECT_EQ(sim::LedLog(scenario.controllers[1]).size(), 1u);
}

}  // namespace
