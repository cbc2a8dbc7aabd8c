#include "RaidDiskPage.h"

#include <QLabel>
#include <QPalette>

#include "VXRaidDefs.h"

RaidDiskPage::RaidDiskPage(QPixmap* background, unsigned char nController, unsigned char nVolume, QWidget* parent)
    : QWidget(parent), m_background(background)
{
    if (m_background != nullptr && !m_background->isNull()) {
        setFixedSize(m_background->size());
        QPalette pal = palette();
        pal.setBrush(QPalette::Window, QBrush(*m_background));
        setPalette(pal);
        setAutoFillBackground(true);
    }
    m_title = new QLabel(this);
    m_title->setTextFormat(Qt::RichText);
    m_title->setText(QStringLiteral("<h3><font face=Verdana color=%1>%2</font></h3>")
                         .arg(QStringLiteral("#1c3f78"), VXRaidTr(g_szCommonText[8]).toHtmlEscaped()));
    m_title->move(20, 8);
    m_title->adjustSize();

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
