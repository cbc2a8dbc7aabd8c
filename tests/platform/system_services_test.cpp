// Rescan, reboot, tray test and running-instance note: the Linux rescan against a fake sysfs
// tree, the logind reboot against a fake bus peer, and the simulated backends that every test
// runs with (so nothing here can touch the machine's devices or reboot it).
#include "platform/system.h"
#include "transport/system_utils.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <systemd/sd-bus.h>
#include <systemd/sd-id128.h>

namespace {

namespace fs = std::filesystem;

class TempFolder {
public:
    TempFolder()
    {
        char pattern[] = "/tmp/quillon-system-test-XXXXXX";
        if (::mkdtemp(pattern) != nullptr)
            path_ = pattern;
    }
    ~TempFolder()
    {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void Touch(const std::string& path)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path).flush();
}

// --- rescan -------------------------------------------------------------------------------------

TEST(SystemRescan, LinuxRescanWritesScanAndRescanFilesThenSettles)
{
    TempFolder tree;
    const std::string sys = tree.path() + "/sys";
    for (const char* host : {"host0", "host12"})
        Touch(sys + "/class/scsi_host/" + host + "/scan");
    fs::create_directories(sys + "/class/scsi_host/host5");      // no scan file: not created
    Touch(sys + "/class/scsi_host/hostile/scan");                 // not a host
    for (const char* disk : {"sda", "sdab"})
        Touch(sys + "/block/" + disk + "/device/rescan");
    for (const char* other : {"loop0", "sr0", "nvme0n1", "sd1"})
        Touch(sys + "/block/" + other + "/device/rescan");

    // A stand-in for udevadm that records its arguments, one a line.
    const std::string args = tree.path() + "/udevadm.args";
    const std::string udevadm = tree.path() + "/udevadm";
    std::ofstream(udevadm) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << args << "'\n";
    ASSERT_EQ(::chmod(udevadm.c_str(), 0755), 0);

    platform::LinuxDeviceRescanner rescanner({sys, udevadm, 7});
    const platform::RescanReport report = rescanner.RescanWithReport();
    EXPECT_EQ(report.hostsScanned, 2);
    EXPECT_EQ(report.disksRescanned, 2);
    EXPECT_EQ(report.writeFailures, 1);
    EXPECT_TRUE(report.settleRun);
    EXPECT_EQ(report.settleExitCode, 0);

    EXPECT_EQ(ReadFile(sys + "/class/scsi_host/host0/scan"), "- - -");
    EXPECT_EQ(ReadFile(sys + "/class/scsi_host/host12/scan"), "- - -");
    EXPECT_FALSE(fs::exists(sys + "/class/scsi_host/host5/scan"));
    EXPECT_EQ(ReadFile(sys + "/class/scsi_host/hostile/scan"), "");
    EXPECT_EQ(ReadFile(sys + "/block/sda/device/rescan"), "1");
    EXPECT_EQ(ReadFile(sys + "/block/sdab/device/rescan"), "1");
    for (const char* other : {"loop0", "sr0", "nvme0n1", "sd1"})
        EXPECT_EQ(ReadFile(sys + "/block/" + other + "/device/rescan"), "") << other;
    EXPECT_EQ(ReadFile(args), "settle\n--timeout=7\n");

    // No udevadm: the wait is skipped; no sysfs at all: nothing is written and nothing breaks.
    platform::LinuxDeviceRescanner bare({tree.path() + "/nothing", tree.path() + "/no-udevadm", 7});
    const platform::RescanReport empty = bare.RescanWithReport();
    EXPECT_EQ(empty.hostsScanned + empty.disksRescanned + empty.writeFailures, 0);
    EXPECT_FALSE(empty.settleRun);
}

TEST(SystemRescan, SimulatedRescanIsTheDefaultAndRunsTheEmulatorHook)
{
    platform::SetDeviceRescanner(nullptr);
    auto simulated = std::dynamic_pointer_cast<platform::SimulatedDeviceRescanner>(platform::CurrentDeviceRescanner());
    ASSERT_NE(simulated, nullptr);
    int applied = 0;
    simulated->SetHook([&applied] { ++applied; });
    const uint64_t before = simulated->RescanCount();
    platform::RescanDeviceTree();
    platform::RescanDeviceTree();
    EXPECT_EQ(applied, 2);
    EXPECT_EQ(simulated->RescanCount(), before + 2);
    simulated->SetHook({});
    platform::RescanDeviceTree();  // no hook: only counted
    EXPECT_EQ(applied, 2);
}

// --- reboot -------------------------------------------------------------------------------------

TEST(SystemReboot, RebootIsOnlyRecordedByDefault)
{
    platform::SetRebooter(nullptr);
    auto recorder = std::dynamic_pointer_cast<platform::RecordingRebooter>(platform::CurrentRebooter());
    ASSERT_NE(recorder, nullptr);
    const uint64_t before = recorder->RequestCount();
    EXPECT_TRUE(RebootSystem().requested);
    EXPECT_EQ(recorder->RequestCount(), before + 1);

    recorder->SetResult({false, "a reboot is inhibited"});
    const platform::RebootResult refused = RebootSystem();
    EXPECT_FALSE(refused.requested);
    EXPECT_EQ(refused.reason, "a reboot is inhibited");
    recorder->SetResult({true, {}});
}

// One logind on the other end of a direct D-Bus connection: answers a single Reboot call,
// with success or with the given error, and records what it was asked.
class FakeLogind {
public:
    FakeLogind(const std::string& folder, std::string errorName, std::string errorMessage)
        : socket_(folder + "/logind.sock"), errorName_(std::move(errorName)), errorMessage_(std::move(errorMessage))
    {
        listen_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof(address.sun_path), "%s", socket_.c_str());
        if (::bind(listen_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 && ::listen(listen_, 1) == 0)
            thread_ = std::thread([this] { Serve(); });
    }
    ~FakeLogind()
    {
        ::shutdown(listen_, SHUT_RDWR);
        if (thread_.joinable())
            thread_.join();
        ::close(listen_);
        if (released >= 0)
            ::close(released);
    }
    std::string Address() const { return "unix:path=" + socket_; }
    void Join()
    {
        if (thread_.joinable())
            thread_.join();
    }

