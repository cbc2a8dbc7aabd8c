// The configuration worker: it waits for the device-busy flag in 10 ms steps of the platform
// clock, sets the configuring flag only once it holds the device, hands its own copies of the
// request to the configure call with the mode of the request type, releases the device on
// success and failure alike, and ends without sending when stopped while it waits. Every request
// has a basis (the board as the model lists it): the worker's checks run before the stand-in.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QReadLocker>
#include <QWriteLocker>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "ConfigureRaidThread.h"
#include "VXRaidAPI.h"
#include "disk_map_records.h"
#include "platform/clock.h"
#include "platform/manager_presence.h"

namespace {

// Three boards in the model, told apart by their serial numbers and disks.
void PublishBoards()
{
    QWriteLocker lock(&snapshotLock);
    std::memset(static_cast<void*>(g_VXRaidAPI.controllerBlocks), 0, sizeof(g_VXRaidAPI.controllerBlocks));
    for (int c = 0; c < 3; ++c) {
        CONTROLLER_BLOCK& b = g_VXRaidAPI.controllerBlocks[c];
        b.controllerInfo.marker = kControllerMarker;
        b.controllerInfo.serialNumber = static_cast<uint32_t>(7100 + c);
        std::memcpy(b.properties.product, "KRC5X-W", 7);
        diskmap_test::AddDisk(b.controllerInfo, static_cast<uint8_t>(c), static_cast<uint32_t>(30000 + c));
    }
    g_VXRaidAPI.nControllerCount = 3;
}

void ClearBoards()
{
    QWriteLocker lock(&snapshotLock);
    std::memset(static_cast<void*>(g_VXRaidAPI.controllerBlocks), 0, sizeof(g_VXRaidAPI.controllerBlocks));
    g_VXRaidAPI.nControllerCount = 0;
}

// The basis of a request on board `c` as the model lists it now: the request's bytes stay those
// the board gives while it is listed.
RequestBasis BasisOf(unsigned char c)
{
    CONTROLLER_BLOCK block;
    {
        QReadLocker lock(&snapshotLock);
        block = g_VXRaidAPI.controllerBlocks[c];
    }
    const auto build = [](const CONTROLLER_BLOCK& b) {
        return std::vector<uint8_t>{static_cast<uint8_t>(b.controllerInfo.serialNumber & 0xFF)};
    };
    return RequestBasis::OfConfiguration(c, block, build(block), build, 0, 0);
}

// setParameters with the basis of board `controller`.
void Give(ConfigureRaidThread& thread, unsigned char controller, const RAID_VOLUME* volumes, int count,
          const RAID_VOLUME* extra, int extraCount, int type)
{
    thread.setParameters(controller, volumes, count, extra, extraCount, type);
    thread.setBasis(BasisOf(controller));
}

struct Call {
    int controller;
    int firstCount;
    std::vector<RAID_VOLUME> first;  // all five places of the worker's list
    int secondCount;
    bool secondNull;
    int mode;
};

class Worker : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_VXRaidAPI.SetDeviceBusy(false);
        g_VXRaidAPI.SetConfiguring(false);
        PublishBoards();
        thread.setConfigureFunction([this](int c, int n1, const RAID_VOLUME* l1, int n2, const RAID_VOLUME* l2,
                                           int mode) {
            std::lock_guard<std::mutex> lock(mutex);
            configuringSeen = g_VXRaidAPI.IsConfiguring();
            calls.push_back({c, n1, std::vector<RAID_VOLUME>(l1, l1 + kRequestVolumes), n2, l2 == nullptr, mode});
            return result;
        });
    }
    void TearDown() override
    {
        thread.stopAndWait();
        g_VXRaidAPI.SetDeviceBusy(false);
        g_VXRaidAPI.SetConfiguring(false);
        ClearBoards();
    }
    static std::vector<RAID_VOLUME> Records(int n, uint8_t tag)
    {
        std::vector<RAID_VOLUME> list(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            std::memset(&list[i], 0, sizeof(RAID_VOLUME));
            list[i].nRaidLevel = 5;
            list[i].nSize = static_cast<uint32_t>(tag * 10 + i);
            list[i].nMemberCount = 2;
        }
        return list;
    }

    platform::ScopedVirtualTime time;
    ConfigureRaidThread thread;
    std::mutex mutex;
    std::vector<Call> calls;
    bool result = true;
    bool configuringSeen = false;
};

