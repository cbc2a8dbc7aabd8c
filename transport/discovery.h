// Controller discovery over the sixteen physical drives and the cheap change detection of the
// monitoring cycle.
#pragma once

#include <cstdint>

#include "transport/board_identity.h"
#include "transport/disk_use.h"
#include "transport/krc5x_records.h"

// Controller ids: 0 and 1 mean none assigned, 2 to 9 are not used, 10 and above are assigned.
inline constexpr uint16_t kFirstControllerId = 10;
inline constexpr uint16_t kResetControllerId = 1;

// Runs a full scan when needed (first call, a detected change, a forced rescan), re-reads every
// known controller and returns the controller count with the four current records copied to
// `out` (records beyond the count are zero). `out` may be null.
// A full scan keeps every board where it was: controllers found again (the same board as
// PairControllers tells it) keep their order, and their mailbox entries and stored records go with them; new boards follow; boards
// after one that is gone move up. A board not seen before starts like one of the first scan
// (its pending event reports acknowledged, its stored record its first reading). A board found
// again keeps its stored record while its status announces a change not yet told
// (`AnnouncesStateChange`), so the next poll tells it against what was last told.
int EnumerateControllers(KRC5X_CONTROLLER_INFO out[kMaxControllers]);
// Whether controller `controller` (0 to the count) is reached only through a disk left alone now
// (disk_use.h: DisksLeftAloneNow), the drive its mailbox entry names; `disk` (optional) is told
// which and why. A full scan keeps listing a board it no longer finds while a drive it answered
// on is left alone (its record and stored record as they were), so that it keeps its
// place and number and what changed on it meanwhile is told once a disk is released.
[[nodiscard]] bool ControllerLeftAlone(int controller, LeftAloneDisk* disk = nullptr);
// True when the drives changed since they were last identified (model, serial or path of any
// drive), or when a rescan was forced; stays true until the next full scan.
[[nodiscard]] bool DetectConfigurationChange();
// Two 20-byte serial texts (a drive's, a volume's tag or a port's disk serial) alike, their padding
// (trailing spaces or zeros) left out; an empty serial is like none.
[[nodiscard]] bool SameSerial(const char* a, const char* b);
// 1 forces the next enumeration to scan all drives, 0 clears the request.
bool SetForceRescan(uint8_t flag);

// One boot sector of a drive behind a controller, listed per port.
struct BOOT_SECTOR_ENTRY {
    uint8_t port;
    uint8_t valid;          // 1 for a listed entry
    uint8_t sector[512];    // LBA 0 of the drive
};
static_assert(sizeof(BOOT_SECTOR_ENTRY) == 514);
inline constexpr int kMaxBootSectorEntries = 10;

// For controller `controller`, LBA 0 of every drive behind it: a drive that is a volume gives
// one entry per present member, a single disk one entry. Returns the number of entries written
// (the rest of `out` is zeroed).
int ReadControllerBootSectors(int controller, BOOT_SECTOR_ENTRY out[kMaxBootSectorEntries]);
