// The skinned detail windows: frame, OK, drag and close, and what each shows.
#include "SkinButton.h"
#include "SmartInfoWindow.h"
#include "SystemInfoWindow.h"
#include "VXRaidDefs.h"
#include "WindowPlace.h"
#include "caption_fit.h"
#include "detail_fixture.h"
#include "skin_test_util.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBitmap>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Drives the two detail windows with mouse, key and close events and with their update slots, then
// reads back title, table, position and flag. Most windows are built on the stack under the
// fixture's owner and must go before it does, since a QWidget deletes its children; the owner
// lives until the fixture is destroyed, after the test body. The show flag is kept apart from
// visibility: OK and close clear it, and setting it again makes the next show an opening that
// places the window afresh.
struct DetailWindowTest : ::testing::Test {
    void SetUp() override
    {
        EnsureSkin();
        owner = std::make_unique<QWidget>();
    }
    std::unique_ptr<QWidget> owner;
};

QStringList RowTexts(const QTableWidget* table, int row)
{
    QStringList out;
    for (int column = 0; column < table->columnCount(); ++column)
        out << (table->item(row, column) != nullptr ? table->item(row, column)->text() : QStringLiteral("<none>"));
    return out;
}

// ---- Frame -----------------------------------------------------------------------------------

template <typename W>
void ExpectFrame(W& w)
{
    EXPECT_TRUE(w.isWindow());
    EXPECT_TRUE(w.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(w.parentWidget() != nullptr, true);
    EXPECT_FALSE(w.isVisible()) << "the owner shows it";
    EXPECT_TRUE(w.showFlag()) << "set at construction; the owner clears it";
    EXPECT_EQ(w.size(), QSize(541, 392));
    EXPECT_TRUE(w.mask().contains(QPoint(270, 200)));
    EXPECT_FALSE(w.mask().contains(QPoint(0, 0))) << "the corners are cut away";
    // Compares the whole outline with a region made from the mask picture. The two point checks
    // above show that the mask keeps the middle and cuts the corner, so an empty or full one could
    // not pass.
    EXPECT_EQ(w.mask(), QRegion(QBitmap::fromImage(QImage(QStringLiteral(":/Images/AdvInfoGUI_mask.bmp")))));
    EXPECT_TRUE(w.picture(1).isNull()) << "the outline comes from the shared mask; its picture waits";
    EXPECT_EQ(w.okButton()->geometry(), QRect(241, 307, 59, 20));
    EXPECT_EQ(w.okButton()->buttonText(), QStringLiteral("OK"));
    EXPECT_EQ(w.okButton()->toolTip(), QStringLiteral("OK button"));
    EXPECT_EQ(w.imagePath(0), QStringLiteral(":/Images/AdvInfoGUI.bmp"));
    EXPECT_EQ(w.imagePath(4), QStringLiteral(":/Images/AdvInfoButton_rollover.bmp"));
    // The title is parsed as rich text, so text read from a disk has to be escaped before it goes
    // in; the SMART window's test below checks that.
    EXPECT_EQ(w.titleLabel()->textFormat(), Qt::RichText);
}

TEST_F(DetailWindowTest, BothWindowsShareTheFrame)
{
    SmartInfoWindow smart(owner.get());
    ExpectFrame(smart);
    EXPECT_EQ(smart.titleLabel()->geometry(), QRect(90, 55, 431, 25)) << "as wide as the face lets the disk's name be";
    EXPECT_EQ(smart.titleLabel()->text(), QStringLiteral("<font face=Verdana color=blue>SMART Information</font>"));
    // The table ends at 77 + 223 = 300, which leaves 7 px above the OK button at 307. In the
    // monitor window the header ends at 90 + 25 = 115 and the table runs from 116 to 284.
    EXPECT_EQ(smart.table()->geometry(), QRect(54, 77, 432, 223));
    EXPECT_EQ(smart.table()->rowCount(), 0);

    SystemInfoWindow monitor(owner.get());
    ExpectFrame(monitor);
    EXPECT_EQ(monitor.titleLabel()->geometry(), QRect(90, 55, 200, 25));
    EXPECT_EQ(monitor.titleLabel()->text(),
              QStringLiteral("<h3><font face=Verdana color=blue>System Information</font></h3>"));
    EXPECT_EQ(monitor.headerLabel()->geometry(), QRect(70, 90, 400, 25));
    EXPECT_EQ(monitor.table()->geometry(), QRect(70, 116, 400, 168));
    EXPECT_TRUE(monitor.headerLabel()->text().isEmpty());
}

TEST_F(DetailWindowTest, OkHidesClearsTheFlagAndKeepsTheContent)
{
    SmartInfoWindow w(owner.get());
    CONTROLLER_BLOCK block{};
    SetSmart(block, 1, {{9, 98, 97, 0}});
    w.slotUpdateSmartInfo(&block, 1);
    w.show();
    QTest::mouseClick(w.okButton(), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(w.showFlag());
    // Acts as the owner does when it opens the window again. No update slot is called in between,
    // so the one row must come from the earlier fill.
    w.setShowFlag(true);
    w.show();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.table()->rowCount(), 1) << "the last content is shown again";
}

TEST_F(DetailWindowTest, CloseOfAHiddenWindowLeavesItHiddenAndClear)
{
    SystemInfoWindow w(owner.get());
    // close() returns false when the close event is ignored, yet the window ends up hidden with
    // its flag clear. This first call finds the window hidden already and must still clear the
    // flag it was built with.
    EXPECT_FALSE(w.close()) << "the close is refused: the window lives on";
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(w.showFlag());
    w.setShowFlag(true);
    w.show();
    EXPECT_FALSE(w.close());
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(w.showFlag());
}

TEST_F(DetailWindowTest, DragMovesByTheMouseTravelWithAnyButton)
{
    for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton}) {
        SmartInfoWindow w(owner.get());
        w.move(100, 100);
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        const QPoint start = w.pos();
        // The global point lies 9 px off the local one in both directions, so a handler that moved
        // the window without a press would show it here.
        QMouseEvent early(QEvent::MouseMove, QPointF(30, 40), w.mapToGlobal(QPointF(30, 40)) + QPointF(9, 9),
                          Qt::NoButton, Qt::NoButton, {});
        QApplication::sendEvent(&w, &early);
        EXPECT_EQ(w.pos(), start) << "no move without a press";
        for (const QPoint& pressed : {QPoint(30, 40), QPoint(500, 350)}) {
            const QPoint before = w.pos();
            QTest::mousePress(&w, button, {}, pressed);
            // The local point stays where the press was while the global one travels by (-25, 14),
            // so the window has to follow the global travel. The second press point, far from the
            // first, shows that a new press replaces the old starting point.
            QMouseEvent move(QEvent::MouseMove, QPointF(pressed), w.mapToGlobal(QPointF(pressed)) + QPointF(-25, 14),
                             Qt::NoButton, button, {});
            QApplication::sendEvent(&w, &move);
            EXPECT_EQ(w.pos(), before + QPoint(-25, 14));
            QTest::mouseRelease(&w, button, {}, pressed);
        }
        const QPoint released = w.pos();
        QMouseEvent after(QEvent::MouseMove, QPointF(5, 5), w.mapToGlobal(QPointF(5, 5)) + QPointF(50, 50),
                          Qt::NoButton, Qt::NoButton, {});
        QApplication::sendEvent(&w, &after);
        EXPECT_EQ(w.pos(), released) << "no move after the release";
    }
}

