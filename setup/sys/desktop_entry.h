// Desktop entries (freedesktop.org Desktop Entry files) for Setup's shortcuts and the
// autostart entry: menu and desktop shortcuts, and the XDG autostart entry that starts the
// manager with "min" at login.
#pragma once

#include <QString>
#include <QStringList>

namespace setupsys {

// One Exec argument: always in double quotes, with '"', '`', '$' and '\' escaped inside them
// and '%' doubled (field codes), as the quoting rules of the Exec key ask.
QString QuoteExecArgument(const QString& arg);
// The escaping of string values: backslash, newline, tab, carriage return, a leading blank.
QString EscapeDesktopString(const QString& value);

struct DesktopEntry {
    QString name;
    QString program;       // absolute path
    QStringList arguments;
    bool menuEntry = false;  // adds a category so menus file it
    QString icon;            // an icon theme name; no Icon key when empty
};

// True when `bytes` are a desktop entry that Setup wrote for `program`: its Exec line starts
// that program (with whatever arguments). Setup replaces and removes no other entry of the name.
[[nodiscard]] bool IsEntryFor(const QByteArray& bytes, const QString& program);
// The same for the file `path`; false when it is missing, is no regular file or cannot be read.
[[nodiscard]] bool IsEntryFileFor(const QString& path, const QString& program);

// The whole file, ready to write.
QString DesktopEntryText(const DesktopEntry& entry);
// Writes the file atomically (temporary file renamed into place) with mode 0644, or 0755 when
// `executable` (file managers run desktop-folder launchers only when they are executable).
[[nodiscard]] bool WriteDesktopEntry(const QString& path, const DesktopEntry& entry, bool executable);

}  // namespace setupsys
