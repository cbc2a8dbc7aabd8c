// The controller model: one global object through which every page, window and thread reaches the
// controllers and the state the program shares between its threads (flags that keep the threads
// apart, the program's folder, the selection, the new events, the mail settings and, once the
// controller records are in, the controller snapshot).
#pragma once

#include "Smtp.h"
#include "VXRaidBlock.h"
#include "VXRaidDefs.h"
#include "VXRaidTypes.h"
#include "platform/regular_file.h"
#include "ControllersNow.h"
#include "transport/buzzer_led.h"
#include "transport/controller_info.h"
#include "transport/disk_use.h"
#include "transport/firmware.h"
#include "transport/mailbox_journal.h"

#include <QDateTime>
#include <QList>
#include <QReadWriteLock>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <type_traits>
#include <vector>

// Guards the controller snapshot (controller count, controller blocks, hardware-monitor table):
// held for writing by every store into it, for reading by every copy made on a thread that does
// not hold the device-busy token.
extern QReadWriteLock snapshotLock;

// The module of the event log entries that the mailbox journal writes.
inline constexpr const char* kMailboxJournalModule = "Mailbox journal";
// The modules of the entries that tell a firmware update's result (or a flash cut short) and the
// result of a configuration request that the program's end met. Like the journal's, these read
// as their own message (arg1).
inline constexpr const char* kFirmwareUpdateModule = "Firmware update";
inline constexpr const char* kRaidConfigurationModule = "RAID configuration";

// One reason why a scan may find no controller: its English text (as on standard error and in the
// event log) and what a page needs to tell it in the user's language.
struct NoControllerReason {
    enum class Source {
        Text,       // only the text
        LeftAlone,  // a disk left alone: `disk`
        Journal,    // a message of the mailbox journal: `note`
    };
    Source source = Source::Text;
    QString text;
    LeftAloneDisk disk;
    MailboxJournalNote note;
};

class CVXRaidAPI {
public:
    using Clock = std::function<QDateTime()>;
    // detail: Smtp::finished's detail (for PartlySent the refused recipients and the server's replies).
    using MailResultHandler = std::function<void(MailOutcome outcome, const QString& detail)>;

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
    // The user's data folder "<XDG data home>/Quillon" (whether it exists or not); empty when the
    // system gives no data home.
    [[nodiscard]] static QString UserDataDir();
    [[nodiscard]] QString GetAppDir() const { return strAppDir; }
    [[nodiscard]] QString GetDataDir() const { return strDataDir; }
    [[nodiscard]] QString EventLogPath() const { return strDataDir + QLatin1String("/VXRaidEvent.log"); }
    [[nodiscard]] QString BackupInfoPath() const { return strDataDir + QLatin1String("/BackupInfo.vx"); }
    [[nodiscard]] QString MailInfoPath() const { return strDataDir + QLatin1String("/MailInfo.vx"); }
    [[nodiscard]] QString HeartbeatPath() const { return strDataDir + QLatin1String("/Cfg.vx"); }
    // Whether SetAppDir found a place where the event log can be written; when it did not, the
    // events of the run are not logged.
    enum class EventLogProblem {
        None,
        NoDataFolder,   // the program folder cannot be written and there is no data folder
        NeitherFolder,  // neither the program folder nor the data folder can be written
        DataFolderNotMade,  // the program folder cannot be written and the data folder cannot be made
        LogFile,        // the folder can, but the event log file itself cannot be written
        NotAFile,       // the event log's name is taken by no regular file (a FIFO, a folder, a device)
    };
    [[nodiscard]] EventLogProblem GetEventLogProblem() const { return eventLogProblem_; }
    // The system's reason for the problem (the last failure found), empty without one; for
    // DataFolderNotMade the folder that could not be made, then the reason.
    [[nodiscard]] QString EventLogProblemReason() const { return eventLogProblemReason_; }
    // What the event log's name is taken by, for NotAFile.
    [[nodiscard]] platform::ChosenFileKind EventLogKind() const { return eventLogKind_; }

