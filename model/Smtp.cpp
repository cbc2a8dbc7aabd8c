/*
 * Sends one mail as an event-driven SMTP dialogue over a QSslSocket. The constructor composes the
 * whole message, checks the addresses and starts the connection; after that the socket's signals
 * and one timer drive everything. readyRead() cuts the received bytes into complete replies, and
 * handleReply() judges each by the current state, moves the state on and sends the next command.
 * succeed() and fail() share a flag that lets only the first of them report, and end() closes the
 * socket and schedules the object's deletion. A sent mail is reported before the QUIT exchange is
 * over, so later trouble no longer changes its outcome.
 */
#include "Smtp.h"

#include <QCoreApplication>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QSysInfo>
#include <QTimer>
#include <QUuid>

namespace {

// Bounds on what a server may send before we give up on it.
constexpr int kMaxLineBytes = 4096;
// A reply of 256 lines still passes; the 257th line fails the mail, even if it would have ended
// the reply.
constexpr int kMaxReplyLines = 256;

bool HasLineBreak(const QString& text)
{
    return text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'));
}

QString PlainReply(const QStringList& lines)
{
    return lines.join(QLatin1Char('\n')).trimmed();
}

// The failure texts of a dialogue that never got under way, whatever stopped it.
QString EncryptionFailedText(const QString& reason)
{
    return Smtp::tr("The encrypted connection to the SMTP server could not be set up: %1").arg(reason);
}

QString UnreachableText(const QString& server, const QString& reason)
{
    return Smtp::tr("The SMTP server %1 could not be reached: %2").arg(server, reason);
}

// A domain that can stand after the "@" of a Message-ID as it is: labels of letters, digits and
// hyphens, separated by single dots.
bool IsPlainDomain(const QString& domain)
{
    // 253 characters for the whole name and 63 for one label are the limits of DNS.
    if (domain.isEmpty() || domain.size() > 253)
        return false;
    for (const QString& label : domain.split(QLatin1Char('.'))) {
        // An empty label comes from a leading, trailing or doubled dot: "a..b" splits into "a", ""
        // and "b" and is refused.
        if (label.isEmpty() || label.size() > 63)
            return false;
        for (const QChar c : label) {
            const char16_t u = c.unicode();
            // Plain ASCII ranges, because QChar's own letter test would also accept accented and
            // non-Latin letters.
            if (!((u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || u == u'-'))
                return false;
        }
    }
    return true;
}

}  // namespace

QString Smtp::MailDate(const QDateTime& date)
{
    // The names of the header, never the user's language.
    static const char* const kDays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const QDate day = date.date();
    const QTime time = date.time();
    // The offset in whole minutes (the header has no seconds of offset).
    const int offsetMinutes = date.offsetFromUtc() / 60;
    // The sign is printed apart from the digits: -210 minutes becomes 210 and gives "-0330", while
    // dividing the negative number would put a minus into the minutes too.
    const int offset = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
    // Qt counts days from 1 (Monday) to 7 and months from 1 to 12. Sunday gives (7 + 6) % 7 = 6
    // and March (3 + 11) % 12 = 2; the remainder also keeps the 0 of an invalid date inside the
    // tables.
    return QString::asprintf("%s, %02d %s %04d %02d:%02d:%02d %c%02d%02d", kDays[(day.dayOfWeek() + 6) % 7],
                             day.day(), kMonths[(day.month() + 11) % 12], day.year(), time.hour(), time.minute(),
                             time.second(), offsetMinutes < 0 ? '-' : '+', offset / 60, offset % 60);
}

QString Smtp::NewMessageId(const QString& sender)
{
    const QString address = sender.trimmed();
    // The last "@" counts, as a quoted local part may contain one. A sender written with angle
    // brackets leaves a ">" on the domain, which then fails the check and falls back to the host's
    // name.
    const int at = static_cast<int>(address.lastIndexOf(QLatin1Char('@')));
    QString domain = at >= 0 ? address.mid(at + 1) : QString();
    if (!IsPlainDomain(domain))
        domain = QSysInfo::machineHostName();
    if (!IsPlainDomain(domain))
        domain = QStringLiteral("localhost");
    // Id128 writes the UUID as 32 hex digits without braces or hyphens.
    return QLatin1Char('<') + QUuid::createUuid().toString(QUuid::Id128) + QLatin1Char('@') + domain +
           QLatin1Char('>');
}

QStringList Smtp::SplitRecipients(const QString& recipients)
{
    QStringList out;
    // "a; ;b;" gives "a" and "b". Duplicates stay, and each is sent to the server as a recipient
    // of its own.
    for (const QString& piece : recipients.split(QLatin1Char(';'))) {
        const QString address = piece.trimmed();
        if (!address.isEmpty())
            out << address;
    }
    return out;
}

// The header values go in unchecked, so a line break in one of them would start a new header line;
// the constructor refuses such a mail before it sends anything.
QByteArray Smtp::ComposeMessage(const QString& sender, const QStringList& recipients, const QString& subject,
                                const QString& body, const QDateTime& date, const QString& messageId)
{
    QString bodyText = body;
    // The pairs have to go before the lone CRs, or each CR LF would turn into two line ends.
    bodyText.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    bodyText.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QString text = QLatin1String("Date: ") + MailDate(date) + QLatin1Char('\n') +
                         QLatin1String("Message-ID: ") + messageId + QLatin1Char('\n') + QLatin1String("From: ") + sender + QLatin1Char('\n') + QLatin1String("To: ") +
                         recipients.join(QLatin1Char(',')) + QLatin1Char('\n') + QLatin1String("Subject: ") +
                         subject + QLatin1Char('\n') + QLatin1Char('\n') + bodyText + QLatin1Char('\n');
    QByteArray out;
    const QStringList lines = text.split(QLatin1Char('\n'));
    // The text ends with a line feed, so the last piece is empty and only closes the last line.
    for (int i = 0; i + 1 < lines.size(); ++i) {
        const QByteArray line = lines[i].toUtf8();
        // A line holding only "." ends the message in SMTP, so a leading dot is doubled and the
        // receiver takes it off again: ".x" travels as "..x".
        if (line.startsWith('.'))
            out += '.';
        out += line;
        out += "\r\n";
    }
    return out;
}

namespace {

// One line per refused recipient under `heading`: the address and the server's reply to it.
QString RefusalList(QString heading, const QList<SmtpRefusal>& refused)
{
    for (const SmtpRefusal& r : refused)
        heading += QLatin1Char('\n') + r.address + QLatin1String(": ") + r.reply;
    return heading;
}

}  // namespace

QString Smtp::PartlySentText(const QList<SmtpRefusal>& refused)
{
    return RefusalList(QCoreApplication::translate(
                           "Smtp", "The mail was sent, but the SMTP server refused these recipients, who will not receive it:"),
                       refused);
}

QString Smtp::AllRefusedText(const QList<SmtpRefusal>& refused)
{
    return RefusalList(
        QCoreApplication::translate("Smtp", "The mail was not sent: the SMTP server refused every recipient:"), refused);
}

QString Smtp::ServerAndPort(const QString& server, quint16 port)
{
    const QString host = server.trimmed();
    // A bare IPv6 address has colons of its own, so it gets brackets to keep the port apart; one
    // already in brackets stays as it is.
    const QString shown = host.contains(QLatin1Char(':')) && !host.startsWith(QLatin1Char('[')) ? QStringLiteral("[%1]").arg(host) : host;
    return QStringLiteral("%1:%2").arg(shown).arg(port);
}

QString Smtp::OutcomeText(const QString& server, quint16 port, MailOutcome outcome, const QString& detail)
{
    switch (outcome) {
    case MailOutcome::Failed:
        return tr("Mail through %1 failed: %2").arg(ServerAndPort(server, port), detail);
    case MailOutcome::PartlySent:
        return tr("Mail through %1 reached only some recipients: %2").arg(ServerAndPort(server, port), detail);
    case MailOutcome::Sent:
        break;
    }
    return detail;
}

QString Smtp::UnexpectedReplyText(const QString& reply)
{
    return QCoreApplication::translate("Smtp", "Unexpected reply from SMTP server:\n\n") + reply;
}

Smtp::Smtp(const QString& server, quint16 port, const QString& sender, const QString& recipients,
           const QString& userName, const QString& password, const QString& subject, const QString& body,
           const SmtpOptions& options)
    : server_(server.trimmed()),
      sender_(sender.trimmed()),
      options_(options),
      port_(port)
{
    // The password is kept only along with a user name. An empty userName_ is what later makes
    // afterGreeting() skip the login, and a name of blanks ends up empty too.
    if (!userName.isEmpty()) {
        userName_ = userName.trimmed();
        password_ = password;
    }
    socket_ = new QSslSocket(this);
    timer_ = new QTimer(this);
    // Each start() replaces the running wait, so the timer measures the silence since the last
    // step and not the length of the whole dialogue.
    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, this, &Smtp::onTimeout);
    connect(socket_, &QSslSocket::readyRead, this, &Smtp::readyRead);
    connect(socket_, &QSslSocket::connected, this, &Smtp::connected);
    connect(socket_, &QSslSocket::errorOccurred, this, &Smtp::onSocketError);
    connect(socket_, &QSslSocket::disconnected, this, &Smtp::onDisconnected);
    connect(socket_, &QSslSocket::encrypted, this, &Smtp::onEncrypted);
    connect(socket_, qOverload<const QList<QSslError>&>(&QSslSocket::sslErrors), this, &Smtp::onSslErrors);

