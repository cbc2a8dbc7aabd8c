// A button painted entirely from pictures (normal, pressed, hover, checked, disabled,
// checked-disabled) that keeps the behaviour of its kind: push button, check box or radio
// button. It keeps its own check state, shows its hover picture while the mouse is over it and
// paints through an off-screen picture.
#pragma once

#include "setup/rgn_bitmap.h"

#include <QAbstractButton>
#include <QCursor>

#include <array>

class CBmpBtnCtrl : public QAbstractButton {
    Q_OBJECT
public:
    // Button kinds by the style they were created with.
    enum Kind { kPushButton = 0, kDefPushButton = 1, kCheckBox = 2, kAutoCheckBox = 3, kRadioButton = 4,
                kAutoRadioButton = 9 };
    enum Picture { kNormal, kPressed, kChecked, kHover, kDisabled, kCheckedDisabled, kPictureCount };
    // The width the system gives a check mark, which check kinds replace by their picture.
    static constexpr int kCheckMarkWidth = 13;
    static constexpr QRgb kPanelColour = 0xFF475DAD;  // red 71, green 93, blue 173

    // `styleKind` is the kind of the button as created; it takes effect at the first LoadBitmaps.
    explicit CBmpBtnCtrl(int styleKind, QWidget* parent = nullptr);

    // Pictures by number (0 = none); false when the normal one (then nothing else is loaded) or
    // any other named one cannot be loaded.
    bool LoadBitmaps(int normal, int pressed, int hover, int checked, int disabled, int checkedDisabled);
    // The same from picture files or resource paths ("" = none).
    bool LoadBitmapFiles(const std::array<QString, kPictureCount>& files);
    // Sizes the button to its normal picture and, unless both are 0, moves it to (x, y).
    virtual void SizeToBitmap(int x, int y);
    virtual int GetCheck() const { return check_; }
    virtual void SetCheck(int check);
    virtual int GetButtonKind() const { return kind_; }

    // Owner settings (Setup sets none of them).
    void SetKeyColour(qint64 key, const QRect& inner);
    void SetOwnCursor(const QCursor& cursor);
    void SetTipText(const QString& tip);

    [[nodiscard]] bool IsHovering() const { return hover_; }
    [[nodiscard]] const CRgnBitmap& picture(Picture p) const { return pictures_[p]; }

    // Kind 0/1 push, 2/3 check, 4/9 radio, anything else: not painted.
    static bool IsPushKind(int kind) { return kind == kPushButton || kind == kDefPushButton; }
    static bool IsCheckKind(int kind) { return kind == kCheckBox || kind == kAutoCheckBox; }
    static bool IsRadioKind(int kind) { return kind == kRadioButton || kind == kAutoRadioButton; }
    // The picture a button of `kind` shows in the given state, falling back to normal when the
    // chosen one is missing (`have` tells which pictures are loaded).
    static Picture ChoosePicture(int kind, bool disabled, bool pressed, bool hover, bool checked,
                                 const std::array<bool, kPictureCount>& have);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void onClicked();
    void paintPush(QPainter& p, const QRect& r);
    void paintCheckOrRadio(QPainter& p, const QRect& r, bool radio);
    std::array<bool, kPictureCount> loaded() const;

    std::array<CRgnBitmap, kPictureCount> pictures_;
    qint64 keyColour_ = CRgnBitmap::kNoKey;
    QRect inner_;
    bool hover_ = false;
    int check_ = 0;
    int styleKind_;
    int kind_ = -1;
    QString tip_;
};
