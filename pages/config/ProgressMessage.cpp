/*
 * Runs one progress window by swapping handlers on a single clock signal. startProgress connects
 * TimeOut to the climbing slot; a good verdict exchanges it for the closing slot, which fills the
 * bar and then hides the window. A bad verdict, a withdrawal and the give-up signal hide it at
 * once instead. bConfigFailed turns away what arrives after such an end, and bVerdict keeps the
 * give-up from overtaking a verdict whose bar is still filling; startProgress clears both. The
 * reboot call alone has a worker thread, and the destructor waits for it.
 */
#include "ProgressMessage.h"

#include <QCoreApplication>
#include <QFont>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QProgressBar>
#include <QReadLocker>
#include <QThread>
#include <QTimer>
#include <QWriteLocker>

#include "PageDialogs.h"
#include "RequestTexts.h"
#include "SkinPictures.h"
#include "transport/system_utils.h"

// ---- The clock --------------------------------------------------------------------------------

ProgressMessageTimerThread::ProgressMessageTimerThread(QObject* parent) : QObject(parent)
{
    m_timer = new QTimer(this);
    m_timer->setInterval(kTickMs);
    // Qt's default coarse timer may be off by about 5 percent, which over 1000 ticks of 60 ms
    // could move the give-up by some 3 seconds.
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, &ProgressMessageTimerThread::tick);
}

ProgressMessageTimerThread::~ProgressMessageTimerThread() = default;

// Leaves m_stop as it is, so after a stop() the clock ticks again only when reset() comes first;
// startProgress therefore calls stop, reset and start in that order.
void ProgressMessageTimerThread::start()
{
    m_running = true;
    if (!m_manual)
        m_timer->start();
}

void ProgressMessageTimerThread::stop()
{
    // The flags are needed besides the QTimer: a tick() already under way, or one called by hand,
    // ends at its next check of them.
    m_stop = true;
    m_tick = 1;
    m_running = false;
    m_timer->stop();
}

void ProgressMessageTimerThread::reset()
{
    m_stop = false;
    m_tick = 1;
}

void ProgressMessageTimerThread::setManualTicks(bool manual)
{
    m_manual = manual;
    if (manual)
        m_timer->stop();
    else if (m_running)
        m_timer->start();
}

void ProgressMessageTimerThread::tick()
{
    if (m_stop || !m_running)
        return;
    emit TimeOut();
    // A slot of TimeOut may have stopped the clock: then this tick ends here.
    if (m_stop || !m_running)
        return;
    // The count begins at 1, so this first holds on the 1000th tick, 60 s after the start. The 0
    // set here becomes 1 again through the increment below.
    if (m_tick % kGiveUpTicks == 0) {
        m_tick = 0;
        emit ConfigFail();
    }
    ++m_tick;
}

// ---- The dialog -------------------------------------------------------------------------------

namespace {

// The dialog's own texts (translated in the context "ProgressMessage").
constexpr const char* kWindowTitle = QT_TRANSLATE_NOOP(
    "ProgressMessage", "Configure Progress Window");
constexpr const char* kWaitText = QT_TRANSLATE_NOOP(
    "ProgressMessage", "Doing RAID Configuration need some time. Please wait...");
constexpr const char* kFailText = QT_TRANSLATE_NOOP(
    "ProgressMessage", "RAID Configuration fail! Please retry it.");
constexpr const char* kRebootQuestion = QT_TRANSLATE_NOOP(
    "ProgressMessage",
    "RAID Configuration is NOT done successfully! The configuration might work properly if you restart the RAID "
    "device manually and reboot the system.\nDo you want to reboot the system now?");
constexpr const char* kRebootRefused = QT_TRANSLATE_NOOP(
    "ProgressMessage", "The system could not be restarted.\n%1");

QString Tr(const char* text)
{
    return QCoreApplication::translate("ProgressMessage", text);
}

// A failure text as the failure boxes draw it: red, font size 4, its line breaks kept.
QString RedNotice(const QString& text)
{
    // Escaping comes first; the other way round the break tags would be escaped too and shown as
    // text.
    QString body = text.toHtmlEscaped();
    body.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    return QStringLiteral("<font size=4 color=red>%1</font>").arg(body);
}

}  // namespace

