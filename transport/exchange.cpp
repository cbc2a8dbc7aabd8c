#include "transport/exchange.h"

#include <cstring>
#include <optional>

#include "platform/clock.h"
#include "transport/codec.h"
#include "transport/disk_use.h"
#include "transport/internal/raw_exchange.h"
#include "transport/internal/raw_sector_io.h"
#include "transport/mailbox.h"
#include "transport/mailbox_journal.h"
#include "transport/module_state.h"
#include "transport/protocol_constants.h"
#include "transport/request.h"
#include "transport/sector_io.h"

namespace {

void ClearAnswer(void* answer, uint32_t answerSize)
{
    if (answer != nullptr && answerSize > 0)
        std::memset(answer, 0, answerSize);
}

// The keeper open for `handle`, or `own` opened for it when there is none.
MailboxKeeper& KeeperFor(platform::Drive* handle, std::optional<MailboxKeeper>& own)
{
    MailboxKeeper* keeper = MailboxKeeper::For(handle);
    return keeper != nullptr ? *keeper : own.emplace(handle);
}

// Writes `sector` over the mailbox sector at `offset`: through the keeper open for `handle`, which
// writes only over what it left there; without one (the raw primitives alone) as it stands.
bool WriteMailboxSector(platform::Drive* handle, int64_t offset, const uint8_t sector[512],
                        const uint8_t* request = nullptr)
{
    if (MailboxKeeper* keeper = MailboxKeeper::For(handle))
        return keeper->WriteOver(offset, sector, request);
    return WriteRawSector(handle, offset, sector, 512);
}

}  // namespace

bool WriteRequestSector(platform::Drive* handle, int64_t byteOffset, uint32_t tag, const uint8_t* command,
                        uint32_t length)
{
    alignas(4) uint8_t sector[512];
    BuildRequestSector(tag, sector, sizeof(sector), command, length);
    protocol::Scramble(sector, sector, sizeof(sector));
    return command != nullptr && length >= 2 && WriteMailboxSector(handle, byteOffset, sector, command);
}

bool ReadResponseSector(platform::Drive* handle, int64_t byteOffset, uint32_t tag, const uint8_t command[2],
                        void* answer, uint32_t answerSize)
{
    alignas(4) uint8_t sector[512];
    if (!ReadRawSector(handle, byteOffset, sector, sizeof(sector))) {
        ClearAnswer(answer, answerSize);
        return false;
    }
    protocol::Scramble(sector, sector, sizeof(sector));
    return CheckResponseSector(sector, tag, command, answer, answerSize);
}

uint32_t KnockSectorChecksum(const uint32_t* sector, uint32_t byteCount)
{
    if (sector == nullptr)
        return 0;
    return protocol::KnockChecksum(reinterpret_cast<const uint8_t*>(sector), byteCount);
}

void WriteKnockSector(platform::Drive* handle, int64_t byteOffset, uint8_t mode)
{
    alignas(4) uint8_t sector[512];
    protocol::BuildKnock(mode, sector);
    (void)WriteMailboxSector(handle, byteOffset, sector);
}

uint32_t AdvanceCommandTag()
{
    const uint32_t previous = g_transport.commandTag;
    g_transport.commandTag = previous >= 0x7FFFFFFFu ? 1u : previous + 1u;
    return previous;
}

MailboxKeeper::MailboxKeeper(platform::Drive* handle)
    : handle_(handle), next_(g_transport.mailboxKeepers)
{
    g_transport.mailboxKeepers = this;
}

MailboxKeeper::~MailboxKeeper()
{
    (void)Restore();
    for (MailboxKeeper** link = &g_transport.mailboxKeepers; *link != nullptr; link = &(*link)->next_) {
        if (*link == this) {
            *link = next_;
            break;
        }
    }
}

MailboxKeeper* MailboxKeeper::For(platform::Drive* handle)
{
    for (MailboxKeeper* keeper = g_transport.mailboxKeepers; keeper != nullptr; keeper = keeper->next_) {
        if (keeper->handle_ == handle)
            return keeper;
    }
    return nullptr;
}

bool MailboxKeeper::Kept(int64_t offset) const
{
    for (int i = 0; i < count_; ++i) {
        if (kept_[i].offset == offset)
            return true;
    }
    return false;
}

