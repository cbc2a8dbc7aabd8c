#include "SkinnedWindow.h"

#include <QCloseEvent>
#include <QMouseEvent>
#include <QPixmap>

#include "SkinPictures.h"

SkinnedWindow::SkinnedWindow(QWidget* parent, bool hideOnClose)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), m_hideOnClose(hideOnClose)
{
    setWindowTitle(ProductName());
}

QString SkinnedWindow::ProductName()
{
    return QStringLiteral("Stavenor");
}

SkinnedWindow::~SkinnedWindow() = default;

void SkinnedWindow::applySkin(const QPixmap& face, const QPixmap& mask)
{
    // A deferred mask picture (still null) has its outline too.
    const QRegion outline = skin::MaskRegion(&mask);
    if (!outline.isEmpty())
        setMask(outline);
    QPalette pal = palette();
    pal.setBrush(QPalette::All, backgroundRole(), QBrush(face));
    setPalette(pal);
    resize(face.width(), face.height());
}

void SkinnedWindow::mousePressEvent(QMouseEvent* event)
{
    m_dragging = true;
    m_pressPos = event->globalPosition().toPoint();
    m_windowOrigin = m_pressPos - event->position().toPoint();
}

void SkinnedWindow::mouseReleaseEvent(QMouseEvent*)
{
    m_dragging = false;
}

void SkinnedWindow::mouseMoveEvent(QMouseEvent* event)
{
    if (m_dragging)
        move(m_windowOrigin + (event->globalPosition().toPoint() - m_pressPos));
}

void SkinnedWindow::closeEvent(QCloseEvent* event)
{
    m_open = false;
    if (m_hideOnClose) {
        hide();
        event->ignore();
    } else {
        event->accept();
    }
}
