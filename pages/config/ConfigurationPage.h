// The basic RAID configuration page: one RAID level over all free disks of the selected
// controller, optionally protected by a password, or the deletion of all its volumes. It shows the
// controller's volumes (or the planned one) as a table and as a disk map drawn from its own copy of
// the controller snapshot, and on Apply builds the request records, announces them to the main
// window (showProgressMessage) and hands them to its configuration worker.
//
// Everything runs on the GUI thread and reads only the page's own snapshot copy, taken under
// snapshotLock on every refresh; the device work is the worker's. Apply never starts a second
// request while the configuring flag is set or the worker still runs. Boxes go through the pages'
// dialog seam: the two Yes/No questions of Apply are modal (Apply is the user's own click), every
// warning is a non-blocking box.
#pragma once

#include <QByteArray>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <memory>

#include "ConfigPageParts.h"
#include "ConfigureRaidThread.h"
#include "VXRaidBlock.h"
#include "transport/krc5x_records.h"

class DiskChart;
class RequestBasis;
class QBoxLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QVBoxLayout;

class ConfigurationPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kLevelRadios = 8;
    static constexpr int kDeleteAll = 7;
    static constexpr int kTableWidth = 396;

    ConfigurationPage(QPixmap* background, unsigned char nController, QWidget* parent);
    // A bare page: no widgets, no background; nothing in the program builds it this way.
    explicit ConfigurationPage(QWidget* parent);
    ~ConfigurationPage() override;

    // Redraws the table and the disk map (existing volumes, all marked for deletion when
    // markAllDeleted, or the planned volume of `level` when existingMode is false).
    void refreshRaidView(bool existingMode, unsigned char nController, int level, bool markAllDeleted);
    void updateLevelAvailability(unsigned char nController, int levelToKeep);
    // Index 0 to 7 of the first enabled and checked level radio; -1 when none.
    [[nodiscard]] int selectedRaidLevel() const;
    void lockControls();

    // For tests and tools: the parts of the page.
    [[nodiscard]] unsigned char controllerIndex() const { return currentController; }
    [[nodiscard]] QLabel* titleLabel() const { return m_titleLabel; }
    [[nodiscard]] QLabel* controllerCaption() const { return controllerLabel; }
    [[nodiscard]] QRadioButton* levelRadio(int index) const;
    [[nodiscard]] QTableWidget* table() const { return raidTable; }
    [[nodiscard]] QPushButton* applyPushButton() const { return applyButton; }
    [[nodiscard]] QPushButton* cancelPushButton() const { return cancelButton; }
    [[nodiscard]] QGroupBox* passwordBox() const { return passwordGroupBox; }
    [[nodiscard]] QLineEdit* passwordLineEdit() const { return passwordEdit; }
    [[nodiscard]] DiskChart* diskChart(int index) const;
    [[nodiscard]] const RAID_VOLUME& plannedVolume() const { return newVolume; }
    // The page's copy of the controller it shows.
    [[nodiscard]] const CONTROLLER_BLOCK& shownBlock() const { return block(); }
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
    void slotSelectRaid(bool bChecked);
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
    void slotPasswordChanged(const QString& szPassword);
    void slotPasswordGroupBoxTriggered(bool bChecked);

private:
    void createLevelRadios(QVBoxLayout* layout);
    void createDiskCharts();
    void fillRaidTable(bool existingMode, unsigned char nController, int level, bool markAllDeleted);
    void updateDiskCharts(bool existingMode, unsigned char nController, int level, bool markAllDeleted);
    void drawPlannedRows(const KRC5X_CONTROLLER_INFO& info);
    // The model's four blocks and count, under snapshotLock; zeros without a controller present
    // unless evenWithoutController.
    void copySnapshot(bool evenWithoutController);
    // The page's board, followed to the place the new copy lists it at (PairBoards):
    // true when the page now shows another place, or another board (or none) took its place.
    bool followBoard();
    // Whether the page shows a board's disks and volumes: a controller is present and the chosen
    // board is not gone. Every part that shows or offers them asks this.
    [[nodiscard]] bool showsBoard() const;
    // The controller at the page's place as after a new selection: its levels, its volumes,
    // nothing chosen.
    void showController();
    // Apply and Cancel go together.
    void setButtonsEnabled(bool enabled);
    void resetPassword();
    void setCaption();
    void warn(const QString& text);
    bool ask(const QString& text);
    void applyCreate();
    void applyDeleteAll();
    // After a request that was refused once its question was answered: the model's snapshot,
    // no level chosen, the controls as after Cancel.
    void startOver();
    // Sends a confirmed request to the basis's controller when nothing moved under the question;
    // the records are wiped either way. The worker gets the basis too and checks it again once it
    // holds the device.
    void sendConfirmed(const RequestBasis& basis, RAID_VOLUME* records, int count, int type,
                       RAID_DELETEINFO* deleteInfo = nullptr);
    [[nodiscard]] const CONTROLLER_BLOCK& block() const { return controllerBlocks[currentController & 3]; }

    QPixmap* background = nullptr;
    QLabel* m_titleLabel = nullptr;
    QRadioButton* levelRadios[kLevelRadios] = {};
    QTableWidget* raidTable = nullptr;
    QPushButton* applyButton = nullptr;
    QPushButton* cancelButton = nullptr;
    QLabel* controllerLabel = nullptr;
    QGroupBox* passwordGroupBox = nullptr;
    QLineEdit* passwordEdit = nullptr;
    int controllerCount = 0;
    std::unique_ptr<CONTROLLER_BLOCK[]> controllerBlocks;
    RAID_VOLUME newVolume = {};
    unsigned char currentController = 0;
    // The board the user had chosen is gone (a selection key naming no board): nothing is sent
    // until a board is chosen again.
    bool boardGone = false;
    // The boards that currentController counts among.
    configparts::BoardList shownBoards;
    int tableWidth = kTableWidth;
    DiskChart* diskCharts[25] = {};
    ConfigureRaidThread configureThread;
};
