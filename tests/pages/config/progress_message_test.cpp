// The progress dialog under injected ticks: the climb to 90 %, a verdict true at 40 % and after
// 90 %, the failure verdict, the give-up after 1000 ticks with its reboot question (Yes, No, and
// a refused reboot), a late give-up tick after a verdict, and a new request right after a close.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBitmap>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextDocument>
#include <QTranslator>

#include <memory>

#include "ProgressMessage.h"
#include "page_dialogs_recorder.h"
#include "platform/system.h"
#include "quillon_resources.h"

namespace {

// `markup` draws `plain` in red at font size 4 (one step above the normal 3), line breaks kept.
void ExpectRedNotice(const QString& markup, const QString& plain)
{
    EXPECT_TRUE(markup.startsWith(QLatin1String("<font size=4 color=red>"))) << markup.toStdString();
    QTextDocument document;
    document.setHtml(markup);
    QString drawn = document.toPlainText();
    drawn.replace(QChar::LineSeparator, QLatin1Char('\n'));
    EXPECT_EQ(drawn, plain);
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            EXPECT_EQ(format.foreground().color(), QColor(Qt::red)) << it.fragment().text().toStdString();
            EXPECT_EQ(format.property(QTextFormat::FontSizeAdjustment).toInt(), 1);
        }
}

class Progress : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitQuillonResources();
        // The headless platform cannot shape windows; its note about that is noise.
        static const QtMessageHandler previous =
            qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& message) {
                if (message.startsWith(QLatin1String("This plugin does not support")))
                    return;
                if (previous != nullptr)
                    previous(type, context, message);
            });
        rebooter = std::make_shared<platform::RecordingRebooter>();
        platform::SetRebooter(rebooter);
        dialog = std::make_unique<ProgressMessage>(QStringLiteral("Stavenor"), nullptr);
        dialog->timerThread().setManualTicks(true);
        closed = std::make_unique<QSignalSpy>(dialog.get(), &ProgressMessage::ProgressWindowClosed);
        Start();
    }
    void TearDown() override
    {
        dialog.reset();
        platform::SetRebooter(nullptr);
    }
    void Start()
    {
        dialog->show();
        dialog->startProgress();
    }
    void Ticks(int n)
    {
        for (int i = 0; i < n; ++i)
            dialog->timerThread().tick();
    }
    int Value() const { return dialog->progressBar()->value(); }

    PageDialogsRecorder boxes;
    std::shared_ptr<platform::RecordingRebooter> rebooter;
    std::unique_ptr<ProgressMessage> dialog;
    std::unique_ptr<QSignalSpy> closed;
};

TEST_F(Progress, IsTheSkinnedBoxWithItsWaitingText)
{
    EXPECT_EQ(dialog->size(), QSize(335, 264));
    EXPECT_TRUE(dialog->isModal());
    EXPECT_TRUE(dialog->textLabel()->text().contains(QStringLiteral("Please wait...")));
    EXPECT_EQ(dialog->progressBar()->geometry(), QRect(55, 166, 223, 35));
    EXPECT_EQ(dialog->textLabel()->geometry(), QRect(60, 113, 213, 50));
    // Cut to the message windows' outline (the shared one; the mask picture is not decoded for it).
    EXPECT_EQ(dialog->mask(), QRegion(QBitmap::fromImage(QImage(QStringLiteral(":/Images/messageGUI_mask.bmp")))));
}

