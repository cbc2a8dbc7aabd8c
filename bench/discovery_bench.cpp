// Discovery over sixteen emulated drives behind four controllers, and one monitoring step
// (change detection and a status poll of every controller). Virtual time is installed, so the
// CPU time measured excludes every pause. The sector I/O of one discovery is counted and
// compared with the least the protocol needs: the knock sequence of every knocked session and
// one sector write and one read per command.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/poll_check.h"
#include "platform/clock.h"
#include "platform/linux_drive.h"
#include "sim/emulator.h"
#include "sim/scenario.h"
#include "sim/sim_drive_provider.h"
#include "transport/transport.h"

namespace {

// Four controllers; each shows a RAID 1 volume over ports 0 and 1 and three free disks: four
// host drives a controller, sixteen in all.
sim::Scenario SixteenDrives()
{
    sim::Scenario s;
    for (int c = 0; c < 4; ++c) {
        sim::Controller controller;
        controller.product = "KRC5X-R5 RAID Controller";
        controller.firmwareVersion = "2.3.07";
        controller.serial = static_cast<uint32_t>(1000 + c);
        controller.monitor.fitted = true;
        for (int p = 0; p < 5; ++p) {
            sim::Port& port = controller.ports[static_cast<size_t>(p)];
            port.present = true;
            port.disk.model = "Corvane CV2000-7K2";
            port.disk.serial = "CV" + std::to_string(c) + "P" + std::to_string(p);
            port.disk.capacityUnits = 59604;
        }
        sim::Volume& v = controller.volumes[0];
        v.inUse = 1;
        v.name = "Mirror " + std::to_string(c);
        v.tag = "TAGMIRROR" + std::to_string(c);
        v.level = 1;
        v.capacityUnits = 59604;
        v.members = {{0, 0, 0, 59604, true}, {1, 0, 0, 59604, true}};
        s.controllers.push_back(controller);
        const int first = 4 * c;
        s.drives[static_cast<size_t>(first)].kind = sim::HostDriveKind::ControllerVolume;
        s.drives[static_cast<size_t>(first)].controller = c;
        s.drives[static_cast<size_t>(first)].index = 0;
        s.drives[static_cast<size_t>(first)].partition = {sim::PartitionKind::Mbr, 2048};
        for (int p = 2; p < 5; ++p) {
            sim::HostDrive& d = s.drives[static_cast<size_t>(first + p - 1)];
            d.kind = sim::HostDriveKind::ControllerDisk;
            d.controller = c;
            d.index = p;
            d.partition = {sim::PartitionKind::Gpt, 34};
        }
    }
    return s;
}

struct IoCount {
    uint64_t reads = 0;
    uint64_t writes = 0;
    uint64_t knocks = 0;
    uint64_t requests = 0;
    uint64_t keptReads = 0;  // data reads of a mailbox sector (the keeping of its content)
    uint64_t restores = 0;   // data writes (the write-back of the kept content)
};

IoCount Count(const sim::Emulator& emulator)
{
    IoCount n;
    for (const sim::IoRecord& r : emulator.IoLog()) {
        (r.write ? n.writes : n.reads) += 1;
        n.knocks += r.kind == sim::IoKind::Knock;
        n.requests += r.kind == sim::IoKind::Request;
        n.keptReads += r.kind == sim::IoKind::DataRead && r.offset > 2 * 512;
        n.restores += r.kind == sim::IoKind::DataWrite;
    }
    return n;
}

void BM_FullDiscoverySixteenDrives(benchmark::State& state)
{
    platform::ScopedVirtualTime time;
    auto emulator = std::make_shared<sim::Emulator>(SixteenDrives());
    sim::InstallEmulator(emulator);

    // One counted discovery.
    ResetTransportState();
    emulator->ClearIoLog();
    const int found = EnumerateControllers(nullptr);
    const IoCount n = Count(*emulator);
    if (found != 4)
        state.SkipWithError("discovery did not find four controllers");
    // The least the protocol needs: four knock writes a knocked session, one write and one read
    // per command (a command that was retried would count once).
    const uint64_t minimum = n.knocks + 2 * n.requests;
    // Besides, every operation on a drive keeps the mailbox sector: one read before its first
    // request and one write-back when it ends.
    const uint64_t keeping = n.keptReads + n.restores;
    // And every write over the sector (knock, request, write-back) comes after a read of it that
    // finds what the operation left there.
    const uint64_t readsBeforeWrites = n.knocks + n.requests + n.restores;

    emulator->SetIoLogEnabled(false);
    for (auto _ : state) {
        ResetTransportState();
        benchmark::DoNotOptimize(EnumerateControllers(nullptr));
    }
    state.counters["sector_reads"] = static_cast<double>(n.reads);
    state.counters["sector_writes"] = static_cast<double>(n.writes);
    state.counters["knocks"] = static_cast<double>(n.knocks);
    state.counters["commands"] = static_cast<double>(n.requests);
    state.counters["protocol_minimum"] = static_cast<double>(minimum);
    state.counters["mailbox_keeping"] = static_cast<double>(keeping);
    state.counters["reads_before_writes"] = static_cast<double>(readsBeforeWrites);
    state.counters["ratio_to_minimum"] = static_cast<double>(n.reads + n.writes) / static_cast<double>(minimum);
    state.counters["slept_ms"] = static_cast<double>(time.time().SleptMs());
    platform::SetDriveProvider(nullptr);
    ResetTransportState();
}
BENCHMARK(BM_FullDiscoverySixteenDrives)->Unit(benchmark::kMillisecond);

// What the checks for disks the running system holds add to a full discovery of the sixteen
// drives: 0 nothing held (the per-disk lock of every open, the use each open reports), 1 every
// disk holds a mounted partition (the partition table read and checked before each keep: the
// volumes' MBR gap is knocked, the free disks' mailbox sector 33 lies in their GPT entry array, so
// they are left alone), 2 every disk held whole (left alone at once, no controller found).
void BM_FullDiscoveryHeldDiskChecks(benchmark::State& state)
{
    platform::ScopedVirtualTime time;
    sim::Scenario scenario = SixteenDrives();
    for (sim::HostDrive& d : scenario.drives) {
        d.systemUse.mounted = state.range(0) >= 1;
        d.systemUse.wholeDisk = state.range(0) == 2;
    }
    auto emulator = std::make_shared<sim::Emulator>(scenario);
    sim::InstallEmulator(emulator);
    SetLeftAloneReport([](const LeftAloneDisk&) {});
    ResetTransportState();
    emulator->ClearIoLog();
    const int found = EnumerateControllers(nullptr);
    const IoCount n = Count(*emulator);
    const uint64_t leftAlone = g_transport.leftAloneNamed.size();
    emulator->SetIoLogEnabled(false);
    for (auto _ : state) {
        ResetTransportState();
        benchmark::DoNotOptimize(EnumerateControllers(nullptr));
    }
    state.counters["controllers"] = found;
    state.counters["left_alone"] = static_cast<double>(leftAlone);
    state.counters["sector_reads"] = static_cast<double>(n.reads);
    state.counters["sector_writes"] = static_cast<double>(n.writes);
    SetLeftAloneReport(nullptr);
    platform::SetDriveProvider(nullptr);
    ResetTransportState();
}
BENCHMARK(BM_FullDiscoveryHeldDiskChecks)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// A new folder under /var/tmp, empty when none can be made.
std::string TemporaryFolder()
{
    char pattern[] = "/var/tmp/quillon-lock-bench-XXXXXX";
    return ::mkdtemp(pattern) == nullptr ? std::string() : std::string(pattern);
}

// One open and close of a drive with its lock: 0 an emulator in memory (the process's lock table
// only), 1 one on a state folder (besides, a flock on the drive's lock file there).
void BM_DriveOpenWithItsLock(benchmark::State& state)
{
    const std::string folder = state.range(0) == 1 ? TemporaryFolder() : std::string();
    std::shared_ptr<sim::Emulator> emulator =
        state.range(0) == 0 ? std::make_shared<sim::Emulator>(SixteenDrives())
                            : (folder.empty() ? nullptr : sim::EmulatorFromStateFolder(folder, nullptr));
    if (!emulator) {
        state.SkipWithError("no state folder");
        return;
    }
    sim::SimDriveProvider provider(emulator);
    platform::OpenError error = platform::OpenError::None;
    for (auto _ : state)
        benchmark::DoNotOptimize(provider.Open(0, error));
    std::error_code ec;
    if (!folder.empty())
        std::filesystem::remove_all(folder, ec);
}
BENCHMARK(BM_DriveOpenWithItsLock)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// `count` more processes for as long as it lives, each holding a few files open (as busy
// desktops' processes do) and waiting to be killed.
class Crowd {
public:
    explicit Crowd(int count)
    {
        for (int i = 0; i < count; ++i) {
            const pid_t pid = ::fork();
            if (pid == 0) {
                for (int fd = 0; fd < 12; ++fd)
                    (void)::open("/dev/null", O_RDONLY | O_CLOEXEC);
                for (;;)
                    ::pause();
            }
            if (pid > 0)
                children_.push_back(pid);
        }
    }
    ~Crowd()
    {
        for (const pid_t pid : children_)
            ::kill(pid, SIGKILL);
        for (const pid_t pid : children_)
            (void)::waitpid(pid, nullptr, 0);
    }
    Crowd(const Crowd&) = delete;
    Crowd& operator=(const Crowd&) = delete;

private:
    std::vector<pid_t> children_;
};

// This machine's first disk of /sys/block that is no loop, RAM or zram device.
std::string FirstDisk()
{
    std::string name = "sda";
    std::error_code ec;
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator("/sys/block", ec)) {
        const std::string found = entry.path().filename().string();
        if (found.compare(0, 4, "loop") != 0 && found.compare(0, 3, "ram") != 0 && found.compare(0, 4, "zram") != 0) {
            name = found;
            break;
        }
    }
    return name;
}

