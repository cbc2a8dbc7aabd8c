// The event log page: the reader of log lines as a table, the numbering of loaded and appended
// rows, export and clearing through the scripted boxes and dialogs.
#include "notify_test_util.h"

#include <QFileInfo>
#include <QFontMetricsF>

#include <functional>
#include <sys/stat.h>
#include <QHeaderView>
#include <QScrollBar>
#include <QTest>
#include <QPushButton>
#include <QTableView>

#include "EventLogPage.h"
#include "VXRaidDefs.h"

namespace {

// The view's own measures of a row and a column (protected members of the view).
struct ViewMeasure : QTableView {
    static int Row(const QTableView* t, int r) { return (t->*(&ViewMeasure::sizeHintForRow))(r); }
    static int Column(const QTableView* t, int c) { return (t->*(&ViewMeasure::sizeHintForColumn))(c); }
};

QVariant Cell(const QTableView* t, int r, int c, int role = Qt::DisplayRole)
{
    return t->model()->index(r, c).data(role);
}

struct LineCase {
    const char* name;
    QByteArray line;
    bool row;
    int code;
    QString arg1, arg2, arg3;
    int value2, value3;
    QString typeCell;
};

TEST(EventLogReader, ReadsEveryLineAsTheModelWritesItAndForgivesShortOrDamagedOnes)
{
    const QString volume = QString::fromUtf8("Daten-Ä卷");
    const LineCase cases[] = {
        // As the model writes a member's unplug: module, date, type, code, args, values.
        {"model line", "RAID 5 (MyRaid);2026/12/16 03:00:00;2;6;MyRaid;Corvane CV10 (S123);3;1234567;1", true, 6,
         "MyRaid", "Corvane CV10 (S123)", "1234567", 3, 1, "Error"},
        {"CR LF and blanks", "  m;2026/01/02 03:04:05;0;21;V;;0;99;0\r\n", true, 21, "V", "NULL", "99", 0, 0, "Info"},
        {"ends after the code", "m;2026/01/02 03:04:05;1;3", true, 3, "NULL", "NULL", "NULL", 0, 0, "Warning"},
        {"empty third argument keeps the third value", "m;d;1;6;a;b;2;;3", true, 6, "a", "b", "NULL", 2, 3,
         "Warning"},
        {"argument that ends its line", "m;d;0;21;V", true, 21, "NULL", "NULL", "NULL", 0, 0, "Info"},
        {"third argument 0", "m;d;0;3;a;b;1;0;2", true, 3, "a", "b", "0", 1, 2, "Info"},
        {"second value is the last field", "m;d;0;3;a;b;260", true, 3, "a", "b", "NULL", 4, 0, "Info"},
        {"type 7 shows its number", "m;d;7;3;a;b;1;c;0", true, 3, "a", "b", "c", 1, 0, "7"},
        {"numbers that are not numbers", "m;d;x;y;a;b;z;c;w", true, 0, "a", "b", "c", 0, 0, "Info"},
        {"type with a sign or blanks", "m;d; +2 ;3", true, 3, "NULL", "NULL", "NULL", 0, 0, "Error"},
        {"type too large for a number", "m;d;99999999999;3", true, 3, "NULL", "NULL", "NULL", 0, 0, "Info"},
        {"type empty", "m;d;;3", true, 3, "NULL", "NULL", "NULL", 0, 0, "Info"},
        {"blank", "   \r\n", false, 0, {}, {}, {}, 0, 0, {}},
        {"empty", "", false, 0, {}, {}, {}, 0, 0, {}},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        EventLogPageLine line;
        ASSERT_EQ(EventLogPage::ParseLine(c.line, &line), c.row);
        if (!c.row)
            continue;
        EXPECT_EQ(line.entry.code, c.code);
        EXPECT_EQ(line.entry.arg1, c.arg1);
        EXPECT_EQ(line.entry.arg2, c.arg2);
        EXPECT_EQ(line.entry.arg3, c.arg3);
        EXPECT_EQ(line.entry.diskIndex, c.value2);
        EXPECT_EQ(line.entry.controllerIndex, c.value3);
        EXPECT_EQ(EventLogPage::TypeText(line.typeText), c.typeCell);
    }

    // A volume name outside ASCII comes back as written (UTF-8), and so does the model's line.
    EVENT_LOG_ENTRY e;
    e.dateTime = QDateTime(QDate(2026, 12, 16), QTime(3, 0));
    e.type = 0;
    e.code = 21;
    e.module = QStringLiteral("RAID 1 (%1)").arg(volume);
    e.arg1 = e.module;
    e.arg3 = QStringLiteral("42");
    e.controllerIndex = 1;
    EventLogPageLine line;
    ASSERT_TRUE(EventLogPage::ParseLine(CVXRaidAPI::EventLogLine(e).toUtf8(), &line));
    EXPECT_EQ(line.module, e.module);
    EXPECT_EQ(line.dateTime, QStringLiteral("2026/12/16 03:00:00"));
    EXPECT_EQ(EventLogPage::MessageText(line.entry), EventLogPage::MessageText(e));
    EXPECT_TRUE(EventLogPage::MessageText(line.entry).contains(volume));
    // The controller alarms name their controller in the module column.
    EXPECT_EQ(EventLogPage::ModuleText(26, QStringLiteral("2")), QStringLiteral("Controller 2"));
    EXPECT_EQ(EventLogPage::ModuleText(21, QStringLiteral("2")), QStringLiteral("2"));
}

class EventLogPageTest : public NotifyPageTest {
protected:
    static EVENT_LOG_ENTRY Entry(int code, const QString& module)
    {
        EVENT_LOG_ENTRY e;
        e.dateTime = QDateTime(QDate(2026, 12, 16), QTime(3, 4, 5));
        e.type = 1;
        e.code = code;
        e.module = module;
        e.arg1 = module;
        return e;
    }
    QStringList column(const EventLogPage& page, int c) const
    {
        QStringList out;
        for (int r = 0; r < page.rowCount(); ++r)
            out << Cell(page.table(), r, c).toString();
        return out;
    }
};

TEST_F(EventLogPageTest, NumbersLoadedAndAppendedRowsAlike)
{
    ASSERT_TRUE(WriteBytes(g_VXRaidAPI.EventLogPath(),
                           "a;2026/01/01 00:00:01;0;21;A;;0;;0\n\n   \r\nb;2026/01/01 00:00:02;1;22;B;;0;;0\r\n"
                           "c;2026/01/01 00:00:03;2;3\n"));
    EventLogPage page(&background_, nullptr);
    EXPECT_EQ(column(page, 0), (QStringList{"1.", "2.", "3."}));
    EXPECT_EQ(column(page, 1), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(column(page, 3), (QStringList{"Info", "Warning", "Error"}));
    EXPECT_TRUE(page.saveButton()->isEnabled());
    EXPECT_EQ(page.table()->model()->flags(page.table()->model()->index(0, 0)), Qt::ItemIsEnabled);
    EXPECT_EQ(Cell(page.table(), 0, 0, Qt::TextAlignmentRole).toInt(), static_cast<int>(Qt::AlignCenter));
    EXPECT_FALSE(Cell(page.table(), 0, 4, Qt::TextAlignmentRole).isValid());
    EXPECT_EQ(page.table()->geometry(), QRect(0, 32, 591, 335));
    EXPECT_EQ(page.saveButton()->geometry(), QRect(381, 369, 120, 22));
    EXPECT_EQ(page.clearButton()->geometry(), QRect(509, 369, 80, 22));

    g_VXRaidAPI.WriteEventLog(Entry(21, QStringLiteral("RAID 1 (New)")));
    g_VXRaidAPI.WriteEventLog(Entry(26, QStringLiteral("2")));
    page.slotRefreshGUIData();
    EXPECT_TRUE(g_VXRaidAPI.newLogEntries.isEmpty());
    EXPECT_EQ(column(page, 0), (QStringList{"1.", "2.", "3.", "4.", "5."}));
    EXPECT_EQ(Cell(page.table(), 4, 1).toString(), QStringLiteral("Controller 2"));
    EXPECT_EQ(Cell(page.table(), 3, 2).toString(), QStringLiteral("2026/12/16 03:04:05"));
    // The columns fill the table's 585 pixels at least, and every row shows all its lines.
    int sum = 0;
    for (int c = 0; c < 5; ++c)
        sum += page.table()->columnWidth(c);
    EXPECT_GE(sum, 585);
    // The sizes measured from the texts are those of the view's own resize to contents.
    QTableView* t = page.table();
    for (int r = 0; r < page.rowCount(); ++r)
        EXPECT_EQ(t->rowHeight(r), std::max(ViewMeasure::Row(t, r), t->verticalHeader()->minimumSectionSize())) << r;
    for (int c = 0; c < 5; ++c)
        EXPECT_GE(t->columnWidth(c), std::max(ViewMeasure::Column(t, c), t->horizontalHeader()->sectionSizeHint(c))) << c;
    EXPECT_EQ(t->columnWidth(0), std::max(ViewMeasure::Column(t, 0), t->horizontalHeader()->sectionSizeHint(0)));
    EXPECT_GT(t->rowHeight(3), t->rowHeight(0) - 1);
}

TEST_F(EventLogPageTest, AnEmptyLogDisablesTheButtonsUntilTheFirstEvent)
{
    ASSERT_TRUE(WriteBytes(g_VXRaidAPI.EventLogPath(), "\n \r\n\n"));
    EventLogPage page(&background_, nullptr);
    EXPECT_EQ(page.rowCount(), 0);
    EXPECT_FALSE(page.saveButton()->isEnabled());
    EXPECT_FALSE(page.clearButton()->isEnabled());
    EXPECT_EQ(page.table()->columnWidth(4), 294);
    page.slotSaveToFile();
    ASSERT_NE(dialogs_.last(), nullptr);
    EXPECT_EQ(dialogs_.last()->text, QStringLiteral("No event logs!"));
    EXPECT_EQ(dialogs_.fileDialogs, 0);

    g_VXRaidAPI.WriteEventLog(Entry(21, QStringLiteral("V")));
    page.slotRefreshGUIData();
    EXPECT_EQ(column(page, 0), QStringList{"1."});
    EXPECT_TRUE(page.saveButton()->isEnabled());
    EXPECT_TRUE(page.clearButton()->isEnabled());
}

TEST_F(EventLogPageTest, ExportReplacesAConfirmedFileWholeAndFailsWithoutALog)
{
    const QByteArray log = "a;2026/01/01 00:00:01;0;21;A;;0;;0\n";
    ASSERT_TRUE(WriteBytes(g_VXRaidAPI.EventLogPath(), log));
    EventLogPage page(&background_, nullptr);
    const QString target = dir_.filePath(QStringLiteral("export.log"));
    ASSERT_TRUE(WriteBytes(target, "older content that is longer than the log itself, by far\n"));

    // An existing file is replaced only when the user says so (No is the default).
    const QByteArray older = ReadBytes(target);
    dialogs_.saveFiles << target;
    page.slotSaveToFile();
    EXPECT_EQ(ReadBytes(target), older);
    ASSERT_EQ(dialogs_.boxes.size(), 1u);
    EXPECT_EQ(dialogs_.boxes[0].defaultButton, QMessageBox::No);
    EXPECT_TRUE(dialogs_.boxes[0].text.contains(QStringLiteral("already exists")));
    dialogs_.saveFiles << target;
    dialogs_.answers = {QMessageBox::Yes};
    page.slotSaveToFile();
    EXPECT_EQ(ReadBytes(target), log);
    dialogs_.boxes.clear();
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden).size(), 1) << "no temporary file stays";

