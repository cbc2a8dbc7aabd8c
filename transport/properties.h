// Controller properties (mode, chip version, capabilities, firmware texts) and the volume
// settings sent with (3,6).
#pragma once

#include <cstdint>

#include "platform/drive.h"
#include "transport/controller_info.h"
#include "transport/krc5x_records.h"

// Setting block sub-codes.
inline constexpr uint8_t kSettingSub1 = 1;
inline constexpr uint8_t kSettingSub2 = 2;
inline constexpr uint8_t kSettingRebuildPriority = 4;
inline constexpr uint8_t kSettingStandbyTimer = 8;

// The capability word from the status feature word.
[[nodiscard]] uint32_t CapabilitiesFromFeatureWord(uint32_t featureWord);
// The properties record of a status block; `lastAnswerByte` is byte 0 of its answer sector.
void PropertiesFromStatus(const uint8_t status[500], uint32_t lastAnswerByte, CONTROLLER_PROPERTIES* out);
// The rebuild priority word of a level 1 to 5 (0x4000 ... 0x400); 0 for any other level.
[[nodiscard]] uint16_t RebuildPriorityWord(uint8_t level);

[[nodiscard]] bool ReadControllerProperties(int controller, CONTROLLER_PROPERTIES* out);
// The settings of a volume, each sent only through a drive whose board's record passes `check`
// (transport/controller_info.h): the rebuild priority and the stand-by timer with the volume's
// slot read for the check (SetCheckedVolumeSettings), the setting blocks of sub-codes 1 and 2 with
// the board's status and disks (SendToCheckedBoard). Each tells the one send result: Refused, with
// nothing sent, without a check or when no drive's record passes it; Failed when the check passed
// and the setting did not go through (or there was no setting to send).
[[nodiscard]] ops::SendResult SetRebuildPriority(int controller, uint8_t volume, uint8_t level, const RecordCheck& check);
[[nodiscard]] ops::SendResult SetStandbyTimer(int controller, uint8_t volume, uint16_t value, const RecordCheck& check);
// The same two settings through a drive the caller holds open (with its mailbox sector `lba`), so
// that they reach the controller whose record was read through that very handle.
[[nodiscard]] bool SetRebuildPriorityThrough(platform::Drive* drive, uint32_t lba, uint8_t volume, uint8_t level);
[[nodiscard]] bool SetStandbyTimerThrough(platform::Drive* drive, uint32_t lba, uint8_t volume, uint16_t value);
[[nodiscard]] ops::SendResult WriteRaidSettingSub2(int controller, uint8_t volume, const uint8_t value[8], const RecordCheck& check);
// The first field is source bytes 8 to 47, the second source bytes 48 to 71.
[[nodiscard]] ops::SendResult WriteRaidSettingSub1(int controller, uint8_t volume, const uint8_t* source, const RecordCheck& check);
