// The scenario's JSON form: round trip, kept unknown fields, clear failures.
#include <gtest/gtest.h>

#include "sim/scenario_json.h"
#include "tests/support/file_drive.h"

namespace {

using nlohmann::json;

TEST(ScenarioJson, DemoScenarioRoundTrips)
{
    const sim::Scenario demo = sim::DefaultDemoScenario();
    // The plain system disk of a real machine, as drive 0.
    EXPECT_EQ(demo.drives[0].kind, sim::HostDriveKind::PlainDisk);
    // A plain disk hangs on no controller, which is stored as -1.
    EXPECT_EQ(demo.drives[0].controller, -1);
    const json first = sim::ScenarioToJson(demo);
    sim::Scenario back;
    std::string error;
    ASSERT_TRUE(sim::ScenarioFromJson(first, back, &error)) << error;
    // Comparing the JSON forms covers every field that is written. A field missing from both
    // writer and reader would still match, so the checks below look at values in the scenario
    // itself.
    EXPECT_EQ(sim::ScenarioToJson(back), first);
    ASSERT_EQ(back.controllers.size(), 2u);
    EXPECT_EQ(back.controllers[0].volumes[0].level, 5);
    EXPECT_EQ(back.controllers[0].volumes[0].members.size(), 4u);
    // The disk on port 4 is the spare of volume slot 0; 0 is a real slot here, not an empty value.
    EXPECT_EQ(back.controllers[0].ports[4].spareOf, 0);
    EXPECT_EQ(back.controllers[0].ports[0].disk.smart.size(), 7u);
    EXPECT_TRUE(back.controllers[0].monitor.fitted);
    EXPECT_EQ(back.drives[0].kind, sim::HostDriveKind::PlainDisk);
    // At 512 bytes a sector this is 500,107,862,016 bytes, a 500 GB disk.
    EXPECT_EQ(back.drives[0].sectors, 976773168u);
    EXPECT_EQ(back.drives[0].serial, "CVS500000000000001");
    EXPECT_EQ(back.drives[1].partition.kind, sim::PartitionKind::Gpt);
    EXPECT_EQ(back.drives[3].kind, sim::HostDriveKind::ControllerDisk);
    EXPECT_EQ(back.drives[4].kind, sim::HostDriveKind::Absent);
}

TEST(ScenarioJson, DriveFaults)
{
    // The slot number is the index into drives, so the single entry describes drives[2] and the
    // others keep their defaults.
    const json input = json::parse(R"({"drives": [{"slot": 2, "kind": "plain", "sectors": 100,
        "faults": {"failReads": -1, "openError": "accessDenied", "loseChannel": true}}]})");
    sim::Scenario scenario;
    std::string error;
    ASSERT_TRUE(sim::ScenarioFromJson(input, scenario, &error)) << error;
    // Faults exist only for a drive whose JSON has a "faults" object; drive 0 below has none.
    ASSERT_TRUE(scenario.drives[2].faults);
    EXPECT_EQ(scenario.drives[2].faults->failReads, -1);
    EXPECT_EQ(scenario.drives[2].faults->openError, platform::OpenError::AccessDenied);
    EXPECT_FALSE(scenario.drives[0].faults);
    sim::Scenario back;
    ASSERT_TRUE(sim::ScenarioFromJson(sim::ScenarioToJson(scenario), back, &error)) << error;
    // Compares the fault values themselves, so fields not checked one by one above must survive
    // the round trip too.
    EXPECT_TRUE(*back.drives[2].faults == *scenario.drives[2].faults);
    // "lost" is not a known open error. The reader refuses it instead of falling back to a
    // default, and the message names the field.
    EXPECT_FALSE(sim::ScenarioFromJson(
        json::parse(R"({"drives": [{"slot": 2, "kind": "plain", "faults": {"openError": "lost"}}]})"), back,
        &error));
    EXPECT_NE(error.find("openError"), std::string::npos);
    // -1 is accepted as a count above, but other negative numbers such as -5 are refused.
    EXPECT_FALSE(sim::ScenarioFromJson(
        json::parse(R"({"drives": [{"slot": 2, "kind": "plain", "faults": {"failWrites": -5}}]})"), back, &error));
}

