// Every way a running manager can be ended during a flash waits for the flash: SIGHUP (its
// terminal closed), SIGINT and SIGQUIT as SIGTERM, and the loss of the display, after which the
// toolkit ends the program through exit(). The manager runs as a process of its own against an
// emulator on a state folder whose flash is slowed so that a flash takes seconds; the end is asked
// for as soon as the flash has begun. The process lives until the flash has ended: the emulator's
// record of the flash is complete, the result is on standard error (where it can still be written:
// a standard error whose reader has gone ends nothing) and in the event log, and neither the
// flashing marker nor "manager.pid" stays behind. A flash cut short by SIGKILL is told at the next
// start. A stand-in logind sees the flash's inhibitor from the first erase on.
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include "platform/manager_presence.h"
#include "probe_process.h"
#include "sim/emulator.h"
#include "sim/operations.h"
#include "sim/sim_drive_provider.h"
#include "tests/support/fake_logind.h"
#include "tests/support/virtual_display.h"
#include "tests/support/firmware_image.h"
#include "transport/firmware.h"

namespace {

// How long one bank's erase keeps the emulated flash busy: two banks make a flash of seconds.
constexpr uint32_t kEraseBusyMs = 1500;

enum class Ending { Terminate, Hangup, Interrupt, Quit, DisplayLost };

struct EndingCase {
    const char* what;
    Ending ending;
    // Standard error is a pipe whose reader goes away once the flash has begun.
    bool stderrGone = false;
};

// Named in test lists by its ending alone, the same on every run.
void PrintTo(const EndingCase& c, std::ostream* os) { *os << c.what; }

// The program folder, runtime folder and emulator state of a manager that flashes: the demo's
// controllers with a slow two-bank flash of the first one, and an image it takes.
struct FlashRig {
    QTemporaryDir folder;
    QTemporaryDir runtime;
    QTemporaryDir state;
    int banks = 0;
    uint32_t serial = 0;
    std::string product;

