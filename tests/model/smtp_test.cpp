// The mail client against a real SMTP server (aiosmtpd, started per test on 127.0.0.1) and
// against a scripted server for split, multi-line, missing and cut-off replies.
#include "VXRaidAPI.h"
#include "model_test_util.h"
#include "smtp_test_server.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLocale>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimeZone>
#include <QTimer>

#include <gtest/gtest.h>

#include <clocale>
#include <functional>
#include <map>
#include <memory>

namespace {

// Upper limit for waits that should end much sooner: RunMail returns as soon as the awaited signal
// or deletion comes, so a passing test does not sit it out. Tests about time-outs give the client
// 200 ms instead.
constexpr int kGenerousMs = 20000;

// Holds copies of what RunMail saw, because the client has normally deleted itself by the time the
// test looks. "sent" is the first argument of finished() and is also true for a mail that reached
// only some recipients; only Smtp::outcome() tells these two apart.
struct Outcome {
    bool finished = false;
    bool sent = false;
    QString detail;
    bool released = false;
    QStringList statuses;
};

// Runs one client to its end and waits for it to release itself.
Outcome RunMail(Smtp* smtp)
{
    Outcome out;
    // Becomes null when the client is destroyed, so the self-deletion can be watched without
    // touching a dangling pointer.
    QPointer<Smtp> alive(smtp);
    // The spies attach after the client was constructed, so the client must not emit from its
    // constructor: even a failure found before connecting has to be reported later, from the event
    // loop.
    QSignalSpy finished(smtp, &Smtp::finished);
    QSignalSpy status(smtp, &Smtp::status);
    // The count is checked first because wait() waits for a further emission and would run into
    // its limit if the only one had already been recorded.
    out.finished = finished.count() > 0 || finished.wait(kGenerousMs);
    if (out.finished) {
        out.sent = finished.at(0).at(0).toBool();
        out.detail = finished.at(0).at(1).toString();
    }
    // qWaitFor keeps the event loop turning and also carries out deferred deletions, so a client
    // that ends with deleteLater() really goes away here.
    out.released = QTest::qWaitFor([&] { return alive.isNull(); }, kGenerousMs);
    for (const QList<QVariant>& s : std::as_const(status))
        out.statuses << s.at(0).toString();
    // Counted only after the wait for the release, so a second finished() emitted while the client
    // winds down fails the test too.
    EXPECT_EQ(finished.count(), out.finished ? 1 : 0);
    return out;
}

// A certificate for 127.0.0.1, made once for the STARTTLS tests.
class TestCertificate {
public:
    // The function-local static runs openssl on the first call only, so runs without the TLS test
    // do not need the tool. The instance lives until the program ends, and so do the files.
    static TestCertificate& Get()
    {
        static TestCertificate instance;
        return instance;
    }
    // Stays false on each early return of the constructor. The test then skips itself instead of
    // failing on a machine without a usable openssl.
    bool ok = false;
    QString certPath;
    QString keyPath;
    QList<QSslCertificate> certs;

private:
    TestCertificate()
    {
        if (!dir_.isValid())
            return;
        certPath = dir_.filePath(QStringLiteral("cert.pem"));
        keyPath = dir_.filePath(QStringLiteral("key.pem"));
        QProcess openssl;
        openssl.setStandardErrorFile(QProcess::nullDevice());
        openssl.start(QStringLiteral("openssl"),
                      {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                       QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"),
                       QStringLiteral("-nodes"), QStringLiteral("-keyout"), keyPath, QStringLiteral("-out"), certPath,
                       QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                       QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
                       QStringLiteral("subjectAltName=IP:127.0.0.1")});
        // waitForFinished() also returns false when the program could not be started, so a missing
        // openssl ends here as well as a failed or hanging one.
        if (!openssl.waitForFinished(kGenerousMs) || openssl.exitCode() != 0)
            return;
        certs = QSslCertificate::fromPath(certPath);
        ok = !certs.isEmpty();
    }
    // The servers get the certificate and key as paths, so this directory must outlive them; it
    // deletes its contents when destroyed.
    QTemporaryDir dir_;
};

// The time the mails of these tests are dated with: Thursday 5 March 2026, five hours behind UTC.
QDateTime MailTime()
{
    // A fixed time lets the tests compare whole messages byte for byte. The offset is given in
    // seconds: -5 * 3600 = -18000, which the header writes as -0500.
    return QDateTime(QDate(2026, 3, 5), QTime(7, 8, 9), QTimeZone(-5 * 3600));
}
// Written out by hand rather than computed, so that it checks the client's formatting. It has to
// be changed together with MailTime().
const QByteArray kMailTimeHeader = "Date: Thu, 05 Mar 2026 07:08:09 -0500\r\n";

SmtpOptions Quick()
{
    SmtpOptions o;
    o.timeoutMs = kGenerousMs;
    o.clock = &MailTime;
    return o;
}

// The German locale for Qt and, where it is installed, for the C library, while it lives.
class GermanLocale {
public:
    GermanLocale()
    {
        // before_ is a member and so is initialised before this body runs; it still gets the old
        // default locale.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        // When the locale is not installed, setlocale returns null and changes nothing; the test
        // then runs with Qt's German default alone.
        std::setlocale(LC_ALL, "de_DE.UTF-8");
    }
    ~GermanLocale()
    {
        std::setlocale(LC_ALL, "C");
        QLocale::setDefault(before_);
    }
    // A copy would restore the locale a second time, at a moment nobody expects, so copying is
    // ruled out.
    GermanLocale(const GermanLocale&) = delete;
    GermanLocale& operator=(const GermanLocale&) = delete;

private:
    const QLocale before_;
};

TEST(SmtpRealServer, PlainMailArrivesWithStuffedDotsAndCrLf)
{
    testsupport::SmtpTestServer server;
    START_SMTP(server, QStringList());
    // The untidy input is the point: blanks around the host and the addresses, an empty entry
    // between the semicolons and one after the last. Two recipients must remain. The user name is
    // empty, so the password must go unused and the server must see no login.
    auto* smtp = new Smtp(QStringLiteral(" 127.0.0.1 "), server.port(), QStringLiteral(" raid@test "),
                          QStringLiteral(" a@test ;; b@test; "), QString(), QStringLiteral("unused"),
                          QStringLiteral("Subject line"), QStringLiteral("Line one\n.\n.\n..two\r\n.hidden\rend"),
                          Quick());
    // Read now, because the client no longer exists once RunMail has returned.
    const QByteArray messageId = smtp->messageId().toLatin1();
    const Outcome r = RunMail(smtp);
    EXPECT_TRUE(r.finished);
    EXPECT_TRUE(r.sent) << r.detail.toStdString();
    EXPECT_TRUE(r.released);
    EXPECT_EQ(r.statuses, (QStringList{QStringLiteral("Connected to 127.0.0.1"), QStringLiteral("Message sent")}));
    const QJsonObject mail = server.Mail();
    EXPECT_EQ(mail.value(QStringLiteral("mail_from")).toString(), QStringLiteral("raid@test"));
    EXPECT_EQ(mail.value(QStringLiteral("rcpt_tos")).toArray(),
              (QJsonArray{QStringLiteral("a@test"), QStringLiteral("b@test")}));
    EXPECT_EQ(mail.value(QStringLiteral("login")).toString(), QString());
    // The server removes the stuffed dots again: the body arrives as it was written.
    EXPECT_EQ(server.MailData(), kMailTimeHeader + "Message-ID: " + messageId +
                                     "\r\nFrom:  raid@test \r\nTo: a@test,b@test\r\nSubject: Subject line\r\n"
                                     "\r\nLine one\r\n.\r\n.\r\n..two\r\n.hidden\r\nend\r\n");
}

TEST(SmtpRealServer, AuthLoginAfterEhlo)
{
    testsupport::SmtpTestServer server;
    START_SMTP(server, (QStringList{QStringLiteral("--auth"), QStringLiteral("mailer:s3cr:t")}));
    // The user name arrives trimmed. The password contains a colon itself, so the pair given to
    // the server must be split at its first colon for this login to succeed.
    const Outcome r = RunMail(new Smtp(QStringLiteral("127.0.0.1"), server.port(), QStringLiteral("raid@test"),
                                   QStringLiteral("a@test"), QStringLiteral(" mailer "), QStringLiteral("s3cr:t"),
                                   QStringLiteral("s"), QStringLiteral("body"), Quick()));
    EXPECT_TRUE(r.sent) << r.detail.toStdString();
    EXPECT_EQ(server.Mail().value(QStringLiteral("login")).toString(), QStringLiteral("mailer"));

    testsupport::SmtpTestServer strict;
    START_SMTP(strict, (QStringList{QStringLiteral("--auth"), QStringLiteral("mailer:right")}));
    const Outcome wrong = RunMail(new Smtp(QStringLiteral("127.0.0.1"), strict.port(), QStringLiteral("raid@test"),
                                       QStringLiteral("a@test"), QStringLiteral("mailer"), QStringLiteral("wrong"),
                                       QStringLiteral("s"), QStringLiteral("body"), Quick()));
    EXPECT_TRUE(wrong.finished);
    EXPECT_FALSE(wrong.sent);
    EXPECT_TRUE(wrong.detail.contains(QStringLiteral("535"))) << wrong.detail.toStdString();
    // The password used here is the word "wrong", so this checks that the failure text does not
    // repeat the password to whoever reads it.
    EXPECT_FALSE(wrong.detail.contains(QStringLiteral("wrong")));
    EXPECT_TRUE(wrong.released);
    EXPECT_FALSE(strict.HasMail());
}

TEST(SmtpRealServer, StartTlsWithACheckedCertificate)
{
    if (!QSslSocket::supportsSsl())
        GTEST_SKIP() << "Qt has no TLS backend here";
    TestCertificate& cert = TestCertificate::Get();
    if (!cert.ok)
        GTEST_SKIP() << "openssl could not make a test certificate";
    testsupport::SmtpTestServer server;
    START_SMTP(server, (QStringList{QStringLiteral("--tls"), cert.certPath, cert.keyPath, QStringLiteral("--auth"),
                 QStringLiteral("mailer:pw")}));
    SmtpOptions trusted = Quick();
    // The certificate signed itself, so adding it as a further authority is enough for the check
    // to succeed, and the outcome must then carry no warning.
    trusted.extraCaCertificates = cert.certs;
    const Outcome r = RunMail(new Smtp(QStringLiteral("127.0.0.1"), server.port(), QStringLiteral("raid@test"),
                                   QStringLiteral("a@test"), QStringLiteral("mailer"), QStringLiteral("pw"),
                                   QStringLiteral("s"), QStringLiteral("over TLS"), trusted));
    EXPECT_TRUE(r.sent) << r.detail.toStdString();
    // Recorded by the server, so it shows that the mail itself came over TLS and that the client
    // did not go on in plain text.
    EXPECT_TRUE(server.Mail().value(QStringLiteral("tls")).toBool());
    EXPECT_EQ(server.Mail().value(QStringLiteral("login")).toString(), QStringLiteral("mailer"));

    EXPECT_FALSE(r.detail.contains(QStringLiteral("not verified"))) << r.detail.toStdString();

    // The same server with a certificate nobody vouches for (self-signed, as on many a LAN): the
    // mail goes encrypted all the same, and the outcome says the certificate was not verified.
    testsupport::SmtpTestServer other;
    START_SMTP(other, (QStringList{QStringLiteral("--tls"), cert.certPath, cert.keyPath, QStringLiteral("--auth"),
                 QStringLiteral("mailer:pw")}));
    const Outcome unverified = RunMail(new Smtp(QStringLiteral("127.0.0.1"), other.port(), QStringLiteral("raid@test"),
                                            QStringLiteral("a@test"), QStringLiteral("mailer"), QStringLiteral("pw"),
                                            QStringLiteral("s"), QStringLiteral("body"), Quick()));
    EXPECT_TRUE(unverified.finished);
    EXPECT_TRUE(unverified.sent) << unverified.detail.toStdString();
    EXPECT_TRUE(unverified.detail.contains(QStringLiteral("certificate was not verified")))
        << unverified.detail.toStdString();
    EXPECT_TRUE(unverified.released);
    EXPECT_TRUE(other.Mail().value(QStringLiteral("tls")).toBool());
    EXPECT_EQ(other.Mail().value(QStringLiteral("login")).toString(), QStringLiteral("mailer"));
}

TEST(SmtpRealServer, RefusedRecipientsAreSkippedAndTheMailIsToldAsPartlySent)
{
    testsupport::SmtpTestServer server;
    START_SMTP(server, (QStringList{QStringLiteral("--reject-rcpt"), QStringLiteral("bad@test")}));
    auto* smtp = new Smtp(QStringLiteral("127.0.0.1"), server.port(), QStringLiteral("raid@test"),
                          QStringLiteral("bad@test;good@test"), QString(), QString(), QStringLiteral("s"),
                          QStringLiteral("body"), Quick());
    // Starts with a value the test does not expect, so a handler that never runs shows up as a
    // failure.
    MailOutcome outcome = MailOutcome::Sent;
    QList<SmtpRefusal> refused;
    // outcome() and refusedRecipients() can only be asked while the client lives, which is while
    // finished() is being delivered; after RunMail it is gone. The client is also the context
    // object, so the connection ends with it.
    QObject::connect(smtp, &Smtp::finished, smtp, [&outcome, &refused, smtp] {
        outcome = smtp->outcome();
        refused = smtp->refusedRecipients();
    });
    const Outcome r = RunMail(smtp);
    EXPECT_TRUE(r.sent) << r.detail.toStdString();
    EXPECT_EQ(outcome, MailOutcome::PartlySent);
    // An assertion that stops the test, because the next lines index the list.
    ASSERT_EQ(refused.size(), 1);
    EXPECT_EQ(refused[0].address, QStringLiteral("bad@test"));
    EXPECT_EQ(refused[0].reply, QStringLiteral("550 5.1.1 No such user here"));
    // The detail names the refused address with the server's own reply, and is no success text.
    EXPECT_EQ(r.detail, Smtp::PartlySentText(refused));
    EXPECT_TRUE(r.detail.contains(QStringLiteral("bad@test: 550 5.1.1 No such user here"))) << r.detail.toStdString();
    EXPECT_FALSE(r.detail.contains(QStringLiteral("good@test")));
    EXPECT_EQ(server.Mail().value(QStringLiteral("rcpt_tos")).toArray(), QJsonArray{QStringLiteral("good@test")});

    // Every recipient refused: nothing is sent, and each refused address is named with its reply.
    testsupport::SmtpTestServer none;
    // One address is refused for good with 550 and one for the moment with 450. Both count as
    // refusals, and with nobody left the client must end before it hands over a message.
    START_SMTP(none, (QStringList{QStringLiteral("--reject-rcpt"), QStringLiteral("bad@test"),
                                  QStringLiteral("--defer-rcpt"), QStringLiteral("busy@test")}));
    auto* allRefused = new Smtp(QStringLiteral("127.0.0.1"), none.port(), QStringLiteral("raid@test"),
                                QStringLiteral("bad@test; busy@test"), QString(), QString(), QStringLiteral("s"),
                                QStringLiteral("body"), Quick());
    MailOutcome allOutcome = MailOutcome::Sent;
    QObject::connect(allRefused, &Smtp::finished, allRefused,
                     [&allOutcome, allRefused] { allOutcome = allRefused->outcome(); });
    const Outcome all = RunMail(allRefused);
    EXPECT_TRUE(all.finished);
    EXPECT_FALSE(all.sent);
    EXPECT_TRUE(all.released);
    EXPECT_EQ(allOutcome, MailOutcome::Failed);
    // The refusals are expected in the order of the recipient list, as the text below joins them
    // line by line.
    const QList<SmtpRefusal> both{{QStringLiteral("bad@test"), QStringLiteral("550 5.1.1 No such user here")},
                                  {QStringLiteral("busy@test"), QStringLiteral("450 4.2.1 Mailbox busy, try later")}};
    EXPECT_EQ(all.detail, Smtp::AllRefusedText(both));
    EXPECT_EQ(all.detail, QStringLiteral("The mail was not sent: the SMTP server refused every recipient:\n"
                                         "bad@test: 550 5.1.1 No such user here\n"
                                         "busy@test: 450 4.2.1 Mailbox busy, try later"));
    EXPECT_FALSE(all.detail.contains(QStringLiteral("Unexpected reply"))) << all.detail.toStdString();
    EXPECT_FALSE(none.HasMail());
}

TEST(SmtpRealServer, ARefusedMessageIsReportedWithTheServersText)
{
    testsupport::SmtpTestServer server;
    START_SMTP(server, (QStringList{QStringLiteral("--reject-data")}));
    const Outcome r = RunMail(new Smtp(QStringLiteral("127.0.0.1"), server.port(), QStringLiteral("raid@test"),
                                   QStringLiteral("a@test"), QString(), QString(), QStringLiteral("s"),
                                   QStringLiteral("body"), Quick()));
    EXPECT_TRUE(r.finished);
    EXPECT_FALSE(r.sent);
    EXPECT_TRUE(r.released);
    // The angle brackets in the server's reply must come through unescaped: the detail is plain
    // text, not markup.
    EXPECT_EQ(r.detail, Smtp::UnexpectedReplyText(QStringLiteral("554 5.6.0 Message refused <by policy>")));
    // The second status, "Message sent", must be missing, since the refusal came at the end of the
    // data.
    EXPECT_EQ(r.statuses, QStringList{QStringLiteral("Connected to 127.0.0.1")});
}

TEST(SmtpRealServer, EventMailUsesTheGivenSettingsAndReportsTheOutcome)
{
    testsupport::SmtpTestServer server;
    START_SMTP(server, QStringList());
    CVXRaidAPI model;
    quint16 closedPort = 0;
    {
        // Port 0 lets the system pick a free port. The probe closes at the end of the block, so a
        // later connection to that number finds no listener and is refused.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        closedPort = probe.serverPort();
    }
    MAIL_INFO stored;
    stored.serverName = QStringLiteral("127.0.0.1");
    stored.serverPort = closedPort;
    stored.sender = QStringLiteral("stored@test");
    stored.recipients = QStringLiteral("a@test");
    model.SetMailSettings(stored);
    model.SetSmtpOptions(Quick());
    QList<bool> outcomes;
    // Only a complete delivery is noted as true; a partly sent mail would be noted as false here,
    // although finished() calls it sent.
    model.SetMailResultHandler([&outcomes](MailOutcome outcome, const QString&) { outcomes << (outcome == MailOutcome::Sent); });

    MAIL_INFO test;
    test.serverName = QStringLiteral("127.0.0.1");
    test.serverPort = server.port();
    test.sender = QStringLiteral("raid@test");
    test.recipients = QStringLiteral("a@test");
    // The record passed in takes the place of the stored settings for this one mail. Were the
    // stored ones used, the client would hit the closed port and fail, so success proves the
    // choice.
    const Outcome r = RunMail(model.SendEventMail(QStringLiteral("A test mail."), &test));
    EXPECT_TRUE(r.sent) << r.detail.toStdString();
    EXPECT_EQ(outcomes, QList<bool>{true});
    // The stored settings must be untouched by a mail that was sent with a record of its own.
    EXPECT_EQ(model.mailInfo.serverPort, closedPort);
    EXPECT_EQ(model.mailInfo.sender, QStringLiteral("stored@test"));
    EXPECT_TRUE(server.MailData().contains("\r\nSubject: EMail Notification from Stavenor\r\n\r\nA test mail.\r\n"));

    // Without a record the stored settings are used: a port where nobody listens.
    const Outcome failed = RunMail(model.SendEventMail(QStringLiteral("body")));
    EXPECT_TRUE(failed.finished);
    EXPECT_FALSE(failed.sent);
    EXPECT_EQ(outcomes, (QList<bool>{true, false}));
}

// Event and test mails are dated by the model's clock and carry a Message-ID of their own; the
// headers read as Python's email package reads them, without a defect, under a German locale too.
TEST(SmtpRealServer, MailsCarryADateAndAMessageIdThatParse)
{
    testsupport::SmtpTestServer server;
    START_SMTP(server, QStringList());
    // Declared before the model and the mails and kept to the end of the test, so the headers are
    // both composed and checked under the German locale.
    const GermanLocale german;
    CVXRaidAPI model;
    SmtpOptions options = Quick();
    // Without a clock in the options, the expected date can only come from the clock set on the
    // model two lines below.
    options.clock = nullptr;
    model.SetSmtpOptions(options);
    model.SetClock(&MailTime);
    MAIL_INFO mail;
    mail.serverName = QStringLiteral("127.0.0.1");
    mail.serverPort = server.port();
    mail.sender = QStringLiteral("raid@mail.example-host.test");
    mail.recipients = QStringLiteral("a@test");
    model.SetMailSettings(mail);
    QStringList ids;
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        Smtp* smtp = model.SendEventMail(QStringLiteral("An event."));
        ASSERT_NE(smtp, nullptr);
        // Taken before the run because the client deletes itself; it is later compared with the
        // header the server received.
        const QString id = smtp->messageId();
        const Outcome r = RunMail(smtp);
        ASSERT_TRUE(r.sent) << r.detail.toStdString();
        const QJsonObject headers = server.Mail().value(QStringLiteral("headers")).toObject();
        EXPECT_EQ(headers.value(QStringLiteral("defects")).toArray(), QJsonArray());
        // The number of headers is checked apart from their values, since looking a header up by
        // name would not reveal a second one.
        EXPECT_EQ(headers.value(QStringLiteral("date_count")).toInt(), 1);
        EXPECT_EQ(headers.value(QStringLiteral("message_id_count")).toInt(), 1);
        EXPECT_EQ(headers.value(QStringLiteral("date")).toString(), QStringLiteral("Thu, 05 Mar 2026 07:08:09 -0500"));
        EXPECT_EQ(headers.value(QStringLiteral("date_iso")).toString(), QStringLiteral("2026-03-05T07:08:09-05:00"));
        EXPECT_TRUE(headers.value(QStringLiteral("date_canonical")).toBool());
        EXPECT_EQ(headers.value(QStringLiteral("message_id")).toString(), id);
        EXPECT_TRUE(id.startsWith(QLatin1Char('<')) && id.endsWith(QStringLiteral("@mail.example-host.test>")))
            << id.toStdString();
        ids << id;
    }
    // Both mails carry the same frozen time and the same sender, so the ids must differ through
    // something other than the clock.
    EXPECT_NE(ids[0], ids[1]);
}

