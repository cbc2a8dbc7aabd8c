// The disk map of the RAID and disk information page: the controller view (the shared existing
// rows), the volume view and the two disk views.
#include "RaidDiskPage.h"

#include <QLabel>
#include <QRadialGradient>

#include <algorithm>
#include <cstring>

#include "DiskChart.h"
#include "DiskMapRow.h"
#include "VXRaidAPI.h"
#include "VXRaidDefs.h"

using namespace detailtree;

namespace {

// Both corners are inclusive, as QRect takes them from two points: Corners(5, 5, 184, 184) is 180
// by 180 pixels, not 179. The geometry numbers in the code below count on this.
QRect Corners(int left, int top, int right, int bottom)
{
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

// The disk views' volume brush: a light spot above the middle fading into the volume's colour.
QBrush DiskVolumeBrush(int colourIndex)
{
    // The centre and the focal point are the same, so the fade is even in all directions. The big
    // chart is 190 pixels wide and high, which puts this point on its vertical middle line and
    // about 20 pixels above its centre.
    QRadialGradient gradient(QPointF(95, 75), 90, QPointF(95, 75));
    gradient.setColorAt(0.0, QColor(QStringLiteral("cornsilk")));
    gradient.setColorAt(1.0, diskmap::VolumeColour(colourIndex));
    return QBrush(gradient);
}

// The row is used as a direct index, so callers must pass one that exists in g_szCommonText.
QString Label(int row)
{
    return VXRaidTr(g_szCommonText[row]);
}

// Compares all n bytes and does not stop at a terminating zero: two fields with the same text but
// different bytes after it count as different.
bool SameField(const char* a, const char* b, std::size_t n)
{
    return std::memcmp(a, b, n) == 0;
}

}  // namespace

// Hides the charts and labels but deletes none of them. Each view then shows again just the pieces
// it needs, so nothing from the previous selection stays on screen.
void RaidDiskPage::hideDiskMap()
{
    diskmap::HideGrid(m_charts);
    m_bigChart->setVisible(false);
    for (int i = 0; i < kLegends; ++i) {
        m_legendCharts[i]->setVisible(false);
        m_legendLabels[i]->setVisible(false);
    }
}

void RaidDiskPage::drawDiskMap(const QByteArray& key)
{
    // The size test comes first because the bytes at 0, 1, 2 and 5 are read by index. A malformed
    // key returns before hideDiskMap and leaves the present map standing, while a well-formed key
    // with kind 0 or a controller out of range clears it.
    if (key.size() != kSelectedItemKeySize || static_cast<uint8_t>(key[0]) > ITEM_SPARE_DISK)
        return;
    const uint8_t kind = static_cast<uint8_t>(key[0]);
    const uint8_t c = static_cast<uint8_t>(key[1]);
    const uint8_t v = static_cast<uint8_t>(key[2]);
    const uint8_t p = static_cast<uint8_t>(key[5]);
    hideDiskMap();
    if (kind == 0 || c >= kMaxControllers)
        return;
    const KRC5X_CONTROLLER_INFO& info = m_blocks[c].controllerInfo;
    switch (kind) {
    case ITEM_CONTROLLER:
        diskmap::DrawExistingRows(m_charts, info, diskmap::kInfoPageRows, diskmap::RowStyle{false, true});
        break;
    case ITEM_RAID:
        if (v < kControllerVolumes)
            drawVolumeView(c, v);
        break;
    case ITEM_SINGLE_DISK:
    case ITEM_FREE_DISK:
        if (p < kControllerPorts)
            drawUnusedDiskView(c, p);
        break;
    // Member and spare disks end up here. Both show the whole disk with its slots, whichever slot
    // the key came from.
    default:
        if (p < kControllerPorts)
            drawDividedDiskView(c, p);
        break;
    }
}

// ---- Volume view ----------------------------------------------------------------------------

void RaidDiskPage::drawVolumeView(uint8_t c, uint8_t v)
{
    // Members come first, then the spares that belong to this volume, all numbered by one running
    // row counter so that the two groups follow each other without a gap.
    const KRC5X_CONTROLLER_INFO& info = m_blocks[c].controllerInfo;
    const RAID_PORT& vol = info.volumes[v];
    int row = 0;
    // memberCount comes from the record, so it is capped before it is used to walk the members.
    const int members = std::min<int>(vol.memberCount, kControllerPorts);
    for (int j = 0; j < members; ++j) {
        const VOLUME_MEMBER& m = vol.members[j];
        // A skipped member uses up no row, but j still advances. With members 0 and 2 present, the
        // rows are 0 and 1 while the member numbers handed on stay 0 and 2.
        if (m.present == 0 || m.port >= kControllerPorts)
            continue;
        drawVolumeRow(info, v, m.port, m.memberKind, true, j, row++);
    }
    for (uint8_t p = 0; p < kControllerPorts; ++p) {
        const DISK_INFO& d = info.disks[p];
        if (d.portState != kPortStateInVolume)
            continue;
        int slot = -1;
        // A spare is tied to its volume by name and tag together, not by an index. Slot A is tried
        // first, so a disk matching in both slots still gets one row.
        if (d.slotAKind == kSlotKindSpare && SameField(d.slotAName, vol.name, sizeof vol.name) &&
            SameField(d.slotATag, vol.tag, sizeof vol.tag))
            slot = 0;
        else if (d.slotBKind == kSlotKindSpare && SameField(d.slotBName, vol.name, sizeof vol.name) &&
                 SameField(d.slotBTag, vol.tag, sizeof vol.tag))
            slot = 1;
        if (slot >= 0)
            drawVolumeRow(info, v, p, slot, false, 0, row++);
    }
}

// Draws one disk as a box plus a bar of up to four parts: slot A, the space after it, slot B and
// the space after that. The slot belonging to the viewed volume gets the selected border and its
// own texts; the other slot is drawn plain.
void RaidDiskPage::drawVolumeRow(const KRC5X_CONTROLLER_INFO& info, uint8_t v, uint8_t port, int selectedSlot,
                                 bool memberRow, int memberIndex, int row)
{
    using namespace diskmap;
    const RowLayout& layout = kInfoPageRows;
    const DISK_INFO& d = info.disks[port];
    const bool bad = IsBadDisk(d);
    int bits = 0;
    uint8_t spareVolume[2] = {kNoVolume, kNoVolume};
    // Bit 0 of bits stands for slot A and bit 1 for slot B. spareVolume is filled per slot and
    // starts as kNoVolume.
    const uint32_t boxUnits = CVXRaidAPI::GetPortCapacityInfo(&info, port, &bits, spareVolume);
    DrawDiskBox(GridChart(m_charts, port, ColumnDiskBox), port, d, boxUnits, layout.boxPlace(row));

    // For a member row the slot number is the memberKind byte of the record and may hold other
    // values. Such a row keeps its disk box but gets no bar, and the shift by selectedSlot below
    // is never reached.
    if (selectedSlot != 0 && selectedSlot != 1)
        return;
    const bool selectedCounts = (bits & (1 << selectedSlot)) != 0;
    // A member row needs its slot to be counted in bits; a spare row is drawn even when it is not.
    if (memberRow && !selectedCounts)
        return;
    // The selected slot is forced into the bar, the other one joins only when its bit is set. For
    // a spare in slot 1 with bits = 1, both entries are true.
    const bool inBar[2] = {selectedSlot == 0 || (bits & 1) != 0, selectedSlot == 1 || (bits & 2) != 0};
    SlotExtent extent[2];
    for (int s = 0; s < 2; ++s)
        if (inBar[s])
            extent[s] = DescribeSlot(info, port, s, spareVolume[s]);
    int values[9];
    // A null extent tells the calculation that the slot is absent. Of the results, 1 and 3 are the
    // units of slots A and B, 2 and 4 the free space after each, and 5 to 8 are the matching
    // figures handed to the bar placer in the same order.
    ComputeSlotBar(values, d.capacity, inBar[0] ? &extent[0] : nullptr, inBar[1] ? &extent[1] : nullptr, layout);

    const PartBorder plain = PlainBorder();
    const PartBorder selected = SelectedBorder();
    const RAID_PORT& vol = info.volumes[v];
    QString volumeName;
    CVXRaidAPI::BytesToTrimmedString(vol.name, volumeName, sizeof vol.name);
    // Picks brush, border and texts for a slot. It reads extent[s], which is filled only when
    // inBar[s] is true, so call it only for such slots. The border it hands back points at the two
    // locals above and must not outlive this function.
    auto slotPart = [&](int s, uint32_t units, QBrush* brush, const PartBorder** border) {
        if (s == selectedSlot) {
            *brush = VolumeBrush(v);
            *border = &selected;
            if (memberRow)
                return MemberTexts(memberIndex, vol.hostPort, volumeName, units, bad);
            return SpareTexts(vol.hostPort, extent[s].name, units, bad);
        }
        *brush = VolumeBrush(extent[s].colour);
        *border = &plain;
        return SlotTexts(extent[s], units, bad);
    };
    BarPlacer bar(m_charts, port, row, layout);
    QBrush brush;
    const PartBorder* border = nullptr;
    if (inBar[0]) {
        const PartTexts t = slotPart(0, BarUnits(values[1]), &brush, &border);
        bar.place(ColumnSlotA, values[5], brush, t, border);
        if (values[2] != 0)
            bar.place(ColumnAfterA, values[6], FreeBrush(), FreeTexts(BarUnits(values[2]), bad), nullptr);
    } else if (values[2] != 0) {
        // Without slot A the free space in front of slot B moves into slot A's column. It then
        // opens the bar, and it gets the plain border that free parts further along do without.
        bar.place(ColumnSlotA, values[6], FreeBrush(), FreeTexts(BarUnits(values[2]), bad), &plain);
    }
    if (inBar[1]) {
        const PartTexts t = slotPart(1, BarUnits(values[3]), &brush, &border);
        bar.place(ColumnSlotB, values[7], brush, t, border);
    }
    if (values[4] != 0)
        bar.place(ColumnAfterB, values[8], FreeBrush(), FreeTexts(BarUnits(values[4]), bad), nullptr);
}

// ---- Disk views -----------------------------------------------------------------------------

void RaidDiskPage::showLegend(int i, const QBrush& brush, const QString& text)
{
    // An index outside the legend arrays is ignored, so callers need not check it.
    if (i < 0 || i >= kLegends)
        return;
    DiskChart* square = m_legendCharts[i];
    square->setShape(DiskChart::ShapeRectangle, Corners(0, 0, 14, 14), false);
    square->setBrush(brush, false);
    square->setGeometry(Corners(390, 160 + 20 * i, 404, 174 + 20 * i));
    square->setVisible(true);
    m_legendLabels[i]->setText(text);
    m_legendLabels[i]->setGeometry(Corners(408, 158 + 20 * i, 577, 177 + 20 * i));
    m_legendLabels[i]->setVisible(true);
}

// An unused disk has no slots to look at, so the circle is one free colour with a single legend
// line showing the full capacity from the disk record.
void RaidDiskPage::drawUnusedDiskView(uint8_t c, uint8_t p)
{
    const DISK_INFO& d = m_blocks[c].controllerInfo.disks[p];
    m_bigChart->setShape(DiskChart::ShapeEllipse, Corners(5, 5, 184, 184), false);
    m_bigChart->setBrush(diskmap::FreeBrush(), false);
    m_bigChart->setGeometry(Corners(190, 155, 379, 344));
    m_bigChart->setVisible(true);
    const QString format = QString::fromLatin1(diskmap::IsBadDisk(d) ? "%1(%2)(B) - %3" : "%1(%2) - %3");
    // The three texts go into one arg call, which replaces all the markers in a single pass; a
    // percent sign inside a translated text cannot be taken for a marker.
    showLegend(0, diskmap::FreeBrush(), format.arg(Label(0), Label(3), diskmap::CapacityText(d.capacity)));
}

// Works in three steps: collect the counted slots as parts, turn their sizes into degrees, then
// write one legend line per part and one for the unused rest. A part's legend line is shown even
// when its slice is too small to draw.
void RaidDiskPage::drawDividedDiskView(uint8_t c, uint8_t p)
{
    const KRC5X_CONTROLLER_INFO& info = m_blocks[c].controllerInfo;
    const DISK_INFO& d = info.disks[p];
    const bool bad = diskmap::IsBadDisk(d);
    int mask = 0;
    uint8_t spareVolume[2] = {diskmap::kNoVolume, diskmap::kNoVolume};
    const uint32_t total = CVXRaidAPI::GetPortCapacityInfo(&info, p, &mask, spareVolume);
    // With neither slot counted there is nothing to divide. The map stays empty, because
    // drawDiskMap has already hidden the old one.
    if ((mask & 3) == 0)
        return;

    struct Part {
        uint64_t size = 0;
        QBrush brush;
        QString text;
    };
    // Parts are packed: when only slot B is counted it becomes parts[0]. Use n, not the slot
    // number, to index them afterwards.
    Part parts[2];
    int n = 0;
    uint64_t used = 0;
    for (int s = 0; s < 2; ++s) {
        if ((mask & (1 << s)) == 0)
            continue;
        const uint8_t kind = s == 0 ? d.slotAKind : d.slotBKind;
        const uint8_t volume = s == 0 ? d.slotAVolume : d.slotBVolume;
        const uint8_t member = s == 0 ? d.slotAMember : d.slotBMember;
        Part& part = parts[n++];
        // These defaults stand when the slot is neither a spare nor a valid volume member: the
        // part then has size 0 and no name, but still takes a legend line.
        int colour = diskmap::kLoneSpareColour;
        QString name;
        if (kind == kSlotKindSpare) {
            part.size = s == 0 ? d.slotASize : d.slotBSize;
            if (spareVolume[s] < kControllerVolumes)
                colour = spareVolume[s];
            name = Label(21);
        } else if (volume < kControllerVolumes && member < kControllerPorts) {
            const RAID_PORT& vol = info.volumes[volume];
            // A member's size comes from the volume's member entry, whereas a spare's size comes
            // from the slot fields of the disk itself.
            part.size = vol.members[member].size;
            colour = volume;
            name = RaidLevelText(vol.level, vol.memberCount);
        }
        part.brush = DiskVolumeBrush(colour);
        part.text = QString::fromLatin1(bad ? "%1(B) - %2" : "%1 - %2")
                        .arg(name, diskmap::CapacityText(static_cast<uint32_t>(std::min<uint64_t>(part.size, UINT32_MAX))));
        used += part.size;
    }
    // The unused rest never goes below zero, even when the regions claim more than the disk.
    const uint64_t rest = used >= total ? 0 : total - used;
    // Whole degrees of the pie; a disk of capacity 0 has no share to show.
    auto degrees = [total](uint64_t size) -> int {
        // The division rounds down: 250 of 1000 gives 90 degrees, 1 of 1000 gives 0. The product
        // is formed in 64 bits because a 32-bit size times 360 can overflow.
        return total == 0 ? 0 : static_cast<int>(std::min<uint64_t>(360, size * 360 / total));
    };

    m_bigChart->setShape(DiskChart::ShapePie, Corners(5, 5, 184, 184), false);
    // Three entries are enough for two parts and the unused rest.
    int starts[3] = {};
    int spans[3] = {};
    QBrush brushes[3];
    int segments = 0;
    int angle = 0;
    if (rest == 0 && n == 1) {
        m_bigChart->setShape(DiskChart::ShapeEllipse, Corners(5, 5, 184, 184), false);
        m_bigChart->setBrush(parts[0].brush, false);
    } else {
        // A part too small for a whole degree leaves no segment (its border would draw a stray
        // radius); its legend line stays.
        auto segment = [&](int span, const QBrush& brush) {
            if (span <= 0)
                return;
            starts[segments] = angle;
            spans[segments] = span;
            brushes[segments] = brush;
            angle += span;
            ++segments;
        };
        for (int i = 0; i < n; ++i) {
            const bool last = rest == 0 && i == n - 1;
            // When nothing is unused, the last part takes all remaining degrees so that rounding
            // leaves no gap: 333 and 667 of 1000 give 119 and 241, not 119 and 240. The cap at 360
            // - angle also keeps parts that claim too much inside the circle: 80 and 60 of 100
            // give 288 and 72.
            segment(last ? 360 - angle : std::min(degrees(parts[i].size), 360 - angle), parts[i].brush);
        }
        if (rest != 0)
            segment(360 - angle, diskmap::FreeBrush());
        if (segments == 1) {
            // One part takes the whole disk: a full ellipse (a full pie would draw a radius).
            m_bigChart->setShape(DiskChart::ShapeEllipse, Corners(5, 5, 184, 184), false);
            m_bigChart->setBrush(brushes[0], false);
        }
        m_bigChart->setPieSegments(starts, spans, brushes, segments, false);
    }
    m_bigChart->setGeometry(Corners(190, 155, 379, 344));
    m_bigChart->setVisible(true);

    for (int i = 0; i < n; ++i)
        showLegend(i, parts[i].brush, parts[i].text);
    if (rest != 0) {
        // With two volume parts the unused line never takes the "(B)" form.
        const bool badForm = bad && n == 1;
        const QString format = QString::fromLatin1(badForm ? "%1(%2)(B) - %3" : "%1(%2) - %3");
        showLegend(n, diskmap::FreeBrush(),
                   format.arg(Label(0), Label(3),
                              diskmap::CapacityText(static_cast<uint32_t>(std::min<uint64_t>(rest, UINT32_MAX)))));
    }
}
