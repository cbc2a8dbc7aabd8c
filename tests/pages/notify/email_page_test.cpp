// The e-mail notification page and its settings file: the rows and their switches, the
// required fields, the file as a table of texts to fields, the sealed password, failed writes,
// profiles, and the test mail against a real SMTP server.
#include "notify_test_util.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QJsonArray>
#include <QTcpServer>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

#include "EmailPage.h"
#include "MailSettingsFile.h"
#include "VXRaidDefs.h"

namespace {

class EmailPageTest : public NotifyPageTest {
protected:
    static void Fill(EmailPage& page, const QString& server = QStringLiteral("smtp.test"),
                     const QString& port = QStringLiteral("25"), const QString& sender = QStringLiteral("raid@test"),
                     const QString& recipients = QStringLiteral("a@test;b@test"))
    {
        page.serverField()->setText(server);
        page.portField()->setText(port);
        page.senderField()->setText(sender);
        page.recipientsField()->setText(recipients);
    }
    static std::vector<bool> Checks(const EmailPage& page)
    {
        std::vector<bool> out;
        for (int r = 0; r < page.eventList()->count(); ++r)
            out.push_back(page.eventList()->item(r)->checkState() == Qt::Checked);
        return out;
    }
    QString mailFile() const { return g_VXRaidAPI.MailInfoPath(); }
    static int ModeOf(const QString& path)
    {
        struct stat st = {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? static_cast<int>(st.st_mode & 0777) : -1;
    }
};

TEST_F(EmailPageTest, EachRowIsTheSwitchOfItsEventAndItsPlaceInTheFile)
{
    EmailPage page(&background_, nullptr);
    const char* const names[12] = {"RAID in broken mode",         "Rebuilding process fails",
                                   "Data Read/write fails",       "RAID in degrade mode",
                                   "The temperature is abnormal", "The voltage is abnormal",
                                   "The fan speed is abnormal",   "Disk unplugged",
                                   "A RAID is deleted",           "Disk Inserted",
                                   "Rebuilding process finishes", "A new RAID is created"};
    ASSERT_EQ(page.eventList()->count(), 12);
    Fill(page);
    for (int row = 0; row < 12; ++row) {
        SCOPED_TRACE(row);
        QListWidgetItem* item = page.eventList()->item(row);
        EXPECT_EQ(item->text(), QString::fromLatin1(names[row]));
        EXPECT_EQ(item->data(Qt::UserRole).toInt(), row);
        page.slotClearAll();
        item->setCheckState(Qt::Checked);
        page.slotApplyMailSetting();
        for (int s = 0; s < 12; ++s)
            EXPECT_EQ(g_VXRaidAPI.mailInfo.eventEnabled[s], s == row ? 1 : 0);
        QStringList states(12, QStringLiteral("0"));
        states[row] = QStringLiteral("1");
        EXPECT_TRUE(ReadBytes(mailFile()).contains("\r\nEventCheckState=" + states.join(',').toLatin1() + "\r\n"));
        EXPECT_EQ(dialogs_.last()->text, QStringLiteral("Apply the email notification and event settings successfully."));
    }
    page.slotSelectAll();
    page.slotApplyMailSetting();
    EXPECT_TRUE(ReadBytes(mailFile()).contains("EventCheckState=1,1,1,1,1,1,1,1,1,1,1,1\r\n"));
}

TEST_F(EmailPageTest, RequiredFieldsAreCheckedInOrderAndBlanksPass)
{
    EmailPage page(&background_, nullptr);
    const struct {
        const char* server;
        const char* port;
        const char* sender;
        const char* recipients;
        const char* warning;
    } cases[] = {
        {"", "", "", "", "The SMTP server name is empty. Please enter the SMTP server name."},
        {" ", "", "s", "r", "The SMTP server port number is empty. Please enter the SMTP port number."},
        {"h", "25", "", "", "The sender is empty. Please enter the sender."},
        {"h", "25", "s", "", "The recipient is empty. Please enter the recipient(s)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.warning);
        Fill(page, c.server, c.port, c.sender, c.recipients);
        for (auto slot : {&EmailPage::slotApplyMailSetting, &EmailPage::slotSendMailTest, &EmailPage::slotSaveProfile}) {
            dialogs_.boxes.clear();
            (page.*slot)();
            ASSERT_EQ(dialogs_.boxes.size(), 1u);
            EXPECT_EQ(dialogs_.boxes[0].text, QString::fromLatin1(c.warning));
            EXPECT_EQ(dialogs_.boxes[0].title, QStringLiteral("Email Notification and Event Settings"));
        }
        EXPECT_EQ(dialogs_.fileDialogs, 0);
        EXPECT_FALSE(QFileInfo::exists(mailFile()));
        EXPECT_TRUE(g_VXRaidAPI.mailInfo.serverName.isEmpty());
    }
    // A server of one blank passes the check and is applied as the file gives it back at the next
    // start: without its blanks.
    Fill(page, QStringLiteral(" "), QStringLiteral("25"));
    page.slotApplyMailSetting();
    EXPECT_EQ(g_VXRaidAPI.mailInfo.serverPort, 25);
    EXPECT_EQ(g_VXRaidAPI.mailInfo.serverName, QString());
    g_VXRaidAPI.mailInfo = MAIL_INFO();
    EmailPage next(&background_, nullptr);
    EXPECT_EQ(g_VXRaidAPI.mailInfo.serverPort, 25);
    EXPECT_EQ(g_VXRaidAPI.mailInfo.serverName, QString());
}

// Apply and Save To Profile as a table of port texts and passwords: what is applied or saved reads
// back at the next start, and from the profile, as what was in force, without a warning of damage;
// what the file could not give back the same is neither applied nor saved, and the reason is told.
TEST_F(EmailPageTest, WhatApplyAndSaveToProfileWriteReadsBackAsWhatWasInForce)
{
    const auto noPort = [](const QString& port) {
        return QStringLiteral("SMTP server port \"%1\": not a port number from 1 to 65535").arg(port);
    };
    const QString noPassword = QStringLiteral("Sender password: holds a character that the settings file cannot store.");
    const QString fullWidth25 = QString::fromUtf8("\xef\xbc\x92\xef\xbc\x95");
    const struct {
        const char* name;  // never the password: it is not printed
        QString port;
        int inForce;     // the port put in force; 0: refused
        QString reason;  // why it was refused
        QString shown = QString();  // the port field after the next start (empty: as typed)
        QString password = QStringLiteral("pw");
        QString user = QStringLiteral("mailer");
    } cases[] = {
        {"port 25", QStringLiteral("25"), 25, {}},
        {"port 587", QStringLiteral("587"), 587, {}},
        {"highest port", QStringLiteral("65535"), 65535, {}},
        {"lowest port", QStringLiteral("1"), 1, {}},
        {"leading zeros count for nothing", QStringLiteral("0025"), 25, {}},
        {"blanks around the number are left out", QStringLiteral(" 587  "), 587, {}, QStringLiteral("587")},
        {"letters", QStringLiteral("abc"), 0, noPort(QStringLiteral("abc"))},
        {"port 0", QStringLiteral("0"), 0, noPort(QStringLiteral("0"))},
        {"above the range", QStringLiteral("65536"), 0, noPort(QStringLiteral("65536"))},
        {"a letter inside", QStringLiteral("2x5"), 0, noPort(QStringLiteral("2x5"))},
        {"a blank inside", QStringLiteral("2 5"), 0, noPort(QStringLiteral("2 5"))},
        {"a sign", QStringLiteral("+25"), 0, noPort(QStringLiteral("+25"))},
        {"negative", QStringLiteral("-25"), 0, noPort(QStringLiteral("-25"))},
        {"grouped", QStringLiteral("1,025"), 0, noPort(QStringLiteral("1,025"))},
        {"grouped as in German", QStringLiteral("1.025"), 0, noPort(QStringLiteral("1.025"))},
        {"digits other than 0 to 9", fullWidth25, 0, noPort(fullWidth25)},
        {"blanks only", QStringLiteral("   "), 0, noPort(QStringLiteral("   "))},
        {"empty", QString(), 0, QStringLiteral("The SMTP server port number is empty. Please enter the SMTP port number.")},
        {"ASCII password", QStringLiteral("25"), 25, {}, {}, QStringLiteral("Zq7-!~ x")},
        {"Latin-1 password", QStringLiteral("25"), 25, {}, {}, QString::fromUtf8("p\xc3\xa4ss w\xc3\xb6rd \xc3\xa9")},
        {"password with a euro sign", QStringLiteral("25"), 0, noPassword, {}, QString::fromUtf8("pw\xe2\x82\xac")},
        {"Japanese password", QStringLiteral("25"), 0, noPassword, {},
         QString::fromUtf8("\xe3\x83\x91\xe3\x82\xb9\xe3\x83\xaf\xe3\x83\xbc\xe3\x83\x89")},
        // The user name is in force as the next start reads it back: without the blanks at its ends.
        {"blanks around the user name are left out", QStringLiteral("25"), 25, {}, {}, QStringLiteral("pw"),
         QStringLiteral(" mailer  ")},
        // Without a user name the password is neither stored nor sent: nothing to refuse.
        {"euro sign without a user name", QStringLiteral("25"), 25, {}, {}, QString::fromUtf8("\xe2\x82\xac"), QString()},
    };
    const QString profile = dir_.filePath(QStringLiteral("round.cfg"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(mailFile());
        QFile::remove(profile);
        g_VXRaidAPI.mailInfo = MAIL_INFO();
        dialogs_.boxes.clear();
        EmailPage page(&background_, nullptr);
        Fill(page, QStringLiteral("smtp.test"), c.port);
        page.userNameField()->setText(c.user);
        page.passwordField()->setText(c.password);
        page.eventList()->item(4)->setCheckState(Qt::Checked);
        page.slotApplyMailSetting();
        dialogs_.saveFiles = QStringList{profile};
        page.slotSaveProfile();
        ASSERT_EQ(dialogs_.boxes.size(), c.inForce == 0 ? 2u : 1u);
        if (c.inForce == 0) {
            // Nothing in force, nothing saved, no name asked for; the page keeps what was typed.
            EXPECT_EQ(dialogs_.boxes[0].icon, QMessageBox::Warning);
            EXPECT_EQ(dialogs_.boxes[1].icon, QMessageBox::Warning);
            if (!c.port.isEmpty()) {
                EXPECT_TRUE(dialogs_.boxes[0].text.startsWith(
                    QStringLiteral("The email notification and event settings were not applied:\n") + c.reason))
                    << dialogs_.boxes[0].text.toStdString();
                EXPECT_TRUE(dialogs_.boxes[1].text.startsWith(QStringLiteral("Fail to write the profile!\n") + c.reason))
                    << dialogs_.boxes[1].text.toStdString();
            } else {
                EXPECT_EQ(dialogs_.boxes[0].text, c.reason);
                EXPECT_EQ(dialogs_.boxes[1].text, c.reason);
            }
            EXPECT_TRUE(g_VXRaidAPI.mailInfo.serverName.isEmpty());
            EXPECT_TRUE(g_VXRaidAPI.mailInfo.password.isEmpty());
            EXPECT_FALSE(QFileInfo::exists(mailFile()));
            EXPECT_FALSE(QFileInfo::exists(profile));
            EXPECT_EQ(dialogs_.saveFiles.size(), 1);
            EXPECT_EQ(page.portField()->text(), c.port);
            EXPECT_TRUE(page.passwordField()->text() == c.password);
            continue;
        }
        EXPECT_EQ(dialogs_.boxes[0].text, QStringLiteral("Apply the email notification and event settings successfully."));
        const MAIL_INFO inForce = g_VXRaidAPI.mailInfo;
        EXPECT_EQ(inForce.serverPort, c.inForce);
        EXPECT_TRUE(inForce.password == c.password);
        ASSERT_TRUE(QFileInfo::exists(profile));
        const QString field = c.shown.isEmpty() ? c.port : c.shown;
        // The next start: the page built anew reads the settings file into the model.
        dialogs_.boxes.clear();
        g_VXRaidAPI.mailInfo = MAIL_INFO();
        EmailPage next(&background_, nullptr);
        EXPECT_TRUE(dialogs_.boxes.empty()) << dialogs_.boxes[0].text.toStdString();
        const MAIL_INFO read = g_VXRaidAPI.mailInfo;
        EXPECT_EQ(read.serverPort, inForce.serverPort);
        EXPECT_EQ(read.userName, inForce.userName);
        EXPECT_EQ(read.eventEnabled[4], 1);
        // A password is kept with its user name only, and sent only then.
        EXPECT_TRUE(read.password == (c.user.isEmpty() ? QString() : inForce.password));
        EXPECT_EQ(next.portField()->text(), field);
        // The profile loads the same into a page that starts empty, and applies again as it was.
        QFile::remove(mailFile());
        EmailPage loaded(&background_, nullptr);
        dialogs_.openFiles << profile;
        loaded.slotLoadProfile();
        EXPECT_TRUE(dialogs_.boxes.empty()) << dialogs_.boxes[0].text.toStdString();
        EXPECT_EQ(loaded.portField()->text(), field);
        const MAIL_INFO fromProfile = loaded.settingsFromPage(true);
        EXPECT_EQ(fromProfile.serverPort, inForce.serverPort);
        EXPECT_TRUE(fromProfile.password == read.password);
        EXPECT_EQ(fromProfile.eventEnabled[4], 1);
        loaded.slotApplyMailSetting();
        ASSERT_EQ(dialogs_.boxes.size(), 1u);
        EXPECT_EQ(dialogs_.boxes[0].icon, QMessageBox::Information);
    }
}

struct FileCase {
    const char* name;
    QByteArray text;
    QString server, port, sender, recipients, user, password;
    std::vector<bool> checks;  // empty: as before the read
};

TEST_F(EmailPageTest, TheFileReadsAsATableOfTextsToFields)
{
    QString plainForm = QString::fromLatin1(QByteArray("pl\xe4in").toBase64());
    std::vector<bool> first(12, false);
    first[0] = true;
    std::vector<bool> firstAndThird = first;
    firstAndThird[2] = true;
    std::vector<bool> all(12, true);
    const FileCase cases[] = {
        {"every key, CR LF",
         "SMTPServerName=smtp.x\r\nSMTPServerPort= 587 \r\nMailSender=s@x\r\nMailRecipients=a@x; b@x\r\n"
         "MailUsername=u\r\nMailPwd=" + plainForm.toLatin1() + "\r\nEventCheckState=1\r\n",
         "smtp.x", "587", "s@x", "a@x; b@x", "u", QString::fromLatin1("pl\xe4in"), first},
        {"thirteen values", "EventCheckState=1,1,1,1,1,1,1,1,1,1,1,1,0\n", "", "", "", "", "", "", all},
        {"malformed values", "EventCheckState=1,x,1\n", "", "", "", "", "", "", firstAndThird},
        {"key with more letters and a word alone", "SMTPServerNameX=h\nMailSender\n", "h", "", "MailSender", "", "",
         "", {}},
        {"comments and unknown keys are skipped", "# c\nOther=1\n\nMailUsername=me\n", "", "", "", "", "me", "", {}},
        {"the last line of a key wins", "MailUsername=a\nMailUsername=b\n", "", "", "", "", "b", "", {}},
        {"plain form with a zero byte", "MailPwd=" + QByteArray("ab\0cd", 5).toBase64() + "\n", "", "", "", "", "",
         "ab", {}},
    };
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.name);
        EmailPage page(&background_, nullptr);
        page.eventList()->item(5)->setCheckState(Qt::Checked);
        const std::vector<bool> before = Checks(page);
        const QString path = dir_.filePath(QStringLiteral("case.cfg"));
        ASSERT_TRUE(WriteBytes(path, c.text));
        dialogs_.openFiles << path;
        page.slotLoadProfile();
        EXPECT_EQ(page.serverField()->text(), c.server);
        EXPECT_EQ(page.portField()->text(), c.port);
        EXPECT_EQ(page.senderField()->text(), c.sender);
        EXPECT_EQ(page.recipientsField()->text(), c.recipients);
        EXPECT_EQ(page.userNameField()->text(), c.user);
        EXPECT_TRUE(page.passwordField()->text() == c.password);
        EXPECT_EQ(Checks(page), c.checks.empty() ? before : c.checks);
        EXPECT_TRUE(dialogs_.boxes.empty());
        // A profile changes neither the model nor the settings file.
        EXPECT_TRUE(g_VXRaidAPI.mailInfo.serverName.isEmpty());
        EXPECT_FALSE(QFileInfo::exists(mailFile()));
    }
}

TEST_F(EmailPageTest, ThePasswordIsSealedStoredOnlyWithAUserAndNeverInTheClear)
{
    const QString secret = QStringLiteral("Zq7-secret-pw");
    {
        EmailPage page(&background_, nullptr);
        Fill(page);
        page.userNameField()->setText(QStringLiteral("mailer"));
        page.passwordField()->setText(secret);
        page.slotApplyMailSetting();
    }
    const QByteArray bytes = ReadBytes(mailFile());
    EXPECT_FALSE(bytes.contains(secret.toLatin1()));
    EXPECT_FALSE(bytes.contains(secret.toLatin1().toBase64()));
    EXPECT_TRUE(bytes.startsWith("SMTPServerName=smtp.test\r\nSMTPServerPort=25\r\nMailSender=raid@test\r\n"
                                 "MailRecipients=a@test;b@test\r\nMailUsername=mailer\r\nMailPwd="));
    EXPECT_EQ(bytes.count("\r\n"), 7);
    EXPECT_EQ(ModeOf(mailFile()), 0600);
    const QString key = QString::fromStdString(platform::DataProtectionKeyFile());
    EXPECT_EQ(ModeOf(key), 0600);
    EXPECT_EQ(QFileInfo(key).size(), 32);

    // A new page (the next start) loads it into the model and shows it.
    g_VXRaidAPI.mailInfo = MAIL_INFO();
    {
        EmailPage page(&background_, nullptr);
        EXPECT_TRUE(page.passwordField()->text() == secret);
        EXPECT_TRUE(g_VXRaidAPI.mailInfo.password == secret);
        EXPECT_EQ(g_VXRaidAPI.mailInfo.userName, QStringLiteral("mailer"));
        EXPECT_EQ(g_VXRaidAPI.mailInfo.serverPort, 25);
        EXPECT_TRUE(dialogs_.boxes.size() == 1u);  // Apply's information only

        // An empty user drops the password from the file; loading it empties both fields.
        page.userNameField()->clear();
        page.slotApplyMailSetting();
        EXPECT_TRUE(ReadBytes(mailFile()).contains("\r\nMailUsername=\r\nMailPwd=\r\nEventCheckState="));
        EXPECT_TRUE(g_VXRaidAPI.mailInfo.password == secret) << "the model keeps what the page held";
        page.slotCancelMailSetting();
        EXPECT_TRUE(page.passwordField()->text().isEmpty());
    }

    // A value sealed under another machine's key: the field stays empty, with a warning.
    {
        EmailPage page(&background_, nullptr);
        Fill(page);
        page.userNameField()->setText(QStringLiteral("mailer"));
        page.passwordField()->setText(secret);
        page.slotApplyMailSetting();
    }
    platform::SetDataProtectionKeyFile(dir_.filePath(QStringLiteral("other/key")).toStdString());
    dialogs_.boxes.clear();
    g_VXRaidAPI.mailInfo = MAIL_INFO();
    EmailPage foreign(&background_, nullptr);
    EXPECT_TRUE(foreign.passwordField()->text().isEmpty());
    EXPECT_EQ(foreign.userNameField()->text(), QStringLiteral("mailer"));
    EXPECT_TRUE(g_VXRaidAPI.mailInfo.password.isEmpty());
    ASSERT_EQ(dialogs_.boxes.size(), 1u);
    EXPECT_EQ(dialogs_.boxes[0].icon, QMessageBox::Warning);
    EXPECT_TRUE(dialogs_.boxes[0].text.contains(QStringLiteral("enter the password again")));

    // The sealed form round-trips other Latin-1 text; what is outside Latin-1 is not sealed, since
    // it would come back as another character.
    QString value;
    QString back;
    EXPECT_FALSE(mailfile::ProtectPassword(QString::fromUtf8("ä€x"), &value));
    EXPECT_TRUE(value.isEmpty());
    ASSERT_TRUE(mailfile::ProtectPassword(QString::fromUtf8("äx\xc3\xbf"), &value));
    ASSERT_TRUE(mailfile::UnprotectPassword(value, &back));
    EXPECT_TRUE(back == QString::fromUtf8("äx\xc3\xbf"));
    QByteArray damaged = QByteArray::fromBase64(value.toLatin1());
    damaged[damaged.size() - 1] = static_cast<char>(damaged.at(damaged.size() - 1) ^ 1);
    EXPECT_FALSE(mailfile::UnprotectPassword(QString::fromLatin1(damaged.toBase64()), &back));
    EXPECT_TRUE(back.isEmpty());
}

TEST_F(EmailPageTest, AFailedWriteKeepsTheOldFileAndApplySaysTheSettingsHoldUntilTheEnd)
{
    EmailPage page(&background_, nullptr);
    Fill(page);
    page.slotApplyMailSetting();
    const QByteArray old = ReadBytes(mailFile());
    ASSERT_FALSE(old.isEmpty());

    page.serverField()->setText(QStringLiteral("smtp.other.test"));
    {
        ScopedFileSizeLimit full(16);
        page.slotApplyMailSetting();
    }
    EXPECT_EQ(ReadBytes(mailFile()), old);
    EXPECT_EQ(QDir(dataPath()).entryList(QDir::Files | QDir::Hidden).size(), 1) << "no temporary file stays";
    EXPECT_EQ(dialogs_.last()->icon, QMessageBox::Warning);
    EXPECT_TRUE(dialogs_.last()->text.startsWith(QStringLiteral("Fail to write the profile!")));
    EXPECT_TRUE(dialogs_.last()->text.contains(QStringLiteral("until the program ends")));
    EXPECT_EQ(g_VXRaidAPI.mailInfo.serverName, QStringLiteral("smtp.other.test"));

    // A read-only folder (root writes anyway, so only for other users) keeps the old bytes too.
    if (::geteuid() != 0) {
        ASSERT_EQ(::chmod(QFile::encodeName(dataPath()).constData(), 0555), 0);
        page.slotApplyMailSetting();
        ::chmod(QFile::encodeName(dataPath()).constData(), 0755);
        EXPECT_EQ(ReadBytes(mailFile()), old);
        EXPECT_TRUE(dialogs_.last()->text.contains(QStringLiteral("until the program ends")));
    }

    // A line break in a value never reaches a file.
    page.senderField()->setText(QStringLiteral("raid@test\r\nMailRecipients=evil@test"));
    const QString profile = dir_.filePath(QStringLiteral("p.cfg"));
    dialogs_.saveFiles << profile;
    page.slotSaveProfile();
    EXPECT_FALSE(QFileInfo::exists(profile));
    EXPECT_TRUE(dialogs_.last()->text.startsWith(QStringLiteral("Fail to write the profile!")));

    // A file that cannot be read: warned, the page keeps its fields.
    dialogs_.openFiles << dir_.filePath(QStringLiteral("missing.cfg"));
    page.slotLoadProfile();
    EXPECT_EQ(dialogs_.last()->text, QStringLiteral("Fail to open the profile!\n") +
                                         dir_.filePath(QStringLiteral("missing.cfg")) + QStringLiteral(" does not exist."));
    EXPECT_EQ(page.serverField()->text(), QStringLiteral("smtp.other.test"));
}

// No file is written that the next start or Load From Profile would refuse: settings whose file
// would be larger than the reader takes are not applied and make no profile, with the size, the
// bound and the longest field told; a file of just the bound is applied and read back.
TEST_F(EmailPageTest, SettingsTooLargeForTheFileAreNeitherAppliedNorSaved)
{
    const qint64 bound = mailfile::kMaxFileBytes;
    EmailPage page(&background_, nullptr);
    Fill(page);
    page.userNameField()->setText(QStringLiteral("mailer"));
    page.passwordField()->setText(QStringLiteral("pw"));
    page.slotApplyMailSetting();
    // A field takes up to 32,767 characters: the sender at its most and the recipients with what
    // is left make a file of just the bound.
    const qint64 baseSize = QFileInfo(mailFile()).size();  // sender "raid@test", recipients "a@test;b@test"
    ASSERT_GT(baseSize, 0);
    const QString longest(32767, QLatin1Char('s'));
    const QString rest(static_cast<qsizetype>(bound - baseSize + 9 + 13 - longest.size()), QLatin1Char('r'));
    ASSERT_LE(rest.size(), 32767);
    const struct {
        const char* name;
        QString sender, recipients, user;
        QString longest;  // empty: the settings fit
    } cases[] = {
        {"a file of just the bound", longest, rest, QStringLiteral("mailer"), {}},
        {"one byte more", longest, rest + QLatin1Char('r'), QStringLiteral("mailer"),
         QStringLiteral("Sender e-mail, with 32767 characters")},
        {"long sender, recipients and user (68 KB)", QString(25000, QLatin1Char('s')), QString(25000, QLatin1Char('r')),
         QString(18000, QLatin1Char('u')), QStringLiteral("Sender e-mail, with 25000 characters")},
        {"characters of two bytes each", QStringLiteral("s@test"), QString(32767, QChar(0xe4)), QStringLiteral("mailer"),
         QStringLiteral("Recipient e-mail(s), with 32767 characters")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fill(page);
        page.userNameField()->setText(QStringLiteral("mailer"));
        page.slotApplyMailSetting();
        const QByteArray before = ReadBytes(mailFile());
        const MAIL_INFO inForce = g_VXRaidAPI.mailInfo;
        page.senderField()->setText(c.sender);
        page.recipientsField()->setText(c.recipients);
        page.userNameField()->setText(c.user);
        dialogs_.boxes.clear();
        page.slotApplyMailSetting();
        ASSERT_EQ(dialogs_.boxes.size(), 1u);
        const QString profile = dir_.filePath(QStringLiteral("big.cfg"));
        QFile::remove(profile);
        dialogs_.saveFiles = QStringList{profile};
        page.slotSaveProfile();
        if (c.longest.isEmpty()) {
            EXPECT_EQ(dialogs_.boxes[0].icon, QMessageBox::Information);
            EXPECT_EQ(QFileInfo(mailFile()).size(), bound);
            EXPECT_EQ(QFileInfo(profile).size(), bound);
        } else {
            EXPECT_EQ(dialogs_.boxes[0].icon, QMessageBox::Warning);
            EXPECT_TRUE(dialogs_.boxes[0].text.startsWith(
                QStringLiteral("The email notification and event settings were not applied:\nThe settings would take ")));
            EXPECT_TRUE(dialogs_.boxes[0].text.contains(QStringLiteral("more than the 65536 bytes")));
            EXPECT_TRUE(dialogs_.boxes[0].text.contains(QStringLiteral("The longest is ") + c.longest))
                << dialogs_.boxes[0].text.toStdString();
            EXPECT_EQ(ReadBytes(mailFile()), before);
            EXPECT_EQ(g_VXRaidAPI.mailInfo.sender, inForce.sender) << "nothing was put in force";
            EXPECT_EQ(g_VXRaidAPI.mailInfo.recipients, inForce.recipients);
            // Save To Profile says so before it asks for a name, and writes nothing.
            ASSERT_EQ(dialogs_.boxes.size(), 2u);
            EXPECT_TRUE(dialogs_.boxes[1].text.startsWith(QStringLiteral("Fail to write the profile!\nThe settings would take ")));
            EXPECT_EQ(dialogs_.saveFiles.size(), 1);
            EXPECT_FALSE(QFileInfo::exists(profile));
        }
        // The next start takes what was saved, without a word; so does Load From Profile.
        dialogs_.boxes.clear();
        g_VXRaidAPI.mailInfo = MAIL_INFO();
        EmailPage next(&background_, nullptr);
        EXPECT_TRUE(dialogs_.boxes.empty()) << dialogs_.boxes[0].text.toStdString();
        EXPECT_TRUE(next.senderField()->text() == (c.longest.isEmpty() ? c.sender : QStringLiteral("raid@test")));
        EXPECT_EQ(g_VXRaidAPI.mailInfo.sender, next.senderField()->text());
        EXPECT_TRUE(g_VXRaidAPI.mailInfo.password == QStringLiteral("pw"));
        if (c.longest.isEmpty()) {
            dialogs_.openFiles << profile;
            next.slotLoadProfile();
            EXPECT_TRUE(dialogs_.boxes.empty());
            EXPECT_TRUE(next.recipientsField()->text() == c.recipients);
        }
    }
}

TEST_F(EmailPageTest, ProfilesGetTheirExtensionAndCancelBringsBackTheSavedFile)
{
    EmailPage page(&background_, nullptr);
    Fill(page);
    for (const char* name : {"plain", "named.cfg", "upper.CFG"}) {
        dialogs_.saveFiles << dir_.filePath(QString::fromLatin1(name));
        page.slotSaveProfile();
    }
    EXPECT_TRUE(QFileInfo::exists(dir_.filePath(QStringLiteral("plain.cfg"))));
    EXPECT_TRUE(QFileInfo::exists(dir_.filePath(QStringLiteral("named.cfg"))));
    EXPECT_TRUE(QFileInfo::exists(dir_.filePath(QStringLiteral("upper.CFG.cfg"))));
    EXPECT_TRUE(dialogs_.boxes.empty());
    // A profile that exists is replaced only on Yes (asked about the name with its extension).
    const QByteArray before = ReadBytes(dir_.filePath(QStringLiteral("plain.cfg")));
    page.serverField()->setText(QStringLiteral("changed.test"));
    dialogs_.saveFiles << dir_.filePath(QStringLiteral("plain"));
    page.slotSaveProfile();
    EXPECT_EQ(ReadBytes(dir_.filePath(QStringLiteral("plain.cfg"))), before);
    ASSERT_EQ(dialogs_.boxes.size(), 1u);
    EXPECT_TRUE(dialogs_.boxes[0].text.contains(QStringLiteral("plain.cfg already exists")));
    dialogs_.saveFiles << dir_.filePath(QStringLiteral("plain"));
    dialogs_.answers = {QMessageBox::Yes};
    page.slotSaveProfile();
    EXPECT_TRUE(ReadBytes(dir_.filePath(QStringLiteral("plain.cfg"))).startsWith("SMTPServerName=changed.test\r\n"));
    dialogs_.boxes.clear();
    // Cancelled dialogs change nothing.
    page.slotSaveProfile();
    page.slotLoadProfile();
    EXPECT_TRUE(dialogs_.boxes.empty());

    // Without a settings file Cancel empties the page; the model keeps its settings.
    g_VXRaidAPI.mailInfo.serverName = QStringLiteral("in.force");
    page.slotSelectAll();
    page.slotCancelMailSetting();
    EXPECT_TRUE(page.serverField()->text().isEmpty());
    EXPECT_EQ(Checks(page), std::vector<bool>(12, false));
    EXPECT_EQ(g_VXRaidAPI.mailInfo.serverName, QStringLiteral("in.force"));

    // With one, Cancel shows it again and the model keeps its settings.
    Fill(page);
    page.eventList()->item(7)->setCheckState(Qt::Checked);
    page.slotApplyMailSetting();
    page.slotSelectAll();
    page.serverField()->setText(QStringLiteral("edited"));
    page.slotCancelMailSetting();
    EXPECT_EQ(page.serverField()->text(), QStringLiteral("smtp.test"));
    std::vector<bool> only7(12, false);
    only7[7] = true;
    EXPECT_EQ(Checks(page), only7);
    EXPECT_EQ(g_VXRaidAPI.mailInfo.eventEnabled[0], 0);
}

// The key that seals the password and the sealed values, as one table: a key file that may not be
// used makes Apply with a user name save nothing and say which file, why and what to do; a value
// that is neither well sealed nor a plausible plain password is refused as damage.
TEST_F(EmailPageTest, KeyFileAndSealedValueCases)
{
    const QString keyPath = QString::fromStdString(platform::DataProtectionKeyFile());
    QString sealed;
    ASSERT_TRUE(mailfile::ProtectPassword(QStringLiteral("s3cret"), &sealed));
    // No page seals a line break (Apply refuses it), so a sealed one is damage.
    QString sealedLineBreak;
    ASSERT_TRUE(mailfile::ProtectPassword(QStringLiteral("s3\ncret"), &sealedLineBreak));
    const QByteArray good = QFile::exists(keyPath) ? ReadBytes(keyPath) : QByteArray();
    ASSERT_EQ(good.size(), 32);
    const auto damagedAt = [&sealed](int at) {
        QByteArray bytes = QByteArray::fromBase64(sealed.toLatin1());
        bytes[at] = static_cast<char>(bytes.at(at) ^ 0x41);
        return QString::fromLatin1(bytes.toBase64());
    };
    const auto keyFile = [&](const QByteArray& bytes, int mode, bool otherOwner) {
        QFile::remove(keyPath);
        ASSERT_TRUE(WriteBytes(keyPath, bytes));
        ASSERT_EQ(::chmod(QFile::encodeName(keyPath).constData(), static_cast<mode_t>(mode)), 0);
        if (otherOwner) {
            ASSERT_EQ(::chown(QFile::encodeName(keyPath).constData(), ::geteuid() + 1000, static_cast<gid_t>(-1)), 0);
        }
    };
    // A sealed value with bytes in front of it, read as a plain form, would be that text.
    const auto prefixed = [&sealed](const char* front) {
        return QString::fromLatin1((QByteArray(front) + QByteArray::fromBase64(sealed.toLatin1())).toBase64());
    };
    const QString repair = QStringLiteral("readable by you alone (chmod 600)");
    // Damage, named in the one warning of the damaged file, the value never shown.
    const QStringList damage = {mailFile() + QStringLiteral(" holds damaged settings"),
                                QStringLiteral("\nSender password: damaged, neither a sealed nor a plain password. "
                                               "Please enter the password again.")};
    const struct {
        const char* name;
        QByteArray key;  // the key file's bytes
        int mode;
        bool otherOwner;
        QString value;     // the MailPwd value read back (empty: Apply is tried)
        QString password;  // what the field then shows
        QStringList told;  // what the warning says (empty: no warning)
    } cases[] = {
        {"usable key, Apply", good, 0600, false, {}, {}, {}},
        {"key readable by others", good, 0644, false, {}, {},
         {QStringLiteral("could not be saved"), keyPath + QStringLiteral(" may be read by other users (mode 0644)"), repair}},
        {"key of another owner", good, 0600, true, {}, {},
         {keyPath + QStringLiteral(" belongs to another user (user id %1)").arg(::geteuid() + 1000), repair}},
        {"key of the wrong size", good.left(16), 0600, false, {}, {},
         {keyPath + QStringLiteral(" does not hold a key"), repair}},
        {"sealed value read back", good, 0600, false, sealed, QStringLiteral("s3cret"), {}},
        {"sealed value, key readable by others", good, 0644, false, sealed, {},
         {QStringLiteral("Please enter the password again."), QStringLiteral("(mode 0644)"), repair}},
        {"sealed value, first marker byte damaged", good, 0600, false, damagedAt(0), {}, damage},
        {"sealed value, second marker byte damaged", good, 0600, false, damagedAt(1), {}, damage},
        {"sealed value, a printable byte in front of its marker", good, 0600, false, prefixed("g"), {}, damage},
        {"sealed value, plain text in front of its marker", good, 0600, false, prefixed("pw"), {}, damage},
        {"sealed value, version damaged", good, 0600, false, damagedAt(4), {},
         {QStringLiteral("cannot be read on this computer. Please enter the password again.")}},
        {"plain form", good, 0600, false, QString::fromLatin1(QByteArray("pl ain~").toBase64()), QStringLiteral("pl ain~"),
         {}},
        {"plain form with a control byte", good, 0600, false, QString::fromLatin1(QByteArray("pl\x01in").toBase64()), {},
         damage},
        {"sealed value holding a line break", good, 0600, false, sealedLineBreak, {}, damage},
    };
    bool notAsAnotherUser = false;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.otherOwner && ::geteuid() != 0) {
            notAsAnotherUser = true;  // only root may give a file away
            continue;
        }
        keyFile(c.key, c.mode, c.otherOwner);
        QFile::remove(mailFile());
        dialogs_.boxes.clear();
        g_VXRaidAPI.mailInfo = MAIL_INFO();
        if (c.value.isEmpty()) {
            EmailPage page(&background_, nullptr);
            Fill(page);
            page.userNameField()->setText(QStringLiteral("mailer"));
            page.passwordField()->setText(QStringLiteral("pw"));
            page.slotApplyMailSetting();
            ASSERT_EQ(dialogs_.boxes.size(), 1u);
            EXPECT_EQ(QFile::exists(mailFile()), c.told.isEmpty());
            EXPECT_EQ(dialogs_.boxes[0].icon, c.told.isEmpty() ? QMessageBox::Information : QMessageBox::Warning);
            // The settings are in force all the same.
            EXPECT_TRUE(g_VXRaidAPI.mailInfo.password == QStringLiteral("pw"));
        } else {
            ASSERT_TRUE(WriteBytes(mailFile(), "MailUsername=mailer\r\nMailPwd=" + c.value.toLatin1() + "\r\n"));
            EmailPage page(&background_, nullptr);
            // Compared without printing what was read.
            EXPECT_TRUE(page.passwordField()->text() == c.password);
            EXPECT_EQ(page.userNameField()->text(), QStringLiteral("mailer"));
            EXPECT_TRUE(g_VXRaidAPI.mailInfo.password == c.password);
            ASSERT_EQ(dialogs_.boxes.size(), c.told.isEmpty() ? 0u : 1u);
        }
        for (const QString& part : c.told)
            EXPECT_TRUE(dialogs_.boxes[0].text.contains(part)) << dialogs_.boxes[0].text.toStdString();
        // An unusable key is never replaced.
        EXPECT_EQ(ReadBytes(keyPath), c.key);
    }
    if (notAsAnotherUser)
        GTEST_SKIP() << "needs root to act as another user: the key of another owner was not tried";
}

// Damaged values of the settings file, as a table: each is not used (its field keeps what it had),
// one warning names the file and every damaged value, and the file is left as it is.
TEST_F(EmailPageTest, DamagedSettingsFileValuesAreNotUsed)
{
    const struct {
        const char* name;
        QByteArray line;
        QString server, port, sender, recipients;
        QStringList told;
        QString user = QString();  // the user name field (empty without a MailUsername line)
    } cases[] = {
        {"port above the range", "SMTPServerPort=99999", "smtp.ok", "", "s@ok", "r@ok",
         {QStringLiteral("SMTP server port \"99999\": not a port number from 1 to 65535")}},
        {"port 0", "SMTPServerPort=0", "smtp.ok", "", "s@ok", "r@ok", {QStringLiteral("port \"0\"")}},
        {"port of letters", "SMTPServerPort=2x5", "smtp.ok", "", "s@ok", "r@ok", {QStringLiteral("port \"2x5\"")}},
        {"highest port", "SMTPServerPort=65535", "smtp.ok", "65535", "s@ok", "r@ok", {}},
        {"port 5 followed by a NUL and control bytes", QByteArray("SMTPServerPort=5\0\x01\x7f", 19), "smtp.ok", "",
         "s@ok", "r@ok", {QStringLiteral("SMTP server port \"5\\x00\\x01\\x7f\": not a port number")}},
        {"a sign before the port", "SMTPServerPort=+5", "smtp.ok", "", "s@ok", "r@ok", {QStringLiteral("port \"+5\"")}},
        {"leading zeros and blanks", "SMTPServerPort= 0025\t", "smtp.ok", "0025", "s@ok", "r@ok", {}},
        {"control bytes in the server", "SMTPServerName=smtp\x01\x02.test", "", "25", "s@ok", "r@ok",
         {QStringLiteral("SMTP server name \"smtp\\x01\\x02.test\": holds control characters")}},
        {"a tab in the sender", "MailSender=raid\t@test", "smtp.ok", "25", "", "r@ok",
         {QStringLiteral("Sender \"raid\\x09@test\"")}},
        {"DEL in the recipients", "MailRecipients=a@test;\x7f@test", "smtp.ok", "25", "s@ok", "",
         {QStringLiteral("Recipients \"a@test;\\x7f@test\"")}},
        {"a CR in the user name", "MailUsername=me\rbox", "smtp.ok", "25", "s@ok", "r@ok",
         {QStringLiteral("Sender username \"me\\x0dbox\": holds control characters")}},
        {"a control byte in the user name", "MailUsername=a\x01" "b", "smtp.ok", "25", "s@ok", "r@ok",
         {QStringLiteral("Sender username \"a\\x01b\"")}},
        {"a plain user name", "MailUsername=me", "smtp.ok", "25", "s@ok", "r@ok", {}, QStringLiteral("me")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The damaged line follows the good ones of the same file; the good ones of its key stay out.
        QByteArray bytes;
        for (const char* line : {"SMTPServerName=smtp.ok", "SMTPServerPort=25", "MailSender=s@ok", "MailRecipients=r@ok"})
            if (!c.line.startsWith(QByteArray(line).left(QByteArray(line).indexOf('=') + 1)))
                bytes += QByteArray(line) + "\r\n";
        bytes += c.line + "\r\nEventCheckState=1\r\n";
        ASSERT_TRUE(WriteBytes(mailFile(), bytes));
        dialogs_.boxes.clear();
        g_VXRaidAPI.mailInfo = MAIL_INFO();
        EmailPage page(&background_, nullptr);
        EXPECT_EQ(page.serverField()->text(), c.server);
        EXPECT_EQ(page.portField()->text(), c.port);
        EXPECT_EQ(page.senderField()->text(), c.sender);
        EXPECT_EQ(page.recipientsField()->text(), c.recipients);
        EXPECT_EQ(page.userNameField()->text(), c.user);
        EXPECT_EQ(g_VXRaidAPI.mailInfo.userName, c.user);
        EXPECT_EQ(g_VXRaidAPI.mailInfo.serverName, c.server);
        EXPECT_EQ(g_VXRaidAPI.mailInfo.eventEnabled[0], 1) << "the rest of the file is used";
        ASSERT_EQ(dialogs_.boxes.size(), c.told.isEmpty() ? 0u : 1u);
        for (const QString& part : c.told) {
            EXPECT_TRUE(dialogs_.boxes[0].text.startsWith(mailFile() + QStringLiteral(" holds damaged settings")));
            EXPECT_TRUE(dialogs_.boxes[0].text.contains(part)) << dialogs_.boxes[0].text.toStdString();
        }
        // Said once: Cancel reads the file again without a second warning.
        page.slotCancelMailSetting();
        EXPECT_EQ(dialogs_.boxes.size(), c.told.isEmpty() ? 0u : 1u);
        EXPECT_EQ(ReadBytes(mailFile()), bytes);
    }

    // A page that left a damaged user name out applies and saves; a control character typed into a
    // field is refused by Apply before anything is in force, as the reader would refuse it.
    {
        ASSERT_TRUE(WriteBytes(mailFile(), "SMTPServerName=smtp.ok\r\nSMTPServerPort=25\r\nMailSender=s@ok\r\n"
                                           "MailRecipients=r@ok\r\nMailUsername=me\rbox\r\n"));
        EmailPage page(&background_, nullptr);
        dialogs_.boxes.clear();
        page.slotApplyMailSetting();
        ASSERT_EQ(dialogs_.boxes.size(), 1u);
        EXPECT_EQ(dialogs_.boxes[0].icon, QMessageBox::Information);
        EXPECT_TRUE(ReadBytes(mailFile()).contains("\r\nMailUsername=\r\nMailPwd=\r\n"));
        const QByteArray saved = ReadBytes(mailFile());
        page.userNameField()->setText(QStringLiteral("me\tyou"));
        page.slotApplyMailSetting();
        ASSERT_EQ(dialogs_.boxes.size(), 2u);
        EXPECT_EQ(dialogs_.boxes[1].text, QStringLiteral("The email notification and event settings were not applied:\n"
                                                         "Sender username: holds a control character."));
        EXPECT_TRUE(g_VXRaidAPI.mailInfo.userName.isEmpty());
        EXPECT_EQ(ReadBytes(mailFile()), saved);
    }

    // Two damaged values: one warning names both.
    ASSERT_TRUE(WriteBytes(mailFile(), "SMTPServerName=a\x1b[2Jb\r\nSMTPServerPort=-25\r\n"));
    dialogs_.boxes.clear();
    EmailPage page(&background_, nullptr);
    ASSERT_EQ(dialogs_.boxes.size(), 1u);
    EXPECT_TRUE(dialogs_.boxes[0].text.contains(QStringLiteral("\"a\\x1b[2Jb\"")));
    EXPECT_TRUE(dialogs_.boxes[0].text.contains(QStringLiteral("\"-25\"")));

    // A profile that is not a mail profile changes nothing and says so.
    Fill(page);
    page.eventList()->item(3)->setCheckState(Qt::Checked);
    const QString other = dir_.filePath(QStringLiteral("notes.cfg"));
    ASSERT_TRUE(WriteBytes(other, "[Settings]\nserver=x\n\x00\x01binary"));
    dialogs_.boxes.clear();
    dialogs_.openFiles << other;
    page.slotLoadProfile();
    ASSERT_EQ(dialogs_.boxes.size(), 1u);
    EXPECT_EQ(dialogs_.boxes[0].text, other + QStringLiteral(" is not a mail profile; nothing was changed."));
    EXPECT_EQ(page.serverField()->text(), QStringLiteral("smtp.test"));
    EXPECT_EQ(page.eventList()->item(3)->checkState(), Qt::Checked);
}

class EmailTestMail : public EmailPageTest {
protected:
    // Presses Send Mail Test and serves the event loop until the button is back.
    void SendAndWait(EmailPage& page)
    {
        page.slotSendMailTest();
        EXPECT_FALSE(page.sendTestButton()->isEnabled()) << "one test at a time";
        EXPECT_TRUE(dialogs_.boxes.empty()) << "nothing is told before the outcome";
        EXPECT_TRUE(QTest::qWaitFor([&] { return page.sendTestButton()->isEnabled(); }, 30000));
    }
};

TEST_F(EmailTestMail, SuccessIsToldOnlyWhenTheServerAcceptedTheMail)
{
    testsupport::SmtpTestServer server;
    START_SMTP(server, (QStringList{QStringLiteral("--auth"), QStringLiteral("mailer:pw")}));
    EmailPage page(&background_, nullptr);
    Fill(page, QStringLiteral("127.0.0.1"), QString::number(server.port()), QStringLiteral("raid@test"),
         QStringLiteral("admin@test"));
    page.userNameField()->setText(QStringLiteral("mailer"));
    page.passwordField()->setText(QStringLiteral("pw"));
    SendAndWait(page);
    ASSERT_EQ(dialogs_.boxes.size(), 1u);
    EXPECT_EQ(dialogs_.boxes[0].icon, QMessageBox::Information);
    EXPECT_EQ(dialogs_.boxes[0].text, QStringLiteral("It has sent a test mail to the specified recipient(s) already."));
    const QJsonObject mail = server.WaitForMail(1000);
    EXPECT_EQ(mail.value(QStringLiteral("login")).toString(), QStringLiteral("mailer"));
    const QByteArray data = QByteArray::fromBase64(mail.value(QStringLiteral("data")).toString().toLatin1());
    EXPECT_TRUE(data.contains("Testing:\r\nSend a mail to test if the specified recipient(s) receive"));
    // The model's settings are untouched by a test.
    EXPECT_TRUE(g_VXRaidAPI.mailInfo.serverName.isEmpty());
}

// The test mail signs in with the user name as Apply puts it in force and the next start reads it.
TEST_F(EmailTestMail, TheTestMailSignsInWithTheUserNameAsApplied)
{
    testsupport::SmtpTestServer server;
    START_SMTP(server, (QStringList{QStringLiteral("--auth"), QStringLiteral("mailer:pw")}));
    EmailPage page(&background_, nullptr);
    Fill(page, QStringLiteral("127.0.0.1"), QString::number(server.port()), QStringLiteral("raid@test"),
         QStringLiteral("admin@test"));
    page.userNameField()->setText(QStringLiteral(" mailer "));
    page.passwordField()->setText(QStringLiteral("pw"));
    SendAndWait(page);
    ASSERT_EQ(dialogs_.boxes.size(), 1u);
    EXPECT_EQ(dialogs_.boxes[0].icon, QMessageBox::Information);
    EXPECT_EQ(server.WaitForMail(1000).value(QStringLiteral("login")).toString(), QStringLiteral("mailer"));
    EXPECT_EQ(page.settingsFromPage(false).userName, QStringLiteral("mailer"));
}

TEST_F(EmailTestMail, ARefusedOrUnreachableServerIsToldOnceByTheMailFailureHandler)
{
    QStringList failures;
    g_VXRaidAPI.SetMailResultHandler([&failures](MailOutcome outcome, const QString& detail) {
        if (outcome == MailOutcome::Failed)
            failures << detail;
    });
    testsupport::SmtpTestServer server;
    START_SMTP(server, (QStringList{QStringLiteral("--reject-data")}));
    EmailPage page(&background_, nullptr);
    Fill(page, QStringLiteral("127.0.0.1"), QString::number(server.port()));
    SendAndWait(page);
    EXPECT_TRUE(dialogs_.boxes.empty());
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures[0].contains(QStringLiteral("554")));

    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    page.portField()->setText(QString::number(port));
    SendAndWait(page);
    EXPECT_TRUE(dialogs_.boxes.empty());
    EXPECT_EQ(failures.size(), 2);
    g_VXRaidAPI.SetMailResultHandler(nullptr);
}

// A port text that names no port is refused before a test mail is tried, with the reason Apply gives.
TEST_F(EmailTestMail, APortNoMailCanUseIsRefusedBeforeATestMail)
{
    int outcomes = 0;
    g_VXRaidAPI.SetMailResultHandler([&outcomes](MailOutcome, const QString&) { ++outcomes; });
    EmailPage page(&background_, nullptr);
    // A tab or a NEL is white space to a trim but a control character to Apply and the file.
    const struct {
        QString port;
        QString shown;
    } ports[] = {{QStringLiteral("abc"), QStringLiteral("abc")},
                 {QStringLiteral("0"), QStringLiteral("0")},
                 {QStringLiteral("65536"), QStringLiteral("65536")},
                 {QStringLiteral("2x5"), QStringLiteral("2x5")},
                 {QStringLiteral("+25"), QStringLiteral("+25")},
                 {QStringLiteral("\t25"), QStringLiteral("\\x0925")},
                 {QStringLiteral("25") + QChar(0x85), QStringLiteral("25\\x85")}};
    for (const auto& p : ports) {
        SCOPED_TRACE(p.shown.toStdString());
        dialogs_.boxes.clear();
        Fill(page, QStringLiteral("127.0.0.1"), p.port);
        page.slotSendMailTest();
        ASSERT_EQ(dialogs_.boxes.size(), 1u);
        EXPECT_EQ(dialogs_.boxes[0].icon, QMessageBox::Warning);
        EXPECT_EQ(dialogs_.boxes[0].text,
                  QStringLiteral("SMTP server port \"%1\": not a port number from 1 to 65535").arg(p.shown));
        EXPECT_TRUE(page.sendTestButton()->isEnabled());
        // Apply refuses it too.
        dialogs_.boxes.clear();
        page.slotApplyMailSetting();
        ASSERT_EQ(dialogs_.boxes.size(), 1u);
        EXPECT_TRUE(dialogs_.boxes[0].text.startsWith(
            QStringLiteral("The email notification and event settings were not applied:")));
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(outcomes, 0);
    g_VXRaidAPI.SetMailResultHandler(nullptr);
}

// A double click on Send Mail Test is one test mail, even when the first has already failed and
// given the button back by the time the second press comes; a second call while a test is on its
// way sends nothing either.
TEST_F(EmailTestMail, ADoubleClickSendsOneTestMail)
{
    int failures = 0;
    g_VXRaidAPI.SetMailResultHandler([&failures](MailOutcome outcome, const QString&) {
        if (outcome == MailOutcome::Failed)
            ++failures;
    });
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    EmailPage page(&background_, nullptr);
    Fill(page, QStringLiteral("127.0.0.1"), QString::number(port));
    QPushButton* button = page.sendTestButton();
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_FALSE(button->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return button->isEnabled(); }, 30000));
    EXPECT_EQ(failures, 1);
    // The second half of the double click: the double-click press and its release.
    QTest::mouseDClick(button, Qt::LeftButton);
    QTest::mouseRelease(button, Qt::LeftButton);
    EXPECT_TRUE(button->isEnabled()) << "no second test mail was started";

