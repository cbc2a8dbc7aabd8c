/*
 * Keeps the process-wide choice of backends for rescan, reboot, shutdown inhibition and tray test,
 * and implements the simulated ones, the runtime folder checks, the instance lock and the note to
 * a running instance. A request such as RequestReboot fetches the current backend from its slot
 * under one shared mutex and calls it after that mutex is released. The instance lock and the note
 * both go through PrepareRuntimeFolder and SanitizeInstanceName, so that equal names meet in the
 * same folder. A backend has to be installed before the first request that should reach it, since
 * an empty slot is filled with a simulated one.
 */
#include "platform/system.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform {
namespace {

// Guards the four backend slots and the folder name below. It is held only to copy or replace a
// value, never during a backend call or file system work.
std::mutex g_lock;
std::shared_ptr<DeviceRescanner> g_rescanner;
std::shared_ptr<Rebooter> g_rebooter;
std::shared_ptr<TrayProbe> g_trayProbe;
std::shared_ptr<Inhibitor> g_inhibitor;
std::string g_runtimeFolder;

// The simulated backend is made on first use and stays in the slot, so its counters and settings
// carry over to later calls. The caller gets its own shared reference: a backend replaced
// meanwhile lives on until the call running on it ends.
template <typename Base, typename Simulated>
std::shared_ptr<Base> CurrentOrSimulated(std::shared_ptr<Base>& slot)
{
    std::lock_guard<std::mutex> guard(g_lock);
    if (!slot)
        slot = std::make_shared<Simulated>();
    return slot;
}

// The error number comes in as an argument because building the text may allocate, which can
// change errno.
std::string ErrnoText(const char* what, const std::string& path, int error)
{
    return std::string(what) + " " + path + ": " + std::strerror(error);
}

// A folder is safe to keep our lock and socket in when it is a real folder (no symbolic link),
// owned by us (or by root, for the system lock folder), and writable by others only with the
// sticky bit set.
bool CheckFolder(const std::string& folder, bool mustBePrivate, std::string& error)
{
    // lstat reports a symbolic link as itself, so a link to a perfectly good folder fails the
    // folder test below.
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0) {
        error = ErrnoText("cannot inspect the runtime folder", folder, errno);
        return false;
    }
    if (!S_ISDIR(info.st_mode)) {
        error = "the runtime folder " + folder + " is not a folder";
        return false;
    }
    const uid_t me = ::geteuid();
    // Root's ownership is accepted here only for folders that need not be private; the next test
    // insists on our own uid for the others.
    if (info.st_uid != me && info.st_uid != 0) {
        error = "the runtime folder " + folder + " belongs to another user";
        return false;
    }
    // 077 covers every group and other bit: mode 0700 passes, while 0750 leaves 050 and is
    // refused.
    if (mustBePrivate && (info.st_uid != me || (info.st_mode & 077) != 0)) {
        error = "the runtime folder " + folder + " is open to other users";
        return false;
    }
    // Matters for shared folders, as private ones have no such bits left by now: 1777 passes, 0777
    // is refused.
    if ((info.st_mode & S_IWOTH) != 0 && (info.st_mode & S_ISVTX) == 0) {
        error = "the runtime folder " + folder + " is writable by everybody";
        return false;
    }
    return true;
}

bool EnsureFolder(const std::string& folder, bool mustBePrivate, std::string& error)
{
    // An existing entry is no error yet, because it may be anything, of any owner; CheckFolder
    // decides. A missing parent is an error, as mkdir makes one level only.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        error = ErrnoText("cannot create the runtime folder", folder, errno);
        return false;
    }
    return CheckFolder(folder, mustBePrivate, error);
}

// Shifting fixes the byte order whatever the host's is: 1034 (0x40A) becomes 0A 04 00 00.
void PutLe32(uint8_t* out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

// --- rescan -------------------------------------------------------------------------------------

void SimulatedDeviceRescanner::Rescan()
{
    // The hook is copied under the lock and run after it, so it may itself call SetHook or
    // RescanCount without a deadlock. The count it then sees already includes this rescan.
    Hook hook;
    {
        std::lock_guard<std::mutex> guard(lock_);
        ++count_;
        hook = hook_;
    }
    if (hook)
        hook();
}

void SimulatedDeviceRescanner::SetHook(Hook hook)
{
    std::lock_guard<std::mutex> guard(lock_);
    hook_ = std::move(hook);
}

uint64_t SimulatedDeviceRescanner::RescanCount() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return count_;
}

void SetDeviceRescanner(std::shared_ptr<DeviceRescanner> rescanner)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_rescanner = std::move(rescanner);
}

std::shared_ptr<DeviceRescanner> CurrentDeviceRescanner()
{
    return CurrentOrSimulated<DeviceRescanner, SimulatedDeviceRescanner>(g_rescanner);
}

void RescanDeviceTree()
{
    CurrentDeviceRescanner()->Rescan();
}

// --- reboot -------------------------------------------------------------------------------------

