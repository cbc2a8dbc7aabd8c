// The controller emulator: the firmware on the other end of the mailbox channel, and the disks
// the PC sees. Thread-safe (one mutex): a GUI and its monitor thread may share one instance.
//
// Per host drive it keeps a sparse sector store and a channel. The knock sequence (modes 2, 3,
// 0, 1) opens the channel; while it is open, a write to the mailbox sector that is a request
// (valid signature and CRC after descrambling) is carried out by the handler of its command and
// the scrambled answer is what the next read of the sector returns. Every other write is stored
// as ordinary data. A request identical to the last one (same tag, a retry) is answered from
// the stored answer without being carried out again. The mailbox sector is computed from the
// drive's partition table as the host computes it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/disk_lock.h"
#include "platform/drive.h"
#include "sim/handlers.h"
#include "sim/scenario.h"
#include "sim/sector_store.h"

namespace sim {

// The lock files of the host drives in a state folder: "drive-lock-<n>".
inline constexpr const char* kDriveLockFilePrefix = "drive-lock-";

enum class IoKind : uint8_t {
    DataRead,     // read of stored data
    AnswerRead,   // read of the mailbox sector that returned an answer
    DataWrite,    // stored as ordinary data
    Request,      // a request carried out (or answered again)
    Knock,        // a knock sector
};

struct IoRecord {
    int drive = 0;
    bool write = false;
    int64_t offset = 0;
    uint32_t length = 0;
    bool ok = false;
    IoKind kind = IoKind::DataRead;
    uint8_t commandClass = 0;  // for requests
    uint8_t commandSub = 0;
    uint32_t tag = 0;
    uint8_t status = 0;
};

class Emulator {
public:
    Emulator();
    explicit Emulator(Scenario scenario);
    ~Emulator();
    Emulator(const Emulator&) = delete;
    Emulator& operator=(const Emulator&) = delete;

    // ---- Scenario --------------------------------------------------------------------------
    // Replaces the scenario; sector stores of drives that are absent now are dropped, channels
    // are kept. Sectors 0 to 2 of drives never written get their partition layout.
    void SetScenario(Scenario scenario);
    [[nodiscard]] Scenario GetScenario() const;
    // Runs `change` on the scenario under the mutex (and saves the state when a folder is
    // attached).
    void ModifyScenario(const std::function<void(Scenario&)>& change);

    // ---- Host side (the simulated drive backend calls these) -----------------------------
    [[nodiscard]] bool OpenDrive(int drive, platform::OpenError& error);
    [[nodiscard]] int64_t Read(int drive, int64_t offset, void* buffer, uint32_t length);
    [[nodiscard]] int64_t Write(int drive, int64_t offset, const void* buffer, uint32_t length);
    [[nodiscard]] bool Identify(int drive, uint8_t data[512]);
    [[nodiscard]] bool Descriptor(int drive, platform::StorageDescriptor& out);
    // A cache flush of the drive (its sectors are kept in memory, so it only counts).
    [[nodiscard]] bool Flush(int drive);
    // What the simulated running system holds the drive for (the scenario's systemUse).
    [[nodiscard]] platform::DiskUse SystemUse(int drive);
    // The drives' locks: the table of this process, and one try across processes (with a state
    // folder a flock on its lock file kDriveLockFilePrefix<drive>; without one, nothing to take).
    [[nodiscard]] platform::DiskLockTable& DriveLocks();
    [[nodiscard]] std::unique_ptr<platform::DiskLockHold> TryLockDrive(int drive, bool& retry);

    // ---- Faults and channel ----------------------------------------------------------------
    void SetFaults(int drive, const DriveFaults& faults);
    [[nodiscard]] DriveFaults Faults(int drive) const;
    void ClearFaults();
    void LoseChannel(int drive);            // closed until knocked open again
    void OpenChannel(int drive);            // as if the knock sequence had been seen
    [[nodiscard]] bool ChannelOpen(int drive) const;
    [[nodiscard]] int32_t MailboxLba(int drive) const;

    // ---- Observation -----------------------------------------------------------------------
    void SetIoLogEnabled(bool enabled);
    // The most recent host I/O (at least the last 65536 records).
    [[nodiscard]] std::vector<IoRecord> IoLog() const;
    void ClearIoLog();
    // Requests refused for a wrong fixed byte (reserved byte, trailer word, argument bytes, the
    // fixed bytes of a block), one line each naming the drive, the command and the byte; cleared
    // with the I/O log.
    [[nodiscard]] std::vector<std::string> MalformedRequests() const;
    // Host writes that reached sectors 0 to 9 of a drive (the transport must never make one).
    [[nodiscard]] uint64_t LowSectorWrites(int drive) const;
    // Cache flushes the host sent to a drive.
    [[nodiscard]] uint64_t Flushes(int drive) const;
    // Commands carried out (retries answered from the stored answer not counted).
    [[nodiscard]] uint64_t CommandsExecuted() const;
    // Direct sector access for tests and tools; not logged, no channel.
    [[nodiscard]] std::array<uint8_t, 512> PeekSector(int drive, uint64_t lba) const;
    void PokeSector(int drive, uint64_t lba, const uint8_t data[512]);
    [[nodiscard]] size_t StoredSectorCount(int drive) const;

    // ---- Handlers --------------------------------------------------------------------------
    // Every theme is registered at construction; tests may add or replace handlers.
    void RegisterHandler(uint8_t commandClass, uint8_t commandSub, CommandHandler handler);
    void AddTicker(Ticker ticker);

    // ---- State folder ----------------------------------------------------------------------
    // Attaches a folder: loads it when it holds a state, else saves the current scenario there.
    // From then on every persistent change is saved, and a change made by another process
    // (a new generation number) is picked up before the next host operation.
    [[nodiscard]] bool AttachStateFolder(const std::string& folder, std::string* error);
    [[nodiscard]] bool SaveState(std::string* error);
    // Reloads when the folder's generation changed since the last load or save; true when it did.
    bool ReloadIfChanged();
    [[nodiscard]] std::string StateFolder() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace sim
