// Real-kernel checks of the Linux drive backend, run as root inside the disk rig's guest (a small
// Linux with blank SATA disks on an AHCI controller; see linux_drive_rig.sh). Never run it on a
// machine whose disks hold data: it writes to every /dev/sd* it finds, sector 0 included.
//
//   linux_drive_rig MODEL:SERIAL...     one argument per disk, in /dev/sda, /dev/sdb... order
//
// Prints one line per check and "N passed, N failed"; exits 0 only when nothing failed.
#include "platform/linux_drive.h"

#include <fcntl.h>
#include <grp.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/swap.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Raised by Check alone; main prints both and takes the exit code from g_failed.
int g_passed = 0;
int g_failed = 0;

// Records a result and carries on, so one failure does not hide the later checks. Callers return
// by themselves where going on makes no sense.
void Check(bool ok, const std::string& what)
{
    std::printf("%s %s\n", ok ? "PASS" : "FAIL", what.c_str());
    ++(ok ? g_passed : g_failed);
}

// Counting wrappers around the real system calls.
int g_preads = 0;
int g_pwrites = 0;
// Counts open, close, fstat and ioctl together; the transfer checks want it to stay 0.
int g_others = 0;
int g_openFlags = 0;
int RigOpen(const char* path, int flags)
{
    ++g_others;
    // The access mode is a two-bit field and O_RDONLY is 0, so it is masked and compared rather
    // than tested as a flag.
    if ((flags & O_ACCMODE) == O_RDWR)  // the transfers' descriptor, not the disk lock's
        g_openFlags = flags;
    return ::open(path, flags);
}
int RigClose(int fd)
{
    ++g_others;
    return ::close(fd);
}
int RigFstat(int fd, struct stat* st)
{
    ++g_others;
    return ::fstat(fd, st);
}
ssize_t RigPread(int fd, void* buffer, size_t length, off_t offset)
{
    ++g_preads;
    return ::pread(fd, buffer, length, offset);
}
ssize_t RigPwrite(int fd, const void* buffer, size_t length, off_t offset)
{
    ++g_pwrites;
    return ::pwrite(fd, buffer, length, offset);
}
int RigIoctl(int fd, unsigned long request, void* argument)
{
    ++g_others;
    return ::ioctl(fd, request, argument);
}
// The entries go by position and must keep the order of FileOps; the last one is left null.
const platform::FileOps kRigOps = {RigOpen, RigClose, RigFstat, RigPread, RigPwrite, RigIoctl, nullptr};

// Leaves g_openFlags alone, which keeps the flags of the latest read-write open.
void ResetCounts() { g_preads = g_pwrites = g_others = 0; }

// An ATA string (byte pairs swapped) of `words` words from IDENTIFY word `first`, trimmed.
std::string AtaText(const uint8_t* identify, int first, int words)
{
    std::string text;
    for (int w = first; w < first + words; ++w) {
        // The first character of a pair is in the word's high byte, which comes second in the
        // buffer: word 27 gives byte 55, then byte 54.
        text.push_back(static_cast<char>(identify[2 * w + 1]));
        text.push_back(static_cast<char>(identify[2 * w]));
    }
    return platform::CleanDriveText(text.data(), text.size());
}

