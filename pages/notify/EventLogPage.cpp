#include "EventLogPage.h"

#include <QAbstractTableModel>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyleOptionViewItem>
#include <QTableView>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "ChosenFile.h"
#include "FileWrite.h"
#include "platform/qt/RegularFile.h"
#include "platform/qt/SaveFile.h"
#include "PageDialogs.h"
#include "PageFrame.h"
#include "VXRaidAPI.h"
#include "VXRaidDefs.h"
#include "platform/regular_file.h"

namespace {

constexpr int kColumns = 5;
constexpr int kFilledWidth = 585;
// The four short columns of a page over a damaged log together stay within this width.
constexpr int kShortColumnsWidth = 560;
constexpr int kInitialWidths[kColumns] = {35, 100, 100, 60, 294};

bool IsControllerAlarm(int code)
{
    return code == 25 || code == 26 || code == 27;
}

// A decimal number of a field; 0 for a text that is not one.
qlonglong Number(const QString& text)
{
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok, 10);
    return ok ? value : 0;
}

uint8_t LowByte(const QString& text)
{
    return static_cast<uint8_t>(static_cast<qulonglong>(Number(text)) & 0xFFu);
}

QString Title()
{
    return VXRaidTr(g_szCommonText[9]);
}

// The line ends of a cell as the view shows it: the delegate turns a line feed into a line
// separator, and both start a new line.
bool IsLineBreak(QChar c)
{
    return c == QLatin1Char('\n') || c == QChar(QChar::LineSeparator);
}

// The log file as it stood when a question about it was asked: what its name was taken by, which
// file it was and the bytes it held then.
struct LogFileState {
    platform::ChosenFileKind kind = platform::ChosenFileKind::Missing;
    dev_t device = 0;
    ino_t inode = 0;
    qint64 size = 0;
    qint64 modified = 0;  // nanoseconds
    bool read = false;    // `bytes` hold the whole file
    QByteArray bytes;

    [[nodiscard]] bool regular() const { return kind == platform::ChosenFileKind::Regular; }
    [[nodiscard]] bool sameFile(const LogFileState& other) const
    {
        return regular() && other.regular() && device == other.device && inode == other.inode;
    }
};

void NoteIdentity(const struct stat& info, LogFileState* state)
{
    state->device = info.st_dev;
    state->inode = info.st_ino;
    state->size = info.st_size;
    state->modified = static_cast<qint64>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
}

LogFileState StateOf(const QString& path)
{
    LogFileState state;
    QFile file;
    struct stat info {};
    if (!platform::OpenRegularQFile(path, &file, &state.kind)) {
        // A regular file that cannot be opened for reading is known by its identity alone.
        if (state.kind == platform::ChosenFileKind::Unknown && ::stat(QFile::encodeName(path).constData(), &info) == 0 &&
            S_ISREG(info.st_mode)) {
            state.kind = platform::ChosenFileKind::Regular;
            NoteIdentity(info, &state);
        }
        return state;
    }
    if (::fstat(file.handle(), &info) == 0)
        NoteIdentity(info, &state);
    state.bytes = file.readAll();
    state.read = file.error() == QFileDevice::NoError;
    if (!state.read)
        state.bytes.clear();
    return state;
}

// A text, at most `chars` characters of it, without cutting a character in two.
qsizetype CutAt(const QString& text, qsizetype chars)
{
    if (chars >= text.size())
        return text.size();
    if (chars > 0 && text.at(chars - 1).isHighSurrogate())
        --chars;
    return chars;
}

}  // namespace

// The rows of the event table: the texts of the columns, the row number, and which cells are cut
// at their column's limit (they show whole in their tooltip). Rows that repeat a text share it.
class EventLogModel final : public QAbstractTableModel {
public:
    struct Row {
        QString module;
        QString date;
        QString type;
        QString message;
        int number = 0;
        uint8_t cut = 0;  // bit c: the cell of column c is wider than the column may grow
    };

