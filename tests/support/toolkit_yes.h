// The toolkit's own Japanese text of a box's Yes button, read straight from the system's
// translation file: what a box must show once the program has loaded the toolkit's translation.
#pragma once

#include <QString>
#include <QTranslator>

#include "platform/qt/ToolkitTranslation.h"

namespace testsupport {

// Empty when the system has no Japanese toolkit translation (Debian: qt6-translations-l10n) or the
// file does not translate the button.
inline QString ToolkitJapaneseYes()
{
    const QString file = platform::ToolkitTranslationFile(QStringLiteral("ja"));
    QTranslator reference;
    if (file.isEmpty() || !reference.load(file))
        return QString();
    const QString yes = reference.translate("QPlatformTheme", "&Yes");
    return yes == QStringLiteral("&Yes") ? QString() : yes;
}

}  // namespace testsupport
