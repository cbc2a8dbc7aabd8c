// The main window's handling of what the state monitor reports, and the pending RAID
// configuration whose outcome is judged from the controllers' events.
#include <QMetaObject>
#include <QReadLocker>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "MessageWindow.h"
#include "ProgressMessage.h"
#include "SkinButton.h"
#include "RequestBasis.h"
#include "VXRaidMgrDlg.h"
#include "transport/discovery.h"

namespace {

// Volumes reported created or deleted in one batch: (volume slot, controller) pairs in order of
// first appearance, each pair once.
class VolumeList {
public:
    void Add(uint8_t volume, uint8_t controller)
    {
        for (int i = 0; i < m_count; ++i)
            if (m_items[i].volume == volume && m_items[i].controller == controller)
                return;
        // Five slots on four controllers and the vanished volume 255: 16 pairs are never reached
        // by a controller's data; anything beyond is dropped.
        if (m_count < kCapacity)
            m_items[m_count++] = {volume, controller};
    }
    [[nodiscard]] bool empty() const { return m_count == 0; }
    [[nodiscard]] int size() const { return m_count; }
    [[nodiscard]] uint8_t volume(int i) const { return m_items[i].volume; }
    [[nodiscard]] uint8_t controller(int i) const { return m_items[i].controller; }

private:
    static constexpr int kCapacity = 16;
    struct Item {
        uint8_t volume;
        uint8_t controller;
    };
    Item m_items[kCapacity] = {};
    int m_count = 0;
};

bool SameBytes(const char* a, const char* b, size_t length)
{
    return std::memcmp(a, b, length) == 0;
}

// Whether a fixed text field holds more than padding (zeros or spaces).
bool HasText(const char* text, size_t length)
{
    return std::any_of(text, text + length, [](char c) { return c != 0 && c != ' '; });
}

constexpr uint8_t kSlotFlagA = 0x01;
constexpr uint8_t kSlotFlagB = 0x02;

}  // namespace

void VXRaidMgrDlg::ShowRebuildingIndication()
{
    if (!m_rebuildDisplay) {
        SetStatusAnimation(true, false);
        SetStatusAnimation(false, true);
        m_rebuildDisplay = true;
    }
    UpdateRebuildStatusLine(true);
}

void VXRaidMgrDlg::ShowIdleIndication()
{
    UpdateRebuildStatusLine(false);
    if (m_rebuildDisplay) {
        SetStatusAnimation(false, false);
        SetStatusAnimation(true, true);
        m_rebuildDisplay = false;
    }
}

