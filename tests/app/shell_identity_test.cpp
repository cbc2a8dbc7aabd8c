// Controllers keep their identity across rescans: scenarios on the emulator in which the drives
// behind the controllers are found in another order, a board goes or comes, with the exact events
// the monitor reports and what the main window makes of them.
#include <QSignalSpy>

#include <functional>
#include <string>
#include <tuple>

#include "MessageWindow.h"
#include "RequestBasis.h"
#include "sim/state_changes.h"
#include "shell_fixture.h"

namespace {

using EventKey = std::tuple<int, int, int, int>;  // code, controller, volume-or-port, port

struct IdentityCase {
    const char* id;
    const char* name;
    // Changes made one after the other, each followed by monitor cycles until it is reported.
    std::vector<std::function<void(sim::Scenario&)>> changes;
    // Per change: every event of its cycles, in order (the rescan's 23 included).
    std::vector<std::vector<EventKey>> events;
    // The controllers' serials in slot order at the end.
    std::vector<uint32_t> serials;
    // Made to the demo before the start (none: the demo as it is).
    std::function<void(sim::Scenario&)> setUp = nullptr;
    // The tag of each slot's first volume at the end (none: not looked at).
    std::vector<std::string> tags = {};
};

void PrintTo(const IdentityCase& c, std::ostream* os)
{
    *os << c.name;
}

constexpr uint32_t kFirst = 0x00C0FFEE;
constexpr uint32_t kSecond = 0x00BADA55;

// The demo without its plain system disk: the cases below put a board's drive on drive 0, before
// both boards' drives.
sim::Scenario DemoWithDriveZeroFree()
{
    sim::Scenario s = sim::DefaultDemoScenario();
    s.drives[0] = sim::HostDrive();
    return s;
}

void Require(bool ok, const std::string& error)
{
    ASSERT_TRUE(ok) << error;
}

constexpr const char* kFirstTag = "KRC20261201093015A01";
constexpr const char* kSecondTag = "KRC20261202141122B01";

void SecondWithoutSerial(sim::Scenario& s)
{
    s.controllers[1].serial = 0;
}

// The second board reports the serial number and product of the first.
void Twins(sim::Scenario& s)
{
    s.controllers[1].serial = s.controllers[0].serial;
    s.controllers[1].product = s.controllers[0].product;
}

void PullAndInsertOnAnEarlierDrive(sim::Scenario& s, int board, int port, bool insert)
{
    std::string e;
    if (!insert) {
        Require(sim::PullDisk(s, board, port, &e), e);
        return;
    }
    Require(sim::InsertDisk(s, board, port, nullptr, &e), e);
}

// Demo: controller 0 (RAID 5 and its spare) on drives 1 and 2, controller 1 (RAID 1, free disk
// on port 2) on drives 3 and 4.
const IdentityCase kCases[] = {
    {"BoardWithoutSerialKeepsItsPlace",
     "the board without a serial number: its free disk pulled and inserted on an earlier drive",
     {[](sim::Scenario& s) { PullAndInsertOnAnEarlierDrive(s, 1, 2, false); },
      [](sim::Scenario& s) {
          PullAndInsertOnAnEarlierDrive(s, 1, 2, true);
          ASSERT_EQ(s.drives[0].controller, 1);
      }},
     {{{23, 0, 0, 0}, {18, 1, 0, 2}}, {{23, 0, 0, 0}, {17, 1, 0, 2}}},
     {kFirst, 0},
     SecondWithoutSerial,
     {kFirstTag, kSecondTag}},
    {"BoardWithoutSerialFoundFirst", "the board without a serial number found before the other",
     {[](sim::Scenario& s) {
          s.drives[0] = s.drives[3];
          s.drives[3] = sim::HostDrive();
      }},
     {{{23, 0, 0, 0}}},
     {kFirst, 0},
     SecondWithoutSerial,
     {kFirstTag, kSecondTag}},
    {"TwinsFoundInTheOtherOrder", "twins: the first one's drive moves behind the second's",
     {[](sim::Scenario& s) {
          s.drives[4] = s.drives[1];
          s.drives[1] = sim::HostDrive();
      }},
     {{{23, 0, 0, 0}}},
     {kFirst, kFirst},
     Twins,
     {kFirstTag, kSecondTag}},
    {"DiskOfTheSecondBoardComesBackOnAnEarlierDrive", "free disk of the second board pulled and inserted on the first free drive",
     {[](sim::Scenario& s) {
          std::string e;
          Require(sim::PullDisk(s, 1, 2, &e), e);
      },
      [](sim::Scenario& s) {
          std::string e;
          Require(sim::InsertDisk(s, 1, 2, nullptr, &e), e);
          // The disk took drive 0: discovery now meets the second board first.
          ASSERT_EQ(s.drives[0].controller, 1);
      }},
     {{{23, 0, 0, 0}, {18, 1, 0, 2}}, {{23, 0, 0, 0}, {17, 1, 0, 2}}},
     {kFirst, kSecond}},
    {"FirstBoardFoundAfterTheSecond", "the first board's drive moves behind the second board's",
     {[](sim::Scenario& s) {
          s.drives[4] = s.drives[1];
          s.drives[1] = sim::HostDrive();
      }},
     {{{23, 0, 0, 0}}},
     {kFirst, kSecond}},
    {"FirstBoardGoesAndComesBack", "the first board goes and comes back after the second",
     {[](sim::Scenario& s) {
          s.drives[1] = sim::HostDrive();
      },
      [](sim::Scenario& s) {
          // Its volume on drive 0, before the second board's drives.
          s.drives[0].kind = sim::HostDriveKind::ControllerVolume;
          s.drives[0].controller = 0;
          s.drives[0].index = 0;
          s.drives[0].partition = {sim::PartitionKind::Mbr, 2048};
      }},
     {{{23, 0, 0, 0}, {2, 0, 0, 0}}, {{23, 0, 0, 0}, {1, 1, 0, 0}}},
     {kSecond, kFirst}},
};

class ShellIdentity : public ShellTest, public ::testing::WithParamInterface<IdentityCase> {
protected:
    std::unique_ptr<StateMonitorThread> MakeMonitor()
    {
        auto monitor = std::make_unique<StateMonitorThread>(nullptr);
        monitor->SetSliceSleeper([this](uint32_t ms) { time_.time().Advance(ms); });
        monitor->SetTaskbarProbe([] { return true; });
        return monitor;
    }
};

TEST_P(ShellIdentity, EventsFollowTheBoard)
{
    const IdentityCase& c = GetParam();
    sim::Scenario start = DemoWithDriveZeroFree();
    if (c.setUp)
        c.setUp(start);
    StartEmulator(start);
    VXRaidMgrDlg window(nullptr);
    auto monitor = MakeMonitor();
    QSignalSpy state(monitor.get(), &StateMonitorThread::controllerStateChanged);
    ASSERT_TRUE(monitor->RunCycle());  // settles the first derivation
    ASSERT_EQ(state.count(), 0);

    for (size_t step = 0; step < c.changes.size(); ++step) {
        SCOPED_TRACE(step);
        const int logged = LoggedEvents().size();
        emulator_->ModifyScenario(c.changes[step]);
        std::vector<EventKey> seen;
        std::vector<int> shown;
        for (int cycle = 0; cycle < 4; ++cycle) {
            state.clear();
            ASSERT_TRUE(monitor->RunCycle());
            for (const QList<QVariant>& emission : state) {
                auto* batch = emission.at(1).value<KRC5X_EVENTINFO*>();
                const auto* records = reinterpret_cast<const CONTROLLER_EVENT_SET*>(batch);
                for (int r = 0; r < emission.at(2).toInt(); ++r)
                    for (int e = 0; e < records[r].count; ++e) {
                        const KRC5X_EVENTINFO& ev = records[r].events[e];
                        seen.emplace_back(int{ev.code}, ev.controller, ev.volumeOrPort, ev.port);
                    }
                window.slotUpdateControllerState(emission.at(0).toBool(), batch, emission.at(2).toInt());
                monitor->ReleaseBatch(batch);
            }
        }
        EXPECT_EQ(seen, c.events[step]);
        // What the user was told: one entry per event that has a text, nothing about the others.
        std::vector<int> expectedShown;
        for (const EventKey& key : c.events[step])
            if (std::get<0>(key) != kEventControllerSetChanged)
                expectedShown.push_back(std::get<0>(key));
        const QList<EVENT_LOG_ENTRY> entries = LoggedEvents();
        for (int i = logged; i < entries.size(); ++i)
            shown.push_back(entries[i].code);
        EXPECT_EQ(shown, expectedShown);
    }
    std::vector<uint32_t> serials;
    for (int i = 0; i < ControllerCount(); ++i)
        serials.push_back(uint32_t{window.snapshotBlock(i).controllerInfo.serialNumber});
    EXPECT_EQ(serials, c.serials);
    if (!c.tags.empty()) {
        std::vector<std::string> tags;
        for (int i = 0; i < ControllerCount(); ++i) {
            const RAID_PORT& volume = window.snapshotBlock(i).controllerInfo.volumes[0];
            tags.emplace_back(volume.tag, strnlen(volume.tag, sizeof(volume.tag)));
        }
        EXPECT_EQ(tags, c.tags);
    }

    // The hardware-monitor records went with their boards: no alarm for a board that kept its own.
    for (const EVENT_LOG_ENTRY& entry : LoggedEvents())
        EXPECT_LT(int{entry.code}, kEventVoltageAlarm);
    EXPECT_EQ(monitor->OutstandingBatches(), 0);
}

INSTANTIATE_TEST_SUITE_P(Rescans, ShellIdentity, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<IdentityCase>& p) { return std::string(p.param.id); });

