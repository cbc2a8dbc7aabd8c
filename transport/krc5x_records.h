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

// ---- Controller information record ---------------------------------------------------------
//
// Built by ReadControllerInfo from the answers of (2,1) port table, (1,1) status, (3,2) volume
// detail and (2,2) port detail. Texts marked "swapped" arrive as ATA strings and end with a zero
// byte. Passwords (the controller's and the volumes') are never logged, printed or dumped.

inline constexpr int kControllerPorts = 5;
inline constexpr int kControllerVolumes = 5;

// Port states of DISK_INFO::portState.
inline constexpr uint8_t kPortStateNone = 0;
inline constexpr uint8_t kPortStateFree = 1;      // a disk in no volume
inline constexpr uint8_t kPortStateInVolume = 2;  // a disk with one or two volume segments
inline constexpr uint8_t kPortStateActive = 4;    // active but neither
// Slot kinds of DISK_INFO (slot A and slot B).
inline constexpr uint8_t kSlotKindEmpty = 0;
inline constexpr uint8_t kSlotKindSpare = 3;      // with slot volume 5: a spare of the named volume
inline constexpr uint8_t kSlotKindExcluded = 4;   // the slot is kept out of new volumes
inline constexpr uint8_t kSpareVolumeIndex = 5;
// In-use bytes of RAID_PORT.
inline constexpr uint8_t kVolumeEmpty = 0;
inline constexpr uint8_t kVolumeInUse = 1;
inline constexpr uint8_t kVolumeSingleDisk = 0x81;
// Volume states of RAID_PORT::state.
inline constexpr uint8_t kVolumeBroken = 0;
inline constexpr uint8_t kVolumeDegraded = 1;
inline constexpr uint8_t kVolumeRebuilding = 2;
inline constexpr uint8_t kVolumeNormal = 3;
inline constexpr uint8_t kVolumeExpansion = 4;
inline constexpr uint8_t kVolumeBackup = 5;
inline constexpr uint8_t kNoRebuildMember = 15;

// One disk port of a controller (PT = its port table entry, PD = its port detail).
struct DISK_INFO {
    char model[41];            //   0: PT 0, swapped
    char serial[21];           //  41: PT 40, swapped
    char firmware[9];          //  62: PD 68, swapped
    uint8_t portFlag76;        //  71: bit 0 of PT 76 (carried)
    uint8_t hostPort;          //  72: PT 73, the host port number of a disk in no volume
    uint32_t capacity;         //  73: PT 60, 32 MB units
    uint16_t portWord78;       //  77: PT 78 (carried)
    uint8_t portState;         //  79: PT 72 (kPortState...)
    uint8_t portByte74;        //  80: PT 74 (carried)
    uint8_t slotAKind;         //  81: PT 65
    uint8_t slotAVolume;       //  82: PT 66
    uint8_t slotAMember;       //  83: PT 67
    uint8_t slotBKind;         //  84: PT 69
    uint8_t slotBVolume;       //  85: PT 70
    uint8_t slotBMember;       //  86: PT 71
    char slotAName[41];        //  87: PD 132 (40 bytes, last byte 0)
    char slotATag[21];         // 128: PD 172 (20 bytes, last byte 0)
    char slotBName[41];        // 149: PD 260
    char slotBTag[21];         // 190: PD 300
    uint32_t slotAStart;       // 211: PD 204, 32 MB units
    uint32_t slotASize;        // 215: PD 208
    uint32_t slotBStart;       // 219: PD 332
    uint32_t slotBSize;        // 223: PD 336
    uint8_t slotAFlag;         // 227: bit 0 of PD 198
    uint8_t slotBFlag;         // 228: bit 0 of PD 326
    uint16_t errorBits;        // 229: bits 0-5 from PT 75 bits 0-5, bits 6-13 from PT 77
};
static_assert(sizeof(DISK_INFO) == 231);
static_assert(offsetof(DISK_INFO, serial) == 41);
static_assert(offsetof(DISK_INFO, firmware) == 62);
static_assert(offsetof(DISK_INFO, portFlag76) == 71);
static_assert(offsetof(DISK_INFO, hostPort) == 72);
static_assert(offsetof(DISK_INFO, capacity) == 73);
static_assert(offsetof(DISK_INFO, portWord78) == 77);
static_assert(offsetof(DISK_INFO, portState) == 79);
static_assert(offsetof(DISK_INFO, portByte74) == 80);
static_assert(offsetof(DISK_INFO, slotAKind) == 81);
static_assert(offsetof(DISK_INFO, slotBKind) == 84);
static_assert(offsetof(DISK_INFO, slotAName) == 87);
static_assert(offsetof(DISK_INFO, slotATag) == 128);
static_assert(offsetof(DISK_INFO, slotBName) == 149);
static_assert(offsetof(DISK_INFO, slotBTag) == 190);
static_assert(offsetof(DISK_INFO, slotAStart) == 211);
static_assert(offsetof(DISK_INFO, slotBSize) == 223);
static_assert(offsetof(DISK_INFO, slotAFlag) == 227);
static_assert(offsetof(DISK_INFO, errorBits) == 229);

