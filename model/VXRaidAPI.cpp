#include "VXRaidAPI.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QtGlobal>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The model's locks, created in this order before the model object and destroyed after it.
static QReadWriteLock deviceBusyLock;
static QReadWriteLock configuringLock;
static QReadWriteLock firmwareUpdatingLock;
static QReadWriteLock miscSettingApplyingLock;
QReadWriteLock snapshotLock;

// The one model object; defined after the locks of this unit so that they outlive it.
CVXRaidAPI g_VXRaidAPI;

CVXRaidAPI::CVXRaidAPI()
    : bConfiguring(false),
      bDeviceBusy(false),
      bFirmwareUpdating(false),
      bMiscSettingApplying(false),
      bControllerPresent(false),
      nPollTick(0),
      strAppDir(),
      bStartVisible(false),
      nControllerCount(0),
      nSelectedController(0),
      nSelectedRaidPort(127),
      newEvents(),
      mailInfo()
{
}

CVXRaidAPI::~CVXRaidAPI()
{
    if (logsMailboxJournal_) {
        SetMailboxJournalReport(nullptr);
        SetLeftAloneReport(nullptr);
        SetUnseenWritersReport(nullptr);
    }
}

void CVXRaidAPI::SetConfiguring(bool configuring)
{
    QWriteLocker lock(&configuringLock);
    bConfiguring = configuring;
}

bool CVXRaidAPI::IsConfiguring() const
{
    QReadLocker lock(&configuringLock);
    return bConfiguring;
}

bool CVXRaidAPI::TrySetDeviceBusy()
{
    QWriteLocker lock(&deviceBusyLock);
    if (bDeviceBusy)
        return false;
    bDeviceBusy = true;
    return true;
}

void CVXRaidAPI::SetDeviceBusy(bool busy)
{
    QWriteLocker lock(&deviceBusyLock);
    bDeviceBusy = busy;
}

bool CVXRaidAPI::IsDeviceBusy() const
{
    QReadLocker lock(&deviceBusyLock);
    return bDeviceBusy;
}

void CVXRaidAPI::SetFirmwareUpdating(bool updating)
{
    QWriteLocker lock(&firmwareUpdatingLock);
    bFirmwareUpdating = updating;
}

bool CVXRaidAPI::IsFirmwareUpdating() const
{
    QReadLocker lock(&firmwareUpdatingLock);
    return bFirmwareUpdating;
}

void CVXRaidAPI::SetMiscSettingApplying(bool applying)
{
    QWriteLocker lock(&miscSettingApplyingLock);
    bMiscSettingApplying = applying;
}

bool CVXRaidAPI::IsMiscSettingApplying() const
{
    QReadLocker lock(&miscSettingApplyingLock);
    return bMiscSettingApplying;
}

namespace {

// Whether a file can be made in `dir`, tried for real (permissions, a read-only file system, a
// name that is no folder); `why` gets the system's reason otherwise.
bool FolderTakesFiles(const QString& dir, QString* why)
{
    why->clear();
    const QFileInfo info(dir);
    if (!info.isDir()) {
        *why = QString::fromLocal8Bit(std::strerror(info.exists() ? ENOTDIR : ENOENT));
        return false;
    }
    QTemporaryFile probe(QDir(dir).filePath(QStringLiteral(".quillon-write-test-XXXXXX")));
    if (probe.open())
        return true;
    *why = probe.errorString();
    return false;
}

// Makes `dir` with the folders above it that are missing. Otherwise false, and `why` names the
// folder that could not be made with the system's reason.
bool MakeFolder(const QString& dir, QString* why)
{
    why->clear();
    const QString clean = QDir::cleanPath(QDir(dir).absolutePath());
    QString path;
    for (const QString& part : clean.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        path += QLatin1Char('/') + part;
        const QByteArray native = QFile::encodeName(path);
        struct stat st {};
        int error = 0;
        if (::stat(native.constData(), &st) == 0)
            error = S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
        else if (::mkdir(native.constData(), 0777) != 0)
            error = errno;
        // Made meanwhile by someone else: as good as made here.
        if (error == EEXIST && ::stat(native.constData(), &st) == 0 && S_ISDIR(st.st_mode))
            error = 0;
        if (error == 0)
            continue;
        *why = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), QString::fromLocal8Bit(std::strerror(error)));
        return false;
    }
    return true;
}

// Whether the event log file, when it is there, takes appended lines (nothing is written). It is
// opened as the writer opens it: a regular file only, never blocking; `kind` gets what its name
// is taken by.
bool LogFileTakesLines(const QString& path, QString* why, platform::ChosenFileKind* kind)
{
    why->clear();
    int error = 0;
    const int fd = platform::OpenRegularFile(QFile::encodeName(path).toStdString(), O_WRONLY | O_APPEND, kind, &error);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    if (*kind == platform::ChosenFileKind::Missing)
        return true;  // made by the first line
    if (error != 0)
        *why = QString::fromLocal8Bit(std::strerror(error));
    return false;
}

}  // namespace

