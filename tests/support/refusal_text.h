// Whether a box tells that a request was not sent because the controllers are not what it was made
// of: they changed, or its board is no longer listed (with whatever serial number and model).
#pragma once

#include <QRegularExpression>
#include <QString>

#include "RequestTexts.h"

inline bool TellsRequestRefused(const QString& text)
{
    if (text == ControllersChangedText())
        return true;
    // The board-gone sentence with its serial number and model left open.
    QString pattern = QRegularExpression::escape(RequestBoardGoneText(1, "\x01"));
    pattern.replace(QStringLiteral("1"), QStringLiteral("\\d+")).replace(QStringLiteral("\\\x01"), QStringLiteral(".*"));
    pattern.replace(QStringLiteral("\x01"), QStringLiteral(".*"));
    return QRegularExpression(QStringLiteral("^") + pattern + QStringLiteral("$")).match(text).hasMatch();
}