TEST_F(Worker, WaitsForTheDeviceInTenMillisecondStepsBeforeMarkingTheConfiguration)
{
    ASSERT_TRUE(g_VXRaidAPI.TakeDeviceBusy());  // the monitor holds the device
    const auto list = Records(1, 1);
    Give(thread, 2, list.data(), 1, nullptr, 0, CONFIGURE_BASIC_CREATE);
    QSignalSpy basic(&thread, &ConfigureRaidThread::Finished);
    thread.start(QThread::InheritPriority);
    while (time.time().SleepCount() < 20)
        QThread::yieldCurrentThread();
    EXPECT_FALSE(g_VXRaidAPI.IsConfiguring());
    EXPECT_TRUE(thread.isRunning());
    g_VXRaidAPI.SetDeviceBusy(false);
    ASSERT_TRUE(thread.wait(10000));
    // Read once the worker has stopped sleeping: while it waits, the two counters move apart
    // between two readings.
    EXPECT_EQ(time.time().SleptMs(), time.time().SleepCount() * 10);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(configuringSeen);
    EXPECT_EQ(calls[0].controller, 2);
    EXPECT_EQ(calls[0].mode, 1);
    EXPECT_TRUE(calls[0].secondNull);
    EXPECT_EQ(calls[0].secondCount, 0);
    EXPECT_TRUE(g_VXRaidAPI.IsConfiguring());  // stays set until the outcome has been shown
    EXPECT_FALSE(g_VXRaidAPI.IsDeviceBusy());
    ASSERT_EQ(basic.count(), 1);
    EXPECT_TRUE(basic.at(0).at(0).value<RequestOutcome>().sent());
    EXPECT_EQ(basic.at(0).at(0).value<RequestOutcome>().result, CONFIGURE_BASIC_CREATE);
    EXPECT_EQ(basic.at(0).at(0).value<RequestOutcome>().board,
              BasisOf(2).BoardNameNow(g_VXRaidAPI.CopyControllersNow()));
}

TEST_F(Worker, ARequestThatWasNotSentReleasesTheDeviceAndClearsTheConfiguringFlag)
{
    result = false;
    const auto list = Records(2, 1);
    Give(thread, 0, list.data(), 2, nullptr, 0, CONFIGURE_BASIC_DELETE_ALL);
    QSignalSpy basic(&thread, &ConfigureRaidThread::Finished);
    thread.start();
    ASSERT_TRUE(thread.wait(10000));
    ASSERT_EQ(basic.count(), 1);
    EXPECT_EQ(basic.at(0).at(0).value<RequestOutcome>().kind, RequestOutcome::Kind::Failed);
    EXPECT_EQ(basic.at(0).at(0).value<RequestOutcome>().result, CONFIGURE_BASIC_DELETE_ALL);
    EXPECT_FALSE(g_VXRaidAPI.IsDeviceBusy());
    EXPECT_FALSE(g_VXRaidAPI.IsConfiguring());
}

// Without a basis, or with one whose board the model no longer lists, nothing is sent: the run
// refuses, gives the device back and leaves the configuring flag clear.
TEST_F(Worker, ARequestWithoutItsBoardIsRefusedUnsent)
{
    const auto list = Records(1, 1);
    for (const bool withBasis : {false, true}) {
        SCOPED_TRACE(withBasis ? "its board left" : "no basis");
        if (withBasis) {
            Give(thread, 1, list.data(), 1, nullptr, 0, CONFIGURE_BASIC_CREATE);
            QWriteLocker lock(&snapshotLock);
            g_VXRaidAPI.controllerBlocks[1] = g_VXRaidAPI.controllerBlocks[2];
            g_VXRaidAPI.nControllerCount = 2;
        } else {
            thread.setParameters(0, list.data(), 1, nullptr, 0, CONFIGURE_BASIC_CREATE);
        }
        QSignalSpy basic(&thread, &ConfigureRaidThread::Finished);
                thread.start();
        ASSERT_TRUE(thread.wait(10000));
        EXPECT_TRUE(calls.empty());
        ASSERT_EQ(basic.count(), 1);
        EXPECT_TRUE(basic.at(0).at(0).value<RequestOutcome>().refused());
        EXPECT_EQ(basic.at(0).at(0).value<RequestOutcome>().refusal, thread.refusalText());
        EXPECT_FALSE(thread.refusalText().isEmpty());
        EXPECT_FALSE(g_VXRaidAPI.IsDeviceBusy());
        EXPECT_FALSE(g_VXRaidAPI.IsConfiguring());
    }
}

