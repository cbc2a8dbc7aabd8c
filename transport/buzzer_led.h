// The controller's signalling hardware: the alarm buzzer (1,6) and the locate LEDs (2,6).
#pragma once

#include <cstdint>

#include "transport/controller_info.h"
#include "transport/operation_access.h"

// LED block of (2,6): control byte per entry at 0 to 5 (4 = set the entry to its value), value
// byte per entry at 32 to 37. Entries 0 to 4 are the disk ports.
inline constexpr int kLedEntries = 6;
inline constexpr int kLedBlockBytes = 64;
inline constexpr int kLedValueOffset = 32;
inline constexpr uint8_t kLedControlSet = 4;
inline constexpr uint8_t kLedLocate = 0x0A;

// Silences the buzzer of the board that passes `check` (the record's identity and the properties
// of its status block), through any drive it answers on at place `controller`, with the (1,6)
// exchange sent through the handle the check read: Sent when that exchange succeeded, Failed when
// it did not, Refused with nothing sent when no drive passes (or there is no check).
[[nodiscard]] ops::SendResult MuteBuzzer(int controller, const RecordCheck& check);


// The LED values a locate read from the board it lit, kept by whoever lit them (one per request),
// so that the restore gives each board its own values back.
struct SavedLeds {
    uint8_t values[kLedEntries] = {};
    bool valid = false;
};

// Through any drive the board answers on whose status passes `check` (the record's identity and
// the properties of the status block): reads the present LED values into `saved`, then turns the
// locate LED on for the `count` ports of `ports` (entries above 5 ignored), through the handle the
// check read. Refused with nothing sent when no drive passes, Failed when an exchange failed (or
// there is nowhere to keep the values); `saved` is valid once the values were read.
[[nodiscard]] ops::SendResult LightLocateLeds(int controller, const uint8_t* ports, int count,
                                              const RecordCheck& check, SavedLeds* saved);
// Puts `saved` back on all six entries of the board that passes `check`, the same way; nothing is
// sent for values that were not read (Failed).
[[nodiscard]] ops::SendResult RestoreLeds(int controller, const SavedLeds& saved, const RecordCheck& check);
