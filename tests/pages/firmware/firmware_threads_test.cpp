// The flashing worker and the progress poller on their own: the poller's sequences under
// virtual time and its cooperative stop, the worker's file handling and its wait for the device.
#include "firmware_fixture.h"

#include <QFileInfo>
#include <QReadLocker>

#include <atomic>
#include <mutex>

#include <sys/stat.h>
#include <unistd.h>

#include "FirmwareImageFile.h"
#include "FirmwareThread.h"
#include "VXRaidAPI.h"
#include "VXRaidBlock.h"

namespace {

// Virtual time that runs a hook at every sleep.
class HookedTime final : public platform::TimeSource {
public:
    explicit HookedTime(std::function<void(uint32_t)> hook) : hook_(std::move(hook)) {}
    void SleepMs(uint32_t ms) override
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            sleeps.push_back(ms);
        }
        if (hook_)
            hook_(ms);
        time.SleepMs(ms);
    }
    [[nodiscard]] uint64_t MonotonicMs() const override { return time.MonotonicMs(); }
    platform::VirtualTime time;
    std::vector<uint32_t> sleeps;

private:
    std::mutex mutex_;
    std::function<void(uint32_t)> hook_;
};

class TimeScope {
public:
    explicit TimeScope(std::shared_ptr<platform::TimeSource> source) : previous_(platform::CurrentTimeSource())
    {
        platform::SetTimeSource(std::move(source));
    }
    ~TimeScope() { platform::SetTimeSource(previous_); }

private:
    std::shared_ptr<platform::TimeSource> previous_;
};

std::vector<int> Emitted(const QSignalSpy& spy)
{
    std::vector<int> values;
    for (const QList<QVariant>& args : spy)
        values.push_back(args.at(0).toInt());
    return values;
}

// A progress that follows a script, one value per read; the last value repeats.
struct Script {
    std::vector<int> values;
    std::atomic<size_t> reads{0};
    int operator()()
    {
        const size_t i = reads++;
        return values[std::min(i, values.size() - 1)];
    }
};