// A mail that reached only one of two recipients: the handler hears PartlySent with the refused
// address and the server's reply, and the program's log line says the same.
QStringList g_logLines;
// A Qt message handler is a bare function pointer and cannot capture anything, so the lines are
// kept in a global list that the test clears before use.
void KeepLogLine(QtMsgType, const QMessageLogContext&, const QString& text)
{
    g_logLines << text;
}

TEST(SmtpRealServer, APartlySentMailIsToldToTheHandlerAndTheLog)
{
    testsupport::SmtpTestServer server;
    START_SMTP(server, (QStringList{QStringLiteral("--reject-rcpt"), QStringLiteral("gone@test")}));
    CVXRaidAPI model;
    model.SetSmtpOptions(Quick());
    MAIL_INFO mail;
    mail.serverName = QStringLiteral("127.0.0.1");
    mail.serverPort = server.port();
    mail.sender = QStringLiteral("raid@test");
    mail.recipients = QStringLiteral("admin@test; gone@test");
    model.SetMailSettings(mail);
    QList<MailOutcome> outcomes;
    QStringList details;
    model.SetMailResultHandler([&](MailOutcome outcome, const QString& detail) {
        outcomes << outcome;
        details << detail;
    });
    g_logLines.clear();
    // The handler applies to the whole process. It is put back right after the run and before the
    // first assertion, so a test that stops early cannot leave it installed.
    const QtMessageHandler previous = qInstallMessageHandler(&KeepLogLine);
    const Outcome r = RunMail(model.SendEventMail(QStringLiteral("An event.")));
    qInstallMessageHandler(previous);
    EXPECT_TRUE(r.sent);
    ASSERT_EQ(outcomes, QList<MailOutcome>{MailOutcome::PartlySent});
    const QString refused = QStringLiteral("gone@test: 550 5.1.1 No such user here");
    EXPECT_TRUE(details[0].contains(refused)) << details[0].toStdString();
    // Exactly one line may be logged during the run, so an extra Qt warning would fail the test
    // too.
    ASSERT_EQ(g_logLines.size(), 1);
    EXPECT_TRUE(g_logLines[0].contains(QStringLiteral("Mail through 127.0.0.1:%1 reached only some recipients: ")
                                           .arg(server.port())))
        << g_logLines[0].toStdString();
    EXPECT_TRUE(g_logLines[0].contains(refused)) << g_logLines[0].toStdString();
    EXPECT_EQ(server.Mail().value(QStringLiteral("rcpt_tos")).toArray(), QJsonArray{QStringLiteral("admin@test")});
}

