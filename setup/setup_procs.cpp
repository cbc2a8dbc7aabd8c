#include "setup/setup_procs.h"

#include "setup/setup_state.h"
#include "setup/sys/desktop_entry.h"
#include "setup/sys/file_ops.h"
#include "setup/sys/ini_file.h"
#include "setup/sys/language_table.h"
#include "setup/sys/manager_channel.h"
#include "setup/sys/registry_store.h"
#include "setup/sys/system_hooks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QRegularExpression>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace setupnames {
const char* const kSetupFile = "Setup";
const char* const kIniFile = "setup.ini";
const char* const kApplicationDir = "Application";
const char* const kUninstallDir = "Uninstall";
const char* const kServiceInstaller = "Harnock";
const char* const kHeartbeatFile = "Cfg.vx";
const char* const kLanguageSuffix = ".json";
const char* const kLanguages[4] = {"ENU", "CHT", "CHS", "JPN"};
const char* const kBrandingPictures[7] = {"center.gif",      "speed_left.gif", "speed_right.gif", "Company.bmp",
                                          "RaidAPTitle.bmp", "Raidlogo.png",   "aboutTitle.bmp"};
}  // namespace setupnames

using namespace setupnames;

namespace {

const QString kFail = QStringLiteral("Fail");

// What the running installation left as it found because it is not Setup's, one sentence each.
QStringList g_leftAlone;

void Fail(const QString& text)
{
    setupsys::Hooks().messageBox(kFail, text);
}

QString S(const char* s)
{
    return QString::fromLatin1(s);
}

setupsys::RegistryStore Store()
{
    return setupsys::RegistryStore(setupsys::CurrentLayout().registryFile);
}

QString RunKey()
{
    return RegistryBase() + QStringLiteral("Run");
}

QString UninstallKey(const SetupConfig& c)
{
    return RegistryBase() + QStringLiteral("Uninstall\\") + c.folderName;
}

QString AutostartEntry(const SetupConfig& c)
{
    return setupsys::CurrentLayout().autostartDir + QLatin1Char('/') + c.appName + QStringLiteral(".desktop");
}

QString HarnockPath(const SetupConfig& c)
{
    return c.installFolder + QLatin1Char('/') + S(kServiceInstaller);
}

// The file name of the running Setup without its own extension ("Setup", "setup-1.2").
QString ModuleStem()
{
    const QString name = QFileInfo(g_setupModulePath).fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.left(dot) : name;
}

// Quotes a program path for the command-line texts of the registry values.
QString Quoted(const QString& path)
{
    return QLatin1Char('"') + path + QLatin1Char('"');
}

// What the temporary name of a file adds to its name: "." before it and ".XXXXXX" after it.
constexpr int kTemporaryRoom = 8;

bool CheckName(const QString& value, const char* key, int reserveBytes, QString* error)
{
    if (setupsys::IsSingleNameComponent(value, 255 - reserveBytes))
        return true;
    *error = QStringLiteral("The value of %1 in setup.ini must be one file name of at most %2 bytes, without "
                            "'/', '\\', '..' or control characters. Setup has changed nothing.")
                 .arg(S(key))
                 .arg(255 - reserveBytes);
    return false;
}

// The largest heartbeat file the manager reads.
constexpr qint64 kHeartbeatMaxBytes = 256 << 10;

// What the manager keeps in its program folder beside the files Setup puts there: its settings
// and its event log.
const char* const kManagerOwnFiles[] = {"BackupInfo.vx", "BackupInfo.bak", "MailInfo.vx", "VXRaidEvent.log"};

// True when `name` is one of those files (compared without case, as some file systems do): no
// record of an installation can make a removal delete one as its program.
bool IsManagerDataFile(const QString& name)
{
    for (const char* file : kManagerOwnFiles) {
        if (name.compare(S(file), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Every name the program folder holds beside the manager itself.
QStringList ProgramFolderNames()
{
    QStringList names = {S(kUninstallDir), S(kServiceInstaller), S(kHeartbeatFile)};
    for (const char* picture : kBrandingPictures)
        names << S(picture);
    for (const char* file : kManagerOwnFiles)
        names << S(file);
    return names;
}

// True when `inner` is `outer` or lies below it.
bool IsWithin(const QString& inner, const QString& outer)
{
    const QString a = QDir::cleanPath(inner);
    const QString b = QDir::cleanPath(outer);
    return a == b || a.startsWith(b.endsWith(QLatin1Char('/')) ? b : b + QLatin1Char('/'));
}

// True, with `error` set, when a name of setup.ini would make Setup write one of its own files
// over another: the manager named like a file of the program folder, the program's menu entry
// named like the uninstall entry, or a program folder that is (or holds) a folder Setup writes
// its entries, icons or registry into. Names compare without case, as some file systems do.
bool CollidesWithOwnNames(const SetupConfig& c, QString* error)
{
    const auto refuse = [error](const char* key, const QString& value, const QString& what) {
        *error = QStringLiteral("The value of %1 in setup.ini, \"%2\", is the name of %3 that Setup makes; "
                                "choose another name. Setup has changed nothing.")
                     .arg(QLatin1String(key), value, what);
        return true;
    };
    for (const QString& name : ProgramFolderNames()) {
        if (c.managerFileName.compare(name, Qt::CaseInsensitive) == 0)
            return refuse("APPFileName", c.managerFileName, QStringLiteral("a file of the program folder"));
    }
    if (c.appName.compare(S(kUninstallDir), Qt::CaseInsensitive) == 0)
        return refuse("AppName", c.appName, QStringLiteral("the uninstall menu entry"));
    const setupsys::SystemLayout l = setupsys::CurrentLayout();
    QStringList own = {l.menuDir, l.autostartDir, QFileInfo(l.registryFile).absolutePath(), l.iconThemeDir,
                       l.desktopDir, l.lockDir, l.toolDir};
    own += l.managerDataDirs;
    for (const QString& dir : own) {
        if (!dir.isEmpty() && (IsWithin(c.installFolder, dir) || IsWithin(dir, c.installFolder)))
            return refuse("APPFolderName", c.folderName, QStringLiteral("a folder (%1)").arg(dir));
    }
    return false;
}

// Closes a running manager before its files change; false when it must be left running.
// `ended` (optional) tells whether one was running and has been ended.
bool CloseManager(const SetupConfig& c, bool* ended = nullptr)
{
    const setupsys::CloseManagerResult result =
        setupsys::CloseRunningManager(setupsys::ManagerRuntimeDir(), ManagerPath(c), kManagerCloseTimeoutMs);
    if (ended)
        *ended = result == setupsys::CloseManagerResult::Closed;
    switch (result) {
    case setupsys::CloseManagerResult::NotRunning:
    case setupsys::CloseManagerResult::Closed:
        return true;
    case setupsys::CloseManagerResult::StillRunning:
        Fail(QStringLiteral("%1 is still running. Close it and run Setup again.").arg(c.appName));
        return false;
    case setupsys::CloseManagerResult::Stopped:
        Fail(QStringLiteral("%1 is stopped (by a signal or a debugger) and cannot end while it is stopped. Let it "
                            "continue or end it, then run Setup again.")
                 .arg(c.appName));
        return false;
    case setupsys::CloseManagerResult::Flashing:
        Fail(QStringLiteral("%1 is writing controller firmware. Let it finish, then run Setup again.")
                 .arg(c.appName));
        return false;
    }
    return false;
}

// A system installation copies nothing that another user could have put or changed on the
// medium.
bool TrustedSourcesOnly()
{
    return setupsys::CurrentLayout().systemInstall;
}

bool CopyOrReport(const QString& src, const QString& dst, bool executable)
{
    QString why;
    if (setupsys::CopyFileReplacing(src, dst, executable, TrustedSourcesOnly(), &why))
        return true;
    Fail(QStringLiteral("Fail to copy %1 to %2! (%3)").arg(src, dst, why));
    return false;
}

// True when `path` exists as anything, a dangling link included.
bool Present(const QString& path)
{
    return QFileInfo(path).exists() || QFileInfo(path).isSymLink();
}

// One file the installation copies from the medium: a name of the medium's folder or of its
// Application folder, never a path.
struct MediumFile {
    bool inApplication = false;
    QString name;
    QString target;
    bool executable = false;
    bool required = false;   // the medium must hold it; the others are copied when they are there
    bool essential = false;  // a failed copy stops the installation; else it only makes it incomplete
    qint64 maxBytes = -1;    // -1: any size
};

// What the installation copies, in its order: the uninstaller (the running Setup under its fixed
// name, its texts; its setup.ini is the one read for the settings), the manager, the branding
// pictures and the service installer. The manager is one program linked against the system's
// Qt: no library travels with it.
std::vector<MediumFile> MediumFiles(const SetupConfig& config)
{
    const QString uninstallDir = config.installFolder + QLatin1Char('/') + S(kUninstallDir) + QLatin1Char('/');
    std::vector<MediumFile> files;
    files.push_back({false, QFileInfo(g_setupModulePath).fileName(), uninstallDir + S(kSetupFile), true, true, true});
    for (const char* lang : kLanguages)
        files.push_back({false, ModuleStem() + S(lang) + S(kLanguageSuffix),
                         uninstallDir + S(kSetupFile) + S(lang) + S(kLanguageSuffix), false, false, true,
                         setupsys::LanguageTable::kMaxFileSize});
    files.push_back({true, config.managerFileName, ManagerPath(config), true, true, true});
    for (const char* picture : kBrandingPictures)
        files.push_back({true, S(picture), config.installFolder + QLatin1Char('/') + S(picture), false, false, false,
                         kMaxPictureBytes});
    if (g_isNT6)
        files.push_back({true, S(kServiceInstaller), HarnockPath(config), true, false, false});
    return files;
}

}  // namespace

// The record an installation keeps of `config`: the text of setup.ini as it was read, with the
// names it took from the defaults added at its end, so that the record names the installation's
// folder, program and application itself. It is written as UTF-8 whatever the medium's encoding
// was: one encoding for the whole record, which reads back as the text it was made from.
static QByteArray RecordBytes(const SetupConfig& config)
{
    if (config.namesGiven)
        return config.iniText.toUtf8();
    const QString added = QStringLiteral("\n; The names this installation was made with.\n[Customized_Setting]\n"
                                         "APPFolderName=%1\nAPPFileName=%2\n[Startup]\nAppName=%3\n")
                              .arg(config.folderName, config.managerFileName, config.appName);
    return (config.iniText + added).toUtf8();
}

// Everything of the medium the installation would copy is checked before anything changes: a
// refused file stops it with nothing changed. The medium folder is opened once and everything
// below it in its open folder, no link followed; for a system installation the medium's folders
// must be writable by nobody but their owner, and so must its files.
bool CheckMedium(const QString& sourceFolder, const SetupConfig& config, CheckedMedium* checked)
{
    checked->files.clear();
    const bool trustedOnly = TrustedSourcesOnly();
    const long invoker = setupsys::CurrentLayout().invokingUid;
    const auto refuse = [checked](const QString& text) {
        checked->files.clear();
        Fail(text);
        return false;
    };
    const QString top = QDir::cleanPath(sourceFolder);
    const QString app = top + QLatin1Char('/') + S(kApplicationDir);
    QString why;
    const std::optional<setupsys::FsIdentity> reader = setupsys::InvokerIdentity();
    const setupsys::UniqueFd medium = setupsys::OpenTrustedFolder(AT_FDCWD, top, top, trustedOnly, invoker, &why);
    if (!medium.valid())
        return refuse(QStringLiteral("The install medium folder cannot be used: %1. Setup installs as root only from "
                                     "folders of root or of the user who started it that only their owner can write. "
                                     "Setup has changed nothing.")
                          .arg(why));
    // The Application folder is the medium's own: a link there would take the files from anywhere.
    const setupsys::UniqueFd application =
        setupsys::OpenTrustedFolder(medium.get(), S(kApplicationDir), app, trustedOnly, invoker, &why);
    if (!application.valid() && !why.endsWith(QLatin1String(" is missing")))
        return refuse(QStringLiteral("The install medium folder cannot be used: %1; Setup follows no link below the "
                                     "medium's folder. Setup has changed nothing.")
                          .arg(why));
    // setup.ini is the one the settings were read from.
    if (config.iniRead) {
        CheckedMedium::File ini{config.installFolder + QLatin1Char('/') + S(kUninstallDir) + QLatin1Char('/') + S(kIniFile),
                                false, true, {}, true, RecordBytes(config)};
        checked->files.push_back(std::move(ini));
    }
    // A file in a folder the invoking user owns or may write is theirs, whoever owns its inode
    // (they may have linked any file of the system there): it is read as them, and no program is
    // taken from such a folder.
    const auto usersFolder = [&reader](int dir) {
        struct stat st {};
        return reader && dir >= 0 && ::fstat(dir, &st) == 0 && setupsys::MayWrite(st, *reader);
    };
    const bool mediumTheirs = usersFolder(medium.get());
    // A folder in a folder of theirs is theirs too: they may have put it there.
    const bool applicationTheirs = mediumTheirs || usersFolder(application.get());
    for (const MediumFile& file : MediumFiles(config)) {
        const int dir = file.inApplication ? application.get() : medium.get();
        const bool theirs = file.inApplication ? applicationTheirs : mediumTheirs;
        const QString shown = (file.inApplication ? app : top) + QLatin1Char('/') + file.name;
        struct stat st {};
        const bool there = dir >= 0 && ::fstatat(dir, QFile::encodeName(file.name).constData(), &st,
                                                 AT_SYMLINK_NOFOLLOW) == 0;
        if (!file.required && !there)
            continue;
        CheckedMedium::File open{file.target, file.executable, file.essential, {}, false, {}};
        if (file.executable && theirs)
            return refuse(QStringLiteral("Fail to copy %1! (%2 owns or may write the folder %3, so what it holds is theirs "
                                         "whoever owns it; a system installation takes no program from them. Put "
                                         "the medium in a folder of root's, then run Setup again.) Setup has "
                                         "changed nothing.")
                              .arg(shown, setupsys::OwnerText(reader->uid), QFileInfo(shown).absolutePath()));
        // A program (the manager, the uninstaller, the service installer) runs as root: only
        // root's is taken. The invoking user's texts and pictures give them nothing.
        if (dir < 0 || !open.source.openAt(dir, file.name, shown, trustedOnly, &why, file.executable ? -1 : invoker,
                                           file.maxBytes, theirs ? &*reader : nullptr)) {
            if (dir < 0)
                why = shown + QStringLiteral(" is missing");
            return refuse(QStringLiteral("Fail to copy %1! (%2) Setup has changed nothing.").arg(shown, why));
        }
        // A text table the installed wizard would refuse is refused now, not after the installation.
        if (file.name.endsWith(S(kLanguageSuffix))) {
            QByteArray bytes;
            if (!open.source.readAll(setupsys::LanguageTable::kMaxFileSize, &bytes))
                return refuse(QStringLiteral("%1 cannot be read. Setup has changed nothing.").arg(shown));
        }
        checked->files.push_back(std::move(open));
    }
    return true;
}

namespace {

// True when `dir` is missing or may be installed into: a folder that belongs to the installing
// user or root and is writable by nobody else. Else it is reported.
bool InstallFolderUsable(const QString& dir)
{
    QString why;
    const QFileInfo info(dir);
    if (!info.exists() && !info.isSymLink())
        return true;
    if (setupsys::IsTrustedFolder(dir, setupsys::Hooks().effectiveUid(), &why) ||
        setupsys::IsTrustedFolder(dir, geteuid(), &why))
        return true;
    Fail(QStringLiteral("The folder %1 already exists and cannot be trusted (%2). Setup has not "
                        "installed into it; remove or repair it, then run Setup again.")
             .arg(dir, why));
    return false;
}

// True for a name Setup writes a file under before it takes its place: ".NAME.XXXXXX".
bool IsTemporaryName(const QString& name)
{
    static const QRegularExpression temporary(QStringLiteral("^\\..+\\.[A-Za-z0-9]{6}$"));
    return temporary.match(name).hasMatch();
}

// True when `dir` holds nothing but what a run of Setup cut short may have left before it wrote
// anything of the installation: its temporaries and an Uninstall folder that holds no more.
bool HoldsNothing(const QString& dir, int depth = 0)
{
    const QFileInfoList entries =
        QDir(dir).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        const bool temporary = IsTemporaryName(entry.fileName()) && entry.isFile() && !entry.isSymLink();
        const bool uninstall = depth == 0 && entry.fileName() == S(kUninstallDir) && entry.isDir() &&
                               !entry.isSymLink() && HoldsNothing(entry.absoluteFilePath(), 1);
        if (!temporary && !uninstall)
            return false;
    }
    return true;
}

QString JournalPath(const SetupConfig& c);

// True when the install folder of `config` holds Setup's own earlier installation of it: the
// record in its Uninstall folder (setup.ini of Setup's own user, writable by nobody else) names
// this folder, or the journal of a run of Setup's that was cut short is there.
bool HoldsOwnInstallation(const SetupConfig& config)
{
    SetupConfig record;
    const QString uninstall = config.installFolder + QLatin1Char('/') + S(kUninstallDir) + QLatin1Char('/');
    if (ReadSetupConfig(uninstall, &record, IniSource::Record) && record.iniRead &&
        record.folderName == config.folderName)
        return true;
    struct stat st {};
    return ::lstat(QFile::encodeName(JournalPath(config)).constData(), &st) == 0 && S_ISREG(st.st_mode) &&
           st.st_uid == ::geteuid();
}

// True when the installation may go into the folder of `config`: a new one, an empty one or
// Setup's own earlier installation (`own` tells which); any other is reported and left alone.
bool InstallFolderIsFree(const SetupConfig& config, bool* own)
{
    *own = false;
    const QString dir = config.installFolder;
    // As root, the folder that holds the program folders (the system's, through its links) is
    // root's alone: whoever else owns or may write it could put another program in the place of
    // the one every user's autostart entry starts.
    const setupsys::SystemLayout layout = setupsys::CurrentLayout();
    const QString base = QFileInfo(layout.installBase).canonicalFilePath();
    QString why;
    if (layout.systemInstall && !base.isEmpty() && !setupsys::IsTrustedFolder(base, ::geteuid(), &why)) {
        Fail(QStringLiteral("The folder %1 that holds the installation cannot be trusted (%2): whoever owns or "
                            "may write it could replace the program. Make it root's and writable only by root, then "
                            "run Setup again. Setup has changed nothing.")
                 .arg(layout.installBase, why));
        return false;
    }
    if (!Present(dir))
        return true;
    if (!InstallFolderUsable(dir) || !InstallFolderUsable(dir + QLatin1Char('/') + S(kUninstallDir)))
        return false;
    *own = HoldsOwnInstallation(config);
    if (*own || HoldsNothing(dir))
        return true;
    Fail(QStringLiteral("The folder %1 already exists and holds no installation of Setup's. Setup installs only "
                        "into a new or empty folder or over its own earlier installation, and has not installed "
                        "into it: choose another APPFolderName or move the folder away. Setup has changed nothing.")
             .arg(dir));
    return false;
}

// Makes `dir` (missing parents too) with mode 0755, or checks that the existing one may be
// installed into (InstallFolderUsable); one that Setup made before (`ours`) gets mode 0755
// again, another keeps its mode.
bool PrepareInstallFolder(const QString& dir, bool ours)
{
    QString why;
    const QFileInfo info(dir);
    if (info.exists() || info.isSymLink()) {
        if (!InstallFolderUsable(dir))
            return false;
        if (ours && ::chmod(QFile::encodeName(dir).constData(), 0755) != 0) {
            Fail(QStringLiteral("The folder %1 exists, but its mode cannot be set (%2).")
                     .arg(dir, QString::fromLocal8Bit(std::strerror(errno))));
            return false;
        }
        return true;
    }
    if (!setupsys::MakeFolders(dir, &why)) {
        Fail(why);
        return false;
    }
    return true;
}

bool RegistryUsable()
{
    QString why;
    if (Store().usable(&why))
        return true;
    Fail(why);
    return false;
}

// The manager's icon (its window icon, Raidlogo.png) in the icon theme under the size of the
// picture, for the desktop entries' Icon= key.
const char* const kIconName = "quillon";
const char* const kIconSource = "Raidlogo.png";
constexpr int kIconSizes[] = {16, 22, 24, 32, 48, 64, 96, 128, 256, 512};

QString IconFile(int size)
{
    return setupsys::CurrentLayout().iconThemeDir + QStringLiteral("/%1x%1/apps/").arg(size) + S(kIconName) +
           QStringLiteral(".png");
}

// The theme size of the picture `file`: square and one of the theme's sizes, else 0.
int IconSize(const QString& file)
{
    const QSize size = QImageReader(file).size();
    for (const int s : kIconSizes) {
        if (size == QSize(s, s))
            return s;
    }
    return 0;
}

// Refreshes the menu and icon caches when their tools are there; their absence changes nothing.
void RefreshCaches()
{
    const setupsys::SystemLayout l = setupsys::CurrentLayout();
    const QString desktopDb = l.toolDir + QStringLiteral("/update-desktop-database");
    if (QFileInfo::exists(desktopDb))
        RunProgram(desktopDb, {QStringLiteral("-q"), l.menuDir});
    const QString gtk = l.toolDir + QStringLiteral("/gtk-update-icon-cache");
    if (QFileInfo::exists(gtk) && QFileInfo::exists(l.iconThemeDir + QStringLiteral("/index.theme")))
        RunProgram(gtk, {QStringLiteral("-q"), QStringLiteral("-t"), l.iconThemeDir});
}

// Removes the file `path` when it is there; what cannot be removed is added to `left` with the
// reason.
void RemoveFileNoting(const QString& path, QStringList* left)
{
    const QByteArray p = QFile::encodeName(path);
    setupsys::KillPoint();
    if (::unlink(p.constData()) == 0 || errno == ENOENT || errno == ENOTDIR)
        return;
    *left << QStringLiteral("%1 (%2)").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
}

// Removes the folder `path` when it is there and empty; a folder that holds what is not Setup's
// stays without a word, one that cannot be removed for another reason is added to `left`.
void RemoveFolderNoting(const QString& path, QStringList* left)
{
    const QByteArray p = QFile::encodeName(path);
    if (::rmdir(p.constData()) == 0 || errno == ENOENT || errno == ENOTEMPTY || errno == EEXIST || errno == ENOTDIR)
        return;
    *left << QStringLiteral("%1 (%2)").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
}

// Tells the user `line` beside the run's result (standard output).
void Tell(const QString& line)
{
    setupsys::Hooks().printLine(QStringLiteral("Setup: ") + line);
}

// The value of the uninstall entry that lists the folders Setup put the desktop launcher in, one
// a line: the removal looks there too, wherever the desktop folder has moved since.
const char* const kLauncherFoldersValue = "DesktopLauncherFolders";

QStringList LauncherFolders(const SetupConfig& c)
{
    QStringList folders;
    const auto value = Store().value(UninstallKey(c), S(kLauncherFoldersValue));
    if (!value)
        return folders;
    for (const QString& folder : value->text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (QDir::isAbsolutePath(folder) && !folders.contains(QDir::cleanPath(folder)))
            folders << QDir::cleanPath(folder);
    }
    return folders;
}

// True when the desktop folder of `l` is a folder to the user the launcher is for: through sudo
// or pkexec judged with their rights, so that a folder they may not read is no folder, exactly
// as a missing one (Setup tells them nothing about folders they cannot see into).
bool DesktopFolderSeen(const setupsys::SystemLayout& l)
{
    if (l.desktopDir.isEmpty())
        return false;
    if (l.desktopOwner > 0 && geteuid() == 0) {
        const std::optional<setupsys::FsIdentity> as = setupsys::InvokerIdentity();
        int error = 0;
        return as && setupsys::OpenFolderAs(&*as, l.desktopDir, &error).valid();
    }
    return QFileInfo(l.desktopDir).isDir();
}

// True when the invoking user sees a file at `path` that `ours` accepts, read with their rights
// (no link at its name, at most `maxBytes`; with `theirsOnly` a file of theirs only): what root
// leaves where it no longer reaches their folder as theirs alone.
bool SeenByInvoker(const QString& path, qint64 maxBytes, const std::function<bool(const QByteArray&)>& ours,
                   bool theirsOnly = false)
{
    const std::optional<setupsys::FsIdentity> as = setupsys::InvokerIdentity();
    QByteArray bytes;
    QString ignored;
    struct stat st {};
    return as &&
           setupsys::ReadDataFileAt(AT_FDCWD, path, path, maxBytes, &bytes, &ignored, &st, &*as) ==
               setupsys::DataFileRead::Read &&
           (!theirsOnly || static_cast<long>(st.st_uid) == setupsys::CurrentLayout().invokingUid) && ours(bytes);
}

// The entry of what stays of the invoking user's at `path` because root does not reach its folder
// as theirs alone (`why`).
QString UnreachableEntry(const QString& path, const QString& why)
{
    return QStringLiteral("%1 (%2, so Setup removes nothing there)").arg(path, why);
}

// Removes the desktop entry `path` when Setup wrote it for `program`; one of the same name that
// is not Setup's is named and left. False, with `why`, when Setup's own could not be removed.
bool RemoveEntryIfOurs(const QString& path, const QString& program, QString* why)
{
    if (!Present(path))
        return true;
    if (!setupsys::IsEntryFileFor(path, program)) {
        Tell(QStringLiteral("%1 is not Setup's and is left as it is.").arg(path));
        return true;
    }
    QStringList left;
    RemoveFileNoting(path, &left);
    if (left.isEmpty())
        return true;
    *why = left.join(QLatin1Char('\n'));
    return false;
}

// The launcher and the menu entries of `config`, with the menu folder when it is left empty.
void RemoveShortcuts(const SetupConfig& config, bool keepUninstallEntry, QStringList* left)
{
    QString why;
    const QString manager = ManagerPath(config);
    // Every folder the launcher was put in, and the desktop folder of now.
    QStringList folders = LauncherFolders(config);
    const setupsys::SystemLayout layout = setupsys::CurrentLayout();
    const QString desktop = layout.desktopDir;
    if (!desktop.isEmpty() && !folders.contains(desktop))
        folders << desktop;
    // A launcher seen through a folder root does not reach (a link left at the desktop's old
    // name) may be one a later folder of the list removes: what stays is judged after them all.
    QStringList failed;
    for (const QString& folder : folders) {
        if (!DeleteDesktopShortcut(layout, folder, manager, config.appName, &why))
            failed << folder;
    }
    for (const QString& folder : failed) {
        if (!DeleteDesktopShortcut(layout, folder, manager, config.appName, &why))
            *left << why;
    }
    if (!DeleteStartMenuShortcut(config.appName, manager, config.appName, false, &why))
        *left << why;
    // While anything stays, so does the menu's way to run the removal again.
    if (!keepUninstallEntry && left->isEmpty() &&
        !DeleteStartMenuShortcut(config.appName, UninstallerPath(config), S(kUninstallDir), true, &why))
        *left << why;
}

// The names of the installation already in the install folder of `config`, from the setup.ini
// its Uninstall folder holds; true when they differ from those of `config`.
bool PreviousNames(const SetupConfig& config, SetupConfig* previous)
{
    const QString folder = config.installFolder + QLatin1Char('/') + S(kUninstallDir) + QLatin1Char('/');
    // A damaged record names nothing that was installed: its defaults are no earlier names.
    if (!ReadSetupConfig(folder, previous, IniSource::Record) || !previous->iniRead || !previous->namesGiven)
        return false;
    previous->installFolder = config.installFolder;
    // A record whose names Setup would never have installed under names nothing of Setup's.
    QString why;
    if (!CheckOwnNames(*previous, &why)) {
        Tell(QStringLiteral("The earlier installation's names are not used: %1").arg(why));
        return false;
    }
    return previous->appName != config.appName || previous->managerFileName != config.managerFileName;
}

// Removes the entries the earlier names of the installation made (shortcuts, the autostart entry
// and the Run value), those that are Setup's only; what cannot go is told.
void RemovePreviousEntries(const SetupConfig& previous, const SetupConfig& config)
{
    QStringList left;
    RemoveShortcuts(previous, false, &left);
    if (!g_isNT6) {
        QString why;
        if (!RemoveEntryIfOurs(AutostartEntry(previous), ManagerPath(previous), &why))
            left << why;
        setupsys::RegistryStore store = Store();
        const auto run = store.value(RunKey(), previous.appName);
        if (previous.appName.compare(config.appName, Qt::CaseInsensitive) != 0 && run &&
            run->text.startsWith(Quoted(ManagerPath(previous))) && !store.deleteValue(RunKey(), previous.appName))
            left << QStringLiteral("the registry value %1 of %2").arg(previous.appName, RunKey());
    }
    for (const QString& item : left)
        Tell(QStringLiteral("An entry of the earlier installation stays: %1").arg(item));
}

// The journal of the run on the installation of `c` (in its Uninstall folder): which run it is
// and the steps it has done. It is there only while a run works, so one found at the start tells
// of a run that was cut short.
QString JournalPath(const SetupConfig& c)
{
    return c.installFolder + QLatin1Char('/') + S(kUninstallDir) + QStringLiteral("/Setup.run");
}

// A run's journal: begun with what the run is once its folder is there, extended by each step
// done, removed at the end of the run however it ends (only a killed run leaves it).
class RunJournal {
public:
    RunJournal(const SetupConfig& c, const QString& run) : path_(JournalPath(c)), lines_{run}
    {
        folderReady();
        g_journal = this;
    }
    ~RunJournal()
    {
        g_journal = nullptr;
        if (written_)
            QFile::remove(path_);
    }
    RunJournal(const RunJournal&) = delete;
    RunJournal& operator=(const RunJournal&) = delete;
    // Writes the journal when its folder is there (a first installation makes it on the way).
    void folderReady()
    {
        if (!written_ && QFileInfo(QFileInfo(path_).absolutePath()).isDir())
            written_ = setupsys::WriteFileReplacing(path_, lines_.join(QLatin1Char('\n')).toUtf8(), false);
    }
    // Removes the journal now (a run that ends by taking its folder away).
    void discard()
    {
        if (written_)
            QFile::remove(path_);
        written_ = false;
    }
    void done(const QString& step)
    {
        lines_ << step;
        if (written_)
            (void)setupsys::WriteFileReplacing(path_, lines_.join(QLatin1Char('\n')).toUtf8(), false);
    }
    static RunJournal* g_journal;

private:
    QString path_;
    QStringList lines_;
    bool written_ = false;
};
RunJournal* RunJournal::g_journal = nullptr;

// What the start of a run of the installation of `c` finds of a run that was cut short: its
// temporaries go, and its journal is told. The sentences to tell the user.
QStringList RepairCutShortRun(const SetupConfig& c)
{
    QStringList told;
    const setupsys::SystemLayout l = setupsys::CurrentLayout();
    QStringList program = {c.managerFileName, S(kServiceInstaller)};
    for (const char* picture : kBrandingPictures)
        program << S(picture);
    QStringList uninstall = {S(kSetupFile), S(kIniFile), QFileInfo(JournalPath(c)).fileName()};
    for (const char* lang : kLanguages)
        uninstall << S(kSetupFile) + S(lang) + S(kLanguageSuffix);
    const QString entry = c.appName + QStringLiteral(".desktop");
    QStringList removed;
    removed += setupsys::RemoveStaleTemporaries(c.installFolder, program);
    removed += setupsys::RemoveStaleTemporaries(c.installFolder + QLatin1Char('/') + S(kUninstallDir), uninstall);
    const QString registryDir = QFileInfo(l.registryFile).absolutePath();
    removed += setupsys::RemoveStaleTemporaries(registryDir, {}, {QFileInfo(l.registryFile).fileName()});
    removed += setupsys::RemoveStaleTemporaries(l.menuDir + QLatin1Char('/') + c.appName,
                                                {entry, S(kUninstallDir) + QStringLiteral(".desktop")});
    removed += setupsys::RemoveStaleTemporaries(l.autostartDir, {entry});
    // Under sudo the desktop folder is another user's: nothing is removed there as root.
    if (l.desktopOwner <= 0)
        removed += setupsys::RemoveStaleTemporaries(l.desktopDir, {entry});
    for (const int size : kIconSizes)
        removed += setupsys::RemoveStaleTemporaries(QFileInfo(IconFile(size)).absolutePath(),
                                                    {QFileInfo(IconFile(size)).fileName()});
    QByteArray bytes;
    QString why;
    if (setupsys::ReadDataFile(JournalPath(c), 4096, &bytes, &why) == setupsys::DataFileRead::Read) {
        QStringList lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        const QString run = lines.isEmpty() ? QStringLiteral("run") : lines.takeFirst();
        told << QStringLiteral("The last %1 of %2 was cut short; it had %3. This run completes the installation "
                               "or its removal.")
                    .arg(run, c.appName,
                         lines.isEmpty() ? QStringLiteral("changed nothing yet or only begun")
                                         : QStringLiteral("completed: ") + lines.join(QStringLiteral("; ")));
    }
    if (!removed.isEmpty())
        told << QStringLiteral("Removed %1 temporary file(s) of that run.").arg(removed.size());
    return told;
}

// The text `id` of `table` when it has the places %1 .. %`places`; `english` otherwise.
QString TableText(const setupsys::LanguageTable* table, int id, const char* english, int places)
{
    const QString text = table ? table->text(id) : QString();
    for (int place = 1; place <= places; ++place) {
        if (!text.contains(QLatin1Char('%') + QString::number(place)))
            return QString::fromLatin1(english);
    }
    return text.isEmpty() ? QString::fromLatin1(english) : text;
}

// The failure message of a removal that left something: in the wizard the table's language, in
// a silent removal (no table) English.
QString LeftBehindText(const SetupConfig& config, const QStringList& left)
{
    const setupsys::LanguageTable* table = g_hLangDll;
    QStringList entries;
    for (const QString& entry : left)
        entries << StayingEntryText(entry, table);
    return TableText(table, kRemovalIncompleteText,
                     "The removal of %1 is incomplete. These could not be removed and stay:", 1)
               .arg(config.appName)
        + QLatin1Char('\n') + entries.join(QLatin1Char('\n'));
}

// Why `record`, read as the record of the installation in `folder`, is none: empty when it is
// one. A record parses and names the installation's folder, program and application itself (a
// default stands for nothing that was installed), its folder is `folder`'s name, and its
// application is the one the uninstall entry names.
QString RecordDamage(const SetupConfig& record, const QString& folder)
{
    if (!record.iniRead && record.error.isEmpty())
        return QStringLiteral("it is missing");
    if (!record.error.isEmpty()) {
        QString error = record.error;
        error.remove(QStringLiteral(" Setup has changed nothing."));
        return QStringLiteral("it cannot be used (%1)").arg(error);
    }
    if (!record.namesGiven)
        return QStringLiteral("it does not name the installation's folder, program and application name "
                              "(APPFolderName, APPFileName and AppName)");
    if (IsManagerDataFile(record.managerFileName))
        return QStringLiteral("it names as the program %1, a file the manager keeps its data in")
            .arg(record.managerFileName);
    const QString name = QFileInfo(folder).fileName();
    if (record.folderName != name)
        return QStringLiteral("it names the folder %1, not %2").arg(record.folderName, name);
    const auto shown = Store().value(UninstallKey(record), QStringLiteral("DisplayName"));
    if (shown && shown->type == setupsys::RegistryStore::Value::Type::String && shown->text != record.appName)
        return QStringLiteral("it names the application \"%1\", the uninstall entry \"%2\"")
            .arg(record.appName, shown->text);
    return QString();
}

// The failure of a removal whose record `path` is damaged (`why`): nothing was removed, and the
// uninstall entry stays for the removal that comes once the record is back.
QString DamagedRecordText(const QString& path, const QString& folder, const QString& why)
{
    return QStringLiteral("The record %1 of the installation in %2 is damaged: %3. Setup has removed nothing and "
                          "keeps the uninstall entry %4. Put the installation's record back (the setup.ini of its "
                          "install medium), then run the removal again.")
        .arg(path, folder, why, RegistryBase() + QStringLiteral("Uninstall\\") + QFileInfo(folder).fileName());
}

// The installation that `requested` (a medium's or an uninstaller's setup.ini) means, as Setup
// recorded it: `config` from the record in its Uninstall folder (setup.ini of Setup's own user,
// writable by nobody else) for the same folder, when Setup's uninstall entry for it is there.
// False, with `why`, when there is none; `damaged` then tells a record that is there but no
// record of the installation (RecordDamage), while its uninstall entry is.
bool RecordedInstallation(const SetupConfig& requested, SetupConfig* config, QString* why, bool* damaged)
{
    *damaged = false;
    const QString uninstall = requested.installFolder + QLatin1Char('/') + S(kUninstallDir) + QLatin1Char('/');
    const QString record = uninstall + S(kIniFile);
    if (!Present(record)) {
        *why = QStringLiteral("there is no record %1").arg(record);
        return false;
    }
    (void)ReadSetupConfig(uninstall, config, IniSource::Record);
    const QString damage = RecordDamage(*config, requested.installFolder);
    if (!damage.isEmpty()) {
        *damaged = Store().keyExists(UninstallKey(requested));
        *why = *damaged ? damage : QStringLiteral("there is no record %1 (%2)").arg(record, damage);
        return false;
    }
    if (!Store().keyExists(UninstallKey(*config))) {
        *why = QStringLiteral("there is no uninstall entry %1").arg(UninstallKey(*config));
        return false;
    }
    return true;
}

// True when the registry holds the uninstall entry of another installation than that of `config`.
bool OtherInstallationRecorded(const SetupConfig& config)
{
    const QString prefix = RegistryBase() + QStringLiteral("Uninstall\\");
    for (const QString& key : Store().keys()) {
        if (key.startsWith(prefix, Qt::CaseInsensitive) && key.compare(UninstallKey(config), Qt::CaseInsensitive) != 0)
            return true;
    }
    return false;
}

}  // namespace

QString RegistryBase()
{
    return g_isWow64 ? QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\")
                     : QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\");
}

QString ManagerPath(const SetupConfig& config)
{
    return config.installFolder + QLatin1Char('/') + config.managerFileName;
}

QString UninstallerPath(const SetupConfig& config)
{
    return config.installFolder + QLatin1Char('/') + S(kUninstallDir) + QLatin1Char('/') + S(kSetupFile);
}

namespace {

// The settings of `ini` into `config`, the defaults standing for what it does not name.
void TakeSettings(const setupsys::IniFile& ini, SetupConfig* config)
{
    const QString custom = QStringLiteral("Customized_Setting");
    const QString startup = QStringLiteral("Startup");
    config->folderName = ini.readString(custom, QStringLiteral("APPFolderName"), QStringLiteral("KRC7X"));
    config->managerFileName = ini.readString(custom, QStringLiteral("APPFileName"), QStringLiteral("Quillon"));
    config->appName = ini.readString(startup, QStringLiteral("AppName"), QStringLiteral("Vexmoor Stavenor"));
    config->companyName = ini.readString(startup, QStringLiteral("CompanyName"), QStringLiteral("Vexmoor Technology Corp."));
    config->version = ini.readString(startup, QStringLiteral("Version"), QStringLiteral("1.00.00"));
    config->launchAfterSilent = ini.readInt(custom, QStringLiteral("LaunchAPInSilentMode"), 0) != 0 ? 1 : 0;
    config->namesGiven = ini.hasKey(custom, QStringLiteral("APPFolderName")) &&
                         ini.hasKey(custom, QStringLiteral("APPFileName")) && ini.hasKey(startup, QStringLiteral("AppName"));
}

// True when the record of `config` reads back as `config`'s settings; else `error` says which
// value would change.
bool RecordReadsBack(const SetupConfig& config, QString* error)
{
    SetupConfig back;
    TakeSettings(setupsys::IniFile::fromBytes(RecordBytes(config), config.iniPath), &back);
    const struct {
        const char* key;
        const QString& wanted;
        const QString& got;
    } values[] = {{"APPFolderName", config.folderName, back.folderName},
                  {"APPFileName", config.managerFileName, back.managerFileName},
                  {"AppName", config.appName, back.appName},
                  {"CompanyName", config.companyName, back.companyName},
                  {"Version", config.version, back.version}};
    for (const auto& v : values) {
        if (v.wanted != v.got) {
            *error = QStringLiteral("The value of %1 in setup.ini cannot be kept in the installation's record as it is "
                                    "(it would read back as \"%2\"): a value may hold no line break, NUL, other "
                                    "control character or half of a UTF-16 pair. Setup has changed nothing.")
                         .arg(S(v.key), v.got);
            return false;
        }
    }
    if (back.namesGiven && back.launchAfterSilent == config.launchAfterSilent)
        return true;
    *error = QStringLiteral("setup.ini cannot be kept as the installation's record: it would not read back as it "
                            "was read. Save it again as UTF-8, then run Setup again. Setup has changed nothing.");
    return false;
}

}  // namespace

bool ReadSetupConfig(const QString& sourceFolder, SetupConfig* config, IniSource source)
{
    *config = SetupConfig();
    // Read once, through the folder opened without following a link at its name and the file
    // opened in it the same way, and checked on the open file: these bytes are the settings,
    // what the checks see and what an installation keeps.
    const bool trusted = TrustedSourcesOnly();
    const long invoker = source == IniSource::Medium ? setupsys::CurrentLayout().invokingUid : -1;
    const QString path = sourceFolder + S(kIniFile);
    QString why;
    const setupsys::UniqueFd folder =
        setupsys::OpenTrustedFolder(AT_FDCWD, sourceFolder, QDir::cleanPath(sourceFolder), trusted, invoker, &why);
    QByteArray bytes;
    struct stat st {};
    setupsys::DataFileRead read = setupsys::DataFileRead::Refused;
    // The medium's setup.ini in a folder the invoking user may write is theirs: read as them.
    const std::optional<setupsys::FsIdentity> reader =
        source == IniSource::Medium ? setupsys::InvokerIdentity() : std::nullopt;
    struct stat folderSt {};
    const bool theirs =
        reader && folder.valid() && ::fstat(folder.get(), &folderSt) == 0 && setupsys::MayWrite(folderSt, *reader);
    if (folder.valid())
        read = setupsys::ReadDataFileAt(folder.get(), S(kIniFile), path, setupsys::IniFile::kMaxFileSize, &bytes,
                                        &why, &st, theirs ? &*reader : nullptr);
    config->iniPath = path;
    if (read == setupsys::DataFileRead::Read && !setupsys::IsTrustedSource(st, path, trusted, invoker, &why))
        read = setupsys::DataFileRead::Refused;
    // A setup.ini that is there but cannot be read is no configuration to fall back from.
    if (read == setupsys::DataFileRead::Refused) {
        config->error = why + (why.endsWith(QLatin1Char('.')) ? QString() : QStringLiteral(".")) +
                        QStringLiteral(" Setup has changed nothing.");
        return false;
    }
    config->iniRead = read == setupsys::DataFileRead::Read;
    config->iniBytes = bytes;
    const setupsys::IniFile ini = setupsys::IniFile::fromBytes(bytes, path);
    if (!ini.error().isEmpty()) {
        config->error = ini.error();
        return false;
    }
    config->iniText = ini.text();
    TakeSettings(ini, config);

    // These three become file and folder names: one plain component each, or nothing happens.
    // AppName also names "<AppName>.desktop".
    if (!CheckName(config->folderName, "APPFolderName", 0, &config->error) ||
        // Room is left for what Setup adds: ".desktop" and the temporary name ".NAME.XXXXXX"
        // a file is written under before it takes its place.
        !CheckName(config->managerFileName, "APPFileName", kTemporaryRoom, &config->error) ||
        !CheckName(config->appName, "AppName", 8 + kTemporaryRoom, &config->error))
        return false;
    // What an installation would keep as its record must give these settings back exactly, or a
    // removal would act on other names than the installation's.
    if (config->iniRead && !RecordReadsBack(*config, &config->error))
        return false;
    config->installFolder = setupsys::CurrentLayout().installBase + QLatin1Char('/') + config->folderName;
    setupsys::Hooks().step("setup.ini read");
    return true;
}

bool CheckOwnNames(const SetupConfig& config, QString* why)
{
    return !CollidesWithOwnNames(config, why);
}

void ReportConfigError(const SetupConfig& config)
{
    Fail(config.error.isEmpty() ? QStringLiteral("setup.ini cannot be used.") : config.error);
}

bool RunProgram(const QString& program, const QStringList& args)
{
    QString why;
    // The owner test is about who really runs Setup, whatever layout a test chose.
    if (!setupsys::IsSafeToRun(program, geteuid(), &why))
        return false;
    return setupsys::Hooks().startProcess(program, args);
}

QString StayingEntryText(const QString& entry, const setupsys::LanguageTable* table)
{
    static const QRegularExpression keptKey(
        QStringLiteral("^the registry key (.+) \\(kept so that the removal can be run again\\)$"));
    static const QRegularExpression value(QStringLiteral("^the registry value (.*) of (HKEY_\\S*)$"));
    static const QRegularExpression key(QStringLiteral("^the registry key (.+)$"));
    if (const QRegularExpressionMatch m = keptKey.match(entry); m.hasMatch()) {
        return TableText(table, kKeptRegistryKeyText, "the registry key %1 (kept so that the removal can be run again)", 1)
            .arg(m.captured(1));
    }
    if (const QRegularExpressionMatch m = value.match(entry); m.hasMatch())
        return TableText(table, kRegistryValueText, "the registry value %1 of %2", 2).arg(m.captured(1), m.captured(2));
    if (const QRegularExpressionMatch m = key.match(entry); m.hasMatch())
        return TableText(table, kRegistryKeyText, "the registry key %1", 1).arg(m.captured(1));
    return entry;
}

QString StaysText(const QStringList& left, const setupsys::LanguageTable* table)
{
    QStringList lines{TableText(table, kTheseStayText, "These stay:", 0)};
    for (const QString& entry : left)
        lines << StayingEntryText(entry, table);
    return lines.join(QLatin1Char('\n'));
}

QString InstalledInText(const SetupConfig& config, const setupsys::LanguageTable* table)
{
    return TableText(table, kInstalledInText, "Installed in %1.", 1).arg(config.installFolder);
}

QString LaunchWorksOnText(const setupsys::LanguageTable* table)
{
    const QString emulator = setupsys::EmulatorStateNamed();
    if (emulator.isEmpty())
        return TableText(table, kWorksOnDisksText, "Launched now, it works on this machine's disks.", 0);
    // The folder as the launch passes it on.
    return TableText(table, kWorksOnEmulatorText, "Launched now, it works on the emulator in %1.", 1)
        .arg(QDir::cleanPath(emulator));
}

QString InstallsIntoText(const SetupConfig& config, const setupsys::LanguageTable* table)
{
    if (setupsys::CurrentLayout().systemInstall)
        return TableText(table, kInstallsForEveryoneText,
                         "It installs into %1, with menu entries and an autostart entry for every user.", 1)
            .arg(config.installFolder);
    return TableText(table, kInstallsForYouText, "It installs into %1, with menu entries and an autostart entry for you.",
                     1)
        .arg(config.installFolder);
}

QString EntriesMadeText(const InstallNotes& notes, const setupsys::LanguageTable* table)
{
    const bool everyone = setupsys::CurrentLayout().systemInstall;
    if (notes.autostartMade && everyone)
        return TableText(table, kEntriesForEveryoneText,
                         "Menu entries and an autostart entry were made for every user: at each login it starts on "
                         "this machine's disks.",
                         0);
    if (notes.autostartMade)
        return TableText(table, kEntriesForYouText,
                         "Menu entries and an autostart entry were made for you: at your next login it starts on this "
                         "machine's disks.",
                         0);
    return everyone ? TableText(table, kMenuForEveryoneText, "Menu entries were made for every user; no autostart entry.", 0)
                    : TableText(table, kMenuForYouText, "Menu entries were made for you; no autostart entry.", 0);
}

QString MoreStayText(int count, const setupsys::LanguageTable* table)
{
    QString text = table ? table->text(kMoreStayText) : QString();
    if (!text.contains(QLatin1String("%1")))
        text = QString::fromUtf8("… and %1 more");
    return text.arg(count);
}

QString InstallNotesText(const InstallNotes& notes, const setupsys::LanguageTable* table)
{
    QStringList lines;
    if (!notes.missingDesktopFolder.isEmpty()) {
        QString text = table ? table->text(kNoDesktopLauncherText) : QString();
        if (!text.contains(QLatin1String("%1")))
            text = QStringLiteral("No desktop launcher was made: there is no desktop folder %1.");
        lines << text.arg(notes.missingDesktopFolder);
    }
    lines += notes.leftOut;
    return lines.join(QLatin1Char('\n'));
}

bool InstallPackage(const QString& sourceFolder, const SetupConfig& config, InstallNotes* notes)
{
    g_leftAlone.clear();
    if (!config.error.isEmpty() || config.installFolder.isEmpty()) {
        ReportConfigError(config);
        return false;
    }
    // What makes the installation impossible is found before anything changes.
    QString why = setupsys::CurrentLayout().error;
    if (!why.isEmpty()) {
        Fail(why);
        return false;
    }
    if (!CheckOwnNames(config, &why)) {
        Fail(why);
        return false;
    }
    CheckedMedium checked;
    if (!RegistryUsable() || !CheckMedium(sourceFolder, config, &checked) ||
        !InstallFolderIsFree(config, &checked.ownInstallFolder))
        return false;
    setupsys::Hooks().step("medium checked");
    const QString harnock = HarnockPath(config);
    if (g_isNT6 && QFileInfo::exists(harnock)) {
        RunProgram(harnock, {QStringLiteral("-k")});
        setupsys::Hooks().sleep(1000);
        RunProgram(harnock, {QStringLiteral("-u")});
        setupsys::Hooks().sleep(1000);
    }
    InstallNotes dummyNotes;
    if (!notes)
        notes = &dummyNotes;
    const QStringList cutShort = RepairCutShortRun(config);
    for (const QString& line : cutShort)
        Tell(line);
    notes->leftOut += cutShort;
    RunJournal journal(config, QStringLiteral("installation"));
    if (!CloseManager(config))
        return false;
    // An installation made under other names (its setup.ini in the Uninstall folder names them):
    // a manager running under the old name is closed too, and what those names made goes, so
    // that no removal is left unable to find it.
    SetupConfig previous;
    const bool renamed = PreviousNames(config, &previous);
    if (renamed && !CloseManager(previous))
        return false;
    if (renamed)
        RemovePreviousEntries(previous, config);
    bool complete = true;
    if (!CopyFilesAndRegister(checked, config, &complete))
        return false;
    journal.done(QStringLiteral("the program files copied and the registry values written"));
    if (renamed && previous.managerFileName != config.managerFileName) {
        QStringList left;
        RemoveFileNoting(ManagerPath(previous), &left);
        for (const QString& item : left)
            Tell(QStringLiteral("The manager of the earlier installation stays: %1").arg(item));
    }
    if (g_isNT6 && !RunProgram(harnock, {QStringLiteral("-i")})) {
        Fail(QStringLiteral("Fail to install the service!"));
        return false;
    }
    // A failed autostart or a missing Publisher does not cost the user the shortcuts.
    const QString manager = ManagerPath(config);
    // Without a desktop folder there is no desktop to put the launcher on: said, not made up.
    const setupsys::SystemLayout layout = setupsys::CurrentLayout();
    const QString desktop = layout.desktopDir;
    if (desktop.isEmpty()) {
        notes->leftOut << QStringLiteral("No desktop launcher was made: %1 has no home in the user database.")
                              .arg(setupsys::OwnerText(layout.desktopOwner > 0 ? static_cast<uid_t>(layout.desktopOwner)
                                                                               : ::getuid()));
    } else if (!DesktopFolderSeen(layout)) {
        notes->missingDesktopFolder = desktop;
    } else if (!CreateDesktopShortcut(layout, manager, config.appName, &why)) {
        notes->leftOut << QStringLiteral("No desktop launcher was made: %1.").arg(why);
    } else if (QStringList folders = LauncherFolders(config); !folders.contains(desktop)) {
        // Where it went is kept with the uninstall entry, for the removal.
        folders << desktop;
        if (!Store().setString(UninstallKey(config), S(kLauncherFoldersValue), folders.join(QLatin1Char('\n'))))
            notes->leftOut << QStringLiteral("The registry value %1 of %2 could not be written: a removal after the "
                                             "desktop folder has moved leaves the launcher in %3.")
                                  .arg(S(kLauncherFoldersValue), UninstallKey(config), desktop);
    }
    if (!CreateStartMenuShortcut(config.appName, manager, config.appName, {}, &why) ||
        !CreateStartMenuShortcut(config.appName, UninstallerPath(config), S(kUninstallDir), {QStringLiteral("delpkg")},
                                 &why)) {
        Fail(QStringLiteral("Fail to create the menu entries in %1! (%2)").arg(setupsys::CurrentLayout().menuDir, why));
        complete = false;
    }
    notes->leftOut += g_leftAlone;
    // Told from what is there now: an entry of another program's name stayed as it was.
    notes->autostartMade = !g_isNT6 && setupsys::IsEntryFileFor(AutostartEntry(config), manager);
    RefreshCaches();
    if (g_isNT6)
        PersistCompatFlag(manager);
    return complete;
}

bool CopyFilesAndRegister(CheckedMedium& medium, const SetupConfig& config, bool* complete)
{
    bool dummy = true;
    if (!complete)
        complete = &dummy;
    *complete = true;
    const QString dest = config.installFolder;
    const QString uninstallDir = dest + QLatin1Char('/') + S(kUninstallDir);
    QString why;
    if (!setupsys::MakeFolders(setupsys::CurrentLayout().installBase, &why)) {
        Fail(why);
        return false;
    }
    const bool destMade = !Present(dest);
    const bool uninstallDirMade = !Present(uninstallDir);
    if (!PrepareInstallFolder(dest, medium.ownInstallFolder) ||
        !PrepareInstallFolder(uninstallDir, medium.ownInstallFolder))
        return false;
    if (RunJournal::g_journal)
        RunJournal::g_journal->folderReady();

    // Every file is written in full beside its place first; they take their places only once
    // every essential one is written, so a copy that fails changes no file.
    std::vector<std::pair<const CheckedMedium::File*, setupsys::StagedFile>> staged;
    for (CheckedMedium::File& file : medium.files) {
        setupsys::StagedFile copy;
        bool changed = false;
        if (file.fromBytes ? setupsys::StageBytes(file.bytes, file.target, file.executable, &copy)
                           : setupsys::StageCopy(file.source, file.target, file.executable, &copy, &why, &changed)) {
            staged.emplace_back(&file, std::move(copy));
            continue;
        }
        Fail(QStringLiteral("Fail to copy %1 to %2! (%3)").arg(file.fromBytes ? S(kIniFile) : file.source.path(),
                                                               file.target, why));
        // A medium file changed since the check stops it all: nothing of such a medium is installed.
        if (file.essential || changed) {
            staged.clear();
            if (RunJournal::g_journal)
                RunJournal::g_journal->discard();
            if (uninstallDirMade)
                QDir().rmdir(uninstallDir);
            if (destMade)
                QDir().rmdir(dest);
            return false;
        }
        // A picture or the service installer that is there but refused is reported.
        *complete = false;
    }
    // The uninstall entry comes before any file takes its place: whatever step fails or is cut
    // short after it, the removal finds the installation (the record is the first file put in
    // place). An entry this run made is taken back when it cannot be written whole.
    setupsys::RegistryStore store = Store();
    const QString key = UninstallKey(config);
    const bool keyMade = !store.keyExists(key);
    const auto failEntry = [&](const char* text) {
        Fail(QString::fromLatin1(text));
        staged.clear();
        if (keyMade)
            (void)store.deleteKey(key);
        return false;
    };
    if (!store.createKey(key))
        return failEntry("Fail to write the uninstall registry key!");
    if (!store.setString(key, QStringLiteral("UninstallString"), Quoted(UninstallerPath(config)) + QStringLiteral(" delpkg")))
        return failEntry("Fail to write the UninstallString registry key!");
    if (!store.setString(key, QStringLiteral("DisplayName"), config.appName))
        return failEntry("Fail to write the DisplayName registry key!");
    if (!store.setString(key, QStringLiteral("Publisher"), config.companyName)) {
        Fail(QStringLiteral("Fail to write the Publisher registry key!"));
        *complete = false;
    }
    if (!store.setString(key, QStringLiteral("DisplayVersion"), config.version)) {
        Fail(QStringLiteral("Fail to write the DisplayVersion registry key!"));
        *complete = false;
    }
    setupsys::KillPoint();
    bool first = true;
    for (auto& [file, copy] : staged) {
        const bool record = first && file->fromBytes;
        first = false;
        if (copy.commit())
            continue;
        Fail(QStringLiteral("Fail to copy %1 to %2! (%2 cannot be written)")
                 .arg(file->fromBytes ? S(kIniFile) : file->source.path(), file->target));
        // Without its record a new entry names nothing the removal could find: it goes again.
        if (record && keyMade) {
            staged.clear();
            (void)store.deleteKey(key);
            return false;
        }
        if (file->essential)
            return false;
        *complete = false;
    }
    staged.clear();
    medium.files.clear();
    const QString iconSource = dest + QLatin1Char('/') + S(kIconSource);
    if (const int size = QFileInfo(iconSource).isFile() ? IconSize(iconSource) : 0) {
        const QString icon = IconFile(size);
        if (!setupsys::MakeFolders(QFileInfo(icon).absolutePath(), &why) || !CopyOrReport(iconSource, icon, false))
            *complete = false;
    }

    if (!g_isNT6) {
        // The autostart value, and what it means here: an XDG autostart entry with "min".
        const QString data = Quoted(ManagerPath(config)) + QStringLiteral(" min");
        setupsys::DesktopEntry entry{config.appName, ManagerPath(config), {QStringLiteral("min")}, false, S(kIconName)};
        const QString autostart = AutostartEntry(config);
        if (Present(autostart) && !setupsys::IsEntryFileFor(autostart, ManagerPath(config))) {
            // Another program's entry of that name: left as it is, and the manager does not start
            // at login.
            g_leftAlone << QStringLiteral("No autostart entry was made: %1 is there and is not Setup's; it is left "
                                          "as it is.")
                               .arg(autostart);
        } else if (!(store.createKey(RunKey()) && store.setString(RunKey(), config.appName, data) &&
                     setupsys::MakeFolders(setupsys::CurrentLayout().autostartDir) &&
                     setupsys::WriteDesktopEntry(autostart, entry, false))) {
            Fail(QStringLiteral("Fail to write the Run registry key!"));
            *complete = false;
        }
    }
    return true;
}

bool UninstallPackage(const SetupConfig& requested, QStringList* leftBehind, QStringList* notes)
{
    QStringList dummyNotes;
    if (!notes)
        notes = &dummyNotes;
    if (!requested.error.isEmpty() || requested.installFolder.isEmpty()) {
        ReportConfigError(requested);
        return false;
    }
    QString why;
    if (const QString layoutError = setupsys::CurrentLayout().error; !layoutError.isEmpty()) {
        Fail(layoutError);
        return false;
    }
    if (!CheckRemovalRights(requested, &why)) {
        Fail(why);
        return false;
    }
    if (!RegistryUsable())
        return false;
    // The setup.ini that started the removal only says which installation is meant: what goes is
    // what the installation's own record names, and only where Setup's uninstall entry for it is.
    SetupConfig config;
    bool damaged = false;
    if (!RecordedInstallation(requested, &config, &why, &damaged)) {
        if (damaged)
            Fail(DamagedRecordText(requested.installFolder + QLatin1Char('/') + S(kUninstallDir) + QLatin1Char('/') +
                                       S(kIniFile),
                                   requested.installFolder, why));
        else
            Fail(QStringLiteral("No installation of %1 by Setup is recorded in %2 (%3). Setup has removed nothing.")
                     .arg(requested.appName, requested.installFolder, why));
        return false;
    }
    if (g_isNT6) {
        RunProgram(HarnockPath(config), {QStringLiteral("-k")});
        setupsys::Hooks().sleep(1000);
        RunProgram(HarnockPath(config), {QStringLiteral("-u")});
        setupsys::Hooks().sleep(1000);
    }
    for (const QString& line : RepairCutShortRun(config))
        Tell(line);
    RunJournal journal(config, QStringLiteral("removal"));
    bool ended = false;
    if (!CloseManager(config, &ended))
        return false;
    // What the user did not ask for by name is told: the manager the removal ended, the folder it keeps.
    const auto note = [notes](const QString& text) {
        Tell(text);
        *notes << text;
    };
    if (ended)
        note(TableText(g_hLangDll, kManagerEndedText, "%1 was running; Setup has ended it.", 1).arg(config.appName));
    // Every step is tried; what could not be removed is named, and the removal is then no success.
    QStringList left;
    (void)RemoveFilesAndRegistry(config, &left);
    journal.done(QStringLiteral("the program files and the registry values removed"));
    RemoveShortcuts(config, !left.isEmpty(), &left);
    // The uninstall entry goes last, once nothing else stays: while anything stays (or a run is
    // cut short before its end) the removal can be run again and finds its installation.
    setupsys::RegistryStore store = Store();
    const QString key = UninstallKey(config);
    if (!left.isEmpty() && store.keyExists(key))
        left << QStringLiteral("the registry key %1 (kept so that the removal can be run again)").arg(key);
    else if (store.keyExists(key) && !store.deleteKey(key))
        left << QStringLiteral("the registry key %1").arg(key);
    RefreshCaches();
    if (leftBehind)
        *leftBehind = left;
    if (left.isEmpty()) {
        if (QFileInfo(config.installFolder).isDir())
            note(TableText(g_hLangDll, kFolderStaysText,
                           "The folder %1 stays, with Setup's copy in %2 and what the manager keeps there (its "
                           "settings, mail profiles and event log). Delete it when you no longer need them.",
                           2)
                     .arg(config.installFolder, config.installFolder + QLatin1Char('/') + S(kUninstallDir)));
        return true;
    }
    Fail(LeftBehindText(config, left));
    return false;
}

bool CheckRemovalRights(const SetupConfig& config, QString* why)
{
    // An uninstaller in another installation's folder (a system installation started by a user)
    // would find nothing of its own to remove: say so rather than report a removal.
    const QDir moduleDir = QFileInfo(g_setupModulePath).absoluteDir();
    if (moduleDir.dirName() == S(kUninstallDir)) {
        // The system names the running program by its path with every link resolved, the
        // configuration keeps the links of its folders (/opt or the home on another volume).
        const QString owner = QFileInfo(moduleDir.absolutePath()).absolutePath();
        // Started with its own installation's record: a damaged one names no installation, and
        // its defaults would name another.
        const QString record = moduleDir.absoluteFilePath(S(kIniFile));
        if (!config.iniPath.isEmpty() && setupsys::IsSameFile(QFileInfo(config.iniPath).absolutePath(),
                                                             moduleDir.absolutePath())) {
            const QString damage = RecordDamage(config, owner);
            if (!damage.isEmpty() && Store().keyExists(RegistryBase() + QStringLiteral("Uninstall\\") +
                                                       QFileInfo(owner).fileName())) {
                *why = DamagedRecordText(record, owner, damage);
                return false;
            }
        }
        if (!setupsys::IsSameFile(owner, config.installFolder)) {
            *why = QStringLiteral("This uninstaller belongs to the installation in %1. Removing it needs the "
                                  "rights of the user who installed it; for an installation under /opt run "
                                  "as root:\n  sudo \"%2\" delpkg")
                       .arg(owner, QFileInfo(g_setupModulePath).absoluteFilePath());
            return false;
        }
    }
    // The folders whose entries removal deletes must be writable to us.
    const setupsys::SystemLayout l = setupsys::CurrentLayout();
    for (const QString& dir : {config.installFolder, QFileInfo(l.registryFile).absolutePath()}) {
        const QFileInfo info(dir);
        if (info.exists() && !info.isWritable()) {
            *why = QStringLiteral("Removing %1 needs the right to change %2, which you do not have. Run the "
                                  "removal as the user who installed it (root: sudo \"%3\" delpkg).")
                       .arg(config.appName, dir, QFileInfo(g_setupModulePath).absoluteFilePath());
            return false;
        }
    }
    return true;
}

bool RemoveFilesAndRegistry(const SetupConfig& config, QStringList* left)
{
    QStringList dummy;
    if (!left)
        left = &dummy;
    const QString dest = config.installFolder + QLatin1Char('/');
    // The manager's data stay whatever a record names.
    if (IsManagerDataFile(config.managerFileName))
        *left << QStringLiteral("%1 (a file the manager keeps its data in, which a removal keeps)").arg(ManagerPath(config));
    else
        RemoveFileNoting(ManagerPath(config), left);
    RemoveFileNoting(dest + S(kHeartbeatFile), left);
    // Where the program folder was not writable to the manager, it kept the heartbeat in the
    // user's data folder; the folder goes only when nothing else of the manager's is in it.
    const setupsys::SystemLayout layout = setupsys::CurrentLayout();
    for (const QString& dir : layout.managerDataDirs) {
        // The invoking user's folder is reached as theirs (no link followed) and kept: root
        // removes nothing where that user's paths point.
        if (layout.invokingUid > 0 && dir != layout.managerDataDirs.value(0)) {
            QString why;
            const auto any = [](const QByteArray&) { return true; };
            switch (setupsys::RemoveFileForUser(dir, S(kHeartbeatFile), static_cast<uid_t>(layout.invokingUid), any,
                                                &why)) {
            case setupsys::RemoveResult::Failed:
                *left << why;
                break;
            case setupsys::RemoveResult::Unreachable: {
                // Where they see a heartbeat of theirs, it is named as staying, as their launcher is.
                const QString heartbeat = QDir::cleanPath(dir) + QLatin1Char('/') + S(kHeartbeatFile);
                if (SeenByInvoker(heartbeat, kHeartbeatMaxBytes, any, true))
                    *left << UnreachableEntry(heartbeat, why);
                break;
            }
            default:
                break;
            }
            continue;
        }
        RemoveFileNoting(dir + QLatin1Char('/') + S(kHeartbeatFile), left);
        RemoveFolderNoting(dir, left);
    }
    // Every installation's entries name the same icon: it stays while another one is recorded.
    if (!OtherInstallationRecorded(config)) {
        for (const int size : kIconSizes)
            RemoveFileNoting(IconFile(size), left);
    }
    for (const char* picture : kBrandingPictures)
        RemoveFileNoting(dest + S(picture), left);
    if (g_isNT6)
        RemoveFileNoting(HarnockPath(config), left);
    setupsys::RegistryStore store = Store();
    if (!g_isNT6) {
        const auto run = store.value(RunKey(), config.appName);
        if (run && run->text.startsWith(Quoted(ManagerPath(config))) && !store.deleteValue(RunKey(), config.appName))
            *left << QStringLiteral("the registry value %1 of %2").arg(config.appName, RunKey());
        // The Run key was made by Setup when it had to be: it does not stay behind empty.
        if (store.keyExists(RunKey()) && store.valueNames(RunKey()).isEmpty() && !store.deleteKey(RunKey()))
            *left << QStringLiteral("the registry key %1").arg(RunKey());
        QString why;
        if (!RemoveEntryIfOurs(AutostartEntry(config), ManagerPath(config), &why))
            *left << why;
    }
    return left->isEmpty();
}

bool CreateDesktopShortcut(const setupsys::SystemLayout& l, const QString& target, const QString& linkName,
                           QString* why)
{
    QString dummy;
    if (!why)
        why = &dummy;
    const QString dir = l.desktopDir;
    const QString name = linkName + QStringLiteral(".desktop");
    const QByteArray text = setupsys::DesktopEntryText({linkName, target, {}, false, S(kIconName)}).toUtf8();
    // Written by root for the user who ran sudo: into a folder of theirs reached through no link,
    // and the launcher is theirs (their group too) to keep or delete.
    if (l.desktopOwner > 0 && geteuid() == 0) {
        const uid_t owner = static_cast<uid_t>(l.desktopOwner);
        const struct passwd* pw = ::getpwuid(owner);
        struct stat st {};
        const gid_t group = pw ? pw->pw_gid
                               : (::lstat(QFile::encodeName(dir).constData(), &st) == 0 ? st.st_gid : gid_t(owner));
        return setupsys::WriteFileForUser(
            dir, name, text, 0755, owner, group, [&target](const QByteArray& old) { return setupsys::IsEntryFor(old, target); },
            why);
    }
    const QString link = dir + QLatin1Char('/') + name;
    if (Present(link) && !setupsys::IsEntryFileFor(link, target)) {
        *why = QStringLiteral("%1 is there and is not Setup's; it is left as it is").arg(link);
        return false;
    }
    if (!setupsys::WriteFileReplacing(link, text, true)) {
        *why = QStringLiteral("%1 cannot be written").arg(link);
        return false;
    }
    return true;
}

bool DeleteDesktopShortcut(const setupsys::SystemLayout& l, const QString& folder, const QString& target,
                           const QString& linkName, QString* why)
{
    QString dummy;
    if (!why)
        why = &dummy;
    const QString dir = QDir::cleanPath(folder);
    const QString name = linkName + QStringLiteral(".desktop");
    const auto ours = [&target](const QByteArray& bytes) { return setupsys::IsEntryFor(bytes, target); };
    if (l.desktopOwner > 0 && geteuid() == 0) {
        QString unreachable;
        switch (setupsys::RemoveFileForUser(dir, name, static_cast<uid_t>(l.desktopOwner), ours, &unreachable)) {
        case setupsys::RemoveResult::Missing:
        case setupsys::RemoveResult::Removed:
            return true;
        case setupsys::RemoveResult::NotOurs:
            Tell(QStringLiteral("%1/%2 is not Setup's and is left as it is.").arg(dir, name));
            return true;
        case setupsys::RemoveResult::Failed:
            *why = unreachable;
            return false;
        case setupsys::RemoveResult::Unreachable: {
            // Root removes nothing in a folder that is no longer theirs alone (or lies behind a
            // link); a launcher of Setup's that they see there stays, and is named.
            const QString path = dir + QLatin1Char('/') + name;
            if (SeenByInvoker(path, 65536, ours)) {
                *why = UnreachableEntry(path, unreachable);
                return false;
            }
            return true;
        }
        }
    }
    return RemoveEntryIfOurs(dir + QLatin1Char('/') + name, target, why);
}

bool CreateStartMenuShortcut(const QString& folderName, const QString& target, const QString& linkName,
                             const QStringList& args, QString* why)
{
    QString dummy;
    if (!why)
        why = &dummy;
    const QString dir = setupsys::CurrentLayout().menuDir + QLatin1Char('/') + folderName;
    const QString link = dir + QLatin1Char('/') + linkName + QStringLiteral(".desktop");
    if (!QFileInfo(dir).isDir()) {
        if (!setupsys::MakeFolders(dir, why))
            return false;
    } else if (Present(link) && !setupsys::IsEntryFileFor(link, target)) {
        *why = QStringLiteral("%1 is there and is not Setup's; it is left as it is").arg(link);
        return false;
    }
    // A menu shows no folders of its own, so the uninstall entry carries the program's name.
    const QString name = linkName == S(kUninstallDir) ? QStringLiteral("Uninstall ") + folderName : linkName;
    if (setupsys::WriteDesktopEntry(link, {name, target, args, true, S(kIconName)}, false))
        return true;
    *why = QStringLiteral("%1 cannot be written").arg(link);
    return false;
}

bool DeleteStartMenuShortcut(const QString& folderName, const QString& target, const QString& linkName,
                             bool removeFolder, QString* why)
{
    QString dummy;
    if (!why)
        why = &dummy;
    const QString dir = setupsys::CurrentLayout().menuDir + QLatin1Char('/') + folderName;
    const bool ok = RemoveEntryIfOurs(dir + QLatin1Char('/') + linkName + QStringLiteral(".desktop"), target, why);
    QStringList left;
    if (removeFolder)
        RemoveFolderNoting(dir, &left);
    if (!left.isEmpty() && ok)
        *why = left.join(QLatin1Char('\n'));
    return ok && left.isEmpty();
}

bool LaunchManager(const QString& sourceFolder, const SetupConfig* config)
{
    SetupConfig own;
    if (!config) {
        if (!ReadSetupConfig(sourceFolder, &own))
            return false;
        config = &own;
    }
    // The manager the installation put in place, by the path it put it to; as the user it is
    // for, as the autostart entry starts it at their next login.
    const QString manager = ManagerPath(*config);
    QString why;
    setupsys::LaunchAccount account;
    if (!setupsys::IsSafeToRun(manager, geteuid(), &why) || !setupsys::AccountForLaunch(manager, &account, &why) ||
        !setupsys::Hooks().startAs(manager, {}, account, &why)) {
        // Told where the run tells its failures: the box of the wizard, standard error without one.
        Fail(QStringLiteral("%1 was not started: %2.").arg(manager, why));
        return false;
    }
    return true;
}

bool SilentUninstall(const QString& sourceFolder)
{
    SetupConfig config;
    if (!ReadSetupConfig(sourceFolder, &config)) {
        ReportConfigError(config);
        return false;
    }
    return UninstallPackage(config);
}

bool SilentInstall(const QString& sourceFolder, InstallNotes* notes)
{
    SetupConfig config;
    if (!ReadSetupConfig(sourceFolder, &config)) {
        ReportConfigError(config);
        return false;
    }
    if (!InstallPackage(sourceFolder, config, notes))
        return false;
    return config.launchAfterSilent != 1 || LaunchManager(sourceFolder, &config);
}
