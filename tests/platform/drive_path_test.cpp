/*
 * Checks the text form of physical drive paths, both parsing and formatting, and an open with no
 * provider set.
 */
#include "platform/drive.h"

#include <gtest/gtest.h>

#include <string>

TEST(DrivePath, ParsesOnlyTheSixteenRecordedPaths)
{
    struct Case { const char* path; int number; };
    // Only the plain decimals 0 to 15 count: 16, 01, -1 and 1x give -1, and so do a missing
    // number, another kind of path and null.
    const Case cases[] = {
        {"\\\\.\\PhysicalDrive0", 0},   {"\\\\.\\PhysicalDrive9", 9},  {"\\\\.\\PhysicalDrive15", 15},
        {"\\\\.\\PhysicalDrive16", -1}, {"\\\\.\\PhysicalDrive", -1},  {"\\\\.\\PhysicalDrive01", -1},
        {"\\\\.\\PhysicalDrive-1", -1}, {"\\\\.\\PhysicalDrive1x", -1}, {"/dev/sda", -1}, {"", -1},
        {nullptr, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::ParsePhysicalDrivePath(c.path), c.number) << (c.path ? c.path : "(null)");
}

TEST(DrivePath, FormatRoundTripsAndFillsTheField)
{
    char field[128];
    for (int n = 0; n < platform::kMaxPhysicalDrives; ++n) {
        platform::FormatPhysicalDrivePath(n, field);
        EXPECT_EQ(platform::ParsePhysicalDrivePath(field), n);
        // The field starts uninitialised, so the zero in its last byte has to come from the
        // formatter.
        EXPECT_EQ(field[127], 0);
    }
    platform::FormatPhysicalDrivePath(3, field);
    EXPECT_EQ(std::string(field), "\\\\.\\PhysicalDrive3");
}

TEST(DrivePath, OpenWithoutProviderFailsWithReason)
{
    platform::SetDriveProvider(nullptr);
    EXPECT_EQ(platform::OpenPhysicalDrive("\\\\.\\PhysicalDrive0"), nullptr);
    EXPECT_EQ(platform::LastOpenError(), platform::OpenError::NoSuchDrive);
}
