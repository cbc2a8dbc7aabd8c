// Small file helpers of the emulator's state folder.
#pragma once

#include <cstdint>
#include <string>

namespace sim {

[[nodiscard]] bool ReadWholeFile(const std::string& path, std::string& out, std::string* error);
// Writes a temporary file next to `path`, flushes it and renames it over `path`.
[[nodiscard]] bool WriteFileAtomically(const std::string& path, const std::string& bytes, std::string* error);

// The state folder's generation number from its file at `path`: 0 when there is no file; false
// with the reason when the file holds anything but a decimal number (surrounding blanks aside).
[[nodiscard]] bool ReadGenerationFile(const std::string& path, uint64_t& out, std::string* error);

// The exclusive lock on a state folder: every read-change-write of its files (the control tool's
// change, the emulator's reload and save) holds it, so that no process writes its copy of the
// state over a change another one has just made. It is an flock on the folder's file
// kStateFolderLockFile (taken through a second one beside it, so that waiters come in turn),
// waited for at most the given time; the lock goes with the object (or the process).
inline constexpr const char* kStateFolderLockFile = "lock";
inline constexpr uint32_t kStateFolderLockWaitMs = 10000;

class StateFolderLock {
public:
    StateFolderLock() = default;
    ~StateFolderLock() { Release(); }
    StateFolderLock(const StateFolderLock&) = delete;
    StateFolderLock& operator=(const StateFolderLock&) = delete;

    // Takes the lock of `folder`, waiting up to waitMs while another holder has it; false with the
    // reason when the folder cannot be locked in that time (its lock file cannot be made or is
    // not a regular file, or it stays taken).
    [[nodiscard]] bool Take(const std::string& folder, uint32_t waitMs, std::string* error);
    void Release();
    [[nodiscard]] bool Held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// A refusal of the state folder, with the way out: the demo starts again from its scenario.
[[nodiscard]] std::string StateFolderRefusal(const std::string& why);

}  // namespace sim
