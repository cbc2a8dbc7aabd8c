// Hardware monitor, SMART through the controller and the controller properties and settings.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "discovery_fixture.h"
#include "transport/codec.h"
#include "tests/support/board_check.h"
#include "transport/raid_config.h"

namespace {

using discoverytest::AddVolume;
using discoverytest::MakeController;
using discoverytest::ShowVolume;
using discoverytest::WorldTest;

// ---- Hardware monitor from a status block ---------------------------------------------------

struct MonitorCase {
    const char* name;
    // Pairs of offset and value laid over a zeroed block; offsets not listed stay 0.
    std::vector<std::pair<int, uint8_t>> bytes;
    // Millivolts for one count of a raw reading before the scale byte is applied; stored as four
    // little-endian bytes at offset 86.
    uint32_t step;
    // Filled by position: valid, alarm bits, temperature, abnormal channels, channel bits, four
    // voltages, fan speed.
    HW_MONITOR_INFO expected;
};

TEST(HwMonitor, Cases)
{
    // A monitor counts as present only with byte 84 set and the top bit of byte 1. Alarm bits are
    // the high half of byte 85, so 0x70 gives 0x07. A raw 200 outside its limits 100 to 110 is
    // marked only when the voltage alarm is on, and a raw 10 with limits 10 to 20 is inside. In
    // the case past 32 bits, 200 * 2^31 would wrap to a divisor of 0.
    const MonitorCase cases[] = {
        {"NoMonitor", {{84, 0}, {1, 0x80}}, 16, {}},
        {"PresenceBitClear", {{84, 1}, {1, 0x00}, {94, 40}}, 16, {}},
        {"ReadingWithScale21",
         {{84, 1}, {1, 0x80}, {94, 41}, {106, 210}, {107, 0x21}, {118, 135}, {117, 1}},
         16,
         {1, 0, 41, 0, 0x0E, {0, 7056, 0, 0}, 5000}},
        {"FanAlarmOnlyNoVoltageBits",
         {{84, 1}, {1, 0x80}, {85, 0x20}, {104, 100}, {105, 110}, {106, 200}, {107, 0x10}, {118, 255}, {117, 1}},
         16,
         {1, 0x02, 0, 0, 0x0E, {0, 3200, 0, 0}, 0}},
        {"VoltageAlarmMarksTheChannelOutside",
         {{84, 1}, {1, 0x80}, {85, 0x70}, {104, 100}, {105, 110}, {106, 200}, {107, 0x10},
          {112, 10}, {113, 20}, {114, 10}, {115, 0x10}},
         16,
         {1, 0x07, 0, 0x02, 0x0E, {0, 3200, 0, 160}, 0}},
        {"ZeroExponentGivesZeroRpm", {{84, 1}, {1, 0x80}, {118, 100}, {117, 0}}, 16, {1, 0, 0, 0, 0x0E, {}, 0}},
        {"HugeExponentGivesZeroRpm", {{84, 1}, {1, 0x80}, {118, 100}, {117, 40}}, 16, {1, 0, 0, 0, 0x0E, {}, 0}},
        {"DivisorPast32Bits", {{84, 1}, {1, 0x80}, {118, 200}, {117, 31}}, 16, {1, 0, 0, 0, 0x0E, {}, 0}},
        {"ZeroCountGivesZeroRpm", {{84, 1}, {1, 0x80}, {118, 0}, {117, 3}}, 16, {1, 0, 0, 0, 0x0E, {}, 0}},
    };
    for (const MonitorCase& c : cases) {
        SCOPED_TRACE(c.name);
        uint8_t status[500] = {};
        for (const auto& [offset, value] : c.bytes)
            status[offset] = value;
        protocol::StoreLe32(status + 86, c.step);
        HW_MONITOR_INFO r;
        // The fill shows any checked field the function leaves unwritten; without a monitor they
        // must come back as 0, not 0xEE.
        std::memset(&r, 0xEE, sizeof(r));
        HwMonitorFromStatus(status, &r);
        EXPECT_EQ(r.valid, c.expected.valid);
        EXPECT_EQ(r.alarmBits, c.expected.alarmBits);
        EXPECT_EQ(r.temperature, c.expected.temperature);
        EXPECT_EQ(r.voltageAbnormal, c.expected.voltageAbnormal);
        EXPECT_EQ(r.channelBits, c.expected.channelBits);
        // The unary plus hands gtest a value. Its macros take arguments by reference, which a
        // field of a packed struct does not allow.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(+r.millivolts[i], +c.expected.millivolts[i]) << i;
        EXPECT_EQ(+r.fanRpm, +c.expected.fanRpm);
    }
}

TEST(HwMonitor, ScaleAndFanFormulas)
{
    // 210 counts * 16 = 3360, and scale 0x21 stands for 2.1, which gives 7056.
    EXPECT_EQ(ScaledMillivolts(210, 0x21, 16), 7056u);
    // 1350000 / (135 * 2^1) = 5000.
    EXPECT_EQ(FanRpm(135, 1), 5000);
    // The formula would give 2647, but a count of 255 is taken as no reading.
    EXPECT_EQ(FanRpm(255, 1), 0);
    EXPECT_EQ(FanRpm(1, 31), 0);  // 2^31 fits, 1350000 / 2^31 = 0
    // 1350000 / 2^20 is about 1.29, cut to 1.
    EXPECT_EQ(FanRpm(1, 20), 1);
}

// ---- Through the emulator -------------------------------------------------------------------

sim::Scenario MonitoredWorld()
{
    sim::Scenario s;
    sim::Controller c = MakeController(0x5150, 2);
    c.chipVersion = 0x21;
    c.modeBits = 0x03;
    c.controllerWord = 0x1234;
    c.controllerValue = 0xBEEF;
    // Bits 0 and 4 are set together on purpose, the one pair that takes a capability away; the
    // Properties test expects the result.
    c.featureWord = (1u << 0) | (1u << 4) | (1u << 5) | (1u << 11) | (1u << 24);
    c.monitor.fitted = true;
    c.monitor.temperatureC = 44;
    c.monitor.millivolts33 = 3300;
    c.monitor.millivolts5 = 5000;
    c.monitor.millivolts12 = 12000;
    c.monitor.fanRpm = 4821;
    AddVolume(c, 0, 1, {0, 1});
    sim::Disk& disk = c.ports[1].disk;
    // Each entry is id, flags, current, worst, threshold and raw value.
    disk.smart = {{1, 0x000F, 200, 199, 51, 0x0102030405}, {5, 0x0033, 100, 100, 140, 7}, {194, 0x0022, 112, 103, 0, 38}};
    // The thresholds are listed in another order than the attributes, so that matching by position
    // and matching by id give different results.
    disk.extra["thresholdOrder"] = {194, 1, 5};
    s.controllers.push_back(c);
    ShowVolume(s, 1, 0, 0);
    return s;
}

class Controllers : public WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        Start(MonitoredWorld());
        // The tests use controller index 0, which exists only after this scan. A failed ASSERT in
        // SetUp keeps the test body from running.
        ASSERT_EQ(EnumerateControllers(nullptr), 1);
    }
};

