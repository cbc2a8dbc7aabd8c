// The mailbox sector belongs to the disk: whatever the manager does through it, the sector's
// content as every other reader of the disk sees it is the same afterwards. A pattern is put
// into every candidate mailbox sector of every host drive, each flow runs once without faults
// and then once for every sector I/O step it makes with that one step failing, and the pattern
// is checked byte for byte after each run.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <ostream>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/poll_check.h"
#include "platform/clock.h"
#include "platform/drive.h"
#include "sim/emulator.h"
#include "sim/operations.h"
#include "sim/sim_drive_provider.h"
#include "tests/support/firmware_image.h"
#include "tests/transport/failing_transfers.h"
#include "transport/transport.h"
#include "tests/support/board_check.h"

namespace {

// Counts every sector transfer and fails the one whose number is armed.
struct StepFaults {
    int64_t failAt = -1;
    int64_t steps = 0;
    bool Next() { return steps++ == failAt; }
};

// The demo's controllers and drives (drive 1 GPT, mailbox 33; drive 2 MBR at 63, mailbox 62;
// drive 3 blank, mailbox 39) with plain disks on drives 0 (MBR at 2048) and 4 (GPT), and a
// second free disk on controller 1.
sim::HostDrive PlainDisk(const char* model, const char* serial, sim::PartitionLayout layout)
{
    sim::HostDrive d;
    d.kind = sim::HostDriveKind::PlainDisk;
    d.sectors = 2097152;
    d.model = model;
    d.serial = serial;
    d.partition = layout;
    return d;
}

sim::Scenario World()
{
    sim::Scenario s = sim::DefaultDemoScenario();
    s.drives[0] = PlainDisk("Plain System Disk", "PSD0001", {sim::PartitionKind::Mbr, 2048});
    s.drives[4] = PlainDisk("Plain Data Disk", "PDD0001", {sim::PartitionKind::Gpt, 34});
    sim::FlashSettings flash;
    flash.eraseBusyMs = 0;
    flash.programBusyMs = 0;
    sim::SetFlashSettings(s.controllers[0], flash);
    // A second free disk on controller 1 for a new volume; the host keeps its drives after the
    // configuration (only the firmware's side changes here).
    sim::Port& extra = s.controllers[1].ports[3];
    extra = s.controllers[1].ports[2];
    extra.hostPort = 3;
    extra.disk.serial += "X";
    sim::SetReconfigureDelayMs(s.controllers[1], 3600u * 1000u);
    return s;
}

constexpr int kDrives = 5;
// Where a mailbox sector may be found: the layouts' own and the fallback of an unreadable table.
constexpr uint64_t kCandidateLbas[] = {33, 39, 62};

std::array<uint8_t, 512> Pattern(int drive, uint64_t lba)
{
    std::array<uint8_t, 512> p{};
    for (size_t i = 0; i < p.size(); ++i)
        p[i] = static_cast<uint8_t>((drive * 31 + lba * 7 + i * 13) ^ 0xC3);
    return p;
}

int DriveOf(int controller)
{
    return platform::ParsePhysicalDrivePath(g_transport.mailboxTable.entries[controller].devicePath);
}

struct Flow {
    const char* name;
    std::function<void(sim::Emulator&)> prepare;  // runs without faults
    std::function<bool(sim::Emulator&)> run;      // runs with the armed step; true when it worked
    bool works = true;                            // what `run` gives without a failing step
};

void PrintTo(const Flow& flow, std::ostream* os) { *os << flow.name; }

bool Scan(sim::Emulator&) { return EnumerateControllers(nullptr) == 2; }

// True when every poll answered (a poll without events reports false).
bool PollAll(sim::Emulator&)
{
    bool answered = true;
    for (uint32_t c = 0; c < g_transport.controllerCount; ++c) {
        uint8_t report[2];
        HW_MONITOR_INFO monitor;
        std::memset(&monitor, 0xEE, sizeof(monitor));  // written only when the status was read
        (void)PollControllerStatus(static_cast<int>(c), report, &monitor, StoredBoardCheck(static_cast<int>(c)));
        answered = answered && reinterpret_cast<const uint8_t*>(&monitor)[0] != 0xEE;
    }
    return answered;
}

void ScanAndPoll(sim::Emulator& e)
{
    (void)Scan(e);
    (void)PollAll(e);
}

// A poll of controller 0 after `faults` were set on its drive (or its channel was lost).
Flow PollRecovery(const char* name, sim::DriveFaults faults, bool loseChannel, bool works)
{
    return {name, ScanAndPoll,
            [faults, loseChannel](sim::Emulator& e) {
                const int drive = DriveOf(0);
                if (loseChannel)
                    e.LoseChannel(drive);
                e.SetFaults(drive, faults);
                const bool answered = PollAll(e);
                e.ClearFaults();
                return answered;
            },
            works};
}

bool Flash(sim::Emulator&)
{
    std::vector<uint8_t> image = testsupport::FirmwareImage(600);
    return UpdateFirmware(0, 1, static_cast<int>(image.size()), image.data(), DiscoveredBoard(0)).code == kFirmwareOk;
}

// A RAID 0 over the free disks on ports 2 and 3 of controller 1, with a password: its
// configuration list carries the password field.
RAID_VOLUME StripeOnController1()
{
    RAID_VOLUME v = {};
    v.nRaidLevel = 0;
    v.nSize = 2000;
    v.nMemberCount = 2;
    for (int k = 0; k < 2; ++k) {
        v.nMemberPort[k] = static_cast<uint8_t>(2 + k);
        v.nMemberSize[k] = 1000;
    }
    std::memcpy(v.szRaidPassword, "Pw#12345", 8);
    return v;
}

std::vector<Flow> Flows()
{
    sim::DriveFaults wrongTag;
    wrongTag.wrongTag = true;
    sim::DriveFaults status5;
    status5.status = 5;
    sim::DriveFaults late;
    late.answerAfterReads = 5;  // later than the three tries' reads (one before each write, one after)
    sim::DriveFaults lateOnce;
    lateOnce.answerAfterReads = 1;
    return {
        {"FirstScan", nullptr, Scan},
        {"StatusPoll", Scan, PollAll},
        {"PollWithEventsAcknowledged", Scan,
         [](sim::Emulator& e) {
             e.ModifyScenario([](sim::Scenario& s) { s.controllers[0].eventBytes[5] = 1; });
             uint8_t report[2];
             return PollControllerStatus(0, report, nullptr, StoredBoardCheck(0));  // true: the events were acknowledged
         }},
        {"ForcedRescanAfterPoll", ScanAndPoll,
         [](sim::Emulator& e) {
             (void)SetForceRescan(1);
             return DetectConfigurationChange() && Scan(e);
         }},
        {"ChangeDetectionAndLaterScan", ScanAndPoll,
         [](sim::Emulator& e) {
             return !DetectConfigurationChange() && Scan(e);
         }},
        {"BootSectors", ScanAndPoll,
         [](sim::Emulator&) {
             BOOT_SECTOR_ENTRY entries[kMaxBootSectorEntries];
             bool found = true;
             for (int c = 0; c < 2; ++c)
                 found = ReadControllerBootSectors(c, entries) > 0 && found;
             return found;
         }},
        PollRecovery("PollRecoveryChannelLost", {}, true, true),
        PollRecovery("PollRecoveryWrongTag", wrongTag, false, false),
        PollRecovery("PollRecoveryStatus5", status5, false, false),
        PollRecovery("PollRecoveryLateAnswer", late, false, false),
        PollRecovery("PollLateAnswerOnce", lateOnce, false, true),
        {"ControllerReads", ScanAndPoll,
         [](sim::Emulator&) {
             KRC5X_CONTROLLER_INFO info;
             HW_MONITOR_INFO monitor;
             SMART_ATTRIBUTE smart[kSmartAttributes];
             CONTROLLER_PROPERTIES properties;
             return ReadControllerInfo(0, &info) && ReadHwMonitor(1, &monitor) && ReadPortSmart(0, 1, smart)
                 && ReadControllerProperties(1, &properties) && GetRebuildPercent(0, 0) >= 0
                 && SetRebuildPriority(0, 0, 1, DiscoveredBoard(0)) == ops::SendResult::Sent;
         }},
        {"Configuration", ScanAndPoll,
         [](sim::Emulator& e) {
             const RAID_VOLUME stripe = StripeOnController1();
             return ConfigureRaid(1, 1, &stripe, 0, nullptr, kConfigModeCreate, DiscoveredBoard(1)) == ops::SendResult::Sent
                 && e.GetScenario().controllers[1].volumes[1].inUse == 1;
         }},
        {"FirmwareUpdate", ScanAndPoll, Flash},
        {"FirmwareUpdateRecovery", ScanAndPoll,
         [](sim::Emulator& e) {
             e.LoseChannel(DriveOf(0));
             return Flash(e);
         }},
        {"LocateLedAndBuzzer", ScanAndPoll,
         [](sim::Emulator&) {
             const uint8_t ports[] = {1, 3};
             const RecordCheck any = [](const KRC5X_CONTROLLER_INFO&, const CONTROLLER_PROPERTIES&) { return true; };
             SavedLeds saved;
             return LightLocateLeds(0, ports, 2, any, &saved) == ops::SendResult::Sent &&
                    RestoreLeds(0, saved, any) == ops::SendResult::Sent && MuteBuzzer(0, any) == ops::SendResult::Sent &&
                    MuteBuzzer(1, any) == ops::SendResult::Sent;
         }},
    };
}

class MailboxContent : public ::testing::TestWithParam<Flow> {
protected:
    void TearDown() override
    {
        platform::SetDriveProvider(nullptr);
        ResetTransportState();
    }