    // ---- Clock of the file stamps (heartbeat). Tests install their own.
    void SetClock(Clock clock);
    [[nodiscard]] QDateTime Now() const { return clock_ ? clock_() : QDateTime::currentDateTime(); }

    // ---- Event texts. Fills text (rows translated in the context "CVXRaidAPI") and englishText
    // (rows untranslated, for mail); both empty for codes without a text. A mailbox journal entry
    // (module kMailboxJournalModule, code 0) reads as its message.
    static void FormatEventText(const EVENT_LOG_ENTRY& entry, QString& text, QString& englishText);
    static void FormatEventText(const EVENT_LOG_ENTRY& entry, QString* text, QString* englishText);

    // ---- Event log. Appends a copy to newEvents, then the entry's line to the event log file,
    // then tells the hook SetEventLogWritten installed (thread of the application object).
    void WriteEventLog(const EVENT_LOG_ENTRY& entry);
    // What is called each time WriteEventLog has logged an entry (the window hands it to the event
    // log page, which shows it at once); an empty function removes it.
    void SetEventLogWritten(std::function<void()> written) { eventLogWritten_ = std::move(written); }
    // Makes the lines written so far last a power cut (before what they tell of is removed);
    // false when the log cannot be synced.
    bool SyncEventLog() const;
    // The event log entry of a message of the mailbox journal (a sector that a scan cut short
    // left and that was written back, a record dropped or damaged, an unusable journal): module
    // "Mailbox journal", the whole message as arg1, the disk as arg2; a warning, or an error when
    // something could not be mended.
    [[nodiscard]] EVENT_LOG_ENTRY MailboxJournalEntry(const MailboxJournalNote& note) const;
    // An entry that reads as `text`: module one of the message modules above, type 0 information,
    // 1 warning, 2 error, the controller's serial number as arg3 when known (non-zero).
    [[nodiscard]] EVENT_LOG_ENTRY MessageEntry(const char* module, const QString& text, uint8_t type,
                                               uint32_t serial = 0, uint8_t controllerIndex = 0) const;
    // Writes every message of the mailbox journal, and each disk left alone because the running
    // system holds it (transport/disk_use.h), to the event log from now on, on the thread of the
    // application object (a message of another thread is queued there). What the look for the
    // disks' other writers cannot see goes to the event log, the reasons for no controller and
    // the window's notices (SetDiskNoticeSink).
    void LogMailboxJournalMessages();
    // The event log entry of a disk left alone: module "Mailbox journal", the message as arg1,
    // the disk's model and serial as arg2; a warning.
    [[nodiscard]] EVENT_LOG_ENTRY LeftAloneDiskEntry(const LeftAloneDisk& disk) const;
    // Why a scan may find no controller, as told since the start (thread of the application
    // object): the disks left alone, and the journal's messages that stop or hold back writes
    // (a journal that cannot be used, a damaged record, records that wait, twin disks, a
    // write-back the system refused). Each text once, oldest first.
    [[nodiscard]] QStringList NoControllerReasons() const;
    // The same reasons with what each was made from.
    [[nodiscard]] QList<NoControllerReason> NoControllerReasonDetails() const { return noControllerReasons_; }
    // Adds a reason (no copy of one of the same text there already); what the report hooks call.
    void AddNoControllerReason(const QString& text);
    void AddNoControllerReason(const LeftAloneDisk& disk);
    void AddNoControllerReason(const MailboxJournalNote& note);
    void ClearNoControllerReasons() { noControllerReasons_.clear(); }
    // What the disk layer tells the user once a start in the window (what the look for the disks'
    // other writers cannot see), thread of the application object: handed to `sink`, those told
    // before it was set at once, in order; an empty sink keeps them until one is set.
    void SetDiskNoticeSink(std::function<void(const QString& text)> sink);
    // The entry's line without its line end. ';', CR and LF inside a text become blanks.
    static QString EventLogLine(const EVENT_LOG_ENTRY& entry);
    // Parses one line (line end removed or not). Empty argument fields read as "NULL". False when
    // the line does not have the nine fields of the format or a number or the date is malformed.
    static bool ParseEventLogLine(const QString& line, EVENT_LOG_ENTRY* entry);
    // Reads every well-formed line of an event log file in file order; malformed lines are
    // skipped and counted. False when the file exists but cannot be read, and when its name is
    // taken by no regular file (a FIFO or a device is never opened); a missing file is an empty log.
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
    // Called with the outcome of every mail (the main window tells the user of mails that failed
    // or reached only some recipients).
    void SetMailResultHandler(MailResultHandler handler) { mailResultHandler_ = std::move(handler); }
    // While the mail result handler runs: the client whose outcome it is told, so the handler can
    // tell which mail it was (what its sender noted on it); nullptr at any other time.
    [[nodiscard]] const Smtp* MailBeingReported() const { return reportedMail_; }
    void SetSmtpOptions(const SmtpOptions& options) { smtpOptions_ = options; }
    [[nodiscard]] static QString MailSubject();

