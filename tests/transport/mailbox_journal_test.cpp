// The journal of kept mailbox sectors: a scan that dies at any I/O step leaves the next process
// what it needs to give every disk its own sector back, and nothing else is ever written from it.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "discovery_fixture.h"
#include "journal_fixture.h"

namespace journalcases {

using journaltest::CrashJournalFiles;
using journaltest::CutOff;
using journaltest::CutOffDrives;

constexpr int kDrives = 8;
constexpr int kLowSectors = 64;  // every mailbox sector of these layouts lies below

// Plain disks of the layouts real machines have, a controller volume and a controller disk.
sim::Scenario EveryLayout()
{
    sim::Scenario s;
    sim::Controller first = discoverytest::MakeController(0x1111, 2);
    discoverytest::AddVolume(first, 0, 1, {0, 1});
    s.controllers.push_back(first);
    s.controllers.push_back(discoverytest::MakeController(0x2222, 1));
    const sim::PartitionLayout layouts[6] = {{sim::PartitionKind::Mbr, 2048}, {sim::PartitionKind::Mbr, 63},
                                             {sim::PartitionKind::Mbr, 300},  {sim::PartitionKind::Gpt, 34},
                                             {sim::PartitionKind::Gpt, 2048}, {sim::PartitionKind::Blank, 0}};
    for (int d = 0; d < 6; ++d) {
        discoverytest::PlainDisk(s, d, "Plain Disk " + std::to_string(d), "PLAIN000" + std::to_string(d));
        s.drives[static_cast<size_t>(d)].partition = layouts[d];
    }
    discoverytest::ShowVolume(s, 6, 0, 0);
    discoverytest::ShowDisk(s, 7, 1, 0);
    return s;
}

using Sectors = std::vector<std::array<uint8_t, 512>>;

Sectors LowSectors(const sim::Emulator& emulator)
{
    Sectors sectors;
    for (int d = 0; d < kDrives; ++d) {
        for (int lba = 0; lba < kLowSectors; ++lba)
            sectors.push_back(emulator.PeekSector(d, static_cast<uint64_t>(lba)));
    }
    return sectors;
}

// The drives and LBAs that sectors differ at, as text for a failure message.
std::string Differences(const Sectors& a, const Sectors& b)
{
    std::string text;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        if (a[i] != b[i])
            text += " drive " + std::to_string(i / kLowSectors) + " LBA " + std::to_string(i % kLowSectors) + ";";
    }
    return text;
}

std::vector<std::string> Records(const CrashJournalFiles& files)
{
    std::vector<std::string> records;
    for (const std::string& name : files.Names()) {
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".rec") == 0)
            records.push_back(name);
    }
    return records;
}

// The journal a crash leaves as one file per record (the layout of earlier versions, which is
// still read): a record of each sector the scan's file holds that is written over, nothing of
// the sector the scan had given back or not reached yet.
void OneFilePerRecord(CrashJournalFiles& files, const sim::Emulator& emulator)
{
    for (const std::string& name : files.Names()) {
        if (name.rfind("scan-", 0) != 0)
            continue;
        const std::vector<uint8_t> bytes = files.Get(name);
        ASSERT_EQ(bytes.size() % kMailboxJournalRecordBytes, 0u);
        for (size_t at = 0; at < bytes.size(); at += kMailboxJournalRecordBytes) {
            MailboxJournalRecord r;
            ASSERT_TRUE(DecodeMailboxJournalRecord(bytes.data() + at, kMailboxJournalRecordBytes, r));
            const std::array<uint8_t, 512> now = emulator.PeekSector(r.drive, static_cast<uint64_t>(r.byteOffset / 512));
            if (std::memcmp(now.data(), r.content, 512) != 0)
                files.Put(MailboxJournalRecordName(r), {bytes.begin() + static_cast<long>(at),
                                                        bytes.begin() + static_cast<long>(at + kMailboxJournalRecordBytes)});
        }
        files.Erase(name);
    }
}

// Drive numbers as the system gives them after disks came or went: drive n is the emulator's
// drive map[n] (-1 or beyond the map: no disk).
class Renumbered final : public platform::DriveProvider {
public:
    Renumbered(std::shared_ptr<sim::Emulator> emulator, std::vector<int> map)
        : inner_(std::make_shared<sim::SimDriveProvider>(std::move(emulator))), map_(std::move(map))
    {
    }
    std::unique_ptr<platform::Drive> Open(int number, platform::OpenError& error) override
    {
        if (number < 0 || number >= static_cast<int>(map_.size()) || map_[static_cast<size_t>(number)] < 0) {
            error = platform::OpenError::NoSuchDrive;
            return nullptr;
        }
        return inner_->Open(map_[static_cast<size_t>(number)], error);
    }

private:
    std::shared_ptr<platform::DriveProvider> inner_;
    std::vector<int> map_;
};

// A journal whose folder opens but one of whose steps fails, as on a full or read-only file system.
class UnwritableJournal final : public MailboxJournalFiles {
public:
    enum class Step { Write, Sync, Rename, SyncFolder };
    UnwritableJournal(Step failing, std::string reason) : failing_(failing), reason_(std::move(reason)) {}
    bool Prepare(std::string* error) override { return inner_->Prepare(error); }
    bool List(std::vector<std::string>& names) override { return inner_->List(names); }
    bool Read(const std::string& name, std::vector<uint8_t>& bytes, size_t limit) override
    {
        return inner_->Read(name, bytes, limit);
    }
    bool Write(const std::string& name, const uint8_t* data, size_t size) override
    {
        return failing_ != Step::Write && inner_->Write(name, data, size);
    }
    bool Sync(const std::string& name) override { return failing_ != Step::Sync && inner_->Sync(name); }
    bool Rename(const std::string& from, const std::string& to) override
    {
        return failing_ != Step::Rename && inner_->Rename(from, to);
    }
    bool Remove(const std::string& name) override { return inner_->Remove(name); }
    bool SyncFolder() override { return failing_ != Step::SyncFolder && inner_->SyncFolder(); }
    std::string Where() const override { return "/full/journal"; }
    std::string LastError() const override { return reason_; }
    [[nodiscard]] bool Empty()
    {
        std::vector<std::string> names;
        return inner_->List(names) && names.empty();
    }

private:
    std::shared_ptr<MailboxJournalFiles> inner_ = MakeMemoryJournalFiles();
    Step failing_;
    std::string reason_;
};