    // Cancelled: nothing.
    page.slotSaveToFile();
    EXPECT_TRUE(dialogs_.boxes.empty());

    // A full disk keeps the old export.
    ASSERT_TRUE(WriteBytes(target, "old"));
    ASSERT_TRUE(WriteBytes(g_VXRaidAPI.EventLogPath(), QByteArray(4096, 'x')));
    {
        ScopedFileSizeLimit full(1024);
        dialogs_.saveFiles << target;
        dialogs_.answers = {QMessageBox::Yes};
        page.slotSaveToFile();
    }
    EXPECT_EQ(ReadBytes(target), QByteArray("old"));
    ASSERT_EQ(dialogs_.boxes.size(), 2u);
    EXPECT_EQ(dialogs_.boxes[1].icon, QMessageBox::Critical);
    EXPECT_EQ(dialogs_.boxes[1].text, QStringLiteral("Fail to save the event logs!"));

    // The log deleted outside the program: the same failure, and no file is written.
    QFile::remove(g_VXRaidAPI.EventLogPath());
    const QString fresh = dir_.filePath(QStringLiteral("fresh.txt"));
    dialogs_.saveFiles << fresh;
    page.slotSaveToFile();
    EXPECT_FALSE(QFileInfo::exists(fresh));
    EXPECT_EQ(dialogs_.last()->text, QStringLiteral("Fail to save the event logs!"));
}

