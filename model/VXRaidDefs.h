// Program-wide constants of the manager: the shared text tables (English source texts, translated
// where they are shown), the SMART attribute ids, the volume colours and the characters allowed in
// a RAID password. Every source file of the manager includes this header.
//
// Translation contexts: every table is translated in the context "CVXRaidAPI", except
// g_szEventName ("EmailPage") and g_szInfoItemName ("RaidDiskPage"). Use VXRaidTr() for the shared
// context.
#pragma once

#include <QCoreApplication>
#include <QString>

#include <cstddef>
#include <cstdint>

#ifdef QT_GUI_LIB
#include <QColor>
#endif

// Labels and titles shared by many windows.
inline constexpr const char* g_szCommonText[28] = {
    QT_TRANSLATE_NOOP("CVXRaidAPI", "Disk"),
    QT_TRANSLATE_NOOP("CVXRaidAPI", "Controller"),
    QT_TRANSLATE_NOOP("CVXRaidAPI", "Port"),
    QT_TRANSLATE_NOOP("CVXRaidAPI", "Unused"),
    QT_TRANSLATE_NOOP("CVXRaidAPI", "Information"),
    QT_TRANSLATE_NOOP("CVXRaidAPI", "Configuration"),
    QT_TRANSLATE_NOOP("CVXRaidAPI", "Version"),
    QT_TRANSLATE_NOOP("CVXRaidAPI", "This program is protected by copyright law. All rights reserved."),
    QT_TRANSLATE_NOOP("CVXRaidAPI", "RAID and Disk Information"),
    QT_TRANSLATE_NOOP("CVXRaidAPI", "Event Log Viewer"),
    QT_TRANSLATE_NOOP("CVXRaidAPI", "Basic RAID Configuration"),
    QT_TRANSLATE_NOOP("CVXRaidAPI", "SMART Information"),
    QT_TRANSLATE_NOOP("CVXRaidAPI", "Email Notification and Event Settings"),
    QT_TRANSLATE_NOOP("CVXRaidAPI", "Advanced RAID Configuration"),
    QT_TRANSLATE_NOOP("CVXRaidAPI", "Firmware Information"),
    QT_TRANSLATE_NOOP("CVXRaidAPI", "System Information"),
    QT_TRANSLATE_NOOP("CVXRaidAPI", "No Controller"),
    QT_TRANSLATE_NOOP("CVXRaidAPI", "Configure RAID"),
    QT_TRANSLATE_NOOP("CVXRaidAPI", "Support Password"),
    QT_TRANSLATE_NOOP("CVXRaidAPI", "New Volume"),
    QT_TRANSLATE_NOOP("CVXRaidAPI", "No RAID!"),
    QT_TRANSLATE_NOOP("CVXRaidAPI", "Spare"),
    QT_TRANSLATE_NOOP("CVXRaidAPI", "One button Backup Settings"),
    QT_TRANSLATE_NOOP("CVXRaidAPI", "Bad"),
    "Source", // no translation in any language: always shown in English
    "Target", // no translation in any language: always shown in English
    QT_TRANSLATE_NOOP("CVXRaidAPI", "Unauthorized copying or distribution of this program is prohibited."),
    "RAID Settings", // no translation in any language: always shown in English
};

// Captions of the Apply, Cancel and OK buttons and their tooltips.
inline constexpr const char* g_szButtonText[6] = {
    QT_TRANSLATE_NOOP("CVXRaidAPI", "&Apply"),
    QT_TRANSLATE_NOOP("CVXRaidAPI", "&Cancel"),
    QT_TRANSLATE_NOOP("CVXRaidAPI", "OK"),
    QT_TRANSLATE_NOOP("CVXRaidAPI", "OK button"),
    QT_TRANSLATE_NOOP("CVXRaidAPI", "Apply the specified RAID configuration..."),
    QT_TRANSLATE_NOOP("CVXRaidAPI", "Cancel the specified RAID configuration..."),
};

// Messages of both configuration pages.
inline constexpr const char* g_szConfigMessage[6] = {
    QT_TRANSLATE_NOOP("CVXRaidAPI",
                      "The previous RAID Configuration has not finished yet.\nPlease do it again when the "
                      "previous RAID Configuration has finished."),
    QT_TRANSLATE_NOOP("CVXRaidAPI",
                      "The deleted RAID(s) have the password.\nYou could NOT uncheck it and should enter the "
                      "password."),
    QT_TRANSLATE_NOOP("CVXRaidAPI", "Please enter the following characters for the password."),
    QT_TRANSLATE_NOOP("CVXRaidAPI",
                      "Please enter the password of the deleted RAID(s) before doing the RAID configuration."),
    QT_TRANSLATE_NOOP("CVXRaidAPI",
                      "The password is wrong. Please enter the correct password for the deleted RAID(s)."),
    QT_TRANSLATE_NOOP("CVXRaidAPI",
                      "The password is too long. Please enter at most 8 characters for the password."),
};

