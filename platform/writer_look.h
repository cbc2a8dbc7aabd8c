// When the Linux backend looks at the kernel for other programs that hold a disk open, and when
// an earlier look still answers. A look walks every process's descriptors (FindLinuxDiskUse), so
// it costs more the busier the machine; the questions of every disk share one look, and a look
// answers a question:
//  - for 250 ms from its start (kWriterLookReuseMs), whatever it cost; or
//  - whatever its age, when every device node of the disk (the disk's, its partitions', its SCSI
//    generic and bsg nodes') has been watched for opens since before the look started, and no
//    open of one was reported since. A program must open a node to use the disk, so a disk that
//    nobody opened since the look shows the same writers (inotify IN_OPEN tells that to any user
//    who may read the nodes).
// Any doubt means a new look: a watch that could not be placed, lost events (IN_Q_OVERFLOW), a
// node made, removed or renamed in the device folders (IN_CREATE, IN_DELETE, IN_MOVED_*, a watch
// the kernel ended), and a full scan (Forget) when the last look is kScanLookAgeMs old: what no
// watch sees (a node made outside the device folders) is then seen at the next scan a minute
// after the last look, while back-to-back scans cost no look. The backend's own opens of a disk's nodes are
// bracketed (OwnOpen): the open each one reports is ours. The watch is a seam (NodeOpenWatch), so
// tests drive the rule with a fake one and the virtual clock.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace platform {

struct LinuxDriveRoots;

// A look answers a question before a disk's first write for this long from its start.
inline constexpr uint64_t kWriterLookReuseMs = 250;
// A full scan takes a new look when the last one started at least this long before.
inline constexpr uint64_t kScanLookAgeMs = 60000;

// What the open watch read since it was last asked.
struct NodeOpenReport {
    std::vector<std::string> opened;  // the watched nodes something opened, one entry an event
    bool overflow = false;            // events were lost: anything may have been opened
    bool nodesChanged = false;        // a node was made, removed or renamed, or a watch ended
};

// Tells which device nodes were opened, by anyone.
class NodeOpenWatch {
public:
    virtual ~NodeOpenWatch() = default;
    // Watches `node` for opens (a watch in place stays); false when it cannot be watched.
    [[nodiscard]] virtual bool Watch(const std::string& node) = 0;
    // Watches `folder` for nodes made, removed or renamed in it; false when it cannot be watched.
    [[nodiscard]] virtual bool WatchFolder(const std::string& folder) = 0;
    // What arrived since the last call; never waits.
    [[nodiscard]] virtual NodeOpenReport Read() = 0;
};

// inotify: IN_OPEN on each node, IN_CREATE/IN_DELETE/IN_MOVED_* on folders. nullptr when no
// inotify instance can be had.
[[nodiscard]] std::unique_ptr<NodeOpenWatch> MakeInotifyOpenWatch();

// The device nodes of disk `name` (a folder of <sysfs>/block): <dev>/<name>, <dev>/<partition>
// for each partition sysfs shows, <dev>/<sgN> for its SCSI generic node and <dev>/bsg/<id> for its
// bsg node.
[[nodiscard]] std::vector<std::string> LinuxDiskNodes(const LinuxDriveRoots& roots, const std::string& name);

// The rule above, for one look shared by every disk. Not thread-safe: the backend holds its
// look's lock around every call.
class WriterLookRule {
public:
    // `watch` nullptr: looks answer for kWriterLookReuseMs only. `nodes` gives a disk's nodes,
    // `folders` the device folders whose changes matter.
    WriterLookRule(std::unique_ptr<NodeOpenWatch> watch, std::function<std::vector<std::string>(const std::string&)> nodes,
                   std::vector<std::string> folders);

    // Whether the last look answers the question about disk `name` now (`afterWrites`: the one
    // after this process's writes; `writes`: this process's sector writes so far). The watch's
    // reports are read first.
    [[nodiscard]] bool Serves(const std::string& name, bool afterWrites, uint64_t writes);
    // A look is about to be taken: the nodes of every disk asked about are watched (again), what
    // the watch reported is read, and the look counts as taken from now.
    void LookStarts(uint64_t writes);
    // Our own open of `node` (one of a disk's nodes): `open` runs between two reads of the watch,
    // and the open the second reports of that node is ours. Returns what `open` returned.
    int OwnOpen(const std::string& node, const std::function<int()>& open);
    // A full scan begins: the next question takes a new look when the last is kScanLookAgeMs old.
    void Forget() { forgotten_ = true; }

    [[nodiscard]] bool Taken() const { return taken_; }

private:
    struct Disk {
        std::vector<std::string> nodes;
        uint64_t coveredFrom = UINT64_MAX;  // the first look its watches cover (all in place before it)
        bool opened = false;                // a node of it was opened since the last look started
    };
    // Reads the watch; `ours` (not empty): one open of that node is our own.
    void ReadWatch(const std::string& ours = std::string());

    std::unique_ptr<NodeOpenWatch> watch_;
    std::function<std::vector<std::string>(const std::string&)> nodesOf_;
    std::vector<std::string> folders_;
    std::map<std::string, Disk> disks_;
    bool foldersWatched_ = false;
    bool doubt_ = false;  // lost events or changed nodes since the last look started
    bool forgotten_ = false;
    bool taken_ = false;
    uint64_t look_ = 0;  // the number of the last look
    uint64_t lookStartMs_ = 0;
    uint64_t lookWrites_ = 0;
};

}  // namespace platform
