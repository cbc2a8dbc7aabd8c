// The stand-in for the system's data protection: round trip, the key file made once with mode
// 0600, the versioned form, and values it must refuse (another key, damage, a plain value).
#include "platform/data_protection.h"
#include "tests/support/file_drive.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Gives each test a folder of its own and points the key file into it. The key path is
// process-wide, so a test may move it but must not leave it set.
class DataProtection : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(folder_.path().empty());
        dir_ = folder_.path();
        // Nothing here makes the sub folder, so the first ProtectData has to make it along with
        // the key.
        platform::SetDataProtectionKeyFile(dir_ + "/sub/key");
    }
    // Drops the path so that no later test works with a key in this test's folder.
    void TearDown() override { platform::SetDataProtectionKeyFile(std::string()); }
    testsupport::TempFolder folder_;
    std::string dir_;
};

TEST_F(DataProtection, SealsUnderOneKeyMadeOnFirstUse)
{
    // The zero byte and the byte above 0x7F show that the value is handled as binary with a
    // length, not as text.
    const platform::Bytes secret = {'p', 'w', 0xE4, 0x00, '!'};
    platform::Bytes sealed;
    ASSERT_TRUE(platform::ProtectData(secret, &sealed));
    struct stat st = {};
    ASSERT_EQ(::stat((dir_ + "/sub/key").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 32);
    // magic, version, nonce, ciphertext, tag
    ASSERT_EQ(sealed.size(), 5u + 12u + secret.size() + 16u);
    EXPECT_TRUE(platform::IsProtectedData(sealed));
    // The version follows the four magic bytes, hence index 4.
    EXPECT_EQ(sealed[4], 1);

    platform::Bytes again;
    ASSERT_TRUE(platform::ProtectData(secret, &again));
    EXPECT_NE(again, sealed) << "a fresh nonce every time";
    platform::Bytes plain;
    ASSERT_EQ(platform::UnprotectData(sealed, &plain), platform::UnprotectResult::Ok);
    EXPECT_EQ(plain, secret);
    ASSERT_EQ(platform::UnprotectData(again, &plain), platform::UnprotectResult::Ok);
    EXPECT_EQ(plain, secret);
    // By the sum above an empty secret still takes 5 + 12 + 0 + 16 = 33 bytes. Unsealing it must
    // also clear plain, which still holds the earlier secret.
    platform::Bytes empty;
    ASSERT_TRUE(platform::ProtectData({}, &empty));
    ASSERT_EQ(platform::UnprotectData(empty, &plain), platform::UnprotectResult::Ok);
    EXPECT_TRUE(plain.empty());
}

TEST_F(DataProtection, RefusesForeignDamagedAndShortValuesAndTellsPlainOnesApart)
{
    platform::Bytes sealed;
    ASSERT_TRUE(platform::ProtectData({'s', 'e', 'c', 'r', 'e', 't'}, &sealed));
    platform::Bytes plain;
    // One flipped bit in each part: for this six-byte secret, byte 4 is the version, 6 lies in the
    // nonce (5 to 16), 20 in the ciphertext (17 to 22) and the last byte in the tag.
    for (size_t at : {size_t{4}, size_t{6}, size_t{20}, sealed.size() - 1}) {
        platform::Bytes damaged = sealed;
        damaged[at] ^= 0x01;
        EXPECT_EQ(platform::UnprotectData(damaged, &plain), platform::UnprotectResult::Failed) << at;
        EXPECT_TRUE(plain.empty());
    }
    // 20 bytes are fewer than the 33 that header, nonce and tag need, but the magic is intact, so
    // the answer is Failed and not NotProtected.
    EXPECT_EQ(platform::UnprotectData(platform::Bytes(sealed.begin(), sealed.begin() + 20), &plain),
              platform::UnprotectResult::Failed);
    EXPECT_EQ(platform::UnprotectData({'p', 'l', 'a', 'i', 'n'}, &plain), platform::UnprotectResult::NotProtected);

    // Another machine's key.
    platform::SetDataProtectionKeyFile(dir_ + "/other");
    EXPECT_EQ(platform::UnprotectData(sealed, &plain), platform::UnprotectResult::Failed);
    // Unsealing never makes a key.
    EXPECT_NE(::access((dir_ + "/other").c_str(), F_OK), 0);

    // A key file others may read is not used, and not replaced.
    const std::string loose = dir_ + "/loose";
    // The umask may take bits from the mode given to open, so the chmod below sets 0644 exactly.
    const int fd = ::open(loose.c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, std::string(32, 'k').data(), 32), 32);
    ::close(fd);
    ::chmod(loose.c_str(), 0644);
    platform::SetDataProtectionKeyFile(loose);
    // The size is right, so it is the mode alone that makes ProtectData refuse.
    EXPECT_FALSE(platform::ProtectData({'x'}, &sealed));
    struct stat st = {};
    ASSERT_EQ(::stat(loose.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
}

// Each way a key file can be unusable is named, so that the user can be told what to do; none of
// them is replaced by a new key.
TEST_F(DataProtection, AnUnusableKeyFileIsNamedWithItsReason)
{
    // A gtest ASSERT returns only from the function it stands in, which must return void; a
    // failure in here ends the lambda, not the test.
    const auto writeKey = [](const std::string& path, size_t size, mode_t mode) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, std::string(size, 'k').data(), size), static_cast<ssize_t>(size));
        ::close(fd);
        // Sets the exact mode whatever the umask is, and last, once the content is written.
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    };
    const struct {
        const char* name;
        // Puts the object to be tried at the given path, which must not exist yet for mkdir and
        // mkfifo to succeed.
        std::function<void(const std::string&)> make;
        platform::KeyFileProblem problem;
    } cases[] = {
        {"usable", [&](const std::string& p) { writeKey(p, 32, 0600); }, platform::KeyFileProblem::None},
        {"readable by others", [&](const std::string& p) { writeKey(p, 32, 0644); },
         platform::KeyFileProblem::OpenToOthers},
        {"another owner",
         [&](const std::string& p) {
             writeKey(p, 32, 0600);
             ASSERT_EQ(::chown(p.c_str(), ::geteuid() + 1000, static_cast<gid_t>(-1)), 0);
         },
         platform::KeyFileProblem::OtherOwner},
        {"too short", [&](const std::string& p) { writeKey(p, 31, 0600); }, platform::KeyFileProblem::WrongSize},
        {"too long", [&](const std::string& p) { writeKey(p, 33, 0600); }, platform::KeyFileProblem::WrongSize},
        {"a folder", [](const std::string& p) { ASSERT_EQ(::mkdir(p.c_str(), 0700), 0); },
         platform::KeyFileProblem::NotRegular},
        {"a FIFO", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
         platform::KeyFileProblem::NotRegular},
    };
    // Counts only the cases that run, so each gets a fresh path.
    int n = 0;
    bool notAsAnotherUser = false;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.problem == platform::KeyFileProblem::OtherOwner && ::geteuid() != 0) {
            notAsAnotherUser = true;  // only root may give a file away
            continue;
        }
        const std::string path = dir_ + "/key" + std::to_string(n++);
        c.make(path);
        platform::SetDataProtectionKeyFile(path);
        platform::Bytes sealed;
        EXPECT_EQ(platform::ProtectData({'x'}, &sealed), c.problem == platform::KeyFileProblem::None);
        // Read straight after ProtectData, since the state tells of the latest call and a later
        // one overwrites it.
        const platform::KeyFileState state = platform::LastKeyFileState();
        EXPECT_EQ(state.problem, c.problem);
        EXPECT_EQ(state.path, path);
        if (c.problem == platform::KeyFileProblem::OpenToOthers) {
            EXPECT_EQ(state.mode, 0644u);
        }
        if (c.problem == platform::KeyFileProblem::OtherOwner) {
            EXPECT_EQ(state.owner, ::geteuid() + 1000);
        }
        struct stat st = {};
        ASSERT_EQ(::lstat(path.c_str(), &st), 0) << "never removed or replaced";
    }

    // No key at all: unsealing says it is missing; a folder that cannot take one says why.
    platform::Bytes sealed;
    platform::SetDataProtectionKeyFile(dir_ + "/made");
    // Sealed under a working key first, so that the unsealing below gets as far as looking for its
    // key.
    ASSERT_TRUE(platform::ProtectData({'x'}, &sealed));
    platform::SetDataProtectionKeyFile(dir_ + "/none");
    platform::Bytes plain;
    EXPECT_EQ(platform::UnprotectData(sealed, &plain), platform::UnprotectResult::Failed);
    EXPECT_EQ(platform::LastKeyFileState().problem, platform::KeyFileProblem::Missing);
    // A regular file where the path needs a folder makes creation fail for root too, whom folder
    // permissions do not stop.
    writeKey(dir_ + "/file", 1, 0600);
    platform::SetDataProtectionKeyFile(dir_ + "/file/key");
    EXPECT_FALSE(platform::ProtectData({'x'}, &sealed));
    EXPECT_EQ(platform::LastKeyFileState().problem, platform::KeyFileProblem::CannotCreate);
    EXPECT_NE(platform::LastKeyFileState().error, 0);
    // A plain value needs no key.
    EXPECT_EQ(platform::UnprotectData({'p'}, &plain), platform::UnprotectResult::NotProtected);
    // The key path is still unusable, yet the CannotCreate of the call before must be gone.
    EXPECT_EQ(platform::LastKeyFileState().problem, platform::KeyFileProblem::None);
    // The skip comes last, so the other cases have been checked either way.
    if (notAsAnotherUser)
        GTEST_SKIP() << "needs root to act as another user: the key of another owner was not tried";
}

}  // namespace