TEST_F(Worker, RequestTypeChoosesModeAndIsTheOutcomesResult)
{
    struct Case {
        int type;
        int mode;
    };
    for (const Case c : {Case{1, 1}, Case{2, 2}, Case{3, 1}, Case{4, 2}}) {
        calls.clear();
        const auto list = Records(1, 1);
        Give(thread, 0, list.data(), 1, nullptr, 0, c.type);
        QSignalSpy finished(&thread, &ConfigureRaidThread::Finished);
        thread.start();
        ASSERT_TRUE(thread.wait(10000));
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].mode, c.mode) << c.type;
        ASSERT_EQ(finished.count(), 1);
        EXPECT_EQ(finished.at(0).at(0).value<RequestOutcome>().result, c.type);
        EXPECT_TRUE(finished.at(0).at(0).value<RequestOutcome>().sent());
    }
}

TEST_F(Worker, ASmallerRequestLeavesNothingOfTheLastOne)
{
    const auto five = Records(5, 1);
    Give(thread, 0, five.data(), 5, nullptr, 0, CONFIGURE_ADV_DELETE);
    thread.start();
    ASSERT_TRUE(thread.wait(10000));
    const auto three = Records(3, 2);
    Give(thread, 0, three.data(), 3, nullptr, 0, CONFIGURE_ADV_DELETE);
    thread.start();
    ASSERT_TRUE(thread.wait(10000));
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].firstCount, 3);
    EXPECT_EQ(uint32_t{calls[1].first[2].nSize}, 22u);
    const uint8_t zero[sizeof(RAID_VOLUME)] = {};
    EXPECT_EQ(std::memcmp(&calls[1].first[3], zero, sizeof(RAID_VOLUME)), 0);
    EXPECT_EQ(std::memcmp(&calls[1].first[4], zero, sizeof(RAID_VOLUME)), 0);

    // Counts beyond five are cut to the five places of the lists.
    const auto many = Records(5, 3);
    Give(thread, 0, many.data(), 9, many.data(), 7, CONFIGURE_ADV_CREATE);
    thread.start();
    ASSERT_TRUE(thread.wait(10000));
    EXPECT_EQ(calls[2].firstCount, 5);
    EXPECT_EQ(calls[2].secondCount, 5);
    EXPECT_FALSE(calls[2].secondNull);
}

TEST_F(Worker, AStopWhileWaitingForTheDeviceSendsNothing)
{
    ASSERT_TRUE(g_VXRaidAPI.TakeDeviceBusy());
    const auto list = Records(1, 1);
    Give(thread, 0, list.data(), 1, nullptr, 0, CONFIGURE_BASIC_CREATE);
    QSignalSpy basic(&thread, &ConfigureRaidThread::Finished);
    thread.start();
    while (time.time().SleepCount() < 3)
        QThread::yieldCurrentThread();
    thread.stopAndWait();
    EXPECT_TRUE(calls.empty());
    // One end, told as stopped: nothing was sent and the page has nothing to tell.
    ASSERT_EQ(basic.count(), 1);
    const auto outcome = basic.at(0).at(0).value<RequestOutcome>();
    EXPECT_TRUE(outcome.stopped);
    EXPECT_EQ(outcome.kind, RequestOutcome::Kind::Failed);
    EXPECT_FALSE(g_VXRaidAPI.IsConfiguring());
    EXPECT_TRUE(g_VXRaidAPI.IsDeviceBusy());  // still the other holder's
}

