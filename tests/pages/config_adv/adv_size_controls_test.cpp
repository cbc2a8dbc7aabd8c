// The size slider and spin box of the advanced page as the user moves them: whatever moves them,
// the size they show is the size the page applies and the size Apply sends; and the spin box shows
// its widest value whole, in every language.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QWheelEvent>

#include <clocale>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "adv_page_fixture.h"
#include "caption_fit.h"
#include "quillon_resources.h"

using namespace advtest;

namespace {

CONTROLLER_BLOCK EqualFreeDisks(int count, uint32_t capacity)
{
    CONTROLLER_BLOCK b = EmptyBlock();
    for (int p = 0; p < count; ++p)
        FreeDisk(b.controllerInfo, p, capacity);
    return b;
}

// The centre of the slider's handle, where a drag starts.
QPoint HandleCentre(const QSlider* s)
{
    QStyleOptionSlider option;
    option.initFrom(s);
    option.orientation = s->orientation();
    option.minimum = s->minimum();
    option.maximum = s->maximum();
    option.sliderPosition = s->sliderPosition();
    option.sliderValue = s->value();
    option.singleStep = s->singleStep();
    option.pageStep = s->pageStep();
    option.tickPosition = s->tickPosition();
    option.tickInterval = s->tickInterval();
    option.upsideDown = s->invertedAppearance() != (s->layoutDirection() == Qt::RightToLeft);
    option.subControls = QStyle::SC_SliderGroove | QStyle::SC_SliderHandle;
    return s->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, s).center();
}

void Wheel(QWidget* w, int notches)
{
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    QWheelEvent event(at, w->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &event);
}

void Keys(QWidget* w, Qt::Key key, int times = 1)
{
    for (int i = 0; i < times; ++i)
        QTest::keyClick(w, key);
}

// Replaces the spin box's number with `text`, as a user selecting it and typing.
void Type(QDoubleSpinBox* spin, const char* text)
{
    spin->setFocus();
    spin->selectAll();
    QTest::keyClicks(spin, QLatin1String(text));
}

// Three free disks of 1001 units, RAID 5 over all three, the controls bound to member 0: every
// member's room is 1000 units (31 GB and 8 units), so the controls offer 1.25 to 31.25 GB in
// whole GB steps and open at 31.25 GB (slider 31).
class AdvSizeControls : public AdvPageTest {
protected:
    ConfigurationAdvPage& Open()
    {
        ConfigurationAdvPage& p = OpenOn(3, 1001, 5);
        EXPECT_EQ(p.sizedChartId(), 1);
        EXPECT_EQ(p.spinBox()->text(), QStringLiteral("31.25 GB"));
        return p;
    }

    // The page shown and active on `disks` free disks of `capacity` units, `level` planned over
    // all of them, the controls bound to member 0 and the create record that reaches the
    // configure call kept in sent_.
    ConfigurationAdvPage& OpenOn(int disks, uint32_t capacity, int level)
    {
        g_VXRaidAPI.SetConfiguring(false);
        block_ = EqualFreeDisks(disks, capacity);
        ConfigurationAdvPage& p = Build(&block_);
        p.show();
        p.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&p));
        ChooseLevel(level);
        for (int port = 0; port < disks; ++port)
            Tick(port);
        p.slotShowSlider(1);
        p.worker().setConfigureFunction(
            [this](int, int n, const RAID_VOLUME* list, int, const RAID_VOLUME*, int mode) {
                if (n == 1 && mode == 1)
                    sent_ = list[0];
                return true;
            });
        return p;
    }

    // Apply pressed (the button's own press and click, nothing else moves the focus) and Yes to
    // the question: the create record that reached the configure call, if any.
    std::optional<RAID_VOLUME> ApplyYes()
    {
        boxes_.answers.push_back(QMessageBox::Yes);
        EXPECT_TRUE(page().apply()->isEnabled());
        const size_t before = boxes_.boxes.size();
        page().apply()->click();
        // The question and nothing else.
        EXPECT_EQ(boxes_.boxes.size(), before + 1);
        EXPECT_EQ(LastBox().buttons, QMessageBox::Yes | QMessageBox::No);
        EXPECT_TRUE(page().worker().wait(10000));
        return sent_;
    }

    CONTROLLER_BLOCK block_{};
    std::optional<RAID_VOLUME> sent_;
};

