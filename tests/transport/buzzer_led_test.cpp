// Buzzer and locate LEDs through the emulator, and the reboot that is only ever recorded.
#include <gtest/gtest.h>

#include "operations_fixture.h"
#include "platform/system.h"
#include "transport/buzzer_led.h"
#include "transport/system_utils.h"

namespace {

using transporttest::OperationsTest;

class BuzzerLed : public OperationsTest {
protected:
    void SetUp() override
    {
        OperationsTest::SetUp();
        ModifyController([](sim::Controller& c) {
            sim::SetLeds(c, {0x01, 0x02, 0x00, 0x03, 0x00, 0x05});
            sim::SetBuzzer(c, {true, 0});
        });
    }
};

const RecordCheck kAny = [](const KRC5X_CONTROLLER_INFO&, const CONTROLLER_PROPERTIES&) { return true; };

// The mute goes through a drive whose board passes the check; a board that fails it, or no drive
// to reach it, gets nothing.
TEST_F(BuzzerLed, MuteBuzzer)
{
    EXPECT_EQ(MuteBuzzer(0, kAny), ops::SendResult::Sent);
    EXPECT_FALSE(sim::GetBuzzer(Controller()).sounding);
    EXPECT_EQ(sim::GetBuzzer(Controller()).muteCount, 1u);

    ModifyController([](sim::Controller& c) { sim::SetBuzzer(c, {true, 0}); });
    const RecordCheck none = [](const KRC5X_CONTROLLER_INFO&, const CONTROLLER_PROPERTIES&) { return false; };
    EXPECT_EQ(MuteBuzzer(0, none), ops::SendResult::Refused);
    EXPECT_EQ(MuteBuzzer(0, {}), ops::SendResult::Refused);
    EXPECT_TRUE(sim::GetBuzzer(Controller()).sounding);
    EXPECT_EQ(sim::GetBuzzer(Controller()).muteCount, 0u);

    g_transport.mailboxTable.entries[0].mailboxLba = 0;
    emulator_->ClearIoLog();
    EXPECT_EQ(MuteBuzzer(0, kAny), ops::SendResult::Refused);
    EXPECT_TRUE(emulator_->IoLog().empty());
    EXPECT_EQ(MuteBuzzer(4, kAny), ops::SendResult::Refused);
}

// Ports 1 and 3 light up, the rest is left; the restore puts back all six saved values, which the
// light kept for this board alone.
TEST_F(BuzzerLed, LocateOnAndRestore)
{
    const uint8_t ports[] = {1, 3};
    SavedLeds saved;
    ASSERT_EQ(LightLocateLeds(0, ports, 2, kAny, &saved), ops::SendResult::Sent);
    EXPECT_EQ(sim::GetLeds(Controller()), (sim::LedValues{0x01, 0x0A, 0x00, 0x0A, 0x00, 0x05}));
    EXPECT_TRUE(saved.valid);
    ASSERT_EQ(RestoreLeds(0, saved, kAny), ops::SendResult::Sent);
    EXPECT_EQ(sim::GetLeds(Controller()), (sim::LedValues{0x01, 0x02, 0x00, 0x03, 0x00, 0x05}));
    EXPECT_EQ(sim::LedLog(Controller()).size(), 2u);
    EXPECT_EQ(Requests(2, 6), 3);  // read, set, restore
}

TEST_F(BuzzerLed, PortsAboveFiveAreIgnored)
{
    const uint8_t ports[] = {7, 5, 200, 2};
    SavedLeds saved;
    ASSERT_EQ(LightLocateLeds(0, ports, 4, kAny, &saved), ops::SendResult::Sent);
    EXPECT_EQ(sim::GetLeds(Controller()), (sim::LedValues{0x01, 0x02, 0x0A, 0x03, 0x00, 0x0A}));
}

// Without values read by a light there is nothing to restore: no LED is switched off. A board
// whose status fails the check gets nothing at all.
TEST_F(BuzzerLed, RestoreOnlyAfterTheStateWasRead)
{
    EXPECT_EQ(RestoreLeds(0, SavedLeds{}, kAny), ops::SendResult::Failed);
    EXPECT_EQ(Requests(2, 6), 0);

    sim::DriveFaults faults;
    faults.status = 1;
    faults.statusClass = 2;
    faults.statusSub = 6;
    emulator_->SetFaults(kVolume, faults);
    const uint8_t ports[] = {0};
    SavedLeds saved;
    EXPECT_NE(LightLocateLeds(0, ports, 1, kAny, &saved), ops::SendResult::Sent);
    emulator_->ClearFaults();
    emulator_->ClearIoLog();
    EXPECT_FALSE(saved.valid);
    EXPECT_NE(RestoreLeds(0, saved, kAny), ops::SendResult::Sent);
    EXPECT_EQ(Requests(2, 6), 0);
    const RecordCheck refuses = [](const KRC5X_CONTROLLER_INFO&, const CONTROLLER_PROPERTIES&) { return false; };
    EXPECT_EQ(LightLocateLeds(0, ports, 1, refuses, &saved), ops::SendResult::Refused);
    EXPECT_EQ(Requests(2, 6), 0);
    EXPECT_EQ(sim::GetLeds(Controller()), (sim::LedValues{0x01, 0x02, 0x00, 0x03, 0x00, 0x05}));
}

// The reboot offered after a configuration that did not complete: with the recording backend
// (the default in every test) it is counted and nothing else happens.
TEST(RebootRequest, RecordedNeverCarriedOut)
{
    auto rebooter = std::make_shared<platform::RecordingRebooter>();
    platform::SetRebooter(rebooter);
    const platform::RebootResult result = RebootSystem();
    EXPECT_TRUE(result.requested);
    EXPECT_EQ(rebooter->RequestCount(), 1u);
    platform::SetRebooter(nullptr);
}

}  // namespace
