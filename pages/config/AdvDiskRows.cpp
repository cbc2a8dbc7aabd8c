/*
 * Works out what one disk's row shows: as a candidate for a new volume, with its existing volumes,
 * or as a member of the volume being built. The three line builders find the disk's counted slots,
 * fill a nine-entry array with the disk's capacity and four part capacities, let Layout turn these
 * into widths, then put pieces into columns and place them. Column numbers are not screen order:
 * the free part after slot A is column 4 but stands second, so widths caps[5] to caps[8] belong to
 * columns 1, 4, 2, 3. No state is kept between calls.
 */
#include "AdvDiskRows.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>

#include "DiskMapRow.h"
#include "VXRaidAPI.h"

namespace advmap {
namespace {

using diskmap::SlotExtent;

// A difference of unit counts as a piece capacity (negative and oversized values clamped).
int Units(int64_t value)
{
    // Callers subtract in 64 bits, so a region reaching past the disk gives a negative number here
    // instead of a huge unsigned one. With capacity 100, start 60 and size 50, the rest is -10 and
    // becomes 0, so no free piece is drawn.
    return static_cast<int>(std::clamp<int64_t>(value, 0, std::numeric_limits<int>::max()));
}

// The counted slots of a disk (bit 0 slot A, bit 1 slot B) with what each holds.
struct Usage {
    uint32_t bits = 0;
    // An entry whose bit is clear keeps its defaults, so test the bit before using it.
    SlotExtent slot[2];
};

// The bits come from the caller because ExistingLine and UsageOf get them from different queries.
// The free-size query is made here only for the spare-volume indices; its result is dropped.
Usage Describe(const KRC5X_CONTROLLER_INFO& info, int port, uint32_t bits)
{
    Usage u;
    u.bits = bits & 3u;
    // Preset so that an entry the query does not write reads as "not found" and not as volume 0.
    uint8_t spareVolume[2] = {diskmap::kNoVolume, diskmap::kNoVolume};
    (void)CVXRaidAPI::GetPortFreeSize(&info, static_cast<uint8_t>(port), nullptr, spareVolume);
    for (int s = 0; s < 2; ++s)
        if ((u.bits & (1u << s)) != 0)
            u.slot[s] = diskmap::DescribeSlot(info, static_cast<uint8_t>(port), s, spareVolume[s]);
    return u;
}

// The slots a new extent has to make room for, as the usage query counts them.
Usage UsageOf(const KRC5X_CONTROLLER_INFO& info, int port)
{
    // Starts at 0, so if the query writes nothing the disk counts as having no slots in use.
    uint8_t bits = 0;
    (void)CVXRaidAPI::GetPortUsage(&info, static_cast<uint8_t>(port), &bits);
    return Describe(info, port, bits);
}

Piece FreePiece(uint32_t units, bool bad)
{
    Piece p;
    p.look = Look::Free;
    const diskmap::PartTexts t = diskmap::FreeTexts(units, bad);
    p.label = t.text;
    p.tooltip = t.toolTip;
    return p;
}

// An existing extent's piece: member, spare of a volume, or lone spare.
Piece VolumePiece(const SlotExtent& e, uint32_t shownSize, bool bad, bool marked)
{
    // The printed size is separate from the extent's own: FreeLine passes the capacity as adjusted
    // by the layout, the other builders pass the stored size.
    Piece p;
    p.look = marked ? Look::MarkedVolume : Look::Volume;
    p.colour = e.colour;
    const diskmap::PartTexts t = diskmap::SlotTexts(e, shownSize, bad);
    p.label = t.text;
    p.tooltip = t.toolTip;
    return p;
}

// The chart id decides both the look and the press. For port 2, column 1 the id is 11, and the
// piece gets the sized look only if sizedChartId is 11 too.
Piece NewPiece(int member, uint32_t size, int id, int sizedChartId)
{
    Piece p;
    p.look = id == sizedChartId ? Look::Sized : Look::NewVolume;
    const diskmap::PartTexts t = diskmap::NewVolumeTexts(member, size);
    p.label = t.text;
    p.tooltip = t.toolTip;
    p.clickId = id;
    return p;
}

// Puts `piece` into `column` with `width`.
void Put(Line& line, int column, Piece piece, int width)
{
    piece.width = width;
    line.pieces[column] = std::move(piece);
}

// A free piece of `units` in `column`, when there are any.
void PutFree(Line& line, int column, int units, int width, bool bad)
{
    // With no units the column stays Hidden, and Place then gives it no room, whatever width the
    // layout returned for it.
    if (units > 0)
        Put(line, column, FreePiece(static_cast<uint32_t>(units), bad), width);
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
    // Run this after every Put, since it reads looks and widths. With widths 100 and 184 in
    // columns 1 and 4, the pieces start at x 295 and 395 and end at 579, the bar's right edge.
    int x = kBarX;
    for (int i = 0; i < count; ++i) {
        Piece& p = line.pieces[order[i]];
        if (p.look == Look::Hidden)
            continue;
        p.x = x;
        x += p.width;
    }
}

// The caller decides on the bad-sector forms: FreeLine and MemberLine pass false even when the
// disk has bad sectors.
void DiskBox(Line& line, const DISK_INFO& disk, int port, uint32_t capacity, bool badForms)
{
    line.capacity = capacity;
    line.abnormal = badForms;
    QString model;
    CVXRaidAPI::BytesToTrimmedString(disk.model, model, 41);
    const diskmap::PartTexts t = diskmap::DiskBoxTexts(static_cast<uint8_t>(port), model, capacity, badForms);
    line.label = t.text;
    line.tooltip = t.toolTip;
}

// The box and the bar may print different capacities: the box takes the caller's figure, the bar
// the disk's full capacity. A single piece fills the bar, so no layout is needed.
Line WholeFreeLine(const DISK_INFO& disk, int port, uint32_t boxCapacity, bool bad)
{
    Line line;
    DiskBox(line, disk, port, boxCapacity, bad);
    line.pieces[1] = FreePiece(disk.capacity, bad);
    line.pieces[1].x = kBarX;
    line.pieces[1].width = kBarWidth;
    return line;
}

// Guards the index into info.disks. The builders answer an invalid port with a default line whose
// pieces are all hidden.
bool ValidPort(int port)
{
    return port >= 0 && port < kControllerPorts;
}

}  // namespace

QString SizeText(uint32_t units)
{
    return diskmap::CapacityText(units);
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
        const SlotExtent& a = u.slot[0];
        Line line;
        DiskBox(line, disk, port, shown, false);
        // With a disk of 1000 and slot A holding 400, the parts are 400 and 600, and their widths
        // come back in caps[5] and caps[6].
        int caps[9] = {Units(cap), Units(a.size), Units(cap - a.size), 0, 0, 0, 0, 0, 0};
        Layout(caps, a.wholeCapacity);
        // Reads caps[1] after Layout, so the label prints the adjusted capacity.
        Put(line, 1, VolumePiece(a, static_cast<uint32_t>(caps[1]), false, false), caps[5]);
        PutFree(line, 4, caps[2], caps[6], false);
        const int order[] = {1, 4};
        Place(line, order, 2);
        return line;
    }
    if (u.bits == 2) {
        const SlotExtent& b = u.slot[1];
        Line line;
        DiskBox(line, disk, port, shown, false);
        // The part for slot A stays 0, and the free part before slot B is the second one. With
        // capacity 1000, start 300 and size 500, the parts are 0, 300, 500, 200. That free part is
        // drawn in column 1, which is why column 1 takes caps[6].
        int caps[9] = {Units(cap), 0, Units(b.start), Units(b.size), Units(cap - b.start - b.size), 0, 0, 0, 0};
        Layout(caps, b.wholeCapacity);
        Put(line, 1, FreePiece(b.start, false), caps[6]);
        Put(line, 2, VolumePiece(b, static_cast<uint32_t>(caps[3]), false, false), caps[7]);
        PutFree(line, 3, caps[4], caps[8], false);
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
    const uint32_t shown = CVXRaidAPI::GetPortFreeSize(&info, static_cast<uint8_t>(port), &bits);
    // Here the box shows the disk's full capacity and not the figure from the free-size query.
    if (disk.portState != kPortStateInVolume || (bits & 3u) == 0)
        return WholeFreeLine(disk, port, disk.capacity, bad);

    // Marks: which slots belong to a ticked volume. A spare match ends the search.
    int marks = 0;
    if (ticked != nullptr) {
        const int n = std::clamp(nTicked, 0, kControllerVolumes);
        for (int i = 0; i < n; ++i) {
            const int v = ticked[i];
            if (v < 0 || v >= kControllerVolumes)
                continue;
            const RAID_PORT& vol = info.volumes[v];
            bool member = false;
            const int count = std::min<int>(vol.memberCount, 5);
            for (int j = 0; j < count && !member; ++j) {
                if (vol.members[j].port == port) {
                    // Bit 1 marks slot A and bit 2 slot B, the same numbering as the counted bits.
                    // Kind 1 stands for slot B, any other kind for slot A.
                    marks |= vol.members[j].memberKind == 1 ? 2 : 1;
                    member = true;
                }
            }
            // The search goes on to the next ticked volume, since the disk's other slot may belong
            // to that one.
            if (member)
                continue;
            // Name and tag must both match over their full length, so two volumes that share a
            // name are told apart by the tag.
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

    // The extents of the counted slots.
    const Usage u = Describe(info, port, bits);
    const SlotExtent* ext = u.slot;

    Line line;
    DiskBox(line, disk, port, shown, bad);
    const int64_t cap = disk.capacity;
    const bool hasA = (bits & 1u) != 0;
    const bool hasB = (bits & 2u) != 0;
    // Example: capacity 1000, slot A of 300, slot B from 500 with 400 give the parts 300, 200,
    // 400, 100.
    int caps[9] = {Units(cap), 0, 0, 0, 0, 0, 0, 0, 0};
    // Stays true only if the flag of each counted slot is set; one clear flag makes it false.
    bool lastUnit = true;
    if (hasA) {
        caps[1] = Units(ext[0].size);
        lastUnit = lastUnit && ext[0].wholeCapacity;
    }
    if (hasB) {
        caps[2] = Units(int64_t{ext[1].start} - (hasA ? ext[0].size : 0));
        caps[3] = Units(ext[1].size);
        caps[4] = Units(cap - ext[1].start - ext[1].size);
        lastUnit = lastUnit && ext[1].wholeCapacity;
    } else {
        // Without slot B, slot A must be counted, because a disk with neither bit has already
        // returned above.
        caps[2] = Units(cap - ext[0].size);
    }
    Layout(caps, lastUnit);
    if (hasA) {
        Put(line, 1, VolumePiece(ext[0], ext[0].size, bad, (marks & 1) != 0), caps[5]);
        PutFree(line, 4, caps[2], caps[6], bad);
    } else {
        // Without slot A, column 1 shows the free part before slot B, so it takes the second width
        // and not the first.
        Put(line, 1, FreePiece(static_cast<uint32_t>(caps[2]), bad), caps[6]);
    }
    if (hasB) {
        Put(line, 2, VolumePiece(ext[1], ext[1].size, bad, (marks & 2) != 0), caps[7]);
        PutFree(line, 3, caps[4], caps[8], bad);
    }
    // One order serves every combination of slots because hidden columns are skipped.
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
    // The new extent goes where the disk has room: before slot B if that is counted, else after
    // slot A, else at the start of the disk. This must agree with PlaceOnDisk, which chooses the
    // member's start and room.
    if ((u.bits & 2u) != 0) {
        const SlotExtent& b = u.slot[1];
        caps[1] = Units(n);
        // What is left between the new extent and slot B: with start 500 and a new extent of 300,
        // 200 units go to column 4.
        caps[2] = Units(int64_t{b.start} - n);
        caps[3] = Units(b.size);
        caps[4] = Units(cap - b.start - b.size);
        Layout(caps, false);
        Put(line, 1, NewPiece(member, n, ChartId(port, 1), sizedChartId), caps[5]);
        Put(line, 2, VolumePiece(b, b.size, false, false), caps[7]);
        PutFree(line, 3, caps[4], caps[8], false);
        PutFree(line, 4, caps[2], caps[6], false);
        const int order[] = {1, 4, 2, 3};
        Place(line, order, 4);
    } else if (u.bits == 1) {
        const SlotExtent& a = u.slot[0];
        caps[1] = Units(a.size);
        caps[3] = Units(n);
        // The new extent follows slot A directly, so caps[2] stays 0. With capacity 1000, slot A
        // of 400 and a new extent of 599, one unit is left here.
        caps[4] = Units(cap - a.size - n);
        Layout(caps, false);
        Put(line, 1, VolumePiece(a, a.size, false, false), caps[5]);
        // The new extent sits in column 2 in this case, so its id must be built with column 2 for
        // a press to reach the right chart.
        Put(line, 2, NewPiece(member, n, ChartId(port, 2), sizedChartId), caps[7]);
        PutFree(line, 3, caps[4], caps[8], false);
        const int order[] = {1, 2, 3};
        Place(line, order, 3);
    } else {
        caps[1] = Units(n);
        caps[2] = Units(cap - n);
        Layout(caps, false);
        Put(line, 1, NewPiece(member, n, ChartId(port, 1), sizedChartId), caps[5]);
        PutFree(line, 4, caps[2], caps[6], false);
        const int order[] = {1, 4};
        Place(line, order, 2);
    }
    // Adds up the parts as Layout left them, so the box agrees with the bar. This is why the box
    // is filled last here, while the other builders fill it first.
    const int64_t shown = int64_t{caps[1]} + caps[2] + caps[3] + caps[4];
    DiskBox(line, disk, port, static_cast<uint32_t>(std::clamp<int64_t>(shown, 0, UINT32_MAX)), false);
    return line;
}

}  // namespace advmap
