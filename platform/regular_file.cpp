#include "platform/regular_file.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

ChosenFileKind KindOfMode(mode_t mode)
{
    if (S_ISREG(mode))
        return ChosenFileKind::Regular;
    if (S_ISDIR(mode))
        return ChosenFileKind::Folder;
    if (S_ISFIFO(mode))
        return ChosenFileKind::Fifo;
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return ChosenFileKind::Device;
    if (S_ISSOCK(mode))
        return ChosenFileKind::Socket;
    return ChosenFileKind::Unknown;
}

}  // namespace

ChosenFileKind KindOfPath(const std::string& path, int* error)
{
    if (error != nullptr)
        *error = 0;
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0)
        return KindOfMode(info.st_mode);
    const int e = errno;
    if (e == ENOENT)
        return ChosenFileKind::Missing;
    if (error != nullptr)
        *error = e;
    return ChosenFileKind::Unknown;
}

int OpenRegularFileForReading(const std::string& path, ChosenFileKind* kind, int* error, int64_t* size)
{
    if (size != nullptr)
        *size = 0;
    ChosenFileKind found = ChosenFileKind::Unknown;
    int e = 0;
    int fd = path.empty() ? -1 : ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        e = path.empty() ? ENOENT : errno;
        found = e == ENOENT ? ChosenFileKind::Missing : ChosenFileKind::Unknown;
        // A folder opens read-only; what else refused the open is told by its kind when known.
        if (found == ChosenFileKind::Unknown) {
            struct stat info {};
            if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
                found = KindOfMode(info.st_mode);
        }
    } else {
        struct stat info {};
        if (::fstat(fd, &info) != 0) {
            e = errno;
            ::close(fd);
            fd = -1;
        } else {
            found = KindOfMode(info.st_mode);
            if (found != ChosenFileKind::Regular) {
                ::close(fd);
                fd = -1;
            } else if (size != nullptr) {
                *size = static_cast<int64_t>(info.st_size);
            }
        }
    }
    if (kind != nullptr)
        *kind = found;
    if (error != nullptr)
        *error = fd >= 0 ? 0 : e;
    return fd;
}

}  // namespace platform
