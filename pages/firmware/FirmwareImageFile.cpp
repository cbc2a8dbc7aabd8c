/*
 * Keeps one descriptor and the size taken at Open, and reads the image by offset through them. The
 * calls go Open, CheckSize, then a buffer of Size() bytes for ReadWhole or a shorter one for
 * ReadHead; both reads refuse without a descriptor. The recorded size is also what ReadWhole holds
 * the file to afterwards.
 */
#include "FirmwareImageFile.h"

#include <QFile>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/regular_file.h"
#include "transport/firmware.h"

namespace firmwarefile {

ImageFile::~ImageFile()
{
    Close();
}

void ImageFile::Close()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

Status ImageFile::Open(const QString& path)
{
    // The earlier file goes first, so a failed Open leaves neither its descriptor nor its size
    // behind.
    Close();
    size_ = 0;
    if (path.isEmpty())
        return Status::NotOpened;
    // Never waits on a FIFO or a device: only a regular file is kept open.
    int64_t size = 0;
    const int fd = platform::OpenRegularFileForReading(QFile::encodeName(path).toStdString(), nullptr, nullptr, &size);
    if (fd < 0)
        return Status::NotOpened;
    fd_ = fd;
    size_ = size;
    return Status::Ok;
}

Status ImageFile::CheckSize() const
{
    if (size_ < kFirmwareMinImageBytes)
        return Status::TooShort;
    if (size_ > kMaxImageBytes)
        return Status::TooLarge;
    return Status::Ok;
}

bool ImageFile::ReadAt(uint8_t* buffer, size_t length, size_t* got)
{
    *got = 0;
    // pread may give fewer bytes than asked, so the loop goes on from offset *got; at the end of
    // the file *got stays short, which both callers turn into ReadFailed.
    while (*got < length) {
        const ssize_t n = ::pread(fd_, buffer + *got, length - *got, static_cast<off_t>(*got));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            break;
        *got += static_cast<size_t>(n);
    }
    return true;
}

Status ImageFile::ReadHead(uint8_t* buffer, size_t length)
{
    if (fd_ < 0)
        return Status::NotOpened;
    size_t got = 0;
    if (!ReadAt(buffer, length, &got) || got != length)
        return Status::ReadFailed;
    return Status::Ok;
}

Status ImageFile::ReadWhole(uint8_t* buffer)
{
    if (fd_ < 0)
        return Status::NotOpened;
    const auto length = static_cast<size_t>(size_);
    size_t got = 0;
    if (!ReadAt(buffer, length, &got) || got != length)
        return Status::ReadFailed;
    // Nothing may follow, and the size must be the one the read was planned for.
    uint8_t extra = 0;
    // A file grown from 1000 to 1001 bytes gives 1 here instead of 0.
    const ssize_t more = ::pread(fd_, &extra, 1, static_cast<off_t>(length));
    struct stat info {};
    if (more != 0 || ::fstat(fd_, &info) != 0 || static_cast<int64_t>(info.st_size) != size_)
        return Status::ReadFailed;
    return Status::Ok;
}

}  // namespace firmwarefile
