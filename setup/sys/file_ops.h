// File operations of the installer: copies that never leave a half-written file in place,
// and the checks made before a path component from setup.ini or a program in the install
// folder is used.
#pragma once

#include <QByteArray>
#include <QString>

namespace setupsys {

// Copies `src` over `dst`: written to a temporary file in dst's folder, flushed, given mode
// 0755 (`executable`) or 0644 whatever the umask, then renamed into place; dst is replaced as a
// whole or not at all, and a symbolic link at dst is replaced rather than followed. A source
// that is a link or not a regular file is refused, and so, with `trustedSourceOnly`, is one
// writable by group or others. `why` (optional) gets the reason of a failure.
[[nodiscard]] bool CopyFileReplacing(const QString& src, const QString& dst, bool executable,
                                     bool trustedSourceOnly = false, QString* why = nullptr);
// The source checks of CopyFileReplacing alone: true when `src` would be copied; else `why`
// (optional) gets the reason. The copy checks again on the file it reads.
[[nodiscard]] bool CheckCopySource(const QString& src, bool trustedSourceOnly = false, QString* why = nullptr);
// Writes `data` to `path` the same way.
[[nodiscard]] bool WriteFileReplacing(const QString& path, const QByteArray& data, bool executable);

// Creates `path` and every missing folder above it with mode 0755 whatever the umask; folders
// that exist are left as they are. False, with `why`, when a component cannot be made or is no
// folder.
[[nodiscard]] bool MakeFolders(const QString& path, QString* why = nullptr);

// True when `path` is a folder (not a link) owned by root or `uid` and writable by neither group
// nor others; `why` gets the reason of a refusal.
[[nodiscard]] bool IsTrustedFolder(const QString& path, unsigned uid, QString* why);

// True when `name` can be one file or folder name: not empty, no '/' or '\', not "." or "..",
// no control character, at most `maxBytes` bytes in UTF-8.
[[nodiscard]] bool IsSingleNameComponent(const QString& name, int maxBytes = 255);

// True when `program` may be started: a regular file (not a link) in a folder (not a link),
// both owned by root or by `uid`, and neither writable by group or others. `why` gets the
// reason of a refusal.
[[nodiscard]] bool IsSafeToRun(const QString& program, unsigned uid, QString* why);

}  // namespace setupsys
