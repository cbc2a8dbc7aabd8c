/*
 * Paints a button from up to six pictures and keeps its hover and check state itself. Loading
 * fixes the kind and fills the pictures; mouse events and SetCheck change the state and ask for a
 * repaint, and paintEvent lets ChoosePicture turn that state into a picture. The calls have an
 * order: load first, then SetKeyColour, as loading resets the key, and SizeToBitmap last, as it
 * needs the kind, the normal picture and the key.
 */
#include "setup/bmp_btn_ctrl.h"

#include "setup/setup_resources.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStyleOptionFocusRect>

namespace {
// Grey text that stays legible on the dark button faces.
const QColor kGrayText(0xA8, 0xAE, 0xC0);
}

CBmpBtnCtrl::CBmpBtnCtrl(int styleKind, QWidget* parent) : QAbstractButton(parent), styleKind_(styleKind)
{
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::NoFocus);
    // Connected first, so the check state has changed when the owner hears of the click.
    connect(this, &QAbstractButton::clicked, this, &CBmpBtnCtrl::onClicked);
}

bool CBmpBtnCtrl::LoadBitmaps(int normal, int pressed, int hover, int checked, int disabled, int checkedDisabled)
{
    const auto path = [](int id) { return id ? SetupPicturePath(id) : QString(); };
    std::array<QString, kPictureCount> files;
    files[kNormal] = path(normal);
    files[kPressed] = path(pressed);
    files[kHover] = path(hover);
    files[kChecked] = path(checked);
    files[kDisabled] = path(disabled);
    files[kCheckedDisabled] = path(checkedDisabled);
    return LoadBitmapFiles(files);
}

bool CBmpBtnCtrl::LoadBitmapFiles(const std::array<QString, kPictureCount>& files)
{
    // Set by the first load only; the low byte decides, so 0x103 becomes 3, a check box.
    if (kind_ == -1)
        kind_ = styleKind_ & 0xFF;
    for (CRgnBitmap& b : pictures_)
        b.clear();
    keyColour_ = CRgnBitmap::kNoKey;
    inner_ = QRect();
    // The normal picture is the fallback for all the others, so nothing is loaded without it;
    // another picture's failure only makes the result false.
    if (files[kNormal].isEmpty() || !pictures_[kNormal].load(files[kNormal]))
        return false;
    bool ok = true;
    for (Picture p : {kPressed, kHover, kChecked, kDisabled, kCheckedDisabled}) {
        if (!files[p].isEmpty() && !pictures_[p].load(files[p]))
            ok = false;
    }
    update();
    return ok;
}

void CBmpBtnCtrl::SizeToBitmap(int x, int y)
{
    QSize s = pictures_[kNormal].GetSize();
    // A button 200 wide with a 21 x 24 picture becomes 21 + 200 - 13 + 2 = 210 wide and 28 high.
    // The present width goes in, so a second call widens it again.
    if (IsCheckKind(kind_) || IsRadioKind(kind_)) {
        // The text keeps the width the button had; the picture replaces the check mark.
        s = QSize(s.width() + width() - kCheckMarkWidth + 2, s.height() + 4);
    }
    // Only kind 0 is cut to shape, not the default push button, and only with a key in the 24-bit
    // colour range.
    if (kind_ == kPushButton && keyColour_ >= 0 && keyColour_ <= 0xFFFFFF) {
        if (const QRegion* r = pictures_[kNormal].CreateRgnFromColor(keyColour_, inner_))
            setMask(*r);
    }
    resize(s);
    if (x != 0 || y != 0)
        move(x, y);
}

QSize CBmpBtnCtrl::sizeHint() const
{
    return pictures_[kNormal].isNull() ? QSize(80, 22) : pictures_[kNormal].GetSize();
}

void CBmpBtnCtrl::SetCheck(int check)
{
    // A disabled button keeps its check state, so set the state before disabling it.
    if (!isEnabled() || check == check_)
        return;
    check_ = check;
    update();
}

// Takes effect at the next SizeToBitmap.
void CBmpBtnCtrl::SetKeyColour(qint64 key, const QRect& inner)
{
    keyColour_ = key;
    inner_ = inner;
}

void CBmpBtnCtrl::SetOwnCursor(const QCursor& cursor)
{
    setCursor(cursor);
}

void CBmpBtnCtrl::SetTipText(const QString& tip)
{
    tip_ = tip;
}

// A check box toggles, while a radio button only ever turns on; clearing the others of its group
// is not done here.
void CBmpBtnCtrl::onClicked()
{
    if (IsCheckKind(kind_))
        SetCheck(GetCheck() ? 0 : 1);
    else if (IsRadioKind(kind_))
        SetCheck(1);
}

void CBmpBtnCtrl::enterEvent(QEnterEvent* event)
{
    hover_ = true;
    // The tip reaches Qt here, so a new one shows from the next entry on; an empty tip leaves the
    // previous one in place.
    if (!tip_.isEmpty())
        setToolTip(tip_);
    if (isEnabled())
        update();
    QAbstractButton::enterEvent(event);
}

