// Reading a firmware image file without ever blocking on it: only a regular file is read (a FIFO
// or a device would hold the reading thread until somebody writes to it), its size is checked
// against what an image can be and what the program holds in memory, and a read that comes up short or a file that changes while it
// is read is a failure, never a partly filled buffer.
#pragma once

#include <QString>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>

namespace firmwarefile {

// How large the controller's flash is, the program cannot know: a bank that is too small shows as
// a failed program or verify. The bounds below are the program's own.
//
// What the flash block can carry: each piece of at most 256 bytes (its 16-bit length field) is
// written at its own 32-bit flash address, and the flashing takes the image's size as an int, so
// no image can go past the smaller of 4 GiB and the int's range.
inline constexpr int64_t kAddressableBytes = std::min<int64_t>(int64_t{1} << 32, INT32_MAX);
// What the update holds in memory: the whole image is read before the flash starts. This is a
// bound on the program's memory, not a property of the controller.
inline constexpr int64_t kMemoryBoundBytes = int64_t{16} * 1024 * 1024;
static_assert(kMemoryBoundBytes <= kAddressableBytes, "the memory bound must stay within what a flash address reaches");
// The largest image that is read at all.
inline constexpr int64_t kMaxImageBytes = kMemoryBoundBytes;

enum class Status {
    Ok,
    NotOpened,   // missing, unreadable, or not a regular file
    ReadFailed,  // a read error, fewer bytes than the size, or the file changed meanwhile
    TooShort,    // below the shortest image the flashing accepts
    TooLarge,    // above kMaxImageBytes: not read into memory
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
