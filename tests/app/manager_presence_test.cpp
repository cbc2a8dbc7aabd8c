// What the installer sees of a running manager: the pid file, the flashing marker around a flash
// through the emulator, and SIGTERM as an orderly quit that waits for a running flash.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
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
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/firmware_image.h"
#include "ManagerPresence.h"
#include "QuillonStartup.h"
#include "RequestBasis.h"
#include "platform/manager_presence.h"
#include "platform/system.h"
#include "shell_fixture.h"
#include "sim/operations.h"
#include "sim/state_changes.h"
#include "transport/board_identity.h"
#include "transport/codec.h"
#include "transport/firmware.h"
#include "tests/support/model_board_check.h"

namespace {

// The demo world with its second board made a twin of the first: one serial number and product,
// told apart by their disks.
sim::Scenario DemoTwins()
{
    sim::Scenario twins = sim::DefaultDemoScenario();
    twins.controllers[1].serial = twins.controllers[0].serial;
    twins.controllers[1].product = twins.controllers[0].product;
    return twins;
}

// Board 0 leaves: every drive it is reached through goes.
bool BoardZeroLeaves(sim::Scenario& s, std::string*)
{
    for (sim::HostDrive& drive : s.drives)
        if (drive.kind != sim::HostDriveKind::Absent && drive.controller == 0)
            drive = sim::HostDrive();
    return true;
}

class ManagerPresenceTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        folder_ = runtime_.filePath(QStringLiteral("quillon"));
        platform::SetManagerRuntimeFolder(folder_.toStdString());
        recordFolder_ = runtime_.filePath(QStringLiteral("log"));
        ASSERT_TRUE(QDir().mkpath(recordFolder_));
        platform::RefuseNewFlashes(false);
        g_VXRaidAPI.SetFirmwareUpdating(false);
    }
    void TearDown() override
    {
        platform::SetManagerRuntimeFolder("");
        platform::SetFlashRecordFolder("");
        platform::RefuseNewFlashes(false);
        g_VXRaidAPI.SetFirmwareUpdating(false);
        ShellTest::TearDown();
    }
    [[nodiscard]] QString PidPath() const { return folder_ + QStringLiteral("/manager.pid"); }
    [[nodiscard]] QString MarkerPath() const { return folder_ + QStringLiteral("/flashing"); }
    [[nodiscard]] QString RecordPath() const { return recordFolder_ + QStringLiteral("/VXRaidFlash.vx"); }
    // The system's boot id, as the record tells it.
    static std::string BootId()
    {
        QFile file(QStringLiteral("/proc/sys/kernel/random/boot_id"));
        return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toStdString() : std::string();
    }

    static std::vector<uint8_t> Image(size_t size) { return testsupport::FirmwareImage(size); }

    // Whether the marker (or the record, which tells the boot too) at `path` names this process
    // writing `controller`, and nothing else.
    static bool NamesThisFlash(const QString& path, const sim::Controller& controller, bool record)
    {
        QFile file(path);
        platform::FlashingMarkerContent content;
        return file.open(QIODevice::ReadOnly) && platform::ParseFlashingMarker(file.readAll().toStdString(), content) &&
               content.pid == static_cast<long>(::getpid()) && content.boot == (record ? BootId() : std::string()) &&
               content.controllers.size() == 1 && content.controllers[0].serial == controller.serial &&
               content.controllers[0].model == controller.product;
    }
    // A flash of controller 1 (an image refused before any write with `shortImage`) in the virtual
    // time that `probe` keeps; its result.
    template <typename Probe>
    static int FlashWhile(const std::shared_ptr<Probe>& probe, bool shortImage)
    {
        const auto previous = platform::CurrentTimeSource();
        platform::SetTimeSource(probe);
        std::vector<uint8_t> image = shortImage ? std::vector<uint8_t>(10) : Image(1000);
        const int result =
            g_VXRaidAPI.UpdateFirmware(0, 1, static_cast<int>(image.size()), image.data(), ModelBoardCheck(0).check()).code;
        platform::SetTimeSource(previous);
        return result;
    }

    // The notices of a start in `world` changed by `change` (none: as it is) that finds the record
    // of the cut-short flash `target`.
    std::vector<startup::CutShortFlashNotice> NextStartNotices(const sim::Scenario& world, const sim::Change& change,
                                                               const platform::FlashTarget& target)
    {
        StartEmulator(world);
        if (change) {
            std::string error;
            EXPECT_TRUE(sim::ApplyChange(*emulator_, change, &error)) << error;
            (void)g_VXRaidAPI.SetForceRescan(1);
            (void)g_VXRaidAPI.RefreshAllControllers();
        }
        platform::StaleFlashFiles found;
        found.cutShort.push_back(target);
        return startup::CutShortFlashNotices(found);
    }

    static void ProcessEvents()
    {
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
    }

    QString folder_;
    QString recordFolder_;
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

