// The RAID settings page: a volume's stand-by timer (minutes on the page, units of 10 s on the
// controller) and its rebuild priority (1 to 5), changed on the worker UpdateRaidMiscThread. It
// shows the volume from its own copy of the model's four controller blocks. A complete page that
// the main window does not build; its input slots are those of the shown pages.
#pragma once

#include <QByteArray>
#include <QPixmap>
#include <QWidget>

#include <memory>

#include "UpdateRaidMiscThread.h"
#include "VXRaidBlock.h"

class QLabel;
class QPushButton;
class QSlider;
class QSpinBox;

class RaidMiscSettingPage : public QWidget {
    Q_OBJECT
public:
    static constexpr unsigned char kNoVolume = 127;
    static constexpr int kMaxStandbyMinutes = 10922;

    RaidMiscSettingPage(QPixmap* background, unsigned char controllerIndex, unsigned char volumeIndex,
                        QWidget* parent);
    // Builds no widgets: no background, controller 0, volume 0.
    explicit RaidMiscSettingPage(QWidget* parent);
    // Waits for a running worker.
    ~RaidMiscSettingPage() override;

    // The conversions between the controller's stand-by units (10 s) and the page's minutes, and
    // the level the slider shows for a stored priority byte.
    static int StandbyMinutes(unsigned short units) { return units / 6; }
    static unsigned short StandbyUnits(int minutes) { return static_cast<unsigned short>(minutes * 6); }
    static int ShownLevel(unsigned char stored) { return stored == 0 ? 1 : stored; }
    // The finish message for the requested and the accepted bits.
    static QString FinishText(unsigned char requested, unsigned char accepted);

    // For tests and tools.
    [[nodiscard]] unsigned char controllerIndex() const { return m_controller; }
    [[nodiscard]] unsigned char volumeIndex() const { return m_volume; }
    [[nodiscard]] QLabel* captionLabel() const { return m_caption; }
    [[nodiscard]] QSpinBox* standbySpinBox() const { return m_spin; }
    [[nodiscard]] QSlider* prioritySlider() const { return m_slider; }
    [[nodiscard]] QPushButton* applyButton() const { return m_apply; }
    [[nodiscard]] QPushButton* cancelButton() const { return m_cancel; }
    [[nodiscard]] const CONTROLLER_BLOCK& cachedBlock(int controller) const { return m_blocks[controller]; }
    [[nodiscard]] UpdateRaidMiscThread& worker() { return m_worker; }
    // Whether the stored controller and volume name a volume the page shows.
    [[nodiscard]] bool showsVolume() const;

public slots:
    void slotRefreshGUIData();
    void slotUpdateSelectedInfo(QByteArray currentItem);
    void slotApplyRaidSetting();
    void slotCancelRaidSetting();
    // The worker's one finished signal: a refusal, else what the controller took.
    void slotWorkerFinished(const RequestOutcome& outcome);
    // Tells what the controller took of `nUpdateFlag`, with the board the settings went to
    // (`board`, by the number it has now).
    void slotUpdateFinish(unsigned char nUpdateFlag, unsigned char nResult, const QString& board);
    // The worker sent nothing: the controller or the volume changed since the page showed it.
    void slotRequestRefused();

private:
    void showSelectedRaid();
    void CopyBlocks();
    RAID_PORT& CachedVolume(unsigned char controller, unsigned char volume);

    QPixmap* m_background = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_caption = nullptr;
    QLabel* m_standbyPrompt = nullptr;
    QLabel* m_priorityPrompt = nullptr;
    QLabel* m_lowLabel = nullptr;
    QLabel* m_highLabel = nullptr;
    QSlider* m_slider = nullptr;
    QSpinBox* m_spin = nullptr;
    QPushButton* m_apply = nullptr;
    QPushButton* m_cancel = nullptr;
    unsigned char m_controller = 0;
    unsigned char m_volume = 0;
    std::unique_ptr<CONTROLLER_BLOCK[]> m_blocks;
    int m_blockCount = 0;  // the boards m_blocks lists
    UpdateRaidMiscThread m_worker;
    // The volume the running worker updates (the selection may move meanwhile).
    unsigned char m_runController = 0;
    unsigned char m_runVolume = 0;
    bool m_running = false;
};
