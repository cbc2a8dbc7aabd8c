// Replacing a small file whole, for the Qt layers (the manager's settings files, Setup's registry
// store). Header only: the platform library itself stays free of Qt.
//
// QSaveFile buffers what it is given; a write that a full file system refuses may only show at
// the flush, and the commit must not rename a short temporary file over the old one. Every
// write and the flush are checked before the commit; on any failure the temporary file is
// dropped, the old file stays as it was, and false is returned. `permissions`, when given, are
// set on the new file before it takes the old one's place.
#pragma once

#include <QByteArray>
#include <QSaveFile>
#include <QString>

#include <optional>

namespace platform {

[[nodiscard]] inline bool SaveFileWhole(const QString& path, const QByteArray& content,
                                        std::optional<QFileDevice::Permissions> permissions = std::nullopt)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if ((permissions.has_value() && !file.setPermissions(*permissions)) || file.write(content) != content.size() ||
        !file.flush() || file.error() != QFileDevice::NoError) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

}  // namespace platform
