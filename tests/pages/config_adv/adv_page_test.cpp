// The advanced configuration page as a user drives it: modes and level availability, ticking
// disks, the size controls, the RAID table, the password box and delete selection, Apply.

#include <gtest/gtest.h>

#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QTableWidget>
#include <QTest>

#include <cstring>
#include <vector>

#include "ConfigurationPage.h"
#include "adv_page_fixture.h"
#include "caption_fit.h"
#include "table_fit.h"
#include "quillon_resources.h"

using namespace advtest;

namespace {

CONTROLLER_BLOCK FreeDisks(std::vector<uint32_t> capacities)
{
    CONTROLLER_BLOCK b = EmptyBlock();
    for (size_t p = 0; p < capacities.size(); ++p)
        FreeDisk(b.controllerInfo, static_cast<int>(p), capacities[p]);
    return b;
}

// Two protected volumes (password "pw1") in slots 0 and 1 and an open one in slot 2, each a
// mirror over two disks; the controller password field reads "boss".
CONTROLLER_BLOCK ThreeMirrors()
{
    CONTROLLER_BLOCK b = FreeDisks({1000, 1000, 1000, 1000, 1000});
    KRC5X_CONTROLLER_INFO& info = b.controllerInfo;
    const char* names[] = {"Alpha", "Beta", "Gamma"};
    const int ports[3][2] = {{0, 1}, {2, 3}, {4, 0}};
    for (int v = 0; v < 3; ++v) {
        RAID_PORT& r = Volume(info, v, 1, names[v]);
        r.capacity = 400;
        if (v < 2)
            std::memcpy(r.password, "pw1\0\0\0\0\0", 8);
    }
    Member(info, 0, 0, 0, 0, 0, 400);
    Member(info, 0, 1, 1, 0, 0, 400);
    Member(info, 1, 0, 2, 0, 0, 400);
    Member(info, 1, 1, 3, 0, 0, 400);
    Member(info, 2, 0, 4, 0, 0, 400);
    Member(info, 2, 1, 0, 1, 400, 400);
    (void)ports;
    std::memcpy(info.password, "boss\0\0\0\0", 8);
    return b;
}

QString Cell(const QTableWidget* t, int row, int column)
{
    const QTableWidgetItem* item = t->item(row, column);
    return item != nullptr ? item->text() : QString();
}

}  // namespace

TEST_F(AdvPageTest, BuiltWithoutAControllerAndForControllerThree)
{
    ConfigurationAdvPage& p = Build(nullptr);
    EXPECT_EQ(p.controllerText()->text(), QStringLiteral("No Controller"));
    EXPECT_FALSE(p.noRaid()->isHidden());
    for (int level = 0; level < 7; ++level)
        EXPECT_FALSE(p.levelRadio(level)->isEnabled()) << level;
    EXPECT_FALSE(p.apply()->isEnabled());
    EXPECT_FALSE(p.cancel()->isEnabled());
    EXPECT_FALSE(p.passwordBox()->isEnabled());
    EXPECT_TRUE(p.createRadio()->isChecked());
    EXPECT_EQ(p.sizedChartId(), -1);
    EXPECT_EQ(p.table()->rowCount(), 0);
    // Placed from the background picture.
    EXPECT_EQ(p.table()->geometry(), QRect(180, 38, 398, 73));
    EXPECT_EQ(p.passwordBox()->y(), 297);
    EXPECT_EQ(p.apply()->pos(), QPoint(419, 369));
    EXPECT_EQ(p.cancel()->pos(), QPoint(509, 369));

    const CONTROLLER_BLOCK block = FreeDisks({1000, 1000});
    Install(&block, 1);
    page_ = std::make_unique<ConfigurationAdvPage>(&background_, 2, nullptr);
    EXPECT_EQ(page().controllerText()->text(), QStringLiteral("Controller 3"));
    RAID_VOLUME zero;
    std::memset(&zero, 0, sizeof(zero));
    EXPECT_EQ(std::memcmp(&page().newVolume(), &zero, sizeof(zero)), 0);
}

TEST_F(AdvPageTest, LevelsFollowTheFreeDisksAndTheCapabilities)
{
    struct Case {
        int disks;
        uint32_t capabilities;
        bool enabled[7];
        bool shown[7];
    };
    const Case cases[] = {
        {2, 0x0F, {true, true, true, false, false, false, false}, {true, true, true, true, true, true, true}},
        {3, 0x0F, {true, true, true, true, true, true, false}, {true, true, true, true, true, true, true}},
        {4, 0x0F, {true, true, true, true, true, true, true}, {true, true, true, true, true, true, true}},
        {1, 0x0F, {false, false, false, false, false, false, false}, {true, true, true, true, true, true, true}},
        {4, 0x01, {true, true, true, false, false, false, false}, {true, true, true, false, false, false, false}},
    };
    for (const Case& c : cases) {
        CONTROLLER_BLOCK block = FreeDisks(std::vector<uint32_t>(c.disks, 1000));
        block.properties.capabilities = c.capabilities;
        ConfigurationAdvPage& p = Build(&block);
        for (int level = 0; level < 7; ++level) {
            EXPECT_EQ(p.levelRadio(level)->isEnabled(), c.enabled[level]) << c.disks << " disks, level " << level;
            EXPECT_EQ(!p.levelRadio(level)->isHidden(), c.shown[level]) << c.disks << " disks, level " << level;
        }
    }
}