void VXRaidMgrDlg::slotUpdateControllerState(bool bUpdate, KRC5X_EVENTINFO* event, int nCount)
{
    CVXRaidAPI& api = g_VXRaidAPI;
    // The batch stays the monitor's until this call is over; it is given back on every path.
    struct BatchReturn {
        StateMonitorThread& monitor;
        const KRC5X_EVENTINFO* batch;
        ~BatchReturn() { monitor.ReleaseBatch(batch); }
    } batchReturn{m_monitorThread, event};

    const size_t blocksBytes = sizeof(CONTROLLER_BLOCK) * kMaxControllers;
    const auto* records = reinterpret_cast<const CONTROLLER_EVENT_SET*>(event);
    const int recordCount = records == nullptr ? 0 : std::clamp(nCount, 0, kMaxControllers);
    const bool rescan = recordCount == 1 && records[0].count >= 1 && records[0].events[0].code == kEventControllerSetChanged;
    // The boards a rescan found gone or new, each told once (gone ones from the snapshot before).
    auto presentBoardChanges = [&] {
        const int n = std::clamp(static_cast<int>(records[0].count), 0, kMaxEventsPerPoll);
        for (int e = 1; e < n; ++e) {
            const KRC5X_EVENTINFO& ev = records[0].events[e];
            if (ev.code == kEventControllerUnplugged || ev.code == kEventControllerPlugged)
                ShowControllerEvent(ev.code, ev.controller, 0, 0);
        }
    };
    if (!bUpdate) {
        if (rescan) {
            std::memcpy(static_cast<void*>(m_previousBlocks.get()), m_controllerBlocks.get(), blocksBytes);
            presentBoardChanges();
        }
        api.SetControllerPresent(false);
        std::memset(static_cast<void*>(m_controllerBlocks.get()), 0, blocksBytes);
        std::memset(static_cast<void*>(m_previousBlocks.get()), 0, blocksBytes);
        m_controllerCount = 0;
        if (m_rebuildDisplay)
            ShowIdleIndication();
        m_muteButton->hide();
        emit InfoChanged();
        return;
    }

    const int previousCount = m_controllerCount;
    std::memcpy(static_cast<void*>(m_previousBlocks.get()), m_controllerBlocks.get(), blocksBytes);
    {
        QReadLocker lock(&snapshotLock);
        std::memcpy(static_cast<void*>(m_controllerBlocks.get()), api.controllerBlocks, blocksBytes);
        m_controllerCount = std::clamp(static_cast<int>(api.nControllerCount), 0, kMaxControllers);
    }

    // A change of the controller set: the selection stays on its board wherever the board is
    // listed now (on its volume while that is still there, else on its controller), and the
    // pages are told. When the board is gone, nothing is chosen (a key naming no board) until
    // the user chooses a board: the pages say so and send nothing, rather than moving to another
    // board unasked.
    if (rescan) {
        // The pending configuration stays on its board, whose own change may have made the rescan.
        (void)FollowPendingBoard(previousCount);
        presentBoardChanges();
        api.SetControllerPresent(true);
        TellUntoldBoards();
        const uint8_t selectedBefore = api.nSelectedController;
        const uint8_t volumeBefore = api.nSelectedRaidPort;
        uint8_t c = 0;
        uint8_t v = 255;
        bool found = false;
        BoardIdentity before[kMaxControllers];
        BoardIdentity after[kMaxControllers];
        const int beforeCount = IdentitiesOfBlocks(m_previousBlocks.get(), previousCount, before);
        const int afterCount = IdentitiesOfBlocks(m_controllerBlocks.get(), m_controllerCount, after);
        // The one rule every request finds its board by.
        const int followed = FollowListedBoard(before, beforeCount, selectedBefore, after, afterCount);
        if (followed >= 0 && followed < m_controllerCount) {
            const int i = followed;
            c = static_cast<uint8_t>(i);
            const bool volumeStays = volumeBefore < kControllerVolumes &&
                                     m_controllerBlocks[i].controllerInfo.volumes[volumeBefore].inUse == kVolumeInUse;
            v = volumeStays ? volumeBefore : 127;
            found = true;
        }
        m_selectionGone = m_selectionGone || (!found && selectedBefore < previousCount);
        if (m_selectionGone) {
            // The model keeps a valid place for what reads it; the pages are told none is chosen.
            c = 0;
            v = 255;
            api.SelectControllerVolume(&c, &v);
            UpdateBuzzerButton(c);
            emit InfoChanged();
            QByteArray none(6, char(127));
            none[0] = 1;
            none[1] = char(kNoBoard);
            emit CurrentControllerUnplugged(none);
            return;
        }
        api.SelectControllerVolume(&c, &v);
        UpdateBuzzerButton(c);
        emit InfoChanged();
        QByteArray key(6, char(127));
        key[1] = char(c);
        if (v > 4 || c >= kMaxControllers) {
            key[0] = 1;
        } else {
            key[0] = 2;
            key[2] = char(v);
            if (m_controllerBlocks[c].controllerInfo.volumes[v].state == kVolumeRebuilding)
                ShowRebuildingIndication();
            else
                ShowIdleIndication();
        }
        emit CurrentControllerUnplugged(key);
        return;
    }

    bool success = true;
    bool matched[kRequestMembers] = {};
    VolumeList created;
    VolumeList deleted;
    const uint8_t selectedController = api.nSelectedController;
    const uint8_t selectedVolume = api.nSelectedRaidPort;
    auto concernsSelected = [&](const KRC5X_EVENTINFO& ev) {
        return selectedVolume <= 4 && ev.controller == selectedController && ev.volumeOrPort == selectedVolume;
    };
    // A verdict on the pending configuration comes only from the events of its own board.
    const int pendingPlace = FollowPendingBoard(previousCount);
    auto ofPending = [&](uint8_t ctrl) { return !m_pending->hasBoard || ctrl == pendingPlace; };

    for (int r = 0; r < recordCount; ++r) {
        const CONTROLLER_EVENT_SET& record = records[r];
        const int eventCount = std::clamp(static_cast<int>(record.count), 0, kMaxEventsPerPoll);
        for (int e = 0; e < eventCount; ++e) {
            const KRC5X_EVENTINFO ev = record.events[e];
            // The controller index comes from the controller side: it must name a block.
            if (ev.controller >= kMaxControllers)
                continue;
            const uint8_t ctrl = ev.controller;
            auto keepPrevious = [&] {
                m_previousBlocks[ctrl].controllerInfo = record.controllerInfo;
            };
            switch (ev.code) {
            case kEventRebuildProgress:
                if (concernsSelected(ev))
                    ShowRebuildingIndication();
                break;
            case kEventRebuildDone:
            case kEventMemberOutRebuildBroken:
            case kEventMemberOutRebuildDegraded:
                if (concernsSelected(ev))
                    ShowIdleIndication();
                keepPrevious();
                ShowControllerEvent(ev.code, ctrl, ev.volumeOrPort, ev.port);
                break;
            case kEventMemberInRebuilding:
                if (concernsSelected(ev))
                    ShowRebuildingIndication();
                ShowControllerEvent(ev.code, ctrl, ev.volumeOrPort, ev.port);
                break;
            case kEventDiskJoinedVolume:
            case kEventVolumeCreated: {
                const uint8_t flags = ev.volumeOrPort & (kSlotFlagA | kSlotFlagB);
                if (flags == 0 || ev.port >= kControllerPorts)
                    break;
                const DISK_INFO& disk = m_controllerBlocks[ctrl].controllerInfo.disks[ev.port];
                for (const uint8_t flag : {kSlotFlagA, kSlotFlagB}) {
                    if ((flags & flag) == 0)
                        continue;
                    const uint8_t v = flag == kSlotFlagA ? disk.slotAVolume : disk.slotBVolume;
                    if (v >= kControllerVolumes)
                        continue;
                    if (m_pending->state == 1 && ofPending(ctrl))
                        MatchPendingCreate(ev, v, matched, &success);
                    created.Add(v, ctrl);
                }
                break;
            }
            case kEventDiskLeftVolume: {
                const uint8_t flags = ev.volumeOrPort & (kSlotFlagA | kSlotFlagB);
                if (flags == 0 || ev.port >= kControllerPorts)
                    break;
                keepPrevious();
                if (m_pending->state == 2 && ofPending(ctrl))
                    MarkPendingDelete(ev);
                const KRC5X_CONTROLLER_INFO& before = m_previousBlocks[ctrl].controllerInfo;
                const DISK_INFO& disk = before.disks[ev.port];
                for (const uint8_t flag : {kSlotFlagA, kSlotFlagB}) {
                    if ((flags & flag) == 0)
                        continue;
                    const bool slotA = flag == kSlotFlagA;
                    const uint8_t kind = slotA ? disk.slotAKind : disk.slotBKind;
                    uint8_t v = slotA ? disk.slotAVolume : disk.slotBVolume;
                    if (kind == kSlotKindSpare) {
                        // A spare names its volume by name and tag.
                        const char* name = slotA ? disk.slotAName : disk.slotBName;
                        const char* tag = slotA ? disk.slotATag : disk.slotBTag;
                        v = 255;
                        for (uint8_t s = 0; s < kControllerVolumes; ++s) {
                            const RAID_PORT& volume = before.volumes[s];
                            if (volume.inUse != kVolumeEmpty && SameBytes(volume.name, name, sizeof(volume.name)) &&
                                SameBytes(volume.tag, tag, sizeof(volume.tag))) {
                                v = s;
                                break;
                            }
                        }
                    } else if (v >= kControllerVolumes) {
                        v = 255;
                    }
                    deleted.Add(v, ctrl);
                }
                break;
            }
            case kEventRebuildPriorityChanged:
            case kEventStandbyTimerChanged:
                break;
            default:
                keepPrevious();
                ShowControllerEvent(ev.code, ctrl, ev.volumeOrPort, ev.port);
                break;
            }
        }
    }

    // The verdict on a pending create.
    if (!created.empty() && m_pending->state == 1) {
        const int members = std::min<int>(m_pending->createVolume.nMemberCount, kRequestMembers);
        int seen = 0;
        for (int i = 0; i < members; ++i)
            seen += matched[i] ? 1 : 0;
        if (seen > 0 && m_progressMessage->isVisible()) {
            emit closeProgressMessage(seen == members && success);
            m_pending->state = 0;
            std::memset(&m_pending->createVolume, 0, sizeof(m_pending->createVolume));
        }
    }
    for (int i = 0; i < created.size(); ++i)
        ShowControllerEvent(kEventVolumeCreated, created.controller(i), created.volume(i), 0);

    // The verdict on a pending delete.
    if (!deleted.empty() && m_pending->state == 2) {
        const RAID_DELETEINFO& info = m_pending->deleteInfo;
        int removed = 0;
        bool complete = true;
        const int volumes = std::min<int>(info.nRaidCount, kRequestVolumes);
        for (int i = 0; i < volumes; ++i) {
            const int disks = std::min<int>(info.nDiskCount[i], kRequestMembers);
            for (int j = 0; j < disks; ++j) {
                if (info.disks[i].nDiskRemoved[j] != 0)
                    ++removed;
                else
                    complete = false;
            }
        }
        if (removed > 0 && m_progressMessage->isVisible()) {
            emit closeProgressMessage(complete);
            m_pending->state = 0;
            std::memset(&m_pending->deleteInfo, 0, sizeof(m_pending->deleteInfo));
        }
    }
    for (int i = 0; i < deleted.size(); ++i)
        ShowControllerEvent(kEventDiskLeftVolume, deleted.controller(i), deleted.volume(i), 0);

    emit InfoChanged();
}

