// Real-kernel check of the mailbox journal, run as root inside the disk rig's guest (see
// mailbox_journal_rig.sh): plain disks with real layouts, a full scan and a forced rescan killed
// by SIGKILL at random moments, then the next scan; no sector of the disks' first sectors may
// have changed. Then: every record is dropped only after its disk saw a cache flush (the flush
// counts of /sys/block/X/stat, read when the record's file goes), a kill right after a drop loses
// nothing, and two processes scanning the same disks at once, at several offsets, leave every
// sector as it was. Never run it on a machine whose disks hold data: it knocks every /dev/sd* it
// finds.
//
//   mailbox_journal_rig KILLS SEED [soak] the check (soak: more kills after drops and more
//                                         offsets of two scans at once)
//   mailbox_journal_rig measure [ROUNDS]  full scans with the journal's files and without them
//                                         (3 rounds of each unless told)
//
// Prints one line per check and "N passed, N failed"; exits 0 only when nothing failed.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/linux_drive.h"
#include "transport/transport.h"

namespace {

int g_passed = 0;
int g_failed = 0;

void Check(bool ok, const std::string& what)
{
    std::printf("%s %s\n", ok ? "PASS" : "FAIL", what.c_str());
    std::fflush(stdout);
    ++(ok ? g_passed : g_failed);
}

constexpr int kCheckedSectors = 4096;
constexpr const char* kJournalFolder = "/var/lib/quillon/mailbox-journal";

// One checksum per sector of the first kCheckedSectors sectors of every disk, read past the
// page cache.
std::vector<uint64_t> Checksums(const std::vector<std::string>& disks)
{
    std::vector<uint64_t> sums;
    void* buffer = nullptr;
    if (::posix_memalign(&buffer, 4096, 512 * 64) != 0)
        return sums;
    auto* bytes = static_cast<uint8_t*>(buffer);
    for (const std::string& disk : disks) {
        const int fd = ::open(("/dev/" + disk).c_str(), O_RDONLY | O_DIRECT | O_CLOEXEC);
        for (int lba = 0; lba < kCheckedSectors; lba += 64) {
            const bool ok = fd >= 0 && ::pread(fd, bytes, 512 * 64, static_cast<off_t>(lba) * 512) == 512 * 64;
            for (int s = 0; s < 64; ++s) {
                uint64_t hash = 14695981039346656037ull;
                for (int i = 0; i < 512; ++i) {
                    hash ^= ok ? bytes[s * 512 + i] : 0xFFu;
                    hash *= 1099511628211ull;
                }
                sums.push_back(hash);
            }
        }
        if (fd >= 0)
            ::close(fd);
    }
    std::free(buffer);
    return sums;
}

std::string Changed(const std::vector<std::string>& disks, const std::vector<uint64_t>& a, const std::vector<uint64_t>& b)
{
    std::string text;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        if (a[i] != b[i])
            text += " " + disks[i / kCheckedSectors] + " LBA " + std::to_string(i % kCheckedSectors);
    }
    return text;
}

int JournalRecords()
{
    int n = 0;
    if (DIR* dir = ::opendir(kJournalFolder)) {
        while (const dirent* entry = ::readdir(dir))
            n += std::strstr(entry->d_name, ".rec") != nullptr ? 1 : 0;
        ::closedir(dir);
    }
    return n;
}

// A journal that keeps nothing (every step succeeds): the scan as it was before the journal.
class NoJournal final : public MailboxJournalFiles {
public:
    bool Prepare(std::string*) override { return true; }
    bool List(std::vector<std::string>& names) override
    {
        names.clear();
        return true;
    }
    bool Read(const std::string&, std::vector<uint8_t>&, size_t) override { return false; }
    bool Write(const std::string&, const uint8_t*, size_t) override { return true; }
    bool Sync(const std::string&) override { return true; }
    bool Rename(const std::string&, const std::string&) override { return true; }
    bool Remove(const std::string&) override { return true; }
    bool SyncFolder() override { return true; }
    std::string Where() const override { return "(none)"; }
};

