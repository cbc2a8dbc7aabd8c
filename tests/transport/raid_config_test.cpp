// RAID configuration: the configuration lists sent for create and delete requests, byte for
// byte, the name command, the waits and rescans, the refusals, and the usable capacity by level.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "failing_transfers.h"
#include "operations_fixture.h"
#include "platform/system.h"
#include "transport/codec.h"
#include "transport/raid_config.h"
#include "transport/mailbox_journal.h"
#include "transport/discovery.h"
#include "tests/support/board_check.h"

namespace {

using transporttest::OperationsTest;

struct E {
    uint8_t opcode, volume, member, port, kind;
    uint16_t word;
    uint32_t start, size;
};
struct B {
    uint8_t level, count, special, port, kind;
    uint32_t size;
    const char* password;
};

std::vector<uint8_t> List(const std::vector<E>& entries, const std::vector<B>& blocks)
{
    std::vector<uint8_t> list(480, 0);
    for (size_t i = 0; i < entries.size(); ++i) {
        uint8_t* p = &list[16 * i];
        p[0] = entries[i].opcode;
        p[1] = entries[i].volume;
        p[2] = entries[i].member;
        p[4] = entries[i].port;
        p[5] = entries[i].kind;
        protocol::StoreLe16(p + 6, entries[i].word);
        protocol::StoreLe32(p + 8, entries[i].start);
        protocol::StoreLe32(p + 12, entries[i].size);
    }
    for (size_t l = 0; l < blocks.size(); ++l) {
        uint8_t* b = &list[320 + 32 * l];
        b[0] = 1;
        b[1] = blocks[l].level;
        b[2] = blocks[l].count;
        b[3] = blocks[l].special;
        b[4] = blocks[l].port;
        b[5] = blocks[l].kind;
        protocol::StoreLe32(b + 12, blocks[l].size);
        std::memcpy(b + 24, blocks[l].password, std::strlen(blocks[l].password));
    }
    return list;
}

RAID_VOLUME Request(uint8_t level, std::vector<uint8_t> ports, uint32_t memberSize, uint32_t size)
{
    RAID_VOLUME v = {};
    v.nRaidLevel = level;
    v.nSize = size;
    const size_t members = std::min(ports.size(), static_cast<size_t>(kRequestMembers));
    v.nMemberCount = static_cast<uint8_t>(members);
    for (size_t k = 0; k < members; ++k) {
        v.nMemberPort[k] = ports[k];
        v.nMemberSize[k] = memberSize;
        v.nMemberStart[k] = 0;
    }
    return v;
}

// Controller 0 with five disks of 1000 units: a RAID 1 over ports 0 and 1 (drive 1), a RAID 0
// over ports 2 and 3, port 4 free. The (3,4) lists are captured, not carried out.
class RaidConfig : public OperationsTest {
protected:
    void SetUp() override
    {
        OperationsTest::SetUp();
        ModifyController([](sim::Controller& c) {
            for (size_t p = 0; p < 5; ++p) {
                c.ports[p].present = true;
                c.ports[p].disk.model = "Disk";
                c.ports[p].disk.serial = "S" + std::to_string(p);
                c.ports[p].disk.capacityUnits = 1000;
            }
            c.volumes[1].inUse = 1;
            c.volumes[1].name = "Stripe";
            c.volumes[1].tag = "TAG-STRIPE-000000002";
            c.volumes[1].level = 0;
            c.volumes[1].capacityUnits = 2000;
            c.volumes[1].members = {{2, 0, 0, 1000, true}, {3, 0, 0, 1000, true}};
        });
        emulator_->RegisterHandler(3, 4, [this](sim::CommandContext& ctx) {
            lists_.emplace_back(ctx.request + 16, ctx.request + 496);
            options_.push_back(ctx.request[12]);
        });
    }
    void Singles()
    {
        ModifyController([](sim::Controller& c) {
            for (uint8_t p = 0; p < 5; ++p) {
                sim::Volume& v = c.volumes[p];
                v = sim::Volume{};
                v.inUse = 0x81;
                v.name = "Disk";
                v.capacityUnits = 1000;
                v.members = {{p, 0, 0, 1000, true}};
            }
        });
    }
    std::vector<std::vector<uint8_t>> lists_;
    std::vector<uint8_t> options_;
};

TEST_F(RaidConfig, ListsByteForByte)
{
    struct Case {
        const char* what;
        std::function<void()> world;
        std::vector<RAID_VOLUME> volumes;
        uint8_t mode;
        std::vector<E> entries;
        std::vector<B> blocks;
        uint8_t option;
    };
    auto raid10 = Request(6, {0, 1, 2, 3}, 500, 1000);
    std::memcpy(raid10.szRaidPassword, "secret12", 8);
    auto mirror3 = Request(1, {0, 1, 4}, 1000, 1000);
    auto clone = Request(4, {2, 3}, 1000, 1000);
    auto spare = Request(5, {0, 1, 2, 4}, 1000, 2000);
    spare.nMemberCount = 4;
    spare.nMemberRole[3] = 2;
    spare.nMemberSize[3] = 0;
    const std::vector<Case> cases = {
        {"RAID 10 of four disks is sent as level 1", [] {}, {raid10}, 1,
         {{0xF4, 0, 0, 0, 0, 0, 0, 500}, {0xF4, 0, 1, 1, 0, 0, 0, 500}, {0xF4, 0, 2, 2, 0, 0, 0, 500},
          {0xF4, 0, 3, 3, 0, 0, 0, 500}},
         {{1, 4, 0, 0, 0, 1000, "secret12"}}, 0},
        {"the block names the first member's port", [] {}, {Request(0, {4, 0}, 1000, 2000)}, 1,
         {{0xF4, 0, 0, 4, 0, 0, 0, 1000}, {0xF4, 0, 1, 0, 0, 0, 0, 1000}}, {{0, 2, 0, 4, 0, 2000, ""}}, 0},
        {"a role-2 member goes with index 15", [] {}, {spare}, 1,
         {{0xF4, 0, 0, 0, 0, 0, 0, 1000}, {0xF4, 0, 1, 1, 0, 0, 0, 1000}, {0xF4, 0, 2, 2, 0, 0, 0, 1000},
          {0x04, 0, 15, 4, 0, 2, 0, 0}},
         {{5, 4, 0, 0, 0, 2000, ""}}, 0},
        {"disks shown as volumes stay listed as free disks", [this] { Singles(); }, {Request(0, {0, 1}, 1000, 2000)}, 1,
         {{0xF4, 0, 0, 0, 0, 0, 0, 1000}, {0xF4, 0, 1, 1, 0, 0, 0, 1000}, {0x90, 0, 0, 2, 0, 0, 0, 0},
          {0x90, 0, 0, 3, 0, 0, 0, 0}, {0x90, 0, 0, 4, 0, 0, 0, 0}},
         {{0, 2, 0, 0, 0, 2000, ""}}, 0},
        {"full delete lists the free disks", [] {},
         {Request(1, {0, 1}, 1000, 1000), Request(0, {2, 3}, 1000, 2000)}, 2,
         {{0x98, 0, 0, 0, 0, 0, 0, 1000}, {0x98, 0, 1, 1, 0, 0, 0, 1000}, {0xD8, 1, 0, 2, 0, 0, 0, 1000},
          {0xD8, 1, 1, 3, 0, 0, 0, 1000}, {0x90, 0, 0, 4, 0, 0, 0, 0}},
         {}, 0},
        {"partial delete keeps the others", [] {}, {Request(1, {0, 1}, 1000, 1000)}, 2,
         {{0x98, 0, 0, 0, 0, 0, 0, 1000}, {0x98, 0, 1, 1, 0, 0, 0, 1000}}, {}, 1},
        {"RAID 1 of three disks", [] {}, {mirror3}, 2,
         {{0xD8, 0, 0, 0, 0, 0, 0, 1000}, {0xD8, 0, 1, 1, 0, 0, 0, 1000}, {0xD8, 0, 2, 4, 0, 0, 0, 1000}}, {}, 1},
        {"CLONE", [] {}, {clone}, 2, {{0x98, 0, 0, 2, 0, 0, 0, 1000}, {0x98, 0, 1, 3, 0, 0, 0, 1000}}, {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.world();
        lists_.clear();
        options_.clear();
        ASSERT_EQ(ConfigureRaid(0, static_cast<int>(c.volumes.size()), c.volumes.data(), 0, nullptr, c.mode,
                                  DiscoveredBoard(0)), ops::SendResult::Sent);
        ASSERT_EQ(lists_.size(), 1u);
        EXPECT_EQ(lists_[0], List(c.entries, c.blocks));
        EXPECT_EQ(options_[0], c.option);
        EXPECT_EQ(g_transport.rememberedControllerId, 10);
        EXPECT_EQ(g_transport.rememberedControllerIdSet, 1);
        SetUp();  // a fresh world for the next case
    }
}

// Special volumes and the second list, which the pages never send: every entry and block byte
// with a value of its own (slot B, distinct starts and sizes, a special word).
TEST_F(RaidConfig, SpecialVolumesAndTheSecondListByteForByte)
{
    RAID_VOLUME special = Request(2, {0, 1}, 300, 600);
    special.nFlag = 1;
    special.nFlagValue = 0x1234;
    special.nMemberRole[1] = 2;  // the special flag decides before the role
    special.nMemberSlot[0] = 1;
    special.nMemberSlot[1] = 1;
    special.nMemberStart[0] = 7;
    special.nMemberStart[1] = 9;
    std::memcpy(special.szRaidPassword, "pw", 2);
    RAID_VOLUME second[3] = {Request(0, {2}, 40, 40), Request(1, {3, 4}, 50, 50), Request(5, {4}, 60, 60)};
    second[0].nFlag = 1;
    second[0].nMemberSlot[0] = 1;
    second[0].nMemberStart[0] = 11;
    second[1].nMemberStart[1] = 13;
    second[2].nMemberStart[0] = 17;
    ASSERT_EQ(ConfigureRaid(0, 1, &special, 3, second, 1, DiscoveredBoard(0)), ops::SendResult::Sent);
    ASSERT_EQ(lists_.size(), 1u);
    std::vector<uint8_t> expected = List({{0xB5, 0, 0, 0, 1, 1, 7, 300},
                                          {0xB5, 0, 1, 1, 1, 1, 9, 300},
                                          {0x09, 1, 0, 2, 1, 0, 11, 40},
                                          {0x08, 2, 0, 3, 0, 0, 0, 50},
                                          {0x08, 2, 1, 4, 0, 0, 13, 50},
                                          {0x48, 3, 0, 4, 0, 0, 17, 60}},
                                         {{2, 2, 1, 0, 1, 600, "pw"}});
    protocol::StoreLe16(&expected[320 + 6], 0xA1);
    protocol::StoreLe16(&expected[320 + 10], 0x1234);
    EXPECT_EQ(lists_[0], expected);
    EXPECT_EQ(options_[0], 0);
}

TEST_F(RaidConfig, NameCommandOnlyForANamedVolume)
{
    RAID_VOLUME v = Request(0, {2, 4}, 500, 1000);
    v.nMemberSlot[0] = 1;
    ASSERT_EQ(ConfigureRaid(0, 1, &v, 0, nullptr, 1, DiscoveredBoard(0)), ops::SendResult::Sent);
    EXPECT_EQ(Requests(2, 4), 0);
    std::vector<std::vector<uint8_t>> names;
    emulator_->RegisterHandler(2, 4, [&names](sim::CommandContext& ctx) {
        names.emplace_back(ctx.request, ctx.request + 512);
    });
    std::strcpy(v.szName, "Backup set");
    ASSERT_EQ(ConfigureRaid(0, 1, &v, 0, nullptr, 1, DiscoveredBoard(0)), ops::SendResult::Sent);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0][12], 2);  // port and slot of the first member
    EXPECT_EQ(names[0][13], 1);
    EXPECT_EQ(std::memcmp(&names[0][16], "Backup set", 11), 0);
    // A name that cannot be written stops the request before anything is configured.
    sim::DriveFaults faults;
    faults.status = 1;
    faults.statusClass = 2;
    faults.statusSub = 4;
    emulator_->SetFaults(kVolume, faults);
    lists_.clear();
    EXPECT_NE(ConfigureRaid(0, 1, &v, 0, nullptr, 1, DiscoveredBoard(0)), ops::SendResult::Sent);
    EXPECT_TRUE(lists_.empty());
}

// A check sees the record and properties read through the controller's drive before anything is
// written; when it refuses (or the drive does not open), neither the name nor the list is written.
TEST_F(RaidConfig, ACheckDecidesBeforeTheNameAndTheListAreWritten)
{
    RAID_VOLUME v = Request(0, {0, 1}, 500, 1000);
    std::strcpy(v.szName, "Checked");
    uint32_t seenSerial = 0;
    std::string seenProduct;
    bool verdict = false;
    const RecordCheck check = [&](const KRC5X_CONTROLLER_INFO& record, const CONTROLLER_PROPERTIES& properties) {
        seenSerial = record.serialNumber;
        seenProduct.assign(properties.product, strnlen(properties.product, sizeof(properties.product)));
        return verdict;
    };
    EXPECT_EQ(ConfigureRaid(0, 1, &v, 0, nullptr, 1, check), ops::SendResult::Refused);
    EXPECT_EQ(seenSerial, 0x1234u);
    EXPECT_EQ(seenProduct, "KRC5X-R1 RAID Controller");
    EXPECT_EQ(Requests(2, 4), 0);
    EXPECT_TRUE(lists_.empty());

    verdict = true;
    EXPECT_EQ(ConfigureRaid(0, 1, &v, 0, nullptr, 1, check), ops::SendResult::Sent);
    EXPECT_EQ(Requests(2, 4), 1);
    EXPECT_EQ(lists_.size(), 1u);

    // The recorded drive leads nowhere: refused as well; so is a request handed no check.
    g_transport.mailboxTable.entries[0].devicePath[0] = 'X';
    EXPECT_EQ(ConfigureRaid(0, 1, &v, 0, nullptr, 1, check), ops::SendResult::Refused);
    g_transport.mailboxTable.entries[0].devicePath[0] = '/';
    EXPECT_EQ(ConfigureRaid(0, 1, &v, 0, nullptr, 1, RecordCheck()), ops::SendResult::Refused);
    EXPECT_EQ(lists_.size(), 1u);
}

TEST_F(RaidConfig, WaitsAndThreeRescans)
{
    auto rescanner = std::make_shared<platform::SimulatedDeviceRescanner>();
    platform::SetDeviceRescanner(rescanner);
    RAID_VOLUME v = Request(1, {4, 2}, 500, 500);
    const uint64_t before = time_.time().SleptMs();
    ASSERT_EQ(ConfigureRaid(0, 1, &v, 0, nullptr, 1, DiscoveredBoard(0)), ops::SendResult::Sent);
    EXPECT_EQ(rescanner->RescanCount(), 3u);
    EXPECT_EQ(time_.time().SleptMs() - before, 4000u);
    platform::SetDeviceRescanner(nullptr);
}

TEST_F(RaidConfig, Refusals)
{
    RAID_VOLUME v = Request(1, {0, 1}, 1000, 1000);
    EXPECT_NE(ConfigureRaid(4, 1, &v, 0, nullptr, 2, DiscoveredBoard(4)), ops::SendResult::Sent);
    EXPECT_NE(ConfigureRaid(-1, 1, &v, 0, nullptr, 2, DiscoveredBoard(-1)), ops::SendResult::Sent);
    EXPECT_NE(ConfigureRaid(0, 1, &v, 0, nullptr, 3, DiscoveredBoard(0)), ops::SendResult::Sent);
    RAID_VOLUME wide = v;
    wide.nMemberCount = 6;
    EXPECT_NE(ConfigureRaid(0, 1, &wide, 0, nullptr, 1, DiscoveredBoard(0)), ops::SendResult::Sent);
    // More than twenty entries: five second-list volumes of five members and one of two.
    std::vector<RAID_VOLUME> second(5, Request(0, {0, 1, 2, 3, 4}, 100, 500));
    EXPECT_NE(ConfigureRaid(0, 1, &v, 5, second.data(), 1, DiscoveredBoard(0)), ops::SendResult::Sent);
    g_transport.mailboxTable.entries[0].mailboxLba = 0;
    EXPECT_NE(ConfigureRaid(0, 1, &v, 0, nullptr, 2, DiscoveredBoard(0)), ops::SendResult::Sent);
    EXPECT_TRUE(lists_.empty());
}

// A plan is built and checked whole before its first write: five named volumes of five members
// need twenty-five entries, so neither a name nor the list is sent and the board's volumes keep
// their names, whatever the check.
TEST_F(RaidConfig, AnOverLongPlanSendsNothing)
{
    ModifyController([](sim::Controller& c) {
        c.volumes[0].inUse = 1;
        c.volumes[0].name = "Mirror";
        c.volumes[0].tag = "TAG-MIRROR-000000001";
        c.volumes[0].level = 1;
        c.volumes[0].capacityUnits = 1000;
        c.volumes[0].members = {{0, 0, 0, 1000, true}, {1, 0, 0, 1000, true}};
    });
    std::vector<RAID_VOLUME> plan(5, Request(0, {0, 1, 2, 3, 4}, 100, 500));
    for (size_t l = 0; l < plan.size(); ++l)
        std::snprintf(plan[l].szName, sizeof(plan[l].szName), "Vol%zu", l);
    const RecordCheck passes = [](const KRC5X_CONTROLLER_INFO&, const CONTROLLER_PROPERTIES&) { return true; };
    for (const RecordCheck& check : {DiscoveredBoard(0), passes}) {
        EXPECT_EQ(ConfigureRaid(0, 5, plan.data(), 0, nullptr, 1, check), ops::SendResult::Failed);
        EXPECT_EQ(Requests(2, 4), 0);
        EXPECT_TRUE(lists_.empty());
        EXPECT_EQ(Controller().volumes[0].name, "Mirror");
        EXPECT_EQ(Controller().volumes[1].name, "Stripe");
        // A delete of as many members is refused the same way.
        EXPECT_NE(ConfigureRaid(0, 5, plan.data(), 0, nullptr, 2, check), ops::SendResult::Sent);
        EXPECT_TRUE(lists_.empty());
        EXPECT_EQ(Controller().volumes[0].inUse, 1);
    }
}

// Without the controller's record nothing can be checked: a delete (which needs it to know
// whether other volumes stay) and a create alike are refused, nothing written.
TEST_F(RaidConfig, DeleteRefusedWithoutTheControllerRecord)
{
    sim::DriveFaults faults;
    faults.status = 1;
    faults.statusClass = 2;
    faults.statusSub = 1;
    emulator_->SetFaults(kVolume, faults);
    RAID_VOLUME v = Request(1, {0, 1}, 1000, 1000);
    EXPECT_EQ(ConfigureRaid(0, 1, &v, 0, nullptr, 2, DiscoveredBoard(0)), ops::SendResult::Refused);
    EXPECT_TRUE(lists_.empty());
    RAID_VOLUME create = Request(1, {4, 2}, 500, 500);
    EXPECT_EQ(ConfigureRaid(0, 1, &create, 0, nullptr, 1, DiscoveredBoard(0)), ops::SendResult::Refused);
    EXPECT_TRUE(lists_.empty());
    emulator_->SetFaults(kVolume, sim::DriveFaults{});
    EXPECT_EQ(ConfigureRaid(0, 1, &create, 0, nullptr, 1, DiscoveredBoard(0)), ops::SendResult::Sent);
    EXPECT_EQ(lists_.size(), 1u);
}

// Fails the sector write of every (3,4) request on the way to the drive.
bool IsConfigListWrite(bool write, const void* buffer, uint32_t length)
{
    if (!write || length != 512)
        return false;
    uint8_t plain[512];
    protocol::Scramble(static_cast<const uint8_t*>(buffer), plain, 512);
    return plain[9] == 3 && plain[10] == 4;
}

TEST_F(RaidConfig, FailedListWriteIsReported)
{
    auto rescanner = std::make_shared<platform::SimulatedDeviceRescanner>();
    platform::SetDeviceRescanner(rescanner);
    platform::SetDriveProvider(std::make_shared<FailingTransfers>(platform::CurrentDriveProvider(), IsConfigListWrite));
    RAID_VOLUME v = Request(1, {0, 1}, 1000, 1000);
    EXPECT_NE(ConfigureRaid(0, 1, &v, 0, nullptr, 2, DiscoveredBoard(0)), ops::SendResult::Sent);
    EXPECT_TRUE(lists_.empty());
    EXPECT_EQ(rescanner->RescanCount(), 0u);
    platform::SetDeviceRescanner(nullptr);
}

TEST_F(RaidConfig, SingleEntry)
{
    ASSERT_EQ(SendSingleConfigEntry(0, 99, 3, 1, 100, 200, DiscoveredBoard(0)), ops::SendResult::Sent);
    ASSERT_EQ(lists_.size(), 1u);
    EXPECT_EQ(lists_[0], List({{0x92, 1, 15, 3, 0, 0, 100, 200}}, {}));
    EXPECT_EQ(options_[0], 0);
}

// The whole road on the emulator: the stripe is deleted and a RAID 1 made on two of the freed
// disks; after the rescans the host sees the free disks and then the new volume.
TEST_F(RaidConfig, DeleteAndCreateOnTheEmulator)
{
    emulator_ = std::make_shared<sim::Emulator>(emulator_->GetScenario());  // without the capture
    sim::InstallEmulator(emulator_);
    emulator_->OpenChannel(kVolume);
    auto kinds = [this] {
        std::vector<std::pair<sim::HostDriveKind, int>> out;
        for (const sim::HostDrive& d : emulator_->GetScenario().drives)
            if (d.kind == sim::HostDriveKind::ControllerVolume || d.kind == sim::HostDriveKind::ControllerDisk)
                out.emplace_back(d.kind, d.index);
        return out;
    };
    RAID_VOLUME stripe = Request(0, {2, 3}, 1000, 2000);
    ASSERT_EQ(ConfigureRaid(0, 1, &stripe, 0, nullptr, 2, DiscoveredBoard(0)), ops::SendResult::Sent);
    EXPECT_EQ(Controller().volumes[1].inUse, 0);
    using K = sim::HostDriveKind;
    EXPECT_EQ(kinds(), (std::vector<std::pair<K, int>>{{K::ControllerVolume, 0}, {K::ControllerDisk, 2},
                                                       {K::ControllerDisk, 3}, {K::ControllerDisk, 4}}));

    RAID_VOLUME mirror = Request(1, {2, 4}, 600, 600);
    ASSERT_EQ(ConfigureRaid(0, 1, &mirror, 0, nullptr, 1, DiscoveredBoard(0)), ops::SendResult::Sent);
    const sim::Volume created = Controller().volumes[1];
    EXPECT_EQ(created.inUse, 1);
    EXPECT_EQ(created.capacityUnits, 600u);
    ASSERT_EQ(created.members.size(), 2u);
    EXPECT_EQ(created.members[1].port, 4);
    EXPECT_EQ(kinds(), (std::vector<std::pair<K, int>>{{K::ControllerVolume, 0}, {K::ControllerVolume, 1},
                                                       {K::ControllerDisk, 3}}));
    EXPECT_EQ(emulator_->LowSectorWrites(kVolume), 0u);
}

// The board is reached only through the volume that a delete takes: the mailbox sector's record
// goes with the volume (said once) instead of waiting at every later start for a disk that can
// never come back; a delete of another volume leaves the disk's sector written back as always.
TEST_F(RaidConfig, RecordOfTheDeletedVolumeGoesWithIt)
{
    struct DeleteCase {
        const char* name;
        std::vector<uint8_t> ports;  // the members of the volume deleted
        int goneNotes;
    };
    const DeleteCase cases[] = {
        {"the volume the board is reached through", {0, 1}, 1},
        {"another volume", {2, 3}, 0},
    };
    const sim::Scenario world = emulator_->GetScenario();
    for (const DeleteCase& c : cases) {
        SCOPED_TRACE(c.name);
        ResetTransportState();
        emulator_ = std::make_shared<sim::Emulator>(world);  // without the capture
        sim::InstallEmulator(emulator_);
        OperationsTest::SetUp();
        const std::shared_ptr<MailboxJournalFiles> journal = CurrentMailboxJournalFiles();
        const std::array<uint8_t, 512> own = emulator_->PeekSector(kVolume, kMailbox);
        std::vector<MailboxJournalNote> notes;
        SetMailboxJournalReport([&notes](const MailboxJournalNote& note) { notes.push_back(note); });
        RAID_VOLUME volume = Request(c.ports[0] == 0 ? 1 : 0, c.ports, 1000, c.ports[0] == 0 ? 1000 : 2000);
        ASSERT_EQ(ConfigureRaid(0, 1, &volume, 0, nullptr, 2, DiscoveredBoard(0)), ops::SendResult::Sent);
        std::vector<std::string> records;
        ASSERT_TRUE(journal->List(records));
        EXPECT_TRUE(records.empty());
        int gone = 0;
        for (const MailboxJournalNote& note : notes) {
            if (note.text.find("went with its volume") == std::string::npos)
                continue;
            ++gone;
            EXPECT_EQ(note.disk, "KRC5X Mirror, serial TAG-MIRROR-000000001");  // the volume, as it was
        }
        EXPECT_EQ(gone, c.goneNotes);
        if (c.goneNotes == 0) {
            EXPECT_EQ(emulator_->PeekSector(kVolume, kMailbox), own);
        }

        // The next start has nothing to wait for.
        ResetTransportState();
        SetMailboxJournalFiles(journal);
        notes.clear();
        (void)EnumerateControllers(nullptr);
        for (const MailboxJournalNote& note : notes)
            EXPECT_EQ(note.text.find("no disk present is that disk"), std::string::npos) << note.text;
        ASSERT_TRUE(journal->List(records));
        EXPECT_TRUE(records.empty());
        SetMailboxJournalReport(nullptr);
    }
}

// DELETE ALL on a board of two RAID 5 volumes sharing three disks (slots A and B), sent through
// the second volume: the emulator shows the freed disk in that volume's place with the volume's
// sectors, so the next scan meets the last request there. That disk was one of the volume's
// members: the sector gets back what the volume held before the request, and nothing tells of a
// scan of another user. With the volumes' mailbox sector elsewhere (MBR at 63: sector 62), a
// sector of ours on a freed member's own mailbox sector 39 has no kept content to take its
// place: such a disk is left alone, named as a member of the deleted volume.
TEST_F(RaidConfig, AFreedMemberShowingTheLastRequestGetsTheVolumesContentBack)
{
    struct Case {
        const char* name;
        uint32_t volumeTable;  // the MBR's first partition on the volumes
        int controllers;       // found by the scan after the delete
        int given;             // notes of content given back
        int leftAlone;         // notes of members left alone
    };
    const Case cases[] = {
        {"the volume's mailbox sector", 2048, 1, 1, 0},
        // Drives 1 and 2, in the volumes' places, keep the volumes' sectors 3 and on, and with
        // them their mailbox sector 39; drive 3, new in its place, is knocked and reaches the board.
        {"another sector of the volume", 63, 1, 0, 2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        sim::Scenario s;
        sim::Controller c;
        c.product = "KRC5X-R1 RAID Controller";
        c.serial = 0x1234;
        for (size_t p = 0; p < 3; ++p) {
            c.ports[p].present = true;
            c.ports[p].disk.model = "Disk";
            c.ports[p].disk.serial = "S" + std::to_string(p);
            c.ports[p].disk.capacityUnits = 1000;
        }
        for (uint8_t v = 0; v < 2; ++v) {
            sim::Volume& volume = c.volumes[v];
            volume.inUse = 1;
            volume.name = "R5-" + std::to_string(v);
            volume.tag = "TAG-R5-00000000000" + std::to_string(v);
            volume.level = 5;
            volume.capacityUnits = 1000;
            volume.members = {{0, v, 500u * v, 500, true}, {1, v, 500u * v, 500, true}, {2, v, 500u * v, 500, true}};
        }
        s.controllers.push_back(c);
        for (int v = 0; v < 2; ++v) {
            sim::HostDrive& drive = s.drives[static_cast<size_t>(1 + v)];
            drive.kind = sim::HostDriveKind::ControllerVolume;
            drive.controller = 0;
            drive.index = v;
            drive.partition = {sim::PartitionKind::Mbr, k.volumeTable};
        }
        ResetTransportState();
        emulator_ = std::make_shared<sim::Emulator>(s);
        sim::InstallEmulator(emulator_);
        std::vector<MailboxJournalNote> notes;
        SetMailboxJournalReport([&notes](const MailboxJournalNote& note) { notes.push_back(note); });
        KRC5X_CONTROLLER_INFO records[kMaxControllers];
        ASSERT_EQ(EnumerateControllers(records), 1);
        // The volumes' mailbox sectors were blank before, and are again after the scan's write-backs.
        const std::array<uint8_t, 512> blank = {};
        auto showingOurs = [this, &blank] {
            int n = 0;
            for (int d = 1; d <= 5; ++d)
                n += emulator_->PeekSector(d, kMailbox) != blank;
            return n;
        };
        ASSERT_EQ(showingOurs(), 0);
        RAID_VOLUME all[2] = {Request(5, {0, 1, 2}, 500, 1000), Request(5, {0, 1, 2}, 500, 1000)};
        for (int m = 0; m < 3; ++m) {
            all[1].nMemberSlot[m] = 1;
            all[1].nMemberStart[m] = 500;
        }
        ASSERT_EQ(ConfigureRaid(0, 2, all, 0, nullptr, 2, DiscoveredBoard(0)), ops::SendResult::Sent);
        EXPECT_EQ(Controller().volumes[0].inUse, 0);
        EXPECT_EQ(Controller().volumes[1].inUse, 0);
        if (k.leftAlone > 0) {
            // A knock of ours on the freed members' mailbox sector, away from the volume's.
            uint8_t knock[512];
            protocol::BuildKnock(0, knock);
            for (int d = 1; d <= 3; ++d)
                emulator_->PokeSector(d, kMailbox, knock);
        }

        notes.clear();
        EXPECT_TRUE(SetForceRescan(1));
        EXPECT_EQ(EnumerateControllers(records), k.controllers);
        int given = 0;
        int leftAlone = 0;
        for (const MailboxJournalNote& note : notes) {
            EXPECT_EQ(note.text.find("another user"), std::string::npos) << note.text;
            given += note.text.find("holds the last request this manager sent through the volume \"R5-1\"")
                != std::string::npos;
            leftAlone += note.text.find("left there through the volume \"R5-1\" that its RAID configuration deleted")
                != std::string::npos;
        }
        EXPECT_EQ(given, k.given);
        EXPECT_EQ(leftAlone, k.leftAlone);
        if (k.leftAlone == 0) {
            EXPECT_EQ(showingOurs(), 0);
        }
        std::vector<std::string> names;
        ASSERT_TRUE(CurrentMailboxJournalFiles()->List(names));
        EXPECT_TRUE(names.empty());
        SetMailboxJournalReport(nullptr);
    }
}

TEST(VolumeCapacity, ByLevel)
{
    struct Case {
        uint8_t level;
        std::vector<uint32_t> sizes;
        uint32_t expected;
    };
    const std::vector<Case> cases = {
        {5, {1000, 1000, 1000}, 2000}, {6, {1000, 1000, 1000, 1000, 1000}, 2000}, {2, {300, 500}, 800},
        {0, {1000}, 0},                {1, {700}, 0},                            {0, {300, 300, 300}, 900},
        {1, {700, 700}, 700},          {4, {700, 700}, 700},                     {3, {500, 500}, 0},
        {6, {500, 500, 500}, 0},       {6, {500, 500, 500, 500}, 1000},          {7, {500, 500}, 0},
    };
    for (const Case& c : cases) {
        RAID_VOLUME v = {};
        v.nRaidLevel = c.level;
        v.nMemberCount = static_cast<uint8_t>(c.sizes.size());
        for (size_t k = 0; k < c.sizes.size(); ++k)
            v.nMemberSize[k] = c.sizes[k];
        EXPECT_EQ(VolumeCapacityByLevel(&v), c.expected) << static_cast<int>(c.level) << " x" << c.sizes.size();
    }
    RAID_VOLUME wide = {};
    wide.nMemberCount = 9;
    wide.nMemberSize[0] = 100;
    EXPECT_EQ(VolumeCapacityByLevel(&wide), 0u);
    EXPECT_EQ(VolumeCapacityByLevel(nullptr), 0u);
}

}  // namespace
