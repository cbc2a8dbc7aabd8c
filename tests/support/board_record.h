// A controller's record as a board comparison sees it: `serial`, the disks (serial numbers) on its
// first ports and one volume named `volume` (none when empty).
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "transport/krc5x_records.h"

inline KRC5X_CONTROLLER_INFO BoardRecord(uint32_t serial, const std::vector<std::string>& disks = {},
                                         const char* volume = "")
{
    KRC5X_CONTROLLER_INFO info{};
    info.marker = kControllerMarker;
    info.serialNumber = serial;
    for (size_t p = 0; p < disks.size() && p < kControllerPorts; ++p) {
        info.disks[p].portState = kPortStateFree;
        std::snprintf(info.disks[p].model, sizeof(info.disks[p].model), "%s", "Disk model");
        std::snprintf(info.disks[p].serial, sizeof(info.disks[p].serial), "%s", disks[p].c_str());
    }
    if (volume[0] != 0) {
        info.volumes[0].inUse = kVolumeInUse;
        std::snprintf(info.volumes[0].name, sizeof(info.volumes[0].name), "%s", volume);
        std::snprintf(info.volumes[0].tag, sizeof(info.volumes[0].tag), "%s", "TAG");
    }
    return info;
}
