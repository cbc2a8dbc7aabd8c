// The scanning and sector tools of disk_use_rig.sh, run as root inside the disk rig's guest on disks
// that the guest's kernel uses (a mounted file system, an LVM physical volume, md RAID members),
// and on the host over the images the guest left. Never run `scan` on a machine whose disks hold
// data: it scans every /dev/sd* it finds.
//
//   disk_use_rig scan ROUNDS            ROUNDS full scans, each followed by a forced rescan; then
//                                       "scanner writes: sda=N sdb=M ..." (the writes the scans
//                                       made to each disk)
//   disk_use_rig numbered STOP PATH LBA until the file STOP exists, numbered sectors written to LBA
//                                       of PATH (O_RDWR | O_DIRECT, held open all along), each
//                                       read back at once: "W F L O B" (writes, failed ones, read
//                                       back as an older write of ours, as one of the scanner's
//                                       sectors, as anything else) and whether the last one is
//                                       there at the end
//   disk_use_rig writer KIND STOP PATH LBA
//                                       as `numbered`, through a path that shows no descriptor
//                                       of PATH open for writing: KIND sg (SG_IO WRITE(10) and
//                                       READ(10) on the disk's /dev/sgN open O_RDWR), rawio (the
//                                       same on PATH open O_RDONLY, with CAP_SYS_RAWIO), uring (an
//                                       io_uring with PATH as its registered file, its descriptor
//                                       closed), mapping (a shared writable mapping of PATH, its
//                                       descriptor closed, msync; read back through a descriptor
//                                       open for that read), thread (the writer is a thread and
//                                       the main thread exits), unshared (the writer is a thread
//                                       that unshared its descriptor table). Every kind but rawio
//                                       first gives up CAP_SYS_RAWIO
//   disk_use_rig scan-after ROUNDS PAUSE one full scan, then the file PAUSE made and PAUSE.go waited
//                                       for (the guest starts writers meanwhile), then ROUNDS full
//                                       scans and forced rescans, reported as `scan`
//   disk_use_rig reader-then-root STOP PATH LBA GO PROGRAM
//                                       PATH opened only for reading, the process then another
//                                       user's without capabilities; once GO exists, PROGRAM (a
//                                       setuid-root copy of this tool) executed as
//   disk_use_rig inherited STOP FD LBA PATH
//                                       which writes numbered sectors as `numbered` through SG_IO
//                                       on the inherited descriptor FD of PATH
//   disk_use_rig nsscan ROUNDS          `scan` in a PID and mount namespace of its own, with a /proc
//                                       of that namespace (a container's manager)
//   disk_use_rig handed KIND STOP PATH LBA
//                                       as `numbered`, through a descriptor of PATH that no open of
//                                       its node in the guest's /dev gives: KIND nsnode (a node
//                                       made in a private tmpfs of a mount namespace of its own),
//                                       tmpnode (a node made in /tmp), devnode (one made in
//                                       /dev/block, which is there already), scm (opened by a child
//                                       through a node it made in /tmp and received over
//                                       SCM_RIGHTS), pidfd (taken with pidfd_getfd from such a child
//                                       that holds it, the child then killed)
//   disk_use_rig reads STOP PATH LBA    until the file STOP exists, LBA of PATH read (O_RDONLY |
//                                       O_DIRECT, held open all along, without CAP_SYS_RAWIO):
//                                       "R O" (reads, how many read one of the scanner's sectors)
//   disk_use_rig table PATH LBA [START:COUNT:TYPE]...
//                                       writes the four entries of the MBR or EBR at LBA of PATH
//                                       (the rest of the sector kept, the boot signature set)
//   disk_use_rig ours PATH COUNT        how many of the first COUNT sectors of PATH are one of our
//                                       sectors (a knock, a request or an answer), and their LBAs
//   disk_use_rig bits PATH FIRST COUNT  of the md bitmap bits FIRST..FIRST+COUNT-1 of a member
//                                       whose bitmap starts at LBA 16, how many are set
//   disk_use_rig stat DISK              the writes and flushes /sys/block/DISK/stat counts
//   disk_use_rig hash PATH COUNT        one checksum of the first COUNT sectors of PATH
//   disk_use_rig watch STOP COUNTFILE FIRST FS MEMBER...
//                                       until the file STOP exists, every 50 ms: whether the
//                                       kernel's own copy of LBA 39 of the disk FS (a buffered
//                                       read, what a mounted file system sees) is one of our
//                                       sectors, and whether each md MEMBER has the bits of the
//                                       chunks from FIRST on that COUNTFILE says were written
//
// The loops that run until STOP exists keep their count of work done so far in a file next to
// it (STOP.looks for watch, STOP.<name of PATH> for numbered and reads), so that the guest's
// script waits for a number of them instead of a time.
//
// Reads go past the page cache (O_DIRECT) on block devices, so they see what the disk holds.
#include <fcntl.h>
#include <linux/capability.h>
#include <linux/io_uring.h>
#include <pthread.h>
#include <sched.h>
#include <scsi/sg.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <signal.h>
#include <sys/wait.h>
#include <sys/socket.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/linux_drive.h"
#include "transport/codec.h"
#include "transport/discovery.h"
#include "transport/protocol_constants.h"

