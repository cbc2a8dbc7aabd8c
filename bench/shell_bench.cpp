// Start-up and idle figures of the manager, measured side by side with a bare frameless Qt window
// that shows one picture.
//
//   shell_bench [runs]          start to the first mapped window and peak RSS: the manager on a
//                               fresh demo emulator state vs the bare window, started `runs` times
//                               (default 5) in interleaved pairs; SHELL_BENCH_ON_DISK=1 keeps
//                               the controllers-only run in a state folder (the mailbox journal's
//                               synced files then count)
//   shell_bench --idle [s]      CPU used by a running manager with four emulated controllers over
//                               `s` seconds (default 60), after its start-up
//   shell_bench --idle-demo [s] CPU over `s` seconds (default 60) of the manager on the demo with its
//                               window shown, next to a bare frameless window of the same size that
//                               plays the same centre animation in a label
//   shell_bench --windows [n]   memory per open message window: `n` (default 16) shown message
//                               windows vs `n` shown bare frameless windows of the same size and face
//   shell_bench --log [runs]    start to first shown window and peak RSS of the manager against the
//                               demo emulator with a 40,000-line event log against an empty one, in
//                               interleaved pairs (default 5); the log is put in the program's folder
//                               for the run and what was there before is put back
//   shell_bench --movies [s]    memory and CPU of the manager (the demo's controllers, in memory)
//                               over `s` seconds (default 8) of playing each centre animation of a
//                               table: the supplied one, many frames, many one-pixel frames, large
//                               canvases of one-pixel frames (shown and started with "min"), files
//                               a GIF decoder reads otherwise than they look (an empty screen it widens,
//                               frames behind a control block of size 0, codes that stand for
//                               thousands of pixels each), files with megabytes after their trailer,
//                               a damaged file and none; with the plan each
//                               is played by
//   shell_bench --frame-cost [n] what one kept frame of a cached animation costs beyond its pixels:
//                               the resident memory a QMovie (QMovie::CacheAll) takes on for `n`
//                               (default 100,000) one-pixel frames, per frame
//   shell_bench --mail [n]      what one more mail outcome costs the open mail warning that holds 10
//                               and `n` (default 10,000) outcomes already (median of 21), and the
//                               resident memory of those outcomes and the undo steps the warning's
//                               text keeps
//   shell_bench --rescans [n]   memory of the manager (the demo's controllers in a state folder, as
//                               the manager installs them, its window shown) over `n` (default 100)
//                               monitor cycles on a thread of their own that each rescan (a free
//                               disk pulled, then put back through the folder), every event window
//                               closed after its cycle: the main heap in use and the anonymous
//                               resident memory after 20 such cycles and after `n` more, and per
//                               cycle (SHELL_BENCH_IN_MEMORY=1: the emulator in memory)
//
// Each measurement runs in a child process of its own (this program with --child-...), so the
// start includes loading the program. The display is QT_QPA_PLATFORM's (offscreen when unset; run
// under xvfb-run with QT_QPA_PLATFORM=xcb for X11). A window counts as mapped at the first expose
// of its top-level window: under X11 the expose that follows the map, offscreen the expose of show().
#include <QApplication>
#include <QBuffer>
#include <QDateTime>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QMovie>
#include <QPalette>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "EventLogPage.h"
#include "MailNoticeBox.h"
#include "MessageWindow.h"
#include "QuillonStartup.h"
#include "SkinFonts.h"
#include "SkinPictures.h"
#include "VXRaidAPI.h"
#include "event_log_lines.h"
#include "VXRaidMgrDlg.h"
#include "platform/system.h"
#include "quillon_resources.h"
#include "sim/emulator.h"
#include "sim/scenario.h"
#include "sim/sim_drive_provider.h"
#include "sim/state_changes.h"
#include "tests/support/movie_files.h"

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

// Anonymous resident memory now (RssAnon), in KiB.
long RssAnonKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("RssAnon:"))
            return line.mid(8).trimmed().split(' ').value(0).toLong();
    return 0;
}

// Resident memory now (not the peak), in KiB.
long RssKb()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> pages = statm.readAll().split(' ');
    return pages.value(1).toLong() * (sysconf(_SC_PAGESIZE) / 1024);
}

