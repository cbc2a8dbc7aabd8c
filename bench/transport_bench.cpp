// The cost of the mailbox channel's own work: one request-answer exchange through the emulator
// in-process (with its sector transfers: an exchange on its own brackets itself with a read and
// a write-back of the mailbox sector), building, protecting and scrambling one request sector,
// and what checking a request against the controller's own record adds to sending it.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "platform/clock.h"
#include "sim/emulator.h"
#include "sim/sim_drive_provider.h"
#include "transport/internal/raw_exchange.h"
#include "transport/protocol_constants.h"
#include "transport/transport.h"

namespace {

void BM_ExchangeStatusThroughEmulator(benchmark::State& state)
{
    ResetTransportState();
    auto emulator = std::make_shared<sim::Emulator>(sim::DefaultDemoScenario());
    emulator->SetIoLogEnabled(false);
    emulator->OpenChannel(1);
    sim::InstallEmulator(emulator);
    char path[128];
    platform::FormatPhysicalDrivePath(1, path);
    platform::Drive* drive = platform::OpenPhysicalDrive(path);
    const int64_t offset = MailboxByteOffset(static_cast<uint32_t>(FindMailboxSector(drive)));
    const uint8_t command[2] = {1, 1};
    uint8_t answer[512];
    // Sector transfers (one pread or pwrite each on the Linux backend) of one exchange on its own
    // (it keeps and writes back the mailbox sector) and of one inside an operation's keeper.
    auto transfers = [&emulator] { return static_cast<double>(emulator->IoLog().size()); };
    emulator->SetIoLogEnabled(true);
    emulator->ClearIoLog();
    (void)ExchangeCommand(drive, offset, g_transport.commandTag, command, 2, answer, sizeof(answer));
    state.counters["io_lone_exchange"] = transfers();
    {
        MailboxKeeper keeper(drive);
        (void)keeper.Keep(offset);
        emulator->ClearIoLog();
        (void)ExchangeCommand(drive, offset, g_transport.commandTag, command, 2, answer, sizeof(answer));
        state.counters["io_exchange_in_operation"] = transfers();
    }
    emulator->SetIoLogEnabled(false);
    for (auto _ : state) {
        const bool ok = ExchangeCommand(drive, offset, g_transport.commandTag, command, 2, answer, sizeof(answer));
        benchmark::DoNotOptimize(ok);
        if (!ok)
            state.SkipWithError("exchange failed");
    }
    platform::CloseDrive(drive);
    platform::SetDriveProvider(nullptr);
}
BENCHMARK(BM_ExchangeStatusThroughEmulator);

void BM_BuildCrcScrambleRequest(benchmark::State& state)
{
    ResetTransportState();
    BuildCrcTable();
    uint8_t command[486] = {2, 3, 1, 2, 0, 0xE0};
    for (size_t i = 6; i < sizeof(command); ++i)
        command[i] = static_cast<uint8_t>(i);
    alignas(4) uint8_t sector[512];
    uint32_t tag = 1;
    for (auto _ : state) {
        BuildRequestSector(tag++, sector, sizeof(sector), command, sizeof(command));
        ScrambleSector(reinterpret_cast<const uint32_t*>(sector), reinterpret_cast<uint32_t*>(sector), 512);
        benchmark::DoNotOptimize(sector);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BuildCrcScrambleRequest);

// What a request costs with its send-time check, in sector transfers of the emulator (counters;
// an exchange inside an operation is io_exchange_in_operation of the benchmark above; every send
// takes a check, there is no send without one to compare with): a configuration (the check reads
// nothing of its own: it takes the record the list is built on), a flash (it takes the status
// block the image checks read and the port table; the image here is refused by those checks right
// after it, so nothing is flashed) and a settings change (the check reads the status block, the
// port table and the volume's slot). The timed loop is the settings change's check read.
void BM_SendTimeCheck(benchmark::State& state)
{
    platform::ScopedVirtualTime time;
    std::shared_ptr<sim::Emulator> emulator;
    const auto fresh = [&emulator] {
        ResetTransportState();
        emulator = std::make_shared<sim::Emulator>(sim::DefaultDemoScenario());
        sim::InstallEmulator(emulator);
        KRC5X_CONTROLLER_INFO found[kMaxControllers] = {};
        (void)EnumerateControllers(found);
        emulator->SetIoLogEnabled(true);
        emulator->ClearIoLog();
    };
    const auto transfers = [&emulator] { return static_cast<double>(emulator->IoLog().size()); };
    const RecordCheck passes = [](const KRC5X_CONTROLLER_INFO& record, const CONTROLLER_PROPERTIES&) {
        return record.serialNumber != 0;
    };

    // A RAID 0 over the second controller's free disk and half of its mirror's first disk.
    RAID_VOLUME volume{};
    volume.nRaidLevel = 0;
    volume.nMemberCount = 2;
    volume.nMemberPort[0] = 2;
    volume.nMemberPort[1] = 0;
    volume.nMemberSlot[1] = 1;
    volume.nMemberSize[0] = volume.nMemberSize[1] = 1000;
    volume.nSize = 2000;
    fresh();
    (void)ConfigureRaid(1, 1, &volume, 0, nullptr, kConfigModeCreate, passes);
    state.counters["io_configure_checked"] = transfers();

    std::vector<uint8_t> image(4096, 0);
    protocol::StoreLe16(image.data(), protocol::kFirmwareHeaderId);
    image[2] = 0x7F;  // another chip version
    image[3] = protocol::kFirmwareHeaderIdByte;
    fresh();
    if (UpdateFirmware(0, 1, static_cast<int>(image.size()), image.data(), passes).code != kFirmwareChipVersion)
        state.SkipWithError("the image was not refused by its chip version");
    state.counters["io_flash_checked"] = transfers();

    fresh();
    (void)SetRebuildPriority(0, 0, 3, passes);
    state.counters["io_setting_checked"] = transfers();

    emulator->SetIoLogEnabled(false);
    for (auto _ : state) {
        const bool holds = CheckVolumeRecord(0, 0, passes);
        benchmark::DoNotOptimize(holds);
        if (!holds)
            state.SkipWithError("the volume's record was not read");
    }
    platform::SetDriveProvider(nullptr);
}
BENCHMARK(BM_SendTimeCheck);

}  // namespace
