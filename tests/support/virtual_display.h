// A virtual X server (Xvfb) of a test's own, for what only a real display shows.
#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

// A virtual X server of the test's own, on a display that the server chooses itself (-displayfd):
// it never takes a display that another server holds or is starting on, and nothing of another
// server's (its socket, its lock) is touched. It is ended with SIGTERM, after which it leaves
// neither behind.
class VirtualDisplay {
public:
    ~VirtualDisplay() { Stop(); }

    bool Start()
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty())
            return false;
        int ready[2] = {-1, -1};
        if (::pipe2(ready, O_CLOEXEC) != 0)
            return false;
        // The server's end of the pipe stays open across its exec, under the same number.
        const int writer = ready[1];
        server_.setChildProcessModifier([writer] { (void)::fcntl(writer, F_SETFD, 0); });
        server_.start(xvfb, {QStringLiteral("-displayfd"), QString::number(writer), QStringLiteral("-nolisten"),
                             QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                             QStringLiteral("1024x768x24")});
        ::close(writer);
        // The number comes once the server takes connections; its end closes the pipe. The limits
        // only guard against a server that hangs: a loaded machine may take long to start one,
        // and a server that does not start skips the test.
        const QByteArray number = server_.waitForStarted(60000) ? ReadLine(ready[0], 60000) : QByteArray();
        ::close(ready[0]);
        bool ok = false;
        const int display = number.toInt(&ok);
        if (!ok || display < 0 || server_.state() != QProcess::Running) {
            Stop();
            return false;
        }
        display_ = QStringLiteral(":%1").arg(display);
        return true;
    }
    // The server ends as when the session is left.
    void Stop()
    {
        if (server_.state() == QProcess::NotRunning)
            return;
        server_.terminate();
        if (!server_.waitForFinished(10000)) {
            server_.kill();
            server_.waitForFinished(10000);
        }
    }
    [[nodiscard]] const QString& Display() const { return display_; }

private:
    // The first line that `fd` gives within `ms` (without its line end), empty when none comes.
    static QByteArray ReadLine(int fd, int ms)
    {
        QByteArray got;
        const QDeadlineTimer by(ms);
        while (!got.contains('\n') && !by.hasExpired()) {
            pollfd wait{fd, POLLIN, 0};
            const int ready = ::poll(&wait, 1, static_cast<int>(std::max<qint64>(1, by.remainingTime())));
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready <= 0)
                break;
            char buffer[32];
            const ssize_t n = ::read(fd, buffer, sizeof(buffer));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got.append(buffer, static_cast<qsizetype>(n));
        }
        const qsizetype end = got.indexOf('\n');
        return end < 0 ? QByteArray() : got.left(end);
    }

    QProcess server_;
    QString display_;
};
