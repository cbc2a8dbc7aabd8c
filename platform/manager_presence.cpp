#include "platform/manager_presence.h"

#include "platform/clock.h"
#include "platform/fd_io.h"
#include "platform/system.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <csignal>
#include <cstring>
#include <memory>
#include <mutex>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// A result line handed over by a worker to whoever logs it; taken once.
struct HandedOverResult {
    bool handedOver = false;
    bool failed = false;
    std::string line;

    void Put(std::string text, bool hasFailed)
    {
        line = std::move(text);
        failed = hasFailed;
        handedOver = true;
    }

    bool Take(std::string& text, bool& hasFailed)
    {
        if (!handedOver)
            return false;
        text = std::move(line);
        hasFailed = failed;
        line.clear();
        handedOver = false;
        return true;
    }
};

std::mutex g_presenceLock;
std::string g_managerFolder;  // guarded by g_presenceLock
int g_activeFlashes = 0;      // guarded by g_presenceLock
int g_unloggedFlashes = 0;    // guarded by g_presenceLock
bool g_refuseFlashes = false; // guarded by g_presenceLock
std::string g_markerPath;     // the marker made by the first scope; guarded by g_presenceLock
std::string g_pidFilePath;    // "manager.pid" as last written by this process; guarded by g_presenceLock
HandedOverResult g_flashResult; // guarded by g_presenceLock
bool g_exitWaitArmed = false;    // guarded by g_presenceLock
bool g_exitWaitRegistered = false; // guarded by g_presenceLock
std::vector<FlashTarget> g_flashTargets; // the controllers the running flash writes; guarded by g_presenceLock
int g_unloggedRequests = 0;        // guarded by g_presenceLock
HandedOverResult g_requestResult; // guarded by g_presenceLock
ExitResultLogger g_exitLogger;     // guarded by g_presenceLock
std::function<void()> g_exitStopper; // guarded by g_presenceLock
// The flash record: where it goes, and the one this process wrote. Taken before g_presenceLock
// where both are held.
std::mutex g_recordLock;
std::string g_recordFolder; // guarded by g_recordLock
std::string g_recordPath;   // guarded by g_recordLock
// The inhibitor of the running flash, taken at its first erase.
std::mutex g_inhibitLock;
std::unique_ptr<InhibitorLock> g_inhibitor; // guarded by g_inhibitLock
bool g_inhibitTried = false;                // guarded by g_inhibitLock
// How often the exit wait looks again whether the flash has ended.
constexpr uint32_t kExitWaitStepMs = 50;

void CountUnlogged(int& counter, int by)
{
    std::lock_guard<std::mutex> guard(g_presenceLock);
    counter += by;
}

bool AnyUnlogged(const int& counter)
{
    std::lock_guard<std::mutex> guard(g_presenceLock);
    return counter > 0;
}

std::string ErrnoText(const char* what, const std::string& path, int error)
{
    return std::string(what) + " " + path + ": " + std::strerror(error);
}

// The pid the file names, or -1.
long ReadPid(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -1;
    char buffer[32] = {};
    const ssize_t n = ::read(fd, buffer, sizeof(buffer) - 1);
    ::close(fd);
    if (n <= 0)
        return -1;
    char* end = nullptr;
    const long pid = std::strtol(buffer, &end, 10);
    return end != buffer && pid > 0 ? pid : -1;
}

// Whether a process with this id exists (one of another user's counts too).
bool ProcessExists(long pid)
{
    if (pid <= 0 || pid > 0x7fffffffL)
        return false;
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

// Syncs the folder that holds `path`, so that a name made or removed there lasts a power cut.
bool SyncFolderOf(const std::string& path, std::string& error)
{
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        error = ErrnoText("cannot open", folder, errno);
        return false;
    }
    const bool synced = ::fsync(fd) == 0;
    const int syncError = errno;
    ::close(fd);
    if (!synced)
        error = ErrnoText("cannot sync", folder, syncError);
    return synced;
}

// Writes `text` to `path` through a temporary file renamed into place, so a reader never sees
// half of it; `durable`: the file is synced before the rename and its folder after it.
bool ReplaceFile(const std::string& path, const std::string& text, std::string& error, bool durable = false)
{
    const std::string temporary = path + ".tmp-" + std::to_string(::getpid());
    ::unlink(temporary.c_str());
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = ErrnoText("cannot create", temporary, errno);
        return false;
    }
    const bool written = WriteFully(fd, text.data(), text.size()) && (!durable || ::fsync(fd) == 0);
    const int writeError = errno;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        error = ErrnoText("cannot write", temporary, written ? errno : writeError);
        ::unlink(temporary.c_str());
        return false;
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        error = ErrnoText("cannot rename into place", path, errno);
        ::unlink(temporary.c_str());
        return false;
    }
    return !durable || SyncFolderOf(path, error);
}

// Writes "<pid of this process>\n" to `path`, replacing it whole.
bool WritePidLine(const std::string& path, std::string& error)
{
    return ReplaceFile(path, std::to_string(::getpid()) + "\n", error);
}

