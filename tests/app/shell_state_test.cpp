// What the main window makes of the monitor's reports: the controller-set change, the loss of
// every controller, the verdicts on a pending configuration, and records whose indices come from
// the controller side.
#include <QSignalSpy>

#include "MessageWindow.h"
#include "ProgressMessage.h"
#include "SkinButton.h"
#include "shell_fixture.h"

namespace {

// These tests drive the main window without the monitor's own cycles: each starts the emulator,
// builds a window, hands prepared records straight to its slots, then checks signals, popups, the
// event log and the pending configuration. The window and the tests share g_VXRaidAPI, whose
// controller blocks and hardware readings are guarded by snapshotLock. Requests and records are
// built from that model, so a test that needs another state writes it there before taking the copy
// it delivers.
class ShellState : public ShellTest {
protected:
    // Returns a copy made under the read lock, so callers can go on using it after the lock is
    // gone and after the model changes.
    static KRC5X_CONTROLLER_INFO ModelInfo(int c)
    {
        QReadLocker lock(&snapshotLock);
        return g_VXRaidAPI.controllerBlocks[c].controllerInfo;
    }
    // Hands out a reference into the shared model and takes no lock itself; the caller must hold
    // snapshotLock for writing while it assigns through it.
    static RAID_PORT& ModelVolume(int c, int v) { return g_VXRaidAPI.controllerBlocks[c].controllerInfo.volumes[v]; }

    // The create request that the first volume of controller c answers.
    static RAID_VOLUME RequestFor(int c, int v)
    {
        const RAID_PORT volume = ModelInfo(c).volumes[v];
        RAID_VOLUME request;
        // Member entries past the volume's count stay zero.
        std::memset(&request, 0, sizeof(request));
        request.nRaidLevel = volume.level;
        request.nSize = volume.capacity;
        request.nMemberCount = volume.memberCount;
        // The copy stops at five members, though nMemberCount keeps the volume's own count.
        for (int i = 0; i < volume.memberCount && i < 5; ++i) {
            request.nMemberPort[i] = volume.members[i].port;
            request.nMemberSize[i] = volume.members[i].size;
            request.nMemberSlot[i] = volume.members[i].memberKind;
            request.nMemberStart[i] = volume.members[i].start;
        }
        return request;
    }

