/*
 * Shows and changes the stand-by timer and rebuild priority of one RAID volume. The widgets are
 * filled from the page's own copy of the controller blocks, taken from the model under
 * snapshotLock. Apply compares the widgets with that copy, writes the differences into it and
 * starts the worker with a bit for each changed setting. The worker's Finished signal then leads
 * to a refusal or a result, and both paths bring the copy back in line with the model and clear
 * the applying flag, which otherwise blocks the next Apply.
 */
#include "RaidMiscSettingPage.h"

#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QReadLocker>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cstring>

#include "DeviceHold.h"
#include "FirmwareLooks.h"
#include "PageDialogs.h"
#include "PageFrame.h"
#include "RequestBasis.h"
#include "VXRaidAPI.h"
#include "VXRaidDefs.h"

namespace {

using firmwarelooks::PageFont;

QString BoxTitle()
{
    return VXRaidTr(g_szCommonText[27]);
}

void Box(QWidget* parent, QMessageBox::Icon icon, const QString& text)
{
    PageDialogsSeam().open(parent, icon, BoxTitle(), text, QMessageBox::Ok, QMessageBox::NoButton, {});
}

}  // namespace

// The trailing parentheses zero the blocks. With no widgets built, m_caption and m_spin stay null,
// which showSelectedRaid and slotApplyRaidSetting test before they touch a widget.
RaidMiscSettingPage::RaidMiscSettingPage(QWidget* parent)
    : QWidget(parent), m_blocks(new CONTROLLER_BLOCK[kMaxControllers]())
{
}

RaidMiscSettingPage::RaidMiscSettingPage(QPixmap* background, unsigned char controllerIndex,
                                         unsigned char volumeIndex, QWidget* parent)
    : QWidget(parent),
      m_background(background),
      m_controller(controllerIndex),
      m_volume(volumeIndex),
      m_blocks(new CONTROLLER_BLOCK[kMaxControllers]())
{
    // Without a usable picture the layout falls back to 609 by 391, so the group boxes become 549
    // wide.
    const bool hasPicture = m_background != nullptr && !m_background->isNull();
    const int w = hasPicture ? m_background->width() : 609;
    const int h = hasPicture ? m_background->height() : 391;
    m_title = SetUpPageFrame(this, m_background, VXRaidTr(g_szCommonText[27]));
    const QFont font = PageFont();

    m_caption = firmwarelooks::MakeCaption(this, QRect(25, 45, w - 60, 25));  // the volume name is plain text

    // Must come before showSelectedRaid at the end of the constructor, which reads the volume from
    // this copy.
    CopyBlocks();

    auto* standbyBox = new QGroupBox(tr("RAID Stand-by Timer Settings"), this);
    standbyBox->setGeometry(25, 80, w - 60, 90);
    auto* standbyLayout = new QVBoxLayout(standbyBox);
    m_standbyPrompt = new QLabel(tr("Please enter a value between 0 and 10922 (minutes):"), standbyBox);
    m_standbyPrompt->setFont(font);
    m_spin = new QSpinBox(standbyBox);
    // The upper limit keeps the converted value within 16 bits: 10922 minutes are 65532 units,
    // while 10923 would be 65538 and wrap to 2.
    m_spin->setRange(0, kMaxStandbyMinutes);
    m_spin->setSuffix(QStringLiteral(" minute(s)"));
    m_spin->setSingleStep(1);
    m_spin->setToolTip(tr("After idling for the specified seconds, the RAID disks will enter into the stand-by mode."));
    standbyLayout->addWidget(m_standbyPrompt);
    standbyLayout->addWidget(m_spin);
    standbyLayout->addStretch(1);

    auto* priorityBox = new QGroupBox(tr("RAID Rebuild Priority Settings"), this);
    priorityBox->setGeometry(25, 180, w - 60, 100);
    auto* grid = new QGridLayout(priorityBox);
    m_priorityPrompt = new QLabel(tr("Please select a value from the slider:"), priorityBox);
    m_priorityPrompt->setFont(font);
    m_lowLabel = new QLabel(tr("Low"), priorityBox);
    m_lowLabel->setFont(font);
    m_highLabel = new QLabel(tr("High"), priorityBox);
    m_highLabel->setFont(font);
    m_slider = new QSlider(Qt::Horizontal, priorityBox);
    m_slider->setFocusPolicy(Qt::StrongFocus);
    m_slider->setTickPosition(QSlider::TicksBothSides);
    m_slider->setTickInterval(1);
    m_slider->setSingleStep(1);
    m_slider->setRange(1, 5);
    m_slider->setToolTip(tr("The higher the RAID rebuild priority, the more quickly the rebuild process finishes."));
    grid->addWidget(m_priorityPrompt, 0, 0, 1, 10);
    grid->addWidget(m_lowLabel, 1, 0, Qt::AlignHCenter);
    grid->addWidget(m_slider, 1, 1, 1, 8);
    grid->addWidget(m_highLabel, 1, 9, Qt::AlignCenter);

    m_apply = new QPushButton(VXRaidTr(g_szButtonText[0]), this);
    m_apply->setFont(font);
    m_apply->setToolTip(tr("Apply the specified RAID settings..."));
    m_apply->setGeometry(w - 190, h - 22, 80, 22);
    connect(m_apply, &QPushButton::clicked, this, &RaidMiscSettingPage::slotApplyRaidSetting);
    m_cancel = new QPushButton(VXRaidTr(g_szButtonText[1]), this);
    m_cancel->setFont(font);
    m_cancel->setToolTip(tr("Cancel the specified RAID settings..."));
    m_cancel->setGeometry(w - 100, h - 22, 80, 22);
    connect(m_cancel, &QPushButton::clicked, this, &RaidMiscSettingPage::slotCancelRaidSetting);

    // Finished is emitted on the worker's thread, so the default connection queues it and the slot
    // runs on the page's thread, where widgets may be used.
    connect(&m_worker, &UpdateRaidMiscThread::Finished, this, &RaidMiscSettingPage::slotWorkerFinished);
    showSelectedRaid();
}

