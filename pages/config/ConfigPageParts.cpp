/*
 * Builds and updates the widgets that a configuration page is made of, and does the bookkeeping
 * that ties a page to one board. The widget functions keep no state of their own except a dynamic
 * property on the table, which names the row to keep in sight. The controller functions work on
 * copies: the snapshot is copied under snapshotLock, a list of boards is made from the copy, and
 * two such lists are compared to find where a board went. After a question, the last function
 * weighs a request's basis against the controllers as they are then and returns a refusal or an
 * empty text.
 */
#include "ConfigPageParts.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QReadLocker>
#include <QTableWidget>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>

#include "ConfigureRaidThread.h"
#include "RaidRequest.h"
#include "VXRaidAPI.h"
#include "VXRaidDefs.h"
#include "transport/discovery.h"

namespace configparts {
namespace {

constexpr int kColumnWidths[5] = {32, 116, 83, 83, 82};

// The table's row that KeepRowInView keeps in sight (-1 none), as a property of the table.
const char* const kRowInView = "quillonRowInView";

// The row is read from the property at each call, so a deferred call acts on the value of that
// moment: -1 after the table was cleared, or a row that has since been removed, scrolls nothing.
void ScrollToKeptRow(QTableWidget* table)
{
    bool ok = false;
    const int row = table->property(kRowInView).toInt(&ok);
    if (!ok || row < 0 || row >= table->rowCount())
        return;
    if (QTableWidgetItem* item = table->item(row, 0))
        table->scrollToItem(item);
}

const char* const kGreyGradient =
    "qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #616161, stop: 0.5 #505050, stop: 0.6 #434343, stop:1 #656565)";

}  // namespace

QFont BoldVerdana()
{
    QFont font(QStringLiteral("Verdana"), 9);
    font.setWeight(QFont::Bold);
    return font;
}

QLabel* CreateControllerCaption(QWidget* page)
{
    auto* caption = new QLabel(page);
    caption->setStyleSheet(QStringLiteral("border: 2px solid white;border-radius: 4px;padding: 2px;color: "
                                          "white;background-color: %1;")
                               .arg(QLatin1String(kGreyGradient)));
    caption->setAlignment(Qt::AlignCenter);
    caption->setFont(BoldVerdana());
    return caption;
}

// With no controller present the no-controller text wins, even over boardGone. The number shown
// counts from one, so place 0 reads as 1.
void SetControllerCaption(QLabel* caption, unsigned char controller, bool boardGone)
{
    if (caption == nullptr)
        return;
    if (boardGone && g_VXRaidAPI.IsControllerPresent())
        caption->setText(BoardGoneCaption());
    else if (g_VXRaidAPI.IsControllerPresent())
        caption->setText(QStringLiteral("%1 %2").arg(VXRaidTr(g_szCommonText[1])).arg(int(controller) + 1));
    else
        caption->setText(VXRaidTr(g_szCommonText[16]));
    caption->repaint();
}

QString LevelName(int level, int memberCount)
{
    if (level == 1 && memberCount > 3)
        level = 6;
    // The name table is indexed directly below, so this check has to come first.
    if (level < 0 || level > 6)
        return QStringLiteral("%1").arg(level);
    return VXRaidTr(g_szRaidLevelName[level]);
}

void CreateLevelRadios(QVBoxLayout* layout, QRadioButton** radios, int count)
{
    for (int i = 0; i < count; ++i) {
        // The radio is made without a parent; a layout installed on a widget gives it that widget,
        // and radios under one parent exclude each other. The array index is the level code, which
        // callers rely on.
        auto* radio = new QRadioButton(VXRaidTr(g_szRaidLevelName[i]));
        radio->setStyleSheet(QStringLiteral("QRadioButton:hover {color: white; background-color: blue;}"));
        radios[i] = radio;
        layout->addWidget(radio);
    }
    layout->addStretch(1);
}

void UncheckRadio(QRadioButton* radio)
{
    if (!radio->isChecked())
        return;
    // Qt ignores setChecked(false) on the checked button of an exclusive group, so the exclusivity
    // is lifted for the one call. toggled(false) is still emitted, and connected slots have to
    // cope with it.
    radio->setAutoExclusive(false);
    radio->setChecked(false);
    radio->setAutoExclusive(true);
}

QGroupBox* CreatePasswordBox(QWidget* page, QLineEdit** edit)
{
    auto* box = new QGroupBox(VXRaidTr(g_szCommonText[18]), page);
    box->setCheckable(true);
    // An unchecked QGroupBox disables its children, so the line edit takes text only while the box
    // is both enabled and checked.
    box->setChecked(false);
    auto* line = new QLineEdit;
    line->setStyleSheet(QStringLiteral(
        "QLineEdit:enabled {border: 2px solid black; border-radius: 2px;}QLineEdit:focus {border: 2px solid blue; "
        "border-radius: 2px;}QLineEdit:disabled {border: 2px solid gray; border-radius: 2px; background-color: "
        "#CEDEDC;}"));
    line->setEchoMode(QLineEdit::Password);
    line->setMaxLength(kRaidPasswordBytes);
    auto* layout = new QVBoxLayout(box);
    layout->addWidget(line);
    layout->addStretch(1);
    box->setAlignment(Qt::AlignHCenter);
    box->setEnabled(false);
    *edit = line;
    return box;
}

QTableWidget* CreateRaidTable(QWidget* page, int* width)
{
    auto* table = new QTableWidget(page);
    table->setColumnCount(5);
    table->verticalHeader()->hide();
    QStringList headers;
    for (const char* title : g_szRaidTableHeader)
        headers << VXRaidTr(title);
    table->setHorizontalHeaderLabels(headers);
    *width = 0;
    // The sum handed back is 32 + 116 + 83 + 83 + 82 = 396, which a page can later pass to
    // FitRaidTableWidths as the target.
    for (int c = 0; c < 5; ++c) {
        table->setColumnWidth(c, kColumnWidths[c]);
        *width += kColumnWidths[c];
    }
    table->horizontalHeader()->setStyleSheet(
        QStringLiteral("QHeaderView::section { background-color: %1; color: white; padding-left: 4px; border: 1px "
                       "solid #6c6c6c;}")
            .arg(QLatin1String(kGreyGradient)));
    table->setStyleSheet(QStringLiteral("background-color: #CEDEDC"));
    return table;
}

void ClearRaidTable(QTableWidget* table)
{
    // Reset before the rows go, so that a scroll still queued by KeepRowInView finds no row to act
    // on.
    table->setProperty(kRowInView, -1);
    table->clearContents();
    for (int r = table->rowCount() - 1; r >= 0; --r)
        table->removeRow(r);
}

void FitRaidTableWidths(QTableWidget* table, int target)
{
    table->resizeColumnsToContents();
    int widths = 0;
    for (int c = 0; c < 5; ++c)
        widths += table->columnWidth(c);
    if (widths >= target)
        return;
    // The name column gets half and the disk column the rest, so no pixel is lost: a spare of 97
    // gives 48 and 49. A spare of 1 halves to 0 and goes to the name column whole.
    const int spare = target - widths;
    const int half = spare / 2;
    if (half >= 1) {
        table->setColumnWidth(1, table->columnWidth(1) + half);
        table->setColumnWidth(4, table->columnWidth(4) + spare - half);
    } else {
        table->setColumnWidth(1, table->columnWidth(1) + spare);
    }
}

void KeepRowInView(QTableWidget* table, int row)
{
    table->setProperty(kRowInView, row);
    // The table lays itself out for its new widths now; the horizontal scroll bar that wide columns
    // need is shown only once the event loop runs again, and then covers the last row. So the row
    // is brought into view now and again after that.
    table->doItemsLayout();
    ScrollToKeptRow(table);
    // The table is the context object, so the call is dropped if the table is destroyed first. The
    // lambda takes no row along, since the table may have been refilled by then.
    QTimer::singleShot(0, table, [table] { ScrollToKeptRow(table); });
}

QPushButton* CreatePageButton(QWidget* page, const QString& text, const QString& toolTip)
{
    auto* button = new QPushButton(text, page);
    button->setFont(BoldVerdana());
    button->setEnabled(false);
    button->setToolTip(toolTip);
    return button;
}

void CopyControllerSnapshot(CONTROLLER_BLOCK* blocks, int* count, bool evenWithoutController)
{
    if (!evenWithoutController && !g_VXRaidAPI.IsControllerPresent()) {
        std::memset(static_cast<void*>(blocks), 0, sizeof(CONTROLLER_BLOCK) * kMaxControllers);
        *count = 0;
        return;
    }
    // Blocks and count are read under one lock, so that the count belongs to the blocks copied
    // with it. It is clamped because callers use it as a bound on arrays of kMaxControllers
    // entries.
    QReadLocker lock(&snapshotLock);
    std::memcpy(static_cast<void*>(blocks), g_VXRaidAPI.controllerBlocks, sizeof(CONTROLLER_BLOCK) * kMaxControllers);
    *count = std::clamp(static_cast<int>(g_VXRaidAPI.nControllerCount), 0, kMaxControllers);
}

BoardList BoardsOf(const CONTROLLER_BLOCK* blocks, int count)
{
    // Takes no lock: the blocks must be the caller's own copy, or the caller must hold
    // snapshotLock as ModelBoards does.
    BoardList list;
    list.count = IdentitiesOfBlocks(blocks, count, list.boards);
    return list;
}

BoardList ModelBoards()
{
    QReadLocker lock(&snapshotLock);
    return BoardsOf(g_VXRaidAPI.controllerBlocks, static_cast<int>(g_VXRaidAPI.nControllerCount));
}

int FollowBoard(const BoardList& before, int place, const BoardList& after)
{
    return FollowListedBoard(before.boards, before.count, place, after.boards, after.count);
}

bool KnowsBoard(const BoardList& before, int place)
{
    return place >= 0 && place < before.count && place < kMaxControllers;
}

bool FollowShownBoard(BoardList& shown, unsigned char& current, const BoardList& now)
{
    const int place = FollowBoard(shown, current, now);
    // Has to be worked out before `shown` is overwritten. If a board at place 1 is now listed at
    // 0, `current` becomes 0 and the result is true; if it is listed nowhere, `current` stays and
    // the result is still true. A place that was not listed before never counts as gone.
    const bool gone = place < 0 && KnowsBoard(shown, current);
    shown = now;
    if (place >= 0 && place != current) {
        current = static_cast<unsigned char>(place);
        return true;
    }
    return gone;
}

QString DeleteTargetLine(unsigned char controller, const KRC5X_CONTROLLER_INFO& info, const uint8_t* volumeSlots,
                         int count)
{
    static const char* const kLine = QT_TRANSLATE_NOOP("ConfigurationPage", "To be deleted on Controller %1: %2");
    // One arg() for both, so that a volume's name is never read for a place marker.
    return QCoreApplication::translate("ConfigurationPage", kLine)
        .arg(QString::number(int(controller) + 1), VolumeNames(info, volumeSlots, count));
}

QString RefusalAfterQuestion(const RequestBasis& basis, unsigned char selected, const QThread& worker)
{
    // The question ran an event loop: another request may have started, or the controllers moved on.
    if (g_VXRaidAPI.IsConfiguring() || worker.isRunning() || ConfigureRaidThread::AnyRequestPending())
        return VXRaidTr(g_szConfigMessage[0]);
    // One copy serves both the check and the text, so the refusal describes the same state that
    // failed the check.
    const ControllersNow now = g_VXRaidAPI.CopyControllersNow();
    if (!basis.StillHolds(now, selected))
        return basis.RefusalText(now);
    return QString();
}

}  // namespace configparts
