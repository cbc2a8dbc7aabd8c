// The pages stay on the board the user works on: the main window against the in-process emulator,
// Controller 2 chosen in the information page's tree and configured from either page, and a
// rescan that lists the boards anew while a delete question is open.
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QReadLocker>
#include <QSignalSpy>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <functional>
#include <string>

#include "refusal_text.h"
#include "ConfigurationAdvPage.h"
#include "ConfigurationPage.h"
#include "DetailTree.h"
#include "DiskChart.h"
#include "FirmwarePage.h"
#include "ProgressMessage.h"
#include "RaidDiskPage.h"
#include "RequestBasis.h"
#include "page_dialogs_recorder.h"
#include "shell_fixture.h"
#include "sim/state_changes.h"

namespace {

constexpr uint32_t kFirstBoard = 0x00C0FFEE;   // the demo's Controller 1
constexpr uint32_t kSecondBoard = 0x00BADA55;  // the demo's Controller 2: a RAID 1 on disks 1 and 2, disk 3 free
constexpr uint32_t kThirdBoard = 0x00FACADE;   // a board like the second one, added as Controller 3

class BoardFollowing : public ShellTest {
protected:
    enum class Request { BasicCreate, BasicDeleteAll, AdvancedCreate, AdvancedDelete };
    static const char* Name(Request r)
    {
        switch (r) {
        case Request::BasicCreate: return "basic page, RAID 0";
        case Request::BasicDeleteAll: return "basic page, DELETE ALL RAID";
        case Request::AdvancedCreate: return "advanced page, RAID 0 over disks 1 and 2";
        case Request::AdvancedDelete: return "advanced page, delete volume 1";
        }
        return "?";
    }
    static bool Creates(Request r) { return r == Request::BasicCreate || r == Request::AdvancedCreate; }

    void TearDown() override
    {
        window.reset();
        ShellTest::TearDown();
    }

    // The demo world (for a create without Controller 2's RAID 1, so its three disks are free;
    // with a third board like the second one), the main window after its first cycle, and
    // controller `chosen` chosen in the tree as a click does.
    void Open(bool freeDisksOnSecond, bool thirdBoard = false, uint8_t chosen = 1, uint32_t thirdSerial = kThirdBoard)
    {
        sim::Scenario scenario = sim::DefaultDemoScenario();
        if (freeDisksOnSecond) {
            std::string error;
            ASSERT_TRUE(sim::DeleteVolume(scenario, 1, 0, &error)) << error;
            sim::SyncHostDrives(scenario, 1);
        }
        if (thirdBoard) {
            sim::Controller third = scenario.controllers[1];
            third.serial = thirdSerial;
            for (int p = 0; p < 3; ++p)
                third.ports[p].disk.serial = "CV1K7C00000" + std::to_string(p + 1);
            third.volumes[0].tag = "KRC20261203101010C01";
            scenario.controllers.push_back(third);
            sim::SyncHostDrives(scenario, 2);
        }
        StartEmulator(scenario);
        window = std::make_unique<VXRaidMgrDlg>(nullptr);
        ASSERT_TRUE(window->monitor().RunCycle());
        QCoreApplication::processEvents();
        window->progressMessage()->timerThread().setManualTicks(true);
        ASSERT_TRUE(Click(detailtree::MakeKey(detailtree::ITEM_CONTROLLER, chosen, 127, 127, 127, 127)));
        ASSERT_EQ(window->configurationPage()->controllerIndex(), chosen);
        ASSERT_EQ(window->configurationAdvPage()->controllerIndex(), chosen);
    }

    // Selects the tree item with `key` as the user's click does (announced to the other pages).
    bool Click(const QByteArray& key)
    {
        QTreeWidget* tree = window->raidDiskPage()->tree();
        for (QTreeWidgetItemIterator it(tree); *it != nullptr; ++it) {
            if ((*it)->data(0, Qt::UserRole).toByteArray() == key) {
                tree->setCurrentItem(*it);
                QCoreApplication::processEvents();
                return true;
            }
        }
        return false;
    }

