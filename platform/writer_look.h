// When the Linux backend looks at the kernel for other programs that hold a disk open, and when
// an earlier look still answers. A look walks every process's descriptors (FindLinuxDiskUse), so
// it costs more the busier the machine; the questions of every disk share one look, and a look
// answers a question:
//  - for 250 ms from its start (kWriterLookReuseMs), whatever it cost; or
//  - whatever its age, when every device node of the disk (the disk's, its partitions', its SCSI
//    generic and bsg nodes') has been watched since before the look started and every open of
//    one reported since was matched by a close of that node. A program must open a node to use
//    the disk, and the kernel reports a close (IN_CLOSE_WRITE, IN_CLOSE_NOWRITE) only when the
//    opened file is released for good: its last descriptor in any process or thread, an
//    io_uring's registered file, a mapping, a descriptor in flight over a socket all hold it. So
//    when the opens since the look are all closed, no file opened since survives and the look
//    still shows the disk's users: udev's and blkid's probes, or a dd that opened and closed,
//    cost no look (inotify tells all that to any user who may read the nodes). A writer that
//    opened, wrote and closed in between is caught by the write-back, as a fresh look would
//    leave it to be.
// A close does not say which file it releases, so closes count only when no file the look started
// with can make them: a disk the look found held by another program in any mode (the `held`
// answer of Serves; a look that could not look into every process counts as such), or one a close
// of which was reported while the look ran (a holder the walk had not reached yet), takes a new
// look at any open since, as without closes.
// inotify folds an event into the unread one before it when they are the same (an open of a node
// right after an unread open of it): two opens and one close then look matched. The fold can only
// join an open to one still in the queue, so the watch tells each open how long its queue had
// gone unread (NodeEvent::unsure: more than kOpenFoldBoundMs since the queue was last found
// empty), and an unsure open is never matched. inotify's watch is read by a thread of its own
// every kOpenWatchReadMs and at once when something arrives, so only an open of the same node
// within at most kOpenFoldBoundMs after another open of it (normally microseconds: the thread's
// wake-up) that is still unread can be folded and missed; it is seen at the next look. (Read only
// at the questions, the queue of an idle monitor would stay unread for a whole cycle and every
// probe in it would be unsure.)
// Any doubt means a new look: a watch that could not be placed, lost events (IN_Q_OVERFLOW), a
// node made, removed or renamed in the device folders (IN_CREATE, IN_DELETE, IN_MOVED_*, a watch
// the kernel ended), and a full scan (Forget) when the last look is kScanLookAgeMs old: what no
// watch sees (a node made outside the device folders) is then seen at the next scan a minute
// after the last look, while back-to-back scans cost no look. The backend's own opens and closes
// of a disk's nodes are bracketed (OwnOpen, OwnClose): the open or close each one reports is
// ours and counts neither way. The watch is a seam (NodeOpenWatch), so tests drive the rule with
// a fake one and the virtual clock.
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
// An open read from the watch's queue longer than this after the queue was last found empty may
// have others of its node folded into it (NodeEvent::unsure).
inline constexpr uint64_t kOpenFoldBoundMs = kWriterLookReuseMs;
// The inotify watch's thread reads the queue at least this often.
inline constexpr uint64_t kOpenWatchReadMs = 100;
// An open whose close has not come yet when a look would be taken is most often a prober still
// reading the disk (udev opens a disk to probe it each time a handle that could write it closes,
// the manager's own included): its close is waited for this long, in steps of
// kOpenCloseWaitStepMs through the clock, before the look is taken.
inline constexpr uint64_t kOpenCloseWaitMs = 100;
inline constexpr uint32_t kOpenCloseWaitStepMs = 5;

// One open or close of a watched node, as the kernel reported it.
struct NodeEvent {
    std::string node;
    bool open = true;     // an open; false: a close (the opened file released for good, written or not)
    bool unsure = false;  // an open read more than kOpenFoldBoundMs after the queue was last empty
    // An open of a block device node in a folder watched with WatchOpensIn (another mount
    // namespace's /dev): which disk it is cannot be told by the node's name.
    bool elsewhere = false;
};

// What the open watch read since it was last asked.
struct NodeOpenReport {
    std::vector<NodeEvent> events;  // opens and closes of the watched nodes, in the kernel's order
    bool overflow = false;          // events were lost: anything may have been opened
    bool nodesChanged = false;      // a node was made, removed or renamed, or a watch ended
};

