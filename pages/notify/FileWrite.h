// Replacing a file's contents as one step: the new bytes go to a temporary file beside it,
// every byte of it checked (a full disk may take only part of a write), and only a whole file
// replaces the old one.
#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>

#include <optional>

// False (the old file unchanged, no temporary file left) when any step fails. `permissions`,
// when given, are set on the new file before it takes the old one's place.
bool ReplaceFileContents(const QString& path, const QByteArray& bytes,
                         std::optional<QFileDevice::Permissions> permissions = std::nullopt);

class QWidget;

// Asks (Yes/No, default No) before a file the user chose is replaced; true when `path` does not
// exist yet or the user answered Yes.
bool ConfirmReplace(QWidget* parent, const QString& title, const QString& path);
