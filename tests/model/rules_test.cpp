// The model's port, volume and RAID-level rules and its selection and monitor helpers, on small
// controller records built here.

#include <gtest/gtest.h>

#include <QReadLocker>
#include <QWriteLocker>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "VXRaidAPI.h"

namespace {

// A controller record with disks and volumes put in by the tests.
struct Ctrl {
    // The record lives on the heap and belongs to this object, so references returned by info(),
    // FreeDisk() and Volume() stay valid for as long as the Ctrl does.
    std::unique_ptr<CONTROLLER_BLOCK> block = std::make_unique<CONTROLLER_BLOCK>();
    // Every byte starts at zero, padding included. Volume() relies on this: a capacity of 0 means
    // that no test has set one yet, and a slot nobody filled reads as empty.
    Ctrl() { std::memset(static_cast<void*>(block.get()), 0, sizeof(CONTROLLER_BLOCK)); }
    KRC5X_CONTROLLER_INFO& info() { return block->controllerInfo; }

    // The port indexes the disk array unchecked. State and capacity are the two fields written, so
    // slot entries from an earlier Volume() call survive.
    DISK_INFO& FreeDisk(int port, uint32_t capacity)
    {
        DISK_INFO& d = info().disks[port];
        d.portState = kPortStateFree;
        d.capacity = capacity;
        return d;
    }
    // Volume `slot` of `level` whose member j is on ports[j] (slot A of the disk when kinds is
    // empty), each member `size` units; the disks carry the matching slot entries.
    RAID_PORT& Volume(int slot, std::vector<int> ports, uint32_t size, uint8_t flag0 = 0,
                      std::vector<int> kinds = {}, uint32_t capacity = 1000)
    {
        // Neither the slot nor the ports are range-checked. A second call for the same slot
        // rewrites the listed members and leaves the entries behind them as they were.
        RAID_PORT& v = info().volumes[slot];
        v.inUse = kVolumeInUse;
        v.memberCount = static_cast<uint8_t>(ports.size());
        v.volumeFlag0 = flag0;
        v.state = kVolumeNormal;
        // A volume starts without a rebuild; a test that needs one changes the field through the
        // returned reference.
        v.rebuildMember = kNoRebuildMember;
        // Name and tag both come from the slot number, so two volumes of one record differ in
        // both. The spare tests copy them to refer to a volume.
        std::snprintf(v.name, sizeof(v.name), "Volume %d", slot);
        std::snprintf(v.tag, sizeof(v.tag), "TAG%d", slot);
        for (size_t j = 0; j < ports.size(); ++j) {
            const int kind = kinds.empty() ? 0 : kinds[j];
            // The member's start is left alone and so stays 0, also for a slot B member. A test
            // that cares where a segment lies has to set it afterwards.
            VOLUME_MEMBER& m = v.members[j];
            m.present = 1;
            m.port = static_cast<uint8_t>(ports[j]);
            m.memberKind = static_cast<uint8_t>(kind);
            m.size = size;
            DISK_INFO& d = info().disks[ports[j]];
            d.portState = kPortStateInVolume;
            // The first capacity wins: a disk sized by FreeDisk() or by an earlier volume keeps
            // its size when a second volume is put on it.
            if (d.capacity == 0)
                d.capacity = capacity;
            // The links run both ways: the member names its port, and one of the disk's two slots
            // names the volume and the member index. Several port cases below break just one of
            // these links.
            if (kind == 0) {
                d.slotAKind = 1;
                d.slotAVolume = static_cast<uint8_t>(slot);
                d.slotAMember = static_cast<uint8_t>(j);
            } else {
                d.slotBKind = 1;
                d.slotBVolume = static_cast<uint8_t>(slot);
                d.slotBMember = static_cast<uint8_t>(j);
            }
        }
        return v;
    }
};

// ---- Levels -----------------------------------------------------------------------------------

TEST(RaidLevels, FollowTheCapabilityFlags)
{
    // Levels are compared in order, so they must come out ascending. The rows separate the flags:
    // 0x08 alone gives level 4, 0x02 alone gives level 6, and 0x05 gives 0, 1, 2, 3 and 5. Adding
    // 0x08 to 0x05 makes 0x0D and adds level 4; 0x480 gives no level.
    struct Case {
        uint32_t flags;
        std::vector<uint8_t> levels;
    };
    const Case cases[] = {
        {0x0D, {0, 1, 2, 3, 4, 5}}, {0x08, {4}},       {0x02, {6}},         {0x00, {}},
        {0x0F, {0, 1, 2, 3, 4, 5, 6}}, {0x05, {0, 1, 2, 3, 5}}, {0x480, {}}, {0x0A, {4, 6}},
    };
    CVXRaidAPI model;
    for (const Case& c : cases) {
        {
            // The inner scope releases the write lock before the model is called, so a lock taken
            // on the same object during that call cannot wait for this thread.
            QWriteLocker lock(&snapshotLock);
            model.controllerBlocks[2].properties.capabilities = c.flags;
        }
        uint8_t levels[7] = {};
        const int n = model.GetSupportedRaidLevels(2, levels);
        // The vector takes the first n entries, so a wrong count fails as well as a wrong level. A
        // failure prints the flags in decimal: 0x480 appears as 1152.
        EXPECT_EQ(std::vector<uint8_t>(levels, levels + n), c.levels) << "flags " << c.flags;
    }
    // Left uninitialised on purpose of the check: an index just past either end must give a count
    // of 0, and nothing reads the array afterwards.
    uint8_t levels[7];
    EXPECT_EQ(model.GetSupportedRaidLevels(4, levels), 0);
    EXPECT_EQ(model.GetSupportedRaidLevels(-1, levels), 0);
}

// ---- Port usage and bar length ----------------------------------------------------------------

TEST(PortRules, UsageAndBarLengthOverTheSlotCases)
{
    // In usedSlots bit 0 stands for slot A and bit 1 for slot B, so 3 means both. The usage is
    // what the used slots leave over. For a disk with valid members the bar length is usage plus
    // segments: 599 + 400 = 999 with one unit held back, 500 + 300 + 200 = 1000 without.
    struct Case {
        const char* what;
        std::function<void(Ctrl&)> build;
        uint8_t port;
        uint32_t usage;
        uint8_t usedSlots;
        uint32_t size0;
        uint32_t size1;
        uint32_t barLength;
    };
    // A volume flag of 0 holds back the disk's last unit, a flag of 1 frees it: 1000 - 400 gives
    // 599 or 600. When a slot entry leads to no valid member the usage drops to 0, yet the bar
    // keeps the full 1000 units. Segments longer than the disk give 0 instead of wrapping below
    // zero.
    const Case cases[] = {
        {"free disk", [](Ctrl& c) { c.FreeDisk(0, 1000); }, 0, 1000, 0, 0, 0, 1000},
        {"slot A member, last unit held back", [](Ctrl& c) { c.Volume(0, {0, 1}, 400, 0); }, 0, 599, 1, 400, 0, 999},
        {"slot A member, whole disk usable", [](Ctrl& c) { c.Volume(0, {0, 1}, 400, 1); }, 0, 600, 1, 400, 0, 1000},
        {"slot A names a single disk",
         [](Ctrl& c) {
             c.Volume(0, {0}, 400);
             // A single-disk entry does not take up the slot: the port counts as entirely unused,
             // with 1000 units and no slot bit.
             c.info().volumes[0].inUse = kVolumeSingleDisk;
         },
         0, 1000, 0, 0, 0, 1000},
        {"slot A names a deleted volume",
         [](Ctrl& c) {
             c.Volume(0, {0, 1}, 400);
             // Unlike the single disk above, a slot pointing at an emptied volume yields no usable
             // room at all, though the bar length stays 1000.
             c.info().volumes[0].inUse = kVolumeEmpty;
         },
         0, 0, 0, 0, 0, 1000},
        {"both slots members",
         [](Ctrl& c) {
             c.Volume(0, {0, 1}, 300, 1);
             // Kinds {1, 1} put both members into slot B of disks that already carry volume 0 in
             // slot A, which leaves 1000 - 300 - 200 = 500.
             c.Volume(1, {0, 1}, 200, 1, {1, 1});
         },
         0, 500, 3, 300, 200, 1000},
        {"slot B member only", [](Ctrl& c) { c.Volume(1, {0, 1}, 200, 0, {1, 1}); }, 1, 799, 2, 0, 200, 999},
        {"slot B not valid after slot A",
         [](Ctrl& c) {
             c.Volume(0, {0, 1}, 300, 1);
             // Slot A is still reported with its 300 units, but the bad second slot alone takes
             // the usage from 700 down to 0.
             c.info().disks[0].slotBKind = 1;
             c.info().disks[0].slotBVolume = 4;  // empty slot
         },
         0, 0, 1, 300, 0, 1000},
        {"segments longer than the disk", [](Ctrl& c) { c.Volume(0, {0, 1}, 1500, 1, {}, 1000); }, 0, 0, 1, 1500, 0, 1000},
        {"slot volume outside the record",
         [](Ctrl& c) {
             c.Volume(0, {0, 1}, 400);
             // An index past the volume array must be refused before it is used, with the same
             // result as a deleted volume.
             c.info().disks[0].slotAVolume = 9;
         },
         0, 0, 0, 0, 0, 1000},
        {"member index outside the record",
         [](Ctrl& c) {
             c.Volume(0, {0, 1}, 400);
             // The volume is valid here, so the member index needs a range check of its own.
             c.info().disks[0].slotAMember = 200;
         },
         0, 0, 0, 0, 0, 1000},
        {"member entry of another port",
         [](Ctrl& c) {
             c.Volume(0, {0, 1}, 400);
             // Member 1 exists but sits on port 1. The member's port has to agree with the disk
             // that refers to it, otherwise the slot counts as invalid.
             c.info().disks[0].slotAMember = 1;
         },
         0, 0, 0, 0, 0, 1000},
        {"active disk in no volume",
         [](Ctrl& c) {
             c.FreeDisk(0, 1000);
             // The disk has a capacity, but in this state without a slot entry even its bar length
             // is 0.
             c.info().disks[0].portState = kPortStateActive;
         },
         0, 0, 0, 0, 0, 0},
        {"no disk", [](Ctrl&) {}, 0, 0, 0, 0, 0, 0},
        {"port outside the record", [](Ctrl& c) { c.FreeDisk(0, 1000); }, 5, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row gets a fresh record, so damage done by one build function cannot reach the next
        // row.
        Ctrl ctrl;
        c.build(ctrl);
        // The outputs start with values no row expects, so an expected 0 shows that the call
        // really wrote it.
        uint8_t usedSlots = 0xEE;
        uint32_t size[2] = {9, 9};
        uint32_t start[2] = {9, 9};
        uint8_t volume[2] = {9, 9};
        uint8_t member[2] = {9, 9};
        EXPECT_EQ(CVXRaidAPI::GetPortUsage(&ctrl.info(), c.port, &usedSlots, size, start, volume, member), c.usage);
        EXPECT_EQ(usedSlots, c.usedSlots);
        EXPECT_EQ(size[0], c.size0);
        EXPECT_EQ(size[1], c.size1);
        // The output pointers may be left out, and the result must not depend on them.
        EXPECT_EQ(CVXRaidAPI::GetPortUsage(&ctrl.info(), c.port), c.usage);
        EXPECT_EQ(CVXRaidAPI::GetPortFreeSize(&ctrl.info(), c.port), c.barLength);
        int bits = -1;
        EXPECT_EQ(CVXRaidAPI::GetPortCapacityInfo(&ctrl.info(), c.port, &bits), c.barLength);
    }
}

// A spare carries its own start, size and flag in the slot and refers to its volume by name and
// tag instead of by number. The volume's flag is 1 and the spare's is 0, so the expected 499 =
// 1000 - 500 - 1 shows that the spare's own flag decides about the held-back unit.
TEST(PortRules, SpareReferenceMatchesItsVolumeByNameAndTag)
{
    Ctrl c;
    c.Volume(2, {0, 1}, 500, 1);
    DISK_INFO& spare = c.info().disks[3];
    spare.portState = kPortStateInVolume;
    spare.capacity = 1000;
    spare.slotAKind = kSlotKindSpare;
    spare.slotAVolume = kSpareVolumeIndex;
    // The whole fixed-size field is copied, zeros behind the text included, because the match
    // covers more than the visible characters.
    std::memcpy(spare.slotAName, c.info().volumes[2].name, sizeof(spare.slotAName));
    std::memcpy(spare.slotATag, c.info().volumes[2].tag, sizeof(spare.slotATag));
    spare.slotAStart = 0;
    spare.slotASize = 500;
    spare.slotAFlag = 0;

    uint8_t usedSlots = 0;
    uint32_t size[2];
    uint32_t start[2];
    uint8_t volume[2];
    // Preset to 7 so that the 0 expected below is seen to be written.
    uint8_t member[2] = {7, 7};
    EXPECT_EQ(CVXRaidAPI::GetPortUsage(&c.info(), 3, &usedSlots, size, start, volume, member), 499u);
    EXPECT_EQ(usedSlots, 1);
    EXPECT_EQ(size[0], 500u);
    EXPECT_EQ(volume[0], 2);
    // 0xFF marks a slot that names no volume; slot B of this disk is unused.
    EXPECT_EQ(volume[1], 0xFF);
    EXPECT_EQ(member[0], 0);
    uint8_t spareVolume[2] = {};
    uint32_t bits = 0;
    // The bar covers the spare's segment too: 499 free + 500 reserved = 999. Bit 0 of bits says
    // that slot A is the one holding a spare.
    EXPECT_EQ(CVXRaidAPI::GetPortFreeSize(&c.info(), 3, &bits, spareVolume), 999u);
    EXPECT_EQ(bits, 1u);
    EXPECT_EQ(spareVolume[0], 2);

    // A tag differing in its last byte names no volume.
    spare.slotATag[20] = 'x';
    // The text "TAG2" ends long before byte 20, so a comparison that stopped at the terminating
    // zero would still match. The segment remains taken when the reference fails: the usage is
    // still 499, and just the volume number turns to 0xFF. Each output may be null by itself.
    EXPECT_EQ(CVXRaidAPI::GetPortUsage(&c.info(), 3, nullptr, nullptr, nullptr, volume, nullptr), 499u);
    EXPECT_EQ(volume[0], 0xFF);
    // The signed form of the outputs.
    int sizes[2] = {};
    int starts[2] = {};
    EXPECT_EQ(CVXRaidAPI::GetPortUsage(&c.info(), 3, &usedSlots, sizes, starts), 499u);
    EXPECT_EQ(sizes[0], 500);
}

TEST(PortRules, MemberFlagsAndStateSevenAndLists)
{
    Ctrl c;
    c.Volume(0, {0, 1}, 400);
    // Port 1 now serves both volumes, volume 0 in its slot A and volume 1 in its slot B, which
    // gives flags 1 + 2 = 3 below. Port 2 holds the other member in slot A.
    c.Volume(1, {1, 2}, 300, 0, {1, 0});
    c.info().volumes[0].members[0].present = 0;  // not tested by the member flags
    c.FreeDisk(4, 2000);
    uint8_t flags = 0xFF;
    CVXRaidAPI::GetPortMemberFlags(&c.info(), 0, &flags);
    EXPECT_EQ(flags, 1);
    CVXRaidAPI::GetPortMemberFlags(&c.info(), 1, &flags);
    EXPECT_EQ(flags, 3);
    CVXRaidAPI::GetPortMemberFlags(&c.info(), 4, &flags);
    EXPECT_EQ(flags, 0);
    // Volume slot 5 was never filled, so the entry no longer makes port 2 a member even though its
    // slot kind is still set.
    c.info().disks[2].slotAVolume = 5;
    CVXRaidAPI::GetPortMemberFlags(&c.info(), 2, &flags);
    EXPECT_EQ(flags, 0);

    uint8_t port = 0;
    EXPECT_FALSE(CVXRaidAPI::FindPortInState7(&c.info(), &port));
    // A failed search still writes the output: 0xFF replaces the 0 set above.
    EXPECT_EQ(port, 0xFF);
    // This disk has no capacity and no slots, so the state alone decides the search. It must also
    // stay out of the active list below.
    c.info().disks[3].portState = 7;
    EXPECT_TRUE(CVXRaidAPI::FindPortInState7(&c.info(), &port));
    EXPECT_EQ(port, 3);

    // Active ports: states 1, 2 and 4, copies of their records and port numbers.
    ACTIVE_PORT_LIST active{};
    // The list is packed, so its positions are not port numbers: port 3 is skipped and position 3
    // holds port 4, recognised by its 2000 units.
    EXPECT_EQ(CVXRaidAPI::GetActivePorts(&c.info(), &active), 4);
    EXPECT_EQ(std::vector<uint8_t>(active.ports, active.ports + 4), (std::vector<uint8_t>{0, 1, 2, 4}));
    EXPECT_EQ(uint32_t{active.disks[3].capacity}, 2000u);
    EXPECT_EQ(CVXRaidAPI::GetActivePorts(&c.info()), 4);

    // Volumes in use (the untyped form has the same layout).
    c.info().volumes[3].inUse = kVolumeSingleDisk;
    // The 0xAB filling shows which entries the call wrote. Two volumes are expected because the
    // single-disk entry in slot 3 does not count as a volume.
    std::vector<uint8_t> raw(sizeof(VOLUME_LIST), 0xAB);
    EXPECT_EQ(CVXRaidAPI::GetVolumes(c.block.get(), raw.data()), 2);
    VOLUME_LIST volumes;
    // The bytes are copied into a real VOLUME_LIST instead of reading the buffer through a cast
    // pointer, which would break the aliasing rules.
    std::memcpy(&volumes, raw.data(), sizeof(volumes));
    EXPECT_EQ(volumes.volumeSlots[0], 0);
    EXPECT_EQ(volumes.volumeSlots[1], 1);
    EXPECT_EQ(volumes.volumeSlots[2], 0xAB);  // beyond the count: as passed
    EXPECT_STREQ(volumes.volumes[1].name, "Volume 1");
    EXPECT_EQ(CVXRaidAPI::GetVolumes(&c.info()), 2);
}

// ---- Passwords --------------------------------------------------------------------------------

TEST(VolumePasswords, AgreeOrNot)
{
    // The field is cleared first, so bytes of a longer earlier password cannot remain. No
    // terminator is added and the length is not checked: the text must fit into the field.
    auto setPassword = [](RAID_PORT& v, const char* text) {
        std::memset(v.password, 0, sizeof(v.password));
        std::memcpy(v.password, text, std::strlen(text));
    };
    {
        Ctrl c;
        setPassword(c.Volume(0, {0, 1}, 400), "secret1");
        setPassword(c.Volume(1, {2, 3}, 400), "secret2");
        bool has = true;
        // A null list with count 0 means every volume of the record takes part.
        EXPECT_FALSE(CVXRaidAPI::GetVolumesPassword(&c.info(), nullptr, 0, &has, nullptr));
        EXPECT_TRUE(has) << "no output on a mismatch";
    }
    {
        Ctrl c;
        setPassword(c.Volume(0, {0, 1}, 400), "secret1");
        c.Volume(1, {2, 3}, 400);
        // A protected and an unprotected volume disagree just as two different passwords do.
        EXPECT_FALSE(CVXRaidAPI::GetVolumesPassword(&c.info(), nullptr, 0, nullptr, nullptr));
        // Listing only the unprotected one.
        const int only[] = {1};
        bool has = true;
        // A bare nullptr carries no pointer type, so the cast states which form of the password
        // output is meant; a later call passes a char array.
        EXPECT_TRUE(CVXRaidAPI::GetVolumesPassword(c.block.get(), only, 1, &has, static_cast<uint8_t*>(nullptr)));
        EXPECT_FALSE(has);
    }
    {
        Ctrl c;
        c.Volume(0, {0, 1}, 400);
        c.Volume(1, {2, 3}, 400);
        bool has = true;
        // Volumes without a password agree with each other. The call succeeds, and has, preset to
        // true, must be set to false.
        EXPECT_TRUE(CVXRaidAPI::GetVolumesPassword(&c.info(), nullptr, 0, &has, nullptr));
        EXPECT_FALSE(has);
    }
    {
        Ctrl c;
        setPassword(c.Volume(0, {0, 1}, 400), "pw");
        setPassword(c.Volume(1, {2}, 400), "other");  // one member: does not take part
        bool has = false;
        char password[8] = {};
        EXPECT_TRUE(CVXRaidAPI::GetVolumesPassword(c.block.get(), nullptr, 0, &has, password));
        EXPECT_TRUE(has);
        // All eight bytes are compared: the password comes back padded with zeros, not just
        // terminated.
        EXPECT_EQ(std::memcmp(password, "pw\0\0\0\0\0\0", 8), 0);
        // Listed slots outside the record name nothing.
        const int listed[] = {7, -1, 0};
        has = false;
        // 7 and -1 are skipped without failing the call, so slot 0 alone decides and its password
        // is found.
        EXPECT_TRUE(CVXRaidAPI::GetVolumesPassword(&c.info(), listed, 3, &has, nullptr));
        EXPECT_TRUE(has);
    }
    {
        Ctrl c;
        bool has = true;
        // With no volume there is nothing to disagree about: success, and no password.
        EXPECT_TRUE(CVXRaidAPI::GetVolumesPassword(&c.info(), nullptr, 0, &has, nullptr));
        EXPECT_FALSE(has);
    }
}

// ---- Basic volume -----------------------------------------------------------------------------

TEST(BasicVolume, OverAllFreeDisksByLevel)
{
    // The member sizes are checked for failing rows too, because a refusal by member count comes
    // after the members were filled in. Level and capacity are compared for successful rows.
    struct Case {
        int level;
        std::vector<uint32_t> disks;
        bool ok;
        std::vector<uint32_t> sizes;
        uint32_t capacity;
    };
    // Each free disk loses one unit, and except at level 2 all members shrink to the smallest:
    // 1000, 800 and 900 give 799 each. Level 5 then has 2 * 799 = 1598 and level 0 has 3 * 799 =
    // 2397. Level 2 keeps each disk's own size: 999 + 799 + 899 = 2697. Level 6 takes four of five
    // disks, 2 * 999 = 1998, and level 1 takes two of three but refuses four.
    const Case cases[] = {
        {5, {1000, 800, 900}, true, {799, 799, 799}, 1598},
        {1, {1000, 800, 900}, true, {799, 799}, 799},
        {2, {1000, 800, 900}, true, {999, 799, 899}, 2697},
        {0, {1000, 800, 900}, true, {799, 799, 799}, 2397},
        {3, {1000, 800}, true, {799, 799}, 0},  // too few members for the level's capacity
        {1, {1000, 1000, 1000, 1000}, false, {999, 999, 999, 999}, 0},
        {6, {1000, 1000, 1000, 1000, 1200}, true, {999, 999, 999, 999}, 1998},
        {6, {1000, 1000, 1000}, false, {999, 999}, 0},
        {4, {500, 30, 700}, true, {499, 499}, 499},  // 32 units or less never take part
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << ", " << c.disks.size() << " disks");
        Ctrl ctrl;
        for (size_t p = 0; p < c.disks.size(); ++p)
            ctrl.FreeDisk(static_cast<int>(p), c.disks[p]);
        RAID_VOLUME v;
        // The 0x5A filling makes any field the builder leaves alone visible in the checks below.
        std::memset(&v, 0x5A, sizeof(v));
        EXPECT_EQ(CVXRaidAPI::BuildBasicVolume(ctrl.block.get(), c.level, &v), c.ok);
        // An assertion, because the loops below index the members by the expected count.
        ASSERT_EQ(v.nMemberCount, c.sizes.size());
        for (size_t i = 0; i < c.sizes.size(); ++i) {
            EXPECT_EQ(uint32_t{v.nMemberSize[i]}, c.sizes[i]);
            EXPECT_EQ(v.nMemberSlot[i], 0);
            EXPECT_EQ(uint32_t{v.nMemberStart[i]}, 0u);
        }
        // Entries behind the last member must be cleared, or the filling would read as further
        // members.
        for (size_t i = c.sizes.size(); i < 5; ++i)
            EXPECT_EQ(uint32_t{v.nMemberSize[i]}, 0u);
        EXPECT_EQ(v.szRaidPassword[0], 0);
        EXPECT_EQ(v.nFlag, 0);
        if (c.ok) {
            EXPECT_EQ(v.nRaidLevel, c.level);
            EXPECT_EQ(uint32_t{v.nSize}, c.capacity);
        }
    }
}

// These refusals happen before anything is written, so the filling survives. That differs from the
// refusals by member count in the test above, which leave a member list behind.
TEST(BasicVolume, RefusesWithoutTouchingTheRecord)
{
    Ctrl ctrl;
    ctrl.FreeDisk(0, 1000);
    RAID_VOLUME v;
    std::memset(&v, 0x5A, sizeof(v));
    EXPECT_FALSE(CVXRaidAPI::BuildBasicVolume(ctrl.block.get(), 0, &v));  // one free disk
    ctrl.FreeDisk(1, 1000);
    EXPECT_FALSE(CVXRaidAPI::BuildBasicVolume(ctrl.block.get(), 7, &v));  // no such level
    EXPECT_FALSE(CVXRaidAPI::BuildBasicVolume(ctrl.block.get(), -1, &v));
    // Checked after all three refusals and before the successful call, which overwrites the count.
    EXPECT_EQ(v.nMemberCount, 0x5A);
    EXPECT_TRUE(CVXRaidAPI::BuildBasicVolume(ctrl.block.get(), 0, &v));
    EXPECT_EQ(v.nMemberCount, 2);
}

TEST(BasicVolume, SecondSegmentsWhenDisksMayCarryTwoVolumes)
{
    Ctrl ctrl;
    // Both capabilities are needed here: one offers level 2, the other lets a disk that already
    // has a volume give its remaining room to a second one.
    ctrl.block->properties.capabilities = kCapRaid0Raid1Large | kCapTwoVolumesPerDisk;
    // Ports 0 and 1 carry a mirror in slot A whose last unit is held back; port 2 a volume in
    // slot B only, behind 300 free units; port 3 a volume in slot B reaching the disk's end.
    ctrl.Volume(0, {0, 1}, 400, 0);
    ctrl.Volume(1, {2, 3}, 300, 1, {1, 1});
    // The starts place the segments at 300 to 600 on port 2 and at 700 to 1000 on port 3.
    ctrl.info().volumes[1].members[0].start = 300;
    ctrl.info().volumes[1].members[1].start = 700;
    uint8_t usedSlots = 0;
    uint32_t size[2];
    uint32_t start[2];
    // The usage counts all free units, 1000 - 300 = 700, although they lie on both sides of slot
    // B. The start is what tells the builder that only 300 of them lie in front.
    ASSERT_EQ(CVXRaidAPI::GetPortUsage(&ctrl.info(), 2, &usedSlots, size, start), 700u);
    ASSERT_EQ(start[1], 300u);

    RAID_VOLUME v;
    // Level 2 keeps every member's own size, so each segment can be checked separately. Port 3
    // drops out, leaving three members.
    ASSERT_TRUE(CVXRaidAPI::BuildBasicVolume(ctrl.block.get(), 2, &v));
    ASSERT_EQ(v.nMemberCount, 3);
    // Ports 0 and 1: second segment from the end of slot A, 599 units (the held-back unit).
    EXPECT_EQ(v.nMemberPort[0], 0);
    EXPECT_EQ(v.nMemberSlot[0], 1);
    EXPECT_EQ(uint32_t{v.nMemberStart[0]}, 400u);
    // The new segment runs from the end of slot A to the disk's end less the held-back unit: 1000
    // - 400 - 1 = 599.
    EXPECT_EQ(uint32_t{v.nMemberSize[0]}, 599u);
    EXPECT_EQ(v.nMemberPort[1], 1);
    // Port 2: the room in front of slot B.
    EXPECT_EQ(v.nMemberPort[2], 2);
    EXPECT_EQ(v.nMemberSlot[2], 0);
    EXPECT_EQ(uint32_t{v.nMemberStart[2]}, 0u);
    EXPECT_EQ(uint32_t{v.nMemberSize[2]}, 300u);
    EXPECT_EQ(uint32_t{v.nSize}, 599u + 599u + 300u);
}

// A disk whose second slot stands by as the spare of a volume is offered for the room in front
// of that slot: the member ends where the spare's segment begins.
TEST(BasicVolume, RoomInFrontOfASpareInSlotB)
{
    Ctrl ctrl;
    ctrl.block->properties.capabilities = kCapRaid0Raid1Large | kCapTwoVolumesPerDisk;
    // These members fill their disks completely, so ports 0 and 1 have nothing to offer and the
    // free list starts at port 2.
    ctrl.Volume(0, {0, 1}, 1000);
    ctrl.FreeDisk(2, 1000);
    ctrl.FreeDisk(3, 1000);
    DISK_INFO& d = ctrl.info().disks[4];
    d.portState = kPortStateInVolume;
    d.capacity = 1000;
    d.slotBKind = kSlotKindSpare;
    // No volume is built in slot 5; the spare is tied to volume 0 by the name and tag copied
    // below.
    d.slotBVolume = 5;
    std::memcpy(d.slotBName, ctrl.info().volumes[0].name, sizeof(d.slotBName));
    std::memcpy(d.slotBTag, ctrl.info().volumes[0].tag, sizeof(d.slotBTag));
    // The spare occupies 600 to 900, so there is room on both sides, and the new member must stay
    // in front of 600.
    d.slotBStart = 600;
    d.slotBSize = 300;  // (a spare reaching the disk's end leaves its disk out, as a volume in slot B does)
    FREE_PORT_LIST list{};
    ASSERT_EQ(CVXRaidAPI::GetFreePorts(ctrl.block.get(), &list), 3);
    EXPECT_EQ(list.ports[2], 4);

    RAID_VOLUME v;
    ASSERT_TRUE(CVXRaidAPI::BuildBasicVolume(ctrl.block.get(), 0, &v));
    ASSERT_EQ(v.nMemberCount, 3);
    EXPECT_EQ(v.nMemberPort[2], 4);
    EXPECT_EQ(v.nMemberSlot[2], 0);
    EXPECT_EQ(uint32_t{v.nMemberStart[2]}, 0u);
    // The third member sits on port 4 and must end by 600, where the spare begins. The others may
    // reach to the end of their 1000-unit disks.
    for (int i = 0; i < 3; ++i)
        EXPECT_LE(uint32_t{v.nMemberStart[i]} + uint32_t{v.nMemberSize[i]}, i == 2 ? 600u : 1000u) << i;
}

// ---- Selection and monitor helpers ------------------------------------------------------------

class ModelSnapshot : public ::testing::Test {
protected:
    // The whole block is copied under the write lock, so later changes to the caller's record
    // reach the model only through another call.
    void Store(int ctrl, const CONTROLLER_BLOCK& block)
    {
        QWriteLocker lock(&snapshotLock);
        model_.controllerBlocks[ctrl] = block;
    }
    CVXRaidAPI model_;
};

// Volume 1 is the one selectable volume: slot 2 holds a single disk, the other slots are empty,
// and controllers 1 to 3 are all zeros.
TEST_F(ModelSnapshot, SelectionNormalises)
{
    Ctrl c;
    c.Volume(1, {0, 1}, 400);
    c.Volume(2, {2}, 400);
    c.info().volumes[2].inUse = kVolumeSingleDisk;
    Store(0, *c.block);

    struct Case {
        uint8_t controller, volume;
        uint8_t wantController, wantVolume;
    };
    // A controller out of range becomes 0. A volume that cannot be selected becomes the first real
    // one, here 1, or 127 when the controller has none. An incoming 127 is a valid choice and
    // stays, even on controller 0.
    const Case cases[] = {
        {7, 1, 0, 1},     {0, 3, 0, 1},   {0, 2, 0, 1},  {0, 127, 0, 127},
        {1, 255, 1, 127}, {0, 255, 0, 1}, {1, 0, 1, 127}, {3, 127, 3, 127},
    };
    for (const Case& k : cases) {
        // The arguments are both input and output, so the call works on copies and the row stays
        // intact for the message.
        uint8_t controller = k.controller;
        uint8_t volume = k.volume;
        model_.SelectControllerVolume(&controller, &volume);
        EXPECT_EQ(controller, k.wantController);
        EXPECT_EQ(volume, k.wantVolume) << int(k.controller) << "/" << int(k.volume);
        // The corrected pair is also kept in the model, where later queries such as
        // IsSelectedVolumeBusy() depend on it.
        EXPECT_EQ(model_.nSelectedController, k.wantController);
        EXPECT_EQ(model_.nSelectedRaidPort, k.wantVolume);
    }
}

TEST_F(ModelSnapshot, SelectedVolumeBusy)
{
    Ctrl c;
    RAID_PORT& v = c.Volume(0, {0, 1}, 400);
    struct Case {
        uint8_t state, rebuildMember;
        bool busy;
    };
    // State 5 is busy whatever the rows say about the member, and state 2 is busy when a member
    // other than 15 is named. In states 1 and 3 a member number of 0 does not count.
    const Case cases[] = {{2, 15, false}, {5, 0, true}, {2, 1, true}, {3, 0, false}, {1, 0, false}};
    uint8_t controller = 0;
    for (const Case& k : cases) {
        // v refers into the local block, so the changes reach the model through the Store() call
        // that follows.
        v.state = k.state;
        v.rebuildMember = k.rebuildMember;
        Store(0, *c.block);
        uint8_t volume = 0;
        model_.SelectControllerVolume(&controller, &volume);
        EXPECT_EQ(model_.IsSelectedVolumeBusy(), k.busy) << int(k.state) << "/" << int(k.rebuildMember);
    }
    uint8_t none = 127;
    // 127 selects no volume, and then nothing can be busy.
    model_.SelectControllerVolume(&controller, &none);
    EXPECT_FALSE(model_.IsSelectedVolumeBusy());
}

// The second round shows that the counter starts over after it fires: nine calls give false and
// the tenth gives true, again and again.
TEST_F(ModelSnapshot, PollCounterEveryTenthCall)
{
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 9; ++i)
            EXPECT_FALSE(model_.TickPollCounter());
        EXPECT_TRUE(model_.TickPollCounter());
    }
}

