/*
 * Runs the page on which the user either creates one RAID volume from ticked disks or deletes
 * ticked volumes. It draws from its own copy of the controller snapshot, while the selection
 * object holds the members and sizes of the new volume; table, disk map and size controls are
 * painted from these two. Choosing a level restarts the selection, ticking a disk updates it, and
 * the size controls change it while they are bound to a segment of the map. Apply builds the
 * request in full, asks, checks that its basis still holds, and then hands it to the worker thread
 * and locks the controls.
 */
#include "ConfigurationAdvPage.h"

#include <QBrush>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFont>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>

#include "AdvDiskRows.h"
#include "ConfigPageParts.h"
#include "DeviceHold.h"
#include "DiskChart.h"
#include "DiskMapRow.h"
#include "PageDialogs.h"
#include "PageFrame.h"
#include "RaidRequest.h"
#include "RequestBasis.h"
#include "SizeSpinBox.h"
#include "VXRaidAPI.h"
#include "VXRaidDefs.h"

namespace {

constexpr int kLevels = 7;
constexpr int kSlots = 5;
constexpr int kPorts = 5;
// One chart for each port and column. Dividing a chart id by advmap::kColumns gives the port,
// which the size code relies on to find the member behind a segment.
constexpr int kCharts = 25;
// Where the spin box rests, disabled, while no member is bound to the size controls.
constexpr int kSpinX = 210;
// Left edge of a bound spin box of plain width. Its right edge, 208 + 80 = 288, is the fixed point
// from which placeSizeControls lets a wider box grow and from which the slider gap is measured.
constexpr int kSpinXBound = 208;
constexpr int kSpinWidth = 80;
constexpr int kControlHeight = 20;
// A size spin box wider than kSpinWidth (a long value) grows to the left as far as the RAID
// table's left edge, then to the right, where the slider gives way: the slider keeps its gap to
// the spin box and its right end.
constexpr int kSizeLineLeft = 180;
constexpr int kSliderGap = advmap::kBarX - (kSpinXBound + kSpinWidth);

const char* const kRadioHover = "QRadioButton:hover {color: white; background-color: blue;}";
const char* const kCheckHover = "QCheckBox:hover {color: white; background-color: blue;}";

QString Common(int entry)
{
    return VXRaidTr(g_szCommonText[entry]);
}

QString PageTitle()
{
    return Common(13);
}

QBrush SizedBrush()
{
    return QBrush(QColor(QStringLiteral("darkred")), Qt::Dense5Pattern);
}

using diskmap::DiskBoxBrush;
using diskmap::FreeBrush;
using diskmap::NewVolumeBrush;
using diskmap::VolumeBrush;

using configparts::UncheckRadio;

bool InList(const int* list, int n, int value)
{
    // A null list holds nothing, so callers without ticks can pass nullptr.
    return list != nullptr && std::find(list, list + n, value) != list + n;
}

}  // namespace

ConfigurationAdvPage::ConfigurationAdvPage(QWidget* parent) : QWidget(parent), configureThread(nullptr)
{
    // Builds no widgets and connects nothing; the constructor below makes the page with its
    // controls.
    std::memset(static_cast<void*>(controllerBlocks), 0, sizeof(controllerBlocks));
}

ConfigurationAdvPage::ConfigurationAdvPage(QPixmap* pageBackground, unsigned char nController, QWidget* parent)
    : QWidget(parent), background(pageBackground), currentController(nController), configureThread(nullptr)
{
    // The page keeps four controller blocks, so a higher number falls back to the first.
    if (currentController > 3)
        currentController = 0;
    const int W = background != nullptr && !background->isNull() ? background->width() : 609;
    const int H = background != nullptr && !background->isNull() ? background->height() : 391;

    // The snapshot comes before the widgets, because the level radios, the delete boxes and the
    // disk map are filled from it. The board list is made from the same copy, so that later
    // refreshes have something to follow the board from.
    takeSnapshot(false);
    shownBoards = configparts::BoardsOf(controllerBlocks, controllerCount);
    selection.restart(-1);
    m_titleLabel = SetUpPageFrame(this, background, PageTitle());
    m_titleLabel->show();

    controllerLabel = configparts::CreateControllerCaption(this);
    controllerLabel->setGeometry(10, 35, 160, 25);
    configparts::SetControllerCaption(controllerLabel, currentController, boardGone);
    controllerLabel->show();

    auto* modeGroup = new QGroupBox(Common(17), this);
    auto* modeLayout = new QVBoxLayout(modeGroup);
    createRaidRadio = new QRadioButton(tr("Create RAID"));
    deleteRaidRadio = new QRadioButton(tr("Delete RAID"));
    for (QRadioButton* r : {createRaidRadio, deleteRaidRadio}) {
        r->setStyleSheet(QLatin1String(kRadioHover));
        modeLayout->addWidget(r);
        connect(r, &QRadioButton::toggled, this, &ConfigurationAdvPage::slotSelectConfigureRaidOption);
    }
    modeGroup->setAlignment(Qt::AlignHCenter);
    modeGroup->setGeometry(10, 61, 160, 74);
    modeGroup->show();

    createGroupBox = new QGroupBox(tr("Create RAID"), this);
    auto* createLayout = new QVBoxLayout(createGroupBox);
    createLevelRadios(createLayout);
    // This runs before the note label exists, which is why updateLevelNote tests the label for
    // null.
    updateLevelAvailability(currentController, -1);
    createGroupBox->setAlignment(Qt::AlignHCenter);
    createGroupBox->setGeometry(10, 137, 160, H - 232);
    createGroupBox->hide();

    deleteGroupBox = new QGroupBox(tr("Delete RAID"), this);
    auto* deleteLayout = new QVBoxLayout(deleteGroupBox);
    createDeleteCheckBoxes(deleteLayout);
    // Index and slot are the same for these boxes, so filling them needs nothing but the copied
    // controller info.
    fillDeleteCheckBoxes(currentController);
    deleteGroupBox->setAlignment(Qt::AlignHCenter);
    deleteGroupBox->setGeometry(10, 137, 160, H - 232);
    deleteGroupBox->hide();

    passwordGroupBox = configparts::CreatePasswordBox(this, &passwordEdit);
    connect(passwordEdit, &QLineEdit::textEdited, this, &ConfigurationAdvPage::slotPasswordChanged);
    connect(passwordGroupBox, &QGroupBox::toggled, this, &ConfigurationAdvPage::slotPasswordGroupBoxTriggered);
    passwordGroupBox->setGeometry(10, H - 94, 160, 64);
    passwordGroupBox->show();

    createDiskRows();
    levelNoteLabel = new QLabel(this);
    levelNoteLabel->setWordWrap(true);
    levelNoteLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    levelNoteLabel->hide();

    raidTable = configparts::CreateRaidTable(this, &tableWidth);
    raidTable->setGeometry(180, 38, W - 211, 73);
    raidTable->show();

    sizeSlider = new QSlider(Qt::Horizontal, this);
    sizeSlider->setFocusPolicy(Qt::StrongFocus);
    sizeSlider->setTickPosition(QSlider::TicksBothSides);
    sizeSlider->setTickInterval(5);
    sizeSlider->setSingleStep(1);
    sizeSlider->setMinimum(1);
    sizeSpinBox = new SizeSpinBox(this);
    sizeSpinBox->setGeometry(kSpinX, 280, kSpinWidth, kControlHeight);
    sizeSlider->setGeometry(advmap::kBarX, 280, advmap::kBarWidth, kControlHeight);
    sizeSpinBox->hide();
    sizeSlider->hide();
    // A press or a drag on the controls, enabled or not, stays with them: it never reaches the
    // main window, which a drag on its face moves.
    sizeSlider->setAttribute(Qt::WA_NoMousePropagation);
    sizeSpinBox->setAttribute(Qt::WA_NoMousePropagation);
    // Slider and spin box drive each other. Each slot blocks the signals of the other control
    // while it sets it, otherwise one move would bounce between the two.
    connect(sizeSlider, &QSlider::valueChanged, this, &ConfigurationAdvPage::slotUpdateSpinBox);
    connect(sizeSlider, &QSlider::sliderReleased, this, &ConfigurationAdvPage::slotUpdateRaidInfo);
    connect(sizeSpinBox, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
            &ConfigurationAdvPage::slotUpdateSlider);

    applyButton = configparts::CreatePageButton(this, VXRaidTr(g_szButtonText[0]), VXRaidTr(g_szButtonText[4]));
    // A size typed and not yet committed is taken before Apply acts, as a focus change would.
    connect(applyButton, &QPushButton::pressed, sizeSpinBox, &SizeSpinBox::commitTyped);
    connect(applyButton, &QPushButton::clicked, this, &ConfigurationAdvPage::slotConfigureRaid);
    applyButton->setGeometry(W - 190, H - 22, 80, 22);
    applyButton->show();
    cancelButton = configparts::CreatePageButton(this, VXRaidTr(g_szButtonText[1]), VXRaidTr(g_szButtonText[5]));
    connect(cancelButton, &QPushButton::clicked, this, &ConfigurationAdvPage::slotCancel);
    cancelButton->setGeometry(W - 100, H - 22, 80, 22);
    cancelButton->show();

    // This has to come after the widgets are built: the toggled signal runs
    // slotSelectConfigureRaidOption at once, which goes on to redraw the table, the disk map, the
    // password box and the buttons.
    createRaidRadio->setChecked(true);
    connect(&configureThread, &ConfigureRaidThread::Finished, this, [this](const RequestOutcome& outcome) {
        // A run stopped before its send was given up by whoever stopped it: nothing to tell.
        if (outcome.stopped)
            return;
        // A refusal carries a text of its own from the worker and starts the page over. For the
        // other outcomes slotUpdateFinish acts just when nothing was sent.
        if (outcome.refused())
            slotRequestRefused(outcome.result);
        else
            slotUpdateFinish(outcome.sent(), outcome.result);
    });
}

