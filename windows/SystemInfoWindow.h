// The hardware monitor window of one controller: the skinned detail window with a framed header
// naming the controller and a two-column table of its temperature, fan speed and monitored supply
// voltages, each marked Normal or Abnormal. The RAID and disk information page owns it and fills
// it through slotUpdateSystemInfo.
#pragma once

#include "DetailWindow.h"
#include "transport/krc5x_records.h"

class QLabel;
class QTableWidget;

class SystemInfoWindow : public DetailWindow {
    Q_OBJECT
public:
    // Builds the whole window and leaves it hidden; the owner passes itself as parent.
    explicit SystemInfoWindow(QWidget* parent);
    ~SystemInfoWindow() override;

    [[nodiscard]] QLabel* headerLabel() const { return m_headerLabel; }
    [[nodiscard]] QTableWidget* table() const { return m_table; }
    [[nodiscard]] int controllerIndex() const { return m_controller; }

public slots:
    // Copies the four records at systemInfo (controllers 0 to 3) and shows controller
    // nControllerID; the pointer needs to be valid only during the call. A null pointer or a
    // controller above 3 is ignored. Does not change the window's visibility. While the controller
    // is not watched (`notWatched`) the header says so and no reading is shown: the record is the
    // last one read.
    void slotUpdateSystemInfo(const HW_MONITOR_INFO* systemInfo, uchar nControllerID, bool notWatched = false);

private:
    QLabel* m_headerLabel = nullptr;
    QTableWidget* m_table = nullptr;
    HW_MONITOR_INFO m_records[kMaxControllers]{};
    uchar m_controller = 0;
};
