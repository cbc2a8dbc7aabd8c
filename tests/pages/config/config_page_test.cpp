// The basic configuration page: which levels it offers, the password rules, the refusals of
// Apply (each sends nothing), the request it sends, its refresh and controller changes, the
// RAID table and the disk map of existing and planned volumes.
#include "config_page_fixture.h"

#include <QLabel>

#include "caption_fit.h"
#include "table_fit.h"

namespace {

using diskmap_test::MemberEntry;

TEST_F(ConfigPageTest, LevelAvailabilityFollowsCapabilitiesFreeDisksAndPasswords)
{
    struct Case {
        const char* name;
        uint32_t caps;
        int freeDisks;
        int volumes;          // RAID 0 volumes over two extra disks each (ports 3, 4)
        bool samePasswords;
        bool present;
        std::vector<int> shown;
        std::vector<int> enabled;
    };
    const std::vector<int> all = {0, 1, 2, 3, 4, 5, 6, 7};
    const Case cases[] = {
        {"no controller", kAllLevels, 3, 0, true, false, all, {}},
        {"one free disk", kAllLevels, 1, 0, true, true, all, {}},
        {"two free disks", kAllLevels, 2, 0, true, true, all, {0, 1, 2}},
        {"three free disks", kAllLevels, 3, 0, true, true, all, {0, 1, 2, 3, 4, 5}},
        {"four free disks", kAllLevels, 4, 0, true, true, all, {0, 2, 3, 4, 5, 6}},
        {"five free disks", kAllLevels, 5, 0, true, true, all, {0, 2, 3, 4, 5, 6}},
        {"only RAID 0, 1, LARGE", kCapRaid0Raid1Large, 4, 0, true, true, {0, 1, 2, 7}, {0, 2}},
        {"clone without parity", kCapClone, 3, 0, true, true, {4, 7}, {4}},
        {"one volume", kAllLevels, 3, 1, true, true, all, {0, 1, 2, 3, 4, 5, 7}},
        {"volumes with different passwords", kAllLevels, 1, 2, false, true, all, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::memset(static_cast<void*>(&block), 0, sizeof(block));
        block.properties.capabilities = c.caps;
        FreeDisks(c.freeDisks);
        if (c.volumes >= 1) {
            RAID_PORT& v = AddVolume(block.controllerInfo, 0, "First", 0, 0, {{3, 0, 0, 1000}, {4, 0, 0, 1000}}, 2000);
            std::memcpy(v.password, "pw", 2);
        }
        if (c.volumes >= 2) {
            RAID_PORT& v = AddVolume(block.controllerInfo, 1, "Second", 0, 1, {{3, 1, 1000, 1000}, {4, 1, 1000, 1000}},
                                     2000);
            std::memcpy(v.password, c.samePasswords ? "pw" : "other", c.samePasswords ? 2 : 5);
        }
        Publish(c.present);
        Build();
        EXPECT_EQ(ShownLevels(), c.shown);
        EXPECT_EQ(EnabledLevels(), c.enabled);
        EXPECT_EQ(page->selectedRaidLevel(), -1);
        EXPECT_EQ(page->controllerCaption()->text(),
                  c.present ? QStringLiteral("Controller 1") : QStringLiteral("No Controller"));
        page.reset();
    }
}

TEST_F(ConfigPageTest, PasswordCharactersOutsideTheSetAreRefused)
{
    FreeDisks(2);
    Publish(true);
    Build();
    Choose(0);
    page->passwordBox()->setChecked(true);
    EXPECT_FALSE(page->applyPushButton()->isEnabled());
    struct Case {
        const char* text;
        bool accepted;
    };
    const Case cases[] = {{"abc", true}, {"a b", false}, {"pass\xc3\xa9", false}, {"~!@#$%^&", true}, {"tab\t", false}};
    for (size_t row = 0; row < std::size(cases); ++row) {
        const Case& c = cases[row];
        SCOPED_TRACE(row);  // the row, never the password
        boxes.boxes.clear();
        page->applyPushButton()->setEnabled(false);
        TypePassword(QString::fromUtf8(c.text));
        if (c.accepted) {
            EXPECT_TRUE(boxes.boxes.empty());
            EXPECT_TRUE(page->applyPushButton()->isEnabled());
            EXPECT_TRUE(page->passwordLineEdit()->text() == QString::fromUtf8(c.text));
        } else {
            ASSERT_EQ(boxes.boxes.size(), 1u);
            EXPECT_EQ(boxes.boxes[0].icon, QMessageBox::Warning);
            EXPECT_EQ(boxes.boxes[0].title, QStringLiteral("Basic RAID Configuration"));
            EXPECT_EQ(boxes.boxes[0].text, QStringLiteral("Please enter the following characters for the password.\n{") +
                                               g_szPasswordCharset + QStringLiteral("}"));
            EXPECT_TRUE(page->passwordLineEdit()->text().isEmpty());
            EXPECT_FALSE(page->applyPushButton()->isEnabled());  // kept as it was
        }
    }
    TypePassword(QString());
    EXPECT_FALSE(page->applyPushButton()->isEnabled());
    EXPECT_FALSE(page->cancelPushButton()->isEnabled());
}

class ApplyRefusal : public ConfigPageTest {
protected:
    // Controller with three free disks (ports 0-2) and, for the delete cases, a RAID 1 on 3 and 4.
    void Prepare(bool volume, const char* volumePassword = "")
    {
        FreeDisks(3);
        if (volume) {
            AddDisk(block.controllerInfo, 3, 30000);
            AddDisk(block.controllerInfo, 4, 30000);
            RAID_PORT& v = AddVolume(block.controllerInfo, 0, "Mirror", 1, 0, {{3, 0, 0, 20000}, {4, 0, 0, 20000}}, 20000);
            std::memcpy(v.password, volumePassword, std::strlen(volumePassword));
        }
        std::memcpy(block.controllerInfo.password, "ctrlpass", 8);
        Publish(true);
        Build();
    }
    void ExpectNothingSent()
    {
        EXPECT_EQ(announced->count(), 0);
        EXPECT_FALSE(page->worker().isRunning());
        EXPECT_TRUE(sent.empty());
    }
};

TEST_F(ApplyRefusal, EachRefusalShowsItsBoxAndSendsNothing)
{
    struct Case {
        const char* name;
        bool volume;
        const char* volumePassword;
        int level;
        bool passwordBox;
        const char* typed;
        bool configuring;
        std::vector<QMessageBox::StandardButton> answers;
        const char* warning;  // nullptr: no warning, only the questions
        int questions;
    };
    const Case cases[] = {
        {"configuration still running", false, "", 0, false, "", true, {},
         "The previous RAID Configuration has not finished yet.", 0},
        {"create with an empty password", false, "", 5, true, "", false, {},
         "Please enter the password for this newly created RAID", 0},
        {"create answered No", false, "", 5, false, "", false, {QMessageBox::No}, nullptr, 1},
        {"delete, protected, empty password", true, "secret", 7, true, "", false, {},
         "Please enter the password of the deleted RAID(s)", 0},
        {"delete, wrong password", true, "secret", 7, true, "guess", false, {}, "The password is wrong.", 0},
        {"delete answered No", true, "", 7, false, "", false, {QMessageBox::No}, nullptr, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::memset(static_cast<void*>(&block), 0, sizeof(block));
        block.properties.capabilities = kAllLevels;
        Prepare(c.volume, c.volumePassword);
        Choose(c.level);
        if (c.passwordBox)
            page->passwordBox()->setChecked(true);
        if (std::strlen(c.typed) > 0)
            TypePassword(QString::fromLatin1(c.typed));
        boxes.boxes.clear();
        boxes.answers.assign(c.answers.begin(), c.answers.end());
        g_VXRaidAPI.SetConfiguring(c.configuring);
        Apply();
        int questions = 0;
        int warnings = 0;
        for (const auto& box : boxes.boxes) {
            if (box.icon == QMessageBox::Information) {
                ++questions;
                EXPECT_EQ(box.buttons, QMessageBox::Yes | QMessageBox::No);
                EXPECT_EQ(box.defaultButton, QMessageBox::No);
            } else {
                ++warnings;
                ASSERT_NE(c.warning, nullptr);
                EXPECT_TRUE(box.text.startsWith(QString::fromLatin1(c.warning))) << box.text.toStdString();
                EXPECT_EQ(box.buttons, QMessageBox::Ok);
            }
        }
        EXPECT_EQ(questions, c.questions);
        EXPECT_EQ(warnings, c.warning != nullptr ? 1 : 0);
        ExpectNothingSent();
        // The controls stay as they were.
        EXPECT_EQ(page->selectedRaidLevel(), c.level);
        g_VXRaidAPI.SetConfiguring(false);
        page.reset();
    }
}

// The volume is still listed, so "Detect no RAID!" would be untrue, and so would the question that
// every volume will be deleted: the user is told at once that it cannot be deleted, and why.
TEST_F(ApplyRefusal, DeleteAllWithNoDiskLeftSaysTheListedVolumeCannotBeDeleted)
{
    AddDisk(block.controllerInfo, 0, 30000);
    AddDisk(block.controllerInfo, 1, 30000);
    RAID_PORT& v = AddVolume(block.controllerInfo, 0, "Lost", 0, 0, {{0, 0, 0, 1000}, {1, 0, 0, 1000}}, 2000);
    v.members[0].present = 0;
    v.members[1].present = 0;
    Publish(true);
    Build();
    Choose(7);
    boxes.answers = {QMessageBox::Yes};
    Apply();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].icon, QMessageBox::Warning);
    EXPECT_EQ(boxes.boxes[0].text,
              QStringLiteral("None of the listed RAID volumes can be deleted, since none of their disks is present: "
                             "\"Lost\""));
    ExpectNothingSent();
}

TEST_F(ConfigPageTest, Raid10OverFourDisksIsSentAsLevelOneWithItsPassword)
{
    FreeDisks(4, 30000);
    Publish(true);
    Build();
    Choose(6);
    EXPECT_EQ(Cell(0, 1), QStringLiteral("New Volume"));
    EXPECT_EQ(Cell(0, 2), QStringLiteral("RAID 10"));
    EXPECT_EQ(Cell(0, 4), QStringLiteral("D1, D2, D3, D4"));
    EXPECT_EQ(Cell(0, 3), QStringLiteral("1874.94 GB"));  // two members of 29999 units
    page->passwordBox()->setChecked(true);
    TypePassword(QStringLiteral("Pa$$w0rd"));
    boxes.answers = {QMessageBox::Yes};
    Apply();
    ASSERT_EQ(announced->count(), 1);
    EXPECT_EQ(announcedCount, -1);
    EXPECT_EQ(announcedCreate.nRaidLevel, 1);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].mode, 1);
    ASSERT_EQ(sent[0].count, 1);
    const RAID_VOLUME& r = sent[0].records[0];
    EXPECT_EQ(r.nRaidLevel, 1);
    EXPECT_EQ(r.nMemberCount, 4);
    EXPECT_EQ(uint32_t{r.nSize}, 2u * 29999u);
    EXPECT_EQ(std::memcmp(r.szRaidPassword, "Pa$$w0rd", 8), 0);
    EXPECT_EQ(page->plannedVolume().nRaidLevel, 6);
    // Locked until the next refresh.
    EXPECT_TRUE(EnabledLevels().empty());
    EXPECT_FALSE(page->passwordBox()->isEnabled());
    EXPECT_TRUE(page->passwordLineEdit()->text().isEmpty());
    EXPECT_FALSE(page->applyPushButton()->isEnabled());
    EXPECT_TRUE(g_VXRaidAPI.IsConfiguring());
    // Another Apply while the request is outstanding is refused.
    boxes.boxes.clear();
    page->slotConfigureRaid();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(sent.size(), 1u);
}

