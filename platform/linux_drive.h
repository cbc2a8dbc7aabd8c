// The Linux drive backend: drive numbers 0 to 15 are the machine's whole SCSI/ATA disks
// (/dev/sd*, in natural name order sda..sdz, sdaa, ...). NVMe disks are not SCSI/ATA and have no
// ATA pass-through, so they are left out, as are partitions, device-mapper, md, loop, zram and
// optical drives.
//
// Sector I/O bypasses the page cache (O_DIRECT) so that a read after a write reaches the disk's
// controller, never a cached copy of the request: every transfer is exactly one pread or one
// pwrite of an aligned bounce buffer. IDENTIFY goes through SG_IO with ATA PASS-THROUGH(16); the
// storage descriptor comes from sysfs or SCSI INQUIRY.
//
// Every system call goes through a FileOps table and every path starts at an injectable root,
// so tests run against a fake sysfs tree, a regular file or counting wrappers.
#pragma once

#include "platform/disk_lock.h"
#include "platform/drive.h"
#include "platform/writer_look.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

// The system calls the backend makes, as a table so that tests can count or fail them.
struct FileOps {
    int (*open)(const char* path, int flags);
    int (*close)(int fd);
    int (*fstat)(int fd, struct stat* st);
    ssize_t (*pread)(int fd, void* buffer, size_t length, off_t offset);
    ssize_t (*pwrite)(int fd, const void* buffer, size_t length, off_t offset);
    int (*ioctl)(int fd, unsigned long request, void* argument);
    int (*flock)(int fd, int operation);
};

// The real system calls.
[[nodiscard]] const FileOps& SystemFileOps();

// What the loop driver says of one loop device (LOOP_GET_STATUS64).
struct LoopStatus {
    enum class Answer {
        Bound,    // it has a backing file: the fields below
        Unbound,  // no backing file (ENXIO): it uses nothing
        Unknown,  // it could not be asked (no node, not the device sysfs names, refused)
    };
    Answer answer = Answer::Unknown;
    dev_t fileDevice = 0;     // lo_device: the device of the file system holding the backing file
    uint64_t fileInode = 0;   // lo_inode
    dev_t backingDevice = 0;  // lo_rdevice: the device number of a backing block device node
};

// Asks the loop driver about loop device `name` (a folder of <sysfs>/block) whose number sysfs
// gives as `device`, through its node <dev>/<name>.
using LoopStatusQuery = std::function<LoopStatus(const std::string& dev, const std::string& name, dev_t device)>;
// The real question: the node opened read-only, checked to be `device`, then LOOP_GET_STATUS64.
[[nodiscard]] LoopStatus AskLoopDriver(const std::string& dev, const std::string& name, dev_t device);

// What descriptor `fd` of /proc/<pid>/fd (the folder open as `fdFolder`) has open: stat of the
// file it leads to (fstatat following the link), so a node that is gone or in another mount
// namespace is still told by its device number.
using OpenedFileQuery = std::function<int(int fdFolder, const char* fd, struct stat* st)>;
// What a path leads to (stat): the names a ring's fdinfo gives its registered files by, and the
// files maps names.
using PathStatQuery = std::function<int(const std::string& path, struct stat* st)>;
// Whether tasks `a` and `b` share one descriptor table: 0 they do, 1 they do not, -1 it cannot be
// told (each is then looked into).
using SameFilesQuery = std::function<int(pid_t a, pid_t b)>;

// Where the backend looks: the sysfs mount, the device folder, the mount table, swap, the
// process table, and the questions the fake trees of tests cannot answer.
struct LinuxDriveRoots {
    std::string sysfs = "/sys";
    std::string dev = "/dev";
    std::string mountInfo = "/proc/self/mountinfo";
    std::string swaps = "/proc/swaps";
    std::string proc = "/proc";
    // Our own process, whose descriptors are not another program's (0: getpid()).
    pid_t self = 0;
    LoopStatusQuery loopStatus;  // empty: AskLoopDriver
    OpenedFileQuery openedFile;  // empty: fstatat
    // The watch of the disks' nodes that tells when the shared look may be reused (writer_look.h);
    // empty: inotify. With it set, the shared look is used over a fake tree too.
    std::function<std::unique_ptr<NodeOpenWatch>()> openWatch;
    PathStatQuery pathStat;      // empty: stat
    // Empty: kcmp(KCMP_FILES) on the real tree; a fake tree (openedFile set) then looks into
    // every task.
    SameFilesQuery sameFiles;
};

