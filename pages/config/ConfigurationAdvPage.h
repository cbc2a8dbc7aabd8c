// The advanced RAID configuration page: creates one volume on the disks the user ticks, with a
// size chosen on a slider or spin box and an optional password, or deletes the volumes the user
// ticks, on the controller selected in the information page's tree. The page draws from its own
// copy of the controller snapshot; the request goes to its configuration worker, and the main
// window follows it with the progress dialog.
#pragma once

#include <QByteArray>
#include <QPixmap>
#include <QWidget>

#include <vector>

#include "AdvSelection.h"
#include "ConfigPageParts.h"
#include "ConfigureRaidThread.h"
#include "SizeSpinBox.h"
#include "VXRaidBlock.h"
#include "transport/krc5x_records.h"

class RequestBasis;

class DiskChart;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QTableWidget;
class QVBoxLayout;

namespace advmap {
struct Line;
}

class ConfigurationAdvPage : public QWidget {
    Q_OBJECT
public:
    ConfigurationAdvPage(QPixmap* background, unsigned char nController, QWidget* parent);
    // Builds no widget; nothing in the program uses it.
    explicit ConfigurationAdvPage(QWidget* parent);
    // Waits for a configuration still being sent (the worker stops by itself).
    ~ConfigurationAdvPage() override;

    [[nodiscard]] unsigned char controllerIndex() const { return currentController; }
    [[nodiscard]] QLabel* titleLabel() const { return m_titleLabel; }

    // The page's controls and state, for the shell and the tests.
    [[nodiscard]] QRadioButton* createRadio() const { return createRaidRadio; }
    [[nodiscard]] QRadioButton* deleteRadio() const { return deleteRaidRadio; }
    [[nodiscard]] QRadioButton* levelRadio(int level) const;
    [[nodiscard]] QCheckBox* deleteCheckBox(int slot) const;
    [[nodiscard]] QCheckBox* diskCheckBox(int port) const;
    [[nodiscard]] DiskChart* diskChart(int id) const;
    // The page's copy of a controller.
    [[nodiscard]] const CONTROLLER_BLOCK& shownBlock(unsigned char controller) const { return block(controller); }
    [[nodiscard]] QTableWidget* table() const { return raidTable; }
    [[nodiscard]] QSlider* slider() const { return sizeSlider; }
    [[nodiscard]] SizeSpinBox* spinBox() const { return sizeSpinBox; }
    [[nodiscard]] QGroupBox* passwordBox() const { return passwordGroupBox; }
    [[nodiscard]] QLineEdit* passwordField() const { return passwordEdit; }
    [[nodiscard]] QPushButton* apply() const { return applyButton; }
    [[nodiscard]] QPushButton* cancel() const { return cancelButton; }
    [[nodiscard]] QLabel* noRaid() const { return noRaidLabel; }
    // The line under the disk map that says why no RAID level can be chosen.
    [[nodiscard]] QLabel* levelNote() const { return levelNoteLabel; }
    // Why a level is greyed for lack of disks (empty when it is not): the greyed radio's tooltip.
    [[nodiscard]] static QString LevelNeedText(int level, int disksWithRoom);
    [[nodiscard]] static QString NoLevelText(int disksWithRoom);
    [[nodiscard]] QLabel* controllerText() const { return controllerLabel; }
    [[nodiscard]] const RAID_VOLUME& newVolume() const { return selection.volume(); }
    [[nodiscard]] int sizedChartId() const { return sliderChartId; }
    [[nodiscard]] int tickedVolumeCount() const { return nTickedVolumes; }
    [[nodiscard]] ConfigureRaidThread& worker() { return configureThread; }

signals:
    // Emitted right before the configuration worker starts: (request, -1, nullptr) for a create,
    // (nullptr, volumes to delete, description) for a delete. The records are valid during the call.
    // `controller`: the place the request's board is listed at now (checked after the question).
    void showProgressMessage(RAID_VOLUME* createVolume, int nDeleteRaid, RAID_DELETEINFO* deleteRaidInfo,
                             int controller);
    // The request announced last never reached the controller (the worker's configure call failed).
    void configurationNotSent();
    // The request announced last was withdrawn unsent: once its worker held the device, the
    // controllers no longer held what it was made of. The page has told the user.
    void configurationWithdrawn();

public slots:
    void slotSelectConfigureRaidOption(bool bChecked);
    void slotSelectRaidType(bool bChecked);
    void slotSelectDisk(bool bChecked);
    void slotDeleteRaidSelectionChanged(bool bChecked);
    void slotConfigureRaid();
    void slotCancel();
    void slotRefreshGUIData();
    void slotUpdateSelectedInfo(QByteArray currentItem);
    void slotUpdateFinish(bool bSuccess, int nConfigureType);
    // A request has ended without a verdict (the progress dialog gave up on it, or it was not
    // sent): the configuring flag is down; the page takes the model's snapshot and offers its
    // choices again.
    void slotRequestEnded();
    // The worker sent nothing: the controllers changed before it held the device.
    void slotRequestRefused(int nConfigureType);
    void slotUpdateRaidInfo();
    void slotUpdateSlider(double dValue);
    void slotUpdateSpinBox(int nValue);
    void slotShowSlider(int nDiskChartID);
    void slotPasswordGroupBoxTriggered(bool bChecked);
    void slotPasswordChanged(const QString& szPassword);

private:
    // The model's controller blocks and count; zeros without a controller present unless
    // evenWithoutController.
    void takeSnapshot(bool evenWithoutController);
    void createLevelRadios(QVBoxLayout* layout);
    void createDeleteCheckBoxes(QVBoxLayout* layout);
    void createDiskRows();
    void updateLevelAvailability(unsigned char nController, int levelToKeep);
    void fillDeleteCheckBoxes(unsigned char nController);
    [[nodiscard]] int selectedRaidLevel() const;
    void lockControls();
    void refreshRaidView(bool existingMode, unsigned char nController, int level, const int* list, int n);
    void fillRaidTable(bool existingMode, unsigned char nController, int level, const int* tickedVolumes, int nTicked);
    void updateDiskCharts(bool existingMode, unsigned char nController, int level, const int* list, int n);
    void releaseSizeControls();
    // Ties the size controls to the new volume as soon as it has members, as a press on a member's
    // new-volume segment does: to the member on `port` when that disk is one, else to the first
    // member. They then show the size the volume takes and can be used at once.
    void bindSizeControls(int port);
    // Places the bound size controls on the line at `y`, the spin box wide enough for its range.
    void placeSizeControls(int y);
    void fitTableWidths();
    void resetDiskMap();
    void paintLine(int port, int line, const advmap::Line& picture);
    void paintMemberLines(const std::vector<int>& ports);
    void setApplyEnabled(bool enabled);
    void resetPasswordBox();
    void uncheckLevelRadios();
    void updateLevelNote();
    // The snapshot copy of a controller (controller 0 for an index out of range).
    [[nodiscard]] const CONTROLLER_BLOCK& block(unsigned char nController) const;
    [[nodiscard]] const KRC5X_CONTROLLER_INFO& info(unsigned char nController) const;
    [[nodiscard]] const KRC5X_CONTROLLER_INFO& currentInfo() const { return info(currentController); }
    void refuse(const QString& text, bool warning = true);
    // The Yes/No question before a destructive request (No is the default).
    bool confirm(const QString& text);
    // The typed password opens volumes protected by `volumePassword` (or by the controller's).
    [[nodiscard]] bool typedPasswordOpens(const uint8_t volumePassword[8]) const;
    // Hands the records to the worker with what they were made of, starts it and locks the page.
    void handOver(const RequestBasis& basis, const RAID_VOLUME* records, int n, int type);
    // After Yes: no other request started meanwhile and the controller still shows what the
    // request was made from; otherwise the user is told and false returned.
    bool stillApplies(const RequestBasis& basis);
    void applyDelete();
    void applyCreate();
    // The page's board, followed to the place the new copy lists it at (PairBoards):
    // true when the page now shows another place, or another board (or none) took its place.
    bool followBoard();
    // Whether the page shows a board's disks and volumes: a controller is present and the chosen
    // board is not gone. Every part that shows or offers them asks this.
    [[nodiscard]] bool showsBoard() const;
    // The controller at the page's place as after a new selection: nothing chosen; the mode
    // kept, or creation offered when offerCreation.
    void showController(bool offerCreation);
    // After a request that was refused once its question was answered: the model's snapshot,
    // the controls as after Cancel.
    void startOver();
    // The create question's line that names the new volume: level, size, and each member's disk
    // and size.
    static QString PlannedVolumeText(const RAID_VOLUME& volume);

