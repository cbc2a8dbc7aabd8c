/*
 * Shows a text that can blink, rotate, be embossed and act as a web or mail link. The setters
 * store their settings and return the label, so that calls chain. Painting reads that state
 * afresh: background, edge, then text, with TextFormat and ShownText preparing the text. One timer
 * flips a phase that the text colour depends on, and a mouse press either notifies the parent or
 * opens the link.
 */
#include "setup/link_label.h"

#include <QDesktopServices>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>

#include <algorithm>

CLinkLabel::CLinkLabel(int controlId, QWidget* parent) : QWidget(parent), id_(controlId)
{
    fore_ = palette().color(QPalette::WindowText);
    timer_.setInterval(kBlinkPeriodMs);
    connect(&timer_, &QTimer::timeout, this, &CLinkLabel::onBlinkTimer);
    opener_ = [](const QString& url) { QDesktopServices::openUrl(QUrl(url)); };
}

QString CLinkLabel::FreeFace(const QString& face)
{
    if (face.compare(QLatin1String("Arial"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Liberation Sans");
    if (face.compare(QLatin1String("Verdana"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("DejaVu Sans");
    return face;
}

QFont CLinkLabel::drawFont() const
{
    QFont f(FreeFace(face_));
    // Points at 96 pixels per inch, as the pictures the texts sit on are laid out.
    f.setPixelSize(std::max(1, (points_ * 96 + 36) / 72));
    f.setBold(bold_);
    f.setItalic(italic_);
    f.setUnderline(underline_);
    return f;
}

CLinkLabel& CLinkLabel::redraw()
{
    update();
    return *this;
}

CLinkLabel& CLinkLabel::SetBackground(QColor colour, QColor second, bool gradient)
{
    backKind_ = gradient ? 1 : 0;
    gradStart_ = colour;
    gradEnd_ = second;
    customBack_ = gradient ? QColor() : colour;
    return redraw();
}

CLinkLabel& CLinkLabel::SetForeground(QColor colour)
{
    fore_ = colour;
    return redraw();
}

CLinkLabel& CLinkLabel::SetCaption(const QString& text)
{
    text_ = text;
    setAccessibleName(text);
    return redraw();
}

CLinkLabel& CLinkLabel::SetBold(bool bold)
{
    bold_ = bold;
    return redraw();
}

CLinkLabel& CLinkLabel::SetTypeface(const QString& face, int)
{
    face_ = face.left(kMaxFaceLength);
    return redraw();
}

CLinkLabel& CLinkLabel::SetUnderline(bool on)
{
    underline_ = on;
    return redraw();
}

CLinkLabel& CLinkLabel::SetItalic(bool on)
{
    italic_ = on;
    return redraw();
}

CLinkLabel& CLinkLabel::SetPointSize(int points)
{
    points_ = std::max(1, points);
    return redraw();
}

CLinkLabel& CLinkLabel::SetStaticEdge(bool on)
{
    staticEdge_ = on;
    return *this;
}

CLinkLabel& CLinkLabel::SetFrame(bool on)
{
    frame_ = on;
    return *this;
}

CLinkLabel& CLinkLabel::SetTransparentBack(bool on)
{
    transparent_ = on;
    setAttribute(Qt::WA_TranslucentBackground, on);
    return redraw();
}

// Both kinds of blinking share one timer and one phase, so the later call takes over. Starting
// again sets the phase back to 0 and begins a full period.
CLinkLabel& CLinkLabel::BlinkText(bool on)
{
    if (on) {
        timer_.stop();
        blinkPhase_ = 0;
        timerStarted_ = true;
        timer_.start();
        blinkKind_ = kBlinkText;
    } else {
        if (timerStarted_)
            timer_.stop();
        blinkKind_ = kNoBlink;
    }
    return *this;
}

CLinkLabel& CLinkLabel::BlinkBackground(bool on)
{
    if (on) {
        timer_.stop();
        blinkPhase_ = 0;
        timerStarted_ = true;
        timer_.start();
        blinkKind_ = kBlinkBackground;
    } else if (timerStarted_) {
        timer_.stop();
    }
    return *this;
}

CLinkLabel& CLinkLabel::SetUrlLink(bool enable, bool notifyParent)
{
    // One field holds the link kind: turning on one link replaces the other, and turning off
    // either removes both.
    linkType_ = enable ? kWebLink : kNoLink;
    notifyParent_ = notifyParent;
    return *this;
}

CLinkLabel& CLinkLabel::SetMailtoLink(bool enable, bool notifyParent)
{
    linkType_ = enable ? kMailLink : kNoLink;
    notifyParent_ = notifyParent;
    return *this;
}

CLinkLabel& CLinkLabel::SetHoverCursor(const QCursor& cursor)
{
    setCursor(cursor);
    return *this;
}

CLinkLabel& CLinkLabel::SetEmboss(bool enable, bool raised)
{
    emboss_ = enable;
    embossRaised_ = raised;
    return redraw();
}

CLinkLabel& CLinkLabel::SetAngle(int degrees, bool enable)
{
    // Kept in tenths of a degree, counter-clockwise: 90 is stored as 900 and painted as a rotation
    // by -90.
    escapement_ = degrees * 10;
    rotate_ = enable;
    return redraw();
}

CLinkLabel& CLinkLabel::SetEmbossColour(QColor colour)
{
    embossColour_ = colour;
    return redraw();
}

CLinkLabel& CLinkLabel::SetUrl(const QString& url)
{
    url_ = url;
    return *this;
}

CLinkLabel& CLinkLabel::SetTextStyle(TextStyle style, bool centerImage)
{
    style_ = style;
    centerImage_ = centerImage;
    return redraw();
}

void CLinkLabel::onBlinkTimer()
{
    blinkPhase_ = blinkPhase_ ? 0 : 1;
    redraw();
}

QColor CLinkLabel::currentTextColour() const
{
    // In phase 0 the text takes the plain background colour and vanishes; without such a colour,
    // as with a gradient, it turns black.
    if (blinkKind_ == kBlinkText && blinkPhase_ == 0)
        return customBack_.isValid() ? customBack_ : QColor(Qt::black);
    return fore_;
}

int CLinkLabel::TextFormat(TextStyle style, bool centerImage, const QString& text)
{
    // Centring overrides the style. Only a carriage return with a line feed counts as a line break
    // here: a text with a lone line feed is laid out on a single line.
    if (centerImage) {
        return text.contains(QLatin1String("\r\n")) ? int(Qt::AlignHCenter | Qt::AlignTop)
                                                    : int(Qt::AlignCenter | Qt::TextSingleLine);
    }
    int f = Qt::AlignTop;
    switch (style) {
    case TextStyle::Center:
        f |= Qt::AlignHCenter | Qt::TextWordWrap;
        break;
    case TextStyle::Right:
        f |= Qt::AlignRight | Qt::TextWordWrap;
        break;
    case TextStyle::LeftNoWordWrap:
        f |= Qt::AlignLeft;
        break;
    case TextStyle::Left:
        f |= Qt::AlignLeft | Qt::TextWordWrap;
        break;
    }
    if (text.contains(QLatin1Char('\t')))
        f |= Qt::TextExpandTabs;
    return f;
}

namespace {

// A character of a path or a registry key as a text holds one: no space, no ideograph (a text in
// Chinese or Japanese runs into a path without a space).
bool InPath(QChar c)
{
    // Surrogates lie above 0x2E80 too, so a path word never holds half of a pair and ShownText can
    // put a mark after any character in it.
    return !c.isSpace() && c.unicode() < 0x2E80;
}

}  // namespace

// Controls where wrapping may break a path. Each word with a slash or backslash is measured: if it
// fits the width, joiners between its characters move it to the next line as a whole; if not, a
// break is offered after each separator. Other words, and texts that do not wrap, get no marks.
QString CLinkLabel::ShownText(const QString& text, int format, const QFontMetrics& metrics, int width)
{
    QString shown = text;
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    if ((format & Qt::TextWordWrap) == 0)
        return shown;
    // A word joiner forbids a break and a zero-width space offers one; neither draws anything.
    QString out;
    out.reserve(shown.size() * 2);
    for (qsizetype i = 0; i < shown.size();) {
        if (!InPath(shown[i])) {
            out += shown[i++];
            continue;
        }
        qsizetype end = i;
        while (end < shown.size() && InPath(shown[end]))
            ++end;
        const QString word = shown.mid(i, end - i);
        i = end;
        if (!word.contains(QLatin1Char('/')) && !word.contains(QLatin1Char('\\'))) {
            out += word;
            continue;
        }
        const bool whole = metrics.horizontalAdvance(word) <= width;
        for (qsizetype k = 0; k < word.size(); ++k) {
            out += word[k];
            // No mark after the last character, or the joiner would tie the word to what follows.
            if (k + 1 == word.size())
                break;
            if (whole)
                out += QChar(0x2060);
            else if (word[k] == QLatin1Char('/') || word[k] == QLatin1Char('\\'))
                out += QChar(0x200B);
        }
    }
    return out;
}

// Splits the width into at most 100 bands, with colours stepped in units of 1/256 so that small
// differences are not lost.
std::vector<CLinkLabel::Band> CLinkLabel::GradientBands(const QRect& r, QColor start, QColor end)
{
    const int n = std::max(1, std::min(100, r.width()));
    // From 0 to 255 over 100 bands the step is 65280 / 100 = 652, and the last band gets 99 * 652
    // / 256 = 252, just short of the end colour.
    const int stepR = ((end.red() - start.red()) * 256) / n;
    const int stepG = ((end.green() - start.green()) * 256) / n;
    const int stepB = ((end.blue() - start.blue()) * 256) / n;
    int red = start.red() * 256, green = start.green() * 256, blue = start.blue() * 256;
    const int bandWidth = r.width() / n;
    std::vector<Band> bands;
    bands.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const int left = r.left() + i * bandWidth;
        // The last band takes the remainder: width 250 gives 99 bands of 2 and one of 52.
        const int right = i == n - 1 ? r.left() + r.width() : left + bandWidth;
        bands.push_back({QRect(left, r.top(), right - left, r.height()), QColor(red / 256, green / 256, blue / 256)});
        red += stepR;
        green += stepG;
        blue += stepB;
    }
    return bands;
}

void CLinkLabel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect r = rect();
    if (!transparent_) {
        if (backKind_ == 0) {
            p.fillRect(r, customBack_.isValid() ? customBack_ : palette().color(QPalette::Button));
        } else {
            for (const Band& b : GradientBands(r, gradStart_, gradEnd_))
                p.fillRect(b.rect, b.colour);
        }
    }
    if (frame_ || staticEdge_) {
        // A border (black) or a sunken edge (shadow top-left, light bottom-right), one pixel wide.
        const QRect b = r.adjusted(0, 0, -1, -1);
        p.setPen(frame_ ? QColor(Qt::black) : palette().color(QPalette::Dark));
        p.drawLine(b.topLeft(), b.topRight());
        p.drawLine(b.topLeft(), b.bottomLeft());
        if (!frame_)
            p.setPen(palette().color(QPalette::Light));
        p.drawLine(b.bottomLeft(), b.bottomRight());
        p.drawLine(b.topRight(), b.bottomRight());
    }
    // Set before the metrics are taken, as ShownText must measure with the font that is drawn.
    p.setFont(drawFont());
    const int format = TextFormat(style_, centerImage_, text_);
    const QString shown = ShownText(text_, format, p.fontMetrics(), r.width());
    // Rotated text starts at the label's centre and takes neither alignment nor wrapping nor
    // emboss.
    if (rotate_) {
        p.translate(r.width() / 2.0, r.height() / 2.0);
        p.rotate(-escapement_ / 10.0);
        p.setPen(currentTextColour());
        p.drawText(0, 0, shown);
        return;
    }
    p.setPen(currentTextColour());
    p.drawText(r, format, shown);
    // The emboss colour is painted over the text, one pixel down and right when raised, up and
    // left otherwise.
    if (emboss_) {
        p.setPen(embossColour_);
        p.drawText(r.translated(embossRaised_ ? 1 : -1, embossRaised_ ? 1 : -1), format, shown);
    }
}

// Acts on the press, with whichever button. Notifying the parent takes precedence and opens
// nothing. A web link without a URL opens the caption; a mail link uses the caption as the address
// and ignores the URL.
void CLinkLabel::mousePressEvent(QMouseEvent* event)
{
    if (notifyParent_) {
        emit notify(id_, kNotifyCode);
    } else if (linkType_ == kWebLink) {
        opener_(url_.isEmpty() ? text_ : url_);
    } else if (linkType_ == kMailLink) {
        opener_(QStringLiteral("mailto:") + text_);
    }
    QWidget::mousePressEvent(event);
}
