// Time as the plain C++ layers see it. Every sleep of the transport and every reading of the
// monotonic clock by the emulator goes through here, so tests run a whole polling, knocking or
// flashing sequence without waiting: with VirtualTime installed a sleep only moves the clock.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

namespace platform {

class TimeSource {
public:
    virtual ~TimeSource() = default;
    virtual void SleepMs(uint32_t milliseconds) = 0;
    [[nodiscard]] virtual uint64_t MonotonicMs() const = 0;
};

// Installs the time source used by SleepMs and MonotonicMs; nullptr restores real time.
void SetTimeSource(std::shared_ptr<TimeSource> source);
[[nodiscard]] std::shared_ptr<TimeSource> CurrentTimeSource();
void SleepMs(uint32_t milliseconds);
[[nodiscard]] uint64_t MonotonicMs();
// The machine's own monotonic clock, whatever time source is installed: only for timing what the
// kernel itself times (how long a queue of its events waited unread), never for the program's
// own waits.
[[nodiscard]] uint64_t MachineMonotonicMs();

// Time that passes only when somebody sleeps (or a test advances it). Thread-safe.
class VirtualTime final : public TimeSource {
public:
    void SleepMs(uint32_t milliseconds) override;
    [[nodiscard]] uint64_t MonotonicMs() const override { return now_.load(); }
    void Advance(uint64_t milliseconds) { now_ += milliseconds; }
    [[nodiscard]] uint64_t SleepCount() const { return sleeps_.load(); }
    [[nodiscard]] uint64_t SleptMs() const { return slept_.load(); }

private:
    std::atomic<uint64_t> now_{0};
    std::atomic<uint64_t> sleeps_{0};
    std::atomic<uint64_t> slept_{0};
};

// Installs a VirtualTime for the lifetime of the object and restores the previous source.
class ScopedVirtualTime {
public:
    ScopedVirtualTime();
    ~ScopedVirtualTime();
    ScopedVirtualTime(const ScopedVirtualTime&) = delete;
    ScopedVirtualTime& operator=(const ScopedVirtualTime&) = delete;
    VirtualTime& time() { return *time_; }

private:
    std::shared_ptr<VirtualTime> time_;
    std::shared_ptr<TimeSource> previous_;
};

}  // namespace platform
