// Skin pictures shared by every window: each resource picture is decoded once and handed out as
// an implicitly shared QPixmap, so windows built per event do not each hold their own copy. The
// outlines cut from mask pictures are shared the same way.
#pragma once

#include <QImage>
#include <QPixmap>
#include <QRegion>
#include <QString>
#include <QStringList>

class QIcon;

namespace skin {

// The picture at path (":/Images/..."), decoded at the first request; a null pixmap when the
// path cannot be read. GUI thread only.
QPixmap SharedPicture(const QString& path);

// The image QImage(path) gives, made faster for the uncompressed 24-bit BMP pictures of the skin.
// Any thread.
QImage DecodePicture(const QString& path);

// Number of distinct pictures decoded so far.
int SharedPictureCount();

// The icon of a picture, made once and shared by everything that shows it (tree items, cells).
// GUI thread only.
const QIcon& SharedIcon(const QString& path);

// A picture its owner holds by pointer but that is not needed before it is first shown: target
// stays null until EnsurePicture(target) fills it in place from SharedPicture(path), so every
// pointer to it stays valid. The owner calls ForgetPicture(target) before it deletes the picture.
// GUI thread only.
void DeferPicture(QPixmap* target, const QString& path);

// Decodes target now if it was deferred and not yet loaded; nothing otherwise (null allowed).
void EnsurePicture(QPixmap* target);

// Drops a deferred target that is about to be deleted.
void ForgetPicture(QPixmap* target);

// The outline of the mask picture at path: the region of its black pixels, the same region as
// QRegion(QBitmap::fromPixmap(QPixmap(path))), worked out once from the picture as stored (a
// one-bit picture becomes a bitmap without a pass through 32-bit colour). Empty when the path
// cannot be read. GUI thread only.
QRegion SharedMask(const QString& path);

// The outline of a mask picture held by pointer: SharedMask of its path when the picture came from
// SharedPicture or is deferred (a deferred one is not decoded for this), otherwise the region of
// the bitmap converted from the picture. Empty for a null pointer or picture. GUI thread only.
QRegion MaskRegion(const QPixmap* picture);

// Number of distinct mask outlines worked out so far.
int SharedMaskCount();

// Start-up work that does not need the GUI thread, done on two worker threads of its own while
// the GUI thread does something else (the first controller scan): the pictures at paths are decoded
// (as images; SharedPicture of one of them then makes its pixmap from that image, waiting for it
// if it is not ready yet, instead of decoding it again) and the font database is read. Touches no
// device. Call at most once at a time, after the application object exists; GUI thread only.
void StartPrefetch(const QStringList& paths);

// Waits for the workers of StartPrefetch (if any) and drops the images no one asked for. Also done
// when the application object goes. GUI thread only.
void FinishPrefetch();

}  // namespace skin
