// The skinned controls and the wizard.
#include "setup_fixture.h"

#include "setup/bmp_btn_ctrl.h"
#include "setup/link_label.h"
#include "setup/rgn_bitmap.h"
#include "setup/setup_dlg.h"
#include "setup/setup_resources.h"
#include "setup/sys/language_table.h"

#include <QCloseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextLayout>

namespace {

// Format_RGB32 has no alpha of its own and reads back with 0xFF in the top byte, so the tests
// compare pixels with opaque 0xFF...... values.
QImage Filled(int w, int h, QRgb c)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    return img;
}

TEST(RgnBitmap, RegionsFromAKeyColour)
{
    // The picture is 10 by 6, so a region without any hole equals QRegion(0, 0, 10, 6). The two
    // magenta pixels are the only ones a key of 0xFF00FF can cut out.
    QImage img = Filled(10, 6, 0xFF336699);
    img.setPixel(0, 0, 0xFFFF00FF);  // a corner pixel of the key colour
    img.setPixel(5, 3, 0xFFFF00FF);  // one in the middle
    CRgnBitmap b;
    b.setImage(img);
    // On a bitmap that has built no region yet, kNoKey gives null, so a caller has to test the
    // pointer before using it.
    EXPECT_EQ(b.CreateRgnFromColor(CRgnBitmap::kNoKey), nullptr);  // nothing kept yet

    const QRegion* full = b.CreateRgnFromColor(0x123456);
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(*full, QRegion(0, 0, 10, 6));  // no pixel has that key
    // The same key with another rectangle gives back the very same pointer, and scanCount() stays
    // at 1. The kept region is found by its key alone, so a changed rectangle has no effect while
    // the key stays the same.
    const QRegion* again = b.CreateRgnFromColor(0x123456, QRect(1, 1, 2, 2));
    EXPECT_EQ(again, full);
    EXPECT_EQ(b.scanCount(), 1);

    // The pixels were stored as 0xFFFF00FF and the key is 0xFF00FF, so the top byte takes no part
    // in the comparison. The neighbours (1, 0) and (6, 3) stay in the region, which shows that
    // single pixels are cut and not whole rows.
    const QRegion* keyed = b.CreateRgnFromColor(0xFF00FF);
    EXPECT_FALSE(keyed->contains(QPoint(0, 0)));
    EXPECT_FALSE(keyed->contains(QPoint(5, 3)));
    EXPECT_TRUE(keyed->contains(QPoint(1, 0)));
    EXPECT_TRUE(keyed->contains(QPoint(6, 3)));

    // A second bitmap is needed here: the first one already keeps a region for this key and would
    // return it without looking at the new rectangle.
    CRgnBitmap inner;
    inner.setImage(img);
    // The rectangle covers x 2 to 7 and y 2 to 4. The magenta pixel at (5, 3) lies in it and stays
    // part of the region, while the one at (0, 0) lies outside it and is cut.
    const QRegion* banded = inner.CreateRgnFromColor(0xFF00FF, QRect(2, 2, 6, 3));
    EXPECT_FALSE(banded->contains(QPoint(0, 0)));
    EXPECT_TRUE(banded->contains(QPoint(5, 3)));  // inside the inner rectangle: not searched
    // After a keyed region has been built, kNoKey gives the full rectangle of the picture and not
    // the region kept for the key before. The result is dereferenced at once, so a null here would
    // crash the test.
    EXPECT_EQ(*inner.CreateRgnFromColor(CRgnBitmap::kNoKey), QRegion(0, 0, 10, 6));

    // A bitmap without a picture reports 0 by 0 and not the invalid -1 by -1 of a default QSize,
    // so arithmetic on the size stays usable.
    CRgnBitmap empty;
    EXPECT_EQ(empty.GetSize(), QSize(0, 0));
}

TEST(RgnBitmap, NinePartDrawingKeepsCornersAndRefusesTooSmallTargets)
{
    // Only the top-left 5 by 5 pixels are red, so the border between the unscaled corner and the
    // stretched parts shows up as a change of colour.
    QImage img = Filled(111, 22, 0xFF0000FF);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x)
            img.setPixel(x, y, 0xFFFF0000);  // a red top-left corner of 5 by 5
    CRgnBitmap b;
    b.setImage(img);
    QImage target = Filled(200, 30, 0xFF000000);
    {
        // The inner block ends the painter before the pixels of its target are read.
        QPainter p(&target);
        EXPECT_TRUE(b.Draw9Grid(p, QRect(0, 0, 200, 30), QSize(5, 5)));
        // Two corners of 5 use up the whole target width of 10 and leave no middle part, so the
        // drawing is refused.
        EXPECT_FALSE(b.Draw9Grid(p, QRect(0, 0, 10, 30), QSize(5, 5)));
        // Here the picture is the limit: two corners of 11 take all of its 22 rows, although the
        // target's 30 rows would still leave 8 for the middle.
        EXPECT_FALSE(b.Draw9Grid(p, QRect(0, 0, 200, 30), QSize(5, 11)));
    }
    // The corner is copied without scaling: (4, 4) is its last red pixel, and (5, 4) already
    // belongs to the stretched top edge. Had the picture been scaled as a whole to 200 by 30, the
    // red would reach beyond x = 5.
    EXPECT_EQ(target.pixel(4, 4), 0xFFFF0000u);
    EXPECT_EQ(target.pixel(5, 4), 0xFF0000FFu);
    EXPECT_EQ(target.pixel(199, 29), 0xFF0000FFu);
}

TEST(BmpBtnCtrl, PictureChoiceByKindAndState)
{
    using B = CBmpBtnCtrl;
    // These arrays tell which of the six pictures are loaded. With only the normal one there,
    // every row of the table has to fall back to kNormal, a checked or disabled control included.
    const std::array<bool, B::kPictureCount> all{true, true, true, true, true, true};
    const std::array<bool, B::kPictureCount> normalOnly{true, false, false, false, false, false};
    // The rows fix the precedence. Disabled wins over pressed and hover, and pressed wins over
    // hover on a push button, which ignores the checked flag. On an automatic check box checked
    // wins over both pressed and hover, and an unchecked one that is pressed under the pointer
    // shows kHover, while a plain kCheckBox shows kPressed.
    const struct {
        int kind;
        bool disabled, pressed, hover, checked;
        B::Picture all, normalOnly;
    } cases[] = {
        {B::kPushButton, false, false, false, false, B::kNormal, B::kNormal},
        {B::kPushButton, false, true, true, false, B::kPressed, B::kNormal},
        {B::kPushButton, false, false, true, false, B::kHover, B::kNormal},
        {B::kPushButton, true, true, true, false, B::kDisabled, B::kNormal},
        {B::kPushButton, false, false, false, true, B::kNormal, B::kNormal},
        {B::kAutoCheckBox, false, true, true, true, B::kChecked, B::kNormal},
        {B::kAutoCheckBox, true, false, false, true, B::kCheckedDisabled, B::kNormal},
        {B::kAutoCheckBox, true, false, false, false, B::kDisabled, B::kNormal},
        {B::kAutoCheckBox, false, true, true, false, B::kHover, B::kNormal},
        {B::kCheckBox, false, true, false, false, B::kPressed, B::kNormal},
        {B::kAutoRadioButton, false, false, false, true, B::kChecked, B::kNormal},
    };
    for (const auto& c : cases) {
        // ChoosePicture is called without a control, so the choice depends on its arguments alone.
        // The kind is printed on failure to help find the row.
        EXPECT_EQ(B::ChoosePicture(c.kind, c.disabled, c.pressed, c.hover, c.checked, all), c.all) << c.kind;
        EXPECT_EQ(B::ChoosePicture(c.kind, c.disabled, c.pressed, c.hover, c.checked, normalOnly), c.normalOnly);
    }
}

