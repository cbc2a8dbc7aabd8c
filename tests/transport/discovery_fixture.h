// Worlds of several controllers, disks and host drives on the emulator for the discovery, record,
// poll and event tests; virtual time installed, the transport state reset around each test.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/drive.h"
#include "sim/emulator.h"
#include "sim/sim_drive_provider.h"
#include "sim/state_changes.h"
#include "transport/transport.h"

namespace discoverytest {

inline sim::Disk MakeDisk(const std::string& model, const std::string& serial, uint32_t units = 1000)
{
    sim::Disk disk;
    disk.model = model;
    disk.serial = serial;
    disk.firmware = "FW" + serial.substr(serial.size() > 4 ? serial.size() - 4 : 0);
    disk.capacityUnits = units;
    return disk;
}

// A controller with `disks` disks on ports 0.. and no volume.
inline sim::Controller MakeController(uint32_t serial, int disks)
{
    sim::Controller c;
    c.product = "KRC5X-R5 RAID Controller";
    c.firmwareVersion = "2.3.07";
    c.serial = serial;
    c.featureWord = (1u << 5) | (1u << 6) | (1u << 11) | (1u << 24);
    for (int p = 0; p < disks; ++p) {
        sim::Port& port = c.ports[static_cast<size_t>(p)];
        port.present = true;
        port.hostPort = static_cast<uint8_t>(p);
        port.disk = MakeDisk("Corvane CV2000-7K2", "CV" + std::to_string(serial) + "P" + std::to_string(p));
    }
    return c;
}

// Volume `slot` of level `level` over `ports` (segments in slot A, `size` units each).
inline void AddVolume(sim::Controller& c, int slot, uint8_t level, std::vector<uint8_t> ports, uint32_t size = 1000,
                      uint8_t state = sim::kNormal)
{
    sim::Volume& v = c.volumes[static_cast<size_t>(slot)];
    v.inUse = 1;
    v.name = "Volume " + std::to_string(slot + 1);
    v.tag = "TAG" + std::to_string(c.serial) + "V" + std::to_string(slot);
    v.level = level;
    v.state = state;
    v.capacityUnits = size * static_cast<uint32_t>(level == 0 ? ports.size() : level == 5 ? ports.size() - 1 : 1);
    for (uint8_t p : ports)
        v.members.push_back(sim::VolumeMember{p, 0, 0, size, true});
}

inline void ShowVolume(sim::Scenario& s, int drive, int controller, int volume,
                       sim::PartitionLayout layout = {sim::PartitionKind::Mbr, 2048})
{
    sim::HostDrive& d = s.drives[static_cast<size_t>(drive)];
    d = sim::HostDrive{};
    d.kind = sim::HostDriveKind::ControllerVolume;
    d.controller = controller;
    d.index = volume;
    d.partition = layout;
}

inline void ShowDisk(sim::Scenario& s, int drive, int controller, int port,
                     sim::PartitionLayout layout = {sim::PartitionKind::Blank, 0})
{
    sim::HostDrive& d = s.drives[static_cast<size_t>(drive)];
    d = sim::HostDrive{};
    d.kind = sim::HostDriveKind::ControllerDisk;
    d.controller = controller;
    d.index = port;
    d.partition = layout;
}

// The path of host drive `drive`, as the transport names it.
inline std::string DrivePath(int drive)
{
    char path[128];
    platform::FormatPhysicalDrivePath(drive, path);
    return path;
}

inline void PlainDisk(sim::Scenario& s, int drive, const std::string& model, const std::string& serial)
{
    sim::HostDrive& d = s.drives[static_cast<size_t>(drive)];
    d = sim::HostDrive{};
    d.kind = sim::HostDriveKind::PlainDisk;
    d.sectors = 2097152;
    d.model = model;
    d.serial = serial;
    d.partition = {sim::PartitionKind::Mbr, 2048};
}

class WorldTest : public ::testing::Test {
protected:
    void SetUp() override { ResetTransportState(); }
    void TearDown() override
    {
        platform::SetDriveProvider(nullptr);
        ResetTransportState();
    }
    void Start(sim::Scenario scenario)
    {
        emulator_ = std::make_shared<sim::Emulator>(std::move(scenario));
        sim::InstallEmulator(emulator_);
    }
    // Applies a change to the running emulator; the test fails when the change is refused.
    void Change(const sim::Change& change)
    {
        std::string error;
        ASSERT_TRUE(sim::ApplyChange(*emulator_, change, &error)) << error;
    }
    sim::Controller Controller(int c) const { return emulator_->GetScenario().controllers[static_cast<size_t>(c)]; }

    platform::ScopedVirtualTime time_;
    std::shared_ptr<sim::Emulator> emulator_;
};

}  // namespace discoverytest
