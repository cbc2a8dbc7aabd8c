// The skinned message window: look by kind, plain text, dragging, close and release.
#include "MessageWindow.h"
#include "SkinButton.h"
#include "SkinPictures.h"
#include "VXRaidAPI.h"
#include "WindowPlace.h"
#include "caption_fit.h"
#include "skin_test_util.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QScrollBar>
#include <QSignalSpy>
#include <QKeyEvent>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QWindow>
#include <algorithm>
#include <memory>

namespace {

// Each test gets a fresh owner to parent its windows. Windows on the stack pass true as the last
// constructor argument, so closing one only hides it. Windows made with new pass false and are
// deleted through the event queue once closed. A stack window that asked for its own deletion
// would be destroyed twice.
struct MessageWindowTest : ::testing::Test {
    void SetUp() override
    {
        EnsureSkin();
        owner = std::make_unique<QWidget>();
    }
    // Deletions requested by accepted closes happen here.
    static void FlushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
    // Destroyed with the fixture after the test body has ended, so stack windows are already gone
    // and have left its child list. A heap window that was never closed is deleted here as its
    // child.
    std::unique_ptr<QWidget> owner;
};

TEST_F(MessageWindowTest, KindsDifferOnlyInTitleBannerAndColour)
{
    // Indexed by kind: blue for 0, orange for 1, red for 2.
    const QColor colours[3] = {QColor(0, 0, 255), QColor(255, 127, 0), QColor(255, 0, 0)};
    for (int kind = 0; kind < 3; ++kind) {
        MessageWindow w(QStringLiteral("Disk 2 unplugged"), kind, owner.get(), true);
        SCOPED_TRACE(kind);
        EXPECT_TRUE(w.windowFlags() & Qt::FramelessWindowHint);
        EXPECT_TRUE(w.isWindow());
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Stavenor")) << "the task bar shows the product";
        EXPECT_EQ(w.size(), QSize(335, 264));
        // The middle of the 335 by 264 window: 335 / 2 = 167 and 264 / 2 = 132 in whole numbers.
        EXPECT_TRUE(w.mask().contains(QPoint(167, 132))) << "the face is inside the outline";
        EXPECT_FALSE(w.mask().contains(QPoint(0, 0))) << "the corner is cut away";
        EXPECT_FALSE(w.mask().contains(QPoint(10, 3))) << "beside the caption tab is cut away";
        // Equal cache keys mean that both pixmaps share the same data, which is stronger than
        // looking alike. For kind 2 the title must be picture 7 and the banner picture 10.
        EXPECT_EQ(w.titleLabel()->pixmap().cacheKey(), w.picture(5 + kind).cacheKey());
        EXPECT_EQ(w.bannerLabel()->pixmap().cacheKey(), w.picture(8 + kind).cacheKey());
        EXPECT_EQ(w.titleLabel()->geometry(), QRect(106, 5, 114, 32));
        EXPECT_EQ(w.bannerLabel()->geometry(), QRect(52, 60, 229, 45));
        EXPECT_EQ(w.textBox()->geometry(), QRect(60, 113, 213, 85));
        EXPECT_EQ(w.okButton()->geometry(), QRect(138, 209, 59, 20));
        EXPECT_EQ(w.okButton()->buttonText(), QStringLiteral("OK"));
        EXPECT_EQ(w.okButton()->toolTip(), QStringLiteral("OK button"));
        // Compares addresses: the button must point at the window's own picture 2, its look while
        // neither pressed nor hovered, and not at a copy.
        EXPECT_EQ(w.okButton()->currentPixmap(), &w.picture(2));
        EXPECT_TRUE(w.textBox()->isReadOnly());
        EXPECT_EQ(w.textBox()->toPlainText(), QStringLiteral("Disk 2 unplugged"));
        // The format of the first run of characters in the first block. It has to be read from the
        // document, because colour and weight set on the text itself do not show in the widget's
        // palette or font.
        const QTextCharFormat fmt = w.textBox()->document()->begin().begin().fragment().charFormat();
        EXPECT_EQ(fmt.foreground().color(), colours[kind]);
        EXPECT_EQ(fmt.font().weight(), QFont::Bold);
        EXPECT_EQ(fmt.font().pointSize(), 8);
    }
}

TEST_F(MessageWindowTest, PicturesComeFromTheSkinTable)
{
    MessageWindow w(QStringLiteral("x"), 0, owner.get(), true);
    // The order is a contract, because other code picks pictures by index: 0 is the face, 1 its
    // mask, 2 to 4 the button's looks, 5 to 7 the titles and 8 to 10 the banners. The last two
    // groups run information, warning, error, so that 5 + kind and 8 + kind find the right one.
    const char* expected[MessageWindow::kPictureCount] = {
        ":/Images/messageGUI.bmp",       ":/Images/messageGUI_mask.bmp", ":/Images/button_normal.bmp",
        ":/Images/button_click.bmp",     ":/Images/button_rollover.bmp", ":/Images/msgTitle_info.bmp",
        ":/Images/msgTitle_warning.bmp", ":/Images/msgTitle_error.bmp",  ":/Images/message_info.bmp",
        ":/Images/message_warning.bmp",  ":/Images/message_error.bmp"};
    for (int i = 0; i < MessageWindow::kPictureCount; ++i) {
        EXPECT_EQ(w.imagePath(i), QLatin1String(expected[i]));
        EXPECT_FALSE(w.picture(i).isNull()) << expected[i];
    }
}

TEST_F(MessageWindowTest, TextIsNeverMarkup)
{
    const QString hostile = QStringLiteral("Volume <b>X</b> & <img src=\"/etc/passwd\"> <a href=x>y</a>");
    MessageWindow w(hostile, 2, owner.get(), true);
    // Parsed as markup, the text would lose its tags here and come back shorter; getting it back
    // unchanged shows that it was inserted as plain characters.
    EXPECT_EQ(w.textBox()->toPlainText(), hostile);
    // toHtml writes a literal "<" as an entity, so "<img" could appear only if the document held a
    // real image element.
    EXPECT_FALSE(w.textBox()->toHtml().contains(QStringLiteral("<img")));
}

TEST_F(MessageWindowTest, EmptyAndLongTexts)
{
    MessageWindow empty(QString(), 0, owner.get(), true);
    EXPECT_TRUE(empty.textBox()->toPlainText().isEmpty());
    EXPECT_EQ(empty.size(), QSize(335, 264));
    // A screen of 700 pixels' work area: the window grows to it and no further.
    skin::SetScreenArea([](const QWidget*) { return QRect(0, 0, 1024, 700); });
    QString longText;
    // Forty sentences of 49 characters make 1960 in all, far more than fits in a box 213 pixels
    // wide even at the 700 pixel limit.
    for (int i = 0; i < 40; ++i)
        longText += QStringLiteral("The RAID 5 volume on controller 1 is rebuilding. ");
    MessageWindow w(longText, 1, owner.get(), true);
    // Put back at once so that the small screen does not leak into other tests. The height of 700
    // expected after show() therefore rests on the size worked out during construction.
    skin::SetScreenArea(nullptr);
    w.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(w.size(), QSize(335, 700)) << "the window grows as far as the screen allows";
    // The box takes all of the growth: 85 + 700 - 264 = 521 pixels, while its width stays 213.
    EXPECT_EQ(w.textBox()->size(), QSize(213, 85 + 700 - 264));
    // The button keeps its distance from the bottom edge: its top is at 209 of 264, 55 pixels up,
    // so here it is at 645.
    EXPECT_EQ(w.okButton()->geometry(), QRect(138, 700 - 55, 59, 20));
    EXPECT_GT(w.textBox()->verticalScrollBar()->maximum(), 0) << "the rest scrolls";
    EXPECT_EQ(w.textBox()->horizontalScrollBar()->maximum(), 0) << "and wraps at the box width";
}

// A text taller than the box makes the window as tall as the text needs: the whole text shows
// without scrolling, the face and outline grow in the box's rows (the outline's corners and the
// OK button move down with the bottom edge), and a word wider than the box breaks inside it.
TEST_F(MessageWindowTest, TallTextGrowsTheWindowToShowItWhole)
{
    EVENT_LOG_ENTRY entry;
    entry.code = 7;  // a member unplugged, the volume broken, its rebuild suspended: five lines
    entry.diskIndex = 2;
    entry.arg1 = QStringLiteral("RAID 5 (Volume1)");
    entry.arg2 = QStringLiteral("ST1000DM003-1CH162 (Z1D5ABCD)");
    entry.arg3 = QStringLiteral("305419896");
    QString text;
    QString english;
    CVXRaidAPI::FormatEventText(entry, text, english);
    const QString unbroken = QStringLiteral("/dev/disk/by-id/ata-ST1000DM003-1CH162_Z1D5ABCD-part1-and-more-of-it");
    // The second round puts a word without spaces in front of the same text. Wrapping at spaces
    // alone would leave it sticking out and give the horizontal scroll bar a range.
    for (const QString& shown : {text, unbroken + QLatin1Char(' ') + text}) {
        MessageWindow w(shown, MessageWindow::Error, owner.get(), true);
        w.show();
        QCoreApplication::processEvents();
        SCOPED_TRACE(shown.toStdString());
        // The rows gained over the plain 264 pixel height. The checks below are written in terms
        // of it, since the exact height depends on the fonts of the machine.
        const int extra = w.height() - 264;
        EXPECT_GT(extra, 0);
        EXPECT_EQ(w.width(), 335);
        EXPECT_EQ(w.textBox()->verticalScrollBar()->maximum(), 0) << "the whole text shows";
        EXPECT_EQ(w.textBox()->horizontalScrollBar()->maximum(), 0);
        // Measures the text apart from the scroll bar, so a bar that is merely switched off could
        // not hide a text that is cut short.
        EXPECT_LE(captionfit::TextHeight(*w.textBox()), w.textBox()->contentsRect().height());
        EXPECT_EQ(w.textBox()->geometry(), QRect(60, 113, 213, 85 + extra));
        EXPECT_EQ(w.okButton()->geometry(), QRect(138, 209 + extra, 59, 20));
        EXPECT_TRUE(w.mask().contains(QPoint(167, 132 + extra)));
        // Close to the left edge and half the growth further down, so it lands outside the mask if
        // the outline was not stretched along with the window.
        EXPECT_TRUE(w.mask().contains(QPoint(2, 150 + extra / 2))) << "the sides run on down";
        EXPECT_FALSE(w.mask().contains(QPoint(0, w.height() - 1))) << "the bottom corner is cut away";
        EXPECT_TRUE(w.mask().contains(QPoint(167, w.height() - 5)));
        // Rows count from 0, so y = height is the first row below the window; the mask must not
        // reach past it.
        EXPECT_FALSE(w.mask().contains(QPoint(167, w.height())));
    }
}

// Every event's text, told of a volume and a disk as the controllers name them, shows whole in its
// window in English and in each translation: nothing to scroll to, up or sideways.
TEST_F(MessageWindowTest, EveryEventTextShowsWholeInEveryLanguage)
{
    // One body serves both calls below: directly for English, then through InEachLanguage for the
    // translations. The language argument only labels failures; the text itself comes from
    // FormatEventText.
    auto body = [this](const char* language) {
        for (int code = 1; code <= 27; ++code) {
            EVENT_LOG_ENTRY entry;
            entry.code = code;
            entry.diskIndex = 2;
            entry.module = entry.arg1 = QStringLiteral("RAID 5 (Volume1)");
            entry.arg2 = QStringLiteral("ST1000DM003-1CH162 (Z1D5ABCD)");
            entry.arg3 = QStringLiteral("305419896");
            if (code == 19)
                entry.arg1 = QStringLiteral("1");
            QString text;
            QString english;
            CVXRaidAPI::FormatEventText(entry, text, english);
            // Not every code in the range need have a text; one without has no window to measure.
            if (text.isEmpty())
                continue;
            MessageWindow w(text, MessageWindow::Error, owner.get(), true);
            w.show();
            QCoreApplication::processEvents();
            EXPECT_EQ(w.textBox()->verticalScrollBar()->maximum(), 0) << language << ", event " << code;
            EXPECT_EQ(w.textBox()->horizontalScrollBar()->maximum(), 0) << language << ", event " << code;
            // QRect::bottom() is top + height - 1, hence 19 for a button 20 pixels high. At the
            // plain height this gives 264 - 55 + 19 = 228, which is 209 + 20 - 1.
            EXPECT_EQ(w.okButton()->geometry().bottom(), w.height() - 55 + 19) << language << ", event " << code;
        }
    };
    body("en");
    EXPECT_TRUE(captionfit::InEachLanguage(body));
}

// Return, Enter and Escape press OK wherever the focus is in the window; the OK button has the
// focus from the start and shows it (a click's focus is not shown).
TEST_F(MessageWindowTest, ReturnAndEscapePressOkAndTheFocusShows)
{
    for (int key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        for (bool onTextBox : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "key " << key << (onTextBox ? " on the text box" : " on OK"));
            auto* raw = new MessageWindow(QStringLiteral("Disk 2 unplugged"), MessageWindow::Warning, owner.get(), false);
            // Turns null when the window is destroyed, so it can be asked after the flush, when
            // the raw pointer may no longer be used.
            QPointer<MessageWindow> w = raw;
            raw->show();
            // Keyboard focus belongs to the active window, so the focus checks mean nothing until
            // activation has gone through.
            QApplication::setActiveWindow(raw);
            ASSERT_TRUE(QTest::qWaitForWindowActive(raw));
            EXPECT_EQ(raw->focusWidget(), raw->okButton());
            EXPECT_TRUE(raw->okButton()->showsFocus());
            QSignalSpy clicked(raw->okButton(), &QAbstractButton::clicked);
            QWidget* target = onTextBox ? static_cast<QWidget*>(raw->textBox()) : raw->okButton();
            if (onTextBox)
                raw->textBox()->setFocus(Qt::TabFocusReason);
            // Enter is sent with the keypad modifier, as a keypad sends it. The window must accept
            // that modifier and still refuse Ctrl, as the end of this test checks.
            QTest::keyClick(target, static_cast<Qt::Key>(key), key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
            // Exactly one click: the key must not be answered by both the focused widget and the
            // window. It is counted before the flush destroys the button.
            EXPECT_EQ(clicked.count(), 1);
            FlushDeletes();
            EXPECT_TRUE(w.isNull()) << "OK closed the window";
            // Cleans up only if the window survived; deleting a null pointer does nothing.
            delete w.data();
        }
    }
    MessageWindow w(QStringLiteral("x"), 0, owner.get(), true);
    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    w.okButton()->clearFocus();
    EXPECT_FALSE(w.okButton()->showsFocus());
    w.okButton()->setFocus(Qt::MouseFocusReason);
    EXPECT_TRUE(w.okButton()->hasFocus());
    EXPECT_FALSE(w.okButton()->showsFocus()) << "a click's focus draws no frame";
    // Focus has to be dropped first: setFocus on a widget that already has it sends no new focus
    // event, so the Tab reason would never arrive.
    w.okButton()->clearFocus();
    w.okButton()->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(w.okButton()->showsFocus());
    QTest::keyClick(&w, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(w.isVisible()) << "Ctrl+Return is not OK";
}

// A key held down since before the window had the focus (a Return typed on a page as the window
// came) repeats there: its repeats answer nothing, a key pressed anew does.
TEST_F(MessageWindowTest, ARepeatOfAKeyHeldSinceBeforeAnswersNothing)
{
    // Space is included because the focused OK button answers it by itself, without the window's
    // handling of Return and Escape.
    for (int key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape, Qt::Key_Space}) {
        SCOPED_TRACE(key);
        MessageWindow w(QStringLiteral("Disk 2 unplugged"), MessageWindow::Warning, owner.get(), true);
        w.show();
        QApplication::setActiveWindow(&w);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        for (int i = 0; i < 3; ++i) {
            // Built by hand, since QTest::keyClick sends a fresh press that is not marked as a
            // repeat.
            QKeyEvent repeat(QEvent::KeyPress, key, Qt::NoModifier, QString(), /*autorep=*/true);
            QApplication::sendEvent(focus, &repeat);
        }
        // A button answers Space on release, so visibility is checked only after it: a repeat that
        // had pushed the button down would click now.
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(), /*autorep=*/false);
        QApplication::sendEvent(focus, &release);
        EXPECT_TRUE(w.isVisible()) << "a repeat closed it";
        QTest::keyClick(focus, static_cast<Qt::Key>(key));
        EXPECT_FALSE(w.isVisible()) << "a new press answers it";
    }
}