// RAID level names by level code; code 7 is the basic page's "delete all" button.
inline constexpr const char* g_szRaidLevelName[8] = {
    QT_TRANSLATE_NOOP("CVXRaidAPI", "RAID 0"),  QT_TRANSLATE_NOOP("CVXRaidAPI", "RAID 1"),
    QT_TRANSLATE_NOOP("CVXRaidAPI", "LARGE"),   QT_TRANSLATE_NOOP("CVXRaidAPI", "RAID 3"),
    QT_TRANSLATE_NOOP("CVXRaidAPI", "CLONE"),   QT_TRANSLATE_NOOP("CVXRaidAPI", "RAID 5"),
    QT_TRANSLATE_NOOP("CVXRaidAPI", "RAID 10"), QT_TRANSLATE_NOOP("CVXRaidAPI", "DELETE ALL RAID"),
};

// Volume state names by the state code of a volume slot.
inline constexpr const char* g_szRaidStateName[6] = {
    QT_TRANSLATE_NOOP("CVXRaidAPI", "Broken"),     QT_TRANSLATE_NOOP("CVXRaidAPI", "Degraded"),
    QT_TRANSLATE_NOOP("CVXRaidAPI", "Rebuilding"), QT_TRANSLATE_NOOP("CVXRaidAPI", "Normal"),
    QT_TRANSLATE_NOOP("CVXRaidAPI", "Expansion"),  QT_TRANSLATE_NOOP("CVXRaidAPI", "Backup"),
};

// Column titles of the volume table of both configuration pages.
inline constexpr const char* g_szRaidTableHeader[5] = {
    QT_TRANSLATE_NOOP("CVXRaidAPI", "No."),        QT_TRANSLATE_NOOP("CVXRaidAPI", "Raid Name"),
    QT_TRANSLATE_NOOP("CVXRaidAPI", "Raid Level"), QT_TRANSLATE_NOOP("CVXRaidAPI", "Capacity"),
    QT_TRANSLATE_NOOP("CVXRaidAPI", "Disk No."),
};

// Names of the events that can be mailed; the e-mail page shows them in its own row order
// (rows 9 to 11, then 3 to 8, then 0 to 2) and translates them in its own context.
inline constexpr const char* g_szEventName[12] = {
    QT_TRANSLATE_NOOP("EmailPage", "Disk Inserted"),
    QT_TRANSLATE_NOOP("EmailPage", "Rebuilding process finishes"),
    QT_TRANSLATE_NOOP("EmailPage", "A new RAID is created"),
    QT_TRANSLATE_NOOP("EmailPage", "RAID in degrade mode"),
    QT_TRANSLATE_NOOP("EmailPage", "The temperature is abnormal"),
    QT_TRANSLATE_NOOP("EmailPage", "The voltage is abnormal"),
    QT_TRANSLATE_NOOP("EmailPage", "The fan speed is abnormal"),
    QT_TRANSLATE_NOOP("EmailPage", "Disk unplugged"),
    QT_TRANSLATE_NOOP("EmailPage", "A RAID is deleted"),
    QT_TRANSLATE_NOOP("EmailPage", "RAID in broken mode"),
    QT_TRANSLATE_NOOP("EmailPage", "Rebuilding process fails"),
    QT_TRANSLATE_NOOP("EmailPage", "Data Read/write fails"),
};

// Event type names by the type of an event log entry.
inline constexpr const char* g_szEventType[3] = {
    QT_TRANSLATE_NOOP("CVXRaidAPI", "Info"),
    QT_TRANSLATE_NOOP("CVXRaidAPI", "Warning"),
    QT_TRANSLATE_NOOP("CVXRaidAPI", "Error"),
};

