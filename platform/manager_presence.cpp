#include "platform/manager_presence.h"

#include "platform/fd_io.h"
#include "platform/system.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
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
    return end != buffer ? pid : -1;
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
    path_ = path;
    return true;
}

void ManagerPidFile::Remove()
{
    if (path_.empty())
        return;
    // A later manager may have put its own file there: that one stays.
    if (ReadPid(path_) == static_cast<long>(::getpid()))
        ::unlink(path_.c_str());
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
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        std::fprintf(stderr, "Quillon: the flashing marker cannot be made: %s\n",
                     ErrnoText("cannot create", path, errno).c_str());
        return;
    }
    ::close(fd);
    g_markerPath = path;
}

FlashScope::~FlashScope()
{
    if (!entered_)
        return;
    std::lock_guard<std::mutex> guard(g_presenceLock);
    if (--g_activeFlashes > 0 || g_markerPath.empty())
        return;
    ::unlink(g_markerPath.c_str());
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