std::string ReadLine(const std::string& path)
{
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// Makes repeatable test data: the same length and seed give the same bytes. The arithmetic wraps
// modulo 2^32, which is defined for unsigned values.
std::vector<uint8_t> Pattern(size_t length, uint32_t seed)
{
    std::vector<uint8_t> bytes(length);
    uint32_t x = seed * 2654435761u + 1;
    for (uint8_t& b : bytes) {
        x = x * 1103515245u + 12345u;
        // Takes bits 16 to 23, as the low bits of such a generator repeat after short periods.
        b = static_cast<uint8_t>(x >> 16);
    }
    return bytes;
}

// Reads a sector through a descriptor of our own (O_DIRECT), apart from the backend.
std::vector<uint8_t> ReadDirect(const std::string& path, off_t offset)
{
    std::vector<uint8_t> out;
    // O_DIRECT goes past the page cache, so the bytes come from the disk and not from memory. It
    // needs an aligned buffer, hence posix_memalign. Any failure returns an empty vector, which
    // equals no written sector.
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECT | O_CLOEXEC);
    if (fd < 0)
        return out;
    void* memory = nullptr;
    if (posix_memalign(&memory, 4096, 4096) == 0) {
        if (::pread(fd, memory, 512, offset) == 512)
            out.assign(static_cast<uint8_t*>(memory), static_cast<uint8_t*>(memory) + 512);
        std::free(memory);
    }
    ::close(fd);
    return out;
}

