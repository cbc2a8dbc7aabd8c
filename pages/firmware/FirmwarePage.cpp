/*
 * Shows the firmware data of one controller board and flashes an image file onto it. The page
 * works on copies: CopyProperties takes the properties and the identity from the shared blocks
 * under the read lock, and the caption, the table and the enable rule are made from them.
 * slotUpdate checks the file, fixes what the request is based on and starts two threads, a worker
 * for the flash and a poller for the progress bar. The worker's result reaches slotUpdateFinish,
 * which logs it and opens a box; closing that box runs FinishUpdate, which lifts the updating flag
 * and frees the inputs.
 */
#include "FirmwarePage.h"

#include <QFont>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QReadLocker>
#include <QTableWidget>

#include <algorithm>
#include <cstring>

#include "DeviceHold.h"
#include "FirmwareImageFile.h"
#include "FirmwareLooks.h"
#include "PageDialogs.h"
#include "PageFrame.h"
#include "RequestBasis.h"
#include "VXRaidAPI.h"
#include "VXRaidDefs.h"
#include "platform/manager_presence.h"
#include "transport/firmware.h"

namespace {

const char* const kPathSheet =
    "QLineEdit:enabled {border: 2px solid black; border-radius: 2px;}QLineEdit:focus {border: 2px solid blue; "
    "border-radius: 2px;}QLineEdit:disabled {border: 2px solid gray; border-radius: 2px; background-color: #CEDEDC;}";
// Sheet B differs from sheet A by a tab in place of a blank in the hover rule.
QString ButtonSheet(bool tab)
{
    return QStringLiteral(
               "QPushButton:enabled { border: 2px solid black; border-radius: 8px; background-color: "
               "qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #f6f7fa, stop: 1 #dadbde); }"
               "QPushButton:hover:enabled { border: 2px solid #0000ff; border-radius: 8px;%1color: #0000ff; "
               "background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #dadbde, stop: 1 #f6f7fa); }"
               "QPushButton:disabled { border: 2px solid gray; border-radius: 8px; color: gray; background-color: "
               "qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #dadbde, stop: 1 #f6f7fa); }")
        .arg(tab ? QStringLiteral("\t") : QStringLiteral(" "));
}
const char* const kProgressSheet =
    "QProgressBar { border: 2px solid grey; border-radius: 5px; text-align: center;} QProgressBar::chunk { "
    "background-color: #CD96CD; width: 10px; margin: 0.5px;}";

using firmwarelooks::PageFont;

QString BoxTitle()
{
    return FirmwarePage::tr("Firmware Update");
}

}  // namespace

FirmwarePage::FirmwarePage(QWidget* parent) : QWidget(parent) {}

