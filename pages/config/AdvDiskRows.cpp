#include "AdvDiskRows.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "VXRaidAPI.h"
#include "VXRaidDefs.h"

namespace advmap {
namespace {

constexpr uint8_t kNoVolume = 0xFF;
constexpr int kLoneSpareColour = 5;

QString Word(int entry)
{
    return VXRaidTr(g_szCommonText[entry]);
}
QString DiskWord() { return Word(0); }
QString UnusedWord() { return Word(3); }
QString NewVolumeWord() { return Word(19); }
QString SpareWord() { return Word(21); }
QString BadWord() { return Word(23); }

QString Trimmed(const char* bytes)
{
    QString s;
    CVXRaidAPI::BytesToTrimmedString(bytes, s, 41);
    return s;
}

// A difference of unit counts as a piece capacity (negative and oversized values clamped).
int Units(int64_t value)
{
    return static_cast<int>(std::clamp<int64_t>(value, 0, std::numeric_limits<int>::max()));
}

// One extent a disk slot holds, as the usage queries report it.
struct Extent {
    bool spare = false;
    int volume = kNoVolume;  // volume slot 0-4, or 255 (a spare whose volume is gone)
    int member = 0;
    uint32_t start = 0;
    uint32_t size = 0;
    bool lastUnit = false;  // the disk's last unit counts for this extent
    QString recordedName;   // a spare: the name of the volume it recorded
};

bool ValidVolume(int v)
{
    return v >= 0 && v < kControllerVolumes;
}

// The extent in slot `slot` (0 A, 1 B) of `port`, from the usage query's outputs.
Extent ExtentOf(const KRC5X_CONTROLLER_INFO& info, int port, int slot, const uint32_t size[2],
                const uint32_t start[2], const uint8_t volume[2], const uint8_t member[2])
{
    const DISK_INFO& disk = info.disks[port];
    Extent e;
    e.spare = (slot == 0 ? disk.slotAKind : disk.slotBKind) == kSlotKindSpare;
    e.volume = volume[slot];
    e.member = member[slot];
    e.start = start[slot];
    e.size = size[slot];
    if (e.spare) {
        e.lastUnit = (slot == 0 ? disk.slotAFlag : disk.slotBFlag) == 1;
        e.recordedName = Trimmed(slot == 0 ? disk.slotAName : disk.slotBName);
    } else {
        e.lastUnit = ValidVolume(e.volume) && info.volumes[e.volume].volumeFlag0 == 1;
    }
    return e;
}

struct Usage {
    uint8_t bits = 0;
    Extent slot[2];
};

Usage UsageOf(const KRC5X_CONTROLLER_INFO& info, int port)
{
    Usage u;
    uint32_t size[2] = {};
    uint32_t start[2] = {};
    uint8_t volume[2] = {kNoVolume, kNoVolume};
    uint8_t member[2] = {};
    (void)CVXRaidAPI::GetPortUsage(&info, static_cast<uint8_t>(port), &u.bits, size, start, volume, member);
    for (int s = 0; s < 2; ++s)
        if ((u.bits & (1 << s)) != 0)
            u.slot[s] = ExtentOf(info, port, s, size, start, volume, member);
    return u;
}

Piece FreePiece(uint32_t units, bool bad)
{
    Piece p;
    p.look = Look::Free;
    const QString size = SizeText(units);
    p.label = bad ? QStringLiteral("%1(B)\n%2").arg(UnusedWord(), size) : QStringLiteral("%1\n%2").arg(UnusedWord(), size);
    p.tooltip = bad ? QStringLiteral("%1\n%2\n%3").arg(UnusedWord(), size, BadWord())
                    : QStringLiteral("%1\n%2").arg(UnusedWord(), size);
    return p;
}

// An existing extent's piece: member, spare of a volume, or lone spare.
Piece VolumePiece(const KRC5X_CONTROLLER_INFO& info, const Extent& e, uint32_t shownSize, bool bad, bool marked)
{
    Piece p;
    p.look = marked ? Look::MarkedVolume : Look::Volume;
    const QString size = SizeText(shownSize);
    const bool found = ValidVolume(e.volume);
    p.colour = found ? e.volume : kLoneSpareColour;
    const QString number = found ? QString::number(info.volumes[e.volume].hostPort) : QString();
    const QString bTag = bad ? QStringLiteral("(B)") : QString();
    if (!e.spare) {
        const QString name = found ? Trimmed(info.volumes[e.volume].name) : QString();
        p.label = QStringLiteral("M%1(P%2)%3\n%4").arg(e.member).arg(number, bTag, size);
        p.tooltip = QStringLiteral("%1(P%2)\n(M%3) %4").arg(name, number).arg(e.member).arg(size);
    } else if (found) {
        p.label = QStringLiteral("%1(P%2)%3\n%4").arg(SpareWord(), number, bTag, size);
        p.tooltip = QStringLiteral("%1(P%2)\n(%3) %4").arg(e.recordedName, number, SpareWord(), size);
    } else {
        p.label = QStringLiteral("%1%2\n%3").arg(SpareWord(), bTag, size);
        p.tooltip = QStringLiteral("%1\n(%2) %3").arg(e.recordedName, SpareWord(), size);
    }
    if (bad)
        p.tooltip += QLatin1Char('\n') + BadWord();
    return p;
}

Piece NewPiece(int member, uint32_t size, int id, int sizedChartId)
{
    Piece p;
    p.look = id == sizedChartId ? Look::Sized : Look::NewVolume;
    p.label = QStringLiteral("%1\n(M%2) %3").arg(NewVolumeWord()).arg(member).arg(SizeText(size));
    p.tooltip = p.label;
    p.clickId = id;
    return p;
}

// Lays out caps[0..4] (total and the four pieces in bar order) with the map's bar; the widths go
// to caps[5..8] and the capacities are left as the layout adjusts them.
void Layout(int caps[9], bool lastUnit)
{
    (void)CVXRaidAPI::ComputeSegmentWidths(caps, lastUnit, kBarWidth, kMinPieceWidth);
}

// Places the columns in `order` left to right from the bar's start; hidden columns take no room.
void Place(Line& line, const int* order, int count)
{
    int x = kBarX;
    for (int i = 0; i < count; ++i) {
        Piece& p = line.pieces[order[i]];
        if (p.look == Look::Hidden)
            continue;
        p.x = x;
        x += p.width;
    }
}

void DiskBox(Line& line, const DISK_INFO& disk, int port, uint32_t capacity, bool badForms)
{
    line.capacity = capacity;
    line.abnormal = badForms;
    const QString size = SizeText(capacity);
    const QString number = QString::number(port + 1);
    const QString model = Trimmed(disk.model);
    line.label = QStringLiteral("%1%2\n%3").arg(DiskWord(), number, size);
    line.tooltip = badForms ? QStringLiteral("%1%2 (%3)\n%4\n%5").arg(DiskWord(), number, BadWord(), model, size)
                            : QStringLiteral("%1%2\n%3\n%4").arg(DiskWord(), number, model, size);
}

Line WholeFreeLine(const DISK_INFO& disk, int port, uint32_t boxCapacity, bool bad)
{
    Line line;
    DiskBox(line, disk, port, boxCapacity, bad);
    line.pieces[1] = FreePiece(disk.capacity, bad);
    line.pieces[1].x = kBarX;
    line.pieces[1].width = kBarWidth;
    return line;
}

bool ValidPort(int port)
{
    return port >= 0 && port < kControllerPorts;
}

}  // namespace

QString SizeText(uint32_t units)
{
    QString s;
    CVXRaidAPI::FormatSizeGB(false, units, s);
    return s;
}

Line FreeLine(const KRC5X_CONTROLLER_INFO& info, int port)
{
    if (!ValidPort(port))
        return {};
    const DISK_INFO& disk = info.disks[port];
    const uint32_t shown = CVXRaidAPI::GetPortFreeSize(&info, static_cast<uint8_t>(port));
    const Usage u = UsageOf(info, port);
    const int64_t cap = disk.capacity;
    if (u.bits == 1) {
        const Extent& a = u.slot[0];
        Line line;
        DiskBox(line, disk, port, shown, false);
        int caps[9] = {Units(cap), Units(a.size), Units(cap - a.size), 0, 0, 0, 0, 0, 0};
        Layout(caps, a.lastUnit);
        line.pieces[1] = VolumePiece(info, a, static_cast<uint32_t>(caps[1]), false, false);
        line.pieces[1].width = caps[5];
        if (caps[2] > 0) {
            line.pieces[4] = FreePiece(static_cast<uint32_t>(caps[2]), false);
            line.pieces[4].width = caps[6];
        }
        const int order[] = {1, 4};
        Place(line, order, 2);
        return line;
    }
    if (u.bits == 2) {
        const Extent& b = u.slot[1];
        Line line;
        DiskBox(line, disk, port, shown, false);
        int caps[9] = {Units(cap), 0, Units(b.start), Units(b.size), Units(cap - b.start - b.size), 0, 0, 0, 0};
        Layout(caps, b.lastUnit);
        line.pieces[1] = FreePiece(b.start, false);
        line.pieces[1].width = caps[6];
        line.pieces[2] = VolumePiece(info, b, static_cast<uint32_t>(caps[3]), false, false);
        line.pieces[2].width = caps[7];
        if (caps[4] != 0) {
            line.pieces[3] = FreePiece(static_cast<uint32_t>(caps[4]), false);
            line.pieces[3].width = caps[8];
        }
        const int order[] = {1, 2, 3};
        Place(line, order, 3);
        return line;
    }
    return WholeFreeLine(disk, port, shown, false);
}

Line ExistingLine(const KRC5X_CONTROLLER_INFO& info, int port, const int* ticked, int nTicked)
{
    if (!ValidPort(port))
        return {};
    const DISK_INFO& disk = info.disks[port];
    const bool bad = disk.errorBits != 0;
    uint32_t bits = 0;
    uint8_t spareVolume[2] = {kNoVolume, kNoVolume};
    const uint32_t shown = CVXRaidAPI::GetPortFreeSize(&info, static_cast<uint8_t>(port), &bits, spareVolume);
    if (disk.portState != kPortStateInVolume || (bits & 3u) == 0)
        return WholeFreeLine(disk, port, disk.capacity, bad);

    // Marks: which slots belong to a ticked volume. A spare match ends the search.
    int marks = 0;
    if (ticked != nullptr) {
        const int n = std::clamp(nTicked, 0, kControllerVolumes);
        for (int i = 0; i < n; ++i) {
            const int v = ticked[i];
            if (!ValidVolume(v))
                continue;
            const RAID_PORT& vol = info.volumes[v];
            bool member = false;
            const int count = std::min<int>(vol.memberCount, 5);
            for (int j = 0; j < count && !member; ++j) {
                if (vol.members[j].port == port) {
                    marks |= vol.members[j].memberKind == 1 ? 2 : 1;
                    member = true;
                }
            }
            if (member)
                continue;
            auto sameVolume = [&vol](const char* name, const char* tag) {
                return std::equal(name, name + 41, vol.name) && std::equal(tag, tag + 21, vol.tag);
            };
            if (disk.slotAKind == kSlotKindSpare && sameVolume(disk.slotAName, disk.slotATag)) {
                marks |= 1;
                break;
            }
            if (disk.slotBKind == kSlotKindSpare && sameVolume(disk.slotBName, disk.slotBTag)) {
                marks |= 2;
                break;
            }
        }
    }

    // The extents of the counted slots, members from their volume's member entry.
    Extent ext[2];
    for (int s = 0; s < 2; ++s) {
        if ((bits & (1u << s)) == 0)
            continue;
        Extent& e = ext[s];
        const uint8_t kind = s == 0 ? disk.slotAKind : disk.slotBKind;
        e.spare = kind == kSlotKindSpare;
        if (e.spare) {
            e.volume = spareVolume[s];
            e.start = s == 0 ? uint32_t{disk.slotAStart} : uint32_t{disk.slotBStart};
            e.size = s == 0 ? uint32_t{disk.slotASize} : uint32_t{disk.slotBSize};
            e.lastUnit = (s == 0 ? disk.slotAFlag : disk.slotBFlag) == 1;
            e.recordedName = Trimmed(s == 0 ? disk.slotAName : disk.slotBName);
        } else {
            e.volume = s == 0 ? disk.slotAVolume : disk.slotBVolume;
            e.member = s == 0 ? disk.slotAMember : disk.slotBMember;
            if (ValidVolume(e.volume) && e.member >= 0 && e.member < 5) {
                const VOLUME_MEMBER& m = info.volumes[e.volume].members[e.member];
                e.start = m.start;
                e.size = m.size;
                e.lastUnit = info.volumes[e.volume].volumeFlag0 == 1;
            }
        }
    }

    Line line;
    DiskBox(line, disk, port, shown, bad);
    const int64_t cap = disk.capacity;
    const bool hasA = (bits & 1u) != 0;
    const bool hasB = (bits & 2u) != 0;
    int caps[9] = {Units(cap), 0, 0, 0, 0, 0, 0, 0, 0};
    bool lastUnit = true;
    if (hasA) {
        caps[1] = Units(ext[0].size);
        lastUnit = lastUnit && ext[0].lastUnit;
    }
    if (hasB) {
        caps[2] = Units(int64_t{ext[1].start} - (hasA ? ext[0].size : 0));
        caps[3] = Units(ext[1].size);
        caps[4] = Units(cap - ext[1].start - ext[1].size);
        lastUnit = lastUnit && ext[1].lastUnit;
    } else {
        caps[2] = Units(cap - ext[0].size);
    }
    Layout(caps, lastUnit);
    if (hasA) {
        line.pieces[1] = VolumePiece(info, ext[0], ext[0].size, bad, (marks & 1) != 0);
        line.pieces[1].width = caps[5];
        if (caps[2] > 0) {
            line.pieces[4] = FreePiece(static_cast<uint32_t>(caps[2]), bad);
            line.pieces[4].width = caps[6];
        }
    } else {
        line.pieces[1] = FreePiece(static_cast<uint32_t>(caps[2]), bad);
        line.pieces[1].width = caps[6];
    }
    if (hasB) {
        line.pieces[2] = VolumePiece(info, ext[1], ext[1].size, bad, (marks & 2) != 0);
        line.pieces[2].width = caps[7];
        if (caps[4] > 0) {
            line.pieces[3] = FreePiece(static_cast<uint32_t>(caps[4]), bad);
            line.pieces[3].width = caps[8];
        }
    }
    const int order[] = {1, 4, 2, 3};
    Place(line, order, 4);
    return line;
}

Line MemberLine(const KRC5X_CONTROLLER_INFO& info, int port, const RAID_VOLUME& volume, int member, int sizedChartId)
{
    if (!ValidPort(port) || member < 0 || member >= kRequestMembers)
        return {};
    const DISK_INFO& disk = info.disks[port];
    const uint32_t n = volume.nMemberSize[member];
    const Usage u = UsageOf(info, port);
    const int64_t cap = disk.capacity;
    int caps[9] = {Units(cap), 0, 0, 0, 0, 0, 0, 0, 0};
    Line line;
    if ((u.bits & 2u) != 0) {
        const Extent& b = u.slot[1];
        caps[1] = Units(n);
        caps[2] = Units(int64_t{b.start} - n);
        caps[3] = Units(b.size);
        caps[4] = Units(cap - b.start - b.size);
        Layout(caps, false);
        line.pieces[1] = NewPiece(member, n, ChartId(port, 1), sizedChartId);
        line.pieces[1].width = caps[5];
        line.pieces[2] = VolumePiece(info, b, b.size, false, false);
        line.pieces[2].width = caps[7];
        if (caps[4] != 0) {
            line.pieces[3] = FreePiece(static_cast<uint32_t>(caps[4]), false);
            line.pieces[3].width = caps[8];
        }
        if (caps[2] != 0) {
            line.pieces[4] = FreePiece(static_cast<uint32_t>(caps[2]), false);
            line.pieces[4].width = caps[6];
        }
        const int order[] = {1, 4, 2, 3};
        Place(line, order, 4);
    } else if (u.bits == 1) {
        const Extent& a = u.slot[0];
        caps[1] = Units(a.size);
        caps[3] = Units(n);
        caps[4] = Units(cap - a.size - n);
        Layout(caps, false);
        line.pieces[1] = VolumePiece(info, a, a.size, false, false);
        line.pieces[1].width = caps[5];
        line.pieces[2] = NewPiece(member, n, ChartId(port, 2), sizedChartId);
        line.pieces[2].width = caps[7];
        if (caps[4] != 0) {
            line.pieces[3] = FreePiece(static_cast<uint32_t>(caps[4]), false);
            line.pieces[3].width = caps[8];
        }
        const int order[] = {1, 2, 3};
        Place(line, order, 3);
    } else {
        caps[1] = Units(n);
        caps[2] = Units(cap - n);
        Layout(caps, false);
        line.pieces[1] = NewPiece(member, n, ChartId(port, 1), sizedChartId);
        line.pieces[1].width = caps[5];
        if (caps[2] != 0) {
            line.pieces[4] = FreePiece(static_cast<uint32_t>(caps[2]), false);
            line.pieces[4].width = caps[6];
        }
        const int order[] = {1, 4};
        Place(line, order, 2);
    }
    const int64_t shown = int64_t{caps[1]} + caps[2] + caps[3] + caps[4];
    DiskBox(line, disk, port, static_cast<uint32_t>(std::clamp<int64_t>(shown, 0, UINT32_MAX)), false);
    return line;
}

}  // namespace advmap