// The program's end meets a request: before the worker holds the device nothing is sent; once it
// is being sent it is carried out, the ending waits for it (RequestResultUnlogged), and its result
// is logged once on standard error and in the event log, whether the finish still reaches the GUI
// thread or the page goes away first. A result that no ending met is the page's to tell.
TEST(WorkerAtTheEnd, ARequestTheEndingMeetsIsEitherNotSentOrCarriedOutAndLogged)
{
    enum class When { BeforeTheDevice, WhileSending, NoEnding };
    const struct {
        const char* what;
        When when;
        bool finishReachesTheGuiThread;
        bool sent;
        bool logged;
    } cases[] = {
        {"ending while it waits for the device", When::BeforeTheDevice, true, false, false},
        {"ending while it is sent, page destroyed at once", When::WhileSending, false, true, true},
        {"ending while it is sent, finish delivered", When::WhileSending, true, true, true},
        {"no ending", When::NoEnding, true, true, false},
    };
    platform::ScopedVirtualTime time;
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString previousDir = g_VXRaidAPI.GetAppDir();
    g_VXRaidAPI.SetAppDir(folder.path());
    PublishBoards();
    const std::string board = BasisOf(0).BoardNameNow(g_VXRaidAPI.CopyControllersNow()).toStdString();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(g_VXRaidAPI.EventLogPath());
        platform::RefuseNewFlashes(false);
        g_VXRaidAPI.SetDeviceBusy(false);
        std::mutex mutex;
        std::condition_variable wake;
        bool inCall = false;
        bool release = false;
        int calls = 0;
        testing::internal::CaptureStderr();
        {
            auto worker = std::make_unique<ConfigureRaidThread>();
            worker->setConfigureFunction([&](int, int, const RAID_VOLUME*, int, const RAID_VOLUME*, int) {
                std::unique_lock<std::mutex> lock(mutex);
                ++calls;
                inCall = true;
                wake.notify_all();
                wake.wait(lock, [&] { return release; });
                return true;
            });
            RAID_VOLUME none[1] = {};
            Give(*worker, 0, none, 0, nullptr, 0, CONFIGURE_BASIC_DELETE_ALL);
            if (c.when == When::BeforeTheDevice) {
                ASSERT_TRUE(g_VXRaidAPI.TakeDeviceBusy());  // the monitor holds the device
                worker->start();
                platform::RefuseNewFlashes(true);
                ASSERT_TRUE(worker->wait(10000));
                g_VXRaidAPI.SetDeviceBusy(false);
            } else {
                worker->start();
                {
                    std::unique_lock<std::mutex> lock(mutex);
                    ASSERT_TRUE(wake.wait_for(lock, std::chrono::seconds(10), [&] { return inCall; }));
                }
                EXPECT_TRUE(platform::RequestResultUnlogged()) << "an ending waits for the request";
                if (c.when == When::WhileSending)
                    platform::RefuseNewFlashes(true);
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    release = true;
                }
                wake.notify_all();
                ASSERT_TRUE(worker->wait(10000));
            }
            if (c.finishReachesTheGuiThread)
                for (int i = 0; i < 20; ++i)
                    QCoreApplication::processEvents();
        }
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(platform::RequestResultUnlogged());
        EXPECT_EQ(calls, c.sent ? 1 : 0);
        const std::string line = "Configuration request of " + board + " (delete all volumes): sent to the controller";
        size_t onStderr = 0;
        for (size_t at = err.find(line); at != std::string::npos; at = err.find(line, at + 1))
            ++onStderr;
        EXPECT_EQ(onStderr, c.logged ? 1u : 0u) << err;
        QFile log(g_VXRaidAPI.EventLogPath());
        const QByteArray logged = log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
        EXPECT_EQ(logged.count(QByteArray("RAID configuration;")), c.logged ? 1 : 0) << logged.toStdString();
        EXPECT_EQ(logged.count(QByteArray::fromStdString(line)), c.logged ? 1 : 0) << logged.toStdString();
    }
    platform::RefuseNewFlashes(false);
    g_VXRaidAPI.SetAppDir(previousDir);
    ClearBoards();
}

}  // namespace
