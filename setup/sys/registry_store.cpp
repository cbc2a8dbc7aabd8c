/*
 * Keeps registry-like keys and typed values in one JSON file, shaped {"keys": {key: {name:
 * {"type": ..., "data": ...}}}}. Each operation reads the file afresh through load(); the changing
 * ones edit that copy and pass the whole of it to save(), so no table is held between calls. When
 * the file is refused or damaged, changes fail before anything is written and lookups answer as if
 * the store were empty; usable() tells the two cases apart. A key has to exist, through
 * createKey(), before values can be set in it.
 */
#include "setup/sys/registry_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

#include "platform/qt/SaveFile.h"
#include "setup/sys/file_ops.h"

namespace setupsys {

namespace {
constexpr qint64 kMaxStoreSize = 4 << 20;
const QString kSz = QStringLiteral("REG_SZ");
const QString kDword = QStringLiteral("REG_DWORD");
}  // namespace

RegistryStore::RegistryStore(QString file) : file_(std::move(file)) {}

std::optional<QJsonObject> RegistryStore::load(QString* why) const
{
    QString dummy;
    if (!why)
        why = &dummy;
    // Never blocking on what is no regular file in its place.
    QByteArray bytes;
    switch (ReadDataFile(file_, kMaxStoreSize, &bytes, why)) {
    case DataFileRead::Missing:
        // A missing file is an empty store and no error, so the first createKey() can start from
        // it and save() creates the file.
        return QJsonObject();
    case DataFileRead::Refused:
        *why += QStringLiteral(" Setup does not replace it; repair or move it, then run Setup again.");
        // Not an empty object: the next change would then be saved over the file that could not be
        // read.
        return std::nullopt;
    case DataFileRead::Read:
        break;
    }
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    const QJsonValue keys = doc.object().value(QStringLiteral("keys"));
    // A failed parse gives a null document whose object() is empty, so the lookup above is
    // harmless before this check. {} passes as a store without keys, while [] and {"keys": 5}
    // count as damaged.
    if (error.error != QJsonParseError::NoError || !doc.isObject() || !(keys.isObject() || keys.isUndefined())) {
        *why = QStringLiteral("%1 is damaged (%2). Setup does not replace it; repair or move it, then run "
                              "Setup again.")
                   .arg(file_, error.error != QJsonParseError::NoError ? error.errorString()
                                                                        : QStringLiteral("no registry keys"));
        return std::nullopt;
    }
    return keys.toObject();
}

bool RegistryStore::usable(QString* why) const
{
    return load(why).has_value();
}

// Permissions 0x6644 are Qt's flags for rw-r--r--. They are set after the content is in place, so
// false from that last step does not mean the old content is still there.
bool RegistryStore::save(const QJsonObject& keys) const
{
    if (!MakeFolders(QFileInfo(file_).absolutePath()))
        return false;
    QJsonObject root;
    root.insert(QStringLiteral("keys"), keys);
    KillPoint();
    // A store the file system cannot take whole is not written: the old one stays.
    if (!platform::SaveFileWhole(file_, QJsonDocument(root).toJson(QJsonDocument::Indented)))
        return false;
    // Readable by everyone, whatever the umask, as the registry it stands in for.
    return QFile::setPermissions(file_, QFile::Permissions(0x6644));
}

// Names match without regard to case and the stored spelling is returned: looking for
// "SOFTWARE\App" finds "Software\App". Callers index with the result, since QJsonObject itself is
// case-sensitive; empty means no match.
QString RegistryStore::findName(const QJsonObject& obj, const QString& name)
{
    const QString folded = name.toCaseFolded();
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        if (it.key().toCaseFolded() == folded)
            return it.key();
    }
    return QString();
}

bool RegistryStore::keyExists(const QString& key) const
{
    const auto keys = load();
    return keys && !findName(*keys, key).isEmpty();
}

