// The event log page: the table of logged events, their export and clearing. This form shows the
// page frame and its title; the table joins it with its own work.
#pragma once

#include <QPixmap>
#include <QWidget>

class QLabel;

class EventLogPage : public QWidget {
    Q_OBJECT
public:
    EventLogPage(QPixmap* background, QWidget* parent);
    ~EventLogPage() override;

    [[nodiscard]] QLabel* titleLabel() const { return m_title; }

public slots:
    // Takes the model's new events (CVXRaidAPI::newEvents) and clears that list.
    void slotRefreshGUIData();

private:
    QPixmap* m_background;
    QLabel* m_title = nullptr;
};
