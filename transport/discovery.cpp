/*
 * Finds the controllers behind the physical drives, gives them ids and keeps the tables in
 * g_transport that describe them. A full scan in EnumerateControllers resets the ids, assigns new
 * ones, reads the boards' records, adds back boards behind drives left alone and restores the
 * previous order; the sequence matters, because each step works on what the one before left.
 * DetectConfigurationChange watches the drives and raises changedFlag, which makes the next
 * EnumerateControllers a full scan. The current, stored, mailbox and drive tables share one index
 * per controller and have to change together. ReadControllerBootSectors relies on the records of
 * an earlier scan.
 */
#include "transport/discovery.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>

#include "platform/drive.h"
#include "transport/board_identity.h"
#include "transport/codec.h"
#include "transport/commands.h"
#include "transport/controller_access.h"
#include "transport/controller_info.h"
#include "transport/disk_use.h"
#include "transport/exchange.h"
#include "transport/internal/raw_exchange.h"
#include "transport/internal/raw_sector_io.h"
#include "transport/mailbox.h"
#include "transport/mailbox_journal.h"
#include "transport/module_state.h"
#include "transport/request.h"
#include "transport/sector_io.h"
#include "transport/status_poll.h"

namespace {

bool ExchangeStatus(platform::Drive* handle, int64_t offset, uint8_t answer[512])
{
    const uint8_t command[2] = {1, 1};
    return ExchangeCommand(handle, offset, g_transport.commandTag, command, sizeof(command), answer, 512);
}

bool ExchangeSetId(platform::Drive* handle, int64_t offset, uint16_t id)
{
    // The id travels low byte first: 0x0123 is sent as 1, 2, 0x23, 0x01.
    const uint8_t command[4] = {1, 2, static_cast<uint8_t>(id & 0xFF), static_cast<uint8_t>(id >> 8)};
    uint8_t answer[480];
    return ExchangeCommand(handle, offset, g_transport.commandTag, command, sizeof(command), answer, sizeof(answer));
}

bool AcknowledgeAll(platform::Drive* handle, int64_t offset)
{
    uint8_t command[12] = {1, 3};
    std::memset(command + 2, 0xFF, 10);
    uint8_t answer[512];
    return ExchangeCommand(handle, offset, g_transport.commandTag, command, sizeof(command), answer, sizeof(answer));
}

// Ids below 10 mean "none" or are unused: the counter never hands one out and wraps from 0xFFFF
// back to the first assigned id.
uint16_t NextControllerId()
{
    const uint16_t id = g_transport.nextControllerId;
    return id < kFirstControllerId ? kFirstControllerId : id;
}

void AdvanceNextControllerId()
{
    // Steps on from the clamped value: a counter still at 0 hands out 10 and moves to 11, not to
    // 1.
    const uint16_t id = NextControllerId();
    g_transport.nextControllerId = id == 0xFFFF ? kFirstControllerId : static_cast<uint16_t>(id + 1);
}

// Notes that board `index` answered on the drive `path` at mailbox sector `lba`.
void AddBoardDrive(uint32_t index, uint32_t lba, const char path[128])
{
    uint8_t& count = g_transport.boardDriveCount[index];
    if (count >= platform::kMaxPhysicalDrives)
        return;
    BOARD_DRIVE& drive = g_transport.boardDrives[index][count++];
    std::memcpy(drive.devicePath, path, sizeof(drive.devicePath));
    drive.mailboxLba = lba;
}

// The caller makes sure that controllerCount is below kMaxControllers, as both places in
// AssignmentPass do. The count goes up last, so that the tables are all filled at the same index.
void RecordController(uint16_t id, uint32_t lba, const char path[128])
{
    const uint32_t index = g_transport.controllerCount;
    g_transport.boardDriveCount[index] = 0;
    AddBoardDrive(index, lba, path);
    MAILBOX_ENTRY& entry = g_transport.mailboxTable.entries[index];
    entry.mailboxLba = lba;
    entry.position = index;
    std::memcpy(entry.devicePath, path, sizeof(entry.devicePath));
    entry.controllerId = id;
    KRC5X_CONTROLLER_INFO& current = g_transport.currentControllers[index];
    current.controllerId = id;
    current.marker = kControllerMarker;
    std::memcpy(current.devicePath, path, sizeof(current.devicePath));
    ++g_transport.controllerCount;
}

// Puts kResetControllerId on the boards that answer, so that AssignmentPass can tell a board it
// has not met yet from one already numbered through another of its drives. Drives without a board
// simply fail the exchange, which is why the result is dropped.
void ResetPass()
{
    for (int d = 0; d < platform::kMaxPhysicalDrives; ++d) {
        DriveByNumber drive(d);
        if (drive.Get() == nullptr)
            continue;
        (void)KnockedExchange(drive.Get(), [](platform::Drive* handle, int64_t offset) {
            uint8_t answer[512];
            if (!ExchangeStatus(handle, offset, answer))
                return false;
            return ExchangeSetId(handle, offset, kResetControllerId);
        });
    }
}

// Asks each drive for its board's id. With two drives on one board and the counter at 10, the
// first drive shows the reset id, gets 10 and makes an entry; the second shows 10, which was seen,
// and is added to that entry. The board is listed once with both drives.
void AssignmentPass(bool firstScan)
{
    uint16_t seen[platform::kMaxPhysicalDrives] = {};
    int seenCount = 0;
    auto wasSeen = [&](uint16_t id) {
        for (int i = 0; i < seenCount; ++i) {
            if (seen[i] == id)
                return true;
        }
        return false;
    };
    auto addSeen = [&](uint16_t id) {
        if (seenCount < platform::kMaxPhysicalDrives)
            seen[seenCount++] = id;
    };

    for (int d = 0; d < platform::kMaxPhysicalDrives; ++d) {
        DriveByNumber drive(d);
        if (drive.Get() == nullptr)
            continue;
        // Only the first scan fills knownDrives, the base that DetectConfigurationChange compares
        // with; afterwards that function keeps it current itself.
        if (firstScan) {
            DRIVE_ENTRY& known = g_transport.knownDrives[d];
            if (IdentifyDrive(drive.Get(), known.identity)) {
                std::memcpy(known.devicePath, drive.Path(), sizeof(known.devicePath));
                known.present = 1;
            } else {
                known.present = 0;
            }
        }
        KnockedExchangeResult knock;
        (void)KnockedExchange(
            drive.Get(),
            [&](platform::Drive* handle, int64_t offset) {
                uint8_t answer[512];
                if (!ExchangeStatus(handle, offset, answer))
                    return false;
                const uint16_t id = protocol::LoadLe16(answer + kStatusIdOffset);
                // Read inside the callback, so it depends on KnockedExchange filling
                // knock.mailboxLba before it makes the call.
                const uint32_t lba = static_cast<uint32_t>(knock.mailboxLba);
                if (id == 0 || id == kResetControllerId) {
                    // A fifth controller is not entered, and so not given an id either.
                    if (g_transport.controllerCount >= static_cast<uint32_t>(kMaxControllers))
                        return true;
                    uint16_t newId;
                    // The remembered id is used once, for the first board that needs an id. Its
                    // flag is cleared before the exchange, so a failed attempt does not offer it
                    // again.
                    if (g_transport.rememberedControllerIdSet != 0) {
                        g_transport.rememberedControllerIdSet = 0;
                        newId = g_transport.rememberedControllerId;
                    } else {
                        newId = NextControllerId();
                    }
                    // Recorded only after this exchange succeeded, so the tables do not name an id
                    // the board never received.
                    if (!ExchangeSetId(handle, offset, newId))
                        return false;
                    addSeen(newId);
                    RecordController(newId, lba, drive.Path());
                    AdvanceNextControllerId();
                    return true;
                }
                if (id < kFirstControllerId)
                    return true;
                // The same board through another drive: its entry moves on to this drive, so the
                // mailbox table ends up with the last one that answered while boardDrives collects
                // them. The id of a board that found the table full matches no entry, and nothing
                // changes.
                if (wasSeen(id)) {
                    for (uint32_t c = 0; c < g_transport.controllerCount; ++c) {
                        MAILBOX_ENTRY& entry = g_transport.mailboxTable.entries[c];
                        if (entry.controllerId != id)
                            continue;
                        entry.mailboxLba = lba;
                        std::memcpy(entry.devicePath, drive.Path(), sizeof(entry.devicePath));
                        std::memcpy(g_transport.currentControllers[c].devicePath, drive.Path(),
                                    sizeof(entry.devicePath));
                        AddBoardDrive(c, lba, drive.Path());
                        break;
                    }
                } else if (g_transport.controllerCount < static_cast<uint32_t>(kMaxControllers)) {
                    RecordController(id, lba, drive.Path());
                }
                addSeen(id);
                return true;
            },
            &knock);
    }
    g_transport.changedFlag = 0;
}

// After a full scan: the controllers found again back in their order of the last scan, the new
// ones after them in the order they were found. Mailbox entries and stored records follow their
// board. Marks in `isNew` the boards not seen before.
void KeepBoardOrder(const KRC5X_CONTROLLER_INFO previousBoards[kMaxControllers], uint32_t previousCount,
                    bool isNew[kMaxControllers])
{
    const int count = static_cast<int>(std::min<uint32_t>(g_transport.controllerCount, kMaxControllers));
    int8_t previous[kMaxControllers];
    PairControllers(previousBoards, static_cast<int>(previousCount), g_transport.currentControllers, count,
                    previous);

    // order[k]: the discovery index of the board that takes slot k.
    int order[kMaxControllers] = {};
    int placed = 0;
    // previous[c] is the slot board c had in the last scan, negative for a new one. With A, B, C
    // before and C, D, A found now it holds 2, negative, 0. The first loop places A then C, the
    // second adds D, so order is 2, 0, 1: C moves up into the slot of the missing B.
    for (int old = 0; old < static_cast<int>(previousCount); ++old) {
        for (int c = 0; c < count; ++c) {
            if (previous[c] == old)
                order[placed++] = c;
        }
    }
    for (int c = 0; c < count; ++c) {
        if (previous[c] < 0)
            order[placed++] = c;
    }

    // Built in separate copies because slots trade places: moving boards within the tables would
    // overwrite one that has yet to be moved. Slots from count on stay zero and clear leftovers.
    KRC5X_CONTROLLER_INFO current[kMaxControllers] = {};
    KRC5X_CONTROLLER_INFO stored[kMaxControllers] = {};
    MAILBOX_TABLE table{};
    auto drives = std::make_unique<TRANSPORT_STATE::BoardDrives[]>(kMaxControllers);
    uint8_t driveCounts[kMaxControllers] = {};
    for (int k = 0; k < count; ++k) {
        const int c = order[k];
        current[k] = g_transport.currentControllers[c];
        std::memcpy(drives[k], g_transport.boardDrives[c], sizeof(drives[k]));
        driveCounts[k] = g_transport.boardDriveCount[c];
        table.entries[k] = g_transport.mailboxTable.entries[c];
        // The position that came with the entry dates from before the sort; it has to name the new
        // slot.
        table.entries[k].position = static_cast<uint32_t>(k);
        isNew[k] = previous[c] < 0;
        // storedControllers is still in the order of the last scan and so is indexed by the old
        // slot, not by c. A new board gets a zeroed stored record.
        if (!isNew[k])
            stored[k] = g_transport.storedControllers[previous[c]];
    }
    std::memcpy(g_transport.currentControllers, current, sizeof(current));
    std::memcpy(g_transport.storedControllers, stored, sizeof(stored));
    g_transport.mailboxTable = table;
    std::memcpy(g_transport.boardDrives, drives.get(), sizeof(g_transport.boardDrives));
    std::memcpy(g_transport.boardDriveCount, driveCounts, sizeof(driveCounts));
}

// The boards of the last scan that this one did not find again while a drive they answered on is
// left alone now (disk_use.h; their other drives, if any, went): they are still there behind it,
// only not reached (a board unplugged takes its disks with it), so they stay listed
// as they were (their record, mailbox entry and drives; KeepBoardOrder gives them their place and
// their stored record back), and what changed on them meanwhile is told once a disk is released.
void KeepBoardsLeftAlone(const KRC5X_CONTROLLER_INFO previousBoards[kMaxControllers], uint32_t previousCount,
                         const MAILBOX_TABLE& previousTable, const TRANSPORT_STATE::BoardDrives previousDrives[],
                         const uint8_t previousDriveCounts[kMaxControllers])
{
    const int count = static_cast<int>(std::min<uint32_t>(g_transport.controllerCount, kMaxControllers));
    int8_t previous[kMaxControllers];
    PairControllers(previousBoards, static_cast<int>(previousCount), g_transport.currentControllers, count, previous);
    for (uint32_t old = 0; old < previousCount && old < static_cast<uint32_t>(kMaxControllers); ++old) {
        if (std::find(previous, previous + count, static_cast<int8_t>(old)) != previous + count)
            continue;  // found again
        const int drives = std::min<int>(previousDriveCounts[old], platform::kMaxPhysicalDrives);
        MAILBOX_ENTRY entry = previousTable.entries[old];
        bool alone = DiskLeftAloneNow(platform::ParsePhysicalDrivePath(entry.devicePath));
        for (int d = 0; d < drives && !alone; ++d) {
            // The entry names the drive left alone, so that the board is known as not reached.
            alone = DiskLeftAloneNow(platform::ParsePhysicalDrivePath(previousDrives[old][d].devicePath));
            if (alone) {
                std::memcpy(entry.devicePath, previousDrives[old][d].devicePath, sizeof(entry.devicePath));
                entry.mailboxLba = previousDrives[old][d].mailboxLba;
            }
        }
        if (!alone || g_transport.controllerCount >= static_cast<uint32_t>(kMaxControllers))
            continue;
        // Added at the end for now. The position in the entry is still the old one until
        // KeepBoardOrder renumbers it.
        const uint32_t index = g_transport.controllerCount++;
        g_transport.currentControllers[index] = previousBoards[old];
        g_transport.mailboxTable.entries[index] = entry;
        std::memcpy(g_transport.boardDrives[index], previousDrives[old], sizeof(g_transport.boardDrives[index]));
        g_transport.boardDriveCount[index] = static_cast<uint8_t>(drives);
    }
}

}  // namespace