RebootResult RecordingRebooter::Reboot()
{
    std::lock_guard<std::mutex> guard(lock_);
    ++count_;
    return result_;
}

void RecordingRebooter::SetResult(RebootResult result)
{
    std::lock_guard<std::mutex> guard(lock_);
    result_ = std::move(result);
}

uint64_t RecordingRebooter::RequestCount() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return count_;
}

void SetRebooter(std::shared_ptr<Rebooter> rebooter)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_rebooter = std::move(rebooter);
}

std::shared_ptr<Rebooter> CurrentRebooter()
{
    return CurrentOrSimulated<Rebooter, RecordingRebooter>(g_rebooter);
}

RebootResult RequestReboot()
{
    return CurrentRebooter()->Reboot();
}

// --- inhibitor ----------------------------------------------------------------------------------

class RecordingInhibitor::Lock final : public InhibitorLock {
public:
    // The counter is shared, not borrowed, so a lock may outlive the inhibitor that granted it and
    // still count itself down.
    explicit Lock(std::shared_ptr<std::atomic<int>> held) : held_(std::move(held)) { ++*held_; }
    ~Lock() override { --*held_; }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

private:
    std::shared_ptr<std::atomic<int>> held_;
};

std::unique_ptr<InhibitorLock> RecordingInhibitor::Take(const std::string& what, const std::string& who,
                                                        const std::string& why, std::string& reason)
{
    std::lock_guard<std::mutex> guard(lock_);
    // Recorded before the refusal is looked at, so refused requests show up in Requests() too.
    requests_.push_back({what, who, why});
    if (!refusal_.empty()) {
        reason = refusal_;
        return nullptr;
    }
    return std::make_unique<Lock>(held_);
}

void RecordingInhibitor::SetRefusal(std::string reason)
{
    std::lock_guard<std::mutex> guard(lock_);
    refusal_ = std::move(reason);
}

std::vector<RecordingInhibitor::Request> RecordingInhibitor::Requests() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return requests_;
}

int RecordingInhibitor::HeldCount() const
{
    return held_->load();
}

void SetInhibitor(std::shared_ptr<Inhibitor> inhibitor)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_inhibitor = std::move(inhibitor);
}

std::shared_ptr<Inhibitor> CurrentInhibitor()
{
    return CurrentOrSimulated<Inhibitor, RecordingInhibitor>(g_inhibitor);
}

// --- tray ---------------------------------------------------------------------------------------

bool SimulatedTrayProbe::IsTrayHostPresent()
{
    std::lock_guard<std::mutex> guard(lock_);
    ++queries_;
    return present_;
}

void SimulatedTrayProbe::SetPresent(bool present)
{
    std::lock_guard<std::mutex> guard(lock_);
    present_ = present;
}

uint64_t SimulatedTrayProbe::QueryCount() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return queries_;
}

void SetTrayProbe(std::shared_ptr<TrayProbe> probe)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_trayProbe = std::move(probe);
}

std::shared_ptr<TrayProbe> CurrentTrayProbe()
{
    return CurrentOrSimulated<TrayProbe, SimulatedTrayProbe>(g_trayProbe);
}

bool IsTrayHostPresent()
{
    return CurrentTrayProbe()->IsTrayHostPresent();
}

void UseLinuxSystemServices()
{
    // Each setter takes the mutex on its own, so a thread asking during these calls can still meet
    // a simulated backend.
    SetDeviceRescanner(std::make_shared<LinuxDeviceRescanner>());
    SetRebooter(std::make_shared<LogindRebooter>());
    // The flash waits for this answer before its first erase: a bus that hangs holds it briefly only.
    SetInhibitor(std::make_shared<LogindInhibitor>(LogindTarget{{}, false, 5000}));
    SetTrayProbe(std::make_shared<LinuxTrayProbe>());
}

// --- runtime folder -----------------------------------------------------------------------------

void SetRuntimeFolder(std::string folder)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_runtimeFolder = std::move(folder);
}

bool PrepareRuntimeFolder(std::string& folder, std::string& error)
{
    {
        std::lock_guard<std::mutex> guard(g_lock);
        folder = g_runtimeFolder;
    }
    // A folder set explicitly need not be private: one owned by root, or one with mode 1777, will
    // do. If it fails there is no fallback to the defaults.
    if (!folder.empty())
        return EnsureFolder(folder, false, error);

    const uid_t me = ::geteuid();
    if (me == 0) {
        // A folder of our own under /run rather than the shared /run/lock, where any user could
        // plant the lock file first and keep the manager from starting. A system without /run
        // is treated like a user's session.
        folder = "/run/quillon";
        if (EnsureFolder(folder, true, error))
            return true;
        // Falling through to the session rules must not leave this attempt's text behind when one
        // of them succeeds.
        error.clear();
    }
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/') {
        std::string ignored;
        // Only checked, never created. A folder that fails is passed over silently in favour of
        // the one under /tmp.
        if (CheckFolder(runtime, true, ignored)) {
            folder = runtime;
            return true;
        }
    }
    folder = "/tmp/quillon-" + std::to_string(me);
    return EnsureFolder(folder, true, error);
}

