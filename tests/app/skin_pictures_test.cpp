// Every picture the program names exists in the resources (or the program folder) at its size,
// masks are pure black and white, the animations animate, and the skin fonts resolve and fit.
#include "SkinFonts.h"
#include "SkinPictures.h"
#include "skin_test_util.h"
#include "platform/qt/RegularFile.h"
#include "tests/support/movie_files.h"

#include <gtest/gtest.h>

#include <QBitmap>
#include <QBuffer>
#include <QDir>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QImageReader>
#include <QMovie>
#include <QPainter>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace {

struct Named {
    const char* name;
    int width;
    int height;
};

// The pictures under ":/Images/" with the sizes the windows and pages are laid out for.
const Named kResourcePictures[] = {
    {"RaidGUI.bmp", 796, 575}, {"RaidGUI_mask.bmp", 796, 575}, {"subpage_bg.bmp", 609, 391},
    {"TabButton_mask.bmp", 100, 62},
    {"messageGUI.bmp", 335, 264}, {"messageGUI_mask.bmp", 335, 264},
    {"button_normal.bmp", 59, 20}, {"button_click.bmp", 59, 20}, {"button_rollover.bmp", 59, 20},
    {"msgTitle_info.bmp", 114, 32}, {"msgTitle_warning.bmp", 114, 32}, {"msgTitle_error.bmp", 114, 32},
    {"message_info.bmp", 229, 45}, {"message_warning.bmp", 229, 45}, {"message_error.bmp", 229, 45},
    {"aboutGUI.bmp", 381, 344}, {"aboutGUI_mask.bmp", 381, 343},
    {"ok_normal.bmp", 35, 31}, {"ok_click.bmp", 35, 31}, {"ok_rollover.bmp", 35, 31}, {"aboutTitle.bmp", 111, 112},
    {"AdvInfoGUI.bmp", 541, 392}, {"AdvInfoGUI_mask.bmp", 541, 392},
    {"AdvInfoButton_normal.bmp", 59, 20}, {"AdvInfoButton_click.bmp", 59, 20}, {"AdvInfoButton_rollover.bmp", 59, 20},
    {"splitter.bmp", 9, 334},
    {"selectEvents_normal.png", 32, 32}, {"clearEvents_normal.png", 32, 32},
    {"NormalDisk.png", 0, 0}, {"AbnormalDisk.png", 0, 0}, {"Controller.png", 0, 0}, {"NormalRaid.png", 0, 0},
    {"AbnormalRaid.png", 0, 0}, {"AdvancedInfo.png", 0, 0}, {"Info.png", 0, 0}, {"Warning.png", 0, 0},
    {"Error.png", 0, 0}, {"Delete.png", 0, 0}, {"Exit.png", 0, 0}, {"tray_about.png", 0, 0},
    {"tray_show.png", 0, 0}, {"tray_close.png", 0, 0},
};

// Button trios: the three states of one button share one size.
const Named kTrios[] = {
    {"about", 0, 0}, {"mini", 0, 0}, {"close", 0, 0}, {"mute", 0, 0},
    {"RaidST", 100, 62}, {"AdvRaidST", 100, 62}, {"Event", 100, 62}, {"Mail", 100, 62}, {"Config", 100, 62},
    {"AdvConfig", 100, 62}, {"ButtonBackup", 100, 62}, {"Firmware", 100, 62}, {"SysInfo", 100, 62},
    {"Misc", 100, 62}, {"Basic", 0, 0}, {"Advanced", 0, 0},
};

const char* const kMasks[] = {"RaidGUI_mask.bmp", "TabButton_mask.bmp", "messageGUI_mask.bmp", "aboutGUI_mask.bmp",
                              "AdvInfoGUI_mask.bmp"};

QString Res(const QString& name) { return QStringLiteral(":/Images/") + name; }

TEST(SkinPictures, EveryNamedPictureExistsAtItsSize)
{
    EnsureSkin();
    for (const Named& n : kResourcePictures) {
        const QImage img(Res(QLatin1String(n.name)));
        ASSERT_FALSE(img.isNull()) << n.name;
        if (n.width > 0) {
            EXPECT_EQ(img.size(), QSize(n.width, n.height)) << n.name;
        }
        // Icons: small squares with transparency.
        if (n.width == 0) {
            EXPECT_EQ(img.width(), img.height()) << n.name;
            EXPECT_LE(img.width(), 32) << n.name;
            EXPECT_TRUE(img.hasAlphaChannel()) << n.name;
        }
    }
}

TEST(SkinPictures, TrioStatesShareSizeAndLookDifferent)
{
    EnsureSkin();
    for (const Named& t : kTrios) {
        const QString base = QLatin1String(t.name);
        const QImage normal(Res(base + QStringLiteral("_normal.bmp")));
        const QImage click(Res(base + QStringLiteral("_click.bmp")));
        const QImage rollover(Res(base + QStringLiteral("_rollover.bmp")));
        ASSERT_FALSE(normal.isNull() || click.isNull() || rollover.isNull()) << t.name;
        EXPECT_EQ(click.size(), normal.size()) << t.name;
        EXPECT_EQ(rollover.size(), normal.size()) << t.name;
        if (t.width > 0) {
            EXPECT_EQ(normal.size(), QSize(t.width, t.height)) << t.name;
        }
        EXPECT_NE(normal, click) << t.name;
        EXPECT_NE(normal, rollover) << t.name;
        EXPECT_NE(click, rollover) << t.name;
    }
}

