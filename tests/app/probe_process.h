// The manager's run as a process of its own (shell_start_probe) for the tests that look at it from
// outside: its environment, its lines on standard output and its end, every wait bounded.
#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>

namespace probe {

// The system's environment with the display platform and the runtime and data folders in `runtime`.
inline QProcessEnvironment Environment(const QTemporaryDir& runtime, const QString& platform = QStringLiteral("offscreen"))
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), runtime.filePath(QStringLiteral("data")));
    return env;
}

// Reads the process's output into `out` until `line` has come, the process has ended or `ms` have
// passed; true when the line came.
inline bool WaitForLine(QProcess& process, QByteArray& out, const QByteArray& line, int ms)
{
    const QDeadlineTimer by(ms);
    while (!out.contains(line) && process.state() == QProcess::Running && !by.hasExpired()) {
        if (process.waitForReadyRead(static_cast<int>(std::max<qint64>(1, by.remainingTime()))))
            out += process.readAllStandardOutput();
    }
    out += process.readAllStandardOutput();
    return out.contains(line);
}

// Whether the process ends within `ms` (one that has already ended has); one that does not is
// killed (and waited for).
inline bool EndsWithin(QProcess& process, int ms)
{
    // waitForFinished is false for a process that has already ended, as one may have while its
    // output was read.
    if (process.state() == QProcess::NotRunning || process.waitForFinished(ms) ||
        process.state() == QProcess::NotRunning)
        return true;
    process.kill();
    process.waitForFinished(30000);
    return false;
}

}  // namespace probe
