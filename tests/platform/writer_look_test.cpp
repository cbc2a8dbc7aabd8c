// When the shared look for other writers still answers (platform/writer_look.h): its age, the
// watch of the disk's nodes placed before it, what the watch reports since, and this process's
// own opens. A fake watch and the virtual clock drive the rule.
#include "platform/writer_look.h"

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/linux_drive.h"

namespace {

// What the fake watch refuses and what it reports at the next read.
struct WatchScript {
    std::set<std::string> refused;  // nodes that cannot be watched
    bool foldersRefused = false;
    platform::NodeOpenReport pending;
    std::vector<std::string> watched;
};

class FakeWatch final : public platform::NodeOpenWatch {
public:
    explicit FakeWatch(std::shared_ptr<WatchScript> script) : script_(std::move(script)) {}
    bool Watch(const std::string& node) override
    {
        if (script_->refused.count(node) != 0)
            return false;
        script_->watched.push_back(node);
        return true;
    }
    bool WatchFolder(const std::string&) override { return !script_->foldersRefused; }
    platform::NodeOpenReport Read() override
    {
        platform::NodeOpenReport report = script_->pending;
        script_->pending = {};
        return report;
    }

private:
    std::shared_ptr<WatchScript> script_;
};

std::vector<std::string> Nodes(const std::string& disk)
{
    if (disk == "sda")
        return {"/dev/sda", "/dev/sda1", "/dev/sg0", "/dev/bsg/0:0:0:0"};
    return {"/dev/" + disk};
}

class WriterLook : public ::testing::Test {
public:  // the cases' steps use the fixture
    WriterLook() : script_(std::make_shared<WatchScript>()) {}
    void Make(bool watched = true)
    {
        rule_ = std::make_unique<platform::WriterLookRule>(
            watched ? std::make_unique<FakeWatch>(script_) : nullptr, Nodes, std::vector<std::string>{"/dev", "/dev/bsg"});
    }
    // The first question about each disk looks, at writes 0.
    void FirstLook()
    {
        EXPECT_FALSE(rule_->Serves("sda", false, 0));
        (void)rule_->Serves("sdb", false, 0);
        rule_->LookStarts(0);
    }
    void Opened(const std::string& node) { script_->pending.opened.push_back(node); }

