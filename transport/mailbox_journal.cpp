#include "transport/mailbox_journal.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "platform/fd_io.h"
#include "transport/disk_use.h"
#include "transport/internal/raw_sector_io.h"
#include "transport/mailbox.h"
#include "transport/codec.h"
#include "transport/module_state.h"
#include "transport/sector_io.h"

namespace {

// ---- Files of a folder ----------------------------------------------------------------------

std::string ErrnoText(int error) { return std::strerror(error); }

class FolderJournalFiles final : public MailboxJournalFiles {
public:
    explicit FolderJournalFiles(std::string folder) : folder_(std::move(folder)) {}
    ~FolderJournalFiles() override
    {
        for (const auto& held : held_)
            ::close(held.second);
        if (dir_ >= 0)
            ::close(dir_);
    }
    FolderJournalFiles(const FolderJournalFiles&) = delete;
    FolderJournalFiles& operator=(const FolderJournalFiles&) = delete;

    bool Prepare(std::string* error) override
    {
        if (dir_ >= 0)
            return true;
        std::string reason;
        dir_ = OpenFolder(reason);
        if (dir_ < 0 && error != nullptr)
            *error = reason;
        return dir_ >= 0;
    }
    bool List(std::vector<std::string>& names) override
    {
        names.clear();
        const int fd = dir_ < 0 ? -1 : ::dup(dir_);
        if (fd < 0)
            return false;
        DIR* dir = ::fdopendir(fd);
        if (dir == nullptr) {
            ::close(fd);
            return false;
        }
        ::rewinddir(dir);
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        ::closedir(dir);
        return true;
    }
    bool Read(const std::string& name, std::vector<uint8_t>& bytes, size_t limit) override
    {
        bytes.clear();
        if (dir_ < 0)
            return false;
        const int fd = ::openat(dir_, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0)
            return false;
        struct stat st {};
        bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0
            && static_cast<uint64_t>(st.st_size) <= limit;
        if (ok) {
            bytes.resize(static_cast<size_t>(st.st_size));
            ok = bytes.empty() || platform::ReadFully(fd, bytes.data(), bytes.size());
        }
        ::close(fd);
        return ok;
    }
    bool Write(const std::string& name, const uint8_t* data, size_t size) override
    {
        if (dir_ < 0)
            return false;
        const int fd = ::openat(dir_, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY,
                                0600);
        if (fd < 0)
            return Failed();
        bool ok = platform::WriteFully(fd, data, size);
        if (!ok)
            (void)Failed();
        if (::close(fd) != 0 && ok)
            ok = Failed();
        return ok;
    }
    bool Sync(const std::string& name) override
    {
        if (dir_ < 0)
            return false;
        const int fd = ::openat(dir_, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0)
            return Failed();
        const bool ok = ::fsync(fd) == 0 || Failed();
        ::close(fd);
        return ok;
    }
    bool Rename(const std::string& from, const std::string& to) override
    {
        if (dir_ < 0 || (::renameat(dir_, from.c_str(), dir_, to.c_str()) != 0 && !Failed()))
            return false;
        // The lock is the file's (its open file description's), so it went along.
        if (const auto held = held_.find(from); held != held_.end()) {
            const int fd = held->second;
            held_.erase(held);
            Unhold(to);
            held_[to] = fd;
        }
        return true;
    }
    bool Remove(const std::string& name) override
    {
        return dir_ >= 0 && (::unlinkat(dir_, name.c_str(), 0) == 0 || errno == ENOENT);
    }
    bool SyncFolder() override { return dir_ >= 0 && (::fsync(dir_) == 0 || Failed()); }
    bool Hold(const std::string& name) override
    {
        if (dir_ < 0)
            return false;
        if (held_.count(name) != 0)
            return true;
        const int fd = ::openat(dir_, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0)
            return false;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            return false;
        }
        held_[name] = fd;
        return true;
    }
    void Unhold(const std::string& name) override
    {
        if (const auto held = held_.find(name); held != held_.end()) {
            ::close(held->second);
            held_.erase(held);
        }
    }
    std::string Where() const override { return folder_; }
    std::string LastError() const override { return lastError_; }

private:
    // Keeps why the step failed (errno) for the message; false.
    bool Failed()
    {
        lastError_ = ErrnoText(errno);
        return false;
    }

    // Makes the missing folders of the path (the journal's own with 0700), then opens the
    // journal's folder without following a link and checks who may write it.
    int OpenFolder(std::string& reason) const
    {
        if (folder_.empty() || folder_[0] != '/') {
            reason = "no folder for the journal (no home folder)";
            return -1;
        }
        for (size_t at = folder_.find('/', 1); at != std::string::npos; at = folder_.find('/', at + 1)) {
            const std::string parent = folder_.substr(0, at);
            if (::mkdir(parent.c_str(), 0755) != 0 && errno != EEXIST) {
                reason = parent + ": " + ErrnoText(errno);
                return -1;
            }
        }
        if (::mkdir(folder_.c_str(), 0700) == 0) {
            // Whatever the umask: only the owner.
            (void)::chmod(folder_.c_str(), 0700);
        } else if (errno != EEXIST) {
            reason = ErrnoText(errno);
            return -1;
        }
        const int fd = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            const int error = errno;
            struct stat st {};
            if (::lstat(folder_.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
                reason = "it is a symbolic link";
            else if (error == ENOTDIR)
                reason = "it is no folder";
            else
                reason = ErrnoText(error);
            return -1;
        }
        struct stat st {};
        if (::fstat(fd, &st) != 0) {
            reason = ErrnoText(errno);
        } else if (st.st_uid != ::geteuid()) {
            reason = "it belongs to another user";
        } else if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
            reason = "others may write it";
        } else if (struct statvfs vfs {}; ::fstatvfs(fd, &vfs) == 0 && (vfs.f_flag & ST_RDONLY) != 0) {
            reason = "it is on a read-only file system";
        } else {
            return fd;
        }
        ::close(fd);
        return -1;
    }

    std::string folder_;
    int dir_ = -1;
    std::string lastError_;
    std::map<std::string, int> held_;  // files held (flock) by this process, by name
};

