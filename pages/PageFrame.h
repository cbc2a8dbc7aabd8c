// What every page of the two page stacks starts from: the sub-page background picture as its face
// (the caller keeps the picture alive) and the page title at the top left.
#pragma once

#include <QPixmap>
#include <QString>

class QLabel;
class QWidget;

// Sizes `page` to the picture, paints it as the page's background and adds the title label
// ("<h3><font face=Verdana color=blue>title</font></h3>", the title escaped) at (35, 8) in a box
// of `titleWidth` x 24 pixels. Returns the label.
QLabel* SetUpPageFrame(QWidget* page, const QPixmap* background, const QString& title, int titleWidth = 300);
