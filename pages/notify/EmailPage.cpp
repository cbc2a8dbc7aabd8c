#include "EmailPage.h"

#include <QLabel>

#include "PageFrame.h"
#include "VXRaidDefs.h"

EmailPage::EmailPage(QPixmap* background, QWidget* parent) : QWidget(parent), m_background(background)
{
    m_title = SetUpPageFrame(this, m_background, VXRaidTr(g_szCommonText[12]));
}

EmailPage::~EmailPage() = default;

void EmailPage::slotApplyMailSetting() {}