namespace {

// Reads `count` sectors from `lba` of `path` into `out`; false on a short read.
bool ReadSectors(const std::string& path, uint64_t lba, uint32_t count, std::vector<uint8_t>& out)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return false;
    const bool device = S_ISBLK(info.st_mode);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | (device ? O_DIRECT : 0));
    if (fd < 0)
        return false;
    void* buffer = nullptr;
    const size_t bytes = static_cast<size_t>(count) * 512;
    if (::posix_memalign(&buffer, 4096, bytes) != 0) {
        ::close(fd);
        return false;
    }
    const ssize_t got = ::pread(fd, buffer, bytes, static_cast<off_t>(lba * 512));
    ::close(fd);
    if (got == static_cast<ssize_t>(bytes))
        out.assign(static_cast<uint8_t*>(buffer), static_cast<uint8_t*>(buffer) + bytes);
    std::free(buffer);
    return got == static_cast<ssize_t>(bytes);
}

// A knock sector, a request with our signature and CRC, or an answer to one (its CRC matches).
bool OurSector(const uint8_t* sector)
{
    bool zero = true;
    for (int i = 0; i < 512 && zero; ++i)
        zero = sector[i] == 0;
    if (zero)
        return false;
    if (protocol::ParseKnock(sector) >= 0)
        return true;
    alignas(4) uint8_t copy[512];
    alignas(4) uint8_t plain[512];
    std::memcpy(copy, sector, 512);
    if (protocol::ParseRequest(copy, plain, protocol::kCommandSignature, nullptr))
        return true;
    return protocol::LoadLe32(plain + protocol::kCrcOffset) == protocol::WordsCrc(plain, protocol::kCrcWordCount);
}

// Keeps `count` in the progress file of a loop that runs until `stop` exists.
void Progress(const std::string& stop, const std::string& what, uint64_t count)
{
    const std::string path = stop + "." + what;
    const std::string temporary = path + ".new";
    std::ofstream(temporary) << count << "\n";
    (void)std::rename(temporary.c_str(), path.c_str());
}