TEST_F(ConfigPageTest, DeleteAllSendsMembersThenSparesAndAcceptsTheControllerPassword)
{
    KRC5X_CONTROLLER_INFO& c = block.controllerInfo;
    for (uint8_t p = 0; p < 5; ++p)
        AddDisk(c, p, 30000);
    // A RAID 1 on ports 0 and 1 with a spare on port 2; a RAID 0 on ports 3 and 4 whose disks are
    // gone (members absent), so it is left out.
    RAID_PORT& mirror = AddVolume(c, 0, "Mirror", 1, 0, {{0, 0, 0, 20000}, {1, 0, 0, 20000}}, 20000);
    AddSpare(c, 2, 0, 0, 0, 20000);
    RAID_PORT& gone = AddVolume(c, 2, "Gone", 0, 2, {{3, 0, 0, 1000}, {4, 0, 0, 1000}}, 2000);
    gone.members[0].present = 0;
    gone.members[1].present = 0;
    std::memcpy(mirror.password, "secret", 6);
    std::memcpy(gone.password, "secret", 6);
    std::memcpy(c.password, "ctrlpass", 8);
    Publish(true);
    Build();
    Choose(7);
    EXPECT_TRUE(page->passwordBox()->isChecked());
    EXPECT_FALSE(page->applyPushButton()->isEnabled());
    // Unchecking the box on protected volumes is refused.
    page->passwordBox()->setChecked(false);
    EXPECT_TRUE(page->passwordBox()->isChecked());
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_TRUE(boxes.boxes[0].text.startsWith(QStringLiteral("The deleted RAID(s) have the password.")));
    // The table and the map mark everything for deletion.
    EXPECT_EQ(page->table()->item(0, 0)->foreground().color(), QColor(Qt::red));
    EXPECT_FALSE(page->table()->item(0, 0)->icon().isNull());
    EXPECT_EQ(Chart(0, 1)->fillBrush().style(), Qt::DiagCrossPattern);

    TypePassword(QStringLiteral("ctrlpass"));
    EXPECT_TRUE(page->applyPushButton()->isEnabled());
    boxes.boxes.clear();
    boxes.answers = {QMessageBox::Yes};
    Apply();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_TRUE(boxes.boxes[0].text.startsWith(QStringLiteral("Selecting <DELETE ALL RAID(s)>")));
    ASSERT_EQ(announced->count(), 1);
    EXPECT_EQ(announcedCount, 1);
    EXPECT_EQ(announcedDelete.nRaidCount, 0);
    EXPECT_EQ(announcedDelete.nDiskCount[0], 3);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].mode, 2);
    ASSERT_EQ(sent[0].count, 1);
    const RAID_VOLUME& r = sent[0].records[0];
    EXPECT_EQ(r.nMemberCount, 3);
    EXPECT_EQ(r.nMemberPort[2], 2);
    EXPECT_EQ(uint32_t{r.nMemberSize[2]}, 0u);
    const uint8_t none[8] = {};
    EXPECT_EQ(std::memcmp(r.szRaidPassword, none, 8), 0);
}