TEST_F(AdvSizeControls, EveryMoveOfTheControlsAppliesTheSizeTheyShowAndApplySendsIt)
{
    using Action = std::function<void(ConfigurationAdvPage&)>;
    struct Case {
        const char* action;
        Action act;
        const char* shown;  // the spin box's text afterwards
        uint32_t member;    // every member's size in the request, 32 MB units
    };
    const Case cases[] = {
        {"drag the handle to the left end and let go",
         [](ConfigurationAdvPage& p) {
             QSlider* s = p.slider();
             const QPoint from = HandleCentre(s);
             QTest::mousePress(s, Qt::LeftButton, Qt::NoModifier, from);
             QTest::mouseMove(s, QPoint(0, from.y()));
             // While held, the spin box follows and nothing is applied yet.
             EXPECT_EQ(p.spinBox()->text(), QStringLiteral("1.25 GB"));
             EXPECT_EQ(uint32_t{p.newVolume().nMemberSize[0]}, 1000u);
             QTest::mouseRelease(s, Qt::LeftButton, Qt::NoModifier, QPoint(0, from.y()));
         },
         "1.25 GB", 40},
        {"click the groove left of the handle (a page step)",
         [](ConfigurationAdvPage& p) {
             QTest::mouseClick(p.slider(), Qt::LeftButton, Qt::NoModifier, QPoint(3, p.slider()->height() / 2));
         },
         "21.25 GB", 680},
        {"middle-click the groove at its left end (a jump there)",
         [](ConfigurationAdvPage& p) {
             QTest::mouseClick(p.slider(), Qt::MiddleButton, Qt::NoModifier, QPoint(0, p.slider()->height() / 2));
         },
         "1.25 GB", 40},
        {"ten Left arrow steps", [](ConfigurationAdvPage& p) { Keys(p.slider(), Qt::Key_Left, 10); }, "21.25 GB",
         680},
        {"one Down arrow step", [](ConfigurationAdvPage& p) { Keys(p.slider(), Qt::Key_Down); }, "30.25 GB", 968},
        {"Page Down", [](ConfigurationAdvPage& p) { Keys(p.slider(), Qt::Key_PageDown); }, "21.25 GB", 680},
        {"Page Down, then Page Up", [](ConfigurationAdvPage& p) {
             Keys(p.slider(), Qt::Key_PageDown);
             Keys(p.slider(), Qt::Key_PageUp);
         },
         "31.25 GB", 1000},
        {"Home", [](ConfigurationAdvPage& p) { Keys(p.slider(), Qt::Key_Home); }, "1.25 GB", 40},
        {"Home, then End", [](ConfigurationAdvPage& p) {
             Keys(p.slider(), Qt::Key_Home);
             Keys(p.slider(), Qt::Key_End);
         },
         "31.25 GB", 1000},
        {"one wheel notch down on the slider (three steps)", [](ConfigurationAdvPage& p) { Wheel(p.slider(), -1); },
         "28.25 GB", 904},
        {"the spin box's Down arrow key", [](ConfigurationAdvPage& p) { Keys(p.spinBox(), Qt::Key_Down); },
         "30.25 GB", 968},
        {"the spin box's down button",
         [](ConfigurationAdvPage& p) {
             p.spinBox()->stepDown();
         },
         "30.25 GB", 968},
        {"Page Down in the spin box (ten steps)", [](ConfigurationAdvPage& p) { Keys(p.spinBox(), Qt::Key_PageDown); },
         "21.25 GB", 680},
        {"one wheel notch down on the spin box", [](ConfigurationAdvPage& p) { Wheel(p.spinBox(), -1); },
         "30.25 GB", 968},
        {"type 5.00 and Return: the remainder is shown",
         [](ConfigurationAdvPage& p) {
             Type(p.spinBox(), "5.00");
             Keys(p.spinBox(), Qt::Key_Return);
         },
         "5.25 GB", 168},
        {"type 5.00 and leave the box",
         [](ConfigurationAdvPage& p) {
             Type(p.spinBox(), "5.00");
             p.slider()->setFocus();
             EXPECT_FALSE(p.spinBox()->hasFocus());
         },
         "5.25 GB", 168},
        {"type 20 and press Apply at once",
         [](ConfigurationAdvPage& p) { Type(p.spinBox(), "20"); }, "20.25 GB", 648},
        {"type 7.9 and Return: whole GB plus the remainder",
         [](ConfigurationAdvPage& p) {
             Type(p.spinBox(), "7.9");
             Keys(p.spinBox(), Qt::Key_Return);
         },
         "7.25 GB", 232},
        {"type 1 (below the range) and Return: the least size, shown",
         [](ConfigurationAdvPage& p) {
             Type(p.spinBox(), "1");
             Keys(p.spinBox(), Qt::Key_Return);
         },
         "1.25 GB", 40},
        {"type 40 (above the range) and Return: the room's size, shown",
         [](ConfigurationAdvPage& p) {
             Type(p.spinBox(), "40");
             Keys(p.spinBox(), Qt::Key_Return);
         },
         "31.25 GB", 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        sent_.reset();
        ConfigurationAdvPage& p = Open();
        c.act(p);
        const std::optional<RAID_VOLUME> request = ApplyYes();
        EXPECT_EQ(p.spinBox()->text(), QLatin1String(c.shown));
        ASSERT_TRUE(request.has_value());
        ASSERT_EQ(request->nMemberCount, 3);
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(uint32_t{request->nMemberSize[j]}, c.member) << "member " << j;
        EXPECT_EQ(uint32_t{request->nSize}, 2 * c.member);
        // The map drew the size that was sent.
        EXPECT_TRUE(p.diskChart(1)->text().endsWith(QLatin1String(c.shown))) << p.diskChart(1)->text().toStdString();
        page_.reset();
    }
}

// A typed size is read as the user wrote it, whatever the locale: "," is a decimal point like
// "." and never a group separator, a second point is refused at the keystroke, a size beyond the
// room gives the room and one below the least size the least, and the box shows what is applied
// before the question (which names it too) and the request carries exactly that. Two disks of
// 1862.62 GB: a room of 59603 units, 1862 GB and 19 units, so every size offered ends in .59.
TEST_F(AdvSizeControls, ATypedSizeIsReadAsWrittenUnderEveryLocale)
{
    enum class Commit { Return, FocusOut, ApplyAtOnce };
    struct Case {
        const char* typed;
        const char* shownWhileTyping;  // the box's number before the commit
        const char* shown;             // the box's text once committed
        uint32_t member;               // each member's size in the request, 32 MB units
    };
    const Case cases[] = {
        {"5,25", "5,25", "5.59 GB", 5 * 32 + 19},
        {"5.25", "5.25", "5.59 GB", 5 * 32 + 19},
        {"1,5", "1,5", "1.59 GB", 32 + 19},
        {"1,000", "1,000", "1.59 GB", 32 + 19},
        {"1.000,5", "1.0005", "1.59 GB", 32 + 19},  // the second point is refused as it is typed
        {"2000", "2000", "1862.59 GB", 59603},
        {"1863", "1863", "1862.59 GB", 59603},
        {"0", "0", "1.59 GB", 32 + 19},
    };
    const struct {
        const char* name;
        const char* locale;
    } locales[] = {{"C", "C"}, {"de_DE.UTF-8", "de_DE"}};
    const QLocale before;
    for (const auto& l : locales) {
        QLocale::setDefault(QLocale(QLatin1String(l.locale)));
        const char* const cLocale = std::setlocale(LC_ALL, l.name);
        for (const Commit commit : {Commit::Return, Commit::FocusOut, Commit::ApplyAtOnce}) {
            for (const Case& c : cases) {
                const char* how = commit == Commit::Return     ? "Return"
                                  : commit == Commit::FocusOut ? "focus out"
                                                               : "Apply at once";
                SCOPED_TRACE(std::string(l.name) + (cLocale == nullptr ? " (C library locale missing)" : "") + ", " +
                             c.typed + ", " + how);
                sent_.reset();
                ConfigurationAdvPage& p = OpenOn(2, 59604, 0);
                ASSERT_TRUE(QTest::qWaitForWindowActive(&p));
                ASSERT_EQ(p.spinBox()->text(), QStringLiteral("1862.59 GB"));
                Type(p.spinBox(), c.typed);
                EXPECT_EQ(p.spinBox()->text(), QLatin1String(c.shownWhileTyping) + QLatin1String(" GB"));
                if (commit == Commit::Return) {
                    Keys(p.spinBox(), Qt::Key_Return);
                    EXPECT_EQ(p.spinBox()->text(), QLatin1String(c.shown));
                } else if (commit == Commit::FocusOut) {
                    p.slider()->setFocus();
                    EXPECT_EQ(p.spinBox()->text(), QLatin1String(c.shown));
                }
                const std::optional<RAID_VOLUME> request = ApplyYes();
                EXPECT_EQ(p.spinBox()->text(), QLatin1String(c.shown));
                // The question names the size each member gets.
                const QString each = QLatin1String(c.shown);
                EXPECT_TRUE(LastBox().text.contains(QStringLiteral("D1 %1, D2 %1").arg(each)))
                    << LastBox().text.toStdString();
                ASSERT_TRUE(request.has_value());
                ASSERT_EQ(request->nMemberCount, 2);
                EXPECT_EQ(uint32_t{request->nMemberSize[0]}, c.member);
                EXPECT_EQ(uint32_t{request->nMemberSize[1]}, c.member);
                EXPECT_EQ(uint32_t{request->nSize}, 2 * c.member);
                page_.reset();
            }
        }
    }
    std::setlocale(LC_ALL, "C");
    QLocale::setDefault(before);
}

// Sizes whose hundredths are a tie (remainder 4: x.125 GB) read as the map and the table read
// them, so the spin box never shows a size the table does not.
TEST_F(AdvSizeControls, TheSpinBoxRoundsSizesAsTheMapAndTableDo)
{
    const CONTROLLER_BLOCK block = EqualFreeDisks(2, 197);  // room 196 = 6 GB + 4 units
    ConfigurationAdvPage& p = Build(&block);
    ChooseLevel(0);
    Tick(0);
    Tick(1);
    p.slotShowSlider(1);
    EXPECT_EQ(p.spinBox()->text(), QStringLiteral("6.12 GB"));
    EXPECT_EQ(p.diskChart(1)->text(), QStringLiteral("New Volume\n(M0) 6.12 GB"));
    p.spinBox()->stepDown();
    EXPECT_EQ(uint32_t{p.newVolume().nMemberSize[0]}, 164u);
    EXPECT_EQ(p.spinBox()->text(), QStringLiteral("5.12 GB"));
    EXPECT_EQ(p.table()->item(0, 3)->text(), QStringLiteral("10.25 GB"));
    // A value set without the remainder is shown as what is applied.
    p.spinBox()->setValue(3.0);
    EXPECT_EQ(uint32_t{p.newVolume().nMemberSize[1]}, 100u);
    EXPECT_EQ(p.spinBox()->text(), QStringLiteral("3.12 GB"));
    EXPECT_EQ(p.slider()->value(), 3);
}

// The spin box shows its widest value, unit and all, for any room a disk can give, in every
// translation; the slider keeps its right end and its gap to the spin box.
TEST_F(AdvSizeControls, TheSpinBoxShowsItsWidestValueWholeInEveryLanguage)
{
    InitQuillonResources();
    struct Case {
        uint32_t capacity;  // of both disks; the room is one unit less
        const char* widest;
    };
    const Case cases[] = {
        {33, "1.00 GB"},
        {29802, "931.28 GB"},
        {320001, "10000.00 GB"},
        {0xFFFFFFFFu, "134217727.94 GB"},
    };
    EXPECT_TRUE(captionfit::InEachLanguage([&](const char* language) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(language) + ", " + c.widest);
            const CONTROLLER_BLOCK block = EqualFreeDisks(2, c.capacity);
            ConfigurationAdvPage& p = Build(&block);
            p.show();
            ChooseLevel(0);
            Tick(0);
            Tick(1);
            p.slotShowSlider(1);
            ASSERT_EQ(p.sizedChartId(), 1);
            EXPECT_EQ(p.spinBox()->text(), QLatin1String(c.widest));
            EXPECT_TRUE(captionfit::Fits(p));
            // The line edit inside, as laid out: 2 px either side of the text and the cursor.
            QCoreApplication::sendPostedEvents();
            const QLineEdit* edit = p.spinBox()->findChild<QLineEdit*>();
            ASSERT_NE(edit, nullptr);
            EXPECT_LE(edit->fontMetrics().horizontalAdvance(p.spinBox()->text()) + 5, edit->width());
            const QRect spin = p.spinBox()->geometry();
            const QRect slider = p.slider()->geometry();
            EXPECT_GE(spin.left(), 180);
            EXPECT_EQ(slider.right(), 578);
            EXPECT_EQ(slider.left() - spin.right() - 1, 7);
            EXPECT_EQ(slider.y(), spin.y());
            page_.reset();
        }
        // LARGE over a 1 GB disk and the largest one: rebinding the controls from the small
        // member to the large one widens the spin box, and back narrows it again.
        CONTROLLER_BLOCK mixed = EqualFreeDisks(2, 33);
        mixed.controllerInfo.disks[1].capacity = 0xFFFFFFFFu;
        ConfigurationAdvPage& p = Build(&mixed);
        ChooseLevel(2);
        Tick(0);
        Tick(1);
        p.slotShowSlider(1);
        EXPECT_EQ(p.spinBox()->text(), QStringLiteral("1.00 GB")) << language;
        EXPECT_EQ(p.spinBox()->width(), 80) << language;
        p.slotShowSlider(6);
        EXPECT_EQ(p.spinBox()->text(), QStringLiteral("134217727.94 GB")) << language;
        EXPECT_TRUE(captionfit::Fits(p)) << language;
        p.slotShowSlider(1);
        EXPECT_EQ(p.spinBox()->width(), 80) << language;
        EXPECT_EQ(p.slider()->geometry(), QRect(295, p.spinBox()->y(), 284, 20)) << language;
        page_.reset();
    }));
}

}  // namespace
