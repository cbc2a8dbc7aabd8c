/*
 * Runs the basic RAID page, where the user picks one level and gets a volume planned on the
 * controller's disks, or picks the deletion of the existing volumes. A ticked radio reaches
 * slotSelectRaid, which redraws through refreshRaidView; filling the table also builds newVolume,
 * and the disk map and applyCreate then read that plan. The drawing works from controllerBlocks,
 * the page's copy of the model's snapshot, indexed by currentController, so a later copy has to be
 * followed by followBoard before that index is used. Apply builds the records, asks the question,
 * and leaves the last check and the start of the worker to sendConfirmed.
 */
#include "ConfigurationPage.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QFont>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>

#include "ConfigPageParts.h"
#include "DeviceHold.h"
#include "DiskChart.h"
#include "DiskMapRow.h"
#include "PageDialogs.h"
#include "PageFrame.h"
#include "RaidRequest.h"
#include "RequestBasis.h"
#include "VXRaidAPI.h"
#include "VXRaidDefs.h"

namespace {

using configparts::BoldVerdana;
using configparts::LevelName;

// The page's own texts (translated in the context "ConfigurationPage").
constexpr const char* kNeedNewPassword = QT_TRANSLATE_NOOP(
    "ConfigurationPage",
    "Please enter the password for this newly created RAID before doing the RAID configuration.");
constexpr const char* kCreateQuestion = QT_TRANSLATE_NOOP(
    "ConfigurationPage",
    "Specifying a basic RAID configuration will result in all previous volumes being deleted and the data will be "
    "lost.\nDo you want to continue it?");
constexpr const char* kDeleteQuestion = QT_TRANSLATE_NOOP(
    "ConfigurationPage",
    "Selecting <DELETE ALL RAID(s)> will result in all previous volumes being deleted and the data will be lost.\nDo "
    "you want to continue it?");
constexpr const char* kNoRaid = QT_TRANSLATE_NOOP("ConfigurationPage", "Detect no RAID!");
constexpr const char* kDeletedVolumes = QT_TRANSLATE_NOOP("ConfigurationPage", "To be deleted: %1");
constexpr const char* kKeptVolumes =
    QT_TRANSLATE_NOOP("ConfigurationPage", "Not deleted, since none of their disks is present: %1");
// Ends without a question, unlike kDeleteQuestion: applyDeleteAll puts the names of the deleted
// and the kept volumes after it and closes with kContinueQuestion.
constexpr const char* kDeleteSomeQuestion =
    QT_TRANSLATE_NOOP("ConfigurationPage",
                      "Selecting <DELETE ALL RAID(s)> will result in the volumes named below being deleted and their "
                      "data will be lost.");
constexpr const char* kContinueQuestion = QT_TRANSLATE_NOOP("ConfigurationPage", "Do you want to continue it?");
constexpr const char* kNoneDeletable =
    QT_TRANSLATE_NOOP("ConfigurationPage",
                      "None of the listed RAID volumes can be deleted, since none of their disks is present: %1");

// QT_TRANSLATE_NOOP only marks the literals above for extraction; the lookup happens here at each
// call, so the context string has to match the one in the macros.
QString PageTr(const char* text)
{
    return QCoreApplication::translate("ConfigurationPage", text);
}

QString Title()
{
    return VXRaidTr(g_szCommonText[10]);
}

// Setting the flags to ItemIsEnabled alone leaves out selecting and editing, so the cell is for
// display. The caller passes the item to setItem, which gives the table ownership.
QTableWidgetItem* Cell(const QString& text, const QColor& colour)
{
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignCenter);
    item->setFlags(Qt::ItemIsEnabled);
    item->setForeground(colour);
    return item;
}

}  // namespace

ConfigurationPage::ConfigurationPage(QWidget* parent)
    : QWidget(parent), controllerBlocks(new CONTROLLER_BLOCK[kMaxControllers]())
{
}

// An index out of range falls back to controller 0. The order of the steps matters: the snapshot
// comes before whatever reads the blocks, and the disk charts and the table exist before
// refreshRaidView draws into both.
ConfigurationPage::ConfigurationPage(QPixmap* bg, unsigned char nController, QWidget* parent)
    : QWidget(parent),
      background(bg),
      controllerBlocks(new CONTROLLER_BLOCK[kMaxControllers]()),
      currentController(nController < kMaxControllers ? nController : 0)
{
    copySnapshot(false);
    shownBoards = configparts::BoardsOf(controllerBlocks.get(), controllerCount);
    m_titleLabel = SetUpPageFrame(this, background, Title());
    // The size falls back to 609 x 391 when there is no usable background. The rectangles below
    // are given by their corner points, both inclusive: with w = 609 the Apply button runs from x
    // 419 to 498, which is 80 pixels.
    const int w = background != nullptr && !background->isNull() ? background->width() : 609;
    const int h = background != nullptr && !background->isNull() ? background->height() : 391;

    controllerLabel = configparts::CreateControllerCaption(this);
    controllerLabel->setGeometry(QRect(QPoint(10, 43), QPoint(169, 67)));
    setCaption();

    auto* levelGroup = new QGroupBox(QStringLiteral("%1").arg(VXRaidTr(g_szCommonText[17])), this);
    auto* levelLayout = new QVBoxLayout;
    createLevelRadios(levelLayout);
    levelGroup->setLayout(levelLayout);
    updateLevelAvailability(currentController, -1);
    levelGroup->setAlignment(Qt::AlignHCenter);
    levelGroup->setGeometry(QRect(QPoint(10, 76), QPoint(169, h - 108)));

    passwordGroupBox = configparts::CreatePasswordBox(this, &passwordEdit);
    // textEdited reports the user's typing but not clear() or setText(), so the slots can empty
    // the field without entering slotPasswordChanged again.
    connect(passwordEdit, &QLineEdit::textEdited, this, &ConfigurationPage::slotPasswordChanged);
    // toggled also fires when code changes the tick, so each setChecked on this box that changes
    // its state runs slotPasswordGroupBoxTriggered before it returns.
    connect(passwordGroupBox, &QGroupBox::toggled, this, &ConfigurationPage::slotPasswordGroupBoxTriggered);
    passwordGroupBox->setGeometry(QRect(QPoint(10, h - 100), QPoint(169, h - 36)));

    createDiskCharts();

    raidTable = configparts::CreateRaidTable(this, &tableWidth);
    raidTable->setSelectionMode(QAbstractItemView::NoSelection);
    refreshRaidView(true, currentController, -1, false);
    raidTable->setGeometry(QRect(QPoint(180, 45), QPoint(w - 32, 117)));

    applyButton = configparts::CreatePageButton(this, VXRaidTr(g_szButtonText[0]), VXRaidTr(g_szButtonText[4]));
    connect(applyButton, &QPushButton::clicked, this, &ConfigurationPage::slotConfigureRaid);
    applyButton->setGeometry(QRect(QPoint(w - 190, h - 22), QPoint(w - 111, h - 1)));

    cancelButton = configparts::CreatePageButton(this, VXRaidTr(g_szButtonText[1]), VXRaidTr(g_szButtonText[5]));
    connect(cancelButton, &QPushButton::clicked, this, &ConfigurationPage::slotCancel);
    cancelButton->setGeometry(QRect(QPoint(w - 100, h - 22), QPoint(w - 21, h - 1)));

    // With the page as the context object, the handler runs in the page's thread even when the
    // worker emits from its own, so the slots may touch widgets.
    connect(&configureThread, &ConfigureRaidThread::Finished, this, [this](const RequestOutcome& outcome) {
        // A run stopped before its send was given up by whoever stopped it: nothing to tell.
        if (outcome.stopped)
            return;
        if (outcome.refused())
            slotRequestRefused(outcome.result);
        else
            slotUpdateFinish(outcome.sent(), outcome.result);
    });
}

