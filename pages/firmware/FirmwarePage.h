// The firmware page: the controller's firmware texts and the flashing of a new image. This form
// shows the page frame and its title; the table and the flashing join it with their own work.
#pragma once

#include <QByteArray>
#include <QPixmap>
#include <QWidget>

class QLabel;

class FirmwarePage : public QWidget {
    Q_OBJECT
public:
    FirmwarePage(QPixmap* background, unsigned char controllerIndex, QWidget* parent);
    ~FirmwarePage() override;

    [[nodiscard]] unsigned char controllerIndex() const { return m_controller; }
    [[nodiscard]] QLabel* titleLabel() const { return m_title; }

signals:
    // true when a firmware update starts, false when it has ended, whatever the result.
    void FirmwareUpdateSignal(bool);

public slots:
    void slotRefreshGUIData();
    void slotUpdateSelectedInfo(QByteArray currentItem);

private:
    QPixmap* m_background;
    QLabel* m_title = nullptr;
    unsigned char m_controller;
};
