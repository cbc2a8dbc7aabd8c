// A process that dies at a chosen I/O step, for the mailbox journal tests: every drive open,
// transfer, IDENTIFY, flush and journal file step (a hold of a file included) counts; from the cut on, every one of them fails (and a drive no
// longer opens), as when the process is gone. The drives may have volatile write caches (what
// was written since a drive's last flush is lost at a power cut), refuse writes as the kernel
// does for a disk it keeps (active swap), or have something else write a sector after ours. The journal's files keep what a crash would leave:
// a file's content lasts once it is synced and a name once its folder is synced; a new process
// finds either only that or everything written, as the test asks.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/drive.h"
#include "sim/emulator.h"
#include "transport/mailbox_journal.h"

namespace journaltest {

// The drives' volatile write caches: the last write to a sector since its drive's last flush
// is lost at a power cut (the earlier ones reached the medium), which then finds on the medium
// what the sector held before that write.
class WriteCaches {
public:
    explicit WriteCaches(std::shared_ptr<sim::Emulator> emulator) : emulator_(std::move(emulator)) {}
    // Before a write: keeps what the medium holds until the next flush or write.
    void Writing(int drive, int64_t offset, uint32_t length)
    {
        for (int64_t lba = offset / 512; lba * 512 < offset + length; ++lba)
            unflushed_[std::make_pair(drive, lba)] = emulator_->PeekSector(drive, static_cast<uint64_t>(lba));
    }
    void Flushed(int drive)
    {
        for (auto it = unflushed_.begin(); it != unflushed_.end();)
            it = it->first.first == drive ? unflushed_.erase(it) : std::next(it);
    }
    // The power is cut: every write not flushed is lost.
    void PowerCut()
    {
        for (const auto& [where, medium] : unflushed_)
            emulator_->PokeSector(where.first, static_cast<uint64_t>(where.second), medium.data());
        unflushed_.clear();
    }

private:
    std::shared_ptr<sim::Emulator> emulator_;
    std::map<std::pair<int, int64_t>, std::array<uint8_t, 512>> unflushed_;
};

struct CutOff {
    int64_t limit = -1;   // steps that still happen; -1 for all
    int64_t steps = 0;    // steps tried
    bool dieAfterFirstWrite = false;
    int writeDrive = -1;  // with dieAfterFirstWrite: only a write to this drive counts (-1 any)
    std::shared_ptr<WriteCaches> caches;  // drives with volatile write caches, or none
    std::set<int> refuseWrites;           // drives whose writes the system refuses
    // Runs after every write that went through (drive, byte offset, data).
    std::function<void(int drive, int64_t offset, const uint8_t* data)> afterWrite;
    // Runs after every removal of a journal file that went through.
    std::function<void(const std::string& name)> afterRemove;
    // Runs after every read that went through (drive, byte offset, data).
    std::function<void(int drive, int64_t offset, const uint8_t* data)> afterRead;
    // A write this says true of fails as an I/O error would (drive, byte offset, data).
    std::function<bool(int drive, int64_t offset, const uint8_t* data)> failWrite;
    // The names the running system gives the drives (/dev/sda), by drive number.
    std::map<int, std::string> systemNames;
    // File steps by kind, for the cost of the journal.
    int syncs = 0;
    int folderSyncs = 0;
    bool Step()
    {
        ++steps;
        return limit < 0 || steps <= limit;
    }
    [[nodiscard]] bool Dead() const { return limit >= 0 && steps >= limit; }
};

class CutOffDrives final : public platform::DriveProvider {
public:
    CutOffDrives(std::shared_ptr<platform::DriveProvider> inner, std::shared_ptr<CutOff> cut)
        : inner_(std::move(inner)), cut_(std::move(cut))
    {
    }
    std::unique_ptr<platform::Drive> Open(int number, platform::OpenError& error) override
    {
        if (!cut_->Step()) {
            error = platform::OpenError::IoError;
            return nullptr;
        }
        auto drive = inner_->Open(number, error);
        return drive ? std::make_unique<Drive>(std::move(drive), cut_, number) : nullptr;
    }

private:
    class Drive final : public platform::Drive {
    public:
        Drive(std::unique_ptr<platform::Drive> inner, std::shared_ptr<CutOff> cut, int number)
            : inner_(std::move(inner)), cut_(std::move(cut)), number_(number)
        {
        }
        platform::DiskUse SystemUse() const override { return inner_->SystemUse(); }
        int64_t ReadAt(int64_t offset, void* buffer, uint32_t length) override
        {
            if (!cut_->Step())
                return -1;
            const int64_t done = inner_->ReadAt(offset, buffer, length);
            if (done == length && cut_->afterRead)
                cut_->afterRead(number_, offset, static_cast<const uint8_t*>(buffer));
            return done;
        }
        int64_t WriteAt(int64_t offset, const void* buffer, uint32_t length) override
        {
            if (!cut_->Step())
                return -1;
            refused_ = cut_->refuseWrites.count(number_) != 0;
            if (refused_ || (cut_->failWrite && cut_->failWrite(number_, offset, static_cast<const uint8_t*>(buffer))))
                return -1;
            if (cut_->caches)
                cut_->caches->Writing(number_, offset, length);
            const int64_t done = inner_->WriteAt(offset, buffer, length);
            if (done == length && cut_->afterWrite)
                cut_->afterWrite(number_, offset, static_cast<const uint8_t*>(buffer));
            if (cut_->dieAfterFirstWrite && (cut_->writeDrive < 0 || cut_->writeDrive == number_)) {
                cut_->dieAfterFirstWrite = false;
                cut_->limit = cut_->steps;
            }
            return done;
        }
        bool AtaIdentify(uint8_t data[512]) override { return cut_->Step() && inner_->AtaIdentify(data); }
        bool QueryStorageDescriptor(platform::StorageDescriptor& out) override
        {
            return cut_->Step() && inner_->QueryStorageDescriptor(out);
        }
        bool Flush() override
        {
            if (!cut_->Step() || !inner_->Flush())
                return false;
            if (cut_->caches)
                cut_->caches->Flushed(number_);
            return true;
        }
        bool WriteRefused() const override { return refused_; }
        std::string SystemName() const override
        {
            const auto name = cut_->systemNames.find(number_);
            return name != cut_->systemNames.end() ? name->second : inner_->SystemName();
        }

