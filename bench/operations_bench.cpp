// Flashing a 64 KiB firmware image into the emulator with zero busy time, under virtual time so
// only the work counts: CPU time per update, and the sector I/Os spent per flashed 256-byte page
// (every exchange is one sector write and one sector read) against the least the flash protocol
// needs.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "tests/support/board_check.h"
#include "tests/support/firmware_image.h"
#include "platform/clock.h"
#include "sim/emulator.h"
#include "sim/operations.h"
#include "sim/sim_drive_provider.h"
#include "transport/codec.h"
#include "transport/firmware.h"
#include "transport/transport.h"

namespace {

constexpr int kDrive = 3;
constexpr size_t kImageBytes = 64 * 1024;

std::vector<uint8_t> Image(const sim::Controller& controller)
{
    return testsupport::FirmwareImage(kImageBytes, controller.chipVersion, controller.featureWord);
}

void BM_FlashImage64KiB(benchmark::State& state)
{
    platform::ScopedVirtualTime time;
    ResetTransportState();
    auto emulator = std::make_shared<sim::Emulator>(sim::DefaultDemoScenario());
    emulator->ModifyScenario([](sim::Scenario& s) {
        sim::FlashSettings settings;
        settings.eraseBusyMs = 0;
        settings.programBusyMs = 0;
        sim::SetFlashSettings(s.controllers[1], settings);
    });
    emulator->SetIoLogEnabled(false);
    sim::InstallEmulator(emulator);
    emulator->OpenChannel(kDrive);
    MAILBOX_ENTRY& entry = g_transport.mailboxTable.entries[0];
    entry.mailboxLba = static_cast<uint32_t>(emulator->MailboxLba(kDrive));
    platform::FormatPhysicalDrivePath(kDrive, entry.devicePath);
    const std::vector<uint8_t> original = Image(emulator->GetScenario().controllers[1]);

    for (auto _ : state) {
        std::vector<uint8_t> image = original;
        const int result = UpdateFirmware(0, 1, static_cast<int>(image.size()), image.data(), AnyBoard()).code;
        if (result != kFirmwareOk) {
            state.SkipWithError("flashing failed");
            break;
        }
    }

    // One more update, counted.
    emulator->SetIoLogEnabled(true);
    emulator->ClearIoLog();
    std::vector<uint8_t> image = original;
    (void)UpdateFirmware(0, 1, static_cast<int>(image.size()), image.data(), AnyBoard()).code;
    const double pages = static_cast<double>(kImageBytes) / 256.0;
    const double ios = static_cast<double>(emulator->IoLog().size());
    state.counters["sector_ios_per_page"] = ios / pages;
    // The least: one program exchange per page and read-backs of 464 bytes (the most a read
    // carries), without any status poll.
    state.counters["least_sector_ios_per_page"] = 2.0 + 2.0 * 256.0 / 464.0;
    state.counters["pages"] = pages;
    platform::SetDriveProvider(nullptr);
    ResetTransportState();
}
BENCHMARK(BM_FlashImage64KiB)->Unit(benchmark::kMillisecond);

}  // namespace