ConfigurationAdvPage::~ConfigurationAdvPage()
{
    // A request still waiting for the device is dropped; one being sent is finished first.
    configureThread.stopAndWait();
}

QRadioButton* ConfigurationAdvPage::levelRadio(int level) const
{
    return level >= 0 && level < kLevels ? levelRadios[level] : nullptr;
}

QCheckBox* ConfigurationAdvPage::deleteCheckBox(int slot) const
{
    return slot >= 0 && slot < kSlots ? deleteCheckBoxes[slot] : nullptr;
}

QCheckBox* ConfigurationAdvPage::diskCheckBox(int port) const
{
    return port >= 0 && port < kPorts ? diskCheckBoxes[port] : nullptr;
}

DiskChart* ConfigurationAdvPage::diskChart(int id) const
{
    return id >= 0 && id < kCharts ? diskCharts[id] : nullptr;
}

// ---- Construction ---------------------------------------------------------------------------

void ConfigurationAdvPage::takeSnapshot(bool evenWithoutController)
{
    configparts::CopyControllerSnapshot(controllerBlocks, &controllerCount, evenWithoutController);
}

const CONTROLLER_BLOCK& ConfigurationAdvPage::block(unsigned char nController) const
{
    // A number past 3 falls back to block 0, so the reference is valid whatever the caller passes.
    return controllerBlocks[nController < 4 ? nController : 0];
}

const KRC5X_CONTROLLER_INFO& ConfigurationAdvPage::info(unsigned char nController) const
{
    return block(nController).controllerInfo;
}

void ConfigurationAdvPage::createLevelRadios(QVBoxLayout* layout)
{
    // Connected after the radios are made and while none is checked, so building them triggers no
    // redraw.
    configparts::CreateLevelRadios(layout, levelRadios, kLevels);
    for (QRadioButton* r : levelRadios)
        connect(r, &QRadioButton::toggled, this, &ConfigurationAdvPage::slotSelectRaidType);
}

void ConfigurationAdvPage::createDeleteCheckBoxes(QVBoxLayout* layout)
{
    // The index of a box is the volume's slot in the controller info, not its row in the table.
    // slotDeleteRaidSelectionChanged records the index as the slot to delete.
    for (int i = 0; i < kSlots; ++i) {
        deleteCheckBoxes[i] = new QCheckBox;
        deleteCheckBoxes[i]->setStyleSheet(QLatin1String(kCheckHover));
        layout->addWidget(deleteCheckBoxes[i]);
        connect(deleteCheckBoxes[i], &QCheckBox::toggled, this, &ConfigurationAdvPage::slotDeleteRaidSelectionChanged);
    }
    noRaidLabel = new QLabel(QStringLiteral("No Raid!"));
    layout->addWidget(noRaidLabel);
    layout->addStretch(1);
}

void ConfigurationAdvPage::createDiskRows()
{
    // Starting positions only: paintLine moves the charts to their line and gives the segments
    // their own x and width. A chart belongs to a port for the page's whole life; the line it
    // stands on may change.
    const int x[5] = {advmap::kBoxX, 295, 405, 515, 554};
    const int w[5] = {advmap::kBoxWidth, 110, 110, 39, 25};
    for (int r = 0; r < kPorts; ++r) {
        diskCheckBoxes[r] = new QCheckBox(this);
        connect(diskCheckBoxes[r], &QCheckBox::toggled, this, &ConfigurationAdvPage::slotSelectDisk);
        diskCheckBoxes[r]->setGeometry(advmap::kCheckBoxX, 131 + 43 * r, advmap::kCheckBoxSize, advmap::kCheckBoxSize);
        diskCheckBoxes[r]->setEnabled(false);
        diskCheckBoxes[r]->hide();
        for (int c = 0; c < advmap::kColumns; ++c) {
            auto* chart = new DiskChart(QColor(206, 222, 220), this);
            chart->setFont(diskmap::ChartFont());
            diskCharts[advmap::ChartId(r, c)] = chart;
            // Column 0 is the disk box. The double-click carries the chart id, from which
            // slotShowSlider finds the port.
            if (c >= 1 && c <= 3)
                connect(chart, &DiskChart::MouseDoubleClicked, this, &ConfigurationAdvPage::slotShowSlider);
            chart->setGeometry(x[c], advmap::LineTop(r), w[c], advmap::kLineHeight);
            chart->hide();
        }
    }
}

// ---- Modes, levels, refresh -----------------------------------------------------------------

void ConfigurationAdvPage::uncheckLevelRadios()
{
    for (QRadioButton* r : levelRadios)
        UncheckRadio(r);
}

// Clears the level radios, shows those the model reports for the controller, and enables the ones
// that have enough disks with room. Checking `levelToKeep` again emits toggled(true), so
// slotSelectRaidType restarts the selection and redraws before this returns. The toggled(false)
// from unchecking is ignored by that slot.
void ConfigurationAdvPage::updateLevelAvailability(unsigned char nController, int levelToKeep)
{
    for (QRadioButton* r : levelRadios) {
        UncheckRadio(r);
        r->setEnabled(false);
        r->setToolTip(QString());
        r->hide();
    }
    // Zero until counted, so the return below for a page without a board leaves no old count
    // behind.
    disksWithRoom = 0;
    uint8_t levels[7] = {};
    const int count = std::clamp(g_VXRaidAPI.GetSupportedRaidLevels(nController, levels), 0, kLevels);
    // Shown ahead of the board test, so without a board the levels stay in sight but disabled.
    for (int i = 0; i < count; ++i)
        if (levels[i] < kLevels)
            levelRadios[levels[i]]->show();
    if (!showsBoard()) {
        updateLevelNote();
        return;
    }
    // May be negative, hence the clamp for the count used in texts. The comparisons below can take
    // the raw value, since anything under 2 enables nothing.
    const int f = CVXRaidAPI::GetFreePorts(&block(nController));
    disksWithRoom = std::max(f, 0);
    bool kept = false;
    for (int i = 0; i < count; ++i) {
        const int level = levels[i];
        if (level >= kLevels)
            continue;
        bool enable = false;
        // These steps have to agree with DisksNeeded, which words the tooltip. With 3 disks, RAID
        // 5 (needs 3) is enabled and RAID 10 (needs 4) is greyed and says so; with 2 disks, RAID
        // 0, RAID 1 and LARGE are left.
        if (f == 2)
            enable = level == advsel::kLevelRaid0 || level == advsel::kLevelRaid1 || level == advsel::kLevelLarge;
        else if (f == 3)
            enable = level != advsel::kLevelRaid10;
        else if (f >= 4)
            enable = true;
        if (!enable) {
            // A greyed level says why.
            levelRadios[level]->setToolTip(LevelNeedText(level, disksWithRoom));
            continue;
        }
        levelRadios[level]->setEnabled(true);
        // `kept` lets the level be checked once even if the model lists it twice, as each check
        // restarts the selection.
        if (!kept && level == levelToKeep) {
            kept = true;
            levelRadios[level]->setChecked(true);
        }
    }
    updateLevelNote();
}

namespace {

// The disks a new volume of `level` needs at least.
int DisksNeeded(int level)
{
    // The minimum per level, matching both the steps in updateLevelAvailability and the member
    // counts that CreateComplete asks for. The default of 2 covers RAID 0, RAID 1 and LARGE.
    switch (level) {
    case advsel::kLevelRaid3:
    case advsel::kLevelClone:
    case advsel::kLevelRaid5:
        return 3;
    case advsel::kLevelRaid10:
        return 4;
    default:
        return 2;
    }
}

}  // namespace

QString ConfigurationAdvPage::LevelNeedText(int level, int disksWithRoom)
{
    // An empty text means there is nothing to explain: the level is unknown or has its disks. RAID
    // 5 with 2 disks passes this test and is told that it needs 3 and has 2.
    if (level < 0 || level >= kLevels || disksWithRoom >= DisksNeeded(level))
        return {};
    return tr("%1 needs at least %2 disks with room for a new volume; this controller has %3.")
        .arg(VXRaidTr(g_szRaidLevelName[level]))
        .arg(DisksNeeded(level))
        .arg(disksWithRoom);
}