std::string BaseName(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Reads the first `count` sectors of `path`, 256 at a time, and hands each chunk with the LBA it
// starts at to `each`; false, said on stdout, when a chunk cannot be read.
bool ForEachChunk(const std::string& path, uint32_t count,
                  const std::function<void(uint32_t lba, const std::vector<uint8_t>& chunk)>& each)
{
    std::vector<uint8_t> chunk;
    for (uint32_t lba = 0; lba < count; lba += 256) {
        const uint32_t n = count - lba < 256 ? count - lba : 256;
        if (!ReadSectors(path, lba, n, chunk)) {
            std::printf("cannot read %s at LBA %u\n", path.c_str(), lba);
            return false;
        }
        each(lba, chunk);
    }
    return true;
}

int Ours(const std::string& path, uint32_t count)
{
    std::string lbas;
    int ours = 0;
    const bool read = ForEachChunk(path, count, [&](uint32_t lba, const std::vector<uint8_t>& chunk) {
        for (size_t s = 0; s < chunk.size() / 512; ++s) {
            if (OurSector(chunk.data() + s * 512)) {
                ++ours;
                lbas += " " + std::to_string(lba + s);
            }
        }
    });
    if (!read)
        return 2;
    std::printf("%d%s\n", ours, lbas.c_str());
    return 0;
}

int Hash(const std::string& path, uint32_t count)
{
    uint64_t hash = 14695981039346656037ull;
    const bool read = ForEachChunk(path, count, [&hash](uint32_t, const std::vector<uint8_t>& chunk) {
        for (const uint8_t byte : chunk) {
            hash ^= byte;
            hash *= 1099511628211ull;
        }
    });
    if (!read)
        return 2;
    std::printf("%016llx\n", static_cast<unsigned long long>(hash));
    return 0;
}

// How many of the bitmap bits of `count` chunks from `first` are set on an md member (-1: not
// read). md's internal bitmap of a 1.2 superblock: the superblock at LBA 8, the bitmap 8 sectors
// after it, its bits after a header of 256 bytes, the bit of chunk N in byte N / 8.
int SetBits(const std::string& path, uint64_t first, uint64_t count)
{
    constexpr uint64_t kBitmapLba = 16;
    constexpr uint64_t kHeaderBytes = 256;
    const uint64_t lba = kBitmapLba + (kHeaderBytes + first / 8) / 512;
    const uint32_t sectors = static_cast<uint32_t>(kBitmapLba + (kHeaderBytes + (first + count + 7) / 8) / 512 - lba + 1);
    std::vector<uint8_t> bytes;
    if (!ReadSectors(path, lba, sectors, bytes))
        return -1;
    int set = 0;
    for (uint64_t bit = first; bit < first + count; ++bit)
        set += (bytes[kHeaderBytes + bit / 8 - (lba - kBitmapLba) * 512] >> (bit % 8)) & 1u;
    return set;
}

int Watch(const std::string& stop, const std::string& countFile, uint64_t first, const std::string& fs,
          const std::vector<std::string>& members)
{
    int samples = 0;
    int oursInCache = 0;
    int bitsMissing = 0;
    int mostMissing = 0;
    std::vector<uint8_t> cached(512);
    while (::access(stop.c_str(), F_OK) != 0) {
        ++samples;
        uint64_t written = 0;
        std::ifstream(countFile) >> written;
        const int fd = ::open(fs.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0 && ::pread(fd, cached.data(), 512, 39 * 512) == 512 && OurSector(cached.data()))
            ++oursInCache;
        if (fd >= 0)
            ::close(fd);
        for (const std::string& member : members) {
            const int set = written > 0 ? SetBits(member, first, written) : 0;
            const int missing = static_cast<int>(written) - set;
            if (written > 0 && missing > 0) {
                ++bitsMissing;
                mostMissing = missing > mostMissing ? missing : mostMissing;
            }
        }
        Progress(stop, "looks", static_cast<uint64_t>(samples));
        ::usleep(50000);
    }
    std::printf("%d %d %d %d\n", samples, oursInCache, bitsMissing, mostMissing);
    return 0;
}

// The writes the scans make, by disk.
std::mutex g_writesLock;
std::map<std::string, int> g_writes;

ssize_t CountedPwrite(int fd, const void* buffer, size_t length, off_t offset)
{
    char link[64];
    char target[256] = {};
    std::snprintf(link, sizeof(link), "/proc/self/fd/%d", fd);
    if (::readlink(link, target, sizeof(target) - 1) > 0) {
        const char* slash = std::strrchr(target, '/');
        std::lock_guard<std::mutex> guard(g_writesLock);
        ++g_writes[slash != nullptr ? slash + 1 : target];
    }
    return platform::SystemFileOps().pwrite(fd, buffer, length, offset);
}

int Scan(int rounds, const std::string& pause = std::string())
{
    platform::FileOps ops = platform::SystemFileOps();
    ops.pwrite = CountedPwrite;
    static const platform::FileOps counted = ops;
    platform::SetDriveProvider(std::make_shared<platform::LinuxDriveProvider>(platform::LinuxDriveRoots(), &counted));
    if (!pause.empty()) {
        // The first scan; then the writers come, and the scans go on within the minute its look
        // answers for.
        (void)EnumerateControllers(nullptr);
        std::ofstream(pause) << "first scan done\n";
        const std::string go = pause + ".go";
        for (int waited = 0; ::access(go.c_str(), F_OK) != 0 && waited < 6000; ++waited)
            ::usleep(50000);
    }
    const auto start = std::chrono::steady_clock::now();
    for (int round = 0; round < rounds; ++round) {
        (void)SetForceRescan(1);
        (void)EnumerateControllers(nullptr);
        (void)SetForceRescan(1);
        (void)EnumerateControllers(nullptr);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%d full scans and forced rescans take %.2f s (%.3f s a scan)\n", rounds, seconds,
                rounds > 0 ? seconds / (2.0 * rounds) : 0.0);
    std::string line = "scanner writes:";
    for (const std::string& disk : platform::ListLinuxDisks("/sys"))
        line += " " + disk + "=" + std::to_string(g_writes[disk]);
    std::printf("%s\n", line.c_str());
    return 0;
}

// A sector of the numbered writer: "QNUM" and the number, over and over.
void Numbered(uint32_t n, uint8_t* sector)
{
    for (int at = 0; at < 512; at += 8) {
        std::memcpy(sector + at, "QNUM", 4);
        std::memcpy(sector + at + 4, &n, 4);
    }
}

// One sector written and read back by a writer of numbered sectors, through whatever path it uses.
struct SectorPath {
    std::function<bool(const uint8_t* sector)> write;
    std::function<bool(uint8_t* sector)> read;
};

// Until `stop` exists, numbered sectors written through `path`, each read back at once; then
// "W F L O B kept|lost" as for `numbered`. `out` and `in` are its aligned buffers.
int NumberedLoop(const std::string& stop, const std::string& name, const SectorPath& path, uint8_t* out, uint8_t* in)
{
    uint8_t expected[512];
    uint32_t n = 0;
    int failed = 0, older = 0, ours = 0, other = 0;
    uint32_t last = 0;
    while (::access(stop.c_str(), F_OK) != 0) {
        if (n % 8 == 0)
            Progress(stop, name, n);
        Numbered(++n, out);
        if (!path.write(out)) {
            ++failed;
            continue;
        }
        last = n;
        if (!path.read(in)) {
            ++failed;
            continue;
        }
        if (std::memcmp(in, out, 512) == 0)
            continue;
        uint32_t got = 0;
        std::memcpy(&got, in + 4, 4);
        Numbered(got, expected);
        if (got < n && std::memcmp(in, expected, 512) == 0)
            ++older;
        else if (OurSector(in))
            ++ours;
        else
            ++other;
    }
    Numbered(last, out);
    const bool kept = path.read(in) && std::memcmp(in, out, 512) == 0;
    std::printf("%u %d %d %d %d %s\n", n, failed, older, ours, other, kept ? "kept" : "lost");
    return 0;
}

// As NumberedWriter, through `fd` (-1: `what` could not be had), which it closes.
int DescriptorWriter(const std::string& stop, const std::string& path, uint64_t lba, int fd, const std::string& what)
{
    void* buffer = nullptr;
    if (fd < 0 || ::posix_memalign(&buffer, 4096, 1024) != 0) {
        std::printf("cannot %s\n", what.c_str());
        if (fd >= 0)
            ::close(fd);
        return 2;
    }
    const off_t at = static_cast<off_t>(lba * 512);
    const SectorPath sectors{[fd, at](const uint8_t* s) { return ::pwrite(fd, s, 512, at) == 512; },
                             [fd, at](uint8_t* s) { return ::pread(fd, s, 512, at) == 512; }};
    uint8_t* out = static_cast<uint8_t*>(buffer);
    const int result = NumberedLoop(stop, BaseName(path), sectors, out, out + 512);
    ::close(fd);
    std::free(buffer);
    return result;
}

int NumberedWriter(const std::string& stop, const std::string& path, uint64_t lba)
{
    return DescriptorWriter(stop, path, lba, ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_DIRECT), "open " + path);
}

