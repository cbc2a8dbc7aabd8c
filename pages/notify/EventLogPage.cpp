#include "EventLogPage.h"

#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>

#include <cmath>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>

#include "FileWrite.h"
#include "platform/qt/SaveFile.h"
#include "PageDialogs.h"
#include "PageFrame.h"
#include "VXRaidAPI.h"
#include "VXRaidDefs.h"

namespace {

constexpr int kColumns = 5;
constexpr int kFilledWidth = 585;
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

}  // namespace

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
    // A damaged or hand-edited line may hold any type: what is not one of the three names shows
    // as it stands.
    bool ok = false;
    const int type = typeField.toInt(&ok, 10);
    if (ok && type >= 0 && type < TableRows(g_szEventType))
        return VXRaidTr(g_szEventType[type]);
    return typeField.trimmed();
}

QString EventLogPage::MessageText(const EVENT_LOG_ENTRY& entry)
{
    QString text;
    QString english;
    CVXRaidAPI::FormatEventText(entry, text, english);
    return text;
}

EventLogPage::EventLogPage(QWidget* parent) : QWidget(parent) {}

EventLogPage::EventLogPage(QPixmap* background, QWidget* parent) : QWidget(parent), m_background(background)
{
    const int W = m_background != nullptr ? m_background->width() : 609;
    const int H = m_background != nullptr ? m_background->height() : 391;
    m_title = SetUpPageFrame(this, m_background, Title());
    m_title->show();

    m_table = new QTableWidget(0, kColumns, this);
    m_table->verticalHeader()->hide();
    m_table->setHorizontalHeaderLabels({tr("No."), tr("Issued Module"), tr("Date"), tr("Type"), tr("Message")});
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
    m_table->setGeometry(0, 32, W - 18, H - 56);
    m_table->show();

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
    setButtonsEnabled(m_table->rowCount() > 0);
    m_saveButton->show();
    m_clearButton->show();
}

EventLogPage::~EventLogPage() = default;

void EventLogPage::setButtonsEnabled(bool enabled)
{
    m_saveButton->setEnabled(enabled);
    m_clearButton->setEnabled(enabled);
}

void EventLogPage::loadEventLog()
{
    QFile file(g_VXRaidAPI.EventLogPath());
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = file.readAll();
    file.close();
    QList<Row> rows;
    for (qsizetype start = 0; start < bytes.size();) {
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0)
            end = bytes.size();
        EventLogPageLine line;
        if (ParseLine(QByteArray::fromRawData(bytes.constData() + start, end - start), &line)) {
            Row row;
            row.cells[0] = QStringLiteral("%1.").arg(rows.size() + 1);
            row.cells[1] = ModuleText(line.entry.code, line.module);
            row.cells[2] = line.dateTime;
            row.cells[3] = TypeText(line.typeText);
            row.cells[4] = MessageText(line.entry);
            rows.append(row);
        }
        start = end + 1;
    }
    if (!rows.isEmpty())
        appendRows(rows);
}

void EventLogPage::appendNewEvents()
{
    QList<EVENT_LOG_ENTRY>& entries = g_VXRaidAPI.newLogEntries;
    if (entries.isEmpty())
        return;
    const int base = m_table->rowCount();
    QList<Row> rows;
    rows.reserve(entries.size());
    for (const EVENT_LOG_ENTRY& e : std::as_const(entries)) {
        Row row;
        row.cells[0] = QString::number(base + rows.size() + 1);
        row.cells[1] = ModuleText(e.code, e.module);
        row.cells[2] = e.dateTime.toString(QStringLiteral("yyyy/MM/dd hh:mm:ss"));
        row.cells[3] = TypeText(e.type);
        row.cells[4] = MessageText(e);
        rows.append(row);
    }
    entries.clear();
    appendRows(rows);
    if (!m_clearButton->isEnabled())
        setButtonsEnabled(true);
}

void EventLogPage::appendRows(const QList<Row>& rows)
{
    const int first = m_table->rowCount();
    m_table->setRowCount(first + static_cast<int>(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < kColumns; ++c) {
            auto* item = new QTableWidgetItem(rows.at(r).cells[c]);
            item->setFlags(Qt::ItemIsEnabled);
            if (c < 4)
                item->setTextAlignment(Qt::AlignCenter);
            m_table->setItem(first + r, c, item);
        }
    }
    fitColumns(first);
}