void VXRaidMgrDlg::TellUntoldBoards()
{
    CVXRaidAPI& api = g_VXRaidAPI;
    BoardIdentity boards[kMaxControllers];
    const int count = IdentitiesOfBlocks(m_controllerBlocks.get(), m_controllerCount, boards);
    // A pair is known by the serial number and product both report, not by the numbers it has
    // now: a pair that was only renumbered is not told again.
    QStringList untold;
    for (int i = 0; i < count; ++i) {
        const int twin = UntoldTwin(boards, count, i);
        if (twin <= i)
            continue;
        const CONTROLLER_BLOCK& block = m_controllerBlocks[i];
        const QString pair = QStringLiteral("%1 %2").arg(block.controllerInfo.serialNumber).arg(
            QString::fromLatin1(QByteArray(block.properties.product, sizeof(block.properties.product)).toHex()));
        if (!m_untoldBoardsTold.contains(pair)) {
            // On standard error and in the event log, as the scan's other notes on what it found,
            // and to the user as a notice. The notice waits for the event loop: at the start the
            // window is still being built and shown.
            const QString notice =
                UntoldBoardsNotice(i, twin, block.controllerInfo.serialNumber, block.properties.product);
            std::fprintf(stderr, "Quillon: %s\n", qUtf8Printable(notice));
            api.WriteEventLog(api.MessageEntry(kRaidConfigurationModule, notice, 1));
            QMetaObject::invokeMethod(
                this, [this, notice] { ShowNotice(notice, MessageWindow::Warning); }, Qt::QueuedConnection);
        }
        untold << pair;
    }
    m_untoldBoardsTold = untold;
}