QString ConfigurationAdvPage::NoLevelText(int disksWithRoom)
{
    return tr("No RAID level can be chosen: a new volume needs at least 2 disks with room for it, and this "
              "controller has %1.")
        .arg(disksWithRoom);
}

void ConfigurationAdvPage::updateLevelNote()
{
    if (levelNoteLabel == nullptr)
        return;
    bool offered = false;
    // isHidden gives the radio's own state. isVisible would also be false while the group box or
    // the whole page is off screen, and the note would then be lost.
    for (QRadioButton* r : levelRadios)
        offered = offered || !r->isHidden();
    // Said under the disk map, where the size controls would stand, while creation is chosen and
    // every level the controller offers lacks disks.
    const bool tell = showsBoard() && createRaidRadio != nullptr && createRaidRadio->isChecked() && offered &&
                      disksWithRoom < DisksNeeded(advsel::kLevelRaid0);
    if (!tell) {
        levelNoteLabel->hide();
        levelNoteLabel->clear();
        return;
    }
    const int H = background != nullptr && !background->isNull() ? background->height() : 391;
    // Depends on mapLines, so updateDiskCharts calls this again after it has laid out the lines.
    // With the default height of 391 the Apply button stands at 391 - 22 = 369 and the note ends
    // at 367, the same as the fallback H - 24.
    const int top = advmap::LineTop(mapLines) + 4;
    const int bottom = applyButton != nullptr ? applyButton->y() - 2 : H - 24;
    levelNoteLabel->setText(NoLevelText(disksWithRoom));
    // A map that reaches down to the buttons would give a negative height, so it is held at zero.
    levelNoteLabel->setGeometry(advmap::kCheckBoxX, top, advmap::kBarX + advmap::kBarWidth - advmap::kCheckBoxX,
                                std::max(bottom - top, 0));
    levelNoteLabel->show();
}

void ConfigurationAdvPage::fillDeleteCheckBoxes(unsigned char nController)
{
    // Unticked without the selection slot: the callers reset the selection and redraw themselves.
    for (QCheckBox* box : deleteCheckBoxes) {
        const QSignalBlocker block(box);
        box->setChecked(false);
        box->hide();
    }
    // The boxes were unticked with their signals blocked, so the slot that normally recounts has
    // not run and the count is reset by hand.
    nTickedVolumes = 0;
    // While the chosen board is gone the list is of no board: not even "none".
    noRaidLabel->setVisible(!boardGone);
    if (!showsBoard())
        return;
    VOLUME_LIST volumes{};
    const int n = std::clamp(CVXRaidAPI::GetVolumes(&info(nController), &volumes), 0, kSlots);
    if (n == 0) {
        noRaidLabel->show();
        return;
    }
    noRaidLabel->hide();
    for (int i = 0; i < n; ++i) {
        // The list is dense but the boxes go by slot: with volumes in slots 0 and 3, i = 1 fills
        // box 3. Boxes of empty slots stay hidden, which also keeps them out of the count of
        // ticked volumes.
        const int slot = volumes.volumeSlots[i];
        if (slot >= kSlots)
            continue;
        QString name;
        CVXRaidAPI::BytesToTrimmedString(volumes.volumes[i].name, name, 41);
        deleteCheckBoxes[slot]->setText(QStringLiteral("%1\n(%2)").arg(name, advmap::SizeText(volumes.volumes[i].capacity)));
        deleteCheckBoxes[slot]->setEnabled(true);
        deleteCheckBoxes[slot]->show();
    }
}

int ConfigurationAdvPage::selectedRaidLevel() const
{
    for (int i = 0; i < kLevels; ++i)
        if (levelRadios[i]->isChecked())
            return i;
    // With no level chosen the result is -1, a value that Selection::restart and
    // updateLevelAvailability both take as none.
    return -1;
}

void ConfigurationAdvPage::lockControls()
{
    for (QRadioButton* r : levelRadios) {
        UncheckRadio(r);
        r->setEnabled(false);
    }
    // While this is set and a board is shown, slotDeleteRaidSelectionChanged zeroes the count of
    // ticked volumes and returns. Without it, each box unticked here would redraw the table and
    // the disk map and could raise a password refusal.
    lockingControls = true;
    for (QCheckBox* box : deleteCheckBoxes) {
        if (!box->isHidden() && box->isChecked())
            box->setChecked(false);
        box->setEnabled(false);
    }
    lockingControls = false;
    for (QCheckBox* box : diskCheckBoxes)
        box->setEnabled(false);
    // Also turns off Apply and Cancel, so no second request can be started from the buttons while
    // one is handed over.
    resetPasswordBox();
}

void ConfigurationAdvPage::refreshRaidView(bool existingMode, unsigned char nController, int level, const int* list,
                                           int n)
{
    if (existingMode) {
        fillRaidTable(true, nController, -1, list, n);
        updateDiskCharts(true, nController, -1, list, n);
    } else {
        // The list is dropped in this mode. A count of zero makes updateDiskCharts build the map
        // from scratch, which unticks the disks and empties the selection.
        fillRaidTable(false, nController, level, nullptr, 0);
        updateDiskCharts(false, nController, level, nullptr, 0);
    }
}

void ConfigurationAdvPage::setApplyEnabled(bool enabled)
{
    applyButton->setEnabled(enabled);
    // Cancel follows Apply: there is something to take back just when there is something to apply.
    cancelButton->setEnabled(enabled);
}

void ConfigurationAdvPage::resetPasswordBox()
{
    passwordEdit->clear();
    passwordGroupBox->setChecked(false);
    passwordGroupBox->setEnabled(false);
    // Must stay last: unchecking the box above can run slotPasswordGroupBoxTriggered, which turns
    // Apply on for a complete create request. Callers that want Apply on set it after this call.
    setApplyEnabled(false);
}

void ConfigurationAdvPage::slotSelectConfigureRaidOption(bool bChecked)
{
    // Switching the mode toggles both radios; the one being switched off is ignored, so the view
    // is rebuilt once.
    if (!bChecked)
        return;
    if (createRaidRadio->isChecked()) {
        nTickedVolumes = 0;
        deleteGroupBox->hide();
        createGroupBox->show();
        // Called directly because the level radio kept its check while its group was hidden, so no
        // toggled signal would come. Returning to creation therefore starts afresh with the level
        // chosen before, but with no disks ticked.
        slotSelectRaidType(true);
    } else if (deleteRaidRadio->isChecked()) {
        // Drops the members but keeps the level.
        selection.restart(selection.level());
        sliderChartId = -1;
        createGroupBox->hide();
        deleteGroupBox->show();
        // The argument is not used; the call recounts the boxes, so volumes still ticked from an
        // earlier visit to this mode count again.
        slotDeleteRaidSelectionChanged(false);
    }
    updateLevelNote();
}

// Starts a new selection for the level that is checked and enabled: the table lists the existing
// volumes, and the map offers the disks that can take part. If no level qualifies, or no board is
// shown, the page falls through to the plain view of existing volumes with password box and
// buttons off.
void ConfigurationAdvPage::slotSelectRaidType(bool bChecked)
{
    if (!bChecked)
        return;
    selection.restart(-1);
    sliderChartId = -1;
    passwordEdit->clear();
    if (showsBoard()) {
        for (int i = 0; i < kLevels; ++i) {
            if (!levelRadios[i]->isEnabled() || !levelRadios[i]->isChecked())
                continue;
            selection.restart(i);
            // The table is filled in existing mode although a level is chosen, because the new
            // volume gets its row only when it has two members. The map call with a count of zero
            // draws the offered disks and places the disabled size controls.
            fillRaidTable(true, currentController, -1, nullptr, 0);
            updateDiskCharts(false, currentController, i, nullptr, 0);
            passwordGroupBox->setEnabled(true);
            passwordGroupBox->setChecked(false);
            setApplyEnabled(false);
            return;
        }
    }
    refreshRaidView(true, currentController, -1, nullptr, 0);
    passwordGroupBox->setChecked(false);
    passwordGroupBox->setEnabled(false);
    setApplyEnabled(false);
}

// The delete ticks and the selection are cleared before the password box is reset. Unchecking the
// box looks at both: volumes still ticked could bring up the refusal for protected volumes.
void ConfigurationAdvPage::slotCancel()
{
    updateLevelAvailability(currentController, -1);
    fillDeleteCheckBoxes(currentController);
    selection.restart(-1);
    refreshRaidView(true, currentController, -1, nullptr, 0);
    resetPasswordBox();
}

