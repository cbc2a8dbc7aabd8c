/*
 * Shows the disks and volumes of the RAID controllers as a tree, with a table and a disk map for
 * the selected item. Data goes from the shared snapshot, copied under its read lock, into
 * m_blocks, from there into the tree, and on to the table, the map and the two detail windows.
 * Selecting a tree item is what drives the rest: buildTree and selectItemByKey merely set the
 * current item, and slotUpdateData, run by the tree's signal, does the filling. m_selectedKey, six
 * bytes starting with the item kind and the controller index, is the state that the slots share.
 * m_programmaticSelection tells slotUpdateData whether to announce a change to the rest of the
 * program.
 */
#include "RaidDiskPage.h"

#include <QStringList>

#include <QFont>
#include <QFontMetrics>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLocale>
#include <QMutexLocker>
#include <QPushButton>
#include <QReadLocker>
#include <QTableWidget>
#include <QTreeWidget>

#include <algorithm>
#include <cstring>
#include <optional>

#include "DetailTable.h"
#include "DetailTree.h"
#include "DetailTreeItems.h"
#include "DiskChart.h"
#include "DiskMapRow.h"
#include "PageFrame.h"
#include "RequestBasis.h"
#include "SmartInfoWindow.h"
#include "SystemInfoWindow.h"
#include "VXRaidAPI.h"
#include "VXRaidDefs.h"
#include "transport/discovery.h"

using namespace detailtree;

