// Buttons painted from the program's own pictures instead of the platform style.
#pragma once

#include <QAbstractButton>
#include <QPixmap>
#include <QString>

class QEnterEvent;
class QEvent;
class QFocusEvent;
class QPaintEvent;
class QPainter;
class QRect;

namespace skin {
// The sign of the keyboard focus on a skinned button: a dotted frame, light under dark so that it
// shows on any picture, just inside `rect`.
void DrawFocusRing(QPainter* painter, const QRect& rect);
// Whether a button that gains the focus for `reason` shows it: the focus that the keys or the
// program move to it, not the focus a click gives along with the press (the press shows itself).
// When its window comes (back) to the front, the button shows what it showed before (`before`):
// a window that comes up gives its first button the focus without a sign, as the desktop does,
// until the keys move it (a window's OK is marked from the start, setFocusShown).
bool ShowsFocus(Qt::FocusReason reason, bool before);
}  // namespace skin

// A button painted entirely from one of three pictures (normal, click, rollover) with an optional
// text (the button's text) centred over it. A sticky button latches in the click look and reports
// its id through buttonPressed(int). The pictures belong to the caller and must outlive the button.
class SkinButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit SkinButton(QWidget* parent);
    SkinButton(QPixmap* normal, QPixmap* click, QPixmap* rollover, const QString& text, int id, bool sticky,
               QWidget* parent);
    ~SkinButton() override;

    void setPixmaps(QPixmap* normal, QPixmap* click, QPixmap* rollover);
    void setButtonText(const QString& text);
    void setId(int id) { m_id = id; }
    void setSticky(bool sticky) { m_sticky = sticky; }
    void setPressed(bool pressed);
    void drawButton(QPainter* painter);

    // The picture painted now (one of the three, or none), for the owner's checks.
    [[nodiscard]] const QPixmap* currentPixmap() const { return m_current; }
    [[nodiscard]] bool isPressed() const { return m_pressed; }
    [[nodiscard]] bool isSticky() const { return m_sticky; }
    [[nodiscard]] int id() const { return m_id; }
    [[nodiscard]] QString buttonText() const { return text(); }
    // The button has the keyboard focus and draws its sign (a click's focus draws none).
    [[nodiscard]] bool showsFocus() const { return hasFocus() && m_focusShown; }
    // Shows the focus whenever it has it, until a click gives it the focus (a window's OK, which
    // Return presses, from the moment the window comes up).
    void setFocusShown(bool shown);

signals:
    void buttonPressed(int id);

public slots:
    void slotPressed();
    void slotReleased();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void init();

    QPixmap* m_normal = nullptr;
    QPixmap* m_click = nullptr;
    QPixmap* m_rollover = nullptr;
    QPixmap* m_current = nullptr;
    bool m_pressed = false;
    bool m_sticky = false;
    int m_id = -1;
    bool m_focusShown = false;  // the focus came by the keys or from the program
};