void CBmpBtnCtrl::leaveEvent(QEvent* event)
{
    hover_ = false;
    if (isEnabled())
        update();
    QAbstractButton::leaveEvent(event);
}

std::array<bool, CBmpBtnCtrl::kPictureCount> CBmpBtnCtrl::loaded() const
{
    std::array<bool, kPictureCount> have{};
    for (int i = 0; i < kPictureCount; ++i)
        have[i] = !pictures_[i].isNull();
    return have;
}

// Push kinds let pressed win over hover; the others let hover win over pressed, and checked over
// both. A missing picture falls back straight to normal, not to the next best state: disabled and
// checked without its own picture shows normal even if the disabled one is loaded.
CBmpBtnCtrl::Picture CBmpBtnCtrl::ChoosePicture(int kind, bool disabled, bool pressed, bool hover, bool checked,
                                                const std::array<bool, kPictureCount>& have)
{
    Picture p = kNormal;
    if (IsPushKind(kind)) {
        p = disabled ? kDisabled : pressed ? kPressed : hover ? kHover : kNormal;
    } else {
        p = disabled && checked ? kCheckedDisabled
            : disabled          ? kDisabled
            : checked           ? kChecked
            : hover             ? kHover
            : pressed           ? kPressed
                                : kNormal;
    }
    return have[p] ? p : kNormal;
}

void CBmpBtnCtrl::paintEvent(QPaintEvent*)
{
    const QRect r = rect();
    if (r.isEmpty())
        return;
    QImage off(r.size(), QImage::Format_ARGB32_Premultiplied);
    off.fill(Qt::transparent);
    {
        // The inner block ends this painter before the picture it drew on is copied to the widget.
        QPainter p(&off);
        if (parentWidget())
            p.setFont(parentWidget()->font());
        if (IsPushKind(kind_))
            paintPush(p, r);
        else if (IsCheckKind(kind_))
            paintCheckOrRadio(p, r, false);
        else if (IsRadioKind(kind_))
            paintCheckOrRadio(p, r, true);
    }
    QPainter(this).drawImage(0, 0, off);
}

void CBmpBtnCtrl::paintPush(QPainter& p, const QRect& rect)
{
    const bool disabled = !isEnabled();
    const bool pressed = isDown();
    const CRgnBitmap& pic = pictures_[ChoosePicture(kind_, disabled, pressed, hover_, check_ != 0, loaded())];
    if (pic.GetSize() == rect.size())
        pic.Draw(p, 0, 0);
    else
        pic.Draw9Grid(p, rect, QSize(5, 5));
    // The focus mark is left out while the mouse hovers over an unpressed button that has no hover
    // picture.
    if ((!hover_ || pressed || disabled || !pictures_[kHover].isNull()) && (focusPolicy() & Qt::TabFocus) &&
        isEnabled() && hasFocus()) {
        p.setPen(QPen(Qt::white, 1, Qt::DotLine));
        p.drawRect(rect.adjusted(1, 1, -2, -2));
    }
    if (text().isEmpty())
        return;
    QRect tr = rect;
    if (pressed)
        tr.translate(1, 1);
    p.setPen(isEnabled() ? QColor(Qt::white) : kGrayText);
    p.drawText(tr, Qt::AlignCenter | Qt::TextSingleLine, p.fontMetrics().elidedText(text(), Qt::ElideRight, tr.width()));
}

void CBmpBtnCtrl::paintCheckOrRadio(QPainter& p, const QRect& rect, bool radio)
{
    p.fillRect(rect, QColor::fromRgb(kPanelColour));
    const bool disabled = !isEnabled();
    const CRgnBitmap& pic = pictures_[ChoosePicture(kind_, disabled, isDown(), hover_, check_ != 0, loaded())];
    const QSize ps = pic.GetSize();
    const QRect picRect(rect.left(), (rect.top() + rect.bottom() + 1) / 2 - ps.height() / 2, ps.width(), ps.height());
    pic.DrawStretched(p, picRect);
    if (radio) {
        QFont f(QStringLiteral("Liberation Sans"));
        f.setPixelSize(12);
        p.setFont(f);
    }
    QRect textRect;
    if (!text().isEmpty()) {
        const int h = p.fontMetrics().height();
        const int top = (rect.top() + rect.bottom() + 1) / 2 - h / 2;
        textRect = QRect(ps.width() + 4, top, rect.width() - ps.width() - 4, h + 1);
        if (!radio)
            textRect.translate(0, -1);
        p.setPen(disabled ? kGrayText : QColor(Qt::white));
        p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                   p.fontMetrics().elidedText(text(), Qt::ElideRight, textRect.width()));
    }
    // A check box marks focus only when Tab can reach it and it has text; a radio button marks it
    // in either case, around its picture when it has no text.
    const bool focusWanted = isEnabled() && hasFocus() && (radio || (focusPolicy() & Qt::TabFocus));
    if (focusWanted && (!textRect.isNull() || radio)) {
        p.setPen(QPen(Qt::white, 1, Qt::DotLine));
        p.drawRect(textRect.isNull() ? picRect : textRect.adjusted(-2, -1, 2, 1));
    }
}
