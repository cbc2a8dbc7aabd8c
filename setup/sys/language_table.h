// Setup's user texts in one language: a small JSON string table read as data,
//   {"language": "ENU", "strings": {"1": "Install", "2": "Cancel", ...}}
// found beside Setup as <Setup's file name without its extension><three letters>.json.
#pragma once

#include <QHash>
#include <QString>

namespace setupsys {

struct FsIdentity;

class LanguageTable {
public:
    static constexpr qint64 kMaxFileSize = 256 * 1024;
    static constexpr int kMaxTextLength = 1023;

    // False (and an empty table) for a missing, refused or malformed file. The file is read as
    // ReadDataFile reads it; one that is there but is no regular file, is larger than
    // kMaxFileSize or cannot be read also sets `error()`. `invoker` as for ReadMediumFile.
    [[nodiscard]] bool load(const QString& path, const FsIdentity* invoker = nullptr);
    // The table of bytes already read from `path` (false for a malformed one).
    [[nodiscard]] bool loadBytes(const QByteArray& bytes, const QString& path);
    // Why the last load refused its file (a sentence for the user that names it); empty when the
    // file was read, is missing or merely malformed.
    [[nodiscard]] const QString& error() const { return error_; }
    // The text of `id`; empty when the table has none.
    [[nodiscard]] QString text(int id) const { return strings_.value(id); }
    [[nodiscard]] const QString& path() const { return path_; }
    // The table's own three letters (its "language" value, such as JPN); empty without one.
    [[nodiscard]] const QString& language() const { return language_; }
    [[nodiscard]] int size() const { return int(strings_.size()); }

private:
    QHash<int, QString> strings_;
    QString path_;
    QString language_;
    QString error_;
};

// The three-letter language abbreviation of a locale name such as "en_US", "zh_TW" or "ja_JP"
// (ENU, CHT, JPN ...); "" for a name that names no language.
QString LanguageAbbreviation(const QString& localeName);

// The toolkit's name of the language of a table's three letters (JPN ja, CHS zh_CN, CHT zh_TW,
// ENU en); empty for letters Setup has no table of.
QString ToolkitLanguage(const QString& abbreviation);

}  // namespace setupsys
