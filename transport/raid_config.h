// RAID configuration: creating and deleting volumes with one (3,4) configuration list, the
// usable capacity of a requested volume, and the device rescan that lets the host see the
// volumes that came and went.
#pragma once

#include <cstdint>

#include "transport/controller_info.h"
#include "transport/krc5x_records.h"
#include "transport/send_result.h"

// Configuration list of (3,4): twenty 16-byte entries, then five 32-byte volume blocks.
inline constexpr int kConfigListBytes = 480;
inline constexpr int kConfigEntries = 20;
inline constexpr int kConfigEntryBytes = 16;
inline constexpr int kConfigBlocksOffset = 320;
inline constexpr int kConfigBlockBytes = 32;

// Entry opcodes.
inline constexpr uint8_t kConfigCreateMember = 0xF4;
inline constexpr uint8_t kConfigCreateRoleTwo = 0x04;
inline constexpr uint8_t kConfigCreateSpecial = 0xB5;
inline constexpr uint8_t kConfigSecondSpecial = 0x09;
inline constexpr uint8_t kConfigSecondLevelOne = 0x08;
inline constexpr uint8_t kConfigSecondOther = 0x48;
inline constexpr uint8_t kConfigDeleteMember = 0xD8;
inline constexpr uint8_t kConfigDeleteMirror = 0x98;
inline constexpr uint8_t kConfigDeleteSpecial = 0x99;
inline constexpr uint8_t kConfigFreeDisk = 0x90;
inline constexpr uint8_t kConfigSingleEntry = 0x92;

inline constexpr uint8_t kConfigModeCreate = 1;
inline constexpr uint8_t kConfigModeDelete = 2;

// Pauses around the rescans that follow a configuration.
inline constexpr uint32_t kConfigSettleMs = 2000;
inline constexpr uint32_t kConfigRescanPauseMs = 1000;

// Mode 1 creates the volumes of `firstList` (and the second-list volumes of `secondList`), mode 2
// deletes the volumes of `firstList`. Plans the whole request first (the configuration list and
// the name commands of the created volumes whose name is set) and checks it; only a plan that
// passes is sent: the names, then (3,4); then it waits 2 s and rescans the devices three times:
// Sent. Failed, with nothing sent, for a controller above 3, a mode other than 1 and 2, a volume
// of more members than a request holds, a volume name that cannot be written and a request that
// needs more than twenty entries; Failed also when the list cannot be written.
// The board is reached through any drive it answers on (ops::ThroughBoardDrives): the drive must
// open and the controller's record (read through that drive, with the properties of the same
// status block) must be read and pass `check` before anything is written (the volume name
// included); otherwise (no drive opens, a delete whose record cannot be read, a record that fails
// the check), and without a check, nothing is written: Refused.
[[nodiscard]] ops::SendResult ConfigureRaid(int controller, int firstCount, const RAID_VOLUME* firstList,
                                            int secondCount, const RAID_VOLUME* secondList, uint8_t mode,
                                            const RecordCheck& check);

// Usable capacity of a requested volume in 32 MB units, by its level, member count and member
// sizes; 0 for fewer than two (or more than five) members and for an unknown level.
[[nodiscard]] uint32_t VolumeCapacityByLevel(const RAID_VOLUME* volume);

// Sends a list holding one 0x92 entry (member index 15) through a drive whose board passes `check`
// by its status and disks (SendToCheckedBoard), telling the one send result; `ignored` is not used.
[[nodiscard]] ops::SendResult SendSingleConfigEntry(int controller, uint8_t ignored, uint8_t port, uint8_t volume, uint32_t start,
                                         uint32_t size, const RecordCheck& check);

// Asks the system to look again for the disks behind its host adapters.
void RescanDevices();