class MemoryJournalFiles final : public MailboxJournalFiles {
public:
    bool Prepare(std::string*) override { return true; }
    bool List(std::vector<std::string>& names) override
    {
        names.clear();
        for (const auto& entry : files_)
            names.push_back(entry.first);
        return true;
    }
    bool Read(const std::string& name, std::vector<uint8_t>& bytes, size_t limit) override
    {
        const auto found = files_.find(name);
        if (found == files_.end() || found->second.size() > limit)
            return false;
        bytes = found->second;
        return true;
    }
    bool Write(const std::string& name, const uint8_t* data, size_t size) override
    {
        files_[name].assign(data, data + size);
        return true;
    }
    bool Sync(const std::string& name) override { return files_.count(name) != 0; }
    bool Rename(const std::string& from, const std::string& to) override
    {
        const auto found = files_.find(from);
        if (found == files_.end())
            return false;
        std::vector<uint8_t> bytes = std::move(found->second);
        files_.erase(found);
        files_[to] = std::move(bytes);
        return true;
    }
    bool Remove(const std::string& name) override
    {
        files_.erase(name);
        return true;
    }
    bool SyncFolder() override { return true; }
    std::string Where() const override { return "(in memory)"; }

private:
    std::map<std::string, std::vector<uint8_t>> files_;
};

// What is installed. Made on first use and never destroyed: an object that removes its report
// hook from its destructor (the model, a global) may go after every static of this file.
struct Seam {
    std::mutex lock;
    std::shared_ptr<MailboxJournalFiles> files;
    std::shared_ptr<MailboxJournalFiles> defaultFiles;
    MailboxJournalReport report;
};
Seam& TheSeam()
{
    static Seam* const seam = new Seam;
    return *seam;
}

// ---- Records --------------------------------------------------------------------------------

constexpr char kRecordMark[8] = {'Q', 'M', 'B', 'X', 'J', 'R', 'N', '1'};
constexpr size_t kChecksumOffset = kMailboxJournalRecordBytes - 4;
constexpr char kRecordSuffix[] = ".rec";
constexpr char kTemporarySuffix[] = ".tmp";
constexpr char kDamagedSuffix[] = ".damaged";
constexpr char kScanPrefix[] = "scan-";
// A scan's file holds one record per drive at most.
constexpr size_t kScanFileLimit = kMailboxJournalRecordBytes * platform::kMaxPhysicalDrives;

bool EndsWith(const std::string& text, const char* tail)
{
    const size_t n = std::strlen(tail);
    return text.size() >= n && text.compare(text.size() - n, n, tail) == 0;
}

void StoreLe64(uint8_t* p, uint64_t v)
{
    protocol::StoreLe32(p, static_cast<uint32_t>(v));
    protocol::StoreLe32(p + 4, static_cast<uint32_t>(v >> 32));
}

uint64_t LoadLe64(const uint8_t* p)
{
    return protocol::LoadLe32(p) | (static_cast<uint64_t>(protocol::LoadLe32(p + 4)) << 32);
}

uint64_t IdentityHash(const MailboxJournalRecord& r)
{
    uint64_t hash = 14695981039346656037ull;
    auto feed = [&hash](const uint8_t* bytes, size_t size) {
        for (size_t i = 0; i < size; ++i) {
            hash ^= bytes[i];
            hash *= 1099511628211ull;
        }
    };
    uint8_t sectors[8];
    StoreLe64(sectors, r.sectors);
    feed(r.identity, sizeof(r.identity));
    feed(r.firmware, sizeof(r.firmware));
    feed(sectors, sizeof(sectors));
    feed(&r.identityKind, 1);
    return hash;
}

// ---- The disk's identity --------------------------------------------------------------------

// What the drive says of itself: model, serial, firmware and capacity from the IDENTIFY data, or
// the device descriptor's texts. Neither answering leaves the identity zero (so it matches only
// a drive that answers neither at that number).
void ReadDiskIdentity(platform::Drive* handle, MailboxJournalRecord& r)
{
    std::memset(r.identity, 0, sizeof(r.identity));
    std::memset(r.firmware, 0, sizeof(r.firmware));
    r.sectors = 0;
    r.identityKind = 0;
    uint8_t data[512] = {};
    if (handle->AtaIdentify(data)) {
        std::memcpy(r.identity, data + 54, 40);
        std::memcpy(r.identity + 40, data + 20, 20);
        std::memcpy(r.firmware, data + 46, 8);
        const uint64_t lba48 = LoadLe64(data + 200);
        r.sectors = lba48 != 0 ? lba48 : protocol::LoadLe32(data + 120);
        r.identityKind = 1;
        return;
    }
    platform::StorageDescriptor descriptor;
    if (!handle->QueryStorageDescriptor(descriptor))
        return;
    const std::string model = descriptor.vendor + " " + descriptor.product;
    std::memcpy(r.identity, model.data(), std::min<size_t>(model.size(), 40));
    std::memcpy(r.identity + 40, descriptor.serial.data(), std::min<size_t>(descriptor.serial.size(), 20));
    std::memcpy(r.firmware, descriptor.revision.data(), std::min<size_t>(descriptor.revision.size(), 8));
    r.identityKind = 2;
}

bool SameDisk(const MailboxJournalRecord& a, const MailboxJournalRecord& b)
{
    return a.identityKind == b.identityKind && a.sectors == b.sectors
        && std::memcmp(a.identity, b.identity, sizeof(a.identity)) == 0
        && std::memcmp(a.firmware, b.firmware, sizeof(a.firmware)) == 0;
}

