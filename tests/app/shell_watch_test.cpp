// A controller whose disks the manager leaves alone is told as not watched, its pages never show
// its last state as current, and it is watched (and told) again once its disk is released: the
// demo's `krcsim hold` through the emulator, the monitor and the main window.
#include <QCoreApplication>
#include <QJsonObject>
#include <QPointer>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <string>

#include <QLabel>

#include "MessageWindow.h"
#include "QuillonStartup.h"
#include "RaidDiskPage.h"
#include "UpdateRaidMiscThread.h"
#include "VXRaidDefs.h"
#include "shell_fixture.h"
#include "sim/state_changes.h"
#include "smtp_test_server.h"

namespace {

class ShellWatch : public ShellTest {
protected:
    struct Told {
        int code = 0;
        int controller = -1;
        QString english;
    };

    // Applies `change` and runs three monitor cycles; the events logged meanwhile.
    std::vector<Told> Change(VXRaidMgrDlg& window, const sim::Change& change)
    {
        const int logged = LoggedEvents().size();
        std::string error;
        EXPECT_TRUE(sim::ApplyChange(*emulator_, change, &error)) << error;
        for (int i = 0; i < 3; ++i) {
            EXPECT_TRUE(window.monitor().RunCycle());
            QCoreApplication::processEvents();
        }
        const QList<EVENT_LOG_ENTRY> entries = LoggedEvents();
        std::vector<Told> out;
        for (int i = logged; i < entries.size(); ++i) {
            Told t;
            t.code = entries[i].code;
            t.controller = entries[i].controllerIndex;
            CVXRaidAPI::FormatEventText(entries[i], nullptr, &t.english);
            out.push_back(t);
        }
        return out;
    }

    // `krcsim hold 1 USE [whole]`: the host drive of controller 1's RAID 5 volume.
    static sim::Change Hold(const char* use, bool whole)
    {
        return [use, whole](sim::Scenario& s, std::string* e) { return sim::SetDriveUse(s, 1, use, whole, e); };
    }
    static sim::Change PullMember()
    {
        return [](sim::Scenario& s, std::string* e) { return sim::PullDisk(s, 0, 3, e); };
    }

    void StartDemo()
    {
        sim::Scenario scenario = sim::DefaultDemoScenario();
        for (sim::Controller& c : scenario.controllers) {
            c.extra["spareTakeoverMs"] = -1;
            c.extra["rebuildMs"] = 600000;
        }
        StartEmulator(scenario);
    }

    // What the information page shows for the state of volume 1 of controller 1, once chosen in
    // its tree; the controller item's text goes to `controllerText`.
    static QString VolumeStateShown(VXRaidMgrDlg& window, QString* controllerText)
    {
        RaidDiskPage* page = window.raidDiskPage();
        for (QTreeWidgetItemIterator it(page->tree()); *it != nullptr; ++it) {
            const QByteArray key = (*it)->data(0, Qt::UserRole).toByteArray();
            if (key.size() != 6 || key[1] != 0)
                continue;
            if (key[0] == 1)
                *controllerText = (*it)->text(0);
            if (key[0] == 2 && key[2] == 0)
                page->tree()->setCurrentItem(*it);
        }
        QCoreApplication::processEvents();
        const QTableWidgetItem* cell = page->infoTable()->item(1, 1);
        return cell != nullptr ? cell->text() : QString();
    }
};

// A mounted partition of a GPT disk whose first partition starts at LBA 34: the mailbox sector is
// the unused last sector of its entry array, so the controller is still watched and a pull told.
TEST_F(ShellWatch, AMountedPartitionOfTheVolumeLeavesItsControllerWatched)
{
    StartDemo();
    VXRaidMgrDlg window(nullptr);
    ASSERT_TRUE(window.monitor().RunCycle());
    QCoreApplication::processEvents();
    EXPECT_TRUE(Change(window, Hold("mounted", false)).empty());
    const std::vector<Told> told = Change(window, PullMember());
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].code, kEventMemberOutDegraded);
    EXPECT_EQ(told[0].controller, 0);
    QString controller;
    EXPECT_EQ(VolumeStateShown(window, &controller), VXRaidTr(g_szRaidStateName[kVolumeDegraded]));
}

