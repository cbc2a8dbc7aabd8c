#include "transport/status_poll.h"

#include <cstddef>
#include <cstring>
#include <memory>

#include "transport/codec.h"
#include "transport/controller_access.h"
#include "transport/controller_info.h"
#include "transport/exchange.h"
#include "transport/hw_monitor.h"
#include "transport/internal/raw_exchange.h"
#include "transport/module_state.h"
#include "transport/operation_access.h"
#include "transport/port_relations.h"
#include "transport/sector_io.h"

void DecideReport(const uint8_t e[10], uint8_t report[2])
{
    report[0] = kReportNone;
    report[1] = 0;
    g_transport.flaggedPorts = 0;
    if ((e[9] & 0x40) != 0) {
        report[0] = kReportIgnored;
        return;
    }
    g_transport.flaggedPorts = static_cast<uint8_t>(e[4] & 0x1F);
    if ((e[2] & 0x3F) != 0) {
        report[0] = kReportDiskErrors;
        report[1] = e[2];
    }
    if ((e[0] & 0x3F) != 0) {
        report[0] = kReportMembership;
        if (g_transport.spareEventArmed == 1) {
            g_transport.spareEventCode = e[0];
            g_transport.spareEventArmed = 0;
        }
    }
    if ((e[4] & 0x1F) != 0)
        report[0] = kReportMembership;
    if (report[0] == kReportNone && (e[5] & 0x1F) != 0)
        report[0] = kReportStateChanged;
    if (report[0] == kReportMembership && e[2] != 0) {
        report[0] = kReportMembershipErrors;
        report[1] = e[2];
    }
}

bool AnnouncesStateChange(const uint8_t e[10])
{
    return (e[0] & 0x3F) != 0 || (e[4] & 0x1F) != 0 || (e[5] & 0x1F) != 0;
}

bool PollControllerStatus(int controller, uint8_t report[2], HW_MONITOR_INFO* monitor, const RecordCheck& check)
{
    uint8_t localReport[2];
    uint8_t* rep = report != nullptr ? report : localReport;
    rep[0] = 0;
    rep[1] = 0;
    if (!IsControllerIndex(controller))
        return false;
    HW_MONITOR_INFO record;
    std::memset(&record, 0, sizeof(record));
    uint8_t answer[512] = {};
    ControllerHandle handle(controller);
    if (!handle.Valid())
        return false;
    g_transport.mailboxOffset = MailboxByteOffset(handle.Lba());
    uint32_t lba = handle.Lba();
    const uint8_t status[2] = {1, 1};
    if (!ExchangeCommand(handle.Get(), g_transport.mailboxOffset, g_transport.commandTag, status, sizeof(status),
                         answer, sizeof(answer))) {
        // The channel was lost (or the mailbox moved): find the sector again and knock it open.
        KnockedExchangeResult knock;
        const bool recovered = KnockedExchange(
            handle.Get(),
            [&answer, &status](platform::Drive* drive, int64_t offset) {
                return ExchangeCommand(drive, offset, g_transport.commandTag, status, sizeof(status), answer,
                                       sizeof(answer));
            },
            &knock);
        if (knock.mailboxLba > 0) {
            MAILBOX_ENTRY& entry = g_transport.mailboxTable.entries[controller];
            if (entry.mailboxLba != static_cast<uint32_t>(knock.mailboxLba))
                entry.mailboxLba = static_cast<uint32_t>(knock.mailboxLba);
            lba = static_cast<uint32_t>(knock.mailboxLba);
        }
        if (!recovered)
            return false;
    }
    HwMonitorFromStatus(answer, &record);
    if (monitor != nullptr)
        std::memcpy(monitor, &record, sizeof(record));

    DecideReport(answer + kStatusEventBytesOffset, rep);
    if (rep[0] == kReportNone)
        return false;
    // The acknowledgement clears the announcement of whichever board the drive leads to: it goes
    // only through the board its check passed on.
    const std::unique_ptr<ops::CheckedBoard> board =
        ops::CheckStatusThrough(controller, handle.Get(), lba, answer, g_transport.lastAnswerByte, check);
    if (board == nullptr) {
        rep[0] = kReportNone;
        rep[1] = 0;
        return false;
    }
    g_transport.mailboxOffset = MailboxByteOffset(board->lba());
    uint8_t ack[12] = {1, 3};
    if (rep[0] == kReportIgnored)
        ack[11] = 0x40;
    else
        std::memset(ack + 2, 0xFF, 10);
    uint8_t ackAnswer[512];
    return ExchangeCommand(board->drive(), g_transport.mailboxOffset, g_transport.commandTag, ack, sizeof(ack),
                           ackAnswer, sizeof(ackAnswer));
}

