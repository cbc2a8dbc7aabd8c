// The request records that leave a configuration page: the create copy (RAID 10 sent as level 1,
// the password's eight bytes, plans that can never be sent) and the delete records with their
// RAID_DELETEINFO (members, then spares; volumes without a listed disk; the five-entry limit).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "RaidRequest.h"
#include "VXRaidBlock.h"

namespace {

// Turns plans and a made-up controller snapshot into request records and compares the bytes. The
// create tests pass the result of Plan, with one field spoiled where a refusal is wanted, to
// BuildCreateRequest, together with the eight bytes that RaidPasswordBytes produced. The delete
// tests share a fixture: its snapshot is cleared before each test, filled by Volume and then
// Spare, and read by Build, which leaves the records, the delete info and the skipped slots for
// the checks. Volume must come first, because Spare copies the name and tag of the volume it
// serves.
RAID_VOLUME Plan(uint8_t level, int members, uint32_t size)
{
    RAID_VOLUME v;
    std::memset(&v, 0, sizeof(v));
    v.nRaidLevel = level;
    v.nMemberCount = static_cast<uint8_t>(members);
    for (int i = 0; i < members; ++i) {
        v.nMemberPort[i] = static_cast<uint8_t>(i);
        v.nMemberSize[i] = size;
    }
    // Integer division: four members of 1000 give 2000, three of 10 give 10, and a single member
    // gives 0.
    v.nSize = size * static_cast<uint32_t>(members / 2);
    return v;
}

TEST(RaidRequest, PasswordBytesTable)
{
    struct Case {
        const char* text;
        bool ok;
        // Eight password bytes plus the literal's NUL, so the strlen below stays within the array.
        const char bytes[9];
    };
    const Case cases[] = {
        {"", true, ""},
        {"abc", true, "abc"},
        {"Pa$$w0rd", true, "Pa$$w0rd"},
        {"123456789", false, ""},
        {"a b", false, ""},
        {"caf\xc3\xa9", false, ""},
    };
    for (size_t row = 0; row < std::size(cases); ++row) {
        const Case& c = cases[row];
        SCOPED_TRACE(row);  // the row, never the password
        uint8_t out[8];
        // The filler shows that all eight bytes get written: short passwords must end in zeros,
        // and a refused text must leave only zeros.
        std::memset(out, 0xAA, sizeof(out));
        EXPECT_EQ(RaidPasswordBytes(QString::fromUtf8(c.text), out), c.ok);
        uint8_t expected[8] = {};
        std::memcpy(expected, c.bytes, std::strlen(c.bytes));
        EXPECT_EQ(std::memcmp(out, expected, 8), 0);
    }
}

TEST(RaidRequest, CreateCopySendsRaid10AsLevelOneWithThePassword)
{
    const RAID_VOLUME plan = Plan(6, 4, 1000);
    uint8_t password[8];
    ASSERT_TRUE(RaidPasswordBytes(QStringLiteral("Pa$$w0rd"), password));
    RAID_VOLUME out;
    ASSERT_TRUE(BuildCreateRequest(plan, password, &out));
    EXPECT_EQ(out.nRaidLevel, 1);
    EXPECT_EQ(out.nMemberCount, 4);
    EXPECT_EQ(uint32_t{out.nSize}, 2000u);
    EXPECT_EQ(std::memcmp(out.szRaidPassword, "Pa$$w0rd", 8), 0);  // all eight bytes, no NUL
    EXPECT_EQ(plan.nRaidLevel, 6);

    ASSERT_TRUE(RaidPasswordBytes(QStringLiteral("abc"), password));
    // The same output record is used again, so the zeros expected after "abc" also prove that
    // nothing of the earlier eight-character password remains.
    ASSERT_TRUE(BuildCreateRequest(Plan(5, 3, 10), password, &out));
    const uint8_t three[8] = {'a', 'b', 'c', 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(out.szRaidPassword, three, 8), 0);
    EXPECT_EQ(out.nRaidLevel, 5);

    // A null password is allowed and means eight zero bytes, even though the record held "abc"
    // before.
    ASSERT_TRUE(BuildCreateRequest(Plan(0, 2, 10), nullptr, &out));
    const uint8_t none[8] = {};
    EXPECT_EQ(std::memcmp(out.szRaidPassword, none, 8), 0);
}

TEST(RaidRequest, PlansThatCanNeverBeSentAreRefused)
{
    RAID_VOLUME out;
    RAID_VOLUME p = Plan(0, 2, 10);
    p.nSize = 0;
    EXPECT_FALSE(BuildCreateRequest(p, nullptr, &out));
    // Three members give a volume size of 10, so only the last member's zero size is wrong here.
    p = Plan(0, 3, 10);
    p.nMemberSize[2] = 0;
    EXPECT_FALSE(BuildCreateRequest(p, nullptr, &out));
    EXPECT_FALSE(BuildCreateRequest(Plan(0, 1, 10), nullptr, &out));
    p = Plan(0, 2, 10);
    // One more than the five entries a record can list.
    p.nMemberCount = 6;
    EXPECT_FALSE(BuildCreateRequest(p, nullptr, &out));
    p = Plan(7, 2, 10);
    EXPECT_FALSE(BuildCreateRequest(p, nullptr, &out));
    p = Plan(0, 2, 10);
    p.nMemberPort[1] = 5;
    EXPECT_FALSE(BuildCreateRequest(p, nullptr, &out));
    p = Plan(0, 2, 10);
    p.nMemberSlot[0] = 2;
    EXPECT_FALSE(BuildCreateRequest(p, nullptr, &out));
    // The record was never initialised in this test, so its zeros can only come from the refusing
    // calls.
    const uint8_t zero[sizeof(RAID_VOLUME)] = {};
    EXPECT_EQ(std::memcmp(&out, zero, sizeof(out)), 0);
}

class DeleteRequest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::memset(&info, 0, sizeof(info));
        for (int p = 0; p < 5; ++p) {
            DISK_INFO& d = info.disks[p];
            std::snprintf(d.model, sizeof(d.model), "Disk model %d", p);
            std::snprintf(d.serial, sizeof(d.serial), "SER%d", p);
            d.capacity = 10000;
            d.portState = kPortStateInVolume;
        }
    }
    // Links both sides, as the snapshot does: the member names its disk's port, and slot A of that
    // disk names the volume slot and member index. The returned reference points into the
    // snapshot, so a test can damage the volume afterwards.
    RAID_PORT& Volume(int slot, uint8_t level, const char* name, std::initializer_list<int> ports)
    {
        RAID_PORT& v = info.volumes[slot];
        std::snprintf(v.name, sizeof(v.name), "%s", name);
        std::snprintf(v.tag, sizeof(v.tag), "tag-%s", name);
        v.inUse = kVolumeInUse;
        v.level = level;
        v.capacity = 4000;
        int j = 0;
        for (int p : ports) {
            VOLUME_MEMBER& m = v.members[j];
            m.present = 1;
            m.port = static_cast<uint8_t>(p);
            m.memberKind = 0;
            m.size = 4000;
            m.start = 0;
            DISK_INFO& d = info.disks[p];
            d.slotAKind = 1;
            d.slotAVolume = static_cast<uint8_t>(slot);
            d.slotAMember = static_cast<uint8_t>(j);
            ++j;
        }
        v.memberCount = static_cast<uint8_t>(j);
        return v;
    }
    // A spare is tied to its volume by name and tag, not by slot number. Using slot A replaces the
    // disk's member link, while slot B leaves that link in place.
    void Spare(int port, const RAID_PORT& v, bool slotB = false)
    {
        DISK_INFO& d = info.disks[port];
        if (slotB) {
            d.slotBKind = kSlotKindSpare;
            std::memcpy(d.slotBName, v.name, sizeof(v.name));
            std::memcpy(d.slotBTag, v.tag, sizeof(v.tag));
        } else {
            d.slotAKind = kSlotKindSpare;
            std::memcpy(d.slotAName, v.name, sizeof(v.name));
            std::memcpy(d.slotATag, v.tag, sizeof(v.tag));
        }
    }
    int Build(std::initializer_list<uint8_t> wanted)
    {
        const std::vector<uint8_t> list(wanted);
        return BuildDeleteRequest(info, list.data(), static_cast<int>(list.size()), records, &deleteInfo, &skipped);
    }
    std::vector<int> Skipped() const { return std::vector<int>(skipped.volumeSlots, skipped.volumeSlots + skipped.count); }

    KRC5X_CONTROLLER_INFO info;
    // SetUp does not clear the three outputs, so whatever the tests read from them was written by
    // Build.
    RAID_VOLUME records[kRequestVolumes];
    RAID_DELETEINFO deleteInfo;
    SkippedVolumes skipped;
};

