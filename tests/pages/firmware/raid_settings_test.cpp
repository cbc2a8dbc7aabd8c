// The RAID settings page and its worker: the conversions, which volume it shows, Apply against
// the emulator (accepted and refused), the finish messages and a selection change during a run.
#include "firmware_fixture.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QWriteLocker>

#include <atomic>
#include <functional>
#include <memory>
#include <utility>

#include "DeviceHold.h"
#include "RaidMiscSettingPage.h"
#include "RequestBasis.h"
#include "UpdateRaidMiscThread.h"
#include "sim/sim_drive_provider.h"

namespace {

TEST(RaidMiscSettingPageRules, ConvertsBetweenUnitsMinutesAndLevels)
{
    EXPECT_EQ(RaidMiscSettingPage::StandbyMinutes(0), 0);
    EXPECT_EQ(RaidMiscSettingPage::StandbyMinutes(59), 9);  // truncated
    EXPECT_EQ(RaidMiscSettingPage::StandbyMinutes(65535), 10922);
    EXPECT_EQ(RaidMiscSettingPage::StandbyUnits(10922), 65532);
    EXPECT_EQ(RaidMiscSettingPage::StandbyUnits(0), 0);
    EXPECT_EQ(RaidMiscSettingPage::ShownLevel(0), 1);
    EXPECT_EQ(RaidMiscSettingPage::ShownLevel(4), 4);
}

TEST(RaidMiscSettingPageRules, FinishTextNamesEachRequestedSettingOnItsLine)
{
    const QString standbyOk = QStringLiteral("Apply the RAID standby timer settings successfully.");
    const QString standbyFail = QStringLiteral("Fail to apply the RAID standby timer settings!");
    const QString priorityOk = QStringLiteral("Apply the RAID rebuild priority settings successfully.");
    const QString priorityFail = QStringLiteral("Fail to apply the RAID rebuild priority settings!");
    struct Case {
        unsigned char requested, accepted;
        QString text;
    };
    const Case cases[] = {{1, 1, standbyOk},
                          {1, 0, standbyFail},
                          {2, 2, priorityOk},
                          {2, 0, priorityFail},
                          {3, 3, standbyOk + '\n' + priorityOk},
                          {3, 2, standbyFail + '\n' + priorityOk},
                          {3, 1, standbyOk + '\n' + priorityFail},
                          {3, 0, standbyFail + '\n' + priorityFail}};
    for (const Case& c : cases)
        EXPECT_EQ(RaidMiscSettingPage::FinishText(c.requested, c.accepted), c.text) << int(c.requested) << int(c.accepted);
}

// The worker ends every run with one Finished: without the basis of its change it sends nothing
// and finishes refused with the sentence the page shows; with nothing to send it finishes failed.
TEST(UpdateRaidMiscThreadOutcome, ARunWithoutItsBasisFinishesRefusedAndUnsent)
{
    UpdateRaidMiscThread worker;
    QSignalSpy finished(&worker, &UpdateRaidMiscThread::Finished);
    worker.setParameters(UpdateRaidMiscThread::kPriorityBit, 0, 0, 0, 4);
    worker.start();
    ASSERT_TRUE(worker.wait(10000));
    ASSERT_EQ(finished.count(), 1);
    const auto outcome = finished.at(0).at(0).value<RequestOutcome>();
    EXPECT_TRUE(outcome.refused());
    EXPECT_EQ(outcome.refusal, ControllersChangedText());
    EXPECT_EQ(worker.refusalText(), ControllersChangedText());
    EXPECT_FALSE(g_VXRaidAPI.IsDeviceBusy());

    worker.setParameters(0, 0, 0, 0, 0);
    worker.start();
    ASSERT_TRUE(worker.wait(10000));
    ASSERT_EQ(finished.count(), 2);
    EXPECT_EQ(finished.at(1).at(0).value<RequestOutcome>().kind, RequestOutcome::Kind::Failed);
}

class RaidSettingsTest : public FirmwarePagesTest {
protected:
    void SetUp() override
    {
        FirmwarePagesTest::SetUp();
        background_ = QPixmap(609, 391);
        background_.fill(Qt::gray);
        StartEmulator();
        volume_ = FirstVolume(0);
        ASSERT_LT(volume_, kControllerVolumes);
    }

