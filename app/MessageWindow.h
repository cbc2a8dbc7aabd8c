// The skinned pop-up that shows one controller event: a frameless window cut to its outline
// picture, a title and banner picture by kind, the message in the kind's colour and an OK button.
#pragma once

#include "SkinnedWindow.h"

#include <QPixmap>
#include <QString>

class QLabel;
class QTextEdit;
class SkinButton;

class MessageWindow : public SkinnedWindow {
    Q_OBJECT
public:
    enum Kind { Information = 0, Warning = 1, Error = 2 };
    static constexpr int kPictureCount = 11;

    // Builds the complete window; the caller places and shows it. The text is shown as plain
    // text, never interpreted as markup; a text taller than the box makes the window taller, as far
    // as the work area of the parent's screen allows (the rest scrolls). With hideOnClose false the window is destroyed once a
    // close has been accepted (do not keep a plain pointer to it; QPointer tells when it is gone);
    // with true a close only hides it and it can be shown again.
    MessageWindow(const QString& text, int kind, QWidget* parent, bool hideOnClose);
    // A bare frameless window: no pictures, mask or children.
    explicit MessageWindow(QWidget* parent);
    ~MessageWindow() override;

    void setImagePaths();
    // The path at index (0 to kPictureCount - 1) of the image path table setImagePaths fills.
    static QString PicturePath(int index);

    [[nodiscard]] QString text() const { return m_text; }
    [[nodiscard]] int kind() const { return m_kind; }
    [[nodiscard]] QLabel* titleLabel() const { return m_titleLabel; }
    [[nodiscard]] QLabel* bannerLabel() const { return m_bannerLabel; }
    [[nodiscard]] QTextEdit* textBox() const { return m_textBox; }
    [[nodiscard]] SkinButton* okButton() const { return m_okButton; }
    [[nodiscard]] const QPixmap& picture(int index) const { return m_pixmaps[index]; }
    [[nodiscard]] QString imagePath(int index) const { return m_imagePaths[index]; }

    // The window's place in the cascade of open message windows (0 the first), -1 before it is
    // placed; its owner sets it.
    void setCascadeSlot(int slot) { m_cascadeSlot = slot; }
    [[nodiscard]] int cascadeSlot() const { return m_cascadeSlot; }

    // Text colour of a kind: blue information, orange warning, red error.
    static QColor KindColor(int kind);

private:
    QString m_text;
    int m_kind = Information;
    int m_cascadeSlot = -1;
    QLabel* m_titleLabel = nullptr;
    QLabel* m_bannerLabel = nullptr;
    QTextEdit* m_textBox = nullptr;
    SkinButton* m_okButton = nullptr;
    QPixmap m_pixmaps[kPictureCount];
    QString m_imagePaths[kPictureCount];
};