TEST_F(Progress, AVerdictAtFortyPercentFillsOneStepPerTickAndClosesOnTheTickAfterFull)
{
    Ticks(40);
    EXPECT_EQ(Value(), 40);
    dialog->slotCloseProgressMessage(true);
    Ticks(1);
    EXPECT_EQ(Value(), 41);
    Ticks(59);
    EXPECT_EQ(Value(), 100);
    EXPECT_TRUE(dialog->isVisible());
    Ticks(1);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(dialog->isShownFlag());
    EXPECT_EQ(Value(), 0);
    EXPECT_FALSE(dialog->timerThread().isRunning());
    EXPECT_EQ(closed->count(), 0);
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(Progress, TheClimbWaitsAtNinetyAndAVerdictFillsFromThere)
{
    Ticks(500);
    EXPECT_EQ(Value(), 90);
    dialog->slotCloseProgressMessage(true);
    Ticks(10);
    EXPECT_EQ(Value(), 100);
    Ticks(1);
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(Progress, AFailureVerdictClosesOnceWithItsMessage)
{
    Ticks(30);
    boxes.answerOpenAtOnce = false;
    dialog->slotCloseProgressMessage(false);
    EXPECT_TRUE(dialog->failed());  // set before the box is answered
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(Value(), 0);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].icon, QMessageBox::Critical);
    EXPECT_EQ(boxes.boxes[0].title, QStringLiteral("Stavenor"));
    EXPECT_TRUE(boxes.boxes[0].rich);
    ExpectRedNotice(boxes.boxes[0].text, QStringLiteral("RAID Configuration fail! Please retry it."));
    EXPECT_FALSE(boxes.boxes[0].modal);
    EXPECT_EQ(closed->count(), 0);

    // A second failure, a give-up and late ticks show nothing more.
    dialog->slotCloseProgressMessage(false);
    dialog->slotConfigFail();
    Ticks(2000);
    EXPECT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(closed->count(), 0);
}

// A translation's markup characters are shown as text inside the red notice.
TEST_F(Progress, AFailureTextIsShownAsWrittenInsideItsMarkup)
{
    class Odd final : public QTranslator {
    public:
        QString translate(const char* context, const char* source, const char*, int) const override
        {
            if (qstrcmp(context, "ProgressMessage") == 0 && QByteArray(source).contains("fail!"))
                return QStringLiteral("<b>Fehler</b> & \"nochmal\"\n<br>");
            return QString();
        }
        bool isEmpty() const override { return false; }
    } odd;
    QCoreApplication::installTranslator(&odd);
    dialog->slotCloseProgressMessage(false);
    QCoreApplication::removeTranslator(&odd);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    ExpectRedNotice(boxes.boxes[0].text, QStringLiteral("<b>Fehler</b> & \"nochmal\"\n<br>"));
}

// The failure and the reboot question name the request's board as the window names it when each
// comes (the number it has then): the line under the text, inside the same red notice.
TEST_F(Progress, TheFailureAndTheRebootQuestionNameTheBoard)
{
    QString name = QStringLiteral("controller 1 (serial 77, model KRC5X-R1 RAID Controller)");
    dialog->setBoardName([&name] { return name; });
    boxes.answerOpenAtOnce = false;
    dialog->slotCloseProgressMessage(false);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    ExpectRedNotice(boxes.boxes[0].text,
                    QStringLiteral("RAID Configuration fail! Please retry it.\n\nOn controller 1 (serial 77, model "
                                   "KRC5X-R1 RAID Controller)."));
    boxes.answerPending(QMessageBox::Ok);

    // The next request's board is listed second by the time its window gives up.
    boxes.boxes.clear();
    Start();
    name = QStringLiteral("controller 2 (serial 77, model KRC5X-R1 RAID Controller)");
    Ticks(ProgressMessageTimerThread::kGiveUpTicks);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_TRUE(boxes.boxes[0].text.endsWith(
        QStringLiteral("<br><br>On controller 2 (serial 77, model KRC5X-R1 RAID Controller).</font>")))
        << boxes.boxes[0].text.toStdString();
    boxes.answerPending(QMessageBox::No);
}