    recipients_ = SplitRecipients(recipients);
    recipientCount_ = static_cast<int>(recipients_.size());
    // A missing clock and one that returns an invalid time both fall back to the system's time.
    QDateTime date = options_.clock ? options_.clock() : QDateTime();
    if (!date.isValid())
        date = QDateTime::currentDateTime();
    messageId_ = NewMessageId(sender);
    // Composed ahead of the checks, so composedMessage() and messageId() answer for a refused mail
    // as well.
    message_ = ComposeMessage(sender, recipients_, subject, body, date, messageId_);

    // A line break in an address or in the subject would let the text add commands or headers of
    // its own; such a mail is refused before anything is sent.
    QString refusal;
    // The untrimmed texts are tested, so a line break at the very end of the sender refuses the
    // mail too. The body is left out, since line breaks belong in it.
    if (HasLineBreak(sender) || HasLineBreak(recipients) || HasLineBreak(subject))
        refusal = tr("The sender, a recipient or the subject contains a line break.");
    else if (server_.isEmpty())
        refusal = tr("No SMTP server is set.");
    else if (sender_.isEmpty())
        refusal = tr("No sender address is set.");
    else if (recipients_.isEmpty())
        refusal = tr("No recipient address is set.");
    if (!refusal.isEmpty()) {
        // Reported from the event loop, so that the creator has connected to finished().
        QTimer::singleShot(0, this, [this, refusal] { fail(refusal); });
        return;
    }
    // connected() does not restart the timer, so this one wait covers both the connecting and the
    // server's greeting.
    timer_->start(options_.timeoutMs);
    socket_->connectToHost(server_, port_);
}