// Each object keeps the fields it does not know in its own extra, so on writing they return to the
// level they came from: the scenario, a controller, a disk, a volume or a drive.
TEST(ScenarioJson, UnknownFieldsSurviveAndMissingOnesDefault)
{
    const json input = json::parse(R"({
        "flashBanks": 2,
        "controllers": [ { "featureWord": 7, "buzzer": { "sounding": true },
                           "ports": [ { "present": true, "disk": { "model": "M", "ledState": 10 } } ],
                           "volumes": [ { "inUse": 1, "members": [ { "port": 0 } ], "expansion": 3 } ] } ],
        "drives": [ { "slot": 5, "kind": "volume", "controller": 0, "index": 0, "note": "x" } ]
    })");
    sim::Scenario scenario;
    std::string error;
    ASSERT_TRUE(sim::ScenarioFromJson(input, scenario, &error)) << error;
    EXPECT_EQ(scenario.controllers[0].featureWord, 7u);
    EXPECT_EQ(scenario.controllers[0].chipVersion, 0x21);  // default
    EXPECT_EQ(scenario.controllers[0].ports[0].disk.extra["ledState"], 10);
    EXPECT_EQ(scenario.controllers[0].extra["buzzer"]["sounding"], true);
    EXPECT_EQ(scenario.controllers[0].volumes[0].extra["expansion"], 3);
    // The input gives no partition for this drive, so the reader supplies Mbr.
    EXPECT_EQ(scenario.drives[5].partition.kind, sim::PartitionKind::Mbr);
    const json out = sim::ScenarioToJson(scenario);
    EXPECT_EQ(out["flashBanks"], 2);
    EXPECT_EQ(out["controllers"][0]["buzzer"]["sounding"], true);
    EXPECT_EQ(out["controllers"][0]["ports"][0]["disk"]["ledState"], 10);
    // The drive sits in slot 5 but comes first in the output list, because absent drives are not
    // written.
    EXPECT_EQ(out["drives"][0]["note"], "x");
}

TEST(ScenarioJson, BadInputFailsClearlyAndLeavesTheOutput)
{
    // The mentions text must occur somewhere in the error message; most cases use the path or name
    // of the field that is wrong.
    struct Case {
        const char* json;
        const char* mentions;
    };
    // Several values sit just past a limit: a fifth controller where four are allowed, and
    // 281474976710656, which is 2^48 and one more than six bytes can hold. The long case makes
    // port 1 both spare and member of volume slot 0; each is valid alone, so only a check across
    // ports and volumes finds it.
    const Case cases[] = {
        {R"([])", "scenario"},
        {R"({"controllers": [{"featureWord": "many"}]})", "controllers[0].featureWord"},
        {R"({"controllers": [{"chipVersion": 300}]})", "out of range"},
        {R"({"controllers": [{}, {}, {}, {}, {}]})", "more than 4"},
        {R"({"controllers": [{"volumes": [{"members": [{"port": 5}]}]}]})", "members[0].port"},
        {R"({"controllers": [{"ports": [{"spareOf": 9}]}]})", "spareOf"},
        {R"({"controllers": [{"password": "12"}]})", "password"},
        {R"({"controllers": [{"ports": [{}, {"spareOf": 0}], "volumes": [{"inUse": 1, "members": [{"port": 1}]}]}]})",
         "ports[1]: the disk is a spare of volume slot 0 and a member of volume slot 0; a controller cannot hold both"},
        {R"({"drives": [{"slot": 16, "kind": "plain"}]})", "slot"},
        {R"({"drives": [{"slot": 1, "kind": "plain"}, {"slot": 1, "kind": "plain"}]})", "twice"},
        {R"({"drives": [{"slot": 1, "kind": "volume", "controller": 0, "index": 0}]})", "no such controller"},
        {R"({"drives": [{"slot": 1, "kind": "tape"}]})", "kind"},
        {R"({"drives": [{"slot": 1, "kind": "plain", "partition": {"kind": "zfs"}}]})", "partition.kind"},
        {R"({"controllers": [{"ports": [{"disk": {"smart": [{"raw": 281474976710656}]}}]}]})", "six bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        sim::Scenario scenario;
        // The marker stands for data the caller already has. It survives only if a failed read
        // leaves the output alone, even when part of the input was good.
        scenario.extra["marker"] = 1;
        std::string error;
        EXPECT_FALSE(sim::ScenarioFromJson(json::parse(c.json), scenario, &error));
        EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
        EXPECT_EQ(scenario.extra["marker"], 1);
    }
}

TEST(ScenarioJson, FilesAreWrittenWholeAndReadBack)
{
    testsupport::TempFolder folder;
    const std::string path = folder.File("scenario.json");
    ASSERT_TRUE(sim::SaveScenarioFile(path, sim::DefaultDemoScenario(), nullptr));
    sim::Scenario back;
    std::string error;
    ASSERT_TRUE(sim::LoadScenarioFile(path, back, &error)) << error;
    // The demo scenario is built anew for the comparison, so it must come out the same each time.
    EXPECT_EQ(sim::ScenarioToJson(back), sim::ScenarioToJson(sim::DefaultDemoScenario()));
    {
        std::FILE* f = std::fopen(path.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs("{ not json", f);
        // Closing flushes the buffered text, so the load below finds the broken content on disk.
        std::fclose(f);
    }
    // The saved file has been overwritten with broken text, and a parse error must come back as
    // false with a message, not as an exception.
    EXPECT_FALSE(sim::LoadScenarioFile(path, back, &error));
    EXPECT_NE(error.find("not valid JSON"), std::string::npos);
    // A file that does not exist fails the same way, through the return value.
    EXPECT_FALSE(sim::LoadScenarioFile(folder.File("missing.json"), back, &error));
}

}  // namespace