TEST_F(DeleteRequest, Raid1WithASpareListsMembersThenTheSpare)
{
    const RAID_PORT& v = Volume(0, 1, "Mirror", {0, 1});
    Spare(3, v, /*slotB=*/true);
    ASSERT_EQ(Build({0}), 1);
    const RAID_VOLUME& r = records[0];
    EXPECT_EQ(r.nRaidLevel, 1);
    EXPECT_EQ(uint32_t{r.nSize}, 4000u);
    ASSERT_EQ(r.nMemberCount, 3);
    EXPECT_EQ(r.nMemberPort[0], 0);
    EXPECT_EQ(r.nMemberPort[1], 1);
    EXPECT_EQ(r.nMemberPort[2], 3);
    EXPECT_EQ(uint32_t{r.nMemberSize[1]}, 4000u);
    // A spare's entry carries its port and slot but no region: size and start are zero.
    EXPECT_EQ(uint32_t{r.nMemberSize[2]}, 0u);
    EXPECT_EQ(uint32_t{r.nMemberStart[2]}, 0u);
    EXPECT_EQ(r.nMemberSlot[2], 1);
    const uint8_t none[8] = {};
    EXPECT_EQ(std::memcmp(r.szRaidPassword, none, 8), 0);
    EXPECT_EQ(deleteInfo.nRaidCount, 0);
    EXPECT_STREQ(deleteInfo.szRaidName[0], "Mirror");
    EXPECT_STREQ(deleteInfo.szRaidTag[0], "tag-Mirror");
    // The member count leaves the spare out, while the disk count includes it: 2 against 3.
    EXPECT_EQ(deleteInfo.nRaidMemberCount[0], 2);
    EXPECT_EQ(deleteInfo.nDiskCount[0], 3);
    EXPECT_STREQ(deleteInfo.disks[0].szDiskModel[2], "Disk model 3");
    EXPECT_STREQ(deleteInfo.disks[0].szDiskSerial[2], "SER3");
    EXPECT_EQ(deleteInfo.disks[0].nDiskPort[2], 3);
    EXPECT_EQ(deleteInfo.disks[0].nDiskSlot[2], 1);
    EXPECT_EQ(deleteInfo.disks[0].nDiskRemoved[2], 0);
}

