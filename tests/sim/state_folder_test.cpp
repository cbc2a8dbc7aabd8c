// The emulator's state folder: first start, persistence, changes made by another process.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/clock.h"
#include "sim/file_util.h"
#include "sim/scenario_json.h"
#include "sim/sector_store.h"
#include "sim/sim_drive_provider.h"
#include "sim/state_changes.h"
#include "tests/support/file_drive.h"
#include "transport/internal/raw_exchange.h"
#include "transport/transport.h"

namespace {

std::string ReadText(const std::string& path)
{
    std::string text;
    return sim::ReadWholeFile(path, text, nullptr) ? text : std::string();
}

TEST(StateFolder, EmptyFolderStartsFromTheDemo)
{
    testsupport::TempFolder folder;
    std::string error;
    auto emulator = sim::EmulatorFromStateFolder(folder.File("state"), &error);
    ASSERT_TRUE(emulator) << error;
    EXPECT_TRUE(std::filesystem::exists(folder.File("state/scenario.json")));
    EXPECT_EQ(ReadText(folder.File("state/generation")), "1\n");
    EXPECT_EQ(sim::ScenarioToJson(emulator->GetScenario()), sim::ScenarioToJson(sim::DefaultDemoScenario()));
    for (const auto& entry : std::filesystem::directory_iterator(folder.File("state")))
        EXPECT_EQ(entry.path().string().find(".tmp."), std::string::npos) << entry.path();
}

TEST(StateFolder, ChangesSurviveARestart)
{
    testsupport::TempFolder folder;
    {
        auto emulator = sim::EmulatorFromStateFolder(folder.path(), nullptr);
        ASSERT_TRUE(emulator);
        emulator->ModifyScenario([](sim::Scenario& s) { s.controllers[1].volumes[0].name = "Kept"; });
        uint8_t data[512];
        std::memset(data, 0x3C, sizeof(data));
        ASSERT_EQ(emulator->Write(1, 100 * 512, data, 512), 512);
    }
    auto again = sim::EmulatorFromStateFolder(folder.path(), nullptr);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->GetScenario().controllers[1].volumes[0].name, "Kept");
    EXPECT_EQ(again->PeekSector(1, 100)[0], 0x3C);
    // Sectors 0 to 2 come from the layout, not from the files.
    EXPECT_EQ(again->PeekSector(1, 0)[510], 0x55);
}

TEST(StateFolder, OnlyChangesAreSavedAndSectorsAtMostOnceASecond)
{
    platform::ScopedVirtualTime time;
    testsupport::TempFolder folder;
    const std::string sectors = folder.File("drive-01.sectors");
    auto storedByte = [&](uint64_t lba) {
        sim::SectorStore store;
        EXPECT_TRUE(store.Load(sectors, nullptr));
        uint8_t data[512];
        store.Read(lba, data);
        return data[0];
    };
    auto emulator = sim::EmulatorFromStateFolder(folder.path(), nullptr);
    ASSERT_TRUE(emulator);
    const std::filesystem::file_time_type scenarioWritten =
        std::filesystem::last_write_time(folder.File("scenario.json"));
    const std::string generation = ReadText(folder.File("generation"));

    // A change that leaves the scenario as it was, and a sector written with what it holds.
    emulator->ModifyScenario([](sim::Scenario&) {});
    const std::array<uint8_t, 512> mbr = emulator->PeekSector(1, 1);
    ASSERT_EQ(emulator->Write(1, 512, mbr.data(), 512), 512);
    EXPECT_EQ(ReadText(folder.File("generation")), generation);
    EXPECT_EQ(std::filesystem::last_write_time(folder.File("scenario.json")), scenarioWritten);

    // Sector writes within a second of the last save wait for the next I/O after it.
    uint8_t data[512];
    std::memset(data, 0x11, sizeof(data));
    ASSERT_EQ(emulator->Write(1, 100 * 512, data, 512), 512);
    EXPECT_EQ(storedByte(100), 0);
    time.time().Advance(999);
    uint8_t read[512];
    ASSERT_EQ(emulator->Read(1, 100 * 512, read, 512), 512);
    EXPECT_EQ(storedByte(100), 0);
    time.time().Advance(1);
    ASSERT_EQ(emulator->Read(1, 100 * 512, read, 512), 512);
    EXPECT_EQ(storedByte(100), 0x11);
    EXPECT_NE(ReadText(folder.File("generation")), generation);  // other processes see it

    // A later write goes out with an explicit save, and the last one when the emulator ends.
    std::memset(data, 0x22, sizeof(data));
    ASSERT_EQ(emulator->Write(1, 101 * 512, data, 512), 512);
    EXPECT_EQ(storedByte(101), 0);
    ASSERT_TRUE(emulator->SaveState(nullptr));
    EXPECT_EQ(storedByte(101), 0x22);
    std::memset(data, 0x33, sizeof(data));
    ASSERT_EQ(emulator->Write(1, 102 * 512, data, 512), 512);
    emulator.reset();
    EXPECT_EQ(storedByte(102), 0x33);
}

