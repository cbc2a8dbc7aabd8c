// The basic RAID configuration page: one RAID level over all disks of a controller, or delete all volumes. This form shows the page frame and its title; the lists and the request join it with
// their own work.
#pragma once

#include <QByteArray>
#include <QPixmap>
#include <QWidget>

#include "transport/krc5x_records.h"

class QLabel;

class ConfigurationPage : public QWidget {
    Q_OBJECT
public:
    ConfigurationPage(QPixmap* background, unsigned char nController, QWidget* parent);
    ~ConfigurationPage() override;

    [[nodiscard]] unsigned char controllerIndex() const { return m_controller; }
    [[nodiscard]] QLabel* titleLabel() const { return m_title; }

signals:
    // Emitted right before the configuration worker starts: (request, -1, nullptr) for a create,
    // (nullptr, volumes to delete, description) for a delete. The records are valid during the call.
    void showProgressMessage(RAID_VOLUME* createVolume, int nDeleteRaid, RAID_DELETEINFO* deleteRaidInfo);
    // The request announced last never reached the controller (the worker's configure call failed).
    void configurationNotSent();

public slots:
    void slotRefreshGUIData();
    void slotUpdateSelectedInfo(QByteArray currentItem);

private:
    QPixmap* m_background;
    QLabel* m_title = nullptr;
    unsigned char m_controller;
};
