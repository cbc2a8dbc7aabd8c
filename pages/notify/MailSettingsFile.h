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

// The six text settings of the file, in file order.
enum class MailFileField { Server, Port, Sender, Recipients, UserName, Password };

// The text of `field` in `fields`.
[[nodiscard]] const QString& FieldText(const MailFileFields& fields, MailFileField field);

// A value of the file that is not used because no setting can hold it: a port text that names no
// port (PortNumber), a control character in the server, sender, recipients or user name, a
// password value that is neither sealed nor a plausible plain password (a sealed value with bytes
// in front of its marker, a damaged marker, a control character, a sealed line break).
struct MailFileDamage {
    MailFileField field;
    QString value;  // as the file holds it (trimmed); never shown for the password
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
    // key file, damage behind the marker): the password reads as empty. A value that is neither
    // sealed nor a plausible plain password is damage (below), and reads as empty too.
    bool passwordUnreadable = false;
    // The damaged values, in file order.
    std::vector<MailFileDamage> damaged;
    // False when no line of the file holds one of the seven keys: it is no mail settings file.
    bool anyKey = false;
};

namespace mailfile {

// The most a settings file or profile may take; a larger one is not read, so none is written.
inline constexpr qint64 kMaxFileBytes = 64 * 1024;

enum class ComposeError { None, LineBreak, ControlCharacter, Port, PasswordCharacter, TooLarge, Protection };

// Why the fields make no file.
struct ComposeFailure {
    ComposeError error = ComposeError::None;
    // LineBreak, ControlCharacter: the first field that holds one. Port, PasswordCharacter: that
    // field. TooLarge: the field that takes the most bytes in the file.
    MailFileField field = MailFileField::Server;
    // TooLarge: the bytes the file would take.
    qint64 bytes = 0;
};

// The SMTP port a text names, by the one rule of the page and the file: ASCII digits only, read
// as a decimal number as written (leading zeros count for nothing; no sign, no grouping, no
// other digits), from 1 to 65535. Blanks at both ends are left out, as the reader removes them
// from every value; a control character anywhere (a tab, a NEL) names no port, as Compose refuses
// it. 0 when the text names no such port (an empty text included).
[[nodiscard]] int PortNumber(const QString& text);

// True when every character of `password` is one the file stores: the password is kept as its
// Latin-1 bytes, so a character beyond Latin-1 would come back as another one.
[[nodiscard]] bool StorablePassword(const QString& password);

// The file's bytes for the fields. The password is stored only with a user name; it is written
// protected, never in the clear. Nothing is made that Parse would not take whole, as the same
// value: it fails on a CR or LF in any value (it would make lines of its own), on another control
// character in the server, port, sender, recipients or user name, on a port text that is neither
// empty nor a PortNumber, on a stored password with a character beyond Latin-1, when the file
// would be larger than kMaxFileBytes, and when the password cannot be protected.
QByteArray Compose(const MailFileFields& fields, ComposeFailure* failure);
MailFileReading Parse(const QByteArray& bytes);

// The MailPwd value of a password ("" for an empty one); empty with false when the password
// cannot be protected or holds a character beyond Latin-1 (it would be stored as another one).
bool ProtectPassword(const QString& password, QString* value);
enum class PasswordReading {
    Ok,          // `password` holds it ("" for an empty value)
    Unreadable,  // protected, but it cannot be decrypted here
    Damaged,     // neither protected nor a plausible plain form
};
// The password of a MailPwd value: the protected form, or the plain form (Base64 of the
// password's Latin-1 bytes, up to the first zero byte). A plain form is plausible only as typed:
// not empty before the first zero byte, only printable Latin-1 characters (0x20 to 0x7E, 0xA0 to
// 0xFF), and no protection marker after a zero byte (a sealed value with bytes in front of it).
// A sealed password holding a CR or LF is damaged: no file that Compose makes holds one.
// `password` is empty unless the result is Ok.
PasswordReading ReadPassword(const QString& value, QString* password);
// ReadPassword() == Ok.
bool UnprotectPassword(const QString& value, QString* password);

}  // namespace mailfile