TEST(StateFolder, AnotherProcessChangesTheState)
{
    testsupport::TempFolder folder;
    auto emulator = sim::EmulatorFromStateFolder(folder.path(), nullptr);
    ASSERT_TRUE(emulator);
    sim::InstallEmulator(emulator);
    emulator->OpenChannel(1);

    // The control tool: new scenario, then a higher generation.
    sim::Scenario changed = sim::DefaultDemoScenario();
    changed.controllers[0].monitor.temperatureC = 77;
    changed.controllers[0].eventBytes[0] = 0x01;
    ASSERT_TRUE(sim::SaveScenarioFile(folder.File("scenario.json"), changed, nullptr));
    EXPECT_EQ(emulator->GetScenario().controllers[0].monitor.temperatureC, 41);  // not yet noticed
    {
        std::ofstream generation(folder.File("generation"));
        generation << "57\n";
    }
    char path[128];
    platform::FormatPhysicalDrivePath(1, path);
    platform::Drive* drive = platform::OpenPhysicalDrive(path);  // every open looks at the folder
    ASSERT_NE(drive, nullptr);
    EXPECT_EQ(emulator->GetScenario().controllers[0].monitor.temperatureC, 77);
    EXPECT_TRUE(emulator->ChannelOpen(1));
    EXPECT_FALSE(emulator->ReloadIfChanged());

    // Its own saves raise the generation past the tool's.
    ResetTransportState();
    uint8_t answer[512];
    std::vector<uint8_t> ack = {1, 3};
    ack.resize(12, 0xFF);
    ASSERT_TRUE(ExchangeCommand(drive, 33 * 512, g_transport.commandTag, ack.data(), 12, answer, 512));
    EXPECT_EQ(ReadText(folder.File("generation")), "58\n");
    sim::Scenario saved;
    ASSERT_TRUE(sim::LoadScenarioFile(folder.File("scenario.json"), saved, nullptr));
    EXPECT_EQ(saved.controllers[0].eventBytes[0], 0);
    platform::CloseDrive(drive);
    platform::SetDriveProvider(nullptr);
    ResetTransportState();
}

TEST(StateFolder, ReplacedScenarioIsNoticedWithoutANewGeneration)
{
    testsupport::TempFolder folder;
    auto emulator = sim::EmulatorFromStateFolder(folder.path(), nullptr);
    ASSERT_TRUE(emulator);
    EXPECT_FALSE(emulator->ReloadIfChanged());
    sim::Scenario changed = sim::DefaultDemoScenario();
    changed.drives[5].kind = sim::HostDriveKind::PlainDisk;
    changed.drives[5].sectors = 1 << 20;
    ASSERT_TRUE(sim::SaveScenarioFile(folder.File("scenario.json"), changed, nullptr));
    platform::OpenError error = platform::OpenError::None;
    EXPECT_TRUE(emulator->OpenDrive(5, error));
    EXPECT_FALSE(emulator->ReloadIfChanged());

    // A broken replacement is ignored (the last good state stays) until it changes again.
    {
        std::ofstream scenario(folder.File("scenario.json"));
        scenario << "{ broken";
    }
    EXPECT_FALSE(emulator->ReloadIfChanged());
    EXPECT_TRUE(emulator->OpenDrive(5, error));
}

