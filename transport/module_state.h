// The controller module's state: one instance for the whole program, as a C module would keep
// its globals. Only the module's own functions touch it; tests reset it with ResetTransportState.
// The module serves one thread at a time (the model's device-busy token keeps the others out).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/drive.h"
#include "transport/krc5x_records.h"
#include "transport/protocol_constants.h"

class MailboxKeeper;
class MailboxJournalScan;

// A drive a board answered on, and its mailbox sector there.
struct BOARD_DRIVE {
    char devicePath[128];
    uint32_t mailboxLba;
};

struct TRANSPORT_STATE {
    // Exchange and request sectors.
    uint32_t commandTag = 1;                                 // 1 to 0x7FFFFFFF, then 1 again
    uint32_t commandSignature = protocol::kCommandSignature;
    uint8_t configOptionByte = 0;                            // request byte 12 of (3,4)
    uint32_t crcTable[256] = {};
    bool crcTableBuilt = false;
    uint32_t lastAnswerByte = 0;                             // byte 0 of the last answer checked
    int64_t mailboxOffset = 0;                               // byte offset of the mailbox in use
    MailboxKeeper* mailboxKeepers = nullptr;                 // the keepers of open operations (exchange.h)
    // The mailbox journal (mailbox_journal.h): whether this process went through it, whether it
    // can be written, and the records that stay (disk absent, another disk there, not written back).
    bool journalReplayed = false;
    bool journalUsable = false;
    std::vector<std::string> journalHeld;
    std::vector<std::string> journalHeldOwn;  // held ones this process made (its write-back failed)
    std::vector<std::string> journalTold;  // what was told once this start (waiting records, ...)
    MailboxJournalScan* journalScan = nullptr;  // the scan whose records are kept together
    // The mailbox sectors of volumes that a configuration of this process deleted while its last
    // request lay there (MailboxKeeper::VolumeDeleted): a disk freed from such a volume can show
    // that request at the same place, and then gets the content kept before it.
    struct DeletedVolumeSector {
        std::string volume;                      // the volume's name, for messages
        std::vector<std::string> memberSerials;  // its member disks, as the board named them
        int64_t offset = 0;
        std::array<uint8_t, 512> kept = {};
    };
    std::vector<DeletedVolumeSector> deletedVolumeSectors;
    // The operations of a running full scan whose disks are asked again, all at once, when the
    // scan ends (TellWritersThatCame): the drive, its mailbox offset, and what held it before.
    struct WriterCheck {
        int drive = -1;
        int64_t offset = 0;
        platform::DiskUse before;
    };
    std::vector<WriterCheck> pendingWriterChecks;

    // Discovery.
    uint16_t nextControllerId = 10;
    uint16_t rememberedControllerId = 0;
    uint8_t rememberedControllerIdSet = 0;
    uint8_t forceRescan = 0;
    DRIVE_ENTRY knownDrives[platform::kMaxPhysicalDrives] = {};
    DRIVE_ENTRY freshDrives[platform::kMaxPhysicalDrives] = {};
    MAILBOX_TABLE mailboxTable = {};
    // Every drive each board answered on in the last full scan, in scan order (the mailbox entry
    // names the one in use): a board whose drive went since is still reached through the others.
    using BoardDrives = BOARD_DRIVE[platform::kMaxPhysicalDrives];
    BoardDrives boardDrives[kMaxControllers] = {};
    uint8_t boardDriveCount[kMaxControllers] = {};
    uint32_t controllerCount = 0;
    uint32_t scanCounter = 0;
    uint32_t changedFlag = 0;

    // Status poll and event derivation.
    uint8_t spareEventCode = 0;
    uint8_t spareEventArmed = 1;
    // The ports whose membership the last report decided flagged (E4 bits 0 to 4): the next
    // derivation takes them, and tells a port flagged with nothing changed as pulled and put back.
    uint8_t flaggedPorts = 0;

    // Drive identity and partition scratch.
    uint8_t identifyBuffer[528] = {};           // SENDCMDOUTPARAMS: size, driver status, 512 data bytes
    bool identifyBufferValid = false;           // the buffer holds IDENTIFY data of the last drive asked
    platform::StorageDescriptor lastDescriptor; // the descriptor of the last drive whose IDENTIFY failed
    bool lastDescriptorValid = false;
    uint8_t partitionSectors[3][512] = {};
    // Disks left alone because the running system holds them, named once each (disk_use.h).
    std::vector<std::string> leftAloneNamed;
    // Disks whose mailbox sector another program wrote while an exchange used it: left alone for
    // as long as the program runs (LeaveWrittenDiskAlone), by drive number, model and serial.
    struct WrittenDisk {
        int drive = -1;
        std::string model;
        std::string serial;
    };
    std::vector<WrittenDisk> writtenDisks;
    // The disks the last question before a write over their mailbox sector refused, by drive
    // number, with why (DisksLeftAloneNow): a disk found writable again goes, and a full scan
    // asks every disk afresh.
    struct RefusedDisk {
        int drive = -1;
        std::string device;
        std::string model;
        std::string serial;
        std::string reason;
        std::string text;
    };
    std::vector<RefusedDisk> refusedDisks;
    // What the look for the disks' other writers cannot see was told (disk_use.h).
    bool writersUnseenTold = false;
    bool lookUnwatchedTold = false;  // the disks' nodes could not be watched between looks: told

    // Controller tables: current (filled by discovery and the controller reads) and stored (the
    // record each event derivation compares against).
    KRC5X_CONTROLLER_INFO currentControllers[kMaxControllers] = {};
    KRC5X_CONTROLLER_INFO storedControllers[kMaxControllers] = {};
    // Per-volume baselines of the settings events, one set for all controllers.
    uint8_t rebuildPriorityBaseline[kControllerVolumes] = {};
    uint16_t standbyBaseline[kControllerVolumes] = {};
    // What GetRebuildPercent returned last (its answer when the controller cannot be read).
    int32_t lastRebuildPercent = 0;

    // Locate LEDs keep no state here: the values a light read belong to its request (SavedLeds).

    // ========================================================================================
    // Firmware progress, saved LED state, ...: added here by the subsystems that own them.
    // ========================================================================================
};

static_assert(sizeof(TRANSPORT_STATE::crcTable) == 256 * 4);
static_assert(sizeof(TRANSPORT_STATE::identifyBuffer) == 528);
static_assert(sizeof(TRANSPORT_STATE::partitionSectors) == 3 * 512);
static_assert(sizeof(TRANSPORT_STATE::knownDrives) == 16 * sizeof(DRIVE_ENTRY));

extern TRANSPORT_STATE g_transport;

// Puts the whole module state back to its initial values (tests; the program never calls it).
void ResetTransportState();
