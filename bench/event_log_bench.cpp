// The event log page with a long log.
//
//   BM_BuildPageAgainstBareTable/N  the page built over a file of N lines, next to plain widgets
//                                   (title, buttons and a QTableWidget that is given the same N x 5
//                                   texts, already made, as items); prints both, their ratio, the
//                                   heap each holds (times: the best of the runs), and
//                                   what the bare table's own fitting of rows and columns to their
//                                   contents adds (bare_fit_ms, once per size)
//   BM_AppendOneEventTo10000Rows    one event appended to a shown page of 10,000 rows (the event
//                                   logged, the page refreshed, the pending layout and paint run)
//   BM_HoverACutCell/N              the tooltip of a damaged line's cell of N bytes, hovered on a
//                                   shown page (the view's tooltip event, the tooltip laid out and
//                                   shown; two such cells in turn); whole_text_ms is one tooltip of
//                                   the cell's whole text, as it was before its text was bounded
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFont>
#include <QHeaderView>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QTableWidget>
#include <QHelpEvent>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolTip>

#include <malloc.h>

#include <algorithm>

#include "EventLogPage.h"
#include "event_log_lines.h"
#include "VXRaidAPI.h"

namespace {

class LogFolder {
public:
    explicit LogFolder(int lines)
    {
        g_VXRaidAPI.SetAppDir(dir_.path());
        QFile file(g_VXRaidAPI.EventLogPath());
        (void)file.open(QIODevice::WriteOnly);
        for (int i = 0; i < lines; ++i)
            file.write(CVXRaidAPI::EventLogLine(BenchLogEntry(i)).toUtf8() + '\n');
    }

private:
    QTemporaryDir dir_;
};

// Bytes the heap holds now.
double HeapMiB()
{
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

// The texts the page shows for the log's lines, made outside the bare table's measured time.
QList<QStringList> PageTexts(int lines)
{
    QList<QStringList> rows;
    rows.reserve(lines);
    for (int i = 0; i < lines; ++i) {
        const EVENT_LOG_ENTRY e = BenchLogEntry(i);
        rows.append({QStringLiteral("%1.").arg(i + 1), EventLogPage::ModuleText(e.code, e.module),
                     e.dateTime.toString(QStringLiteral("yyyy/MM/dd hh:mm:ss")), EventLogPage::TypeText(e.type),
                     EventLogPage::MessageText(e)});
    }
    return rows;
}

// What plain widgets do to show the same page: a widget with the page's background, its rich-text
// title and its two buttons, and a table with one item per cell (enabled only, the first four
// centred) in the page's looks. `fit` then fits the table's columns and rows to their contents the
// view's own way (which measures every row through the delegate); `bare_ms` is the page without it.
struct BareFigures {
    double fillSeconds = 0;
    double fitSeconds = 0;
    double heapMiB = 0;
};

BareFigures BareTable(const QList<QStringList>& rows, bool fit)
{
    BareFigures figures;
    const double before = HeapMiB();
    QElapsedTimer clock;
    clock.start();
    QWidget page;
    const QPixmap background(609, 391);
    page.setFixedSize(background.size());
    QPalette palette = page.palette();
    palette.setBrush(QPalette::Window, QBrush(background));
    page.setPalette(palette);
    page.setAutoFillBackground(true);
    auto* title = new QLabel(&page);
    title->setTextFormat(Qt::RichText);
    title->setText(QStringLiteral("<h3><font face=Verdana color=blue>Event Log Viewer</font></h3>"));
    title->setGeometry(35, 8, 300, 24);
    const QFont buttonFont(QStringLiteral("Verdana"), 9, QFont::Bold);
    for (const char* text : {"&Save To File", "&Clear"}) {
        auto* button = new QPushButton(QString::fromLatin1(text), &page);
        button->setFont(buttonFont);
        button->setToolTip(QStringLiteral("Save the event logs to a file..."));
        button->setGeometry(381, 369, 120, 22);
    }
    auto& table = *new QTableWidget(0, 5, &page);
    table.verticalHeader()->hide();
    table.setHorizontalHeaderLabels({QStringLiteral("No."), QStringLiteral("Issued Module"), QStringLiteral("Date"),
                                     QStringLiteral("Type"), QStringLiteral("Message")});
    // The page's looks: the header's and the table's style sheets, the fonts.
    table.horizontalHeader()->setStyleSheet(QStringLiteral(
        " QHeaderView::section { background-color: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #616161, "
        "stop: 0.5 #505050, stop: 0.6 #434343, stop:1 #656565); color: white; padding-left: 4px; border: 1px "
        "solid #6c6c6c; }"));
    table.setStyleSheet(QStringLiteral("background-color: #CEDEDC"));
    table.horizontalHeader()->setFont(QApplication::font());
    table.setFont(QFont(QStringLiteral("Verdana"), 8, QFont::Normal));
    table.setGeometry(0, 32, 591, 335);
    table.setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < 5; ++c) {
            auto* item = new QTableWidgetItem(rows.at(r).at(c));
            item->setFlags(Qt::ItemIsEnabled);
            if (c < 4)
                item->setTextAlignment(Qt::AlignCenter);
            table.setItem(r, c, item);
        }
    }
    figures.fillSeconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    figures.heapMiB = HeapMiB() - before;
    if (fit) {
        clock.start();
        table.resizeColumnsToContents();
        table.resizeRowsToContents();
        figures.fitSeconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    }
    benchmark::DoNotOptimize(table.rowHeight(static_cast<int>(rows.size()) - 1));
    return figures;
}

