#include "SmartInfoWindow.h"

#include "DetailTable.h"
#include "VXRaidAPI.h"
#include "VXRaidDefs.h"

#include <QCoreApplication>
#include <QFont>
#include <QHeaderView>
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
    m_table = new QTableWidget(this);
    m_table->setColumnCount(5);
    QStringList titles;
    for (const char* title : kSmartColumnTitles)
        titles << QCoreApplication::translate("SmartInfoWindow", title);
    m_table->setHorizontalHeaderLabels(titles);
    m_table->verticalHeader()->hide();
    m_table->setShowGrid(true);
    static constexpr int kWidths[5] = {40, 185, 50, 70, 68};
    for (int column = 0; column < 5; ++column)
        m_table->setColumnWidth(column, kWidths[column]);
    m_table->setStyleSheet(kDetailTableSheet);
    m_table->horizontalHeader()->setStyleSheet(kDetailHeaderSheet);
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

    QFont font(QStringLiteral("Verdana"), 8);
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    AppendDetailRows(m_table, BuildSmartRows(m_block, nDiskID), font);
}