// ---------------------------------------------------------------------------------------------
// A scripted server: one connection, replies chosen per command, optionally cut into pieces.

class ScriptedServer : public QObject {
public:
    // The constructor only prepares a dialogue that succeeds. Greeting and replies are looked up
    // when a connection or command arrives, so a test may change them after construction as long
    // as the event loop has not yet served the client.
    ScriptedServer()
    {
        server_.listen(QHostAddress::LocalHost, 0);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            client_ = server_.nextPendingConnection();
            ++connections;
            connect(client_, &QTcpSocket::readyRead, this, [this] { OnData(); });
            if (!greeting.isEmpty())
                Reply(greeting);
        });
        // In a multi-line reply a hyphen after the code announces more lines and a blank marks the
        // last one. Neither AUTH nor STARTTLS is offered by default; tests that need STARTTLS
        // replace the EHLO entry.
        replies = {{"EHLO", "250-test.invalid\r\n250-SIZE 1000\r\n250 HELP\r\n"},
                   {"HELO", "250 test.invalid\r\n"},
                   {"MAIL", "250 OK\r\n"},
                   {"RCPT", "250 OK\r\n"},
                   {"DATA", "354 go ahead\r\n"},
                   {".", "250 queued\r\n"},
                   {"QUIT", "221 bye\r\n"}};
    }
    quint16 port() const { return server_.serverPort(); }

    QByteArray greeting = "220 test.invalid ESMTP\r\n";
    // Keys must be in upper case because the received word is converted before the lookup. A word
    // without an entry is answered with a 500 reply, which is not the same as an entry with an
    // empty text.
    std::map<QByteArray, QByteArray> replies;  // by command word; "" = silence, "CLOSE" = hang up
    int chunk = 0;                             // > 0: replies go out in pieces of this many bytes
    QList<QByteArray> commands;                // lines received outside the message
    QByteArray data;                           // the message lines
    int connections = 0;
    QByteArray tlsAnswer;                      // sent back for a TLS handshake record (not TLS itself)

