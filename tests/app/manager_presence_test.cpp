// What the installer sees of a running manager: the pid file, the flashing marker around a flash
// through the emulator, and SIGTERM as an orderly quit that waits for a running flash.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>
#include <QWidget>

#include <csignal>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/firmware_image.h"
#include "ManagerPresence.h"
#include "platform/manager_presence.h"
#include "shell_fixture.h"
#include "sim/operations.h"
#include "transport/codec.h"
#include "transport/firmware.h"

namespace {

class ManagerPresenceTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        folder_ = runtime_.filePath(QStringLiteral("quillon"));
        platform::SetManagerRuntimeFolder(folder_.toStdString());
        platform::RefuseNewFlashes(false);
        g_VXRaidAPI.SetFirmwareUpdating(false);
    }
    void TearDown() override
    {
        platform::SetManagerRuntimeFolder("");
        platform::RefuseNewFlashes(false);
        g_VXRaidAPI.SetFirmwareUpdating(false);
        ShellTest::TearDown();
    }
    [[nodiscard]] QString PidPath() const { return folder_ + QStringLiteral("/manager.pid"); }
    [[nodiscard]] QString MarkerPath() const { return folder_ + QStringLiteral("/flashing"); }

    static std::vector<uint8_t> Image(size_t size) { return testsupport::FirmwareImage(size); }

    static void ProcessEvents()
    {
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
    }

    QString folder_;
};

// Virtual time that runs a check at every sleep of the flash (the flash polls the busy bit).
class SleepProbe final : public platform::TimeSource {
public:
    explicit SleepProbe(std::function<void()> check) : check_(std::move(check)) { time.Advance(platform::MonotonicMs()); }
    void SleepMs(uint32_t ms) override
    {
        ++sleeps;
        check_();
        time.SleepMs(ms);
    }
    [[nodiscard]] uint64_t MonotonicMs() const override { return time.MonotonicMs(); }
    platform::VirtualTime time;
    int sleeps = 0;

private:
    std::function<void()> check_;
};

TEST_F(ManagerPresenceTest, PidFileIsWrittenIntoAPrivateFolderAndRemoved)
{
    {
        ManagerPresence presence([] {}, [] { return false; });
        std::string error;
        ASSERT_TRUE(presence.PublishPid(error)) << error;
        QFile file(PidPath());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), QByteArray::number(static_cast<qlonglong>(::getpid())) + '\n');
        struct stat info {};
        ASSERT_EQ(::lstat(folder_.toLocal8Bit().constData(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u);
        // Only the file itself: no temporary left beside it.
        EXPECT_EQ(QDir(folder_).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("manager.pid")});
    }
    EXPECT_FALSE(QFileInfo::exists(PidPath()));

    // A file another manager has put there since is left alone.
    {
        platform::ManagerPidFile pidFile;
        std::string error;
        ASSERT_TRUE(pidFile.Write(error)) << error;
        QFile other(PidPath());
        ASSERT_TRUE(other.open(QIODevice::WriteOnly | QIODevice::Truncate));
        other.write("4242\n");
    }
    EXPECT_TRUE(QFileInfo::exists(PidPath()));
}

TEST_F(ManagerPresenceTest, RuntimeFolderIsTheInstallersAndMustBeARealPrivateFolder)
{
    platform::SetManagerRuntimeFolder("");
    const char* saved = std::getenv("XDG_RUNTIME_DIR");
    const std::string savedValue = saved != nullptr ? saved : "";
    ::setenv("XDG_RUNTIME_DIR", "/run/user/1234/", 1);
    EXPECT_EQ(platform::ManagerRuntimeFolder(), "/run/user/1234/quillon");
    ::unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(platform::ManagerRuntimeFolder(), "/tmp/quillon-" + std::to_string(::geteuid()));
    if (saved != nullptr)
        ::setenv("XDG_RUNTIME_DIR", savedValue.c_str(), 1);

    // A link in place of the folder, or a folder open to others: nothing is written.
    const QString target = runtime_.filePath(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QDir().mkdir(target));
    ::chmod(target.toLocal8Bit().constData(), 0700);
    const QString link = runtime_.filePath(QStringLiteral("link"));
    ASSERT_TRUE(QFile::link(target, link));
    const QString open = runtime_.filePath(QStringLiteral("open"));
    ASSERT_TRUE(QDir().mkdir(open));
    ::chmod(open.toLocal8Bit().constData(), 0755);
    for (const QString& folder : {link, open}) {
        SCOPED_TRACE(folder.toStdString());
        platform::SetManagerRuntimeFolder(folder.toStdString());
        platform::ManagerPidFile pidFile;
        std::string error;
        EXPECT_FALSE(pidFile.Write(error));
        EXPECT_FALSE(error.empty());
        EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty());
    }
}