class MailboxJournal : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetTransportState();
        SetMailboxJournalReport([this](const MailboxJournalNote& note) { notes_.push_back(note); });
    }
    void TearDown() override
    {
        SetMailboxJournalReport(nullptr);
        platform::SetDriveProvider(nullptr);
        SetMailboxJournalFiles(MakeMemoryJournalFiles());
        ResetTransportState();
    }

    // A process whose I/O dies after `limit` steps of what it does after `before`.
    std::shared_ptr<CrashJournalFiles> DyingProcess(const std::shared_ptr<sim::Emulator>& emulator,
                                                    const std::shared_ptr<CutOff>& cut)
    {
        ResetTransportState();
        auto files = std::make_shared<CrashJournalFiles>(cut);
        sim::InstallEmulator(emulator);
        platform::SetDriveProvider(std::make_shared<CutOffDrives>(std::make_shared<sim::SimDriveProvider>(emulator), cut));
        SetMailboxJournalFiles(files);
        return files;
    }
    // A new process on the same drives, with the journal the crash left.
    void NewProcess(const std::shared_ptr<sim::Emulator>& emulator, const std::shared_ptr<CrashJournalFiles>& files)
    {
        ResetTransportState();
        sim::InstallEmulator(emulator);
        SetMailboxJournalFiles(files);
        notes_.clear();
    }
    // The every-layout world after a process died right after its first write to drive 0 (a
    // knock over its mailbox sector): the sector before and after, and the journal left.
    struct CutShort {
        std::shared_ptr<sim::Emulator> emulator;
        uint64_t lba = 0;
        std::array<uint8_t, 512> own{};
        std::array<uint8_t, 512> knocked{};
        Sectors before;
        std::shared_ptr<CrashJournalFiles> left;
    };
    CutShort DieAfterFirstWriteToDrive0()
    {
        CutShort c;
        c.emulator = std::make_shared<sim::Emulator>(EveryLayout());
        c.lba = static_cast<uint64_t>(c.emulator->MailboxLba(0));
        c.own = c.emulator->PeekSector(0, c.lba);
        c.before = LowSectors(*c.emulator);
        auto cut = std::make_shared<CutOff>();
        cut->dieAfterFirstWrite = true;
        cut->writeDrive = 0;
        auto files = DyingProcess(c.emulator, cut);
        (void)EnumerateControllers(nullptr);
        c.left = files->AfterCrash(true);
        c.knocked = c.emulator->PeekSector(0, c.lba);
        EXPECT_NE(c.knocked, c.own);
        EXPECT_EQ(Records(*c.left).size(), 1u);
        return c;
    }
    // A world (every layout unless given) whose process died right after its `writes`-th write to
    // `drive` (the first is a knock over the mailbox sector, the fifth a request).
    CutShort DieAfterWritesTo(int drive, int writes, sim::Scenario scenario = EveryLayout())
    {
        CutShort c;
        c.emulator = std::make_shared<sim::Emulator>(std::move(scenario));
        c.lba = static_cast<uint64_t>(c.emulator->MailboxLba(drive));
        c.own = c.emulator->PeekSector(drive, c.lba);
        c.before = LowSectors(*c.emulator);
        auto cut = std::make_shared<CutOff>();
        int seen = 0;
        cut->afterWrite = [&seen, cut = cut.get(), drive, writes](int d, int64_t, const uint8_t*) {
            if (d == drive && ++seen == writes)
                cut->limit = cut->steps;
        };
        auto files = DyingProcess(c.emulator, cut);
        (void)EnumerateControllers(nullptr);
        cut->afterWrite = nullptr;
        c.left = files->AfterCrash(true);
        c.knocked = c.emulator->PeekSector(drive, c.lba);
        EXPECT_NE(c.knocked, c.own);
        EXPECT_EQ(Records(*c.left).size(), 1u);
        return c;
    }
    // A process of the drives and journal given, whose I/O never dies but may be watched or
    // refused through `cut`.
    std::shared_ptr<CutOff> WatchedProcess(const std::shared_ptr<sim::Emulator>& emulator,
                                           std::shared_ptr<MailboxJournalFiles> files)
    {
        auto cut = std::make_shared<CutOff>();
        ResetTransportState();
        sim::InstallEmulator(emulator);
        platform::SetDriveProvider(std::make_shared<CutOffDrives>(std::make_shared<sim::SimDriveProvider>(emulator), cut));
        SetMailboxJournalFiles(std::move(files));
        notes_.clear();
        return cut;
    }
    const MailboxJournalNote* FirstNote(MailboxJournalNote::Kind kind) const
    {
        for (const MailboxJournalNote& note : notes_) {
            if (note.kind == kind)
                return &note;
        }
        return nullptr;
    }
    int CountNotes(MailboxJournalNote::Kind kind) const
    {
        int n = 0;
        for (const MailboxJournalNote& note : notes_)
            n += note.kind == kind ? 1 : 0;
        return n;
    }

    platform::ScopedVirtualTime time_;
    std::vector<MailboxJournalNote> notes_;
};

