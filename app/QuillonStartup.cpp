#include "QuillonStartup.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QReadLocker>
#include <QTranslator>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ChosenFile.h"
#include "ManagerPresence.h"
#include "PageDialogs.h"
#include "RequestBoard.h"
#include "SkinnedWindow.h"
#include "VXRaidAPI.h"
#include "VXRaidMgrDlg.h"
#include "platform/clock.h"
#include "platform/drive.h"
#include "platform/linux_drive.h"
#include "platform/manager_presence.h"
#include "platform/qt/ToolkitTranslation.h"
#include "transport/board_identity.h"
#include "transport/protocol_constants.h"
#include "transport/system_utils.h"

namespace startup {

namespace {
// How long an end through exit() waits for a worker to give the device back: 30 s in 10 ms steps.
constexpr int kExitDeviceWaitSteps = 3000;
}  // namespace

QString TranslationLanguage(const QString& localeName)
{
    if (localeName == QLatin1String("zh_TW") || localeName == QLatin1String("zh_CN"))
        return localeName;
    return localeName.left(2);
}

QString TranslationFile(const QString& localeName)
{
    const QString file = QStringLiteral(":/translations/VXRaidMgr_%1.qm").arg(TranslationLanguage(localeName));
    if (QFile::exists(file))
        return file;
    return QStringLiteral(":/translations/VXRaidMgr_en.qm");
}

QString NoDiskRightsText(const QStringList& disks)
{
    const QString reason = QString::fromLatin1(platform::ToString(platform::OpenError::AccessDenied));
    return QCoreApplication::translate("VXRaidMgrDlg", "No disk could be opened: %1.")
        .arg(disks.isEmpty() ? reason : disks.join(QStringLiteral(", ")) + QStringLiteral(": ") + reason);
}

QString LeftAloneAtStartText(const QString& diskText)
{
    return VXRaidTr(g_szWatchText[4]) + QLatin1Char('\n') + diskText;
}

QString EventLogNotKeptText()
{
    const CVXRaidAPI& api = g_VXRaidAPI;
    const QString program = QDir::toNativeSeparators(api.GetAppDir());
    const QString data = QDir::toNativeSeparators(api.GetDataDir());
    const QString why = api.EventLogProblemReason();
    switch (api.GetEventLogProblem()) {
    case CVXRaidAPI::EventLogProblem::None:
        break;
    case CVXRaidAPI::EventLogProblem::NoDataFolder:
        return QCoreApplication::translate("VXRaidMgrDlg",
                                           "Events will not be logged: the program folder %1 cannot be written (%2) "
                                           "and there is no data folder to use instead.")
            .arg(program, why);
    case CVXRaidAPI::EventLogProblem::DataFolderNotMade:
        return QCoreApplication::translate("VXRaidMgrDlg",
                                           "Events will not be logged: the program folder %1 cannot be written, "
                                           "and the data folder %2 cannot be made (%3).")
            .arg(program, data, why);
    case CVXRaidAPI::EventLogProblem::NeitherFolder:
        return QCoreApplication::translate("VXRaidMgrDlg",
                                           "Events will not be logged: neither the program folder %1 nor the data "
                                           "folder %2 can be written (%3).")
            .arg(program, data, why);
    case CVXRaidAPI::EventLogProblem::LogFile:
        return QCoreApplication::translate("VXRaidMgrDlg", "Events will not be logged: the event log %1 cannot be "
                                                           "written (%2).")
            .arg(QDir::toNativeSeparators(api.EventLogPath()), why);
    case CVXRaidAPI::EventLogProblem::NotAFile:
        return QCoreApplication::translate("VXRaidMgrDlg", "Events will not be logged: %1")
            .arg(chosenfile::RefusalFor(api.EventLogPath(), api.EventLogKind(), 0));
    }
    return QString();
}

bool StartsHidden(const QStringList& arguments)
{
    return arguments.size() > 1 && arguments.at(1).compare(QLatin1String("min"), Qt::CaseInsensitive) == 0;
}

bool PlatformChosen(int argc, char** argv)
{
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return true;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0 ||
            std::strncmp(argv[i], "-platform=", 10) == 0)
            return true;
    }
    return false;
}