FirmwarePage::FirmwarePage(QPixmap* background, unsigned char controllerIndex, QWidget* parent)
    : QWidget(parent), m_background(background), m_controller(controllerIndex)
{
    if (m_controller >= kMaxControllers)
        m_controller = 0;
    // Comes before the widgets are made, since the caption, the table and the enable rule below
    // read the copied data.
    CopyProperties();

    // Without a usable picture the page is laid out for a width of 609: the table is then 549 wide
    // and the buttons start at 469, just right of the path field, which ends at 455.
    const int w = m_background != nullptr && !m_background->isNull() ? m_background->width() : 609;
    const QFont font = PageFont();
    m_title = SetUpPageFrame(this, m_background, VXRaidTr(g_szCommonText[14]));

    m_caption = firmwarelooks::MakeCaption(this, QRect(20, 45, w - 60, 25));
    SetCaption();

    m_table = new QTableWidget(this);
    m_table->setColumnCount(3);
    m_table->setShowGrid(false);
    m_table->horizontalHeader()->hide();
    m_table->verticalHeader()->hide();
    m_table->setColumnWidth(0, 30);
    m_table->setColumnWidth(1, 160);
    m_table->setColumnWidth(2, 200);
    m_table->setStyleSheet(QStringLiteral("background-color: #CEDEDC"));
    m_table->setGeometry(20, 71, w - 60, 125);
    fillFirmwareInfo();

    m_selectLabel = new QLabel(tr("Select Firmware:"), this);
    m_selectLabel->setFont(font);
    m_selectLabel->setGeometry(25, 210, 150, 30);

    m_pathEdit = new QLineEdit(this);
    m_pathEdit->setStyleSheet(QLatin1String(kPathSheet));
    m_pathEdit->setGeometry(177, 214, 278, 25);

    m_browse = new QPushButton(tr("&Browse"), this);
    m_browse->setStyleSheet(ButtonSheet(false));
    m_browse->setFont(font);
    m_browse->setGeometry(w - 140, 214, 100, 25);
    connect(m_browse, &QPushButton::clicked, this, &FirmwarePage::slotBrowse);

    m_update = new QPushButton(tr("&Update"), this);
    m_update->setStyleSheet(ButtonSheet(true));
    m_update->setFont(font);
    m_update->setGeometry(w - 140, 250, 100, 25);
    connect(m_update, &QPushButton::clicked, this, &FirmwarePage::slotUpdate);

    m_progress = new QProgressBar(this);
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_progress->setTextVisible(true);
    m_progress->setStyleSheet(QLatin1String(kProgressSheet));
    m_progress->setGeometry(25, 300, w - 70, 30);
    m_progress->hide();

    // The progress goes straight to the bar, while the worker's outcome is reduced to its result
    // code; slotUpdateFinish asks the worker itself for the board's name and the refusal text.
    connect(&m_poller, &FirmwareUpdateProgressThread::StatusChanged, this, &FirmwarePage::slotUpdateProgress);
    connect(&m_worker, &FirmwareThread::Finished, this,
            [this](const RequestOutcome& outcome) { slotUpdateFinish(outcome.result); });

    // The mode field is what the table shows as the flash number; with 0 there the inputs stay off
    // even though a controller is present.
    SetInputsEnabled(g_VXRaidAPI.IsControllerPresent() && m_properties.mode != 0);
}

FirmwarePage::~FirmwarePage()
{
    // The poller stops within one slice; the worker finishes a flash that began (stopping one
    // half-way could leave a controller that does not start), a wait for the device ends at once.
    m_poller.requestInterruption();
    m_worker.requestInterruption();
    // Both threads are asked to stop before either is waited for, so the waits overlap. The waits
    // themselves are needed because the thread objects are members, and a QThread must not be
    // destroyed while it runs.
    m_poller.wait();
    m_worker.wait();
    // Still set when the result box was never closed and FinishUpdate did not run. The updating
    // flag belongs to the shared g_VXRaidAPI, so left set it would make slotUpdate refuse on a
    // later page too.
    if (m_running)
        g_VXRaidAPI.SetFirmwareUpdating(false);
}

// Reads the version from fixed byte offsets of the record, so the layout up to byte 77 must not
// move. The digits are hexadecimal without zero padding: byte 1 = 0x12, byte 0 = 0x3A, byte 77 =
// 0x05 and byte 76 = 0x10 give "V1.23a [5/10]", and a byte 0 of 0x05 would add a single "5".
QString FirmwarePage::VersionText(const CONTROLLER_PROPERTIES& properties)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(&properties);
    return QStringLiteral("V%1.%2%3 [%4/%5]")
        .arg(QString::number(bytes[1] >> 4, 16), QString::number(bytes[1] & 0x0F, 16), QString::number(bytes[0], 16),
             QString::number(bytes[77], 16), QString::number(bytes[76], 16));
}