// The processes in /proc now.
int ProcessCount()
{
    int n = 0;
    std::error_code ec;
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        n += !name.empty() && name.find_first_not_of("0123456789") == std::string::npos;
    }
    return n;
}

// Kernel views without the look for other writers: /proc of an empty folder.
struct WithoutOpeners {
    WithoutOpeners() : folder(TemporaryFolder()) {}
    ~WithoutOpeners()
    {
        std::error_code ec;
        if (!folder.empty())
            std::filesystem::remove_all(folder, ec);
    }
    WithoutOpeners(const WithoutOpeners&) = delete;
    WithoutOpeners& operator=(const WithoutOpeners&) = delete;
    std::string folder;
};

// What asking this machine's kernel about one disk costs (FindLinuxDiskUse over the real
// /proc/self/mountinfo, /proc/swaps, /sys and /proc: the disk's partitions and holders, every
// bound loop device asked by LOOP_GET_STATUS64, and for other writers every task's descriptors,
// rings, CAP_SYS_RAWIO and shared writable mappings), the question the first keep of each
// operation on a disk asks, and its write-back again. Arguments: whether other writers are looked
// for (0: /proc of an empty folder), and how many processes are started besides the machine's
// own. Run in a PID namespace of its own (unshare -p -f --mount-proc) to count only those.
void BM_LinuxDiskUseLookup(benchmark::State& state)
{
    const std::string name = FirstDisk();
    WithoutOpeners empty;
    platform::LinuxDriveRoots roots;
    if (state.range(0) == 0)
        roots.proc = empty.folder;
    Crowd crowd(static_cast<int>(state.range(1)));
    const int processes = ProcessCount();
    for (auto _ : state)
        benchmark::DoNotOptimize(platform::FindLinuxDiskUse(roots, name, false));
    state.counters["processes"] = processes;
    state.SetLabel(name);
}
BENCHMARK(BM_LinuxDiskUseLookup)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 400})
    ->Args({1, 400})
    ->Args({1, 2000})
    ->Unit(benchmark::kMicrosecond);

