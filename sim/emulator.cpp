#include "sim/emulator.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/clock.h"
#include "sim/disk_layout.h"
#include "sim/file_util.h"
#include "sim/scenario_json.h"
#include "sim/request_checks.h"
#include "sim/wire_layout.h"
#include "transport/codec.h"
#include "transport/protocol_constants.h"

namespace sim {

bool DriveFaults::operator==(const DriveFaults& o) const
{
    return doesNotOpen == o.doesNotOpen && openError == o.openError && failReads == o.failReads
        && failWrites == o.failWrites && faultOffset == o.faultOffset && noAnswer == o.noAnswer
        && answerAfterReads == o.answerAfterReads && wrongTag == o.wrongTag && status == o.status
        && statusClass == o.statusClass && statusSub == o.statusSub && idNotConfirmed == o.idNotConfirmed
        && identifyFails == o.identifyFails && descriptorFails == o.descriptorFails && loseChannel == o.loseChannel;
}

namespace {

using Sector = std::array<uint8_t, 512>;

struct Channel {
    bool open = false;
    size_t knockStep = 0;
    bool answerPending = false;   // the next reads of the mailbox sector return `answer`
    int readsBeforeAnswer = 0;    // reads that still return the request as written
    Sector written{};             // the request as written (what the sector shows before the answer)
    Sector answer{};              // scrambled answer
    bool hasLast = false;         // the last request carried out and its answer, for retries
    Sector lastRequest{};
    Sector lastAnswer{};
};

// What tells us that another process replaced the state: the generation number and the
// identity of scenario.json (every atomic replace makes a new file).
struct FolderStamp {
    uint64_t generation = 0;
    uint64_t inode = 0;
    int64_t size = -1;
    int64_t mtimeNs = 0;
    bool operator==(const FolderStamp& o) const
    {
        return generation == o.generation && inode == o.inode && size == o.size && mtimeNs == o.mtimeNs;
    }
};

struct DriveRuntime {
    SectorStore store;
    Channel channel;
    DriveFaults faults;
    uint64_t lowSectorWrites = 0;
    uint64_t flushes = 0;  // cache flushes the host sent
    int32_t mailboxLba = -1;      // -1: not computed yet
    bool storeDirty = false;      // the store differs from its sector file
    // What the store was last laid out for: a change of any of these lays it out again.
    bool laidOut = false;
    HostDriveKind laidOutKind = HostDriveKind::Absent;
    int laidOutController = -1;
    int laidOutIndex = -1;
    PartitionKind laidOutPartition = PartitionKind::Blank;
    uint32_t laidOutFirstLba = 0;
    uint64_t laidOutSectors = 0;
};

bool Consume(int& counter)
{
    if (counter == 0)
        return false;
    if (counter > 0)
        --counter;
    return true;
}

// True when an access of length bytes at offset is refused: outside a drive of size bytes, or a queued
// fault for this offset (a fault that applies is counted down even when the access is out of range too).
bool AccessRefused(int64_t faultOffset, int& failures, int64_t offset, uint32_t length, uint64_t size)
{
    const bool faultHere = faultOffset < 0 || faultOffset == offset;
    return (faultHere && Consume(failures)) || offset < 0 || static_cast<uint64_t>(offset) + length > size;
}

// Calls piece(lba, within, done, count) for each part of [offset, offset + length) that lies in one sector:
// count bytes at byte within of sector lba, done bytes of the access before it.
template <typename Piece>
void ForEachSectorPiece(int64_t offset, uint32_t length, Piece piece)
{
    uint64_t position = static_cast<uint64_t>(offset);
    uint32_t done = 0;
    while (done < length) {
        const uint64_t lba = position / 512;
        const uint32_t within = static_cast<uint32_t>(position % 512);
        const uint32_t count = std::min<uint32_t>(512 - within, length - done);
        piece(lba, within, done, count);
        done += count;
        position += count;
    }
}

constexpr const char* kScenarioFile = "scenario.json";
constexpr const char* kGenerationFile = "generation";
// Sector writes are saved at most this often (the scenario at every change).
constexpr uint64_t kStoreFlushIntervalMs = 1000;

std::string DriveFileName(int drive)
{
    char name[32];
    std::snprintf(name, sizeof(name), "drive-%02d.sectors", drive);
    return name;
}

}  // namespace

struct Emulator::Impl {
    mutable std::recursive_mutex mutex;
    platform::DiskLockTable driveLocks;
    Scenario scenario;
    std::array<DriveRuntime, kHostDriveSlots> drives;
    std::vector<nlohmann::json> runtime;
    std::vector<uint8_t> answerCounters;
    HandlerTable handlers;
    bool logEnabled = true;
    std::vector<IoRecord> log;
    std::vector<std::string> malformed;  // refused requests, most recent last
    uint64_t executed = 0;
    std::string folder;
    uint64_t generation = 0;
    FolderStamp stamp;            // the folder as last loaded or written by us
    uint64_t reloads = 0;
    bool dirty = false;           // the scenario may differ from the saved one
    std::string savedScenario;    // scenario.json as we last wrote or loaded it
    bool storesFlushed = false;   // sector files written at least once, last at storesFlushedMs
    uint64_t storesFlushedMs = 0;
    // The folder's lock, held through each host operation and change (turns nest), so that what
    // the operation saves is the folder's state as reloaded at its start with the operation's own
    // change on top: a change another process made meanwhile is never written over.
    StateFolderLock folderLock;
    int folderTurns = 0;

