#include "platform/linux_drive.h"

#include "platform/clock.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <linux/kcmp.h>
#include <linux/loop.h>
#include <scsi/sg.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace platform {
namespace {

namespace fs = std::filesystem;

int SysOpen(const char* path, int flags) { return ::open(path, flags); }
int SysClose(int fd) { return ::close(fd); }
int SysFstat(int fd, struct stat* st) { return ::fstat(fd, st); }
ssize_t SysPread(int fd, void* buffer, size_t length, off_t offset) { return ::pread(fd, buffer, length, offset); }
ssize_t SysPwrite(int fd, const void* buffer, size_t length, off_t offset)
{
    return ::pwrite(fd, buffer, length, offset);
}
int SysIoctl(int fd, unsigned long request, void* argument) { return ::ioctl(fd, request, argument); }
int SysFlock(int fd, int operation) { return ::flock(fd, operation); }

const FileOps kSystemOps = {SysOpen, SysClose, SysFstat, SysPread, SysPwrite, SysIoctl, SysFlock};

constexpr uint32_t kBounceAlignment = 4096;
constexpr unsigned kScsiTimeoutMs = 10000;
constexpr uint8_t kScsiCheckCondition = 0x02;
constexpr size_t kMaxTextFile = 4096;

// The target of symbolic link `path`, empty when it cannot be read.
std::string LinkTarget(const std::string& path)
{
    char target[256];
    const ssize_t length = ::readlink(path.c_str(), target, sizeof(target) - 1);
    return length > 0 ? std::string(target, static_cast<size_t>(length)) : std::string();
}

// This process's number in the process table under roots.proc: roots.self for a fake tree, else
// what <proc>/self leads to, which counts in the PID namespace of that /proc mount (getpid()
// counts in our own, and is another process's number in an ancestor's /proc). -1 when this
// process is not in that table at all.
long OwnProcessNumber(const LinuxDriveRoots& roots)
{
    if (roots.self != 0)
        return static_cast<long>(roots.self);
    const std::string target = LinkTarget(roots.proc + "/self");
    if (target.empty() || target.size() > 9
        || !std::all_of(target.begin(), target.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return -1;
    return std::strtol(target.c_str(), nullptr, 10);
}

// What /proc/<pid>/ns/pid leads to in the initial PID namespace: the kernel numbers it so
// (PROC_PID_INIT_INO), whichever /proc is mounted.
constexpr const char* kInitialPidNamespace = "pid:[4026531836]";

// Reads at most kMaxTextFile bytes of a (sysfs) file; false when it cannot be opened.
bool ReadSmallFile(const std::string& path, std::string& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out.assign(kMaxTextFile, '\0');
    in.read(&out[0], static_cast<std::streamsize>(out.size()));
    out.resize(static_cast<size_t>(in.gcount()));
    return true;
}

bool ReadNumber(const std::string& path, long long& value)
{
    std::string text;
    if (!ReadSmallFile(path, text))
        return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtoll(text.c_str(), &end, 10);
    return errno == 0 && end != text.c_str();
}

// "8:16\n" -> device number; 0 when unreadable.
dev_t ReadDeviceNumber(const std::string& path)
{
    std::string text;
    if (!ReadSmallFile(path, text))
        return 0;
    unsigned major = 0;
    unsigned minor = 0;
    char tail = 0;
    if (std::sscanf(text.c_str(), "%u:%u%c", &major, &minor, &tail) < 2)
        return 0;
    return makedev(major, minor);
}

bool IsScsiDiskName(const std::string& name)
{
    if (name.size() < 3 || name.compare(0, 2, "sd") != 0)
        return false;
    return std::all_of(name.begin() + 2, name.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

std::string ErrnoText(int error) { return std::strerror(error); }

// Maps an open() failure to the reason the caller sees.
OpenError ErrorFromErrno(int error, const std::string& path, std::string& message)
{
    switch (error) {
    case EACCES:
    case EPERM:
        message = path + ": " + ErrnoText(error) + ": opening disks needs root or membership of the \"disk\" group";
        return OpenError::AccessDenied;
    case EROFS:
        message = path + ": the disk is read-only; the controller channel needs write access";
        return OpenError::AccessDenied;
    case ENOENT:
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
    case ENOTDIR:
        message = path + ": " + ErrnoText(error);
        return OpenError::NoSuchDrive;
    case ELOOP:
        message = path + ": is a symbolic link, not a disk";
        return OpenError::NoSuchDrive;
    case EINVAL:
        message = path + ": direct (uncached) I/O is not supported";
        return OpenError::UnsupportedDrive;
    default:
        message = path + ": " + ErrnoText(error);
        return OpenError::IoError;
    }
}

struct SenseInfo {
    uint8_t key = 0;
    uint8_t asc = 0;
    uint8_t ascq = 0;
    bool ataStatusKnown = false;
    uint8_t ataStatus = 0;
};

// Decodes fixed (0x70/0x71) or descriptor (0x72/0x73) sense data of `length` valid bytes.
bool DecodeSense(const uint8_t* sense, size_t length, SenseInfo& info)
{
    if (length < 4)
        return false;
    const uint8_t code = sense[0] & 0x7F;
    if (code == 0x72 || code == 0x73) {
        info.key = sense[1] & 0x0F;
        info.asc = sense[2];
        info.ascq = sense[3];
        const size_t total = std::min<size_t>(length, 8u + (length >= 8 ? sense[7] : 0));
        size_t at = 8;
        while (at + 2 <= total) {
            const uint8_t type = sense[at];
            const size_t size = 2u + sense[at + 1];
            if (at + size > total)
                break;
            if (type == 0x09 && size >= 14) {  // ATA Status Return descriptor
                info.ataStatusKnown = true;
                info.ataStatus = sense[at + 13];
            }
            at += size;
        }
        return true;
    }
    if (code == 0x70 || code == 0x71) {
        if (length < 14)
            return false;
        info.key = sense[2] & 0x0F;
        info.asc = sense[12];
        info.ascq = sense[13];
        return true;
    }
    return false;
}

// True when an SG_IO request finished well: GOOD status, or the "ATA pass-through information
// available" note without an ATA error.
bool ScsiRequestSucceeded(const sg_io_hdr_t& hdr, const uint8_t* sense)
{
    if ((hdr.info & SG_INFO_OK_MASK) == SG_INFO_OK && hdr.status == 0 && hdr.host_status == 0 &&
        hdr.driver_status == 0)
        return true;
    if (hdr.host_status != 0 || (hdr.driver_status & ~0x08u) != 0)  // 0x08: sense data present
        return false;
    if (hdr.status != 0 && hdr.status != kScsiCheckCondition)
        return false;
    SenseInfo info;
    if (!DecodeSense(sense, std::min<size_t>(hdr.sb_len_wr, hdr.mx_sb_len), info))
        return hdr.status == 0;
    if (info.key == 0x00 && info.asc == 0 && info.ascq == 0)
        return hdr.status == 0;
    if ((info.key == 0x00 || info.key == 0x01) && info.asc == 0x00 && info.ascq == 0x1D)
        return !info.ataStatusKnown || (info.ataStatus & 0x21) == 0;  // ERR, DF
    return false;
}

// Resolves a sysfs block-device folder to the name of the whole disk below it, following
// partitions to their disk and device-mapper / md devices to the one disk under all their slaves.
std::string DiskBelow(const std::string& sysfsRoot, const fs::path& deviceDir, int depth)
{
    std::error_code ec;
    const fs::path dir = fs::canonical(deviceDir, ec);
    if (ec || depth > 8)
        return std::string();
    if (fs::exists(dir / "partition", ec))
        return dir.parent_path().filename().string();
    const fs::path slaves = dir / "slaves";
    if (fs::is_directory(slaves, ec)) {
        std::set<std::string> disks;
        bool any = false;
        for (const fs::directory_entry& entry : fs::directory_iterator(slaves, ec)) {
            any = true;
            disks.insert(DiskBelow(sysfsRoot, fs::path(sysfsRoot) / "class" / "block" / entry.path().filename(),
                                   depth + 1));
        }
        if (any)
            return disks.size() == 1 ? *disks.begin() : std::string();
    }
    return dir.filename().string();
}

// A table of ours that leaves flock out locks through the system call.
int FlockOf(const FileOps& ops, int fd, int operation)
{
    return ops.flock != nullptr ? ops.flock(fd, operation) : ::flock(fd, operation);
}

// /proc/swaps and mountinfo write blanks, tabs, newlines and backslashes in names as \ooo.
std::string Unescaped(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 3 < text.size() && std::isdigit(static_cast<unsigned char>(text[i + 1]))
            && std::isdigit(static_cast<unsigned char>(text[i + 2])) && std::isdigit(static_cast<unsigned char>(text[i + 3]))) {
            out.push_back(static_cast<char>(((text[i + 1] - '0') << 6) | ((text[i + 2] - '0') << 3) | (text[i + 3] - '0')));
            i += 3;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

// The lines of a /proc table, at most kMaxTableLines of them.
constexpr size_t kMaxTableLines = 100000;
template <typename Each>
void ForEachLine(const std::string& path, Each each)
{
    std::ifstream in(path);
    std::string line;
    for (size_t n = 0; n < kMaxTableLines && std::getline(in, line); ++n)
        each(line);
}

// The lock of one disk across processes, and the exclusive open that goes with it: taken at the
// first question of what holds the disk, which comes before anything is written over its
// mailbox sector, and kept until the last handle of the disk closes. An open that only reads
// (the IDENTIFY of each monitoring cycle) never claims the disk, so it never makes a mount fail.
class LinuxDiskHold final : public DiskLockHold {
public:
    LinuxDiskHold(const FileOps& ops, int lockFd, const LinuxDriveRoots* roots, std::string name, std::string path)
        : ops_(ops), lockFd_(lockFd), block_(roots != nullptr), name_(std::move(name)), path_(std::move(path))
    {
        if (roots != nullptr)
            roots_ = *roots;
    }
    ~LinuxDiskHold() override
    {
        if (exclusiveFd_ >= 0)
            (void)CloseOwnDiskNode(ops_, path_, exclusiveFd_);
        (void)FlockOf(ops_, lockFd_, LOCK_UN);
        (void)CloseOwnDiskNode(ops_, path_, lockFd_);
    }
    LinuxDiskHold(const LinuxDiskHold&) = delete;
    LinuxDiskHold& operator=(const LinuxDiskHold&) = delete;

    // Asked anew at each call (once before an operation writes over the mailbox sector, once
    // after its write-back): loop devices and other writers claim nothing that the exclusive
    // open would keep out meanwhile.
    DiskUse Use(bool afterWrites);

private:
    const FileOps& ops_;
    int lockFd_;
    bool block_;
    LinuxDriveRoots roots_;
    std::string name_;
    std::string path_;
    std::mutex lock_;
    int exclusiveFd_ = -1;
};

// The disk or one of its partitions: name, device number, whether it is the whole disk, and
// where the kernel places a partition.
struct Part {
    std::string name;
    dev_t device;
    bool whole;
    PartitionExtent extent;
    bool placed = false;
};

// "123" -> 123; false for anything but a plain decimal number.
bool ProcessNumber(const char* text, long& value)
{
    if (text[0] < '1' || text[0] > '9')
        return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtol(text, &end, 10);
    return errno == 0 && *end == '\0' && value > 0;
}

// The access mode of a descriptor, from the "flags:" line (octal) of its fdinfo file (`path`
// below the open folder `folder`); -1 when it cannot be read.
int AccessMode(int folder, const char* path)
{
    const int file = ::openat(folder, path, O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return -1;
    char text[256];
    const ssize_t got = ::read(file, text, sizeof(text) - 1);
    ::close(file);
    if (got <= 0)
        return -1;
    text[got] = '\0';
    const char* flags = std::strstr(text, "flags:");
    if (flags == nullptr)
        return -1;
    char* end = nullptr;
    const unsigned long value = std::strtoul(flags + 6, &end, 8);
    return end == flags + 6 ? -1 : static_cast<int>(value & O_ACCMODE);
}

// The program of a process: its comm (`path` below the open folder `folder`), the name the kernel
// keeps (15 characters at most).
std::string ProgramOf(int folder, const char* path)
{
    const int file = ::openat(folder, path, O_RDONLY | O_CLOEXEC);
    char text[64] = {};
    const ssize_t got = file >= 0 ? ::read(file, text, sizeof(text) - 1) : -1;
    if (file >= 0)
        ::close(file);
    std::string name = got > 0 ? CleanDriveText(text, static_cast<size_t>(got)) : std::string();
    return name.empty() ? "an unnamed program" : name;
}

// One way another process may write a block device (the disk or a partition) or reach it through
// a SCSI generic or bsg node.
struct OpenWriter {
    dev_t device;
    int pid;
    std::string program;
    DiskWriter::Kind kind = DiskWriter::Kind::OpenForWriting;
    bool character = false;  // `device` is a character device's (a SCSI generic or bsg node)
    bool rawIo = false;      // the process holds CAP_SYS_RAWIO: SG_IO through a partition reaches the whole disk
    bool anyDisk = false;    // a ring whose registered files cannot be read: it may hold any disk
    bool unseen = false;     // no writer: a process whose descriptors the kernel lets us not look into
    bool reader = false;     // no writer: it holds the block device open for reading only
};

// Capabilities (linux/capability.h) as bits of status's masks.
constexpr int kCapDacOverride = 1;
constexpr int kCapDacReadSearch = 2;
constexpr int kCapSysRawio = 17;
constexpr int kCapSysPtrace = 19;
// What is read of one process's file at most: status, a ring's fdinfo.
constexpr size_t kMaxProcFile = 1 << 20;
// Tasks of one process listed at most.
constexpr size_t kMaxTasks = 1 << 16;
// Processes that cannot be looked into named by one look at most.
constexpr size_t kUnseenNamed = 3;

// Reads up to `limit` bytes of `path` below the open folder `folder`; false when it cannot be opened.
bool ReadProcFile(int folder, const char* path, std::string& out, size_t limit)
{
    const int file = ::openat(folder, path, O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return false;
    out.clear();
    char buffer[4096];
    while (out.size() < limit) {
        const ssize_t got = ::read(file, buffer, std::min(sizeof(buffer), limit - out.size()));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        out.append(buffer, static_cast<size_t>(got));
    }
    ::close(file);
    return true;
}

// The text after "<field>:" up to the line's end in a status file; false when there is none.
bool StatusField(const std::string& status, const char* field, std::string& value)
{
    const std::string key = std::string(field) + ":";
    for (size_t at = 0; at < status.size();) {
        const size_t end = std::min(status.find('\n', at), status.size());
        if (status.compare(at, key.size(), key) == 0) {
            value = status.substr(at + key.size(), end - at - key.size());
            return true;
        }
        at = end + 1;
    }
    return false;
}

// A capability mask of status (CapEff, CapPrm): hexadecimal; 0 when it cannot be read.
uint64_t StatusMask(const std::string& status, const char* field)
{
    std::string value;
    if (!StatusField(status, field, value))
        return 0;
    return std::strtoull(value.c_str(), nullptr, 16);
}

bool HasCapability(uint64_t mask, int capability) { return ((mask >> capability) & 1u) != 0; }

// The majors of the character devices that reach SCSI devices (sg, bsg), from <proc>/devices.
std::vector<unsigned> ScsiNodeMajors(const std::string& proc)
{
    std::vector<unsigned> majors;
    bool characters = false;
    ForEachLine(proc + "/devices", [&](const std::string& line) {
        if (line.compare(0, 10, "Character ") == 0 || line.compare(0, 6, "Block ") == 0) {
            characters = line[0] == 'C';
            return;
        }
        unsigned major = 0;
        char name[32] = {};
        if (characters && std::sscanf(line.c_str(), "%u %31s", &major, name) == 2
            && (std::strcmp(name, "sg") == 0 || std::strcmp(name, "bsg") == 0))
            majors.push_back(major);
    });
    return majors;
}

// The device of the file system of anonymous inodes (eventfd, epoll, io_uring), so that a
// descriptor of one is told without reading every descriptor's link; 0 when it cannot be told.
dev_t AnonymousInodeDevice()
{
    static const dev_t device = [] {
        const int fd = ::eventfd(0, EFD_CLOEXEC);
        struct stat st {};
        const bool known = fd >= 0 && ::fstat(fd, &st) == 0;
        if (fd >= 0)
            ::close(fd);
        return known ? st.st_dev : dev_t(0);
    }();
    return device;
}

// One process's descriptor tables, ring files and mappings, as one look finds them.
class ProcessLook {
public:
    ProcessLook(const LinuxDriveRoots& roots, const std::vector<unsigned>& scsiMajors, int procFd, const char* pid,
                std::vector<OpenWriter>& writers, size_t& unseenNamed)
        : roots_(roots), scsiMajors_(scsiMajors), procFd_(procFd), pid_(pid), pidNumber_(std::atol(pid)),
          writers_(writers), unseenNamed_(unseenNamed)
    {
    }

    void Run()
    {
        tasks_ = OtherTasks();
        if (!Table(pid_)) {
            Unseen();
            return;
        }
        // A task whose table differs from every one looked into (its main thread exited, or it
        // unshared its descriptors) is looked into as well.
        std::vector<long> looked{pidNumber_};
        for (const std::string& task : tasks_) {
            const long tid = std::atol(task.c_str());
            int same = 1;
            for (size_t i = 0; i < looked.size() && same != 0 && same != -2; ++i)
                same = SameFiles(static_cast<pid_t>(looked[i]), static_cast<pid_t>(tid));
            if (same == 0)
                continue;
            if (same == -2 || !Table(pid_ + "/task/" + task)) {
                Unseen();
                return;
            }
            looked.push_back(tid);
        }
        // The threads share one memory map; a main thread that exited shows none.
        if (!Maps(pid_) && !tasks_.empty())
            (void)Maps(pid_ + "/task/" + tasks_.front());
    }

private:
    // The tasks besides the main thread; none when the task folder's link count says there is
    // only the one (2 + the number of threads).
    std::vector<std::string> OtherTasks() const
    {
        std::vector<std::string> tasks;
        const std::string path = pid_ + "/task";
        struct stat st {};
        if (::fstatat(procFd_, path.c_str(), &st, 0) != 0 || st.st_nlink == 3)
            return tasks;
        const int folder = ::openat(procFd_, path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        DIR* listing = folder >= 0 ? ::fdopendir(folder) : nullptr;
        if (listing == nullptr) {
            if (folder >= 0)
                ::close(folder);
            return tasks;
        }
        long tid = 0;
        while (const struct dirent* entry = ::readdir(listing)) {
            if (tasks.size() < kMaxTasks && ProcessNumber(entry->d_name, tid) && tid != pidNumber_)
                tasks.emplace_back(entry->d_name);
        }
        ::closedir(listing);
        return tasks;
    }

    // 0: one table, 1: two, -1: it cannot be told, -2: the kernel refuses to tell (it lets no
    // one look into the process's tables then).
    int SameFiles(pid_t a, pid_t b) const
    {
        if (roots_.sameFiles)
            return roots_.sameFiles(a, b);
        if (roots_.openedFile)
            return -1;
        const long answer = ::syscall(SYS_kcmp, a, b, KCMP_FILES, 0, 0);
        if (answer < 0)
            return errno == EPERM || errno == EACCES ? -2 : -1;
        return answer == 0 ? 0 : 1;
    }

    // A process whose descriptors the kernel lets this one not look into; a kernel thread
    // (PF_KTHREAD among the flags of stat, the 9th field) writes through none. Only the first
    // few are told apart and named (a manager that is not root meets one in every other user's
    // process); the rest are counted.
    void Unseen()
    {
        if (unseenNamed_ >= kUnseenNamed) {
            OpenWriter unseen{0, static_cast<int>(pidNumber_), std::string()};
            unseen.unseen = true;
            writers_.push_back(std::move(unseen));
            return;
        }
        std::string stat;
        const std::string path = pid_ + "/stat";
        if (ReadProcFile(procFd_, path.c_str(), stat, kMaxTextFile)) {
            const size_t name = stat.rfind(')');
            std::istringstream fields(name == std::string::npos ? std::string() : stat.substr(name + 1));
            std::string field;
            unsigned long flags = 0;
            for (int i = 3; i <= 9 && fields >> field; ++i) {
                if (i == 9)
                    flags = std::strtoul(field.c_str(), nullptr, 10);
            }
            constexpr unsigned long kKernelThread = 0x00200000;
            if ((flags & kKernelThread) != 0)
                return;
        }
        ++unseenNamed_;
        OpenWriter unseen{0, static_cast<int>(pidNumber_), Program()};
        unseen.unseen = true;
        writers_.push_back(std::move(unseen));
    }

    const std::string& Program()
    {
        if (program_.empty()) {
            const std::string path = pid_ + "/comm";
            program_ = ProgramOf(procFd_, path.c_str());
        }
        return program_;
    }

    // The descriptor table of `task` ("<pid>" or "<pid>/task/<tid>"). Each descriptor is stat'ed
    // through its link (the opened file's own device number, whatever name the link shows); a
    // block device has its fdinfo read, an anonymous inode its link (a ring has its fdinfo read).
    // False when the kernel refuses it (the rest of the table is not asked).
    bool Table(const std::string& task)
    {
        std::string path = task + "/fd";
        const int fdFolder = ::openat(procFd_, path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fdFolder < 0)
            return errno != EACCES && errno != EPERM;  // else it ended meanwhile, or has no table
        DIR* fds = ::fdopendir(fdFolder);
        if (fds == nullptr) {
            ::close(fdFolder);
            return true;
        }
        bool seen = true;
        const dev_t anonymous = AnonymousInodeDevice();
        while (const struct dirent* fd = ::readdir(fds)) {
            if (fd->d_name[0] < '0' || fd->d_name[0] > '9')
                continue;
            struct stat st {};
            errno = 0;
            const int statted = roots_.openedFile ? roots_.openedFile(fdFolder, fd->d_name, &st)
                                                  : ::fstatat(fdFolder, fd->d_name, &st, 0);
            if (statted != 0 && (errno == EACCES || errno == EPERM)) {
                seen = false;
                break;
            }
            if (statted != 0)
                continue;
            if (S_ISBLK(st.st_mode)) {
                path.assign(task).append("/fdinfo/").append(fd->d_name);
                // A mode that cannot be read (the process closed it meanwhile) counts as a writer's.
                if (AccessMode(procFd_, path.c_str()) != O_RDONLY)
                    Add(st.st_rdev, DiskWriter::Kind::OpenForWriting);
                else if (RawIo())
                    Add(st.st_rdev, DiskWriter::Kind::RawIo);
                else
                    Add(st.st_rdev, DiskWriter::Kind::OpenForWriting, false, false, true);
            } else if (S_ISCHR(st.st_mode)) {
                if (ScsiNode(st.st_rdev))
                    Add(st.st_rdev, DiskWriter::Kind::ScsiGeneric, true);
            } else if ((st.st_mode & S_IFMT) == 0 || (anonymous != 0 && st.st_dev == anonymous)) {
                char target[32] = {};
                if (::readlinkat(fdFolder, fd->d_name, target, sizeof(target) - 1) > 0
                    && std::strcmp(target, "anon_inode:[io_uring]") == 0) {
                    path.assign(task).append("/fdinfo/").append(fd->d_name);
                    Ring(path);
                }
            }
        }
        ::closedir(fds);
        return seen;
    }

    // A ring's registered files, from its fdinfo: "UserFiles:\t<count>", then a line for each,
    // "<index>: <name>" (the node's name and "<none>" for an empty slot, or on later kernels the
    // path, and only the slots that hold a file). The kernel leaves every line out while the
    // ring's lock is taken: asked again, and a ring that still lists none of its files may hold
    // any disk.
    void Ring(const std::string& fdinfo)
    {
        std::string text;
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (!ReadProcFile(procFd_, fdinfo.c_str(), text, kMaxProcFile))
                return;  // closed meanwhile
            size_t at = text.find("UserFiles:");
            if (at == std::string::npos)
                return;  // a kernel that does not tell them
            char* end = nullptr;
            const unsigned long count = std::strtoul(text.c_str() + at + 10, &end, 10);
            if (count == 0)
                return;
            at = text.find('\n', at);
            std::vector<std::string> names;
            unsigned long listed = 0;
            while (at != std::string::npos && at + 1 < text.size()) {
                const size_t begin = at + 1;
                at = text.find('\n', begin);
                const std::string line = text.substr(begin, (at == std::string::npos ? text.size() : at) - begin);
                const size_t first = line.find_first_not_of(" \t");
                const size_t colon = line.find(": ");
                if (first == std::string::npos || colon == std::string::npos || colon <= first
                    || line.find_first_not_of("0123456789", first) != colon)
                    break;
                ++listed;
                const std::string name = Unescaped(line.substr(colon + 2));
                if (name != "<none>")
                    names.push_back(name);
            }
            if (listed == 0 && attempt < 2)
                continue;
            for (const std::string& name : names)
                RingFile(name);
            if (listed == 0)
                Add(0, DiskWriter::Kind::IoUring, false, true);
            return;
        }
    }

    // A registered file by the name the ring's fdinfo gives: a node of the device folder, or a path.
    void RingFile(const std::string& name)
    {
        const std::string path = name.find('/') == std::string::npos ? roots_.dev + "/" + name : name;
        struct stat st {};
        if (StatPath(path, &st) != 0)
            return;
        if (S_ISBLK(st.st_mode))
            Add(st.st_rdev, DiskWriter::Kind::IoUring);
        else if (S_ISCHR(st.st_mode) && ScsiNode(st.st_rdev))
            Add(st.st_rdev, DiskWriter::Kind::IoUring, true);
    }

    // The shared writable mappings of `task`'s memory: asked of the kernel by PROCMAP_QUERY (Linux
    // 6.11 on: only such mappings are answered, with no text made of the rest), else read from
    // maps ("start-end perms offset major:minor inode path"). Each is known by the file map_files
    // leads to, else by its path when that still is the inode maps names. False when the task
    // has no memory map (a kernel thread, a main thread that exited).
    bool Maps(const std::string& task)
    {
        const std::string path = task + "/maps";
        const int file = ::openat(procFd_, path.c_str(), O_RDONLY | O_CLOEXEC);
        if (file < 0)
            return false;
        int mapFiles = -1;
        const int asked = QueryMaps(file, task, mapFiles);
        bool any = asked == 1;
        if (asked < 0) {
            std::string pending;
            // Large enough for the whole of most processes' maps in one read.
            static thread_local std::vector<char> buffer(64 * 1024);
            for (;;) {
                const ssize_t got = ::read(file, buffer.data(), buffer.size());
                if (got < 0 && errno == EINTR)
                    continue;
                if (got <= 0)
                    break;
                any = true;
                pending.append(buffer.data(), static_cast<size_t>(got));
                size_t begin = 0;
                for (size_t end; (end = pending.find('\n', begin)) != std::string::npos; begin = end + 1)
                    MapsLine(task, pending.data() + begin, end - begin, mapFiles);
                pending.erase(0, begin);
            }
        }
        ::close(file);
        if (mapFiles >= 0)
            ::close(mapFiles);
        return any;
    }

    // The kernel's answers to PROCMAP_QUERY for the shared writable file mappings of the open maps
    // `file`: 1 asked, 0 no memory map, -1 not asked (a kernel without the question).
    int QueryMaps(int file, const std::string& task, int& mapFiles)
    {
        struct Query {
            uint64_t size, flags, address, start, end, vmaFlags, pageSize, offset, inode;
            uint32_t major, minor, nameSize, buildIdSize;
            uint64_t nameAddress, buildIdAddress;
        };
        static_assert(sizeof(Query) == 104, "struct procmap_query");
        constexpr unsigned long kProcmapQuery = 0xc0686611;  // _IOWR('f', 17, struct procmap_query)
        constexpr uint64_t kWritable = 0x02, kShared = 0x08, kCoveringOrNext = 0x10, kFileBacked = 0x20;
        char name[4096];
        for (uint64_t address = 0, asked = 0;; ++asked) {
            Query query{};
            query.size = sizeof(query);
            query.flags = kWritable | kShared | kCoveringOrNext | kFileBacked;
            query.address = address;
            query.nameAddress = reinterpret_cast<uintptr_t>(name);
            query.nameSize = sizeof(name);
            if (::ioctl(file, kProcmapQuery, &query) != 0) {
                if (errno == ENOENT)
                    return 1;  // no more of them
                if (errno == ESRCH)
                    return 0;
                return asked == 0 ? -1 : 1;
            }
            name[sizeof(name) - 1] = '\0';
            SharedMapping(task, query.start, query.end, query.major, query.minor, query.inode,
                          query.nameSize > 0 ? name : "", mapFiles);
            if (query.end <= address)
                return 1;
            address = query.end;
        }
    }

    void MapsLine(const std::string& task, const char* line, size_t length, int& mapFiles)
    {
        // Only a shared ('s') writable ('w') mapping is looked at further.
        const char* space = static_cast<const char*>(std::memchr(line, ' ', length));
        if (space == nullptr || static_cast<size_t>(space - line) + 5 > length || space[2] != 'w' || space[4] != 's')
            return;
        const std::string text(line, length);
        unsigned long long start = 0;
        unsigned long long end = 0;
        char perms[8] = {};
        unsigned long long offset = 0;
        unsigned major = 0;
        unsigned minor = 0;
        unsigned long long inode = 0;
        int consumed = 0;
        if (std::sscanf(text.c_str(), "%llx-%llx %7s %llx %x:%x %llu %n", &start, &end, perms, &offset, &major, &minor,
                        &inode, &consumed)
            < 7)
            return;
        SharedMapping(task, start, end, major, minor, inode,
                      consumed > 0 && static_cast<size_t>(consumed) < text.size() ? text.substr(static_cast<size_t>(consumed))
                                                                                 : std::string(),
                      mapFiles);
    }

    void SharedMapping(const std::string& task, uint64_t start, uint64_t end, unsigned major, unsigned minor,
                       uint64_t inode, std::string file, int& mapFiles)
    {
        if (inode == 0)
            return;
        struct stat st {};
        bool known = false;
        if (mapFiles == -1) {  // opened at the first such mapping; -2: it cannot be
            const std::string folder = task + "/map_files";
            mapFiles = ::openat(procFd_, folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (mapFiles < 0)
                mapFiles = -2;
        }
        if (mapFiles >= 0) {
            char range[64];
            std::snprintf(range, sizeof(range), "%llx-%llx", static_cast<unsigned long long>(start),
                          static_cast<unsigned long long>(end));
            known = (roots_.openedFile ? roots_.openedFile(mapFiles, range, &st) : ::fstatat(mapFiles, range, &st, 0))
                    == 0;
        }
        if (!known && !file.empty()) {
            static const std::string kDeleted = " (deleted)";
            if (file.size() > kDeleted.size() && file.compare(file.size() - kDeleted.size(), kDeleted.size(), kDeleted) == 0)
                file.resize(file.size() - kDeleted.size());
            known = StatPath(file, &st) == 0 && st.st_ino == inode && st.st_dev == makedev(major, minor);
        }
        if (known && S_ISBLK(st.st_mode))
            Add(st.st_rdev, DiskWriter::Kind::SharedMapping);
    }

    int StatPath(const std::string& path, struct stat* st) const
    {
        return roots_.pathStat ? roots_.pathStat(path, st) : ::stat(path.c_str(), st);
    }

    bool ScsiNode(dev_t device) const
    {
        return std::find(scsiMajors_.begin(), scsiMajors_.end(), major(device)) != scsiMajors_.end();
    }

    // Whether the process holds CAP_SYS_RAWIO, effective or permitted (it may take it up again),
    // in any of its tasks; read once, at its first block device.
    bool RawIo()
    {
        if (rawIo_ < 0) {
            rawIo_ = 0;
            std::vector<std::string> statuses{pid_ + "/status"};
            for (const std::string& task : tasks_)
                statuses.push_back(pid_ + "/task/" + task + "/status");
            std::string status;
            for (const std::string& path : statuses) {
                if (ReadProcFile(procFd_, path.c_str(), status, kMaxProcFile)
                    && (HasCapability(StatusMask(status, "CapEff"), kCapSysRawio)
                        || HasCapability(StatusMask(status, "CapPrm"), kCapSysRawio)))
                    rawIo_ = 1;
            }
        }
        return rawIo_ == 1;
    }

    // A writer of `device`, or (`reader`) a holder of it that only reads.
    void Add(dev_t device, DiskWriter::Kind kind, bool character = false, bool anyDisk = false, bool reader = false)
    {
        const bool rawIo = !character && !anyDisk && !reader && RawIo();
        const bool known = std::any_of(writers_.begin(), writers_.end(), [&](const OpenWriter& w) {
            return w.pid == pidNumber_ && w.device == device && w.kind == kind && w.character == character
                && w.anyDisk == anyDisk && w.reader == reader;
        });
        if (known)
            return;
        OpenWriter writer{device, static_cast<int>(pidNumber_), Program()};
        writer.kind = kind;
        writer.character = character;
        writer.rawIo = rawIo;
        writer.anyDisk = anyDisk;
        writer.reader = reader;
        writers_.push_back(std::move(writer));
    }

    const LinuxDriveRoots& roots_;
    const std::vector<unsigned>& scsiMajors_;
    int procFd_;
    std::string pid_;
    long pidNumber_;
    std::vector<OpenWriter>& writers_;
    size_t& unseenNamed_;
    std::string program_;
    std::vector<std::string> tasks_;  // OtherTasks, as Run listed them
    int rawIo_ = -1;
};

// Every way another process may write a block device, or reach a SCSI device through its generic
// or bsg node, as one look through /proc finds it. A process whose descriptors cannot be looked
// into (another user's, for a manager that is not root) or that ended meanwhile is passed over
// (UnseenWriterProcesses tells the first).
// The processes a look went through, each by its number and the inode of its folder in /proc
// (a process that reuses a number gets a folder of its own).
using SeenProcesses = std::set<std::pair<long, uint64_t>>;

// Looks into the processes of roots.proc; with `seen` given, only into those not in it, which it
// gains (the processes that appeared since a look).
void LookIntoProcesses(const LinuxDriveRoots& roots, std::vector<OpenWriter>& writers, SeenProcesses* seen,
                       bool onlyNew)
{
    DIR* processes = ::opendir(roots.proc.c_str());
    if (processes == nullptr)
        return;
    const long self = OwnProcessNumber(roots);
    const int procFd = ::dirfd(processes);
    std::vector<unsigned> scsiMajors;
    bool majorsRead = false;
    size_t unseenNamed = 0;
    while (const struct dirent* process = ::readdir(processes)) {
        long pid = 0;
        if (!ProcessNumber(process->d_name, pid) || pid == self)
            continue;
        if (seen != nullptr && !seen->insert({pid, static_cast<uint64_t>(process->d_ino)}).second && onlyNew)
            continue;
        if (!majorsRead) {
            scsiMajors = ScsiNodeMajors(roots.proc);
            majorsRead = true;
        }
        ProcessLook(roots, scsiMajors, procFd, process->d_name, writers, unseenNamed).Run();
    }
    ::closedir(processes);
}

std::vector<OpenWriter> LookForWriters(const LinuxDriveRoots& roots, SeenProcesses* seen = nullptr)
{
    std::vector<OpenWriter> writers;
    if (seen != nullptr)
        seen->clear();
    LookIntoProcesses(roots, writers, seen, false);
    return writers;
}

// The device folders of the other mount namespaces (a container's, a guest's private /dev),
// each reached through one of its processes (<proc>/<pid>/root/dev), leaving out those that are
// our own /dev. A disk's node made there is opened without a report of the watch of our /dev.
std::vector<std::string> OtherNamespaceDevFolders(const LinuxDriveRoots& roots)
{
    std::vector<std::string> folders;
    const long self = OwnProcessNumber(roots);
    const std::string own = self > 0 ? LinkTarget(roots.proc + "/" + std::to_string(self) + "/ns/mnt") : std::string();
    struct stat ownDev {};
    if (own.empty() || ::stat(roots.dev.c_str(), &ownDev) != 0)
        return folders;
    std::set<std::string> namespaces{own};
    std::set<std::pair<dev_t, ino_t>> places{{ownDev.st_dev, ownDev.st_ino}};
    DIR* processes = ::opendir(roots.proc.c_str());
    if (processes == nullptr)
        return folders;
    while (const struct dirent* process = ::readdir(processes)) {
        long pid = 0;
        if (!ProcessNumber(process->d_name, pid))
            continue;
        const std::string base = roots.proc + "/" + process->d_name;
        const std::string space = LinkTarget(base + "/ns/mnt");
        if (space.empty() || !namespaces.insert(space).second)
            continue;
        const std::string dev = base + "/root/dev";
        struct stat st {};
        if (::stat(dev.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && places.insert({st.st_dev, st.st_ino}).second)
            folders.push_back(dev);
    }
    ::closedir(processes);
    return folders;
}

// The disk `name` (its folder `diskDir` in sysfs) and the partitions the kernel keeps of it;
// `unknown` is set when the place of one of them cannot be read.
std::vector<Part> PartsOf(const std::string& name, const fs::path& diskDir, bool& unknown)
{
    std::vector<Part> parts{{name, ReadDeviceNumber((diskDir / "dev").string()), true, {}}};
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(diskDir, ec)) {
        std::error_code partitionError;
        if (!fs::exists(entry.path() / "partition", partitionError))
            continue;
        Part part{entry.path().filename().string(), ReadDeviceNumber((entry.path() / "dev").string()), false, {}};
        long long start = -1;
        long long size = -1;
        if (ReadNumber((entry.path() / "start").string(), start) && ReadNumber((entry.path() / "size").string(), size)
            && start >= 0 && size >= 0) {
            part.extent = {static_cast<uint64_t>(start), static_cast<uint64_t>(size)};
            part.placed = true;
        } else {
            unknown = true;
        }
        parts.push_back(std::move(part));
    }
    return parts;
}

// The disk's SCSI generic and bsg nodes (<sysfs>/block/X/device/scsi_generic/*, .../bsg/*): their
// character device numbers, and their paths under the device folder.
std::vector<std::pair<dev_t, std::string>> ScsiNodesOf(const LinuxDriveRoots& roots, const fs::path& diskDir)
{
    std::vector<std::pair<dev_t, std::string>> nodes;
    for (const char* kind : {"scsi_generic", "bsg"}) {
        std::error_code ec;
        for (const fs::directory_entry& entry : fs::directory_iterator(diskDir / "device" / kind, ec)) {
            const dev_t device = ReadDeviceNumber((entry.path() / "dev").string());
            const std::string name = entry.path().filename().string();
            if (device != 0)
                nodes.emplace_back(device, roots.dev + (std::strcmp(kind, "bsg") == 0 ? "/bsg/" : "/") + name);
        }
    }
    return nodes;
}

// The writers among `writers` of the disk, one of its partitions or its SCSI generic and bsg
// nodes, once each. A node's opener, a ring whose files cannot be read and a holder of
// CAP_SYS_RAWIO (whose SG_IO through a partition reaches the whole disk) may write every sector.
void NoteWriters(const std::vector<OpenWriter>& writers, const std::vector<Part>& parts,
                 const std::vector<std::pair<dev_t, std::string>>& scsiNodes, bool partitionsUnknown, DiskUse& use)
{
    size_t unnamed = 0;
    std::string unseenNames;
    for (const OpenWriter& w : writers) {
        if (w.unseen) {
            if (w.program.empty())
                ++unnamed;
            else
                unseenNames += (unseenNames.empty() ? "" : ", ") + w.program + " (process " + std::to_string(w.pid) + ")";
            continue;
        }
        if (w.reader)
            continue;
        DiskWriter writer;
        writer.pid = w.pid;
        writer.program = w.program;
        writer.kind = w.kind;
        if (w.anyDisk) {
            writer.wholeDisk = true;
        } else if (w.character) {
            const auto node = std::find_if(scsiNodes.begin(), scsiNodes.end(),
                                           [&w](const std::pair<dev_t, std::string>& n) { return n.first == w.device; });
            if (node == scsiNodes.end())
                continue;
            writer.wholeDisk = true;
            writer.node = node->second;
        } else {
            const auto part = std::find_if(parts.begin(), parts.end(),
                                           [&w](const Part& p) { return p.device != 0 && p.device == w.device; });
            if (part == parts.end())
                continue;
            writer.wholeDisk = part->whole || !part->placed || partitionsUnknown || w.rawIo;
            if (!writer.wholeDisk)
                writer.partition = part->extent;
        }
        const bool known = std::any_of(use.writers.begin(), use.writers.end(), [&writer](const DiskWriter& x) {
            return x.pid == writer.pid && x.kind == writer.kind && x.wholeDisk == writer.wholeDisk
                && x.partition.start == writer.partition.start && x.partition.count == writer.partition.count;
        });
        if (!known)
            use.writers.push_back(writer);
    }
    if (!unseenNames.empty()) {
        use.writersUnseen += (use.writersUnseen.empty() ? "" : "; ")
            + std::string("the kernel let it not look into the descriptors of ") + unseenNames
            + (unnamed > 0 ? " and " + std::to_string(unnamed) + " more processes" : "");
    }
}

// Sector writes of this process (NoteSectorWritten), and the last look for writers, which the
// questions about every disk share while the rule of writer_look.h lets them.
std::atomic<uint64_t> g_sectorWrites{0};
// Set when g_look has gone at the program's end: a handle a static object still held closes plainly.
std::atomic<bool> g_lookGone{false};
struct SharedLook {
    SharedLook() = default;
    ~SharedLook() { g_lookGone = true; }
    SharedLook(const SharedLook&) = delete;
    SharedLook& operator=(const SharedLook&) = delete;
    std::mutex lock;
    std::string roots;  // the proc, dev and sysfs folders of the look
    std::unique_ptr<WriterLookRule> rule;
    bool watchEnded = false;  // EndDiskOpenWatch: no watch (and no thread of it) from then on
    std::string noWatch;      // why no watch could be had for the rule, empty when one was
    uint64_t scans = 0;  // DiskUseLookRequests when the rule was last asked
    uint64_t looks = 0;
    std::vector<OpenWriter> writers;
    SeenProcesses seen;  // the processes looked into since the last look began
    uint64_t newProcessesMs = 0;  // when the processes that appeared since were last looked into
};
SharedLook g_look;

// Whether the look `writers` found another program holding disk `name` (a node of it, a
// partition's, its sg or bsg node) in any mode, or could not look into a process that may.
bool HeldByAnother(const LinuxDriveRoots& roots, const std::string& name, const std::vector<OpenWriter>& writers)
{
    std::vector<OpenWriter> holders;
    for (const OpenWriter& w : writers) {
        if (w.unseen)
            return true;
        holders.push_back(w);
        holders.back().reader = false;
    }
    if (holders.empty())
        return false;
    const fs::path diskDir = fs::path(roots.sysfs) / "block" / name;
    bool partitionsUnknown = false;
    const std::vector<Part> parts = PartsOf(name, diskDir, partitionsUnknown);
    DiskUse use;
    NoteWriters(holders, parts, ScsiNodesOf(roots, diskDir), partitionsUnknown, use);
    return !use.writers.empty();
}

// `unwatched` is set to why the disks cannot be watched between looks (empty when they are, and
// after the watch ended at the program's end).
std::vector<OpenWriter> SharedWriters(const LinuxDriveRoots& roots, const std::string& name, bool afterWrites,
                                      std::string& unwatched)
{
    unwatched.clear();
    if (roots.openedFile && !roots.openWatch)
        return LookForWriters(roots);  // a test's fake answers are asked each time
    std::lock_guard<std::mutex> guard(g_look.lock);
    const std::string key = roots.proc + '\n' + roots.dev + '\n' + roots.sysfs;
    if (!g_look.rule || g_look.roots != key) {
        std::unique_ptr<NodeOpenWatch> watch;
        g_look.noWatch.clear();
        if (!g_look.watchEnded) {
            watch = roots.openWatch ? roots.openWatch() : MakeInotifyOpenWatch();
            if (!watch)
                g_look.noWatch = errno == EMFILE
                    ? "no inotify instance could be had: the limit of inotify instances "
                      "(fs.inotify.max_user_instances) is reached"
                    : std::string("no inotify instance could be had: ") + std::strerror(errno);
        }
        g_look.rule = std::make_unique<WriterLookRule>(
            std::move(watch), [roots](const std::string& disk) { return LinuxDiskNodes(roots, disk); },
            std::vector<std::string>{roots.dev, roots.dev + "/bsg"}, [roots] { return ListLinuxDisks(roots.sysfs); },
            [roots] { return OtherNamespaceDevFolders(roots); });
        g_look.seen.clear();
        g_look.roots = key;
        g_look.scans = DiskUseLookRequests();
    }
    const uint64_t scans = DiskUseLookRequests();
    if (scans != g_look.scans) {
        g_look.rule->Forget();
        g_look.scans = scans;
    }
    const uint64_t writes = g_sectorWrites.load();
    if (!g_look.rule->Serves(name, afterWrites, writes,
                             [&roots, &name] { return HeldByAnother(roots, name, g_look.writers); })) {
        g_look.rule->LookStarts(writes);
        g_look.writers = LookForWriters(roots, &g_look.seen);
        g_look.rule->LookEnds();
        ++g_look.looks;
        g_look.newProcessesMs = MonotonicMs();
    } else if (MonotonicMs() - g_look.newProcessesMs >= kWriterLookReuseMs) {
        // An older look answers: the processes that appeared since it (a container's, a guest's)
        // are looked into now, so what they hold is as fresh as a young look's.
        LookIntoProcesses(roots, g_look.writers, &g_look.seen, true);
        g_look.newProcessesMs = MonotonicMs();
    }
    if (!g_look.watchEnded && !g_look.rule->Unwatched().empty())
        unwatched = g_look.noWatch.empty() ? g_look.rule->Unwatched() : g_look.noWatch;
    return g_look.writers;
}

}  // namespace

const FileOps& SystemFileOps() { return kSystemOps; }

LoopStatus AskLoopDriver(const std::string& dev, const std::string& name, dev_t device)
{
    LoopStatus status;
    const int fd = ::open((dev + "/" + name).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return status;
    struct stat st {};
    loop_info64 info {};
    if (::fstat(fd, &st) == 0 && S_ISBLK(st.st_mode) && device != 0 && st.st_rdev == device) {
        if (::ioctl(fd, LOOP_GET_STATUS64, &info) == 0) {
            // The kernel gives device numbers in its 32-bit encoding (major in bits 8-19, the
            // minor's low byte in bits 0-7 and its rest from bit 20).
            auto decoded = [](uint64_t number) {
                const auto value = static_cast<uint32_t>(number);
                return makedev((value & 0xFFF00u) >> 8, (value & 0xFFu) | ((value >> 12) & 0xFFF00u));
            };
            status.answer = LoopStatus::Answer::Bound;
            status.fileDevice = decoded(info.lo_device);
            status.fileInode = info.lo_inode;
            status.backingDevice = decoded(info.lo_rdevice);
        } else if (errno == ENXIO) {
            status.answer = LoopStatus::Answer::Unbound;
        }
    }
    ::close(fd);
    return status;
}

namespace {
DiskUse FindLinuxDiskUseWith(const LinuxDriveRoots& roots, const std::string& name, bool exclusiveRefused,
                             const std::vector<OpenWriter>& writers);
}  // namespace

void NoteSectorWritten() { ++g_sectorWrites; }

void EndDiskOpenWatch()
{
    std::lock_guard<std::mutex> guard(g_look.lock);
    g_look.watchEnded = true;
    g_look.rule.reset();
}

uint64_t SharedWriterLooks()
{
    std::lock_guard<std::mutex> guard(g_look.lock);
    return g_look.looks;
}

DiskUse FindLinuxDiskUse(const LinuxDriveRoots& roots, const std::string& name, bool exclusiveRefused)
{
    return FindLinuxDiskUseWith(roots, name, exclusiveRefused, LookForWriters(roots));
}

DiskUse SharedLinuxDiskUse(const LinuxDriveRoots& roots, const std::string& name, bool exclusiveRefused,
                           bool afterWrites)
{
    std::string unwatched;
    const std::vector<OpenWriter> writers = SharedWriters(roots, name, afterWrites, unwatched);
    DiskUse use = FindLinuxDiskUseWith(roots, name, exclusiveRefused, writers);
    use.lookUnwatched = std::move(unwatched);
    return use;
}

void ForgetSharedWriterLook()
{
    std::lock_guard<std::mutex> guard(g_look.lock);
    g_look.rule.reset();
    g_look.roots.clear();
    g_look.writers.clear();
    g_look.seen.clear();
}

int OpenOwnDiskNode(const FileOps& ops, const std::string& path, int flags)
{
    std::lock_guard<std::mutex> guard(g_look.lock);
    if (!g_look.rule)
        return ops.open(path.c_str(), flags);  // nothing is watched yet
    return g_look.rule->OwnOpen(path, [&ops, &path, flags] { return ops.open(path.c_str(), flags); });
}

int CloseOwnDiskNode(const FileOps& ops, const std::string& path, int fd)
{
    if (g_lookGone)
        return ops.close(fd);
    std::lock_guard<std::mutex> guard(g_look.lock);
    if (!g_look.rule)
        return ops.close(fd);  // nothing is watched yet
    return g_look.rule->OwnClose(path, [&ops, fd] { return ops.close(fd); });
}

std::string UnseenWriterProcesses(const LinuxDriveRoots& roots)
{
    const long self = OwnProcessNumber(roots);
    if (self < 0)
        return "its own process is not in the process table it reads (" + roots.proc
            + ", the /proc of another PID namespace), so it cannot tell which processes are there";
    const std::string base = roots.proc + "/" + std::to_string(self);
    std::string status;
    if (!ReadProcFile(AT_FDCWD, (base + "/status").c_str(), status, kMaxProcFile))
        return "its own status (" + base + "/status) cannot be read";
    std::vector<std::string> reasons;
    // Its place among the PID namespaces, told by what does not depend on which /proc is mounted:
    // NSpid lists its numbers from the namespace of the /proc mount down (one only, where the
    // container mounted its own), so its namespace's own link is asked too: the kernel gives the
    // initial PID namespace a fixed number, and the table's first process (the host's init in the
    // host's /proc) shares the namespace of a manager in the host's.
    bool ownNamespace = false;
    std::string nspid;
    if (StatusField(status, "NSpid", nspid)) {
        std::istringstream numbers(nspid);
        int levels = 0;
        for (std::string number; numbers >> number;)
            ++levels;
        ownNamespace = levels > 1;
    }
    const std::string namespaceLink = LinkTarget(base + "/ns/pid");
    if (!namespaceLink.empty()) {
        const std::string first = LinkTarget(roots.proc + "/1/ns/pid");
        ownNamespace = ownNamespace || namespaceLink != kInitialPidNamespace
            || (!first.empty() && first != namespaceLink);
    }
    if (ownNamespace)
        reasons.emplace_back("it runs in a PID namespace of its own (a container's), which shows none of the "
                             "processes outside it");
    std::string uidMap;
    if (ReadSmallFile(base + "/uid_map", uidMap)) {
        std::istringstream map(uidMap);
        std::string inside, outside, count, more;
        map >> inside >> outside >> count;
        if (inside != "0" || outside != "0" || count != "4294967295" || (map >> more))
            reasons.emplace_back("it runs in a user namespace of its own, whose rights do not reach the processes "
                                 "outside it");
    }
    const uint64_t effective = StatusMask(status, "CapEff");
    if (!HasCapability(effective, kCapSysPtrace)
        || (!HasCapability(effective, kCapDacReadSearch) && !HasCapability(effective, kCapDacOverride)))
        reasons.emplace_back("it is not root: without CAP_SYS_PTRACE and CAP_DAC_READ_SEARCH it can look only into "
                             "the processes of its own user that may be dumped");
    std::string text;
    for (const std::string& reason : reasons)
        text += (text.empty() ? "" : "; ") + reason;
    return text;
}

namespace {

DiskUse FindLinuxDiskUseWith(const LinuxDriveRoots& roots, const std::string& name, bool exclusiveRefused,
                             const std::vector<OpenWriter>& writers)
{
    DiskUse use;
    const fs::path diskDir = fs::path(roots.sysfs) / "block" / name;
    // A partition of the kernel's whose place cannot be read leaves no sector known to be free.
    bool partitionsUnknown = false;
    const std::vector<Part> parts = PartsOf(name, diskDir, partitionsUnknown);
    for (const Part& p : parts) {
        if (!p.whole && p.placed)
            use.kernelPartitions.push_back(p.extent);
    }
    std::error_code ec;
    auto note = [&use](bool whole) {
        if (whole)
            use.wholeDisk = true;
    };
    // The disk or partition a path names: by the device number of the node it leads to, else by
    // its name under the device folder.
    auto byPath = [&](const std::string& path) -> const Part* {
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0 && S_ISBLK(st.st_mode)) {
            for (const Part& p : parts) {
                if (p.device != 0 && st.st_rdev == p.device)
                    return &p;
            }
        }
        std::error_code pathError;
        const fs::path resolved = fs::weakly_canonical(path, pathError);
        for (const Part& p : parts) {
            std::error_code nodeError;
            const fs::path node = fs::weakly_canonical(fs::path(roots.dev) / p.name, nodeError);
            if (path == roots.dev + "/" + p.name || (!pathError && !nodeError && resolved == node))
                return &p;
        }
        return nullptr;
    };

    ForEachLine(roots.mountInfo, [&](const std::string& line) {
        // id parent major:minor root mount-point options [optional...] - type source super-options
        std::istringstream fields(line);
        std::string id, parent, majorMinor, root, mountPoint, field, type, source;
        if (!(fields >> id >> parent >> majorMinor >> root >> mountPoint))
            return;
        while (fields >> field && field != "-") {
        }
        fields >> type >> source;
        unsigned major = 0;
        unsigned minor = 0;
        const bool numbered = std::sscanf(majorMinor.c_str(), "%u:%u", &major, &minor) == 2 && major != 0;
        for (const Part& p : parts) {
            if (numbered && p.device != 0 && makedev(major, minor) == p.device) {
                use.mounted = true;
                note(p.whole);
            }
        }
        // File systems with anonymous device numbers (btrfs) still name their device.
        const std::string named = Unescaped(source);
        for (const Part& p : parts) {
            if (named == roots.dev + "/" + p.name) {
                use.mounted = true;
                note(p.whole);
            }
        }
    });

    for (const Part& p : parts) {
        const fs::path holders = (p.whole ? diskDir : diskDir / p.name) / "holders";
        for (const fs::directory_entry& entry : fs::directory_iterator(holders, ec)) {
            const std::string holder = entry.path().filename().string();
            std::string uuid;
            if (holder.compare(0, 2, "md") == 0)
                use.raidMember = true;
            else if (holder.compare(0, 3, "dm-") != 0)
                use.otherHolder = true;
            else if (ReadSmallFile((entry.path() / "dm" / "uuid").string(), uuid) && uuid.compare(0, 4, "LVM-") == 0)
                use.lvm = true;
            else
                use.deviceMapper = true;
            note(p.whole);
        }
    }

    // Loop devices claim nothing of their backing device: no holder, no exclusive open. Each bound
    // one (sysfs shows its loop folder while it has a backing file) is asked by its device number
    // what it is backed by: a block device node by the node's device number, a file by the
    // device of the file system it lies on. Neither depends on a name that still resolves (a
    // node deleted after losetup, one of a mount namespace that ended, a bind lazily unmounted).
    const LoopStatusQuery askLoop = roots.loopStatus ? roots.loopStatus : LoopStatusQuery(AskLoopDriver);
    for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(roots.sysfs) / "block", ec)) {
        const std::string loopName = entry.path().filename().string();
        std::error_code loopError;
        if (loopName.compare(0, 4, "loop") != 0 || !fs::is_directory(entry.path() / "loop", loopError))
            continue;
        const LoopStatus status = askLoop(roots.dev, loopName, ReadDeviceNumber((entry.path() / "dev").string()));
        if (status.answer == LoopStatus::Answer::Unbound)
            continue;
        if (status.answer == LoopStatus::Answer::Unknown) {
            // What it is backed by cannot be told: it may be this disk.
            use.loop = true;
            use.wholeDisk = true;
            continue;
        }
        for (const Part& p : parts) {
            if (p.device != 0 && (status.backingDevice == p.device || status.fileDevice == p.device)) {
                use.loop = true;
                note(p.whole);
            }
        }
    }

    bool header = true;
    ForEachLine(roots.swaps, [&](const std::string& line) {
        if (header) {  // Filename Type Size Used Priority
            header = false;
            return;
        }
        std::istringstream fields(line);
        std::string file;
        if (!(fields >> file))
            return;
        if (const Part* p = byPath(Unescaped(file))) {
            use.swap = true;
            note(p->whole);
        }
    });

    use.writersUnseen = UnseenWriterProcesses(roots);
    NoteWriters(writers, parts, ScsiNodesOf(roots, diskDir), partitionsUnknown, use);

    if (exclusiveRefused && !use.Held()) {
        use.busy = true;
        use.wholeDisk = true;
    }
    if (partitionsUnknown && use.Held())
        use.wholeDisk = true;
    return use;
}

DiskUse LinuxDiskHold::Use(bool afterWrites)
{
    std::lock_guard<std::mutex> guard(lock_);
    if (!block_)
        return DiskUse{};
    // The kernel is asked whether or not the exclusive open is had: a loop device over the disk,
    // or a partition the kernel keeps, is no claim that the open would meet.
    if (exclusiveFd_ < 0)
        exclusiveFd_ = OpenOwnDiskNode(ops_, path_, O_RDONLY | O_EXCL | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    return SharedLinuxDiskUse(roots_, name_, exclusiveFd_ < 0, afterWrites);
}

}  // namespace

std::shared_ptr<DiskLockHold> TakeLinuxDiskLock(DiskLockTable& table, const FileOps& ops, const LinuxDriveRoots* roots,
                                                const std::string& name, const std::string& path, std::string& message,
                                                int* openErrno)
{
    std::string failure;
    if (openErrno != nullptr)
        *openErrno = 0;
    const DiskLockTable::TryTake tryTake = [&](bool& retry) -> std::unique_ptr<DiskLockHold> {
        retry = false;
        const int fd = OpenOwnDiskNode(ops, path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0) {
            if (openErrno != nullptr)
                *openErrno = errno;
            failure = "cannot be opened for its lock: " + ErrnoText(errno);
            return nullptr;
        }
        if (FlockOf(ops, fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            (void)CloseOwnDiskNode(ops, path, fd);
            retry = error == EWOULDBLOCK || error == EINTR;
            failure = "cannot be locked: " + ErrnoText(error);
            return nullptr;
        }
        return std::make_unique<LinuxDiskHold>(ops, fd, roots, name, path);
    };
    bool timedOut = false;
    std::shared_ptr<DiskLockHold> hold = table.Take(path, tryTake, kDiskLockWaitMs, &timedOut);
    if (!hold) {
        message = path + ": " + (timedOut ? "another program holds the disk (its lock was not released within "
                                                + std::to_string(kDiskLockWaitMs / 1000) + " s)"
                                          : failure);
        return nullptr;
    }
    return hold;
}

bool DiskNameLess(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return a.size() < b.size();
    return a < b;
}

std::vector<std::string> ListLinuxDisks(const std::string& sysfsRoot)
{
    std::vector<std::string> disks;
    std::error_code ec;
    const fs::path block = fs::path(sysfsRoot) / "block";
    for (const fs::directory_entry& entry : fs::directory_iterator(block, ec)) {
        const std::string name = entry.path().filename().string();
        if (!IsScsiDiskName(name))
            continue;
        std::error_code partitionError;
        if (fs::exists(entry.path() / "partition", partitionError))
            continue;
        disks.push_back(name);
    }
    std::sort(disks.begin(), disks.end(), DiskNameLess);
    if (disks.size() > static_cast<size_t>(kMaxPhysicalDrives))
        disks.resize(kMaxPhysicalDrives);
    return disks;
}

std::string CleanDriveText(const char* text, size_t length)
{
    std::string out;
    if (text == nullptr)
        return out;
    for (size_t i = 0; i < length && text[i] != '\0'; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7F)
            out.push_back(static_cast<char>(c));
    }
    const size_t first = out.find_first_not_of(' ');
    if (first == std::string::npos)
        return std::string();
    const size_t last = out.find_last_not_of(' ');
    return out.substr(first, last - first + 1);
}

int RootFileSystemDiskNumber(const LinuxDriveRoots& roots)
{
    std::ifstream in(roots.mountInfo);
    if (!in)
        return -1;
    std::string deviceNumber;
    std::string source;
    std::string line;
    while (std::getline(in, line)) {
        // id parent major:minor root mount-point options [optional...] - type source super-options
        std::istringstream fields(line);
        std::string id, parent, majorMinor, root, mountPoint;
        if (!(fields >> id >> parent >> majorMinor >> root >> mountPoint))
            continue;
        if (mountPoint != "/")
            continue;
        std::string field;
        std::string type;
        std::string from;
        while (fields >> field && field != "-") {
        }
        fields >> type >> from;
        deviceNumber = majorMinor;  // a later mount on "/" hides an earlier one
        source = from;
    }
    if (deviceNumber.empty())
        return -1;

    std::string disk;
    unsigned major = 0;
    unsigned minor = 0;
    if (std::sscanf(deviceNumber.c_str(), "%u:%u", &major, &minor) == 2 && major != 0)
        disk = DiskBelow(roots.sysfs, fs::path(roots.sysfs) / "dev" / "block" / deviceNumber, 0);
    if (disk.empty() && source.compare(0, 5, "/dev/") == 0) {
        // File systems with anonymous device numbers (btrfs) still name their device.
        const std::string name = fs::path(source).filename().string();
        if (!name.empty() && name != "." && name != "..")
            disk = DiskBelow(roots.sysfs, fs::path(roots.sysfs) / "class" / "block" / name, 0);
    }
    if (disk.empty())
        return -1;
    const std::vector<std::string> disks = ListLinuxDisks(roots.sysfs);
    const auto found = std::find(disks.begin(), disks.end(), disk);
    return found == disks.end() ? -1 : static_cast<int>(found - disks.begin());
}

// ---------------------------------------------------------------------------------------------
// LinuxDrive

LinuxDrive::LinuxDrive(const FileOps& ops, int fd, std::string path, Kind kind, std::string sysfsDiskDir)
    : ops_(ops), fd_(fd), path_(std::move(path)), kind_(kind), sysfsDiskDir_(std::move(sysfsDiskDir))
{
}

LinuxDrive::~LinuxDrive()
{
    if (fd_ >= 0)
        (void)CloseOwnDiskNode(ops_, path_, fd_);
    std::free(bounce_);
}

std::unique_ptr<LinuxDrive> LinuxDrive::Open(const std::string& path, Kind kind, const FileOps& ops,
                                             OpenError& error, std::string& message, dev_t expectedDevice,
                                             std::string sysfsDiskDir)
{
    error = OpenError::None;
    message.clear();
    const int fd = OpenOwnDiskNode(ops, path, O_RDWR | O_DIRECT | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        error = ErrorFromErrno(errno, path, message);
        return nullptr;
    }
    auto fail = [&](OpenError reason, std::string text) -> std::unique_ptr<LinuxDrive> {
        (void)CloseOwnDiskNode(ops, path, fd);
        error = reason;
        message = path + ": " + std::move(text);
        return nullptr;
    };
    struct stat st {};
    if (ops.fstat(fd, &st) != 0)
        return fail(OpenError::IoError, ErrnoText(errno));
    if (kind == Kind::BlockDevice) {
        if (!S_ISBLK(st.st_mode))
            return fail(OpenError::NoSuchDrive, "is not a block device");
        if (expectedDevice != 0 && st.st_rdev != expectedDevice)
            return fail(OpenError::NoSuchDrive, "is not the disk the system lists under this name");
        int blockSize = 0;
        if (ops.ioctl(fd, BLKSSZGET, &blockSize) != 0)
            return fail(OpenError::IoError, "cannot read the logical block size: " + ErrnoText(errno));
        if (blockSize != static_cast<int>(kSectorSize))
            return fail(OpenError::UnsupportedDrive,
                        "logical block size is " + std::to_string(blockSize) + " bytes; only 512 is supported");
    } else if (!S_ISREG(st.st_mode)) {
        return fail(OpenError::NoSuchDrive, "is not a regular file");
    }
    return std::unique_ptr<LinuxDrive>(new LinuxDrive(ops, fd, path, kind, std::move(sysfsDiskDir)));
}

uint8_t* LinuxDrive::Bounce(uint32_t length)
{
    if (length <= bounceSize_)
        return bounce_;
    const size_t size = (static_cast<size_t>(length) + kBounceAlignment - 1) / kBounceAlignment * kBounceAlignment;
    void* memory = nullptr;
    if (posix_memalign(&memory, kBounceAlignment, size) != 0)
        return nullptr;
    std::free(bounce_);
    bounce_ = static_cast<uint8_t*>(memory);
    bounceSize_ = static_cast<uint32_t>(std::min<size_t>(size, UINT32_MAX));
    return bounce_;
}

int64_t LinuxDrive::ReadAt(int64_t offset, void* buffer, uint32_t length)
{
    if (length == 0)
        return 0;
    if (buffer == nullptr || offset < 0 || offset % kSectorSize != 0 || length % kSectorSize != 0) {
        errno = EINVAL;
        return -1;
    }
    uint8_t* bounce = Bounce(length);
    if (bounce == nullptr)
        return -1;
    ssize_t done;
    do {
        done = ops_.pread(fd_, bounce, length, static_cast<off_t>(offset));
    } while (done < 0 && errno == EINTR);
    if (done < 0)
        return -1;
    const size_t moved = std::min<size_t>(static_cast<size_t>(done), length);
    std::memcpy(buffer, bounce, moved);
    return static_cast<int64_t>(moved);
}

int64_t LinuxDrive::WriteAt(int64_t offset, const void* buffer, uint32_t length)
{
    writeRefused_ = false;
    if (length == 0)
        return 0;
    if (buffer == nullptr || offset < 0 || offset % kSectorSize != 0 || length % kSectorSize != 0) {
        errno = EINVAL;
        return -1;
    }
    uint8_t* bounce = Bounce(length);
    if (bounce == nullptr)
        return -1;
    std::memcpy(bounce, buffer, length);
    ssize_t done;
    do {
        done = ops_.pwrite(fd_, bounce, length, static_cast<off_t>(offset));
    } while (done < 0 && errno == EINTR);
    NoteSectorWritten();
    if (done < 0) {
        writeRefused_ = errno == EBUSY || errno == EPERM || errno == ETXTBSY;
        return -1;
    }
    writeRefused_ = false;
    return static_cast<int64_t>(std::min<size_t>(static_cast<size_t>(done), length));
}

bool LinuxDrive::Flush()
{
    int result;
    do {
        result = ::fdatasync(fd_);
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

bool LinuxDrive::AtaIdentify(uint8_t data[512])
{
    if (kind_ != Kind::BlockDevice || data == nullptr)
        return false;
    uint8_t* bounce = Bounce(kSectorSize);
    if (bounce == nullptr)
        return false;
    std::memset(bounce, 0, kSectorSize);
    // ATA PASS-THROUGH(16): PIO data-in, transfer from the device, length in sectors taken from
    // the sector count field (1), command IDENTIFY DEVICE.
    uint8_t cdb[16] = {};
    cdb[0] = 0x85;
    cdb[1] = 4u << 1;  // protocol: PIO data-in
    cdb[2] = 0x0E;     // T_DIR=1 (from device), BYT_BLOK=1 (blocks), T_LENGTH=2 (sector count)
    cdb[6] = 1;        // sector count
    cdb[14] = 0xEC;    // IDENTIFY DEVICE
    int resid = 0;
    if (!ScsiDataIn(cdb, sizeof(cdb), bounce, kSectorSize, resid) || resid != 0)
        return false;
    // Word 255: signature 0xA5 in its low byte, then a checksum over all 512 bytes.
    if (bounce[510] == 0xA5) {
        uint8_t sum = 0;
        for (uint32_t i = 0; i < kSectorSize; ++i)
            sum = static_cast<uint8_t>(sum + bounce[i]);
        if (sum != 0)
            return false;
    }
    std::memcpy(data, bounce, kSectorSize);
    return true;
}

bool LinuxDrive::ScsiInquiry(bool vitalPage, uint8_t page, uint8_t* data, uint32_t length, uint32_t& received)
{
    received = 0;
    if (length > 0xFFFF)
        return false;
    uint8_t cdb[6] = {0x12, static_cast<uint8_t>(vitalPage ? 1 : 0), vitalPage ? page : uint8_t{0},
                      static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length & 0xFF), 0};
    std::memset(data, 0, length);
    int resid = 0;
    if (!ScsiDataIn(cdb, sizeof(cdb), data, length, resid))
        return false;
    if (resid < 0 || static_cast<uint32_t>(resid) > length)
        return false;
    received = length - static_cast<uint32_t>(resid);
    return true;
}

bool LinuxDrive::ScsiDataIn(uint8_t* cdb, uint8_t cdbLength, void* data, uint32_t length, int& resid)
{
    uint8_t sense[64] = {};
    sg_io_hdr_t hdr{};
    hdr.interface_id = 'S';
    hdr.cmd_len = cdbLength;
    hdr.cmdp = cdb;
    hdr.mx_sb_len = sizeof(sense);
    hdr.sbp = sense;
    hdr.dxfer_direction = SG_DXFER_FROM_DEV;
    hdr.dxfer_len = length;
    hdr.dxferp = data;
    hdr.timeout = kScsiTimeoutMs;
    if (ops_.ioctl(fd_, SG_IO, &hdr) != 0 || !ScsiRequestSucceeded(hdr, sense))
        return false;
    resid = hdr.resid;
    return true;
}

bool LinuxDrive::QueryStorageDescriptor(StorageDescriptor& out)
{
    StorageDescriptor found;
    if (!sysfsDiskDir_.empty()) {
        std::string text;
        const std::string device = sysfsDiskDir_ + "/device/";
        if (ReadSmallFile(device + "vendor", text))
            found.vendor = CleanDriveText(text.data(), text.size());
        if (ReadSmallFile(device + "model", text))
            found.product = CleanDriveText(text.data(), text.size());
        if (ReadSmallFile(device + "rev", text))
            found.revision = CleanDriveText(text.data(), text.size());
        if (ReadSmallFile(device + "vpd_pg80", text) && text.size() >= 4 &&
            static_cast<uint8_t>(text[1]) == 0x80) {
            const size_t pageLength =
                (static_cast<size_t>(static_cast<uint8_t>(text[2])) << 8) | static_cast<uint8_t>(text[3]);
            found.serial = CleanDriveText(text.data() + 4, std::min(pageLength, text.size() - 4));
        }
    }
    if (kind_ == Kind::BlockDevice) {
        uint8_t data[255];
        uint32_t received = 0;
        if ((found.vendor.empty() && found.product.empty()) && ScsiInquiry(false, 0, data, 36, received)) {
            auto field = [&](uint32_t from, uint32_t to) {
                if (received <= from)
                    return std::string();
                return CleanDriveText(reinterpret_cast<const char*>(data) + from, std::min(to, received) - from);
            };
            found.vendor = field(8, 16);
            found.product = field(16, 32);
            found.revision = field(32, 36);
        }
        if (found.serial.empty() && ScsiInquiry(true, 0x80, data, sizeof(data), received) && received >= 4 &&
            data[1] == 0x80) {
            const uint32_t pageLength = (static_cast<uint32_t>(data[2]) << 8) | data[3];
            found.serial = CleanDriveText(reinterpret_cast<const char*>(data) + 4, std::min(pageLength, received - 4));
        }
    }
    if (found.product.empty() && found.serial.empty())
        return false;
    out = std::move(found);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Providers

LinuxDriveProvider::LinuxDriveProvider(LinuxDriveRoots roots, const FileOps* ops)
    : roots_(std::move(roots)), ops_(ops != nullptr ? *ops : SystemFileOps())
{
}

void LinuxDrive::HoldLock(std::shared_ptr<DiskLockHold> hold) { lock_ = std::move(hold); }

DiskUse LinuxDrive::SystemUse() const
{
    return lock_ ? static_cast<LinuxDiskHold&>(*lock_).Use(false) : DiskUse{};
}

DiskUse LinuxDrive::SystemUseAfterWrites() const
{
    return lock_ ? static_cast<LinuxDiskHold&>(*lock_).Use(true) : DiskUse{};
}

namespace {

// Gives `drive` the lock of `name`, or closes it (InUse) when the lock is not had.
std::unique_ptr<LinuxDrive> Locked(std::unique_ptr<LinuxDrive> drive, DiskLockTable& table, const FileOps& ops,
                                   const LinuxDriveRoots* roots, const std::string& name, OpenError& error,
                                   std::string& message)
{
    if (!drive)
        return drive;
    std::shared_ptr<DiskLockHold> hold = TakeLinuxDiskLock(table, ops, roots, name, drive->path(), message);
    if (!hold) {
        error = OpenError::InUse;
        return nullptr;
    }
    drive->HoldLock(std::move(hold));
    return drive;
}

}  // namespace

std::unique_ptr<Drive> LinuxDriveProvider::Open(int number, OpenError& error)
{
    std::string message;
    std::unique_ptr<Drive> drive;
    const std::vector<std::string> disks = ListLinuxDisks(roots_.sysfs);
    if (number < 0 || static_cast<size_t>(number) >= disks.size()) {
        error = OpenError::NoSuchDrive;
        message = "no disk behind drive number " + std::to_string(number);
    } else {
        const std::string& name = disks[static_cast<size_t>(number)];
        const std::string diskDir = roots_.sysfs + "/block/" + name;
        long long blockSize = 0;
        if (ReadNumber(diskDir + "/queue/logical_block_size", blockSize) && blockSize != kSectorSize) {
            error = OpenError::UnsupportedDrive;
            message = name + ": logical block size is " + std::to_string(blockSize) +
                      " bytes; only 512 is supported";
        } else {
            // The lock first, through a descriptor that only reads: while this process waits for
            // another's lock it holds nothing open for writing that the other's look for
            // writers (FindLinuxDiskUse) would take for a program using the disk.
            const std::string path = roots_.dev + "/" + name;
            int openErrno = 0;
            std::shared_ptr<DiskLockHold> hold = TakeLinuxDiskLock(locks_, ops_, &roots_, name, path, message, &openErrno);
            if (!hold && openErrno != 0) {
                message.clear();
                error = ErrorFromErrno(openErrno, path, message);
            } else if (!hold) {
                error = OpenError::InUse;
            } else {
                std::unique_ptr<LinuxDrive> opened = LinuxDrive::Open(path, LinuxDrive::Kind::BlockDevice, ops_, error,
                                                                      message, ReadDeviceNumber(diskDir + "/dev"), diskDir);
                if (opened)
                    opened->HoldLock(std::move(hold));
                drive = std::move(opened);
            }
        }
    }
    std::lock_guard<std::mutex> guard(lock_);
    lastMessage_ = message;
    return drive;
}

std::string LinuxDriveProvider::DriveName(int number) const
{
    const std::vector<std::string> disks = ListLinuxDisks(roots_.sysfs);
    if (number < 0 || static_cast<size_t>(number) >= disks.size())
        return std::string();
    return roots_.dev + "/" + disks[static_cast<size_t>(number)];
}

std::string LinuxDriveProvider::LastErrorMessage() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return lastMessage_;
}

LinuxFileDriveProvider::LinuxFileDriveProvider(std::vector<std::string> paths, const FileOps* ops)
    : paths_(std::move(paths)), ops_(ops != nullptr ? *ops : SystemFileOps())
{
}

std::unique_ptr<Drive> LinuxFileDriveProvider::Open(int number, OpenError& error)
{
    if (number < 0 || static_cast<size_t>(number) >= paths_.size() || paths_[static_cast<size_t>(number)].empty()) {
        error = OpenError::NoSuchDrive;
        return nullptr;
    }
    std::string message;
    const std::string& path = paths_[static_cast<size_t>(number)];
    return Locked(LinuxDrive::Open(path, LinuxDrive::Kind::RegularFile, ops_, error, message), locks_, ops_, nullptr,
                  path, error, message);
}

void InstallLinuxDriveProvider() { SetDriveProvider(std::make_shared<LinuxDriveProvider>()); }

}  // namespace platform