// A flash of board 0 of the emulator's boards (its record kept in `recordFolder`), for a request made of `shown` as the firmware
// page makes it: the flash record as it is while the flash writes (empty when the flash did
// not get to its first erase).
[[nodiscard]] std::string RecordOfAFlashOfBoard0(const ControllersNow& shown, const QString& recordFolder)
{
    platform::SetFlashRecordFolder(recordFolder.toStdString());
    const CONTROLLER_BLOCK& a = shown.block(0);
    RequestBasis basis = RequestBasis::OfFirmware(0, a.controllerInfo, a.properties, IdentityOfBlock(a));
    basis.SetListedWith(shown.identities(), shown.count());
    bool answered = false;
    std::string recorded;
    auto probe = std::make_shared<SleepProbe>([&] {
        QFile file(recordFolder + QStringLiteral("/VXRaidFlash.vx"));
        if (recorded.empty() && file.open(QIODevice::ReadOnly))
            recorded = file.readAll().toStdString();
    });
    const auto previous = platform::CurrentTimeSource();
    platform::SetTimeSource(probe);
    std::vector<uint8_t> image = testsupport::FirmwareImage(1000);
    const int result = g_VXRaidAPI.UpdateFirmware(0, 1, static_cast<int>(image.size()), image.data(),
                                                  basis.SendCheck(shown, answered)).code;
    platform::SetTimeSource(previous);
    return result == kFirmwareOk ? recorded : std::string();
}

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
        const int result =
            g_VXRaidAPI.UpdateFirmware(0, 1, static_cast<int>(image.size()), image.data(), ModelBoardCheck(0).check()).code;
        platform::SetTimeSource(previous);
        EXPECT_EQ(result, c.code);
        EXPECT_GT(probe->sleeps, 0);
        EXPECT_EQ(absent, 0);
        EXPECT_FALSE(QFileInfo::exists(MarkerPath()));
        EXPECT_FALSE(platform::FlashInProgress());
    }
    // An image refused before any device access leaves nothing behind either.
    const std::vector<uint8_t> shortImage(10);
    EXPECT_EQ(g_VXRaidAPI.UpdateFirmware(0, 1, 10, shortImage.data(), ModelBoardCheck(0).check()).code, kFirmwareBadHeader);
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
    EXPECT_EQ(g_VXRaidAPI.UpdateFirmware(0, 1, static_cast<int>(image.size()), image.data(), ModelBoardCheck(0).check()).code,
              kFirmwareNoAnswer);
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
    const int result =
        g_VXRaidAPI.UpdateFirmware(0, 1, static_cast<int>(image.size()), image.data(), ModelBoardCheck(0).check()).code;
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

// A process of this program's own executable that waits until it is killed (a forked copy of the
// test: the same executable, a start time of its own).
class ManagerCopy {
public:
    ManagerCopy()
    {
        pid_ = ::fork();
        if (pid_ == 0) {
            for (;;)
                ::pause();
        }
    }
    ~ManagerCopy()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
    }
    ManagerCopy(const ManagerCopy&) = delete;
    ManagerCopy& operator=(const ManagerCopy&) = delete;
    [[nodiscard]] pid_t Pid() const { return pid_; }

private:
    pid_t pid_ = -1;
};