TEST_F(ConfigPageTest, ARequestThatWasNotSentUnlocksThePageAndSaysSo)
{
    FreeDisks(3);
    Publish(true);
    Build();
    QSignalSpy notSent(page.get(), &ConfigurationPage::configurationNotSent);
    configureResult = false;
    Choose(5);
    boxes.answers = {QMessageBox::Yes};
    Apply();
    QCoreApplication::processEvents();
    EXPECT_EQ(notSent.count(), 1);
    EXPECT_FALSE(g_VXRaidAPI.IsConfiguring());
    EXPECT_FALSE(EnabledLevels().empty());
}

TEST_F(ConfigPageTest, RefreshAndControllerChanges)
{
    FreeDisks(3);
    Publish(true);
    Build();
    Choose(5);
    EXPECT_EQ(Cell(0, 2), QStringLiteral("RAID 5"));

    // A disk goes: RAID 5 is no longer offered and the view falls back to the existing volumes.
    std::memset(&block.controllerInfo.disks[2], 0, sizeof(DISK_INFO));
    page->passwordBox()->setChecked(true);
    Refresh();
    EXPECT_EQ(page->selectedRaidLevel(), -1);
    EXPECT_EQ(Cell(0, 1), QStringLiteral("No RAID!"));
    EXPECT_FALSE(page->passwordBox()->isEnabled());
    EXPECT_FALSE(page->passwordBox()->isChecked());
    EXPECT_FALSE(page->applyPushButton()->isEnabled());

    // RAID 0 stays offered: its plan is rebuilt from the new snapshot.
    Choose(0);
    AddDisk(block.controllerInfo, 2, 30000);
    Refresh();
    EXPECT_EQ(page->selectedRaidLevel(), 0);
    EXPECT_EQ(Cell(0, 4), QStringLiteral("D1, D2, D3"));

    // Locked after Apply, a selection in the same controller changes nothing; byte 1 out of
    // range is ignored.
    boxes.answers = {QMessageBox::Yes};
    Apply();
    ASSERT_EQ(sent.size(), 1u);
    page->slotUpdateSelectedInfo(QByteArray("\x02\x00\x7f\x7f\x7f\x7f", 6));
    page->slotUpdateSelectedInfo(QByteArray("\x01\x09\x7f\x7f\x7f\x7f", 6));
    EXPECT_TRUE(EnabledLevels().empty());
    EXPECT_EQ(page->controllerIndex(), 0);

    // The controller vanishes during the configuration: the page stays locked and the flag set.
    Refresh(false);
    EXPECT_TRUE(g_VXRaidAPI.IsConfiguring());
    EXPECT_TRUE(EnabledLevels().empty());
    // It comes back: the flag is cleared and the page unlocked.
    Refresh(true);
    EXPECT_FALSE(g_VXRaidAPI.IsConfiguring());
    EXPECT_FALSE(EnabledLevels().empty());

    // Another controller: caption, choices and view follow it.
    page->slotUpdateSelectedInfo(QByteArray("\x01\x01\x7f\x7f\x7f\x7f", 6));
    EXPECT_EQ(page->controllerIndex(), 1);
    EXPECT_EQ(page->controllerCaption()->text(), QStringLiteral("Controller 2"));
    EXPECT_TRUE(EnabledLevels().empty());

    // Without a controller the table is empty and the map hidden.
    Refresh(false);
    page->slotCancel();
    EXPECT_EQ(page->table()->rowCount(), 0);
    for (int i = 0; i < 25; ++i)
        EXPECT_FALSE(page->diskChart(i)->isVisible()) << i;
    EXPECT_EQ(page->controllerCaption()->text(), QStringLiteral("No Controller"));
}

