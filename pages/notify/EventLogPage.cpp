#include "EventLogPage.h"

#include <QLabel>

#include "PageFrame.h"
#include "VXRaidAPI.h"
#include "VXRaidDefs.h"

EventLogPage::EventLogPage(QPixmap* background, QWidget* parent) : QWidget(parent), m_background(background)
{
    m_title = SetUpPageFrame(this, m_background, VXRaidTr(g_szCommonText[9]));
}

EventLogPage::~EventLogPage() = default;

void EventLogPage::slotRefreshGUIData()
{
    g_VXRaidAPI.newEvents.clear();
}
