#include "setup/setup_dlg.h"

#include "setup/setup_procs.h"
#include "setup/setup_resources.h"
#include "setup/setup_state.h"
#include "setup/sys/ini_file.h"
#include "setup/sys/language_table.h"
#include "setup/sys/system_hooks.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QRegularExpression>
#include <QScreen>
#include <QThread>

#include <cstdio>

namespace {

// The real work of a wizard run, on the settings the wizard was given.
CSetupDlg::Outcome RunProcedure(const QString& sourceFolder, int mode, const SetupConfig& config)
{
    if (!config.error.isEmpty() || config.installFolder.isEmpty()) {
        ReportConfigError(config);
        return false;
    }
    if (mode != CSetupDlg::kInstall) {
        // A removal that leaves anything names it on the finished page too, below what it told.
        QStringList left;
        QStringList told;
        CSetupDlg::Outcome outcome(UninstallPackage(config, &left, &told));
        if (!left.isEmpty())
            told << StaysText(left, g_hLangDll);
        outcome.note = told.join(QLatin1Char('\n'));
        return outcome;
    }
    InstallNotes notes;
    CSetupDlg::Outcome outcome(InstallPackage(sourceFolder, config, &notes));
    // The table is only read, and stays loaded while the wizard runs. A finished installation
    // says which entries it made and for whom, before what it left out.
    QStringList lines;
    if (outcome.ok)
        lines << EntriesMadeText(notes, g_hLangDll);
    if (const QString left = InstallNotesText(notes, g_hLangDll); !left.isEmpty())
        lines << left;
    outcome.note = lines.join(QLatin1Char('\n'));
    return outcome;
}

const QColor kTitleColour(85, 0, 0);
// The bottom of the panel the texts lie on, in the window's picture.
constexpr int kNoteBottom = 270;
// The top of that panel, where the texts in it begin.
constexpr int kNoteTop = 129;
// Where the progress bar and the launch box lie in it, below the texts.
constexpr int kBarTop = 235;
// The band a finished installation's heading and its folder take, above the panel.
constexpr int kDoneHeadingTop = 45;
constexpr int kDoneHeadingBottom = 100;
constexpr int kLaunchTemplateWidth = 356;  // the launch box's width before it is sized to its picture

// Whether `text` drawn as `label` draws it fits the label's width and `height`.
bool FitsLabel(const CLinkLabel* label, const QString& text, int height)
{
    const QFontMetrics fm(label->drawFont());
    const int format = CLinkLabel::TextFormat(CLinkLabel::TextStyle::Left, false, text);
    const QString shown = CLinkLabel::ShownText(text, format, fm, label->width());
    const QRect need = fm.boundingRect(QRect(0, 0, label->width(), 100000), format, shown);
    return need.width() <= label->width() && need.height() <= height;
}

// `note` above `last` as it fits `label` at `height`: whole, or its first lines that fit and a
// line that counts the others.
QString FittedNote(const CLinkLabel* label, const QString& note, const QString& last, int height)
{
    const QString whole = note + QLatin1Char('\n') + last;
    if (FitsLabel(label, whole, height))
        return whole;
    const QStringList lines = note.split(QLatin1Char('\n'));
    QString text;
    for (qsizetype keep = lines.size() - 1; keep >= 0; --keep) {
        text = QStringList(lines.mid(0, keep)).join(QLatin1Char('\n'));
        if (keep > 0)
            text += QLatin1Char('\n');
        text += MoreStayText(int(lines.size() - keep), g_hLangDll) + QLatin1Char('\n') + last;
        if (FitsLabel(label, text, height))
            break;
    }
    return text;
}

// The finished installation's heading with the folder it went to, as it fits `label`: a folder
// too long for it keeps its start and its end around an ellipsis, and the whole line is told on
// standard error.
QString FittedHeading(const CLinkLabel* label, const QString& done, const SetupConfig& config)
{
    const QString whole = done + QLatin1Char('\n') + InstalledInText(config, g_hLangDll);
    if (FitsLabel(label, whole, label->height()))
        return whole;
    const QFontMetrics fm(label->drawFont());
    SetupConfig shortened = config;
    QString text = done;
    for (int width = label->width(); width > 0; width -= fm.averageCharWidth()) {
        shortened.installFolder = fm.elidedText(config.installFolder, Qt::ElideMiddle, width);
        text = done + QLatin1Char('\n') + InstalledInText(shortened, g_hLangDll);
        if (FitsLabel(label, text, label->height()))
            break;
        text = done;
    }
    std::fprintf(stderr, "%s\n", qPrintable(InstalledInText(config, g_hLangDll)));
    std::fflush(stderr);
    return text;
}

}  // namespace