    // The batch is taken by value, so its storage is writable and lives until the slot returns.
    // The slot is called directly, so its effects can be checked right afterwards without running
    // the event loop.
    static void Deliver(VXRaidMgrDlg& window, std::vector<CONTROLLER_EVENT_SET> batch)
    {
        window.slotUpdateControllerState(true, reinterpret_cast<KRC5X_EVENTINFO*>(batch.data()),
                                         static_cast<int>(batch.size()));
    }
};

TEST_F(ShellState, LoneControllerSetChangeSelectsAgain)
{
    StartEmulator();
    VXRaidMgrDlg window(nullptr);
    QSignalSpy info(&window, &VXRaidMgrDlg::InfoChanged);
    QSignalSpy key(&window, &VXRaidMgrDlg::CurrentControllerUnplugged);
    // Cleared first, so that finding it set again after the delivery shows that the slot did it.
    g_VXRaidAPI.SetControllerPresent(false);
    // The record's controller info is all zero, so the volume selected below cannot have come from
    // the record.
    KRC5X_CONTROLLER_INFO blank;
    std::memset(&blank, 0, sizeof(blank));
    Deliver(window, {MakeRecord(blank, {Ev(kEventControllerSetChanged, 0, 0, 0)})});
    EXPECT_TRUE(g_VXRaidAPI.IsControllerPresent());
    EXPECT_EQ(info.count(), 1);
    ASSERT_EQ(key.count(), 1);
    const QByteArray selected = key.takeFirst().at(0).toByteArray();
    ASSERT_EQ(selected.size(), 6);
    EXPECT_EQ(selected.at(0), 2);  // the RAID 5 volume of controller 0
    EXPECT_EQ(selected.at(1), 0);
    // QByteArray yields char, which may be signed; the cast keeps a port of 128 or more from
    // comparing as negative.
    EXPECT_EQ(static_cast<uint8_t>(selected.at(2)), g_VXRaidAPI.nSelectedRaidPort);
    EXPECT_EQ(selected.mid(3), QByteArray(3, char(127)));
    EXPECT_TRUE(LoggedEvents().isEmpty());
}

TEST_F(ShellState, NoControllerLeftClearsTheView)
{
    StartEmulator();
    VXRaidMgrDlg window(nullptr);
    QSignalSpy info(&window, &VXRaidMgrDlg::InfoChanged);
    // The record pointer is null although the count is 1, so the slot has to act on the false flag
    // before it touches any record.
    window.slotUpdateControllerState(false, nullptr, 1);
    EXPECT_FALSE(g_VXRaidAPI.IsControllerPresent());
    EXPECT_EQ(window.controllerCount(), 0);
    // isHidden tells of an explicit hide; isVisible would also be false merely because the parent
    // window is not shown.
    EXPECT_TRUE(window.buzzerButton()->isHidden());
    EXPECT_FALSE(window.rebuildDisplay());
    // Checked after rebuildDisplay, so the single emission also shows that the refused rebuild
    // added none.
    EXPECT_EQ(info.count(), 1);
}

TEST_F(ShellState, CreatedVolumesAreTellApartByControllerAndSlot)
{
    StartEmulator();
    VXRaidMgrDlg window(nullptr);
    // Both controllers report a new volume in slot 0, controller 0 through two of its members.
    Deliver(window, {MakeRecord(ModelInfo(0), {Ev(kEventVolumeCreated, 0, 1, 0), Ev(kEventDiskJoinedVolume, 0, 1, 1)}),
                     MakeRecord(ModelInfo(1), {Ev(kEventVolumeCreated, 1, 1, 0)})});
    const QList<EVENT_LOG_ENTRY> logged = LoggedEvents();
    // Three events give two entries: the two of controller 0 concern one volume and merge, while
    // controller 1's volume stays separate despite the same slot.
    ASSERT_EQ(logged.size(), 2);
    EXPECT_EQ(int{logged[0].code}, kEventVolumeCreated);
    EXPECT_EQ(logged[0].controllerIndex, 0);
    EXPECT_EQ(logged[1].controllerIndex, 1);
    EXPECT_EQ(window.findChildren<MessageWindow*>().size(), 2);
}

TEST_F(ShellState, IndicesFromTheControllerAreCheckedBeforeUse)
{
    StartEmulator();
    VXRaidMgrDlg window(nullptr);
    {
        // The braces release the write lock before Deliver's arguments are built, because
        // ModelInfo takes the read lock and would block on it.
        QWriteLocker lock(&snapshotLock);
        g_VXRaidAPI.controllerBlocks[1].controllerInfo.disks[2].slotAVolume = 200;  // out of range
    }
    Deliver(window, {MakeRecord(ModelInfo(0),
                                {Ev(kEventVolumeCreated, 7, 1, 0),      // no such controller
                                 Ev(kEventVolumeCreated, 0, 1, 9),      // no such port
                                 Ev(kEventDiskLeftVolume, 0, 3, 200),   // no such port
                                 Ev(kEventDiskUnplugged, 0, 0, 7),      // no such port
                                 Ev(kEventMemberOutBroken, 0, 9, 1),    // no such volume
                                 Ev(kEventVolumeCreated, 1, 1, 2)})});  // slot names volume 200
    const QList<EVENT_LOG_ENTRY> logged = LoggedEvents();
    // Five of the six events are dropped. The one with an unknown volume still names a usable
    // controller and port, so it is logged under a fallback name.
    ASSERT_EQ(logged.size(), 1);
    EXPECT_EQ(int{logged[0].code}, kEventMemberOutBroken);
    EXPECT_EQ(logged[0].module, QStringLiteral("Unknown RAID"));
}

TEST_F(ShellState, CreateVerdictTable)
{
    StartEmulator();
    struct Row {
        const char* name;
        uint8_t state;       // state of the new volume
        bool bothMembers;    // both members reported in the batch
        bool dialogVisible;
        // When this is 0, the verdict field is not looked at.
        int verdicts;        // closeProgressMessage emissions
        bool verdict;
    };
    const Row rows[] = {
        {"normal, both members", kVolumeNormal, true, true, 1, true},
        {"backup of a RAID 1", kVolumeBackup, true, true, 1, true},
        {"still rebuilding", kVolumeRebuilding, true, true, 1, false},
        {"one member of two", kVolumeNormal, false, true, 1, false},
        {"dialog gone", kVolumeNormal, true, false, 0, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The log outlives the window, so it is removed for each row; otherwise the count of one
        // at the end would include earlier rows.
        QFile::remove(g_VXRaidAPI.EventLogPath());
        VXRaidMgrDlg window(nullptr);
        {
            QWriteLocker lock(&snapshotLock);
            // Undoes the state left by the previous row, so every request starts from a normal
            // volume.
            ModelVolume(1, 0).state = kVolumeNormal;
        }
        RAID_VOLUME request = RequestFor(1, 0);
        ASSERT_EQ(request.nMemberCount, 2);
        // A create request comes with -1 and no delete info and sets the pending state to 1; a
        // delete passes the reverse and sets it to 2.
        window.slotShowProgressMessage(&request, -1, nullptr);
        EXPECT_EQ(window.pendingConfig().state, 1);
        ASSERT_TRUE(window.progressMessage()->isVisible());
        if (!row.dialogVisible)
            window.progressMessage()->hide();
        {
            QWriteLocker lock(&snapshotLock);
            // The new state must be in the model before ModelInfo is copied below, so that the
            // record and the model agree.
            ModelVolume(1, 0).state = row.state;
        }
        QSignalSpy verdict(&window, &VXRaidMgrDlg::closeProgressMessage);
        const KRC5X_CONTROLLER_INFO before = ModelInfo(1);
        if (row.bothMembers)
            Deliver(window, {MakeRecord(before, {Ev(kEventVolumeCreated, 1, 1, request.nMemberPort[0]),
                                                 Ev(kEventDiskJoinedVolume, 1, 1, request.nMemberPort[1])})});
        else
            Deliver(window, {MakeRecord(before, {Ev(kEventVolumeCreated, 1, 1, request.nMemberPort[0])})});
        ASSERT_EQ(verdict.count(), row.verdicts);
        if (row.verdicts > 0) {
            EXPECT_EQ(verdict.at(0).at(0).toBool(), row.verdict);
            // A failed verdict ends the pending configuration just as a good one does; only the
            // hidden dialog leaves it at 1.
            EXPECT_EQ(window.pendingConfig().state, 0);
        } else {
            EXPECT_EQ(window.pendingConfig().state, 1);
        }
        // The creation is logged once in every row, whatever the verdict and whether one or two
        // members reported it.
        EXPECT_EQ(LoggedWithCode(kEventVolumeCreated), 1);
    }
}

TEST_F(ShellState, DeleteVerdictNeedsEveryListedDisk)
{
    StartEmulator();
    const KRC5X_CONTROLLER_INFO info = ModelInfo(0);
    // Refers into the local copy, so both rounds compare with the volume as it was before any
    // delivery.
    const RAID_PORT& volume = info.volumes[0];
    ASSERT_GE(volume.memberCount, 2);
    RAID_DELETEINFO request;
    std::memset(&request, 0, sizeof(request));
    std::memcpy(request.szRaidName[0], volume.name, sizeof(volume.name));
    std::memcpy(request.szRaidTag[0], volume.tag, sizeof(volume.tag));
    request.nDiskCount[0] = volume.memberCount;
    for (int j = 0; j < volume.memberCount; ++j) {
        // A member's port is the index of its disk in the controller's disk table.
        const DISK_INFO& disk = info.disks[volume.members[j].port];
        std::memcpy(request.disks[0].szDiskModel[j], disk.model, sizeof(disk.model));
        std::memcpy(request.disks[0].szDiskSerial[j], disk.serial, sizeof(disk.serial));
        request.disks[0].nDiskPort[j] = volume.members[j].port;
        request.disks[0].nDiskSlot[j] = volume.members[j].memberKind;
    }
    for (const bool everyDisk : {true, false}) {
        SCOPED_TRACE(everyDisk ? "every disk reported" : "one disk reported");
        QFile::remove(g_VXRaidAPI.EventLogPath());
        VXRaidMgrDlg window(nullptr);
        window.slotShowProgressMessage(nullptr, 1, &request);
        EXPECT_EQ(window.pendingConfig().state, 2);
        EXPECT_EQ(window.pendingConfig().deleteInfo.nRaidCount, 1);
        QSignalSpy verdict(&window, &VXRaidMgrDlg::closeProgressMessage);
        CONTROLLER_EVENT_SET record = MakeRecord(info, {});
        // With one disk reported out of at least two, the verdict is false, yet the pending
        // request is still cleared.
        const int reported = everyDisk ? volume.memberCount : 1;
        for (int j = 0; j < reported; ++j)
            record.events[record.count++] = Ev(kEventDiskLeftVolume, 0, 1, volume.members[j].port);
        Deliver(window, {record});
        ASSERT_EQ(verdict.count(), 1);
        EXPECT_EQ(verdict.at(0).at(0).toBool(), everyDisk);
        EXPECT_EQ(window.pendingConfig().state, 0);
        // One entry per volume, however many of its disks left; the assertion also guards the
        // last() call below.
        ASSERT_EQ(LoggedWithCode(kEventDiskLeftVolume), 1);
        EXPECT_EQ(LoggedEvents().last().arg1,
                  QStringLiteral("%1 (%2)").arg(QString::fromLatin1(volume.name).trimmed(),
                                                QString::fromLatin1(volume.tag).trimmed()));
    }
}

TEST_F(ShellState, TimedOutDialogDropsThePendingConfiguration)
{
    StartEmulator();
    VXRaidMgrDlg window(nullptr);
    RAID_VOLUME request = RequestFor(1, 0);
    window.slotShowProgressMessage(&request, -1, nullptr);
    // Set by hand, so that the later check shows the closing dialog cleared it.
    g_VXRaidAPI.SetConfiguring(true);
    // Emitting the dialog's signal takes the place of waiting for the real time-out.
    emit window.progressMessage()->ProgressWindowClosed();
    EXPECT_EQ(window.pendingConfig().state, 0);
    EXPECT_FALSE(g_VXRaidAPI.IsConfiguring());
    // Member events after the time-out only present the volume.
    QSignalSpy verdict(&window, &VXRaidMgrDlg::closeProgressMessage);
    Deliver(window, {MakeRecord(ModelInfo(1), {Ev(kEventVolumeCreated, 1, 1, request.nMemberPort[0])})});
    EXPECT_EQ(verdict.count(), 0);
    EXPECT_EQ(LoggedWithCode(kEventVolumeCreated), 1);
}

TEST_F(ShellState, AlarmsOfAControllerWithoutValidReadingsAreIgnored)
{
    StartEmulator();
    VXRaidMgrDlg window(nullptr);
    QSignalSpy logChanged(&window, &VXRaidMgrDlg::EventLogChanged);
    QSignalSpy dataChanged(&window, &VXRaidMgrDlg::SystemInfoDataChanged);
    {
        QWriteLocker lock(&snapshotLock);
        std::memset(&g_VXRaidAPI.hwMonitorInfo[0], 0, sizeof(HW_MONITOR_INFO));
    }
    window.slotShowSystemInfoFault(0, 0xA1);
    // Index 9 has no controller behind it and must be ignored like the invalid readings of
    // controller 0.
    window.slotShowSystemInfoFault(9, 0xA1);
    EXPECT_EQ(logChanged.count(), 0);
    EXPECT_TRUE(LoggedEvents().isEmpty());
    {
        QWriteLocker lock(&snapshotLock);
        HW_MONITOR_INFO& m = g_VXRaidAPI.hwMonitorInfo[0];
        m.valid = 1;
        m.channelBits = 0x0E;
        // 5610 millivolts is what the logged argument shows as 5.610V.
        m.millivolts[2] = 5610;
    }
    g_VXRaidAPI.nSelectedController = 0;
    window.slotShowSystemInfoFault(0, 0xA1);
    const QList<EVENT_LOG_ENTRY> logged = LoggedEvents();
    ASSERT_EQ(logged.size(), 1);
    EXPECT_EQ(int{logged[0].code}, kEventVoltageAlarm);
    EXPECT_EQ(logged[0].arg1, QStringLiteral("5.610V [+5V]"));
    // The spies have counted since before the two ignored calls, so one emission in total belongs
    // to the valid alarm alone.
    EXPECT_EQ(logChanged.count(), 1);
    EXPECT_EQ(dataChanged.count(), 1);
}

}  // namespace