private:
    void Reply(const QByteArray& bytes)
    {
        if (bytes == "CLOSE") {
            client_->disconnectFromHost();
            return;
        }
        if (chunk <= 0) {
            client_->write(bytes);
            return;
        }
        // Pieces a few milliseconds apart arrive as separate reads.
        QPointer<QTcpSocket> c(client_);
        // With chunk = 3 the eight bytes of "250 OK\r\n" leave as "250", " OK" and the line end,
        // after 0, 5 and 10 ms. Each timer holds its own copy of its piece.
        for (int i = 0, n = 0; i < bytes.size(); i += chunk, ++n)
            QTimer::singleShot(5 * n, this, [c, piece = bytes.mid(i, chunk)] {
                // The client may have hung up before a late timer fires; the guarded pointer is
                // null if the socket has been deleted by then.
                if (c)
                    c->write(piece);
            });
    }
    void OnData()
    {
        // A read may bring half a line or several, so the bytes are collected and only complete
        // lines are taken out below; the rest waits for the next read.
        buffer_ += client_->readAll();
        // 0x16 is the first byte of a TLS handshake record. Such bytes are not text lines, so they
        // must be caught before the line splitting; a single marker stands for them in the command
        // list.
        if (!tlsAnswer.isEmpty() && buffer_.startsWith('\x16')) {
            commands << "<TLS handshake>";
            buffer_.clear();
            client_->write(tlsAnswer);
            return;
        }
        int eol;
        while ((eol = static_cast<int>(buffer_.indexOf("\r\n"))) >= 0) {
            const QByteArray line = buffer_.left(eol);
            buffer_.remove(0, eol + 2);
            if (inData_) {
                // Only a line consisting of one dot ends the message. Other lines are stored as
                // they came over the wire, so the stuffed dots remain visible: ".x" in the body is
                // kept as "..x".
                if (line != ".") {
                    data += line + "\r\n";
                    continue;
                }
                // The closing dot falls through to the command handling on purpose: it is recorded
                // like a command and answered from the entry under ".".
                inData_ = false;
            }
            commands << line;
            // "MAIL FROM: <raid@test>" gives the key "MAIL". A line without a blank is its own key
            // as a whole, which is how the base64 lines of a login are matched, in upper case.
            const QByteArray word = line.split(' ').first().toUpper();
            if (word == "DATA")
                inData_ = true;
            const auto it = replies.find(word);
            const QByteArray reply = it == replies.end() ? QByteArray("500 what?\r\n") : it->second;
            if (!reply.isEmpty())
                Reply(reply);
        }
    }
    QTcpServer server_;
    QTcpSocket* client_ = nullptr;
    QByteArray buffer_;
    bool inData_ = false;
};

