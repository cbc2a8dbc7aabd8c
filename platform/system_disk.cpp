#include "platform/system_disk.h"

#include <mutex>
#include <string>
#include <vector>

#include "platform/linux_drive.h"

namespace platform {
namespace {

std::mutex g_lock;
std::function<std::string()> g_resolver;

// The root file system's disk as the drive layer numbers it, so the system disk is always one
// of the sixteen drives and never a device the drive layer would not open.
std::string LookUpSystemDisk()
{
    const LinuxDriveRoots roots;
    const int number = RootFileSystemDiskNumber(roots);
    if (number < 0)
        return {};
    const std::vector<std::string> disks = ListLinuxDisks(roots.sysfs);
    if (static_cast<size_t>(number) >= disks.size())
        return {};
    return roots.dev + "/" + disks[static_cast<size_t>(number)];
}

}  // namespace

std::string SystemDiskPath()
{
    std::function<std::string()> resolver;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        resolver = g_resolver;
    }
    return resolver ? resolver() : LookUpSystemDisk();
}

void SetSystemDiskPathResolver(std::function<std::string()> resolver)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_resolver = std::move(resolver);
}

}  // namespace platform