TEST_F(Controllers, MonitorReadings)
{
    HW_MONITOR_INFO m{};
    ASSERT_TRUE(ReadHwMonitor(0, &m));
    EXPECT_EQ(m.valid, 1);
    EXPECT_EQ(m.temperature, 44);
    EXPECT_EQ(m.alarmBits, 0);
    // Each voltage passes through a one-byte count and a scale, and the fan speed through a count
    // and an exponent, so they come back rounded and are compared with a tolerance.
    EXPECT_NEAR(+m.millivolts[1], 3300, 60);
    EXPECT_NEAR(+m.millivolts[3], 12000, 200);
    EXPECT_NEAR(+m.fanRpm, 4821, 300);
    Change([](sim::Scenario& s, std::string* e) { return sim::RaiseAlarm(s, 0, sim::Alarm::Voltage, e); });
    ASSERT_TRUE(ReadHwMonitor(0, &m));
    EXPECT_EQ(m.alarmBits, kMonitorVoltageAlarm);
    EXPECT_EQ(m.voltageAbnormal, 0x08);  // +12 V
    Change([](sim::Scenario& s, std::string* e) {
        return sim::RaiseAlarm(s, 0, sim::Alarm::Fan, e) && sim::RaiseAlarm(s, 0, sim::Alarm::Temperature, e);
    });
    ASSERT_TRUE(ReadHwMonitor(0, &m));
    // The voltage alarm raised earlier is still on, so all three bits are set.
    EXPECT_EQ(m.alarmBits, 0x07);
    EXPECT_EQ(+m.fanRpm, 0);
    EXPECT_EQ(m.temperature, 75);
    Change([](sim::Scenario& s, std::string* e) { return sim::ClearAlarms(s, 0, e); });
    ASSERT_TRUE(ReadHwMonitor(0, &m));
    EXPECT_EQ(m.alarmBits, 0);
    EXPECT_EQ(m.temperature, 44);
}