// If m_running is still set after the wait, the queued Finished was not handled and is dropped
// with the page. The applying flag lives in the model and outlasts the page, so it is cleared
// here; otherwise later Apply clicks would be turned away.
RaidMiscSettingPage::~RaidMiscSettingPage()
{
    m_worker.requestInterruption();
    m_worker.wait();
    if (m_running)
        g_VXRaidAPI.SetMiscSettingApplying(false);
}

// Gives one line for each requested setting, whatever else was accepted. Requested 3 and accepted
// 1 gives the timer's success line, a line break, then the priority's failure line.
QString RaidMiscSettingPage::FinishText(unsigned char requested, unsigned char accepted)
{
    QString text;
    if ((requested & UpdateRaidMiscThread::kStandbyBit) != 0)
        text += (accepted & UpdateRaidMiscThread::kStandbyBit) != 0
                    ? tr("Apply the RAID standby timer settings successfully.")
                    : tr("Fail to apply the RAID standby timer settings!");
    if ((requested & UpdateRaidMiscThread::kPriorityBit) != 0) {
        if (!text.isEmpty())
            text += QLatin1Char('\n');
        text += (accepted & UpdateRaidMiscThread::kPriorityBit) != 0
                    ? tr("Apply the RAID rebuild priority settings successfully.")
                    : tr("Fail to apply the RAID rebuild priority settings!");
    }
    return text;
}

void RaidMiscSettingPage::CopyBlocks()
{
    if (g_VXRaidAPI.IsControllerPresent()) {
        // One lock covers both the blocks and the count, so the two belong to the same state of
        // the model.
        QReadLocker lock(&snapshotLock);
        std::memcpy(m_blocks.get(), g_VXRaidAPI.controllerBlocks, sizeof(CONTROLLER_BLOCK) * kMaxControllers);
        // The count is later handed on as the length of m_blocks, so it must not exceed the array.
        m_blockCount = std::clamp(static_cast<int>(g_VXRaidAPI.nControllerCount), 0, kMaxControllers);
    } else {
        std::memset(static_cast<void*>(m_blocks.get()), 0, sizeof(CONTROLLER_BLOCK) * kMaxControllers);
        m_blockCount = 0;
    }
}

