// Whole reads and writes on a file descriptor: short transfers are continued and EINTR retried.
#pragma once

#include <cstddef>

namespace platform {

// False on an error; true once all `size` bytes are written.
bool WriteFully(int fd, const void* data, size_t size);
// False on an error or when the file ends first; true once `size` bytes are read.
bool ReadFully(int fd, void* data, size_t size);

}  // namespace platform