// Sixteen emulated drives whose every question of what the system holds them for asks this
// machine's kernel about its first disk too (and keeps the emulator's answer): what the kernel's
// view costs a whole discovery.
class KernelAskingDrives final : public platform::DriveProvider {
public:
    KernelAskingDrives(std::shared_ptr<platform::DriveProvider> inner, platform::LinuxDriveRoots roots, std::string disk)
        : inner_(std::move(inner)), roots_(std::move(roots)), disk_(std::move(disk))
    {
    }
    std::unique_ptr<platform::Drive> Open(int number, platform::OpenError& error) override
    {
        std::unique_ptr<platform::Drive> drive = inner_->Open(number, error);
        if (drive) {
            // As the backend opens a disk: the node for its lock, then for reading and writing.
            OpenOwnNode();
            OpenOwnNode();
        }
        return drive ? std::make_unique<Drive>(std::move(drive), *this) : nullptr;
    }
    // Opens and closes `ownNode` as this process's own open of a disk's node (when set).
    void OpenOwnNode() const
    {
        if (ownNode.empty())
            return;
        const int fd = platform::OpenOwnDiskNode(platform::SystemFileOps(), ownNode, O_RDONLY | O_CLOEXEC);
        if (fd >= 0)
            (void)platform::CloseOwnDiskNode(platform::SystemFileOps(), ownNode, fd);
    }
    uint64_t asks = 0;
    std::string ownNode;  // a node of the disk asked about that each open of a drive opens too

private:
    class Drive final : public platform::Drive {
    public:
        Drive(std::unique_ptr<platform::Drive> inner, KernelAskingDrives& owner) : inner_(std::move(inner)), owner_(owner) {}
        int64_t ReadAt(int64_t offset, void* buffer, uint32_t length) override
        {
            return inner_->ReadAt(offset, buffer, length);
        }
        int64_t WriteAt(int64_t offset, const void* buffer, uint32_t length) override
        {
            platform::NoteSectorWritten();  // as a write to a disk of the machine does
            return inner_->WriteAt(offset, buffer, length);
        }
        bool AtaIdentify(uint8_t data[512]) override { return inner_->AtaIdentify(data); }
        bool QueryStorageDescriptor(platform::StorageDescriptor& out) override
        {
            return inner_->QueryStorageDescriptor(out);
        }
        bool Flush() override { return inner_->Flush(); }
        platform::DiskUse SystemUse() const override
        {
            ++owner_.asks;
            owner_.OpenOwnNode();  // the exclusive open
            benchmark::DoNotOptimize(platform::SharedLinuxDiskUse(owner_.roots_, owner_.disk_, false));
            return inner_->SystemUse();
        }
        platform::DiskUse SystemUseAfterWrites() const override
        {
            ++owner_.asks;
            benchmark::DoNotOptimize(platform::SharedLinuxDiskUse(owner_.roots_, owner_.disk_, false, true));
            return inner_->SystemUseAfterWrites();
        }