bool EnsurePrivateFolder(const std::string& folder, std::string& error)
{
    return EnsureFolder(folder, true, error);
}

// Works byte by byte, so a two-byte UTF-8 letter becomes "__". Different names can end up equal:
// "a b" and "a_b" share one lock and one socket. As '/' is replaced, the result cannot lead out of
// the folder.
std::string SanitizeInstanceName(const std::string& name)
{
    std::string out;
    for (char c : name) {
        if (out.size() >= 100)
            break;
        const bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                          c == '-' || c == '_' || c == '.';
        out.push_back(safe ? c : '_');
    }
    if (!out.empty() && out[0] == '.')
        out[0] = '_';
    return out;
}

// --- single-instance lock -----------------------------------------------------------------------

const char* ToString(InstanceLockStatus status)
{
    switch (status) {
    case InstanceLockStatus::Acquired: return "acquired";
    case InstanceLockStatus::HeldByOther: return "held by another instance";
    case InstanceLockStatus::Failed: return "failed";
    }
    return "unknown";
}

InstanceLock::~InstanceLock()
{
    Release();
}

// The source is left with -1, so its destructor does not close the descriptor that now belongs
// here.
InstanceLock::InstanceLock(InstanceLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)), error_(std::move(other.error_))
{
}

InstanceLock& InstanceLock::operator=(InstanceLock&& other) noexcept
{
    // Without this test a self-move would release the lock it is meant to keep.
    if (this != &other) {
        Release();
        fd_ = std::exchange(other.fd_, -1);
        path_ = std::move(other.path_);
        error_ = std::move(other.error_);
    }
    return *this;
}

// May be called repeatedly. Only the descriptor is closed: were the file unlinked, one process
// could hold the old file while another locks a new one of the same name.
void InstanceLock::Release()
{
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

InstanceLockStatus InstanceLock::Acquire(const std::string& name)
{
    // Released first because flock treats a second open of the same file as another holder, so
    // retaking our own name would report HeldByOther. A failed call therefore leaves nothing held.
    Release();
    error_.clear();
    path_.clear();
    const std::string safe = SanitizeInstanceName(name);
    if (safe.empty()) {
        error_ = "the instance name is empty";
        return InstanceLockStatus::Failed;
    }
    std::string folder;
    if (!PrepareRuntimeFolder(folder, error_))
        return InstanceLockStatus::Failed;
    path_ = folder + "/" + safe + ".lock";

    // One step: open or create without following a link planted at the path, then lock.
    const mode_t mode = ::geteuid() == 0 ? 0644 : 0600;
    // O_CLOEXEC matters for the lock's lifetime: flock belongs to the open file, so a child
    // program that inherited the descriptor would keep the lock after we close ours.
    const int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, mode);
    if (fd < 0) {
        const int error = errno;
        error_ = error == ELOOP ? "the lock path " + path_ + " is a symbolic link"
                                : ErrnoText("cannot create the lock file", path_, error);
        return InstanceLockStatus::Failed;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
        error_ = "the lock path " + path_ + " is not a regular file of ours";
        ::close(fd);
        return InstanceLockStatus::Failed;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved before close, which may overwrite errno. HeldByOther returns with the error text
        // empty but the path set.
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK)
            return InstanceLockStatus::HeldByOther;
        error_ = ErrnoText("cannot lock", path_, error);
        return InstanceLockStatus::Failed;
    }
    fd_ = fd;
    return InstanceLockStatus::Acquired;
}

// --- running-instance note ----------------------------------------------------------------------

std::string InstanceSocketPath(const std::string& folder, const std::string& name)
{
    return folder + "/" + SanitizeInstanceName(name) + ".notify";
}

// True means the socket took all 12 bytes; no answer is awaited. Looking for the folder may create
// it, even when no instance runs.
bool NotifyInstance(const std::string& name, uint32_t message, uint32_t first, uint32_t second)
{
    if (SanitizeInstanceName(name).empty())
        return false;
    std::string folder;
    std::string error;
    if (!PrepareRuntimeFolder(folder, error))
        return false;
    const std::string path = InstanceSocketPath(folder, name);
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode) || info.st_uid != ::geteuid())
        return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path needs room for its final NUL: with Linux's 108-byte sun_path, 107 characters fit
    // and 108 are refused rather than cut short.
    if (path.size() >= sizeof(address.sun_path))
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);

    // Non-blocking, so an instance that has stopped accepting connections makes this fail instead
    // of hanging the caller.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    bool sent = false;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0) {
        uint8_t bytes[12];
        PutLe32(bytes, message);
        PutLe32(bytes + 4, first);
        PutLe32(bytes + 8, second);
        // MSG_NOSIGNAL turns a peer that has already closed into an error return instead of a
        // SIGPIPE, which would by default end the process. A partial send counts as not sent.
        sent = ::send(fd, bytes, sizeof(bytes), MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof(bytes));
    }
    ::close(fd);
    return sent;
}

}  // namespace platform
