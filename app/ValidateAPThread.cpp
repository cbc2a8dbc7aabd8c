/*
 * Waits up to a second before each heartbeat write; a stop request, flagged and signalled under
 * one mutex, cuts that wait short.
 */
#include "ValidateAPThread.h"

#include <QMutexLocker>

#include "VXRaidAPI.h"

ValidateAPThread::ValidateAPThread(QObject* parent) : QThread(parent) {}

ValidateAPThread::~ValidateAPThread()
{
    RequestStop();
    wait();
}

void ValidateAPThread::RequestStop()
{
    QMutexLocker lock(&m_lock);
    m_stop = true;
    m_wake.wakeAll();
}

void ValidateAPThread::run()
{
    for (;;) {
        {
            QMutexLocker lock(&m_lock);
            // A stop flagged before this wait would otherwise go unnoticed for up to a second.
            if (!m_stop)
                m_wake.wait(&m_lock, 1000);
            if (m_stop)
                return;
        }
        g_VXRaidAPI.HeartbeatFile(true);
    }
}