    // The settings files of the data folder (BackupInfo.vx, Cfg.vx) are read only when they are
    // regular files of at most this size; anything else in their place, or a larger file, reads as
    // a failure (and is not written over).
    static constexpr qint64 kSettingsFileMaxBytes = qint64(256) << 10;

    // ---- One-button backup file: mode false reads the entry of info->controllerIndex into info,
    // true stores info's path and arguments for that controller. The serial of the controller is
    // taken from the snapshot under snapshotLock.
    bool BackupInfoFile(bool write, BACKUP_INFO* info);
    // The same on the file "<dir>/BackupInfo.vx" for the controller with the given serial.
    static bool BackupInfoFileFor(const QString& dir, uint32_t serial, bool write, BACKUP_INFO* info);

    // ---- Heartbeat file: true = write the current date and time, false = test that the stamp in
    // it is at most one second old.
    bool HeartbeatFile(bool write);

    // ==== Controller snapshot and device operations ============================================
    // Device operations reach a controller through the controller module; their caller holds the
    // device-busy token for the whole call (main() and the main window's constructor excepted,
    // which run before any other thread), except GetRebuildPercent and IdentifyDisk, which take
    // the token themselves and must not be called by a thread that holds it.

    // Full scan: refills all four blocks (properties and SMART included); the controller count.
    // A board keeps its slot as the controller module keeps it; its hardware-monitor record goes
    // with it, and that of a board that is gone is dropped. The alarms a gone board had raised
    // are kept for it (the last kMaxControllers such boards): when it is found again, its new
    // slot's record holds those alarms and no reading (valid 0), so that the alarms already told
    // are not told again as new while they stay raised.
    int RefreshAllControllers();
    // Re-reads one controller into its block; false (block unchanged) when it does not answer.
    bool RefreshController(int ctrl);
    // A copy of the snapshot's controllers, taken under snapshotLock: what a request is checked
    // against (request/RequestBasis.h). Any thread.
    [[nodiscard]] ControllersNow CopyControllersNow() const;
    // For a worker that holds the device-busy token and whose send check refused its request at
    // `place`: brings the model to what the controller holds, so that the page shows it at once
    // and the next request is judged against it. `boardAnswered`: a record read through one of the
    // board's drives was the request's board; it is read again into its block through the drive
    // it answered on (`through`, the path the record named; null or empty: its recorded drive),
    // which becomes its drive. Otherwise the monitor's next cycle rescans every board.
    void BringModelToBoard(int place, bool boardAnswered, const char* through = nullptr);
    // Reads the SMART tables of the ports of controller ctrl whose disks belong to volumes into
    // `area` (zeroed first; a port that fails stays zero); true when at least one port answered.
    // The model's own block of ctrl chooses the ports (read without the lock: token holder).
    bool ReadControllerSmart(int ctrl, SMART_ATTRIBUTE area[kControllerPorts][kSmartAttributes]);
    bool ReadControllerProperties(int ctrl, CONTROLLER_PROPERTIES* out);
    // Zeroes the four hardware-monitor records, then reads controllers 0 to count-1.
    void ReadAllHwMonitors(int count);
    bool ReadAllPortInfo(int ctrl, DISK_INFO out[kControllerPorts]);
    bool ReadAllVolumeInfo(int ctrl, RAID_PORT out[kControllerVolumes]);