// Each time the user opens a detail window it comes up beside the main window, inside the work
// area of the main window's screen and off the tray icon's edge of it (never under the tray): to its right where there is
// room, else to its left, else over its edge on the side with the most room. Shown again while
// still open (the main window back from the tray), it keeps the place the user dragged it to.
TEST_F(DetailWindowTest, OpensBesideTheMainWindowOnItsScreenNotUnderTheTray)
{
    struct Row {
        const char* name;
        QRect area;  // the work area of the main window's screen
        QRect tray;  // the tray's panel, outside the work area
        QPoint main;
        bool beside;  // room beside the main window
        bool captionCovered = false;  // the screen leaves no room that keeps the caption clear
    };
    // The main window is 796 x 575 and a detail window 541 x 392. On the wide screen 1920 - (560 +
    // 796) = 564 px remain on the right, which is enough; at the right edge 24 px remain there,
    // but 1100 on the left. With the panel at the top neither side has 541 px, but 1200 - (40 +
    // 575) = 585 px lie below. Centred on 1280 x 1024 there are 242 px at each side and 213 below,
    // so the windows must overlap.
    const Row rows[] = {
        {"wide screen", QRect(0, 0, 1920, 1056), QRect(1800, 1056, 120, 24), QPoint(560, 240), true},
        {"main window at the right edge", QRect(0, 0, 1920, 1056), QRect(1800, 1056, 120, 24), QPoint(1100, 300), true},
        {"1280 x 1024, main window centred", QRect(0, 0, 1280, 1000), QRect(1160, 1000, 120, 24), QPoint(242, 212),
         false},
        {"second screen", QRect(1920, 0, 1280, 1000), QRect(3080, 1000, 120, 24), QPoint(2100, 100), false},
        {"panel at the top, room below", QRect(0, 30, 1600, 1170), QRect(1480, 0, 120, 30), QPoint(400, 40), true},
        // A tray that keeps no room for itself (trayer): the icon's edge of the screen is kept clear.
        {"1024 x 768, tray in the work area, main window low", QRect(0, 0, 1024, 768), QRect(1000, 744, 24, 24),
         QPoint(114, 370), false, true},
        {"1024 x 768, main window high", QRect(0, 0, 1024, 768), QRect(1000, 744, 24, 24), QPoint(114, 20), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Both replacements hold a reference to this row, so they are taken out again at the end
        // of the pass; left in place, they would outlive the table of rows and steer later tests.
        skin::SetScreenArea([&row](const QWidget*) { return row.area; });
        skin::SetTrayPlace([&row] { return row.tray; });
        QWidget main(nullptr, Qt::FramelessWindowHint);  // as the skinned main window
        main.setGeometry(QRect(row.main, QSize(796, 575)));
        SmartInfoWindow smart(&main);
        SystemInfoWindow monitor(&main);
        for (DetailWindow* w : {static_cast<DetailWindow*>(&smart), static_cast<DetailWindow*>(&monitor)}) {
            // As the information page opens it.
            w->setShowFlag(false);
            // A new window already has its flag set, so the flag is cleared first; the step from
            // clear to set is what marks an opening.
            w->setShowFlag(true);
            w->setVisible(true);
            const QRect placed = w->frameGeometry();
            EXPECT_TRUE(row.area.contains(placed)) << "inside the work area";
            EXPECT_FALSE(placed.intersects(row.tray)) << "not under the tray";
            EXPECT_EQ(placed.intersects(main.frameGeometry()), !row.beside);
            // Over the main window or not, its caption with the close and minimise buttons stays in
            // sight where the screen leaves room for that.
            const QRect caption(main.frameGeometry().topLeft(), QSize(796, skin::kOwnerCaptionBand));
            // The caption is covered in the low 1024 x 768 case: above the main window are 370 px,
            // less than the 392 needed, and even from the main window's top edge down the detail
            // window would reach 370 + 392 = 762, past the tray's top at 744.
            EXPECT_EQ(placed.intersects(caption), row.captionCovered);
            if (row.beside) {
                const QRect m = main.frameGeometry();
                // QRect::right() and bottom() name the last pixel inside, so one more is taken off
                // the difference: a right of 1355 and a left of 1360 leave the 4 px from 1356 to
                // 1359.
                const int gap = placed.left() > m.right()   ? placed.left() - m.right() - 1
                                : placed.right() < m.left() ? m.left() - placed.right() - 1
                                : placed.top() > m.bottom() ? placed.top() - m.bottom() - 1
                                                            : m.top() - placed.bottom() - 1;
                EXPECT_EQ(gap, skin::kBesideGap);
            }
            // Dragged away, hidden with the main window and shown again: it stays where it was put.
            w->move(placed.topLeft() + QPoint(-20, 10));
            w->setVisible(false);
            // The flag stays set through this hide and show, so the window is not placed anew.
            // After the close() below the flag is clear, and setting it starts a new opening.
            w->setVisible(true);
            EXPECT_EQ(w->pos(), placed.topLeft() + QPoint(-20, 10));
            // Closed and opened again: beside the main window again.
            w->close();
            w->setShowFlag(true);
            w->setVisible(true);
            EXPECT_EQ(w->frameGeometry(), placed);
            w->close();
        }
        skin::SetScreenArea(nullptr);
        skin::SetTrayPlace(nullptr);
    }
}

// Return, Enter and Escape press OK (the window hides, its flag clears) wherever the focus is in
// the window; the OK button has the focus when the window comes up and shows it.
TEST_F(DetailWindowTest, ReturnAndEscapePressOk)
{
    for (int key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        SCOPED_TRACE(key);
        SmartInfoWindow smart(owner.get());
        SystemInfoWindow monitor(owner.get());
        for (DetailWindow* w : {static_cast<DetailWindow*>(&smart), static_cast<DetailWindow*>(&monitor)}) {
            w->setShowFlag(true);
            w->show();
            QApplication::setActiveWindow(w);
            ASSERT_TRUE(QTest::qWaitForWindowActive(w));
            EXPECT_EQ(w->focusWidget(), w->okButton());
            EXPECT_TRUE(w->okButton()->showsFocus());
            QSignalSpy clicked(w->okButton(), &QAbstractButton::clicked);
            QWidget* table = w->findChild<QTableWidget*>();
            ASSERT_NE(table, nullptr);
            // Takes the focus off OK, so the key has to get to the button from the table, which
            // has key handling of its own.
            table->setFocus(Qt::TabFocusReason);
            // Key_Enter is the key of the number pad and comes with KeypadModifier, so a handler
            // that asks for no modifier at all would miss it.
            QTest::keyClick(table, static_cast<Qt::Key>(key), key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
            // Exactly one click: a key acted on twice on its way up from the table would count
            // two.
            EXPECT_EQ(clicked.count(), 1);
            EXPECT_FALSE(w->isVisible());
            EXPECT_FALSE(w->showFlag());
        }
    }
}

// ---- SMART information window ----------------------------------------------------------------

TEST_F(DetailWindowTest, SmartWindowShowsTheDisksModelAndRows)
{
    SmartInfoWindow w(owner.get());
    const QHeaderView* header = w.table()->horizontalHeader();
    QStringList titles;
    for (int column = 0; column < 5; ++column)
        titles << w.table()->horizontalHeaderItem(column)->text();
    EXPECT_EQ(titles, (QStringList{"ID", "Attribute Name", "Value", "Threshold", "Worst"}));
    EXPECT_FALSE(w.table()->verticalHeader()->isVisible());
    EXPECT_EQ(header->sectionSize(4), 68);

    CONTROLLER_BLOCK block{};
    SetModel(block, 3, "  Corvane <b>Blue</b> & Co  ");
    // The numbers are ID, value, worst and threshold, while the table shows threshold before
    // worst: 194, 35, 253, 0 becomes 194, Temperature, 35, 0, 253. The entries with ID 0 and 13
    // give no row, and the other two keep their order in the block instead of being sorted by ID.
    SetSmart(block, 3, {{0, 1, 1, 1}, {194, 35, 253, 0}, {13, 5, 5, 5}, {5, 100, 100, 36}});
    SetSerial(block, 3, " <i>S3</i> ");
    w.slotUpdateSmartInfo(&block, 3);
    EXPECT_EQ(w.titleLabel()->text(), QStringLiteral("<font face=Verdana color=blue>SMART Information "
                                                     "[Port 4: Corvane &lt;b&gt;Blue&lt;/b&gt; &amp; Co, "
                                                     "&lt;i&gt;S3&lt;/i&gt;]</font>"))
        << "the port and serial number tell the disk; model and serial are text from the disk, never markup";
    // A window title is plain text, so the same model and serial number stand here unescaped.
    EXPECT_EQ(w.windowTitle(), QStringLiteral("SMART Information [Port 4: Corvane <b>Blue</b> & Co, <i>S3</i>] - ") +
                                   SkinnedWindow::ProductName());
    ASSERT_EQ(w.table()->rowCount(), 2);
    EXPECT_EQ(RowTexts(w.table(), 0), (QStringList{"194", "Temperature", "35", "0", "253"}));
    EXPECT_EQ(RowTexts(w.table(), 1), (QStringList{"5", "Reallocated sectors Count", "100", "36", "100"}));
    for (int column = 0; column < 5; ++column) {
        const QTableWidgetItem* item = w.table()->item(0, column);
        EXPECT_EQ(item->foreground().color(), column == 2 ? QColor(Qt::blue) : QColor(Qt::black));
        EXPECT_EQ(item->flags(), Qt::ItemFlags(Qt::NoItemFlags));
        EXPECT_EQ(item->font().family(), QStringLiteral("Verdana"));
        EXPECT_EQ(item->font().pointSize(), 8);
        EXPECT_EQ(item->textAlignment(), column == 1 ? 0 : int(Qt::AlignCenter));
    }
    EXPECT_EQ(std::memcmp(&w.shownBlock(), &block, sizeof block), 0) << "the whole block is copied";
}

TEST_F(DetailWindowTest, SmartRefillLeavesNoOldRowsAndIgnoresBadPorts)
{
    SmartInfoWindow w(owner.get());
    auto block = std::make_unique<CONTROLLER_BLOCK>();
    SetModel(*block, 0, "FIRST");
    SetSmart(*block, 0, {{1, 1, 1, 1}, {3, 1, 1, 1}, {4, 1, 1, 1}});
    SetSmart(*block, 2, {{9, 2, 2, 2}});
    w.slotUpdateSmartInfo(block.get(), 0);
    EXPECT_EQ(w.table()->rowCount(), 3);
    // Goes from three rows to one, so rows left over from the first disk would show in the next
    // check.
    w.slotUpdateSmartInfo(block.get(), 2);
    EXPECT_EQ(ColumnTexts(w.table(), 0), QStringList{"9"});
    EXPECT_EQ(w.titleLabel()->text(), QStringLiteral("<font face=Verdana color=blue>SMART Information [Port 3: , ]</font>"))
        << "an empty model and serial number leave only the port";

    // Port 5 is the first past the block's last port, 4. These calls and the one with a null block
    // must leave the rows and shownPort() as the fill for port 2 set them.
    for (uchar port : {uchar(5), uchar(127), uchar(255)})
        w.slotUpdateSmartInfo(block.get(), port);
    w.slotUpdateSmartInfo(nullptr, 0);
    EXPECT_EQ(ColumnTexts(w.table(), 0), QStringList{"9"}) << "a port past the block is ignored";
    EXPECT_EQ(w.shownPort(), 2);
    block.reset();  // the window reads only its own copy
    EXPECT_EQ(w.table()->rowCount(), 1);
}

// ---- Hardware monitor window -----------------------------------------------------------------

TEST_F(DetailWindowTest, MonitorWindowShowsTheChosenControllersRecord)
{
    SystemInfoWindow w(owner.get());
    EXPECT_FALSE(w.table()->showGrid());
    EXPECT_EQ(w.table()->columnWidth(0), 170);
    EXPECT_EQ(w.table()->columnWidth(1), 225);
    HW_MONITOR_INFO table[4] = {};
    // 0x0E sets bits 1 to 3, for the +3.3V, +5V and +12V rows; bit 0 is clear, so the first
    // voltage gets no row. With temperature and fan that makes five rows. With 0x08 further down
    // just +12V stays, so 2 + 1 = 3 remain, and its 12000 is shown as 12.000V.
    table[3] = MonitorRecord(kMonitorFanAlarm, 47, 0, 0x0E, 0, 3300, 5000, 12000, 0);
    w.slotUpdateSystemInfo(table, 3);
    EXPECT_EQ(w.headerLabel()->text(), QStringLiteral("Controller 4"));
    EXPECT_TRUE(w.headerLabel()->font().bold());
    EXPECT_EQ(ColumnTexts(w.table(), 0), (QStringList{"   Temperature:", "   Fan Speed:", "   Voltage (+3.3V):",
                                                      "   Voltage (+5V):", "   Voltage (+12V):"}));
    EXPECT_EQ(w.table()->item(1, 1)->text(), QStringLiteral("0 RPM  [Abnormal]"));
    EXPECT_EQ(w.table()->item(1, 1)->foreground().color(), QColor(Qt::red));
    EXPECT_EQ(w.table()->item(0, 1)->foreground().color(), QColor(Qt::blue));
    EXPECT_EQ(w.table()->item(0, 0)->foreground().style(), Qt::NoBrush) << "labels keep the table's colour";
    EXPECT_EQ(w.table()->item(2, 1)->flags(), Qt::ItemFlags(Qt::ItemIsEnabled));
    EXPECT_TRUE(w.table()->item(2, 1)->font().bold());

    table[3].channelBits = 0x08;  // the channel set shrinks
    w.slotUpdateSystemInfo(table, 3);
    EXPECT_EQ(w.table()->rowCount(), 3);
    EXPECT_EQ(w.table()->item(2, 1)->text(), QStringLiteral("12.000V  [Normal]"));

    w.slotUpdateSystemInfo(table, 0);  // controller 1 has no valid record
    EXPECT_EQ(w.headerLabel()->text(), QStringLiteral("No System Information"));
    EXPECT_EQ(w.table()->rowCount(), 0);
    // The index moves to 0 even though that controller has no record to show, unlike the calls
    // further down with index 4 or a null table, which leave header and rows as they were.
    EXPECT_EQ(w.controllerIndex(), 0);

    // Puts a valid record back first, so that an update wrongly acted on in the next two calls
    // would change the header or the rows.
    w.slotUpdateSystemInfo(table, 3);
    w.slotUpdateSystemInfo(table, 4);  // past the four records: ignored
    w.slotUpdateSystemInfo(nullptr, 1);
    EXPECT_EQ(w.headerLabel()->text(), QStringLiteral("Controller 4"));
    EXPECT_EQ(w.table()->rowCount(), 3);
}

// ---- Texts in each language -------------------------------------------------------------------

// A SMART table with every attribute the windows name, and a monitor record with every line
// abnormal. (In English the longest attribute name, "Write Error Rate (Multi Zone Error Rate)", is
// wider than its 185 px column; the translations are not.)
TEST_F(DetailWindowTest, TextsFitTheirBoxesInEveryLanguage)
{
    CONTROLLER_BLOCK block{};
    SetModel(block, 1, "ST1000DM003-1CH162");
    SetSerial(block, 1, "Z1D4ABCD");
    std::memset(block.smart[1], 0, sizeof block.smart[1]);
    // Takes the IDs from the table of known attributes, so no entry is dropped as ID 13 was in the
    // test above, and the row count checked in the body has to be 16.
    for (int i = 0; i < 16; ++i) {
        SMART_ATTRIBUTE& a = block.smart[1][i];
        a.id = g_nSmartAttrId[i];
        a.current = a.worst = 100;
        a.threshold = 36;
    }
    HW_MONITOR_INFO records[4] = {};
    records[2] = MonitorRecord(kMonitorVoltageAlarm | kMonitorFanAlarm | kMonitorTemperatureAlarm, 71, 0x0F, 0x0F,
                               1100, 3000, 4500, 10800, 0);
    // The windows are built inside the body, so the texts they set at construction are made again
    // on each call. A failed ASSERT leaves just this lambda, which is why it returns nothing.
    auto body = [&](const char* language) {
        SmartInfoWindow smart(owner.get());
        smart.slotUpdateSmartInfo(&block, 1);
        ASSERT_EQ(smart.table()->rowCount(), 16) << language;
        EXPECT_TRUE(captionfit::Fits(smart)) << language;
        SystemInfoWindow monitor(owner.get());
        monitor.slotUpdateSystemInfo(records, 2);
        EXPECT_TRUE(captionfit::Fits(monitor)) << language;
        monitor.slotUpdateSystemInfo(records, 0);  // no record: the one-line notice
        EXPECT_TRUE(captionfit::Fits(monitor)) << language;
    };
    EXPECT_TRUE(captionfit::InEachLanguage(body));
}

}  // namespace