Smtp::~Smtp() = default;

void Smtp::connected()
{
    // Nothing is sent here: in SMTP the server speaks first, and its greeting arrives in
    // readyRead().
    emit status(QStringLiteral("Connected to %1").arg(server_));
}

void Smtp::send(const QByteArray& line)
{
    socket_->write(line);
    socket_->flush();
    // Every command gets the full timeout for its reply, counted from when it was handed to the
    // socket.
    timer_->start(options_.timeoutMs);
}

void Smtp::readyRead()
{
    if (ended_)
        return;
    // TCP keeps no line borders: one call may bring half a line or several, so the unfinished rest
    // stays in rx_ for the next call.
    rx_ += socket_->readAll();
    for (;;) {
        const int eol = static_cast<int>(rx_.indexOf('\n'));
        if (eol < 0) {
            // Only a line whose end has not arrived is measured, which keeps rx_ from growing
            // without limit.
            if (rx_.size() > kMaxLineBytes)
                fail(tr("The SMTP server sent an over-long line."));
            return;
        }
        QByteArray raw = rx_.left(eol);
        rx_.remove(0, eol + 1);
        // A line ended by a bare LF is accepted as well.
        if (raw.endsWith('\r'))
            raw.chop(1);
        const QString line = QString::fromUtf8(raw);
        pendingLines_ << line;
        if (pendingLines_.size() > kMaxReplyLines) {
            fail(tr("The SMTP server sent an over-long reply."));
            return;
        }
        // "250-..." continues a reply; "250 ..." or a bare "250" ends it.
        if (line.size() >= 4 && line.at(3) == QLatin1Char('-'))
            continue;
        // The last line of the reply is in; its code stands for the whole reply, while all the
        // lines go on to handleReply() and into the text.
        const QStringList lines = pendingLines_;
        pendingLines_.clear();
        bool ok = false;
        const int code = line.left(3).toInt(&ok);
        replyText_ = PlainReply(lines);
        if (!ok || line.size() < 3 || code < 100 || code > 599) {
            fail(UnexpectedReplyText(replyText_));
            return;
        }
        handleReply(code, lines);
        // Once the handshake has begun, the socket's bytes belong to TLS. After end() the object
        // still exists until the event loop deletes it, so reading ended_ here is valid.
        if (ended_ || state_ == State::TlsHandshake)
            return;
    }
}