    // A fresh world with the patterns in place; the flow's preparation has run.
    void Start(const Flow& flow)
    {
        ResetTransportState();
        time_.reset();  // the clock it replaced comes back before the next one is installed
        time_ = std::make_unique<platform::ScopedVirtualTime>();
        emulator_ = std::make_shared<sim::Emulator>(World());
        emulator_->SetIoLogEnabled(false);
        for (int d = 0; d < kDrives; ++d) {
            for (uint64_t lba : kCandidateLbas) {
                const auto pattern = Pattern(d, lba);
                emulator_->PokeSector(d, lba, pattern.data());
            }
        }
        sim::InstallEmulator(emulator_);
        faults_ = std::make_shared<StepFaults>();
        platform::SetDriveProvider(std::make_shared<FailingTransfers>(
            platform::CurrentDriveProvider(), [faults = faults_](bool, const void*, uint32_t) { return faults->Next(); }));
        if (flow.prepare)
            flow.prepare(*emulator_);
    }

    // Runs the flow with step `failAt` failing (-1: none); returns the steps it made.
    int64_t Run(const Flow& flow, int64_t failAt, bool* worked = nullptr)
    {
        faults_->steps = 0;
        faults_->failAt = failAt;
        const bool ok = flow.run(*emulator_);
        if (worked != nullptr)
            *worked = ok;
        faults_->failAt = -1;
        return faults_->steps;
    }

