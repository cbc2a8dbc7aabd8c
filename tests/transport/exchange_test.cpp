// Exchanges and knocked exchanges against the emulator.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "emulator_fixture.h"
#include "transport/internal/raw_exchange.h"
#include "transport/internal/raw_sector_io.h"

namespace {

using transporttest::DriveHandle;
using transporttest::EmulatorTest;
using transporttest::OpenDrive;

class Exchange : public EmulatorTest {
protected:
    void SetUp() override
    {
        EmulatorTest::SetUp();
        emulator_->OpenChannel(kVolume);
        drive_ = OpenDrive(kVolume);
        ASSERT_TRUE(drive_);
    }
    bool Status(uint8_t answer[512])
    {
        const uint8_t command[2] = {1, 1};
        return ExchangeCommand(drive_.get(), kMailboxOffset, g_transport.commandTag, command, 2, answer, 512);
    }
    std::vector<uint32_t> RequestTags() const
    {
        std::vector<uint32_t> tags;
        for (const sim::IoRecord& r : emulator_->IoLog())
            if (r.kind == sim::IoKind::Request)
                tags.push_back(r.tag);
        return tags;
    }
    DriveHandle drive_;
};

struct ExchangeCase {
    const char* name;
    sim::DriveFaults faults;
    bool expectOk;
    int writes;
    int reads;
    uint64_t sleeps;
};

TEST_F(Exchange, TriesWritesReadsAndPauses)
{
    sim::DriveFaults never;
    never.noAnswer = true;
    sim::DriveFaults writeFails;
    writeFails.failWrites = -1;
    sim::DriveFaults late1;
    late1.answerAfterReads = 1;
    // Each try reads the sector before its write and after it: five reads take the three tries.
    sim::DriveFaults late5;
    late5.answerAfterReads = 5;
    sim::DriveFaults wrongTag;
    wrongTag.wrongTag = true;
    sim::DriveFaults failing;
    failing.status = 0x07;
    sim::DriveFaults readFailsOnce;
    readFailsOnce.failReads = 1;
    const ExchangeCase cases[] = {
        {"answered at once", {}, true, 1, 2, 0},
        {"never valid", never, false, 3, 6, 3},
        {"write fails", writeFails, false, 1, 1, 0},
        {"answer after one read", late1, true, 2, 4, 1},
        {"answer after the tries", late5, false, 3, 6, 3},
        {"wrong tag", wrongTag, false, 3, 6, 3},
        {"non-zero status", failing, false, 3, 6, 3},
        // The read before the write fails and is made once more.
        {"read fails once", readFailsOnce, true, 1, 3, 0},
    };
    for (const ExchangeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Inside an operation whose keeper holds the mailbox sector already, an exchange costs
        // exactly what the protocol needs, and a read of the sector before each write (that it
        // still holds what we left there).
        MailboxKeeper keeper(drive_.get());
        ASSERT_TRUE(keeper.Keep(kMailboxOffset));
        emulator_->SetFaults(kVolume, c.faults);
        emulator_->ClearIoLog();
        const uint64_t sleepsBefore = time_.time().SleepCount();
        const uint64_t sleptBefore = time_.time().SleptMs();
        const uint32_t tagBefore = g_transport.commandTag;
        uint8_t answer[512];
        std::memset(answer, 0xEE, sizeof(answer));
        EXPECT_EQ(Status(answer), c.expectOk);
        EXPECT_EQ(CountIo(kVolume).writes, c.writes);
        EXPECT_EQ(CountIo(kVolume).reads, c.reads);
        EXPECT_EQ(time_.time().SleepCount() - sleepsBefore, c.sleeps);
        EXPECT_EQ(time_.time().SleptMs() - sleptBefore, c.sleeps * 200);
        EXPECT_EQ(g_transport.commandTag, tagBefore + 1);  // once per exchange, not per try
        if (c.expectOk) {
            EXPECT_EQ(answer[160], 0x34);  // the controller serial of the status block
        } else if (c.reads > 0) {
            EXPECT_TRUE(std::all_of(answer, answer + 512, [](uint8_t b) { return b == 0; }));
        }
        emulator_->ClearFaults();
    }
}

// Without an operation's keeper an exchange brackets itself: one read of the sector before the
// request and one write of it afterwards (the sector read first, to see that it still holds ours,
// and read back once, so that its journal record may go), so
// neither the answer nor a request stored as data (channel closed) is left in the sector; a
// sector that cannot be read is not written at all.
TEST_F(Exchange, LoneExchangeKeepsTheSectorContent)
{
    std::array<uint8_t, 512> pattern{};
    for (size_t i = 0; i < pattern.size(); ++i)
        pattern[i] = static_cast<uint8_t>(0x5A ^ (i * 7));
    emulator_->PokeSector(kVolume, kMailbox, pattern.data());
    sim::DriveFaults unreadable;
    unreadable.failReads = 1;
    unreadable.faultOffset = kMailboxOffset;
    struct LoneCase {
        const char* name;
        bool channelOpen;
        sim::DriveFaults faults;
        bool ok;
        int writes;
        int reads;
    };
    const LoneCase cases[] = {
        {"answered", true, {}, true, 2, 5},
        {"channel closed", false, {}, false, 4, 9},
        {"sector unreadable", true, unreadable, false, 0, 1},
    };
    for (const LoneCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.channelOpen)
            emulator_->OpenChannel(kVolume);
        else
            emulator_->LoseChannel(kVolume);
        emulator_->SetFaults(kVolume, c.faults);
        emulator_->ClearIoLog();
        uint8_t answer[512];
        EXPECT_EQ(Status(answer), c.ok);
        EXPECT_EQ(CountIo(kVolume).writes, c.writes);
        EXPECT_EQ(CountIo(kVolume).reads, c.reads);
        emulator_->ClearFaults();
        uint8_t seen[512];
        ASSERT_TRUE(ReadRawSector(drive_.get(), kMailboxOffset, seen, sizeof(seen)));
        EXPECT_EQ(std::memcmp(seen, pattern.data(), 512), 0);
        EXPECT_EQ(emulator_->PeekSector(kVolume, kMailbox), pattern);
    }
}

