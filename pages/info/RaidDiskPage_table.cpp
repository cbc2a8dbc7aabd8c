// The information table of the RAID and disk information page and its caption button.
#include "RaidDiskPage.h"

#include <QFont>
#include <QIcon>
#include <QPushButton>
#include <QReadLocker>
#include <QTableWidget>

#include <algorithm>

#include "DetailTable.h"
#include "DetailTreeItems.h"
#include "DiskMapRow.h"
#include "SkinPictures.h"
#include "VXRaidAPI.h"
#include "VXRaidDefs.h"

using namespace detailtree;

namespace {

// The fourth argument of the link font switches on italics, which sets it apart from the plain
// cells.
struct TableFonts {
    QFont caption{QStringLiteral("Verdana"), 9, QFont::Bold};
    QFont cell{QStringLiteral("Verdana"), 8, QFont::Normal};
    QFont link{QStringLiteral("Verdana"), 8, QFont::Bold, true};
};

// The length is the full width of the fixed-size record field. Callers must pass the width of that
// very field, such as 41 for a model or 21 for a serial number.
QString Trimmed(const char* field, uint8_t length)
{
    QString s;
    CVXRaidAPI::BytesToTrimmedString(field, s, length);
    return s;
}

// A null font or colour keeps the table's default. The caller owns the new item until it hands it
// to setItem, from where the table deletes it. With no flags set, the cell can be neither selected
// nor edited.
QTableWidgetItem* Cell(const QString& text, const QFont* font, const QColor* colour)
{
    auto* item = new QTableWidgetItem(text, 0);
    if (font != nullptr)
        item->setFont(*font);
    if (colour != nullptr)
        item->setForeground(QBrush(*colour));
    item->setFlags(Qt::NoItemFlags);
    return item;
}

// With withUserValue the cell carries the number 0 under Qt::UserRole; without it the role stays
// unset. AdvancedCell stores 4 there, so a reader of the role can tell the three apart.
QTableWidgetItem* EmptyCell(bool withUserValue = false)
{
    QTableWidgetItem* item = Cell(QString(), nullptr, nullptr);
    if (withUserValue)
        item->setData(Qt::UserRole, 0);
    return item;
}

QTableWidgetItem* AdvancedCell(const TableFonts& fonts)
{
    const QColor blue(Qt::blue);
    QTableWidgetItem* item = Cell(RaidDiskPage::tr("Advanced"), &fonts.link, &blue);
    item->setIcon(skin::SharedIcon(QStringLiteral(":/Images/AdvancedInfo.png")));
    item->setToolTip(RaidDiskPage::tr("Please press this item to browse the advanced information."));
    // Overrides the empty flags set by Cell: this item is enabled, though still not selectable or
    // editable.
    item->setFlags(Qt::ItemIsEnabled);
    item->setData(Qt::UserRole, 4);
    return item;
}

}  // namespace

// The name of a level code; a level-1 volume with more than three members is "RAID 10"; a code
// without a name shows its number.
QString RaidLevelText(uint8_t level, uint8_t memberCount)
{
    // Level 1 with 4 members is looked up as entry 6, while with 2 or 3 members it stays entry 1.
    if (level == 1 && memberCount > 3)
        level = 6;
    if (level < TableRows(g_szRaidLevelName))
        return VXRaidTr(g_szRaidLevelName[level]);
    return QString::number(level);
}

// The state comes straight from a record, so it is checked against the table size; a state beyond
// the table is shown as its number.
QString RaidStateText(uint8_t state)
{
    if (state < TableRows(g_szRaidStateName))
        return VXRaidTr(g_szRaidStateName[state]);
    return QString::number(state);
}