TEST(StateFolder, FaultsNamedByTheStateTakeEffect)
{
    testsupport::TempFolder folder;
    auto emulator = sim::EmulatorFromStateFolder(folder.path(), nullptr);
    ASSERT_TRUE(emulator);
    emulator->OpenChannel(1);
    sim::Scenario changed = emulator->GetScenario();
    sim::DriveFaults faults;
    faults.loseChannel = true;
    faults.doesNotOpen = true;
    faults.openError = platform::OpenError::AccessDenied;
    changed.drives[1].faults = faults;
    ASSERT_TRUE(sim::SaveScenarioFile(folder.File("scenario.json"), changed, nullptr));
    platform::OpenError error = platform::OpenError::None;
    EXPECT_FALSE(emulator->OpenDrive(1, error));
    EXPECT_EQ(error, platform::OpenError::AccessDenied);
    EXPECT_FALSE(emulator->ChannelOpen(1));
    EXPECT_FALSE(emulator->Faults(1).loseChannel);  // one-shot
    // An unrelated change does not apply them again.
    emulator->ClearFaults();
    emulator->ModifyScenario([](sim::Scenario& s) { s.controllers[0].monitor.temperatureC = 50; });
    EXPECT_TRUE(emulator->OpenDrive(1, error));
}

TEST(StateFolder, BrokenStateIsReportedAndKept)
{
    testsupport::TempFolder folder;
    {
        std::ofstream scenario(folder.File("scenario.json"));
        scenario << "{\"controllers\": 5}";
    }
    std::string error;
    EXPECT_FALSE(sim::EmulatorFromStateFolder(folder.path(), &error));
    EXPECT_NE(error.find("controllers"), std::string::npos) << error;
    EXPECT_NE(error.find("--reset"), std::string::npos) << error;
    EXPECT_EQ(ReadText(folder.File("scenario.json")), "{\"controllers\": 5}");
}

// A generation that is not a number is refused by the emulator, the control tool's reader and
// its changes alike, with the reason and the way out; nothing is rewritten.
TEST(StateFolder, GenerationThatIsNotANumberIsRefused)
{
    for (const char* text : {"abc\n", "", "12x\n", "-3\n", "99999999999999999999\n"}) {
        SCOPED_TRACE(text);
        testsupport::TempFolder folder;
        ASSERT_TRUE(sim::SaveScenarioFile(folder.File("scenario.json"), sim::DefaultDemoScenario(), nullptr));
        {
            std::ofstream generation(folder.File("generation"));
            generation << text;
        }
        const std::string scenario = ReadText(folder.File("scenario.json"));
        std::string error;
        EXPECT_FALSE(sim::EmulatorFromStateFolder(folder.path(), &error));
        EXPECT_NE(error.find("generation is not a number"), std::string::npos) << error;
        EXPECT_NE(error.find("scripts/run-demo.sh --reset"), std::string::npos) << error;
        sim::Scenario loaded;
        error.clear();
        EXPECT_FALSE(sim::LoadStateFolder(folder.path(), loaded, &error));
        EXPECT_NE(error.find("--reset"), std::string::npos) << error;
        error.clear();
        EXPECT_FALSE(sim::ChangeStateFolder(folder.path(), [](sim::Scenario&, std::string*) { return true; }, &error));
        EXPECT_NE(error.find("generation is not a number"), std::string::npos) << error;
        EXPECT_EQ(ReadText(folder.File("generation")), text);
        EXPECT_EQ(ReadText(folder.File("scenario.json")), scenario);
    }
    testsupport::TempFolder folder;
    ASSERT_TRUE(sim::SaveScenarioFile(folder.File("scenario.json"), sim::DefaultDemoScenario(), nullptr));
    {
        std::ofstream generation(folder.File("generation"));
        generation << " 41 \n";
    }
    std::string error;
    EXPECT_TRUE(sim::ChangeStateFolder(folder.path(), [](sim::Scenario&, std::string*) { return true; }, &error)) << error;
    EXPECT_EQ(ReadText(folder.File("generation")), "42\n");
}