TEST_F(Progress, NoVerdictGivesUpAfterAThousandTicksAndAsksToReboot)
{
    struct Case {
        QMessageBox::StandardButton answer;
        uint64_t reboots;
    };
    for (const Case c : {Case{QMessageBox::No, 0}, Case{QMessageBox::Yes, 1}}) {
        boxes.boxes.clear();
        closed->clear();
        const uint64_t before = rebooter->RequestCount();
        Start();
        boxes.answerOpenAtOnce = false;
        Ticks(999);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(closed->count(), 0);
        Ticks(1);
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(closed->count(), 1);  // before the question is answered
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_TRUE(dialog->failed());
        const auto& box = boxes.boxes[0];
        EXPECT_EQ(box.icon, QMessageBox::Critical);
        EXPECT_EQ(box.buttons, QMessageBox::Yes | QMessageBox::No);
        EXPECT_EQ(box.defaultButton, QMessageBox::No);
        EXPECT_TRUE(box.rich);
        ExpectRedNotice(box.text, QStringLiteral("RAID Configuration is NOT done successfully! The configuration "
                                                 "might work properly if you restart the RAID device manually and "
                                                 "reboot the system.\nDo you want to reboot the system now?"));
        boxes.answerPending(c.answer);
        ASSERT_TRUE(dialog->waitForReboot(10000));
        EXPECT_EQ(rebooter->RequestCount() - before, c.reboots);
        QCoreApplication::processEvents();
        EXPECT_EQ(boxes.boxes.size(), 1u);  // an accepted reboot shows nothing more
    }
}

TEST_F(Progress, ARefusedRebootIsShown)
{
    rebooter->SetResult({false, "Interactive authentication required."});
    boxes.answers = {QMessageBox::Yes};
    Ticks(1000);
    ASSERT_TRUE(dialog->waitForReboot(10000));
    QCoreApplication::processEvents();
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(boxes.boxes[1].icon, QMessageBox::Warning);
    EXPECT_TRUE(boxes.boxes[1].text.contains(QStringLiteral("Interactive authentication required.")));
}

TEST_F(Progress, AGiveUpTickAfterAVerdictIsIgnored)
{
    Ticks(995);
    dialog->slotCloseProgressMessage(true);
    Ticks(3);   // 91, 92, 93
    dialog->slotConfigFail();  // a give-up already on its way
    Ticks(10);  // passes the 1000th tick
    EXPECT_EQ(closed->count(), 0);
    EXPECT_TRUE(boxes.boxes.empty());
    Ticks(10);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(dialog->failed());
}

TEST_F(Progress, ANewRequestRightAfterACloseStartsAfresh)
{
    Ticks(20);
    dialog->slotCloseProgressMessage(false);
    Start();
    EXPECT_FALSE(dialog->failed());
    EXPECT_TRUE(dialog->timerThread().isRunning());
    EXPECT_EQ(Value(), 0);
    Ticks(5);
    EXPECT_EQ(Value(), 5);
    // The give-up count starts again from the new start.
    Ticks(994);
    EXPECT_EQ(closed->count(), 0);
    Ticks(1);
    EXPECT_EQ(closed->count(), 1);

    // And after a success, too.
    Start();
    dialog->slotCloseProgressMessage(true);
    Ticks(101);
    EXPECT_FALSE(dialog->isVisible());
    Start();
    Ticks(3);
    EXPECT_EQ(Value(), 3);
    EXPECT_TRUE(dialog->isVisible());
}

TEST_F(Progress, EscapeDoesNotDismissTheDialog)
{
    dialog->reject();
    EXPECT_TRUE(dialog->isVisible());
}

}  // namespace

namespace {

TEST_F(Progress, DragsWithAnyButtonAndOnlyWhilePressed)
{
    dialog->move(100, 100);
    const QPoint origin = dialog->pos();
    auto send = [this](QEvent::Type type, const QPoint& local, Qt::MouseButton button) {
        QMouseEvent event(type, QPointF(local), QPointF(dialog->mapToGlobal(local)), button,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button), Qt::NoModifier);
        QApplication::sendEvent(dialog.get(), &event);
    };
    send(QEvent::MouseMove, QPoint(50, 50), Qt::NoButton);
    EXPECT_EQ(dialog->pos(), origin);  // moving without a press does nothing
    send(QEvent::MouseButtonPress, QPoint(50, 50), Qt::RightButton);
    send(QEvent::MouseMove, QPoint(80, 70), Qt::RightButton);
    EXPECT_EQ(dialog->pos(), origin + QPoint(30, 20));
    send(QEvent::MouseButtonRelease, QPoint(80, 70), Qt::RightButton);
    const QPoint dropped = dialog->pos();
    send(QEvent::MouseMove, QPoint(10, 10), Qt::NoButton);
    EXPECT_EQ(dialog->pos(), dropped);
}

}  // namespace
