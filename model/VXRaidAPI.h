// The controller model: one global object through which every page, window and thread reaches the
// controllers and the state the program shares between its threads (flags that keep the threads
// apart, the program's folder, the selection, the new events, the mail settings and, once the
// controller records are in, the controller snapshot).
#pragma once

#include "Smtp.h"
#include "VXRaidDefs.h"
#include "VXRaidTypes.h"

#include <QDateTime>
#include <QList>
#include <QReadWriteLock>
#include <QString>

#include <cstdint>
#include <functional>

// Guards the controller snapshot (controller count, controller blocks, hardware-monitor table):
// held for writing by every store into it, for reading by every copy made on a thread that does
// not hold the device-busy token.
extern QReadWriteLock snapshotLock;

class CVXRaidAPI {
public:
    using Clock = std::function<QDateTime()>;
    using MailResultHandler = std::function<void(bool sent, const QString& detail)>;

    CVXRaidAPI();
    virtual ~CVXRaidAPI();
    CVXRaidAPI(const CVXRaidAPI&) = delete;
    CVXRaidAPI& operator=(const CVXRaidAPI&) = delete;

    // ---- Flags. Each byte flag has its own read-write lock; each call holds it for one access.
    void SetConfiguring(bool configuring);
    [[nodiscard]] bool IsConfiguring() const;
    // Takes the device-busy token: in one step under its lock, sets the flag and returns true when
    // it was clear; returns false and changes nothing when it was set. Not re-entrant.
    [[nodiscard]] bool TrySetDeviceBusy();
    [[nodiscard]] bool TakeDeviceBusy() { return TrySetDeviceBusy(); }
    // The holder releases the token with false after its last device access.
    void SetDeviceBusy(bool busy);
    [[nodiscard]] bool IsDeviceBusy() const;
    void SetFirmwareUpdating(bool updating);
    [[nodiscard]] bool IsFirmwareUpdating() const;
    void SetMiscSettingApplying(bool applying);
    [[nodiscard]] bool IsMiscSettingApplying() const;
    // GUI thread only (no lock).
    void SetControllerPresent(bool present) { bControllerPresent = present; }
    [[nodiscard]] bool IsControllerPresent() const { return bControllerPresent; }
    // Set once by main() before any other thread exists.
    void SetStartVisible(bool visible) { bStartVisible = visible; }
    [[nodiscard]] bool IsStartVisible() const { return bStartVisible; }

    // ---- Folders. GetAppDir is the program's folder (branding pictures are read from there).
    // GetDataDir is where the program keeps its settings files and event log: the program's folder
    // when it is writable, otherwise the user's data folder "<XDG data home>/Quillon".
    void SetAppDir(const QString& dir);
    [[nodiscard]] QString GetAppDir() const { return strAppDir; }
    [[nodiscard]] QString GetDataDir() const { return strDataDir; }
    [[nodiscard]] QString EventLogPath() const { return strDataDir + QLatin1String("/VXRaidEvent.log"); }
    [[nodiscard]] QString BackupInfoPath() const { return strDataDir + QLatin1String("/BackupInfo.vx"); }
    [[nodiscard]] QString HeartbeatPath() const { return strDataDir + QLatin1String("/Cfg.vx"); }

    // ---- Clock of the file stamps (heartbeat). Tests install their own.
    void SetClock(Clock clock);
    [[nodiscard]] QDateTime Now() const { return clock_ ? clock_() : QDateTime::currentDateTime(); }

    // ---- Event texts. Fills text (rows translated in the context "CVXRaidAPI") and englishText
    // (rows untranslated, for mail); both empty for codes without a text.
    static void FormatEventText(const EVENT_LOG_ENTRY& entry, QString& text, QString& englishText);
    static void FormatEventText(const EVENT_LOG_ENTRY& entry, QString* text, QString* englishText);

    // ---- Event log. Appends a copy to newEvents, then the entry's line to the event log file.
    void WriteEventLog(const EVENT_LOG_ENTRY& entry);
    // The entry's line without its line end. ';', CR and LF inside a text become blanks.
    static QString EventLogLine(const EVENT_LOG_ENTRY& entry);
    // Parses one line (line end removed or not). Empty argument fields read as "NULL". False when
    // the line does not have the nine fields of the format or a number or the date is malformed.
    static bool ParseEventLogLine(const QString& line, EVENT_LOG_ENTRY* entry);
    // Reads every well-formed line of an event log file in file order; malformed lines are
    // skipped and counted. False when the file exists but cannot be read; a missing file is an
    // empty log.
    static bool ReadEventLogFile(const QString& path, QList<EVENT_LOG_ENTRY>* entries, int* skippedLines = nullptr);