    // Forwarders to the controller module.
    bool DetectConfigurationChange();
    bool SetForceRescan(uint8_t flag);
    void SetCommandSignature(uint32_t signature);
    bool PollControllerStatus(int ctrl, uint8_t report[2], HW_MONITOR_INFO* monitor);
    // True when the derivation gave a result other than 0 (events, or -1: not readable).
    bool DiffControllerState(int ctrl, KRC5X_CONTROLLER_INFO* previous, const uint8_t report[2],
                             KRC5X_EVENTINFO events[kMaxEventsPerPoll], int* count);
    // Sent only when the controller's own record, read through the drive the request is written
    // to just before it is built, passes `check`; else Refused, nothing written (transport/
    // raid_config.h tells when it is Failed).
    ops::SendResult ConfigureRaid(int ctrl, int firstCount, const RAID_VOLUME* firstList, int secondCount,
                                  const RAID_VOLUME* secondList, int mode, const RecordCheck& check);
    // Reads the controller's identity and the volume in slot `volume` from the controller itself
    // and hands them to `check` (the rest of the record zero); false when unread or refused.
    bool CheckVolumeRecord(int ctrl, uint8_t volume, const RecordCheck& check);
    // The same check, then the settings through the very handle the check read (nothing is sent
    // when it is not passed).
    VolumeSettingsOutcome SetCheckedVolumeSettings(int ctrl, uint8_t volume, const RecordCheck& check,
                                                   const VolumeSettings& settings);
    // Silences the buzzer of the board that passes `check` at place `ctrl` (transport/
    // buzzer_led.h). The caller holds the token.
    ops::SendResult MuteBuzzer(int ctrl, const RecordCheck& check);
    // Rebuild progress of a volume in percent. Takes the token in 10 ms steps, at most
    // kRebuildPercentWaitSteps of them: the status line runs on the GUI thread, which must not
    // stall behind a long scan or configuration. When the token cannot be had or the volume
    // cannot be read, the last value read for this same volume (0 when none, or when another
    // volume has taken its slot since).
    int GetRebuildPercent(int ctrl, uint8_t volume);
    static constexpr int kRebuildPercentWaitSteps = 20;
    // Rebuild progress of a volume record as the snapshot holds it, without any device access:
    // the rebuilt amount against the capacity (half of it for a RAID 10 volume, which reads back
    // as level 1 with four members), 0 for a capacity of 0, at most 100. What the GUI thread shows.
    static int RebuildPercentOfRecord(const RAID_PORT& volume);
    // The flash's verdict and result code (transport/firmware.h). The image is modified (the
    // serial is written in). Flashed only when the identity and properties the controller itself
    // reports through the drive the image is written to pass `check` (else Refused).
    FlashResult UpdateFirmware(int ctrl, uint8_t flashNumber, int imageSize, uint8_t* image, const RecordCheck& check);
    // The same on a copy of a read-only image.
    FlashResult UpdateFirmware(int ctrl, uint8_t flashNumber, int imageSize, const uint8_t* image,
                               const RecordCheck& check);
    int GetFirmwareProgress(int ctrl = 0);
    // Locate LEDs: lights those of `ports` on the board that passes `check`, keeping the values it
    // had in `saved` (one per request), and puts a board's own saved values back (transport/
    // buzzer_led.h). The caller holds the token.
    ops::SendResult LightLocateLeds(int ctrl, const uint8_t* ports, int count, const RecordCheck& check,
                                    SavedLeds* saved);
    ops::SendResult RestoreLeds(int ctrl, const SavedLeds& saved, const RecordCheck& check);
    // Usable capacity of a volume request by level, 32 MB units.
    static uint32_t VolumeCapacityByLevel(const RAID_VOLUME* volume);