TEST_F(EventLogPageTest, ClearAsksFirstDeletesTheFileAndWarnsWhenItCannot)
{
    ASSERT_TRUE(WriteBytes(g_VXRaidAPI.EventLogPath(), "a;2026/01/01 00:00:01;0;21;A;;0;;0\n"));
    EventLogPage page(&background_, nullptr);
    // No (the default): nothing changes.
    page.slotClearEvent();
    ASSERT_EQ(dialogs_.boxes.size(), 1u);
    EXPECT_TRUE(dialogs_.boxes[0].modal);
    EXPECT_EQ(dialogs_.boxes[0].defaultButton, QMessageBox::No);
    EXPECT_EQ(page.rowCount(), 1);
    EXPECT_TRUE(QFileInfo::exists(g_VXRaidAPI.EventLogPath()));

    dialogs_.answers = {QMessageBox::Yes};
    page.slotClearEvent();
    EXPECT_EQ(page.rowCount(), 0);
    EXPECT_FALSE(QFileInfo::exists(g_VXRaidAPI.EventLogPath()));
    EXPECT_FALSE(page.clearButton()->isEnabled());
    EXPECT_EQ(dialogs_.boxes.size(), 2u);

    // The next event starts a new file with only its line, shown as row "1.".
    g_VXRaidAPI.WriteEventLog(Entry(21, QStringLiteral("V")));
    page.slotRefreshGUIData();
    EXPECT_EQ(column(page, 0), QStringList{"1."});
    EXPECT_EQ(ReadBytes(g_VXRaidAPI.EventLogPath()).count('\n'), 1);

    // Yes on an empty table: the warning.
    ASSERT_TRUE(QFile::remove(g_VXRaidAPI.EventLogPath()));
    dialogs_.answers = {QMessageBox::Yes, QMessageBox::Yes};
    page.slotClearEvent();
    page.slotClearEvent();
    EXPECT_EQ(dialogs_.last()->text, QStringLiteral("No event logs!"));

    // A log that cannot be deleted (here a folder in its place) is told.
    ASSERT_TRUE(QDir().mkpath(g_VXRaidAPI.EventLogPath() + QStringLiteral("/keep")));
    g_VXRaidAPI.newLogEntries.append(Entry(21, QStringLiteral("V")));
    page.slotRefreshGUIData();
    dialogs_.answers = {QMessageBox::Yes};
    const size_t before = dialogs_.boxes.size();
    page.slotClearEvent();
    ASSERT_EQ(dialogs_.boxes.size(), before + 2);
    EXPECT_EQ(dialogs_.last()->icon, QMessageBox::Warning);
    EXPECT_TRUE(dialogs_.last()->text.startsWith(QStringLiteral("Fail to delete the event log file!")));
    EXPECT_EQ(page.rowCount(), 0);
}

}  // namespace

