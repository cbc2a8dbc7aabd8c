// Reading a file through a QFile, for the Qt layers, opened as platform::OpenRegularFileForReading
// opens it: a regular file only, never blocking on a FIFO or a device in its place. Header only:
// the platform library itself stays free of Qt.
#pragma once

#include <QFile>
#include <QString>

#include <unistd.h>

#include "platform/regular_file.h"

namespace platform {

// Opens `path` for reading into `file`, which then owns the descriptor. False, `file` left
// closed, for anything but a regular file that opens; `kind` (may be null) gets what the name is
// taken by, as OpenRegularFileForReading tells it.
[[nodiscard]] inline bool OpenRegularQFile(const QString& path, QFile* file, ChosenFileKind* kind = nullptr)
{
    const int fd = OpenRegularFileForReading(QFile::encodeName(path).toStdString(), kind, nullptr);
    if (fd < 0)
        return false;
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

}  // namespace platform
