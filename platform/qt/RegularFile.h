// Reading a file through a QFile, for the Qt layers, opened as platform::OpenRegularFileForReading
// opens it: a regular file only, never blocking on a FIFO or a device in its place. Header only:
// the platform library itself stays free of Qt.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <unistd.h>

#include <algorithm>
#include <cstdint>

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

// How a whole read of a file of bounded size went (ReadWholeRegularFile).
enum class WholeReadStatus {
    Read,
    NotRegular,  // missing, or no regular file (`kind` tells what), or it could not be opened
    TooLarge,    // above the bound, at the open or while it was read
    ReadFailed,  // an error of the read itself (`error`)
};

struct WholeRead {
    WholeReadStatus status = WholeReadStatus::NotRegular;
    ChosenFileKind kind = ChosenFileKind::Unknown;  // what the name is taken by
    int error = 0;                                  // errno of a failed open or read, else 0
    [[nodiscard]] bool ok() const { return status == WholeReadStatus::Read; }
    [[nodiscard]] bool missing() const { return kind == ChosenFileKind::Missing; }
};

// The whole of `path` when it is a regular file of at most `maxBytes`: opened without blocking
// (OpenRegularFileForReading), its size checked after the open, and never more read than the bound,
// also from a file that grows meanwhile. `bytes` holds the file for Read and is empty otherwise.
// The one reader of every file the program folder holds for the program (pictures, animations,
// settings) and of the files the user names.
[[nodiscard]] inline WholeRead ReadWholeRegularFile(const QString& path, qint64 maxBytes, QByteArray* bytes)
{
    bytes->clear();
    WholeRead result;
    int64_t size = 0;
    const int fd = OpenRegularFileForReading(QFile::encodeName(path).toStdString(), &result.kind, &result.error, &size);
    if (fd < 0)
        return result;
    if (size > maxBytes) {
        ::close(fd);
        result.status = WholeReadStatus::TooLarge;
        return result;
    }
    // One byte more than the bound tells a file that grew beyond it.
    QByteArray out(static_cast<qsizetype>(std::max<int64_t>(size, 0)) + 1, Qt::Uninitialized);
    int64_t got = 0;
    for (;;) {
        const int64_t n = ReadUpTo(fd, out.data() + got, out.size() - got, &result.error);
        if (n < 0) {
            ::close(fd);
            result.status = WholeReadStatus::ReadFailed;
            return result;
        }
        got += n;
        if (got < out.size() || got > maxBytes)
            break;
        out.resize(static_cast<qsizetype>(std::min<int64_t>(maxBytes + 1, 2 * got)));
    }
    ::close(fd);
    if (got > maxBytes) {
        result.status = WholeReadStatus::TooLarge;
        return result;
    }
    out.truncate(static_cast<qsizetype>(got));
    *bytes = std::move(out);
    result.status = WholeReadStatus::Read;
    return result;
}

}  // namespace platform
