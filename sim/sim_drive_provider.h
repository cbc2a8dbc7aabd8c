// The simulated drive backend: platform drives served by an in-process emulator.
#pragma once

#include <memory>
#include <string>

#include "platform/drive.h"
#include "sim/emulator.h"

namespace sim {

class SimDriveProvider final : public platform::DriveProvider {
public:
    explicit SimDriveProvider(std::shared_ptr<Emulator> emulator) : emulator_(std::move(emulator)) {}
    [[nodiscard]] std::unique_ptr<platform::Drive> Open(int number, platform::OpenError& error) override;
    // "emulated drive N": the emulator's host drive slot, as krcsim show numbers it (no node of
    // the machine's own, which a user could take for one of their disks).
    [[nodiscard]] std::string DriveName(int number) const override;
    [[nodiscard]] const std::shared_ptr<Emulator>& emulator() const { return emulator_; }

private:
    std::shared_ptr<Emulator> emulator_;
};

// The folder of the mailbox journal inside an emulator's state folder.
inline constexpr const char* kMailboxJournalFolderName = "mailbox-journal";

// Installs an emulator as the drive backend (platform::SetDriveProvider), and the mailbox journal
// that goes with its disks: the folder kMailboxJournalFolderName of its state folder, or one in
// memory for an emulator without a state folder.
void InstallEmulator(std::shared_ptr<Emulator> emulator);

// An emulator on a state folder: loads the state there, or starts from DefaultDemoScenario()
// and saves it when the folder holds none yet. nullptr (and a reason) when the folder is unusable.
[[nodiscard]] std::shared_ptr<Emulator> EmulatorFromStateFolder(const std::string& folder, std::string* error);

inline constexpr const char* kSimStateEnvironmentVariable = "QUILLON_SIM_STATE";

// When QUILLON_SIM_STATE names a folder: makes the emulator on it, installs it as the drive
// backend and returns it, its I/O log off. Otherwise (or on failure, with a reason) nullptr and
// nothing installed.
std::shared_ptr<Emulator> InstallFromEnvironment(std::string* error = nullptr);

}  // namespace sim