TEST(SkinPictures, LayoutOfTheMainWindowFitsItsPictures)
{
    EnsureSkin();
    const QSize mini = QImage(Res("mini_normal.bmp")).size();
    const QSize close = QImage(Res("close_normal.bmp")).size();
    const QSize about = QImage(Res("about_normal.bmp")).size();
    const QSize mute = QImage(Res("mute_normal.bmp")).size();
    const QSize basic = QImage(Res("Basic_normal.bmp")).size();
    const QSize advanced = QImage(Res("Advanced_normal.bmp")).size();
    const QImage mask(Res("RaidGUI_mask.bmp"));
    auto inside = [&](QRect r) {
        for (QPoint p : {r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight()})
            if (!mask.rect().contains(p) || qGray(mask.pixel(p)) != 0)
                return false;
        return true;
    };
    const int W = 796;
    EXPECT_TRUE(inside(QRect(QPoint(197, 11), mini)));
    EXPECT_TRUE(inside(QRect(QPoint(W - 179, 11), close)));
    EXPECT_TRUE(inside(QRect(QPoint(W - 70, 64), about)));
    EXPECT_TRUE(inside(QRect(QPoint(W - mute.width() - 75, 64), mute)));
    EXPECT_LE(W - mute.width() - 75 + mute.width(), W - 70) << "buzzer and about buttons do not overlap";
    EXPECT_TRUE(inside(QRect(QPoint(0, 115), basic)));
    EXPECT_TRUE(inside(QRect(QPoint(0, 290), advanced)));
    EXPECT_LE(115 + basic.height(), 290) << "mode buttons do not overlap";
    EXPECT_LE(basic.width(), 46) << "mode buttons stay left of the tabs";
    // The tab column ends where the page stack begins.
    EXPECT_LE(46 + 100, 147);
}

TEST(SkinPictures, MasksArePureBlackAndWhite)
{
    EnsureSkin();
    for (const char* name : kMasks) {
        const QImage img = QImage(Res(QLatin1String(name))).convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(img.isNull()) << name;
        int black = 0, white = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QRgb c = img.pixel(x, y) & 0xFFFFFF;
                if (c == 0)
                    ++black;
                else if (c == 0xFFFFFF)
                    ++white;
                else
                    FAIL() << name << " has a grey pixel at " << x << "," << y;
            }
        EXPECT_GT(black, img.width() * img.height() / 2) << name;
        EXPECT_GT(white, 0) << name << ": corners are cut away";
        EXPECT_NE(qGray(img.pixel(0, 0)), 0) << name << ": the top-left corner is outside";
        EXPECT_EQ(qGray(img.pixel(img.width() / 2, img.height() / 2)), 0) << name;
    }
}

TEST(SkinPictures, BrandingPicturesOfTheProgramFolder)
{
    const QDir dir(QStringLiteral(QUILLON_BRANDING_DIR));
    const Named stills[] = {{"Raidlogo.png", 64, 64}, {"aboutTitle.bmp", 111, 112}, {"RaidAPTitle.bmp", 0, 0},
                            {"Company.bmp", 0, 0}};
    for (const Named& n : stills) {
        const QImage img(dir.filePath(QLatin1String(n.name)));
        ASSERT_FALSE(img.isNull()) << n.name;
        if (n.width > 0) {
            EXPECT_EQ(img.size(), QSize(n.width, n.height)) << n.name;
        }
    }
    // Placed at (266, 32) and (W - 32, 79): both must stay inside the 796-pixel window.
    EXPECT_LE(266 + QImage(dir.filePath("RaidAPTitle.bmp")).width(), 796 - 179);
    EXPECT_LE(QImage(dir.filePath("Company.bmp")).width(), 32);

    const Named movies[] = {{"center.gif", 164, 48}, {"speed_left.gif", 208, 43}, {"speed_right.gif", 208, 43}};
    for (const Named& n : movies) {
        QMovie movie(dir.filePath(QLatin1String(n.name)));
        ASSERT_TRUE(movie.isValid()) << n.name;
        EXPECT_GT(movie.frameCount(), 4) << n.name;
        QImageReader reader(dir.filePath(QLatin1String(n.name)));
        EXPECT_EQ(reader.format(), QByteArray("gif"));
        EXPECT_EQ(reader.size(), QSize(n.width, n.height)) << n.name;
        EXPECT_EQ(reader.loopCount(), -1) << n.name << " loops forever";
        const QImage first = reader.read();
        ASSERT_TRUE(reader.jumpToNextImage() || reader.canRead());
        const QImage second = reader.read();
        EXPECT_NE(first, second) << n.name << " moves";
    }
}

TEST(SkinPictures, SharedPictureIsDecodedOnce)
{
    EnsureSkin();
    const QPixmap a = skin::SharedPicture(QStringLiteral(":/Images/Info.png"));
    const int count = skin::SharedPictureCount();
    const QPixmap b = skin::SharedPicture(QStringLiteral(":/Images/Info.png"));
    EXPECT_EQ(a.cacheKey(), b.cacheKey());
    EXPECT_EQ(skin::SharedPictureCount(), count);
    EXPECT_TRUE(skin::SharedPicture(QStringLiteral(":/Images/NoSuchPicture.bmp")).isNull());
}

