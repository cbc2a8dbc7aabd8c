/*
 * Builds the e-mail page, moves mail settings between its fields, the model and settings files,
 * and starts the test mail. The fields and check states are the working copy: loading fills them,
 * and Apply, Save To Profile and the test mail read them. Apply first composes the file's bytes as
 * a check, then hands the settings to the model, then writes the file, so a failed write leaves
 * them in force. Profiles share the read and write helpers with the settings file but go no
 * further than the page. The bare widget has no event list, and the public slots return at once
 * when it is missing.
 */
#include "EmailPage.h"

#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <cstring>

#include "ChosenFile.h"
#include "FileWrite.h"
#include "platform/qt/SaveFile.h"
#include "MailSettingsFile.h"
#include "PageDialogs.h"
#include "PageFrame.h"
#include "SkinButton.h"
#include "VXRaidAPI.h"
#include "VXRaidDefs.h"
#include "platform/data_protection.h"

namespace {

// Rows of the event list: icon and row of g_szEventName. The row number is the index of the
// model's event switch and the position in the file's EventCheckState line.
struct EventListRow {
    const char* icon;
    int name;
};
// Only the icon and the label go through this table; the switches are addressed by row directly.
// Row 0 shows name 9 and row 9 shows name 0. Moving a line here changes which label belongs to a
// stored switch, so files already saved would tick other events than the user chose.
constexpr EventListRow kEventRows[kMailEventCount] = {
    {":/Images/Error.png", 9},   {":/Images/Error.png", 10},  {":/Images/Error.png", 11},
    {":/Images/Warning.png", 3}, {":/Images/Warning.png", 4}, {":/Images/Warning.png", 5},
    {":/Images/Warning.png", 6}, {":/Images/Warning.png", 7}, {":/Images/Warning.png", 8},
    {":/Images/Info.png", 0},    {":/Images/Info.png", 1},    {":/Images/Info.png", 2},
};

// The focus rule stands after the enabled rule because a focused field matches both with equal
// weight, and the later rule wins: blue instead of black.
const QString kLineEditSheet = QStringLiteral(
    "QLineEdit:enabled {border: 2px solid black; border-radius: 2px;}QLineEdit:focus {border: 2px solid blue; "
    "border-radius: 2px;}QLineEdit:disabled {border: 2px solid gray; border-radius: 2px; background-color: "
    "#CEDEDC;}");

// The hover rule names two states and so outweighs the plain enabled rule. Its gradient is the
// normal one with the two stops exchanged, which makes the button look pressed in under the mouse.
const QString kPushButtonSheet = QStringLiteral(
    "QPushButton:enabled { border: 2px solid black; border-radius: 8px; background-color: qlineargradient(x1: 0, "
    "y1: 0, x2: 0, y2: 1, stop: 0 #f6f7fa, stop: 1 #dadbde); }QPushButton:hover:enabled { border: 2px solid "
    "#0000ff; border-radius: 8px; color: #0000ff; background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, "
    "stop: 0 #dadbde, stop: 1 #f6f7fa); }QPushButton:disabled { border: 2px solid gray; border-radius: 8px; "
    "color: gray; background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #dadbde, stop: 1 "
    "#f6f7fa); }");

QString Title()
{
    return VXRaidTr(g_szCommonText[12]);
}

// A value of a file as the user can read it: control characters as \xNN, cut after 64 characters.
QString Shown(const QString& value)
{
    // The limit of 64 counts the characters of the value, not of the result: 64 control characters
    // give 256 characters of text. A tab comes out as \x09. Two hex digits are enough, since the
    // control category ends at U+009F.
    QString out;
    for (const QChar c : value.left(64)) {
        if (c.category() == QChar::Other_Control)
            out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    if (value.size() > 64)
        out += QChar(0x2026);
    return out;
}

// A port text that names no port, in the file or typed.
QString NoPortText(const QString& value)
{
    // The free functions here call EmailPage::tr so that their texts are looked up in the page's
    // translation context; they have none of their own.
    return EmailPage::tr("SMTP server port \"%1\": not a port number from 1 to 65535").arg(Shown(value));
}

// Which values of `path` were not used, one line each.
QString DamageText(const QString& path, const std::vector<MailFileDamage>& damaged)
{
    QString text = EmailPage::tr("%1 holds damaged settings; they are not used and the file is left as it is:")
                       .arg(QDir::toNativeSeparators(path));
    // A value is put into its own line with arg() before that line is appended. Text from the file
    // that happens to contain %1 is therefore never taken for a place marker of the surrounding
    // message.
    for (const MailFileDamage& d : damaged) {
        QString line;
        switch (d.field) {
        case MailFileField::Server:
            line = EmailPage::tr("SMTP server name \"%1\": holds control characters").arg(Shown(d.value));
            break;
        case MailFileField::Port:
            line = NoPortText(d.value);
            break;
        case MailFileField::Sender:
            line = EmailPage::tr("Sender \"%1\": holds control characters").arg(Shown(d.value));
            break;
        case MailFileField::Recipients:
            line = EmailPage::tr("Recipients \"%1\": hold control characters").arg(Shown(d.value));
            break;
        case MailFileField::UserName:
            line = EmailPage::tr("Sender username \"%1\": holds control characters").arg(Shown(d.value));
            break;
        case MailFileField::Password:
            // Never shown, not even damaged.
            line = EmailPage::tr("Sender password: damaged, neither a sealed nor a plain password. Please enter "
                                 "the password again.");
            break;
        }
        text += QLatin1Char('\n') + line;
    }
    return text;
}

// A setting as the user knows it from the page.
QString FieldName(MailFileField field)
{
    switch (field) {
    case MailFileField::Server: return EmailPage::tr("SMTP server name");
    case MailFileField::Port: return EmailPage::tr("SMTP server port");
    case MailFileField::Sender: return EmailPage::tr("Sender e-mail");
    case MailFileField::Recipients: return EmailPage::tr("Recipient e-mail(s)");
    case MailFileField::UserName: return EmailPage::tr("Sender username");
    case MailFileField::Password: return EmailPage::tr("Sender password");
    }
    return QString();
}

// Why the fields make no settings file (the settings themselves, not the place they go to).
QString SettingsRefusalText(const mailfile::ComposeFailure& failure, const MailFileFields& fields)
{
    // An empty result has a meaning for the callers: nothing is wrong with the settings
    // themselves. That covers success and also a failed sealing of the password, which the callers
    // tell apart by looking at failure.error. Apply relies on this to go on with unsealed settings
    // for the running program.
    switch (failure.error) {
    case mailfile::ComposeError::LineBreak:
        return EmailPage::tr("%1: holds a line break.").arg(FieldName(failure.field));
    case mailfile::ComposeError::ControlCharacter:
        return EmailPage::tr("%1: holds a control character.").arg(FieldName(failure.field));
    case mailfile::ComposeError::Port:
        return NoPortText(FieldText(fields, MailFileField::Port));
    case mailfile::ComposeError::PasswordCharacter:
        // Which character is not told: it is part of the password.
        return EmailPage::tr("%1: holds a character that the settings file cannot store. A password can hold only "
                             "Latin-1 characters (Western European letters, digits and signs).")
            .arg(FieldName(MailFileField::Password));
    case mailfile::ComposeError::TooLarge: {
        // The length counts characters while the two limits count bytes, so the figures in the
        // message need not add up. The four texts go into one arg() call, which fills the markers
        // in a single pass.
        const qsizetype length = FieldText(fields, failure.field).size();
        return EmailPage::tr("The settings would take %1 bytes, more than the %2 bytes that a settings file may "
                             "hold. The longest is %3, with %4 characters.")
            .arg(QString::number(failure.bytes), QString::number(mailfile::kMaxFileBytes), FieldName(failure.field),
                 QString::number(length));
    }
    case mailfile::ComposeError::None:
    case mailfile::ComposeError::Protection:
        break;
    }
    return QString();
}

// What is wrong with the key that seals the mail password, and what to do about it; empty when
// nothing is.
QString KeyProblemText(const platform::KeyFileState& state)
{
    const QString file = QDir::toNativeSeparators(QString::fromStdString(state.path));
    // This text is used only for the two problems that come from a failed system call, creating
    // and reading the key file. The other cases explain themselves without an error number.
    const QString why = QString::fromLocal8Bit(std::strerror(state.error));
    // Added only where a key file is present but refused or unreadable. With no location, a
    // missing file or a failed creation there is nothing whose owner or mode the user could
    // correct.
    const QString repair =
        EmailPage::tr("The key file must belong to you and be readable by you alone (chmod 600). If it is "
                      "removed, a new key is made and every password sealed with the old one must be entered again.");
    switch (state.problem) {
    case platform::KeyFileProblem::None:
        return QString();
    case platform::KeyFileProblem::NoLocation:
        return EmailPage::tr("There is no place for the key file that seals the password: neither XDG_CONFIG_HOME "
                             "nor HOME is set.");
    case platform::KeyFileProblem::Missing:
        return EmailPage::tr("The key file %1 that sealed it does not exist.").arg(file);
    case platform::KeyFileProblem::CannotCreate:
        return EmailPage::tr("The key file %1 cannot be created: %2. Its folder must be writable for you.")
            .arg(file, why);
    case platform::KeyFileProblem::NotRegular:
        return EmailPage::tr("The key file %1 is not a regular file, so it is not used.").arg(file) +
               QLatin1Char('\n') + repair;
    case platform::KeyFileProblem::OtherOwner:
        return EmailPage::tr("The key file %1 belongs to another user (user id %2), so it is not used.")
                   .arg(file, QString::number(state.owner)) +
               QLatin1Char('\n') + repair;
    case platform::KeyFileProblem::OpenToOthers:
        // The mode is written in base 8, padded to four digits, to match what chmod takes: a mode
        // of decimal 420 is shown as 0644.
        return EmailPage::tr("The key file %1 may be read by other users (mode %2), so it is not used.")
                   .arg(file, QStringLiteral("%1").arg(state.mode, 4, 8, QLatin1Char('0'))) +
               QLatin1Char('\n') + repair;
    case platform::KeyFileProblem::WrongSize:
        return EmailPage::tr("The key file %1 does not hold a key (it must be 32 bytes long), so it is not used.")
                   .arg(file) +
               QLatin1Char('\n') + repair;
    case platform::KeyFileProblem::Unreadable:
        return EmailPage::tr("The key file %1 cannot be read: %2.").arg(file, why) + QLatin1Char('\n') + repair;
    }
    return QString();
}

// Why a password could not be sealed, from what the attempt found of the key.
QString SealingFailedText()
{
    // The state is that of the latest use of the key, so this must run after the failed sealing
    // and before anything else touches the key file. If no key problem is recorded, only the
    // general sentence is returned.
    const QString key = KeyProblemText(platform::LastKeyFileState());
    const QString text = EmailPage::tr("The password cannot be sealed for storing.");
    return key.isEmpty() ? text : text + QLatin1Char('\n') + key;
}

}  // namespace

// Leaves the member pointers at their null defaults. The event list stands for the whole set of
// child widgets: a slot that finds it null does nothing.
EmailPage::EmailPage(QWidget* parent) : QWidget(parent) {}

EmailPage::EmailPage(QPixmap* background, QWidget* parent) : QWidget(parent), m_background(background)
{
    // Without a background the layout uses 609 by 391. Only the picture buttons and the Apply and
    // Cancel buttons follow this size: Apply then lands at x 419, y 369 and Cancel at x 509, y
    // 369. The fields, the list and the three profile and test buttons have fixed places.
    const int W = m_background != nullptr ? m_background->width() : 609;
    const int H = m_background != nullptr ? m_background->height() : 391;
    m_title = SetUpPageFrame(this, m_background, Title(), 310);
    m_title->show();

    struct FieldRow {
        QLabel** prompt;
        QLineEdit** edit;
        int y;
        QString text;
        QString tip;
    };
    // Holds the addresses of the member pointers, so that the loop below can create the widgets
    // and store them in the members. The order of the rows is also the tab order, which Qt takes
    // from the order of creation. The rows are 25 apart and 22 high, which leaves a gap of 3.
    const FieldRow rows[6] = {
        {&m_serverPrompt, &m_serverEdit, 40, tr("SMTP Server Name:"),
         tr("Please enter your mail server name, such as 'smtp.mailhost.example'.")},
        {&m_portPrompt, &m_portEdit, 65, tr("SMTP Server Port:"),
         tr("Please enter your mail server port number, normally it is '25'.")},
        {&m_senderPrompt, &m_senderEdit, 90, tr("Sender E-mail:"),
         tr("Please enter the sender's e-mail address, such as 'raid.monitor@mailhost.example'.")},
        {&m_userPrompt, &m_userEdit, 115, tr("Sender Username:"),
         tr("Please enter the sender's username, such as 'tester'.")},
        {&m_passwordPrompt, &m_passwordEdit, 140, tr("Sender Password:"),
         tr("Please enter the sender's password. The password will be authenticated by the specified mail server "
            "when sending mail.")},
        {&m_recipientsPrompt, &m_recipientsEdit, 165, tr("Recipient E-mail(s):"),
         tr("Please enter the recipients' e-mail addresses. Multiple recipients' e-mail addresses are separated "
            "by ';'.")},
    };
    for (const FieldRow& row : rows) {
        // The label shows rich text, so the translated prompt is escaped; a < or & in a
        // translation would otherwise be read as markup.
        auto* prompt = new QLabel(QStringLiteral("<font face=Arial><b>%1</b></font>").arg(row.text.toHtmlEscaped()), this);
        prompt->setGeometry(25, row.y, 145, 22);
        prompt->setToolTip(row.tip);
        prompt->show();
        auto* edit = new QLineEdit(this);
        edit->setGeometry(175, row.y, 390, 22);
        edit->setToolTip(row.tip);
        edit->setStyleSheet(kLineEditSheet);
        edit->show();
        *row.prompt = prompt;
        *row.edit = edit;
    }
    // Changes only what is drawn. text() still returns the real password, which the settings and
    // the file are made from.
    m_passwordEdit->setEchoMode(QLineEdit::Password);

    const QFont font9(QStringLiteral("Verdana"), 9, QFont::Bold);
    const QFont font8(QStringLiteral("Verdana"), 8, QFont::Bold);

    m_eventHeading = new QLabel(
        QStringLiteral("<font face=Arial><b>%1</b></font>").arg(tr("Select event(s) for notification:").toHtmlEscaped()),
        this);
    m_eventHeading->setGeometry(25, 197, 250, 22);
    m_eventHeading->show();

    m_selectAllButton = new SkinButton(this);
    m_clearAllButton = new SkinButton(this);
    // The page keeps ownership of both pictures and hands the buttons plain pointers, so the
    // pictures must outlive the buttons. Button sizes are taken from the pictures; one that cannot
    // be loaded has a size of 0 by 0.
    m_selectAllPicture = new QPixmap(QStringLiteral(":/Images/selectEvents_normal.png"));
    m_clearAllPicture = new QPixmap(QStringLiteral(":/Images/clearEvents_normal.png"));
    m_selectAllButton->setPixmaps(m_selectAllPicture, m_selectAllPicture, m_selectAllPicture);
    m_selectAllButton->setGeometry(W - 110, 192, m_selectAllPicture->width(), m_selectAllPicture->height());
    m_selectAllButton->setToolTip(tr("Select all events"));
    m_selectAllButton->show();
    m_clearAllButton->setPixmaps(m_clearAllPicture, m_clearAllPicture, m_clearAllPicture);
    m_clearAllButton->setGeometry(W - 76, 192, m_clearAllPicture->width(), m_clearAllPicture->height());
    m_clearAllButton->setToolTip(tr("Clear all events"));
    m_clearAllButton->show();
    connect(m_selectAllButton, &SkinButton::clicked, this, &EmailPage::slotSelectAll);
    connect(m_clearAllButton, &SkinButton::clicked, this, &EmailPage::slotClearAll);

    m_eventList = new QListWidget(this);
    fillEventList();
    m_eventList->setGeometry(25, 222, 540, 115);
    m_eventList->show();

    // Must come after the fields and the event list exist, since reading fills them and the model
    // is then given what they show. The buttons made below are not needed for it.
    loadMailInfo(true);

    // Stores the new button through the pointer it is given, so the member is set by the time the
    // connect calls below use it.
    const auto pushButton = [&](QPushButton** button, const QString& text, int x, const QString& tip) {
        *button = new QPushButton(text, this);
        (*button)->setGeometry(x, 341, 145, 20);
        (*button)->setFont(font8);
        (*button)->setStyleSheet(kPushButtonSheet);
        (*button)->setToolTip(tip);
        (*button)->show();
    };
    pushButton(&m_sendTestButton, tr("Send Mail &Test"), 51, tr("Send a mail to the specified recipient(s) for testing..."));
    pushButton(&m_loadProfileButton, tr("&Load From Profile"), 222, tr("Load the mail settings from a profile..."));
    pushButton(&m_saveProfileButton, tr("&Save To Profile"), 393, tr("Save the mail settings to a profile..."));
    connect(m_sendTestButton, &QPushButton::clicked, this, &EmailPage::slotSendMailTest);
    // Sends the button's events through eventFilter of this page before the button sees them.
    m_sendTestButton->installEventFilter(this);
    connect(m_loadProfileButton, &QPushButton::clicked, this, &EmailPage::slotLoadProfile);
    connect(m_saveProfileButton, &QPushButton::clicked, this, &EmailPage::slotSaveProfile);

    m_applyButton = new QPushButton(VXRaidTr(g_szButtonText[0]), this);
    m_applyButton->setFont(font9);
    m_applyButton->setToolTip(tr("Apply the specified e-mail notification settings and event settings..."));
    m_applyButton->setGeometry(W - 190, H - 22, 80, 22);
    m_applyButton->show();
    connect(m_applyButton, &QPushButton::clicked, this, &EmailPage::slotApplyMailSetting);
    m_cancelButton = new QPushButton(VXRaidTr(g_szButtonText[1]), this);
    m_cancelButton->setFont(font9);
    m_cancelButton->setToolTip(tr("Cancel the specified e-mail notification settings and event settings..."));
    m_cancelButton->setGeometry(W - 100, H - 22, 80, 22);
    m_cancelButton->show();
    connect(m_cancelButton, &QPushButton::clicked, this, &EmailPage::slotCancelMailSetting);
}

// Child widgets would otherwise be deleted by the base class, after this body and so after the
// pictures. Deleting a child here takes it off the page's list, so it is not deleted twice. In the
// bare widget the four pointers are null, which delete accepts. The background is not deleted
// here.
EmailPage::~EmailPage()
{
    // The picture buttons draw the pictures until they go with the page's children.
    delete m_selectAllButton;
    delete m_clearAllButton;
    delete m_selectAllPicture;
    delete m_clearAllPicture;
}

void EmailPage::fillEventList()
{
    for (int row = 0; row < kMailEventCount; ++row) {
        auto* item = new QListWidgetItem(QIcon(QString::fromLatin1(kEventRows[row].icon)),
                                         tr(g_szEventName[kEventRows[row].name]));
        // An item shows a check box only once it has a check state, so unchecked has to be set
        // explicitly.
        item->setCheckState(Qt::Unchecked);
        item->setData(Qt::UserRole, row);
        m_eventList->insertItem(row, item);
    }
}

// Reads the widgets without a null test, so it needs the full page.
MAIL_INFO EmailPage::settingsFromPage(bool withEventSwitches) const
{
    MAIL_INFO m;
    // The texts as the settings file gives them back at the next start: without the blanks at
    // either end (the password is kept exactly, as the file keeps it). The same rule as the
    // file's for the port: 0 for a text that names no port.
    m.serverName = m_serverEdit->text().trimmed();
    m.serverPort = mailfile::PortNumber(m_portEdit->text());
    m.sender = m_senderEdit->text().trimmed();
    m.recipients = m_recipientsEdit->text().trimmed();
    m.userName = m_userEdit->text().trimmed();
    m.password = m_passwordEdit->text();
    // Without the switches the eventEnabled entries stay as a new MAIL_INFO has them; the test
    // mail asks for it this way because it is not tied to an event.
    if (withEventSwitches) {
        for (int row = 0; row < kMailEventCount && row < m_eventList->count(); ++row)
            m.eventEnabled[row] = m_eventList->item(row)->checkState() == Qt::Checked ? 1 : 0;
    }
    return m;
}

bool EmailPage::requiredFieldsFilled()
{
    // Username and password are not in the list and may stay empty. The texts are only marked for
    // translation here and translated when shown. The check stops at the first empty field, so the
    // user gets one message at a time.
    const struct {
        QLineEdit* edit;
        const char* text;
    } required[4] = {
        {m_serverEdit, QT_TR_NOOP("The SMTP server name is empty. Please enter the SMTP server name.")},
        {m_portEdit, QT_TR_NOOP("The SMTP server port number is empty. Please enter the SMTP port number.")},
        {m_senderEdit, QT_TR_NOOP("The sender is empty. Please enter the sender.")},
        {m_recipientsEdit, QT_TR_NOOP("The recipient is empty. Please enter the recipient(s).")},
    };
    for (const auto& r : required) {
        if (r.edit->text().isEmpty()) {
            PageDialogsSeam().warning(this, Title(), tr(r.text));
            return false;
        }
    }
    return true;
}

// Changes the page only; the model's switches follow when Apply is pressed.
void EmailPage::setAllChecks(Qt::CheckState state)
{
    for (int row = 0; row < m_eventList->count(); ++row)
        m_eventList->item(row)->setCheckState(state);
}

void EmailPage::slotSelectAll()
{
    if (m_eventList == nullptr)
        return;  // the bare widget
    setAllChecks(Qt::Checked);
}

void EmailPage::slotClearAll()
{
    if (m_eventList == nullptr)
        return;  // the bare widget
    setAllChecks(Qt::Unchecked);
}

void EmailPage::slotApplyMailSetting()
{
    if (m_eventList == nullptr)
        return;  // the bare widget
    if (!requiredFieldsFilled())
        return;
    // Settings that make no file the next start reads back are not put in force either.
    mailfile::ComposeFailure failure;
    QString refusal;
    // Composing comes first because it is the check: a refusal ends the slot before the model or
    // the file has been touched.
    QByteArray bytes = composeMailFile(&failure, &refusal);
    if (!refusal.isEmpty()) {
        PageDialogsSeam().warning(this, Title(),
                                  tr("The email notification and event settings were not applied:") +
                                      QLatin1Char('\n') + refusal);
        return;
    }
    const MAIL_INFO settings = settingsFromPage(true);
    // Set before the file is written, so that the new settings hold for this run even if the
    // password cannot be sealed or the disk refuses the file. The warning below says exactly that.
    g_VXRaidAPI.SetMailSettings(settings);
    // The error test must stand before the write. After a failed sealing `bytes` is empty, and
    // writing it would replace the existing settings file with an empty one.
    const bool saved = failure.error == mailfile::ComposeError::None && writeMailFile(g_VXRaidAPI.MailInfoPath(), bytes);
    // The buffer is zeroed before a message is shown, so it does not stay filled while the dialog
    // waits for the user.
    bytes.fill('\0');
    if (!saved) {
        QString text = tr("Fail to write the profile!\nThe email notification and event settings are in "
                          "force until the program ends, but they could not be saved.");
        // Only a failed sealing adds the state of the key. When the write itself failed, the key
        // is not the cause and would mislead.
        if (failure.error == mailfile::ComposeError::Protection)
            text += QLatin1Char('\n') + SealingFailedText();
        PageDialogsSeam().warning(this, Title(), text);
        return;
    }
    PageDialogsSeam().information(this, Title(), tr("Apply the email notification and event settings successfully."));
}

bool EmailPage::eventFilter(QObject* watched, QEvent* event)
{
    // A double click is one press of Send Mail Test: its second press, which comes as the double
    // click, sends no second mail (the first one may already have failed and given the button back).
    if (watched == m_sendTestButton && event->type() == QEvent::MouseButtonDblClick)
        return true;
    return QWidget::eventFilter(watched, event);
}

void EmailPage::slotSendMailTest()
{
    if (m_eventList == nullptr)
        return;  // the bare widget
    // The pointer turns null by itself when the client is deleted, so no code resets it.
    if (m_testMail != nullptr)
        return;  // one test mail at a time
    if (!requiredFieldsFilled())
        return;
    // A port no mail can use is told as Apply tells it, not tried as port 0.
    if (mailfile::PortNumber(m_portEdit->text()) == 0) {
        PageDialogsSeam().warning(this, Title(), NoPortText(m_portEdit->text()));
        return;
    }
    // The test uses what the fields hold now, applied or not, so settings can be tried before they
    // are put in force.
    const MAIL_INFO settings = settingsFromPage(false);
    const QString body = QStringLiteral("Testing:\n") +
                         QStringLiteral("Send a mail to test if the specified recipient(s) receive the notification "
                                        "mail properly or not.") +
                         QStringLiteral("\n\n");
    Smtp* smtp = g_VXRaidAPI.SendEventMail(body, &settings);
    // Without a client there is nothing to wait for: the button was not yet turned off and another
    // try is possible at once.
    if (smtp == nullptr)
        return;
    // One test at a time: the button is off while the mail is on its way and comes back once the
    // client has closed its connection and is gone. A failure, and a mail that the server took
    // for some recipients only, are told by the program's mail result handler (a warning naming
    // the refused addresses), so only a mail sent to every recipient is told here.
    m_testMail = smtp;
    m_sendTestButton->setEnabled(false);
    // While the page is being torn down the button may be gone before the client reports its end.
    // The guarded pointer is null then, and the handler does not touch a deleted button.
    QPointer<QPushButton> button(m_sendTestButton);
    // The client is alive whenever this runs, because it is the one sending the signal. The
    // signal's own values are ignored in favour of outcome(), which tells a mail sent to every
    // recipient from one accepted for some.
    connect(smtp, &Smtp::finished, this,
            [this, smtp](bool, const QString&) { onTestMailFinished(smtp->outcome()); });
    connect(smtp, &QObject::destroyed, this, [button] {
        if (button)
            button->setEnabled(true);
    });
}

void EmailPage::onTestMailFinished(MailOutcome outcome)
{
    // The button comes back once the client has closed its connection and is gone.
    if (outcome == MailOutcome::Sent)
        PageDialogsSeam().information(this, Title(), tr("It has sent a test mail to the specified recipient(s) already."));
}

// `pushToApi` is true at start-up, when the model has to learn the saved settings, and false for
// Cancel, which only restores the page. Without a file neither the page nor the model is changed.
void EmailPage::loadMailInfo(bool pushToApi)
{
    const QString path = g_VXRaidAPI.MailInfoPath();
    if (!QFileInfo::exists(path))
        return;
    // What is wrong with the settings file is told once, not again at every Cancel.
    QString note;
    readMailFile(path, &note);
    if (!note.isEmpty() && note != m_settingsFileNote)
        PageDialogsSeam().warning(this, Title(), note);
    // An empty note is stored too. A damaged file is told at start-up and not again at Cancel, but
    // once it has been read without complaint, the same damage later is told anew.
    m_settingsFileNote = note;
    if (pushToApi)
        g_VXRaidAPI.SetMailSettings(settingsFromPage(true));
}

void EmailPage::slotCancelMailSetting()
{
    if (m_eventList == nullptr)
        return;  // the bare widget
    // With a settings file Cancel goes back to what is stored there; without one the state to go
    // back to is the empty page.
    if (QFileInfo::exists(g_VXRaidAPI.MailInfoPath())) {
        loadMailInfo(false);
        return;
    }
    for (QLineEdit* edit : {m_serverEdit, m_portEdit, m_senderEdit, m_userEdit, m_passwordEdit, m_recipientsEdit})
        edit->setText(QString());
    setAllChecks(Qt::Unchecked);
}

QByteArray EmailPage::composeMailFile(mailfile::ComposeFailure* failure, QString* refusal)
{
    MailFileFields fields;
    fields.server = m_serverEdit->text();
    fields.port = m_portEdit->text();
    fields.sender = m_senderEdit->text();
    fields.recipients = m_recipientsEdit->text();
    fields.userName = m_userEdit->text();
    fields.password = m_passwordEdit->text();
    for (int row = 0; row < kMailEventCount && row < m_eventList->count(); ++row)
        fields.events[static_cast<size_t>(row)] = m_eventList->item(row)->checkState() == Qt::Checked;
    // The texts go in as typed. Compose must run before the refusal text is made, since it fills
    // in `failure`, which that text is built from.
    QByteArray bytes = mailfile::Compose(fields, failure);
    *refusal = SettingsRefusalText(*failure, fields);
    fields.password.fill(QLatin1Char('\0'));
    return bytes;
}

QString EmailPage::writeFailureText(const mailfile::ComposeFailure& failure, const QString& refusal)
{
    // Gives one of three messages: with the fault in the settings, with the state of the key, or
    // the first line alone when the settings were fine and the file could not be written.
    QString text = tr("Fail to write the profile!");
    if (!refusal.isEmpty())
        text += QLatin1Char('\n') + refusal;
    else if (failure.error == mailfile::ComposeError::Protection)
        text += QLatin1Char('\n') + SealingFailedText();
    return text;
}

bool EmailPage::writeMailFile(const QString& path, const QByteArray& bytes)
{
    // The old file stays until the new one is whole; only the user may read it.
    return platform::SaveFileWhole(path, bytes, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// Works in two stages. Reading and parsing can still fail, and the page is untouched until both
// have succeeded; then the values found are set one by one. A true result can come with a note,
// when a part of the file was not usable.
bool EmailPage::readMailFile(const QString& path, QString* note)
{
    note->clear();
    // Only a regular file is read (a FIFO would hold the page), and no more than a profile can be.
    QByteArray bytes;
    QString refusal;
    if (!chosenfile::ReadWhole(path, mailfile::kMaxFileBytes, &bytes, &refusal)) {
        *note = tr("Fail to open the profile!") + QLatin1Char('\n') + refusal;
        return false;
    }
    const MailFileReading r = mailfile::Parse(bytes);
    bytes.fill('\0');
    // A file without a single known key is taken for some other file, so a wrong choice in the
    // dialog does not disturb the page.
    if (!r.anyKey) {
        *note = tr("%1 is not a mail profile; nothing was changed.").arg(QDir::toNativeSeparators(path));
        return false;
    }
    // A value that is absent leaves the field as it was, whereas one that is present but empty
    // clears it.
    const auto set = [](QLineEdit* edit, const std::optional<QString>& value) {
        if (value.has_value())
            edit->setText(*value);
    };
    set(m_serverEdit, r.server);
    set(m_portEdit, r.port);
    set(m_senderEdit, r.sender);
    set(m_recipientsEdit, r.recipients);
    set(m_userEdit, r.userName);
    set(m_passwordEdit, r.password);
    if (r.events.has_value())
        for (int row = 0; row < kMailEventCount && row < m_eventList->count(); ++row)
            m_eventList->item(row)->setCheckState((*r.events)[static_cast<size_t>(row)] ? Qt::Checked : Qt::Unchecked);
    QStringList notes;
    if (!r.damaged.empty())
        notes << DamageText(path, r.damaged);
    if (r.passwordUnreadable) {
        QString text = tr("The saved password cannot be read on this computer. Please enter the password again.");
        // Asked right after parsing, so that the state still describes the attempt to open this
        // password.
        const QString key = KeyProblemText(platform::LastKeyFileState());
        if (!key.isEmpty())
            text += QLatin1Char('\n') + key;
        notes << text;
    }
    *note = notes.join(QLatin1String("\n\n"));
    return true;
}

void EmailPage::slotSaveProfile()
{
    if (m_eventList == nullptr)
        return;  // the bare widget
    if (!requiredFieldsFilled())
        return;
    // What is saved is fixed before the dialogs, and settings that make no profile Load From
    // Profile would take are told before a name is asked for.
    mailfile::ComposeFailure failure;
    QString refusal;
    QByteArray bytes = composeMailFile(&failure, &refusal);
    // Stricter than Apply: a failed sealing also ends it here, because a profile has no other
    // effect than the file.
    if (failure.error != mailfile::ComposeError::None) {
        PageDialogsSeam().warning(this, Title(), writeFailureText(failure, refusal));
        return;
    }
    QString name = PageDialogsSeam().saveFileName(this, tr("Save the mail settings to the profile"),
                                                  g_VXRaidAPI.GetDataDir(), QStringLiteral("%1 (*.cfg)").arg(tr("Profile")));
    if (!name.isEmpty()) {
        // The comparison respects case: "office" becomes "office.cfg", and "office.CFG" becomes
        // "office.CFG.cfg".
        if (!name.endsWith(QLatin1String(".cfg"), Qt::CaseSensitive))
            name += QLatin1String(".cfg");
        // The question about replacing comes after the ending is added, because only then is the
        // real target known. A refusal by the user ends quietly. Composing has succeeded by now,
        // so a warning here has just the general line.
        if (ConfirmReplace(this, Title(), name) && !writeMailFile(name, bytes))
            PageDialogsSeam().warning(this, Title(), writeFailureText(failure, refusal));
    }
    // Reached after a cancelled dialog as well, so the buffer is zeroed whether or not a file was
    // written.
    bytes.fill('\0');
}

void EmailPage::slotLoadProfile()
{
    if (m_eventList == nullptr)
        return;  // the bare widget
    const QString name = PageDialogsSeam().openFileName(this, tr("Load the mail settings from the profile"),
                                                        g_VXRaidAPI.GetDataDir(),
                                                        QStringLiteral("%1 (*.cfg)").arg(tr("Profile")));
    if (name.isEmpty())
        return;
    QString note;
    // The result is not needed, since a failed read always leaves a note. The loaded values stay
    // on the page until Apply, and the note is not remembered, so the same damaged profile is
    // reported at each loading.
    readMailFile(name, &note);
    if (!note.isEmpty())
        PageDialogsSeam().warning(this, Title(), note);
}