// Codes with a complete message of their own return from the switch; the others only pick a row,
// which is joined below with the two lines about updating again and not restarting. `icon` may be
// null, and any code but 0 gives the warning icon.
QString FirmwarePage::ResultText(int code, QMessageBox::Icon* icon)
{
    if (icon != nullptr)
        *icon = code == 0 ? QMessageBox::Information : QMessageBox::Warning;
    // QT_TR_NOOP only marks the texts for translation; tr(row) translates at the end. The default
    // branch returns, so row is not null when that point is reached.
    const char* row = nullptr;
    switch (code) {
    case kFirmwareFileNotRead:
        return tr("Fail to read the firmware file!");
    case kFirmwareFileNotOpened:
        return tr("Fail to open the firmware file!");
    case kFirmwareRunStopped:
        return tr("The program is ending: the firmware update was not started. The firmware is unchanged.");
    case kFirmwareControllersChanged:
        return ControllersChangedText();
    case kFirmwareBoardsUntold:
        return tr("Another controller reports the serial number and model of this one, and nothing else tells "
                  "them apart, so nothing was sent.");
    case 0:
        return tr("Update the firmware successfully! Please shutdown the system and then restart it to take effect!");
    case -2: row = QT_TR_NOOP("Incorrect vendor id! Fail to update the firmware!"); break;
    case -1: row = QT_TR_NOOP("Incorrect chip id! Fail to update the firmware!"); break;
    case 1: row = QT_TR_NOOP("Incorrect header id! Fail to update the firmware!"); break;
    case 2: row = QT_TR_NOOP("Incorrect product id! Fail to update the firmware!"); break;
    case 3: row = QT_TR_NOOP("Incorrect chip version! Fail to update the firmware!"); break;
    case 4: row = QT_TR_NOOP("Incorrect binary format! Fail to update the firmware!"); break;
    case 5: row = QT_TR_NOOP("Incorrect product name! Fail to update the firmware!"); break;
    case 6: row = QT_TR_NOOP("Incorrect manufacturer name! Fail to update the firmware!"); break;
    case 7: row = QT_TR_NOOP("Incorrect file checksum! Fail to update the firmware!"); break;
    case 8: row = QT_TR_NOOP("Incorrect interface! Fail to update the firmware!"); break;
    case 9: row = QT_TR_NOOP("Incorrect commands! Fail to update the firmware!"); break;
    case 10: row = QT_TR_NOOP("Fail to erase the flash!"); break;
    case 11: row = QT_TR_NOOP("Fail to read the flash!"); break;
    case 12: row = QT_TR_NOOP("Fail to write the flash!"); break;
    case 13: row = QT_TR_NOOP("Incorrect RAID IC type! Fail to update the flash!"); break;
    case 14: row = QT_TR_NOOP("Fail to verify the flash!"); break;
    default:
        return tr("Unknown error! Fail to update the firmware!");
    }
    return QStringLiteral("%1\n%2\n%3")
        .arg(tr(row), tr("Please update the firmware again!"),
             tr("Please don't restart the system unless you update the firmware successfully!"));
}

// The board's line follows after a blank line, and is left out together with that blank line when
// there is no text for it.
QString FirmwarePage::ResultBoxText(int code, const QString& board, QMessageBox::Icon* icon)
{
    const QString text = ResultText(code, icon);
    const QString onBoard = OnBoardLine(board);
    return onBoard.isEmpty() ? text : text + QStringLiteral("\n\n") + onBoard;
}

// The index counts from 0 and the text from 1, so index 0 is logged as "controller 1".
QString FirmwarePage::ResultLogLine(int controllerIndex, int code)
{
    return ResultLogLine(QStringLiteral("controller %1").arg(controllerIndex + 1), code);
}

// Line breaks become blanks so that the three-line failure texts stay one log entry. Code 12 for
// "controller 1" begins "Firmware update of controller 1 failed (12): Fail to write the flash!".
QString FirmwarePage::ResultLogLine(const QString& board, int code)
{
    const QString text = ResultText(code).replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (code == kFirmwareOk)
        return QStringLiteral("Firmware update of %1: %2").arg(board, text);
    return QStringLiteral("Firmware update of %1 failed (%2): %3").arg(board, QString::number(code), text);
}