    FolderStamp CurrentStamp() const
    {
        FolderStamp now;
        now.generation = ReadGeneration();
        struct stat info {};
        if (::stat((folder + "/" + kScenarioFile).c_str(), &info) == 0) {
            now.inode = static_cast<uint64_t>(info.st_ino);
            now.size = static_cast<int64_t>(info.st_size);
            now.mtimeNs = static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
        }
        return now;
    }

    void SetDriveFaults(int d, const DriveFaults& faults)
    {
        DriveRuntime& drive = drives[static_cast<size_t>(d)];
        drive.faults = faults;
        if (faults.loseChannel) {
            drive.channel = Channel{};
            drive.faults.loseChannel = false;
        }
    }

    void Apply(Scenario next)
    {
        // Faults named by the state take effect when they differ from the ones it named before.
        for (int d = 0; d < kHostDriveSlots; ++d) {
            const auto& before = scenario.drives[static_cast<size_t>(d)].faults;
            const auto& after = next.drives[static_cast<size_t>(d)].faults;
            if (after && (!before || *before != *after))
                SetDriveFaults(d, *after);
        }
        scenario = std::move(next);
        RefreshDrives(true);
    }

    // Lays out the sectors 0 to 2 of every drive whose kind, target, size or partition layout
    // changed (all of them with `force`), and drops the data of drives that went away. Called
    // after anything that may have changed the drive set: a new scenario, a handler or a ticker.
    void RefreshDrives(bool force)
    {
        runtime.resize(scenario.controllers.size(), nlohmann::json::object());
        answerCounters.resize(scenario.controllers.size(), 0);
        for (int d = 0; d < kHostDriveSlots; ++d) {
            DriveRuntime& drive = drives[static_cast<size_t>(d)];
            const HostDrive& host = scenario.drives[static_cast<size_t>(d)];
            const uint64_t sectors = HostDriveSectors(scenario, d);
            const bool same = drive.laidOut && drive.laidOutKind == host.kind
                && drive.laidOutController == host.controller && drive.laidOutIndex == host.index
                && drive.laidOutPartition == host.partition.kind && drive.laidOutFirstLba == host.partition.firstLba
                && drive.laidOutSectors == sectors;
            if (same && !force)
                continue;
            if (host.kind == HostDriveKind::Absent) {
                if (drive.store.SectorCount() != 0)
                    drive.storeDirty = true;
                drive.store.Clear();
                drive.channel = Channel{};
            } else {
                WritePartitionLayout(host.partition, sectors, static_cast<uint32_t>(d), drive.store);
            }
            drive.mailboxLba = -1;
            drive.laidOut = true;
            drive.laidOutKind = host.kind;
            drive.laidOutController = host.controller;
            drive.laidOutIndex = host.index;
            drive.laidOutPartition = host.partition.kind;
            drive.laidOutFirstLba = host.partition.firstLba;
            drive.laidOutSectors = sectors;
        }
    }

    bool IsControllerDrive(int d) const
    {
        const HostDrive& host = scenario.drives[static_cast<size_t>(d)];
        return (host.kind == HostDriveKind::ControllerVolume || host.kind == HostDriveKind::ControllerDisk)
            && host.controller >= 0 && static_cast<size_t>(host.controller) < scenario.controllers.size();
    }

    int32_t Mailbox(int d)
    {
        DriveRuntime& drive = drives[static_cast<size_t>(d)];
        if (drive.mailboxLba < 0) {
            drive.mailboxLba = wire::MailboxSectorOf(drive.store);
        }
        return drive.mailboxLba;
    }