    // Starts `r` on the pages' controller; the question is answered Yes.
    void Apply(Request r)
    {
        ConfigurationPage* basic = window->configurationPage();
        ConfigurationAdvPage* adv = window->configurationAdvPage();
        boxes.answers = {QMessageBox::Yes};
        switch (r) {
        case Request::BasicCreate:
            ASSERT_TRUE(basic->levelRadio(0)->isEnabled());
            basic->levelRadio(0)->setChecked(true);
            basic->slotConfigureRaid();
            break;
        case Request::BasicDeleteAll:
            ASSERT_TRUE(basic->levelRadio(ConfigurationPage::kDeleteAll)->isEnabled());
            basic->levelRadio(ConfigurationPage::kDeleteAll)->setChecked(true);
            basic->slotConfigureRaid();
            break;
        case Request::AdvancedCreate:
            adv->createRadio()->setChecked(true);
            ASSERT_TRUE(adv->levelRadio(0)->isEnabled());
            adv->levelRadio(0)->setChecked(true);
            adv->diskCheckBox(0)->setChecked(true);
            adv->diskCheckBox(1)->setChecked(true);
            ASSERT_TRUE(adv->apply()->isEnabled());
            adv->slotConfigureRaid();
            break;
        case Request::AdvancedDelete:
            adv->deleteRadio()->setChecked(true);
            ASSERT_TRUE(adv->deleteCheckBox(0)->isEnabled());
            adv->deleteCheckBox(0)->setChecked(true);
            adv->slotConfigureRaid();
            break;
        }
        ConfigureRaidThread& worker =
            r == Request::BasicCreate || r == Request::BasicDeleteAll ? basic->worker() : adv->worker();
        ASSERT_TRUE(worker.wait(60000));
        QCoreApplication::processEvents();
    }

    // Monitor cycles until the window's verdict, then the dialog's clock until it closes.
    void UntilVerdict(QSignalSpy& verdict)
    {
        for (int n = 0; n < 12 && verdict.isEmpty(); ++n) {
            ASSERT_TRUE(window->monitor().RunCycle());
            QCoreApplication::processEvents();
        }
        ASSERT_EQ(verdict.count(), 1);
        EXPECT_TRUE(verdict.at(0).at(0).toBool());
        ProgressMessage* dialog = window->progressMessage();
        for (int i = 0; i < 200 && dialog->isVisible(); ++i)
            dialog->timerThread().tick();
        QCoreApplication::processEvents();
    }

    // Every page shows the board with `serial`, at the place the model lists it now.
    void ExpectPagesOn(uint32_t serial)
    {
        int place = -1;
        {
            QReadLocker lock(&snapshotLock);
            for (int c = 0; c < g_VXRaidAPI.nControllerCount && c < kMaxControllers; ++c)
                if (g_VXRaidAPI.controllerBlocks[c].controllerInfo.serialNumber == serial)
                    place = c;
        }
        ASSERT_GE(place, 0) << "the board is listed";
        const QString caption = QStringLiteral("Controller %1").arg(place + 1);
        const QByteArray key = window->raidDiskPage()->selectedItemKey();
        ASSERT_EQ(key.size(), 6);
        EXPECT_EQ(key.at(1), place) << "information page";
        EXPECT_EQ(window->raidDiskPage()->tree()->selectedItems().size(), 1);
        EXPECT_EQ(window->configurationPage()->controllerIndex(), place) << "basic page";
        EXPECT_EQ(window->configurationPage()->controllerCaption()->text(), caption);
        ConfigurationAdvPage* adv = window->configurationAdvPage();
        EXPECT_EQ(adv->controllerIndex(), place) << "advanced page";
        EXPECT_EQ(adv->controllerText()->text(), caption);
        EXPECT_EQ(g_VXRaidAPI.nSelectedController, place) << "the model's selection";
        // Nothing is left ticked for a delete, on whatever board.
        for (int v = 0; v < 5; ++v)
            EXPECT_FALSE(adv->deleteCheckBox(v)->isChecked()) << v;
        EXPECT_EQ(adv->tickedVolumeCount(), 0);
    }