// The process's own executable as the marker names it.
std::string OwnExecutable()
{
    char buffer[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

// Whether `text` is a boot id as the kernel writes it (36 characters of hex digits and dashes).
bool IsBootId(const std::string& text)
{
    if (text.size() != 36)
        return false;
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || c == '-'))
            return false;
    return true;
}

// The boot id of the running system, empty when it cannot be read.
std::string CurrentBootId()
{
    const int fd = ::open("/proc/sys/kernel/random/boot_id", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::string();
    char buffer[64] = {};
    const ssize_t n = ::read(fd, buffer, sizeof(buffer) - 1);
    ::close(fd);
    std::string id(buffer, n > 0 ? static_cast<size_t>(n) : 0);
    while (!id.empty() && (id.back() == '\n' || id.back() == ' '))
        id.pop_back();
    return IsBootId(id) ? id : std::string();
}

// What this process writes in the marker (and, with the boot id, in the record).
FlashingMarkerContent OwnContent(const std::vector<FlashTarget>& targets, bool withBoot)
{
    FlashingMarkerContent content;
    content.pid = static_cast<long>(::getpid());
    content.hasStart = ProcessStartTicks(content.pid, content.start);
    content.exe = OwnExecutable();
    if (withBoot)
        content.boot = CurrentBootId();
    content.controllers = targets;
    return content;
}

// The marker of this process with the given controllers, replaced whole. Caller holds
// g_presenceLock.
bool WriteMarker(const std::string& path, const std::vector<FlashTarget>& targets, std::string& error)
{
    return ReplaceFile(path, FormatFlashingMarker(OwnContent(targets, false)), error);
}

// A text made fit for one tab-separated field of a marker line.
std::string MarkerField(const std::string& text, size_t most)
{
    std::string out;
    for (const char c : text) {
        if (out.size() == most)
            break;
        const auto u = static_cast<unsigned char>(c);
        out.push_back(u < 0x20 || u == 0x7f ? ' ' : c);
    }
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

// Reads a regular file of at most kFlashingMarkerMaxBytes (no writer makes a larger one), without
// following a link.
bool ReadMarkerText(const std::string& path, std::string& text)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > static_cast<off_t>(kFlashingMarkerMaxBytes)) {
        ::close(fd);
        return false;
    }
    text.assign(kFlashingMarkerMaxBytes, '\0');
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::read(fd, &text[done], text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    ::close(fd);
    text.resize(done);
    return true;
}

// Removes the file when it still names this process (a later manager may have put its own there);
// `durable`: the removal is synced too.
void RemoveOwnPidLine(const std::string& path, bool durable = false)
{
    if (path.empty() || ReadPid(path) != static_cast<long>(::getpid()) || ::unlink(path.c_str()) != 0)
        return;
    std::string error;
    if (durable && !SyncFolderOf(path, error))
        std::fprintf(stderr, "Quillon: the removal of the flash record may not last: %s\n", error.c_str());
}

// The record of the running flash, naming the controllers it has begun to write, replaced whole
// and synced.
void WriteFlashRecord()
{
    std::lock_guard<std::mutex> recordGuard(g_recordLock);
    std::vector<FlashTarget> targets;
    {
        std::lock_guard<std::mutex> guard(g_presenceLock);
        if (g_activeFlashes == 0)
            return;
        targets = g_flashTargets;
    }
    if (g_recordFolder.empty())
        return;
    const std::string path = g_recordFolder + "/" + kFlashRecordName;
    std::string error;
    if (!ReplaceFile(path, FormatFlashingMarker(OwnContent(targets, true)), error, true)) {
        std::fprintf(stderr, "Quillon: the firmware update may not be recorded for the next start: %s\n",
                     error.c_str());
        std::fflush(stderr);
    }
    // Kept even when a step failed: a record that did get into place is removed at the end all
    // the same (only while it names this process).
    g_recordPath = path;
}

// Removes this process's record once no flash runs and (unless `resultLogged`) no flash result
// waits to be logged.
void RemoveFlashRecordOnceTold(bool resultLogged)
{
    std::lock_guard<std::mutex> recordGuard(g_recordLock);
    {
        std::lock_guard<std::mutex> guard(g_presenceLock);
        if (g_activeFlashes > 0 || (g_unloggedFlashes > 0 && !resultLogged))
            return;
    }
    RemoveOwnPidLine(g_recordPath, true);
    g_recordPath.clear();
}

void ExitWaitHandler(int status, void*)
{
    if (!WaitForFlashAtExit())
        return;
    std::function<void()> stopper;
    {
        std::lock_guard<std::mutex> guard(g_presenceLock);
        stopper = g_exitStopper;
    }
    if (stopper)
        stopper();
    std::fflush(stdout);
    std::fflush(stderr);
    // The static objects stay: a thread that is not ours (the toolkit's) may still use them.
    ::_exit(status);
}

// Writes a result line on standard error (quietly nothing when it is closed) and to the logger.
void LogResultAtExit(bool flash, const std::string& line, bool failed)
{
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
    ExitResultLogger logger;
    {
        std::lock_guard<std::mutex> guard(g_presenceLock);
        logger = g_exitLogger;
    }
    if (logger)
        logger(flash, line, failed);
}

// Releases the inhibitor of the flash that has ended.
void ReleaseInhibitor()
{
    std::unique_ptr<InhibitorLock> released;
    {
        std::lock_guard<std::mutex> guard(g_inhibitLock);
        released = std::move(g_inhibitor);
        g_inhibitTried = false;
    }
}

}  // namespace

