/*
 * Turns the bytes of a profile file into a flat list of entries and answers lookups from it.
 * Whether the input is a path, bytes or text, whatever can be decoded goes to parse(), which folds
 * section and key names and keeps the first value of each pair. find() folds the names it is asked
 * for in the same way, so the two must stay in step. After a refused read the list is empty and
 * lookups give their defaults; error() is what tells this from an empty profile.
 */
#include "setup/sys/ini_file.h"

#include "setup/sys/file_ops.h"

#include <algorithm>

namespace setupsys {

IniFile::IniFile(const QString& path)
{
    QByteArray bytes;
    if (ReadMediumFile(path, kMaxFileSize, &bytes, &error_) != DataFileRead::Read)
        return;
    decode(bytes, path);
}

IniFile IniFile::fromBytes(const QByteArray& bytes, const QString& path)
{
    IniFile ini;
    ini.decode(bytes, path);
    return ini;
}

void IniFile::decode(QByteArray bytes, const QString& path)
{
    // Windows editors save UTF-16 with a byte order mark as "Unicode": read as such.
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        const bool little = bytes.startsWith("\xFF\xFE");
        if (bytes.size() % 2 != 0) {
            error_ = QStringLiteral("%1 cannot be read: it is UTF-16 with an odd number of bytes. Save it again, "
                                    "then run Setup again. Setup has changed nothing.")
                         .arg(path);
            return;
        }
        QString text;
        text.reserve(static_cast<int>(bytes.size() / 2));
        // Starts after the two bytes of the mark. In little-endian order 41 00 gives lo 0x41 and
        // hi 0x00, so U+0041; a surrogate pair simply arrives as two units in order.
        for (qsizetype i = 2; i + 1 < bytes.size(); i += 2) {
            const auto lo = static_cast<uint8_t>(bytes[little ? i : i + 1]);
            const auto hi = static_cast<uint8_t>(bytes[little ? i + 1 : i]);
            text += QChar(static_cast<char16_t>((hi << 8) | lo));
        }
        parse(text);
        return;
    }
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    // Bytes that are not valid UTF-8 do not fail the read: they become replacement characters.
    parse(QString::fromUtf8(bytes));
}

IniFile IniFile::fromText(const QString& text)
{
    IniFile ini;
    ini.parse(text);
    return ini;
}

void IniFile::parse(const QString& text)
{
    text_ = text;
    QString section;
    bool inSection = false;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (QString line : lines) {
        // The split is at '\n' alone, so this also takes off the '\r' of Windows line ends.
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            const int close = line.indexOf(QLatin1Char(']'));
            // A header without its ']' is skipped, and the keys below it still go to the section
            // before it.
            if (close < 0)
                continue;
            // For "[Setup]" close is 6, so five characters from index 1 are taken. Anything after
            // the bracket is dropped.
            section = line.mid(1, close - 1).trimmed().toCaseFolded();
            inSection = true;
            continue;
        }
        const int eq = line.indexOf(QLatin1Char('='));
        // Keys above the first header are dropped, as are lines with no '=' or with nothing before
        // it. The flag is needed because "[]" is accepted as a section whose name is empty.
        if (!inSection || eq <= 0)
            continue;
        Entry e;
        e.section = section;
        e.key = line.left(eq).trimmed().toCaseFolded();
        QString value = line.mid(eq + 1).trimmed();
        // With fewer than two characters a lone quote would count as both ends. Blanks inside the
        // quotes survive, since the value is not trimmed again.
        if (value.size() >= 2) {
            const QChar q = value.front();
            if ((q == QLatin1Char('"') || q == QLatin1Char('\'')) && value.back() == q)
                value = value.mid(1, value.size() - 2);
        }
        e.value = value;
        // A section that appears twice is merged: its second part can add keys but not change
        // earlier ones.
        if (!e.key.isEmpty() && !find(e.section, e.key))
            entries_.push_back(e);
    }
}

// The pointer goes into entries_, so it holds only until the list next changes.
const IniFile::Entry* IniFile::find(const QString& section, const QString& key) const
{
    const QString s = section.toCaseFolded();
    const QString k = key.toCaseFolded();
    for (const Entry& e : entries_) {
        if (e.section == s && e.key == k)
            return &e;
    }
    return nullptr;
}

bool IniFile::hasKey(const QString& section, const QString& key) const
{
    return find(section, key) != nullptr;
}

QString IniFile::readString(const QString& section, const QString& key, const QString& def) const
{
    const Entry* e = find(section, key);
    // The cut applies to `def` too. A key with an empty value gives the empty string here, whereas
    // readInt() gives its default.
    return (e ? e->value : def).left(kMaxValueLength);
}

int IniFile::readInt(const QString& section, const QString& key, int def) const
{
    const Entry* e = find(section, key);
    if (!e || e->value.isEmpty())
        return def;
    const QString& v = e->value;
    int i = 0;
    bool negative = false;
    if (i < v.size() && (v[i] == QLatin1Char('-') || v[i] == QLatin1Char('+'))) {
        negative = v[i] == QLatin1Char('-');
        ++i;
    }
    int base = 10;
    if (i + 1 < v.size() && v[i] == QLatin1Char('0') && (v[i + 1] == QLatin1Char('x') || v[i + 1] == QLatin1Char('X'))) {
        base = 16;
        i += 2;
    }
    const auto digit = [base](QChar c) {
        const ushort u = c.unicode();
        if (u >= '0' && u <= '9')
            return int(u - '0');
        if (base == 16 && u >= 'a' && u <= 'f')
            return int(u - 'a' + 10);
        if (base == 16 && u >= 'A' && u <= 'F')
            return int(u - 'A' + 10);
        return -1;
    };
    qint64 result = 0;
    // Stops at the first character that is no digit of the base: "12abc" gives 12, "0x1F" gives 1
    // * 16 + 15 = 31. Clamping at every step keeps the qint64 from overflowing however long the
    // value is, so "-9999999999" ends as -2147483647.
    for (; i < v.size() && digit(v[i]) >= 0; ++i)
        result = std::min<qint64>(result * base + digit(v[i]), 0x7fffffff);
    return static_cast<int>(negative ? -result : result);
}

}  // namespace setupsys