namespace {

// A damaged line holds a text of 20,000 characters in one of its fields: every column stays within
// its limit (the short columns together leave the message column on the page, which is at most a
// page wide), the long text is cut with its beginning in the tooltip, and the other rows and cells
// are as usual. Type fields that are not numbers read as 0.
TEST_F(EventLogPageTest, ADamagedLineKeepsEveryColumnOnThePageAndShowsItsTextInTheTooltip)
{
    const QByteArray longText = QByteArray("Damaged ") + QByteArray(20000 - 8, 'W');
    const QByteArray good = "a;2026/01/01 00:00:01;1;21;A;;0;;0";
    struct DamageCase {
        const char* name;
        QByteArray line;
        int column;  // where the long text shows
    };
    const DamageCase cases[] = {
        {"no separator at all", longText, 1},
        {"module", longText + ";2026/01/01 00:00:02;0;21;A;;0;;0", 1},
        {"date", "m;" + longText + ";0;21;A;;0;;0", 2},
        {"type", "m;2026/01/01 00:00:02;" + longText + ";21;A;;0;;0", -1},
        {"message argument", "m;2026/01/01 00:00:02;0;21;" + longText + ";;0;;0", 4},
    };
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteBytes(g_VXRaidAPI.EventLogPath(), good + "\n" + c.line + "\r\n" + good + "\n"));
        EventLogPage page(&background_, nullptr);
        const QTableView* t = page.table();
        ASSERT_EQ(page.rowCount(), 3);
        // A column grows past its limit only where the columns are filled to 585 pixels.
        int shortColumns = 0;
        int all = 0;
        for (int col = 0; col < 5; ++col) {
            all += t->columnWidth(col);
            if (col < 4)
                shortColumns += t->columnWidth(col);
        }
        for (int col = 0; col < 5; ++col) {
            if (all != 585) {
                EXPECT_LE(t->columnWidth(col), page.columnLimit(col)) << col;
            }
            EXPECT_LE(t->columnWidth(col), 585) << col;
        }
        EXPECT_LT(shortColumns, 585) << "the message column starts on the page";
        for (int col = 0; col < 5; ++col) {
            const QString text = Cell(t, 1, col).toString();
            if (col == c.column) {
                EXPECT_GE(text.size(), 20000);
                EXPECT_EQ(Cell(t, 1, col, Qt::ToolTipRole).toString(), EventLogPage::ToolTipText(text));
            } else {
                EXPECT_LT(text.size(), 1000) << col;
                EXPECT_FALSE(Cell(t, 1, col, Qt::ToolTipRole).isValid()) << col;
            }
            EXPECT_FALSE(Cell(t, 0, col, Qt::ToolTipRole).isValid()) << col;
        }
        EXPECT_EQ(column(page, 0), (QStringList{"1.", "2.", "3."}));
        EXPECT_EQ(Cell(t, 2, 3).toString(), QStringLiteral("Warning"));
        if (c.column == -1) {
            EXPECT_EQ(Cell(t, 1, 3).toString(), QStringLiteral("Info"));
        }
        // The other rows keep the height of one line, the columns their order.
        EXPECT_EQ(t->rowHeight(0), t->rowHeight(2));
    }

    // A long text that comes with an event while the program runs is cut the same way.
    ASSERT_TRUE(WriteBytes(g_VXRaidAPI.EventLogPath(), good + "\n"));
    EventLogPage page(&background_, nullptr);
    g_VXRaidAPI.newLogEntries.append(Entry(21, QString::fromLatin1(longText)));
    page.slotRefreshGUIData();
    ASSERT_EQ(page.rowCount(), 2);
    int shortColumns = 0;
    for (int col = 0; col < 4; ++col)
        shortColumns += page.table()->columnWidth(col);
    EXPECT_LT(shortColumns, 585);
    EXPECT_EQ(Cell(page.table(), 1, 1, Qt::ToolTipRole).toString(),
              EventLogPage::ToolTipText(QString::fromLatin1(longText)));
}

TEST_F(EventLogPageTest, TypeFieldsThatAreNotNumbersReadAsInfo)
{
    ASSERT_TRUE(WriteBytes(g_VXRaidAPI.EventLogPath(), "a;d;x;21\nb;d;;21\nc;d;2;21\nd;d;1x;21\ne;d;7;21\nf;d;-1;21\n"
                                                       "g;d;0x1;21\nh;d;\xE2\x80\x8B;21\n"));
    EventLogPage page(&background_, nullptr);
    EXPECT_EQ(column(page, 3), (QStringList{"Info", "Info", "Error", "Info", "7", "-1", "Info", "Info"}));
}