    int calls = 0;
    int interactive = -1;
    std::string path, interface, member, signature, destination;
    std::string inhibit[4];  // what, who, why, mode
    int released = -1;       // the reading end of the inhibitor handed out; EOF once it is released

private:
    static int Filter(sd_bus_message* message, void* self, sd_bus_error*)
    {
        return static_cast<FakeLogind*>(self)->Handle(message);
    }
    int Handle(sd_bus_message* message)
    {
        if (sd_bus_message_is_method_call(message, nullptr, nullptr) <= 0)
            return 0;
        ++calls;
        path = sd_bus_message_get_path(message) ? sd_bus_message_get_path(message) : "";
        interface = sd_bus_message_get_interface(message) ? sd_bus_message_get_interface(message) : "";
        member = sd_bus_message_get_member(message) ? sd_bus_message_get_member(message) : "";
        destination = sd_bus_message_get_destination(message) ? sd_bus_message_get_destination(message) : "";
        signature = sd_bus_message_get_signature(message, 1) ? sd_bus_message_get_signature(message, 1) : "";
        done_ = true;
        if (member == "Inhibit") {
            const char* fields[4] = {};
            if (sd_bus_message_read(message, "ssss", &fields[0], &fields[1], &fields[2], &fields[3]) >= 0)
                for (int i = 0; i < 4; ++i)
                    inhibit[i] = fields[i];
            if (!errorName_.empty())
                return sd_bus_reply_method_errorf(message, errorName_.c_str(), "%s", errorMessage_.c_str());
            // As logind does: the caller holds the writing end, and its closing is the release.
            int pipe[2] = {-1, -1};
            if (::pipe2(pipe, O_CLOEXEC) != 0)
                return -errno;
            released = pipe[0];
            const int replied = sd_bus_reply_method_return(message, "h", pipe[1]);
            ::close(pipe[1]);
            return replied;
        }
        int flag = -1;
        if (sd_bus_message_read(message, "b", &flag) >= 0)
            interactive = flag;
        if (errorName_.empty())
            return sd_bus_reply_method_return(message, nullptr);
        return sd_bus_reply_method_errorf(message, errorName_.c_str(), "%s", errorMessage_.c_str());
    }
    void Serve()
    {
        const int fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            return;
        sd_bus* bus = nullptr;
        sd_id128_t id;
        if (sd_bus_new(&bus) < 0 || sd_id128_randomize(&id) < 0 || sd_bus_set_fd(bus, fd, fd) < 0 ||
            sd_bus_set_server(bus, 1, id) < 0 || sd_bus_add_filter(bus, nullptr, &FakeLogind::Filter, this) < 0 ||
            sd_bus_start(bus) < 0) {
            sd_bus_unref(bus);
            return;
        }
        // Serve until the one call is answered or the client goes away (at most a few seconds
        // of waiting for input, never a fixed sleep).
        for (int rounds = 0; !done_ && rounds < 50; ++rounds) {
            const int processed = sd_bus_process(bus, nullptr);
            if (processed < 0)
                break;
            if (processed == 0 && sd_bus_wait(bus, 100000) < 0)
                break;
        }
        sd_bus_flush(bus);
        sd_bus_flush_close_unref(bus);
    }

