// The state monitor's cycle against the emulator: the tray request, the start-up alarm, controller
// loss with its retries, rebuild-only cycles, the SMART re-read of every tenth quiet cycle, and a
// stop that arrives while a poll is in flight.
#include <QSignalSpy>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "sim/state_changes.h"
#include "shell_fixture.h"

namespace {

class ShellMonitor : public ShellTest {
protected:
    std::unique_ptr<StateMonitorThread> MakeMonitor()
    {
        auto monitor = std::make_unique<StateMonitorThread>(nullptr);
        monitor->SetSliceSleeper([this](uint32_t ms) {
            slices_.push_back(ms);
            time_.time().Advance(ms);
        });
        monitor->SetTaskbarProbe([this] { return taskbarPresent_; });
        return monitor;
    }
    void Change(const sim::Change& change)
    {
        std::string error;
        ASSERT_TRUE(sim::ApplyChange(*emulator_, change, &error)) << error;
    }
    // Requests of command (cls, sub) in the I/O log since the last call.
    int TakeRequests(uint8_t cls, uint8_t sub)
    {
        int n = 0;
        for (const sim::IoRecord& io : emulator_->IoLog())
            if (io.kind == sim::IoKind::Request && io.commandClass == cls && io.commandSub == sub)
                ++n;
        emulator_->ClearIoLog();
        return n;
    }
};

TEST_F(ShellMonitor, AsksForTheTrayOnceWhenTheTaskbarAppears)
{
    StartEmulator();
    for (const bool startVisible : {false, true}) {
        SCOPED_TRACE(startVisible ? "started visible" : "started hidden");
        g_VXRaidAPI.SetStartVisible(startVisible);
        auto monitor = MakeMonitor();
        QSignalSpy tray(monitor.get(), &StateMonitorThread::createSystemTrayIcon);
        taskbarPresent_ = false;
        ASSERT_TRUE(monitor->RunCycle());
        ASSERT_TRUE(monitor->RunCycle());
        EXPECT_EQ(tray.count(), 0);
        taskbarPresent_ = true;
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(monitor->RunCycle());
        EXPECT_EQ(tray.count(), startVisible ? 0 : 1);
    }
}

TEST_F(ShellMonitor, AnAlarmPresentAtStartIsReportedOnce)
{
    sim::Scenario scenario = sim::DefaultDemoScenario();
    std::string error;
    scenario.controllers[0].monitor.fitted = true;
    ASSERT_TRUE(sim::RaiseAlarm(scenario, 0, sim::Alarm::Temperature, &error)) << error;
    StartEmulator(scenario);
    g_VXRaidAPI.ReadAllHwMonitors(ControllerCount());
    {
        QReadLocker lock(&snapshotLock);
        ASSERT_EQ(g_VXRaidAPI.hwMonitorInfo[0].valid, 1);
    }
    auto monitor = MakeMonitor();
    QSignalSpy fault(monitor.get(), &StateMonitorThread::SystemInfoFault);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(monitor->RunCycle());
    ASSERT_EQ(fault.count(), 1);
    EXPECT_EQ(fault.at(0).at(0).toInt(), 0);
    EXPECT_EQ(fault.at(0).at(1).toInt(), 0x04);
    // A new fan alarm during operation: the changed readings and the new alarm together.
    Change([](sim::Scenario& s, std::string* e) { return sim::RaiseAlarm(s, 0, sim::Alarm::Fan, e); });
    ASSERT_TRUE(monitor->RunCycle());
    ASSERT_EQ(fault.count(), 2);
    EXPECT_EQ(fault.at(1).at(1).toInt(), 0x80 | 0x02);
}

// A board unplugged and plugged back does not tell again as new the alarms it had told before it
// went and still raises; an alarm raised while it was away is told.
TEST_F(ShellMonitor, ABoardPluggedBackTellsOnlyTheAlarmsItHadNotTold)
{
    const struct {
        const char* name;
        sim::Change away;  // while it is unplugged
        int told;          // the alarm bits told once it is back
    } cases[] = {
        {"the same alarm", [](sim::Scenario&, std::string*) { return true; }, 0},
        {"a fan alarm came", [](sim::Scenario& s, std::string* e) { return sim::RaiseAlarm(s, 1, sim::Alarm::Fan, e); },
         0x02},
        {"its alarm cleared", [](sim::Scenario& s, std::string* e) { return sim::ClearAlarms(s, 1, e); }, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResetTransportState();
        sim::Scenario scenario = sim::DefaultDemoScenario();
        std::string error;
        scenario.controllers[1].monitor.fitted = true;
        ASSERT_TRUE(sim::RaiseAlarm(scenario, 1, sim::Alarm::Temperature, &error)) << error;
        StartEmulator(scenario);
        g_VXRaidAPI.ReadAllHwMonitors(ControllerCount());
        auto monitor = MakeMonitor();
        QSignalSpy fault(monitor.get(), &StateMonitorThread::SystemInfoFault);
        QSignalSpy state(monitor.get(), &StateMonitorThread::controllerStateChanged);
        ASSERT_TRUE(monitor->RunCycle());
        ASSERT_EQ(fault.count(), 1);  // told at the start
        EXPECT_EQ(fault.at(0).at(1).toInt(), 0x04);
        std::vector<sim::HostDrive> drives;
        emulator_->ModifyScenario([&drives](sim::Scenario& s) {
            drives.assign(s.drives.begin(), s.drives.end());
            for (sim::HostDrive& drive : s.drives)
                if (drive.controller == 1)
                    drive = sim::HostDrive();
        });
        ASSERT_TRUE(monitor->RunCycle());
        ASSERT_EQ(ControllerCount(), 1);
        Change(c.away);
        emulator_->ModifyScenario([&drives](sim::Scenario& s) { std::copy(drives.begin(), drives.end(), s.drives.begin()); });
        ASSERT_TRUE(monitor->RunCycle());
        ASSERT_EQ(ControllerCount(), 2);
        ASSERT_TRUE(monitor->RunCycle());
        int told = 0;
        for (int i = 1; i < fault.count(); ++i)
            told |= fault.at(i).at(1).toInt() & 0x7F;
        EXPECT_EQ(told, c.told);
        // Raised again once it was seen clear, an alarm is told.
        Change([](sim::Scenario& s, std::string* e) { return sim::ClearAlarms(s, 1, e); });
        ASSERT_TRUE(monitor->RunCycle());
        const int before = fault.count();
        Change([](sim::Scenario& s, std::string* e) { return sim::RaiseAlarm(s, 1, sim::Alarm::Temperature, e); });
        ASSERT_TRUE(monitor->RunCycle());
        ASSERT_EQ(fault.count(), before + 1);
        EXPECT_EQ(fault.last().at(1).toInt() & 0x7F, 0x04);
        for (const QList<QVariant>& emission : state)
            monitor->ReleaseBatch(emission.at(1).value<KRC5X_EVENTINFO*>());
    }
}

TEST_F(ShellMonitor, LosingEveryControllerRetriesThreeTimesOrSixWhileConfiguring)
{
    int scans[2] = {};
    for (const bool configuring : {false, true}) {
        SCOPED_TRACE(configuring ? "configuring" : "idle");
        ResetTransportState();
        StartEmulator();
        ASSERT_EQ(ControllerCount(), 2);
        auto monitor = MakeMonitor();
        ASSERT_TRUE(monitor->RunCycle());  // settles the first derivation
        QSignalSpy state(monitor.get(), &StateMonitorThread::controllerStateChanged);
        emulator_->ModifyScenario([](sim::Scenario& s) {
            for (sim::HostDrive& drive : s.drives)
                if (drive.controller >= 0)
                    drive = sim::HostDrive();
            // A system disk without controller is left, whose partition table every scan reads.
            s.drives[0].kind = sim::HostDriveKind::PlainDisk;
            s.drives[0].sectors = 976773168;
            s.drives[0].partition = {sim::PartitionKind::Mbr, 2048};
        });
        emulator_->SetIoLogEnabled(true);
        emulator_->ClearIoLog();
        g_VXRaidAPI.SetConfiguring(configuring);
        TakeSleptMs();
        ASSERT_TRUE(monitor->RunCycle());
        g_VXRaidAPI.SetConfiguring(false);
        ASSERT_EQ(state.count(), 1);
        EXPECT_FALSE(state.at(0).at(0).toBool());
        EXPECT_EQ(state.at(0).at(2).toInt(), 1);
        const auto* batch = state.at(0).at(1).value<KRC5X_EVENTINFO*>();
        EXPECT_EQ(int{reinterpret_cast<const CONTROLLER_EVENT_SET*>(batch)->events[0].code}, kEventControllerSetChanged);
        monitor->ReleaseBatch(batch);
        EXPECT_EQ(monitor->OutstandingBatches(), 0);
        EXPECT_EQ(ControllerCount(), 0);
        EXPECT_EQ(TakeSleptMs(), configuring ? 1000u + 6 * 1000 + 1000 : 4000u + 3 * 1000 + 1000);
        // Every scan reads the system disk's partition table once.
        for (const sim::IoRecord& io : emulator_->IoLog())
            if (io.drive == 0 && !io.write && io.offset == 0)
                ++scans[configuring ? 1 : 0];
        if (!configuring) {
            QReadLocker lock(&snapshotLock);
            for (const HW_MONITOR_INFO& m : g_VXRaidAPI.hwMonitorInfo)
                EXPECT_EQ(m.valid, 0);
        }
        EXPECT_FALSE(g_VXRaidAPI.IsDeviceBusy());
    }
    // Four scans idle, seven while configuring.
    EXPECT_EQ(scans[0] * 7, scans[1] * 4) << scans[0] << " " << scans[1];
}

TEST_F(ShellMonitor, RebuildProgressAloneIsReportedAsProgress)
{
    sim::Scenario scenario = sim::DefaultDemoScenario();
    std::string error;
    ASSERT_TRUE(sim::DegradeVolume(scenario, 1, 0, 1, &error)) << error;
    ASSERT_TRUE(sim::InsertDisk(scenario, 1, scenario.controllers[1].volumes[0].members[1].port, nullptr, &error))
        << error;
    StartEmulator(scenario);
    auto monitor = MakeMonitor();
    ASSERT_TRUE(monitor->RunCycle());  // the first derivation and the rebuild start
    QSignalSpy state(monitor.get(), &StateMonitorThread::controllerStateChanged);
    QSignalSpy progress(monitor.get(), &StateMonitorThread::RebuildProgressChanged);
    int progressCycles = 0;
    for (int i = 0; i < 6; ++i) {
        const int before = progress.count();
        ASSERT_TRUE(monitor->RunCycle());
        if (progress.count() > before)
            ++progressCycles;
        for (const QList<QVariant>& emission : state)
            monitor->ReleaseBatch(emission.at(1).value<KRC5X_EVENTINFO*>());
    }
    ASSERT_GT(progressCycles, 0);
    for (const QList<QVariant>& p : progress) {
        EXPECT_EQ(p.at(0).toInt(), 1);
        EXPECT_EQ(p.at(1).toInt(), 0);
    }
    // Progress next to another event turns the cycle into one state report.
    Change([](sim::Scenario& s, std::string* e) { return sim::SetDiskErrors(s, 0, 1, 0x0021, e); });
    const int reportsBefore = state.count();
    const int progressBefore = progress.count();
    ASSERT_TRUE(monitor->RunCycle());
    EXPECT_EQ(state.count(), reportsBefore + 1);
    EXPECT_EQ(progress.count(), progressBefore);
    monitor->ReleaseBatch(state.last().at(1).value<KRC5X_EVENTINFO*>());
}

// A rebuild's end is told whatever else its cycle holds: beside a pull, an insert or an unplug of
// the other controller (each a rescan) as alone and beside a change of its own controller.
TEST_F(ShellMonitor, ARebuildsEndIsToldWhateverElseItsCycleHolds)
{
    using sim::Scenario;
    auto pull = [](int c, int p) { return [=](Scenario& s, std::string* e) { return sim::PullDisk(s, c, p, e); }; };
    auto insert = [](int c, int p) {
        return [=](Scenario& s, std::string* e) { return sim::InsertDisk(s, c, p, nullptr, e); };
    };
    auto unplug = [](int c) {
        return [=](Scenario& s, std::string*) {
            for (sim::HostDrive& drive : s.drives)
                if (drive.controller == c)
                    drive = sim::HostDrive();
            return true;
        };
    };
    auto none = [](Scenario&, std::string*) { return true; };
    // Controller 0's RAID 5 rebuilds onto its spare (port 3 left empty); controller 1's RAID 1
    // onto a new disk (port 2 is its free disk).
    const struct {
        const char* name;
        int rebuilding;
        sim::Change before;  // a cycle ahead
        sim::Change with;    // in the rebuild end's cycle
        bool rescan;
        int otherCode;  // what the other change is told as (0: nothing)
    } cases[] = {
        {"alone", 0, none, none, false, 0},
        {"alone, controller 1", 1, none, none, false, 0},
        {"a disk put into its own controller", 0, none, insert(0, 3), true, kEventDiskPlugged},
        {"its own controller's free disk pulled", 1, none, pull(1, 2), true, kEventDiskUnplugged},
        {"the other controller's free disk pulled", 0, none, pull(1, 2), true, kEventDiskUnplugged},
        {"a disk put into the other controller", 0, pull(1, 2), insert(1, 2), true, kEventDiskPlugged},
        {"the other controller unplugged", 0, none, unplug(1), true, kEventControllerUnplugged},
        {"the controller before it unplugged", 1, none, unplug(0), true, kEventControllerUnplugged},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResetTransportState();
        Scenario scenario = sim::DefaultDemoScenario();
        std::string error;
        scenario.controllers[static_cast<size_t>(c.rebuilding)].extra["rebuildMs"] = 100000000;
        ASSERT_TRUE(sim::DegradeVolume(scenario, c.rebuilding, 0, -1, &error)) << error;
        if (c.rebuilding == 0)
            ASSERT_TRUE(sim::TakeOverSpare(scenario, 0, 0, &error)) << error;
        else
            ASSERT_TRUE(sim::StartRebuild(scenario, 1, 0, &error)) << error;
        StartEmulator(scenario);
        ASSERT_EQ(ControllerCount(), 2);
        auto monitor = MakeMonitor();
        QSignalSpy state(monitor.get(), &StateMonitorThread::controllerStateChanged);
        Change(c.before);
        for (int i = 0; i < 2; ++i)
            ASSERT_TRUE(monitor->RunCycle());
        state.clear();
        Change([&c](Scenario& s, std::string* e) { return sim::FinishRebuild(s, c.rebuilding, 0, e); });
        Change(c.with);
        ASSERT_TRUE(monitor->RunCycle());
        ASSERT_TRUE(monitor->RunCycle());
        int rescans = 0;
        int rebuilt = 0;
        int other = 0;
        for (const QList<QVariant>& emission : state) {
            const auto* batch = emission.at(1).value<KRC5X_EVENTINFO*>();
            const auto* records = reinterpret_cast<const CONTROLLER_EVENT_SET*>(batch);
            for (int r = 0; r < emission.at(2).toInt(); ++r) {
                for (int e = 0; e < records[r].count; ++e) {
                    const KRC5X_EVENTINFO& ev = records[r].events[e];
                    rescans += ev.code == kEventControllerSetChanged ? 1 : 0;
                    rebuilt += ev.code == kEventRebuildDone && ev.volumeOrPort == 0 ? 1 : 0;
                    other += c.otherCode != 0 && ev.code == c.otherCode ? 1 : 0;
                }
            }
            monitor->ReleaseBatch(batch);
        }
        EXPECT_EQ(rescans, c.rescan ? 1 : 0);
        EXPECT_EQ(rebuilt, 1);
        EXPECT_EQ(other, c.otherCode != 0 ? 1 : 0);
    }
}

TEST_F(ShellMonitor, SmartIsReadAgainInEveryTenthQuietCycle)
{
    StartEmulator();
    auto monitor = MakeMonitor();
    ASSERT_TRUE(monitor->RunCycle());
    emulator_->SetIoLogEnabled(true);
    TakeRequests(2, 3);
    QSignalSpy smart(monitor.get(), &StateMonitorThread::SmartInfoChanged);
    int readingCycles = 0;
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(monitor->RunCycle());
        if (TakeRequests(2, 3) > 0)
            ++readingCycles;
    }
    EXPECT_EQ(readingCycles, 2);
    EXPECT_EQ(smart.count(), 0);
    emulator_->ModifyScenario([](sim::Scenario& s) {
        for (sim::SmartAttribute& a : s.controllers[0].ports[0].disk.smart)
            a.current = static_cast<uint8_t>(a.current - 1);
    });
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(monitor->RunCycle());
    EXPECT_EQ(smart.count(), 1);
}

// Sleeps of the transport that block until the test lets them go, or until the monitor is asked
// to stop.
class GateTime final : public platform::TimeSource {
public:
    void SleepMs(uint32_t ms) override
    {
        std::unique_lock<std::mutex> lock(mutex_);
        now_ += ms;
        if (!closed_)
            return;
        entered_ = true;
        changed_.notify_all();
        while (closed_ && (QThread::currentThread() == nullptr || !QThread::currentThread()->isInterruptionRequested()))
            changed_.wait_for(lock, std::chrono::milliseconds(2));
    }
    [[nodiscard]] uint64_t MonotonicMs() const override { return now_.load(); }
    void Close()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        closed_ = true;
        entered_ = false;
    }
    void Open()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        closed_ = false;
        changed_.notify_all();
    }
    bool WaitEntered()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(30), [this] { return entered_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::atomic<uint64_t> now_{0};
    bool closed_ = false;
    bool entered_ = false;
};

