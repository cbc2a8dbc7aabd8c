// Speed of the event log (write and read back) and of one event text.
#include "VXRaidAPI.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Times the event log as a round trip, entries appended one by one and the file then read back,
// and separately the formatting of a single event. Both take their entries from Sample, which
// varies only the second, disk and controller with the index. Each round trip gets a new folder
// and model while the clock is paused, so no iteration reads lines of another.
EVENT_LOG_ENTRY Sample(int i)
{
    EVENT_LOG_ENTRY e;
    e.module = QStringLiteral("Data (A1B2)");
    // The remainder keeps the second valid: entry 61 gets 23:59:01.
    e.dateTime = QDateTime(QDate(2026, 12, 15), QTime(23, 59, i % 60));
    e.type = 1;
    e.code = 8;
    e.diskIndex = static_cast<uint8_t>(i % 5);
    e.arg1 = QStringLiteral("Data (A1B2)");
    e.arg2 = QStringLiteral("WDC WD800JB-00JJC0 (WD-WCAM9C112233)");
    e.arg3 = QStringLiteral("305419896");
    e.controllerIndex = static_cast<uint8_t>(i % 4);
    return e;
}

void BM_EventLogAppendAndReadBack(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        CVXRaidAPI model;
        model.SetAppDir(dir.path());
        state.ResumeTiming();
        for (int i = 0; i < count; ++i)
            model.WriteEventLog(Sample(i));
        QList<EVENT_LOG_ENTRY> back;
        CVXRaidAPI::ReadEventLogFile(model.EventLogPath(), &back);
        // A count that differs fails the run, so no speed is reported for an incomplete log.
        if (back.size() != count)
            state.SkipWithError("the log did not read back whole");
        benchmark::DoNotOptimize(back);
    }
    // Gives the rate per entry, each one written and read once.
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_EventLogAppendAndReadBack)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_FormatEventText(benchmark::State& state)
{
    EVENT_LOG_ENTRY e = Sample(1);
    e.code = 10;  // the longest layout
    QString text;
    QString english;
    for (auto _ : state) {
        CVXRaidAPI::FormatEventText(e, text, english);
        benchmark::DoNotOptimize(text);
        benchmark::DoNotOptimize(english);
    }
}
BENCHMARK(BM_FormatEventText)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