// The shared outline of every mask is exactly the region the bitmap converted from the decoded
// picture gives, whichever way the picture is reached; it is worked out once per picture.
TEST(SkinPictures, SharedMaskIsTheBitmapRegionOfThePicture)
{
    EnsureSkin();
    for (const char* name : kMasks) {
        const QString path = Res(QLatin1String(name));
        const QRegion expected(QBitmap::fromPixmap(QPixmap(path)));
        ASSERT_FALSE(expected.isEmpty()) << name;
        EXPECT_EQ(skin::SharedMask(path), expected) << name;
        const QPixmap shared = skin::SharedPicture(path);
        EXPECT_EQ(skin::MaskRegion(&shared), expected) << name << " through the shared picture";
        QPixmap deferred;
        skin::DeferPicture(&deferred, path);
        EXPECT_EQ(skin::MaskRegion(&deferred), expected) << name << " through a deferred picture";
        EXPECT_TRUE(deferred.isNull()) << name << ": the deferred picture is not decoded for its outline";
        skin::ForgetPicture(&deferred);
    }
    const int masks = skin::SharedMaskCount();
    for (const char* name : kMasks)
        (void)skin::SharedMask(Res(QLatin1String(name)));
    EXPECT_EQ(skin::SharedMaskCount(), masks);

    // A picture that is none of the shared ones is converted as it is.
    QPixmap own(8, 4);
    own.fill(Qt::white);
    {
        QPainter painter(&own);
        painter.fillRect(QRect(2, 1, 3, 2), Qt::black);
    }
    EXPECT_EQ(skin::MaskRegion(&own), QRegion(QRect(2, 1, 3, 2)));
    EXPECT_TRUE(skin::MaskRegion(nullptr).isEmpty());
    QPixmap none;
    EXPECT_TRUE(skin::MaskRegion(&none).isEmpty());
    EXPECT_TRUE(skin::SharedMask(QStringLiteral(":/Images/NoSuchMask.bmp")).isEmpty());
}

// An icon handed out stays the shared one whatever is asked later (the table behind it grows).
TEST(SkinPictures, SharedIconIsAValueThatOutlivesLaterRequests)
{
    EnsureSkin();
    const QIcon kept = skin::SharedIcon(Res("Info.png"));
    ASSERT_FALSE(kept.isNull());
    const qint64 key = kept.cacheKey();
    for (int i = 0; i < 200; ++i)
        (void)skin::SharedIcon(Res(QStringLiteral("NoSuchIcon%1.png").arg(i)));
    EXPECT_EQ(kept.cacheKey(), key);
    EXPECT_EQ(skin::SharedIcon(Res("Info.png")).cacheKey(), key) << "one icon for all";
    EXPECT_FALSE(kept.pixmap(16, 16).isNull());
}

// Every picture decodes to exactly the image QImageReader makes of it, the 24-bit pictures read
// directly included; a damaged or foreign BMP goes the reader's way (and fails as it fails).
TEST(SkinPictures, DecodedPicturesAreTheReadersImages)
{
    EnsureSkin();
    int direct = 0;
    const QStringList names = QDir(QStringLiteral(":/Images")).entryList(QDir::Files);
    ASSERT_GT(names.size(), 40);
    for (const QString& name : names) {
        const QImage expected(Res(name));
        const QImage decoded = skin::DecodePicture(Res(name));
        ASSERT_FALSE(decoded.isNull()) << name.toStdString();
        EXPECT_EQ(decoded.format(), expected.format()) << name.toStdString();
        EXPECT_EQ(decoded, expected) << name.toStdString();
        EXPECT_EQ(decoded.dotsPerMeterX(), expected.dotsPerMeterX()) << name.toStdString();
        EXPECT_EQ(decoded.dotsPerMeterY(), expected.dotsPerMeterY()) << name.toStdString();
        if (expected.format() == QImage::Format_RGB32)
            ++direct;
    }
    EXPECT_GT(direct, 20) << "the coloured skin pictures are 24-bit BMPs";

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile source(Res(QStringLiteral("about_normal.bmp")));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray good = source.readAll();
    struct Damage {
        const char* name;
        qsizetype at;
        char value;
        qsizetype cut;  // bytes kept, -1 all
    };
    const Damage damages[] = {
        {"cut", 0, 'B', 200},        {"offset", 10, '\x7f', -1}, {"width", 21, '\x7f', -1},
        {"height", 25, '\x80', -1}, {"bits", 28, 32, -1},        {"compression", 30, 1, -1},
        {"header", 14, 12, -1},
    };
    for (const Damage& d : damages) {
        QByteArray bad = d.cut < 0 ? good : good.left(d.cut);
        bad[d.at] = d.value;
        const QString path = dir.filePath(QLatin1String(d.name) + QStringLiteral(".bmp"));
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bad);
        out.close();
        // A partly read picture leaves rows unset, so two reads agree in kind, not in pixels.
        const QImage decoded = skin::DecodePicture(path);
        const QImage reader(path);
        EXPECT_EQ(decoded.isNull(), reader.isNull()) << d.name;
        EXPECT_EQ(decoded.size(), reader.size()) << d.name;
        EXPECT_EQ(decoded.format(), reader.format()) << d.name;
    }
    EXPECT_TRUE(skin::DecodePicture(dir.filePath(QStringLiteral("missing.bmp"))).isNull());
}