// SHELL_BENCH_SMAPS=file: the process's mappings now (at its first window), for a look at what its
// resident memory is made of.
void KeepMappings()
{
    const QString smaps = qEnvironmentVariable("SHELL_BENCH_SMAPS");
    if (smaps.isEmpty())
        return;
    QFile in(QStringLiteral("/proc/self/smaps"));
    QFile out(smaps);
    if (in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        out.write(in.readAll());
}

// Reports (and optionally quits on) the first map of a top-level window: the first expose of its
// window that leaves it exposed.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(std::function<void()> onPaint) : onPaint_(std::move(onPaint)) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!done_ && event->type() == QEvent::Expose) {
            auto* window = qobject_cast<QWindow*>(watched);
            if (window != nullptr && window->isTopLevel() && window->isExposed()) {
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
        KeepMappings();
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

enum class Scene { Demo, FourControllers, ControllersOnly };

int ManagerChild(int argc, char** argv, bool idle, int idleSeconds, Scene scene)
{
    const bool controllersOnly = scene == Scene::ControllersOnly;
    InitQuillonResources();
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    InstallFontSubstitutions();
    QTemporaryDir runtime;
    QTemporaryDir state;
    platform::SetRuntimeFolder(runtime.path().toStdString());
    auto emulator = std::make_shared<sim::Emulator>(scene == Scene::FourControllers ? FourControllers()
                                                    : controllersOnly                ? ControllersOnly()
                                                                                     : sim::DefaultDemoScenario());
    std::string error;
    // The demo keeps its emulator in a state folder (rewritten at every change of the controllers'
    // state); the in-memory variant shows the manager's own cost. SHELL_BENCH_ON_DISK keeps the
    // controllers-only scene in a state folder too, so that what the mailbox journal's synced files
    // cost the start shows without the retry pauses of a plain disk.
    const bool inMemory = (controllersOnly && !qEnvironmentVariableIsSet("SHELL_BENCH_ON_DISK"))
        || qEnvironmentVariableIsSet("SHELL_BENCH_IN_MEMORY");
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
            KeepMappings();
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

// Bare Qt doing the idle manager's visible work: a frameless window of the main window's size
// with its face as background and the centre animation in a label where the manager shows it.
int BareIdleChild(int argc, char** argv, int idleSeconds)
{
    QApplication app(argc, argv);
    InitQuillonResources();
    QWidget window(nullptr, Qt::FramelessWindowHint);
    const QPixmap face(QStringLiteral(":/Images/RaidGUI.bmp"));
    QPalette pal = window.palette();
    pal.setBrush(QPalette::Window, QBrush(face));
    window.setPalette(pal);
    window.setAutoFillBackground(true);
    window.resize(face.size());
    auto* label = new QLabel(&window);
    label->setGeometry(face.width() / 2 - 75, face.height() - 63, 164, 48);
    QMovie movie(QCoreApplication::applicationDirPath() + QStringLiteral("/center.gif"));
    movie.setCacheMode(QMovie::CacheAll);
    label->setMovie(&movie);
    movie.start();
    double cpuAtShow = 0;
    QElapsedTimer idleClock;
    FirstPaint first([&] {
        cpuAtShow = ProcessCpuSeconds();
        idleClock.start();
        QTimer::singleShot(idleSeconds * 1000, [&] {
            std::printf("IDLE %.3f %.3f %ld\n", ProcessCpuSeconds() - cpuAtShow,
                        static_cast<double>(idleClock.elapsed()) / 1000.0, PeakRssKb());
            std::fflush(stdout);
            QCoreApplication::quit();
        });
    });
    app.installEventFilter(&first);
    window.show();
    return app.exec();
}

// Memory of n shown top-level windows: message windows of the three kinds, or bare frameless
// windows of the message window's size with its face as background. One window is built, shown
// and closed first, so what is decoded once for all of them is not counted.
int WindowsChild(int argc, char** argv, bool bare, int n)
{
    QApplication app(argc, argv);
    InitQuillonResources();
    InstallFontSubstitutions();
    QWidget owner;
    const QPixmap face(QStringLiteral(":/Images/messageGUI.bmp"));
    auto make = [&](int i) -> QWidget* {
        if (!bare)
            return new MessageWindow(QStringLiteral("Event %1: disk 2 of controller 1 was unplugged").arg(i), i % 3,
                                     &owner, false);
        auto* w = new QWidget(&owner, Qt::Window | Qt::FramelessWindowHint);
        QPalette pal = w->palette();
        pal.setBrush(QPalette::Window, QBrush(face));
        w->setPalette(pal);
        w->setAutoFillBackground(true);
        w->resize(face.size());
        return w;
    };
    auto settle = [] {
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        malloc_trim(0);
    };
    QWidget* first = make(-1);
    first->show();
    settle();
    delete first;
    settle();
    const long before = RssKb();
    for (int i = 0; i < n; ++i) {
        QWidget* w = make(i);
        w->move(20 + 8 * i, 20 + 8 * i);
        w->show();
        settle();
    }
    settle();
    std::printf("WINDOWS %ld %ld\n", before, RssKb());
    std::fflush(stdout);
    return 0;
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

// Runs this program with `arguments` (a --child-... mode) until it ends, at most `timeoutMs`, and
// gives the words of the line it printed, which starts with `tag`. Empty, said on stderr of `what`,
// when the child did not finish (it is killed) or printed no such line.
QList<QByteArray> ChildFigures(const QStringList& arguments, const char* tag, int timeoutMs, const char* what)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), arguments);
    if (!child.waitForFinished(timeoutMs)) {
        child.kill();
        child.waitForFinished();
        std::fprintf(stderr, "the %s did not finish\n", what);
        return {};
    }
    QList<QByteArray> words = child.readAllStandardOutput().trimmed().split(' ');
    if (words.value(0) != tag) {
        std::fprintf(stderr, "no figures from the %s\n", what);
        return {};
    }
    return words;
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

// A child that runs the manager's window on the demo's controllers in memory: the resources, the
// display (offscreen unless one is chosen), the fonts, a runtime folder of its own and the emulator.
class InMemoryManagerChild {
public:
    InMemoryManagerChild(int& argc, char** argv) : prepared_(Prepare()), app_(argc, argv)
    {
        InstallFontSubstitutions();
        platform::SetRuntimeFolder(runtime_.path().toStdString());
        sim::InstallEmulator(emulator_);
    }
    [[nodiscard]] QApplication& App() { return app_; }
    [[nodiscard]] sim::Emulator& Emulator() { return *emulator_; }

private:
    static bool Prepare()
    {
        InitQuillonResources();
        qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
        return true;
    }

    bool prepared_;
    QApplication app_;
    QTemporaryDir runtime_;
    std::shared_ptr<sim::Emulator> emulator_ = std::make_shared<sim::Emulator>(ControllersOnly());
};

// The manager on the demo's controllers (in memory) with its program folder at `folder`, for
// `seconds` from the start of its event loop; then its resident memory now and at its peak.
int MovieChild(int argc, char** argv, const QString& folder, int seconds, bool hidden)
{
    InMemoryManagerChild child(argc, argv);
    // CPU from the start of the event loop (the window is built and the animation started).
    double cpuAtStart = 0;
    QElapsedTimer clock;
    QTimer::singleShot(0, [&] {
        cpuAtStart = ProcessCpuSeconds();
        clock.start();
    });
    QTimer::singleShot(seconds * 1000, [&] {
        const double wall = static_cast<double>(clock.elapsed()) / 1000.0;
        const double percent = wall > 0 ? 100.0 * (ProcessCpuSeconds() - cpuAtStart) / wall : 0;
        std::printf("MOVIE %ld %ld %.2f\n", RssKb(), std::max(RssKb(), PeakRssKb()), percent);
        std::fflush(stdout);
        QCoreApplication::quit();
    });
    QStringList arguments{QStringLiteral("Quillon")};
    if (hidden)
        arguments << QStringLiteral("min");
    return startup::RunManager(child.App(), arguments, QString(), folder);
}

const char* PlanName(skin::MoviePlay play)
{
    switch (play) {
    case skin::MoviePlay::Cached:
        return "every frame kept";
    case skin::MoviePlay::Uncached:
        return "one frame at a time";
    case skin::MoviePlay::NotPlayed:
        return "not played";
    }
    return "?";
}

// The table of centre animations, each played by the manager in a child of its own.
int Movies(int seconds)
{
    const QDir branding(QCoreApplication::applicationDirPath());
    QFile supplied(branding.filePath(QStringLiteral("center.gif")));
    if (!supplied.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "no center.gif beside the benchmark\n");
        return 1;
    }
    const QByteArray center = supplied.readAll();
    struct Case {
        const char* name;
        QByteArray bytes;  // empty: no centre animation
        bool hidden;
    };
    const Case cases[] = {
        {"supplied centre animation", center, false},
        {"600 frames of 164 x 48", movie_files::FramesOfSize(QSize(164, 48), 600), false},
        {"4000 x 4000 canvas, 300 one-pixel frames", movie_files::DotsOnCanvas(QSize(4000, 4000), 300), false},
        {"the same, started with min", movie_files::DotsOnCanvas(QSize(4000, 4000), 300), true},
        {"1 x 1 canvas, 250,000 one-pixel frames", movie_files::OnePixelFrames(QSize(1, 1), 250000, 2), false},
        {"1 x 1 canvas, 1,000,000 one-pixel frames", movie_files::OnePixelFrames(QSize(1, 1), 1000000, 2), false},
        {"4096 x 4096 canvas, two one-pixel frames", movie_files::OnePixelFrames(QSize(4096, 4096), 2), false},
        {"256 x 256 canvas, 5,000 one-pixel frames", movie_files::OnePixelFrames(QSize(256, 256), 5000, 2), false},
        {"0 x 0 screen, a 1 x 1 frame at (1000, 1000)", movie_files::FrameOffAnEmptyScreen(), false},
        {"control block of size 0, 400 frames behind it", movie_files::ZeroSizedControlBlock(QSize(1000, 1000), 400),
         false},
        {"256 x 256, codes of 4,091 pixels each (8 MB)", movie_files::LongRunCodes(QSize(256, 256), 8300000), false},
        // Bytes after the trailer are never shown; the movie is played from the bytes before them.
        {"supplied, 7 MiB after its trailer", center + QByteArray(7 << 20, '\0'), false},
        {"256 x 256 canvas, 17 frames, 7 MiB after", movie_files::OnePixelFrames(QSize(256, 256), 17, 2) +
                                                         QByteArray(7 << 20, '\0'),
         false},
        {"damaged (header cut)", center.left(10), false},
        {"no centre animation", QByteArray(), false},
    };
    std::printf("centre animations, %d s of play each (platform %s, cache budget %lld KiB):\n", seconds,
                qgetenv("QT_QPA_PLATFORM").constData(), static_cast<long long>(skin::kMovieCacheBudgetBytes / 1024));
    for (const Case& c : cases) {
        QTemporaryDir folder;
        for (const QString& name : branding.entryList({"*.png", "*.bmp", "*.gif"}, QDir::Files))
            if (name != QLatin1String("center.gif"))
                QFile::copy(branding.filePath(name), QDir(folder.path()).filePath(name));
        const QString path = QDir(folder.path()).filePath(QStringLiteral("center.gif"));
        if (!c.bytes.isNull() && !movie_files::Write(path, c.bytes)) {
            std::fprintf(stderr, "cannot write %s\n", qUtf8Printable(path));
            return 1;
        }
        const skin::MoviePlan plan = skin::PlanMovie(path);
        const QByteArray what = QByteArray("child of ") + c.name;
        const QList<QByteArray> words =
            ChildFigures({c.hidden ? QStringLiteral("--child-movie-hidden") : QStringLiteral("--child-movie"),
                          QString::number(seconds), folder.path()},
                         "MOVIE", (seconds + 120) * 1000, what.constData());
        if (words.isEmpty())
            return 1;
        std::printf("  %-42s %8lld bytes, %s", c.name, static_cast<long long>(c.bytes.size()), PlanName(plan.play));
        if (plan.play != skin::MoviePlay::NotPlayed)
            std::printf(" (%d frames of %d x %d, %lld bytes played)", plan.frames, plan.frameSize.width(),
                        plan.frameSize.height(), static_cast<long long>(plan.file.size()));
        std::printf(": RSS after play %.1f MiB, peak %.1f MiB, CPU %.2f %% of one core\n",
                    words.value(1).toDouble() / 1024.0, words.value(2).toDouble() / 1024.0,
                    words.value(3).toDouble());
        std::fflush(stdout);
    }
    return 0;
}

// The resident memory a cached movie takes on per kept frame of one pixel: all `n` frames read
// through QMovie::CacheAll, less the frames' pixels.
int FrameCostChild(int argc, char** argv, int n)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    QByteArray bytes = movie_files::OnePixelFrames(QSize(1, 1), n);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QMovie movie(&buffer, skin::kMovieFormat);
    movie.setCacheMode(QMovie::CacheAll);
    if (!movie.jumpToFrame(0))
        return 1;
    malloc_trim(0);
    const long before = RssKb();
    int kept = 1;
    while (kept < n && movie.jumpToNextFrame())
        ++kept;
    malloc_trim(0);
    const long after = RssKb();
    std::printf("FRAMES %d %ld %ld\n", kept, before, after);
    std::fflush(stdout);
    return 0;
}

