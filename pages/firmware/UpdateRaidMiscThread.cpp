#include "UpdateRaidMiscThread.h"

#include <QWriteLocker>

#include "VXRaidAPI.h"
#include "platform/clock.h"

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
}

void UpdateRaidMiscThread::run()
{
    // Nothing to send, or no such volume slot: nothing touches the device or the snapshot.
    if (m_flags == 0 || m_controller >= kMaxControllers || m_volume >= kControllerVolumes) {
        emit UpdateFinish(m_flags, 0);
        return;
    }
    CVXRaidAPI& api = g_VXRaidAPI;
    while (!api.TrySetDeviceBusy()) {
        if (isInterruptionRequested()) {
            emit UpdateFinish(m_flags, 0);
            return;
        }
        platform::SleepMs(kBusyStepMs);
    }
    // A poll or a rescan that held the device meanwhile may have put another board or another
    // volume at the place the page showed.
    // The last poll may be seconds old: the board and the volume, as the controller itself reports
    // them, must still be those as well.
    if (m_basis && (m_basis->HoldingPlace() != m_controller ||
                    !api.CheckVolumeRecord(m_controller, m_volume, m_basis->SendCheck()))) {
        api.SetDeviceBusy(false);
        emit RequestRefused();
        return;
    }
    unsigned char result = 0;
    if ((m_flags & kStandbyBit) != 0 && api.SetStandbyTimer(m_controller, m_volume, m_standby)) {
        result |= kStandbyBit;
        QWriteLocker lock(&snapshotLock);
        api.controllerBlocks[m_controller].controllerInfo.volumes[m_volume].standbyTimer = m_standby;
    }
    if ((m_flags & kPriorityBit) != 0 && api.SetRebuildPriority(m_controller, m_volume, m_level)) {
        result |= kPriorityBit;
        QWriteLocker lock(&snapshotLock);
        api.controllerBlocks[m_controller].controllerInfo.volumes[m_volume].rebuildPriority = m_level;
    }
    api.SetDeviceBusy(false);
    emit UpdateFinish(m_flags, result);
}
