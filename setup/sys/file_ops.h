// File operations of the installer: copies that never leave a half-written file in place,
// and the checks made before a path component from setup.ini or a program in the install
// folder is used.
#pragma once

#include <QByteArray>
#include <QString>

namespace setupsys {

// Copies `src` over `dst`: written to a temporary file in dst's folder, flushed, given mode
// 0755 (`executable`) or 0644, then renamed into place; dst is replaced as a whole or not at
// all, and a symbolic link at dst is replaced rather than followed.
[[nodiscard]] bool CopyFileReplacing(const QString& src, const QString& dst, bool executable);
// Writes `data` to `path` the same way.
[[nodiscard]] bool WriteFileReplacing(const QString& path, const QByteArray& data, bool executable);

// True when `name` can be one file or folder name: not empty, no '/' or '\', not "." or "..",
// no control character, at most `maxBytes` bytes in UTF-8.
[[nodiscard]] bool IsSingleNameComponent(const QString& name, int maxBytes = 255);

// True when `program` may be started: a regular file (not a link) in a folder (not a link),
// both owned by root or by `uid`, and neither writable by group or others. `why` gets the
// reason of a refusal.
[[nodiscard]] bool IsSafeToRun(const QString& program, unsigned uid, QString* why);

}  // namespace setupsys