int FrameCost(int n)
{
    const QList<QByteArray> words =
        ChildFigures({QStringLiteral("--child-frame-cost"), QString::number(n)}, "FRAMES", 600000, "frame child");
    if (words.isEmpty())
        return 1;
    const int kept = words.value(1).toInt();
    const double grown = static_cast<double>(words.value(3).toLong() - words.value(2).toLong()) * 1024.0;
    const double each = kept > 1 ? grown / (kept - 1) : 0;
    std::printf("a kept one-pixel frame of a cached movie (%d frames, platform %s): %.0f bytes resident, %.0f "
                "beyond its 4 bytes of pixels; counted as %lld: %s\n",
                kept, qgetenv("QT_QPA_PLATFORM").constData(), each, each - 4,
                static_cast<long long>(skin::kMovieFrameOverheadBytes),
                each - 4 <= static_cast<double>(skin::kMovieFrameOverheadBytes) ? "ok" : "OVER");
    return 0;
}

// The mail warning of a shown main window holding `n` outcomes (every fourth outcome a new one, the
// others the same as the one before, as a server that stays down makes them), then the time one
// more takes, shown and painted. The first `n` go in through the notice seam, so the fill costs
// what the window keeps and not the warning's display of each; the warning opens with all of them.
int MailChild(int argc, char** argv, int n)
{
    InMemoryManagerChild child(argc, argv);
    g_VXRaidAPI.SetAppDir(QCoreApplication::applicationDirPath());
    ShellEnvironment env = VXRaidMgrDlg::Environment();
    env.startMonitor = false;
    env.trayAvailable = [] { return false; };
    env.mailFailure = [](const QString&) {};
    VXRaidMgrDlg::SetEnvironment(env);
    VXRaidMgrDlg window(nullptr);
    window.setVisible(true);
    auto settle = [] {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        malloc_trim(0);
    };
    const QDateTime start(QDate(2026, 12, 16), QTime(18, 0));
    int next = 0;
    auto add = [&] {
        const int i = next++;
        const QString detail =
            QStringLiteral("Unexpected reply from SMTP server:\n\n451 4.3.0 queue id Q%1 deferred, try again later")
                .arg(i / 4, 6, 10, QLatin1Char('0'));
        window.ShowMailFailure(
            VXRaidMgrDlg::MailName(start.addSecs(i), QStringLiteral("Disk %1 of controller 1 was unplugged").arg(i % 8)),
            detail);
    };
    settle();
    const long before = RssKb();
    for (int i = 0; i < n; ++i)
        add();
    env.mailFailure = nullptr;
    VXRaidMgrDlg::SetEnvironment(env);
    add();
    settle();
    const long filled = RssKb();
    std::vector<double> ms;
    for (int i = 0; i < 21; ++i) {
        QElapsedTimer clock;
        clock.start();
        add();
        for (int j = 0; j < 3; ++j)
            QCoreApplication::processEvents();
        ms.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
    }
    const MailNoticeBox* box = window.mailNoticeBox();
    const int undoSteps = box != nullptr ? box->detailsBox()->document()->availableUndoSteps() : -1;
    std::printf("MAIL %d %.3f %ld %ld %d\n", n, Median(ms), before, filled, undoSteps);
    std::fflush(stdout);
    return 0;
}

