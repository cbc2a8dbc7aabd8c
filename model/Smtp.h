// SMTP client for one mail: composes the message, runs the dialogue over TCP (upgraded with
// STARTTLS when the server offers it), reports the outcome with finished() and destroys itself.
//
// STARTTLS is opportunistic, as encryption on a LAN's mail server usually is: a certificate that
// cannot be verified (self-signed, unknown issuer, other name) does not stop the mail, which still
// goes encrypted; the outcome's detail says that the certificate was not verified. Once the server
// has accepted STARTTLS the dialogue never goes on in plain text: a failed handshake fails the mail.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QSslError>
#include <QString>
#include <QStringList>

#include <functional>

class QSslSocket;
class QTimer;

struct SmtpOptions {
    // Longest wait for the connection or for any one reply, in milliseconds.
    int timeoutMs = 60000;
    // Certificates trusted for STARTTLS in addition to the system's (tests add their own CA).
    QList<QSslCertificate> extraCaCertificates;
    // The time the mail's Date header gives; empty for the system's local time.
    std::function<QDateTime()> clock;
};

// How a mail ended: accepted for every recipient, accepted for some while the server refused the
// others, or not accepted at all.
enum class MailOutcome { Sent, PartlySent, Failed };

// A recipient the server refused, with the server's reply to its "RCPT TO".
struct SmtpRefusal {
    QString address;
    QString reply;
};

class Smtp : public QObject {
    Q_OBJECT

public:
    // Always created with new; never deleted by its creator. Returns at once: the dialogue runs in
    // the event loop of the creating thread.
    Smtp(const QString& server, quint16 port, const QString& sender, const QString& recipients,
         const QString& userName, const QString& password, const QString& subject, const QString& body,
         const SmtpOptions& options = SmtpOptions());
    ~Smtp() override;
    Smtp(const Smtp&) = delete;
    Smtp& operator=(const Smtp&) = delete;

    // The message as it goes after DATA (CR LF line ends, dot-stuffed), without the final ".".
    [[nodiscard]] QByteArray composedMessage() const { return message_; }
    [[nodiscard]] QStringList recipientList() const { return recipients_; }

    // The failure text of a reply the dialogue did not expect, translated in the context "Smtp":
    // "Unexpected reply from SMTP server:" and the reply. Failures of other kinds (no connection,
    // no answer in time, a failed TLS handshake, a closed connection) have texts of their own.
    static QString UnexpectedReplyText(const QString& reply);

    // The text that tells a mail accepted for some recipients only: the refused addresses, each
    // with the server's reply (translated in the context "Smtp", plain text).
    static QString PartlySentText(const QList<SmtpRefusal>& refused);
    // The text that tells a mail the server refused for every recipient, in the same form.
    static QString AllRefusedText(const QList<SmtpRefusal>& refused);
    // The recipients the server refused, in the order they were sent.
    [[nodiscard]] QList<SmtpRefusal> refusedRecipients() const { return refused_; }
    // Sent, PartlySent or Failed once finished() has been emitted (Failed before).
    [[nodiscard]] MailOutcome outcome() const { return outcome_; }

    // Empty while the certificate of an encrypted dialogue was verified (or none was used); else
    // why it was not (the mail went encrypted all the same).
    [[nodiscard]] QString unverifiedCertificateReason() const { return unverifiedReason_; }

    // The server (as given, trimmed) and the port the mail goes to.
    [[nodiscard]] QString server() const { return server_; }
    [[nodiscard]] quint16 port() const { return port_; }
    // The server and port as the mail's texts name them: "host:port", "[address]:port" for an
    // IPv6 address.
    static QString ServerAndPort(const QString& server, quint16 port);
    // A mail's outcome as the user is told it: "Mail through <server:port> failed: <detail>" or
    // "Mail through <server:port> reached only some recipients: <detail>" (translated in the
    // context "Smtp"); the detail alone for a mail sent.
    static QString OutcomeText(const QString& server, quint16 port, MailOutcome outcome, const QString& detail);

    // The Message-ID header's value of this mail, with its angle brackets.
    [[nodiscard]] QString messageId() const { return messageId_; }

    // Splits a ';'-separated recipients text into trimmed, non-empty addresses.
    static QStringList SplitRecipients(const QString& recipients);
    // Composes the message: headers (Date, Message-ID, From, To, Subject), empty line, body; every
    // line end CR LF; lines starting with "." are doubled. messageId goes as it is given.
    static QByteArray ComposeMessage(const QString& sender, const QStringList& recipients,
                                     const QString& subject, const QString& body, const QDateTime& date,
                                     const QString& messageId);
    // `date` as a mail's Date header gives it: "Thu, 05 Mar 2026 04:19:20 +0100", with the English
    // day and month names whatever the locale, and the offset of `date` from UTC.
    static QString MailDate(const QDateTime& date);
    // A new, unique Message-ID: "<random@domain>", the domain being the sender's when it is a plain
    // domain name, else this host's name, else "localhost".
    static QString NewMessageId(const QString& sender);

signals:
    // Progress texts (not translated): "Connected to %1" and "Message sent".
    void status(const QString& text);
    // Emitted exactly once: sent is true when the server accepted the message. detail is the
    // server's last reply, or the whole failure text to show the user (plain text). A message
    // accepted while some recipients were refused is sent all the same (outcome() PartlySent):
    // detail is then PartlySentText. A mail refused for every recipient is not sent: detail is then
    // AllRefusedText. An unverified certificate is named in the detail.
    void finished(bool sent, const QString& detail);

private slots:
    void connected();
    void readyRead();

private:
    enum class State {
        Greeting,
        Ehlo,
        Helo,
        StartTls,
        TlsHandshake,
        AuthLogin,
        AuthUser,
        AuthPassword,
        MailFrom,
        RcptTo,
        Data,
        Message,
        Quit,
        Done,
    };

    void handleReply(int code, const QStringList& lines);
    void afterGreeting();
    void beginMail();
    void sendRecipientOrData();
    void send(const QByteArray& line);
    void fail(const QString& reason);
    void succeed(const QString& detail);
    void end();
    void onTimeout();
    void onSocketError();
    void onDisconnected();
    void onEncrypted();
    void onSslErrors(const QList<QSslError>& errors);

    QString server_;
    QByteArray message_;
    QString messageId_;
    QString sender_;
    QString userName_;
    QString password_;
    QStringList recipients_;
    QSslSocket* socket_ = nullptr;
    QTimer* timer_ = nullptr;
    State state_ = State::Greeting;
    QString replyText_;
    int nextRecipient_ = 0;
    int recipientCount_ = 0;

    SmtpOptions options_;
    quint16 port_ = 0;
    QByteArray rx_;
    QStringList pendingLines_;
    bool tlsActive_ = false;
    bool serverOffersStartTls_ = false;
    int acceptedRecipients_ = 0;
    QList<SmtpRefusal> refused_;
    MailOutcome outcome_ = MailOutcome::Failed;
    QString unverifiedReason_;
    bool reported_ = false;
    bool ended_ = false;
};