// A scan (the first one, or a forced rescan after a complete one) cut off at every I/O step, then
// a new process's first scan: every sector of every drive is as it was before the first scan, the
// journal is empty, and each sector written back is told once. With a power cut, the drives'
// volatile caches lose every write not flushed.
TEST_F(MailboxJournal, ScanCutOffAtEveryStepIsMendedByTheNextProcess)
{
    struct CutCase {
        const char* name;
        bool rescan;
        bool onlySynced;  // the crash keeps only synced files and names, or everything written
        bool powerCut;
    };
    const CutCase cases[] = {
        {"first scan, synced files survive", false, true, false},
        {"first scan, every write survives", false, false, false},
        {"forced rescan, synced files survive", true, true, false},
        {"forced rescan, every write survives", true, false, false},
        {"first scan, power cut, every write to the journal survives", false, false, true},
    };
    for (const CutCase& c : cases) {
        SCOPED_TRACE(c.name);
        int mended = 0;
        for (int64_t limit = 0;; ++limit) {
            SCOPED_TRACE("cut after step " + std::to_string(limit));
            auto emulator = std::make_shared<sim::Emulator>(EveryLayout());
            const Sectors before = LowSectors(*emulator);
            auto cut = std::make_shared<CutOff>();
            if (c.powerCut)
                cut->caches = std::make_shared<journaltest::WriteCaches>(emulator);
            auto files = DyingProcess(emulator, cut);
            if (c.rescan) {
                (void)EnumerateControllers(nullptr);
                ASSERT_TRUE(Records(*files).empty());
                ASSERT_TRUE(SetForceRescan(1));
            }
            cut->steps = 0;
            cut->limit = limit;
            (void)EnumerateControllers(nullptr);
            const bool ranToTheEnd = cut->steps <= limit;
            if (c.powerCut)
                cut->caches->PowerCut();

            auto left = files->AfterCrash(c.onlySynced);
            NewProcess(emulator, left);
            (void)EnumerateControllers(nullptr);
            ASSERT_EQ(Differences(before, LowSectors(*emulator)), "");
            ASSERT_TRUE(left->Names().empty()) << left->Names().front();
            ASSERT_EQ(CountNotes(MailboxJournalNote::Kind::Damaged), 0);
            std::set<std::pair<int, uint32_t>> told;
            for (const MailboxJournalNote& note : notes_) {
                ASSERT_EQ(note.kind, MailboxJournalNote::Kind::WrittenBack) << note.text;
                ASSERT_TRUE(told.insert({note.drive, note.lba}).second) << note.text;
                ASSERT_NE(note.text.find("sector " + std::to_string(note.lba) + " of drive " + std::to_string(note.drive)),
                          std::string::npos)
                    << note.text;
            }
            mended += static_cast<int>(told.size());
            for (const sim::IoRecord& r : emulator->IoLog())
                ASSERT_LT(r.offset, int64_t{kLowSectors} * 512);
            if (ranToTheEnd)
                break;
        }
        EXPECT_GT(mended, 0);
    }
}

// A record whose drive holds another disk now (another serial) writes nothing; when the disk is
// back at that drive, a later process writes its sector back.
TEST_F(MailboxJournal, RecordOfAnotherDiskWritesNothingUntilItsDiskIsBack)
{
    const CutShort c = DieAfterFirstWriteToDrive0();
    const auto& [emulator, lba, own, knocked, before, left] = c;
    emulator->ModifyScenario([](sim::Scenario& s) { s.drives[0].serial = "ANOTHER0001"; });
    NewProcess(emulator, left);
    (void)EnumerateControllers(nullptr);
    EXPECT_EQ(emulator->PeekSector(0, lba), knocked);
    EXPECT_EQ(Records(*left).size(), 1u);
    EXPECT_EQ(CountNotes(MailboxJournalNote::Kind::WrittenBack), 0);

    emulator->ModifyScenario([](sim::Scenario& s) { s.drives[0].serial = "PLAIN0000"; });
    NewProcess(emulator, left);
    (void)EnumerateControllers(nullptr);
    EXPECT_EQ(emulator->PeekSector(0, lba), own);
    EXPECT_TRUE(Records(*left).empty());
    EXPECT_EQ(CountNotes(MailboxJournalNote::Kind::WrittenBack), 1);
}

// A disk that does not open keeps its record; when it opens again in the same process, its
// sector is written back before the knock of that scan.
TEST_F(MailboxJournal, RecordOfAnAbsentDiskStaysUntilItOpensAgain)
{
    const CutShort c = DieAfterFirstWriteToDrive0();
    const auto& [emulator, lba, own, knocked, before, left] = c;
    sim::DriveFaults absent;
    absent.doesNotOpen = true;
    absent.openError = platform::OpenError::NoSuchDrive;
    emulator->SetFaults(0, absent);
    NewProcess(emulator, left);
    (void)EnumerateControllers(nullptr);
    EXPECT_EQ(emulator->PeekSector(0, lba), knocked);
    EXPECT_EQ(Records(*left).size(), 1u);

    emulator->ClearFaults();
    ASSERT_TRUE(SetForceRescan(1));
    (void)EnumerateControllers(nullptr);
    EXPECT_EQ(emulator->PeekSector(0, lba), own);
    EXPECT_TRUE(Records(*left).empty());
    EXPECT_EQ(CountNotes(MailboxJournalNote::Kind::WrittenBack), 1);
}

// Someone wrote the sector after the cut-short scan: the record is dropped and named, and the
// sector keeps what was written there.
TEST_F(MailboxJournal, SectorWrittenSinceIsLeftAloneAndNamed)
{
    const CutShort c = DieAfterFirstWriteToDrive0();
    const auto& [emulator, lba, own, knocked, before, left] = c;
    std::array<uint8_t, 512> theirs{};
    for (size_t i = 0; i < theirs.size(); ++i)
        theirs[i] = static_cast<uint8_t>(i * 13 + 1);
    emulator->PokeSector(0, lba, theirs.data());

    NewProcess(emulator, left);
    (void)EnumerateControllers(nullptr);
    EXPECT_EQ(emulator->PeekSector(0, lba), theirs);
    EXPECT_TRUE(left->Names().empty());
    ASSERT_EQ(CountNotes(MailboxJournalNote::Kind::Dropped), 1);
    EXPECT_EQ(CountNotes(MailboxJournalNote::Kind::WrittenBack), 0);
    const MailboxJournalNote& note = notes_.front();
    EXPECT_EQ(note.drive, 0);
    EXPECT_EQ(note.lba, lba);
    EXPECT_NE(note.text.find("sector " + std::to_string(lba) + " of drive 0"), std::string::npos) << note.text;
}

