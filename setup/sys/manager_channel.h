// How Setup asks a running manager to end before its files are replaced or removed.
//
// Contract with the manager (Quillon):
//   - Its runtime folder is $XDG_RUNTIME_DIR/quillon, or /tmp/quillon-<uid> when
//     XDG_RUNTIME_DIR is not set.
//   - "manager.pid" there holds the running manager's process id in decimal (one line); the
//     manager writes it at start-up and removes it when it ends.
//   - "flashing" there exists while the manager writes controller firmware; the manager creates
//     it before the first flash command and removes it when flashing has ended.
//   - On SIGTERM the manager ends as when its window is closed for good: it saves what it
//     keeps and quits. If a flash is running it finishes the flash first.
// Setup signals only a process whose executable is the manager file of the install folder,
// never one while "flashing" exists, and waits for it to end up to a time-out.
#pragma once

#include <QString>

#include <sys/types.h>

namespace setupsys {

QString ManagerRuntimeDir();

enum class CloseManagerResult {
    NotRunning,   // no pid file, or the pid is not the installed manager
    Closed,       // signalled and ended within the time-out
    StillRunning, // signalled and still running after the time-out
    Flashing,     // the manager is writing firmware: left alone
};

// Looks for the manager `managerPath` in `runtimeDir` and, unless it flashes firmware, sends it
// SIGTERM and waits up to `timeoutMs` (in 100 ms steps of the injected sleep).
CloseManagerResult CloseRunningManager(const QString& runtimeDir, const QString& managerPath, int timeoutMs);

// The process table as CloseRunningManager reads it; replaced by tests.
struct ProcessTable {
    // The executable of a live process ("" when there is none or it is a zombie).
    QString (*executable)(pid_t pid);
    bool (*sendTerminate)(pid_t pid);
};
ProcessTable& Processes();
void ResetProcesses();

}  // namespace setupsys