    std::string socket_;
    std::string errorName_;
    std::string errorMessage_;
    int listen_ = -1;
    bool done_ = false;
    std::thread thread_;
};

// Whether the inhibitor's other end has been closed by every holder (the caller released it).
bool InhibitorReleased(int fd)
{
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 0) != 1)
        return false;
    char byte = 0;
    return ::read(fd, &byte, 1) == 0;
}

// The flash's inhibitor: a block inhibitor of shutdown and sleep, held for as long as the lock
// lives; a refusal or an unreachable bus is a reason, never a lock.
TEST(SystemInhibitor, LogindInhibitorHoldsTheDescriptorUntilTheLockGoes)
{
    TempFolder folder;
    {
        FakeLogind logind(folder.path(), "", "");
        platform::LogindInhibitor inhibitor({logind.Address(), true, 5000});
        std::string reason;
        std::unique_ptr<platform::InhibitorLock> lock =
            inhibitor.Take("shutdown:sleep", "Quillon", "writing controller firmware", reason);
        logind.Join();
        ASSERT_TRUE(lock) << reason;
        EXPECT_EQ(logind.destination, "org.freedesktop.login1");
        EXPECT_EQ(logind.path, "/org/freedesktop/login1");
        EXPECT_EQ(logind.interface, "org.freedesktop.login1.Manager");
        EXPECT_EQ(logind.member, "Inhibit");
        EXPECT_EQ(logind.signature, "ssss");
        EXPECT_EQ(logind.inhibit[0], "shutdown:sleep");
        EXPECT_EQ(logind.inhibit[1], "Quillon");
        EXPECT_EQ(logind.inhibit[2], "writing controller firmware");
        EXPECT_EQ(logind.inhibit[3], "block");
        ASSERT_GE(logind.released, 0);
        // The bus connection is gone; only the lock keeps the inhibitor.
        EXPECT_FALSE(InhibitorReleased(logind.released));
        lock.reset();
        EXPECT_TRUE(InhibitorReleased(logind.released));
    }
    {
        TempFolder other;
        FakeLogind logind(other.path(), "org.freedesktop.DBus.Error.AccessDenied", "not allowed");
        platform::LogindInhibitor inhibitor({logind.Address(), true, 5000});
        std::string reason;
        EXPECT_FALSE(inhibitor.Take("shutdown:sleep", "Quillon", "writing controller firmware", reason));
        logind.Join();
        EXPECT_EQ(reason, "logind refused the inhibitor: org.freedesktop.DBus.Error.AccessDenied: not allowed");
    }
    platform::LogindInhibitor nowhere({"unix:path=" + folder.path() + "/nobody.sock", true, 5000});
    std::string reason;
    EXPECT_FALSE(nowhere.Take("shutdown:sleep", "Quillon", "writing controller firmware", reason));
    EXPECT_EQ(reason.rfind("the system D-Bus is unreachable: ", 0), 0u) << reason;
}

TEST(SystemReboot, LogindRebootAsksForANonInteractiveReboot)
{
    TempFolder folder;
    FakeLogind logind(folder.path(), "", "");
    platform::LogindRebooter rebooter({logind.Address(), true, 5000});
    const platform::RebootResult result = rebooter.Reboot();
    logind.Join();
    EXPECT_TRUE(result.requested) << result.reason;
    EXPECT_EQ(logind.calls, 1);
    EXPECT_EQ(logind.destination, "org.freedesktop.login1");
    EXPECT_EQ(logind.path, "/org/freedesktop/login1");
    EXPECT_EQ(logind.interface, "org.freedesktop.login1.Manager");
    EXPECT_EQ(logind.member, "Reboot");
    EXPECT_EQ(logind.signature, "b");
    EXPECT_EQ(logind.interactive, 0);
}