    void Prepare()
    {
        ASSERT_TRUE(folder.isValid() && runtime.isValid() && state.isValid());
        const QDir branding(QStringLiteral(QUILLON_BRANDING_DIR));
        for (const QString& name : branding.entryList({"*.png", "*.bmp", "*.gif"}, QDir::Files))
            ASSERT_TRUE(QFile::copy(branding.filePath(name), folder.filePath(name)));
        std::string error;
        std::shared_ptr<sim::Emulator> emulator = sim::EmulatorFromStateFolder(state.path().toStdString(), &error);
        ASSERT_TRUE(emulator) << error;
        emulator->ModifyScenario([this](sim::Scenario& s) {
            sim::FlashSettings settings = sim::GetFlashSettings(s.controllers[0]);
            settings.eraseBusyMs = kEraseBusyMs;
            settings.banks = 2;
            banks = settings.banks;
            sim::SetFlashSettings(s.controllers[0], settings);
            // Flash number 2: both banks are written, one after the other.
            s.controllers[0].modeBits = static_cast<uint8_t>((s.controllers[0].modeBits & ~0x03) | 0x02);
        });
        const sim::Scenario s = emulator->GetScenario();
        serial = s.controllers[0].serial;
        product = s.controllers[0].product;
        std::vector<uint8_t> image =
            testsupport::FirmwareImage(4000, s.controllers[0].chipVersion, s.controllers[0].featureWord);
        std::memset(image.data() + kFirmwareProductOffset, 0, kFirmwareProductBytes);
        std::memcpy(image.data() + kFirmwareProductOffset, s.controllers[0].product.data(),
                    std::min<size_t>(s.controllers[0].product.size(), kFirmwareProductBytes));
        QFile file(folder.filePath(QStringLiteral("fw.bin")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(reinterpret_cast<const char*>(image.data()), static_cast<qint64>(image.size())),
                  static_cast<qint64>(image.size()));
        ASSERT_GT(banks, 0);
    }
    [[nodiscard]] QString Marker() const { return runtime.filePath(QStringLiteral("quillon/flashing")); }
    // The record of the flash beside the event log, which outlives the runtime folder.
    [[nodiscard]] QString Record() const { return folder.filePath(QString::fromLatin1(platform::kFlashRecordName)); }
    [[nodiscard]] QString PidFile() const { return runtime.filePath(QStringLiteral("quillon/manager.pid")); }
    [[nodiscard]] QStringList FlashArguments() const
    {
        return {folder.path(), runtime.path(), state.path(), folder.filePath(QStringLiteral("fw.bin"))};
    }
    // The event log's lines of one module.
    [[nodiscard]] QStringList LogLines(const QString& module) const
    {
        QFile log(folder.filePath(QStringLiteral("VXRaidEvent.log")));
        QStringList lines;
        if (!log.open(QIODevice::ReadOnly))
            return lines;
        for (const QByteArray& line : log.readAll().split('\n'))
            if (line.startsWith(module.toUtf8() + ';'))
                lines << QString::fromUtf8(line);
        return lines;
    }
    // The emulator's record: how many banks were erased.
    [[nodiscard]] size_t BanksErased() const
    {
        std::string error;
        std::shared_ptr<sim::Emulator> after = sim::EmulatorFromStateFolder(state.path().toStdString(), &error);
        return after ? sim::FlashEraseLog(after->GetScenario().controllers[0]).size() : 0;
    }
    // The marker (or the record) names this process as the manager that writes, and the
    // controller it writes.
    void ExpectMarkerNames(qint64 pid, bool record = false) const
    {
        QFile markerFile(record ? Record() : Marker());
        ASSERT_TRUE(markerFile.open(QIODevice::ReadOnly)) << markerFile.fileName().toStdString();
        platform::FlashingMarkerContent content;
        ASSERT_TRUE(platform::ParseFlashingMarker(markerFile.readAll().toStdString(), content));
        // Only the record tells the boot: the marker stays as the installer reads it.
        EXPECT_EQ(content.boot.empty(), !record);
        EXPECT_EQ(content.pid, static_cast<long>(pid));
        unsigned long long start = 0;
        ASSERT_TRUE(platform::ProcessStartTicks(static_cast<long>(pid), start));
        EXPECT_TRUE(content.hasStart);
        EXPECT_EQ(content.start, start);
        EXPECT_EQ(content.exe, QFileInfo(QStringLiteral(QUILLON_START_PROBE)).canonicalFilePath().toStdString());
        ASSERT_EQ(content.controllers.size(), 1u);
        EXPECT_EQ(content.controllers[0].serial, serial);
        EXPECT_EQ(content.controllers[0].model, product);
        EXPECT_FALSE(content.controllers[0].drivePath.empty());
    }
};

class ShellExitProcess : public ::testing::TestWithParam<EndingCase> {};

TEST_P(ShellExitProcess, TheProgramLivesUntilTheFlashHasEndedAndLogsItsResult)
{
    const EndingCase c = GetParam();
    FlashRig rig;
    ASSERT_NO_FATAL_FAILURE(rig.Prepare());
    QTemporaryDir& runtime = rig.runtime;

    VirtualDisplay display;
    QProcessEnvironment env = probe::Environment(runtime);
    if (c.ending == Ending::DisplayLost) {
        if (!display.Start())
            GTEST_SKIP() << "no virtual X server (Xvfb) could be started";
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("DISPLAY"), display.Display());
    }
    // A stand-in logind that the flash's inhibitor goes to.
    QTemporaryDir bus;
    ASSERT_TRUE(bus.isValid());
    testsupport::FakeLogind logind(bus.path().toStdString(), "", "");
    env.insert(QStringLiteral("QUILLON_PROBE_LOGIND"), QString::fromStdString(logind.Address()));
    QProcess manager;
    manager.setProcessEnvironment(env);
    // As from a shell: SIGPIPE as the system sets it, whatever this test program ignores. With
    // stderrGone, standard error is a pipe of the test's own, whose reading end it closes.
    int errPipe[2] = {-1, -1};
    if (c.stderrGone) {
        ASSERT_EQ(::pipe2(errPipe, O_CLOEXEC), 0);
    }
    const int errWriter = errPipe[1];
    manager.setChildProcessModifier([errWriter] {
        ::signal(SIGPIPE, SIG_DFL);
        if (errWriter >= 0)
            ::dup2(errWriter, STDERR_FILENO);
    });
    manager.start(QStringLiteral(QUILLON_START_PROBE), rig.FlashArguments());
    if (errWriter >= 0)
        ::close(errWriter);
    ASSERT_TRUE(manager.waitForStarted(30000));
    QByteArray out;
    QByteArray err;
    const bool flashing = probe::WaitForLine(manager, out, "FLASHING\n", 60000);
    EXPECT_TRUE(flashing) << "no flash began: " << out.toStdString() << manager.readAllStandardError().toStdString();
    if (flashing) {
        // The controller is named in memory just before the record naming it is synced.
        const QDeadlineTimer by(30000);
        while (!QFileInfo::exists(rig.Record()) && manager.state() == QProcess::Running && !by.hasExpired())
            manager.waitForFinished(5);
        rig.ExpectMarkerNames(manager.processId());
        rig.ExpectMarkerNames(manager.processId(), true);
        // Shutdown and sleep are held off from the first erase on.
        logind.Join();
        EXPECT_EQ(logind.member, "Inhibit");
        EXPECT_EQ(logind.inhibit[0], "shutdown:sleep");
        EXPECT_EQ(logind.inhibit[2], "writing controller firmware");
        EXPECT_EQ(logind.inhibit[3], "block");
        EXPECT_GE(logind.released, 0);
        EXPECT_FALSE(testsupport::InhibitorReleased(logind.released));
        if (c.stderrGone) {
            // The reader goes: from now on every write there fails.
            ::close(errPipe[0]);
            errPipe[0] = -1;
        }
        const auto pid = static_cast<pid_t>(manager.processId());
        switch (c.ending) {
        case Ending::Terminate:
            ::kill(pid, SIGTERM);
            break;
        case Ending::Hangup:
            ::kill(pid, SIGHUP);
            break;
        case Ending::Interrupt:
            ::kill(pid, SIGINT);
            break;
        case Ending::Quit:
            ::kill(pid, SIGQUIT);
            break;
        case Ending::DisplayLost:
            display.Stop();
            break;
        }
    }
    if (errPipe[0] >= 0)
        ::close(errPipe[0]);
    if (!probe::EndsWithin(manager, 60000)) {
        ADD_FAILURE() << "the program did not end within 60 s";
        return;
    }
    out += manager.readAllStandardOutput();
    if (!c.stderrGone)
        err += manager.readAllStandardError();
    // Ended by the program itself, not by the signal (nor by SIGPIPE).
    EXPECT_EQ(manager.exitStatus(), QProcess::NormalExit) << err.toStdString();
    if (c.ending != Ending::DisplayLost) {
        EXPECT_EQ(manager.exitCode(), 0);
        EXPECT_TRUE(out.endsWith("ENDED 0\n")) << out.toStdString();
    } else {
        // The toolkit's own status for a lost display.
        EXPECT_EQ(manager.exitCode(), 1);
    }
    // The board by its number, serial number and model.
    const QRegularExpression result(
        QStringLiteral("Firmware update of controller 1 \\(serial [0-9]+, model [^)]+\\): Update the firmware successfully!"));
    if (!c.stderrGone) {
        EXPECT_TRUE(QString::fromUtf8(err).contains(result)) << err.toStdString();
    }
    const QStringList logged = rig.LogLines(QStringLiteral("Firmware update"));
    ASSERT_EQ(logged.size(), 1) << logged.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(logged[0].contains(result)) << logged[0].toStdString();
    EXPECT_FALSE(QFileInfo::exists(rig.Marker()) || QFileInfo(rig.Marker()).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(rig.Record()));
    EXPECT_FALSE(QFileInfo::exists(rig.PidFile()));
    EXPECT_TRUE(logind.released >= 0 && testsupport::InhibitorReleased(logind.released));