TEST(BmpBtnCtrl, CheckStatesSizesAndHover)
{
    // The parent is declared before its children so that it is destroyed after them. In the
    // reverse order it would try to delete controls that live on the stack.
    QWidget parent;
    CBmpBtnCtrl box(CBmpBtnCtrl::kAutoCheckBox, &parent);
    // The width has to be set before SizeToBitmap, because that call works from it: the expected
    // width is the 21 pixels of the picture plus the 340 set here, less kCheckMarkWidth, plus 2.
    box.resize(340, 24);
    // An id of 0 leaves a picture out and does not count as a failure, unlike an id for which no
    // picture exists.
    ASSERT_TRUE(box.LoadBitmaps(142, 142, 142, 143, 0, 0));
    EXPECT_EQ(box.GetButtonKind(), CBmpBtnCtrl::kAutoCheckBox);
    box.SizeToBitmap(200, 235);
    EXPECT_EQ(box.geometry(), QRect(200, 235, 21 + 340 - CBmpBtnCtrl::kCheckMarkWidth + 2, 28));
    box.click();
    EXPECT_EQ(box.GetCheck(), 1);
    box.click();
    EXPECT_EQ(box.GetCheck(), 0);
    // A disabled box ignores SetCheck, so code that wants to preset the mark has to do it while
    // the box is enabled.
    box.setEnabled(false);
    box.SetCheck(1);
    EXPECT_EQ(box.GetCheck(), 0);

    CBmpBtnCtrl radio(CBmpBtnCtrl::kAutoRadioButton, &parent);
    CBmpBtnCtrl other(CBmpBtnCtrl::kAutoRadioButton, &parent);
    ASSERT_TRUE(radio.LoadBitmaps(142, 0, 0, 143, 0, 0));
    ASSERT_TRUE(other.LoadBitmaps(142, 0, 0, 143, 0, 0));
    // Both radio buttons have the same parent, yet clicking one leaves the other checked. The
    // control does not clear its neighbours; a group that allows one choice needs its owner to do
    // that. The second click shows that a checked radio button does not toggle off.
    other.SetCheck(1);
    radio.click();
    radio.click();
    EXPECT_EQ(radio.GetCheck(), 1);
    EXPECT_EQ(other.GetCheck(), 1);

    CBmpBtnCtrl push(CBmpBtnCtrl::kPushButton, &parent);
    // The result covers all the pictures asked for: one unknown id makes it false even when the
    // others can be loaded.
    EXPECT_FALSE(push.LoadBitmaps(999, 132, 0, 0, 0, 0));
    EXPECT_FALSE(push.LoadBitmaps(131, 998, 133, 0, 0, 0));  // the rest still load
    EXPECT_FALSE(push.picture(CBmpBtnCtrl::kHover).isNull());
    // A complete load follows the two failed ones, so the size and the drawing below rest on known
    // pictures.
    ASSERT_TRUE(push.LoadBitmaps(131, 132, 133, 0, 0, 0));
    // A push button takes the size of its picture as it is, 111 by 22, without the extra width a
    // check box adds for its text.
    push.SizeToBitmap(0, 0);
    EXPECT_EQ(push.size(), QSize(111, 22));
    // The hover events are made by hand and sent straight to the control, so the test depends
    // neither on the real pointer nor on a shown window.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(&push, &enter);
    EXPECT_TRUE(push.IsHovering());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&push, &leave);
    EXPECT_FALSE(push.IsHovering());

    // 1:1 at its own size, nine parts when larger: the corner stays, the middle stretches.
    push.setText(QString());
    // Both images are brought to the same format, so that pixel() values can be compared without a
    // difference in the alpha byte.
    const QImage pic = push.picture(CBmpBtnCtrl::kNormal).image().convertToFormat(QImage::Format_RGB32);
    // 150 by 30 is larger than the picture's 111 by 22, which makes the button draw itself in nine
    // parts.
    push.resize(150, 30);
    // grab() renders the control into a pixmap without showing it on the screen.
    const QImage shot = push.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shot.pixel(2, 2), pic.pixel(2, 2));
    // Both points lie 3 pixels in from the right and bottom edges: 150 - 3 and 30 - 3 in the
    // control, 111 - 3 and 22 - 3 in the picture. The bottom-right corner must therefore move with
    // the edges without being scaled.
    EXPECT_EQ(shot.pixel(147, 27), pic.pixel(108, 19));

    // A key colour set by the owner cuts a push button's window.
    CBmpBtnCtrl keyed(CBmpBtnCtrl::kPushButton, &parent);
    ASSERT_TRUE(keyed.LoadBitmaps(131, 0, 0, 0, 0, 0));
    // The alpha byte is masked off because a key colour is given as a plain 24-bit value.
    const QRgb corner = keyed.picture(CBmpBtnCtrl::kNormal).image().pixel(0, 0) & 0xFFFFFF;
    keyed.SetKeyColour(corner, QRect());
    // The mask is looked at only after the key is set and the button has its picture's size. (55,
    // 11) is the middle of 111 by 22 and must stay inside the window shape.
    keyed.SizeToBitmap(0, 0);
    EXPECT_FALSE(keyed.mask().contains(QPoint(0, 0)));
    EXPECT_TRUE(keyed.mask().contains(QPoint(55, 11)));
}

TEST(LinkLabel, TextFormatsAndGradient)
{
    using S = CLinkLabel::TextStyle;
    // With centerImage the style no longer decides: a text of one line is centred both ways, while
    // one with a line break starts at the top and is centred sideways only, without word wrap. The
    // style without word wrap expands tabs instead.
    const struct {
        S style;
        bool centerImage;
        const char* text;
        int want;
    } cases[] = {
        {S::Left, false, "a", Qt::AlignTop | Qt::AlignLeft | Qt::TextWordWrap},
        {S::Center, false, "a", Qt::AlignTop | Qt::AlignHCenter | Qt::TextWordWrap},
        {S::Right, false, "a", Qt::AlignTop | Qt::AlignRight | Qt::TextWordWrap},
        {S::LeftNoWordWrap, false, "a\tb", Qt::AlignTop | Qt::AlignLeft | Qt::TextExpandTabs},
        {S::Left, true, "one line", Qt::AlignCenter | Qt::TextSingleLine},
        {S::Left, true, "two\r\nlines", Qt::AlignHCenter | Qt::AlignTop},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CLinkLabel::TextFormat(c.style, c.centerImage, QString::fromLatin1(c.text)), c.want) << c.text;

    // A width of 50 gives 50 bands of one pixel each. The colour of band i is start plus
    // difference times i / 50, so the last one, i = 49, has 250 * 49 / 50 = 245, 100 * 49 / 50 =
    // 98 and 50 * 49 / 50 = 49.
    const auto bands = CLinkLabel::GradientBands(QRect(0, 0, 50, 10), QColor(0, 0, 0), QColor(250, 100, 50));
    ASSERT_EQ(bands.size(), 50u);
    EXPECT_EQ(bands.front().rect, QRect(0, 0, 1, 10));
    EXPECT_EQ(bands.front().colour, QColor(0, 0, 0));
    EXPECT_EQ(bands.back().rect.right(), 49);
    EXPECT_EQ(bands.back().colour, QColor(245, 98, 49));  // one step short of the end
    // A width of 250 gives 100 bands of 250 / 100 = 2 pixels in whole numbers. The last band
    // starts at 99 * 2 = 198 and takes the remaining 52, so that no strip on the right stays
    // unpainted.
    const auto wide = CLinkLabel::GradientBands(QRect(0, 0, 250, 10), QColor(0, 0, 0), QColor(0, 0, 0));
    ASSERT_EQ(wide.size(), 100u);
    EXPECT_EQ(wide.back().rect, QRect(198, 0, 52, 10));
    // A width of 0 still gives one band, so front() and back() are valid on the result.
    EXPECT_EQ(CLinkLabel::GradientBands(QRect(0, 0, 0, 10), Qt::black, Qt::white).size(), 1u);
}

