// Requests for one of two twins (one serial number, product, volume name and tag, each with its
// own disks) after the machine moved on since the monitor's last cycle: A's spare disk moved to
// B's free port and an earlier drive went away, so the drive number A was recorded at leads to B.
// Each request goes through the board check it is sent with, as the workers send it.
#include "firmware_fixture.h"

#include <array>
#include <cstring>
#include <tuple>
#include <string>
#include <vector>

#include "DeviceHold.h"
#include "RequestBasis.h"
#include "RequestRunner.h"
#include "VXRaidBlock.h"

namespace {

// What tells the twins apart: their disks, their volumes only, or the disks of one of them only.
enum class ToldBy { Disks, Volumes, OneTwinsDisks };

std::string ToldByText(ToldBy told)
{
    return told == ToldBy::Disks ? "ByDisks" : told == ToldBy::Volumes ? "ByVolumes" : "ByOneTwinsDisks";
}

// The demo world made twins: B (controller 1) is a copy of A (one serial number, product,
// features, volume of one name, tag, level and size over the same ports) with disks of its own
// and no spare, so its port 4 is free; both volumes' drives keep their mailbox at one sector, so
// that a write meant for one that reaches the other lands in its mailbox.
sim::Scenario TwinWorld()
{
    sim::Scenario s = sim::DefaultDemoScenario();
    sim::Controller b = s.controllers[0];
    for (int p = 0; p < 4; ++p)
        b.ports[static_cast<size_t>(p)].disk.serial = "CV2K7B00000" + std::to_string(p + 1);
    b.ports[4] = sim::Port{};
    s.controllers[1] = b;
    s.drives[2].partition = s.drives[1].partition;
    s.drives[3] = sim::HostDrive();
    return s;
}

// The twins told apart by their volumes only: their disks report no serial number, A's volume is
// "Alpha" and B's "Beta".
sim::Scenario VolumeTwinWorld()
{
    sim::Scenario s = TwinWorld();
    for (size_t c = 0; c < 2; ++c)
        for (sim::Port& port : s.controllers[c].ports)
            port.disk.serial.clear();
    s.controllers[0].volumes[0].name = "Alpha";
    s.controllers[1].volumes[0].name = "Beta";
    return s;
}

// The twins of TwinWorld, B's disks reporting no serial number: A is told by its disks, B by not
// being A.
sim::Scenario OneTwinWithSerialsWorld()
{
    sim::Scenario s = TwinWorld();
    for (sim::Port& port : s.controllers[1].ports)
        port.disk.serial.clear();
    return s;
}

sim::Scenario WorldOf(ToldBy told)
{
    switch (told) {
    case ToldBy::Disks:
        return TwinWorld();
    case ToldBy::Volumes:
        return VolumeTwinWorld();
    case ToldBy::OneTwinsDisks:
        return OneTwinWithSerialsWorld();
    }
    return TwinWorld();
}

// A's spare (port 4) moves to B's free port 4, and the system disk (drive 0) goes away: every
// drive number a step down, A's recorded drive now B's.
bool SpareMovesAndDrivesRenumber(sim::Scenario& s, std::string* error)
{
    const sim::Disk spare = s.controllers[0].ports[4].disk;
    return sim::PullDisk(s, 0, 4, error) && sim::InsertDisk(s, 1, 4, &spare, error) &&
           sendtime::EarlierDiskGone()(s, error);
}

enum class TwinRequestKind { Flash, Buzzer, Leds, Settings };

using TwinCase = std::tuple<TwinRequestKind, ToldBy>;

std::string TwinRequestKindName(const ::testing::TestParamInfo<TwinCase>& info)
{
    const std::string told = ToldByText(std::get<1>(info.param));
    switch (std::get<0>(info.param)) {
    case TwinRequestKind::Flash:
        return std::string("Flash") + told;
    case TwinRequestKind::Buzzer:
        return std::string("Buzzer") + told;
    case TwinRequestKind::Leds:
        return std::string("Leds") + told;
    case TwinRequestKind::Settings:
        return std::string("Settings") + told;
    }
    return std::string();
}

std::string ToldByName(const ::testing::TestParamInfo<ToldBy>& told) { return ToldByText(told.param); }

class TwinRequest : public FirmwarePagesTest, public ::testing::WithParamInterface<TwinCase> {};
class TwinWorlds : public FirmwarePagesTest, public ::testing::WithParamInterface<ToldBy> {};

TEST_P(TwinRequest, GoesToTheTwinItWasMadeForWhenTheOthersDriveTookItsNumber)
{
    StartEmulator(WorldOf(std::get<1>(GetParam())));
    ASSERT_EQ(g_VXRaidAPI.nControllerCount, 2);
    const ControllersNow shown = g_VXRaidAPI.CopyControllersNow();
    const CONTROLLER_BLOCK a = shown.block(0);
    std::vector<uint8_t> image = ImageFor(0, 1000);
    std::string error;
    ASSERT_TRUE(sim::ApplyChange(*emulator_, SpareMovesAndDrivesRenumber, &error)) << error;

    // The worker's steps once it holds the device: the copy of the boards (the monitor has not
    // seen the change), the board's place, the send with the check.
    const ControllersNow now = g_VXRaidAPI.CopyControllersNow();
    bool answered = false;
    switch (std::get<0>(GetParam())) {
    case TwinRequestKind::Flash: {
        RequestBasis basis = RequestBasis::OfFirmware(0, a.controllerInfo, a.properties, IdentityOfBlock(a));
        basis.SetListedWith(shown.identities(), shown.count());
        ASSERT_EQ(basis.HoldingPlace(now), 0);
        EXPECT_EQ(g_VXRaidAPI.UpdateFirmware(0, a.properties.mode, static_cast<int>(image.size()), image.data(),
                                             basis.SendCheck(now, answered)).code,
                  kFirmwareOk);
        const sim::Scenario after = emulator_->GetScenario();
        EXPECT_FALSE(sim::FlashEraseLog(after.controllers[0]).empty());
        EXPECT_TRUE(sim::FlashEraseLog(after.controllers[1]).empty());
        break;
    }
    case TwinRequestKind::Buzzer: {
        RequestBasis basis = RequestBasis::OfBoard(0, a);
        basis.SetListedWith(shown.identities(), shown.count());
        ASSERT_EQ(basis.HoldingPlace(now), 0);
        EXPECT_EQ(g_VXRaidAPI.MuteBuzzer(0, basis.SendCheck(now, answered)), ops::SendResult::Sent);
        const sim::Scenario after = emulator_->GetScenario();
        EXPECT_EQ(sim::GetBuzzer(after.controllers[0]).muteCount, 1u);
        EXPECT_EQ(sim::GetBuzzer(after.controllers[1]).muteCount, 0u);
        break;
    }
    case TwinRequestKind::Leds: {
        RequestBasis basis = RequestBasis::OfBoard(0, a);
        basis.SetListedWith(shown.identities(), shown.count());
        ASSERT_EQ(basis.HoldingPlace(now), 0);
        const uint8_t ports[] = {1};
        SavedLeds saved;
        EXPECT_EQ(g_VXRaidAPI.LightLocateLeds(0, ports, 1, basis.SendCheck(now, answered), &saved), ops::SendResult::Sent);
        const sim::Scenario after = emulator_->GetScenario();
        EXPECT_FALSE(sim::LedLog(after.controllers[0]).empty());
        EXPECT_TRUE(sim::LedLog(after.controllers[1]).empty());
        break;
    }
    case TwinRequestKind::Settings: {
        RequestBasis basis = RequestBasis::OfVolumeSettings(0, a, 0);
        basis.SetListedWith(shown.identities(), shown.count());
        ASSERT_EQ(basis.HoldingPlace(now), 0);
        VolumeSettings settings;
        settings.setPriority = true;
        settings.rebuildPriority = 5;
        const VolumeSettingsOutcome outcome =
            g_VXRaidAPI.SetCheckedVolumeSettings(0, 0, basis.SendCheck(now, answered), settings);
        EXPECT_EQ(outcome.sent, ops::SendResult::Sent);
        EXPECT_TRUE(outcome.prioritySent);
        const sim::Scenario after = emulator_->GetScenario();
        EXPECT_EQ(after.controllers[0].volumes[0].rebuildPriority, 5);
        EXPECT_EQ(after.controllers[1].volumes[0].rebuildPriority, 0);
        break;
    }
    }
    EXPECT_TRUE(answered) << "the board answered as itself";
}

// A's own record refuses the flash after the same move (its firmware changed since the page was
// shown): nothing is written to either twin, the model is brought to A through the drive A
// answered on (not to B, behind A's recorded drive number), and the refusal says the controllers
// changed, not that A left.
TEST_P(TwinWorlds, ARefusalByTheBoardsOwnRecordBringsTheModelToThatBoard)
{
    StartEmulator(WorldOf(GetParam()));
    ASSERT_EQ(g_VXRaidAPI.nControllerCount, 2);
    const ControllersNow shown = g_VXRaidAPI.CopyControllersNow();
    const CONTROLLER_BLOCK a = shown.block(0);
    RequestBasis basis = RequestBasis::OfFirmware(0, a.controllerInfo, a.properties, IdentityOfBlock(a));
    basis.SetListedWith(shown.identities(), shown.count());
    std::string error;
    ASSERT_TRUE(sim::ApplyChange(
        *emulator_,
        [](sim::Scenario& s, std::string* e) {
            s.controllers[0].firmwareVersion = "9.99";
            return SpareMovesAndDrivesRenumber(s, e);
        },
        &error))
        << error;
    std::vector<uint8_t> image = ImageFor(0, 1000);
    ModelRequestDevice device(g_VXRaidAPI);
    RequestRun run;
    run.send = [&](int place, const RecordCheck& check) {
        return g_VXRaidAPI.UpdateFirmware(place, a.properties.mode, static_cast<int>(image.size()), image.data(), check)
            .sent;
    };
    const RequestOutcome outcome = RunRequest(device, &basis, run);
    EXPECT_TRUE(outcome.refused());
    EXPECT_EQ(outcome.refusal, ControllersChangedText());
    const sim::Scenario after = emulator_->GetScenario();
    EXPECT_TRUE(sim::FlashEraseLog(after.controllers[0]).empty());
    EXPECT_TRUE(sim::FlashEraseLog(after.controllers[1]).empty());
    const ControllersNow now = g_VXRaidAPI.CopyControllersNow();
    ASSERT_EQ(now.count(), 2);
    EXPECT_EQ(basis.BoardPlaceNow(now), 0) << "the model shows A at its place";
    EXPECT_EQ(std::string(now.block(0).properties.version, ::strnlen(now.block(0).properties.version, 32)),
              "9.99");
}

// The monitor's poll of A after the same move reads B through A's drive number: it acknowledges
// nothing there, so B's events stay for B's own poll.
TEST_P(TwinWorlds, ThePollOfATwinAcknowledgesNothingThroughADriveThatLeadsToTheOther)
{
    StartEmulator(WorldOf(GetParam()));
    ASSERT_EQ(g_VXRaidAPI.nControllerCount, 2);
    std::string error;
    ASSERT_TRUE(sim::ApplyChange(*emulator_, SpareMovesAndDrivesRenumber, &error)) << error;
    const std::array<uint8_t, 10> announced = emulator_->GetScenario().controllers[1].eventBytes;
    ASSERT_NE(announced, (std::array<uint8_t, 10>{})) << "the disk B took is announced";
    uint8_t report[2] = {9, 9};
    HW_MONITOR_INFO monitor{};
    EXPECT_FALSE(g_VXRaidAPI.PollControllerStatus(0, report, &monitor));
    EXPECT_EQ(report[0], 0);
    EXPECT_EQ(emulator_->GetScenario().controllers[1].eventBytes, announced);
}

INSTANTIATE_TEST_SUITE_P(EveryKind, TwinRequest,
                         ::testing::Combine(::testing::Values(TwinRequestKind::Flash, TwinRequestKind::Buzzer,
                                                              TwinRequestKind::Leds, TwinRequestKind::Settings),
                                            ::testing::Values(ToldBy::Disks, ToldBy::Volumes,
                                                              ToldBy::OneTwinsDisks)),
                         TwinRequestKindName);
INSTANTIATE_TEST_SUITE_P(EveryWorld, TwinWorlds,
                         ::testing::Values(ToldBy::Disks, ToldBy::Volumes, ToldBy::OneTwinsDisks), ToldByName);

}  // namespace