// The Clear question's answer applies to the log as the question showed it: events logged while it
// is open stay in the file and in the table (numbered from 1 again), whether or not the page was
// refreshed meanwhile; a file replaced meanwhile is not deleted and the user is told.
class ClearDuringQuestion final : public PageDialogs {
public:
    explicit ClearDuringQuestion(std::function<void()> during) : during_(std::move(during)) { SetPageDialogs(this); }
    ~ClearDuringQuestion() override { SetPageDialogs(nullptr); }
    Button ask(QWidget*, QMessageBox::Icon, const QString&, const QString& text, Buttons, Button) override
    {
        asked << text;
        if (during_)
            during_();
        return QMessageBox::Yes;
    }
    void open(QWidget*, QMessageBox::Icon, const QString&, const QString& text, Buttons, Button, Done done) override
    {
        told << text;
        if (done)
            done(QMessageBox::Ok);
    }
    QString openFileName(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    QString saveFileName(QWidget*, const QString&, const QString&, const QString&) override { return {}; }

    QStringList asked;
    QStringList told;

private:
    std::function<void()> during_;
};

TEST_F(EventLogPageTest, ClearKeepsWhatIsLoggedWhileItsQuestionIsOpen)
{
    const QByteArray shown = "a;2026/01/01 00:00:01;0;21;A;;0;;0\nb;2026/01/01 00:00:02;0;21;B;;0;;0\n";
    struct ClearCase {
        const char* name;
        int logged;      // events logged during the question
        bool refreshed;  // the page refreshed during the question
    };
    const ClearCase cases[] = {
        {"nothing happens", 0, true},
        {"one event, refreshed", 1, true},
        {"two events, refreshed", 2, true},
        {"one event, not yet refreshed", 1, false},
    };
    for (const ClearCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteBytes(g_VXRaidAPI.EventLogPath(), shown));
        g_VXRaidAPI.newLogEntries.clear();
        EventLogPage page(&background_, nullptr);
        ASSERT_EQ(page.rowCount(), 2);
        QByteArray loggedLines;
        ClearDuringQuestion dialogs([&] {
            for (int i = 0; i < c.logged; ++i) {
                const EVENT_LOG_ENTRY e = Entry(21, QStringLiteral("New%1").arg(i));
                g_VXRaidAPI.WriteEventLog(e);
                loggedLines += CVXRaidAPI::EventLogLine(e).toUtf8() + '\n';
            }
            if (c.refreshed)
                page.slotRefreshGUIData();
        });
        page.slotClearEvent();
        ASSERT_EQ(dialogs.asked.size(), 1);
        EXPECT_TRUE(dialogs.told.isEmpty()) << dialogs.told.join(QLatin1Char('|')).toStdString();
        if (c.logged == 0) {
            EXPECT_FALSE(QFileInfo::exists(g_VXRaidAPI.EventLogPath()));
        } else {
            EXPECT_EQ(ReadBytes(g_VXRaidAPI.EventLogPath()), loggedLines);
        }
        page.slotRefreshGUIData();
        QStringList numbers;
        QStringList modules;
        for (int i = 0; i < c.logged; ++i) {
            numbers << QStringLiteral("%1.").arg(i + 1);
            modules << QStringLiteral("New%1").arg(i);
        }
        EXPECT_EQ(column(page, 0), numbers);
        EXPECT_EQ(column(page, 1), modules);
        EXPECT_EQ(page.clearButton()->isEnabled(), c.logged > 0);
        EXPECT_EQ(page.saveButton()->isEnabled(), c.logged > 0);
        for (int col = 0; col < 5; ++col)
            EXPECT_LE(page.table()->columnWidth(col), 585);
    }

    // The first event after an empty start makes the file during the question: it stays.
    QFile::remove(g_VXRaidAPI.EventLogPath());
    {
        EventLogPage page(&background_, nullptr);
        g_VXRaidAPI.newLogEntries.append(Entry(21, QStringLiteral("Old")));
        page.slotRefreshGUIData();
        ClearDuringQuestion dialogs([&] { g_VXRaidAPI.WriteEventLog(Entry(21, QStringLiteral("New"))); });
        page.slotClearEvent();
        EXPECT_TRUE(dialogs.told.isEmpty());
        EXPECT_EQ(ReadBytes(g_VXRaidAPI.EventLogPath()).count('\n'), 1);
        page.slotRefreshGUIData();
        EXPECT_EQ(column(page, 1), QStringList{"New"});
    }

    // The file replaced (or cut short) during the question is not the one it was about.
    ASSERT_TRUE(WriteBytes(g_VXRaidAPI.EventLogPath(), shown));
    EventLogPage page(&background_, nullptr);
    const QByteArray other = "z;2026/01/01 00:00:09;0;21;Z;;0;;0\n";
    ClearDuringQuestion dialogs([&] {
        const QString replacement = g_VXRaidAPI.EventLogPath() + QStringLiteral(".new");
        ASSERT_TRUE(WriteBytes(replacement, other));
        ASSERT_TRUE(QFile::remove(g_VXRaidAPI.EventLogPath()));
        ASSERT_TRUE(QFile::rename(replacement, g_VXRaidAPI.EventLogPath()));
    });
    page.slotClearEvent();
    EXPECT_EQ(ReadBytes(g_VXRaidAPI.EventLogPath()), other);
    ASSERT_EQ(dialogs.told.size(), 1);
    EXPECT_TRUE(dialogs.told[0].contains(QStringLiteral("was emptied, rewritten or replaced while the question was open")));
    EXPECT_EQ(page.rowCount(), 0);
}

}  // namespace

