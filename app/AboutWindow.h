// The skinned about box: the message window's frame with the branding picture of the program
// folder, the about text and a round OK button. Like a message window it is a dialog of its
// owner, kept above it (SkinnedWindow::KeepAboveOwner), and not modal.
#pragma once

#include "SkinnedWindow.h"

#include <QPixmap>
#include <QString>

class QLabel;
class SkinButton;

class AboutWindow : public SkinnedWindow {
    Q_OBJECT
public:
    static constexpr int kPictureCount = 6;

    // Builds the complete window; the caller places and shows it. The text is rich text: the
    // creator's markup (colour, line breaks) takes effect, so a creator that puts outside texts in
    // it escapes them first (QString::toHtmlEscaped). The title picture is read from
    // "<application folder>/aboutTitle.bmp".
    AboutWindow(const QString& text, QWidget* parent, bool hideOnClose);
    explicit AboutWindow(QWidget* parent);
    ~AboutWindow() override;

    void setImagePaths();

    [[nodiscard]] QString text() const { return m_text; }
    [[nodiscard]] QLabel* titleLabel() const { return m_titleLabel; }
    [[nodiscard]] QLabel* textLabel() const { return m_textLabel; }
    [[nodiscard]] SkinButton* okButton() const { return m_okButton; }
    [[nodiscard]] const QPixmap& picture(int index) const { return m_pixmaps[index]; }
    [[nodiscard]] QString imagePath(int index) const { return m_imagePaths[index]; }

private:
    QString m_text;
    QLabel* m_titleLabel = nullptr;
    QLabel* m_textLabel = nullptr;
    SkinButton* m_okButton = nullptr;
    QPixmap m_pixmaps[kPictureCount];
    QString m_imagePaths[kPictureCount];
};