TEST_F(ModelSnapshot, MonitorAlarmsOnlyWhenNew)
{
    auto record = [](uint8_t alarms, uint8_t abnormal, uint8_t channels) {
        HW_MONITOR_INFO r{};
        r.valid = 1;
        r.alarmBits = alarms;
        r.voltageAbnormal = abnormal;
        r.channelBits = channels;
        return r;
    };
    struct Case {
        const char* what;
        HW_MONITOR_INFO stored, fresh;
        bool result;
        uint8_t fault;  // 0xEE: not written
    };
    // Alarm bit 0x01 is voltage, 0x02 fan and 0x04 temperature. A voltage fault adds the abnormal
    // channels shifted left by three: 0x08 gives 0x01 + 0x40 = 0x41, and 0x06 gives 0x01 + 0x30 =
    // 0x31. Channels outside 0x0E are ignored. In the fan and temperature row the voltage part is
    // already stored, which leaves 0x06.
    const Case cases[] = {
        {"fan alarm already stored", record(0x02, 0, 0x0E), record(0x02, 0, 0x0E), false, 0},
        {"new +12 V abnormality", record(0, 0, 0x0E), record(0x01, 0x08, 0x0E), true, 0x41},
        {"abnormal channel not monitored", record(0, 0, 0x0E), record(0x01, 0x01, 0x0E), false, 0},
        {"no alarm bits", record(0x07, 0x0E, 0x0E), record(0, 0x0E, 0x0E), false, 0xEE},
        {"new fan and temperature", record(0x01, 0x02, 0x0E), record(0x07, 0x02, 0x0E), true, 0x06},
        {"+3.3 V and +5 V", record(0, 0, 0x0E), record(0x01, 0x06, 0x0E), true, 0x31},
    };
    for (const Case& k : cases) {
        {
            QWriteLocker lock(&snapshotLock);
            model_.hwMonitorInfo[1] = k.stored;
        }
        // Two kinds of false are told apart: with no alarm bits the output keeps 0xEE, while
        // alarms that are all known write 0.
        uint8_t fault = 0xEE;
        EXPECT_EQ(model_.DiffHwMonitorAlarms(&k.fresh, 1, &fault), k.result) << k.what;
        EXPECT_EQ(fault, k.fault) << k.what;
    }
    const HW_MONITOR_INFO fresh = record(0x02, 0, 0);
    EXPECT_FALSE(model_.DiffHwMonitorAlarms(&fresh, 4, nullptr));
    // Controller 0 still holds its initial zeros, so the fan alarm is new there. The fault output
    // may be null.
    EXPECT_TRUE(model_.DiffHwMonitorAlarms(&fresh, 0, nullptr));
}

TEST_F(ModelSnapshot, AliasesNameTheSameMembers)
{
    // Comparing addresses proves that both names reach the same storage, not two copies that
    // happen to be equal.
    EXPECT_EQ(&model_.hwMonitorTable[2], &model_.hwMonitorInfo[2]);
    EXPECT_EQ(&model_.controllerCount, &model_.nControllerCount);
    // After construction every block reads as zeros.
    CONTROLLER_BLOCK zero;
    // memcmp also compares padding, so the reference block is cleared byte by byte and not merely
    // initialised.
    std::memset(static_cast<void*>(&zero), 0, sizeof(zero));
    QReadLocker lock(&snapshotLock);
    for (const CONTROLLER_BLOCK& b : model_.controllerBlocks)
        EXPECT_EQ(std::memcmp(&b, &zero, sizeof(zero)), 0);
}

}  // namespace
