#include "FirmwarePage.h"

#include <QLabel>

#include "PageFrame.h"
#include "VXRaidDefs.h"

FirmwarePage::FirmwarePage(QPixmap* background, unsigned char controllerIndex, QWidget* parent)
    : QWidget(parent), m_background(background), m_controller(controllerIndex)
{
    m_title = SetUpPageFrame(this, m_background, VXRaidTr(g_szCommonText[14]));
}

FirmwarePage::~FirmwarePage() = default;

void FirmwarePage::slotRefreshGUIData() {}

void FirmwarePage::slotUpdateSelectedInfo(QByteArray currentItem)
{
    if (currentItem.size() >= 2)
        m_controller = static_cast<unsigned char>(currentItem.at(1));
}
