// What the detail windows and pages share of their tables: the looks of the header and caption
// lines, and turning the plain rows of DetailRows.h into table items.
#pragma once

#include "DetailRows.h"

#include <QList>
#include <QString>

class QFont;
class QTableWidget;

// The dark header of the SMART tables (with its leading blank and two blanks before padding-left).
inline const QString kDetailHeaderSheet = QStringLiteral(
    " QHeaderView::section { background-color: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #616161, "
    "stop: 0.5 #505050, stop: 0.6 #434343, stop:1 #656565); color: white;  padding-left: 4px; border: 1px "
    "solid #6c6c6c; }");
// The framed caption line of the hardware monitor window and page.
inline const QString kDetailCaptionSheet = QStringLiteral(
    "border: 2px solid white;border-radius: 4px;padding: 2px;color: white;background-color: "
    "qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #616161, stop: 0.5 #505050, stop: 0.6 #434343, "
    "stop:1 #656565);");
inline const QString kDetailTableSheet = QStringLiteral("background-color: #CEDEDC");

// Empties the table: its items, then its rows from the last to the first; the column titles stay.
void ClearDetailTable(QTableWidget* table);

// Appends one table row per row, each cell a new item that the table owns, with `font`, the
// cell's colour (when it has one), its flags and, for a centred cell, Qt::AlignCenter.
void AppendDetailRows(QTableWidget* table, const QList<DetailRow>& rows, const QFont& font);
