// What the manager shows of itself to the installer: a runtime folder with "manager.pid" (the
// running manager's process id in decimal, one line) and "flashing" (present while controller
// firmware is being written: the writing process's id on its first line, then its start time, its
// executable and, once the first erase is near, one line per controller being written). The
// installer ends a running manager through that pid, and never while a live manager's "flashing"
// is there. Plain C++, no Qt.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform {

// $XDG_RUNTIME_DIR/quillon when that variable is an absolute path, else /tmp/quillon-<uid>
// (the installer reads the same place). SetManagerRuntimeFolder moves it (tests); "" restores it.
void SetManagerRuntimeFolder(std::string folder);
[[nodiscard]] std::string ManagerRuntimeFolder();
// The folder, created when missing (mode 0700); false and a reason unless it is a real folder
// (no link) owned by us and open to nobody else.
[[nodiscard]] bool PrepareManagerRuntimeFolder(std::string& folder, std::string& error);

inline constexpr const char* kManagerPidFileName = "manager.pid";
inline constexpr const char* kFlashingMarkerName = "flashing";

// "manager.pid" of this process: written on Write (a temporary file renamed into place), removed
// on Remove or destruction, and only while it still names this process.
class ManagerPidFile {
public:
    ManagerPidFile() = default;
    ~ManagerPidFile();
    ManagerPidFile(const ManagerPidFile&) = delete;
    ManagerPidFile& operator=(const ManagerPidFile&) = delete;

    bool Write(std::string& error);
    void Remove();
    [[nodiscard]] const std::string& Path() const { return path_; }

private:
    std::string path_;
};

// One flash of controller firmware. The first scope of the process creates "flashing" (with this
// process's id), the last one to end removes it, on every path out. After RefuseNewFlashes no further scope is entered
// (Entered() false): the program is ending and starts no new flash.
class FlashScope {
public:
    FlashScope();
    ~FlashScope();
    FlashScope(const FlashScope&) = delete;
    FlashScope& operator=(const FlashScope&) = delete;
    [[nodiscard]] bool Entered() const { return entered_; }

private:
    bool entered_ = false;
};

// True while any FlashScope is entered.
[[nodiscard]] bool FlashInProgress();

// A controller that a flash writes, as the marker names it.
inline constexpr size_t kFlashTargetMarksMax = 16;
struct FlashTarget {
    uint32_t serial = 0;
    std::string model;      // the controller's product text
    // The drive the image is written through: the name the running system gave it (/dev/sdb);
    // a record written before names it by its path inside the program ("\\.\PhysicalDrive4").
    std::string drivePath;
    // That drive's model and serial number; empty when not known (a record written before).
    std::string driveModel;
    std::string driveSerial;
    // What tells the board from a twin of its serial number and model: the marks of the disks and
    // volumes behind it (BoardIdentity::marks), at most kFlashTargetMarksMax; empty when not known.
    std::vector<uint64_t> marks;
    // How many of `marks`, first, are the disks' (the rest are the volumes'): what the flash saw
    // of its board, so that 0 with no marks is a board that showed neither. -1: not told (a record
    // of an older writer, whose marks, if any, are of either kind).
    int diskMarks = -1;
    // The disks of the boards listed beside it when it was flashed that may be it (the same serial
    // number and model: twins), those it did not show itself, at most kFlashTargetMarksMax: what
    // another board's is even once its board leaves. Only with diskMarks told.
    std::vector<uint64_t> rivalDisks;
    // One flash of one board through one drive; the marks only say more of the same board.
    bool operator==(const FlashTarget& o) const
    {
        return serial == o.serial && model == o.model && drivePath == o.drivePath;
    }
};

// What the system is told while firmware is written: shutdown and sleep wait for the flash.
inline constexpr const char* kFlashInhibitWhat = "shutdown:sleep";
inline constexpr const char* kFlashInhibitWho = "Quillon";
inline constexpr const char* kFlashInhibitWhy = "writing controller firmware";

// Called by a flash just before its first erase, with the controller it writes: the marker names
// it from now on, and a block inhibitor of shutdown and sleep (platform::CurrentInhibitor) is held
// until the last FlashScope ends. Where the system grants none the flash goes on (said once on
// standard error). Nothing happens outside a FlashScope.
void FlashWritingBegins(const FlashTarget& target);
// The controllers the running flash has begun to write (empty before the first erase).
[[nodiscard]] std::vector<FlashTarget> FlashTargets();