void ConfigurationAdvPage::slotUpdateSelectedInfo(QByteArray currentItem)
{
    if (currentItem.size() < 2)
        return;
    // The second byte of the key is the controller's place; the first is not looked at here.
    // Shorter keys are ignored above.
    const auto c = static_cast<unsigned char>(currentItem.at(1));
    if (c == kNoBoard) {
        // Whichever board has the number now is not the one chosen: none of it is shown.
        boardGone = true;
        // showsBoard is false from here on, so this call empties the table and the map instead of
        // redrawing them.
        showController(false);
        configparts::SetControllerCaption(controllerLabel, currentController, boardGone);
        return;
    }
    // Choosing the place already shown is no change and keeps what the user has ticked, unless the
    // page's board was gone: then the same number is a new choice and the page is filled again.
    if ((c == currentController && !boardGone) || c > 3)
        return;
    boardGone = false;
    // The key names a place of the model's snapshot, which the page's copy may not have caught up
    // with yet: the board is the one listed there now.
    shownBoards = configparts::ModelBoards();
    currentController = c;
    showController(false);
    controllerLabel->setText(QStringLiteral("%1 %2").arg(Common(1)).arg(c + 1));
    controllerLabel->repaint();
}

void ConfigurationAdvPage::showController(bool offerCreation)
{
    // Nothing chosen for another board stays: no volume ticked for deletion, no disk for a new one.
    // A board the page was moved to without the user's choice is offered as at first, for creation.
    if (offerCreation && !createRaidRadio->isChecked())
        createRaidRadio->setChecked(true);
    updateLevelAvailability(currentController, -1);
    fillDeleteCheckBoxes(currentController);
    selection.restart(-1);
    // Cleared along with the selection, since a chart id left over would name a segment that is no
    // longer part of any new volume.
    sliderChartId = -1;
    refreshRaidView(true, currentController, -1, nullptr, 0);
    resetPasswordBox();
}

bool ConfigurationAdvPage::showsBoard() const
{
    // The drawing functions ask this first and, when it is false, clear what they own and return.
    return g_VXRaidAPI.IsControllerPresent() && !boardGone;
}

bool ConfigurationAdvPage::followBoard()
{
    // Compares the list from the last call with the page's own copy, so takeSnapshot has to run
    // before it. shownBoards and currentController are both brought up to date, whatever the
    // result.
    return configparts::FollowShownBoard(shownBoards, currentController,
                                         configparts::BoardsOf(controllerBlocks, controllerCount));
}

void ConfigurationAdvPage::slotRefreshGUIData()
{
    takeSnapshot(true);
    const bool otherBoard = followBoard();
    if (g_VXRaidAPI.IsConfiguring()) {
        // With a request under way and no controller listed at all, the page is left as it stands
        // and the configuring flag stays set. Any other refresh ends the configuring state.
        if (!g_VXRaidAPI.IsControllerPresent() && controllerCount == 0)
            return;
        g_VXRaidAPI.SetConfiguring(false);
    }
    // The page's board is listed elsewhere now, or another board took its place.
    if (otherBoard) {
        showController(true);
        configparts::SetControllerCaption(controllerLabel, currentController, boardGone);
        return;
    }
    fillDeleteCheckBoxes(currentController);
    bool restarted = false;
    if (createRaidRadio->isChecked()) {
        // Read before updateLevelAvailability unchecks the radios, as the choice would be lost
        // otherwise.
        const int level = selectedRaidLevel();
        updateLevelAvailability(currentController, level);
        // Still checked means the level is still enabled, and slotSelectRaidType has already
        // restarted and redrawn the page for it. A RAID 5 choice whose free disks fell from 3 to 2
        // is not checked again, and the page goes through the full reset below.
        if (level >= 0 && levelRadios[level]->isChecked()) {
            setApplyEnabled(false);
            restarted = true;
        }
    } else {
        updateLevelAvailability(currentController, -1);
    }
    if (!restarted) {
        selection.restart(-1);
        refreshRaidView(true, currentController, -1, nullptr, 0);
        resetPasswordBox();
    }
    configparts::SetControllerCaption(controllerLabel, currentController, boardGone);
}

// ---- Disk map -------------------------------------------------------------------------------

void ConfigurationAdvPage::resetDiskMap()
{
    for (DiskChart* chart : diskCharts) {
        chart->setClickable(false, -1);
        // paintLine ignores a negative line, so a port that gets no line in the next layout is not
        // painted by a later repaint.
        chart->lineNumber = -1;
        chart->hide();
    }
    // Unticked without the selection slot (the lines are gone); the selection starts over.
    for (QCheckBox* box : diskCheckBoxes) {
        const QSignalBlocker block(box);
        box->setChecked(false);
        box->setEnabled(false);
        box->hide();
    }
    // The selection compares new ticks with the ones it recorded last. Since the boxes were just
    // unticked, the record has to be emptied too, or the next tick would be compared with disks
    // that are no longer ticked.
    selection.restart(selection.level());
}

// Draws one disk: its charts are found by port, while `line` decides the height at which they
// stand. A port or line out of range paints nothing, which covers ports whose stored line is -1.
void ConfigurationAdvPage::paintLine(int port, int line, const advmap::Line& picture)
{
    if (port < 0 || port >= kPorts || line < 0 || line >= kPorts)
        return;
    const int y = advmap::LineTop(line);
    DiskChart* box = diskCharts[advmap::ChartId(port, 0)];
    box->hide();
    // A QRect made from two corner points includes both, hence the minus one: corners 0 and 109
    // make a width of 110.
    box->setShape(0, QRect(QPoint(0, 0), QPoint(advmap::kBoxWidth - 1, advmap::kLineHeight - 1)), false);
    box->setBrush(DiskBoxBrush(), false);
    box->setBorderColor(Qt::white, false);
    box->setIconText(QPixmap(picture.abnormal ? QStringLiteral(":/Images/AbnormalDisk.png")
                                              : QStringLiteral(":/Images/NormalDisk.png")),
                     picture.label, false);
    box->setToolTipText(picture.tooltip);
    box->setGeometry(advmap::kBoxX, y, advmap::kBoxWidth, advmap::kLineHeight);
    box->show();
    for (int c = 1; c < advmap::kColumns; ++c) {
        const advmap::Piece& p = picture.pieces[c];
        DiskChart* chart = diskCharts[advmap::ChartId(port, c)];
        if (p.look == advmap::Look::Hidden) {
            // A hidden segment gives up its click id as well, so that nothing of its last use is
            // left when it is shown again.
            chart->setClickable(false, -1);
            chart->hide();
            continue;
        }
        chart->setShape(0, QRect(QPoint(0, 0), QPoint(p.width - 1, advmap::kLineHeight - 1)), false);
        switch (p.look) {
        case advmap::Look::Volume:
            chart->setBrush(VolumeBrush(p.colour), false);
            break;
        case advmap::Look::MarkedVolume:
            chart->setBrush(diskmap::MarkedVolumeBrush(p.colour), false);
            break;
        case advmap::Look::Free:
            chart->setBrush(FreeBrush(), false);
            break;
        case advmap::Look::NewVolume:
            chart->setBrush(NewVolumeBrush(), false);
            break;
        case advmap::Look::Sized:
            chart->setBrush(SizedBrush(), false);
            break;
        // Dealt with before the switch; listed so that the switch names each look.
        case advmap::Look::Hidden:
            break;
        }
        // A negative click id marks a segment that does not open the size controls.
        chart->setClickable(p.clickId >= 0, p.clickId);
        if (p.look == advmap::Look::Sized)
            chart->setBorder(3, Qt::DashDotLine, false);
        else
            chart->setBorder(2, Qt::SolidLine, false);
        chart->setText(p.label, p.look == advmap::Look::Free || p.look == advmap::Look::NewVolume);
        chart->setToolTipText(p.tooltip);
        chart->setGeometry(p.x, y, p.width, advmap::kLineHeight);
        chart->show();
    }
}

// Repaints the lines of those ports that are members now and passes over the rest, so callers may
// hand in a wider list. The selection must be up to date first, because place and size of each
// extent are taken from it.
void ConfigurationAdvPage::paintMemberLines(const std::vector<int>& ports)
{
    const KRC5X_CONTROLLER_INFO& ci = currentInfo();
    for (int port : ports) {
        const int j = selection.memberIndex(port);
        if (j < 0 || port < 0 || port >= kPorts)
            continue;
        // The line comes from the disk box, where updateDiskCharts stored it when it built the
        // map. sliderChartId is passed along so that the segment bound to the size controls can
        // keep its special look.
        paintLine(port, diskCharts[advmap::ChartId(port, 0)]->lineNumber, advmap::MemberLine(ci, port, selection.volume(), j, sliderChartId));
    }
}

