/*
 * Holds one picture, paints it in three ways, and turns the pixels that differ from a key colour
 * into a region. Loading or setting a picture goes through clear() first, so a kept region belongs
 * to the current picture. CreateRgnFromColor fills that region on demand, through RegionOutsideKey
 * for the whole picture or by its own search around an inner rectangle; the drawing methods read
 * only the picture.
 */
#include "setup/rgn_bitmap.h"

#include <QPainter>

namespace {

quint32 Rgb(const QImage& img, int x, int y)
{
    // The mask drops alpha, which pixel() returns in the top byte, so the value compares with a
    // 0xRRGGBB key.
    return img.pixel(x, y) & 0xFFFFFFu;
}

}  // namespace

// Gathers each row as runs one pixel high: in a row 5 wide with the key at x = 2, the runs are x 0
// to 1 and 3 to 4. A null picture has no rows and gives an empty region.
QRegion RegionOutsideKey(const QImage& image, quint32 key)
{
    QRegion region;
    const QImage img = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y) {
        QRegion row;
        int x = 0;
        while (x < img.width()) {
            if (Rgb(img, x, y) == key) {
                ++x;
                continue;
            }
            const int x0 = x;
            while (x < img.width() && Rgb(img, x, y) != key)
                ++x;
            row += QRect(x0, y, x - x0, 1);
            ++x;  // the key pixel that ended the run
        }
        region += row;
    }
    return region;
}

CRgnBitmap::CRgnBitmap(const QString& resource)
{
    load(resource);
}

bool CRgnBitmap::load(const QString& resource)
{
    clear();
    return image_.load(resource);
}

void CRgnBitmap::setImage(const QImage& image)
{
    clear();
    image_ = image;
}

void CRgnBitmap::clear()
{
    image_ = QImage();
    region_.reset();
    regionKey_ = kNoKey;
}

const QRegion* CRgnBitmap::CreateRgnFromColor(qint64 key, const QRect& inner)
{
    // The match is on the key alone; `inner` takes no part. The pointer leads into this object, so
    // it is valid only until clear() or a new picture.
    if (region_ && key == regionKey_)
        return &*region_;
    const int w = image_.width();
    const int h = image_.height();
    if (key == kNoKey) {
        if (!region_)
            return nullptr;
        region_ = QRegion(0, 0, w, h);
        regionKey_ = kNoKey;
        return &*region_;
    }
    ++scans_;
    const quint32 k = static_cast<quint32>(key) & 0xFFFFFFu;
    if (inner.isNull() || inner == QRect(0, 0, 0, 0)) {
        region_ = RegionOutsideKey(image_, k);
    } else {
        // Only the bands around the inner rectangle are searched; what lies inside stays.
        const QImage img = image_.convertToFormat(QImage::Format_RGB32);
        QRegion r(0, 0, w, h);
        // `inner` may reach past the picture, so coordinates are checked before the pixel is read.
        const auto drop = [&](int x, int y) {
            if (x >= 0 && y >= 0 && x < w && y < h && Rgb(img, x, y) == k)
                r -= QRect(x, y, 1, 1);
        };
        const int left = inner.x(), top = inner.y();
        // One past the last column and row; QRect::right() and bottom() would give the last ones
        // themselves.
        const int right = inner.x() + inner.width(), bottom = inner.y() + inner.height();
        for (int x = 0; x < left; ++x)
            for (int y = 0; y < h; ++y)
                drop(x, y);
        for (int x = left; x < right; ++x) {
            for (int y = 0; y <= top; ++y)
                drop(x, y);
            for (int y = bottom; y < h; ++y)
                drop(x, y);
        }
        for (int x = right; x < w; ++x)
            for (int y = 0; y < h; ++y)
                drop(x, y);
        region_ = r;
    }
    regionKey_ = key;
    return &*region_;
}

bool CRgnBitmap::Draw(QPainter& p, int x, int y) const
{
    if (image_.isNull())
        return false;
    p.drawImage(x, y, image_);
    return true;
}

bool CRgnBitmap::Draw9Grid(QPainter& p, const QRect& target, QSize corner) const
{
    const int cx = corner.width(), cy = corner.height();
    const int bw = image_.width(), bh = image_.height();
    const int dw = target.width(), dh = target.height();
    if (2 * cx >= dw || 2 * cy >= dh || 2 * cx >= bw || 2 * cy >= bh)
        return false;
    // Widths first, into a picture of the target width and the source height ...
    QImage pass1(dw, bh, QImage::Format_ARGB32_Premultiplied);
    pass1.fill(Qt::transparent);
    {
        QPainter q(&pass1);
        q.setCompositionMode(QPainter::CompositionMode_Source);
        q.drawImage(QRect(0, 0, cx, bh), image_, QRect(0, 0, cx, bh));
        // From 30 to 100 wide with corners of 10, the middle 10 pixels stretch to 80 and the right
        // corner lands at x = 90.
        q.drawImage(QRect(cx, 0, dw - 2 * cx, bh), image_, QRect(cx, 0, bw - 2 * cx, bh));
        q.drawImage(QRect(dw - cx, 0, cx, bh), image_, QRect(bw - cx, 0, cx, bh));
    }
    // ... then heights.
    QImage pass2(dw, dh, QImage::Format_ARGB32_Premultiplied);
    pass2.fill(Qt::transparent);
    {
        QPainter q(&pass2);
        q.setCompositionMode(QPainter::CompositionMode_Source);
        q.drawImage(QRect(0, 0, dw, cy), pass1, QRect(0, 0, dw, cy));
        q.drawImage(QRect(0, cy, dw, dh - 2 * cy), pass1, QRect(0, cy, dw, bh - 2 * cy));
        q.drawImage(QRect(0, dh - cy, dw, cy), pass1, QRect(0, bh - cy, dw, cy));
    }
    p.drawImage(target.topLeft(), pass2);
    return true;
}

bool CRgnBitmap::DrawStretched(QPainter& p, const QRect& target) const
{
    // A null picture draws nothing and still returns true, unlike in Draw.
    if (!image_.isNull())
        p.drawImage(target, image_);
    return true;
}