// The reader looks at the header before it reads more: a link to an endless file ends at once, a
// picture above Qt's allocation limit is refused as Qt's reader refuses it (read directly or not,
// compiled in or from a file), and the dots per metre are kept as Qt keeps them, negative too.
TEST(SkinPictures, PictureReaderChecksTheHeaderFirst)
{
    EnsureSkin();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString endless = dir.filePath(QStringLiteral("endless.bmp"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), endless));
    EXPECT_TRUE(skin::DecodePicture(endless).isNull());
    EXPECT_TRUE(QImage(endless).isNull());

    // A face of the skin, scaled up to a picture of a little over 4 MiB as RGB32.
    const QString large = dir.filePath(QStringLiteral("large.bmp"));
    ASSERT_TRUE(QImage(Res("RaidGUI.bmp")).scaled(1200, 900).save(large, "BMP"));
    const QString resource = Res("RaidGUI.bmp");  // 1.75 MiB
    const int savedLimit = QImageReader::allocationLimit();
    struct Row {
        int limitMb;
        bool largeRefused;
        bool resourceRefused;
    };
    for (const Row& row : {Row{0, false, false}, Row{savedLimit, false, false}, Row{8, false, false},
                           Row{3, true, false}, Row{1, true, true}}) {
        SCOPED_TRACE(row.limitMb);
        QImageReader::setAllocationLimit(row.limitMb);
        for (const QString& path : {large, resource}) {
            const QImage decoded = skin::DecodePicture(path);
            const QImage reader(path);
            EXPECT_EQ(decoded.isNull(), reader.isNull()) << path.toStdString();
            EXPECT_EQ(decoded, reader) << path.toStdString();
        }
        EXPECT_EQ(skin::DecodePicture(large).isNull(), row.largeRefused);
        EXPECT_EQ(skin::DecodePicture(resource).isNull(), row.resourceRefused);
    }
    QImageReader::setAllocationLimit(savedLimit);

    QFile source(Res(QStringLiteral("about_normal.bmp")));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray good = source.readAll();
    for (const int32_t dots : {-3780, -1, 0, 1, 2835}) {
        SCOPED_TRACE(dots);
        QByteArray bytes = good;
        for (int at : {38, 42})
            for (int b = 0; b < 4; ++b)
                bytes[at + b] = static_cast<char>((static_cast<uint32_t>(dots) >> (8 * b)) & 0xFF);
        const QString path = dir.filePath(QStringLiteral("dots.bmp"));
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
        out.close();
        const QImage decoded = skin::DecodePicture(path);
        const QImage reader(path);
        ASSERT_FALSE(decoded.isNull());
        EXPECT_EQ(decoded.dotsPerMeterX(), reader.dotsPerMeterX());
        EXPECT_EQ(decoded.dotsPerMeterY(), reader.dotsPerMeterY());
        if (dots != 0) {
            EXPECT_EQ(decoded.dotsPerMeterX(), dots);
        }
    }
}

