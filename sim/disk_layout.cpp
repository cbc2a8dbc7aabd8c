/*
 * Builds what a host drive shows of itself: its first three sectors, its IDENTIFY block and its
 * device descriptor. WritePartitionLayout composes the sectors in memory and then hands them to
 * the store. The IDENTIFY block and the descriptor both take their texts from HostDriveTexts, so
 * they agree unless the scenario gives the descriptor texts of its own. Both also ask for the
 * drive's size first and give up when it is 0. Nothing is kept between calls; the results depend
 * on the scenario and the arguments.
 */
#include "sim/disk_layout.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "transport/codec.h"
#include "transport/disk_use.h"

namespace sim {
namespace {

using protocol::StoreLe16;
using protocol::StoreLe32;

void StoreLe64(uint8_t* p, uint64_t v)
{
    StoreLe32(p, static_cast<uint32_t>(v));
    StoreLe32(p + 4, static_cast<uint32_t>(v >> 32));
}

// Too large a count stays at the maximum, where a plain cast would wrap: 0x100000001 would become
// 1.
uint32_t Clamp32(uint64_t v) { return v > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(v); }

// An ATA string: characters in pairs, each pair swapped, padded with spaces.
void PutAtaString(uint8_t* field, size_t size, const std::string& text)
{
    // The padded copy gives every pair two characters, so "ABC" in a field of 4 becomes "BA C". An
    // odd size would leave the last byte unwritten.
    std::vector<char> padded(size, ' ');
    std::copy_n(text.begin(), std::min(size, text.size()), padded.begin());
    for (size_t i = 0; i + 1 < size; i += 2) {
        field[i] = static_cast<uint8_t>(padded[i + 1]);
        field[i + 1] = static_cast<uint8_t>(padded[i]);
    }
}

}  // namespace

void WritePartitionLayout(const PartitionLayout& layout, uint64_t sectors, uint32_t diskSignature, SectorStore& store)
{
    uint8_t s[3][512] = {};
    switch (layout.kind) {
    case PartitionKind::Blank:
        break;
    case PartitionKind::Mbr: {
        // The caller passes the drive number, which makes the signatures differ: drive 3 gets
        // 0x51E00003.
        StoreLe32(s[0] + 440, 0x51E00000u | diskSignature);
        uint8_t* entry = s[0] + 446;
        entry[0] = 0x00;
        entry[4] = 0x83;
        StoreLe32(entry + 8, layout.firstLba);
        // The partition takes the rest of the drive: 1000 sectors with a first LBA of 63 give 937.
        // A drive that ends before the start gets 0, as the unsigned subtraction would wrap.
        StoreLe32(entry + 12, sectors > layout.firstLba ? Clamp32(sectors - layout.firstLba) : 0);
        s[0][510] = 0x55;
        s[0][511] = 0xAA;
        break;
    }
    case PartitionKind::Gpt: {
        uint8_t* entry = s[0] + 446;
        entry[4] = 0xEE;
        StoreLe32(entry + 8, 1);
        // The protective entry covers everything after sector 0, as far as 32 bits can tell.
        StoreLe32(entry + 12, sectors > 1 ? Clamp32(sectors - 1) : 0);
        s[0][510] = 0x55;
        s[0][511] = 0xAA;
        std::memcpy(s[1], "EFI PART", 8);
        StoreLe32(s[1] + 8, 0x00010000u);
        StoreLe32(s[1] + 12, 92);
        StoreLe64(s[1] + 24, 1);
        StoreLe64(s[1] + 32, sectors > 0 ? sectors - 1 : 0);
        StoreLe64(s[1] + 40, 34);
        // The last usable sector leaves 33 behind it, 32 for the backup entries and one for the
        // backup header: of 1000 sectors, 966 is the last usable.
        StoreLe64(s[1] + 48, sectors > 34 ? sectors - 34 : 0);
        StoreLe64(s[1] + 72, 2);
        StoreLe32(s[1] + 80, 128);
        StoreLe32(s[1] + 84, 128);
        static const uint8_t kLinuxData[16] = {0xAF, 0x3D, 0xC6, 0x0F, 0x83, 0x84, 0x72, 0x47,
                                               0x8E, 0x79, 0x3D, 0x69, 0xD8, 0x47, 0x7D, 0xE4};
        std::memcpy(s[2], kLinuxData, 16);
        StoreLe32(s[2] + 16, diskSignature);
        StoreLe64(s[2] + 32, layout.firstLba);
        StoreLe64(s[2] + 40, sectors > 34 ? sectors - 34 : 0);
        // The CRCs of the entry array (128 entries of 128 bytes, only the first one used) and of
        // the header, as every partitioning tool writes them.
        std::vector<uint8_t> entries(128 * 128, 0);
        std::memcpy(entries.data(), s[2], 512);
        StoreLe32(s[1] + 88, GptCrc32(entries.data(), entries.size()));
        // This CRC must come last. It covers the first 92 bytes, which include the entry CRC at
        // byte 88, and GPT wants its own field at byte 16 to be zero while it is computed.
        StoreLe32(s[1] + 16, GptCrc32(s[1], 92));
        break;
    }
    case PartitionKind::Apple:
        s[0][0] = 'E';
        s[0][1] = 'R';
        // The block size, big-endian: 0x0200 is 512.
        s[0][2] = 0x02;
        s[0][3] = 0x00;
        // Block count, big-endian.
        for (int i = 0; i < 4; ++i)
            s[0][4 + i] = static_cast<uint8_t>(Clamp32(sectors) >> (24 - 8 * i));
        std::memcpy(s[1], "PM", 2);
        break;
    }
    for (uint64_t lba = 0; lba < 3; ++lba) {
        const bool empty = std::all_of(s[lba], s[lba] + 512, [](uint8_t b) { return b == 0; });
        // Zeros are written only over a sector the store already holds. That wipes what an earlier
        // layout left, without adding blank sectors to the store.
        if (!empty || store.Contains(lba))
            store.Write(lba, s[lba]);
    }
}

DriveTexts HostDriveTexts(const Scenario& scenario, int drive)
{
    DriveTexts texts;
    if (drive < 0 || drive >= kHostDriveSlots)
        return texts;
    const HostDrive& host = scenario.drives[static_cast<size_t>(drive)];
    texts = {host.model, host.serial, host.firmware};
    // Both indexes are checked before they are used; a drive that points nowhere keeps just the
    // scenario's own texts.
    const bool known = host.controller >= 0 && static_cast<size_t>(host.controller) < scenario.controllers.size()
        && host.index >= 0 && host.index < kVolumeSlots;
    if (known && host.kind == HostDriveKind::ControllerVolume) {
        const Controller& controller = scenario.controllers[static_cast<size_t>(host.controller)];
        const Volume& volume = controller.volumes[static_cast<size_t>(host.index)];
        // Each text falls back by itself, so a scenario may set the model and still get the
        // volume's tag as serial.
        if (texts.model.empty())
            texts.model = "KRC5X " + (volume.name.empty() ? std::string("Volume") : volume.name);
        if (texts.serial.empty())
            texts.serial = volume.tag;
        // Cut to the 8 characters that the IDENTIFY firmware field holds.
        if (texts.firmware.empty())
            texts.firmware = controller.firmwareVersion.substr(0, 8);
    } else if (known && host.kind == HostDriveKind::ControllerDisk) {
        const Disk& disk = scenario.controllers[static_cast<size_t>(host.controller)]
                               .ports[static_cast<size_t>(host.index)]
                               .disk;
        if (texts.model.empty())
            texts.model = disk.model;
        if (texts.serial.empty())
            texts.serial = disk.serial;
        if (texts.firmware.empty())
            texts.firmware = disk.firmware;
    }
    return texts;
}

bool BuildIdentifyData(const Scenario& scenario, int drive, uint8_t data[512])
{
    const uint64_t sectors = HostDriveSectors(scenario, drive);
    if (sectors == 0 || !scenario.drives[static_cast<size_t>(drive)].identifySupported)
        return false;
    const DriveTexts texts = HostDriveTexts(scenario, drive);
    std::memset(data, 0, 512);
    StoreLe16(data + 0, 0x0040);
    PutAtaString(data + 20, 20, texts.serial);
    PutAtaString(data + 46, 8, texts.firmware);
    PutAtaString(data + 54, 40, texts.model);
    StoreLe16(data + 98, 0x0200);                          // word 49: LBA supported
    // The 28-bit count stops at 0x0FFFFFFF; larger drives show their full size in words 100-103
    // below.
    StoreLe32(data + 120, Clamp32(std::min<uint64_t>(sectors, 0x0FFFFFFF)));  // words 60-61
    StoreLe16(data + 166, 0x0400);                         // word 83: 48-bit addresses
    StoreLe64(data + 200, sectors);                        // words 100-103
    data[510] = 0xA5;
    uint8_t sum = 0;
    for (int i = 0; i < 511; ++i)
        sum = static_cast<uint8_t>(sum + data[i]);
    // Makes all 512 bytes add up to 0 modulo 256: a sum of 0xF3 gives 0x0D. It has to follow every
    // other write to the block, the 0xA5 mark included.
    data[511] = static_cast<uint8_t>(0u - sum);
    return true;
}

bool BuildDescriptor(const Scenario& scenario, int drive, platform::StorageDescriptor& out)
{
    if (HostDriveSectors(scenario, drive) == 0)
        return false;
    const HostDrive& host = scenario.drives[static_cast<size_t>(drive)];
    const DriveTexts texts = HostDriveTexts(scenario, drive);
    // The scenario's descriptor is the base, and only its empty texts are filled in below.
    out = host.descriptor;
    if (out.vendor.empty())
        out.vendor = host.kind == HostDriveKind::PlainDisk ? "ATA" : "KRC5X";
    if (out.product.empty())
        out.product = texts.model;
    if (out.revision.empty())
        out.revision = texts.firmware;
    if (out.serial.empty())
        out.serial = texts.serial;
    return true;
}

}  // namespace sim
