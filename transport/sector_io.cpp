/*
 * Reads and writes raw sectors through open drives and works out a drive's model and serial.
 * SendSmartCommand leaves its result in g_transport, either IDENTIFY data or a storage descriptor,
 * with one valid flag for each. IdentifyDrive turns whichever is valid into 60 bytes, and callers
 * then read identifyBufferValid to know whether the serial still needs SwapAtaString. That flag
 * describes the latest request only, so it must be read before another drive is asked.
 */
#include "transport/sector_io.h"

#include <cstring>
#include <fstream>
#include <string>

#include "platform/system_disk.h"
#include "transport/internal/raw_sector_io.h"
#include "transport/module_state.h"

int64_t MailboxByteOffset(uint32_t lba)
{
    // LBA x 512 as the 32-bit signed product (two's complement wrap), widened with its sign.
    const uint32_t product = lba * 512u;
    return static_cast<int64_t>(static_cast<int32_t>(product));
}

bool WriteRawSector(platform::Drive* handle, int64_t byteOffset, const void* buffer, uint32_t length)
{
    if (handle == nullptr || buffer == nullptr || byteOffset < kFirstWritableByte)
        return false;
    // A short write counts as a failure, though part of the data may already be on the disk.
    return handle->WriteAt(byteOffset, buffer, length) == static_cast<int64_t>(length);
}

bool ReadRawSector(platform::Drive* handle, int64_t byteOffset, void* buffer, uint32_t length)
{
    // Reads may start at 0: the protected first sectors are closed to writes only.
    if (handle == nullptr || buffer == nullptr || byteOffset < 0)
        return false;
    return handle->ReadAt(byteOffset, buffer, length) == static_cast<int64_t>(length);
}

// Only command 0xEC asks for IDENTIFY data; any other goes straight to the descriptor query. True
// means one of the two sources answered, and the valid flags tell which.
bool SendSmartCommand(platform::Drive* handle, uint8_t parameters[32], uint8_t command, uint8_t driveNumber,
                      uint32_t* bytesReturned)
{
    if (bytesReturned != nullptr)
        *bytesReturned = 0;
    if (handle == nullptr)
        return false;
    // SENDCMDINPARAMS: buffer size, the task-file registers, the drive number.
    std::memset(parameters, 0, 32);
    parameters[0] = 0x00;
    parameters[1] = 0x02;  // 512
    parameters[4] = 0;     // features
    parameters[5] = 1;     // sector count
    parameters[6] = 0;     // sector number
    parameters[7] = 0;     // cylinder low
    parameters[8] = 0;     // cylinder high
    // Bit 4 selects the device from the lowest bit of the number: drive 0 gives 0xA0, drives 1 and
    // 3 give 0xB0.
    parameters[9] = static_cast<uint8_t>(0xA0 | ((driveNumber & 1) << 4));
    parameters[10] = command;
    parameters[12] = driveNumber;

    // Nothing of an earlier drive may survive in the buffer: a failed request leaves it zero.
    std::memset(g_transport.identifyBuffer, 0, sizeof(g_transport.identifyBuffer));
    g_transport.identifyBufferValid = false;
    g_transport.lastDescriptor = platform::StorageDescriptor{};
    g_transport.lastDescriptorValid = false;

    if (command == 0xEC && handle->AtaIdentify(g_transport.identifyBuffer + 16)) {
        // The buffer mirrors the system's answer: a 16-byte header starting with the size 512, low
        // byte first, then the IDENTIFY data.
        g_transport.identifyBuffer[0] = 0x00;
        g_transport.identifyBuffer[1] = 0x02;
        g_transport.identifyBufferValid = true;
        if (bytesReturned != nullptr)
            *bytesReturned = sizeof(g_transport.identifyBuffer);
        return true;
    }
    // A failed identify may have filled part of the buffer, so it is cleared again before the
    // fallback.
    std::memset(g_transport.identifyBuffer, 0, sizeof(g_transport.identifyBuffer));
    platform::StorageDescriptor descriptor;
    if (!handle->QueryStorageDescriptor(descriptor))
        return false;
    g_transport.lastDescriptor = descriptor;
    g_transport.lastDescriptorValid = true;
    if (bytesReturned != nullptr)
        *bytesReturned = 1000;
    return true;
}

