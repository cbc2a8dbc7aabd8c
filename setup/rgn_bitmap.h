// A picture that draws itself 1:1, stretched or as a nine-part picture whose corners keep their
// size, and that computes the region of its pixels that are not a key colour.
#pragma once

#include <QImage>
#include <QRect>
#include <QRegion>
#include <QSize>

#include <optional>

class QPainter;

class CRgnBitmap {
public:
    static constexpr qint64 kNoKey = -1;

    CRgnBitmap() = default;
    // Loads the picture `resource` (a file or ":/" resource path).
    explicit CRgnBitmap(const QString& resource);

    bool load(const QString& resource);
    void setImage(const QImage& image);
    void clear();
    [[nodiscard]] bool isNull() const { return image_.isNull(); }
    [[nodiscard]] const QImage& image() const { return image_; }

    // Width and height; 0 by 0 without a picture.
    [[nodiscard]] QSize GetSize() const { return image_.size(); }

    // The region of the pixels whose colour (0xRRGGBB) is not `key`, kept by the object. A
    // repeated request for the same key returns the kept region unchanged. kNoKey resets a kept
    // region to the whole picture and returns null when none is kept. With a non-empty `inner`
    // rectangle only the bands around it are searched for key pixels.
    const QRegion* CreateRgnFromColor(qint64 key, const QRect& inner = QRect());
    // How many times the picture was scanned for a region.
    [[nodiscard]] int scanCount() const { return scans_; }

    bool Draw(QPainter& p, int x, int y) const;
    // False, drawing nothing, when the corners leave no middle in the target or the picture.
    bool Draw9Grid(QPainter& p, const QRect& target, QSize corner) const;
    bool DrawStretched(QPainter& p, const QRect& target) const;

private:
    QImage image_;
    std::optional<QRegion> region_;
    qint64 regionKey_ = kNoKey;
    int scans_ = 0;
};

// The region of the pixels of `image` whose colour is not `key` (0xRRGGBB), in rows of runs.
QRegion RegionOutsideKey(const QImage& image, quint32 key);
