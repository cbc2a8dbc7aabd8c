/*
 * Shows one controller's hardware monitor record as a caption above a table. The full constructor
 * and both slots lead to fillHardwareMonitor, which empties the table, copies the record under the
 * snapshot lock and then sets a caption, adding rows only for a valid record of a watched
 * controller. m_controller selects the record, so it has to be set before a refill.
 */
#include "SysInfoPage.h"

#include "DetailRows.h"
#include "DetailTable.h"
#include "DetailTree.h"
#include "PageFrame.h"
#include "VXRaidAPI.h"
#include "VXRaidDefs.h"

#include <QFont>
#include <QLabel>
#include <QReadLocker>
#include <QTableWidget>

SysInfoPage::SysInfoPage(QPixmap* background, uchar controllerIndex, QWidget* parent)
    : QWidget(parent), m_background(background), m_controller(controllerIndex)
{
    const int w = m_background != nullptr ? m_background->width() : 609;
    m_title = SetUpPageFrame(this, m_background, VXRaidTr(g_szCommonText[15]));
    m_title->show();

    m_caption = NewCaptionLabel(this);
    m_caption->setGeometry(20, 45, w - 60, 25);
    m_caption->show();

    m_table = NewMonitorTable(this, 200);

    fillHardwareMonitor();

    m_table->setGeometry(20, 71, w - 60, 182);
    m_table->show();
}

SysInfoPage::SysInfoPage(QWidget* parent) : QWidget(parent) {}

SysInfoPage::~SysInfoPage() = default;

void SysInfoPage::slotRefreshGUIData()
{
    if (m_table != nullptr)
        fillHardwareMonitor();
}

void SysInfoPage::slotUpdateSelectedInfo(QByteArray currentItem)
{
    // The length test has to precede at(1), which needs at least two bytes.
    if (m_table == nullptr || currentItem.size() != detailtree::kSelectedKeyLength)
        return;
    const auto controller = static_cast<uchar>(currentItem.at(1));
    // As an unsigned byte, 0xFF reads as 255 and fails the range test; as a signed -1 it would
    // pass.
    if (controller >= kMaxControllers || controller == m_controller)
        return;
    m_controller = controller;
    fillHardwareMonitor();
}

void SysInfoPage::fillHardwareMonitor()
{
    ClearDetailTable(m_table);
    const QFont font = DetailFont(9, true);
    m_caption->setFont(font);

    // The monitor thread rewrites the table: read the record under the snapshot lock.
    HW_MONITOR_INFO record{};
    // The constructor stores its index unchecked, so an index of 4 must be stopped here before it
    // reaches the table.
    const bool known = m_controller < kMaxControllers;
    bool notWatched = false;
    if (known) {
        QReadLocker lock(&snapshotLock);
        record = VXRaidAPI().hwMonitorTable[m_controller];
        notWatched = VXRaidAPI().IsNotWatched(m_controller);
    }
    // An unwatched controller skips the validity test, so it gets its own caption below even when
    // its last record is invalid.
    if (!VXRaidAPI().IsControllerPresent() || !known || (!notWatched && !IsMonitorRecordValid(record))) {
        m_caption->setText(NoMonitorInformationText(kMonitorPageStyle));
        return;
    }
    const QString caption = QStringLiteral("%1 %2: %3")
                                .arg(VXRaidTr(g_szCommonText[1]))
                                .arg(m_controller + 1)
                                .arg(VXRaidTr(g_szCommonText[15]));
    // A controller not watched: its record is the last one read, and none of it is shown.
    if (notWatched) {
        m_caption->setText(caption + NotWatchedMark());
        return;
    }
    m_caption->setText(caption);
    AppendDetailRows(m_table, BuildMonitorRows(record, kMonitorPageStyle), font);
}