TEST_F(Exchange, RaidConfigurationIsWrittenOnceAndNeverRead)
{
    uint8_t command[482] = {3, 4};
    uint8_t answer[512];
    MailboxKeeper keeper(drive_.get());
    ASSERT_TRUE(keeper.Keep(kMailboxOffset));
    emulator_->ClearIoLog();
    EXPECT_TRUE(ExchangeCommand(drive_.get(), kMailboxOffset, g_transport.commandTag, command, sizeof(command), answer,
                                sizeof(answer)));
    EXPECT_EQ(CountIo(kVolume).writes, 1);
    EXPECT_EQ(CountIo(kVolume).reads, 1);  // the sector before the write, never an answer
    EXPECT_EQ(time_.time().SleepCount(), 0u);
}

TEST_F(Exchange, TagWrapsAndNullArgumentsLeaveItAlone)
{
    uint8_t answer[512];
    g_transport.commandTag = 0x7FFFFFFF;
    emulator_->ClearIoLog();
    ASSERT_TRUE(Status(answer));
    EXPECT_EQ(g_transport.commandTag, 1u);
    ASSERT_TRUE(Status(answer));
    EXPECT_EQ(RequestTags(), (std::vector<uint32_t>{0x7FFFFFFF, 1}));
    EXPECT_EQ(g_transport.commandTag, 2u);

    const uint8_t command[2] = {1, 1};
    EXPECT_FALSE(ExchangeCommand(nullptr, kMailboxOffset, 2, command, 2, answer, 512));
    EXPECT_FALSE(ExchangeCommand(drive_.get(), kMailboxOffset, 2, nullptr, 2, answer, 512));
    EXPECT_EQ(g_transport.commandTag, 2u);

    g_transport.commandTag = 0x80000005u;  // out of range: treated as past the end
    EXPECT_EQ(AdvanceCommandTag(), 0x80000005u);
    EXPECT_EQ(g_transport.commandTag, 1u);
}

TEST_F(Exchange, RetryOfTheSameRequestIsNotCarriedOutTwice)
{
    sim::DriveFaults late;
    late.answerAfterReads = 1;
    emulator_->SetFaults(kVolume, late);
    const uint64_t before = emulator_->CommandsExecuted();
    uint8_t answer[512];
    ASSERT_TRUE(Status(answer));
    EXPECT_EQ(emulator_->CommandsExecuted() - before, 1u);  // two writes, one execution
}

