// Files the user chose in a page's file dialog (mail profiles, the backup program, the event log
// export target): only a regular file is opened or replaced, never by a call that could block on a
// FIFO or a device (platform/regular_file.h), and anything else is refused with a text that names
// the file and what it is.
#pragma once

#include <QByteArray>
#include <QString>

namespace chosenfile {

// Reads the whole of `path`, at most `maxBytes` (a bound on the memory the read may take). False,
// with `refusal` (translated, plain text) when it is not a regular file, cannot be opened or read,
// or is larger than `maxBytes`.
bool ReadWhole(const QString& path, qint64 maxBytes, QByteArray* bytes, QString* refusal);

// True when nothing of that name is there yet or a regular file is (a target that a new file may
// replace whole, a program path typed ahead); false with `refusal` for a folder, FIFO, device or
// socket. Nothing is opened.
bool RegularOrAbsent(const QString& path, QString* refusal);

}  // namespace chosenfile