    // Both banks were erased, the second one seconds after the end was asked for (a flash cut
    // short has erased one at most).
    EXPECT_EQ(rig.BanksErased(), static_cast<size_t>(rig.banks));
}

// SIGKILL in the middle of a flash leaves the marker and the record naming the controller; the
// next start tells the flash that was cut short once, in a message window and in the event log,
// naming the controller by its number now, and only then removes both. So again when only the
// record is left, as after the reboot that follows a power cut (the system empties the runtime
// folder at boot), and when the start after the kill was itself killed during its first scan:
// that start told nothing and removed nothing, so the next one tells it.
TEST(ShellCutShortFlash, TheNextStartTellsTheControllerAndWhatToDo)
{
    FlashRig rig;
    ASSERT_NO_FATAL_FAILURE(rig.Prepare());
    {
        QProcess manager;
        manager.setProcessEnvironment(probe::Environment(rig.runtime));
        manager.start(QStringLiteral(QUILLON_START_PROBE), rig.FlashArguments());
        ASSERT_TRUE(manager.waitForStarted(30000));
        QByteArray out;
        ASSERT_TRUE(probe::WaitForLine(manager, out, "FLASHING\n", 60000)) << out.toStdString();
        // The controller is named in memory just before the record naming it is synced.
        const QDeadlineTimer by(30000);
        while (!QFileInfo::exists(rig.Record()) && manager.state() == QProcess::Running && !by.hasExpired())
            manager.waitForFinished(5);
        manager.kill();
        ASSERT_TRUE(manager.waitForFinished(30000));
    }
    ASSERT_TRUE(QFileInfo::exists(rig.Marker()));
    EXPECT_LT(rig.BanksErased(), static_cast<size_t>(rig.banks));
    const auto contentOf = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const auto putBack = [](const QString& path, const QByteArray& content) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
    };
    const QByteArray record = contentOf(rig.Record());
    const QByteArray marker = contentOf(rig.Marker());
    ASSERT_FALSE(record.isEmpty() || marker.isEmpty());
    const QString logPath = rig.folder.filePath(QStringLiteral("VXRaidEvent.log"));
    // The drive the flash went through, as the system names it (the emulator's drive slot) with
    // its model and serial number, as the start reads it back.
    platform::FlashingMarkerContent written;
    ASSERT_TRUE(platform::ParseFlashingMarker(record.toStdString(), written));
    ASSERT_EQ(written.controllers.size(), 1u);
    const platform::FlashTarget& target = written.controllers[0];
    EXPECT_EQ(target.drivePath.rfind("emulated drive ", 0), 0u) << target.drivePath;
    EXPECT_FALSE(target.driveModel.empty());
    EXPECT_FALSE(target.driveSerial.empty());
    const QString through = QStringLiteral("through %1 (%2, serial %3) ended")
                                .arg(QString::fromStdString(target.drivePath), QString::fromStdString(target.driveModel),
                                     QString::fromStdString(target.driveSerial));
    // A record of an earlier manager names the drive by the program's own path, and no more of it.
    QByteArray earlier = record;
    earlier.replace(QByteArray::fromStdString(target.drivePath), "\\\\.\\PhysicalDrive1");
    const qsizetype driveLine = earlier.indexOf("\ndrive=");
    ASSERT_GE(driveLine, 0);
    earlier.remove(driveLine + 1, earlier.indexOf('\n', driveLine + 1) - driveLine);