// A node of the block device `device` made at `node`, opened for writing.
int OpenMadeNode(const std::string& node, dev_t device)
{
    (void)::unlink(node.c_str());
    if (::mknod(node.c_str(), S_IFBLK | 0600, device) != 0)
        return -1;
    return ::open(node.c_str(), O_RDWR | O_CLOEXEC | O_DIRECT);
}

// One byte of a message over a socket, with room for one descriptor passed along (SCM_RIGHTS).
struct OneByteMessage {
    char byte = 0;
    struct iovec part {};
    alignas(struct cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    struct msghdr header {};
    explicit OneByteMessage(bool withDescriptor)
    {
        part = {&byte, 1};
        header.msg_iov = &part;
        header.msg_iovlen = 1;
        if (withDescriptor) {
            header.msg_control = control;
            header.msg_controllen = sizeof(control);
        }
    }
};

// A child that opens the block device `device` for writing (through a node it makes at `node`,
// so that no open of a node in /dev shows) and hands its descriptor over: over a socket
// (SCM_RIGHTS), or by pidfd_getfd while it waits (`pidfd`); the child is gone when this returns.
int HandedOver(const std::string& node, dev_t device, bool pidfd)
{
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
        return -1;
    const pid_t child = ::fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        const int fd = OpenMadeNode(node, device);
        OneByteMessage message(!pidfd && fd >= 0);
        if (struct cmsghdr* header = message.header.msg_control != nullptr ? CMSG_FIRSTHDR(&message.header) : nullptr;
            header != nullptr) {
            header->cmsg_level = SOL_SOCKET;
            header->cmsg_type = SCM_RIGHTS;
            header->cmsg_len = CMSG_LEN(sizeof(int));
            std::memcpy(CMSG_DATA(header), &fd, sizeof(int));
        } else {
            std::memcpy(&message.byte, &fd, 1);  // the descriptor's number (a small one)
        }
        (void)::sendmsg(pair[1], &message.header, 0);
        if (pidfd)
            ::pause();
        ::_exit(0);
    }
    ::close(pair[1]);
    OneByteMessage message(true);
    int fd = -1;
    if (::recvmsg(pair[0], &message.header, MSG_CMSG_CLOEXEC) == 1) {
        if (pidfd) {
            const int handle = static_cast<int>(::syscall(SYS_pidfd_open, child, 0));
            fd = handle >= 0 ? static_cast<int>(::syscall(SYS_pidfd_getfd, handle, static_cast<int>(message.byte), 0))
                             : -1;
            if (handle >= 0)
                ::close(handle);
        } else if (struct cmsghdr* header = CMSG_FIRSTHDR(&message.header);
                   header != nullptr && header->cmsg_type == SCM_RIGHTS) {
            std::memcpy(&fd, CMSG_DATA(header), sizeof(int));
        }
    }
    ::close(pair[0]);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    return fd;
}