// The supplied branding file `name` as it is stored (empty when it cannot be read).
QByteArray BrandingBytes(const char* name)
{
    QFile file(QDir(QStringLiteral(QUILLON_BRANDING_DIR)).filePath(QLatin1String(name)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every file the skin reads from the program folder goes through one reader: a regular file of at
// most kFolderFileMaxBytes is read whole (exactly at the bound too), anything else is missing without
// being opened for a read that could block or go on without end (a FIFO no one writes would hang this
// test, a link to /dev/zero would fill its memory).
TEST(SkinPictures, FolderFilesAreReadOnlyFromRegularFilesOfASaneSize)
{
    EnsureSkin();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QDir branding(QStringLiteral(QUILLON_BRANDING_DIR));
    const QByteArray title = BrandingBytes("RaidAPTitle.bmp");
    ASSERT_FALSE(title.isEmpty());
    const auto padded = [&title](qint64 size) { return title + QByteArray(static_cast<qsizetype>(size) - title.size(), '\0'); };
    const QString fifo = dir.filePath(QStringLiteral("fifo.bmp"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), dir.filePath(QStringLiteral("zero.bmp"))));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("nothing.bmp")), dir.filePath(QStringLiteral("dangling.bmp"))));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.bmp")));
    ASSERT_TRUE(QFile::link(branding.filePath(QStringLiteral("RaidAPTitle.bmp")), dir.filePath(QStringLiteral("link.bmp"))));

    using platform::ChosenFileKind;
    using platform::WholeReadStatus;
    struct Row {
        const char* name;
        QByteArray bytes;  // written to <name>.bmp; null: the file is made above
        WholeReadStatus status;
        ChosenFileKind kind;
    };
    const Row rows[] = {
        {"supplied", title, WholeReadStatus::Read, ChosenFileKind::Regular},
        {"at the bound", padded(skin::kFolderFileMaxBytes), WholeReadStatus::Read, ChosenFileKind::Regular},
        {"above the bound", padded(skin::kFolderFileMaxBytes + 1), WholeReadStatus::TooLarge, ChosenFileKind::Regular},
        {"link", {}, WholeReadStatus::Read, ChosenFileKind::Regular},
        {"fifo", {}, WholeReadStatus::NotRegular, ChosenFileKind::Fifo},
        {"zero", {}, WholeReadStatus::NotRegular, ChosenFileKind::Device},
        {"folder", {}, WholeReadStatus::NotRegular, ChosenFileKind::Folder},
        {"dangling", {}, WholeReadStatus::NotRegular, ChosenFileKind::Missing},
        {"missing", {}, WholeReadStatus::NotRegular, ChosenFileKind::Missing},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QString path = dir.filePath(QLatin1String(row.name) + QStringLiteral(".bmp"));
        if (!row.bytes.isNull()) {
            ASSERT_TRUE(movie_files::Write(path, row.bytes));
        }
        QByteArray bytes;
        const platform::WholeRead read = platform::ReadWholeRegularFile(path, skin::kFolderFileMaxBytes, &bytes);
        EXPECT_EQ(static_cast<int>(read.status), static_cast<int>(row.status));
        EXPECT_EQ(static_cast<int>(read.kind), static_cast<int>(row.kind));
        const bool read_ = row.status == WholeReadStatus::Read;
        EXPECT_EQ(bytes.size(), read_ ? (row.bytes.isNull() ? title.size() : row.bytes.size()) : 0);
        // The picture is the one Qt's reader makes of a regular file, and none otherwise.
        const QPixmap picture = skin::FolderPicture(path, QSize(796, 575));
        EXPECT_EQ(picture.isNull(), !read_);
        if (read_) {
            EXPECT_EQ(picture.toImage(), QImage(branding.filePath(QStringLiteral("RaidAPTitle.bmp"))));
        }
        EXPECT_EQ(skin::PlanMovie(path).play, skin::MoviePlay::NotPlayed);
    }
    EXPECT_EQ(skin::FolderPicture(branding.filePath(QStringLiteral("Raidlogo.png")), QSize(64, 64)).size(),
              QSize(64, 64));
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(fifo).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// A branding picture's size is read from its header before it is decoded: one more than
// kFolderPictureSlack times as wide or as tall as its place is missing, however small its file.
TEST(SkinPictures, FolderPictureFarLargerThanItsPlaceIsMissing)
{
    EnsureSkin();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto write = [&dir](const char* name, QSize size, QImage::Format format) {
        QImage image(size, format);
        image.fill(Qt::white);
        const QString path = dir.filePath(QLatin1String(name));
        EXPECT_TRUE(image.save(path)) << name;
        return path;
    };
    const QSize icon(skin::kWindowIconPlace, skin::kWindowIconPlace);
    const int most = skin::kWindowIconPlace * skin::kFolderPictureSlack;
    struct Row {
        const char* name;
        QSize size;
        QImage::Format format;
        QSize place;
        bool shown;
    };
    const Row rows[] = {
        {"logo.png", QSize(64, 64), QImage::Format_ARGB32, icon, true},
        {"at the bound.png", QSize(most, most), QImage::Format_Mono, icon, true},
        {"one wider.png", QSize(most + 1, 16), QImage::Format_Mono, icon, false},
        {"one taller.png", QSize(16, most + 1), QImage::Format_Mono, icon, false},
        {"huge canvas.png", QSize(5600, 5600), QImage::Format_Mono, icon, false},
        {"title.bmp", QSize(200, 40), QImage::Format_RGB32, QSize(50, 10), true},
        {"wide title.bmp", QSize(201, 40), QImage::Format_RGB32, QSize(50, 10), false},
        {"one-bit title.bmp", QSize(201, 40), QImage::Format_Mono, QSize(50, 10), false},
        {"no place.bmp", QSize(1, 1), QImage::Format_RGB32, QSize(), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QString path = write(row.name, row.size, row.format);
        const QPixmap picture = skin::FolderPicture(path, row.place);
        EXPECT_EQ(picture.isNull(), !row.shown);
        if (row.shown) {
            EXPECT_EQ(picture.size(), row.size);
        }
    }
    // The huge canvas is a small file: the bound is on the picture, not on the file.
    EXPECT_LT(QFileInfo(dir.filePath(QStringLiteral("huge canvas.png"))).size(), 200 * 1024);
}

// An animation is played with all its frames kept when they fit the budget (each frame counted with
// what keeping it costs beyond its pixels), one frame at a time when they do not and a frame is
// small, and not at all otherwise, when a frame is beyond bounds or the file gives no frame; all of
// it from the file's blocks, before a frame is decoded, with the frame count Qt's reader finds.
TEST(SkinPictures, MoviesArePlayedWithinTheirBudget)
{
    EnsureSkin();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QDir branding(QStringLiteral(QUILLON_BRANDING_DIR));
    const QByteArray center = BrandingBytes("center.gif");
    ASSERT_FALSE(center.isEmpty());
    // The most frames of the centre animation's size, and of one pixel, that fit the budget.
    const QSize strip(164, 48);
    const int fit = static_cast<int>(skin::kMovieCacheBudgetBytes /
                                     (strip.width() * strip.height() * 4 + skin::kMovieFrameOverheadBytes));
    ASSERT_GT(fit, 30);
    const int dotsFit = static_cast<int>(skin::kMovieCacheBudgetBytes / (4 + skin::kMovieFrameOverheadBytes));
    ASSERT_LT(dotsFit, 10000) << "what a kept frame costs beyond its pixels is counted";
    QByteArray notGif = center;
    notGif[0] = 'X';
    const QByteArray oversized = center + QByteArray(static_cast<qsizetype>(skin::kFolderFileMaxBytes), '\0');

    using skin::MoviePlay;
    struct Row {
        const char* name;
        QByteArray bytes;  // empty: the file named by `path`
        QString path;
        MoviePlay play;
        QSize frameSize;
        int frames;  // -1: any
        int qtLimitMb = -1;
    };
    const Row rows[] = {
        {"centre", {}, branding.filePath("center.gif"), MoviePlay::Cached, strip, -1},
        {"speed left", {}, branding.filePath("speed_left.gif"), MoviePlay::Cached, QSize(208, 43), -1},
        {"speed right", {}, branding.filePath("speed_right.gif"), MoviePlay::Cached, QSize(208, 43), -1},
        {"frames that just fit", movie_files::FramesOfSize(strip, fit), {}, MoviePlay::Cached, strip, fit},
        {"one frame more", movie_files::FramesOfSize(strip, fit + 1), {}, MoviePlay::Uncached, strip, fit + 1},
        {"one-pixel frames that just fit", movie_files::OnePixelFrames(QSize(1, 1), dotsFit), {}, MoviePlay::Cached,
         QSize(1, 1), dotsFit},
        {"one one-pixel frame more", movie_files::OnePixelFrames(QSize(1, 1), dotsFit + 1), {}, MoviePlay::Uncached,
         QSize(1, 1), dotsFit + 1},
        {"250,000 one-pixel frames", movie_files::OnePixelFrames(QSize(1, 1), 250000), {}, MoviePlay::Uncached,
         QSize(1, 1), 250000},
        // 23 MB: larger than any file the skin reads.
        {"1,000,000 one-pixel frames", movie_files::OnePixelFrames(QSize(1, 1), 1000000), {}, MoviePlay::NotPlayed,
         QSize(), -1},
        {"canvas of the largest frame decoded one by one", movie_files::OnePixelFrames(QSize(256, 256), 5000), {},
         MoviePlay::Uncached, QSize(256, 256), 5000},
        {"a little wider", movie_files::OnePixelFrames(QSize(257, 256), 5000), {}, MoviePlay::NotPlayed,
         QSize(257, 256), 5000},
        {"two one-pixel frames on a 4096 x 4096 canvas", movie_files::OnePixelFrames(QSize(4096, 4096), 2), {},
         MoviePlay::NotPlayed, QSize(4096, 4096), 2},
        {"large canvas, 300 dots", movie_files::DotsOnCanvas(QSize(4000, 4000), 300), {}, MoviePlay::NotPlayed,
         QSize(4000, 4000), 300},
        {"large canvas above Qt's limit", movie_files::DotsOnCanvas(QSize(4000, 4000), 300), {},
         MoviePlay::NotPlayed, QSize(4000, 4000), 300, 32},
        {"canvas above the frame limit", movie_files::DotsOnCanvas(QSize(8192, 8192), 3), {}, MoviePlay::NotPlayed,
         QSize(8192, 8192), 3},
        {"widest canvas", movie_files::DotsOnCanvas(QSize(65535, 65535), 2), {}, MoviePlay::NotPlayed,
         QSize(65535, 65535), 2},
        {"no frame", movie_files::NoFrame(strip), {}, MoviePlay::NotPlayed, QSize(), -1},
        {"header cut", center.left(10), {}, MoviePlay::NotPlayed, QSize(), -1},
        {"not a GIF", notGif, {}, MoviePlay::NotPlayed, QSize(), -1},
        {"empty file", QByteArray(""), {}, MoviePlay::NotPlayed, QSize(), -1},
        {"larger than a folder file may be", oversized, {}, MoviePlay::NotPlayed, QSize(), -1},
        {"missing file", {}, dir.filePath("missing.gif"), MoviePlay::NotPlayed, QSize(), -1},
        {"link to an endless file", {}, dir.filePath("endless.gif"), MoviePlay::NotPlayed, QSize(), -1},
        {"FIFO", {}, dir.filePath("fifo.gif"), MoviePlay::NotPlayed, QSize(), -1},
    };
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), dir.filePath("endless.gif")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("fifo.gif")).constData(), 0600), 0);
    const int savedLimit = QImageReader::allocationLimit();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QString path = row.path;
        if (path.isEmpty()) {
            path = dir.filePath(QStringLiteral("movie.gif"));
            ASSERT_TRUE(movie_files::Write(path, row.bytes));
        }
        if (row.qtLimitMb >= 0)
            QImageReader::setAllocationLimit(row.qtLimitMb);
        const skin::MoviePlan plan = skin::PlanMovie(path);
        QImageReader::setAllocationLimit(savedLimit);
        EXPECT_EQ(static_cast<int>(plan.play), static_cast<int>(row.play));
        if (row.frameSize.isValid()) {
            EXPECT_EQ(plan.frameSize, row.frameSize);
        }
        if (row.frames >= 0) {
            EXPECT_EQ(plan.frames, row.frames);
        }
        if (plan.play == MoviePlay::NotPlayed) {
            EXPECT_TRUE(plan.file.isEmpty());
            continue;
        }
        // What is played is the file as planned, with the frames Qt's reader counts in it.
        EXPECT_EQ(plan.file.size(), QFileInfo(path).size());
        QImageReader reader(path, skin::kMovieFormat);
        EXPECT_EQ(plan.frames, reader.imageCount());
        EXPECT_LE(plan.frameBytes, skin::MovieFrameLimitBytes());
        if (plan.play == MoviePlay::Cached) {
            EXPECT_LE(skin::MovieCacheCost(plan.frames, plan.frameBytes), skin::kMovieCacheBudgetBytes);
        } else {
            EXPECT_GT(skin::MovieCacheCost(plan.frames, plan.frameBytes), skin::kMovieCacheBudgetBytes);
            EXPECT_LE(plan.frameBytes, skin::kMovieUncachedFrameLimitBytes);
        }
    }
    // A cut in the middle of the file: the frames before the cut are what is played.
    const QString cut = dir.filePath(QStringLiteral("cut.gif"));
    ASSERT_TRUE(movie_files::Write(cut, center.left(center.size() / 2)));
    const skin::MoviePlan whole = skin::PlanMovie(branding.filePath("center.gif"));
    const skin::MoviePlan part = skin::PlanMovie(cut);
    EXPECT_EQ(part.frameSize, strip);
    EXPECT_LT(part.frames, whole.frames);
    EXPECT_GT(part.frames, 0);

    // Megabytes after the trailer: planned as the movie without them, and played from the bytes
    // up to the trailer only (Qt's decoder would read the rest at every play).
    const QByteArray trailing(7 << 20, 'x');
    const struct {
        const char* name;
        QByteArray movie;
        MoviePlay play;
    } trailed[] = {{"centre", center, MoviePlay::Cached},
                   {"frames beyond the budget", movie_files::FramesOfSize(strip, fit + 1), MoviePlay::Uncached}};
    for (const auto& row : trailed) {
        SCOPED_TRACE(row.name);
        const QString path = dir.filePath(QStringLiteral("trailed.gif"));
        ASSERT_LE(row.movie.size() + trailing.size(), skin::kFolderFileMaxBytes);
        ASSERT_TRUE(movie_files::Write(path, row.movie + trailing));
        const skin::MoviePlan plan = skin::PlanMovie(path);
        EXPECT_EQ(static_cast<int>(plan.play), static_cast<int>(row.play));
        EXPECT_EQ(plan.frameSize, strip);
        EXPECT_EQ(plan.file.size(), row.movie.size());
        EXPECT_TRUE(plan.file == row.movie);
        // Nor is the room of the rest kept while the movie plays.
        EXPECT_LT(plan.file.capacity(), row.movie.size() + 4096);
    }
}