// Clears the table, then sets the caption button, the column widths and the rows for the kind of
// item selected. A malformed key changes nothing. A well-formed key whose indices are out of range
// leaves an empty table and the button as it was.
void RaidDiskPage::fillInfoTable(const QByteArray& key)
{
    if (key.size() != kSelectedItemKeySize || static_cast<uint8_t>(key[0]) > ITEM_SPARE_DISK)
        return;
    ClearDetailTable(m_table);
    const uint8_t kind = static_cast<uint8_t>(key[0]);
    const uint8_t c = static_cast<uint8_t>(key[1]);
    const uint8_t v = static_cast<uint8_t>(key[2]);
    const uint8_t p = static_cast<uint8_t>(key[5]);
    // Indices the key names must lie inside the snapshot's records.
    if (kind == 0 || c >= kMaxControllers)
        return;
    if (kind == ITEM_RAID && v >= kControllerVolumes)
        return;
    // The test relies on the disk kinds being numbered from ITEM_MEMBER_DISK upwards, since every
    // kind that reaches the last branch below uses p as an index.
    if (kind >= ITEM_MEMBER_DISK && p >= kControllerPorts)
        return;

    const TableFonts fonts;
    // Enabled afresh on each fill, because an earlier selection on an unwatched board may have
    // left the button disabled.
    m_identifyButton->setEnabled(true);
    m_identifyButton->setFont(fonts.caption);
    if (kind == ITEM_CONTROLLER) {
        m_identifyButton->setText(QStringLiteral("%1  [%2]")
                                      .arg(tr("Controller Information"))
                                      .arg(static_cast<uint32_t>(m_blocks[c].controllerInfo.serialNumber)));
        m_identifyButton->setToolTip(tr("Press this button to identify the controller."));
        // The three widths add up to 402 here and in the other layouts (175 + 219 + 8, 125 + 180 +
        // 97, 140 + 180 + 82). Keep the sum when changing one of them.
        m_table->setColumnWidth(0, 180);
        m_table->setColumnWidth(1, 120);
        m_table->setColumnWidth(2, 102);
        fillControllerRows(c);
    } else if (kind == ITEM_RAID) {
        m_identifyButton->setText(tr("RAID Information"));
        m_identifyButton->setToolTip(tr("Press this button to identify the RAID disk(s)."));
        m_table->setColumnWidth(0, 175);
        m_table->setColumnWidth(1, 219);
        m_table->setColumnWidth(2, 8);
        fillVolumeRows(c, v);
    } else {
        // Ports count from 0 in the records but from 1 on screen: p = 0 is shown as 1.
        m_identifyButton->setText(
            QStringLiteral("%1  [%2%3]").arg(tr("Disk Information"), VXRaidTr(g_szCommonText[0])).arg(p + 1));
        m_identifyButton->setToolTip(tr("Press this button to identify the disk."));
        // Japanese gets 15 more pixels for the label column, taken from the third column.
        const bool japanese = m_localeName.left(2) == QLatin1String("ja");
        m_table->setColumnWidth(0, japanese ? 140 : 125);
        m_table->setColumnWidth(1, 180);
        m_table->setColumnWidth(2, japanese ? 82 : 97);
        fillDiskRows(kind, c, p);
    }
    // A board not watched cannot be reached: nothing on it is lit, and the button says why.
    if ((m_notWatched & (1u << c)) != 0) {
        // This has to stay after the branches above, as each of them sets its own tooltip and
        // would overwrite this one.
        m_identifyButton->setEnabled(false);
        m_identifyButton->setToolTip(VXRaidTr(g_szWatchText[3]));
    }
}