namespace {

bool IsFreeOrInVolume(uint8_t state) { return state == kPortStateFree || state == kPortStateInVolume; }

bool SameDisk(const DISK_INFO& a, const DISK_INFO& b)
{
    return std::memcmp(a.model, b.model, 40) == 0 && std::memcmp(a.serial, b.serial, 20) == 0;
}

uint8_t MemberFlags(const KRC5X_CONTROLLER_INFO& info, uint8_t port)
{
    uint8_t flags = 0;
    GetPortMemberFlags(&info, port, &flags);
    return flags;
}

// Member count as an index bound: never past the five member entries.
int MemberBound(const RAID_PORT& volume) { return volume.memberCount < 5 ? volume.memberCount : 5; }

// Whether volume v of `info` is in use and has a member on `port`.
bool HasMemberOn(const KRC5X_CONTROLLER_INFO& info, uint8_t v, uint8_t port)
{
    const RAID_PORT& volume = info.volumes[v];
    if (volume.inUse == 0)
        return false;
    for (int m = 0; m < MemberBound(volume); ++m) {
        if (volume.members[m].port == port)
            return true;
    }
    return false;
}

// The volume of `in` that is volume v of `of`: the same slot when it is in use with the same
// name and tag, else the first such volume in use, else the same slot.
uint8_t Counterpart(const KRC5X_CONTROLLER_INFO& in, const KRC5X_CONTROLLER_INFO& of, uint8_t v)
{
    const RAID_PORT& wanted = of.volumes[v];
    auto matches = [&](uint8_t k) {
        const RAID_PORT& volume = in.volumes[k];
        return volume.inUse != 0 && SameVolumeIdentity(volume.name, volume.tag, wanted.name, wanted.tag);
    };
    if (matches(v))
        return v;
    for (uint8_t k = 0; k < kControllerVolumes; ++k) {
        if (matches(k))
            return k;
    }
    return v;
}

class EventWriter {
public:
    EventWriter(KRC5X_EVENTINFO* events, uint8_t controller) : events_(events), controller_(controller) {}
    // Writes one event while there is room; later ones are dropped.
    void Add(int32_t code, uint8_t volumeOrPort, uint8_t port)
    {
        if (events_ == nullptr || n_ >= kMaxEventsPerPoll)
            return;
        KRC5X_EVENTINFO& e = events_[n_++];
        e.code = code;
        e.controller = controller_;
        e.volumeOrPort = volumeOrPort;
        e.port = port;
    }
    void AddNoVolume(int32_t code, uint8_t port) { Add(code, 0, port); }
    [[nodiscard]] int Count() const { return n_; }

private:
    KRC5X_EVENTINFO* events_;
    uint8_t controller_;
    int n_ = 0;
};

void DiskErrorEvents(uint8_t detail, EventWriter& out)
{
    for (uint8_t b = 0; b < kControllerPorts; ++b) {
        if ((detail & (1u << b)) != 0)
            out.AddNoVolume(kEventDiskErrors, b);
    }
}

void SamePortEvents(const KRC5X_CONTROLLER_INFO& n, const KRC5X_CONTROLLER_INFO& o, uint8_t p, EventWriter& out)
{
    const DISK_INFO& fresh = n.disks[p];
    const DISK_INFO& old = o.disks[p];
    if (fresh.portState == kPortStateInVolume && old.portState == kPortStateInVolume) {
        uint8_t volumes[2];
        uint8_t slotBits = 0;
        uint8_t codes[2];
        if (!ComparePortMembership(&n, p, &o, p, volumes, &slotBits, codes))
            return;
        if (codes[0] == kEventMemberInRebuilding)
            out.Add(kEventMemberInRebuilding, fresh.slotAVolume, p);
        else if (codes[0] == kEventDiskJoinedVolume || codes[0] == kEventDiskLeftVolume || codes[0] == kEventDiskPlugged)
            out.Add(codes[0], 1, p);
        if (codes[1] == kEventDiskJoinedVolume || codes[1] == kEventDiskLeftVolume)
            out.Add(codes[1], 2, p);
    } else if (fresh.portState == kPortStateInVolume && old.portState == kPortStateFree) {
        if (old.slotAKind == kSlotKindSpare) {
            // A spare joined its volume.
            const uint8_t e = fresh.slotAVolume;
            if (e >= kControllerVolumes)
                return;
            switch (n.volumes[e].state) {
            case kVolumeRebuilding:
                out.Add(kEventMemberInRebuilding, e, p);
                break;
            case kVolumeDegraded:
                out.Add(kEventMemberInDegraded, e, p);
                break;
            case kVolumeNormal:
                out.Add(kEventVolumeCreated, MemberFlags(n, p), p);
                break;
            default:
                break;
            }
        } else {
            out.Add(kEventVolumeCreated, MemberFlags(n, p), p);
        }
    } else if (fresh.portState == kPortStateFree && old.portState == kPortStateInVolume) {
        out.Add(kEventDiskLeftVolume, MemberFlags(o, p), p);
    }
}

void MovedDiskEvents(const KRC5X_CONTROLLER_INFO& n, uint8_t p, const KRC5X_CONTROLLER_INFO& o, uint8_t j,
                     EventWriter& out)
{
    const uint8_t freshState = n.disks[p].portState;
    const uint8_t oldState = o.disks[j].portState;
    if (freshState == kPortStateInVolume && oldState == kPortStateInVolume) {
        uint8_t volumes[2];
        uint8_t slotBits = 0;
        uint8_t codes[2];
        if (!ComparePortMembership(&n, p, &o, j, volumes, &slotBits, codes))
            return;
        if (codes[0] == kEventDiskJoinedVolume)
            out.Add(kEventDiskJoinedVolume, 1, p);
        else if (codes[0] == kEventDiskLeftVolume)
            out.Add(kEventDiskLeftVolume, 1, j);
        if (codes[1] == kEventDiskJoinedVolume)
            out.Add(kEventDiskJoinedVolume, 2, p);
        else if (codes[1] == kEventDiskLeftVolume)
            out.Add(kEventDiskLeftVolume, 2, j);
    } else if (freshState == kPortStateInVolume && oldState == kPortStateFree) {
        if (o.disks[j].slotAKind != kSlotKindSpare)
            out.Add(kEventVolumeCreated, MemberFlags(n, p), p);
    } else if (freshState == kPortStateFree && oldState == kPortStateInVolume) {
        out.Add(kEventDiskLeftVolume, MemberFlags(o, j), j);
    }
}

// Walks the volumes of `info` in use with a member on `port`, in volume order: `member(v)` for each
// one of more than one member, `disk(v)` for the first single-member one only (its disk is told
// once, however many such volumes it holds).
template <typename Disk, typename Member>
void EachVolumeOfDisk(const KRC5X_CONTROLLER_INFO& info, uint8_t port, Disk disk, Member member)
{
    bool diskTold = false;
    for (uint8_t v = 0; v < kControllerVolumes; ++v) {
        if (!HasMemberOn(info, v, port))
            continue;
        if (info.volumes[v].memberCount != 1) {
            member(v);
        } else if (!diskTold) {
            disk(v);
            diskTold = true;
        }
    }
}

// The event of a member that came back to a volume in `state`.
int32_t MemberInEvent(uint8_t state)
{
    switch (state) {
    case kVolumeNormal:
        return kEventMemberInNormal;
    case kVolumeRebuilding:
        return kEventMemberInRebuilding;
    case kVolumeDegraded:
        return kEventMemberInDegraded;
    case kVolumeBackup:
        return kEventMemberInBackup;
    default:
        return kEventMemberInBroken;
    }
}

// A disk that came: one event per volume with a member on it, in volume order. The disk of
// single-member volumes is told once, as a plugged-in disk.
void NewDiskEvents(const KRC5X_CONTROLLER_INFO& n, uint8_t p, EventWriter& out)
{
    const DISK_INFO& fresh = n.disks[p];
    if (fresh.portState == kPortStateFree || fresh.slotAKind == kSlotKindSpare) {
        out.AddNoVolume(kEventDiskPlugged, p);
        return;
    }
    EachVolumeOfDisk(
        n, p, [&](uint8_t) { out.AddNoVolume(kEventDiskPlugged, p); },
        [&](uint8_t v) { out.Add(MemberInEvent(n.volumes[v].state), v, p); });
}

// Whether a volume of this level keeps its data when one member is lost (RAID 1 and 10, RAID 3,
// CLONE, RAID 5).
bool OutlivesAMemberLoss(uint8_t level) { return level == 1 || level == 3 || level == 4 || level == 5; }

// The event of a member lost from a volume that was not rebuilding, by what the volume became. A
// volume that rebuilds (onto a spare that took over, or a disk put in since) or is whole again
// outlived the loss: it was Degraded in between, however quickly the controller went on. Broken
// only when the volume is Broken now, or could not have outlived the loss.
int32_t MemberOutEvent(const RAID_PORT& fresh)
{
    switch (fresh.state) {
    case kVolumeDegraded:
    case kVolumeRebuilding:
    case kVolumeBackup:
        return kEventMemberOutDegraded;
    case kVolumeNormal:
    case kVolumeExpansion:
        return OutlivesAMemberLoss(fresh.level) ? kEventMemberOutDegraded : kEventMemberOutBroken;
    default:
        return kEventMemberOutBroken;
    }
}

// A disk that went: one event per volume that had a member on it, in volume order. The disk of
// single-member volumes is told once, as an unplugged disk.
void GoneDiskEvents(const KRC5X_CONTROLLER_INFO& n, const KRC5X_CONTROLLER_INFO& o, uint8_t j, EventWriter& out)
{
    const DISK_INFO& old = o.disks[j];
    if (old.portState == kPortStateFree || old.slotAKind == kSlotKindSpare) {
        out.AddNoVolume(kEventDiskUnplugged, j);
        return;
    }
    EachVolumeOfDisk(
        o, j, [&](uint8_t v) { out.Add(kEventDiskUnplugged, v, j); },
        [&](uint8_t v) {
            const uint8_t oldState = o.volumes[v].state;
            const RAID_PORT& fresh = n.volumes[Counterpart(n, o, v)];
            if (oldState != kVolumeRebuilding) {
                out.Add(fresh.inUse != 0 ? MemberOutEvent(fresh) : kEventMemberOutBroken, v, j);
            } else if (fresh.state == kVolumeDegraded) {
                out.Add(kEventMemberOutRebuildDegraded, v, j);
            } else if (fresh.state == kVolumeBroken) {
                out.Add(kEventMemberOutRebuildBroken, v, j);
            } else if (fresh.state == kVolumeRebuilding && fresh.rebuildMember != kNoRebuildMember) {
                out.Add(kEventMemberOutStillRebuilding, v, j);
            }
            // Any other fresh state of a rebuilding volume (it recovered or no longer rebuilds):
            // no event of its own.
        });
}

// A disk the controller flagged whose port shows it as before: it was pulled and put back (or
// reseated) between two polls. Told as its loss, then its return, each by what the volume became.
void PutBackEvents(const KRC5X_CONTROLLER_INFO& n, const KRC5X_CONTROLLER_INFO& o, uint8_t p, EventWriter& out)
{
    GoneDiskEvents(n, o, p, out);
    NewDiskEvents(n, p, out);
}

// Whether a port's disk belongs where it belonged: the same port state and the same slots.
bool SameMembership(const DISK_INFO& a, const DISK_INFO& b)
{
    constexpr size_t from = offsetof(DISK_INFO, portState);
    constexpr size_t to = offsetof(DISK_INFO, errorBits);
    return std::memcmp(reinterpret_cast<const uint8_t*>(&a) + from, reinterpret_cast<const uint8_t*>(&b) + from,
                       to - from)
        == 0;
}

// Where each fresh disk was in the stored record.
struct PortMatch {
    enum class Kind : uint8_t { None, Same, Moved, New };
    Kind kind = Kind::None;  // None: no disk in the fresh port
    uint8_t from = 0;        // the old port of a moved disk
};

// Finds each fresh disk in the stored record: in its own port, else in another port not yet
// taken, else nowhere (a new disk). `seen` marks the old ports taken, and those that held no disk.
void MatchPorts(const KRC5X_CONTROLLER_INFO& n, const KRC5X_CONTROLLER_INFO& o, PortMatch match[kControllerPorts],
                bool seen[kControllerPorts])
{
    for (uint8_t p = 0; p < kControllerPorts; ++p) {
        if (!IsFreeOrInVolume(n.disks[p].portState))
            continue;
        if (!IsFreeOrInVolume(o.disks[p].portState)) {
            seen[p] = true;
        } else if (SameDisk(o.disks[p], n.disks[p])) {
            seen[p] = true;
            match[p].kind = PortMatch::Kind::Same;
            continue;
        }
        match[p].kind = PortMatch::Kind::New;
        for (uint8_t j = 0; j < kControllerPorts; ++j) {
            if (seen[j])
                continue;
            if (!IsFreeOrInVolume(o.disks[j].portState)) {
                seen[j] = true;
                continue;
            }
            if (SameDisk(o.disks[j], n.disks[p])) {
                seen[j] = true;
                match[p] = {PortMatch::Kind::Moved, j};
                break;
            }
        }
    }
}

void VolumeEvents(const KRC5X_CONTROLLER_INFO& n, const KRC5X_CONTROLLER_INFO& o, EventWriter& out)
{
    for (uint8_t v = 0; v < kControllerVolumes; ++v) {
        const RAID_PORT& fresh = n.volumes[v];
        const uint8_t s = fresh.state;
        if (fresh.inUse == 0 || (s != kVolumeNormal && s != kVolumeRebuilding && s != kVolumeBackup))
            continue;
        const RAID_PORT& old = o.volumes[Counterpart(o, n, v)];
        if (s == kVolumeNormal) {
            const RAID_PORT& sameSlot = o.volumes[v];
            if ((old.state == kVolumeRebuilding || old.state == kVolumeBackup)
                && SameVolumeIdentity(sameSlot.name, sameSlot.tag, fresh.name, fresh.tag))
                out.Add(kEventRebuildDone, v, 0);
        } else if (s == old.state) {
            if (fresh.rebuildMember != kNoRebuildMember && fresh.rebuildMember == old.rebuildMember)
                out.Add(kEventRebuildProgress, v, 0);
        }
    }
}

void SettingsEvents(int controller, EventWriter& out)
{
    for (uint8_t v = 0; v < kControllerVolumes; ++v) {
        RAID_PORT volume;
        if (!ReadVolumeInfo(controller, v, &volume) || volume.inUse != kVolumeInUse)
            continue;
        if (volume.rebuildPriority != g_transport.rebuildPriorityBaseline[v]) {
            out.Add(kEventRebuildPriorityChanged, v, 0);
            g_transport.rebuildPriorityBaseline[v] = volume.rebuildPriority;
        }
        if (volume.standbyTimer != g_transport.standbyBaseline[v]) {
            out.Add(kEventStandbyTimerChanged, v, 0);
            g_transport.standbyBaseline[v] = volume.standbyTimer;
        }
    }
}

}  // namespace