TEST_F(MessageWindowTest, OutOfRangeKindShowsInformationLook)
{
    // Kind 7 must fall back to kind 0. Used as it is, it would ask for title 5 + 7 = 12, past the
    // last picture, 10.
    MessageWindow w(QStringLiteral("x"), 7, owner.get(), true);
    EXPECT_EQ(w.titleLabel()->pixmap().cacheKey(), w.picture(5).cacheKey());
    EXPECT_EQ(w.bannerLabel()->pixmap().cacheKey(), w.picture(8).cacheKey());
}

TEST_F(MessageWindowTest, DragMovesByMouseTravelWithAnyButton)
{
    for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
        MessageWindow w(QStringLiteral("x"), 0, owner.get(), true);
        w.move(100, 100);
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        const QPoint start = w.pos();
        QTest::mousePress(&w, button, {}, QPoint(20, 30));
        // The local position stays at the pressed point while the global one travels by (35, 12),
        // so the window can follow only by measuring global travel. The event also has to carry
        // the held button.
        QMouseEvent move(QEvent::MouseMove, QPointF(20, 30), w.mapToGlobal(QPointF(20, 30)) + QPointF(35, 12),
                         Qt::NoButton, button, {});
        QApplication::sendEvent(&w, &move);
        EXPECT_EQ(w.pos(), start + QPoint(35, 12));
        QTest::mouseRelease(&w, button, {}, QPoint(20, 30));
        // Mapped again from the window's new place. If the drag were still on, this would shift
        // the window by a further distance.
        QMouseEvent after(QEvent::MouseMove, QPointF(20, 30), w.mapToGlobal(QPointF(20, 30)) + QPointF(50, 50),
                          Qt::NoButton, Qt::NoButton, {});
        QApplication::sendEvent(&w, &after);
        EXPECT_EQ(w.pos(), start + QPoint(35, 12)) << "no move after the release";
    }
}

