// What the demo's changes are told as: the control tool's pull of a member that the spare then
// replaces, and a member that fails, through the emulator, the monitor's derivation and the main
// window, in the pop-up, the log and the mail's English text.
#include <QCoreApplication>

#include <string>

#include "MessageWindow.h"
#include "VXRaidDefs.h"
#include "shell_fixture.h"
#include "sim/state_changes.h"

namespace {

class ShellEventTexts : public ShellTest {
protected:
    struct Told {
        int code = 0;
        int controller = -1;
        int disk = -1;
        QString text;     // the pop-up's
        QString english;  // the mail's
    };

    // Applies `change` to the running emulator and runs monitor cycles until `count` more events
    // are logged; returns those, with the pop-ups they opened.
    std::vector<Told> Change(VXRaidMgrDlg& window, const sim::Change& change, int count)
    {
        const int logged = LoggedEvents().size();
        const int popups = window.findChildren<MessageWindow*>().size();
        std::string error;
        EXPECT_TRUE(sim::ApplyChange(*emulator_, change, &error)) << error;
        for (int i = 0; i < 6 && LoggedEvents().size() < logged + count; ++i) {
            EXPECT_TRUE(window.monitor().RunCycle());
            QCoreApplication::processEvents();
        }
        const QList<EVENT_LOG_ENTRY> entries = LoggedEvents();
        const QList<MessageWindow*> windows = window.findChildren<MessageWindow*>();
        std::vector<Told> out;
        for (int i = logged; i < entries.size(); ++i) {
            Told t;
            t.code = entries[i].code;
            t.controller = entries[i].controllerIndex;
            t.disk = entries[i].diskIndex;
            QString text;
            CVXRaidAPI::FormatEventText(entries[i], text, t.english);
            const int w = popups + static_cast<int>(out.size());
            t.text = w < windows.size() ? windows[w]->text() : QString();
            EXPECT_EQ(t.text, text) << "the pop-up of event " << t.code;
            out.push_back(t);
        }
        return out;
    }

    // The demo, with the spare's takeover and the rebuilds left to the test.
    void StartDemo()
    {
        sim::Scenario scenario = sim::DefaultDemoScenario();
        for (sim::Controller& c : scenario.controllers) {
            c.extra["spareTakeoverMs"] = -1;  // the spare takes over when the test says
            c.extra["rebuildMs"] = 600000;
        }
        StartEmulator(scenario);
    }