void SetManagerRuntimeFolder(std::string folder)
{
    std::lock_guard<std::mutex> guard(g_presenceLock);
    g_managerFolder = std::move(folder);
}

std::string ManagerRuntimeFolder()
{
    {
        std::lock_guard<std::mutex> guard(g_presenceLock);
        if (!g_managerFolder.empty())
            return g_managerFolder;
    }
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/') {
        std::string folder(runtime);
        while (folder.size() > 1 && folder.back() == '/')
            folder.pop_back();
        return folder == "/" ? "/quillon" : folder + "/quillon";
    }
    return "/tmp/quillon-" + std::to_string(::geteuid());
}

bool PrepareManagerRuntimeFolder(std::string& folder, std::string& error)
{
    folder = ManagerRuntimeFolder();
    return EnsurePrivateFolder(folder, error);
}

// --- pid file -----------------------------------------------------------------------------------

ManagerPidFile::~ManagerPidFile()
{
    Remove();
}

bool ManagerPidFile::Write(std::string& error)
{
    Remove();
    std::string folder;
    if (!PrepareManagerRuntimeFolder(folder, error))
        return false;
    const std::string path = folder + "/" + kManagerPidFileName;
    if (!WritePidLine(path, error))
        return false;
    path_ = path;
    std::lock_guard<std::mutex> guard(g_presenceLock);
    g_pidFilePath = path;
    return true;
}

void ManagerPidFile::Remove()
{
    if (path_.empty())
        return;
    {
        std::lock_guard<std::mutex> guard(g_presenceLock);
        if (g_pidFilePath == path_)
            g_pidFilePath.clear();
    }
    RemoveOwnPidLine(path_);
    path_.clear();
}

// --- flashing marker ----------------------------------------------------------------------------

FlashScope::FlashScope()
{
    const std::string folder = ManagerRuntimeFolder();
    std::lock_guard<std::mutex> guard(g_presenceLock);
    if (g_refuseFlashes)
        return;
    entered_ = true;
    if (g_activeFlashes++ > 0)
        return;
    std::string error;
    if (!EnsurePrivateFolder(folder, error)) {
        std::fprintf(stderr, "Quillon: the flashing marker cannot be made: %s\n", error.c_str());
        return;
    }
    const std::string path = folder + "/" + kFlashingMarkerName;
    g_flashTargets.clear();
    if (!WriteMarker(path, g_flashTargets, error)) {
        std::fprintf(stderr, "Quillon: the flashing marker cannot be made: %s\n", error.c_str());
        return;
    }
    g_markerPath = path;
}

FlashScope::~FlashScope()
{
    if (!entered_)
        return;
    {
        std::lock_guard<std::mutex> guard(g_presenceLock);
        if (--g_activeFlashes > 0)
            return;
        g_flashTargets.clear();
        if (!g_markerPath.empty()) {
            RemoveOwnPidLine(g_markerPath);
            g_markerPath.clear();
        }
    }
    RemoveFlashRecordOnceTold(false);
    ReleaseInhibitor();
}

void FlashWritingBegins(const FlashTarget& target)
{
    {
        std::lock_guard<std::mutex> guard(g_presenceLock);
        if (g_activeFlashes == 0)
            return;
        FlashTarget named = target;
        named.model = MarkerField(target.model, 64);
        named.drivePath = MarkerField(target.drivePath, 256);
        named.driveModel = MarkerField(target.driveModel, 64);
        named.driveSerial = MarkerField(target.driveSerial, 64);
        if (named.rivalDisks.size() > kFlashTargetMarksMax)
            named.rivalDisks.resize(kFlashTargetMarksMax);
        if (named.marks.size() > kFlashTargetMarksMax)
            named.marks.resize(kFlashTargetMarksMax);
        if (named.diskMarks > static_cast<int>(named.marks.size()))
            named.diskMarks = -1;
        bool known = false;
        for (const FlashTarget& t : g_flashTargets)
            known = known || t == named;
        if (!known && g_flashTargets.size() < 16)
            g_flashTargets.push_back(std::move(named));
        std::string error;
        if (!g_markerPath.empty() && !WriteMarker(g_markerPath, g_flashTargets, error))
            std::fprintf(stderr, "Quillon: the flashing marker cannot name the controller: %s\n", error.c_str());
    }
    WriteFlashRecord();
    std::lock_guard<std::mutex> guard(g_inhibitLock);
    if (g_inhibitTried)
        return;
    g_inhibitTried = true;
    std::string reason;
    g_inhibitor = CurrentInhibitor()->Take(kFlashInhibitWhat, kFlashInhibitWho, kFlashInhibitWhy, reason);
    if (!g_inhibitor) {
        std::fprintf(stderr, "Quillon: shutdown and sleep are not held off during the firmware update: %s\n",
                     reason.c_str());
        std::fflush(stderr);
    }
}

