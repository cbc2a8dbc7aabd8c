#include "transport/disk_use.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "transport/internal/raw_sector_io.h"
#include "transport/module_state.h"
#include "transport/sector_io.h"

namespace {

using protocol::LoadLe32;

uint64_t LoadLe64(const uint8_t* p) { return LoadLe32(p) | (static_cast<uint64_t>(LoadLe32(p + 4)) << 32); }

constexpr uint32_t kMbrEntries = 446;
constexpr uint8_t kProtectiveType = 0xEE;
// The entry arrays we read at most (128 entries of 128 bytes take 32 sectors).
constexpr uint64_t kMaxEntryArrayBytes = 256 * 1024;

bool InRange(uint64_t lba, uint64_t first, uint64_t count) { return count != 0 && lba >= first && lba - first < count; }

// The kernel follows an extended entry of these types to the chain of its EBRs.
bool IsExtended(uint8_t type) { return type == 0x05 || type == 0x0F || type == 0x85; }
// Links of an EBR chain we follow at most; a longer one is no table we trust.
constexpr int kMaxLogicalLinks = 256;

// The logical partitions of the extended entry at `first`, where the kernel puts them: each EBR's
// entries from that EBR, its link from `first`, and no logical partition confined to the
// extended entry. False when `lba` is one of them or an EBR, or the chain cannot be followed
// (unreadable, a loop, too long).
bool LogicalsAllow(const protocol::SectorReader& read, uint64_t first, uint64_t lba)
{
    std::vector<uint64_t> seen;
    uint64_t ebr = first;
    for (int link = 0;; ++link) {
        if (link >= kMaxLogicalLinks || std::find(seen.begin(), seen.end(), ebr) != seen.end() || ebr == lba)
            return false;
        seen.push_back(ebr);
        uint8_t sector[512];
        if (!read(ebr, sector))
            return false;
        if (sector[510] != 0x55 || sector[511] != 0xAA)
            return true;  // the chain ends here, for the kernel too
        bool linked = false;
        uint64_t next = 0;
        for (int i = 0; i < 4; ++i) {
            const uint8_t* e = sector + kMbrEntries + 16 * i;
            const uint32_t start = LoadLe32(e + 8);
            const uint32_t count = LoadLe32(e + 12);
            if (count == 0)
                continue;
            if (IsExtended(e[4])) {
                if (!linked)
                    next = first + start;
                linked = true;
            } else if (InRange(lba, ebr + start, count)) {
                return false;
            }
        }
        if (!linked)
            return true;
        ebr = next;
    }
}

// The MBR's entries: false when one is malformed or holds `lba`. An entry of any type with a
// non-zero size is a partition to the kernel, one of type 0 too. `gpt` tells whether one is
// protective, `anyPartition` whether another exists.
bool MbrAllows(const protocol::SectorReader& read, const uint8_t* s0, uint64_t lba, bool& gpt, bool& anyPartition)
{
    gpt = false;
    anyPartition = false;
    if (lba == 0)
        return false;
    for (int i = 0; i < 4; ++i) {
        const uint8_t* e = s0 + kMbrEntries + 16 * i;
        const uint8_t type = e[4];
        if (e[0] != 0x00 && e[0] != 0x80)
            return false;
        const uint32_t start = LoadLe32(e + 8);
        const uint32_t count = LoadLe32(e + 12);
        if (type == 0 && count == 0)
            continue;
        if (start == 0 || count == 0)
            return false;
        if (type == kProtectiveType) {
            gpt = true;
            continue;
        }
        anyPartition = true;
        if (InRange(lba, start, count))
            return false;
        if (IsExtended(type) && !LogicalsAllow(read, start, lba))
            return false;
    }
    return true;
}

bool GptAllows(const protocol::SectorReader& read, uint64_t lba)
{
    if (lba <= 1)
        return false;
    uint8_t header[512];
    if (!read(1, header) || std::memcmp(header, "EFI PART", 8) != 0)
        return false;
    const uint32_t headerSize = LoadLe32(header + 12);
    if (headerSize < 92 || headerSize > sizeof(header))
        return false;
    const uint32_t headerCrc = LoadLe32(header + 16);
    uint8_t zeroed[512];
    std::memcpy(zeroed, header, sizeof(zeroed));
    std::memset(zeroed + 16, 0, 4);
    if (GptCrc32(zeroed, headerSize) != headerCrc || LoadLe64(header + 24) != 1)
        return false;
    const uint64_t alternate = LoadLe64(header + 32);
    const uint64_t entriesLba = LoadLe64(header + 72);
    const uint32_t entryCount = LoadLe32(header + 80);
    const uint32_t entrySize = LoadLe32(header + 84);
    if (entriesLba < 2 || entrySize < 128 || entrySize % 8 != 0 || entryCount == 0
        || static_cast<uint64_t>(entryCount) * entrySize > kMaxEntryArrayBytes)
        return false;
    const uint64_t arrayBytes = static_cast<uint64_t>(entryCount) * entrySize;
    const uint64_t arraySectors = (arrayBytes + 511) / 512;
    // The array's last sector is free while no entry in it is used (the place a first partition
    // at LBA 34 leaves the mailbox); any other sector of it is the table's.
    const bool inArray = InRange(lba, entriesLba, arraySectors);
    if (lba == alternate || (inArray && lba != entriesLba + arraySectors - 1))
        return false;
    std::vector<uint8_t> entries(static_cast<size_t>(arraySectors * 512));
    for (uint64_t s = 0; s < arraySectors; ++s) {
        if (!read(entriesLba + s, entries.data() + s * 512))
            return false;
    }
    if (GptCrc32(entries.data(), static_cast<size_t>(arrayBytes)) != LoadLe32(header + 88))
        return false;
    static const uint8_t kUnused[16] = {};
    const uint64_t sectorFrom = (lba - entriesLba) * 512;  // meaningful when inArray
    for (uint32_t i = 0; i < entryCount; ++i) {
        const uint64_t from = static_cast<uint64_t>(i) * entrySize;
        const uint8_t* e = entries.data() + static_cast<size_t>(from);
        if (std::memcmp(e, kUnused, 16) == 0)
            continue;
        if (inArray && from < sectorFrom + 512 && from + entrySize > sectorFrom)
            return false;  // a used entry lies in the sector
        const uint64_t first = LoadLe64(e + 32);
        const uint64_t last = LoadLe64(e + 40);
        if (first > last)
            return false;
        if (lba >= first && lba <= last)
            return false;
    }
    return true;
}

std::mutex g_reportLock;
LeftAloneReport g_report;
UnseenWritersReport g_unseenReport;


// "qemu-system-x86 (process 4242), dd (process 812)".
std::string WritersText(const std::vector<platform::DiskWriter>& writers)
{
    std::string text;
    for (const platform::DiskWriter& w : writers) {
        const std::string one = w.program + " (process " + std::to_string(w.pid) + ")";
        if (text.find(one) != std::string::npos)
            continue;
        text += (text.empty() ? "" : ", ") + one;
    }
    return text;
}

// Forgets what drive `drive` had noted as left alone now.
void ForgetRefusal(int drive)
{
    std::vector<TRANSPORT_STATE::RefusedDisk>& now = g_transport.refusedDisks;
    now.erase(std::remove_if(now.begin(), now.end(),
                             [drive](const TRANSPORT_STATE::RefusedDisk& r) { return r.drive == drive; }),
              now.end());
}

// Notes `disk` (its text made) as left alone now, in place of what its drive had noted.
void NoteLeftAloneNow(const LeftAloneDisk& disk)
{
    ForgetRefusal(disk.drive);
    g_transport.refusedDisks.push_back({disk.drive, disk.device, disk.model, disk.serial, disk.reason, disk.text});
}

void NoteWritableNow(platform::Drive* handle) { ForgetRefusal(platform::PhysicalDriveNumber(handle)); }

// "drive 1 (/dev/sdb, WDC WD10, serial WX1)".
std::string DriveName(const LeftAloneDisk& disk)
{
    return "drive " + std::to_string(disk.drive) + " (" + (disk.device.empty() ? "" : disk.device + ", ")
        + (disk.model.empty() ? "no model" : disk.model) + ", serial " + (disk.serial.empty() ? "none" : disk.serial)
        + ")";
}

// Tells `disk` (its text made from `sentence` after the drive's name) once per drive, model,
// serial and reason: on standard error and to the report hook. It is left alone now in any case.
void Report(LeftAloneDisk& disk, const std::string& sentence)
{
    disk.text = DriveName(disk) + sentence;
    NoteLeftAloneNow(disk);
    const std::string key = std::to_string(disk.drive) + '\n' + disk.model + '\n' + disk.serial + '\n' + disk.reason;
    std::vector<std::string>& named = g_transport.leftAloneNamed;
    if (std::find(named.begin(), named.end(), key) != named.end())
        return;
    named.push_back(key);
    std::fprintf(stderr, "Quillon: %s\n", disk.text.c_str());
    LeftAloneReport report;
    {
        std::lock_guard<std::mutex> guard(g_reportLock);
        report = g_report;
    }
    if (report)
        report(disk);
}

// The drive's number, system name, model and serial number, for a message.
LeftAloneDisk DiskOf(platform::Drive* handle, const platform::DiskUse& use)
{
    LeftAloneDisk disk;
    disk.drive = platform::PhysicalDriveNumber(handle);
    disk.device = handle != nullptr ? handle->SystemName() : std::string();
    disk.use = use;
    (void)DriveModelAndSerial(handle, disk.model, disk.serial);
    return disk;
}

// Says `text` on standard error and to the unseen-writers hook, once per start (`told`).
void TellOncePerStart(bool& told, const std::string& text)
{
    if (told)
        return;
    told = true;
    std::fprintf(stderr, "Quillon: %s\n", text.c_str());
    UnseenWritersReport report;
    {
        std::lock_guard<std::mutex> guard(g_reportLock);
        report = g_unseenReport;
    }
    if (report)
        report(text);
}

// Tells once per start what the look for other writers cannot see.
void TellUnseenWriters(const platform::DiskUse& use)
{
    if (use.writersUnseen.empty())
        return;
    TellOncePerStart(g_transport.writersUnseenTold,
                     "Other programs that may write the disks cannot all be seen: " + use.writersUnseen
                         + ". A disk that an unseen program holds open for writing is not known to be in use, so the "
                           "scans may write the controller's mailbox sector of that disk over what the program writes "
                           "there. Run the manager as root, in the host's PID namespace (not in a container of its "
                           "own).");
}

// Tells once per start that the disks' nodes cannot be watched between the looks for other
// writers, and what that costs: every question then looks through every process anew.
void TellUnwatchedLook(const platform::DiskUse& use)
{
    if (use.lookUnwatched.empty())
        return;
    const bool limit = use.lookUnwatched.find("limit") != std::string::npos;
    TellOncePerStart(
        g_transport.lookUnwatchedTold,
        "The disks cannot be watched for other programs' opens between the looks for them: " + use.lookUnwatched
            + ". So every question about a disk before a write looks through every process anew, which costs about 5 "
              "to 7 % of a core with 2,000 processes and 20 to 45 % with 10,000 while monitoring, against 0.1 to 0.4 % "
              "with the watch. "
            + (limit ? std::string("Raise the limit (sysctl fs.inotify.max_user_watches, fs.inotify.max_user_instances) "
                                   "and start the manager again.")
                     : std::string("Run the manager as root, which may watch every node of the disks.")));
}

void NameLeftAlone(platform::Drive* handle, const platform::DiskUse& use)
{
    LeftAloneDisk disk = DiskOf(handle, use);
    disk.reason = use.Describe();
    Report(disk, " is left alone: in use by the system: " + disk.reason
                     + ", with no room outside its data, so nothing is written to it");
}

// How each writer may write the disk, by kind: "open for writing by dd (process 812); open
// through its SCSI generic node /dev/sg2 (SCSI commands write whatever its mode) by
// qemu-system-x86 (process 4242)".
std::string WaysText(const std::vector<platform::DiskWriter>& writers)
{
    using Kind = platform::DiskWriter::Kind;
    std::string text;
    const auto add = [&](Kind kind, const std::string& how) {
        std::vector<platform::DiskWriter> of;
        for (const platform::DiskWriter& w : writers) {
            if (w.kind == kind)
                of.push_back(w);
        }
        if (!of.empty())
            text += (text.empty() ? "" : "; ") + how + " by " + WritersText(of);
    };
    add(Kind::OpenForWriting, "open for writing");
    std::vector<std::string> nodes;
    for (const platform::DiskWriter& w : writers) {
        if (w.kind == Kind::ScsiGeneric && std::find(nodes.begin(), nodes.end(), w.node) == nodes.end())
            nodes.push_back(w.node);
    }
    std::string through;
    for (const std::string& node : nodes)
        through += (through.empty() ? " " : ", ") + node;
    add(Kind::ScsiGeneric, "open through its SCSI generic node" + through + " (SCSI commands write whatever its mode)");
    add(Kind::RawIo, "open for reading with CAP_SYS_RAWIO (SG_IO writes through it)");
    add(Kind::IoUring, "registered with an io_uring");
    add(Kind::SharedMapping, "mapped shared and writable");
    return text;
}

void NameWritten(platform::Drive* handle, const platform::DiskUse& use, const std::vector<platform::DiskWriter>& writers)
{
    LeftAloneDisk disk = DiskOf(handle, use);
    disk.reason = WaysText(writers);
    Report(disk, " is left alone: in use by another program: " + disk.reason
                     + ", which may write where the controller's mailbox sector is, so nothing is written to it");
}

// Whether `disk` is one another program wrote during an exchange: the same drive number and
// model, or, with a serial number, the same model and serial wherever the disk is now. A disk at
// such a number that does not tell what it is (its IDENTIFY failed) may be it.
bool WrittenByAnother(const LeftAloneDisk& disk)
{
    return std::any_of(g_transport.writtenDisks.begin(), g_transport.writtenDisks.end(),
                       [&disk](const TRANSPORT_STATE::WrittenDisk& w) {
                           if (w.drive == disk.drive && disk.model.empty() && disk.serial.empty())
                               return true;
                           if (w.model != disk.model || w.serial != disk.serial)
                               return false;
                           return !w.serial.empty() || w.drive == disk.drive;
                       });
}

constexpr const char* kWrittenReason = "written by another program during an exchange";

}  // namespace