    // The board the user had chosen went: nothing is chosen, every page says so, and neither
    // configuration page nor the firmware page sends anything, through monitor cycles too; then
    // the user chooses Controller 1 in the tree.
    void ExpectBoardGone()
    {
        ConfigurationPage* basic = window->configurationPage();
        ConfigurationAdvPage* adv = window->configurationAdvPage();
        FirmwarePage* firmware = window->firmwarePage();
        const std::vector<std::string> before[2] = {VolumesOf(0), VolumesOf(1)};
        for (int cycle = 0; cycle < 2; ++cycle) {
            SCOPED_TRACE(cycle);
            EXPECT_EQ(static_cast<uint8_t>(window->raidDiskPage()->selectedItemKey().at(1)), kNoBoard);
            EXPECT_TRUE(window->raidDiskPage()->tree()->selectedItems().isEmpty());
            EXPECT_EQ(basic->controllerCaption()->text(), BoardGoneCaption());
            EXPECT_EQ(adv->controllerText()->text(), BoardGoneCaption());
            EXPECT_EQ(firmware->captionLabel()->text(), BoardGoneCaption());
            // The firmware page shows no other board's product, version or flash number, and
            // offers no Update.
            EXPECT_EQ(firmware->firmwareTable()->rowCount(), 0);
            EXPECT_FALSE(firmware->updateButton()->isEnabled());
            for (const QLabel* caption : {basic->controllerCaption(), adv->controllerText(), firmware->captionLabel()})
                EXPECT_LE(caption->sizeHint().width(), caption->width()) << caption->text().toStdString();
            ExpectNoBoardShown();
            boxes.boxes.clear();
            boxes.answers = {QMessageBox::Yes};
            basic->levelRadio(ConfigurationPage::kDeleteAll)->setChecked(true);
            basic->slotConfigureRaid();
            adv->deleteRadio()->setChecked(true);
            adv->deleteCheckBox(0)->setChecked(true);
            adv->slotConfigureRaid();
            firmware->slotUpdate();
            ASSERT_EQ(boxes.boxes.size(), 3u);
            for (const auto& box : boxes.boxes)
                EXPECT_EQ(box.text, BoardGoneText());
            EXPECT_FALSE(basic->worker().isRunning());
            EXPECT_FALSE(adv->worker().isRunning());
            ASSERT_TRUE(window->monitor().RunCycle());
            QCoreApplication::processEvents();
        }
        EXPECT_EQ(VolumesOf(0), before[0]);
        EXPECT_EQ(VolumesOf(1), before[1]);
        ASSERT_TRUE(Click(detailtree::MakeKey(detailtree::ITEM_CONTROLLER, 0, 127, 127, 127, 127)));
        EXPECT_NE(basic->controllerCaption()->text(), BoardGoneCaption());
        EXPECT_NE(firmware->captionLabel()->text(), BoardGoneCaption());
        boxes.boxes.clear();
    }

    // Neither configuration page shows or offers any board's disks or volumes (nor says "none").
    void ExpectNoBoardShown() const
    {
        ConfigurationPage* basic = window->configurationPage();
        ConfigurationAdvPage* adv = window->configurationAdvPage();
        EXPECT_EQ(basic->table()->rowCount(), 0) << "basic page";
        EXPECT_EQ(adv->table()->rowCount(), 0) << "advanced page";
        for (int i = 0; basic->diskChart(i) != nullptr; ++i)
            EXPECT_TRUE(basic->diskChart(i)->isHidden()) << "basic page, chart " << i;
        for (int i = 0; adv->diskChart(i) != nullptr; ++i)
            EXPECT_TRUE(adv->diskChart(i)->isHidden()) << "advanced page, chart " << i;
        for (int i = 0; basic->levelRadio(i) != nullptr; ++i)
            EXPECT_FALSE(basic->levelRadio(i)->isEnabled()) << "basic page, level " << i;
        for (int i = 0; adv->levelRadio(i) != nullptr; ++i)
            EXPECT_FALSE(adv->levelRadio(i)->isEnabled()) << "advanced page, level " << i;
        for (int i = 0; adv->deleteCheckBox(i) != nullptr; ++i)
            EXPECT_TRUE(adv->deleteCheckBox(i)->isHidden()) << "advanced page, volume " << i;
        for (int i = 0; adv->diskCheckBox(i) != nullptr; ++i)
            EXPECT_TRUE(adv->diskCheckBox(i)->isHidden()) << "advanced page, disk " << i;
        EXPECT_TRUE(adv->noRaid()->isHidden());
        EXPECT_FALSE(basic->applyPushButton()->isEnabled());
        EXPECT_FALSE(adv->apply()->isEnabled());
    }

