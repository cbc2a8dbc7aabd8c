/*
 * Turns the raw answers of a controller into record structures and answers questions about filled
 * records. The reads that open a controller themselves do so through ControllerHandle, collect the
 * answers in local buffers and only then decode them with the Fill functions, so a failed exchange
 * leaves the caller's record untouched. The checked writes go through ops::ThroughBoardDrives
 * instead, which hands the board that passed the check to a callback that sends through the same
 * drive. The command tag, recorded ids and paths, baselines and last rebuild percentage are shared
 * through g_transport. The list functions work on a record already read and exchange nothing.
 */
#include "transport/controller_info.h"

#include <cstring>

#include "transport/codec.h"
#include "transport/commands.h"
#include "transport/controller_access.h"
#include "transport/module_state.h"
#include "transport/operation_access.h"
#include "transport/port_relations.h"
#include "transport/properties.h"
#include "transport/sector_io.h"

using protocol::LoadLe16;
using protocol::LoadLe32;

namespace {

// Copies `count` bytes and ends the field with a zero (fields are count + 1 bytes long).
void CopyText(char* dst, const uint8_t* src, size_t count)
{
    std::memcpy(dst, src, count);
    dst[count] = 0;
}

// textLength leaves out the closing zero, so the destination field is one byte longer. ATA strings
// hold the two characters of each 16-bit word in reverse order, so "AB12" arrives as "BA21".
void Swapped(char* dst, const uint8_t* src, int textLength)
{
    SwapAtaString(reinterpret_cast<const char*>(src), dst, textLength + 1);
}

}  // namespace

uint8_t RebuildPriorityFromWord(uint16_t word)
{
    // Level n sits at bit 15 - n, so 0x2000 (bit 13) gives 2. The search runs from level 1 up and
    // stops at the first hit: 0x4400, with bits 14 and 10 set, gives 1.
    for (uint8_t level = 1; level <= 5; ++level) {
        if ((word & (1u << (15 - level))) != 0)
            return level;
    }
    return 0;
}

void FillDiskFromPortTable(const uint8_t pt[kPortTableEntryBytes], DISK_INFO* disk)
{
    Swapped(disk->model, pt + 0, 40);
    Swapped(disk->serial, pt + 40, 20);
    disk->portFlag76 = pt[76] & 0x01;
    disk->hostPort = pt[73];
    disk->capacity = LoadLe32(pt + 60);
    disk->portWord78 = LoadLe16(pt + 78);
    disk->portState = pt[72];
    disk->portByte74 = pt[74];
    disk->slotAKind = pt[65];
    disk->slotAVolume = pt[66];
    disk->slotAMember = pt[67];
    disk->slotBKind = pt[69];
    disk->slotBVolume = pt[70];
    disk->slotBMember = pt[71];
    // The low six bits come from byte 75, and byte 77 sits above them in bits 6 to 13: 0xC1 and
    // 0x02 give 0x01 | 0x80 = 0x81. The top two bits of byte 75 are dropped.
    disk->errorBits = static_cast<uint16_t>((pt[75] & 0x3F) | (pt[77] << 6));
}

// The fields of slot B lie 128 bytes after those of slot A (name 132 and 260, start 204 and 332,
// flag byte 198 and 326), so an offset changed for one slot has to change for the other.
void FillDiskFromPortDetail(const uint8_t pd[kPortDetailBytes], DISK_INFO* disk)
{
    Swapped(disk->firmware, pd + 68, 8);
    CopyText(disk->slotAName, pd + 132, 40);
    CopyText(disk->slotATag, pd + 172, 20);
    CopyText(disk->slotBName, pd + 260, 40);
    CopyText(disk->slotBTag, pd + 300, 20);
    disk->slotAStart = LoadLe32(pd + 204);
    disk->slotASize = LoadLe32(pd + 208);
    disk->slotBStart = LoadLe32(pd + 332);
    disk->slotBSize = LoadLe32(pd + 336);
    disk->slotAFlag = pd[198] & 0x01;
    disk->slotBFlag = pd[326] & 0x01;
}

