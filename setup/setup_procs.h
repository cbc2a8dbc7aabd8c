// The installer's work: setup.ini, copying the manager into its folder, the uninstall entry and
// the autostart entry, shortcuts, closing a running manager and the outside service installer.
//
// Every procedure reports its own failures to the user (message boxes with the caption "Fail")
// and returns whether it did all it had to, so the wizard and the silent installation never
// report a failed installation as a success.
#pragma once

#include "setup/sys/file_ops.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace setupsys {
class LanguageTable;
struct SystemLayout;
}

// The language tables' text of InstallNotes::missingDesktopFolder ("%1" the folder).
constexpr int kNoDesktopLauncherText = 25;
// The texts of a removal that leaves something: the lead of the finished page's list, the lead
// of the failure message ("%1" the application), and the registry entries of the list.
constexpr int kTheseStayText = 26;             // "These stay:"
constexpr int kRemovalIncompleteText = 27;     // "The removal of %1 is incomplete. These could not be removed and stay:"
constexpr int kKeptRegistryKeyText = 28;       // "the registry key %1 (kept so that the removal can be run again)"
constexpr int kRegistryKeyText = 29;           // "the registry key %1"
constexpr int kRegistryValueText = 30;         // "the registry value %1 of %2"
constexpr int kMoreStayText = 31;              // "… and %1 more"
// The entries a finished installation made, and for whom: the menu entries, and the autostart
// entry that starts the manager on the machine's disks at login (whatever the launch works on).
constexpr int kEntriesForEveryoneText = 40;      // "Menu entries and an autostart entry were made for every user: ..."
constexpr int kEntriesForYouText = 41;           // "Menu entries and an autostart entry were made for you: ..."
constexpr int kMenuForEveryoneText = 42;         // "Menu entries were made for every user; no autostart entry."
constexpr int kMenuForYouText = 43;              // "Menu entries were made for you; no autostart entry."
// What the installation will do, on the wizard's first page ("%1" the install folder).
constexpr int kInstallsForEveryoneText = 44;  // "It installs into %1, with menu entries and an autostart entry for every user."
constexpr int kInstallsForYouText = 45;       // "It installs into %1, with menu entries and an autostart entry for you."
// The texts of a finished installation: where it went and what the manager launched then works on.
constexpr int kInstalledInText = 32;      // "Installed in %1."
constexpr int kWorksOnDisksText = 33;     // "Launched now, it works on this machine's disks."
constexpr int kWorksOnEmulatorText = 34;  // "Launched now, it works on the emulator in %1."
// What a removal tells beside its result: the manager it ended ("%1" the application), and the
// program folder it keeps ("%1" the folder, "%2" its Uninstall folder).
constexpr int kManagerEndedText = 60;  // "%1 was running; Setup has ended it."
constexpr int kFolderStaysText = 61;   // "The folder %1 stays, with Setup's copy in %2 and what the manager ..."

// Names Setup installs and looks for.
namespace setupnames {
extern const char* const kSetupFile;        // the uninstaller's fixed name, "Setup"
extern const char* const kIniFile;          // "setup.ini"
extern const char* const kApplicationDir;   // the medium's "Application" folder
extern const char* const kUninstallDir;     // "Uninstall"
extern const char* const kServiceInstaller; // "Harnock"
extern const char* const kHeartbeatFile;    // the manager's heartbeat file, "Cfg.vx"
extern const char* const kLanguageSuffix;   // ".json"
extern const char* const kLanguages[4];     // ENU, CHT, CHS, JPN
extern const char* const kBrandingPictures[7];
}  // namespace setupnames

struct SetupConfig {
    QString installFolder;    // full path, no trailing '/'
    QString managerFileName;  // APPFileName
    QString appName;          // AppName
    QString companyName;      // CompanyName
    QString folderName;       // APPFolderName
    QString version;          // Version
    int launchAfterSilent = 0;  // LaunchAPInSilentMode
    QString error;            // why the configuration cannot be used; empty when it can
    bool iniRead = false;     // setup.ini was there: `iniBytes` are its bytes as they were read
    QByteArray iniBytes;      // what the settings came from
    // `iniBytes` decoded (UTF-8, or UTF-16 by its byte order mark): what an installation keeps as
    // its record, written as UTF-8 whatever the file's encoding was.
    QString iniText;
    QString iniPath;          // the setup.ini read
    // setup.ini names APPFolderName, APPFileName and AppName itself (no default stands for them):
    // only such a file is an installation's record.
    bool namesGiven = false;
};

