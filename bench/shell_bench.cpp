// Start-up and idle figures of the manager, measured side by side with a bare frameless Qt window
// that shows one picture.
//
//   shell_bench [runs]        start to first shown window and peak RSS: manager against the demo
//                             emulator vs the bare window, each started `runs` times (default 5)
//   shell_bench --idle [s]    CPU used by a running manager with four emulated controllers over
//                             `s` seconds (default 60), after its start-up
//   shell_bench --log [runs]  start to first shown window and peak RSS of the manager against the
//                             demo emulator with a 40,000-line event log against an empty one, in
//                             interleaved pairs (default 5); the log is put in the program's folder
//                             for the run and what was there before is put back
//
// Each measurement runs in a child process of its own (this program with --child-...), so the
// start includes loading the program. The display is QT_QPA_PLATFORM's (offscreen when unset).
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QEvent>
#include <QLabel>
#include <QPixmap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

#include "QuillonStartup.h"
#include "SkinFonts.h"
#include "VXRaidAPI.h"
#include "event_log_lines.h"
#include "VXRaidMgrDlg.h"
#include "platform/system.h"
#include "quillon_resources.h"
#include "sim/emulator.h"
#include "sim/scenario.h"
#include "sim/sim_drive_provider.h"

namespace {

long PeakRssKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

double ProcessCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Reports (and optionally quits on) the first paint of a top-level window.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(std::function<void()> onPaint) : onPaint_(std::move(onPaint)) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!done_ && event->type() == QEvent::Paint) {
            auto* widget = qobject_cast<QWidget*>(watched);
            if (widget != nullptr && widget->isWindow() && widget->isVisible()) {
                done_ = true;
                QTimer::singleShot(0, onPaint_);
            }
        }
        return false;
    }

private:
    std::function<void()> onPaint_;
    bool done_ = false;
};

int BareChild(int argc, char** argv)
{
    QApplication app(argc, argv);
    InitQuillonResources();
    FirstPaint first([] {
        std::printf("SHOWN %ld\n", PeakRssKb());
        std::fflush(stdout);
        QCoreApplication::quit();
    });
    app.installEventFilter(&first);
    QWidget window(nullptr, Qt::FramelessWindowHint);
    auto* picture = new QLabel(&window);
    const QPixmap pixmap(QStringLiteral(":/Images/RaidGUI.bmp"));
    picture->setPixmap(pixmap);
    window.resize(pixmap.size());
    window.show();
    return app.exec();
}

// Four controllers: the demo's two and a copy of each on further drives.
sim::Scenario FourControllers()
{
    sim::Scenario scenario = sim::DefaultDemoScenario();
    const size_t base = scenario.controllers.size();
    for (size_t c = 0; c < base && scenario.controllers.size() < 4; ++c) {
        sim::Controller copy = scenario.controllers[c];
        copy.serial += 1000 + static_cast<uint32_t>(c);
        copy.assignedId = 0;
        scenario.controllers.push_back(copy);
    }
    int next = 0;
    std::vector<sim::HostDrive> added;
    for (const sim::HostDrive& drive : scenario.drives)
        if (drive.controller >= 0 && drive.controller < static_cast<int>(base))
            added.push_back(drive);
    for (sim::HostDrive drive : added) {
        while (next < sim::kHostDriveSlots && scenario.drives[next].kind != sim::HostDriveKind::Absent)
            ++next;
        if (next >= sim::kHostDriveSlots)
            break;
        drive.controller += static_cast<int>(base);
        scenario.drives[next] = drive;
    }
    return scenario;
}

// The demo without its plain system disk (only drives behind controllers, so the scan makes no
// failing exchanges, each of which costs the transport's retry pauses) and without a state folder.
sim::Scenario ControllersOnly()
{
    sim::Scenario scenario = sim::DefaultDemoScenario();
    for (sim::HostDrive& drive : scenario.drives)
        if (drive.kind == sim::HostDriveKind::PlainDisk)
            drive = sim::HostDrive();
    return scenario;
}

