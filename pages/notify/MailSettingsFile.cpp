#include "MailSettingsFile.h"

#include <QStringList>

#include <algorithm>
#include <vector>

#include "platform/data_protection.h"

const QString& FieldText(const MailFileFields& fields, MailFileField field)
{
    switch (field) {
    case MailFileField::Server: return fields.server;
    case MailFileField::Port: return fields.port;
    case MailFileField::Sender: return fields.sender;
    case MailFileField::Recipients: return fields.recipients;
    case MailFileField::UserName: return fields.userName;
    case MailFileField::Password: break;
    }
    return fields.password;
}

namespace mailfile {
namespace {

const char* const kKeys[7] = {"SMTPServerName", "SMTPServerPort", "MailSender", "MailRecipients",
                              "MailUsername",   "MailPwd",        "EventCheckState"};

bool HasLineBreak(const QString& text)
{
    return text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'));
}

platform::Bytes ToBytes(const QByteArray& a)
{
    return platform::Bytes(a.begin(), a.end());
}

void Wipe(platform::Bytes* b)
{
    std::fill(b->begin(), b->end(), uint8_t{0});
}

bool HasControlCharacter(const QString& text)
{
    for (const QChar c : text)
        if (c.category() == QChar::Other_Control)
            return true;
    return false;
}

}  // namespace

int PortNumber(const QString& text)
{
    // A tab or a NEL is white space to trimmed(), but a control character to the file.
    if (HasControlCharacter(text))
        return 0;
    const QString digits = text.trimmed();
    if (digits.isEmpty())
        return 0;
    int port = 0;
    for (const QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return 0;
        port = port * 10 + (c.unicode() - '0');
        if (port > 65535)
            return 0;
    }
    return port;
}

bool StorablePassword(const QString& password)
{
    for (const QChar c : password)
        if (c.unicode() > 0xFF)
            return false;
    return true;
}

bool ProtectPassword(const QString& password, QString* value)
{
    value->clear();
    if (password.isEmpty())
        return true;
    // Stored as Latin-1 bytes, which earlier versions read too; what they cannot hold is refused
    // rather than stored as '?'.
    if (!StorablePassword(password))
        return false;
    QByteArray latin1 = password.toLatin1();
    platform::Bytes plain = ToBytes(latin1);
    latin1.fill('\0');
    platform::Bytes sealed;
    const bool ok = platform::ProtectData(plain, &sealed);
    Wipe(&plain);
    if (!ok)
        return false;
    *value = QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(sealed.data()), static_cast<qsizetype>(sealed.size())).toBase64());
    return true;
}

PasswordReading ReadPassword(const QString& value, QString* password)
{
    password->clear();
    if (value.isEmpty())
        return PasswordReading::Ok;
    // Characters outside the Base64 alphabet (the padding included) are skipped.
    const QByteArray decoded = QByteArray::fromBase64(value.toLatin1());
    const platform::Bytes data = ToBytes(decoded);
    platform::Bytes plain;
    switch (platform::UnprotectData(data, &plain)) {
    case platform::UnprotectResult::Ok: {
        // A line break is never sealed by Compose, which refuses it in every value.
        const bool lineBreak = std::find(plain.begin(), plain.end(), uint8_t{'\r'}) != plain.end() ||
                               std::find(plain.begin(), plain.end(), uint8_t{'\n'}) != plain.end();
        if (!lineBreak)
            *password = QString::fromLatin1(reinterpret_cast<const char*>(plain.data()), static_cast<qsizetype>(plain.size()));
        Wipe(&plain);
        return lineBreak ? PasswordReading::Damaged : PasswordReading::Ok;
    }
    case platform::UnprotectResult::NotProtected: {
        // The plain form: the Latin-1 text up to the first zero byte. A sealed value whose marker
        // was damaged, or that has bytes in front of it, lands here too; it is told apart by what
        // no typed password holds.
        const qsizetype zero = decoded.indexOf('\0');
        for (qsizetype at = zero; at >= 0; at = decoded.indexOf('\0', at + 1))
            if (platform::IsProtectedData(platform::Bytes(data.begin() + at, data.end())))
                return PasswordReading::Damaged;
        // Plausible as typed: not empty and no control character (Latin-1 0x00-0x1F, 0x7F-0x9F).
        const QString text = QString::fromLatin1(zero < 0 ? decoded : decoded.left(zero));
        if (text.isEmpty() || HasControlCharacter(text))
            return PasswordReading::Damaged;
        *password = text;
        return PasswordReading::Ok;
    }
    case platform::UnprotectResult::Failed:
        break;
    }
    return PasswordReading::Unreadable;
}

