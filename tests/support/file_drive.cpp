/*
 * Backs the platform drive interface with an image file, and supplies the temporary folders, blank
 * images and shell commands that tests build such images with. Reads and writes go straight to the
 * file at the given offset. The identify data and storage descriptor come from memory and are
 * refused until a test sets them.
 */
#include "tests/support/file_drive.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace testsupport {

FileDrive::FileDrive(const std::string& path) : fd_(::open(path.c_str(), O_RDWR | O_CLOEXEC)) {}

FileDrive::~FileDrive()
{
    if (fd_ >= 0)
        ::close(fd_);
}

int64_t FileDrive::ReadAt(int64_t offset, void* buffer, uint32_t length)
{
    if (fd_ < 0 || offset < 0)
        return -1;
    return ::pread(fd_, buffer, length, offset);
}

int64_t FileDrive::WriteAt(int64_t offset, const void* buffer, uint32_t length)
{
    // Counted before the checks, so writes() also includes attempts that fail.
    ++writes_;
    if (fd_ < 0 || offset < 0)
        return -1;
    return ::pwrite(fd_, buffer, length, offset);
}

bool FileDrive::AtaIdentify(uint8_t data[512])
{
    if (!hasIdentify_)
        return false;
    std::memcpy(data, identify_, 512);
    return true;
}

bool FileDrive::QueryStorageDescriptor(platform::StorageDescriptor& out)
{
    if (!hasDescriptor_)
        return false;
    out = descriptor_;
    return true;
}

void FileDrive::SetIdentify(const uint8_t data[512])
{
    std::memcpy(identify_, data, 512);
    hasIdentify_ = true;
}

void FileDrive::SetDescriptor(const platform::StorageDescriptor& descriptor)
{
    descriptor_ = descriptor;
    hasDescriptor_ = true;
}

TempFolder::TempFolder()
{
    // mkdtemp replaces the six X's in place, hence the mutable string; on failure path_ stays
    // empty and the destructor removes nothing.
    std::string pattern = (std::filesystem::temp_directory_path() / "quillon-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr)
        path_ = pattern;
}

TempFolder::~TempFolder()
{
    if (!path_.empty()) {
        std::error_code ignored;
        // The error_code overload reports a failed removal instead of throwing out of the
        // destructor.
        std::filesystem::remove_all(path_, ignored);
    }
}

bool MakeImage(const std::string& path, uint64_t bytes)
{
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    // O_TRUNC has emptied the file, so growing it yields only zero bytes, with no old content
    // left.
    const bool ok = ::ftruncate(fd, static_cast<off_t>(bytes)) == 0;
    ::close(fd);
    return ok;
}

bool RunCommand(const std::string& command, std::string* output)
{
    return CommandStatus(command, output) == 0;
}

int CommandStatus(const std::string& command, std::string* output)
{
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr)
        return -1;
    std::array<char, 512> chunk{};
    std::string text;
    size_t n = 0;
    // Reads to end of file before pclose, so a command with much output is not cut off by a closed
    // pipe.
    while ((n = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0)
        text.append(chunk.data(), n);
    const int status = ::pclose(pipe);
    if (output != nullptr)
        *output = text;
    // Decodes the wait status: `exit 3` gives 3, while a shell ended by a signal gives -1.
    return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool HaveProgram(const std::string& name)
{
    return RunCommand("PATH=\"$PATH:/sbin:/usr/sbin\" command -v " + name);
}

}  // namespace testsupport