TEST_F(AdvPageTest, TickingDisksBuildsTheVolumeAndItsRows)
{
    const CONTROLLER_BLOCK block = FreeDisks({1000, 1000, 600});
    ConfigurationAdvPage& p = Build(&block);
    ChooseLevel(0);
    EXPECT_TRUE(p.passwordBox()->isEnabled());
    EXPECT_FALSE(p.passwordBox()->isChecked());
    for (int port = 0; port < 3; ++port) {
        EXPECT_TRUE(p.diskCheckBox(port)->isEnabled());
        EXPECT_EQ(p.diskChart(5 * port)->y(), 118 + 43 * port);
    }
    EXPECT_EQ(p.spinBox()->y(), 118 + 43 * 3);

    Tick(0);
    EXPECT_EQ(p.newVolume().nMemberCount, 0);
    EXPECT_FALSE(p.apply()->isEnabled());
    Tick(1);
    EXPECT_EQ(p.newVolume().nMemberCount, 2);
    EXPECT_TRUE(p.apply()->isEnabled());
    EXPECT_EQ(p.diskChart(1)->text(), QStringLiteral("New Volume\n(M0) 31.22 GB"));
    EXPECT_TRUE(p.diskChart(1)->isClickable());
    ASSERT_EQ(p.table()->rowCount(), 1);
    EXPECT_EQ(Cell(p.table(), 0, 1), QStringLiteral("New Volume"));
    EXPECT_EQ(Cell(p.table(), 0, 4), QStringLiteral("D1, D2"));
    EXPECT_EQ(p.table()->item(0, 1)->foreground().color(), QColor(Qt::blue));
    EXPECT_EQ(p.table()->item(0, 1)->flags(), Qt::NoItemFlags);
    EXPECT_TRUE(tablefit::FittedTo(*p.table(), 396));

    Tick(2);
    EXPECT_EQ(uint32_t{p.newVolume().nMemberSize[0]}, 599u);
    EXPECT_EQ(uint32_t{p.newVolume().nSize}, 1797u);
    // The earlier rows were redrawn with the lowered size.
    EXPECT_EQ(p.diskChart(1)->width(), 170);
    EXPECT_EQ(p.diskChart(4)->x(), 465);
    EXPECT_EQ(p.diskChart(4)->text(), QStringLiteral("Unused\n12.50 GB"));
    EXPECT_EQ(p.diskChart(11)->text(), QStringLiteral("New Volume\n(M2) 18.72 GB"));
    ExpectNoChartAboveTheMap();

    // A mode switch and back, and Cancel, with three ticked disks: nothing drawn above the map.
    p.deleteRadio()->setChecked(true);
    ExpectNoChartAboveTheMap();
    for (int port = 0; port < 3; ++port)
        EXPECT_FALSE(p.diskCheckBox(port)->isChecked());
    p.createRadio()->setChecked(true);
    EXPECT_TRUE(p.levelRadio(0)->isChecked());
    EXPECT_EQ(p.newVolume().nMemberCount, 0);
    Tick(0);
    Tick(1);
    Tick(2);
    p.slotCancel();
    ExpectNoChartAboveTheMap();
    for (int level = 0; level < 7; ++level)
        EXPECT_FALSE(p.levelRadio(level)->isChecked());
    EXPECT_FALSE(p.apply()->isEnabled());
    EXPECT_EQ(p.newVolume().nMemberCount, 0);
}