    static unsigned char FirstVolume(int controller, int after = -1)
    {
        const CONTROLLER_BLOCK block = ModelBlock(controller);
        for (int v = after + 1; v < kControllerVolumes; ++v)
            if (block.controllerInfo.volumes[v].inUse == kVolumeInUse)
                return static_cast<unsigned char>(v);
        return kControllerVolumes;
    }

    static RAID_PORT ModelVolume(int controller, int volume) { return ModelBlock(controller).controllerInfo.volumes[volume]; }

    // A result box's text: the result, then the line that names the board listed at `place` now.
    static QString OnBoardNow(const QString& result, int place)
    {
        const CONTROLLER_BLOCK block = ModelBlock(place);
        return result + QLatin1Char('\n') +
               OnBoardLine(BoardName(place, block.controllerInfo.serialNumber, block.properties.product));
    }

    static void SetModelVolume(int controller, int volume, uint16_t standby, uint8_t level)
    {
        QWriteLocker lock(&snapshotLock);
        g_VXRaidAPI.controllerBlocks[controller].controllerInfo.volumes[volume].standbyTimer = standby;
        g_VXRaidAPI.controllerBlocks[controller].controllerInfo.volumes[volume].rebuildPriority = level;
    }

    static QByteArray Key(uint8_t kind, uint8_t controller, uint8_t volume)
    {
        QByteArray key(6, '\x7f');
        key[0] = static_cast<char>(kind);
        key[1] = static_cast<char>(controller);
        key[2] = static_cast<char>(volume);
        return key;
    }

    // The (3,6) setting command of controller 0 answers with an error on every drive.
    void RefuseSettings()
    {
        const sim::Scenario s = emulator_->GetScenario();
        for (size_t d = 0; d < s.drives.size(); ++d) {
            if (s.drives[d].controller != 0)
                continue;
            sim::DriveFaults faults;
            faults.status = 0x41;
            faults.statusClass = 3;
            faults.statusSub = 6;
            emulator_->SetFaults(static_cast<int>(d), faults);
        }
    }

    static void Finish(RaidMiscSettingPage& page)
    {
        ASSERT_TRUE(page.worker().wait(30000));
        for (int i = 0; i < 20 && g_VXRaidAPI.IsMiscSettingApplying(); ++i)
            QCoreApplication::processEvents();
        EXPECT_FALSE(g_VXRaidAPI.IsMiscSettingApplying());
    }

