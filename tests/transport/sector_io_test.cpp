// Raw sector access, drive identity, ATA strings and the system-disk signature.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "emulator_fixture.h"
#include "platform/system_disk.h"
#include "tests/support/file_drive.h"
#include "transport/internal/raw_sector_io.h"
#include "transport/sector_io.h"

namespace {

using transporttest::EmulatorTest;
using transporttest::OpenDrive;

class SectorIo : public EmulatorTest {};

TEST_F(SectorIo, WriteGuardProtectsTheFirstTenSectors)
{
    auto drive = OpenDrive(kPlain);
    ASSERT_TRUE(drive);
    uint8_t sector[512];
    std::memset(sector, 0x5C, sizeof(sector));
    struct Case {
        int64_t offset;
        bool attempted;
    };
    // The limit is 10 * 512 = 5120 bytes: 5119 is the last refused offset and 5120 the first one
    // let through. MailboxByteOffset(1u << 22) would be 2^31, which does not fit a signed 32-bit
    // offset; it comes back negative and is refused like -512.
    const Case cases[] = {{0, false}, {512, false}, {5119, false}, {5120, true}, {-512, false},
                          {MailboxByteOffset(1u << 22), false}, {MailboxByteOffset(39), true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        // The log is emptied for each case, so the count below belongs to this one write.
        emulator_->ClearIoLog();
        EXPECT_EQ(WriteRawSector(drive.get(), c.offset, sector, 512), c.attempted);
        // The return value alone cannot tell a refused write from one that reached the drive and
        // failed; the logged write count can.
        EXPECT_EQ(CountIo(kPlain).writes, c.attempted ? 1 : 0);
    }
    EXPECT_EQ(emulator_->LowSectorWrites(kPlain), 0u);
    EXPECT_LT(MailboxByteOffset(1u << 22), 0);
    // The largest sector number that still converts: 4194303 * 512 = 2147483136, just below 2^31.
    EXPECT_EQ(MailboxByteOffset((1u << 22) - 1), ((1ll << 22) - 1) * 512);
}

TEST_F(SectorIo, TransfersFailOnErrorsAndShortTransfers)
{
    auto drive = OpenDrive(kPlain);
    uint8_t sector[512] = {};
    sim::DriveFaults faults;
    // Each count is used up by one transfer. The first write and the first read at 5120 fail, and
    // the same write succeeds when repeated.
    faults.failWrites = 1;
    faults.failReads = 1;
    emulator_->SetFaults(kPlain, faults);
    EXPECT_FALSE(WriteRawSector(drive.get(), 5120, sector, 512));
    EXPECT_FALSE(ReadRawSector(drive.get(), 5120, sector, 512));
    EXPECT_TRUE(WriteRawSector(drive.get(), 5120, sector, 512));
    // Reading sector 0 succeeds: the guard on the first ten sectors applies to writes only.
    EXPECT_TRUE(ReadRawSector(drive.get(), 0, sector, 512));
    // Past the end of the disk.
    const int64_t end = 2097152ll * 512;
    // Only 256 of the 512 bytes asked for lie on the disk, so the transfer cannot be complete.
    EXPECT_FALSE(ReadRawSector(drive.get(), end - 256, sector, 512));
    EXPECT_FALSE(WriteRawSector(nullptr, 5120, sector, 512));
    EXPECT_FALSE(ReadRawSector(nullptr, 0, sector, 512));

    // A short read of an image file is a failure.
    testsupport::TempFolder folder;
    // With 700 bytes, the sector at 512 has only 188 bytes left, while the one at 0 is whole.
    ASSERT_TRUE(testsupport::MakeImage(folder.File("short.img"), 700));
    testsupport::FileDrive file(folder.File("short.img"));
    EXPECT_FALSE(ReadRawSector(&file, 512, sector, 512));
    EXPECT_TRUE(ReadRawSector(&file, 0, sector, 512));
}

// IDENTIFY data with the given texts in ATA order (pairs swapped).
void PutAta(uint8_t* field, size_t size, const std::string& text)
{
    std::string padded = text;
    // Fills the field with spaces, or cuts a longer text to its size. "ABC" is then stored as 'B',
    // 'A', ' ', 'C' and more spaces. An odd size would leave the last byte of the field unwritten.
    padded.resize(size, ' ');
    for (size_t i = 0; i + 1 < size; i += 2) {
        field[i] = static_cast<uint8_t>(padded[i + 1]);
        field[i + 1] = static_cast<uint8_t>(padded[i]);
    }
}

TEST(IdentifyDrive, ModelAndSerialFromIdentifyData)
{
    struct Case {
        std::string model;
        std::string expectedModel;  // 40 bytes compared, zero padded
    };
    // Exactly 40 characters fill the model field and leave no room for a terminator, which is why
    // the comparison below gives an explicit length.
    const std::string forty = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcd";
    const Case cases[] = {
        {forty, forty},
        {"ABC", std::string("ABC ")},   // odd length keeps one trailing space
        {"AB", "AB"},
        {"AB  CD", "AB"},               // copying stops at the first pair of spaces
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        // Each model starts from a reset transport state, so nothing kept from the case before can
        // affect the result.
        ResetTransportState();
        testsupport::TempFolder folder;
        ASSERT_TRUE(testsupport::MakeImage(folder.File("d.img"), 4096));
        testsupport::FileDrive drive(folder.File("d.img"));
        uint8_t data[512] = {};
        // In IDENTIFY data the model is 40 bytes from word 27 (byte 54) and the serial 20 bytes
        // from word 10 (byte 20).
        PutAta(data + 54, 40, c.model);
        PutAta(data + 20, 20, "SN-42");
        drive.SetIdentify(data);
        // Left uninitialised on purpose of the comparison: the 40 model bytes must be written in
        // full, zeros included, to match. The serial follows at byte 40.
        uint8_t identity[60];
        ASSERT_TRUE(IdentifyDrive(&drive, identity));
        std::string expected = c.expectedModel;
        expected.resize(40, '\0');
        EXPECT_EQ(std::string(reinterpret_cast<char*>(identity), 40), expected);
        // The serial is copied as it stands in the IDENTIFY data (pairs not swapped back).
        EXPECT_EQ(std::memcmp(identity + 40, data + 20, 20), 0);
    }
}

TEST_F(SectorIo, IdentityFromTheDescriptorWhenIdentifyFails)
{
    // Drive 2: a disk that answers only the descriptor query.
    emulator_->ModifyScenario([](sim::Scenario& s) {
        sim::HostDrive& d = s.drives[2];
        d.kind = sim::HostDriveKind::PlainDisk;
        d.sectors = 1 << 20;
        d.identifySupported = false;
        // The expected model joins the first two texts with a space; the serial comes from the
        // last one, and "1.0" appears in neither check.
        d.descriptor = {"USBKEY", "Flash Stick", "1.0", "FS-998877"};
    });
    auto plain = OpenDrive(kPlain);
    auto stick = OpenDrive(2);
    ASSERT_TRUE(plain && stick);
    uint8_t first[60];
    uint8_t second[60];
    // The second round also asks the plain disk right after the stick, so a result carried over
    // between drives would show in either direction.
    for (int scan = 0; scan < 2; ++scan) {
        SCOPED_TRACE(scan);
        ASSERT_TRUE(IdentifyDrive(plain.get(), first));
        ASSERT_TRUE(IdentifyDrive(stick.get(), second));  // right after another drive's IDENTIFY
        EXPECT_EQ(std::string(reinterpret_cast<char*>(first), 17), "Plain System Disk");
        EXPECT_EQ(std::string(reinterpret_cast<char*>(second)), "USBKEY Flash Stick");
        EXPECT_EQ(std::string(reinterpret_cast<char*>(second + 40), 9), "FS-998877");
        // The serial takes bytes 40 to 48, so byte 49 must be its terminating zero.
        EXPECT_EQ(second[49], 0);
        EXPECT_NE(std::memcmp(first, second, 60), 0);
    }
    // Neither IDENTIFY nor descriptor: no identity.
    sim::DriveFaults faults;
    faults.identifyFails = true;
    // Both queries have to fail, since the descriptor alone was enough above.
    faults.descriptorFails = true;
    emulator_->SetFaults(2, faults);
    EXPECT_FALSE(IdentifyDrive(stick.get(), second));
    EXPECT_FALSE(IdentifyDrive(nullptr, second));
}

TEST_F(SectorIo, SmartCommandParameterBlock)
{
    auto drive = OpenDrive(kPlain);
    uint8_t parameters[32];
    uint32_t returned = 0;
    ASSERT_TRUE(SendSmartCommand(drive.get(), parameters, 0xEC, 1, &returned));
    // 16 bytes of header and status come before the 512 data bytes: 16 + 512 = 528.
    EXPECT_EQ(returned, 528u);
    // The block starts with the size of the data buffer, low byte first. Byte 5 is the sector
    // count, 9 the drive/head register, 10 the command and 12 the drive number.
    EXPECT_EQ(parameters[0] | (parameters[1] << 8), 512);
    EXPECT_EQ(parameters[5], 1);
    EXPECT_EQ(parameters[9], 0xB0);  // 0xA0 with bit 4 for an odd drive number
    EXPECT_EQ(parameters[10], 0xEC);
    EXPECT_EQ(parameters[12], 1);
    ASSERT_TRUE(SendSmartCommand(drive.get(), parameters, 0xEC, 0, &returned));
    EXPECT_EQ(parameters[9], 0xA0);
}

TEST(SwapAtaString, SwapsPairsAndTerminates)
{
    const char src[] = "BADCFE  ";
    char dst[16];
    std::memset(dst, 'x', sizeof(dst));
    // The size counts the terminator: with 7, three pairs are swapped and the seventh byte becomes
    // zero. With 41 below, twenty pairs are swapped and the zero lands at index 40.
    SwapAtaString(src, dst, 7);
    EXPECT_EQ(std::string(dst, 7), std::string("ABCDEF\0", 7));
    EXPECT_EQ(dst[7], 'x');

    char model[64];
    std::memset(model, 'x', sizeof(model));
    SwapAtaString("0123456789012345678901234567890123456789", model, 41);
    EXPECT_EQ(model[40], 0);
    EXPECT_EQ(model[0], '1');
    EXPECT_EQ(model[1], '0');
    EXPECT_EQ(model[41], 'x');

    char untouched[64];
    std::memset(untouched, 'x', sizeof(untouched));
    // A size of 61 is refused as a whole: not even a terminator is written.
    SwapAtaString("0123456789012345678901234567890123456789012345678901234567890", untouched, 61);
    EXPECT_TRUE(std::all_of(untouched, untouched + 64, [](char ch) { return ch == 'x'; }));
}

TEST(SystemDiskSignature, ReadsTheDiskThatHoldsTheRoot)
{
    testsupport::TempFolder folder;
    const std::string image = folder.File("root.img");
    ASSERT_TRUE(testsupport::MakeImage(image, 4096));
    {
        testsupport::FileDrive drive(image);
        const uint8_t signature[4] = {0x78, 0x56, 0x34, 0x12};
        // Byte 440 of the master boot record holds the four-byte disk signature. The bytes come
        // back in disk order, so 0x12345678 gives 0x78 first.
        ASSERT_EQ(drive.WriteAt(440, signature, 4), 4);
    }
    platform::SetSystemDiskPathResolver([image] { return image; });
    uint8_t out[4] = {};
    EXPECT_TRUE(ReadSystemDiskSignature(out));
    EXPECT_EQ(out[0], 0x78);
    EXPECT_EQ(out[3], 0x12);
    platform::SetSystemDiskPathResolver([] { return std::string(); });
    EXPECT_FALSE(ReadSystemDiskSignature(out));
    platform::SetSystemDiskPathResolver([folder = folder.path()] { return folder + "/missing"; });
    EXPECT_FALSE(ReadSystemDiskSignature(out));
    // The resolver outlives the test, so it is taken out again here; the call below then uses the
    // real lookup.
    platform::SetSystemDiskPathResolver(nullptr);
    // The real lookup names a whole disk under /dev, or nothing (a root on a virtual file system).
    const std::string real = platform::SystemDiskPath();
    if (!real.empty()) {
        EXPECT_EQ(real.rfind("/dev/", 0), 0u) << real;
        EXPECT_TRUE(std::filesystem::exists(real)) << real;
    }
}

}  // namespace