    // The volumes of the emulator's board `c`, one text each.
    std::vector<std::string> VolumesOf(int c) const
    {
        std::vector<std::string> out;
        const sim::Scenario s = emulator_->GetScenario();
        for (const sim::Volume& v : s.controllers.at(static_cast<size_t>(c)).volumes)
            if (v.inUse != 0)
                out.push_back(v.name + " " + v.tag + " level " + std::to_string(v.level));
        return out;
    }

    PageDialogsRecorder boxes;
    std::unique_ptr<VXRaidMgrDlg> window;
};

// Controller 2 configured in each way: when the result shows, every page is still on Controller 2
// (its controller item where the selected volume went), the first board untouched; the delete
// questions name the controller and the volumes they delete.
TEST_F(BoardFollowing, EveryConfigurationOfTheSecondControllerLeavesThePagesOnIt)
{
    for (const Request r : {Request::BasicCreate, Request::BasicDeleteAll, Request::AdvancedCreate,
                            Request::AdvancedDelete}) {
        SCOPED_TRACE(Name(r));
        ASSERT_NO_FATAL_FAILURE(Open(Creates(r)));
        // A delete is made with the volume itself chosen in the tree.
        if (!Creates(r)) {
            ASSERT_TRUE(Click(detailtree::MakeKey(detailtree::ITEM_RAID, 1, 0, 127, 127, 127)));
            ASSERT_EQ(g_VXRaidAPI.nSelectedRaidPort, 0);
        }
        const std::vector<std::string> firstBefore = VolumesOf(0);
        QSignalSpy verdict(window.get(), &VXRaidMgrDlg::closeProgressMessage);
        boxes.boxes.clear();
        ASSERT_NO_FATAL_FAILURE(Apply(r));
        ASSERT_FALSE(boxes.boxes.empty());
        if (!Creates(r)) {
            EXPECT_TRUE(boxes.boxes.front().text.contains(
                QStringLiteral("\n\nTo be deleted on Controller 2: \"Volume 1\"\nOn controller 2 (serial ")))
                << boxes.boxes.front().text.toStdString();
        }
        ASSERT_NO_FATAL_FAILURE(UntilVerdict(verdict));
        EXPECT_EQ(VolumesOf(1).size(), Creates(r) ? 1u : 0u);
        EXPECT_EQ(VolumesOf(0), firstBefore);
        ExpectPagesOn(kSecondBoard);
        if (!Creates(r)) {
            EXPECT_EQ(window->raidDiskPage()->selectedItemKey(),
                      detailtree::MakeKey(detailtree::ITEM_CONTROLLER, 1, 127, 127, 127, 127))
                << "the volume went: its controller";
        }
        // A few quiet cycles later, still there.
        for (int i = 0; i < 2; ++i) {
            ASSERT_TRUE(window->monitor().RunCycle());
            QCoreApplication::processEvents();
        }
        ExpectPagesOn(kSecondBoard);
        for (const auto& box : boxes.boxes)
            EXPECT_NE(box.icon, QMessageBox::Critical) << box.text.toStdString();
        window.reset();
        ShellTest::TearDown();
        ShellTest::SetUp();
    }
}

// A rescan while a delete question for Controller 3 is open. When the first board goes, the pages
// follow Controller 3 to its new place (not to the board that is first now); when Controller 3
// itself goes, the answer sends nothing and says so, nothing is chosen and every page says the
// board is gone and sends nothing, until the user chooses a board in the tree. Either way nothing
// reaches a board the question was not about.
TEST_F(BoardFollowing, ARescanDuringADeleteQuestionLeavesItsAnswerOnItsBoard)
{
    const struct {
        const char* name;
        int unplugged;  // the emulator's board whose drives go
        uint32_t pagesOn;
        bool mustRefuse;
    } cases[] = {
        {"the first board unplugged", 0, kThirdBoard, false},
        {"the question's board unplugged", 2, kFirstBoard, true},
    };
    for (const Request r : {Request::BasicDeleteAll, Request::AdvancedDelete}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(Name(r)) + ", " + c.name);
            ASSERT_NO_FATAL_FAILURE(Open(false, true, 2));
            const std::vector<std::string> before[3] = {VolumesOf(0), VolumesOf(1), VolumesOf(2)};
            ASSERT_EQ(before[2].size(), 1u);
            boxes.boxes.clear();
            const int unplugged = c.unplugged;
            std::string question;
            boxes.whileAsking = [&, unplugged](const PageDialogsRecorder::Box& box) {
                question = box.text.toStdString();
                // The board's drives leave the machine; the later drives move one number down each.
                std::string error;
                ASSERT_TRUE(sim::ApplyChange(*emulator_, [unplugged](sim::Scenario& s, std::string*) {
                    std::vector<sim::HostDrive> kept;
                    for (const sim::HostDrive& d : s.drives)
                        if (d.controller != unplugged || d.kind == sim::HostDriveKind::PlainDisk)
                            kept.push_back(d);
                    kept.resize(s.drives.size());
                    std::copy(kept.begin(), kept.end(), s.drives.begin());
                    return true;
                }, &error)) << error;
                // The monitor's cycle finds the boards anew while the question is open.
                ASSERT_TRUE(window->monitor().RunCycle());
                QCoreApplication::processEvents();
            };
            QSignalSpy verdict(window.get(), &VXRaidMgrDlg::closeProgressMessage);
            ASSERT_NO_FATAL_FAILURE(Apply(r));
            boxes.whileAsking = nullptr;
            EXPECT_NE(question.find("\n\nTo be deleted on Controller 3: \"Volume 1\"\nOn controller 3 (serial "),
                      std::string::npos)
                << question;
            bool refused = false;
            for (const auto& box : boxes.boxes)
                refused = refused || TellsRequestRefused(box.text);
            if (c.mustRefuse) {
                EXPECT_TRUE(refused) << "the user is told nothing was sent";
            }
            if (refused) {
                EXPECT_FALSE(window->progressMessage()->isVisible());
                EXPECT_EQ(window->pendingConfig().state, 0);
                EXPECT_EQ(VolumesOf(2), before[2]);
            } else {
                ASSERT_NO_FATAL_FAILURE(UntilVerdict(verdict));
                EXPECT_TRUE(VolumesOf(2).empty());
            }
            EXPECT_EQ(VolumesOf(0), before[0]) << "no other board is reached";
            EXPECT_EQ(VolumesOf(1), before[1]) << "no other board is reached";
            EXPECT_FALSE(g_VXRaidAPI.IsConfiguring());
            if (c.mustRefuse) {
                ASSERT_NO_FATAL_FAILURE(ExpectBoardGone());
            }
            ExpectPagesOn(c.pagesOn);
            window.reset();
            ShellTest::TearDown();
            ShellTest::SetUp();
        }
    }
}