    private:
        std::unique_ptr<platform::Drive> inner_;
        KernelAskingDrives& owner_;
    };
    std::shared_ptr<platform::DriveProvider> inner_;
    platform::LinuxDriveRoots roots_;
    std::string disk_;
};

// A full discovery of the sixteen drives, each question of what holds a disk asking this
// machine's kernel as well (BM_LinuxDiskUseLookup's question), with 400 more processes running:
// 0 without the look for other writers, 1 with it. The difference is what that look costs a full
// scan; `asks` how often a scan asks.
void BM_FullDiscoveryKernelView(benchmark::State& state)
{
    platform::ScopedVirtualTime time;
    WithoutOpeners empty;
    platform::LinuxDriveRoots roots;
    if (state.range(0) == 0)
        roots.proc = empty.folder;
    Crowd crowd(400);
    auto emulator = std::make_shared<sim::Emulator>(SixteenDrives());
    emulator->SetIoLogEnabled(false);
    sim::InstallEmulator(emulator);
    auto drives = std::make_shared<KernelAskingDrives>(platform::CurrentDriveProvider(), roots, FirstDisk());
    platform::SetDriveProvider(drives);
    ResetTransportState();
    drives->asks = 0;
    const int found = EnumerateControllers(nullptr);
    const uint64_t asks = drives->asks;
    if (found != 4)
        state.SkipWithError("discovery did not find four controllers");
    const uint64_t looksBefore = platform::SharedWriterLooks();
    uint64_t scans = 0;
    for (auto _ : state) {
        ResetTransportState();
        benchmark::DoNotOptimize(EnumerateControllers(nullptr));
        ++scans;
    }
    state.counters["asks"] = static_cast<double>(asks);
    state.counters["looks_a_scan"] =
        static_cast<double>(platform::SharedWriterLooks() - looksBefore) / static_cast<double>(scans > 0 ? scans : 1);
    state.counters["processes"] = ProcessCount();
    platform::SetDriveProvider(nullptr);
    ResetTransportState();
}
BENCHMARK(BM_FullDiscoveryKernelView)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// A folder standing for /dev with a plain file for each node of this machine's disk `disk` (its
// partitions as sysfs shows them), so that the watch of the shared look has nodes to watch and
// the emulated drives' opens are opens of those nodes; removed with the object.
struct StandInNodes {
    explicit StandInNodes(const std::string& disk) : folder(TemporaryFolder())
    {
        if (folder.empty())
            return;
        roots.dev = folder;
        for (const std::string& each : platform::LinuxDiskNodes(roots, disk)) {
            std::filesystem::create_directories(std::filesystem::path(each).parent_path());
            const int fd = ::open(each.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
            if (fd >= 0)
                ::close(fd);
        }
        node = folder + "/" + disk;
    }
    ~StandInNodes()
    {
        std::error_code ec;
        if (!folder.empty())
            std::filesystem::remove_all(folder, ec);
    }
    StandInNodes(const StandInNodes&) = delete;
    StandInNodes& operator=(const StandInNodes&) = delete;
    std::string folder;
    platform::LinuxDriveRoots roots;
    std::string node;
};

// The seconds from `start` to `end`, two readings of one clock.
double SecondsBetween(const timespec& start, const timespec& end)
{
    return static_cast<double>(end.tv_sec - start.tv_sec) + static_cast<double>(end.tv_nsec - start.tv_nsec) / 1e9;
}

// The CPU an idle manager with one controller spends on its monitoring: one cycle is the long
// sleep (4 s, in virtual time), the change detection (every drive opened and identified) and
// the controller's status poll (an exchange through its drive, asked about before its first
// write and after its write-back). Each question of what holds a drive also asks this machine's
// kernel about its first disk (the shared look of the Linux backend: a walk of every process's
// descriptors when it looks), each open of a drive opens that disk's stand-in node, watched as the
// backend watches the real ones. Arguments: 0 the look switched off (/proc of an empty folder),
// 1 the look without the watch of the nodes (a look whenever the last is 250 ms old), 2 the look
// with the watch, 3 the same with another program opening and closing the disk's node once a
// cycle (as udev does to probe a disk after a handle that wrote to it was closed, when its rules
// watch disks: its probe has let the disk go again, so it costs no look);
// and how many idle processes are started besides the machine's own.
// `core_percent` is the process's CPU time (user and system, all threads) a cycle over the 4 s
// the cycle lasts. A look that cannot look into some process (one of another user's, or outside a
// container's namespace) lets no close count, so mode 3 measures the probe's case as a manager
// that sees every process has it when run as root in a PID namespace of its own
// (`unshare -p -f --mount-proc`).
void BM_IdleMonitorKernelLook(benchmark::State& state)
{
    platform::ScopedVirtualTime time;
    const std::string disk = FirstDisk();
    WithoutOpeners empty;
    StandInNodes nodes(disk);
    platform::LinuxDriveRoots roots = nodes.roots;
    if (state.range(0) == 0)
        roots.proc = empty.folder;
    if (state.range(0) == 1)
        roots.openWatch = [] { return std::unique_ptr<platform::NodeOpenWatch>(); };
    Crowd crowd(static_cast<int>(state.range(1)));
    sim::Scenario scenario = SixteenDrives();
    scenario.controllers.resize(1);
    for (size_t d = 4; d < scenario.drives.size(); ++d)
        scenario.drives[d] = sim::HostDrive();
    auto emulator = std::make_shared<sim::Emulator>(scenario);
    emulator->SetIoLogEnabled(false);
    sim::InstallEmulator(emulator);
    auto drives = std::make_shared<KernelAskingDrives>(platform::CurrentDriveProvider(), roots, disk);
    drives->ownNode = nodes.node;
    platform::SetDriveProvider(drives);
    platform::ForgetSharedWriterLook();
    ResetTransportState();
    if (EnumerateControllers(nullptr) != 1)
        state.SkipWithError("discovery did not find the controller");
    const bool probed = state.range(0) == 3;
    auto cycle = [&time, &nodes, probed] {
        time.time().Advance(4000);
        bool changed = DetectConfigurationChange();
        uint8_t report[2];
        HW_MONITOR_INFO monitor;
        (void)PollControllerStatus(0, report, &monitor, StoredBoardCheck(0));
        if (probed) {
            const int fd = ::open(nodes.node.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd >= 0)
                ::close(fd);
        }
        return changed;
    };
    (void)cycle();
    const uint64_t looksBefore = platform::SharedWriterLooks();
    timespec start{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &start);
    uint64_t cycles = 0;
    for (auto _ : state) {
        if (cycle())
            state.SkipWithError("a quiet controller reported a change");
        ++cycles;
    }
    timespec end{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &end);
    const double cpuSeconds = SecondsBetween(start, end);
    const double perCycle = cycles > 0 ? cpuSeconds / static_cast<double>(cycles) : 0.0;
    state.counters["core_percent"] = perCycle / 4.0 * 100.0;
    state.counters["cpu_ms_a_cycle"] = perCycle * 1000.0;
    state.counters["looks_a_cycle"] =
        static_cast<double>(platform::SharedWriterLooks() - looksBefore) / static_cast<double>(cycles > 0 ? cycles : 1);
    state.counters["processes"] = ProcessCount();
    state.SetLabel(disk);
    platform::SetDriveProvider(nullptr);
    platform::ForgetSharedWriterLook();
    ResetTransportState();
}
BENCHMARK(BM_IdleMonitorKernelLook)
    ->Args({0, 2000})
    ->Args({1, 2000})
    ->Args({2, 2000})
    ->Args({3, 2000})
    ->Args({0, 10000})
    ->Args({1, 10000})
    ->Args({2, 10000})
    ->Args({3, 10000})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();

// What the inotify watch of the disks' nodes costs while nothing happens: its thread wakes every
// kOpenWatchReadMs to read the queue. Each iteration waits one real second with the watch of a
// stand-in node in place; `core_percent` is the process's CPU time over that second.
void BM_OpenWatchReaderIdle(benchmark::State& state)
{
    StandInNodes nodes(FirstDisk());
    std::unique_ptr<platform::NodeOpenWatch> watch = platform::MakeInotifyOpenWatch();
    if (!watch || nodes.node.empty() || !watch->Watch(nodes.node)) {
        state.SkipWithError("no inotify watch");
        return;
    }
    double cpuSeconds = 0.0;
    uint64_t seconds = 0;
    for (auto _ : state) {
        timespec start{};
        ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &start);
        ::usleep(1000000);
        timespec end{};
        ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &end);
        cpuSeconds += SecondsBetween(start, end);
        ++seconds;
    }
    state.counters["core_percent"] = seconds > 0 ? cpuSeconds / static_cast<double>(seconds) * 100.0 : 0.0;
    benchmark::DoNotOptimize(watch->Read());
}
BENCHMARK(BM_OpenWatchReaderIdle)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MonitoringStepFourControllers(benchmark::State& state)
{
    platform::ScopedVirtualTime time;
    auto emulator = std::make_shared<sim::Emulator>(SixteenDrives());
    sim::InstallEmulator(emulator);
    ResetTransportState();
    if (EnumerateControllers(nullptr) != 4)
        state.SkipWithError("discovery did not find four controllers");
    emulator->ClearIoLog();
    auto step = [] {
        bool changed = DetectConfigurationChange();
        for (int c = 0; c < 4; ++c) {
            uint8_t report[2];
            HW_MONITOR_INFO monitor;
            changed |= PollControllerStatus(c, report, &monitor, StoredBoardCheck(c));
        }
        return changed;
    };
    (void)step();
    const IoCount n = Count(*emulator);
    state.counters["sector_reads"] = static_cast<double>(n.reads);
    state.counters["sector_writes"] = static_cast<double>(n.writes);
    state.counters["commands"] = static_cast<double>(n.requests);
    emulator->SetIoLogEnabled(false);
    for (auto _ : state) {
        bool changed = DetectConfigurationChange();
        for (int c = 0; c < 4; ++c) {
            uint8_t report[2];
            HW_MONITOR_INFO monitor;
            changed |= PollControllerStatus(c, report, &monitor, StoredBoardCheck(c));
        }
        benchmark::DoNotOptimize(changed);
        if (changed)
            state.SkipWithError("a quiet controller set reported a change");
    }
    platform::SetDriveProvider(nullptr);
    ResetTransportState();
}
BENCHMARK(BM_MonitoringStepFourControllers)->Unit(benchmark::kMicrosecond);

