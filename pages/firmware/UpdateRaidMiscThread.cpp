#include "UpdateRaidMiscThread.h"

#include <QWriteLocker>

#include "transport/controller_info.h"

#include "DeviceHold.h"
#include "VXRaidAPI.h"

UpdateRaidMiscThread::UpdateRaidMiscThread(QObject* parent) : QThread(parent) {}

UpdateRaidMiscThread::~UpdateRaidMiscThread()
{
    requestInterruption();
    wait();
}

void UpdateRaidMiscThread::setParameters(unsigned char flags, unsigned char controllerIndex, unsigned char volumeIndex,
                                         unsigned short standbyValue, unsigned char rebuildLevel)
{
    m_flags = flags;
    m_controller = controllerIndex;
    m_volume = volumeIndex;
    m_standby = standbyValue;
    m_level = rebuildLevel;
    m_basis.reset();
    m_refusal = ControllersChangedText();
}

void UpdateRaidMiscThread::run()
{
    // Nothing to send, or no such volume slot: nothing touches the device or the snapshot.
    if (m_flags == 0 || m_controller >= kMaxControllers || m_volume >= kControllerVolumes) {
        Finish(RequestOutcome::Kind::Failed, 0);
        return;
    }
    // No send without what the change was made for.
    if (!m_basis) {
        m_refusal = ControllersChangedText();
        Finish(RequestOutcome::Kind::Refused, 0);
        return;
    }
    CVXRaidAPI& api = g_VXRaidAPI;
    DeviceHold hold(api, [this] { return isInterruptionRequested(); });
    if (!hold.held()) {
        Finish(RequestOutcome::Kind::Failed, 0);
        return;
    }
    const ControllersNow now = api.CopyControllersNow();
    // A poll or a rescan that held the device meanwhile may have moved the board to another place
    // or put another board or another volume at the place the page showed: the change follows its
    // board, and goes nowhere when the board or the volume is no longer the one it was made for.
    const int place = m_basis->HoldingPlace(now);
    if (place < 0) {
        hold.release();
        m_refusal = m_basis->RefusalText(api.CopyControllersNow());
        Finish(RequestOutcome::Kind::Refused, 0);
        return;
    }
    unsigned char result = 0;
    VolumeSettings settings;
    settings.setStandby = (m_flags & kStandbyBit) != 0;
    settings.standbyTimer = m_standby;
    settings.setPriority = (m_flags & kPriorityBit) != 0;
    settings.rebuildPriority = m_level;
    // The last poll may be seconds old: the board and the volume, as the controller itself
    // reports them, must still be those as well, and the settings go through the very handle
    // that read them.
    bool boardAnswered = false;
    const RecordCheck check = m_basis->SendCheck(now, boardAnswered);
    const VolumeSettingsOutcome outcome = api.SetCheckedVolumeSettings(place, m_volume, check, settings);
    if (!outcome.checked) {
        api.BringModelToBoard(place, boardAnswered);
        hold.release();
        m_refusal = m_basis->RefusalText(api.CopyControllersNow());
        Finish(RequestOutcome::Kind::Refused, 0);
        return;
    }
    if (outcome.standbySent)
        result |= kStandbyBit;
    if (outcome.prioritySent)
        result |= kPriorityBit;
    {
        QWriteLocker lock(&snapshotLock);
        RAID_PORT& stored = api.controllerBlocks[place].controllerInfo.volumes[m_volume];
        if ((result & kStandbyBit) != 0)
            stored.standbyTimer = m_standby;
        if ((result & kPriorityBit) != 0)
            stored.rebuildPriority = m_level;
    }
    hold.release();
    Finish(RequestOutcome::Kind::Sent, result);
}

void UpdateRaidMiscThread::Finish(RequestOutcome::Kind kind, unsigned char result)
{
    RequestOutcome outcome;
    outcome.kind = kind;
    outcome.result = result;
    if (kind == RequestOutcome::Kind::Refused)
        outcome.refusal = m_refusal;
    if (m_basis)
        outcome.board = m_basis->BoardNameNow(g_VXRaidAPI.CopyControllersNow());
    emit Finished(outcome);
}
