// The event log page with a long log: building the page over a file of 10,000 lines, and
// appending one event to a shown page that holds them (the event logged, the page refreshed and
// the window's pending layout and paint run).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QTableWidget>
#include <QTemporaryDir>

#include "EventLogPage.h"
#include "VXRaidAPI.h"

namespace {

constexpr int kLines = 10000;

EVENT_LOG_ENTRY Entry(int i)
{
    static const int codes[] = {3, 6, 9, 17, 18, 21, 22, 26};
    EVENT_LOG_ENTRY e;
    e.dateTime = QDateTime(QDate(2026, 12, 16), QTime(3, 0)).addSecs(i);
    e.code = codes[i % 8];
    e.type = static_cast<uint8_t>(i % 3);
    e.module = e.code == 26 ? QStringLiteral("1") : QStringLiteral("RAID 5 (Volume%1)").arg(i % 5);
    e.arg1 = e.module;
    e.arg2 = QStringLiteral("WDC WD40EFRX-68N32N0 (WD-WCC7K%1)").arg(i % 97, 7, 10, QLatin1Char('0'));
    e.arg3 = QStringLiteral("305419896");
    e.diskIndex = static_cast<uint8_t>(i % 5);
    return e;
}

class LogFolder {
public:
    LogFolder()
    {
        g_VXRaidAPI.SetAppDir(dir_.path());
        QFile file(g_VXRaidAPI.EventLogPath());
        (void)file.open(QIODevice::WriteOnly);
        for (int i = 0; i < kLines; ++i)
            file.write(CVXRaidAPI::EventLogLine(Entry(i)).toUtf8() + '\n');
    }

private:
    QTemporaryDir dir_;
};

void BM_BuildPageOver10000Lines(benchmark::State& state)
{
    LogFolder folder;
    QPixmap background(609, 391);
    for (auto _ : state) {
        EventLogPage page(&background, nullptr);
        benchmark::DoNotOptimize(page.table());
    }
    state.SetLabel("10,000 lines");
}
BENCHMARK(BM_BuildPageOver10000Lines)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_AppendOneEventTo10000Rows(benchmark::State& state)
{
    LogFolder folder;
    QPixmap background(609, 391);
    EventLogPage page(&background, nullptr);
    page.show();
    page.table()->scrollToBottom();
    QCoreApplication::processEvents();
    int i = kLines;
    for (auto _ : state) {
        g_VXRaidAPI.WriteEventLog(Entry(i++));
        page.slotRefreshGUIData();
        page.table()->scrollToBottom();
        QCoreApplication::processEvents();
    }
    state.counters["rows"] = page.table()->rowCount();
}
BENCHMARK(BM_AppendOneEventTo10000Rows)->Unit(benchmark::kMillisecond)->Iterations(200);

}  // namespace