// Where a setup.ini is read from: the medium (as root: of root, or of the user who started Setup,
// and writable by nobody else), or an installation's record (of Setup's own user only).
enum class IniSource { Medium, Record };
// Reads <sourceFolder>setup.ini (sourceFolder ends with '/') once, through the folder opened
// without following a link and the file opened in it the same way, checked on the open file by the
// owners rule of `source`. False, with `error` set, when setup.ini is there but is refused or
// cannot be read, or when APPFolderName, APPFileName or AppName is not one plain file name.
[[nodiscard]] bool ReadSetupConfig(const QString& sourceFolder, SetupConfig* config,
                                   IniSource source = IniSource::Medium);
// True when the names of `config` collide with nothing Setup or the manager makes (a manager
// named like a picture or "Uninstall", a program named like the uninstall entry, a program folder
// that is one Setup writes into); else `why` says which. An installation is refused for such a
// name before anything changes; a removal is not, so what such a name installed can go (never one
// of the files the manager keeps its data in: a record naming one as the program is damaged).
[[nodiscard]] bool CheckOwnNames(const SetupConfig& config, QString* why);
// Shows the configuration's error in a box; for callers that got false from ReadSetupConfig.
void ReportConfigError(const SetupConfig& config);

// What an installation did not make that the user would look for: told beside its result.
struct InstallNotes {
    QString missingDesktopFolder;  // no desktop launcher was made: this desktop folder does not exist
    QStringList leftOut;           // what else was left out, each with its reason (a sentence)
    bool autostartMade = false;    // the autostart entry in place is Setup's, for this installation
};
// The words for `notes` from `table` (English without a table or its text); empty when there is
// nothing to tell.
[[nodiscard]] QString InstallNotesText(const InstallNotes& notes, const setupsys::LanguageTable* table);
// The list of what a removal left (`left`, the English entries that standard output and the
// journal tell), in the language of `table` (English without one), under its lead "These stay:".
[[nodiscard]] QString StaysText(const QStringList& left, const setupsys::LanguageTable* table);
// One entry of that list in the language of `table`; a file's entry (its path and the system's
// reason) is the same in every language.
[[nodiscard]] QString StayingEntryText(const QString& entry, const setupsys::LanguageTable* table);
// Where the installation of `config` went, and what the manager launched after it works on: the
// emulator that QUILLON_SIM_STATE of Setup's environment names (the launch passes it on), else
// the machine's disks; in the language of `table` (English without one).
[[nodiscard]] QString InstalledInText(const SetupConfig& config, const setupsys::LanguageTable* table);
[[nodiscard]] QString LaunchWorksOnText(const setupsys::LanguageTable* table);
// The menu and autostart entries a finished installation made and for whom (every user as root,
// else Setup's own user), in the language of `table` (English without one).
[[nodiscard]] QString EntriesMadeText(const InstallNotes& notes, const setupsys::LanguageTable* table);
// Where the installation of `config` will go and which entries it makes for whom, in the language
// of `table` (English without one).
[[nodiscard]] QString InstallsIntoText(const SetupConfig& config, const setupsys::LanguageTable* table);
// The last line of a note too long for its room: the number of its lines left out.
[[nodiscard]] QString MoreStayText(int count, const setupsys::LanguageTable* table);

// `notes` (optional) gets what the installation left out and the user should hear of.
[[nodiscard]] bool InstallPackage(const QString& sourceFolder, const SetupConfig& config,
                                  InstallNotes* notes = nullptr);
// False, reported, when anything it set out to remove stays; `leftBehind` (optional) then names
// each (a file with the reason, a registry key or value). `notes` (optional) gets what it tells
// beside that (the manager it ended, the folder it keeps) in the language of the loaded table,
// each also told on standard output.
[[nodiscard]] bool UninstallPackage(const SetupConfig& config, QStringList* leftBehind = nullptr,
                                    QStringList* notes = nullptr);
