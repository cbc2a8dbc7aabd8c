// Command exchange through the mailbox sector and the knock sequence: its constants, the command
// tag and the keeper of an operation's mailbox sector. The exchanges themselves, which write the
// sector, are the transport's own (transport/internal/raw_exchange.h).
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/drive.h"

// The pause between the tries of an exchange.
inline constexpr uint32_t kExchangeRetryPauseMs = 200;
inline constexpr int kExchangeTries = 3;

[[nodiscard]] uint32_t KnockSectorChecksum(const uint32_t* sector, uint32_t byteCount);

// Advances the module's command tag (wraps from 0x7FFFFFFF to 1) and returns the value it had.
uint32_t AdvanceCommandTag();

// Keeps the disk's own content of the mailbox sector across the exchanges of one operation on
// one open drive. The controller leaves its answer in the sector (and a drive whose channel is
// closed stores a request there as data), so every exchange is bracketed: the first exchange (or
// knocked exchange) at an offset reads the sector while no answer is pending and keeps it, before
// any request of the operation reaches the drive; when the keeper ends, every kept sector is
// written back (a failed write is tried once more), which also ends the pending answer. Later
// exchanges and knocked recoveries of the same operation keep the content read first.
//
// What is kept is recorded in the mailbox journal (mailbox_journal.h) before anything is written
// over it, and the record is dropped once the sector reads back with the kept content, so a
// process that dies in between leaves the next one what it needs to write the sector back. The
// write-back is a compare-and-restore: a sector that another writer wrote meanwhile keeps their
// data.
//
// Every write over a kept sector, the write-back included, comes after a read of it that finds
// what this keeper left there: the kept content (before the first write, or where the controller
// took our sectors without storing them), a sector it wrote over it during the operation, or the
// controller's answer to one of its requests (its CRC, naming that request's command). Anything else is another
// writer's: nothing more is written to the disk, nothing is put back, their data stays, and the
// disk is left alone for the run (LeaveWrittenDiskAlone). So whatever path the other writer took,
// seen by the kernel's look or not, none of its writes is overwritten by the next one of ours, nor
// put back older by the write-back.
//
// A keeper is registered with the module while it lives: ExchangeCommand and KnockedExchange use
// the keeper open for their handle, or bracket themselves when there is none. Keepers live on
// the stack or inside an open controller handle; they are neither copied nor moved.
class MailboxKeeper {
public:
    explicit MailboxKeeper(platform::Drive* handle);
    ~MailboxKeeper();
    MailboxKeeper(const MailboxKeeper&) = delete;
    MailboxKeeper& operator=(const MailboxKeeper&) = delete;

    // The innermost keeper open for `handle`, or nullptr.
    [[nodiscard]] static MailboxKeeper* For(platform::Drive* handle);

    // Reads and keeps the sector at `offset` unless it is kept already, and records it in the
    // journal; the first keep of an operation asks what the system holds the disk for
    // (MayWriteMailboxSector), the write-back asks again and tells a writer that came meanwhile. False when it cannot be read or recorded (nothing may then be written there) or
    // the keeper holds no more sectors.
    [[nodiscard]] bool Keep(int64_t offset);
    [[nodiscard]] bool Kept(int64_t offset) const;

    // Writes `sector` over the kept sector at `offset` once a read of it finds what this keeper
    // left there (see above); `request` (optional) is the command of the request `sector` holds,
    // whose answer the controller may leave. False, with nothing written, for a sector not kept,
    // one that cannot be read, or one another writer wrote (the disk is then left alone for the
    // run, and nothing more is written through this keeper); false also when the write fails.
    [[nodiscard]] bool WriteOver(int64_t offset, const uint8_t sector[512], const uint8_t* request = nullptr);
    // Whether a read before a write found another writer's data in the sector at `offset`.
    [[nodiscard]] bool Foreign(int64_t offset) const;

    // Gives every kept sector its content back and forgets it, as a compare-and-restore: only a
    // sector that still holds one of our own exchange's sectors is written (RestoreKeptSector in
    // mailbox_journal.h); one another writer wrote meanwhile keeps their data. True unless a
    // write-back failed (after its one retry); `retried` (optional) tells whether a write had to
    // be repeated.
    bool Restore(bool* retried = nullptr);

    // The configuration sent through this disk deletes the volume the disk is (named `volume`,
    // over the disks of `memberSerials`): when its sector can no longer be reached at the
    // write-back, the kept content went with the volume, and a member freed with it that shows
    // this operation's last request at the same place gets that content (JournalKeptSector).
    void VolumeDeleted(std::string volume = std::string(), std::vector<std::string> memberSerials = {})
    {
        volumeDeleted_ = true;
        deletedVolume_ = std::move(volume);
        deletedMembers_ = std::move(memberSerials);
    }

    // Sectors kept at most: the recorded mailbox and one found anew by a knocked recovery.
    static constexpr int kMaxSectors = 2;

private:
    struct KeptSector {
        int64_t offset = 0;
        uint8_t content[512] = {};
        std::string record;  // its journal record, empty without one
        // What this keeper wrote over it during the operation (a controller takes a knock or a
        // request without storing it, so the sector may still hold any earlier one): each
        // sector's digest, whether its write went down or not, and the commands of the requests
        // among them, whose answers the controller may leave.
        std::set<uint64_t> written;
        std::set<uint16_t> commands;
        bool foreign = false;  // another writer's data was found before a write
    };
    [[nodiscard]] KeptSector* Find(int64_t offset);
    // Whether `now` is what this keeper left in `sector` (see the class comment).
    [[nodiscard]] static bool LeftThere(const KeptSector& sector, const uint8_t now[512]);
    platform::Drive* handle_;
    MailboxKeeper* next_;
    KeptSector kept_[kMaxSectors];
    int count_ = 0;
    bool volumeDeleted_ = false;
    std::string deletedVolume_;
    std::vector<std::string> deletedMembers_;
    // What the system held the disk for at the operation's first keep.
    bool asked_ = false;
    platform::DiskUse use_;
    // Another writer's data was found before a write of this operation: nothing more is written.
    bool foreign_ = false;
};