    const struct {
        const char* what;
        bool reboot;     // the runtime folder emptied before the start, the record put back
        bool heldStart;  // a start killed during its first scan comes first
        bool earlier;    // the record an earlier manager wrote (after a reboot)
    } cases[] = {{"after the kill", false, false, false},
                 {"after a start killed during its first scan", false, true, false},
                 {"after a reboot", true, false, false},
                 {"a record of an earlier manager after a reboot", true, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.reboot)
            ASSERT_TRUE(QDir(rig.runtime.filePath(QStringLiteral("quillon"))).removeRecursively());
        else
            ASSERT_TRUE(putBack(rig.Marker(), marker));
        ASSERT_TRUE(putBack(rig.Record(), c.earlier ? earlier : record));
        QFile::remove(logPath);
        if (c.heldStart) {
            QProcess held;
            QProcessEnvironment env = probe::Environment(rig.runtime);
            // A gate no writer opens: the first scan waits there until the process is killed.
            const QString gate = rig.runtime.filePath(QStringLiteral("held-scan-gate"));
            QFile::remove(gate);
            ASSERT_EQ(::mkfifo(QFile::encodeName(gate).constData(), 0600), 0);
            env.insert(QStringLiteral("QUILLON_PROBE_SCAN_GATE"), gate);
            held.setProcessEnvironment(env);
            held.start(QStringLiteral(QUILLON_START_PROBE), {rig.folder.path(), rig.runtime.path()});
            ASSERT_TRUE(held.waitForStarted(30000));
            QByteArray out;
            const bool scanning = probe::WaitForLine(held, out, "SCANNING\n", 60000);
            held.kill();
            ASSERT_TRUE(held.waitForFinished(30000));
            ASSERT_TRUE(scanning) << out.toStdString() << held.readAllStandardError().toStdString();
            EXPECT_TRUE(rig.LogLines(QStringLiteral("Firmware update")).isEmpty());
            EXPECT_EQ(contentOf(rig.Marker()), marker);
            EXPECT_EQ(contentOf(rig.Record()), record);
        }
        QProcess manager;
        manager.setProcessEnvironment(probe::Environment(rig.runtime));
        manager.start(QStringLiteral(QUILLON_START_PROBE), {rig.folder.path(), rig.runtime.path()});
        ASSERT_TRUE(manager.waitForStarted(30000));
        QByteArray out;
        const bool shown = probe::WaitForLine(manager, out, "SHOWN\n", 60000);
        ::kill(static_cast<pid_t>(manager.processId()), SIGTERM);
        ASSERT_TRUE(probe::EndsWithin(manager, 60000));
        ASSERT_TRUE(shown) << out.toStdString() << manager.readAllStandardError().toStdString();
        // The board by its number now, its serial number and model.
        const QString named = QStringLiteral("The firmware update of controller 1 (serial %1, model %2) was cut short")
                                  .arg(rig.serial)
                                  .arg(QString::fromStdString(rig.product));
        const QString advice =
            QStringLiteral("Please don't restart the system unless you update the firmware successfully!");
        QStringList notices;
        for (const QByteArray& line : out.split('\n'))
            if (line.startsWith("NOTICE "))
                notices << QString::fromUtf8(line);
        ASSERT_EQ(notices.size(), 1) << out.toStdString();
        EXPECT_TRUE(notices[0].contains(named)) << notices[0].toStdString();
        EXPECT_TRUE(notices[0].contains(advice)) << notices[0].toStdString();
        EXPECT_TRUE(notices[0].contains(c.earlier ? QStringLiteral("through drive 1 ended") : through))
            << notices[0].toStdString();
        EXPECT_FALSE(notices[0].contains(QStringLiteral("PhysicalDrive"))) << notices[0].toStdString();
        const QStringList logged = rig.LogLines(QStringLiteral("Firmware update"));
        ASSERT_EQ(logged.size(), 1) << logged.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(logged[0].contains(named)) << logged[0].toStdString();
        EXPECT_TRUE(logged[0].contains(c.earlier ? QStringLiteral("through drive 1 ended") : through))
            << logged[0].toStdString();
        EXPECT_TRUE(logged[0].contains(QStringLiteral(";2;0;"))) << "logged as an error: " << logged[0].toStdString();
        EXPECT_TRUE(logged[0].endsWith(QStringLiteral(";%1;0").arg(rig.serial))) << logged[0].toStdString();
        EXPECT_FALSE(QFileInfo::exists(rig.Marker()));
        EXPECT_FALSE(QFileInfo::exists(rig.Record()));
    }
}