int Mail(int n)
{
    for (int count : {10, n}) {
        const QList<QByteArray> words =
            ChildFigures({QStringLiteral("--child-mail"), QString::number(count)}, "MAIL", 1800000, "mail child");
        if (words.isEmpty())
            return 1;
        std::printf("one more mail outcome at %d outcomes (platform %s): %.3f ms (median of 21); those outcomes "
                    "keep %.1f MiB resident; the warning's text keeps %d undo steps\n",
                    count, qgetenv("QT_QPA_PLATFORM").constData(), words.value(2).toDouble(),
                    static_cast<double>(words.value(4).toLong() - words.value(3).toLong()) / 1024.0,
                    words.value(5).toInt());
        std::fflush(stdout);
    }
    return 0;
}

// The manager's window with its monitor run cycle by cycle on this thread: each cycle a free disk
// of controller 2 pulled or put back (a rescan), the event windows then closed. Heap in use (after
// a trim) after 20 cycles and after `n` more.
int RescanChild(int argc, char** argv, int n)
{
    InMemoryManagerChild child(argc, argv);
    QTemporaryDir appDir;
    g_VXRaidAPI.SetAppDir(appDir.path());
    ShellEnvironment env = VXRaidMgrDlg::Environment();
    env.startMonitor = false;
    env.trayAvailable = [] { return false; };
    env.monitorSleeper = [](uint32_t) {};
    VXRaidMgrDlg::SetEnvironment(env);
    // The emulator in a state folder as the manager installs it, changed through the folder as
    // krcsim does; SHELL_BENCH_IN_MEMORY: the bench's own emulator in memory (its I/O log on, as
    // the tests keep it), changed directly.
    QTemporaryDir state;
    const bool onDisk = !qEnvironmentVariableIsSet("SHELL_BENCH_IN_MEMORY");
    std::string error;
    std::shared_ptr<sim::Emulator> installed;
    if (onDisk) {
        qputenv(sim::kSimStateEnvironmentVariable, state.path().toLocal8Bit());
        installed = sim::InstallFromEnvironment(&error);
        if (!installed) {
            std::fprintf(stderr, "state folder: %s\n", error.c_str());
            return 2;
        }
    }
    const int found = g_VXRaidAPI.RefreshAllControllers();
    g_VXRaidAPI.SetControllerPresent(found > 0);
    VXRaidMgrDlg window(nullptr);
    window.setVisible(true);
    auto settle = [] {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<MessageWindow*>(w) != nullptr && w->isVisible())
                w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    };
    std::mutex cycleLock;
    std::condition_variable cycleWake;
    int cyclesAsked = 0;
    int cyclesDone = 0;
    bool cyclesOk = true;
    bool stopCycles = false;
    bool pulled = false;
    // A disk change (told by one event), or a rescan the model asks for with nothing changed.
    auto cycle = [&](bool diskChange) {
        if (diskChange) {
            const bool pull = !pulled;
            const sim::Change change = [pull](sim::Scenario& s, std::string* e) {
                return pull ? sim::PullDisk(s, 1, 2, e) : sim::InsertDisk(s, 1, 2, nullptr, e);
            };
            if (!(onDisk ? sim::ChangeStateFolder(state.path().toStdString(), change, &error)
                         : sim::ApplyChange(child.Emulator(), change, &error))) {
                std::fprintf(stderr, "change: %s\n", error.c_str());
                return false;
            }
            pulled = pull;
        } else {
            (void)g_VXRaidAPI.SetForceRescan(1);
        }
        // The cycle on a thread of its own, as the monitor runs it (its allocations then come
        // from that thread's heap).
        {
            std::unique_lock<std::mutex> lock(cycleLock);
            ++cyclesAsked;
            cycleWake.notify_all();
            cycleWake.wait(lock, [&] { return cyclesDone == cyclesAsked; });
            if (!cyclesOk)
                return false;
        }
        settle();
        return true;
    };
    std::thread worker([&] {
        std::unique_lock<std::mutex> lock(cycleLock);
        int seen = 0;
        for (;;) {
            cycleWake.wait(lock, [&] { return stopCycles || cyclesAsked > seen; });
            if (stopCycles)
                return;
            seen = cyclesAsked;
            lock.unlock();
            const bool ok = window.monitor().RunCycle();
            lock.lock();
            cyclesOk = cyclesOk && ok;
            ++cyclesDone;
            cycleWake.notify_all();
        }
    });
    // Every heap trimmed: the main heap's bytes in use and the anonymous resident memory.
    auto measure = [](long* heap, long* anonKb) {
        malloc_trim(0);
        *heap = static_cast<long>(mallinfo2().uordblks);
        *anonKb = RssAnonKb();
    };
    settle();
    bool ok = true;
    for (int i = 0; i < 20 && ok; ++i)
        ok = cycle(true);
    // Rescans alone, then disk changes, `n` each.
    long heap[3] = {};
    long anon[3] = {};
    measure(&heap[0], &anon[0]);
    for (int i = 0; i < n && ok; ++i)
        ok = cycle(false);
    measure(&heap[1], &anon[1]);
    for (int i = 0; i < n && ok; ++i)
        ok = cycle(true);
    measure(&heap[2], &anon[2]);
    {
        std::lock_guard<std::mutex> lock(cycleLock);
        stopCycles = true;
        cycleWake.notify_all();
    }
    worker.join();
    if (!ok)
        return 1;
    std::printf("RESCANS %d %ld %ld %ld %ld %ld %ld %d\n", n, heap[0], heap[1], heap[2], anon[0], anon[1], anon[2],
                window.eventLogPage() != nullptr ? window.eventLogPage()->rowCount() : -1);
    std::fflush(stdout);
    return 0;
}