// Another writer writes the mailbox sector after our last exchange, before the write-back: the
// write-back reads the sector first, finds their data and writes nothing; the record goes, and
// that is said once per disk and sector, never as a scan cut short.
TEST_F(Exchange, WriteOfAnotherWriterBeforeTheWriteBackIsKept)
{
    struct Foreign {
        const char* name;
        bool channelOpen;
        bool knocked;                  // a knocked exchange inside the operation
        std::vector<uint8_t> command;  // the operation's exchange
    };
    std::vector<uint8_t> configuration(482, 0);
    configuration[0] = 3;
    configuration[1] = 4;
    const Foreign cases[] = {
        {"after the controller's answer", true, false, {1, 1}},
        {"after a request the closed channel stored as data", false, false, {1, 1}},
        {"after a configuration list that is never read", true, false, configuration},
        {"after a knocked exchange", false, true, {1, 1}},
        {"again on the same sector: not said twice", true, false, {1, 1}},
    };
    std::vector<MailboxJournalNote> notes;
    SetMailboxJournalReport([&notes](const MailboxJournalNote& note) { notes.push_back(note); });
    int round = 0;
    for (const Foreign& c : cases) {
        SCOPED_TRACE(c.name);
        std::array<uint8_t, 512> own{};
        std::array<uint8_t, 512> theirs{};
        for (size_t i = 0; i < own.size(); ++i) {
            own[i] = static_cast<uint8_t>(0x3C ^ (i * 5));
            theirs[i] = static_cast<uint8_t>(0xC3 ^ (i * 11 + round));
        }
        ++round;
        emulator_->PokeSector(kVolume, kMailbox, own.data());
        if (c.channelOpen)
            emulator_->OpenChannel(kVolume);
        else
            emulator_->LoseChannel(kVolume);
        {
            MailboxKeeper keeper(drive_.get());
            uint8_t answer[512];
            if (c.knocked) {
                (void)KnockedExchange(drive_.get(), [&](platform::Drive* h, int64_t offset) {
                    return ExchangeCommand(h, offset, g_transport.commandTag, c.command.data(),
                                           static_cast<uint32_t>(c.command.size()), answer, sizeof(answer));
                });
            } else {
                ASSERT_TRUE(keeper.Keep(kMailboxOffset));
                (void)ExchangeCommand(drive_.get(), kMailboxOffset, g_transport.commandTag, c.command.data(),
                                      static_cast<uint32_t>(c.command.size()), answer, sizeof(answer));
            }
            // The other writer's write reaches the drive as any host write does.
            ASSERT_EQ(emulator_->Write(kVolume, kMailboxOffset, theirs.data(), 512), 512);
            emulator_->ClearIoLog();
            EXPECT_TRUE(keeper.Restore());
            EXPECT_EQ(CountIo(kVolume).writes, 0);
        }
        EXPECT_EQ(emulator_->PeekSector(kVolume, kMailbox), theirs);
        std::vector<std::string> records;
        ASSERT_TRUE(CurrentMailboxJournalFiles()->List(records));
        EXPECT_TRUE(records.empty());
        // The disk is left alone for the rest of the run; the next case stands for a later one.
        {
            MailboxKeeper keeper(drive_.get());
            EXPECT_FALSE(keeper.Keep(kMailboxOffset));
        }
        g_transport.writtenDisks.clear();
    }
    SetMailboxJournalReport(nullptr);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].kind, MailboxJournalNote::Kind::Dropped);
    EXPECT_EQ(notes[0].drive, kVolume);
    EXPECT_EQ(notes[0].lba, kMailbox);
    EXPECT_NE(notes[0].text.find("sector 39 of drive 1 ("), std::string::npos) << notes[0].text;
    EXPECT_NE(notes[0].text.find("another writer"), std::string::npos) << notes[0].text;
    EXPECT_EQ(notes[0].text.find("cut short"), std::string::npos) << notes[0].text;
}

class Knocked : public EmulatorTest {
protected:
    static bool StatusExchange(platform::Drive* handle, int64_t offset, uint8_t* answer)
    {
        const uint8_t command[2] = {1, 1};
        return ExchangeCommand(handle, offset, g_transport.commandTag, command, 2, answer, 512);
    }
    std::array<uint8_t, 512> Pattern() const
    {
        std::array<uint8_t, 512> p{};
        for (size_t i = 0; i < p.size(); ++i)
            p[i] = static_cast<uint8_t>(0xA5 ^ i);
        return p;
    }
};