// A wrapped text keeps a path whole on one line where it fits one (after words, in a text without
// spaces); one wider than the line breaks after its separators and runs past no edge.
TEST(LinkLabel, APathIsBrokenAcrossLinesOnlyWhereNoLineHoldsIt)
{
    // The size is set in pixels and the family is named, because the widths in the table below are
    // chosen for these metrics. Another font or size could move the breaks and make the cases test
    // something else.
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(12);
    font.setBold(true);
    const QFontMetrics fm(font);
    const int format = Qt::AlignTop | Qt::AlignLeft | Qt::TextWordWrap;
    const QString path = QStringLiteral("/tmp/setup_tests-LEZusR/home/Desktop");
    const struct {
        const char* what;
        QString text;
        int width;
        bool whole;  // some line holds the whole path
    } cases[] = {
        {"after words", QStringLiteral("No desktop launcher was made: there is no desktop folder ") + path + '.', 354, true},
        {"in a text without spaces", QString::fromUtf8("デスクトップフォルダー") + path + QString::fromUtf8("がありません。"), 330, true},
        {"wider than the line", path + path + path, 200, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // ShownText gets the same metrics and width that the layout below uses; its break points
        // are only right for that pair.
        const QString shown = CLinkLabel::ShownText(c.text, format, fm, c.width);
        QTextLayout layout(shown, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        QStringList lines;
        // createLine() gives an invalid line once the text is used up. The width has to be set
        // before the line is read, since that is what decides how much text the line takes.
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(c.width);
            // Word wrap does not split a run without a break point, it lets the run stick out. A
            // natural width above the limit would mean that ShownText left such a run too long.
            EXPECT_LE(line.naturalTextWidth(), c.width);
            // The word joiner U+2060 and the zero width space U+200B only steer the line breaking.
            // They are taken out so that the lines can be compared with the text that was passed
            // in.
            lines << shown.mid(line.textStart(), line.textLength()).remove(QChar(0x2060)).remove(QChar(0x200B));
        }
        layout.endLayout();
        // The joined lines must hold the characters of the original in their order, so nothing is
        // lost or doubled at a break. Spaces are dropped on both sides and are not part of this
        // check.
        EXPECT_EQ(lines.join(QString()).remove(QLatin1Char(' ')), QString(c.text).remove(QLatin1Char(' ')));
        // filter() keeps the lines that contain the path. A list that is not empty means that one
        // line holds it whole.
        EXPECT_EQ(!lines.filter(path).isEmpty(), c.whole) << lines.join(QLatin1Char('|')).toStdString();
        // Without a second line the text would not have wrapped at all, and the check on the path
        // would prove nothing.
        EXPECT_GT(lines.size(), 1);
    }
}

TEST(LinkLabel, ClicksLinksBlinkAndFaces)
{
    // The number given here comes back as the first argument of notify, by which a receiver can
    // tell several labels apart.
    CLinkLabel label(77);
    QStringList opened;
    // The opener only records the address, so no browser or mail program is started by the clicks.
    label.SetOpener([&](const QString& url) { opened << url; });
    // Without an address of its own the label opens its caption. An address from SetUrl takes the
    // place of the caption, and after the new caption and SetMailtoLink the click opens that
    // caption with mailto: in front.
    label.SetCaption(QStringLiteral("https://example.org/")).SetUrlLink(true, false);
    QTest::mouseClick(&label, Qt::LeftButton);
    label.SetUrl(QStringLiteral("https://example.net/"));
    QTest::mouseClick(&label, Qt::LeftButton);
    label.SetCaption(QStringLiteral("ops@example.org")).SetMailtoLink(true, false);
    QTest::mouseClick(&label, Qt::LeftButton);
    EXPECT_EQ(opened, (QStringList{"https://example.org/", "https://example.net/", "mailto:ops@example.org"}));

    QSignalSpy spy(&label, &CLinkLabel::notify);
    // With the second flag set, a click emits notify instead of calling the opener, which is why
    // the list of opened addresses still has three entries afterwards.
    label.SetUrlLink(true, true);
    QTest::mouseClick(&label, Qt::LeftButton);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy[0][0].toInt(), 77);
    EXPECT_EQ(spy[0][1].toInt(), 0x8200);
    EXPECT_EQ(opened.size(), 3);

    // A face name is cut to 31 characters; the 40 given here lose their last 9.
    label.SetTypeface(QString(40, QLatin1Char('F')));
    EXPECT_EQ(label.faceName().size(), 31);
    label.SetTypeface(QStringLiteral("Arial"));
    // The label draws with a free font in place of the one that was named. family() returns the
    // family that was asked for, so this check does not depend on the font being installed.
    EXPECT_EQ(label.drawFont().family(), QStringLiteral("Liberation Sans"));
    EXPECT_EQ(CLinkLabel::FreeFace(QStringLiteral("Verdana")), QStringLiteral("DejaVu Sans"));

    label.SetForeground(Qt::white).SetBackground(QColor(1, 2, 3));
    label.BlinkText(true);
    EXPECT_TRUE(label.blinkTimerActive());
    EXPECT_EQ(label.currentTextColour(), QColor(1, 2, 3));  // phase 0: the text vanishes
    // The timer's handler is called directly, which moves the blink on by one phase without
    // waiting for real time.
    label.onBlinkTimer();
    EXPECT_EQ(label.currentTextColour(), QColor(Qt::white));
    label.BlinkText(false);
    EXPECT_FALSE(label.blinkTimerActive());
    EXPECT_EQ(label.blinkKind(), CLinkLabel::kNoBlink);
    label.BlinkBackground(true);
    label.BlinkBackground(false);
    // Switching the background blink off leaves the kind as it was, whereas BlinkText(false) above
    // set it back to kNoBlink. The kind alone does not tell whether something is blinking.
    EXPECT_EQ(label.blinkKind(), CLinkLabel::kBlinkBackground);
}

