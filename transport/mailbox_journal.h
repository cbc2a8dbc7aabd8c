// The journal of kept mailbox sectors. A keeper writes the knock and request sectors over a
// disk's own mailbox sector and writes the kept content back when its operation ends; a process
// that dies in between (power cut, SIGKILL, the out-of-memory killer) would leave our sector on
// the disk for good. So before the first write over a sector the keeper records durably what the
// write-back needs (the disk's identity, the drive it was reached through, the byte offset and the
// 512 kept bytes, with a checksum), and drops the record once the kept content is back on the
// medium (the drive flushed after the write-back) and reads back equal. The first keep of a process goes through the journal first and writes back what a
// process before it left behind (ReplayMailboxJournal).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/drive.h"

// The files of the journal's folder, one step per call. The journal makes its durable writes of
// these steps (write a temporary file, sync it, rename it over the record's name, sync the
// folder), so a test can cut a process off between any two of them.
class MailboxJournalFiles {
public:
    virtual ~MailboxJournalFiles() = default;
    // Makes the folder when it is missing and checks it; false with the reason when it cannot
    // be used.
    [[nodiscard]] virtual bool Prepare(std::string* error) = 0;
    // The names of the folder's entries.
    [[nodiscard]] virtual bool List(std::vector<std::string>& names) = 0;
    // The whole file, when it is a regular file of at most `limit` bytes.
    [[nodiscard]] virtual bool Read(const std::string& name, std::vector<uint8_t>& bytes, size_t limit) = 0;
    // Creates or truncates `name` (readable and writable by its owner only) and writes `size`
    // bytes, without syncing.
    [[nodiscard]] virtual bool Write(const std::string& name, const uint8_t* data, size_t size) = 0;
    [[nodiscard]] virtual bool Sync(const std::string& name) = 0;
    [[nodiscard]] virtual bool Rename(const std::string& from, const std::string& to) = 0;
    [[nodiscard]] virtual bool Remove(const std::string& name) = 0;
    [[nodiscard]] virtual bool SyncFolder() = 0;
    // Holds `name` for this process until Unhold (or the process ends); false when another
    // process that is still running holds it. A scan holds its record file while it runs, so
    // another process going through the journal leaves it alone. A rename takes the hold along.
    [[nodiscard]] virtual bool Hold(const std::string& name)
    {
        (void)name;
        return true;
    }
    virtual void Unhold(const std::string& name) { (void)name; }
    // Where the journal is, for messages.
    [[nodiscard]] virtual std::string Where() const = 0;
    // Why the last step that failed failed ("No space left on device"), empty when not known.
    [[nodiscard]] virtual std::string LastError() const { return std::string(); }
};

// A journal in a folder of the file system. The folder is made with mode 0700 (its parents
// 0755) when missing; it is refused when it is a symbolic link or no folder, belongs to another
// user, its group or others may write it, or it is on a read-only file system.
[[nodiscard]] std::shared_ptr<MailboxJournalFiles> MakeFolderJournalFiles(const std::string& folder);
// A journal that lives as long as the object (the in-process emulator's disks live no longer).
[[nodiscard]] std::shared_ptr<MailboxJournalFiles> MakeMemoryJournalFiles();

// Where the journal lives by default: /var/lib/quillon/mailbox-journal for root, else
// <XDG state home>/quillon/mailbox-journal (~/.local/state/...); empty when there is no home.
[[nodiscard]] std::string DefaultMailboxJournalFolder();

// Installs the journal's files; nullptr goes back to the default folder.
void SetMailboxJournalFiles(std::shared_ptr<MailboxJournalFiles> files);
[[nodiscard]] std::shared_ptr<MailboxJournalFiles> CurrentMailboxJournalFiles();

