// Physical drive access: the only way the controller module reaches a disk.
//
// A drive is named by its recorded path "\\.\PhysicalDrive%d" (0 to 15) inside the program only;
// texts for the user name it as the running system does (DriveSystemName). Which disk a number
// means is the backend's business: the Linux backend maps numbers to whole SCSI/ATA disks (/dev/sda,
// /dev/sdb, ... in the order of their names), the simulated backend to the emulator's host drive
// slots ("emulated drive N", as krcsim show numbers them). Exactly one backend is installed at a
// time (SetDriveProvider); tests install the simulated one in-process.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

inline constexpr int kMaxPhysicalDrives = 16;
inline constexpr uint32_t kSectorSize = 512;
// How long an open waits for a disk whose lock another thread or process holds.
inline constexpr uint32_t kDiskLockWaitMs = 5000;
inline constexpr uint32_t kDiskLockPollMs = 50;

// The device descriptor a drive reports besides (or instead of) IDENTIFY data.
struct StorageDescriptor {
    std::string vendor;
    std::string product;
    std::string revision;
    std::string serial;
};

enum class OpenError {
    None,
    NoSuchDrive,       // no disk behind this number
    AccessDenied,      // the process lacks the rights (root or the "disk" group on Linux)
    UnsupportedDrive,  // e.g. a logical block size other than 512 bytes
    IoError,
    InUse,             // another program (another manager, of any user) holds the disk's lock
};

[[nodiscard]] const char* ToString(OpenError error);

// A partition as the kernel keeps it (sysfs start and size), in 512-byte sectors.
struct PartitionExtent {
    uint64_t start = 0;
    uint64_t count = 0;
};

// A process other than ours that may write the disk, or one of its partitions, by a path the
// kernel shows (/proc/<pid>/fd and each task's own table where it differs, fdinfo, a ring's
// fdinfo, maps, status): a descriptor open for writing (or for reading and writing), by the
// device number of what it opened; a descriptor of the disk's SCSI generic or bsg node, whatever
// its mode; one open only for reading by a process that holds CAP_SYS_RAWIO (SG_IO writes through
// it); a file registered with an io_uring; a shared writable mapping. Such a program makes no
// claim an exclusive open or sysfs would show (a virtual machine's raw or pass-through disk, a
// database on a raw device).
struct DiskWriter {
    enum class Kind {
        OpenForWriting,  // a descriptor open for writing
        ScsiGeneric,     // a descriptor of the disk's SCSI generic or bsg node (`node`)
        RawIo,           // a descriptor open only for reading, by a holder of CAP_SYS_RAWIO
        IoUring,         // a file registered with an io_uring (or a ring whose files cannot be read)
        SharedMapping,   // a shared writable mapping of the disk or partition
    };
    int pid = 0;
    std::string program;     // /proc/<pid>/comm
    // The disk itself, or a partition whose place the kernel cannot tell: every sector is theirs.
    bool wholeDisk = true;
    PartitionExtent partition;  // else the partition it opened, as the kernel places it
    Kind kind = Kind::OpenForWriting;
    std::string node{};  // ScsiGeneric: the node's path (/dev/sg2, /dev/bsg/2:0:0:0)
};

// What the running system holds a disk for, as found when the drive's handle was last asked.
struct DiskUse {
    bool mounted = false;      // a mounted file system on the disk or on one of its partitions
    bool raidMember = false;   // an md array holds the disk or a partition
    bool lvm = false;          // LVM (device mapper with an "LVM-" uuid) holds it
    bool deviceMapper = false; // other device mapper (crypt, linear, multipath) holds it
    bool loop = false;         // the backing device of a loop device (the disk or a partition)
    bool otherHolder = false;  // another holder in /sys/block/X/holders (bcache, ...)
    bool swap = false;         // active swap on it
    bool busy = false;         // the exclusive open was refused (EBUSY) for a reason not found above
    // The use is of the whole disk itself, not only of partitions in its partition table (or
    // where it is cannot be told): no sector of the disk is outside the system's data.
    bool wholeDisk = false;
    // The partitions the kernel has made of the disk, whatever its partition table says now
    // (a table rewritten without a re-read, a partition added by BLKPG).
    std::vector<PartitionExtent> kernelPartitions;
    // Other processes that may write the disk or a partition (DiskWriter). They are no hold of the
    // system's (a writer of a partition leaves the rest of the disk alone): whether one stops a
    // write depends on the sector (WritesOver).
    std::vector<DiskWriter> writers;
    // Why the look for those writers cannot see every process of the machine (this process is
    // not root, or runs in a PID or user namespace of its own); empty when it sees them all.
    std::string writersUnseen;
    // Why the disks' device nodes cannot be watched between looks for those writers (writer_look.h),
    // so that every question takes a look of its own; empty when they are watched.
    std::string lookUnwatched;
    [[nodiscard]] bool Held() const;
    // The writers whose part of the disk holds sector `lba`.
    [[nodiscard]] std::vector<DiskWriter> WritersOver(uint64_t lba) const;
    [[nodiscard]] std::string Describe() const;  // "mounted / RAID member / LVM / swap" as applies
};