MailboxKeeper::KeptSector* MailboxKeeper::Find(int64_t offset)
{
    for (int i = 0; i < count_; ++i) {
        if (kept_[i].offset == offset)
            return &kept_[i];
    }
    return nullptr;
}

bool MailboxKeeper::Foreign(int64_t offset) const
{
    for (int i = 0; i < count_; ++i) {
        if (kept_[i].offset == offset)
            return kept_[i].foreign;
    }
    return false;
}

namespace {

// A digest of a sector this keeper wrote (FNV-1a, 64 bits): another writer's data matches one
// only by chance.
uint64_t SectorDigest(const uint8_t sector[512])
{
    uint64_t hash = 0xCBF29CE484222325ull;
    for (size_t i = 0; i < 512; ++i)
        hash = (hash ^ sector[i]) * 0x100000001B3ull;
    return hash;
}

}  // namespace

bool MailboxKeeper::LeftThere(const KeptSector& sector, const uint8_t now[512])
{
    if (std::memcmp(now, sector.content, sizeof(sector.content)) == 0)
        return true;
    if (sector.written.count(SectorDigest(now)) != 0)
        return true;
    if (sector.commands.empty())
        return false;
    // The controller's answer to one of the requests: its CRC after descrambling, naming that
    // request's command (an answer with another tag is still the controller's own).
    alignas(4) uint8_t plain[512];
    protocol::Scramble(now, plain, sizeof(plain));
    return protocol::LoadLe32(plain + protocol::kCrcOffset) == protocol::WordsCrc(plain, protocol::kCrcWordCount)
        && sector.commands.count(static_cast<uint16_t>(plain[9] << 8 | plain[10])) != 0;
}

bool MailboxKeeper::WriteOver(int64_t offset, const uint8_t sector[512], const uint8_t* request)
{
    KeptSector* kept = Find(offset);
    if (kept == nullptr || foreign_)
        return false;
    uint8_t now[512];
    if (!ReadRawSector(handle_, offset, now, sizeof(now)) && !ReadRawSector(handle_, offset, now, sizeof(now)))
        return false;  // no sight of what is there: nothing is written over it
    if (!LeftThere(*kept, now)) {
        // Another writer's data, by whatever path it came: it stays, and so does the disk's.
        kept->foreign = true;
        foreign_ = true;
        LeaveWrittenDiskAlone(handle_, offset);
        return false;
    }
    // Noted before the write: one that fails may still have reached the medium.
    kept->written.insert(SectorDigest(sector));
    if (request != nullptr)
        kept->commands.insert(static_cast<uint16_t>(request[0] << 8 | request[1]));
    return WriteRawSector(handle_, offset, sector, 512);
}

bool MailboxKeeper::Keep(int64_t offset)
{
    if (Kept(offset))
        return true;
    if (count_ >= kMaxSectors)
        return false;
    // A disk the running system holds is written only where none of its data can be. The kernel
    // is asked once an operation, before its first write.
    if (!asked_) {
        if (LeftAloneForTheRun(handle_))
            return false;
        use_ = handle_->SystemUse();
        asked_ = true;
    }
    if (!MayWriteMailboxSector(handle_, offset, use_))
        return false;
    // What a process before this one left on the disks goes back before anything is read to be
    // kept (the first keep of a process precedes its first knock).
    ReplayMailboxJournal(handle_);
    KeptSector& sector = kept_[count_];
    if (!ReadRawSector(handle_, offset, sector.content, sizeof(sector.content)))
        return false;
    if (!JournalKeptSector(handle_, offset, sector.content, sector.record))
        return false;
    sector.offset = offset;
    sector.written.clear();
    sector.commands.clear();
    sector.foreign = false;
    ++count_;
    return true;
}