// Lists the volumes in use and the disks standing on their own, then places the Advanced cell in
// row 4 if the board has a valid monitor record.
void RaidDiskPage::fillControllerRows(uint8_t c)
{
    const TableFonts fonts;
    const QColor blue(Qt::blue);
    const KRC5X_CONTROLLER_INFO& info = m_blocks[c].controllerInfo;
    int n = 0;
    // n is both the number of rows so far and the index of the next one. This holds only because
    // fillInfoTable clears the table before calling.
    auto appendRow = [&](const QString& label, const QString& value) {
        m_table->insertRow(n);
        m_table->setRowHeight(n, 15);
        m_table->setItem(n, 0, Cell(QStringLiteral("  %1").arg(label), &fonts.cell, &blue));
        m_table->setItem(n, 1, Cell(value, &fonts.cell, &blue));
        m_table->setItem(n, 2, EmptyCell());
        ++n;
    };
    // What follows is the last record read of a board that is not watched.
    if ((m_notWatched & (1u << c)) != 0)
        appendRow(VXRaidTr(g_szWatchText[3]), QString());
    for (const RAID_PORT& vol : info.volumes)
        if (vol.inUse == kVolumeInUse)
            appendRow(Trimmed(vol.name, 41), diskmap::CapacityText(vol.capacity));
    for (const DISK_INFO& d : info.disks) {
        // Free and active disks are always listed. A disk in a volume is listed only when it has a
        // single-disk slot or counts as kept out for being bad; the others are left out.
        bool listed = d.portState == kPortStateFree || d.portState == kPortStateActive;
        if (d.portState == kPortStateInVolume)
            listed = SingleDiskSlot(info, d) >= 0 || IsBadKeptOutDisk(d);
        if (listed)
            appendRow(Trimmed(d.model, 41), diskmap::CapacityText(d.capacity));
    }

    bool monitorValid = false;
    {
        // The lock covers only the check of the shared monitor record. The result is kept in a
        // bool, so the lock is released before any cell is built.
        QReadLocker lock(&snapshotLock);
        monitorValid = IsMonitorRecordValid(VXRaidAPI().hwMonitorInfo[c]);
    }
    if (!monitorValid)
        return;
    // The Advanced cell belongs in row 4, so a short list is padded down to that row: with n = 2,
    // rows 2, 3 and 4 are added and the last one gets the cell.
    if (n <= 4) {
        for (int r = n; r <= 4; ++r) {
            m_table->insertRow(r);
            m_table->setRowHeight(r, 15);
            m_table->setItem(r, 0, EmptyCell());
            m_table->setItem(r, 1, EmptyCell());
            m_table->setItem(r, 2, r == 4 ? AdvancedCell(fonts) : EmptyCell(true));
        }
    } else {
        // Row 4 already exists here with an empty third cell; setItem deletes that one and puts
        // the new cell in its place.
        m_table->setItem(4, 2, AdvancedCell(fonts));
    }
}

void RaidDiskPage::fillVolumeRows(uint8_t c, uint8_t v)
{
    const TableFonts fonts;
    const QColor black(Qt::black);
    const QColor blue(Qt::blue);
    const RAID_PORT& vol = m_blocks[c].controllerInfo.volumes[v];

    // A board not watched has no present state to show: its record is the last one read.
    const bool watched = (m_notWatched & (1u << c)) == 0;
    QString status = watched ? RaidStateText(vol.state) : VXRaidTr(g_szWatchText[3]);
    // The percentage is added only for the two states that make progress, and not for an unwatched
    // board, whose figure would be out of date.
    if (watched && (vol.state == kVolumeRebuilding || vol.state == kVolumeBackup))
        status += QStringLiteral(" (%1%)").arg(CVXRaidAPI::RebuildPercentOfRecord(vol));
    QStringList plugged;
    const int members = std::min<int>(vol.memberCount, kControllerPorts);
    // The member number is the index in the record, not a running count: with members 0 and 2
    // plugged in the text is "M0, M2".
    for (int j = 0; j < members; ++j)
        if (vol.members[j].present == 1)
            plugged << QStringLiteral("M%1").arg(j);
    const QString values[4] = {RaidLevelText(vol.level, vol.memberCount), status, diskmap::CapacityText(vol.capacity),
                               plugged.join(QStringLiteral(", "))};
    // Indexed by the state code 0 to 3. A higher code gets a null colour below, which leaves the
    // table's default text colour.
    static const QColor stateColours[4] = {QColor(Qt::red), QColor(Qt::magenta), QColor(Qt::darkGreen),
                                           QColor(Qt::blue)};
    const QColor grey(Qt::gray);
    for (int r = 0; r < 4; ++r) {
        m_table->insertRow(r);
        m_table->setRowHeight(r, 15);
        // Volume labels start at entry 5 of the name table, and entries 0 to 4 are the disk
        // labels. The order of values must match the order of the labels.
        m_table->setItem(r, 0, Cell(QStringLiteral("  %1").arg(tr(g_szInfoItemName[5 + r])), &fonts.cell, &black));
        const QColor* colour = &blue;
        if (r == 1 && watched)
            colour = vol.state < 4 ? &stateColours[vol.state] : nullptr;
        else if (r == 1)
            colour = &grey;
        m_table->setItem(r, 1, Cell(values[r], &fonts.cell, colour));
        m_table->setItem(r, 2, EmptyCell());
    }
}