    EventLogModel(const QStringList& titles, QObject* parent) : QAbstractTableModel(parent), titles_(titles) {}

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(rows_.size());
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : kColumns;
    }

    static QString Text(const Row& row, int column)
    {
        switch (column) {
        case 0:
            // Rows read from the file and rows logged since are numbered alike.
            return QStringLiteral("%1.").arg(row.number);
        case 1:
            return row.module;
        case 2:
            return row.date;
        case 3:
            return row.type;
        case 4:
            return row.message;
        default:
            return {};
        }
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() < 0 || index.row() >= rows_.size() || index.column() < 0 ||
            index.column() >= kColumns)
            return {};
        const Row& row = rows_.at(index.row());
        switch (role) {
        case Qt::DisplayRole:
            return Text(row, index.column());
        case Qt::TextAlignmentRole:
            return index.column() < 4 ? QVariant(static_cast<int>(Qt::AlignCenter)) : QVariant();
        case Qt::ToolTipRole:
            return (row.cut >> index.column()) & 1u ? QVariant(EventLogPage::ToolTipText(Text(row, index.column())))
                                                    : QVariant();
        default:
            return {};
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < titles_.size())
            return titles_.at(section);
        // The message's title stands over the start of its texts, which are left-aligned: a long
        // message widens the column past the view, and a centred title would go with it.
        if (orientation == Qt::Horizontal && role == Qt::TextAlignmentRole && section == kColumns - 1)
            return QVariant(static_cast<int>(Qt::AlignLeft | Qt::AlignVCenter));
        return QAbstractTableModel::headerData(section, orientation, role);
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
    }

    [[nodiscard]] const QList<Row>& rows() const { return rows_; }

    void append(QList<Row>& rows)
    {
        if (rows.isEmpty())
            return;
        const int first = static_cast<int>(rows_.size());
        beginInsertRows(QModelIndex(), first, first + static_cast<int>(rows.size()) - 1);
        if (rows_.isEmpty())
            rows_.swap(rows);
        else
            rows_.append(rows);
        endInsertRows();
        rows.clear();
    }

    // Removes the first `count` rows; the rows after them are numbered again from 1.
    void removeFirst(int count)
    {
        count = std::clamp(count, 0, static_cast<int>(rows_.size()));
        if (count == 0)
            return;
        beginRemoveRows(QModelIndex(), 0, count - 1);
        rows_.remove(0, count);
        endRemoveRows();
        if (rows_.isEmpty()) {
            rows_.squeeze();
            return;
        }
        for (int r = 0; r < rows_.size(); ++r)
            rows_[r].number = r + 1;
        emit dataChanged(index(0, 0), index(static_cast<int>(rows_.size()) - 1, 0));
    }

private:
    QStringList titles_;
    QList<Row> rows_;
};

Q_DECLARE_TYPEINFO(EventLogModel::Row, Q_RELOCATABLE_TYPE);

// Rows made and measured but not yet in the table.
struct EventLogPage::NewRows {
    QList<EventLogModel::Row> rows;
    QList<uint8_t> lines;  // text lines of each row
};

bool EventLogPage::ParseLine(const QByteArray& rawLine, EventLogPageLine* out)
{
    const QString line = QString::fromUtf8(rawLine).trimmed();
    if (line.isEmpty())
        return false;
    // The fields and, for each, whether a ';' follows it.
    const QStringList fields = line.split(QLatin1Char(';'));
    const auto field = [&fields](int i) { return i < fields.size() ? fields.at(i) : QString(); };
    const auto followed = [&fields](int i) { return i + 1 < fields.size(); };
    // The text from the start of field i to the end of the line.
    const auto rest = [&fields](int i) { return i < fields.size() ? fields.mid(i).join(QLatin1Char(';')) : QString(); };

    EventLogPageLine r;
    r.module = field(0);
    r.dateTime = field(1);
    r.typeText = field(2);
    EVENT_LOG_ENTRY& e = r.entry;
    e.code = static_cast<int32_t>(Number(field(3)));
    e.type = LowByte(field(2));
    e.module = r.module;
    const auto argument = [&](int i) {
        return !field(i).isEmpty() && followed(i) ? field(i) : QStringLiteral("NULL");
    };
    e.arg1 = argument(4);
    e.arg2 = argument(5);
    e.arg3 = QStringLiteral("NULL");
    e.diskIndex = 0;
    e.controllerIndex = 0;
    if (followed(6)) {
        // Field 6 is closed by a ';': the second value, then the third argument and value.
        e.diskIndex = LowByte(field(6));
        if (followed(7)) {
            if (!field(7).isEmpty())
                e.arg3 = field(7);
            e.controllerIndex = LowByte(rest(8));
        }
    } else {
        e.diskIndex = LowByte(rest(6));
    }
    if (out != nullptr)
        *out = r;
    return true;
}

QString EventLogPage::ModuleText(int code, const QString& module)
{
    return IsControllerAlarm(code) ? QStringLiteral("%1 %2").arg(VXRaidTr(g_szCommonText[1]), module) : module;
}

QString EventLogPage::TypeText(int type)
{
    if (type >= 0 && type < TableRows(g_szEventType))
        return VXRaidTr(g_szEventType[type]);
    return QString::number(type);
}

