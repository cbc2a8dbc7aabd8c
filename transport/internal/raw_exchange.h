// The raw command exchange of the controller module through the mailbox sector and the knock
// sequence: the transport's own. Code above the transport writes a sector only through a board
// its check made (ops::CheckedBoard); only the transport's sources (and its tests) are built with
// QUILLON_TRANSPORT_INTERNAL.
#pragma once

#if !defined(QUILLON_TRANSPORT_INTERNAL)
#error "transport/internal/ is the transport's own: a sector is written only through a checked board (transport/operation_access.h)"
#endif

#include <cstdint>
#include <functional>

#include "platform/drive.h"
#include "transport/exchange.h"

[[nodiscard]] bool WriteRequestSector(platform::Drive* handle, int64_t byteOffset, uint32_t tag,
                                      const uint8_t* command, uint32_t length);
[[nodiscard]] bool ReadResponseSector(platform::Drive* handle, int64_t byteOffset, uint32_t tag,
                                      const uint8_t command[2], void* answer, uint32_t answerSize);
void WriteKnockSector(platform::Drive* handle, int64_t byteOffset, uint8_t mode);

// One exchange: up to three tries of write and read-back, 200 ms apart, each write after a read
// of the sector that finds what the keeper left there (MailboxKeeper::WriteOver); (3,4) is
// written once and its answer never read. A failed exchange leaves `answer` zero. A null handle or command returns false and leaves the tag unchanged. Without a
// keeper open for the handle the exchange brackets itself (one read before, one write after);
// when the sector cannot be kept, nothing is written and the exchange fails.
[[nodiscard]] bool ExchangeCommand(platform::Drive* handle, int64_t byteOffset, uint32_t tag, const uint8_t* command,
                                   uint32_t length, void* answer, uint32_t answerSize);

// The four knock sectors, modes 2, 3, 0, 1, back to back; failed writes do not stop it.
void SendKnockSequence(platform::Drive* handle, int64_t byteOffset);

// What a knocked exchange did besides the caller's exchanges.
struct KnockedExchangeResult {
    int32_t mailboxLba = 0;     // the mailbox sector found on the drive
    bool sectorSaved = false;   // the mailbox sector was read and kept (or was kept already)
    bool restored = false;      // the kept sector was written back (after one retry at most)
    bool restoreRetried = false;
    bool restoreDeferred = false;  // an operation's keeper kept the sector and writes it back
};

// The exchanges of a knocked exchange: called with the handle and the mailbox byte offset;
// returns whether they succeeded.
using KnockedExchanges = std::function<bool(platform::Drive* handle, int64_t byteOffset)>;

// Finds the mailbox sector (sets the module's mailbox offset), keeps its content, sends the knock
// sequence, runs `exchanges`, and writes the kept sector back on every path, retrying a failed
// restore once. Nothing is written when the sector cannot be read. Inside an operation whose
// keeper already kept the sector, that content is used and the keeper writes it back. The
// result is true when the sector was kept and `exchanges` returned true; `result` (optional)
// tells the rest. The caller opens and closes the handle.
[[nodiscard]] bool KnockedExchange(platform::Drive* handle, const KnockedExchanges& exchanges,
                                   KnockedExchangeResult* result = nullptr);
