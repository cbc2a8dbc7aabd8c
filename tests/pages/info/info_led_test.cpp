// The locate-LED worker through the controller emulator on virtual time: the ports it lights, the
// on, wait, off sequence, an interrupted wait, and the page waiting for it when it goes.
#include <QDeadlineTimer>
#include <QSemaphore>

#include <cstdio>
#include <cstring>
#include <thread>

#include "DeviceHold.h"
#include "RequestBasis.h"
#include "emulator_fixture.h"
#include "info_page_fixture.h"
#include "platform/clock.h"
#include "platform/drive.h"
#include "send_time_changes.h"
#include "sim/emulator.h"
#include "sim/operations.h"
#include "sim/sim_drive_provider.h"
#include "transport/module_state.h"

namespace {

using namespace infotest;

constexpr int kVolumeDrive = 1;
constexpr uint32_t kMailbox = 39;
const sim::LedValues kIdle{0x01, 0x02, 0x00, 0x03, 0x00, 0x05};

class InfoLed : public InfoPageTest {
protected:
    void SetUp() override
    {
        InfoPageTest::SetUp();
        ResetTransportState();
        emulator_ = std::make_shared<sim::Emulator>(transporttest::SmallScenario());
        sim::InstallEmulator(emulator_);
        // Controller 0 as discovery leaves it: drive 1, mailbox sector 39, channel open.
        MAILBOX_ENTRY& entry = g_transport.mailboxTable.entries[0];
        entry.mailboxLba = kMailbox;
        platform::FormatPhysicalDrivePath(kVolumeDrive, entry.devicePath);
        entry.controllerId = 10;
        g_transport.currentControllers[0].controllerId = 10;
        std::memcpy(g_transport.currentControllers[0].devicePath, entry.devicePath, sizeof entry.devicePath);
        emulator_->OpenChannel(kVolumeDrive);
        emulator_->ModifyScenario([](sim::Scenario& s) { sim::SetLeds(s.controllers[0], kIdle); });
    }
    void TearDown() override
    {
        InfoPageTest::TearDown();
        platform::SetDriveProvider(nullptr);
        ResetTransportState();
    }
    // The emulator's board as the model lists it (serial number, product, the disk at port 0), and
    // the basis of a request on it.
    RequestBasis EmulatorBoard()
    {
        KRC5X_CONTROLLER_INFO c{};
        AddDisk(c, 0, 1000);
        c.serialNumber = 0x1234;
        std::snprintf(c.disks[0].model, sizeof(c.disks[0].model), "%s", "Test Disk");
        std::snprintf(c.disks[0].serial, sizeof(c.disks[0].serial), "%s", "TD0");
        Publish({c});
        CONTROLLER_BLOCK block;
        {
            QWriteLocker lock(&snapshotLock);
            std::snprintf(VXRaidAPI().controllerBlocks[0].properties.product,
                          sizeof(VXRaidAPI().controllerBlocks[0].properties.product), "%s",
                          "KRC5X-R1 RAID Controller");
            block = VXRaidAPI().controllerBlocks[0];
        }
        return RequestBasis::OfBoard(0, block);
    }
    std::vector<sim::LedValues> Log() const { return sim::LedLog(emulator_->GetScenario().controllers[0]); }
    sim::LedValues Leds() const { return sim::GetLeds(emulator_->GetScenario().controllers[0]); }

