// Skin pictures shared by every window: each resource picture is decoded once and handed out as
// an implicitly shared QPixmap, so windows built per event do not each hold their own copy. The
// outlines cut from mask pictures are shared the same way. The status animations are played by a
// plan made from their headers, within a memory budget.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QPixmap>
#include <QRegion>
#include <QSize>
#include <QString>
#include <QStringList>

class QIcon;

namespace skin {

// The picture at path (":/Images/..."), decoded at the first request; a null pixmap when the
// path cannot be read. GUI thread only.
QPixmap SharedPicture(const QString& path);

// The largest file the skin reads from the program folder (a branding picture or an animation).
// A name there that is taken by anything but a regular file of at most this size is treated as
// missing: it is opened without blocking (a FIFO or a device in its place would hold the program),
// checked after the open and read whole, never beyond this bound.
inline constexpr qint64 kFolderFileMaxBytes = qint64(8) << 20;

// The image QImage(path) gives, made faster for the uncompressed 24-bit BMP pictures of the skin.
// Like Qt's reader it looks at the header before it decodes anything more (a file that is not such
// a picture, or is shorter than its header says, goes to Qt's reader as it is) and refuses a
// picture above Qt's image allocation limit (QImageReader::allocationLimit). A path outside the
// resources is read as kFolderFileMaxBytes allows (a null image otherwise). Any thread.
QImage DecodePicture(const QString& path);

// How much larger than its place a branding picture of the program folder may be: its size is read
// from its header before anything is decoded, and one more than this many times as wide or as
// tall as where it is shown is treated as missing (a 100 KB PNG may hold a 5600 x 5600 canvas,
// 120 MB decoded).
inline constexpr int kFolderPictureSlack = 4;

// The place of the window icon: the largest size a window manager or panel shows it at.
inline constexpr int kWindowIconPlace = 256;

// A branding picture of the program folder, read afresh (not shared) and shown in `place`:
// DecodePicture's image as a pixmap, null for a missing, unreadable or oversized file, for anything
// but a regular file, and for a picture whose header gives no size or one beyond
// kFolderPictureSlack times `place`. GUI thread only.
QPixmap FolderPicture(const QString& path, QSize place);

// Number of distinct pictures decoded so far.
int SharedPictureCount();

// The icon of a picture, made once and shared by everything that shows it (tree items, cells):
// an implicitly shared copy of the one icon. GUI thread only.
QIcon SharedIcon(const QString& path);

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

// The format of the animation files (read through Qt's GIF reader, and through nothing else).
inline constexpr const char* kMovieFormat = "gif";

// How an animation file is played, decided from its bytes before any frame is decoded (the frame
// count and the size every frame is decoded to, read from the GIF's blocks within the file as Qt's
// GIF decoder reads them). A file is played only when every block of it is laid out as the format
// fixes and read by the decoder as this reading says: a logical screen with a size and every frame
// inside it, graphic control blocks of 4 bytes and application blocks of 11, LZW code sizes of 2 to
// 8, and each frame's compressed data no longer than its pixels can need and standing for no more
// pixels than the frame has. Anything else is not played.
enum class MoviePlay {
    Cached,    // every decoded frame is kept (QMovie::CacheAll): the frames with their own bookkeeping
               // fit kMovieCacheBudgetBytes
    Uncached,  // each frame is decoded when it is shown (QMovie::CacheNone): a frame of at most
               // kMovieUncachedFrameLimitBytes
    NotPlayed, // no such regular file of at most kFolderFileMaxBytes, not a GIF Qt can read, a GIF not
               // laid out as above, no frame, or frames too many to keep and too large to decode one
               // by one
};

// All kept frames of one cached animation together, each counted at its decoded size
// (width x height x 4 bytes) and kMovieFrameOverheadBytes.
inline constexpr qint64 kMovieCacheBudgetBytes = qint64(4) << 20;

// What a kept frame costs beyond its pixels: the pixmap, its image and the movie's entry for it.
// Measured with shell_bench --frame-cost: 365 bytes a frame resident (100,000 one-pixel frames,
// offscreen and under X11 alike), rounded up.
inline constexpr qint64 kMovieFrameOverheadBytes = 512;

// A movie whose frames do not fit the budget is decoded frame by frame only when one frame is at
// most this large: 256 KiB (a 256 x 256 canvas; the labels are 164 x 48 and 208 x 43). A larger
// canvas is far beyond what its label shows and would cost a decode of all of it at every frame.
inline constexpr qint64 kMovieUncachedFrameLimitBytes = qint64(256) << 10;

// One decoded frame of an animation that is played at all: the cache budget, or Qt's image
// allocation limit when that is lower.
[[nodiscard]] qint64 MovieFrameLimitBytes();

// What keeping all `frames` frames of `frameBytes` each costs.
[[nodiscard]] constexpr qint64 MovieCacheCost(int frames, qint64 frameBytes)
{
    return qint64(frames) * (frameBytes + kMovieFrameOverheadBytes);
}

struct MoviePlan {
    MoviePlay play = MoviePlay::NotPlayed;
    QSize frameSize;       // every frame is decoded to an image of this size (the logical screen)
    int frames = 0;        // frame count (the frames read before the reading stopped, when not played)
    qint64 frameBytes = 0; // one decoded frame
    QByteArray file;       // the file as read up to its trailer, for a movie that is played: what
                           // the movie plays
};

// The plan for the animation at path (a regular file of at most kFolderFileMaxBytes; anything else
// is not played). A movie is played from plan.file, never from the name again, so what is played
// is what was planned. Bytes after the trailer are left out of plan.file: nothing shows them.
[[nodiscard]] MoviePlan PlanMovie(const QString& path);

}  // namespace skin