// What the running system holds disk `name` (a folder of <sysfs>/block) for, by every path the
// kernel reaches it: a mount of the disk or of one of its partitions (mountinfo's device numbers
// and sources), holders of the disk and of its partitions (md, LVM and other device mapper by the
// holder's dm/uuid, others), a loop device backed by either (each bound loop device asked by
// LOOP_GET_STATUS64: its backing device number, or the device of the file system its backing
// file lies on, whatever name backing_file shows; a loop device that cannot be asked holds the
// disk whole), active swap on either; the kernel's own partitions of the disk (their sysfs start
// and size); and the other processes that may write the disk or a partition (DiskWriter: every
// task's descriptor table by device number and fdinfo's access mode, the disk's SCSI generic and
// bsg nodes from <sysfs>/block/X/device, CAP_SYS_RAWIO from status, a ring's registered files
// from its fdinfo, shared writable mappings from maps and map_files; our own process and its
// threads are left out), with what this process cannot see of them (UnseenWriterProcesses).
// `exclusiveRefused`: an exclusive open of the disk was refused; when none of these uses is found
// the disk is `busy` (where cannot be told, so the whole disk). The exclusive open does not tell
// the rest: a loop device claims nothing of its backing device, so this is asked either way.
[[nodiscard]] DiskUse FindLinuxDiskUse(const LinuxDriveRoots& roots, const std::string& name, bool exclusiveRefused);

// Why this process cannot look into every process's descriptors, from its own status (under
// roots.proc) and uid_map: it lacks CAP_SYS_PTRACE or both CAP_DAC_READ_SEARCH and
// CAP_DAC_OVERRIDE (not root), NSpid names it in more than one PID namespace (a container's), or
// it runs in a user namespace of its own. Empty when it sees every process.
[[nodiscard]] std::string UnseenWriterProcesses(const LinuxDriveRoots& roots);

// The questions of drives' handles share one look through /proc for writers (writer_look.h):
// SystemUse answers from a look that started at most kWriterLookReuseMs ago, or from an older one
// while every open of a node of the disk since it started was closed again (the disk's nodes
// watched since before it; closes count when the look found no other program holding the disk);
// SystemUseAfterWrites from one taken after this process's last sector write
// (NoteSectorWritten), or from an older one under the same watch. A full scan
// (LookAgainAtDiskUse) takes a new look. FindLinuxDiskUse itself always looks.
// The shared looks taken so far (for tests and benchmarks).
[[nodiscard]] uint64_t SharedWriterLooks();
// Ends the watch of the disks' nodes and joins its reader thread, at the program's orderly end
// (before any static object goes); a question asked after it is answered by a look of its own.
void EndDiskOpenWatch();
// FindLinuxDiskUse with that shared look: the question a drive's handle asks (`afterWrites`: as
// SystemUseAfterWrites).
[[nodiscard]] DiskUse SharedLinuxDiskUse(const LinuxDriveRoots& roots, const std::string& name, bool exclusiveRefused,
                                         bool afterWrites = false);
// Drops the shared look and its watch (tests that change roots between cases).
void ForgetSharedWriterLook();
// Opens one of a disk's nodes for this process (the backend's every open of a disk goes here):
// the open the watch then reports is not taken for another program's.
[[nodiscard]] int OpenOwnDiskNode(const FileOps& ops, const std::string& path, int flags);
// Closes this process's descriptor `fd` of the disk's node `path` (every close of a descriptor
// OpenOwnDiskNode gave goes here): the close the watch then reports is not taken for another
// program's. Returns what close returned.
int CloseOwnDiskNode(const FileOps& ops, const std::string& path, int fd);
// A sector was written to a disk by this process (LinuxDrive::WriteAt calls it).
void NoteSectorWritten();

// The whole SCSI/ATA disks under <sysfs>/block in drive-number order, at most 16 names.
[[nodiscard]] std::vector<std::string> ListLinuxDisks(const std::string& sysfsRoot);

// Drive-number order of two disk names: shorter names first, then by name (sdz before sdaa).
[[nodiscard]] bool DiskNameLess(const std::string& a, const std::string& b);

// Drive text from a device or from sysfs: stops at the first NUL, keeps printable ASCII only,
// trims white space at both ends.
[[nodiscard]] std::string CleanDriveText(const char* text, size_t length);

// The drive number (in ListLinuxDisks order) of the disk that holds the root file system, found
// through the mount table and sysfs (a partition gives its disk, a device-mapper or md device the
// one disk below it); -1 when that is not one of our disks or cannot be told.
[[nodiscard]] int RootFileSystemDiskNumber(const LinuxDriveRoots& roots = LinuxDriveRoots());

// One open disk (or, for tests, a regular file opened the same way).
class LinuxDrive final : public Drive {
public:
    enum class Kind { BlockDevice, RegularFile };

    // Opens `path` with O_RDWR | O_DIRECT | O_CLOEXEC | O_NOFOLLOW and checks that it is what
    // `kind` says (and, when `expectedDevice` is non-zero, that device number); a block device
    // must have 512-byte logical blocks. `sysfsDiskDir` (may be empty) is the disk's folder in
    // sysfs, used for the storage descriptor. On failure nullptr, `error` and `message` say why.
    [[nodiscard]] static std::unique_ptr<LinuxDrive> Open(const std::string& path, Kind kind,
                                                          const FileOps& ops, OpenError& error,
                                                          std::string& message, dev_t expectedDevice = 0,
                                                          std::string sysfsDiskDir = std::string());
    ~LinuxDrive() override;
    LinuxDrive(const LinuxDrive&) = delete;
    LinuxDrive& operator=(const LinuxDrive&) = delete;

