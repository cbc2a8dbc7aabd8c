// The mailbox sector chosen from partition tables made by the real tools on image files.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "tests/support/file_drive.h"
#include "transport/mailbox.h"
#include "transport/module_state.h"

namespace {

using testsupport::FileDrive;
using testsupport::TempFolder;

// 16 MiB is 32768 sectors of 512 bytes, room enough for the partition that starts at 2048 and
// takes 8192 sectors.
constexpr uint64_t kImageBytes = 16ull * 1024 * 1024;

bool Sfdisk(const std::string& image, uint32_t start)
{
    // The doubled backslash leaves \n in the text for the shell's printf to turn into line ends,
    // since sfdisk reads its script line by line.
    const std::string script = "label: dos\\nstart=" + std::to_string(start) + ", size=8192, type=83\\n";
    return testsupport::RunCommand("printf '" + script + "' | PATH=\"$PATH:/sbin:/usr/sbin\" sfdisk --no-reread -q "
                                   + image);
}

bool Sgdisk(const std::string& image, uint32_t start)
{
    // Alignment 1 keeps the start as given; with its usual alignment sgdisk would move a start of
    // 34 up to 2048.
    return testsupport::RunCommand("PATH=\"$PATH:/sbin:/usr/sbin\" sgdisk -a 1 -n 1:" + std::to_string(start)
                                   + ":+2M -t 1:8300 " + image);
}

// A failed ASSERT returns from this function only, so the caller has to look at HasFatalFailure.
void Patch(const std::string& image, int64_t offset, const std::vector<uint8_t>& bytes)
{
    FileDrive drive(image);
    ASSERT_TRUE(drive.ok());
    ASSERT_EQ(drive.WriteAt(offset, bytes.data(), static_cast<uint32_t>(bytes.size())),
              static_cast<int64_t>(bytes.size()));
}

struct LayoutCase {
    const char* name;
    const char* tool;  // needed program, or nullptr
    std::function<void(const std::string& image)> make;
    int32_t expected;
};

TEST(FindMailboxSector, PartitionTablesOfTheRealTools)
{
    if (!testsupport::HaveProgram("sfdisk") || !testsupport::HaveProgram("sgdisk"))
        GTEST_SKIP() << "sfdisk and sgdisk are needed (scripts/deps.sh installs them)";
    // Starts 63, 12 and 34 give the sector just before the partition. 300 gives 43 and not 299,
    // 2048 gives 39, and 11 gives 39 instead of 10.
    const LayoutCase cases[] = {
        {"mbr at 63", "sfdisk", [](const std::string& i) { ASSERT_TRUE(Sfdisk(i, 63)); }, 62},
        {"mbr at 300", "sfdisk", [](const std::string& i) { ASSERT_TRUE(Sfdisk(i, 300)); }, 43},
        {"mbr at 2048", "sfdisk", [](const std::string& i) { ASSERT_TRUE(Sfdisk(i, 2048)); }, 39},
        {"mbr at 12", "sfdisk", [](const std::string& i) { ASSERT_TRUE(Sfdisk(i, 12)); }, 11},
        {"mbr at 11 gives the default", "sfdisk", [](const std::string& i) { ASSERT_TRUE(Sfdisk(i, 11)); }, 39},
        {"gpt at 34", "sgdisk", [](const std::string& i) { ASSERT_TRUE(Sgdisk(i, 34)); }, 33},
        {"gpt at 2048", "sgdisk", [](const std::string& i) { ASSERT_TRUE(Sgdisk(i, 2048)); }, 39},
        {"gpt without header signature", "sgdisk",
         [](const std::string& i) {
             ASSERT_TRUE(Sgdisk(i, 34));
             // Byte 512 opens sector 1, where the GPT header's signature begins with 'E'. The
             // partition still starts at 34, so the lost signature alone turns 33 into 39.
             Patch(i, 512, {'X'});
         },
         39},
        {"apple partition map", nullptr, [](const std::string& i) { Patch(i, 0, {'E', 'R', 0x02, 0x00}); }, 63},
        {"apple map with 2048-byte blocks", nullptr, [](const std::string& i) { Patch(i, 0, {'E', 'R', 0x08, 0x00}); },
         39},
        {"blank", nullptr, [](const std::string&) {}, 39},
    };
    TempFolder folder;
    ASSERT_FALSE(folder.path().empty());
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one file name, so each relies on MakeImage to replace what the case
        // before it wrote.
        const std::string image = folder.File("disk.img");
        ASSERT_TRUE(testsupport::MakeImage(image, kImageBytes));
        c.make(image);
        // An ASSERT that fails inside the lambda ends only the lambda; without this the search
        // would run on a half-made image.
        if (testing::Test::HasFatalFailure())
            return;
        FileDrive drive(image);
        ASSERT_TRUE(drive.ok());
        ResetTransportState();
        EXPECT_EQ(FindMailboxSector(&drive), c.expected);
        // The search may only read. Patch writes through a FileDrive of its own, so its writes do
        // not count here.
        EXPECT_EQ(drive.writes(), 0);
    }
}

TEST(FindMailboxSector, UnreadableDiskGivesTheDefault)
{
    TempFolder folder;
    const std::string image = folder.File("empty.img");
    ASSERT_TRUE(testsupport::MakeImage(image, 0));  // every read is short
    FileDrive drive(image);
    ASSERT_TRUE(drive.ok());
    EXPECT_EQ(FindMailboxSector(&drive), 39);
    EXPECT_EQ(FindMailboxSector(nullptr), 39);
}

// The same layout gives 33 on a whole image. Here the header in sector 1 can still be read but the
// partition entries, which begin in sector 2, cannot, and the default is expected.
TEST(FindMailboxSector, GptSectorTwoUnreadable)
{
    if (!testsupport::HaveProgram("sgdisk"))
        GTEST_SKIP() << "sgdisk is needed";
    TempFolder folder;
    const std::string image = folder.File("gpt.img");
    ASSERT_TRUE(testsupport::MakeImage(image, kImageBytes));
    ASSERT_TRUE(Sgdisk(image, 34));
    ASSERT_TRUE(testsupport::RunCommand("truncate -s 1024 " + image));  // sectors 0 and 1 only
    FileDrive drive(image);
    EXPECT_EQ(FindMailboxSector(&drive), 39);
}

}  // namespace