// Does no range check: callers must first pass showsVolume or compare both indexes with their
// limits.
RAID_PORT& RaidMiscSettingPage::CachedVolume(unsigned char controller, unsigned char volume)
{
    return m_blocks[controller].controllerInfo.volumes[volume];
}

bool RaidMiscSettingPage::showsVolume() const
{
    // The index tests must come before the array access below, because slotUpdateSelectedInfo
    // stores whatever bytes it receives.
    if (!g_VXRaidAPI.IsControllerPresent() || m_controller >= kMaxControllers || m_volume >= kControllerVolumes)
        return false;
    const uint8_t inUse = m_blocks[m_controller].controllerInfo.volumes[m_volume].inUse;
    return inUse == kVolumeInUse || inUse == kVolumeSingleDisk;
}

void RaidMiscSettingPage::showSelectedRaid()
{
    if (m_caption == nullptr)
        return;
    const QFont font = PageFont();
    const bool shown = showsVolume();
    if (shown) {
        const RAID_PORT& volume = CachedVolume(m_controller, m_volume);
        QString name;
        CVXRaidAPI::BytesToTrimmedString(volume.name, name, 41);
        // One substitution: a "%" in the volume's name stays text.
        m_caption->setText(QStringLiteral("%1 %2 : %3 (P%4)")
                               .arg(VXRaidTr(g_szCommonText[1]), QString::number(m_controller + 1), name,
                                    QString::number(volume.hostPort)));
        // The division drops a part minute: 100 stored units show as 16 minutes.
        m_spin->setValue(StandbyMinutes(volume.standbyTimer));
        // A stored 0 shows as level 1, and the slider's range holds larger bytes at 5.
        m_slider->setValue(ShownLevel(volume.rebuildPriority));
    } else {
        m_caption->setText(g_VXRaidAPI.IsControllerPresent() ? tr("No RAID is selected!")
                                                             : VXRaidTr(g_szCommonText[16]));
        m_spin->setValue(0);
        m_slider->setValue(1);
    }
    m_caption->setFont(font);
    m_spin->setEnabled(shown);
    m_slider->setEnabled(shown);
    m_apply->setEnabled(shown);
    m_cancel->setEnabled(shown);
}

void RaidMiscSettingPage::slotRefreshGUIData()
{
    // The copy is renewed first, then the widgets are set from it, so values entered but not
    // applied are lost.
    CopyBlocks();
    showSelectedRaid();
}

void RaidMiscSettingPage::slotUpdateSelectedInfo(QByteArray currentItem)
{
    // Bytes 1 and 2 hold the controller and the volume; byte 0 is not looked at.
    if (currentItem.size() < 3)
        return;
    const auto controller = static_cast<unsigned char>(currentItem.at(1));
    const auto volume = static_cast<unsigned char>(currentItem.at(2));
    // Selecting the same volume again leaves the widgets alone, so values being entered survive.
    if (controller == m_controller && volume == m_volume)
        return;
    m_controller = controller;
    m_volume = volume;
    showSelectedRaid();
}

// Puts the copy's values back into the widgets. It does not stop a running worker, and during a
// run the copy already holds the values being sent.
void RaidMiscSettingPage::slotCancelRaidSetting()
{
    showSelectedRaid();
}

