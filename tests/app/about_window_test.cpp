// The skinned about box.
#include "AboutWindow.h"
#include "SkinButton.h"
#include "VXRaidAPI.h"
#include "skin_test_util.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

// Checks the skinned about box: its fixed layout and outline, the title picture it takes from the
// application folder, and how it closes and opens again. The fixture points that folder at a
// temporary directory, where PutTitle must write the picture before a window is constructed. The
// windows are locals of the tests, so they are destroyed before the fixture's parent widget and it
// never deletes them itself.
struct AboutWindowTest : ::testing::Test {
    void SetUp() override
    {
        EnsureSkin();
        ASSERT_TRUE(dir.isValid());
        savedAppDir = VXRaidAPI().GetAppDir();
        VXRaidAPI().SetAppDir(dir.path());
        owner = std::make_unique<QWidget>();
    }
    // Runs before the members are destroyed, so the former folder is back in place before the
    // temporary directory is removed.
    void TearDown() override { VXRaidAPI().SetAppDir(savedAppDir); }
    // One solid colour in a lossless format, so that a single pixel is enough to recognise the
    // picture in the label.
    void PutTitle(QSize size, QColor colour)
    {
        QImage img(size, QImage::Format_RGB32);
        img.fill(colour);
        ASSERT_TRUE(img.save(dir.filePath(QStringLiteral("aboutTitle.bmp")), "BMP"));
    }
    QTemporaryDir dir;
    QString savedAppDir;
    std::unique_ptr<QWidget> owner;
};

const QString kAboutText = QStringLiteral("<font color=blue>Stavenor<br>Version 1.0.0<br>Tessaly<br>2026</font>");

TEST_F(AboutWindowTest, Contents)
{
    PutTitle(QSize(111, 112), Qt::darkCyan);
    AboutWindow w(kAboutText, owner.get(), true);
    EXPECT_TRUE(w.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(w.isWindow());
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Stavenor"));
    EXPECT_EQ(w.size(), QSize(381, 344));
    // A height of 343 from row 0 ends at row 342, so the point at y 343 below must be outside.
    EXPECT_EQ(w.mask().boundingRect().height(), 343) << "the face's bottom row lies outside the outline";
    EXPECT_TRUE(w.mask().contains(QPoint(190, 200)));
    EXPECT_FALSE(w.mask().contains(QPoint(0, 0)));
    EXPECT_FALSE(w.mask().contains(QPoint(190, 343)));
    EXPECT_EQ(w.titleLabel()->geometry(), QRect(24, 26, 111, 112));
    EXPECT_EQ(w.titleLabel()->pixmap().toImage().pixel(5, 5), QColor(Qt::darkCyan).rgb());
    EXPECT_EQ(w.textLabel()->geometry(), QRect(115, 125, 180, 110));
    EXPECT_EQ(w.textLabel()->text(), kAboutText);
    EXPECT_TRUE(w.textLabel()->wordWrap());
    EXPECT_EQ(w.textLabel()->font().weight(), QFont::Bold);
    EXPECT_EQ(w.textLabel()->font().pointSize(), 9);
    EXPECT_EQ(w.okButton()->geometry(), QRect(311, 238, 35, 31));
    EXPECT_TRUE(w.okButton()->buttonText().isEmpty());
    EXPECT_EQ(w.okButton()->toolTip(), QStringLiteral("OK button"));
    EXPECT_EQ(w.imagePath(0), QStringLiteral(":/Images/aboutGUI.bmp"));
    EXPECT_EQ(w.imagePath(5), QStringLiteral(":/Images/aboutTitle.bmp"));
}

TEST_F(AboutWindowTest, TitleAreaDoesNotAdaptAndMissingPictureLeavesItEmpty)
{
    PutTitle(QSize(300, 40), Qt::red);
    AboutWindow big(kAboutText, owner.get(), true);
    EXPECT_EQ(big.titleLabel()->geometry(), QRect(24, 26, 111, 112));
    // The first window already holds its picture; without this removal the second would find the
    // red one too.
    QFile::remove(dir.filePath(QStringLiteral("aboutTitle.bmp")));
    AboutWindow none(kAboutText, owner.get(), true);
    EXPECT_TRUE(none.titleLabel()->pixmap().isNull());
    EXPECT_EQ(none.size(), QSize(381, 344));
}

TEST_F(AboutWindowTest, OkHidesAndTheSameWindowComesBack)
{
    AboutWindow w(kAboutText, owner.get(), true);
    w.move(40, 50);
    w.show();
    // The middle of the 35 by 31 button: 35 / 2 = 17 and 31 / 2 = 15.
    QTest::mouseClick(w.okButton(), Qt::LeftButton, {}, QPoint(17, 15));
    // Carries out pending deleteLater calls, so a window that deleted itself on OK could not pass
    // the checks that follow.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(w.isOpen());
    w.setOpen(true);
    w.show();
    EXPECT_TRUE(w.isOpen());
    EXPECT_EQ(w.pos(), QPoint(40, 50));
    // Return and Escape press OK, as in every skinned window.
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        w.setOpen(true);
        w.show();
        QTest::keyClick(&w, key);
        EXPECT_FALSE(w.isVisible()) << key;
        EXPECT_FALSE(w.isOpen()) << key;
    }
}

TEST_F(AboutWindowTest, LongTextStaysInItsBox)
{
    // The 60 letters become 15 groups of three W and a space, which gives word wrap places to
    // break.
    AboutWindow w(QStringLiteral("<font color=blue>") + QString(60, QLatin1Char('W')).replace(QLatin1String("WWWW"), QLatin1String("WWW ")) +
                      QStringLiteral("</font>"),
                  owner.get(), true);
    w.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(w.textLabel()->size(), QSize(180, 110));
}

}  // namespace