QString EventLogPage::TypeText(const QString& typeField)
{
    // The type is read as a decimal number, and a text that is not one reads as 0. A damaged or
    // hand-edited line may hold a number that names no type: it shows as that number.
    bool ok = false;
    const int type = typeField.toInt(&ok, 10);
    return TypeText(ok ? type : 0);
}

QString EventLogPage::MessageText(const EVENT_LOG_ENTRY& entry)
{
    QString text;
    QString english;
    CVXRaidAPI::FormatEventText(entry, text, english);
    return text;
}


QString EventLogPage::ToolTipText(const QString& text)
{
    QString out;
    out.reserve(std::min<qsizetype>(text.size(), kToolTipChars + kToolTipChars / kToolTipLineChars + 2));
    const qsizetype end = CutAt(text, kToolTipChars);
    int lines = 1;
    int lineChars = 0;
    qsizetype i = 0;
    for (; i < end; ++i) {
        const QChar c = text.at(i);
        if (IsLineBreak(c)) {
            if (lines == kToolTipLines)
                break;
            out += QLatin1Char('\n');
            ++lines;
            lineChars = 0;
            continue;
        }
        // A long line is broken, never within a character.
        if (lineChars >= kToolTipLineChars && !c.isLowSurrogate()) {
            if (lines == kToolTipLines)
                break;
            out += QLatin1Char('\n');
            ++lines;
            lineChars = 0;
        }
        out += c;
        ++lineChars;
    }
    if (i < text.size())
        out += QChar(0x2026);  // …
    return out;
}

EventLogPage::EventLogPage(QWidget* parent) : QWidget(parent) {}

EventLogPage::EventLogPage(QPixmap* background, QWidget* parent) : QWidget(parent), m_background(background)
{
    const int W = m_background != nullptr ? m_background->width() : 609;
    const int H = m_background != nullptr ? m_background->height() : 391;
    m_title = SetUpPageFrame(this, m_background, Title());
    m_title->show();

    m_table = new QTableView(this);
    m_model = new EventLogModel({tr("No."), tr("Issued Module"), tr("Date"), tr("Type"), tr("Message")}, m_table);
    m_table->setModel(m_model);
    m_table->verticalHeader()->hide();
    // The message is what a reader looks for: it follows the number, date and type at once, and
    // the issuing module (which the message names too) is shown last, so that a long volume or
    // disk name does not push the message out of view. The columns keep their numbers.
    m_table->horizontalHeader()->moveSection(1, kColumns - 1);
    for (int c = 0; c < kColumns; ++c)
        m_table->setColumnWidth(c, kInitialWidths[c]);
    m_table->horizontalHeader()->setStyleSheet(QStringLiteral(
        " QHeaderView::section { background-color: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #616161, "
        "stop: 0.5 #505050, stop: 0.6 #434343, stop:1 #656565); color: white; padding-left: 4px; border: 1px "
        "solid #6c6c6c; }"));
    m_table->setStyleSheet(QStringLiteral("background-color: #CEDEDC"));
    // Every cell is in Verdana 8; the header keeps the page's font.
    m_table->horizontalHeader()->setFont(font());
    m_table->setFont(QFont(QStringLiteral("Verdana"), 8, QFont::Normal));
    {
        // Digits of one width (the usual case) make texts that differ only in their digits, such
        // as dates and row numbers, equally wide: they share one measurement.
        const QFontMetricsF fm(m_table->font());
        const qreal zero = fm.horizontalAdvance(QLatin1Char('0'));
        m_uniformDigits = true;
        for (char d = '1'; d <= '9'; ++d)
            m_uniformDigits = m_uniformDigits && fm.horizontalAdvance(QLatin1Char(d)) == zero;
    }
    // A cell wider than its column's limit is cut at its end (its tooltip holds it whole); the
    // columns fit every other text, so nothing else is cut.
    m_table->setWordWrap(false);
    m_table->setTextElideMode(Qt::ElideRight);
    m_table->setGeometry(0, 32, W - 18, H - 56);
    // Rows of one line take the header's default size; the others are sized as they come.
    m_table->verticalHeader()->setDefaultSectionSize(rowHeightForLines(1));
    m_table->show();
    deriveLimits();

    loadEventLog();

    const QFont buttonFont(QStringLiteral("Verdana"), 9, QFont::Bold);
    m_saveButton = new QPushButton(tr("&Save To File"), this);
    m_saveButton->setFont(buttonFont);
    m_saveButton->setToolTip(tr("Save the event logs to a file..."));
    m_saveButton->setGeometry(W - 228, H - 22, 120, 22);
    connect(m_saveButton, &QPushButton::clicked, this, &EventLogPage::slotSaveToFile);
    m_clearButton = new QPushButton(tr("&Clear"), this);
    m_clearButton->setFont(buttonFont);
    m_clearButton->setToolTip(tr("Clear all the event logs..."));
    m_clearButton->setGeometry(W - 100, H - 22, 80, 22);
    connect(m_clearButton, &QPushButton::clicked, this, &EventLogPage::slotClearEvent);
    setButtonsEnabled(rowCount() > 0);
    m_saveButton->show();
    m_clearButton->show();
}

