// The Linux drive backend against a fake sysfs tree, a real file opened with O_DIRECT, and a
// system-call table that counts, fails or answers calls. Nothing here touches the machine's disks.
#include "platform/linux_drive.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <scsi/sg.h>
#include <sys/file.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "platform/clock.h"

namespace fs = std::filesystem;
using platform::FileOps;
using platform::LinuxDrive;
using platform::OpenError;

namespace {

// A folder of our own under the build tree (a real file system, so O_DIRECT works there).
class ScratchDir {
public:
    // mkdtemp replaces the six X's in place, so it gets a writable, NUL-terminated copy of the
    // pattern instead of the string itself. When it fails, path_ stays empty: the destructor then
    // removes nothing, and LinuxDriveFileTest::SetUp stops on the empty path before it makes an
    // image.
    ScratchDir()
    {
        std::string pattern = std::string(QUILLON_SCRATCH_DIR) + "/linux_drive_XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        const char* made = mkdtemp(buffer.data());
        if (made != nullptr)
            path_ = made;
    }
    ~ScratchDir()
    {
        // The error_code overload reports a failed removal without throwing, which matters because
        // an exception leaving a destructor ends the program. remove_all deletes symbolic links
        // themselves and does not follow them, so links that point outside the folder leave their
        // targets alone.
        std::error_code ec;
        if (!path_.empty())
            fs::remove_all(path_, ec);
    }
    // Copying is barred because each copy would remove the same folder in its destructor, the
    // first one while the other still uses it.
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    [[nodiscard]] const std::string& path() const { return path_; }

    // Creates the parent folders and replaces whatever the file held, so a test can write
    // mountinfo or a sysfs attribute again to change the scene. The stream is a temporary that
    // closes at the end of its statement, so the content can be read as soon as the call returns.
    // The content is a std::string, so NUL bytes inside it are written too.
    void Write(const std::string& relative, const std::string& content) const
    {
        const fs::path file = fs::path(path_) / relative;
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << content;
    }
    void Mkdir(const std::string& relative) const { fs::create_directories(fs::path(path_) / relative); }
    // Makes a symbolic link whose text is `target` exactly as given. The target need not exist,
    // which lets tests create links reading "socket:[1]" or "refused" the way /proc shows them.
    // Creating a link where one already exists throws, so loops that build the same links again
    // first remove the folder that holds them.
    void Link(const std::string& target, const std::string& relative) const
    {
        const fs::path link = fs::path(path_) / relative;
        fs::create_directories(link.parent_path());
        fs::create_directory_symlink(target, link);
    }

private:
    std::string path_;
};

// The system-call table of the tests: real calls, counted, with hooks to fake any of them.
struct Calls {
    // One counter for each entry of the call table. The wrappers raise it before they make or fake
    // the call, so refused calls count as well; a test that compares opens with closes has to
    // allow for opens that failed.
    int open = 0, close = 0, fstat = 0, pread = 0, pwrite = 0, ioctl = 0, flock = 0;
    int exclusiveOpens = 0;
    int lastOpenFlags = 0;
    std::string lastOpenPath;
    // flock is left out of this sum and has to be checked by its own counter. The sector tests use
    // the sum to show that a transfer made no further call, such as an additional fstat or ioctl.
    int Total() const { return open + close + fstat + pread + pwrite + ioctl; }
};
// The wrappers below are free functions with no state of their own, so the counters and hooks they
// use are globals. They outlive a test, which is why the fixture resets them on both sides of each
// one.
Calls g_calls;
std::function<int(const char*, int)> g_openHook;
std::function<int(int, struct stat*)> g_fstatHook;
std::function<int(int, unsigned long, void*)> g_ioctlHook;
int g_pwriteError = 0;  // non-zero: every pwrite fails with this errno

// Records the call before it is answered, so lastOpenPath and lastOpenFlags describe the latest
// attempt even if it was refused. The comparison with O_EXCL yields 0 or 1, which is added to
// exclusiveOpens. A hook, when set, decides the result alone and has to set errno itself when it
// returns -1.
int CountingOpen(const char* path, int flags)
{
    ++g_calls.open;
    g_calls.exclusiveOpens += (flags & O_EXCL) != 0;
    g_calls.lastOpenFlags = flags;
    g_calls.lastOpenPath = path;
    return g_openHook ? g_openHook(path, flags) : ::open(path, flags);
}
// There is no hook for close: the descriptors the tests hand out are real ones, also where fstat
// presents them as a block device, so closing them for real keeps the test process from running
// out of them.
int CountingClose(int fd)
{
    ++g_calls.close;
    return ::close(fd);
}
int CountingFstat(int fd, struct stat* st)
{
    ++g_calls.fstat;
    return g_fstatHook ? g_fstatHook(fd, st) : ::fstat(fd, st);
}
ssize_t CountingPread(int fd, void* buffer, size_t length, off_t offset)
{
    ++g_calls.pread;
    return ::pread(fd, buffer, length, offset);
}
// The injected error is returned before the real pwrite is reached, so the file keeps its old
// bytes while g_pwriteError is set.
ssize_t CountingPwrite(int fd, const void* buffer, size_t length, off_t offset)
{
    ++g_calls.pwrite;
    if (g_pwriteError != 0) {
        errno = g_pwriteError;
        return -1;
    }
    return ::pwrite(fd, buffer, length, offset);
}
// Without a hook the request fails with ENOTTY, the usual answer of a file that does not know an
// ioctl. No request is passed on to the kernel from here.
int CountingIoctl(int fd, unsigned long request, void* argument)
{
    ++g_calls.ioctl;
    if (g_ioctlHook)
        return g_ioctlHook(fd, request, argument);
    errno = ENOTTY;
    return -1;
}
// The lock calls go to the kernel unchanged. flock belongs to the open file description, so two
// separate opens of one scratch file conflict even inside a single process; the tests on exclusion
// between handles depend on that.
int CountingFlock(int fd, int operation)
{
    ++g_calls.flock;
    return ::flock(fd, operation);
}
// The entries are matched by position, so their order has to follow the members of FileOps. A new
// member there needs its wrapper at the same place here.
const FileOps kCountingOps = {CountingOpen,   CountingClose, CountingFstat, CountingPread,
                              CountingPwrite, CountingIoctl, CountingFlock};

class LinuxDriveTest : public ::testing::Test {
protected:
    void SetUp() override { ResetCalls(); }
    void TearDown() override { ResetCalls(); }
    // Run before and after each test. Hooks may capture locals of a test body by reference, and
    // those are gone once the body returns, so TearDown drops the hooks before anything else can
    // call them. A drive kept as a fixture member is destroyed after TearDown; its closes land in
    // the counters and the next SetUp wipes them.
    static void ResetCalls()
    {
        g_calls = Calls();
        g_openHook = nullptr;
        g_fstatHook = nullptr;
        g_ioctlHook = nullptr;
        g_pwriteError = 0;
    }

    // A stand-in block device: the open gives a descriptor of a scratch file, fstat calls it
    // the block device `device`, BLKSSZGET answers `blockSize`, SG_IO goes to `scsi`.
    void FakeBlockDevice(dev_t device, int blockSize,
                         std::function<int(sg_io_hdr_t&)> scsi = nullptr)
    {
        // The same file is created anew with 8192 zero bytes on each call, and the three hooks are
        // replaced together. A test can therefore call this again to change the device number,
        // block size or SCSI behaviour for the opens that follow.
        backing_ = scratch_.path() + "/backing.img";
        { std::ofstream(backing_, std::ios::binary) << std::string(8192, '\0'); }
        // A local copy is captured in place of backing_, so the hook does not hold a pointer to
        // the fixture.
        const std::string backing = backing_;
        // The requested path is ignored but the flags are kept. Every open, for the lock, the I/O
        // or the exclusive claim, thus reaches one and the same file, as opens of one device node
        // would, and flocks taken through different handles can meet.
        g_openHook = [backing](const char*, int flags) { return ::open(backing.c_str(), flags); };
        // The real fstat runs first and then the file type and device number are overwritten.
        // Those two fields are what makes the scratch file pass as a block device; the remaining
        // fields are still those of the file.
        g_fstatHook = [device](int fd, struct stat* st) {
            const int result = ::fstat(fd, st);
            st->st_mode = S_IFBLK | 0660;
            st->st_rdev = device;
            return result;
        };
        // The block size and the SCSI callback are captured by value, so the hook stays usable
        // after this function returns. What a callback itself captured by reference still has to
        // outlive the calls made through it.
        g_ioctlHook = [blockSize, scsi](int, unsigned long request, void* argument) {
            if (request == BLKSSZGET) {
                *static_cast<int*>(argument) = blockSize;
                return 0;
            }
            // With no callback given, SG_IO falls through to ENOTTY like an unknown request. With
            // one, its return value becomes the result of the ioctl, so a callback that returns -1
            // should set errno first.
            if (request == SG_IO && scsi)
                return scsi(*static_cast<sg_io_hdr_t*>(argument));
            errno = ENOTTY;
            return -1;
        };
    }

    // A fake sysfs with the given /sys/block entries (each with dev numbers 8:16*i) and /dev.
    platform::LinuxDriveRoots FakeTree(const std::vector<std::string>& names)
    {
        // Numbers follow the position in the list, not the letters of the name: {"sda", "sdb"}
        // gives 8:0 and 8:16, and {"sdb", "sda"} would give them the other way round. The step of
        // 16 leaves room for the partition numbers, such as 8:1 and 8:2 for the first disk.
        unsigned minor = 0;
        for (const std::string& name : names) {
            scratch_.Write("sys/block/" + name + "/dev", "8:" + std::to_string(minor) + "\n");
            scratch_.Write("sys/block/" + name + "/queue/logical_block_size", "512\n");
            minor += 16;
        }
        // Needed for an empty list of names, where the loop above has created no folder.
        scratch_.Mkdir("sys/block");
        scratch_.Mkdir("dev");
        platform::LinuxDriveRoots roots;
        roots.sysfs = scratch_.path() + "/sys";
        roots.dev = scratch_.path() + "/dev";
        // Here the path is only named and no file is written. A test that needs mounts writes
        // "mountinfo" itself; the proc folder is created below, but empty.
        roots.mountInfo = scratch_.path() + "/mountinfo";
        roots.proc = scratch_.path() + "/proc";
        scratch_.Mkdir("proc");
        return roots;
    }

