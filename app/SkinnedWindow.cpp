#include "SkinnedWindow.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include "SkinButton.h"
#include "SkinPictures.h"

#if QT_CONFIG(xcb)
#include <xcb/xcb.h>
#endif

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
    applySkin(face, skin::MaskRegion(&mask));
}

void SkinnedWindow::applySkin(const QPixmap& face, const QRegion& outline)
{
    if (!outline.isEmpty())
        setMask(outline);
    QPalette pal = palette();
    pal.setBrush(QPalette::All, backgroundRole(), QBrush(face));
    setPalette(pal);
    resize(face.width(), face.height());
}

void SkinnedWindow::setDefaultButton(QAbstractButton* button)
{
    m_defaultButton = button;
    if (button == nullptr)
        return;
    button->setFocus(Qt::OtherFocusReason);
    if (auto* skinned = qobject_cast<SkinButton*>(button))
        skinned->setFocusShown(true);
}

void SkinnedWindow::keyPressEvent(QKeyEvent* event)
{
    // Return and Escape answer the window as its OK does, wherever the focus is in it (its children
    // leave these keys to the window). Keys with Ctrl, Alt or Meta are left alone.
    const int key = event->key();
    const bool answers = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape;
    const Qt::KeyboardModifiers other = event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    // A key held down since before the window had the focus (a Return typed on a page as the
    // window came) repeats here: it answers nothing, so the window is never closed unread.
    if (answers && event->isAutoRepeat()) {
        event->accept();
        return;
    }
    if (answers && other == Qt::NoModifier && m_defaultButton != nullptr && m_defaultButton->isEnabled() &&
        m_defaultButton->isVisible()) {
        event->accept();
        m_defaultButton->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void SkinnedWindow::KeepAboveOwner()
{
    // As a dialog the window is transient for its owner.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
}

void SkinnedWindow::TieToOwner()
{
    TieWindowToOwner(this);
}

void SkinnedWindow::TieWindowToOwner(QWidget* window)
{
    if (window == nullptr)
        return;
    QWidget* owner = window->parentWidget() != nullptr ? window->parentWidget()->window() : nullptr;
    QWindow* handle = window->windowHandle();
    if (owner == nullptr || handle == nullptr || owner->windowHandle() == nullptr)
        return;
    handle->setTransientParent(owner->windowHandle());
#if QT_CONFIG(xcb)
    // The toolkit writes the tie (WM_TRANSIENT_FOR) only when it maps the window; writing it
    // again, on the toolkit's own connection so that it follows the owner's map, makes the
    // window manager read it anew.
    auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (x11 == nullptr || x11->connection() == nullptr)
        return;
    const auto ownerId = static_cast<xcb_window_t>(owner->winId());
    xcb_change_property(x11->connection(), XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window->winId()),
                        XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1, &ownerId);
    xcb_flush(x11->connection());
#endif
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
    emit closed();
}