// What Qt's GIF decoder makes of a file: its frame count, the canvas its first frame is decoded to
// and whether it gives a frame at all.
struct DecoderReading {
    int frames = 0;
    QSize canvas;
};

DecoderReading ReadAsTheDecoder(const QByteArray& bytes)
{
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, skin::kMovieFormat);
    reader.setAutoDetectImageFormat(false);
    DecoderReading reading;
    reading.frames = reader.imageCount();
    reading.canvas = reader.read().size();
    return reading;
}

// A movie is played only when its file is read as Qt's decoder reads it, block by block: files laid
// out otherwise are not played, however cheap a looser reading makes them look, and what is played
// has the frames and canvas the decoder gives. Each row gives the decoder's own reading of the
// same bytes beside the plan.
TEST(SkinPictures, MoviesArePlayedOnlyWhenReadAsTheDecoderReadsThem)
{
    EnsureSkin();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    namespace raw = movie_files::raw;
    const QSize screen(16, 16);
    const QRect dot(0, 0, 1, 1);
    const auto oneFrame = [&screen](const QByteArray& frame) { return raw::Header(screen) + frame + '\x3B'; };
    QByteArray shortAppBlock = raw::Header(screen);
    shortAppBlock.append("\x21\xFF\x0ANETSCAPE2\x03\x01\0\0\0", 17);
    shortAppBlock += raw::Frame(dot, raw::Pixels(1)) + '\x3B';
    const QByteArray longRuns = movie_files::LongRunCodes(QSize(64, 64), 8 << 10);

    using skin::MoviePlay;
    struct Row {
        const char* name;
        QByteArray bytes;
        MoviePlay play;
        int decoderFrames;     // Qt's frame count; -1: the plan's
        QSize decoderCanvas;   // the first frame as Qt decodes it; invalid: the plan's frame size
    };
    const Row rows[] = {
        {"centre animation", BrandingBytes("center.gif"), MoviePlay::Cached, -1, {}},
        {"speed animation", BrandingBytes("speed_left.gif"), MoviePlay::Cached, -1, {}},
        {"frames of the GIF writer", movie_files::FramesOfSize(QSize(164, 48), 5), MoviePlay::Cached, -1, {}},
        {"dots on a canvas", movie_files::DotsOnCanvas(QSize(40, 30), 12), MoviePlay::Cached, -1, {}},
        {"one pixel after clear codes", oneFrame(raw::Frame(dot, raw::PackCodes(2, {4, 4, 0, 5}))), MoviePlay::Cached,
         -1, {}},
        {"data short of the frame's pixels", oneFrame(raw::Frame(QRect(0, 0, 16, 16), raw::Pixels(100))),
         MoviePlay::Cached, -1, {}},
        {"file ends inside the data", oneFrame(raw::Frame(QRect(0, 0, 16, 16), raw::Pixels(256))).left(40),
         MoviePlay::Cached, -1, {}},
        // The decoder widens an empty screen to the frame's far corner.
        {"empty screen, a dot at (1000, 1000)", movie_files::FrameOffAnEmptyScreen(), MoviePlay::NotPlayed, 1,
         QSize(1001, 1001)},
        // The decoder takes the byte after a 0 block size as a sub-block's size: 40 frames more.
        {"graphic control block of size 0", movie_files::ZeroSizedControlBlock(screen, 40), MoviePlay::NotPlayed, 41,
         screen},
        // The decoder reads the block's last byte as a sub-block's size, and what follows apart.
        {"application block of 10 bytes", shortAppBlock, MoviePlay::NotPlayed, 0, QSize(0, 0)},
        // Each code of the frame's 8 KiB stands for up to 4,091 pixels; it has 4,096.
        {"codes of 4,091 pixels each", longRuns, MoviePlay::NotPlayed, 1, QSize(64, 64)},
        {"more pixels than the frame has", oneFrame(raw::Frame(QRect(0, 0, 2, 1), raw::Pixels(3))),
         MoviePlay::NotPlayed, 1, screen},
        {"a dot padded with clear codes", oneFrame(raw::Frame(dot, raw::PackCodes(2, {4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4,
                                                                                      4, 4, 4, 4, 4, 4, 0, 5}))),
         MoviePlay::NotPlayed, 1, screen},
        {"a first code that is no colour", oneFrame(raw::Frame(dot, raw::PackCodes(2, {4, 6, 5}))),
         MoviePlay::NotPlayed, 1, screen},
        {"frame past the screen's edge", oneFrame(raw::Frame(QRect(10, 0, 7, 1), raw::Pixels(7))),
         MoviePlay::NotPlayed, 1, screen},
        {"frame of no pixels", oneFrame(raw::Frame(QRect(0, 0, 0, 1), raw::Pixels(0))), MoviePlay::NotPlayed, 1,
         screen},
        {"code size 9", oneFrame(raw::Frame(dot, raw::PackCodes(9, {512, 0, 513}), 9)), MoviePlay::NotPlayed, 1,
         screen},
        {"junk in place of the trailer", raw::Header(screen) + raw::Frame(dot, raw::Pixels(1)) + '\x01',
         MoviePlay::NotPlayed, 1, screen},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_FALSE(row.bytes.isEmpty());
        const QString path = dir.filePath(QStringLiteral("movie.gif"));
        ASSERT_TRUE(movie_files::Write(path, row.bytes));
        const skin::MoviePlan plan = skin::PlanMovie(path);
        const DecoderReading decoder = ReadAsTheDecoder(row.bytes);
        EXPECT_EQ(static_cast<int>(plan.play), static_cast<int>(row.play));
        EXPECT_EQ(decoder.frames, row.decoderFrames >= 0 ? row.decoderFrames : plan.frames);
        EXPECT_EQ(decoder.canvas, row.decoderCanvas.isValid() ? row.decoderCanvas : plan.frameSize);
        EXPECT_EQ(plan.file.isEmpty(), row.play == MoviePlay::NotPlayed);
    }
    // The long runs' 8 KiB are within 3 bytes a pixel of their 64 x 64 frame: what refuses them is
    // that their codes stand for thousands of times the frame's pixels, not their length.
    EXPECT_LT(longRuns.size(), 3 * 64 * 64 + 3);
}