TEST_F(Controllers, SmartThresholdsByPosition)
{
    SMART_ATTRIBUTE smart[30];
    std::memset(smart, 0xEE, sizeof(smart));
    // Discovery in SetUp has already sent requests; clearing the log leaves only those of this
    // read to be counted.
    emulator_->ClearIoLog();
    ASSERT_TRUE(ReadPortSmart(0, 1, smart));
    EXPECT_EQ(smart[0].id, 1);
    EXPECT_EQ(+smart[0].flags, 0x000F);
    EXPECT_EQ(smart[0].current, 200);
    EXPECT_EQ(smart[0].worst, 199);
    // The raw value 0x0102030405 as six bytes, lowest first, with a zero on top.
    const uint8_t raw[6] = {0x05, 0x04, 0x03, 0x02, 0x01, 0x00};
    EXPECT_EQ(std::memcmp(smart[0].raw, raw, 6), 0);
    // The threshold sector lists 194, 1, 5: each attribute gets the threshold at its position.
    EXPECT_EQ(smart[0].threshold, 0);    // 194's
    EXPECT_EQ(smart[1].threshold, 51);   // 1's
    EXPECT_EQ(smart[2].threshold, 140);  // 5's
    // Unused entries must be cleared, since the table came in filled with 0xEE.
    for (int i = 3; i < 30; ++i) {
        EXPECT_EQ(smart[i].id, 0) << i;
        EXPECT_EQ(smart[i].current | smart[i].worst | smart[i].threshold | smart[i].flags, 0) << i;
    }
    // Two pass-through requests that differ only in the features register.
    std::vector<sim::IoRecord> requests;
    for (const sim::IoRecord& r : emulator_->IoLog())
        if (r.kind == sim::IoKind::Request)
            requests.push_back(r);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].commandClass, 2);
    EXPECT_EQ(requests[0].commandSub, 3);
}

TEST_F(Controllers, SmartOfAnEmptyPortFailsAndLeavesTheTable)
{
    Change([](sim::Scenario& s, std::string* e) { return sim::PullDisk(s, 0, 1, e); });
    SMART_ATTRIBUTE smart[30];
    std::memset(smart, 0xEE, sizeof(smart));
    EXPECT_FALSE(ReadPortSmart(0, 1, smart));
    // The fill is still there: a failed read must not touch the caller's table.
    EXPECT_EQ(smart[0].id, 0xEE);
}

TEST_F(Controllers, Properties)
{
    CONTROLLER_PROPERTIES p;
    std::memset(&p, 0xEE, sizeof(p));
    ASSERT_TRUE(ReadControllerProperties(0, &p));
    EXPECT_EQ(+p.controllerWord, 0x1234);
    // Mode bits 0x03 are reported as mode 2, not 3.
    EXPECT_EQ(p.mode, 2);
    EXPECT_EQ(p.chipVersion, 0x21);
    EXPECT_EQ(+p.capabilities, 0x1u | 0x4u | 0x80u | 0x400u);  // bits 0 and 4 together: no RAID 10
    EXPECT_STREQ(p.product, "KRC5X-R5 RAID Controller");
    EXPECT_STREQ(p.version, "2.3.07");
    EXPECT_EQ(+p.controllerValue, 0xBEEF);
    EXPECT_EQ(+p.lastAnswerByte, g_transport.lastAnswerByte);
    EXPECT_NE(+p.lastAnswerByte, 0u);  // the emulator's answer counter
}

TEST(Capabilities, Table)
{
    // No bits give 0x3, and each of the bits 5 to 8, 11, 12 and 22 to 24 adds one capability: bit
    // 5 adds 0x4 and gives 0x7. Bits 23 and 24 map crosswise, to 0x800 and 0x400. Only bits 0 and
    // 4 together remove 0x2. All bits set give 0xFFF less 0x200 and 0x2, which is 0xDFD.
    const struct {
        uint32_t feature;
        uint32_t caps;
    } cases[] = {
        {0, 0x3},
        {0x11, 0x1},          // bits 0 and 4
        {0x01, 0x3},
        {0x10, 0x3},
        {1u << 5, 0x7},
        {1u << 6, 0xB},
        {1u << 22, 0x13},
        {1u << 7, 0x23},
        {1u << 8, 0x43},
        {1u << 11, 0x83},
        {1u << 12, 0x103},
        {1u << 24, 0x403},
        {1u << 23, 0x803},
        {0xFFFFFFFFu, 0xDFD},  // everything: no RAID 10, bit 9 and 12 to 31 never
    };
    for (const auto& c : cases)
        EXPECT_EQ(CapabilitiesFromFeatureWord(c.feature), c.caps) << std::hex << c.feature;
    uint8_t status[500] = {};
    CONTROLLER_PROPERTIES p{};
    status[1] = 0x00;
    PropertiesFromStatus(status, 0, &p);
    EXPECT_EQ(p.mode, 0);
    status[1] = 0x01;
    PropertiesFromStatus(status, 0, &p);
    EXPECT_EQ(p.mode, 1);
    status[1] = 0x03;
    PropertiesFromStatus(status, 0, &p);
    EXPECT_EQ(p.mode, 2);
}