    // Offsets and lengths must be multiples of 512; the caller's buffer needs no alignment.
    // Exactly one pread/pwrite per call; a short transfer returns the short count.
    [[nodiscard]] int64_t ReadAt(int64_t offset, void* buffer, uint32_t length) override;
    [[nodiscard]] int64_t WriteAt(int64_t offset, const void* buffer, uint32_t length) override;
    // IDENTIFY DEVICE through SG_IO ATA PASS-THROUGH(16); false on a regular file.
    [[nodiscard]] bool AtaIdentify(uint8_t data[512]) override;
    // Vendor, product and revision from sysfs (else standard INQUIRY), serial from VPD page 0x80
    // (sysfs vpd_pg80, else INQUIRY EVPD); false when neither product nor serial is known.
    [[nodiscard]] bool QueryStorageDescriptor(StorageDescriptor& out) override;
    // fdatasync: on a block device the kernel sends the drive's cache flush.
    [[nodiscard]] bool Flush() override;
    // The last failed pwrite ended with EBUSY, EPERM or ETXTBSY (a disk the kernel keeps, e.g.
    // active swap).
    [[nodiscard]] bool WriteRefused() const override { return writeRefused_; }

    [[nodiscard]] const std::string& path() const { return path_; }
    [[nodiscard]] std::string SystemName() const override { return path_; }

    // What the system holds the disk for, found at the first call (the exclusive open is tried
    // then and kept with the disk's lock); nothing for a handle without the lock.
    [[nodiscard]] DiskUse SystemUse() const override;
    [[nodiscard]] DiskUse SystemUseAfterWrites() const override;
    // The disk's lock (TakeLinuxDiskLock), the handle's until it closes.
    void HoldLock(std::shared_ptr<DiskLockHold> hold);

private:
    LinuxDrive(const FileOps& ops, int fd, std::string path, Kind kind, std::string sysfsDiskDir);
    [[nodiscard]] uint8_t* Bounce(uint32_t length);
    [[nodiscard]] bool ScsiInquiry(bool vitalPage, uint8_t page, uint8_t* data, uint32_t length,
                                   uint32_t& received);
    // A SCSI command reading up to length bytes from the device into data through SG_IO: true when the
    // request went through and the device reported no error; resid, the bytes left untransferred.
    [[nodiscard]] bool ScsiDataIn(uint8_t* cdb, uint8_t cdbLength, void* data, uint32_t length, int& resid);

    const FileOps& ops_;
    int fd_;
    std::string path_;
    Kind kind_;
    std::string sysfsDiskDir_;
    uint8_t* bounce_ = nullptr;
    uint32_t bounceSize_ = 0;
    bool writeRefused_ = false;
    std::shared_ptr<DiskLockHold> lock_;
};

// The lock of a disk (or image file) across processes and users: flock(LOCK_EX) on a descriptor
// of the device node, which every process that opens /dev/sdX shares. With `roots` (a block
// device), the first SystemUse() of a handle then tries an exclusive open (O_EXCL), kept as long
// as the lock, so nothing mounts or assembles the disk while its mailbox sector is ours, and looks
// up what holds the disk (FindLinuxDiskUse), whether or not that open was refused. nullptr when the lock is not
// had within kDiskLockWaitMs; `message` says why, and `openErrno` (optional) the errno of a failed
// open of the node (0 when the node opened).
[[nodiscard]] std::shared_ptr<DiskLockHold> TakeLinuxDiskLock(DiskLockTable& table, const FileOps& ops,
                                                              const LinuxDriveRoots* roots, const std::string& name,
                                                              const std::string& path, std::string& message,
                                                              int* openErrno = nullptr);

// Drive numbers 0 to 15 are the disks ListLinuxDisks names at the time of each Open.
class LinuxDriveProvider final : public DriveProvider {
public:
    explicit LinuxDriveProvider(LinuxDriveRoots roots = LinuxDriveRoots(), const FileOps* ops = nullptr);
    [[nodiscard]] std::unique_ptr<Drive> Open(int number, OpenError& error) override;
    // <dev>/<name> of the disk ListLinuxDisks gives that number now.
    [[nodiscard]] std::string DriveName(int number) const override;
    // The reason of the last failed Open, e.g. "/dev/sda: Permission denied: opening disks needs
    // root or membership of the "disk" group". Empty after a successful one.
    [[nodiscard]] std::string LastErrorMessage() const;

private:
    LinuxDriveRoots roots_;
    const FileOps& ops_;
    mutable std::mutex lock_;
    std::string lastMessage_;
    DiskLockTable locks_;
};

// Drive number n is the n-th file of a list, opened like a disk (O_DIRECT): for tests and tools
// that run the transport over image files instead of the machine's disks.
class LinuxFileDriveProvider final : public DriveProvider {
public:
    explicit LinuxFileDriveProvider(std::vector<std::string> paths, const FileOps* ops = nullptr);
    [[nodiscard]] std::unique_ptr<Drive> Open(int number, OpenError& error) override;

private:
    std::vector<std::string> paths_;
    const FileOps& ops_;
    DiskLockTable locks_;
};

// Installs LinuxDriveProvider over the real /sys and /dev as the drive backend.
void InstallLinuxDriveProvider();

}  // namespace platform