    // A refused request: kept for Malformed() and told on stderr, so that a failing test shows it.
    void LogMalformed(int d, const protocol::RequestView& view, const std::string& reason)
    {
        const std::string line = "drive " + std::to_string(d) + ", command (" + std::to_string(view.commandClass) + ","
            + std::to_string(view.commandSub) + "): " + reason;
        std::fprintf(stderr, "emulator: malformed request on %s\n", line.c_str());
        if (malformed.size() >= kLogLimit)
            malformed.erase(malformed.begin());
        malformed.push_back(line);
    }

    // The log keeps the most recent records only (a demo may run for days).
    static constexpr size_t kLogLimit = 1 << 16;
    void Log(const IoRecord& record)
    {
        if (!logEnabled)
            return;
        if (log.size() >= 2 * kLogLimit)
            log.erase(log.begin(), log.begin() + static_cast<std::ptrdiff_t>(kLogLimit));
        log.push_back(record);
    }

    void Tick()
    {
        const auto& tickers = handlers.Tickers();
        if (tickers.empty())
            return;
        TickContext ctx{scenario, platform::MonotonicMs(), runtime};
        for (const Ticker& ticker : tickers)
            ticker(ctx);
        if (ctx.changed) {
            dirty = true;
            RefreshDrives(false);
        }
    }

    void Knock(int d, int mode)
    {
        Channel& channel = drives[static_cast<size_t>(d)].channel;
        channel.answerPending = false;
        if (static_cast<uint8_t>(mode) == protocol::kKnockSequence[channel.knockStep]) {
            if (++channel.knockStep == protocol::kKnockSequence.size()) {
                channel.open = true;
                channel.knockStep = 0;
                channel.hasLast = false;
            }
        } else {
            channel.knockStep = static_cast<uint8_t>(mode) == protocol::kKnockSequence[0] ? 1 : 0;
        }
    }

    // Carries out one request and leaves its scrambled answer in `out`.
    void Execute(int d, const uint8_t plain[512], const protocol::RequestView& view, uint8_t out[512], IoRecord& rec)
    {
        DriveRuntime& drive = drives[static_cast<size_t>(d)];
        const HostDrive& host = scenario.drives[static_cast<size_t>(d)];
        const size_t c = static_cast<size_t>(host.controller);
        Controller& controller = scenario.controllers[c];
        alignas(4) uint8_t answer[512] = {};
        answer[0] = ++answerCounters[c];
        protocol::StoreLe32(answer + 4, drive.faults.wrongTag ? view.tag + 1 : view.tag);
        answer[9] = view.commandClass;
        answer[10] = view.commandSub;

        CommandContext ctx{scenario, controller, host.controller, d, view.commandClass, view.commandSub,
                           plain, answer, platform::MonotonicMs(), runtime[c]};
        const DriveFaults& faults = drive.faults;
        const bool statusFault = faults.status != 0
            && (faults.statusClass == 0
                || (faults.statusClass == view.commandClass && faults.statusSub == view.commandSub));
        if (statusFault) {
            ctx.status = faults.status;
        } else if (const std::string reason = MalformedRequest(plain); !reason.empty()) {
            ctx.status = kStatusMalformedRequest;
            LogMalformed(d, view, reason);
        } else if (view.commandClass == 1 && view.commandSub == 2 && faults.idNotConfirmed) {
            protocol::StoreLe16(answer + 506, 0);
        } else if (const CommandHandler* handler = handlers.Find(view.commandClass, view.commandSub)) {
            (*handler)(ctx);
        } else {
            ctx.status = protocol::kStatusUnknownCommand;
        }
        answer[11] = ctx.status;
        protocol::StoreLe32(answer + protocol::kCrcOffset, protocol::WordsCrc(answer, protocol::kCrcWordCount));
        protocol::Scramble(answer, out, 512);
        if (ctx.changed) {
            dirty = true;
            RefreshDrives(false);
        }
        ++executed;
        rec.status = ctx.status;
    }

