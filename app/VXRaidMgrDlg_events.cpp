// Event presentation: one controller event becomes an event log entry, a skinned pop-up and, when
// the user switched that kind of event on, a mail.
#include <QCoreApplication>
#include <QReadLocker>

#include "MessageWindow.h"
#include "Smtp.h"
#include "VXRaidDefs.h"
#include "VXRaidMgrDlg.h"

namespace {

enum class Snap { Current, Previous };
enum class Subject { Volume, Disk, Controller, UnknownOr };

// How one code is presented. Mail switches are rows of the e-mail page's event list.
struct EventRow {
    int code;
    uint8_t type;       // 0 information, 1 warning, 2 error
    Snap snapshot;
    bool diskEvent;     // diskIndex and arg2 name the disk
    bool volumeModule;  // module and arg1 name the volume (else the disk, "DISK (...)")
    int mailSwitch;
};

// Switches 0 ("RAID in broken mode"), 1 ("Rebuilding process fails") and 3 ("RAID in degrade
// mode") also mail the events their names describe.
constexpr int kSwitchBroken = 0;
constexpr int kSwitchRebuildFails = 1;
constexpr int kSwitchDegraded = 3;

constexpr int kNoSwitch = -1;

constexpr EventRow kRows[] = {
    {1, 0, Snap::Current, false, false, kNoSwitch},  {2, 1, Snap::Previous, false, false, kNoSwitch},
    {3, 0, Snap::Current, true, true, 9},   {4, 0, Snap::Current, false, true, 10},
    {5, 0, Snap::Current, true, true, 9},   {6, 2, Snap::Previous, true, true, 7},
    {7, 2, Snap::Previous, true, true, 7},  {8, 0, Snap::Current, true, true, 9},
    {9, 1, Snap::Previous, true, true, 7},  {10, 2, Snap::Previous, true, true, 7},
    {11, 0, Snap::Current, true, true, 9},  {12, 1, Snap::Previous, true, true, 7},
    {14, 0, Snap::Current, true, true, 9},  {17, 0, Snap::Current, true, false, 9},
    {18, 1, Snap::Previous, true, false, 7}, {19, 2, Snap::Current, true, false, 2},
    {21, 0, Snap::Current, false, true, 11}, {22, 1, Snap::Previous, false, true, 8},
    {25, 1, Snap::Current, false, false, 5}, {26, 1, Snap::Current, false, false, 6},
    {27, 1, Snap::Current, false, false, 4},
};

const EventRow* FindRow(int code)
{
    for (const EventRow& row : kRows)
        if (row.code == code)
            return &row;
    return nullptr;
}

bool MailSwitchOn(const MAIL_INFO& mail, int index)
{
    return index >= 0 && index < kMailEventCount && mail.eventEnabled[index] != 0;
}

bool ExtraSwitchOn(const MAIL_INFO& mail, int code)
{
    switch (code) {
    case kEventMemberInBroken:
    case kEventMemberOutBroken:
        return MailSwitchOn(mail, kSwitchBroken);
    case kEventMemberOutRebuildBroken:
        return MailSwitchOn(mail, kSwitchBroken) || MailSwitchOn(mail, kSwitchRebuildFails);
    case kEventMemberOutRebuildDegraded:
        return MailSwitchOn(mail, kSwitchDegraded) || MailSwitchOn(mail, kSwitchRebuildFails);
    case kEventMemberInDegraded:
    case kEventMemberOutDegraded:
        return MailSwitchOn(mail, kSwitchDegraded);
    default:
        return false;
    }
}

QString Trimmed(const char* bytes, uint8_t length)
{
    QString out;
    CVXRaidAPI::BytesToTrimmedString(bytes, out, length);
    return out;
}

const QString kUnknownRaid = QStringLiteral("Unknown RAID");

}  // namespace