void Smtp::handleReply(int code, const QStringList& lines)
{
    // The state names the step whose reply is awaited, and the first digit decides: 2 is done, 3
    // wants more input, 4 and 5 are refusals. So 354 gives 3.
    const int klass = code / 100;
    switch (state_) {
    case State::Greeting:
        if (klass != 2)
            return fail(UnexpectedReplyText(replyText_));
        state_ = State::Ehlo;
        send("EHLO there\r\n");
        return;
    case State::Ehlo:
        // Only a 5xx falls back to HELO; a 4xx to EHLO fails the mail.
        if (klass == 5) {
            // A server without the extended greeting: plain HELO, no extensions.
            state_ = State::Helo;
            send("HELO there\r\n");
            return;
        }
        if (klass != 2)
            return fail(UnexpectedReplyText(replyText_));
        // EHLO is sent again after the handshake, so the offer from the earlier reply must not
        // linger.
        serverOffersStartTls_ = false;
        // The first line carries the server's own greeting; the extensions follow, each behind
        // four characters such as "250-".
        for (int i = 1; i < lines.size(); ++i)
            if (lines[i].mid(4).trimmed().compare(QLatin1String("STARTTLS"), Qt::CaseInsensitive) == 0)
                serverOffersStartTls_ = true;
        // Without the tlsActive_ test, a server that still lists STARTTLS inside the encrypted
        // dialogue would be asked for it again.
        if (serverOffersStartTls_ && !tlsActive_) {
            state_ = State::StartTls;
            send("STARTTLS\r\n");
            return;
        }
        return afterGreeting();
    case State::Helo:
        if (klass != 2)
            return fail(UnexpectedReplyText(replyText_));
        return afterGreeting();
    case State::StartTls:
        // A server that offers STARTTLS and then refuses it fails the mail; there is no way back
        // to plain text from here.
        if (klass != 2)
            return fail(UnexpectedReplyText(replyText_));
        {
            // Nothing the server sent before the handshake may be read as a reply after it.
            rx_.clear();
            pendingLines_.clear();
            QSslConfiguration conf = socket_->sslConfiguration();
            if (!options_.extraCaCertificates.isEmpty()) {
                QList<QSslCertificate> cas = conf.caCertificates();
                cas += options_.extraCaCertificates;
                conf.setCaCertificates(cas);
            }
            conf.setPeerVerifyMode(QSslSocket::VerifyPeer);
            socket_->setSslConfiguration(conf);
            socket_->setPeerVerifyName(server_);
            // Set before the handshake starts, so that an error or a timeout during it is reported
            // as failed encryption.
            state_ = State::TlsHandshake;
            timer_->start(options_.timeoutMs);
            socket_->startClientEncryption();
        }
        return;
    case State::TlsHandshake:
        return fail(UnexpectedReplyText(replyText_));
    case State::AuthLogin:
        if (klass != 3)
            return fail(UnexpectedReplyText(replyText_));
        state_ = State::AuthUser;
        // AUTH LOGIN asks for the name and then the password, each as one base64 line.
        send(userName_.toUtf8().toBase64() + "\r\n");
        return;
    case State::AuthUser:
        if (klass != 3)
            return fail(UnexpectedReplyText(replyText_));
        state_ = State::AuthPassword;
        send(password_.toUtf8().toBase64() + "\r\n");
        return;
    case State::AuthPassword:
        if (klass != 2)
            return fail(UnexpectedReplyText(replyText_));
        return beginMail();
    case State::MailFrom:
        // A refused sender refuses the whole mail.
        if (klass != 2)
            return fail(UnexpectedReplyText(replyText_));
        return sendRecipientOrData();
    case State::RcptTo:
        // A 4xx or 5xx costs only this recipient. The index was advanced when the command was
        // sent, so the first reply arrives with nextRecipient_ at 1 and belongs to entry 0.
        if (klass == 2)
            ++acceptedRecipients_;
        else if (klass == 4 || klass == 5)
            refused_.append({recipients_.value(nextRecipient_ - 1), replyText_});
        else
            return fail(UnexpectedReplyText(replyText_));
        // Checked after the last reply and before DATA: two recipients both refused stop here with
        // 2 >= 2 and none accepted, while one accepted is enough to go on.
        if (nextRecipient_ >= recipientCount_ && acceptedRecipients_ == 0)
            return fail(AllRefusedText(refused_));
        return sendRecipientOrData();
    case State::Data:
        if (klass != 3)
            return fail(UnexpectedReplyText(replyText_));
        state_ = State::Message;
        // message_ already ends with CR LF, so the dot stands on a line of its own and closes the
        // message.
        send(message_ + ".\r\n");
        return;
    case State::Message:
        if (klass != 2)
            return fail(UnexpectedReplyText(replyText_));
        // The server has taken the mail. From this state on a timeout, a socket error or a closed
        // connection just ends the dialogue.
        state_ = State::Quit;
        send("QUIT\r\n");
        emit status(QStringLiteral("Message sent"));
        {
            QString detail = refused_.isEmpty() ? replyText_ : PartlySentText(refused_);
            if (!unverifiedReason_.isEmpty())
                detail += QLatin1Char('\n') +
                          tr("Sent encrypted; the server's certificate was not verified: %1").arg(unverifiedReason_);
            // The object stays alive after this report, waiting for the answer to QUIT.
            return succeed(detail);
        }
    case State::Quit:
        return end();
    case State::Done:
        return;
    }
}