EventLogPage::~EventLogPage() = default;

int EventLogPage::rowCount() const
{
    return m_model != nullptr ? m_model->rowCount() : 0;
}

void EventLogPage::setButtonsEnabled(bool enabled)
{
    m_saveButton->setEnabled(enabled);
    m_clearButton->setEnabled(enabled);
}

namespace {

// A text of the file's lines made once and shared by every row that has it, with its measure.
template <typename Measure>
struct SharedText {
    QString text;
    Measure measure;
};

// The bytes of a line from `from` to `to`, without copying.
QByteArray Bytes(const QByteArray& line, qsizetype from, qsizetype to)
{
    return QByteArray::fromRawData(line.constData() + from, to - from);
}

}  // namespace

void EventLogPage::loadEventLog()
{
    // Only a regular file is read (start-up has told when the log's name is taken by anything
    // else).
    QFile file;
    if (!platform::OpenRegularQFile(g_VXRaidAPI.EventLogPath(), &file))
        return;
    // A log holds few distinct modules, types and messages: each is read, formatted and measured
    // once, by the bytes of its fields (the message depends on the fields from the code on alone,
    // the module on field 0 and the code), and its rows share the text.
    using Shared = SharedText<TextMeasure>;
    struct Message {
        QString text;
        TextMeasure measure;
        bool alarm = false;
    };
    QHash<QByteArray, Message> messages;
    QHash<QByteArray, Shared> modules[2];
    QHash<QByteArray, Shared> types;
    const auto keep = [](QHash<QByteArray, Shared>& cache, const QByteArray& key, const QString& text,
                         const TextMeasure& m) { return cache.insert(QByteArray(key.constData(), key.size()), {text, m}); };

    NewRows added;
    QByteArray line;
    while (!file.atEnd()) {
        line = file.readLine();
        if (line.isEmpty() && file.error() != QFileDevice::NoError)
            break;
        if (line.endsWith('\n'))
            line.chop(1);
        EventLogModel::Row row;
        TextMeasure cells[kColumns];
        const qsizetype s1 = line.indexOf(';');
        const qsizetype s2 = s1 < 0 ? -1 : line.indexOf(';', s1 + 1);
        const qsizetype s3 = s2 < 0 ? -1 : line.indexOf(';', s2 + 1);
        const QByteArray dateBytes = s2 < 0 ? QByteArray() : Bytes(line, s1 + 1, s2);
        // A line that names its first four fields, with a date that decodes alone as it does
        // within its line (a byte order mark at its start would not), takes the shared texts.
        const bool shared = s3 >= 0 && !dateBytes.startsWith("\xEF\xBB\xBF");
        const Message* message = nullptr;
        const Shared* module = nullptr;
        const Shared* type = nullptr;
        if (shared) {
            // Each text is looked up alone; a line parses only when one of them is new.
            const QByteArray messageKey = Bytes(line, s3 + 1, line.size());
            const QByteArray typeKey = Bytes(line, s2 + 1, s3);
            const QByteArray moduleKey = Bytes(line, 0, s1);
            auto m = messages.constFind(messageKey);
            auto t = types.constFind(typeKey);
            if (m != messages.constEnd())
                message = &m.value();
            if (t != types.constEnd())
                type = &t.value();
            if (message != nullptr) {
                auto mod = modules[message->alarm ? 1 : 0].constFind(moduleKey);
                if (mod != modules[message->alarm ? 1 : 0].constEnd())
                    module = &mod.value();
            }
            if (message == nullptr || type == nullptr || module == nullptr) {
                EventLogPageLine parsed;
                if (!ParseLine(line, &parsed))
                    continue;
                if (message == nullptr) {
                    Message made;
                    made.text = MessageText(parsed.entry);
                    made.measure = measure(made.text);
                    made.alarm = IsControllerAlarm(parsed.entry.code);
                    message = &messages.insert(QByteArray(messageKey.constData(), messageKey.size()), made).value();
                    auto mod = modules[message->alarm ? 1 : 0].constFind(moduleKey);
                    if (mod != modules[message->alarm ? 1 : 0].constEnd())
                        module = &mod.value();
                }
                if (type == nullptr) {
                    const QString typeText = TypeText(parsed.typeText);
                    type = &keep(types, typeKey, typeText, measure(typeText)).value();
                }
                if (module == nullptr) {
                    const QString moduleText = ModuleText(parsed.entry.code, parsed.module);
                    module = &keep(modules[message->alarm ? 1 : 0], moduleKey, moduleText, measure(moduleText)).value();
                }
            }
            row.date = QString::fromUtf8(dateBytes);
        } else {
            EventLogPageLine parsed;
            if (!ParseLine(line, &parsed))
                continue;
            row.module = ModuleText(parsed.entry.code, parsed.module);
            row.date = parsed.dateTime;
            row.type = TypeText(parsed.typeText);
            row.message = MessageText(parsed.entry);
            cells[1] = measure(row.module);
            cells[3] = measure(row.type);
            cells[4] = measure(row.message);
        }
        if (module != nullptr) {
            row.module = module->text;
            row.type = type->text;
            row.message = message->text;
            cells[1] = module->measure;
            cells[3] = type->measure;
            cells[4] = message->measure;
        }
        cells[2] = measure(row.date);
        row.number = static_cast<int>(rowCount() + added.rows.size() + 1);
        added.rows.append(std::move(row));
        measureRow(added, cells);
    }
    file.close();
    if (!added.rows.isEmpty())
        appendRows(added);
}