    QPixmap background_;
    unsigned char volume_ = 0;
};

TEST_F(RaidSettingsTest, ShowsAVolumeOnlyForAValidSlotInUse)
{
    SetModelVolume(0, volume_, 65, 0);
    RaidMiscSettingPage page(&background_, 0, volume_, nullptr);
    const RAID_PORT v = ModelVolume(0, volume_);
    QString name;
    CVXRaidAPI::BytesToTrimmedString(v.name, name, 41);
    EXPECT_EQ(page.captionLabel()->text(), QStringLiteral("Controller 1 : %1 (P%2)").arg(name).arg(v.hostPort));
    EXPECT_EQ(page.captionLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(page.standbySpinBox()->value(), 10);  // 65 units: 10 minutes
    EXPECT_EQ(page.prioritySlider()->value(), 1);   // level 0 shows as 1
    EXPECT_TRUE(page.applyButton()->isEnabled());
    EXPECT_EQ(page.applyButton()->geometry(), QRect(419, 369, 80, 22));

    unsigned char empty = 0;
    while (empty < kControllerVolumes && ModelVolume(0, empty).inUse != 0)
        ++empty;
    ASSERT_LT(empty, kControllerVolumes);
    struct Case {
        QByteArray key;
        bool shown;
    };
    const Case cases[] = {{Key(2, 0, volume_), true},  {Key(1, 0, 127), false}, {Key(2, 0, 5), false},
                          {Key(2, 0, 126), false},     {Key(2, 4, 0), false},   {Key(2, 200, 0), false},
                          {Key(2, 0, empty), false},   {Key(2, 0, volume_), true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.key[1]) << "/" << int(static_cast<uint8_t>(c.key[2])));
        page.slotUpdateSelectedInfo(c.key);
        EXPECT_EQ(page.showsVolume(), c.shown);
        EXPECT_EQ(page.applyButton()->isEnabled(), c.shown);
        EXPECT_EQ(page.standbySpinBox()->isEnabled(), c.shown);
        EXPECT_EQ(page.prioritySlider()->isEnabled(), c.shown);
        if (!c.shown) {
            EXPECT_EQ(page.captionLabel()->text(), QStringLiteral("No RAID is selected!"));
            EXPECT_EQ(page.standbySpinBox()->value(), 0);
        }
    }
    // Apply with no volume shown sends nothing (called directly).
    page.slotUpdateSelectedInfo(Key(1, 0, 127));
    page.slotApplyRaidSetting();
    EXPECT_FALSE(page.worker().isRunning());
    EXPECT_FALSE(g_VXRaidAPI.IsMiscSettingApplying());

    g_VXRaidAPI.SetControllerPresent(false);
    page.slotRefreshGUIData();
    EXPECT_EQ(page.captionLabel()->text(), QStringLiteral("No Controller"));
}

// The volume's name comes from the controller: a "%" in it is text, never a place of the caption.
TEST_F(RaidSettingsTest, CaptionShowsTheVolumesNameAsItIsWhateverPlacesItHolds)
{
    const char* const names[] = {"Data%1", "%1", "%4%3%2%1", "Data%4", "100%", "%L1 %%2", "P%2 (%3)", "Vol %99"};
    const uint8_t port = ModelVolume(0, volume_).hostPort;
    for (const char* name : names) {
        SCOPED_TRACE(name);
        {
            QWriteLocker lock(&snapshotLock);
            char* field = g_VXRaidAPI.controllerBlocks[0].controllerInfo.volumes[volume_].name;
            std::memset(field, 0, 41);
            std::memcpy(field, name, std::strlen(name));
        }
        RaidMiscSettingPage page(&background_, 0, volume_, nullptr);
        EXPECT_EQ(page.captionLabel()->text(),
                  QStringLiteral("Controller 1 : ") + QLatin1String(name) + QStringLiteral(" (P%1)").arg(port));
    }
}

TEST_F(RaidSettingsTest, AppliesChangesThroughTheWorkerAndTellsWhatWasDone)
{
    SetModelVolume(0, volume_, 0, 3);
    RaidMiscSettingPage page(&background_, 0, volume_, nullptr);
    // Unchanged: nothing is sent.
    page.applyButton()->click();
    ASSERT_EQ(dialogs_.boxes.size(), 1u);
    EXPECT_EQ(dialogs_.boxes.back().text, QStringLiteral("No update! Nothing is done!"));
    EXPECT_EQ(dialogs_.boxes.back().title, QStringLiteral("RAID Settings"));
    EXPECT_FALSE(page.worker().isRunning());

    // Only the priority: one line.
    page.prioritySlider()->setValue(5);
    page.applyButton()->click();
    EXPECT_EQ(page.worker().flags(), UpdateRaidMiscThread::kPriorityBit);
    Finish(page);
    EXPECT_EQ(dialogs_.boxes.back().icon, QMessageBox::Information);
    EXPECT_EQ(dialogs_.boxes.back().text, OnBoardNow(QStringLiteral(
                                                      "Apply the RAID rebuild priority settings successfully."), 0));
    EXPECT_EQ(ModelVolume(0, volume_).rebuildPriority, 5);
    EXPECT_EQ(emulator_->GetScenario().controllers[0].volumes[volume_].rebuildPriority, 5);

    // Both, the top of the range.
    page.standbySpinBox()->setValue(10922);
    page.prioritySlider()->setValue(2);
    page.applyButton()->click();
    EXPECT_EQ(page.worker().standbyValue(), 65532);
    Finish(page);
    EXPECT_EQ(dialogs_.boxes.back().icon, QMessageBox::Information);
    EXPECT_EQ(ModelVolume(0, volume_).standbyTimer, 65532);
    EXPECT_EQ(page.cachedBlock(0).controllerInfo.volumes[volume_].standbyTimer, 65532);
    EXPECT_EQ(emulator_->GetScenario().controllers[0].volumes[volume_].standbyTimer, 65532);
    EXPECT_FALSE(g_VXRaidAPI.IsDeviceBusy());
}

// A controller that is not watched: the change is refused before anything is sent or started,
// naming the controller and why; nothing says it was applied, and the page's values stay as
// they were. Watched again, the same change goes.
TEST_F(RaidSettingsTest, AChangeToAControllerNotWatchedIsRefusedBeforeItStarts)
{
    SetModelVolume(0, volume_, 0, 3);
    const auto setWhy = [](const char* why) {
        QWriteLocker lock(&snapshotLock);
        g_VXRaidAPI.controllerNotWatched[0] = QString::fromLatin1(why);
    };
    struct Restore {
        std::function<void(const char*)> set;
        ~Restore() { set(""); }
    } restore{setWhy};
    setWhy("drive 1 (/dev/sdb): in use by the system: mounted");
    const uint8_t onBoard = emulator_->GetScenario().controllers[0].volumes[volume_].rebuildPriority;
    RaidMiscSettingPage page(&background_, 0, volume_, nullptr);
    page.prioritySlider()->setValue(5);
    page.applyButton()->click();
    EXPECT_FALSE(page.worker().isRunning());
    EXPECT_FALSE(g_VXRaidAPI.IsMiscSettingApplying());
    ASSERT_EQ(dialogs_.boxes.size(), 1u);
    const CONTROLLER_BLOCK block = ModelBlock(0);
    const QString board = BoardName(0, block.controllerInfo.serialNumber, block.properties.product);
    EXPECT_EQ(dialogs_.boxes.back().icon, QMessageBox::Warning);
    EXPECT_EQ(dialogs_.boxes.back().text,
              NotWatchedRefusalText(board, QStringLiteral("drive 1 (/dev/sdb): in use by the system: mounted")));
    EXPECT_TRUE(dialogs_.boxes.back().text.startsWith(QStringLiteral("Nothing was sent to controller 1 (serial ")));
    EXPECT_FALSE(dialogs_.boxes.back().text.contains(QStringLiteral("successfully")));
    EXPECT_EQ(page.cachedBlock(0).controllerInfo.volumes[volume_].rebuildPriority, 3);
    EXPECT_EQ(emulator_->GetScenario().controllers[0].volumes[volume_].rebuildPriority, onBoard);

    setWhy("");
    page.applyButton()->click();
    Finish(page);
    EXPECT_EQ(dialogs_.boxes.back().icon, QMessageBox::Information);
    EXPECT_EQ(emulator_->GetScenario().controllers[0].volumes[volume_].rebuildPriority, 5);
}

// Refused by the controller, while the selection moved to another volume: the cache of the
// volume that was updated returns to the model's values; the other volume is untouched.
TEST_F(RaidSettingsTest, ARefusedChangeRestoresTheUpdatedVolumesCacheAfterASelectionChange)
{
    SetModelVolume(0, volume_, 60, 2);
    RaidMiscSettingPage page(&background_, 0, volume_, nullptr);
    RefuseSettings();
    QSignalSpy finished(&page.worker(), &UpdateRaidMiscThread::Finished);
    page.standbySpinBox()->setValue(20);
    page.prioritySlider()->setValue(4);
    ASSERT_TRUE(g_VXRaidAPI.TrySetDeviceBusy());  // hold the worker before it sends
    page.applyButton()->click();
    EXPECT_EQ(page.cachedBlock(0).controllerInfo.volumes[volume_].standbyTimer, 120);
    // A second Apply meanwhile changes nothing, not even the cache.
    page.standbySpinBox()->setValue(30);
    page.applyButton()->click();
    EXPECT_TRUE(dialogs_.boxes.back().text.startsWith(QStringLiteral("The previous Raid settings process has not finished")));
    EXPECT_EQ(page.cachedBlock(0).controllerInfo.volumes[volume_].standbyTimer, 120);

    const CONTROLLER_BLOCK otherBefore = page.cachedBlock(1);
    page.slotUpdateSelectedInfo(Key(2, 1, FirstVolume(1)));
    g_VXRaidAPI.SetDeviceBusy(false);
    Finish(page);
    EXPECT_EQ(dialogs_.boxes.back().icon, QMessageBox::Critical);
    EXPECT_EQ(dialogs_.boxes.back().text, OnBoardNow(QStringLiteral("Fail to apply the RAID standby timer settings!\n"
                                                                    "Fail to apply the RAID rebuild priority settings!"),
                                                     0));
    // The check passed, neither write went through: the run is told as failed, never as sent.
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished.at(0).at(0).value<RequestOutcome>().kind, RequestOutcome::Kind::Failed);
    EXPECT_EQ(page.cachedBlock(0).controllerInfo.volumes[volume_].standbyTimer, 60);
    EXPECT_EQ(page.cachedBlock(0).controllerInfo.volumes[volume_].rebuildPriority, 2);
    EXPECT_EQ(std::memcmp(&page.cachedBlock(1), &otherBefore, sizeof(CONTROLLER_BLOCK)), 0);
    EXPECT_EQ(ModelVolume(0, volume_).standbyTimer, 60);
    EXPECT_FALSE(g_VXRaidAPI.IsDeviceBusy());
}