int DiffControllerState(int controller, KRC5X_CONTROLLER_INFO* previous, const uint8_t report[2],
                        KRC5X_EVENTINFO events[kMaxEventsPerPoll], int* count)
{
    // The ports the report flagged belong to this derivation only, whatever it finds.
    const uint8_t flagged = g_transport.flaggedPorts;
    g_transport.flaggedPorts = 0;
    if (!IsControllerIndex(controller))
        return -1;
    KRC5X_CONTROLLER_INFO n;
    std::memset(&n, 0, sizeof(n));
    if (!ReadControllerInfo(controller, &n))
        return -1;
    KRC5X_CONTROLLER_INFO* entry = nullptr;
    const uint32_t stored = g_transport.controllerCount < static_cast<uint32_t>(kMaxControllers)
        ? g_transport.controllerCount
        : static_cast<uint32_t>(kMaxControllers);
    for (uint32_t i = 0; i < stored; ++i) {
        if (g_transport.storedControllers[i].controllerId == n.controllerId) {
            entry = &g_transport.storedControllers[i];
            break;
        }
    }
    if (entry == nullptr)
        return 0;
    KRC5X_CONTROLLER_INFO o;
    std::memcpy(&o, entry, sizeof(o));
    std::memcpy(entry, &n, sizeof(n));

    const uint8_t kind = report != nullptr ? report[0] : kReportNone;
    const uint8_t detail = report != nullptr ? report[1] : 0;
    EventWriter out(events, static_cast<uint8_t>(controller));
    if (kind == kReportDiskErrors) {
        DiskErrorEvents(detail, out);
    } else {
        PortMatch match[kControllerPorts];
        bool seen[kControllerPorts] = {};
        MatchPorts(n, o, match, seen);
        // Disks that went come first: a member is lost before a spare or a new disk takes its place.
        for (uint8_t j = 0; j < kControllerPorts; ++j) {
            if (!seen[j] && IsFreeOrInVolume(o.disks[j].portState))
                GoneDiskEvents(n, o, j, out);
        }
        for (uint8_t p = 0; p < kControllerPorts; ++p) {
            switch (match[p].kind) {
            case PortMatch::Kind::Same: {
                const int before = out.Count();
                SamePortEvents(n, o, p, out);
                if (out.Count() == before && (flagged & (1u << p)) != 0 && SameMembership(o.disks[p], n.disks[p]))
                    PutBackEvents(n, o, p, out);
                break;
            }
            case PortMatch::Kind::Moved:
                MovedDiskEvents(n, p, o, match[p].from, out);
                break;
            case PortMatch::Kind::New:
                NewDiskEvents(n, p, out);
                break;
            case PortMatch::Kind::None:
                break;
            }
        }
        VolumeEvents(n, o, out);
        if (kind == kReportMembershipErrors)
            DiskErrorEvents(detail, out);
        else if (kind == kReportMembership)
            SettingsEvents(controller, out);
    }
    const int written = out.Count();
    if (count != nullptr)
        *count = written;
    if (previous != nullptr)
        std::memcpy(previous, &o, sizeof(o));
    if (g_transport.spareEventArmed == 0)
        g_transport.spareEventArmed = 1;
    return written;
}