    private:
        std::unique_ptr<platform::Drive> inner_;
        std::shared_ptr<CutOff> cut_;
        int number_;
        bool refused_ = false;
    };
    std::shared_ptr<platform::DriveProvider> inner_;
    std::shared_ptr<CutOff> cut_;
};

class CrashJournalFiles final : public MailboxJournalFiles {
public:
    explicit CrashJournalFiles(std::shared_ptr<CutOff> cut = std::make_shared<CutOff>()) : cut_(std::move(cut)) {}

    bool Prepare(std::string*) override { return cut_->Step(); }
    bool List(std::vector<std::string>& names) override
    {
        names.clear();
        if (!cut_->Step())
            return false;
        for (const auto& entry : visible_)
            names.push_back(entry.first);
        return true;
    }
    bool Read(const std::string& name, std::vector<uint8_t>& bytes, size_t limit) override
    {
        const auto found = visible_.find(name);
        if (!cut_->Step() || found == visible_.end() || found->second->data.size() > limit)
            return false;
        bytes = found->second->data;
        return true;
    }
    bool Write(const std::string& name, const uint8_t* data, size_t size) override
    {
        if (!cut_->Step())
            return false;
        std::shared_ptr<Inode>& inode = visible_[name];
        if (!inode)
            inode = std::make_shared<Inode>();
        inode->data.assign(data, data + size);
        return true;
    }
    bool Sync(const std::string& name) override
    {
        const auto found = visible_.find(name);
        if (!cut_->Step() || found == visible_.end())
            return false;
        ++cut_->syncs;
        found->second->durable = found->second->data;
        return true;
    }
    bool Rename(const std::string& from, const std::string& to) override
    {
        const auto found = visible_.find(from);
        if (!cut_->Step() || found == visible_.end())
            return false;
        std::shared_ptr<Inode> inode = found->second;
        visible_.erase(found);
        visible_[to] = std::move(inode);
        if (held_.erase(from) != 0)
            held_.insert(to);
        return true;
    }
    // This process's holds; one held by `others` (another running process) is refused.
    bool Hold(const std::string& name) override
    {
        if (!cut_->Step() || visible_.count(name) == 0 || others.count(name) != 0)
            return false;
        held_.insert(name);
        return true;
    }
    void Unhold(const std::string& name) override { held_.erase(name); }
    [[nodiscard]] bool Held(const std::string& name) const { return held_.count(name) != 0; }
    std::set<std::string> others;
    bool Remove(const std::string& name) override
    {
        if (!cut_->Step())
            return false;
        visible_.erase(name);
        if (cut_->afterRemove)
            cut_->afterRemove(name);
        return true;
    }
    bool SyncFolder() override
    {
        if (!cut_->Step())
            return false;
        ++cut_->folderSyncs;
        durable_ = visible_;
        return true;
    }
    std::string Where() const override { return "/journal"; }

    // What a new process finds after the crash: only what was synced, or everything written.
    // `cut` is the new process's own.
    [[nodiscard]] std::shared_ptr<CrashJournalFiles> AfterCrash(bool onlySynced,
                                                                std::shared_ptr<CutOff> cut = std::make_shared<CutOff>()) const
    {
        auto next = std::make_shared<CrashJournalFiles>(std::move(cut));
        for (const auto& entry : onlySynced ? durable_ : visible_) {
            auto inode = std::make_shared<Inode>();
            inode->data = onlySynced ? entry.second->durable : entry.second->data;
            inode->durable = inode->data;
            next->visible_[entry.first] = inode;
        }
        next->durable_ = next->visible_;
        return next;
    }
    [[nodiscard]] std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const auto& entry : visible_)
            names.push_back(entry.first);
        return names;
    }
    // Replaces a file's bytes as they are (synced), for damaged records.
    void Put(const std::string& name, std::vector<uint8_t> bytes)
    {
        auto inode = std::make_shared<Inode>();
        inode->data = std::move(bytes);
        inode->durable = inode->data;
        visible_[name] = inode;
        durable_[name] = inode;
    }
    // Takes a file away as it is, for journals of another layout.
    void Erase(const std::string& name)
    {
        visible_.erase(name);
        durable_.erase(name);
    }
    [[nodiscard]] std::vector<uint8_t> Get(const std::string& name) const
    {
        const auto found = visible_.find(name);
        return found == visible_.end() ? std::vector<uint8_t>() : found->second->data;
    }

private:
    struct Inode {
        std::vector<uint8_t> data;
        std::vector<uint8_t> durable;
    };
    std::shared_ptr<CutOff> cut_;
    std::set<std::string> held_;
    std::map<std::string, std::shared_ptr<Inode>> visible_;
    std::map<std::string, std::shared_ptr<Inode>> durable_;
};

}  // namespace journaltest
