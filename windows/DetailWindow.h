// The frame of the two skinned detail windows (SMART information, hardware monitor): a frameless
// window cut to the detail-window outline and dragged by the mouse, a rich-text title at the top
// left and an OK button at the bottom centre. Closing it in any way hides it and clears its show
// flag; the window lives on until its owner goes. Each time the user opens it, it comes up beside
// the main window, on that window's screen; Return and Escape press its OK.
#pragma once

#include "SkinnedWindow.h"

#include <QPixmap>
#include <QString>
#include <QStringList>

class QLabel;
class SkinButton;

class DetailWindow : public SkinnedWindow {
    Q_OBJECT
public:
    static constexpr int kPictureCount = 5;

    ~DetailWindow() override;

    // The skin pictures every detail window loads, in the order of its picture table.
    static QStringList PicturePaths();

    // True while the window counts as opened by the user (set at construction; its owner clears
    // it right after building the window). Closing the window clears it. The window never reads it.
    // Opening it again (the flag set after it was clear) places it beside the main window at its
    // next show; a show with the flag still set (the main window back from the tray) keeps its place.
    void setShowFlag(bool shown);
    [[nodiscard]] bool showFlag() const { return isOpen(); }

    [[nodiscard]] QLabel* titleLabel() const { return m_titleLabel; }
    [[nodiscard]] SkinButton* okButton() const { return m_okButton; }
    [[nodiscard]] QString imagePath(int index) const { return m_imagePaths[index]; }
    [[nodiscard]] const QPixmap& picture(int index) const { return m_pictures[index]; }

    void setVisible(bool visible) override;

protected:
    // Loads the skin, cuts and sizes the window and adds the title label (titleWidth x 25 at
    // (90, 55)) with `title` as rich text. The window stays hidden.
    DetailWindow(QWidget* parent, int titleWidth, const QString& title);
    // Adds the OK button; called by the subclass after its own widgets.
    void addOkButton();

private:
    void loadSkin();

    QLabel* m_titleLabel = nullptr;
    SkinButton* m_okButton = nullptr;
    QPixmap m_pictures[kPictureCount];
    QString m_imagePaths[kPictureCount];
    bool m_placeOnShow = true;
};