int SetupThreadProc(SetupThreadParam param)
{
    CSetupDlg* dlg = param.dialog;
    const bool install = param.mode == CSetupDlg::kInstall;
    emit dlg->SetupProgress(install ? CSetupDlg::kInstallStarted : CSetupDlg::kUninstallStarted, 0, true);
    const CSetupDlg::Outcome outcome = dlg->procedure()(param.sourceFolder, param.mode);
    emit dlg->SetupProgress(install ? CSetupDlg::kInstallFinished : CSetupDlg::kUninstallFinished, 1, outcome.ok,
                            outcome.note);
    return 1;
}

namespace {

SetupConfig ConfigOf(const QString& sourceFolder)
{
    SetupConfig config;
    (void)ReadSetupConfig(sourceFolder, &config);
    return config;
}

}  // namespace

CSetupDlg::CSetupDlg(const QString& sourceFolder, int mode, QWidget* parent)
    : CSetupDlg(sourceFolder, mode, ConfigOf(sourceFolder), parent)
{
}

CSetupDlg::CSetupDlg(const QString& sourceFolder, int mode, const SetupConfig& config, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::FramelessWindowHint),
      sourceFolder_(sourceFolder),
      config_(config),
      mode_(mode),
      launch_(new CBmpBtnCtrl(CBmpBtnCtrl::kAutoCheckBox, this)),
      minimize_(new CBmpBtnCtrl(CBmpBtnCtrl::kPushButton, this)),
      titleLine_(new CLinkLabel(1005, this)),
      progress_(new QProgressBar(this)),
      detail_(new CLinkLabel(1002, this)),
      finish_(new CBmpBtnCtrl(CBmpBtnCtrl::kPushButton, this)),
      cancel_(new CBmpBtnCtrl(CBmpBtnCtrl::kPushButton, this)),
      heading_(new CLinkLabel(1001, this)),
      start_(new CBmpBtnCtrl(CBmpBtnCtrl::kDefPushButton, this)),
      procedure_([config](const QString& source, int runMode) { return RunProcedure(source, runMode, config); })
{
    setWindowIcon(QIcon(SetupPicturePath(128)));
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(12);
    font.setBold(true);
    setFont(font);
    progress_->setTextVisible(false);
    progress_->setStyleSheet(QStringLiteral(
        "QProgressBar { border: 1px solid #c8d2f0; border-radius: 3px; background: #2e3f86; }"
        "QProgressBar::chunk { border-radius: 2px; margin: 2px;"
        " background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #9fd8ff, stop:0.5 #47a6f0, stop:1 #2a7cd0); }"));
    launch_->resize(kLaunchTemplateWidth, 24);
    connect(this, &CSetupDlg::SetupProgress, this, &CSetupDlg::OnSetupProgress, Qt::QueuedConnection);
    connect(start_, &QAbstractButton::clicked, this, &CSetupDlg::OnStartClicked);
    connect(finish_, &QAbstractButton::clicked, this, &CSetupDlg::accept);
    connect(cancel_, &QAbstractButton::clicked, this, &CSetupDlg::reject);
    connect(minimize_, &QAbstractButton::clicked, this, &CSetupDlg::OnMinimizeClicked);
    timer_.setInterval(kProgressTimerMs);
    connect(&timer_, &QTimer::timeout, this, &CSetupDlg::OnTimer);

    LoadSkinBitmaps();
    InitTexts();
    ApplyWindowShape();
    LayoutControls();
    // The keyboard's way through the wizard: the start button (the default one), Cancel, then,
    // after an installation, the launch box and Finish. The minimise picture is for the mouse.
    for (CBmpBtnCtrl* b : {start_, cancel_, launch_, finish_})
        b->setFocusPolicy(Qt::StrongFocus);
    setTabOrder(start_, cancel_);
    setTabOrder(cancel_, launch_);
    setTabOrder(launch_, finish_);
}

void CSetupDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (state_ == State::Ready)
        start_->setFocus(Qt::OtherFocusReason);
}

void CSetupDlg::keyPressEvent(QKeyEvent* event)
{
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            CBmpBtnCtrl* target = state_ == State::Finished ? finish_ : start_;
            for (CBmpBtnCtrl* b : {start_, cancel_, finish_}) {
                if (b->hasFocus())
                    target = b;
            }
            if (target->isVisible() && target->isEnabled())
                target->click();
            event->accept();
            return;
        }
    }
    QDialog::keyPressEvent(event);
}

CSetupDlg::~CSetupDlg()
{
    waitForWorker();
}

void CSetupDlg::waitForWorker()
{
    if (worker_)
        worker_->wait();
}

bool CSetupDlg::workerRunning() const
{
    return worker_ && worker_->isRunning();
}