TEST_F(ConfigPageTest, RaidTableListsVolumesAsTheControllerReportsThem)
{
    KRC5X_CONTROLLER_INFO& c = block.controllerInfo;
    for (uint8_t p = 0; p < 5; ++p)
        AddDisk(c, p, 30000);
    RAID_PORT& ten = AddVolume(c, 0, "  Ten  ", 1, 0,
                               {{0, 0, 0, 1000}, {1, 0, 0, 1000}, {2, 0, 0, 1000}, {3, 0, 0, 1000}}, 2000);
    ten.members[2].present = 0;  // a missing disk
    AddVolume(c, 1, "Mirror", 1, 1, {{0, 1, 1000, 500}, {1, 1, 1000, 500}}, 500);
    AddVolume(c, 2, "Single", 0, 2, {{4, 0, 0, 1000}}, 1000);  // one member: never listed
    c.volumes[3] = c.volumes[1];
    c.volumes[3].inUse = kVolumeSingleDisk;                     // not a RAID volume
    Publish(true);
    Build();
    ASSERT_EQ(page->table()->rowCount(), 2);
    EXPECT_EQ(Cell(0, 0), QStringLiteral("1."));
    EXPECT_EQ(Cell(0, 1), QStringLiteral("Ten"));
    EXPECT_EQ(Cell(0, 2), QStringLiteral("RAID 10"));
    EXPECT_EQ(Cell(0, 3), QStringLiteral("62.50 GB"));
    EXPECT_EQ(Cell(0, 4), QStringLiteral("D1, D2, D4"));
    EXPECT_EQ(Cell(1, 2), QStringLiteral("RAID 1"));
    EXPECT_EQ(page->table()->item(0, 1)->foreground().color(), QColor(Qt::black));
    EXPECT_EQ(page->table()->item(0, 1)->flags(), Qt::ItemIsEnabled);
    EXPECT_TRUE(tablefit::FittedTo(*page->table(), 396));

    // A level whose plan cannot be built lists nothing new (two disks left, RAID 5 needs three).
    page->slotSelectRaid(true);
    EXPECT_EQ(page->table()->rowCount(), 2);
}