namespace {

// What an end through exit() stops before the process goes: the monitor, and whatever holds the
// device (a worker's exchange is finished first; bounded, the process ends all the same).
void StopForExit(VXRaidMgrDlg& window)
{
    window.monitor().StopAndWait();
    CVXRaidAPI& api = g_VXRaidAPI;
    for (int step = 0; step < kExitDeviceWaitSteps && !api.TrySetDeviceBusy(); ++step)
        platform::SleepMs(10);
}

// The board a flash record names, as the rule every request finds its board by takes it, among
// the boards listed `now`; false when the record cannot name a board.
//
// A record that tells its marks as disks' and volumes' gives the board as the flash saw it: its
// serial number and what was behind it, without the product text (a flash that got far enough
// may have changed it), and the disks of the boards beside it that may have been it. A record of an older writer tells neither kind: without marks it names
// the board by its serial number and model, which must not be 0; with marks, each is taken for a
// disk's or a volume's as a board listed now shows it (the kinds are hashed into the marks), and
// a record none of whose marks is a listed disk's, while some are nobody's, cannot tell whether
// its board showed disks.
bool IdentityOfTarget(const platform::FlashTarget& target, const BoardIdentity* now, int count, RequestBoard& request)
{
    request = RequestBoard{};
    BoardIdentity& identity = request.board;
    identity.serial = target.serial;
    const int most = kControllerPorts + kControllerVolumes;
    const int marks = std::min(static_cast<int>(target.marks.size()), most);
    if (target.diskMarks >= 0 && target.diskMarks <= marks) {
        std::copy(target.marks.begin(), target.marks.begin() + marks, identity.marks);
        identity.markCount = marks;
        identity.diskMarkCount = target.diskMarks;
        // The disks of the boards beside it, as one rival: what is another board's.
        BoardIdentity& rival = request.rivals[0];
        rival.serial = target.serial;
        for (size_t m = 0; m < target.rivalDisks.size() && rival.markCount < most; ++m)
            rival.marks[rival.markCount++] = target.rivalDisks[m];
        rival.diskMarkCount = rival.markCount;
        request.rivalCount = rival.markCount > 0 ? 1 : 0;
        return true;
    }
    if (marks == 0) {
        char product[sizeof(CONTROLLER_PROPERTIES::product)] = {};
        std::memcpy(product, target.model.data(), std::min(target.model.size(), sizeof(product)));
        KRC5X_CONTROLLER_INFO nothing;
        std::memset(static_cast<void*>(&nothing), 0, sizeof(nothing));
        identity = IdentityOf(nothing, product);
        identity.serial = target.serial;
        return target.serial != 0;
    }
    const auto listedAs = [&](uint64_t mark, bool disk) {
        for (int c = 0; c < count; ++c) {
            const int end = std::clamp(now[c].markCount, 0, most);
            const int disks = std::clamp(now[c].diskMarkCount, 0, end);
            if (std::find(now[c].marks + (disk ? 0 : disks), now[c].marks + (disk ? disks : end), mark) !=
                now[c].marks + (disk ? disks : end))
                return true;
        }
        return false;
    };
    std::vector<uint64_t> disks;
    std::vector<uint64_t> volumes;
    std::vector<uint64_t> nobodys;
    for (int m = 0; m < marks; ++m) {
        const uint64_t mark = target.marks[static_cast<size_t>(m)];
        (listedAs(mark, true) ? disks : listedAs(mark, false) ? volumes : nobodys).push_back(mark);
    }
    if (disks.empty() && !nobodys.empty())
        return false;
    // A mark nobody shows now counts for nobody: among the disks it changes nothing.
    disks.insert(disks.end(), nobodys.begin(), nobodys.end());
    for (const uint64_t mark : disks)
        identity.marks[identity.markCount++] = mark;
    identity.diskMarkCount = identity.markCount;
    for (const uint64_t mark : volumes)
        identity.marks[identity.markCount++] = mark;
    return true;
}

void LogResult(bool flash, const QString& line, bool failed)
{
    CVXRaidAPI& api = g_VXRaidAPI;
    api.WriteEventLog(api.MessageEntry(flash ? kFirmwareUpdateModule : kRaidConfigurationModule, line,
                                       failed ? 2 : 0));
}

}  // namespace

std::vector<CutShortFlashNotice> CutShortFlashNotices(const platform::StaleFlashFiles& found)
{
    BoardIdentity now[kMaxControllers];
    int count = 0;
    {
        QReadLocker lock(&snapshotLock);
        count = IdentitiesOfBlocks(g_VXRaidAPI.controllerBlocks, static_cast<int>(g_VXRaidAPI.nControllerCount), now);
    }
    std::vector<CutShortFlashNotice> notices;
    for (const platform::FlashTarget& target : found.cutShort) {
        CutShortFlashNotice notice;
        notice.serial = target.serial;
        RequestBoard board;
        const int place = IdentityOfTarget(target, now, count, board) ? FindRequestBoard(board, now, count) : kBoardGone;
        notice.place = place >= 0 && place < count ? place : -1;
        notice.text = ManagerPresence::CutShortFlashText(target, notice.place + 1);
        notices.push_back(std::move(notice));
    }
    if (!found.unnamedIn.empty()) {
        CutShortFlashNotice notice;
        notice.text = ManagerPresence::UnnamedCutShortFlashText(QFile::decodeName(found.unnamedIn.c_str()));
        notices.push_back(std::move(notice));
    }
    return notices;
}

