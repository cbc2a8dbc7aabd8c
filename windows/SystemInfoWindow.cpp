/*
 * Keeps a copy of the monitor records handed to it and shows one of them as a header above a
 * table. The constructor builds the widgets without data. slotUpdateSystemInfo then clears the old
 * rows first, so its early returns leave a header over an empty table.
 */
#include "SystemInfoWindow.h"

#include "DetailTable.h"
#include "VXRaidDefs.h"

#include <QFont>
#include <QLabel>
#include <QTableWidget>

#include <cstring>

SystemInfoWindow::SystemInfoWindow(QWidget* parent)
    : DetailWindow(parent, 200,
                   QStringLiteral("<h3><font face=Verdana color=%1>%2</font></h3>")
                       .arg(QStringLiteral("blue"), VXRaidTr(g_szCommonText[15])))
{
    // Centres the 400-pixel widgets: a picture 460 wide gives x = 30.
    const int x = (picture(0).width() - 400) / 2;
    m_headerLabel = NewCaptionLabel(this);
    m_headerLabel->setGeometry(x, 90, 400, 25);
    m_headerLabel->show();

    m_table = NewMonitorTable(this, 225);
    m_table->setGeometry(x, 116, 400, 168);
    m_table->show();

    addOkButton();
}

SystemInfoWindow::~SystemInfoWindow() = default;

void SystemInfoWindow::slotUpdateSystemInfo(const HW_MONITOR_INFO* systemInfo, uchar nControllerID, bool notWatched)
{
    if (systemInfo == nullptr || nControllerID >= kMaxControllers)
        return;
    ClearDetailTable(m_table);
    // The size is that of the whole array, so systemInfo must point to kMaxControllers records,
    // not just the one shown.
    std::memcpy(m_records, systemInfo, sizeof m_records);
    m_controller = nControllerID;

    const QFont font = DetailFont(8, true);
    m_headerLabel->setFont(font);

    const HW_MONITOR_INFO& record = m_records[m_controller];
    const QString controller = QStringLiteral("%1 %2").arg(VXRaidTr(g_szCommonText[1])).arg(m_controller + 1);
    // Tested before validity, so the mark appears even over an invalid record.
    if (notWatched) {
        m_headerLabel->setText(controller + NotWatchedMark());
        return;
    }
    if (!IsMonitorRecordValid(record)) {
        m_headerLabel->setText(NoMonitorInformationText(kMonitorWindowStyle));
        return;
    }
    m_headerLabel->setText(controller);
    AppendDetailRows(m_table, BuildMonitorRows(record, kMonitorWindowStyle), font);
}
