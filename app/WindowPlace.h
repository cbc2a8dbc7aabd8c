// Where the program puts the windows it places itself (message windows, detail windows), within
// the work area of a screen: the screen less the panels and the tray that the window manager keeps
// clear of windows. The work area is asked through a seam, so tests give a screen of their own.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

#include <functional>

class QSystemTrayIcon;
class QWidget;

namespace skin {

// The work area of the screen `window` is on (of the primary screen for none, or for a window on
// no screen yet); empty when there is no screen at all. GUI thread only.
QRect ScreenArea(const QWidget* window);

// Puts `area` in place of the screens' own work areas (tests); an empty function gives them back.
void SetScreenArea(std::function<QRect(const QWidget* window)> area);

// The place of the program's tray icon on the screen: the icon the main window gave (SetTrayIcon),
// or what a test put in its place (SetTrayPlace); empty without an icon or when the tray does not
// tell where the icon is. GUI thread only.
QRect TrayPlace();
void SetTrayIcon(QSystemTrayIcon* icon);
void SetTrayPlace(std::function<QRect()> place);

// The part of ScreenArea(window) that a window the program places may take: without the band along
// the screen's edge where the tray icon sits, since a tray panel need not keep its room free of
// windows (trayer does not), and a window placed there would lie under it.
QRect FreeArea(const QWidget* window);

// The step from one window of a cascade to the next: enough of each window stays in sight (its
// caption and its left edge) under the one that comes over it.
inline constexpr int kCascadeStepX = 32;
inline constexpr int kCascadeStepY = 32;

// The top-left corner that a window of `size` takes at `place`, moved as little as it takes to
// lie inside `area` (its top-left corner inside when it is larger than the area).
QPoint KeptInside(QPoint place, QSize size, const QRect& area);

// The place of window number `slot` (0 the first) of a cascade that starts at `first`: each window
// a step right and down from the one before, within `area`. Where a window would leave the area at
// the right or the bottom, the cascade goes on from that side's opposite edge (only that
// coordinate wraps), so the windows keep apart however many come.
QPoint CascadePlace(QPoint first, int slot, QSize size, const QRect& area);

// A window of `size` beside the window `owner` (its frame on the screen) within `area`: to the
// right of it, else to the left, else below, else above, its top (or left) edge in line with the
// owner's as far as the area lets it. When no side has room, it goes into a corner of the area,
// over the owner's edge as little as the area allows: on the side with the most room, and where it
// covers the least of the owner's caption band (kOwnerCaptionBand rows: its title and its close and
// minimise buttons), so the owner can still be closed or moved.
QPoint BesidePlace(const QRect& owner, QSize size, const QRect& area);

// The rows at the top of a window that hold its caption and its window buttons.
inline constexpr int kOwnerCaptionBand = 48;

// The gap between a window placed beside its owner and the owner.
inline constexpr int kBesideGap = 8;

}  // namespace skin
