#include "PageFrame.h"

#include <QBrush>
#include <QLabel>
#include <QPalette>
#include <QWidget>

QLabel* SetUpPageFrame(QWidget* page, const QPixmap* background, const QString& title)
{
    if (background != nullptr && !background->isNull()) {
        page->setFixedSize(background->size());
        QPalette pal = page->palette();
        pal.setBrush(QPalette::Window, QBrush(*background));
        page->setPalette(pal);
        page->setAutoFillBackground(true);
    }
    auto* label = new QLabel(page);
    label->setTextFormat(Qt::RichText);
    label->setText(QStringLiteral("<h3><font face=Verdana color=%1>%2</font></h3>")
                       .arg(QStringLiteral("#1c3f78"), title.toHtmlEscaped()));
    label->move(20, 8);
    label->adjustSize();
    return label;
}
