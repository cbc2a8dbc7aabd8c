// Records of the model that are not controller records: the event log entry, the mail settings
// and the one-button backup entry.
#pragma once

#include <QDateTime>
#include <QString>

#include <cstdint>

// One event as the event log, the message windows and the mails see it.
struct EVENT_LOG_ENTRY {
    QDateTime dateTime;           // local date and time at which the event was reported
    uint8_t type = 0;             // 0 information, 1 warning, 2 error (row of g_szEventType)
    int32_t code = 0;             // event code 1 to 27
    uint8_t diskIndex = 0;        // port 0 to 4 of the disk concerned; 0 without a disk
    QString module;               // what the event concerns, as the event log page shows it
    QString arg1 = QStringLiteral("NULL");  // the event's subject, or "NULL"
    QString arg2 = QStringLiteral("NULL");  // the disk's model and serial, or "NULL"
    QString arg3 = QStringLiteral("NULL");  // the controller's serial number in decimal, or "NULL"
    uint8_t controllerIndex = 0;  // controller 0 to 3

    bool operator==(const EVENT_LOG_ENTRY& o) const
    {
        return dateTime == o.dateTime && type == o.type && code == o.code && diskIndex == o.diskIndex &&
               module == o.module && arg1 == o.arg1 && arg2 == o.arg2 && arg3 == o.arg3 &&
               controllerIndex == o.controllerIndex;
    }
    bool operator!=(const EVENT_LOG_ENTRY& o) const { return !(*this == o); }
};

// Number of mail event switches (rows of the e-mail page's event list).
constexpr int kMailEventCount = 12;

// The mail settings. The password is an account secret: it is sent only inside the SMTP
// authentication exchange and never logged.
struct MAIL_INFO {
    QString serverName;
    int32_t serverPort = 0;
    QString sender;
    QString recipients;                        // addresses separated by ';'
    int32_t eventEnabled[kMailEventCount] = {};  // non-zero = mail that event; index = e-mail page row
    QString userName;                          // empty = no authentication
    QString password;
};

// One entry of the one-button backup file.
struct BACKUP_INFO {
    uint8_t controllerIndex = 0;   // controller 0 to 3 of the model's snapshot; set by the caller
    uint32_t controllerSerial = 0; // filled by CVXRaidAPI::BackupInfoFile itself
    QString programPath;
    QString programArguments;
};