    // `krcsim pull 0 3` on the demo: the RAID 5 volume's member on port 3 is told gone.
    static void ExpectMemberOfRaid5Pulled(const Told& t)
    {
        EXPECT_EQ(t.code, kEventMemberOutDegraded);
        EXPECT_EQ(t.code, 9);
        EXPECT_EQ(t.disk, 3);
        EXPECT_EQ(t.english, QStringLiteral("[Controller 1: 12648430, Disk 4: Corvane CV2000-7K2 (CV2K7A000004)]\n"
                                            "A member disk is unplugged.\n%1  is in DEGRADED state.")
                                 .arg(kRaid5));
    }
    // ... and its spare on port 4 takes the member's place.
    static void ExpectSpareOfRaid5TookOver(const Told& t)
    {
        EXPECT_EQ(t.code, 11);
        EXPECT_EQ(t.disk, 4);
        EXPECT_EQ(t.english, QStringLiteral("[Controller 1: 12648430, Disk 5: Corvane CV2000-7K2 (CV2K7A000005)]\n"
                                            "A member disk is plugged in.\n%1  is in REBUILDING state.")
                                 .arg(kRaid5));
    }
    static inline const QString kRaid5 = QStringLiteral("Volume 1 (KRC20261201093015A01)");
};

// The codes are those a controller sends for these changes, and their texts the table's: a
// member that goes (pulled, or failed and dropped by the controller) is a member unplugged (9);
// the spare that takes its place is a member plugged in, the volume rebuilding onto it (11).
TEST_F(ShellEventTexts, ThePulledMemberTheSpareAndAFailedMemberAreToldByTheirCodes)
{
    StartDemo();
    VXRaidMgrDlg window(nullptr);
    ASSERT_TRUE(window.monitor().RunCycle());  // settles the first derivation
    QCoreApplication::processEvents();
    const QString raid1 = QStringLiteral("Volume 1 (KRC20261202141122B01)");

    // krcsim pull 0 3
    std::vector<Told> told =
        Change(window, [](sim::Scenario& s, std::string* e) { return sim::PullDisk(s, 0, 3, e); }, 1);
    ASSERT_EQ(told.size(), 1u);
    ExpectMemberOfRaid5Pulled(told[0]);

    // ... and the spare takes the member's place, as the controller does a while later.
    told = Change(window, [](sim::Scenario& s, std::string* e) { return sim::TakeOverSpare(s, 0, 0, e); }, 1);
    ASSERT_EQ(told.size(), 1u);
    ExpectSpareOfRaid5TookOver(told[0]);

    // krcsim degrade 1 0: the volume's last present member fails; the controller drops it.
    told = Change(window, [](sim::Scenario& s, std::string* e) { return sim::DegradeVolume(s, 1, 0, -1, e); }, 1);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].code, 9);
    EXPECT_EQ(told[0].controller, 1);
    EXPECT_EQ(told[0].disk, 1);
    EXPECT_EQ(told[0].english, QStringLiteral("[Controller 2: 12245589, Disk 2: Corvane CV1000-7K2 (CV1K7B000002)]\n"
                                              "A member disk is unplugged.\n%1  is in DEGRADED state.")
                                   .arg(raid1));
}

// A controller takes its spare over on its own clock, and a failed member may be replaced at once:
// when two changes fall between the same two polls, each is told in its order by what the volume
// became (the member's loss left it Degraded), never as a broken volume. A disk pulled and put
// back between two polls is told too.
TEST_F(ShellEventTexts, ChangesBetweenTwoPollsAreToldInTheirOrder)
{
    StartDemo();
    VXRaidMgrDlg window(nullptr);
    ASSERT_TRUE(window.monitor().RunCycle());
    QCoreApplication::processEvents();

    // krcsim pull 0 3; krcsim takeover 0 0
    std::vector<Told> told = Change(
        window,
        [](sim::Scenario& s, std::string* e) { return sim::PullDisk(s, 0, 3, e) && sim::TakeOverSpare(s, 0, 0, e); },
        2);
    ASSERT_EQ(told.size(), 2u);
    ExpectMemberOfRaid5Pulled(told[0]);
    ExpectSpareOfRaid5TookOver(told[1]);

    // krcsim degrade 1 0; krcsim rebuild 1 0: the failed member's disk is replaced at once.
    told = Change(
        window,
        [](sim::Scenario& s, std::string* e) { return sim::DegradeVolume(s, 1, 0, -1, e) && sim::StartRebuild(s, 1, 0, e); },
        2);
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[0].code, 9);
    EXPECT_EQ(told[0].controller, 1);
    EXPECT_EQ(told[0].disk, 1);
    EXPECT_TRUE(told[0].english.endsWith(QStringLiteral("is in DEGRADED state."))) << told[0].english.toStdString();
    EXPECT_EQ(told[1].code, 11);
    EXPECT_EQ(told[1].disk, 1);
    EXPECT_TRUE(told[1].english.endsWith(QStringLiteral("is in REBUILDING state."))) << told[1].english.toStdString();

    // krcsim pull 1 2; krcsim insert 1 2: the free disk is out and back before the poll.
    told = Change(
        window,
        [](sim::Scenario& s, std::string* e) { return sim::PullDisk(s, 1, 2, e) && sim::InsertDisk(s, 1, 2, nullptr, e); },
        2);
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[0].code, 18);
    EXPECT_EQ(told[0].disk, 2);
    EXPECT_EQ(told[1].code, 17);
    EXPECT_EQ(told[1].disk, 2);
}

}  // namespace
