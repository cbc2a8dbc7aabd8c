// Real-kernel check of the mailbox journal, run as root inside the disk rig's guest (see
// mailbox_journal_rig.sh): plain disks with real layouts, a full scan and a forced rescan killed
// by SIGKILL at random points of their work, then the next scan; no sector of the disks' first
// sectors may have changed. Then: every record is dropped only after its disk saw a cache flush
// (the flush counts of /sys/block/X/stat, read when the record's file goes), a kill right after a
// drop loses nothing, and two processes scanning the same disks at once, the second starting at
// several points of the first one's work, leave every sector as it was. Never run it on a machine
// whose disks hold data: it knocks every /dev/sd* it finds.
//
// Every moment is one of the scan's own work, never a time: a scan counts its steps (the drive
// backend's system calls and the journal's file steps) and is killed, or waits for the second
// scan, right after the step drawn. So a guest slowed down by a loaded host only takes longer. A
// phase whose work did not happen (a kill the scan ended before, a second scan that never
// started) fails as a fault of this harness, naming what did not run, not as one of the journal.
//
//   mailbox_journal_rig KILLS SEED [soak] the check (soak: more kills after drops and more
//                                         points of two scans at once)
//   mailbox_journal_rig measure [ROUNDS]  full scans with the journal's files and without them
//                                         (3 rounds of each unless told)
//
// Prints one line per check and "N passed, N failed"; exits 0 only when nothing failed.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "platform/linux_drive.h"
#include "transport/transport.h"

