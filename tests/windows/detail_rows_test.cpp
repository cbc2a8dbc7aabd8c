// The SMART and hardware-monitor rows that the detail windows and pages share.
#include "DetailRows.h"
#include "detail_fixture.h"

#include <gtest/gtest.h>

namespace {

QStringList Column(const QList<DetailRow>& rows, int column)
{
    QStringList out;
    for (const DetailRow& row : rows)
        out << row.at(column).text;
    return out;
}

TEST(SmartRows, PlaceholderUntilFilled)
{
    CONTROLLER_BLOCK block{};
    SetSmart(block, 0, {{194, 100, 90, 0}});
    EXPECT_EQ(Column(BuildSmartRows(block, 0), 0), QStringList{QStringLiteral("194")});
}

}  // namespace
