/*
 * Gives a thread the lock of one key, polling until it is free or the wait is over. The table
 * keeps only a weak reference, so the lock ends when the last handle drops its shared hold.
 * Waiting goes through the clock functions, so virtual time works here too.
 */
#include "platform/disk_lock.h"

#include "platform/clock.h"
#include "platform/drive.h"

namespace platform {

std::shared_ptr<DiskLockHold> DiskLockTable::Take(const std::string& key, const TryTake& tryTake, uint32_t waitMs,
                                                  bool* timedOut)
{
    if (timedOut != nullptr)
        *timedOut = false;
    const std::thread::id self = std::this_thread::get_id();
    const uint64_t start = MonotonicMs();
    for (;;) {
        {
            std::lock_guard<std::mutex> guard(lock_);
            Entry& entry = entries_[key];
            std::shared_ptr<DiskLockHold> held = entry.hold.lock();
            if (held && entry.owner == self)
                return held;
            if (!held) {
                bool retry = false;
                // Runs with lock_ held, so tryTake must not call Take on this table.
                std::unique_ptr<DiskLockHold> taken = tryTake(retry);
                if (taken) {
                    std::shared_ptr<DiskLockHold> shared(std::move(taken));
                    entry.hold = shared;
                    entry.owner = self;
                    return shared;
                }
                if (!retry)
                    return nullptr;
            }
        }
        // Checked after a try, so waitMs 0 still tries once. With 5000, a 50 ms poll and virtual
        // time, tries run from 0 to 5000, 101 in all.
        if (MonotonicMs() - start >= waitMs) {
            if (timedOut != nullptr)
                *timedOut = true;
            return nullptr;
        }
        SleepMs(kDiskLockPollMs);
    }
}

}  // namespace platform