    page.slotSendMailTest();
    page.slotSendMailTest();
    ASSERT_TRUE(QTest::qWaitFor([&] { return button->isEnabled(); }, 30000));
    EXPECT_EQ(failures, 2);
    // A click of its own is a test of its own.
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_FALSE(button->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return button->isEnabled(); }, 30000));
    EXPECT_EQ(failures, 3);
    EXPECT_TRUE(dialogs_.boxes.empty());
    g_VXRaidAPI.SetMailResultHandler(nullptr);
}

// A test mail that one of two recipients does not get is no success: the page keeps quiet and
// the mail result handler hears of it with the refused address and the server's reply.
TEST_F(EmailTestMail, ARecipientTheServerRefusesIsNeverToldAsSent)
{
    QList<MailOutcome> outcomes;
    QStringList details;
    g_VXRaidAPI.SetMailResultHandler([&](MailOutcome outcome, const QString& detail) {
        outcomes << outcome;
        details << detail;
    });
    testsupport::SmtpTestServer server;
    START_SMTP(server, (QStringList{QStringLiteral("--reject-rcpt"), QStringLiteral("gone@test")}));
    EmailPage page(&background_, nullptr);
    Fill(page, QStringLiteral("127.0.0.1"), QString::number(server.port()), QStringLiteral("raid@test"),
         QStringLiteral("admin@test;gone@test"));
    SendAndWait(page);
    EXPECT_TRUE(dialogs_.boxes.empty()) << dialogs_.boxes[0].text.toStdString();
    ASSERT_EQ(outcomes, QList<MailOutcome>{MailOutcome::PartlySent});
    EXPECT_TRUE(details[0].contains(QStringLiteral("gone@test: 550 5.1.1 No such user here"))) << details[0].toStdString();
    EXPECT_FALSE(details[0].contains(QStringLiteral("admin@test")));
    EXPECT_EQ(server.Mail().value(QStringLiteral("rcpt_tos")).toArray(), QJsonArray{QStringLiteral("admin@test")});
    g_VXRaidAPI.SetMailResultHandler(nullptr);
}

}  // namespace