// Leaves the child pointers null and ConfigFail unconnected, which is why the slots and
// startProgress test progressBarWidget before they use it.
ProgressMessage::ProgressMessage(QWidget* parent) : QDialog(parent, Qt::Window | Qt::FramelessWindowHint) {}

ProgressMessage::ProgressMessage(const QString& title, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::FramelessWindowHint), szTitle(title)
{
    setModal(true);
    setImagePaths(QStringLiteral(":/Images/messageGUI.bmp"), QStringLiteral(":/Images/messageGUI_mask.bmp"),
                  QStringLiteral(":/Images/message_info.bmp"));
    // The message windows' face, outline and banner: decoded once for all of them. The outline
    // comes from the shared mask; the mask picture itself waits for a use.
    for (int i = 0; i < 3; ++i)
        pixmaps[i] = i == 1 ? new QPixmap() : new QPixmap(skin::SharedPicture(szImagePaths[i]));
    skin::DeferPicture(pixmaps[1], szImagePaths[1]);

    const QPixmap& face = *pixmaps[0];
    const QRegion outline = skin::MaskRegion(pixmaps[1]);
    if (!outline.isEmpty())
        setMask(outline);
    QPalette pal = palette();
    pal.setBrush(QPalette::All, backgroundRole(), QBrush(face));
    setPalette(pal);
    setAutoFillBackground(true);
    // A missing face picture still gives the window a size; the banner falls back in the same way,
    // to 229 by 45, and the widgets below take their width from it.
    resize(face.isNull() ? QSize(335, 264) : face.size());
    setWindowTitle(Tr(kWindowTitle));

    const QPixmap& bannerPicture = *pixmaps[2];
    const int bannerWidth = bannerPicture.isNull() ? 229 : bannerPicture.width();
    labelBanner = new QLabel(this);
    labelBanner->setPixmap(bannerPicture);
    labelBanner->setGeometry(52, 60, bannerWidth, bannerPicture.isNull() ? 45 : bannerPicture.height());

    labelText = new QLabel(this);
    labelText->setText(QStringLiteral("<font color=blue>%1</font>")
                           .arg(Tr(kWaitText).toHtmlEscaped()));
    QFont font(QStringLiteral("Verdana"), 9);
    font.setWeight(QFont::Bold);
    labelText->setFont(font);
    labelText->setWordWrap(true);
    labelText->setAlignment(Qt::AlignTop);
    // A QRect made from two points includes both corners: with a banner 229 wide the text spans x
    // 60 to 272, so 213 pixels, and y 113 to 162, so 50.
    labelText->setGeometry(QRect(QPoint(60, 113), QPoint(bannerWidth + 43, 162)));

    progressBarWidget = new QProgressBar(this);
    progressBarWidget->setRange(0, 100);
    progressBarWidget->setValue(0);
    progressBarWidget->setTextVisible(true);
    progressBarWidget->setStyleSheet(QStringLiteral(
        "QProgressBar { border: 2px solid grey; border-radius: 5px; text-align: center;} QProgressBar::chunk { "
        "background-color: #CD96CD; width: 10px; margin: 0.5px;}"));
    progressBarWidget->setGeometry(QRect(QPoint(55, 166), QPoint(bannerWidth + 48, 200)));

    connect(&timer, &ProgressMessageTimerThread::ConfigFail, this, &ProgressMessage::slotConfigFail);
}

// The worker's function uses this dialog, so its thread must have ended before the members go. The
// wait has no time limit: it lasts until RebootSystem has returned. A refusal box still queued for
// the dialog is dropped by Qt along with its receiver.
ProgressMessage::~ProgressMessage()
{
    timer.stop();
    if (rebootWorker != nullptr) {
        rebootWorker->wait();
        delete rebootWorker;
    }
    for (QPixmap* p : pixmaps) {
        skin::ForgetPicture(p);
        delete p;
    }
}