    // True when the write was taken by the firmware (knock or request) instead of stored.
    bool Intercept(int d, int64_t offset, const uint8_t* data, uint32_t length, IoRecord& rec)
    {
        if (length != 512 || !IsControllerDrive(d) || offset != static_cast<int64_t>(Mailbox(d)) * 512)
            return false;
        DriveRuntime& drive = drives[static_cast<size_t>(d)];
        Channel& channel = drive.channel;
        const int mode = protocol::ParseKnock(data);
        if (mode >= 0) {
            Knock(d, mode);
            rec.kind = IoKind::Knock;
            return true;
        }
        if (!channel.open || drive.faults.noAnswer)
            return false;
        alignas(4) uint8_t plain[512];
        protocol::RequestView view;
        if (!protocol::ParseRequest(data, plain, protocol::kCommandSignature, &view))
            return false;
        rec.kind = IoKind::Request;
        rec.commandClass = view.commandClass;
        rec.commandSub = view.commandSub;
        rec.tag = view.tag;
        std::memcpy(channel.written.data(), data, 512);
        if (channel.hasLast && std::memcmp(channel.lastRequest.data(), data, 512) == 0) {
            // A retry: the firmware is still on (or done with) this request; its countdown goes on.
            channel.answer = channel.lastAnswer;
        } else {
            Execute(d, plain, view, channel.answer.data(), rec);
            std::memcpy(channel.lastRequest.data(), data, 512);
            channel.lastAnswer = channel.answer;
            channel.hasLast = true;
            channel.readsBeforeAnswer = drive.faults.answerAfterReads;
        }
        channel.answerPending = true;
        return true;
    }

    // Writes the sector files of the stores that changed since they were written, and removes
    // those of absent drives. `wrote` is set when a file changed.
    bool FlushStoresLocked(bool& wrote, std::string* error)
    {
        for (int d = 0; d < kHostDriveSlots; ++d) {
            DriveRuntime& drive = drives[static_cast<size_t>(d)];
            const std::string path = folder + "/" + DriveFileName(d);
            if (scenario.drives[static_cast<size_t>(d)].kind == HostDriveKind::Absent) {
                std::error_code ignored;
                wrote = std::filesystem::remove(path, ignored) || wrote;
                drive.storeDirty = false;
                continue;
            }
            if (!drive.storeDirty)
                continue;
            if (!drive.store.Save(path, error))
                return false;
            drive.storeDirty = false;
            wrote = true;
        }
        return true;
    }

    // The clock is read here, not in the flush: the end of the program may come after the
    // time source is gone.
    void NoteStoresFlushed()
    {
        storesFlushed = true;
        storesFlushedMs = platform::MonotonicMs();
    }

    // Writes scenario.json when its text differs from what the file holds as far as we know.
    bool WriteScenarioLocked(bool& wrote, std::string* error)
    {
        std::string text = ScenarioFileText(scenario);
        if (text != savedScenario) {
            if (!WriteFileAtomically(folder + "/" + kScenarioFile, text, error))
                return false;
            savedScenario = std::move(text);
            wrote = true;
        }
        dirty = false;
        return true;
    }

    // After files were replaced: a generation above every one seen, so other processes notice.
    bool RaiseGenerationLocked(std::string* error)
    {
        const uint64_t next = std::max(generation, ReadGeneration()) + 1;
        if (!WriteFileAtomically(folder + "/" + kGenerationFile, std::to_string(next) + "\n", error))
            return false;
        generation = next;
        stamp = CurrentStamp();
        return true;
    }

    bool AnyStoreDirty() const
    {
        for (const DriveRuntime& drive : drives)
            if (drive.storeDirty)
                return true;
        return false;
    }

    // Everything now: the changed sector files, the scenario and the generation.
    bool SaveLocked(std::string* error)
    {
        if (folder.empty()) {
            if (error != nullptr)
                *error = "no state folder attached";
            return false;
        }
        if (!folderLock.Held()) {
            if (error != nullptr)
                *error = folder + ": the state folder stays locked by another process";
            return false;
        }
        bool wrote = false;
        const bool ok = FlushStoresLocked(wrote, error) && WriteScenarioLocked(wrote, error);
        const bool raised = !wrote || RaiseGenerationLocked(ok ? error : nullptr);
        return ok && raised;
    }

    // After every change and host I/O: the scenario when its text changed; the sector stores at
    // most once a second (the next I/O after that, an explicit save or the end writes the rest).
    void SaveIfDirty()
    {
        // Without the lock (it stayed taken) nothing is written: the next turn saves it.
        if (folder.empty() || !folderLock.Held())
            return;
        bool wrote = false;
        if (dirty)
            (void)WriteScenarioLocked(wrote, nullptr);
        if (AnyStoreDirty()
            && (!storesFlushed || platform::MonotonicMs() - storesFlushedMs >= kStoreFlushIntervalMs)) {
            (void)FlushStoresLocked(wrote, nullptr);
            NoteStoresFlushed();
        }
        if (wrote)
            (void)RaiseGenerationLocked(nullptr);
    }

