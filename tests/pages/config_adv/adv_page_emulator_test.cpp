// The advanced page end to end: its requests go through its worker and the model to the
// controller emulator (on virtual time), and the page shows what the controller built.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QReadLocker>
#include <QRadioButton>
#include <QTableWidget>
#include <QWriteLocker>

#include <memory>
#include <string>
#include <vector>

#include "ConfigurationAdvPage.h"
#include "VXRaidAPI.h"
#include "adv_fixture.h"
#include "page_dialogs_recorder.h"
#include "platform/clock.h"
#include "platform/drive.h"
#include "sim/emulator.h"
#include "sim/sim_drive_provider.h"
#include "transport/module_state.h"

namespace {

// Drive 0 a plain disk; controller 0 with three free disks of 2000 units (drives 1 to 3).
sim::Scenario ThreeFreeDisks()
{
    // One controller with three equal disks, seen by the host as drives 1 to 3. Drive d is disk d
    // - 1 of that controller, so drive 3 is port 2.
    sim::Scenario s;
    sim::Controller c;
    c.product = "KRC5X-R5 RAID Controller";
    c.firmwareVersion = "2.3.07";
    c.serial = 4242;
    c.featureWord = (1u << 5) | (1u << 6);
    for (int p = 0; p < 3; ++p) {
        c.ports[p].present = true;
        sim::Disk& d = c.ports[p].disk;
        d.model = "Disk " + std::to_string(p);
        d.serial = "SN" + std::to_string(p);
        d.firmware = "FW1.0";
        // The page offers 1999 of these 2000 units to a member, which the size checks in the test
        // rely on.
        d.capacityUnits = 2000;
    }
    s.controllers.push_back(c);
    s.drives[0].kind = sim::HostDriveKind::PlainDisk;
    s.drives[0].sectors = 2097152;
    s.drives[0].model = "System Disk";
    s.drives[0].serial = "SYS0001";
    for (int d = 1; d <= 3; ++d) {
        s.drives[d].kind = sim::HostDriveKind::ControllerDisk;
        s.drives[d].controller = 0;
        s.drives[d].index = d - 1;
    }
    return s;
}

// SetUp publishes the emulated controller in the global g_VXRaidAPI before a test builds its page.
// The tests share that global, so TearDown has to undo every part of it.
class AdvPageOnEmulator : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetTransportState();
        sim::InstallEmulator(std::make_shared<sim::Emulator>(ThreeFreeDisks()));
        ASSERT_EQ(g_VXRaidAPI.RefreshAllControllers(), 1);
        g_VXRaidAPI.SetControllerPresent(true);
    }
    void TearDown() override
    {
        // The page goes first, while the snapshot and the drive provider it works with are still
        // in place.
        page_.reset();
        {
            // The inner scope releases the write lock before the calls that follow it.
            QWriteLocker lock(&snapshotLock);
            std::memset(static_cast<void*>(g_VXRaidAPI.controllerBlocks), 0, sizeof(g_VXRaidAPI.controllerBlocks));
            g_VXRaidAPI.controllerCount = 0;
        }
        g_VXRaidAPI.SetControllerPresent(false);
        g_VXRaidAPI.SetConfiguring(false);
        platform::SetDriveProvider(nullptr);
        ResetTransportState();
    }

    // What the monitor does once the controller's disks changed: a full scan under the token,
    // then the main window's InfoChanged reaches the page.
    void MonitorCycle()
    {
        // A failed ASSERT leaves only this helper, and the calling test goes on.
        ASSERT_TRUE(g_VXRaidAPI.TakeDeviceBusy());
        (void)g_VXRaidAPI.DetectConfigurationChange();
        (void)g_VXRaidAPI.SetForceRescan(1);
        // EXPECT rather than ASSERT, so that a wrong count still reaches the line that gives the
        // busy token back.
        EXPECT_EQ(g_VXRaidAPI.RefreshAllControllers(), 1);
        g_VXRaidAPI.SetDeviceBusy(false);
        page_->slotRefreshGUIData();
    }

    // Members are destroyed in reverse order, so virtual time and the pixmap the page points to
    // outlive the page.
    platform::ScopedVirtualTime time_;
    QPixmap background_{609, 391};
    PageDialogsRecorder boxes_;
    std::unique_ptr<ConfigurationAdvPage> page_;
};

}  // namespace