    platform::ScopedVirtualTime time_;
    std::shared_ptr<sim::Emulator> emulator_;
};

std::vector<int> Ports(IdentifyDiskThread& t, const QByteArray& key, const KRC5X_CONTROLLER_INFO& info)
{
    t.setParameters(key, &info);
    uint8_t ports[5] = {};
    const int n = t.listPorts(ports);
    return std::vector<int>(ports, ports + n);
}

TEST(IdentifyDiskThreadPorts, ListsThePortsOfTheSelectedItem)
{
    IdentifyDiskThread t;
    KRC5X_CONTROLLER_INFO c{};
    c.disks[0].portState = 1;
    c.disks[2].portState = 2;
    c.disks[3].portState = 4;
    c.disks[4].portState = 3;
    EXPECT_EQ(Ports(t, K(1, 0, 127, 127, 127, 127), c), (std::vector<int>{0, 2, 3}));
    AddVolume(c, 1, "V", 5, 1, {{3, 0, 0, 1}, {1, 0, 0, 1}, {4, 0, 0, 1}});
    c.volumes[1].members[1].present = 0;
    EXPECT_EQ(Ports(t, K(2, 0, 1, 127, 127, 127), c), (std::vector<int>{3, 4}));
    // Entries on ports the controller lacks are left out; never more than five ports.
    c.volumes[1].members[0].port = 9;
    c.volumes[1].memberCount = 250;
    for (auto& m : c.volumes[1].members)
        m.present = 1;
    EXPECT_LE(Ports(t, K(2, 0, 1, 127, 127, 127), c).size(), 5u);
    EXPECT_EQ(Ports(t, K(2, 0, 1, 127, 127, 127), c).front(), 1);
    EXPECT_EQ(Ports(t, K(6, 0, 1, 127, 0, 4), c), (std::vector<int>{4}));
    EXPECT_TRUE(Ports(t, K(3, 0, 1, 0, 0, 7), c).empty());
    EXPECT_TRUE(Ports(t, K(2, 0, 9, 127, 127, 127), c).empty());
    EXPECT_TRUE(Ports(t, K(0, 0, 1, 0, 0, 1), c).empty());
    EXPECT_TRUE(Ports(t, QByteArray(3, char(1)), c).empty());
}

TEST_F(InfoLed, LightsWaitsThreeSecondsAndRestoresWithTheFlagFree)
{
    KRC5X_CONTROLLER_INFO c{};
    AddDisk(c, 1, 1000);
    AddDisk(c, 3, 1000);
    IdentifyDiskThread t;
    const RequestBasis board = EmulatorBoard();
    t.setParameters(K(1, 0, 127, 127, 127, 127), &c);
    t.setBasis(board);
    const uint64_t before = time_.time().SleptMs();
    t.start();
    ASSERT_TRUE(t.wait(QDeadlineTimer(20000))) << "the worker must not wait for its own device flag";
    EXPECT_FALSE(VXRaidAPI().IsDeviceBusy());
    const std::vector<sim::LedValues> log = Log();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0], (sim::LedValues{0x01, 0x0A, 0x00, 0x0A, 0x00, 0x05}));
    EXPECT_EQ(log[1], kIdle);
    EXPECT_GE(time_.time().SleptMs() - before, IdentifyDiskThread::kLitMs);

    // A controller without an active port: no command at all.
    KRC5X_CONTROLLER_INFO none{};
    t.setParameters(K(1, 0, 127, 127, 127, 127), &none);
    t.setBasis(board);
    t.start();
    ASSERT_TRUE(t.wait(QDeadlineTimer(20000)));
    EXPECT_EQ(Log().size(), 2u);

    // Without the board it was made for: nothing is lit or restored.
    t.setParameters(K(1, 0, 127, 127, 127, 127), &c);
    t.start();
    ASSERT_TRUE(t.wait(QDeadlineTimer(20000)));
    EXPECT_EQ(Log().size(), 2u);
}

TEST_F(InfoLed, AnInterruptedWaitStillRestoresTheLeds)
{
    KRC5X_CONTROLLER_INFO c{};
    AddDisk(c, 2, 1000);
    IdentifyDiskThread t;
    int slices = 0;
    t.setSleeper([&](uint32_t ms) {
        ++slices;
        platform::SleepMs(ms);
        t.requestStop();
    });
    t.setParameters(K(5, 0, 127, 127, 127, 2), &c);
    t.setBasis(EmulatorBoard());
    t.start();
    ASSERT_TRUE(t.wait(QDeadlineTimer(20000)));
    EXPECT_EQ(slices, 1);
    ASSERT_EQ(Log().size(), 2u);
    EXPECT_EQ(Log()[0][2], 0x0A);
    EXPECT_EQ(Leds(), kIdle);
}