namespace {

int g_passed = 0;
int g_failed = 0;
int g_harness = 0;

void Check(bool ok, const std::string& what)
{
    std::printf("%s %s\n", ok ? "PASS" : "FAIL", what.c_str());
    std::fflush(stdout);
    ++(ok ? g_passed : g_failed);
}

// A phase whose work did not run proves nothing of the journal either way: a fault of this
// harness (or of a guest too starved to work), told as such.
void HarnessFault(const std::string& what)
{
    std::printf("FAIL harness: %s\n", what.c_str());
    std::fflush(stdout);
    ++g_failed;
    ++g_harness;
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

// What a scan in a child process did and is to do, in memory shared with the parent: one slot a
// child, reset before it starts.
struct Progress {
    int steps = 0;             // drive system calls and journal file steps done
    int firstScanSteps = 0;    // steps when the first scan had ended (the rescan starts)
    int drops = 0;             // records whose file went
    int withoutFlush = 0;      // of them, those with no flush of a disk since the drop before
    uint64_t flushes = 0;      // the disks' flush count at the drop before (at the start first)
    int killAtStep = 0;        // above 0: SIGKILL right after that step
    int killAtDrop = 0;        // above 0: SIGKILL right after that drop
    int pauseAtStep = 0;       // above 0: after that step, tell pauseReached and wait for pauseGo
    int pauseReached = -1;     // written once the pause is reached
    int pauseGo = -1;          // read until a byte or its end
    int startedFd = -1;        // above -1: written (and closed) after the first step
    bool logWrites = false;    // the steps of the disks' writes go into the write log
};

// The steps at which a scan wrote to a disk (a knock, a request, a write-back), in order.
struct WriteLog {
    int count = 0;
    int steps[4096] = {};
};
WriteLog* g_writeLog = nullptr;  // shared with the children

Progress* g_progress = nullptr;           // this child's slot (none in the parent)
std::vector<std::string> g_disks;         // the disks whose flushes count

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

// One step of the child's scan has been done: the kill, the pause or the word to the other scan
// that it asks for follows at once.
void Step()
{
    Progress* p = g_progress;
    if (p == nullptr)
        return;
    const int n = ++p->steps;
    if (n == p->killAtStep)
        ::raise(SIGKILL);
    if (n == 1 && p->startedFd >= 0) {
        const char byte = 1;
        (void)!::write(p->startedFd, &byte, 1);
        ::close(p->startedFd);
        p->startedFd = -1;
    }
    if (n == p->pauseAtStep && p->pauseReached >= 0) {
        const char byte = 1;
        (void)!::write(p->pauseReached, &byte, 1);
        char got = 0;
        while (::read(p->pauseGo, &got, 1) < 0 && errno == EINTR) {
        }
    }
}

// A record's file went: the write-back it closes must have been flushed before.
void Dropped()
{
    Progress* p = g_progress;
    if (p == nullptr)
        return;
    ++p->drops;
    const uint64_t now = Flushes(g_disks);
    p->withoutFlush += now > p->flushes ? 0 : 1;
    p->flushes = now;
    if (p->drops == p->killAtDrop)
        ::raise(SIGKILL);
}

bool IsRecordName(const std::string& name)
{
    return name.size() >= 4 && name.compare(name.size() - 4, 4, ".rec") == 0;
}

// The drive backend's system calls, each one step.
int StepOpen(const char* path, int flags)
{
    const int fd = ::open(path, flags);
    Step();
    return fd;
}
int StepClose(int fd)
{
    const int result = ::close(fd);
    Step();
    return result;
}
int StepFstat(int fd, struct stat* st)
{
    const int result = ::fstat(fd, st);
    Step();
    return result;
}
ssize_t StepPread(int fd, void* buffer, size_t length, off_t offset)
{
    const ssize_t result = ::pread(fd, buffer, length, offset);
    Step();
    return result;
}
ssize_t StepPwrite(int fd, const void* buffer, size_t length, off_t offset)
{
    const ssize_t result = ::pwrite(fd, buffer, length, offset);
    if (g_progress != nullptr && g_progress->logWrites && g_writeLog->count < 4096)
        g_writeLog->steps[g_writeLog->count++] = g_progress->steps + 1;
    Step();
    return result;
}
int StepIoctl(int fd, unsigned long request, void* argument)
{
    const int result = ::ioctl(fd, request, argument);
    Step();
    return result;
}
int StepFlock(int fd, int operation)
{
    const int result = ::flock(fd, operation);
    Step();
    return result;
}
const platform::FileOps kStepOps = {StepOpen, StepClose, StepFstat, StepPread, StepPwrite, StepIoctl, StepFlock};

// The journal's folder as the program uses it, each file step one step of the scan, and every
// record's file that goes (removed or renamed away) a drop.
class StepJournal final : public MailboxJournalFiles {
public:
    explicit StepJournal(std::shared_ptr<MailboxJournalFiles> files) : files_(std::move(files)) {}
    bool Prepare(std::string* error) override { return Stepped(files_->Prepare(error)); }
    bool List(std::vector<std::string>& names) override { return Stepped(files_->List(names)); }
    bool Read(const std::string& name, std::vector<uint8_t>& bytes, size_t limit) override
    {
        return Stepped(files_->Read(name, bytes, limit));
    }
    bool Write(const std::string& name, const uint8_t* data, size_t size) override
    {
        return Stepped(files_->Write(name, data, size));
    }
    bool Sync(const std::string& name) override { return Stepped(files_->Sync(name)); }
    bool Rename(const std::string& from, const std::string& to) override
    {
        const bool ok = files_->Rename(from, to);
        if (ok && IsRecordName(from))
            Dropped();
        return Stepped(ok);
    }
    bool Remove(const std::string& name) override
    {
        const bool ok = files_->Remove(name);
        if (ok && IsRecordName(name))
            Dropped();
        return Stepped(ok);
    }
    bool SyncFolder() override { return Stepped(files_->SyncFolder()); }
    bool Hold(const std::string& name) override { return Stepped(files_->Hold(name)); }
    void Unhold(const std::string& name) override
    {
        files_->Unhold(name);
        Step();
    }
    std::string Where() const override { return files_->Where(); }
    std::string LastError() const override { return files_->LastError(); }

private:
    static bool Stepped(bool result)
    {
        Step();
        return result;
    }
    std::shared_ptr<MailboxJournalFiles> files_;
};

double ScanSeconds(bool rescanToo)
{
    const auto start = std::chrono::steady_clock::now();
    (void)EnumerateControllers(nullptr);
    if (g_progress != nullptr)
        g_progress->firstScanSteps = g_progress->steps;
    if (rescanToo) {
        (void)SetForceRescan(1);
        (void)EnumerateControllers(nullptr);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The children's slots, shared with them.
Progress* g_slots = nullptr;
constexpr int kSlots = 2;

// Starts `scan` in a child process (a process of its own: a fresh module state) that counts its
// steps in slot `slot`, set up as `setup` says before it starts. `closeInChild` are descriptors
// of the parent the child must not keep.
template <typename Scan>
pid_t StartChild(int slot, const Progress& setup, Scan scan, std::vector<int> closeInChild = {})
{
    g_slots[slot] = setup;
    g_slots[slot].flushes = Flushes(g_disks);
    std::fflush(stdout);
    const pid_t child = ::fork();
    if (child == 0) {
        for (const int fd : closeInChild)
            ::close(fd);
        g_progress = &g_slots[slot];
        // A word to a scan that has ended already is lost, not a death.
        (void)::signal(SIGPIPE, SIG_IGN);
        // Its messages (what it wrote back) go on the rig's console.
        platform::SetDriveProvider(std::make_shared<platform::LinuxDriveProvider>(platform::LinuxDriveRoots(), &kStepOps));
        SetMailboxJournalFiles(std::make_shared<StepJournal>(MakeFolderJournalFiles(kJournalFolder)));
        scan();
        std::fflush(stdout);
        std::fflush(stderr);
        ::_exit(0);
    }
    return child;
}

enum class Ended { ByItself, Killed, Otherwise };

Ended WaitFor(pid_t child)
{
    if (child <= 0)
        return Ended::Otherwise;
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return Ended::Otherwise;
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return Ended::ByItself;
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL ? Ended::Killed : Ended::Otherwise;
}

// A scan to its end, in a child: true when it ended by itself.
bool NextScan()
{
    return WaitFor(StartChild(0, Progress{}, [] { (void)EnumerateControllers(nullptr); })) == Ended::ByItself;
}

std::string Count(int n, const char* what)
{
    return std::to_string(n) + " " + what;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> disks = platform::ListLinuxDisks("/sys");
    Check(!disks.empty(), "the guest has disks (" + std::to_string(disks.size()) + ")");
    if (disks.empty())
        return 1;
    g_disks = disks;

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

    void* shared = ::mmap(nullptr, sizeof(Progress) * kSlots + sizeof(WriteLog), PROT_READ | PROT_WRITE,
                          MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED) {
        HarnessFault("no memory to share with the scans");
        std::printf("%d passed, %d failed\n", g_passed, g_failed);
        return 1;
    }
    g_slots = new (shared) Progress[kSlots];
    g_writeLog = new (static_cast<char*>(shared) + sizeof(Progress) * kSlots) WriteLog;
    for (const char* folder : {"/var", "/var/lib", "/var/lib/quillon"})
        (void)::mkdir(folder, 0755);
    (void)::mkdir(kJournalFolder, 0700);

    const int kills = argc > 1 ? std::atoi(argv[1]) : 5;
    const unsigned seed = argc > 2 ? static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10)) : 1u;
    const bool soak = argc > 3 && std::strcmp(argv[3], "soak") == 0;
    const std::vector<uint64_t> before = Checksums(disks);

    // One whole scan and rescan first: the flush before every drop, and how many steps the work
    // has that the kills fall into.
    const auto start = std::chrono::steady_clock::now();
    Progress logged;
    logged.logWrites = true;
    const Ended whole = WaitFor(StartChild(0, logged, [] { (void)ScanSeconds(true); }));
    const Progress watched = g_slots[0];
    std::printf("a whole scan and rescan: %d steps (%d in the scan, %d writes to the disks), %d drops, %.2f s\n",
                watched.steps, watched.firstScanSteps, g_writeLog->count, watched.drops,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    if (watched.steps == 0 || watched.firstScanSteps == 0)
        HarnessFault("the whole scan and rescan did no work (" + Count(watched.steps, "steps") + ", " +
                     Count(watched.firstScanSteps, "in the scan") + ")");
    Check(whole == Ended::ByItself && watched.drops > 0 && watched.withoutFlush == 0,
          "every record is dropped after a flush of the disks (" + Count(watched.drops, "drops") + ", " +
              std::to_string(watched.withoutFlush) + " with no flush since the drop before)");
    Check(Changed(disks, before, Checksums(disks)).empty(), "a whole scan changes no sector");
    const int total = watched.steps;
    const int scanSteps = watched.firstScanSteps;

    // Kills after a step drawn from the whole work: each one falls into it, however slowly the
    // guest runs. Every other one comes right after a write to a disk, most of which leave a
    // sector of ours there (a knock or a request); the others after any step.
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> moment(1, std::max(1, total - 1));
    std::uniform_int_distribution<int> write(0, std::max(0, g_writeLog->count - 1));
    int cutShort = 0;
    int landed = 0;
    for (int k = 0; k < kills && total > 1; ++k) {
        const std::string what = "kill " + std::to_string(k + 1);
        Progress setup;
        setup.killAtStep = k % 2 == 0 && g_writeLog->count > 0 ? g_writeLog->steps[write(random)] : moment(random);
        setup.killAtStep = std::min(setup.killAtStep, std::max(1, total - 1));
        const Ended ended = WaitFor(StartChild(0, setup, [] { (void)ScanSeconds(true); }));
        const int done = g_slots[0].steps;
        if (ended != Ended::Killed) {
            HarnessFault(what + " after step " + std::to_string(setup.killAtStep) + " did not run: the scan " +
                         (ended == Ended::ByItself ? "ended by itself" : "ended otherwise") + " after " +
                         Count(done, "steps"));
        } else {
            ++landed;
        }
        const std::string left = Changed(disks, before, Checksums(disks));
        cutShort += left.empty() ? 0 : 1;
        std::printf("%s after step %d of %d:%s\n", what.c_str(), setup.killAtStep, total,
                    left.empty() ? " no sector left changed" : left.c_str());
        const bool next = NextScan();
        const std::string changed = Changed(disks, before, Checksums(disks));
        Check(next && changed.empty(), what + ": the next scan leaves no sector changed" + changed);
        Check(JournalRecords() == 0, what + ": the journal is empty after the next scan");
    }
    std::printf("%d of %d kills fell into the scan, %d left a sector of ours on a disk\n", landed, kills, cutShort);

    // A kill right after a drop: the sector whose record went holds its own content for good. A
    // full scan keeps its records in one file, so a scan and rescan drop two (the first one's
    // just before the rescan knocks).
    for (const int at : soak ? std::vector<int>{1, 2} : std::vector<int>{1}) {
        const std::string what = "a kill right after drop " + std::to_string(at);
        Progress setup;
        setup.killAtDrop = at;
        const Ended ended = WaitFor(StartChild(0, setup, [] { (void)ScanSeconds(true); }));
        const Progress cut = g_slots[0];
        const int recordsAtKill = JournalRecords();
        const std::string changedAtKill = Changed(disks, before, Checksums(disks));
        if (ended != Ended::Killed) {
            HarnessFault(what + " did not run: the scan dropped " + Count(cut.drops, "records") + " in " +
                         Count(cut.steps, "steps") + " and ended " +
                         (ended == Ended::ByItself ? "by itself" : "otherwise"));
        } else {
            Check(changedAtKill.empty() || recordsAtKill > 0, what + ": every changed sector has its record" + changedAtKill);
        }
        const bool next = NextScan();
        const std::string changed = Changed(disks, before, Checksums(disks));
        Check(next && changed.empty() && JournalRecords() == 0,
              what + ": after the next scan no sector is changed and the journal is empty" + changed);
    }

    // Two processes scanning the same disks at once: the second starts once the first has done a
    // share of a scan's steps, and the first goes on only once the second has done its first step.
    const std::vector<int> shares = soak ? std::vector<int>{0, 2, 5, 12, 20, 40, 67} : std::vector<int>{5, 20};
    for (const int share : shares) {
        const int at = scanSteps * share / 100;
        const std::string what = "two scans at once, the second from step " + std::to_string(at) + " of the first's " +
                                 std::to_string(scanSteps);
        int reached[2] = {-1, -1};
        int go[2] = {-1, -1};
        if (::pipe2(reached, O_CLOEXEC) != 0 || ::pipe2(go, O_CLOEXEC) != 0) {
            HarnessFault(what + " did not run: no pipes");
            continue;
        }
        Progress first;
        if (at > 0) {
            first.pauseAtStep = at;
            first.pauseReached = reached[1];
            first.pauseGo = go[0];
        }
        const pid_t one = StartChild(0, first, [] { (void)ScanSeconds(false); }, {reached[0], go[1]});
        ::close(reached[1]);
        ::close(go[0]);
        // The first scan's word that it has reached the step, or its end.
        char byte = 0;
        ssize_t got = 0;
        if (at > 0) {
            do
                got = ::read(reached[0], &byte, 1);
            while (got < 0 && errno == EINTR);
        }
        ::close(reached[0]);
        pid_t two = -1;
        if (at == 0 || got == 1) {
            Progress second;
            second.startedFd = go[1];
            two = StartChild(1, second, [] { (void)ScanSeconds(false); });
        }
        ::close(go[1]);
        const Ended endedOne = WaitFor(one);
        const Ended endedTwo = two > 0 ? WaitFor(two) : Ended::Otherwise;
        const int stepsOne = g_slots[0].steps;
        const int stepsTwo = two > 0 ? g_slots[1].steps : 0;
        std::printf("%s: %d and %d steps\n", what.c_str(), stepsOne, stepsTwo);
        if (two <= 0)
            HarnessFault(what + " did not run: the first scan ended after " + Count(stepsOne, "steps") +
                         ", before the second was started");
        else if (stepsTwo == 0 || stepsOne == 0)
            HarnessFault(what + " did not run: a scan did no work (" + Count(stepsOne, "steps") + " and " +
                         Count(stepsTwo, "steps") + ")");
        const std::string changed = Changed(disks, before, Checksums(disks));
        Check(endedOne == Ended::ByItself && (two <= 0 || endedTwo == Ended::ByItself) && changed.empty(),
              what + ": both end and leave every sector as before" + changed);
        const bool third = NextScan();
        const std::string after = Changed(disks, before, Checksums(disks));
        Check(third && after.empty() && JournalRecords() == 0,
              what + ": after a third scan every sector is as before and the journal is empty" + after);
    }
    if (g_harness > 0)
        std::printf("%d of the failures are the harness's: work it waits for did not run\n", g_harness);
    std::printf("%d passed, %d failed\n", g_passed, g_failed);
    return g_failed == 0 ? 0 : 1;
}
