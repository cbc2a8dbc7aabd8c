// The RAID and disk information page: the controller, volume and disk tree, the information table
// and the disk map of the selected controller. This form shows the page frame and its title; the
// tree, table and detail windows join it with their own work.
#pragma once

#include <QByteArray>
#include <QPixmap>
#include <QWidget>

#include "transport/krc5x_records.h"

class QLabel;

class RaidDiskPage : public QWidget {
    Q_OBJECT
public:
    // background: the main window's sub-page picture, kept alive by the caller for the page's life.
    RaidDiskPage(QPixmap* background, unsigned char nController, unsigned char nVolume, QWidget* parent);
    ~RaidDiskPage() override;

    // The selected tree item (SELECTED_ITEM_KEY, six bytes).
    [[nodiscard]] QByteArray selectedItemKey() const { return m_selectedKey; }
    [[nodiscard]] QLabel* titleLabel() const { return m_title; }

signals:
    // The user selected another tree item; the argument is its key.
    void SelectedTreeItemChanged(QByteArray listSelectedItemData);

public slots:
    void slotRefreshGUIData();
    void slotUpdateSelectedInfo(QByteArray currentItem);
    void slotUpdateRebuildProgress(unsigned char nControllerID, unsigned char nRaidPort, RAID_PORT* raidPortInfo);
    void slotUpdateAdvInfoWndState(int nShowState);
    void slotUpdateSystemInfo();
    void slotUpdateSmartInfo();

private:
    QPixmap* m_background;
    QLabel* m_title = nullptr;
    QByteArray m_selectedKey;
};
