// One row of a disk map: a disk box and a capacity bar of up to four parts (slot A, free part
// between, slot B, free part after), drawn on a page's grid of 25 DiskCharts (element
// port * 5 + column). The information page and the basic configuration page draw the rows of
// their existing layouts with DrawExistingRow; the other views compose their rows from the
// brushes, texts and part helpers below, so every map shares one look.
#pragma once

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

#include <cstdint>

#include "transport/krc5x_records.h"

class DiskChart;

namespace diskmap {

inline constexpr int kGridCharts = 25;
inline constexpr int kGridColumns = 5;
// Columns of a row: 0 the disk box, 1 slot A (or the free part before slot B, or a whole free bar),
// 4 the free part after slot A, 2 slot B, 3 the free part after slot B; on screen 1, 4, 2, 3.
enum Column { ColumnDiskBox = 0, ColumnSlotA = 1, ColumnSlotB = 2, ColumnAfterB = 3, ColumnAfterA = 4 };
// Colour index of a spare region whose volume is not found.
inline constexpr int kLoneSpareColour = 5;
// Spare-volume index meaning "no volume found".
inline constexpr uint8_t kNoVolume = 0xFF;

// Where the rows of a map lie (page coordinates).
struct RowLayout {
    int top;                 // y of row 0
    int pitch = 45;          // from one row to the next
    int height = 40;
    int boxX = 180;          // disk box
    int boxWidth = 100;
    int barX = 285;          // capacity bar
    int barWidth = 294;
    int minPartWidth = 52;   // narrowest part ComputeSegmentWidths gives
    [[nodiscard]] constexpr int rowTop(int row) const { return top + pitch * row; }
    [[nodiscard]] QRect boxPlace(int row) const { return QRect(boxX, rowTop(row), boxWidth, height); }
    [[nodiscard]] QRect partPlace(int x, int width, int row) const { return QRect(x, rowTop(row), width, height); }
};
// The information page's rows start at y 144, the basic configuration page's at y 130; the
// advanced configuration page packs its lines closer, with a narrower bar.
inline constexpr RowLayout kInfoPageRows{144};
inline constexpr RowLayout kBasicPageRows{130};
inline constexpr RowLayout kAdvancedPageRows{118, 43, 40, 190, 100, 295, 284, 57};

// How the existing layout's parts look on a page.
struct RowStyle {
    // The volume and spare parts are hatched (their colour in Qt::DiagCrossPattern): the basic
    // page's "delete all" view.
    bool markDeleted = false;
    // Columns 1 and 2 get their border ("darkslateblue", 2 pixels, solid) set explicitly, since
    // other views of the map change it (the information page); otherwise the border is left alone.
    bool explicitBorder = false;
};

// A border set explicitly on a part: colour, pen width, Qt::PenStyle number.
struct PartBorder {
    QColor color;
    int width;
    int style;
};
// The plain border of bar parts, and the dark red dash-dot frame of a selected volume's part.
PartBorder PlainBorder();
PartBorder SelectedBorder();

// Text and tooltip of a chart.
struct PartTexts {
    QString text;
    QString toolTip;
};

// ---- Grid access ----------------------------------------------------------------------------
// Chart of port p, column k; nullptr when the grid is null or p or k is out of range.
DiskChart* GridChart(DiskChart* const* grid, int port, int column);
// Hides the 25 charts in index order.
void HideGrid(DiskChart* const* grid);

// ---- Looks ----------------------------------------------------------------------------------
// The font of the map's charts (Arial 8 points), small enough for a disk box's capacity beside its
// icon; the pages give it to their grid charts.
QFont ChartFont();
// Volume colour by index 0 to 5; any other index gives the lone-spare colour (entry 5).
QColor VolumeColour(int colourIndex);
QBrush DiskBoxBrush();                        // grey gradient of the disk box
QBrush VolumeBrush(int colourIndex);          // volume colour fading to "cornsilk"
QBrush MarkedVolumeBrush(int colourIndex);    // volume colour, Qt::DiagCrossPattern
QBrush FreeBrush();                           // "yellowgreen", Qt::Dense3Pattern
QBrush NewVolumeBrush();                      // red, Qt::Dense5Pattern

// ---- Texts (shared labels translated in the context "CVXRaidAPI") ---------------------------
QString CapacityText(uint32_t units);
// Disk box: "Disk<n>\n<capacity>"; the tooltip adds the model, and " (Bad)" for a bad disk.
PartTexts DiskBoxTexts(uint8_t port, const QString& model, uint32_t units, bool bad);
PartTexts MemberTexts(int member, int pNumber, const QString& volumeName, uint32_t units, bool bad);
// pNumber < 0: the spare's volume was not found (no P number in the texts).
PartTexts SpareTexts(int pNumber, const QString& spareVolumeName, uint32_t units, bool bad);
PartTexts FreeTexts(uint32_t units, bool bad);
// The planned extent of a new volume ("New Volume\n(M<j>) <size>", text and tooltip alike).
PartTexts NewVolumeTexts(int member, uint32_t units);

// ---- Drawing --------------------------------------------------------------------------------
// A disk is bad when its bad-sector count is not 0.
bool IsBadDisk(const DISK_INFO& disk);
// The disk box of port `port` (column 0) with `units` as its capacity; showBad false draws a bad
// disk like a good one. Sets shape, brush, white border colour, icon and text, tooltip, places
// the chart at `place` and shows it; every setter without repaint.
void DrawDiskBox(DiskChart* chart, uint8_t port, const DISK_INFO& disk, uint32_t units, const QRect& place,
                 bool showBad = true);
// A bar part: rectangle (0,0)-(w-1,39) for the place's size, brush, border when given, text,
// tooltip, place, show.
void DrawBarPart(DiskChart* chart, const QRect& place, const QBrush& brush, const PartTexts& texts,
                 const PartBorder* border = nullptr);

// What one counted slot of a disk holds, as the disk maps draw it.
struct SlotExtent {
    bool spare = false;
    uint32_t start = 0;       // slot B: where its region begins; slot A regions begin at 0
    uint32_t size = 0;
    int colour = kLoneSpareColour;
    bool wholeCapacity = true;  // the flag byte of the region's volume (member) or of the spare slot
    int member = 0;             // member index the slot stores
    int pNumber = -1;           // P number of the volume (for a spare: of the volume found), -1 none
    QString name;               // volume name (member) or the slot's spare-volume name (spare)
};
// Describes slot 0 (A) or 1 (B) of `port`. spareVolume: the index GetPortCapacityInfo gave the
// slot (255 = none). Indices out of range give an empty member extent in the lone-spare colour.
SlotExtent DescribeSlot(const KRC5X_CONTROLLER_INFO& info, uint8_t port, int slot, uint8_t spareVolume);
// The texts of a slot's part with `units` as its printed capacity.
PartTexts SlotTexts(const SlotExtent& extent, uint32_t units, bool bad);

// A capacity as a value of the bar computation (capped at INT_MAX).
int BarValue(uint32_t units);
// A bar value as a printable capacity (negative values print as 0).
uint32_t BarUnits(int value);

// The capacity bar of a row whose bar holds slot A `a` and slot B `b` (nullptr: that slot is not in
// the bar): values[0] the disk's capacity, values[1] to values[4] the four parts (slot A or the
// free part before slot B, the free part after slot A, slot B, the free part after slot B), each
// capped to int, then their widths on the layout's bar in values[5] to values[8]
// (CVXRaidAPI::ComputeSegmentWidths; the capacity counts as whole when every slot's does).
void ComputeSlotBar(int values[9], uint32_t capacity, const SlotExtent* a, const SlotExtent* b,
                    const RowLayout& layout);

// Draws the parts of one row's bar left to right from the layout's bar start, on the charts of
// grid row `port`.
class BarPlacer {
public:
    BarPlacer(DiskChart* const* grid, uint8_t port, int row, const RowLayout& layout)
        : m_grid(grid), m_port(port), m_row(row), m_layout(layout), m_x(layout.barX)
    {
    }
    // Draws the part of `column`, `width` pixels wide (a negative width counts as 0), and moves
    // on by that width.
    void place(int column, int width, const QBrush& brush, const PartTexts& texts, const PartBorder* border = nullptr);

private:
    DiskChart* const* m_grid;
    uint8_t m_port;
    int m_row;
    RowLayout m_layout;
    int m_x;
};

// Draws row `row` of the existing layout for port `port` of `info`: a free-disk row (disk box
// and one "Unused" bar over the whole width) for a disk without counted slots, else a region row
// of its slot parts and free parts. Uses the charts of grid row `port` only. Returns false (and
// draws nothing) when the port is out of range or the grid is null.
bool DrawExistingRow(DiskChart* const* grid, const KRC5X_CONTROLLER_INFO& info, uint8_t port, int row,
                     const RowLayout& layout, const RowStyle& style);
// Draws one existing-layout row for each active port of `info`, in ascending port order, rows 0
// to n-1; returns n. Hides nothing: the caller resets its map first.
int DrawExistingRows(DiskChart* const* grid, const KRC5X_CONTROLLER_INFO& info, const RowLayout& layout,
                     const RowStyle& style);

}  // namespace diskmap
