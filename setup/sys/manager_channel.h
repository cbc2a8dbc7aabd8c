// How Setup asks a running manager to end before its files are replaced or removed.
//
// Contract with the manager (Quillon):
//   - Its runtime folder is $XDG_RUNTIME_DIR/quillon, or /tmp/quillon-<uid> when
//     XDG_RUNTIME_DIR is not set.
//   - "manager.pid" there holds the running manager's process id in decimal (one line); the
//     manager writes it at start-up and removes it when it ends.
//   - "flashing" there exists while the manager writes controller firmware; the manager creates
//     it before the first flash command and removes it when flashing has ended. Its first line is
//     the writing process's id; "start=<ticks>" (field 22 of /proc/<pid>/stat) and "exe=<path>"
//     lines follow. It counts as a flash only while that process runs the installed manager and,
//     with "start=", started at that time; an older manager's marker without "start=" counts while
//     its process runs the manager, one without any id while a manager runs. Whatever it says, it
//     counts only when that process may write the disks (its user is root, it holds the right to
//     write any file, or its user and groups may write a disk device by the device's owner, group
//     and mode): a user who may not open the disks cannot be flashing one, and cannot keep Setup
//     away by writing a marker. A marker holds only for its own user: the file must belong to
//     the folder's owner and the process it names must be a manager of that same user (root's
//     markers in root's folders), so no user holds back another's managers or Setup itself by
//     naming them. Anything else is stale or ignored: said, and a stale one removed when the
//     folder is Setup's own user's.
//   - Both files count only in a real folder (no link) owned by the manager's uid (Setup's own
//     for its own runtime folder) and writable by nobody else: a folder another user made at
//     that name is never read. They are opened in that open folder without following a link
//     and read only when fstat shows a small regular file.
//   - On SIGTERM the manager ends as when its window is closed for good: it saves what it
//     keeps and quits. If a flash is running it finishes the flash first.
// Setup signals only a process whose executable is the manager file of the install folder (the
// same file, known by its device and inode), identified once through a handle on the process
// (pidfd) and signalled through that handle, never by its id,
// never one while "flashing" exists, and waits for it to end up to a time-out. Managers run by
// other users (a system installation serves them all) have no pid file in Setup's own runtime
// folder: they are found in the process table by their executable, and their own runtime folders
// are searched for the flashing marker.
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

#include <sys/types.h>

namespace setupsys {

QString ManagerRuntimeDir();

enum class CloseManagerResult {
    NotRunning,   // no process runs the installed manager
    Closed,       // signalled and ended within the time-out
    StillRunning, // signalled and still running after the time-out
    Flashing,     // the manager is writing firmware: left alone
    Stopped,      // a manager is stopped (by a signal or a debugger): it cannot end; nothing is signalled
};

// Looks for the managers that run `managerPath` (the pid file in `runtimeDir`, and every process
// of the table whose executable it is) and, unless one of them flashes firmware, sends each
// SIGTERM and waits up to `timeoutMs` (in 100 ms steps of the injected sleep) for all to end. A
// stopped one is told at once (or when it is stopped at the end of the wait), not waited for.
CloseManagerResult CloseRunningManager(const QString& runtimeDir, const QString& managerPath, int timeoutMs);

// A process as Setup holds it from the moment it looks at it until it has ended: its id and a
// handle on that very process (a pidfd), so what is signalled and waited for is the process that
// was identified, even when its id is taken by another process meanwhile.
struct HeldProcess {
    pid_t pid = 0;
    int handle = -1;
};

// The process table as CloseRunningManager reads it; replaced by tests.
struct ProcessTable {
    // The executable of a live process ("" when there is none or it is a zombie).
    QString (*executable)(pid_t pid);
    // The device and inode of the file a live process runs (stat of /proc/<pid>/exe, which holds
    // for a file removed meanwhile too); false when there is no such process. A process is the
    // manager when these are the installed manager's, whatever its path string says.
    bool (*executableId)(pid_t pid, dev_t* dev, ino_t* ino);
    // A handle on the live process `pid` (pidfd_open), -1 when there is none; the caller closes it.
    int (*openHandle)(pid_t pid);
    // Whether the held process has ended (its handle is readable: it is a zombie or gone).
    bool (*ended)(const HeldProcess& process);
    // Sends SIGTERM through the handle (pidfd_send_signal); a process that has ended meanwhile
    // gets nothing and is no failure. False only when the signal could not be sent to a live one.
    bool (*sendTerminate)(const HeldProcess& process);
    // Every live process id.
    std::vector<pid_t> (*allProcesses)();
    // The runtime folders in which the manager run as process `pid` keeps its markers: its
    // XDG_RUNTIME_DIR's "quillon", /run/user/<uid>/quillon and /tmp/quillon-<uid>.
    QStringList (*runtimeDirs)(pid_t pid);
    // The uid that runs `pid` (the owner of /proc/<pid>), -1 when there is no such process.
    long (*ownerUid)(pid_t pid);
    // The start time of `pid` (field 22 of /proc/<pid>/stat), -1 when there is no such process.
    long long (*startTime)(pid_t pid);
    // Whether `pid` is stopped (State T or t of /proc/<pid>/status).
    bool (*stopped)(pid_t pid);
    // Whether `pid` may write the disks the manager works on (see the contract above), from the
    // Uid, Gid, Groups and CapEff lines of /proc/<pid>/status against DiskDevices().
    bool (*mayWriteDisks)(pid_t pid);
};

// The disks a manager may work on, as their device nodes are: /dev/<name> for each whole SCSI/ATA
// disk of /sys/block (sd*), its owner, group and mode.
struct DiskDevice {
    QString path;
    uid_t owner = 0;
    gid_t group = 0;
    mode_t mode = 0;
};
std::vector<DiskDevice> DiskDevices();
// Whether a process of these credentials may write one of `disks` (root, the right to write any
// file, or the owner's, group's or others' write bit as the kernel applies them).
bool CredentialsMayWriteDisks(uid_t fsuid, gid_t fsgid, const std::vector<gid_t>& groups, bool overridesModes,
                              const std::vector<DiskDevice>& disks);
// The table in force, and the real system's (what ResetProcesses puts back).
ProcessTable& Processes();
ProcessTable RealProcessTable();
void ResetProcesses();

}  // namespace setupsys
