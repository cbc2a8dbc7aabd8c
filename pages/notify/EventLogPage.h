// The event log page: the table of logged events (the lines of the event log file, then every
// event logged since), their export to a file of the user's choice and the clearing of the log.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <cstdint>

#include "VXRaidTypes.h"

class EventLogModel;
class QLabel;
class QPushButton;
class QTableView;

// One line of the event log file as the page reads it.
struct EventLogPageLine {
    QString module;     // field 0, as stored
    QString dateTime;   // field 1, as stored
    QString typeText;   // field 2, as stored
    EVENT_LOG_ENTRY entry;  // code, the three arguments ("NULL" when absent) and the two values
};

class EventLogPage : public QWidget {
    Q_OBJECT
public:
    EventLogPage(QPixmap* background, QWidget* parent);
    // The bare widget: no background, no child widgets.
    explicit EventLogPage(QWidget* parent);
    ~EventLogPage() override;

    // Reads one line of the event log file (UTF-8, line end included or not). False for a line
    // that is blank once trimmed; every other line gives a row. Fields past the end of the line
    // read as empty, absent arguments as "NULL", numbers that are not decimal as 0 (values keep
    // their low 8 bits); an empty third-argument field still leaves the third value readable.
    static bool ParseLine(const QByteArray& line, EventLogPageLine* out);
    // The texts of the columns "Issued Module", "Type" and "Message" for a line or an entry.
    static QString ModuleText(int code, const QString& module);
    static QString TypeText(const QString& typeField);
    static QString TypeText(int type);
    static QString MessageText(const EVENT_LOG_ENTRY& entry);

    [[nodiscard]] QLabel* titleLabel() const { return m_title; }
    // The event table; its model holds the rows (texts, alignment, tooltips of cut cells).
    [[nodiscard]] QTableView* table() const { return m_table; }
    [[nodiscard]] int rowCount() const;
    [[nodiscard]] QPushButton* saveButton() const { return m_saveButton; }
    [[nodiscard]] QPushButton* clearButton() const { return m_clearButton; }

public slots:
    // Appends the model's new events (CVXRaidAPI::newLogEntries) and empties that list.
    void slotRefreshGUIData();
    void slotClearEvent();
    void slotSaveToFile();

public:
    // The widest a column may grow whatever its texts (pixels), and the most text lines a row
    // takes: every text the program writes fits, at the longest its records allow (a module or a
    // message naming a disk by a model of 40 and a serial of 20 characters, or a volume by a name
    // of 40 and a tag of 20, all of the widest character; dates, numbers, the type names, the
    // messages of every event), measured in the table's font with the page's translation. Only
    // a longer text (a damaged or hand-edited log line) is cut; its tooltip holds its beginning.
    // A cut text widens its column only so far that the message column starts on the page.
    [[nodiscard]] int columnLimit(int column) const;
    [[nodiscard]] int rowLineLimit() const { return m_rowLineLimit; }
    // The most characters and lines of a cut cell's text that its tooltip holds (a tooltip lays
    // out its whole text at each hover); lines longer than kToolTipLineChars are broken.
    static constexpr int kToolTipChars = 4000;
    static constexpr int kToolTipLines = 40;
    static constexpr int kToolTipLineChars = 120;
    // The tooltip of a cut cell that holds `text`: at most the bounds above, "…" at its end when
    // the text goes on.
    static QString ToolTipText(const QString& text);

private:
    // A text as the columns measure it: its widest line (text width only) and its lines.
    struct TextMeasure {
        int width = 0;
        int lines = 1;
    };
    struct NewRows;
    void loadEventLog();
    void appendNewEvents();
    // Adds the rows to the table, fits the columns to them and sizes them to their contents.
    void appendRows(NewRows& rows);
    // Notes a row's cells in the column widths; returns the cells cut at their column's limit (a
    // bit per column) and gives the row's number of lines (may be null).
    uint8_t noteCells(const TextMeasure (&cells)[5], int* lines);
    // Notes one new row's cells in the column widths and the row's cut cells and lines.
    void measureRow(NewRows& rows, const TextMeasure (&cells)[5]);
    // Widens the number column for the numbers of `rows` (the table model's rows; defined and
    // used in the page's source alone).
    template <typename Rows>
    void fitNumberColumn(const Rows& rows);
    // Fits the columns to the widest cells so far and fills the table to 585 pixels; sizes the
    // rows from `firstNewRow` on to their numbers of lines.
    void fitColumns(int firstNewRow, const QList<uint8_t>& lines);
    TextMeasure measure(const QString& text);
    // Works out the column limits and the row line limit from the texts the program writes.
    void deriveLimits();
    // The size the view's style gives a cell of the table's font that shows `text`.
    [[nodiscard]] QSize cellSizeHint(const QString& text, Qt::Alignment alignment) const;
    int cellMargin();
    void setButtonsEnabled(bool enabled);
    int rowHeightForLines(int lines);

    QPixmap* m_background = nullptr;
    QLabel* m_title = nullptr;
    QTableView* m_table = nullptr;
    EventLogModel* m_model = nullptr;
    QPushButton* m_saveButton = nullptr;
    QPushButton* m_clearButton = nullptr;

    // Widest cell of each column so far (within its limit), as the view's resize-to-contents
    // measures it.
    int m_cellWidth[5] = {};
    int m_cellMargin = -1;
    int m_columnLimits[5] = {};
    int m_cutWidths[5] = {};  // the width a cut cell takes in its column
    int m_rowLineLimit = 1;
    QHash<QString, int> m_widthCache;  // text width by text (digits as '0' when they are of one width)
    bool m_uniformDigits = false;
    QList<int> m_lineHeights;  // row height by number of text lines, measured once each
};
