#include "platform/writer_look.h"

#include "platform/clock.h"
#include "platform/linux_drive.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace platform {
namespace {

namespace fs = std::filesystem;

class InotifyOpenWatch final : public NodeOpenWatch {
public:
    explicit InotifyOpenWatch(int fd) : fd_(fd) {}
    ~InotifyOpenWatch() override { ::close(fd_); }
    InotifyOpenWatch(const InotifyOpenWatch&) = delete;
    InotifyOpenWatch& operator=(const InotifyOpenWatch&) = delete;

    bool Watch(const std::string& node) override { return Add(node, IN_OPEN, false); }

    bool WatchFolder(const std::string& folder) override
    {
        // A folder that is not there is no failure: its making shows in the folder above it.
        const bool added = Add(folder, IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF
                                           | IN_MOVE_SELF | IN_ONLYDIR,
                               true);
        return added || errno == ENOENT;
    }

    NodeOpenReport Read() override
    {
        NodeOpenReport report;
        alignas(struct inotify_event) char buffer[16384];
        for (;;) {
            const ssize_t got = ::read(fd_, buffer, sizeof(buffer));
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0 && errno == EAGAIN)
                break;
            if (got <= 0) {
                report.overflow = true;  // what was lost cannot be told
                break;
            }
            for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(struct inotify_event)) <= got;) {
                struct inotify_event event;
                std::memcpy(&event, buffer + at, sizeof(event));
                at += static_cast<ssize_t>(sizeof(event) + event.len);
                if ((event.mask & IN_Q_OVERFLOW) != 0)
                    report.overflow = true;
                const auto watched = watches_.find(event.wd);
                if (watched == watches_.end())
                    continue;
                if ((event.mask & IN_IGNORED) != 0) {
                    // The kernel ended the watch (its node or folder went).
                    report.nodesChanged = true;
                    watches_.erase(watched);
                    continue;
                }
                if ((event.mask & IN_OPEN) != 0 && !watched->second.folder) {
                    for (const std::string& name : watched->second.names)
                        report.opened.push_back(name);
                }
                if ((event.mask & (IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF))
                    != 0)
                    report.nodesChanged = true;
            }
        }
        return report;
    }

private:
    struct Watched {
        std::vector<std::string> names;
        bool folder = false;
    };
    bool Add(const std::string& path, uint32_t mask, bool folder)
    {
        const int wd = ::inotify_add_watch(fd_, path.c_str(), mask);
        if (wd < 0)
            return false;
        Watched& w = watches_[wd];
        w.folder = folder;
        if (std::find(w.names.begin(), w.names.end(), path) == w.names.end())
            w.names.push_back(path);
        return true;
    }

    int fd_;
    std::map<int, Watched> watches_;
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
                               std::vector<std::string> folders)
    : watch_(std::move(watch)), nodesOf_(std::move(nodes)), folders_(std::move(folders))
{
}

void WriterLookRule::ReadWatch(const std::string& ours)
{
    if (!watch_)
        return;
    const NodeOpenReport report = watch_->Read();
    if (report.overflow || report.nodesChanged)
        doubt_ = true;
    bool forgiven = ours.empty();
    for (const std::string& node : report.opened) {
        if (!forgiven && node == ours) {
            forgiven = true;
            continue;
        }
        for (auto& [name, disk] : disks_) {
            if (std::find(disk.nodes.begin(), disk.nodes.end(), node) != disk.nodes.end())
                disk.opened = true;
        }
    }
}

bool WriterLookRule::Serves(const std::string& name, bool afterWrites, uint64_t writes)
{
    ReadWatch();
    const Disk& disk = disks_[name];
    if (!taken_)
        return false;
    if (forgotten_ && MonotonicMs() - lookStartMs_ >= kScanLookAgeMs)
        return false;
    forgotten_ = false;
    // Nobody opened a node of the disk since before the look started: it shows the disk's users.
    if (!doubt_ && disk.coveredFrom <= look_ && !disk.opened)
        return true;
    if (afterWrites)
        return lookWrites_ == writes;  // a look taken after this process's last write
    return MonotonicMs() - lookStartMs_ < kWriterLookReuseMs;
}

void WriterLookRule::LookStarts(uint64_t writes)
{
    // What was opened before now is what the look shows.
    ReadWatch();
    ++look_;
    bool folders = watch_ != nullptr;
    for (const std::string& folder : folders_)
        folders = watch_ != nullptr && watch_->WatchFolder(folder) && folders;
    for (auto& [name, disk] : disks_) {
        disk.nodes = nodesOf_(name);
        bool watched = folders && !disk.nodes.empty();
        for (size_t i = 0; watched && i < disk.nodes.size(); ++i)
            watched = watch_->Watch(disk.nodes[i]);
        // Every watch is in place before the look starts, so it covers this look.
        disk.coveredFrom = watched ? look_ : UINT64_MAX;
        disk.opened = false;
    }
    doubt_ = false;
    forgotten_ = false;
    taken_ = true;
    lookStartMs_ = MonotonicMs();
    lookWrites_ = writes;
}

int WriterLookRule::OwnOpen(const std::string& node, const std::function<int()>& open)
{
    ReadWatch();
    const int opened = open();
    const int error = errno;  // the caller's to read
    // Only an open that succeeded is reported; a failed one leaves any report of the node another's.
    ReadWatch(opened >= 0 ? node : std::string());
    errno = error;
    return opened;
}

}  // namespace platform
