/*
 * Gives a page its picture as fixed size and background, and adds a title label that the page owns
 * as its child.
 */
#include "PageFrame.h"

#include <QBrush>
#include <QLabel>
#include <QPalette>
#include <QWidget>

QLabel* SetUpPageFrame(QWidget* page, const QPixmap* background, const QString& title, int titleWidth)
{
    if (background != nullptr && !background->isNull()) {
        page->setFixedSize(background->size());
        QPalette pal = page->palette();
        pal.setBrush(QPalette::Window, QBrush(*background));
        page->setPalette(pal);
        // Qt leaves a child widget's background unpainted unless this is set, so the brush would
        // not show.
        page->setAutoFillBackground(true);
    }
    auto* label = new QLabel(page);
    label->setTextFormat(Qt::RichText);
    label->setText(QStringLiteral("<h3><font face=Verdana color=%1>%2</font></h3>")
                       .arg(QStringLiteral("blue"), title.toHtmlEscaped()));
    label->setGeometry(35, 8, titleWidth, 24);
    return label;
}
