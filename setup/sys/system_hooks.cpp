#include "setup/sys/system_hooks.h"

#include "setup/sys/file_ops.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <grp.h>
#include <linux/keyctl.h>
#include <pwd.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace setupsys {

const char* const kRootVariable = "QUILLON_SETUP_ROOT";
const char* const kSimStateVariable = "QUILLON_SIM_STATE";

namespace {

void StderrMessage(const QString& caption, const QString& text)
{
    std::fprintf(stderr, "%s: %s\n", qPrintable(caption), qPrintable(text));
}

// QUILLON_SETUP_ROOT as a system install may use it: "" when it is not set; else the folder when
// it and every folder above it are root's and nobody else may write them (a sticky folder such
// as /tmp may be written by others: they cannot rename or remove what root has in it), else ""
// with `why`.
QString SetupRoot(QString* why)
{
    const QString v = qEnvironmentVariable(kRootVariable);
    if (v.isEmpty())
        return QString();
    const QString clean = QDir::cleanPath(v);
    if (!QDir::isAbsolutePath(clean)) {
        *why = QStringLiteral("%1=%2 is no absolute path").arg(QLatin1String(kRootVariable), v);
        return QString();
    }
    if (Hooks().effectiveUid() != 0)
        return clean == QLatin1String("/") ? QString() : clean;
    UniqueFd fd(::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    QString at;
    const QStringList parts = clean.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (int i = 0; fd.valid() && i <= parts.size(); ++i) {
        struct stat st {};
        const bool last = i == parts.size();
        if (::fstat(fd.get(), &st) != 0 || (st.st_uid != 0 && st.st_uid != ::geteuid()) ||
            ((st.st_mode & (S_IWGRP | S_IWOTH)) && (last || !(st.st_mode & S_ISVTX)))) {
            *why = QStringLiteral("%1=%2 is not used: %3 is not a folder of root's that only root may write. Setup "
                                  "has changed nothing.")
                       .arg(QLatin1String(kRootVariable), v, at.isEmpty() ? QStringLiteral("/") : at);
            return QString();
        }
        if (last)
            return clean == QLatin1String("/") ? QString() : clean;
        at += QLatin1Char('/') + parts[i];
        fd.reset(::openat(fd.get(), QFile::encodeName(parts[i]).constData(),
                          O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    }
    *why = QStringLiteral("%1=%2 is not used: %3 is a symbolic link, no folder or cannot be opened. Setup has "
                          "changed nothing.")
               .arg(QLatin1String(kRootVariable), v, at);
    return QString();
}

SystemHooks RealHooks()
{
    SystemHooks h;
    h.messageBox = StderrMessage;
    h.printLine = [](const QString& line) {
        std::fprintf(stdout, "%s\n", qPrintable(line));
        std::fflush(stdout);
    };
    h.startProcess = [](const QString& program, const QStringList& args) {
        if (!QDir::isAbsolutePath(program))
            return false;
        QProcess process;
        PrepareChildProcess(process, program, args);
        return process.startDetached();
    };
    h.startAs = [](const QString& program, const QStringList& args, const LaunchAccount& account, QString* why) {
        return StartAs(program, args, account, why);
    };
    h.sleep = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
    h.effectiveUid = [] { return geteuid(); };
    h.userHome = [](uid_t uid) {
        const struct passwd* pw = ::getpwuid(uid);
        if (!pw || !pw->pw_dir || pw->pw_dir[0] != '/')
            return QString();
        // A moved machine moves its homes with it.
        QString why;
        return SetupRoot(&why) + QDir::cleanPath(QFile::decodeName(pw->pw_dir));
    };
    h.step = [](const char*) {};
    return h;
}

QString EnvPath(const char* name, const QString& fallback)
{
    const QString v = qEnvironmentVariable(name);
    return QDir::isAbsolutePath(v) ? QDir::cleanPath(v) : fallback;
}

// XDG_DESKTOP_DIR of the bytes of a user-dirs.dirs, with $HOME as `home`; "" when it names none.
QString DesktopFromUserDirs(const QByteArray& bytes, const QString& home)
{
    QString desktop;
    // user-dirs.dirs holds lines such as XDG_DESKTOP_DIR="$HOME/Desktop".
    const QStringList lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        if (!line.startsWith(QLatin1String("XDG_DESKTOP_DIR=")))
            continue;
        QString v = line.mid(16).trimmed();
        if (v.size() >= 2 && v.startsWith(QLatin1Char('"')) && v.endsWith(QLatin1Char('"')))
            v = v.mid(1, v.size() - 2);
        v.replace(QLatin1String("$HOME"), home);
        if (QDir::isAbsolutePath(v))
            desktop = QDir::cleanPath(v);
    }
    return desktop;
}

// The desktop folder that user-dirs.dirs in `configHome` names; read without blocking and, for
// a user `uid` (-1: Setup's own user's environment), reached as WriteFileForUser reaches that
// user's folders: what cannot be read so names no folder.
QString DesktopOfUserDirs(const QString& configHome, const QString& home, long uid)
{
    QByteArray bytes;
    QString why;
    const QString name = QStringLiteral("user-dirs.dirs");
    const DataFileRead read = uid < 0 ? ReadDataFile(configHome + QLatin1Char('/') + name, 65535, &bytes, &why)
                                      : ReadFileForUser(configHome, name, static_cast<uid_t>(uid), 65535, &bytes);
    return read == DataFileRead::Read ? DesktopFromUserDirs(bytes, home) : QString();
}

// The user who started Setup through sudo or pkexec, or -1.
long InvokingUid()
{
    for (const char* name : {"SUDO_UID", "PKEXEC_UID"}) {
        bool ok = false;
        const long uid = qEnvironmentVariable(name).toLong(&ok);
        if (ok && uid > 0 && uid < 0x7fffffff)
            return uid;
    }
    return -1;
}

// A user database entry, copied out of the library's buffers.
struct UserEntry {
    uid_t uid = 0;
    gid_t gid = 0;
    QByteArray name;
    QString home;
    QString shell;
};

std::optional<UserEntry> LookUpUser(uid_t uid)
{
    std::vector<char> buffer(16384);
    struct passwd pw {};
    struct passwd* found = nullptr;
    if (::getpwuid_r(uid, &pw, buffer.data(), buffer.size(), &found) != 0 || !found || !pw.pw_name)
        return std::nullopt;
    UserEntry entry;
    entry.uid = pw.pw_uid;
    entry.gid = pw.pw_gid;
    entry.name = QByteArray(pw.pw_name);
    entry.home = pw.pw_dir ? QFile::decodeName(pw.pw_dir) : QString();
    entry.shell = pw.pw_shell ? QFile::decodeName(pw.pw_shell) : QString();
    return entry;
}

// The groups of `user` as a login gives them (initgroups): their own group and those that list them.
std::vector<gid_t> GroupsOf(const UserEntry& user)
{
    int count = 64;
    std::vector<gid_t> groups(static_cast<size_t>(count));
    while (::getgrouplist(user.name.constData(), user.gid, groups.data(), &count) < 0 && count < 65536) {
        count = std::max(count, static_cast<int>(groups.size()) * 2);
        groups.resize(static_cast<size_t>(count));
    }
    groups.resize(static_cast<size_t>(std::max(count, 0)));
    return groups;
}

// The variables of the session the wizard shows on that a program started for the user takes
// as they are: the display it is to use, and the language. Strings only: the program runs with
// the user's rights, and reads what they name as that user.
const char* const kSessionVariables[] = {"DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "QT_QPA_PLATFORM",
                                         "XDG_SESSION_TYPE", "XDG_CURRENT_DESKTOP", "LANG", "LANGUAGE"};

// XAUTHORITY as the session named it, once UseInvokersDisplayAuthority has pointed the variable
// at Setup's own copy.
struct SessionAuthority {
    bool replaced = false;
    bool set = false;
    QString value;
};

SessionAuthority& KeptAuthority()
{
    static SessionAuthority kept;
    return kept;
}

// `env` with XAUTHORITY as the session had it, for a program Setup starts.
void RestoreSessionAuthority(QProcessEnvironment* env)
{
    const SessionAuthority& kept = KeptAuthority();
    if (!kept.replaced)
        return;
    if (kept.set)
        env->insert(QStringLiteral("XAUTHORITY"), kept.value);
    else
        env->remove(QStringLiteral("XAUTHORITY"));
}

constexpr qint64 kMaxAuthorityBytes = 1 << 20;

}  // namespace

void UseInvokersDisplayAuthority(QString* note)
{
    const std::optional<FsIdentity> invoker = InvokerIdentity();
    if (!invoker)
        return;
    SessionAuthority& kept = KeptAuthority();
    if (!kept.replaced) {
        kept.set = qEnvironmentVariableIsSet("XAUTHORITY");
        kept.value = qEnvironmentVariable("XAUTHORITY");
    }
    // Where the X library looks without the variable: the home, here the invoking user's.
    QString path = kept.value;
    if (path.isEmpty()) {
        const QString home = Hooks().userHome(invoker->uid);
        if (QDir::isAbsolutePath(home))
            path = QDir::cleanPath(home) + QStringLiteral("/.Xauthority");
    }
    QByteArray bytes;
    QString why;
    if (!path.isEmpty() && !QDir::isAbsolutePath(path)) {
        *note = QStringLiteral("XAUTHORITY=%1 is no absolute path.").arg(path);
    } else if (!path.isEmpty() && ReadDataFileAt(AT_FDCWD, path, path, kMaxAuthorityBytes, &bytes, &why, nullptr,
                                                 &*invoker) == DataFileRead::Refused) {
        *note = why;
    }
    const int fd = ::memfd_create("xauthority", MFD_CLOEXEC);
    const bool copied = fd >= 0 && ::write(fd, bytes.constData(), static_cast<size_t>(bytes.size())) == bytes.size();
    if (!copied && fd >= 0)
        ::close(fd);
    if (!copied && !bytes.isEmpty())
        *note = QStringLiteral("the display's authority %1 cannot be copied (%2).")
                    .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
    // The copy stays open for the whole run: the toolkit reads it by this name when it connects.
    qputenv("XAUTHORITY", copied ? "/proc/self/fd/" + QByteArray::number(fd) : QByteArray("/dev/null"));
    kept.replaced = true;
    if (!note->isEmpty())
        *note += QStringLiteral(" Setup uses the display without its authority.");
}

std::optional<FsIdentity> InvokerIdentity()
{
    if (Hooks().effectiveUid() != 0)
        return std::nullopt;
    const long uid = InvokingUid();
    if (uid <= 0)
        return std::nullopt;
    FsIdentity id;
    id.uid = static_cast<uid_t>(uid);
    if (const std::optional<UserEntry> user = LookUpUser(id.uid)) {
        id.gid = user->gid;
        id.groups = GroupsOf(*user);
        return id;
    }
    bool ok = false;
    const long gid = qEnvironmentVariable("SUDO_GID").toLong(&ok);
    id.gid = ok && gid > 0 && gid < 0x7fffffff ? static_cast<gid_t>(gid) : static_cast<gid_t>(65534);
    return id;
}

bool AccountForLaunch(const QString& program, LaunchAccount* account, QString* why)
{
    *account = LaunchAccount();
    account->folder = QFileInfo(program).absolutePath();
    if (!CurrentLayout().systemInstall) {
        // A per-user installation starts the manager as Setup's own user, in Setup's own session.
        account->uid = ::geteuid();
        account->gid = ::getegid();
        const int count = ::getgroups(0, nullptr);
        account->groups.resize(static_cast<size_t>(std::max(count, 0)));
        if (count > 0)
            account->groups.resize(static_cast<size_t>(std::max(::getgroups(count, account->groups.data()), 0)));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QString::fromLatin1(kRootVariable));
        account->environment = env.toStringList();
        return true;
    }
    // Root works for the user who ran sudo or pkexec; run by root itself, for root.
    const long invoker = InvokingUid();
    const uid_t uid = invoker > 0 ? static_cast<uid_t>(invoker) : 0;
    const std::optional<UserEntry> user = LookUpUser(uid);
    if (!user) {
        *why = QStringLiteral("%1 has no entry in the user database, so Setup cannot start the program as that "
                              "user; it starts it as nobody else")
                   .arg(OwnerText(uid));
        return false;
    }
    account->uid = uid;
    account->gid = user->gid;
    account->groups = GroupsOf(*user);
    account->name = QString::fromLocal8Bit(user->name);
    // Their home as the user database has it. QUILLON_SETUP_ROOT moves only what Setup installs:
    // the program runs in the user's real home, so its data and state folders are theirs.
    const QString home = QDir::isAbsolutePath(user->home) ? QDir::cleanPath(user->home) : QStringLiteral("/");
    QStringList env;
    env << QStringLiteral("HOME=") + home << QStringLiteral("USER=") + account->name
        << QStringLiteral("LOGNAME=") + account->name
        << QStringLiteral("SHELL=") + (QDir::isAbsolutePath(user->shell) ? user->shell : QStringLiteral("/bin/sh"))
        << (uid == 0 ? QStringLiteral("PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin")
                     : QStringLiteral("PATH=/usr/local/bin:/usr/bin:/bin"));
    QProcessEnvironment own = QProcessEnvironment::systemEnvironment();
    RestoreSessionAuthority(&own);
    for (const char* name : kSessionVariables) {
        const QString key = QString::fromLatin1(name);
        if (own.contains(key))
            env << key + QLatin1Char('=') + own.value(key);
    }
    for (const QString& key : own.keys()) {
        if (key.startsWith(QLatin1String("LC_")))
            env << key + QLatin1Char('=') + own.value(key);
    }
    // Their runtime folder only where the system made it for them: never one Setup's environment
    // names, never one that is missing (the program would make it, as them, where it may).
    QString ignored;
    const QString runtime = SetupRoot(&ignored) + QStringLiteral("/run/user/%1").arg(uid);
    struct stat st {};
    if (::lstat(QFile::encodeName(runtime).constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == uid &&
        (st.st_mode & (S_IWGRP | S_IWOTH)) == 0) {
        env << QStringLiteral("XDG_RUNTIME_DIR=") + runtime;
        const QString bus = runtime + QStringLiteral("/bus");
        if (::lstat(QFile::encodeName(bus).constData(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_uid == uid)
            env << QStringLiteral("DBUS_SESSION_BUS_ADDRESS=unix:path=") + bus;
    }
    // The emulator Setup was started with is the launched manager's too, so that a try on the
    // emulator never works on the machine's disks: passed on as a folder that user may read.
    const QString simState = own.value(QLatin1String(kSimStateVariable));
    if (!simState.isEmpty()) {
        const QString clean = QDir::cleanPath(simState);
        const FsIdentity as{uid, account->gid, account->groups};
        int error = ENOENT;
        static const QRegularExpression control(QStringLiteral("[\\x00-\\x1f\\x7f]"));
        if (!QDir::isAbsolutePath(clean) || clean.contains(control) ||
            !OpenFolderAs(uid == 0 ? nullptr : &as, clean, &error).valid()) {
            *why = QStringLiteral("%1=%2 names no emulator state folder that %3 may read (%4), and without it the "
                                  "manager would work on this machine's disks; make the folder theirs or leave %1 out")
                       .arg(QLatin1String(kSimStateVariable), simState, OwnerText(uid),
                            QString::fromLocal8Bit(std::strerror(error)));
            return false;
        }
        env << QLatin1String(kSimStateVariable) + QLatin1Char('=') + clean;
    }
    account->environment = env;
    return true;
}

QString EmulatorStateNamed()
{
    return qEnvironmentVariable(kSimStateVariable);
}

bool StartAs(const QString& program, const QStringList& args, const LaunchAccount& account, QString* why)
{
    QString dummy;
    if (!why)
        why = &dummy;
    if (!QDir::isAbsolutePath(program)) {
        *why = QStringLiteral("it is no absolute path");
        return false;
    }
    const bool root = ::geteuid() == 0;
    if (!root && account.uid != ::geteuid()) {
        *why = QStringLiteral("only root may start a program as %1").arg(OwnerText(account.uid));
        return false;
    }
    // Everything the child needs is made here: between fork and exec it calls only what is safe
    // in a child of a process with threads.
    std::vector<QByteArray> argStore{QFile::encodeName(program)};
    for (const QString& a : args)
        argStore.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& a : argStore)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<QByteArray> envStore;
    for (const QString& e : account.environment)
        envStore.push_back(e.toLocal8Bit());
    std::vector<char*> envp;
    for (QByteArray& e : envStore)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    const QByteArray folder = QFile::encodeName(account.folder);
    const std::vector<gid_t> groups = account.groups;
    const long maxFd = std::max(::sysconf(_SC_OPEN_MAX), 1024L);
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
        *why = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    const pid_t middle = ::fork();
    if (middle < 0) {
        *why = QString::fromLocal8Bit(std::strerror(errno));
        ::close(report[0]);
        ::close(report[1]);
        return false;
    }
    if (middle == 0) {
        // A session of its own, then a child of that, so the program is nobody's child here and
        // never gets Setup's terminal.
        (void)::setsid();
        const pid_t started = ::fork();
        if (started != 0)
            ::_exit(started < 0 ? 1 : 0);
        int step = 0;
        const auto fail = [&](int) {
            const int error[2] = {step, errno};
            (void)!::write(report[1], error, sizeof error);
            ::_exit(127);
        };
        struct sigaction dfl {};
        dfl.sa_handler = SIG_DFL;
        for (int sig = 1; sig < NSIG; ++sig)
            (void)::sigaction(sig, &dfl, nullptr);
        sigset_t none;
        sigemptyset(&none);
        (void)::sigprocmask(SIG_SETMASK, &none, nullptr);
        step = 1;
        const int null = ::open("/dev/null", O_RDWR);
        if (null < 0 || ::dup2(null, 0) < 0 || ::dup2(null, 1) < 0 || ::dup2(null, 2) < 0)
            fail(0);
        if (null > 2)
            ::close(null);
        if (root) {
            // The raw calls: in this child of one thread they are the user's for good.
            step = 2;
            if (::syscall(SYS_setgroups, groups.size(), groups.empty() ? nullptr : groups.data()) != 0 ||
                ::syscall(SYS_setresgid, account.gid, account.gid, account.gid) != 0 ||
                ::syscall(SYS_setresuid, account.uid, account.uid, account.uid) != 0)
                fail(0);
            // No way back to root is left.
            if (account.uid != 0 && ::syscall(SYS_setresuid, 0, 0, 0) == 0)
                fail(0);
            // A session keyring of its own, made as the user, as a login starts one: nothing of
            // Setup's session (keys root added there, or a debugger of the user's could read)
            // goes with the program. A kernel without keys has none to carry.
            step = 5;
            if (::syscall(SYS_keyctl, KEYCTL_JOIN_SESSION_KEYRING, nullptr) < 0 && errno != ENOSYS)
                fail(0);
        }
        step = 3;
        if (::chdir(folder.constData()) != 0)
            fail(0);
        if (::syscall(SYS_close_range, 3U, ~0U, 4U /* CLOSE_RANGE_CLOEXEC */) != 0) {
            for (long fd = 3; fd < maxFd; ++fd) {
                if (fd != report[1])
                    (void)::fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
            }
        }
        step = 4;
        ::execve(argv[0], argv.data(), envp.data());
        fail(0);
    }
    ::close(report[1]);
    int status = 0;
    while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
    }
    int error[2] = {0, 0};
    ssize_t got = 0;
    do {
        got = ::read(report[0], error, sizeof error);
    } while (got < 0 && errno == EINTR);
    ::close(report[0]);
    if (got == static_cast<ssize_t>(sizeof error)) {
        const char* const steps[] = {"",
                                     "its standard streams cannot be set",
                                     "it cannot take the user's identity",
                                     "its folder cannot be entered",
                                     "it cannot be run",
                                     "it cannot start a session keyring of its own"};
        *why = QStringLiteral("%1 (%2)")
                   .arg(QString::fromLatin1(steps[std::clamp(error[0], 0, 5)]),
                        QString::fromLocal8Bit(std::strerror(error[1])));
        return false;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        *why = QStringLiteral("it could not be started");
        return false;
    }
    return true;
}

void PrepareChildProcess(QProcess& process, const QString& program, const QStringList& args)
{
    process.setProgram(program);
    process.setArguments(args);
    process.setWorkingDirectory(QFileInfo(program).absolutePath());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QString::fromLatin1(kRootVariable));
    RestoreSessionAuthority(&env);
    process.setProcessEnvironment(env);
}

SystemHooks& Hooks()
{
    static SystemHooks hooks = RealHooks();
    return hooks;
}

void ResetHooks()
{
    Hooks() = RealHooks();
}

SystemLayout CurrentLayout()
{
    SystemLayout l;
    l.systemInstall = Hooks().effectiveUid() == 0;
    const QString root = SetupRoot(&l.error);
    l.toolDir = root + QStringLiteral("/usr/bin");
    if (l.systemInstall) {
        l.installBase = root + QStringLiteral("/opt");
        l.menuDir = root + QStringLiteral("/usr/local/share/applications");
        l.autostartDir = root + QStringLiteral("/etc/xdg/autostart");
        l.registryFile = root + QStringLiteral("/var/lib/quillon-setup/registry.json");
        l.lockDir = root + QStringLiteral("/run/quillon-setup");
        l.iconThemeDir = root + QStringLiteral("/usr/local/share/icons/hicolor");
        // The environment may be the invoking user's (sudo -E, su -m): the homes come from the
        // user database, root's own of the real uid.
        const uid_t self = ::getuid();
        const QString own = QDir::cleanPath(Hooks().userHome(self));
        if (QDir::isAbsolutePath(own))
            l.managerDataDirs << own + QStringLiteral("/.local/share/Quillon");
        const long invoker = InvokingUid();
        l.invokingUid = invoker;
        const QString invokerHome = invoker > 0 ? Hooks().userHome(static_cast<uid_t>(invoker)) : QString();
        if (QDir::isAbsolutePath(invokerHome)) {
            const QString h = QDir::cleanPath(invokerHome);
            const QString desktop = DesktopOfUserDirs(h + QStringLiteral("/.config"), h, invoker);
            l.desktopDir = desktop.isEmpty() ? h + QStringLiteral("/Desktop") : desktop;
            l.desktopOwner = invoker;
            l.managerDataDirs << h + QStringLiteral("/.local/share/Quillon");
            l.managerDataDirs.removeDuplicates();
        } else if (invoker > 0) {
            // An invoker without a home in the user database has no desktop Setup could find:
            // none is made up (root's own is not theirs).
            l.desktopOwner = invoker;
        } else if (QDir::isAbsolutePath(own)) {
            const QString desktop = DesktopOfUserDirs(own + QStringLiteral("/.config"), own, static_cast<long>(self));
            l.desktopDir = desktop.isEmpty() ? own + QStringLiteral("/Desktop") : desktop;
        }
        return l;
    }
    const QString home = EnvPath("HOME", QDir::homePath());
    const QString dataHome = EnvPath("XDG_DATA_HOME", home + QStringLiteral("/.local/share"));
    const QString configHome = EnvPath("XDG_CONFIG_HOME", home + QStringLiteral("/.config"));
    l.installBase = dataHome;
    l.menuDir = dataHome + QStringLiteral("/applications");
    l.autostartDir = configHome + QStringLiteral("/autostart");
    l.registryFile = dataHome + QStringLiteral("/quillon-setup/registry.json");
    l.iconThemeDir = dataHome + QStringLiteral("/icons/hicolor");
    // Without a runtime folder the lock lies in the user's own data folder: a name in /tmp
    // could be taken by another user first.
    l.lockDir = EnvPath("XDG_RUNTIME_DIR", dataHome + QStringLiteral("/quillon-setup"));
    l.managerDataDirs << dataHome + QStringLiteral("/Quillon");
    QString desktop = EnvPath("XDG_DESKTOP_DIR", QString());
    if (desktop.isEmpty())
        desktop = DesktopOfUserDirs(configHome, home, -1);
    l.desktopDir = desktop.isEmpty() ? home + QStringLiteral("/Desktop") : desktop;
    return l;
}

}  // namespace setupsys
