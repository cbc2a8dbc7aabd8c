/*
 * Adds a substitute only when Qt's list for that family lacks it, so a repeated call does not
 * lengthen the list.
 */
#include "SkinFonts.h"

#include <QFont>
#include <QStringList>

void InstallFontSubstitutions()
{
    const auto substitute = [](const QString& family, const QString& free) {
        if (!QFont::substitutes(family).contains(free, Qt::CaseInsensitive))
            QFont::insertSubstitution(family, free);
    };
    substitute(QStringLiteral("Verdana"), QStringLiteral("DejaVu Sans"));
    substitute(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
}