uint32_t GptCrc32(const uint8_t* data, size_t size)
{
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i)
        crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

bool LbaInPartitionGap(const protocol::SectorReader& read, uint64_t lba)
{
    uint8_t s0[512];
    if (!read(0, s0) || s0[510] != 0x55 || s0[511] != 0xAA)
        return false;
    bool gpt = false;
    bool anyPartition = false;
    if (!MbrAllows(read, s0, lba, gpt, anyPartition))
        return false;
    if (gpt)
        return GptAllows(read, lba);
    return anyPartition;
}

bool OutsideKernelPartitions(const platform::DiskUse& use, uint64_t lba)
{
    return std::none_of(use.kernelPartitions.begin(), use.kernelPartitions.end(),
                        [lba](const platform::PartitionExtent& p) { return InRange(lba, p.start, p.count); });
}

void SetLeftAloneReport(LeftAloneReport report)
{
    std::lock_guard<std::mutex> guard(g_reportLock);
    g_report = std::move(report);
}

void SetUnseenWritersReport(UnseenWritersReport report)
{
    std::lock_guard<std::mutex> guard(g_reportLock);
    g_unseenReport = std::move(report);
}

namespace {

// MayWriteMailboxSector once the disk is known not to be left alone for the run.
bool MayWriteSectorOfDiskInUse(platform::Drive* handle, int64_t offset, const platform::DiskUse& use)
{
    // Another program that writes where the sector is would lose what it writes between two
    // writes of one exchange, and the write-back would put back what was read before it.
    const std::vector<platform::DiskWriter> writers =
        use.WritersOver(offset >= 0 ? static_cast<uint64_t>(offset / 512) : 0);
    if (!writers.empty()) {
        NameWritten(handle, use, writers);
        return false;
    }
    if (!use.Held()) {
        NoteWritableNow(handle);
        return true;
    }
    if (!use.wholeDisk && offset >= 0 && offset % 512 == 0) {
        const protocol::SectorReader read = [handle](uint64_t lba, uint8_t* out) {
            return lba <= static_cast<uint64_t>(INT64_MAX / 512)
                && ReadRawSector(handle, static_cast<int64_t>(lba * 512), out, 512);
        };
        const uint64_t lba = static_cast<uint64_t>(offset / 512);
        if (OutsideKernelPartitions(use, lba) && LbaInPartitionGap(read, lba)) {
            NoteWritableNow(handle);
            return true;
        }
    }
    NameLeftAlone(handle, use);
    return false;
}

}  // namespace