// The marker is there for the whole flash, gone after a success and after a failure.
TEST_F(ManagerPresenceTest, FlashingMarkerSpansAFlashOnEveryPath)
{
    StartEmulator();
    struct Case {
        const char* what;
        sim::FlashFaults faults;
        int code;
    };
    sim::FlashFaults eraseFails;
    eraseFails.erase = -1;  // every time
    const std::vector<Case> cases = {{"success", {}, kFirmwareOk}, {"erase fails", eraseFails, kFirmwareEraseFailed}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        emulator_->ModifyScenario([&c](sim::Scenario& s) {
            sim::FlashSettings settings = sim::GetFlashSettings(s.controllers[0]);
            settings.faults = c.faults;
            sim::SetFlashSettings(s.controllers[0], settings);
        });
        int absent = 0;
        auto probe = std::make_shared<SleepProbe>([&] { absent += QFileInfo::exists(MarkerPath()) ? 0 : 1; });
        const auto previous = platform::CurrentTimeSource();
        platform::SetTimeSource(probe);
        std::vector<uint8_t> image = Image(1000);
        const int result = g_VXRaidAPI.UpdateFirmware(0, 1, static_cast<int>(image.size()), image.data());
        platform::SetTimeSource(previous);
        EXPECT_EQ(result, c.code);
        EXPECT_GT(probe->sleeps, 0);
        EXPECT_EQ(absent, 0);
        EXPECT_FALSE(QFileInfo::exists(MarkerPath()));
        EXPECT_FALSE(platform::FlashInProgress());
    }
    // An image refused before any device access leaves nothing behind either.
    const std::vector<uint8_t> shortImage(10);
    EXPECT_EQ(g_VXRaidAPI.UpdateFirmware(0, 1, 10, shortImage.data()), kFirmwareBadHeader);
    EXPECT_FALSE(QFileInfo::exists(MarkerPath()));
}

TEST_F(ManagerPresenceTest, SigtermQuits)
{
    int quits = 0;
    ManagerPresence presence([&quits] { ++quits; });
    std::string error;
    ASSERT_TRUE(presence.InstallTerminationHandler(error)) << error;
    ASSERT_EQ(std::raise(SIGTERM), 0);
    ProcessEvents();
    EXPECT_EQ(quits, 1);
    EXPECT_FALSE(presence.QuitPending());
    // A second manager object cannot take the signal over while the first has it.
    ManagerPresence second([] {});
    EXPECT_FALSE(second.InstallTerminationHandler(error));
}

// While a flash's result has not been logged the termination waits and no new flash starts; the
// model's firmware flag alone (a result box waiting for its OK) does not hold it.
TEST_F(ManagerPresenceTest, SigtermWaitsForAnUnloggedFlashButNotForTheFirmwareFlag)
{
    StartEmulator();
    int quits = 0;
    ManagerPresence presence([&quits] { ++quits; });
    presence.SetRetryIntervalMs(0);
    std::string error;
    ASSERT_TRUE(presence.InstallTerminationHandler(error)) << error;

    g_VXRaidAPI.SetFirmwareUpdating(true);
    auto unlogged = std::make_unique<platform::UnloggedFlash>();
    ASSERT_EQ(std::raise(SIGTERM), 0);
    ProcessEvents();
    EXPECT_EQ(quits, 0);
    EXPECT_TRUE(presence.TerminationPending());
    std::vector<uint8_t> image = Image(1000);
    EXPECT_EQ(g_VXRaidAPI.UpdateFirmware(0, 1, static_cast<int>(image.size()), image.data()), kFirmwareNoAnswer);
    EXPECT_FALSE(QFileInfo::exists(MarkerPath()));

    unlogged.reset();
    ProcessEvents();
    EXPECT_EQ(quits, 1);
    EXPECT_FALSE(presence.QuitPending());
    EXPECT_TRUE(g_VXRaidAPI.IsFirmwareUpdating());
}

