// The SMART information window of one disk: the skinned detail window with the disk's model in its
// title and one row per known SMART attribute (id, name, value, threshold, worst). The RAID and
// disk information page owns it and fills it through slotUpdateSmartInfo.
#pragma once

#include "DetailWindow.h"
#include "VXRaidBlock.h"

class QTableWidget;

class SmartInfoWindow : public DetailWindow {
    Q_OBJECT
public:
    // Builds the whole window and leaves it hidden; the owner passes itself as parent.
    explicit SmartInfoWindow(QWidget* parent);
    ~SmartInfoWindow() override;

    [[nodiscard]] QTableWidget* table() const { return m_table; }
    // The block last handed over (all zeros before the first update).
    [[nodiscard]] const CONTROLLER_BLOCK& shownBlock() const { return m_block; }
    [[nodiscard]] int shownPort() const { return m_port; }
    [[nodiscard]] bool shownNotWatched() const { return m_notWatched; }

public slots:
    // Copies the whole block and shows port nDiskID's model and attributes; the pointer needs to
    // be valid only during the call. A null block or a port above 4 is ignored. Does not change
    // the window's visibility. While the disk's controller is not watched (`notWatched`) the
    // header says so and no attribute is shown: the block holds the last ones read.
    void slotUpdateSmartInfo(const CONTROLLER_BLOCK* controllerInfo, uchar nDiskID, bool notWatched = false);

private:
    QTableWidget* m_table = nullptr;
    CONTROLLER_BLOCK m_block{};
    int m_port = 0;
    bool m_notWatched = false;
};
