// The per-disk lock of the drive backends. Every open handle of a disk holds its lock until it is
// closed, so keeping, knocking, exchanging and writing back a disk's mailbox sector is one episode
// that no other thread or process gets between. The lock has two parts: a table of this process
// (threads) and the backend's own lock across processes (flock on the device node, or on a lock
// file of the emulator's state folder). A thread that holds a disk's lock already shares it with a
// further handle it opens (the journal's write-back inside an episode); any other thread or process
// waits for the holder, through the clock seam, kDiskLockWaitMs at most.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace platform {

// What a backend holds while it has a disk's lock across processes (its destructor lets go).
class DiskLockHold {
public:
    virtual ~DiskLockHold() = default;
};

class DiskLockTable {
public:
    // One try of the lock across processes: the hold, or nullptr when another process has it
    // (`retry` true) or it cannot be taken at all (`retry` false).
    using TryTake = std::function<std::unique_ptr<DiskLockHold>(bool& retry)>;

    // The lock of `key` for the calling thread: the hold of this thread's handles when it has
    // one, else a new one once no other thread of ours and no other process has it. nullptr after
    // `waitMs` (`timedOut` true) or when the lock cannot be taken (`timedOut` false).
    [[nodiscard]] std::shared_ptr<DiskLockHold> Take(const std::string& key, const TryTake& tryTake,
                                                     uint32_t waitMs, bool* timedOut = nullptr);

private:
    struct Entry {
        std::weak_ptr<DiskLockHold> hold;
        std::thread::id owner;
    };
    std::mutex lock_;
    std::map<std::string, Entry> entries_;
};

}  // namespace platform