double ScanSeconds(bool rescanToo)
{
    const auto start = std::chrono::steady_clock::now();
    (void)EnumerateControllers(nullptr);
    if (rescanToo) {
        (void)SetForceRescan(1);
        (void)EnumerateControllers(nullptr);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Starts `scan` in a child process (a process of its own: a fresh module state).
template <typename Scan>
pid_t StartChild(Scan scan)
{
    std::fflush(stdout);
    const pid_t child = ::fork();
    if (child == 0) {
        // Its messages (what it wrote back) on the rig's console.
        platform::InstallLinuxDriveProvider();
        scan();
        std::fflush(stdout);
        std::fflush(stderr);
        ::_exit(0);
    }
    return child;
}

// Runs `scan` in a child process; kills it with SIGKILL after `killAfterMs` unless that is
// negative. True when the child ended by itself.
template <typename Scan>
bool InChild(int killAfterMs, Scan scan)
{
    const pid_t child = StartChild(scan);
    if (child < 0)
        return false;
    if (killAfterMs >= 0) {
        ::usleep(static_cast<useconds_t>(killAfterMs) * 1000u);
        ::kill(child, SIGKILL);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status);
}

// The cache flushes the disks completed so far (the 16th field of /sys/block/X/stat), summed.
uint64_t Flushes(const std::vector<std::string>& disks)
{
    uint64_t total = 0;
    for (const std::string& disk : disks) {
        std::ifstream in("/sys/block/" + disk + "/stat");
        std::vector<uint64_t> fields;
        uint64_t value = 0;
        while (in >> value)
            fields.push_back(value);
        total += fields.size() >= 17 ? fields[15] : 0;
    }
    return total;
}

struct DropWatch {
    int drops = 0;            // records whose file went
    int withoutFlush = 0;     // of them, those with no flush of a disk since the drop before
    bool killed = false;      // the scan was killed at the drop asked for
    int recordsAtKill = 0;
    std::string changedAtKill;
};

// Runs a full scan and a forced rescan in a child and watches the journal's folder: when a
// record's file is removed, the disks' flush counts must have grown since the drop before (the
// write-back is flushed before its record goes). With `killAtDrop` above 0 the child is killed
// by SIGKILL at once at that drop, and what the disks and the journal hold then is taken.
DropWatch WatchDrops(const std::vector<std::string>& disks, const std::vector<uint64_t>& before, int killAtDrop)
{
    DropWatch watch;
    for (const char* folder : {"/var", "/var/lib", "/var/lib/quillon"})
        (void)::mkdir(folder, 0755);
    (void)::mkdir(kJournalFolder, 0700);
    const int fd = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (fd < 0 || ::inotify_add_watch(fd, kJournalFolder, IN_DELETE | IN_MOVED_FROM) < 0) {
        std::printf("cannot watch %s\n", kJournalFolder);
        return watch;
    }
    uint64_t flushes = Flushes(disks);
    const pid_t child = StartChild([] { (void)ScanSeconds(true); });
    bool ended = child < 0;
    while (!ended && !watch.killed) {
        pollfd ready{fd, POLLIN, 0};
        const bool events = ::poll(&ready, 1, 100) > 0;
        if (!events) {
            int status = 0;
            ended = ::waitpid(child, &status, WNOHANG) == child;
            if (!ended)
                continue;  // the last events may still be queued: read them once more
        }
        alignas(inotify_event) char buffer[4096];
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            const std::string name = event->len > 0 ? event->name : "";
            if (name.size() < 4 || name.compare(name.size() - 4, 4, ".rec") != 0 || watch.killed)
                continue;
            ++watch.drops;
            const uint64_t now = Flushes(disks);
            watch.withoutFlush += now > flushes ? 0 : 1;
            flushes = now;
            if (watch.drops == killAtDrop) {
                ::kill(child, SIGKILL);
                watch.killed = true;
            }
        }
    }
    if (!ended) {
        int status = 0;
        ::waitpid(child, &status, 0);
    }
    if (watch.killed) {
        watch.recordsAtKill = JournalRecords();
        watch.changedAtKill = Changed(disks, before, Checksums(disks));
    }
    ::close(fd);
    return watch;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> disks = platform::ListLinuxDisks("/sys");
    Check(!disks.empty(), "the guest has disks (" + std::to_string(disks.size()) + ")");
    if (disks.empty())
        return 1;

    if (argc > 1 && std::strcmp(argv[1], "measure") == 0) {
        // Rounds of each, taken in turns, so that the guest's drift falls on both.
        platform::InstallLinuxDriveProvider();
        double without = 0;
        double with = 0;
        const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
        for (int round = 0; round < rounds; ++round) {
            ResetTransportState();
            SetMailboxJournalFiles(std::make_shared<NoJournal>());
            without += ScanSeconds(false) / rounds;
            ResetTransportState();
            SetMailboxJournalFiles(MakeFolderJournalFiles(kJournalFolder));
            with += ScanSeconds(false) / rounds;
        }
        std::printf("full scan of %zu plain disks (mean of %d): %.3f s without the journal's files, %.3f s with them "
                    "(%+.1f ms)\n",
                    disks.size(), rounds, without, with, (with - without) * 1000.0);
        Check(JournalRecords() == 0, "the journal is empty after the scan");
        std::printf("%d passed, %d failed\n", g_passed, g_failed);
        return g_failed == 0 ? 0 : 1;
    }

    const int kills = argc > 1 ? std::atoi(argv[1]) : 5;
    const unsigned seed = argc > 2 ? static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10)) : 1u;
    const std::vector<uint64_t> before = Checksums(disks);

    // One whole scan and rescan first: how long the window is that the kills fall into.
    const bool soak = argc > 3 && std::strcmp(argv[3], "soak") == 0;
    // The flush before every drop, over a whole scan and rescan.
    const auto start = std::chrono::steady_clock::now();
    const DropWatch watched = WatchDrops(disks, before, 0);
    std::printf("a whole scan and rescan take %.2f s\n",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    Check(watched.drops > 0 && watched.withoutFlush == 0,
          "every record is dropped after a flush of the disks (" + std::to_string(watched.drops) + " drops, " +
              std::to_string(watched.withoutFlush) + " with no flush since the drop before)");
    Check(Changed(disks, before, Checksums(disks)).empty(), "a whole scan changes no sector");
    const int windowMs = 2 * 1250 * static_cast<int>(disks.size());  // about 1.2 s per plain disk and scan

    std::mt19937 random(seed);
    std::uniform_int_distribution<int> moment(0, windowMs);
    int cutShort = 0;
    for (int k = 0; k < kills; ++k) {
        const int at = moment(random);
        (void)InChild(at, [] { (void)ScanSeconds(true); });
        const std::string left = Changed(disks, before, Checksums(disks));
        cutShort += left.empty() ? 0 : 1;
        std::printf("kill %d after %d ms:%s\n", k + 1, at, left.empty() ? " no sector left changed" : left.c_str());
        const bool next = InChild(-1, [] { (void)EnumerateControllers(nullptr); });
        const std::string changed = Changed(disks, before, Checksums(disks));
        Check(next && changed.empty(), "kill " + std::to_string(k + 1) + ": the next scan leaves no sector changed" + changed);
        Check(JournalRecords() == 0, "kill " + std::to_string(k + 1) + ": the journal is empty after the next scan");
    }
    std::printf("%d of %d kills left a sector of ours on a disk\n", cutShort, kills);

    // A kill right after a drop: the sector whose record went holds its own content for good. A
    // full scan keeps its records in one file, so a scan and rescan drop two (the first one's
    // just before the rescan knocks).
    for (const int at : soak ? std::vector<int>{1, 2} : std::vector<int>{1}) {
        const DropWatch cut = WatchDrops(disks, before, at);
        const std::string what = "a kill right after drop " + std::to_string(at);
        Check(cut.killed, what + ": the scan reached it");
        Check(cut.changedAtKill.empty() || cut.recordsAtKill > 0,
              what + ": every changed sector has its record" + cut.changedAtKill);
        const bool next = InChild(-1, [] { (void)EnumerateControllers(nullptr); });
        const std::string changed = Changed(disks, before, Checksums(disks));
        Check(next && changed.empty() && JournalRecords() == 0,
              what + ": after the next scan no sector is changed and the journal is empty" + changed);
    }

    // Two processes scanning the same disks at once, the second starting a while after the first.
    for (const int offsetMs : soak ? std::vector<int>{0, 150, 400, 900, 1500, 3000, 5000} : std::vector<int>{400, 1500}) {
        const std::string what = "two scans at once " + std::to_string(offsetMs) + " ms apart";
        const pid_t first = StartChild([] { (void)ScanSeconds(false); });
        ::usleep(static_cast<useconds_t>(offsetMs) * 1000u);
        const pid_t second = StartChild([] { (void)ScanSeconds(false); });
        int status = 0;
        const bool ended = first > 0 && second > 0 && ::waitpid(first, &status, 0) == first && WIFEXITED(status)
                           && ::waitpid(second, &status, 0) == second && WIFEXITED(status);
        const std::string changed = Changed(disks, before, Checksums(disks));
        Check(ended && changed.empty(), what + ": both end and leave every sector as before" + changed);
        const bool third = InChild(-1, [] { (void)EnumerateControllers(nullptr); });
        const std::string after = Changed(disks, before, Checksums(disks));
        Check(third && after.empty() && JournalRecords() == 0,
              what + ": after a third scan every sector is as before and the journal is empty" + after);
    }
    std::printf("%d passed, %d failed\n", g_passed, g_failed);
    return g_failed == 0 ? 0 : 1;
}