// The demo scenario's start-up discovery and one change detection, with its plain system disk
// (argument 1) and with drive 0 empty (argument 0). The disk without a controller answers no
// command: the pauses of its failed exchanges are what it costs, counted in virtual time.
void BM_DemoDiscoveryWithAndWithoutTheSystemDisk(benchmark::State& state)
{
    platform::ScopedVirtualTime time;
    sim::Scenario scenario = sim::DefaultDemoScenario();
    if (state.range(0) == 0)
        scenario.drives[0] = sim::HostDrive();
    auto emulator = std::make_shared<sim::Emulator>(std::move(scenario));
    sim::InstallEmulator(emulator);
    emulator->SetIoLogEnabled(false);

    ResetTransportState();
    uint64_t before = time.time().SleptMs();
    if (EnumerateControllers(nullptr) != 2)
        state.SkipWithError("discovery did not find the demo's two controllers");
    const uint64_t discoveryPause = time.time().SleptMs() - before;
    before = time.time().SleptMs();
    if (DetectConfigurationChange())
        state.SkipWithError("a quiet demo reported a change");
    const uint64_t detectionPause = time.time().SleptMs() - before;

    for (auto _ : state) {
        ResetTransportState();
        benchmark::DoNotOptimize(EnumerateControllers(nullptr));
    }
    state.counters["discovery_paused_ms"] = static_cast<double>(discoveryPause);
    state.counters["detection_paused_ms"] = static_cast<double>(detectionPause);
    platform::SetDriveProvider(nullptr);
    ResetTransportState();
}
BENCHMARK(BM_DemoDiscoveryWithAndWithoutTheSystemDisk)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Passes the journal's file steps on and counts the records written and the syncs.
class CountedJournalFiles final : public MailboxJournalFiles {
public:
    explicit CountedJournalFiles(std::shared_ptr<MailboxJournalFiles> inner) : inner_(std::move(inner)) {}
    bool Prepare(std::string* error) override { return inner_->Prepare(error); }
    bool List(std::vector<std::string>& names) override { return inner_->List(names); }
    bool Read(const std::string& name, std::vector<uint8_t>& bytes, size_t limit) override
    {
        return inner_->Read(name, bytes, limit);
    }
    bool Write(const std::string& name, const uint8_t* data, size_t size) override
    {
        ++records;
        return inner_->Write(name, data, size);
    }
    bool Sync(const std::string& name) override
    {
        ++syncs;
        return inner_->Sync(name);
    }
    bool Rename(const std::string& from, const std::string& to) override { return inner_->Rename(from, to); }
    bool Remove(const std::string& name) override { return inner_->Remove(name); }
    bool SyncFolder() override
    {
        ++syncs;
        return inner_->SyncFolder();
    }
    std::string Where() const override { return inner_->Where(); }
    uint64_t records = 0;
    uint64_t syncs = 0;

private:
    std::shared_ptr<MailboxJournalFiles> inner_;
};