// A record that does not check is named and set aside; nothing is written from it. The message
// names the disk and sector as far as the record or its name tells them, and what to do.
TEST_F(MailboxJournal, DamagedRecordIsNamedAndNeverWrittenFrom)
{
    struct Damage {
        const char* name;
        void (*apply)(std::vector<uint8_t>& bytes);
        int drive;         // the drive the message names
        const char* disk;  // the disk it names ("" when only the record's name is readable)
    };
    const Damage damages[] = {
        {"one byte of the kept content changed", [](std::vector<uint8_t>& b) { b[300] ^= 0x01; }, 0, "PLAIN0000"},
        {"cut short", [](std::vector<uint8_t>& b) { b.resize(b.size() / 2); }, 0, ""},
        {"empty", [](std::vector<uint8_t>& b) { b.clear(); }, 0, ""},
        {"one byte longer", [](std::vector<uint8_t>& b) { b.push_back(0); }, 0, ""},
        {"another drive number, checksum made anew", [](std::vector<uint8_t>& b) {
             MailboxJournalRecord r;
             ASSERT_TRUE(DecodeMailboxJournalRecord(b.data(), b.size(), r));
             r.drive = 5;
             const auto encoded = EncodeMailboxJournalRecord(r);
             b.assign(encoded.begin(), encoded.end());
         }, 5, "PLAIN0000"},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.name);
        const CutShort c = DieAfterFirstWriteToDrive0();
        const auto& [emulator, lba, own, knocked, before, left] = c;
        OneFilePerRecord(*left, *emulator);
        const std::vector<std::string> records = Records(*left);
        ASSERT_EQ(records.size(), 1u);
        std::vector<uint8_t> bytes = left->Get(records[0]);
        damage.apply(bytes);
        left->Put(records[0], bytes);

        NewProcess(emulator, left);
        (void)EnumerateControllers(nullptr);
        EXPECT_EQ(emulator->PeekSector(0, lba), knocked);
        EXPECT_EQ(emulator->PeekSector(5, 39), before[5 * kLowSectors + 39]);
        EXPECT_TRUE(Records(*left).empty());
        EXPECT_EQ(left->Get(records[0] + ".damaged"), bytes);
        ASSERT_EQ(CountNotes(MailboxJournalNote::Kind::Damaged), 1);
        EXPECT_EQ(CountNotes(MailboxJournalNote::Kind::WrittenBack), 0);
        const MailboxJournalNote& note = notes_.front();
        EXPECT_NE(note.text.find("/journal/" + records[0]), std::string::npos) << note.text;
        EXPECT_EQ(note.drive, damage.drive);
        EXPECT_EQ(note.lba, lba);
        EXPECT_NE(note.disk.find(damage.disk), std::string::npos) << note.disk;
        EXPECT_NE(note.text.find("sector " + std::to_string(lba) + " of drive " + std::to_string(damage.drive)),
                  std::string::npos)
            << note.text;
        EXPECT_NE(note.text.find("then remove /journal/" + records[0] + ".damaged"), std::string::npos) << note.text;
        // The disk by its model and serial number, never by the program's own path of the drive.
        EXPECT_EQ(note.text.find("PhysicalDrive"), std::string::npos) << note.text;
        if (*damage.disk != '\0') {
            EXPECT_NE(note.text.find(" of drive " + std::to_string(damage.drive) + " (" + note.disk + ")"),
                      std::string::npos)
                << note.text;
        }
    }
}

// A process killed right after it wrote a kept sector back, before or after it dropped the
// record, with the power cut at once: the drive's volatile cache loses what was not flushed.
// The flush comes between the write-back and the drop, so the next process leaves every sector
// as it was and the journal empty. The write-back is the end of the scan's own exchange, or the
// next start's replay of a scan cut short before.
TEST_F(MailboxJournal, KillAroundTheDropWithAPowerCutLosesNothing)
{
    struct KillCase {
        const char* name;
        bool replay;      // the write-back of a record a scan cut short left
        bool afterDrop;
        bool onlySynced;  // the crash keeps only synced journal files and names, or every write
    };
    const KillCase cases[] = {
        {"before the drop, synced files survive", false, false, true},
        {"before the drop, every write survives", false, false, false},
        {"after the drop, synced files survive", false, true, true},
        {"after the drop, every write survives", false, true, false},
        {"the next start's write-back, before the drop", true, false, false},
        {"the next start's write-back, after the drop", true, true, false},
    };
    for (const KillCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto cut = std::make_shared<CutOff>();
        std::shared_ptr<sim::Emulator> emulator;
        std::shared_ptr<CrashJournalFiles> files;
        Sectors before;
        if (c.replay) {
            const CutShort first = DieAfterFirstWriteToDrive0();
            emulator = first.emulator;
            before = first.before;
            files = first.left->AfterCrash(true, cut);
            (void)WatchedProcess(emulator, files);
            platform::SetDriveProvider(
                std::make_shared<CutOffDrives>(std::make_shared<sim::SimDriveProvider>(emulator), cut));
        } else {
            emulator = std::make_shared<sim::Emulator>(EveryLayout());
            before = LowSectors(*emulator);
            files = DyingProcess(emulator, cut);
        }
        const int64_t offset = int64_t{emulator->MailboxLba(0)} * 512;
        const std::array<uint8_t, 512> own = before[static_cast<size_t>(offset / 512)];
        cut->caches = std::make_shared<journaltest::WriteCaches>(emulator);
        bool wroteBack = false;
        bool dropped = false;
        uint64_t flushesAtWriteBack = 0;
        uint64_t flushesAtDrop = 0;
        cut->afterWrite = [&, raw = cut.get()](int drive, int64_t at, const uint8_t* data) {
            if (wroteBack || drive != 0 || at != offset || std::memcmp(data, own.data(), 512) != 0)
                return;
            wroteBack = true;
            flushesAtWriteBack = emulator->Flushes(0);
            if (!c.afterDrop)
                raw->limit = raw->steps;
        };
        cut->afterRemove = [&, raw = cut.get()](const std::string& name) {
            if (!wroteBack || dropped || name.find(".rec") == std::string::npos)
                return;
            dropped = true;
            flushesAtDrop = emulator->Flushes(0);
            if (c.afterDrop)
                raw->limit = raw->steps;
        };
        (void)EnumerateControllers(nullptr);
        ASSERT_TRUE(wroteBack);
        ASSERT_TRUE(cut->Dead());
        if (c.afterDrop) {
            ASSERT_TRUE(dropped);
            EXPECT_GT(flushesAtDrop, flushesAtWriteBack);
        }
        cut->caches->PowerCut();

        auto left = files->AfterCrash(c.onlySynced);
        NewProcess(emulator, left);
        (void)EnumerateControllers(nullptr);
        EXPECT_EQ(Differences(before, LowSectors(*emulator)), "");
        EXPECT_TRUE(Records(*left).empty());
    }
}

