// Disks the running system holds: the partition-table gap a held disk may still be knocked in,
// scans that leave the other held disks alone (not one write) and name each once, controllers
// reached through their other disks, and the per-disk lock between handles, threads and
// processes.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "discovery_fixture.h"
#include "sim/disk_layout.h"
#include "tests/support/file_drive.h"
#include "tests/support/poll_check.h"

namespace {

using discoverytest::DrivePath;
using discoverytest::MakeController;
using discoverytest::PlainDisk;
using discoverytest::ShowDisk;
using discoverytest::ShowVolume;
using discoverytest::WorldTest;

// ---- The gap of a partition table ------------------------------------------------------------

struct Sectors {
    std::map<uint64_t, std::array<uint8_t, 512>> map;
    uint8_t* At(uint64_t lba) { return map[lba].data(); }
    protocol::SectorReader Reader() const
    {
        return [this](uint64_t lba, uint8_t* out) {
            const auto found = map.find(lba);
            if (found == map.end())
                std::memset(out, 0, 512);
            else
                std::memcpy(out, found->second.data(), 512);
            return true;
        };
    }
};

Sectors Layout(sim::PartitionKind kind, uint32_t firstLba)
{
    sim::SectorStore store;
    sim::WritePartitionLayout({kind, firstLba}, 2097152, 0x1234, store);
    Sectors s;
    for (const auto& [lba, sector] : store.Sectors())
        std::memcpy(s.At(lba), sector.data(), 512);
    return s;
}

// Writes the entry array's and the header's CRCs again after a change.
void ResealGpt(Sectors& s)
{
    const uint64_t first = protocol::LoadLe32(s.At(1) + 72) | (uint64_t{protocol::LoadLe32(s.At(1) + 76)} << 32);
    std::vector<uint8_t> entries(128 * 128, 0);
    for (uint32_t i = 0; i < 32; ++i)
        std::memcpy(entries.data() + i * 512, s.At(first + i), 512);
    protocol::StoreLe32(s.At(1) + 88, GptCrc32(entries.data(), entries.size()));
    protocol::StoreLe32(s.At(1) + 16, 0);
    protocol::StoreLe32(s.At(1) + 16, GptCrc32(s.At(1), 92));
}

// Moves the GPT entry array to `first` (its old place zeroed) and reseals the header.
Sectors GptArrayAt(uint64_t first, uint32_t coveredFrom)
{
    Sectors s = Layout(sim::PartitionKind::Gpt, 2048);
    for (uint32_t i = 0; i < 32; ++i) {
        std::memcpy(s.At(first + i), s.At(2 + i), 512);
        std::memset(s.At(2 + i), 0, 512);
    }
    protocol::StoreLe32(s.At(first) + 32, coveredFrom);
    protocol::StoreLe32(s.At(1) + 72, static_cast<uint32_t>(first));
    protocol::StoreLe32(s.At(1) + 76, static_cast<uint32_t>(first >> 32));
    ResealGpt(s);
    return s;
}

// Sets MBR or EBR entry `i` of `sector`.
void Entry(uint8_t* sector, int i, uint8_t type, uint32_t start, uint32_t count)
{
    uint8_t* e = sector + 446 + 16 * i;
    std::memset(e, 0, 16);
    e[4] = type;
    protocol::StoreLe32(e + 8, start);
    protocol::StoreLe32(e + 12, count);
}

// An EBR at `lba`: a logical partition from `logical` (relative to the EBR; none when its count
// is 0) and a link to the next EBR at `link` (relative to the extended entry; none when 0).
struct EbrSpec {
    uint64_t lba;
    uint32_t logical;
    uint32_t count;
    uint32_t link;
};

// The MBR with its partition at 2048, an extended entry 2 at `extended` of two sectors, and EBRs.
Sectors WithExtended(uint32_t extended, const std::vector<EbrSpec>& ebrs = {})
{
    Sectors s = Layout(sim::PartitionKind::Mbr, 2048);
    Entry(s.At(0), 1, 0x05, extended, 2);
    for (const EbrSpec& ebr : ebrs) {
        uint8_t* e = s.At(ebr.lba);
        std::memset(e, 0, 512);
        e[510] = 0x55;
        e[511] = 0xAA;
        if (ebr.count != 0)
            Entry(e, 0, 0x83, ebr.logical, ebr.count);
        if (ebr.link != 0)
            Entry(e, 1, 0x05, ebr.link, 2);
    }
    return s;
}

TEST(PartitionGap, OnlyOutsideEveryPartitionOfAValidTable)
{
    struct Case {
        const char* name;
        std::function<Sectors()> disk;
        uint64_t lba;
        bool gap;
    };
    const Case cases[] = {
        {"mbr gap", [] { return Layout(sim::PartitionKind::Mbr, 2048); }, 39, true},
        {"mbr sector itself", [] { return Layout(sim::PartitionKind::Mbr, 2048); }, 0, false},
        {"mbr first sector of the partition", [] { return Layout(sim::PartitionKind::Mbr, 2048); }, 2048, false},
        {"mbr inside the partition", [] { return Layout(sim::PartitionKind::Mbr, 63); }, 100, false},
        {"mbr without the boot signature",
         [] {
             Sectors s = Layout(sim::PartitionKind::Mbr, 2048);
             s.At(0)[511] = 0;
             return s;
         },
         39, false},
        {"mbr without a partition",
         [] {
             Sectors s = Layout(sim::PartitionKind::Mbr, 2048);
             std::memset(s.At(0) + 446, 0, 64);
             return s;
         },
         39, false},
        {"mbr entry with a bad boot flag",
         [] {
             Sectors s = Layout(sim::PartitionKind::Mbr, 2048);
             s.At(0)[446] = 0x12;
             return s;
         },
         39, false},
        {"mbr extended partition holds its logical ones",
         [] {
             Sectors s = Layout(sim::PartitionKind::Mbr, 2048);
             uint8_t* e = s.At(0) + 446 + 16;
             e[4] = 0x05;
             protocol::StoreLe32(e + 8, 32);
             protocol::StoreLe32(e + 12, 1000);
             return s;
         },
         39, false},
        {"mbr entry of type 0 with a size over the sector",
         [] {
             Sectors s = Layout(sim::PartitionKind::Mbr, 2048);
             Entry(s.At(0), 2, 0x00, 34, 100);
             return s;
         },
         39, false},
        {"mbr entry of type 0 with a size elsewhere",
         [] {
             Sectors s = Layout(sim::PartitionKind::Mbr, 2048);
             Entry(s.At(0), 2, 0x00, 100, 100);
             return s;
         },
         39, true},
        {"mbr entry of type 0 without a size is unused",
         [] {
             Sectors s = Layout(sim::PartitionKind::Mbr, 2048);
             Entry(s.At(0), 2, 0x00, 34, 0);
             return s;
         },
         39, true},
        {"logical partition outside its extended entry", [] { return WithExtended(34, {{34, 2, 1000, 0}}); }, 39,
         false},
        {"logical partitions along the chain elsewhere",
         [] { return WithExtended(34, {{34, 2000, 10, 100}, {134, 1, 1, 0}}); }, 39, true},
        {"second ebr's logical partition over the sector, linked from the extended entry",
         [] { return WithExtended(30, {{30, 3000, 10, 2}, {32, 5, 10, 0}}); }, 39, false},
        {"an ebr linked to the sector", [] { return WithExtended(34, {{34, 2000, 10, 5}}); }, 39, false},
        {"ebr chain that loops",
         [] {
             Sectors s = WithExtended(34, {{34, 2000, 10, 100}, {134, 2100, 10, 0}});
             Entry(s.At(134), 1, 0x05, 0, 2);  // back to the first EBR
             return s;
         },
         39, false},
        {"ebr chain longer than any table",
         [] {
             std::vector<EbrSpec> chain;
             for (uint32_t k = 0; k < 300; ++k)
                 chain.push_back({34 + (k == 0 ? 0 : 100 + k), 0, 0, 101 + k});
             return WithExtended(34, chain);
         },
         39, false},
        {"an ebr chain ends at a sector without the boot signature",
         [] { return WithExtended(34, {{34, 2000, 10, 100}}); }, 39, true},
        {"gpt gap", [] { return Layout(sim::PartitionKind::Gpt, 2048); }, 39, true},
        {"gpt entry array above 2^32 is read there", [] { return GptArrayAt((uint64_t{1} << 32) + 2, 2048); }, 39,
         true},
        {"gpt entry array above 2^32 with a partition over the sector",
         [] { return GptArrayAt((uint64_t{1} << 32) + 2, 34); }, 39, false},
        {"gpt entry array's last sector, its entries unused", [] { return Layout(sim::PartitionKind::Gpt, 34); }, 33,
         true},
        {"gpt entry array's last sector with an entry in use",
         [] {
             Sectors s = Layout(sim::PartitionKind::Gpt, 34);
             uint8_t* e = s.At(33) + 3 * 128;  // the array's last entry
             std::memcpy(e, s.At(2), 16);
             protocol::StoreLe32(e + 32, 4000);
             protocol::StoreLe32(e + 40, 5000);
             ResealGpt(s);
             return s;
         },
         33, false},
        {"gpt entry array's last sector, the header's crc damaged",
         [] {
             Sectors s = Layout(sim::PartitionKind::Gpt, 34);
             s.At(1)[16] ^= 1;
             return s;
         },
         33, false},
        {"gpt entry array's last sector, the array's crc damaged",
         [] {
             Sectors s = Layout(sim::PartitionKind::Gpt, 34);
             s.At(1)[88] ^= 1;
             protocol::StoreLe32(s.At(1) + 16, 0);
             protocol::StoreLe32(s.At(1) + 16, GptCrc32(s.At(1), 92));
             return s;
         },
         33, false},
        {"gpt entry array's sector before its last", [] { return Layout(sim::PartitionKind::Gpt, 34); }, 32, false},
        {"gpt header", [] { return Layout(sim::PartitionKind::Gpt, 2048); }, 1, false},
        {"gpt entry array", [] { return Layout(sim::PartitionKind::Gpt, 2048); }, 20, false},
        {"gpt partition", [] { return Layout(sim::PartitionKind::Gpt, 2048); }, 4096, false},
        {"gpt entry changed after its crc",
         [] {
             Sectors s = Layout(sim::PartitionKind::Gpt, 2048);
             s.At(2)[40] ^= 1;
             return s;
         },
         39, false},
        {"gpt header changed after its crc",
         [] {
             Sectors s = Layout(sim::PartitionKind::Gpt, 2048);
             s.At(1)[40] ^= 1;
             return s;
         },
         39, false},
        {"gpt second partition over the sector",
         [] {
             Sectors s = Layout(sim::PartitionKind::Gpt, 2048);
             uint8_t* e = s.At(2) + 128;
             std::memcpy(e, s.At(2), 16);
             protocol::StoreLe32(e + 32, 34);
             protocol::StoreLe32(e + 40, 2047);
             ResealGpt(s);
             return s;
         },
         39, false},
        {"gpt resealed without one over the sector",
         [] {
             Sectors s = Layout(sim::PartitionKind::Gpt, 2048);
             uint8_t* e = s.At(2) + 128;
             std::memcpy(e, s.At(2), 16);
             protocol::StoreLe32(e + 32, 40);
             protocol::StoreLe32(e + 40, 2047);
             ResealGpt(s);
             return s;
         },
         39, true},
        {"gpt with an entry count past any disk",
         [] {
             Sectors s = Layout(sim::PartitionKind::Gpt, 2048);
             protocol::StoreLe32(s.At(1) + 80, 0x7FFFFFFF);
             ResealGpt(s);
             return s;
         },
         39, false},
        {"blank", [] { return Sectors(); }, 39, false},
        {"apple map", [] { return Layout(sim::PartitionKind::Apple, 0); }, 39, false},
    };
    for (const Case& c : cases) {
        const Sectors disk = c.disk();
        EXPECT_EQ(LbaInPartitionGap(disk.Reader(), c.lba), c.gap) << c.name;
    }
    // A table that cannot be read leaves no gap.
    EXPECT_FALSE(LbaInPartitionGap([](uint64_t, uint8_t*) { return false; }, 39));
    // Nor does a chain of EBRs that cannot be followed.
    const Sectors extended = WithExtended(34);
    const protocol::SectorReader read = extended.Reader();
    EXPECT_FALSE(LbaInPartitionGap([&read](uint64_t lba, uint8_t* out) { return lba != 34 && read(lba, out); }, 39));
}

// ---- Scans over held disks -------------------------------------------------------------------

// Drive 0 a plain disk, drives 1 and 2 the same controller (its volume, mailbox 39 after an MBR
// at 2048; a free disk, mailbox 62 after an MBR at 63).
sim::Scenario OneControllerTwoDrives()
{
    sim::Scenario s;
    sim::Controller c = MakeController(1, 3);
    discoverytest::AddVolume(c, 0, 1, {0, 1});
    s.controllers.push_back(c);
    PlainDisk(s, 0, "System Disk", "SYS0001");
    ShowVolume(s, 1, 0, 0);
    ShowDisk(s, 2, 0, 2, {sim::PartitionKind::Mbr, 63});
    return s;
}

class HeldDisks : public WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        SetLeftAloneReport([this](const LeftAloneDisk& disk) { told_.push_back(disk); });
    }
    void TearDown() override
    {
        SetLeftAloneReport(nullptr);
        WorldTest::TearDown();
    }
    int Writes(int drive) const
    {
        int writes = 0;
        for (const sim::IoRecord& r : emulator_->IoLog())
            writes += r.drive == drive && r.write;
        return writes;
    }
    // A first scan, a scan without change and a forced rescan.
    int ThreeScans()
    {
        KRC5X_CONTROLLER_INFO records[kMaxControllers];
        int found = EnumerateControllers(records);
        EXPECT_EQ(EnumerateControllers(records), found);
        EXPECT_TRUE(SetForceRescan(1));
        EXPECT_EQ(EnumerateControllers(records), found);
        return found;
    }
    std::vector<LeftAloneDisk> told_;
};