// Looks only at the drive in the mailbox entry. That suffices for a board kept by
// KeepBoardsLeftAlone, which puts the drive left alone into the entry.
bool ControllerLeftAlone(int controller, LeftAloneDisk* disk)
{
    const int count = static_cast<int>(std::min<uint32_t>(g_transport.controllerCount, kMaxControllers));
    if (controller < 0 || controller >= count)
        return false;
    const int drive = platform::ParsePhysicalDrivePath(g_transport.mailboxTable.entries[controller].devicePath);
    return drive >= 0 && DiskLeftAloneNow(drive, disk);
}

// Compares at most 20 characters and ignores trailing spaces, so "AB12  " equals "AB12"; leading
// spaces count. Empty or blank serials match nothing, not even each other, so disks that report
// none are never taken for the same.
bool SameSerial(const char* a, const char* b)
{
    auto length = [](const char* text) {
        size_t n = strnlen(text, 20);
        while (n > 0 && text[n - 1] == ' ')
            --n;
        return n;
    };
    const size_t n = length(a);
    return n > 0 && n == length(b) && std::memcmp(a, b, n) == 0;
}

// Returns the number of listed controllers. A call without a reason for a full scan keeps the
// known boards, ids and order and only reads their records again. In both cases the loop at the
// end decides for each board whether its stored record may catch up with the current one.
int EnumerateControllers(KRC5X_CONTROLLER_INFO out[kMaxControllers])
{
    BuildCrcTable();
    const bool firstScan = g_transport.scanCounter == 0;
    if (firstScan) {
        g_transport.mailboxTable = MAILBOX_TABLE{};
        std::memset(g_transport.rebuildPriorityBaseline, 0, sizeof(g_transport.rebuildPriorityBaseline));
        std::memset(g_transport.standbyBaseline, 0, sizeof(g_transport.standbyBaseline));
    }
    bool fullScan = false;
    bool isNew[kMaxControllers] = {};
    // The mailbox sectors a full scan writes over are recorded together, once before its first
    // knock, and their record goes after its last write-back.
    std::optional<MailboxJournalScan> journal;
    if (firstScan || g_transport.changedFlag == 1 || g_transport.forceRescan == 1) {
        fullScan = true;
        // Every disk is asked again, from the journal's look at the scan's disks on.
        ForgetDisksLeftAlone();
        // Set up before ResetPass, the first to knock, and held outside this block so that it
        // lasts until the function returns, past the acknowledge and status exchanges below.
        journal.emplace();
        // The boards as the last scan found them: what they are is what places them again.
        auto previousBoards = std::make_unique<KRC5X_CONTROLLER_INFO[]>(kMaxControllers);
        const uint32_t previousCount = firstScan ? 0 : std::min<uint32_t>(g_transport.controllerCount, kMaxControllers);
        for (uint32_t c = 0; c < previousCount; ++c)
            previousBoards[c] = g_transport.currentControllers[c];
        // Table and drive lists are saved before the clearing below. storedControllers is neither
        // cleared nor saved, as KeepBoardOrder still needs it in the old order.
        const MAILBOX_TABLE previousTable = g_transport.mailboxTable;
        auto previousDrives = std::make_unique<TRANSPORT_STATE::BoardDrives[]>(kMaxControllers);
        std::memcpy(previousDrives.get(), g_transport.boardDrives, sizeof(g_transport.boardDrives));
        uint8_t previousDriveCounts[kMaxControllers];
        std::memcpy(previousDriveCounts, g_transport.boardDriveCount, sizeof(previousDriveCounts));
        std::memset(g_transport.currentControllers, 0, sizeof(g_transport.currentControllers));
        g_transport.controllerCount = 0;
        g_transport.mailboxTable = MAILBOX_TABLE{};
        std::memset(g_transport.boardDriveCount, 0, sizeof(g_transport.boardDriveCount));
        ResetPass();
        AssignmentPass(firstScan);
        // The boards' records say which board is which.
        for (uint32_t c = 0; c < g_transport.controllerCount && c < static_cast<uint32_t>(kMaxControllers); ++c)
            (void)ReadControllerInfo(static_cast<int>(c), &g_transport.currentControllers[c]);
        // Runs after the records are read, since boards are paired by them, and before
        // KeepBoardOrder, which sorts the added boards into their places.
        KeepBoardsLeftAlone(previousBoards.get(), previousCount, previousTable, previousDrives.get(),
                            previousDriveCounts);
        KeepBoardOrder(previousBoards.get(), previousCount, isNew);
    }
    std::memcpy(g_transport.freshDrives, g_transport.knownDrives, sizeof(g_transport.freshDrives));

    const uint32_t count = g_transport.controllerCount;
    for (uint32_t c = 0; c < count && c < static_cast<uint32_t>(kMaxControllers); ++c) {
        KRC5X_CONTROLLER_INFO& current = g_transport.currentControllers[c];
        KRC5X_CONTROLLER_INFO& stored = g_transport.storedControllers[c];
        if (!fullScan)
            (void)ReadControllerInfo(static_cast<int>(c), &current);
        const MAILBOX_ENTRY& entry = g_transport.mailboxTable.entries[c];
        bool pending = false;
        if (firstScan || isNew[c]) {
            // A new board has no past to compare with: its stored record starts as zero and takes
            // over the current one once the acknowledge went through. If the drive does not open
            // or the request fails, it stays zero.
            std::memset(&stored, 0, sizeof(stored));
            DriveByNumber drive(entry.devicePath);
            if (drive.Get() == nullptr)
                continue;
            g_transport.mailboxOffset = MailboxByteOffset(entry.mailboxLba);
            if (!AcknowledgeAll(drive.Get(), g_transport.mailboxOffset))
                continue;
        } else {
            DriveByNumber drive(entry.devicePath);
            if (drive.Get() == nullptr)
                continue;
            uint8_t status[kStatusBlockBytes];
            if (!ReadControllerStatus(drive.Get(), entry.mailboxLba, g_transport.commandTag, status))
                continue;
            // While the board announces a change the stored record keeps its old content, so the
            // difference from the current one can still be told. Otherwise the two are made equal.
            pending = AnnouncesStateChange(status + kStatusEventBytesOffset);
        }
        if (!pending)
            std::memcpy(&stored, &current, sizeof(stored));
        // Id and path follow even while a change is pending, because a full scan may have given
        // the board another id or drive.
        stored.controllerId = current.controllerId;
        std::memcpy(stored.devicePath, current.devicePath, sizeof(stored.devicePath));
    }
    if (out != nullptr)
        std::memcpy(out, g_transport.currentControllers, sizeof(g_transport.currentControllers));
    ++g_transport.scanCounter;
    g_transport.forceRescan = 0;
    return static_cast<int>(count);
}

