/*
 * Empties a table widget and fills it from plain rows; appending leaves earlier rows in place, so
 * a caller that wants a fresh table empties it first.
 */
#include "DetailTable.h"

#include <QBrush>
#include <QFont>
#include <QTableWidget>

#include <algorithm>

void ClearDetailTable(QTableWidget* table)
{
    table->clearContents();
    for (int row = table->rowCount() - 1; row >= 0; --row)
        table->removeRow(row);
}

void AppendDetailRows(QTableWidget* table, const QList<DetailRow>& rows, const QFont& font)
{
    for (const DetailRow& row : rows) {
        const int r = table->rowCount();
        table->insertRow(r);
        // The shorter of row and table decides: five cells in a table of two columns fill columns
        // 0 and 1, while a shorter row leaves its last columns without an item.
        const int columns = std::min<int>(static_cast<int>(row.size()), table->columnCount());
        for (int column = 0; column < columns; ++column) {
            const DetailCell& cell = row[column];
            auto* item = new QTableWidgetItem(cell.text);
            item->setFont(font);
            if (cell.colour != Qt::transparent)
                item->setForeground(QBrush(cell.colour));
            item->setFlags(cell.flags);
            if (cell.centred)
                item->setTextAlignment(Qt::AlignCenter);
            table->setItem(r, column, item);
        }
    }
}
