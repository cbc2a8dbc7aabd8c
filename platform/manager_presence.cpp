#include "platform/manager_presence.h"

#include "platform/clock.h"
#include "platform/fd_io.h"
#include "platform/system.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <csignal>
#include <cstring>
#include <mutex>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

std::mutex g_presenceLock;
std::string g_managerFolder;  // guarded by g_presenceLock
int g_activeFlashes = 0;      // guarded by g_presenceLock
int g_unloggedFlashes = 0;    // guarded by g_presenceLock
bool g_refuseFlashes = false; // guarded by g_presenceLock
std::string g_markerPath;     // the marker made by the first scope; guarded by g_presenceLock
std::string g_pidFilePath;    // "manager.pid" as last written by this process; guarded by g_presenceLock
bool g_resultHandedOver = false; // guarded by g_presenceLock
bool g_resultFailed = false;     // guarded by g_presenceLock
std::string g_resultLine;        // guarded by g_presenceLock
bool g_exitWaitArmed = false;    // guarded by g_presenceLock
bool g_exitWaitRegistered = false; // guarded by g_presenceLock
// How often the exit wait looks again whether the flash has ended.
constexpr uint32_t kExitWaitStepMs = 50;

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

// Writes "<pid of this process>\n" to `path` through a temporary file renamed into place, so a
// reader never sees a half-written id.
bool WritePidLine(const std::string& path, std::string& error)
{
    const std::string temporary = path + ".tmp-" + std::to_string(::getpid());
    ::unlink(temporary.c_str());
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = ErrnoText("cannot create", temporary, errno);
        return false;
    }
    const std::string line = std::to_string(::getpid()) + "\n";
    const bool written = WriteFully(fd, line.data(), line.size());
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
    return true;
}

// Removes the file when it still names this process (a later manager may have put its own there).
void RemoveOwnPidLine(const std::string& path)
{
    if (!path.empty() && ReadPid(path) == static_cast<long>(::getpid()))
        ::unlink(path.c_str());
}

void ExitWaitHandler()
{
    WaitForFlashAtExit();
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
    if (!WritePidLine(path, error)) {
        std::fprintf(stderr, "Quillon: the flashing marker cannot be made: %s\n", error.c_str());
        return;
    }
    g_markerPath = path;
}

FlashScope::~FlashScope()
{
    if (!entered_)
        return;
    std::lock_guard<std::mutex> guard(g_presenceLock);
    if (--g_activeFlashes > 0 || g_markerPath.empty())
        return;
    RemoveOwnPidLine(g_markerPath);
    g_markerPath.clear();
}

bool FlashInProgress()
{
    std::lock_guard<std::mutex> guard(g_presenceLock);
    return g_activeFlashes > 0;
}

UnloggedFlash::UnloggedFlash()
{
    std::lock_guard<std::mutex> guard(g_presenceLock);
    ++g_unloggedFlashes;
}

UnloggedFlash::~UnloggedFlash()
{
    std::lock_guard<std::mutex> guard(g_presenceLock);
    --g_unloggedFlashes;
}

bool FlashResultUnlogged()
{
    std::lock_guard<std::mutex> guard(g_presenceLock);
    return g_unloggedFlashes > 0;
}

void HandOverFlashResult(std::string line, bool failed)
{
    std::lock_guard<std::mutex> guard(g_presenceLock);
    g_resultLine = std::move(line);
    g_resultFailed = failed;
    g_resultHandedOver = true;
}

bool TakeFlashResult(std::string& line, bool& failed)
{
    std::lock_guard<std::mutex> guard(g_presenceLock);
    if (!g_resultHandedOver)
        return false;
    line = std::move(g_resultLine);
    failed = g_resultFailed;
    g_resultLine.clear();
    g_resultHandedOver = false;
    return true;
}

void ArmExitWait()
{
    std::lock_guard<std::mutex> guard(g_presenceLock);
    g_exitWaitArmed = true;
    if (!g_exitWaitRegistered)
        g_exitWaitRegistered = std::atexit(ExitWaitHandler) == 0;
}

void DisarmExitWait()
{
    std::lock_guard<std::mutex> guard(g_presenceLock);
    g_exitWaitArmed = false;
}

void WaitForFlashAtExit()
{
    {
        std::lock_guard<std::mutex> guard(g_presenceLock);
        if (!g_exitWaitArmed)
            return;
        // Once: a second exit() from another thread finds nothing more to do.
        g_exitWaitArmed = false;
        g_refuseFlashes = true;
    }
    bool told = false;
    bool logged = false;
    for (;;) {
        std::string line;
        bool failed = false;
        if (TakeFlashResult(line, failed)) {
            std::fprintf(stderr, "%s\n", line.c_str());
            std::fflush(stderr);
            logged = true;
        }
        bool held = false;
        {
            std::lock_guard<std::mutex> guard(g_presenceLock);
            // A flash still writing, or one whose worker has not handed its result over yet.
            held = g_activeFlashes > 0 || (g_unloggedFlashes > 0 && !logged);
        }
        if (!held)
            break;
        if (!told) {
            std::fprintf(stderr, "Quillon: the program is ending: it waits for the firmware update to finish\n");
            std::fflush(stderr);
            told = true;
        }
        SleepMs(kExitWaitStepMs);
    }
    std::string pidFile;
    {
        std::lock_guard<std::mutex> guard(g_presenceLock);
        pidFile = std::move(g_pidFilePath);
        g_pidFilePath.clear();
    }
    RemoveOwnPidLine(pidFile);
}

FlashingMarker ReadFlashingMarker(const std::string& path, long& pid)
{
    pid = 0;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return FlashingMarker::None;
    const long named = S_ISREG(st.st_mode) ? ReadPid(path) : -1;
    if (named <= 0)
        return FlashingMarker::NamesNobody;
    pid = named;
    return ProcessExists(named) ? FlashingMarker::Live : FlashingMarker::Stale;
}

bool ClearStaleFlashingMarker(bool noOtherManager, std::string& note)
{
    const std::string path = ManagerRuntimeFolder() + "/" + kFlashingMarkerName;
    {
        std::lock_guard<std::mutex> guard(g_presenceLock);
        if (g_activeFlashes > 0)
            return false;
    }
    long pid = 0;
    const FlashingMarker marker = ReadFlashingMarker(path, pid);
    // With no FlashScope entered, a marker naming this process is a leftover of an earlier one
    // that had the same id.
    const bool stale = marker == FlashingMarker::Stale ||
                       (marker == FlashingMarker::Live && pid == static_cast<long>(::getpid())) ||
                       (marker == FlashingMarker::NamesNobody && noOtherManager);
    if (!stale)
        return false;
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
        note = ErrnoText("a stale flashing marker cannot be removed:", path, errno);
        return false;
    }
    note = marker == FlashingMarker::NamesNobody
               ? "a flashing marker of no running manager was removed: " + path
               : "a flashing marker of process " + std::to_string(pid) + ", which has ended, was removed: " + path;
    return true;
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