void TellCutShortFlashes(const platform::StaleFlashFiles& found, const std::function<void(const QString&)>& notice)
{
    CVXRaidAPI& api = g_VXRaidAPI;
    const std::vector<CutShortFlashNotice> notices = CutShortFlashNotices(found);
    for (const CutShortFlashNotice& told : notices) {
        const QString line = QString(told.text).replace(QLatin1Char('\n'), QLatin1Char(' '));
        std::fprintf(stderr, "Quillon: %s\n", qUtf8Printable(line));
        api.WriteEventLog(api.MessageEntry(kFirmwareUpdateModule, line, 2, told.serial,
                                           static_cast<uint8_t>(told.place < 0 ? 0 : told.place)));
    }
    if (!notices.empty() && !api.SyncEventLog() && api.GetEventLogProblem() == CVXRaidAPI::EventLogProblem::None)
        std::fprintf(stderr, "Quillon: the event log could not be synced: %s\n",
                     qUtf8Printable(QDir::toNativeSeparators(api.EventLogPath())));
    if (notice)
        for (const CutShortFlashNotice& told : notices)
            notice(told.text);
    std::vector<std::string> notes;
    platform::RemoveStaleFlashFiles(found, notes);
    for (const std::string& note : notes)
        std::fprintf(stderr, "Quillon: %s\n", note.c_str());
}

