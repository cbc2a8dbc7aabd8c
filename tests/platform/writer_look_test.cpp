// When the shared look for other writers still answers (platform/writer_look.h): its age, the
// watch of the disk's nodes placed before it, what the watch reports since, and this process's
// own opens. A fake watch and the virtual clock drive the rule.
#include "platform/writer_look.h"

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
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
    int refusal = EACCES;           // the kernel's reason for them
    bool foldersRefused = false;
    platform::NodeOpenReport pending;
    std::vector<std::string> watched;
    // Events the watch reports once the clock reached their time (ms).
    std::vector<std::pair<uint64_t, platform::NodeEvent>> later;
    std::vector<std::string> present;  // the disks there are (the rule's `present`)
    std::vector<std::string> elsewhere;  // other mount namespaces' device folders
    bool elsewhereRefused = false;
};

class FakeWatch final : public platform::NodeOpenWatch {
public:
    explicit FakeWatch(std::shared_ptr<WatchScript> script) : script_(std::move(script)) {}
    bool Watch(const std::string& node) override
    {
        if (script_->refused.count(node) != 0) {
            errno = script_->refusal;
            return false;
        }
        script_->watched.push_back(node);
        return true;
    }
    bool WatchFolder(const std::string&) override
    {
        errno = script_->refusal;
        return !script_->foldersRefused;
    }
    bool WatchOpensIn(const std::string&) override
    {
        errno = script_->refusal;
        return !script_->elsewhereRefused;
    }
    platform::NodeOpenReport Read() override
    {
        auto& later = script_->later;
        for (auto at = later.begin(); at != later.end();) {
            if (at->first > platform::MonotonicMs()) {
                ++at;
                continue;
            }
            script_->pending.events.push_back(at->second);
            at = later.erase(at);
        }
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
            watched ? std::make_unique<FakeWatch>(script_) : nullptr, Nodes, std::vector<std::string>{"/dev", "/dev/bsg"},
            [script = script_] { return script->present; }, [script = script_] { return script->elsewhere; });
    }
    // The first question about each disk looks, at writes 0.
    void FirstLook()
    {
        EXPECT_FALSE(rule_->Serves("sda", false, 0));
        (void)rule_->Serves("sdb", false, 0);
        rule_->LookStarts(0);
    }
    void Opened(const std::string& node, bool unsure = false)
    {
        script_->pending.events.push_back(platform::NodeEvent{node, true, unsure});
    }
    void Closed(const std::string& node) { script_->pending.events.push_back(platform::NodeEvent{node, false, false}); }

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
        {"300 ms old, a block node in another mount namespace's /dev opened",
         [](WriterLook& t) { t.script_->pending.events.push_back(platform::NodeEvent{"/proc/9/root/dev/xvda", true, false, true}); },
         300, false, 0, false},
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
        const char* unwatched = "";  // what Unwatched says (in part); "": nothing
    };
    const Case cases[] = {
        {"no watch at all", [](WriterLook& t) { t.Make(false); }, "sda", true, false, "no inotify watch could be had"},
        {"one of the disk's nodes cannot be watched", [](WriterLook& t) { t.script_->refused = {"/dev/sg0"}; }, "sda",
         true, false, "/dev/sg0 cannot be watched: Permission denied"},
        {"the limit of watches is reached",
         [](WriterLook& t) {
             t.script_->refused = {"/dev/sda1"};
             t.script_->refusal = ENOSPC;
         },
         "sda", true, false, "the limit of inotify watches (fs.inotify.max_user_watches) is reached"},
        {"the device folders cannot be watched", [](WriterLook& t) { t.script_->foldersRefused = true; }, "sda", true,
         false, "/dev cannot be watched"},
        {"another mount namespace's /dev cannot be watched",
         [](WriterLook& t) {
             t.script_->elsewhere = {"/proc/9/root/dev"};
             t.script_->elsewhereRefused = true;
         },
         "sda", true, false, "/proc/9/root/dev cannot be watched"},
        {"another mount namespace's /dev watched", [](WriterLook& t) { t.script_->elsewhere = {"/proc/9/root/dev"}; },
         "sda", true, true},
        {"a disk first asked after the look started (its nodes watched after it)", nullptr, "sdc", true, false},
        {"a disk present when the look started, first asked after it (the next disk of a scan)",
         [](WriterLook& t) { t.script_->present = {"sda", "sdb", "sdd"}; }, "sdd", true, true},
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
        if (std::string(c.unwatched).empty())
            EXPECT_EQ(rule_->Unwatched(), "");
        else
            EXPECT_NE(rule_->Unwatched().find(c.unwatched), std::string::npos) << rule_->Unwatched();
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

// The opens since the look are weighed against the closes since: a probe that let the disk go
// again (udev's, blkid's, a dd that opened and closed) costs no look, anything that may still
// hold a file opened since does.
TEST_F(WriterLook, OpensClosedAgainSinceTheLookCostNoLook)
{
    struct Case {
        const char* name;
        std::function<void(WriterLook&)> whileLooking;  // reported before the look ended
        std::function<void(WriterLook&)> meanwhile;     // after the look, before the question
        bool held;                                      // the look found another program holding sda
        bool served;
    };
    const Case cases[] = {
        {"an open and its close", nullptr, [](WriterLook& t) { t.Opened("/dev/sda"); t.Closed("/dev/sda"); }, false,
         true},
        {"an open not closed", nullptr, [](WriterLook& t) { t.Opened("/dev/sda"); }, false, false},
        {"two opens, one close", nullptr,
         [](WriterLook& t) {
             t.Opened("/dev/sda");
             t.Opened("/dev/sda");
             t.Closed("/dev/sda");
         },
         false, false},
        {"an open and close, then an open", nullptr,
         [](WriterLook& t) {
             t.Opened("/dev/sda");
             t.Closed("/dev/sda");
             t.Opened("/dev/sda");
         },
         false, false},
        {"the disk, a partition, the sg and bsg nodes each opened and closed", nullptr,
         [](WriterLook& t) {
             for (const char* node : {"/dev/sda", "/dev/sg0", "/dev/sda1", "/dev/bsg/0:0:0:0"})
                 t.Opened(node);
             for (const char* node : {"/dev/bsg/0:0:0:0", "/dev/sda1", "/dev/sg0", "/dev/sda"})
                 t.Closed(node);
         },
         false, true},
        {"a partition's close does not match the disk's open", nullptr,
         [](WriterLook& t) {
             t.Opened("/dev/sda");
             t.Closed("/dev/sda1");
         },
         false, false},
        {"a file opened before the look closed, then an open", nullptr,
         [](WriterLook& t) {
             t.Closed("/dev/sda");
             t.Opened("/dev/sda");
         },
         false, false},
        {"an open read late (others may be folded into it) and its close", nullptr,
         [](WriterLook& t) {
             t.Opened("/dev/sda", true);
             t.Closed("/dev/sda");
         },
         false, false},
        {"an open and its close, the look found another program holding the disk", nullptr,
         [](WriterLook& t) {
             t.Opened("/dev/sda");
             t.Closed("/dev/sda");
         },
         true, false},
        {"the look found another program holding the disk, nothing opened since", nullptr, nullptr, true, true},
        {"a close while the look ran, then an open and its close", [](WriterLook& t) { t.Closed("/dev/sda1"); },
         [](WriterLook& t) {
             t.Opened("/dev/sda");
             t.Closed("/dev/sda");
         },
         false, false},
        {"a close while the look ran, nothing opened since", [](WriterLook& t) { t.Closed("/dev/sda"); }, nullptr, false,
         true},
        {"an open while the look ran, closed after it", [](WriterLook& t) { t.Opened("/dev/sda"); },
         [](WriterLook& t) { t.Closed("/dev/sda"); }, false, true},
        {"an open and its close, events lost", nullptr,
         [](WriterLook& t) {
             t.Opened("/dev/sda");
             t.Closed("/dev/sda");
             t.script_->pending.overflow = true;
         },
         false, false},
        {"another disk's node opened and not closed", nullptr, [](WriterLook& t) { t.Opened("/dev/sdb"); }, false,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        *script_ = WatchScript{};
        Make();
        EXPECT_FALSE(rule_->Serves("sda", false, 0));
        (void)rule_->Serves("sdb", false, 0);
        rule_->LookStarts(0);
        if (c.whileLooking)
            c.whileLooking(*this);
        rule_->LookEnds();
        if (c.meanwhile)
            c.meanwhile(*this);
        time_.time().Advance(300);
        int asked = 0;
        EXPECT_EQ(rule_->Serves("sda", false, 0,
                                [&] {
                                    ++asked;
                                    return c.held;
                                }),
                  c.served);
        EXPECT_LE(asked, 1);
    }
}

// An open whose close has not come yet when a look would be taken (a prober still reading the
// disk) has its close waited for up to kOpenCloseWaitMs through the clock: a close within that
// time saves the look, a later one does not, and nothing is waited for when closes could not count
// anyway (the look found another program holding the disk) or the look is young enough.
TEST_F(WriterLook, AProbersCloseIsWaitedForBrieflyBeforeALook)
{
    const struct {
        const char* name;
        int64_t closeAfterMs;  // after the question starts; < 0: never
        bool held;
        uint64_t ageMs;  // of the look when asked
        bool served;
        uint64_t waitedMs;
    } cases[] = {
        {"closed 20 ms into the question", 20, false, 300, true, 20},
        {"closed at the last step", static_cast<int64_t>(platform::kOpenCloseWaitMs), false, 300, true,
         platform::kOpenCloseWaitMs},
        {"closed after the wait", static_cast<int64_t>(platform::kOpenCloseWaitMs) + 30, false, 300, false,
         platform::kOpenCloseWaitMs},
        {"never closed", -1, false, 300, false, platform::kOpenCloseWaitMs},
        {"a young look answers without a wait", -1, false, 100, true, 0},
        {"the look found another program holding the disk: no wait", 20, true, 300, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        *script_ = WatchScript{};
        Make();
        FirstLook();
        rule_->LookEnds();
        Opened("/dev/sda");
        time_.time().Advance(c.ageMs);
        const uint64_t asked = platform::MonotonicMs();
        if (c.closeAfterMs >= 0)
            script_->later.push_back({asked + static_cast<uint64_t>(c.closeAfterMs), platform::NodeEvent{"/dev/sda", false, false}});
        EXPECT_EQ(rule_->Serves("sda", false, 0, [&] { return c.held; }), c.served);
        EXPECT_EQ(platform::MonotonicMs() - asked, c.waitedMs);
    }
    // Where the look found another program holding the disk, a close may be that program's: the
    // question asks it once and takes a look at once.
    *script_ = WatchScript{};
    Make();
    FirstLook();
    rule_->LookEnds();
    Opened("/dev/sda");
    time_.time().Advance(300);
    int heldAsked = 0;
    EXPECT_FALSE(rule_->Serves("sda", false, 0, [&] {
        ++heldAsked;
        return true;
    }));
    EXPECT_EQ(heldAsked, 1);
}

// This process's own closes are bracketed like its opens: the close the watch reports right
// after ours is ours and closes nothing of another program's.
TEST_F(WriterLook, OurOwnClosesAreNotTakenForAnotherProgram)
{
    struct Case {
        const char* name;
        std::vector<platform::NodeEvent> before;  // reported before our close
        std::vector<platform::NodeEvent> during;  // reported by the time our close returned
        std::vector<platform::NodeEvent> after;   // reported after it
        bool served;
    };
    const platform::NodeEvent open{"/dev/sda", true, false};
    const platform::NodeEvent close{"/dev/sda", false, false};
    const Case cases[] = {
        {"our close-write, then udev's probe opens and closes the disk", {}, {close}, {open, close}, true},
        {"another program's open, then our close: it still holds the disk", {open}, {close}, {}, false},
        {"another program's open while our close ran", {}, {close, open}, {}, false},
        {"another program's open and close beside our close", {open}, {close, close}, {}, true},
        {"our close released nothing (a copy holds the file), then a probe", {}, {}, {open, close}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        *script_ = WatchScript{};
        Make();
        FirstLook();
        rule_->LookEnds();
        // Our open of the disk is ours too.
        const int fd = rule_->OwnOpen("/dev/sda", [&] {
            script_->pending.events.push_back(open);
            return 7;
        });
        for (const platform::NodeEvent& e : c.before)
            script_->pending.events.push_back(e);
        errno = 0;
        EXPECT_EQ(rule_->OwnClose("/dev/sda",
                                  [&] {
                                      for (const platform::NodeEvent& e : c.during)
                                          script_->pending.events.push_back(e);
                                      errno = EIO;
                                      return fd == 7 ? -1 : 0;
                                  }),
                  -1);
        EXPECT_EQ(errno, EIO);  // the caller reads what close said
        for (const platform::NodeEvent& e : c.after)
            script_->pending.events.push_back(e);
        time_.time().Advance(300);
        EXPECT_EQ(rule_->Serves("sda", false, 0), c.served);
    }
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
    EXPECT_TRUE(report.events.empty());
    int fd = ::open((dev + "/null").c_str(), O_RDONLY | O_CLOEXEC);  // not watched
    ::close(fd);
    report = watch->Read();
    EXPECT_TRUE(report.events.empty());
    EXPECT_FALSE(report.nodesChanged);
    // An open and its close; one for writing and its close-write; a second open while the first
    // file is held, a dup'd descriptor closed (no release), then the releases.
    fd = ::open((dev + "/sda").c_str(), O_RDONLY | O_CLOEXEC);
    ::close(fd);
    fd = ::open((dev + "/sda").c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_EQ(::write(fd, "x", 1), 1);
    ::close(fd);
    fd = ::open((dev + "/sda").c_str(), O_RDONLY | O_CLOEXEC);
    const int copy = ::dup(fd);
    ::close(fd);  // the file stays held by its copy: nothing reported
    const int other = ::open((dev + "/sda").c_str(), O_RDONLY | O_CLOEXEC);  // folded into the open before it
    ::close(copy);
    ::close(other);
    report = watch->Read();
    std::vector<bool> opens;  // each event: an open, else a close
    for (const platform::NodeEvent& event : report.events) {
        EXPECT_EQ(event.node, dev + "/sda");
        opens.push_back(event.open);
    }
    // Alternating opens and closes are each reported (the close-write as a close); the kernel
    // folds an open into the unread open before it and a close into the unread close before it,
    // so the last two opens and the last two closes are one or two each (whether the watch's
    // thread read in between).
    ASSERT_GE(opens.size(), 6u);
    ASSERT_LE(opens.size(), 8u);
    EXPECT_EQ(std::vector<bool>(opens.begin(), opens.begin() + 4), (std::vector<bool>{true, false, true, false}));
    const auto firstClose = std::find(opens.begin() + 4, opens.end(), false);
    EXPECT_TRUE(std::all_of(opens.begin() + 4, firstClose, [](bool open) { return open; }));
    EXPECT_TRUE(std::none_of(firstClose, opens.end(), [](bool open) { return open; }));
    EXPECT_GE(firstClose - (opens.begin() + 4), 1);
    EXPECT_LE(firstClose - (opens.begin() + 4), 2);
    EXPECT_FALSE(report.nodesChanged);
    std::ofstream(dev + "/sda1") << "";
    EXPECT_TRUE(watch->Read().nodesChanged);
    std::error_code ec;
    std::filesystem::remove(dev + "/sda", ec);
    EXPECT_TRUE(watch->Read().nodesChanged);
    // Another mount namespace's /dev: an open of a block node there is reported as one that may
    // be any disk's, other opens not at all.
    const std::string elsewhere = dev + "/other";
    std::filesystem::create_directories(elsewhere);
    std::ofstream(elsewhere + "/null") << "";
    ASSERT_TRUE(watch->WatchOpensIn(elsewhere));
    fd = ::open((elsewhere + "/null").c_str(), O_RDONLY | O_CLOEXEC);
    ::close(fd);
    report = watch->Read();
    EXPECT_TRUE(report.events.empty());
    // A block node needs the right to make one (root) and a loop driver to open it.
    if (::mknod((elsewhere + "/loopnode").c_str(), S_IFBLK | 0600, makedev(7, 0)) == 0) {
        (void)watch->Read();  // its making
        fd = ::open((elsewhere + "/loopnode").c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd >= 0) {
            ::close(fd);
            report = watch->Read();
            ASSERT_FALSE(report.events.empty());
            EXPECT_TRUE(report.events[0].elsewhere);
            EXPECT_EQ(report.events[0].node, elsewhere + "/loopnode");
        }
    }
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
    script->pending.events.push_back(platform::NodeEvent{dev + "/sg0", true, false});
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
            reported->pending.events.push_back(platform::NodeEvent{path, true, false});
        return 42;
    };
    reports = 1;
    EXPECT_EQ(platform::OpenOwnDiskNode(reporting, dev + "/sda", O_RDONLY), 42);
    EXPECT_EQ(ask("sda"), first + 3);
    reports = 2;
    EXPECT_EQ(platform::OpenOwnDiskNode(reporting, dev + "/sda", O_RDONLY), 42);
    EXPECT_EQ(ask("sda"), first + 4);
    // A probe's open and close cost no look, and so does our own close.
    auto probe = [&script, &dev] {
        script->pending.events.push_back(platform::NodeEvent{dev + "/sda", true, false});
        script->pending.events.push_back(platform::NodeEvent{dev + "/sda", false, false});
    };
    time.time().Advance(1000);
    probe();
    EXPECT_EQ(ask("sda"), first + 4);
    static std::string closedNode;
    closedNode = dev + "/sda";
    reporting.close = [](int) {
        reported->pending.events.push_back(platform::NodeEvent{closedNode, false, false});
        return 0;
    };
    EXPECT_EQ(platform::CloseOwnDiskNode(reporting, dev + "/sda", 42), 0);
    EXPECT_EQ(ask("sda"), first + 4);
    // Another program holds the disk for reading when the look runs: a close since may be its, so
    // a probe's open and close take a new look, until a look finds the disk free again.
    write("proc/4242/comm", "reader\n");
    write("proc/4242/fdinfo/3", "pos:\t0\nflags:\t0100000\nmnt_id:\t29\n");
    std::filesystem::create_directories(root + "/proc/4242/fd");
    std::filesystem::create_symlink(dev + "/sda", root + "/proc/4242/fd/3");
    roots.openedFile = [dev](int folder, const char* name, struct stat* st) {
        char target[512] = {};
        if (::readlinkat(folder, name, target, sizeof(target) - 1) <= 0)
            return -1;
        *st = {};
        st->st_mode = S_IFSOCK;
        if (dev + "/sda" == target) {
            st->st_mode = S_IFBLK | 0660;
            st->st_rdev = makedev(8, 0);
        }
        return 0;
    };
    script->pending.events.push_back(platform::NodeEvent{dev + "/sda", true, false});
    EXPECT_EQ(ask("sda"), first + 5);  // the reader is no writer, but the look found it
    time.time().Advance(1000);
    probe();
    EXPECT_EQ(ask("sda"), first + 6);
    std::filesystem::remove_all(root + "/proc/4242");
    time.time().Advance(1000);
    probe();
    EXPECT_EQ(ask("sda"), first + 7);
    time.time().Advance(1000);
    probe();
    EXPECT_EQ(ask("sda"), first + 7);
    // A process that appeared since the look (a container's, a guest's, its node made elsewhere)
    // is looked into at the next question, without a look at every other process.
    write("proc/5151/comm", "qemu-system-x86\n");
    write("proc/5151/fdinfo/3", "pos:\t0\nflags:\t0100002\nmnt_id:\t29\n");
    std::filesystem::create_directories(root + "/proc/5151/fd");
    std::filesystem::create_symlink(dev + "/sda", root + "/proc/5151/fd/3");
    time.time().Advance(1000);
    const platform::DiskUse use = platform::SharedLinuxDiskUse(roots, "sda", false);
    EXPECT_EQ(platform::SharedWriterLooks(), first + 7);
    ASSERT_EQ(use.writers.size(), 1u);
    EXPECT_EQ(use.writers[0].pid, 5151);
    std::filesystem::remove_all(root + "/proc/5151");
    EXPECT_EQ(ask("sda"), first + 8);  // it held the disk at the look: anything may have come since
    // An open of a block node in another mount namespace's /dev may be of any disk: a new look.
    time.time().Advance(1000);
    EXPECT_EQ(ask("sda"), first + 8);
    script->pending.events.push_back(platform::NodeEvent{root + "/proc/77/root/dev/vdb", true, false, true});
    EXPECT_EQ(ask("sda"), first + 9);
    reported.reset();
    platform::ForgetSharedWriterLook();
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
}

}  // namespace
