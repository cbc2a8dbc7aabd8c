#include "platform/writer_look.h"

#include "platform/clock.h"
#include "platform/linux_drive.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>

namespace platform {
namespace {

namespace fs = std::filesystem;

// Events the watch keeps for Read at most; past that it reports an overflow.
constexpr size_t kMaxKeptEvents = 4096;

class InotifyOpenWatch final : public NodeOpenWatch {
public:
    explicit InotifyOpenWatch(int fd) : fd_(fd), stop_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)), emptyAt_(MachineMonotonicMs())
    {
        // Without the thread the queue is read only at Read: opens read late are unsure, which
        // costs looks but misses nothing.
        if (stop_ >= 0) {
            try {
                reader_ = std::thread([this] { Run(); });
            } catch (const std::system_error&) {
                // No thread to be had: as without the eventfd.
            }
        }
    }
    ~InotifyOpenWatch() override
    {
        if (reader_.joinable()) {
            const uint64_t one = 1;
            while (::write(stop_, &one, sizeof(one)) < 0 && errno == EINTR) {
            }
            reader_.join();
        }
        if (stop_ >= 0)
            ::close(stop_);
        ::close(fd_);
    }
    InotifyOpenWatch(const InotifyOpenWatch&) = delete;
    InotifyOpenWatch& operator=(const InotifyOpenWatch&) = delete;

    bool Watch(const std::string& node) override { return Add(node, IN_OPEN | IN_CLOSE_WRITE | IN_CLOSE_NOWRITE, false); }

    bool WatchFolder(const std::string& folder) override
    {
        // A folder that is not there is no failure: its making shows in the folder above it.
        const bool added = Add(folder, IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF
                                           | IN_MOVE_SELF | IN_ONLYDIR,
                               true);
        return added || errno == ENOENT;
    }

    bool WatchOpensIn(const std::string& folder) override
    {
        return Add(folder, IN_OPEN | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF
                               | IN_ONLYDIR,
                   true, true);
    }

    NodeOpenReport Read() override
    {
        std::lock_guard<std::mutex> guard(lock_);
        (void)Drain();
        NodeOpenReport report = std::move(kept_);
        kept_ = NodeOpenReport{};
        return report;
    }

private:
    struct Watched {
        std::vector<std::string> names;
        bool folder = false;
        bool opensIn = false;  // WatchOpensIn: opens of the block nodes in it are reported
    };

    // The thread: reads the queue as soon as something arrives and at least every
    // kOpenWatchReadMs, so that an open waits in it for a short, known time.
    void Run()
    {
        for (;;) {
            struct pollfd fds[2] = {{fd_, POLLIN, 0}, {stop_, POLLIN, 0}};
            const int ready = ::poll(fds, 2, static_cast<int>(kOpenWatchReadMs));
            if (ready < 0 && errno != EINTR)
                return;  // Read still reads; its opens are then unsure
            if (ready > 0 && (fds[1].revents & POLLIN) != 0)
                return;
            std::lock_guard<std::mutex> guard(lock_);
            if (!Drain())
                return;  // a descriptor that fails would wake poll at once, again and again
        }
    }