// What a "flashing" marker holds. Lines: the pid; "start=<ticks>" (field 22 of /proc/<pid>/stat);
// "exe=<path>"; "controller=<serial>\t<model>\t<drive path>" for each controller written, each
// followed by "board=<mark>,<mark>..." (16 hex digits each) when its board's marks are known, then
// "disks=<n>" when it is told how many of them, first, are its disks' (FlashTarget::diskMarks),
// and after that "rivals=<mark>,..." when it names the disks of boards that may be it, then by
// "drive=<model>\t<serial>" when the drive's are (after the board line, which a reader of the
// earlier format takes only right after its controller line). At most kFlashingMarkerMaxBytes in
// all. The flash record (below) has the same lines and
// "boot=<the system's boot id>" after "exe=".
inline constexpr size_t kFlashingMarkerMaxBytes = 4096;
struct FlashingMarkerContent {
    long pid = 0;
    bool hasStart = false;
    unsigned long long start = 0;
    std::string exe;
    std::string boot;  // empty: not told (the marker never tells it)
    std::vector<FlashTarget> controllers;
    // "controller=" lines that are not as the writer makes them: a controller written that the
    // marker no longer names.
    size_t damagedControllers = 0;
};
[[nodiscard]] std::string FormatFlashingMarker(const FlashingMarkerContent& content);
// False when the text has no process id on its first line; unknown lines are skipped, and so is a
// "boot=", "board=" or "controller=" line whose fields are not as the writer makes them (too long,
// control characters, a serial that is no 32-bit number); a skipped "controller=" line is counted
// in damagedControllers (so even when the first line fails). A "board=" line counts only right
// after the "controller=" line it belongs to, a "disks=" line only right after that "board=" line
// (or the "controller=" line, with no marks: then it must say 0) and only with no more disks than
// marks, a "rivals=" line only right after that "disks=" line, a "drive=" line right after any line
// of its controller.
[[nodiscard]] bool ParseFlashingMarker(const std::string& text, FlashingMarkerContent& content);
// Field 22 of /proc/<pid>/stat: when the process started, in clock ticks since boot.
[[nodiscard]] bool ProcessStartTicks(long pid, unsigned long long& ticks);
// Whether process `pid` runs this program's executable (/proc/<pid>/exe is /proc/self/exe).
[[nodiscard]] bool RunsThisExecutable(long pid);

// A flash whose result has not been logged yet: held by whoever starts a flash from the moment it
// is started until its result has been logged, so it spans the FlashScope of the flash itself and
// the hand-over of the result to the thread that logs it. A termination of the program waits for
// these (and for FlashScope), never for the user's answer to the result.
class UnloggedFlash {
public:
    UnloggedFlash();
    ~UnloggedFlash();
    UnloggedFlash(const UnloggedFlash&) = delete;
    UnloggedFlash& operator=(const UnloggedFlash&) = delete;
};

// True while any UnloggedFlash exists.
[[nodiscard]] bool FlashResultUnlogged();

// The same for a configuration request sent to a controller: held by its worker from just before
// it is sent until its result is logged or seen by the page, so that an ending waits for it.
class UnloggedRequest {
public:
    UnloggedRequest();
    ~UnloggedRequest();
    UnloggedRequest(const UnloggedRequest&) = delete;
    UnloggedRequest& operator=(const UnloggedRequest&) = delete;
};
[[nodiscard]] bool RequestResultUnlogged();
// The result line of a sent request, handed over by its worker before it reports it; taken once.
void HandOverRequestResult(std::string line, bool failed);
[[nodiscard]] bool TakeRequestResult(std::string& line, bool& failed);

// The result line of a flash that has ended, as its worker hands it over before it reports it to
// the thread that logs it; failed: a failure (logged as a warning). Whoever logs it takes it, once:
// the GUI thread as usual, or the program's end through exit() when the GUI thread never got to it.
void HandOverFlashResult(std::string line, bool failed);
[[nodiscard]] bool TakeFlashResult(std::string& line, bool& failed);