// The password is given even when the user name is empty, so the tests can see that it is not sent
// on its own. The second body line starts with a dot to exercise the dot stuffing.
Smtp* ClientFor(quint16 port, int timeoutMs = kGenerousMs, const QString& subject = QStringLiteral("s"),
                const QString& user = QString())
{
    SmtpOptions o;
    o.timeoutMs = timeoutMs;
    o.clock = &MailTime;
    return new Smtp(QStringLiteral("127.0.0.1"), port, QStringLiteral("raid@test"), QStringLiteral("a@test"), user,
                    QStringLiteral("pw"), subject, QStringLiteral("body\n.x"), o);
}

// The commands of a successful mail without login or TLS. The message lines are not among them, as
// the server keeps those in "data"; the dot is the end of the message.
const QList<QByteArray> kFullDialogue = {"EHLO there", "MAIL FROM: <raid@test>", "RCPT TO: <a@test>", "DATA", ".",
                                         "QUIT"};

TEST(SmtpScripted, SplitAndMultiLineRepliesAreReadToTheirLastLine)
{
    ScriptedServer server;
    server.greeting = "220-first line\r\n220-second line\r\n220 ready\r\n";
    server.replies["EHLO"] = "250-test.invalid\r\n250-8BITMIME\r\n250-SIZE 1000\r\n250 HELP\r\n";
    // Three-byte pieces part the reply code from the character after it: the greeting starts with
    // "220" and then "-fi". The client must wait for more before it can tell whether the line is
    // the last one.
    server.chunk = 3;
    Smtp* smtp = ClientFor(server.port());
    const QByteArray messageId = smtp->messageId().toLatin1();
    const Outcome r = RunMail(smtp);
    EXPECT_TRUE(r.sent) << r.detail.toStdString();
    // A client that took each line of a multi-line reply for a whole reply would run ahead of the
    // server, and the commands would no longer match.
    EXPECT_EQ(server.commands, kFullDialogue);
    EXPECT_EQ(server.data, kMailTimeHeader + "Message-ID: " + messageId +
                               "\r\nFrom: raid@test\r\nTo: a@test\r\nSubject: s\r\n\r\nbody\r\n..x\r\n");
}