// The descriptor of PATH a `handed` writer of KIND writes through; -1 when it cannot be had.
int HandedDescriptor(const std::string& kind, const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISBLK(st.st_mode))
        return -1;
    const std::string name = BaseName(path);
    if (kind == "nsnode") {
        // As a container runtime or libvirt gives a guest its disk: a private /dev of its own.
        const std::string folder = "/tmp/nsdev-" + name;
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return -1;
        (void)::mkdir(folder.c_str(), 0700);
        if (::mount("none", folder.c_str(), "tmpfs", 0, "mode=0700") != 0)
            return -1;
        return OpenMadeNode(folder + "/x" + name, st.st_rdev);
    }
    if (kind == "tmpnode")
        return OpenMadeNode("/tmp/x" + name, st.st_rdev);
    if (kind == "devnode")
        return OpenMadeNode("/dev/block/x" + name, st.st_rdev);
    if (kind == "scm" || kind == "pidfd")
        return HandedOver("/tmp/x" + name + "-" + kind, st.st_rdev, kind == "pidfd");
    return -1;
}

int HandedWriter(const std::string& kind, const std::string& stop, const std::string& path, uint64_t lba)
{
    return DescriptorWriter(stop, path, lba, HandedDescriptor(kind, path), "reach " + path + " as " + kind);
}

// `scan` in a PID and mount namespace of its own with its own /proc: see the head of the file.
int NamespaceScan(int rounds)
{
    if (::unshare(CLONE_NEWPID | CLONE_NEWNS) != 0) {
        std::printf("cannot make namespaces of its own\n");
        return 2;
    }
    std::fflush(stdout);
    const pid_t child = ::fork();
    if (child < 0)
        return 2;
    if (child == 0) {
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
            || ::mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) != 0) {
            std::printf("cannot mount a /proc of its own\n");
            std::fflush(stdout);
            ::_exit(2);
        }
        const int code = Scan(rounds);
        std::fflush(stdout);
        std::fflush(stderr);
        ::_exit(code);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 2;
}

// Takes CAP_SYS_RAWIO out of this process's effective and permitted sets (root keeps the rest):
// a descriptor that only reads can then send no SCSI command that writes.
bool DropRawIo()
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    if (::syscall(SYS_capget, &header, data) != 0)
        return false;
    data[0].effective &= ~(1u << CAP_SYS_RAWIO);
    data[0].permitted &= ~(1u << CAP_SYS_RAWIO);
    data[0].inheritable &= ~(1u << CAP_SYS_RAWIO);
    return ::syscall(SYS_capset, &header, data) == 0;
}

// One 512-byte block at `lba` moved by SCSI READ(10) or WRITE(10) through SG_IO on `fd`.
bool ScsiBlock(int fd, bool write, uint64_t lba, uint8_t* sector)
{
    uint8_t cdb[10] = {static_cast<uint8_t>(write ? 0x2A : 0x28), 0,
                       static_cast<uint8_t>(lba >> 24), static_cast<uint8_t>(lba >> 16),
                       static_cast<uint8_t>(lba >> 8), static_cast<uint8_t>(lba), 0, 0, 1, 0};
    uint8_t sense[32] = {};
    sg_io_hdr_t io{};
    io.interface_id = 'S';
    io.dxfer_direction = write ? SG_DXFER_TO_DEV : SG_DXFER_FROM_DEV;
    io.cmd_len = sizeof(cdb);
    io.cmdp = cdb;
    io.dxfer_len = 512;
    io.dxferp = sector;
    io.mx_sb_len = sizeof(sense);
    io.sbp = sense;
    io.timeout = 20000;
    return ::ioctl(fd, SG_IO, &io) == 0 && (io.info & SG_INFO_OK_MASK) == SG_INFO_OK && io.status == 0;
}