TEST_F(DeleteRequest, AVolumeWithNoListedDiskIsLeftOutAndReported)
{
    RAID_PORT& gone = Volume(0, 0, "Gone", {0, 1});
    // One member is lost from the volume's side and the other, below, from the disk's side;
    // neither may be listed.
    gone.members[0].present = 0;
    info.disks[1].portState = kPortStateFree;  // not carrying the region any more
    Volume(2, 5, "Parity", {2, 3, 4});
    ASSERT_EQ(Build({0, 2}), 1);
    // Records are packed: slot 0 is left out, so slot 2 takes the first record and the second
    // stays zero.
    EXPECT_EQ(records[0].nRaidLevel, 5);
    EXPECT_STREQ(deleteInfo.szRaidName[0], "Parity");
    EXPECT_EQ(deleteInfo.nDiskCount[0], 3);
    const uint8_t zero[sizeof(RAID_VOLUME)] = {};
    EXPECT_EQ(std::memcmp(&records[1], zero, sizeof(RAID_VOLUME)), 0);
    EXPECT_EQ(deleteInfo.nDiskCount[1], 0);
    // The page learns which ticked volume the request leaves out, and can name it.
    EXPECT_EQ(Skipped(), std::vector<int>{0});
    EXPECT_EQ(VolumeNames(info, skipped.volumeSlots, skipped.count), QStringLiteral("\"Gone\""));

    // Nothing left to delete: no record at all, and the volume reported.
    ASSERT_EQ(Build({0}), 0);
    EXPECT_EQ(Skipped(), std::vector<int>{0});
    // Slots that name no volume in use are no volume the user ticked: not reported.
    ASSERT_EQ(Build({2, 4, 7, 2}), 1);
    // The previous call reported slot 0, so an empty list shows that each call starts it afresh.
    EXPECT_TRUE(Skipped().empty());
}

TEST_F(DeleteRequest, MembersAndSparesNeverPassFiveEntriesAndBadRecordsAreSkipped)
{
    RAID_PORT& v = Volume(0, 5, "Wide", {0, 1, 2, 3, 4});
    v.memberCount = 200;  // outside input
    v.members[1].port = 9;
    v.members[2].memberKind = 7;
    // Disks 1 and 2 now hold a spare record in slot A in place of their member link.
    Spare(1, v);
    Spare(2, v);
    ASSERT_EQ(Build({0, 9, 0}), 1);  // slot 9 and the repeated slot are ignored
    const RAID_VOLUME& r = records[0];
    ASSERT_EQ(r.nMemberCount, 5);
    // Members 1 (port 9) and 2 (kind 7) drop out, leaving ports 0, 3 and 4; the spares on 1 and 2
    // then fill the list to exactly five.
    const uint8_t ports[5] = {0, 3, 4, 1, 2};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(r.nMemberPort[i], ports[i]) << i;
    EXPECT_EQ(deleteInfo.nDiskCount[0], 5);

    // Five members and a spare: the spare does not fit and nothing is written past the lists.
    std::memset(&info.volumes[0], 0, sizeof(RAID_PORT));
    RAID_PORT& full = Volume(1, 5, "Full", {0, 1, 2, 3, 4});
    // Disk 4 is a member through slot A and a spare through slot B, so listing it again would need
    // a sixth entry.
    Spare(4, full, /*slotB=*/true);
    ASSERT_EQ(Build({1}), 1);
    EXPECT_EQ(records[0].nMemberCount, 5);
    EXPECT_EQ(deleteInfo.nDiskCount[0], 5);
}

TEST(RaidRequest, TypedPasswordOpensVolumesOrController)
{
    const uint8_t typed[8] = {'s', 'e', 'c', 0, 0, 0, 0, 0};
    const uint8_t other[8] = {'x', 0, 0, 0, 0, 0, 0, 0};
    // A match with either stored password is enough; only when both differ is the typed one
    // refused.
    EXPECT_TRUE(RaidPasswordAccepted(typed, typed, other));
    EXPECT_TRUE(RaidPasswordAccepted(typed, other, typed));
    EXPECT_FALSE(RaidPasswordAccepted(typed, other, other));
}

}  // namespace