TEST_F(AdvPageTest, SizeControlsBindToAMemberAndApplyTheChosenSize)
{
    // Disks of 1001 units: each member's room is 1000 units (31 GB and 8 units).
    const CONTROLLER_BLOCK block = FreeDisks({1001, 1001, 1001});
    ConfigurationAdvPage& p = Build(&block);
    ChooseLevel(5);
    Tick(0);
    // One disk is no volume yet: nothing to size.
    EXPECT_EQ(p.sizedChartId(), -1);
    EXPECT_FALSE(p.slider()->isEnabled());
    EXPECT_FALSE(p.spinBox()->isEnabled());
    Tick(1);
    Tick(2);
    ASSERT_EQ(uint32_t{p.newVolume().nMemberSize[0]}, 1000u);
    // With members the controls are bound to member 0 at once, as a press on its segment does,
    // and show the size each member takes (the whole room).
    p.slotShowSlider(1);  // a press on member 0's new-volume segment changes nothing then
    EXPECT_EQ(p.sizedChartId(), 1);
    EXPECT_TRUE(p.slider()->isEnabled());
    EXPECT_DOUBLE_EQ(p.spinBox()->minimum(), 1.25);
    EXPECT_DOUBLE_EQ(p.spinBox()->maximum(), 31.25);
    EXPECT_EQ(p.slider()->maximum(), 31);
    EXPECT_EQ(p.slider()->value(), 31);
    EXPECT_EQ(p.diskChart(1)->penStyle(), int{Qt::DashDotLine});
    // Under the map's last line, right edge where the Part draws it, wide enough for "31.25 GB".
    EXPECT_EQ(p.spinBox()->y(), 118 + 43 * 3);
    EXPECT_EQ(p.spinBox()->geometry().right(), 208 + 80 - 1);
    EXPECT_EQ(uint32_t{p.newVolume().nMemberSize[0]}, 1000u);  // showing changes no size

    // Dragging: the spin box follows, the size is applied on release.
    p.slider()->setSliderDown(true);
    p.slider()->setSliderPosition(20);
    EXPECT_DOUBLE_EQ(p.spinBox()->value(), 20.25);
    EXPECT_EQ(uint32_t{p.newVolume().nMemberSize[0]}, 1000u);
    p.slider()->setSliderDown(false);
    for (int j = 0; j < 3; ++j)
        EXPECT_EQ(uint32_t{p.newVolume().nMemberSize[j]}, 648u) << j;
    EXPECT_EQ(uint32_t{p.newVolume().nSize}, 2u * 648u);
    EXPECT_EQ(p.diskChart(1)->penStyle(), int{Qt::DashDotLine});  // still the sized segment

    // The user's next change right after the page set the controls itself is applied.
    p.spinBox()->setValue(10.25);
    EXPECT_EQ(uint32_t{p.newVolume().nMemberSize[1]}, 328u);
    EXPECT_EQ(p.slider()->value(), 10);
    // A page step and a single step apply at once (every action: adv_size_controls_test).
    p.slider()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(uint32_t{p.newVolume().nMemberSize[1]}, 20u * 32u + 8u);
    p.slider()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(uint32_t{p.newVolume().nMemberSize[1]}, 19u * 32u + 8u);
    const uint32_t before = p.newVolume().nMemberSize[1];

    // Rebinding to another member gives the first segment its plain look back.
    p.slotShowSlider(6);
    EXPECT_EQ(p.diskChart(1)->penStyle(), int{Qt::SolidLine});
    EXPECT_EQ(p.diskChart(6)->penStyle(), int{Qt::DashDotLine});

    // A change of the ticks binds the controls again, to the member they were on while it is
    // one, showing its size: sizes chosen before are kept.
    Tick(2, false);
    EXPECT_EQ(p.sizedChartId(), 6);
    EXPECT_TRUE(p.slider()->isEnabled());
    EXPECT_TRUE(p.spinBox()->isEnabled());
    EXPECT_EQ(p.newVolume().nMemberCount, 2);
    EXPECT_EQ(uint32_t{p.newVolume().nMemberSize[0]}, before);
    EXPECT_DOUBLE_EQ(p.spinBox()->value(), before / 32.0);
    EXPECT_EQ(p.slider()->value(), static_cast<int>(before >> 5));
    EXPECT_EQ(p.diskChart(6)->penStyle(), int{Qt::DashDotLine});
    EXPECT_EQ(p.diskChart(1)->penStyle(), int{Qt::SolidLine});
    // Their member gone, they go to the first member.
    Tick(2);
    Tick(1, false);
    EXPECT_EQ(p.sizedChartId(), 1);
    EXPECT_DOUBLE_EQ(p.spinBox()->value(), p.newVolume().nMemberSize[0] / 32.0);
    // Segments of disks that are not members, and the disk box, never open the controls.
    p.slotShowSlider(6);
    EXPECT_EQ(p.sizedChartId(), 1);
    // Down to one disk: no volume, the controls released.
    Tick(2, false);
    EXPECT_EQ(p.sizedChartId(), -1);
    EXPECT_FALSE(p.slider()->isEnabled());
    EXPECT_FALSE(p.spinBox()->isEnabled());
    EXPECT_TRUE(p.spinBox()->text().isEmpty() || p.spinBox()->cleanText().isEmpty());
}

// The page lies on the main window, which a drag on its face moves: a press and a drag on the size
// controls, disabled (no volume yet) or not, stay with them.
TEST_F(AdvPageTest, ADragOnTheSizeControlsNeverReachesTheWindowUnderThem)
{
    struct MouseCounter : QObject {
        int presses = 0;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            const QEvent::Type t = event->type();
            if (t == QEvent::MouseButtonPress || t == QEvent::MouseMove || t == QEvent::MouseButtonRelease)
                ++presses;
            return QObject::eventFilter(watched, event);
        }
    };
    const CONTROLLER_BLOCK block = FreeDisks({1001, 1001, 1001});
    ConfigurationAdvPage& p = Build(&block);
    // The window the page lies on (the page goes before it: TearDown destroys the page).
    auto window = std::make_unique<QWidget>();
    QWidget* under = window.get();
    p.setParent(under);
    under->resize(800, 600);
    under->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(under));
    MouseCounter counter;
    under->installEventFilter(&counter);
    p.installEventFilter(&counter);
    ChooseLevel(5);
    Tick(0);
    for (QWidget* control : {static_cast<QWidget*>(p.slider()), static_cast<QWidget*>(p.spinBox())}) {
        SCOPED_TRACE(control->metaObject()->className());
        ASSERT_TRUE(control->isVisible());
        ASSERT_FALSE(control->isEnabled());
        // Into the control's child under the point (the spin box's line edit) as the window
        // system delivers it.
        const QPoint at = control->rect().center();
        QWidget* target = control->childAt(at) != nullptr ? control->childAt(at) : control;
        const QPoint local = target->mapFrom(control, at);
        QTest::mousePress(target, Qt::LeftButton, Qt::NoModifier, local);
        QTest::mouseMove(target, local + QPoint(40, 10));
        QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier, local + QPoint(40, 10));
        EXPECT_EQ(counter.presses, 0);
    }
    Tick(1);
    ASSERT_TRUE(p.slider()->isEnabled());
    const QPoint handle = p.slider()->rect().center();
    QTest::mousePress(p.slider(), Qt::LeftButton, Qt::NoModifier, handle);
    QTest::mouseMove(p.slider(), handle - QPoint(60, 0));
    QTest::mouseRelease(p.slider(), Qt::LeftButton, Qt::NoModifier, handle - QPoint(60, 0));
    EXPECT_EQ(counter.presses, 0);
    under->removeEventFilter(&counter);
    p.removeEventFilter(&counter);
    p.setParent(nullptr);
}

