// The cost of the mailbox channel's own work: one request-answer exchange through the emulator
// in-process (with its sector transfers: an exchange on its own brackets itself with a read and
// a write-back of the mailbox sector), and building, protecting and scrambling one request sector.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "sim/emulator.h"
#include "sim/sim_drive_provider.h"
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

}  // namespace