    // A new folder for each test, since GoogleTest builds a new fixture object every time. As a
    // base class member it is destroyed after the members of a derived fixture, so a drive held
    // there closes its file before the folder is removed.
    ScratchDir scratch_;
    std::string backing_;
};

// Builds bytes that tell sectors apart. i * 7 repeats every 256 bytes, so by itself it would make
// all sectors equal; i >> 9 adds the sector number. With seed 3, byte 0 is 3, byte 1 is 10 and
// byte 512 is 3 + 3584 + 1, which is 4 modulo 256. A transfer that lands one sector off therefore
// shows up in a comparison.
std::vector<uint8_t> Pattern(size_t length, uint8_t seed)
{
    std::vector<uint8_t> bytes(length);
    for (size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<uint8_t>(seed + i * 7 + (i >> 9));
    return bytes;
}

// ---------------------------------------------------------------------------------------------
// Enumeration

TEST_F(LinuxDriveTest, ListsOnlyWholeScsiDisksInNaturalOrder)
{
    // The names mix accepted disks with near misses: other drivers' devices, "sd" without a
    // letter, "sdA" with a capital and "sda1". Natural order puts shorter names first, so sdz
    // comes before sdaa, where a plain string sort would put sdaa and sdab between sda and sdb.
    // The order matters because drive numbers are positions in this list.
    const platform::LinuxDriveRoots roots =
        FakeTree({"sdb", "sdaa", "sda", "sdz", "sdc", "dm-0", "md0", "md127", "loop0", "zram0", "nvme0n1", "sr0",
                  "vda", "sdab", "sg0", "sd", "sdA", "sda1"});
    scratch_.Write("sys/block/sda1/partition", "1\n");  // a partition listed where disks are
    EXPECT_EQ(platform::ListLinuxDisks(roots.sysfs),
              (std::vector<std::string>{"sda", "sdb", "sdc", "sdz", "sdaa", "sdab"}));
    // A sysfs folder that does not exist gives an empty list, not an exception or an error.
    EXPECT_EQ(platform::ListLinuxDisks(scratch_.path() + "/nothing-here"), std::vector<std::string>{});
}

TEST_F(LinuxDriveTest, KeepsTheFirstSixteenDisks)
{
    // Twenty-seven disks, sda to sdz and sdaa. The sixteenth letter is p, so the cut has to fall
    // after sdp, which also shows that it is made after sorting.
    std::vector<std::string> names;
    for (char c = 'a'; c <= 'z'; ++c)
        names.push_back(std::string("sd") + c);
    names.push_back("sdaa");
    const platform::LinuxDriveRoots roots = FakeTree(names);
    const std::vector<std::string> disks = platform::ListLinuxDisks(roots.sysfs);
    // A fatal check, because front() and back() below are undefined on an empty vector.
    ASSERT_EQ(disks.size(), 16u);
    EXPECT_EQ(disks.front(), "sda");
    EXPECT_EQ(disks.back(), "sdp");
}

TEST_F(LinuxDriveTest, ProviderRefusesMissingNumbersAndLargeSectorDisksBeforeOpening)
{
    const platform::LinuxDriveRoots roots = FakeTree({"sda", "sdb"});
    // Replaces the 512 that FakeTree wrote for sdb. Drive 1 is sdb, the second name in the sorted
    // list.
    scratch_.Write("sys/block/sdb/queue/logical_block_size", "4096\n");
    platform::LinuxDriveProvider provider(roots, &kCountingOps);
    OpenError error = OpenError::None;
    // The numbers around the limits: -1 lies below the range, 2 is the first one past the two
    // disks present, 15 is the last place of a full list of sixteen, and 16 lies past it.
    for (int number : {-1, 2, 15, 16}) {
        EXPECT_EQ(provider.Open(number, error), nullptr);
        EXPECT_EQ(error, OpenError::NoSuchDrive) << number;
    }
    EXPECT_EQ(provider.Open(1, error), nullptr);
    EXPECT_EQ(error, OpenError::UnsupportedDrive);
    EXPECT_NE(provider.LastErrorMessage().find("4096"), std::string::npos);
    // The counter stays at zero over all five requests: missing numbers and the sector size are
    // settled from sysfs, before any device node is opened.
    EXPECT_EQ(g_calls.open, 0);
}

// ---------------------------------------------------------------------------------------------
// Opening

TEST_F(LinuxDriveTest, OpenFailuresGiveTheirReason)
{
    const platform::LinuxDriveRoots roots = FakeTree({"sda"});
    platform::LinuxDriveProvider provider(roots, &kCountingOps);
    // One errno of the disk's open, the reason it has to become and a piece of the message. Only a
    // piece is compared, so the wording around it may change.
    struct Case { int error; OpenError reason; const char* text; };
    const Case cases[] = {
        {EACCES, OpenError::AccessDenied, "root or membership of the \"disk\" group"},
        {EPERM, OpenError::AccessDenied, "root or membership of the \"disk\" group"},
        {EROFS, OpenError::AccessDenied, "read-only"},
        {ENOENT, OpenError::NoSuchDrive, "sda"},
        {ENOMEDIUM, OpenError::NoSuchDrive, "sda"},
        {ELOOP, OpenError::NoSuchDrive, "symbolic link"},
        {EINVAL, OpenError::UnsupportedDrive, "direct"},
        {EIO, OpenError::IoError, "sda"},
    };
    // The lock is taken through a descriptor that only reads, before the disk is opened for I/O.
    scratch_.Write("lock-node", "");
    const std::string lockNode = scratch_.path() + "/lock-node";
    for (const Case& c : cases) {
        const int code = c.error;
        g_openHook = [code, lockNode](const char*, int flags) {
            if ((flags & O_ACCMODE) == O_RDONLY)
                return ::open(lockNode.c_str(), flags);
            errno = code;
            return -1;
        };
        OpenError error = OpenError::None;
        EXPECT_EQ(provider.Open(0, error), nullptr);
        EXPECT_EQ(error, c.reason) << std::strerror(c.error);
        EXPECT_NE(provider.LastErrorMessage().find(c.text), std::string::npos) << provider.LastErrorMessage();
    }
    // The drive layer's own text for the reason says the same.
    EXPECT_NE(std::string(platform::ToString(OpenError::AccessDenied)).find("\"disk\" group"), std::string::npos);
    // The last open recorded is the one for I/O, which confirms that it comes after the lock's.
    EXPECT_EQ(g_calls.lastOpenPath, roots.dev + "/sda");
    // The exact set of flags is compared, so the absence of O_EXCL is checked as well. O_DIRECT
    // passes the page cache by, O_CLOEXEC keeps the descriptor out of programs started later, and
    // O_NOFOLLOW makes a symbolic link fail with ELOOP, the case listed above with the text
    // "symbolic link".
    EXPECT_EQ(g_calls.lastOpenFlags, O_RDWR | O_DIRECT | O_CLOEXEC | O_NOFOLLOW);
    // The lock's own open refused gives the same reasons.
    g_openHook = [](const char*, int) {
        errno = EACCES;
        return -1;
    };
    OpenError error = OpenError::None;
    EXPECT_EQ(provider.Open(0, error), nullptr);
    EXPECT_EQ(error, OpenError::AccessDenied);
    EXPECT_NE(provider.LastErrorMessage().find("\"disk\" group"), std::string::npos) << provider.LastErrorMessage();
}

TEST_F(LinuxDriveTest, RefusesWhatIsNotTheListedBlockDevice)
{
    const platform::LinuxDriveRoots roots = FakeTree({"sda"});
    OpenError error = OpenError::None;
    {
        // A symbolic link planted in the device folder is never followed.
        scratch_.Write("elsewhere/disk.img", std::string(4096, 'x'));
        fs::create_symlink(scratch_.path() + "/elsewhere/disk.img", roots.dev + "/sda");
        // No call table is passed here, so the hooks and counters play no part and the link is met
        // by an open on the scratch tree.
        platform::LinuxDriveProvider provider(roots);
        EXPECT_EQ(provider.Open(0, error), nullptr);
        EXPECT_EQ(error, OpenError::NoSuchDrive);
        // The link has to go before the next block writes dev/sda: an output stream follows
        // symbolic links and would change the file elsewhere instead of creating a regular file at
        // this place.
        fs::remove(roots.dev + "/sda");
    }
    {
        // A regular file in its place is not a disk.
        scratch_.Write("dev/sda", std::string(4096, 'x'));
        platform::LinuxDriveProvider provider(roots, &kCountingOps);
        EXPECT_EQ(provider.Open(0, error), nullptr);
        EXPECT_EQ(error, OpenError::NoSuchDrive);
        EXPECT_NE(provider.LastErrorMessage().find("not a block device"), std::string::npos);
        // Refusing after a successful open must not leak a descriptor. Each open in this block
        // succeeded, so the two counts have to be equal.
        EXPECT_EQ(g_calls.close, g_calls.open);
    }
    platform::LinuxDriveProvider provider(roots, &kCountingOps);
    // A block device, but not the one sysfs lists as sda (8:0).
    FakeBlockDevice(makedev(8, 16), 512);
    EXPECT_EQ(provider.Open(0, error), nullptr);
    EXPECT_EQ(error, OpenError::NoSuchDrive);
    // The right device with 4096-byte logical blocks (told only by the device itself).
    FakeBlockDevice(makedev(8, 0), 4096);
    EXPECT_EQ(provider.Open(0, error), nullptr);
    EXPECT_EQ(error, OpenError::UnsupportedDrive);
    FakeBlockDevice(makedev(8, 0), 512);
    std::unique_ptr<platform::Drive> drive = provider.Open(0, error);
    ASSERT_NE(drive, nullptr);
    EXPECT_EQ(error, OpenError::None);
    // The same provider has just failed twice; a successful open has to clear the message left by
    // those failures.
    EXPECT_EQ(provider.LastErrorMessage(), "");
    // The handle keeps its descriptors until it is destroyed, so it is released before the counts
    // are compared.
    drive.reset();
    EXPECT_EQ(g_calls.close, g_calls.open);
}

// ---------------------------------------------------------------------------------------------
// Sector I/O on a real file opened like a disk

class LinuxDriveFileTest : public LinuxDriveTest {
protected:
    // Opens a patterned 64 KiB file through LinuxDrive itself, without a provider or a device
    // number. A fatal failure here makes GoogleTest skip the test body, so the tests may use
    // drive_ without checking it again.
    void SetUp() override
    {
        LinuxDriveTest::SetUp();
        ASSERT_FALSE(scratch_.path().empty());
        image_ = scratch_.path() + "/disk.img";
        const std::vector<uint8_t> content = Pattern(kImageSize, 3);
        // The temporary stream is closed at the end of this statement, so the whole image is in
        // the file before the drive opens it.
        std::ofstream(image_, std::ios::binary)
            .write(reinterpret_cast<const char*>(content.data()), static_cast<std::streamsize>(content.size()));
        std::string message;
        drive_ = LinuxDrive::Open(image_, LinuxDrive::Kind::RegularFile, kCountingOps, error_, message);
        ASSERT_NE(drive_, nullptr) << message;
        // Drops the calls made by the open, so each test counts from zero and sees its own
        // transfers alone.
        g_calls = Calls();
    }

    // Reads the image through a stream of its own, so a test can compare what the drive wrote
    // without trusting the drive's own read path. Bytes that the file does not have stay zero in
    // the result.
    std::vector<uint8_t> FileBytes(size_t offset, size_t length) const
    {
        std::ifstream in(image_, std::ios::binary);
        in.seekg(static_cast<std::streamoff>(offset));
        std::vector<uint8_t> bytes(length);
        in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(length));
        return bytes;
    }

    // 128 sectors of 512 bytes, fewer than the 256 after which the sector number that Pattern adds
    // would repeat.
    static constexpr size_t kImageSize = 64 * 1024;
    std::string image_;
    OpenError error_ = OpenError::None;
    // Destroyed before scratch_, which belongs to the base class, so the file is closed when its
    // folder is deleted.
    std::unique_ptr<LinuxDrive> drive_;
};

TEST_F(LinuxDriveFileTest, OneSystemCallPerTransferAndExactLengths)
{
    // Caller buffers at odd addresses: the drive aligns through its own buffer.
    std::vector<uint8_t> storage(4096 + 1);
    uint8_t* out = storage.data() + 1;
    const std::vector<uint8_t> sector = Pattern(512, 0x5A);
    std::memcpy(out, sector.data(), 512);

    // Sector 39 starts at byte 19968. The return value is the number of bytes written, not zero
    // for success.
    EXPECT_EQ(drive_->WriteAt(39 * 512, out, 512), 512);
    EXPECT_EQ(g_calls.pwrite, 1);
    // The total equals the pwrite count, so the write made no seek, size query or second attempt
    // beside it.
    EXPECT_EQ(g_calls.Total(), 1);
    EXPECT_EQ(FileBytes(39 * 512, 512), sector);

    // A different offset from the write's, so the read path has to cope with its own misaligned
    // address.
    std::vector<uint8_t> readStorage(4096 + 3);
    uint8_t* in = readStorage.data() + 3;
    EXPECT_EQ(drive_->ReadAt(39 * 512, in, 512), 512);
    EXPECT_EQ(g_calls.pread, 1);
    EXPECT_EQ(g_calls.Total(), 2);
    EXPECT_EQ(std::vector<uint8_t>(in, in + 512), sector);

    // Several sectors at once, still one call each way.
    const std::vector<uint8_t> block = Pattern(4096, 0x11);
    std::memcpy(out, block.data(), block.size());
    // Bytes 8192 to 12287 are sectors 16 to 23. They do not touch sector 39, so the two parts of
    // the test cannot hide each other's mistakes.
    EXPECT_EQ(drive_->WriteAt(8192, out, 4096), 4096);
    EXPECT_EQ(drive_->ReadAt(8192, in, 4096), 4096);
    EXPECT_EQ(std::vector<uint8_t>(in, in + 4096), block);
    EXPECT_EQ(FileBytes(8192, 4096), block);
    EXPECT_EQ(g_calls.pwrite, 2);
    EXPECT_EQ(g_calls.pread, 2);
    EXPECT_EQ(g_calls.Total(), 4);
    // Earlier data around the writes is untouched.
    const std::vector<uint8_t> original = Pattern(kImageSize, 3);
    // Sector 0 lies away from both writes, and sector 40 below follows directly after the single
    // sector written. A write that ran past its 512 bytes would change the start of sector 40.
    EXPECT_EQ(FileBytes(0, 512), std::vector<uint8_t>(original.begin(), original.begin() + 512));
    EXPECT_EQ(FileBytes(40 * 512, 512), std::vector<uint8_t>(original.begin() + 40 * 512, original.begin() + 41 * 512));
}

TEST_F(LinuxDriveFileTest, ShortTransfersAndBadRequestsAreNotSuccesses)
{
    std::vector<uint8_t> buffer(1024, 0xEE);
    // The last sector reads whole; past the end nothing comes back; across the end it is short.
    EXPECT_EQ(drive_->ReadAt(kImageSize - 512, buffer.data(), 512), 512);
    // Reading exactly at the end gives 0, as pread does, and not -1. Callers have to compare the
    // result with the length they asked for, because neither 0 nor the 512 of the next line is a
    // full success.
    EXPECT_EQ(drive_->ReadAt(kImageSize, buffer.data(), 512), 0);
    EXPECT_EQ(drive_->ReadAt(kImageSize - 512, buffer.data(), 1024), 512);
    EXPECT_EQ(g_calls.pread, 3);
    // Unaligned or negative offsets and lengths are refused without a system call.
    g_calls = Calls();
    // Each request breaks one rule: the offset 100 and the length 100 are no multiples of 512, the
    // next two offsets are aligned but negative, 513 is one byte past a sector boundary, and the
    // last one has no buffer.
    EXPECT_EQ(drive_->ReadAt(100, buffer.data(), 512), -1);
    EXPECT_EQ(drive_->ReadAt(512, buffer.data(), 100), -1);
    EXPECT_EQ(drive_->ReadAt(-512, buffer.data(), 512), -1);
    EXPECT_EQ(drive_->WriteAt(-512, buffer.data(), 512), -1);
    EXPECT_EQ(drive_->WriteAt(513, buffer.data(), 512), -1);
    EXPECT_EQ(drive_->ReadAt(0, nullptr, 512), -1);
    EXPECT_EQ(g_calls.Total(), 0);
    // A file has no IDENTIFY and no storage descriptor.
    uint8_t identify[512];
    platform::StorageDescriptor descriptor;
    EXPECT_FALSE(drive_->AtaIdentify(identify));
    EXPECT_FALSE(drive_->QueryStorageDescriptor(descriptor));
}

// A write the kernel refuses because it keeps the disk for itself (active swap) is told apart
// from an I/O error, and a later write that goes through clears it; the flush goes through.
TEST_F(LinuxDriveFileTest, WritesTheSystemRefusesAreToldApart)
{
    struct Failure {
        int error;
        bool refused;
    };
    // EBUSY, EPERM and ETXTBSY count as the system's refusal; EIO and ENOSPC are plain failures.
    // Both kinds return -1 from WriteAt, so WriteRefused is what a caller needs to tell them
    // apart.
    const Failure failures[] = {{EBUSY, true}, {EPERM, true}, {ETXTBSY, true}, {EIO, false}, {ENOSPC, false}};
    const std::vector<uint8_t> sector = Pattern(512, 9);
    for (const Failure& f : failures) {
        SCOPED_TRACE(std::strerror(f.error));
        g_pwriteError = f.error;
        EXPECT_EQ(drive_->WriteAt(512, sector.data(), 512), -1);
        EXPECT_EQ(drive_->WriteRefused(), f.refused);
        g_pwriteError = 0;
        // The good write after each failure resets the flag, so the next case starts from false.
        // Without it, a refused case could leave its mark on EIO, which comes after three refused
        // ones.
        EXPECT_EQ(drive_->WriteAt(512, sector.data(), 512), 512);
        EXPECT_FALSE(drive_->WriteRefused());
    }
    EXPECT_TRUE(drive_->Flush());
    EXPECT_EQ(FileBytes(512, 512), sector);
}

TEST_F(LinuxDriveFileTest, FileProviderOpensListedFilesOnly)
{
    // The position in this list is the drive number: 0 is the image, 1 an empty name, 2 a missing
    // file and 3 a character device. Numbers 4 and -1 below lie outside the list.
    platform::LinuxFileDriveProvider provider({image_, "", scratch_.path() + "/missing.img", "/dev/null"});
    OpenError error = OpenError::None;
    std::unique_ptr<platform::Drive> drive = provider.Open(0, error);
    ASSERT_NE(drive, nullptr);
    uint8_t sector[512];
    EXPECT_EQ(drive->ReadAt(512, sector, 512), 512);
    EXPECT_EQ(std::vector<uint8_t>(sector, sector + 512), FileBytes(512, 512));
    for (int number : {1, 2, 4, -1}) {
        EXPECT_EQ(provider.Open(number, error), nullptr) << number;
        EXPECT_EQ(error, OpenError::NoSuchDrive) << number;
    }
    // A character device is no image file, whatever the reason the open gives.
    EXPECT_EQ(provider.Open(3, error), nullptr);
    EXPECT_NE(error, OpenError::None);
}

// ---------------------------------------------------------------------------------------------
// IDENTIFY through SG_IO

std::vector<uint8_t> IdentifyData(bool withChecksum)
{
    std::vector<uint8_t> data(512, 0);
    const char model[] = "UQ EILDS-K10";  // "QUIET DISK-01" swapped in pairs, shortened
    // Copies the text without its terminating NUL to byte 54, which is word 27, where the model
    // field of the IDENTIFY data begins. The field has no terminator of its own.
    std::memcpy(&data[54], model, sizeof(model) - 1);
    data[0] = 0x40;
    if (withChecksum) {
        // 0xA5 in byte 510 announces that byte 511 holds a checksum. That byte is chosen so that
        // all 512 bytes add up to 0 modulo 256: if the first 511 gave 0x37, it would be 0xC9. If
        // they gave 0, the cast turns 0x100 into 0.
        data[510] = 0xA5;
        uint8_t sum = 0;
        for (size_t i = 0; i < 511; ++i)
            sum = static_cast<uint8_t>(sum + data[i]);
        data[511] = static_cast<uint8_t>(0x100 - sum);
    }
    return data;
}

TEST_F(LinuxDriveTest, IdentifySendsAtaPassThroughAndChecksTheOutcome)
{
    // The outcome of one SG_IO call as the sg driver would fill it in: SCSI status, host status,
    // sense bytes and the count of bytes not transferred. checksumOk decides whether the data is
    // damaged, and expected is what AtaIdentify has to return.
    struct Case {
        const char* name;
        uint8_t status, hostStatus;
        std::vector<uint8_t> sense;
        int resid;
        bool checksumOk;
        bool expected;
    };
    // Sense data in descriptor format, 0x72, with sense key 1 and the code 0x00/0x1D, "ATA
    // pass-through information available". The descriptor of type 0x09 starts at byte 8, and its
    // last byte, number 21, is the drive's status register. 0x50 there has the error bit clear, so
    // the command worked even though it ended with CHECK CONDITION.
    const std::vector<uint8_t> passThroughInfo = {0x72, 0x01, 0x00, 0x1D, 0, 0, 0, 14,
                                                  0x09, 12, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0x50};
    // The same report with sense key 0 instead of 1. Some layers may send either, and both have to
    // count as success.
    std::vector<uint8_t> noSenseInfo = passThroughInfo;
    noSenseInfo[1] = 0x00;
    // 0x51 is 0x50 with bit 0 set, the error bit of the ATA status. The sense key still reads 1,
    // so this case fails only if the register inside the descriptor is looked at.
    std::vector<uint8_t> ataError = passThroughInfo;
    ataError[21] = 0x51;
    // Sense key 5 is ILLEGAL REQUEST, here with code 0x24, an invalid field in the command. The
    // fixed format below, 0x70, keeps its key in byte 2 and not in byte 1; 0x0B there is ABORTED
    // COMMAND. A reader that mixed up the two formats would see key 0 in the second one.
    const std::vector<uint8_t> illegalRequest = {0x72, 0x05, 0x24, 0x00, 0, 0, 0, 0};
    const std::vector<uint8_t> abortedFixed = {0x70, 0, 0x0B, 0, 0, 0, 0, 10, 0, 0, 0, 0, 0, 0};
    const Case cases[] = {
        {"good", 0, 0, {}, 0, true, true},
        {"pass-through information", 0x02, 0, passThroughInfo, 0, true, true},
        {"pass-through information, no sense key", 0x02, 0, noSenseInfo, 0, true, true},
        {"ATA error bit", 0x02, 0, ataError, 0, true, false},
        {"unsupported by the SAT layer", 0x02, 0, illegalRequest, 0, true, false},
        {"aborted (fixed sense)", 0x02, 0, abortedFixed, 0, true, false},
        {"host failure", 0, 0x01, {}, 0, true, false},
        {"nothing transferred", 0, 0, {}, 512, true, false},
        {"bad checksum", 0, 0, {}, 0, false, false},
    };
    const platform::LinuxDriveRoots roots = FakeTree({"sda"});
    platform::LinuxDriveProvider provider(roots, &kCountingOps);
    for (const Case& c : cases) {
        std::vector<uint8_t> cdb;
        // The callback captures the case and cdb by reference. Both live until the end of this
        // turn of the loop, and the next turn installs a new callback before it opens the drive
        // again.
        FakeBlockDevice(makedev(8, 0), 512, [&](sg_io_hdr_t& hdr) {
            cdb.assign(hdr.cmdp, hdr.cmdp + hdr.cmd_len);
            EXPECT_EQ(hdr.dxfer_direction, SG_DXFER_FROM_DEV);
            EXPECT_EQ(hdr.dxfer_len, 512u);
            std::vector<uint8_t> data = IdentifyData(true);
            // One flipped bit changes the sum of the sector, so the signature byte is still right
            // while the checksum no longer is.
            if (!c.checksumOk)
                data[100] ^= 1;
            // The data is copied in every case, even those that report a failure. A drive that
            // looked at the bytes alone would accept them, so the verdict has to come from the
            // status fields, the sense data and resid.
            std::memcpy(hdr.dxferp, data.data(), data.size());
            hdr.status = c.status;
            // The old masked form of the status is the same value shifted right by one: CHECK
            // CONDITION, 0x02, becomes 1.
            hdr.masked_status = static_cast<uint8_t>(c.status >> 1);
            hdr.host_status = c.hostStatus;
            hdr.driver_status = c.sense.empty() ? 0 : 0x08;
            hdr.info = (c.status || c.hostStatus) ? SG_INFO_CHECK : SG_INFO_OK;
            // resid is how much of the request did not arrive. 512 out of 512 means that nothing
            // did, although every status field reads good.
            hdr.resid = c.resid;
            // Never writes more sense than the caller made room for, and sb_len_wr reports the
            // amount really copied. The test for zero avoids a memcpy from the null pointer that
            // an empty vector may return.
            const size_t senseLength = std::min<size_t>(c.sense.size(), hdr.mx_sb_len);
            if (senseLength != 0)
                std::memcpy(hdr.sbp, c.sense.data(), senseLength);
            hdr.sb_len_wr = static_cast<uint8_t>(senseLength);
            return 0;
        });
        OpenError error = OpenError::None;
        std::unique_ptr<platform::Drive> drive = provider.Open(0, error);
        ASSERT_NE(drive, nullptr) << c.name;
        uint8_t data[512] = {};
        // The open has already used an ioctl to ask for the block size. Clearing the counter
        // leaves only what AtaIdentify sends, which has to be a single command with no retry.
        g_calls.ioctl = 0;
        EXPECT_EQ(drive->AtaIdentify(data), c.expected) << c.name;
        EXPECT_EQ(g_calls.ioctl, 1) << c.name;
        if (c.expected) {
            EXPECT_EQ(std::vector<uint8_t>(data, data + 512), IdentifyData(true)) << c.name;
        }
        // ATA PASS-THROUGH (16), opcode 0x85. 0x08 is protocol 4, PIO data-in, shifted left by
        // one. 0x0E says that data comes from the device and that its length is given in blocks by
        // the sector count, which is the 1 in byte 6. The ATA command in byte 14 is 0xEC, IDENTIFY
        // DEVICE.
        const std::vector<uint8_t> expectedCdb = {0x85, 0x08, 0x0E, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0xEC, 0};
        EXPECT_EQ(cdb, expectedCdb) << c.name;
    }
    // The ioctl failing outright.
    FakeBlockDevice(makedev(8, 0), 512, [](sg_io_hdr_t&) {
        errno = EINVAL;
        return -1;
    });
    OpenError error = OpenError::None;
    std::unique_ptr<platform::Drive> drive = provider.Open(0, error);
    ASSERT_NE(drive, nullptr);
    uint8_t data[512];
    EXPECT_FALSE(drive->AtaIdentify(data));
}

// ---------------------------------------------------------------------------------------------
// Storage descriptor

TEST_F(LinuxDriveTest, DescriptorStringsFromSysfsAreCleaned)
{
    // The attributes carry the padding and line ends of real ones plus bytes that do not belong in
    // a name. The serial page says 0xF0, or 240, bytes follow its 4-byte header, while the file
    // holds 14, so the length has to be bounded by what was read.
    const platform::LinuxDriveRoots roots = FakeTree({"sda"});
    scratch_.Write("sys/block/sda/device/vendor", "ATA     \n");
    // The explicit length of 22 keeps the NUL and the "junk" behind it in the file. The expected
    // text shows the three rules at work: the control byte is dropped, the text ends at the NUL,
    // and the blanks and newline left at the end are trimmed.
    scratch_.Write("sys/block/sda/device/model", std::string("QUIET\x01 DISK-01  \n\0junk", 22));
    scratch_.Write("sys/block/sda/device/rev", "1.0a\n");
    // VPD page 0x80 whose length field claims more than there is.
    scratch_.Write("sys/block/sda/device/vpd_pg80", std::string("\x00\x80\x00\xF0  SER\x7F" "IAL-42\t ", 18));
    platform::LinuxDriveProvider provider(roots, &kCountingOps);
    // Any SCSI command fails the test here: when sysfs supplies the strings, the disk itself is
    // not to be bothered.
    FakeBlockDevice(makedev(8, 0), 512, [](sg_io_hdr_t&) {
        ADD_FAILURE() << "sysfs had everything";
        return -1;
    });
    OpenError error = OpenError::None;
    std::unique_ptr<platform::Drive> drive = provider.Open(0, error);
    ASSERT_NE(drive, nullptr);
    platform::StorageDescriptor descriptor;
    ASSERT_TRUE(drive->QueryStorageDescriptor(descriptor));
    EXPECT_EQ(descriptor.vendor, "ATA");
    EXPECT_EQ(descriptor.product, "QUIET DISK-01");
    EXPECT_EQ(descriptor.revision, "1.0a");
    EXPECT_EQ(descriptor.serial, "SERIAL-42");
}

TEST_F(LinuxDriveTest, DescriptorFallsBackToScsiInquiry)
{
    const platform::LinuxDriveRoots roots = FakeTree({"sda"});
    platform::LinuxDriveProvider provider(roots, &kCountingOps);
    std::vector<std::vector<uint8_t>> cdbs;
    FakeBlockDevice(makedev(8, 0), 512, [&](sg_io_hdr_t& hdr) {
        // Each command is kept as it was sent, so the number of commands, their order and their
        // bytes can be checked after the query.
        cdbs.emplace_back(hdr.cmdp, hdr.cmdp + hdr.cmd_len);
        uint8_t* data = static_cast<uint8_t*>(hdr.dxferp);
        hdr.status = 0;
        hdr.info = SG_INFO_OK;
        // Bit 0 of byte 1 asks for a vital product data page. When it is clear, the command is the
        // standard INQUIRY.
        if ((hdr.cmdp[1] & 1) == 0) {
            // 36 bytes laid out as the standard answer: an 8-byte header, 8 bytes of vendor, 16 of
            // product and 4 of revision. The product field ends in a NUL, a control byte and a
            // blank, and the revision in 0x7f, so the fields need the same cleaning as the sysfs
            // text.
            const char standard[] = "\x00\x00\x05\x02\x1f\x00\x00\x00"
                                    "ATA     "
                                    "QUIET DISK-01\0\x02 "
                                    "1.0\x7f";
            std::memcpy(data, standard, 36);
            hdr.resid = static_cast<int>(hdr.dxfer_len) - 36;
        } else {
            // Page 0x80 claims 200 bytes of serial, 12 arrive.
            const uint8_t page[] = {0, 0x80, 0, 200, ' ', ' ', 'S', 'N', '-', '0', '0', '7', ' ', ' ', 0, 'x'};
            std::memcpy(data, page, sizeof(page));
            // The page is 16 bytes, a 4-byte header and 12 bytes of serial. Against the 255 bytes
            // the command allows, that leaves 239 undelivered. Only resid reveals that the 200
            // claimed in the header cannot be right; reading that far would take in bytes the
            // device never sent.
            hdr.resid = static_cast<int>(hdr.dxfer_len - sizeof(page));
        }
        return 0;
    });
    OpenError error = OpenError::None;
    std::unique_ptr<platform::Drive> drive = provider.Open(0, error);
    ASSERT_NE(drive, nullptr);
    platform::StorageDescriptor descriptor;
    ASSERT_TRUE(drive->QueryStorageDescriptor(descriptor));
    EXPECT_EQ(descriptor.vendor, "ATA");
    EXPECT_EQ(descriptor.product, "QUIET DISK-01");
    EXPECT_EQ(descriptor.revision, "1.0");
    EXPECT_EQ(descriptor.serial, "SN-007");
    // Fatal, because the next two lines index the vector. 0x12 is INQUIRY; the first command asks
    // for 36 bytes of standard data, the second sets the page bit and asks for page 0x80, the unit
    // serial number, with room for 255 bytes.
    ASSERT_EQ(cdbs.size(), 2u);
    EXPECT_EQ(cdbs[0], (std::vector<uint8_t>{0x12, 0, 0, 0, 36, 0}));
    EXPECT_EQ(cdbs[1], (std::vector<uint8_t>{0x12, 1, 0x80, 0, 255, 0}));

    // A device that answers neither has no descriptor.
    FakeBlockDevice(makedev(8, 0), 512, [](sg_io_hdr_t& hdr) {
        hdr.status = 0x02;
        hdr.info = SG_INFO_CHECK;
        hdr.sb_len_wr = 0;
        return 0;
    });
    // The right side runs first, so the new handle is opened while the old one still exists. That
    // works because both are opened on one thread, which shares its hold on the disk's lock.
    drive = provider.Open(0, error);
    ASSERT_NE(drive, nullptr);
    EXPECT_FALSE(drive->QueryStorageDescriptor(descriptor));
    EXPECT_EQ(descriptor.serial, "SN-007");  // left as it was
}

TEST(LinuxDriveText, CleanDriveText)
{
    struct Case { std::string in; const char* out; };
    // Blanks inside the text stay while those at both ends go. Tabs and newlines are removed and
    // not turned into blanks, so "A\tB\nC" becomes "ABC". Text after a NUL is cut off, and bytes
    // outside printable ASCII such as 0xff vanish. The string built with length 5 is needed to
    // carry its NUL at all.
    const Case cases[] = {
        {"  CVN CV10  ", "CVN CV10"}, {std::string("AB\0CD", 5), "AB"}, {"\x01\x02\x7f\xff", ""},
        {"A\tB\nC", "ABC"}, {"", ""}, {"     ", ""}, {"x", "x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::CleanDriveText(c.in.data(), c.in.size()), c.out) << c.in;
    // A null pointer gives an empty string even with a length other than zero, so the pointer has
    // to be tested before the length is used.
    EXPECT_EQ(platform::CleanDriveText(nullptr, 4), "");
}

// ---------------------------------------------------------------------------------------------
// The disk of the root file system

TEST_F(LinuxDriveTest, RootFileSystemDiskFollowsPartitionsAndMappedDevices)
{
    // The tree starts without disks because sysfs keeps the real folders under devices and reaches
    // them through links. Those links are what the lookup follows from a device number to a
    // partition and on to its parent disk, so plain folders in sys/block would not exercise it.
    platform::LinuxDriveRoots roots = FakeTree({});
    const std::string devices = scratch_.path() + "/sys/devices/pci0000:00/host0";
    // sda (8:0) with sda2 (8:2), sdb (8:16) with sdb1 (8:17), dm-0 (254:0) over sdb1,
    // dm-1 (254:1) over sda2 and sdb1, nvme0n1p1 (259:1).
    for (const char* disk : {"sda", "sdb"})
        scratch_.Link(devices + "/" + disk, std::string("sys/block/") + disk);
    scratch_.Write("sys/devices/pci0000:00/host0/sda/sda2/partition", "2\n");
    scratch_.Write("sys/devices/pci0000:00/host0/sdb/sdb1/partition", "1\n");
    // A mapped device lists what it is built on under "slaves". dm-0 has one entry, so it can be
    // traced to one disk; dm-1 has entries on two.
    scratch_.Mkdir("sys/devices/virtual/block/dm-0/slaves");
    scratch_.Mkdir("sys/devices/virtual/block/dm-1/slaves");
    scratch_.Link(devices + "/sdb/sdb1", "sys/devices/virtual/block/dm-0/slaves/sdb1");
    scratch_.Link(devices + "/sdb/sdb1", "sys/devices/virtual/block/dm-1/slaves/sdb1");
    scratch_.Link(devices + "/sda/sda2", "sys/devices/virtual/block/dm-1/slaves/sda2");
    scratch_.Write("sys/devices/pci0000:00/nvme/nvme0n1/nvme0n1p1/partition", "1\n");
    // Stands for sys/dev/block, where a link named major:minor leads to the device's folder. That
    // is the way from the number in a mountinfo line to the disk: 8:2 leads to .../sda/sda2, whose
    // parent folder is sda, drive 0.
    const std::pair<const char*, std::string> nodes[] = {
        {"8:0", devices + "/sda"}, {"8:2", devices + "/sda/sda2"}, {"8:17", devices + "/sdb/sdb1"},
        {"254:0", scratch_.path() + "/sys/devices/virtual/block/dm-0"},
        {"254:1", scratch_.path() + "/sys/devices/virtual/block/dm-1"},
        {"259:1", scratch_.path() + "/sys/devices/pci0000:00/nvme/nvme0n1/nvme0n1p1"},
    };
    for (const auto& node : nodes)
        scratch_.Link(node.second, std::string("sys/dev/block/") + node.first);
    // Partitions by name. These are for file systems such as btrfs that show an anonymous number
    // like 0:33 in mountinfo; the disk then has to be found from the source "/dev/sdb1" at the end
    // of the line.
    scratch_.Link(devices + "/sdb/sdb1", "sys/class/block/sdb1");
    scratch_.Link(devices + "/sda/sda2", "sys/class/block/sda2");

    // Rewrites the whole mount table and asks again. roots is captured by reference, and its
    // mountInfo already names the file written here.
    auto mount = [&](const std::string& lines) {
        scratch_.Write("mountinfo", lines);
        return platform::RootFileSystemDiskNumber(roots);
    };
    // The third field is the device number and the fifth the mount point. The result is the drive
    // number in the disk list, sda being 0 and sdb 1. It is -1 when no single listed disk carries
    // "/": for the striped device over two disks, for nvme, which is no sd disk, and for rootfs or
    // overlay, which have no disk behind them.
    EXPECT_EQ(mount("22 1 8:2 / / rw,relatime shared:1 - ext4 /dev/sda2 rw\n"), 0);
    EXPECT_EQ(mount("22 1 8:0 / / rw - ext4 /dev/sda rw\n"), 0);
    EXPECT_EQ(mount("25 1 254:0 / / rw - ext4 /dev/mapper/vg-root rw\n"), 1);
    EXPECT_EQ(mount("25 1 254:1 / / rw - ext4 /dev/mapper/striped rw\n"), -1);
    EXPECT_EQ(mount("25 1 0:33 / / rw - btrfs /dev/sdb1 rw,subvol=/@\n"), 1);
    EXPECT_EQ(mount("25 1 259:1 / / rw - ext4 /dev/nvme0n1p1 rw\n"), -1);
    EXPECT_EQ(mount("1 0 0:2 / / rw - rootfs rootfs rw\n"), -1);
    EXPECT_EQ(mount("21 1 0:20 / / rw - overlay overlay rw,lowerdir=/x\n"), -1);
    EXPECT_EQ(mount("22 1 8:17 / /boot rw - ext4 /dev/sdb1 rw\n"), -1);
    // A later mount on "/" hides the earlier one.
    EXPECT_EQ(mount("22 1 8:2 / / rw - ext4 /dev/sda2 rw\n30 22 8:17 / / rw - ext4 /dev/sdb1 rw\n"), 1);
    EXPECT_EQ(mount("garbage\n\n"), -1);
    // A mount table that cannot be read gives the same -1 as a root that is on none of the disks.
    roots.mountInfo = scratch_.path() + "/no-such-file";
    EXPECT_EQ(platform::RootFileSystemDiskNumber(roots), -1);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// What the running system holds a disk for, and the disk's lock

TEST_F(LinuxDriveTest, FindsMountsHoldersLoopsAndSwapOfTheDiskAndItsPartitions)
{
    // One scene and what has to be said of it. The first group of fields fills the fake files,
    // exclusiveRefused tells the lookup how the exclusive open ended, and described and wholeDisk
    // are the expected answer. Fields with defaults matter only to the device mapper and loop
    // cases.
    struct Case {
        const char* name;
        const char* mountInfo;
        const char* holder;  // "<partition or empty>/<holder>"
        const char* swaps;
        // An input and not a result: whether the kernel refused the exclusive open. If it did and
        // no mount, holder or swap explains it, the use is still reported, for the whole disk.
        bool exclusiveRefused;
        const char* described;
        bool wholeDisk;
        const char* dmUuid = nullptr;       // the holder's dm/uuid
        const char* loopBacking = nullptr;  // loop0's backing_file (bound when set)
        // What the loop driver says of loop0: by number, whatever backing_file reads.
        platform::LoopStatus::Answer loopAnswer = platform::LoopStatus::Answer::Bound;
        dev_t backingDevice = 0;  // lo_rdevice
        dev_t fileDevice = 0;     // lo_device
    };
    using Answer = platform::LoopStatus::Answer;
    const char* const kSwapHeader = "Filename\t\t\t\tType\t\tSize\t\tUsed\t\tPriority\n";
    // Partition cases expect wholeDisk to be false, because a hold on sda1 or sda2 leaves the rest
    // of the disk free; a hold on 8:0 itself covers everything. For dm holders, the start of
    // dm/uuid tells "LVM-" from other mappings. In the loop cases the numbers often contradict the
    // name in backing_file, and the expected result follows the numbers.
    const Case cases[] = {
        {"nothing", "", "", "", false, "", false},
        {"a mounted partition", "36 25 8:1 / /data rw - ext4 /dev/sda1 rw\n", "", "", true, "mounted", false},
        {"the mounted whole disk", "36 25 8:0 / /data rw shared:1 - ext4 /dev/sda rw\n", "", "", true, "mounted",
         true},
        {"btrfs names its partition", "36 25 0:45 / /srv rw - btrfs /dev/sda2 rw\n", "", "", true, "mounted", false},
        {"another disk's mount", "36 25 8:16 / / rw - ext4 /dev/sdb1 rw\n", "", "", false, "", false},
        {"an md array of the whole disk", "", "/md127", "", true, "RAID member", true},
        {"lvm on a partition", "", "sda1/dm-0", "", true, "LVM", false, "LVM-Xk2pZ8dGm0Vq\n"},
        {"a plain dm-linear holder", "", "sda1/dm-0", "", true, "device mapper", false, ""},
        {"dm-crypt on the disk", "", "/dm-3", "", true, "device mapper", true, "CRYPT-LUKS2-6f1c-sda-crypt\n"},
        {"bcache on the disk", "", "/bcache0", "", true, "held by another block device", true},
        {"swap on a partition", "", "", "/dev/sda2                               partition\t1048572\t0\t-2\n", true,
         "swap", false},
        {"a swap file is not the disk", "", "", "/swap\\040file file\t1048572\t0\t-2\n", false, "", false},
        {"refused for a reason not found", "", "", "", true, "opened exclusively by another program", true},
        // A loop device claims nothing: the exclusive open of the disk is had all the same. It is
        // matched by the numbers the loop driver gives, never by the name backing_file shows.
        {"a loop device over the whole disk", "", "", "", false, "loop device", true, nullptr, "/dev/sda\n",
         Answer::Bound, makedev(8, 0)},
        {"a loop device over a partition", "", "", "", false, "loop device", false, nullptr, "/dev/sda2\n",
         Answer::Bound, makedev(8, 2)},
        {"a loop device over a deleted node of a partition", "", "", "", false, "loop device", false, nullptr,
         "/tmp/node (deleted)\n", Answer::Bound, makedev(8, 1)},
        {"a loop device over a node of an ended mount namespace", "", "", "", false, "loop device", true, nullptr,
         "/mnt/ns/sda\n", Answer::Bound, makedev(8, 0)},
        {"a loop device over a lazily unmounted bind", "", "", "", false, "loop device", true, nullptr, "/\n",
         Answer::Bound, makedev(8, 0)},
        {"a loop device over a file of a partition's file system", "", "", "", false, "loop device", false, nullptr,
         "/srv/disk.img\n", Answer::Bound, 0, makedev(8, 1)},
        {"a loop device over another disk by this disk's old name", "", "", "", false, "", false, nullptr,
         "/dev/sda\n", Answer::Bound, makedev(8, 16)},
        {"a loop device over an image file elsewhere", "", "", "", false, "", false, nullptr,
         "/var/tmp/disk.img (deleted)\n", Answer::Bound, 0, makedev(0, 45)},
        {"a loop device unbound meanwhile", "", "", "", false, "", false, nullptr, "/dev/sda\n", Answer::Unbound},
        {"a loop device that cannot be asked", "", "", "", false, "loop device", true, nullptr, "/dev/sdb\n",
         Answer::Unknown},
        {"a mount of the loop device over a partition", "40 25 7:0 / /mnt rw - ext4 /dev/loop0 rw\n", "", "", false,
         "loop device", false, nullptr, "/dev/sda1\n", Answer::Bound, makedev(8, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const platform::LinuxDriveRoots roots = FakeTree({"sda", "sdb"});
        // Removes what the previous case left, above all its holders folder and its loop0.
        // FakeTree overwrites files but deletes nothing, so a holder from one case would otherwise
        // be found again in the next.
        fs::remove_all(roots.sysfs + "/block/sda");
        fs::remove_all(roots.sysfs + "/block/loop0");
        scratch_.Write("sys/block/sda/dev", "8:0\n");
        for (int p : {1, 2}) {
            const std::string dir = "sys/block/sda/sda" + std::to_string(p);
            scratch_.Write(dir + "/partition", std::to_string(p) + "\n");
            scratch_.Write(dir + "/dev", "8:" + std::to_string(p) + "\n");
            // Partition 1 covers sectors 2048 to 4095 and partition 2 covers 4096 to 6143. The
            // extents compared at the end of the loop are these two.
            scratch_.Write(dir + "/start", std::to_string(2048 * p) + "\n");
            scratch_.Write(dir + "/size", "2048\n");
            scratch_.Mkdir(dir + "/holders");
            scratch_.Write("dev/sda" + std::to_string(p), "");
        }
        scratch_.Mkdir("sys/block/sda/holders");
        const std::string holder = c.holder;
        if (!holder.empty()) {
            // Splits "sda1/dm-0" into the partition and its holder. With "/md127" the first part
            // is empty, and the holder goes directly under the disk.
            const size_t slash = holder.find('/');
            const std::string under = holder.substr(0, slash);
            const std::string dir = "sys/block/sda/" + (under.empty() ? std::string() : under + "/") + "holders/" +
                                    holder.substr(slash + 1);
            scratch_.Mkdir(dir);
            if (c.dmUuid != nullptr)
                scratch_.Write(dir + "/dm/uuid", c.dmUuid);
        }
        // The tables name devices under the fake device folder.
        auto underDev = [&roots](std::string text) {
            // Replaces the four characters "/dev" and keeps the slash after them. The fake
            // folder's own path ends in "/dev" and is followed by that slash, so the search goes
            // on behind the inserted text; starting again at the same place would find it once
            // more and never end.
            for (size_t at = text.find("/dev/"); at != std::string::npos; at = text.find("/dev/", at + roots.dev.size()))
                text.replace(at, 4, roots.dev);
            return text;
        };
        if (c.loopBacking != nullptr) {
            scratch_.Write("sys/block/loop0/dev", "7:0\n");
            scratch_.Write("sys/block/loop0/loop/backing_file", underDev(c.loopBacking));
        }
        // An unbound loop device has no loop folder: it is not asked.
        scratch_.Write("sys/block/loop1/dev", "7:1\n");
        // The link below cannot be created over one from the previous case, so its folder is
        // removed first.
        fs::remove_all(roots.dev + "/disk");
        scratch_.Link(roots.dev + "/sda1", "dev/disk/by-id/ata-RIG_DISK-part1");
        // The first line is in every case: another disk's partition mounted as root. It must never
        // count against sda, not even in the case named "nothing".
        scratch_.Write("mountinfo", underDev(std::string("22 1 8:17 / / rw - ext4 /dev/sdb1 rw\n") + c.mountInfo));
        platform::LinuxDriveRoots withSwaps = roots;
        withSwaps.swaps = scratch_.path() + "/swaps";
        // Takes the place of asking the loop driver. The checks inside show that loop0 alone is
        // asked about, under its own number 7:0; loop1, which has no loop folder, would fail them.
        withSwaps.loopStatus = [&c](const std::string&, const std::string& name, dev_t device) {
            EXPECT_EQ(name, "loop0");
            EXPECT_EQ(device, makedev(7, 0));
            platform::LoopStatus status;
            status.answer = c.loopAnswer;
            status.backingDevice = c.backingDevice;
            status.fileDevice = c.fileDevice;
            return status;
        };
        scratch_.Write("swaps", std::string(kSwapHeader) + underDev(c.swaps));
        const platform::DiskUse use = platform::FindLinuxDiskUse(withSwaps, "sda", c.exclusiveRefused);
        EXPECT_EQ(use.Describe(), c.described);
        // Held and Describe have to agree: a use without a description is no hold, and a hold
        // always has one here.
        EXPECT_EQ(use.Held(), std::string(c.described) != "");
        EXPECT_EQ(use.wholeDisk, c.wholeDisk);
        // The kernel's own partitions, as sysfs places them.
        ASSERT_EQ(use.kernelPartitions.size(), 2u);
        std::vector<std::pair<uint64_t, uint64_t>> extents;
        for (const platform::PartitionExtent& p : use.kernelPartitions)
            extents.emplace_back(p.start, p.count);
        // Sorted because the order in which the partitions were found is not part of what is
        // tested.
        std::sort(extents.begin(), extents.end());
        EXPECT_EQ(extents, (std::vector<std::pair<uint64_t, uint64_t>>{{2048, 2048}, {4096, 2048}}));
    }
}

// Other programs that hold the disk open, as /proc shows them: each descriptor is a link to
// what it opened (stat'ed through the link, so by the device number whatever the link's text),
// its access mode in fdinfo's octal flags. The fake tree has no block device nodes: its stat
// gives the numbers of the names below.
TEST_F(LinuxDriveTest, OtherWritersAreFoundByDeviceNumberAndAccessMode)
{
    struct Descriptor {
        const char* link;   // the link's text; "<dev>" the device folder
        const char* flags;  // fdinfo's flags, nullptr: no fdinfo
    };
    struct Case {
        const char* name;
        int pid;  // 0: our own process
        std::vector<Descriptor> fds;
        bool wholeDisk;    // of the one writer expected
        int writers;       // expected
        int writersOver39; // of them, over the mailbox sector at LBA 39
    };
    // The flags are octal, and their two lowest bits hold the access mode: 0140002 ends in 2,
    // reading and writing, 01 is writing only, and 0100000 has neither bit, so it is a reader. A
    // missing fdinfo leaves the mode unknown, which counts as writing.
    const Case cases[] = {
        {"a writer of the whole disk (O_RDWR | O_DIRECT)", 4242, {{"<dev>/sda", "0140002"}}, true, 1, 1},
        {"a writer only (O_WRONLY)", 4242, {{"<dev>/sda", "01"}}, true, 1, 1},
        {"a reader only", 4242, {{"<dev>/sda", "0100000"}}, false, 0, 0},
        {"a writer of a partition outside the sector", 4242, {{"<dev>/sda1", "02"}}, false, 1, 0},
        {"a writer through a deleted node", 4242, {{"/tmp/node (deleted)", "02"}}, true, 1, 1},
        {"a writer of another disk", 4242, {{"<dev>/sdb", "02"}}, false, 0, 0},
        {"a mode that cannot be read counts as a writer's (a partition over the sector)", 4242,
         {{"<dev>/sda2", nullptr}}, false, 1, 1},
        {"sockets, pipes and files are not disks", 4242,
         {{"socket:[81723]", "02"}, {"pipe:[1]", "01"}, {"/var/log/syslog", "02001"}}, false, 0, 0},
        {"our own process and its descriptors", 0, {{"<dev>/sda", "02"}, {"<dev>/sda", "0100000"}}, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::LinuxDriveRoots roots = FakeTree({"sda", "sdb"});
        // Links from the previous case cannot be overwritten, and its processes must not be found
        // again, so the process folder is rebuilt each time.
        fs::remove_all(roots.proc);
        scratch_.Mkdir("proc");
        scratch_.Write("sys/block/sda/sda1/partition", "1\n");
        scratch_.Write("sys/block/sda/sda1/dev", "8:1\n");
        scratch_.Write("sys/block/sda/sda1/start", "2048\n");
        scratch_.Write("sys/block/sda/sda1/size", "2048\n");
        scratch_.Write("sys/block/sda/sda2/partition", "2\n");
        scratch_.Write("sys/block/sda/sda2/dev", "8:2\n");
        // sda2 covers sectors 34 to 2047 in this test, so it contains sector 39, while sda1 starts
        // at 2048 and does not. That is the difference between writers and writersOver39 in the
        // cases.
        scratch_.Write("sys/block/sda/sda2/start", "34\n");
        scratch_.Write("sys/block/sda/sda2/size", "2014\n");
        // Fixes the number that counts as our own process. A case with pid 0 puts its descriptors
        // under this number and expects none of them to be reported.
        roots.self = 777;
        const std::string pid = std::to_string(c.pid != 0 ? c.pid : 777);
        scratch_.Write("proc/" + pid + "/comm", "qemu-system-x86\n");
        scratch_.Mkdir("proc/" + pid + "/fdinfo");
        scratch_.Write("proc/self", "");  // not a process number
        int fd = 3;
        for (const Descriptor& d : c.fds) {
            std::string link = d.link;
            if (link.compare(0, 5, "<dev>") == 0)
                link = roots.dev + link.substr(5);
            scratch_.Link(link, "proc/" + pid + "/fd/" + std::to_string(fd));
            if (d.flags != nullptr)
                scratch_.Write("proc/" + pid + "/fdinfo/" + std::to_string(fd), std::string("pos:\t0\nflags:\t") + d.flags
                                                                                  + "\nmnt_id:\t29\n");
            ++fd;
        }
        const std::string dev = roots.dev;
        // Stands in for a stat through the link. It reads the link's text and looks up the number,
        // since the targets are not real device nodes. readlinkat does not add a terminator, so
        // the buffer starts as zeros and one byte is held back. A target that is not in the list
        // stays a socket, which is no disk.
        roots.openedFile = [dev](int folder, const char* name, struct stat* st) {
            char target[512] = {};
            if (::readlinkat(folder, name, target, sizeof(target) - 1) <= 0)
                return -1;
            const std::vector<std::pair<std::string, dev_t>> nodes = {
                {dev + "/sda", makedev(8, 0)}, {dev + "/sda1", makedev(8, 1)}, {dev + "/sda2", makedev(8, 2)},
                {dev + "/sdb", makedev(8, 16)}, {"/tmp/node (deleted)", makedev(8, 0)}};
            *st = {};
            st->st_mode = S_IFSOCK;
            for (const auto& node : nodes) {
                if (node.first == target) {
                    st->st_mode = S_IFBLK | 0660;
                    st->st_rdev = node.second;
                }
            }
            return 0;
        };
        const platform::DiskUse use = platform::FindLinuxDiskUse(roots, "sda", false);
        EXPECT_FALSE(use.Held());  // a writer is no hold of the system's: the sector decides
        ASSERT_EQ(static_cast<int>(use.writers.size()), c.writers);
        EXPECT_EQ(static_cast<int>(use.WritersOver(39).size()), c.writersOver39);
        if (c.writers == 1) {
            EXPECT_EQ(use.writers[0].pid, 4242);
            EXPECT_EQ(use.writers[0].program, "qemu-system-x86");
            EXPECT_EQ(use.writers[0].wholeDisk, c.wholeDisk);
        }
    }
    // A writer of a partition holds the sectors of its range.
    platform::DiskUse use;
    // A range is its first sector and its count, so {2048, 2048} ends before 4096. The four
    // questions test both edges from each side: 2047 and 4096 lie outside, 2048 and 4095 inside.
    use.writers.push_back({1, "dd", false, {2048, 2048}});
    EXPECT_TRUE(use.WritersOver(2047).empty());
    EXPECT_EQ(use.WritersOver(2048).size(), 1u);
    EXPECT_EQ(use.WritersOver(4095).size(), 1u);
    EXPECT_TRUE(use.WritersOver(4096).empty());
}

// Writers that no descriptor open for writing shows, as /proc and sysfs show them: the disk's SCSI
// generic and bsg nodes (sysfs's device/scsi_generic and device/bsg, the majors of <proc>/devices),
// a descriptor that only reads held by a process with CAP_SYS_RAWIO (status), a ring's registered
// files (its fdinfo), shared writable mappings (maps, map_files) and the tables of tasks that
// differ from the main thread's. The fake tree's nodes are told by the links' text.
TEST_F(LinuxDriveTest, WritersByEveryPathTheKernelShows)
{
    using Kind = platform::DiskWriter::Kind;
    struct Fd {
        const char* link;    // "<dev>" the device folder
        const char* fdinfo;  // the whole fdinfo; nullptr: none
    };
    const char* const kRead = "pos:\t0\nflags:\t0100000\n";
    const char* const kWrite = "pos:\t0\nflags:\t0100002\n";
    // CAP_SYS_RAWIO is capability 17, so its bit is 0x20000. The next string has it only in the
    // permitted set, from which a process can make it effective again, and that counts as well.
    // The third has the other bits set and this one clear, so a test for "has capabilities" would
    // not do.
    const char* const kRawIo = "Name:\tx\nCapInh:\t0000000000000000\nCapPrm:\t0000000000000000\n"
                               "CapEff:\t0000000000020000\n";
    const char* const kRawIoPermitted = "CapPrm:\t0000000000020000\nCapEff:\t0000000000000000\n";
    const char* const kNoRawIo = "CapPrm:\t000001fffffdffff\nCapEff:\t000001fffffdffff\n";
    struct Case {
        const char* name;
        int pid;  // 0: our own process
        std::vector<Fd> fds;
        std::vector<Fd> taskFds;  // of task 4243 (none: the process has one task)
        // 0 says that both threads use one descriptor table, another value that they differ. With
        // 0 the thread's own folder is skipped, which the case of the sharing thread proves by
        // putting a writer there that must not be reported.
        int sameFiles;            // the answer for the main thread and task 4243
        const char* status;       // nullptr: none
        const char* maps;         // nullptr: none
        bool mapFiles;            // map_files leads to each mapping's file
        int writers;              // expected; the first of them:
        Kind kind;
        bool wholeDisk;
        int over39;
        bool unseen;  // the process is named as one that could not be looked into
        // Some scenes hold something of sdb instead. A ring that hides its registered files counts
        // against both disks, because either could be among them.
        int otherDisk = 0;  // writers of sdb
    };
    const Case cases[] = {
        {"the disk's SCSI generic node, open only for reading", 4242, {{"<dev>/sg0", kRead}}, {}, 1, kNoRawIo, nullptr,
         false, 1, Kind::ScsiGeneric, true, 1, false},
        {"the disk's bsg node", 4242, {{"<dev>/bsg/0:0:0:0", kWrite}}, {}, 1, nullptr, nullptr, false, 1,
         Kind::ScsiGeneric, true, 1, false},
        {"another disk's SCSI generic node", 4242, {{"<dev>/sg1", kWrite}}, {}, 1, nullptr, nullptr, false, 0,
         Kind::ScsiGeneric, false, 0, false, 1},
        {"other character devices", 4242, {{"<dev>/null", kWrite}, {"<dev>/tty", kWrite}}, {}, 1, nullptr, nullptr,
         false, 0, Kind::ScsiGeneric, false, 0, false},
        {"a reader that holds CAP_SYS_RAWIO", 4242, {{"<dev>/sda", kRead}}, {}, 1, kRawIo, nullptr, false, 1,
         Kind::RawIo, true, 1, false},
        {"a reader that may take CAP_SYS_RAWIO up again", 4242, {{"<dev>/sda", kRead}}, {}, 1, kRawIoPermitted,
         nullptr, false, 1, Kind::RawIo, true, 1, false},
        {"a reader without CAP_SYS_RAWIO", 4242, {{"<dev>/sda", kRead}}, {}, 1, kNoRawIo, nullptr, false, 0,
         Kind::RawIo, false, 0, false},
        {"a reader of a partition outside the sector with CAP_SYS_RAWIO (SG_IO reaches the whole disk)", 4242,
         {{"<dev>/sda1", kRead}}, {}, 1, kRawIo, nullptr, false, 1, Kind::RawIo, true, 1, false},
        {"a writer of a partition outside the sector with CAP_SYS_RAWIO", 4242, {{"<dev>/sda1", kWrite}}, {}, 1,
         kRawIo, nullptr, false, 1, Kind::OpenForWriting, true, 1, false},
        {"a ring with the disk registered, by the node's name", 4242,
         {{"anon_inode:[io_uring]", "SqThread:\t-1\nUserFiles:\t2\n    0: sda\n    1: <none>\nUserBufs:\t0\n"}}, {},
         1, kNoRawIo, nullptr, false, 1, Kind::IoUring, true, 1, false},
        {"a ring with a partition over the sector, by its path", 4242,
         {{"anon_inode:[io_uring]", "UserFiles:\t1\n    0: <dev>/sda2\nUserBufs:\t0\nPollList:\n"}}, {}, 1, kNoRawIo,
         nullptr, false, 1, Kind::IoUring, false, 1, false},
        {"a ring with files that are no disk", 4242,
         {{"anon_inode:[io_uring]", "UserFiles:\t2\n    0: data.db\n    1: <dev>/sdb\nUserBufs:\t0\n"}}, {}, 1,
         nullptr, nullptr, false, 0, Kind::IoUring, false, 0, false, 1},
        {"a ring whose files the kernel leaves out (its lock was taken)", 4242,
         {{"anon_inode:[io_uring]", "UserFiles:\t3\nUserBufs:\t0\n"}}, {}, 1, nullptr, nullptr, false, 1,
         Kind::IoUring, true, 1, false, 1},
        {"a later kernel's ring, which lists only the slots that hold a file", 4242,
         {{"anon_inode:[io_uring]", "UserFiles:\t4\n    2: <dev>/sda\nUserBufs:\t0\n"}}, {}, 1, kNoRawIo, nullptr,
         false, 1, Kind::IoUring, true, 1, false},
        {"a ring without registered files, and an eventfd", 4242,
         {{"anon_inode:[io_uring]", "UserFiles:\t0\nUserBufs:\t0\n"}, {"anon_inode:[eventfd]", "eventfd-count: 0\n"}},
         {}, 1, nullptr, nullptr, false, 0, Kind::IoUring, false, 0, false},
        {"a shared writable mapping of the disk", 4242, {}, {}, 1, nullptr,
         "55d0c0000000-55d0c0001000 r-xp 00000000 fd:01 77 /usr/bin/qemu\n"
         "7f0000000000-7f0000002000 rw-s 00000000 00:05 100 /dev/sda\n",
         true, 1, Kind::SharedMapping, true, 1, false},
        {"a shared writable mapping by its path where map_files is refused", 4242, {}, {}, 1, nullptr,
         "7f0000000000-7f0000002000 rw-s 00000000 00:05 102 <dev>/sda2\n", false, 1, Kind::SharedMapping, false, 1,
         false},
        {"a mapping whose path leads to another file now", 4242, {}, {}, 1, nullptr,
         "7f0000000000-7f0000002000 rw-s 00000000 00:05 999 <dev>/sda (deleted)\n", false, 0, Kind::SharedMapping,
         false, 0, false},
        {"private and read-only mappings of the disk", 4242, {}, {}, 1, nullptr,
         "7f0000000000-7f0000002000 rw-p 00000000 00:05 100 /dev/sda\n"
         "7f0000002000-7f0000004000 r--s 00000000 00:05 100 /dev/sda\n",
         true, 0, Kind::SharedMapping, false, 0, false},
        {"a writer thread after its main thread exited", 4242, {}, {{"<dev>/sda", kWrite}}, 1, nullptr, nullptr,
         false, 1, Kind::OpenForWriting, true, 1, false},
        {"a thread that unshared its descriptors", 4242, {{"socket:[1]", kWrite}}, {{"<dev>/sda2", kWrite}}, 1,
         nullptr, nullptr, false, 1, Kind::OpenForWriting, false, 1, false},
        {"a thread sharing the main thread's table is not looked into again", 4242, {{"socket:[1]", kWrite}},
         {{"<dev>/sda", kWrite}}, 0, nullptr, nullptr, false, 0, Kind::OpenForWriting, false, 0, false},
        {"our own process and its threads, every kind", 0,
         {{"<dev>/sg0", kWrite}, {"<dev>/sda", kRead}, {"anon_inode:[io_uring]", "UserFiles:\t1\n    0: sda\n"}},
         {{"<dev>/sda", kWrite}}, 1, kRawIo, "7f0000000000-7f0000002000 rw-s 00000000 00:05 100 /dev/sda\n", true, 0,
         Kind::OpenForWriting, false, 0, false},
        {"a process the kernel lets us not look into", 4242, {{"refused", kWrite}, {"<dev>/sda", kWrite}}, {}, 1,
         nullptr, nullptr, false, 0, Kind::OpenForWriting, false, 0, true},
        {"a kernel thread the kernel lets us not look into", 4242, {{"refused", kWrite}}, {}, 1, nullptr, nullptr,
         false, 0, Kind::OpenForWriting, false, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::LinuxDriveRoots roots = FakeTree({"sda", "sdb"});
        fs::remove_all(roots.proc);
        scratch_.Mkdir("proc");
        // The same layout as in the test before: sda2, sectors 34 to 2047, covers sector 39 and
        // sda1 does not.
        for (const auto& [p, start, size] : {std::tuple<int, int, int>{1, 2048, 2048}, {2, 34, 2014}}) {
            const std::string dir = "sys/block/sda/sda" + std::to_string(p);
            scratch_.Write(dir + "/partition", std::to_string(p) + "\n");
            scratch_.Write(dir + "/dev", "8:" + std::to_string(p) + "\n");
            scratch_.Write(dir + "/start", std::to_string(start) + "\n");
            scratch_.Write(dir + "/size", std::to_string(size) + "\n");
        }
        scratch_.Write("sys/block/sda/device/scsi_generic/sg0/dev", "21:0\n");
        scratch_.Write("sys/block/sda/device/bsg/0:0:0:0/dev", "250:0\n");
        scratch_.Write("sys/block/sdb/device/scsi_generic/sg1/dev", "21:1\n");
        // Major 250 appears in both sections, as "bsg" among the character devices and as another
        // driver among the block devices. The two number spaces are separate, so only the first
        // section may be used to recognise a bsg node.
        scratch_.Write("proc/devices", "Character devices:\n  1 mem\n  4 tty\n 21 sg\n250 bsg\n\nBlock devices:\n"
                                       "  8 sd\n250 bsgblock\n");
        roots.self = 777;
        const std::string pid = std::to_string(c.pid != 0 ? c.pid : 777);
        const std::string dev = roots.dev;
        auto underDev = [&dev](std::string text) {
            // The search may start from the front each time, because the inserted path does not
            // contain "<dev>" and so each round removes one.
            for (size_t at = text.find("<dev>"); at != std::string::npos; at = text.find("<dev>"))
                text.replace(at, 5, dev);
            return text;
        };
        scratch_.Write("proc/" + pid + "/comm", "qemu-system-x86\n");
        // The scene depends on the text of the case's name: renaming that case without "kernel
        // thread" would turn it into an ordinary process.
        const bool kernelThread = std::string(c.name).find("kernel thread") != std::string::npos;
        // The ninth field holds the task flags. 2129984 is 0x208040 and contains 0x200000, the
        // kernel's mark for its own threads; 4194560 is 0x400100 and does not. A kernel thread
        // that cannot be looked into is not worth a warning, a program is.
        scratch_.Write("proc/" + pid + "/stat", "4242 (qemu-system-x86) S 1 4242 4242 0 -1 "
                                                    + std::string(kernelThread ? "2129984" : "4194560") + " 0 0\n");
        // Builds one descriptor table, the links in fd and the matching fdinfo files, numbered
        // from 3. It serves the process folder and the folder of task 4243 alike, as both have the
        // same layout in /proc.
        auto table = [&](const std::string& task, const std::vector<Fd>& fds) {
            scratch_.Mkdir(task + "/fd");
            int fd = 3;
            for (const Fd& d : fds) {
                scratch_.Link(underDev(d.link), task + "/fd/" + std::to_string(fd));
                if (d.fdinfo != nullptr)
                    scratch_.Write(task + "/fdinfo/" + std::to_string(fd), underDev(d.fdinfo));
                ++fd;
            }
        };
        table("proc/" + pid, c.fds);
        scratch_.Mkdir("proc/" + pid + "/task/" + pid);
        if (!c.taskFds.empty())
            table("proc/" + pid + "/task/4243", c.taskFds);
        if (c.status != nullptr)
            scratch_.Write("proc/" + pid + "/status", c.status);
        if (c.maps != nullptr) {
            const std::string maps = underDev(c.maps);
            scratch_.Write("proc/" + pid + "/maps", maps);
            std::istringstream lines(maps);
            // Runs only when the case allows map_files. Each mapping gets a link named after its
            // address range. The maps text says "/dev/sda" while the link leads to the fake node,
            // so the disk can be found there only through map_files and not by the path in the
            // text.
            for (std::string line; c.mapFiles && std::getline(lines, line);) {
                std::istringstream fields(line);
                std::string range, perms, offset, device, inode, file;
                fields >> range >> perms >> offset >> device >> inode >> file;
                scratch_.Link(file == "/dev/sda" ? dev + "/sda" : file, "proc/" + pid + "/map_files/" + range);
            }
        }
        // The nodes of the fake tree: what stat of a link's target or a path gives.
        struct Node {
            std::string path;
            mode_t type;
            dev_t device;
            ino_t inode;
        };
        const std::vector<Node> nodes = {
            {dev + "/sda", S_IFBLK, makedev(8, 0), 100},       {dev + "/sda1", S_IFBLK, makedev(8, 1), 101},
            {dev + "/sda2", S_IFBLK, makedev(8, 2), 102},      {dev + "/sdb", S_IFBLK, makedev(8, 16), 116},
            {dev + "/sg0", S_IFCHR, makedev(21, 0), 200},      {dev + "/sg1", S_IFCHR, makedev(21, 1), 201},
            {dev + "/bsg/0:0:0:0", S_IFCHR, makedev(250, 0), 300}, {dev + "/null", S_IFCHR, makedev(1, 3), 3},
            {dev + "/tty", S_IFCHR, makedev(5, 0), 5},        {"anon_inode:[io_uring]", 0, 0, 1},
            {"anon_inode:[eventfd]", 0, 0, 2},
        };
        // One answer for both kinds of stat below. "refused" stands for a process that may not be
        // inspected. After that first refusal the rest of the process is not read: its case lists
        // a writer of sda as the next descriptor and still expects no writer.
        auto statOf = [nodes](const std::string& target, struct stat* st) {
            *st = {};
            if (target == "refused") {
                errno = EACCES;
                return -1;
            }
            st->st_mode = S_IFSOCK;
            for (const Node& n : nodes) {
                if (n.path == target) {
                    st->st_mode = n.type | 0600;
                    st->st_rdev = n.device;
                    // Device 0:5 and the inode numbers match the "00:05 100" and "00:05 102"
                    // fields of the maps lines. That lets a path be checked against the mapping:
                    // the case with inode 999 names sda, whose node has inode 100, so the path now
                    // leads to a different file and is not counted.
                    st->st_dev = makedev(0, 5);
                    st->st_ino = n.inode;
                }
            }
            return 0;
        };
        roots.openedFile = [statOf](int folder, const char* name, struct stat* st) {
            char target[512] = {};
            if (::readlinkat(folder, name, target, sizeof(target) - 1) <= 0)
                return -1;
            return statOf(target, st);
        };
        // A stat by path, unlike the one through a link, can find nothing: a path that is not
        // among the nodes fails with ENOENT instead of passing as a socket.
        roots.pathStat = [statOf, nodes](const std::string& path, struct stat* st) {
            const bool known = std::any_of(nodes.begin(), nodes.end(), [&](const Node& n) { return n.path == path; });
            if (!known) {
                errno = ENOENT;
                return -1;
            }
            return statOf(path, st);
        };
        const int sameFiles = c.sameFiles;
        // The order of the two threads is left open, so the smaller and the larger number are
        // checked. In a process with one task there is nothing to compare.
        roots.sameFiles = [sameFiles](pid_t a, pid_t b) {
            EXPECT_EQ(std::min(a, b), 4242);
            EXPECT_EQ(std::max(a, b), 4243);
            return sameFiles;
        };
        // For our own process the comparison itself would already be a mistake, so being called at
        // all fails the test.
        if (c.pid == 0)
            roots.sameFiles = [](pid_t, pid_t) {
                ADD_FAILURE() << "our own process is looked into";
                return 1;
            };
        const platform::DiskUse use = platform::FindLinuxDiskUse(roots, "sda", false);
        EXPECT_FALSE(use.Held());
        ASSERT_EQ(static_cast<int>(use.writers.size()), c.writers);
        EXPECT_EQ(static_cast<int>(use.WritersOver(39).size()), c.over39);
        if (c.writers == 1) {
            const platform::DiskWriter& w = use.writers[0];
            EXPECT_EQ(w.pid, 4242);
            EXPECT_EQ(w.program, "qemu-system-x86");
            EXPECT_EQ(w.kind, c.kind);
            EXPECT_EQ(w.wholeDisk, c.wholeDisk);
            if (c.kind == Kind::ScsiGeneric) {
                EXPECT_TRUE(w.node == dev + "/sg0" || w.node == dev + "/bsg/0:0:0:0") << w.node;
            }
        }
        EXPECT_EQ(use.writersUnseen.find("the kernel let it not look into the descriptors of qemu-system-x86 (process "
                                         "4242)")
                      != std::string::npos,
                  c.unseen)
            << use.writersUnseen;
        // The other disk has only its own.
        EXPECT_EQ(static_cast<int>(platform::FindLinuxDiskUse(roots, "sdb", false).writers.size()), c.otherDisk);
    }
}

// A manager that is not root is refused every other user's process: the first few are named,
// the rest counted, and no more is read of them.
TEST_F(LinuxDriveTest, ProcessesThatCannotBeLookedIntoAreNamedAndCounted)
{
    platform::LinuxDriveRoots roots = FakeTree({"sda"});
    fs::remove_all(roots.proc);
    roots.self = 777;
    // An effective set of zero makes this process one without special rights, which has to appear
    // in the message beside the names of the others.
    scratch_.Write("proc/777/status", "CapEff:\t0000000000000000\nNSpid:\t777\n");
    for (int pid = 101; pid <= 105; ++pid) {
        const std::string folder = "proc/" + std::to_string(pid);
        scratch_.Write(folder + "/comm", "worker" + std::to_string(pid) + "\n");
        scratch_.Write(folder + "/stat", std::to_string(pid) + " (worker) S 1 1 1 0 -1 4194560 0\n");
        // Two links per process and a counter in the hook: five stats for ten descriptors prove
        // that the first refusal ends the look into that process.
        scratch_.Link("refused", folder + "/fd/3");
        scratch_.Link("refused", folder + "/fd/4");
    }
    int stats = 0;
    roots.openedFile = [&stats](int, const char*, struct stat*) {
        ++stats;
        errno = EACCES;
        return -1;
    };
    const platform::DiskUse use = platform::FindLinuxDiskUse(roots, "sda", false);
    EXPECT_TRUE(use.writers.empty());
    EXPECT_EQ(stats, 5);  // one refused stat a process
    EXPECT_NE(use.writersUnseen.find("it is not root"), std::string::npos) << use.writersUnseen;
    const size_t named = use.writersUnseen.find("the kernel let it not look into the descriptors of worker");
    ASSERT_NE(named, std::string::npos) << use.writersUnseen;
    // Five processes were refused and two are left to the count, so three are named. The search
    // starts at the first name, which shows that the count follows the names.
    EXPECT_NE(use.writersUnseen.find(" and 2 more processes", named), std::string::npos) << use.writersUnseen;
}

// What this process cannot see of the others, from its own status and uid_map.
TEST_F(LinuxDriveTest, SaysWhatTheLookForWritersCannotSee)
{
    const char* const kRoot = "CapEff:\t000001ffffffffff\nNSpid:\t777\n";
    // The three numbers are the first id inside, the first id outside and the length of the range.
    // This line maps every id to itself, as in the host's user namespace; the later case with
    // 100000 in the middle is a namespace of its own.
    const char* const kIdentity = "         0          0 4294967295\n";
    struct Case {
        const char* name;
        const char* status;  // nullptr: none
        const char* uidMap;  // nullptr: none
        const char* says;    // "": nothing
        const char* pidNamespace = nullptr;  // what its ns/pid leads to; nullptr: none
        const char* firstNamespace = nullptr;  // what the table's first process's leads to
    };
    const char* const kHostNamespace = "pid:[4026531836]";
    const char* const kOtherNamespace = "pid:[4026532871]";
    // 0x80000 is capability 19, CAP_SYS_PTRACE, and 0x2 is capability 1, CAP_DAC_OVERRIDE. The
    // first alone still counts as "not root"; the two together are enough. Two numbers on the
    // NSpid line mean that the process is counted in a nested PID namespace as well.
    const Case cases[] = {
        {"root in the host's namespaces", kRoot, kIdentity, "", kHostNamespace, kHostNamespace},
        // Its own /proc counts from its own namespace: NSpid names one number only.
        {"a PID namespace of its own with its own /proc", kRoot, kIdentity, "PID namespace of its own",
         kOtherNamespace, kOtherNamespace},
        {"the host's /proc, whose first process is in another namespace", kRoot, kIdentity,
         "PID namespace of its own", kHostNamespace, kOtherNamespace},
        {"root without a uid_map to read", kRoot, nullptr, ""},
        {"not root", "CapEff:\t0000000000000000\nNSpid:\t777\n", kIdentity, "it is not root"},
        {"CAP_SYS_PTRACE without the right to read other users' folders", "CapEff:\t0000000000080000\nNSpid:\t777\n",
         kIdentity, "it is not root"},
        {"CAP_SYS_PTRACE and CAP_DAC_OVERRIDE", "CapEff:\t0000000000080002\nNSpid:\t777\n", kIdentity, ""},
        {"a PID namespace of its own", "CapEff:\t000001ffffffffff\nNSpid:\t4242\t7\n", kIdentity,
         "PID namespace of its own"},
        {"a user namespace of its own", kRoot, "         0     100000      65536\n", "user namespace of its own"},
        {"no status", nullptr, kIdentity, "cannot be read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::LinuxDriveRoots roots = FakeTree({"sda"});
        fs::remove_all(roots.proc);
        scratch_.Mkdir("proc/777");
        roots.self = 777;
        if (c.status != nullptr)
            scratch_.Write("proc/777/status", c.status);
        if (c.uidMap != nullptr)
            scratch_.Write("proc/777/uid_map", c.uidMap);
        if (c.pidNamespace != nullptr)
            scratch_.Link(c.pidNamespace, "proc/777/ns/pid");
        if (c.firstNamespace != nullptr)
            scratch_.Link(c.firstNamespace, "proc/1/ns/pid");
        const std::string says = platform::UnseenWriterProcesses(roots);
        // The empty case needs an exact comparison, because find("") succeeds in any text and
        // would let an unexpected message pass.
        if (std::string(c.says).empty())
            EXPECT_EQ(says, "");
        else
            EXPECT_NE(says.find(c.says), std::string::npos) << says;
        // The same sentence has to reach the caller through the result of the full lookup, so that
        // an empty list of writers is not taken for proof that there are none.
        EXPECT_EQ(platform::FindLinuxDiskUse(roots, "sda", false).writersUnseen, says);
    }
}

// Its own process is the one the /proc it reads names `self`, counted in that /proc's namespace:
// in a PID namespace of its own with the host's /proc, getpid() is another process's number there
// (1, the host's init), which is looked into like any other, and its own is not taken for
// another program; a /proc it is not in at all is said.
TEST_F(LinuxDriveTest, ItsOwnProcessIsTheOneItsProcNamesSelf)
{
    platform::LinuxDriveRoots roots = FakeTree({"sda"});
    fs::remove_all(roots.proc);
    // Both processes hold the disk open for writing and differ in number and name, so the count of
    // writers tells which of them was taken for our own.
    for (const char* pid : {"1", "4242"}) {
        const std::string folder = std::string("proc/") + pid;
        scratch_.Write(folder + "/comm", pid == std::string("1") ? "init\n" : "quillon\n");
        scratch_.Write(folder + "/status", "CapEff:\t000001ffffffffff\nNSpid:\t" + std::string(pid) + "\t1\n");
        scratch_.Link(roots.dev + "/sda", folder + "/fd/3");
        scratch_.Write(folder + "/fdinfo/3", "pos:\t0\nflags:\t02\nmnt_id:\t29\n");
    }
    const std::string dev = roots.dev;
    roots.openedFile = [dev](int folder, const char* name, struct stat* st) {
        char target[512] = {};
        if (::readlinkat(folder, name, target, sizeof(target) - 1) <= 0)
            return -1;
        *st = {};
        st->st_mode = dev + "/sda" == target ? S_IFBLK | 0660 : S_IFSOCK;
        st->st_rdev = makedev(8, 0);
        return 0;
    };
    // roots.self is not set in this test, so the process is identified by this link: 4242 is left
    // out and process 1 is reported.
    scratch_.Link("4242", "proc/self");
    const platform::DiskUse use = platform::FindLinuxDiskUse(roots, "sda", false);
    ASSERT_EQ(use.writers.size(), 1u);
    EXPECT_EQ(use.writers[0].pid, 1);
    EXPECT_EQ(use.writers[0].program, "init");
    EXPECT_NE(use.writersUnseen.find("PID namespace of its own"), std::string::npos) << use.writersUnseen;

    // Without the link neither entry can be recognised as our own. Both are then reported as
    // writers, and the result says why.
    fs::remove(scratch_.path() + "/proc/self");
    const platform::DiskUse elsewhere = platform::FindLinuxDiskUse(roots, "sda", false);
    EXPECT_EQ(elsewhere.writers.size(), 2u);
    EXPECT_NE(elsewhere.writersUnseen.find("its own process is not in the process table it reads"), std::string::npos)
        << elsewhere.writersUnseen;
}

// The handles' questions share one look through /proc: a question before an operation's first
// write takes a look younger than kWriterLookReuseMs, one after writes a look taken after the
// last of them; every disk asked in between is served by it.
TEST_F(LinuxDriveTest, QuestionsOfHandlesShareTheLookForWriters)
{
    // Time stands still unless the test advances it, so the age of a look is exact and does not
    // depend on how fast the machine is.
    platform::ScopedVirtualTime time;
    const platform::LinuxDriveRoots roots = FakeTree({"sda", "sdb"});
    // The counter is not reset by the fixture, so the test compares with its value at the start
    // instead of expecting absolute numbers.
    const uint64_t first = platform::SharedWriterLooks();
    auto ask = [&roots](const char* disk, bool afterWrites) {
        (void)platform::SharedLinuxDiskUse(roots, disk, false, afterWrites);
        return platform::SharedWriterLooks();
    };
    EXPECT_EQ(ask("sda", false), first + 1);
    EXPECT_EQ(ask("sdb", false), first + 1);  // another disk, the same look
    EXPECT_EQ(ask("sda", true), first + 1);   // nothing written since it was taken
    // Marks the existing look as older than the latest write. The next two questions show the
    // effect: the one before a write may still use it, the one after writes may not.
    platform::NoteSectorWritten();
    EXPECT_EQ(ask("sda", false), first + 1);  // before a write: young enough
    EXPECT_EQ(ask("sda", true), first + 2);   // after a write: looked at anew
    EXPECT_EQ(ask("sdb", true), first + 2);   // and that look serves the other disks
    // One millisecond short of the limit the look is still reused; at exactly kWriterLookReuseMs
    // it is too old. The limit itself is thus outside the range.
    time.time().Advance(platform::kWriterLookReuseMs - 1);
    EXPECT_EQ(ask("sdb", false), first + 2);
    time.time().Advance(1);
    EXPECT_EQ(ask("sdb", false), first + 3);
    // FindLinuxDiskUse itself always looks, and leaves the shared look alone.
    (void)platform::FindLinuxDiskUse(roots, "sda", false);
    EXPECT_EQ(ask("sda", false), first + 3);
}

TEST_F(LinuxDriveTest, AKernelPartitionOfUnknownPlaceLeavesNoRoomOnAHeldDisk)
{
    // sda1 has a start but no size, and sda2 has neither. As long as the extent of a partition is
    // unknown, no sector can be shown to lie outside it, so a mount of sda1 alone makes the whole
    // disk count as held.
    const platform::LinuxDriveRoots roots = FakeTree({"sda"});
    scratch_.Write("sys/block/sda/sda1/partition", "1\n");
    scratch_.Write("sys/block/sda/sda1/dev", "8:1\n");
    scratch_.Write("sys/block/sda/sda1/start", "2048\n");
    scratch_.Write("sys/block/sda/sda2/partition", "2\n");
    scratch_.Write("sys/block/sda/sda2/dev", "8:2\n");
    scratch_.Write("mountinfo", "36 25 8:1 / /data rw - ext4 " + roots.dev + "/sda1 rw\n");
    platform::DiskUse use = platform::FindLinuxDiskUse(roots, "sda", true);
    EXPECT_TRUE(use.mounted);
    EXPECT_TRUE(use.wholeDisk);
    // A disk nothing holds has nothing to be left alone for.
    scratch_.Write("mountinfo", "");
    use = platform::FindLinuxDiskUse(roots, "sda", false);
    EXPECT_FALSE(use.Held());
    EXPECT_FALSE(use.wholeDisk);
}

TEST_F(LinuxDriveTest, AnOpenHoldsTheDisksLockAndItsExclusiveOpenUntilClosed)
{
    const platform::LinuxDriveRoots roots = FakeTree({"sda"});
    FakeBlockDevice(makedev(8, 0), 512);
    platform::LinuxDriveProvider provider(roots, &kCountingOps);
    OpenError error = OpenError::None;
    {
        std::unique_ptr<platform::Drive> drive = provider.Open(0, error);
        ASSERT_NE(drive, nullptr) << provider.LastErrorMessage();
        EXPECT_EQ(g_calls.flock, 1);
        // An open that only reads never claims the disk; the question before a write does.
        EXPECT_EQ(g_calls.exclusiveOpens, 0);
        // Asked twice on purpose: the first question makes the exclusive open and the second
        // reuses it, so the counter below stays at 1.
        EXPECT_FALSE(drive->SystemUse().Held());
        EXPECT_FALSE(drive->SystemUse().Held());
        EXPECT_EQ(g_calls.exclusiveOpens, 1);
        // The I/O descriptor, the lock's and the exclusive one stay open with the handle.
        EXPECT_EQ(g_calls.open - g_calls.close, 3);
    }
    EXPECT_EQ(g_calls.close, g_calls.open);

    // A loop device over the disk claims nothing, so the exclusive open is had: the kernel's
    // view is asked all the same.
    scratch_.Write("sys/block/loop0/dev", "7:0\n");
    scratch_.Write("sys/block/loop0/loop/backing_file", roots.dev + "/sda\n");
    {
        std::unique_ptr<platform::Drive> drive = provider.Open(0, error);
        ASSERT_NE(drive, nullptr) << provider.LastErrorMessage();
        EXPECT_TRUE(drive->SystemUse().loop);
        EXPECT_TRUE(drive->SystemUse().wholeDisk);
        // The counter runs on from the first handle, so 2 means one claim for this handle over its
        // two questions.
        EXPECT_EQ(g_calls.exclusiveOpens, 2);
    }
    fs::remove_all(roots.sysfs + "/block/loop0");

    // The exclusive open refused (EBUSY): what holds the disk is looked up and kept with the handle.
    scratch_.Write("sys/block/sda/sda1/partition", "1\n");
    scratch_.Write("sys/block/sda/sda1/dev", "8:1\n");
    scratch_.Write("sys/block/sda/sda1/start", "2048\n");
    // With a start and a size for sda1, the extent of the mounted partition is known, and so
    // wholeDisk can be false below.
    scratch_.Write("sys/block/sda/sda1/size", "4096\n");
    scratch_.Write("mountinfo", "36 25 8:1 / /home rw - ext4 /dev/sda1 rw\n");
    const std::string backing = backing_;
    // Refuses just the exclusive claim, as the kernel does for a disk with a mounted partition.
    // The opens for the lock and the I/O still succeed, so the handle exists and can report who
    // holds the disk.
    g_openHook = [backing](const char*, int flags) {
        if ((flags & O_EXCL) != 0) {
            errno = EBUSY;
            return -1;
        }
        return ::open(backing.c_str(), flags);
    };
    std::unique_ptr<platform::Drive> drive = provider.Open(0, error);
    ASSERT_NE(drive, nullptr) << provider.LastErrorMessage();
    EXPECT_TRUE(drive->SystemUse().mounted);
    EXPECT_FALSE(drive->SystemUse().wholeDisk);
    drive.reset();
    // CountingOpen also counts refused attempts, and those have no descriptor to close. A refused
    // claim is tried again at the next question, so the two questions above make up the difference
    // of 2.
    EXPECT_EQ(g_calls.close, g_calls.open - 2);  // every descriptor but the refused ones (one a question)
}

TEST_F(LinuxDriveTest, TwoHandlesOfOneDiskExcludeEachOther)
{
    const platform::LinuxDriveRoots roots = FakeTree({"sda"});
    FakeBlockDevice(makedev(8, 0), 512);
    // The wait for the lock runs on virtual time, so the test can measure it without really
    // sleeping.
    platform::ScopedVirtualTime time;
    // Two providers are two processes: their flocks on the node exclude each other.
    platform::LinuxDriveProvider first(roots, &kCountingOps);
    platform::LinuxDriveProvider second(roots, &kCountingOps);
    OpenError error = OpenError::None;
    std::unique_ptr<platform::Drive> held = first.Open(0, error);
    ASSERT_NE(held, nullptr) << first.LastErrorMessage();
    EXPECT_EQ(second.Open(0, error), nullptr);
    EXPECT_EQ(error, OpenError::InUse);
    EXPECT_NE(second.LastErrorMessage().find("another program holds the disk"), std::string::npos)
        << second.LastErrorMessage();
    // The second provider has to wait the full time before it gives up, and may go over it by less
    // than two polling steps.
    EXPECT_GE(time.time().SleptMs(), platform::kDiskLockWaitMs);
    EXPECT_LT(time.time().SleptMs(), platform::kDiskLockWaitMs + 2 * platform::kDiskLockPollMs);

    // In one process: the same thread shares its lock, another thread waits and is refused.
    EXPECT_NE(first.Open(0, error), nullptr);
    // Starts as true, so the check after the join fails unless the thread has really stored a
    // refusal.
    bool opened = true;
    std::thread other([&] {
        OpenError otherError = OpenError::None;
        opened = first.Open(0, otherError) != nullptr;
        EXPECT_EQ(otherError, OpenError::InUse);
    });
    // The join comes before `opened` is read, which both waits for the result and keeps the two
    // threads from using the variable at the same time.
    other.join();
    EXPECT_FALSE(opened);

    // Releasing the last handle gives the lock up, and the provider that was refused at first can
    // now open the disk.
    held.reset();
    EXPECT_NE(second.Open(0, error), nullptr) << second.LastErrorMessage();
}