void EventLogPage::appendNewEvents()
{
    QList<EVENT_LOG_ENTRY>& entries = g_VXRaidAPI.newLogEntries;
    if (entries.isEmpty())
        return;
    const int base = rowCount();
    NewRows added;
    added.rows.reserve(entries.size());
    for (const EVENT_LOG_ENTRY& e : std::as_const(entries)) {
        EventLogModel::Row row;
        row.number = base + static_cast<int>(added.rows.size()) + 1;
        row.module = ModuleText(e.code, e.module);
        row.date = e.dateTime.toString(QStringLiteral("yyyy/MM/dd hh:mm:ss"));
        row.type = TypeText(e.type);
        row.message = MessageText(e);
        const TextMeasure cells[kColumns] = {{}, measure(row.module), measure(row.date), measure(row.type),
                                             measure(row.message)};
        added.rows.append(std::move(row));
        measureRow(added, cells);
    }
    entries.clear();
    appendRows(added);
    if (!m_clearButton->isEnabled())
        setButtonsEnabled(true);
}

uint8_t EventLogPage::noteCells(const TextMeasure (&cells)[5], int* lines)
{
    const int margin = cellMargin();
    uint8_t cut = 0;
    int most = 1;
    for (int c = 1; c < kColumns; ++c) {
        const int width = cells[c].width + margin;
        const bool cutHere = width > m_columnLimits[c] || cells[c].lines > m_rowLineLimit;
        if (cutHere)
            cut |= static_cast<uint8_t>(1u << c);
        m_cellWidth[c] = std::max(m_cellWidth[c], width > m_columnLimits[c] ? m_cutWidths[c] : width);
        most = std::max(most, std::min(cells[c].lines, m_rowLineLimit));
    }
    if (lines != nullptr)
        *lines = most;
    return cut;
}

int EventLogPage::columnLimit(int column) const
{
    return column >= 0 && column < kColumns ? m_columnLimits[column] : 0;
}