TEST_F(Controllers, SettingBlocks)
{
    std::vector<std::vector<uint8_t>> blocks;
    emulator_->RegisterHandler(3, 6, [&blocks](sim::CommandContext& ctx) {
        // Keeps the 80-byte setting block, so index i below is byte 12 + i of the request.
        blocks.emplace_back(ctx.request + 12, ctx.request + 92);
    });
    ASSERT_EQ(SetRebuildPriority(0, 2, 3, DiscoveredBoard(0)), ops::SendResult::Sent);
    ASSERT_EQ(SetRebuildPriority(0, 2, 6, DiscoveredBoard(0)), ops::SendResult::Sent);
    ASSERT_EQ(SetStandbyTimer(0, 1, 0xABCD, DiscoveredBoard(0)), ops::SendResult::Sent);
    const uint8_t value[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_EQ(WriteRaidSettingSub2(0, 4, value, DiscoveredBoard(0)), ops::SendResult::Sent);
    uint8_t source[72];
    // Every byte holds its own index, so a copy from the wrong place shows in the values.
    for (int i = 0; i < 72; ++i)
        source[i] = static_cast<uint8_t>(i);
    ASSERT_EQ(WriteRaidSettingSub1(0, 3, source, DiscoveredBoard(0)), ops::SendResult::Sent);
    ASSERT_EQ(blocks.size(), 5u);
    // True when the bytes outside [from, to) are zero. Bytes 0 and 1 are left out because they are
    // set in every block and compared on their own.
    auto onlyNamed = [](const std::vector<uint8_t>& b, size_t from, size_t to) {
        for (size_t i = 2; i < 80; ++i)
            if ((i < from || i >= to) && b[i] != 0)
                return false;
        return true;
    };
    EXPECT_EQ(blocks[0][0], 2);
    EXPECT_EQ(blocks[0][1], 4);
    EXPECT_EQ(blocks[0][76], 0x00);
    // Priority 3 is stored as 0x1000, low byte first.
    EXPECT_EQ(blocks[0][77], 0x10);
    EXPECT_TRUE(onlyNamed(blocks[0], 76, 78));
    // Priority 6 is still sent, but with both value bytes 0.
    EXPECT_EQ(blocks[1][76] | blocks[1][77], 0);
    EXPECT_EQ(blocks[2][1], 8);
    EXPECT_EQ(protocol::LoadLe16(&blocks[2][78]), 0xABCD);
    EXPECT_TRUE(onlyNamed(blocks[2], 78, 80));
    EXPECT_EQ(blocks[3][1], 2);
    EXPECT_EQ(std::memcmp(&blocks[3][68], value, 8), 0);
    EXPECT_TRUE(onlyNamed(blocks[3], 68, 76));
    EXPECT_EQ(blocks[4][0], 3);
    EXPECT_EQ(blocks[4][1], 1);
    // Source bytes 8 to 71 land in block bytes 4 to 67, four places lower: block 43 holds 47 and
    // block 67 holds 71.
    EXPECT_EQ(blocks[4][4], 8);
    EXPECT_EQ(blocks[4][43], 47);
    EXPECT_EQ(blocks[4][44], 48);
    EXPECT_EQ(blocks[4][67], 71);
    EXPECT_TRUE(onlyNamed(blocks[4], 4, 68));

    // Each goes only through a drive whose board passes its check: another board's check, or
    // none, sends nothing.
    const uint32_t other = g_transport.currentControllers[0].serialNumber + 1;
    for (const RecordCheck& check : {BoardOfSerial(other), RecordCheck()}) {
        EXPECT_EQ(SetRebuildPriority(0, 2, 3, check), ops::SendResult::Refused);
        EXPECT_EQ(SetStandbyTimer(0, 1, 0xABCD, check), ops::SendResult::Refused);
        EXPECT_EQ(WriteRaidSettingSub2(0, 4, value, check), ops::SendResult::Refused);
        EXPECT_EQ(WriteRaidSettingSub1(0, 3, source, check), ops::SendResult::Refused);
        EXPECT_EQ(SendSingleConfigEntry(0, 0, 3, 1, 100, 200, check), ops::SendResult::Refused);
    }
    // The handler sees only (3,6) requests, so this count covers the four setting calls; the
    // single configuration entry is a (3,4) request and is judged by its result alone.
    EXPECT_EQ(blocks.size(), 5u);
}

}  // namespace