void FirmwarePage::CopyProperties()
{
    // Cleared before anything else: when no board is chosen the early return leaves zeroes, and a
    // mode of 0 is what keeps the inputs off in ApplyEnableRule.
    std::memset(&m_properties, 0, sizeof(m_properties));
    std::memset(&m_identity, 0, sizeof(m_identity));
    m_board = BoardIdentity{};
    QReadLocker lock(&snapshotLock);
    // The page stays on its board: a rescan may list it at another place.
    BoardIdentity now[kMaxControllers];
    // The read lock is held until the return, so the list of identities and the block copied
    // further down belong to the same state of the controllers.
    const int count = IdentitiesOfBlocks(g_VXRaidAPI.controllerBlocks, static_cast<int>(g_VXRaidAPI.nControllerCount), now);
    // The board is looked up only when its number lies within the list copied last time. Once it
    // is marked as gone the search is not repeated: the mark stays until slotUpdateSelectedInfo
    // brings a new choice, even if the board is listed again.
    if (m_controller < m_shownCount && !m_boardGone) {
        // A board shown at place 0 that is now listed at place 1 gives 1, and m_controller moves
        // with it; a negative place means that it was not found.
        const int place = FollowListedBoard(m_shown, m_shownCount, m_controller, now, count);
        if (place >= 0)
            m_controller = static_cast<unsigned char>(place);
        // The board went: no other board takes its place unasked.
        m_boardGone = place < 0;
    }
    // The list is replaced even when the board went, so the next refresh compares with what was
    // listed last. slotUpdate passes the same list on with its request.
    std::copy(now, now + kMaxControllers, m_shown);
    m_shownCount = count;
    // While no board is chosen the page shows no board's firmware, and Update stays off.
    if (m_boardGone || m_controller >= kMaxControllers)
        return;
    const CONTROLLER_BLOCK& block = g_VXRaidAPI.controllerBlocks[m_controller];
    m_board = IdentityOfBlock(block);
    m_properties = block.properties;
    // These fields, with the properties and m_board, are what slotUpdate builds the request's
    // basis from, so they must be copied from the same block as the properties.
    m_identity.marker = block.controllerInfo.marker;
    m_identity.serialNumber = block.controllerInfo.serialNumber;
    std::memcpy(m_identity.devicePath, block.controllerInfo.devicePath, sizeof(m_identity.devicePath));
}

// A board that went is told apart from having no controller at all: the first needs a new choice
// by the user, the second has nothing to choose from. The number shown is the index plus 1.
void FirmwarePage::SetCaption()
{
    if (m_caption == nullptr)
        return;
    if (m_boardGone && g_VXRaidAPI.IsControllerPresent())
        m_caption->setText(BoardGoneCaption());
    else if (g_VXRaidAPI.IsControllerPresent())
        m_caption->setText(QStringLiteral("%1 %2: %3")
                               .arg(VXRaidTr(g_szCommonText[1]))
                               .arg(m_controller + 1)
                               .arg(VXRaidTr(g_szCommonText[14])));
    else
        m_caption->setText(tr("No Firmware Information"));
    m_caption->setFont(PageFont());
    m_caption->update();
}

void FirmwarePage::fillFirmwareInfo()
{
    if (m_table == nullptr)
        return;
    m_table->clearContents();
    // Removed from the last row upwards, so that the indices still to be visited stay valid.
    for (int row = m_table->rowCount() - 1; row >= 0; --row)
        m_table->removeRow(row);
    // Leaves the table empty; with the board gone the copied properties are zeroes and would show
    // as a made-up version.
    if (!g_VXRaidAPI.IsControllerPresent() || m_boardGone)
        return;

    QString product;
    QString manufacturer;
    // The Manufacturer row is filled from the field called version, and the version row from the
    // raw bytes that VersionText reads.
    CVXRaidAPI::FirmwareTextToString(m_properties.product, product, 32);
    CVXRaidAPI::FirmwareTextToString(m_properties.version, manufacturer, 32);
    const QString rows[4][2] = {{tr("Product Name"), product},
                                {tr("Firmware Version"), VersionText(m_properties)},
                                {tr("Manufacturer"), manufacturer},
                                {tr("Flash Number"), QStringLiteral("%1").arg(m_properties.mode)}};
    const QFont font = PageFont();
    for (int row = 0; row < 4; ++row) {
        m_table->insertRow(row);
        const QString texts[3] = {QStringLiteral("%1.").arg(row + 1), rows[row][0], rows[row][1]};
        for (int column = 0; column < 3; ++column) {
            auto* item = new QTableWidgetItem(texts[column]);
            item->setFont(font);
            // Enabled alone, without the selectable and editable flags, makes the cells plain
            // display.
            item->setFlags(Qt::ItemIsEnabled);
            if (column == 0)
                item->setTextAlignment(Qt::AlignCenter);
            if (column == 2)
                item->setForeground(QColor(Qt::blue));
            m_table->setItem(row, column, item);
        }
    }
}