namespace {

// Lines that share fields are read once per distinct field: every row is what reading its line
// alone gives, whatever the lines before it held (same message after another module, the same
// module of an alarm and of a volume event, blanks, line ends, a byte order mark, bytes that are
// not UTF-8, lines with fewer fields).
TEST_F(EventLogPageTest, RowsThatShareFieldsAreAsTheirLinesAlone)
{
    const QList<QByteArray> lines = {
        "2;2026/01/01 00:00:01;1;26;2;;0;77;1",
        "2;2026/01/01 00:00:02;1;21;2;;0;77;1",
        "RAID 1 (A);2026/01/01 00:00:03;0;21;RAID 1 (A);;0;77;0",
        "RAID 1 (B);2026/01/01 00:00:04;0;21;RAID 1 (A);;0;77;0",
        "  RAID 1 (B);2026/01/01 00:00:05;0;21;RAID 1 (A);;0;77;0  ",
        "RAID 1 (B);2026/01/01 00:00:06;0;21;RAID 1 (A);;0;77;0\r",
        "RAID 1 (B);\xEF\xBB\xBF" "2026/01/01 00:00:07;0;21;RAID 1 (A);;0;77;0",
        "\xEF\xBB\xBFRAID 1 (B);2026/01/01 00:00:08;0;21;RAID 1 (A);;0;77;0",
        "RAID 1 (\xC3);2026/01/01 00:00:09;\xC3;21;RAID 1 (\xC3);;0;77;0",
        "RAID 1 (\xC3\xA4);2026/01/01 00:00:10; 2;21;RAID 1 (\xC3\xA4);;0;77;0",
        "m;2026/01/01 00:00:11;1;6;a;b;3;c;1",
        "m;2026/01/01 00:00:12;1",
        "   ",
        "m;2026/01/01 00:00:13",
        "m;2026/01/01 00:00:14;1;6;a;b;3;c;1",
        "\t;\t;\t;\t",
    };
    QByteArray file;
    for (const QByteArray& line : lines)
        file += line + '\n';
    ASSERT_TRUE(WriteBytes(g_VXRaidAPI.EventLogPath(), file));
    EventLogPage page(&background_, nullptr);
    int r = 0;
    for (const QByteArray& line : lines) {
        EventLogPageLine alone;
        if (!EventLogPage::ParseLine(line, &alone))
            continue;
        SCOPED_TRACE(line.toStdString());
        ASSERT_LT(r, page.rowCount());
        EXPECT_EQ(Cell(page.table(), r, 0).toString(), QStringLiteral("%1.").arg(r + 1));
        EXPECT_EQ(Cell(page.table(), r, 1).toString(), EventLogPage::ModuleText(alone.entry.code, alone.module));
        EXPECT_EQ(Cell(page.table(), r, 2).toString(), alone.dateTime);
        EXPECT_EQ(Cell(page.table(), r, 3).toString(), EventLogPage::TypeText(alone.typeText));
        EXPECT_EQ(Cell(page.table(), r, 4).toString(), EventLogPage::MessageText(alone.entry));
        ++r;
    }
    EXPECT_EQ(page.rowCount(), r);
    EXPECT_EQ(r, static_cast<int>(lines.size()) - 1);
}

}  // namespace

namespace {

// The Clear question's answer holds for the bytes the log held when it was asked: a log emptied in
// place (a rotation that copies and truncates, ": > VXRaidEvent.log"), rewritten in place, or
// removed while the question is open, and then written again by new events, is left as it is with
// the word of what happened; the next start shows just its lines (no row of a line cut in two).
TEST_F(EventLogPageTest, ClearLeavesALogEmptiedOrRemovedDuringItsQuestion)
{
    const QByteArray shown = "a;2026/01/01 00:00:01;0;21;A;;0;;0\nb;2026/01/01 00:00:02;0;21;B;;0;;0\n";
    QByteArray rewritten = shown;
    rewritten.replace('a', 'y').replace('b', 'z');
    const QString path = g_VXRaidAPI.EventLogPath();
    enum class During { Emptied, Rewritten, Removed };
    struct ClearCase {
        const char* name;
        During during;
        int logged;       // events logged during the question, after the change
        const char* told;  // a part of the word, or none
    };
    const ClearCase cases[] = {
        {"emptied, more bytes than it held logged", During::Emptied, 3, "emptied, rewritten or replaced while the question"},
        {"emptied, fewer bytes than it held logged", During::Emptied, 1, "emptied, rewritten or replaced while the question"},
        {"rewritten in place to its size", During::Rewritten, 0, "emptied, rewritten or replaced while the question"},
        {"removed, made again by new events", During::Removed, 2, "emptied, rewritten or replaced while the question"},
        {"removed, nothing logged", During::Removed, 0, nullptr},
    };
    for (const ClearCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteBytes(path, shown));
        g_VXRaidAPI.newLogEntries.clear();
        EventLogPage page(&background_, nullptr);
        ASSERT_EQ(page.rowCount(), 2);
        QByteArray expected;
        QStringList modules;
        ClearDuringQuestion dialogs([&] {
            switch (c.during) {
            case During::Emptied:
                ASSERT_TRUE(QFile::resize(path, 0));
                break;
            case During::Rewritten: {
                QFile f(path);
                ASSERT_TRUE(f.open(QIODevice::ReadWrite));
                ASSERT_EQ(f.write(rewritten), rewritten.size());
                expected = rewritten;
                modules = QStringList{"y", "z"};
                break;
            }
            case During::Removed:
                ASSERT_TRUE(QFile::remove(path));
                break;
            }
            for (int i = 0; i < c.logged; ++i) {
                const EVENT_LOG_ENTRY e = Entry(21, QStringLiteral("New%1").arg(i));
                g_VXRaidAPI.WriteEventLog(e);
                expected += CVXRaidAPI::EventLogLine(e).toUtf8() + '\n';
                modules << e.module;
            }
            page.slotRefreshGUIData();
        });
        page.slotClearEvent();
        if (c.told == nullptr) {
            EXPECT_TRUE(dialogs.told.isEmpty()) << dialogs.told.join(QLatin1Char('|')).toStdString();
        } else {
            ASSERT_EQ(dialogs.told.size(), 1);
            EXPECT_TRUE(dialogs.told[0].contains(QLatin1String(c.told))) << dialogs.told[0].toStdString();
            EXPECT_FALSE(dialogs.told[0].contains(QStringLiteral("shown again"))) << dialogs.told[0].toStdString();
        }
        EXPECT_EQ(QFileInfo::exists(path), !expected.isEmpty() || c.during == During::Emptied);
        EXPECT_EQ(ReadBytes(path), expected);
        // The rows logged during the question stay; the next start shows the file's lines.
        EXPECT_EQ(page.rowCount(), c.logged);
        EventLogPage next(&background_, nullptr);
        EXPECT_EQ(column(next, 1), modules);
    }
}