int RunManager(QApplication& app, const QStringList& arguments, const QString& localeName, const QString& appDir)
{
    platform::IgnoreBrokenPipes();
    CVXRaidAPI& api = g_VXRaidAPI;
    api.SetAppDir(appDir.isEmpty() ? QCoreApplication::applicationDirPath() : appDir);

    // One copy at a time: a second one ends at once, with one line for a start from a terminal.
    const bool singleInstance = AcquireSingleInstance(kInstanceName);
    if (!singleInstance) {
        if (LastSingleInstanceStatus() == platform::InstanceLockStatus::HeldByOther) {
            std::fprintf(stderr, "%s\n", kAlreadyRunningLine);
            return 1;
        }
        // The lock could not be made at all (no usable runtime folder): run unguarded rather
        // than not at all, and say so.
        std::fprintf(stderr, "Quillon: the single-instance lock is not available: %s\n",
                     LastSingleInstanceError().c_str());
    }

    // A flashing marker left by a manager that is gone holds no flash: the installer would be
    // kept away by it for good.
    // One that names controllers is a flash that was cut short: told once the window is there.
    // The flash record beside the event log tells the same after a power cut, whose reboot
    // empties the runtime folder and its marker; a record may be in either folder the log may
    // be kept in (the program folder may have become writable or not since). All of them stay
    // until the flash has been told: a start that ends before leaves them for the next one.
    platform::SetFlashRecordFolder(QFile::encodeName(api.GetDataDir()).toStdString());
    struct FlashRecordReset {
        ~FlashRecordReset() { platform::SetFlashRecordFolder(""); }
    } flashRecordReset;
    std::vector<std::string> otherRecordFolders;
    for (const QString& folder : {api.GetAppDir(), CVXRaidAPI::UserDataDir()})
        if (!folder.isEmpty())
            otherRecordFolders.push_back(QFile::encodeName(folder).toStdString());
    const platform::StaleFlashFiles staleFlashFiles = platform::FindStaleFlashFiles(singleInstance, otherRecordFolders);

    // What the installer looks for: our pid, and SIGTERM (and SIGHUP, SIGINT, SIGQUIT) as an
    // orderly end after a running flash. All of it is in place before the first scan: a signal
    // that comes during the scan ends the program once the event loop runs, never mid-exchange.
    // The handlers come first: whoever reads the pid may signal it at once.
    ManagerPresence presence;
    std::string presenceError;
    if (!presence.InstallTerminationHandler(presenceError))
        std::fprintf(stderr, "Quillon: the ending signals are not handled: %s\n", presenceError.c_str());
    if (!presence.PublishPid(presenceError))
        std::fprintf(stderr, "Quillon: the process id file is not available: %s\n", presenceError.c_str());
    // The toolkit ends the program through exit() when the display is lost: that end too waits
    // for a running flash and logs its result. The orderly end below needs no such wait.
    // Its results go to the event log as well.
    platform::SetExitResultLogger([](bool flash, const std::string& line, bool failed) {
        LogResult(flash, QString::fromStdString(line), failed);
    });
    platform::ArmExitWait();
    struct ExitWaitDisarm {
        ~ExitWaitDisarm()
        {
            platform::DisarmExitWait();
            platform::SetExitResultLogger({});
        }
    } exitWaitDisarm;
    // The tray's Quit, the close button and the end of the session wait for a flash the same way.
    presence.GuardApplicationQuit();

    // The first scan runs on this thread with no other thread of the program in existence. What
    // it writes back of a scan cut short before (the mailbox journal) goes to the event log too.
    api.LogMailboxJournalMessages();
    api.SetCommandSignature(protocol::kCommandSignature);
    platform::ResetOpenCounts();
    const int found = api.RefreshAllControllers();
    api.SetControllerPresent(found > 0);
    // The disks that first scan left alone: a controller behind one of them is not found.
    QStringList leftAloneAtStart;
    for (const LeftAloneDisk& disk : DisksLeftAloneNow())
        leftAloneAtStart << QString::fromStdString(disk.text);
    // A user who may not open the disks would otherwise see an empty window and no reason.
    const platform::DriveOpenCounts opens = platform::OpenCountsSinceReset();
    const bool noDiskRights = found == 0 && opens.opened == 0 && opens.denied > 0;
    QStringList deniedDisks;
    for (const std::string& name : opens.deniedNames)
        deniedDisks << QString::fromStdString(name);
    if (noDiskRights) {
        std::fprintf(stderr, "Quillon: no disk could be opened: %s: %s\n", qUtf8Printable(deniedDisks.join(QStringLiteral(", "))),
                     platform::ToString(platform::OpenError::AccessDenied));
    }

    // Events that cannot be logged are lost without a word otherwise.
    const bool logNotKept = api.GetEventLogProblem() != CVXRaidAPI::EventLogProblem::None;
    if (logNotKept)
        std::fprintf(stderr, "Quillon: %s\n", qUtf8Printable(EventLogNotKeptText()));

    QTranslator translator;
    const QString locale = localeName.isEmpty() ? QLocale::system().name() : localeName;
    const QString translationFile = TranslationFile(locale);
    (void)translator.load(translationFile);
    QCoreApplication::installTranslator(&translator);
    // The toolkit's own texts (the boxes' standard buttons) in the same language, where the system
    // has them; none for English, nor for a language that fell back to it.
    QTranslator toolkitTranslator;
    if (translationFile != TranslationFile(QStringLiteral("en")))
        (void)platform::InstallToolkitTranslation(&toolkitTranslator, TranslationLanguage(locale));

    // The information page tells why it shows no disk or RAID, in the user's language.
    if (noDiskRights)
        api.AddNoControllerReason(NoDiskRightsText(deniedDisks));

    api.SetStartVisible(true);
    if (StartsHidden(arguments))
        api.SetStartVisible(false);

    int result = 0;
    {
        VXRaidMgrDlg window(nullptr);
        // An end through exit() stops the monitor and waits for the device to be free before the
        // process goes, so no exchange is cut off midway and nothing runs on into freed objects.
        platform::SetExitStopper([&window] { StopForExit(window); });
        struct ExitStopperReset {
            ~ExitStopperReset() { platform::SetExitStopper({}); }
        } exitStopperReset;
        window.setVisible(api.IsStartVisible());
        TellCutShortFlashes(staleFlashFiles, [&window](const QString& text) { window.ShowNotice(text, 2); });
        if (noDiskRights)
            window.ShowNotice(NoDiskRightsText(deniedDisks), 1);
        for (const QString& disk : leftAloneAtStart)
            window.ShowNotice(LeftAloneAtStartText(disk), 1);
        // What the disk layer tells once a start (what it cannot see of other programs): as a
        // notice, the first scan's now and any later one's when it comes.
        api.SetDiskNoticeSink([&window](const QString& text) { window.ShowNotice(text, 1); });
        struct DiskNoticeSinkReset {
            ~DiskNoticeSinkReset() { g_VXRaidAPI.SetDiskNoticeSink({}); }
        } diskNoticeSinkReset;
        if (logNotKept)
            PageDialogsSeam().warning(&window, SkinnedWindow::ProductName(), EventLogNotKeptText());
        result = app.exec();
    }
    // The monitor has stopped with the window: the watch of the disks' nodes and its thread end
    // here, not among the static objects.
    platform::EndDiskOpenWatch();
    QCoreApplication::removeTranslator(&toolkitTranslator);
    QCoreApplication::removeTranslator(&translator);
    return result;
}

}  // namespace startup
