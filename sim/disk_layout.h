// What a host drive shows besides the channel: its partition table sectors and its identity.
#pragma once

#include <cstdint>

#include "platform/drive.h"
#include "sim/scenario.h"
#include "sim/sector_store.h"

namespace sim {

// Writes sectors 0 to 2 of `store` for the layout (zeros where the layout has nothing).
void WritePartitionLayout(const PartitionLayout& layout, uint64_t sectors, uint32_t diskSignature, SectorStore& store);

// IDENTIFY DEVICE data of a host drive; false when the drive is absent or has IDENTIFY turned off.
[[nodiscard]] bool BuildIdentifyData(const Scenario& scenario, int drive, uint8_t data[512]);
// The device descriptor of a host drive; false when absent.
[[nodiscard]] bool BuildDescriptor(const Scenario& scenario, int drive, platform::StorageDescriptor& out);

// The model, serial and firmware a host drive reports (scenario texts, else the controller's).
struct DriveTexts {
    std::string model;
    std::string serial;
    std::string firmware;
};
[[nodiscard]] DriveTexts HostDriveTexts(const Scenario& scenario, int drive);

}  // namespace sim
