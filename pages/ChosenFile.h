// Files the user chose in a page's file dialog (mail profiles, the backup program, the event log
// export target): only a regular file is opened or replaced, never by a call that could block on a
// FIFO or a device (platform/regular_file.h), and anything else is refused with a text that names
// the file and what it is.
#pragma once

#include <QByteArray>
#include <QString>

#include "platform/regular_file.h"

namespace chosenfile {

// Reads the whole of `path`, at most `maxBytes` (a bound on the memory the read may take). False,
// with `refusal` (translated, plain text) when it is not a regular file, cannot be opened or read,
// or is larger than `maxBytes`.
bool ReadWhole(const QString& path, qint64 maxBytes, QByteArray* bytes, QString* refusal);

// True when nothing of that name is there yet or a regular file is (a target that a new file may
// replace whole, a program path typed ahead); false with `refusal` for a folder, FIFO, device or
// socket. Nothing is opened.
bool RegularOrAbsent(const QString& path, QString* refusal);

// The text that names `path` and what it is when it is no regular file (translated, plain text):
// "%1 is a pipe (FIFO), not a regular file, and is not used." and the like; `error` (errno, or 0)
// tells why an Unknown one could not be looked at.
QString RefusalFor(const QString& path, platform::ChosenFileKind kind, int error);

}  // namespace chosenfile