// Works in three ways: existing mode draws the volumes and hides the size controls; a new volume
// with n == 0 lays the map out with the disks on offer; and n > 0 repaints just the member lines
// on the layout already there. In the last case only n counts, not the entries of `list`.
void ConfigurationAdvPage::updateDiskCharts(bool existingMode, unsigned char nController, int level, const int* list,
                                            int n)
{
    const bool present = showsBoard();
    // A repaint with ticked disks must not come through here: the reset would untick them and
    // empty the selection whose new size is about to be drawn.
    if (!present || existingMode || n == 0)
        resetDiskMap();
    if (!present)
        return;
    const KRC5X_CONTROLLER_INFO& ci = info(nController);
    // Every view lays the controller's active disks out on the same lines, in port order: choosing
    // a level leaves each disk where it was (under the mouse), and the disks that cannot take the
    // new volume keep their lines with their boxes greyed.
    ACTIVE_PORT_LIST active{};
    const int activeCount = std::clamp(CVXRaidAPI::GetActivePorts(&ci, &active), 0, kPorts);
    if (existingMode || n == 0)
        mapLines = 0;
    if (existingMode) {
        for (int k = 0; k < activeCount; ++k) {
            const int p = active.ports[k];
            if (p >= kPorts)
                continue;
            diskCheckBoxes[p]->setGeometry(advmap::kCheckBoxX, advmap::LineTop(k) + 13, advmap::kCheckBoxSize,
                                           advmap::kCheckBoxSize);
            diskCheckBoxes[p]->show();
            paintLine(p, k, advmap::ExistingLine(ci, p, list, n));
            mapLines = k + 1;
        }
        sliderChartId = -1;
        {
            // Blocked so that clearing the box cannot run slotUpdateSlider, which would go on to
            // apply a size.
            const QSignalBlocker block(sizeSpinBox);
            sizeSpinBox->clear();
        }
        sizeSpinBox->setEnabled(false);
        sizeSpinBox->hide();
        sizeSlider->setEnabled(false);
        sizeSlider->hide();
        updateLevelNote();
        return;
    }
    if (level == -1) {
        updateLevelNote();
        return;
    }
    FREE_PORT_LIST free{};
    const int count = std::clamp(CVXRaidAPI::GetFreePorts(&block(nController), &free), 0, kPorts);
    if (n == 0) {
        sliderChartId = -1;
        for (int k = 0; k < activeCount; ++k) {
            const int p = active.ports[k];
            if (p >= kPorts)
                continue;
            // A disk is tickable only if the model lists it as having room. The others are drawn
            // with their existing extents and a disabled box.
            bool offered = false;
            for (int i = 0; i < count; ++i)
                offered = offered || free.ports[i] == p;
            diskCheckBoxes[p]->setEnabled(offered);
            diskCheckBoxes[p]->setGeometry(advmap::kCheckBoxX, advmap::LineTop(k) + 13, advmap::kCheckBoxSize,
                                           advmap::kCheckBoxSize);
            diskCheckBoxes[p]->show();
            // Remembered for later repaints of single disks, which know the port but not the line.
            diskCharts[advmap::ChartId(p, 0)]->lineNumber = k;
            paintLine(p, k, offered ? advmap::FreeLine(ci, p) : advmap::ExistingLine(ci, p, nullptr, 0));
            mapLines = k + 1;
        }
        const int y = advmap::LineTop(mapLines);
        {
            const QSignalBlocker block(sizeSpinBox);
            sizeSpinBox->clear();
        }
        // Shown but disabled, to hold their place until a member is bound to them.
        sizeSpinBox->setEnabled(false);
        sizeSpinBox->setGeometry(kSpinX, y, kSpinWidth, kControlHeight);
        sizeSpinBox->show();
        {
            const QSignalBlocker block(sizeSlider);
            sizeSlider->setValue(2);
        }
        sizeSlider->setEnabled(false);
        sizeSlider->setGeometry(advmap::kBarX, y, advmap::kBarWidth, kControlHeight);
        sizeSlider->show();
        updateLevelNote();
        return;
    }
    // All ports with room are listed, and paintMemberLines picks out the members.
    std::vector<int> members;
    for (int k = 0; k < count; ++k)
        members.push_back(free.ports[k]);
    paintMemberLines(members);
}

// ---- RAID table -----------------------------------------------------------------------------

void ConfigurationAdvPage::fillRaidTable(bool existingMode, unsigned char nController, int level,
                                         const int* ticked, int nTicked)
{
    // The table is rebuilt from nothing each time. Clearing it first also means that the early
    // returns below leave it empty rather than out of date.
    configparts::ClearRaidTable(raidTable);
    if (!showsBoard())
        return;
    // In new-volume mode the request has to match the selection's level and carry no ticked
    // volumes; otherwise there is no row to add and the table stays empty.
    if (!existingMode && (level == -1 || level != selection.level() || nTicked != 0))
        return;
    const int n = std::clamp(nTicked, 0, kSlots);
    const KRC5X_CONTROLLER_INFO& ci = info(nController);

    auto cell = [this](int row, int column, const QString& text, const QColor& colour, Qt::ItemFlags flags) {
        auto* item = new QTableWidgetItem(text);
        item->setForeground(QBrush(colour, Qt::SolidPattern));
        item->setTextAlignment(Qt::AlignCenter);
        item->setFlags(flags);
        // The table takes ownership of the item. The pointer is returned so that callers can add
        // an icon or ask for its row later.
        raidTable->setItem(row, column, item);
        return item;
    };

    int row = 0;
    QTableWidgetItem* lastMarked = nullptr;
    // `s` is the slot and `row` the running number shown. Volumes in slots 0 and 3 appear as 1 and
    // 2, while the ticked list holds 0 and 3.
    for (int s = 0; s < kSlots; ++s) {
        const RAID_PORT& v = ci.volumes[s];
        if (v.inUse != kVolumeInUse)
            continue;
        const bool marked = existingMode && InList(ticked, n, s);
        raidTable->insertRow(row);
        const QColor colour = marked ? QColor(Qt::red) : QColor(Qt::black);
        QTableWidgetItem* number = cell(row, 0, QString::number(row + 1), colour, Qt::ItemIsEnabled);
        if (marked)
            number->setIcon(QIcon(QStringLiteral(":/Images/Delete.png")));
        QString name;
        CVXRaidAPI::BytesToTrimmedString(v.name, name, 41);
        cell(row, 1, name, colour, Qt::ItemIsEnabled);
        cell(row, 2, configparts::LevelName(v.level, v.memberCount), colour, Qt::ItemIsEnabled);
        cell(row, 3, advmap::SizeText(v.capacity), colour, Qt::ItemIsEnabled);
        QStringList disks;
        // Capped at the five member entries that are read. A member that is not present is left
        // out of the disk column but still counts in memberCount, from which LevelName tells RAID
        // 10 from RAID 1.
        const int members = std::min<int>(v.memberCount, 5);
        for (int j = 0; j < members; ++j)
            if (v.members[j].present == 1)
                disks << QStringLiteral("D%1").arg(v.members[j].port + 1);
        cell(row, 4, disks.join(QStringLiteral(", ")), colour, Qt::ItemIsEnabled);
        if (marked)
            lastMarked = number;
        ++row;
    }

    if (existingMode) {
        if (row == 0) {
            // With no volume in use, a single row carries the message in the name column; the
            // other cells are filled so that they get the same flags.
            raidTable->insertRow(0);
            for (int c = 0; c < 5; ++c) {
                auto* item = new QTableWidgetItem(c == 1 ? Common(20) : QString());
                if (c == 1) {
                    item->setForeground(QBrush(Qt::black, Qt::SolidPattern));
                    item->setTextAlignment(Qt::AlignCenter);
                }
                item->setFlags(Qt::ItemIsEnabled);
                raidTable->setItem(0, c, item);
            }
            return;
        }
        fitTableWidths();
        // The last ticked volume is brought into view once the widths are final.
        if (lastMarked != nullptr)
            configparts::KeepRowInView(raidTable, lastMarked->row());
        return;
    }

    const RAID_VOLUME& nv = selection.volume();
    // One member does not make a volume yet, so with a single ticked disk the table lists the
    // existing volumes alone.
    if (selection.memberCount() > 1) {
        raidTable->insertRow(row);
        // Blue text and no item flags set the planned row apart from the volumes that exist.
        const QColor blue(Qt::blue);
        cell(row, 0, QString::number(row + 1), blue, Qt::NoItemFlags);
        QTableWidgetItem* name = cell(row, 1, Common(19), blue, Qt::NoItemFlags);
        // The level is checked against the name table before it is used as an index.
        cell(row, 2, nv.nRaidLevel < kLevels ? VXRaidTr(g_szRaidLevelName[nv.nRaidLevel]) : QString(), blue,
             Qt::NoItemFlags);
        cell(row, 3, advmap::SizeText(nv.nSize), blue, Qt::NoItemFlags);
        QStringList disks;
        for (int j = 0; j < selection.memberCount(); ++j)
            disks << QStringLiteral("D%1").arg(nv.nMemberPort[j] + 1);
        cell(row, 4, disks.join(QStringLiteral(", ")), blue, Qt::NoItemFlags);
        fitTableWidths();
        configparts::KeepRowInView(raidTable, name->row());
        return;
    }
    if (row > 0)
        fitTableWidths();
}