bool MayWriteMailboxSector(platform::Drive* handle, int64_t offset)
{
    if (handle == nullptr || LeftAloneForTheRun(handle))
        return false;  // told when it was found
    const platform::DiskUse use = handle->SystemUse();
    TellUnseenWriters(use);
    TellUnwatchedLook(use);
    return MayWriteSectorOfDiskInUse(handle, offset, use);
}

bool LeftAloneForTheRun(platform::Drive* handle)
{
    if (handle == nullptr || g_transport.writtenDisks.empty())
        return false;
    LeftAloneDisk disk = DiskOf(handle, platform::DiskUse{});
    if (!WrittenByAnother(disk))
        return false;
    disk.reason = kWrittenReason;
    disk.text = DriveName(disk) + " is left alone for as long as the manager runs: " + kWrittenReason
        + "; restart the manager once that program no longer uses the disk";
    NoteLeftAloneNow(disk);
    return true;
}

std::vector<LeftAloneDisk> DisksLeftAloneNow()
{
    std::vector<LeftAloneDisk> out;
    for (const TRANSPORT_STATE::RefusedDisk& r : g_transport.refusedDisks) {
        LeftAloneDisk disk;
        disk.drive = r.drive;
        disk.device = r.device;
        disk.model = r.model;
        disk.serial = r.serial;
        disk.reason = r.reason;
        disk.text = r.text;
        out.push_back(std::move(disk));
    }
    std::sort(out.begin(), out.end(), [](const LeftAloneDisk& a, const LeftAloneDisk& b) { return a.drive < b.drive; });
    return out;
}

