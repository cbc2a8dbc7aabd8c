/*
 * Shows the controller tree beside a SMART table and keeps the two in step. copySnapshot takes a
 * private copy of the model, buildTree makes the nodes and items from it and selects the item of
 * the stored key, and a changed selection runs slotUpdateData, which stores the key and fills the
 * table. Selections the user makes are announced by a signal; those that arrive through
 * slotUpdateSelectedInfo are applied without one. m_nodes and m_items are parallel lists and are
 * replaced together.
 */
#include "RaidDiskAdvPage.h"

#include "DetailRows.h"
#include "DetailTable.h"
#include "DetailTreeItems.h"
#include "PageFrame.h"
#include "VXRaidAPI.h"
#include "VXRaidDefs.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMutexLocker>
#include <QReadLocker>
#include <QSplitter>
#include <QTableWidget>
#include <QTreeWidget>

#include <algorithm>
#include <cstring>

using namespace detailtree;

namespace {

// Marks the texts for the translation tools in this page's context, since Tr passes on a variable
// that those tools cannot read. A text given to Tr needs the same wording here to be collected.
[[maybe_unused]] constexpr const char* kPageTexts[8] = {
    QT_TRANSLATE_NOOP("RaidDiskAdvPage", "ID"),
    QT_TRANSLATE_NOOP("RaidDiskAdvPage", "Attribute Name"),
    QT_TRANSLATE_NOOP("RaidDiskAdvPage", "Value"),
    QT_TRANSLATE_NOOP("RaidDiskAdvPage", "Threshold"),
    QT_TRANSLATE_NOOP("RaidDiskAdvPage", "Worst"),
    QT_TRANSLATE_NOOP("RaidDiskAdvPage", "No SMART info for this disk"),
    QT_TRANSLATE_NOOP("RaidDiskAdvPage", "No SMART info for the controller"),
    QT_TRANSLATE_NOOP("RaidDiskAdvPage", "No SMART info for this RAID"),
};

QString Tr(const char* text)
{
    return QCoreApplication::translate("RaidDiskAdvPage", text);
}

// One row whose second cell carries a message, centred and only enabled; the others are empty.
DetailRow MessageRow(const QString& message)
{
    DetailRow row(5);
    row[1].text = message;
    row[1].colour = Qt::black;
    row[1].centred = true;
    row[1].flags = Qt::ItemIsEnabled;
    return row;
}

}  // namespace

RaidDiskAdvPage::RaidDiskAdvPage(QPixmap* background, uchar controller, uchar volume, QWidget* parent)
    : QWidget(parent), m_background(background)
{
    if (VXRaidAPI().IsControllerPresent())
        copySnapshot();

    const int w = m_background != nullptr ? m_background->width() : 609;
    const int h = m_background != nullptr ? m_background->height() : 391;
    m_title = SetUpPageFrame(this, m_background, VXRaidTr(g_szCommonText[11]));
    m_title->show();

    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_tree = new QTreeWidget;
    m_smartTable = NewSmartTable(nullptr, "RaidDiskAdvPage", 62);
    m_splitter->addWidget(m_tree);
    m_splitter->addWidget(m_smartTable);
    m_splitter->setStyleSheet(QStringLiteral("QSplitter::handle { image: url(:/Images/splitter.bmp); }"));
    // The handle is as wide as its picture (the style sheet would take the picture's height).
    m_splitter->setHandleWidth(9);

    SetUpTreeWidget(m_tree);
    // Connected before the first build, so that restoring the selection there also fills the SMART
    // table.
    connect(m_tree, &QTreeWidget::itemSelectionChanged, this, &RaidDiskAdvPage::slotUpdateData);

    // To start on the controller itself the caller passes 127 as the volume: buildTree compares
    // all six bytes, and a controller node has 127 in byte 2.
    m_storedKey = MakeKey(volume < kControllerVolumes ? ITEM_RAID : ITEM_CONTROLLER, controller, volume, 127, 127, 127);
    // The selection the first build restores is the page's own: it is not announced.
    m_programmaticSelection = true;
    buildTree(m_storedKey);
    m_programmaticSelection = false;

    m_splitter->setGeometry(0, 34, w - 19, h - 58);
    // Sized once the splitter has its width, so the tree gets its 180 pixels.
    m_splitter->setSizes({180, w - 190});
    m_splitter->show();
}

// Builds no tree or table; the slots test m_tree before they use the widgets.
RaidDiskAdvPage::RaidDiskAdvPage(QWidget* parent) : QWidget(parent) {}

RaidDiskAdvPage::~RaidDiskAdvPage() = default;

void RaidDiskAdvPage::copySnapshot()
{
    // The monitor thread rewrites the model's blocks: copy them under the snapshot lock.
    QReadLocker lock(&snapshotLock);
    // The size is that of the page's own array, so the model's array must be at least as large and
    // the blocks must be plain data. The count and the watch mask are read under the same lock as
    // the blocks they describe.
    std::memcpy(m_controllerBlocks, VXRaidAPI().controllerBlocks, sizeof m_controllerBlocks);
    m_controllerCount = std::clamp<int>(VXRaidAPI().controllerCount, 0, kMaxControllers);
    m_notWatched = VXRaidAPI().NotWatchedMask();
}