// Testing m_browse stands for the three inputs: the full constructor makes them all before its
// first call here, and the constructor that takes only a parent makes none.
void FirmwarePage::SetInputsEnabled(bool enabled)
{
    if (m_browse == nullptr)
        return;
    m_browse->setEnabled(enabled);
    m_update->setEnabled(enabled);
    m_pathEdit->setEnabled(enabled);
}

void FirmwarePage::ApplyEnableRule()
{
    if (!g_VXRaidAPI.IsControllerPresent()) {
        SetInputsEnabled(false);
        return;
    }
    // While an update runs the inputs stay as slotUpdate left them, so a refresh in between cannot
    // switch Update on again. FinishUpdate clears the flag before it calls this.
    if (g_VXRaidAPI.IsFirmwareUpdating())
        return;
    SetInputsEnabled(m_properties.mode != 0);
}

// The copy must come first, since the other three steps read it; it may also move m_controller,
// which the caption shows.
void FirmwarePage::slotRefreshGUIData()
{
    CopyProperties();
    fillFirmwareInfo();
    ApplyEnableRule();
    SetCaption();
}

// Byte 1 of the item is the controller's index, so a shorter item is ignored. kNoBoard takes the
// page off its board and must be tested before the range check below.
void FirmwarePage::slotUpdateSelectedInfo(QByteArray currentItem)
{
    if (currentItem.size() < 2)
        return;
    const auto controller = static_cast<unsigned char>(currentItem.at(1));
    if (controller == kNoBoard) {
        m_boardGone = true;
        slotRefreshGUIData();
        return;
    }
    // Choosing the board already shown changes nothing, unless it was marked as gone: then the
    // same number is a fresh choice and has to go through.
    if ((controller == m_controller && !m_boardGone) || controller >= kMaxControllers)
        return;
    // The mark has to go before the refresh, or CopyProperties would stop at it. CopyProperties
    // then takes the number as a place in the list copied last and follows that entry into the
    // present one.
    m_boardGone = false;
    m_controller = controller;
    slotRefreshGUIData();
}

void FirmwarePage::slotBrowse()
{
    const QString file = PageDialogsSeam().openFileName(this, tr("Select firmware file"), g_VXRaidAPI.GetAppDir(),
                                                        QStringLiteral("%1 (*.bin)").arg(tr("binary file")));
    // A cancelled dialog gives an empty name and leaves the path typed earlier in place.
    if (file.isEmpty() || m_pathEdit == nullptr)
        return;
    m_pathEdit->clear();
    m_pathEdit->setText(file);
}

void FirmwarePage::Warn(QMessageBox::Icon icon, const QString& text)
{
    PageDialogsSeam().open(this, icon, BoxTitle(), text, QMessageBox::Ok, QMessageBox::NoButton, {});
}

