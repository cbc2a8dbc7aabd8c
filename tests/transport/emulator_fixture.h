// A small world on the emulator for the transport tests: drive 0 a plain disk, drive 1 a RAID 1
// volume of controller 0 (MBR at 2048, mailbox sector 39), virtual time installed.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "platform/clock.h"
#include "platform/drive.h"
#include "sim/emulator.h"
#include "sim/sim_drive_provider.h"
#include "transport/transport.h"

namespace transporttest {

// Returns a fresh scenario by value; SetUp calls it for each test, so changes made in one test
// cannot reach another.
inline sim::Scenario SmallScenario()
{
    sim::Scenario scenario;
    sim::Controller controller;
    controller.product = "KRC5X-R1 RAID Controller";
    controller.serial = 0x1234;
    for (int p = 0; p < 2; ++p) {
        controller.ports[static_cast<size_t>(p)].present = true;
        controller.ports[static_cast<size_t>(p)].disk.model = "Test Disk";
        controller.ports[static_cast<size_t>(p)].disk.serial = "TD" + std::to_string(p);
        controller.ports[static_cast<size_t>(p)].disk.capacityUnits = 1000;
    }
    sim::Volume& volume = controller.volumes[0];
    volume.inUse = 1;
    volume.name = "Mirror";
    volume.tag = "TAG-MIRROR-000000001";
    volume.level = 1;
    // A mirror stores the same data on both disks, so two 1000-unit disks give a volume of 1000,
    // not 2000.
    volume.capacityUnits = 1000;
    volume.members = {{0, 0, 0, 1000, true}, {1, 0, 0, 1000, true}};
    // This stores a copy, so the controller must be complete by now; later writes through the
    // volume reference would not reach the scenario.
    scenario.controllers.push_back(controller);

    sim::HostDrive& plain = scenario.drives[0];
    plain.kind = sim::HostDriveKind::PlainDisk;
    plain.sectors = 2097152;  // 1 GiB
    plain.model = "Plain System Disk";
    plain.serial = "PSD0001";
    plain.partition = {sim::PartitionKind::Mbr, 2048};

    sim::HostDrive& volumeDrive = scenario.drives[1];
    volumeDrive.kind = sim::HostDriveKind::ControllerVolume;
    volumeDrive.controller = 0;
    volumeDrive.index = 0;
    volumeDrive.partition = {sim::PartitionKind::Mbr, 2048};
    return scenario;
}

struct DriveCloser {
    void operator()(platform::Drive* drive) const { platform::CloseDrive(drive); }
};
using DriveHandle = std::unique_ptr<platform::Drive, DriveCloser>;

// A null result from the open gives an empty handle, for which unique_ptr skips the deleter, so
// test the handle before using it.
inline DriveHandle OpenDrive(int number)
{
    char path[128];
    platform::FormatPhysicalDrivePath(number, path);
    return DriveHandle(platform::OpenPhysicalDrive(path));
}

class EmulatorTest : public ::testing::Test {
protected:
    static constexpr int kPlain = 0;
    static constexpr int kVolume = 1;
    static constexpr uint32_t kMailbox = 39;
    // Byte offset 19968, which lies in the gap between the MBR in sector 0 and the partition start
    // at sector 2048.
    static constexpr int64_t kMailboxOffset = 39 * 512;

    void SetUp() override
    {
        ResetTransportState();
        emulator_ = std::make_shared<sim::Emulator>(SmallScenario());
        sim::InstallEmulator(emulator_);
    }
    void TearDown() override
    {
        platform::SetDriveProvider(nullptr);
        ResetTransportState();
    }

    // Counts of host I/O on one drive in the emulator's log.
    struct Counts {
        int writes = 0;
        int reads = 0;
    };
    // Scans the whole log, so to measure one action compare the counts before and after it.
    // Entries of drive 1 write, drive 0 read, drive 1 read give one write and one read for drive
    // 1.
    Counts CountIo(int drive) const
    {
        Counts counts;
        for (const sim::IoRecord& r : emulator_->IoLog()) {
            if (r.drive != drive)
                continue;
            (r.write ? counts.writes : counts.reads) += 1;
        }
        return counts;
    }

    // Declared before emulator_, so it is constructed first and destroyed after the fixture drops
    // its emulator reference.
    platform::ScopedVirtualTime time_;
    std::shared_ptr<sim::Emulator> emulator_;
};

}  // namespace transporttest
