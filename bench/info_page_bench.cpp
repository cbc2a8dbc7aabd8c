// The information page's full refresh (snapshot copy, tree, information table and disk map) for
// four controllers of five disks each, on the controller, the volume and a member disk selected.
#include <benchmark/benchmark.h>

#include <QPixmap>
#include <QWriteLocker>

#include <cstring>
#include <memory>

#include "RaidDiskPage.h"
#include "VXRaidAPI.h"
#include "disk_map_records.h"

namespace {

using namespace diskmap_test;

void PublishFourControllers()
{
    CVXRaidAPI& api = VXRaidAPI();
    QWriteLocker lock(&snapshotLock);
    std::memset(static_cast<void*>(api.controllerBlocks), 0, sizeof api.controllerBlocks);
    for (int c = 0; c < 4; ++c) {
        KRC5X_CONTROLLER_INFO& info = api.controllerBlocks[c].controllerInfo;
        for (uint8_t p = 0; p < 5; ++p)
            AddDisk(info, p, 29800, "WDC WD10EZEX-00BN5A0");
        AddVolume(info, 0, "Data", 5, 1, {{0, 0, 0, 14900}, {1, 0, 0, 14900}, {2, 0, 0, 14900}, {3, 0, 0, 14900}},
                  44700);
        AddVolume(info, 1, "Fast", 0, 2, {{0, 1, 14900, 7450}, {1, 1, 14900, 7450}}, 14900);
        AddSpare(info, 4, 0, 0, 0, 14900);
        api.hwMonitorInfo[c].valid = 1;
    }
    api.nControllerCount = 4;
    api.SetControllerPresent(true);
}

void Refresh(benchmark::State& state, uint8_t volume, const QByteArray& selection)
{
    QPixmap background(QStringLiteral(":/Images/subpage_bg.bmp"));
    PublishFourControllers();
    RaidDiskPage page(&background, 3, volume, nullptr);
    if (!selection.isEmpty())
        page.slotUpdateSelectedInfo(selection);
    for (auto _ : state) {
        page.slotRefreshGUIData();
        benchmark::DoNotOptimize(page.selectedItemKey());
    }
}

void BM_RefreshController(benchmark::State& state)
{
    Refresh(state, 127, {});
}
void BM_RefreshVolume(benchmark::State& state)
{
    Refresh(state, 0, {});
}
void BM_RefreshMemberDisk(benchmark::State& state)
{
    Refresh(state, 127, QByteArray::fromHex("030300010101"));
}

}  // namespace

BENCHMARK(BM_RefreshController)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();
BENCHMARK(BM_RefreshVolume)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();
BENCHMARK(BM_RefreshMemberDisk)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();