bool UnprotectPassword(const QString& value, QString* password)
{
    return ReadPassword(value, password) == PasswordReading::Ok;
}

QByteArray Compose(const MailFileFields& f, ComposeFailure* failure)
{
    *failure = ComposeFailure();
    const auto fail = [failure](ComposeError error, MailFileField field) {
        failure->error = error;
        failure->field = field;
        return QByteArray();
    };
    for (int k = 0; k < 6; ++k)
        if (HasLineBreak(FieldText(f, static_cast<MailFileField>(k))))
            return fail(ComposeError::LineBreak, static_cast<MailFileField>(k));
    // The reader takes none of these values; the sealed password may hold anything.
    for (int k = 0; k < 5; ++k)
        if (HasControlCharacter(FieldText(f, static_cast<MailFileField>(k))))
            return fail(ComposeError::ControlCharacter, static_cast<MailFileField>(k));
    if (!f.port.isEmpty() && PortNumber(f.port) == 0)
        return fail(ComposeError::Port, MailFileField::Port);
    if (!f.userName.isEmpty() && !StorablePassword(f.password))
        return fail(ComposeError::PasswordCharacter, MailFileField::Password);
    QString pwd;
    if (!f.userName.isEmpty() && !ProtectPassword(f.password, &pwd))
        return fail(ComposeError::Protection, MailFileField::Password);
    QStringList states;
    for (bool on : f.events)
        states << (on ? QStringLiteral("1") : QStringLiteral("0"));
    const QString values[7] = {f.server, f.port, f.sender, f.recipients, f.userName, pwd, states.join(QLatin1Char(','))};
    QByteArray out;
    qsizetype longest = -1;
    for (int k = 0; k < 7; ++k) {
        const QByteArray value = values[k].toLocal8Bit();
        if (k < 6 && value.size() > longest) {
            longest = value.size();
            failure->field = static_cast<MailFileField>(k);
        }
        out += QByteArray(kKeys[k]) + '=' + value + "\r\n";
    }
    if (out.size() > kMaxFileBytes) {
        failure->error = ComposeError::TooLarge;
        failure->bytes = out.size();
        return QByteArray();
    }
    failure->field = MailFileField::Server;
    return out;
}

MailFileReading Parse(const QByteArray& bytes)
{
    MailFileReading r;
    const QString text = QString::fromLocal8Bit(bytes);
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines.at(i);
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (i == lines.size() - 1 && line.isEmpty())
            break;
        int key = -1;
        for (int k = 0; k < 7 && key < 0; ++k)
            if (line.startsWith(QLatin1String(kKeys[k]), Qt::CaseSensitive))
                key = k;
        if (key < 0)
            continue;
        const int eq = static_cast<int>(line.indexOf(QLatin1Char('=')));
        const QString raw = eq < 0 ? line : line.mid(eq + 1);
        const QString value = raw.trimmed();
        r.anyKey = true;
        // A value that no setting can hold is not used: the field keeps what it had.
        const auto take = [&r, &value](std::optional<QString>* field, MailFileField which, bool usable) {
            if (usable)
                *field = value;
            else
                r.damaged.push_back({which, value});
        };
        switch (key) {
        case 0: take(&r.server, MailFileField::Server, !HasControlCharacter(value)); break;
        case 1:  // an empty port is no damage: no port is set
            take(&r.port, MailFileField::Port, value.isEmpty() || PortNumber(value) != 0);
            break;
        case 2: take(&r.sender, MailFileField::Sender, !HasControlCharacter(value)); break;
        case 3: take(&r.recipients, MailFileField::Recipients, !HasControlCharacter(value)); break;
        case 4: take(&r.userName, MailFileField::UserName, !HasControlCharacter(value)); break;
        case 5: {
            // A password that cannot be had reads as empty: the field never keeps one that may
            // belong to other settings.
            QString password;
            const PasswordReading reading = ReadPassword(value, &password);
            r.passwordUnreadable = reading == PasswordReading::Unreadable;
            if (reading == PasswordReading::Damaged)
                r.damaged.push_back({MailFileField::Password, QString()});
            r.password = password;
            break;
        }
        case 6: {
            // The text after the first '=' (not trimmed) split at ','; a missing '=' gives the
            // whole trimmed line, as for every key.
            const QStringList pieces = (eq < 0 ? value : raw).split(QLatin1Char(','));
            MailEventSwitches events = {};
            for (int n = 0; n < kMailEventCount && n < pieces.size(); ++n) {
                bool ok = false;
                events[static_cast<size_t>(n)] = pieces.at(n).toInt(&ok, 10) == 1 && ok;
            }
            r.events = events;
            break;
        }
        default: break;
        }
    }
    return r;
}

}  // namespace mailfile