// A flashing marker found at the manager's start: one whose process has ended, or whose process
// is alive but is not a manager (another program, or another start of the same id), is no flash
// and is removed (and said so); one of a live manager stays. One that names nobody is removed
// only when no other manager can run beside this one. A stale one that names a controller is a
// flash that was cut short.
// The flash record beside the event log is judged the same way; one that tells another boot than
// this one names a process of that boot, whatever has its id now.
TEST_F(ManagerPresenceTest, AStaleFlashingMarkerIsClearedAtTheStart)
{
    ManagerCopy copy;
    ASSERT_GT(copy.Pid(), 0);
    unsigned long long copyStart = 0;
    ASSERT_TRUE(platform::ProcessStartTicks(copy.Pid(), copyStart));
    const std::string boot = BootId();
    ASSERT_EQ(boot.size(), 36u);
    std::string otherBoot = boot;
    otherBoot[0] = otherBoot[0] == '0' ? '1' : '0';
    const auto marker = [](long pid, const char* start, unsigned long long ticks, bool controller,
                           const std::string& bootId = {}) {
        QByteArray text = QByteArray::number(static_cast<qlonglong>(pid)) + '\n';
        if (start != nullptr)
            text += QByteArray(start) + QByteArray::number(ticks) + '\n';
        text += "exe=/wherever\n";
        if (!bootId.empty())
            text += "boot=" + QByteArray::fromStdString(bootId) + '\n';
        if (controller)
            text += "controller=123456\tKRC5X-4\t/dev/sdb\n";
        return text;
    };
    const long gone = 2147483000L;  // above any pid_max: no process has it
    const auto parent = static_cast<long>(::getppid());  // alive, and no manager
    const struct {
        const char* what;
        QByteArray content;  // empty: no marker
        bool noOtherManager;
        bool removed;
        bool cutShort;
    } cases[] = {
        {"no marker", {}, true, false, false},
        {"process gone", marker(gone, "start=", 1, false), false, true, false},
        {"process gone mid-write", marker(gone, "start=", 1, true), false, true, true},
        {"live process that is no manager", marker(parent, nullptr, 0, true), true, true, true},
        {"live process that is no manager, its start told", marker(parent, "start=", 0, false), true, true, false},
        {"live manager", marker(copy.Pid(), "start=", copyStart, true), true, false, false},
        {"live manager, this boot", marker(copy.Pid(), "start=", copyStart, true, boot), true, false, false},
        {"a manager of another boot, its id and start live now", marker(copy.Pid(), "start=", copyStart, true, otherBoot),
         false, true, true},
        {"live manager of an older kind (no start)", marker(copy.Pid(), nullptr, 0, false), true, false, false},
        {"the id handed on to a later manager", marker(copy.Pid(), "start=", copyStart + 1, true), true, true, true},
        {"this process (an earlier one of the same id)", marker(::getpid(), nullptr, 0, false), false, true, false},
        {"names nobody, single instance held", "\n", true, true, false},
        {"names nobody, other managers possible", "\n", false, false, false},
        {"junk", "abc\n", false, false, false},
        {"larger than any writer makes", marker(gone, "start=", 1, true) + QByteArray(5000, 'x'), true, true, false},
    };
    std::string made;
    std::string error;
    ASSERT_TRUE(platform::PrepareManagerRuntimeFolder(made, error)) << error;
    platform::SetFlashRecordFolder(recordFolder_.toStdString());
    for (const bool record : {false, true}) {
        const QString path = record ? RecordPath() : MarkerPath();
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(record ? "record: " : "marker: ") + c.what);
            QFile::remove(path);
            if (!c.content.isEmpty()) {
                QFile file(path);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                file.write(c.content);
            }
            std::string note;
            std::vector<platform::FlashTarget> cutShort;
            EXPECT_EQ(record ? platform::ClearStaleFlashRecord(c.noOtherManager, note, &cutShort)
                             : platform::ClearStaleFlashingMarker(c.noOtherManager, note, &cutShort),
                      c.removed);
            EXPECT_EQ(QFileInfo::exists(path), !c.content.isEmpty() && !c.removed);
            EXPECT_EQ(!note.empty(), c.removed) << note;
            ASSERT_EQ(cutShort.size(), c.cutShort ? 1u : 0u);
            if (c.cutShort) {
                EXPECT_EQ(cutShort[0].serial, 123456u);
                EXPECT_EQ(cutShort[0].model, "KRC5X-4");
                EXPECT_EQ(cutShort[0].drivePath, "/dev/sdb");
            }
        }
        QFile::remove(path);
    }

    // The start reads the marker and the records (the one beside the event log, and the one in
    // the other folder the log may be kept in), removes nothing until it has told them, and tells
    // each controller once: the marker and the record of one flash after a kill, or only the
    // record after a power cut. A record is only ever written from the first erase on: one that
    // cannot name its controller (a line that fails its check, no line, too large to read) is
    // still a flash cut short, of a controller it cannot name, unless another file of the same
    // flash (the same writer and start) names it.
    const QString otherFolder = runtime_.filePath(QStringLiteral("other"));
    ASSERT_TRUE(QDir().mkpath(otherFolder));
    const QString otherRecord = otherFolder + QStringLiteral("/VXRaidFlash.vx");
    const QByteArray head = "7\nboot=" + QByteArray::fromStdString(otherBoot) + "\n";
    const struct {
        const char* what;
        QByteArray marker;
        QByteArray record;
        QByteArray other;  // the record in the other folder
        size_t told;
        bool unnamed;
    } starts[] = {
        {"after a kill", marker(gone, "start=", 1, true), marker(gone, "start=", 1, true, boot), {}, 1, false},
        {"after a power cut", {}, marker(gone, "start=", 1, true, otherBoot), {}, 1, false},
        {"a record of another controller", marker(gone, "start=", 1, true),
         head + "controller=99\tKRC5X-2\t/dev/sdc\n", {}, 2, false},
        {"a record in the other folder", {}, {}, marker(gone, "start=", 1, true, otherBoot), 1, false},
        {"records in both folders", {}, marker(gone, "start=", 1, true, otherBoot), head + "controller=99\tKRC5X-2\t/dev/sdc\n",
         2, false},
        {"a serial that is no 32-bit number", {}, head + "controller=4294967296\tKRC5X-4\t/dev/sdb\n", {}, 0, true},
        {"a model longer than the writer makes", {}, head + "controller=5\t" + QByteArray(65, 'M') + "\t/dev/sdb\n", {}, 0,
         true},
        {"a control character", {}, head + "controller=5\tKRC\x01" "5X\t/dev/sdb\n", {}, 0, true},
        {"no controller line", {}, head, {}, 0, true},
        {"no process id", {}, "x\ncontroller=123456\tKRC5X-4\t/dev/sdb\n", {}, 0, true},
        {"too large to read", {}, marker(gone, "start=", 1, true) + QByteArray(5000, 'x'), {}, 0, true},
        {"one of two lines damaged", {}, head + "controller=99\tKRC5X-2\t/dev/sdc\ncontroller=x\tKRC5X-4\t/dev/sdb\n", {},
         1, true},
        {"a damaged record beside the whole marker of its flash", marker(gone, "start=", 1, true),
         marker(gone, "start=", 1, false, boot) + "controller=4294967296\tKRC5X-4\t/dev/sdb\n", {}, 1, false},
        {"a damaged record beside a whole one of another flash", {}, marker(gone, "start=", 1, true, otherBoot),
         head + "controller=4294967296\tKRC5X-4\t/dev/sdb\n", 1, true},
        {"a damaged marker", QByteArray::number(static_cast<qlonglong>(gone)) + "\ncontroller=123456\tKRC5X-4\t/dev/sdb\x7f\n",
         {}, {}, 0, true},
    };
    for (const auto& c : starts) {
        SCOPED_TRACE(c.what);
        int given = 0;
        for (const auto& [path, content] :
             {std::pair{MarkerPath(), c.marker}, std::pair{RecordPath(), c.record}, std::pair{otherRecord, c.other}}) {
            QFile::remove(path);
            QFile file(path);
            if (!content.isEmpty()) {
                ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(content) == content.size());
                ++given;
            }
        }
        // The record folder named again, spelt otherwise, is read once.
        const platform::StaleFlashFiles found = platform::FindStaleFlashFiles(
            true, {otherFolder.toStdString(), recordFolder_.toStdString() + "/", (recordFolder_ + "/../log").toStdString()});
        ASSERT_EQ(found.cutShort.size(), c.told);
        EXPECT_EQ(!found.unnamedIn.empty(), c.unnamed) << found.unnamedIn;
        EXPECT_EQ(found.files.size(), static_cast<size_t>(given));
        EXPECT_EQ(QFileInfo::exists(MarkerPath()), !c.marker.isEmpty()) << "removed before it was told";
        EXPECT_EQ(QFileInfo::exists(RecordPath()), !c.record.isEmpty()) << "removed before it was told";
        EXPECT_EQ(QFileInfo::exists(otherRecord), !c.other.isEmpty()) << "removed before it was told";
        std::vector<std::string> notes;
        platform::RemoveStaleFlashFiles(found, notes);
        EXPECT_EQ(notes.size(), static_cast<size_t>(given));
        EXPECT_FALSE(QFileInfo::exists(MarkerPath()) || QFileInfo::exists(RecordPath()) || QFileInfo::exists(otherRecord));
    }

    // What was put in a file's place after it was read (a flash of another manager) stays.
    {
        QFile file(RecordPath());
        const QByteArray stale = marker(gone, "start=", 1, true, otherBoot);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(stale) == stale.size());
        file.close();
        const platform::StaleFlashFiles found = platform::FindStaleFlashFiles(true);
        ASSERT_EQ(found.files.size(), 1u);
        const QByteArray live = marker(copy.Pid(), "start=", copyStart, true, boot);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(live) == live.size());
        file.close();
        std::vector<std::string> notes;
        platform::RemoveStaleFlashFiles(found, notes);
        EXPECT_TRUE(QFileInfo::exists(RecordPath()));
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_NE(notes[0].find("is left"), std::string::npos) << notes[0];
        QFile::remove(RecordPath());
    }
}

