// Event texts and the event log file.
#include "VXRaidAPI.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>
#include <QStringList>

#include <cerrno>
#include <utility>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/qt/RegularFile.h"

namespace {

// Fills %1 to %99 of a layout in one pass: a placeholder inside an argument stays as it is.
QString Substitute(const QString& layout, const QString* args, int count)
{
    // The layout is read once from left to right and arguments go straight to the output, so a
    // disk name that contains "%1" is never expanded again, as a chain of arg() calls would do.
    QString out;
    out.reserve(layout.size() + 64);
    const int n = static_cast<int>(layout.size());
    for (int i = 0; i < n; ++i) {
        const QChar c = layout.at(i);
        if (c == QLatin1Char('%') && i + 1 < n && layout.at(i + 1).isDigit()) {
            int number = layout.at(i + 1).digitValue();
            int used = 1;
            // A second digit is taken only when the two-digit number has an argument: with count
            // 10, "%10" is argument 10; with count 9 it would be argument 1 followed by a plain
            // "0".
            if (i + 2 < n && layout.at(i + 2).isDigit() && number * 10 + layout.at(i + 2).digitValue() <= count) {
                number = number * 10 + layout.at(i + 2).digitValue();
                used = 2;
            }
            // "%0" or a number above count is no placeholder: the percent sign is copied and its
            // digits follow as ordinary characters.
            if (number >= 1 && number <= count) {
                out += args[number - 1];
                i += used;
                continue;
            }
        }
        out += c;
    }
    return out;
}

// kL1 to kL5 stand for rows 0 to 4 of kLayouts in Build, and kDiskErrors borrows row 2. kFixed has
// its whole sentence in FormatEventText, and kNone yields no text.
enum Layout { kNone, kFixed, kL1, kL2, kL3, kL4, kL5, kDiskErrors };

// A row of -1 is one the layout does not use. Build indexes g_szEventText without a check, so an
// entry in FormOf must give a real row for each field its layout reads.
struct EventForm {
    Layout layout;
    int t7;   // row of g_szEventText for %7 (layouts 3 to 5)
    int t9;   // row for %9 (layouts 4, 5); in layouts 1 and 2 the row of the sentence
    int t10;  // row for %10 (layout 5)
};

// Maps an event code to its layout and sentences. Code 7, for example, gives layout 5 with rows 1,
// 6 and 12: "A member disk is unplugged.", then the volume's name with " is in BROKEN state.",
// then "The rebuilding process is suspended."
EventForm FormOf(uint32_t code)
{
    switch (code) {
    case 1:
    case 2: return {kFixed, -1, -1, -1};
    case 3: return {kL4, 0, 4, -1};
    case 4: return {kL1, -1, 9, -1};
    case 5: return {kL4, 0, 6, -1};
    case 6: return {kL4, 1, 6, -1};
    case 7: return {kL5, 1, 6, 12};
    case 8: return {kL4, 0, 5, -1};
    case 9: return {kL4, 1, 5, -1};
    case 10: return {kL5, 1, 5, 12};
    case 11: return {kL4, 0, 7, -1};
    case 12: return {kL4, 1, 7, -1};
    case 14: return {kL4, 0, 8, -1};
    case 17: return {kL3, 2, -1, -1};
    case 18: return {kL3, 3, -1, -1};
    case 19: return {kDiskErrors, -1, -1, -1};
    // No sentence row here: the lines come from the error bits in arg1.
    case 21: return {kL1, -1, 10, -1};
    case 22: return {kL1, -1, 11, -1};
    case 25: return {kL2, -1, 13, -1};
    case 26: return {kL2, -1, 14, -1};
    case 27: return {kL2, -1, 15, -1};
    // Codes without a form, such as 0, 13 or 20, end here and leave the event without text.
    default: return {kNone, -1, -1, -1};
    }
}

// Without translation the source string itself is returned, so the English text does not depend on
// the translator installed.
QString Row(const char* row, bool translate)
{
    return translate ? QCoreApplication::translate("CVXRaidAPI", row) : QString::fromLatin1(row);
}

// Fills a[n-1] for placeholder %n. The first switch returns for the layouts that name no disk; the
// others go on to get the disk heading and are finished by the second switch.
QString Build(const EVENT_LOG_ENTRY& e, const EventForm& f, bool translate, uint16_t errorBits)
{
    static const QString kLayouts[] = {
        QStringLiteral("[%1 %2: %3]\n%4 %5"),
        QStringLiteral("[%1 %2: %3]\n%4 (%5)"),
        QStringLiteral("[%1 %2: %3, %4 %5: %6]\n%7"),
        QStringLiteral("[%1 %2: %3, %4 %5: %6]\n%7\n%8 %9"),
        QStringLiteral("[%1 %2: %3, %4 %5: %6]\n%7\n%8 %9\n%10"),
    };
    QString a[10];
    a[0] = Row(g_szCommonText[1], translate);
    // Indexes are stored from 0 and shown from 1: controllerIndex 0 reads "Controller 1". The disk
    // index below is treated the same way.
    a[1] = QString::number(static_cast<unsigned>(e.controllerIndex) + 1);
    a[2] = e.arg3;
    switch (f.layout) {
    case kL1:
        a[3] = e.arg1;
        a[4] = Row(g_szEventText[f.t9], translate);
        return Substitute(kLayouts[0], a, 5);
    case kL2:
        a[3] = Row(g_szEventText[f.t9], translate);
        a[4] = e.arg1;
        return Substitute(kLayouts[1], a, 5);
    default: break;
    }
    a[3] = Row(g_szCommonText[0], translate);
    a[4] = QString::number(static_cast<unsigned>(e.diskIndex) + 1);
    a[5] = e.arg2;
    switch (f.layout) {
    case kL3: a[6] = Row(g_szEventText[f.t7], translate); return Substitute(kLayouts[2], a, 7);
    case kL4:
        a[6] = Row(g_szEventText[f.t7], translate);
        a[7] = e.arg1;
        a[8] = Row(g_szEventText[f.t9], translate);
        return Substitute(kLayouts[3], a, 9);
    case kL5:
        a[6] = Row(g_szEventText[f.t7], translate);
        a[7] = e.arg1;
        a[8] = Row(g_szEventText[f.t9], translate);
        a[9] = Row(g_szEventText[f.t10], translate);
        return Substitute(kLayouts[4], a, 10);
    case kDiskErrors: {
        a[6] = Row(g_szDiskErrorText[0], translate);
        QString out = Substitute(kLayouts[2], a, 7);
        // Bit n adds row n+1, because row 0 is the heading. With errorBits 65 (bits 0 and 6) the
        // lines are "Access Disk Signature Error" and "Disk Damage Error". Bits 14 and 15 have no
        // row and add nothing.
        for (int bit = 0; bit < 14; ++bit)
            if (errorBits & (1u << bit))
                out += QLatin1Char('\n') + Row(g_szDiskErrorText[bit + 1], translate);
        return out;
    }
    default: return QString();
    }
}

// A board not watched (the disk left alone and why in arg1, as the disk guard tells it) or
// watched again, under the heading of a controller's events: "[Controller 1: 12648430]".
QString WatchText(const EVENT_LOG_ENTRY& e, bool translate)
{
    // The three-argument form of arg() replaces all placeholders in one pass, so a percent sign in
    // arg3 is not taken for one.
    QString out = QStringLiteral("[%1 %2: %3]\n")
                      .arg(Row(g_szCommonText[1], translate),
                           QString::number(static_cast<unsigned>(e.controllerIndex) + 1), e.arg3);
    if (e.code == kEventControllerWatchedAgain)
        return out + Row(g_szWatchText[2], translate);
    out += Row(g_szWatchText[0], translate);
    // "NULL" is the entries' mark for a missing text; the reason's line is then left out rather
    // than shown empty.
    if (e.arg1 != QLatin1String("NULL") && !e.arg1.isEmpty())
        out += QLatin1Char('\n') + e.arg1;
    return out + QLatin1Char('\n') + Row(g_szWatchText[1], translate);
}

// A text field of a log line: the format has no quoting, so a separator or a line break inside a
// text (disk names and serials come from the disks) would shift the fields of the line.
QString Field(const QString& text)
{
    // Each such character becomes one space, and reading does not undo it: "Disk;A" comes back as
    // "Disk A".
    QString out = text;
    for (QChar& c : out)
        if (c == QLatin1Char(';') || c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            c = QLatin1Char(' ');
    return out;
}

// A missing argument is written as an empty field, which ParseEventLogLine turns back into "NULL".
// A text that was really empty therefore also reads back as "NULL".
QString Arg(const QString& text)
{
    return text == QLatin1String("NULL") ? QString() : Field(text);
}

// ParseLogDate has the positions of this form built in, so the two must change together.
const QString kDateForm = QStringLiteral("yyyy/MM/dd hh:mm:ss");

// Reads "yyyy/MM/dd hh:mm:ss" (the form written above); invalid unless it is exactly that.
QDateTime ParseLogDate(const QString& text)
{
    // The length check covers every at() below, whose highest index is 18, the last digit of the
    // seconds.
    if (text.size() != 19)
        return QDateTime();
    // Accepts ASCII digits only, where QChar::isDigit() would also take the digits of other
    // scripts. The result is stored only when all digits were good.
    const auto number = [&text](int from, int digits, int* out) {
        int v = 0;
        for (int i = from; i < from + digits; ++i) {
            const QChar c = text.at(i);
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
            v = v * 10 + (c.unicode() - '0');
        }
        *out = v;
        return true;
    };
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    if (!number(0, 4, &y) || text.at(4) != QLatin1Char('/') || !number(5, 2, &mo) || text.at(7) != QLatin1Char('/') ||
        !number(8, 2, &d) || text.at(10) != QLatin1Char(' ') || !number(11, 2, &h) ||
        text.at(13) != QLatin1Char(':') || !number(14, 2, &mi) || text.at(16) != QLatin1Char(':') ||
        !number(17, 2, &s))
        return QDateTime();
    // Digits in the right places may still name no real moment: 2023/02/30 fails as a date and
    // 24:00:00 as a time.
    const QDate date(y, mo, d);
    const QTime time(h, mi, s);
    if (!date.isValid() || !time.isValid())
        return QDateTime();
    // The line carries no time zone, so the result is taken as local time.
    return QDateTime(date, time);
}

// Fails for an empty field, a negative number or anything above 255, and leaves *out untouched
// then.
bool ParseByte(const QString& text, uint8_t* out)
{
    bool ok = false;
    const uint value = text.toUInt(&ok);
    if (!ok || value > 255)
        return false;
    *out = static_cast<uint8_t>(value);
    return true;
}

}  // namespace

void CVXRaidAPI::FormatEventText(const EVENT_LOG_ENTRY& entry, QString& text, QString& englishText)
{
    // Cleared first, so each early return below leaves both texts empty, which is how an event
    // without text is told.
    text.clear();
    englishText.clear();
    // As an unsigned number a negative code becomes very large (-1 is 4294967295), so the single
    // test against 27 rejects it too.
    const uint32_t code = static_cast<uint32_t>(entry.code);
    // What the mailbox journal mended or left alone is told in its own words, which name the disk
    // and the sector.
    if (code == 0 && (entry.module == QLatin1String(kMailboxJournalModule) ||
                      entry.module == QLatin1String(kFirmwareUpdateModule) ||
                      entry.module == QLatin1String(kRaidConfigurationModule))) {
        // These messages arrive as finished text, so both outputs get the same string and nothing
        // is translated.
        if (entry.arg1 != QLatin1String("NULL"))
            text = englishText = entry.arg1;
        return;
    }
    // Tested ahead of the range check, so these two codes need not lie within the range of the
    // table's codes.
    if (code == kEventControllerNotWatched || code == kEventControllerWatchedAgain) {
        text = WatchText(entry, true);
        englishText = WatchText(entry, false);
        return;
    }
    if (code > 27)
        return;
    const EventForm form = FormOf(code);
    if (form.layout == kNone)
        return;
    if (form.layout == kFixed) {
        text = englishText = code == 1 ? QStringLiteral("Plug in a new RAID controller.")
                                       : QStringLiteral("Unplug the existing RAID controller.");
        return;
    }
    uint16_t errorBits = 0;
    if (form.layout == kDiskErrors) {
        // For disk errors arg1 holds the bits as a decimal number, "65" for bits 0 and 6. An
        // unreadable number, one above 65535 or zero leaves the event without text.
        bool ok = false;
        const ushort value = entry.arg1.toUShort(&ok);
        errorBits = ok ? value : 0;
        if (errorBits == 0)
            return;
    }
    text = Build(entry, form, true, errorBits);
    englishText = Build(entry, form, false, errorBits);
}

// Either pointer may be null when the caller wants one text only; both are built all the same.
void CVXRaidAPI::FormatEventText(const EVENT_LOG_ENTRY& entry, QString* text, QString* englishText)
{
    QString t;
    QString e;
    FormatEventText(entry, t, e);
    if (text != nullptr)
        *text = t;
    if (englishText != nullptr)
        *englishText = e;
}

// Nine fields with eight separators: module, date, type, code, arg1, arg2, disk index, arg3,
// controller index. The disk index stands between arg2 and arg3, and ParseEventLogLine relies on
// these positions.
QString CVXRaidAPI::EventLogLine(const EVENT_LOG_ENTRY& e)
{
    // Without a disk name the disk index means nothing and is written as 0; only the empty arg2
    // field tells such a line from one about disk 0.
    const bool noDisk = e.arg2 == QLatin1String("NULL");
    QString line;
    line.reserve(160);
    line += Field(e.module);
    line += QLatin1Char(';');
    line += e.dateTime.toString(kDateForm);
    line += QLatin1Char(';');
    line += QString::number(e.type);
    line += QLatin1Char(';');
    line += QString::number(e.code);
    line += QLatin1Char(';');
    line += Arg(e.arg1);
    line += QLatin1Char(';');
    line += Arg(e.arg2);
    line += QLatin1Char(';');
    line += noDisk ? QStringLiteral("0") : QString::number(e.diskIndex);
    line += QLatin1Char(';');
    line += Arg(e.arg3);
    line += QLatin1Char(';');
    line += QString::number(e.controllerIndex);
    return line;
}

void CVXRaidAPI::WriteEventLog(const EVENT_LOG_ENTRY& entry)
{
    newEvents.append(entry);
    // One append of the whole line, in the system's 8-bit encoding (UTF-8 here; the reader below
    // decodes the same). A file that cannot be opened loses the line; the entry is in newEvents.
    // Only a regular file takes it: a FIFO or a device in the log's place would hold the program
    // in its write (start-up has told that the log is not used).
    QByteArray line = EventLogLine(entry).toUtf8() + '\n';
    AppendEventLogLine(std::move(line));
    // Called even when the file did not take the line, because AppendEventLogLine reports no
    // failure; a listener should look to newEvents rather than the file.
    if (eventLogWritten_)
        eventLogWritten_();
}

void CVXRaidAPI::AppendEventLogLine(QByteArray line) const
{
    // Opened for reading as well, since the last byte is read back below; O_APPEND puts each write
    // at the end of the file whatever was read.
    const int fd = platform::OpenRegularFile(QFile::encodeName(EventLogPath()).toStdString(),
                                             O_RDWR | O_APPEND | O_CREAT, nullptr, nullptr);
    if (fd < 0)
        return;
    // A line the file system takes only in part (a full disk) is cut off again, so the file
    // keeps whole lines; should a part stay all the same, the next event starts a line of its own.
    struct stat before {};
    const bool sized = ::fstat(fd, &before) == 0;
    // The starting value counts as a finished line, so an empty file, or one whose size or last
    // byte cannot be read, gets no extra line break.
    char last = '\n';
    if (sized && before.st_size > 0 && ::pread(fd, &last, 1, before.st_size - 1) == 1 && last != '\n')
        line.prepend('\n');
    qsizetype done = 0;
    // write() may take fewer bytes than asked, so the rest is offered again. An interrupted call
    // is repeated; any other error, or no progress, ends the loop.
    while (done < line.size()) {
        const ssize_t n = ::write(fd, line.constData() + done, static_cast<size_t>(line.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    // With a log of 1000 bytes and 30 of 80 bytes written, the file is cut back to 1000. If fstat
    // failed there is no known length to return to, so nothing is cut.
    if (done > 0 && done < line.size() && sized) {
        while (::ftruncate(fd, before.st_size) != 0 && errno == EINTR) {
        }
    }
    ::close(fd);
}

// Syncing through a new descriptor is enough, because fdatasync() works on the file and not on the
// descriptor that wrote to it. Without O_CREAT, a log that does not exist gives false.
bool CVXRaidAPI::SyncEventLog() const
{
    const int fd = platform::OpenRegularFile(QFile::encodeName(EventLogPath()).toStdString(), O_RDONLY, nullptr, nullptr);
    if (fd < 0)
        return false;
    const bool synced = ::fdatasync(fd) == 0;
    ::close(fd);
    return synced;
}

EVENT_LOG_ENTRY CVXRaidAPI::MailboxJournalEntry(const MailboxJournalNote& note) const
{
    EVENT_LOG_ENTRY e;
    e.dateTime = Now();
    const bool mended = note.kind == MailboxJournalNote::Kind::WrittenBack || note.kind == MailboxJournalNote::Kind::Dropped;
    // Type 1 is "Warning" and 2 "Error" in g_szEventType: a sector written back or a record
    // dropped is a warning, every other kind an error.
    e.type = mended ? 1 : 2;
    // Code 0 together with this module name makes FormatEventText show arg1 as it stands; changing
    // either would lose the text.
    e.code = 0;
    e.module = QLatin1String(kMailboxJournalModule);
    e.arg1 = QString::fromStdString(note.text);
    if (!note.disk.empty())
        e.arg2 = QString::fromStdString(note.disk);
    return e;
}

// The text is shown only if `module` is one of those FormatEventText names for code 0. An empty
// text becomes "NULL" and shows nothing; serial 0 means none is known and leaves arg3 at its
// default.
EVENT_LOG_ENTRY CVXRaidAPI::MessageEntry(const char* module, const QString& text, uint8_t type, uint32_t serial,
                                         uint8_t controllerIndex) const
{
    EVENT_LOG_ENTRY e;
    e.dateTime = Now();
    e.type = type;
    e.code = 0;
    e.module = QLatin1String(module);
    e.arg1 = text.isEmpty() ? QStringLiteral("NULL") : text;
    if (serial != 0)
        e.arg3 = QString::number(serial);
    e.controllerIndex = controllerIndex;
    return e;
}

EVENT_LOG_ENTRY CVXRaidAPI::LeftAloneDiskEntry(const LeftAloneDisk& disk) const
{
    EVENT_LOG_ENTRY e;
    e.dateTime = Now();
    e.type = 2;
    e.code = 0;
    e.module = QLatin1String(kMailboxJournalModule);
    e.arg1 = QString::fromStdString(disk.text);
    // Missing parts are spelled out, so arg2 always names something: a disk with neither model nor
    // serial reads "no model, serial none".
    e.arg2 = QString::fromStdString((disk.model.empty() ? std::string("no model") : disk.model) + ", serial "
                                    + (disk.serial.empty() ? std::string("none") : disk.serial));
    return e;
}

QStringList CVXRaidAPI::NoControllerReasons() const
{
    QStringList texts;
    texts.reserve(noControllerReasons_.size());
    for (const NoControllerReason& reason : noControllerReasons_)
        texts.append(reason.text);
    return texts;
}

namespace {

// Reasons are told apart by text alone: a second one with the same text is dropped together with
// its source, disk or note, and the first stays. Order of arrival is kept.
void AddReason(QList<NoControllerReason>& reasons, NoControllerReason reason)
{
    if (reason.text.isEmpty())
        return;
    for (const NoControllerReason& there : reasons) {
        if (there.text == reason.text)
            return;
    }
    reasons.append(std::move(reason));
}

}  // namespace

void CVXRaidAPI::AddNoControllerReason(const QString& text)
{
    NoControllerReason reason;
    reason.text = text;
    AddReason(noControllerReasons_, std::move(reason));
}

void CVXRaidAPI::AddNoControllerReason(const LeftAloneDisk& disk)
{
    // The disk record is kept beside its text, so the reason still tells which disk it came from.
    NoControllerReason reason;
    reason.source = NoControllerReason::Source::LeftAlone;
    reason.text = QString::fromStdString(disk.text);
    reason.disk = disk;
    AddReason(noControllerReasons_, std::move(reason));
}

void CVXRaidAPI::AddNoControllerReason(const MailboxJournalNote& note)
{
    NoControllerReason reason;
    reason.source = NoControllerReason::Source::Journal;
    reason.text = QString::fromStdString(note.text);
    reason.note = note;
    AddReason(noControllerReasons_, std::move(reason));
}

namespace {

// Runs `work` on the thread of the application object (at once when called there).
template <typename Work>
void OnApplicationThread(Work work)
{
    // Work from another thread is queued and runs later in the event loop, after the caller has
    // gone on, so it must hold copies of what it uses. Without an application object it runs at
    // once on the calling thread.
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr || QThread::currentThread() == app->thread()) {
        work();
        return;
    }
    QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
}

// The journal's messages that tell why mailbox sectors are not written (or not given back):
// everything but a sector written back, a record dropped and a write-back put off.
bool StopsWrites(MailboxJournalNote::Kind kind)
{
    // Written as a list of exceptions, so a kind added later counts as stopping writes until it is
    // named here. NotWrittenBack is logged as an error by MailboxJournalEntry and yet gives no
    // reason.
    return kind != MailboxJournalNote::Kind::WrittenBack && kind != MailboxJournalNote::Kind::Dropped
        && kind != MailboxJournalNote::Kind::NotWrittenBack;
}

}  // namespace

// Installs the three reports. Their callbacks hold `this`, so the object must outlive them, and
// each moves its work to the application thread because newEvents, the reasons and the pending
// notices are changed here without a lock.
void CVXRaidAPI::LogMailboxJournalMessages()
{
    logsMailboxJournal_ = true;
    SetMailboxJournalReport([this](const MailboxJournalNote& note) {
        // The note is captured by value: the reference passed in may be gone by the time the
        // queued work runs.
        OnApplicationThread([this, note] {
            WriteEventLog(MailboxJournalEntry(note));
            if (StopsWrites(note.kind))
                AddNoControllerReason(note);
        });
    });
    SetLeftAloneReport([this](const LeftAloneDisk& disk) {
        OnApplicationThread([this, disk] {
            WriteEventLog(LeftAloneDiskEntry(disk));
            AddNoControllerReason(disk);
        });
    });
    SetUnseenWritersReport([this](const std::string& told) {
        const QString text = QString::fromStdString(told);
        OnApplicationThread([this, text] {
            WriteEventLog(MessageEntry(kMailboxJournalModule, text, 1));
            AddNoControllerReason(text);
            // Notices that come before a sink is set are kept, and SetDiskNoticeSink delivers
            // them.
            if (diskNoticeSink_)
                diskNoticeSink_(text);
            else
                pendingDiskNotices_.append(text);
        });
    });
}

// An empty function removes the sink, and later notices are collected again. The pending list has
// no lock and is filled on the application thread, so this call belongs on that thread too.
void CVXRaidAPI::SetDiskNoticeSink(std::function<void(const QString& text)> sink)
{
    diskNoticeSink_ = std::move(sink);
    if (!diskNoticeSink_)
        return;
    // The list is emptied before the first call, so each notice is delivered once, in order, even
    // if the sink leads back into this object.
    const QStringList pending = std::exchange(pendingDiskNotices_, QStringList());
    for (const QString& text : pending)
        diskNoticeSink_(text);
}

// The reverse of EventLogLine. Fields are gathered in a local entry and *entry is written only
// when the whole line is good; a null `entry` just checks the line.
bool CVXRaidAPI::ParseEventLogLine(const QString& rawLine, EVENT_LOG_ENTRY* entry)
{
    QString line = rawLine;
    while (line.endsWith(QLatin1Char('\n')) || line.endsWith(QLatin1Char('\r')))
        line.chop(1);
    const QStringList f = line.split(QLatin1Char(';'));
    // split() keeps empty fields, so missing arguments still count towards the nine. One separator
    // too many or too few rejects the line.
    if (f.size() != 9)
        return false;
    EVENT_LOG_ENTRY e;
    e.module = f[0];
    e.dateTime = ParseLogDate(f[1]);
    if (!e.dateTime.isValid())
        return false;
    bool ok = false;
    if (!ParseByte(f[2], &e.type))
        return false;
    // The number is not checked against known codes: an unknown one is read all the same, and
    // FormatEventText then gives it no text.
    e.code = f[3].toInt(&ok);
    if (!ok)
        return false;
    const auto nullIfEmpty = [](const QString& s) { return s.isEmpty() ? QStringLiteral("NULL") : s; };
    e.arg1 = nullIfEmpty(f[4]);
    e.arg2 = nullIfEmpty(f[5]);
    e.arg3 = nullIfEmpty(f[7]);
    if (!ParseByte(f[6], &e.diskIndex) || !ParseByte(f[8], &e.controllerIndex))
        return false;
    if (entry != nullptr)
        *entry = e;
    return true;
}

bool CVXRaidAPI::ReadEventLogFile(const QString& path, QList<EVENT_LOG_ENTRY>* entries, int* skippedLines)
{
    if (skippedLines != nullptr)
        *skippedLines = 0;
    platform::ChosenFileKind kind = platform::ChosenFileKind::Unknown;
    QFile file;
    // A log that does not exist yet is a success with no entries; a file that is there but cannot
    // be opened is a failure.
    if (!platform::OpenRegularQFile(path, &file, &kind))
        return kind == platform::ChosenFileKind::Missing;
    const QByteArray bytes = file.readAll();
    // Tested before any line is parsed, so a failed read adds nothing to `entries`. That list is
    // appended to and never cleared here.
    if (file.error() != QFileDevice::NoError)
        return false;
    int skipped = 0;
    for (qsizetype start = 0; start < bytes.size();) {
        // A last line without a line break runs to the end of the data and is parsed like the
        // others.
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0)
            end = bytes.size();
        // Cutting at the byte '\n' before decoding is sound because in UTF-8 that byte never
        // occurs inside a longer character.
        const QString line = QString::fromUtf8(bytes.constData() + start, end - start);
        start = end + 1;
        // Blank lines are passed over without being counted as skipped.
        if (line.isEmpty() || line == QLatin1String("\r"))
            continue;
        EVENT_LOG_ENTRY e;
        if (ParseEventLogLine(line, &e)) {
            if (entries != nullptr)
                entries->append(e);
        } else {
            // A malformed line is only counted, so one damaged line does not cost the entries
            // after it.
            ++skipped;
        }
    }
    if (skippedLines != nullptr)
        *skippedLines = skipped;
    return true;
}