// The dialogs take their texts from the table g_hLangDll points to, and T() reads the same table,
// so the expected captions follow the language file. A test that points g_hLangDll at a table of
// its own has to put &texts back before it goes on to use the global.
class Wizard : public SetupMachine {
protected:
    void SetUp() override
    {
        SetupMachine::SetUp();
        // If the table cannot be loaded, the assertion leaves SetUp before the global is set, and
        // the test framework then skips the body of the test.
        ASSERT_TRUE(texts.load(medium + QStringLiteral("SetupENU.json")));
        g_hLangDll = &texts;
    }
    void TearDown() override
    {
        // The pointer is cleared while texts still exists, since the table goes away with the
        // fixture object.
        g_hLangDll = nullptr;
        SetupMachine::TearDown();
    }
    QString T(int id) const { return texts.text(id); }
    // A finished installation's heading (where it went) and its text above the launch box (what
    // the manager launched works on: here the machine's disks), with `note` before the last line.
    QString DoneHeading() const { return T(7) + QLatin1Char('\n') + T(kInstalledInText).arg(installDir()); }
    QString DoneDetail(const QString& note = QString()) const
    {
        // The note brings its own line break, so an empty note leaves no blank line: the text has
        // two lines without a note and at least three with one.
        return T(kWorksOnDisksText) + QLatin1Char('\n') + (note.isEmpty() ? QString() : note + QLatin1Char('\n')) + T(8);
    }
    // The same after the real procedure, which names the entries it made and for whom first.
    QString InstalledDetail(const QString& note = QString()) const
    {
        // Whether the machine's or the user's layout is in use is asked at run time, so the same
        // expectation holds for either kind of installation.
        const int entries = setupsys::CurrentLayout().systemInstall ? kEntriesForEveryoneText : kEntriesForYouText;
        return DoneDetail(T(entries) + (note.isEmpty() ? QString() : QLatin1Char('\n') + note));
    }
    // Presses the start button and waits until the worker has reported its end.
    static void RunToTheEnd(CSetupDlg& dlg)
    {
        // The spy has to exist before the click, because the worker may report its start at once.
        QSignalSpy spy(&dlg, &CSetupDlg::SetupProgress);
        dlg.startButton()->click();
        // The worker emits into the spy: it is read only once the worker has ended.
        dlg.waitForWorker();
        // The worker's signals reach the dialog through the event queue. Until the queue is run
        // here the controls still show the state from before the work.
        QCoreApplication::processEvents();
        // One signal reports the start and one the end. A failed assertion leaves only this
        // helper, so the callers wrap it in ASSERT_NO_FATAL_FAILURE to stop as well.
        ASSERT_EQ(spy.count(), 2);
    }
    setupsys::LanguageTable texts;
};

TEST_F(Wizard, InstallPhasesSetTheControls)
{
    // The dialog is built but not shown, and the phases are fed to it by hand further down. The
    // test therefore checks the controls without a worker or a real installation.
    CSetupDlg dlg(medium, CSetupDlg::kInstall);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(dlg.size(), QSize(584, 411));
    EXPECT_FALSE(dlg.mask().contains(QPoint(0, 0)));  // the magenta corner
    EXPECT_TRUE(dlg.mask().contains(QPoint(292, 200)));
    EXPECT_EQ(dlg.title(), QStringLiteral("Vexmoor Stavenor - Installation Wizard"));
    EXPECT_EQ(dlg.windowTitle(), dlg.title());
    EXPECT_EQ(dlg.titleLine()->caption(), dlg.title());
    EXPECT_EQ(dlg.startButton()->text(), T(1));
    EXPECT_EQ(dlg.headingText()->caption(), T(5));
    // Where it goes and the entries it makes, for whom, before the start.
    const int installs = setupsys::CurrentLayout().systemInstall ? kInstallsForEveryoneText : kInstallsForYouText;
    EXPECT_EQ(dlg.detailText()->caption(), T(installs).arg(installDir()) + QLatin1Char('\n') + T(4));
    EXPECT_EQ(dlg.launchBox()->text(), T(20));
    // The start and finish buttons share one rectangle, so exactly one of them may be visible at a
    // time. The checks before and after the work follow that exchange.
    EXPECT_EQ(dlg.startButton()->geometry(), QRect(312, 380, 111, 22));
    EXPECT_EQ(dlg.finishButton()->geometry(), QRect(312, 380, 111, 22));
    EXPECT_EQ(dlg.cancelButton()->geometry(), QRect(451, 380, 111, 22));
    EXPECT_EQ(dlg.minimizeButton()->geometry(), QRect(552, 11, 20, 17));
    EXPECT_EQ(dlg.progressBar()->geometry(), QRect(205, 235, 339, 30));
    // isVisible() would be false for every control because the dialog is not shown. isVisibleTo()
    // tells whether the control would appear together with the dialog.
    EXPECT_FALSE(dlg.finishButton()->isVisibleTo(&dlg));
    EXPECT_FALSE(dlg.progressBar()->isVisibleTo(&dlg));
    EXPECT_FALSE(dlg.launchBox()->isVisibleTo(&dlg));
    EXPECT_TRUE(dlg.cancelButton()->isEnabled());

    dlg.OnSetupProgress(CSetupDlg::kInstallStarted, 0, true);
    EXPECT_EQ(dlg.state(), CSetupDlg::State::Running);
    EXPECT_FALSE(dlg.startButton()->isEnabled());
    EXPECT_FALSE(dlg.cancelButton()->isEnabled());
    EXPECT_FALSE(dlg.minimizeButton()->isEnabled());
    EXPECT_TRUE(dlg.progressBar()->isVisibleTo(&dlg));
    EXPECT_EQ(dlg.headingText()->caption(), T(16));
    EXPECT_EQ(dlg.detailText()->caption(), T(6));
    EXPECT_TRUE(dlg.progressTimer()->isActive());
    // Each tick adds 5, so 19 ticks reach 95. The next tick leaves the bar there: it does not look
    // complete before the end of the work is reported.
    for (int i = 0; i < 19; ++i)
        dlg.OnTimer();
    EXPECT_EQ(dlg.progressBar()->value(), 95);
    dlg.OnTimer();
    EXPECT_EQ(dlg.progressBar()->value(), 95);
    // Not closable while the work runs.
    dlg.reject();
    QCloseEvent close;
    QApplication::sendEvent(&dlg, &close);
    EXPECT_FALSE(close.isAccepted());
    dlg.accept();
    // The result of a dialog that was not closed is 0, the same value as QDialog::Rejected. What
    // this line shows is that accept() had no effect while the work was running.
    EXPECT_EQ(dlg.result(), 0);

    dlg.OnSetupProgress(CSetupDlg::kInstallFinished, 1, true);
    EXPECT_EQ(dlg.state(), CSetupDlg::State::Finished);
    EXPECT_FALSE(dlg.progressTimer()->isActive());
    // A finished installation hides the bar to make room for the launch box, while a finished
    // removal keeps it visible at 100.
    EXPECT_FALSE(dlg.progressBar()->isVisibleTo(&dlg));
    EXPECT_TRUE(dlg.launchBox()->isVisibleTo(&dlg));
    // The box starts out checked, so accepting the page as it stands starts the manager. That is
    // why the test has to click it before accept().
    EXPECT_EQ(dlg.launchBox()->GetCheck(), 1);
    EXPECT_EQ(dlg.headingText()->caption(), DoneHeading());
    EXPECT_EQ(dlg.detailText()->caption(), DoneDetail());
    EXPECT_FALSE(dlg.startButton()->isVisibleTo(&dlg));
    EXPECT_TRUE(dlg.finishButton()->isVisibleTo(&dlg));
    EXPECT_FALSE(dlg.cancelButton()->isEnabled());
    EXPECT_TRUE(dlg.minimizeButton()->isEnabled());
    dlg.reject();
    EXPECT_EQ(dlg.result(), 0);
    dlg.launchBox()->click();  // unchecked: the manager is not started
    dlg.accept();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(g_launchManager, 0);
}