// The demo's emulator with a counted mailbox journal, in memory (argument 0) or in a new folder
// under /var/tmp (argument 1, on disk); everything is removed again when it goes.
class DemoWithJournal {
public:
    explicit DemoWithJournal(benchmark::State& state)
        : emulator_(std::make_shared<sim::Emulator>(sim::DefaultDemoScenario()))
    {
        sim::InstallEmulator(emulator_);
        emulator_->SetIoLogEnabled(false);
        std::shared_ptr<MailboxJournalFiles> inner = MakeMemoryJournalFiles();
        if (state.range(0) == 1) {
            char pattern[] = "/var/tmp/quillon-journal-bench-XXXXXX";
            if (::mkdtemp(pattern) == nullptr) {
                state.SkipWithError("no folder for the journal");
            } else {
                folder_ = pattern;
                inner = MakeFolderJournalFiles(folder_ + "/mailbox-journal");
            }
        }
        files = std::make_shared<CountedJournalFiles>(inner);
        SetMailboxJournalFiles(files);
    }
    ~DemoWithJournal()
    {
        SetMailboxJournalFiles(MakeMemoryJournalFiles());
        platform::SetDriveProvider(nullptr);
        ResetTransportState();
        if (!folder_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(folder_, ignored);
        }
    }
    DemoWithJournal(const DemoWithJournal&) = delete;
    DemoWithJournal& operator=(const DemoWithJournal&) = delete;
    std::shared_ptr<CountedJournalFiles> files;

private:
    platform::ScopedVirtualTime time_;
    std::shared_ptr<sim::Emulator> emulator_;
    std::string folder_;
};