void EventLogPage::deriveLimits()
{
    // The widest character a text field of a controller's records can hold (they are read as
    // Latin-1; control characters are not counted: they come only from a damaged record), and the
    // widest digit.
    const QFontMetricsF fm(m_table->font());
    QChar widest = QLatin1Char('W');
    QChar widestDigit = QLatin1Char('0');
    for (int code = 0x20; code <= 0xFF; ++code) {
        const QChar c(code);
        if (!c.isPrint())
            continue;
        if (fm.horizontalAdvance(c) > fm.horizontalAdvance(widest))
            widest = c;
        if (c.isDigit() && code < 0x80 && fm.horizontalAdvance(c) > fm.horizontalAdvance(widestDigit))
            widestDigit = c;
    }
    const auto field = [&](size_t recordBytes) { return QString(static_cast<qsizetype>(recordBytes) - 1, widest); };
    const auto digits = [&](int count) { return QString(count, widestDigit); };
    // A number of one digit, the widest of those from 1 to `highest`.
    const auto widestOf = [&](int highest) {
        int best = 1;
        for (int n = 2; n <= highest; ++n)
            if (fm.horizontalAdvance(QString::number(n)) > fm.horizontalAdvance(QString::number(best)))
                best = n;
        return best;
    };
    const DISK_INFO* disk = nullptr;
    const RAID_PORT* volume = nullptr;
    // The modules the event presentation writes: a volume by its name and tag, a disk by its model
    // and serial, a controller by its number, a volume slot out of range.
    const QString volumeText = QStringLiteral("%1 (%2)").arg(field(sizeof volume->name), field(sizeof volume->tag));
    const QString diskText =
        QStringLiteral("DISK (%1, %2)").arg(field(sizeof disk->model), field(sizeof disk->serial));
    const int controller = widestOf(kMaxControllers);
    const QStringList modules = {volumeText, diskText, ModuleText(25, QString::number(controller)),
                                 QStringLiteral("Unknown RAID")};

    int widths[kColumns] = {};
    int lines = 1;
    const auto note = [&](int column, const QString& text) {
        const TextMeasure m = measure(text);
        widths[column] = std::max(widths[column], m.width);
        lines = std::max(lines, m.lines);
    };
    // Row numbers as high as a table's rows go, with the full stop of loaded rows.
    note(0, digits(static_cast<int>(QString::number(std::numeric_limits<int>::max()).size())) + QLatin1Char('.'));
    for (const QString& module : modules)
        note(1, module);
    note(2, QStringLiteral("%1/%2/%2 %2:%2:%2").arg(digits(4), digits(2)));
    for (int type = 0; type < TableRows(g_szEventType); ++type)
        note(3, TypeText(type));
    // Every event's message, with the longest arguments it may be given: a volume or a disk as
    // its subject, the disk's model and serial, the controller's serial number of ten digits; the
    // disk errors with every error bit set.
    EVENT_LOG_ENTRY e;
    e.arg2 = QStringLiteral("%1 (%2)").arg(field(sizeof disk->model), field(sizeof disk->serial));
    e.arg3 = digits(10);
    e.diskIndex = static_cast<uint8_t>(widestOf(kControllerPorts) - 1);
    e.controllerIndex = static_cast<uint8_t>(controller - 1);
    for (int code = 1; code <= 27; ++code) {
        e.code = code;
        for (const QString& subject : {volumeText, diskText, QString::number(0x3FFF)}) {
            e.arg1 = subject;
            note(4, MessageText(e));
        }
    }
    const int margin = cellMargin();
    for (int c = 0; c < kColumns; ++c)
        m_columnLimits[c] = widths[c] + margin;
    m_rowLineLimit = lines;
    // A cut text (of a damaged line) widens its column no further than the page allows: the
    // module column then takes what the other short columns leave of 560 pixels, so the message
    // column starts on the page, and the message column a page's width. A text the program wrote
    // in the same column still widens it to its own width.
    for (int c = 0; c < kColumns; ++c)
        m_cutWidths[c] = m_columnLimits[c];
    m_cutWidths[1] = std::clamp(kShortColumnsWidth - m_columnLimits[0] - m_columnLimits[2] - m_columnLimits[3],
                                kInitialWidths[1], m_columnLimits[1]);
    m_cutWidths[4] = std::min(m_columnLimits[4], kFilledWidth);
}

void EventLogPage::measureRow(NewRows& rows, const TextMeasure (&cells)[5])
{
    int lines = 1;
    rows.rows.last().cut |= noteCells(cells, &lines);
    rows.lines.append(static_cast<uint8_t>(std::min(lines, 255)));
}

template <typename Rows>
void EventLogPage::fitNumberColumn(const Rows& rows)
{
    // With digits of one width the highest number is the widest.
    const int margin = cellMargin();
    for (int r = static_cast<int>(rows.size()) - 1; r >= 0; --r) {
        m_cellWidth[0] = std::max(m_cellWidth[0], std::min(measure(EventLogModel::Text(rows.at(r), 0)).width + margin,
                                                           m_columnLimits[0]));
        if (m_uniformDigits)
            break;
    }
}

void EventLogPage::appendRows(NewRows& rows)
{
    fitNumberColumn(rows.rows);
    const int first = rowCount();
    m_model->append(rows.rows);
    fitColumns(first, rows.lines);
}

QSize EventLogPage::cellSizeHint(const QString& text, Qt::Alignment alignment) const
{
    QStyleOptionViewItem option;
    option.initFrom(m_table->viewport());
    option.font = m_table->font();
    option.fontMetrics = QFontMetrics(option.font);
    option.features = QStyleOptionViewItem::HasDisplay;
    option.text = text;
    option.displayAlignment = alignment;
    return m_table->style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), m_table);
}