std::vector<FlashTarget> FlashTargets()
{
    std::lock_guard<std::mutex> guard(g_presenceLock);
    return g_flashTargets;
}

namespace {

// Marks as a marker line gives them: 16 hex digits each, a comma between two.
std::string MarkList(const std::vector<uint64_t>& marks)
{
    std::string list;
    for (size_t m = 0; m < marks.size() && m < kFlashTargetMarksMax; ++m) {
        char hex[20];
        std::snprintf(hex, sizeof(hex), "%s%016llx", m == 0 ? "" : ",", static_cast<unsigned long long>(marks[m]));
        list += hex;
    }
    return list;
}

// The marks of a marker line's list; false when it is not as MarkList makes it.
bool ParseMarkList(const std::string& list, std::vector<uint64_t>& marks)
{
    marks.clear();
    bool good = !list.empty();
    for (size_t from = 0; good && from <= list.size(); from += 17) {
        if (marks.size() == kFlashTargetMarksMax || list.size() < from + 16 ||
            (list.size() > from + 16 && list[from + 16] != ',')) {
            good = false;
            break;
        }
        uint64_t mark = 0;
        for (size_t k = from; k < from + 16 && good; ++k) {
            const char c = list[k];
            const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
            good = digit >= 0;
            mark = (mark << 4) | static_cast<uint64_t>(digit < 0 ? 0 : digit);
        }
        marks.push_back(mark);
        if (list.size() == from + 16)
            break;
    }
    return good;
}

}  // namespace

std::string FormatFlashingMarker(const FlashingMarkerContent& content)
{
    std::string text = std::to_string(content.pid) + "\n";
    if (content.hasStart)
        text += "start=" + std::to_string(content.start) + "\n";
    if (!content.exe.empty())
        text += "exe=" + MarkerField(content.exe, 2048) + "\n";
    if (IsBootId(content.boot))
        text += "boot=" + content.boot + "\n";
    for (const FlashTarget& t : content.controllers) {
        std::string line = "controller=" + std::to_string(t.serial) + "\t" + MarkerField(t.model, 64) + "\t" +
                           MarkerField(t.drivePath, 256) + "\n";
        // The board's marks go with their controller line, or neither does.
        if (!t.marks.empty())
            line += "board=" + MarkList(t.marks) + "\n";
        if (t.diskMarks >= 0 && t.diskMarks <= static_cast<int>(std::min(t.marks.size(), kFlashTargetMarksMax))) {
            line += "disks=" + std::to_string(t.diskMarks) + "\n";
            if (!t.rivalDisks.empty())
                line += "rivals=" + MarkList(t.rivalDisks) + "\n";
        }
        if (!t.driveModel.empty() || !t.driveSerial.empty())
            line += "drive=" + MarkerField(t.driveModel, 64) + "\t" + MarkerField(t.driveSerial, 64) + "\n";
        if (text.size() + line.size() > kFlashingMarkerMaxBytes)
            break;
        text += line;
    }
    return text;
}

