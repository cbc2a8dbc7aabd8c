// What the manager shows of itself to the installer: a runtime folder with "manager.pid" (the
// running manager's process id in decimal, one line) and "flashing" (present while controller
// firmware is being written). The installer ends a running manager through that pid, and never
// while "flashing" is there. Plain C++, no Qt.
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

// One flash of controller firmware. The first scope of the process creates "flashing", the last
// one to end removes it, on every path out. After RefuseNewFlashes no further scope is entered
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
// From now on FlashScope refuses (false again: tests, or a program that goes on after all).
void RefuseNewFlashes(bool refuse);
// Whether the program is ending (RefuseNewFlashes(true) was called): a page starts no flash then.
[[nodiscard]] bool NewFlashesRefused();

}  // namespace platform