// A record belongs to its disk, not to the drive number it was kept under: after disks came or
// went, the next process writes the sector back on the drive the disk has now, and never keeps
// the leftover as the disk's own content.
TEST_F(MailboxJournal, RecordFollowsItsDiskToAnotherDriveNumber)
{
    struct Renumbering {
        const char* name;
        int killedOn;        // the emulator's drive the scan died on
        std::vector<int> map;  // drive n of the next process is the emulator's drive map[n]
        int nowAt;           // the drive number the disk has then
    };
    const Renumbering cases[] = {
        {"a lower disk removed", 1, {1, 2, 3, 4, 5, 6, 7}, 0},
        {"a disk added below", 0, {8, 0, 1, 2, 3, 4, 5, 6, 7}, 1},
    };
    for (const Renumbering& r : cases) {
        SCOPED_TRACE(r.name);
        sim::Scenario world = EveryLayout();
        discoverytest::PlainDisk(world, 8, "Added Disk", "ADDED0008");
        const CutShort c = DieAfterWritesTo(r.killedOn, 1, world);
        const auto& [emulator, lba, own, knocked, before, left] = c;
        OneFilePerRecord(*left, *emulator);
        NewProcess(emulator, left);
        platform::SetDriveProvider(std::make_shared<Renumbered>(emulator, r.map));
        (void)EnumerateControllers(nullptr);
        EXPECT_EQ(emulator->PeekSector(r.killedOn, lba), own);
        EXPECT_TRUE(left->Names().empty());
        ASSERT_EQ(CountNotes(MailboxJournalNote::Kind::WrittenBack), 1);
        EXPECT_EQ(FirstNote(MailboxJournalNote::Kind::WrittenBack)->drive, r.nowAt);
        EXPECT_EQ(CountNotes(MailboxJournalNote::Kind::Dropped), 0);
    }
}

// Two present disks that are alike in model, serial, firmware and size: which one a record
// belongs to cannot be told, so nothing is written to either, the record stays, and both are
// named once per start.
TEST_F(MailboxJournal, TwinDisksGetNothingWrittenAndAreBothNamed)
{
    struct Twins {
        const char* name;
        std::vector<int> map;
    };
    const Twins cases[] = {
        {"each at its own drive", {0, 1, 2, 3, 4, 5, 6, 7}},
        {"the twin took the disk's drive number", {1, 0, 2, 3, 4, 5, 6, 7}},
    };
    for (const Twins& t : cases) {
        SCOPED_TRACE(t.name);
        sim::Scenario world = EveryLayout();
        world.drives[1] = world.drives[0];
        const CutShort c = DieAfterWritesTo(0, 1, world);
        const auto& [emulator, lba, own, knocked, before, left] = c;
        OneFilePerRecord(*left, *emulator);
        const std::array<uint8_t, 512> twin = emulator->PeekSector(1, lba);
        ASSERT_EQ(twin, own);
        NewProcess(emulator, left);
        platform::SetDriveProvider(std::make_shared<Renumbered>(emulator, t.map));
        emulator->ClearIoLog();
        (void)EnumerateControllers(nullptr);
        ASSERT_TRUE(SetForceRescan(1));
        (void)EnumerateControllers(nullptr);
        for (const sim::IoRecord& io : emulator->IoLog())
            EXPECT_FALSE(io.write && io.drive <= 1) << "drive " << io.drive << " offset " << io.offset;
        EXPECT_EQ(emulator->PeekSector(0, lba), knocked);
        EXPECT_EQ(emulator->PeekSector(1, lba), twin);
        EXPECT_EQ(Records(*left).size(), 1u);
        ASSERT_EQ(CountNotes(MailboxJournalNote::Kind::Twins), 1);
        EXPECT_NE(FirstNote(MailboxJournalNote::Kind::Twins)->text.find("drives 0 and 1"), std::string::npos)
            << FirstNote(MailboxJournalNote::Kind::Twins)->text;
        EXPECT_EQ(CountNotes(MailboxJournalNote::Kind::WrittenBack), 0);
        EXPECT_EQ(CountNotes(MailboxJournalNote::Kind::Dropped), 0);
    }
}

// A record whose disk is not present waits: nothing is written, and it is told once per start
// with what the user can do.
TEST_F(MailboxJournal, WaitingRecordIsToldOncePerStart)
{
    struct Absence {
        const char* name;
        void (*apply)(sim::Emulator& emulator);
    };
    const Absence cases[] = {
        {"the disk does not open",
         [](sim::Emulator& e) {
             sim::DriveFaults absent;
             absent.doesNotOpen = true;
             absent.openError = platform::OpenError::NoSuchDrive;
             e.SetFaults(0, absent);
         }},
        {"another disk at its drive",
         [](sim::Emulator& e) { e.ModifyScenario([](sim::Scenario& s) { s.drives[0].serial = "ANOTHER0001"; }); }},
    };
    for (const Absence& a : cases) {
        SCOPED_TRACE(a.name);
        const CutShort c = DieAfterFirstWriteToDrive0();
        const auto& [emulator, lba, own, knocked, before, left] = c;
        OneFilePerRecord(*left, *emulator);
        const std::string record = Records(*left).front();
        a.apply(*emulator);
        for (int start = 0; start < 2; ++start) {
            SCOPED_TRACE("start " + std::to_string(start));
            NewProcess(emulator, left);
            (void)EnumerateControllers(nullptr);
            ASSERT_TRUE(SetForceRescan(1));
            (void)EnumerateControllers(nullptr);
            EXPECT_EQ(emulator->PeekSector(0, lba), knocked);
            EXPECT_EQ(Records(*left).size(), 1u);
            std::vector<MailboxJournalNote> told;
            for (const MailboxJournalNote& note : notes_) {
                if (note.kind == MailboxJournalNote::Kind::Waiting && note.text.find(record) != std::string::npos)
                    told.push_back(note);
            }
            ASSERT_EQ(told.size(), 1u);
            EXPECT_EQ(told[0].drive, 0);
            EXPECT_EQ(told[0].lba, lba);
            EXPECT_NE(told[0].text.find("Connect the disk again"), std::string::npos) << told[0].text;
            EXPECT_NE(told[0].text.find("remove /journal/" + record), std::string::npos) << told[0].text;
        }
    }
}

