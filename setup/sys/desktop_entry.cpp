/*
 * Builds the text of a desktop launcher, writes it to disk and later recognises it by its Exec
 * line. Writing and recognising apply the same two steps, Exec quoting first and string escaping
 * second, so changing either can leave launchers already on disk unrecognised.
 */
#include "setup/sys/desktop_entry.h"

#include "setup/sys/file_ops.h"

#include <QFileInfo>

namespace setupsys {

QString QuoteExecArgument(const QString& arg)
{
    QString out = QStringLiteral("\"");
    for (const QChar c : arg) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        out += c;
        // A single % would start a field code in Exec, so "50%" is written as "50%%".
        if (c == QLatin1Char('%'))
            out += QLatin1Char('%');
    }
    out += QLatin1Char('"');
    return out;
}

QString EscapeDesktopString(const QString& value)
{
    QString out;
    for (int i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        // A space needs an escape only at the start, where a reader would drop it as padding after
        // the "=".
        if (c == QLatin1Char('\\'))
            out += QLatin1String("\\\\");
        else if (c == QLatin1Char('\n'))
            out += QLatin1String("\\n");
        else if (c == QLatin1Char('\t'))
            out += QLatin1String("\\t");
        else if (c == QLatin1Char('\r'))
            out += QLatin1String("\\r");
        else if (c == QLatin1Char(' ') && i == 0)
            out += QLatin1String("\\s");
        else
            out += c;
    }
    return out;
}

QString DesktopEntryText(const DesktopEntry& entry)
{
    // Each argument is quoted on its own, so a space inside one does not split it.
    QStringList exec{QuoteExecArgument(entry.program)};
    for (const QString& a : entry.arguments)
        exec << QuoteExecArgument(a);
    QString text = QStringLiteral("[Desktop Entry]\nType=Application\nVersion=1.0\n");
    text += QStringLiteral("Name=") + EscapeDesktopString(entry.name) + QLatin1Char('\n');
    // The string escaping applies on top of the Exec quoting, so a backslash inside a quoted
    // argument ends up as four.
    text += QStringLiteral("Exec=") + EscapeDesktopString(exec.join(QLatin1Char(' '))) + QLatin1Char('\n');
    if (!entry.icon.isEmpty())
        text += QStringLiteral("Icon=") + EscapeDesktopString(entry.icon) + QLatin1Char('\n');
    text += QStringLiteral("Terminal=false\n");
    if (entry.menuEntry)
        text += QStringLiteral("Categories=System;Monitor;\n");
    return text;
}

bool IsEntryFor(const QByteArray& bytes, const QString& program)
{
    const QString exec = QStringLiteral("Exec=") + EscapeDesktopString(QuoteExecArgument(program));
    for (const QString& line : QString::fromUtf8(bytes).split(QLatin1Char('\n'))) {
        // The closing quote is part of the match: a launcher for "/opt/a" matches with or without
        // arguments, one for "/opt/ab" does not.
        if (line == exec || line.startsWith(exec + QLatin1Char(' ')))
            return true;
    }
    return false;
}

bool IsEntryFileFor(const QString& path, const QString& program)
{
    QByteArray bytes;
    QString why;
    // A failed read or a symbolic link gives false, the same answer as a launcher for another
    // program.
    return ReadDataFile(path, 65536, &bytes, &why) == DataFileRead::Read && !QFileInfo(path).isSymLink() &&
           IsEntryFor(bytes, program);
}

bool WriteDesktopEntry(const QString& path, const DesktopEntry& entry, bool executable)
{
    return WriteFileReplacing(path, DesktopEntryText(entry).toUtf8(), executable);
}

}  // namespace setupsys