TEST_F(AdvPageOnEmulator, CreatesALargeVolumeOfTwoDisksWithAChosenSizeThenDeletesIt)
{
    page_ = std::make_unique<ConfigurationAdvPage>(&background_, 0, nullptr);
    ConfigurationAdvPage& p = *page_;
    std::vector<int> shown;  // the count argument of each announcement
    RAID_VOLUME announced{};
    QObject::connect(&p, &ConfigurationAdvPage::showProgressMessage,
                     [&](RAID_VOLUME* create, int nDelete, RAID_DELETEINFO*) {
                         // A creation is announced with -1 and a volume record, the later deletion
                         // of one volume with 1.
                         shown.push_back(nDelete);
                         if (create != nullptr)
                             announced = *create;
                     });

    // Level 2 is LARGE. Skipping disk 1 makes member number and port differ: member 1 is on port
    // 2.
    p.levelRadio(2)->setChecked(true);
    p.diskCheckBox(0)->setChecked(true);
    p.diskCheckBox(2)->setChecked(true);
    ASSERT_EQ(p.newVolume().nMemberCount, 2);
    ASSERT_EQ(uint32_t{p.newVolume().nMemberSize[0]}, 1999u);
    // Member 0 made 20 GB and a remainder: the room 1999 = 62 GB + 15 units.
    p.slotShowSlider(1);
    ASSERT_EQ(p.sizedChartId(), 1);
    // A GB is 32 units here, so 20 + 15/32 GB is 20 * 32 + 15 = 655 units. Member 1 keeps its
    // 1999, and the volume has 655 + 1999 = 2654.
    p.spinBox()->setValue(20 + 15 / 32.0);
    EXPECT_EQ(uint32_t{p.newVolume().nMemberSize[0]}, 655u);
    EXPECT_EQ(uint32_t{p.newVolume().nMemberSize[1]}, 1999u);
    EXPECT_EQ(uint32_t{p.newVolume().nSize}, 2654u);
    ASSERT_TRUE(p.apply()->isEnabled());

    // The answer is queued first because the question comes up inside slotConfigureRaid.
    boxes_.answers.push_back(QMessageBox::Yes);
    p.slotConfigureRaid();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], -1);
    EXPECT_EQ(announced.nRaidLevel, 2);
    EXPECT_EQ(uint32_t{announced.nSize}, 2654u);
    EXPECT_FALSE(p.apply()->isEnabled());
    EXPECT_FALSE(p.levelRadio(2)->isEnabled());
    // The worker's end does not end the request: the configuring flag stays set until the
    // monitor's cycle has run.
    ASSERT_TRUE(p.worker().wait(60000));
    EXPECT_TRUE(g_VXRaidAPI.IsConfiguring());
    MonitorCycle();
    EXPECT_FALSE(g_VXRaidAPI.IsConfiguring());

    // The controller built it as asked; the page shows it in its table and unlocks.
    CONTROLLER_BLOCK block;
    {
        // The block is copied under the lock and examined after its release.
        QReadLocker lock(&snapshotLock);
        block = g_VXRaidAPI.controllerBlocks[0];
    }
    VOLUME_LIST volumes{};
    ASSERT_EQ(CVXRaidAPI::GetVolumes(&block.controllerInfo, &volumes), 1);
    const RAID_PORT& large = volumes.volumes[0];
    EXPECT_EQ(large.level, 2);
    ASSERT_EQ(large.memberCount, 2);
    EXPECT_EQ(uint32_t{large.capacity}, 2654u);
    EXPECT_EQ(large.members[0].port, 0);
    EXPECT_EQ(uint32_t{large.members[0].size}, 655u);
    EXPECT_EQ(large.members[1].port, 2);
    EXPECT_EQ(uint32_t{large.members[1].size}, 1999u);
    ASSERT_EQ(p.table()->rowCount(), 1);
    EXPECT_EQ(p.table()->item(0, 2)->text(), QStringLiteral("LARGE"));
    // 2654 / 32 = 82.9375, shown with two decimals. Disk labels count from 1, so ports 0 and 2
    // read D1 and D3.
    EXPECT_EQ(p.table()->item(0, 3)->text(), QStringLiteral("82.94 GB"));
    EXPECT_EQ(p.table()->item(0, 4)->text(), QStringLiteral("D1, D3"));
    EXPECT_TRUE(p.createRadio()->isChecked());

    // Delete it.
    p.deleteRadio()->setChecked(true);
    // Delete boxes go by volume slot, not by position in the list, so the slot is taken from the
    // list.
    const int slot = volumes.volumeSlots[0];
    // isHidden, because the page itself is not shown in this test and isVisible would be false for
    // all its children.
    ASSERT_FALSE(p.deleteCheckBox(slot)->isHidden());
    p.deleteCheckBox(slot)->setChecked(true);
    ASSERT_TRUE(p.apply()->isEnabled());
    boxes_.answers.push_back(QMessageBox::Yes);
    p.slotConfigureRaid();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1], 1);
    ASSERT_TRUE(p.worker().wait(60000));
    MonitorCycle();
    {
        QReadLocker lock(&snapshotLock);
        block = g_VXRaidAPI.controllerBlocks[0];
    }
    EXPECT_EQ(CVXRaidAPI::GetVolumes(&block.controllerInfo), 0);
    EXPECT_EQ(CVXRaidAPI::GetFreePorts(&block), 3);
    // An empty table still has one row, as it had with the volume, so only the text tells the two
    // apart.
    ASSERT_EQ(p.table()->rowCount(), 1);
    EXPECT_EQ(p.table()->item(0, 1)->text(), QStringLiteral("No RAID!"));
    EXPECT_TRUE(p.deleteCheckBox(slot)->isHidden());
}