bool ParseFlashingMarker(const std::string& text, FlashingMarkerContent& content)
{
    content = FlashingMarkerContent{};
    const auto number = [](const std::string& digits, unsigned long long most, unsigned long long& out) {
        if (digits.empty() || digits.size() > 20)
            return false;
        unsigned long long value = 0;
        for (const char c : digits) {
            if (c < '0' || c > '9')
                return false;
            const auto digit = static_cast<unsigned long long>(c - '0');
            if (value > (most - digit) / 10)
                return false;
            value = value * 10 + digit;
        }
        out = value;
        return true;
    };
    size_t at = 0;
    bool first = true;
    // Whether the line before was a controller line that was taken (a "board=" line belongs to it),
    // or that controller's "board=" line (a "disks=" line belongs to either), and the lines that
    // follow them (a "drive=" line belongs to the controller line or any of its lines).
    bool afterController = false;
    bool afterBoard = false;
    bool afterDisks = false;   // that controller's "disks=" line (a "rivals=" line belongs to it)
    bool afterRivals = false;  // that controller's "rivals=" line
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        if (first) {
            first = false;
            // An older manager may have left blanks around the id.
            while (!line.empty() && (line.back() == ' ' || line.back() == '\r'))
                line.pop_back();
            unsigned long long pid = 0;
            if (!number(line, 0x7fffffffULL, pid) || pid == 0) {
                // Nobody's: every controller it holds is one it cannot name.
                for (size_t from = at; from < text.size();) {
                    size_t stop = text.find('\n', from);
                    if (stop == std::string::npos)
                        stop = text.size();
                    if (text.compare(from, 11, "controller=") == 0)
                        ++content.damagedControllers;
                    from = stop + 1;
                }
                return false;
            }
            content.pid = static_cast<long>(pid);
            continue;
        }
        const bool belongs = afterController;
        const bool belongsToBoard = afterBoard;
        const bool belongsToDisks = afterDisks;
        const bool driveBelongs = afterController || afterBoard || afterDisks || afterRivals;
        afterController = false;
        afterBoard = false;
        afterDisks = false;
        afterRivals = false;
        if (line.rfind("drive=", 0) == 0) {
            const std::string fields = line.substr(6);
            const size_t tab = fields.find('\t');
            if (!driveBelongs || tab == std::string::npos)
                continue;
            const std::string model = fields.substr(0, tab);
            const std::string serial = fields.substr(tab + 1);
            if (MarkerField(model, 64) == model && MarkerField(serial, 64) == serial) {
                content.controllers.back().driveModel = model;
                content.controllers.back().driveSerial = serial;
            }
        } else if (line.rfind("disks=", 0) == 0) {
            unsigned long long disks = 0;
            if ((belongs || belongsToBoard) && number(line.substr(6), kFlashTargetMarksMax, disks) &&
                disks <= content.controllers.back().marks.size()) {
                content.controllers.back().diskMarks = static_cast<int>(disks);
                afterDisks = true;
            }
        } else if (line.rfind("rivals=", 0) == 0) {
            std::vector<uint64_t> marks;
            if (belongsToDisks && ParseMarkList(line.substr(7), marks)) {
                content.controllers.back().rivalDisks = std::move(marks);
                afterRivals = true;
            }
        } else if (line.rfind("board=", 0) == 0) {
            if (!belongs)
                continue;
            std::vector<uint64_t> marks;
            if (ParseMarkList(line.substr(6), marks)) {
                content.controllers.back().marks = std::move(marks);
                afterBoard = true;
            }
        } else if (line.rfind("start=", 0) == 0) {
            content.hasStart = number(line.substr(6), ~0ULL, content.start);
        } else if (line.rfind("exe=", 0) == 0) {
            content.exe = line.substr(4);
        } else if (line.rfind("boot=", 0) == 0) {
            if (IsBootId(line.substr(5)))
                content.boot = line.substr(5);
        } else if (line.rfind("controller=", 0) == 0) {
            const std::string fields = line.substr(11);
            const size_t tab1 = fields.find('\t');
            const size_t tab2 = tab1 == std::string::npos ? std::string::npos : fields.find('\t', tab1 + 1);
            unsigned long long serial = 0;
            FlashTarget target;
            bool good = content.controllers.size() < 16 && tab2 != std::string::npos &&
                        number(fields.substr(0, tab1), 0xffffffffULL, serial);
            if (good) {
                target.serial = static_cast<uint32_t>(serial);
                target.model = fields.substr(tab1 + 1, tab2 - tab1 - 1);
                target.drivePath = fields.substr(tab2 + 1);
                // Only what the writer makes: its fields fit and hold no control character.
                good = MarkerField(target.model, 64) == target.model &&
                       MarkerField(target.drivePath, 256) == target.drivePath;
            }
            if (!good) {
                ++content.damagedControllers;
                continue;
            }
            content.controllers.push_back(std::move(target));
            afterController = true;
        }
    }
    return !first;
}

bool ProcessStartTicks(long pid, unsigned long long& ticks)
{
    std::string stat;
    {
        const std::string path = "/proc/" + std::to_string(pid) + "/stat";
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        char buffer[1024];
        const ssize_t n = ::read(fd, buffer, sizeof(buffer));
        ::close(fd);
        if (n <= 0)
            return false;
        stat.assign(buffer, static_cast<size_t>(n));
    }
    // The command name (field 2) is in parentheses and may hold blanks and parentheses itself.
    size_t at = stat.rfind(')');
    if (at == std::string::npos)
        return false;
    ++at;
    // Field 3 follows; field 22 is 19 fields further on.
    for (int field = 3; field < 22; ++field) {
        at = stat.find(' ', at + 1);
        if (at == std::string::npos)
            return false;
    }
    char* end = nullptr;
    const char* begin = stat.c_str() + at + 1;
    ticks = std::strtoull(begin, &end, 10);
    return end != begin;
}

bool RunsThisExecutable(long pid)
{
    if (pid <= 0 || pid > 0x7fffffffL)
        return false;
    const std::string exe = "/proc/" + std::to_string(pid) + "/exe";
    struct stat theirs {};
    struct stat ours {};
    if (::stat(exe.c_str(), &theirs) == 0 && ::stat("/proc/self/exe", &ours) == 0)
        return theirs.st_dev == ours.st_dev && theirs.st_ino == ours.st_ino;
    return false;
}

bool FlashInProgress()
{
    std::lock_guard<std::mutex> guard(g_presenceLock);
    return g_activeFlashes > 0;
}

