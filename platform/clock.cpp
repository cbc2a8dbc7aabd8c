/*
 * Sends the free functions SleepMs and MonotonicMs to one process-wide TimeSource, which is real
 * time until another is set. A mutex guards the slot, and callers work on a shared copy, so a
 * sleep runs outside the lock. ScopedVirtualTime swaps in a clock that moves without waiting and
 * puts the previous one back at its end.
 */
#include "platform/clock.h"

#include <chrono>
#include <mutex>
#include <thread>

namespace platform {
namespace {

class RealTime final : public TimeSource {
public:
    void SleepMs(uint32_t milliseconds) override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }
    uint64_t MonotonicMs() const override { return MachineMonotonicMs(); }
};

// Both outlive every static object: whatever ends last (an emulator that saves its state folder
// from a static drive provider at exit) still reads the clock.
std::mutex& Lock()
{
    static auto* lock = new std::mutex;
    return *lock;
}

std::shared_ptr<TimeSource>& Slot()
{
    static auto* source = new std::shared_ptr<TimeSource>(std::make_shared<RealTime>());
    return *source;
}

}  // namespace

void SetTimeSource(std::shared_ptr<TimeSource> source)
{
    std::lock_guard<std::mutex> guard(Lock());
    Slot() = source ? std::move(source) : std::make_shared<RealTime>();
}

std::shared_ptr<TimeSource> CurrentTimeSource()
{
    std::lock_guard<std::mutex> guard(Lock());
    return Slot();
}

// The copy keeps a source alive until this sleep returns, even if another is installed meanwhile.
void SleepMs(uint32_t milliseconds) { CurrentTimeSource()->SleepMs(milliseconds); }
uint64_t MonotonicMs() { return CurrentTimeSource()->MonotonicMs(); }

uint64_t MachineMonotonicMs()
{
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void VirtualTime::SleepMs(uint32_t milliseconds)
{
    // SleepMs(50) twice and then Advance(1000) give now_ 1100, slept_ 100 and sleeps_ 2.
    ++sleeps_;
    slept_ += milliseconds;
    now_ += milliseconds;
}

ScopedVirtualTime::ScopedVirtualTime()
    : time_(std::make_shared<VirtualTime>()), previous_(CurrentTimeSource())
{
    SetTimeSource(time_);
}

ScopedVirtualTime::~ScopedVirtualTime() { SetTimeSource(previous_); }

}  // namespace platform