TEST(SkinPictures, TranslationsAreCompiledIn)
{
    EnsureSkin();
    for (const char* lang : {"en", "ja", "zh_CN", "zh_TW"})
        EXPECT_TRUE(QFile::exists(QStringLiteral(":/translations/VXRaidMgr_%1.qm").arg(QLatin1String(lang)))) << lang;
}

TEST(SkinFonts, NonFreeFamiliesResolveToFreeOnesAndFit)
{
    EnsureSkin();
    InstallFontSubstitutions();  // repeating does no harm
    const QStringList subs = QFont::substitutes(QStringLiteral("Verdana"));
    ASSERT_EQ(subs.size(), 1);
    EXPECT_EQ(subs[0].compare(QStringLiteral("DejaVu Sans"), Qt::CaseInsensitive), 0);
    QFont verdana(QStringLiteral("Verdana"), 9);
    verdana.setWeight(QFont::Bold);
    EXPECT_EQ(QFontInfo(verdana).family(), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(QFontInfo(QFont(QStringLiteral("Arial"), 9)).family(), QStringLiteral("Liberation Sans"));

    // The OK caption (and its translations) fits the 59 x 20 button.
    const QFontMetrics fm(verdana);
    for (const QString& ok : {QStringLiteral("OK"), QStringLiteral("确定"), QStringLiteral("確定")}) {
        EXPECT_LT(fm.horizontalAdvance(ok), 59 - 8) << ok.toStdString();
        EXPECT_LE(fm.height(), 20);
    }
    // An 8-point bold message line: about 25 characters fit the 213-pixel box on a line.
    QFont small(QStringLiteral("Verdana"), 8);
    small.setWeight(QFont::Bold);
    EXPECT_LT(QFontMetrics(small).horizontalAdvance(QStringLiteral("Disk 2 of controller 1")), 213 - 10);
}

}  // namespace