bool VXRaidMgrDlg::MatchPendingCreate(const KRC5X_EVENTINFO& ev, uint8_t v, bool matched[5], bool* success) const
{
    const RAID_VOLUME& request = m_pending->createVolume;
    const RAID_PORT& volume = m_controllerBlocks[ev.controller].controllerInfo.volumes[v];
    const int members = request.nMemberCount;
    if (volume.capacity != request.nSize || volume.memberCount != members || members <= 0 ||
        members > kRequestMembers)
        return false;
    for (int i = 0; i < members; ++i) {
        const VOLUME_MEMBER& member = volume.members[i];
        if (request.nMemberPort[i] != ev.port)
            continue;
        if (member.present == 1 && member.port == ev.port && member.memberKind == request.nMemberSlot[i] &&
            member.size == request.nMemberSize[i]) {
            matched[i] = true;
            const bool good = volume.state == kVolumeNormal || (volume.state == kVolumeBackup && volume.level == 1);
            if (!good)
                *success = false;
            return true;
        }
    }
    return false;
}

void VXRaidMgrDlg::MarkPendingDelete(const KRC5X_EVENTINFO& ev)
{
    RAID_DELETEINFO& info = m_pending->deleteInfo;
    const DISK_INFO& disk = m_previousBlocks[ev.controller].controllerInfo.disks[ev.port];
    const int volumes = std::min<int>(info.nRaidCount, kRequestVolumes);
    for (int i = 0; i < volumes; ++i) {
        RAID_DELETE_DISKS& listed = info.disks[i];
        const int disks = std::min<int>(info.nDiskCount[i], kRequestMembers);
        for (int j = 0; j < disks; ++j) {
            // A disk is known by its model and serial number; one that reports no serial number
            // (its like may sit on every port) by its port too.
            if (!SameBytes(disk.model, listed.szDiskModel[j], sizeof(disk.model)) ||
                !SameBytes(disk.serial, listed.szDiskSerial[j], sizeof(disk.serial)) ||
                (!HasText(disk.serial, sizeof(disk.serial)) && listed.nDiskPort[j] != ev.port))
                continue;
            if (((ev.volumeOrPort & kSlotFlagA) != 0 && listed.nDiskSlot[j] == 0) ||
                ((ev.volumeOrPort & kSlotFlagB) != 0 && listed.nDiskSlot[j] == 1))
                listed.nDiskRemoved[j] = 1;
            break;
        }
    }
}

