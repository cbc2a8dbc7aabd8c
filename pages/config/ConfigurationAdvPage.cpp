#include "ConfigurationAdvPage.h"

#include <QLabel>
#include <QPalette>

#include "VXRaidAPI.h"
#include "VXRaidDefs.h"

ConfigurationAdvPage::ConfigurationAdvPage(QPixmap* background, unsigned char nController, QWidget* parent)
    : QWidget(parent), m_background(background), m_controller(nController)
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
                         .arg(QStringLiteral("#1c3f78"), VXRaidTr(g_szCommonText[13]).toHtmlEscaped()));
    m_title->move(20, 8);
    m_title->adjustSize();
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
