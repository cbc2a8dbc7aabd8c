// A platform drive over an image file, for tests that make partition tables with the real tools.
#pragma once

#include <memory>
#include <string>

#include "platform/drive.h"

namespace testsupport {

class FileDrive final : public platform::Drive {
public:
    // Opens `path` for reading and writing; ok() tells whether that worked.
    explicit FileDrive(const std::string& path);
    ~FileDrive() override;
    FileDrive(const FileDrive&) = delete;
    FileDrive& operator=(const FileDrive&) = delete;

    [[nodiscard]] bool ok() const { return fd_ >= 0; }
    int64_t ReadAt(int64_t offset, void* buffer, uint32_t length) override;
    int64_t WriteAt(int64_t offset, const void* buffer, uint32_t length) override;
    // No IDENTIFY unless set; the descriptor answers when set.
    bool AtaIdentify(uint8_t data[512]) override;
    bool QueryStorageDescriptor(platform::StorageDescriptor& out) override;

    void SetIdentify(const uint8_t data[512]);
    void SetDescriptor(const platform::StorageDescriptor& descriptor);
    [[nodiscard]] int writes() const { return writes_; }

private:
    int fd_ = -1;
    bool hasIdentify_ = false;
    uint8_t identify_[512] = {};
    bool hasDescriptor_ = false;
    platform::StorageDescriptor descriptor_;
    int writes_ = 0;
};

// A private temporary folder, removed with everything in it when the object goes.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    [[nodiscard]] const std::string& path() const { return path_; }
    [[nodiscard]] std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Creates (or truncates) an image file of `bytes` zero bytes.
[[nodiscard]] bool MakeImage(const std::string& path, uint64_t bytes);
// Runs a shell command line; true when it exits with 0. Output goes to `output` when given.
bool RunCommand(const std::string& command, std::string* output = nullptr);
// The same, with its exit status (-1 when it did not exit on its own).
int CommandStatus(const std::string& command, std::string* output = nullptr);
// Whether a program is on PATH (or in /sbin, /usr/sbin).
[[nodiscard]] bool HaveProgram(const std::string& name);

}  // namespace testsupport