    uint64_t ReadGeneration() const
    {
        uint64_t value = 0;
        if (folder.empty() || !ReadGenerationFile(folder + "/" + kGenerationFile, value, nullptr))
            return 0;
        return value;
    }

    bool LoadLocked(std::string* error)
    {
        Scenario loaded;
        uint64_t fileGeneration = 0;
        std::string why;
        if (!ReadGenerationFile(folder + "/" + kGenerationFile, fileGeneration, &why)
            || !LoadScenarioFile(folder + "/" + kScenarioFile, loaded, &why)) {
            if (error != nullptr)
                *error = StateFolderRefusal(why);
            return false;
        }
        std::array<SectorStore, kHostDriveSlots> stores;
        for (int d = 0; d < kHostDriveSlots; ++d) {
            const std::string path = folder + "/" + DriveFileName(d);
            std::error_code ignored;
            if (std::filesystem::exists(path, ignored) && !stores[static_cast<size_t>(d)].Load(path, error))
                return false;
        }
        for (int d = 0; d < kHostDriveSlots; ++d) {
            drives[static_cast<size_t>(d)].store = std::move(stores[static_cast<size_t>(d)]);
            drives[static_cast<size_t>(d)].storeDirty = false;
        }
        Apply(std::move(loaded));
        savedScenario = ScenarioFileText(scenario);
        generation = fileGeneration;
        stamp = CurrentStamp();
        dirty = false;
        return true;
    }

    // The start of a turn: the folder's lock, then another process's change since our last look.
    void BeginFolderTurn()
    {
        if (folder.empty() || folderTurns++ > 0)
            return;
        if (folderLock.Take(folder, kStateFolderLockWaitMs, nullptr))
            ReloadIfChangedLocked();
    }

    void EndFolderTurn()
    {
        if (folderTurns > 0 && --folderTurns == 0)
            folderLock.Release();
    }

    // One turn, taken under the mutex by every host operation and change.
    class Turn {
    public:
        explicit Turn(Impl& impl) : impl_(impl) { impl_.BeginFolderTurn(); }
        ~Turn() { impl_.EndFolderTurn(); }
        Turn(const Turn&) = delete;
        Turn& operator=(const Turn&) = delete;

    private:
        Impl& impl_;
    };

