/*
 * Reads and replaces the state folder's files and takes the flock that keeps processes apart.
 * ReadWholeFile and ReadGenerationFile share ReadOpenFile and differ in what a file that does not
 * open means: an error for the first, generation 0 for the second. StateFolderLock::Take uses
 * OpenLockFile and LockBy twice, first on the gate and then on the lock itself, under one
 * deadline. Failures come back as false with a text, which a caller may decline by passing a null
 * error.
 */
#include "sim/file_util.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/clock.h"

namespace sim {
namespace {

// The content of `in`, open on `path`, to its end.
bool ReadOpenFile(std::ifstream& in, const std::string& path, std::string& out, std::string* error)
{
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (in.bad()) {
        if (error != nullptr)
            *error = path + ": read error";
        return false;
    }
    out = bytes.str();
    return true;
}

}  // namespace

bool ReadWholeFile(const std::string& path, std::string& out, std::string* error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error != nullptr)
            *error = path + ": cannot open (" + std::strerror(errno) + ")";
        return false;
    }
    return ReadOpenFile(in, path, out, error);
}

bool WriteFileAtomically(const std::string& path, const std::string& bytes, std::string* error)
{
    // The temporary lies in the same folder because rename works only within one file system. The
    // process id keeps two processes off each other's temporary; threads of one process that write
    // the same path must take turns.
    const std::string temporary = path + ".tmp." + std::to_string(::getpid());
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (error != nullptr)
            *error = temporary + ": cannot create (" + std::strerror(errno) + ")";
        return false;
    }
    // write may take fewer bytes than asked, so the loop goes on from done, and a call broken off
    // by a signal is repeated. Empty content skips the loop and gives an empty file.
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (error != nullptr)
                *error = temporary + ": write error (" + std::strerror(errno) + ")";
            ::close(fd);
            ::unlink(temporary.c_str());
            return false;
        }
        done += static_cast<size_t>(n);
    }
    // A delayed write error may show up only at close, so its result decides whether the old file
    // may be replaced.
    if (::close(fd) != 0) {
        if (error != nullptr)
            *error = temporary + ": cannot close (" + std::strerror(errno) + ")";
        ::unlink(temporary.c_str());
        return false;
    }
    // Until this step path is untouched, so a failure above leaves the old content in place.
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        if (error != nullptr)
            *error = path + ": cannot replace (" + std::strerror(errno) + ")";
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

namespace {

// The lock file at path, opened without blocking and without following a link (a FIFO or a device
// put there is refused); -1 with the reason otherwise.
int OpenLockFile(const std::string& path, std::string* error)
{
    // O_CLOEXEC matters for the lock: an flock belongs to the open file, so a program started from
    // this process would keep it taken through an inherited descriptor.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0) {
        if (error != nullptr)
            *error = path + ": cannot open the lock (" + std::strerror(errno) + ")";
        return -1;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        if (error != nullptr)
            *error = path + ": the lock is not a regular file";
        ::close(fd);
        return -1;
    }
    return fd;
}

// flock(fd, LOCK_EX), tried until the deadline.
bool LockBy(int fd, uint64_t deadline, const std::string& folder, const std::string& path, std::string* error)
{
    constexpr uint32_t kRetryMs = 1;
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return true;
        // Kept at once, because the calls below may change errno.
        const int why = errno;
        if (why == EINTR)
            continue;
        // The deadline is looked at only after a failed try, so a wait of 0 ms still gets one
        // attempt.
        if (why != EWOULDBLOCK || platform::MonotonicMs() >= deadline) {
            if (error != nullptr)
                *error = why == EWOULDBLOCK ? folder + ": the state folder stays locked by another process"
                                            : path + ": cannot lock (" + std::strerror(why) + ")";
            return false;
        }
        platform::SleepMs(kRetryMs);
    }
}

}  // namespace

bool StateFolderLock::Take(const std::string& folder, uint32_t waitMs, std::string* error)
{
    // With the old descriptor still open, a second Take would wait for this object's own lock: two
    // opens of one file count as separate flock holders.
    Release();
    // A waiter holds the gate while it waits for the lock, so whoever lets the lock go and wants
    // it again at once queues behind it at the gate instead of taking it back: one that keeps
    // taking turns does not starve another.
    const std::string gatePath = folder + "/" + kStateFolderLockFile + ".gate";
    const std::string path = folder + "/" + kStateFolderLockFile;
    // One deadline serves both files: of 10000 ms, 4000 spent at the gate leave 6000 for the lock.
    const uint64_t deadline = platform::MonotonicMs() + waitMs;
    const int gate = OpenLockFile(gatePath, error);
    if (gate < 0)
        return false;
    const int fd = LockBy(gate, deadline, folder, gatePath, error) ? OpenLockFile(path, error) : -1;
    const bool locked = fd >= 0 && LockBy(fd, deadline, folder, path, error);
    ::close(gate);
    // fd is open here when the lock stayed taken, and -1 when the gate was not passed or the lock
    // file was refused.
    if (!locked) {
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    fd_ = fd;
    return true;
}

// Does nothing when no lock is held, so Take and the destructor call it unconditionally. The lock
// file stays on disk: removing it would let two processes lock different files of the same name.
void StateFolderLock::Release()
{
    if (fd_ < 0)
        return;
    ::close(fd_);  // drops the lock
    fd_ = -1;
}

bool ReadGenerationFile(const std::string& path, uint64_t& out, std::string* error)
{
    out = 0;
    std::string text;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return true;  // no file yet: generation 0
    if (!ReadOpenFile(in, path, text, error))
        return false;
    const size_t first = text.find_first_not_of(" \t\r\n");
    const size_t last = text.find_last_not_of(" \t\r\n");
    const std::string digits = first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
    // 19 digits always fit: 9999999999999999999 is below 2^64, while 20 digits could make stoull
    // throw. A sign, an inner blank or an empty file is refused as well.
    const bool number = !digits.empty() && digits.size() <= 19
        && digits.find_first_not_of("0123456789") == std::string::npos;
    if (!number) {
        if (error != nullptr)
            *error = path + ": the generation is not a number";
        return false;
    }
    out = std::stoull(digits);
    return true;
}

std::string StateFolderRefusal(const std::string& why)
{
    return why + "; the emulator's state folder cannot be used as it is (scripts/run-demo.sh --reset starts "
                 "again from the demo scenario)";
}

}  // namespace sim
