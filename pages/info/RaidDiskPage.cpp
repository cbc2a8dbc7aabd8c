#include "RaidDiskPage.h"

#include <QLabel>

#include "PageFrame.h"
#include "VXRaidDefs.h"

RaidDiskPage::RaidDiskPage(QPixmap* background, unsigned char nController, unsigned char nVolume, QWidget* parent)
    : QWidget(parent), m_background(background)
{
    m_title = SetUpPageFrame(this, m_background, VXRaidTr(g_szCommonText[8]));

    const char kind = nVolume < 5 ? 2 : 1;
    m_selectedKey = QByteArray(6, char(127));
    m_selectedKey[0] = kind;
    m_selectedKey[1] = char(nController);
    m_selectedKey[2] = char(nVolume);
}

RaidDiskPage::~RaidDiskPage() = default;

void RaidDiskPage::slotRefreshGUIData() {}

void RaidDiskPage::slotUpdateSelectedInfo(QByteArray currentItem)
{
    if (currentItem.size() == 6 && currentItem != m_selectedKey)
        m_selectedKey = currentItem;
}

void RaidDiskPage::slotUpdateRebuildProgress(unsigned char, unsigned char, RAID_PORT*) {}

void RaidDiskPage::slotUpdateAdvInfoWndState(int) {}

void RaidDiskPage::slotUpdateSystemInfo() {}

void RaidDiskPage::slotUpdateSmartInfo() {}