TEST_F(AdvPageTest, RaidTableListsVolumesAndMarksTheTickedOnes)
{
    CONTROLLER_BLOCK block = FreeDisks({1000, 1000, 1000, 1000, 1000});
    KRC5X_CONTROLLER_INFO& info = block.controllerInfo;
    RAID_PORT& ten = Volume(info, 1, 1, "Ten");
    ten.capacity = 1600;
    for (int m = 0; m < 4; ++m)
        Member(info, 1, m, m, 0, 0, 800);
    RAID_PORT& gap = Volume(info, 3, 0, "Gap");
    gap.capacity = 200;
    Member(info, 3, 0, 4, 0, 0, 100);
    Member(info, 3, 2, 0, 1, 800, 100);
    info.volumes[4].inUse = kVolumeSingleDisk;
    gap.memberCount = 9;  // more than a record holds: read as five
    ConfigurationAdvPage& p = Build(&block);
    const QTableWidget* t = p.table();
    ASSERT_EQ(t->rowCount(), 2);
    EXPECT_EQ(Cell(t, 0, 0), QStringLiteral("1"));
    EXPECT_EQ(Cell(t, 0, 2), QStringLiteral("RAID 10"));
    EXPECT_EQ(Cell(t, 0, 3), QStringLiteral("50.00 GB"));
    EXPECT_EQ(Cell(t, 0, 4), QStringLiteral("D1, D2, D3, D4"));
    EXPECT_EQ(Cell(t, 1, 0), QStringLiteral("2"));
    EXPECT_EQ(Cell(t, 1, 4), QStringLiteral("D5, D1"));
    EXPECT_EQ(t->item(0, 1)->flags(), Qt::ItemIsEnabled);
    EXPECT_TRUE(tablefit::FittedTo(*p.table(), 396));

    p.deleteRadio()->setChecked(true);
    EXPECT_FALSE(p.deleteCheckBox(1)->isHidden());
    EXPECT_TRUE(p.deleteCheckBox(4)->isHidden());  // a single disk is not a volume to delete
    TickVolume(3);
    EXPECT_TRUE(tablefit::FittedTo(*p.table(), 396));
    EXPECT_EQ(t->item(1, 1)->foreground().color(), QColor(Qt::red));
    EXPECT_FALSE(t->item(1, 0)->icon().isNull() && t->item(1, 0)->data(Qt::DecorationRole).isNull());
    EXPECT_EQ(t->item(0, 1)->foreground().color(), QColor(Qt::black));
    EXPECT_TRUE(p.apply()->isEnabled());
    TickVolume(3, false);
    EXPECT_EQ(t->item(1, 1)->foreground().color(), QColor(Qt::black));
    EXPECT_FALSE(p.apply()->isEnabled());

    const CONTROLLER_BLOCK none = FreeDisks({1000});
    ConfigurationAdvPage& empty = Build(&none);
    ASSERT_EQ(empty.table()->rowCount(), 1);
    EXPECT_EQ(Cell(empty.table(), 0, 1), QStringLiteral("No RAID!"));
}