    // Reads everything queued into kept_; false when the read failed. Called with lock_ held.
    bool Drain()
    {
        alignas(struct inotify_event) char buffer[16384];
        for (;;) {
            const uint64_t before = MachineMonotonicMs();
            const ssize_t got = ::read(fd_, buffer, sizeof(buffer));
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0 && errno == EAGAIN) {
                emptyAt_ = before;  // the queue was empty after this
                return true;
            }
            if (got <= 0) {
                kept_.overflow = true;  // what was lost cannot be told
                return false;
            }
            // Everything read was queued after emptyAt_: an open can have had others folded into it
            // for no longer than this.
            const bool unsure = MachineMonotonicMs() - emptyAt_ > kOpenFoldBoundMs;
            for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(struct inotify_event)) <= got;) {
                struct inotify_event event;
                std::memcpy(&event, buffer + at, sizeof(event));
                const size_t room = static_cast<size_t>(got - at) - sizeof(event);
                const char* name = buffer + at + sizeof(event);
                const std::string child = event.len > 0 && event.len <= room ? std::string(name, strnlen(name, event.len))
                                                                              : std::string();
                at += static_cast<ssize_t>(sizeof(event) + event.len);
                Note(event, child, unsure);
            }
        }
    }

    void Note(const struct inotify_event& event, const std::string& child, bool unsure)
    {
        if ((event.mask & IN_Q_OVERFLOW) != 0)
            kept_.overflow = true;
        const auto watched = watches_.find(event.wd);
        if (watched == watches_.end())
            return;
        if ((event.mask & IN_IGNORED) != 0) {
            // The kernel ended the watch (its node or folder went).
            kept_.nodesChanged = true;
            watches_.erase(watched);
            return;
        }
        if ((event.mask & IN_OPEN) != 0 && watched->second.opensIn && !child.empty() && !watched->second.names.empty()) {
            // Only a block device node there may be a disk's. The folder is reached through a
            // process of its namespace; the latest one that still leads there is asked.
            for (auto name = watched->second.names.rbegin(); name != watched->second.names.rend(); ++name) {
                struct stat folder {};
                if (::stat(name->c_str(), &folder) != 0)
                    continue;
                // A node gone again by now may have been a disk's too.
                const std::string path = *name + "/" + child;
                struct stat st {};
                if (::lstat(path.c_str(), &st) != 0 || S_ISBLK(st.st_mode)) {
                    if (kept_.events.size() >= kMaxKeptEvents) {
                        kept_.overflow = true;
                        kept_.events.clear();
                    }
                    kept_.events.push_back(NodeEvent{path, true, unsure, true});
                }
                break;
            }
        }
        if ((event.mask & (IN_OPEN | IN_CLOSE_WRITE | IN_CLOSE_NOWRITE)) != 0 && !watched->second.folder) {
            for (const std::string& name : watched->second.names) {
                if (kept_.events.size() >= kMaxKeptEvents) {
                    kept_.overflow = true;
                    kept_.events.clear();
                }
                // One event has one of the bits; an open and a close folded together cannot be.
                if ((event.mask & IN_OPEN) != 0)
                    kept_.events.push_back(NodeEvent{name, true, unsure});
                if ((event.mask & (IN_CLOSE_WRITE | IN_CLOSE_NOWRITE)) != 0)
                    kept_.events.push_back(NodeEvent{name, false, unsure});
            }
        }
        if ((event.mask & (IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF)) != 0)
            kept_.nodesChanged = true;
    }

    bool Add(const std::string& path, uint32_t mask, bool folder, bool opensIn = false)
    {
        std::lock_guard<std::mutex> guard(lock_);
        const int wd = ::inotify_add_watch(fd_, path.c_str(), mask);
        if (wd < 0)
            return false;
        Watched& w = watches_[wd];
        w.folder = folder;
        w.opensIn = opensIn;
        if (std::find(w.names.begin(), w.names.end(), path) == w.names.end())
            w.names.push_back(path);
        return true;
    }

    const int fd_;
    const int stop_;  // an eventfd: written to stop the thread
    std::mutex lock_;  // the queue's reads, watches_ and kept_
    std::map<int, Watched> watches_;
    NodeOpenReport kept_;
    uint64_t emptyAt_;  // when the queue was last found empty (steady clock, ms)
    std::thread reader_;
};

}  // namespace

std::unique_ptr<NodeOpenWatch> MakeInotifyOpenWatch()
{
    const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0)
        return nullptr;
    return std::make_unique<InotifyOpenWatch>(fd);
}

std::vector<std::string> LinuxDiskNodes(const LinuxDriveRoots& roots, const std::string& name)
{
    std::vector<std::string> nodes{roots.dev + "/" + name};
    const fs::path disk = fs::path(roots.sysfs) / "block" / name;
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(disk, ec)) {
        std::error_code partitionError;
        if (fs::exists(entry.path() / "partition", partitionError))
            nodes.push_back(roots.dev + "/" + entry.path().filename().string());
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(disk / "device" / "scsi_generic", ec))
        nodes.push_back(roots.dev + "/" + entry.path().filename().string());
    for (const fs::directory_entry& entry : fs::directory_iterator(disk / "device" / "bsg", ec))
        nodes.push_back(roots.dev + "/bsg/" + entry.path().filename().string());
    return nodes;
}

WriterLookRule::WriterLookRule(std::unique_ptr<NodeOpenWatch> watch,
                               std::function<std::vector<std::string>(const std::string&)> nodes,
                               std::vector<std::string> folders, std::function<std::vector<std::string>()> present,
                               std::function<std::vector<std::string>()> elsewhere)
    : watch_(std::move(watch)),
      nodesOf_(std::move(nodes)),
      folders_(std::move(folders)),
      present_(std::move(present)),
      elsewhere_(std::move(elsewhere))
{
}

void WriterLookRule::ReadWatch(const std::string& ours, bool ourOpen)
{
    if (!watch_)
        return;
    const NodeOpenReport report = watch_->Read();
    if (report.overflow || report.nodesChanged)
        doubt_ = true;
    bool forgiven = ours.empty();
    for (const NodeEvent& event : report.events) {
        if (event.elsewhere) {
            // A block node of another mount namespace: it may be any disk's.
            doubt_ = doubt_ || event.open;
            continue;
        }
        if (!forgiven && event.node == ours && event.open == ourOpen) {
            forgiven = true;
            continue;
        }
        for (auto& [name, disk] : disks_) {
            if (std::find(disk.nodes.begin(), disk.nodes.end(), event.node) == disk.nodes.end())
                continue;
            int& unclosed = disk.unclosed[event.node];
            if (event.open) {
                ++unclosed;
                disk.unsure = disk.unsure || event.unsure;
                continue;
            }
            // A close while the look ran may be of a file it started with, one the walk had not
            // reached yet: it cannot be told from the close of a file opened since.
            disk.closedWhileLooking = disk.closedWhileLooking || looking_;
            // A close with no open since the look before it is of a file opened before the look.
            if (unclosed > 0) {
                --unclosed;
                disk.paired = true;
            }
        }
    }
}