int ManagerChild(int argc, char** argv, bool idle, int idleSeconds, bool controllersOnly = false)
{
    InitQuillonResources();
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    InstallFontSubstitutions();
    QTemporaryDir runtime;
    QTemporaryDir state;
    platform::SetRuntimeFolder(runtime.path().toStdString());
    auto emulator = std::make_shared<sim::Emulator>(idle              ? FourControllers()
                                                    : controllersOnly ? ControllersOnly()
                                                                      : sim::DefaultDemoScenario());
    std::string error;
    // The demo keeps its emulator in a state folder (rewritten at every change of the controllers'
    // state); the in-memory variant shows the manager's own cost.
    const bool inMemory = controllersOnly || qEnvironmentVariableIsSet("SHELL_BENCH_IN_MEMORY");
    if (!inMemory && !emulator->AttachStateFolder(state.path().toStdString(), &error)) {
        std::fprintf(stderr, "state folder: %s\n", error.c_str());
        return 2;
    }
    sim::InstallEmulator(emulator);
    // Keep the branding pictures and the log of the run out of the build tree.
    double cpuAtShow = 0;
    QElapsedTimer idleClock;
    FirstPaint first([&] {
        if (!idle) {
            std::printf("SHOWN %ld\n", PeakRssKb());
            std::fflush(stdout);
            QCoreApplication::quit();
            return;
        }
        if (qEnvironmentVariableIsSet("SHELL_BENCH_NO_ANIMATION")) {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* dlg = qobject_cast<VXRaidMgrDlg*>(w))
                    dlg->SetStatusAnimation(true, false);
        }
        cpuAtShow = ProcessCpuSeconds();
        idleClock.start();
        QTimer::singleShot(idleSeconds * 1000, [&] {
            const double cpu = ProcessCpuSeconds() - cpuAtShow;
            const double wall = static_cast<double>(idleClock.elapsed()) / 1000.0;
            std::printf("IDLE %.3f %.3f %ld\n", cpu, wall, PeakRssKb());
            std::fflush(stdout);
            QCoreApplication::quit();
        });
    });
    app.installEventFilter(&first);
    return startup::RunManager(app, {QStringLiteral("Quillon")});
}

struct Sample {
    double ms = 0;
    long rssKb = 0;
};

bool RunChild(const QString& mode, Sample* sample, QStringList extra = {}, int timeoutMs = 60000)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer timer;
    timer.start();
    child.start(QCoreApplication::applicationFilePath(), QStringList{mode} + extra);
    if (!child.waitForStarted(timeoutMs))
        return false;
    QByteArray line;
    while (!line.contains('\n')) {
        if (!child.waitForReadyRead(timeoutMs))
            return false;
        line += child.readAllStandardOutput();
        if (line.startsWith("SHOWN") && line.contains('\n'))
            sample->ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    }
    const QList<QByteArray> words = line.trimmed().split(' ');
    if (words.value(0) == "SHOWN")
        sample->rssKb = words.value(1).toLong();
    std::printf("%s", line.constData());
    child.waitForFinished(timeoutMs);
    return true;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// A log of `lines` lines as the manager writes them.
QByteArray EventLogOf(int lines)
{
    QByteArray bytes;
    for (int i = 0; i < lines; ++i)
        bytes += CVXRaidAPI::EventLogLine(BenchLogEntry(i)).toUtf8() + '\n';
    return bytes;
}