namespace {

// A cell's text keeps this much of its width free, at its two sides together.
constexpr int kReasonPadding = 8;

// The same colour as #CEDEDC in the table's style sheet (CE = 206, DE = 222, DC = 220), so a
// change to one needs the other changed too.
const QColor kChartBackground(206, 222, 220);

// A disk's model and serial in the user's language; `model` and `serial` empty when unknown.
QString DiskName(const QString& model, const QString& serial)
{
    // Both values go into one arg() call, which replaces the markers in a single pass. With two
    // chained calls, a model text that itself holds "%2" would have the serial put into it.
    return RaidDiskPage::tr("%1, serial %2")
        .arg(model.isEmpty() ? RaidDiskPage::tr("no model") : model,
             serial.isEmpty() ? RaidDiskPage::tr("none") : serial);
}

// The journal's "<model>, serial <serial>" (English) in the user's language.
QString JournalDiskName(const std::string& disk)
{
    const QString text = QString::fromStdString(disk);
    const QString serialMark = QStringLiteral(", serial ");
    // The last mark counts, so a model that contains the mark itself stays whole: "A, serial B,
    // serial C" splits into model "A, serial B" and serial "C".
    const int at = text.lastIndexOf(serialMark);
    if (at < 0)
        return text;
    QString model = text.left(at);
    QString serial = text.mid(at + serialMark.size());
    // The journal's English placeholders are turned back into empty strings, for which DiskName
    // puts the translated words.
    if (model == QLatin1String("no model"))
        model.clear();
    if (serial == QLatin1String("none"))
        serial.clear();
    return DiskName(model, serial);
}

// What the running system holds a disk for, in the user's language.
QString UseText(const platform::DiskUse& use)
{
    QStringList kinds;
    if (use.mounted)
        kinds.append(RaidDiskPage::tr("mounted"));
    if (use.raidMember)
        kinds.append(RaidDiskPage::tr("RAID member"));
    // LVM, device mapper and loop device are Linux's own names, the same in every language.
    if (use.lvm)
        kinds.append(QStringLiteral("LVM"));
    if (use.deviceMapper)
        kinds.append(QStringLiteral("device mapper"));
    if (use.loop)
        kinds.append(QStringLiteral("loop device"));
    if (use.otherHolder)
        kinds.append(RaidDiskPage::tr("held by another block device"));
    if (use.swap)
        kinds.append(RaidDiskPage::tr("swap"));
    // The general reason is added when none of the specific ones applied, so it never stands
    // beside one of them.
    if (use.busy && kinds.isEmpty())
        kinds.append(RaidDiskPage::tr("opened exclusively by another program"));
    return kinds.join(QStringLiteral(" / "));
}

// A reason why no controller was found, in the user's language; its English text when it has no
// translated form.
QString ReasonText(const NoControllerReason& reason)
{
    using Kind = MailboxJournalNote::Kind;
    if (reason.source == NoControllerReason::Source::LeftAlone) {
        const LeftAloneDisk& d = reason.disk;
        const QString use = UseText(d.use);
        // Without a named use the sentence below would have a gap, so the ready English text is
        // shown instead.
        if (use.isEmpty())
            return reason.text;
        // In English this is the text of standard error and the event log as it stands.
        return RaidDiskPage::tr("drive %1 (%2) is left alone: in use by the system: %3, with no room outside its "
                                "data, so nothing is written to it")
            .arg(QString::number(d.drive),
                 (d.device.empty() ? QString() : QString::fromStdString(d.device) + QStringLiteral(", "))
                     + DiskName(QString::fromStdString(d.model), QString::fromStdString(d.serial)),
                 use);
    }
    if (reason.source != NoControllerReason::Source::Journal)
        return reason.text;
    // A journal message's own text names more (the journal's folder, the files to remove) than
    // its fields hold: it stands where the short form has no translation.
    const auto translated = [&reason](const char* source) -> std::optional<QString> {
        // tr() gives the source text back when no translation is loaded for it, so equal texts
        // count as "not translated". The caller then falls back to the journal's fuller text,
        // which is also what a user running in English sees.
        const QString text = RaidDiskPage::tr(source);
        if (text == QLatin1String(source))
            return std::nullopt;
        return text;
    };
    const MailboxJournalNote& n = reason.note;
    if (n.kind == Kind::Unusable) {
        // QT_TRANSLATE_NOOP marks the literal for the translation tools, as translated() passes
        // tr() a variable they cannot read. Its context must stay "RaidDiskPage", the one tr()
        // looks in.
        return translated(QT_TRANSLATE_NOOP("RaidDiskPage",
                                            "The mailbox journal cannot be used or written, so no mailbox sector is "
                                            "written and no controller is found."))
            .value_or(reason.text);
    }
    // The sentences below name a drive and a disk; a note that lacks either one keeps its own
    // text.
    if (n.drive < 0 || n.disk.empty())
        return reason.text;
    const QString lba = QString::number(n.lba);
    const QString drive = QString::number(n.drive);
    const QString disk = JournalDiskName(n.disk);
    std::optional<QString> text;
    switch (n.kind) {
    case Kind::Waiting:
        text = translated(QT_TRANSLATE_NOOP("RaidDiskPage",
                                            "The kept content of sector %1 of drive %2 (%3) waits in the mailbox "
                                            "journal: that disk is not present as it was, or another user's scan was "
                                            "cut short on it, so nothing is written to it."));
        return text ? text->arg(lba, drive, disk) : reason.text;
    case Kind::Twins:
        // The markers run in another order than in the two other sentences: %2 is the disk and %3
        // the drive number, and the arg() call below follows that.
        text = translated(QT_TRANSLATE_NOOP("RaidDiskPage",
                                            "The kept content of sector %1 of %2 (drive %3 and others) is written to "
                                            "no disk: more than one present disk is that disk. Disconnect all but one "
                                            "of them and start the manager again."));
        return text ? text->arg(lba, disk, drive) : reason.text;
    case Kind::Refused:
        text = translated(QT_TRANSLATE_NOOP("RaidDiskPage",
                                            "The system refused to have the kept content of sector %1 of drive %2 "
                                            "(%3) written back: the disk is in use by the system now (e.g. as active "
                                            "swap); its journal record is dropped."));
        return text ? text->arg(lba, drive, disk) : reason.text;
    default:
        return reason.text;
    }
}

// Reads a key byte as unsigned, so a byte of 0xFF gives 255 and not -1. An index past the end
// gives 0, which means that an empty key reads as controller 0: callers for whom that matters test
// the key's size first. A negative index is not caught.
uint8_t Byte(const QByteArray& key, int i)
{
    return i < key.size() ? static_cast<uint8_t>(key[i]) : 0;
}

// A null item gives an empty key, which fails the size test in slotUpdateData.
QByteArray ItemKey(const QTreeWidgetItem* item)
{
    return item != nullptr ? item->data(0, Qt::UserRole).toByteArray() : QByteArray();
}

QFont VerdanaBold9()
{
    QFont f(QStringLiteral("Verdana"), 9);
    f.setWeight(QFont::Bold);
    return f;
}

const char* const kIdentifyButtonStyle =
    "QPushButton:enabled { border: 2px solid white; border-radius: 4px; color: white; background-color: "
    "qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #616161, stop: 0.5 #505050, stop: 0.6 #434343, stop:1 "
    "#656565); }QPushButton:hover:enabled { border: 2px solid #ff0000; border-radius: 4px;\tcolor: #ff0000; "
    "background-color: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #656565, stop: 0.5 #434343, stop: 0.6 "
    "#505050, stop:1 #616161); }QPushButton:disabled { border: 2px solid gray; border-radius: 4px; color: gray; "
    "background-color: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #616161, stop: 0.5 #505050, stop: 0.6 "
    "#434343, stop:1 #656565); }";

// Clears a detail window's show flag and hides it.
void Dismiss(DetailWindow* window)
{
    // The flag and the visibility are separate: slotUpdateAdvInfoWndState(2) hides a window but
    // leaves its flag set, so that it can come back. Closing a window for good needs both cleared.
    window->setShowFlag(false);
    if (window->isVisible())
        window->setVisible(false);
}

// Left, top, right, bottom, both ends included.
QRect Corners(int left, int top, int right, int bottom)
{
    // QRect built from two points includes both of them, so Corners(0, 0, 14, 14) is 15 by 15
    // pixels, and Corners(180, 59, right, 138) is 80 high.
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

}  // namespace

// Creates every child widget before the first buildTree, because that call selects an item and so
// runs slotUpdateData at once, which uses the table, the button, the charts and both detail
// windows. The snapshot is copied before that as well, since the tree is built from it. With no
// controller present the copy is skipped, and m_blocks and the count keep their zero initial
// values.
RaidDiskPage::RaidDiskPage(QPixmap* background, unsigned char nController, unsigned char nVolume, QWidget* parent)
    : QWidget(parent), m_background(background), m_localeName(QLocale::system().name())
{
    // The first selection the page makes is its own and is not announced.
    m_programmaticSelection = true;
    if (VXRaidAPI().IsControllerPresent())
        copySnapshot();

    m_title = SetUpPageFrame(this, m_background, VXRaidTr(g_szCommonText[8]));
    const int W = m_background != nullptr ? m_background->width() : width();
    const int H = m_background != nullptr ? m_background->height() : height();

    m_tree = new QTreeWidget(this);
    m_tree->setColumnCount(1);
    detailtree::SetUpTreeWidget(m_tree);
    connect(m_tree, &QTreeWidget::itemSelectionChanged, this, &RaidDiskPage::slotUpdateData);

    // The tree and the right side keep their widths: a plain rule parts them, not a grip that
    // would look as if it could be dragged.
    m_splitter = new QLabel(this);
    m_splitter->setFrameShape(QFrame::VLine);
    m_splitter->setFrameShadow(QFrame::Sunken);
    m_splitter->setGeometry(Corners(171, 34, 179, H - 25));

    m_identifyButton = new QPushButton(QIcon(QStringLiteral(":/Images/Info.png")), tr("Information"), this);
    m_identifyButton->setToolTip(tr("Press this button to identify the disk."));
    connect(m_identifyButton, &QPushButton::clicked, this, &RaidDiskPage::slotIdentifyDisk);
    m_identifyButton->setStyleSheet(QString::fromLatin1(kIdentifyButtonStyle));
    m_identifyButton->setGeometry(Corners(180, 34, W - 23, 58));
    m_identifyButton->setEnabled(false);
    m_identifyButton->setFont(VerdanaBold9());

    m_table = new QTableWidget(0, 3, this);
    m_tableRect = Corners(180, 59, W - 24, 138);
    m_pageBottom = H - 25;
    m_table->setGeometry(m_tableRect);
    m_table->setShowGrid(false);
    m_table->horizontalHeader()->hide();
    m_table->verticalHeader()->hide();
    // Rows are 15 pixels high, below the header's default minimum for the font.
    m_table->verticalHeader()->setMinimumSectionSize(15);
    m_table->setColumnWidth(0, 172);
    m_table->setColumnWidth(1, 165);
    m_table->setColumnWidth(2, 65);
    m_table->setStyleSheet(QStringLiteral("background-color: #CEDEDC"));
    // The column widths fill the table exactly; a frame wider than the design's must not bring a
    // scroll bar over the fifth row, where the "Advanced" cell is.
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    // The detail windows receive pointers valid only during the emission: direct calls.
    m_smartWindow = new SmartInfoWindow(this);
    connect(this, &RaidDiskPage::SmartInfoChanged, m_smartWindow, &SmartInfoWindow::slotUpdateSmartInfo,
            Qt::DirectConnection);
    m_smartWindow->setShowFlag(false);
    m_smartWindow->setVisible(false);
    m_systemWindow = new SystemInfoWindow(this);
    connect(this, &RaidDiskPage::SystemInfoChanged, m_systemWindow, &SystemInfoWindow::slotUpdateSystemInfo,
            Qt::DirectConnection);
    m_systemWindow->setShowFlag(false);
    m_systemWindow->setVisible(false);

    // The grid is stored row by row, at index r * 5 + k. Rows start every 45 pixels and are 40
    // high: row 0 covers y 144 to 183 and row 4 covers 324 to 363. The columns differ in width:
    // 100, 110, 110, 44 and 30 pixels.
    const int columnLeft[5] = {180, 285, 395, 505, 549};
    const int columnRight[5] = {279, 394, 504, 548, 578};
    for (int r = 0; r < 5; ++r)
        for (int k = 0; k < 5; ++k) {
            auto* chart = new DiskChart(kChartBackground, this);
            chart->setFont(diskmap::ChartFont());
            chart->setGeometry(Corners(columnLeft[k], 144 + 45 * r, columnRight[k], 183 + 45 * r));
            chart->setVisible(false);
            m_charts[r * 5 + k] = chart;
        }
    const QBrush unused = diskmap::FreeBrush();
    // The big chart lies over the same area as the grid, so the two are not meant to be visible
    // together. It is 190 pixels square, and its circle of 180 leaves a margin of 5 on each side.
    m_bigChart = new DiskChart(kChartBackground, this);
    m_bigChart->setShape(DiskChart::ShapeEllipse, Corners(5, 5, 184, 184), false);
    m_bigChart->setBrush(unused, false);
    m_bigChart->setGeometry(Corners(190, 155, 379, 344));
    m_bigChart->setVisible(false);
    for (int i = 0; i < kLegends; ++i) {
        m_legendCharts[i] = new DiskChart(kChartBackground, this);
        m_legendCharts[i]->setShape(DiskChart::ShapeRectangle, Corners(0, 0, 14, 14), false);
        m_legendCharts[i]->setBrush(unused, false);
        m_legendCharts[i]->setGeometry(Corners(400, 155 + 20 * i, 414, 169 + 20 * i));
        m_legendCharts[i]->setVisible(false);
        m_legendLabels[i] = new QLabel(this);
        m_legendLabels[i]->setGeometry(Corners(418, 158 + 20 * i, 587, 177 + 20 * i));
        m_legendLabels[i]->setVisible(false);
    }

    // A volume number below 5 asks for that volume; anything else, such as 127, asks for the
    // controller's own item.
    m_selectedKey = MakeKey(nVolume < 5 ? ITEM_RAID : ITEM_CONTROLLER, nController, nVolume, 127, 127, 127);
    // A copy is passed because buildTree takes a reference and the selection it makes assigns
    // m_selectedKey. Passing the member itself would change wantedKey in the middle of the build.
    buildTree(QByteArray(m_selectedKey));
    // Whatever the build selected has been handled; a build that selected nothing leaves no
    // flag behind to swallow the user's first choice.
    m_programmaticSelection = false;

    m_tree->setGeometry(Corners(0, 34, 170, H - 25));
    m_tree->show();
    connect(m_table, &QTableWidget::itemClicked, this, &RaidDiskPage::slotTableItemClicked);
    m_table->show();
}

RaidDiskPage::~RaidDiskPage()
{
    // The stop request comes first so that the wait can end. The wait is needed because the thread
    // object is a member, and a QThread must not be destroyed while it runs.
    m_identifyThread.requestStop();
    m_identifyThread.wait();
}

// The index is row * 5 + column, so 7 is the third chart of the second row. An index out of range
// gives null.
DiskChart* RaidDiskPage::gridChart(int index) const
{
    return index >= 0 && index < kGridCharts ? m_charts[index] : nullptr;
}

DiskChart* RaidDiskPage::legendChart(int i) const
{
    return i >= 0 && i < kLegends ? m_legendCharts[i] : nullptr;
}

QLabel* RaidDiskPage::legendLabel(int i) const
{
    return i >= 0 && i < kLegends ? m_legendLabels[i] : nullptr;
}

void RaidDiskPage::copySnapshot()
{
    const CVXRaidAPI& api = VXRaidAPI();
    // One read lock covers the blocks, the count and the mask, so a writer that takes the lock
    // cannot change one of them between the copies.
    QReadLocker lock(&snapshotLock);
    std::memcpy(static_cast<void*>(m_blocks), api.controllerBlocks, sizeof m_blocks);
    // The count is limited to 0..kMaxControllers because it says how many entries of m_blocks are
    // in use.
    m_controllerCount = std::clamp(static_cast<int>(api.nControllerCount), 0, kMaxControllers);
    m_notWatched = api.NotWatchedMask();
}

void RaidDiskPage::copyMonitor(HW_MONITOR_INFO out[kMaxControllers]) const
{
    const CVXRaidAPI& api = VXRaidAPI();
    QReadLocker lock(&snapshotLock);
    // The size is spelled out because an array parameter is really a pointer: sizeof out would
    // give the size of that pointer.
    std::memcpy(static_cast<void*>(out), api.hwMonitorInfo, sizeof(HW_MONITOR_INFO) * kMaxControllers);
}

void RaidDiskPage::emitSystemInfo(uint8_t controller)
{
    HW_MONITOR_INFO copy[kMaxControllers] = {};
    copyMonitor(copy);
    // The range test stands before the shift, since shifting by the width of the type or more is
    // undefined. With a mask of binary 0100, controller 2 is reported as not watched and
    // controller 1 is not.
    emit SystemInfoChanged(copy, controller, controller < kMaxControllers && (m_notWatched & (1u << controller)) != 0);
}

// A controller out of range sends nothing. The port goes out unchecked: slotUpdateData,
// slotTableItemClicked and slotUpdateSmartInfo compare it with kControllerPorts before they call.
void RaidDiskPage::emitSmartInfo(uint8_t controller, uint8_t port)
{
    if (controller < kMaxControllers)
        emit SmartInfoChanged(&m_blocks[controller], port, (m_notWatched & (1u << controller)) != 0);
}

// ---- Tree -----------------------------------------------------------------------------------

void RaidDiskPage::buildTree(const QByteArray& wantedKey)
{
    // Clearing the tree deletes its items, so the list of pointers to them has to be emptied along
    // with it. The nodes go too, because nodes and items are matched by index.
    m_tree->clear();
    m_treeItems.clear();
    m_treeNodes.clear();
    if (!VXRaidAPI().IsControllerPresent()) {
        showNoController();
        return;
    }
    // Undoes the larger table that showNoController may have left behind.
    m_table->setGeometry(m_tableRect);
    // The tree's items, keys, texts, colours and icons are those the advanced information page's
    // tree has as well: one builder for both.
    m_treeNodes = detailtree::BuildNodes(m_blocks, m_controllerCount, m_notWatched);
    m_treeItems = detailtree::AddTreeItems(m_tree, m_treeNodes);
    QTreeWidgetItem* wanted = detailtree::ItemWithKey(m_treeNodes, m_treeItems, wantedKey);
    m_tree->expandAll();
    // The board the user had chosen went: nothing is chosen until the user chooses again.
    if (wantedKey.size() == kSelectedItemKeySize && Byte(wantedKey, 1) == kNoBoard && !m_treeItems.isEmpty()) {
        showBoardGone();
        return;
    }
    // An item that is gone leaves the selection on its controller's item.
    if (wanted == nullptr && wantedKey.size() == kSelectedItemKeySize)
        wanted = detailtree::ItemWithKey(m_treeNodes, m_treeItems,
                                         MakeKey(ITEM_CONTROLLER, Byte(wantedKey, 1), 127, 127, 127, 127));
    if (wanted == nullptr && m_tree->topLevelItemCount() > 0)
        wanted = m_tree->topLevelItem(0);
    // The tree was cleared above, so this changes the selection and runs slotUpdateData before it
    // returns. That call fills the table and the map, and announces the item unless
    // m_programmaticSelection is set.
    if (wanted != nullptr)
        m_tree->setCurrentItem(wanted);
}

void RaidDiskPage::showBoardGone()
{
    // The key keeps its full length but names no board. buildTree recognises that byte on a later
    // rebuild and comes back here, instead of falling back to the first item.
    m_selectedKey = MakeKey(ITEM_CONTROLLER, kNoBoard, 127, 127, 127, 127);
    // The flag keeps a change of selection during these two calls from being announced. It is
    // reset by hand because slotUpdateData returns early on an empty selection, without clearing
    // it.
    m_programmaticSelection = true;
    m_tree->setCurrentItem(nullptr);
    m_tree->clearSelection();
    m_programmaticSelection = false;
    ClearDetailTable(m_table);
    m_identifyButton->setEnabled(false);
    m_table->insertRow(0);
    auto* item = new QTableWidgetItem(BoardGoneText());
    item->setForeground(QBrush(Qt::red));
    item->setToolTip(BoardGoneText());
    item->setFlags(Qt::NoItemFlags);
    m_table->setItem(0, 0, item);
    m_table->setSpan(0, 0, 1, 3);
    hideDiskMap();
}

void RaidDiskPage::showNoController()
{
    ClearDetailTable(m_table);
    m_identifyButton->setEnabled(false);
    m_identifyButton->setText(tr("Information"));
    m_identifyButton->setToolTip(tr("No disks or RAID could be identified!"));
    m_identifyButton->setFont(VerdanaBold9());
    // 50 + 300 + 52 makes the same 402 pixels as the usual 172 + 165 + 65, with most of the width
    // moved to the column that holds the text.
    m_table->setColumnWidth(0, 50);
    m_table->setColumnWidth(1, 300);
    m_table->setColumnWidth(2, 52);
    m_table->insertRow(0);
    m_table->setRowHeight(0, 15);
    for (int col = 0; col < 3; ++col) {
        auto* item = new QTableWidgetItem(col == 1 ? tr("No disks or RAID!") : QString());
        if (col == 1)
            item->setForeground(QBrush(Qt::red));
        item->setFlags(Qt::NoItemFlags);
        m_table->setItem(0, col, item);
    }
    // Why none was found, when the scan was told: disks left alone because the running system
    // holds them, a journal that cannot be written, records that wait.
    // Each is a sentence: it takes the width of the last two columns and as many lines as it
    // needs, and the table grows down over the hidden disk map to show them all.
    const QList<NoControllerReason> details = VXRaidAPI().NoControllerReasonDetails();
    // A reason spans columns 1 and 2, so it is wrapped at their joint width: 300 + 52 - 8 = 344
    // pixels.
    const int textWidth = m_table->columnWidth(1) + m_table->columnWidth(2) - kReasonPadding;
    const QFontMetrics metrics(m_table->font());
    int rowsHeight = m_table->rowHeight(0);
    for (const NoControllerReason& detail : details) {
        const QString reason = ReasonText(detail);
        const int row = m_table->rowCount();
        m_table->insertRow(row);
        // The height of 0 is no limit: boundingRect wraps the text at the given width and returns
        // a rectangle as high as the lines need. A text 42 pixels high then gets a row of 44.
        const QRect text = metrics.boundingRect(QRect(0, 0, textWidth, 0), Qt::TextWordWrap, reason);
        m_table->setRowHeight(row, std::max(15, text.height() + 2));
        // Adds the height the table reports, not the one asked for, as the header may hold a row
        // to its own limits.
        rowsHeight += m_table->rowHeight(row);
        for (int col = 0; col < 3; ++col) {
            auto* item = new QTableWidgetItem(col == 1 ? reason : QString());
            if (col == 1) {
                item->setToolTip(reason);
                // Dark, not the grey of a disabled item: this is what the user came to read.
                item->setForeground(QBrush(Qt::black));
            }
            item->setFlags(Qt::NoItemFlags);
            m_table->setItem(row, col, item);
        }
        m_table->setSpan(row, 1, 1, 2);
    }
    QRect place = m_tableRect;
    // The table never gets smaller than its normal rectangle and ends at the page's bottom if it
    // can. With a page 400 high, a frame of 1 and rows of 400 in total, it would reach from 59 to
    // 460 and is cut to 375. On a page too low even for the normal table, that table's own bottom
    // of 138 stands.
    place.setHeight(std::max(m_tableRect.height(), rowsHeight + 2 * m_table->frameWidth()));
    place.setBottom(std::min(place.bottom(), std::max(m_tableRect.bottom(), m_pageBottom)));
    m_table->setGeometry(place);
    hideDiskMap();
    // State 3 closes both detail windows, whatever item was selected before.
    slotUpdateAdvInfoWndState(3);
}

void RaidDiskPage::selectItemByKey(const QByteArray& key)
{
    // A key without an item in the present tree leaves the selection as it is.
    const int index = detailtree::FindNode(m_treeNodes, key);
    if (index < 0 || index >= static_cast<int>(m_treeItems.size()))
        return;
    // The flag covers only this change; a setCurrentItem that changes nothing leaves none.
    m_programmaticSelection = true;
    m_tree->setCurrentItem(m_treeItems[index]);
    m_programmaticSelection = false;
}

// ---- Slots ----------------------------------------------------------------------------------

void RaidDiskPage::slotRefreshGUIData()
{
    // The selection stays on its board: a rescan may list the board at another place, and a
    // configuration may take the selected volume or disk away.
    BoardIdentity before[kMaxControllers];
    // The old identities must be taken before copySnapshot overwrites m_blocks, or there would be
    // nothing left to compare the new list with.
    const int beforeCount = IdentitiesOfBlocks(m_blocks, m_controllerCount, before);
    copySnapshot();
    BoardIdentity after[kMaxControllers];
    const int afterCount = IdentitiesOfBlocks(m_blocks, m_controllerCount, after);
    const uint8_t selected = Byte(m_selectedKey, 1);
    const int place = FollowListedBoard(before, beforeCount, selected, after, afterCount);
    // A missing place means "gone" if the key pointed into the old list. For a key that pointed to
    // no listed board there is nothing to follow, and the rebuild goes on with the key unchanged.
    const bool known = selected < beforeCount;
    if (known && place < 0) {
        // The board is gone: nothing is chosen, and no other board is announced in its place.
        m_selectedKey = MakeKey(ITEM_CONTROLLER, kNoBoard, 127, 127, 127, 127);
        buildTree(QByteArray(m_selectedKey));
        return;
    }
    // Just the controller byte is rewritten. If the selected board moves from place 0 to place 1,
    // the key's volume and disk bytes stay, and buildTree falls back to the controller's item if
    // that volume or disk no longer exists.
    if (place >= 0)
        m_selectedKey[1] = static_cast<char>(place);
    buildTree(QByteArray(m_selectedKey));
}

void RaidDiskPage::slotUpdateSelectedInfo(QByteArray currentItem)
{
    // QMutex is not recursive by default, so code run under this lock must not lead back to this
    // slot. The selection made below is not announced, which keeps another page from answering it
    // with a call to this one.
    QMutexLocker lock(&m_mutex);
    if (currentItem.size() == kSelectedItemKeySize && Byte(currentItem, 1) == kNoBoard)
        showBoardGone();
    else if (currentItem.size() == kSelectedItemKeySize && currentItem != m_selectedKey)
        selectItemByKey(currentItem);
}

void RaidDiskPage::slotUpdateData()
{
    const QList<QTreeWidgetItem*> selected = m_tree->selectedItems();
    if (selected.isEmpty())
        return;
    const QByteArray key = ItemKey(selected.first());
    if (key.size() != kSelectedItemKeySize)
        return;
    const uint8_t kind = Byte(key, 0);
    const uint8_t c = Byte(key, 1);
    const bool controllerOk = m_controllerCount > 0 && c < kMaxControllers;

    // Both detail windows are dealt with before m_selectedKey is replaced, because the new key is
    // compared with the previous one. A window whose item is selected again, as after a refresh,
    // gets new data and stays open; otherwise it is closed.
    if (m_systemWindow->showFlag()) {
        if (controllerOk && kind == ITEM_CONTROLLER && c == Byte(m_selectedKey, 1)) {
            emitSystemInfo(c);
        } else {
            Dismiss(m_systemWindow);
        }
    }
    if (m_smartWindow->showFlag()) {
        const QByteArray& s = m_selectedKey;
        // A member disk must agree in all five bytes after the kind. For a spare disk, byte 3 is
        // left out of the comparison.
        const bool sameMember = kind == ITEM_MEMBER_DISK && key.mid(1, 5) == s.mid(1, 5);
        const bool sameSpare = kind == ITEM_SPARE_DISK && key[1] == s[1] && key[2] == s[2] && key[4] == s[4] &&
                               key[5] == s[5];
        if (controllerOk && (sameMember || sameSpare) && Byte(key, 5) < kControllerPorts) {
            emitSmartInfo(c, Byte(key, 5));
        } else {
            Dismiss(m_smartWindow);
        }
    }

    m_selectedKey = key;
    fillInfoTable(key);
    drawDiskMap(key);
    // The flag serves for one selection and is used up here. A refresh does not set it, so the
    // reselection after a rebuild is announced like a user's choice.
    if (m_programmaticSelection)
        m_programmaticSelection = false;
    else
        emit SelectedTreeItemChanged(m_selectedKey);
}

void RaidDiskPage::slotTableItemClicked(QTableWidgetItem* item)
{
    // The position alone is not enough: the cell must also carry the value 4 under Qt::UserRole,
    // so another cell that happens to stand in row 4, column 2 does nothing.
    if (item == nullptr || item->row() != 4 || item->column() != 2 || item->data(Qt::UserRole).toInt() != 4)
        return;
    const uint8_t kind = Byte(m_selectedKey, 0);
    const uint8_t c = Byte(m_selectedKey, 1);
    const uint8_t p = Byte(m_selectedKey, 5);
    if (c >= kMaxControllers)
        return;
    if (kind == ITEM_CONTROLLER) {
        // The data is sent before the window is shown, so that it does not open with the values of
        // an earlier item.
        emitSystemInfo(c);
        m_systemWindow->setShowFlag(true);
        m_systemWindow->setVisible(true);
    } else if ((kind == ITEM_MEMBER_DISK || kind == ITEM_SPARE_DISK) && p < kControllerPorts) {
        emitSmartInfo(c, p);
        m_smartWindow->setShowFlag(true);
        m_smartWindow->setVisible(true);
    }
}

void RaidDiskPage::slotUpdateSystemInfo()
{
    const uint8_t c = Byte(m_selectedKey, 1);
    // Tests the flag and not the visibility, so a window that is hidden for the moment is kept up
    // to date too.
    if (m_systemWindow->showFlag() && m_controllerCount > 0 && Byte(m_selectedKey, 0) == ITEM_CONTROLLER &&
        c < kMaxControllers)
        emitSystemInfo(c);
}

void RaidDiskPage::slotUpdateSmartInfo()
{
    {
        // Copies the SMART part of the blocks and leaves the rest, from which the tree was built,
        // as it was until the next full refresh. The braces release the lock before the signal
        // below, whose receiver runs directly and would otherwise work under it.
        const CVXRaidAPI& api = VXRaidAPI();
        QReadLocker lock(&snapshotLock);
        for (int c = 0; c < kMaxControllers; ++c)
            std::memcpy(static_cast<void*>(m_blocks[c].smart), api.controllerBlocks[c].smart, sizeof m_blocks[c].smart);
    }
    const uint8_t kind = Byte(m_selectedKey, 0);
    const uint8_t c = Byte(m_selectedKey, 1);
    const uint8_t p = Byte(m_selectedKey, 5);
    if (m_smartWindow->showFlag() && m_controllerCount > 0 && (kind == ITEM_MEMBER_DISK || kind == ITEM_SPARE_DISK) &&
        c < kMaxControllers && p < kControllerPorts)
        emitSmartInfo(c, p);
}

void RaidDiskPage::slotUpdateAdvInfoWndState(int nShowState)
{
    const uint8_t kind = Byte(m_selectedKey, 0);
    // A window without its flag is left alone, and one that no longer suits the selected item is
    // closed whatever the state. For the others, 1 shows the window, 2 hides it but keeps the flag
    // so that a later 1 brings it back, and 3 closes it. Any other state changes nothing.
    auto follow = [nShowState](DetailWindow* window, bool fits) {
        if (!window->showFlag())
            return;
        if (!fits) {
            Dismiss(window);
            return;
        }
        if (nShowState == 1) {
            window->setVisible(true);
        } else if (nShowState == 2) {
            window->setVisible(false);
        } else if (nShowState == 3) {
            window->setShowFlag(false);
            window->setVisible(false);
        }
    };
    follow(m_systemWindow,
           m_controllerCount > 0 && kind == ITEM_CONTROLLER && Byte(m_selectedKey, 1) < kMaxControllers);
    follow(m_smartWindow, m_controllerCount > 0 && (kind == ITEM_MEMBER_DISK || kind == ITEM_SPARE_DISK));
}

void RaidDiskPage::slotIdentifyDisk()
{
    const uint8_t kind = Byte(m_selectedKey, 0);
    const uint8_t c = Byte(m_selectedKey, 1);
    // A click while the worker runs is ignored, not queued. The kind test relies on the item kinds
    // being numbered without a break from ITEM_CONTROLLER to ITEM_SPARE_DISK, and the range test
    // on c has to stay before the shift.
    if (m_controllerCount < 1 || m_identifyThread.isRunning() || kind < ITEM_CONTROLLER || kind > ITEM_SPARE_DISK ||
        c >= kMaxControllers || (m_notWatched & (1u << c)) != 0)
        return;
    m_identifyThread.setParameters(m_selectedKey, &m_blocks[c].controllerInfo);
    // The basis is made from the page's own copy, so the request rests on the boards as the user
    // sees them listed. It is handed over, like the parameters, before start(), so that the worker
    // has both when it begins.
    RequestBasis basis = RequestBasis::OfBoard(static_cast<unsigned char>(c), m_blocks[c]);
    basis.SetListedWith(m_blocks, m_controllerCount);
    m_identifyThread.setBasis(basis);
    m_identifyThread.start(QThread::InheritPriority);
}