bool DetectConfigurationChange()
{
    // A forced rescan is turned into changedFlag without looking at the drives, and the next
    // EnumerateControllers then does the full scan.
    if (g_transport.forceRescan == 1) {
        g_transport.changedFlag = 1;
        g_transport.forceRescan = 0;
        return true;
    }
    if (g_transport.scanCounter != 0) {
        // Cleared first, so a drive that does not open counts as absent.
        std::memset(g_transport.freshDrives, 0, sizeof(g_transport.freshDrives));
        for (int d = 0; d < platform::kMaxPhysicalDrives; ++d) {
            DRIVE_ENTRY& fresh = g_transport.freshDrives[d];
            DriveByNumber drive(d);
            if (drive.Get() == nullptr)
                continue;
            if (IdentifyDrive(drive.Get(), fresh.identity)) {
                std::memcpy(fresh.devicePath, drive.Path(), sizeof(fresh.devicePath));
                fresh.present = 1;
            } else {
                std::memset(fresh.identity, 0, sizeof(fresh.identity));
                fresh.present = 0;
            }
        }
        for (int d = 0; d < platform::kMaxPhysicalDrives; ++d) {
            const DRIVE_ENTRY& known = g_transport.knownDrives[d];
            const DRIVE_ENTRY& fresh = g_transport.freshDrives[d];
            if (known.present != 1 && fresh.present != 1)
                continue;
            // The whole identity and path: a disk exchanged for another of the same model (or
            // with a serial that differs only after a zero byte) is a change too.
            if (known.present != fresh.present || std::memcmp(known.identity, fresh.identity, 60) != 0
                || std::memcmp(known.devicePath, fresh.devicePath, 128) != 0) {
                g_transport.changedFlag = 1;
                break;
            }
        }
        // The new state becomes the base even when a change was found. The change is not lost:
        // changedFlag stays 1, and this function keeps returning true, until a full scan clears
        // it.
        std::memcpy(g_transport.knownDrives, g_transport.freshDrives, sizeof(g_transport.knownDrives));
    }
    ++g_transport.scanCounter;
    if (g_transport.changedFlag == 1)
        return true;
    g_transport.changedFlag = 0;
    return false;
}

