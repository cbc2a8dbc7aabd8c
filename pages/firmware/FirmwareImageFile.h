// Reading a firmware image file without ever blocking on it: only a regular file is read (a FIFO
// or a device would hold the reading thread until somebody writes to it), its size is checked
// against what an image can be, and a read that comes up short or a file that changes while it
// is read is a failure, never a partly filled buffer.
#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>

namespace firmwarefile {

// One bank of the controller's SPI flash; an image must fit into it.
inline constexpr int64_t kFlashBytes = 256 * 1024;

enum class Status {
    Ok,
    NotOpened,   // missing, unreadable, or not a regular file
    ReadFailed,  // a read error, fewer bytes than the size, or the file changed meanwhile
    TooShort,    // below the shortest image the flashing accepts
    TooLarge,    // larger than the flash
};

// An open image file (closed on destruction).
class ImageFile {
public:
    ImageFile() = default;
    ~ImageFile();
    ImageFile(const ImageFile&) = delete;
    ImageFile& operator=(const ImageFile&) = delete;

    // Opens `path` for reading; NotOpened unless it is a regular file (links are followed).
    Status Open(const QString& path);
    // Size at the time of Open.
    [[nodiscard]] int64_t Size() const { return size_; }
    // TooShort / TooLarge for a size no image can have, else Ok.
    [[nodiscard]] Status CheckSize() const;
    // Reads `length` bytes from offset 0 into `buffer`: Ok only when exactly that many came.
    Status ReadHead(uint8_t* buffer, size_t length);
    // Reads the whole file (Size() bytes) into `buffer`: Ok only when exactly Size() bytes came,
    // nothing follows them and the file's size is still the same.
    Status ReadWhole(uint8_t* buffer);
    void Close();

private:
    bool ReadAt(uint8_t* buffer, size_t length, size_t* got);

    int fd_ = -1;
    int64_t size_ = 0;
};

}  // namespace firmwarefile