TEST_F(ConfigPageTest, DiskMapOfThePlannedVolume)
{
    KRC5X_CONTROLLER_INFO& c = block.controllerInfo;
    AddDisk(c, 0, 30000);
    AddDisk(c, 1, 30000, "Bad disk", 7);
    AddDisk(c, 3, 30000);
    Publish(true);
    Build();
    // Existing view: ports 0, 1 and 3 in rows at y 130, 175 and 220, one "Unused" bar each.
    EXPECT_EQ(Chart(3, 0)->geometry(), QRect(180, 220, 100, 40));
    EXPECT_EQ(Chart(3, 0)->text(), QStringLiteral("Disk4\n937.50 GB"));
    EXPECT_EQ(Chart(1, 1)->geometry(), QRect(285, 175, 294, 40));
    EXPECT_EQ(Chart(1, 1)->text(), QStringLiteral("Unused(B)\n937.50 GB"));
    EXPECT_FALSE(Chart(2, 0)->isVisible());

    // RAID 0 over the three: each member gets U - 1 = 29999 units; the last unit is dropped by
    // the width computation, so the red part spans the whole bar and the box shows 29999.
    Choose(0);
    ASSERT_EQ(page->plannedVolume().nMemberCount, 3);
    for (uint8_t p : {0, 1, 3}) {
        SCOPED_TRACE(p);
        EXPECT_EQ(Chart(p, 1)->geometry().width(), 294);
        EXPECT_EQ(Chart(p, 1)->fillBrush().style(), Qt::Dense5Pattern);
        EXPECT_FALSE(Chart(p, 4)->isVisible());
        EXPECT_EQ(Chart(p, 0)->text(), QStringLiteral("Disk%1\n937.47 GB").arg(p + 1));
    }
    EXPECT_EQ(Chart(1, 1)->text(), QStringLiteral("New Volume\n(M1) 937.47 GB"));

    // LARGE keeps each disk's own size; RAID 1 on two of three drops the third, drawn unused.
    AddDisk(c, 3, 60000);
    Refresh();
    Choose(1);
    ASSERT_EQ(page->plannedVolume().nMemberCount, 2);
    EXPECT_EQ(Chart(3, 1)->text(), QStringLiteral("Unused\n1875.00 GB"));
    EXPECT_EQ(Chart(3, 0)->text(), QStringLiteral("Disk4\n1875.00 GB"));
}

