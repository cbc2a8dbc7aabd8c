// A skinned top-level window: frameless, cut to the outline of a mask picture, its face a
// background picture; any mouse button drags it, and a close can be turned into a hide so the
// window can be shown again. Every skinned window is titled with the product name, as the main
// window is, so the task bar never shows the program's file name.
#pragma once

#include <QPoint>
#include <QWidget>

class QCloseEvent;
class QMouseEvent;
class QPixmap;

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

protected:
    explicit SkinnedWindow(QWidget* parent, bool hideOnClose = false);

    // Cuts the window to the outline of mask (when there is one), paints face as its background
    // and gives it face's size.
    void applySkin(const QPixmap& face, const QPixmap& mask);

    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QPoint m_pressPos;
    QPoint m_windowOrigin;
    bool m_hideOnClose = false;
    bool m_open = true;
    bool m_dragging = false;
};