// The medium's files as CheckMedium found them, each held open: the installation copies from
// these, so what is installed is what was checked, whatever happens to the medium meanwhile.
struct CheckedMedium {
    struct File {
        QString target;
        bool executable = false;
        bool essential = false;  // a failed copy stops the installation; else it only makes it incomplete
        setupsys::CheckedSource source;
        bool fromBytes = false;  // written from `bytes` (setup.ini as it was read), not from `source`
        QByteArray bytes;
    };
    std::vector<File> files;
    // The install folder holds Setup's own earlier installation: its folders are Setup's to set.
    bool ownInstallFolder = false;
};
// Checks every file of the medium the installation copies (and, as root, the medium's folders)
// before anything changes, and keeps them open in `checked`. The medium folder is opened once
// and every file below it in its open folder, a link anywhere below it refused; setup.ini is not
// read again: `config`'s bytes are what is installed. False, reported, when one is refused.
[[nodiscard]] bool CheckMedium(const QString& sourceFolder, const SetupConfig& config, CheckedMedium* checked);
// False when the installation had to stop; `complete` false when something it goes on after
// (the autostart entry, Publisher, DisplayVersion, a picture) failed. Both are reported.
// InstallPackage, its caller, has checked the registry store and the medium before. The files
// are written beside their places first and take them only once every essential one is written:
// a copy that fails leaves no part of the program or of its Uninstall folder behind.
[[nodiscard]] bool CopyFilesAndRegister(CheckedMedium& medium, const SetupConfig& config, bool* complete = nullptr);
// Removes the program's files, icons, autostart entry and registry values; every one is tried.
// False when any stays; `left` (optional) gets each that stays.
[[nodiscard]] bool RemoveFilesAndRegistry(const SetupConfig& config, QStringList* left = nullptr);
// True when this Setup may remove the installation of `config`; else `why` says what is missing
// and how to run the removal.
[[nodiscard]] bool CheckRemovalRights(const SetupConfig& config, QString* why);

// Starts `program` with `args` without waiting; refuses a program whose file or folder is not
// owned by root or the installing user, or is writable by others.
bool RunProgram(const QString& program, const QStringList& args = {});

// The shortcuts. Each replaces or removes only an entry Setup wrote for `target` (its Exec line
// starts `target`); another of the same name is left as it is (named in `why`, or told on
// removal). A system installation started through sudo writes and removes the launcher in the
// invoking user's desktop folder only when that is a folder of theirs reached through no link.
// `why` (optional) gets the reason of a false result.
// The launcher goes into the desktop folder of `layout`, one the caller has found to be there.
bool CreateDesktopShortcut(const setupsys::SystemLayout& layout, const QString& target, const QString& linkName,
                           QString* why = nullptr);
// The launcher is removed from `folder` (one the installation recorded, or the desktop folder of
// `layout`); one in a folder root no longer reaches as the user's that they see there stays,
// and `why` names it.
bool DeleteDesktopShortcut(const setupsys::SystemLayout& layout, const QString& folder, const QString& target,
                           const QString& linkName, QString* why = nullptr);
bool CreateStartMenuShortcut(const QString& folderName, const QString& target, const QString& linkName,
                             const QStringList& args, QString* why = nullptr);
bool DeleteStartMenuShortcut(const QString& folderName, const QString& target, const QString& linkName,
                             bool removeFolder, QString* why = nullptr);

// Starts the installed manager (the install folder and manager file of `config`, the settings the
// run read once; read from `sourceFolder` when none is given) as the user it is for: through sudo
// or pkexec the invoking user, with their groups, an environment of their own and none of
// Setup's terminal (AccountForLaunch). False when it was not started, with the reason in a box
// (the wizard's, standard error without a window).
bool LaunchManager(const QString& sourceFolder, const SetupConfig* config);
// Removes without a window; true when everything was removed.
[[nodiscard]] bool SilentUninstall(const QString& sourceFolder);
// Installs without a window; true when everything was installed and, with LaunchAPInSilentMode=1,
// the manager was started. `notes` as for InstallPackage.
[[nodiscard]] bool SilentInstall(const QString& sourceFolder, InstallNotes* notes = nullptr);

// Registry stand-in key paths the procedures write.
QString RegistryBase();  // "HKEY_LOCAL_MACHINE\SOFTWARE\[Wow6432Node\]Microsoft\Windows\CurrentVersion\"
QString ManagerPath(const SetupConfig& config);
QString UninstallerPath(const SetupConfig& config);
// The largest branding picture Setup installs: the manager reads none larger.
constexpr qint64 kMaxPictureBytes = 8 << 20;
// How long Setup waits for a running manager to end.
constexpr int kManagerCloseTimeoutMs = 10000;
