// Setup's own pictures by number: 128 icon, 130 wizard face, 131-133 push-button faces,
// 134-136 minimise pictures, 142-143 check-box pictures. Drawn at build time by setup/art.
#pragma once

#include <QString>

inline QString SetupPicturePath(int id)
{
    const bool png = id == 128 || id == 134 || id == 135;
    return QStringLiteral(":/setup/%1.%2").arg(id).arg(png ? QStringLiteral("png") : QStringLiteral("bmp"));
}
