// Flashing a 256 KiB firmware image through the firmware page (file checks, worker, progress
// poller, queued signals, result) against the emulator with zero busy time, under virtual time,
// next to the same flash through the controller module alone. Process CPU time counts every
// thread; sector I/Os per flashed 256-byte page show that the page adds no device work.
// The progress poller waits in real time (as in the program: 20 reads a second), everything else
// in virtual time: under virtual time alone the poller's waits would cost nothing and it would
// spin, which the program never does.
// CPU time on a shared machine moves by several per cent from run to run: compare the paths in
// one run on one core, interleaved, e.g.
//   taskset -c 3 firmware_page_bench --benchmark_repetitions=12 --benchmark_enable_random_interleaving=true
// and see bench/firmware_page_instructions.sh for a count that does not move with load.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QReadLocker>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "FirmwarePage.h"
#include "VXRaidAPI.h"
#include "VXRaidBlock.h"
#include "page_dialogs_recorder.h"
#include "platform/clock.h"
#include "sim/emulator.h"
#include "sim/operations.h"
#include "sim/sim_drive_provider.h"
#include "tests/support/board_check.h"
#include "tests/support/firmware_image.h"
#include "transport/firmware.h"
#include "transport/module_state.h"
#include "transport/protocol_constants.h"

namespace {

constexpr size_t kImageBytes = 256 * 1024;

class PollerInRealTime final : public platform::TimeSource {
public:
    void SleepMs(uint32_t ms) override
    {
        if (poller != nullptr && QThread::currentThread() == poller)
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        else
            time_.SleepMs(ms);
    }
    [[nodiscard]] uint64_t MonotonicMs() const override { return time_.MonotonicMs(); }
    std::atomic<QThread*> poller{nullptr};

private:
    platform::VirtualTime time_;
};

struct Rig {
    platform::ScopedVirtualTime time;
    std::shared_ptr<sim::Emulator> emulator;
    std::vector<uint8_t> image;
    QTemporaryDir dir;

