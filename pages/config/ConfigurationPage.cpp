#include "ConfigurationPage.h"

#include <QLabel>

#include "PageFrame.h"
#include "VXRaidAPI.h"
#include "VXRaidDefs.h"

ConfigurationPage::ConfigurationPage(QPixmap* background, unsigned char nController, QWidget* parent)
    : QWidget(parent), m_background(background), m_controller(nController)
{
    m_title = SetUpPageFrame(this, m_background, VXRaidTr(g_szCommonText[10]));
}

ConfigurationPage::~ConfigurationPage() = default;

void ConfigurationPage::slotRefreshGUIData()
{
    // A configuration has ended once the controllers are seen again after it.
    if (g_VXRaidAPI.IsConfiguring() && g_VXRaidAPI.IsControllerPresent())
        g_VXRaidAPI.SetConfiguring(false);
}

void ConfigurationPage::slotUpdateSelectedInfo(QByteArray currentItem)
{
    if (currentItem.size() >= 2 && static_cast<unsigned char>(currentItem.at(1)) != m_controller)
        m_controller = static_cast<unsigned char>(currentItem.at(1));
}
