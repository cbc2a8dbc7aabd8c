/*
 * Builds the skinned about box in one pass: the picture paths are filled first, the pictures
 * loaded from them, the frame applied, then the title, text and OK button laid over it at fixed
 * places. The picture's index ties the steps together, as paths and pixmaps share it.
 */
#include "AboutWindow.h"

#include "SkinButton.h"
#include "SkinPictures.h"
#include "VXRaidAPI.h"

#include <QLabel>

// Builds none of the contents: the label and button accessors return null and the pictures stay
// empty.
AboutWindow::AboutWindow(QWidget* parent) : SkinnedWindow(parent) {}

AboutWindow::AboutWindow(const QString& text, QWidget* parent, bool hideOnClose)
    : SkinnedWindow(parent, hideOnClose)
{
    if (!text.isEmpty())
        m_text = text;
    // Kept above the main window like the message windows, so it never ends up under it.
    KeepAboveOwner();

    setImagePaths();
    for (int i = 0; i < kPictureCount; ++i)
        m_pixmaps[i] = skin::SharedPicture(m_imagePaths[i]);
    applySkin(m_pixmaps[0], m_pixmaps[1]);
    const int w = m_pixmaps[0].width();
    const int h = m_pixmaps[0].height();

    m_titleLabel = new QLabel(this);
    // Optional, as every branding picture: anything but a regular file of a sane size is missing.
    m_titleLabel->setPixmap(
        skin::FolderPicture(VXRaidAPI().GetAppDir() + QStringLiteral("/aboutTitle.bmp"), m_pixmaps[5].size()));
    // Sized by the built-in title picture, which serves here only for its measure.
    m_titleLabel->setGeometry(24, 26, m_pixmaps[5].width(), m_pixmaps[5].height());
    m_titleLabel->show();

    m_textLabel = new QLabel(this);
    m_textLabel->setText(m_text);
    QFont font(QStringLiteral("Verdana"), 9);
    font.setWeight(QFont::Bold);
    m_textLabel->setFont(font);
    m_textLabel->setWordWrap(true);
    m_textLabel->setGeometry(115, 125, 180, 110);
    m_textLabel->show();

    m_okButton = new SkinButton(this);
    m_okButton->setPixmaps(&m_pixmaps[2], &m_pixmaps[3], &m_pixmaps[4]);
    // Placed from the frame picture's right and bottom edges: a 320 by 240 frame would put it at
    // 250, 134.
    m_okButton->setGeometry(w - 70, h - 106, m_pixmaps[2].width(), m_pixmaps[2].height());
    m_okButton->show();
    m_okButton->setToolTip(tr("OK button"));
    connect(m_okButton, &QAbstractButton::clicked, this, &QWidget::close);
    setDefaultButton(m_okButton);
}

// The labels and the button are children of the window, so Qt deletes them with it.
AboutWindow::~AboutWindow() = default;

void AboutWindow::setImagePaths()
{
    // The order is fixed, since the constructor picks by index: 0 frame, 1 mask, 2 to 4 the
    // button's normal, click and rollover states, 5 title.
    static const char* const kPaths[kPictureCount] = {
        ":/Images/aboutGUI.bmp", ":/Images/aboutGUI_mask.bmp", ":/Images/ok_normal.bmp",
        ":/Images/ok_click.bmp", ":/Images/ok_rollover.bmp",   ":/Images/aboutTitle.bmp",
    };
    for (int i = 0; i < kPictureCount; ++i)
        m_imagePaths[i] = QString::fromLatin1(kPaths[i]);
}
