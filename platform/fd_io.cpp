/*
 * Both public functions share one loop, which takes the system call as a parameter.
 */
#include "platform/fd_io.h"

#include <cerrno>
#include <cstdint>
#include <unistd.h>

namespace platform {
namespace {

template <typename Op, typename Byte>
bool Transfer(Op op, int fd, Byte* data, size_t size)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t n = op(fd, data + done, size - done);
        // errno means something only after a negative result, so n is tested first.
        if (n < 0 && errno == EINTR)
            continue;
        // Zero fails too: at the end of a file, repeating the read would never finish.
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

bool WriteFully(int fd, const void* data, size_t size)
{
    return Transfer(::write, fd, static_cast<const uint8_t*>(data), size);
}

bool ReadFully(int fd, void* data, size_t size)
{
    return Transfer(::read, fd, static_cast<uint8_t*>(data), size);
}

}  // namespace platform
