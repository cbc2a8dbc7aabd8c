// A RAID configuration end to end: the request shown as pending, the command through the model to
// the emulator, the monitor's rescan and member events, and the verdict that closes the dialog.
#include <QSignalSpy>

#include "ProgressMessage.h"
#include "sim/state_changes.h"
#include "shell_fixture.h"
#include "tests/support/model_board_check.h"

namespace {

class ShellConfig : public ShellTest {
protected:
    static CONTROLLER_BLOCK ModelBlock(int c)
    {
        QReadLocker lock(&snapshotLock);
        return g_VXRaidAPI.controllerBlocks[c];
    }
    // Runs monitor cycles until the window has given a verdict (at most `cycles`).
    static void CyclesUntilVerdict(VXRaidMgrDlg& window, QSignalSpy& verdict, int cycles)
    {
        for (int i = 0; i < cycles && verdict.isEmpty(); ++i)
            ASSERT_TRUE(window.monitor().RunCycle());
    }
    static bool Configure(int ctrl, const RAID_VOLUME& volume, int mode)
    {
        CVXRaidAPI& api = g_VXRaidAPI;
        EXPECT_TRUE(api.TrySetDeviceBusy());
        api.SetConfiguring(true);
        const bool sent = api.ConfigureRaid(ctrl, 1, &volume, 0, nullptr, mode, ModelBoardCheck(ctrl).check()) == ops::SendResult::Sent;
        api.SetDeviceBusy(false);
        return sent;
    }
};

TEST_F(ShellConfig, CreateThenDeleteThroughTheEmulator)
{
    sim::Scenario scenario = sim::DefaultDemoScenario();
    // A system disk on drive 0, so the drives the configuration adds come after the first
    // controller's and the controllers keep their order.
    scenario.drives[0].kind = sim::HostDriveKind::PlainDisk;
    scenario.drives[0].sectors = 976773168;
    scenario.drives[0].partition = {sim::PartitionKind::Mbr, 2048};
    std::string error;
    ASSERT_TRUE(sim::DeleteVolume(scenario, 1, 0, &error)) << error;
    sim::SyncHostDrives(scenario, 1);
    StartEmulator(scenario);
    VXRaidMgrDlg window(nullptr);
    ASSERT_TRUE(window.monitor().RunCycle());
    QSignalSpy verdict(&window, &VXRaidMgrDlg::closeProgressMessage);

    // Create: a RAID 1 over the free disks of controller 2.
    CONTROLLER_BLOCK block = ModelBlock(1);
    RAID_VOLUME create;
    ASSERT_TRUE(CVXRaidAPI::BuildBasicVolume(&block, 1, &create));
    ASSERT_GE(create.nMemberCount, 2);
    window.slotShowProgressMessage(&create, -1, nullptr, 1);
    ASSERT_TRUE(Configure(1, create, 1));
    CyclesUntilVerdict(window, verdict, 12);
    ASSERT_EQ(verdict.count(), 1);
    EXPECT_TRUE(verdict.at(0).at(0).toBool());
    EXPECT_EQ(window.pendingConfig().state, 0);
    EXPECT_FALSE(g_VXRaidAPI.IsConfiguring());
    EXPECT_GE(LoggedWithCode(kEventVolumeCreated), 1);

    // Delete it again: every member disk must be seen leaving.
    block = ModelBlock(1);
    int slot = -1;
    for (int v = 0; v < kControllerVolumes && slot < 0; ++v)
        if (block.controllerInfo.volumes[v].inUse == kVolumeInUse)
            slot = v;
    ASSERT_GE(slot, 0);
    const RAID_PORT& volume = block.controllerInfo.volumes[slot];
    RAID_DELETEINFO info;
    std::memset(&info, 0, sizeof(info));
    std::memcpy(info.szRaidName[0], volume.name, sizeof(volume.name));
    std::memcpy(info.szRaidTag[0], volume.tag, sizeof(volume.tag));
    info.nDiskCount[0] = volume.memberCount;
    RAID_VOLUME remove;
    std::memset(&remove, 0, sizeof(remove));
    remove.nRaidLevel = volume.level;
    remove.nSize = volume.capacity;
    remove.nMemberCount = volume.memberCount;
    for (int j = 0; j < volume.memberCount && j < 5; ++j) {
        const DISK_INFO& disk = block.controllerInfo.disks[volume.members[j].port];
        std::memcpy(info.disks[0].szDiskModel[j], disk.model, sizeof(disk.model));
        std::memcpy(info.disks[0].szDiskSerial[j], disk.serial, sizeof(disk.serial));
        info.disks[0].nDiskPort[j] = volume.members[j].port;
        info.disks[0].nDiskSlot[j] = volume.members[j].memberKind;
        remove.nMemberPort[j] = volume.members[j].port;
        remove.nMemberSize[j] = volume.members[j].size;
        remove.nMemberSlot[j] = volume.members[j].memberKind;
        remove.nMemberStart[j] = volume.members[j].start;
    }
    verdict.clear();
    window.slotShowProgressMessage(nullptr, 1, &info, 1);
    ASSERT_TRUE(Configure(1, remove, 2));
    CyclesUntilVerdict(window, verdict, 12);
    ASSERT_EQ(verdict.count(), 1);
    EXPECT_TRUE(verdict.at(0).at(0).toBool());
    EXPECT_GE(LoggedWithCode(kEventDiskLeftVolume), 1);
    EXPECT_EQ(window.monitor().OutstandingBatches(), 0);
}

// The pending configuration names its board: the same create carried out on another board first
// gives no verdict; only its own board's events do.
TEST_F(ShellConfig, AVerdictComesOnlyFromTheEventsOfItsOwnBoard)
{
    sim::Scenario scenario = sim::DefaultDemoScenario();
    scenario.drives[0].kind = sim::HostDriveKind::PlainDisk;
    scenario.drives[0].sectors = 976773168;
    scenario.drives[0].partition = {sim::PartitionKind::Mbr, 2048};
    std::string error;
    ASSERT_TRUE(sim::DeleteVolume(scenario, 1, 0, &error)) << error;
    sim::SyncHostDrives(scenario, 1);
    StartEmulator(scenario);
    VXRaidMgrDlg window(nullptr);
    ASSERT_TRUE(window.monitor().RunCycle());
    ASSERT_GE(window.controllerCount(), 2);
    QSignalSpy verdict(&window, &VXRaidMgrDlg::closeProgressMessage);

    CONTROLLER_BLOCK block = ModelBlock(1);
    RAID_VOLUME create;
    ASSERT_TRUE(CVXRaidAPI::BuildBasicVolume(&block, 1, &create));
    // Announced for board 1 (index 0) while the create goes to board 2: the events of board 2 give
    // no verdict on it.
    window.slotShowProgressMessage(&create, -1, nullptr, 0);
    EXPECT_TRUE(window.pendingConfig().hasBoard);
    ASSERT_TRUE(Configure(1, create, 1));
    CyclesUntilVerdict(window, verdict, 12);
    EXPECT_EQ(verdict.count(), 0);
    EXPECT_EQ(window.pendingConfig().state, 1);
    EXPECT_GE(LoggedWithCode(kEventVolumeCreated), 1);
}

}  // namespace
