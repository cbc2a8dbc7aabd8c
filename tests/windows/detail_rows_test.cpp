// The SMART and hardware-monitor rows that the detail windows and pages share.
#include "DetailRows.h"
#include "detail_fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

QStringList Column(const QList<DetailRow>& rows, int column)
{
    QStringList out;
    for (const DetailRow& row : rows)
        out << row.at(column).text;
    return out;
}

QStringList Texts(const DetailRow& row)
{
    QStringList out;
    for (const DetailCell& cell : row)
        out << cell.text;
    return out;
}

// ---- SMART -----------------------------------------------------------------------------------

struct SmartCase {
    const char* what;
    std::vector<SmartEntry> entries;
    QStringList ids;
};

TEST(SmartRows, EntriesInDiskOrderKnownIdsOnly)
{
    const SmartCase cases[] = {
        {"empty table", {}, {}},
        {"id 0 skipped, later entries move up", {{0, 1, 1, 1}, {194, 40, 30, 0}, {0, 2, 2, 2}, {9, 99, 99, 0}},
         {"194", "9"}},
        {"disk order, not table order", {{202, 1, 1, 1}, {1, 2, 2, 2}}, {"202", "1"}},
        {"unknown ids give no row", {{13, 1, 1, 1}, {196, 1, 1, 1}, {2, 1, 1, 1}, {255, 1, 1, 1}, {5, 100, 100, 36}},
         {"5"}},
        {"a repeated id gives two rows", {{194, 30, 20, 0}, {194, 31, 21, 0}}, {"194", "194"}},
    };
    for (const SmartCase& c : cases) {
        SCOPED_TRACE(c.what);
        CONTROLLER_BLOCK block{};
        int i = 0;
        for (const SmartEntry& e : c.entries) {
            block.smart[2][i].id = e.id;
            block.smart[2][i].current = e.current;
            block.smart[2][i].worst = e.worst;
            block.smart[2][i].threshold = e.threshold;
            ++i;
        }
        const QList<DetailRow> rows = BuildSmartRows(block, 2);
        EXPECT_EQ(Column(rows, 0), c.ids);
        EXPECT_TRUE(BuildSmartRows(block, 1).isEmpty()) << "another port's table is not read";
    }
}

TEST(SmartRows, AllThirtyEntriesAreRead)
{
    CONTROLLER_BLOCK block{};
    for (auto& entry : block.smart[4])
        entry.id = 12;
    block.smart[4][29].id = 199;
    const QList<DetailRow> rows = BuildSmartRows(block, 4);
    ASSERT_EQ(rows.size(), 30);
    EXPECT_EQ(rows.last().at(1).text, QStringLiteral("UltraDMA CRC Error Count"));
}

TEST(SmartRows, CellsByPositionUnsignedWithTheirLooks)
{
    CONTROLLER_BLOCK block{};
    // current 200, worst 253, threshold 6: the columns show value, threshold, worst.
    SetSmart(block, 0, {{200, 200, 253, 6}, {1, 0xFF, 0x80, 0x7F}});
    const QList<DetailRow> rows = BuildSmartRows(block, 0);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(Texts(rows[0]),
              (QStringList{"200", "Write Error Rate (Multi Zone Error Rate)", "200", "6", "253"}));
    EXPECT_EQ(Texts(rows[1]), (QStringList{"1", "Raw Read Error Rate", "255", "127", "128"}));
    for (const DetailRow& row : rows) {
        ASSERT_EQ(row.size(), 5);
        for (int column = 0; column < 5; ++column) {
            SCOPED_TRACE(column);
            EXPECT_EQ(row[column].colour, column == 2 ? Qt::blue : Qt::black);
            EXPECT_EQ(row[column].centred, column != 1);
            EXPECT_EQ(row[column].flags, Qt::ItemFlags(Qt::NoItemFlags));
        }
    }
}

TEST(SmartRows, PortOutsideTheFiveGivesNoRows)
{
    CONTROLLER_BLOCK block{};
    for (auto& port : block.smart)
        for (auto& entry : port)
            entry.id = 9;
    for (int port : {-1, 5, 6, 127, 255})
        EXPECT_TRUE(BuildSmartRows(block, port).isEmpty()) << port;
}

// ---- Hardware monitor ------------------------------------------------------------------------

struct MonitorCase {
    const char* what;
    HW_MONITOR_INFO record;
    QStringList labels;
    QStringList values;
};

