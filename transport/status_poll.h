// The per-cycle status poll of a controller and the derivation of events from what changed.
#pragma once

#include <cstdint>

#include "transport/controller_info.h"
#include "transport/krc5x_records.h"

// Report kinds (byte 0 of the poll's report).
inline constexpr uint8_t kReportNone = 0;
inline constexpr uint8_t kReportStateChanged = 1;     // full comparison
inline constexpr uint8_t kReportDiskErrors = 2;       // disk-error events only (detail = ports)
inline constexpr uint8_t kReportIgnored = 3;          // acknowledged, not acted upon
inline constexpr uint8_t kReportMembership = 4;       // full comparison, then the settings
inline constexpr uint8_t kReportMembershipErrors = 5; // full comparison, then disk errors

// The report of the ten event report bytes (status offsets 484 to 493). Consumes the first
// byte as the spare event code while the spare event is armed, and keeps the ports whose
// membership E4 flags for the derivation that follows.
void DecideReport(const uint8_t eventBytes[10], uint8_t report[2]);

// Reads the controller's status, hands back its monitor record and the report of what it
// announces, and acknowledges the announcement. True when something was announced and
// acknowledged. A failed status exchange is recovered with the knock sequence, and the answer
// of the recovery is used. The acknowledgement clears the announcement of whichever board the
// drive leads to, so it is sent only once the board's record read through that drive (the
// status's identity, the port table's disks and the volumes) passes `check`, the board check every request
// takes; otherwise nothing is acknowledged and the report is none (what was announced is
// another board's, or of a board not told).
[[nodiscard]] bool PollControllerStatus(int controller, uint8_t report[2], HW_MONITOR_INFO* monitor,
                                        const RecordCheck& check);

// Reads the controller, compares it with its stored record, writes one event per difference
// (at most ten) and stores the fresh record. What went is told before what came, each by what
// the volume became: a member lost from a volume that now rebuilds onto a spare or a new disk is
// its loss (Degraded), then the rebuild. A port the report flagged whose disk shows as before was
// pulled and put back: its loss, then its return. Returns the number of events (also in *count);
// 0 when the controller's id is not in the stored table, -1 when it cannot be read (in both
// cases nothing is written). `previous` receives the stored record as it was.
int DiffControllerState(int controller, KRC5X_CONTROLLER_INFO* previous, const uint8_t report[2],
                        KRC5X_EVENTINFO events[kMaxEventsPerPoll], int* count);
