// System services the manager needs from the operating system besides drive access:
// a rescan of the storage device tree, a reboot, the single-instance lock, whether a system
// tray host exists, and a note to a running instance. Plain C++, no Qt.
//
// Backends. The rescan, the reboot and the tray test each have a backend of their own,
// installed with SetDeviceRescanner, SetRebooter and SetTrayProbe. Until something else is
// installed, the simulated backends are in place: a rescan only counts (and runs the emulator's
// hook), a reboot is only recorded, and no tray host is present. So no test can reboot the
// machine or touch its devices by accident: the manager's main() installs the real ones
// explicitly (UseLinuxSystemServices, or one at a time).
//
// The single-instance lock and the running-instance note are real in every configuration;
// the folder they live in can be moved with SetRuntimeFolder (tests use a temporary folder).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

// ---------------------------------------------------------------------------------------------
// Device-tree rescan: makes the operating system look again for disks behind the host adapters,
// so that volumes a controller has just created or deleted appear or disappear.

class DeviceRescanner {
public:
    virtual ~DeviceRescanner() = default;
    // Synchronous: returns when the new device set is in place (as far as the backend can tell).
    virtual void Rescan() = 0;
};

// Linux: writes "- - -" to <sysfs>/class/scsi_host/host*/scan and "1" to
// <sysfs>/block/sd*/device/rescan, then waits for udev to settle by running
// "<udevadm> settle --timeout=<n>" (no shell) when that program exists.
struct LinuxRescanOptions {
    std::string sysfsRoot = "/sys";
    // Empty: the first executable of /usr/bin/udevadm, /bin/udevadm, /usr/sbin/udevadm,
    // /sbin/udevadm; a path that does not exist skips the wait.
    std::string udevadm;
    unsigned settleTimeoutSeconds = 10;
};

// What one Linux rescan did.
struct RescanReport {
    int hostsScanned = 0;      // scan files written
    int disksRescanned = 0;    // rescan files written
    int writeFailures = 0;     // files that could not be opened or written
    bool settleRun = false;    // udevadm was started
    int settleExitCode = -1;   // its exit status (-1 when not run or killed)
};

class LinuxDeviceRescanner final : public DeviceRescanner {
public:
    explicit LinuxDeviceRescanner(LinuxRescanOptions options = {});
    void Rescan() override;
    // The same as Rescan, with what it did.
    RescanReport RescanWithReport();

private:
    LinuxRescanOptions options_;
};

// Simulated: counts the rescans and runs the hook the emulator installs, in which the emulator
// applies its new drive set (volumes created or deleted since the last rescan become visible to
// the simulated drive backend). The hook runs on the caller's thread, outside any lock of ours.
class SimulatedDeviceRescanner final : public DeviceRescanner {
public:
    using Hook = std::function<void()>;
    void Rescan() override;
    void SetHook(Hook hook);
    [[nodiscard]] uint64_t RescanCount() const;

private:
    mutable std::mutex lock_;
    Hook hook_;
    uint64_t count_ = 0;
};

void SetDeviceRescanner(std::shared_ptr<DeviceRescanner> rescanner);  // nullptr: simulated again
[[nodiscard]] std::shared_ptr<DeviceRescanner> CurrentDeviceRescanner();
void RescanDeviceTree();

// ---------------------------------------------------------------------------------------------
// Reboot.

struct RebootResult {
    bool requested = false;  // the system accepted the request
    std::string reason;      // why not, when it did not
};

class Rebooter {
public:
    virtual ~Rebooter() = default;
    virtual RebootResult Reboot() = 0;
};

// Where the logind backend sends its request. Empty address: the system bus. Tests point it
// at a fake bus with peerToPeer set (a direct connection, no bus daemon in between).
struct LogindTarget {
    std::string address;
    bool peerToPeer = false;
    uint64_t timeoutMs = 25000;
};

// Linux: org.freedesktop.login1.Manager.Reboot(interactive = false) over D-Bus. Refusals
// (no right, inhibited, ...) and an unreachable bus come back as a failure with a reason.
class LogindRebooter final : public Rebooter {
public:
    explicit LogindRebooter(LogindTarget target = {});
    RebootResult Reboot() override;

private:
    LogindTarget target_;
};

// Records the requests and answers with a settable result (accepted unless told otherwise).
class RecordingRebooter final : public Rebooter {
public:
    RebootResult Reboot() override;
    void SetResult(RebootResult result);
    [[nodiscard]] uint64_t RequestCount() const;

private:
    mutable std::mutex lock_;
    RebootResult result_{true, {}};
    uint64_t count_ = 0;
};

void SetRebooter(std::shared_ptr<Rebooter> rebooter);  // nullptr: recording again
[[nodiscard]] std::shared_ptr<Rebooter> CurrentRebooter();
RebootResult RequestReboot();

// ---------------------------------------------------------------------------------------------
// Shutdown and sleep held off: a block inhibitor that the system honours until it is released.

// A held inhibitor; destroying it releases it.
class InhibitorLock {
public:
    virtual ~InhibitorLock() = default;
};

class Inhibitor {
public:
    virtual ~Inhibitor() = default;
    // Takes a block inhibitor for `what` ("shutdown:sleep"), in the name of `who`, because of
    // `why`. nullptr and a reason when the system refuses or cannot be reached.
    [[nodiscard]] virtual std::unique_ptr<InhibitorLock> Take(const std::string& what, const std::string& who,
                                                              const std::string& why, std::string& reason) = 0;
};

