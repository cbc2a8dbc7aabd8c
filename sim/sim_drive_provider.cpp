#include "sim/sim_drive_provider.h"

#include <cstdlib>

#include "sim/operations.h"
#include "transport/mailbox_journal.h"

namespace sim {
namespace {

// A handle on the disk its drive number named when it was opened: like a handle of the host, it
// stays with that disk when the numbers move on (another disk coming or going), and fails once
// the disk is gone.
class SimDrive final : public platform::Drive {
public:
    SimDrive(std::shared_ptr<Emulator> emulator, int number, uint64_t disk,
             std::shared_ptr<platform::DiskLockHold> lock, const platform::DiskUse& use)
        : emulator_(std::move(emulator)), number_(number), disk_(disk), lock_(std::move(lock)), use_(use)
    {
    }
    platform::DiskUse SystemUse() const override { return use_; }
    int64_t ReadAt(int64_t offset, void* buffer, uint32_t length) override
    {
        const int d = Current();
        return d < 0 ? -1 : emulator_->Read(d, offset, buffer, length);
    }
    int64_t WriteAt(int64_t offset, const void* buffer, uint32_t length) override
    {
        const int d = Current();
        return d < 0 ? -1 : emulator_->Write(d, offset, buffer, length);
    }
    bool AtaIdentify(uint8_t data[512]) override
    {
        const int d = Current();
        return d >= 0 && emulator_->Identify(d, data);
    }
    bool QueryStorageDescriptor(platform::StorageDescriptor& out) override
    {
        const int d = Current();
        return d >= 0 && emulator_->Descriptor(d, out);
    }
    bool Flush() override { return emulator_->Flush(number_); }

private:
    int Current()
    {
        const int d = emulator_->DriveOfDisk(disk_, number_);
        if (d >= 0)
            number_ = d;
        return d;
    }

    std::shared_ptr<Emulator> emulator_;
    int number_;
    uint64_t disk_;
    std::shared_ptr<platform::DiskLockHold> lock_;  // the drive's lock, for as long as the handle lives
    platform::DiskUse use_;
};

}  // namespace

std::unique_ptr<platform::Drive> SimDriveProvider::Open(int number, platform::OpenError& error)
{
    if (!emulator_ || !emulator_->OpenDrive(number, error)) {
        if (!emulator_)
            error = platform::OpenError::NoSuchDrive;
        return nullptr;
    }
    Emulator& emulator = *emulator_;
    std::shared_ptr<platform::DiskLockHold> lock = emulator.DriveLocks().Take(
        "drive-" + std::to_string(number),
        [&emulator, number](bool& retry) { return emulator.TryLockDrive(number, retry); }, platform::kDiskLockWaitMs);
    if (!lock) {
        error = platform::OpenError::InUse;
        return nullptr;
    }
    return std::make_unique<SimDrive>(emulator_, number, emulator.DiskAt(number), std::move(lock),
                                      emulator.SystemUse(number));
}

std::string SimDriveProvider::DriveName(int number) const
{
    return number >= 0 && number < kHostDriveSlots ? "emulated drive " + std::to_string(number) : std::string();
}

void InstallEmulator(std::shared_ptr<Emulator> emulator)
{
    // The journal of kept mailbox sectors lives as long as the emulator's disks: in its state
    // folder, or in memory with an emulator that has none.
    const std::string folder = emulator ? emulator->StateFolder() : std::string();
    SetMailboxJournalFiles(folder.empty() ? MakeMemoryJournalFiles()
                                          : MakeFolderJournalFiles(folder + "/" + kMailboxJournalFolderName));
    platform::SetDriveProvider(std::make_shared<SimDriveProvider>(std::move(emulator)));
    InstallRescanHook();
}

std::shared_ptr<Emulator> EmulatorFromStateFolder(const std::string& folder, std::string* error)
{
    auto emulator = std::make_shared<Emulator>(DefaultDemoScenario());
    if (!emulator->AttachStateFolder(folder, error))
        return nullptr;
    return emulator;
}

std::shared_ptr<Emulator> InstallFromEnvironment(std::string* error)
{
    const char* folder = std::getenv(kSimStateEnvironmentVariable);
    if (folder == nullptr || folder[0] == '\0')
        return nullptr;
    std::shared_ptr<Emulator> emulator = EmulatorFromStateFolder(folder, error);
    if (emulator) {
        // The I/O log is the tests' (which read it); a manager running on the emulator for days
        // would keep thousands of records for every rescan up to the log's bound, read by no one.
        emulator->SetIoLogEnabled(false);
        InstallEmulator(emulator);
    }
    return emulator;
}

}  // namespace sim