void VXRaidMgrDlg::ShowControllerEvent(int code, unsigned char controller, unsigned char volumeOrPort,
                                       unsigned char disk)
{
    CVXRaidAPI& api = g_VXRaidAPI;
    EVENT_LOG_ENTRY entry;
    entry.dateTime = api.Now();
    entry.diskIndex = 0;
    entry.module.clear();
    entry.arg1.clear();
    entry.arg2.clear();
    entry.arg3.clear();

    const EventRow* row = FindRow(code);
    if (row == nullptr || controller >= kMaxControllers)
        return;
    // Disk events name a port; one outside the five ports names nothing.
    if (row->diskEvent && disk >= kControllerPorts)
        return;

    const CONTROLLER_BLOCK& block =
        row->snapshot == Snap::Current ? m_controllerBlocks[controller] : m_previousBlocks[controller];
    const KRC5X_CONTROLLER_INFO& info = block.controllerInfo;

    auto volumeText = [&info](uint8_t v) {
        if (v >= kControllerVolumes)
            return kUnknownRaid;
        const RAID_PORT& volume = info.volumes[v];
        return QStringLiteral("%1 (%2)").arg(Trimmed(volume.name, sizeof(volume.name)),
                                             Trimmed(volume.tag, sizeof(volume.tag)));
    };
    const DISK_INFO* diskInfo = row->diskEvent ? &info.disks[disk] : nullptr;
    auto diskText = [diskInfo](const char* format) {
        return QString::fromLatin1(format).arg(Trimmed(diskInfo->model, sizeof(diskInfo->model)),
                                               Trimmed(diskInfo->serial, sizeof(diskInfo->serial)));
    };

    entry.type = row->type;
    entry.code = code;
    entry.controllerIndex = controller;
    entry.arg3 = QString::number(info.serialNumber);
    entry.arg2 = diskInfo != nullptr ? diskText("%1 (%2)") : QStringLiteral("NULL");
    entry.diskIndex = diskInfo != nullptr ? disk : 0;

    if (code == kEventControllerPlugged || code == kEventControllerUnplugged) {
        // A board found or lost by a rescan: named by its number.
        entry.module = QString::number(controller + 1);
        entry.arg1 = QStringLiteral("NULL");
    } else if (code >= kEventVoltageAlarm) {
        HW_MONITOR_INFO monitor;
        {
            QReadLocker lock(&snapshotLock);
            monitor = api.hwMonitorInfo[controller];
        }
        entry.module = QString::number(controller + 1);
        if (code == kEventVoltageAlarm) {
            static const char* const kLabels[4] = {"%1V [+1.2V]", "%1V [+3.3V]", "%1V [+5V]", "%1V [+12V]"};
            QStringList channels;
            for (int n = 0; n < 4; ++n) {
                if ((monitor.channelBits & (1u << n)) == 0 || (volumeOrPort & (kFaultVoltageChannel0 << n)) == 0)
                    continue;
                const double volts = static_cast<uint32_t>(monitor.millivolts[n]) / 1000.0;
                channels << QString::fromLatin1(kLabels[n]).arg(QString::asprintf("%.3f", volts));
            }
            entry.arg1 = channels.join(QStringLiteral(" ,"));
        } else if (code == kEventFanAlarm) {
            entry.arg1 = QStringLiteral("%1 RPM").arg(static_cast<uint32_t>(monitor.fanRpm));
        } else {
            entry.arg1 = QStringLiteral("%1 Celsius").arg(monitor.temperature);
        }
    } else if (row->volumeModule) {
        entry.module = volumeText(volumeOrPort);
        entry.arg1 = entry.module;
    } else {
        entry.module = diskText("DISK (%1, %2)");
        entry.arg1 = code == kEventDiskErrors ? QString::number(diskInfo->errorBits) : QStringLiteral("NULL");
    }

    QString text;
    QString englishText;
    CVXRaidAPI::FormatEventText(entry, text, englishText);
    if (code == kEventDiskErrors && (text.isEmpty() || englishText.isEmpty()))
        return;

    PresentEvent(entry, text, englishText,
                 MailSwitchOn(api.mailInfo, row->mailSwitch) || ExtraSwitchOn(api.mailInfo, code));
}

