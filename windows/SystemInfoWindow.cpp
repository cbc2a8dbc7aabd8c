#include "SystemInfoWindow.h"

#include "DetailTable.h"
#include "VXRaidDefs.h"

#include <QFont>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>

#include <cstring>

SystemInfoWindow::SystemInfoWindow(QWidget* parent)
    : DetailWindow(parent, 200,
                   QStringLiteral("<h3><font face=Verdana color=%1>%2</font></h3>")
                       .arg(QStringLiteral("blue"), VXRaidTr(g_szCommonText[15])))
{
    const int x = (picture(0).width() - 400) / 2;
    m_headerLabel = new QLabel(this);
    m_headerLabel->setTextFormat(Qt::PlainText);
    m_headerLabel->setStyleSheet(kDetailCaptionSheet);
    m_headerLabel->setAlignment(Qt::AlignCenter);
    m_headerLabel->setGeometry(x, 90, 400, 25);
    m_headerLabel->show();

    m_table = new QTableWidget(this);
    m_table->setColumnCount(2);
    m_table->setShowGrid(false);
    m_table->horizontalHeader()->hide();
    m_table->verticalHeader()->hide();
    m_table->setColumnWidth(0, 170);
    m_table->setColumnWidth(1, 225);
    m_table->setStyleSheet(kDetailTableSheet);
    m_table->setGeometry(x, 116, 400, 168);
    m_table->show();

    addOkButton();
}

SystemInfoWindow::~SystemInfoWindow() = default;

void SystemInfoWindow::slotUpdateSystemInfo(const HW_MONITOR_INFO* systemInfo, uchar nControllerID)
{
    if (systemInfo == nullptr || nControllerID >= kMaxControllers)
        return;
    ClearDetailTable(m_table);
    std::memcpy(m_records, systemInfo, sizeof m_records);
    m_controller = nControllerID;

    QFont font(QStringLiteral("Verdana"), 8);
    font.setWeight(QFont::Bold);
    font.setItalic(false);
    m_headerLabel->setFont(font);

    const HW_MONITOR_INFO& record = m_records[m_controller];
    if (!IsMonitorRecordValid(record)) {
        m_headerLabel->setText(NoMonitorInformationText(kMonitorWindowStyle));
        return;
    }
    m_headerLabel->setText(QStringLiteral("%1 %2").arg(VXRaidTr(g_szCommonText[1])).arg(m_controller + 1));
    AppendDetailRows(m_table, BuildMonitorRows(record, kMonitorWindowStyle), font);
}