UnloggedFlash::UnloggedFlash()
{
    CountUnlogged(g_unloggedFlashes, 1);
}

UnloggedFlash::~UnloggedFlash()
{
    CountUnlogged(g_unloggedFlashes, -1);
    RemoveFlashRecordOnceTold(false);
}

bool FlashResultUnlogged()
{
    return AnyUnlogged(g_unloggedFlashes);
}

UnloggedRequest::UnloggedRequest()
{
    CountUnlogged(g_unloggedRequests, 1);
}

UnloggedRequest::~UnloggedRequest()
{
    CountUnlogged(g_unloggedRequests, -1);
}

bool RequestResultUnlogged()
{
    return AnyUnlogged(g_unloggedRequests);
}

void HandOverRequestResult(std::string line, bool failed)
{
    std::lock_guard<std::mutex> guard(g_presenceLock);
    g_requestResult.Put(std::move(line), failed);
}

bool TakeRequestResult(std::string& line, bool& failed)
{
    std::lock_guard<std::mutex> guard(g_presenceLock);
    return g_requestResult.Take(line, failed);
}

void SetExitResultLogger(ExitResultLogger logger)
{
    std::lock_guard<std::mutex> guard(g_presenceLock);
    g_exitLogger = std::move(logger);
}

void SetExitStopper(std::function<void()> stopper)
{
    std::lock_guard<std::mutex> guard(g_presenceLock);
    g_exitStopper = std::move(stopper);
}

void IgnoreBrokenPipes()
{
    struct sigaction action {};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    (void)::sigaction(SIGPIPE, &action, nullptr);
}

void HandOverFlashResult(std::string line, bool failed)
{
    std::lock_guard<std::mutex> guard(g_presenceLock);
    g_flashResult.Put(std::move(line), failed);
}

bool TakeFlashResult(std::string& line, bool& failed)
{
    std::lock_guard<std::mutex> guard(g_presenceLock);
    return g_flashResult.Take(line, failed);
}

void ArmExitWait()
{
    std::lock_guard<std::mutex> guard(g_presenceLock);
    g_exitWaitArmed = true;
    if (!g_exitWaitRegistered)
        g_exitWaitRegistered = ::on_exit(ExitWaitHandler, nullptr) == 0;
}

void DisarmExitWait()
{
    std::lock_guard<std::mutex> guard(g_presenceLock);
    g_exitWaitArmed = false;
}

bool WaitForFlashAtExit()
{
    {
        std::lock_guard<std::mutex> guard(g_presenceLock);
        if (!g_exitWaitArmed)
            return false;
        // Once: a second exit() from another thread finds nothing more to do.
        g_exitWaitArmed = false;
        g_refuseFlashes = true;
    }
    bool told = false;
    bool logged = false;
    bool requestLogged = false;
    for (;;) {
        std::string line;
        bool failed = false;
        if (TakeFlashResult(line, failed)) {
            LogResultAtExit(true, line, failed);
            logged = true;
        }
        if (TakeRequestResult(line, failed)) {
            LogResultAtExit(false, line, failed);
            requestLogged = true;
        }
        bool held = false;
        bool flashHeld = false;
        {
            std::lock_guard<std::mutex> guard(g_presenceLock);
            flashHeld = g_activeFlashes > 0 || g_unloggedFlashes > 0;
            // A flash still writing, one whose worker has not handed its result over yet, or a
            // configuration request still being sent.
            held = g_activeFlashes > 0 || (g_unloggedFlashes > 0 && !logged) ||
                   (g_unloggedRequests > 0 && !requestLogged);
        }
        if (!held)
            break;
        if (!told) {
            std::fprintf(stderr, "Quillon: the program is ending: it waits for the %s to finish\n",
                         flashHeld ? "firmware update" : "configuration request");
            std::fflush(stderr);
            told = true;
        }
        SleepMs(kExitWaitStepMs);
    }
    // No flash runs any more, and its result has been logged (here or before).
    RemoveFlashRecordOnceTold(true);
    std::string pidFile;
    {
        std::lock_guard<std::mutex> guard(g_presenceLock);
        pidFile = std::move(g_pidFilePath);
        g_pidFilePath.clear();
    }
    RemoveOwnPidLine(pidFile);
    return true;
}

