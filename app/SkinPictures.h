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

}  // namespace skin
