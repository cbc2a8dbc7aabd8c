#include "transport/mailbox_journal.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/fd_io.h"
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
            return false;
        const bool ok = platform::WriteFully(fd, data, size);
        return ::close(fd) == 0 && ok;
    }
    bool Sync(const std::string& name) override
    {
        if (dir_ < 0)
            return false;
        const int fd = ::openat(dir_, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0)
            return false;
        const bool ok = ::fsync(fd) == 0;
        ::close(fd);
        return ok;
    }
    bool Rename(const std::string& from, const std::string& to) override
    {
        return dir_ >= 0 && ::renameat(dir_, from.c_str(), dir_, to.c_str()) == 0;
    }
    bool Remove(const std::string& name) override
    {
        return dir_ >= 0 && (::unlinkat(dir_, name.c_str(), 0) == 0 || errno == ENOENT);
    }
    bool SyncFolder() override { return dir_ >= 0 && ::fsync(dir_) == 0; }
    std::string Where() const override { return folder_; }

private:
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
        } else {
            return fd;
        }
        ::close(fd);
        return -1;
    }

    std::string folder_;
    int dir_ = -1;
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

std::string SectorText(const MailboxJournalRecord& r)
{
    char path[128];
    platform::FormatPhysicalDrivePath(r.drive, path);
    return "sector " + std::to_string(r.byteOffset / 512) + " of drive " + std::to_string(r.drive) + " (" + path
        + ", " + DiskText(r) + ")";
}

// ---- Messages -------------------------------------------------------------------------------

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
    std::fprintf(stderr, "Quillon: %s\n", text.c_str());
    MailboxJournalReport report;
    {
        std::lock_guard<std::mutex> guard(TheSeam().lock);
        report = TheSeam().report;
    }
    if (report)
        report(note);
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
}

// True for a sector that one of our exchanges leaves: a knock sector, a request (our signature
// and a matching CRC after descrambling), or the controller's answer to one (a matching CRC).
bool HoldsOurSector(const uint8_t sector[512])
{
    if (protocol::ParseKnock(sector) >= 0)
        return true;
    alignas(4) uint8_t plain[512];
    if (protocol::ParseRequest(sector, plain, g_transport.commandSignature, nullptr))
        return true;
    return protocol::LoadLe32(plain + protocol::kCrcOffset) == protocol::WordsCrc(plain, protocol::kCrcWordCount);
}

// The folder is not synced after the removal: a record that outlives its drop (a crash right
// after it) finds its sector holding the kept content at the next start and goes without a word.
bool Drop(MailboxJournalFiles& files, const std::string& name)
{
    Release(name);
    return files.Remove(name);
}

// Writes the kept content back and reads it back; true when the sector holds it.
bool WriteBack(platform::Drive* handle, int64_t offset, const uint8_t content[512])
{
    bool written = WriteRawSector(handle, offset, content, 512);
    if (!written)
        written = WriteRawSector(handle, offset, content, 512);
    uint8_t again[512];
    return written && ReadRawSector(handle, offset, again, sizeof(again)) && std::memcmp(again, content, 512) == 0;
}