namespace {

// A flash file as read at the start; its text tells it from one put in its place later.
struct ReadFile {
    bool exists = false;
    bool regular = false;
    bool read = false;  // a small regular file, read whole into `text`
    std::string text;
};

ReadFile ReadFlashFile(const std::string& path)
{
    ReadFile file;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return file;
    file.exists = true;
    file.regular = S_ISREG(st.st_mode);
    file.read = file.regular && ReadMarkerText(path, file.text);
    return file;
}

// Whether process `pid` exists but its executable cannot be looked at (another user's process):
// nothing tells that it is not a manager.
bool ExecutableHidden(long pid)
{
    const std::string exe = "/proc/" + std::to_string(pid) + "/exe";
    struct stat st {};
    return ::stat(exe.c_str(), &st) != 0 && (errno == EACCES || errno == EPERM);
}

FlashingMarker JudgeFlashFile(const ReadFile& file, long& pid, FlashingMarkerContent& read)
{
    pid = 0;
    read = FlashingMarkerContent{};
    if (!file.exists)
        return FlashingMarker::None;
    if (!file.read || !ParseFlashingMarker(file.text, read))
        return FlashingMarker::NamesNobody;
    pid = read.pid;
    // A record of another boot names a process of that boot, whatever runs under its id now.
    if (!read.boot.empty()) {
        const std::string boot = CurrentBootId();
        if (!boot.empty() && boot != read.boot)
            return FlashingMarker::Stale;
    }
    if (!ProcessExists(read.pid))
        return FlashingMarker::Stale;
    // A live process counts only when it is this manager: the same executable and, where the
    // marker says when its writer started, the same start (else the id was handed on). One of
    // another user whose executable cannot be looked at counts by its start alone.
    if (!RunsThisExecutable(read.pid) && !ExecutableHidden(read.pid))
        return FlashingMarker::Stale;
    if (read.hasStart) {
        unsigned long long start = 0;
        if (!ProcessStartTicks(read.pid, start) || start != read.start)
            return FlashingMarker::Stale;
    }
    return FlashingMarker::Live;
}

}  // namespace

FlashingMarker ReadFlashingMarker(const std::string& path, long& pid, FlashingMarkerContent* content)
{
    FlashingMarkerContent read;
    const FlashingMarker marker = JudgeFlashFile(ReadFlashFile(path), pid, read);
    if (content != nullptr && pid != 0)
        *content = read;
    return marker;
}

namespace {

// One flash file at the start: whether it is stale (then `found` holds what to remove and what
// to say, `content` what it names and `unnamed` how many controllers written it cannot name).
// `what` names it in the note; a record is written only from the first erase on.
bool FindStaleFlashFile(const std::string& path, const char* what, bool record, bool noOtherManager,
                        StaleFlashFiles::File& found, FlashingMarkerContent& content, size_t& unnamed)
{
    unnamed = 0;
    {
        std::lock_guard<std::mutex> guard(g_presenceLock);
        if (g_activeFlashes > 0)
            return false;
    }
    const ReadFile file = ReadFlashFile(path);
    long pid = 0;
    const FlashingMarker marker = JudgeFlashFile(file, pid, content);
    // With no FlashScope entered, a marker naming this process is a leftover of an earlier one
    // that had the same id.
    const bool own = marker == FlashingMarker::Live && pid == static_cast<long>(::getpid());
    const bool stale = marker == FlashingMarker::Stale || own ||
                       (marker == FlashingMarker::NamesNobody && noOtherManager);
    if (!stale)
        return false;
    const std::string kind(what);
    found.path = path;
    found.text = file.text;
    found.record = record;
    if (marker == FlashingMarker::NamesNobody)
        found.note = "a " + kind + " of no running manager was removed: " + path;
    else if (!own && ProcessExists(pid) && (content.boot.empty() || content.boot == CurrentBootId()))
        found.note = "a " + kind + " of process " + std::to_string(pid) + ", which is no running manager, was removed: " + path;
    else
        found.note = "a " + kind + " of process " + std::to_string(pid) + ", which has ended, was removed: " + path;
    if (marker == FlashingMarker::NamesNobody && file.read) {
        FlashingMarkerContent damaged;
        (void)ParseFlashingMarker(file.text, damaged);
        content.damagedControllers = damaged.damagedControllers;
    }
    unnamed = content.damagedControllers;
    // A record that names no controller (damaged, or too large to read) still tells a flash.
    if (record && file.regular && content.controllers.empty() && unnamed == 0)
        unnamed = 1;
    return true;
}

// Removes a file found stale, only while it is still the one that was read; the note said.
void RemoveStaleFlashFile(const StaleFlashFiles::File& file, std::string& note)
{
    const ReadFile now = ReadFlashFile(file.path);
    if (!now.exists) {
        note = file.note;
        return;
    }
    if (now.text != file.text) {
        note = "the " + std::string(file.record ? "flash record " : "flashing marker ") + file.path +
               " changed since the start read it and is left";
        return;
    }
    if (::unlink(file.path.c_str()) != 0 && errno != ENOENT) {
        note = ErrnoText(file.record ? "a stale flash record cannot be removed:" : "a stale flashing marker cannot be removed:",
                         file.path, errno);
        return;
    }
    note = file.note;
    std::string error;
    if (file.record && !SyncFolderOf(file.path, error))
        note += " (" + error + ")";
}

// What ClearStaleFlashingMarker and ClearStaleFlashRecord do, for the file at `path`.
bool ClearStaleFlashFile(const std::string& path, const char* what, bool record, bool noOtherManager,
                         std::string& note, std::vector<FlashTarget>* cutShort)
{
    StaleFlashFiles::File found;
    FlashingMarkerContent content;
    size_t unnamed = 0;
    if (!FindStaleFlashFile(path, what, record, noOtherManager, found, content, unnamed))
        return false;
    RemoveStaleFlashFile(found, note);
    if (note != found.note && note.rfind(found.note, 0) != 0)
        return false;
    if (cutShort != nullptr)
        *cutShort = content.controllers;
    return true;
}

}  // namespace