void FillVolumeFromDetail(const uint8_t vd[kVolumeDetailBytes], RAID_PORT* volume)
{
    std::memset(volume, 0, sizeof(*volume));
    Swapped(volume->name, vd + 4, 40);
    Swapped(volume->tag, vd + 44, 20);
    const uint16_t flags = LoadLe16(vd + 90);
    volume->volumeFlag0 = flags & 0x01;
    volume->hostPort = vd[1];
    volume->capacity = LoadLe32(vd + 64);
    volume->volumeWord2 = LoadLe16(vd + 2);
    volume->inUse = vd[68];
    volume->state = vd[70];
    // A rebuilding volume is reported as kVolumeBackup only when bits 7 and 5 of the flags are
    // both set: 0xA1 changes the state, 0x81 does not.
    if (volume->state == kVolumeRebuilding && (flags & 0xA0) == 0xA0)
        volume->state = kVolumeBackup;
    volume->level = vd[84];
    std::memcpy(volume->password, vd + 124, 8);
    volume->volumeByte92 = vd[92];
    volume->rebuildMember = vd[93];
    volume->rebuiltAmount = LoadLe32(vd + 96);
    volume->rebuildPriority = RebuildPriorityFromWord(LoadLe16(vd + 100));
    volume->standbyTimer = LoadLe16(vd + 102);
    volume->memberCount = vd[85];
    for (int j = 0; j < 5; ++j) {
        const uint8_t* m = vd + 164 + 32 * j;
        VOLUME_MEMBER& member = volume->members[j];
        member.present = m[0];
        member.memberByte1 = m[4];
        member.memberKind = m[6];
        member.port = m[7];
        member.start = LoadLe32(m + 8);
        member.size = LoadLe32(m + 12);
    }
}

// Only the serial number comes from the board; id and path are what the module recorded for it.
// The index is used as it comes, so the caller has to validate it first.
void RecordIdentityFromStatus(int controller, const uint8_t status[kStatusBlockBytes], KRC5X_CONTROLLER_INFO* record)
{
    const KRC5X_CONTROLLER_INFO& current = g_transport.currentControllers[controller];
    record->controllerId = current.controllerId;
    std::memcpy(record->devicePath, current.devicePath, sizeof(record->devicePath));
    record->marker = kControllerMarker;
    record->serialNumber = LoadLe32(status + kStatusSerialOffset);
}

void WipeRecord(KRC5X_CONTROLLER_INFO* record)
{
    volatile uint8_t* p = reinterpret_cast<volatile uint8_t*>(record);
    for (size_t i = 0; i < sizeof(*record); ++i)
        p[i] = 0;
}

// Fills the record as the answers arrive, so after a false result it can be partly new. Identity
// fields, port details and properties are not touched here.
bool ReadTellingThrough(platform::Drive* drive, uint32_t lba, KRC5X_CONTROLLER_INFO* record)
{
    uint8_t table[kPortTableBytes];
    if (record == nullptr || drive == nullptr || !ReadPortTable(drive, lba, g_transport.commandTag, table))
        return false;
    for (int p = 0; p < kControllerPorts; ++p)
        FillDiskFromPortTable(table + kPortTableEntryBytes * p, &record->disks[p]);
    // The volumes tell twins apart whose disks report no serial number.
    uint8_t detail[kVolumeDetailBytes];
    // A flag rather than a return inside the loop, so the wipe below also runs after a failed
    // read.
    bool read = true;
    for (uint8_t v = 0; v < kControllerVolumes && read; ++v) {
        read = ReadVolumeDetail(drive, lba, v, g_transport.commandTag, detail);
        if (read)
            FillVolumeFromDetail(detail, &record->volumes[v]);
    }
    // The details hold the volumes' password fields.
    volatile uint8_t* wipe = detail;
    for (size_t i = 0; i < sizeof(detail); ++i)
        wipe[i] = 0;
    return read;
}

namespace ops {

SendResult SendToCheckedBoard(int controller, const RecordCheck& check, const std::function<bool(const CheckedBoard&)>& send)
{
    if (!check || !send || !IsControllerIndex(controller))
        return SendResult::Refused;
    return ThroughBoardDrives(controller, check, BoardRead::Telling, [&send](const CheckedBoard& board) {
        return send(board) ? SendResult::Sent : SendResult::Failed;
    });
}

}  // namespace ops

bool CheckVolumeRecord(int controller, uint8_t volume, const RecordCheck& check)
{
    // With default settings neither flag is set, so the callback sends nothing and gives Failed
    // once the check has passed. Anything but Refused therefore means that the record was read and
    // accepted.
    return SetCheckedVolumeSettings(controller, volume, check, VolumeSettings{}).sent != ops::SendResult::Refused;
}