// The whole disk mounted: nothing may be written to it, so the controller cannot be reached. It
// is told once (window, log, mail), its page says so instead of its last state, a pull meanwhile
// is not lost: once released, it is watched again, told, and the pull is told.
TEST_F(ShellWatch, AControllerWhoseDiskIsLeftAloneIsToldAndShownAsNotWatchedUntilReleased)
{
    testsupport::SmtpTestServer server;
    START_SMTP(server, QStringList());
    StartDemo();
    MAIL_INFO mail = LocalMail(server.port(), QStringLiteral("admin@test"));
    mail.eventEnabled[7] = 1;  // mail is on for an event
    g_VXRaidAPI.SetMailSettings(mail);
    VXRaidMgrDlg window(nullptr);
    int mailed = 0;
    QPointer<const Smtp> client;
    g_VXRaidAPI.SetMailResultHandler([&mailed, &client](MailOutcome, const QString&) {
        ++mailed;
        client = g_VXRaidAPI.MailBeingReported();
    });
    ASSERT_TRUE(window.monitor().RunCycle());
    QCoreApplication::processEvents();
    QString controller;
    EXPECT_EQ(VolumeStateShown(window, &controller), VXRaidTr(g_szRaidStateName[kVolumeNormal]));

    const int popups = window.findChildren<MessageWindow*>().size();
    std::vector<Told> told = Change(window, Hold("mounted", true));
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].code, kEventControllerNotWatched);
    EXPECT_EQ(told[0].controller, 0);
    EXPECT_TRUE(told[0].english.startsWith(QStringLiteral("[Controller 1: 12648430]\nThe controller is not watched")))
        << told[0].english.toStdString();
    EXPECT_TRUE(told[0].english.contains(QStringLiteral("drive 1 (")));
    EXPECT_TRUE(told[0].english.contains(QStringLiteral("in use by the system: mounted")));
    EXPECT_TRUE(told[0].english.contains(QStringLiteral("Release the disk")));
    const QList<MessageWindow*> windows = window.findChildren<MessageWindow*>();
    ASSERT_EQ(windows.size(), popups + 1);
    EXPECT_EQ(windows.last()->kind(), 1);
    const QJsonObject received = server.WaitForMail(20000);
    ASSERT_FALSE(received.isEmpty());
    EXPECT_TRUE(server.MailData().contains("The controller is not watched"));
    // Its page shows no state as current.
    EXPECT_EQ(VolumeStateShown(window, &controller), VXRaidTr(g_szWatchText[3]));
    EXPECT_TRUE(controller.contains(VXRaidTr(g_szWatchText[3])));

    // A pull meanwhile, and a rescan: nothing is told (it is told once), the board stays listed.
    EXPECT_TRUE(Change(window, PullMember()).empty());
    g_VXRaidAPI.SetForceRescan(1);
    told = Change(window, [](sim::Scenario&, std::string*) { return true; });
    EXPECT_TRUE(told.empty());
    EXPECT_EQ(ControllerCount(), 2);

    // Released: watched again, told, and the pull it missed is told.
    told = Change(window, Hold("none", false));
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[0].code, kEventControllerWatchedAgain);
    EXPECT_EQ(told[0].controller, 0);
    EXPECT_EQ(told[0].english,
              QStringLiteral("[Controller 1: 12648430]\nThe controller is watched again: its disk is no longer left alone."));
    EXPECT_EQ(told[1].code, kEventMemberOutDegraded);
    EXPECT_EQ(told[1].controller, 0);
    EXPECT_EQ(VolumeStateShown(window, &controller), VXRaidTr(g_szRaidStateName[kVolumeDegraded]));
    EXPECT_FALSE(controller.contains(VXRaidTr(g_szWatchText[3])));
    // Both mails went out (the pull's switch is on too).
    EXPECT_TRUE(QTest::qWaitFor([&mailed] { return mailed >= 3; }, 20000));
    EXPECT_TRUE(QTest::qWaitFor([&client] { return client.isNull(); }, 20000));
}