void ConfigurationAdvPage::fitTableWidths()
{
    configparts::FitRaidTableWidths(raidTable, tableWidth);
}

// ---- Selection of the new volume's disks ----------------------------------------------------

void ConfigurationAdvPage::slotSelectDisk(bool /*bChecked*/)
{
    // The argument is not used: the whole set of ticks is read again. Going through the ports
    // upwards gives the ascending order that Selection::update requires, and n cannot exceed five.
    int ports[5] = {};
    int n = 0;
    for (int p = 0; p < kPorts; ++p)
        if (diskCheckBoxes[p]->isEnabled() && diskCheckBoxes[p]->isChecked())
            ports[n++] = p;
    const advsel::Change change = selection.update(currentInfo(), ports, n);
    // If the ticks are the same as last time, the map and the table are left alone and Apply alone
    // is judged again.
    if (change.changed) {
        // Any change of the ticks unbinds the size controls; the segment that carried them gets
        // its plain look back (the lines repainted below draw their own). They are bound again
        // below, to the same member when it still is one.
        const int boundPort = sliderChartId >= 0 && sliderChartId < kCharts ? sliderChartId / advmap::kColumns : -1;
        if (sliderChartId >= 0 && sliderChartId < kCharts) {
            const bool ticked = InList(ports, n, sliderChartId / advmap::kColumns);
            // A disk still ticked keeps a new-volume segment; one just unticked shows free space
            // there.
            diskCharts[sliderChartId]->setBrush(ticked ? NewVolumeBrush() : FreeBrush(), false);
            diskCharts[sliderChartId]->setBorder(2, Qt::SolidLine, true);
        }
        // Resets sliderChartId before the lines are painted, so that none of them is drawn as
        // bound. boundPort was saved above for this reason.
        releaseSizeControls();
        const KRC5X_CONTROLLER_INFO& ci = currentInfo();
        for (int p : change.freeLines)
            if (p >= 0 && p < kPorts)
                paintLine(p, diskCharts[advmap::ChartId(p, 0)]->lineNumber, advmap::FreeLine(ci, p));
        paintMemberLines(change.memberLines);
        if (change.tableChanged)
            fillRaidTable(false, currentController, selection.level(), nullptr, 0);
        // Comes after the repaint, because binding changes brush and border of a segment that the
        // repaint would otherwise draw over.
        bindSizeControls(boundPort);
    }
    const bool boxOn = passwordGroupBox->isEnabled() && passwordGroupBox->isChecked();
    setApplyEnabled(advsel::TicksAllowApply(n, selection.level(), boxOn, !passwordEdit->text().isEmpty()));
}

// ---- Size slider and spin box ---------------------------------------------------------------

void ConfigurationAdvPage::slotShowSlider(int nDiskChartID)
{
    if (nDiskChartID < 0 || nDiskChartID >= kCharts || selection.memberCount() == 0)
        return;
    const int row = nDiskChartID / advmap::kColumns;
    uint32_t room = 0;
    if (!advsel::SliderRoom(currentInfo(), selection.volume(), row, &room))
        return;
    if (nDiskChartID == sliderChartId)
        return;
    const int j = selection.memberIndex(row);
    if (j < 0)
        return;
    const int y = advmap::LineTop(mapLines);
    // For a room of 1000 units (32 to the GB) the remainder is 1000 & 31 = 8. SliderRoom has
    // already turned away a room under 1 GB, so `usable` needs no test here.
    const advsel::SizeLimits limits = advsel::LimitsForRoom(room);
    const uint32_t size = selection.volume().nMemberSize[j];
    {
        // Both controls are blocked while they are set up. sliderChartId still names the previous
        // segment here, so a signal could apply a half-set size to the wrong member.
        const QSignalBlocker blockSpin(sizeSpinBox);
        const QSignalBlocker blockSlider(sizeSlider);
        sizeSpinBox->setRemainder(limits.remainder);
        // The range is set before the value, because the spin box limits a value to the range it
        // has at that moment.
        sizeSpinBox->setRange(limits.spinMinimum, limits.spinMaximum);
        sizeSlider->setMaximum(limits.sliderMaximum);
        sizeSpinBox->setEnabled(true);
        // The spin box shows units as GB with the fraction, the slider whole GB: 1000 units give
        // 31.25 and 31.
        sizeSpinBox->setValue(size / 32.0);
        sizeSlider->setEnabled(true);
        sizeSlider->setValue(static_cast<int>(size >> 5));
    }
    placeSizeControls(y);
    // The segment bound before gets its plain look back before its id is overwritten.
    if (sliderChartId >= 0 && sliderChartId < kCharts) {
        diskCharts[sliderChartId]->setBrush(NewVolumeBrush(), false);
        diskCharts[sliderChartId]->setBorder(2, Qt::SolidLine, true);
    }
    sliderChartId = nDiskChartID;
    diskCharts[sliderChartId]->setBrush(SizedBrush(), false);
    diskCharts[sliderChartId]->setBorder(3, Qt::DashDotLine, true);
}

void ConfigurationAdvPage::bindSizeControls(int port)
{
    if (selection.memberCount() == 0)
        return;
    // Stays with the disk the controls were on if it is still a member, else moves to the first
    // member. A port of -1 is no member and so also ends up there.
    const int target = selection.memberIndex(port) >= 0 ? port : selection.volume().nMemberPort[0];
    const int j = selection.memberIndex(target);
    if (j < 0 || target >= kPorts)
        return;
    // Passing -1 as the bound chart lets each new segment come out with its plain new-volume look,
    // which is what the loop searches for.
    const advmap::Line line = advmap::MemberLine(currentInfo(), target, selection.volume(), j, -1);
    for (int c = 1; c < advmap::kColumns; ++c) {
        const advmap::Piece& piece = line.pieces[c];
        if (piece.look == advmap::Look::NewVolume && piece.clickId >= 0) {
            slotShowSlider(piece.clickId);
            return;
        }
    }
}

void ConfigurationAdvPage::placeSizeControls(int y)
{
    // A width of 80 gives left = 208; 100 gives 188. At 130 the left edge stops at 180, so the box
    // ends at 310, 22 past the usual 288, and the slider starts 22 to the right of kBarX.
    const int width = sizeSpinBox->widthForRange(kSpinWidth);
    const int right = kSpinXBound + kSpinWidth;  // one past the spin box's right edge
    const int left = std::max(kSizeLineLeft, right - width);
    sizeSpinBox->setGeometry(left, y, width, kControlHeight);
    sizeSpinBox->show();
    // The right end is fixed, so the slider becomes shorter when the spin box takes more space.
    const int sliderRight = advmap::kBarX + advmap::kBarWidth;
    const int sliderLeft = std::max(advmap::kBarX, left + width + kSliderGap);
    sizeSlider->setGeometry(sliderLeft, y, sliderRight - sliderLeft, kControlHeight);
    sizeSlider->show();
}

void ConfigurationAdvPage::slotUpdateSpinBox(int nValue)
{
    {
        const QSignalBlocker block(sizeSpinBox);
        // The slider counts whole GB and the room's remainder is added back: position 5 with a
        // remainder of 8 gives 5.25.
        sizeSpinBox->setValue(nValue + sizeSpinBox->remainder() / 32.0);
    }
    // A drag applies its size when the handle is let go (sliderReleased); every other move of the
    // slider (keys, wheel, groove, page steps, jumps to an end) at once.
    if (!sizeSlider->isSliderDown())
        slotUpdateRaidInfo();
}

void ConfigurationAdvPage::slotUpdateSlider(double dValue)
{
    {
        const QSignalBlocker block(sizeSlider);
        // The cast drops the fraction, so 31.25 puts the slider at 31. With its signals blocked
        // the slider does not write a value back into the spin box.
        sizeSlider->setValue(static_cast<int>(dValue));
    }
    slotUpdateRaidInfo();
}

// Takes the size from the spin box into the selection and repaints. Keys, typing and the end of a
// drag all arrive here.
void ConfigurationAdvPage::slotUpdateRaidInfo()
{
    // While no segment is bound there is no member to size, so a late signal from either control
    // is dropped.
    if (sliderChartId < 0 || sliderChartId >= kCharts || !sizeSpinBox->isEnabled())
        return;
    // A value of 10.7 with a remainder of 8 becomes 10 * 32 + 8 = 328 units, and the spin box is
    // then set to 10.25.
    const uint32_t size = advsel::SizeFromControls(sizeSpinBox->value(), sizeSpinBox->remainder());
    if (size == 0)
        return;
    // The controls show what is applied: whole gigabytes plus the room's remainder.
    {
        const QSignalBlocker blockSpin(sizeSpinBox);
        const QSignalBlocker blockSlider(sizeSlider);
        sizeSpinBox->setValue(size / 32.0);
        sizeSlider->setValue(static_cast<int>(size >> 5));
    }
    // The selection is changed before the two redraws, which read the sizes from it. Except for
    // LARGE, the size goes to all members, so more than one line can change.
    selection.applySize(sliderChartId / advmap::kColumns, size);
    // The ticked count tells updateDiskCharts to repaint the member lines and leave the layout and
    // the ticks alone.
    updateDiskCharts(false, currentController, selection.level(), selection.tickedPorts(), selection.tickedCount());
    fillRaidTable(false, currentController, selection.level(), nullptr, 0);
}

