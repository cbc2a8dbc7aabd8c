#include "transport/operation_access.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "transport/commands.h"
#include "transport/exchange.h"
#include "transport/internal/raw_exchange.h"
#include "transport/module_state.h"
#include "transport/properties.h"
#include "transport/sector_io.h"

namespace ops {

AccessResult OpenController(int controller, ControllerAccess& access)
{
    access = ControllerAccess{};
    const AccessResult result = OpenControllerDrive(controller, access.handle, access.lba);
    if (result == AccessResult::Opened) {
        g_transport.mailboxOffset = MailboxByteOffset(access.lba);
        access.keeper = std::make_unique<MailboxKeeper>(access.handle);
        std::memcpy(access.path, g_transport.mailboxTable.entries[controller].devicePath, sizeof(access.path) - 1);
    }
    return result;
}

void CloseController(ControllerAccess& access)
{
    access.keeper.reset();
    if (access.handle != nullptr)
        platform::CloseDrive(access.handle);
    access = ControllerAccess{};
}

CheckedBoard::~CheckedBoard() { WipeRecord(&record_); }

namespace {

// The status block through (1,1); when the plain exchange fails, the mailbox sector is found
// again (and recorded when it moved) and the exchange is repeated after the knock sequence.
bool ReadStatusRecovering(int controller, ControllerAccess& access, uint8_t status[kStatusBlockBytes])
{
    if (ReadControllerStatus(access.handle, access.lba, g_transport.commandTag, status))
        return true;
    alignas(4) uint8_t answer[512] = {};
    const uint8_t command[2] = {1, 1};
    KnockedExchangeResult knocked;
    const bool ok = KnockedExchange(
        access.handle,
        [&answer, &command](platform::Drive* handle, int64_t byteOffset) {
            return ExchangeCommand(handle, byteOffset, g_transport.commandTag, command, sizeof(command), answer,
                                   sizeof(answer));
        },
        &knocked);
    if (knocked.mailboxLba > 0 && static_cast<uint32_t>(knocked.mailboxLba) != access.lba) {
        g_transport.mailboxTable.entries[controller].mailboxLba = static_cast<uint32_t>(knocked.mailboxLba);
        access.lba = static_cast<uint32_t>(knocked.mailboxLba);
    }
    if (!ok)
        return false;
    std::memcpy(status, answer, kStatusBlockBytes);
    return true;
}

// The identity of a record from `status` read through `drive`, its disks and volumes, and the
// properties of that status; the module's last answer byte is `answerByte` again afterwards.
bool TellingFromStatus(int controller, platform::Drive* drive, uint32_t lba, const uint8_t* status,
                       uint32_t answerByte, KRC5X_CONTROLLER_INFO& record, CONTROLLER_PROPERTIES& properties)
{
    const bool read = ReadTellingThrough(drive, lba, &record);
    g_transport.lastAnswerByte = answerByte;
    if (!read)
        return false;
    RecordIdentityFromStatus(controller, status, &record);
    PropertiesFromStatus(status, answerByte, &properties);
    return true;
}

// The drives the last ThroughBoardDrives of each controller read its record through.
struct ReadDrives {
    BOARD_DRIVE drives[2 * platform::kMaxPhysicalDrives + 1] = {};
    int count = 0;
};
ReadDrives g_readDrives[kMaxControllers];

void NoteReadDrive(int controller, const char path[128], uint32_t lba)
{
    if (!IsControllerIndex(controller))
        return;
    ReadDrives& read = g_readDrives[controller];
    if (read.count >= static_cast<int>(sizeof(read.drives) / sizeof(read.drives[0])))
        return;
    std::memcpy(read.drives[read.count].devicePath, path, sizeof(read.drives[read.count].devicePath));
    read.drives[read.count++].mailboxLba = lba;
}

// Records `drive` (its path and mailbox sector) as the drive board `controller` is reached through.
void RecordBoardDrive(int controller, const char path[128], uint32_t lba)
{
    MAILBOX_ENTRY& entry = g_transport.mailboxTable.entries[controller];
    std::memcpy(entry.devicePath, path, sizeof(entry.devicePath));
    entry.mailboxLba = lba;
    std::memcpy(g_transport.currentControllers[controller].devicePath, path,
                sizeof(g_transport.currentControllers[controller].devicePath));
}

}  // namespace

std::unique_ptr<CheckedBoard> CheckBoardThrough(int controller, ControllerAccess& access, BoardRead read,
                                                const RecordCheck& check)
{
    if (!check || access.handle == nullptr || !IsControllerIndex(controller))
        return nullptr;
    std::unique_ptr<CheckedBoard> board(new CheckedBoard());
    NoteReadDrive(controller, access.path, access.lba);
    bool haveRecord = false;
    if (read == BoardRead::Whole) {
        haveRecord = ReadControllerInfoThrough(controller, access.handle, access.lba, &board->record_,
                                               &board->properties_);
    } else {
        const bool status = read == BoardRead::TellingRecover
                                ? ReadStatusRecovering(controller, access, board->status_)
                                : ReadControllerStatus(access.handle, access.lba, g_transport.commandTag,
                                                       board->status_);
        haveRecord = status && TellingFromStatus(controller, access.handle, access.lba, board->status_,
                                                 g_transport.lastAnswerByte, board->record_, board->properties_);
    }
    if (!haveRecord)
        return nullptr;
    // The record names the drive it was read through.
    std::memcpy(board->record_.devicePath, access.path, sizeof(board->record_.devicePath));
    g_transport.mailboxOffset = MailboxByteOffset(access.lba);
    if (!check(board->record_, board->properties_))
        return nullptr;
    board->drive_ = access.handle;
    board->lba_ = access.lba;
    board->keeper_ = access.keeper.get();
    return board;
}

std::unique_ptr<CheckedBoard> CheckStatusThrough(int controller, platform::Drive* drive, uint32_t lba,
                                                 const uint8_t* status, uint32_t answerByte, const RecordCheck& check)
{
    if (!check || drive == nullptr || status == nullptr || !IsControllerIndex(controller))
        return nullptr;
    std::unique_ptr<CheckedBoard> board(new CheckedBoard());
    std::memcpy(board->status_, status, kStatusBlockBytes);
    if (!TellingFromStatus(controller, drive, lba, status, answerByte, board->record_, board->properties_) ||
        !check(board->record_, board->properties_))
        return nullptr;
    board->drive_ = drive;
    board->lba_ = lba;
    board->keeper_ = MailboxKeeper::For(drive);
    return board;
}

bool RecordAnsweredDrive(int controller, const char path[128])
{
    if (!IsControllerIndex(controller) || path == nullptr || path[0] == 0)
        return false;
    const MAILBOX_ENTRY& entry = g_transport.mailboxTable.entries[controller];
    if (std::strncmp(entry.devicePath, path, sizeof(entry.devicePath)) == 0)
        return true;
    const ReadDrives& read = g_readDrives[controller];
    for (int d = 0; d < read.count; ++d) {
        if (std::strncmp(read.drives[d].devicePath, path, sizeof(read.drives[d].devicePath)) == 0) {
            RecordBoardDrive(controller, read.drives[d].devicePath, read.drives[d].mailboxLba);
            return true;
        }
    }
    return false;
}

namespace {

// Opens `drive`, a drive board `controller` may answer on.
bool OpenBoardDrive(const BOARD_DRIVE& drive, ControllerAccess& access)
{
    access = ControllerAccess{};
    char path[sizeof(drive.devicePath) + 1] = {};
    std::memcpy(path, drive.devicePath, sizeof(drive.devicePath));
    if (OpenDriveAt(path, drive.mailboxLba, access.handle, access.lba) != AccessResult::Opened)
        return false;
    g_transport.mailboxOffset = MailboxByteOffset(access.lba);
    access.keeper = std::make_unique<MailboxKeeper>(access.handle);
    std::memcpy(access.path, drive.devicePath, sizeof(access.path) - 1);
    return true;
}

// Whether `identity` (IDENTIFY's model and serial) names one disk: a disk without a serial
// number cannot be told from another of its model.
bool NamesOneDisk(const uint8_t identity[60])
{
    const uint8_t* serial = identity + 40;
    return std::any_of(serial, serial + 20, [](uint8_t b) { return b != 0 && b != ' '; });
}

// The identity the last cycle found at `path`, or false when none was found there.
bool KnownIdentityAt(const char path[128], uint8_t identity[60])
{
    for (const DRIVE_ENTRY& known : g_transport.knownDrives) {
        if (known.present != 1 || std::memcmp(known.devicePath, path, sizeof(known.devicePath)) != 0)
            continue;
        if (!NamesOneDisk(known.identity))
            return false;
        std::memcpy(identity, known.identity, 60);
        return true;
    }
    return false;
}

// A drive as it answers now: its path and what IDENTIFY gives for it.
struct DriveNow {
    char path[128];
    uint8_t identity[60];
};

// Every drive that opens and answers IDENTIFY now, each asked once.
int IdentifyDrivesNow(DriveNow now[platform::kMaxPhysicalDrives])
{
    int count = 0;
    for (int d = 0; d < platform::kMaxPhysicalDrives; ++d) {
        DriveByNumber drive(d);
        if (drive.Get() == nullptr || !IdentifyDrive(drive.Get(), now[count].identity))
            continue;
        std::memcpy(now[count].path, drive.Path(), sizeof(now[count].path));
        ++count;
    }
    return count;
}

// The drives of `now` that lead to the disk the board answered on at `drive` (the same model and
// serial as the last cycle found there), other than `drive`'s own: where that disk went when
// other disks came or went. Each gets the board's mailbox sector on that disk.
int MovedDrives(const BOARD_DRIVE& drive, const DriveNow* now, int nowCount,
                BOARD_DRIVE moved[platform::kMaxPhysicalDrives])
{
    uint8_t identity[60] = {};
    if (!KnownIdentityAt(drive.devicePath, identity))
        return 0;
    int count = 0;
    for (int d = 0; d < nowCount; ++d) {
        if (std::memcmp(now[d].path, drive.devicePath, sizeof(drive.devicePath)) == 0
            || std::memcmp(now[d].identity, identity, sizeof(identity)) != 0)
            continue;
        BOARD_DRIVE& there = moved[count++];
        std::memcpy(there.devicePath, now[d].path, sizeof(there.devicePath));
        there.mailboxLba = drive.mailboxLba;
    }
    return count;
}

}  // namespace

SendResult ThroughBoardDrives(int controller, const RecordCheck& check, BoardRead read,
                              const std::function<SendResult(const CheckedBoard& board)>& send)
{
    if (!IsControllerIndex(controller) || !check || !send)
        return SendResult::Refused;
    g_readDrives[controller] = ReadDrives{};
    MAILBOX_ENTRY& entry = g_transport.mailboxTable.entries[controller];
    const MAILBOX_ENTRY recorded = entry;
    // Through one opened drive: its record read and checked before anything is written through
    // it; the board's drive from then on.
    std::optional<SendResult> result;
    auto through = [&](ControllerAccess& access) {
        const std::unique_ptr<CheckedBoard> board = CheckBoardThrough(controller, access, read, check);
        if (board == nullptr)
            return false;
        result = send(*board);
        char path[128] = {};
        std::memcpy(path, access.path, sizeof(path) - 1);
        const uint32_t lba = access.lba;
        CloseController(access);
        RecordBoardDrive(controller, path, lba);
        return true;
    };
    {
        ControllerAccess access;
        if (OpenController(controller, access) == AccessResult::Opened && through(access))
            return *result;
        CloseController(access);
    }
    // The other drives the board answered on in the last scan, then the drives its disks were
    // moved to since (an earlier disk came or went, no scan since).
    const int count = std::min<int>(g_transport.boardDriveCount[controller], platform::kMaxPhysicalDrives);
    auto tryDrive = [&](const BOARD_DRIVE& drive) {
        entry = recorded;
        ControllerAccess access;
        if (OpenBoardDrive(drive, access) && through(access))
            return true;
        CloseController(access);
        return false;
    };
    for (int d = 0; d < count; ++d) {
        const BOARD_DRIVE drive = g_transport.boardDrives[controller][d];
        if (std::memcmp(drive.devicePath, recorded.devicePath, sizeof(drive.devicePath)) == 0)
            continue;
        if (tryDrive(drive))
            return *result;
    }
    BOARD_DRIVE answered[platform::kMaxPhysicalDrives + 1] = {};
    int answeredCount = 0;
    std::memcpy(answered[answeredCount].devicePath, recorded.devicePath, sizeof(recorded.devicePath));
    answered[answeredCount++].mailboxLba = recorded.mailboxLba;
    for (int d = 0; d < count; ++d) {
        const BOARD_DRIVE& drive = g_transport.boardDrives[controller][d];
        if (std::memcmp(drive.devicePath, recorded.devicePath, sizeof(drive.devicePath)) != 0)
            answered[answeredCount++] = drive;
    }
    // The drives are asked once, and only when a disk of the board may be looked for.
    DriveNow now[platform::kMaxPhysicalDrives] = {};
    int nowCount = -1;
    for (int a = 0; a < answeredCount; ++a) {
        uint8_t known[60];
        if (!KnownIdentityAt(answered[a].devicePath, known))
            continue;
        if (nowCount < 0)
            nowCount = IdentifyDrivesNow(now);
        BOARD_DRIVE moved[platform::kMaxPhysicalDrives] = {};
        const int movedCount = MovedDrives(answered[a], now, nowCount, moved);
        for (int m = 0; m < movedCount; ++m)
            if (tryDrive(moved[m]))
                return *result;
    }
    entry = recorded;
    return SendResult::Refused;
}

}  // namespace ops