void ReplayRecord(MailboxJournalFiles& files, const std::string& name)
{
    std::vector<uint8_t> bytes;
    MailboxJournalRecord r;
    if (!files.Read(name, bytes, kMailboxJournalRecordBytes) || !DecodeMailboxJournalRecord(bytes.data(), bytes.size(), r)
        || MailboxJournalRecordName(r) != name) {
        Release(name);
        const std::string aside = name + kDamagedSuffix;
        const bool setAside = files.Rename(name, aside) && files.SyncFolder();
        Tell(MailboxJournalNote::Kind::Damaged, nullptr,
             "the mailbox journal record " + files.Where() + "/" + name
                 + " is damaged or cannot be read; nothing is written from it"
                 + (setAside ? " (kept as " + aside + ")" : std::string()));
        return;
    }
    DriveByNumber drive(r.drive);
    if (drive.Get() == nullptr) {
        Hold(name);  // the disk is absent: the record waits until it comes back
        return;
    }
    MailboxJournalRecord now;
    ReadDiskIdentity(drive.Get(), now);
    if (!SameDisk(r, now)) {
        Hold(name);  // another disk at that drive: it is not written
        return;
    }
    uint8_t sector[512];
    if (!ReadRawSector(drive.Get(), r.byteOffset, sector, sizeof(sector))) {
        Hold(name);
        Tell(MailboxJournalNote::Kind::NotWrittenBack, &r,
             "a scan was cut short and " + SectorText(r) + " cannot be read; its journal record is kept for the next start");
        return;
    }
    if (std::memcmp(sector, r.content, sizeof(sector)) == 0) {
        (void)Drop(files, name);  // written back already; only the record was left
        return;
    }
    if (!HoldsOurSector(sector)) {
        (void)Drop(files, name);
        Tell(MailboxJournalNote::Kind::Dropped, &r,
             "a scan was cut short, but " + SectorText(r)
                 + " holds other data now (written since): its journal record was dropped and nothing was written");
        return;
    }
    if (!WriteBack(drive.Get(), r.byteOffset, r.content)) {
        Hold(name);
        Tell(MailboxJournalNote::Kind::NotWrittenBack, &r,
             "a scan was cut short and the kept content of " + SectorText(r)
                 + " could not be written back; its journal record is kept for the next start");
        return;
    }
    (void)Drop(files, name);
    Tell(MailboxJournalNote::Kind::WrittenBack, &r,
         "a scan was cut short: the kept content of " + SectorText(r) + " was written back");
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

void ReplayMailboxJournal()
{
    if (g_transport.journalReplayed)
        return;
    g_transport.journalReplayed = true;
    g_transport.journalUsable = false;
    const std::shared_ptr<MailboxJournalFiles> files = CurrentMailboxJournalFiles();
    std::string error;
    std::vector<std::string> names;
    if (!files->Prepare(&error) || !files->List(names)) {
        Tell(MailboxJournalNote::Kind::Unusable, nullptr,
             "the mailbox journal " + files->Where() + " cannot be used"
                 + (error.empty() ? std::string() : " (" + error + ")")
                 + "; no mailbox sector is written, so no controller is found");
        return;
    }
    g_transport.journalUsable = true;
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        if (EndsWith(name, kTemporarySuffix))
            (void)files->Remove(name);  // never renamed: nothing was written over its sector
        else if (EndsWith(name, kRecordSuffix))
            ReplayRecord(*files, name);
    }
}

bool JournalKeptSector(platform::Drive* handle, int64_t offset, uint8_t content[512], std::string& record)
{
    record.clear();
    const int number = platform::PhysicalDriveNumber(handle);
    if (number < 0)
        return true;
    ReplayMailboxJournal();
    if (!g_transport.journalUsable)
        return false;
    const std::shared_ptr<MailboxJournalFiles> files = CurrentMailboxJournalFiles();
    MailboxJournalRecord r;
    r.drive = number;
    r.byteOffset = offset;
    ReadDiskIdentity(handle, r);
    std::memcpy(r.content, content, sizeof(r.content));
    const std::string name = MailboxJournalRecordName(r);
    if (IsHeld(name)) {
        // A record of this sector waits: its disk came back or may be written now.
        ReplayRecord(*files, name);
        if (IsHeld(name))
            return false;
        // Written back: the content read before that was ours, so the sector is read again.
        if (!ReadRawSector(handle, offset, content, 512))
            return false;
        std::memcpy(r.content, content, sizeof(r.content));
    }
    const auto bytes = EncodeMailboxJournalRecord(r);
    const std::string temporary = name + kTemporarySuffix;
    if (!files->Write(temporary, bytes.data(), bytes.size()) || !files->Sync(temporary)
        || !files->Rename(temporary, name) || !files->SyncFolder()) {
        (void)files->Remove(temporary);
        return false;
    }
    record = name;
    return true;
}

void JournalSectorRestored(platform::Drive* handle, int64_t offset, const uint8_t content[512],
                           const std::string& record, bool written)
{
    if (record.empty())
        return;
    uint8_t again[512];
    if (written && ReadRawSector(handle, offset, again, sizeof(again)) && std::memcmp(again, content, 512) == 0) {
        (void)Drop(*CurrentMailboxJournalFiles(), record);
        return;
    }
    Hold(record);
}
