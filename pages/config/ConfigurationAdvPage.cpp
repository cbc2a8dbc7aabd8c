#include "ConfigurationAdvPage.h"

#include <QLabel>

#include "PageFrame.h"
#include "VXRaidAPI.h"
#include "VXRaidDefs.h"

ConfigurationAdvPage::ConfigurationAdvPage(QPixmap* background, unsigned char nController, QWidget* parent)
    : QWidget(parent), m_background(background), m_controller(nController)
{
    m_title = SetUpPageFrame(this, m_background, VXRaidTr(g_szCommonText[13]));
}

ConfigurationAdvPage::~ConfigurationAdvPage() = default;

void ConfigurationAdvPage::slotRefreshGUIData()
{
    // A configuration has ended once the controllers are seen again after it.
    if (g_VXRaidAPI.IsConfiguring() && g_VXRaidAPI.IsControllerPresent())
        g_VXRaidAPI.SetConfiguring(false);
}

void ConfigurationAdvPage::slotUpdateSelectedInfo(QByteArray currentItem)
{
    if (currentItem.size() >= 2 && static_cast<unsigned char>(currentItem.at(1)) != m_controller)
        m_controller = static_cast<unsigned char>(currentItem.at(1));
}