    platform::ScopedVirtualTime time_;
    std::shared_ptr<WatchScript> script_;
    std::unique_ptr<platform::WriterLookRule> rule_;
};

TEST_F(WriterLook, AnOldLookAnswersOnlyWhileNobodyOpenedTheDisksNodesSinceItStarted)
{
    struct Case {
        const char* name;
        std::function<void(WriterLook&)> meanwhile;  // after the look, before the question
        uint64_t ageMs;
        bool afterWrites;
        uint64_t writes;  // this process's sector writes at the question (0 at the look)
        bool served;
    };
    const Case cases[] = {
        {"300 ms old, nothing opened, the watch older than the look", nullptr, 300, false, 0, true},
        {"an hour old, nothing opened", nullptr, 3600000, false, 0, true},
        {"300 ms old, the disk's node opened", [](WriterLook& t) { t.Opened("/dev/sda"); }, 300, false, 0, false},
        {"300 ms old, a partition's node opened", [](WriterLook& t) { t.Opened("/dev/sda1"); }, 300, false, 0, false},
        {"300 ms old, its sg node opened", [](WriterLook& t) { t.Opened("/dev/sg0"); }, 300, false, 0, false},
        {"300 ms old, its bsg node opened", [](WriterLook& t) { t.Opened("/dev/bsg/0:0:0:0"); }, 300, false, 0, false},
        {"300 ms old, another disk's node opened", [](WriterLook& t) { t.Opened("/dev/sdb"); }, 300, false, 0, true},
        {"100 ms old, the disk's node opened: young enough", [](WriterLook& t) { t.Opened("/dev/sda"); }, 100, false,
         0, true},
        {"events were lost", [](WriterLook& t) { t.script_->pending.overflow = true; }, 300, false, 0, false},
        {"a node was made or removed in the device folders",
         [](WriterLook& t) { t.script_->pending.nodesChanged = true; }, 300, false, 0, false},
        {"a full scan begins a minute after the look", [](WriterLook& t) { t.rule_->Forget(); },
         platform::kScanLookAgeMs, false, 0, false},
        {"a full scan begins a second after the look, nothing opened", [](WriterLook& t) { t.rule_->Forget(); }, 1000,
         false, 0, true},
        {"after writes, the look taken after the last of them", [](WriterLook& t) { t.Opened("/dev/sda"); }, 5000,
         true, 0, true},
        {"after writes, nothing opened since the look before them", nullptr, 5000, true, 7, true},
        {"after writes, the disk opened since the look before them", [](WriterLook& t) { t.Opened("/dev/sg0"); }, 50,
         true, 7, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        *script_ = WatchScript{};
        Make();
        FirstLook();
        if (c.meanwhile)
            c.meanwhile(*this);
        time_.time().Advance(c.ageMs);
        EXPECT_EQ(rule_->Serves("sda", c.afterWrites, c.writes), c.served);
    }
}

TEST_F(WriterLook, AWatchNotInPlaceBeforeTheLookLeavesOnlyItsAge)
{
    struct Case {
        const char* name;
        std::function<void(WriterLook&)> before;  // before the first look
        const char* disk;
        bool servedAt100;
        bool servedAt300;
    };
    const Case cases[] = {
        {"no watch at all", [](WriterLook& t) { t.Make(false); }, "sda", true, false},
        {"one of the disk's nodes cannot be watched", [](WriterLook& t) { t.script_->refused = {"/dev/sg0"}; }, "sda",
         true, false},
        {"the device folders cannot be watched", [](WriterLook& t) { t.script_->foldersRefused = true; }, "sda", true,
         false},
        {"a disk first asked after the look started (its nodes watched after it)", nullptr, "sdc", true, false},
        {"a disk asked before the look", nullptr, "sdb", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        *script_ = WatchScript{};
        Make();
        if (c.before)
            c.before(*this);
        EXPECT_FALSE(rule_->Serves("sda", false, 0));
        EXPECT_FALSE(rule_->Serves("sdb", false, 0));
        rule_->LookStarts(0);
        time_.time().Advance(100);
        EXPECT_EQ(rule_->Serves(c.disk, false, 0), c.servedAt100);
        time_.time().Advance(200);
        EXPECT_EQ(rule_->Serves(c.disk, false, 0), c.servedAt300);
    }
    // A disk asked late is watched from the next look on.
    EXPECT_FALSE(rule_->Serves("sdc", false, 0));
    rule_->LookStarts(0);
    time_.time().Advance(300);
    EXPECT_TRUE(rule_->Serves("sdc", false, 0));
    EXPECT_NE(std::find(script_->watched.begin(), script_->watched.end(), "/dev/sdc"), script_->watched.end());
}

TEST_F(WriterLook, ANewLookCoversWhatWasOpenedBeforeIt)
{
    Make();
    FirstLook();
    Opened("/dev/sda");
    time_.time().Advance(300);
    EXPECT_FALSE(rule_->Serves("sda", false, 0));
    // Opened before the new look started (read then): that look shows its opener.
    Opened("/dev/sda");
    rule_->LookStarts(0);
    time_.time().Advance(300);
    EXPECT_TRUE(rule_->Serves("sda", false, 0));
    // An open after it, read at the next question, is not.
    Opened("/dev/sda1");
    EXPECT_FALSE(rule_->Serves("sda", false, 0));
    EXPECT_FALSE(rule_->Serves("sda", false, 0));  // until a new look
}

// This process's own open of a node is reported like any other: the bracket takes one report of
// that node, read right after the open, for ours; any other stays another program's.
TEST_F(WriterLook, OurOwnOpensAreNotTakenForAnotherProgram)
{
    struct Case {
        const char* name;
        std::vector<std::string> before;  // reported before our open
        std::vector<std::string> during;  // reported by the time our open returned
        int result;                       // what our open returned
        bool served;
    };
    const Case cases[] = {
        {"our open only", {}, {"/dev/sda"}, 5, true},
        {"our open of another disk's node", {}, {"/dev/sdb"}, 5, true},
        {"another program's open besides ours", {}, {"/dev/sda", "/dev/sda"}, 5, false},
        {"another program's open just before ours", {"/dev/sda"}, {"/dev/sda"}, 5, false},
        {"another program's open of a partition while we open the disk", {}, {"/dev/sda", "/dev/sda1"}, 5, false},
        {"our open failed: what was reported is another's", {}, {"/dev/sda"}, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        *script_ = WatchScript{};
        Make();
        FirstLook();
        for (const std::string& node : c.before)
            Opened(node);
        const std::string node = c.during.empty() ? std::string() : c.during[0];
        errno = 0;
        const int got = rule_->OwnOpen(node, [&] {
            for (const std::string& n : c.during)
                Opened(n);
            errno = c.result < 0 ? EACCES : 0;
            return c.result;
        });
        EXPECT_EQ(got, c.result);
        if (c.result < 0) {
            EXPECT_EQ(errno, EACCES);  // the caller reads why it failed
        }
        time_.time().Advance(300);
        EXPECT_EQ(rule_->Serves("sda", false, 0), c.served);
    }
}

// The inotify watch itself, over plain files standing for nodes: an open of a watched node is
// reported by its name, a node made in a watched folder is a change, and one that cannot be
// watched (absent) is refused while an absent folder is not.
TEST(InotifyOpenWatch, ReportsOpensOfWatchedNodesAndChangesOfTheirFolder)
{
    std::string pattern = std::string(QUILLON_SCRATCH_DIR) + "/writer_look_XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    ASSERT_NE(mkdtemp(buffer.data()), nullptr);
    const std::string dev = buffer.data();
    std::ofstream(dev + "/sda") << "";
    std::ofstream(dev + "/null") << "";
    std::unique_ptr<platform::NodeOpenWatch> watch = platform::MakeInotifyOpenWatch();
    ASSERT_NE(watch, nullptr);
    ASSERT_TRUE(watch->Watch(dev + "/sda"));
    EXPECT_FALSE(watch->Watch(dev + "/sdz"));
    ASSERT_TRUE(watch->WatchFolder(dev));
    EXPECT_TRUE(watch->WatchFolder(dev + "/bsg"));
    platform::NodeOpenReport report = watch->Read();
    EXPECT_TRUE(report.opened.empty());
    int fd = ::open((dev + "/null").c_str(), O_RDONLY | O_CLOEXEC);  // not watched
    ::close(fd);
    report = watch->Read();
    EXPECT_TRUE(report.opened.empty());
    EXPECT_FALSE(report.nodesChanged);
    fd = ::open((dev + "/sda").c_str(), O_RDONLY | O_CLOEXEC);
    ::close(fd);
    report = watch->Read();
    ASSERT_EQ(report.opened.size(), 1u);
    EXPECT_EQ(report.opened[0], dev + "/sda");
    EXPECT_FALSE(report.nodesChanged);
    std::ofstream(dev + "/sda1") << "";
    EXPECT_TRUE(watch->Read().nodesChanged);
    std::error_code ec;
    std::filesystem::remove(dev + "/sda", ec);
    EXPECT_TRUE(watch->Read().nodesChanged);
    std::filesystem::remove_all(dev, ec);
}

}  // namespace

namespace {

// The backend's shared look over a fake tree with the fake watch: the disk's nodes as sysfs
// names them are watched, an old look serves while they are quiet, an open reported, a full scan
// or an open of ours that another's accompanies takes a new look.
TEST(SharedWriterLook, ServesAnOldLookWhileTheDisksNodesAreQuiet)
{
    platform::ScopedVirtualTime time;
    std::string pattern = std::string(QUILLON_SCRATCH_DIR) + "/shared_look_XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    ASSERT_NE(mkdtemp(buffer.data()), nullptr);
    const std::string root = buffer.data();
    auto write = [&root](const std::string& relative, const std::string& content) {
        const std::filesystem::path file = std::filesystem::path(root) / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << content;
    };
    write("sys/block/sda/dev", "8:0\n");
    write("sys/block/sda/sda1/partition", "1\n");
    write("sys/block/sda/sda1/dev", "8:1\n");
    write("sys/block/sda/device/scsi_generic/sg0/dev", "21:0\n");
    write("sys/block/sda/device/bsg/0:0:0:0/dev", "250:0\n");
    write("sys/block/sdb/dev", "8:16\n");
    std::filesystem::create_directories(root + "/proc");
    std::filesystem::create_directories(root + "/dev");
    platform::LinuxDriveRoots roots;
    roots.sysfs = root + "/sys";
    roots.dev = root + "/dev";
    roots.proc = root + "/proc";
    roots.mountInfo = root + "/mountinfo";
    roots.swaps = root + "/swaps";
    auto script = std::make_shared<WatchScript>();
    roots.openWatch = [script] { return std::make_unique<FakeWatch>(script); };
    const std::string dev = roots.dev;
    EXPECT_EQ(platform::LinuxDiskNodes(roots, "sda"),
              (std::vector<std::string>{dev + "/sda", dev + "/sda1", dev + "/sg0", dev + "/bsg/0:0:0:0"}));

    platform::ForgetSharedWriterLook();
    auto ask = [&roots](const char* disk) {
        (void)platform::SharedLinuxDiskUse(roots, disk, false);
        return platform::SharedWriterLooks();
    };
    const uint64_t first = platform::SharedWriterLooks();
    EXPECT_EQ(ask("sda"), first + 1);
    for (const std::string& node : platform::LinuxDiskNodes(roots, "sda"))
        EXPECT_NE(std::find(script->watched.begin(), script->watched.end(), node), script->watched.end()) << node;
    time.time().Advance(60000);
    EXPECT_EQ(ask("sda"), first + 1);  // a minute old, nobody opened the disk
    script->pending.opened.push_back(dev + "/sg0");
    EXPECT_EQ(ask("sda"), first + 2);
    time.time().Advance(1000);
    EXPECT_EQ(ask("sda"), first + 2);
    platform::LookAgainAtDiskUse();  // a full scan a second after the look
    EXPECT_EQ(ask("sda"), first + 2);
    time.time().Advance(platform::kScanLookAgeMs);
    platform::LookAgainAtDiskUse();  // and one a minute after it
    EXPECT_EQ(ask("sda"), first + 3);
    time.time().Advance(1000);
    // Our own open: its report is ours, one besides it another program's.
    static const platform::FileOps* system = &platform::SystemFileOps();
    platform::FileOps reporting = *system;
    static std::shared_ptr<WatchScript> reported;
    static int reports = 0;
    reported = script;
    reporting.open = [](const char* path, int) {
        for (int i = 0; i < reports; ++i)
            reported->pending.opened.push_back(path);
        return 42;
    };
    reports = 1;
    EXPECT_EQ(platform::OpenOwnDiskNode(reporting, dev + "/sda", O_RDONLY), 42);
    EXPECT_EQ(ask("sda"), first + 3);
    reports = 2;
    EXPECT_EQ(platform::OpenOwnDiskNode(reporting, dev + "/sda", O_RDONLY), 42);
    EXPECT_EQ(ask("sda"), first + 4);
    reported.reset();
    platform::ForgetSharedWriterLook();
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
}

}  // namespace