TEST_F(Knocked, PlainDiskIsLeftByteIdentical)
{
    const auto pattern = Pattern();
    emulator_->PokeSector(kPlain, 39, pattern.data());
    auto drive = OpenDrive(kPlain);
    uint8_t answer[512];
    KnockedExchangeResult result;
    EXPECT_FALSE(KnockedExchange(
        drive.get(), [&](platform::Drive* h, int64_t offset) { return StatusExchange(h, offset, answer); }, &result));
    EXPECT_TRUE(result.sectorSaved);
    EXPECT_TRUE(result.restored);
    EXPECT_FALSE(result.restoreRetried);
    EXPECT_EQ(result.mailboxLba, 39);
    EXPECT_EQ(emulator_->PeekSector(kPlain, 39), pattern);
    EXPECT_EQ(g_transport.mailboxOffset, 39 * 512);
    EXPECT_EQ(emulator_->LowSectorWrites(kPlain), 0u);
    // Four knocks, three request writes, the restore.
    EXPECT_EQ(CountIo(kPlain).writes, 4 + 3 + 1);
}

TEST_F(Knocked, OpensTheChannelAndRestoresTheSector)
{
    const auto pattern = Pattern();
    emulator_->PokeSector(kVolume, 39, pattern.data());
    ASSERT_FALSE(emulator_->ChannelOpen(kVolume));
    auto drive = OpenDrive(kVolume);
    uint8_t answer[512] = {};
    EXPECT_TRUE(KnockedExchange(drive.get(), [&](platform::Drive* h, int64_t offset) {
        return StatusExchange(h, offset, answer);
    }));
    EXPECT_TRUE(emulator_->ChannelOpen(kVolume));
    EXPECT_EQ(emulator_->PeekSector(kVolume, 39), pattern);
    uint8_t back[512];
    ASSERT_TRUE(ReadRawSector(drive.get(), kMailboxOffset, back, 512));
    EXPECT_EQ(std::memcmp(back, pattern.data(), 512), 0);  // the restore ended the answer
}

TEST_F(Knocked, RestoreIsRetriedOnceAndReported)
{
    auto drive = OpenDrive(kPlain);
    for (int failures : {1, 2}) {
        SCOPED_TRACE(failures);
        const auto pattern = Pattern();
        emulator_->PokeSector(kPlain, 39, pattern.data());
        KnockedExchangeResult result;
        const bool ok = KnockedExchange(
            drive.get(),
            [&](platform::Drive*, int64_t) {
                sim::DriveFaults faults;
                faults.failWrites = failures;
                emulator_->SetFaults(kPlain, faults);
                return true;
            },
            &result);
        EXPECT_TRUE(ok);
        EXPECT_TRUE(result.restoreRetried);
        EXPECT_EQ(result.restored, failures == 1);
        emulator_->ClearFaults();
    }
}

TEST_F(Knocked, UnreadableMailboxIsNotWritten)
{
    sim::DriveFaults faults;
    faults.failReads = 1;
    faults.faultOffset = kMailboxOffset;
    emulator_->SetFaults(kVolume, faults);
    auto drive = OpenDrive(kVolume);
    emulator_->ClearIoLog();
    bool called = false;
    KnockedExchangeResult result;
    EXPECT_FALSE(KnockedExchange(
        drive.get(), [&](platform::Drive*, int64_t) { return called = true; }, &result));
    EXPECT_FALSE(called);
    EXPECT_FALSE(result.sectorSaved);
    EXPECT_EQ(CountIo(kVolume).writes, 0);
    EXPECT_FALSE(KnockedExchange(nullptr, nullptr));
}

TEST_F(Knocked, KnockSequenceOrder)
{
    auto drive = OpenDrive(kVolume);
    // The wrong order does not open the channel.
    for (uint8_t mode : {0, 1, 2, 3})
        WriteKnockSector(drive.get(), kMailboxOffset, mode);
    EXPECT_FALSE(emulator_->ChannelOpen(kVolume));
    SendKnockSequence(drive.get(), kMailboxOffset);
    EXPECT_TRUE(emulator_->ChannelOpen(kVolume));
    emulator_->LoseChannel(kVolume);
    uint8_t answer[512];
    EXPECT_FALSE(StatusExchange(drive.get(), kMailboxOffset, answer));
    SendKnockSequence(drive.get(), kMailboxOffset);
    EXPECT_TRUE(StatusExchange(drive.get(), kMailboxOffset, answer));
    // Knock writes into the guarded area are refused, the sequence goes on without a report.
    emulator_->ClearIoLog();
    SendKnockSequence(drive.get(), 512);
    EXPECT_EQ(CountIo(kVolume).writes, 0);
}

}  // namespace
