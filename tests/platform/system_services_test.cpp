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

#include "tests/support/fake_logind.h"

namespace {

namespace fs = std::filesystem;

// Owns a scratch directory for one scope and deletes it with its contents at the end. The tests
// declare it first, so it is destroyed last, after the objects whose files or sockets lie inside
// it.
class TempFolder {
public:
    TempFolder()
    {
        // mkdtemp overwrites the X's with the name it picked, so this must be a writable array and
        // not a pointer to a literal.
        char pattern[] = "/tmp/quillon-system-test-XXXXXX";
        if (::mkdtemp(pattern) != nullptr)
            path_ = pattern;
    }
    ~TempFolder()
    {
        // The error_code overload reports a failed removal instead of throwing; an exception
        // leaving a destructor would end the test program.
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// A file that cannot be opened also gives "", so a comparison with "" proves that nothing was
// written only where the test created the file beforehand.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Creates the missing parent folders, then an empty file. Opening the stream truncates, so a file
// that already exists loses its content.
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
    // Matches the host pattern but has nothing to write to, so it accounts for the single write
    // failure expected below and is not counted as scanned.
    fs::create_directories(sys + "/class/scsi_host/host5");      // no scan file: not created
    Touch(sys + "/class/scsi_host/hostile/scan");                 // not a host
    for (const char* disk : {"sda", "sdab"})
        Touch(sys + "/block/" + disk + "/device/rescan");
    // These have a rescan file too, so finding it still empty later shows that the disk was
    // skipped by name. "sd1" has the right prefix but a digit where "sda" and "sdab" have letters.
    for (const char* other : {"loop0", "sr0", "nvme0n1", "sd1"})
        Touch(sys + "/block/" + other + "/device/rescan");

    // A stand-in for udevadm that records its arguments, one a line.
    const std::string args = tree.path() + "/udevadm.args";
    const std::string udevadm = tree.path() + "/udevadm";
    // printf repeats its format for each argument, which gives the one-per-line record. The
    // temporary stream is closed at the end of this statement; Linux refuses to execute a file
    // that is still open for writing.
    std::ofstream(udevadm) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << args << "'\n";
    ASSERT_EQ(::chmod(udevadm.c_str(), 0755), 0);

    // The 7 is the settle timeout and comes back as "--timeout=7" in the recorded arguments.
    platform::LinuxDeviceRescanner rescanner({sys, udevadm, 7});
    const platform::RescanReport report = rescanner.RescanWithReport();
    EXPECT_EQ(report.hostsScanned, 2);
    EXPECT_EQ(report.disksRescanned, 2);
    EXPECT_EQ(report.writeFailures, 1);
    EXPECT_TRUE(report.settleRun);
    EXPECT_EQ(report.settleExitCode, 0);

    // In the sysfs scan file the three dashes are wildcards for channel, target and LUN, so the
    // whole host is scanned.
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
    // Null selects the default backend; the cast that follows checks which type that is.
    platform::SetDeviceRescanner(nullptr);
    auto simulated = std::dynamic_pointer_cast<platform::SimulatedDeviceRescanner>(platform::CurrentDeviceRescanner());
    ASSERT_NE(simulated, nullptr);
    int applied = 0;
    simulated->SetHook([&applied] { ++applied; });
    // Compared as a difference, so the test does not depend on how many rescans ran earlier on the
    // same object.
    const uint64_t before = simulated->RescanCount();
    platform::RescanDeviceTree();
    platform::RescanDeviceTree();
    EXPECT_EQ(applied, 2);
    EXPECT_EQ(simulated->RescanCount(), before + 2);
    // Clearing the hook also drops its reference to the local `applied`, which must not be called
    // through once the test has returned.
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

    // The recorder now hands this result back to callers, which lets a refusal be tested without a
    // bus.
    recorder->SetResult({false, "a reboot is inhibited"});
    const platform::RebootResult refused = RebootSystem();
    EXPECT_FALSE(refused.requested);
    EXPECT_EQ(refused.reason, "a reboot is inhibited");
    // Puts success back, so that a later test using the same recorder does not inherit the
    // refusal.
    recorder->SetResult({true, {}});
}

// The flash's inhibitor: a block inhibitor of shutdown and sleep, held for as long as the lock
// lives; a refusal or an unreachable bus is a reason, never a lock.
TEST(SystemInhibitor, LogindInhibitorHoldsTheDescriptorUntilTheLockGoes)
{
    TempFolder folder;
    {
        testsupport::FakeLogind logind(folder.path(), "", "");
        platform::LogindInhibitor inhibitor({logind.Address(), true, 5000});
        std::string reason;
        std::unique_ptr<platform::InhibitorLock> lock =
            inhibitor.Take("shutdown:sleep", "Quillon", "writing controller firmware", reason);
        // Join comes before any recorded field of the fake is read, here and in the reboot tests.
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
        // Take has no parameter for the mode, so the inhibitor itself must add it. "block" stops
        // the shutdown outright, while logind's "delay" would merely postpone it for a short time.
        EXPECT_EQ(logind.inhibit[3], "block");
        ASSERT_GE(logind.released, 0);
        // The bus connection is gone; only the lock keeps the inhibitor.
        EXPECT_FALSE(testsupport::InhibitorReleased(logind.released));
        // logind ends an inhibitor when the last copy of its descriptor is closed, so destroying
        // the lock is what releases it.
        lock.reset();
        EXPECT_TRUE(testsupport::InhibitorReleased(logind.released));
    }
    {
        TempFolder other;
        testsupport::FakeLogind logind(other.path(), "org.freedesktop.DBus.Error.AccessDenied", "not allowed");
        platform::LogindInhibitor inhibitor({logind.Address(), true, 5000});
        std::string reason;
        EXPECT_FALSE(inhibitor.Take("shutdown:sleep", "Quillon", "writing controller firmware", reason));
        logind.Join();
        // The reason joins a fixed prefix, the D-Bus error name and the peer's message with ": ".
        EXPECT_EQ(reason, "logind refused the inhibitor: org.freedesktop.DBus.Error.AccessDenied: not allowed");
    }
    platform::LogindInhibitor nowhere({"unix:path=" + folder.path() + "/nobody.sock", true, 5000});
    std::string reason;
    EXPECT_FALSE(nowhere.Take("shutdown:sleep", "Quillon", "writing controller firmware", reason));
    // rfind with position 0 is a starts-with test. The text after the prefix is left open and
    // printed if the check fails.
    EXPECT_EQ(reason.rfind("the system D-Bus is unreachable: ", 0), 0u) << reason;
}

TEST(SystemReboot, LogindRebootAsksForANonInteractiveReboot)
{
    TempFolder folder;
    testsupport::FakeLogind logind(folder.path(), "", "");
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
    // False tells logind not to ask the user for authorization, so a missing permission comes back
    // as an error, as in the next test.
    EXPECT_EQ(logind.interactive, 0);
}

// The two failures must be distinguishable by their text: a refusal carries the peer's error name
// and message, while a failed connection says "unreachable".
TEST(SystemReboot, LogindRefusalAndUnreachableBusGiveAReason)
{
    TempFolder folder;
    {
        testsupport::FakeLogind logind(folder.path(), "org.freedesktop.DBus.Error.InteractiveAuthorizationRequired",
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
    // A null value unsets the variable for the scope. The name pointer is kept without a copy, so
    // it must outlive the object; the callers pass literals.
    ScopedEnv(const char* name, const char* value) : name_(name)
    {
        // The old value is copied because setenv may invalidate the pointer from getenv. `had_`
        // keeps a variable that was set but empty apart from one that was unset.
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
    // The folder is new and holds no "bus" socket, so a connection to this address fails and the
    // real desktop session is not consulted.
    ScopedEnv session("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + runtime.path() + "/bus").c_str());
    ScopedEnv xdg("XDG_RUNTIME_DIR", runtime.path().c_str());
    platform::LinuxTrayProbe probe;
    // Starts at -1 so that a worker that never stored its answer is not mistaken for "no tray".
    std::atomic<int> present{-1};
    std::thread worker([&] { present = probe.IsTrayHostPresent() ? 1 : 0; });
    // The worker must be finished before the environment changes again below, since setenv is not
    // safe while another thread reads the environment.
    worker.join();
    EXPECT_EQ(present, 0);
    // Nests inside `display`: this object found DISPLAY unset and unsets it again when destroyed,
    // then `display`, destroyed later, restores the original value.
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
    // A null name must be tolerated; there is no result to check, but a crash would fail the test.
    NotifyRunningInstance(nullptr);

    const std::string path = platform::InstanceSocketPath(folder.path(), "Stavenor");
    EXPECT_EQ(path, folder.path() + "/Stavenor.notify");
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof(address.sun_path), "%s", path.c_str());
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(::listen(listener, 1), 0);

    // No second thread is needed: the listening socket queues the connection and the kernel
    // buffers the bytes until the accept and reads below.
    NotifyRunningInstance("Stavenor");
    const int peer = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    ASSERT_GE(peer, 0);
    // One byte larger than the expected note, so an overlong note shows up as 13 bytes instead of
    // being cut to a matching 12.
    uint8_t bytes[13] = {};
    ssize_t got = 0;
    // A stream may deliver the note in pieces, so reading goes on until the sender closes. With 12
    // bytes in, one more read is made for the spare byte and returns 0 at the end of the stream.
    for (ssize_t n; (n = ::read(peer, bytes + got, sizeof(bytes) - static_cast<size_t>(got))) > 0;)
        got += n;
    const uint8_t expected[12] = {0x0A, 0x04, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    ASSERT_EQ(got, 12);
    EXPECT_EQ(std::memcmp(bytes, expected, 12), 0);
    ::close(peer);
    ::close(listener);
    // The setting outlives this test but the folder does not, so it is reset before `folder` is
    // deleted.
    platform::SetRuntimeFolder("");
}

}  // namespace