// Runs the identity and transfer checks on one disk. The number opens it through the provider,
// while the name leads to its sysfs and /dev entries, so both must mean the same disk. It
// overwrites sector 39 and the eight sectors from 2048 on.
void CheckDisk(platform::LinuxDriveProvider& provider, int number, const std::string& name,
               const std::string& model, const std::string& serial)
{
    const std::string tag = name + ": ";
    // The offsets and lengths below are multiples of 512, which direct transfers accept only with
    // blocks of this size.
    Check(ReadLine("/sys/block/" + name + "/queue/logical_block_size") == "512", tag + "512-byte logical blocks");
    // Starts as an error, so that the check on None passes only if Open sets it.
    platform::OpenError error = platform::OpenError::IoError;
    ResetCounts();
    std::unique_ptr<platform::Drive> drive = provider.Open(number, error);
    Check(drive != nullptr && error == platform::OpenError::None,
          tag + "opens (" + platform::ToString(error) + " " + provider.LastErrorMessage() + ")");
    if (!drive)
        return;
    Check((g_openFlags & (O_DIRECT | O_RDWR | O_CLOEXEC | O_NOFOLLOW)) == (O_DIRECT | O_RDWR | O_CLOEXEC | O_NOFOLLOW),
          tag + "opened with O_RDWR | O_DIRECT | O_CLOEXEC | O_NOFOLLOW");

    uint8_t identify[512] = {};
    const bool identified = drive->AtaIdentify(identify);
    Check(identified, tag + "IDENTIFY through SG_IO ATA pass-through");
    if (identified) {
        // The model takes words 27 to 46 (40 characters), the serial number words 10 to 19 (20
        // characters).
        const std::string gotModel = AtaText(identify, 27, 20);
        const std::string gotSerial = AtaText(identify, 10, 10);
        Check(gotModel == model, tag + "IDENTIFY model \"" + gotModel + "\" (want \"" + model + "\")");
        Check(gotSerial == serial, tag + "IDENTIFY serial \"" + gotSerial + "\" (want \"" + serial + "\")");
    }

    platform::StorageDescriptor descriptor;
    const bool described = drive->QueryStorageDescriptor(descriptor);
    Check(described, tag + "storage descriptor");
    if (described) {
        // The product field of SCSI INQUIRY holds 16 characters, so a longer model is expected cut
        // to its first 16, then trimmed.
        const std::string product = platform::CleanDriveText(model.data(), std::min<size_t>(model.size(), 16));
        Check(descriptor.vendor == "ATA", tag + "vendor \"" + descriptor.vendor + "\"");
        Check(descriptor.product == product, tag + "product \"" + descriptor.product + "\" (want \"" + product + "\")");
        Check(!descriptor.revision.empty(), tag + "revision \"" + descriptor.revision + "\"");
        Check(descriptor.serial == serial, tag + "serial \"" + descriptor.serial + "\" (want \"" + serial + "\")");
    }

    // Without sysfs the descriptor comes from SCSI INQUIRY (standard data and VPD page 0x80).
    std::string message;
    // This second handle gets SystemFileOps instead of kRigOps, so it does not pass through the
    // counting wrappers.
    std::unique_ptr<platform::LinuxDrive> bare = platform::LinuxDrive::Open(
        "/dev/" + name, platform::LinuxDrive::Kind::BlockDevice, platform::SystemFileOps(), error, message);
    platform::StorageDescriptor inquired;
    const bool inquiredOk = bare != nullptr && bare->QueryStorageDescriptor(inquired);
    // Asks for described as well, since two descriptors left empty would also compare equal.
    Check(inquiredOk && described && inquired.vendor == descriptor.vendor &&
              inquired.product == descriptor.product && inquired.revision == descriptor.revision &&
              inquired.serial == descriptor.serial,
          tag + "INQUIRY gives the same descriptor (\"" + inquired.vendor + "\" \"" + inquired.product + "\" \"" +
              inquired.revision + "\" \"" + inquired.serial + "\")");
    bare.reset();

    // One pwrite and one pread per transfer, through the cache to the disk and back.
    const std::vector<uint8_t> sector = Pattern(512, static_cast<uint32_t>(number) + 1);
    std::vector<uint8_t> unaligned(513 + 4096);
    // The data starts one byte into the buffer, at an odd address that O_DIRECT would not take as
    // it is. The backend has to cope with that and still make a single pwrite.
    std::memcpy(unaligned.data() + 1, sector.data(), 512);
    ResetCounts();
    const int64_t wrote = drive->WriteAt(39 * 512, unaligned.data() + 1, 512);
    // g_others must be 0 too: a transfer may not reopen, fstat or ioctl the device.
    Check(wrote == 512 && g_pwrites == 1 && g_preads == 0 && g_others == 0,
          tag + "one pwrite of 512 bytes at sector 39 (wrote " + std::to_string(wrote) + ", " +
              std::to_string(g_pwrites + g_preads + g_others) + " calls)");
    // One byte of shift plus the sector, so the read also goes to an odd address.
    std::vector<uint8_t> back(513);
    ResetCounts();
    const int64_t read = drive->ReadAt(39 * 512, back.data() + 1, 512);
    Check(read == 512 && g_preads == 1 && g_pwrites == 0 && g_others == 0 &&
              std::memcmp(back.data() + 1, sector.data(), 512) == 0,
          tag + "one pread gives back the sector written");
    Check(ReadDirect("/dev/" + name, 39 * 512) == sector, tag + "the disk itself holds the sector written");

    const std::vector<uint8_t> block = Pattern(4096, 100u + static_cast<uint32_t>(number));
    std::vector<uint8_t> blockBack(4096);
    // Offset 1 << 20 is sector 2048. The && order makes sure that the read follows a complete
    // write.
    Check(drive->WriteAt(1 << 20, block.data(), 4096) == 4096 && drive->ReadAt(1 << 20, blockBack.data(), 4096) == 4096 &&
              blockBack == block,
          tag + "eight sectors at once");

    // sysfs gives the size in units of 512 bytes. An unreadable file yields an empty line and thus
    // 0, which the sectors > 0 test below turns into a failure.
    const long long sectors = std::atoll(ReadLine("/sys/block/" + name + "/size").c_str());
    const int64_t end = static_cast<int64_t>(sectors) * 512;
    std::vector<uint8_t> last(1024);
    Check(sectors > 0 && drive->ReadAt(end - 512, last.data(), 512) == 512, tag + "last sector reads");
    // End of file (0) and an error are both accepted here; only a full sector would be wrong.
    const int64_t past = drive->ReadAt(end, last.data(), 512);
    Check(past != 512, tag + "a read past the end is no success (" + std::to_string(past) + ")");
    // Half of this range exists: 512 bytes before the end and 512 after it. Reporting all 1024
    // would pass off missing data as read.
    const int64_t across = drive->ReadAt(end - 512, last.data(), 1024);
    Check(across != 1024, tag + "a read across the end is short (" + std::to_string(across) + ")");
}