// Unbinds the size controls but leaves them in place, disabled. The segment that was bound is not
// repainted here; the caller gives it its plain look.
void ConfigurationAdvPage::releaseSizeControls()
{
    sliderChartId = -1;
    {
        const QSignalBlocker blockSlider(sizeSlider);
        const QSignalBlocker blockSpin(sizeSpinBox);
        sizeSlider->setValue(sizeSlider->minimum());
        sizeSpinBox->clear();
    }
    sizeSlider->setEnabled(false);
    sizeSpinBox->setEnabled(false);
}

// ---- Password box and delete selection ------------------------------------------------------

void ConfigurationAdvPage::slotDeleteRaidSelectionChanged(bool /*bChecked*/)
{
    // Counts the ticked boxes anew on each call, whichever box changed. The count is zeroed before
    // the early return below, so lockControls also ends with no volume ticked.
    nTickedVolumes = 0;
    if (showsBoard()) {
        if (lockingControls)
            return;
        for (int i = 0; i < kSlots; ++i)
            if (!deleteCheckBoxes[i]->isHidden() && deleteCheckBoxes[i]->checkState() == Qt::Checked)
                tickedVolumes[nTickedVolumes++] = i;
    }
    if (nTickedVolumes > 0) {
        bool protectedVolumes = false;
        uint8_t common[8] = {};
        // Fails when the ticked volumes have different passwords, since one request carries one
        // password. On success it tells whether they are protected and gives the password they
        // share.
        if (!CVXRaidAPI::GetVolumesPassword(&controllerBlocks[currentController], tickedVolumes, nTickedVolumes,
                                            &protectedVolumes, common)) {
            refuse(tr("You could NOT delete these RAIDs together since they have different passwords.\nPlease "
                      "delete them one by one."));
            // Unticked at once, so the refusal is shown once; the page is then reset below.
            for (QCheckBox* box : deleteCheckBoxes) {
                const QSignalBlocker block(box);
                box->setChecked(false);
            }
            nTickedVolumes = 0;
        } else {
            if (!protectedVolumes) {
                resetPasswordBox();
                // Follows resetPasswordBox, which turns Apply off.
                setApplyEnabled(true);
            } else {
                passwordGroupBox->setEnabled(true);
                passwordGroupBox->setChecked(true);
                // A password already typed is kept when the ticks change, as long as it opens the
                // new set. One that does not is cleared, and Apply waits for another.
                if (passwordEdit->text().isEmpty()) {
                    setApplyEnabled(false);
                } else if (typedPasswordOpens(common)) {
                    setApplyEnabled(true);
                } else {
                    passwordEdit->clear();
                    setApplyEnabled(false);
                }
            }
            refreshRaidView(true, currentController, -1, tickedVolumes, nTickedVolumes);
            return;
        }
    }
    // Reached with nothing ticked, with no board, and after the refusal above; all three end in
    // the plain view.
    refreshRaidView(true, currentController, -1, nullptr, 0);
    resetPasswordBox();
}

// For a new volume the box is the user's choice: switching it on makes Apply wait for a password,
// switching it off allows Apply again if the request is complete. For a deletion it mirrors the
// volumes, so it cannot be switched off while a protected one is ticked.
void ConfigurationAdvPage::slotPasswordGroupBoxTriggered(bool bChecked)
{
    const bool createMode = createRaidRadio->isChecked();
    if (bChecked) {
        if (createMode && selectedRaidLevel() >= 0) {
            passwordEdit->clear();
            setApplyEnabled(false);
        }
        return;
    }
    if (createMode) {
        passwordEdit->clear();
        if (advsel::CreateComplete(selectedRaidLevel(), selection.volume()))
            setApplyEnabled(true);
        return;
    }
    // Code that resets the page zeroes this count first, so its own unchecking of the box ends
    // here without a message.
    if (nTickedVolumes == 0)
        return;
    bool protectedVolumes = false;
    if (CVXRaidAPI::GetVolumesPassword(&controllerBlocks[currentController], tickedVolumes, nTickedVolumes,
                                       &protectedVolumes, nullptr) &&
        protectedVolumes) {
        {
            // Checked again with signals blocked, so that this slot does not run a second time for
            // a change the user did not make.
            const QSignalBlocker block(passwordGroupBox);
            passwordGroupBox->setChecked(true);
        }
        refuse(VXRaidTr(g_szConfigMessage[1]));
    }
}

void ConfigurationAdvPage::slotPasswordChanged(const QString& szPassword)
{
    if (szPassword.isEmpty()) {
        setApplyEnabled(false);
        return;
    }
    if (!IsPasswordCharsetText(szPassword)) {
        refuse(QStringLiteral("%1\n{%2}").arg(VXRaidTr(g_szConfigMessage[2]), g_szPasswordCharset));
        passwordEdit->clear();
        return;
    }
    // Whether the password opens the volumes is not tested while typing; applyDelete does that.
    // For creation the rest of the request has to be complete as well.
    if (!createRaidRadio->isChecked())
        setApplyEnabled(true);
    else if (advsel::CreateComplete(selectedRaidLevel(), selection.volume()))
        setApplyEnabled(true);
}

// ---- Apply ----------------------------------------------------------------------------------

void ConfigurationAdvPage::refuse(const QString& text, bool warning)
{
    if (warning)
        PageDialogsSeam().warning(this, PageTitle(), text);
    else
        PageDialogsSeam().information(this, PageTitle(), text);
}

