// Command exchange through the mailbox sector and the knock sequence.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/drive.h"

// The pause between the tries of an exchange.
inline constexpr uint32_t kExchangeRetryPauseMs = 200;
inline constexpr int kExchangeTries = 3;

[[nodiscard]] bool WriteRequestSector(platform::Drive* handle, int64_t byteOffset, uint32_t tag,
                                      const uint8_t* command, uint32_t length);
[[nodiscard]] bool ReadResponseSector(platform::Drive* handle, int64_t byteOffset, uint32_t tag,
                                      const uint8_t command[2], void* answer, uint32_t answerSize);
void WriteKnockSector(platform::Drive* handle, int64_t byteOffset, uint8_t mode);
[[nodiscard]] uint32_t KnockSectorChecksum(const uint32_t* sector, uint32_t byteCount);

// Advances the module's command tag (wraps from 0x7FFFFFFF to 1) and returns the value it had.
uint32_t AdvanceCommandTag();

// One exchange: up to three tries of write and read-back, 200 ms apart; (3,4) is written once
// and never read. A null handle or command returns false and leaves the tag unchanged.
[[nodiscard]] bool ExchangeCommand(platform::Drive* handle, int64_t byteOffset, uint32_t tag, const uint8_t* command,
                                   uint32_t length, void* answer, uint32_t answerSize);

// The four knock sectors, modes 2, 3, 0, 1, back to back; failed writes do not stop it.
void SendKnockSequence(platform::Drive* handle, int64_t byteOffset);

// What a knocked exchange did besides the caller's exchanges.
struct KnockedExchangeResult {
    int32_t mailboxLba = 0;     // the mailbox sector found on the drive
    bool sectorSaved = false;   // the mailbox sector was read and kept
    bool restored = false;      // the kept sector was written back (after one retry at most)
    bool restoreRetried = false;
};

// The exchanges of a knocked exchange: called with the handle and the mailbox byte offset;
// returns whether they succeeded.
using KnockedExchanges = std::function<bool(platform::Drive* handle, int64_t byteOffset)>;

// Finds the mailbox sector (sets the module's mailbox offset), keeps its content, sends the knock
// sequence, runs `exchanges`, and writes the kept sector back on every path, retrying a failed
// restore once. Nothing is written when the sector cannot be read. The result is true when the
// sector was kept and `exchanges` returned true; `result` (optional) tells the rest. The caller
// opens and closes the handle.
[[nodiscard]] bool KnockedExchange(platform::Drive* handle, const KnockedExchanges& exchanges,
                                   KnockedExchangeResult* result = nullptr);