// Two boards that nothing sets apart (a third board with the second's serial number, product,
// disks and volume): told in the event log once, both named, when the window starts on them; not
// on later cycles nor when they are only renumbered; not while a disk sets them apart; and again,
// with the numbers they have then, when they are alike once more; each on standard error too, and
// to the user as a warning notice (once the event loop runs), with what to do.
TEST_F(ShellTest, BoardsNothingSetsApartAreToldOnceFromTheStart)
{
    sim::Scenario start = sim::DefaultDemoScenario();
    start.controllers.push_back(start.controllers[1]);
    sim::SyncHostDrives(start, 2);
    StartEmulator(start);
    const uint32_t serial = start.controllers[1].serial;
    const QString product = QString::fromStdString(start.controllers[1].product);
    // The twins' notices in the log, in order.
    auto notices = [] {
        QStringList told;
        for (const EVENT_LOG_ENTRY& e : LoggedEvents())
            if (e.arg1.contains(QStringLiteral("nothing else tells them apart")))
                told << e.arg1;
        return told;
    };
    auto notice = [&](int first) {
        const QByteArray bytes = product.toLatin1().leftJustified(32, '\0', true);
        return UntoldBoardsNotice(first, first + 1, serial, bytes.constData());
    };
    // Standard error is captured until the end, on every path out of the test.
    struct Capture {
        Capture() { testing::internal::CaptureStderr(); }
        ~Capture()
        {
            if (!taken)
                (void)testing::internal::GetCapturedStderr();
        }
        std::string Take()
        {
            taken = true;
            return testing::internal::GetCapturedStderr();
        }
        bool taken = false;
    } capture;
    VXRaidMgrDlg window(nullptr);
    EXPECT_EQ(notices(), QStringList{notice(1)}) << "at the start";
    // The notices shown, in order.
    auto shown = [&window] {
        QStringList texts;
        for (const MessageWindow* popup : window.findChildren<MessageWindow*>(Qt::FindDirectChildrenOnly)) {
            if (!popup->text().contains(QStringLiteral("nothing else tells them apart")))
                continue;
            EXPECT_EQ(popup->kind(), MessageWindow::Warning);
            texts << popup->text();
        }
        return texts;
    };
    EXPECT_TRUE(shown().isEmpty()) << "not while the window is being built";
    QCoreApplication::processEvents();
    EXPECT_EQ(shown(), QStringList{notice(1)});
    EXPECT_TRUE(notice(1).endsWith(QStringLiteral("Disconnect one of them, or give one of them another serial number.")))
        << notice(1).toStdString();
    sim::Disk other = start.controllers[2].ports[2].disk;
    other.serial = "CV1K7C009999";
    const struct {
        const char* name;
        sim::Change change;
        QStringList told;  // the twins' notices in the log after it (by the index of the first)
    } steps[] = {
        {"quiet cycles", [](sim::Scenario&, std::string*) { return true; }, {notice(1)}},
        {"the first board leaves, the twins are renumbered",
         [](sim::Scenario& s, std::string*) {
             for (sim::HostDrive& d : s.drives)
                 if (d.controller == 0 && d.kind != sim::HostDriveKind::PlainDisk)
                     d = sim::HostDrive();
             return true;
         },
         {notice(1)}},
        {"one twin's free disk replaced by another",
         [other](sim::Scenario& s, std::string* e) {
             return sim::PullDisk(s, 2, 2, e) && sim::InsertDisk(s, 2, 2, &other, e);
         },
         {notice(1)}},
        {"and that disk pulled: alike again",
         [](sim::Scenario& s, std::string* e) { return sim::PullDisk(s, 2, 2, e); },
         {notice(1), notice(0)}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        std::string error;
        ASSERT_TRUE(sim::ApplyChange(*emulator_, step.change, &error)) << error;
        for (int cycle = 0; cycle < 3; ++cycle) {
            ASSERT_TRUE(window.monitor().RunCycle());
            QCoreApplication::processEvents();
        }
        EXPECT_EQ(notices(), step.told);
        EXPECT_EQ(shown(), step.told);
    }
    // Each told on standard error too.
    const QString said = QString::fromStdString(capture.Take());
    EXPECT_EQ(said.count(QStringLiteral("Quillon: ") + notice(1) + QLatin1Char('\n')), 1) << said.toStdString();
    EXPECT_EQ(said.count(QStringLiteral("Quillon: ") + notice(0) + QLatin1Char('\n')), 1) << said.toStdString();
}

}  // namespace
