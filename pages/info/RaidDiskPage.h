// The RAID and disk information page: the controller, volume and disk tree, the information table
// with the identify button above it, and the disk map of the selected item. It keeps its own copy
// of the controller snapshot, announces the selected item (SELECTED_ITEM_KEY) to the rest of the
// program, opens the SMART and hardware-monitor windows from the table's "Advanced" cell and
// starts the locate-LED worker. It never touches a drive itself.
#pragma once

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include "DetailTree.h"
#include "IdentifyDiskThread.h"
#include "VXRaidBlock.h"
#include "transport/krc5x_records.h"

class DiskChart;
class QLabel;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;
class QTreeWidget;
class QTreeWidgetItem;
class SmartInfoWindow;
class SystemInfoWindow;

// SELECTED_ITEM_KEY (kinds, the "no index" byte, its length) is defined with the tree builder the
// page shares with the advanced information page (DetailTree.h).
inline constexpr int kSelectedItemKeySize = detailtree::kSelectedKeyLength;

// The name of a level code as the page shows it ("RAID 10" for a level-1 volume of more than three
// members); a code without a name shows its number. Likewise for a state code.
QString RaidLevelText(uint8_t level, uint8_t memberCount);
QString RaidStateText(uint8_t state);

class RaidDiskPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kGridCharts = 25;
    static constexpr int kLegends = 3;

    // background: the main window's sub-page picture, kept alive by the caller for the page's life.
    // nVolume 127 selects the controller nController.
    RaidDiskPage(QPixmap* background, unsigned char nController, unsigned char nVolume, QWidget* parent);
    // Stops the locate-LED worker and waits for it.
    ~RaidDiskPage() override;

    // The selected tree item (SELECTED_ITEM_KEY, six bytes).
    [[nodiscard]] QByteArray selectedItemKey() const { return m_selectedKey; }
    [[nodiscard]] QLabel* titleLabel() const { return m_title; }
    [[nodiscard]] QTreeWidget* tree() const { return m_tree; }
    [[nodiscard]] QTableWidget* infoTable() const { return m_table; }
    [[nodiscard]] QPushButton* identifyButton() const { return m_identifyButton; }
    [[nodiscard]] QLabel* splitterLabel() const { return m_splitter; }
    [[nodiscard]] DiskChart* gridChart(int index) const;
    [[nodiscard]] DiskChart* bigChart() const { return m_bigChart; }
    [[nodiscard]] DiskChart* legendChart(int i) const;
    [[nodiscard]] QLabel* legendLabel(int i) const;
    [[nodiscard]] SmartInfoWindow* smartWindow() const { return m_smartWindow; }
    [[nodiscard]] SystemInfoWindow* systemWindow() const { return m_systemWindow; }
    [[nodiscard]] IdentifyDiskThread& identifyThread() { return m_identifyThread; }
    [[nodiscard]] const CONTROLLER_BLOCK& snapshotBlock(int c) const { return m_blocks[c < 0 || c > 3 ? 0 : c]; }
    [[nodiscard]] int snapshotControllerCount() const { return m_controllerCount; }
    // The system locale name whose language picks the disk table's column widths ("ja_JP" ...);
    // QLocale::system().name() unless set.
    void setLocaleName(const QString& name) { m_localeName = name; }

signals:
    // The selection changed (a user's choice, or the reselection after a refresh).
    void SelectedTreeItemChanged(QByteArray listSelectedItemData);
    // To the SMART window, directly: the snapshot block of the selected controller and the port;
    // valid only during the call. `notWatched`: the controller is not watched, the block is its
    // last record.
    void SmartInfoChanged(const CONTROLLER_BLOCK* controllerInfo, uchar nDiskID, bool notWatched);
    // To the hardware-monitor window, directly: a copy of the model's four monitor records and the
    // controller; valid only during the call. `notWatched` as above.
    void SystemInfoChanged(const HW_MONITOR_INFO* systemInfo, uchar nControllerID, bool notWatched);

public slots:
    void slotRefreshGUIData();
    void slotUpdateData();
    void slotUpdateSelectedInfo(QByteArray currentItem);
    void slotTableItemClicked(QTableWidgetItem* item);
    void slotUpdateSystemInfo();
    void slotUpdateSmartInfo();
    void slotUpdateAdvInfoWndState(int nShowState);
    void slotIdentifyDisk();
    void slotUpdateRebuildProgress(unsigned char nControllerID, unsigned char nRaidPort, RAID_PORT* raidPortInfo);

private:
    void copySnapshot();
    void copyMonitor(HW_MONITOR_INFO out[kMaxControllers]) const;
    void emitSystemInfo(uint8_t controller);
    void emitSmartInfo(uint8_t controller, uint8_t port);

    // Tree (rebuilt whole from the snapshot; reselects wantedKey, else its controller's item, else
    // the first controller).
    void buildTree(const QByteArray& wantedKey);
    void selectItemByKey(const QByteArray& key);
    void showNoController();
    // The board the user had chosen is gone: nothing is selected, and the table says so.
    void showBoardGone();

    // Information table and its caption button.
    void fillInfoTable(const QByteArray& key);
    void fillControllerRows(uint8_t c);
    void fillVolumeRows(uint8_t c, uint8_t v);
    void fillDiskRows(uint8_t kind, uint8_t c, uint8_t p);

    // Disk map.
    void drawDiskMap(const QByteArray& key);
    void drawVolumeView(uint8_t c, uint8_t v);
    void drawVolumeRow(const KRC5X_CONTROLLER_INFO& info, uint8_t v, uint8_t port, int selectedSlot, bool memberRow,
                       int memberIndex, int row);
    void drawUnusedDiskView(uint8_t c, uint8_t p);
    void drawDividedDiskView(uint8_t c, uint8_t p);
    void showLegend(int i, const QBrush& brush, const QString& text);
    void hideDiskMap();

    QPixmap* m_background;
    QLabel* m_title = nullptr;
    QTreeWidget* m_tree = nullptr;
    QTableWidget* m_table = nullptr;
    // The table's place with a controller; without one it grows down over the hidden disk map.
    QRect m_tableRect;
    int m_pageBottom = 0;
    SystemInfoWindow* m_systemWindow = nullptr;
    SmartInfoWindow* m_smartWindow = nullptr;
    DiskChart* m_charts[kGridCharts] = {};
    DiskChart* m_bigChart = nullptr;
    DiskChart* m_legendCharts[kLegends] = {};
    QLabel* m_legendLabels[kLegends] = {};
    QLabel* m_splitter = nullptr;
    QPushButton* m_identifyButton = nullptr;
    // The nodes of the last tree build and their items, in the same order.
    QList<detailtree::Node> m_treeNodes;
    QList<QTreeWidgetItem*> m_treeItems;
    QByteArray m_selectedKey;
    // Set only while a selection made on request is being handled: that one is not announced.
    bool m_programmaticSelection = false;
    QMutex m_mutex;
    int m_controllerCount = 0;
    CONTROLLER_BLOCK m_blocks[kMaxControllers] = {};
    uint8_t m_notWatched = 0;  // bit c: controller c is not watched (CVXRaidAPI::NotWatchedMask)
    QString m_localeName;
    IdentifyDiskThread m_identifyThread;
};