// A ring of the raw io_uring system calls with one registered file: every transfer one
// submission of a fixed-file read or write, waited for.
class Ring {
public:
    bool Open(int file)
    {
        io_uring_params params{};
        fd_ = static_cast<int>(::syscall(__NR_io_uring_setup, 4, &params));
        if (fd_ < 0)
            return false;
        sqSize_ = params.sq_off.array + params.sq_entries * sizeof(uint32_t);
        cqSize_ = params.cq_off.cqes + params.cq_entries * sizeof(io_uring_cqe);
        sq_ = static_cast<uint8_t*>(::mmap(nullptr, sqSize_, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, fd_,
                                           IORING_OFF_SQ_RING));
        cq_ = static_cast<uint8_t*>(::mmap(nullptr, cqSize_, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, fd_,
                                           IORING_OFF_CQ_RING));
        sqes_ = static_cast<io_uring_sqe*>(::mmap(nullptr, params.sq_entries * sizeof(io_uring_sqe),
                                                  PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, fd_, IORING_OFF_SQES));
        if (sq_ == MAP_FAILED || cq_ == MAP_FAILED || sqes_ == MAP_FAILED)
            return false;
        params_ = params;
        return ::syscall(__NR_io_uring_register, fd_, IORING_REGISTER_FILES, &file, 1) == 0;
    }
    bool Transfer(bool write, uint8_t* sector, uint64_t offset)
    {
        auto* sqTail = reinterpret_cast<std::atomic<uint32_t>*>(sq_ + params_.sq_off.tail);
        const uint32_t mask = *reinterpret_cast<uint32_t*>(sq_ + params_.sq_off.ring_mask);
        const uint32_t tail = sqTail->load(std::memory_order_acquire);
        io_uring_sqe& sqe = sqes_[tail & mask];
        std::memset(&sqe, 0, sizeof(sqe));
        sqe.opcode = write ? IORING_OP_WRITE : IORING_OP_READ;
        sqe.flags = IOSQE_FIXED_FILE;
        sqe.fd = 0;  // the first registered file
        sqe.addr = reinterpret_cast<uint64_t>(sector);
        sqe.len = 512;
        sqe.off = offset;
        reinterpret_cast<uint32_t*>(sq_ + params_.sq_off.array)[tail & mask] = tail & mask;
        sqTail->store(tail + 1, std::memory_order_release);
        if (::syscall(__NR_io_uring_enter, fd_, 1, 1, IORING_ENTER_GETEVENTS, nullptr, 0) < 0)
            return false;
        auto* cqHead = reinterpret_cast<std::atomic<uint32_t>*>(cq_ + params_.cq_off.head);
        const uint32_t head = cqHead->load(std::memory_order_acquire);
        if (reinterpret_cast<std::atomic<uint32_t>*>(cq_ + params_.cq_off.tail)->load(std::memory_order_acquire) == head)
            return false;
        const uint32_t cqMask = *reinterpret_cast<uint32_t*>(cq_ + params_.cq_off.ring_mask);
        const int result = reinterpret_cast<io_uring_cqe*>(cq_ + params_.cq_off.cqes)[head & cqMask].res;
        cqHead->store(head + 1, std::memory_order_release);
        return result == 512;
    }

private:
    int fd_ = -1;
    io_uring_params params_{};
    size_t sqSize_ = 0;
    size_t cqSize_ = 0;
    uint8_t* sq_ = nullptr;
    uint8_t* cq_ = nullptr;
    io_uring_sqe* sqes_ = nullptr;
};

// The disk's SCSI generic node (/dev/sgN), from sysfs.
std::string ScsiGenericNode(const std::string& disk)
{
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/sys/block/" + BaseName(disk) + "/device/scsi_generic", ec))
        return "/dev/" + entry.path().filename().string();
    return std::string();
}

// A reader that becomes a writer: PATH opened only for reading, this process then another user's
// without any capability (what a look sees: a reader), and once GO exists it executes PROGRAM (a
// setuid-root copy of this tool) as `inherited`, which writes through the descriptor it inherits.
int ReaderThenRoot(const std::string& stop, const std::string& path, uint64_t lba, const std::string& go,
                   const std::string& program)
{
    const int fd = ::open(path.c_str(), O_RDONLY);  // inherited across the exec below
    if (fd < 0 || ::setresgid(1000, 1000, 1000) != 0 || ::setresuid(1000, 1000, 1000) != 0) {
        std::printf("cannot open %s and become another user\n", path.c_str());
        return 2;
    }
    while (::access(go.c_str(), F_OK) != 0)
        ::usleep(50000);
    const std::string number = std::to_string(fd);
    const std::string at = std::to_string(lba);
    ::execl(program.c_str(), program.c_str(), "inherited", stop.c_str(), number.c_str(), at.c_str(), path.c_str(),
            static_cast<char*>(nullptr));
    std::printf("cannot execute %s\n", program.c_str());
    return 2;
}

// The setuid child's half: numbered sectors through SG_IO on the inherited descriptor FD, which
// was opened only for reading, as `numbered` on PATH.
int InheritedWriter(const std::string& stop, int fd, uint64_t lba, const std::string& path)
{
    void* buffer = nullptr;
    if (::geteuid() != 0 || ::posix_memalign(&buffer, 4096, 8192) != 0) {
        std::printf("not root after the exec\n");
        return 2;
    }
    const std::unique_ptr<void, decltype(&std::free)> held(buffer, &std::free);
    uint8_t* out = static_cast<uint8_t*>(buffer);
    const SectorPath sectors{[fd, lba](const uint8_t* s) { return ScsiBlock(fd, true, lba, const_cast<uint8_t*>(s)); },
                             [fd, lba](uint8_t* s) { return ScsiBlock(fd, false, lba, s); }};
    return NumberedLoop(stop, BaseName(path), sectors, out, out + 4096);
}