// Member j of a volume (VD = its volume detail, member block at 164 + 32 j).
struct VOLUME_MEMBER {
    uint8_t present;           //  0: VD byte 0 of the member block
    uint8_t memberByte1;       //  1: byte 4 (carried)
    uint8_t memberKind;        //  2: byte 6: 0 = segment in slot A of its disk, 1 = slot B
    uint8_t port;              //  3: byte 7
    uint32_t start;            //  4: u32 at 8, 32 MB units
    uint32_t size;             //  8: u32 at 12, 32 MB units
};
static_assert(sizeof(VOLUME_MEMBER) == 12);
static_assert(offsetof(VOLUME_MEMBER, memberKind) == 2);
static_assert(offsetof(VOLUME_MEMBER, port) == 3);
static_assert(offsetof(VOLUME_MEMBER, start) == 4);
static_assert(offsetof(VOLUME_MEMBER, size) == 8);

// One volume slot of a controller (VD = its volume detail).
struct RAID_PORT {
    char name[41];             //   0: VD 4, swapped
    char tag[21];              //  41: VD 44, swapped
    uint8_t volumeFlag0;       //  62: bit 0 of the VD 90 word
    uint8_t hostPort;          //  63: VD 1
    uint32_t capacity;         //  64: VD 64, 32 MB units
    uint16_t volumeWord2;      //  68: VD 2 (carried)
    uint8_t inUse;             //  70: VD 68 (kVolumeEmpty, kVolumeInUse, kVolumeSingleDisk)
    uint8_t state;             //  71: VD 70; Rebuilding with VD 90 bits 5 and 7 is Backup
    uint8_t level;             //  72: VD 84
    uint8_t password[8];       //  73: VD 124, as sent; never logged
    uint8_t volumeByte92;      //  81: VD 92 (carried)
    uint8_t rebuildMember;     //  82: VD 93, 15 = none
    uint32_t rebuiltAmount;    //  83: VD 96, 32 MB units
    uint8_t rebuildPriority;   //  87: 1-5 from the VD 100 word (bit 14 = 1 ... bit 10 = 5), 0 none
    uint16_t standbyTimer;     //  88: VD 102
    uint8_t memberCount;       //  90: VD 85
    VOLUME_MEMBER members[5];  //  91
};
static_assert(sizeof(RAID_PORT) == 151);
static_assert(offsetof(RAID_PORT, tag) == 41);
static_assert(offsetof(RAID_PORT, volumeFlag0) == 62);
static_assert(offsetof(RAID_PORT, capacity) == 64);
static_assert(offsetof(RAID_PORT, inUse) == 70);
static_assert(offsetof(RAID_PORT, state) == 71);
static_assert(offsetof(RAID_PORT, level) == 72);
static_assert(offsetof(RAID_PORT, password) == 73);
static_assert(offsetof(RAID_PORT, rebuildMember) == 82);
static_assert(offsetof(RAID_PORT, rebuiltAmount) == 83);
static_assert(offsetof(RAID_PORT, rebuildPriority) == 87);
static_assert(offsetof(RAID_PORT, standbyTimer) == 88);
static_assert(offsetof(RAID_PORT, memberCount) == 90);
static_assert(offsetof(RAID_PORT, members) == 91);

inline constexpr uint8_t kControllerMarker = 0xFF;