// The start names the controller of a cut-short flash as it is now: by the number its board has in
// the snapshot, found by its identity (serial number, model, and the disks and volumes the record
// names), so twins of one serial number and model are told apart and a board that is not there, or
// cannot be told from its twin, gets no number. A record that cannot name its controller is told
// all the same, with the file.
TEST_F(ManagerPresenceTest, TheCutShortNoticeNamesTheBoardByItsNumberNow)
{
    const sim::Scenario twins = DemoTwins();
    StartEmulator(twins);
    ASSERT_EQ(g_VXRaidAPI.nControllerCount, 2);
    const auto targetOf = [](int place, bool withMarks) {
        const CONTROLLER_BLOCK& block = g_VXRaidAPI.controllerBlocks[place];
        const BoardIdentity board = IdentityOfBlock(block);
        platform::FlashTarget target;
        target.serial = block.controllerInfo.serialNumber;
        target.model.assign(block.properties.product, ::strnlen(block.properties.product, sizeof(block.properties.product)));
        target.drivePath = "/dev/sdq";
        target.driveModel = "Corvane CV1000";
        target.driveSerial = "CV1K0042";
        if (withMarks)
            target.marks.assign(board.marks, board.marks + board.markCount);
        return target;
    };
    const uint32_t serial = twins.controllers[0].serial;
    const QString model = QString::fromStdString(twins.controllers[0].product);
    platform::FlashTarget elsewhere = targetOf(0, true);
    elsewhere.serial = serial + 1;
    const struct {
        const char* what;
        platform::FlashTarget target;
        int place;  // -1: no number
    } cases[] = {
        {"the first twin", targetOf(0, true), 0},
        {"the second twin", targetOf(1, true), 1},
        {"a twin the record names no disk or volume of", targetOf(1, false), -1},
        {"a board that is not there", elsewhere, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        platform::StaleFlashFiles found;
        found.cutShort.push_back(c.target);
        const std::vector<startup::CutShortFlashNotice> notices = startup::CutShortFlashNotices(found);
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_EQ(notices[0].place, c.place);
        EXPECT_EQ(notices[0].serial, c.target.serial);
        const QString text = notices[0].text;
        EXPECT_TRUE(text.contains(QStringLiteral("through /dev/sdq (Corvane CV1000, serial CV1K0042) ended")))
            << text.toStdString();
        EXPECT_TRUE(text.endsWith(
            QStringLiteral("Please don't restart the system unless you update the firmware successfully!")));
        if (c.place >= 0) {
            EXPECT_TRUE(text.startsWith(QStringLiteral("The firmware update of controller %1 (serial %2, model %3) was cut short")
                                            .arg(c.place + 1)
                                            .arg(serial)
                                            .arg(model)))
                << text.toStdString();
        } else {
            EXPECT_TRUE(text.startsWith(QStringLiteral("The firmware update of a controller of serial %1 and model %2")
                                            .arg(c.target.serial)
                                            .arg(model)))
                << text.toStdString();
        }
    }
    platform::StaleFlashFiles damaged;
    damaged.unnamedIn = "/somewhere/VXRaidFlash.vx";
    const std::vector<startup::CutShortFlashNotice> notices = startup::CutShortFlashNotices(damaged);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].place, -1);
    EXPECT_TRUE(notices[0].text.startsWith(QStringLiteral("The firmware update of a controller was cut short")));
    EXPECT_TRUE(notices[0].text.contains(QStringLiteral("/somewhere/VXRaidFlash.vx")));

    // What the flash writes is what the start reads back: the board's marks go with its line.
    platform::FlashingMarkerContent written;
    written.pid = 7;
    written.controllers = {targetOf(1, true), targetOf(0, false)};
    platform::FlashingMarkerContent back;
    ASSERT_TRUE(platform::ParseFlashingMarker(platform::FormatFlashingMarker(written), back));
    ASSERT_EQ(back.controllers.size(), 2u);
    EXPECT_FALSE(back.controllers[0].marks.empty());
    EXPECT_EQ(back.controllers[0].marks, written.controllers[0].marks);
    EXPECT_TRUE(back.controllers[1].marks.empty());
    EXPECT_EQ(back.damagedControllers, 0u);
    for (const platform::FlashTarget& t : back.controllers) {
        EXPECT_EQ(t.drivePath, "/dev/sdq");
        EXPECT_EQ(t.driveModel, "Corvane CV1000");
        EXPECT_EQ(t.driveSerial, "CV1K0042");
    }

    // A record written before names the drive by the program's own path and tells nothing more of
    // it: the notice names it by its number.
    platform::FlashTarget before = targetOf(0, true);
    before.drivePath = "\\\\.\\PhysicalDrive4";
    before.driveModel.clear();
    before.driveSerial.clear();
    const QString beforeText = ManagerPresence::CutShortFlashText(before, 1);
    EXPECT_TRUE(beforeText.contains(QStringLiteral("through drive 4 ended"))) << beforeText.toStdString();
    EXPECT_FALSE(beforeText.contains(QStringLiteral("PhysicalDrive"))) << beforeText.toStdString();
}