// A writer of numbered sectors at LBA of the disk PATH by a path that /proc/<pid>/fd does not
// show as a descriptor open for writing; see the head of the file.
int KindWriter(const std::string& kind, const std::string& stop, const std::string& path, uint64_t lba)
{
    if (kind != "rawio" && !DropRawIo()) {
        std::printf("cannot drop CAP_SYS_RAWIO\n");
        return 2;
    }
    void* buffer = nullptr;
    if (::posix_memalign(&buffer, 4096, 8192) != 0)
        return 2;
    const std::unique_ptr<void, decltype(&std::free)> held(buffer, &std::free);
    uint8_t* out = static_cast<uint8_t*>(buffer);
    uint8_t* in = out + 4096;
    const std::string name = BaseName(path);
    const off_t at = static_cast<off_t>(lba * 512);
    // Reads back past the page cache through a descriptor that only reads, open for one read.
    const auto directRead = [path, at](uint8_t* s) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_DIRECT);
        const bool read = fd >= 0 && ::pread(fd, s, 512, at) == 512;
        if (fd >= 0)
            ::close(fd);
        return read;
    };
    if (kind == "sg" || kind == "rawio") {
        const std::string node = kind == "sg" ? ScsiGenericNode(path) : path;
        const int fd = node.empty() ? -1 : ::open(node.c_str(), (kind == "sg" ? O_RDWR : O_RDONLY) | O_CLOEXEC);
        if (fd < 0) {
            std::printf("cannot open %s for %s\n", node.c_str(), kind.c_str());
            return 2;
        }
        const SectorPath sectors{[fd, lba](const uint8_t* s) { return ScsiBlock(fd, true, lba, const_cast<uint8_t*>(s)); },
                                 [fd, lba](uint8_t* s) { return ScsiBlock(fd, false, lba, s); }};
        return NumberedLoop(stop, name, sectors, out, in);
    }
    if (kind == "uring") {
        const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_DIRECT);
        static Ring ring;
        if (fd < 0 || !ring.Open(fd)) {
            std::printf("cannot register %s with an io_uring\n", path.c_str());
            return 2;
        }
        ::close(fd);  // the ring's registered file is all that holds it now
        const SectorPath sectors{[at](const uint8_t* s) { return ring.Transfer(true, const_cast<uint8_t*>(s), at); },
                                 [at](uint8_t* s) { return ring.Transfer(false, s, at); }};
        return NumberedLoop(stop, name, sectors, out, in);
    }
    if (kind == "mapping") {
        const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        const off_t page = at / 4096 * 4096;
        void* map = fd >= 0 ? ::mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, fd, page) : MAP_FAILED;
        if (fd >= 0)
            ::close(fd);  // the mapping is all that holds it now
        if (map == MAP_FAILED) {
            std::printf("cannot map %s\n", path.c_str());
            return 2;
        }
        uint8_t* sector = static_cast<uint8_t*>(map) + (at - page);
        const SectorPath sectors{[sector, map](const uint8_t* s) {
                                     std::memcpy(sector, s, 512);
                                     return ::msync(map, 4096, MS_SYNC) == 0;
                                 },
                                 directRead};
        return NumberedLoop(stop, name, sectors, out, in);
    }
    if (kind == "thread") {
        // The writer is a thread of its own; the main thread exits, so /proc/<pid>/fd shows
        // nothing and only the thread's /proc/<pid>/task/<tid>/fd shows the disk.
        static std::string args[2];
        args[0] = stop;
        args[1] = path;
        static uint64_t threadLba = 0;
        threadLba = lba;
        pthread_t thread;
        if (::pthread_create(&thread, nullptr, [](void*) -> void* {
                const int code = NumberedWriter(args[0], args[1], threadLba);
                std::fflush(stdout);
                std::exit(code);
            }, nullptr) != 0)
            return 2;
        ::pthread_exit(nullptr);
    }
    if (kind == "unshared") {
        // The writer is a thread with a descriptor table of its own: only its
        // /proc/<pid>/task/<tid>/fd shows the disk; the main thread waits for it.
        struct Work {
            std::string stop, path;
            uint64_t lba;
            int code = 2;
        } work{stop, path, lba};
        pthread_t thread;
        if (::pthread_create(&thread, nullptr, [](void* argument) -> void* {
                auto* w = static_cast<Work*>(argument);
                if (::unshare(CLONE_FILES) == 0)
                    w->code = NumberedWriter(w->stop, w->path, w->lba);
                return nullptr;
            }, &work) != 0)
            return 2;
        ::pthread_join(thread, nullptr);
        return work.code;
    }
    std::printf("no writer kind %s\n", kind.c_str());
    return 2;
}

int Reader(const std::string& stop, const std::string& path, uint64_t lba)
{
    // A reader as any program that only reads: one that holds CAP_SYS_RAWIO may write through
    // SG_IO on its descriptor, and the scans leave its disk alone.
    if (!DropRawIo()) {
        std::printf("cannot drop CAP_SYS_RAWIO\n");
        return 2;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_DIRECT);
    void* buffer = nullptr;
    if (fd < 0 || ::posix_memalign(&buffer, 4096, 512) != 0) {
        std::printf("cannot open %s\n", path.c_str());
        return 2;
    }
    const std::string name = BaseName(path);
    uint64_t reads = 0;
    uint64_t ours = 0;
    while (::access(stop.c_str(), F_OK) != 0) {
        if (reads % 8 == 0)
            Progress(stop, name, reads);
        if (::pread(fd, buffer, 512, static_cast<off_t>(lba * 512)) != 512)
            continue;
        ++reads;
        ours += OurSector(static_cast<const uint8_t*>(buffer)) ? 1 : 0;
        ::usleep(2000);
    }
    ::close(fd);
    std::free(buffer);
    std::printf("%llu %llu\n", static_cast<unsigned long long>(reads), static_cast<unsigned long long>(ours));
    return 0;
}

