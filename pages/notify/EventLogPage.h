// The event log page: the table of logged events (the lines of the event log file, then every
// event logged since), their export to a file of the user's choice and the clearing of the log.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include "VXRaidTypes.h"

class QLabel;
class QPushButton;
class QTableWidget;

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
    [[nodiscard]] QTableWidget* table() const { return m_table; }
    [[nodiscard]] QPushButton* saveButton() const { return m_saveButton; }
    [[nodiscard]] QPushButton* clearButton() const { return m_clearButton; }

public slots:
    // Appends the model's new events (CVXRaidAPI::newLogEntries) and empties that list.
    void slotRefreshGUIData();
    void slotClearEvent();
    void slotSaveToFile();

private:
    struct Row {
        QString cells[5];
    };
    void loadEventLog();
    void appendNewEvents();
    void appendRows(const QList<Row>& rows);
    // Fits the columns to the contents of every row (the rows from `firstNewRow` on are measured
    // now, earlier ones were measured when they came) and fills the table to 585 pixels; sizes
    // the new rows to their contents.
    void fitColumns(int firstNewRow);
    void setButtonsEnabled(bool enabled);
    int rowHeightForLines(int lines);

    QPixmap* m_background = nullptr;
    QLabel* m_title = nullptr;
    QTableWidget* m_table = nullptr;
    QPushButton* m_saveButton = nullptr;
    QPushButton* m_clearButton = nullptr;

    // Widest cell of each column so far, as the view's resize-to-contents measures it.
    int m_cellWidth[5] = {};
    int m_cellMargin = -1;
    QHash<QString, int> m_widthCache;  // text width by text (digits as '0' when they are of one width)
    bool m_uniformDigits = false;
    QList<int> m_lineHeights;  // row height by number of text lines, measured once each
};