int Rescans(int n)
{
    const QList<QByteArray> words =
        ChildFigures({QStringLiteral("--child-rescans"), QString::number(n)}, "RESCANS", 1800000, "rescan child");
    if (words.isEmpty())
        return 1;
    auto each = [&words, n](int from, int to, double scale) {
        return static_cast<double>(words.value(to).toLong() - words.value(from).toLong()) * scale / n;
    };
    const double rescanHeap = each(2, 3, 1);
    const double rescanAnon = each(5, 6, 1024);
    const double changeHeap = each(3, 4, 1);
    const double changeAnon = each(6, 7, 1024);
    std::printf("memory per monitor cycle (%d cycles each, after 20 with disk changes, monitor on a thread of its own, "
                "%s): a rescan with nothing changed: main heap %+.0f bytes, anonymous resident %+.0f bytes (limit "
                "512): %s; a disk pulled or put back (a rescan and one event told, whose line the event log page "
                "keeps): main heap %+.0f bytes, anonymous resident %+.0f bytes (limit 4096): %s; event log rows %d\n",
                n, qEnvironmentVariableIsSet("SHELL_BENCH_IN_MEMORY") ? "emulator in memory, its I/O log on"
                                                                      : "emulator in a state folder as the manager's",
                rescanHeap, rescanAnon, rescanAnon <= 512 ? "ok" : "OVER", changeHeap, changeAnon,
                changeAnon <= 4096 ? "ok" : "OVER", words.value(8).toInt());
    return 0;
}