TEST(SmtpScripted, AServerWithoutEhloGetsHelo)
{
    ScriptedServer server;
    server.replies["EHLO"] = "502 5.5.1 Command not implemented\r\n";
    const Outcome r = RunMail(ClientFor(server.port()));
    EXPECT_TRUE(r.sent) << r.detail.toStdString();
    QList<QByteArray> expected = kFullDialogue;
    // Only the extra HELO right after the refused EHLO is new; the rest of the dialogue stays the
    // same.
    expected.insert(1, "HELO there");
    EXPECT_EQ(server.commands, expected);
}

TEST(SmtpScripted, AuthLoginSendsBase64AndNoPasswordWithoutAUserName)
{
    ScriptedServer server;
    // The EHLO reply of this server names no AUTH, so it is the user name alone that makes the
    // client try the login.
    server.replies["AUTH"] = "334 VXNlcm5hbWU6\r\n";
    server.replies["BWFPBGVY"] = "334 UGFzc3dvcmQ6\r\n";  // base64 of "mailer" in upper case
    server.replies["CHC="] = "235 ok\r\n";               // base64 of "pw" in upper case
    const Outcome r = RunMail(ClientFor(server.port(), kGenerousMs, QStringLiteral("s"), QStringLiteral("mailer")));
    EXPECT_TRUE(r.sent) << r.detail.toStdString();
    ASSERT_GE(server.commands.size(), 4);
    // The three lines after EHLO: the login command, then user name and password as separate
    // base64 lines, sent in their original case.
    EXPECT_EQ(server.commands.mid(1, 3), (QList<QByteArray>{"AUTH LOGIN", "bWFpbGVy", "cHc="}));

    ScriptedServer plain;
    // A user name of blanks counts as none, so the dialogue must be the one without a login.
    const Outcome blankUser = RunMail(ClientFor(plain.port(), kGenerousMs, QStringLiteral("s"), QStringLiteral("   ")));
    EXPECT_TRUE(blankUser.sent);
    EXPECT_EQ(plain.commands, kFullDialogue);
}

TEST(SmtpScripted, SilenceEndsInATimeOut)
{
    ScriptedServer server;
    server.replies["EHLO"] = "";
    // The client's 200 ms are far below RunMail's own limit, so finished() here comes from the
    // client's timer and not from the test giving up.
    const Outcome r = RunMail(ClientFor(server.port(), 200));
    EXPECT_TRUE(r.finished);
    EXPECT_FALSE(r.sent);
    EXPECT_TRUE(r.detail.contains(QStringLiteral("in time"))) << r.detail.toStdString();
    EXPECT_TRUE(r.released);

    ScriptedServer mute;
    // The connection is accepted but no greeting follows, so the time-out must also cover the wait
    // before the first command.
    mute.greeting.clear();
    const Outcome noGreeting = RunMail(ClientFor(mute.port(), 200));
    EXPECT_FALSE(noGreeting.sent);
    EXPECT_TRUE(noGreeting.released);
}