// From now on a program that ends through exit() (as the display's toolkit does when it loses the
// display) first waits for a running flash or a sent request to end, logs its result on standard
// error and through the exit logger (the event log) and removes "manager.pid": it refuses new
// flashes, waits while a FlashScope is entered or a result is neither logged nor handed over, and
// writes a handed-over result. Then the exit stopper stops the program's threads, and the process
// ends with exit()'s status without running the static destructors, which other threads might
// still be using. DisarmExitWait (the manager's orderly end) makes that end a plain one again.
// Registered with on_exit once per process.
void ArmExitWait();
void DisarmExitWait();
// What the armed exit does before the process ends; false (and nothing done) unless armed.
bool WaitForFlashAtExit();
// Where the armed exit logs a result besides standard error (the event log), and what stops the
// program's threads before the process ends; both run on the thread that called exit().
// flash: a flash's result, else a configuration request's.
using ExitResultLogger = std::function<void(bool flash, const std::string& line, bool failed)>;
void SetExitResultLogger(ExitResultLogger logger);
void SetExitStopper(std::function<void()> stopper);
// A write to a pipe whose reader has gone (standard error of `prog 2>&1 | tee`, a dropped ssh)
// fails with EPIPE instead of ending the process.
void IgnoreBrokenPipes();

// What a "flashing" marker in the runtime folder says.
enum class FlashingMarker {
    None,        // no marker
    Live,        // it names a live process that is this manager (same start time, same executable)
    Stale,       // it names a process that is gone, or a live one that is not this manager: no flash
    NamesNobody, // no process id in it
};
// The marker at `path` and the process it names (0 when none); `content` gets what it holds.
[[nodiscard]] FlashingMarker ReadFlashingMarker(const std::string& path, long& pid,
                                                FlashingMarkerContent* content = nullptr);
// What the manager does at its start: a stale marker, or (with `noOtherManager`, the single
// instance being held) one that names nobody, is removed. True and `note` (what is said about it)
// when one was removed; `cutShort` then gets the controllers it names: a flash of them was cut
// short.
bool ClearStaleFlashingMarker(bool noOtherManager, std::string& note, std::vector<FlashTarget>* cutShort = nullptr);
// The flash record: what outlives the runtime folder, which the system empties at boot, so that
// the start after a power cut (or any end that left no marker) still tells a flash that was cut
// short. kFlashRecordName in the folder where the manager keeps its event log, with the marker's
// lines and the boot id. Written durably (a temporary file synced, renamed into place and the
// folder synced) at each FlashWritingBegins, that is before the first erase; removed (and the
// removal synced) once no flash runs and no flash result waits to be logged (UnloggedFlash), or by
// the program's end through exit() after it has logged the result. No folder (""), no record.
inline constexpr const char* kFlashRecordName = "VXRaidFlash.vx";
void SetFlashRecordFolder(std::string folder);
// The record's path, empty without a folder.
[[nodiscard]] std::string FlashRecordPath();
// ClearStaleFlashingMarker for the flash record: one of a live manager (the same executable and
// start, in this boot) is a flash that runs now and stays; any other is removed, and the
// controllers it names are a flash that was cut short.
bool ClearStaleFlashRecord(bool noOtherManager, std::string& note, std::vector<FlashTarget>* cutShort = nullptr);

// What the manager's start finds of flashes cut short, before it tells them: the marker and the
// records read, and the files to remove once the flashes have been told (a start that ends before
// it has told them leaves them for the next one).
struct StaleFlashFiles {
    struct File {
        std::string path;
        std::string text;  // as read: removed only while it still holds this
        bool record = false;
        std::string note;  // what is said once it is removed
    };
    std::vector<File> files;
    // The controllers of a flash cut short that the files name, each once.
    std::vector<FlashTarget> cutShort;
    // A file tells of a flash cut short that it cannot name (a damaged "controller=" line, a
    // record that names no controller or cannot be read): the first such file, else empty. A
    // record is only ever written from the first erase on, so every record is a flash; the
    // files of one flash (one writer and start) tell of the same controllers.
    std::string unnamedIn;
};
// Reads the marker, the record at FlashRecordPath() and the record in each of `otherRecordFolders`
// (the program folder and the user's data folder, the one the record is not written to now; a
// folder given twice is read once) and judges them as ClearStaleFlashingMarker does; removes
// nothing.
[[nodiscard]] StaleFlashFiles FindStaleFlashFiles(bool noOtherManager,
                                                  const std::vector<std::string>& otherRecordFolders = {});
// Once the flashes are told: removes each file found (only while it holds what was read; a
// record's removal is synced), `notes` gets what is said of each.
void RemoveStaleFlashFiles(const StaleFlashFiles& found, std::vector<std::string>& notes);

// From now on FlashScope refuses (false again: tests, or a program that goes on after all).
void RefuseNewFlashes(bool refuse);
// Whether the program is ending (RefuseNewFlashes(true) was called): a page starts no flash then.
[[nodiscard]] bool NewFlashesRefused();

}  // namespace platform