int EventLogPage::rowHeightForLines(int lines)
{
    while (m_lineHeights.size() <= lines) {
        const int n = static_cast<int>(m_lineHeights.size());
        QStyleOptionViewItem option;
        option.initFrom(m_table->viewport());
        option.font = m_table->font();
        option.fontMetrics = QFontMetrics(option.font);
        option.features = QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::WrapText;
        // The delegate shows a line feed as a line separator.
        option.text = QStringLiteral("X");
        for (int i = 1; i < n; ++i)
            option.text += QChar(QChar::LineSeparator) + QStringLiteral("X");
        option.displayAlignment = Qt::AlignCenter;
        const QSize hint = m_table->style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), m_table);
        m_lineHeights.append(std::max(hint.height() + (m_table->showGrid() ? 1 : 0),
                                      m_table->verticalHeader()->minimumSectionSize()));
    }
    return m_lineHeights.at(lines);
}

void EventLogPage::fitColumns(int firstNewRow)
{
    // Measuring every cell through the delegate would re-measure the whole table for each new
    // event: the cells are plain text in the table's font, so their widths are the text widths
    // plus the item margins, and their heights follow from their numbers of lines.
    const QFontMetricsF fm(m_table->font());
    const auto measure = [&fm](const QString& text) { return static_cast<int>(std::ceil(fm.horizontalAdvance(text))); };
    if (m_widthCache.isEmpty()) {
        // Digits of one width (the usual case) make texts that differ only in their digits, such
        // as dates and row numbers, equally wide: they share one measurement.
        const qreal zero = fm.horizontalAdvance(QLatin1Char('0'));
        m_uniformDigits = true;
        for (char d = '1'; d <= '9'; ++d)
            m_uniformDigits = m_uniformDigits && fm.horizontalAdvance(QLatin1Char(d)) == zero;
    }
    // Texts repeat a lot in a log (modules, type names, the sentences of the messages): each is
    // shaped once.
    const auto textWidth = [&](const QString& text) {
        QString key = text;
        if (m_uniformDigits)
            for (QChar& c : key)
                if (c >= QLatin1Char('1') && c <= QLatin1Char('9'))
                    c = QLatin1Char('0');
        auto it = m_widthCache.constFind(key);
        if (it == m_widthCache.constEnd())
            it = m_widthCache.insert(key, measure(key));
        return it.value();
    };
    if (m_cellMargin < 0) {
        QStyleOptionViewItem option;
        option.initFrom(m_table->viewport());
        option.font = m_table->font();
        option.fontMetrics = QFontMetrics(option.font);
        option.features = QStyleOptionViewItem::HasDisplay;
        option.text = QStringLiteral("X");
        const QSize hint = m_table->style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), m_table);
        m_cellMargin = hint.width() - measure(option.text) + (m_table->showGrid() ? 1 : 0);
    }
    QHeaderView* vertical = m_table->verticalHeader();
    for (int r = firstNewRow; r < m_table->rowCount(); ++r) {
        int lines = 1;
        for (int c = 0; c < kColumns; ++c) {
            const QTableWidgetItem* item = m_table->item(r, c);
            if (item == nullptr)
                continue;
            const QString text = item->text();
            int widest = 0;
            int count = 0;
            for (qsizetype from = 0;;) {
                const qsizetype nl = text.indexOf(QLatin1Char('\n'), from);
                const QStringView part = QStringView(text).mid(from, nl < 0 ? -1 : nl - from);
                widest = std::max(widest, textWidth(part.toString()));
                ++count;
                if (nl < 0)
                    break;
                from = nl + 1;
            }
            m_cellWidth[c] = std::max(m_cellWidth[c], widest + m_cellMargin);
            lines = std::max(lines, count);
        }
        vertical->resizeSection(r, rowHeightForLines(lines));
    }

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
    if (m_table->rowCount() == 0) {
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
    QFile log(g_VXRaidAPI.EventLogPath());
    if (!log.exists() || !log.open(QIODevice::ReadOnly)) {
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
    const auto answer = dialogs.ask(this, QMessageBox::Information, Title(),
                                    tr("Pressing <Clear> button will result in all previous event logs being "
                                       "deleted permanently.\nDo you want to continue it?"),
                                    QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return;
    if (m_table->rowCount() == 0) {
        dialogs.warning(this, Title(), tr("No event logs!"));
        return;
    }
    m_table->clearContents();
    m_table->setRowCount(0);
    for (int& w : m_cellWidth)
        w = 0;
    const QString path = g_VXRaidAPI.EventLogPath();
    if (QFileInfo::exists(path) && !QFile::remove(path))
        dialogs.warning(this, Title(),
                        tr("Fail to delete the event log file! Its event logs will be shown again the next time "
                           "the program starts."));
    setButtonsEnabled(false);
}
