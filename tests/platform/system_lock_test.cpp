// Single-instance lock: held across processes, released on close and on death, never created
// through a planted link, and a lock that cannot be created is a failure, not an acquisition.
#include "platform/system.h"
#include "transport/system_utils.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using platform::InstanceLock;
using platform::InstanceLockStatus;

constexpr char kName[] = "Tessaly_RAID_MANAGER";

class SystemLockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/quillon-lock-test-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder_ = pattern;
        platform::SetRuntimeFolder(folder_);
    }
    void TearDown() override
    {
        ReleaseSingleInstance();
        platform::SetRuntimeFolder("");
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    std::string folder_;
};

// A child process that takes the lock, reports the outcome, releases it on request ('r') and
// otherwise stays alive until it is killed.
class LockHolder {
public:
    explicit LockHolder(const std::string& name)
    {
        if (::pipe(toParent_) != 0 || ::pipe(toChild_) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(toParent_[0]);
            ::close(toChild_[1]);
            InstanceLock lock;
            char status = static_cast<char>(lock.Acquire(name));
            (void)!::write(toParent_[1], &status, 1);
            char command = 0;
            while (::read(toChild_[0], &command, 1) == 1) {
                if (command == 'r') {
                    lock.Release();
                    (void)!::write(toParent_[1], "k", 1);
                }
            }
            ::_exit(0);
        }
        ::close(toParent_[1]);
        ::close(toChild_[0]);
    }
    ~LockHolder()
    {
        Kill();
        ::close(toParent_[0]);
        ::close(toChild_[1]);
    }
    bool Started() const { return pid_ > 0; }
    int ReadReply()
    {
        char reply = 0;
        return ::read(toParent_[0], &reply, 1) == 1 ? reply : -1;
    }
    bool Release()
    {
        return ::write(toChild_[1], "r", 1) == 1 && ReadReply() == 'k';
    }
    void Kill()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            int status = 0;
            ::waitpid(pid_, &status, 0);
            pid_ = -1;
        }
    }

private:
    int toParent_[2] = {-1, -1};
    int toChild_[2] = {-1, -1};
    pid_t pid_ = -1;
};

TEST_F(SystemLockTest, LockHeldByAnotherProcessIsRefusedUntilReleasedOrDead)
{
    {
        LockHolder holder(kName);
        ASSERT_TRUE(holder.Started());
        ASSERT_EQ(holder.ReadReply(), static_cast<int>(InstanceLockStatus::Acquired));
        InstanceLock mine;
        EXPECT_EQ(mine.Acquire(kName), InstanceLockStatus::HeldByOther);
        EXPECT_FALSE(mine.Held());
        EXPECT_TRUE(mine.Error().empty());

        ASSERT_TRUE(holder.Release());
        EXPECT_EQ(mine.Acquire(kName), InstanceLockStatus::Acquired);
    }
    {
        LockHolder holder(kName);
        ASSERT_TRUE(holder.Started());
        ASSERT_EQ(holder.ReadReply(), static_cast<int>(InstanceLockStatus::Acquired));
        EXPECT_FALSE(AcquireSingleInstance(kName));
        EXPECT_EQ(LastSingleInstanceStatus(), InstanceLockStatus::HeldByOther);

        holder.Kill();  // the kernel drops the lock of a dead process
        EXPECT_TRUE(AcquireSingleInstance(kName));
        EXPECT_EQ(LastSingleInstanceStatus(), InstanceLockStatus::Acquired);
    }
    // And the other way round: while we hold it, a child is refused.
    LockHolder late(kName);
    ASSERT_TRUE(late.Started());
    EXPECT_EQ(late.ReadReply(), static_cast<int>(InstanceLockStatus::HeldByOther));
}

