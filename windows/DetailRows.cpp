/*
 * Turns a controller's SMART attributes and its hardware-monitor record into rows of display cells
 * carrying text, colour and item flags. The SMART rows are filtered through a table of known
 * attribute ids; the monitor rows cover temperature, fan speed and the voltage channels the record
 * marks as present, worded through the caller's style. Nothing is kept between calls, and a port
 * out of range or an invalid monitor record gives an empty list.
 */
#include "DetailRows.h"

#include "VXRaidDefs.h"

#include <QCoreApplication>

namespace {

// The monitor's words in both contexts, so that the translation tools find them; the rows
// translate through the style's context at run time.
[[maybe_unused]] constexpr const char* kWindowWords[] = {
    QT_TRANSLATE_NOOP("SystemInfoWindow", "Temperature"), QT_TRANSLATE_NOOP("SystemInfoWindow", "Fan Speed"),
    QT_TRANSLATE_NOOP("SystemInfoWindow", "Voltage"),     QT_TRANSLATE_NOOP("SystemInfoWindow", "Normal"),
    QT_TRANSLATE_NOOP("SystemInfoWindow", "Abnormal"),    QT_TRANSLATE_NOOP("SystemInfoWindow", "No System Information"),
};
[[maybe_unused]] constexpr const char* kPageWords[] = {
    QT_TRANSLATE_NOOP("SysInfoPage", "Temperature"), QT_TRANSLATE_NOOP("SysInfoPage", "Fan Speed"),
    QT_TRANSLATE_NOOP("SysInfoPage", "Voltage"),     QT_TRANSLATE_NOOP("SysInfoPage", "Normal"),
    QT_TRANSLATE_NOOP("SysInfoPage", "Abnormal"),    QT_TRANSLATE_NOOP("SysInfoPage", "No System Information"),
};

QString Tr(const MonitorRowStyle& style, const char* text)
{
    // The text arrives here as a variable, which translation extraction cannot follow, so a new
    // word passed to this function also needs an entry in both word tables above.
    return QCoreApplication::translate(style.context, text);
}

DetailCell SmartCell(const QString& text, Qt::GlobalColor colour, bool centred)
{
    DetailCell cell;
    cell.text = text;
    cell.colour = colour;
    cell.centred = centred;
    // Without flags Qt treats the cell as neither enabled nor selectable, unlike the monitor
    // cells, which are enabled.
    cell.flags = Qt::NoItemFlags;
    return cell;
}

// Index of the first entry of the known-attribute table that holds id, or -1.
int KnownAttributeIndex(uint8_t id)
{
    for (int j = 0; j < TableRows(g_nSmartAttrId); ++j)
        if (g_nSmartAttrId[j] == id)
            return j;
    return -1;
}

DetailRow MonitorRow(const QString& label, const QString& value, bool abnormal)
{
    DetailCell labelCell;
    labelCell.text = label;
    labelCell.flags = Qt::ItemIsEnabled;
    DetailCell valueCell;
    valueCell.text = value;
    valueCell.colour = abnormal ? Qt::red : Qt::blue;
    valueCell.flags = Qt::ItemIsEnabled;
    return {labelCell, valueCell};
}

}  // namespace

QList<DetailRow> BuildSmartRows(const CONTROLLER_BLOCK& block, int port)
{
    QList<DetailRow> rows;
    // The port indexes block.smart directly, so it is checked before the loop.
    if (port < 0 || port >= kControllerPorts)
        return rows;
    for (const SMART_ATTRIBUTE& entry : block.smart[port]) {
        // Id 0 is dropped before the lookup, so such an entry gives no row whatever the
        // known-attribute table holds.
        if (entry.id == 0)
            continue;
        // The same index picks both the id and the name, so the two tables must keep the same
        // order; an id found in neither place is left out rather than shown unnamed.
        const int j = KnownAttributeIndex(entry.id);
        if (j < 0)
            continue;
        rows.append({
            SmartCell(QStringLiteral("%1").arg(unsigned{g_nSmartAttrId[j]}), Qt::black, true),
            SmartCell(VXRaidTr(g_szSmartAttrName[j]), Qt::black, false),
            SmartCell(QStringLiteral("%1").arg(unsigned{entry.current}), Qt::blue, true),
            SmartCell(QStringLiteral("%1").arg(unsigned{entry.threshold}), Qt::black, true),
            SmartCell(QStringLiteral("%1").arg(unsigned{entry.worst}), Qt::black, true),
        });
    }
    return rows;
}

QString NotWatchedMark()
{
    return QStringLiteral(" (%1)").arg(VXRaidTr(g_szWatchText[3]));
}

QString NoMonitorInformationText(const MonitorRowStyle& style)
{
    return Tr(style, "No System Information");
}

QString MonitorVoltageText(uint32_t millivolts, const QString& mark)
{
    // Dividing by 1000.0 keeps the fraction: 3300 with the mark Normal gives "3.300V  [Normal]".
    // The decimal separator is a point in every locale, because asprintf ignores the locale.
    return QString::asprintf("%.3f", static_cast<double>(millivolts) / 1000.0) + QStringLiteral("V  [%1]").arg(mark);
}

QList<DetailRow> BuildMonitorRows(const HW_MONITOR_INFO& record, const MonitorRowStyle& style)
{
    QList<DetailRow> rows;
    if (!IsMonitorRecordValid(record))
        return rows;
    const QString normal = Tr(style, "Normal");
    const QString abnormal = Tr(style, "Abnormal");
    auto mark = [&](bool bad) { return bad ? abnormal : normal; };
    auto label = [&](const QString& name) {
        // With framed labels "Fan Speed" becomes "   Fan Speed:"; otherwise the name is used
        // unchanged.
        return style.framedLabels ? QStringLiteral("   %1:").arg(name) : name;
    };

    const bool hot = (record.alarmBits & kMonitorTemperatureAlarm) != 0;
    rows.append(MonitorRow(label(Tr(style, "Temperature")),
                           QStringLiteral("%1 Celsius  ").arg(unsigned{record.temperature}) +
                               QStringLiteral("[%1]").arg(mark(hot)),
                           hot));

    const bool fanFault = (record.alarmBits & kMonitorFanAlarm) != 0;
    const auto rpm = static_cast<uint32_t>(record.fanRpm);
    rows.append(MonitorRow(label(Tr(style, "Fan Speed")),
                           QStringLiteral("%1 RPM  ").arg(rpm) + QStringLiteral("[%1]").arg(mark(fanFault)), fanFault));

    static constexpr const char* kChannelNames[4] = {"+1.2V", "+3.3V", "+5V", "+12V"};
    const QString voltage = Tr(style, "Voltage");
    for (int n = 0; n < 4; ++n) {
        // One bit position serves the presence mask, the abnormal mask and the array index: n = 2
        // gives 0x04, which selects +5V and millivolts[2]. A channel whose presence bit is clear
        // gets no row, even if its abnormal bit is set.
        const uint8_t bit = static_cast<uint8_t>(1u << n);
        if ((record.channelBits & bit) == 0)
            continue;
        const bool bad = (record.voltageAbnormal & bit) != 0;
        const auto millivolts = static_cast<uint32_t>(record.millivolts[n]);
        rows.append(MonitorRow(label(QStringLiteral("%1 (%2)").arg(voltage, QLatin1String(kChannelNames[n]))),
                               MonitorVoltageText(millivolts, mark(bad)), bad));
    }
    return rows;
}
