// The scanning and the other programs of disk_fresh_rig.sh, run as root inside the disk rig's
// guest. Never run `scan` on a machine whose disks hold data: it scans every /dev/sd* it finds.
//
//   disk_fresh_rig scan ROUNDS          ROUNDS full scans, each followed by a forced rescan; then
//                                       "scan K: T s, L looks of about M ms (P % of it)" for each,
//                                       "scanner writes: sda=N ..." (the writes the scans made to
//                                       each disk) and, for each disk left alone for the run
//                                       because another program wrote it during an exchange,
//                                       "left alone for the run: sdX after N" (its writes then)
//   disk_fresh_rig crowd STOP COUNT     COUNT idle processes until the file STOP exists (STOP.crowd
//                                       says how many were started)
//   disk_fresh_rig dd STOP PATH LBA     until the file STOP exists, every 100 to 300 ms: PATH
//                                       opened (O_RDWR | O_DIRECT), LBA read back (was the last
//                                       numbered sector still there?), the next one written, PATH
//                                       closed, as dd does; then "W O" (writes, and how often the
//                                       sector held something else before the next write)
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/linux_drive.h"
#include "transport/discovery.h"
#include "transport/disk_use.h"

namespace {

std::mutex g_lock;
std::map<std::string, uint64_t> g_writes;
std::map<std::string, uint64_t> g_leftAt;
std::map<std::string, int> g_leftInScan;  // the scan (from 1) in which each disk was left alone
int g_scan = 0;

std::string DiskOfDescriptor(int fd)
{
    char target[256] = {};
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    if (::readlink(link.c_str(), target, sizeof(target) - 1) <= 0)
        return std::string();
    const std::string path = target;
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

ssize_t CountedPwrite(int fd, const void* buffer, size_t length, off_t offset)
{
    const ssize_t done = ::pwrite(fd, buffer, length, offset);
    std::lock_guard<std::mutex> guard(g_lock);
    ++g_writes[DiskOfDescriptor(fd)];
    return done;
}

int Scan(int rounds)
{
    platform::FileOps ops = platform::SystemFileOps();
    ops.pwrite = CountedPwrite;
    static const platform::FileOps counted = ops;
    platform::SetDriveProvider(std::make_shared<platform::LinuxDriveProvider>(platform::LinuxDriveRoots(), &counted));
    const std::vector<std::string> disks = platform::ListLinuxDisks("/sys");
    SetLeftAloneReport([&disks](const LeftAloneDisk& disk) {
        if (disk.reason != "written by another program during an exchange" || disk.drive < 0
            || static_cast<size_t>(disk.drive) >= disks.size())
            return;
        std::lock_guard<std::mutex> guard(g_lock);
        const std::string& name = disks[static_cast<size_t>(disk.drive)];
        if (g_leftAt.count(name) == 0) {
            g_leftAt[name] = g_writes[name];
            g_leftInScan[name] = g_scan;
        }
    });
    std::vector<std::pair<double, uint64_t>> scans;  // each scan's time and looks
    for (int scan = 0; scan < 2 * rounds; ++scan) {
        const auto start = std::chrono::steady_clock::now();
        const uint64_t looks = platform::SharedWriterLooks();
        {
            std::lock_guard<std::mutex> guard(g_lock);
            g_scan = scan + 1;
        }
        (void)SetForceRescan(1);
        (void)EnumerateControllers(nullptr);
        scans.emplace_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                           platform::SharedWriterLooks() - looks);
    }
    // What one look costs now (the crowd still runs): each of the scans' looks cost about as much.
    const auto lookStart = std::chrono::steady_clock::now();
    (void)platform::FindLinuxDiskUse(platform::LinuxDriveRoots(), disks.empty() ? "sda" : disks[0], false);
    const double look = std::chrono::duration<double>(std::chrono::steady_clock::now() - lookStart).count();
    for (size_t i = 0; i < scans.size(); ++i)
        std::printf("scan %zu: %.2f s, %llu looks of about %.0f ms (%.0f %% of it)\n", i + 1, scans[i].first,
                    static_cast<unsigned long long>(scans[i].second), look * 1000.0,
                    scans[i].first > 0 ? 100.0 * static_cast<double>(scans[i].second) * look / scans[i].first : 0.0);
    std::lock_guard<std::mutex> guard(g_lock);
    std::string line = "scanner writes:";
    for (const std::string& disk : disks)
        line += " " + disk + "=" + std::to_string(g_writes[disk]);
    std::printf("%s\n", line.c_str());
    for (const auto& [disk, writes] : g_leftAt)
        std::printf("left alone for the run: %s after %llu in scan %d\n", disk.c_str(),
                    static_cast<unsigned long long>(writes), g_leftInScan[disk]);
    return 0;
}

int Crowd(const std::string& stop, int count)
{
    std::vector<pid_t> children;
    for (int i = 0; i < count; ++i) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            // A small idle program of the guest's, as most processes of a machine are (a copy of
            // this one would carry a sanitizer's large maps into every look).
            ::execl("/bin/busybox", "busybox", "sleep", "86400", static_cast<char*>(nullptr));
            for (;;)
                ::pause();
        }
        if (pid > 0)
            children.push_back(pid);
    }
    std::ofstream(stop + ".crowd") << children.size() << "\n";
    while (::access(stop.c_str(), F_OK) != 0)
        ::usleep(100000);
    for (const pid_t pid : children)
        ::kill(pid, SIGKILL);
    for (const pid_t pid : children)
        (void)::waitpid(pid, nullptr, 0);
    return 0;
}

int OpenWriteClose(const std::string& stop, const std::string& path, uint64_t lba)
{
    void* buffer = nullptr;
    if (::posix_memalign(&buffer, 4096, 1024) != 0)
        return 2;
    uint8_t* out = static_cast<uint8_t*>(buffer);
    uint8_t* in = out + 512;
    uint32_t n = 0;
    int overwritten = 0;
    std::srand(static_cast<unsigned>(::getpid()));
    while (::access(stop.c_str(), F_OK) != 0) {
        const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_DIRECT);
        if (fd < 0) {
            std::printf("cannot open %s\n", path.c_str());
            return 2;
        }
        if (n > 0 && (::pread(fd, in, 512, static_cast<off_t>(lba * 512)) != 512 || std::memcmp(in, out, 512) != 0))
            ++overwritten;
        std::memset(out, 0, 512);
        std::snprintf(reinterpret_cast<char*>(out), 512, "sector %u of a program that opens, writes and closes", ++n);
        (void)::pwrite(fd, out, 512, static_cast<off_t>(lba * 512));
        ::close(fd);
        std::ofstream(stop + ".dd") << n << "\n";
        ::usleep(static_cast<useconds_t>(100000 + std::rand() % 200000));
    }
    std::printf("%u %d\n", n, overwritten);
    std::free(buffer);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "scan" && argc == 3)
        return Scan(std::atoi(argv[2]));
    if (mode == "crowd" && argc == 4)
        return Crowd(argv[2], std::atoi(argv[3]));
    if (mode == "dd" && argc == 5)
        return OpenWriteClose(argv[2], argv[3], std::strtoull(argv[4], nullptr, 10));
    std::fprintf(stderr, "usage: disk_fresh_rig scan ROUNDS | crowd STOP COUNT | dd STOP PATH LBA\n");
    return 2;
}