void RaidDiskAdvPage::slotUpdateData()
{
    if (m_tree == nullptr)
        return;
    const QList<QTreeWidgetItem*> selected = m_tree->selectedItems();
    // An empty selection leaves the stored key alone, so a later rebuild can still restore the
    // item.
    if (selected.isEmpty())
        return;
    const QByteArray key = selected.first()->data(0, Qt::UserRole).toByteArray();
    if (key.size() != kSelectedKeyLength)
        return;
    // Stored before the signal goes out: if a receiver sends the same key back,
    // slotUpdateSelectedInfo finds it equal and does nothing.
    m_storedKey = key;
    fillSmartTable(key);
    if (!m_programmaticSelection)
        emit SelectedTreeItemChanged(m_storedKey);
}

void RaidDiskAdvPage::slotRefreshGUIData()
{
    if (m_tree == nullptr)
        return;
    copySnapshot();
    // The flag for the page's own selections is not raised here, so restoring the selection after
    // a refresh is announced, unlike in the constructor.
    buildTree(m_storedKey);
}

void RaidDiskAdvPage::slotUpdateSelectedInfo(QByteArray currentItem)
{
    // The length is tested before byte 1 is read, because QByteArray::at needs an index within the
    // array.
    if (m_tree == nullptr || currentItem.size() != kSelectedKeyLength ||
        static_cast<uchar>(currentItem.at(1)) >= kMaxControllers)
        return;
    // The lock is held through the selection, and with it through the slotUpdateData call that the
    // changed selection sets off.
    QMutexLocker lock(&m_mutex);
    if (currentItem != m_storedKey)
        selectItemByKey(currentItem);
}

void RaidDiskAdvPage::fillSmartTable(const QByteArray& key)
{
    if (key.size() != kSelectedKeyLength)
        return;
    const auto kind = static_cast<uchar>(key.at(0));
    // Keys turned away up to the clearing below leave the table as it was. Kind 0 passes this
    // test, matches no case and leaves the table empty.
    if (kind > ITEM_SPARE_DISK)
        return;
    const auto controller = static_cast<uchar>(key.at(1));
    const auto port = static_cast<uchar>(key.at(5));
    const bool disk = kind == ITEM_MEMBER_DISK || kind == ITEM_SPARE_DISK;
    // Controller and port are checked for member and spare disks alone, since those are the kinds
    // that index the blocks; a controller's key rightly carries 127 as its port.
    if (disk && (controller >= kMaxControllers || port >= kControllerPorts))
        return;

    ClearDetailTable(m_smartTable);
    QList<DetailRow> rows;
    switch (kind) {
    case ITEM_CONTROLLER:
        rows.append(MessageRow(Tr("No SMART info for the controller")));
        break;
    case ITEM_SINGLE_DISK:
    case ITEM_FREE_DISK:
        rows.append(MessageRow(Tr("No SMART info for this disk")));
        break;
    case ITEM_RAID:
        rows.append(MessageRow(Tr("No SMART info for this RAID")));
        break;
    case ITEM_MEMBER_DISK:
    case ITEM_SPARE_DISK:
        // A controller not watched: its attributes are the last ones read, and none is shown.
        if ((m_notWatched & (1u << controller)) != 0)
            rows.append(MessageRow(VXRaidTr(g_szWatchText[3])));
        else
            rows = BuildSmartRows(m_controllerBlocks[controller], port);
        break;
    default:
        break;
    }
    AppendDetailRows(m_smartTable, rows, DetailFont(8, false));
}

void RaidDiskAdvPage::buildTree(const QByteArray& key)
{
    // Clearing the tree deletes its items, so the pointers in m_items are dropped at once,
    // together with the nodes they belong to.
    m_tree->clear();
    m_nodes.clear();
    m_items.clear();
    if (!VXRaidAPI().IsControllerPresent()) {
        ClearDetailTable(m_smartTable);
        return;
    }
    m_nodes = BuildNodes(m_controllerBlocks, m_controllerCount, m_notWatched);
    m_items = AddTreeItems(m_tree, m_nodes);
    // The key may be m_storedKey itself, which slotUpdateData assigns during setCurrentItem, so it
    // is not used after that call. Without a match nothing is selected here and the stored key
    // stays for the next build.
    if (QTreeWidgetItem* match = ItemWithKey(m_nodes, m_items, key))
        m_tree->setCurrentItem(match);
    m_tree->expandAll();
}

void RaidDiskAdvPage::selectItemByKey(const QByteArray& key)
{
    // FindNode ignores the kind of some keys, so a key from elsewhere may differ from the node's
    // own; after a changed selection the stored key is the one read from the item.
    const int index = FindNode(m_nodes, key);
    if (index >= 0 && index < m_items.size())
        selectProgrammatically(m_items.at(index));
}

void RaidDiskAdvPage::selectProgrammatically(QTreeWidgetItem* item)
{
    // Raised only around this call: when the item already is the current, selected one, the tree
    // reports no change, and a flag left raised would swallow the user's next selection.
    m_programmaticSelection = true;
    // slotUpdateData runs inside this call, so it still sees the flag raised although the next
    // line lowers it.
    m_tree->setCurrentItem(item);
    m_programmaticSelection = false;
}