    void ReloadIfChangedLocked()
    {
        if (folder.empty() || !folderLock.Held())
            return;
        const FolderStamp now = CurrentStamp();
        if (now.size < 0 || now == stamp)
            return;
        // Sector writes not saved yet go to their files first, so the reload keeps them.
        bool wrote = false;
        if (AnyStoreDirty())
            (void)FlushStoresLocked(wrote, nullptr);
        if (LoadLocked(nullptr)) {
            ++reloads;
        } else {
            stamp = now;            // a broken file is not retried until it changes again
            savedScenario.clear();  // and is replaced by the next save
        }
    }
};

Emulator::Emulator() : impl_(std::make_unique<Impl>())
{
    RegisterAllHandlers(impl_->handlers);
}

Emulator::Emulator(Scenario scenario) : Emulator()
{
    impl_->Apply(std::move(scenario));
}

Emulator::~Emulator()
{
    // Sector writes still waiting for their once-a-second save (no clock reading here).
    std::lock_guard<std::recursive_mutex> guard(impl_->mutex);
    const Impl::Turn turn(*impl_);
    if (!impl_->folder.empty() && (impl_->dirty || impl_->AnyStoreDirty()))
        (void)impl_->SaveLocked(nullptr);
}

void Emulator::SetScenario(Scenario scenario)
{
    std::lock_guard<std::recursive_mutex> guard(impl_->mutex);
    const Impl::Turn turn(*impl_);
    impl_->Apply(std::move(scenario));
    impl_->dirty = true;
    impl_->SaveIfDirty();
}

Scenario Emulator::GetScenario() const
{
    std::lock_guard<std::recursive_mutex> guard(impl_->mutex);
    return impl_->scenario;
}

void Emulator::ModifyScenario(const std::function<void(Scenario&)>& change)
{
    std::lock_guard<std::recursive_mutex> guard(impl_->mutex);
    const Impl::Turn turn(*impl_);
    Scenario next = impl_->scenario;
    change(next);
    impl_->Apply(std::move(next));
    impl_->dirty = true;
    impl_->SaveIfDirty();
}

bool Emulator::OpenDrive(int drive, platform::OpenError& error)
{
    std::lock_guard<std::recursive_mutex> guard(impl_->mutex);
    const Impl::Turn turn(*impl_);
    if (drive < 0 || drive >= kHostDriveSlots
        || impl_->scenario.drives[static_cast<size_t>(drive)].kind == HostDriveKind::Absent
        || HostDriveSectors(impl_->scenario, drive) == 0) {
        error = platform::OpenError::NoSuchDrive;
        return false;
    }
    const DriveFaults& faults = impl_->drives[static_cast<size_t>(drive)].faults;
    if (faults.doesNotOpen) {
        error = faults.openError == platform::OpenError::None ? platform::OpenError::IoError : faults.openError;
        return false;
    }
    error = platform::OpenError::None;
    return true;
}

int64_t Emulator::Read(int drive, int64_t offset, void* buffer, uint32_t length)
{
    std::lock_guard<std::recursive_mutex> guard(impl_->mutex);
    const Impl::Turn turn(*impl_);
    if (drive < 0 || drive >= kHostDriveSlots || buffer == nullptr)
        return -1;
    impl_->Tick();
    DriveRuntime& runtime = impl_->drives[static_cast<size_t>(drive)];
    IoRecord rec{drive, false, offset, length, false, IoKind::DataRead, 0, 0, 0, 0};
    const uint64_t size = HostDriveSectors(impl_->scenario, drive) * 512;
    if (AccessRefused(runtime.faults.faultOffset, runtime.faults.failReads, offset, length, size)) {
        impl_->Log(rec);
        return -1;
    }
    auto* out = static_cast<uint8_t*>(buffer);
    Channel& channel = runtime.channel;
    if (channel.answerPending && length == 512 && impl_->IsControllerDrive(drive)
        && offset == static_cast<int64_t>(impl_->Mailbox(drive)) * 512) {
        if (channel.readsBeforeAnswer > 0) {
            --channel.readsBeforeAnswer;
            std::memcpy(out, channel.written.data(), 512);
        } else {
            std::memcpy(out, channel.answer.data(), 512);
            rec.kind = IoKind::AnswerRead;
        }
    } else {
        uint8_t sector[512];
        ForEachSectorPiece(offset, length, [&](uint64_t lba, uint32_t within, uint32_t done, uint32_t count) {
            runtime.store.Read(lba, sector);
            std::memcpy(out + done, sector + within, count);
        });
    }
    rec.ok = true;
    impl_->Log(rec);
    impl_->SaveIfDirty();  // sector writes that waited for their second, a ticker's change
    return length;
}

int64_t Emulator::Write(int drive, int64_t offset, const void* buffer, uint32_t length)
{
    std::lock_guard<std::recursive_mutex> guard(impl_->mutex);
    const Impl::Turn turn(*impl_);
    if (drive < 0 || drive >= kHostDriveSlots || buffer == nullptr)
        return -1;
    impl_->Tick();
    DriveRuntime& runtime = impl_->drives[static_cast<size_t>(drive)];
    IoRecord rec{drive, true, offset, length, false, IoKind::DataWrite, 0, 0, 0, 0};
    const uint64_t size = HostDriveSectors(impl_->scenario, drive) * 512;
    if (AccessRefused(runtime.faults.faultOffset, runtime.faults.failWrites, offset, length, size)) {
        impl_->Log(rec);
        return -1;
    }
    if (offset < 10 * 512 && length > 0)
        ++runtime.lowSectorWrites;
    const auto* in = static_cast<const uint8_t*>(buffer);
    if (!impl_->Intercept(drive, offset, in, length, rec)) {
        uint8_t sector[512];
        ForEachSectorPiece(offset, length, [&](uint64_t lba, uint32_t within, uint32_t done, uint32_t count) {
            runtime.store.Read(lba, sector);
            // Rewriting what a sector holds (the restore of a saved mailbox sector) changes nothing.
            if (std::memcmp(sector + within, in + done, count) != 0) {
                std::memcpy(sector + within, in + done, count);
                runtime.store.Write(lba, sector);
                runtime.storeDirty = true;
            }
            if (lba <= 2)
                runtime.mailboxLba = -1;
            if (runtime.mailboxLba >= 0 && lba == static_cast<uint64_t>(runtime.mailboxLba))
                runtime.channel.answerPending = false;
        });
    }
    rec.ok = true;
    impl_->Log(rec);
    impl_->SaveIfDirty();
    return length;
}

bool Emulator::Identify(int drive, uint8_t data[512])
{
    std::lock_guard<std::recursive_mutex> guard(impl_->mutex);
    if (drive < 0 || drive >= kHostDriveSlots || impl_->drives[static_cast<size_t>(drive)].faults.identifyFails)
        return false;
    return BuildIdentifyData(impl_->scenario, drive, data);
}

bool Emulator::Descriptor(int drive, platform::StorageDescriptor& out)
{
    std::lock_guard<std::recursive_mutex> guard(impl_->mutex);
    if (drive < 0 || drive >= kHostDriveSlots || impl_->drives[static_cast<size_t>(drive)].faults.descriptorFails)
        return false;
    return BuildDescriptor(impl_->scenario, drive, out);
}

platform::DiskUse Emulator::SystemUse(int drive)
{
    std::lock_guard<std::recursive_mutex> guard(impl_->mutex);
    const Impl::Turn turn(*impl_);
    if (drive < 0 || drive >= kHostDriveSlots)
        return {};
    return impl_->scenario.drives[static_cast<size_t>(drive)].systemUse;
}

platform::DiskLockTable& Emulator::DriveLocks() { return impl_->driveLocks; }

namespace {

// A drive's lock file of a state folder, locked.
class DriveLockFile final : public platform::DiskLockHold {
public:
    explicit DriveLockFile(int fd) : fd_(fd) {}
    ~DriveLockFile() override { ::close(fd_); }
    DriveLockFile(const DriveLockFile&) = delete;
    DriveLockFile& operator=(const DriveLockFile&) = delete;

private:
    int fd_;
};

class NoLockFile final : public platform::DiskLockHold {};

}  // namespace

std::unique_ptr<platform::DiskLockHold> Emulator::TryLockDrive(int drive, bool& retry)
{
    retry = false;
    const std::string folder = StateFolder();
    if (folder.empty())
        return std::make_unique<NoLockFile>();
    const std::string path = folder + "/" + kDriveLockFilePrefix + std::to_string(drive);
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0)
        return nullptr;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        retry = errno == EWOULDBLOCK || errno == EINTR;
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<DriveLockFile>(fd);
}