// A FIFO in the log's place holds nothing up: the page is built without reading it (a blocking
// open would hang this test), export fails, and Clear leaves it and says what it is.
TEST_F(EventLogPageTest, AFifoInTheLogsPlaceIsNeitherReadNorDeleted)
{
    const QString path = g_VXRaidAPI.EventLogPath();
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    EventLogPage page(&background_, nullptr);
    EXPECT_EQ(page.rowCount(), 0);
    g_VXRaidAPI.WriteEventLog(Entry(21, QStringLiteral("V")));
    page.slotRefreshGUIData();
    ASSERT_EQ(page.rowCount(), 1);

    dialogs_.saveFiles << dir_.filePath(QStringLiteral("export.log"));
    page.slotSaveToFile();
    EXPECT_EQ(dialogs_.last()->text, QStringLiteral("Fail to save the event logs!"));
    EXPECT_FALSE(QFileInfo::exists(dir_.filePath(QStringLiteral("export.log"))));

    dialogs_.answers = {QMessageBox::Yes};
    page.slotClearEvent();
    EXPECT_EQ(page.rowCount(), 0);
    EXPECT_EQ(dialogs_.last()->text,
              QStringLiteral("Fail to delete the event log file! %1 is a pipe (FIFO), not a regular file, and is not used.")
                  .arg(path));
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// The tooltip of a cut cell holds a bounded part of its text: a tooltip lays its whole text out at
// each hover. Texts within the bounds are unchanged; long lines are broken.
TEST(EventLogToolTip, HoldsABoundedPartOfTheText)
{
    const QString ellipsis(QChar(0x2026));
    const QString megabyte = QStringLiteral("Damaged ") + QString(1024 * 1024, QLatin1Char('W'));
    const QString line = QString(EventLogPage::kToolTipLineChars, QLatin1Char('x'));
    QString manyLines;
    for (int i = 0; i < 1000; ++i)
        manyLines += QStringLiteral("line %1\n").arg(i);
    const QString pair = QString::fromUtf8("\xF0\x9F\x98\x80");  // one character of two UTF-16 units
    QString pairs;
    for (int i = 0; i < EventLogPage::kToolTipChars; ++i)
        pairs += pair;
    struct ToolTipCase {
        const char* name;
        QString text;
        QString expected;  // empty: only the bounds are checked
    };
    const ToolTipCase cases[] = {
        {"short", QStringLiteral("DISK (a, b)"), QStringLiteral("DISK (a, b)")},
        {"line breaks kept", QString::fromUtf8("a\nb\xE2\x80\xA8" "c"), QStringLiteral("a\nb\nc")},
        {"one line of the longest", line, line},
        {"a line one longer is broken", line + QLatin1Char('y'), line + QStringLiteral("\ny")},
        {"a megabyte on one line", megabyte, {}},
        {"a thousand lines", manyLines, {}},
        {"characters of two units", pairs, {}},
    };
    for (const ToolTipCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString tip = EventLogPage::ToolTipText(c.text);
        if (!c.expected.isEmpty()) {
            EXPECT_EQ(tip, c.expected);
            continue;
        }
        EXPECT_TRUE(tip.endsWith(ellipsis));
        EXPECT_LE(tip.size(), EventLogPage::kToolTipChars + EventLogPage::kToolTipLines + 1);
        const QStringList lines = tip.split(QLatin1Char('\n'));
        EXPECT_LE(lines.size(), EventLogPage::kToolTipLines);
        for (const QString& l : lines)
            EXPECT_LE(l.size(), EventLogPage::kToolTipLineChars + 1);
        // The beginning of the text, as it stands.
        QString joined = tip.chopped(1);
        joined.remove(QLatin1Char('\n'));
        QString plain = c.text;
        plain.remove(QLatin1Char('\n'));
        EXPECT_TRUE(plain.startsWith(joined));
        EXPECT_FALSE(joined.back().isHighSurrogate());
    }
}

// The module column holds every module text the program writes, at the longest its records allow
// (model and serial, name and tag of the widest character), loaded from the file or logged while
// the program runs; only a longer text is cut. A text of several lines gets a row that fits it.
TEST_F(EventLogPageTest, TheModuleColumnHoldsEveryTextTheProgramWrites)
{
    EventLogPage probe(&background_, nullptr);
    const QFontMetricsF fm(probe.table()->font());
    QChar widest = QLatin1Char('W');
    for (int code = 0x20; code <= 0xFF; ++code)
        if (QChar(code).isPrint() && fm.horizontalAdvance(QChar(code)) > fm.horizontalAdvance(widest))
            widest = QChar(code);
    const auto chars = [&](size_t recordBytes) { return QString(static_cast<qsizetype>(recordBytes) - 1, widest); };
    const DISK_INFO* disk = nullptr;
    const RAID_PORT* volume = nullptr;
    const QString longestDisk =
        QStringLiteral("DISK (%1, %2)").arg(chars(sizeof disk->model), chars(sizeof disk->serial));
    const QString longestVolume = QStringLiteral("%1 (%2)").arg(chars(sizeof volume->name), chars(sizeof volume->tag));
    struct ModuleCase {
        const char* name;
        QString module;
        bool cut;
    };
    const ModuleCase cases[] = {
        {"ordinary disk", QStringLiteral("DISK (WDC WD40EFRX-68N32N0, WD-WCC7K4KLT1XH)"), false},
        {"ordinary disk, long model", QStringLiteral("DISK (HGST HUH721212ALE604, 8HJ2KLMN)"), false},
        {"longest disk", longestDisk, false},
        {"longest volume", longestVolume, false},
        {"longer than any disk", longestDisk + widest, true},
    };
    for (const ModuleCase& c : cases) {
        for (const bool loaded : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (loaded ? ", loaded" : ", logged"));
            const EVENT_LOG_ENTRY e = Entry(21, c.module);
            ASSERT_TRUE(WriteBytes(g_VXRaidAPI.EventLogPath(), loaded ? CVXRaidAPI::EventLogLine(e).toUtf8() : ""));
            EventLogPage page(&background_, nullptr);
            if (!loaded) {
                g_VXRaidAPI.newLogEntries.append(e);
                page.slotRefreshGUIData();
            }
            const QTableView* t = page.table();
            ASSERT_EQ(page.rowCount(), 1);
            EXPECT_EQ(Cell(t, 0, 1).toString(), c.module);
            EXPECT_EQ(Cell(t, 0, 1, Qt::ToolTipRole).isValid(), c.cut);
            if (c.cut) {
                EXPECT_LT(t->columnWidth(1), page.columnLimit(1));
            } else {
                EXPECT_GE(t->columnWidth(1), ViewMeasure::Column(t, 1)) << "shown whole";
                // Nor is the message of such an event cut.
                EXPECT_FALSE(Cell(t, 0, 4, Qt::ToolTipRole).isValid());
            }
        }
    }

    // Line breaks: a line feed of an event, a line separator of a log line; more lines than any
    // text the program writes are cut.
    QString manyLines = QStringLiteral("m");
    for (int i = 0; i < probe.rowLineLimit(); ++i)
        manyLines += QStringLiteral("\nm");
    ASSERT_TRUE(WriteBytes(g_VXRaidAPI.EventLogPath(), "a\xE2\x80\xA8" "b\xE2\x80\xA8" "c;2026/01/01 00:00:01;0;21;A;;0;;0\n"));
    EventLogPage page(&background_, nullptr);
    for (const QString& module : {QStringLiteral("RAID 1\n(A)"), manyLines}) {
        EVENT_LOG_ENTRY e = Entry(21, module);
        e.arg1 = QStringLiteral("A");
        g_VXRaidAPI.newLogEntries.append(e);
    }
    page.slotRefreshGUIData();
    const QTableView* t = page.table();
    ASSERT_EQ(page.rowCount(), 3);
    for (int r = 0; r < 2; ++r) {
        EXPECT_GE(t->rowHeight(r), ViewMeasure::Row(t, r)) << r;
        EXPECT_FALSE(Cell(t, r, 1, Qt::ToolTipRole).isValid()) << r;
    }
    EXPECT_GT(t->rowHeight(0), t->rowHeight(1));
    EXPECT_LT(t->rowHeight(2), ViewMeasure::Row(t, 2));
    EXPECT_EQ(Cell(t, 2, 1, Qt::ToolTipRole).toString(), EventLogPage::ToolTipText(manyLines));
}

}  // namespace