// Tells which device nodes were opened, by anyone.
class NodeOpenWatch {
public:
    virtual ~NodeOpenWatch() = default;
    // Watches `node` for opens and closes (a watch in place stays); false when it cannot be watched.
    [[nodiscard]] virtual bool Watch(const std::string& node) = 0;
    // Watches `folder` for nodes made, removed or renamed in it; false when it cannot be watched.
    [[nodiscard]] virtual bool WatchFolder(const std::string& folder) = 0;
    // Watches `folder` (another mount namespace's /dev) for opens of the block device nodes in it
    // (NodeEvent::elsewhere) and for nodes made, removed or renamed; false when it cannot be.
    [[nodiscard]] virtual bool WatchOpensIn(const std::string& folder)
    {
        (void)folder;
        return false;
    }
    // What arrived since the last call; never waits.
    [[nodiscard]] virtual NodeOpenReport Read() = 0;
};

// inotify: IN_OPEN, IN_CLOSE_WRITE and IN_CLOSE_NOWRITE on each node, IN_CREATE/IN_DELETE/
// IN_MOVED_* on folders. A thread of the watch reads its queue every kOpenWatchReadMs and as soon
// as an event arrives, and keeps what it read for Read (at most a bounded number of events, past
// which it reports an overflow); it is stopped and joined when the watch goes. nullptr when no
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
    // `folders` the device folders whose changes matter, `present` the disks there are now: each
    // look watches theirs too, so a disk first asked about after a look (the next disk of a scan)
    // is covered by it (empty: only the disks asked about).
    // `elsewhere` lists, at each look, the device folders of the other mount namespaces: a disk's
    // node made there is opened without a report of its nodes here, so an open of a block node
    // in one of them means a new look, and one that cannot be watched leaves only the look's age.
    WriterLookRule(std::unique_ptr<NodeOpenWatch> watch, std::function<std::vector<std::string>(const std::string&)> nodes,
                   std::vector<std::string> folders, std::function<std::vector<std::string>()> present = nullptr,
                   std::function<std::vector<std::string>()> elsewhere = nullptr);

    // Whether the last look answers the question about disk `name` now (`afterWrites`: the one
    // after this process's writes; `writes`: this process's sector writes so far). The watch's
    // reports are read first. `held` tells whether the last look found another program holding
    // the disk in any mode; it is asked only when an open since the look was matched by a close.
    [[nodiscard]] bool Serves(const std::string& name, bool afterWrites, uint64_t writes,
                              const std::function<bool()>& held = nullptr);
    // A look is about to be taken: the nodes of every disk present or asked about are watched (again), what
    // the watch reported is read, and the look counts as taken from now.
    void LookStarts(uint64_t writes);
    // The look is done: what the watch reported while it ran is read (a close then may be of a
    // file the look started with).
    void LookEnds();
    // Our own open of `node` (one of a disk's nodes): `open` runs between two reads of the watch,
    // and the open the second reports of that node is ours. Returns what `open` returned.
    int OwnOpen(const std::string& node, const std::function<int()>& open);
    // Our own close of a descriptor of `node`, bracketed as OwnOpen: the close the second read
    // reports of that node is ours. Returns what `close` returned.
    int OwnClose(const std::string& node, const std::function<int()>& close);
    // A full scan begins: the next question takes a new look when the last is kScanLookAgeMs old.
    void Forget() { forgotten_ = true; }
    // Why the last look's disks are not all watched (every question then takes a look of its own):
    // no watch at all, or the first node or folder that could not be watched and the kernel's
    // reason; empty when they are.
    [[nodiscard]] const std::string& Unwatched() const { return unwatched_; }
    // When the last look started (platform::MonotonicMs).
    [[nodiscard]] uint64_t LookStartMs() const { return lookStartMs_; }

private:
    struct Disk {
        std::vector<std::string> nodes;
        uint64_t coveredFrom = UINT64_MAX;    // the first look its watches cover (all in place before it)
        std::map<std::string, int> unclosed;  // opens of each node since the last look, not yet closed
        bool unsure = false;                  // an open since the last look may hide others folded into it
        bool paired = false;                  // an open since the last look was matched by a close
        bool closedWhileLooking = false;      // a close of a node reported while the last look ran
    };
    // Reads the watch; `ours` (not empty): one open (`ourOpen`) or close of that node is our own.
    void ReadWatch(const std::string& ours = std::string(), bool ourOpen = true);

    std::unique_ptr<NodeOpenWatch> watch_;
    std::function<std::vector<std::string>(const std::string&)> nodesOf_;
    std::vector<std::string> folders_;
    std::function<std::vector<std::string>()> present_;
    std::function<std::vector<std::string>()> elsewhere_;
    std::map<std::string, Disk> disks_;
    bool doubt_ = false;  // lost events or changed nodes since the last look started
    bool forgotten_ = false;
    bool taken_ = false;
    bool looking_ = false;  // between LookStarts and LookEnds
    uint64_t look_ = 0;  // the number of the last look
    uint64_t lookStartMs_ = 0;
    uint64_t lookWrites_ = 0;
    std::string unwatched_;
};

}  // namespace platform
