// The small settings files: one-button backup entries and the heartbeat stamp.
#include "VXRaidAPI.h"

#include "platform/qt/RegularFile.h"
#include "platform/qt/SaveFile.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTextStream>

namespace {

// The value of a key=value line: the text after the first '=' (the whole line without one),
// white space removed at both ends.
QString ValueOf(const QString& line)
{
    const int eq = static_cast<int>(line.indexOf(QLatin1Char('=')));
    return (eq < 0 ? line : line.mid(eq + 1)).trimmed();
}

// A program path or its arguments as written: the text after the first '=', blanks kept.
QString WrittenValueOf(const QString& line)
{
    const int eq = static_cast<int>(line.indexOf(QLatin1Char('=')));
    QString value = eq < 0 ? line : line.mid(eq + 1);
    if (value.endsWith(QLatin1Char('\r')))
        value.chop(1);
    return value;
}

uint32_t SerialOf(const QString& line)
{
    bool ok = false;
    const uint value = ValueOf(line).toUInt(&ok, 10);
    return ok ? static_cast<uint32_t>(value) : 0;
}

bool IsKey(const QString& line, const char* key)
{
    return line.startsWith(QLatin1String(key), Qt::CaseSensitive);
}

// The lines of a settings file, when it is a regular file of at most kSettingsFileMaxBytes (read as
// a text stream reads it: line ends "\n" or "\r\n"). False for anything else in its place (a FIFO or
// a device would hold the caller), for a larger file and for a failed read; `missing` (may be null)
// tells a name taken by nothing.
bool ReadLines(const QString& path, QStringList* lines, bool* missing = nullptr)
{
    QByteArray bytes;
    const platform::WholeRead read = platform::ReadWholeRegularFile(path, CVXRaidAPI::kSettingsFileMaxBytes, &bytes);
    if (missing != nullptr)
        *missing = read.missing();
    if (!read.ok())
        return false;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QTextStream in(&buffer);
    QString line;
    while (in.readLineInto(&line))
        lines->append(line);
    return true;
}

bool HasLineBreak(const QString& text)
{
    return text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'));
}

struct BackupEntry {
    uint32_t serial = 0;
    QString path;
    QString arguments;
};

}  // namespace

bool CVXRaidAPI::BackupInfoFileFor(const QString& dir, uint32_t serial, bool write, BACKUP_INFO* info)
{
    if (info == nullptr)
        return false;
    const QString path = dir + QLatin1String("/BackupInfo.vx");
    info->controllerSerial = serial;

    if (!write) {
        info->programPath.clear();
        info->programArguments.clear();
        QStringList lines;
        bool missing = false;
        if (!ReadLines(path, &lines, &missing))
            return missing;
        // Each entry from its own lines only: a serial line always starts the next entry, so an
        // entry without its argument line never takes another controller's values.
        bool inEntry = false;
        bool matching = false;
        for (const QString& line : std::as_const(lines)) {
            if (IsKey(line, "ControllerSN")) {
                inEntry = true;
                matching = SerialOf(line) == serial;
                if (matching) {
                    info->programPath.clear();
                    info->programArguments.clear();
                }
                continue;
            }
            if (!inEntry)
                continue;
            if (IsKey(line, "BackupAPPath")) {
                if (matching)
                    info->programPath = WrittenValueOf(line);
            } else if (IsKey(line, "BackupAPArg")) {
                if (matching)
                    info->programArguments = WrittenValueOf(line);
                inEntry = false;
            }
        }
        return true;
    }

    // A line break in a value would make lines of its own in the file.
    if (HasLineBreak(info->programPath) || HasLineBreak(info->programArguments))
        return false;

    QList<BackupEntry> entries;
    bool found = false;
    QStringList lines;
    bool missing = false;
    // What cannot be read is not replaced: the entries of other controllers in it would be lost.
    if (!ReadLines(path, &lines, &missing) && !missing)
        return false;
    BackupEntry current;
    bool open = false;    // an entry is being read
    bool mine = false;    // ... and it is the controller's, already taken
    for (const QString& line : std::as_const(lines)) {
        if (IsKey(line, "ControllerSN")) {
            // An entry that lacked its argument line is kept with what it had.
            if (open)
                entries.append(current);
            current = BackupEntry();
            current.serial = SerialOf(line);
            if (current.serial == serial) {
                // Every entry of the controller gets the new values; its old lines are passed over.
                current.path = info->programPath;
                current.arguments = info->programArguments;
                entries.append(current);
                found = true;
                mine = true;
                open = false;
            } else {
                mine = false;
                open = true;
            }
            continue;
        }
        if (!open || mine)
            continue;
        if (IsKey(line, "BackupAPPath")) {
            current.path = WrittenValueOf(line);
        } else if (IsKey(line, "BackupAPArg")) {
            current.arguments = WrittenValueOf(line);
            entries.append(current);
            open = false;
        }
    }
    if (open)
        entries.append(current);
    if (!found)
        entries.append(BackupEntry{serial, info->programPath, info->programArguments});

    // Written to a temporary file and renamed over the old one: a failed write keeps the
    // previous content.
    QByteArray content;
    for (const BackupEntry& e : std::as_const(entries)) {
        content += "ControllerSN=" + QByteArray::number(e.serial) + '\n';
        content += "BackupAPPath=" + e.path.toUtf8() + '\n';
        content += "BackupAPArg=" + e.arguments.toUtf8() + '\n';
        content += '\n';
    }
    if (!platform::SaveFileWhole(path, content))
        return false;
    // A copy left behind by an older version of the program must not come back later.
    const QString stale = dir + QLatin1String("/BackupInfo.bak");
    if (QFile::exists(stale))
        QFile::remove(stale);
    return true;
}

bool CVXRaidAPI::BackupInfoFile(bool write, BACKUP_INFO* info)
{
    if (info == nullptr || info->controllerIndex > 3)
        return false;
    uint32_t serial = 0;
    if (!ControllerSerial(info->controllerIndex, &serial))
        return false;
    return BackupInfoFileFor(strDataDir, serial, write, info);
}

bool CVXRaidAPI::HeartbeatFile(bool write)
{
    const QString path = HeartbeatPath();
    const QString dateForm = QStringLiteral("dd.MM.yyyy");
    const QString timeForm = QStringLiteral("HH:mm:ss");
    if (write) {
        // Date and time from one reading of the clock, so that a write across midnight cannot
        // pair one day's date with the next day's time.
        const QDateTime now = Now();
        const QString content = QLatin1String("CurrentDate=") + now.date().toString(dateForm) + QLatin1Char('\n')
            + QLatin1String("CurrentTime=") + now.time().toString(timeForm) + QLatin1Char('\n');
        return platform::SaveFileWhole(path, content.toUtf8());
    }

    QStringList lines;
    if (!ReadLines(path, &lines))
        return false;
    QString dateText;
    QString timeText;
    for (const QString& line : std::as_const(lines)) {
        if (IsKey(line, "CurrentDate"))
            dateText = ValueOf(line);
        else if (IsKey(line, "CurrentTime"))
            timeText = ValueOf(line);
    }
    const QDate date = QDate::fromString(dateText, dateForm);
    if (!date.isValid())
        return false;
    QTime time = QTime::fromString(timeText, timeForm);
    if (!time.isValid())
        time = QTime(0, 0, 0);
    // Plain wall-clock values: no time-zone or daylight-saving conversion.
    const QDateTime now = Now();
    const qint64 seconds = date.daysTo(now.date()) * 86400 + time.msecsTo(now.time()) / 1000;
    return seconds == 0 || seconds == 1;
}