TEST(SmtpScripted, AClosedOrRefusedConnectionIsAFailure)
{
    ScriptedServer server;
    // The server hangs up in the middle of the dialogue, in place of a reply the client is waiting
    // for.
    server.replies["MAIL"] = "CLOSE";
    const Outcome r = RunMail(ClientFor(server.port()));
    EXPECT_TRUE(r.finished);
    EXPECT_FALSE(r.sent);
    EXPECT_TRUE(r.released);

    quint16 freePort = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        freePort = probe.serverPort();
    }
    const Outcome refused = RunMail(ClientFor(freePort));
    EXPECT_TRUE(refused.finished);
    EXPECT_FALSE(refused.sent);
    EXPECT_TRUE(refused.released);
}

// Each kind of failure has its own plain text; only an unexpected reply is called one, once.
TEST(SmtpScripted, FailureKindsAreToldApart)
{
    quint16 freePort = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        freePort = probe.serverPort();
    }
    struct Case {
        const char* what;
        std::function<void(ScriptedServer&)> script;  // null: nobody listens
        int timeoutMs;
        const char* text;
    };
    // The same 451 reply appears twice: for the sender it is an unexpected reply, for the only
    // recipient it is a refusal, and the two must read differently.
    const Case cases[] = {
        {"refused connection", nullptr, kGenerousMs, "could not be reached"},
        {"silence", [](ScriptedServer& s) { s.replies["EHLO"] = ""; }, 200, "did not answer in time"},
        {"hang-up", [](ScriptedServer& s) { s.replies["MAIL"] = "CLOSE"; }, kGenerousMs, "closed the connection"},
        {"failed TLS handshake",
         [](ScriptedServer& s) {
             // STARTTLS is offered and accepted, then the client's handshake is answered with
             // plain text, so it is the encryption that fails and not an SMTP command.
             s.replies["EHLO"] = "250-test.invalid\r\n250 STARTTLS\r\n";
             s.replies["STARTTLS"] = "220 go ahead\r\n";
             s.tlsAnswer = "this is no TLS record at all\r\n";
         },
         kGenerousMs, "encrypted connection"},
        {"unexpected reply", [](ScriptedServer& s) { s.replies["MAIL"] = "451 try later\r\n"; }, kGenerousMs,
         "Unexpected reply from SMTP server:"},
        {"every recipient refused", [](ScriptedServer& s) { s.replies["RCPT"] = "451 try later\r\n"; }, kGenerousMs,
         "refused every recipient:\na@test: 451 try later"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedServer server;
        if (c.script)
            c.script(server);
        // Without a script the server object still exists, but the client is pointed at the free
        // port instead.
        const Outcome r = RunMail(ClientFor(c.script ? server.port() : freePort, c.timeoutMs));
        EXPECT_TRUE(r.finished);
        EXPECT_FALSE(r.sent);
        EXPECT_TRUE(r.released);
        EXPECT_TRUE(r.detail.contains(QLatin1String(c.text))) << r.detail.toStdString();
        // Of the expected texts only "Unexpected reply from SMTP server:" starts with a capital U,
        // so only that case may contain the words, and exactly once, not wrapped in a second copy
        // of the same prefix.
        EXPECT_EQ(r.detail.count(QStringLiteral("Unexpected reply")), c.text[0] == 'U' ? 1 : 0)
            << r.detail.toStdString();
        // After STARTTLS was accepted nothing more goes in plain text.
        if (server.commands.contains("STARTTLS")) {
            EXPECT_EQ(server.commands.last(), QByteArray("<TLS handshake>"));
        }
    }
}

TEST(SmtpScripted, UnexpectedRepliesEndTheDialogue)
{
    struct Case {
        QByteArray command;
        QByteArray reply;
    };
    // A 250 is a good reply in general but not after DATA, where 354 is needed. A 421 after EHLO
    // ends the attempt, unlike the 502 elsewhere that leads to HELO, and so does a line without
    // any code.
    const Case cases[] = {
        {"MAIL", "550 sender refused <b>here</b>\r\n"},
        {"DATA", "250 but no data wanted\r\n"},
        {"EHLO", "garbage\r\n"},
        {"EHLO", "421 closing\r\n"},
    };
    for (const Case& c : cases) {
        ScriptedServer server;
        server.replies[c.command] = c.reply;
        const Outcome r = RunMail(ClientFor(server.port()));
        EXPECT_TRUE(r.finished) << c.reply.toStdString();
        EXPECT_FALSE(r.sent) << c.reply.toStdString();
        EXPECT_TRUE(r.released);
        // The server's text as it came, for a plain-text display.
        EXPECT_EQ(r.detail, Smtp::UnexpectedReplyText(QString::fromLatin1(c.reply.trimmed())));
        // After such a reply the client drops the connection without a farewell.
        EXPECT_FALSE(server.commands.contains("QUIT"));
    }
}

TEST(SmtpScripted, LineBreaksInHeadersAreRefusedBeforeConnecting)
{
    ScriptedServer server;
    // Put into a header unchanged, the first subject would add a Bcc line and the second, with a
    // bare LF, another header.
    const QString bad[] = {QStringLiteral("s\r\nBcc: x@test"), QStringLiteral("s\nX: y")};
    for (const QString& subject : bad) {
        const Outcome r = RunMail(ClientFor(server.port(), kGenerousMs, subject));
        EXPECT_TRUE(r.finished);
        EXPECT_FALSE(r.sent);
        EXPECT_TRUE(r.released);
    }
    SmtpOptions o;
    // On the wire this address would end its own command and start a second RCPT command, so it
    // must be refused as a whole.
    const Outcome badRecipient = RunMail(new Smtp(QStringLiteral("127.0.0.1"), server.port(), QStringLiteral("raid@test"),
                                              QStringLiteral("a@test>\r\nRCPT TO:<b@test"), QString(), QString(),
                                              QStringLiteral("s"), QStringLiteral("b"), o));
    EXPECT_FALSE(badRecipient.sent);
    // Only blanks around a semicolon: the list splits into no address at all, which has to be a
    // failure and not an empty success.
    const Outcome noRecipient = RunMail(new Smtp(QStringLiteral("127.0.0.1"), server.port(), QStringLiteral("raid@test"),
                                             QStringLiteral(" ; "), QString(), QString(), QStringLiteral("s"),
                                             QStringLiteral("b"), o));
    EXPECT_FALSE(noRecipient.sent);
    // The count covers all the clients above, so none of them may have opened a connection.
    EXPECT_EQ(server.connections, 0);
}

