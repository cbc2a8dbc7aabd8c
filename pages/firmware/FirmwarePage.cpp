#include "FirmwarePage.h"

#include <QLabel>
#include <QPalette>

#include "VXRaidDefs.h"

FirmwarePage::FirmwarePage(QPixmap* background, unsigned char controllerIndex, QWidget* parent)
    : QWidget(parent), m_background(background), m_controller(controllerIndex)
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
                         .arg(QStringLiteral("#1c3f78"), VXRaidTr(g_szCommonText[14]).toHtmlEscaped()));
    m_title->move(20, 8);
    m_title->adjustSize();
}

FirmwarePage::~FirmwarePage() = default;

void FirmwarePage::slotRefreshGUIData() {}

void FirmwarePage::slotUpdateSelectedInfo(QByteArray currentItem)
{
    if (currentItem.size() >= 2)
        m_controller = static_cast<unsigned char>(currentItem.at(1));
}