bool WriterLookRule::Serves(const std::string& name, bool afterWrites, uint64_t writes,
                            const std::function<bool()>& held)
{
    ReadWatch();
    const Disk& disk = disks_[name];
    if (!taken_)
        return false;
    if (forgotten_ && MonotonicMs() - lookStartMs_ >= kScanLookAgeMs)
        return false;
    forgotten_ = false;
    // Every file of the disk's nodes opened since before the look started is closed again: the
    // look shows the disk's users. Closes count only when no file the look started with could
    // have made them (`held` is asked once at most).
    int heldAnswer = -1;
    // Whether a close seen since the look can be matched to an open since it at all.
    const auto closesCouldCount = [&] {
        if (disk.closedWhileLooking)
            return false;
        if (heldAnswer < 0)
            heldAnswer = held && held() ? 1 : 0;
        return heldAnswer == 0;
    };
    const auto closesCount = [&] { return !disk.paired || closesCouldCount(); };
    const auto allClosed = [&disk] {
        return std::all_of(disk.unclosed.begin(), disk.unclosed.end(),
                           [](const std::pair<const std::string, int>& n) { return n.second == 0; });
    };
    const auto watchedSince = [&] { return !doubt_ && disk.coveredFrom <= look_ && !disk.unsure; };
    if (watchedSince() && allClosed() && closesCount())
        return true;
    if (afterWrites ? lookWrites_ == writes : MonotonicMs() - lookStartMs_ < kWriterLookReuseMs)
        return true;  // a look taken after this process's last write, or a young one
    // Only opens not closed yet stand in the way: their closes are waited for a short while.
    for (uint64_t waited = 0; waited < kOpenCloseWaitMs && watchedSince() && !allClosed() && closesCouldCount();
         waited += kOpenCloseWaitStepMs) {
        SleepMs(kOpenCloseWaitStepMs);
        ReadWatch();
        if (watchedSince() && allClosed() && closesCount())
            return true;
    }
    return false;
}

void WriterLookRule::LookStarts(uint64_t writes)
{
    // What was opened before now is what the look shows.
    ReadWatch();
    ++look_;
    unwatched_ = watch_ != nullptr ? std::string() : std::string("no inotify watch could be had");
    // The first path that could not be watched, with the kernel's reason.
    const auto failed = [this](const std::string& path) {
        const int error = errno;
        if (unwatched_.empty())
            unwatched_ = error == ENOSPC
                ? "the limit of inotify watches (fs.inotify.max_user_watches) is reached"
                : path + " cannot be watched: " + std::strerror(error);
        return false;
    };
    bool folders = watch_ != nullptr;
    for (const std::string& folder : folders_)
        folders = watch_ != nullptr && (watch_->WatchFolder(folder) || failed(folder)) && folders;
    if (elsewhere_) {
        for (const std::string& folder : elsewhere_())
            folders = watch_ != nullptr && (watch_->WatchOpensIn(folder) || failed(folder)) && folders;
    }
    if (present_) {
        for (const std::string& name : present_())
            (void)disks_[name];
    }
    for (auto& [name, disk] : disks_) {
        disk.nodes = nodesOf_(name);
        bool watched = folders && !disk.nodes.empty();
        for (size_t i = 0; watched && i < disk.nodes.size(); ++i)
            watched = watch_->Watch(disk.nodes[i]) || failed(disk.nodes[i]);
        // Every watch is in place before the look starts, so it covers this look.
        disk.coveredFrom = watched ? look_ : UINT64_MAX;
        disk.unclosed.clear();
        disk.unsure = false;
        disk.paired = false;
        disk.closedWhileLooking = false;
    }
    doubt_ = false;
    forgotten_ = false;
    taken_ = true;
    looking_ = true;
    lookStartMs_ = MonotonicMs();
    lookWrites_ = writes;
}

void WriterLookRule::LookEnds()
{
    ReadWatch();
    looking_ = false;
}

int WriterLookRule::OwnOpen(const std::string& node, const std::function<int()>& open)
{
    ReadWatch();
    const int opened = open();
    const int error = errno;  // the caller's to read
    // Only an open that succeeded is reported; a failed one leaves any report of the node another's.
    ReadWatch(opened >= 0 ? node : std::string(), true);
    errno = error;
    return opened;
}

int WriterLookRule::OwnClose(const std::string& node, const std::function<int()>& close)
{
    ReadWatch();
    const int closed = close();
    const int error = errno;
    // The descriptor is gone even when close reports an error; a close is reported when it was
    // the file's last reference, so at most one report of the node is ours.
    ReadWatch(node, false);
    errno = error;
    return closed;
}

}  // namespace platform