void Smtp::afterGreeting()
{
    // Reached after HELO, or after an EHLO reply that leads to no STARTTLS; in an encrypted
    // dialogue that is the second EHLO.
    if (!userName_.isEmpty()) {
        state_ = State::AuthLogin;
        send("AUTH LOGIN\r\n");
        return;
    }
    beginMail();
}

void Smtp::beginMail()
{
    state_ = State::MailFrom;
    send("MAIL FROM: <" + sender_.toUtf8() + ">\r\n");
}

void Smtp::sendRecipientOrData()
{
    // One command per reply: with two recipients this runs three times, sending RCPT TO twice and
    // then DATA.
    if (nextRecipient_ < recipientCount_) {
        state_ = State::RcptTo;
        send("RCPT TO: <" + recipients_[nextRecipient_++].toUtf8() + ">\r\n");
        return;
    }
    state_ = State::Data;
    send("DATA\r\n");
}

void Smtp::onEncrypted()
{
    if (ended_)
        return;
    tlsActive_ = true;
    state_ = State::Ehlo;
    // SMTP starts over after STARTTLS, so the server has to list its extensions anew.
    send("EHLO there\r\n");
}

void Smtp::onSslErrors(const QList<QSslError>& errors)
{
    // Opportunistic encryption: a certificate that cannot be verified still gives an encrypted
    // dialogue, which is more than the plain one the server would otherwise get.
    QStringList texts;
    for (const QSslError& e : errors)
        texts << e.errorString();
    // Kept for the detail of the finished mail and for unverifiedCertificateReason().
    unverifiedReason_ = texts.join(QLatin1String("; "));
    socket_->ignoreSslErrors(errors);
}