    // ---- Selection and monitor helpers.
    // Normalises controller (0 to 3) and volume (an in-use slot, 127, or the first volume with at
    // least two members) and stores them as the selection.
    void SelectControllerVolume(uint8_t* controller, uint8_t* volume);
    [[nodiscard]] bool IsSelectedVolumeBusy() const;
    // True on every 10th call.
    bool TickPollCounter();
    // The alarms `fresh` has that the stored record of ctrl has not (fault bits: 0x01 voltage,
    // 0x02 fan, 0x04 temperature, 0x08 << n voltage channel n).
    bool DiffHwMonitorAlarms(const HW_MONITOR_INFO* fresh, int ctrl, uint8_t* fault) const;

    // Sleeps between the tries for the token inside the model (platform::SleepMs unless set).
    void SetSleeper(std::function<void(uint32_t ms)> sleeper) { sleeper_ = std::move(sleeper); }

    // ==== Port, volume and RAID-level rules (no device; the records the caller passes) =========
    // Level codes controller ctrl of the snapshot offers, ascending (room for 7).
    int GetSupportedRaidLevels(int ctrl, uint8_t levels[7]) const;
    // Ports that can take a member of a new volume; `out` (30 bytes) zeroed where none is listed.
    static int GetFreePorts(const CONTROLLER_BLOCK* block, FREE_PORT_LIST* out);
    static int GetFreePorts(const CONTROLLER_BLOCK* block, uint8_t* list)
    {
        return GetFreePorts(block, reinterpret_cast<FREE_PORT_LIST*>(list));
    }
    static int GetFreePorts(const CONTROLLER_BLOCK* block, std::nullptr_t = nullptr)
    {
        return GetFreePorts(block, static_cast<FREE_PORT_LIST*>(nullptr));
    }
    // Ports whose state is 1, 2 or 4, with copies of their DISK_INFO.
    static int GetActivePorts(const KRC5X_CONTROLLER_INFO* info, ACTIVE_PORT_LIST* out);
    // `out`: five DISK_INFO places followed by five port bytes (the layout of ACTIVE_PORT_LIST).
    static int GetActivePorts(const KRC5X_CONTROLLER_INFO* info, void* out)
    {
        return GetActivePorts(info, static_cast<ACTIVE_PORT_LIST*>(out));
    }
    static int GetActivePorts(const KRC5X_CONTROLLER_INFO* info, std::nullptr_t = nullptr)
    {
        return GetActivePorts(info, static_cast<ACTIVE_PORT_LIST*>(nullptr));
    }
    // Volume slots whose in-use byte is 1, with copies of their RAID_PORT.
    static int GetVolumes(const KRC5X_CONTROLLER_INFO* info, VOLUME_LIST* out);
    static int GetVolumes(const KRC5X_CONTROLLER_INFO* info, std::nullptr_t = nullptr)
    {
        return GetVolumes(info, static_cast<VOLUME_LIST*>(nullptr));
    }
    // `out`: five RAID_PORT places followed by five slot bytes (the layout of VOLUME_LIST).
    static int GetVolumes(const CONTROLLER_BLOCK* block, void* out)
    {
        return GetVolumes(&block->controllerInfo, static_cast<VOLUME_LIST*>(out));
    }
    // Free capacity of a port for a new volume; every output may be null.
    static uint32_t GetPortUsage(const KRC5X_CONTROLLER_INFO* info, uint8_t port, uint8_t* usedSlots = nullptr,
                                 uint32_t usedSize[2] = nullptr, uint32_t usedStart[2] = nullptr,
                                 uint8_t volume[2] = nullptr, uint8_t member[2] = nullptr);
    // The same with signed size and start outputs.
    template <typename T, std::enable_if_t<std::is_same_v<T, int>, int> = 0>
    static uint32_t GetPortUsage(const KRC5X_CONTROLLER_INFO* info, uint8_t port, uint8_t* usedSlots, T* usedSize,
                                 T* usedStart, uint8_t* volume = nullptr, uint8_t* member = nullptr)
    {
        uint32_t size[2] = {};
        uint32_t start[2] = {};
        const uint32_t free = GetPortUsage(info, port, usedSlots, size, start, volume, member);
        for (int i = 0; i < 2; ++i) {
            if (usedSize != nullptr)
                usedSize[i] = static_cast<int>(size[i]);
            if (usedStart != nullptr)
                usedStart[i] = static_cast<int>(start[i]);
        }
        return free;
    }
    // Usable capacity of a port's disk (the length of its bar in the disk charts).
    static uint32_t GetPortFreeSize(const KRC5X_CONTROLLER_INFO* info, uint8_t port, uint32_t* usedSlots = nullptr,
                                    uint8_t volume[2] = nullptr);
    template <typename T, std::enable_if_t<std::is_same_v<T, int>, int> = 0>
    static uint32_t GetPortFreeSize(const KRC5X_CONTROLLER_INFO* info, uint8_t port, T* usedSlots,
                                    uint8_t volume[2] = nullptr)
    {
        uint32_t bits = 0;
        const uint32_t size = GetPortFreeSize(info, port, &bits, volume);
        if (usedSlots != nullptr)
            *usedSlots = static_cast<int>(bits);
        return size;
    }
    // The name the disk maps know GetPortFreeSize by.
    static uint32_t GetPortCapacityInfo(const KRC5X_CONTROLLER_INFO* info, uint8_t port, int* slotBits = nullptr,
                                        uint8_t spareVolume[2] = nullptr)
    {
        return GetPortFreeSize<int>(info, port, slotBits, spareVolume);
    }
    static void GetPortMemberFlags(const KRC5X_CONTROLLER_INFO* info, uint8_t port, uint8_t* flags);
    // False when two of the considered volumes (all five slots for count 0, else the listed
    // ones; only volumes with two or more members) have different password fields.
    static bool GetVolumesPassword(const KRC5X_CONTROLLER_INFO* info, const int* volumes, int count,
                                   bool* hasPassword, uint8_t password[8]);
    static bool GetVolumesPassword(const CONTROLLER_BLOCK* block, const int* volumes, int count, bool* hasPassword,
                                   uint8_t password[8])
    {
        return GetVolumesPassword(&block->controllerInfo, volumes, count, hasPassword, password);
    }
    template <typename C, std::enable_if_t<std::is_same_v<C, char>, int> = 0>
    static bool GetVolumesPassword(const CONTROLLER_BLOCK* block, const int* volumes, int count, bool* hasPassword,
                                   C* password)
    {
        return GetVolumesPassword(&block->controllerInfo, volumes, count, hasPassword,
                                  reinterpret_cast<uint8_t*>(password));
    }
    static bool FindPortInState7(const KRC5X_CONTROLLER_INFO* info, uint8_t* port);
    // The request of the basic page: one volume of `level` over all free disks.
    static bool BuildBasicVolume(const CONTROLLER_BLOCK* block, int level, RAID_VOLUME* out);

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