int EventLogPage::rowHeightForLines(int lines)
{
    while (m_lineHeights.size() <= lines) {
        const int n = static_cast<int>(m_lineHeights.size());
        // The delegate shows a line feed as a line separator.
        QString text = QStringLiteral("X");
        for (int i = 1; i < n; ++i)
            text += QChar(QChar::LineSeparator) + QStringLiteral("X");
        const QSize hint = cellSizeHint(text, Qt::AlignCenter);
        m_lineHeights.append(std::max(hint.height() + (m_table->showGrid() ? 1 : 0),
                                      m_table->verticalHeader()->minimumSectionSize()));
    }
    return m_lineHeights.at(lines);
}

int EventLogPage::cellMargin()
{
    if (m_cellMargin < 0) {
        const QString text = QStringLiteral("X");
        m_cellMargin = cellSizeHint(text, Qt::AlignLeft | Qt::AlignVCenter).width() - measure(text).width +
                       (m_table->showGrid() ? 1 : 0);
    }
    return m_cellMargin;
}

EventLogPage::TextMeasure EventLogPage::measure(const QString& text)
{
    // Measuring every cell through the delegate would re-measure the whole table for each new
    // event: the cells are plain text in the table's font, so their widths are the text widths
    // plus the item margins, and their heights follow from their numbers of lines.
    const QFontMetricsF fm(m_table->font());
    // Texts repeat a lot in a log (modules, type names, the sentences of the messages): each is
    // shaped once. The cache is emptied when it grows large, so a log of ever new texts does not
    // keep them all twice.
    constexpr qsizetype kCachedTexts = 4096;
    const auto lineWidth = [&](QStringView part) {
        QString key = part.toString();
        if (m_uniformDigits)
            for (QChar& c : key)
                if (c >= QLatin1Char('1') && c <= QLatin1Char('9'))
                    c = QLatin1Char('0');
        const int cached = m_widthCache.value(key, -1);
        if (cached >= 0)
            return cached;
        if (m_widthCache.size() >= kCachedTexts)
            m_widthCache.clear();
        const int width = static_cast<int>(std::ceil(fm.horizontalAdvance(key)));
        m_widthCache.insert(key, width);
        return width;
    };
    TextMeasure m;
    m.lines = 0;
    const QStringView view(text);
    for (qsizetype from = 0;;) {
        qsizetype nl = from;
        while (nl < view.size() && !IsLineBreak(view.at(nl)))
            ++nl;
        m.width = std::max(m.width, lineWidth(view.mid(from, nl - from)));
        ++m.lines;
        if (nl == view.size())
            break;
        from = nl + 1;
    }
    return m;
}

void EventLogPage::fitColumns(int firstNewRow, const QList<uint8_t>& lines)
{
    // The new rows' heights. Each resize of a shown header works out the positions of all its
    // sections again: with its updates off, the view lays the rows out once afterwards.
    QHeaderView* vertical = m_table->verticalHeader();
    const int oneLine = vertical->defaultSectionSize();
    const bool updates = vertical->updatesEnabled();
    vertical->setUpdatesEnabled(false);
    for (int i = 0; i < lines.size(); ++i) {
        const int height = rowHeightForLines(lines.at(i));
        if (height != oneLine)
            vertical->resizeSection(firstNewRow + i, height);
    }
    vertical->setUpdatesEnabled(updates);

    QHeaderView* header = m_table->horizontalHeader();
    int widths[kColumns];
    int sum = 0;
    for (int c = 0; c < kColumns; ++c) {
        widths[c] = std::max(m_cellWidth[c], header->sectionSizeHint(c));
        sum += widths[c];
    }
    if (sum < kFilledWidth) {
        const int d = kFilledWidth - sum;
        const int h = d / 2;
        if (h == 0) {
            widths[1] += d;
        } else {
            widths[1] += h;
            widths[4] += d - h;
        }
    }
    for (int c = 0; c < kColumns; ++c)
        if (header->sectionSize(c) != widths[c])
            header->resizeSection(c, widths[c]);
}

void EventLogPage::slotRefreshGUIData()
{
    if (m_table == nullptr)
        return;  // the bare widget
    appendNewEvents();
}