TEST_F(SystemLockTest, SameProcessReacquiresAfterRelease)
{
    EXPECT_TRUE(AcquireSingleInstance(kName));
    EXPECT_FALSE(AcquireSingleInstance(kName));  // a second start in the same process
    EXPECT_EQ(LastSingleInstanceStatus(), InstanceLockStatus::HeldByOther);
    ReleaseSingleInstance();
    EXPECT_TRUE(AcquireSingleInstance(kName));
    ReleaseSingleInstance();
    ReleaseSingleInstance();  // twice is harmless

    InstanceLock first;
    InstanceLock second;
    ASSERT_EQ(first.Acquire(kName), InstanceLockStatus::Acquired);
    EXPECT_EQ(first.Path(), folder_ + "/Tessaly_RAID_MANAGER.lock");
    EXPECT_EQ(second.Acquire(kName), InstanceLockStatus::HeldByOther);
    {
        InstanceLock moved = std::move(first);  // the lock travels with the handle
        EXPECT_EQ(second.Acquire(kName), InstanceLockStatus::HeldByOther);
    }
    EXPECT_EQ(second.Acquire(kName), InstanceLockStatus::Acquired);
}

TEST_F(SystemLockTest, LockThatCannotBeCreatedIsAFailureNotAnAcquisition)
{
    std::ofstream(folder_ + "/plain-file") << "x";
    const std::string uncreatable[] = {
        folder_ + "/plain-file/sub",     // parent is a file
        folder_ + "/missing/deeper",     // parent does not exist
    };
    for (const std::string& folder : uncreatable) {
        SCOPED_TRACE(folder);
        platform::SetRuntimeFolder(folder);
        InstanceLock lock;
        EXPECT_EQ(lock.Acquire(kName), InstanceLockStatus::Failed);
        EXPECT_FALSE(lock.Held());
        EXPECT_NE(lock.Error().find("cannot create the runtime folder"), std::string::npos) << lock.Error();

        EXPECT_FALSE(AcquireSingleInstance(kName));
        EXPECT_EQ(LastSingleInstanceStatus(), InstanceLockStatus::Failed);
        EXPECT_FALSE(LastSingleInstanceError().empty());
    }
    // A folder anybody may write to without the sticky bit is not used.
    platform::SetRuntimeFolder(folder_);
    ASSERT_EQ(::chmod(folder_.c_str(), 0777), 0);
    InstanceLock open;
    EXPECT_EQ(open.Acquire(kName), InstanceLockStatus::Failed);
    ASSERT_EQ(::chmod(folder_.c_str(), 0700), 0);
    EXPECT_EQ(open.Acquire(kName), InstanceLockStatus::Acquired);
    // An empty name has no lock.
    InstanceLock unnamed;
    EXPECT_EQ(unnamed.Acquire(""), InstanceLockStatus::Failed);
    EXPECT_FALSE(AcquireSingleInstance(nullptr));
    EXPECT_EQ(LastSingleInstanceStatus(), InstanceLockStatus::Failed);
}

TEST_F(SystemLockTest, PlantedSymlinkIsNotFollowed)
{
    const std::string victim = folder_ + "/victim";
    std::ofstream(victim) << "keep";
    const std::string lockPath = folder_ + "/Tessaly_RAID_MANAGER.lock";
    const std::string dangling = folder_ + "/would-be-created";
    for (const std::string& target : {victim, dangling}) {
        SCOPED_TRACE(target);
        fs::remove(lockPath);
        fs::create_symlink(target, lockPath);
        InstanceLock lock;
        EXPECT_EQ(lock.Acquire(kName), InstanceLockStatus::Failed);
        EXPECT_NE(lock.Error().find("symbolic link"), std::string::npos) << lock.Error();
        EXPECT_FALSE(AcquireSingleInstance(kName));
        EXPECT_EQ(LastSingleInstanceStatus(), InstanceLockStatus::Failed);
    }
    EXPECT_FALSE(fs::exists(dangling));
    std::ifstream in(victim);
    std::string content;
    in >> content;
    EXPECT_EQ(content, "keep");
    EXPECT_EQ(fs::file_size(victim), 4u);

    // Other kinds of file at the lock path are refused as well.
    fs::remove(lockPath);
    ASSERT_EQ(::mkfifo(lockPath.c_str(), 0600), 0);
    InstanceLock lock;
    EXPECT_EQ(lock.Acquire(kName), InstanceLockStatus::Failed);
}

