// The basic configuration page end to end in the main window against the in-process emulator:
// RAID 5 over the three free disks of the second demo controller, the verdict and the new volume
// on the page, then "DELETE ALL RAID"; and a request that cannot reach its controller.
#include <QGroupBox>

#include <algorithm>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTableWidget>

#include <QCheckBox>
#include <QFile>
#include <QReadLocker>
#include <QWriteLocker>

#include <condition_variable>
#include <mutex>

#include "refusal_text.h"
#include "ConfigurationAdvPage.h"
#include "ConfigurationPage.h"
#include "ManagerPresence.h"
#include "RequestBasis.h"
#include "ProgressMessage.h"
#include "page_dialogs_recorder.h"
#include "shell_fixture.h"
#include "sim/state_changes.h"
#include "tests/support/send_time_changes.h"
#include "tests/support/model_board_check.h"
#include "transport/board_change.h"

namespace {

class ConfigEmulator : public ShellTest {
protected:
    // The demo scenario with the first controller's RAID 5 deleted and two of its disks pulled:
    // three free disks on a controller that offers RAID 5.
    static sim::Scenario ThreeFreeDisks()
    {
        sim::Scenario scenario = sim::DefaultDemoScenario();
        std::string error;
        EXPECT_TRUE(sim::DeleteVolume(scenario, 0, 0, &error)) << error;
        for (int p : {3, 4}) {
            scenario.controllers[0].ports[p].present = false;
            scenario.controllers[0].ports[p].spareOf = -1;
        }
        sim::SyncHostDrives(scenario, 0);
        return scenario;
    }
    void StartWithThreeFreeDisks() { StartEmulator(ThreeFreeDisks()); }
    void TearDown() override
    {
        windowHolder.reset();
        ShellTest::TearDown();
    }
    // The main window on that emulator (or on the demo world) after its first monitor cycle, its
    // dialog's clock manual.
    void OpenWindow(bool threeFreeDisks = true)
    {
        if (threeFreeDisks) {
            ASSERT_NO_FATAL_FAILURE(StartWithThreeFreeDisks());
        } else {
            StartEmulator();
        }
        OpenWindowOnTheEmulator();
    }
    // The main window on the emulator started, after its first monitor cycle.
    void OpenWindowOnTheEmulator()
    {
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

// The volumes of every controller of the emulator's world, one line each.
std::vector<std::string> VolumesOf(const sim::Scenario& s)
{
    std::vector<std::string> lines;
    for (size_t c = 0; c < s.controllers.size(); ++c)
        for (size_t v = 0; v < s.controllers[c].volumes.size(); ++v) {
            const sim::Volume& volume = s.controllers[c].volumes[v];
            if (volume.inUse == 0)
                continue;
            std::string line = std::to_string(c) + "/" + std::to_string(v) + " " + volume.name + " " + volume.tag +
                               " level " + std::to_string(volume.level) + " on";
            for (const sim::VolumeMember& m : volume.members)
                line += " " + std::to_string(m.port);
            lines.push_back(line);
        }
    return lines;
}

std::vector<std::string> VolumesOn(const std::vector<std::string>& all, size_t controller)
{
    std::vector<std::string> lines;
    for (const std::string& line : all)
        if (line.rfind(std::to_string(controller) + "/", 0) == 0)
            lines.push_back(line);
    return lines;
}

// Every request type of both configuration pages on controller 1 of the emulator; the world
// changes after the monitor's last cycle, while the question is open, with no cycle before the
// send. What the request is made of is checked against the controller itself when it is sent.
class SendTimeCheck : public ConfigEmulator {
protected:
    enum class Request { BasicCreate, BasicDeleteAll, AdvancedCreate, AdvancedDelete };
    static constexpr Request kRequests[] = {Request::BasicCreate, Request::BasicDeleteAll, Request::AdvancedCreate,
                                            Request::AdvancedDelete};
    static const char* Name(Request r)
    {
        switch (r) {
        case Request::BasicCreate: return "basic page, RAID 0 over the free disks";
        case Request::BasicDeleteAll: return "basic page, DELETE ALL RAID";
        case Request::AdvancedCreate: return "advanced page, RAID 5 over disks 1 to 3";
        case Request::AdvancedDelete: return "advanced page, delete volume 1";
        }
        return "?";
    }
    static bool Creates(Request r) { return r == Request::BasicCreate || r == Request::AdvancedCreate; }

    // Opens the window on a world for `r` (three free disks for a create, the demo's RAID 5 for a
    // delete), makes `change` while the question is open and answers Yes. Returns the volumes of
    // the world as the change left them; `refused` tells whether the page said nothing was sent.
    std::vector<std::string> Send(Request r, const sendtime::WorldChange& change, bool* refused)
    {
        OpenWindow(Creates(r));
        if (HasFatalFailure())
            return {};
        return SendOnOpenWindow(r, change, refused);
    }
    // The same on the window OpenWindow(Creates(r)) opened.
    std::vector<std::string> SendOnOpenWindow(Request r, const sendtime::WorldChange& change, bool* refused)
    {
        std::vector<std::string> afterChange;
        boxes.boxes.clear();
        boxes.answers = {QMessageBox::Yes};
        boxes.whileAsking = [&](const PageDialogsRecorder::Box&) {
            std::string error;
            ASSERT_TRUE(sim::ApplyChange(*emulator_, change.apply, &error)) << error;
            if (change.rescan)
                (void)sendtime::MonitorRescan();
            if (alsoWhileAsking)
                alsoWhileAsking();
            afterChange = VolumesOf(emulator_->GetScenario());
        };
        ConfigurationAdvPage* adv = windowHolder->configurationAdvPage();
        ConfigureRaidThread& worker = r == Request::BasicCreate || r == Request::BasicDeleteAll ? page->worker()
                                                                                                : adv->worker();
        switch (r) {
        case Request::BasicCreate:
            EXPECT_TRUE(page->levelRadio(0)->isEnabled());
            page->levelRadio(0)->setChecked(true);
            page->slotConfigureRaid();
            break;
        case Request::BasicDeleteAll:
            EXPECT_TRUE(page->levelRadio(ConfigurationPage::kDeleteAll)->isEnabled());
            page->levelRadio(ConfigurationPage::kDeleteAll)->setChecked(true);
            page->slotConfigureRaid();
            break;
        case Request::AdvancedCreate:
            adv->createRadio()->setChecked(true);
            EXPECT_TRUE(adv->levelRadio(5)->isEnabled());
            adv->levelRadio(5)->setChecked(true);
            for (int port = 0; port < 3; ++port)
                adv->diskCheckBox(port)->setChecked(true);
            adv->slotConfigureRaid();
            break;
        case Request::AdvancedDelete:
            adv->deleteRadio()->setChecked(true);
            EXPECT_TRUE(adv->deleteCheckBox(0)->isEnabled());
            adv->deleteCheckBox(0)->setChecked(true);
            adv->slotConfigureRaid();
            break;
        }
        boxes.whileAsking = nullptr;
        EXPECT_TRUE(worker.wait(60000));
        QCoreApplication::processEvents();
        *refused = false;
        for (const auto& box : boxes.boxes)
            *refused = *refused || TellsRequestRefused(box.text);
        return afterChange;
    }
    // SendOnOpenWindow with the world left as it is (but for alsoWhileAsking): whether the page
    // sent the request, refusing nothing.
    bool SentOnOpenWindow(Request r)
    {
        bool refused = false;
        (void)SendOnOpenWindow(r, sendtime::WorldChange{"none", [](sim::Scenario&, std::string*) { return true; }},
                               &refused);
        return !HasFatalFailure() && !refused;
    }
    void CloseWindow()
    {
        alsoWhileAsking = nullptr;
        windowHolder.reset();
        ShellTest::TearDown();
        ShellTest::SetUp();
    }
    // Run inside the question after the change.
    std::function<void()> alsoWhileAsking;
};

// The request's board (controller 0 of the world) lost by one scan and found again by the next,
// after the other board; then the monitor's rescan shows the window the new order: the other
// board at place 0, the request's board at place 1.
void RenumberedAsTheWindowSeesIt(sim::Emulator& emulator, VXRaidMgrDlg& window)
{
    const auto drives = emulator.GetScenario().drives;
    std::string error;
    ASSERT_TRUE(sim::ApplyChange(emulator, sendtime::BoardUnplugged(0), &error)) << error;
    ASSERT_EQ(sendtime::MonitorRescan(), 1);
    ASSERT_TRUE(sim::ApplyChange(emulator, [&drives](sim::Scenario& s, std::string*) {
        s.drives = drives;
        return true;
    }, &error)) << error;
    ASSERT_EQ(sendtime::MonitorRescan(), 2);
    (void)g_VXRaidAPI.SetForceRescan(1);
    ASSERT_TRUE(window.monitor().RunCycle());
    QCoreApplication::processEvents();
}

// Another board takes place 0 while the question is open: the request goes to its board at place
// 1, and the progress window waits for that board's events and names that board in its boxes.
TEST_F(SendTimeCheck, AfterARenumberingDuringTheQuestionTheProgressWindowFollowsTheBoardTheRequestWentTo)
{
    for (const Request r : kRequests) {
        for (const bool sent : {true, false}) {
            SCOPED_TRACE(std::string(Name(r)) + (sent ? ", sent" : ", a controller that changes nothing"));
            OpenWindow(Creates(r));
            ASSERT_FALSE(HasFatalFailure());
            VXRaidMgrDlg& window = *windowHolder;
            const bool basic = r == Request::BasicCreate || r == Request::BasicDeleteAll;
            ConfigureRaidThread& worker = basic ? page->worker() : window.configurationAdvPage()->worker();
            if (!sent)
                worker.setConfigureFunction(
                    [](int, int, const RAID_VOLUME*, int, const RAID_VOLUME*, int) { return true; });
            alsoWhileAsking = [&] { RenumberedAsTheWindowSeesIt(*emulator_, window); };
            QSignalSpy verdict(&window, &VXRaidMgrDlg::closeProgressMessage);
            ASSERT_TRUE(SentOnOpenWindow(r));
            const sim::Scenario world = emulator_->GetScenario();
            const CONTROLLER_BLOCK board = window.snapshotBlock(1);
            ASSERT_EQ(uint32_t{board.controllerInfo.serialNumber}, world.controllers[0].serial);
            if (sent) {
                EXPECT_EQ(VolumesOn(VolumesOf(world), 0).size(), Creates(r) ? 1u : 0u);
                CyclesUntilVerdict(window, verdict, 12);
                ASSERT_EQ(verdict.count(), 1);
                EXPECT_TRUE(verdict.at(0).at(0).toBool());
            } else {
                for (int i = 0; i < ProgressMessageTimerThread::kGiveUpTicks && dialog->isVisible(); ++i)
                    dialog->timerThread().tick();
                QCoreApplication::processEvents();
                ASSERT_FALSE(boxes.boxes.empty());
                EXPECT_EQ(boxes.boxes.back().buttons, QMessageBox::Yes | QMessageBox::No);
                const QString named = BoardName(1, board.controllerInfo.serialNumber, board.properties.product);
                EXPECT_TRUE(boxes.boxes.back().text.contains(named.toHtmlEscaped()))
                    << boxes.boxes.back().text.toStdString();
            }
            CloseWindow();
        }
    }
}

// A configuration that changes what tells its own board, from either page: a create on a board
// that reports serial number 0 and disks without serial numbers (told by its place only), and the
// delete of the only volume of such a board (told by that volume). The rescan that follows finds
// the board as it now is: it keeps its place, its events give the verdict, no board is told
// unplugged or plugged in, and the selection and the pages stay on it.
TEST_F(SendTimeCheck, AConfigurationThatChangesWhatTellsItsBoardKeepsItsBoardAndItsVerdict)
{
    for (const Request r : kRequests) {
        SCOPED_TRACE(Name(r));
        sim::Scenario scenario = Creates(r) ? ThreeFreeDisks() : sim::DefaultDemoScenario();
        scenario.controllers[0].serial = 0;
        for (auto& port : scenario.controllers[0].ports)
            port.disk.serial.clear();
        sim::SyncHostDrives(scenario, 0);
        StartEmulator(scenario);
        ASSERT_NO_FATAL_FAILURE(OpenWindowOnTheEmulator());
        VXRaidMgrDlg& window = *windowHolder;
        BoardIdentity shown[kMaxControllers];
        ASSERT_EQ(IdentitiesOfBlocks(&window.snapshotBlock(0), 1, shown), 1);
        ASSERT_EQ(ToldByPlaceOnly(shown[0]), Creates(r));

        QSignalSpy verdict(&window, &VXRaidMgrDlg::closeProgressMessage);
        ASSERT_TRUE(SentOnOpenWindow(r));
        EXPECT_EQ(VolumesOn(VolumesOf(emulator_->GetScenario()), 0).size(), Creates(r) ? 1u : 0u);
        CyclesUntilVerdict(window, verdict, 12);
        ASSERT_EQ(verdict.count(), 1);
        EXPECT_TRUE(verdict.at(0).at(0).toBool());
        TickUntilClosed();
        EXPECT_FALSE(dialog->isVisible());
        for (const auto& box : boxes.boxes)
            EXPECT_NE(box.icon, QMessageBox::Critical) << box.text.toStdString();
        EXPECT_EQ(LoggedWithCode(kEventControllerUnplugged), 0);
        EXPECT_EQ(LoggedWithCode(kEventControllerPlugged), 0);
        EXPECT_GE(LoggedWithCode(Creates(r) ? kEventVolumeCreated : kEventDiskLeftVolume), 1);
        // The selection and the pages stay on the board, which shows what the configuration made.
        EXPECT_EQ(g_VXRaidAPI.nSelectedController, 0);
        EXPECT_EQ(page->controllerIndex(), 0);
        EXPECT_EQ(window.configurationAdvPage()->controllerIndex(), 0);
        if (Creates(r))
            EXPECT_EQ(Cell(0, 2), r == Request::BasicCreate ? QStringLiteral("RAID 0") : QStringLiteral("RAID 5"));
        else
            EXPECT_EQ(Cell(0, 1), QStringLiteral("No RAID!"));
        ForgetBoardChange();
        CloseWindow();
    }
}

TEST_F(SendTimeCheck, AChangeToTheRequestsBoardSinceTheLastCycleSendsNothing)
{
    for (const Request r : kRequests) {
        for (const sendtime::WorldChange& change : sendtime::RefusingChanges(0, 0)) {
            SCOPED_TRACE(std::string(Name(r)) + ", " + change.name);
            bool refused = false;
            const std::vector<std::string> before = Send(r, change, &refused);
            ASSERT_FALSE(HasFatalFailure());
            EXPECT_TRUE(refused) << "the user is told that nothing was sent";
            if (change.boardGone) {
                // The refusal names the board the request was made for, no longer listed.
                const sim::Controller board = emulator_->GetScenario().controllers[0];
                const QString gone = RequestBoardGoneText(board.serial ^ 0x00A0A0A0u, board.product.c_str());
                EXPECT_TRUE(std::any_of(boxes.boxes.begin(), boxes.boxes.end(),
                                        [&](const auto& box) { return box.text == gone; }))
                    << gone.toStdString();
            }
            EXPECT_EQ(VolumesOf(emulator_->GetScenario()), before) << "nothing reached a controller";
            for (const auto& box : boxes.boxes)
                EXPECT_NE(box.icon, QMessageBox::Critical) << box.text.toStdString();
            EXPECT_FALSE(dialog->isVisible());
            EXPECT_FALSE(g_VXRaidAPI.IsConfiguring());
            EXPECT_EQ(windowHolder->pendingConfig().state, 0);
            CloseWindow();
        }
    }
}

TEST_F(SendTimeCheck, ChangesElsewhereLeaveTheRequestGoingUnchangedToItsBoard)
{
    for (const Request r : kRequests) {
        for (const sendtime::WorldChange& change : sendtime::HarmlessChanges(0, 1)) {
            SCOPED_TRACE(std::string(Name(r)) + ", " + change.name);
            bool refused = false;
            const std::vector<std::string> before = Send(r, change, &refused);
            ASSERT_FALSE(HasFatalFailure());
            EXPECT_FALSE(refused);
            const std::vector<std::string> after = VolumesOf(emulator_->GetScenario());
            EXPECT_EQ(VolumesOn(after, 1), VolumesOn(before, 1));
            const std::vector<std::string> first = VolumesOn(after, 0);
            if (Creates(r)) {
                ASSERT_EQ(first.size(), 1u);
                EXPECT_EQ(first[0].substr(first[0].size() - 9), " on 0 1 2") << first[0];
                EXPECT_NE(first[0].find(r == Request::BasicCreate ? "level 0" : "level 5"), std::string::npos)
                    << first[0];
            } else {
                EXPECT_TRUE(first.empty());
            }
            CloseWindow();
        }
    }
}

// The drive numbers move right after the worker opens the board's drive (the first drive goes
// away): the record is checked and the list written through that one handle, so every request
// goes unchanged to its board.
TEST_F(SendTimeCheck, ARequestIsCheckedAndWrittenThroughOneHandle)
{
    for (const Request r : kRequests) {
        SCOPED_TRACE(Name(r));
        auto moving = std::make_shared<sendtime::NumbersMoveAfterTheNextOpen>(nullptr);
        // Armed once the question is answered, before the worker opens anything.
        const sendtime::WorldChange arm{"numbers move after the next open", [&moving](sim::Scenario&, std::string*) {
                                            moving->Arm();
                                            return true;
                                        }};
        bool refused = false;
        OpenWindow(Creates(r));
        ASSERT_FALSE(HasFatalFailure());
        moving = std::make_shared<sendtime::NumbersMoveAfterTheNextOpen>(emulator_);
        platform::SetDriveProvider(moving);
        const std::vector<std::string> before = SendOnOpenWindow(r, arm, &refused);
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_TRUE(moving->Moved());
        EXPECT_FALSE(refused);
        const std::vector<std::string> after = VolumesOf(emulator_->GetScenario());
        EXPECT_EQ(VolumesOn(after, 1), VolumesOn(before, 1));
        const std::vector<std::string> first = VolumesOn(after, 0);
        if (Creates(r)) {
            EXPECT_EQ(first.size(), 1u);
        } else {
            EXPECT_TRUE(first.empty());
        }
        CloseWindow();
    }
}

// After a refusal the pages show what the controller holds, and the next request is judged
// against it: a disk the request uses, swapped for a smaller one since the last cycle, shows at
// once (the worker reads the board again into the model); another board behind the drive is in
// the model after the next cycle (the worker has the monitor rescan), without an event announcing
// it.
TEST_F(SendTimeCheck, ARefusalIsFollowedByThePagesShowingTheControllersRecord)
{
    for (const Request r : kRequests) {
        const std::vector<sendtime::WorldChange> changes = sendtime::RefusingChanges(0, 0);
        for (size_t row : {size_t{1}, size_t{3}}) {  // the smaller disk; another board behind the drive
            const sendtime::WorldChange& change = changes.at(row);
            SCOPED_TRACE(std::string(Name(r)) + ", " + change.name);
            bool refused = false;
            (void)Send(r, change, &refused);
            ASSERT_FALSE(HasFatalFailure());
            ASSERT_TRUE(refused);
            const sim::Scenario world = emulator_->GetScenario();
            ConfigurationAdvPage* adv = windowHolder->configurationAdvPage();
            const bool basic = r == Request::BasicCreate || r == Request::BasicDeleteAll;
            auto shown = [&]() { return basic ? page->shownBlock() : adv->shownBlock(0); };
            if (row == 1) {
                EXPECT_EQ(uint32_t{shown().controllerInfo.disks[0].capacity}, 5000u);
                EXPECT_EQ(std::string(shown().controllerInfo.disks[0].serial).rfind("SWAPPED0", 0), 0u)
                    << shown().controllerInfo.disks[0].serial;
            } else {
                const uint32_t before = g_VXRaidAPI.controllerBlocks[0].controllerInfo.serialNumber;
                ASSERT_TRUE(windowHolder->monitor().RunCycle());
                QCoreApplication::processEvents();
                // The board with the new serial number is a new board to the rescan: it comes
                // after the ones seen before.
                std::vector<uint32_t> listed;
                for (int c = 0; c < g_VXRaidAPI.nControllerCount; ++c)
                    listed.push_back(uint32_t{g_VXRaidAPI.controllerBlocks[c].controllerInfo.serialNumber});
                EXPECT_EQ(std::count(listed.begin(), listed.end(), world.controllers[0].serial), 1);
                EXPECT_EQ(std::count(listed.begin(), listed.end(), before), 0);
                const CONTROLLER_BLOCK now = shown();
                EXPECT_EQ(std::memcmp(&now.controllerInfo, &g_VXRaidAPI.controllerBlocks[0].controllerInfo,
                                      sizeof(KRC5X_CONTROLLER_INFO)),
                          0);
            }
            CloseWindow();
        }
    }
}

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
    // The failure names the board the request was for, by its number now.
    CONTROLLER_BLOCK board;
    {
        QReadLocker lock(&snapshotLock);
        board = g_VXRaidAPI.controllerBlocks[0];
    }
    EXPECT_EQ(boxes.boxes.back().text,
              QStringLiteral("<font size=4 color=red>RAID Configuration fail! Please retry it.<br><br>%1</font>")
                  .arg(OnBoardLine(BoardName(0, board.controllerInfo.serialNumber, board.properties.product))
                           .toHtmlEscaped()));
    EXPECT_TRUE(boxes.boxes.back().rich);
    EXPECT_TRUE(page->levelRadio(5)->isEnabled());
}

// RAID 0 confirmed over disks of which the poll in flight finds one replaced by a disk of 5000
// units: the poll stores what it found before it gives the device back, the worker checks the
// request against that once it holds the device, and nothing reaches the controller.
TEST_F(ConfigEmulator, ARequestConfirmedDuringAPollThatFindsASmallerDiskIsNotSent)
{
    ASSERT_NO_FATAL_FAILURE(OpenWindow());
    VXRaidMgrDlg& window = *windowHolder;
    ASSERT_TRUE(page->levelRadio(0)->isEnabled());
    page->levelRadio(0)->setChecked(true);
    ASSERT_EQ(page->plannedVolume().nMemberCount, 3);
    // A field of a packed record: copied out, as gtest takes its arguments by reference.
    const uint32_t memberSize = page->plannedVolume().nMemberSize[0];
    ASSERT_GT(memberSize, 5000u);

    ASSERT_TRUE(g_VXRaidAPI.TrySetDeviceBusy());  // the monitor's poll
    boxes.answers = {QMessageBox::Yes};
    page->slotConfigureRaid();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(page->worker().isRunning());
    std::string error;
    ASSERT_TRUE(sim::ApplyChange(*emulator_, [](sim::Scenario& s, std::string* e) {
        sim::Disk small;
        small.model = "Small disk";
        small.serial = "SMALL0001";
        small.firmware = "1.0";
        small.capacityUnits = 5000;
        return sim::PullDisk(s, 0, 0, e) && sim::InsertDisk(s, 0, 0, &small, e);
    }, &error)) << error;
    // What the poll's rescan stores, before it gives the device back.
    ASSERT_GT(g_VXRaidAPI.RefreshAllControllers(), 0);
    g_VXRaidAPI.SetDeviceBusy(false);
    ASSERT_TRUE(page->worker().wait(30000));
    QCoreApplication::processEvents();

    ASSERT_FALSE(boxes.boxes.empty());
    EXPECT_EQ(boxes.boxes.back().text, ControllersChangedText());
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(g_VXRaidAPI.IsConfiguring());
    EXPECT_EQ(window.pendingConfig().state, 0);
    // The copy outlives the loop (a range taken through a call on a temporary would not).
    const sim::Scenario after = emulator_->GetScenario();
    for (const sim::Volume& v : after.controllers[0].volumes)
        EXPECT_EQ(v.inUse, 0);
}

// Every end of a request leaves both configuration pages usable, refreshed from the model,
// without waiting for an event: the verdict either way, the progress dialog giving up (a
// controller that changed nothing; the reboot question answered No), a request that was not sent
// and one refused after its question. Each end is tried from either page.
TEST_F(ConfigEmulator, EveryEndOfARequestLeavesBothPagesUsable)
{
    enum class End { Success, Failure, TimeOut, NotSent, RefusedAfterQuestion, RefusedOnceTheDeviceWasHeld };
    const struct {
        End end;
        const char* name;
    } ends[] = {{End::NotSent, "not sent"},
                {End::RefusedAfterQuestion, "refused after the question"},
                {End::RefusedOnceTheDeviceWasHeld, "refused by the worker once it held the device"},
                {End::TimeOut, "time-out with the reboot question"},
                {End::Failure, "failure verdict"},
                {End::Success, "success verdict"}};
    for (const bool fromAdvanced : {false, true}) {
        ASSERT_NO_FATAL_FAILURE(OpenWindow());
        VXRaidMgrDlg& window = *windowHolder;
        ConfigurationAdvPage* adv = window.configurationAdvPage();
        QSignalSpy verdict(&window, &VXRaidMgrDlg::closeProgressMessage);
        for (const auto& e : ends) {
            SCOPED_TRACE(std::string(fromAdvanced ? "advanced page, " : "basic page, ") + e.name);
            boxes.boxes.clear();
            boxes.answers = {QMessageBox::Yes};
            verdict.clear();
            ConfigureRaidThread& worker = fromAdvanced ? adv->worker() : page->worker();
            if (e.end == End::NotSent)
                worker.setConfigureFunction([](int, int, const RAID_VOLUME*, int, const RAID_VOLUME*, int) { return false; });
            else if (e.end != End::Success)
                // The command reads no answer: a controller that refuses the list changes nothing.
                worker.setConfigureFunction([](int, int, const RAID_VOLUME*, int, const RAID_VOLUME*, int) { return true; });
            else
                worker.setConfigureFunction(nullptr);
            if (e.end == End::RefusedAfterQuestion) {
                boxes.whileAsking = [](const PageDialogsRecorder::Box&) {
                    QWriteLocker lock(&snapshotLock);
                    g_VXRaidAPI.controllerBlocks[0].controllerInfo.serialNumber ^= 0x5A5A;
                };
            }
            // A poll in flight holds the device while the question is answered, and publishes
            // another board at the place before it gives the device back.
            const bool pollInFlight = e.end == End::RefusedOnceTheDeviceWasHeld;
            if (pollInFlight) {
                ASSERT_TRUE(g_VXRaidAPI.TrySetDeviceBusy());
            }
            if (fromAdvanced) {
                adv->createRadio()->setChecked(true);
                ASSERT_TRUE(adv->levelRadio(5)->isEnabled());
                adv->levelRadio(5)->setChecked(true);
                for (int port = 0; port < 3; ++port)
                    adv->diskCheckBox(port)->setChecked(true);
                ASSERT_TRUE(adv->apply()->isEnabled());
                adv->slotConfigureRaid();
            } else {
                ASSERT_TRUE(page->levelRadio(5)->isEnabled());
                page->levelRadio(5)->setChecked(true);
                page->slotConfigureRaid();
            }
            boxes.whileAsking = nullptr;
            if (pollInFlight) {
                EXPECT_TRUE(dialog->isVisible());
                {
                    QWriteLocker lock(&snapshotLock);
                    g_VXRaidAPI.controllerBlocks[0].controllerInfo.serialNumber ^= 0x5A5A;
                }
                g_VXRaidAPI.SetDeviceBusy(false);
            }
            ASSERT_TRUE(worker.wait(30000));
            QCoreApplication::processEvents();
            switch (e.end) {
            case End::Success:
                CyclesUntilVerdict(window, verdict, 12);
                ASSERT_EQ(verdict.count(), 1);
                EXPECT_TRUE(verdict.at(0).at(0).toBool());
                TickUntilClosed();
                break;
            case End::Failure:
                EXPECT_TRUE(dialog->isVisible());
                // What the main window does on a verdict: the verdict, then the pages' refresh.
                emit window.closeProgressMessage(false);
                emit window.InfoChanged();
                break;
            case End::TimeOut:
                EXPECT_TRUE(dialog->isVisible());
                for (int i = 0; i < ProgressMessageTimerThread::kGiveUpTicks && dialog->isVisible(); ++i)
                    dialog->timerThread().tick();
                QCoreApplication::processEvents();
                ASSERT_FALSE(boxes.boxes.empty());
                EXPECT_EQ(boxes.boxes.back().buttons, QMessageBox::Yes | QMessageBox::No);  // the reboot, No
                break;
            case End::NotSent:
                break;
            case End::RefusedAfterQuestion:
                ASSERT_FALSE(boxes.boxes.empty());
                EXPECT_TRUE(TellsRequestRefused(boxes.boxes.back().text)) << boxes.boxes.back().text.toStdString();
                break;
            case End::RefusedOnceTheDeviceWasHeld:
                // The dialog went without the failure message: nothing was sent.
                ASSERT_FALSE(boxes.boxes.empty());
                EXPECT_TRUE(TellsRequestRefused(boxes.boxes.back().text)) << boxes.boxes.back().text.toStdString();
                for (const auto& box : boxes.boxes)
                    EXPECT_NE(box.icon, QMessageBox::Critical) << box.text.toStdString();
                EXPECT_FALSE(dialog->isVisible());
                break;
            }
            // Monitor cycles without events change nothing on the pages.
            for (int c = 0; c < 2; ++c) {
                ASSERT_TRUE(window.monitor().RunCycle());
                QCoreApplication::processEvents();
            }
            EXPECT_FALSE(dialog->isVisible());
            EXPECT_FALSE(g_VXRaidAPI.IsConfiguring());
            // (The stand-in verdict above leaves the window's own bookkeeping to the next request.)
            if (e.end != End::Failure) {
                EXPECT_EQ(window.pendingConfig().state, 0);
            }

            // Both pages offer their choices: a level (or, once the volume stands, DELETE ALL RAID
            // and its delete box) with Apply.
            const int basicLevel = e.end == End::Success ? 7 : 5;
            ASSERT_TRUE(page->levelRadio(basicLevel)->isEnabled());
            page->levelRadio(basicLevel)->setChecked(true);
            EXPECT_TRUE(page->applyPushButton()->isEnabled());
            page->slotCancel();
            if (e.end == End::Success) {
                adv->deleteRadio()->setChecked(true);
                ASSERT_TRUE(adv->deleteCheckBox(0)->isEnabled());
                adv->deleteCheckBox(0)->setChecked(true);
            } else {
                adv->createRadio()->setChecked(true);
                ASSERT_TRUE(adv->levelRadio(5)->isEnabled());
                adv->levelRadio(5)->setChecked(true);
                for (int port = 0; port < 3; ++port) {
                    EXPECT_TRUE(adv->diskCheckBox(port)->isEnabled()) << port;
                    adv->diskCheckBox(port)->setChecked(true);
                }
            }
            EXPECT_TRUE(adv->apply()->isEnabled());
            adv->slotCancel();
            adv->createRadio()->setChecked(true);
            for (const auto& box : boxes.boxes)
                EXPECT_NE(box.text, VXRaidTr(g_szConfigMessage[0])) << "refused as busy";
        }
        windowHolder.reset();
        ShellTest::TearDown();
        ShellTest::SetUp();
    }
}

// SIGTERM after Yes on DELETE ALL RAID, while the request is being sent: the program waits for
// it, the volumes go as asked, and the result is logged on standard error and in the event log
// before the program ends.
TEST_F(ConfigEmulator, ATerminationAfterYesOnDeleteAllWaitsForTheRequestAndLogsItsResult)
{
    ASSERT_NO_FATAL_FAILURE(OpenWindow(false));
    ASSERT_FALSE(VolumesOn(VolumesOf(emulator_->GetScenario()), 0).empty());
    std::mutex mutex;
    std::condition_variable wake;
    bool sending = false;
    bool release = false;
    page->worker().setConfigureFunction([&](int c, int n1, const RAID_VOLUME* l1, int n2, const RAID_VOLUME* l2,
                                            int mode) {
        {
            std::unique_lock<std::mutex> lock(mutex);
            sending = true;
            wake.notify_all();
            wake.wait(lock, [&] { return release; });
        }
        return g_VXRaidAPI.ConfigureRaid(c, n1, l1, n2, l2, mode, ModelBoardCheck(c).check()) == ops::SendResult::Sent;
    });
    int quits = 0;
    ManagerPresence presence([&quits] { ++quits; });
    ASSERT_TRUE(page->levelRadio(ConfigurationPage::kDeleteAll)->isEnabled());
    page->levelRadio(ConfigurationPage::kDeleteAll)->setChecked(true);
    boxes.answers = {QMessageBox::Yes};
    testing::internal::CaptureStderr();
    page->slotConfigureRaid();
    {
        std::unique_lock<std::mutex> lock(mutex);
        ASSERT_TRUE(wake.wait_for(lock, std::chrono::seconds(30), [&] { return sending; }));
    }
    presence.RequestTermination();
    EXPECT_EQ(quits, 0) << "the program ended while the request was being sent";
    {
        std::lock_guard<std::mutex> lock(mutex);
        release = true;
    }
    wake.notify_all();
    ASSERT_TRUE(page->worker().wait(30000));
    for (int i = 0; i < 20 && quits == 0; ++i) {
        QCoreApplication::processEvents();
        presence.RetryPendingQuit();
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(quits, 1);
    EXPECT_TRUE(VolumesOn(VolumesOf(emulator_->GetScenario()), 0).empty());
    // The board by its number now, its serial number and model.
    const CONTROLLER_BLOCK first = [] {
        QReadLocker lock(&snapshotLock);
        return g_VXRaidAPI.controllerBlocks[0];
    }();
    const std::string line = "Configuration request of " +
                             BoardName(0, first.controllerInfo.serialNumber, first.properties.product).toStdString() +
                             " (delete all volumes): sent to the controller";
    EXPECT_NE(err.find(line), std::string::npos) << err;
    QFile log(g_VXRaidAPI.EventLogPath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray logged = log.readAll();
    EXPECT_EQ(logged.count(QByteArray("RAID configuration;")), 1) << logged.toStdString();
    EXPECT_TRUE(logged.contains(QByteArray::fromStdString(line))) << logged.toStdString();
    platform::RefuseNewFlashes(false);
}

}  // namespace