    QPixmap* background = nullptr;
    QLabel* m_titleLabel = nullptr;
    QLabel* controllerLabel = nullptr;
    QRadioButton* createRaidRadio = nullptr;
    QRadioButton* deleteRaidRadio = nullptr;
    QRadioButton* levelRadios[7] = {};
    QCheckBox* deleteCheckBoxes[5] = {};
    QLabel* noRaidLabel = nullptr;
    QLabel* levelNoteLabel = nullptr;
    QCheckBox* diskCheckBoxes[5] = {};
    QGroupBox* createGroupBox = nullptr;
    QGroupBox* deleteGroupBox = nullptr;
    QTableWidget* raidTable = nullptr;
    DiskChart* diskCharts[25] = {};
    QPushButton* applyButton = nullptr;
    QPushButton* cancelButton = nullptr;
    QSlider* sizeSlider = nullptr;
    SizeSpinBox* sizeSpinBox = nullptr;
    QGroupBox* passwordGroupBox = nullptr;
    QLineEdit* passwordEdit = nullptr;
    // The volume under construction with the ticks it was built from.
    advsel::Selection selection;
    unsigned char currentController = 0;
    // The board the user had chosen is gone (a selection key naming no board): nothing is sent
    // until a board is chosen again.
    bool boardGone = false;
    // The boards that currentController counts among.
    configparts::BoardList shownBoards;
    int controllerCount = 0;
    CONTROLLER_BLOCK controllerBlocks[4];
    int nTickedVolumes = 0;
    int tickedVolumes[5] = {};
    int sliderChartId = -1;
    int mapLines = 0;       // lines the disk map shows (its active disks)
    int disksWithRoom = 0;  // the controller's disks that can take a member of a new volume
    ConfigureRaidThread configureThread;
    bool lockingControls = false;
    int tableWidth = 0;
};