TEST_F(Wizard, FailedInstallDoesNotClaimSuccessAndOffersNoLaunch)
{
    CSetupDlg dlg(medium, CSetupDlg::kInstall);
    dlg.OnSetupProgress(CSetupDlg::kInstallStarted, 0, true);
    dlg.OnTimer();
    // The last argument says that the work failed. The phase is still the finished one, so the
    // choice of heading, launch box and exit state rests on this flag alone.
    dlg.OnSetupProgress(CSetupDlg::kInstallFinished, 1, false);
    EXPECT_EQ(dlg.headingText()->caption(), T(21));
    EXPECT_NE(dlg.headingText()->caption(), T(7));
    EXPECT_FALSE(dlg.launchBox()->isVisibleTo(&dlg));
    // One tick left the bar at 5, and the failure keeps it there instead of filling it up.
    EXPECT_EQ(dlg.progressBar()->value(), 5);
    EXPECT_TRUE(dlg.finishButton()->isVisibleTo(&dlg));
    EXPECT_EQ(g_setupFailed, 1);  // the process will exit non-zero
    g_setupFailed = 0;
    // The flag is zeroed just before accept(), so the check after it speaks of this call alone.
    g_launchManager = 0;
    dlg.accept();
    EXPECT_EQ(g_launchManager, 0);
}

TEST_F(Wizard, ReturnAndTabDriveTheWizard)
{
    CSetupDlg dlg(medium, CSetupDlg::kInstall);
    // The counter is atomic because the procedure runs on the worker thread while the test reads
    // it on its own.
    std::atomic<int> runs{0};
    // The comma expression counts the run and then returns true, which the dialog takes as
    // success.
    dlg.SetProcedure([&](const QString&, int) { return ++runs, true; });
    dlg.show();
    QApplication::setActiveWindow(&dlg);
    // Without an active window focusWidget() is null and the keys would have no receiver, so the
    // test stops here if the window does not become active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    // The receiver is looked up at each key press, so the keys follow the focus as the dialog
    // moves it.
    const auto key = [](int k) { QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(k)); };
    // The start button has the focus and is the default; Tab goes to Cancel and back.
    EXPECT_EQ(QApplication::focusWidget(), dlg.startButton());
    key(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), dlg.cancelButton());
    key(Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), dlg.startButton());
    QSignalSpy spy(&dlg, &CSetupDlg::SetupProgress);
    key(Qt::Key_Return);
    dlg.waitForWorker();
    QCoreApplication::processEvents();
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(runs.load(), 1);
    // Finished: Finish has the focus, Tab reaches the launch box, Space toggles it, Return on it
    // presses Finish.
    EXPECT_EQ(QApplication::focusWidget(), dlg.finishButton());
    key(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), dlg.launchBox());
    // Space clears the mark that was set by default. Return on the box then ends the dialog
    // without toggling it again, and the manager is not started.
    key(Qt::Key_Space);
    EXPECT_EQ(dlg.launchBox()->GetCheck(), 0);
    key(Qt::Key_Return);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(g_launchManager, 0);
}

TEST_F(Wizard, UninstallPhasesAndAnEmptyTitle)
{
    // The file is written before the dialog is built, which takes its title from it. With an empty
    // name the whole title is empty, without a leftover separator or wizard name.
    Write(medium + QStringLiteral("setup.ini"), "[Startup]\nAppName=\n");
    CSetupDlg dlg(medium, CSetupDlg::kUninstall);
    EXPECT_EQ(dlg.title(), QString());
    EXPECT_EQ(dlg.startButton()->text(), T(10));
    EXPECT_EQ(dlg.headingText()->caption(), T(11));
    EXPECT_EQ(dlg.detailText()->caption(), T(12));
    EXPECT_EQ(dlg.launchBox()->text(), QString());
    dlg.OnSetupProgress(CSetupDlg::kUninstallStarted, 0, true);
    EXPECT_EQ(dlg.headingText()->caption(), T(17));
    EXPECT_EQ(dlg.detailText()->caption(), T(13));
    dlg.OnSetupProgress(CSetupDlg::kUninstallFinished, 1, true);
    EXPECT_EQ(dlg.headingText()->caption(), T(15));
    EXPECT_TRUE(dlg.progressBar()->isVisibleTo(&dlg));
    // Unlike an installation, a removal fills the bar when it ends, although no tick was sent
    // here.
    EXPECT_EQ(dlg.progressBar()->value(), 100);
    EXPECT_FALSE(dlg.launchBox()->isVisibleTo(&dlg));
    g_launchManager = 0;
    dlg.accept();
    EXPECT_EQ(g_launchManager, 0);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
}

TEST_F(Wizard, ReadyWizardCancelsWithoutWork)
{
    CSetupDlg dlg(medium, CSetupDlg::kInstall);
    int runs = 0;
    dlg.SetProcedure([&](const QString&, int) { return ++runs, true; });
    dlg.cancelButton()->click();
    // Rejected is also the value of a dialog nobody has closed, so the count of runs below is the
    // check that carries the weight: Cancel on the first page does not reach the procedure.
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_EQ(runs, 0);
}

TEST_F(Wizard, WorkerRunsTheProcedureOnceAndReportsBothPhases)
{
    CSetupDlg dlg(medium, CSetupDlg::kInstall);
    std::atomic<int> runs{0};
    dlg.SetProcedure([&](const QString& source, int mode) {
        ++runs;
        // The return value becomes the third argument of the final signal. The check on spy[1][2]
        // below thereby also proves that the worker passed on the right folder and mode.
        return source == medium && mode == CSetupDlg::kInstall;
    });
    QSignalSpy spy(&dlg, &CSetupDlg::SetupProgress);
    dlg.startButton()->click();
    dlg.startButton()->click();  // disabled at once
    // This call goes past the disabled button, so the guard against a second run has to be in
    // StartSetupThread itself.
    dlg.StartSetupThread(CSetupDlg::kInstall);
    dlg.waitForWorker();
    // The worker has ended and none of its signals is handled yet: still no second run.
    dlg.StartSetupThread(CSetupDlg::kInstall);
    dlg.waitForWorker();
    QCoreApplication::processEvents();
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(runs.load(), 1);
    EXPECT_EQ(spy[0][0].toInt(), CSetupDlg::kInstallStarted);
    EXPECT_EQ(spy[1][0].toInt(), CSetupDlg::kInstallFinished);
    EXPECT_TRUE(spy[1][2].toBool());
    EXPECT_EQ(dlg.state(), CSetupDlg::State::Finished);
    EXPECT_EQ(dlg.headingText()->caption(), DoneHeading());
}