// Each check that fails opens its own box and returns. Neither the updating flag nor a widget is
// touched until the last check has passed, so these returns have nothing to undo.
void FirmwarePage::slotUpdate()
{
    using firmwarefile::Status;
    if (m_pathEdit == nullptr)
        return;
    if (g_VXRaidAPI.IsFirmwareUpdating()) {
        Warn(QMessageBox::Warning, tr("The previous firmware update has not finished yet.\nPlease do it again when "
                                      "the previous firmware update has finished."));
        return;
    }
    if (platform::NewFlashesRefused()) {
        Warn(QMessageBox::Warning, tr("The program is ending: no firmware update is started now."));
        return;
    }
    if (m_boardGone) {
        Warn(QMessageBox::Warning, BoardGoneText());
        return;
    }
    if (const QString notWatched = NotWatchedRefusalNow(g_VXRaidAPI, m_controller); !notWatched.isEmpty()) {
        Warn(QMessageBox::Warning, notWatched);
        return;
    }
    const QString path = m_pathEdit->text();
    if (path.isEmpty()) {
        Warn(QMessageBox::Warning, tr("No firmware file is selected. Please select a firmware file for update."));
        return;
    }

    // Only a regular file is opened (a FIFO would hold the window), and only one that can be an
    // image is asked about.
    firmwarefile::ImageFile file;
    if (file.Open(path) != Status::Ok) {
        Warn(QMessageBox::Critical, tr("Fail to open the firmware file!"));
        return;
    }
    // Judged from the size recorded at Open, before anything is read.
    switch (file.CheckSize()) {
    case Status::TooShort:
        Warn(QMessageBox::Warning, tr("The firmware file is too short to be a firmware image (%1 bytes at least).\n"
                                      "Please select another firmware file.")
                                       .arg(kFirmwareMinImageBytes));
        return;
    case Status::TooLarge:
        Warn(QMessageBox::Warning,
             tr("The firmware file was not read: it holds %1 bytes, and the program reads a firmware image into "
                "memory only up to %2 bytes (%3 MiB).\nPlease select another firmware file.")
                 .arg(QString::number(file.Size()), QString::number(firmwarefile::kMaxImageBytes),
                      QString::number(firmwarefile::kMaxImageBytes / (1024 * 1024))));
        return;
    default:
        break;
    }
    uint8_t head[512] = {};
    // ReadHead fails when fewer bytes come than asked, so a file below 512 bytes is asked for just
    // its own length; the rest of head stays zero.
    const auto headBytes = static_cast<size_t>(std::min<int64_t>(file.Size(), sizeof(head)));
    if (file.ReadHead(head, headBytes) != Status::Ok) {
        file.Close();
        Warn(QMessageBox::Critical, tr("Fail to open the firmware file!"));
        return;
    }
    const qint64 size = file.Size();
    file.Close();
    // The target is fixed before the question: the controller and the flash number the product
    // was compared with.
    const unsigned char controller = m_controller;
    // Taken as a copy because a refresh while the question is open overwrites m_properties.
    const uint8_t flashNumber = m_properties.mode;
    // The controller the update is for, as the page shows it: the worker checks it again once it
    // holds the device.
    RequestBasis basis = RequestBasis::OfFirmware(controller, m_identity, m_properties, m_board);
    basis.SetListedWith(m_shown, m_shownCount);
    // A matching product name goes on without a question. Otherwise the user may still continue,
    // but No is the default button, and the text names the board by its present number.
    if (!CompareFirmwareProductName(&m_properties, head)) {
        const auto answer = PageDialogsSeam().ask(
            this, QMessageBox::Warning, BoxTitle(),
            tr("The product name in the specified firmware binary file is mismatched with the controller "
               "firmware.\nDo you want to continue it?") +
                QStringLiteral("\n\n") + OnBoardLine(basis.BoardNameNow(g_VXRaidAPI.CopyControllersNow())),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        if (answer != QMessageBox::Yes)
            return;
        // The box was modal: the state may have moved on meanwhile. The image goes only to the
        // controller the user answered for.
        if (g_VXRaidAPI.IsFirmwareUpdating() || platform::NewFlashesRefused())
            return;
        // Fresh copies are compared with the basis made before the question. m_controller is
        // passed rather than the number kept above, since the page may have followed its board to
        // another place while the box was open.
        const ControllersNow now = g_VXRaidAPI.CopyControllersNow();
        if (!basis.StillHolds(now, m_controller)) {
            Warn(QMessageBox::Warning, basis.RefusalText(now));
            return;
        }
    }

    // The shared flag blocks further updates from here on; m_running records that this page set
    // it, so that the destructor knows to clear it.
    g_VXRaidAPI.SetFirmwareUpdating(true);
    m_running = true;
    // Held until slotUpdateFinish has written the result to the log.
    m_unlogged = std::make_unique<platform::UnloggedFlash>();
    // The bar and the progress value both start from 0, so no earlier update's value shows.
    ResetFirmwareProgress();
    m_progress->setValue(0);
    m_progress->show();
    SetInputsEnabled(false);
    emit FirmwareUpdateSignal(true);

    // A stopped poller or a worker that has just emitted may not have returned yet.
    m_poller.wait();
    // QThread::start does nothing on a thread that is still running, so without these waits a
    // second update could be dropped, or its parameters changed under a thread still using them.
    m_worker.wait();
    // The board may have another number by now (the page followed it there).
    m_worker.setParameters(path, m_controller, flashNumber);
    // The worker gets only a path, while the checks above were made on a file that is closed by
    // now. The size and product name seen then go along as the mark of the image the user agreed
    // to.
    m_worker.setCheckedImage(size, QByteArray(reinterpret_cast<const char*>(head + kFirmwareProductOffset),
                                              kFirmwareProductBytes));
    m_worker.setBasis(basis);
    // Started only after the parameters, the checked image and the basis are set, since the thread
    // may run at once.
    m_worker.start();
    m_poller.setParameters(m_controller);
    m_poller.start();
}

void FirmwarePage::slotUpdateProgress(int percentage)
{
    if (m_progress != nullptr)
        m_progress->setValue(percentage);
}

// Runs when the worker reports. The message, the log entry and the box come in this order, and the
// updating flag stays set until the box is closed.
void FirmwarePage::slotUpdateFinish(int bResult)
{
    // Stays at Warning for the two refusals, whose text comes from the worker; for other codes
    // ResultBoxText sets the icon.
    QMessageBox::Icon icon = QMessageBox::Warning;
    // A flash that was not sent tells the true reason: its board is gone, cannot be told apart, or changed.
    const QString text = bResult == kFirmwareBoardsUntold || bResult == kFirmwareControllersChanged
                             ? m_worker.RefusalText()
                             : ResultBoxText(bResult, m_worker.BoardNameNow(), &icon);
    // The result goes to the log first: a program that is being ended does not wait for the box.
    // The worker handed its line over before it reported (the program's end through exit() logs
    // it from there when this thread never gets here).
    // The line is made again here, so that it names the board by the number it has now.
    std::string handed;
    // Given a value from the code beforehand, because the return value of TakeFlashResult is
    // ignored.
    bool failed = bResult != kFirmwareOk;
    (void)platform::TakeFlashResult(handed, failed);
    // Kept in a named array, as constData() must stay valid through the log call. It is printed
    // through "%s", so a percent sign in a board's name is not read as a format.
    const QByteArray line = m_worker.ResultLine(bResult).toUtf8();
    if (failed)
        qWarning("%s", line.constData());
    else
        qInfo("%s", line.constData());
    g_VXRaidAPI.WriteEventLog(g_VXRaidAPI.MessageEntry(kFirmwareUpdateModule, QString::fromUtf8(line),
                                                       failed ? 2 : 0, 0, m_worker.BoardNumberNow()));
    // Let go only now that the result is in the event log.
    m_unlogged.reset();
    // Window-modal and not blocking: the finish runs once the box is closed.
    // A flash refused because the controllers changed leaves the page showing them as they are now.
    const bool changed = bResult == kFirmwareControllersChanged;
    // The callback runs after this function has returned, so `changed` is captured by value. The
    // refresh follows FinishUpdate, which has cleared the flag by then, so the inputs are set for
    // the board now shown.
    PageDialogsSeam().open(this, icon, BoxTitle(), text, QMessageBox::Ok, QMessageBox::NoButton,
                           [this, changed](QMessageBox::StandardButton) {
                               FinishUpdate();
                               if (changed)
                                   slotRefreshGUIData();
                           });
}

// Undoes what slotUpdate set up. The shared flag must be cleared before ApplyEnableRule, which
// otherwise returns early and leaves the inputs off; the signal comes last, when the page is ready
// for another update.
void FirmwarePage::FinishUpdate()
{
    if (m_progress != nullptr)
        m_progress->hide();
    // At once, without waiting: the poller ends within one slice of its wait.
    m_poller.requestInterruption();
    // Already empty after slotUpdateFinish, where a second reset does nothing.
    m_unlogged.reset();
    g_VXRaidAPI.SetFirmwareUpdating(false);
    m_running = false;
    ApplyEnableRule();
    emit FirmwareUpdateSignal(false);
}