VolumeSettingsOutcome SetCheckedVolumeSettings(int controller, uint8_t volume, const RecordCheck& check,
                                               const VolumeSettings& settings)
{
    VolumeSettingsOutcome outcome;
    if (!check || volume >= kControllerVolumes || !IsControllerIndex(controller))
        return outcome;
    // Through any drive the board answers on, each checked first; the settings go through the
    // handle the check read, so a drive number that moved on since cannot send them elsewhere.
    outcome.sent =
        ops::ThroughBoardDrives(controller, check, ops::BoardRead::Telling, [&](const ops::CheckedBoard& board) {
            if (settings.setStandby)
                outcome.standbySent = SetStandbyTimerThrough(board.drive(), board.lba(), volume, settings.standbyTimer);
            if (settings.setPriority)
                outcome.prioritySent =
                    SetRebuildPriorityThrough(board.drive(), board.lba(), volume, settings.rebuildPriority);
            return outcome.standbySent || outcome.prioritySent ? ops::SendResult::Sent : ops::SendResult::Failed;
        });
    return outcome;
}

bool ReadControllerInfo(int controller, KRC5X_CONTROLLER_INFO* out, CONTROLLER_PROPERTIES* properties)
{
    if (out == nullptr || !IsControllerIndex(controller))
        return false;
    ControllerHandle handle(controller);
    if (!handle.Valid())
        return false;
    return ReadControllerInfoThrough(controller, handle.Get(), handle.Lba(), out, properties);
}

bool ReadControllerInfoThrough(int controller, platform::Drive* drive, uint32_t lba, KRC5X_CONTROLLER_INFO* out,
                               CONTROLLER_PROPERTIES* properties)
{
    if (out == nullptr || drive == nullptr || !IsControllerIndex(controller))
        return false;
    KRC5X_CONTROLLER_INFO scratch;
    std::memset(&scratch, 0, sizeof(scratch));
    uint8_t table[kPortTableBytes];
    uint8_t status[kStatusBlockBytes];
    uint8_t volumes[kControllerVolumes][kVolumeDetailBytes];
    uint8_t details[kControllerPorts][kPortDetailBytes];
    // Twelve exchanges in all: port table, status, five volume details, five port details. The
    // first that fails ends the read before out or properties is written.
    if (!ReadPortTable(drive, lba, g_transport.commandTag, table))
        return false;
    if (!ReadControllerStatus(drive, lba, g_transport.commandTag, status))
        return false;
    // Taken straight after the status read, so that it belongs to that answer whatever the detail
    // reads leave in the module state.
    const uint32_t answerByte = g_transport.lastAnswerByte;
    for (uint8_t v = 0; v < kControllerVolumes; ++v) {
        if (!ReadVolumeDetail(drive, lba, v, g_transport.commandTag, volumes[v]))
            return false;
    }
    for (uint8_t p = 0; p < kControllerPorts; ++p) {
        if (!ReadPortDetail(drive, lba, p, g_transport.commandTag, details[p]))
            return false;
    }

    for (int p = 0; p < kControllerPorts; ++p) {
        FillDiskFromPortTable(table + kPortTableEntryBytes * p, &scratch.disks[p]);
        FillDiskFromPortDetail(details[p], &scratch.disks[p]);
    }
    for (int v = 0; v < kControllerVolumes; ++v) {
        FillVolumeFromDetail(volumes[v], &scratch.volumes[v]);
        // scanCounter stays 0 until the first scan ends, so the baselines hold what was read up to
        // then and later reads leave them alone.
        if (g_transport.scanCounter == 0) {
            g_transport.rebuildPriorityBaseline[v] = scratch.volumes[v].rebuildPriority;
            g_transport.standbyBaseline[v] = scratch.volumes[v].standbyTimer;
        }
    }
    // out may be the module's own entry in currentControllers, as it is during a scan. The id and
    // path are taken from that entry into scratch here, before the copy below overwrites it.
    RecordIdentityFromStatus(controller, status, &scratch);
    // The status block carries the password bytes inverted: 0xCE there becomes 0x31 here.
    for (int i = 0; i < 8; ++i)
        scratch.password[i] = static_cast<uint8_t>(~status[kStatusPasswordOffset + i]);
    std::memcpy(out, &scratch, sizeof(scratch));
    if (properties != nullptr)
        PropertiesFromStatus(status, answerByte, properties);
    return true;
}

bool ReadPortInfo(int controller, uint8_t port, DISK_INFO* out)
{
    if (out == nullptr || port >= kControllerPorts || !IsControllerIndex(controller))
        return false;
    ControllerHandle handle(controller);
    if (!handle.Valid())
        return false;
    uint8_t table[kPortTableBytes];
    uint8_t detail[kPortDetailBytes];
    if (!ReadPortTable(handle.Get(), handle.Lba(), g_transport.commandTag, table))
        return false;
    if (!ReadPortDetail(handle.Get(), handle.Lba(), port, g_transport.commandTag, detail))
        return false;
    handle.Close();
    out->slotAFlag = 0;
    out->slotBFlag = 0;
    out->errorBits = 0;
    FillDiskFromPortTable(table + kPortTableEntryBytes * port, out);
    FillDiskFromPortDetail(detail, out);
    return true;
}