TEST_F(InfoLed, ThePageIgnoresPressesWhileItRunsAndWaitsForItWhenItGoes)
{
    // The page's copy is the emulator's board (serial number, product, the disk at port 0), so the
    // worker's checks find it; it lists a disk at port 4 as well.
    KRC5X_CONTROLLER_INFO c{};
    AddDisk(c, 0, 1000);
    AddDisk(c, 4, 1000);
    c.serialNumber = 0x1234;
    std::snprintf(c.disks[0].model, sizeof(c.disks[0].model), "%s", "Test Disk");
    std::snprintf(c.disks[0].serial, sizeof(c.disks[0].serial), "%s", "TD0");
    Publish({c});
    {
        QWriteLocker lock(&snapshotLock);
        std::snprintf(VXRaidAPI().controllerBlocks[0].properties.product,
                      sizeof(VXRaidAPI().controllerBlocks[0].properties.product), "%s", "KRC5X-R1 RAID Controller");
    }
    RaidDiskPage& page = MakePage();
    IdentifyDiskThread& t = page.identifyThread();
    QSemaphore inWait;
    t.setSleeper([&](uint32_t) {
        inWait.release();
        while (!t.stopRequested())
            std::this_thread::yield();
    });
    page.slotIdentifyDisk();
    inWait.acquire();
    EXPECT_TRUE(t.isRunning());
    page.slotIdentifyDisk();  // ignored: still running
    EXPECT_EQ(Log().size(), 1u);
    EXPECT_EQ(Leds()[0], 0x0A);
    EXPECT_EQ(Leds()[4], 0x0A);

    page_.reset();  // stops the wait, sends the restore, joins
    ASSERT_EQ(Log().size(), 2u);
    EXPECT_EQ(Leds(), kIdle);
}

// Two boards; a locate lights the disks of one of them and, during the lit time, the first board
// leaves and the monitor rescans: the restore goes to the board the LEDs were lit on, wherever it
// is listed now, with that board's own values, and to no board when it is the one that left.
class InfoLedBoards : public InfoPageTest {
protected:
    void TearDown() override
    {
        InfoPageTest::TearDown();
        platform::SetDriveProvider(nullptr);
        ResetTransportState();
    }
    std::vector<sim::LedValues> Log(int board) const
    {
        return sim::LedLog(emulator_->GetScenario().controllers[static_cast<size_t>(board)]);
    }
    static CONTROLLER_BLOCK Block(int c)
    {
        QReadLocker lock(&snapshotLock);
        return VXRaidAPI().controllerBlocks[c];
    }

    static constexpr sim::LedValues kOwn{0x03, 0x00, 0x01, 0x00, 0x02, 0x04};
    platform::ScopedVirtualTime time_;
    std::shared_ptr<sim::Emulator> emulator_;
};

TEST_F(InfoLedBoards, TheRestoreGoesToTheBoardThatWasLitWithItsOwnValues)
{
    struct Case {
        const char* what;
        int lit;               // the board whose disks are lit
        bool restoredOnIt;     // the restore reaches it
    };
    const Case cases[] = {
        {"lit on controller 1, which leaves", 0, false},
        {"lit on controller 2 while controller 1 leaves", 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetTransportState();
        emulator_ = std::make_shared<sim::Emulator>(sim::DefaultDemoScenario());
        sim::InstallEmulator(emulator_);
        emulator_->ModifyScenario([](sim::Scenario& s) {
            sim::SetLeds(s.controllers[0], kIdle);
            sim::SetLeds(s.controllers[1], kOwn);
        });
        ASSERT_GE(VXRaidAPI().RefreshAllControllers(), 2);
        const CONTROLLER_BLOCK block = Block(c.lit);
        IdentifyDiskThread t;
        bool changed = false;
        t.setSleeper([&](uint32_t) {
            if (!changed) {
                changed = true;
                DeviceHold hold(VXRaidAPI(), {});
                std::string error;
                EXPECT_TRUE(sim::ApplyChange(*emulator_, sendtime::BoardUnplugged(0), &error)) << error;
                EXPECT_EQ(sendtime::MonitorRescan(), 1);
            }
            t.requestStop();
        });
        t.setParameters(K(1, static_cast<uint8_t>(c.lit), 127, 127, 127, 127), &block.controllerInfo);
        t.setBasis(RequestBasis::OfBoard(static_cast<unsigned char>(c.lit), block));
        t.start();
        ASSERT_TRUE(t.wait(QDeadlineTimer(20000)));
        EXPECT_TRUE(changed);
        EXPECT_FALSE(VXRaidAPI().IsDeviceBusy());
        const int other = 1 - c.lit;
        // The other board gets nothing, neither the light nor the restore of another's values.
        EXPECT_TRUE(Log(other).empty());
        const std::vector<sim::LedValues> log = Log(c.lit);
        ASSERT_EQ(log.size(), c.restoredOnIt ? 2u : 1u);
        if (c.restoredOnIt) {
            EXPECT_EQ(log.back(), kOwn);
        }
    }
}

}  // namespace