TEST_F(ConfigPageTest, DiskMapPlansBesideExistingVolumes)
{
    KRC5X_CONTROLLER_INFO& c = block.controllerInfo;
    block.properties.capabilities = kAllLevels | kCapTwoVolumesPerDisk;
    AddDisk(c, 0, 30000);
    AddDisk(c, 1, 30000);
    AddDisk(c, 2, 30000);
    // Slot A used on ports 0 and 1 (room after it); port 2 blank.
    AddVolume(c, 0, "Front", 0, 4, {{0, 0, 0, 10000}, {1, 0, 0, 10000}}, 20000);
    Publish(true);
    Build();
    Choose(0);
    const RAID_VOLUME& plan = page->plannedVolume();
    ASSERT_EQ(plan.nMemberCount, 3);
    EXPECT_EQ(plan.nMemberSlot[0], 1);
    // Port 0: slot A's volume, then the red part in column 2, then a plain free part if left.
    EXPECT_EQ(Chart(0, 1)->text(), QStringLiteral("M0(P4)\n312.50 GB"));
    EXPECT_EQ(Chart(0, 2)->fillBrush().style(), Qt::Dense5Pattern);
    EXPECT_EQ(Chart(0, 1)->geometry().left(), 285);
    EXPECT_EQ(Chart(0, 2)->geometry().left(), Chart(0, 1)->geometry().right() + 1);
    EXPECT_EQ(Chart(0, 1)->geometry().width() + Chart(0, 2)->geometry().width() +
                  (Chart(0, 3)->isVisible() ? Chart(0, 3)->geometry().width() : 0),
              294);
    // Port 2 (blank) is a member in slot A.
    EXPECT_EQ(Chart(2, 1)->fillBrush().style(), Qt::Dense5Pattern);
}

}  // namespace