namespace {

// The demo world's second board made one that nothing but its place tells: serial number 0, disks
// that report no serial number, a volume of neither name nor tag; with `twice`, the first board
// made the same (of the second's product), so that two such boards are listed.
sim::Scenario PlaceOnlyWorld(bool twice)
{
    sim::Scenario s = sim::DefaultDemoScenario();
    for (int c = twice ? 0 : 1; c < 2; ++c) {
        sim::Controller& board = s.controllers[static_cast<size_t>(c)];
        board.serial = 0;
        board.product = s.controllers[1].product;
        for (sim::Port& port : board.ports)
            port.disk.serial.clear();
        for (sim::Volume& volume : board.volumes) {
            volume.name.clear();
            volume.tag.clear();
        }
    }
    return s;
}

// Such a board is reached while it is the only one (a flash goes to it, nowhere else); two of
// them are refused as twins, with what to do, and neither is flashed.
TEST_F(FirmwarePagesTest, ABoardToldByItsPlaceOnlyIsFlashedWhileItIsTheOnlyOne)
{
    for (const bool twice : {false, true}) {
        SCOPED_TRACE(twice ? "two such boards" : "the only such board");
        ResetTransportState();
        StartEmulator(PlaceOnlyWorld(twice));
        ASSERT_EQ(g_VXRaidAPI.nControllerCount, 2);
        const ControllersNow now = g_VXRaidAPI.CopyControllersNow();
        const CONTROLLER_BLOCK board = now.block(1);
        ASSERT_EQ(uint32_t{board.controllerInfo.serialNumber}, 0u);
        RequestBasis basis =
            RequestBasis::OfFirmware(1, board.controllerInfo, board.properties, IdentityOfBlock(board));
        basis.SetListedWith(now.identities(), now.count());
        if (twice) {
            EXPECT_EQ(basis.HoldingPlace(now), -1);
            EXPECT_EQ(basis.RefusalText(now), UntoldBoardsText(0, 1, 0, board.properties.product));
            continue;
        }
        ASSERT_EQ(basis.HoldingPlace(now), 1);
        std::vector<uint8_t> image = ImageFor(1, 1000);
        bool answered = false;
        EXPECT_EQ(g_VXRaidAPI.UpdateFirmware(1, board.properties.mode, static_cast<int>(image.size()), image.data(),
                                             basis.SendCheck(now, answered)).code,
                  kFirmwareOk);
        EXPECT_TRUE(answered);
        const sim::Scenario after = emulator_->GetScenario();
        EXPECT_TRUE(sim::FlashEraseLog(after.controllers[0]).empty());
        EXPECT_FALSE(sim::FlashEraseLog(after.controllers[1]).empty());
    }
}

}  // namespace