TEST_F(ShellMonitor, ClosingWhileAPollIsInFlightEndsCleanly)
{
    StartEmulator();
    auto gate = std::make_shared<GateTime>();
    const auto previous = platform::CurrentTimeSource();
    platform::SetTimeSource(gate);
    // A drive that does not open makes the poll wait between its attempts.
    ShellEnvironment env = VXRaidMgrDlg::Environment();
    env.startMonitor = true;
    env.monitorSleeper = [](uint32_t) {};
    VXRaidMgrDlg::SetEnvironment(env);
    {
        auto window = std::make_unique<VXRaidMgrDlg>(nullptr);
        QSignalSpy state(&window->monitor(), &StateMonitorThread::controllerStateChanged);
        // A controller that does not answer: the exchange waits between its tries. (A drive that
        // does not open would be seen as a changed drive set instead.)
        sim::DriveFaults faults;
        faults.noAnswer = true;
        gate->Close();
        for (int d = 0; d < sim::kHostDriveSlots; ++d)
            emulator_->SetFaults(d, faults);
        ASSERT_TRUE(gate->WaitEntered());
        EXPECT_TRUE(g_VXRaidAPI.IsDeviceBusy());
        window.reset();  // stops the monitor, which is waiting inside the poll
    }
    gate->Open();
    platform::SetTimeSource(previous);
    EXPECT_FALSE(g_VXRaidAPI.IsDeviceBusy());
    emulator_->ClearFaults();
}

}  // namespace
