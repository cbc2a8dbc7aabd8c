// A reader of Windows-style profile files (setup.ini): [sections] and key=value lines.
//
// Semantics Setup relies on: section and key names compare case-insensitively; values are
// trimmed and lose one pair of enclosing quotes; the first occurrence of a key wins; lines
// starting with ';' or '#' are comments; a missing file, section or key gives the default.
// Backslashes and case inside values are kept as written (unlike QSettings).
#pragma once

#include <QString>
#include <QVector>

namespace setupsys {

class IniFile {
public:
    // Longest value a caller gets back, as the original profile buffers allowed.
    static constexpr int kMaxValueLength = 259;
    // Files larger than this are refused: setup.ini is a few lines.
    static constexpr qint64 kMaxFileSize = 1 << 20;

    IniFile() = default;
    // Reads the file (as ReadDataFile does: never blocking, a regular file only, bounded); a
    // missing file gives an empty profile, one that is there but cannot be read so gives an empty
    // profile and `error()`.
    explicit IniFile(const QString& path);
    static IniFile fromText(const QString& text);
    // The profile of a file's bytes as the constructor reads them (UTF-8 or UTF-16 with its byte
    // order mark); `path` names the file in `error()`.
    static IniFile fromBytes(const QByteArray& bytes, const QString& path);

    // The value, cut to kMaxValueLength characters; `def` when the key is missing.
    [[nodiscard]] QString readString(const QString& section, const QString& key,
                                     const QString& def) const;
    // Integer from the value's leading digits (optional sign; "0x" for hexadecimal); 0 when the
    // value starts with no digit; `def` when the key is missing or its value empty.
    [[nodiscard]] int readInt(const QString& section, const QString& key, int def) const;
    [[nodiscard]] bool hasKey(const QString& section, const QString& key) const;
    // Why the file was refused (a sentence for the user that names it); empty when it was read or
    // is missing.
    [[nodiscard]] const QString& error() const { return error_; }
    // The file's text as it was decoded (without its byte order mark): what the profile was
    // parsed from.
    [[nodiscard]] const QString& text() const { return text_; }

private:
    struct Entry {
        QString section;  // folded to lower case
        QString key;      // folded to lower case
        QString value;
    };
    void parse(const QString& text);
    void decode(QByteArray bytes, const QString& path);
    const Entry* find(const QString& section, const QString& key) const;
    QVector<Entry> entries_;
    QString error_;
    QString text_;
};

}  // namespace setupsys