// Sentences of the event texts; rows 4 to 11 follow a volume's name and begin with a space.
inline constexpr const char* g_szEventText[16] = {
    QT_TRANSLATE_NOOP("CVXRaidAPI", "A member disk is plugged in."),
    QT_TRANSLATE_NOOP("CVXRaidAPI", "A member disk is unplugged."),
    QT_TRANSLATE_NOOP("CVXRaidAPI", "The disk is plugged in."),
    QT_TRANSLATE_NOOP("CVXRaidAPI", "The disk is unplugged."),
    QT_TRANSLATE_NOOP("CVXRaidAPI", " is in NORMAL state."),
    QT_TRANSLATE_NOOP("CVXRaidAPI", " is in DEGRADED state."),
    QT_TRANSLATE_NOOP("CVXRaidAPI", " is in BROKEN state."),
    QT_TRANSLATE_NOOP("CVXRaidAPI", " is in REBUILDING state."),
    QT_TRANSLATE_NOOP("CVXRaidAPI", " is in Backup state."),
    QT_TRANSLATE_NOOP("CVXRaidAPI", " has been rebuilt successfully."),
    QT_TRANSLATE_NOOP("CVXRaidAPI", " is created."),
    QT_TRANSLATE_NOOP("CVXRaidAPI", " is deleted."),
    QT_TRANSLATE_NOOP("CVXRaidAPI", "The rebuilding process is suspended."),
    QT_TRANSLATE_NOOP("CVXRaidAPI", "The voltage is abnormal."),
    QT_TRANSLATE_NOOP("CVXRaidAPI", "The fan speed is abnormal."),
    QT_TRANSLATE_NOOP("CVXRaidAPI", "The temperature is abnormal."),
};

// A controller that cannot be watched because its disks are left alone, and one watched again:
// row 0 heads the event of one not watched (the disk and why follow it, then row 1), row 2 is the
// event of one watched again, row 3 the state its pages show meanwhile, row 4 the notice of a disk
// left alone when the manager starts (the disk and why follow it), row 5 the refusal of a request
// to such a controller (%1: the controller's name; the disk and why follow it, then row 1).
inline constexpr const char* g_szWatchText[6] = {
    QT_TRANSLATE_NOOP("CVXRaidAPI",
                      "The controller is not watched: the disk it is reached through is left alone, so its events are "
                      "not seen and its pages do not show its present state."),
    QT_TRANSLATE_NOOP("CVXRaidAPI",
                      "Release the disk (unmount what is mounted from it, or stop the array, volume group or program "
                      "that uses it) and the controller is watched again. A disk another program wrote during an "
                      "exchange is written again only after the manager is restarted."),
    QT_TRANSLATE_NOOP("CVXRaidAPI", "The controller is watched again: its disk is no longer left alone."),
    QT_TRANSLATE_NOOP("CVXRaidAPI", "Not watched"),
    QT_TRANSLATE_NOOP("CVXRaidAPI",
                      "A disk is left alone, so a RAID controller behind it cannot be found through it: once the "
                      "disk is released, restart the manager to find the controller."),
    QT_TRANSLATE_NOOP("CVXRaidAPI",
                      "Nothing was sent to %1: it is not watched, because the disk it is reached through is left "
                      "alone."),
};

// Row 0 is the heading of a disk error text; row n (1 to 14) names error bit n-1.
inline constexpr const char* g_szDiskErrorText[15] = {
    QT_TRANSLATE_NOOP("CVXRaidAPI", "This disk has the following error(s):"),
    QT_TRANSLATE_NOOP("CVXRaidAPI", "Access Disk Signature Error"),
    QT_TRANSLATE_NOOP("CVXRaidAPI", "Initialize RAID Info Sector Error"),
    QT_TRANSLATE_NOOP("CVXRaidAPI", "PIO Read Error"),
    QT_TRANSLATE_NOOP("CVXRaidAPI", "PIO Write Error"),
    QT_TRANSLATE_NOOP("CVXRaidAPI", "Read Disk Log Error"),
    QT_TRANSLATE_NOOP("CVXRaidAPI", "Read Disk SMART Info Error"),
    QT_TRANSLATE_NOOP("CVXRaidAPI", "Disk Damage Error"),
    QT_TRANSLATE_NOOP("CVXRaidAPI", "Bad Sector Error"),
    QT_TRANSLATE_NOOP("CVXRaidAPI", "Page 0 is NULL Member"),
    QT_TRANSLATE_NOOP("CVXRaidAPI", "Page 1 is NULL Member"),
    QT_TRANSLATE_NOOP("CVXRaidAPI", "Page 0 Damage Error"),
    QT_TRANSLATE_NOOP("CVXRaidAPI", "Page 1 Damage Error"),
    QT_TRANSLATE_NOOP("CVXRaidAPI", "Access Page 0 RAID Info Sector Error"),
    QT_TRANSLATE_NOOP("CVXRaidAPI", "Access Page 1 RAID Info Sector Error"),
};