TEST_F(AdvPageTest, DeleteSelectionAndItsPasswords)
{
    const CONTROLLER_BLOCK block = ThreeMirrors();
    ConfigurationAdvPage& p = Build(&block);
    p.deleteRadio()->setChecked(true);
    ASSERT_FALSE(p.deleteCheckBox(2)->isHidden());

    // Open volume: no password asked.
    TickVolume(2);
    EXPECT_FALSE(p.passwordBox()->isEnabled());
    EXPECT_TRUE(p.apply()->isEnabled());
    // A protected one with it: mixed passwords, refused once, nothing stays ticked.
    TickVolume(0);
    ASSERT_EQ(boxes_.boxes.size(), 1u);
    EXPECT_TRUE(LastBox().text.startsWith(QStringLiteral("You could NOT delete these RAIDs together")));
    EXPECT_EQ(LastBox().title, QStringLiteral("Advanced RAID Configuration"));
    for (int s = 0; s < 3; ++s)
        EXPECT_FALSE(p.deleteCheckBox(s)->isChecked()) << s;
    EXPECT_EQ(p.tickedVolumeCount(), 0);
    EXPECT_FALSE(p.apply()->isEnabled());

    // Two protected volumes with the same password: the box is forced on.
    TickVolume(0);
    TickVolume(1);
    EXPECT_TRUE(p.passwordBox()->isEnabled());
    EXPECT_TRUE(p.passwordBox()->isChecked());
    EXPECT_FALSE(p.apply()->isEnabled());
    // Unchecking it is refused.
    p.passwordBox()->setChecked(false);
    EXPECT_TRUE(p.passwordBox()->isChecked());
    EXPECT_EQ(LastBox().text, VXRaidTr(g_szConfigMessage[1]));
    // Typing: not compared until Apply; a wrong password is refused there.
    p.passwordField()->setText(QStringLiteral("nope"));
    emit p.passwordField()->textEdited(QStringLiteral("nope"));
    EXPECT_TRUE(p.apply()->isEnabled());
    int shownCount = 0;
    QObject::connect(&p, &ConfigurationAdvPage::showProgressMessage, [&](RAID_VOLUME*, int, RAID_DELETEINFO*) { ++shownCount; });
    p.slotConfigureRaid();
    EXPECT_EQ(LastBox().text, VXRaidTr(g_szConfigMessage[4]));
    EXPECT_EQ(shownCount, 0);
    // A character outside the allowed set empties the field.
    p.passwordField()->setText(QStringLiteral("a b"));
    emit p.passwordField()->textEdited(QStringLiteral("a b"));
    EXPECT_TRUE(LastBox().text.contains(g_szPasswordCharset));
    EXPECT_TRUE(p.passwordField()->text().isEmpty());
    p.slotConfigureRaid();
    EXPECT_EQ(LastBox().text, VXRaidTr(g_szConfigMessage[3]));
    // The controller's own password is accepted too; No to the question changes nothing.
    p.passwordField()->setText(QStringLiteral("boss"));
    boxes_.answers.push_back(QMessageBox::No);
    p.slotConfigureRaid();
    EXPECT_EQ(LastBox().icon, QMessageBox::Information);
    EXPECT_EQ(LastBox().defaultButton, QMessageBox::No);
    EXPECT_EQ(shownCount, 0);
    EXPECT_TRUE(p.deleteCheckBox(0)->isChecked());
}

TEST_F(AdvPageTest, ApplyRefusesWhatCannotBeSent)
{
    const CONTROLLER_BLOCK block = FreeDisks({1000, 1000, 1000, 1000, 1000});
    ConfigurationAdvPage& p = Build(&block);
    int shownCount = 0;
    QObject::connect(&p, &ConfigurationAdvPage::showProgressMessage, [&](RAID_VOLUME*, int, RAID_DELETEINFO*) { ++shownCount; });

    // Busy while a configuration is pending, before any other check.
    g_VXRaidAPI.SetConfiguring(true);
    p.slotConfigureRaid();
    EXPECT_EQ(LastBox().text, VXRaidTr(g_szConfigMessage[0]));
    g_VXRaidAPI.SetConfiguring(false);
    p.deleteRadio()->setChecked(true);
    p.slotConfigureRaid();
    EXPECT_EQ(LastBox().text, QStringLiteral("No RAID is selected for removal."));
    p.createRadio()->setChecked(true);

    struct Case {
        int level;
        int disks;
        const char* refusal;  // nullptr: the question is asked
    };
    const Case cases[] = {
        {1, 3, "Too many disks are selected for building RAID 1."},
        {6, 5, "Please choose at least 4 disks for Raid 10"},
        {6, 4, nullptr},
        {0, 2, nullptr},
        {2, 5, nullptr},
    };
    for (const Case& c : cases) {
        ChooseLevel(c.level);
        for (int port = 0; port < c.disks; ++port)
            Tick(port);
        const size_t before = boxes_.boxes.size();
        boxes_.answers.push_back(QMessageBox::No);
        p.slotConfigureRaid();
        ASSERT_EQ(boxes_.boxes.size(), before + 1) << c.level;
        if (c.refusal != nullptr)
            EXPECT_TRUE(LastBox().text.startsWith(QLatin1String(c.refusal))) << c.level;
        else
            EXPECT_EQ(LastBox().buttons, QMessageBox::Yes | QMessageBox::No) << c.level;
        boxes_.answers.clear();
        p.slotCancel();
    }
    EXPECT_EQ(shownCount, 0);

    // The password box checked with nothing typed is refused before the question.
    ChooseLevel(0);
    Tick(0);
    Tick(1);
    p.passwordBox()->setChecked(true);
    EXPECT_FALSE(p.apply()->isEnabled());
    p.slotConfigureRaid();
    EXPECT_TRUE(LastBox().text.startsWith(QStringLiteral("Please enter the password for this newly")));
    EXPECT_EQ(shownCount, 0);
}