TEST(StateFolder, InstallFromEnvironment)
{
    testsupport::TempFolder folder;
    ::unsetenv(sim::kSimStateEnvironmentVariable);
    EXPECT_FALSE(sim::InstallFromEnvironment());
    ::setenv(sim::kSimStateEnvironmentVariable, folder.path().c_str(), 1);
    auto emulator = sim::InstallFromEnvironment();
    ::unsetenv(sim::kSimStateEnvironmentVariable);
    ASSERT_TRUE(emulator);
    char path[128];
    platform::FormatPhysicalDrivePath(1, path);
    platform::Drive* drive = platform::OpenPhysicalDrive(path);
    ASSERT_NE(drive, nullptr);
    // A manager's emulator keeps no I/O log: nothing reads it, and it would grow with every scan.
    uint8_t sector[512];
    EXPECT_EQ(drive->ReadAt(0, sector, sizeof(sector)), static_cast<int64_t>(sizeof(sector)));
    EXPECT_TRUE(emulator->IoLog().empty());
    platform::CloseDrive(drive);
    platform::SetDriveProvider(nullptr);
}

}  // namespace

namespace {

int Count(const sim::Scenario& scenario, const char* key)
{
    const nlohmann::json& extra = scenario.controllers[0].extra;
    return extra.contains(key) ? extra.at(key).get<int>() : 0;
}

void CountOne(sim::Scenario& scenario, const char* key)
{
    scenario.controllers[0].extra[key] = Count(scenario, key) + 1;
}

}  // namespace

// The control tool's read-change-write of the folder and the running emulator's own changes, host
// I/O and saves, at once from two threads: every change reported as made is in the folder at the
// end, the tool's and the emulator's alike.
TEST(StateFolder, ChangesOfTheToolAndOfTheRunningEmulatorAreAllKept)
{
    testsupport::TempFolder folder;
    auto emulator = sim::EmulatorFromStateFolder(folder.path(), nullptr);
    ASSERT_TRUE(emulator);
    constexpr int kRounds = 100;
    std::atomic<bool> toolDone{false};
    int made = 0;
    std::string toolError;
    std::thread tool([&] {
        for (int i = 0; i < kRounds; ++i) {
            std::string error;
            if (sim::ChangeStateFolder(folder.path(), [](sim::Scenario& s, std::string*) {
                    CountOne(s, "tool");
                    return true;
                }, &error))
                ++made;
            else
                toolError = error;
        }
        toolDone = true;
    });
    int own = 0;
    uint8_t data[512] = {};
    while (!toolDone || own < kRounds) {
        emulator->ModifyScenario([](sim::Scenario& s) { CountOne(s, "emulator"); });
        ++own;
        data[0] = static_cast<uint8_t>(own);
        EXPECT_EQ(emulator->Write(1, 200 * 512, data, 512), 512);
        EXPECT_EQ(emulator->Read(1, 200 * 512, data, 512), 512);
    }
    tool.join();
    EXPECT_EQ(made, kRounds) << toolError;
    (void)emulator->ReloadIfChanged();
    EXPECT_EQ(Count(emulator->GetScenario(), "tool"), made);
    EXPECT_EQ(Count(emulator->GetScenario(), "emulator"), own);
    emulator.reset();
    sim::Scenario saved;
    ASSERT_TRUE(sim::LoadStateFolder(folder.path(), saved, nullptr));
    EXPECT_EQ(Count(saved, "tool"), made);
    EXPECT_EQ(Count(saved, "emulator"), own);
}