void ProgressMessage::setImagePaths(const QString& background, const QString& mask, const QString& banner)
{
    szImagePaths[0] = background;
    szImagePaths[1] = mask;
    szImagePaths[2] = banner;
}

// The lock covers bConfigFailed alone; bVerdict, bShown and the connection flags are plain members
// and belong to the GUI thread.
bool ProgressMessage::failed() const
{
    QReadLocker lock(&failedLock);
    return bConfigFailed;
}

void ProgressMessage::setFailed()
{
    QWriteLocker lock(&failedLock);
    bConfigFailed = true;
}

void ProgressMessage::startProgress()
{
    // A new request: whatever the last one left connected goes first.
    disconnectBars();
    bShown = true;
    bVerdict = false;
    {
        QWriteLocker lock(&failedLock);
        bConfigFailed = false;
    }
    if (progressBarWidget != nullptr)
        progressBarWidget->setValue(progressBarWidget->minimum());
    // The flag mirrors the connection. Qt would accept the same connection twice, and the bar
    // would then rise two percent per tick.
    bStartBarConnected = true;
    connect(&timer, &ProgressMessageTimerThread::TimeOut, this, &ProgressMessage::slotStartProgressBar);
    timer.stop();
    timer.reset();
    timer.start();
}

void ProgressMessage::disconnectStartBar()
{
    if (bStartBarConnected) {
        disconnect(&timer, &ProgressMessageTimerThread::TimeOut, this, &ProgressMessage::slotStartProgressBar);
        bStartBarConnected = false;
    }
}

void ProgressMessage::disconnectCloseBar()
{
    if (bCloseBarConnected) {
        disconnect(&timer, &ProgressMessageTimerThread::TimeOut, this, &ProgressMessage::slotCloseProgressBar);
        bCloseBarConnected = false;
    }
}

void ProgressMessage::disconnectBars()
{
    disconnectStartBar();
    disconnectCloseBar();
}

// From 0 the 90th tick reaches 90, after 5.4 s, and the 91st only disconnects. The clock itself
// runs on, because the give-up is counted on it.
void ProgressMessage::slotStartProgressBar()
{
    if (progressBarWidget == nullptr)
        return;
    if (progressBarWidget->value() < 90) {
        progressBarWidget->setValue(progressBarWidget->value() + 1);
    } else {
        disconnectStartBar();
    }
}

// Fills from wherever the verdict found the bar. From 90, ten ticks reach 100 and the eleventh
// closes the window, so the full bar stays visible for one tick; from 30 it takes 70 ticks and one
// more.
void ProgressMessage::slotCloseProgressBar()
{
    if (progressBarWidget == nullptr)
        return;
    if (progressBarWidget->value() < progressBarWidget->maximum()) {
        progressBarWidget->setValue(progressBarWidget->value() + 1);
        return;
    }
    bShown = false;
    hide();
    progressBarWidget->setValue(progressBarWidget->minimum());
    disconnectCloseBar();
    timer.stop();
}

// A repeated true changes nothing, but a false that follows a true while the bar is filling still
// closes the window as failed. After a failure, a give-up or a withdrawal both are ignored until
// the next startProgress.
void ProgressMessage::slotCloseProgressMessage(bool bSuccess)
{
    if (failed())
        return;
    if (bSuccess) {
        if (bVerdict)
            return;
        bVerdict = true;
        disconnectStartBar();
        if (!bCloseBarConnected) {
            bCloseBarConnected = true;
            connect(&timer, &ProgressMessageTimerThread::TimeOut, this, &ProgressMessage::slotCloseProgressBar);
        }
        return;
    }
    // The window and its clock are finished first: the box below does not block, so ticks would
    // otherwise go on behind it.
    closeUnjudged();
    PageDialogsSeam().openRichText(nullptr, QMessageBox::Critical, szTitle, RedNotice(WithBoard(Tr(kFailText))),
                                   QMessageBox::Ok, QMessageBox::NoButton, {});
}