bool ConfigurationAdvPage::confirm(const QString& text)
{
    return PageDialogsSeam().ask(this, QMessageBox::Information, PageTitle(), text, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

bool ConfigurationAdvPage::typedPasswordOpens(const uint8_t volumePassword[8]) const
{
    return RaidPasswordOpens(passwordEdit->text(), volumePassword, currentInfo().password);
}

void ConfigurationAdvPage::slotUpdateFinish(bool bSuccess, int /*nConfigureType*/)
{
    // A sent request is judged by the main window from the controller's events; one that never
    // reached the controller has no verdict to wait for, so the page offers its choices again.
    if (bSuccess)
        return;
    emit configurationNotSent();
    slotRequestEnded();
}

void ConfigurationAdvPage::slotRequestRefused(int)
{
    // The refusal after the question, only later: the progress dialog goes without a verdict and
    // the page shows the controller as the model holds it now.
    refuse(configureThread.refusalText());
    emit configurationWithdrawn();
    // Unlike slotRequestEnded, which refreshes in place and may keep the chosen level, this clears
    // the whole choice.
    startOver();
}

void ConfigurationAdvPage::slotRequestEnded()
{
    // A worker still waiting for the device ends without sending: the request was given up.
    if (configureThread.isRunning())
        configureThread.requestStop();
    slotRefreshGUIData();
}

void ConfigurationAdvPage::slotConfigureRaid()
{
    // Looks at three things: a configuration the model is still following, this page's own worker,
    // and a request pending from any other place in the program.
    if (g_VXRaidAPI.IsConfiguring() || configureThread.isRunning() || ConfigureRaidThread::AnyRequestPending()) {
        refuse(VXRaidTr(g_szConfigMessage[0]));
        return;
    }
    if (boardGone) {
        refuse(BoardGoneText());
        return;
    }
    if (const QString notWatched = NotWatchedRefusalNow(g_VXRaidAPI, currentController); !notWatched.isEmpty()) {
        refuse(notWatched);
        return;
    }
    if (deleteRaidRadio->isChecked())
        applyDelete();
    else if (createRaidRadio->isChecked())
        applyCreate();
}

// Both questions run an event loop, and the monitor's refreshes reach the page while one is open
// (a refresh restarts the selection and clears the password box). So each request is made in full
// before its question and sent after Yes only if the controller still shows what it was made from.
void ConfigurationAdvPage::applyDelete()
{
    if (nTickedVolumes == 0) {
        refuse(tr("No RAID is selected for removal."));
        return;
    }
    // This refers to the page's own copy, which a refresh during the question overwrites. After
    // the question, the code goes by the request and its basis and no longer reads the block.
    const CONTROLLER_BLOCK& block = controllerBlocks[currentController];
    bool protectedVolumes = false;
    uint8_t common[8] = {};
    // Volumes with different passwords were already refused when they were ticked, so there is
    // nothing to say here.
    if (!CVXRaidAPI::GetVolumesPassword(&block, tickedVolumes, nTickedVolumes, &protectedVolumes, common))
        return;
    if (protectedVolumes) {
        const QString typed = passwordEdit->text();
        if (typed.isEmpty()) {
            // The volumes' password is wiped before the dialog opens, so it does not stay on the
            // stack while the message is on screen. The path below wipes it right after the
            // comparison for the same reason.
            WipeBytes(common, sizeof(common));
            refuse(VXRaidTr(g_szConfigMessage[3]));
            return;
        }
        const bool opens = typedPasswordOpens(common);
        WipeBytes(common, sizeof(common));
        if (!opens) {
            refuse(VXRaidTr(g_szConfigMessage[4]));
            return;
        }
    }
    RequestChoices choices;
    choices.type = CONFIGURE_ADV_DELETE;
    // Limited to the slots the request can hold.
    choices.volumeCount = std::min(nTickedVolumes, int{kRequestVolumes});
    for (int i = 0; i < choices.volumeCount; ++i)
        choices.volumeSlots[i] = static_cast<uint8_t>(tickedVolumes[i]);
    BuiltRequest request;
    SkippedVolumes skipped;
    const int n = BuildDeleteRequest(block.controllerInfo, choices.volumeSlots, choices.volumeCount, request.records,
                                     &request.deleteInfo, &skipped);
    // A ticked volume none of whose disks is present cannot take the delete: rather than leave it
    // out unsaid, nothing is deleted and the user is told which one it is.
    if (n <= 0) {
        refuse(tr("The selected RAID has no disk left to remove it from."));
        return;
    }
    if (skipped.count > 0) {
        refuse(tr("None of the disks of %1 is present, so it cannot be deleted.\nNothing was deleted: untick it to "
                  "delete the other RAID volumes.")
                   .arg(VolumeNames(block.controllerInfo, skipped.volumeSlots, skipped.count)));
        return;
    }
    // True only if the volumes are protected and the typed text could be turned into password
    // bytes.
    choices.password = protectedVolumes && RaidPasswordBytes(passwordEdit->text(), choices.passwordBytes);
    request.count = n;
    // Records what the request was made from, for the comparison after the question. The boards
    // the page lists now go in with it, so that the board can be found again if it moves.
    RequestBasis basis = BasisOfRequest(currentController, block, choices, request);
    basis.SetListedWith(shownBoards.boards, shownBoards.count);
    if (!confirm(tr("Deleteing RAID will result in the specified volumes being deleted and the data will be lost.\nDo "
                    "you want to continue it?") +
                 QStringLiteral("\n\n") +
                 configparts::DeleteTargetLine(currentController, block.controllerInfo, choices.volumeSlots,
                                               choices.volumeCount) +
                 QLatin1Char('\n') + OnBoardLine(basis.BoardNameNow(g_VXRaidAPI.CopyControllersNow()))))
        return;
    if (!stillApplies(basis))
        return;
    // Sent before the worker starts. A deletion passes the record count and delete info and no
    // volume; applyCreate passes its volume record with -1 and no delete info.
    emit showProgressMessage(nullptr, n, &request.deleteInfo, currentController);
    handOver(basis, request.records, n, CONFIGURE_ADV_DELETE);
}

void ConfigurationAdvPage::applyCreate()
{
    // A reference into the selection, which a refresh during the question restarts. The question
    // text and the request are therefore finished before confirm, and the volume is not read after
    // it.
    const RAID_VOLUME& volume = selection.volume();
    switch (advsel::CheckCreate(volume)) {
    case advsel::CreateCheck::Empty:
        // No member means there is nothing to create, and the page stays silent.
        return;
    case advsel::CreateCheck::Raid1TooManyDisks:
        refuse(tr("Too many disks are selected for building RAID 1. Please exactly select 2 disks for building RAID "
                  "1."),
               false);
        return;
    case advsel::CreateCheck::Raid10DiskCount:
        refuse(tr("Please choose at least 4 disks for Raid 10 and the number of the disks should be a multiple of "
                  "two."),
               false);
        return;
    case advsel::CreateCheck::ZeroSize:
        refuse(tr("The new volume has no capacity. Please choose its disks and its size again."));
        return;
    case advsel::CreateCheck::Ok:
        break;
    }
    const bool usePassword = passwordGroupBox->isEnabled() && passwordGroupBox->isChecked();
    if (usePassword && passwordEdit->text().isEmpty()) {
        refuse(tr("Please enter the password for this newly created RAID before doing the RAID configuration."));
        return;
    }
    RequestChoices choices;
    choices.type = CONFIGURE_ADV_CREATE;
    choices.level = selection.level();
    // Limited to the member entries of the request, whose ports and sizes are copied in member
    // order.
    choices.memberCount = std::min<int>(volume.nMemberCount, kRequestMembers);
    for (int j = 0; j < choices.memberCount; ++j) {
        choices.memberPorts[j] = volume.nMemberPort[j];
        choices.memberSizes[j] = volume.nMemberSize[j];
    }
    // True as well when no password is wanted. A failure is not told here but kept until the
    // question has been answered with Yes.
    const bool passwordOk = !usePassword || RaidPasswordBytes(passwordEdit->text(), choices.passwordBytes);
    choices.password = usePassword;
    BuiltRequest request;
    const bool built =
        passwordOk && BuildCreateRequest(volume, usePassword ? choices.passwordBytes : nullptr, &request.records[0]);
    // A request that could not be built has a count of zero in the basis and is never handed over.
    request.count = built ? 1 : 0;
    RequestBasis basis = BasisOfRequest(currentController, block(currentController), choices, request);
    basis.SetListedWith(shownBoards.boards, shownBoards.count);
    // The question names the volume it creates, with the size of each member (a size typed and
    // taken as Apply was pressed is seen before it is sent), and the board by its number now.
    const QString question =
        tr("Specifying a RAID configuration will result in the volumes on the specified disks being deleted and the "
           "data will be lost.\nDo you want to continue it?") +
        QStringLiteral("\n\n") + PlannedVolumeText(volume) + QLatin1Char('\n') +
        OnBoardLine(basis.BoardNameNow(g_VXRaidAPI.CopyControllersNow()));
    const bool yes = confirm(question);
    // The password is tested first, since a bad one also leaves `built` false and would otherwise
    // be reported as missing capacity.
    if (yes && !passwordOk)
        refuse(VXRaidTr(g_szConfigMessage[5]));
    else if (yes && !built)
        refuse(tr("The new volume has no capacity. Please choose its disks and its size again."));
    else if (yes && stillApplies(basis)) {
        emit showProgressMessage(&request.records[0], -1, nullptr, currentController);
        handOver(basis, request.records, 1, CONFIGURE_ADV_CREATE);
    }
}

QString ConfigurationAdvPage::PlannedVolumeText(const RAID_VOLUME& volume)
{
    QStringList members;
    const int n = std::min<int>(volume.nMemberCount, kRequestMembers);
    // Port 0 is named D1, followed by the size of its extent. For LARGE the sizes can differ from
    // disk to disk, so each is listed.
    for (int j = 0; j < n; ++j)
        members << QStringLiteral("D%1 %2").arg(volume.nMemberPort[j] + 1).arg(advmap::SizeText(volume.nMemberSize[j]));
    const QString level = volume.nRaidLevel < kLevels ? VXRaidTr(g_szRaidLevelName[volume.nRaidLevel]) : QString();
    // One arg() call fills all three places, so a percent sign in an inserted text is not taken
    // for a marker.
    return tr("The new volume: %1 of %2, on %3.").arg(level, advmap::SizeText(volume.nSize),
                                                      members.join(QStringLiteral(", ")));
}

bool ConfigurationAdvPage::stillApplies(const RequestBasis& basis)
{
    // Called after a Yes and before anything is sent. An empty text lets the request go; any other
    // is shown and the page is reset, because its ticks may belong to an older state.
    const QString refusal = configparts::RefusalAfterQuestion(basis, currentController, configureThread);
    if (refusal.isEmpty())
        return true;
    refuse(refusal);
    // Nothing was sent: the page shows the controller as the model holds it now.
    startOver();
    return false;
}

void ConfigurationAdvPage::startOver()
{
    // The copy is renewed first, then the board is looked up in it, then slotCancel redraws from
    // both. The result of followBoard is not needed, since the page is redrawn in any case.
    takeSnapshot(false);
    (void)followBoard();
    slotCancel();
    configparts::SetControllerCaption(controllerLabel, currentController, boardGone);
}

void ConfigurationAdvPage::handOver(const RequestBasis& basis, const RAID_VOLUME* records, int n, int type)
{
    // Uses the controller stored in the basis, the one the request was checked for. Parameters and
    // basis both have to be set before startRequest.
    configureThread.setParameters(basis.controller(), records, n, nullptr, 0, type);
    configureThread.setBasis(basis);
    (void)configureThread.startRequest();
    // From here until a refresh or a reset, the level radios, the delete and disk boxes, the
    // password box and the buttons are off.
    lockControls();
}