void Emulator::SetFaults(int drive, const DriveFaults& faults)
{
    std::lock_guard<std::recursive_mutex> guard(impl_->mutex);
    if (drive >= 0 && drive < kHostDriveSlots)
        impl_->SetDriveFaults(drive, faults);
}

DriveFaults Emulator::Faults(int drive) const
{
    std::lock_guard<std::recursive_mutex> guard(impl_->mutex);
    if (drive < 0 || drive >= kHostDriveSlots)
        return {};
    return impl_->drives[static_cast<size_t>(drive)].faults;
}

void Emulator::ClearFaults()
{
    std::lock_guard<std::recursive_mutex> guard(impl_->mutex);
    for (DriveRuntime& drive : impl_->drives)
        drive.faults = DriveFaults{};
}

void Emulator::LoseChannel(int drive)
{
    std::lock_guard<std::recursive_mutex> guard(impl_->mutex);
    if (drive >= 0 && drive < kHostDriveSlots)
        impl_->drives[static_cast<size_t>(drive)].channel = Channel{};
}

void Emulator::OpenChannel(int drive)
{
    std::lock_guard<std::recursive_mutex> guard(impl_->mutex);
    if (drive >= 0 && drive < kHostDriveSlots) {
        Channel& channel = impl_->drives[static_cast<size_t>(drive)].channel;
        channel = Channel{};
        channel.open = true;
    }
}

bool Emulator::ChannelOpen(int drive) const
{
    std::lock_guard<std::recursive_mutex> guard(impl_->mutex);
    return drive >= 0 && drive < kHostDriveSlots && impl_->drives[static_cast<size_t>(drive)].channel.open;
}

int32_t Emulator::MailboxLba(int drive) const
{
    std::lock_guard<std::recursive_mutex> guard(impl_->mutex);
    if (drive < 0 || drive >= kHostDriveSlots)
        return -1;
    return impl_->Mailbox(drive);
}

void Emulator::SetIoLogEnabled(bool enabled)
{
    std::lock_guard<std::recursive_mutex> guard(impl_->mutex);
    impl_->logEnabled = enabled;
}

std::vector<IoRecord> Emulator::IoLog() const
{
    std::lock_guard<std::recursive_mutex> guard(impl_->mutex);
    return impl_->log;
}

void Emulator::ClearIoLog()
{
    std::lock_guard<std::recursive_mutex> guard(impl_->mutex);
    impl_->log.clear();
    impl_->malformed.clear();
}

std::vector<std::string> Emulator::MalformedRequests() const
{
    std::lock_guard<std::recursive_mutex> guard(impl_->mutex);
    return impl_->malformed;
}