    Rig()
    {
        ResetTransportState();
        g_VXRaidAPI.SetCommandSignature(protocol::kCommandSignature);
        emulator = std::make_shared<sim::Emulator>(sim::DefaultDemoScenario());
        emulator->ModifyScenario([](sim::Scenario& s) {
            sim::FlashSettings settings;
            settings.eraseBusyMs = 0;
            settings.programBusyMs = 0;
            sim::SetFlashSettings(s.controllers[0], settings);
        });
        emulator->SetIoLogEnabled(false);
        sim::InstallEmulator(emulator);
        g_VXRaidAPI.SetControllerPresent(g_VXRaidAPI.RefreshAllControllers() > 0);
        const sim::Controller c = emulator->GetScenario().controllers[0];
        image = testsupport::FirmwareImage(kImageBytes, c.chipVersion, c.featureWord);
        QReadLocker lock(&snapshotLock);
        std::memcpy(image.data() + kFirmwareProductOffset, g_VXRaidAPI.controllerBlocks[0].properties.product,
                    kFirmwareProductBytes);
    }
    ~Rig()
    {
        platform::SetDriveProvider(nullptr);
        ResetTransportState();
    }
    // The image as a file in a temporary folder; empty (and the benchmark skipped) when it
    // cannot be written.
    QString WriteImageFile(benchmark::State& state)
    {
        const QString path = dir.filePath(QStringLiteral("fw.bin"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) {
            state.SkipWithError("no image file");
            return QString();
        }
        file.write(reinterpret_cast<const char*>(image.data()), static_cast<qint64>(image.size()));
        return path;
    }
    // Runs `flash` (which gives the flash's result) for every iteration, then once more with the
    // emulator's sector I/Os counted.
    void Run(benchmark::State& state, const std::function<int()>& flash)
    {
        const auto once = [&state, &flash] {
            if (flash() != kFirmwareOk)
                state.SkipWithError("flashing failed");
        };
        for (auto _ : state)
            once();
        emulator->SetIoLogEnabled(true);
        emulator->ClearIoLog();
        once();
        const double pages = static_cast<double>(kImageBytes) / 256.0;
        state.counters["sector_ios_per_page"] = static_cast<double>(emulator->IoLog().size()) / pages;
        state.counters["pages"] = pages;
        emulator->SetIoLogEnabled(false);
    }
};

void BM_FlashThroughTheModule256KiB(benchmark::State& state)
{
    Rig rig;
    rig.Run(state, [&rig] {
        std::vector<uint8_t> image = rig.image;
        return UpdateFirmware(0, 1, static_cast<int>(image.size()), image.data(), AnyBoard()).code;
    });
}

// The same through the model (the flashing marker for the installer around the flash).
void BM_FlashThroughTheModel256KiB(benchmark::State& state)
{
    Rig rig;
    rig.Run(state, [&rig] {
        std::vector<uint8_t> image = rig.image;
        return g_VXRaidAPI.UpdateFirmware(0, 1, static_cast<int>(image.size()), image.data(), AnyBoard()).code;
    });
}

// The worker alone on its thread (file read, device flag, flash), without the page and poller.
void BM_FlashThroughTheWorker256KiB(benchmark::State& state)
{
    Rig rig;
    const QString path = rig.WriteImageFile(state);
    if (path.isEmpty())
        return;
    FirmwareThread worker;
    int result = -100;
    QObject::connect(&worker, &FirmwareThread::Finished,
                     [&result](const RequestOutcome& outcome) { result = outcome.result; });
    rig.Run(state, [&] {
        worker.setParameters(path, 0, 1);
        CONTROLLER_BLOCK block;
        {
            QReadLocker lock(&snapshotLock);
            block = g_VXRaidAPI.controllerBlocks[0];
        }
        worker.setBasis(RequestBasis::OfFirmware(0, block.controllerInfo, block.properties, IdentityOfBlock(block)));
        worker.start();
        worker.wait();
        return result;
    });
}

void BM_FlashThroughThePage256KiB(benchmark::State& state)
{
    Rig rig;
    const QString path = rig.WriteImageFile(state);
    if (path.isEmpty())
        return;
    PageDialogsRecorder dialogs;
    QPixmap background(609, 391);
    FirmwarePage page(&background, 0, nullptr);
    page.pathEdit()->setText(path);
    auto mixed = std::make_shared<PollerInRealTime>();
    mixed->poller = &page.poller();
    const auto previous = platform::CurrentTimeSource();
    platform::SetTimeSource(mixed);
    int result = -100;
    QObject::connect(&page.worker(), &FirmwareThread::Finished,
                     [&result](const RequestOutcome& outcome) { result = outcome.result; });
    rig.Run(state, [&] {
        QEventLoop loop;
        const auto done = QObject::connect(&page, &FirmwarePage::FirmwareUpdateSignal, &loop, [&loop](bool running) {
            if (!running)
                loop.quit();
        });
        page.slotUpdate();
        loop.exec();
        QObject::disconnect(done);
        page.poller().wait();
        page.worker().wait();
        return result;
    });
    platform::SetTimeSource(previous);
}

}  // namespace

// `--flashes=N` runs every benchmark exactly N times instead of for a minimum time, so that an
// instruction count (bench/firmware_page_instructions.sh) compares equal numbers of flashes.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int64_t flashes = 0;
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--flashes=", 0) == 0)
            flashes = std::max<int64_t>(1, std::atoll(arg.c_str() + 10));
        else
            args.push_back(argv[i]);
    }
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    QApplication app(count, args.data());
    const std::pair<const char*, void (*)(benchmark::State&)> benchmarks[] = {
        {"BM_FlashThroughTheModule256KiB", BM_FlashThroughTheModule256KiB},
        {"BM_FlashThroughTheModel256KiB", BM_FlashThroughTheModel256KiB},
        {"BM_FlashThroughTheWorker256KiB", BM_FlashThroughTheWorker256KiB},
        {"BM_FlashThroughThePage256KiB", BM_FlashThroughThePage256KiB},
    };
    for (const auto& [name, function] : benchmarks) {
        auto* b = benchmark::RegisterBenchmark(name, function);
        b->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
        if (flashes > 0)
            b->Iterations(flashes);
    }
    benchmark::Initialize(&count, args.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
