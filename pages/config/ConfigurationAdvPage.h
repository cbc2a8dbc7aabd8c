// The advanced RAID configuration page: one volume on chosen disks with a chosen size and password, or delete chosen volumes. This form shows the page frame and its title; the lists and the request join it with
// their own work.
#pragma once

#include <QByteArray>
#include <QPixmap>
#include <QWidget>

#include "transport/krc5x_records.h"

class QLabel;

class ConfigurationAdvPage : public QWidget {
    Q_OBJECT
public:
    ConfigurationAdvPage(QPixmap* background, unsigned char nController, QWidget* parent);
    ~ConfigurationAdvPage() override;

    [[nodiscard]] unsigned char controllerIndex() const { return m_controller; }
    [[nodiscard]] QLabel* titleLabel() const { return m_title; }

signals:
    // Emitted right before the configuration worker starts: (request, -1, nullptr) for a create,
    // (nullptr, volumes to delete, description) for a delete. The records are valid during the call.
    void showProgressMessage(RAID_VOLUME* createVolume, int nDeleteRaid, RAID_DELETEINFO* deleteRaidInfo);

public slots:
    void slotRefreshGUIData();
    void slotUpdateSelectedInfo(QByteArray currentItem);

private:
    QPixmap* m_background;
    QLabel* m_title = nullptr;
    unsigned char m_controller;
};
