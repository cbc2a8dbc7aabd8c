// The advanced RAID and disk information page: the controller, volume and disk tree beside a table
// of the selected disk's SMART attributes, in a horizontal splitter. It keeps its own copy of the
// model's snapshot, follows a selection key sent by other pages and announces the user's
// selections. A complete component that the main window does not build.
#pragma once

#include "DetailTree.h"
#include "VXRaidBlock.h"

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QPixmap>
#include <QWidget>

class QLabel;
class QSplitter;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;

class RaidDiskAdvPage : public QWidget {
    Q_OBJECT
public:
    // background: the page picture, kept alive by the caller for the page's life; its size sizes
    // the splitter. controller (0 to 3) and volume (volume slot 0 to 4, 127 none) name the item
    // selected first; that first selection is not announced.
    RaidDiskAdvPage(QPixmap* background, uchar controller, uchar volume, QWidget* parent);
    // Builds no widgets and copies no snapshot; nothing uses it, and the slots are not for a page
    // made this way.
    explicit RaidDiskAdvPage(QWidget* parent);
    ~RaidDiskAdvPage() override;

    [[nodiscard]] QLabel* titleLabel() const { return m_title; }
    [[nodiscard]] QTreeWidget* tree() const { return m_tree; }
    [[nodiscard]] QTableWidget* smartTable() const { return m_smartTable; }
    [[nodiscard]] QSplitter* splitter() const { return m_splitter; }
    [[nodiscard]] QByteArray storedKey() const { return m_storedKey; }
    [[nodiscard]] bool programmaticSelection() const { return m_programmaticSelection; }
    [[nodiscard]] int controllerCount() const { return m_controllerCount; }

signals:
    // The stored key, after a selection change that the page did not make on its own.
    void SelectedTreeItemChanged(QByteArray listSelectedItemData);

public slots:
    // On the tree's selection change: stores the selected item's key, fills the SMART table and
    // announces the key unless the page made the selection itself.
    void slotUpdateData();
    // Takes a new snapshot from the model and rebuilds the tree with the stored key selected.
    void slotRefreshGUIData();
    // Selects the item of a six-byte key from elsewhere (without announcing it); a key of another
    // length or of a controller above 3, or the stored key itself, changes nothing.
    void slotUpdateSelectedInfo(QByteArray currentItem);

private:
    void copySnapshot();
    void fillSmartTable(const QByteArray& key);
    void buildTree(const QByteArray& key);
    void selectItemByKey(const QByteArray& key);
    // Makes item current with the programmatic-selection flag raised for just that call.
    void selectProgrammatically(QTreeWidgetItem* item);

    QPixmap* m_background = nullptr;
    QLabel* m_title = nullptr;
    QTreeWidget* m_tree = nullptr;
    QTableWidget* m_smartTable = nullptr;
    QSplitter* m_splitter = nullptr;
    QByteArray m_storedKey;
    bool m_programmaticSelection = false;
    QMutex m_mutex;
    int m_controllerCount = 0;
    CONTROLLER_BLOCK m_controllerBlocks[kMaxControllers]{};
    uint8_t m_notWatched = 0;  // bit c: controller c is not watched (CVXRaidAPI::NotWatchedMask)
    // The nodes of the last build and their items, index for index.
    QList<detailtree::Node> m_nodes;
    QList<QTreeWidgetItem*> m_items;
};
