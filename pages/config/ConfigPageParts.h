// The parts both configuration pages build alike: the controller caption, the level radios, the
// password box, the RAID table with its column widths, the Apply and Cancel buttons, and the copy
// of the controller snapshot a page draws from. Each page places the parts and connects them.
#pragma once

#include <QFont>
#include <QString>

#include <cstdint>

#include "VXRaidBlock.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QVBoxLayout;
class QWidget;
struct CONTROLLER_BLOCK;
class QThread;
class RequestBasis;

namespace configparts {

// Verdana 9, bold: the caption and the buttons.
QFont BoldVerdana();

// The controller caption (white frame on the grey gradient, centred, bold); the page places it.
QLabel* CreateControllerCaption(QWidget* page);
// "Controller <n>" for `controller` when a controller is present, else the no-controller text.
void SetControllerCaption(QLabel* caption, unsigned char controller, bool boardGone = false);

// The name of a volume's RAID level as the tables show it: RAID 1 of more than three members is
// RAID 10; a code the controller does not report prints as its number.
QString LevelName(int level, int memberCount);

// `count` level radios named by the RAID level names, added to `layout` (then a stretch).
void CreateLevelRadios(QVBoxLayout* layout, QRadioButton** radios, int count);
// Unchecks a radio of an exclusive group.
void UncheckRadio(QRadioButton* radio);

// The checkable, unchecked and disabled password box with its line edit (`*edit`) for a RAID
// password; the page connects and places it.
QGroupBox* CreatePasswordBox(QWidget* page, QLineEdit** edit);

// The five-column RAID table with its header and starting widths; `*width` is their sum.
QTableWidget* CreateRaidTable(QWidget* page, int* width);
// Removes every row.
void ClearRaidTable(QTableWidget* table);
// Brings `row` into view once the widths are set, and keeps it there once the scroll bars they
// call for are in place (until the table is cleared).
void KeepRowInView(QTableWidget* table, int row);
// Sizes the columns to their contents, then spreads what is left of `target` over the name and
// disk columns.
void FitRaidTableWidths(QTableWidget* table, int target);

// A disabled bold button with `text` and `toolTip`; the page connects and places it.
QPushButton* CreatePageButton(QWidget* page, const QString& text, const QString& toolTip);

// The model's controller blocks and count, under snapshotLock, into `blocks` (kMaxControllers
// entries); zeros without a controller present unless evenWithoutController.
void CopyControllerSnapshot(CONTROLLER_BLOCK* blocks, int* count, bool evenWithoutController);

// The boards a page's copy of the snapshot lists, known by their identities, so that the page
// stays on its board when a scan lists the board at another place.
struct BoardList {
    BoardIdentity boards[kMaxControllers];
    int count = 0;
};
[[nodiscard]] BoardList BoardsOf(const CONTROLLER_BLOCK* blocks, int count);
// The boards of the model's snapshot, under snapshotLock.
[[nodiscard]] BoardList ModelBoards();
// Where the board at `place` of `before` is listed in `after` (FollowListedBoard, the rule every
// request finds its board by); -1 when it is not listed there.
[[nodiscard]] int FollowBoard(const BoardList& before, int place, const BoardList& after);
// Whether `before` knows a board at `place`: one is listed there.
[[nodiscard]] bool KnowsBoard(const BoardList& before, int place);
// A page's step to the boards listed `now`: `current` follows its board to where it is listed
// now and `shown` becomes `now`. True when the page's board moved, or when a board it knew is no
// longer listed.
[[nodiscard]] bool FollowShownBoard(BoardList& shown, unsigned char& current, const BoardList& now);

// The line under a delete question that names what it deletes: "To be deleted on Controller <n>:"
// and the names of the volumes in `volumeSlots` (`count` of them) of `info`.
QString DeleteTargetLine(unsigned char controller, const KRC5X_CONTROLLER_INFO& info, const uint8_t* volumeSlots,
                         int count);

// After a question was answered Yes: the refusal to show instead of sending the request built
// before it (another request started meanwhile, or the controllers changed), or an empty text
// when the request may go to the basis's controller, which `selected` must still be.
QString RefusalAfterQuestion(const RequestBasis& basis, unsigned char selected, const QThread& worker);

}  // namespace configparts
