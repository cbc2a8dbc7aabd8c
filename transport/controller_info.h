// Reading a whole controller, one port or one volume slot into the controller records, the
// rebuild percentage of a volume, and the lists of active ports, volumes and free ports.
//
// Every operation that talks to a controller opens it through ControllerHandle (five attempts
// 1 s apart, no mailbox sector = failure) and refuses indices outside the controller's record.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/drive.h"
#include "transport/krc5x_records.h"
#include "transport/send_result.h"

// Answer payload sizes of the reads.
inline constexpr uint32_t kStatusBlockBytes = 500;
inline constexpr uint32_t kPortTableBytes = 400;
inline constexpr uint32_t kPortTableEntryBytes = 80;
inline constexpr uint32_t kPortDetailBytes = 388;
inline constexpr uint32_t kVolumeDetailBytes = 420;

// Status block offsets used by the records.
inline constexpr uint32_t kStatusPasswordOffset = 148;
inline constexpr uint32_t kStatusSerialOffset = 160;
inline constexpr uint32_t kStatusEventBytesOffset = 484;
inline constexpr uint32_t kStatusIdOffset = 494;

// Reads the whole controller; on success writes all of `out` (and, when given, `properties` from
// the same status block), on failure leaves both untouched.
[[nodiscard]] bool ReadControllerInfo(int controller, KRC5X_CONTROLLER_INFO* out,
                                      CONTROLLER_PROPERTIES* properties = nullptr);
// The same through a drive the caller holds open for controller `controller` (mailbox sector
// `lba`), so that what is then written through it goes to the board this record was read from.
// Zeroes a record so that the compiler keeps the stores (it holds password fields).
void WipeRecord(KRC5X_CONTROLLER_INFO* record);
[[nodiscard]] bool ReadControllerInfoThrough(int controller, platform::Drive* drive, uint32_t lba,
                                             KRC5X_CONTROLLER_INFO* out, CONTROLLER_PROPERTIES* properties = nullptr);

// What a request that writes to a controller is checked against once the controller's own
// record has been read through the drive the request is written to, before anything is written:
// the record as that read gives it (at least its identity: marker, drive, serial number; the
// disks and volumes the read covers) and the properties of the same status block. False: nothing
// is written.
using RecordCheck = std::function<bool(const KRC5X_CONTROLLER_INFO& record, const CONTROLLER_PROPERTIES& properties)>;

// The identity of a record read through controller `controller`'s drive: the id and the drive
// the module recorded for it, the marker, and the serial number of the status block read there.
void RecordIdentityFromStatus(int controller, const uint8_t status[kStatusBlockBytes], KRC5X_CONTROLLER_INFO* record);

// Reads what tells a board through a drive the caller holds open (mailbox sector `lba`): the port
// table into the disks of `record` (the fields the table gives: model, serial number, state, size)
// and every volume slot into its volumes, so that a check of the record tells the board by its
// disks and by its volumes (twins whose disks report no serial number). False when a read fails.
[[nodiscard]] bool ReadTellingThrough(platform::Drive* drive, uint32_t lba, KRC5X_CONTROLLER_INFO* record);

// Reads the identity of the controller, its disks and its volumes (status block, port table and
// volume details, the rest of the record zero) and hands them to `check`. False when the controller cannot
// be read or the check refuses.
[[nodiscard]] bool CheckVolumeRecord(int controller, uint8_t volume, const RecordCheck& check);
// A volume's stand-by timer and rebuild priority, each sent only when its flag is set.
struct VolumeSettings {
    bool setStandby = false;
    uint16_t standbyTimer = 0;
    bool setPriority = false;
    uint8_t rebuildPriority = 0;
};
// The send's verdict: Refused, nothing sent (the record was not read or did not pass the check);
// Failed, the check passed but no setting asked for went through; Sent, one did at least (which
// ones the two flags tell).
struct VolumeSettingsOutcome {
    ops::SendResult sent = ops::SendResult::Refused;
    bool standbySent = false;
    bool prioritySent = false;
};
// CheckVolumeRecord, then the settings through the same open handle, only when the check passed.
[[nodiscard]] VolumeSettingsOutcome SetCheckedVolumeSettings(int controller, uint8_t volume, const RecordCheck& check,
                                                             const VolumeSettings& settings);
// One disk port (0 to 4): the fields that come from the port table and the port detail.
[[nodiscard]] bool ReadPortInfo(int controller, uint8_t port, DISK_INFO* out);
// One volume slot (0 to 4), every field.
[[nodiscard]] bool ReadVolumeInfo(int controller, uint8_t volume, RAID_PORT* out);
// Rebuild progress in percent; the last value it gave when the volume cannot be read.
[[nodiscard]] int GetRebuildPercent(int controller, uint8_t volume);

// Ports whose state is 1, 2 or 4, in port order; `outPorts` (five entries) may be null.
[[nodiscard]] int ListActivePorts(const KRC5X_CONTROLLER_INFO* info, uint8_t* outPorts);
// Volume slots whose in-use byte is exactly 1, in slot order; `outSlots` may be null.
[[nodiscard]] int ListVolumes(const KRC5X_CONTROLLER_INFO* info, uint8_t* outSlots);
// Ports that can take part in a new volume (never a spare, never 1 GB or less free); `out` may
// be null. `capabilityFlags` is the controller's capability word.
[[nodiscard]] int ListFreePorts(const KRC5X_CONTROLLER_INFO* info, uint32_t capabilityFlags, FREE_PORT_LIST* out);

// The record parts from raw answers (shared by the reads and the tests).
void FillDiskFromPortTable(const uint8_t entry[kPortTableEntryBytes], DISK_INFO* disk);
void FillDiskFromPortDetail(const uint8_t detail[kPortDetailBytes], DISK_INFO* disk);
void FillVolumeFromDetail(const uint8_t detail[kVolumeDetailBytes], RAID_PORT* volume);
// Rebuild priority 1 to 5 from the priority word (bit 14 = 1 ... bit 10 = 5), 0 when none.
[[nodiscard]] uint8_t RebuildPriorityFromWord(uint16_t word);