// A record in the other folder the event log may be kept in (here the user's data folder, the
// program folder being writable) is read too; one whose controller line fails its check is still
// told, as a flash of a controller it cannot name, and removed once told.
TEST(ShellCutShortFlash, ADamagedRecordInTheOtherFolderIsTold)
{
    QTemporaryDir folder;
    QTemporaryDir runtime;
    ASSERT_TRUE(folder.isValid() && runtime.isValid());
    QFile bootFile(QStringLiteral("/proc/sys/kernel/random/boot_id"));
    ASSERT_TRUE(bootFile.open(QIODevice::ReadOnly));
    QByteArray otherBoot = bootFile.readAll().trimmed();
    ASSERT_EQ(otherBoot.size(), 36);
    otherBoot[0] = otherBoot[0] == '0' ? '1' : '0';
    const QString dataFolder = runtime.filePath(QStringLiteral("data/Quillon"));
    ASSERT_TRUE(QDir().mkpath(dataFolder));
    const QString record = dataFolder + QStringLiteral("/") + QString::fromLatin1(platform::kFlashRecordName);
    {
        QFile file(record);
        const QByteArray text = "4242\nboot=" + otherBoot + "\ncontroller=4294967296\tKRC5X-4\t/dev/sdb\n";
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(text) == text.size());
    }
    QProcess manager;
    manager.setProcessEnvironment(probe::Environment(runtime));
    manager.start(QStringLiteral(QUILLON_START_PROBE), {folder.path(), runtime.path()});
    ASSERT_TRUE(manager.waitForStarted(30000));
    QByteArray out;
    const bool shown = probe::WaitForLine(manager, out, "SHOWN\n", 60000);
    ::kill(static_cast<pid_t>(manager.processId()), SIGTERM);
    ASSERT_TRUE(probe::EndsWithin(manager, 60000));
    ASSERT_TRUE(shown) << out.toStdString() << manager.readAllStandardError().toStdString();
    const QString told = QStringLiteral("The firmware update of a controller was cut short");
    QStringList notices;
    for (const QByteArray& line : out.split('\n'))
        if (line.startsWith("NOTICE "))
            notices << QString::fromUtf8(line);
    ASSERT_EQ(notices.size(), 1) << out.toStdString();
    EXPECT_TRUE(notices[0].contains(told) && notices[0].contains(record)) << notices[0].toStdString();
    QFile log(folder.filePath(QStringLiteral("VXRaidEvent.log")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains(told));
    EXPECT_FALSE(QFileInfo::exists(record));
}