bool DiskLeftAloneNow(int drive, LeftAloneDisk* disk)
{
    for (const LeftAloneDisk& d : DisksLeftAloneNow()) {
        if (d.drive != drive)
            continue;
        if (disk != nullptr)
            *disk = d;
        return true;
    }
    return false;
}

void ForgetDisksLeftAlone() { g_transport.refusedDisks.clear(); }

bool MayWriteMailboxSector(platform::Drive* handle, int64_t offset, const platform::DiskUse& use)
{
    if (handle == nullptr)
        return false;
    TellUnseenWriters(use);
    TellUnwatchedLook(use);
    if (LeftAloneForTheRun(handle))
        return false;  // told when it was found
    return MayWriteSectorOfDiskInUse(handle, offset, use);
}

void LeaveWrittenDiskAlone(platform::Drive* handle, int64_t offset)
{
    if (handle == nullptr)
        return;
    LeftAloneDisk disk = DiskOf(handle, platform::DiskUse{});
    if (!WrittenByAnother(disk))
        g_transport.writtenDisks.push_back({disk.drive, disk.model, disk.serial});
    disk.reason = kWrittenReason;
    const std::string sector = offset >= 0 ? " " + std::to_string(offset / 512) : std::string();
    Report(disk, " is left alone for as long as the manager runs: another program wrote its mailbox sector" + sector
                     + " while an exchange used it (their data stays), so nothing more is written to the disk, by "
                       "scans and monitoring alike; restart the manager once that program no longer uses the disk");
}