// Everything known of one controller.
struct KRC5X_CONTROLLER_INFO {
    uint16_t controllerId;          //    0: from the current controller table
    uint8_t marker;                 //    2: always 0xFF for a discovered controller
    uint8_t password[8];            //    3: status bytes 148-155, every bit inverted; never logged
    char devicePath[128];           //   11: the drive through which the controller is reached
    uint32_t serialNumber;          //  139: status offset 160
    DISK_INFO disks[5];             //  143: ports 0 to 4
    RAID_PORT volumes[5];           // 1298: volume slots 0 to 4
};
static_assert(sizeof(KRC5X_CONTROLLER_INFO) == 2053);
static_assert(offsetof(KRC5X_CONTROLLER_INFO, marker) == 2);
static_assert(offsetof(KRC5X_CONTROLLER_INFO, password) == 3);
static_assert(offsetof(KRC5X_CONTROLLER_INFO, devicePath) == 11);
static_assert(offsetof(KRC5X_CONTROLLER_INFO, serialNumber) == 139);
static_assert(offsetof(KRC5X_CONTROLLER_INFO, disks) == 143);
static_assert(offsetof(KRC5X_CONTROLLER_INFO, volumes) == 1298);

// ---- Result records of the port and volume queries ------------------------------------------

struct FREE_PORT_LIST {
    uint8_t ports[5];          //  0: as many valid entries as the query returned
    uint8_t slotFlags[5];      //  5: bit 0 slot A serves a volume, bit 1 slot B
    uint32_t freeCapacity[5];  // 10: free capacity of each listed port, 32 MB units
};
static_assert(sizeof(FREE_PORT_LIST) == 30);
static_assert(offsetof(FREE_PORT_LIST, slotFlags) == 5);
static_assert(offsetof(FREE_PORT_LIST, freeCapacity) == 10);

struct ACTIVE_PORT_LIST {
    DISK_INFO disks[5];        //    0
    uint8_t ports[5];          // 1155: the port number of each listed disk
};
static_assert(sizeof(ACTIVE_PORT_LIST) == 5 * 231 + 5);
static_assert(offsetof(ACTIVE_PORT_LIST, ports) == 1155);

struct VOLUME_LIST {
    RAID_PORT volumes[5];      //   0
    uint8_t volumeSlots[5];    // 755: the volume slot number of each listed volume (not "slots": a Qt keyword)
};
static_assert(sizeof(VOLUME_LIST) == 5 * 151 + 5);
static_assert(offsetof(VOLUME_LIST, volumeSlots) == 755);

// ---- Hardware monitor -----------------------------------------------------------------------

// Alarm bits of HW_MONITOR_INFO::alarmBits.
inline constexpr uint8_t kMonitorVoltageAlarm = 0x01;
inline constexpr uint8_t kMonitorFanAlarm = 0x02;
inline constexpr uint8_t kMonitorTemperatureAlarm = 0x04;

struct HW_MONITOR_INFO {
    uint8_t valid;             //  0: 1 when the status carried monitor data (else all zero)
    uint8_t alarmBits;         //  1: bit 0 voltage, bit 1 fan, bit 2 temperature
    uint8_t temperature;       //  2: degrees Celsius
    uint8_t voltageAbnormal;   //  3: bit 1 +3.3 V, bit 2 +5 V, bit 3 +12 V outside limits
    uint8_t channelBits;       //  4: voltage slots holding readings (0x0E when valid)
    int32_t millivolts[4];     //  5: +1.2 V (never filled), +3.3 V, +5 V, +12 V
    int32_t fanRpm;            // 21
};
static_assert(sizeof(HW_MONITOR_INFO) == 25);
static_assert(offsetof(HW_MONITOR_INFO, channelBits) == 4);
static_assert(offsetof(HW_MONITOR_INFO, millivolts) == 5);
static_assert(offsetof(HW_MONITOR_INFO, fanRpm) == 21);

// ---- SMART ----------------------------------------------------------------------------------

inline constexpr int kSmartAttributes = 30;

struct SMART_ATTRIBUTE {
    uint8_t id;                //  0: 0 = empty entry
    uint16_t flags;            //  1
    uint8_t current;           //  3
    uint8_t worst;             //  4
    uint8_t threshold;         //  5
    uint8_t raw[6];            //  6: least significant first
};
static_assert(sizeof(SMART_ATTRIBUTE) == 12);
static_assert(offsetof(SMART_ATTRIBUTE, flags) == 1);
static_assert(offsetof(SMART_ATTRIBUTE, current) == 3);
static_assert(offsetof(SMART_ATTRIBUTE, threshold) == 5);
static_assert(offsetof(SMART_ATTRIBUTE, raw) == 6);