    // Every candidate sector of every drive holds its pattern, as a host read sees it (an answer
    // left pending would show here) and in the disk's store.
    void ExpectPatterns(const std::string& when)
    {
        for (int d = 0; d < kDrives; ++d) {
            for (uint64_t lba : kCandidateLbas) {
                const auto pattern = Pattern(d, lba);
                uint8_t seen[512];
                ASSERT_EQ(emulator_->Read(d, static_cast<int64_t>(lba) * 512, seen, 512), 512);
                EXPECT_EQ(std::memcmp(seen, pattern.data(), 512), 0)
                    << when << ": drive " << d << ", sector " << lba << " as a reader sees it";
                EXPECT_EQ(emulator_->PeekSector(d, lba), pattern)
                    << when << ": drive " << d << ", sector " << lba << " as stored";
            }
        }
    }

    std::unique_ptr<platform::ScopedVirtualTime> time_;
    std::shared_ptr<sim::Emulator> emulator_;
    std::shared_ptr<StepFaults> faults_;
};

TEST_P(MailboxContent, KeptWithoutFaultsAndWithEachStepFailingOnce)
{
    const Flow& flow = GetParam();
    Start(flow);
    bool worked = false;
    const int64_t steps = Run(flow, -1, &worked);
    EXPECT_EQ(worked, flow.works);
    ExpectPatterns("without faults");
    ASSERT_GT(steps, 0);
    RecordProperty("steps", static_cast<int>(steps));
    for (int64_t k = 0; k < steps; ++k) {
        Start(flow);
        (void)Run(flow, k);
        ExpectPatterns("step " + std::to_string(k) + " of " + std::to_string(steps) + " failing");
        if (HasFailure())
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(Flows, MailboxContent, ::testing::ValuesIn(Flows()),
                         [](const ::testing::TestParamInfo<Flow>& flow) { return std::string(flow.param.name); });

}  // namespace
