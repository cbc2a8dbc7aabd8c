// The journal of kept mailbox sectors: a scan that dies at any I/O step leaves the next process
// what it needs to give every disk its own sector back, and nothing else is ever written from it.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <array>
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
// journal is empty, and each sector written back is told once.
TEST_F(MailboxJournal, ScanCutOffAtEveryStepIsMendedByTheNextProcess)
{
    struct CutCase {
        const char* name;
        bool rescan;
        bool onlySynced;  // the crash keeps only synced files and names, or everything written
    };
    const CutCase cases[] = {
        {"first scan, synced files survive", false, true},
        {"first scan, every write survives", false, false},
        {"forced rescan, synced files survive", true, true},
        {"forced rescan, every write survives", true, false},
    };
    for (const CutCase& c : cases) {
        SCOPED_TRACE(c.name);
        int mended = 0;
        for (int64_t limit = 0;; ++limit) {
            SCOPED_TRACE("cut after step " + std::to_string(limit));
            auto emulator = std::make_shared<sim::Emulator>(EveryLayout());
            const Sectors before = LowSectors(*emulator);
            auto cut = std::make_shared<CutOff>();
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

// A record that does not check is named and set aside; nothing is written from it.
TEST_F(MailboxJournal, DamagedRecordIsNamedAndNeverWrittenFrom)
{
    struct Damage {
        const char* name;
        void (*apply)(std::vector<uint8_t>& bytes);
    };
    const Damage damages[] = {
        {"one byte of the kept content changed", [](std::vector<uint8_t>& b) { b[300] ^= 0x01; }},
        {"cut short", [](std::vector<uint8_t>& b) { b.resize(b.size() / 2); }},
        {"empty", [](std::vector<uint8_t>& b) { b.clear(); }},
        {"one byte longer", [](std::vector<uint8_t>& b) { b.push_back(0); }},
        {"another drive number, checksum made anew", [](std::vector<uint8_t>& b) {
             MailboxJournalRecord r;
             ASSERT_TRUE(DecodeMailboxJournalRecord(b.data(), b.size(), r));
             r.drive = 5;
             const auto encoded = EncodeMailboxJournalRecord(r);
             b.assign(encoded.begin(), encoded.end());
         }},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.name);
        const CutShort c = DieAfterFirstWriteToDrive0();
        const auto& [emulator, lba, own, knocked, before, left] = c;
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
        EXPECT_NE(notes_.front().text.find("/journal/" + records[0]), std::string::npos) << notes_.front().text;
    }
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