// ---- Controller properties ------------------------------------------------------------------

// Capability bits of CONTROLLER_PROPERTIES::capabilities.
inline constexpr uint32_t kCapRaid0Raid1Large = 0x1;
inline constexpr uint32_t kCapRaid10 = 0x2;
inline constexpr uint32_t kCapRaid3Raid5 = 0x4;
inline constexpr uint32_t kCapClone = 0x8;
inline constexpr uint32_t kCapTwoVolumesPerDisk = 0x80;
inline constexpr uint32_t kCapBuzzer = 0x400;

struct CONTROLLER_PROPERTIES {
    uint16_t controllerWord;   //  0: status offset 2
    uint8_t mode;              //  2: 1 status byte 1 bit 0, 2 bit 1 (bit 1 wins), else 0
    uint8_t chipVersion;       //  3: status byte 0
    uint32_t capabilities;     //  4: from the feature word (status offset 4)
    uint32_t lastAnswerByte;   //  8: byte 0 of the status answer sector
    char product[32];          // 12: status offset 20
    char version[32];          // 44: status offset 52
    uint16_t controllerValue;  // 76: status offset 156
};
static_assert(sizeof(CONTROLLER_PROPERTIES) == 78);
static_assert(offsetof(CONTROLLER_PROPERTIES, chipVersion) == 3);
static_assert(offsetof(CONTROLLER_PROPERTIES, capabilities) == 4);
static_assert(offsetof(CONTROLLER_PROPERTIES, lastAnswerByte) == 8);
static_assert(offsetof(CONTROLLER_PROPERTIES, product) == 12);
static_assert(offsetof(CONTROLLER_PROPERTIES, version) == 44);
static_assert(offsetof(CONTROLLER_PROPERTIES, controllerValue) == 76);

// ---- Events ---------------------------------------------------------------------------------

inline constexpr int kMaxEventsPerPoll = 10;

// Event codes 1 to 29.
enum : int32_t {
    kEventControllerPlugged = 1,       // the monitor, after a rescan that found a new board
    kEventControllerUnplugged = 2,     // the monitor, after a rescan that lost a board
    kEventMemberInNormal = 3,
    kEventRebuildDone = 4,
    kEventMemberInBroken = 5,
    kEventMemberOutBroken = 6,
    kEventMemberOutRebuildBroken = 7,
    kEventMemberInDegraded = 8,
    kEventMemberOutDegraded = 9,
    kEventMemberOutRebuildDegraded = 10,
    kEventMemberInRebuilding = 11,
    kEventMemberOutStillRebuilding = 12,
    kEventRebuildProgress = 13,
    kEventMemberInBackup = 14,
    kEventRebuildPriorityChanged = 15,
    kEventStandbyTimerChanged = 16,
    kEventDiskPlugged = 17,
    kEventDiskUnplugged = 18,
    kEventDiskErrors = 19,
    kEventDiskJoinedVolume = 20,
    kEventVolumeCreated = 21,
    kEventDiskLeftVolume = 22,
    kEventControllerSetChanged = 23,
    kEventUnused24 = 24,
    kEventVoltageAlarm = 25,
    kEventFanAlarm = 26,
    kEventTemperatureAlarm = 27,
    // The monitor's own, never a controller's: a listed board that can no longer be reached
    // because its disks are left alone (transport/disk_use.h), and such a board reached again.
    kEventControllerNotWatched = 28,
    kEventControllerWatchedAgain = 29,
};

struct KRC5X_EVENTINFO {
    int32_t code;              // 0: event code
    uint8_t controller;        // 4: controller index
    uint8_t volumeOrPort;      // 5: a volume slot, slot flags or 1/2, per code
    uint8_t port;              // 6: disk port 0 to 4, per code
};
static_assert(sizeof(KRC5X_EVENTINFO) == 7);
static_assert(offsetof(KRC5X_EVENTINFO, controller) == 4);
static_assert(offsetof(KRC5X_EVENTINFO, volumeOrPort) == 5);
static_assert(offsetof(KRC5X_EVENTINFO, port) == 6);

