// The toolkit's own translation (the standard buttons of message boxes, the file dialogs) for the
// language a program shows its own texts in, from the system's Qt translations where it has
// them (qtbase_<language>.qm, Debian's qt6-translations-l10n). Header only, for the manager and
// for Setup.
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QString>
#include <QTranslator>

namespace platform {

// The system's toolkit translation for `language` ("ja", "zh_CN", "zh_TW", ...) in `folder`
// (default: the Qt translations path); empty for English, which needs none, and when the system
// has none.
[[nodiscard]] inline QString ToolkitTranslationFile(const QString& language, const QString& folder = QString())
{
    if (language.isEmpty() || language == QLatin1String("en"))
        return QString();
    const QString dir = folder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : folder;
    const QString file = QDir(dir).filePath(QStringLiteral("qtbase_%1.qm").arg(language));
    return QFileInfo(file).isFile() ? file : QString();
}

// Loads the toolkit translation for `language` into `translator` and installs it; false (nothing
// installed) when the system has none or it does not load. A missing translation is no failure:
// the toolkit's texts then stay English.
inline bool InstallToolkitTranslation(QTranslator* translator, const QString& language,
                                      const QString& folder = QString())
{
    const QString file = ToolkitTranslationFile(language, folder);
    if (file.isEmpty() || !translator->load(file))
        return false;
    return QCoreApplication::installTranslator(translator);
}

}  // namespace platform