bool ClearStaleFlashingMarker(bool noOtherManager, std::string& note, std::vector<FlashTarget>* cutShort)
{
    return ClearStaleFlashFile(ManagerRuntimeFolder() + "/" + kFlashingMarkerName, "flashing marker", false,
                               noOtherManager, note, cutShort);
}

void SetFlashRecordFolder(std::string folder)
{
    std::lock_guard<std::mutex> guard(g_recordLock);
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    g_recordFolder = std::move(folder);
}

std::string FlashRecordPath()
{
    std::lock_guard<std::mutex> guard(g_recordLock);
    return g_recordFolder.empty() ? std::string() : g_recordFolder + "/" + kFlashRecordName;
}

bool ClearStaleFlashRecord(bool noOtherManager, std::string& note, std::vector<FlashTarget>* cutShort)
{
    const std::string path = FlashRecordPath();
    if (path.empty())
        return false;
    return ClearStaleFlashFile(path, "flash record", true, noOtherManager, note, cutShort);
}

StaleFlashFiles FindStaleFlashFiles(bool noOtherManager, const std::vector<std::string>& otherRecordFolders)
{
    StaleFlashFiles found;
    struct Place {
        std::string path;
        bool record;
    };
    std::vector<Place> places{{ManagerRuntimeFolder() + "/" + kFlashingMarkerName, false}};
    // Each record folder once, however it is spelt.
    std::vector<std::pair<dev_t, ino_t>> folders;
    const std::string current = FlashRecordPath();
    std::vector<std::string> recordFolders;
    if (!current.empty())
        recordFolders.push_back(current.substr(0, current.size() - std::strlen(kFlashRecordName) - 1));
    recordFolders.insert(recordFolders.end(), otherRecordFolders.begin(), otherRecordFolders.end());
    for (std::string folder : recordFolders) {
        while (folder.size() > 1 && folder.back() == '/')
            folder.pop_back();
        struct stat st {};
        if (folder.empty() || ::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            continue;
        const std::pair<dev_t, ino_t> id{st.st_dev, st.st_ino};
        if (std::find(folders.begin(), folders.end(), id) != folders.end())
            continue;
        folders.push_back(id);
        places.push_back({(folder == "/" ? std::string() : folder) + "/" + kFlashRecordName, true});
    }
    // The files of one flash (its marker and its record: one writer, one start) name the same
    // controllers: a damaged line of one that another names whole is told by the other.
    struct Flash {
        long pid;
        unsigned long long start;
        std::vector<FlashTarget> named;
        size_t most = 0;  // the most controllers one of its files tells of
        std::string unnamedIn;
    };
    std::vector<Flash> flashes;
    for (const Place& place : places) {
        StaleFlashFiles::File file;
        FlashingMarkerContent content;
        size_t unnamed = 0;
        if (!FindStaleFlashFile(place.path, place.record ? "flash record" : "flashing marker", place.record,
                                noOtherManager, file, content, unnamed))
            continue;
        auto flash = std::find_if(flashes.begin(), flashes.end(), [&content](const Flash& f) {
            return content.pid > 0 && f.pid == content.pid && f.start == content.start;
        });
        if (flash == flashes.end())
            flash = flashes.insert(flashes.end(), Flash{content.pid, content.start, {}, 0, {}});
        flash->most = std::max(flash->most, content.controllers.size() + unnamed);
        if (unnamed > 0 && flash->unnamedIn.empty())
            flash->unnamedIn = place.path;
        for (FlashTarget& target : content.controllers) {
            if (std::find(flash->named.begin(), flash->named.end(), target) == flash->named.end())
                flash->named.push_back(target);
            if (std::find(found.cutShort.begin(), found.cutShort.end(), target) == found.cutShort.end())
                found.cutShort.push_back(std::move(target));
        }
        found.files.push_back(std::move(file));
    }
    for (const Flash& flash : flashes)
        if (found.unnamedIn.empty() && flash.named.size() < flash.most)
            found.unnamedIn = flash.unnamedIn;
    return found;
}

void RemoveStaleFlashFiles(const StaleFlashFiles& found, std::vector<std::string>& notes)
{
    for (const StaleFlashFiles::File& file : found.files) {
        std::string note;
        RemoveStaleFlashFile(file, note);
        if (!note.empty())
            notes.push_back(std::move(note));
    }
}

void RefuseNewFlashes(bool refuse)
{
    std::lock_guard<std::mutex> guard(g_presenceLock);
    g_refuseFlashes = refuse;
}

bool NewFlashesRefused()
{
    std::lock_guard<std::mutex> guard(g_presenceLock);
    return g_refuseFlashes;
}

}  // namespace platform