TEST(MonitorRows, ChannelsMarksAndUnsignedValues)
{
    HW_MONITOR_INFO invalid = MonitorRecord(0, 40, 0, 0x0E, 0, 3300, 5000, 12000, 3000);
    invalid.valid = 2;
    const MonitorCase cases[] = {
        {"no monitored channel: two rows", MonitorRecord(0, 45, 0, 0, 1, 2, 3, 4, 4100),
         {"   Temperature:", "   Fan Speed:"}, {"45 Celsius  [Normal]", "4100 RPM  [Normal]"}},
        {"channels 1 to 3 in order", MonitorRecord(0, 40, 0, 0x0E, 1200, 5, 500, 12000, 2500),
         {"   Temperature:", "   Fan Speed:", "   Voltage (+3.3V):", "   Voltage (+5V):", "   Voltage (+12V):"},
         {"40 Celsius  [Normal]", "2500 RPM  [Normal]", "0.005V  [Normal]", "0.500V  [Normal]", "12.000V  [Normal]"}},
        {"all four channels", MonitorRecord(0, 40, 0, 0x0F, 1200, 3300, 5000, 12000, 2500),
         {"   Temperature:", "   Fan Speed:", "   Voltage (+1.2V):", "   Voltage (+3.3V):", "   Voltage (+5V):",
          "   Voltage (+12V):"},
         {"40 Celsius  [Normal]", "2500 RPM  [Normal]", "1.200V  [Normal]", "3.300V  [Normal]", "5.000V  [Normal]",
          "12.000V  [Normal]"}},
        {"fan stopped with its alarm", MonitorRecord(kMonitorFanAlarm, 40, 0, 0, 0, 0, 0, 0, 0),
         {"   Temperature:", "   Fan Speed:"}, {"40 Celsius  [Normal]", "0 RPM  [Abnormal]"}},
        {"hot and unsigned", MonitorRecord(kMonitorTemperatureAlarm, 200, 0, 0, 0, 0, 0, 0, 0),
         {"   Temperature:", "   Fan Speed:"}, {"200 Celsius  [Abnormal]", "0 RPM  [Normal]"}},
        {"the voltage summary bit alone marks nothing", MonitorRecord(kMonitorVoltageAlarm, 40, 0, 0x04, 0, 0, 5100, 0, 9),
         {"   Temperature:", "   Fan Speed:", "   Voltage (+5V):"},
         {"40 Celsius  [Normal]", "9 RPM  [Normal]", "5.100V  [Normal]"}},
        {"an abnormal bit of an unmonitored channel shows nothing", MonitorRecord(0, 40, 0x08, 0x04, 0, 0, 4800, 0, 9),
         {"   Temperature:", "   Fan Speed:", "   Voltage (+5V):"},
         {"40 Celsius  [Normal]", "9 RPM  [Normal]", "4.800V  [Normal]"}},
        {"millivolts and RPM above 2^31 are unsigned",
         MonitorRecord(0, 40, 0x02, 0x02, 0, 0xFFFFFFFFu, 0, 0, 0x80000000u),
         {"   Temperature:", "   Fan Speed:", "   Voltage (+3.3V):"},
         {"40 Celsius  [Normal]", "2147483648 RPM  [Normal]", "4294967.295V  [Abnormal]"}},
        {"valid byte 2 is not valid", invalid, {}, {}},
    };
    for (const MonitorCase& c : cases) {
        SCOPED_TRACE(c.what);
        const QList<DetailRow> rows = BuildMonitorRows(c.record, kMonitorWindowStyle);
        EXPECT_EQ(Column(rows, 0), c.labels);
        EXPECT_EQ(Column(rows, 1), c.values);
        for (const DetailRow& row : rows) {
            ASSERT_EQ(row.size(), 2);
            EXPECT_EQ(row[0].colour, Qt::transparent) << "labels keep the table's colour";
            EXPECT_EQ(row[1].colour, row[1].text.endsWith(QStringLiteral("[Abnormal]")) ? Qt::red : Qt::blue);
            for (const DetailCell& cell : row) {
                EXPECT_EQ(cell.flags, Qt::ItemFlags(Qt::ItemIsEnabled));
                EXPECT_FALSE(cell.centred);
            }
        }
    }
}

TEST(MonitorRows, PageWritesBareNamesWithTheSameValues)
{
    const HW_MONITOR_INFO record = MonitorRecord(kMonitorFanAlarm, 51, 0x04, 0x0E, 0, 3300, 4400, 12000, 0);
    const QList<DetailRow> page = BuildMonitorRows(record, kMonitorPageStyle);
    EXPECT_EQ(Column(page, 0),
              (QStringList{"Temperature", "Fan Speed", "Voltage (+3.3V)", "Voltage (+5V)", "Voltage (+12V)"}));
    EXPECT_EQ(Column(page, 1), Column(BuildMonitorRows(record, kMonitorWindowStyle), 1));
    EXPECT_EQ(page[1][1].text, QStringLiteral("0 RPM  [Abnormal]"));
    EXPECT_EQ(page[3][1].text, QStringLiteral("4.400V  [Abnormal]"));
    EXPECT_EQ(NoMonitorInformationText(kMonitorPageStyle), QStringLiteral("No System Information"));
}

}  // namespace