void ProgressMessage::closeUnjudged()
{
    bVerdict = true;
    // Set for a withdrawal as well, so failed() is then true although no failure was shown; that
    // is what shuts out a late verdict.
    setFailed();
    bShown = false;
    hide();
    if (progressBarWidget != nullptr)
        progressBarWidget->setValue(progressBarWidget->minimum());
    disconnectBars();
    timer.stop();
}

void ProgressMessage::withdraw()
{
    if (failed())
        return;
    closeUnjudged();
}

void ProgressMessage::slotConfigFail()
{
    // Once a verdict has arrived (or a failure path ran) a give-up tick changes nothing.
    if (failed() || bVerdict)
        return;
    // Recorded before ProgressWindowClosed goes out, so a verdict that arrives from within a slot
    // of that signal is dropped.
    setFailed();
    bShown = false;
    hide();
    emit ProgressWindowClosed();
    if (progressBarWidget != nullptr)
        progressBarWidget->setValue(progressBarWidget->minimum());
    disconnectBars();
    timer.stop();
    askReboot();
}

QString ProgressMessage::WithBoard(const QString& text) const
{
    const QString line = boardName ? OnBoardLine(boardName()) : QString();
    return line.isEmpty() ? text : text + QStringLiteral("\n\n") + line;
}

void ProgressMessage::askReboot()
{
    PageDialogsSeam().openRichText(nullptr, QMessageBox::Critical, szTitle, RedNotice(WithBoard(Tr(kRebootQuestion))),
                                   QMessageBox::Yes | QMessageBox::No, QMessageBox::No,
                                   [this](QMessageBox::StandardButton answer) {
                                       if (answer == QMessageBox::Yes)
                                           reboot();
                                   });
}

// A worker left over from an earlier, refused request is deleted here, so the user can try again
// after a later give-up. While one is still running, a further Yes does nothing.
void ProgressMessage::reboot()
{
    if (rebootWorker != nullptr) {
        if (rebootWorker->isRunning())
            return;  // one request at a time
        delete rebootWorker;
        rebootWorker = nullptr;
    }
    // The request may wait for the system's answer: not on the GUI thread.
    rebootWorker = QThread::create([this] {
        const platform::RebootResult result = RebootSystem();
        if (result.requested)
            return;
        const QString reason = QString::fromStdString(result.reason);
        // Boxes belong to the GUI thread, so the worker only posts the call. The reason is
        // captured by value, since the worker may have ended before the box opens.
        QMetaObject::invokeMethod(
            this,
            [this, reason] {
                PageDialogsSeam().open(nullptr, QMessageBox::Warning, szTitle,
                                       Tr(kRebootRefused).arg(reason), QMessageBox::Ok,
                                       QMessageBox::NoButton, {});
            },
            Qt::QueuedConnection);
    });
    rebootWorker->start();
}

// True when no reboot was asked for or the worker ended in time, false when the time ran out.
// After true a refusal box may still be waiting in the event queue.
bool ProgressMessage::waitForReboot(unsigned long milliseconds)
{
    return rebootWorker == nullptr || rebootWorker->wait(QDeadlineTimer(static_cast<qint64>(milliseconds)));
}

void ProgressMessage::mousePressEvent(QMouseEvent* event)
{
    bDragging = true;
    dragStartPos = event->globalPosition().toPoint();
    // Global minus local position is the window's own corner. A press at global (500, 400) and
    // local (20, 30) gives (480, 370); dragging to (510, 395) then moves the window to (490, 365).
    windowStartPos = dragStartPos - event->position().toPoint();
}

void ProgressMessage::mouseReleaseEvent(QMouseEvent*)
{
    bDragging = false;
}

void ProgressMessage::mouseMoveEvent(QMouseEvent* event)
{
    if (bDragging)
        move(windowStartPos + (event->globalPosition().toPoint() - dragStartPos));
}