// The SMART attributes the detail windows can show: id and name in the same position.
inline constexpr uint8_t g_nSmartAttrId[16] = {1, 3, 4, 5, 7, 9, 10, 12, 190, 194, 195, 197, 198, 199, 200, 202};
inline constexpr const char* g_szSmartAttrName[16] = {
    QT_TRANSLATE_NOOP("CVXRaidAPI", "Raw Read Error Rate"),
    QT_TRANSLATE_NOOP("CVXRaidAPI", "Spin up Time"),
    QT_TRANSLATE_NOOP("CVXRaidAPI", "Start/Stop Count"),
    QT_TRANSLATE_NOOP("CVXRaidAPI", "Reallocated sectors Count"),
    QT_TRANSLATE_NOOP("CVXRaidAPI", "Seek Error Rate"),
    QT_TRANSLATE_NOOP("CVXRaidAPI", "Power-On Hours"),
    QT_TRANSLATE_NOOP("CVXRaidAPI", "Spin Retry Count"),
    QT_TRANSLATE_NOOP("CVXRaidAPI", "Device Power Cycle Count"),
    QT_TRANSLATE_NOOP("CVXRaidAPI", "Airflow Temperature"),
    QT_TRANSLATE_NOOP("CVXRaidAPI", "Temperature"),
    QT_TRANSLATE_NOOP("CVXRaidAPI", "Hardware ECC recovered"),
    QT_TRANSLATE_NOOP("CVXRaidAPI", "Current Pending Sector Count"),
    QT_TRANSLATE_NOOP("CVXRaidAPI", "Uncorrectable Sector Count"),
    QT_TRANSLATE_NOOP("CVXRaidAPI", "UltraDMA CRC Error Count"),
    QT_TRANSLATE_NOOP("CVXRaidAPI", "Write Error Rate (Multi Zone Error Rate)"),
    QT_TRANSLATE_NOOP("CVXRaidAPI", "Data Address Mark Errors"),
};

// Row labels of the information page's table: rows 0 to 4 for a disk, 5 to 8 for a volume.
inline constexpr const char* g_szInfoItemName[9] = {
    QT_TRANSLATE_NOOP("RaidDiskPage", "Model Name"),
    QT_TRANSLATE_NOOP("RaidDiskPage", "Serial Number"),
    QT_TRANSLATE_NOOP("RaidDiskPage", "Firmware Version"),
    QT_TRANSLATE_NOOP("RaidDiskPage", "Capacity"),
    QT_TRANSLATE_NOOP("RaidDiskPage", "Unused Capacity"),
    QT_TRANSLATE_NOOP("RaidDiskPage", "RAID Level"),
    QT_TRANSLATE_NOOP("RaidDiskPage", "Status"),
    QT_TRANSLATE_NOOP("RaidDiskPage", "Capacity"),
    QT_TRANSLATE_NOOP("RaidDiskPage", "Plugged Member(s)"),
};

// Names of the volume colours: entry n marks volume slot n, its members and the spares bound to
// it; entry 5 a spare bound to no volume.
inline constexpr const char* g_szRaidColorName[6] = {"orange", "lightpink", "mediumslateblue",
                                                     "lightskyblue", "orchid", "slategray"};

#ifdef QT_GUI_LIB
// The volume colours, built from their names before main() runs.
inline const QColor g_RaidColors[6] = {QColor(g_szRaidColorName[0]), QColor(g_szRaidColorName[1]),
                                       QColor(g_szRaidColorName[2]), QColor(g_szRaidColorName[3]),
                                       QColor(g_szRaidColorName[4]), QColor(g_szRaidColorName[5])};
#endif

// The 94 characters allowed in a RAID password (printable ASCII without the space), in the order
// the configuration pages show them.
inline const QString g_szPasswordCharset = QStringLiteral(
    "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz`-=[]\\;',./~!@#$%^&*()_+{}|:\"<>?");

// Number of rows of a table.
template <typename T, std::size_t N>
constexpr int TableRows(const T (&)[N])
{
    return static_cast<int>(N);
}

// A shared table row translated in the shared context.
inline QString VXRaidTr(const char* row)
{
    return QCoreApplication::translate("CVXRaidAPI", row);
}

// Name of a SMART attribute id, or nullptr when the windows do not show that attribute.
inline const char* SmartAttrName(uint8_t id)
{
    for (int i = 0; i < TableRows(g_nSmartAttrId); ++i)
        if (g_nSmartAttrId[i] == id)
            return g_szSmartAttrName[i];
    return nullptr;
}

// True when every character of the password is one of g_szPasswordCharset.
inline bool IsPasswordCharsetText(const QString& text)
{
    for (QChar c : text)
        if (!g_szPasswordCharset.contains(c))
            return false;
    return true;
}
