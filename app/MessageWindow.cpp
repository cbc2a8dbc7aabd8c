#include "MessageWindow.h"

#include "SkinButton.h"
#include "SkinPictures.h"
#include "VXRaidDefs.h"
#include "WindowPlace.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPainter>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>
#include <cmath>

namespace {

// The row of the face that a window grown for a long text repeats: inside the text box's frame,
// where the picture runs straight down.
constexpr int kGrowRow = 155;

// The picture with its row `row` repeated `extra` times, the rows below it moved down.
QPixmap Grown(const QPixmap& picture, int row, int extra)
{
    const int w = picture.width();
    const int h = picture.height();
    QPixmap grown(w, h + extra);
    grown.fill(Qt::transparent);
    QPainter painter(&grown);
    painter.drawPixmap(0, 0, picture, 0, 0, w, row);
    painter.drawPixmap(QRect(0, row, w, extra), picture, QRect(0, row, w, 1));
    painter.drawPixmap(0, row + extra, picture, 0, row, w, h - row);
    painter.end();
    return grown;
}

// The outline grown the same way.
QRegion Grown(const QRegion& outline, int width, int height, int row, int extra)
{
    QRegion grown = outline & QRect(0, 0, width, row);
    for (const QRect& part : outline & QRect(0, row, width, 1))
        grown += QRect(part.x(), row, part.width(), extra);
    grown += (outline & QRect(0, row, width, height - row)).translated(0, extra);
    return grown;
}

// The height the text box needs to show its whole text at its width, frame included. The box's
// own document is laid out at that width (a copy of it may lay out a text in another script
// otherwise); the box lays it out again at its size when it is shown.
int WholeTextHeight(QTextEdit* box)
{
    box->ensurePolished();
    const QRect inside = box->contentsRect();
    QTextDocument* document = box->document();
    document->setTextWidth(inside.width());
    return static_cast<int>(std::ceil(document->size().height())) + box->height() - inside.height();
}

int ClampKind(int kind)
{
    // Only information, warning and error have pictures; anything else is shown as information.
    return (kind >= MessageWindow::Information && kind <= MessageWindow::Error) ? kind : MessageWindow::Information;
}

}  // namespace

QColor MessageWindow::KindColor(int kind)
{
    switch (kind) {
    case Warning:
        return QColor(255, 127, 0);
    case Error:
        return QColor(255, 0, 0);
    default:
        return QColor(0, 0, 255);
    }
}

MessageWindow::MessageWindow(QWidget* parent) : SkinnedWindow(parent) {}

MessageWindow::MessageWindow(const QString& text, int kind, QWidget* parent, bool hideOnClose)
    : SkinnedWindow(parent, hideOnClose), m_kind(kind)
{
    if (!text.isEmpty())
        m_text = text;
    // A window that is not reused goes away with its accepted close.
    setAttribute(Qt::WA_DeleteOnClose, !hideOnClose);
    KeepAboveOwner();

    setImagePaths();
    for (int i = 0; i < kPictureCount; ++i)
        m_pixmaps[i] = skin::SharedPicture(m_imagePaths[i]);

    applySkin(m_pixmaps[0], m_pixmaps[1]);
    const int w = m_pixmaps[0].width();
    const int h = m_pixmaps[0].height();

    const int shown = ClampKind(kind);
    m_titleLabel = new QLabel(this);
    m_titleLabel->setPixmap(m_pixmaps[5 + shown]);
    m_titleLabel->setGeometry(106, 5, m_pixmaps[5].width(), m_pixmaps[5].height());
    m_titleLabel->show();

    m_bannerLabel = new QLabel(this);
    m_bannerLabel->setPixmap(m_pixmaps[8 + shown]);
    m_bannerLabel->setGeometry(52, 60, m_pixmaps[8].width(), m_pixmaps[8].height());
    m_bannerLabel->show();

    m_textBox = new QTextEdit(this);
    m_textBox->setReadOnly(true);
    m_textBox->setStyleSheet(QStringLiteral("background-color: transparent"));
    m_textBox->setAlignment(Qt::AlignLeft);
    QFont font(QStringLiteral("Verdana"), 8);
    font.setWeight(QFont::Bold);
    m_textBox->setCurrentFont(font);
    m_textBox->setTextColor(KindColor(shown));
    // A word longer than the box breaks where it must: no part of the text lies out of sight.
    m_textBox->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_textBox->setPlainText(m_text);
    m_textBox->setGeometry(60, 113, m_pixmaps[8].width() - 16, 85);

    // A text taller than the box makes the window taller, as far as the screen it comes up on
    // allows beside the tray (a text taller still scrolls): the face and the outline grow in the text box's rows.
    int extra = std::max(0, WholeTextHeight(m_textBox) - m_textBox->height());
    const QRect area = skin::FreeArea(parent != nullptr ? parent->window() : this);
    if (!area.isEmpty())
        extra = std::min(extra, std::max(0, area.height() - h));
    if (extra > 0) {
        const QRegion outline = skin::MaskRegion(&m_pixmaps[1]);
        applySkin(Grown(m_pixmaps[0], kGrowRow, extra), Grown(outline, w, h, kGrowRow, extra));
        m_textBox->resize(m_textBox->width(), m_textBox->height() + extra);
    }
    m_textBox->show();

    m_okButton = new SkinButton(this);
    m_okButton->setPixmaps(&m_pixmaps[2], &m_pixmaps[3], &m_pixmaps[4]);
    m_okButton->setButtonText(QCoreApplication::translate("CVXRaidAPI", g_szButtonText[2]));
    m_okButton->setToolTip(QCoreApplication::translate("CVXRaidAPI", g_szButtonText[3]));
    connect(m_okButton, &QAbstractButton::clicked, this, &QWidget::close);
    const int bw = m_pixmaps[2].width();
    m_okButton->setGeometry(w / 2 - bw / 2, h + extra - 55, bw, m_pixmaps[2].height());
    m_okButton->show();
    setDefaultButton(m_okButton);
}

MessageWindow::~MessageWindow() = default;

QString MessageWindow::PicturePath(int index)
{
    static const char* const kPaths[kPictureCount] = {
        ":/Images/messageGUI.bmp",       ":/Images/messageGUI_mask.bmp",   ":/Images/button_normal.bmp",
        ":/Images/button_click.bmp",     ":/Images/button_rollover.bmp",   ":/Images/msgTitle_info.bmp",
        ":/Images/msgTitle_warning.bmp", ":/Images/msgTitle_error.bmp",    ":/Images/message_info.bmp",
        ":/Images/message_warning.bmp",  ":/Images/message_error.bmp",
    };
    return index >= 0 && index < kPictureCount ? QString::fromLatin1(kPaths[index]) : QString();
}

void MessageWindow::setImagePaths()
{
    for (int i = 0; i < kPictureCount; ++i)
        m_imagePaths[i] = PicturePath(i);
}
