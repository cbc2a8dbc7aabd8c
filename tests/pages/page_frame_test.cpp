/*
 * Checks the page set-up helper and the seam through which message boxes and file choices go. A
 * PageDialogsRecorder takes over that seam while it lives, hands out queued answers and records
 * each box. The screen's own seam is back once the recorder is destroyed.
 */
#include <gtest/gtest.h>

#include "PageDialogs.h"
#include "PageFrame.h"
#include "page_dialogs_recorder.h"

#include <QLabel>
#include <QPixmap>
#include <QWidget>

TEST(PageFrame, SizesThePageToItsFaceAndPlacesTheEscapedTitle)
{
    QWidget page;
    QPixmap face(620, 455);
    face.fill(Qt::white);
    QLabel* title = SetUpPageFrame(&page, &face, QStringLiteral("Disks <&> Volumes"));
    EXPECT_EQ(page.size(), QSize(620, 455));
    EXPECT_EQ(title->geometry(), QRect(35, 8, 300, 24));
    EXPECT_EQ(title->text(), QStringLiteral("<h3><font face=Verdana color=blue>Disks &lt;&amp;&gt; Volumes</font></h3>"));
    // A null face is allowed; the width then comes from the last argument, here 310.
    EXPECT_EQ(SetUpPageFrame(&page, nullptr, QStringLiteral("x"), 310)->width(), 310);
}

TEST(PageDialogs, RecorderAnswersInOrderAndHoldsOpenBoxesWhenAsked)
{
    PageDialogsRecorder rec;
    ASSERT_EQ(&PageDialogsSeam(), &rec);
    // One answer for two questions: q1 takes the Yes, q2 finds the queue empty and gets No.
    rec.answers = {QMessageBox::Yes};
    EXPECT_EQ(PageDialogsSeam().question(nullptr, QStringLiteral("t"), QStringLiteral("q1")), QMessageBox::Yes);
    EXPECT_EQ(PageDialogsSeam().question(nullptr, QStringLiteral("t"), QStringLiteral("q2")), QMessageBox::No);

    // With this off, open() returns without calling back, so got stays NoButton until
    // answerPending delivers Cancel.
    rec.answerOpenAtOnce = false;
    QMessageBox::StandardButton got = QMessageBox::NoButton;
    PageDialogsSeam().open(nullptr, QMessageBox::Warning, QStringLiteral("t"), QStringLiteral("w"),
                           QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok,
                           [&](QMessageBox::StandardButton b) { got = b; });
    EXPECT_EQ(got, QMessageBox::NoButton);
    rec.answerPending(QMessageBox::Cancel);
    EXPECT_EQ(got, QMessageBox::Cancel);
    // Two questions and one open box; question() is recorded as modal, open() as not.
    ASSERT_EQ(rec.boxes.size(), 3u);
    EXPECT_TRUE(rec.boxes[0].modal);
    EXPECT_FALSE(rec.boxes[2].modal);
    EXPECT_EQ(rec.boxes.back().text, QStringLiteral("w"));

    rec.openFiles = {QStringLiteral("/tmp/a.bin")};
    EXPECT_EQ(PageDialogsSeam().openFileName(nullptr, {}, {}, {}), QStringLiteral("/tmp/a.bin"));
    EXPECT_TRUE(PageDialogsSeam().openFileName(nullptr, {}, {}, {}).isEmpty());
}

TEST(PageDialogs, TheScreenSeamIsBackOnceTheRecorderIsGone)
{
    PageDialogs* screen = &PageDialogsSeam();
    {
        PageDialogsRecorder rec;
        EXPECT_NE(&PageDialogsSeam(), screen);
    }
    EXPECT_EQ(&PageDialogsSeam(), screen);
}
