// The events of the benchmarks' long event logs: volume and disk events of a few volumes and
// disks on one controller, one second apart, as the manager logs them.
#pragma once

#include <QDateTime>
#include <QString>

#include "VXRaidAPI.h"

inline EVENT_LOG_ENTRY BenchLogEntry(int i)
{
    static const int codes[] = {3, 6, 9, 17, 18, 21, 22, 26};
    EVENT_LOG_ENTRY e;
    e.dateTime = QDateTime(QDate(2026, 12, 16), QTime(3, 0)).addSecs(i);
    e.code = codes[i % 8];
    e.type = static_cast<uint8_t>(i % 3);
    e.module = e.code == 26 ? QStringLiteral("1") : QStringLiteral("RAID 5 (Volume%1)").arg(i % 5);
    e.arg1 = e.module;
    e.arg2 = QStringLiteral("WDC WD40EFRX-68N32N0 (WD-WCC7K%1)").arg(i % 97, 7, 10, QLatin1Char('0'));
    e.arg3 = QStringLiteral("305419896");
    e.diskIndex = static_cast<uint8_t>(i % 5);
    return e;
}