// Fills five rows for one disk. Member and spare disks show a computed share and the Advanced cell
// in row 4; the other kinds show their capacity as 100% unused and get no Advanced cell.
void RaidDiskPage::fillDiskRows(uint8_t kind, uint8_t c, uint8_t p)
{
    const TableFonts fonts;
    const QColor black(Qt::black);
    const QColor blue(Qt::blue);
    const QColor darkRed(Qt::darkRed);
    const KRC5X_CONTROLLER_INFO& info = m_blocks[c].controllerInfo;
    const DISK_INFO& d = info.disks[p];
    const bool bad = d.errorBits != 0;
    const uint32_t cap = CVXRaidAPI::GetPortCapacityInfo(&info, p);

    QString capacity = diskmap::CapacityText(cap);
    if (bad)
        capacity += QStringLiteral(" (%1)").arg(VXRaidTr(g_szCommonText[23]));
    QString unused;
    const bool divided = kind == ITEM_MEMBER_DISK || kind == ITEM_SPARE_DISK;
    if (!divided) {
        unused = diskmap::CapacityText(d.capacity) + QStringLiteral(" ( 100% )");
    } else {
        const uint32_t u = CVXRaidAPI::GetPortUsage(&info, p);
        // A port whose capacity counts as 0 has nothing to divide by.
        const uint64_t percent = cap == 0 ? 0 : std::min<uint64_t>(100, uint64_t{u} * 100 / cap);
        unused = diskmap::CapacityText(u) + QStringLiteral(" (%1%)").arg(percent);
    }
    const QString values[5] = {Trimmed(d.model, 41), Trimmed(d.serial, 21), Trimmed(d.firmware, 9), capacity, unused};
    for (int r = 0; r < 5; ++r) {
        m_table->insertRow(r);
        m_table->setRowHeight(r, 15);
        m_table->setItem(r, 0, Cell(QStringLiteral("%1").arg(tr(g_szInfoItemName[r])), &fonts.cell, &black));
        // The condition groups as (r == 3 && bad), so only the capacity row of a disk with error
        // bits turns dark red.
        m_table->setItem(r, 1, Cell(values[r], &fonts.cell, r == 3 && bad ? &darkRed : &blue));
        if (!divided)
            m_table->setItem(r, 2, EmptyCell());
        else
            m_table->setItem(r, 2, r == 4 ? AdvancedCell(fonts) : EmptyCell(true));
    }
}

// Stores the new volume record first, whether or not that volume is on screen, so a later fill
// shows the newer data. The record is copied, so the pointer need only be valid during the call.
void RaidDiskPage::slotUpdateRebuildProgress(unsigned char nControllerID, unsigned char nRaidPort,
                                             RAID_PORT* raidPortInfo)
{
    if (raidPortInfo == nullptr || nControllerID >= kMaxControllers || nRaidPort >= kControllerVolumes)
        return;
    RAID_PORT& stored = m_blocks[nControllerID].controllerInfo.volumes[nRaidPort];
    stored = *raidPortInfo;
    // Only the volume now selected has a cell to update. m_selectedKey must hold at least three
    // bytes by the time this is reached.
    if (static_cast<uint8_t>(m_selectedKey[0]) != ITEM_RAID || static_cast<uint8_t>(m_selectedKey[1]) != nControllerID ||
        static_cast<uint8_t>(m_selectedKey[2]) != nRaidPort)
        return;
    // Any other state is kept in the stored record but leaves the visible cell as it is.
    if (stored.state != kVolumeRebuilding && stored.state != kVolumeBackup)
        return;
    const int percent = CVXRaidAPI::RebuildPercentOfRecord(stored);
    const QFont font(QStringLiteral("Verdana"), 8, QFont::Normal);
    const QColor green(Qt::darkGreen);
    // Row 1, column 1 is the status cell that fillVolumeRows makes. The row count is checked
    // because the table may hold fewer rows; setItem deletes the cell it replaces.
    if (m_table->rowCount() > 1)
        m_table->setItem(1, 1, Cell(QStringLiteral("%1 (%2%)").arg(RaidStateText(stored.state)).arg(percent), &font,
                                    &green));
}