// The start with a long event log against an empty one.
int LogStart(int runs)
{
    constexpr int kLines = 40000;
    const QString path = QCoreApplication::applicationDirPath() + QStringLiteral("/VXRaidEvent.log");
    QByteArray before;
    const bool hadLog = QFile::exists(path);
    if (hadLog) {
        QFile old(path);
        if (!old.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "%s cannot be read\n", qUtf8Printable(path));
            return 1;
        }
        before = old.readAll();
    }
    const QByteArray log = EventLogOf(kLines);
    const auto put = [&path](const QByteArray& bytes) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
    };
    std::vector<double> emptyMs;
    std::vector<double> fullMs;
    std::vector<double> emptyRss;
    std::vector<double> fullRss;
    bool ok = true;
    for (int i = 0; i < runs && ok; ++i) {
        Sample empty;
        Sample full;
        ok = (!QFile::exists(path) || QFile::remove(path)) && RunChild(QStringLiteral("--child-manager"), &empty) &&
             put(log) && RunChild(QStringLiteral("--child-manager"), &full);
        emptyMs.push_back(empty.ms);
        fullMs.push_back(full.ms);
        emptyRss.push_back(static_cast<double>(empty.rssKb));
        fullRss.push_back(static_cast<double>(full.rssKb));
    }
    QFile::remove(path);
    if (hadLog)
        put(before);
    if (!ok) {
        std::fprintf(stderr, "a child did not report its first window\n");
        return 1;
    }
    const double ms = Median(fullMs) - Median(emptyMs);
    const double mb = (Median(fullRss) - Median(emptyRss)) / 1024.0;
    std::printf("start to first shown window (median of %d pairs, platform %s): empty log %.1f ms, %d-line log "
                "%.1f ms: +%.1f ms (limit +200): %s\n",
                runs, qgetenv("QT_QPA_PLATFORM").constData(), Median(emptyMs), kLines, Median(fullMs), ms,
                ms <= 200 ? "ok" : "OVER");
    std::printf("peak RSS: empty log %.0f KiB, %d-line log %.0f KiB: +%.1f MiB (limit +25): %s\n", Median(emptyRss),
                kLines, Median(fullRss), mb, mb <= 25 ? "ok" : "OVER");
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const QString mode = argc > 1 ? QString::fromLatin1(argv[1]) : QString();
    if (mode == QLatin1String("--child-bare"))
        return BareChild(argc, argv);
    if (mode == QLatin1String("--child-manager"))
        return ManagerChild(argc, argv, false, 0);
    if (mode == QLatin1String("--child-manager-controllers"))
        return ManagerChild(argc, argv, false, 0, true);
    if (mode == QLatin1String("--child-idle"))
        return ManagerChild(argc, argv, true, argc > 2 ? std::max(1, std::atoi(argv[2])) : 60);

    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    if (mode == QLatin1String("--log"))
        return LogStart(argc > 2 ? std::max(1, std::atoi(argv[2])) : 5);
    if (mode == QLatin1String("--idle")) {
        const int seconds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 60;
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child-idle"), QString::number(seconds)});
        if (!child.waitForFinished((seconds + 60) * 1000)) {
            std::fprintf(stderr, "the manager did not finish\n");
            return 1;
        }
        const QList<QByteArray> words = child.readAllStandardOutput().trimmed().split(' ');
        if (words.value(0) != "IDLE") {
            std::fprintf(stderr, "no idle figures\n");
            return 1;
        }
        const double cpu = words.value(1).toDouble();
        const double wall = words.value(2).toDouble();
        const double percent = wall > 0 ? 100.0 * cpu / wall : 0;
        std::printf("idle manager, four emulated controllers: %.3f s CPU over %.1f s = %.3f %% of one core "
                    "(limit 0.5 %%): %s\n",
                    cpu, wall, percent, percent < 0.5 ? "ok" : "OVER");
        return percent < 0.5 ? 0 : 1;
    }

    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    std::vector<double> bareMs;
    std::vector<double> managerMs;
    std::vector<double> controllersMs;
    long bareRss = 0;
    long managerRss = 0;
    for (int i = 0; i < runs; ++i) {
        Sample bare;
        Sample manager;
        Sample controllers;
        if (!RunChild(QStringLiteral("--child-bare"), &bare) || !RunChild(QStringLiteral("--child-manager"), &manager) ||
            !RunChild(QStringLiteral("--child-manager-controllers"), &controllers)) {
            std::fprintf(stderr, "a child did not report its first window\n");
            return 1;
        }
        bareMs.push_back(bare.ms);
        managerMs.push_back(manager.ms);
        controllersMs.push_back(controllers.ms);
        bareRss = std::max(bareRss, bare.rssKb);
        managerRss = std::max(managerRss, manager.rssKb);
    }
    const double bare = Median(bareMs);
    const double manager = Median(managerMs);
    const double timeRatio = bare > 0 ? manager / bare : 0;
    const double controllersOnly = Median(controllersMs);
    const double controllersRatio = bare > 0 ? controllersOnly / bare : 0;
    const double rssLimitKb = 1.5 * static_cast<double>(bareRss) + 30 * 1024;
    std::printf("start to first shown window (median of %d, platform %s): bare %.1f ms, manager %.1f ms, "
                "ratio %.2f (limit 1.5): %s\n",
                runs, qgetenv("QT_QPA_PLATFORM").constData(), bare, manager, timeRatio, timeRatio <= 1.5 ? "ok" : "OVER");
    std::printf("  the demo's controllers alone, in memory (no failing exchanges, no state folder): %.1f ms, "
                "ratio %.2f: %s\n",
                controllersOnly, controllersRatio, controllersRatio <= 1.5 ? "ok" : "OVER");
    std::printf("peak RSS: bare %ld KiB, manager %ld KiB, limit %.0f KiB (1.5 x bare + 30 MiB): %s\n", bareRss,
                managerRss, rssLimitKb, static_cast<double>(managerRss) <= rssLimitKb ? "ok" : "OVER");
    return 0;
}
