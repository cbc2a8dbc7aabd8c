#include "EventLogPage.h"

#include <QLabel>
#include <QPalette>

#include "VXRaidAPI.h"
#include "VXRaidDefs.h"

EventLogPage::EventLogPage(QPixmap* background, QWidget* parent) : QWidget(parent), m_background(background)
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
                         .arg(QStringLiteral("#1c3f78"), VXRaidTr(g_szCommonText[9]).toHtmlEscaped()));
    m_title->move(20, 8);
    m_title->adjustSize();
}

EventLogPage::~EventLogPage() = default;

void EventLogPage::slotRefreshGUIData()
{
    g_VXRaidAPI.newEvents.clear();
}
