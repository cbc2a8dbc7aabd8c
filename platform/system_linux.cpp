// Linux backends of the system services: sysfs and udev for the rescan, logind over D-Bus
// (sd-bus) for the reboot, D-Bus and X11 (xcb) for the tray test.
#include "platform/system.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <systemd/sd-bus.h>
#include <xcb/xcb.h>

// Three separate services share the small helpers at the top. A rescan writes to sysfs attributes,
// then waits for udev through a child process, and counts failures instead of stopping at them.
// The reboot and the inhibitor each open their own bus connection with OpenTarget, make one call
// to logind and turn a refusal into text with RefusalReason. The tray test tries the session bus
// first and X11 second. Connections end with the call that opened them; of an inhibitor call only
// the duplicated descriptor lives on.
extern char** environ;

namespace platform {
namespace {

// The text must go out in one write, because sysfs takes each write as a complete value; a short
// write therefore counts as a failure and is not continued.
bool WriteAttribute(const std::string& path, const char* text)
{
    // O_NOFOLLOW refuses a link only as the last path component, so the links that sysfs uses for
    // its class and block folders still resolve.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    const size_t length = std::strlen(text);
    ssize_t written;
    do {
        written = ::write(fd, text, length);
    } while (written < 0 && errno == EINTR);
    ::close(fd);
    return written == static_cast<ssize_t>(length);
}

// Names in `folder` that start with `prefix` followed by at least one character of `tail`.
template <typename Tail>
std::vector<std::string> Entries(const std::string& folder, const char* prefix, Tail tail)
{
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    // A folder that cannot be opened gives an empty list, so a machine without SCSI hosts adds
    // nothing to the failure count.
    if (dir == nullptr)
        return names;
    const size_t prefixLength = std::strlen(prefix);
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        // With prefix "sd" and a letter test, "sda" and "sdab" pass, "sr0" fails here, and "sda1"
        // is dropped below for its digit, which leaves partitions out.
        if (std::strncmp(name, prefix, prefixLength) != 0 || name[prefixLength] == '\0')
            continue;
        bool ok = true;
        for (const char* c = name + prefixLength; *c != '\0'; ++c)
            ok = ok && tail(*c);
        if (ok)
            names.emplace_back(name);
    }
    ::closedir(dir);
    return names;
}

// A configured path is final: when it is not executable the result is empty, with no fallback to
// the usual places, and the rescan then skips the settle step.
std::string FindUdevadm(const std::string& configured)
{
    if (!configured.empty())
        return ::access(configured.c_str(), X_OK) == 0 ? configured : std::string();
    for (const char* candidate : {"/usr/bin/udevadm", "/bin/udevadm", "/usr/sbin/udevadm", "/sbin/udevadm"}) {
        if (::access(candidate, X_OK) == 0)
            return candidate;
    }
    return {};
}

// Runs `program` with `arguments` (no shell) and waits for it; its exit status or -1.
int RunProgram(const std::string& program, const std::vector<std::string>& arguments)
{
    // The array borrows the strings' buffers, so `program` and `arguments` must stay unchanged
    // until the spawn; posix_spawn wants non-const pointers but does not write through them.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawn returns the error number itself and does no PATH search, so `program` has to be
    // a path.
    if (::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    pid_t waited;
    // A signal can interrupt the wait; giving up then would leave the child unreaped.
    do {
        waited = ::waitpid(pid, &status, 0);
    } while (waited < 0 && errno == EINTR);
    // A child killed by a signal also gives -1, which cannot be confused with an exit status of 0
    // to 255.
    if (waited != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// Declared before the messages in each function, so it is destroyed after them; a null bus is
// accepted when opening failed.
struct Bus {
    sd_bus* bus = nullptr;
    ~Bus() { sd_bus_flush_close_unref(bus); }
};

struct Message {
    sd_bus_message* message = nullptr;
    ~Message() { sd_bus_message_unref(message); }
};

// Owns the error's name and message, so their text must be copied into a string before this goes
// out of scope.
struct BusError {
    sd_bus_error error{};
    ~BusError() { sd_bus_error_free(&error); }
};

// Negative errno on failure, zero or more on success. The caller owns `*out`, which the address
// branch sets only once the connection has started.
int OpenTarget(const LogindTarget& target, sd_bus** out)
{
    if (target.address.empty())
        return sd_bus_open_system(out);
    sd_bus* bus = nullptr;
    int result = sd_bus_new(&bus);
    if (result < 0)
        return result;
    result = sd_bus_set_address(bus, target.address.c_str());
    // A direct peer has no bus daemon to answer the Hello handshake, so the connection must not
    // act as a bus client there.
    if (result >= 0)
        result = sd_bus_set_bus_client(bus, target.peerToPeer ? 0 : 1);
    if (result >= 0)
        result = sd_bus_start(bus);
    if (result < 0) {
        sd_bus_unref(bus);
        return result;
    }
    *out = bus;
    return 0;
}

// Why logind refused a call: `refused`, then the bus error's name and message when it sent one,
// or the text of the call's result otherwise.
std::string RefusalReason(const char* refused, const BusError& error, int result)
{
    std::string reason = refused;
    if (sd_bus_error_is_set(&error.error)) {
        reason += error.error.name;
        if (error.error.message != nullptr && error.error.message[0] != '\0')
            reason += std::string(": ") + error.error.message;
    } else {
        // sd-bus returns negative errno values, hence the sign change before strerror.
        reason += std::strerror(-result);
    }
    return reason;
}

}  // namespace

// --- rescan -------------------------------------------------------------------------------------

LinuxDeviceRescanner::LinuxDeviceRescanner(LinuxRescanOptions options) : options_(std::move(options)) {}

void LinuxDeviceRescanner::Rescan()
{
    (void)RescanWithReport();
}

RescanReport LinuxDeviceRescanner::RescanWithReport()
{
    RescanReport report;
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    const auto letter = [](char c) { return c >= 'a' && c <= 'z'; };

    // Every host adapter looks for new targets on all channels, targets and LUNs.
    const std::string hosts = options_.sysfsRoot + "/class/scsi_host";
    for (const std::string& host : Entries(hosts, "host", digit)) {
        if (WriteAttribute(hosts + "/" + host + "/scan", "- - -"))
            ++report.hostsScanned;
        else
            ++report.writeFailures;
    }
    // Every known disk reads its capacity and identity again (a volume behind a controller may
    // have changed while keeping its place).
    const std::string blocks = options_.sysfsRoot + "/block";
    for (const std::string& disk : Entries(blocks, "sd", letter)) {
        if (WriteAttribute(blocks + "/" + disk + "/device/rescan", "1"))
            ++report.disksRescanned;
        else
            ++report.writeFailures;
    }
    // Settling comes after the writes because they are what queues the udev events to wait for.
    const std::string udevadm = FindUdevadm(options_.udevadm);
    if (!udevadm.empty()) {
        // Set before the run, so a program that could not be started shows as settleRun with exit
        // code -1.
        report.settleRun = true;
        report.settleExitCode =
            RunProgram(udevadm, {"settle", "--timeout=" + std::to_string(options_.settleTimeoutSeconds)});
    }
    return report;
}

// --- reboot -------------------------------------------------------------------------------------

LogindRebooter::LogindRebooter(LogindTarget target) : target_(std::move(target)) {}

// Success means that logind accepted the request, not that the machine has gone down.
RebootResult LogindRebooter::Reboot()
{
    Bus bus;
    const int opened = OpenTarget(target_, &bus.bus);
    if (opened < 0)
        return {false, std::string("the system D-Bus is unreachable: ") + std::strerror(-opened)};

    Message call;
    int result = sd_bus_message_new_method_call(bus.bus, &call.message, "org.freedesktop.login1",
                                                "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                                                "Reboot");
    // The argument is logind's "interactive" flag: false means that no user is asked for
    // authorization.
    if (result >= 0)
        result = sd_bus_message_append(call.message, "b", 0);
    if (result < 0)
        return {false, std::string("cannot build the reboot request: ") + std::strerror(-result)};

    BusError error;
    Message reply;
    // sd-bus counts in microseconds: a timeoutMs of 5000 becomes 5000000.
    result = sd_bus_call(bus.bus, call.message, target_.timeoutMs * 1000, &error.error, &reply.message);
    if (result < 0)
        return {false, RefusalReason("logind refused the reboot: ", error, result)};
    return {true, {}};
}

// --- inhibitor ----------------------------------------------------------------------------------

namespace {

// The descriptor logind handed back: closing it releases the inhibitor.
class DescriptorLock final : public InhibitorLock {
public:
    explicit DescriptorLock(int fd) : fd_(fd) {}
    ~DescriptorLock() override { ::close(fd_); }
    // A copy would close the same descriptor number twice.
    DescriptorLock(const DescriptorLock&) = delete;
    DescriptorLock& operator=(const DescriptorLock&) = delete;

private:
    int fd_;
};

}  // namespace

LogindInhibitor::LogindInhibitor(LogindTarget target) : target_(std::move(target)) {}

// Null means failure with `reason` filled in; on success `reason` is left untouched.
std::unique_ptr<InhibitorLock> LogindInhibitor::Take(const std::string& what, const std::string& who,
                                                     const std::string& why, std::string& reason)
{
    Bus bus;
    const int opened = OpenTarget(target_, &bus.bus);
    if (opened < 0) {
        reason = std::string("the system D-Bus is unreachable: ") + std::strerror(-opened);
        return nullptr;
    }
    (void)sd_bus_set_method_call_timeout(bus.bus, target_.timeoutMs * 1000);
    BusError error;
    Message reply;
    const int result = sd_bus_call_method(bus.bus, "org.freedesktop.login1", "/org/freedesktop/login1",
                                          "org.freedesktop.login1.Manager", "Inhibit", &error.error, &reply.message,
                                          "ssss", what.c_str(), who.c_str(), why.c_str(), "block");
    if (result < 0) {
        reason = RefusalReason("logind refused the inhibitor: ", error, result);
        return nullptr;
    }
    int fd = -1;
    if (sd_bus_message_read(reply.message, "h", &fd) < 0 || fd < 0) {
        reason = "logind's answer holds no inhibitor";
        return nullptr;
    }
    // The message owns its descriptor: the lock keeps a copy of its own.
    const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    // Asking for a number from 3 up keeps the copy off the standard streams, and close-on-exec
    // keeps a spawned program from holding the inhibitor after the lock is gone.
    if (own < 0) {
        reason = std::string("cannot keep the inhibitor: ") + std::strerror(errno);
        return nullptr;
    }
    return std::make_unique<DescriptorLock>(own);
}

// --- tray ---------------------------------------------------------------------------------------

bool LinuxTrayProbe::IsTrayHostPresent()
{
    return StatusNotifierWatcherPresent() || X11TrayPresent();
}

bool LinuxTrayProbe::StatusNotifierWatcherPresent()
{
    Bus bus;
    if (sd_bus_open_user(&bus.bus) < 0)
        return false;
    // The monitor thread asks in every cycle: a bus that does not answer must not hold it long.
    (void)sd_bus_set_method_call_timeout(bus.bus, 2 * 1000 * 1000);
    BusError error;
    Message reply;
    // The question goes to the bus daemon, not to the watcher, so asking does not start one.
    const int result = sd_bus_call_method(bus.bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                          "org.freedesktop.DBus", "NameHasOwner", &error.error, &reply.message,
                                          "s", "org.kde.StatusNotifierWatcher");
    if (result < 0)
        return false;
    // sd-bus stores a "b" value as an int; a C++ bool would be too small for it.
    int owned = 0;
    if (sd_bus_message_read(reply.message, "b", &owned) < 0)
        return false;
    return owned != 0;
}

bool LinuxTrayProbe::X11TrayPresent()
{
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || display[0] == '\0')
        return false;
    int screen = 0;
    // xcb_connect returns an object even on failure, so the error is checked separately and the
    // disconnect below runs in both cases. `screen` comes from the display string: ":0.1" gives 1
    // and the atom name "_NET_SYSTEM_TRAY_S1".
    xcb_connection_t* connection = xcb_connect(display, &screen);
    bool present = false;
    if (xcb_connection_has_error(connection) == 0) {
        const std::string atomName = "_NET_SYSTEM_TRAY_S" + std::to_string(screen);
        // The 1 means only-if-exists: a name nobody has interned yields XCB_ATOM_NONE instead of
        // being created.
        xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 1, static_cast<uint16_t>(atomName.size()), atomName.c_str()),
            nullptr);
        if (atom != nullptr && atom->atom != XCB_ATOM_NONE) {
            xcb_get_selection_owner_reply_t* owner =
                xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr);
            // A tray host announces itself by owning this selection, so an existing atom alone
            // proves nothing.
            present = owner != nullptr && owner->owner != XCB_WINDOW_NONE;
            std::free(owner);
        }
        std::free(atom);
    }
    xcb_disconnect(connection);
    return present;
}

}  // namespace platform