// The page opens with the message in view: after the number, the date and the type, whole, and
// before the issuing module, however long the volume's or disk's name there is; no sideways
// scrolling is needed to find it.
TEST_F(EventLogPageTest, TheMessageColumnIsInViewAtFirst)
{
    EVENT_LOG_ENTRY unplugged = Entry(9, QStringLiteral("Volume 1 (KRC20261201093015A01)"));
    unplugged.arg2 = QStringLiteral("Corvane CV2000-7K2 (CV2K7A000004)");
    unplugged.arg3 = QStringLiteral("12648430");
    unplugged.diskIndex = 3;
    EVENT_LOG_ENTRY disk = Entry(17, QStringLiteral("DISK (Corvane CV2000-7K2 with a long model, CV2K7A000005)"));
    disk.arg2 = QStringLiteral("Corvane CV2000-7K2 with a long model (CV2K7A000005)");
    disk.arg3 = QStringLiteral("12648430");
    disk.diskIndex = 4;
    g_VXRaidAPI.WriteEventLog(unplugged);
    g_VXRaidAPI.newLogEntries.clear();  // read from the file
    EventLogPage page(&background_, nullptr);
    page.resize(609, 391);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    g_VXRaidAPI.newLogEntries.append(disk);
    page.slotRefreshGUIData();
    ASSERT_EQ(page.rowCount(), 2);

    QTableView* t = page.table();
    const QHeaderView* header = t->horizontalHeader();
    const int view = t->viewport()->width();
    EXPECT_EQ(t->horizontalScrollBar()->value(), 0);
    EXPECT_EQ(header->visualIndex(4), 3) << "the message follows the type";
    EXPECT_EQ(header->visualIndex(1), 4) << "the issuing module comes last";
    for (int c : {0, 2, 3}) {
        EXPECT_GE(header->sectionViewportPosition(c), 0) << c;
        EXPECT_LE(header->sectionViewportPosition(c) + header->sectionSize(c), view) << c;
    }
    // The message's column starts in the left half of the view and shows most of its width.
    const int message = header->sectionViewportPosition(4);
    EXPECT_GE(message, 0);
    EXPECT_LT(message, view / 2);
    EXPECT_GE(view - message, std::min(header->sectionSize(4), view) * 2 / 3);
    // The title of the column is in view too: at its start, over its left-aligned texts.
    EXPECT_LT(message + header->sectionSizeHint(4), view);
    EXPECT_EQ(t->model()->headerData(4, Qt::Horizontal, Qt::TextAlignmentRole).toInt(),
              static_cast<int>(Qt::AlignLeft | Qt::AlignVCenter));
    // The cells are still read by their columns: the module's text is where it was.
    EXPECT_EQ(Cell(t, 0, 1).toString(), unplugged.module);
    EXPECT_TRUE(Cell(t, 0, 4).toString().contains(QStringLiteral("A member disk is unplugged.")));
}