// Runs the idle children side by side for `seconds` and gives each one's CPU in % of one core.
bool IdlePercents(const QStringList& modes, int seconds, const std::vector<double*>& percents)
{
    std::vector<std::unique_ptr<QProcess>> children;
    for (const QString& mode : modes) {
        children.push_back(std::make_unique<QProcess>());
        children.back()->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        children.back()->start(QCoreApplication::applicationFilePath(), {mode, QString::number(seconds)});
    }
    for (size_t i = 0; i < children.size(); ++i) {
        if (!children[i]->waitForFinished((seconds + 60) * 1000)) {
            std::fprintf(stderr, "%s did not finish\n", qPrintable(modes[static_cast<qsizetype>(i)]));
            return false;
        }
        const QList<QByteArray> words = children[i]->readAllStandardOutput().trimmed().split(' ');
        if (words.value(0) != "IDLE") {
            std::fprintf(stderr, "no idle figures from %s\n", qPrintable(modes[static_cast<qsizetype>(i)]));
            return false;
        }
        const double cpu = words.value(1).toDouble();
        const double wall = words.value(2).toDouble();
        *percents[i] = wall > 0 ? 100.0 * cpu / wall : 0;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    const QString mode = argc > 1 ? QString::fromLatin1(argv[1]) : QString();
    if (mode == QLatin1String("--child-bare"))
        return BareChild(argc, argv);
    const int count = argc > 2 ? std::max(1, std::atoi(argv[2])) : 0;
    if (mode == QLatin1String("--child-manager"))
        return ManagerChild(argc, argv, false, 0, Scene::Demo);
    if (mode == QLatin1String("--child-manager-controllers"))
        return ManagerChild(argc, argv, false, 0, Scene::ControllersOnly);
    if (mode == QLatin1String("--child-idle"))
        return ManagerChild(argc, argv, true, count > 0 ? count : 60, Scene::FourControllers);
    if (mode == QLatin1String("--child-idle-demo"))
        return ManagerChild(argc, argv, true, count > 0 ? count : 60, Scene::Demo);
    if (mode == QLatin1String("--child-idle-bare"))
        return BareIdleChild(argc, argv, count > 0 ? count : 60);
    if (mode == QLatin1String("--child-windows"))
        return WindowsChild(argc, argv, false, count > 0 ? count : 16);
    if (mode == QLatin1String("--child-windows-bare"))
        return WindowsChild(argc, argv, true, count > 0 ? count : 16);
    if (mode == QLatin1String("--child-frame-cost"))
        return FrameCostChild(argc, argv, count > 0 ? count : 100000);
    if (mode == QLatin1String("--child-rescans"))
        return RescanChild(argc, argv, count > 0 ? count : 100);
    if (mode == QLatin1String("--child-mail"))
        return MailChild(argc, argv, count > 0 ? count : 10000);
    if (mode == QLatin1String("--child-movie") || mode == QLatin1String("--child-movie-hidden"))
        return MovieChild(argc, argv, argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString(), count > 0 ? count : 8,
                          mode.endsWith(QLatin1String("hidden")));

    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    if (mode == QLatin1String("--frame-cost"))
        return FrameCost(argc > 2 ? std::max(2, std::atoi(argv[2])) : 100000);
    if (mode == QLatin1String("--mail"))
        return Mail(argc > 2 ? std::max(11, std::atoi(argv[2])) : 10000);
    if (mode == QLatin1String("--rescans"))
        return Rescans(argc > 2 ? std::max(1, std::atoi(argv[2])) : 100);
    if (mode == QLatin1String("--movies"))
        return Movies(argc > 2 ? std::max(1, std::atoi(argv[2])) : 8);
    if (mode == QLatin1String("--log"))
        return LogStart(argc > 2 ? std::max(1, std::atoi(argv[2])) : 5);
    if (mode == QLatin1String("--idle")) {
        const int seconds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 60;
        double percent = 0;
        if (!IdlePercents({QStringLiteral("--child-idle")}, seconds, {&percent}))
            return 1;
        std::printf("idle manager, four emulated controllers: %.3f %% of one core over %d s (limit 0.5 %%): %s\n",
                    percent, seconds, percent < 0.5 ? "ok" : "OVER");
        return percent < 0.5 ? 0 : 1;
    }
    if (mode == QLatin1String("--idle-demo")) {
        // Both at once, so both see the same load.
        const int seconds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 60;
        double manager = 0;
        double bare = 0;
        if (!IdlePercents({QStringLiteral("--child-idle-demo"), QStringLiteral("--child-idle-bare")}, seconds,
                          {&manager, &bare}))
            return 1;
        std::printf("idle, demo, window shown, %d s: manager %.3f %% of one core, bare window with the same "
                    "animation %.3f %%, ratio %.2f; limit 0.3 %%: %s\n",
                    seconds, manager, bare, bare > 0 ? manager / bare : 0.0, manager <= 0.3 ? "ok" : "OVER");
        return 0;
    }
    if (mode == QLatin1String("--windows")) {
        const int n = argc > 2 ? std::max(1, std::atoi(argv[2])) : 16;
        std::vector<double> managerKb;
        std::vector<double> bareKb;
        for (int pass = 0; pass < 3; ++pass) {
            for (bool bare : {false, true}) {
                const QList<QByteArray> words = ChildFigures(
                    {bare ? QStringLiteral("--child-windows-bare") : QStringLiteral("--child-windows"), QString::number(n)},
                    "WINDOWS", 120000, "window child");
                if (words.isEmpty())
                    return 1;
                const double each = static_cast<double>(words.value(2).toLong() - words.value(1).toLong()) / n;
                (bare ? bareKb : managerKb).push_back(each);
            }
        }
        const double manager = Median(managerKb);
        const double bare = Median(bareKb);
        std::printf("memory per open window (%d shown, median of 3, platform %s): message window %.1f KiB, bare "
                    "frameless window of its size and face %.1f KiB, ratio %.2f; the message window's own part "
                    "(above the bare window) %.1f KiB, limit 64 KiB: %s\n",
                    n, qgetenv("QT_QPA_PLATFORM").constData(), manager, bare, bare > 0 ? manager / bare : 0.0,
                    manager - bare, manager - bare <= 64 ? "ok" : "OVER");
        return 0;
    }

    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    std::vector<double> bareMs;
    std::vector<double> managerMs;
    std::vector<double> controllersMs;
    std::vector<double> pairRatios;
    std::vector<double> rssRatios;
    std::vector<double> controllersRatios;
    std::vector<double> controllersRssRatios;
    std::vector<double> controllersRss;
    long bareRss = 0;
    long managerRss = 0;
    for (int i = 0; i < runs; ++i) {
        Sample bare;
        Sample manager;
        Sample controllers;
        // A pair is a bare start and a manager start one after the other, the order alternating.
        const bool bareFirst = i % 2 == 0;
        bool ok = true;
        if (bareFirst)
            ok = RunChild(QStringLiteral("--child-bare"), &bare) && RunChild(QStringLiteral("--child-manager"), &manager);
        else
            ok = RunChild(QStringLiteral("--child-manager"), &manager) && RunChild(QStringLiteral("--child-bare"), &bare);
        if (!ok || !RunChild(QStringLiteral("--child-manager-controllers"), &controllers)) {
            std::fprintf(stderr, "a child did not report its first window\n");
            return 1;
        }
        bareMs.push_back(bare.ms);
        managerMs.push_back(manager.ms);
        controllersMs.push_back(controllers.ms);
        if (bare.ms > 0)
            pairRatios.push_back(manager.ms / bare.ms);
        if (bare.ms > 0)
            controllersRatios.push_back(controllers.ms / bare.ms);
        if (bare.rssKb > 0) {
            rssRatios.push_back(static_cast<double>(manager.rssKb) / static_cast<double>(bare.rssKb));
            controllersRssRatios.push_back(static_cast<double>(controllers.rssKb) / static_cast<double>(bare.rssKb));
        }
        controllersRss.push_back(static_cast<double>(controllers.rssKb));
        bareRss = std::max(bareRss, bare.rssKb);
        managerRss = std::max(managerRss, manager.rssKb);
    }
    const double bare = Median(bareMs);
    const double manager = Median(managerMs);
    const double timeRatio = Median(pairRatios);
    const double controllersOnly = Median(controllersMs);
    const double controllersRatio = Median(controllersRatios);
    const double rssRatio = Median(rssRatios);
    std::printf("start to first mapped window (%d interleaved pairs, platform %s, fresh demo state): bare %.1f ms, "
                "manager %.1f ms (medians), median pair ratio %.2f (limit 2): %s\n",
                runs, qgetenv("QT_QPA_PLATFORM").constData(), bare, manager, timeRatio, timeRatio <= 2 ? "ok" : "OVER");
    std::printf("  the demo's controllers alone, %s (no failing exchanges): %.1f ms, "
                "median ratio %.2f; peak RSS %.0f KiB (median), median ratio %.2f (limit 1.6): %s\n",
                qEnvironmentVariableIsSet("SHELL_BENCH_ON_DISK") ? "in a state folder" : "in memory (no state folder)",
                controllersOnly, controllersRatio, Median(controllersRss), Median(controllersRssRatios),
                Median(controllersRssRatios) <= 1.6 ? "ok" : "OVER");
    std::printf("peak RSS: bare %ld KiB, manager %ld KiB (highest), median pair ratio %.2f (limit 1.6): %s\n", bareRss,
                managerRss, rssRatio, rssRatio <= 1.6 ? "ok" : "OVER");
    return 0;
}