// A removal that leaves something says so on its finished page, naming what stays.
TEST_F(Wizard, ARemovalThatLeavesSomethingSaysWhat)
{
    {
        // The installation gets a dialog of its own, which is gone before the removal starts. The
        // removal then works on files that were really installed.
        CSetupDlg dlg(medium, CSetupDlg::kInstall);
        ASSERT_NO_FATAL_FAILURE(RunToTheEnd(dlg));
    }
    const QString autostart = root + QStringLiteral("/etc/xdg/autostart");
    Unchangeable lock(autostart);
    // The test depends on the lock being in force. If the launcher in that folder could be
    // removed, nothing would stay behind and the checks below would have no subject.
    ASSERT_TRUE(lock.ok());
    boxes.clear();
    // The removal runs from the installed Uninstall folder, not from the medium.
    CSetupDlg dlg(installDir() + QStringLiteral("/Uninstall/"), CSetupDlg::kUninstall);
    ASSERT_NO_FATAL_FAILURE(RunToTheEnd(dlg));
    EXPECT_EQ(dlg.headingText()->caption(), T(setuptext::kRemoveFailed));
    EXPECT_TRUE(dlg.detailText()->caption().contains(autostart + QStringLiteral("/Vexmoor Stavenor.desktop")))
        << dlg.detailText()->caption().toStdString();
    EXPECT_EQ(g_setupFailed, 1);
}

TEST_F(Wizard, RealInstallThroughTheWizard)
{
    CSetupDlg dlg(medium, CSetupDlg::kInstall);
    ASSERT_NO_FATAL_FAILURE(RunToTheEnd(dlg));
    EXPECT_EQ(dlg.headingText()->caption(), DoneHeading());
    EXPECT_TRUE(QFileInfo::exists(installDir() + QStringLiteral("/Quillon")));
    EXPECT_EQ(dlg.detailText()->caption(), InstalledDetail());
    // The launch box was left checked, so accepting the page asks for the manager to be started.
    dlg.accept();
    EXPECT_EQ(g_launchManager, 1);
}

// The finished wizard names the launcher it could not make, above its last instruction.
TEST_F(Wizard, AnInstallWithoutADesktopFolderSaysNoLauncherWasMade)
{
    const QString desktop = home + QStringLiteral("/Desktop");
    // The folder is taken away before the dialog is built. The installation must still count as
    // finished, offer the launch box and leave the folder missing instead of creating it.
    ASSERT_TRUE(QDir(desktop).removeRecursively());
    CSetupDlg dlg(medium, CSetupDlg::kInstall);
    ASSERT_NO_FATAL_FAILURE(RunToTheEnd(dlg));
    EXPECT_EQ(dlg.headingText()->caption(), DoneHeading());
    EXPECT_EQ(dlg.detailText()->caption(), InstalledDetail(T(kNoDesktopLauncherText).arg(desktop)));
    EXPECT_TRUE(dlg.launchBox()->isVisibleTo(&dlg));
    EXPECT_FALSE(QFileInfo::exists(desktop));
}

