// A skinned top-level window: frameless, cut to the outline of a mask picture, its face a
// background picture; any mouse button drags it, and a close can be turned into a hide so the
// window can be shown again. Every skinned window is titled with the product name, as the main
// window is, so the task bar never shows the program's file name.
#pragma once

#include <QPoint>
#include <QWidget>

class QAbstractButton;
class QCloseEvent;
class QKeyEvent;
class QMouseEvent;
class QPixmap;
class QRegion;

class SkinnedWindow : public QWidget {
    Q_OBJECT
public:
    ~SkinnedWindow() override;

    // The product name, never translated: the title of every window of the manager.
    static QString ProductName();

    // Cleared when the window is closed (hidden or not); the creator sets it when it shows it again.
    void setOpen(bool open) { m_open = open; }
    [[nodiscard]] bool isOpen() const { return m_open; }
    [[nodiscard]] bool hidesOnClose() const { return m_hideOnClose; }

    // Tells the window manager again that this window belongs to the window of its parent, so
    // that it is kept above that window (for a window made with KeepAboveOwner). A window manager
    // forgets the tie when the owner's window is taken off the screen (hidden to the tray) and
    // does not take it up again when the owner comes back; the owner calls this each time it is
    // shown. Nothing happens before either window has been shown.
    void TieToOwner();
    // The same for any window of the program that has a parent (the mail warning, a dialog).
    static void TieWindowToOwner(QWidget* window);

signals:
    // The window was closed (hidden or to be destroyed): its owner hands the keyboard focus on.
    void closed();

protected:
    explicit SkinnedWindow(QWidget* parent, bool hideOnClose = false);

    // Cuts the window to the outline of mask (when there is one), paints face as its background
    // and gives it face's size.
    void applySkin(const QPixmap& face, const QPixmap& mask);
    // The same with the outline given as a region (a face grown from its picture).
    void applySkin(const QPixmap& face, const QRegion& outline);
    // The button that Return, Enter and Escape press (the window's OK): it also takes the
    // keyboard focus, so the window shows where the keys go from the moment it comes up.
    void setDefaultButton(QAbstractButton* button);
    // Makes the window a dialog of its parent's window: the window manager keeps it above that
    // window however often the owner is raised or a box of the owner opens, until it is closed.
    // It is not modal and stays above no other program.
    void KeepAboveOwner();

    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QAbstractButton* m_defaultButton = nullptr;
    QPoint m_pressPos;
    QPoint m_windowOrigin;
    bool m_hideOnClose = false;
    bool m_open = true;
    bool m_dragging = false;
};