void BM_BuildPageAgainstBareTable(benchmark::State& state)
{
    const int lines = static_cast<int>(state.range(0));
    LogFolder folder(lines);
    const QList<QStringList> texts = PageTexts(lines);
    QPixmap background(609, 391);
    // The best of the runs of each (the machine's other work only adds to a run).
    double pageSeconds = 1e9;
    double bareSeconds = 1e9;
    // One of each first, so that neither pays for what the first page of a process loads (fonts,
    // style sheets).
    {
        EventLogPage warm(&background, nullptr);
        benchmark::DoNotOptimize(warm.table());
        BareTable(texts, false);
    }
    double pageHeap = 0;
    double bareHeap = 0;
    double fitSeconds = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        {
            const double before = HeapMiB();
            clock.start();
            EventLogPage page(&background, nullptr);
            const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
            pageHeap = HeapMiB() - before;
            pageSeconds = std::min(pageSeconds, seconds);
            state.SetIterationTime(seconds);
            benchmark::DoNotOptimize(page.table());
        }
        const BareFigures bare = BareTable(texts, fitSeconds == 0);
        bareSeconds = std::min(bareSeconds, bare.fillSeconds);
        fitSeconds = std::max(fitSeconds, bare.fitSeconds);
        bareHeap = bare.heapMiB;
    }
    state.counters["page_ms"] = 1000.0 * pageSeconds;
    state.counters["bare_ms"] = 1000.0 * bareSeconds;
    state.counters["ratio"] = bareSeconds > 0 ? pageSeconds / bareSeconds : 0;
    state.counters["page_heap_MiB"] = pageHeap;
    state.counters["bare_heap_MiB"] = bareHeap;
    state.counters["bare_fit_ms"] = 1000.0 * fitSeconds;
    state.SetLabel(QStringLiteral("%1 lines, goal: ratio <= 2").arg(lines).toStdString());
}
BENCHMARK(BM_BuildPageAgainstBareTable)
    ->Arg(0)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(40000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(7);

void BM_AppendOneEventTo10000Rows(benchmark::State& state)
{
    constexpr int kLines = 10000;
    LogFolder folder(kLines);
    QPixmap background(609, 391);
    EventLogPage page(&background, nullptr);
    page.show();
    page.table()->scrollToBottom();
    QCoreApplication::processEvents();
    int i = kLines;
    for (auto _ : state) {
        g_VXRaidAPI.WriteEventLog(BenchLogEntry(i++));
        page.slotRefreshGUIData();
        page.table()->scrollToBottom();
        QCoreApplication::processEvents();
    }
    state.counters["rows"] = page.rowCount();
}
BENCHMARK(BM_AppendOneEventTo10000Rows)->Unit(benchmark::kMillisecond)->Iterations(200);

// Shows the tooltip of the view's cell at `cell` as a hover does.
void Hover(QTableView* view, const QModelIndex& cell)
{
    const QPoint at = view->visualRect(cell).center();
    QHelpEvent event(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(view->viewport(), &event);
    QCoreApplication::processEvents();
}

void BM_HoverACutCell(benchmark::State& state)
{
    const qsizetype bytes = state.range(0);
    QTemporaryDir dir;
    g_VXRaidAPI.SetAppDir(dir.path());
    {
        QFile file(g_VXRaidAPI.EventLogPath());
        (void)file.open(QIODevice::WriteOnly);
        // Two damaged lines whose message arguments are long texts, hovered in turn: a tooltip
        // that shows the text it already shows is not laid out again.
        for (const char c : {'W', 'X'})
            file.write("RAID 5 (V);2026/12/16 03:00:00;0;21;" + QByteArray("Damaged ") + QByteArray(bytes - 8, c) +
                       ";;0;1;0\n");
    }
    QPixmap background(609, 391);
    EventLogPage page(&background, nullptr);
    page.show();
    QCoreApplication::processEvents();
    QTableView* view = page.table();
    const QModelIndex cells[2] = {view->model()->index(0, 4), view->model()->index(1, 4)};
    Hover(view, cells[1]);
    double best = 1e9;
    int turn = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        Hover(view, cells[turn]);
        const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
        turn = 1 - turn;
        best = std::min(best, seconds);
        state.SetIterationTime(seconds);
    }
    QToolTip::hideText();
    // The whole text, once.
    const QString whole = cells[0].data(Qt::DisplayRole).toString();
    QElapsedTimer clock;
    clock.start();
    QToolTip::showText(view->viewport()->mapToGlobal(view->visualRect(cells[0]).center()), whole, view->viewport());
    QCoreApplication::processEvents();
    const double wholeSeconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    QToolTip::hideText();
    QCoreApplication::processEvents();
    state.counters["best_hover_ms"] = 1000.0 * best;
    state.counters["whole_text_ms"] = 1000.0 * wholeSeconds;
    state.counters["tip_chars"] = static_cast<double>(cells[0].data(Qt::ToolTipRole).toString().size());
    state.SetLabel(QStringLiteral("cell of %1 KiB").arg(bytes / 1024).toStdString());
}
BENCHMARK(BM_HoverACutCell)
    ->Arg(256 * 1024)
    ->Arg(1024 * 1024)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(20);

}  // namespace