// The signal comes once "manager.pid" is there, during the first scan of the controllers (the
// probe holds the scan at its first drive until the signal has been sent): the scan is not cut
// short; the program ends by itself once its event loop runs.
TEST(ShellExitDuringTheScan, ASignalDuringTheFirstScanEndsTheProgramAfterIt)
{
    QTemporaryDir folder;
    QTemporaryDir runtime;
    ASSERT_TRUE(folder.isValid() && runtime.isValid());
    const QByteArray gate = QFile::encodeName(runtime.filePath(QStringLiteral("scan-gate")));
    ASSERT_EQ(::mkfifo(gate.constData(), 0600), 0) << std::strerror(errno);
    QProcessEnvironment env = probe::Environment(runtime);
    env.insert(QStringLiteral("QUILLON_PROBE_SCAN_GATE"), QFile::decodeName(gate));
    QProcess manager;
    manager.setProcessEnvironment(env);
    manager.start(QStringLiteral(QUILLON_START_PROBE), {folder.path(), runtime.path()});
    ASSERT_TRUE(manager.waitForStarted(30000));
    const QString pidFile = runtime.filePath(QStringLiteral("quillon/manager.pid"));
    const QDeadlineTimer by(30000);
    while (!QFileInfo::exists(pidFile) && manager.state() == QProcess::Running && !by.hasExpired())
        manager.waitForFinished(5);
    ASSERT_TRUE(QFileInfo::exists(pidFile));
    QByteArray out = manager.readAllStandardOutput();
    EXPECT_FALSE(out.contains("SHOWN")) << "the window was shown before the signal: " << out.toStdString();
    ::kill(static_cast<pid_t>(manager.processId()), SIGHUP);
    // The scan goes on once the gate's writer has come (its reader is there) and gone.
    int writer = -1;
    const QDeadlineTimer open(30000);
    while (writer < 0 && manager.state() == QProcess::Running && !open.hasExpired()) {
        writer = ::open(gate.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (writer < 0)
            manager.waitForFinished(5);
    }
    EXPECT_GE(writer, 0) << "the scan never reached its first drive";
    if (writer >= 0)
        ::close(writer);
    if (!probe::EndsWithin(manager, 60000)) {
        ADD_FAILURE() << "the program did not end within 60 s";
        return;
    }
    out += manager.readAllStandardOutput();
    EXPECT_EQ(manager.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(manager.exitCode(), 0);
    EXPECT_TRUE(out.endsWith("ENDED 0\n")) << out.toStdString();
    EXPECT_FALSE(QFileInfo::exists(pidFile));
}

INSTANTIATE_TEST_SUITE_P(Endings, ShellExitProcess,
                         ::testing::Values(EndingCase{"SIGHUP", Ending::Hangup}, EndingCase{"SIGINT", Ending::Interrupt},
                                           EndingCase{"SIGQUIT", Ending::Quit},
                                           EndingCase{"DisplayLost", Ending::DisplayLost},
                                           EndingCase{"SIGTERM_StderrGone", Ending::Terminate, true},
                                           EndingCase{"SIGHUP_StderrGone", Ending::Hangup, true},
                                           EndingCase{"DisplayLost_StderrGone", Ending::DisplayLost, true}),
                         [](const ::testing::TestParamInfo<EndingCase>& param) { return std::string(param.param.what); });

}  // namespace
