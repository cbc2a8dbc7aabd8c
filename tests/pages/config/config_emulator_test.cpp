// The basic configuration page end to end in the main window against the in-process emulator:
// RAID 5 over the three free disks of the second demo controller, the verdict and the new volume
// on the page, then "DELETE ALL RAID"; and a request that cannot reach its controller.
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTableWidget>

#include "ConfigurationPage.h"
#include "ProgressMessage.h"
#include "page_dialogs_recorder.h"
#include "shell_fixture.h"
#include "sim/state_changes.h"

namespace {

class ConfigEmulator : public ShellTest {
protected:
    // The demo scenario with the first controller's RAID 5 deleted and two of its disks pulled:
    // three free disks on a controller that offers RAID 5.
    void StartWithThreeFreeDisks()
    {
        sim::Scenario scenario = sim::DefaultDemoScenario();
        std::string error;
        ASSERT_TRUE(sim::DeleteVolume(scenario, 0, 0, &error)) << error;
        for (int p : {3, 4}) {
            scenario.controllers[0].ports[p].present = false;
            scenario.controllers[0].ports[p].spareOf = -1;
        }
        sim::SyncHostDrives(scenario, 0);
        StartEmulator(scenario);
    }
    void TearDown() override
    {
        windowHolder.reset();
        ShellTest::TearDown();
    }
    // The main window on that emulator after its first monitor cycle, its dialog's clock manual.
    void OpenWindow()
    {
        ASSERT_NO_FATAL_FAILURE(StartWithThreeFreeDisks());
        windowHolder = std::make_unique<VXRaidMgrDlg>(nullptr);
        ASSERT_TRUE(windowHolder->monitor().RunCycle());
        QCoreApplication::processEvents();
        dialog = windowHolder->progressMessage();
        dialog->timerThread().setManualTicks(true);
        page = windowHolder->configurationPage();
    }
    // Monitor cycles (with the dialog's clock ticking between them) until the window's verdict.
    static int CyclesUntilVerdict(VXRaidMgrDlg& window, QSignalSpy& verdict, int cycles)
    {
        int n = 0;
        for (; n < cycles && verdict.isEmpty(); ++n) {
            if (!window.monitor().RunCycle())
                break;
            QCoreApplication::processEvents();
        }
        return n;
    }
    void TickUntilClosed()
    {
        for (int i = 0; i < 200 && dialog->isVisible(); ++i)
            dialog->timerThread().tick();
    }
    QString Cell(int row, int column) const
    {
        const QTableWidgetItem* item = page->table()->item(row, column);
        return item != nullptr ? item->text() : QString();
    }

    PageDialogsRecorder boxes;
    std::unique_ptr<VXRaidMgrDlg> windowHolder;
    ProgressMessage* dialog = nullptr;
    ConfigurationPage* page = nullptr;
};

TEST_F(ConfigEmulator, CreateRaid5OnThreeDisksThenDeleteAll)
{
    ASSERT_NO_FATAL_FAILURE(OpenWindow());
    VXRaidMgrDlg& window = *windowHolder;
    ASSERT_EQ(page->controllerIndex(), 0);
    ASSERT_TRUE(page->levelRadio(5)->isEnabled());
    page->levelRadio(5)->setChecked(true);
    ASSERT_EQ(page->plannedVolume().nMemberCount, 3);
    const QString plannedSize = Cell(page->table()->rowCount() - 1, 3);
    QSignalSpy verdict(&window, &VXRaidMgrDlg::closeProgressMessage);

    // Create.
    boxes.answers = {QMessageBox::Yes};
    const uint64_t applied = time_.time().MonotonicMs();
    page->slotConfigureRaid();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(window.pendingConfig().state, 1);
    ASSERT_TRUE(page->worker().wait(30000));
    QCoreApplication::processEvents();
    const int cycles = CyclesUntilVerdict(window, verdict, 12);
    const uint64_t judged = time_.time().MonotonicMs();
    ASSERT_EQ(verdict.count(), 1);
    EXPECT_TRUE(verdict.at(0).at(0).toBool());
    std::printf("[ figure ] Apply to verdict (create RAID 5 over 3 disks): %llu ms virtual, %d monitor cycles\n",
                static_cast<unsigned long long>(judged - applied), cycles);
    TickUntilClosed();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(g_VXRaidAPI.IsConfiguring());
    // The page shows the new volume and offers its choices again.
    ASSERT_GE(page->table()->rowCount(), 1);
    EXPECT_EQ(Cell(0, 2), QStringLiteral("RAID 5"));
    EXPECT_EQ(Cell(0, 3), plannedSize);
    EXPECT_EQ(Cell(0, 4), QStringLiteral("D1, D2, D3"));
    EXPECT_TRUE(page->levelRadio(7)->isEnabled());
    for (const auto& box : boxes.boxes)
        EXPECT_NE(box.icon, QMessageBox::Critical) << box.text.toStdString();

    // Delete all.
    verdict.clear();
    page->levelRadio(7)->setChecked(true);
    EXPECT_TRUE(page->applyPushButton()->isEnabled());
    boxes.answers = {QMessageBox::Yes};
    const uint64_t deleteApplied = time_.time().MonotonicMs();
    page->slotConfigureRaid();
    EXPECT_EQ(window.pendingConfig().state, 2);
    ASSERT_TRUE(page->worker().wait(30000));
    QCoreApplication::processEvents();
    CyclesUntilVerdict(window, verdict, 12);
    ASSERT_EQ(verdict.count(), 1);
    EXPECT_TRUE(verdict.at(0).at(0).toBool());
    std::printf("[ figure ] Apply to verdict (delete all): %llu ms virtual\n",
                static_cast<unsigned long long>(time_.time().MonotonicMs() - deleteApplied));
    TickUntilClosed();
    EXPECT_EQ(Cell(0, 1), QStringLiteral("No RAID!"));
    EXPECT_EQ(CVXRaidAPI::GetFreePorts(&window.snapshotBlock(0)), 3);
    EXPECT_GE(LoggedWithCode(kEventVolumeCreated), 1);
    EXPECT_GE(LoggedWithCode(kEventDiskLeftVolume), 1);
}

TEST_F(ConfigEmulator, ARequestThatCannotReachTheControllerFailsAtOnce)
{
    ASSERT_NO_FATAL_FAILURE(OpenWindow());
    VXRaidMgrDlg& window = *windowHolder;
    page->levelRadio(5)->setChecked(true);
    page->worker().setConfigureFunction([](int, int, const RAID_VOLUME*, int, const RAID_VOLUME*, int) { return false; });
    boxes.answers = {QMessageBox::Yes};
    page->slotConfigureRaid();
    ASSERT_TRUE(page->worker().wait(30000));
    QCoreApplication::processEvents();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(g_VXRaidAPI.IsConfiguring());
    EXPECT_EQ(window.pendingConfig().state, 0);
    ASSERT_FALSE(boxes.boxes.empty());
    EXPECT_EQ(boxes.boxes.back().icon, QMessageBox::Critical);
    EXPECT_EQ(boxes.boxes.back().text,
              QStringLiteral("<font size=4 color=red>RAID Configuration fail! Please retry it.</font>"));
    EXPECT_TRUE(boxes.boxes.back().rich);
    EXPECT_TRUE(page->levelRadio(5)->isEnabled());
}

}  // namespace