bool MailboxKeeper::Restore(bool* retried)
{
    bool all = true;
    bool again = false;
    const int64_t first = count_ > 0 ? kept_[0].offset : -1;
    // The last kept first: a sector found anew by a recovery was reached after the first one.
    while (count_ > 0) {
        KeptSector& sector = kept_[--count_];
        bool repeated = false;
        // Put back only over what this keeper left there; a sector another writer was found in
        // before a write gets nothing.
        const KeptSectorRestore outcome = RestoreKeptSector(
            handle_, sector.offset, sector.content, sector.record, volumeDeleted_, &repeated,
            [&sector](const uint8_t now[512]) { return !sector.foreign && LeftThere(sector, now); });
        if (outcome == KeptSectorRestore::GoneWithVolume && !deletedMembers_.empty()) {
            TRANSPORT_STATE::DeletedVolumeSector gone;
            gone.volume = deletedVolume_;
            gone.memberSerials = deletedMembers_;
            gone.offset = sector.offset;
            std::memcpy(gone.kept.data(), sector.content, sizeof(sector.content));
            g_transport.deletedVolumeSectors.push_back(std::move(gone));
        }
        // Another program wrote the sector meanwhile: it uses the disk, whatever a look at the
        // kernel shows of it (one that opens, writes and closes each time shows nothing).
        if (outcome == KeptSectorRestore::Foreign)
            LeaveWrittenDiskAlone(handle_, sector.offset);
        sector.record.clear();
        again = again || repeated;
        all = outcome != KeptSectorRestore::NotWritten && all;
    }
    if (retried != nullptr)
        *retried = again;
    // Asked again once the sector is back: a program that opened the disk for writing meanwhile
    // is told (the next operation leaves the disk alone while it stays).
    if (asked_ && first >= 0 && !volumeDeleted_) {
        const int drive = platform::PhysicalDriveNumber(handle_);
        if (g_transport.journalScan != nullptr && drive >= 0)
            g_transport.pendingWriterChecks.push_back({drive, first, use_});  // asked when the scan ends
        else
            TellWritersThatCame(handle_, first, use_, handle_->SystemUseAfterWrites());
    }
    asked_ = false;
    foreign_ = false;
    return all;
}

bool ExchangeCommand(platform::Drive* handle, int64_t byteOffset, uint32_t tag, const uint8_t* command,
                     uint32_t length, void* answer, uint32_t answerSize)
{
    if (handle == nullptr || command == nullptr || length < 2)
        return false;
    (void)AdvanceCommandTag();
    std::optional<MailboxKeeper> own;
    if (!KeeperFor(handle, own).Keep(byteOffset)) {
        ClearAnswer(answer, answerSize);
        return false;
    }
    const bool writeOnly = command[0] == 3 && command[1] == 4;
    for (int attempt = 0; attempt < kExchangeTries; ++attempt) {
        if (!WriteRequestSector(handle, byteOffset, tag, command, length)) {
            ClearAnswer(answer, answerSize);
            return false;
        }
        if (writeOnly)
            return true;
        if (ReadResponseSector(handle, byteOffset, tag, command, answer, answerSize))
            return true;
        platform::SleepMs(kExchangeRetryPauseMs);
    }
    return false;
}

void SendKnockSequence(platform::Drive* handle, int64_t byteOffset)
{
    const MailboxKeeper* keeper = MailboxKeeper::For(handle);
    for (uint8_t mode : protocol::kKnockSequence) {
        if (keeper != nullptr && keeper->Foreign(byteOffset))
            return;  // another writer's data is there: nothing more goes over it
        WriteKnockSector(handle, byteOffset, mode);
    }
}

bool KnockedExchange(platform::Drive* handle, const KnockedExchanges& exchanges, KnockedExchangeResult* result)
{
    KnockedExchangeResult local;
    KnockedExchangeResult& r = result != nullptr ? *result : local;
    r = KnockedExchangeResult{};
    if (handle == nullptr)
        return false;
    r.mailboxLba = FindMailboxSector(handle);
    const int64_t offset = MailboxByteOffset(static_cast<uint32_t>(r.mailboxLba));
    g_transport.mailboxOffset = offset;

    std::optional<MailboxKeeper> own;
    MailboxKeeper& keeper = KeeperFor(handle, own);
    if (!keeper.Keep(offset))
        return false;
    r.sectorSaved = true;

    SendKnockSequence(handle, offset);
    const bool ok = !keeper.Foreign(offset) && (exchanges ? exchanges(handle, offset) : true);
    if (own.has_value())
        r.restored = own->Restore(&r.restoreRetried);
    else
        r.restoreDeferred = true;
    return ok;
}
