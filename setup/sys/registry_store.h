// The stand-in for the registry keys Setup writes: a JSON file of keys, each with named
// values of type REG_SZ or REG_DWORD. Key paths are written as "HKEY_LOCAL_MACHINE\SOFTWARE\...";
// key and value names compare case-insensitively and keep the case they were created with.
// Every change reloads the file and saves it again atomically (a temporary file renamed over the
// old one), so a failed save leaves the previous contents whole. A file that is there but does
// not parse as a store is never replaced: every change is refused and the file stays as it is.
#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace setupsys {

class RegistryStore {
public:
    struct Value {
        enum class Type { String, Dword };
        Type type = Type::String;
        QString text;        // REG_SZ
        quint32 number = 0;  // REG_DWORD
    };

    explicit RegistryStore(QString file);

    [[nodiscard]] const QString& file() const { return file_; }
    // True when the file is missing or holds a store; false, with `why`, when it cannot be read
    // or does not parse.
    [[nodiscard]] bool usable(QString* why = nullptr) const;
    [[nodiscard]] bool keyExists(const QString& key) const;
    // Creates the key when missing (like RegCreateKeyEx); false when the store cannot be saved.
    [[nodiscard]] bool createKey(const QString& key);
    // The key must exist; false when it does not or the store cannot be saved.
    [[nodiscard]] bool setString(const QString& key, const QString& name, const QString& data);
    [[nodiscard]] bool setDword(const QString& key, const QString& name, quint32 data);
    [[nodiscard]] bool deleteValue(const QString& key, const QString& name);
    // Deletes the key with its values; refused while other keys lie below it.
    [[nodiscard]] bool deleteKey(const QString& key);
    [[nodiscard]] std::optional<Value> value(const QString& key, const QString& name) const;
    [[nodiscard]] QStringList keys() const;
    [[nodiscard]] QStringList valueNames(const QString& key) const;

private:
    // The keys, or nothing when the file is there but unreadable or no store.
    std::optional<QJsonObject> load(QString* why = nullptr) const;
    bool save(const QJsonObject& keys) const;
    static QString findName(const QJsonObject& obj, const QString& name);
    // Loads the store, lets `change` edit the values of `key` and saves it; false when the store
    // cannot be loaded, the key is missing, `change` refuses or the save fails.
    bool changeValues(const QString& key, const std::function<bool(QJsonObject& values)>& change);
    bool setValue(const QString& key, const QString& name, const QJsonObject& v);

    QString file_;
};

}  // namespace setupsys
