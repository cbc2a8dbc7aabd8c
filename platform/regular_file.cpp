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
    return OpenRegularFile(path, O_RDONLY, kind, error, size);
}

int OpenRegularFile(const std::string& path, int flags, ChosenFileKind* kind, int* error, int64_t* size)
{
    if (size != nullptr)
        *size = 0;
    ChosenFileKind found = ChosenFileKind::Unknown;
    int e = 0;
    int fd = -1;
    // What is known not to be a regular file is not opened: opening a device may act on it.
    struct stat named {};
    if (::stat(path.c_str(), &named) == 0 && !S_ISREG(named.st_mode)) {
        found = KindOfMode(named.st_mode);
    } else {
        fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd < 0) {
            e = errno;
            // What refused the open is told by its kind when known; a regular file that could not
            // be opened is of no kind the caller can act on.
            if (e == ENOENT) {
                found = ChosenFileKind::Missing;
            } else {
                found = KindOfPath(path);
                if (found == ChosenFileKind::Regular || found == ChosenFileKind::Missing)
                    found = ChosenFileKind::Unknown;
            }
        } else {
            // The name may have been given to something else between the stat and the open.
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
    }
    if (kind != nullptr)
        *kind = found;
    if (error != nullptr)
        *error = fd >= 0 ? 0 : e;
    return fd;
}

int64_t ReadUpTo(int fd, char* buffer, int64_t capacity, int* error)
{
    if (error != nullptr)
        *error = 0;
    int64_t got = 0;
    while (got < capacity) {
        const ssize_t n = ::read(fd, buffer + got, static_cast<size_t>(capacity - got));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (error != nullptr)
                *error = errno;
            return -1;
        }
        if (n == 0)
            break;
        got += n;
    }
    return got;
}

}  // namespace platform
