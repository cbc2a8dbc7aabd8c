/*
 * Builds the skinned frame and decides where it comes up. The constructor fills the picture paths,
 * loads the pictures, shapes the window and adds the title; addOkButton later relies on those
 * pictures for its looks and position. On opening, setShowFlag notes that a place is wanted, and
 * the next setVisible uses up that note.
 */
#include "DetailWindow.h"

#include "SkinButton.h"
#include "SkinPictures.h"
#include "VXRaidDefs.h"
#include "WindowPlace.h"

#include <QLabel>

DetailWindow::DetailWindow(QWidget* parent, int titleWidth, const QString& title)
    : SkinnedWindow(parent, /*hideOnClose=*/true)
{
    loadSkin();
    // The outline comes from the shared mask: the mask picture itself waits for a use.
    for (int i = 0; i < kPictureCount; ++i) {
        if (i == 1)
            skin::DeferPicture(&m_pictures[i], m_imagePaths[i]);
        else
            m_pictures[i] = skin::SharedPicture(m_imagePaths[i]);
    }
    applySkin(m_pictures[0], m_pictures[1]);

    m_titleLabel = new QLabel(this);
    m_titleLabel->setTextFormat(Qt::RichText);
    m_titleLabel->setText(title);
    m_titleLabel->setGeometry(90, 55, titleWidth, 25);
    m_titleLabel->show();
}

void DetailWindow::setShowFlag(bool shown)
{
    // The old flag is read before setOpen replaces it, so setting an already set flag asks for no
    // new place.
    if (shown && !showFlag())
        m_placeOnShow = true;
    setOpen(shown);
}

void DetailWindow::setVisible(bool visible)
{
    // Beside the main window on its screen, within what the panels and the tray leave free; the
    // window manager would put it anywhere (under the tray, on another screen).
    if (visible && !isVisible() && m_placeOnShow) {
        // The move comes before the base class shows the window, so it appears at its new place.
        // Without a parent it is not moved, yet the request is spent.
        m_placeOnShow = false;
        const QWidget* owner = parentWidget() != nullptr ? parentWidget()->window() : nullptr;
        if (owner != nullptr)
            move(skin::BesidePlace(owner->frameGeometry(), frameGeometry().size(), skin::FreeArea(owner)));
    }
    SkinnedWindow::setVisible(visible);
}

DetailWindow::~DetailWindow()
{
    // The address of this picture was given to DeferPicture, so it is withdrawn while the member
    // still exists.
    skin::ForgetPicture(&m_pictures[1]);
}

QStringList DetailWindow::PicturePaths()
{
    // The order is fixed by the indexes used elsewhere: 0 and 1 shape the window, 2 to 4 are the
    // button's pictures.
    return {QStringLiteral(":/Images/AdvInfoGUI.bmp"),           QStringLiteral(":/Images/AdvInfoGUI_mask.bmp"),
            QStringLiteral(":/Images/AdvInfoButton_normal.bmp"), QStringLiteral(":/Images/AdvInfoButton_click.bmp"),
            QStringLiteral(":/Images/AdvInfoButton_rollover.bmp")};
}

void DetailWindow::loadSkin()
{
    const QStringList paths = PicturePaths();
    for (int i = 0; i < kPictureCount; ++i)
        m_imagePaths[i] = paths.at(i);
}

void DetailWindow::addOkButton()
{
    m_okButton = new SkinButton(this);
    m_okButton->setPixmaps(&m_pictures[2], &m_pictures[3], &m_pictures[4]);
    m_okButton->setButtonText(VXRaidTr(g_szButtonText[2]));
    m_okButton->setToolTip(VXRaidTr(g_szButtonText[3]));
    connect(m_okButton, &QAbstractButton::clicked, this, &QWidget::close);
    const QPixmap& rest = m_pictures[2];
    // Centred on the window picture: widths of 600 and 80 give x = 260.
    m_okButton->setGeometry((m_pictures[0].width() - rest.width()) / 2, m_pictures[0].height() - 85, rest.width(),
                            rest.height());
    m_okButton->show();
    setDefaultButton(m_okButton);
}