// A real flash of twin A (one serial number and model as B, told apart by its disks), cut short:
// the record as it is while the flash writes. It names the disks and volumes the flash's check
// read (each as which) and B's as the disks of a board beside it, and the next start names A by the number it
// has then, or no board, never B: after A's spare
// moved to B, after A left (then B shows A's spare too), and after the flash gave A another
// product text. An older record, without the kinds of its marks, names a board the same way, and
// none when its marks do not tell whether its board showed disks.
TEST_F(ManagerPresenceTest, ACutShortFlashOfATwinIsNeverToldAsTheOtherTwin)
{
    const sim::Scenario twins = DemoTwins();
    StartEmulator(twins);
    ASSERT_EQ(g_VXRaidAPI.nControllerCount, 2);
    const ControllersNow shown = g_VXRaidAPI.CopyControllersNow();
    const CONTROLLER_BLOCK a = shown.block(0);
    const std::string recorded = RecordOfAFlashOfBoard0(shown, recordFolder_);
    platform::FlashingMarkerContent content;
    ASSERT_TRUE(platform::ParseFlashingMarker(recorded, content)) << recorded;
    ASSERT_EQ(content.controllers.size(), 1u);
    const platform::FlashTarget target = content.controllers[0];
    const BoardIdentity board = IdentityOfBlock(a);
    const BoardIdentity b = IdentityOfBlock(shown.block(1));
    EXPECT_EQ(target.diskMarks, board.diskMarkCount);
    EXPECT_EQ(target.marks, std::vector<uint64_t>(board.marks, board.marks + board.markCount));
    EXPECT_EQ(target.rivalDisks, std::vector<uint64_t>(b.marks, b.marks + b.diskMarkCount));
    platform::FlashTarget older = target;
    older.diskMarks = -1;
    platform::FlashTarget olderVolumesOnly = older;
    olderVolumesOnly.marks.assign(board.marks + board.diskMarkCount, board.marks + board.markCount);
    olderVolumesOnly.marks.push_back(0x1234);  // a disk or a volume nobody shows now

    const auto spareMoves = [](sim::Scenario& s, std::string* error) {
        const sim::Disk spare = s.controllers[0].ports[4].disk;
        return sim::PullDisk(s, 0, 4, error) && sim::InsertDisk(s, 1, 3, &spare, error);
    };
    const sim::Change aLeaves = BoardZeroLeaves;
    const struct {
        const char* what;
        sim::Change change;
        platform::FlashTarget target;
        bool namesA;  // false: no number
    } cases[] = {
        {"both twins there", nullptr, target, true},
        {"A's spare moved to B", spareMoves, target, true},
        {"A left after its spare moved to B",
         [&](sim::Scenario& s, std::string* e) { return spareMoves(s, e) && aLeaves(s, e); }, target, false},
        {"A left", aLeaves, target, false},
        {"the flash gave A another product text",
         [](sim::Scenario& s, std::string*) {
             s.controllers[0].product = "KRC5X-R5 RAID Controller v2";
             return true;
         },
         target, true},
        {"an older record, both twins there", nullptr, older, true},
        {"an older record, A left", aLeaves, older, false},
        {"an older record that cannot tell whether its board showed disks", nullptr, olderVolumesOnly, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<startup::CutShortFlashNotice> notices;
        ASSERT_NO_FATAL_FAILURE(notices = NextStartNotices(twins, c.change, c.target));
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_EQ(notices[0].place >= 0, c.namesA) << notices[0].text.toStdString();
        if (notices[0].place >= 0) {
            // The board named is A: it shows A's first disk.
            const CONTROLLER_BLOCK named = g_VXRaidAPI.CopyControllersNow().block(notices[0].place);
            const char* serial = named.controllerInfo.disks[0].serial;
            EXPECT_EQ(QString::fromLatin1(serial, static_cast<int>(::strnlen(serial, sizeof(named.controllerInfo.disks[0].serial))))
                          .trimmed()
                          .toStdString(),
                      twins.controllers[0].ports[0].disk.serial);
        }
    }
}

// Twins whose disks report no serial number, told apart by their volumes only ("Alpha ..." on A,
// "Beta ..." on B): a flash of A cut short records A's volumes as volumes, and the next start
// names A, or no board once A is gone, never B.
TEST_F(ManagerPresenceTest, ACutShortFlashOfATwinToldByItsVolumesNamesItOrNone)
{
    sim::Scenario twins = DemoTwins();
    for (size_t c = 0; c < 2; ++c) {
        for (sim::Port& port : twins.controllers[c].ports)
            port.disk.serial.clear();
        int n = 0;
        for (sim::Volume& volume : twins.controllers[c].volumes)
            if (!volume.name.empty())
                volume.name = (c == 0 ? "Alpha " : "Beta ") + std::to_string(n++);
    }
    StartEmulator(twins);
    ASSERT_EQ(g_VXRaidAPI.nControllerCount, 2);
    const ControllersNow shown = g_VXRaidAPI.CopyControllersNow();
    const BoardIdentity board = IdentityOfBlock(shown.block(0));
    ASSERT_EQ(board.diskMarkCount, 0);
    ASSERT_GT(board.markCount, 0);
    const std::string recorded = RecordOfAFlashOfBoard0(shown, recordFolder_);
    platform::FlashingMarkerContent content;
    ASSERT_TRUE(platform::ParseFlashingMarker(recorded, content)) << recorded;
    ASSERT_EQ(content.controllers.size(), 1u);
    const platform::FlashTarget target = content.controllers[0];
    EXPECT_EQ(target.diskMarks, 0);
    EXPECT_EQ(target.marks, std::vector<uint64_t>(board.marks, board.marks + board.markCount));

    const struct {
        const char* what;
        sim::Change change;
        bool namesA;  // false: no number
    } cases[] = {
        {"both twins there", nullptr, true},
        {"A left", BoardZeroLeaves, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<startup::CutShortFlashNotice> notices;
        ASSERT_NO_FATAL_FAILURE(notices = NextStartNotices(twins, c.change, target));
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_EQ(notices[0].place >= 0, c.namesA) << notices[0].text.toStdString();
        if (notices[0].place >= 0) {
            const CONTROLLER_BLOCK named = g_VXRaidAPI.CopyControllersNow().block(notices[0].place);
            EXPECT_EQ(std::string(named.controllerInfo.volumes[0].name, 5), "Alpha");
        }
    }
}

// What a marker holds is outside input: a line that does not parse is skipped, a number that does
// not fit is no number, and the writer keeps every field on its own line.
TEST_F(ManagerPresenceTest, MarkerContentIsReadWithinItsBounds)
{
    const struct {
        const char* what;
        std::string text;
        bool parsed;
        long pid;
        size_t controllers;
    } cases[] = {
        {"pid only", "42\n", true, 42, 0},
        {"no line end", "42", true, 42, 0},
        {"pid too large", "99999999999\n", false, 0, 0},
        {"pid zero", "0\n", false, 0, 0},
        {"signed pid", "-42\n", false, 0, 0},
        {"serial too large", "42\ncontroller=4294967296\tm\t/dev/sda\n", true, 42, 0},
        {"controller without its fields", "42\ncontroller=17\n", true, 42, 0},
        {"two controllers", "42\ncontroller=1\ta\t/dev/sda\ncontroller=2\tb\t/dev/sdb\n", true, 42, 2},
        {"unknown lines", "42\nsomething=else\nstart=x\n", true, 42, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        platform::FlashingMarkerContent content;
        EXPECT_EQ(platform::ParseFlashingMarker(c.text, content), c.parsed);
        if (!c.parsed)
            continue;
        EXPECT_EQ(content.pid, c.pid);
        EXPECT_EQ(content.controllers.size(), c.controllers);
    }
    // A board's marks belong to the controller line just before them, and are taken whole or not
    // at all; a controller line that fails its check is counted, as is every one of a text that
    // names no process.
    const std::string line = "controller=1\ta\t/dev/sda\n";
    const std::string mark = "00000000000000ff";
    const struct {
        const char* what;
        std::string text;
        size_t marks;     // of the first controller
        size_t damaged;
    } boards[] = {
        {"two marks", "42\n" + line + "board=" + mark + "," + mark + "\n", 2, 0},
        {"not after its controller", "42\n" + line + "start=1\nboard=" + mark + "\n", 0, 0},
        {"after a damaged controller line", "42\n" + line + "controller=x\tb\t/dev/sdb\nboard=" + mark + "\n", 0, 1},
        {"a short mark", "42\n" + line + "board=00ff\n", 0, 0},
        {"a trailing comma", "42\n" + line + "board=" + mark + ",\n", 0, 0},
        {"upper-case digits", "42\n" + line + "board=00000000000000FF\n", 0, 0},
        {"more than a board has", "42\n" + line + "board=" + [&] {
             std::string many = mark;
             for (size_t i = 1; i <= platform::kFlashTargetMarksMax; ++i)
                 many += "," + mark;
             return many;
         }() + "\n", 0, 0},
        {"no process id", "x\n" + line + line, 0, 2},
    };
    for (const auto& c : boards) {
        SCOPED_TRACE(c.what);
        platform::FlashingMarkerContent content;
        const bool parsed = platform::ParseFlashingMarker(c.text, content);
        EXPECT_EQ(content.damagedControllers, c.damaged);
        if (!parsed)
            continue;
        ASSERT_FALSE(content.controllers.empty());
        EXPECT_EQ(content.controllers[0].marks.size(), c.marks);
        if (c.marks > 0) {
            EXPECT_EQ(content.controllers[0].marks[0], 0xffu);
        }
    }

    // The one controller a marker of the tables below names.
    const auto onlyController = [](const std::string& text) {
        platform::FlashingMarkerContent content;
        EXPECT_TRUE(platform::ParseFlashingMarker(text, content));
        EXPECT_EQ(content.controllers.size(), 1u);
        return content.controllers.empty() ? platform::FlashTarget{} : content.controllers[0];
    };
    // The drive's model and serial number belong to the controller line just before them, or to
    // its board line; a record written before has none.
    const struct {
        const char* what;
        std::string text;
        std::string model;  // of the first controller
        std::string serial;
    } drives[] = {
        {"after its controller", "42\n" + line + "drive=Disk One\tS1\n", "Disk One", "S1"},
        {"after its board", "42\n" + line + "board=" + mark + "\ndrive=Disk One\tS1\n", "Disk One", "S1"},
        {"after its board's disks and rivals",
         "42\n" + line + "board=" + mark + "\ndisks=1\nrivals=" + mark + "\ndrive=Disk One\tS1\n", "Disk One", "S1"},
        {"no serial", "42\n" + line + "drive=Disk One\t\n", "Disk One", ""},
        {"written before", "42\ncontroller=1\ta\t\\\\.\\PhysicalDrive4\nboard=" + mark + "\n", "", ""},
        {"not after its controller", "42\n" + line + "start=1\ndrive=Disk One\tS1\n", "", ""},
        {"without its fields", "42\n" + line + "drive=Disk One\n", "", ""},
        {"a field too long", "42\n" + line + "drive=" + std::string(65, 'M') + "\tS1\n", "", ""},
    };
    for (const auto& c : drives) {
        SCOPED_TRACE(c.what);
        const platform::FlashTarget t = onlyController(c.text);
        EXPECT_EQ(t.driveModel, c.model);
        EXPECT_EQ(t.driveSerial, c.serial);
    }

    // How many of the marks are the disks', and the disks of the boards beside it, belong to the
    // lines just before them and say no more than those hold; what the writer makes reads back.
    const struct {
        const char* what;
        std::string text;
        int diskMarks;
        size_t rivals;
    } kinds[] = {
        {"disks after the marks", "42\n" + line + "board=" + mark + "," + mark + "\ndisks=1\n", 1, 0},
        {"no marks, no disks", "42\n" + line + "disks=0\n", 0, 0},
        {"more disks than marks", "42\n" + line + "board=" + mark + "\ndisks=2\n", -1, 0},
        {"disks not after their controller", "42\n" + line + "start=1\ndisks=0\n", -1, 0},
        {"an older record", "42\n" + line + "board=" + mark + "\n", -1, 0},
        {"rivals after the disks", "42\n" + line + "board=" + mark + "\ndisks=1\nrivals=" + mark + "\n", 1, 1},
        {"rivals without the disks", "42\n" + line + "board=" + mark + "\nrivals=" + mark + "\n", -1, 0},
    };
    for (const auto& c : kinds) {
        SCOPED_TRACE(c.what);
        const platform::FlashTarget t = onlyController(c.text);
        EXPECT_EQ(t.diskMarks, c.diskMarks);
        EXPECT_EQ(t.rivalDisks.size(), c.rivals);
    }
    platform::FlashingMarkerContent told;
    told.pid = 7;
    told.controllers.push_back({5, "m", "/dev/sda", "", "", {1, 2, 3}, 2, {4, 5}});
    told.controllers.push_back({0, "m", "/dev/sdb", "", "", {}, 0, {}});
    platform::FlashingMarkerContent toldBack;
    ASSERT_TRUE(platform::ParseFlashingMarker(platform::FormatFlashingMarker(told), toldBack));
    ASSERT_EQ(toldBack.controllers.size(), 2u);
    for (size_t t = 0; t < 2; ++t) {
        EXPECT_EQ(toldBack.controllers[t].marks, told.controllers[t].marks);
        EXPECT_EQ(toldBack.controllers[t].diskMarks, told.controllers[t].diskMarks);
        EXPECT_EQ(toldBack.controllers[t].rivalDisks, told.controllers[t].rivalDisks);
    }

    // Many controllers: at most the marker's size is written, and it reads back.
    platform::FlashingMarkerContent many;
    many.pid = 7;
    many.hasStart = true;
    many.start = 99;
    many.exe = "/opt/quillon/Quillon";
    for (uint32_t i = 0; i < 200; ++i)
        many.controllers.push_back({i, "model\twith a tab\nand a line", std::string(300, 'p'), "disk\tmodel",
                                    std::string(100, 's'), {}, -1, {}});
    const std::string text = platform::FormatFlashingMarker(many);
    EXPECT_LE(text.size(), platform::kFlashingMarkerMaxBytes);
    platform::FlashingMarkerContent back;
    ASSERT_TRUE(platform::ParseFlashingMarker(text, back));
    EXPECT_EQ(back.pid, 7);
    EXPECT_TRUE(back.hasStart);
    EXPECT_EQ(back.start, 99u);
    EXPECT_EQ(back.exe, many.exe);
    ASSERT_FALSE(back.controllers.empty());
    EXPECT_EQ(back.controllers[0].model, "model with a tab and a line");
    EXPECT_EQ(back.controllers[0].driveModel, "disk model");
    EXPECT_EQ(back.controllers[0].driveSerial, std::string(64, 's'));
}

// From the first erase to the flash's end the marker names the controller and shutdown and sleep
// are held off; a flash that writes nothing takes no inhibitor, and one the system refuses goes on.
TEST_F(ManagerPresenceTest, TheFirstEraseNamesTheControllerAndHoldsOffShutdownUntilTheEnd)
{
    StartEmulator();
    const sim::Controller controller = emulator_->GetScenario().controllers[0];
    struct Case {
        const char* what;
        std::string refusal;  // empty: the inhibitor is granted
        bool shortImage;      // refused before anything is written
        int code;
    };
    const std::vector<Case> cases = {
        {"granted", "", false, kFirmwareOk},
        {"no logind", "the system D-Bus is unreachable", false, kFirmwareOk},
        {"nothing written", "", true, kFirmwareBadHeader},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto inhibitor = std::make_shared<platform::RecordingInhibitor>();
        inhibitor->SetRefusal(c.refusal);
        platform::SetInhibitor(inhibitor);
        int sleeps = 0;
        int heldWhileWriting = 0;
        int namedWhileWriting = 0;
        auto probe = std::make_shared<SleepProbe>([&] {
            ++sleeps;
            heldWhileWriting += inhibitor->HeldCount();
            if (NamesThisFlash(MarkerPath(), controller, false))
                ++namedWhileWriting;
        });
        const int result = FlashWhile(probe, c.shortImage);
        platform::SetInhibitor(nullptr);
        EXPECT_EQ(result, c.code);
        EXPECT_EQ(inhibitor->HeldCount(), 0) << "released at the end";
        EXPECT_TRUE(platform::FlashTargets().empty());
        if (c.shortImage) {
            EXPECT_TRUE(inhibitor->Requests().empty());
            continue;
        }
        const auto requests = inhibitor->Requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].what, "shutdown:sleep");
        EXPECT_EQ(requests[0].who, "Quillon");
        EXPECT_EQ(requests[0].why, "writing controller firmware");
        ASSERT_GT(sleeps, 0);
        // Every sleep of the flash is after its first erase.
        EXPECT_EQ(namedWhileWriting, sleeps);
        EXPECT_EQ(heldWhileWriting, c.refusal.empty() ? sleeps : 0);
    }
}

// The record beside the event log is there, naming the controller and the boot, from the first
// erase on, and stays until the flash's result has been logged: by the page after the flash, by
// the program's end through exit(), or at once when nobody waits to log it. A flash that writes
// nothing leaves none, and one whose record cannot be written goes on.
TEST_F(ManagerPresenceTest, TheFlashRecordLastsFromTheFirstEraseUntilTheResultIsLogged)
{
    StartEmulator();
    const sim::Controller controller = emulator_->GetScenario().controllers[0];
    enum class Logger { Page, ProgramEnd, Nobody };
    const struct {
        const char* what;
        Logger logger;
        bool shortImage;  // refused before anything is written
        bool writable;    // the folder can be written
    } cases[] = {
        {"the page logs it", Logger::Page, false, true},
        {"the end through exit() logs it", Logger::ProgramEnd, false, true},
        {"nobody waits for it", Logger::Nobody, false, true},
        {"nothing written", Logger::Page, true, true},
        {"no folder to write", Logger::Page, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        platform::SetFlashRecordFolder(c.writable ? recordFolder_.toStdString()
                                                  : (recordFolder_ + QStringLiteral("/missing")).toStdString());
        auto unlogged = c.logger == Logger::Nobody ? nullptr : std::make_unique<platform::UnloggedFlash>();
        int sleeps = 0;
        int recorded = 0;
        auto probe = std::make_shared<SleepProbe>([&] {
            ++sleeps;
            if (NamesThisFlash(RecordPath(), controller, true))
                ++recorded;
        });
        testing::internal::CaptureStderr();
        const int result = FlashWhile(probe, c.shortImage);
        const std::string said = testing::internal::GetCapturedStderr();
        // A record that cannot be written is said to be missing, once.
        EXPECT_EQ(said.find("may not be recorded") != std::string::npos, !c.writable && !c.shortImage) << said;
        EXPECT_EQ(result, c.shortImage ? kFirmwareBadHeader : kFirmwareOk);
        if (c.shortImage || !c.writable) {
            EXPECT_EQ(recorded, 0);
        } else {
            ASSERT_GT(sleeps, 0);
            EXPECT_EQ(recorded, sleeps) << "every sleep of the flash is after its first erase";
        }
        // Only the record itself: no temporary left beside it.
        const QStringList left = QDir(recordFolder_).entryList(QDir::Files | QDir::Hidden);
        EXPECT_EQ(left.isEmpty(), c.logger == Logger::Nobody || c.shortImage || !c.writable) << left.join(' ').toStdString();
        if (c.logger == Logger::ProgramEnd) {
            std::vector<std::string> logged;
            platform::SetExitResultLogger([&logged](bool, const std::string& line, bool) { logged.push_back(line); });
            platform::HandOverFlashResult("the result", false);
            platform::ArmExitWait();
            testing::internal::CaptureStderr();
            EXPECT_TRUE(platform::WaitForFlashAtExit());
            EXPECT_EQ(testing::internal::GetCapturedStderr(), "the result\n");
            platform::SetExitResultLogger({});
            platform::RefuseNewFlashes(false);
            EXPECT_EQ(logged, std::vector<std::string>{"the result"});
            EXPECT_FALSE(QFileInfo::exists(RecordPath()));
        }
        unlogged.reset();
        EXPECT_FALSE(QFileInfo::exists(RecordPath()));
        EXPECT_TRUE(QDir(recordFolder_).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }
}

}  // namespace