// Every text of every language, in every phase, fits the control that shows it.
TEST_F(Wizard, NoTextClipsInAnyLanguage)
{
    const auto fits = [](CLinkLabel* l) {
        const QFontMetrics fm(l->drawFont());
        const int format = CLinkLabel::TextFormat(CLinkLabel::TextStyle::Left, false, l->caption());
        // The text is measured in a rectangle as wide as the label but 1000 high. The wrapping is
        // then the real one, and a text that is too long shows up in the height instead of being
        // cut.
        const QRect need = fm.boundingRect(QRect(0, 0, l->width(), 1000), format,
                                           CLinkLabel::ShownText(l->caption(), format, fm, l->width()));
        return need.width() <= l->width() && need.height() <= l->height();
    };
    const auto buttonFits = [](CBmpBtnCtrl* b) {
        // Eight pixels of the button's width are kept free as a margin. The parent's font is the
        // one measured.
        return QFontMetrics(b->parentWidget()->font()).horizontalAdvance(b->text()) <= b->width() - 8;
    };
    for (const char* lang : {"ENU", "CHT", "CHS", "JPN"}) {
        setupsys::LanguageTable table;
        ASSERT_TRUE(table.load(medium + QStringLiteral("Setup%1.json").arg(QLatin1String(lang))));
        // The table lives only for one round of the loop, so the global has to be set again in
        // each round and put back after the last one.
        g_hLangDll = &table;
        for (int mode : {CSetupDlg::kInstall, CSetupDlg::kUninstall}) {
            // The note of a finished installation, with a desktop folder of a common length; of a
            // removal, the manager and the uninstall entry it keeps.
            const QString note =
                mode == CSetupDlg::kInstall
                    ? InstallNotesText({QStringLiteral("/home/administrator/Desktop"), {}}, &table)
                    : StaysText({QStringLiteral("/opt/KRC7X/Quillon (Operation not permitted)"),
                                 QStringLiteral("the registry key HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\"
                                                "CurrentVersion\\Uninstall\\KRC7X (kept so that the removal can be "
                                                "run again)")},
                                &table);
            // Only the paths, the registry's names and the system's reason stay English.
            if (QLatin1String(lang) != QLatin1String("ENU")) {
                // These words come from the English texts of the note. Finding one in another
                // language would mean that an entry was passed through untranslated.
                for (const char* english : {"These stay", "registry", "kept so"})
                    EXPECT_FALSE(note.contains(QLatin1String(english))) << lang << " " << note.toStdString();
            }
            // A removal that took everything tells the manager it ended and the folder it keeps:
            // whole on its finished page.
            if (mode == CSetupDlg::kUninstall) {
                const QString told = table.text(kManagerEndedText).arg(QStringLiteral("Vexmoor Stavenor")) +
                                     QLatin1Char('\n') +
                                     table.text(kFolderStaysText)
                                         .arg(QStringLiteral("/opt/KRC7X"), QStringLiteral("/opt/KRC7X/Uninstall"));
                CSetupDlg dlg(medium, mode);
                // The started phase comes first, as in a real run, and the note is handed over
                // only with the finished phase.
                dlg.OnSetupProgress(CSetupDlg::kUninstallStarted, 0, true);
                dlg.OnSetupProgress(CSetupDlg::kUninstallFinished, 1, true, told);
                EXPECT_TRUE(fits(dlg.detailText())) << lang;
                EXPECT_TRUE(dlg.detailText()->caption().startsWith(told)) << lang << " " << dlg.detailText()->caption().toStdString();
            }
            // A removal that leaves many long entries: the page shows the first ones whole and
            // counts the rest.
            QStringList many;
            // Twelve rounds add a path and a registry value each, 24 entries in all, which is more
            // than the page can hold.
            for (int i = 0; i < 12; ++i) {
                many << QStringLiteral("/opt/KRC7X/share/locale/component-%1/LC_MESSAGES/quillon-manager-"
                                       "translations.qm (Operation not permitted)")
                            .arg(i)
                     << QStringLiteral("the registry value InstallLocation%1 of HKEY_LOCAL_MACHINE\\SOFTWARE\\"
                                       "Microsoft\\Windows\\CurrentVersion\\Uninstall\\KRC7X")
                            .arg(i);
            }
            const QString manyNote = StaysText(many, &table);
            // Run 0 succeeds without a note, run 1 fails without one, run 2 succeeds with the
            // ordinary note and run 3 with the very long one.
            for (int run : {0, 1, 2, 3}) {
                const bool ok = run != 1;
                // With an empty note, runs 2 and 3 would add nothing to what run 0 covers.
                if (run >= 2 && note.isEmpty())
                    continue;
                // The long list names what a removal leaves behind, so it is not used for an
                // installation.
                if (run == 3 && mode == CSetupDlg::kInstall)
                    continue;
                const QString shown = run == 3 ? manyNote : note;
                CSetupDlg dlg(medium, mode);
                const int start = mode == CSetupDlg::kInstall ? CSetupDlg::kInstallStarted : CSetupDlg::kUninstallStarted;
                // Phase 0 is the first page, for which no signal is sent. start + 1 relies on each
                // finished constant following its started constant directly; keep that order if
                // phases are added.
                for (int phase : {0, start, start + 1}) {
                    if (phase)
                        dlg.OnSetupProgress(phase, phase == start ? 0 : 1, ok,
                                            run >= 2 && phase != start ? shown : QString());
                    for (CLinkLabel* l : {dlg.titleLine(), dlg.headingText(), dlg.detailText()})
                        EXPECT_TRUE(fits(l)) << lang << " " << l->caption().toStdString();
                    const QWidget* below[] = {dlg.progressBar(), dlg.launchBox()};
                    // These two share the space under the text, so an overlap only counts for one
                    // that is visible in the current phase.
                    for (const QWidget* w : below)
                        EXPECT_FALSE(w->isVisibleTo(&dlg) && w->geometry().intersects(dlg.detailText()->geometry()))
                            << lang << " " << dlg.detailText()->caption().toStdString();
                    for (CBmpBtnCtrl* b : {dlg.startButton(), dlg.finishButton(), dlg.cancelButton()})
                        EXPECT_TRUE(buttonFits(b)) << lang << " " << b->text().toStdString();
                    const QFontMetrics fm(dlg.font());
                    // The 21 pixels are the width of the check box picture, which is not available
                    // to the text.
                    EXPECT_LE(fm.horizontalAdvance(dlg.launchBox()->text()), dlg.launchBox()->width() - 21 - 4) << lang;
                }
                // A finished installation on an emulator of a long path keeps the line that says so
                // whole, with the desktop note.
                if (mode == CSetupDlg::kInstall && ok && run >= 2) {
                    // The variable belongs to the whole process. It is set before the dialog is
                    // built and removed once the finished page is filled, so that the other
                    // dialogs of this test describe the machine's disks again.
                    qputenv("QUILLON_SIM_STATE", "/home/administrator/.local/state/quillon-demo-of-the-lab");
                    CSetupDlg onEmulator(medium, mode);
                    onEmulator.OnSetupProgress(start, 0, true);
                    onEmulator.OnSetupProgress(start + 1, 1, true, note);
                    qunsetenv("QUILLON_SIM_STATE");
                    EXPECT_TRUE(onEmulator.detailText()->caption().startsWith(
                        table.text(kWorksOnEmulatorText).arg(QStringLiteral("/home/administrator/.local/state/quillon-demo-of-the-lab")) +
                        QLatin1Char('\n')))
                        << lang << " " << onEmulator.detailText()->caption().toStdString();
                    for (CLinkLabel* l : {onEmulator.headingText(), onEmulator.detailText()})
                        EXPECT_TRUE(fits(l)) << lang << " " << l->caption().toStdString();
                    EXPECT_FALSE(onEmulator.detailText()->geometry().intersects(onEmulator.launchBox()->geometry())) << lang;
                }
                // An install folder too long for the heading keeps its start and its end, fits, and
                // is told whole on standard error.
                if (mode == CSetupDlg::kInstall && ok && run == 0) {
                    // The settings are read from the medium and only the folder is changed, so
                    // everything else about this dialog matches the ordinary ones.
                    SetupConfig deep;
                    (void)ReadSetupConfig(medium, &deep);
                    // Each of the 30 letters is replaced by the 14 characters of one folder name,
                    // which gives 420 characters between the start and the end. Inserted text is
                    // not searched again, so the n inside "nested" does no harm.
                    deep.installFolder = QStringLiteral("/srv/appliances/") + QString(30, QLatin1Char('n')).replace(
                        QLatin1Char('n'), QStringLiteral("nested-folder/")) + QStringLiteral("KRC7X");
                    CSetupDlg far(medium, mode, deep);
                    far.OnSetupProgress(start, 0, true);
                    // Only the finishing call is captured. A capture has to be ended before the
                    // next one starts, so no assertion that leaves the test may stand between the
                    // two calls.
                    testing::internal::CaptureStderr();
                    far.OnSetupProgress(start + 1, 1, true, QString());
                    const std::string err = testing::internal::GetCapturedStderr();
                    const QString heading = far.headingText()->caption();
                    EXPECT_TRUE(fits(far.headingText())) << lang << " " << heading.toStdString();
                    EXPECT_TRUE(heading.contains(QStringLiteral("/srv/"))) << lang << " " << heading.toStdString();
                    EXPECT_TRUE(heading.contains(QStringLiteral("KRC7X"))) << lang << " " << heading.toStdString();
                    EXPECT_NE(err.find(deep.installFolder.toStdString()), std::string::npos) << lang << " " << err;
                }
                if (run != 3)
                    continue;
                // Whole lines of the note, then the count of the others, then the last instruction.
                const QStringList lines = dlg.detailText()->caption().split(QLatin1Char('\n'));
                const QStringList all = manyNote.split(QLatin1Char('\n'));
                ASSERT_GE(lines.size(), 3) << lang;
                EXPECT_EQ(lines.last(), table.text(setuptext::kPressFinish)) << lang;
                // The last two lines are the count and the final instruction; what comes before
                // them is the part of the note that was kept. If the note has 25 lines and 6 are
                // kept, the count must say 19.
                const qsizetype kept = lines.size() - 2;
                // At least the lead line and one entry have to be shown, otherwise the page would
                // give a count without naming anything.
                EXPECT_GE(kept, 2) << lang << " " << dlg.detailText()->caption().toStdString();
                EXPECT_EQ(lines.mid(0, kept), all.mid(0, kept)) << lang;
                // The count line is checked against the helper and, below, against the table's own
                // text, so a mistake in the helper cannot hide itself.
                EXPECT_EQ(lines[kept], MoreStayText(int(all.size() - kept), &table)) << lang;
                EXPECT_EQ(lines[kept], table.text(kMoreStayText).arg(all.size() - kept)) << lang;
                // The whole list goes to standard error; a note that fits is not repeated there.
                for (const QString& told : {note, manyNote}) {
                    // Each note gets a fresh dialog, so that the captured output belongs to one
                    // note only.
                    CSetupDlg again(medium, mode);
                    again.OnSetupProgress(start, 0, ok, QString());
                    testing::internal::CaptureStderr();
                    again.OnSetupProgress(start + 1, 1, ok, told);
                    const std::string err = testing::internal::GetCapturedStderr();
                    if (told == note)
                        EXPECT_EQ(err.find(told.toStdString()), std::string::npos) << lang << " " << err;
                    else
                        EXPECT_NE(err.find(told.toStdString()), std::string::npos) << lang << " " << err;
                }
            }
        }
    }
    g_hLangDll = &texts;
}