TEST(SmtpMessage, Composition)
{
    EXPECT_EQ(Smtp::SplitRecipients(QStringLiteral(" a@x ;; b@x;  ;c@x ")),
              (QStringList{QStringLiteral("a@x"), QStringLiteral("b@x"), QStringLiteral("c@x")}));
    // The body splits into ".", ".", two empty lines (the lone CR and the CRLF after it), ".a",
    // "end" and the empty rest after the last LF. Each of the seven gets a CRLF and a leading dot
    // is doubled. The dot that ends the message is not part of the composed text.
    EXPECT_EQ(Smtp::ComposeMessage(QStringLiteral(" s@x "), {QStringLiteral("a@x"), QStringLiteral("b@x")},
                                   QStringLiteral("Sub"), QString::fromUtf8(".\n.\r\n\r\r\n.a\nend\n"), MailTime(),
                                   QStringLiteral("<id@x>")),
              kMailTimeHeader + "Message-ID: <id@x>\r\nFrom:  s@x \r\nTo: a@x,b@x\r\nSubject: Sub\r\n\r\n..\r\n..\r\n"
                                "\r\n\r\n..a\r\nend\r\n\r\n");
}

// The Date header names days and months in English whatever the locale, with the date's own offset.
TEST(SmtpMessage, DateHeaderIsEnglishWithTheOffset)
{
    const GermanLocale german;
    // The German short names of December, March, October and May differ from the English ones, so
    // a date built through the locale would fail. The half-hour offsets check that minutes survive
    // with either sign: -(9 * 3600 + 30 * 60) seconds must read -0930.
    const struct {
        QDateTime date;
        const char* header;
    } cases[] = {
        {QDateTime(QDate(2026, 12, 17), QTime(4, 19, 20), QTimeZone(0)), "Thu, 17 Dec 2026 04:19:20 +0000"},
        {QDateTime(QDate(2027, 3, 1), QTime(23, 0, 5), QTimeZone(5 * 3600 + 30 * 60)), "Mon, 01 Mar 2027 23:00:05 +0530"},
        {QDateTime(QDate(2026, 10, 4), QTime(0, 0), QTimeZone(-(9 * 3600 + 30 * 60))), "Sun, 04 Oct 2026 00:00:00 -0930"},
        {QDateTime(QDate(2028, 5, 6), QTime(12, 34, 56), QTimeZone(2 * 3600)), "Sat, 06 May 2028 12:34:56 +0200"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Smtp::MailDate(c.date), QLatin1String(c.header));
}

// A mail's outcome names the server and the port it went through, an IPv6 address in brackets.
TEST(SmtpMessage, OutcomeTextNamesServerAndPort)
{
    // The host is trimmed, a bare IPv6 address gains brackets so that its colons do not run into
    // the port, and one already in brackets gets no second pair. For a complete delivery the
    // detail comes back alone, without server or port.
    const struct {
        const char* server;
        quint16 port;
        MailOutcome outcome;
        const char* text;
    } cases[] = {
        {"127.0.0.1", 2525, MailOutcome::Failed, "Mail through 127.0.0.1:2525 failed: why"},
        {" mail.example.test ", 25, MailOutcome::Failed, "Mail through mail.example.test:25 failed: why"},
        {"::1", 587, MailOutcome::PartlySent, "Mail through [::1]:587 reached only some recipients: why"},
        {"[2001:db8::5]", 25, MailOutcome::Failed, "Mail through [2001:db8::5]:25 failed: why"},
        {"127.0.0.1", 0, MailOutcome::Failed, "Mail through 127.0.0.1:0 failed: why"},
        {"127.0.0.1", 25, MailOutcome::Sent, "why"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.server);
        EXPECT_EQ(Smtp::OutcomeText(QString::fromLatin1(c.server), c.port, c.outcome, QStringLiteral("why")),
                  QString::fromLatin1(c.text));
    }
}

// A Message-ID takes the sender's domain when it is a plain domain name, else a name of this host.
TEST(SmtpMessage, MessageIdDomain)
{
    const struct {
        const char* sender;
        bool ownDomain;
    } cases[] = {
        {" raid@Mail-1.example.test ", true},
        {"a@b@relay.test", true},
        {"no-domain", false},
        {"raid@", false},
        {"raid@[192.0.2.1]", false},
        {"raid@bad domain", false},
        {"raid@two..dots", false},
        {"raid@x>y", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sender);
        const QString sender = QString::fromLatin1(c.sender).trimmed();
        const QString id = Smtp::NewMessageId(QString::fromLatin1(c.sender));
        ASSERT_TRUE(id.startsWith(QLatin1Char('<')) && id.endsWith(QLatin1Char('>'))) << id.toStdString();
        // Takes what stands between the "@" and the closing bracket: an id ending in
        // "@relay.test>" gives "relay.test".
        const QString domain = id.mid(id.indexOf(QLatin1Char('@')) + 1).chopped(1);
        if (c.ownDomain) {
            EXPECT_EQ(domain, sender.mid(sender.lastIndexOf(QLatin1Char('@')) + 1));
        }
        // Whatever it came from: labels of letters, digits and hyphens, one "@", no blank.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^<[0-9a-f]{32}@[A-Za-z0-9-]+(\\.[A-Za-z0-9-]+)*>$"))
                        .match(id)
                        .hasMatch())
            << id.toStdString();
        // A second id for the same sender must differ, so the sender alone may not determine it.
        EXPECT_NE(id, Smtp::NewMessageId(QString::fromLatin1(c.sender)));
    }
}

}  // namespace
