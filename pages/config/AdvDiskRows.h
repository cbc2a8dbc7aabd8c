// The lines of the advanced configuration page's disk map, worked out from a controller record
// without any widget: for one disk, what its disk box and the four pieces of its capacity bar show
// (look, place, width, colour, texts, the id a press reports). The page copies a line onto its
// charts; the tests read it directly.
#pragma once

#include <QString>

#include <cstdint>

#include "DiskMapRow.h"
#include "transport/krc5x_records.h"

struct RAID_VOLUME;

namespace advmap {

// Geometry of the map (page coordinates, pixels): the advanced page's rows of the disk maps.
inline constexpr int kBarX = diskmap::kAdvancedPageRows.barX;
inline constexpr int kBarWidth = diskmap::kAdvancedPageRows.barWidth;
inline constexpr int kMinPieceWidth = diskmap::kAdvancedPageRows.minPartWidth;
inline constexpr int kBoxX = diskmap::kAdvancedPageRows.boxX;
inline constexpr int kBoxWidth = diskmap::kAdvancedPageRows.boxWidth;
inline constexpr int kLineHeight = diskmap::kAdvancedPageRows.height;
inline constexpr int kCheckBoxX = 173;
inline constexpr int kCheckBoxSize = 14;
inline constexpr int kColumns = diskmap::kGridColumns;

// Top of line k (k = 0 for the first disk shown).
constexpr int LineTop(int line)
{
    return diskmap::kAdvancedPageRows.rowTop(line);
}
// Id of the chart of `column` (0 the disk box, 1 to 4 the bar) on the line of `port`.
constexpr int ChartId(int port, int column)
{
    return kColumns * port + column;
}

enum class Look {
    Hidden,        // the chart is hidden
    Volume,        // an existing volume's extent (member or spare): gradient of its colour
    MarkedVolume,  // the same, ticked for deletion: hatched
    Free,          // free space
    NewVolume,     // this disk's extent of the volume being built
    Sized,         // the new-volume extent that carries the size controls
};

struct Piece {
    Look look = Look::Hidden;
    int x = 0;
    int width = 0;
    int colour = 0;  // entry of g_RaidColors (volume looks)
    QString label;
    QString tooltip;
    int clickId = -1;  // the id a press reports; -1 = not clickable
};

struct Line {
    bool abnormal = false;  // the disk has bad sectors: the abnormal disk picture
    uint32_t capacity = 0;  // shown in the disk box, 32 MB units
    QString label;          // disk box text (drawn beside the disk picture)
    QString tooltip;
    Piece pieces[kColumns];  // by column; entry 0 (the disk box) is not used
};

// A disk as create mode offers it (free-disk view, and a disk that left the new volume): the
// extents it already carries and its free space; no bad-sector forms, nothing marked.
Line FreeLine(const KRC5X_CONTROLLER_INFO& info, int port);

// A disk as delete mode shows it: every extent, those of the `nTicked` volume slots in `ticked`
// hatched, bad-sector forms when the disk has bad sectors.
Line ExistingLine(const KRC5X_CONTROLLER_INFO& info, int port, const int* ticked, int nTicked);

// A disk that is member `member` of `volume`: its extent of the new volume (clickable with its
// chart id; in the sized look when that id is `sizedChartId`), the extents it already carries and
// the free space left.
Line MemberLine(const KRC5X_CONTROLLER_INFO& info, int port, const RAID_VOLUME& volume, int member,
                int sizedChartId);

// "%.2f GB" of a count of 32 MB units.
QString SizeText(uint32_t units);

}  // namespace advmap