bool ReadVolumeInfo(int controller, uint8_t volume, RAID_PORT* out)
{
    if (out == nullptr || volume >= kControllerVolumes || !IsControllerIndex(controller))
        return false;
    ControllerHandle handle(controller);
    if (!handle.Valid())
        return false;
    uint8_t detail[kVolumeDetailBytes];
    if (!ReadVolumeDetail(handle.Get(), handle.Lba(), volume, g_transport.commandTag, detail))
        return false;
    handle.Close();
    FillVolumeFromDetail(detail, out);
    return true;
}

int GetRebuildPercent(int controller, uint8_t volume)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        RAID_PORT scratch;
        if (!ReadVolumeInfo(controller, volume, &scratch))
            continue;
        uint32_t base = scratch.capacity;
        // A level 1 volume with four members is measured against half its capacity: with capacity
        // 1000 and 250 rebuilt the base is 500 and the result 50; with two members it would be 25.
        if (scratch.level == 1 && scratch.memberCount == 4)
            base >>= 1;
        int result = 0;
        // The signed test keeps a zero base out of the division; a base of 0x80000000 or more also
        // gives 0.
        if (static_cast<int32_t>(base) > 0)
            result = static_cast<int>(static_cast<uint32_t>(scratch.rebuiltAmount * 100u) / base);
        // One value serves all controllers and volumes, so what a failed read returns is the
        // percentage of the volume last read with success, whichever it was.
        g_transport.lastRebuildPercent = result;
        return result;
    }
    return g_transport.lastRebuildPercent;
}

int ListActivePorts(const KRC5X_CONTROLLER_INFO* info, uint8_t* outPorts)
{
    if (info == nullptr)
        return 0;
    int n = 0;
    for (uint8_t p = 0; p < kControllerPorts; ++p) {
        const uint8_t state = info->disks[p].portState;
        if (state == kPortStateFree || state == kPortStateInVolume || state == kPortStateActive) {
            if (outPorts != nullptr)
                outPorts[n] = p;
            ++n;
        }
    }
    return n;
}

int ListVolumes(const KRC5X_CONTROLLER_INFO* info, uint8_t* outSlots)
{
    if (info == nullptr)
        return 0;
    int n = 0;
    for (uint8_t v = 0; v < kControllerVolumes; ++v) {
        if (info->volumes[v].inUse == kVolumeInUse) {
            if (outSlots != nullptr)
                outSlots[n] = v;
            ++n;
        }
    }
    return n;
}

int ListFreePorts(const KRC5X_CONTROLLER_INFO* info, uint32_t capabilityFlags, FREE_PORT_LIST* out)
{
    if (info == nullptr)
        return 0;
    int n = 0;
    for (uint8_t j = 0; j < kControllerPorts; ++j) {
        const DISK_INFO& disk = info->disks[j];
        if (disk.portState != kPortStateFree && disk.portState != kPortStateInVolume)
            continue;
        // A disk whose first slot stands by as a spare is not offered; one whose second slot is a
        // spare still offers the space in front of that slot.
        if (disk.portState == kPortStateInVolume && disk.slotAKind == kSlotKindSpare)
            continue;
        if (disk.portState == kPortStateInVolume
            && (disk.slotAKind == kSlotKindExcluded || disk.slotBKind == kSlotKindExcluded))
            continue;
        uint8_t slotBits = 0;
        const uint32_t free = GetPortFreeCapacity(info, j, &slotBits, nullptr, nullptr, nullptr, nullptr);
        // 32 itself is refused as well; 33 is the smallest amount offered.
        if (free <= 32)
            continue;
        // With kCapTwoVolumesPerDisk a disk drops out only when both slot bits are set; without it
        // one bit is enough. slotBits 0x01 is thus offered in the first case and skipped in the
        // second.
        if ((capabilityFlags & kCapTwoVolumesPerDisk) != 0 ? slotBits == 0x03 : slotBits != 0)
            continue;
        if (out != nullptr) {
            out->ports[n] = j;
            out->slotFlags[n] = slotBits;
            out->freeCapacity[n] = free;
        }
        ++n;
    }
    return n;
}
