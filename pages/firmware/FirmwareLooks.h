// What the firmware page and the RAID settings page share of their looks: the page font and the
// framed caption line under the title.
#pragma once

#include <QFont>
#include <QLabel>
#include <QRect>

namespace firmwarelooks {

inline QFont PageFont()
{
    return QFont(QStringLiteral("Verdana"), 9, QFont::Bold);
}

// The caption label at `geometry`: plain text (it may show names a controller sends), centred,
// framed and in the page font.
inline QLabel* MakeCaption(QWidget* page, const QRect& geometry)
{
    auto* caption = new QLabel(page);
    caption->setTextFormat(Qt::PlainText);
    caption->setStyleSheet(QStringLiteral(
        "border: 2px solid white;border-radius: 4px;padding: 2px;color: white;background-color: "
        "qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #616161, stop: 0.5 #505050, stop: 0.6 #434343, stop:1 "
        "#656565);"));
    caption->setAlignment(Qt::AlignCenter);
    caption->setFont(PageFont());
    caption->setGeometry(geometry);
    return caption;
}

}  // namespace firmwarelooks