// A sector that holds one of our own sectors at the keep, with no record in this process's
// journal (the scan of another user, with a journal of its own, was cut short there), is never
// kept as the disk's content: nothing is written to that disk, it is named with what to do, and
// the other user's journal still gives the sector back afterwards.
TEST_F(MailboxJournal, SectorOfOursWithoutARecordHereIsLeftAlone)
{
    struct Leftover {
        const char* name;
        int writes;  // the scan died after this many writes to drive 0
    };
    const Leftover cases[] = {{"a knock sector", 1}, {"a request", 5}};
    for (const Leftover& l : cases) {
        SCOPED_TRACE(l.name);
        const CutShort c = DieAfterWritesTo(0, l.writes);
        const auto& [emulator, lba, own, knocked, before, left] = c;
        NewProcess(emulator, std::make_shared<CrashJournalFiles>());  // another user's journal
        emulator->ClearIoLog();
        (void)EnumerateControllers(nullptr);
        for (const sim::IoRecord& io : emulator->IoLog())
            EXPECT_FALSE(io.write && io.drive == 0) << "offset " << io.offset;
        EXPECT_EQ(emulator->PeekSector(0, lba), knocked);
        ASSERT_EQ(CountNotes(MailboxJournalNote::Kind::Waiting), 1);
        const MailboxJournalNote& note = *FirstNote(MailboxJournalNote::Kind::Waiting);
        EXPECT_EQ(note.drive, 0);
        EXPECT_NE(note.text.find("start the manager as the user whose scan was cut short"), std::string::npos)
            << note.text;

        NewProcess(emulator, left);  // the user whose scan it was
        (void)EnumerateControllers(nullptr);
        EXPECT_EQ(Differences(before, LowSectors(*emulator)), "");
        EXPECT_TRUE(left->Names().empty());
    }
}

// A journal whose folder opens but whose records cannot be written (a full or read-only file
// system): no mailbox sector is written, and that is told once per start as the reason no
// controller is found.
TEST_F(MailboxJournal, JournalThatCannotBeWrittenIsTold)
{
    struct Unwritable {
        const char* name;
        UnwritableJournal::Step step;
        const char* reason;
    };
    const Unwritable cases[] = {
        {"full: the record cannot be written", UnwritableJournal::Step::Write, "No space left on device"},
        {"full: the record cannot be synced", UnwritableJournal::Step::Sync, "No space left on device"},
        {"read-only: the record cannot be named", UnwritableJournal::Step::Rename, "Read-only file system"},
        {"the folder cannot be synced", UnwritableJournal::Step::SyncFolder, "Input/output error"},
    };
    for (const Unwritable& u : cases) {
        SCOPED_TRACE(u.name);
        auto emulator = std::make_shared<sim::Emulator>(EveryLayout());
        auto files = std::make_shared<UnwritableJournal>(u.step, u.reason);
        (void)WatchedProcess(emulator, files);
        emulator->ClearIoLog();
        EXPECT_EQ(EnumerateControllers(nullptr), 0);
        ASSERT_TRUE(SetForceRescan(1));
        EXPECT_EQ(EnumerateControllers(nullptr), 0);
        for (const sim::IoRecord& io : emulator->IoLog())
            EXPECT_FALSE(io.write) << "drive " << io.drive << " offset " << io.offset;
        EXPECT_TRUE(files->Empty());
        ASSERT_EQ(CountNotes(MailboxJournalNote::Kind::Unusable), 1);
        const std::string& text = FirstNote(MailboxJournalNote::Kind::Unusable)->text;
        EXPECT_NE(text.find("/full/journal cannot be written (" + std::string(u.reason) + ")"), std::string::npos) << text;
        EXPECT_NE(text.find("no controller is found"), std::string::npos) << text;
    }
}

// A write-back the system refuses (the disk became active swap): told, and only then the record
// dropped, since what it keeps is no longer the disk's to get back; a record whose sector was
// never written over goes without a word.
TEST_F(MailboxJournal, WriteBackTheSystemRefusesIsToldThenDropped)
{
    struct Refusal {
        const char* name;
        bool cutShortFirst;     // a scan died on drive 0 before; this process replays it
        int refuseAfterWrites;  // drive 0 refuses every write after this many (0: from the start)
        int refusedNotes;
    };
    const Refusal cases[] = {
        {"refused from the first write: nothing of ours reached the sector", false, 0, 0},
        {"refused after the knock, at the write-back", false, 1, 1},
        {"refused at the next start's write-back", true, 0, 1},
    };
    for (const Refusal& r : cases) {
        SCOPED_TRACE(r.name);
        CutShort c;
        if (r.cutShortFirst) {
            c = DieAfterFirstWriteToDrive0();
        } else {
            c.emulator = std::make_shared<sim::Emulator>(EveryLayout());
            c.lba = static_cast<uint64_t>(c.emulator->MailboxLba(0));
            c.own = c.emulator->PeekSector(0, c.lba);
            c.left = std::make_shared<CrashJournalFiles>();
        }
        const std::array<uint8_t, 512> start = c.emulator->PeekSector(0, c.lba);
        auto cut = WatchedProcess(c.emulator, c.left);
        int writes = 0;
        if (r.refuseAfterWrites == 0)
            cut->refuseWrites.insert(0);
        cut->afterWrite = [&writes, &r, raw = cut.get()](int drive, int64_t, const uint8_t*) {
            if (drive == 0 && ++writes == r.refuseAfterWrites)
                raw->refuseWrites.insert(0);
        };
        (void)EnumerateControllers(nullptr);
        EXPECT_TRUE(c.left->Names().empty());
        EXPECT_EQ(CountNotes(MailboxJournalNote::Kind::Refused), r.refusedNotes);
        EXPECT_EQ(CountNotes(MailboxJournalNote::Kind::NotWrittenBack), 0);
        if (r.refuseAfterWrites == 0) {
            EXPECT_EQ(c.emulator->PeekSector(0, c.lba), start);
        }
        if (const MailboxJournalNote* note = FirstNote(MailboxJournalNote::Kind::Refused)) {
            EXPECT_EQ(note->drive, 0);
            EXPECT_EQ(note->lba, c.lba);
            EXPECT_NE(note->text.find("refused"), std::string::npos) << note->text;
        }
    }
}