// While a delete question for Controller 2 is open, its free disk, the drive the board was found
// through last, is pulled, and no cycle comes before the send: the board is still reached through
// its volume's drive, and the request goes to it there (and to no other board).
TEST_F(BoardFollowing, ARequestReachesItsBoardThroughAnotherOfItsDrives)
{
    for (const Request r : {Request::BasicDeleteAll, Request::AdvancedDelete}) {
        SCOPED_TRACE(Name(r));
        ASSERT_NO_FATAL_FAILURE(Open(false));
        const std::vector<std::string> first = VolumesOf(0);
        ASSERT_EQ(VolumesOf(1).size(), 1u);
        boxes.boxes.clear();
        boxes.whileAsking = [&](const PageDialogsRecorder::Box&) {
            std::string error;
            ASSERT_TRUE(sim::ApplyChange(*emulator_, [](sim::Scenario& s, std::string* e) {
                return sim::PullDisk(s, 1, 2, e);
            }, &error)) << error;
        };
        QSignalSpy verdict(window.get(), &VXRaidMgrDlg::closeProgressMessage);
        ASSERT_NO_FATAL_FAILURE(Apply(r));
        boxes.whileAsking = nullptr;
        for (const auto& box : boxes.boxes)
            EXPECT_FALSE(TellsRequestRefused(box.text)) << box.text.toStdString();
        ASSERT_NO_FATAL_FAILURE(UntilVerdict(verdict));
        EXPECT_TRUE(VolumesOf(1).empty());
        EXPECT_EQ(VolumesOf(0), first) << "no other board is reached";
        ExpectPagesOn(kSecondBoard);
        window.reset();
        ShellTest::TearDown();
        ShellTest::SetUp();
    }
}