namespace {

TEST_F(ConfigPageTest, DiskMapPlansBeforeASlotBVolumeAndLeavesSmallDisksOut)
{
    KRC5X_CONTROLLER_INFO& c = block.controllerInfo;
    block.properties.capabilities = kAllLevels | kCapTwoVolumesPerDisk;
    AddDisk(c, 0, 30000);
    AddDisk(c, 1, 30000);
    AddDisk(c, 2, 30000);
    AddDisk(c, 3, 32);  // 1 GB: too small to take part
    AddVolume(c, 0, "Back", 0, 3, {{0, 1, 10000, 10000}, {1, 1, 10000, 10000}}, 20000);
    Publish(true);
    Build();
    Choose(0);
    const RAID_VOLUME& plan = page->plannedVolume();
    ASSERT_EQ(plan.nMemberCount, 3);
    EXPECT_EQ(plan.nMemberSlot[0], 0);
    EXPECT_EQ(uint32_t{plan.nMemberSize[0]}, 10000u);
    // Port 0: the red part first, no gap before slot B, slot B's volume, a marked free tail that
    // lost its last unit to the width computation.
    EXPECT_EQ(Chart(0, 1)->fillBrush().style(), Qt::Dense5Pattern);
    EXPECT_EQ(Chart(0, 1)->text(), QStringLiteral("New Volume\n(M0) 312.50 GB"));
    EXPECT_FALSE(Chart(0, 4)->isVisible());
    EXPECT_EQ(Chart(0, 2)->text(), QStringLiteral("M0(P3)\n312.50 GB"));
    EXPECT_EQ(Chart(0, 2)->geometry().left(), Chart(0, 1)->geometry().right() + 1);
    EXPECT_EQ(Chart(0, 3)->text(), QStringLiteral("Unused\n312.47 GB"));
    EXPECT_EQ(Chart(0, 3)->geometry().right(), 285 + 294 - 1);
    EXPECT_EQ(Chart(0, 0)->text(), QStringLiteral("Disk1\n937.47 GB"));
    // Port 2 (blank): the planned member size from the record, then a plain free part.
    EXPECT_EQ(Chart(2, 1)->text(), QStringLiteral("New Volume\n(M2) 312.50 GB"));
    EXPECT_EQ(Chart(2, 4)->text(), QStringLiteral("Unused\n624.97 GB"));
    // Port 3: drawn with its present extents only, one free bar.
    EXPECT_EQ(Chart(3, 1)->geometry(), QRect(285, 265, 294, 40));
    EXPECT_EQ(Chart(3, 1)->text(), QStringLiteral("Unused\n1.00 GB"));
    EXPECT_EQ(Chart(3, 1)->fillBrush().style(), Qt::Dense3Pattern);
}

TEST_F(ConfigPageTest, CaptionsFitTheirBoxesInEveryLanguage)
{
    EXPECT_TRUE(captionfit::InEachLanguage([&](const char* language) {
        Build();
        EXPECT_TRUE(captionfit::Fits(*page)) << language;
        page->worker().stopAndWait();
        page.reset();
    }));
}

}  // namespace