// ---- RAID configuration requests ------------------------------------------------------------
//
// Built by the configuration pages: one RAID_VOLUME per volume to create, or per volume to
// delete (the same shape, filled from the existing volume); RAID_DELETEINFO follows a delete
// request disk by disk in the main window and never reaches the controller module.

inline constexpr int kRequestMembers = 5;
inline constexpr int kRequestVolumes = 5;

struct RAID_VOLUME {
    uint8_t nRaidLevel;                      //   0: 0 RAID 0 ... 6 RAID 10 (sent as 1)
    uint8_t nFlag;                           //   1: 1 = special volume
    uint32_t nSize;                          //   2: capacity, 32 MB units
    uint16_t nFlagValue;                     //   6: special word, sent for a special volume only
    char szName[32];                         //   8: volume name, NUL-padded; empty when byte 0 is 0
    uint8_t nMemberCount;                    //  40: entries used in the member arrays (0 to 5)
    uint8_t nMemberRole[kRequestMembers];    //  41: 2 = a member sent with member index 15
    uint8_t nMemberPort[kRequestMembers];    //  46: disk port of each member
    uint32_t nMemberSize[kRequestMembers];   //  51: extent of each member, 32 MB units
    uint8_t nMemberSlot[kRequestMembers];    //  71: 0 = slot A of the disk, 1 = slot B
    uint32_t nMemberStart[kRequestMembers];  //  76: start of each extent, 32 MB units
    uint8_t szRaidPassword[8];               //  96: zero-padded; never logged
};
static_assert(sizeof(RAID_VOLUME) == 104);
static_assert(offsetof(RAID_VOLUME, nSize) == 2);
static_assert(offsetof(RAID_VOLUME, nFlagValue) == 6);
static_assert(offsetof(RAID_VOLUME, szName) == 8);
static_assert(offsetof(RAID_VOLUME, nMemberCount) == 40);
static_assert(offsetof(RAID_VOLUME, nMemberRole) == 41);
static_assert(offsetof(RAID_VOLUME, nMemberPort) == 46);
static_assert(offsetof(RAID_VOLUME, nMemberSize) == 51);
static_assert(offsetof(RAID_VOLUME, nMemberSlot) == 71);
static_assert(offsetof(RAID_VOLUME, nMemberStart) == 76);
static_assert(offsetof(RAID_VOLUME, szRaidPassword) == 96);

// The disks of one volume of a delete request.
struct RAID_DELETE_DISKS {
    char szDiskModel[kRequestMembers][41];   //   0: DISK_INFO model, as stored
    char szDiskSerial[kRequestMembers][21];  // 205: DISK_INFO serial, as stored
    uint8_t nDiskPort[kRequestMembers];      // 310
    uint8_t nDiskSlot[kRequestMembers];      // 315: 0 slot A, 1 slot B
    uint8_t nDiskRemoved[kRequestMembers];   // 320: set to 1 by the main window when seen removed
};
static_assert(sizeof(RAID_DELETE_DISKS) == 325);
static_assert(offsetof(RAID_DELETE_DISKS, szDiskSerial) == 205);
static_assert(offsetof(RAID_DELETE_DISKS, nDiskPort) == 310);
static_assert(offsetof(RAID_DELETE_DISKS, nDiskSlot) == 315);
static_assert(offsetof(RAID_DELETE_DISKS, nDiskRemoved) == 320);

struct RAID_DELETEINFO {
    uint8_t nRaidCount;                          //    0: volumes described (the main window's copy)
    char szRaidName[kRequestVolumes][41];        //    1: RAID_PORT name, as stored
    char szRaidTag[kRequestVolumes][21];         //  206: RAID_PORT tag, as stored
    RAID_DELETE_DISKS disks[kRequestVolumes];    //  311
    uint8_t nRaidMemberCount[kRequestVolumes];   // 1936
    uint8_t nDiskCount[kRequestVolumes];         // 1941: entries used in each disk list
};
static_assert(sizeof(RAID_DELETEINFO) == 1946);
static_assert(offsetof(RAID_DELETEINFO, szRaidTag) == 206);
static_assert(offsetof(RAID_DELETEINFO, disks) == 311);
static_assert(offsetof(RAID_DELETEINFO, nRaidMemberCount) == 1936);
static_assert(offsetof(RAID_DELETEINFO, nDiskCount) == 1941);

#pragma pack(pop)
