// The typed vendor commands: one exchange each at the mailbox sector `lba`, with the module's
// current command tag passed as `tag`. Outputs are written only on success unless noted.
#pragma once

#include <cstdint>

#include "platform/drive.h"

inline constexpr uint16_t kChipTypeRegister = 0xFCD7;
inline constexpr uint8_t kChipTypeUnknown = 127;
inline constexpr uint16_t kFlashReadMax = 464;
inline constexpr uint16_t kFlashPageMax = 256;

[[nodiscard]] bool ReadControllerStatus(platform::Drive* handle, uint32_t lba, uint32_t tag, uint8_t status[500]);
[[nodiscard]] bool ReadPortTable(platform::Drive* handle, uint32_t lba, uint32_t tag, uint8_t table[400]);
[[nodiscard]] bool ReadPortDetail(platform::Drive* handle, uint32_t lba, uint8_t port, uint32_t tag,
                                  uint8_t detail[388]);
[[nodiscard]] bool ReadVolumeDetail(platform::Drive* handle, uint32_t lba, uint8_t volume, uint32_t tag,
                                    uint8_t detail[420]);
[[nodiscard]] bool WriteVolumeName(platform::Drive* handle, uint32_t lba, uint32_t tag, uint8_t port,
                                   uint8_t memberKind, const char name[32]);
[[nodiscard]] bool AccessChipRegister(platform::Drive* handle, uint32_t lba, uint32_t tag, uint8_t operation,
                                      uint16_t address, uint8_t* value);
// Chip register 0xFCD7 of controller `controller` (its mailbox LBA from the mailbox table), or
// 127 when it cannot be read.
[[nodiscard]] uint8_t ReadChipTypeRegister(int controller, platform::Drive* handle);
[[nodiscard]] bool SendRaidConfig(platform::Drive* handle, uint32_t lba, uint32_t tag, const uint8_t list[480],
                                  uint8_t option);
[[nodiscard]] bool SendRaidSetting(platform::Drive* handle, uint32_t lba, uint32_t tag, const uint8_t block[80]);
[[nodiscard]] bool SendAtaPassThrough(platform::Drive* handle, uint32_t lba, uint32_t tag, uint8_t block[480],
                                      uint8_t arg0, uint8_t arg1, uint8_t arg2, uint8_t arg3);
[[nodiscard]] bool SendFlashCommand(platform::Drive* handle, uint32_t lba, uint32_t tag, uint8_t block[480]);
[[nodiscard]] bool FlashRead(platform::Drive* handle, uint8_t select, uint32_t lba, uint32_t tag, uint16_t length,
                             uint32_t address, uint8_t* data);
// On failure `*status` is 0.
[[nodiscard]] bool FlashReadStatus(platform::Drive* handle, uint8_t select, uint32_t lba, uint32_t tag,
                                   uint8_t* status);
[[nodiscard]] bool FlashProgramPage(platform::Drive* handle, uint8_t select, uint32_t lba, uint32_t tag,
                                    uint16_t length, uint32_t address, const uint8_t* data);
[[nodiscard]] bool FlashEraseChip(platform::Drive* handle, uint8_t select, uint32_t lba, uint32_t tag);
