// What the manager shows of itself to the installer: a runtime folder with "manager.pid" (the
// running manager's process id in decimal, one line) and "flashing" (present while controller
// firmware is being written; it holds the writing process's id the same way). The installer ends
// a running manager through that pid, and never while a live process's "flashing" is there.
// Plain C++, no Qt.
#pragma once

#include <string>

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

// The result line of a flash that has ended, as its worker hands it over before it reports it to
// the thread that logs it; failed: a failure (logged as a warning). Whoever logs it takes it, once:
// the GUI thread as usual, or the program's end through exit() when the GUI thread never got to it.
void HandOverFlashResult(std::string line, bool failed);
[[nodiscard]] bool TakeFlashResult(std::string& line, bool& failed);

// From now on a program that ends through exit() (as the display's toolkit does when it loses the
// display) first waits for a running flash to end, logs its result on standard error and removes
// "manager.pid": it refuses new flashes, waits while a FlashScope is entered or a flash's result
// is neither logged nor handed over, and writes a handed-over result. DisarmExitWait (the manager's
// orderly end) makes that end a plain one again. Registered with atexit once per process.
void ArmExitWait();
void DisarmExitWait();
// What the armed exit does; called by the atexit handler (tests call it directly).
void WaitForFlashAtExit();

// What a "flashing" marker in the runtime folder says.
enum class FlashingMarker {
    None,        // no marker
    Live,        // it names a live process
    Stale,       // it names a process that is gone: no flash
    NamesNobody, // no process id in it (as an older manager wrote it)
};
// The marker at `path` and the process it names (0 when none).
[[nodiscard]] FlashingMarker ReadFlashingMarker(const std::string& path, long& pid);
// What the manager does at its start: a marker of a process that is gone, or (with
// `noOtherManager`, the single instance being held) one that names nobody, is removed. True and
// `note` (what is said about it) when one was removed.
bool ClearStaleFlashingMarker(bool noOtherManager, std::string& note);
// From now on FlashScope refuses (false again: tests, or a program that goes on after all).
void RefuseNewFlashes(bool refuse);
// Whether the program is ending (RefuseNewFlashes(true) was called): a page starts no flash then.
[[nodiscard]] bool NewFlashesRefused();

}  // namespace platform