// Printable text of a drive's field (ATA byte pairs swapped for IDENTIFY data), trimmed.
std::string FieldText(const uint8_t* bytes, size_t size, bool ataOrder)
{
    std::string text;
    for (size_t i = 0; i < size; ++i) {
        const uint8_t c = bytes[ataOrder ? (i ^ 1) : i];
        if (c == 0)
            break;
        text.push_back(c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?');
    }
    const size_t first = text.find_first_not_of(' ');
    const size_t last = text.find_last_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

std::string DiskText(const MailboxJournalRecord& r)
{
    const bool ata = r.identityKind == 1;
    const std::string model = FieldText(r.identity, 40, ata);
    const std::string serial = FieldText(r.identity + 40, 20, ata);
    return (model.empty() ? std::string("no model") : model) + ", serial " + (serial.empty() ? "none" : serial);
}

// The disk's serial number as its identity gives it, trimmed.
std::string DiskSerialOf(const MailboxJournalRecord& r)
{
    return FieldText(r.identity + 40, 20, r.identityKind == 1);
}

// A serial number as a controller record carries it (a NUL-ended field), trimmed.
std::string TrimmedSerial(const std::string& text)
{
    const size_t first = text.find_first_not_of(' ');
    const size_t last = text.find_last_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

// "sector 39 of drive 0 (/dev/sda, MODEL, serial S)": the disk as the running system names it,
// when it is present to be asked.
std::string SectorText(const MailboxJournalRecord& r)
{
    return "sector " + std::to_string(r.byteOffset / 512) + " of drive " + std::to_string(r.drive) + " ("
        + (r.device.empty() ? std::string() : r.device + ", ") + DiskText(r) + ")";
}

// ---- Messages -------------------------------------------------------------------------------

// Standard error and the report hook (the manager's event log).
void TellNote(const MailboxJournalNote& note)
{
    std::fprintf(stderr, "Quillon: %s\n", note.text.c_str());
    MailboxJournalReport report;
    {
        std::lock_guard<std::mutex> guard(TheSeam().lock);
        report = TheSeam().report;
    }
    if (report)
        report(note);
}

void Tell(MailboxJournalNote::Kind kind, const MailboxJournalRecord* r, const std::string& text)
{
    MailboxJournalNote note;
    note.kind = kind;
    note.text = text;
    if (r != nullptr) {
        note.drive = r->drive;
        note.lba = static_cast<uint32_t>(r->byteOffset / 512);
        note.disk = DiskText(*r);
    }
    TellNote(note);
}

// ---- Going through the journal ---------------------------------------------------------------

bool IsHeld(const std::string& name)
{
    const auto& held = g_transport.journalHeld;
    return std::find(held.begin(), held.end(), name) != held.end();
}

void Hold(const std::string& name)
{
    if (!IsHeld(name))
        g_transport.journalHeld.push_back(name);
}

void Release(const std::string& name)
{
    auto& held = g_transport.journalHeld;
    held.erase(std::remove(held.begin(), held.end(), name), held.end());
    auto& own = g_transport.journalHeldOwn;
    own.erase(std::remove(own.begin(), own.end(), name), own.end());
}

// A record that stays because this process's own write-back of it failed.
void HoldOwn(const std::string& name)
{
    Hold(name);
    if (std::find(g_transport.journalHeldOwn.begin(), g_transport.journalHeldOwn.end(), name)
        == g_transport.journalHeldOwn.end())
        g_transport.journalHeldOwn.push_back(name);
}

// How a message about a record begins: a record a process left that is gone, or one of this
// process whose write-back failed before.
std::string RecordLead(const std::string& name)
{
    const auto& own = g_transport.journalHeldOwn;
    return std::find(own.begin(), own.end(), name) != own.end() ? "an earlier write-back of this run failed"
                                                                 : "a scan was cut short";
}

// True the first time `key` is asked for since the start (what waits is told once per start).
bool FirstTime(const std::string& key)
{
    auto& told = g_transport.journalTold;
    if (std::find(told.begin(), told.end(), key) != told.end())
        return false;
    told.push_back(key);
    return true;
}

// Said once per start: the journal cannot be `what` (used, written), so nothing is written over
// a mailbox sector; `reason`, when known, is why.
void TellUnusable(const MailboxJournalFiles& files, const char* what, const std::string& reason)
{
    if (!FirstTime("unusable"))
        return;
    Tell(MailboxJournalNote::Kind::Unusable, nullptr,
         "the mailbox journal " + files.Where() + " cannot be " + what
             + (reason.empty() ? std::string() : " (" + reason + ")")
             + "; no mailbox sector is written, so no controller is found");
}

// A record's name without its drive number: the disk's identity and the LBA, which stay the
// same when the disk comes back under another number.
std::string NameTail(const std::string& name)
{
    const size_t dash = name.find('-');
    return dash == std::string::npos ? name : name.substr(dash + 1);
}

// The folder is not synced after the removal: a record that outlives its drop (a crash right
// after it) finds its sector holding the kept content at the next start and goes without a word.
bool Drop(MailboxJournalFiles& files, const std::string& name)
{
    Release(name);
    if (MailboxJournalScan* scan = g_transport.journalScan) {
        const int entry = scan->EntryOf(name);
        if (entry >= 0) {
            scan->SetOut(entry, false);  // the scan's file goes when the scan ends
            return true;
        }
    }
    return files.Remove(name);
}

// The record a keeper holds under `name` (an entry of the scan's file, or a file of its own),
// its content and the system's name of the disk left as they are; false when it cannot be read.
bool RecordNamed(MailboxJournalFiles& files, const std::string& name, MailboxJournalRecord& r)
{
    MailboxJournalRecord found;
    if (const MailboxJournalScan* scan = g_transport.journalScan; scan != nullptr && scan->EntryOf(name) >= 0) {
        found = scan->EntryRecord(scan->EntryOf(name));
    } else {
        std::vector<uint8_t> bytes;
        if (!files.Read(name, bytes, kMailboxJournalRecordBytes)
            || !DecodeMailboxJournalRecord(bytes.data(), bytes.size(), found))
            return false;
    }
    r.drive = found.drive;
    r.sectors = found.sectors;
    std::memcpy(r.identity, found.identity, sizeof(r.identity));
    std::memcpy(r.firmware, found.firmware, sizeof(r.firmware));
    r.identityKind = found.identityKind;
    return true;
}

// Writes a record file durably under `name`: a temporary file, synced, renamed over the name,
// and (with `syncFolder`) the folder synced. False, with neither file left and `reason` set,
// when a step fails.
bool WriteRecordFile(MailboxJournalFiles& files, const std::string& name, const uint8_t* bytes, size_t size,
                     bool syncFolder, std::string& reason)
{
    const std::string temporary = name + kTemporarySuffix;
    bool renamed = false;
    if (!files.Write(temporary, bytes, size) || !files.Sync(temporary) || !(renamed = files.Rename(temporary, name))
        || (syncFolder && !files.SyncFolder())) {
        reason = files.LastError();
        (void)files.Remove(renamed ? name : temporary);
        return false;
    }
    return true;
}

// A record that stays for the next start because this process's write-back of it failed; an
// entry of a scan's file is moved to a file of its own, so that it waits like any other.
void KeepForNextStart(const std::string& name)
{
    if (MailboxJournalScan* scan = g_transport.journalScan) {
        const int entry = scan->EntryOf(name);
        if (entry >= 0) {
            std::string own;
            if (scan->MoveOut(entry, own))
                HoldOwn(own);
            return;  // else the scan's file stays for the next start
        }
    }
    HoldOwn(name);
}

// The record a keep of `offset` on `handle` makes (without content), for messages.
MailboxJournalRecord RecordOf(platform::Drive* handle, int64_t offset)
{
    MailboxJournalRecord r;
    r.drive = platform::PhysicalDriveNumber(handle);
    r.byteOffset = offset;
    r.device = handle->SystemName();
    ReadDiskIdentity(handle, r);
    return r;
}

enum class WriteBackResult {
    Done,        // written, flushed to the medium and read back equal
    Failed,      // not written (after one retry), or it does not read back equal
    Refused,     // the running system refused the write (the disk is its own now, e.g. swap)
    NotDurable,  // written, but the drive's cache flush failed
};

// Writes the kept content back, has the drive put it on its medium, and reads it back.
WriteBackResult WriteBack(platform::Drive* handle, int64_t offset, const uint8_t content[512])
{
    bool written = WriteRawSector(handle, offset, content, 512);
    if (!written && !handle->WriteRefused())
        written = WriteRawSector(handle, offset, content, 512);
    if (!written)
        return handle->WriteRefused() ? WriteBackResult::Refused : WriteBackResult::Failed;
    if (!handle->Flush())
        return WriteBackResult::NotDurable;
    uint8_t again[512];
    return ReadRawSector(handle, offset, again, sizeof(again)) && std::memcmp(again, content, 512) == 0
        ? WriteBackResult::Done
        : WriteBackResult::Failed;
}

// The drives present and what their disks say of themselves, read once per pass through the
// journal. `open` is a handle open already (its disk's lock is held through it): that disk is
// read through it, never opened a second time.
class PresentDisks {
public:
    explicit PresentDisks(platform::Drive* open) : open_(open) {}
    [[nodiscard]] platform::Drive* Open() const { return open_; }
    // The drives whose disk is the record's disk. A disk that tells nothing of itself is known
    // only by the drive it was recorded at.
    [[nodiscard]] std::vector<int> Matching(const MailboxJournalRecord& r)
    {
        if (!read_)
            Read();
        std::vector<int> drives;
        for (const auto& [drive, identity] : disks_) {
            if (SameDisk(r, identity) && (r.identityKind != 0 || drive == r.drive))
                drives.push_back(drive);
        }
        return drives;
    }

private:
    void Read()
    {
        read_ = true;
        const int openNumber = open_ != nullptr ? platform::PhysicalDriveNumber(open_) : -1;
        for (int number = 0; number < platform::kMaxPhysicalDrives; ++number) {
            MailboxJournalRecord identity;
            if (number == openNumber) {
                ReadDiskIdentity(open_, identity);
            } else {
                DriveByNumber drive(number);
                if (drive.Get() == nullptr)
                    continue;
                ReadDiskIdentity(drive.Get(), identity);
            }
            disks_.emplace_back(number, identity);
        }
    }

    platform::Drive* open_;
    bool read_ = false;
    std::vector<std::pair<int, MailboxJournalRecord>> disks_;
};

// What a record that does not check still tells of itself: its drive, LBA and disk when its
// bytes are of the right size and mark, else the drive and LBA of its name; false for neither.
bool ReadableParts(const std::string& name, const std::vector<uint8_t>& bytes, MailboxJournalRecord& r, bool& disk)
{
    disk = false;
    // A scan's file tells of its first record.
    if (bytes.size() >= kMailboxJournalRecordBytes && bytes.size() % kMailboxJournalRecordBytes == 0
        && std::memcmp(bytes.data(), kRecordMark, sizeof(kRecordMark)) == 0) {
        const uint32_t drive = protocol::LoadLe32(bytes.data() + 8);
        const int64_t offset = static_cast<int64_t>(LoadLe64(bytes.data() + 16));
        if (drive < static_cast<uint32_t>(platform::kMaxPhysicalDrives) && offset >= kFirstWritableByte
            && offset % 512 == 0 && offset / 512 <= UINT32_MAX && bytes[100] <= 2) {
            r.drive = static_cast<int32_t>(drive);
            r.byteOffset = offset;
            std::memcpy(r.identity, bytes.data() + 32, sizeof(r.identity));
            r.identityKind = bytes[100];
            disk = true;
            return true;
        }
    }
    int drive = -1;
    unsigned long long hash = 0;
    long long lba = -1;
    char tail[8] = {};
    if (std::sscanf(name.c_str(), "drive%2d-%16llx-lba%lld%7s", &drive, &hash, &lba, tail) == 4
        && std::strcmp(tail, kRecordSuffix) == 0 && drive >= 0 && drive < platform::kMaxPhysicalDrives
        && lba * 512 >= kFirstWritableByte && lba <= UINT32_MAX) {
        r.drive = drive;
        r.byteOffset = lba * 512;
        return true;
    }
    return false;
}

// A record that cannot be read or does not check is set aside and named, with its disk and
// sector as far as they can be read; nothing is ever written from it.
void SetAsideDamaged(MailboxJournalFiles& files, const std::string& name, const std::vector<uint8_t>& bytes)
{
    Release(name);
    const std::string aside = name + kDamagedSuffix;
    const bool setAside = files.Rename(name, aside) && files.SyncFolder();
    const std::string kept = files.Where() + "/" + (setAside ? aside : name);
    std::string text = "the mailbox journal record " + files.Where() + "/" + name
        + " is damaged or cannot be read; nothing is written from it" + (setAside ? " (kept as " + aside + ")" : "");
    MailboxJournalRecord r;
    bool disk = false;
    const bool known = ReadableParts(name, bytes, r, disk);
    if (known) {
        // The disk by its model and serial number: which name the system gives it now cannot be
        // told from a record that cannot be read.
        text += ". It kept sector " + std::to_string(r.byteOffset / 512) + " of drive " + std::to_string(r.drive)
            + (disk ? " (" + DiskText(r) + ")" : std::string());
    } else {
        text += ". Which disk it kept cannot be read from it";
    }
    text += ", which may still hold a sector of this manager's exchange in place of the disk's own content: check "
            "that sector with the disk's own tools (a partition table or file system check) and mend it from a "
            "backup when it is damaged, then remove "
        + kept;
    MailboxJournalNote note;
    note.kind = MailboxJournalNote::Kind::Damaged;
    if (known) {
        note.drive = r.drive;
        note.lba = static_cast<uint32_t>(r.byteOffset / 512);
        if (disk)
            note.disk = DiskText(r);
    }
    note.text = text;
    TellNote(note);
}

void ReplayRecord(MailboxJournalFiles& files, const std::string& name, PresentDisks& disks)
{
    std::vector<uint8_t> bytes;
    MailboxJournalRecord r;
    const bool read = files.Read(name, bytes, kMailboxJournalRecordBytes);
    if (!read || !DecodeMailboxJournalRecord(bytes.data(), bytes.size(), r) || MailboxJournalRecordName(r) != name) {
        SetAsideDamaged(files, name, read ? bytes : std::vector<uint8_t>());
        return;
    }
    const std::string path = files.Where() + "/" + name;
    const std::vector<int> drives = disks.Matching(r);
    if (drives.empty()) {
        Hold(name);  // the disk is absent, or another disk is where it was: nothing is written
        if (FirstTime("waiting " + name)) {
            Tell(MailboxJournalNote::Kind::Waiting, &r,
                 "a scan was cut short and the kept content of " + SectorText(r)
                     + " waits: no disk present is that disk (it is absent, was renumbered under a drive that does "
                       "not open, or was replaced), so nothing is written. Connect the disk again and start the "
                       "manager; when the disk was replaced or that sector written anew, remove "
                     + path);
        }
        return;
    }
    if (drives.size() > 1) {
        Hold(name);  // which of the two it belongs to cannot be told
        if (FirstTime("twins " + name)) {
            std::string list;
            for (size_t i = 0; i < drives.size(); ++i)
                list += (i == 0 ? "" : i + 1 == drives.size() ? " and " : ", ") + std::to_string(drives[i]);
            MailboxJournalRecord first = r;
            first.drive = drives[0];
            Tell(MailboxJournalNote::Kind::Twins, &first,
                 "a scan was cut short and the kept content of sector " + std::to_string(r.byteOffset / 512) + " of "
                     + DiskText(r) + " (drive " + std::to_string(r.drive)
                     + " when it was kept) is written to no disk: drives " + list
                     + " all are that disk (model, serial, firmware and size alike), so which one it belongs to "
                       "cannot be told and neither is written. Disconnect all but one of them and start the "
                       "manager again");
        }
        return;
    }
    MailboxJournalRecord at = r;  // the disk where it is now
    at.drive = drives[0];
    std::unique_ptr<DriveByNumber> opened;
    platform::Drive* handle = disks.Open();
    if (handle == nullptr || platform::PhysicalDriveNumber(handle) != at.drive) {
        opened = std::make_unique<DriveByNumber>(at.drive);
        handle = opened->Get();
    }
    const std::string lead = RecordLead(name);
    uint8_t sector[512];
    if (handle != nullptr)
        at.device = handle->SystemName();
    if (handle == nullptr || !ReadRawSector(handle, r.byteOffset, sector, sizeof(sector))) {
        Hold(name);
        Tell(MailboxJournalNote::Kind::NotWrittenBack, &at,
             lead + " and " + SectorText(at) + " cannot be read; its journal record is kept for the next start");
        return;
    }
    if (std::memcmp(sector, r.content, sizeof(sector)) == 0) {
        (void)Drop(files, name);  // written back already; only the record was left
        return;
    }
    if (!HoldsOurSector(sector)) {
        // Never written over: whatever wrote it since is newer than what the record keeps.
        Tell(MailboxJournalNote::Kind::Dropped, &at,
             lead + ", but " + SectorText(at)
                 + " holds other data now (another writer wrote it since): its journal record was dropped and "
                   "nothing was written");
        (void)Drop(files, name);
        return;
    }
    switch (WriteBack(handle, r.byteOffset, r.content)) {
    case WriteBackResult::Done:
        Tell(MailboxJournalNote::Kind::WrittenBack, &at, lead + ": the kept content of " + SectorText(at) + " was written back");
        (void)Drop(files, name);
        return;
    case WriteBackResult::Refused:
        // The system keeps the disk for itself now (active swap): what the record holds is no
        // longer the disk's content to give back, and it is not kept.
        Tell(MailboxJournalNote::Kind::Refused, &at,
             lead + ", and the system refused to have the kept content of " + SectorText(at)
                 + " written back: the disk is in use by the system now (e.g. as active swap), which keeps that "
                   "sector for itself; its journal record is dropped and nothing was written");
        (void)Drop(files, name);
        return;
    case WriteBackResult::NotDurable:
        Hold(name);
        Tell(MailboxJournalNote::Kind::NotWrittenBack, &at,
             lead + " and the kept content of " + SectorText(at)
                 + " was written back, but the disk did not confirm it stored (its cache flush failed); its journal "
                   "record is kept for the next start");
        return;
    case WriteBackResult::Failed:
        break;
    }
    Hold(name);
    Tell(MailboxJournalNote::Kind::NotWrittenBack, &at,
         lead + " and the kept content of " + SectorText(at)
             + " could not be written back; its journal record is kept for the next start");
}

bool IsScanFile(const std::string& name)
{
    return name.compare(0, std::strlen(kScanPrefix), kScanPrefix) == 0 && EndsWith(name, kRecordSuffix);
}

// The records of the file of a scan that is gone, each put in a file of its own (synced, then
// the folder once), before the scan's file goes; a file that does not check is set aside.
void SplitScanFile(MailboxJournalFiles& files, const std::string& name)
{
    std::vector<uint8_t> bytes;
    const bool read = files.Read(name, bytes, kScanFileLimit);
    bool sound = read && !bytes.empty() && bytes.size() % kMailboxJournalRecordBytes == 0;
    std::vector<MailboxJournalRecord> records;
    for (size_t at = 0; sound && at < bytes.size(); at += kMailboxJournalRecordBytes) {
        MailboxJournalRecord r;
        sound = DecodeMailboxJournalRecord(bytes.data() + at, kMailboxJournalRecordBytes, r);
        records.push_back(r);
    }
    if (!sound) {
        SetAsideDamaged(files, name, read ? bytes : std::vector<uint8_t>());
        return;
    }
    std::string reason;
    for (const MailboxJournalRecord& r : records) {
        const auto one = EncodeMailboxJournalRecord(r);
        if (!WriteRecordFile(files, MailboxJournalRecordName(r), one.data(), one.size(), false, reason)) {
            TellUnusable(files, "written", reason);
            return;
        }
    }
    if (!files.SyncFolder()) {
        TellUnusable(files, "written", files.LastError());
        return;
    }
    (void)files.Remove(name);
}

}  // namespace

std::shared_ptr<MailboxJournalFiles> MakeFolderJournalFiles(const std::string& folder)
{
    return std::make_shared<FolderJournalFiles>(folder);
}

std::shared_ptr<MailboxJournalFiles> MakeMemoryJournalFiles() { return std::make_shared<MemoryJournalFiles>(); }

std::string DefaultMailboxJournalFolder()
{
    if (::geteuid() == 0)
        return "/var/lib/quillon/mailbox-journal";
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state != nullptr && state[0] == '/')
        return std::string(state) + "/quillon/mailbox-journal";
    std::string home;
    if (const char* h = std::getenv("HOME"); h != nullptr && h[0] == '/')
        home = h;
    else if (const passwd* entry = ::getpwuid(::geteuid()); entry != nullptr && entry->pw_dir != nullptr)
        home = entry->pw_dir;
    if (home.empty() || home[0] != '/')
        return std::string();
    return home + "/.local/state/quillon/mailbox-journal";
}

void SetMailboxJournalFiles(std::shared_ptr<MailboxJournalFiles> files)
{
    std::lock_guard<std::mutex> guard(TheSeam().lock);
    TheSeam().files = std::move(files);
}

std::shared_ptr<MailboxJournalFiles> CurrentMailboxJournalFiles()
{
    Seam& seam = TheSeam();
    std::lock_guard<std::mutex> guard(seam.lock);
    if (seam.files)
        return seam.files;
    if (!seam.defaultFiles)
        seam.defaultFiles = MakeFolderJournalFiles(DefaultMailboxJournalFolder());
    return seam.defaultFiles;
}

void SetMailboxJournalReport(MailboxJournalReport report)
{
    std::lock_guard<std::mutex> guard(TheSeam().lock);
    TheSeam().report = std::move(report);
}

std::array<uint8_t, kMailboxJournalRecordBytes> EncodeMailboxJournalRecord(const MailboxJournalRecord& r)
{
    std::array<uint8_t, kMailboxJournalRecordBytes> bytes{};
    uint8_t* p = bytes.data();
    std::memcpy(p, kRecordMark, sizeof(kRecordMark));
    protocol::StoreLe32(p + 8, static_cast<uint32_t>(r.drive));
    StoreLe64(p + 16, static_cast<uint64_t>(r.byteOffset));
    StoreLe64(p + 24, r.sectors);
    std::memcpy(p + 32, r.identity, sizeof(r.identity));
    std::memcpy(p + 92, r.firmware, sizeof(r.firmware));
    p[100] = r.identityKind;
    std::memcpy(p + 104, r.content, sizeof(r.content));
    protocol::StoreLe32(p + kChecksumOffset, protocol::WordsCrc(p, kChecksumOffset / 4));
    return bytes;
}

bool DecodeMailboxJournalRecord(const uint8_t* bytes, size_t size, MailboxJournalRecord& r)
{
    if (bytes == nullptr || size != kMailboxJournalRecordBytes || std::memcmp(bytes, kRecordMark, sizeof(kRecordMark)) != 0)
        return false;
    if (protocol::LoadLe32(bytes + kChecksumOffset) != protocol::WordsCrc(bytes, kChecksumOffset / 4))
        return false;
    const uint32_t drive = protocol::LoadLe32(bytes + 8);
    const int64_t offset = static_cast<int64_t>(LoadLe64(bytes + 16));
    if (drive >= static_cast<uint32_t>(platform::kMaxPhysicalDrives) || offset < kFirstWritableByte || offset % 512 != 0
        || bytes[100] > 2)
        return false;
    r.drive = static_cast<int32_t>(drive);
    r.byteOffset = offset;
    r.sectors = LoadLe64(bytes + 24);
    std::memcpy(r.identity, bytes + 32, sizeof(r.identity));
    std::memcpy(r.firmware, bytes + 92, sizeof(r.firmware));
    r.identityKind = bytes[100];
    std::memcpy(r.content, bytes + 104, sizeof(r.content));
    return true;
}

std::string MailboxJournalRecordName(const MailboxJournalRecord& r)
{
    char name[96];
    std::snprintf(name, sizeof(name), "drive%02d-%016llx-lba%lld%s", r.drive,
                  static_cast<unsigned long long>(IdentityHash(r)), static_cast<long long>(r.byteOffset / 512),
                  kRecordSuffix);
    return name;
}

void ReplayMailboxJournal(platform::Drive* open)
{
    if (g_transport.journalReplayed)
        return;
    g_transport.journalReplayed = true;
    g_transport.journalUsable = false;
    const std::shared_ptr<MailboxJournalFiles> files = CurrentMailboxJournalFiles();
    std::string error;
    std::vector<std::string> names;
    if (!files->Prepare(&error) || !files->List(names)) {
        TellUnusable(*files, "used", error);
        return;
    }
    g_transport.journalUsable = true;
    // The file of a scan that is gone becomes a file per record, which the pass below goes
    // through; the file of a scan that still runs (held by its process) is left alone.
    bool split = false;
    for (const std::string& name : names) {
        if (IsScanFile(name) && files->Hold(name)) {
            SplitScanFile(*files, name);
            files->Unhold(name);
            split = true;
        }
    }
    if (split && !files->List(names)) {
        TellUnusable(*files, "used", files->LastError());
        return;
    }
    std::sort(names.begin(), names.end());
    PresentDisks disks(open);
    for (const std::string& name : names) {
        if (EndsWith(name, kTemporarySuffix))
            (void)files->Remove(name);  // never renamed: nothing was written over its sector
        else if (EndsWith(name, kRecordSuffix) && !IsScanFile(name))
            ReplayRecord(*files, name, disks);
    }
}

bool JournalKeptSector(platform::Drive* handle, int64_t offset, uint8_t content[512], std::string& record)
{
    record.clear();
    const int number = platform::PhysicalDriveNumber(handle);
    if (number < 0)
        return true;
    ReplayMailboxJournal(handle);
    if (!g_transport.journalUsable)
        return false;
    const std::shared_ptr<MailboxJournalFiles> files = CurrentMailboxJournalFiles();
    MailboxJournalRecord r = RecordOf(handle, offset);
    std::memcpy(r.content, content, sizeof(r.content));
    const std::string name = MailboxJournalRecordName(r);
    // A record of this disk's sector that waits, under this drive or the one the disk had
    // before, is written back first (it fails, and the sector is left alone, while another disk
    // of the same identity is present).
    std::vector<std::string> waiting;
    for (const std::string& held : g_transport.journalHeld) {
        if (NameTail(held) == NameTail(name) && (r.identityKind != 0 || held == name))
            waiting.push_back(held);
    }
    if (!waiting.empty()) {
        PresentDisks disks(handle);
        for (const std::string& held : waiting)
            ReplayRecord(*files, held, disks);
        for (const std::string& held : waiting) {
            if (IsHeld(held))
                return false;
        }
        // Written back: the content read before that was ours, so the sector is read again.
        if (!ReadRawSector(handle, offset, content, 512))
            return false;
        std::memcpy(r.content, content, sizeof(r.content));
    }
    // One of our own sectors where a volume that a configuration of this process deleted had its
    // mailbox sector, on a disk that was one of its members: the last request sent through the
    // volume, which the freed member shows as the volume's data. What the volume held there
    // before that request is the disk's content, and goes back after this operation.
    std::string leftByVolume;  // a volume deleted by this process that the disk was a member of
    if (HoldsOurSector(content)) {
        const std::string serial = DiskSerialOf(r);
        for (const TRANSPORT_STATE::DeletedVolumeSector& gone : g_transport.deletedVolumeSectors) {
            if (serial.empty()
                || std::none_of(gone.memberSerials.begin(), gone.memberSerials.end(),
                                [&serial](const std::string& member) { return TrimmedSerial(member) == serial; }))
                continue;
            leftByVolume = gone.volume;
            if (gone.offset != offset)
                continue;
            std::memcpy(content, gone.kept.data(), 512);
            std::memcpy(r.content, content, sizeof(r.content));
            if (FirstTime("member " + name))
                Tell(MailboxJournalNote::Kind::WrittenBack, &r,
                     SectorText(r) + " holds the last request this manager sent through the volume \"" + gone.volume
                         + "\", which its RAID configuration deleted; the disk was one of that volume's members, so "
                           "the content the volume held there before the request is what the sector gets back");
            break;
        }
    }
    // One of our own sectors with no record here: the scan of a process of another user (root or
    // a member of the "disk" group, each with a journal of its own) was cut short on it. It is
    // never kept as the disk's content; only that user's journal can give the disk its sector back.
    if (HoldsOurSector(content) && !leftByVolume.empty()) {
        // Left by an exchange with the volume at another place than its mailbox sector: what the
        // volume held there before is not known here.
        if (FirstTime("ours " + name))
            Tell(MailboxJournalNote::Kind::Waiting, &r,
                 SectorText(r) + " holds a sector of this manager's own exchange, left there through the volume \""
                     + leftByVolume
                     + "\" that its RAID configuration deleted (the disk was one of that volume's members); what "
                       "the volume held in that sector before is not known, so the disk is left alone until something "
                       "else writes that sector");
        return false;
    }
    if (HoldsOurSector(content)) {
        if (FirstTime("ours " + name)) {
            Tell(MailboxJournalNote::Kind::Waiting, &r,
                 SectorText(r)
                     + " holds a sector of this manager's own exchange, and this user's mailbox journal ("
                     + files->Where()
                     + ") has no record of it: a scan of another user was cut short there. The disk is left alone; "
                       "start the manager as the user whose scan was cut short (root, or the member of the \"disk\" "
                       "group who ran it) to have its sector written back");
        }
        return false;
    }
    // The scan's file holds this sector's content already.
    if (MailboxJournalScan* scan = g_transport.journalScan) {
        const int entry = scan->Covering(r);
        if (entry >= 0) {
            scan->SetOut(entry, true);
            record = scan->EntryName(entry);
            return true;
        }
    }
    const auto bytes = EncodeMailboxJournalRecord(r);
    std::string reason;
    if (!WriteRecordFile(*files, name, bytes.data(), bytes.size(), true, reason)) {
        // Nothing was written over the sector: neither file is of any use.
        TellUnusable(*files, "written", reason);
        return false;
    }
    record = name;
    return true;
}

bool HoldsOurSector(const uint8_t sector[512])
{
    if (protocol::ParseKnock(sector) >= 0)
        return true;
    alignas(4) uint8_t plain[512];
    if (protocol::ParseRequest(sector, plain, g_transport.commandSignature, nullptr))
        return true;
    return protocol::LoadLe32(plain + protocol::kCrcOffset) == protocol::WordsCrc(plain, protocol::kCrcWordCount);
}

KeptSectorRestore RestoreKeptSector(platform::Drive* handle, int64_t offset, const uint8_t content[512],
                                    const std::string& record, bool volumeDeleted, bool* retried,
                                    const std::function<bool(const uint8_t sector[512])>& ours)
{
    const auto isOurs = [&ours](const uint8_t sector[512]) { return ours ? ours(sector) : HoldsOurSector(sector); };
    if (retried != nullptr)
        *retried = false;
    MailboxJournalFiles& files = *CurrentMailboxJournalFiles();
    const bool numbered = platform::PhysicalDriveNumber(handle) >= 0;
    // Says `what` of the sector once per start (under `key`) and drops the record: nothing more
    // is written there.
    auto dropSaying = [&](const std::string& key, const MailboxJournalRecord& r, const std::string& what) {
        if (numbered && FirstTime(key))
            Tell(MailboxJournalNote::Kind::Dropped, &r, SectorText(r) + what);
        if (!record.empty())
            (void)Drop(files, record);
    };
    // The configuration deleted the volume this disk is: what can no longer be reached went with
    // it, and no later start could find the disk again.
    auto goneWithVolume = [&]() {
        if (!record.empty()) {
            // The disk no longer tells what it was: its record does.
            MailboxJournalRecord r = RecordOf(handle, offset);
            (void)RecordNamed(files, record, r);
            dropSaying("deleted " + record, r,
                       " went with its volume, which the RAID configuration just deleted: the kept content has no "
                       "disk to go back to, so its journal record was dropped");
        }
        return KeptSectorRestore::GoneWithVolume;
    };
    auto notWritten = [&]() {
        if (volumeDeleted)
            return goneWithVolume();
        if (!record.empty())
            KeepForNextStart(record);
        return KeptSectorRestore::NotWritten;
    };

    // What the sector holds decides whether anything is written.
    uint8_t now[512];
    if (!ReadRawSector(handle, offset, now, sizeof(now)) && !ReadRawSector(handle, offset, now, sizeof(now)))
        return notWritten();
    if (std::memcmp(now, content, sizeof(now)) == 0) {
        if (!record.empty())
            (void)Drop(files, record);  // nothing of ours is there
        return KeptSectorRestore::NothingToWrite;
    }
    if (!isOurs(now)) {
        // Another writer wrote the sector after our last request: their data is newer than what
        // was kept and stays.
        const MailboxJournalRecord r = numbered ? RecordOf(handle, offset) : MailboxJournalRecord();
        dropSaying("foreign " + std::to_string(r.drive) + " " + std::to_string(offset), r,
                   " was written by another writer while an exchange used it: their data stays, the kept content "
                   "was not written back and its journal record was dropped");
        return KeptSectorRestore::Foreign;
    }

    bool written = WriteRawSector(handle, offset, content, 512);
    if (!written && !handle->WriteRefused()) {
        if (retried != nullptr)
            *retried = true;
        written = WriteRawSector(handle, offset, content, 512);
    }
    if (!written) {
        if (handle->WriteRefused()) {
            if (!record.empty()) {
                const MailboxJournalRecord r = RecordOf(handle, offset);
                Tell(MailboxJournalNote::Kind::Refused, &r,
                     "the system refused to have the kept content of " + SectorText(r)
                         + " written back after an exchange: the disk is in use by the system now (e.g. as active "
                           "swap), which keeps that sector for itself; its journal record is dropped");
                (void)Drop(files, record);
            }
            return KeptSectorRestore::NotWritten;
        }
        return notWritten();
    }
    // Only what the drive has put on its medium is safe from a power cut: the record goes after
    // the flush, and after a read-back that the flush keeps from being a cached copy only.
    uint8_t again[512];
    if (!handle->Flush() || !ReadRawSector(handle, offset, again, sizeof(again)))
        return notWritten();
    if (std::memcmp(again, content, sizeof(again)) == 0) {
        if (!record.empty())
            (void)Drop(files, record);
        return KeptSectorRestore::WrittenBack;
    }
    if (!isOurs(again)) {
        // Written after our write-back by whatever else uses the disk (md rewriting its bitmap,
        // say): the sector holds their data, which is newer than ours.
        if (!record.empty()) {
            const MailboxJournalRecord r = RecordOf(handle, offset);
            Tell(MailboxJournalNote::Kind::Dropped, &r,
                 SectorText(r)
                     + " changed under us: something else wrote it while an exchange used it, after its kept content "
                       "was written back; its journal record was dropped and nothing more was written");
            (void)Drop(files, record);
        }
        return KeptSectorRestore::Foreign;
    }
    return notWritten();
}

MailboxJournalScan::MailboxJournalScan()
{
    if (g_transport.journalScan != nullptr)
        return;  // the scan around this one keeps the records together
    // A full scan asks the kernel anew what holds each disk (a backend that shares its looks
    // takes a new one when the last is a minute old).
    platform::LookAgainAtDiskUse();
    ReplayMailboxJournal();
    if (!g_transport.journalUsable)
        return;
    active_ = true;
    g_transport.journalScan = this;
    for (int number = 0; number < platform::kMaxPhysicalDrives; ++number) {
        DriveByNumber drive(number);
        platform::Drive* handle = drive.Get();
        if (handle == nullptr)
            continue;
        const int64_t offset = MailboxByteOffset(static_cast<uint32_t>(FindMailboxSector(handle)));
        if (!MayWriteMailboxSector(handle, offset))
            continue;
        Entry entry;
        entry.record = RecordOf(handle, offset);
        // A sector of ours, or one whose record waits, is left to the keep (which names it).
        if (!ReadRawSector(handle, offset, entry.record.content, sizeof(entry.record.content))
            || HoldsOurSector(entry.record.content))
            continue;
        const std::string tail = NameTail(MailboxJournalRecordName(entry.record));
        if (std::any_of(g_transport.journalHeld.begin(), g_transport.journalHeld.end(),
                        [&tail](const std::string& held) { return NameTail(held) == tail; }))
            continue;
        entries_.push_back(entry);
    }
    if (entries_.empty())
        return;
    std::vector<uint8_t> bytes;
    for (const Entry& entry : entries_) {
        const auto one = EncodeMailboxJournalRecord(entry.record);
        bytes.insert(bytes.end(), one.begin(), one.end());
    }
    MailboxJournalFiles& files = *CurrentMailboxJournalFiles();
    std::vector<std::string> names;
    static unsigned counter = 0;
    do {
        name_ = kScanPrefix + std::to_string(::getpid()) + "-" + std::to_string(counter++) + kRecordSuffix;
    } while (files.List(names) && std::find(names.begin(), names.end(), name_) != names.end());
    // Held before it has its name, so that no other process ever finds it unheld.
    const std::string temporary = name_ + kTemporarySuffix;
    bool renamed = false;
    if (!files.Write(temporary, bytes.data(), bytes.size()) || !files.Sync(temporary) || !files.Hold(temporary)
        || !(renamed = files.Rename(temporary, name_)) || !files.SyncFolder()) {
        // The keeps record themselves one by one (and tell when they cannot).
        (void)files.Remove(renamed ? name_ : temporary);
        files.Unhold(renamed ? name_ : temporary);
        name_.clear();
        entries_.clear();
    }
}

MailboxJournalScan::~MailboxJournalScan()
{
    if (!active_)
        return;
    TellPendingWriterChecks();
    bool stays = false;
    for (size_t i = 0; i < entries_.size(); ++i) {
        std::string own;
        if (entries_[i].out && !entries_[i].moved)
            stays = !MoveOut(static_cast<int>(i), own) || stays;
    }
    g_transport.journalScan = nullptr;
    if (name_.empty())
        return;
    MailboxJournalFiles& files = *CurrentMailboxJournalFiles();
    // Every sector has its content again (flushed and read back) or a record of its own. As for
    // any drop, the folder is not synced: a file that outlives the scan finds each sector
    // holding its kept content at the next start and goes without a word.
    if (!stays)
        (void)files.Remove(name_);
    files.Unhold(name_);
}

int MailboxJournalScan::Covering(const MailboxJournalRecord& r) const
{
    for (size_t i = 0; i < entries_.size(); ++i) {
        const MailboxJournalRecord& e = entries_[i].record;
        if (!entries_[i].out && !entries_[i].moved && e.drive == r.drive && e.byteOffset == r.byteOffset
            && SameDisk(e, r) && std::memcmp(e.content, r.content, sizeof(e.content)) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

std::string MailboxJournalScan::EntryName(int index) const { return name_ + "#" + std::to_string(index); }

int MailboxJournalScan::EntryOf(const std::string& name) const
{
    if (name_.empty() || name.size() <= name_.size() + 1 || name.compare(0, name_.size(), name_) != 0
        || name[name_.size()] != '#')
        return -1;
    const std::string digits = name.substr(name_.size() + 1);
    if (digits.size() > 2 || digits.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    const int index = std::stoi(digits);
    return index < static_cast<int>(entries_.size()) ? index : -1;
}

bool MailboxJournalScan::MoveOut(int index, std::string& name)
{
    Entry& entry = entries_[static_cast<size_t>(index)];
    name = MailboxJournalRecordName(entry.record);
    const auto bytes = EncodeMailboxJournalRecord(entry.record);
    std::string reason;
    if (!WriteRecordFile(*CurrentMailboxJournalFiles(), name, bytes.data(), bytes.size(), true, reason))
        return false;
    entry.moved = true;
    entry.out = false;
    return true;
}