// While the controller is not watched, the rebuild line shows no state or progress of its volume,
// and a page's request to it (the RAID settings) is refused before its send, naming the controller,
// the disk and why; once released, the line shows the volume again.
TEST_F(ShellWatch, AControllerNotWatchedShowsNoProgressAndRefusesARequestNamingItAndWhy)
{
    StartDemo();
    VXRaidMgrDlg window(nullptr);
    ASSERT_TRUE(window.monitor().RunCycle());
    QCoreApplication::processEvents();
    ASSERT_EQ(Change(window, Hold("mounted", true)).size(), 1u);
    uint8_t controller = 0;
    uint8_t volume = 0;
    g_VXRaidAPI.SelectControllerVolume(&controller, &volume);
    window.UpdateRebuildStatusLine(true);
    const QString line = window.statusLabel()->text();
    EXPECT_TRUE(line.contains(VXRaidTr(g_szWatchText[3]))) << line.toStdString();
    EXPECT_FALSE(line.contains(QLatin1Char('%'))) << line.toStdString();
    EXPECT_FALSE(line.contains(VXRaidTr(g_szRaidStateName[kVolumeNormal]))) << line.toStdString();

    CONTROLLER_BLOCK block{};
    {
        QReadLocker lock(&snapshotLock);
        block = g_VXRaidAPI.controllerBlocks[0];
    }
    UpdateRaidMiscThread worker;
    worker.setParameters(UpdateRaidMiscThread::kPriorityBit, 0, 0, 0, 4);
    worker.setBasis(RequestBasis::OfVolumeSettings(0, block, 0));
    QSignalSpy finished(&worker, &UpdateRaidMiscThread::Finished);
    worker.start();
    ASSERT_TRUE(worker.wait(20000));
    ASSERT_EQ(finished.count(), 1);
    const auto outcome = finished.at(0).at(0).value<RequestOutcome>();
    EXPECT_TRUE(outcome.refused());
    const std::string refusal = worker.refusalText().toStdString();
    EXPECT_EQ(refusal.rfind("Nothing was sent to controller 1 (serial 12648430, model ", 0), 0u) << refusal;
    EXPECT_NE(refusal.find("it is not watched"), std::string::npos) << refusal;
    EXPECT_NE(refusal.find("drive 1 ("), std::string::npos) << refusal;
    EXPECT_NE(refusal.find("in use by the system: mounted"), std::string::npos) << refusal;
    EXPECT_NE(refusal.find("Release the disk"), std::string::npos) << refusal;
    EXPECT_FALSE(g_VXRaidAPI.IsDeviceBusy());

    ASSERT_FALSE(Change(window, Hold("none", false)).empty());
    window.UpdateRebuildStatusLine(true);
    EXPECT_FALSE(window.statusLabel()->text().contains(VXRaidTr(g_szWatchText[3])));
    EXPECT_TRUE(window.statusLabel()->text().contains(QLatin1Char('%')));
}

// A start with the disk left alone: the controller behind it is not found, and the notice the
// user sees names the disk and says so.
TEST_F(ShellWatch, AStartWithADiskLeftAloneNamesItInANotice)
{
    sim::Scenario scenario = sim::DefaultDemoScenario();
    std::string error;
    ASSERT_TRUE(sim::SetDriveUse(scenario, 1, "mounted", true, &error)) << error;
    StartEmulator(scenario);
    EXPECT_EQ(ControllerCount(), 1);
    const std::vector<LeftAloneDisk> alone = DisksLeftAloneNow();
    ASSERT_EQ(alone.size(), 1u);
    EXPECT_EQ(alone[0].drive, 1);
    const QString notice = startup::LeftAloneAtStartText(QString::fromStdString(alone[0].text));
    EXPECT_TRUE(notice.contains(QStringLiteral("a RAID controller behind it cannot be found")));
    EXPECT_TRUE(notice.contains(QStringLiteral("drive 1 (")));
    EXPECT_TRUE(notice.contains(QStringLiteral("in use by the system: mounted")));
}

// Reached also through a free disk, the board is watched through it while its volume is held
// whole; that disk pulled, the board is reached only through the one left alone: it stays listed,
// is told as not watched, and once released the pull it missed is told.
TEST_F(ShellWatch, ABoardLeftWithOnlyADiskLeftAloneStaysAndTellsWhatItMissed)
{
    StartDemo();
    VXRaidMgrDlg window(nullptr);
    ASSERT_TRUE(window.monitor().RunCycle());
    QCoreApplication::processEvents();
    // The spare takes the pulled member's place; the member put back is a free disk of its own drive.
    (void)Change(window, [](sim::Scenario& s, std::string* e) {
        return sim::PullDisk(s, 0, 3, e) && sim::TakeOverSpare(s, 0, 0, e) && sim::InsertDisk(s, 0, 3, nullptr, e);
    });
    EXPECT_TRUE(Change(window, Hold("mounted", true)).empty());  // watched through the free disk
    std::vector<Told> told = Change(window, PullMember());
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].code, kEventControllerNotWatched);
    EXPECT_EQ(ControllerCount(), 2);
    told = Change(window, Hold("none", false));
    ASSERT_GE(told.size(), 2u);
    EXPECT_EQ(told[0].code, kEventControllerWatchedAgain);
    EXPECT_EQ(told[1].code, kEventDiskUnplugged);
    EXPECT_EQ(told[1].controller, 0);
}

}  // namespace