// Linux: org.freedesktop.login1.Manager.Inhibit(what, who, why, "block"); the lock is the file
// descriptor logind hands back, released when it is closed.
class LogindInhibitor final : public Inhibitor {
public:
    explicit LogindInhibitor(LogindTarget target = {});
    [[nodiscard]] std::unique_ptr<InhibitorLock> Take(const std::string& what, const std::string& who,
                                                      const std::string& why, std::string& reason) override;

private:
    LogindTarget target_;
};

// Records the requests; grants them unless told to refuse.
class RecordingInhibitor final : public Inhibitor {
public:
    struct Request {
        std::string what, who, why;
    };
    [[nodiscard]] std::unique_ptr<InhibitorLock> Take(const std::string& what, const std::string& who,
                                                      const std::string& why, std::string& reason) override;
    // An empty reason grants; any other refuses with it.
    void SetRefusal(std::string reason);
    [[nodiscard]] std::vector<Request> Requests() const;
    // Locks granted and not yet released.
    [[nodiscard]] int HeldCount() const;

private:
    class Lock;
    mutable std::mutex lock_;
    std::string refusal_;
    std::vector<Request> requests_;
    std::shared_ptr<std::atomic<int>> held_ = std::make_shared<std::atomic<int>>(0);
};

void SetInhibitor(std::shared_ptr<Inhibitor> inhibitor);  // nullptr: recording again
[[nodiscard]] std::shared_ptr<Inhibitor> CurrentInhibitor();

// ---------------------------------------------------------------------------------------------
// System tray host: whether a tray exists that can take the program's icon. Callable from any
// thread.

class TrayProbe {
public:
    virtual ~TrayProbe() = default;
    [[nodiscard]] virtual bool IsTrayHostPresent() = 0;
};

// Linux: true when the session bus name org.kde.StatusNotifierWatcher has an owner, or when
// the X11 selection _NET_SYSTEM_TRAY_S<screen> of $DISPLAY has an owner. Each call opens its
// own connections and closes them again, so it may run on a worker thread.
class LinuxTrayProbe final : public TrayProbe {
public:
    [[nodiscard]] bool IsTrayHostPresent() override;
    [[nodiscard]] static bool StatusNotifierWatcherPresent();
    [[nodiscard]] static bool X11TrayPresent();
};

class SimulatedTrayProbe final : public TrayProbe {
public:
    [[nodiscard]] bool IsTrayHostPresent() override;
    void SetPresent(bool present);
    [[nodiscard]] uint64_t QueryCount() const;

private:
    mutable std::mutex lock_;
    bool present_ = false;
    uint64_t queries_ = 0;
};

void SetTrayProbe(std::shared_ptr<TrayProbe> probe);  // nullptr: simulated again
[[nodiscard]] std::shared_ptr<TrayProbe> CurrentTrayProbe();
[[nodiscard]] bool IsTrayHostPresent();

// Installs the Linux rescan, logind reboot and inhibitor and Linux tray test. Only the manager's
// main() does.
void UseLinuxSystemServices();

// ---------------------------------------------------------------------------------------------
// Runtime folder: where the single-instance lock and the running-instance socket live.
// Default: /run/quillon for root (created 0700); otherwise $XDG_RUNTIME_DIR when it is
// an absolute path to a private folder of ours, else /tmp/quillon-<uid> (created 0700; it must
// be a real folder owned by us and open to nobody else). SetRuntimeFolder("") restores the
// default.

void SetRuntimeFolder(std::string folder);
// The folder to use, created when missing (one level, mode 0700); false and a reason when it
// cannot be created or is not safe to use.
[[nodiscard]] bool PrepareRuntimeFolder(std::string& folder, std::string& error);
// The same checks for a folder of our own elsewhere: created when missing (one level, mode
// 0700); false and a reason unless it is a real folder (no link) owned by us and open to nobody
// else.
[[nodiscard]] bool EnsurePrivateFolder(const std::string& folder, std::string& error);

// A name made safe as a file name: characters other than letters, digits, '-', '_' and '.'
// become '_', a leading '.' becomes '_', at most 100 characters. Empty stays empty.
[[nodiscard]] std::string SanitizeInstanceName(const std::string& name);

// ---------------------------------------------------------------------------------------------
// Single-instance lock: an exclusive flock on "<runtime folder>/<name>.lock", taken in one
// step (open-or-create, then a non-blocking lock). The kernel drops it when the holder closes
// it or dies. The file itself stays.

enum class InstanceLockStatus {
    Acquired,
    HeldByOther,  // another holder (another process, or another handle of this one)
    Failed,       // the lock could not be created or taken: see the error text
};

[[nodiscard]] const char* ToString(InstanceLockStatus status);

class InstanceLock {
public:
    InstanceLock() = default;
    ~InstanceLock();
    InstanceLock(InstanceLock&& other) noexcept;
    InstanceLock& operator=(InstanceLock&& other) noexcept;
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Takes the lock of `name`; an already held lock of this object is released first.
    InstanceLockStatus Acquire(const std::string& name);
    void Release();
    [[nodiscard]] bool Held() const { return fd_ >= 0; }
    [[nodiscard]] const std::string& Path() const { return path_; }
    [[nodiscard]] const std::string& Error() const { return error_; }

private:
    int fd_ = -1;
    std::string path_;
    std::string error_;
};

// ---------------------------------------------------------------------------------------------
// Running-instance note: connects to the stream socket "<runtime folder>/<name>.notify" when a
// socket of ours is there and sends one 12-byte message: three little-endian 32-bit words,
// the message code and its two parameters. Nothing happens when nobody listens.

inline constexpr uint32_t kActivateInstanceMessage = 1034;
[[nodiscard]] std::string InstanceSocketPath(const std::string& folder, const std::string& name);
// True when the message was delivered.
bool NotifyInstance(const std::string& name, uint32_t message, uint32_t first, uint32_t second);

}  // namespace platform