// The control tool as a process of its own, setting disk error bits again and again while the
// emulator changes and saves its state: each run that exits with 0 finds its change in the folder.
TEST(StateFolder, ControlToolChangesAreKeptWhileTheEmulatorSaves)
{
    testsupport::TempFolder folder;
    auto emulator = sim::EmulatorFromStateFolder(folder.path(), nullptr);
    ASSERT_TRUE(emulator);
    constexpr int kRuns = 12;
    std::atomic<int> run{0};
    std::atomic<int> lost{-1};
    std::atomic<bool> failed{false};
    std::thread tool([&] {
        for (int i = 1; i <= kRuns; ++i) {
            if (!testsupport::RunCommand(std::string(QUILLON_KRCSIM) + " --state '" + folder.path() + "' errors 1 2 " +
                                         std::to_string(i))) {
                failed = true;
                break;
            }
            sim::Scenario now;
            if (!sim::LoadStateFolder(folder.path(), now, nullptr) ||
                now.controllers[1].ports[2].disk.errorBits < static_cast<uint16_t>(i))
                lost = i;
            run = i;
        }
        run = kRuns + 1;
    });
    // Between its turns the emulator does other work, as it does between a manager's requests.
    while (run <= kRuns) {
        emulator->ModifyScenario([](sim::Scenario& s) { CountOne(s, "emulator"); });
        EXPECT_FALSE(sim::DescribeScenario(emulator->GetScenario()).empty());
    }
    tool.join();
    EXPECT_FALSE(failed);
    EXPECT_EQ(lost, -1);
    (void)emulator->ReloadIfChanged();
    EXPECT_EQ(emulator->GetScenario().controllers[1].ports[2].disk.errorBits, kRuns);
}

// While another holder keeps the folder locked, the tool's change is refused with the reason after
// its bounded wait and the folder is left as it was; the emulator writes nothing meanwhile and saves
// its change at its first turn after the lock is free. A FIFO in the lock's place is refused at once.
TEST(StateFolder, LockedFolderRefusesTheChangeAndKeepsTheEmulatorsForLater)
{
    platform::ScopedVirtualTime time;
    testsupport::TempFolder folder;
    auto emulator = sim::EmulatorFromStateFolder(folder.path(), nullptr);
    ASSERT_TRUE(emulator);
    const std::string before = ReadText(folder.File("scenario.json"));
    const std::string generation = ReadText(folder.File("generation"));
    {
        sim::StateFolderLock other;
        std::string error;
        ASSERT_TRUE(other.Take(folder.path(), 0, &error)) << error;
        const uint64_t start = platform::MonotonicMs();
        EXPECT_FALSE(sim::ChangeStateFolder(folder.path(), [](sim::Scenario& s, std::string*) {
            CountOne(s, "tool");
            return true;
        }, &error));
        EXPECT_NE(error.find("locked"), std::string::npos) << error;
        EXPECT_GE(platform::MonotonicMs() - start, sim::kStateFolderLockWaitMs);
        emulator->ModifyScenario([](sim::Scenario& s) { CountOne(s, "emulator"); });
        EXPECT_TRUE(ReadText(folder.File("scenario.json")) == before) << "scenario.json was written over";
        EXPECT_EQ(ReadText(folder.File("generation")), generation);
    }
    uint8_t data[512] = {};
    EXPECT_EQ(emulator->Read(1, 0, data, 512), 512);
    sim::Scenario saved;
    ASSERT_TRUE(sim::LoadStateFolder(folder.path(), saved, nullptr));
    EXPECT_EQ(Count(saved, "emulator"), 1);
    EXPECT_EQ(Count(saved, "tool"), 0);

    testsupport::TempFolder fifoFolder;
    ASSERT_EQ(::mkfifo(fifoFolder.File(sim::kStateFolderLockFile).c_str(), 0600), 0);
    std::string error;
    EXPECT_FALSE(sim::ChangeStateFolder(fifoFolder.path(), [](sim::Scenario&, std::string*) { return true; }, &error));
    EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
}

