// Which disk holds the system: the block device of the whole disk under the root file system.
#pragma once

#include <functional>
#include <string>

namespace platform {

// "/dev/sda" style path of the disk that holds "/", or empty when it cannot be told (a root on
// a virtual file system, device mapper, a container overlay, ...).
[[nodiscard]] std::string SystemDiskPath();

// Replaces the lookup (tests); nullptr restores the real one.
void SetSystemDiskPathResolver(std::function<std::string()> resolver);

}  // namespace platform
