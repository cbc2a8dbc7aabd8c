// The heartbeat thread: while it runs it rewrites the heartbeat file once a second, so a reader can
// tell that the manager is alive. The main window constructs it and does not start it.
#pragma once

#include <QMutex>
#include <QThread>
#include <QWaitCondition>

class ValidateAPThread : public QThread {
    Q_OBJECT
public:
    explicit ValidateAPThread(QObject* parent);
    // A started thread is stopped and waited for.
    ~ValidateAPThread() override;

    void RequestStop();

protected:
    void run() override;

private:
    QMutex m_lock;
    QWaitCondition m_wake;
    bool m_stop = false;
};
