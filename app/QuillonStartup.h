// The manager's start-up: the choices main() makes (translation, start hidden, display platform)
// and the run from the program folder to the end of the event loop.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/manager_presence.h"

class QApplication;

namespace startup {

inline constexpr const char* kInstanceName = "Tessaly_RAID_MANAGER";
// What a second copy says on standard error before it ends.
inline constexpr const char* kAlreadyRunningLine = "Quillon is already running";

// The language part of a locale name: "zh_TW" and "zh_CN" whole, any other name cut to its first
// two characters (en_US gives en, zh_HK gives zh).
[[nodiscard]] QString TranslationLanguage(const QString& localeName);
// The translation resource for a locale: ":/translations/VXRaidMgr_<language>.qm" when the
// resources hold it, else the English one.
[[nodiscard]] QString TranslationFile(const QString& localeName);
// What the user is told once when the first scan could open no disk because every open was
// refused for lack of rights (also written to standard error, and given as the reason why no
// controller is shown): which disks (`disks`, their system names), and that opening them needs
// root or the "disk" group.
[[nodiscard]] QString NoDiskRightsText(const QStringList& disks);
// The notice of a disk left alone at the start (transport/disk_use.h): a controller behind it
// cannot be found through it; the disk and why as the disk guard tells them.
[[nodiscard]] QString LeftAloneAtStartText(const QString& diskText);
// What the user is told once when the model found no place where the event log can be written
// (CVXRaidAPI::GetEventLogProblem): that events will not be logged, and why. Empty without a
// problem.
[[nodiscard]] QString EventLogNotKeptText();
// True when the first argument after the program name is "min" in any case.
[[nodiscard]] bool StartsHidden(const QStringList& arguments);
// True when the user chose a Qt display platform (QT_QPA_PLATFORM or a -platform argument).
[[nodiscard]] bool PlatformChosen(int argc, char** argv);

// A flash cut short as the start tells it: its notice, and the board's serial number and index in
// the model's snapshot now (-1 when no board listed there is told to be it) for the event log.
struct CutShortFlashNotice {
    QString text;
    uint32_t serial = 0;
    int place = -1;
};
// The notices of the flashes `found` tells of, each board found in the model's snapshot (read
// under snapshotLock) by the rule every request finds its board by (FindRequestBoard), from what
// the record names: its serial number, the disks (and volumes) behind it and the disks of the
// boards beside it; a record of an older writer by its serial number and model, or its marks.
[[nodiscard]] std::vector<CutShortFlashNotice> CutShortFlashNotices(const platform::StaleFlashFiles& found);
// Tells the flashes cut short that `found` holds: each on standard error and in the event log
// (synced), then through `notice`; only then are the files found removed, so that a start that
// ends before it has told them leaves them for the next one.
void TellCutShortFlashes(const platform::StaleFlashFiles& found, const std::function<void(const QString&)>& notice);

// Steps from handing the program folder to the model to the end of the event loop: the single
// instance, the first controller scan, the translation, the main window and the event loop.
// Returns 1 when another instance runs (without touching any controller; one line on standard
// error says so), else the event loop's
// result. localeName empty: the system locale; appDir empty: the program's own folder.
int RunManager(QApplication& app, const QStringList& arguments, const QString& localeName = QString(),
               const QString& appDir = QString());

}  // namespace startup