void VXRaidMgrDlg::ShowWatchEvent(unsigned char controller, quint32 serial, bool watched, const QString& why)
{
    if (controller >= kMaxControllers)
        return;
    CVXRaidAPI& api = g_VXRaidAPI;
    EVENT_LOG_ENTRY entry;
    entry.dateTime = api.Now();
    entry.type = watched ? 0 : 1;
    entry.code = watched ? kEventControllerWatchedAgain : kEventControllerNotWatched;
    entry.controllerIndex = controller;
    // Named by its number, as a board a rescan found or lost is.
    entry.module = QString::number(controller + 1);
    entry.arg1 = watched || why.isEmpty() ? QStringLiteral("NULL") : why;
    entry.arg2 = QStringLiteral("NULL");
    entry.arg3 = QString::number(serial);
    entry.diskIndex = 0;
    QString text;
    QString englishText;
    CVXRaidAPI::FormatEventText(entry, text, englishText);
    // No event switch of its own: mailed whenever mail is on for any event.
    bool mailOn = false;
    for (int i = 0; i < kMailEventCount; ++i)
        mailOn = mailOn || MailSwitchOn(api.mailInfo, i);
    PresentEvent(entry, text, englishText, mailOn);
    // The pages and the rebuild line show the board as the monitor now knows it.
    emit InfoChanged();
    if (m_rebuildDisplay)
        UpdateRebuildStatusLine(true);
}

void VXRaidMgrDlg::PresentEvent(const EVENT_LOG_ENTRY& entry, const QString& text, const QString& englishText,
                                bool sendMail)
{
    CVXRaidAPI& api = g_VXRaidAPI;
    QString body;
    if (sendMail && entry.type < 3) {
        static const char* const kHeaders[3] = {"Information:\n", "Warning:\n", "Error:\n"};
        body = QString::fromLatin1(kHeaders[entry.type]) + englishText + QStringLiteral("\n\n");
    }

    // The pop-up destroys itself when closed.
    auto* popup = new MessageWindow(text, entry.type, this, false);
    api.WriteEventLog(entry);
    if (!body.isEmpty()) {
        // The mail warning names the event of a mail that did not reach everyone.
        if (Smtp* mail = api.SendEventMail(body)) {
            mail->setProperty(kMailNameProperty, MailName(entry.dateTime, text));
            mail->setProperty(kMailEventProperty, text.simplified());
        }
    }
    if (!isVisible())
        setVisible(true);
    ShowPopUp(popup);
}

QString VXRaidMgrDlg::MailName(const QDateTime& when, const QString& eventText)
{
    const QString time = when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (eventText.isEmpty())
        return tr("Test mail (outcome at %1):").arg(time);
    // On one line: the event's own text may break its lines.
    return tr("Mail of the event at %1: %2").arg(time, eventText.simplified());
}

QString VXRaidMgrDlg::mailNoticeText() const
{
    return MailNoticeBox::DetailsText(m_mailNotices);
}

void VXRaidMgrDlg::MailNoticesRead()
{
    m_mailNotices.Clear();
}

void VXRaidMgrDlg::ShowMailFailure(const QString& mail, const QString& detail, const QString& event)
{
    // The client's detail is the whole text of one outcome: an unexpected reply carries its own
    // prefix, a refused recipient is named with the server's reply. What the user has not read yet
    // stays in the warning, each outcome with the mail it was.
    // The warning keeps the latest few hundred in full and counts the earlier ones by event.
    m_mailNotices.Add({mail, detail, event});
    const ShellEnvironment& env = Environment();
    if (env.mailFailure) {
        env.mailFailure(mailNoticeText());
        return;
    }
    // The event windows stay above the warning: the mail's outcome comes just after its event's
    // window was shown, and a warning raised over it would hide every event window under it. The
    // open warning takes the outcome where it lies (above this window, as its owner's dialog).
    if (m_mailFailureBox != nullptr) {
        m_mailFailureBox->AddNotice({mail, detail, event});
        return;
    }
    auto* box = new MailNoticeBox(this);
    connect(box, &QDialog::finished, this, &VXRaidMgrDlg::MailNoticesRead);
    connect(box, &MailNoticeBox::cameOnScreen, this, &VXRaidMgrDlg::RaiseOpenPopUps);
    // Read or not, the keys go to the notice the user sees on top next.
    connect(box, &QDialog::finished, this, [this] { FocusTopNotice(true); }, Qt::QueuedConnection);
    // It comes without the focus: the keys stay where the user types (a page's field, the event
    // window on top, a box), and a Return meant for there never closes it unread. The user goes to
    // it with a click or the tray; it takes the focus once the notices over it are closed.
    box->setAttribute(Qt::WA_ShowWithoutActivating, true);
    m_mailFailureBox = box;
    box->SetNotices(m_mailNotices);
    // A box of this window is open: the warning comes beside it, not over its text (it takes no
    // keys before the box is closed).
    if (QWidget* open = openBox())
        box->FitBeside(open->frameGeometry());
    box->show();
}