QString CVXRaidAPI::UserDataDir()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return base.isEmpty() ? QString() : QDir(base).filePath(QStringLiteral("Quillon"));
}

void CVXRaidAPI::SetAppDir(const QString& dir)
{
    strAppDir = dir;
    strDataDir = dir;
    eventLogProblem_ = EventLogProblem::None;
    eventLogProblemReason_.clear();
    eventLogKind_ = platform::ChosenFileKind::Missing;
    if (dir.isEmpty())
        return;
    QString why;
    if (!FolderTakesFiles(dir, &why)) {
        // An install under /usr or /opt belongs to another user: keep the settings and the log in
        // the user's own data folder instead.
        const QString fallback = UserDataDir();
        if (fallback.isEmpty()) {
            eventLogProblem_ = EventLogProblem::NoDataFolder;
            eventLogProblemReason_ = why;
            return;
        }
        strDataDir = fallback;
        if (!MakeFolder(fallback, &eventLogProblemReason_)) {
            eventLogProblem_ = EventLogProblem::DataFolderNotMade;
            return;
        }
        if (!FolderTakesFiles(fallback, &eventLogProblemReason_)) {
            // Nothing claims that the log is kept: start-up tells the user it is not.
            eventLogProblem_ = EventLogProblem::NeitherFolder;
            return;
        }
        if (!dataDirNoticeGiven_) {
            dataDirNoticeGiven_ = true;
            qInfo("The program folder %s is not writable; settings and the event log are kept in %s",
                  qUtf8Printable(QDir::toNativeSeparators(dir)), qUtf8Printable(QDir::toNativeSeparators(fallback)));
        }
    }
    if (!LogFileTakesLines(EventLogPath(), &eventLogProblemReason_, &eventLogKind_))
        eventLogProblem_ = eventLogKind_ == platform::ChosenFileKind::Unknown ? EventLogProblem::LogFile
                                                                              : EventLogProblem::NotAFile;
}

void CVXRaidAPI::SetClock(Clock clock)
{
    clock_ = std::move(clock);
}

void CVXRaidAPI::SetMailSettings(const MAIL_INFO* settings)
{
    if (settings == nullptr)
        return;
    mailInfo = *settings;
}

QString CVXRaidAPI::MailSubject()
{
    return QStringLiteral("EMail Notification from %1").arg(QStringLiteral("Stavenor"));
}

Smtp* CVXRaidAPI::SendEventMail(const QString& body, const MAIL_INFO* settings)
{
    const MAIL_INFO& s = settings != nullptr ? *settings : mailInfo;
    // The port is a 16-bit TCP port; anything else cannot be reached.
    const quint16 port = s.serverPort > 0 && s.serverPort <= 65535 ? static_cast<quint16>(s.serverPort) : 0;
    SmtpOptions options = smtpOptions_;
    // The mail is dated by the model's clock, as its events are.
    if (!options.clock && clock_)
        options.clock = clock_;
    auto* smtp = new Smtp(s.serverName, port, s.sender, s.recipients, s.userName, s.password, MailSubject(), body,
                          options);
    const QString server = Smtp::ServerAndPort(s.serverName, port);
    QObject::connect(smtp, &Smtp::finished, smtp, [this, server, smtp](bool, const QString& detail) {
        // Failed until the server took the message.
        const MailOutcome outcome = smtp->outcome();
        if (outcome == MailOutcome::Failed)
            qWarning("Mail through %s failed: %s", qUtf8Printable(server), qUtf8Printable(detail));
        else if (outcome == MailOutcome::PartlySent)
            qWarning("Mail through %s reached only some recipients: %s", qUtf8Printable(server),
                     qUtf8Printable(detail));
        else if (!smtp->unverifiedCertificateReason().isEmpty())
            qWarning("Mail through %s sent encrypted; the server's certificate was not verified: %s",
                     qUtf8Printable(server), qUtf8Printable(smtp->unverifiedCertificateReason()));
        if (mailResultHandler_) {
            const Smtp* outer = reportedMail_;
            reportedMail_ = smtp;
            mailResultHandler_(outcome, detail);
            reportedMail_ = outer;
        }
    });
    return smtp;
}

bool CVXRaidAPI::ControllerSerial(uint8_t controller, uint32_t* serial) const
{
    if (controller > 3 || serial == nullptr)
        return false;
    QReadLocker lock(&snapshotLock);
    // Only a controller of the last scan has a serial; the blocks beyond the count are zeros.
    if (controller >= nControllerCount)
        return false;
    *serial = controllerBlocks[controller].controllerInfo.serialNumber;
    return true;
}
