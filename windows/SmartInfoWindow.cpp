#include "SmartInfoWindow.h"

#include "DetailRows.h"
#include "DetailTable.h"
#include "VXRaidAPI.h"
#include "VXRaidDefs.h"

#include <QLabel>
#include <QTableWidget>

#include <cstring>

namespace {

// The header spans the window's face from its left margin to the right one.
constexpr int kTitleWidth = 431;

[[maybe_unused]] constexpr const char* kColumnTitles[5] = {
    QT_TRANSLATE_NOOP("SmartInfoWindow", "ID"),        QT_TRANSLATE_NOOP("SmartInfoWindow", "Attribute Name"),
    QT_TRANSLATE_NOOP("SmartInfoWindow", "Value"),     QT_TRANSLATE_NOOP("SmartInfoWindow", "Threshold"),
    QT_TRANSLATE_NOOP("SmartInfoWindow", "Worst"),
};

// The title before the first update.
QString PlainTitle()
{
    return QStringLiteral("<font face=Verdana color=%1>%2</font>")
        .arg(QStringLiteral("blue"), VXRaidTr(g_szCommonText[11]));
}

// The header of a disk: its port, which tells it from the others of its model, its model and its
// serial number. Both come from the disk and are escaped, never read as markup.
QString DiskTitle(const QString& disk, bool notWatched)
{
    return QStringLiteral("<font face=Verdana color=%1>%2 [%3]</font>%4")
        .arg(QStringLiteral("blue"), VXRaidTr(g_szCommonText[11]), disk.toHtmlEscaped(),
             notWatched ? QStringLiteral("<font face=Verdana color=gray>%1</font>")
                              .arg(NotWatchedMark().toHtmlEscaped())
                        : QString());
}

}  // namespace

SmartInfoWindow::SmartInfoWindow(QWidget* parent) : DetailWindow(parent, kTitleWidth, PlainTitle())
{
    m_table = NewSmartTable(this, "SmartInfoWindow", 68);
    m_table->setShowGrid(true);
    m_table->setGeometry((picture(0).width() - 432) / 2, 77, 432, 223);
    m_table->show();

    addOkButton();
}

SmartInfoWindow::~SmartInfoWindow() = default;

void SmartInfoWindow::slotUpdateSmartInfo(const CONTROLLER_BLOCK* controllerInfo, uchar nDiskID, bool notWatched)
{
    if (controllerInfo == nullptr || nDiskID >= kControllerPorts)
        return;
    ClearDetailTable(m_table);
    std::memcpy(&m_block, controllerInfo, sizeof m_block);
    m_port = nDiskID;
    m_notWatched = notWatched;

    const DISK_INFO& disk = m_block.controllerInfo.disks[nDiskID];
    QString model;
    QString serial;
    CVXRaidAPI::BytesToTrimmedString(disk.model, model, sizeof disk.model);
    CVXRaidAPI::BytesToTrimmedString(disk.serial, serial, sizeof disk.serial);
    // Five disks of one model are told apart by their ports and serial numbers.
    const QString named = QStringLiteral("%1 %2: %3, %4")
                              .arg(VXRaidTr(g_szCommonText[2]), QString::number(nDiskID + 1), model, serial);
    titleLabel()->setText(DiskTitle(named, notWatched));
    // The window list and the task bar name the disk too, not only the program.
    setWindowTitle(QStringLiteral("%1 [%2] - %3").arg(VXRaidTr(g_szCommonText[11]), named, ProductName()));

    if (!notWatched)
        AppendDetailRows(m_table, BuildSmartRows(m_block, nDiskID), DetailFont(8, false));
}
