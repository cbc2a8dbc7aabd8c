// The outside world as Setup sees it: message boxes, process starts, waiting, the identity of
// the operating system and the folders it installs into. Every piece is replaceable, so tests
// run Setup's procedures against temporary folders without opening a box, starting a program
// or waiting for real.
#pragma once

#include <QString>
#include <QStringList>

class QProcess;

#include <functional>
#include <optional>
#include <vector>

#include <sys/types.h>

namespace setupsys {

struct FsIdentity;

// Who a program Setup starts for a user runs as, and what it gets: that user's uid, group and
// groups, the whole environment (NAME=value), its working folder. Its standard input, output and
// error are /dev/null, and it runs in a session of its own, away from Setup's terminal.
struct LaunchAccount {
    uid_t uid = 0;
    gid_t gid = 0;
    std::vector<gid_t> groups;
    QString name;              // the user's name, for messages
    QStringList environment;
    QString folder;
};

// What the original version query reported; Linux reports no NT platform at all.
struct OsVersion {
    static constexpr int kPlatformNone = 0;
    static constexpr int kPlatformNT = 2;
    int platformId = kPlatformNone;
    int major = 0;
    int minor = 0;
};

struct SystemHooks {
    // Shows `text` under `caption` and waits for the user (OK only).
    std::function<void(const QString& caption, const QString& text)> messageBox;
    // Tells the user `line` on standard output (what a run without a window has to say).
    std::function<void(const QString& line)> printLine;
    // Starts `program` (an absolute path) with `args`, without a shell and without waiting.
    std::function<bool(const QString& program, const QStringList& args)> startProcess;
    // The same as the user `account` names, with its environment and folder (StartAs); false,
    // with `why`, when it was not started.
    std::function<bool(const QString& program, const QStringList& args, const LaunchAccount& account, QString* why)>
        startAs;
    // Waits `ms` milliseconds.
    std::function<void(int ms)> sleep;
    // The effective user: 0 installs for the whole system under /opt.
    std::function<uid_t()> effectiveUid;
    // The home folder of user `uid` ("" when there is no such user).
    std::function<QString(uid_t uid)> userHome;
    // A named step of the work (tests act there: replace a file between two steps); nothing.
    std::function<void(const char* step)> step;
    // Operating-system identity; Linux is neither a 32-bit process on a 64-bit Windows nor NT 6.
    OsVersion osVersion;
    bool wow64Process = false;
};

// The hooks in force; set to the real system at start-up.
SystemHooks& Hooks();
// Puts back the real system (message boxes on the GUI or stderr, detached processes, real sleeps).
void ResetHooks();

// The folders Setup writes to.
//   system install (effective uid 0): <root>/opt/<folder>, menu <root>/usr/local/share/applications,
//     autostart <root>/etc/xdg/autostart, registry stand-in <root>/var/lib/quillon-setup,
//     lock <root>/run/quillon-setup (a folder of its own: any user may write to /run/lock);
//   per-user install: $XDG_DATA_HOME/<folder>, menu $XDG_DATA_HOME/applications, autostart
//     $XDG_CONFIG_HOME/autostart, registry stand-in $XDG_DATA_HOME/quillon-setup, lock
//     $XDG_RUNTIME_DIR (else $XDG_DATA_HOME/quillon-setup, never a name in /tmp that another
//     user could take first).
// The desktop folder is the user's ($XDG_DESKTOP_DIR, else the one of user-dirs.dirs, else
// ~/Desktop). A system install started through sudo or pkexec (SUDO_UID, PKEXEC_UID) puts the
// launcher on the desktop of the user who started it: the one of that user's user-dirs.dirs, else
// <their home>/Desktop, and the launcher belongs to that user (`desktopOwner`).
// <root> is empty unless QUILLON_SETUP_ROOT names a folder (tests and demos); a system install
// honours it only for a folder of root's that nobody else may write, nor any folder above it
// (one with the sticky bit, such as /tmp, aside), and then finds users' homes below it too.
// A system install takes no folder from the environment: the homes of root and of the invoking
// user are those of the user database, and their files are reached as WriteFileForUser does.
struct SystemLayout {
    QString error;  // why Setup cannot work with these folders; empty when it can
    bool systemInstall = false;
    QString installBase;
    QString menuDir;
    QString autostartDir;
    QString registryFile;
    QString desktopDir;  // empty: the user it is for has no home in the user database
    long desktopOwner = -1;  // the uid that gets the desktop launcher, -1: whoever writes it
    // A system install's invoking user (SUDO_UID, PKEXEC_UID), -1 for none: what they own on the
    // medium is taken only where it gives them no rights (no program).
    long invokingUid = -1;
    QString lockDir;
    QString iconThemeDir;  // <root>/usr/local/share/icons/hicolor or $XDG_DATA_HOME/icons/hicolor
    QString toolDir;       // <root>/usr/bin: the menu and icon cache tools, used when present
    // The data folders in which the manager may keep its heartbeat when its program folder is
    // not writable to it: the user's and, through sudo or pkexec, the invoking user's.
    QStringList managerDataDirs;
};
SystemLayout CurrentLayout();

// The environment variable that moves Setup's system folders (tests and demos); the programs
// Setup starts never inherit it.
extern const char* const kRootVariable;
// The environment variable that names the emulator state folder the manager works on instead of
// the machine's disks (QUILLON_SIM_STATE), and its value in Setup's environment ("" when unset).
extern const char* const kSimStateVariable;
[[nodiscard]] QString EmulatorStateNamed();
// The programs Setup starts run in their own folder with Setup's own variables removed.
void PrepareChildProcess(QProcess& process, const QString& program, const QStringList& args);

// The invoking user's identity towards files, for a system installation through sudo or pkexec:
// their uid, group and groups from the user database (a uid without an entry gets SUDO_GID, else
// the overflow group, and no groups); nothing otherwise.
std::optional<FsIdentity> InvokerIdentity();

// For a system installation through sudo or pkexec: the display's authority (the file XAUTHORITY
// names, else .Xauthority in the invoking user's home of the user database) as that user may read
// it, so root's own cookies never go to a display the user names. Its bytes are copied into a
// memory file of Setup's that XAUTHORITY names from then on; one they may not read (or a link, a
// FIFO, a file above 1 MiB) is dropped: the display is then used without an authority, and `note`
// says why. Nothing otherwise. The programs Setup starts get XAUTHORITY as the session had it.
void UseInvokersDisplayAuthority(QString* note);

// The user a program Setup starts for the user runs as (the installed manager), with an
// environment of their own: through sudo or pkexec the invoking user, run by root itself root,
// each with HOME, USER, LOGNAME, SHELL and PATH from the user database, the session's display
// variables, and XDG_RUNTIME_DIR (with its session bus) only where /run/user/<uid> is a folder of
// theirs, and QUILLON_SIM_STATE when Setup has it and it names a folder that user may read; a
// per-user installation Setup's own user with Setup's environment. False, with `why`, when the
// user is not in the user database, or when Setup has a QUILLON_SIM_STATE that user could not
// use (the manager would work on the machine's disks instead): nothing is started for them then.
[[nodiscard]] bool AccountForLaunch(const QString& program, LaunchAccount* account, QString* why);

// Starts `program` detached as `account` says: its groups, group and user taken for good (a
// Setup that is not root starts only as itself) and, started by root, a new session keyring of
// that user's (nothing of Setup's session keyring goes with it), its environment only, in its
// folder, standard input, output and error /dev/null, a session of its own, every other
// descriptor closed. False when it could not be started (`why` says why).
bool StartAs(const QString& program, const QStringList& args, const LaunchAccount& account, QString* why = nullptr);

}  // namespace setupsys
