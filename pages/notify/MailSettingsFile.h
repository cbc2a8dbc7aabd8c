// The mail settings file "MailInfo.vx" and the mail profiles (*.cfg): seven key=value lines
// (CR LF ends, the system's 8-bit encoding) with the mail password protected.
#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <optional>
#include <vector>

#include "VXRaidTypes.h"

// The event switches of the EventCheckState line, in the e-mail page's row order.
using MailEventSwitches = std::array<bool, kMailEventCount>;

struct MailFileFields {
    QString server;
    QString port;
    QString sender;
    QString recipients;
    QString userName;
    QString password;
    MailEventSwitches events = {};
};

// A value of the file that is not used because no setting can hold it: a port outside 1 to
// 65535 (or no number at all), a control character in the server, sender or recipients.
struct MailFileDamage {
    enum Field { Server, Port, Sender, Recipients };
    Field field;
    QString value;  // as the file holds it (trimmed)
};

// What a read found; a field whose key is not in the file, or whose value is damaged, is left out.
struct MailFileReading {
    std::optional<QString> server;
    std::optional<QString> port;
    std::optional<QString> sender;
    std::optional<QString> recipients;
    std::optional<QString> userName;
    std::optional<QString> password;
    std::optional<MailEventSwitches> events;
    // A protected password that cannot be decrypted here (another machine's key, an unusable
    // key file, damage), or a value that is neither sealed nor a plausible plain password: the
    // password reads as empty.
    bool passwordUnreadable = false;
    // The damaged values, in file order.
    std::vector<MailFileDamage> damaged;
    // False when no line of the file holds one of the seven keys: it is no mail settings file.
    bool anyKey = false;
};

namespace mailfile {

enum class ComposeError { None, LineBreak, Protection };

// The file's bytes for the fields. The password is stored only with a user name; it is written
// protected, never in the clear. Fails on a CR or LF in any value (it would make lines of its
// own) and when the password cannot be protected.
QByteArray Compose(const MailFileFields& fields, ComposeError* error);
MailFileReading Parse(const QByteArray& bytes);

// The MailPwd value of a password ("" for an empty one); empty with false when the password
// cannot be protected.
bool ProtectPassword(const QString& password, QString* value);
// The password of a MailPwd value: the protected form, or the plain form (Base64 of the
// password's Latin-1 bytes, up to the first zero byte). False when the value is protected but
// cannot be decrypted here, and when it is no plausible plain form either (a sealed value with a
// damaged marker): an empty text before the first zero byte, or a character outside the
// printable Latin-1 characters (0x20 to 0x7E, 0xA0 to 0xFF).
bool UnprotectPassword(const QString& value, QString* password);

}  // namespace mailfile
