// The information page's test world: the global model's snapshot filled from built controller
// records (no drive behind it), the page built on the real sub-page picture, and dumps of the tree
// and the table for table-driven checks.
#pragma once

#include <gtest/gtest.h>

#include <QIcon>
#include <QPixmap>
#include <QTableWidget>
#include <QTreeWidget>
#include <QWriteLocker>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "RaidDiskPage.h"
#include "VXRaidAPI.h"
#include "disk_map_records.h"
#include "quillon_resources.h"

namespace infotest {

using namespace diskmap_test;

// Publishes controllers into the global model's snapshot as a scan would leave it.
inline void Publish(const std::vector<KRC5X_CONTROLLER_INFO>& controllers, bool monitorValid = false)
{
    CVXRaidAPI& api = VXRaidAPI();
    {
        // The lock covers blocks, monitor data and count together, so a reader holding
        // snapshotLock sees one whole scan. It is released before SetControllerPresent runs.
        QWriteLocker lock(&snapshotLock);
        // Clearing first keeps controllers of an earlier, longer list from surviving behind a
        // shorter one.
        std::memset(static_cast<void*>(api.controllerBlocks), 0, sizeof api.controllerBlocks);
        std::memset(static_cast<void*>(api.hwMonitorInfo), 0, sizeof api.hwMonitorInfo);
        for (std::size_t c = 0; c < controllers.size() && c < 4; ++c) {
            api.controllerBlocks[c].controllerInfo = controllers[c];
            api.controllerBlocks[c].controllerInfo.marker = kControllerMarker;
            api.hwMonitorInfo[c].valid = monitorValid ? 1 : 0;
            api.hwMonitorInfo[c].temperature = static_cast<uint8_t>(40 + c);
        }
        api.nControllerCount = static_cast<int32_t>(controllers.size());
    }
    api.SetControllerPresent(!controllers.empty());
}

// Starts each test from an empty snapshot, which is global and would otherwise carry over. A test
// publishes its controllers before MakePage, or publishes again and refreshes the page.
class InfoPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitQuillonResources();
        background_ = QPixmap(QStringLiteral(":/Images/subpage_bg.bmp"));
        Publish({});
    }
    void TearDown() override
    {
        // The page goes first, so none is left over records that are being cleared.
        page_.reset();
        Publish({});
    }
    // Volume 127 means no volume, so the defaults select the controller's own item. A second call
    // destroys the earlier page, and references to it dangle. The fixed locale keeps column widths
    // independent of the machine.
    RaidDiskPage& MakePage(uint8_t controller = 0, uint8_t volume = 127)
    {
        page_ = std::make_unique<RaidDiskPage>(&background_, controller, volume, nullptr);
        page_->setLocaleName(QStringLiteral("en_US"));
        return *page_;
    }
    // Selects the tree item with this key as a user would (announced).
    bool Click(const QByteArray& key)
    {
        QTreeWidgetItemIterator it(page_->tree());
        for (; *it != nullptr; ++it)
            if ((*it)->data(0, Qt::UserRole).toByteArray() == key) {
                page_->tree()->setCurrentItem(*it);
                return true;
            }
        return false;
    }

    // Declared before page_, which keeps a pointer to it, so it is destroyed after the page.
    QPixmap background_;
    std::unique_ptr<RaidDiskPage> page_;
};

// Builds the key an item stores: kind, controller, volume, member, extent slot, port, with 127
// where a part does not apply. Kinds are 1 controller, 2 volume, 3 member, 4 single disk, 5 free
// disk, 6 spare; K(5, 0, 127, 127, 127, 4) is the free disk on port 4.
inline QByteArray K(int kind, int c, int v, int j, int k, int p)
{
    QByteArray key(6, char(0));
    const int b[6] = {kind, c, v, j, k, p};
    for (int i = 0; i < 6; ++i)
        key[i] = static_cast<char>(b[i]);
    return key;
}

// Writes decimal bytes joined by commas, such as "1,0,127,127,127,127". The unsigned cast keeps
// 255 from printing as -1.
inline std::string Hex(const QByteArray& key)
{
    std::string s;
    for (char ch : key) {
        if (!s.empty())
            s += ',';
        s += std::to_string(static_cast<uint8_t>(ch));
    }
    return s;
}

// Names an icon by comparing its 16x16 picture with the resource pictures, so the resources must
// be initialised. A null icon gives "-", an unknown picture "?".
inline std::string IconName(const QIcon& icon)
{
    if (icon.isNull())
        return "-";
    const QImage got = icon.pixmap(16, 16).toImage();
    for (const char* name : {"Controller", "NormalRaid", "AbnormalRaid", "NormalDisk", "AbnormalDisk"}) {
        const QIcon known(QStringLiteral(":/Images/%1.png").arg(QLatin1String(name)));
        if (known.pixmap(16, 16).toImage() == got)
            return name;
    }
    return "?";
}

inline std::string ColourName(const QBrush& brush)
{
    // Tested before the colour, because an unset brush also reports black and would pass for an
    // item painted black.
    if (brush.style() == Qt::NoBrush)
        return "default";
    const QColor c = brush.color();
    const std::pair<Qt::GlobalColor, const char*> named[] = {{Qt::red, "red"},         {Qt::magenta, "magenta"},
                                                             {Qt::darkGreen, "darkGreen"}, {Qt::blue, "blue"},
                                                             {Qt::darkRed, "darkRed"},   {Qt::black, "black"}};
    for (const auto& [colour, name] : named)
        if (QColor(colour) == c)
            return name;
    return c.name().toStdString();
}

// One line per item in tree order: depth, text, key, colour, icon.
inline std::vector<std::string> DumpTree(const QTreeWidget* tree)
{
    std::vector<std::string> out;
    QTreeWidgetItemIterator it(const_cast<QTreeWidget*>(tree));
    for (; *it != nullptr; ++it) {
        int depth = 0;
        // A top-level item has no parent and gets depth 0.
        for (QTreeWidgetItem* p = (*it)->parent(); p != nullptr; p = p->parent())
            ++depth;
        out.push_back(std::to_string(depth) + "|" + (*it)->text(0).toStdString() + "|" +
                      Hex((*it)->data(0, Qt::UserRole).toByteArray()) + "|" + ColourName((*it)->foreground(0)) + "|" +
                      IconName((*it)->icon(0)));
    }
    return out;
}

// The table's texts, row by row, cells joined by '|'.
inline std::vector<std::string> DumpTable(const QTableWidget* table)
{
    std::vector<std::string> out;
    for (int r = 0; r < table->rowCount(); ++r) {
        std::string line;
        for (int c = 0; c < table->columnCount(); ++c) {
            if (c > 0)
                line += '|';
            const QTableWidgetItem* item = table->item(r, c);
            // Keeps a cell without an item apart from one whose text is empty.
            line += item != nullptr ? item->text().toStdString() : "<null>";
        }
        out.push_back(line);
    }
    return out;
}

}  // namespace infotest