    // ---- Capacity, byte-field and disk-bar formatting (no state).
    static int FormatSizeGB(bool inSectors, uint32_t value, QString& out);
    static int FormatSizeGB(bool inSectors, uint32_t value, QString* out);
    static void BytesToTrimmedString(const uint8_t* bytes, QString& out, uint8_t length);
    static void BytesToTrimmedString(const char* bytes, QString& out, uint8_t length);
    static void BytesToTrimmedString(const char* bytes, QString* out, uint8_t length);
    static void BytesToTrimmedString(const uint8_t* bytes, QString* out, uint8_t length);
    static void FirmwareTextToString(const uint8_t* bytes, QString& out, int length);
    static void FirmwareTextToString(const uint8_t* bytes, QString* out, int length);
    static void FirmwareTextToString(const char* bytes, QString& out, int length);
    static void FirmwareTextToString(const char* bytes, QString* out, int length);
    // values: [0] total T, [1] A, [2] G, [3] B, [4] R in capacity units (written back adjusted);
    // [5..8] receive the pixel widths of A, G, B and R.
    static bool ComputeSegmentWidths(int values[9], bool wholeCapacity, int width, int minWidth);

    // ---- Mail.
    void SetMailSettings(const MAIL_INFO* settings);
    void SetMailSettings(const MAIL_INFO& settings) { SetMailSettings(&settings); }
    // Sends one mail with the body, with the given settings or else the model's. Returns the
    // self-destroying client so that a caller may connect to Smtp::finished right away (it is
    // never emitted before the event loop runs); callers that do not care ignore it.
    Smtp* SendEventMail(const QString& body, const MAIL_INFO* settings = nullptr);
    // Called with the outcome of every mail (the main window shows failures to the user).
    void SetMailResultHandler(MailResultHandler handler) { mailResultHandler_ = std::move(handler); }
    void SetSmtpOptions(const SmtpOptions& options) { smtpOptions_ = options; }
    [[nodiscard]] static QString MailSubject();

    // ---- One-button backup file: mode false reads the entry of info->controllerIndex into info,
    // true stores info's path and arguments for that controller. The serial of the controller is
    // taken from the snapshot under snapshotLock.
    bool BackupInfoFile(bool write, BACKUP_INFO* info);
    // The same on the file "<dir>/BackupInfo.vx" for the controller with the given serial.
    static bool BackupInfoFileFor(const QString& dir, uint32_t serial, bool write, BACKUP_INFO* info);

    // ---- Heartbeat file: true = write the current date and time, false = test that the stamp in
    // it is at most one second old.
    bool HeartbeatFile(bool write);

private:
    bool bConfiguring;
    bool bDeviceBusy;
    bool bFirmwareUpdating;
    bool bMiscSettingApplying;
    bool bControllerPresent;
    int32_t nPollTick;
    QString strAppDir;
    bool bStartVisible;

public:
    int32_t nControllerCount;
    uint8_t nSelectedController;
    uint8_t nSelectedRaidPort;

    // ==== Controller snapshot =================================================================
    // To be added here, in this order, once the controller records exist:
    //   CONTROLLER_BLOCK controllerBlocks[4];   (all bytes 0 after construction)
    // and, after mailInfo below:
    //   HW_MONITOR_INFO hwMonitorInfo[4];       (all bytes 0)
    //   HW_MONITOR_INFO (&hwMonitorTable)[4] = hwMonitorInfo;   (name the pages use)
    // together with the snapshot operations and the rules over the records.
    // ==========================================================================================

    QList<EVENT_LOG_ENTRY> newEvents;
    MAIL_INFO mailInfo;

    // Names under which the pages know the members above.
    int32_t& controllerCount = nControllerCount;
    QList<EVENT_LOG_ENTRY>& newLogEntries = newEvents;

private:
    // Serial number of a controller of the snapshot, read under snapshotLock.
    bool ControllerSerial(uint8_t controller, uint32_t* serial) const;

    QString strDataDir;
    Clock clock_;
    MailResultHandler mailResultHandler_;
    SmtpOptions smtpOptions_;
    bool dataDirNoticeGiven_ = false;
};

// The one model object (static storage duration, constructed before main()).
extern CVXRaidAPI g_VXRaidAPI;
inline CVXRaidAPI& VXRaidAPI()
{
    return g_VXRaidAPI;
}