// In a child without root rights, opening a disk must say that rights are missing.
void CheckAccessDenied()
{
    // Rights given up with setuid cannot be taken back, so a child gives them up and the rig
    // itself stays root for the later checks.
    const pid_t child = fork();
    if (child == 0) {
        // Groups go first, because after setuid the process may no longer change them. Clearing
        // the supplementary groups also drops a membership that could open the disk. Exit code 3
        // tells a failed set-up from a failed check, which gives 1.
        if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)
            _exit(3);
        platform::LinuxDriveProvider provider;
        platform::OpenError error = platform::OpenError::None;
        std::unique_ptr<platform::Drive> drive = provider.Open(0, error);
        const std::string message = provider.LastErrorMessage();
        std::printf("     (unprivileged open: %s)\n", message.c_str());
        // _exit does not flush stdio, so the line could be lost without this.
        std::fflush(stdout);
        _exit(drive == nullptr && error == platform::OpenError::AccessDenied &&
                      message.find("\"disk\" group") != std::string::npos
                  ? 0
                  : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A child killed by a signal fails the check as well, as WIFEXITED is then false.
    Check(WIFEXITED(status) && WEXITSTATUS(status) == 0, "an unprivileged open is refused as access denied");
}

// Partitions the last disk, then checks partitions stay out of the list and the root-disk lookup
// goes from a partition's device number to its disk.
void CheckPartitionsAndRootDisk(platform::LinuxDriveProvider& provider, const std::vector<std::string>& disks)
{
    // An initramfs has no block device behind it, so the lookup has to answer -1, meaning none of
    // the disks.
    Check(platform::RootFileSystemDiskNumber() == -1, "the guest's root (initramfs) is on none of our disks");
    // Drive numbers are indexes into the disk list. The list must not be empty, which main checks
    // before calling.
    const int number = static_cast<int>(disks.size()) - 1;
    const std::string name = disks.back();
    platform::OpenError error = platform::OpenError::None;
    std::unique_ptr<platform::Drive> drive = provider.Open(number, error);
    if (!drive) {
        Check(false, name + ": opens for partitioning");
        return;
    }
    // Zeros leave the other three partition entries empty.
    std::vector<uint8_t> mbr(512, 0);
    const uint8_t signature[4] = {0xC1, 0x5E, 0x7A, 0x42};
    std::memcpy(&mbr[440], signature, 4);
    // The first of the four 16-byte partition entries. Its numbers are little-endian: bytes 00 08
    // at offset 8 are 0x0800 = 2048, and 00 10 at offset 12 are 0x1000 = 4096.
    uint8_t* entry = &mbr[446];
    entry[4] = 0x83;                                     // Linux
    entry[8] = 0x00; entry[9] = 0x08;                    // start LBA 2048
    entry[12] = 0x00; entry[13] = 0x10;                  // 4096 sectors
    // Without the closing 55 AA the kernel does not take the sector for a partition table.
    mbr[510] = 0x55;
    mbr[511] = 0xAA;
    Check(drive->WriteAt(0, mbr.data(), 512) == 512, name + ": partition table written");
    const int fd = ::open(("/dev/" + name).c_str(), O_RDONLY | O_CLOEXEC);
    // Makes the kernel read the table again, so that the partition appears without a restart.
    const bool reread = fd >= 0 && ::ioctl(fd, BLKRRPART, nullptr) == 0;
    if (fd >= 0)
        ::close(fd);
    const std::string partition = name + "1";
    // Holds the device number as major:minor, for instance 8:17 for sdb1, and is empty if the
    // partition does not exist. The mount table below needs this form.
    const std::string partitionDev = ReadLine("/sys/block/" + name + "/" + partition + "/dev");
    Check(reread && !partitionDev.empty(), name + ": kernel sees " + partition + " (" + partitionDev + ")");
    Check(platform::ListLinuxDisks("/sys") == disks, "partitions stay out of the disk list");
    uint8_t sector[512] = {};
    Check(drive->ReadAt(0, sector, 512) == 512 && std::memcmp(sector + 440, signature, 4) == 0,
          name + ": disk signature reads back from sector 0");

    platform::LinuxDriveRoots roots;
    roots.mountInfo = "/tmp/rig-mountinfo";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the lookup reads it. Both lines are mounted on /: the first has no disk behind it, the
    // second covers it and names the partition's device number, so the second must win.
    std::ofstream("/tmp/rig-mountinfo") << "1 0 0:2 / / rw - rootfs rootfs rw\n"
                                        << "30 1 " << partitionDev << " / / rw,relatime - ext4 /dev/" << partition << " rw\n";
    const int root = platform::RootFileSystemDiskNumber(roots);
    Check(root == number, "a root file system on " + partition + " is on drive " + std::to_string(root) +
                              " (want " + std::to_string(number) + ")");
}

// What the kernel holds a disk for, as the backend finds it: active swap on the last disk's first
// partition (made by CheckPartitionsAndRootDisk) is found on that partition, not the whole disk;
// a disk nothing holds is held exclusively by the handle once asked, so nothing else claims it.
void CheckSystemUse(platform::LinuxDriveProvider& provider, const std::vector<std::string>& disks)
{
    platform::OpenError error = platform::OpenError::None;
    {
        std::unique_ptr<platform::Drive> drive = provider.Open(0, error);
        Check(drive != nullptr && !drive->SystemUse().Held(), disks[0] + ": nothing holds it");
        // O_EXCL without O_CREAT asks for a block device exclusively, which fails with EBUSY while
        // another holder has it. Here that holder is the drive handle, since SystemUse was called
        // on it.
        const int other = ::open(("/dev/" + disks[0]).c_str(), O_RDONLY | O_EXCL | O_CLOEXEC);
        // Saved at once, because later calls may change errno.
        const int why = errno;
        if (other >= 0)
            ::close(other);
        Check(other < 0 && why == EBUSY, disks[0] + ": another exclusive open is refused while the handle is asked");
    }
    const std::string partition = "/dev/" + disks.back() + "1";
    // The swap header fills one memory page and its signature ends that page, so the layout
    // follows the kernel's page size.
    const long page = ::sysconf(_SC_PAGESIZE);
    std::vector<uint8_t> header(static_cast<size_t>(page), 0);
    const uint32_t version = 1;
    // The index of the last page: the partition has 4096 sectors of 512 bytes, 2 MiB, which makes
    // 512 pages of 4096 bytes and an index of 511.
    const uint32_t lastPage = static_cast<uint32_t>(4096 * 512 / page - 1);
    // The version is at byte 1024 and the last page at 1028, after the space left for boot code.
    std::memcpy(&header[1024], &version, 4);
    std::memcpy(&header[1028], &lastPage, 4);
    std::memcpy(&header[static_cast<size_t>(page) - 10], "SWAPSPACE2", 10);
    const int fd = ::open(partition.c_str(), O_RDWR | O_CLOEXEC);
    // fsync makes sure that the header has reached the device before swapon looks for it.
    const bool written = fd >= 0 && ::pwrite(fd, header.data(), header.size(), 0) == static_cast<ssize_t>(header.size())
        && ::fsync(fd) == 0;
    if (fd >= 0)
        ::close(fd);
    Check(written, partition + ": swap signature written");
    if (::swapon(partition.c_str(), 0) != 0) {
        // Only a kernel built without swap (ENOSYS) excuses the failure; other errors count as
        // failed. Either way no swap is active, so returning leaves nothing to turn off.
        Check(errno == ENOSYS, partition + ": swapon (" + std::strerror(errno) + ")");
        std::printf("SKIP the guest kernel has no swap\n");
        return;
    }
    {
        std::unique_ptr<platform::Drive> drive = provider.Open(static_cast<int>(disks.size()) - 1, error);
        // An empty DiskUse stands in when the open fails, so that the message below can still be
        // built.
        const platform::DiskUse use = drive ? drive->SystemUse() : platform::DiskUse{};
        Check(drive != nullptr && use.swap && !use.wholeDisk && use.Describe() == "swap",
              disks.back() + ": held for swap on " + partition + " (\"" + use.Describe() + "\", whole disk " +
                  (use.wholeDisk ? "yes" : "no") + ")");
    }
    // Runs after the block above has closed its handle, and frees the partition again.
    Check(::swapoff(partition.c_str()) == 0, partition + ": swapoff");
}

}  // namespace