    // ==== Controller snapshot: blocks 0 to nControllerCount-1 are valid, the others all zeros.
    // Written only by the holder of the device-busy token under snapshotLock for writing; copied
    // on other threads under snapshotLock for reading.
    CONTROLLER_BLOCK controllerBlocks[kMaxControllers] = {};

    QList<EVENT_LOG_ENTRY> newEvents;
    MAIL_INFO mailInfo;
    // Last hardware-monitor record of each controller (under snapshotLock like the blocks).
    HW_MONITOR_INFO hwMonitorInfo[kMaxControllers] = {};
    // Why each listed controller is not watched now (its disks left alone: the disk and why, as
    // the disk guard tells it), empty while it is watched; set by the monitor after every poll
    // (under snapshotLock like the blocks). Its block then holds the last state read, which the
    // pages never show as current.
    QString controllerNotWatched[kMaxControllers];
    // Whether controller `c` of the snapshot is not watched now (call under snapshotLock).
    [[nodiscard]] bool IsNotWatched(int c) const
    {
        return c >= 0 && c < kMaxControllers && !controllerNotWatched[c].isEmpty();
    }
    // The same for every controller: bit c for controller c (call under snapshotLock).
    [[nodiscard]] uint8_t NotWatchedMask() const
    {
        uint8_t mask = 0;
        for (int c = 0; c < kMaxControllers; ++c)
            mask = static_cast<uint8_t>(mask | (IsNotWatched(c) ? 1u << c : 0u));
        return mask;
    }