// One open drive. Transfers are positioned and report the exact number of bytes moved;
// a short transfer is a failure for every caller of ours.
class Drive {
public:
    virtual ~Drive() = default;
    // What the running system holds the disk for (nothing: an empty DiskUse), asked before the
    // first write over the mailbox sector. Every open handle holds the disk's lock, shared by
    // every process of every user, until it is closed; a disk that nothing holds is from this
    // question on also held exclusively for as long.
    [[nodiscard]] virtual DiskUse SystemUse() const { return {}; }
    // The same, asked after this process wrote to disks: what the answer shows of other programs
    // is looked up after the last of those writes (SystemUse may answer from a look a moment old).
    [[nodiscard]] virtual DiskUse SystemUseAfterWrites() const { return SystemUse(); }
    // Bytes read or written, or -1 on an error. Offsets are byte offsets from the start.
    [[nodiscard]] virtual int64_t ReadAt(int64_t offset, void* buffer, uint32_t length) = 0;
    [[nodiscard]] virtual int64_t WriteAt(int64_t offset, const void* buffer, uint32_t length) = 0;
    // ATA IDENTIFY DEVICE: the 512 data bytes as the drive sends them.
    [[nodiscard]] virtual bool AtaIdentify(uint8_t data[512]) = 0;
    [[nodiscard]] virtual bool QueryStorageDescriptor(StorageDescriptor& out) = 0;
    // Makes what was written durable on the medium (fdatasync on a block device, which sends the
    // drive's cache flush); false when it failed. A drive without a volatile cache of its own
    // (an in-memory fake) has nothing to flush.
    [[nodiscard]] virtual bool Flush() { return true; }
    // Whether the last failed WriteAt was refused by the running system (the kernel keeps the
    // disk for itself, e.g. as active swap: EBUSY, EPERM, ETXTBSY), not lost to an I/O error.
    [[nodiscard]] virtual bool WriteRefused() const { return false; }
    // The name the running system gives the disk (/dev/sda), for messages; empty without one.
    [[nodiscard]] virtual std::string SystemName() const { return std::string(); }
};

// A full scan begins: the next question of what holds a disk asks the kernel anew (a backend that
// shares one look at the kernel between the questions of several disks takes a new one).
void LookAgainAtDiskUse();
// How often LookAgainAtDiskUse was called (for such a backend).
[[nodiscard]] uint64_t DiskUseLookRequests();

class DriveProvider {
public:
    virtual ~DriveProvider() = default;
    // Opens drive `number` (0 to 15) for reading and writing; nullptr and a reason on failure.
    // The drive's lock is taken first: a lock held by this thread already is shared, one held
    // elsewhere is waited for (kDiskLockWaitMs at most, through the clock), then InUse.
    [[nodiscard]] virtual std::unique_ptr<Drive> Open(int number, OpenError& error) = 0;
    // The name the running system gives drive `number` (/dev/sda), for messages; empty without one.
    [[nodiscard]] virtual std::string DriveName(int number) const
    {
        (void)number;
        return std::string();
    }
};

// Installs the backend used by OpenPhysicalDrive. Passing nullptr leaves no drive openable.
void SetDriveProvider(std::shared_ptr<DriveProvider> provider);
[[nodiscard]] std::shared_ptr<DriveProvider> CurrentDriveProvider();

// "\\.\PhysicalDrive%d" with 0 <= %d <= 15 gives the number; anything else -1.
[[nodiscard]] int ParsePhysicalDrivePath(const char* path);
// Writes "\\.\PhysicalDrive<number>" into a 128-byte field.
void FormatPhysicalDrivePath(int number, char out[128]);
// The name the running system gives drive `number` now (/dev/sdb), for messages: the installed
// backend's DriveName; empty without one.
[[nodiscard]] std::string DriveSystemName(int number);

// A check run before every open, read, write and IDENTIFY of a drive, with the operation's name
// ("open", "read", "write", "identify", "descriptor", "flush") and the drive number. Test builds install
// one that fails the running test when a drive is touched on the GUI thread while its event loop
// runs (tests/support/gui_thread_guard.h); the program installs none. nullptr removes it.
using DriveAccessCheck = void (*)(const char* operation, int number);
void SetDriveAccessCheck(DriveAccessCheck check);

// Opens the drive a recorded path names; nullptr is the invalid handle. The reason of the
// last failure on this thread is kept for diagnostics (LastOpenError).
[[nodiscard]] Drive* OpenPhysicalDrive(const char* path);
void CloseDrive(Drive* drive);
// The number an open handle of OpenPhysicalDrive was opened by; -1 for any other pointer.
[[nodiscard]] int PhysicalDriveNumber(const Drive* drive);
[[nodiscard]] OpenError LastOpenError();

// Opens since the last reset (all threads): those that gave a drive, and those refused for lack of
// rights. Start-up tells by them that the manager can reach no disk at all because of its rights.
struct DriveOpenCounts {
    uint32_t opened = 0;
    uint32_t denied = 0;
    // The drives refused for lack of rights, each once, by their system names ("drive N" for one
    // without a name).
    std::vector<std::string> deniedNames;
};
[[nodiscard]] DriveOpenCounts OpenCountsSinceReset();
void ResetOpenCounts();

}  // namespace platform
