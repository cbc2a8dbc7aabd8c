/*
 * Lets the user view and change which program, with which arguments, is stored as the button
 * backup setting of one controller. The full constructor builds the widgets and then loads the
 * stored values into the two fields; a refresh, a change of controller and Cancel all go through
 * the same load. Browse only fills in the path, and nothing is stored until Apply has checked both
 * fields and written the entry. m_controller selects the entry for reading and writing and stays
 * between 0 and 3. A widget made with the short constructor has no fields, so the slots test a
 * widget pointer before they do any work.
 */
#include "ButtonBackupPage.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "ChosenFile.h"
#include "PageDialogs.h"
#include "PageFrame.h"
#include "VXRaidAPI.h"
#include "VXRaidDefs.h"

namespace {

constexpr uint8_t kMaxControllerIndex = 3;

// Serves as the page title, as the end of the caption and as the title of every message box here.
QString Title()
{
    return VXRaidTr(g_szCommonText[22]);
}

// Shared by both edit fields. The disabled rule takes effect when loadBackupSetting finds no
// controller and switches the fields off.
const QString kLineEditSheet = QStringLiteral(
    "QLineEdit:enabled {border: 2px solid black; border-radius: 2px;}QLineEdit:focus {border: 2px solid blue; "
    "border-radius: 2px;}QLineEdit:disabled {border: 2px solid gray; border-radius: 2px; background-color: "
    "#CEDEDC;}");

}  // namespace

// Builds no child widgets. The null tests in the load and the slots rely on the widget pointers
// being null after this constructor.
ButtonBackupPage::ButtonBackupPage(QWidget* parent) : QWidget(parent) {}

// A controller index above 3 falls back to 0. Without a background picture the page is laid out
// for 609 by 391 pixels.
ButtonBackupPage::ButtonBackupPage(QPixmap* background, uint8_t controller, QWidget* parent)
    : QWidget(parent), m_background(background), m_controller(controller <= kMaxControllerIndex ? controller : 0)
{
    const int w = m_background != nullptr ? m_background->width() : 609;
    const int h = m_background != nullptr ? m_background->height() : 391;
    m_title = SetUpPageFrame(this, m_background, Title());
    m_title->show();

    const QFont font(QStringLiteral("Verdana"), 9, QFont::Bold);
    m_caption = new QLabel(this);
    m_caption->setStyleSheet(QStringLiteral(
        "border: 2px solid white;border-radius: 4px;padding: 2px;color: white;background-color: "
        "qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #616161, stop: 0.5 #505050, stop: 0.6 #434343, stop:1 "
        "#656565);"));
    m_caption->setAlignment(Qt::AlignCenter);
    m_caption->setGeometry(20, 45, w - 60, 25);
    m_caption->show();
    m_caption->setText(captionText());
    m_caption->setFont(font);

    m_pathPrompt = new QLabel(tr("Program Path:"), this);
    m_pathPrompt->setFont(font);
    m_pathPrompt->setGeometry(25, 90, 140, 30);
    m_pathPrompt->show();
    m_pathEdit = new QLineEdit(this);
    m_pathEdit->setStyleSheet(kLineEditSheet);
    m_pathEdit->setGeometry(167, 94, 278, 25);
    m_pathEdit->show();

    m_browseButton = new QPushButton(tr("&Browse"), this);
    m_browseButton->setStyleSheet(QStringLiteral(
        "QPushButton:enabled { border: 2px solid black; border-radius: 8px; background-color: qlineargradient(x1: "
        "0, y1: 0, x2: 0, y2: 1, stop: 0 #f6f7fa, stop: 1 #dadbde); }QPushButton:hover:enabled { border: 2px solid "
        "#0000ff; border-radius: 8px; color: #0000ff; background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, "
        "stop: 0 #dadbde, stop: 1 #f6f7fa); }QPushButton:disabled { border: 2px solid gray; border-radius: 8px; "
        "color: gray; background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #dadbde, stop: 1 "
        "#f6f7fa); }"));
    connect(m_browseButton, &QPushButton::clicked, this, &ButtonBackupPage::slotBrowse);
    // Placed from the right edge: at a width of 609 it starts at x 469, just clear of the path
    // field, which ends at 445. A narrower background would bring the two together.
    m_browseButton->setGeometry(w - 140, 94, 100, 25);
    m_browseButton->show();
    m_browseButton->setFont(font);

    m_argumentsPrompt = new QLabel(tr("Program Arguments:"), this);
    m_argumentsPrompt->setFont(font);
    m_argumentsPrompt->setGeometry(25, 130, 140, 30);
    m_argumentsPrompt->show();
    m_argumentsEdit = new QLineEdit(this);
    m_argumentsEdit->setStyleSheet(kLineEditSheet);
    m_argumentsEdit->setGeometry(167, 134, 278, 25);
    m_argumentsEdit->show();

    m_applyButton = new QPushButton(VXRaidTr(g_szButtonText[0]), this);
    m_applyButton->setFont(font);
    m_applyButton->setToolTip(tr("Apply the backup program settings..."));
    connect(m_applyButton, &QPushButton::clicked, this, &ButtonBackupPage::slotApplyBackupSetting);
    // Both buttons are placed from the bottom right corner. At the default size Apply starts at x
    // 419 and Cancel at 509, both at y 369.
    m_applyButton->setGeometry(w - 190, h - 22, 80, 22);
    m_applyButton->show();
    m_cancelButton = new QPushButton(VXRaidTr(g_szButtonText[1]), this);
    m_cancelButton->setFont(font);
    m_cancelButton->setToolTip(tr("Cancel the backup program settings..."));
    connect(m_cancelButton, &QPushButton::clicked, this, &ButtonBackupPage::slotCancelBackupSetting);
    m_cancelButton->setGeometry(w - 100, h - 22, 80, 22);
    m_cancelButton->show();

    // Must come last, as it clears, fills and enables widgets created above.
    loadBackupSetting();
}

