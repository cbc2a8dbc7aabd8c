// A file system that is really full, for the tests of writers that must keep the old file: a
// small tmpfs mounted in a mount namespace of the test's own thread (made private, so nothing is
// seen outside it). Mounting needs root (CAP_SYS_ADMIN); where it is not permitted, Mounted()
// is false and Why() tells the reason for the skip message. Header only.
#pragma once

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include <QString>

namespace testsupport {

class FullDisk {
public:
    explicit FullDisk(const char* size = "256k")
    {
        // Once per thread: the namespace stays this thread's for the rest of the process.
        static thread_local bool ownNamespace = false;
        if (!ownNamespace) {
            if (::unshare(CLONE_NEWNS) != 0) {
                why_ = std::string("no mount namespace of its own: ") + std::strerror(errno);
                return;
            }
            if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
                why_ = std::string("mounts cannot be made private: ") + std::strerror(errno);
                return;
            }
            ownNamespace = true;
        }
        char dir[] = "/tmp/quillon-full-XXXXXX";
        if (::mkdtemp(dir) == nullptr) {
            why_ = std::string("no folder to mount on: ") + std::strerror(errno);
            return;
        }
        dir_ = dir;
        const std::string options = std::string("size=") + size + ",mode=0700";
        if (::mount("tmpfs", dir, "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
            why_ = std::string("tmpfs cannot be mounted: ") + std::strerror(errno);
            ::rmdir(dir);
            dir_.clear();
            return;
        }
        mounted_ = true;
    }
    ~FullDisk()
    {
        if (mounted_)
            ::umount2(dir_.c_str(), MNT_DETACH);
        if (!dir_.empty())
            ::rmdir(dir_.c_str());
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    [[nodiscard]] bool Mounted() const { return mounted_; }
    [[nodiscard]] const std::string& Why() const { return why_; }
    [[nodiscard]] QString Path() const { return QString::fromStdString(dir_); }

    // Takes every free byte with a filler file; true when the file system refused the rest.
    bool Fill()
    {
        const std::string filler = dir_ + "/.filler";
        const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        char block[4096];
        std::memset(block, 0x46, sizeof(block));
        bool full = false;
        for (size_t chunk : {sizeof(block), size_t{1}}) {
            for (;;) {
                const ssize_t n = ::write(fd, block, chunk);
                if (n > 0)
                    continue;
                full = n < 0 && errno == ENOSPC;
                break;
            }
        }
        ::close(fd);
        return full;
    }
    // Gives the filler's space back.
    void Free() { ::unlink((dir_ + "/.filler").c_str()); }

private:
    std::string dir_;
    std::string why_;
    bool mounted_ = false;
};

}  // namespace testsupport