TEST_F(AdvPageTest, RefreshAndControllerChangeStartTheSelectionOver)
{
    const CONTROLLER_BLOCK block = FreeDisks({1000, 1000, 1000, 1000});
    ConfigurationAdvPage& p = Build(&block);
    ChooseLevel(5);
    Tick(0);
    Tick(1);
    Tick(2);
    ASSERT_EQ(p.newVolume().nMemberCount, 3);

    // The key of the controller already shown changes nothing, not even a half-built volume.
    p.slotUpdateSelectedInfo(QByteArray("\x02\x00\x7f\x7f\x7f\x7f", 6));
    EXPECT_EQ(p.newVolume().nMemberCount, 3);
    // A key naming no controller slot is ignored.
    p.slotUpdateSelectedInfo(QByteArray("\x02\x09", 2));
    EXPECT_EQ(p.controllerIndex(), 0);

    // New data with a configuration pending: the flag is cleared, RAID 5 stays chosen (three free
    // disks are left) and the selection starts empty.
    g_VXRaidAPI.SetConfiguring(true);
    CONTROLLER_BLOCK taken = FreeDisks({1000, 1000, 1000, 1000, 1000});
    Volume(taken.controllerInfo, 0, 1, "Taken");
    Member(taken.controllerInfo, 0, 0, 3, 0, 0, 999);
    Member(taken.controllerInfo, 0, 1, 4, 0, 0, 999);
    Install(&taken, 1);
    p.slotRefreshGUIData();
    EXPECT_FALSE(g_VXRaidAPI.IsConfiguring());
    EXPECT_TRUE(p.levelRadio(5)->isChecked());
    EXPECT_EQ(p.newVolume().nMemberCount, 0);
    EXPECT_EQ(p.newVolume().nRaidLevel, 5);
    EXPECT_FALSE(p.apply()->isEnabled());
    ExpectNoChartAboveTheMap();

    // With only two free disks left RAID 5 cannot stay: no level, the existing view.
    const CONTROLLER_BLOCK two = FreeDisks({1000, 1000});
    Install(&two, 1);
    p.slotRefreshGUIData();
    EXPECT_EQ(p.levelRadio(5)->isChecked(), false);
    EXPECT_FALSE(p.passwordBox()->isEnabled());

    // Another controller: its label, nothing checked, the mode kept.
    p.deleteRadio()->setChecked(true);
    p.slotUpdateSelectedInfo(QByteArray("\x01\x01\x7f\x7f\x7f\x7f", 6));
    EXPECT_EQ(p.controllerIndex(), 1);
    EXPECT_EQ(p.controllerText()->text(), QStringLiteral("Controller 2"));
    EXPECT_TRUE(p.deleteRadio()->isChecked());
}

TEST_F(AdvPageTest, DeleteOfAVolumeWithNoDiskLeftIsNotSent)
{
    CONTROLLER_BLOCK block = FreeDisks({1000, 1000, 1000});
    KRC5X_CONTROLLER_INFO& info = block.controllerInfo;
    Volume(info, 2, 0, "Orphan").capacity = 1000;
    Member(info, 2, 0, 0, 0, 0, 500);
    Member(info, 2, 1, 1, 0, 0, 500);
    info.disks[0].portState = kPortStateActive;  // its disks are no longer members
    info.disks[1].portState = kPortStateActive;
    ConfigurationAdvPage& p = Build(&block);
    int shownCount = 0;
    QObject::connect(&p, &ConfigurationAdvPage::showProgressMessage,
                     [&](RAID_VOLUME*, int, RAID_DELETEINFO*) { ++shownCount; });
    p.deleteRadio()->setChecked(true);
    TickVolume(2);
    ASSERT_TRUE(p.apply()->isEnabled());
    boxes_.answers.push_back(QMessageBox::Yes);
    p.slotConfigureRaid();
    EXPECT_EQ(LastBox().text, QStringLiteral("The selected RAID has no disk left to remove it from."));
    EXPECT_EQ(shownCount, 0);
    EXPECT_FALSE(p.worker().isRunning());
    EXPECT_TRUE(p.deleteCheckBox(2)->isChecked());
}

TEST_F(AdvPageTest, CancelUnticksAndApplyLocksUntilTheNextRefresh)
{
    const CONTROLLER_BLOCK block = ThreeMirrors();
    ConfigurationAdvPage& p = Build(&block);
    int sent = 0;
    p.worker().setConfigureFunction([&](int, int n, const RAID_VOLUME*, int, const RAID_VOLUME*, int mode) {
        sent += n * 10 + mode;
        return true;
    });
    p.deleteRadio()->setChecked(true);
    TickVolume(2);
    ASSERT_EQ(p.table()->item(2, 1)->foreground().color(), QColor(Qt::red));
    p.slotCancel();
    EXPECT_FALSE(p.deleteCheckBox(2)->isChecked());
    EXPECT_EQ(p.table()->item(2, 1)->foreground().color(), QColor(Qt::black));
    EXPECT_FALSE(p.apply()->isEnabled());
    EXPECT_TRUE(p.deleteRadio()->isChecked());

    TickVolume(2);
    boxes_.answers.push_back(QMessageBox::Yes);
    p.slotConfigureRaid();
    ASSERT_TRUE(p.worker().wait(10000));
    EXPECT_EQ(sent, 12);  // one delete record, delete mode
    for (int s = 0; s < 3; ++s)
        EXPECT_FALSE(p.deleteCheckBox(s)->isEnabled()) << s;
    EXPECT_FALSE(p.apply()->isEnabled());
    EXPECT_FALSE(p.cancel()->isEnabled());
    // A mode change re-enables nothing.
    p.createRadio()->setChecked(true);
    for (int level = 0; level < 7; ++level)
        EXPECT_FALSE(p.levelRadio(level)->isEnabled()) << level;
    // Apply again while the request is pending is refused.
    p.slotConfigureRaid();
    EXPECT_EQ(LastBox().text, VXRaidTr(g_szConfigMessage[0]));
    // The next refresh clears the flag and re-enables what the rules allow (one free disk: none).
    p.slotRefreshGUIData();
    EXPECT_FALSE(g_VXRaidAPI.IsConfiguring());
    p.deleteRadio()->setChecked(true);
    EXPECT_TRUE(p.deleteCheckBox(2)->isEnabled());
}

