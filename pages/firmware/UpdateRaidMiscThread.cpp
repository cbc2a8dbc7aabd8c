#include "UpdateRaidMiscThread.h"

#include <QWriteLocker>

#include "transport/controller_info.h"

#include "DeviceHold.h"
#include "RequestRunner.h"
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
        RequestOutcome outcome;
        outcome.kind = RequestOutcome::Kind::Failed;
        if (m_basis)
            outcome.board = m_basis->BoardNameNow(g_VXRaidAPI.CopyControllersNow());
        emit Finished(outcome);
        return;
    }
    CVXRaidAPI& api = g_VXRaidAPI;
    VolumeSettings settings;
    settings.setStandby = (m_flags & kStandbyBit) != 0;
    settings.standbyTimer = m_standby;
    settings.setPriority = (m_flags & kPriorityBit) != 0;
    settings.rebuildPriority = m_level;
    unsigned char result = 0;
    RequestRun run;
    run.stop = [this] { return isInterruptionRequested(); };
    // The settings go through the very handle whose record passed the check, and the snapshot
    // takes what the controller accepted while the device is still held.
    run.send = [&](int place, const RecordCheck& check) {
        // The sender's verdict is taken at its word: refused, or the check passed and neither
        // write went through, or the bits of what went through.
        const VolumeSettingsOutcome sent = api.SetCheckedVolumeSettings(place, m_volume, check, settings);
        if (sent.sent != SendVerdict::Sent)
            return sent.sent;
        if (sent.standbySent)
            result |= kStandbyBit;
        if (sent.prioritySent)
            result |= kPriorityBit;
        QWriteLocker lock(&snapshotLock);
        RAID_PORT& stored = api.controllerBlocks[place].controllerInfo.volumes[m_volume];
        if ((result & kStandbyBit) != 0)
            stored.standbyTimer = m_standby;
        if ((result & kPriorityBit) != 0)
            stored.rebuildPriority = m_level;
        return SendVerdict::Sent;
    };
    ModelRequestDevice device(api);
    RequestOutcome outcome = RunRequest(device, m_basis ? &*m_basis : nullptr, run);
    outcome.result = result;
    if (outcome.refused())
        m_refusal = outcome.refusal;
    emit Finished(outcome);
}
