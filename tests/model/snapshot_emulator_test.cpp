// The model's snapshot and device operations end to end: the controller module talking to the
// in-process controller emulator, on virtual time (no test sleeps for real).

#include <gtest/gtest.h>

#include <QFile>
#include <QReadLocker>
#include <QTemporaryDir>

#include <cstring>
#include <memory>
#include <string>

#include "VXRaidAPI.h"
#include "platform/clock.h"
#include "platform/drive.h"
#include "sim/emulator.h"
#include "sim/sim_drive_provider.h"
#include "transport/module_state.h"
#include "tests/support/model_board_check.h"

namespace {

// Runs the model against an emulated pair of controllers and checks both what the model stores and
// what it sends. The fixture installs a fresh emulator for each test, and every test runs
// RefreshAllControllers before its own checks, since the snapshot holds nothing of the scenario
// until a scan. Changes made through ModifyScenario or SetFaults reach only the emulator; the
// model sees them at its next read. The snapshot is shared state read under snapshotLock, while
// the device token (TakeDeviceBusy, SetDeviceBusy) is a separate guard that the tests hold around
// configuration and polling.
sim::Disk MakeDisk(const std::string& model, const std::string& serial, uint32_t units, uint8_t firstId)
{
    sim::Disk d;
    d.model = model;
    d.serial = serial;
    d.firmware = "FW1.0";
    d.capacityUnits = units;
    // The first attribute id differs per disk (1 to 4 on controller 0, 9 on controller 1), so a
    // test can tell whether a SMART row came from the right port. The 99 is what the SMART test
    // reads back as worst.
    d.smart = {{firstId, 0x0F, 100, 99, 6, 12345}, {194, 0x22, 40, 35, 0, 41}};
    return d;
}

// Drive 0 a plain disk. Controller 0: a mirror over ports 0 and 1 (drive 1), free disks on
// ports 2 and 3 (drives 2 and 3), hardware monitor fitted. Controller 1: one free disk (drive 4).
sim::Scenario TwoControllers()
{
    sim::Scenario s;
    sim::Controller c0;
    c0.product = "KRC5X-R5 RAID Controller";
    c0.firmwareVersion = "2.3.07";
    c0.serial = 0xC0FFEE;
    c0.featureWord = (1u << 5) | (1u << 6);  // RAID 3 and 5, CLONE
    c0.monitor.fitted = true;
    c0.monitor.temperatureC = 45;
    c0.monitor.fanRpm = 4000;
    c0.extra["rebuildMs"] = 2000000000;  // rebuild progress stands still unless a test moves it
    for (int p = 0; p < 4; ++p) {
        c0.ports[p].present = true;
        // Ports 0 and 1 get 1000 units, ports 2 and 3 get 2000, so a size read back also shows
        // which pair of disks it belongs to.
        c0.ports[p].disk = MakeDisk("Disk A" + std::to_string(p), "SNA" + std::to_string(p), p < 2 ? 1000 : 2000,
                                    static_cast<uint8_t>(1 + p));
    }
    sim::Volume& mirror = c0.volumes[0];
    mirror.inUse = 1;
    mirror.name = "Mirror";
    mirror.tag = "TAG-MIRROR-000000001";
    mirror.level = 1;
    // One unit less than the 1000 of each member disk. A mirror stores the same data twice, so its
    // capacity is that of one member, not the sum.
    mirror.capacityUnits = 999;
    mirror.members = {{0, 0, 0, 999, true}, {1, 0, 0, 999, true}};
    // push_back copies c0, and mirror refers into the local c0. Anything set through either of
    // them after this line would not reach the scenario.
    s.controllers.push_back(c0);

    sim::Controller c1;
    c1.product = "KRC5X-R1 RAID Controller";
    c1.serial = 77;
    c1.ports[0].present = true;
    c1.ports[0].disk = MakeDisk("Disk B0", "SNB0", 3000, 9);
    s.controllers.push_back(c1);

    s.drives[0].kind = sim::HostDriveKind::PlainDisk;
    s.drives[0].sectors = 2097152;
    s.drives[0].model = "System Disk";
    s.drives[0].serial = "SYS0001";
    s.drives[1].kind = sim::HostDriveKind::ControllerVolume;
    s.drives[1].controller = 0;
    s.drives[1].index = 0;
    // For a ControllerDisk the index is the port, and here drive and port numbers happen to be
    // equal. For the ControllerVolume above, the index is the volume slot.
    for (int d = 2; d <= 3; ++d) {
        s.drives[d].kind = sim::HostDriveKind::ControllerDisk;
        s.drives[d].controller = 0;
        s.drives[d].index = d;
    }
    s.drives[4].kind = sim::HostDriveKind::ControllerDisk;
    s.drives[4].controller = 1;
    s.drives[4].index = 0;
    return s;
}

QString Text(const char* field, uint8_t length)
{
    QString s;
    CVXRaidAPI::BytesToTrimmedString(field, s, length);
    return s;
}

class ModelOnEmulator : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetTransportState();
        emulator_ = std::make_shared<sim::Emulator>(TwoControllers());
        sim::InstallEmulator(emulator_);
        model_ = std::make_unique<CVXRaidAPI>();
        // Counts each wait before passing it on to the platform clock. The rebuild test uses the
        // count to tell an immediate answer from one that waited for the token.
        model_->SetSleeper([this](uint32_t ms) {
            tokenWaits_ += 1;
            platform::SleepMs(ms);
        });
    }
    void TearDown() override
    {
        // TearDown runs before the fixture's members are destroyed, so the provider is cleared
        // while emulator_ and model_ still exist. The reset after it keeps transport state from
        // leaking into the next test.
        platform::SetDriveProvider(nullptr);
        ResetTransportState();
    }

    // Returns a copy made under the read lock, so a test can keep it and compare it with a later
    // scan. The index is not checked here.
    CONTROLLER_BLOCK Block(int ctrl)
    {
        QReadLocker lock(&snapshotLock);
        return model_->controllerBlocks[ctrl];
    }
    // Drives 1 to 3 all lead to controller 0, so all three must fail for it to fall silent. Drives
    // 0 and 4 keep working, and passing false clears the faults again.
    void FailControllerZero(bool fail)
    {
        sim::DriveFaults faults;
        faults.doesNotOpen = fail;
        for (int d = 1; d <= 3; ++d)
            emulator_->SetFaults(d, faults);
    }
    // Counts only records of kind Request; other log entries are ignored. Comparing the count
    // before and after a call shows whether it sent the controller anything.
    uint64_t Requests() const
    {
        uint64_t n = 0;
        for (const sim::IoRecord& r : emulator_->IoLog())
            n += r.kind == sim::IoKind::Request ? 1 : 0;
        return n;
    }

    // Declared first, so it is constructed before the emulator and the model and destroyed after
    // them; both live entirely on virtual time.
    platform::ScopedVirtualTime time_;
    std::shared_ptr<sim::Emulator> emulator_;
    std::unique_ptr<CVXRaidAPI> model_;
    int tokenWaits_ = 0;
};