TEST(FirmwareUpdateProgressThread, FollowsTheProgressUnderVirtualTime)
{
    struct Case {
        const char* what;
        std::vector<int> script;
        std::vector<int> emitted;
        uint64_t sleptAtLeast;
    };
    const std::vector<Case> cases = {
        {"first update", {0, 0, 12, 12, 50, 49, 75, 100}, {12, 50, 75, 100}, 0},
        {"stale 100, then reset", {100, 100, 100, 0, 10, 10, 50, 100}, {10, 50, 100}, 3000},
        {"stale 100 for good", {100}, {100}, 30000},
        {"reset during the first stale wait", {100, 30, 60, 100}, {30, 60, 100}, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::ScopedVirtualTime time;
        auto script = std::make_shared<Script>();
        script->values = c.script;
        FirmwareUpdateProgressThread poller;
        poller.setParameters(2);
        poller.setProgressSource([script] { return (*script)(); });
        QSignalSpy spy(&poller, &FirmwareUpdateProgressThread::StatusChanged);
        poller.start();
        ASSERT_TRUE(poller.wait(10000));
        EXPECT_EQ(Emitted(spy), c.emitted);
        EXPECT_GE(time.time().SleptMs(), c.sleptAtLeast);
        if (c.sleptAtLeast == 30000) {
            EXPECT_LT(time.time().SleptMs(), 30000u + FirmwareUpdateProgressThread::kPollMs);
        }
    }
}

// After a failure at 37 the value stays: the poller emits 37 at once, then nothing, until the
// page stops it; it ends within one slice of the request.
TEST(FirmwareUpdateProgressThread, AFailedUpdatesValueShowsOnceAndTheStopEndsThePolling)
{
    platform::ScopedVirtualTime time;
    FirmwareUpdateProgressThread poller;
    std::atomic<int> reads{0};
    poller.setProgressSource([&] {
        if (++reads == 40)
            poller.requestInterruption();
        return 37;
    });
    QSignalSpy spy(&poller, &FirmwareUpdateProgressThread::StatusChanged);
    poller.start();
    ASSERT_TRUE(poller.wait(10000));
    EXPECT_EQ(Emitted(spy), std::vector<int>{37});
    EXPECT_EQ(reads.load(), 40);
}

TEST(FirmwareUpdateProgressThread, AStopDuringAWaitTakesEffectWithinOneSlice)
{
    std::atomic<FirmwareUpdateProgressThread*> target{nullptr};
    int sleeps = 0;
    auto time = std::make_shared<HookedTime>([&](uint32_t) {
        if (++sleeps == 25 && target.load() != nullptr)
            target.load()->requestInterruption();
    });
    TimeScope scope(time);
    FirmwareUpdateProgressThread poller;
    target = &poller;
    poller.setProgressSource([] { return 100; });  // a stale value: 1 s waits
    QSignalSpy spy(&poller, &FirmwareUpdateProgressThread::StatusChanged);
    poller.start();
    ASSERT_TRUE(poller.wait(10000));
    EXPECT_TRUE(spy.isEmpty());
    EXPECT_EQ(sleeps, 25);
    for (uint32_t ms : time->sleeps)
        EXPECT_LE(ms, FirmwareUpdateProgressThread::kSliceMs);
    // Started again, it runs anew.
    poller.setProgressSource([] { return 100; });
    target = nullptr;
    poller.start();
    ASSERT_TRUE(poller.wait(10000));
    EXPECT_EQ(Emitted(spy), std::vector<int>{100});
}

class FirmwareThreadTest : public FirmwarePagesTest {
protected:
    // The parameters of a flash of controller `c`, with the board as the model lists it now.
    static void Give(FirmwareThread& worker, const QString& path, unsigned char c = 0)
    {
        worker.setParameters(path, c, 1);
        CONTROLLER_BLOCK block;
        {
            QReadLocker lock(&snapshotLock);
            block = g_VXRaidAPI.controllerBlocks[c];
        }
        worker.setBasis(RequestBasis::OfFirmware(c, block.controllerInfo, block.properties, IdentityOfBlock(block)));
    }
    int Run(FirmwareThread& worker)
    {
        QSignalSpy spy(&worker, &FirmwareThread::Finished);
        worker.start();
        EXPECT_TRUE(worker.wait(30000));
        EXPECT_EQ(spy.count(), 1);
        return spy.isEmpty() ? 999 : spy.at(0).at(0).value<RequestOutcome>().result;
    }
};

// A file that is missing, no regular file, or no longer the one the page checked is never
// flashed, and the device-busy flag is not taken for it.
TEST_F(FirmwareThreadTest, RefusesFilesThatAreGoneChangedOrNoImages)
{
    StartEmulator();
    const std::vector<uint8_t> image = ImageFor(0, 1000);
    const QString path = WriteFile(QStringLiteral("fw.bin"), image);
    const QByteArray product(reinterpret_cast<const char*>(image.data() + kFirmwareProductOffset),
                             kFirmwareProductBytes);
    const QString fifo = dir_.filePath(QStringLiteral("pipe.bin"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QByteArray otherProduct = product;
    otherProduct[0] = static_cast<char>(otherProduct[0] ^ 0x20);
    struct Case {
        const char* what;
        QString path;
        qint64 size;
        QByteArray product;
        int code;
    };
    const std::vector<Case> cases = {
        {"missing", dir_.filePath(QStringLiteral("gone.bin")), -1, {}, kFirmwareFileNotOpened},
        {"fifo", fifo, -1, {}, kFirmwareFileNotOpened},
        {"size changed", path, 999, product, kFirmwareFileNotRead},
        {"product changed", path, 1000, otherProduct, kFirmwareFileNotRead},
        {"too short", WriteFile(QStringLiteral("s.bin"), ImageFor(0, 251)), -1, {}, kFirmwareFileNotRead},
        {"too large", LargeFile(QStringLiteral("l.bin"), firmwarefile::kMaxImageBytes + 1), -1, {},
         kFirmwareFileNotRead},
    };
    FirmwareThread worker;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Give(worker, c.path);
        if (c.size >= 0)
            worker.setCheckedImage(c.size, c.product);
        EXPECT_EQ(Run(worker), c.code);
        EXPECT_FALSE(g_VXRaidAPI.IsDeviceBusy());
    }
    // Without the board it was confirmed for, nothing is flashed and the device is given back.
    worker.setParameters(path, 0, 1);
    worker.setCheckedImage(1000, product);
    EXPECT_EQ(Run(worker), kFirmwareControllersChanged);
    EXPECT_FALSE(g_VXRaidAPI.IsDeviceBusy());
    EXPECT_EQ(Erases(0), 0u);
    // The file as checked is flashed.
    Give(worker, path);
    worker.setCheckedImage(1000, product);
    EXPECT_EQ(Run(worker), kFirmwareOk);
    EXPECT_EQ(Erases(0), 1u);
}

// A read that comes up short or a file that grows while it is read is a failure, never a
// partly filled buffer.
TEST_F(FirmwareThreadTest, ImageFileRefusesAShortReadAndAGrowingFile)
{
    const std::vector<uint8_t> image = testsupport::FirmwareImage(4096);
    for (const bool grow : {false, true}) {
        SCOPED_TRACE(grow ? "grows" : "shrinks");
        const QString path = WriteFile(QStringLiteral("f.bin"), image);
        firmwarefile::ImageFile file;
        ASSERT_EQ(file.Open(path), firmwarefile::Status::Ok);
        ASSERT_EQ(file.Size(), 4096);
        ASSERT_EQ(::truncate(QFile::encodeName(path).constData(), grow ? 5000 : 1000), 0);
        std::vector<uint8_t> buffer(4096);
        EXPECT_EQ(file.ReadWhole(buffer.data()), firmwarefile::Status::ReadFailed);
    }
    const QString path = WriteFile(QStringLiteral("f.bin"), image);
    firmwarefile::ImageFile file;
    ASSERT_EQ(file.Open(path), firmwarefile::Status::Ok);
    std::vector<uint8_t> buffer(4096);
    EXPECT_EQ(file.ReadWhole(buffer.data()), firmwarefile::Status::Ok);
    EXPECT_EQ(buffer, image);
}

// The worker waits for the device-busy flag in 10 ms steps of the platform clock, and a stop
// request ends the wait without flashing.
TEST_F(FirmwareThreadTest, WaitsForTheDeviceInTenMillisecondStepsAndStopsOnRequest)
{
    StartEmulator();
    const std::vector<uint8_t> image = ImageFor(0, 1000);
    const QString path = WriteFile(QStringLiteral("fw.bin"), image);
    ASSERT_TRUE(g_VXRaidAPI.TrySetDeviceBusy());
    {
        int steps = 0;
        auto time = std::make_shared<HookedTime>([&](uint32_t ms) {
            if (ms == FirmwareThread::kBusyStepMs && ++steps == 5)
                g_VXRaidAPI.SetDeviceBusy(false);
        });
        TimeScope scope(time);
        FirmwareThread worker;
        Give(worker, path);
        EXPECT_EQ(Run(worker), kFirmwareOk);
        EXPECT_EQ(steps, 5);
        EXPECT_EQ(time->sleeps.front(), FirmwareThread::kBusyStepMs);
    }
    ASSERT_TRUE(g_VXRaidAPI.TrySetDeviceBusy());
    {
        FirmwareThread worker;
        auto time = std::make_shared<HookedTime>([&](uint32_t) { worker.requestInterruption(); });
        TimeScope scope(time);
        Give(worker, path);
        EXPECT_EQ(Run(worker), kFirmwareRunStopped);
    }
    // The flag another thread holds stays with it.
    EXPECT_TRUE(g_VXRaidAPI.IsDeviceBusy());
    g_VXRaidAPI.SetDeviceBusy(false);
    EXPECT_EQ(Erases(0), 1u);
}

}  // namespace
