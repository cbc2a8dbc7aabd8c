// Tells whether any process opened a file while it was watched (inotify IN_OPEN): a test that a
// text shown as text loads nothing it names, or that a process never read a file it may not.
#pragma once

#include <QFile>
#include <QString>

#include <cerrno>

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

class OpenWatch {
public:
    explicit OpenWatch(const QString& path) : fd_(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK))
    {
        if (fd_ >= 0 && ::inotify_add_watch(fd_, QFile::encodeName(path).constData(), IN_OPEN) < 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~OpenWatch()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    OpenWatch(const OpenWatch&) = delete;
    OpenWatch& operator=(const OpenWatch&) = delete;

    [[nodiscard]] bool ok() const { return fd_ >= 0; }
    // True once the file was opened since the watch began (or since the last call that said so).
    [[nodiscard]] bool opened()
    {
        alignas(inotify_event) char buffer[4096];
        bool any = false;
        for (;;) {
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return any;
            any = true;
        }
    }

private:
    int fd_ = -1;
};