TEST_F(HeldDisks, KnockedInTheGapOtherwiseLeftAloneAndNamedOnce)
{
    struct Case {
        const char* name;
        int drive;
        platform::DiskUse use;
        sim::PartitionLayout layout;  // the held drive's table
        int controllers;
        int entryDrive;               // the drive the controller is reached through
        bool knocked;                 // the held drive was written to
        const char* reason;
        std::function<void(sim::Emulator&)> tweak = nullptr;  // after the start, before the scans
    };
    platform::DiskUse mountedPartition;
    mountedPartition.mounted = true;
    platform::DiskUse wholeDiskRaid;
    wholeDiskRaid.raidMember = true;
    wholeDiskRaid.wholeDisk = true;
    platform::DiskUse lvmSwap;
    lvmSwap.lvm = true;
    lvmSwap.swap = true;
    platform::DiskUse busy;
    busy.busy = true;
    busy.wholeDisk = true;
    // What the kernel keeps: a partition added by BLKPG (or left by a table rewritten without a
    // re-read) over the mailbox sector 39 of an MBR at 2048, or partitions clear of it.
    platform::DiskUse kernelOverMailbox = mountedPartition;
    kernelOverMailbox.kernelPartitions = {{2048, 4096}, {34, 65502}};
    platform::DiskUse kernelClear = mountedPartition;
    kernelClear.kernelPartitions = {{2048, 4096}, {40, 2008}};
    platform::DiskUse loopPartition;
    loopPartition.loop = true;
    loopPartition.kernelPartitions = {{2048, 4096}};
    platform::DiskUse loopWhole = loopPartition;
    loopWhole.wholeDisk = true;
    // Another program with the disk open for writing: the whole disk, a partition clear of the
    // mailbox sector 39, a partition over it.
    platform::DiskUse writerWhole;
    writerWhole.writers.push_back({4242, "qemu-system-x86", true, {}});
    platform::DiskUse writerClear;
    writerClear.writers.push_back({812, "postgres", false, {2048, 4096}});
    writerClear.kernelPartitions = {{2048, 4096}};
    platform::DiskUse writerOver;
    writerOver.writers.push_back({812, "postgres", false, {34, 2014}});
    writerOver.writers.push_back({813, "postgres", false, {34, 2014}});
    writerOver.kernelPartitions = {{34, 2014}};
    // Writers that hold no descriptor open for writing, each named by the way it may write.
    using Kind = platform::DiskWriter::Kind;
    platform::DiskUse writerKinds;
    writerKinds.writers.push_back({5, "sg_dd", true, {}, Kind::ScsiGeneric, "/dev/sg0"});
    writerKinds.writers.push_back({6, "fio", true, {}, Kind::IoUring});
    writerKinds.writers.push_back({7, "smartd", true, {}, Kind::RawIo});
    writerKinds.writers.push_back({8, "db", false, {34, 2014}, Kind::SharedMapping});
    writerKinds.writers.push_back({9, "dd", true, {}});
    writerKinds.kernelPartitions = {{34, 2014}};
    const Case cases[] = {
        {"mounted partition, mailbox in the mbr gap", 1, mountedPartition, {sim::PartitionKind::Mbr, 2048}, 1, 2, true, ""},
        {"mounted partition, mailbox in the gpt gap", 1, mountedPartition, {sim::PartitionKind::Gpt, 2048}, 1, 2, true, ""},
        {"mounted partition, mailbox in the gpt entry array's unused last sector", 1, mountedPartition,
         {sim::PartitionKind::Gpt, 34}, 1, 2, true, ""},
        {"mounted, no partition table", 1, mountedPartition, {sim::PartitionKind::Blank, 0}, 1, 2, false, "mounted"},
        {"whole-disk raid member despite a stale table", 2, wholeDiskRaid, {sim::PartitionKind::Mbr, 63}, 1, 1, false,
         "RAID member"},
        {"lvm and swap in partitions, mailbox inside one", 2, lvmSwap, {sim::PartitionKind::Mbr, 63}, 1, 1, false,
         "LVM / swap",
         [](sim::Emulator& e) {
             // A second partition from sector 40 holds the mailbox sector 62.
             std::array<uint8_t, 512> mbr = e.PeekSector(2, 0);
             uint8_t* entry = mbr.data() + 446 + 16;
             entry[4] = 0x8E;
             protocol::StoreLe32(entry + 8, 40);
             protocol::StoreLe32(entry + 12, 23);
             e.PokeSector(2, 0, mbr.data());
         }},
        {"lvm and swap in partitions, mailbox in the gap", 2, lvmSwap, {sim::PartitionKind::Mbr, 63}, 1, 2, true, ""},
        {"a partition the kernel keeps over the mailbox, not in the table", 1, kernelOverMailbox,
         {sim::PartitionKind::Mbr, 2048}, 1, 2, false, "mounted"},
        {"the kernel's partitions clear of the mailbox", 1, kernelClear, {sim::PartitionKind::Mbr, 2048}, 1, 2, true,
         ""},
        {"a loop device over a partition, mailbox in the gap", 1, loopPartition, {sim::PartitionKind::Mbr, 2048}, 1,
         2, true, ""},
        {"a loop device over the whole disk", 1, loopWhole, {sim::PartitionKind::Mbr, 2048}, 1, 2, false,
         "loop device"},
        {"held for an unknown reason", 0, busy, {sim::PartitionKind::Mbr, 2048}, 1, 2, false,
         "opened exclusively by another program"},
        {"a writer of the whole disk", 1, writerWhole, {sim::PartitionKind::Mbr, 2048}, 1, 2, false,
         "open for writing by qemu-system-x86 (process 4242)"},
        {"a writer of a partition clear of the mailbox", 1, writerClear, {sim::PartitionKind::Mbr, 2048}, 1, 2, true,
         ""},
        {"writers of a partition over the mailbox", 1, writerOver, {sim::PartitionKind::Gpt, 2048}, 1, 2, false,
         "open for writing by postgres (process 812), postgres (process 813)"},
        {"writers by other paths than a descriptor open for writing", 1, writerKinds, {sim::PartitionKind::Mbr, 2048},
         1, 2, false,
         "open for writing by dd (process 9); open through its SCSI generic node /dev/sg0 (SCSI commands write "
         "whatever its mode) by sg_dd (process 5); open for reading with CAP_SYS_RAWIO (SG_IO writes through it) by "
         "smartd (process 7); registered with an io_uring by fio (process 6); mapped shared and writable by db "
         "(process 8)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetTransportState();
        told_.clear();
        sim::Scenario s = OneControllerTwoDrives();
        s.drives[static_cast<size_t>(c.drive)].systemUse = c.use;
        s.drives[static_cast<size_t>(c.drive)].partition = c.layout;
        Start(s);
        if (c.tweak)
            c.tweak(*emulator_);
        EXPECT_EQ(ThreeScans(), c.controllers);
        EXPECT_STREQ(g_transport.mailboxTable.entries[0].devicePath, DrivePath(c.entryDrive).c_str());
        EXPECT_EQ(Writes(c.drive) > 0, c.knocked);
        if (c.knocked) {
            EXPECT_TRUE(told_.empty());
            continue;
        }
        ASSERT_EQ(told_.size(), 1u);
        EXPECT_EQ(told_[0].drive, c.drive);
        EXPECT_EQ(told_[0].reason, c.reason);
        const bool writer = std::string(c.reason).compare(0, 16, "open for writing") == 0;
        EXPECT_NE(told_[0].text.find(writer ? "in use by another program: " + std::string(c.reason)
                                            : "in use by the system: " + std::string(c.reason)
                                                  + ", with no room outside its data"),
                  std::string::npos)
            << told_[0].text;
        const sim::DriveTexts texts = sim::HostDriveTexts(emulator_->GetScenario(), c.drive);
        EXPECT_EQ(told_[0].model, texts.model);
        EXPECT_EQ(told_[0].serial, texts.serial);
    }
}

// A manager that cannot see every other process says so once a start, with what to do, and
// still knocks the disks it finds free: what it cannot see it cannot keep from harm.
TEST_F(HeldDisks, WhatTheLookForWritersCannotSeeIsToldOnce)
{
    sim::Scenario s = OneControllerTwoDrives();
    for (int d : {1, 2})
        s.drives[static_cast<size_t>(d)].systemUse.writersUnseen = "it runs in a PID namespace of its own";
    std::vector<std::string> unseen;
    SetUnseenWritersReport([&unseen](const std::string& text) { unseen.push_back(text); });
    Start(s);
    EXPECT_EQ(ThreeScans(), 1);
    SetUnseenWritersReport(nullptr);
    EXPECT_GT(Writes(1), 0);
    EXPECT_TRUE(told_.empty());
    ASSERT_EQ(unseen.size(), 1u);
    EXPECT_NE(unseen[0].find("cannot all be seen: it runs in a PID namespace of its own."), std::string::npos)
        << unseen[0];
    EXPECT_NE(unseen[0].find("Run the manager as root, in the host's PID namespace"), std::string::npos) << unseen[0];
    // A process that sees them all says nothing.
    ResetTransportState();
    unseen.clear();
    SetUnseenWritersReport([&unseen](const std::string& text) { unseen.push_back(text); });
    Start(OneControllerTwoDrives());
    EXPECT_EQ(ThreeScans(), 1);
    SetUnseenWritersReport(nullptr);
    EXPECT_TRUE(unseen.empty());
}

// Disks that cannot be watched between looks cost a look at every question: that is said once a
// start, with the reason, what it costs and what to do, and the disks are knocked as before.
TEST_F(HeldDisks, ADiskWatchThatCannotBePlacedIsToldOnceWithWhatItCosts)
{
    sim::Scenario s = OneControllerTwoDrives();
    for (int d : {1, 2})
        s.drives[static_cast<size_t>(d)].systemUse.lookUnwatched =
            "the limit of inotify watches (fs.inotify.max_user_watches) is reached";
    std::vector<std::string> told;
    SetUnseenWritersReport([&told](const std::string& text) { told.push_back(text); });
    Start(s);
    EXPECT_EQ(ThreeScans(), 1);
    SetUnseenWritersReport(nullptr);
    EXPECT_GT(Writes(1), 0);
    ASSERT_EQ(told.size(), 1u);
    for (const char* part : {"cannot be watched for other programs' opens between the looks for them: the limit of "
                             "inotify watches (fs.inotify.max_user_watches) is reached.",
                             "20 to 45 % with 10,000 while monitoring", "Raise the limit"})
        EXPECT_NE(told[0].find(part), std::string::npos) << told[0];
}

TEST_F(HeldDisks, AControllerWhoseEveryDiskIsHeldIsNotFound)
{
    sim::Scenario s = OneControllerTwoDrives();
    for (int d : {1, 2}) {
        s.drives[static_cast<size_t>(d)].systemUse.mounted = true;
        s.drives[static_cast<size_t>(d)].systemUse.wholeDisk = true;
    }
    Start(s);
    EXPECT_EQ(ThreeScans(), 0);
    EXPECT_EQ(Writes(1) + Writes(2), 0);
    ASSERT_EQ(told_.size(), 2u);
    EXPECT_EQ(told_[0].drive, 1);
    EXPECT_EQ(told_[1].drive, 2);
    // The plain disk that nothing holds is knocked as before.
    EXPECT_GT(Writes(0), 0);
}

// A controller reached only through disks left alone is known as such (the poll cannot reach it),
// and a full scan keeps listing it as it was, at its place, until a disk is released; a board
// whose disks went away is not kept.
TEST_F(HeldDisks, AControllerWhoseDisksAreLeftAloneStaysListedAndIsKnownAsNotReached)
{
    Start(OneControllerTwoDrives());
    KRC5X_CONTROLLER_INFO before[kMaxControllers];
    ASSERT_EQ(EnumerateControllers(before), 1);
    EXPECT_FALSE(ControllerLeftAlone(0));
    EXPECT_TRUE(DisksLeftAloneNow().empty());
    const auto hold = [](const char* use) {
        return [use](sim::Scenario& s, std::string* e) {
            return sim::SetDriveUse(s, 1, use, true, e) && sim::SetDriveUse(s, 2, use, true, e);
        };
    };
    Change(hold("mounted"));
    uint8_t report[2];
    HW_MONITOR_INFO monitor;
    EXPECT_FALSE(PollControllerStatus(0, report, &monitor, StoredBoardCheck(0)));
    LeftAloneDisk why;
    ASSERT_TRUE(ControllerLeftAlone(0, &why));
    EXPECT_EQ(why.drive, platform::ParsePhysicalDrivePath(g_transport.mailboxTable.entries[0].devicePath));
    EXPECT_EQ(why.reason, "mounted");
    EXPECT_NE(why.text.find("is left alone: in use by the system: mounted"), std::string::npos) << why.text;
    EXPECT_FALSE(ControllerLeftAlone(1));
    // A forced rescan reaches neither disk: the board stays, its record as it was.
    KRC5X_CONTROLLER_INFO records[kMaxControllers];
    EXPECT_TRUE(SetForceRescan(1));
    ASSERT_EQ(EnumerateControllers(records), 1);
    EXPECT_EQ(std::memcmp(&records[0], &before[0], sizeof(records[0])), 0);
    EXPECT_TRUE(ControllerLeftAlone(0));
    ASSERT_EQ(DisksLeftAloneNow().size(), 2u);
    EXPECT_EQ(DisksLeftAloneNow()[0].drive, 1);
    EXPECT_EQ(DisksLeftAloneNow()[1].drive, 2);
    // Released: reached again, and nothing is left alone.
    Change(hold("none"));
    EXPECT_TRUE(SetForceRescan(1));
    ASSERT_EQ(EnumerateControllers(records), 1);
    EXPECT_EQ(uint32_t{records[0].serialNumber}, uint32_t{before[0].serialNumber});
    EXPECT_FALSE(ControllerLeftAlone(0));
    EXPECT_TRUE(DisksLeftAloneNow().empty());
    // One of its disks gone, the other left alone: still there, known through the one left alone.
    Change([](sim::Scenario& s, std::string* e) {
        s.drives[2].kind = sim::HostDriveKind::Absent;
        return sim::SetDriveUse(s, 1, "mounted", true, e);
    });
    EXPECT_TRUE(SetForceRescan(1));
    ASSERT_EQ(EnumerateControllers(records), 1);
    EXPECT_EQ(uint32_t{records[0].serialNumber}, uint32_t{before[0].serialNumber});
    ASSERT_TRUE(ControllerLeftAlone(0, &why));
    EXPECT_EQ(why.drive, 1);
    // Disks that went away leave no board behind.
    Change([](sim::Scenario& s, std::string*) {
        s.drives[1].kind = sim::HostDriveKind::Absent;
        return true;
    });
    EXPECT_TRUE(SetForceRescan(1));
    EXPECT_EQ(EnumerateControllers(records), 0);
}

// Whatever the rule that leaves the disk a controller is reached through alone, the controller is
// known as not reached, and why; found writable again, it is reached.
TEST_F(HeldDisks, EveryRuleThatLeavesTheControllersDiskAloneIsKnown)
{
    struct Case {
        const char* name;
        std::function<void(sim::Scenario&, int drive)> hold;
        bool written;  // another program wrote its mailbox sector during an exchange
        const char* reason;
    };
    const Case cases[] = {
        {"held by the system",
         [](sim::Scenario& s, int d) {
             platform::DiskUse& use = s.drives[static_cast<size_t>(d)].systemUse;
             use.swap = true;
             use.wholeDisk = true;
         },
         false, "swap"},
        {"open for writing by another program",
         [](sim::Scenario& s, int d) {
             s.drives[static_cast<size_t>(d)].systemUse.writers.push_back({4242, "qemu", true, {}});
         },
         false, "open for writing by qemu (process 4242)"},
        {"written by another program during an exchange", nullptr, true,
         "written by another program during an exchange"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetTransportState();
        Start(OneControllerTwoDrives());
        KRC5X_CONTROLLER_INFO records[kMaxControllers];
        ASSERT_EQ(EnumerateControllers(records), 1);
        const int drive = platform::ParsePhysicalDrivePath(g_transport.mailboxTable.entries[0].devicePath);
        if (c.hold)
            Change([&c, drive](sim::Scenario& s, std::string*) { c.hold(s, drive); return true; });
        if (c.written) {
            DriveByNumber handle(drive);
            LeaveWrittenDiskAlone(handle.Get(), MailboxByteOffset(g_transport.mailboxTable.entries[0].mailboxLba));
        }
        uint8_t report[2];
        HW_MONITOR_INFO monitor;
        EXPECT_FALSE(PollControllerStatus(0, report, &monitor, StoredBoardCheck(0)));
        LeftAloneDisk why;
        ASSERT_TRUE(ControllerLeftAlone(0, &why));
        EXPECT_EQ(why.drive, drive);
        EXPECT_EQ(why.reason, c.reason);
        EXPECT_FALSE(why.text.empty());
        if (c.written)
            continue;  // for the run
        Change([drive](sim::Scenario& s, std::string*) {
            s.drives[static_cast<size_t>(drive)].systemUse = platform::DiskUse{};
            return true;
        });
        (void)PollControllerStatus(0, report, &monitor, StoredBoardCheck(0));
        EXPECT_FALSE(ControllerLeftAlone(0));
    }
}

// Drives whose system use is asked through `use` at every question.
class AskedUseDrives final : public platform::DriveProvider {
public:
    AskedUseDrives(std::shared_ptr<platform::DriveProvider> inner, std::function<platform::DiskUse(int)> use)
        : inner_(std::move(inner)), use_(std::move(use))
    {
    }
    std::unique_ptr<platform::Drive> Open(int number, platform::OpenError& error) override
    {
        std::unique_ptr<platform::Drive> drive = inner_->Open(number, error);
        return drive ? std::make_unique<Drive>(std::move(drive), number, *this) : nullptr;
    }
    int asks[platform::kMaxPhysicalDrives] = {};
    int written[platform::kMaxPhysicalDrives] = {};
    // Called after each write of ours goes down (another program's turn), when set.
    std::function<void(int number, int64_t offset)> afterWrite;
    // Called after each read of ours, when set.
    std::function<void(int number, int64_t offset)> afterRead;

private:
    class Drive final : public platform::Drive {
    public:
        Drive(std::unique_ptr<platform::Drive> inner, int number, AskedUseDrives& owner)
            : inner_(std::move(inner)), number_(number), owner_(owner)
        {
        }
        platform::DiskUse SystemUse() const override
        {
            ++owner_.asks[number_];
            return owner_.use_(number_);
        }
        int64_t ReadAt(int64_t offset, void* buffer, uint32_t length) override
        {
            const int64_t done = inner_->ReadAt(offset, buffer, length);
            if (owner_.afterRead)
                owner_.afterRead(number_, offset);
            return done;
        }
        int64_t WriteAt(int64_t offset, const void* buffer, uint32_t length) override
        {
            ++owner_.written[number_];
            const int64_t done = inner_->WriteAt(offset, buffer, length);
            if (owner_.afterWrite)
                owner_.afterWrite(number_, offset);
            return done;
        }
        bool AtaIdentify(uint8_t data[512]) override { return inner_->AtaIdentify(data); }
        bool QueryStorageDescriptor(platform::StorageDescriptor& out) override
        {
            return inner_->QueryStorageDescriptor(out);
        }
        bool Flush() override { return inner_->Flush(); }

    private:
        std::unique_ptr<platform::Drive> inner_;
        int number_;
        AskedUseDrives& owner_;
    };
    std::shared_ptr<platform::DriveProvider> inner_;
    std::function<platform::DiskUse(int)> use_;
};

// The kernel is asked before the first write of an operation on a disk and after its write-back,
// not at every sector: a program that opened the disk for writing meanwhile is told once, and the
// disk is left alone while it holds it.
TEST_F(HeldDisks, AWriterThatCameDuringAnExchangeIsToldAndTheDiskLeftAlone)
{
    Start(OneControllerTwoDrives());
    std::shared_ptr<AskedUseDrives> drives;
    drives = std::make_shared<AskedUseDrives>(platform::CurrentDriveProvider(), [&drives](int number) {
        platform::DiskUse use;
        if (number == 1 && drives->written[1] > 0)
            use.writers.push_back({4242, "fio", true, {}});
        return use;
    });
    platform::SetDriveProvider(drives);
    KRC5X_CONTROLLER_INFO records[kMaxControllers];
    EXPECT_EQ(EnumerateControllers(records), 1);
    const int writesOfTheFirstScan = drives->written[1];
    EXPECT_GT(writesOfTheFirstScan, 4);  // knocks, requests and the write-back of one operation at least
    // Told once, when the scan ends (its disks asked again together), besides the disk being
    // left alone by the scan's later operations on it.
    int came = 0;
    for (const LeftAloneDisk& disk : told_) {
        if (disk.text.find("fio (process 4242) opened the disk for writing while an exchange used its mailbox "
                           "sector") == std::string::npos)
            continue;
        ++came;
        EXPECT_EQ(disk.drive, 1);
    }
    EXPECT_EQ(came, 1);
    // Asked a few times a scan, not at every one of the operation's sectors.
    EXPECT_LT(drives->asks[1], writesOfTheFirstScan);
    // Later scans leave the disk alone while the writer holds it, and name it once.
    EXPECT_TRUE(SetForceRescan(1));
    EXPECT_EQ(EnumerateControllers(records), 1);
    EXPECT_EQ(EnumerateControllers(records), 1);
    EXPECT_EQ(drives->written[1], writesOfTheFirstScan);
    int named = 0;
    came = 0;
    for (const LeftAloneDisk& disk : told_) {
        named += disk.reason == "open for writing by fio (process 4242)";
        came += disk.reason == "opened for writing during an exchange by fio (process 4242)";
    }
    EXPECT_EQ(named, 1);
    EXPECT_EQ(came, 1);
    EXPECT_STREQ(g_transport.mailboxTable.entries[0].devicePath, DrivePath(2).c_str());
    platform::SetDriveProvider(nullptr);
}

// A program that writes the mailbox sector of drive 1 after each of ours, opening and closing the
// disk each time (dd): no look at the kernel shows it, so the first write-back that finds its data
// is what stops the writes. From then on the disk gets none, for the rest of the run: the scan's
// later operations, rescans and the status poll; the controller is reached through drive 2,
// which is still knocked. Told once, by drive, model and serial.
TEST_F(HeldDisks, ADiskAnotherProgramWroteDuringAnExchangeIsLeftAloneForTheRun)
{
    Start(OneControllerTwoDrives());
    auto drives = std::make_shared<AskedUseDrives>(platform::CurrentDriveProvider(),
                                                   [](int) { return platform::DiskUse{}; });
    std::array<uint8_t, 512> theirs{};
    std::memcpy(theirs.data(), "numbered sector 17 of another program", 37);
    drives->afterWrite = [this, &theirs](int number, int64_t offset) {
        if (number == 1 && offset == 39 * 512)
            emulator_->PokeSector(1, 39, theirs.data());
    };
    platform::SetDriveProvider(drives);
    int writesWhenFound = -1;
    SetLeftAloneReport([&](const LeftAloneDisk& disk) {
        told_.push_back(disk);
        if (disk.reason == "written by another program during an exchange")
            writesWhenFound = drives->written[1];
    });
    EXPECT_EQ(ThreeScans(), 1);
    EXPECT_STREQ(g_transport.mailboxTable.entries[0].devicePath, DrivePath(2).c_str());
    int controlWrites = drives->written[2];
    for (int i = 0; i < 3; ++i) {
        uint8_t report[2];
        HW_MONITOR_INFO monitor;
        (void)PollControllerStatus(0, report, &monitor, StoredBoardCheck(0));
    }
    EXPECT_GT(drives->written[2], controlWrites);  // the free disk is still written, by the poll too
    controlWrites = drives->written[2];
    const int asks = drives->asks[1];
    KRC5X_CONTROLLER_INFO records[kMaxControllers];
    EXPECT_TRUE(SetForceRescan(1));
    EXPECT_EQ(EnumerateControllers(records), 1);
    EXPECT_GT(drives->written[2], controlWrites);
    EXPECT_EQ(drives->asks[1], asks);  // nor is the kernel asked about it any more
    ASSERT_GT(writesWhenFound, 0);
    EXPECT_EQ(drives->written[1], writesWhenFound);
    // Their data stays in the sector.
    EXPECT_EQ(emulator_->PeekSector(1, 39), theirs);
    int named = 0;
    for (const LeftAloneDisk& disk : told_) {
        if (disk.reason != "written by another program during an exchange")
            continue;
        ++named;
        EXPECT_EQ(disk.drive, 1);
        EXPECT_EQ(disk.serial, sim::HostDriveTexts(emulator_->GetScenario(), 1).serial);
        EXPECT_NE(disk.text.find("is left alone for as long as the manager runs: another program wrote its mailbox "
                                 "sector 39 while an exchange used it"),
                  std::string::npos)
            << disk.text;
    }
    EXPECT_EQ(named, 1);
    // The disk is known by its model and serial: found at another number after a change of the
    // machine's disks, it is still left alone, and the disk now at its old number is not.
    sim::Scenario swapped = OneControllerTwoDrives();
    std::swap(swapped.drives[1], swapped.drives[2]);
    Start(swapped);
    emulator_->ClearIoLog();
    EXPECT_TRUE(SetForceRescan(1));
    EXPECT_EQ(EnumerateControllers(records), 1);
    EXPECT_EQ(Writes(2), 0);
    EXPECT_GT(Writes(1), 0);
    EXPECT_STREQ(g_transport.mailboxTable.entries[0].devicePath, DrivePath(1).c_str());
    platform::SetDriveProvider(nullptr);
}

// Another program writes the mailbox sector of drive 1 once, at one point of the first scan's
// first operation on it, by a path no look shows (a node in a container's /dev, a descriptor
// passed over a socket). Each write of ours over the sector comes after a read that finds what
// we left there: the first one after theirs finds their data, so nothing more is written to the
// disk, nothing is put back, and the disk is left alone for the run; the controller is still
// reached through drive 2.
TEST_F(HeldDisks, NoWriteGoesOverAnotherWritersDataWhateverItsPath)
{
    struct Case {
        const char* name;
        int afterWrite;  // their write comes after this many of ours (0: after the keep's read)
    };
    const Case cases[] = {
        {"between the keep and the first knock", 0},
        {"between two knocks", 1},
        {"between the last knock and the first request", 4},
        {"between the first request and the next", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(OneControllerTwoDrives());
        told_.clear();
        g_transport.writtenDisks.clear();
        g_transport.leftAloneNamed.clear();  // each case stands for a run of its own
        auto drives = std::make_shared<AskedUseDrives>(platform::CurrentDriveProvider(),
                                                       [](int) { return platform::DiskUse{}; });
        std::array<uint8_t, 512> theirs{};
        std::memcpy(theirs.data(), "numbered sector 3 of another program", 36);
        bool done = false;
        const auto theirTurn = [&](int number, int64_t offset, int writes) {
            if (done || number != 1 || offset != 39 * 512 || writes != c.afterWrite)
                return;
            done = true;
            ASSERT_EQ(emulator_->Write(1, 39 * 512, theirs.data(), 512), 512);  // as any host write
        };
        int writesAtTheirs = -1;
        drives->afterWrite = [&](int number, int64_t offset) { theirTurn(number, offset, drives->written[1]); };
        // Of the reads of the sector before the first write, the first looks for it (its layout)
        // and the second is the one kept.
        int reads = 0;
        drives->afterRead = [&](int number, int64_t offset) {
            if (c.afterWrite == 0 && number == 1 && offset == 39 * 512 && ++reads == 2)
                theirTurn(number, offset, 0);
        };
        platform::SetDriveProvider(drives);
        KRC5X_CONTROLLER_INFO records[kMaxControllers];
        EXPECT_TRUE(SetForceRescan(1));
        EXPECT_EQ(EnumerateControllers(records), 1);
        ASSERT_TRUE(done);
        writesAtTheirs = c.afterWrite;
        EXPECT_TRUE(SetForceRescan(1));
        EXPECT_EQ(EnumerateControllers(records), 1);
        // Not one write of ours after theirs: their data stays, and nothing older is put back.
        EXPECT_EQ(drives->written[1], writesAtTheirs);
        EXPECT_EQ(emulator_->PeekSector(1, 39), theirs);
        std::vector<std::string> records2;
        ASSERT_TRUE(CurrentMailboxJournalFiles()->List(records2));
        EXPECT_TRUE(records2.empty());
        EXPECT_STREQ(g_transport.mailboxTable.entries[0].devicePath, DrivePath(2).c_str());
        const int named = static_cast<int>(std::count_if(told_.begin(), told_.end(), [](const LeftAloneDisk& d) {
            return d.drive == 1 && d.reason == "written by another program during an exchange";
        }));
        EXPECT_EQ(named, 1);
        platform::SetDriveProvider(nullptr);
    }
}

// ---- The lock of a disk ----------------------------------------------------------------------

class DiskLock : public WorldTest {};

TEST_F(DiskLock, HandlesOfOtherThreadsAndProcessesWaitThenFail)
{
    Start(OneControllerTwoDrives());
    char path[128];
    platform::FormatPhysicalDrivePath(0, path);
    platform::Drive* first = platform::OpenPhysicalDrive(path);
    ASSERT_NE(first, nullptr);

    // The same thread's further handle is the same episode: it shares the lock.
    platform::Drive* nested = platform::OpenPhysicalDrive(path);
    EXPECT_NE(nested, nullptr);
    platform::CloseDrive(nested);

    // Another thread waits the bound out (on the clock, no real sleep) and is refused.
    const uint64_t before = platform::MonotonicMs();
    platform::OpenError refused = platform::OpenError::None;
    bool opened = true;
    std::thread other([&] {
        platform::Drive* second = platform::OpenPhysicalDrive(path);
        opened = second != nullptr;
        refused = platform::LastOpenError();
        platform::CloseDrive(second);
    });
    other.join();
    EXPECT_FALSE(opened);
    EXPECT_EQ(refused, platform::OpenError::InUse);
    EXPECT_GE(platform::MonotonicMs() - before, platform::kDiskLockWaitMs);
    // Another drive is not held by it.
    platform::FormatPhysicalDrivePath(1, path);
    std::thread third([&] {
        platform::Drive* handle = platform::OpenPhysicalDrive(path);
        opened = handle != nullptr;
        platform::CloseDrive(handle);
    });
    third.join();
    EXPECT_TRUE(opened);

    // Once the first handle is closed, the drive opens again.
    platform::CloseDrive(first);
    platform::FormatPhysicalDrivePath(0, path);
    std::thread fourth([&] {
        platform::Drive* handle = platform::OpenPhysicalDrive(path);
        opened = handle != nullptr;
        platform::CloseDrive(handle);
    });
    fourth.join();
    EXPECT_TRUE(opened);
}

TEST_F(DiskLock, EmulatorsOnOneStateFolderExcludeEachOther)
{
    testsupport::TempFolder folder;
    std::string error;
    auto a = sim::EmulatorFromStateFolder(folder.path(), &error);
    ASSERT_NE(a, nullptr) << error;
    auto b = sim::EmulatorFromStateFolder(folder.path(), &error);
    ASSERT_NE(b, nullptr) << error;
    sim::SimDriveProvider first(a);
    sim::SimDriveProvider second(b);
    platform::OpenError reason = platform::OpenError::None;
    std::unique_ptr<platform::Drive> held = first.Open(0, reason);
    ASSERT_NE(held, nullptr);
    const uint64_t before = platform::MonotonicMs();
    EXPECT_EQ(second.Open(0, reason), nullptr);
    EXPECT_EQ(reason, platform::OpenError::InUse);
    EXPECT_GE(platform::MonotonicMs() - before, platform::kDiskLockWaitMs);
    EXPECT_NE(second.Open(1, reason), nullptr);
    held.reset();
    EXPECT_NE(second.Open(0, reason), nullptr);
}

}  // namespace
