// Virtual time that holds the thread that sleeps (the flashing worker) at the first pause where
// `holdWhen` is true, until the test or tool lets it go on.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

#include "platform/clock.h"

class FlashGate final : public platform::TimeSource {
public:
    explicit FlashGate(std::function<bool()> holdWhen) : holdWhen_(std::move(holdWhen)) {}

    void SleepMs(uint32_t ms) override
    {
        if (holdWhen_()) {
            std::unique_lock<std::mutex> lock(mutex_);
            held_ = true;
            changed_.notify_all();
            changed_.wait(lock, [this] { return open_; });
        }
        time_.SleepMs(ms);
    }
    [[nodiscard]] uint64_t MonotonicMs() const override { return time_.MonotonicMs(); }

    // True once a sleeper is held (false after 30 s without one).
    bool WaitUntilHeld()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(30), [this] { return held_; });
    }
    void Open()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }

private:
    std::function<bool()> holdWhen_;
    platform::VirtualTime time_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool held_ = false;
    bool open_ = false;
};