QString CSetupDlg::Text(int id)
{
    return g_hLangDll ? g_hLangDll->text(id) : QString();
}

void CSetupDlg::LoadSkinBitmaps()
{
    if (!face_.load(SetupPicturePath(130)))
        setupsys::Hooks().messageBox(QString(), QStringLiteral("Error loading bitmap"));
    minimize_->LoadBitmaps(134, 134, 135, 0, 136, 0);
    start_->LoadBitmaps(131, 132, 133, 0, 0, 0);
    finish_->LoadBitmaps(131, 132, 133, 0, 0, 0);
    cancel_->LoadBitmaps(131, 132, 133, 0, 0, 0);
    launch_->LoadBitmaps(142, 142, 142, 143, 0, 0);
}

void CSetupDlg::InitTexts()
{
    // The application name of the settings read once; a setup.ini that could not be used names
    // none, and the default stands.
    title_ = config_.iniRead || !config_.appName.isEmpty() ? config_.appName : QStringLiteral("Vexmoor Stavenor");
    // A title is shown, never interpreted: control characters go.
    title_.remove(QRegularExpression(QStringLiteral("[\\x00-\\x1f\\x7f]")));
    if (!title_.isEmpty()) {
        // The wizard's kind in the user's language; English from a table without it.
        QString kind = Text(mode_ == kInstall ? setuptext::kInstallWizard : setuptext::kRemoveWizard);
        if (kind.isEmpty())
            kind = mode_ == kInstall ? QStringLiteral("Installation Wizard") : QStringLiteral("Uninstallation Wizard");
        title_ += QStringLiteral(" - ") + kind;
    }
    title_ = title_.left(setupsys::IniFile::kMaxValueLength);
    titleLine_->SetCaption(title_).SetForeground(kTitleColour).SetTypeface(QStringLiteral("Arial")).SetPointSize(11)
        .SetBold(true).SetTransparentBack(true);
    titleLine_->SetTextStyle(CLinkLabel::TextStyle::LeftNoWordWrap, false);
    setWindowTitle(title_);
    if (mode_ == kInstall) {
        start_->setText(Text(setuptext::kInstall));
        heading_->SetCaption(Text(setuptext::kInstallReady));
        // Where it goes and what it makes, before the start; a setup.ini that cannot be used
        // names no folder.
        const QString intro = Text(setuptext::kInstallIntro);
        const QString installs = config_.installFolder.isEmpty() ? QString() : InstallsIntoText(config_, g_hLangDll);
        detail_->SetCaption(installs.isEmpty() ? intro : installs + QLatin1Char('\n') + intro);
        launch_->setText(Text(setuptext::kLaunchNow));
    } else {
        start_->setText(Text(setuptext::kRemove));
        heading_->SetCaption(Text(setuptext::kRemoveReady));
        detail_->SetCaption(Text(setuptext::kRemoveIntro));
    }
    finish_->setText(Text(setuptext::kFinish));
    cancel_->setText(Text(setuptext::kCancel));
    heading_->SetForeground(Qt::white).SetTypeface(QStringLiteral("Arial")).SetPointSize(10).SetBold(true)
        .SetTransparentBack(true);
    detail_->SetForeground(Qt::white).SetTypeface(QStringLiteral("Arial")).SetPointSize(9).SetBold(true)
        .SetTransparentBack(true);
}

void CSetupDlg::ApplyWindowShape()
{
    if (!face_.isNull())
        setMask(RegionOutsideKey(face_, 0xFF00FF));
    const int w = face_.width(), h = face_.height();
    setFixedSize(w, h);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect s = screen->geometry();
        move(s.x() + s.width() / 2 - w / 2, s.y() + s.height() / 2 - h / 2);
    }
}

void CSetupDlg::LayoutControls()
{
    const int W = width();
    const int R = width();
    titleLine_->setGeometry(14, 7, W - 60, 15 + 4);
    heading_->setGeometry(35, 55, W - 70, 35);
    detail_->setGeometry(200, kNoteTop, W - 230, kBarTop - 2 - kNoteTop);
    minimize_->SizeToBitmap(R - 32, 11);
    start_->SizeToBitmap(R - 272, 380);
    finish_->SizeToBitmap(R - 272, 380);
    finish_->hide();
    cancel_->SizeToBitmap(R - 133, 380);
    launch_->SizeToBitmap(200, kBarTop);
    launch_->hide();
    progress_->setGeometry(205, kBarTop, W - 245, 30);
    progress_->hide();
}

void CSetupDlg::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (!face_.isNull())
        p.drawImage(0, 0, face_);
}

void CSetupDlg::mousePressEvent(QMouseEvent* event)
{
    // The whole face drags the window.
    if (event->button() == Qt::LeftButton) {
        dragging_ = true;
        dragOffset_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
        event->accept();
        return;
    }
    QDialog::mousePressEvent(event);
}