int Table(const std::string& path, uint64_t lba, const std::vector<std::string>& entries)
{
    std::vector<uint8_t> sector;
    if (entries.size() > 4 || !ReadSectors(path, lba, 1, sector)) {
        std::printf("cannot read %s at LBA %llu\n", path.c_str(), static_cast<unsigned long long>(lba));
        return 2;
    }
    std::memset(sector.data() + 446, 0, 64);
    for (size_t i = 0; i < entries.size(); ++i) {
        unsigned long long start = 0, count = 0;
        unsigned type = 0;
        if (std::sscanf(entries[i].c_str(), "%llu:%llu:%x", &start, &count, &type) != 3)
            return 2;
        uint8_t* e = sector.data() + 446 + 16 * i;
        e[4] = static_cast<uint8_t>(type);
        protocol::StoreLe32(e + 8, static_cast<uint32_t>(start));
        protocol::StoreLe32(e + 12, static_cast<uint32_t>(count));
    }
    sector[510] = 0x55;
    sector[511] = 0xAA;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_DIRECT);
    void* buffer = nullptr;
    if (fd < 0 || ::posix_memalign(&buffer, 4096, 512) != 0)
        return 2;
    std::memcpy(buffer, sector.data(), 512);
    const bool written = ::pwrite(fd, buffer, 512, static_cast<off_t>(lba * 512)) == 512 && ::fsync(fd) == 0;
    ::close(fd);
    std::free(buffer);
    return written ? 0 : 2;
}

int Stat(const std::string& disk)
{
    std::ifstream in("/sys/block/" + disk + "/stat");
    std::vector<unsigned long long> fields;
    unsigned long long value = 0;
    while (in >> value)
        fields.push_back(value);
    if (fields.size() < 17) {
        std::printf("no flush counts for %s\n", disk.c_str());
        return 2;
    }
    std::printf("%llu %llu\n", fields[4], fields[15]);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "scan" && argc == 3)
        return Scan(std::atoi(argv[2]));
    if (mode == "scan-after" && argc == 4)
        return Scan(std::atoi(argv[2]), argv[3]);
    if (mode == "nsscan" && argc == 3)
        return NamespaceScan(std::atoi(argv[2]));
    if (mode == "reader-then-root" && argc == 7)
        return ReaderThenRoot(argv[2], argv[3], std::strtoull(argv[4], nullptr, 10), argv[5], argv[6]);
    if (mode == "inherited" && argc == 6)
        return InheritedWriter(argv[2], std::atoi(argv[3]), std::strtoull(argv[4], nullptr, 10), argv[5]);
    if (mode == "handed" && argc == 6)
        return HandedWriter(argv[2], argv[3], argv[4], std::strtoull(argv[5], nullptr, 10));
    if (mode == "numbered" && argc == 5)
        return NumberedWriter(argv[2], argv[3], std::strtoull(argv[4], nullptr, 10));
    if (mode == "writer" && argc == 6)
        return KindWriter(argv[2], argv[3], argv[4], std::strtoull(argv[5], nullptr, 10));
    if (mode == "reads" && argc == 5)
        return Reader(argv[2], argv[3], std::strtoull(argv[4], nullptr, 10));
    if (mode == "table" && argc >= 4)
        return Table(argv[2], std::strtoull(argv[3], nullptr, 10), std::vector<std::string>(argv + 4, argv + argc));
    if (mode == "ours" && argc == 4)
        return Ours(argv[2], static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10)));
    if (mode == "bits" && argc == 5) {
        const int set = SetBits(argv[2], std::strtoull(argv[3], nullptr, 10), std::strtoull(argv[4], nullptr, 10));
        std::printf("%d\n", set);
        return set < 0 ? 2 : 0;
    }
    if (mode == "hash" && argc == 4)
        return Hash(argv[2], static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10)));
    if (mode == "watch" && argc >= 7)
        return Watch(argv[2], argv[3], std::strtoull(argv[4], nullptr, 10), argv[5],
                     std::vector<std::string>(argv + 6, argv + argc));
    if (mode == "stat" && argc == 3)
        return Stat(argv[2]);
    std::fprintf(stderr, "usage: disk_use_rig scan ROUNDS | scan-after ROUNDS PAUSE | nsscan ROUNDS | reader-then-root STOP PATH LBA GO PROGRAM | inherited STOP FD LBA PATH | numbered STOP PATH LBA | writer KIND STOP PATH LBA | handed KIND STOP PATH LBA | reads STOP PATH LBA | table PATH LBA [START:COUNT:TYPE]... "
                         "| ours PATH COUNT | bits PATH FIRST COUNT | hash PATH COUNT "
                         "| watch STOP COUNTFILE FIRST FS MEMBER... | stat DISK\n");
    return 2;
}