// Controller 3 reports no serial number and is chosen on its volume. Through rescans in which
// another board's disk or its own free disk goes and comes back, and the first board leaves so
// that it is Controller 2, the selection and every page stay on it, it is never told as
// unplugged or plugged in, and a DELETE ALL from the basic page reaches it and no other board.
TEST_F(BoardFollowing, ABoardWithoutASerialNumberKeepsTheSelectionThroughRescans)
{
    using sim::Scenario;
    const struct {
        const char* name;
        std::function<bool(Scenario&, std::string*)> change;
        int unplugged;  // the controller events this change brings: boards unplugged, plugged in
        int plugged;
    } steps[] = {
        {"the second board's free disk pulled", [](Scenario& s, std::string* e) { return sim::PullDisk(s, 1, 2, e); },
         0, 0},
        {"and inserted again", [](Scenario& s, std::string* e) { return sim::InsertDisk(s, 1, 2, nullptr, e); }, 0,
         0},
        {"its own free disk pulled", [](Scenario& s, std::string* e) { return sim::PullDisk(s, 2, 2, e); }, 0, 0},
        {"and inserted again", [](Scenario& s, std::string* e) { return sim::InsertDisk(s, 2, 2, nullptr, e); }, 0,
         0},
        {"the first board leaves",
         [](Scenario& s, std::string*) {
             for (sim::HostDrive& d : s.drives)
                 if (d.controller == 0 && d.kind != sim::HostDriveKind::PlainDisk)
                     d = sim::HostDrive();
             return true;
         },
         1, 0},
    };
    ASSERT_NO_FATAL_FAILURE(Open(false, true, 2, 0));
    ASSERT_TRUE(Click(detailtree::MakeKey(detailtree::ITEM_RAID, 2, 0, 127, 127, 127)));
    ASSERT_EQ(g_VXRaidAPI.nSelectedRaidPort, 0);
    ExpectPagesOn(0);
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        const int unpluggedBefore = LoggedWithCode(kEventControllerUnplugged);
        const int pluggedBefore = LoggedWithCode(kEventControllerPlugged);
        std::string error;
        ASSERT_TRUE(sim::ApplyChange(*emulator_, step.change, &error)) << error;
        for (int cycle = 0; cycle < 3; ++cycle) {
            ASSERT_TRUE(window->monitor().RunCycle());
            QCoreApplication::processEvents();
        }
        ExpectPagesOn(0);
        EXPECT_EQ(g_VXRaidAPI.nSelectedRaidPort, 0) << "still on its volume";
        EXPECT_EQ(LoggedWithCode(kEventControllerUnplugged) - unpluggedBefore, step.unplugged);
        EXPECT_EQ(LoggedWithCode(kEventControllerPlugged) - pluggedBefore, step.plugged);
        const QString caption = window->configurationPage()->controllerCaption()->text();
        EXPECT_TRUE(window->firmwarePage()->captionLabel()->text().startsWith(caption + QStringLiteral(":")))
            << window->firmwarePage()->captionLabel()->text().toStdString();
    }
    const std::vector<std::string> before[2] = {VolumesOf(0), VolumesOf(1)};
    ASSERT_EQ(VolumesOf(2).size(), 1u);
    QSignalSpy verdict(window.get(), &VXRaidMgrDlg::closeProgressMessage);
    boxes.boxes.clear();
    ASSERT_NO_FATAL_FAILURE(Apply(Request::BasicDeleteAll));
    ASSERT_FALSE(boxes.boxes.empty());
    EXPECT_NE(boxes.boxes.front().text.indexOf(QStringLiteral("To be deleted on Controller 2: \"Volume 1\"")), -1)
        << boxes.boxes.front().text.toStdString();
    ASSERT_NO_FATAL_FAILURE(UntilVerdict(verdict));
    EXPECT_TRUE(VolumesOf(2).empty());
    EXPECT_EQ(VolumesOf(0), before[0]) << "no other board is reached";
    EXPECT_EQ(VolumesOf(1), before[1]) << "no other board is reached";
    ExpectPagesOn(0);
}

}  // namespace