// Only the value 1 asks for a rescan, since the readers compare with 1. Whichever of
// EnumerateControllers and DetectConfigurationChange runs next takes the flag back.
bool SetForceRescan(uint8_t flag)
{
    g_transport.forceRescan = flag;
    return true;
}

// Works in two steps: first it goes through the drives of the board and keeps sector 0 of those
// whose serial matches a volume or a disk of the record, then it turns these into entries by port.
// It returns the number of entries; the unused ones stay zero, with valid 0.
int ReadControllerBootSectors(int controller, BOOT_SECTOR_ENTRY out[kMaxBootSectorEntries])
{
    if (out != nullptr)
        std::memset(out, 0, sizeof(BOOT_SECTOR_ENTRY) * kMaxBootSectorEntries);
    if (out == nullptr || !IsControllerIndex(controller))
        return 0;
    const KRC5X_CONTROLLER_INFO& info = g_transport.currentControllers[controller];
    const uint16_t target = info.controllerId;

    struct Found {
        bool volume;
        uint8_t index;
        uint8_t sector[512];
    };
    Found found[5];
    int foundCount = 0;
    auto add = [&](bool volume, uint8_t index, const uint8_t* sector) {
        if (foundCount >= 5)
            return;
        found[foundCount].volume = volume;
        found[foundCount].index = index;
        std::memcpy(found[foundCount].sector, sector, 512);
        ++foundCount;
    };

    for (int d = 0; d < platform::kMaxPhysicalDrives; ++d) {
        DriveByNumber drive(d);
        if (drive.Get() == nullptr)
            continue;
        const int32_t lba = FindMailboxSector(drive.Get());
        const int64_t offset = MailboxByteOffset(static_cast<uint32_t>(lba));
        g_transport.mailboxOffset = offset;
        // The exchange keeps the sector's content and writes it back (no knocks).
        uint8_t answer[512];
        const bool answered = ExchangeStatus(drive.Get(), offset, answer);
        // The id the board reports must be the recorded one, so drives of other boards and plain
        // disks are passed over.
        if (!answered || protocol::LoadLe16(answer + kStatusIdOffset) != target)
            continue;
        uint8_t boot[512];
        if (!ReadRawSector(drive.Get(), 0, boot, sizeof(boot)))
            continue;
        uint8_t identity[60];
        if (!IdentifyDrive(drive.Get(), identity))
            continue;
        // IDENTIFY keeps the serial in ATA byte order; the records hold it as text.
        char serial[21];
        SwapAtaString(reinterpret_cast<const char*>(identity + 40), serial, 21);
        for (uint8_t v = 0; v < kControllerVolumes; ++v) {
            // Bit 0 alone decides here, so an in-use byte of 0x03 counts, whereas ListVolumes
            // wants exactly kVolumeInUse. A volume is recognised as the drive whose serial equals
            // its tag.
            if ((info.volumes[v].inUse & 0x01) != 0 && SameSerial(info.volumes[v].tag, serial))
                add(true, v, boot);
        }
        for (uint8_t p = 0; p < kControllerPorts; ++p) {
            if (info.disks[p].portState != kPortStateNone && SameSerial(info.disks[p].serial, serial))
                add(false, p, boot);
        }
    }

    int n = 0;
    for (int i = 0; i < foundCount; ++i) {
        const Found& f = found[i];
        if (f.volume) {
            const RAID_PORT& volume = info.volumes[f.index];
            // A volume's sector is listed once for each present member: members on ports 1 and 3
            // give two entries with the same content. A port can therefore appear more than once
            // when it has parts in two volumes.
            for (int j = 0; j < 5 && n < kMaxBootSectorEntries; ++j) {
                // The port as the controller sent it: only a port the record has is listed.
                if (volume.members[j].present == 0 || volume.members[j].port >= kControllerPorts)
                    continue;
                out[n].port = volume.members[j].port;
                out[n].valid = 1;
                std::memcpy(out[n].sector, f.sector, 512);
                ++n;
            }
        } else if (n < kMaxBootSectorEntries) {
            out[n].port = f.index;
            out[n].valid = 1;
            std::memcpy(out[n].sector, f.sector, 512);
            ++n;
        }
    }
    return n;
}