// Called with every message of the journal besides standard error (the manager writes them to
// its event log). nullptr removes it.
struct MailboxJournalNote {
    enum class Kind {
        WrittenBack,     // a sector a cut-short scan left was given its kept content again
        Dropped,         // the sector holds other data now: record dropped, nothing written
        NotWrittenBack,  // the write-back failed: the record stays for the next start
        Damaged,         // a record that cannot be read or does not check: nothing written from it
        Unusable,        // the journal cannot be used or written: no mailbox sector is written
        Waiting,         // the record's disk is absent, renumbered or replaced (or the record is in
                         // another user's journal): nothing written, told once per start
        Twins,           // two present disks share the record's identity: nothing written, both named
        Refused,         // the system refused the write-back (e.g. active swap): told, then dropped
    };
    Kind kind = Kind::WrittenBack;
    int drive = -1;         // the drive number, -1 without one
    uint32_t lba = 0;
    std::string disk;       // the disk's model and serial as far as known
    std::string text;       // the whole message
};
using MailboxJournalReport = std::function<void(const MailboxJournalNote& note)>;
void SetMailboxJournalReport(MailboxJournalReport report);

// One record as it is kept in the journal.
struct MailboxJournalRecord {
    int32_t drive = -1;                  // 0 to 15
    int64_t byteOffset = 0;
    uint64_t sectors = 0;                // the capacity the IDENTIFY data gives, 0 without it
    uint8_t identity[60] = {};           // model and serial as the drive gives them
    uint8_t firmware[8] = {};
    uint8_t identityKind = 0;            // 1 IDENTIFY data (ATA byte order), 2 device descriptor
    uint8_t content[512] = {};
    // Not stored: the name the running system gives the disk now (/dev/sda), for messages.
    std::string device;
};
inline constexpr size_t kMailboxJournalRecordBytes = 620;
[[nodiscard]] std::array<uint8_t, kMailboxJournalRecordBytes> EncodeMailboxJournalRecord(const MailboxJournalRecord& r);
// False when the bytes are no record of ours (size, mark, checksum, a drive or offset out of range).
[[nodiscard]] bool DecodeMailboxJournalRecord(const uint8_t* bytes, size_t size, MailboxJournalRecord& r);
// The file name of a record: drive, disk identity and LBA, so records of different disks or
// sectors never take each other's place. A scan's file (MailboxJournalScan) holds several records
// one after the other and is named "scan-...".
[[nodiscard]] std::string MailboxJournalRecordName(const MailboxJournalRecord& r);

// Keeps the records of one scan together. Made before the scan's first knock, it reads the
// mailbox sector of every drive that may be written and records them all in one file of the
// journal (one file sync, one folder sync); the scan's keeps of those sectors then need no file
// steps of their own, and the file goes when the scan ends, after every write-back was flushed
// and read back. A keep whose sector changed since, or that the file does not hold, records
// itself in a file of its own as outside a scan; so does a sector whose write-back fails, so that
// it waits for the next start like any other. The file is held (MailboxJournalFiles::Hold) while
// the scan runs: another process going through the journal leaves it alone. Scans do not nest:
// one made inside another does nothing.
class MailboxJournalScan {
public:
    MailboxJournalScan();
    ~MailboxJournalScan();
    MailboxJournalScan(const MailboxJournalScan&) = delete;
    MailboxJournalScan& operator=(const MailboxJournalScan&) = delete;

    // For the journal: the entry a keep of `r` (with its content) may use, or -1.
    [[nodiscard]] int Covering(const MailboxJournalRecord& r) const;
    // The name a keeper holds for entry `index`.
    [[nodiscard]] std::string EntryName(int index) const;
    // The entry of a name EntryName gave, or -1.
    [[nodiscard]] int EntryOf(const std::string& name) const;
    [[nodiscard]] const MailboxJournalRecord& EntryRecord(int index) const
    {
        return entries_[static_cast<size_t>(index)].record;
    }
    // The entry's sector is written over (true) or has its kept content again (false).
    void SetOut(int index, bool out) { entries_[static_cast<size_t>(index)].out = out; }
    // Records the entry in a file of its own, for the next start; false when that cannot be done.
    [[nodiscard]] bool MoveOut(int index, std::string& name);

private:
    struct Entry {
        MailboxJournalRecord record;
        bool out = false;    // written over and not given back yet
        bool moved = false;  // recorded in a file of its own
    };
    bool active_ = false;
    std::string name_;  // the scan's file, empty without one
    std::vector<Entry> entries_;
};

