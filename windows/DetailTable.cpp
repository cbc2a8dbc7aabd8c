#include "DetailTable.h"

#include <QBrush>
#include <QCoreApplication>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>

#include <algorithm>

QFont DetailFont(int points, bool bold)
{
    QFont font(QStringLiteral("Verdana"), points);
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    font.setItalic(false);
    return font;
}

QTableWidget* NewSmartTable(QWidget* parent, const char* context, int worstWidth)
{
    auto* table = new QTableWidget(parent);
    table->setColumnCount(5);
    QStringList titles;
    for (const char* title : kSmartColumnTitles)
        titles << QCoreApplication::translate(context, title);
    table->setHorizontalHeaderLabels(titles);
    table->verticalHeader()->hide();
    const int widths[5] = {40, 185, 50, 70, worstWidth};
    for (int column = 0; column < 5; ++column)
        table->setColumnWidth(column, widths[column]);
    table->setStyleSheet(kDetailTableSheet);
    table->horizontalHeader()->setStyleSheet(kDetailHeaderSheet);
    return table;
}

QTableWidget* NewMonitorTable(QWidget* parent, int valueWidth)
{
    auto* table = new QTableWidget(parent);
    table->setColumnCount(2);
    table->setShowGrid(false);
    table->horizontalHeader()->hide();
    table->verticalHeader()->hide();
    table->setColumnWidth(0, 170);
    table->setColumnWidth(1, valueWidth);
    table->setStyleSheet(kDetailTableSheet);
    return table;
}

QLabel* NewCaptionLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(kDetailCaptionSheet);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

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
