// The emulator's signalling, flash and configuration hardware, as tests and tools see it: the
// settings and observations kept in a controller's `extra` JSON (so they survive a state folder
// round trip), and the hook through which a device rescan applies a new set of host drives.
//
//   "flash":   { "banks", "bankBytes", "eraseBusyMs", "programBusyMs",
//                "faults": { "erase", "program", "read", "status", "verify", "<kind>After" },
//                "eraseLog": [...] }
//   "chipRegisters": { "<decimal address>": value }     register 0xFCD7 is the chip type
//   "buzzer":  { "sounding", "muteCount" }
//   "leds":    [six values]          "ledLog": [[six values], ...]
//   "reconfigure": { "delayMs" }     "pendingDriveSet": { "readyAtMs" }
//
// Fault counters: 0 none, N > 0 the next N commands of that kind, -1 every one; "<kind>After"
// lets that many commands of the kind succeed first.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "sim/scenario.h"

namespace sim {

// ---- SPI flash (4,1) and chip registers (1,4) -----------------------------------------------

struct FlashFaults {
    int erase = 0;    // chip erase fails
    int program = 0;  // page program fails
    int read = 0;     // read fails
    int status = 0;   // status-register read fails
    int verify = 0;   // read succeeds but returns one flipped bit
    // Commands of the kind that still succeed before its fault applies.
    int eraseAfter = 0;
    int programAfter = 0;
    int readAfter = 0;
    int statusAfter = 0;
    int verifyAfter = 0;
};

struct FlashSettings {
    int banks = 2;                   // flash selects 0 .. banks-1
    uint32_t bankBytes = 256 * 1024;
    uint32_t eraseBusyMs = 600;      // the busy bit stays set this long after an erase ...
    uint32_t programBusyMs = 1;      // ... and after a page program
    FlashFaults faults;
};

inline constexpr uint16_t kChipTypeRegisterAddress = 0xFCD7;

[[nodiscard]] FlashSettings GetFlashSettings(const Controller& controller);
void SetFlashSettings(Controller& controller, const FlashSettings& settings);
// The flash selects of the erases carried out, oldest first (the last 64).
[[nodiscard]] std::vector<uint8_t> FlashEraseLog(const Controller& controller);

// Register 0xFCD7 (the chip type: which bank holds the running firmware) defaults to 0;
// other registers read 0 until written.
[[nodiscard]] uint8_t GetChipRegister(const Controller& controller, uint16_t address);
void SetChipRegister(Controller& controller, uint16_t address, uint8_t value);

// ---- Buzzer (1,6) and locate LEDs (2,6) -----------------------------------------------------

struct BuzzerState {
    bool sounding = false;
    uint32_t muteCount = 0;  // (1,6) commands carried out
};
[[nodiscard]] BuzzerState GetBuzzer(const Controller& controller);
void SetBuzzer(Controller& controller, const BuzzerState& state);

using LedValues = std::array<uint8_t, 6>;  // entries 0 to 4 the disk ports; 0x0A = locate
[[nodiscard]] LedValues GetLeds(const Controller& controller);
void SetLeds(Controller& controller, const LedValues& values);
// The LED values after every (2,6) that changed one, oldest first (the last 64).
[[nodiscard]] std::vector<LedValues> LedLog(const Controller& controller);

// ---- RAID configuration (3,4), volume name (2,4) and the host drive set ----------------------

// How long after a configuration the host keeps seeing the old drives (a rescan before then
// changes nothing).
void SetReconfigureDelayMs(Controller& controller, uint32_t delayMs);
// Brings the host drives of every controller with a configuration awaiting a rescan, and whose
// delay has passed at `nowMs`, in line with its volumes and free disks: drives of volumes and
// disks that are gone become absent, new ones take the lowest free drive numbers. True when
// a pending set was applied.
bool ApplyPendingDriveSets(Scenario& scenario, uint64_t nowMs);
// Makes the simulated device rescanner apply the pending drive sets of the emulator installed as
// the drive backend (InstallEmulator calls it).
void InstallRescanHook();

}  // namespace sim