bool RegistryStore::createKey(const QString& key)
{
    const auto loaded = load();
    if (!loaded)
        return false;
    QJsonObject keys = *loaded;
    if (!findName(keys, key).isEmpty())
        return true;
    // Only this full path is added: creating "A\B" makes no entry for "A".
    keys.insert(key, QJsonObject());
    return save(keys);
}

// Runs `change` on a copy of the key's values and saves only when it returns true; an unknown key
// fails without calling it.
bool RegistryStore::changeValues(const QString& key, const std::function<bool(QJsonObject& values)>& change)
{
    const auto loaded = load();
    if (!loaded)
        return false;
    QJsonObject keys = *loaded;
    const QString k = findName(keys, key);
    if (k.isEmpty())
        return false;
    QJsonObject values = keys.value(k).toObject();
    if (!change(values))
        return false;
    keys.insert(k, values);
    return save(keys);
}

bool RegistryStore::setValue(const QString& key, const QString& name, const QJsonObject& v)
{
    return changeValues(key, [&](QJsonObject& values) {
        const QString existing = findName(values, name);
        // An existing value keeps its stored spelling, so setting "PATH" over "Path" replaces it
        // and adds no second entry.
        values.insert(existing.isEmpty() ? name : existing, v);
        return true;
    });
}

bool RegistryStore::setString(const QString& key, const QString& name, const QString& data)
{
    return setValue(key, name, QJsonObject{{QStringLiteral("type"), kSz}, {QStringLiteral("data"), data}});
}

bool RegistryStore::setDword(const QString& key, const QString& name, quint32 data)
{
    // JSON numbers are doubles, which hold every 32-bit value exactly.
    return setValue(key, name,
                    QJsonObject{{QStringLiteral("type"), kDword}, {QStringLiteral("data"), double(data)}});
}

bool RegistryStore::deleteValue(const QString& key, const QString& name)
{
    return changeValues(key, [&](QJsonObject& values) {
        const QString n = findName(values, name);
        if (n.isEmpty())
            return false;
        values.remove(n);
        return true;
    });
}

bool RegistryStore::deleteKey(const QString& key)
{
    const auto loaded = load();
    if (!loaded)
        return false;
    QJsonObject keys = *loaded;
    const QString k = findName(keys, key);
    if (k.isEmpty())
        return false;
    // The backslash limits the match to subkeys: "A\B" keeps "A" from being deleted, "AB" does
    // not.
    const QString prefix = k.toCaseFolded() + QLatin1Char('\\');
    for (auto it = keys.begin(); it != keys.end(); ++it) {
        if (it.key().toCaseFolded().startsWith(prefix))
            return false;
    }
    keys.remove(k);
    return save(keys);
}

std::optional<RegistryStore::Value> RegistryStore::value(const QString& key, const QString& name) const
{
    const QJsonObject keys = load().value_or(QJsonObject());
    const QString k = findName(keys, key);
    if (k.isEmpty())
        return std::nullopt;
    const QJsonObject values = keys.value(k).toObject();
    const QString n = findName(values, name);
    if (n.isEmpty())
        return std::nullopt;
    const QJsonObject v = values.value(n).toObject();
    Value out;
    if (v.value(QStringLiteral("type")).toString() == kDword) {
        out.type = Value::Type::Dword;
        const double d = v.value(QStringLiteral("data")).toDouble();
        // Converting a double outside the quint32 range is undefined in C++, so -1 or 4294967296
        // reads as 0.
        out.number = d >= 0 && d <= 4294967295.0 ? static_cast<quint32>(d) : 0;
    } else {
        out.text = v.value(QStringLiteral("data")).toString();
    }
    return out;
}

QStringList RegistryStore::keys() const
{
    return load().value_or(QJsonObject()).keys();
}

QStringList RegistryStore::valueNames(const QString& key) const
{
    const QJsonObject keys = load().value_or(QJsonObject());
    const QString k = findName(keys, key);
    // An unknown key and a key without values both give an empty list.
    return k.isEmpty() ? QStringList() : keys.value(k).toObject().keys();
}

}  // namespace setupsys
