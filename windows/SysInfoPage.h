// The hardware monitor page: the temperature, fan speed and monitored supply voltages of one
// controller, each marked Normal or Abnormal, as a page on the sub-page background (the same rows
// as the hardware monitor window, read from the model's table at each fill). A complete component
// that the main window does not build.
#pragma once

#include <QByteArray>
#include <QPixmap>
#include <QWidget>

class QLabel;
class QTableWidget;

class SysInfoPage : public QWidget {
    Q_OBJECT
public:
    // background: the page picture, kept alive by the caller for the page's life; its width
    // places the widgets. Builds the page and fills it.
    SysInfoPage(QPixmap* background, uchar controllerIndex, QWidget* parent);
    // Builds no widgets; nothing uses it, and the slots are not for a page made this way.
    explicit SysInfoPage(QWidget* parent);
    ~SysInfoPage() override;

    [[nodiscard]] QLabel* titleLabel() const { return m_title; }
    [[nodiscard]] QLabel* captionLabel() const { return m_caption; }
    [[nodiscard]] QTableWidget* table() const { return m_table; }
    [[nodiscard]] uchar controllerIndex() const { return m_controller; }

public slots:
    // Refills caption and table from the model.
    void slotRefreshGUIData();
    // currentItem is a six-byte selection key; only its controller byte (1) is read. Another
    // controller (0 to 3) is stored and shown; a shorter key or a controller above 3 is ignored.
    void slotUpdateSelectedInfo(QByteArray currentItem);

private:
    void fillHardwareMonitor();

    QPixmap* m_background = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_caption = nullptr;
    QTableWidget* m_table = nullptr;
    uchar m_controller = 0;
};