ConfigurationPage::~ConfigurationPage()
{
    // The worker finishes a request it is sending; one still waiting for the device ends unsent.
    configureThread.stopAndWait();
    WipeBytes(&newVolume, sizeof(newVolume));
}

// A valid index can still give a hidden or disabled radio; nullptr comes back for an index outside
// the array.
QRadioButton* ConfigurationPage::levelRadio(int index) const
{
    return index >= 0 && index < kLevelRadios ? levelRadios[index] : nullptr;
}

// Charts are numbered port by port: with the five columns createDiskCharts places, index 7 is the
// third column of port 1, counting ports from 0.
DiskChart* ConfigurationPage::diskChart(int index) const
{
    return index >= 0 && index < diskmap::kGridCharts ? diskCharts[index] : nullptr;
}

// The new copy may list the boards in another order. Once the page is built, callers run
// followBoard right after this, before they use currentController as an index.
void ConfigurationPage::copySnapshot(bool evenWithoutController)
{
    configparts::CopyControllerSnapshot(controllerBlocks.get(), &controllerCount, evenWithoutController);
}

void ConfigurationPage::setCaption()
{
    configparts::SetControllerCaption(controllerLabel, currentController, boardGone);
}

void ConfigurationPage::warn(const QString& text)
{
    PageDialogsSeam().open(this, QMessageBox::Warning, Title(), text, QMessageBox::Ok, QMessageBox::NoButton, {});
}