void CSetupDlg::mouseMoveEvent(QMouseEvent* event)
{
    if (dragging_ && (event->buttons() & Qt::LeftButton)) {
        move(event->globalPosition().toPoint() - dragOffset_);
        event->accept();
        return;
    }
    dragging_ = false;
    QDialog::mouseMoveEvent(event);
}

void CSetupDlg::closeEvent(QCloseEvent* event)
{
    if (state_ == State::Ready) {
        QDialog::closeEvent(event);
        return;
    }
    event->ignore();
}

void CSetupDlg::OnStartClicked()
{
    StartSetupThread(mode_);
}

void CSetupDlg::StartSetupThread(int mode)
{
    // Decided here, on the GUI thread, when the worker is started: a second start (a click, a call
    // after the worker ended but before its signals were handled) finds the wizard running.
    if (state_ != State::Ready || workerRunning())
        return;
    state_ = State::Running;
    // The button is disabled at once, so one wizard runs one worker.
    start_->setEnabled(false);
    SetupThreadParam param{sourceFolder_, this, mode};
    worker_.reset(QThread::create(SetupThreadProc, param));
    worker_->start();
}

void CSetupDlg::OnSetupProgress(int phase, int, bool ok, const QString& note)
{
    const bool install = phase == kInstallStarted || phase == kInstallFinished;
    if (phase == kInstallStarted || phase == kUninstallStarted) {
        state_ = State::Running;
        progress_->setRange(0, 100);
        progress_->setValue(0);
        progress_->show();
        start_->setEnabled(false);
        cancel_->setEnabled(false);
        minimize_->setEnabled(false);
        heading_->SetCaption(Text(install ? setuptext::kInstallRunning : setuptext::kRemoveRunning));
        detail_->SetCaption(Text(install ? setuptext::kInstallCopying : setuptext::kRemoveDeleting));
        timer_.start();
        return;
    }
    if (phase != kInstallFinished && phase != kUninstallFinished)
        return;
    timer_.stop();
    state_ = State::Finished;
    if (ok)
        progress_->setValue(100);
    QString told = note;
    if (install && ok) {
        finished_ = 1;
        progress_->hide();
        launch_->show();
        launch_->SetCheck(1);
        // Where it went, under the heading, and what the manager launched now works on, above
        // what the installation left out: a try on the emulator is told from one on the disks.
        heading_->setGeometry(heading_->x(), kDoneHeadingTop, heading_->width(), kDoneHeadingBottom - kDoneHeadingTop);
        heading_->SetCaption(FittedHeading(heading_, Text(setuptext::kInstallDone), config_));
        told = LaunchWorksOnText(g_hLangDll) + (note.isEmpty() ? QString() : QLatin1Char('\n') + note);
        detail_->setGeometry(detail_->x(), kNoteTop, detail_->width(), launch_->y() - 2 - kNoteTop);
    } else if (install) {
        heading_->SetCaption(Text(setuptext::kInstallFailed));
    } else {
        heading_->SetCaption(Text(ok ? setuptext::kRemoveDone : setuptext::kRemoveFailed));
    }
    if (!note.isEmpty() && !(install && ok)) {
        // A note (what stays, what failed) takes the panel's room down to its bottom, where no
        // launch box is offered; the bar has nothing more to tell once the run is over.
        progress_->hide();
        detail_->setGeometry(detail_->x(), detail_->y(), detail_->width(), kNoteBottom - detail_->y());
    }
    const QString last = Text(setuptext::kPressFinish);
    const QString shown = told.isEmpty() ? last : FittedNote(detail_, told, last, detail_->height());
    if (!told.isEmpty() && shown != told + QLatin1Char('\n') + last) {
        // What the page leaves out is still told in full.
        std::fprintf(stderr, "%s\n", qPrintable(told));
        std::fflush(stderr);
    }
    detail_->SetCaption(shown);
    if (!ok)
        g_setupFailed = 1;
    start_->hide();
    cancel_->setEnabled(false);
    minimize_->setEnabled(true);
    finish_->show();
    finish_->setFocus(Qt::OtherFocusReason);
}

void CSetupDlg::OnTimer()
{
    if (progress_->value() < kProgressHold)
        progress_->setValue(progress_->value() + kProgressStep);
}

void CSetupDlg::OnMinimizeClicked()
{
    showMinimized();
}

void CSetupDlg::accept()
{
    if (state_ != State::Finished)
        return;
    if (finished_ == 1)
        g_launchManager = launch_->GetCheck() ? 1 : 0;
    QDialog::accept();
}

void CSetupDlg::reject()
{
    if (state_ != State::Ready)
        return;
    QDialog::reject();
}
