/*
 * Loads a table of texts keyed by number from JSON, and maps locale names to three-letter
 * abbreviations and some of those to toolkit language names. load() reads the bytes and hands them
 * to loadBytes(), which accepts a table only if at least one text in it is usable. Both clear the
 * old contents first, so a failed load leaves no texts, path or language behind. The two free
 * functions use no table.
 */
#include "setup/sys/language_table.h"

#include "setup/sys/file_ops.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

namespace setupsys {

bool LanguageTable::load(const QString& path, const FsIdentity* invoker)
{
    strings_.clear();
    path_.clear();
    language_.clear();
    error_.clear();
    QByteArray bytes;
    if (ReadMediumFile(path, kMaxFileSize, &bytes, &error_, invoker) != DataFileRead::Read)
        return false;
    return loadBytes(bytes, path);
}

bool LanguageTable::loadBytes(const QByteArray& bytes, const QString& path)
{
    strings_.clear();
    path_.clear();
    language_.clear();
    error_.clear();
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &err);
    // A table that does not parse is reported by the return value alone; error_ stays empty here.
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    // The expected shape is an object such as {"language": "DEU", "strings": {"101": "Weiter"}},
    // with the numbers written as decimal keys.
    const QJsonValue strings = doc.object().value(QStringLiteral("strings"));
    if (!strings.isObject())
        return false;
    const QJsonObject obj = strings.toObject();
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        bool ok = false;
        const int id = it.key().toInt(&ok);
        // An unusable entry is skipped without failing the table: keys such as "abc", "0" or
        // "70000", or a value that is no string.
        if (!ok || id <= 0 || id > 0xFFFF || !it.value().isString())
            continue;
        strings_.insert(id, it.value().toString().left(kMaxTextLength));
    }
    if (strings_.isEmpty())
        return false;
    // Set only once the texts are accepted, so a path here means a loaded table.
    path_ = path;
    const QJsonValue language = doc.object().value(QStringLiteral("language"));
    if (language.isString())
        language_ = language.toString().left(3);
    return true;
}

QString LanguageAbbreviation(const QString& localeName)
{
    // QLocale falls back to the C locale for a name it does not know. The name itself is therefore
    // compared below: "C" and "POSIX" count as US English, an unknown name gives an empty string.
    const QLocale locale(localeName);
    if (locale.language() == QLocale::C || locale.language() == QLocale::AnyLanguage)
        return localeName.compare(QLatin1String("C"), Qt::CaseInsensitive) == 0 ||
                       localeName.compare(QLatin1String("POSIX"), Qt::CaseInsensitive) == 0
                   ? QStringLiteral("ENU")
                   : QString();
    const QLocale::Territory t = locale.territory();
    switch (locale.language()) {
    case QLocale::Chinese:
        // Taiwan counts as traditional whatever the script says; Hong Kong and Macao get their own
        // codes only with the traditional script.
        if (locale.script() == QLocale::TraditionalHanScript || t == QLocale::Taiwan)
            return t == QLocale::HongKong ? QStringLiteral("ZHH") : t == QLocale::Macao ? QStringLiteral("ZHM") : QStringLiteral("CHT");
        return t == QLocale::Singapore ? QStringLiteral("ZHI") : QStringLiteral("CHS");
    case QLocale::Japanese:
        return QStringLiteral("JPN");
    case QLocale::English:
        // English of any other country, such as en_NZ, falls to ENU.
        return t == QLocale::UnitedKingdom ? QStringLiteral("ENG")
               : t == QLocale::Australia   ? QStringLiteral("ENA")
               : t == QLocale::Canada      ? QStringLiteral("ENC")
                                           : QStringLiteral("ENU");
    case QLocale::Korean:
        return QStringLiteral("KOR");
    // The country is ignored for German and French, so de_AT gives DEU and fr_CA gives FRA.
    case QLocale::German:
        return QStringLiteral("DEU");
    case QLocale::French:
        return QStringLiteral("FRA");
    default: {
        // Two letters of the language and one of the country, as the common abbreviations go.
        const QString lang = QLocale::languageToCode(locale.language()).left(2).toUpper();
        // pt_BR gives "PT" and "B", so PTB. With no country code the first letter of the language
        // is repeated, and a three-letter language code counts only by its first two letters.
        const QString terr = QLocale::territoryToCode(t).left(1).toUpper();
        return lang.size() == 2 ? lang + (terr.isEmpty() ? lang.left(1) : terr) : QString();
    }
    }
}

// Matches exactly and in upper case. Every other abbreviation, ENG and ZHH included, gives an
// empty string, which callers must expect.
QString ToolkitLanguage(const QString& abbreviation)
{
    if (abbreviation == QLatin1String("JPN"))
        return QStringLiteral("ja");
    if (abbreviation == QLatin1String("CHS"))
        return QStringLiteral("zh_CN");
    if (abbreviation == QLatin1String("CHT"))
        return QStringLiteral("zh_TW");
    if (abbreviation == QLatin1String("ENU"))
        return QStringLiteral("en");
    return QString();
}

}  // namespace setupsys