// A request that arrives in the middle of a flash lets it finish, then quits.
TEST_F(ManagerPresenceTest, QuitDuringAFlashComesAfterIt)
{
    StartEmulator();
    int quits = 0;
    ManagerPresence presence([&quits] { ++quits; });
    presence.SetRetryIntervalMs(0);
    bool requested = false;
    auto probe = std::make_shared<SleepProbe>([&] {
        if (!requested) {
            requested = true;
            presence.RequestQuit();
        }
    });
    const auto previous = platform::CurrentTimeSource();
    platform::SetTimeSource(probe);
    std::vector<uint8_t> image = Image(1000);
    const int result = g_VXRaidAPI.UpdateFirmware(0, 1, static_cast<int>(image.size()), image.data());
    platform::SetTimeSource(previous);
    EXPECT_EQ(result, kFirmwareOk);
    EXPECT_TRUE(requested);
    EXPECT_EQ(quits, 0);
    ProcessEvents();
    EXPECT_EQ(quits, 1);
}

}  // namespace

// A shown window that only hides when asked to close (as the detail and message windows do) does
// not keep the program's own quit from ending the event loop.
TEST_F(ManagerPresenceTest, QuitEndsTheLoopWhileAHideOnCloseWindowIsShown)
{
    class HidesOnClose : public QWidget {
    protected:
        void closeEvent(QCloseEvent* event) override
        {
            hide();
            event->ignore();
        }
    };
    HidesOnClose window;
    window.show();
    ManagerPresence presence({}, [] { return false; });
    QEventLoop loop;
    QTimer::singleShot(0, [] { ManagerPresence::RequestApplicationQuit(); });
    // Fails the test instead of hanging it when the quit is swallowed.
    QTimer::singleShot(5000, &loop, [&loop] { loop.exit(1); });
    EXPECT_EQ(loop.exec(), 0);
}

namespace {

// A flashing marker found at the manager's start: one whose process has ended is no flash and is
// removed (and said so); one of a live process stays. One that names nobody (an older manager's)
// is removed only when no other manager can run beside this one.
TEST_F(ManagerPresenceTest, AStaleFlashingMarkerIsClearedAtTheStart)
{
    // Above any pid_max: no process has it.
    const QByteArray gone = "2147483000\n";
    const QByteArray live = QByteArray::number(static_cast<qlonglong>(::getppid())) + '\n';
    const QByteArray own = QByteArray::number(static_cast<qlonglong>(::getpid())) + '\n';
    const struct {
        const char* what;
        const char* content;  // nullptr: no marker
        QByteArray pid;
        bool noOtherManager;
        bool removed;
    } cases[] = {
        {"no marker", nullptr, {}, true, false},
        {"process gone", "", gone, false, true},
        {"live process", "", live, true, false},
        {"this process (an earlier one of the same id)", "", own, false, true},
        {"names nobody, single instance held", "", {}, true, true},
        {"names nobody, other managers possible", "", {}, false, false},
        {"junk", "abc\n", {}, false, false},
    };
    std::string made;
    std::string error;
    ASSERT_TRUE(platform::PrepareManagerRuntimeFolder(made, error)) << error;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(MarkerPath());
        if (c.content != nullptr) {
            QFile marker(MarkerPath());
            ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
            marker.write(c.pid.isEmpty() ? QByteArray(c.content) : c.pid);
        }
        std::string note;
        EXPECT_EQ(platform::ClearStaleFlashingMarker(c.noOtherManager, note), c.removed);
        EXPECT_EQ(QFileInfo::exists(MarkerPath()), c.content != nullptr && !c.removed);
        EXPECT_EQ(!note.empty(), c.removed) << note;
    }
}

}  // namespace
