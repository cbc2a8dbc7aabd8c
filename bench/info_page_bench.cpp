// The information page's full refresh (snapshot copy, tree, information table and disk map) for
// four controllers of five disks each, on the controller, the volume and a member disk selected;
// and the refresh on the controller next to a bare tree and table that rebuild the same items
// (texts, icons decoded once, colours, keys; the same rows and cells), with the ratio of the two.
#include <benchmark/benchmark.h>

#include <QBrush>
#include <QElapsedTimer>
#include <QFont>
#include <QHash>
#include <QIcon>
#include <QPixmap>
#include <QReadLocker>
#include <QTableWidget>
#include <QTreeWidget>
#include <QWriteLocker>

#include <cstring>
#include <memory>

#include "DetailTree.h"
#include "RaidDiskPage.h"
#include "VXRaidAPI.h"
#include "disk_map_records.h"

namespace {

using namespace diskmap_test;

// Every benchmark here first fills the process-wide controller snapshot under its write lock, then
// builds a page and times slotRefreshGUIData on it. Three of them go through Refresh and differ
// only in the volume argument and the selection key. The last one copies the snapshot out under
// the read lock, builds the bare widgets from that copy and from the page's filled table, and
// times both sides in turn within each iteration. Publishing has to come first, because the bare
// side's nodes are built from what it stored.
void PublishFourControllers()
{
    CVXRaidAPI& api = VXRaidAPI();
    QWriteLocker lock(&snapshotLock);
    // Each benchmark publishes again, so records left by the one before are wiped first.
    std::memset(static_cast<void*>(api.controllerBlocks), 0, sizeof api.controllerBlocks);
    for (int c = 0; c < 4; ++c) {
        KRC5X_CONTROLLER_INFO& info = api.controllerBlocks[c].controllerInfo;
        for (uint8_t p = 0; p < 5; ++p)
            AddDisk(info, p, 29800, "WDC WD10EZEX-00BN5A0");
        // Level 5 over four extents of 14900 gives 3 x 14900 = 44700, one member's worth going to
        // parity.
        AddVolume(info, 0, "Data", 5, 1, {{0, 0, 0, 14900}, {1, 0, 0, 14900}, {2, 0, 0, 14900}, {3, 0, 0, 14900}},
                  44700);
        // These extents start at 14900, right behind the ones of Data, so disks 0 and 1 have 14900
        // + 7450 = 22350 of 29800 in use; level 0 adds both up to 14900.
        AddVolume(info, 1, "Fast", 0, 2, {{0, 1, 14900, 7450}, {1, 1, 14900, 7450}}, 14900);
        AddSpare(info, 4, 0, 0, 0, 14900);
        api.hwMonitorInfo[c].valid = 1;
    }
    // Set after the blocks are filled and still under the write lock, so a reader that takes the
    // lock cannot see the new count with half-filled blocks.
    api.nControllerCount = 4;
    api.SetControllerPresent(true);
}

void Refresh(benchmark::State& state, uint8_t volume, const QByteArray& selection)
{
    // Declared before the page, which gets its address, so it is destroyed after it.
    QPixmap background(QStringLiteral(":/Images/subpage_bg.bmp"));
    PublishFourControllers();
    RaidDiskPage page(&background, 3, volume, nullptr);
    // With an empty key the page keeps the selection it was built with. Either way this happens
    // before the loop and is not timed.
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
    // The volume argument is the same as in the controller case; only the six key bytes move the
    // selection.
    Refresh(state, 127, QByteArray::fromHex("030300010101"));
}

// One cell of the page's information table as the bare table rebuilds it.
struct BareCell {
    QString text;
    QFont font;
    QBrush foreground;
    // Null when the page's cell has no icon; rebuild then skips setIcon.
    QIcon icon;
    Qt::ItemFlags flags;
};

// A bare tree and table: on each rebuild the tree is cleared and gets one item per node (text,
// shared icon, colour, key), all expanded, the first current; the table is emptied and gets the
// same rows and cells as the page's.
class BareTreeAndTable {
public:
    // Reads pageTable only here, so the page must have been refreshed before, or the bare table
    // would have no rows to rebuild.
    BareTreeAndTable(const QList<detailtree::Node>& nodes, const QTableWidget& pageTable) : nodes_(nodes)
    {
        // One QIcon per distinct path, kept across rebuilds, so the timed code only looks icons
        // up.
        for (const detailtree::Node& node : nodes_)
            if (!node.icon.isEmpty() && !icons_.contains(node.icon))
                icons_.insert(node.icon, QIcon(node.icon));
        table_.setColumnCount(pageTable.columnCount());
        for (int r = 0; r < pageTable.rowCount(); ++r) {
            QList<BareCell> row;
            for (int c = 0; c < pageTable.columnCount(); ++c) {
                const QTableWidgetItem* item = pageTable.item(r, c);
                // item() is null for a cell that was never set; such cells add no item to the bare
                // table.
                if (item != nullptr)
                    row.append({item->text(), item->font(), item->foreground(), item->icon(), item->flags()});
            }
            rows_.append(row);
        }
        tree_.setColumnWidth(0, 305);
        tree_.setHeaderHidden(true);
    }