void Smtp::onTimeout()
{
    if (state_ == State::Quit)
        return end();
    if (state_ == State::TlsHandshake)
        return fail(EncryptionFailedText(tr("no answer in time")));
    // Without a connection the server counts as unreachable; one that accepted the connection but
    // sent no greeting gets the general text below.
    if (state_ == State::Greeting && socket_->state() != QAbstractSocket::ConnectedState)
        return fail(UnreachableText(server_, tr("no answer in time")));
    fail(tr("The SMTP server did not answer in time."));
}

void Smtp::onSocketError()
{
    if (state_ == State::Quit)
        return end();
    const QAbstractSocket::SocketError error = socket_->error();
    if (state_ == State::TlsHandshake || error == QAbstractSocket::SslHandshakeFailedError ||
        error == QAbstractSocket::SslInternalError || error == QAbstractSocket::SslInvalidUserDataError)
        return fail(EncryptionFailedText(socket_->errorString()));
    // A server that closes before its greeting was reached, so that case goes on to the text for a
    // closed connection.
    if (state_ == State::Greeting && error != QAbstractSocket::RemoteHostClosedError)
        return fail(UnreachableText(server_, socket_->errorString()));
    if (error == QAbstractSocket::RemoteHostClosedError)
        return fail(tr("The SMTP server closed the connection."));
    fail(tr("The connection to the SMTP server failed: %1").arg(socket_->errorString()));
}

void Smtp::onDisconnected()
{
    // Qt reports a close by the server as an error first and as a disconnect after it; when
    // onSocketError() has handled it, end() has already cut this slot off.
    if (state_ == State::Quit)
        return end();
    fail(tr("The SMTP server closed the connection."));
}

void Smtp::succeed(const QString& detail)
{
    if (reported_)
        return;
    reported_ = true;
    // Set before the signal, because receivers such as the handler in CVXRaidAPI::SendEventMail
    // read outcome() while finished() is being emitted.
    outcome_ = refused_.isEmpty() ? MailOutcome::Sent : MailOutcome::PartlySent;
    emit finished(true, detail);
}

void Smtp::fail(const QString& reason)
{
    // Already true when a malformed reply to QUIT arrives after a sent mail; then only the
    // dialogue ends. outcome_ needs no change here, as it starts as Failed.
    if (!reported_) {
        reported_ = true;
        emit finished(false, reason);
    }
    end();
}

void Smtp::end()
{
    if (ended_)
        return;
    ended_ = true;
    state_ = State::Done;
    timer_->stop();
    // abort() can emit disconnected, so the signals are cut first to keep it from calling back
    // into this object.
    disconnect(socket_, nullptr, this, nullptr);
    socket_->abort();
    // end() runs inside slots called by the socket or the timer, both children of this object, so
    // deletion has to wait for the event loop.
    deleteLater();
}