// Something else writes the sector right after our write-back (md rewriting its bitmap): it is
// told as a change under us, never as a scan cut short, and their data stays.
TEST_F(MailboxJournal, SectorWrittenUnderUsDuringAnExchangeIsToldSo)
{
    auto emulator = std::make_shared<sim::Emulator>(EveryLayout());
    const uint64_t lba = static_cast<uint64_t>(emulator->MailboxLba(0));
    const std::array<uint8_t, 512> own = emulator->PeekSector(0, lba);
    std::array<uint8_t, 512> theirs{};
    for (size_t i = 0; i < theirs.size(); ++i)
        theirs[i] = static_cast<uint8_t>(i * 7 + 3);
    auto files = std::make_shared<CrashJournalFiles>();
    auto cut = WatchedProcess(emulator, files);
    bool written = false;
    cut->afterWrite = [&](int drive, int64_t at, const uint8_t* data) {
        if (!written && drive == 0 && at == static_cast<int64_t>(lba * 512) && std::memcmp(data, own.data(), 512) == 0) {
            written = true;
            emulator->PokeSector(0, lba, theirs.data());
        }
    };
    (void)EnumerateControllers(nullptr);
    ASSERT_TRUE(written);
    EXPECT_EQ(emulator->PeekSector(0, lba), theirs);
    EXPECT_TRUE(files->Names().empty());
    ASSERT_EQ(CountNotes(MailboxJournalNote::Kind::Dropped), 1);
    const std::string& text = FirstNote(MailboxJournalNote::Kind::Dropped)->text;
    EXPECT_NE(text.find("changed under us"), std::string::npos) << text;
    EXPECT_EQ(text.find("cut short"), std::string::npos) << text;
}

// What the journal costs a first scan of three controller disks: the scan's one file (a file
// sync and a folder sync) however many disks it knocks, and still one cache flush per write-back
// before anything of it goes. The figure goes to the test's output.
TEST_F(MailboxJournal, FirstScanOfThreeControllerDisksSyncsTheJournalOnce)
{
    sim::Scenario world;
    for (int c = 0; c < 3; ++c) {
        world.controllers.push_back(discoverytest::MakeController(0x3000u + static_cast<uint32_t>(c), 1));
        discoverytest::ShowDisk(world, c, c, 0);
    }
    auto emulator = std::make_shared<sim::Emulator>(world);
    auto steps = std::make_shared<CutOff>();  // the journal's file steps
    auto files = std::make_shared<CrashJournalFiles>(steps);
    (void)WatchedProcess(emulator, files);
    EXPECT_EQ(EnumerateControllers(nullptr), 3);
    uint64_t flushes = 0;
    for (int d = 0; d < 3; ++d)
        flushes += emulator->Flushes(d);
    std::printf("first scan, three controller disks: %d file syncs, %d folder syncs, %llu drive cache flushes\n",
                steps->syncs, steps->folderSyncs, static_cast<unsigned long long>(flushes));
    EXPECT_EQ(steps->syncs, 1);
    EXPECT_EQ(steps->folderSyncs, 1);
    EXPECT_GE(flushes, 3u);
    EXPECT_TRUE(files->Names().empty());
}

// A write-back that failed leaves its record for later; when another writer writes the sector
// before this run comes back to it, the record goes as written over by another writer, never as a
// scan cut short. Every message names the disk as the running system does.
TEST_F(MailboxJournal, RecordOfAFailedWriteBackIsNeverToldAsACutShortScan)
{
    auto emulator = std::make_shared<sim::Emulator>(EveryLayout());
    const uint64_t lba = static_cast<uint64_t>(emulator->MailboxLba(0));
    const std::array<uint8_t, 512> own = emulator->PeekSector(0, lba);
    std::array<uint8_t, 512> theirs{};
    for (size_t i = 0; i < theirs.size(); ++i)
        theirs[i] = static_cast<uint8_t>(i * 29 + 5);
    auto files = std::make_shared<CrashJournalFiles>();
    auto cut = WatchedProcess(emulator, files);
    cut->systemNames[0] = "/dev/sda";
    cut->failWrite = [&](int drive, int64_t at, const uint8_t* data) {
        return drive == 0 && at == static_cast<int64_t>(lba * 512) && std::memcmp(data, own.data(), 512) == 0;
    };
    (void)EnumerateControllers(nullptr);
    EXPECT_EQ(Records(*files).size(), 1u);  // the sector still holds ours
    cut->failWrite = nullptr;
    ASSERT_EQ(emulator->Write(0, static_cast<int64_t>(lba * 512), theirs.data(), 512), 512);
    ASSERT_TRUE(SetForceRescan(1));
    (void)EnumerateControllers(nullptr);
    EXPECT_EQ(emulator->PeekSector(0, lba), theirs);
    EXPECT_TRUE(Records(*files).empty());
    ASSERT_EQ(CountNotes(MailboxJournalNote::Kind::Dropped), 1);
    const std::string& text = FirstNote(MailboxJournalNote::Kind::Dropped)->text;
    EXPECT_EQ(text.find("cut short"), std::string::npos) << text;
    EXPECT_NE(text.find("another writer"), std::string::npos) << text;
    EXPECT_NE(text.find("sector " + std::to_string(lba) + " of drive 0 (/dev/sda, Plain Disk 0, serial PLAIN0000)"),
              std::string::npos)
        << text;
    for (const MailboxJournalNote& note : notes_)
        EXPECT_EQ(note.text.find("PhysicalDrive"), std::string::npos) << note.text;
}

class JournalFolder : public MailboxJournal {
protected:
    void SetUp() override
    {
        MailboxJournal::SetUp();
        char pattern[] = "/tmp/quillon-journal-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root_ = pattern;
    }
    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
        MailboxJournal::TearDown();
    }
    std::string root_;
};

