#include "ProgressMessage.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

ProgressMessage::ProgressMessage(const QString& title, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    m_label = new QLabel(title, this);
    m_bar = new QProgressBar(this);
    m_bar->setRange(0, 100);
    layout->addWidget(m_label);
    layout->addWidget(m_bar);
    resize(381, 120);
}

ProgressMessage::~ProgressMessage() = default;

void ProgressMessage::startProgress()
{
    m_failed = false;
    m_bar->setValue(m_bar->minimum());
}

void ProgressMessage::slotCloseProgressMessage(bool success)
{
    if (success) {
        m_bar->setValue(m_bar->maximum());
    } else {
        if (m_failed)
            return;
        m_failed = true;
    }
    hide();
    m_bar->setValue(m_bar->minimum());
}