    void rebuild()
    {
        tree_.clear();
        QList<QTreeWidgetItem*> items;
        items.reserve(nodes_.size());
        for (const detailtree::Node& node : nodes_) {
            auto* item = new QTreeWidgetItem(QStringList(node.text));
            item->setData(0, Qt::UserRole, node.key);
            if (!node.icon.isEmpty())
                item->setIcon(0, icons_.value(node.icon));
            // Transparent marks a node without a colour of its own, which keeps the tree's
            // default.
            if (node.colour != Qt::transparent)
                item->setForeground(0, QBrush(node.colour));
            // A parent is an index into the nodes already built, so it must come earlier in the
            // list: parent 0 hangs the item under items[0], while -1 makes it top-level.
            if (node.parent >= 0 && node.parent < items.size())
                items[node.parent]->addChild(item);
            else
                tree_.addTopLevelItem(item);
            // Appended for every node, so positions here match those in nodes_.
            items.append(item);
        }
        tree_.expandAll();
        if (tree_.topLevelItemCount() > 0)
            tree_.setCurrentItem(tree_.topLevelItem(0));
        table_.clearContents();
        // clearContents deletes the items but keeps the rows; without this, insertRow would add to
        // the old ones.
        table_.setRowCount(0);
        for (int r = 0; r < rows_.size(); ++r) {
            table_.insertRow(r);
            table_.setRowHeight(r, 15);
            for (int c = 0; c < rows_[r].size(); ++c) {
                const BareCell& cell = rows_[r][c];
                auto* item = new QTableWidgetItem(cell.text);
                item->setFont(cell.font);
                item->setForeground(cell.foreground);
                if (!cell.icon.isNull())
                    item->setIcon(cell.icon);
                item->setFlags(cell.flags);
                table_.setItem(r, c, item);
            }
        }
    }

private:
    QList<detailtree::Node> nodes_;
    QHash<QString, QIcon> icons_;
    QList<QList<BareCell>> rows_;
    QTreeWidget tree_;
    QTableWidget table_;
};

void BM_RefreshAgainstBareTreeAndTable(benchmark::State& state)
{
    QPixmap background(QStringLiteral(":/Images/subpage_bg.bmp"));
    PublishFourControllers();
    RaidDiskPage page(&background, 3, 127, nullptr);
    // Fills the table that the bare side copies below.
    page.slotRefreshGUIData();
    CONTROLLER_BLOCK blocks[kMaxControllers];
    {
        QReadLocker lock(&snapshotLock);
        std::memcpy(static_cast<void*>(blocks), VXRaidAPI().controllerBlocks, sizeof blocks);
    }
    BareTreeAndTable bare(detailtree::BuildNodes(blocks, 4), *page.infoTable());
    // One untimed rebuild, so that the first timed one already has old items to clear, like the
    // later ones.
    bare.rebuild();
    double pageSeconds = 0;
    double bareSeconds = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        page.slotRefreshGUIData();
        const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
        pageSeconds += seconds;
        // Only the page's time counts as iteration time; the bare side shows up in the counters
        // alone.
        state.SetIterationTime(seconds);
        clock.start();
        bare.rebuild();
        bareSeconds += static_cast<double>(clock.nsecsElapsed()) / 1e9;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["page_us"] = 1e6 * pageSeconds / n;
    state.counters["bare_us"] = 1e6 * bareSeconds / n;
    // A ratio of totals, not a mean of ratios: 0.5 s against 0.25 s gives 2. Zero stands for no
    // measured bare time.
    state.counters["ratio"] = bareSeconds > 0 ? pageSeconds / bareSeconds : 0;
    state.SetLabel("4 controllers x 5 disks, goal: ratio <= 4");
}

}  // namespace

BENCHMARK(BM_RefreshAgainstBareTreeAndTable)->Unit(benchmark::kMicrosecond)->UseManualTime()->MinTime(1.0);
BENCHMARK(BM_RefreshController)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();
BENCHMARK(BM_RefreshVolume)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();
BENCHMARK(BM_RefreshMemberDisk)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();