// Every text of the page, in either mode and with a volume planned over ticked disks, fits its box
// in each translation.
TEST_F(AdvPageTest, TextsFitTheirBoxesInEveryLanguage)
{
    InitQuillonResources();
    const CONTROLLER_BLOCK block = ThreeMirrors();
    EXPECT_TRUE(captionfit::InEachLanguage([&](const char* language) {
        ConfigurationAdvPage& p = Build(&block);
        EXPECT_NE(p.apply()->text(), QStringLiteral("&Apply")) << language;
        ASSERT_EQ(p.table()->rowCount(), 3) << language;
        ChooseLevel(0);
        Tick(1);
        Tick(3);
        EXPECT_TRUE(captionfit::Fits(p)) << language << ", create";
        p.deleteRadio()->setChecked(true);
        TickVolume(0);
        EXPECT_TRUE(captionfit::Fits(p)) << language << ", delete";
        page_.reset();
    }));
}

namespace {

// The planned volume's row lies inside the table's viewport, clear of its scroll bars, once the
// event loop has shown the scroll bars its widths call for.
void ExpectRowInView(const QTableWidget* table, int row)
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    ASSERT_GE(row, 0);
    ASSERT_LT(row, table->rowCount());
    const QRect cell = table->visualItemRect(table->item(row, 0));
    EXPECT_TRUE(table->viewport()->rect().contains(cell))
        << "row " << row << " at y " << cell.y() << "+" << cell.height() << " in a viewport of height "
        << table->viewport()->height() << (table->horizontalScrollBar()->isVisible() ? ", scroll bar shown" : "");
}

}  // namespace

// With one volume listed, the row of the volume being planned is scrolled into view on both
// pages, in every language (wide texts bring the table's horizontal scroll bar).
TEST_F(AdvPageTest, ThePlannedVolumesRowIsInViewOnBothPages)
{
    InitQuillonResources();
    CONTROLLER_BLOCK b = EmptyBlock();
    KRC5X_CONTROLLER_INFO& info = b.controllerInfo;
    for (int p = 0; p < 5; ++p)
        FreeDisk(info, p, 59604, "Corvane CV2000-5K9");
    RAID_PORT& mirror = Volume(info, 0, 1, "Mirror of the system disks");
    mirror.capacity = 59603;
    mirror.volumeFlag0 = 1;
    Member(info, 0, 0, 0, 0, 0, 59603);
    Member(info, 0, 1, 1, 0, 0, 59603);
    auto check = [&](const char* language) {
        SCOPED_TRACE(language);
        ConfigurationAdvPage& p = Build(&b);
        p.show();
        ChooseLevel(0);
        Tick(2);
        Tick(3);
        ASSERT_EQ(p.table()->rowCount(), 2);
        ExpectRowInView(p.table(), 1);
        page_.reset();

        QPixmap face(609, 391);
        face.fill(Qt::white);
        ConfigurationPage basic(&face, 0, nullptr);
        basic.show();
        basic.levelRadio(5)->setChecked(true);
        ASSERT_EQ(basic.table()->rowCount(), 2);
        ExpectRowInView(basic.table(), 1);
    };
    check("en");
    EXPECT_TRUE(captionfit::InEachLanguage(check));
}

namespace {

// Five disks: a mirror over ports 1 and 3 (whole disks), ports 0, 2 and 4 free.
CONTROLLER_BLOCK MirrorBetweenFreeDisks()
{
    CONTROLLER_BLOCK b = FreeDisks({1000, 1000, 1000, 1000, 1000});
    Volume(b.controllerInfo, 0, 1, "Alpha").capacity = 1000;
    Member(b.controllerInfo, 0, 0, 1, 0, 0, 1000);
    Member(b.controllerInfo, 0, 1, 3, 0, 0, 1000);
    return b;
}

}  // namespace