namespace {

std::string Trimmed(const std::string& text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && (text[begin] == ' ' || text[begin] == '\0'))
        ++begin;
    while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\0'))
        --end;
    return text.substr(begin, end - begin);
}

// Copies only the characters present, so `identity` must already be zeroed. Vendor "AB" and
// product "CD" give "AB CD"; a model of 40 characters or more fills its field without a
// terminating zero.
void IdentityFromDescriptor(const platform::StorageDescriptor& descriptor, uint8_t identity[60])
{
    std::string model = Trimmed(descriptor.vendor);
    const std::string product = Trimmed(descriptor.product);
    if (!model.empty() && !product.empty())
        model += ' ';
    model += product;
    const std::string serial = Trimmed(descriptor.serial);
    std::memcpy(identity, model.data(), model.size() < 40 ? model.size() : 40);
    std::memcpy(identity + 40, serial.data(), serial.size() < 20 ? serial.size() : 20);
}

}  // namespace

bool IdentifyDrive(platform::Drive* handle, uint8_t identity[60])
{
    uint8_t parameters[32];
    if (!SendSmartCommand(handle, parameters, 0xEC, 0, nullptr))
        return false;
    std::memset(identity, 0, 60);
    if (!g_transport.identifyBufferValid) {
        IdentityFromDescriptor(g_transport.lastDescriptor, identity);
        return true;
    }
    const uint8_t* data = g_transport.identifyBuffer + 16;
    for (int i = 0; i < 40; ++i) {
        // The model starts at byte 54 with each pair swapped, so i = 0 reads byte 55 and i = 1
        // reads byte 54. A pair of two blanks ends the text and leaves the rest zero.
        const int pair = 54 + 2 * (i / 2);
        if (data[pair] == ' ' && data[pair + 1] == ' ')
            break;
        identity[i] = data[54 + (i ^ 1)];
    }
    // The serial is copied still swapped; callers put it in order.
    std::memcpy(identity + 40, data + 20, 20);
    return true;
}

// `length` counts the terminating zero: 21 turns 10 pairs into 20 characters and puts the zero at
// index 20, while 20 would lose the last character. Working in a separate buffer lets `src` and
// `dst` be the same.
void SwapAtaString(const char* src, char* dst, int length)
{
    if (src == nullptr || dst == nullptr || length > 60 || length <= 0)
        return;
    char work[60] = {};
    for (int k = 0; k < length / 2; ++k) {
        work[2 * k] = src[2 * k + 1];
        work[2 * k + 1] = src[2 * k];
    }
    work[length - 1] = 0;
    std::memcpy(dst, work, static_cast<size_t>(length));
}

namespace {

// Ends at the first zero byte, turns everything outside printable ASCII into blanks, then trims;
// text of blanks alone gives an empty string.
std::string TrimmedText(const char* text, size_t length)
{
    std::string out(text, strnlen(text, length));
    for (char& c : out) {
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F)
            c = ' ';
    }
    const size_t begin = out.find_first_not_of(' ');
    if (begin == std::string::npos)
        return std::string();
    return out.substr(begin, out.find_last_not_of(' ') - begin + 1);
}

}  // namespace

bool DriveModelAndSerial(platform::Drive* handle, std::string& model, std::string& serial)
{
    model.clear();
    serial.clear();
    uint8_t identity[60] = {};
    if (handle == nullptr || !IdentifyDrive(handle, identity))
        return false;
    model = TrimmedText(reinterpret_cast<const char*>(identity), 40);
    char text[21] = {};
    if (g_transport.identifyBufferValid)
        SwapAtaString(reinterpret_cast<const char*>(identity + 40), text, 21);
    else
        std::memcpy(text, identity + 40, 20);
    serial = TrimmedText(text, 20);
    return true;
}

bool ReadSystemDiskSignature(uint8_t signature[4])
{
    const std::string path = platform::SystemDiskPath();
    if (path.empty())
        return false;
    std::ifstream disk(path, std::ios::binary);
    if (!disk)
        return false;
    char sector[512];
    // Fewer than 512 bytes count as a failure, and `signature` is written only after a full read.
    if (!disk.read(sector, sizeof(sector)))
        return false;
    std::memcpy(signature, sector + 440, 4);
    return true;
}