// What an ordinary user gets: $XDG_RUNTIME_DIR when it is a private folder of the user's,
// else /tmp/quillon-<uid>, created 0700; a planted or foreign folder there is refused. Runs in a
// child that has dropped root to a uid nobody else uses.
TEST(SystemLockFolder, UserFolderIsPrivateAndVerified)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    const uid_t uid = 200000 + static_cast<uid_t>(::getpid() % 100000);
    const std::string fallback = "/tmp/quillon-" + std::to_string(uid);
    char pattern[] = "/tmp/quillon-xdg-test-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string xdg = pattern;
    const std::string foreign = xdg + "/foreign";
    ASSERT_EQ(::chown(xdg.c_str(), uid, uid), 0);
    ASSERT_EQ(::mkdir(foreign.c_str(), 0700), 0);  // stays root's
    std::error_code ignored;
    fs::remove_all(fallback, ignored);

    // Each case runs in a child as `uid` and returns 0 when the outcome is the expected one.
    const auto asUser = [uid](auto check) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            if (::setgid(uid) != 0 || ::setuid(uid) != 0)
                ::_exit(100);
            platform::SetRuntimeFolder("");
            ::_exit(check());
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 99;
    };
    const auto folderIs = [](const std::string& expected) {
        std::string folder, error;
        if (!platform::PrepareRuntimeFolder(folder, error))
            return 1;
        if (folder != expected)
            return 2;
        InstanceLock lock;
        if (lock.Acquire(kName) != InstanceLockStatus::Acquired)
            return 3;
        struct stat info {};
        if (::stat(lock.Path().c_str(), &info) != 0 || (info.st_mode & 0777) != 0600)
            return 4;
        return 0;
    };

    EXPECT_EQ(asUser([&] {
        ::setenv("XDG_RUNTIME_DIR", xdg.c_str(), 1);
        return folderIs(xdg);
    }), 0);
    EXPECT_EQ(asUser([&] {
        ::setenv("XDG_RUNTIME_DIR", foreign.c_str(), 1);  // not the user's: not used
        return folderIs(fallback);
    }), 0);
    struct stat info {};
    ASSERT_EQ(::lstat(fallback.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(info.st_uid, uid);

    // Somebody else's folder, or a link, at the fallback path: a failure, not a lock.
    const auto refused = [] {
        ::unsetenv("XDG_RUNTIME_DIR");
        InstanceLock lock;
        return lock.Acquire(kName) == InstanceLockStatus::Failed && !lock.Error().empty() ? 0 : 1;
    };
    fs::remove_all(fallback);
    ASSERT_EQ(::mkdir(fallback.c_str(), 0700), 0);  // root's
    EXPECT_EQ(asUser(refused), 0);
    fs::remove_all(fallback);
    fs::create_directory_symlink(xdg, fallback);
    EXPECT_EQ(asUser(refused), 0);

    fs::remove_all(fallback, ignored);
    fs::remove_all(xdg, ignored);
}

TEST(SystemLockName, NamesBecomeSafeFileNames)
{
    const struct {
        const char* name;
        const char* file;
    } cases[] = {
        {"Tessaly_RAID_MANAGER", "Tessaly_RAID_MANAGER"},
        {"Global\\Tessaly RAID", "Global_Tessaly_RAID"},
        {"../../etc/passwd", "_._.._etc_passwd"},
        {".hidden", "_hidden"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::SanitizeInstanceName(c.name), c.file) << c.name;
    EXPECT_EQ(platform::SanitizeInstanceName(std::string(300, 'a')).size(), 100u);
}

}  // namespace