    // Names under which the pages know the members above.
    int32_t& controllerCount = nControllerCount;
    QList<EVENT_LOG_ENTRY>& newLogEntries = newEvents;
    HW_MONITOR_INFO (&hwMonitorTable)[kMaxControllers] = hwMonitorInfo;

private:
    // Appends one line (its line end included) to the event log file, whole or not at all.
    void AppendEventLogLine(QByteArray line) const;
    // Serial number of a controller of the snapshot, read under snapshotLock.
    bool ControllerSerial(uint8_t controller, uint32_t* serial) const;
    // Part of RefreshAllControllers (snapshotLock held for writing): `previous` pairs the `count`
    // boards found (`after`) with those listed before. A board found anew that is a gone board
    // with raised alarms gets those alarms into its record of `monitors`; the boards that went
    // with raised alarms are kept.
    void KeepAlarmsOfGoneBoards(const BoardIdentity before[kMaxControllers], int beforeCount,
                                const int8_t previous[kMaxControllers], int count,
                                const BoardIdentity after[kMaxControllers], HW_MONITOR_INFO monitors[kMaxControllers]);

    QString strDataDir;
    Clock clock_;
    MailResultHandler mailResultHandler_;
    const Smtp* reportedMail_ = nullptr;  // GUI thread only
    SmtpOptions smtpOptions_;
    bool dataDirNoticeGiven_ = false;
    EventLogProblem eventLogProblem_ = EventLogProblem::None;
    bool logsMailboxJournal_ = false;  // this object is the mailbox journal's report (removed when it goes)
    QList<NoControllerReason> noControllerReasons_;
    QStringList pendingDiskNotices_;
    std::function<void(const QString& text)> diskNoticeSink_;
    std::function<void()> eventLogWritten_;
    QString eventLogProblemReason_;
    platform::ChosenFileKind eventLogKind_ = platform::ChosenFileKind::Missing;

    std::function<void(uint32_t ms)> sleeper_;
    // What GetRebuildPercent last read per controller and volume slot, with the volume's name
    // and tag so that a volume created later in the same slot does not inherit it.
    struct RebuildReading {
        bool valid = false;
        int percent = 0;
        char name[41] = {};
        char tag[21] = {};
    };
    mutable std::mutex rebuildMutex_;
    RebuildReading lastRebuild_[kMaxControllers][kControllerVolumes];
    // The raised alarms of boards that went, oldest first (the token holder's, as the snapshot).
    struct GoneBoardAlarms {
        BoardIdentity board;
        HW_MONITOR_INFO alarms{};  // alarm, voltage-abnormal and channel bits only
    };
    std::vector<GoneBoardAlarms> goneBoardAlarms_;
};

// The one model object (static storage duration, constructed before main()).
extern CVXRaidAPI g_VXRaidAPI;
inline CVXRaidAPI& VXRaidAPI()
{
    return g_VXRaidAPI;
}