// Apply while a poll holds the device, and the poll publishes another state before it gives the
// device back: the worker sends the change only to the volume and the board the page showed.
TEST_F(RaidSettingsTest, AChangeGoesOnlyToTheVolumeItWasMadeForOnceTheDeviceIsHeld)
{
    SetModelVolume(0, volume_, 60, 2);
    const CONTROLLER_BLOCK original[2] = {ModelBlock(0), ModelBlock(1)};
    const int priorityBefore = emulator_->GetScenario().controllers[0].volumes[volume_].rebuildPriority;
    ASSERT_NE(priorityBefore, 4);
    const unsigned char v = volume_;
    struct Case {
        const char* what;
        std::function<void(CONTROLLER_BLOCK* blocks)> poll;
        bool sent;
    };
    const Case cases[] = {
        {"the boards found in the other order",
         [](CONTROLLER_BLOCK* b) { std::swap(b[0], b[1]); }, false},
        {"another volume in the slot",
         [v](CONTROLLER_BLOCK* b) { b[0].controllerInfo.volumes[v].name[0] ^= 0x01; }, false},
        {"the slot emptied",
         [v](CONTROLLER_BLOCK* b) { std::memset(&b[0].controllerInfo.volumes[v], 0, sizeof(RAID_PORT)); }, false},
        {"the volume's state and a disk's error bits changed",
         [v](CONTROLLER_BLOCK* b) {
             b[0].controllerInfo.volumes[v].state = kVolumeRebuilding;
             b[0].controllerInfo.volumes[v].rebuiltAmount = 100;
             b[0].controllerInfo.disks[0].errorBits = 0x21;
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetModelBlocks(original);
        dialogs_.boxes.clear();
        RaidMiscSettingPage page(&background_, 0, volume_, nullptr);
        page.prioritySlider()->setValue(4);
        ASSERT_TRUE(g_VXRaidAPI.TrySetDeviceBusy());  // the monitor's poll is in flight
        page.applyButton()->click();
        EditModelBlocks(c.poll);
        g_VXRaidAPI.SetDeviceBusy(false);
        Finish(page);
        ASSERT_FALSE(dialogs_.boxes.empty());
        const int priorityNow = emulator_->GetScenario().controllers[0].volumes[volume_].rebuildPriority;
        if (c.sent) {
            EXPECT_EQ(dialogs_.boxes.back().text, OnBoardNow(QStringLiteral(
                                                      "Apply the RAID rebuild priority settings successfully."), 0));
            EXPECT_EQ(priorityNow, 4);
            emulator_->ModifyScenario([&](sim::Scenario& s) {
                s.controllers[0].volumes[volume_].rebuildPriority = static_cast<uint8_t>(priorityBefore);
            });
        } else {
            EXPECT_EQ(dialogs_.boxes.back().text, ControllersChangedText());
            EXPECT_EQ(dialogs_.boxes.back().icon, QMessageBox::Warning);
            EXPECT_EQ(priorityNow, priorityBefore);
            // The page shows the model as the poll left it.
            const CONTROLLER_BLOCK model = ModelBlock(0);
            EXPECT_EQ(std::memcmp(&page.cachedBlock(0), &model, sizeof(CONTROLLER_BLOCK)), 0);
        }
        EXPECT_FALSE(g_VXRaidAPI.IsDeviceBusy());
    }
}

// Apply pressed while the device is held; meanwhile the world changes after the monitor's last
// cycle: the board and the volume as the controller itself reports them decide whether the change
// is sent.
TEST_F(RaidSettingsTest, AChangeIsCheckedAgainstTheControllerItselfWhenItIsSent)
{
    for (const sendtime::Row& c : sendtime::BoardTable(0, 1)) {
        SCOPED_TRACE(c.change.name);
        ResetTransportState();
        StartEmulator();
        const sim::Scenario before = emulator_->GetScenario();
        const CONTROLLER_BLOCK shown = ModelBlock(0);
        const int priorityBefore = before.controllers[0].volumes[volume_].rebuildPriority;
        ASSERT_NE(priorityBefore, 4);
        dialogs_.boxes.clear();
        RaidMiscSettingPage page(&background_, 0, volume_, nullptr);
        page.prioritySlider()->setValue(4);
        ASSERT_TRUE(g_VXRaidAPI.TrySetDeviceBusy());
        page.applyButton()->click();
        ChangeAndRelease(c.change);
        Finish(page);
        ASSERT_FALSE(dialogs_.boxes.empty());
        const sim::Scenario after = emulator_->GetScenario();
        for (size_t v = 0; v < after.controllers[1].volumes.size(); ++v)
            EXPECT_EQ(after.controllers[1].volumes[v].rebuildPriority, before.controllers[1].volumes[v].rebuildPriority);
        if (c.sent) {
            EXPECT_EQ(dialogs_.boxes.back().text, OnBoardNow(QStringLiteral(
                                                      "Apply the RAID rebuild priority settings successfully."), 0));
            EXPECT_EQ(after.controllers[0].volumes[volume_].rebuildPriority, 4);
        } else {
            EXPECT_EQ(dialogs_.boxes.back().text,
                      c.change.boardGone
                          ? RequestBoardGoneText(shown.controllerInfo.serialNumber, shown.properties.product)
                          : ControllersChangedText());
            EXPECT_EQ(after.controllers[0].volumes[volume_].rebuildPriority, priorityBefore);
        }
        EXPECT_FALSE(g_VXRaidAPI.IsDeviceBusy());
    }
}

// Both settings are sent through the handle their check read: the drive numbers moving once that
// handle is open (the board's drive now has another number, its old number leads to the other
// controller) leave the change going to the volume it was made for, and no other.
TEST_F(RaidSettingsTest, TheSettingsGoThroughTheHandleTheirCheckRead)
{
    const sim::Scenario before = emulator_->GetScenario();
    auto moving = std::make_shared<sendtime::NumbersMoveAfterTheNextOpen>(emulator_);
    platform::SetDriveProvider(moving);
    RaidMiscSettingPage page(&background_, 0, volume_, nullptr);
    const int minutes = page.standbySpinBox()->value() == 30 ? 40 : 30;
    page.standbySpinBox()->setValue(minutes);
    const int level = page.prioritySlider()->value() == 4 ? 2 : 4;
    page.prioritySlider()->setValue(level);
    ASSERT_TRUE(g_VXRaidAPI.TrySetDeviceBusy());
    page.applyButton()->click();
    moving->Arm();
    g_VXRaidAPI.SetDeviceBusy(false);
    Finish(page);
    EXPECT_TRUE(moving->Moved());
    ASSERT_FALSE(dialogs_.boxes.empty());
    EXPECT_EQ(dialogs_.boxes.back().text,
              OnBoardNow(RaidMiscSettingPage::FinishText(
                             UpdateRaidMiscThread::kStandbyBit | UpdateRaidMiscThread::kPriorityBit,
                             UpdateRaidMiscThread::kStandbyBit | UpdateRaidMiscThread::kPriorityBit),
                         0));
    const sim::Scenario after = emulator_->GetScenario();
    EXPECT_EQ(after.controllers[0].volumes[volume_].rebuildPriority, level);
    EXPECT_EQ(after.controllers[0].volumes[volume_].standbyTimer, RaidMiscSettingPage::StandbyUnits(minutes));
    for (size_t v = 0; v < after.controllers[1].volumes.size(); ++v) {
        EXPECT_EQ(after.controllers[1].volumes[v].rebuildPriority, before.controllers[1].volumes[v].rebuildPriority) << v;
        EXPECT_EQ(after.controllers[1].volumes[v].standbyTimer, before.controllers[1].volumes[v].standbyTimer) << v;
    }
    sim::InstallEmulator(emulator_);
}

// The change is made on the second controller; before it is sent the first is unplugged and the
// monitor's rescan lists the second board first: the change follows its board there.
TEST_F(RaidSettingsTest, AChangeFollowsItsBoardToTheIndexItHasAfterARescan)
{
    const unsigned char volume = FirstVolume(1);
    ASSERT_LT(volume, kControllerVolumes);
    const sim::Scenario before = emulator_->GetScenario();
    const int priorityBefore = before.controllers[1].volumes[volume].rebuildPriority;
    const int level = priorityBefore == 4 ? 2 : 4;
    RaidMiscSettingPage page(&background_, 1, volume, nullptr);
    page.prioritySlider()->setValue(level);
    ASSERT_TRUE(g_VXRaidAPI.TrySetDeviceBusy());
    page.applyButton()->click();
    std::string error;
    ASSERT_TRUE(sim::ApplyChange(*emulator_, sendtime::BoardUnplugged(0), &error)) << error;
    ASSERT_EQ(sendtime::MonitorRescan(), 1);
    ASSERT_EQ(uint32_t{ModelBlock(0).controllerInfo.serialNumber}, before.controllers[1].serial);
    g_VXRaidAPI.SetDeviceBusy(false);
    Finish(page);
    ASSERT_FALSE(dialogs_.boxes.empty());
    // Named by the number it has now: the first place, with the second board's serial number.
    EXPECT_EQ(dialogs_.boxes.back().text, OnBoardNow(QStringLiteral(
                                                      "Apply the RAID rebuild priority settings successfully."), 0));
    EXPECT_TRUE(dialogs_.boxes.back().text.contains(
        QStringLiteral("controller 1 (serial %1,").arg(before.controllers[1].serial)));
    // The page's cache of that volume follows the board to the place the settings went to.
    EXPECT_EQ(page.cachedBlock(0).controllerInfo.volumes[volume].rebuildPriority, level);
    const sim::Scenario after = emulator_->GetScenario();
    EXPECT_EQ(after.controllers[1].volumes[volume].rebuildPriority, level);
    for (size_t v = 0; v < after.controllers[0].volumes.size(); ++v)
        EXPECT_EQ(after.controllers[0].volumes[v].rebuildPriority, before.controllers[0].volumes[v].rebuildPriority);
    EXPECT_EQ(ModelVolume(0, volume).rebuildPriority, level) << "the model's record of the board takes the value";
}

// Twins whose volumes share name and tag, told apart by their disks: a change made for the first
// twin's volume, that twin gone before the worker holds the device, is written to no board, and
// the refusal says the board is gone.
TEST_F(RaidSettingsTest, AChangeForATwinThatLeftGoesToNoBoard)
{
    sim::Scenario twins = sim::DefaultDemoScenario();
    twins.controllers[1] = twins.controllers[0];
    for (size_t p = 0; p < twins.controllers[1].ports.size(); ++p)
        twins.controllers[1].ports[p].disk.serial = "TWIN" + std::to_string(p);
    twins.drives[3] = sim::HostDrive();
    ResetTransportState();
    StartEmulator(twins);
    ASSERT_EQ(g_VXRaidAPI.nControllerCount, 2);
    const unsigned char volume = FirstVolume(0);
    ASSERT_LT(volume, kControllerVolumes);
    const CONTROLLER_BLOCK first = ModelBlock(0);
    const sim::Scenario before = emulator_->GetScenario();
    const int level = before.controllers[0].volumes[volume].rebuildPriority == 4 ? 2 : 4;
    RaidMiscSettingPage page(&background_, 0, volume, nullptr);
    page.prioritySlider()->setValue(level);
    ASSERT_TRUE(g_VXRaidAPI.TrySetDeviceBusy());
    page.applyButton()->click();
    std::string error;
    ASSERT_TRUE(sim::ApplyChange(*emulator_, sendtime::BoardUnplugged(0), &error)) << error;
    ASSERT_EQ(sendtime::MonitorRescan(), 1);
    g_VXRaidAPI.SetDeviceBusy(false);
    Finish(page);
    const sim::Scenario after = emulator_->GetScenario();
    for (size_t b = 0; b < after.controllers.size(); ++b)
        for (size_t v = 0; v < after.controllers[b].volumes.size(); ++v)
            EXPECT_EQ(after.controllers[b].volumes[v].rebuildPriority, before.controllers[b].volumes[v].rebuildPriority)
                << "board " << b << " volume " << v;
    ASSERT_FALSE(dialogs_.boxes.empty());
    EXPECT_EQ(dialogs_.boxes.back().text,
              RequestBoardGoneText(first.controllerInfo.serialNumber, first.properties.product));
}

TEST_F(RaidSettingsTest, RefreshAndCancelPutTheControlsBack)
{
    SetModelVolume(0, volume_, 600, 3);
    RaidMiscSettingPage page(&background_, 0, volume_, nullptr);
    page.standbySpinBox()->setValue(1);
    page.prioritySlider()->setValue(5);
    // The same key leaves the edited controls alone.
    page.slotUpdateSelectedInfo(Key(2, 0, volume_));
    EXPECT_EQ(page.standbySpinBox()->value(), 1);
    page.cancelButton()->click();
    EXPECT_EQ(page.standbySpinBox()->value(), 100);
    EXPECT_EQ(page.prioritySlider()->value(), 3);
    page.standbySpinBox()->setValue(2);
    SetModelVolume(0, volume_, 1200, 4);
    page.slotRefreshGUIData();
    EXPECT_EQ(page.standbySpinBox()->value(), 200);
    EXPECT_EQ(page.prioritySlider()->value(), 4);
}

}  // namespace