// The map keeps every disk on its line when a level is chosen: the box the mouse is over ticks
// the disk that was there, and the disks that cannot take the new volume keep their lines with
// their boxes greyed.
TEST_F(AdvPageTest, ChoosingALevelLeavesEveryDiskOnItsLine)
{
    const CONTROLLER_BLOCK block = MirrorBetweenFreeDisks();
    ConfigurationAdvPage& p = Build(&block);
    p.resize(609, 391);
    QRect boxes[5];
    int lines[5];
    for (int port = 0; port < 5; ++port) {
        ASSERT_FALSE(p.diskCheckBox(port)->isHidden()) << port;
        boxes[port] = p.diskCheckBox(port)->geometry();
        lines[port] = p.diskChart(5 * port)->y();
        EXPECT_EQ(lines[port], 118 + 43 * port);
    }
    ChooseLevel(0);
    for (int port = 0; port < 5; ++port) {
        SCOPED_TRACE(port);
        EXPECT_FALSE(p.diskCheckBox(port)->isHidden());
        EXPECT_EQ(p.diskCheckBox(port)->geometry(), boxes[port]);
        EXPECT_EQ(p.diskChart(5 * port)->y(), lines[port]);
        EXPECT_FALSE(p.diskChart(5 * port)->isHidden());
        EXPECT_EQ(p.diskCheckBox(port)->isEnabled(), port % 2 == 0);
        EXPECT_EQ(p.childAt(boxes[port].center()), p.diskCheckBox(port));
    }
    // The members' lines show their volume; the free disks' lines their free space.
    EXPECT_EQ(p.diskChart(5 * 1 + 1)->text(), QStringLiteral("M0(P10)\n31.25 GB"));
    EXPECT_EQ(p.diskChart(5 * 2 + 1)->text(), QStringLiteral("Unused\n31.25 GB"));
    EXPECT_EQ(p.spinBox()->y(), 118 + 43 * 5);

    // Ticks where the boxes were build the volume over those disks, and their lines stay.
    Tick(2);
    Tick(4);
    EXPECT_EQ(p.newVolume().nMemberCount, 2);
    EXPECT_EQ(p.newVolume().nMemberPort[0], 2);
    EXPECT_EQ(p.newVolume().nMemberPort[1], 4);
    EXPECT_EQ(p.diskChart(5 * 4 + 1)->y(), lines[4]);
    EXPECT_EQ(p.diskChart(5 * 4 + 1)->text(), QStringLiteral("New Volume\n(M1) 31.22 GB"));
    // The size controls open under the last line.
    p.slotShowSlider(5 * 2 + 1);
    EXPECT_EQ(p.spinBox()->y(), 118 + 43 * 5);
    ExpectNoChartAboveTheMap();
}

// A level greyed for lack of disks says why in its tooltip; when no level can be chosen at all a
// line under the disk map says so, in the user's language, whole.
TEST_F(AdvPageTest, AGreyedLevelSaysWhy)
{
    {
        const CONTROLLER_BLOCK block = FreeDisks({1000, 1000, 1000});
        ConfigurationAdvPage& p = Build(&block);
        for (int level = 0; level < 6; ++level) {
            EXPECT_TRUE(p.levelRadio(level)->isEnabled()) << level;
            EXPECT_TRUE(p.levelRadio(level)->toolTip().isEmpty()) << level;
        }
        EXPECT_FALSE(p.levelRadio(6)->isEnabled());
        EXPECT_EQ(p.levelRadio(6)->toolTip(),
                  QStringLiteral("RAID 10 needs at least 4 disks with room for a new volume; this controller has 3."));
        EXPECT_TRUE(p.levelNote()->isHidden());
    }
    struct Case {
        const char* name;
        CONTROLLER_BLOCK block;
        int lines;
        int room;
    };
    CONTROLLER_BLOCK everyDiskTaken = FreeDisks({1000, 1000, 1000, 1000, 1000});
    Volume(everyDiskTaken.controllerInfo, 0, 5, "Alpha").capacity = 4000;
    for (int port = 0; port < 5; ++port)
        Member(everyDiskTaken.controllerInfo, 0, port, port, 0, 0, 1000);
    const Case cases[] = {
        {"one free disk", FreeDisks({1000}), 1, 1},
        {"every disk in a volume", everyDiskTaken, 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConfigurationAdvPage& p = Build(&c.block);
        p.resize(609, 391);
        for (int level = 0; level < 7; ++level) {
            EXPECT_FALSE(p.levelRadio(level)->isEnabled()) << level;
            EXPECT_EQ(p.levelRadio(level)->toolTip(), ConfigurationAdvPage::LevelNeedText(level, c.room)) << level;
            EXPECT_TRUE(p.levelRadio(level)->toolTip().contains(p.levelRadio(level)->text())) << level;
        }
        EXPECT_EQ(p.levelRadio(5)->toolTip(),
                  QStringLiteral("RAID 5 needs at least 3 disks with room for a new volume; this controller has %1.")
                      .arg(c.room));
        QLabel* note = p.levelNote();
        EXPECT_FALSE(note->isHidden());
        EXPECT_EQ(note->text(), ConfigurationAdvPage::NoLevelText(c.room));
        EXPECT_GE(note->y(), 118 + 43 * c.lines);
        EXPECT_LE(note->geometry().bottom(), p.apply()->y());
        EXPECT_TRUE(captionfit::Fits(p));
        // Deleting needs no level: the line goes, and comes back with creation.
        p.deleteRadio()->setChecked(true);
        EXPECT_TRUE(note->isHidden());
        p.createRadio()->setChecked(true);
        EXPECT_FALSE(note->isHidden());
    }

    InitQuillonResources();
    EXPECT_TRUE(captionfit::InEachLanguage([&](const char* language) {
        ConfigurationAdvPage& p = Build(&everyDiskTaken);
        p.resize(609, 391);
        EXPECT_FALSE(p.levelNote()->isHidden()) << language;
        EXPECT_FALSE(p.levelNote()->text().startsWith(QStringLiteral("No RAID level"))) << language;
        EXPECT_FALSE(p.levelRadio(0)->toolTip().contains(QStringLiteral("needs at least"))) << language;
        EXPECT_TRUE(captionfit::Fits(p)) << language;
        page_.reset();
    }));
}
