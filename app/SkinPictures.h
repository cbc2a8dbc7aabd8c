// Skin pictures shared by every window: each resource picture is decoded once and handed out as
// an implicitly shared QPixmap, so windows built per event do not each hold their own copy.
#pragma once

#include <QPixmap>
#include <QString>

namespace skin {

// The picture at path (":/Images/..."), decoded at the first request; a null pixmap when the
// path cannot be read. GUI thread only.
QPixmap SharedPicture(const QString& path);

// Number of distinct pictures decoded so far.
int SharedPictureCount();

// A picture its owner holds by pointer but that is not needed before it is first shown: target
// stays null until EnsurePicture(target) fills it in place from SharedPicture(path), so every
// pointer to it stays valid. The owner calls ForgetPicture(target) before it deletes the picture.
// GUI thread only.
void DeferPicture(QPixmap* target, const QString& path);

// Decodes target now if it was deferred and not yet loaded; nothing otherwise (null allowed).
void EnsurePicture(QPixmap* target);

// Drops a deferred target that is about to be deleted.
void ForgetPicture(QPixmap* target);

}  // namespace skin
