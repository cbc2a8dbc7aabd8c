#include "sim/scenario.h"

namespace sim {
namespace {

Disk MakeDisk(const std::string& model, const std::string& serial, uint32_t units)
{
    Disk disk;
    disk.model = model;
    disk.serial = serial;
    disk.firmware = "CV1.04";
    disk.capacityUnits = units;
    // A healthy disk: raw read error rate, spin-up time, start/stop count, reallocated sectors,
    // power-on hours, power cycle count, temperature.
    disk.smart = {
        {1, 0x000F, 200, 200, 51, 0},   {3, 0x0027, 175, 172, 21, 4200}, {4, 0x0032, 100, 100, 0, 112},
        {5, 0x0033, 200, 200, 140, 0},  {9, 0x0032, 92, 92, 0, 6214},    {12, 0x0032, 100, 100, 0, 109},
        {194, 0x0022, 112, 103, 0, 38},
    };
    return disk;
}

void AddMembers(Volume& volume, std::initializer_list<uint8_t> ports, uint32_t size)
{
    for (uint8_t port : ports)
        volume.members.push_back(VolumeMember{port, 0, 0, size, true});
}

}  // namespace

Scenario DefaultDemoScenario()
{
    constexpr uint32_t k2TB = 59604;  // 2 000 000 000 000 bytes in 32 MB units
    constexpr uint32_t k1TB = 29802;
    Scenario scenario;

    Controller first;
    first.chipVersion = 0x21;
    first.modeBits = 0x01;
    first.featureWord = (1u << 5) | (1u << 6) | (1u << 11) | (1u << 24);  // RAID 3/5, CLONE, two volumes a disk, buzzer
    first.product = "KRC5X-R5 RAID Controller";
    first.firmwareVersion = "2.3.07";
    first.controllerWord = 0x2307;   // the firmware page reads V2.37 [1/5]
    first.controllerValue = 0x0105;
    first.serial = 0x00C0FFEE;
    first.monitor.fitted = true;
    first.monitor.temperatureC = 41;
    first.monitor.millivolts33 = 3312;
    first.monitor.millivolts5 = 5024;
    first.monitor.millivolts12 = 12080;
    first.monitor.fanRpm = 4821;
    for (int p = 0; p < 5; ++p) {
        first.ports[p].present = true;
        first.ports[p].hostPort = static_cast<uint8_t>(p);
        first.ports[p].disk = MakeDisk("Corvane CV2000-7K2", "CV2K7A00000" + std::to_string(p + 1), k2TB);
    }
    first.ports[4].spareOf = 0;
    // The spare holds the room of a member, the whole disk: its slot A counts the last unit too.
    first.ports[4].extra["slotFlags"] = {1, 0};
    Volume& raid5 = first.volumes[0];
    raid5.inUse = 1;
    raid5.name = "Volume 1";
    raid5.tag = "KRC20261201093015A01";
    raid5.level = 5;
    raid5.state = kNormal;
    raid5.capacityUnits = 3 * k2TB;
    AddMembers(raid5, {0, 1, 2, 3}, k2TB);
    // The members take the whole of each disk, so the disks count their last unit (volume flag 0).
    raid5.extra["volumeFlag0"] = true;
    scenario.controllers.push_back(first);

    Controller second;
    second.chipVersion = 0x21;
    second.modeBits = 0x01;
    second.featureWord = 0;
    second.product = "KRC5X-R1 RAID Controller";
    second.firmwareVersion = "2.3.07";
    second.controllerWord = 0x2307;   // the firmware page reads V2.37 [1/5]
    second.controllerValue = 0x0105;
    second.serial = 0x00BADA55;
    for (int p = 0; p < 3; ++p) {
        second.ports[p].present = true;
        second.ports[p].hostPort = static_cast<uint8_t>(p);
        second.ports[p].disk = MakeDisk("Corvane CV1000-7K2", "CV1K7B00000" + std::to_string(p + 1), k1TB);
    }
    Volume& raid1 = second.volumes[0];
    raid1.inUse = 1;
    raid1.name = "Volume 1";
    raid1.tag = "KRC20261202141122B01";
    raid1.level = 1;
    raid1.state = kNormal;
    raid1.capacityUnits = k1TB;
    AddMembers(raid1, {0, 1}, k1TB);
    raid1.extra["volumeFlag0"] = true;
    scenario.controllers.push_back(second);

    // The plain system disk that every real machine has, as drive 0: a disk without a controller,
    // whose failing exchanges every scan waits for.
    HostDrive& system = scenario.drives[0];
    system.kind = HostDriveKind::PlainDisk;
    system.sectors = 976773168;  // 500 GB
    system.model = "Corvane CV500-SYS";
    system.serial = "CVS500000000000001";
    system.firmware = "CS2.01";
    system.partition = {PartitionKind::Mbr, 2048};

    HostDrive& volume5 = scenario.drives[1];
    volume5.kind = HostDriveKind::ControllerVolume;
    volume5.controller = 0;
    volume5.index = 0;
    volume5.partition = {PartitionKind::Gpt, 34};

    HostDrive& volume1 = scenario.drives[2];
    volume1.kind = HostDriveKind::ControllerVolume;
    volume1.controller = 1;
    volume1.index = 0;
    volume1.partition = {PartitionKind::Mbr, 63};

    HostDrive& freeDisk = scenario.drives[3];
    freeDisk.kind = HostDriveKind::ControllerDisk;
    freeDisk.controller = 1;
    freeDisk.index = 2;
    freeDisk.partition = {PartitionKind::Blank, 0};
    return scenario;
}

uint64_t HostDriveSectors(const Scenario& scenario, int drive)
{
    if (drive < 0 || drive >= kHostDriveSlots)
        return 0;
    const HostDrive& host = scenario.drives[static_cast<size_t>(drive)];
    switch (host.kind) {
    case HostDriveKind::Absent:
        return 0;
    case HostDriveKind::PlainDisk:
        return host.sectors;
    case HostDriveKind::ControllerVolume:
    case HostDriveKind::ControllerDisk:
        break;
    }
    if (host.controller < 0 || static_cast<size_t>(host.controller) >= scenario.controllers.size() || host.index < 0
        || host.index >= kVolumeSlots)
        return 0;
    const Controller& controller = scenario.controllers[static_cast<size_t>(host.controller)];
    if (host.kind == HostDriveKind::ControllerVolume) {
        const Volume& volume = controller.volumes[static_cast<size_t>(host.index)];
        return volume.inUse != 0 ? static_cast<uint64_t>(volume.capacityUnits) * kSectorsPerUnit : 0;
    }
    const Port& port = controller.ports[static_cast<size_t>(host.index)];
    return port.present ? static_cast<uint64_t>(port.disk.capacityUnits) * kSectorsPerUnit : 0;
}

}  // namespace sim