// Anything other than an explicit Yes counts as a refusal, and No is the default button.
bool ConfigurationPage::ask(const QString& text)
{
    return PageDialogsSeam().ask(this, QMessageBox::Information, Title(), text, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

// ---- Level choice, password and controls --------------------------------------------------------

void ConfigurationPage::createLevelRadios(QVBoxLayout* layout)
{
    configparts::CreateLevelRadios(layout, levelRadios, kLevelRadios);
    // toggled fires for the radio that goes off as well as for the one that goes on, and for
    // changes made by code. slotSelectRaid drops the first kind and relies on the last one to
    // rebuild a level kept over a refresh.
    for (QRadioButton* radio : levelRadios)
        connect(radio, &QRadioButton::toggled, this, &ConfigurationPage::slotSelectRaid);
}

// Starts from a clean state with each radio unchecked, disabled and hidden, then shows the levels
// the controller supports, and enables those the free disks allow. Pass -1 as levelToKeep to leave
// nothing chosen; a level that is no longer allowed is dropped the same way.
void ConfigurationPage::updateLevelAvailability(unsigned char nController, int levelToKeep)
{
    if (levelRadios[0] == nullptr)
        return;
    for (QRadioButton* radio : levelRadios) {
        configparts::UncheckRadio(radio);
        radio->setEnabled(false);
        radio->setVisible(false);
    }
    uint8_t levels[7] = {};
    // The count is held to the array's seven entries, so the loops below stay inside it whatever
    // the call returns.
    const int n = std::clamp(g_VXRaidAPI.GetSupportedRaidLevels(nController, levels), 0, 7);
    // A level's number is also its index in levelRadios: a supported level 5 shows levelRadios[5].
    // Numbers from kDeleteAll up are skipped, because that index belongs to the delete choice.
    for (int i = 0; i < n; ++i)
        if (levels[i] < kDeleteAll)
            levelRadios[levels[i]]->setVisible(true);
    levelRadios[kDeleteAll]->setVisible(true);
    // Without a board the radios stay visible but greyed, so nothing can be chosen.
    if (!showsBoard() || nController >= kMaxControllers)
        return;

    const CONTROLLER_BLOCK& b = controllerBlocks[nController];
    const int freeDisks = CVXRaidAPI::GetFreePorts(&b);
    const int volumes = CVXRaidAPI::GetVolumes(&b.controllerInfo);
    bool checked = false;
    for (int i = 0; i < n; ++i) {
        const int a = levels[i];
        if (a >= kDeleteAll)
            continue;
        // The number of free disks decides: two allow levels 0, 1 and 2, three allow anything but
        // 6, four or more allow anything but 1, and fewer than two allow none. If the controller
        // supports 0, 1, 5 and 6, three free disks enable 0, 1 and 5, while four enable 0, 5 and
        // 6.
        bool allowed = false;
        if (freeDisks == 2)
            allowed = a == 0 || a == 1 || a == 2;
        else if (freeDisks == 3)
            allowed = a != 6;
        else if (freeDisks >= 4)
            allowed = a != 1;
        if (!allowed)
            continue;
        levelRadios[a]->setEnabled(true);
        // The radio was unchecked above, so setChecked emits toggled and runs slotSelectRaid at
        // once. That clears the password, plans the volume from the current blocks and redraws, so
        // the caller need not do so for a kept level.
        if (!checked && a == levelToKeep) {
            checked = true;
            levelRadios[a]->setChecked(true);
        }
    }
    // The outputs are passed as null because just the return value counts here: deletion is
    // offered when volumes exist and the call succeeds for them.
    if (volumes > 0 && CVXRaidAPI::GetVolumesPassword(&b, nullptr, 0, nullptr, static_cast<uint8_t*>(nullptr))) {
        levelRadios[kDeleteAll]->setEnabled(true);
        if (!checked && levelToKeep == kDeleteAll)
            levelRadios[kDeleteAll]->setChecked(true);
    }
}

// Creates the hidden charts of the map, one set of columns per port. The bar columns adjoin: 285 +
// 110 = 395, 395 + 110 = 505 and 505 + 44 = 549, so the bar starts out as one strip from 285 to
// 579.
void ConfigurationPage::createDiskCharts()
{
    static constexpr int kColumnX[5] = {180, 285, 395, 505, 549};
    static constexpr int kColumnW[5] = {100, 110, 110, 44, 30};
    for (int r = 0; r < kControllerPorts; ++r) {
        for (int c = 0; c < diskmap::kGridColumns; ++c) {
            auto* chart = new DiskChart(QColor(206, 222, 220), this);
            if (c == diskmap::ColumnDiskBox) {
                // The box's text beside its icon is 64 pixels wide: the narrower face keeps a
                // four-digit capacity ("1862.62 GB") whole.
                QFont narrow(QStringLiteral("Arial"));
                narrow.setPointSizeF(font().pointSizeF());
                chart->setFont(narrow);
            }
            chart->setGeometry(kColumnX[c], diskmap::kBasicPageRows.rowTop(r), kColumnW[c], 40);
            chart->hide();
            // The chart belongs to a port, while the line it is drawn on can differ:
            // drawPlannedRows picks charts by port and places them by row, so inactive ports leave
            // no gap.
            diskCharts[r * diskmap::kGridColumns + c] = chart;
        }
    }
}

// A checked radio that is disabled does not count as a choice. -1 stands for no choice, and
// callers test for it before using the result as an index.
int ConfigurationPage::selectedRaidLevel() const
{
    for (int i = 0; i < kLevelRadios; ++i)
        if (levelRadios[i] != nullptr && levelRadios[i]->isEnabled() && levelRadios[i]->isChecked())
            return i;
    return -1;
}

// Runs on the user's click and on changes made by code. Its effect depends on the selected level,
// so code that resets the box has to clear the level first.
void ConfigurationPage::slotPasswordGroupBoxTriggered(bool bChecked)
{
    const int level = selectedRaidLevel();
    if (bChecked) {
        // A new volume that is to be protected needs a password, so the buttons wait until
        // slotPasswordChanged sees a valid one. For deletion nothing happens here, because
        // slotSelectRaid sets the buttons itself.
        if (level >= 0 && level < kDeleteAll) {
            setButtonsEnabled(false);
        }
        return;
    }
    if (level == kDeleteAll) {
        bool protectedVolumes = false;
        if (CVXRaidAPI::GetVolumesPassword(&block(), nullptr, 0, &protectedVolumes, static_cast<uint8_t*>(nullptr)) &&
            protectedVolumes) {
            // Protected volumes cannot be deleted without the password, so the tick is put back.
            // This enters the slot again with bChecked true, and that inner call returns without
            // effect because the level is kDeleteAll.
            passwordGroupBox->setChecked(true);
            warn(VXRaidTr(g_szConfigMessage[1]));
        }
        return;
    }
    // A volume to be created without a password has nothing left to wait for, so the buttons come
    // back.
    if (level >= 0) {
        setButtonsEnabled(true);
    }
    passwordEdit->clear();
}

void ConfigurationPage::slotPasswordChanged(const QString& szPassword)
{
    if (szPassword.isEmpty()) {
        setButtonsEnabled(false);
        return;
    }
    if (!IsPasswordCharsetText(szPassword)) {
        // Both texts go into one arg() call, which fills the places in a single pass; a percent
        // sign followed by a digit in the first text is therefore not taken for a place of its
        // own.
        warn(QStringLiteral("%1\n{%2}").arg(VXRaidTr(g_szConfigMessage[2]), g_szPasswordCharset));
        passwordEdit->clear();
        return;
    }
    if (!applyButton->isEnabled()) {
        setButtonsEnabled(true);
    }
}

// Leaves the page without choices while a request is under way. The radios become enabled again
// through updateLevelAvailability, which slotRefreshGUIData, slotCancel and showController call.
void ConfigurationPage::lockControls()
{
    for (QRadioButton* radio : levelRadios) {
        configparts::UncheckRadio(radio);
        radio->setEnabled(false);
    }
    // Comes after the radios are cleared. With a level still selected, unticking the box would
    // enable the buttons, or, for a deletion of protected volumes, tick the box again and show a
    // warning.
    resetPassword();
    setButtonsEnabled(false);
}

// Apply and Cancel go together: without a choice there is nothing to send and nothing to take
// back.
void ConfigurationPage::setButtonsEnabled(bool enabled)
{
    applyButton->setEnabled(enabled);
    cancelButton->setEnabled(enabled);
}

void ConfigurationPage::resetPassword()
{
    passwordEdit->clear();
    passwordGroupBox->setChecked(false);
    passwordGroupBox->setEnabled(false);
}

// ---- Selection, refresh and cancel ---------------------------------------------------------------

void ConfigurationPage::refreshRaidView(bool existingMode, unsigned char nController, int level, bool markAllDeleted)
{
    if (nController >= kMaxControllers)
        return;
    if (showsBoard()) {
        // The table goes first because in plan mode fillRaidTable builds newVolume, and
        // updateDiskCharts draws the members it finds there. Swapped, the map would show the
        // previous plan.
        fillRaidTable(existingMode, nController, level, markAllDeleted);
        updateDiskCharts(existingMode, nController, level, markAllDeleted);
        return;
    }
    configparts::ClearRaidTable(raidTable);
    diskmap::HideGrid(diskCharts);
}

void ConfigurationPage::slotSelectRaid(bool bChecked)
{
    // The radio that was just turned off reports here too and is ignored; the one turned on does
    // the work.
    if (!bChecked || !showsBoard())
        return;
    // A password typed for the previous choice does not carry over to this one.
    passwordEdit->clear();
    const int level = selectedRaidLevel();
    if (level < 0)
        return;
    // For a new volume the password is optional: the box is offered unticked, the plan is built
    // and drawn, and the buttons are enabled straight away.
    if (level < kDeleteAll) {
        passwordGroupBox->setEnabled(true);
        passwordGroupBox->setChecked(false);
        refreshRaidView(false, currentController, level, false);
        setButtonsEnabled(true);
        return;
    }
    bool protectedVolumes = false;
    if (!CVXRaidAPI::GetVolumesPassword(&block(), nullptr, 0, &protectedVolumes, static_cast<uint8_t*>(nullptr)))
        return;
    // Protected volumes tick the box and hold the buttons back until something valid is typed;
    // otherwise the box is greyed and the deletion can be applied at once.
    if (protectedVolumes) {
        passwordGroupBox->setEnabled(true);
        passwordGroupBox->setChecked(true);
        setButtonsEnabled(false);
    } else {
        passwordGroupBox->setChecked(false);
        passwordGroupBox->setEnabled(false);
        setButtonsEnabled(true);
    }
    // Shows the existing volumes marked as deleted. The level is not used in this mode, so -1 is
    // passed.
    refreshRaidView(true, currentController, -1, true);
}

// Drops the choice and shows the existing volumes again. The levels are cleared before
// resetPassword, because unticking the password box acts on the selected level.
void ConfigurationPage::slotCancel()
{
    updateLevelAvailability(currentController, -1);
    refreshRaidView(true, currentController, -1, false);
    resetPassword();
    setButtonsEnabled(false);
}

// The second byte of the key holds the controller's index or kNoBoard; a shorter key is ignored.
void ConfigurationPage::slotUpdateSelectedInfo(QByteArray currentItem)
{
    if (currentItem.size() < 2)
        return;
    const auto c = static_cast<unsigned char>(currentItem.at(1));
    // Tested before the range check, so that the marker is neither used as an index nor dropped as
    // an invalid one. currentController keeps its value; showsBoard now returns false, which
    // empties the table and the map.
    if (c == kNoBoard) {
        // Whichever board has the number now is not the one chosen: none of it is shown.
        boardGone = true;
        showController();
        return;
    }
    // Selecting the controller already shown leaves the user's choice alone. After a board has
    // gone, the same index has to be accepted, or the page would stay empty when the board is
    // chosen again.
    if (c >= kMaxControllers || (c == currentController && !boardGone))
        return;
    boardGone = false;
    // The key names a place of the model's snapshot, which the page's copy may not have caught up
    // with yet: the board is the one listed there now.
    shownBoards = configparts::ModelBoards();
    currentController = c;
    showController();
}

void ConfigurationPage::showController()
{
    updateLevelAvailability(currentController, -1);
    refreshRaidView(true, currentController, -1, false);
    setCaption();
    resetPassword();
    setButtonsEnabled(false);
}

// Both conditions matter: the model may have controllers while the board chosen here is gone, and
// then currentController must not be used to show or offer anything.
bool ConfigurationPage::showsBoard() const
{
    return g_VXRaidAPI.IsControllerPresent() && !boardGone;
}

// Compares the boards listed with the page so far with those in controllerBlocks, so copySnapshot
// has to run first.
bool ConfigurationPage::followBoard()
{
    return configparts::FollowShownBoard(shownBoards, currentController,
                                         configparts::BoardsOf(controllerBlocks.get(), controllerCount));
}

// Takes in a changed model while keeping the chosen level where possible. A kept level is planned
// anew from the new blocks, and a password typed for it is cleared on the way.
void ConfigurationPage::slotRefreshGUIData()
{
    copySnapshot(true);
    // Done before the configuring test, so that the index fits the new copy even when the slot
    // returns early.
    const bool otherBoard = followBoard();
    CVXRaidAPI& api = g_VXRaidAPI;
    // A refresh that shows a controller ends the configuring state. With none present and none in
    // the copy, the flag stays up and the page stays as it is until a later refresh.
    if (api.IsConfiguring()) {
        if (api.IsControllerPresent() || controllerCount != 0)
            api.SetConfiguring(false);
        else
            return;
    }
    // The page's board is listed elsewhere now, or another board took its place: nothing chosen
    // for the board shown before stays.
    if (otherBoard) {
        showController();
        return;
    }
    // Read before updateLevelAvailability, which unchecks the radios.
    const int level = selectedRaidLevel();
    updateLevelAvailability(currentController, level);
    // If the level was kept, slotSelectRaid has already redrawn the page. Otherwise it falls back
    // to the existing volumes: with level 5 chosen on three free disks and one of them gone, two
    // disks no longer allow 5. Testing level < 0 first also keeps -1 from being used as an index.
    if (level < 0 || !levelRadios[level]->isChecked()) {
        refreshRaidView(true, currentController, -1, false);
        resetPassword();
        setButtonsEnabled(false);
    }
    setCaption();
}

// A request that was sent needs nothing here: the page stays locked as sendConfirmed left it until
// a refresh enables the levels again.
void ConfigurationPage::slotUpdateFinish(bool bSuccess, int)
{
    if (bSuccess)
        return;
    // Nothing reached the controller: no verdict will come, so the dialog closes now and the
    // page offers its choices again, from the model as it is now.
    emit configurationNotSent();
    slotRequestEnded();
}

void ConfigurationPage::slotRequestRefused(int)
{
    // The refusal after the question, only later: the progress dialog goes without a verdict and
    // the page shows the controller as the model holds it now.
    warn(configureThread.refusalText());
    emit configurationWithdrawn();
    startOver();
}

void ConfigurationPage::slotRequestEnded()
{
    // A worker still waiting for the device ends without sending: the request was given up.
    if (configureThread.isRunning())
        configureThread.requestStop();
    slotRefreshGUIData();
}

void ConfigurationPage::startOver()
{
    // Whether the board moved makes no difference, since slotCancel drops the choice in either
    // case; followBoard is called to bring the page's place in line with the new copy.
    copySnapshot(false);
    (void)followBoard();
    slotCancel();
    setCaption();
}

// ---- Apply ---------------------------------------------------------------------------------------

void ConfigurationPage::slotConfigureRaid()
{
    // One request at a time: refuses while the model is configuring, while this page's own worker
    // runs, or while any request is pending. Without these tests setParameters could reach a
    // worker that is still running.
    if (g_VXRaidAPI.IsConfiguring() || configureThread.isRunning() || ConfigureRaidThread::AnyRequestPending()) {
        warn(VXRaidTr(g_szConfigMessage[0]));
        return;
    }
    if (boardGone) {
        warn(BoardGoneText());
        return;
    }
    // An empty text means there is no objection; otherwise the text is the reason shown to the
    // user.
    if (const QString notWatched = NotWatchedRefusalNow(g_VXRaidAPI, currentController); !notWatched.isEmpty()) {
        warn(notWatched);
        return;
    }
    // The enabled test matches selectedRaidLevel, so a greyed delete radio does not count as
    // chosen.
    const bool deleteAll = levelRadios[kDeleteAll]->isEnabled() && levelRadios[kDeleteAll]->isChecked();
    if (deleteAll)
        applyDeleteAll();
    else
        applyCreate();
}

// The question runs an event loop, and the monitor's refreshes reach the page while it is open:
// they may clear the password box and plan the volume anew. So the request is made in full before
// the question (plan, members, sizes, password bytes, controller) and sent after Yes only if the
// controller still shows what the plan was made from. The refusals keep their order around the
// question.
void ConfigurationPage::applyCreate()
{
    bool usePassword = false;
    if (passwordGroupBox->isEnabled() && passwordGroupBox->isChecked()) {
        // slotPasswordChanged can empty the field after a refused character without changing the
        // buttons, so an empty password has to be caught here as well.
        if (passwordEdit->text().isEmpty()) {
            warn(PageTr(kNeedNewPassword));
            return;
        }
        usePassword = true;
    }
    const QString text = usePassword ? passwordEdit->text() : QString();
    RequestChoices choices;
    choices.type = CONFIGURE_BASIC_CREATE;
    choices.level = selectedRaidLevel();
    const bool tooLong = text.size() > kRaidPasswordBytes;
    // A password that is too long is not converted at all. A bad password is just noted here,
    // since its message comes after the question, and the tooLong flag later selects which one.
    const bool passwordOk = !usePassword || (!tooLong && RaidPasswordBytes(text, choices.passwordBytes));
    choices.password = usePassword;
    const bool hasMembers = newVolume.nMemberCount != 0;
    BuiltRequest request;
    const uint8_t* password = usePassword ? choices.passwordBytes : nullptr;
    // The record is built from newVolume before the question opens, because a refresh during the
    // question can replace that plan.
    const bool planned = hasMembers && passwordOk && BuildCreateRequest(newVolume, password, &request.records[0]);
    request.count = planned ? 1 : 0;
    // Built from the same page copy the plan came from, so that sendConfirmed can compare it with
    // the controller after the answer.
    RequestBasis basis = BasisOfRequest(currentController, block(), choices, request);
    basis.SetListedWith(shownBoards.boards, shownBoards.count);

    // The question names the board by its number now, with its serial number and model.
    const QString onBoard = OnBoardLine(basis.BoardNameNow(g_VXRaidAPI.CopyControllersNow()));
    if (!ask(PageTr(kCreateQuestion) + QStringLiteral("\n\n") + onBoard) || !hasMembers)
        return;
    if (!passwordOk) {
        if (tooLong)
            warn(VXRaidTr(g_szConfigMessage[5]));
        else
            warn(QStringLiteral("%1\n{%2}").arg(VXRaidTr(g_szConfigMessage[2]), g_szPasswordCharset));
        return;
    }
    if (!planned)
        return;  // a plan the controller could not build (no size, a member of size 0)
    sendConfirmed(basis, request.records, 1, CONFIGURE_BASIC_CREATE);
}

void ConfigurationPage::applyDeleteAll()
{
    // A reference into the page's own copy, which a refresh can overwrite while the question is
    // open. For that reason, what follows the question uses just the request, its record count and
    // the basis.
    const CONTROLLER_BLOCK& b = block();
    bool protectedVolumes = false;
    uint8_t volumePassword[kRaidPasswordBytes] = {};
    if (!CVXRaidAPI::GetVolumesPassword(&b, nullptr, 0, &protectedVolumes, volumePassword))
        return;
    VOLUME_LIST volumes{};
    const int n = std::clamp(CVXRaidAPI::GetVolumes(&b.controllerInfo, &volumes), 0, kControllerVolumes);
    BuiltRequest request;
    SkippedVolumes skipped;
    // The number of records does not have to equal the number of listed volumes: those that cannot
    // take the delete are collected in skipped, which the messages below name.
    const int records =
        BuildDeleteRequest(b.controllerInfo, volumes.volumeSlots, n, request.records, &request.deleteInfo, &skipped);
    request.count = records;
    // Volumes are listed but none of them has a disk to take the delete: nothing is offered, and
    // the user is told why they stay.
    if (n > 0 && records == 0) {
        WipeBytes(volumePassword, sizeof(volumePassword));
        warn(PageTr(kNoneDeletable).arg(VolumeNames(b.controllerInfo, skipped.volumeSlots, skipped.count)));
        return;
    }
    // Unlike in applyCreate, the password is checked before the question. Either the volumes'
    // password or the controller's own opens them.
    if (protectedVolumes) {
        const QString text = passwordEdit->text();
        if (text.isEmpty()) {
            warn(VXRaidTr(g_szConfigMessage[3]));
            WipeBytes(volumePassword, sizeof(volumePassword));
            return;
        }
        const bool accepted = RaidPasswordOpens(text, volumePassword, b.controllerInfo.password);
        // Wiped before the result is looked at, so that the refusal and the way on both leave no
        // copy in this array.
        WipeBytes(volumePassword, sizeof(volumePassword));
        if (!accepted) {
            warn(VXRaidTr(g_szConfigMessage[4]));
            return;
        }
    }
    RequestChoices choices;
    choices.type = CONFIGURE_BASIC_DELETE_ALL;
    // The bytes are converted for protected volumes only; without protection the flag stays false
    // and the field is not read.
    choices.password = protectedVolumes && RaidPasswordBytes(passwordEdit->text(), choices.passwordBytes);
    RequestBasis basis = BasisOfRequest(currentController, b, choices, request);
    basis.SetListedWith(shownBoards.boards, shownBoards.count);

    // The question names the controller and the volumes that go; when some volumes stay because
    // none of their disks is there to take the delete, it names those too.
    uint8_t deleted[kRequestVolumes] = {};
    int nDeleted = 0;
    // Collects the listed volumes that are not among the skipped ones: with slots 0, 1 and 2
    // listed and 1 skipped, deleted becomes {0, 2}. The second condition keeps the writes inside
    // the array.
    for (int i = 0; i < n && nDeleted < kRequestVolumes; ++i) {
        const uint8_t v = volumes.volumeSlots[i];
        if (std::find(skipped.volumeSlots, skipped.volumeSlots + skipped.count, v) ==
            skipped.volumeSlots + skipped.count)
            deleted[nDeleted++] = v;
    }
    QString question = PageTr(kDeleteQuestion);
    // The wording for a partial deletion is used only when some volumes go and others stay;
    // otherwise the general question stands.
    if (records > 0 && skipped.count > 0) {
        question = PageTr(kDeleteSomeQuestion) + QStringLiteral("\n\n") +
                   PageTr(kDeletedVolumes).arg(VolumeNames(b.controllerInfo, deleted, nDeleted)) +
                   QStringLiteral("\n") +
                   PageTr(kKeptVolumes).arg(VolumeNames(b.controllerInfo, skipped.volumeSlots, skipped.count)) +
                   QStringLiteral("\n\n") + PageTr(kContinueQuestion);
    }
    if (records > 0)
        question += QStringLiteral("\n\n") +
                    configparts::DeleteTargetLine(currentController, b.controllerInfo, deleted, nDeleted) +
                    QLatin1Char('\n') + OnBoardLine(basis.BoardNameNow(g_VXRaidAPI.CopyControllersNow()));
    if (!ask(question))
        return;
    // Reached just for a controller without listed volumes, since volumes that are listed but
    // cannot be deleted have already ended the method above.
    if (records == 0) {
        warn(PageTr(kNoRaid));
        return;
    }
    sendConfirmed(basis, request.records, records, CONFIGURE_BASIC_DELETE_ALL, &request.deleteInfo);
}

// The last step of both requests, run after Yes. `records` has to point to an array of
// kRequestVolumes entries even when `count` is smaller, because the whole array is wiped on either
// way out. deleteInfo is given for a deletion and left null for a create.
void ConfigurationPage::sendConfirmed(const RequestBasis& basis, RAID_VOLUME* records, int count, int type,
                                      RAID_DELETEINFO* deleteInfo)
{
    // The question ran an event loop, so another request may have started or the controller may
    // have changed since the basis was made; an empty text means the request still applies.
    const QString refusal = configparts::RefusalAfterQuestion(basis, currentController, configureThread);
    if (!refusal.isEmpty()) {
        WipeBytes(records, sizeof(RAID_VOLUME) * kRequestVolumes);
        warn(refusal);
        // Nothing was sent: the page shows the controller as the model holds it now.
        startOver();
        return;
    }
    // Announced before the worker starts, so that the progress display is not behind its results.
    // A count of -1 marks a create. The receivers have to use the records during the signal, as
    // they are wiped a few lines below.
    if (deleteInfo != nullptr)
        emit showProgressMessage(nullptr, count, deleteInfo, currentController);
    else
        emit showProgressMessage(&records[0], -1, nullptr, currentController);
    // Parameters and basis are set while the worker is idle. The records are wiped before
    // startRequest, so the worker depends on what setParameters took over, not on the caller's
    // array.
    configureThread.setParameters(basis.controller(), records, count, nullptr, 0, type);
    configureThread.setBasis(basis);
    WipeBytes(records, sizeof(RAID_VOLUME) * kRequestVolumes);
    (void)configureThread.startRequest();
    // After the start, so the user cannot change the choice of a request that is under way.
    lockControls();
}

// ---- RAID table ----------------------------------------------------------------------------------

void ConfigurationPage::fillRaidTable(bool existingMode, unsigned char nController, int level, bool markAllDeleted)
{
    // Lists the existing volumes and, in plan mode, builds newVolume and adds it as a last row in
    // blue. With markAllDeleted the existing rows are red and carry the delete icon.
    configparts::ClearRaidTable(raidTable);
    const CONTROLLER_BLOCK& b = controllerBlocks[nController];
    const KRC5X_CONTROLLER_INFO& info = b.controllerInfo;
    const bool marked = existingMode && markAllDeleted;
    const QColor rowColour = marked ? QColor(Qt::red) : QColor(Qt::black);
    int rows = 0;
    // Counts rows up after adding one, so rows + 1 is the number for the next row, and rows - 1 is
    // the row just added.
    auto appendRow = [this, &rows](const QString cells[5], const QColor& colour, bool deleteIcon) {
        raidTable->insertRow(rows);
        for (int c = 0; c < 5; ++c) {
            QTableWidgetItem* item = Cell(cells[c], colour);
            if (c == 0 && deleteIcon)
                item->setIcon(QIcon(QStringLiteral(":/Images/Delete.png")));
            raidTable->setItem(rows, c, item);
        }
        ++rows;
    };
    for (int v = 0; v < kControllerVolumes; ++v) {
        const RAID_PORT& volume = info.volumes[v];
        // Entries not in use are passed over, and so are volumes with a single member; the
        // numbering counts the rows shown, not the volume slots.
        if (volume.inUse != kVolumeInUse || volume.memberCount == 1)
            continue;
        QString cells[5];
        cells[0] = QStringLiteral("%1.").arg(rows + 1);
        CVXRaidAPI::BytesToTrimmedString(volume.name, cells[1], sizeof(volume.name));
        cells[2] = LevelName(volume.level, volume.memberCount);
        CVXRaidAPI::FormatSizeGB(false, volume.capacity, cells[3]);
        QStringList disks;
        const int members = std::min<int>(volume.memberCount, kRequestMembers);
        // Ports count from 0 and the labels from 1: members on ports 0 and 2 read "D1, D3".
        // Members that are absent or have a port out of range are left out.
        for (int j = 0; j < members; ++j)
            if (volume.members[j].present == 1 && volume.members[j].port < kControllerPorts)
                disks << QStringLiteral("D%1").arg(volume.members[j].port + 1);
        cells[4] = disks.join(QStringLiteral(", "));
        appendRow(cells, rowColour, marked);
    }
    if (existingMode) {
        // An empty list gets one row with a notice in the name column. It is a placeholder, not a
        // volume, so it has no number.
        if (rows == 0) {
            raidTable->insertRow(0);
            for (int c = 0; c < 5; ++c)
                raidTable->setItem(0, c, Cell(c == 1 ? VXRaidTr(g_szCommonText[20]) : QString(), Qt::black));
            return;
        }
        configparts::FitRaidTableWidths(raidTable, tableWidth);
        return;
    }
    // Cleared before planning, so that nothing of an earlier plan remains in fields
    // BuildBasicVolume does not set.
    std::memset(&newVolume, 0, sizeof(newVolume));
    // Both tests are needed: a volume that can be built is still shown and offered only if it
    // could be sent as a create request.
    if (CVXRaidAPI::BuildBasicVolume(&b, level, &newVolume) && IsSendableCreate(newVolume)) {
        QString cells[5];
        cells[0] = QStringLiteral("%1.").arg(rows + 1);
        cells[1] = VXRaidTr(g_szCommonText[19]);
        cells[2] = LevelName(newVolume.nRaidLevel, 0);
        CVXRaidAPI::FormatSizeGB(false, newVolume.nSize, cells[3]);
        QStringList disks;
        for (int j = 0; j < newVolume.nMemberCount; ++j)
            disks << QStringLiteral("D%1").arg(newVolume.nMemberPort[j] + 1);
        cells[4] = disks.join(QStringLiteral(", "));
        appendRow(cells, Qt::blue, false);
        configparts::FitRaidTableWidths(raidTable, tableWidth);
        // Scrolls to the planned volume, which comes after the existing rows and could otherwise
        // be out of sight.
        configparts::KeepRowInView(raidTable, rows - 1);
        return;
    }
    // No plan that could be sent: nothing of it stays to be shown or applied.
    std::memset(&newVolume, 0, sizeof(newVolume));
    if (rows > 0)
        configparts::FitRaidTableWidths(raidTable, 399);
}

// ---- Disk map ------------------------------------------------------------------------------------

void ConfigurationPage::updateDiskCharts(bool existingMode, unsigned char nController, int, bool markAllDeleted)
{
    // Hiding the whole grid first means the drawing below only has to show the parts it needs;
    // disks that are gone leave nothing behind. The level parameter is unnamed because the plan is
    // read from newVolume.
    diskmap::HideGrid(diskCharts);
    const KRC5X_CONTROLLER_INFO& info = controllerBlocks[nController].controllerInfo;
    if (existingMode) {
        diskmap::RowStyle style;
        style.markDeleted = markAllDeleted;
        diskmap::DrawExistingRows(diskCharts, info, diskmap::kBasicPageRows, style);
        return;
    }
    drawPlannedRows(info);
}

// Draws a line per active disk with the planned volume put in. Each bar has up to four parts in
// disk order: the first slot, the space after it, the second slot, and the space after that.
// Capacities are worked out first, ComputeSegmentWidths turns them into widths, and the parts are
// then drawn from left to right.
void ConfigurationPage::drawPlannedRows(const KRC5X_CONTROLLER_INFO& info)
{
    using namespace diskmap;
    const RowLayout& layout = kBasicPageRows;
    ACTIVE_PORT_LIST active{};
    const int n = std::clamp(CVXRaidAPI::GetActivePorts(&info, &active), 0, kControllerPorts);
    const int planned = std::min<int>(newVolume.nMemberCount, kRequestMembers);
    for (int row = 0; row < n; ++row) {
        const uint8_t p = active.ports[row];
        if (p >= kControllerPorts)
            continue;
        const DISK_INFO& d = info.disks[p];
        const bool bad = IsBadDisk(d);
        uint8_t used = 0;
        uint32_t sizes[2] = {};
        uint32_t starts[2] = {};
        uint8_t volumes[2] = {kNoVolume, kNoVolume};
        uint8_t members[2] = {};
        // `used` is a bit mask: bit 0 for the disk's first slot, bit 1 for its second, so 3 means
        // both are taken. The arrays hold size, start and volume per slot.
        const uint32_t usable = CVXRaidAPI::GetPortUsage(&info, p, &used, sizes, starts, volumes, members);
        used &= 3;
        const bool available = usable > 32 && used != 3;
        int member = -1;
        if (available) {
            // A disk counts as a member only if the plan's slot is really free on it: slot 0 needs
            // the first slot empty (used 0 or 2), slot 1 needs the first taken and the second
            // empty (used 1).
            for (int j = 0; j < planned; ++j) {
                if (newVolume.nMemberPort[j] != p)
                    continue;
                const uint8_t slot = newVolume.nMemberSlot[j];
                if ((slot == 0 && (used == 0 || used == 2)) || (slot == 1 && used == 1))
                    member = j;
                break;
            }
        }
        DiskChart* box = GridChart(diskCharts, p, ColumnDiskBox);
        if (used == 0 && member < 0) {
            // Nothing on the disk counts and it takes no part in the plan: one free bar.
            DrawDiskBox(box, p, d, d.capacity, layout.boxPlace(row));
            DrawBarPart(GridChart(diskCharts, p, ColumnSlotA), layout.partPlace(layout.barX, layout.barWidth, row),
                        FreeBrush(), FreeTexts(d.capacity, bad));
            continue;
        }
        SlotExtent a;
        SlotExtent b;
        // Stays true only while each existing slot drawn reports its whole capacity in use, and a
        // planned member belongs to a volume whose nFlag is 1. It is passed on to
        // ComputeSegmentWidths.
        bool flag = true;
        if ((used & 1) != 0) {
            a = DescribeSlot(info, p, 0, volumes[0]);
            flag = flag && a.wholeCapacity;
        }
        if ((used & 2) != 0) {
            b = DescribeSlot(info, p, 1, volumes[1]);
            flag = flag && b.wholeCapacity;
        }
        // Widened to signed 64 bits so that the subtractions below can go negative instead of
        // wrapping round as 32-bit unsigned values would.
        const int64_t total = d.capacity;
        const int64_t sizeA = sizes[0];
        const int64_t sizeB = sizes[1];
        const int64_t startB = starts[1];
        const int64_t planSize = member >= 0 ? newVolume.nMemberSize[member] : 0;
        if (member >= 0 && newVolume.nFlag != 1)
            flag = false;
        int64_t caps[4] = {};
        // caps holds the four parts in disk order. With total 1000 and a plan of 500: after a
        // first volume of 300 the parts are 300, 0, 500, 200; ahead of a second volume of 300 that
        // starts at 600 they are 500, 100, 300, 100. Either way they add up to the disk.
        if (member >= 0 && used == 0) {
            caps[0] = planSize;
            caps[1] = total - planSize;
        } else if (member >= 0 && used == 1) {
            caps[0] = sizeA;
            caps[2] = planSize;
            caps[3] = total - sizeA - planSize;
        } else if (member >= 0 && used == 2) {
            caps[0] = planSize;
            caps[1] = startB - planSize;
            caps[2] = sizeB;
            caps[3] = total - startB - sizeB;
        } else if (used == 3) {
            caps[0] = sizeA;
            caps[1] = startB - sizeA;
            caps[2] = sizeB;
            caps[3] = total - startB - sizeB;
        } else if (used == 1) {
            caps[0] = sizeA;
            caps[1] = total - sizeA;
        } else {  // used == 2, not a member
            caps[1] = startB;
            caps[2] = sizeB;
            caps[3] = total - startB - sizeB;
        }
        // Entry 0 is the whole disk, 1 to 4 are the part capacities, and 5 to 8 receive the
        // widths, so the width of part i is values[i + 4]. The capacities are clamped to fit an
        // int.
        int values[9] = {};
        values[0] = BarValue(d.capacity);
        for (int i = 0; i < 4; ++i)
            values[i + 1] = static_cast<int>(std::clamp<int64_t>(caps[i], INT32_MIN, INT32_MAX));
        CVXRaidAPI::ComputeSegmentWidths(values, flag, layout.barWidth, layout.minPartWidth);

        int x = layout.barX;
        // Draws a part at x and moves x on by its width, so the calls below have to come in disk
        // order. A negative width counts as 0 and does not push the next part back.
        auto place = [&](int column, int width, const QBrush& brush, const PartTexts& texts) {
            const int w = std::max(0, width);
            DrawBarPart(GridChart(diskCharts, p, column), layout.partPlace(x, w, row), brush, texts);
            x += w;
        };
        const PartTexts newTexts = NewVolumeTexts(member, static_cast<uint32_t>(std::max<int64_t>(planSize, 0)));
        if (member >= 0 && used == 0) {
            place(ColumnSlotA, values[5], NewVolumeBrush(), newTexts);
            if (values[2] != 0)
                place(ColumnAfterA, values[6], FreeBrush(), FreeTexts(BarUnits(values[2]), false));
        } else if (member >= 0 && used == 1) {
            place(ColumnSlotA, values[5], VolumeBrush(a.colour), SlotTexts(a, BarUnits(values[1]), bad));
            place(ColumnSlotB, values[7], NewVolumeBrush(), newTexts);
            if (values[4] != 0)
                place(ColumnAfterB, values[8], FreeBrush(), FreeTexts(BarUnits(values[4]), false));
        } else if (member >= 0 && used == 2) {
            place(ColumnSlotA, values[5], NewVolumeBrush(), newTexts);
            if (values[2] != 0)
                place(ColumnAfterA, values[6], FreeBrush(), FreeTexts(BarUnits(values[2]), false));
            place(ColumnSlotB, values[7], VolumeBrush(b.colour), SlotTexts(b, BarUnits(values[3]), bad));
            if (values[4] != 0)
                place(ColumnAfterB, values[8], FreeBrush(), FreeTexts(BarUnits(values[4]), bad));
        } else if (used == 2) {
            // The first slot is empty here, so values[1] is 0 and the space ahead of the volume
            // sits in values[2]. It is drawn in the first slot's chart but takes its width from
            // values[6].
            place(ColumnSlotA, values[6], FreeBrush(), FreeTexts(BarUnits(values[2]), bad));
            place(ColumnSlotB, values[7], VolumeBrush(b.colour), SlotTexts(b, BarUnits(values[3]), bad));
            if (values[4] != 0)
                place(ColumnAfterB, values[8], FreeBrush(), FreeTexts(BarUnits(values[4]), bad));
        } else {  // used 1 or 3, not a member
            place(ColumnSlotA, values[5], VolumeBrush(a.colour), SlotTexts(a, BarUnits(values[1]), bad));
            if (values[2] != 0)
                place(ColumnAfterA, values[6], FreeBrush(), FreeTexts(BarUnits(values[2]), bad));
            if (used == 3) {
                place(ColumnSlotB, values[7], VolumeBrush(b.colour), SlotTexts(b, BarUnits(values[3]), bad));
                if (values[4] != 0)
                    place(ColumnAfterB, values[8], FreeBrush(), FreeTexts(BarUnits(values[4]), bad));
            }
        }
        // Adds up the parts from the same values their texts use, so the capacity in the disk box
        // agrees with the bar beside it.
        uint32_t shown = 0;
        for (int i = 1; i <= 4; ++i)
            shown += BarUnits(values[i]);
        DrawDiskBox(box, p, d, shown, layout.boxPlace(row));
    }
}