bool Emulator::Flush(int drive)
{
    std::lock_guard<std::recursive_mutex> guard(impl_->mutex);
    if (drive < 0 || drive >= kHostDriveSlots || HostDriveSectors(impl_->scenario, drive) == 0)
        return false;
    ++impl_->drives[static_cast<size_t>(drive)].flushes;
    return true;
}

uint64_t Emulator::Flushes(int drive) const
{
    std::lock_guard<std::recursive_mutex> guard(impl_->mutex);
    if (drive < 0 || drive >= kHostDriveSlots)
        return 0;
    return impl_->drives[static_cast<size_t>(drive)].flushes;
}

uint64_t Emulator::LowSectorWrites(int drive) const
{
    std::lock_guard<std::recursive_mutex> guard(impl_->mutex);
    if (drive < 0 || drive >= kHostDriveSlots)
        return 0;
    return impl_->drives[static_cast<size_t>(drive)].lowSectorWrites;
}

uint64_t Emulator::CommandsExecuted() const
{
    std::lock_guard<std::recursive_mutex> guard(impl_->mutex);
    return impl_->executed;
}

std::array<uint8_t, 512> Emulator::PeekSector(int drive, uint64_t lba) const
{
    std::lock_guard<std::recursive_mutex> guard(impl_->mutex);
    std::array<uint8_t, 512> sector{};
    if (drive >= 0 && drive < kHostDriveSlots)
        impl_->drives[static_cast<size_t>(drive)].store.Read(lba, sector.data());
    return sector;
}

void Emulator::PokeSector(int drive, uint64_t lba, const uint8_t data[512])
{
    std::lock_guard<std::recursive_mutex> guard(impl_->mutex);
    if (drive < 0 || drive >= kHostDriveSlots)
        return;
    DriveRuntime& runtime = impl_->drives[static_cast<size_t>(drive)];
    runtime.store.Write(lba, data);
    runtime.mailboxLba = -1;
    runtime.storeDirty = true;
}

size_t Emulator::StoredSectorCount(int drive) const
{
    std::lock_guard<std::recursive_mutex> guard(impl_->mutex);
    if (drive < 0 || drive >= kHostDriveSlots)
        return 0;
    return impl_->drives[static_cast<size_t>(drive)].store.SectorCount();
}

void Emulator::RegisterHandler(uint8_t commandClass, uint8_t commandSub, CommandHandler handler)
{
    std::lock_guard<std::recursive_mutex> guard(impl_->mutex);
    impl_->handlers.Register(commandClass, commandSub, std::move(handler));
}

void Emulator::AddTicker(Ticker ticker)
{
    std::lock_guard<std::recursive_mutex> guard(impl_->mutex);
    impl_->handlers.AddTicker(std::move(ticker));
}

bool Emulator::AttachStateFolder(const std::string& folder, std::string* error)
{
    std::lock_guard<std::recursive_mutex> guard(impl_->mutex);
    std::error_code code;
    std::filesystem::create_directories(folder, code);
    if (code || !std::filesystem::is_directory(folder, code)) {
        if (error != nullptr)
            *error = folder + ": not a usable folder";
        return false;
    }
    if (!impl_->folderLock.Take(folder, kStateFolderLockWaitMs, error))
        return false;
    struct Release {
        StateFolderLock& lock;
        ~Release() { lock.Release(); }
    } release{impl_->folderLock};
    impl_->folder = folder;
    if (std::filesystem::exists(folder + "/" + kScenarioFile, code)) {
        if (!impl_->LoadLocked(error)) {
            impl_->folder.clear();
            return false;
        }
        return true;
    }
    for (DriveRuntime& drive : impl_->drives)
        drive.storeDirty = true;
    if (!impl_->SaveLocked(error)) {
        impl_->folder.clear();
        return false;
    }
    impl_->NoteStoresFlushed();
    return true;
}

bool Emulator::SaveState(std::string* error)
{
    std::lock_guard<std::recursive_mutex> guard(impl_->mutex);
    const Impl::Turn turn(*impl_);
    const bool saved = impl_->SaveLocked(error);
    if (saved)
        impl_->NoteStoresFlushed();
    return saved;
}

bool Emulator::ReloadIfChanged()
{
    std::lock_guard<std::recursive_mutex> guard(impl_->mutex);
    const uint64_t before = impl_->reloads;
    {
        const Impl::Turn turn(*impl_);  // reloads what changed
    }
    return impl_->reloads != before;
}

std::string Emulator::StateFolder() const
{
    std::lock_guard<std::recursive_mutex> guard(impl_->mutex);
    return impl_->folder;
}

}  // namespace sim