void TellWritersThatCame(platform::Drive* handle, int64_t offset, const platform::DiskUse& before,
                         const platform::DiskUse& after)
{
    if (handle == nullptr || offset < 0)
        return;
    const uint64_t lba = static_cast<uint64_t>(offset / 512);
    const std::vector<platform::DiskWriter> earlier = before.WritersOver(lba);
    std::vector<platform::DiskWriter> came;
    for (const platform::DiskWriter& w : after.WritersOver(lba)) {
        if (std::none_of(earlier.begin(), earlier.end(), [&w](const platform::DiskWriter& e) { return e.pid == w.pid; }))
            came.push_back(w);
    }
    if (came.empty())
        return;
    LeftAloneDisk disk = DiskOf(handle, after);
    disk.reason = "opened for writing during an exchange by " + WritersText(came);
    Report(disk, ": " + WritersText(came) + " opened the disk for writing while an exchange used its mailbox sector "
                     + std::to_string(lba) + ": what it wrote to that sector meanwhile may have been overwritten by the "
                     "exchange, and the kept content went back only over a sector of the exchange; nothing more is "
                     "written to the disk while it is open so");
}

void TellPendingWriterChecks()
{
    std::vector<TRANSPORT_STATE::WriterCheck> checks;
    checks.swap(g_transport.pendingWriterChecks);
    for (size_t i = 0; i < checks.size(); ++i) {
        // One question a disk: with the earliest operation's answer, the one before all its writes.
        bool asked = false;
        for (size_t j = 0; j < i && !asked; ++j)
            asked = checks[j].drive == checks[i].drive && checks[j].offset == checks[i].offset;
        if (asked)
            continue;
        DriveByNumber drive(checks[i].drive);
        if (drive.Get() != nullptr)
            TellWritersThatCame(drive.Get(), checks[i].offset, checks[i].before, drive.Get()->SystemUseAfterWrites());
    }
}
