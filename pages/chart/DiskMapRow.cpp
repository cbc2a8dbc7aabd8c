/*
 * Turns a controller's record into the rows of a disk map, each with a disk box and a bar split
 * into used and free parts. DrawExistingRows lists the active ports; for each one DrawExistingRow
 * describes the two slots, computes the parts in capacity units and pixels, and places them from
 * left to right. The charts come from a grid the caller supplies, addressed by port and column.
 * Drawing shows the charts it needs but hides none, so leftovers of an earlier drawing stay
 * visible unless HideGrid runs first.
 */
#include "DiskMapRow.h"

#include <QLinearGradient>
#include <QPixmap>

#include <algorithm>
#include <climits>

#include "DiskChart.h"
#include "VXRaidAPI.h"
#include "VXRaidDefs.h"

namespace diskmap {
namespace {

// The row is not checked; the functions below pass fixed rows of the table.
QString Label(int row)
{
    return VXRaidTr(g_szCommonText[row]);
}
QString DiskLabel() { return Label(0); }
QString UnusedLabel() { return Label(3); }
QString NewVolumeLabel() { return Label(19); }
QString SpareLabel() { return Label(21); }
QString BadLabel() { return Label(23); }

QBrush Gradient(const QColor& top, const QColor& bottom)
{
    // The gradient runs over 100 pixels of the chart's own coordinates, not over its height: a
    // chart 40 pixels high shows only the first 40 percent of the change, and anything below 100
    // keeps the bottom colour.
    QLinearGradient gradient(QPointF(0, 0), QPointF(0, 100));
    gradient.setColorAt(0.0, top);
    gradient.setColorAt(1.0, bottom);
    return QBrush(gradient);
}

// Limits a 64-bit result to what the int bar values hold: 3000000000 becomes INT_MAX, while a
// small negative stays as it is.
int Clamped(int64_t value)
{
    return static_cast<int>(std::clamp<int64_t>(value, INT_MIN, INT_MAX));
}

}  // namespace

// The same values a new DiskChart starts with, so applying them undoes a selected border.
PartBorder PlainBorder()
{
    return {QColor(QStringLiteral("darkslateblue")), 2, Qt::SolidLine};
}

PartBorder SelectedBorder()
{
    return {QColor(QStringLiteral("darkred")), 3, Qt::DashDotLine};
}

// The port picks the block of charts and the column the chart within it, so a disk keeps its
// charts whichever display row it lands on. The drawing functions accept the null returned for a
// place outside the grid and then draw nothing.
DiskChart* GridChart(DiskChart* const* grid, int port, int column)
{
    if (grid == nullptr || port < 0 || port >= kControllerPorts || column < 0 || column >= kGridColumns)
        return nullptr;
    return grid[port * kGridColumns + column];
}

void HideGrid(DiskChart* const* grid)
{
    if (grid == nullptr)
        return;
    for (int i = 0; i < kGridCharts; ++i)
        if (grid[i] != nullptr)
            grid[i]->setVisible(false);
}

QFont ChartFont()
{
    return QFont(QStringLiteral("Arial"), 8);
}

QColor VolumeColour(int colourIndex)
{
    // The colour is used as a table index, so a value out of range falls back to the last one
    // allowed.
    if (colourIndex < 0 || colourIndex > kLoneSpareColour)
        colourIndex = kLoneSpareColour;
    return g_RaidColors[colourIndex];
}

QBrush DiskBoxBrush()
{
    QLinearGradient gradient(QPointF(0, 0), QPointF(0, 100));
    gradient.setColorAt(0.0, QColor(QStringLiteral("#616161")));
    gradient.setColorAt(0.5, QColor(QStringLiteral("#505050")));
    gradient.setColorAt(0.6, QColor(QStringLiteral("#434343")));
    gradient.setColorAt(1.0, QColor(QStringLiteral("#656565")));
    return QBrush(gradient);
}

QBrush VolumeBrush(int colourIndex)
{
    return Gradient(VolumeColour(colourIndex), QColor(QStringLiteral("cornsilk")));
}

QBrush MarkedVolumeBrush(int colourIndex)
{
    // Only the crossing lines take the volume's colour; the chart's background shows between them,
    // which sets a marked volume apart from the filled gradient of VolumeBrush.
    return QBrush(VolumeColour(colourIndex), Qt::DiagCrossPattern);
}

QBrush FreeBrush()
{
    return QBrush(QColor(QStringLiteral("yellowgreen")), Qt::Dense3Pattern);
}

QBrush NewVolumeBrush()
{
    return QBrush(Qt::red, Qt::Dense5Pattern);
}

QString CapacityText(uint32_t units)
{
    QString text;
    CVXRaidAPI::FormatSizeGB(false, units, text);
    return text;
}

PartTexts DiskBoxTexts(uint8_t port, const QString& model, uint32_t units, bool bad)
{
    const QString g = CapacityText(units);
    // Ports count from 0 but are shown from 1: port 0 is disk 1.
    const int number = port + 1;
    PartTexts t;
    t.text = QStringLiteral("%1%2\n%3").arg(DiskLabel()).arg(number).arg(g);
    // The model is filled in by the last arg call, together with the other texts. A model that
    // itself contains a marker such as %1 is therefore shown as it is and not replaced.
    if (bad)
        t.toolTip = QStringLiteral("%1%2 (%3)\n%4\n%5").arg(DiskLabel()).arg(number).arg(BadLabel(), model, g);
    else
        t.toolTip = QStringLiteral("%1%2\n%3\n%4").arg(DiskLabel()).arg(number).arg(model, g);
    return t;
}

// A bad disk adds (B) to the short text and a last line to the tip. Member 1 of volume number 0
// reads M1(P0), or M1(P0)(B) when bad. The volume name goes into one arg call with the rest, so a
// percent marker inside it is not replaced.
PartTexts MemberTexts(int member, int pNumber, const QString& volumeName, uint32_t units, bool bad)
{
    const QString g = CapacityText(units);
    PartTexts t;
    if (bad) {
        t.text = QStringLiteral("M%1(P%2)(B)\n%3").arg(member).arg(pNumber).arg(g);
        t.toolTip = QStringLiteral("%1(P%2)\n(M%3) %4\n%5")
                        .arg(volumeName, QString::number(pNumber), QString::number(member), g, BadLabel());
    } else {
        t.text = QStringLiteral("M%1(P%2)\n%3").arg(member).arg(pNumber).arg(g);
        t.toolTip = QStringLiteral("%1(P%2)\n(M%3) %4").arg(volumeName, QString::number(pNumber), QString::number(member), g);
    }
    return t;
}

PartTexts SpareTexts(int pNumber, const QString& spareVolumeName, uint32_t units, bool bad)
{
    const QString g = CapacityText(units);
    const QString spare = SpareLabel();
    PartTexts t;
    // A negative number means the spare has no volume number to show, so the (P...) part is left
    // out.
    if (pNumber >= 0) {
        t.text = QString::fromLatin1(bad ? "%1(P%2)(B)\n%3" : "%1(P%2)\n%3").arg(spare).arg(pNumber).arg(g);
        const QString p = QString::number(pNumber);
        t.toolTip = bad ? QStringLiteral("%1(P%2)\n(%3) %4\n%5").arg(spareVolumeName, p, spare, g, BadLabel())
                        : QStringLiteral("%1(P%2)\n(%3) %4").arg(spareVolumeName, p, spare, g);
    } else {
        t.text = QString::fromLatin1(bad ? "%1(B)\n%2" : "%1\n%2").arg(spare, g);
        t.toolTip = bad ? QStringLiteral("%1\n(%2) %3\n%4").arg(spareVolumeName, spare, g, BadLabel())
                        : QStringLiteral("%1\n(%2) %3").arg(spareVolumeName, spare, g);
    }
    return t;
}

// The bad mark belongs to the whole disk, so its unused parts carry it too.
PartTexts FreeTexts(uint32_t units, bool bad)
{
    const QString g = CapacityText(units);
    PartTexts t;
    t.text = QString::fromLatin1(bad ? "%1(B)\n%2" : "%1\n%2").arg(UnusedLabel(), g);
    t.toolTip = bad ? QStringLiteral("%1\n%2\n%3").arg(UnusedLabel(), g, BadLabel())
                    : QStringLiteral("%1\n%2").arg(UnusedLabel(), g);
    return t;
}

PartTexts NewVolumeTexts(int member, uint32_t units)
{
    const QString s = QStringLiteral("%1\n(M%2) %3").arg(NewVolumeLabel()).arg(member).arg(CapacityText(units));
    return {s, s};
}

bool IsBadDisk(const DISK_INFO& disk)
{
    return disk.errorBits != 0;
}

// With showBad false a disk with error bits gets the normal icon and texts.
void DrawDiskBox(DiskChart* chart, uint8_t port, const DISK_INFO& disk, uint32_t units, const QRect& place,
                 bool showBad)
{
    if (chart == nullptr)
        return;
    const bool bad = showBad && IsBadDisk(disk);
    QString model;
    CVXRaidAPI::BytesToTrimmedString(disk.model, model, sizeof disk.model);
    const PartTexts t = DiskBoxTexts(port, model, units, bad);
    // The shape is given in the chart's own coordinates and QRect includes both corners, so a
    // place 120 by 40 becomes (0,0) to (119,39).
    chart->setShape(DiskChart::ShapeRectangle, QRect(QPoint(0, 0), QPoint(place.width() - 1, place.height() - 1)),
                    false);
    chart->setBrush(DiskBoxBrush(), false);
    // White also makes the text readable on the dark box. The pen's width and style stay as the
    // chart had them.
    chart->setBorderColor(QColor(Qt::white), false);
    chart->setIconText(QPixmap(bad ? QStringLiteral(":/Images/AbnormalDisk.png") : QStringLiteral(":/Images/NormalDisk.png")),
                       t.text, false);
    chart->setToolTipText(t.toolTip);
    chart->setGeometry(place);
    chart->setVisible(true);
}

void DrawBarPart(DiskChart* chart, const QRect& place, const QBrush& brush, const PartTexts& texts,
                 const PartBorder* border)
{
    if (chart == nullptr)
        return;
    chart->setShape(DiskChart::ShapeRectangle, QRect(QPoint(0, 0), QPoint(place.width() - 1, place.height() - 1)),
                    false);
    chart->setBrush(brush, false);
    // Without a border argument the chart keeps the border it already has, including a selected
    // one.
    if (border != nullptr) {
        chart->setBorderColor(border->color, false);
        chart->setBorder(border->width, border->style, false);
    }
    chart->setText(texts.text, false);
    chart->setToolTipText(texts.toolTip);
    chart->setGeometry(place);
    chart->setVisible(true);
}

// Collects where one slot lies and how it is labelled, from two sources: a spare is described by
// the disk's own record, a volume member by the volume's member table. spareVolume matters only
// for a spare. A port or slot out of range gives an extent with its default values.
SlotExtent DescribeSlot(const KRC5X_CONTROLLER_INFO& info, uint8_t port, int slot, uint8_t spareVolume)
{
    SlotExtent e;
    if (port >= kControllerPorts || slot < 0 || slot > 1)
        return e;
    const DISK_INFO& d = info.disks[port];
    const uint8_t kind = slot == 0 ? d.slotAKind : d.slotBKind;
    if (kind == kSlotKindSpare) {
        e.spare = true;
        // Slot A has no start to read here; a spare in it counts from the beginning of the disk.
        e.start = slot == 0 ? 0 : d.slotBStart;
        e.size = slot == 0 ? d.slotASize : d.slotBSize;
        e.wholeCapacity = (slot == 0 ? d.slotAFlag : d.slotBFlag) == 1;
        CVXRaidAPI::BytesToTrimmedString(slot == 0 ? d.slotAName : d.slotBName, e.name, sizeof d.slotAName);
        // With kNoVolume the colour and number keep their defaults, so the spare is drawn as
        // belonging to no volume.
        if (spareVolume < kControllerVolumes) {
            e.colour = spareVolume;
            e.pNumber = info.volumes[spareVolume].hostPort;
        }
        return e;
    }
    const uint8_t volume = slot == 0 ? d.slotAVolume : d.slotBVolume;
    const uint8_t member = slot == 0 ? d.slotAMember : d.slotBMember;
    e.member = member;
    // Both numbers come from the controller's record and are used as indexes below, so a value out
    // of range ends here with the member number filled in but no position or size.
    if (volume >= kControllerVolumes || member >= kControllerPorts) {
        e.wholeCapacity = false;
        return e;
    }
    const RAID_PORT& v = info.volumes[volume];
    e.start = v.members[member].start;
    e.size = v.members[member].size;
    e.colour = volume;
    e.wholeCapacity = v.volumeFlag0 == 1;
    e.pNumber = v.hostPort;
    CVXRaidAPI::BytesToTrimmedString(v.name, e.name, sizeof v.name);
    return e;
}

// The size to show comes from the caller, not from the extent, so that text and bar part agree.
PartTexts SlotTexts(const SlotExtent& extent, uint32_t units, bool bad)
{
    if (extent.spare)
        return SpareTexts(extent.pNumber, extent.name, units, bad);
    return MemberTexts(extent.member, extent.pNumber, extent.name, units, bad);
}

int BarValue(uint32_t units)
{
    return units > static_cast<uint32_t>(INT_MAX) ? INT_MAX : static_cast<int>(units);
}

// Turns a part's value back into units for its text; a negative part reads as 0.
uint32_t BarUnits(int value)
{
    return value > 0 ? static_cast<uint32_t>(value) : 0u;
}

// Fills values[0] to values[4] with the capacity, A, the gap after A, B and the rest, in units;
// values[5] to values[8] are the pixel widths of those four parts. With capacity 1000, A of 300
// and B of 400 starting at 500, the units are 1000, 300, 200, 400 and 100. Without B the gap takes
// all 700 left.
void ComputeSlotBar(int values[9], uint32_t capacity, const SlotExtent* a, const SlotExtent* b,
                    const RowLayout& layout)
{
    // Signed 64-bit arithmetic keeps a B that starts inside A from wrapping to a huge gap: start
    // 200 after an A of 300 gives -100.
    const int64_t total = capacity;
    const int64_t sizeA = a != nullptr ? a->size : 0;
    std::fill(values, values + 9, 0);
    values[0] = BarValue(capacity);
    values[1] = Clamped(sizeA);
    if (b != nullptr) {
        values[2] = Clamped(int64_t(b->start) - sizeA);
        values[3] = Clamped(b->size);
        values[4] = Clamped(total - int64_t(b->start) - int64_t(b->size));
    } else {
        values[2] = Clamped(total - sizeA);
    }
    // A missing slot does not count against the whole-capacity case; one present slot without the
    // flag is enough to end it.
    const bool whole = (a == nullptr || a->wholeCapacity) && (b == nullptr || b->wholeCapacity);
    CVXRaidAPI::ComputeSegmentWidths(values, whole, layout.barWidth, layout.minPartWidth);
}

// Parts must be placed in the order they appear on the bar, since each starts where the last
// ended: widths 90 and 40 from x 60 put the second part at 150 and leave x at 190. x advances even
// when the grid has no chart there.
void BarPlacer::place(int column, int width, const QBrush& brush, const PartTexts& texts, const PartBorder* border)
{
    const int w = std::max(0, width);
    DrawBarPart(GridChart(m_grid, m_port, column), m_layout.partPlace(m_x, w, m_row), brush, texts, border);
    m_x += w;
}

// The port selects the disk and its charts, the row only the vertical position. False means
// nothing was drawn, for want of a grid or a valid port.
bool DrawExistingRow(DiskChart* const* grid, const KRC5X_CONTROLLER_INFO& info, uint8_t port, int row,
                     const RowLayout& layout, const RowStyle& style)
{
    if (grid == nullptr || port >= kControllerPorts)
        return false;
    const DISK_INFO& d = info.disks[port];
    const bool bad = IsBadDisk(d);
    const PartBorder plain = PlainBorder();
    const PartBorder* border12 = style.explicitBorder ? &plain : nullptr;

    int slotBits = 0;
    uint8_t spareVolume[2] = {kNoVolume, kNoVolume};
    uint32_t boxUnits = d.capacity;
    // Only a disk in a volume is asked for its slots: bit 0 for A, bit 1 for B. The same call
    // gives the units for the box, while the bar is still scaled to the full capacity.
    if (d.portState == kPortStateInVolume)
        boxUnits = CVXRaidAPI::GetPortCapacityInfo(&info, port, &slotBits, spareVolume);
    // A disk marked as in a volume but with neither slot in use is drawn as free too.
    if (d.portState != kPortStateInVolume || (slotBits & 3) == 0) {
        // Free-disk row: the whole bar is unused.
        DrawDiskBox(GridChart(grid, port, ColumnDiskBox), port, d, d.capacity, layout.boxPlace(row));
        DrawBarPart(GridChart(grid, port, ColumnSlotA), layout.partPlace(layout.barX, layout.barWidth, row), FreeBrush(),
                    FreeTexts(d.capacity, bad), border12);
        return true;
    }

    DrawDiskBox(GridChart(grid, port, ColumnDiskBox), port, d, boxUnits, layout.boxPlace(row));
    const bool hasA = (slotBits & 1) != 0;
    const bool hasB = (slotBits & 2) != 0;
    SlotExtent a;
    SlotExtent b;
    if (hasA)
        a = DescribeSlot(info, port, 0, spareVolume[0]);
    if (hasB)
        b = DescribeSlot(info, port, 1, spareVolume[1]);
    int values[9];
    ComputeSlotBar(values, d.capacity, hasA ? &a : nullptr, hasB ? &b : nullptr, layout);

    const QBrush brushA = style.markDeleted ? MarkedVolumeBrush(a.colour) : VolumeBrush(a.colour);
    const QBrush brushB = style.markDeleted ? MarkedVolumeBrush(b.colour) : VolumeBrush(b.colour);
    BarPlacer bar(grid, port, row, layout);
    if (hasA) {
        // Each part takes its pixel width from the upper half of values and its text from the
        // units four places lower.
        bar.place(ColumnSlotA, values[5], brushA, SlotTexts(a, BarUnits(values[1]), bad), border12);
        if (values[2] != 0)
            bar.place(ColumnAfterA, values[6], FreeBrush(), FreeTexts(BarUnits(values[2]), bad), nullptr);
    } else {
        // The free part before slot B is placed even when nothing of it shows.
        bar.place(ColumnSlotA, values[6], FreeBrush(), FreeTexts(BarUnits(values[2]), bad), border12);
    }
    if (hasB) {
        bar.place(ColumnSlotB, values[7], brushB, SlotTexts(b, BarUnits(values[3]), bad), border12);
        if (values[4] != 0)
            bar.place(ColumnAfterB, values[8], FreeBrush(), FreeTexts(BarUnits(values[4]), bad), nullptr);
    }
    return true;
}

int DrawExistingRows(DiskChart* const* grid, const KRC5X_CONTROLLER_INFO& info, const RowLayout& layout,
                     const RowStyle& style)
{
    ACTIVE_PORT_LIST list{};
    // The limit keeps the loop inside the port list whatever count is returned.
    const int n = std::clamp(CVXRaidAPI::GetActivePorts(&info, &list), 0, kControllerPorts);
    // The position in the list is the display row, so rows have no gaps for absent ports: active
    // ports 0, 3 and 5 fill rows 0, 1 and 2. A port that cannot be drawn leaves its row empty but
    // is still counted in the result.
    for (int i = 0; i < n; ++i)
        DrawExistingRow(grid, info, list.ports[i], i, layout, style);
    return n;
}

}  // namespace diskmap