ButtonBackupPage::~ButtonBackupPage() = default;

// With no controller present the caption is just a message. Otherwise the number is shown counting
// from 1, so m_controller 0 appears as 1.
QString ButtonBackupPage::captionText() const
{
    if (!g_VXRaidAPI.IsControllerPresent())
        return VXRaidTr(g_szCommonText[16]);
    return QStringLiteral("%1 %2: %3").arg(VXRaidTr(g_szCommonText[1])).arg(m_controller + 1).arg(Title());
}

// Replaces whatever is in the fields with the stored setting, so text typed but not applied is
// lost on every call.
void ButtonBackupPage::loadBackupSetting()
{
    if (m_pathEdit == nullptr)
        return;
    // Cleared before the controller test, so that no old values remain in the disabled fields when
    // there is no controller.
    m_pathEdit->clear();
    m_argumentsEdit->clear();
    const bool present = g_VXRaidAPI.IsControllerPresent();
    // The list type is spelled out because the pointers have different widget types and would not
    // deduce to a common one.
    for (QWidget* w : std::initializer_list<QWidget*>{m_pathEdit, m_argumentsEdit, m_browseButton, m_applyButton,
                                                      m_cancelButton})
        w->setEnabled(present);
    if (!present)
        return;
    BACKUP_INFO info;
    // The index must be set before the call, since it says whose entry is wanted. The first
    // argument is false for reading and true for writing.
    info.controllerIndex = m_controller;
    // A missing file, no entry or an unreadable file all show empty fields.
    if (g_VXRaidAPI.BackupInfoFile(false, &info)) {
        m_pathEdit->setText(info.programPath);
        m_argumentsEdit->setText(info.programArguments);
    }
}

void ButtonBackupPage::slotRefreshGUIData()
{
    if (m_caption == nullptr)
        return;
    m_caption->setText(captionText());
    m_caption->setFont(QFont(QStringLiteral("Verdana"), 9, QFont::Bold));
    m_caption->update();
    loadBackupSetting();
}

// Byte 1 of the key is the controller index. Selecting another item on the same controller returns
// early, so text being typed is not thrown away by a reload.
void ButtonBackupPage::slotUpdateSelectedInfo(QByteArray currentItem)
{
    if (currentItem.size() < 2)
        return;
    const auto controller = static_cast<uint8_t>(currentItem.at(1));
    if (controller > kMaxControllerIndex || controller == m_controller)
        return;
    // Set before the refresh, because both the caption and the load read m_controller.
    m_controller = controller;
    slotRefreshGUIData();
}

void ButtonBackupPage::slotBrowse()
{
    if (m_pathEdit == nullptr)
        return;  // the bare widget
    // Programs here carry no extension of their own: any file may be chosen.
    const QString name = PageDialogsSeam().openFileName(this, tr("Select backup program file"), QDir::homePath(),
                                                        QStringLiteral("%1 (*)").arg(tr("execution file")));
    // An empty name means the dialog was cancelled; the path already in the field stays.
    if (name.isEmpty())
        return;
    // The program must be a regular file: a folder, a FIFO or a device is refused.
    QString refusal;
    if (!chosenfile::RegularOrAbsent(name, &refusal)) {
        PageDialogsSeam().warning(this, Title(), refusal);
        return;
    }
    m_pathEdit->clear();
    m_pathEdit->setText(name);
}

// Checks path, file type and arguments in that order and stops at the first failure with one
// message. Nothing is written until all three pass, and the fields keep their text either way.
// Empty arguments are refused just like an empty path.
void ButtonBackupPage::slotApplyBackupSetting()
{
    if (m_pathEdit == nullptr)
        return;  // the bare widget
    PageDialogs& dialogs = PageDialogsSeam();
    const QString path = m_pathEdit->text();
    if (path.isEmpty()) {
        dialogs.warning(this, Title(), tr("The backup program path is empty. Please fill the path."));
        return;
    }
    // A typed path may name a program not there yet, but never a folder, FIFO or device.
    QString refusal;
    if (!chosenfile::RegularOrAbsent(path, &refusal)) {
        dialogs.warning(this, Title(), refusal);
        return;
    }
    const QString arguments = m_argumentsEdit->text();
    if (arguments.isEmpty()) {
        dialogs.warning(this, Title(), tr("The backup program argument is empty. Please fill the argument."));
        return;
    }
    BACKUP_INFO info;
    info.controllerIndex = m_controller;
    info.programPath = path;
    info.programArguments = arguments;
    if (g_VXRaidAPI.BackupInfoFile(true, &info))
        dialogs.information(this, Title(), tr("Apply the button backup settings successfully."));
    else
        dialogs.warning(this, Title(), tr("Fail to write the button backup settings! The previous settings are kept."));
}

// Drops unsaved edits by reading the stored setting again; the page itself stays open.
void ButtonBackupPage::slotCancelBackupSetting()
{
    loadBackupSetting();
}