void VXRaidMgrDlg::slotUpdateRebuildingProgress(unsigned char nController, unsigned char nRaidPort)
{
    if (nController >= kMaxControllers || nRaidPort >= kControllerVolumes)
        return;
    RAID_PORT& copy = m_controllerBlocks[nController].controllerInfo.volumes[nRaidPort];
    {
        QReadLocker lock(&snapshotLock);
        copy = g_VXRaidAPI.controllerBlocks[nController].controllerInfo.volumes[nRaidPort];
    }
    const CVXRaidAPI& api = g_VXRaidAPI;
    if (api.nSelectedRaidPort <= 4 && api.nSelectedController == nController && api.nSelectedRaidPort == nRaidPort)
        ShowRebuildingIndication();
    emit RebuildDataChanged(nController, nRaidPort, &copy);
}

void VXRaidMgrDlg::slotShowSystemInfoFault(unsigned char nController, unsigned char nSystemInfoFault)
{
    if (nController >= kMaxControllers)
        return;
    bool valid = false;
    {
        QReadLocker lock(&snapshotLock);
        valid = g_VXRaidAPI.hwMonitorInfo[nController].valid == 1;
    }
    if (!valid)
        return;
    if ((nSystemInfoFault & kFaultVoltage) != 0)
        ShowControllerEvent(kEventVoltageAlarm, nController, nSystemInfoFault, 0);
    if ((nSystemInfoFault & kFaultFan) != 0)
        ShowControllerEvent(kEventFanAlarm, nController, 0, 0);
    if ((nSystemInfoFault & kFaultTemperature) != 0)
        ShowControllerEvent(kEventTemperatureAlarm, nController, 0, 0);
    emit EventLogChanged();
    if (nController == g_VXRaidAPI.nSelectedController)
        emit SystemInfoDataChanged();
}

void VXRaidMgrDlg::slotShowProgressMessage(RAID_VOLUME* createVolume, int nDeleteRaid, RAID_DELETEINFO* deleteRaidInfo,
                                           int controller)
{
    if (nDeleteRaid < 0) {
        if (createVolume == nullptr)
            return;
        m_pending->createVolume = *createVolume;
        m_pending->state = 1;
    } else {
        if (deleteRaidInfo == nullptr)
            return;
        m_pending->deleteInfo = *deleteRaidInfo;
        m_pending->deleteInfo.nRaidCount = static_cast<uint8_t>(std::min(nDeleteRaid, kRequestVolumes));
        m_pending->state = 2;
    }
    AimPendingAt(controller);
    m_progressMessage->move(BoxPosition());
    m_progressMessage->show();
    m_progressMessage->startProgress();
}

