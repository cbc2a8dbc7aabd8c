// The rows of the detail tables, as plain data: the SMART attribute rows of one disk and the
// hardware-monitor rows of one controller. The SMART window and the advanced information page
// build their SMART rows here, the hardware monitor window and page their monitor rows; the
// widgets only turn the cells into table items (DetailTable.h).
#pragma once

#include "VXRaidBlock.h"

#include <QList>
#include <QString>
#include <Qt>

#include <cstdint>

// One table cell: its text, its text colour (Qt::transparent: none set, the view's default),
// whether it is centred, and its item flags.
struct DetailCell {
    QString text;
    Qt::GlobalColor colour = Qt::transparent;
    bool centred = false;
    Qt::ItemFlags flags = Qt::NoItemFlags;
};
using DetailRow = QList<DetailCell>;

// ---- SMART attributes ------------------------------------------------------------------------

// Column titles of the SMART tables, translated by each table in its own context.
inline constexpr const char* kSmartColumnTitles[5] = {"ID", "Attribute Name", "Value", "Threshold", "Worst"};

// One row of five cells (id, name, value, threshold, worst) for each of the 30 entries of `port`'s
// SMART table in `block`, in the disk's own entry order: empty entries (id 0) and ids the program
// does not know by name make no row, a repeated known id one row per entry. The name is translated
// in the shared context; Value is blue, the other cells black; no item flags. A port outside 0 to 4
// gives no rows.
QList<DetailRow> BuildSmartRows(const CONTROLLER_BLOCK& block, int port);

// ---- Hardware monitor --------------------------------------------------------------------------

// How the two monitor tables word their rows: the window labels its rows "   Name:", the page
// writes the bare names; each translates its own words in its own context.
struct MonitorRowStyle {
    const char* context;
    bool framedLabels;
};
inline constexpr MonitorRowStyle kMonitorWindowStyle{"SystemInfoWindow", true};
inline constexpr MonitorRowStyle kMonitorPageStyle{"SysInfoPage", false};

// "No System Information", translated in the style's context.
QString NoMonitorInformationText(const MonitorRowStyle& style);

// The " (Not watched)" a detail header ends with while its controller is not watched (plain
// text): the readings it had are the last ones read, and none of them is shown.
QString NotWatchedMark();

// True when the record holds monitor data (valid byte exactly 1).
inline bool IsMonitorRecordValid(const HW_MONITOR_INFO& record)
{
    return record.valid == 1;
}

// The rows of a valid record: temperature, fan speed, then each monitored voltage channel 0 to 3,
// two cells each (label without a colour, value blue when Normal and red when Abnormal), every
// cell only enabled. Temperature, millivolts and RPM are read as unsigned. An invalid record gives
// no rows.
QList<DetailRow> BuildMonitorRows(const HW_MONITOR_INFO& record, const MonitorRowStyle& style);

// The value text of a voltage channel: millivolts / 1000 with three decimals, then "V  [mark]".
QString MonitorVoltageText(uint32_t millivolts, const QString& mark);