// The folder is made for its owner only; a folder that is a link, no folder, writable by others
// or another user's is refused, and then no mailbox sector is written at all.
TEST_F(JournalFolder, OnlyAFolderOfItsOwnIsUsed)
{
    const std::string made = root_ + "/state/quillon/mailbox-journal";
    auto files = MakeFolderJournalFiles(made);
    std::string error;
    ASSERT_TRUE(files->Prepare(&error)) << error;
    struct stat st {};
    ASSERT_EQ(::stat(made.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    const uint8_t bytes[3] = {1, 2, 3};
    ASSERT_TRUE(files->Write("a.tmp", bytes, 3) && files->Sync("a.tmp") && files->Rename("a.tmp", "a.rec")
                && files->SyncFolder());
    std::vector<uint8_t> back;
    EXPECT_TRUE(files->Read("a.rec", back, 3));
    EXPECT_EQ(back, std::vector<uint8_t>(bytes, bytes + 3));
    EXPECT_FALSE(files->Read("a.rec", back, 2));

    std::filesystem::create_directory(root_ + "/target");
    ::chmod((root_ + "/target").c_str(), 0700);
    std::filesystem::create_directory_symlink(root_ + "/target", root_ + "/link");
    std::filesystem::create_directory(root_ + "/open");
    ::chmod((root_ + "/open").c_str(), 0777);
    std::filesystem::create_directory(root_ + "/group");
    ::chmod((root_ + "/group").c_str(), 0770);
    { std::FILE* f = std::fopen((root_ + "/file").c_str(), "w"); ASSERT_NE(f, nullptr); std::fclose(f); }
    struct Refused {
        std::string folder;
        const char* reason;
    };
    std::vector<Refused> refused = {{root_ + "/link", "symbolic link"},
                                    {root_ + "/open", "others may write"},
                                    {root_ + "/group", "others may write"},
                                    {root_ + "/file", "no folder"}};
    if (::geteuid() == 0) {
        std::filesystem::create_directory(root_ + "/theirs");
        ::chmod((root_ + "/theirs").c_str(), 0700);
        ASSERT_EQ(::chown((root_ + "/theirs").c_str(), 65534, 65534), 0);
        refused.push_back({root_ + "/theirs", "another user"});
    }
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.folder);
        error.clear();
        auto refusedFiles = MakeFolderJournalFiles(r.folder);
        EXPECT_FALSE(refusedFiles->Prepare(&error));
        EXPECT_NE(error.find(r.reason), std::string::npos) << error;

        ResetTransportState();
        auto emulator = std::make_shared<sim::Emulator>(EveryLayout());
        sim::InstallEmulator(emulator);
        SetMailboxJournalFiles(refusedFiles);
        notes_.clear();
        emulator->ClearIoLog();
        EXPECT_EQ(EnumerateControllers(nullptr), 0);
        for (const sim::IoRecord& io : emulator->IoLog())
            EXPECT_FALSE(io.write) << "drive " << io.drive << " offset " << io.offset;
        ASSERT_EQ(CountNotes(MailboxJournalNote::Kind::Unusable), 1);
        EXPECT_NE(notes_.front().text.find(r.folder), std::string::npos) << notes_.front().text;
    }
}

// Two processes scanning at once: the file of a scan that still runs (held by its process) is
// left alone by the other process's pass through the journal, and goes through the next one
// once its process is gone.
TEST_F(JournalFolder, ARunningScansFileIsLeftAloneByAnotherProcess)
{
    const CutShort c = DieAfterFirstWriteToDrive0();
    const auto& [emulator, lba, own, knocked, before, left] = c;
    const std::string folder = root_ + "/journal";
    auto running = MakeFolderJournalFiles(folder);
    std::string error;
    ASSERT_TRUE(running->Prepare(&error)) << error;
    std::string scan;
    for (const std::string& name : left->Names()) {
        if (name.rfind("scan-", 0) == 0)
            scan = name;
    }
    ASSERT_FALSE(scan.empty());
    const std::vector<uint8_t> bytes = left->Get(scan);
    ASSERT_TRUE(running->Write(scan, bytes.data(), bytes.size()) && running->Hold(scan));

    for (bool scanRuns : {true, false}) {
        SCOPED_TRACE(scanRuns ? "while its scan runs" : "once its process is gone");
        if (!scanRuns)
            running->Unhold(scan);
        ResetTransportState();
        sim::InstallEmulator(emulator);
        auto other = MakeFolderJournalFiles(folder);
        SetMailboxJournalFiles(other);
        notes_.clear();
        (void)EnumerateControllers(nullptr);
        std::vector<std::string> names;
        ASSERT_TRUE(other->List(names));
        if (scanRuns) {
            EXPECT_EQ(names, std::vector<std::string>{scan});
            EXPECT_EQ(emulator->PeekSector(0, lba), knocked);
            EXPECT_EQ(CountNotes(MailboxJournalNote::Kind::WrittenBack), 0);
        } else {
            EXPECT_TRUE(names.empty());
            EXPECT_EQ(Differences(before, LowSectors(*emulator)), "");
            EXPECT_EQ(CountNotes(MailboxJournalNote::Kind::WrittenBack), 1);
        }
        EXPECT_EQ(CountNotes(MailboxJournalNote::Kind::Damaged), 0);
    }
}

// The default folder: root's under /var/lib, anyone else's in the user's state folder.
TEST(MailboxJournalDefaults, FolderOfTheUser)
{
    const char* saved = std::getenv("XDG_STATE_HOME");
    const std::string keep = saved != nullptr ? saved : "";
    ::setenv("XDG_STATE_HOME", "/somewhere/state", 1);
    const std::string folder = DefaultMailboxJournalFolder();
    if (::geteuid() == 0)
        EXPECT_EQ(folder, "/var/lib/quillon/mailbox-journal");
    else
        EXPECT_EQ(folder, "/somewhere/state/quillon/mailbox-journal");
    if (saved != nullptr)
        ::setenv("XDG_STATE_HOME", keep.c_str(), 1);
    else
        ::unsetenv("XDG_STATE_HOME");
}

}  // namespace journalcases