TEST_F(ModelOnEmulator, StartUpScanFillsTheSnapshot)
{
    ASSERT_EQ(model_->RefreshAllControllers(), 2);
    EXPECT_EQ(model_->controllerCount, 2);

    const CONTROLLER_BLOCK b0 = Block(0);
    EXPECT_EQ(b0.controllerInfo.marker, 0xFF);
    // The braces make a plain uint32_t copy. The macro takes its arguments by reference, and this
    // way it does not bind to the record's own field.
    EXPECT_EQ(uint32_t{b0.controllerInfo.serialNumber}, 0xC0FFEEu);
    EXPECT_EQ(b0.controllerInfo.disks[0].portState, kPortStateInVolume);
    EXPECT_EQ(b0.controllerInfo.disks[2].portState, kPortStateFree);
    EXPECT_EQ(Text(b0.controllerInfo.disks[1].model, 41), QStringLiteral("Disk A1"));
    EXPECT_EQ(uint32_t{b0.controllerInfo.disks[3].capacity}, 2000u);
    const RAID_PORT& mirror = b0.controllerInfo.volumes[0];
    EXPECT_EQ(mirror.inUse, kVolumeInUse);
    EXPECT_EQ(mirror.memberCount, 2);
    EXPECT_EQ(Text(mirror.name, 41), QStringLiteral("Mirror"));
    EXPECT_EQ(Text(b0.properties.product, 32), QStringLiteral("KRC5X-R5 RAID Controller"));

    // SMART only of the disks in volumes; the free disks' areas stay zero.
    EXPECT_EQ(b0.smart[0][0].id, 1);
    EXPECT_EQ(b0.smart[1][0].id, 2);
    EXPECT_EQ(b0.smart[1][1].id, 194);
    // The emulated disk on port 2 does carry attributes, the first with id 3. Zeros here therefore
    // mean it was skipped, not that it had nothing to report.
    for (const SMART_ATTRIBUTE& a : b0.smart[2])
        EXPECT_EQ(a.id, 0);

    const CONTROLLER_BLOCK b1 = Block(1);
    EXPECT_EQ(uint32_t{b1.controllerInfo.serialNumber}, 77u);
    CONTROLLER_BLOCK zero;
    // memcmp below compares raw bytes, so the reference block is cleared as raw bytes too, padding
    // included.
    std::memset(static_cast<void*>(&zero), 0, sizeof(zero));
    const CONTROLLER_BLOCK b2 = Block(2);
    EXPECT_EQ(std::memcmp(&b2, &zero, sizeof(zero)), 0);

    // The rules over the scanned controller.
    uint8_t levels[7] = {};
    EXPECT_EQ(model_->GetSupportedRaidLevels(0, levels), 7);
    FREE_PORT_LIST free{};
    EXPECT_EQ(CVXRaidAPI::GetFreePorts(&b0, &free), 2);
    EXPECT_EQ(free.ports[0], 2);
    EXPECT_EQ(free.ports[1], 3);

    // Selection falls on the mirror; the backup file finds the serial of the scan.
    uint8_t controller = 0;
    // Starts at 4 so that the expected 0 can only come from the call.
    uint8_t volume = 4;
    model_->SelectControllerVolume(&controller, &volume);
    EXPECT_EQ(volume, 0);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    model_->SetAppDir(dir.path());
    BACKUP_INFO info;
    info.controllerIndex = 0;
    info.programPath = QStringLiteral("/usr/bin/backup");
    ASSERT_TRUE(model_->BackupInfoFile(true, &info));
    QFile file(model_->BackupInfoPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // 12648430 is 0xC0FFEE in decimal, the serial given to controller 0.
    EXPECT_TRUE(file.readAll().contains("ControllerSN=12648430"));
    info.controllerIndex = 2;  // not found by the scan
    EXPECT_FALSE(model_->BackupInfoFile(true, &info));
}

TEST_F(ModelOnEmulator, RefreshSeesChangesAndKeepsTheBlockOfASilentController)
{
    ASSERT_EQ(model_->RefreshAllControllers(), 2);
    emulator_->ModifyScenario([](sim::Scenario& s) {
        s.controllers[0].volumes[0].state = sim::kDegraded;
        s.controllers[0].ports[0].disk.smart[0].current = 42;
    });
    ASSERT_TRUE(model_->RefreshController(0));
    const CONTROLLER_BLOCK b0 = Block(0);
    EXPECT_EQ(b0.controllerInfo.volumes[0].state, kVolumeDegraded);
    EXPECT_EQ(b0.smart[0][0].current, 42);
    EXPECT_EQ(Text(b0.properties.version, 32), QStringLiteral("2.3.07"));

    // A controller that does not answer keeps its previous block.
    emulator_->ModifyScenario([](sim::Scenario& s) { s.controllers[0].volumes[0].state = sim::kBroken; });
    // The volume was set to broken just before the drives fail. Had the refresh got through, the
    // block would differ from b0, so the byte comparison proves that the old one was kept.
    FailControllerZero(true);
    EXPECT_FALSE(model_->RefreshController(0));
    const CONTROLLER_BLOCK again = Block(0);
    EXPECT_EQ(std::memcmp(&again, &b0, sizeof(b0)), 0);
    EXPECT_FALSE(model_->RefreshController(4));
    EXPECT_FALSE(model_->RefreshController(-1));

    // The whole-table reads stop at the first failure.
    DISK_INFO disks[5] = {};
    RAID_PORT volumes[5] = {};
    EXPECT_FALSE(model_->ReadAllPortInfo(0, disks));
    FailControllerZero(false);
    EXPECT_TRUE(model_->ReadAllPortInfo(0, disks));
    EXPECT_EQ(Text(disks[2].model, 41), QStringLiteral("Disk A2"));
    EXPECT_TRUE(model_->ReadAllVolumeInfo(0, volumes));
    // The broken state set while the controller was silent shows up now, because this call reads
    // from the controller into the caller's array.
    EXPECT_EQ(volumes[0].state, kVolumeBroken);
    EXPECT_FALSE(model_->ReadAllVolumeInfo(3, volumes));
}

TEST_F(ModelOnEmulator, SmartAndHardwareMonitor)
{
    ASSERT_EQ(model_->RefreshAllControllers(), 2);
    SMART_AREA area;
    // A non-zero fill, so that the zero rows checked below must have been written by the call and
    // not left over.
    std::memset(static_cast<void*>(area), 0xAB, sizeof(area));
    EXPECT_TRUE(model_->ReadControllerSmart(0, area));
    EXPECT_EQ(area[0][0].id, 1);
    EXPECT_EQ(area[0][0].worst, 99);
    EXPECT_EQ(area[3][0].id, 0);
    // Every disk of controller 1 is free: nothing read, all zeros.
    std::memset(static_cast<void*>(area), 0xAB, sizeof(area));
    // False means that no disk was read, yet the area is still cleared. A caller cannot take false
    // to mean that its buffer is untouched.
    EXPECT_FALSE(model_->ReadControllerSmart(1, area));
    for (const auto& port : area)
        for (const SMART_ATTRIBUTE& a : port)
            EXPECT_EQ(a.id, 0);

    model_->ReadAllHwMonitors(model_->nControllerCount);
    HW_MONITOR_INFO m0;
    HW_MONITOR_INFO m1;
    HW_MONITOR_INFO m3;
    {
        QReadLocker lock(&snapshotLock);
        m0 = model_->hwMonitorInfo[0];
        m1 = model_->hwMonitorInfo[1];
        m3 = model_->hwMonitorInfo[3];
    }
    EXPECT_EQ(m0.valid, 1);
    EXPECT_EQ(m0.temperature, 45);
    EXPECT_EQ(m0.alarmBits, 0);
    EXPECT_EQ(m1.valid, 0);  // no monitor fitted
    EXPECT_EQ(m3.valid, 0);
    // With a count of 0 no controller is covered, and the record that was valid a moment ago
    // becomes invalid instead of staying stale.
    model_->ReadAllHwMonitors(0);
    {
        QReadLocker lock(&snapshotLock);
        EXPECT_EQ(model_->hwMonitorInfo[0].valid, 0);
        model_->hwMonitorInfo[0] = m0;  // as the monitor keeps it
    }

    // A fan that stops comes with the next poll and is new against the stored record.
    emulator_->ModifyScenario([](sim::Scenario& s) {
        s.controllers[0].monitor.fanAlarm = true;
        s.controllers[0].monitor.fanRpm = 0;
    });
    uint8_t report[2] = {};
    HW_MONITOR_INFO fresh{};
    // The poll talks to the device, so the token is taken before it and given back straight after.
    // The comparison that follows works on records alone and runs without it.
    ASSERT_TRUE(model_->TakeDeviceBusy());
    (void)model_->PollControllerStatus(0, report, &fresh);
    model_->SetDeviceBusy(false);
    uint8_t fault = 0;
    // The stored record has no alarm bits and the fresh one has the fan alarm, so the difference
    // is that one bit, 0x02.
    EXPECT_TRUE(model_->DiffHwMonitorAlarms(&fresh, 0, &fault));
    EXPECT_EQ(fault, 0x02);
}

TEST_F(ModelOnEmulator, CreateAndDeleteAVolumeThroughTheController)
{
    ASSERT_EQ(model_->RefreshAllControllers(), 2);
    const CONTROLLER_BLOCK before = Block(0);
    RAID_VOLUME create;
    ASSERT_TRUE(CVXRaidAPI::BuildBasicVolume(&before, 0, &create));
    ASSERT_EQ(create.nMemberCount, 2);
    EXPECT_EQ(create.nMemberPort[0], 2);
    // Each free disk has 2000 units and gives 1999, one less, like the mirror's members. Two of
    // them make 2 * 1999 = 3998.
    EXPECT_EQ(uint32_t{create.nMemberSize[0]}, 1999u);
    EXPECT_EQ(uint32_t{create.nSize}, 3998u);

    // As the configuration worker does it.
    ASSERT_TRUE(model_->TakeDeviceBusy());
    model_->SetConfiguring(true);
    // The sixth argument is 1 here and 2 for the delete below. The ModelBoardCheck temporary lives
    // until the end of this full expression, so its check stays usable during the call.
    EXPECT_EQ(model_->ConfigureRaid(0, 1, &create, 0, nullptr, 1, ModelBoardCheck(0, *model_).check()), ops::SendResult::Sent);
    model_->SetDeviceBusy(false);
    // Releasing the token does not end the configuring state; the two are separate flags.
    EXPECT_TRUE(model_->IsConfiguring());

    // As the monitor does it: the host's disks changed, so a full scan.
    ASSERT_TRUE(model_->TakeDeviceBusy());
    // The token is held from the detection through to the end of the rescan, so no other holder
    // can get in between noticing the change and reading the new layout.
    EXPECT_TRUE(model_->DetectConfigurationChange());
    EXPECT_TRUE(model_->SetForceRescan(1));
    ASSERT_EQ(model_->RefreshAllControllers(), 2);
    model_->SetDeviceBusy(false);
    const CONTROLLER_BLOCK created = Block(0);
    VOLUME_LIST volumes{};
    ASSERT_EQ(CVXRaidAPI::GetVolumes(&created.controllerInfo, &volumes), 2);
    // Refers into the local volume list, not the snapshot, so it still describes the stripe for
    // the delete after later scans.
    const RAID_PORT& stripe = volumes.volumes[1];
    EXPECT_EQ(stripe.level, 0);
    EXPECT_EQ(stripe.memberCount, 2);
    EXPECT_EQ(uint32_t{stripe.capacity}, 3998u);
    EXPECT_EQ(created.controllerInfo.disks[2].portState, kPortStateInVolume);
    EXPECT_EQ(CVXRaidAPI::GetFreePorts(&created), 0);

    // Delete it again, described from the snapshot as the advanced page does.
    RAID_VOLUME remove;
    // Only the first memberCount entries are filled below; clearing the record first leaves no
    // random values in the others.
    std::memset(&remove, 0, sizeof(remove));
    remove.nRaidLevel = stripe.level;
    remove.nMemberCount = stripe.memberCount;
    for (int k = 0; k < stripe.memberCount; ++k) {
        remove.nMemberPort[k] = stripe.members[k].port;
        remove.nMemberSlot[k] = stripe.members[k].memberKind;
        remove.nMemberStart[k] = stripe.members[k].start;
        remove.nMemberSize[k] = stripe.members[k].size;
    }
    // Unlike the create, one hold of the token covers the delete, the detection and the rescan.
    ASSERT_TRUE(model_->TakeDeviceBusy());
    EXPECT_EQ(model_->ConfigureRaid(0, 1, &remove, 0, nullptr, 2, ModelBoardCheck(0, *model_).check()), ops::SendResult::Sent);
    EXPECT_TRUE(model_->DetectConfigurationChange());
    EXPECT_TRUE(model_->SetForceRescan(1));
    ASSERT_EQ(model_->RefreshAllControllers(), 2);
    model_->SetDeviceBusy(false);
    const CONTROLLER_BLOCK after = Block(0);
    EXPECT_EQ(CVXRaidAPI::GetVolumes(&after.controllerInfo), 1);
    EXPECT_EQ(after.controllerInfo.disks[3].portState, kPortStateFree);
    EXPECT_EQ(CVXRaidAPI::GetFreePorts(&after), 2);
}

TEST_F(ModelOnEmulator, RebuildPercentFallsBackToTheSameVolumeOnly)
{
    emulator_->ModifyScenario([](sim::Scenario& s) {
        sim::Volume& v = s.controllers[0].volumes[0];
        v.state = sim::kRebuilding;
        v.rebuildMember = 1;
        // 250 of the volume's 999 units is 25.03 percent, reported as 25. The later 500 gives
        // 50.05, reported as 50.
        v.rebuiltUnits = 250;
    });
    ASSERT_EQ(model_->RefreshAllControllers(), 2);
    EXPECT_EQ(model_->GetRebuildPercent(0, 0), 25);
    EXPECT_FALSE(model_->IsDeviceBusy());
    EXPECT_EQ(tokenWaits_, 0);

    // The controller stops answering: the last value of this volume, none of another one.
    FailControllerZero(true);
    EXPECT_EQ(model_->GetRebuildPercent(0, 0), 25);
    // Volume 1 was never read successfully, so it has no last value and gets 0, not the 25
    // remembered for volume 0.
    EXPECT_EQ(model_->GetRebuildPercent(0, 1), 0);
    EXPECT_FALSE(model_->IsDeviceBusy());
    FailControllerZero(false);

    // Another thread holds the device: a bounded wait, then the last value, without I/O.
    emulator_->ModifyScenario([](sim::Scenario& s) { s.controllers[0].volumes[0].rebuiltUnits = 500; });
    ASSERT_TRUE(model_->TakeDeviceBusy());
    const uint64_t requests = Requests();
    // The emulator already stands at 500 units, so 25 can only be the remembered value.
    EXPECT_EQ(model_->GetRebuildPercent(0, 0), 25);
    // The token is never released during the call, so the wait runs its full number of steps and
    // then gives up.
    EXPECT_EQ(tokenWaits_, CVXRaidAPI::kRebuildPercentWaitSteps);
    EXPECT_EQ(Requests(), requests);
    EXPECT_TRUE(model_->IsDeviceBusy()) << "the holder's token is left alone";
    model_->SetDeviceBusy(false);
    // With the token free again the call reads the controller and replaces the remembered 25.
    EXPECT_EQ(model_->GetRebuildPercent(0, 0), 50);

    EXPECT_EQ(model_->GetRebuildPercent(4, 0), 0);
    EXPECT_EQ(model_->GetRebuildPercent(0, 5), 0);
}

// Each light keeps the LED values of its own board, and the restore puts them back there; the
// caller holds the token, the model only forwards; a board the check refuses gets nothing.
TEST_F(ModelOnEmulator, LocateLedsKeepEachBoardsOwnValues)
{
    ASSERT_EQ(model_->RefreshAllControllers(), 2);
    const RecordCheck any = [](const KRC5X_CONTROLLER_INFO&, const CONTROLLER_PROPERTIES&) { return true; };
    const RecordCheck none = [](const KRC5X_CONTROLLER_INFO&, const CONTROLLER_PROPERTIES&) { return false; };
    const uint8_t ports[] = {2};
    SavedLeds first;
    SavedLeds second;
    EXPECT_EQ(model_->LightLocateLeds(0, ports, 1, any, &first), ops::SendResult::Sent);
    // The second board is lit before the first is restored, so a saved state shared between boards
    // would be overwritten here. Controller 1 has no disk on port 2, and the request is sent all
    // the same.
    EXPECT_EQ(model_->LightLocateLeds(1, ports, 1, any, &second), ops::SendResult::Sent);
    EXPECT_TRUE(first.valid);
    EXPECT_TRUE(second.valid);
    EXPECT_EQ(model_->RestoreLeds(0, first, any), ops::SendResult::Sent);
    EXPECT_EQ(model_->RestoreLeds(1, second, any), ops::SendResult::Sent);
    SavedLeds refused;
    EXPECT_NE(model_->LightLocateLeds(0, ports, 1, none, &refused), ops::SendResult::Sent);
    EXPECT_FALSE(refused.valid);
    // The check accepts every board, so the refusal comes from the saved state, which was never
    // made valid.
    EXPECT_NE(model_->RestoreLeds(0, refused, any), ops::SendResult::Sent);
    EXPECT_NE(model_->LightLocateLeds(7, ports, 1, any, &refused), ops::SendResult::Sent);
    EXPECT_NE(model_->LightLocateLeds(0, nullptr, 1, any, &refused), ops::SendResult::Sent);
    EXPECT_FALSE(model_->IsDeviceBusy());
}

}  // namespace