void RaidMiscSettingPage::slotApplyRaidSetting()
{
    if (g_VXRaidAPI.IsMiscSettingApplying()) {
        Box(this, QMessageBox::Warning,
            tr("The previous Raid settings process has not finished yet.\nPlease do it again when the previous Raid "
               "settings process has finished."));
        return;
    }
    if (m_spin == nullptr || !showsVolume())
        return;
    if (const QString notWatched = NotWatchedRefusalNow(g_VXRaidAPI, m_controller); !notWatched.isEmpty()) {
        Box(this, QMessageBox::Warning, notWatched);
        return;
    }
    const unsigned short units = StandbyUnits(m_spin->value());
    const auto level = static_cast<unsigned char>(m_slider->value());
    // What the change is made for, before the cache takes the new values.
    RequestBasis basis = RequestBasis::OfVolumeSettings(m_controller, m_blocks[m_controller], m_volume);
    // The list comes from the page's copy rather than the live model, so the basis describes what
    // the user was shown.
    basis.SetListedWith(m_blocks.get(), m_blockCount);
    RAID_PORT& cached = CachedVolume(m_controller, m_volume);
    unsigned char flags = 0;
    // Only a setting that differs gets its bit. With 180 units and priority 3 stored, choosing 30
    // minutes and level 4 gives flags 2, and the timer is not sent.
    if (units != cached.standbyTimer) {
        flags |= UpdateRaidMiscThread::kStandbyBit;
        cached.standbyTimer = units;
    }
    if (level != cached.rebuildPriority) {
        flags |= UpdateRaidMiscThread::kPriorityBit;
        cached.rebuildPriority = level;
    }
    // Returns before the applying flag is set, so there is nothing to undo.
    if (flags == 0) {
        Box(this, QMessageBox::Warning, tr("No update! Nothing is done!"));
        return;
    }
    // Set before the worker starts, so a second click is turned away until a finish slot or the
    // destructor clears it.
    g_VXRaidAPI.SetMiscSettingApplying(true);
    m_running = true;
    m_runController = m_controller;
    m_runVolume = m_volume;
    m_worker.wait();  // a run that has just emitted may not have returned yet
    // The order matters: setParameters clears the basis, so setBasis must follow it, and both must
    // precede start because run reads these members without a lock.
    m_worker.setParameters(flags, m_controller, m_volume, units, level);
    m_worker.setBasis(basis);
    m_worker.start();
}

void RaidMiscSettingPage::slotWorkerFinished(const RequestOutcome& outcome)
{
    if (outcome.refused()) {
        slotRequestRefused();
        return;
    }
    // The volume's cache follows the settings to the place they were sent to.
    if (outcome.place >= 0 && outcome.place < kMaxControllers)
        m_runController = static_cast<unsigned char>(outcome.place);
    // The worker's flags are still those of this run, since no new Apply gets through while the
    // applying flag is set. A run stopped while waiting for the device carries result 0, so each
    // requested setting is reported as failed.
    slotUpdateFinish(m_worker.flags(), static_cast<unsigned char>(outcome.result), outcome.board);
}

// Nothing was sent, yet Apply had already put the new values into the copy; the refresh at the end
// replaces them with the model's.
void RaidMiscSettingPage::slotRequestRefused()
{
    Box(this, QMessageBox::Warning, m_worker.refusalText());
    g_VXRaidAPI.SetMiscSettingApplying(false);
    m_running = false;
    // The page shows the controllers as the model holds them now.
    slotRefreshGUIData();
}

void RaidMiscSettingPage::slotUpdateFinish(unsigned char nUpdateFlag, unsigned char nResult, const QString& board)
{
    if (nUpdateFlag == 0) {
        g_VXRaidAPI.SetMiscSettingApplying(false);
        m_running = false;
        return;
    }
    // The result names the board the settings went to, by the number it has now.
    const QString onBoard = OnBoardLine(board);
    const QString finish = FinishText(nUpdateFlag, nResult);
    // Information appears only when every requested bit was accepted; requested 3 with accepted 1
    // is shown as Critical.
    Box(this, nResult == nUpdateFlag ? QMessageBox::Information : QMessageBox::Critical,
        onBoard.isEmpty() ? finish : finish + QLatin1Char('\n') + onBoard);
    // The cache of the volume that was updated takes the model's values, so a refused value
    // returns to what the controller keeps.
    if (m_runController < kMaxControllers && m_runVolume < kControllerVolumes) {
        // The worker stores accepted values in the same snapshot under the write lock before it
        // emits Finished, so this read already finds them.
        QReadLocker lock(&snapshotLock);
        const RAID_PORT& model = g_VXRaidAPI.controllerBlocks[m_runController].controllerInfo.volumes[m_runVolume];
        RAID_PORT& cached = CachedVolume(m_runController, m_runVolume);
        // Only the copy changes here; the widgets keep their values until the next refresh, cancel
        // or change of selection.
        cached.standbyTimer = model.standbyTimer;
        cached.rebuildPriority = model.rebuildPriority;
    }
    g_VXRaidAPI.SetMiscSettingApplying(false);
    m_running = false;
}
