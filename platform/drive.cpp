/*
 * Keeps the installed drive backend and hands out its drives as raw handles. OpenPhysicalDrive
 * turns a recorded path into a number, asks the current provider for that drive, wraps it when an
 * access check is installed and files the number under the handle's address. CloseDrive removes
 * that entry and deletes the object, so every handle has to end there. Results go to a per-thread
 * error and to counters shared by all threads. The DiskUse methods turn what a backend found into
 * a yes or no, the writers over one sector, and a text.
 */
#include "platform/drive.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace platform {
namespace {

std::mutex g_lock;
std::shared_ptr<DriveProvider> g_provider;
// Per thread, so a failure elsewhere does not hide this thread's reason; a successful open sets it
// back to None.
thread_local OpenError t_lastError = OpenError::None;

constexpr char kPrefix[] = "\\\\.\\PhysicalDrive";

std::atomic<DriveAccessCheck> g_check{nullptr};
std::atomic<uint32_t> g_opened{0};
std::atomic<uint32_t> g_denied{0};
// The number each open handle was opened by (OpenPhysicalDrive to CloseDrive).
std::mutex g_numbersLock;
// Guards g_deniedNames only; g_numbers, declared after it, belongs to g_numbersLock.
std::mutex g_deniedLock;
std::vector<std::string> g_deniedNames;
std::unordered_map<const Drive*, int> g_numbers;

void Check(const char* operation, int number)
{
    // Loaded once, so a check removed by another thread between the test and the call cannot lead
    // to a call through null.
    if (const DriveAccessCheck check = g_check.load())
        check(operation, number);
}

// A drive whose every transfer passes the installed check first.
class CheckedDrive final : public Drive {
public:
    CheckedDrive(std::unique_ptr<Drive> inner, int number) : inner_(std::move(inner)), number_(number) {}
    // Questions about the disk's use are passed on without a check.
    DiskUse SystemUse() const override { return inner_->SystemUse(); }
    DiskUse SystemUseAfterWrites() const override { return inner_->SystemUseAfterWrites(); }
    int64_t ReadAt(int64_t offset, void* buffer, uint32_t length) override
    {
        Check("read", number_);
        return inner_->ReadAt(offset, buffer, length);
    }
    int64_t WriteAt(int64_t offset, const void* buffer, uint32_t length) override
    {
        Check("write", number_);
        return inner_->WriteAt(offset, buffer, length);
    }
    bool AtaIdentify(uint8_t data[512]) override
    {
        Check("identify", number_);
        return inner_->AtaIdentify(data);
    }
    bool QueryStorageDescriptor(StorageDescriptor& out) override
    {
        Check("descriptor", number_);
        return inner_->QueryStorageDescriptor(out);
    }
    bool Flush() override
    {
        Check("flush", number_);
        return inner_->Flush();
    }
    bool WriteRefused() const override { return inner_->WriteRefused(); }

private:
    std::unique_ptr<Drive> inner_;
    int number_;
};

std::atomic<uint64_t> g_lookRequests{0};

}  // namespace

void LookAgainAtDiskUse() { ++g_lookRequests; }

uint64_t DiskUseLookRequests() { return g_lookRequests.load(); }

bool DiskUse::Held() const
{
    // wholeDisk is left out because it tells where a use lies, not that there is one. Writers do
    // not count either.
    return mounted || raidMember || lvm || deviceMapper || loop || otherHolder || swap || busy;
}

std::vector<DiskWriter> DiskUse::WritersOver(uint64_t lba) const
{
    std::vector<DiskWriter> over;
    for (const DiskWriter& w : writers) {
        // Compares the distance from the start, as start + count could overflow; the first test
        // keeps the subtraction from wrapping. With start 2048 and count 100, sector 2147 is
        // inside (99 < 100) and 2148 is not.
        if (w.wholeDisk || (lba >= w.partition.start && lba - w.partition.start < w.partition.count))
            over.push_back(w);
    }
    return over;
}

std::string DiskUse::Describe() const
{
    std::string text;
    auto add = [&text](bool applies, const char* what) {
        if (!applies)
            return;
        if (!text.empty())
            text += " / ";
        text += what;
    };
    add(mounted, "mounted");
    add(raidMember, "RAID member");
    add(lvm, "LVM");
    add(deviceMapper, "device mapper");
    add(loop, "loop device");
    add(otherHolder, "held by another block device");
    add(swap, "swap");
    // Must stay last: it applies only when nothing before it was added. A disk that is mounted and
    // used as swap reads "mounted / swap".
    add(busy && text.empty(), "opened exclusively by another program");
    return text;
}

void SetDriveAccessCheck(DriveAccessCheck check) { g_check.store(check); }

const char* ToString(OpenError error)
{
    switch (error) {
    case OpenError::None: return "no error";
    case OpenError::NoSuchDrive: return "no such drive";
    case OpenError::AccessDenied: return "access denied (run as root or as a member of the \"disk\" group)";
    case OpenError::UnsupportedDrive: return "unsupported drive (logical block size is not 512 bytes)";
    case OpenError::IoError: return "input/output error";
    case OpenError::InUse: return "another program holds the disk";
    }
    // Reached only by a value outside the enumeration.
    return "unknown error";
}

