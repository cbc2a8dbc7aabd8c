// Packed records of the controller module. Multi-byte fields are little-endian on the wire and
// in memory (x86/x86-64); every layout is checked by static_assert.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

// One physical drive in the known and fresh drive tables.
struct DRIVE_ENTRY {
    char devicePath[128];  // "\\.\PhysicalDrive%d"
    uint8_t identity[60];  // model char[40] followed by serial char[20], as IdentifyDrive gives them
    uint8_t present;       // 1 when the drive opened and was identified
};
static_assert(sizeof(DRIVE_ENTRY) == 189);
static_assert(offsetof(DRIVE_ENTRY, identity) == 128);
static_assert(offsetof(DRIVE_ENTRY, present) == 188);

// One discovered controller: the drive and mailbox sector through which it is reached.
struct MAILBOX_ENTRY {
    uint32_t mailboxLba;
    uint32_t position;     // the entry's own index
    char devicePath[128];
    uint16_t controllerId;
};
static_assert(sizeof(MAILBOX_ENTRY) == 138);
static_assert(offsetof(MAILBOX_ENTRY, position) == 4);
static_assert(offsetof(MAILBOX_ENTRY, devicePath) == 8);
static_assert(offsetof(MAILBOX_ENTRY, controllerId) == 136);

inline constexpr int kMaxControllers = 4;

// Four entries, one per discovered controller in discovery order.
struct MAILBOX_TABLE {
    MAILBOX_ENTRY entries[kMaxControllers];
};
static_assert(sizeof(MAILBOX_TABLE) == 4 * 138);

// ============================================================================================
// Controller information records (KRC5X_CONTROLLER_INFO, DISK_INFO, RAID_PORT, VOLUME_MEMBER,
// FREE_PORT_LIST, ...), the event record KRC5X_EVENTINFO, HW_MONITOR_INFO, SMART_ATTRIBUTE and
// CONTROLLER_PROPERTIES go here, each with its static_asserts.
// ============================================================================================

#pragma pack(pop)