namespace {

// The control tool says what the running system holds a host drive for; a manager's open of the
// drive reports it (through the state folder, as a second process would see it), and "none"
// releases the drive.
TEST(StateFolderUse, HeldDrivesFromTheControlTool)
{
    testsupport::TempFolder folder;
    std::string error;
    auto emulator = sim::EmulatorFromStateFolder(folder.path(), &error);
    ASSERT_NE(emulator, nullptr) << error;
    const std::string tool = std::string(QUILLON_KRCSIM) + " --state '" + folder.path() + "' ";
    sim::SimDriveProvider provider(emulator);
    auto useAtOpen = [&provider](int drive) {
        platform::OpenError reason = platform::OpenError::None;
        std::unique_ptr<platform::Drive> handle = provider.Open(drive, reason);
        EXPECT_NE(handle, nullptr);
        return handle ? handle->SystemUse() : platform::DiskUse{};
    };
    ASSERT_TRUE(testsupport::RunCommand(tool + "hold 1 raid whole"));
    ASSERT_TRUE(testsupport::RunCommand(tool + "hold 1 swap"));
    ASSERT_TRUE(testsupport::RunCommand(tool + "hold 2 lvm"));
    platform::DiskUse use = useAtOpen(1);
    EXPECT_EQ(use.Describe(), "RAID member / swap");
    EXPECT_TRUE(use.wholeDisk);
    use = useAtOpen(2);
    EXPECT_EQ(use.Describe(), "LVM");
    EXPECT_FALSE(use.wholeDisk);
    EXPECT_FALSE(useAtOpen(0).Held());
    sim::Scenario saved;
    ASSERT_TRUE(sim::LoadStateFolder(folder.path(), saved, &error)) << error;
    EXPECT_TRUE(saved.drives[1].systemUse.raidMember && saved.drives[1].systemUse.swap);

    ASSERT_TRUE(testsupport::RunCommand(tool + "hold 1 none"));
    EXPECT_FALSE(useAtOpen(1).Held());
    EXPECT_FALSE(useAtOpen(1).wholeDisk);
    for (const char* bad : {"hold 1 spinning", "hold 16 mounted", "hold 9 mounted", "hold 1 mounted partly"})
        EXPECT_FALSE(testsupport::RunCommand(tool + bad + " 2>/dev/null")) << bad;
}

}  // namespace

