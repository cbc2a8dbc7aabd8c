// Raw sector access and drive identity. Handles are open platform drives; nullptr is the
// invalid handle.
#pragma once

#include <cstdint>
#include <string>
#include <cstring>

#include "platform/drive.h"

// Byte offsets below this are never written: sectors 0 to 9 of every disk are protected.
inline constexpr int64_t kFirstWritableByte = 5120;

// LBA x 512 in signed 32-bit arithmetic, widened with its sign (an LBA of 2^22 or more gives a
// negative offset, which every write refuses).
[[nodiscard]] int64_t MailboxByteOffset(uint32_t lba);

// The drive's identity: model char[40] followed by serial char[20]. When the drive gives no
// IDENTIFY data but its device descriptor, the identity is made from the descriptor (vendor and
// product as model, its serial), so every drive keeps its own identity on every scan.
[[nodiscard]] bool IdentifyDrive(platform::Drive* handle, uint8_t identity[60]);

// One IDENTIFY-class request: fills the 32-byte parameter block, asks the drive into the module's
// IDENTIFY buffer, and falls back to the device descriptor query. `bytesReturned` may be null.
[[nodiscard]] bool SendSmartCommand(platform::Drive* handle, uint8_t parameters[32], uint8_t command,
                                    uint8_t driveNumber, uint32_t* bytesReturned);

// ATA string to text with a terminating zero; does nothing when length exceeds 60.
void SwapAtaString(const char* src, char* dst, int length);
// The drive's model and serial number as texts for messages (trimmed, control characters as
// blanks), from IdentifyDrive; false (both empty) when it does not answer.
bool DriveModelAndSerial(platform::Drive* handle, std::string& model, std::string& serial);

// The MBR disk signature (bytes 440 to 443) of the disk that holds the system's root file system.
[[nodiscard]] bool ReadSystemDiskSignature(uint8_t signature[4]);

// An open drive by number, closed when the object goes.
class DriveByNumber {
public:
    explicit DriveByNumber(int number)
    {
        platform::FormatPhysicalDrivePath(number, path_);
        handle_ = platform::OpenPhysicalDrive(path_);
    }
    explicit DriveByNumber(const char path[128])
    {
        std::memcpy(path_, path, 128);
        path_[127] = 0;
        handle_ = platform::OpenPhysicalDrive(path_);
    }
    ~DriveByNumber()
    {
        if (handle_ != nullptr)
            platform::CloseDrive(handle_);
    }
    DriveByNumber(const DriveByNumber&) = delete;
    DriveByNumber& operator=(const DriveByNumber&) = delete;
    [[nodiscard]] platform::Drive* Get() const { return handle_; }
    [[nodiscard]] const char* Path() const { return path_; }

private:
    char path_[128] = {};
    platform::Drive* handle_ = nullptr;
};
