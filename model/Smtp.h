// SMTP client for one mail: composes the message, runs the dialogue over TCP (upgraded with
// STARTTLS when the server offers it), reports the outcome with finished() and destroys itself.
#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QSslError>
#include <QString>
#include <QStringList>

class QSslSocket;
class QTimer;

struct SmtpOptions {
    // Longest wait for the connection or for any one reply, in milliseconds.
    int timeoutMs = 60000;
    // Certificates trusted for STARTTLS in addition to the system's (tests add their own CA).
    QList<QSslCertificate> extraCaCertificates;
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

    // The text to show the user for a failed mail, translated in the context "Smtp". The detail is
    // the server's reply or the reason; show it as plain text.
    static QString FailureText(const QString& detail);

    // Splits a ';'-separated recipients text into trimmed, non-empty addresses.
    static QStringList SplitRecipients(const QString& recipients);
    // Composes the message: headers, empty line, body; every line end CR LF; lines starting with
    // "." are doubled.
    static QByteArray ComposeMessage(const QString& sender, const QStringList& recipients,
                                     const QString& subject, const QString& body);

signals:
    // Progress texts (not translated): "Connected to %1" and "Message sent".
    void status(const QString& text);
    // Emitted exactly once: sent is true when the server accepted the message. detail is the
    // server's last reply or the reason of the failure (plain text); refused recipients of an
    // accepted mail are named in it.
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
    QStringList refusedRecipients_;
    bool reported_ = false;
    bool ended_ = false;
};
