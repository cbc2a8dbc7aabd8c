// A static text that draws itself with its own colours and font: a solid or gradient
// background or none (transparent over its parent), embossed or rotated text, blinking text,
// and a click that opens a web or mail address or notifies the parent. Setters chain.
#pragma once

#include <QColor>
#include <QFontMetrics>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <vector>

class CLinkLabel : public QWidget {
    Q_OBJECT
public:
    // The static styles that decide the text format.
    enum class TextStyle { Left, Center, Right, LeftNoWordWrap };
    enum LinkType { kNoLink = 0, kWebLink = 1, kMailLink = 2 };
    enum BlinkKind { kNoBlink = 0, kBlinkText = 1, kBlinkBackground = 2 };
    static constexpr int kNotifyCode = 0x8200;
    static constexpr int kMaxFaceLength = 31;
    static constexpr int kBlinkPeriodMs = 500;

    explicit CLinkLabel(int controlId = 0, QWidget* parent = nullptr);

    CLinkLabel& SetBackground(QColor colour, QColor second = QColor(), bool gradient = false);
    CLinkLabel& SetForeground(QColor colour);
    CLinkLabel& SetCaption(const QString& text);
    CLinkLabel& SetBold(bool bold);
    CLinkLabel& SetTypeface(const QString& face, int charset = 0);
    CLinkLabel& SetUnderline(bool on);
    CLinkLabel& SetItalic(bool on);
    CLinkLabel& SetPointSize(int points);
    CLinkLabel& SetStaticEdge(bool on);
    CLinkLabel& SetFrame(bool on);
    CLinkLabel& SetTransparentBack(bool on);
    CLinkLabel& BlinkText(bool on);
    CLinkLabel& BlinkBackground(bool on);
    CLinkLabel& SetUrlLink(bool enable, bool notifyParent);
    CLinkLabel& SetMailtoLink(bool enable, bool notifyParent);
    CLinkLabel& SetHoverCursor(const QCursor& cursor);
    CLinkLabel& SetEmboss(bool enable, bool raised);
    CLinkLabel& SetAngle(int degrees, bool enable);
    CLinkLabel& SetEmbossColour(QColor colour);
    CLinkLabel& SetUrl(const QString& url);
    CLinkLabel& SetTextStyle(TextStyle style, bool centerImage);

    [[nodiscard]] QString caption() const { return text_; }
    [[nodiscard]] const QString& faceName() const { return face_; }
    [[nodiscard]] QColor foreground() const { return fore_; }
    [[nodiscard]] bool isTransparent() const { return transparent_; }
    [[nodiscard]] int blinkPhase() const { return blinkPhase_; }
    [[nodiscard]] int blinkKind() const { return blinkKind_; }
    [[nodiscard]] bool blinkTimerActive() const { return timer_.isActive(); }
    [[nodiscard]] int controlId() const { return id_; }
    // The colour the text is drawn in now (blinking text vanishes into the background).
    [[nodiscard]] QColor currentTextColour() const;
    // The font the label draws with (free faces substituted for Arial and Verdana).
    [[nodiscard]] QFont drawFont() const;

    // Opens addresses (QDesktopServices by default; tests record them instead).
    void SetOpener(std::function<void(const QString&)> opener) { opener_ = std::move(opener); }
    // One tick of the blink timer.
    void onBlinkTimer();

    // Qt text flags for a style: centred and right texts wrap, left texts wrap unless
    // LeftNoWordWrap; a centre-image style centres one-line texts both ways and longer ones
    // horizontally only.
    static int TextFormat(TextStyle style, bool centerImage, const QString& text);
    // The text as drawn with a format in `width` pixels of `metrics`: CR LF as one line break,
    // and where the text wraps, a path or registry key is kept whole on one line; only one wider
    // than the whole line breaks, after its separators, rather than run past the edge.
    static QString ShownText(const QString& text, int format, const QFontMetrics& metrics, int width);
    struct Band {
        QRect rect;
        QColor colour;
    };
    // The gradient's bands: min(100, width) of them, the last reaching the right edge.
    static std::vector<Band> GradientBands(const QRect& r, QColor start, QColor end);
    // The free font drawn for a face name.
    static QString FreeFace(const QString& face);

signals:
    // A click while notify-parent is set: the label's id and kNotifyCode.
    void notify(int controlId, int code);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    CLinkLabel& redraw();

    int id_;
    QString text_;
    QColor fore_{Qt::black};
    QColor embossColour_{Qt::white};
    QColor customBack_;  // invalid: none
    QColor gradStart_, gradEnd_;
    int backKind_ = 0;
    QString face_ = QStringLiteral("Arial");
    int points_ = 9;
    bool bold_ = false, italic_ = false, underline_ = false;
    int escapement_ = 0;
    int blinkPhase_ = 0;
    bool timerStarted_ = false;
    int linkType_ = kNoLink;
    bool staticEdge_ = false, frame_ = false;
    bool transparent_ = false, emboss_ = false, embossRaised_ = false, notifyParent_ = false, rotate_ = false;
    int blinkKind_ = kNoBlink;
    QString url_;
    TextStyle style_ = TextStyle::Left;
    bool centerImage_ = false;
    QTimer timer_;
    std::function<void(const QString&)> opener_;
};
