#include "SmartInfoWindow.h"

#include "DetailTable.h"
#include "VXRaidAPI.h"
#include "VXRaidDefs.h"

#include <QLabel>
#include <QTableWidget>

#include <cstring>

namespace {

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

// The title of a disk; its model comes from the disk and is escaped, never read as markup.
QString DiskTitle(const QString& model)
{
    return QStringLiteral("<font face=Verdana color=%1>%2 [%3]</font>")
        .arg(QStringLiteral("blue"), VXRaidTr(g_szCommonText[11]), model.toHtmlEscaped());
}

}  // namespace

SmartInfoWindow::SmartInfoWindow(QWidget* parent) : DetailWindow(parent, 400, PlainTitle())
{
    m_table = NewSmartTable(this, "SmartInfoWindow", 68);
    m_table->setShowGrid(true);
    m_table->setGeometry((picture(0).width() - 432) / 2, 77, 432, 223);
    m_table->show();

    addOkButton();
}

SmartInfoWindow::~SmartInfoWindow() = default;

void SmartInfoWindow::slotUpdateSmartInfo(const CONTROLLER_BLOCK* controllerInfo, uchar nDiskID)
{
    if (controllerInfo == nullptr || nDiskID >= kControllerPorts)
        return;
    ClearDetailTable(m_table);
    std::memcpy(&m_block, controllerInfo, sizeof m_block);
    m_port = nDiskID;

    QString model;
    CVXRaidAPI::BytesToTrimmedString(m_block.controllerInfo.disks[nDiskID].model, model, 41);
    titleLabel()->setText(DiskTitle(model));

    AppendDetailRows(m_table, BuildSmartRows(m_block, nDiskID), DetailFont(8, false));
}
