// Checks the column widths of a five-column RAID table against the fitting both configuration
// pages give it: every column as wide as its contents, then, when they are narrower than the
// target, half the shortfall (rounded down) added to "Raid Name" (column 1) and the rest to
// "Disk No." (column 4), a shortfall of one pixel going to "Raid Name" alone.
#pragma once

#include <gtest/gtest.h>

#include <QStringList>
#include <QTableWidget>

namespace tablefit {

inline constexpr int kColumns = 5;

// What the fitting gives for contents of `contents` widths and `target`.
inline void Widen(int (&widths)[kColumns], int target)
{
    int total = 0;
    for (int w : widths)
        total += w;
    if (total >= target)
        return;
    const int spare = target - total;
    const int half = spare / 2;
    if (half >= 1) {
        widths[1] += half;
        widths[4] += spare - half;
    } else {
        widths[1] += spare;
    }
}

// Passes when `table`'s widths are its contents' widths fitted to `target`. Measures the contents
// by resizing the columns to them, and puts the widths back afterwards.
inline ::testing::AssertionResult FittedTo(QTableWidget& table, int target)
{
    if (table.columnCount() != kColumns)
        return ::testing::AssertionFailure() << table.columnCount() << " columns";
    int shown[kColumns];
    for (int c = 0; c < kColumns; ++c)
        shown[c] = table.columnWidth(c);
    table.resizeColumnsToContents();
    int expected[kColumns];
    int contents = 0;
    for (int c = 0; c < kColumns; ++c) {
        expected[c] = table.columnWidth(c);
        contents += expected[c];
    }
    for (int c = 0; c < kColumns; ++c)
        table.setColumnWidth(c, shown[c]);
    Widen(expected, target);
    QStringList wrong;
    for (int c = 0; c < kColumns; ++c)
        if (shown[c] != expected[c])
            wrong << QStringLiteral("column %1: %2, expected %3").arg(c).arg(shown[c]).arg(expected[c]);
    if (wrong.isEmpty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "contents " << contents << " px, target " << target << ": "
                                         << wrong.join(QStringLiteral("; ")).toStdString();
}

}  // namespace tablefit
