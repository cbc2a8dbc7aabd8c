// A flat push button whose icon is one of three pictures and whose outline is cut to a mask.
#pragma once

#include <QPixmap>
#include <QPushButton>

class QEnterEvent;
class QEvent;
class QFocusEvent;
class QPaintEvent;

// Latches when pressed and reports its id with buttonPressed(int) until the owner releases it with
// setPressed(false). In the mask picture black pixels belong to the button, white ones are cut
// away. The pictures belong to the caller and must outlive the button.
class ShapedButton : public QPushButton {
    Q_OBJECT
public:
    ShapedButton(QPixmap* normal, QPixmap* click, QPixmap* rollover, QPixmap* mask, int id, QWidget* parent);
    explicit ShapedButton(QWidget* parent);
    ~ShapedButton() override;

    void setPixmaps(QPixmap* normal, QPixmap* click, QPixmap* rollover);
    void setPressed(bool pressed);

    [[nodiscard]] const QPixmap* currentPixmap() const { return m_current; }
    [[nodiscard]] bool isPressed() const { return m_pressed; }
    [[nodiscard]] int id() const { return m_id; }
    // The button has the keyboard focus and draws its sign (a click's focus draws none).
    [[nodiscard]] bool showsFocus() const { return hasFocus() && m_focusShown; }

signals:
    void buttonPressed(int id);

public slots:
    void slotPressed();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void showPicture(QPixmap* picture);

    QPixmap* m_normal = nullptr;
    QPixmap* m_click = nullptr;
    QPixmap* m_rollover = nullptr;
    QPixmap* m_mask = nullptr;
    QPixmap* m_current = nullptr;
    int m_id = -1;
    bool m_pressed = false;
    bool m_focusShown = false;  // the focus came by the keys or from the program
};
