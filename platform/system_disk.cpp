#include "platform/system_disk.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <filesystem>
#include <mutex>
#include <string>

namespace platform {
namespace {

std::mutex g_lock;
std::function<std::string()> g_resolver;

std::string LookUpSystemDisk()
{
    struct stat info {};
    if (::stat("/", &info) != 0)
        return {};
    const std::string node = "/sys/dev/block/" + std::to_string(major(info.st_dev)) + ":"
        + std::to_string(minor(info.st_dev));
    std::error_code error;
    std::filesystem::path device = std::filesystem::canonical(node, error);
    if (error)
        return {};
    // A device-mapper device (LVM, encryption) stands on other block devices: follow the first
    // of them down to a disk. A partition's directory sits inside its disk's directory and has a
    // "partition" file.
    for (int depth = 0; depth < 8; ++depth) {
        if (std::filesystem::exists(device / "partition", error)) {
            device = device.parent_path();
            continue;
        }
        const std::filesystem::path slaves = device / "slaves";
        if (!std::filesystem::is_directory(slaves, error) || std::filesystem::is_empty(slaves, error))
            break;
        std::filesystem::path first;
        for (const auto& entry : std::filesystem::directory_iterator(slaves, error)) {
            if (first.empty() || entry.path().filename() < first.filename())
                first = entry.path();
        }
        device = std::filesystem::canonical(first, error);
        if (error)
            return {};
    }
    const std::string name = device.filename().string();
    if (name.empty())
        return {};
    const std::string path = "/dev/" + name;
    return std::filesystem::exists(path, error) ? path : std::string();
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