// What the mailbox journal adds to the demo's start-up discovery: the same scan with the journal
// in memory (argument 0: its bookkeeping, the IDENTIFY of each kept disk and the read-back of each
// restored sector) and in a folder on disk (argument 1: besides, every record written, synced,
// renamed and its folder synced, and dropped again). Wall-clock time; the protocol's pauses are
// virtual and not in it (they are the same either way: 1.2 s per plain disk).
void BM_DemoDiscoveryJournalCost(benchmark::State& state)
{
    DemoWithJournal demo(state);
    const std::shared_ptr<CountedJournalFiles>& files = demo.files;
    uint64_t scans = 0;
    for (auto _ : state) {
        ResetTransportState();
        benchmark::DoNotOptimize(EnumerateControllers(nullptr));
        ++scans;
    }
    state.counters["records_per_scan"] = static_cast<double>(files->records) / static_cast<double>(scans);
    state.counters["syncs_per_scan"] = static_cast<double>(files->syncs) / static_cast<double>(scans);
}
BENCHMARK(BM_DemoDiscoveryJournalCost)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same for one monitoring step of the demo (change detection and a status poll of both
// controllers), which the monitor thread repeats: each exchange keeps the mailbox sector, so each
// is journaled.
void BM_DemoMonitoringStepJournalCost(benchmark::State& state)
{
    DemoWithJournal demo(state);
    const std::shared_ptr<CountedJournalFiles>& files = demo.files;
    ResetTransportState();
    const int controllers = EnumerateControllers(nullptr);
    const uint64_t recordsBefore = files->records;
    uint64_t steps = 0;
    for (auto _ : state) {
        bool changed = DetectConfigurationChange();
        for (int c = 0; c < controllers; ++c) {
            uint8_t report[2];
            HW_MONITOR_INFO monitor;
            changed |= PollControllerStatus(c, report, &monitor, StoredBoardCheck(c));
        }
        benchmark::DoNotOptimize(changed);
        ++steps;
    }
    state.counters["records_per_step"] =
        static_cast<double>(files->records - recordsBefore) / static_cast<double>(steps);
}
BENCHMARK(BM_DemoMonitoringStepJournalCost)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Drives whose cache flush is nothing (argument 0: a drive without a volatile cache), the
// emulator's counted flush (1), or a 512-byte write and fdatasync of a scratch file under
// /var/tmp (2: what a flush costs this machine's own disk at least). Everything else goes to
// the emulator.
class FlushCostDrives final : public platform::DriveProvider {
public:
    FlushCostDrives(std::shared_ptr<sim::Emulator> emulator, int mode, int scratch)
        : inner_(std::make_shared<sim::SimDriveProvider>(std::move(emulator))), mode_(mode), scratch_(scratch)
    {
    }
    std::unique_ptr<platform::Drive> Open(int number, platform::OpenError& error) override
    {
        auto drive = inner_->Open(number, error);
        return drive ? std::make_unique<Drive>(std::move(drive), *this) : nullptr;
    }
    uint64_t flushes = 0;

private:
    class Drive final : public platform::Drive {
    public:
        Drive(std::unique_ptr<platform::Drive> inner, FlushCostDrives& owner) : inner_(std::move(inner)), owner_(owner) {}
        int64_t ReadAt(int64_t offset, void* buffer, uint32_t length) override
        {
            return inner_->ReadAt(offset, buffer, length);
        }
        int64_t WriteAt(int64_t offset, const void* buffer, uint32_t length) override
        {
            return inner_->WriteAt(offset, buffer, length);
        }
        bool AtaIdentify(uint8_t data[512]) override { return inner_->AtaIdentify(data); }
        bool QueryStorageDescriptor(platform::StorageDescriptor& out) override
        {
            return inner_->QueryStorageDescriptor(out);
        }
        platform::DiskUse SystemUse() const override { return inner_->SystemUse(); }
        bool Flush() override
        {
            ++owner_.flushes;
            if (owner_.mode_ == 1)
                return inner_->Flush();
            if (owner_.mode_ == 2) {
                const uint8_t sector[512] = {};
                return ::pwrite(owner_.scratch_, sector, sizeof(sector), 0) == 512 && ::fdatasync(owner_.scratch_) == 0;
            }
            return true;
        }

    private:
        std::unique_ptr<platform::Drive> inner_;
        FlushCostDrives& owner_;
    };
    std::shared_ptr<platform::DriveProvider> inner_;
    int mode_;
    int scratch_;
};

// What the flush before each record's drop adds to a full discovery of sixteen drives: the same
// scan with flushes that cost nothing, the emulator's flush, and a flush as dear as an
// fdatasync of this machine's disk (see FlushCostDrives). The journal is in memory, so the
// difference is the flush alone. Wall-clock time; the protocol's pauses are virtual.
void BM_FullDiscoveryFlushCost(benchmark::State& state)
{
    platform::ScopedVirtualTime time;
    auto emulator = std::make_shared<sim::Emulator>(SixteenDrives());
    sim::InstallEmulator(emulator);
    emulator->SetIoLogEnabled(false);
    char pattern[] = "/var/tmp/quillon-flush-bench-XXXXXX";
    const int scratch = state.range(0) == 2 ? ::mkstemp(pattern) : -1;
    if (state.range(0) == 2 && scratch < 0)
        state.SkipWithError("no scratch file for the flush");
    auto drives = std::make_shared<FlushCostDrives>(emulator, static_cast<int>(state.range(0)), scratch);
    platform::SetDriveProvider(drives);
    uint64_t scans = 0;
    for (auto _ : state) {
        ResetTransportState();
        benchmark::DoNotOptimize(EnumerateControllers(nullptr));
        ++scans;
    }
    state.counters["flushes_per_scan"] = static_cast<double>(drives->flushes) / static_cast<double>(scans);
    platform::SetDriveProvider(nullptr);
    ResetTransportState();
    if (scratch >= 0) {
        ::close(scratch);
        ::unlink(pattern);
    }
}
BENCHMARK(BM_FullDiscoveryFlushCost)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