void EventLogPage::slotSaveToFile()
{
    if (m_table == nullptr)
        return;  // the bare widget
    PageDialogs& dialogs = PageDialogsSeam();
    if (rowCount() == 0) {
        dialogs.warning(this, Title(), tr("No event logs!"));
        return;
    }
    const QString target = dialogs.saveFileName(this, tr("Save the event logs to a file"), g_VXRaidAPI.GetDataDir(),
                                                QStringLiteral("%1 (*.log *.txt)").arg(tr("Log file")));
    if (target.isEmpty() || !ConfirmReplace(this, Title(), target))
        return;
    const auto fail = [&] {
        dialogs.open(this, QMessageBox::Critical, Title(), tr("Fail to save the event logs!"), QMessageBox::Ok,
                     QMessageBox::Ok, {});
    };
    // The user has confirmed an existing name. The copy goes to a temporary file beside it and
    // replaces the chosen file only once it is whole.
    QFile log;
    if (!platform::OpenRegularQFile(g_VXRaidAPI.EventLogPath(), &log)) {
        fail();
        return;
    }
    const QByteArray bytes = log.readAll();
    const bool readOk = log.error() == QFileDevice::NoError;
    log.close();
    if (!readOk || !platform::SaveFileWhole(target, bytes))
        fail();
}

void EventLogPage::slotClearEvent()
{
    if (m_table == nullptr)
        return;  // the bare widget
    PageDialogs& dialogs = PageDialogsSeam();
    // The answer applies to the log as the question shows it: the rows in the table and the
    // file's lines now. Events logged while the question is open stay, in the file and the table.
    const QString path = g_VXRaidAPI.EventLogPath();
    const int shownRows = rowCount();
    const LogFileState shownFile = shownRows > 0 ? StateOf(path) : LogFileState();
    const auto answer = dialogs.ask(this, QMessageBox::Information, Title(),
                                    tr("Pressing <Clear> button will result in all previous event logs being "
                                       "deleted permanently.\nDo you want to continue it?"),
                                    QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return;
    if (shownRows == 0) {
        dialogs.warning(this, Title(), tr("No event logs!"));
        return;
    }
    m_model->removeFirst(shownRows);
    for (int& w : m_cellWidth)
        w = 0;
    if (rowCount() > 0) {
        // What came during the question was measured when it came; it is measured again alone.
        for (const EventLogModel::Row& row : m_model->rows()) {
            const TextMeasure cells[kColumns] = {{}, measure(row.module), measure(row.date), measure(row.type),
                                                 measure(row.message)};
            noteCells(cells, nullptr);
        }
        fitNumberColumn(m_model->rows());
        fitColumns(rowCount(), {});
    }

    // The file keeps only what is shown to be new: when its first bytes are still those it held at
    // the question, the bytes past them (lines logged meanwhile) stay and the rest goes. A file
    // emptied or rewritten in place, removed or replaced meanwhile holds nothing that can be told
    // from what the question was about: it is left as it is, and the user is told what happened.
    const LogFileState now = StateOf(path);
    const auto failedToDelete = [&] {
        dialogs.warning(this, Title(),
                        tr("Fail to delete the event log file! Its event logs will be shown again the next time "
                           "the program starts."));
    };
    // (A file removed and made again may have the number of the removed one: the two cases are
    // told in one text.)
    const auto changed = [&] {
        dialogs.warning(this, Title(),
                        tr("The event log file was emptied, rewritten or replaced while the question was open, so "
                           "it was left as it is: the event logs it holds now will be shown the next time the "
                           "program starts."));
    };
    if (now.kind == platform::ChosenFileKind::Missing) {
        // Nothing left to delete.
    } else if (now.kind == platform::ChosenFileKind::Unknown) {
        failedToDelete();
    } else if (!now.regular()) {
        // Not the program's file (a FIFO, a folder, a device): it is not touched.
        dialogs.warning(this, Title(),
                        tr("Fail to delete the event log file! %1").arg(chosenfile::RefusalFor(path, now.kind, 0)));
    } else if (!shownFile.regular()) {
        // The file was made by an event during the question: it holds nothing the user was shown.
    } else if (!now.sameFile(shownFile)) {
        changed();
    } else {
        // The same file. Its first bytes are compared with those it held at the question; when they
        // could not be read then, it must not have changed at all.
        const bool kept = shownFile.read ? now.read && now.bytes.startsWith(shownFile.bytes)
                                         : now.size == shownFile.size && now.modified == shownFile.modified;
        if (!kept) {
            changed();
        } else if (shownFile.read && now.bytes.size() > shownFile.bytes.size()) {
            // Lines were logged during the question: the file keeps them alone.
            if (!platform::SaveFileWhole(path, now.bytes.mid(shownFile.bytes.size())))
                failedToDelete();
        } else if (!QFile::remove(path)) {
            failedToDelete();
        }
    }
    setButtonsEnabled(rowCount() > 0);
}