// A removal that cannot take everything says so in the table's language: the failure message's
// lead and the entries of what stays; an older table without those texts gives the English ones.
TEST_F(Wizard, ARemovalThatLeavesSomethingSaysWhatInTheTablesLanguage)
{
    {
        CSetupDlg dlg(medium, CSetupDlg::kInstall);
        ASSERT_NO_FATAL_FAILURE(RunToTheEnd(dlg));
    }
    const QString autostart = root + QStringLiteral("/etc/xdg/autostart");
    // The lock is held for the whole test, so each of the four removals meets the same launcher it
    // cannot take.
    Unchangeable lock(autostart);
    ASSERT_TRUE(lock.ok());
    setupsys::LanguageTable old;
    const QString oldPath = medium + QStringLiteral("old.json");
    // This table has only two texts, and number 27 lacks a %1 for the name. The English wording is
    // expected for it in spite of that entry.
    Write(oldPath, "{\"strings\": {\"1\": \"Install\", \"27\": \"no place for the name\"}}");
    ASSERT_TRUE(old.load(oldPath));
    for (const char* lang : {"JPN", "CHS", "CHT", "old"}) {
        SCOPED_TRACE(lang);
        setupsys::LanguageTable table;
        if (QLatin1String(lang) == QLatin1String("old"))
            g_hLangDll = &old;
        else {
            ASSERT_TRUE(table.load(medium + QStringLiteral("Setup%1.json").arg(QLatin1String(lang))));
            g_hLangDll = &table;
        }
        // The list is emptied in every round so that the size check below counts the message of
        // this removal alone.
        boxes.clear();
        CSetupDlg dlg(installDir() + QStringLiteral("/Uninstall/"), CSetupDlg::kUninstall);
        ASSERT_NO_FATAL_FAILURE(RunToTheEnd(dlg));
        ASSERT_EQ(boxes.size(), 1u);
        const QString& text = boxes[0].second;
        const QString lead = g_hLangDll == &old
                                 ? QStringLiteral("The removal of Vexmoor Stavenor is incomplete. These could not be "
                                                  "removed and stay:")
                                 : table.text(kRemovalIncompleteText).arg(QStringLiteral("Vexmoor Stavenor"));
        EXPECT_TRUE(text.startsWith(lead + QLatin1Char('\n'))) << text.toStdString();
        EXPECT_TRUE(text.contains(autostart + QStringLiteral("/Vexmoor Stavenor.desktop"))) << text.toStdString();
        // What stays on the finished page has the table's lead too.
        const QString stays = g_hLangDll == &old ? QStringLiteral("These stay:") : table.text(kTheseStayText);
        EXPECT_TRUE(dlg.detailText()->caption().contains(stays + QLatin1Char('\n')))
            << dlg.detailText()->caption().toStdString();
        // A translated message must not contain the English wording, which would pass unnoticed if
        // only the first line were compared.
        if (g_hLangDll != &old) {
            EXPECT_FALSE(text.contains(QLatin1String("could not be removed"))) << text.toStdString();
        }
    }
    // The table of the last loop round may already be gone and old ends with the test, so the
    // global goes back to the fixture's table here. The calls below are handed their table
    // directly.
    g_hLangDll = &texts;
    // Each registry entry in each table's words, the English entry when the table lacks its places.
    const QString key = QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Vexmoor");
    setupsys::LanguageTable japanese;
    ASSERT_TRUE(japanese.load(medium + QStringLiteral("SetupJPN.json")));
    EXPECT_EQ(StayingEntryText(QStringLiteral("the registry key ") + key, &japanese), QStringLiteral("レジストリ キー ") + key);
    // The value's name contains " of " itself. The split has to come at the last one before the
    // key, giving "A of B" as the name; the Japanese text then puts the key first.
    EXPECT_EQ(StayingEntryText(QStringLiteral("the registry value A of B of ") + key, &japanese),
              key + QStringLiteral(" のレジストリ値 A of B"));
    // The remark in brackets picks a separate text with a place for the key, so it is translated
    // as a whole and not appended in English.
    EXPECT_EQ(StayingEntryText(QStringLiteral("the registry key ") + key
                                   + QStringLiteral(" (kept so that the removal can be run again)"),
                               &japanese),
              japanese.text(kKeptRegistryKeyText).arg(key));
    // An entry that is not about the registry passes through unchanged, the system's reason
    // included.
    EXPECT_EQ(StayingEntryText(QStringLiteral("/opt/x (Permission denied)"), &japanese),
              QStringLiteral("/opt/x (Permission denied)"));
    EXPECT_EQ(StayingEntryText(QStringLiteral("the registry key ") + key, &old), QStringLiteral("the registry key ") + key);
    // Without any table the English entry comes back, so a missing language file does not cost the
    // message its content.
    EXPECT_EQ(StayingEntryText(QStringLiteral("the registry key ") + key, nullptr), QStringLiteral("the registry key ") + key);
}

// The title names the wizard in the table's language; a table without those texts gives the
// English names.
TEST_F(Wizard, TheTitleNamesTheWizardInTheTablesLanguage)
{
    for (const char* lang : {"ENU", "CHT", "CHS", "JPN"}) {
        SCOPED_TRACE(lang);
        setupsys::LanguageTable table;
        ASSERT_TRUE(table.load(medium + QStringLiteral("Setup%1.json").arg(QLatin1String(lang))));
        g_hLangDll = &table;
        CSetupDlg install(medium, CSetupDlg::kInstall);
        CSetupDlg removal(medium, CSetupDlg::kUninstall);
        EXPECT_EQ(install.title(), QStringLiteral("Vexmoor Stavenor - ") + table.text(23));
        EXPECT_EQ(removal.title(), QStringLiteral("Vexmoor Stavenor - ") + table.text(24));
        // The English word may appear in the English title only. A table that fell back to the
        // English name would fail here even though the title is not empty.
        EXPECT_EQ(install.title().contains(QStringLiteral("Wizard")), QLatin1String(lang) == QLatin1String("ENU"));
        EXPECT_EQ(removal.windowTitle(), removal.title());
    }
    setupsys::LanguageTable old;
    const QString path = medium + QStringLiteral("old.json");
    // The table loads with a single text, so the missing wizard names are met by the title and not
    // by a failed load.
    Write(path, "{\"strings\": {\"1\": \"Install\"}}");
    ASSERT_TRUE(old.load(path));
    g_hLangDll = &old;
    // The dialog is a temporary that lasts to the end of the statement. It reads g_hLangDll while
    // it is built, so the table has to be in place before.
    EXPECT_EQ(CSetupDlg(medium, CSetupDlg::kInstall).title(), QStringLiteral("Vexmoor Stavenor - Installation Wizard"));
    EXPECT_EQ(CSetupDlg(medium, CSetupDlg::kUninstall).title(),
              QStringLiteral("Vexmoor Stavenor - Uninstallation Wizard"));
    g_hLangDll = &texts;
}

TEST(SetupPictures, DrawnAtTheirSizes)
{
    const struct {
        int id, w, h;
    } pictures[] = {{128, 48, 48}, {130, 584, 411}, {131, 111, 22}, {132, 111, 22}, {133, 111, 22},
                    {134, 20, 17}, {135, 20, 17},   {136, 20, 17},  {142, 21, 24},  {143, 21, 24}};
    for (const auto& p : pictures) {
        // A picture that is missing or cannot be read gives a null image of size 0 by 0, so the
        // size check covers that case too.
        const QImage img(SetupPicturePath(p.id));
        EXPECT_EQ(img.size(), QSize(p.w, p.h)) << p.id;
    }
    const QImage face(SetupPicturePath(130));
    // This is the key colour that cuts the corner out of the dialog's window. If the picture
    // changed here, the mask check on the dialog's corner would fail as well.
    EXPECT_EQ(face.pixel(0, 0) & 0xFFFFFF, 0xFF00FFu);
    EXPECT_EQ(face.pixel(300, 200) & 0xFFFFFF, 0x475DADu);  // the panel the check box paints
    EXPECT_EQ(face.pixel(5, 60) & 0xFFFFFF, 0x003855u);     // the heading band
}

}  // namespace
