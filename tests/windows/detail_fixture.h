// Builders of the records the detail windows and pages read: SMART tables, monitor records and
// controller blocks with volumes and disks.
#pragma once

#include "VXRaidBlock.h"

#include <cstring>
#include <initializer_list>
#include <string>

struct SmartEntry {
    uint8_t id, current, worst, threshold;
};

// Fills port's 30 SMART entries from the list (the rest stay empty).
inline void SetSmart(CONTROLLER_BLOCK& block, int port, std::initializer_list<SmartEntry> entries)
{
    std::memset(block.smart[port], 0, sizeof block.smart[port]);
    int i = 0;
    for (const SmartEntry& e : entries) {
        SMART_ATTRIBUTE& a = block.smart[port][i++];
        a.id = e.id;
        a.current = e.current;
        a.worst = e.worst;
        a.threshold = e.threshold;
        a.raw[0] = 0xEE;
    }
}

inline void SetText(char* field, size_t size, const std::string& text)
{
    std::memset(field, 0, size);
    std::memcpy(field, text.data(), std::min(size - 1, text.size()));
}

inline void SetModel(CONTROLLER_BLOCK& block, int port, const std::string& model)
{
    SetText(block.controllerInfo.disks[port].model, sizeof block.controllerInfo.disks[port].model, model);
}

inline HW_MONITOR_INFO MonitorRecord(uint8_t alarms, uint8_t temperature, uint8_t abnormal, uint8_t channels,
                                     uint32_t mv0, uint32_t mv1, uint32_t mv2, uint32_t mv3, uint32_t rpm)
{
    HW_MONITOR_INFO r{};
    r.valid = 1;
    r.alarmBits = alarms;
    r.temperature = temperature;
    r.voltageAbnormal = abnormal;
    r.channelBits = channels;
    const uint32_t mv[4] = {mv0, mv1, mv2, mv3};
    for (int i = 0; i < 4; ++i)
        std::memcpy(&r.millivolts[i], &mv[i], 4);
    std::memcpy(&r.fanRpm, &rpm, 4);
    return r;
}