void VXRaidMgrDlg::slotConfigurationSending(int controller)
{
    // Told before the device goes back, so before any poll of the board's events after the send.
    if (m_pending->state != 0)
        AimPendingAt(controller);
}

void VXRaidMgrDlg::AimPendingAt(int controller)
{
    const int count = std::clamp(m_controllerCount, 0, kMaxControllers);
    m_pending->hasBoard = controller >= 0 && controller < count;
    BoardIdentity listed[kMaxControllers];
    (void)IdentitiesOfBlocks(m_controllerBlocks.get(), count, listed);
    // The board with the others listed beside it that may be it, as every request knows its board.
    m_pending->board = m_pending->hasBoard ? RequestBoardAmong(listed, count, controller) : RequestBoard{};
    // Its failure and reboot boxes name the board by the number it has in the window's list then.
    m_progressBoard = ProgressBoard{};
    if (!m_pending->hasBoard) {
        m_progressMessage->setBoardName({});
        return;
    }
    const CONTROLLER_BLOCK& block = m_controllerBlocks[controller];
    m_progressBoard.board = m_pending->board;
    m_progressBoard.serial = block.controllerInfo.serialNumber;
    std::memcpy(m_progressBoard.product, block.properties.product, sizeof(m_progressBoard.product));
    m_progressBoard.known = true;
    m_progressMessage->setBoardName([this] {
        BoardIdentity now[kMaxControllers];
        const int listedNow =
            IdentitiesOfBlocks(m_controllerBlocks.get(), std::clamp(m_controllerCount, 0, kMaxControllers), now);
        const int place = FindRequestBoard(m_progressBoard.board, now, listedNow);
        return place >= 0 ? BoardName(place, m_progressBoard.serial, m_progressBoard.product)
                          : GoneBoardName(m_progressBoard.serial, m_progressBoard.product);
    });
}

int VXRaidMgrDlg::FollowPendingBoard(int previousCount)
{
    BoardIdentity before[kMaxControllers];
    BoardIdentity after[kMaxControllers];
    const int beforeCount =
        IdentitiesOfBlocks(m_previousBlocks.get(), std::clamp(previousCount, 0, kMaxControllers), before);
    const int afterCount =
        IdentitiesOfBlocks(m_controllerBlocks.get(), std::clamp(m_controllerCount, 0, kMaxControllers), after);
    auto follow = [&](RequestBoard& board) {
        const int place = FindRequestBoard(board, after, afterCount);
        if (place != kBoardGone)
            return place;
        const int was = FindRequestBoard(board, before, beforeCount);
        const int followed = was >= 0 ? FollowListedBoard(before, beforeCount, was, after, afterCount) : -1;
        if (followed < 0)
            return place;
        // Known from now on by what it shows now; the boards it was told from stay its rivals.
        board.board = after[followed];
        return followed;
    };
    if (m_progressBoard.known)
        (void)follow(m_progressBoard.board);
    if (m_pending->state == 0 || !m_pending->hasBoard)
        return kBoardGone;
    return follow(m_pending->board);
}

void VXRaidMgrDlg::slotUpdateProgressWindowState()
{
    std::memset(static_cast<void*>(m_pending.get()), 0, sizeof(PENDING_RAID_CONFIG));
    if (g_VXRaidAPI.IsConfiguring())
        g_VXRaidAPI.SetConfiguring(false);
}

void VXRaidMgrDlg::slotConfigurationNotSent()
{
    if (m_pending->state != 0 && m_progressMessage->isVisible())
        emit closeProgressMessage(false);
    slotUpdateProgressWindowState();
}

void VXRaidMgrDlg::slotConfigurationWithdrawn()
{
    if (m_pending->state != 0 && m_progressMessage->isVisible())
        m_progressMessage->withdraw();
    slotUpdateProgressWindowState();
}