int main(int argc, char** argv)
{
    // Line buffering sends each result out at once even into a pipe, and leaves no finished line
    // in the buffer for the forked child to inherit.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::vector<std::pair<std::string, std::string>> expected;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Splits at the last colon, so a model may contain colons itself: A:B:S gives model A:B
        // and serial S. Without a colon the whole argument is the model and the serial is empty.
        const size_t colon = arg.rfind(':');
        expected.emplace_back(arg.substr(0, colon), colon == std::string::npos ? std::string() : arg.substr(colon + 1));
    }
    // Exit code 2 means that nothing was tried, as against 1 for failed checks.
    if (getuid() != 0 || access("/sys/block", F_OK) != 0 || expected.empty()) {
        std::printf("linux_drive_rig: run as root inside the disk rig, one MODEL:SERIAL per disk\n");
        return 2;
    }

    const std::vector<std::string> disks = platform::ListLinuxDisks("/sys");
    std::string names;
    for (const std::string& d : disks)
        names += " " + d;
    std::vector<std::string> want;
    // Expects sda, sdb and so on without gaps; one letter is enough for up to 26 disks.
    for (size_t i = 0; i < expected.size(); ++i)
        want.push_back(std::string("sd") + static_cast<char>('a' + i));
    Check(disks == want, "disks listed:" + names);

    // The kernel names the disks in the order their ports finish probing, which need not be the
    // order they were attached in: pair each disk with its expected identity by the model sysfs
    // reports (its first 16 characters differ between the rig's disks).
    platform::LinuxDriveProvider provider(platform::LinuxDriveRoots(), &kRigOps);
    for (size_t i = 0; i < disks.size(); ++i) {
        const std::string rawModel = ReadLine("/sys/block/" + disks[i] + "/device/model");
        const std::string sysfsModel = platform::CleanDriveText(rawModel.data(), rawModel.size());
        const auto match = std::find_if(expected.begin(), expected.end(), [&](const auto& entry) {
            // The expected model is cut to 16 characters and trimmed in the same way as the sysfs
            // text, so the two can be compared directly.
            return platform::CleanDriveText(entry.first.data(), std::min<size_t>(entry.first.size(), 16)) == sysfsModel;
        });
        Check(match != expected.end(), disks[i] + ": sysfs model \"" + sysfsModel + "\" is one of the rig's disks");
        // A disk with no match has already counted as a failure and is not put through CheckDisk.
        if (match != expected.end())
            CheckDisk(provider, static_cast<int>(i), disks[i], match->first, match->second);
    }
    platform::OpenError error = platform::OpenError::None;
    // Numbers start at 0, so the size of the list is the first number without a disk.
    Check(provider.Open(static_cast<int>(disks.size()), error) == nullptr && error == platform::OpenError::NoSuchDrive,
          "the number after the last disk has no drive");
    CheckAccessDenied();
    if (!disks.empty()) {
        CheckPartitionsAndRootDisk(provider, disks);
        // Must come after the partitioning, as it puts swap on the partition made there.
        CheckSystemUse(provider, disks);
    }

    std::printf("%d passed, %d failed\n", g_passed, g_failed);
    return g_failed == 0 ? 0 : 1;
}