// Goes through the journal once per process (per module state). A record belongs to a disk, not
// to a drive number: it is matched by the disk's identity (model, serial, firmware, capacity)
// across every drive present. When exactly one present disk is the record's disk and its sector
// still holds one of our own sectors (a knock sector, a request or an answer that checks out),
// the kept content is written back, flushed to the medium, read back and the record dropped; a
// sector that holds anything else has its record dropped and named; a write-back the system
// refuses (active swap) is named and then dropped. A record whose disk is absent (or renumbered
// under a drive that does not open, or replaced) waits, and so does one whose identity two
// present disks share (nothing is written to either); each is told once per start with what
// the user can do. Damaged records are named with their disk and sector as far as readable, set
// aside and never written from. Every keep calls it before it reads the sector it keeps, so the
// first keep of a process (which precedes its first knock) does the work; a process that keeps
// nothing never touches the journal. `open` is the handle the keep works through: its disk is
// read through it and never opened a second time.
void ReplayMailboxJournal(platform::Drive* open = nullptr);

// For MailboxKeeper. Records the kept content of the sector at `offset` of `handle` durably;
// `record` gets the record's name (empty for a handle that is no numbered drive, which no later
// process could reach again). False: nothing may be written over the sector (no usable journal,
// told once; a record of that disk's sector is still to be written back; or the sector holds one
// of our own sectors that this journal has no record of, which is never kept as the disk's
// content: the disk is left alone and named). When a record of the sector that waited (under
// this drive number or another) is written back first, `content` is read again.
[[nodiscard]] bool JournalKeptSector(platform::Drive* handle, int64_t offset, uint8_t content[512],
                                     std::string& record);
// How the write-back of one kept sector ended.
enum class KeptSectorRestore {
    WrittenBack,     // the kept content is on the medium again (flushed, read back equal)
    NothingToWrite,  // the sector holds the kept content: nothing of ours reached it
    Foreign,         // another writer wrote the sector: their data stays, nothing was written
    GoneWithVolume,  // the disk is a volume the configuration just deleted: its sector went with it
    NotWritten,      // not written back (or not confirmed stored): the record stays for the next start
};

// For MailboxKeeper: the compare-and-restore of one kept sector. The sector is read first (the
// disk's lock is held through `handle`); only when it still holds a sector of our own exchange (a
// knock, a request or the controller's answer) is the kept content written back (a failed write
// tried once more), flushed to the medium and read back, and then the record is dropped. A sector
// that holds the kept content needs nothing and its record goes without a word. Anything else was
// written by another writer while the exchange used the disk: nothing is written, their data
// stays, the record is dropped and that is said once (drive, model, serial). A write-back the
// system refuses is named and the record dropped; after `volumeDeleted` (the configuration sent
// through this disk deleted the volume it is), a disk that can no longer be read or written has
// its record dropped with a word; any other failure keeps the record for the next start.
// `retried` (optional) tells whether the write had to be repeated. `ours` (optional) tells what
// counts as our own exchange's sector (the keeper: what it left there itself); without it, any
// knock, request or answer (HoldsOurSector).
KeptSectorRestore RestoreKeptSector(platform::Drive* handle, int64_t offset, const uint8_t content[512],
                                    const std::string& record, bool volumeDeleted, bool* retried = nullptr,
                                    const std::function<bool(const uint8_t sector[512])>& ours = {});

// True for a sector that one of our exchanges leaves there: a knock sector, a request (our
// signature and its CRC after descrambling) or the controller's answer to one (its CRC).
[[nodiscard]] bool HoldsOurSector(const uint8_t sector[512]);