void SetDriveProvider(std::shared_ptr<DriveProvider> provider)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_provider = std::move(provider);
}

std::shared_ptr<DriveProvider> CurrentDriveProvider()
{
    std::lock_guard<std::mutex> guard(g_lock);
    // A shared copy, so a caller can finish with this backend while another is being installed.
    return g_provider;
}

int ParsePhysicalDrivePath(const char* path)
{
    if (path == nullptr)
        return -1;
    const size_t prefixLength = sizeof(kPrefix) - 1;
    if (std::strncmp(path, kPrefix, prefixLength) != 0)
        return -1;
    const char* digits = path + prefixLength;
    const size_t count = std::strlen(digits);
    // At most two digits, so the number cannot overflow below.
    if (count == 0 || count > 2)
        return -1;
    int number = 0;
    for (size_t i = 0; i < count; ++i) {
        if (digits[i] < '0' || digits[i] > '9')
            return -1;
        number = number * 10 + (digits[i] - '0');
    }
    // Each drive has one spelling: "7" is accepted and "07" is not. "15" gives 1 * 10 + 5 = 15,
    // while "16" fails the range test.
    if (count == 2 && digits[0] == '0')
        return -1;
    return number < kMaxPhysicalDrives ? number : -1;
}

void FormatPhysicalDrivePath(int number, char out[128])
{
    // Clears the whole field, so no old bytes remain after the terminator.
    std::memset(out, 0, 128);
    std::snprintf(out, 128, "%s%d", kPrefix, number);
}

std::string DriveSystemName(int number)
{
    if (number < 0 || number >= kMaxPhysicalDrives)
        return std::string();
    const std::shared_ptr<DriveProvider> provider = CurrentDriveProvider();
    return provider ? provider->DriveName(number) : std::string();
}

Drive* OpenPhysicalDrive(const char* path)
{
    const int number = ParsePhysicalDrivePath(path);
    if (number < 0) {
        t_lastError = OpenError::NoSuchDrive;
        return nullptr;
    }
    std::shared_ptr<DriveProvider> provider = CurrentDriveProvider();
    if (!provider) {
        t_lastError = OpenError::NoSuchDrive;
        return nullptr;
    }
    Check("open", number);
    OpenError error = OpenError::None;
    std::unique_ptr<Drive> drive = provider->Open(number, error);
    // A backend that returns no drive and gives no reason is recorded as IoError, so a null handle
    // never goes with None.
    t_lastError = drive ? OpenError::None : (error == OpenError::None ? OpenError::IoError : error);
    if (drive) {
        ++g_opened;
    } else if (t_lastError == OpenError::AccessDenied) {
        // Counts every refusal, while the name is listed once: two refused opens of one drive add
        // 2 here and one name.
        ++g_denied;
        std::string name = provider->DriveName(number);
        if (name.empty())
            name = "drive " + std::to_string(number);
        std::lock_guard<std::mutex> guard(g_deniedLock);
        if (std::find(g_deniedNames.begin(), g_deniedNames.end(), name) == g_deniedNames.end())
            g_deniedNames.push_back(std::move(name));
    }
    // Decided at open time: a handle opened without a check stays unwrapped when one is installed
    // later. A wrapped handle follows whatever check is current, or none.
    if (drive && g_check.load() != nullptr)
        drive = std::make_unique<CheckedDrive>(std::move(drive), number);
    if (drive) {
        std::lock_guard<std::mutex> guard(g_numbersLock);
        // Done after wrapping, because the caller gets the wrapper's address and looks it up by
        // that.
        g_numbers[drive.get()] = number;
    }
    return drive.release();
}

void CloseDrive(Drive* drive)
{
    if (drive != nullptr) {
        std::lock_guard<std::mutex> guard(g_numbersLock);
        // Erased before the delete: once the memory is free, another thread's open may get the
        // same address, and a later erase would remove its entry.
        g_numbers.erase(drive);
    }
    delete drive;
}

int PhysicalDriveNumber(const Drive* drive)
{
    std::lock_guard<std::mutex> guard(g_numbersLock);
    // Compares the address only and never follows the pointer.
    const auto found = g_numbers.find(drive);
    return found == g_numbers.end() ? -1 : found->second;
}

OpenError LastOpenError() { return t_lastError; }

DriveOpenCounts OpenCountsSinceReset()
{
    DriveOpenCounts counts;
    // The counters and the names are read one after another, so an open on another thread may fall
    // between them.
    counts.opened = g_opened.load();
    counts.denied = g_denied.load();
    std::lock_guard<std::mutex> guard(g_deniedLock);
    counts.deniedNames = g_deniedNames;
    return counts;
}

void ResetOpenCounts()
{
    // The per-thread last error is not touched.
    g_opened = 0;
    g_denied = 0;
    std::lock_guard<std::mutex> guard(g_deniedLock);
    g_deniedNames.clear();
}

}  // namespace platform