namespace {

// The control tool's "show" names each controller's serial and the number the manager gives it
// at its start, which follows the host drives the manager finds it on, not the state's order; a
// controller whose only drive the system holds whole is not found. Showing changes nothing.
TEST(ControlTool, ShowNamesSerialsAndTheManagersNumbers)
{
    testsupport::TempFolder folder;
    std::string error;
    // Controller 1's volume comes first among the host drives.
    ASSERT_TRUE(sim::ChangeStateFolder(folder.path(), [](sim::Scenario& s, std::string*) {
        std::swap(s.drives[1], s.drives[3]);
        return true;
    }, &error)) << error;
    const std::string tool = std::string(QUILLON_KRCSIM) + " --state '" + folder.path() + "' ";
    const std::string scenarioBefore = ReadText(folder.File("scenario.json"));
    const std::string generationBefore = ReadText(folder.File("generation"));
    std::string out;
    ASSERT_TRUE(testsupport::RunCommand(tool + "show", &out)) << out;
    EXPECT_NE(out.find("controller 0: KRC5X-R5 RAID Controller 2.3.07, serial 12648430, the manager's controller 2 at "
                       "its start,"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("controller 1: KRC5X-R1 RAID Controller 2.3.07, serial 12245589, the manager's controller 1 at "
                       "its start,"),
              std::string::npos)
        << out;
    EXPECT_EQ(ReadText(folder.File("scenario.json")), scenarioBefore);
    EXPECT_EQ(ReadText(folder.File("generation")), generationBefore);

    // Drive 3 is controller 0's volume now, its only drive.
    ASSERT_TRUE(testsupport::RunCommand(tool + "hold 3 mounted whole"));
    ASSERT_TRUE(testsupport::RunCommand(tool + "show", &out)) << out;
    EXPECT_NE(out.find("serial 12648430, not found by the manager (no drive of it answers),"), std::string::npos) << out;
    EXPECT_NE(out.find("serial 12245589, the manager's controller 1 at its start,"), std::string::npos) << out;
    EXPECT_EQ(out.find("left alone"), std::string::npos) << "the manager's notes are not the tool's: " << out;
}

// A bad argument is named with what it may be, and the state is left as it was.
TEST(ControlTool, BadArgumentsSayWhichAndTheirRange)
{
    testsupport::TempFolder folder;
    ASSERT_NE(sim::EmulatorFromStateFolder(folder.path(), nullptr), nullptr);
    const std::string tool = std::string(QUILLON_KRCSIM) + " --state '" + folder.path() + "' ";
    const std::string before = ReadText(folder.File("scenario.json"));
    const struct {
        const char* arguments;
        const char* said;
    } cases[] = {
        {"pull 0 9", "krcsim: pull: port 9 is outside 0..4, the ports of a controller"},
        {"pull 7 1", "krcsim: pull: controller 7 is outside 0..1, the controllers of the state"},
        {"pull 0", "krcsim: pull: too few arguments"},
        {"pull 0 1 2", "krcsim: pull: too many arguments (\"2\" and on)"},
        {"errors 0 x 1", "krcsim: errors: port \"x\" is not a number in 0..4"},
        {"move 0 1 5", "krcsim: move: port TO 5 is outside 0..4"},
        {"degrade 1 6", "krcsim: degrade: volume slot 6 is outside 0..4"},
        {"settings 0 0 9 0", "krcsim: settings: PRIORITY 9 is outside 0..5"},
        {"hold 16 mounted", "krcsim: hold: host drive 16 is outside 0..15"},
        {"create 0 1 0,8", "krcsim: create: port \"8\" of P,P,... is outside 0..4"},
        {"alarm 0 smoke", "krcsim: alarm: \"smoke\" is none of fan, voltage, temperature"},
        {"alarm 7 fan", "krcsim: alarm: controller 7 is outside 0..1, the controllers of the state"},
        {"finish-rebuild 2 0", "krcsim: finish-rebuild: controller 2 is outside 0..1, the controllers of the state"},
        {"firmware-image 7 /dev/null", "krcsim: firmware-image: controller 7 is outside 0..1, the controllers of"},
        {"firmware-image", "krcsim: firmware-image: too few arguments"},
        {"frobnicate 1", "krcsim: unknown command: frobnicate"},
    };
    for (const auto& c : cases) {
        std::string out;
        EXPECT_EQ(testsupport::CommandStatus(tool + c.arguments, &out), 2) << c.arguments;
        EXPECT_NE(out.find(c.said), std::string::npos) << c.arguments << ": " << out;
        EXPECT_NE(out.find("usage: krcsim"), std::string::npos) << c.arguments << ": " << out;
        EXPECT_EQ(out.find("unknown command or bad arguments"), std::string::npos) << c.arguments << ": " << out;
    }
    // A change the state refuses is no bad argument: its reason, no usage, status 1.
    std::string refused;
    EXPECT_EQ(testsupport::CommandStatus(tool + "finish-rebuild 0 0", &refused), 1);
    EXPECT_NE(refused.find("krcsim: finish-rebuild: volume 0 is not rebuilding"), std::string::npos) << refused;
    EXPECT_EQ(refused.find("usage:"), std::string::npos) << refused;
    // Without a command: "no command" and the usage; asked for the usage, it gives it.
    std::string usage;
    EXPECT_EQ(testsupport::CommandStatus(tool, &usage), 2);
    EXPECT_NE(usage.find("krcsim: no command\nusage: krcsim"), std::string::npos) << usage;
    EXPECT_EQ(testsupport::CommandStatus(std::string(QUILLON_KRCSIM) + " --help", &usage), 0);
    EXPECT_EQ(usage.rfind("usage: krcsim", 0), 0u) << usage;
    // A command's own usage line follows its reason.
    std::string out;
    EXPECT_FALSE(testsupport::RunCommand(tool + "pull 0 9", &out));
    EXPECT_NE(out.find("  pull C P "), std::string::npos) << out;
    EXPECT_EQ(out.find("  insert C P"), std::string::npos) << out;
    EXPECT_EQ(ReadText(folder.File("scenario.json")), before);
}

}  // namespace