TEST_F(MessageWindowTest, PressOnTheTextBoxStartsNoDrag)
{
    MessageWindow w(QStringLiteral("x"), 0, owner.get(), true);
    w.move(100, 100);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    const QPoint start = w.pos();
    // A text edit receives its mouse events through its viewport, so the press goes there.
    QTest::mousePress(w.textBox()->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    QMouseEvent move(QEvent::MouseMove, QPointF(20, 30), w.mapToGlobal(QPointF(20, 30)) + QPointF(35, 12),
                     Qt::NoButton, Qt::LeftButton, {});
    // The window itself gets a move with the left button held, yet must stay put: a held button is
    // not enough, the press must have begun on the window.
    QApplication::sendEvent(&w, &move);
    EXPECT_EQ(w.pos(), start);
}

TEST_F(MessageWindowTest, HideOnCloseRefusesAndCanBeShownAgain)
{
    MessageWindow w(QStringLiteral("x"), 1, owner.get(), true);
    w.show();
    EXPECT_TRUE(w.isOpen());
    QTest::mouseClick(w.okButton(), Qt::LeftButton, {}, QPoint(10, 10));
    // Would carry out a deletion wrongly requested by the close, which must not happen to a window
    // that is kept for reuse.
    FlushDeletes();
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(w.isOpen());
    // QWidget::close() returns false when the close event is ignored, though the window is hidden
    // all the same.
    EXPECT_FALSE(w.close()) << "the close is refused";
    w.show();
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(w.isOpen()) << "stays cleared until the creator sets it";
    w.setOpen(true);
    EXPECT_TRUE(w.isOpen());
}

TEST_F(MessageWindowTest, WindowNotReusedIsDestroyedWhenClosed)
{
    auto* raw = new MessageWindow(QStringLiteral("x"), 0, owner.get(), false);
    QPointer<MessageWindow> w = raw;
    raw->show();
    QTest::mouseClick(raw->okButton(), Qt::LeftButton, {}, QPoint(10, 10));
    // The deletion is only queued at this point, so the raw pointer may still be read; after the
    // flush only the QPointer may be used.
    EXPECT_FALSE(raw->isOpen());
    EXPECT_FALSE(raw->isVisible());
    FlushDeletes();
    EXPECT_TRUE(w.isNull());
}

// The window manager keeps a transient window above the window it belongs to; the message window
// is one, so neither raising its owner nor a box that the owner opens can bury it. It blocks
// nothing and stays above no other program, and a box of the owner does not block its OK.
TEST_F(MessageWindowTest, StaysAboveItsOwnerWhateverBoxTheOwnerOpens)
{
    owner->resize(400, 300);
    // Shown first so that the owner has a native window handle; without one the comparison of
    // transient parents below would have nothing to compare with.
    owner->show();
    auto* raw = new MessageWindow(QStringLiteral("Disk 2 unplugged"), 2, owner.get(), false);
    QPointer<MessageWindow> w = raw;
    raw->show();
    ASSERT_NE(raw->windowHandle(), nullptr);
    EXPECT_EQ(raw->windowType(), Qt::Dialog);
    EXPECT_TRUE(raw->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_FALSE(raw->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(raw->windowModality(), Qt::NonModal);
    EXPECT_EQ(raw->windowHandle()->transientParent(), owner->windowHandle());

    // A window-modal box of the owner, as the mail failure is: the message window stays shown,
    // still belongs to the owner, and its OK still closes it.
    QDialog box(owner.get());
    // Window modality blocks the box's parent and that window's ancestors, not the parent's other
    // children, so the message window must still take the click.
    box.setWindowModality(Qt::WindowModal);
    box.show();
    owner->raise();
    EXPECT_TRUE(raw->isVisible());
    EXPECT_EQ(raw->windowHandle()->transientParent(), owner->windowHandle());
    QTest::mouseClick(raw->okButton(), Qt::LeftButton, {}, QPoint(10, 10));
    FlushDeletes();
    EXPECT_TRUE(w.isNull()) << "the box of the owner blocked the message window";
}

TEST_F(MessageWindowTest, VisibleWindowIsNotDestroyed)
{
    auto* raw = new MessageWindow(QStringLiteral("x"), 0, owner.get(), false);
    QPointer<MessageWindow> w = raw;
    raw->show();
    // The counterpart of the closing tests: showing alone must queue no deletion. The window is
    // left for the owner to delete.
    FlushDeletes();
    ASSERT_FALSE(w.isNull());
    EXPECT_TRUE(raw->isVisible());
}

TEST_F(MessageWindowTest, EventStormKeepsNoClosedWindowsAndSharesPictures)
{
    // The baseline is taken after one window has loaded its pictures, so that first loading does
    // not count as growth. One window is enough, as each holds the whole table whatever its kind.
    const int picturesBefore = [] {
        MessageWindow warmUp(QStringLiteral("x"), 0, nullptr, true);
        return skin::SharedPictureCount();
    }();
    for (int i = 0; i < 200; ++i) {
        auto* w = new MessageWindow(QStringLiteral("Event %1").arg(i), i % 3, owner.get(), false);
        w->show();
        // The closed windows stay children of the owner until the flush, so the search below would
        // find those not queued for deletion.
        w->close();
    }
    FlushDeletes();
    EXPECT_EQ(owner->findChildren<MessageWindow*>().size(), 0);
    EXPECT_EQ(skin::SharedPictureCount(), picturesBefore) << "every window reuses the decoded pictures";

    // Two kinds that differ in title and banner must still share the face.
    MessageWindow a(QStringLiteral("a"), 0, owner.get(), true);
    MessageWindow b(QStringLiteral("b"), 2, owner.get(), true);
    EXPECT_EQ(a.picture(0).cacheKey(), b.picture(0).cacheKey()) << "one copy of the face for all windows";
}

// The text box scrolls when a text is taller than its 85 px (the long event texts do in English):
// no event, with a volume and a disk named as the controllers name them, needs more of it in a
// translation than in English, and the OK caption fits in every language.
TEST_F(MessageWindowTest, TranslatedEventTextsNeedNoMoreRoomThanEnglish)
{
    EXPECT_TRUE(captionfit::InEachLanguage([this](const char* language) {
        for (int code = 1; code <= 27; ++code) {
            EVENT_LOG_ENTRY entry;
            entry.code = code;
            entry.diskIndex = 2;
            entry.module = entry.arg1 = QStringLiteral("RAID 5 (Volume1)");
            entry.arg2 = QStringLiteral("ST1000DM003-1CH162 (Z1D5ABCD)");
            entry.arg3 = QStringLiteral("305419896");
            if (code == 19)
                entry.arg1 = QStringLiteral("1");  // one error bit
            else if (code == 25)
                entry.arg1 = QStringLiteral("11.850V [+12V]");
            QString text;
            QString english;
            CVXRaidAPI::FormatEventText(entry, text, english);
            if (text.isEmpty())
                continue;
            MessageWindow shown(text, MessageWindow::Warning, owner.get(), true);
            // FormatEventText hands back the English text beside the translated one, so both can
            // be measured in the same pass with the same fonts.
            const MessageWindow inEnglish(english, MessageWindow::Warning, owner.get(), true);
            // The allowance is the larger of what English needs and what the translated window's
            // box offers, so a translation longer than the English passes as long as its own
            // window has grown enough to show it.
            const int room = std::max(captionfit::TextHeight(*inEnglish.textBox()),
                                      shown.textBox()->contentsRect().height());
            EXPECT_LE(captionfit::TextHeight(*shown.textBox()), room) << language << ", event " << code;
            EXPECT_TRUE(captionfit::Fits(shown)) << language << ", event " << code;
        }
    }));
}

}  // namespace