TEST(SystemReboot, LogindRefusalAndUnreachableBusGiveAReason)
{
    TempFolder folder;
    {
        FakeLogind logind(folder.path(), "org.freedesktop.DBus.Error.InteractiveAuthorizationRequired",
                          "Interactive authentication required.");
        platform::LogindRebooter rebooter({logind.Address(), true, 5000});
        const platform::RebootResult result = rebooter.Reboot();
        logind.Join();
        EXPECT_FALSE(result.requested);
        EXPECT_NE(result.reason.find("refused"), std::string::npos) << result.reason;
        EXPECT_NE(result.reason.find("InteractiveAuthorizationRequired"), std::string::npos) << result.reason;
        EXPECT_NE(result.reason.find("Interactive authentication required."), std::string::npos) << result.reason;
    }
    platform::LogindRebooter nowhere({"unix:path=" + folder.path() + "/no-bus", false, 5000});
    const platform::RebootResult result = nowhere.Reboot();
    EXPECT_FALSE(result.requested);
    EXPECT_NE(result.reason.find("unreachable"), std::string::npos) << result.reason;
}

// --- tray ---------------------------------------------------------------------------------------

TEST(SystemTray, SimulatedTrayIsTheDefaultAndSettable)
{
    platform::SetTrayProbe(nullptr);
    auto simulated = std::dynamic_pointer_cast<platform::SimulatedTrayProbe>(platform::CurrentTrayProbe());
    ASSERT_NE(simulated, nullptr);
    EXPECT_FALSE(IsTaskbarPresent());
    simulated->SetPresent(true);
    std::atomic<bool> seen{false};
    std::thread worker([&seen] { seen = IsTaskbarPresent(); });  // the monitor thread asks
    worker.join();
    EXPECT_TRUE(seen);
    simulated->SetPresent(false);
    EXPECT_FALSE(IsTaskbarPresent());
}

// Sets an environment variable for the scope (the test runs single-threaded here).
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name)
    {
        if (const char* old = std::getenv(name)) {
            had_ = true;
            old_ = old;
        }
        if (value != nullptr)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (had_)
            ::setenv(name_, old_.c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    const char* name_;
    bool had_ = false;
    std::string old_;
};

TEST(SystemTray, LinuxProbeFindsNoTrayWithoutADesktop)
{
    TempFolder runtime;
    ScopedEnv display("DISPLAY", nullptr);
    ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
    ScopedEnv session("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + runtime.path() + "/bus").c_str());
    ScopedEnv xdg("XDG_RUNTIME_DIR", runtime.path().c_str());
    platform::LinuxTrayProbe probe;
    std::atomic<int> present{-1};
    std::thread worker([&] { present = probe.IsTrayHostPresent() ? 1 : 0; });
    worker.join();
    EXPECT_EQ(present, 0);
    ScopedEnv badDisplay("DISPLAY", ":4711");  // no such X server
    EXPECT_FALSE(platform::LinuxTrayProbe::X11TrayPresent());
}

// --- running-instance note ----------------------------------------------------------------------

TEST(SystemNotify, NoteReachesTheListeningInstanceAndIsHarmlessWithoutOne)
{
    TempFolder folder;
    platform::SetRuntimeFolder(folder.path());
    NotifyRunningInstance("Stavenor");  // nobody listens: nothing happens
    EXPECT_FALSE(platform::NotifyInstance("Stavenor", 1, 0, 0));
    NotifyRunningInstance(nullptr);

    const std::string path = platform::InstanceSocketPath(folder.path(), "Stavenor");
    EXPECT_EQ(path, folder.path() + "/Stavenor.notify");
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof(address.sun_path), "%s", path.c_str());
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(::listen(listener, 1), 0);

    NotifyRunningInstance("Stavenor");
    const int peer = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    ASSERT_GE(peer, 0);
    uint8_t bytes[13] = {};
    ssize_t got = 0;
    for (ssize_t n; (n = ::read(peer, bytes + got, sizeof(bytes) - static_cast<size_t>(got))) > 0;)
        got += n;
    const uint8_t expected[12] = {0x0A, 0x04, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    ASSERT_EQ(got, 12);
    EXPECT_EQ(std::memcmp(bytes, expected, 12), 0);
    ::close(peer);
    ::close(listener);
    platform::SetRuntimeFolder("");
}

}  // namespace
