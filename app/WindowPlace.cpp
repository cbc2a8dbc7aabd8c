/*
 * Works out where windows go: the area they may use, a cascade of places, and a place beside an
 * owner window. FreeArea takes ScreenArea and cuts off the band that TrayPlace occupies, while
 * CascadePlace and BesidePlace work within whatever area the caller passes and keep to it by
 * clamping or wrapping. The replacement functions and the tray icon are process-wide statics
 * without a lock, and setting them affects later lookups only.
 */
#include "WindowPlace.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QWidget>

#include <algorithm>
#include <utility>

namespace skin {

namespace {

std::function<QRect(const QWidget*)>& AreaSeam()
{
    static std::function<QRect(const QWidget*)> area;
    return area;
}

// The guarded pointer turns null when the icon is destroyed, and TrayPlace then reports an empty
// rectangle.
QPointer<QSystemTrayIcon>& TrayIcon()
{
    static QPointer<QSystemTrayIcon> icon;
    return icon;
}

std::function<QRect()>& TraySeam()
{
    static std::function<QRect()> place;
    return place;
}

// The coordinate `start + steps` wrapped into the `span` places from `low` on.
int Wrapped(int low, int start, qint64 steps, int span)
{
    if (span <= 1)
        return low;
    // The remainder takes the sign of its dividend, so a start left of low needs span added: low
    // 100, start 50, steps 0, span 80 gives -50, then 30, hence 130.
    const qint64 offset = (static_cast<qint64>(start) - low + steps) % span;
    return low + static_cast<int>(offset < 0 ? offset + span : offset);
}

}  // namespace

QRect ScreenArea(const QWidget* window)
{
    // A function set here replaces the screen lookup altogether; setting an empty one brings the
    // lookup back.
    if (AreaSeam())
        return AreaSeam()(window);
    const QScreen* screen = window != nullptr ? window->screen() : nullptr;
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->availableGeometry() : QRect();
}

void SetScreenArea(std::function<QRect(const QWidget* window)> area)
{
    AreaSeam() = std::move(area);
}

QRect TrayPlace()
{
    if (TraySeam())
        return TraySeam()();
    const QSystemTrayIcon* icon = TrayIcon().data();
    return icon != nullptr && icon->isVisible() ? icon->geometry() : QRect();
}

void SetTrayIcon(QSystemTrayIcon* icon)
{
    TrayIcon() = icon;
}

void SetTrayPlace(std::function<QRect()> place)
{
    TraySeam() = std::move(place);
}

QRect FreeArea(const QWidget* window)
{
    QRect area = ScreenArea(window);
    const QRect tray = TrayPlace();
    if (area.isEmpty() || tray.isEmpty() || !area.intersects(tray))
        return area;
    // The edge the icon sits at (within its own size of it) loses the band the icon takes.
    const int reach = std::max(tray.width(), tray.height());
    const int toBottom = area.bottom() - tray.bottom();
    const int toTop = tray.top() - area.top();
    const int toRight = area.right() - tray.right();
    const int toLeft = tray.left() - area.left();
    // Example: area 1000 by 800 at the origin, icon 20 by 20 at (900, 780). The distances are 0
    // down, 780 up, 80 right and 900 left, so the bottom edge moves to 779.
    const int nearest = std::min({toBottom, toTop, toRight, toLeft});
    if (nearest > reach)
        return area;
    QRect free = area;
    // On equal distances the order of these tests decides: an icon exactly in the bottom right
    // corner costs a band at the bottom, not at the right.
    if (nearest == toBottom)
        free.setBottom(tray.top() - 1);
    else if (nearest == toTop)
        free.setTop(tray.bottom() + 1);
    else if (nearest == toRight)
        free.setRight(tray.left() - 1);
    else
        free.setLeft(tray.right() + 1);
    return free.isEmpty() ? area : free;
}

QPoint KeptInside(QPoint place, QSize size, const QRect& area)
{
    if (area.isEmpty())
        return place;
    // right() is the last column inside, hence the + 1. The maximum comes last so that an
    // oversized window keeps its left edge in view: width 1200 in an area of 1000 at 0 gives -200,
    // then 0.
    const int x = std::max(area.left(), std::min(place.x(), area.right() + 1 - size.width()));
    const int y = std::max(area.top(), std::min(place.y(), area.bottom() + 1 - size.height()));
    return {x, y};
}

QPoint CascadePlace(QPoint first, int slot, QSize size, const QRect& area)
{
    const QPoint start = KeptInside(first, size, area);
    const qint64 n = std::max(0, slot);
    if (area.isEmpty())
        return start + QPoint(static_cast<int>(n * kCascadeStepX), static_cast<int>(n * kCascadeStepY));
    // The places a window's left (top) edge may take while it stays inside the area.
    const int spanX = std::max(1, area.width() - size.width() + 1);
    const int spanY = std::max(1, area.height() - size.height() + 1);
    // Each axis wraps on its own, so a window that runs out of height restarts at the top while
    // still moving across.
    return {Wrapped(area.left(), start.x(), n * kCascadeStepX, spanX),
            Wrapped(area.top(), start.y(), n * kCascadeStepY, spanY)};
}

QPoint BesidePlace(const QRect& owner, QSize size, const QRect& area)
{
    const int w = size.width();
    const int h = size.height();
    if (area.isEmpty())
        return {owner.right() + 1 + kBesideGap, owner.top()};
    const bool fitsAcross = w <= area.width();
    const bool fitsDown = h <= area.height();
    // In line with the owner's top edge (beside it) or its left edge (below or above it).
    auto besideAt = [&](int x) { return KeptInside(QPoint(x, owner.top()), size, area); };
    auto belowAt = [&](int y) { return KeptInside(QPoint(owner.left(), y), size, area); };

    const int right = owner.right() + 1 + kBesideGap;
    // The width test matters when the owner lies beyond the area's left edge, where the edge test
    // alone could pass a window that is too wide.
    if (fitsAcross && right + w - 1 <= area.right())
        return besideAt(right);
    const int left = owner.left() - kBesideGap - w;
    if (fitsAcross && left >= area.left())
        return besideAt(left);
    const int below = owner.bottom() + 1 + kBesideGap;
    if (fitsDown && below + h - 1 <= area.bottom())
        return belowAt(below);
    const int above = owner.top() - kBesideGap - h;
    if (fitsDown && above >= area.top())
        return belowAt(above);
    // No side has room: into a corner of the area, as far out as it allows, on the side with the
    // most room first, and where it leaves the most of the owner's caption band (its title and its
    // window buttons) in sight.
    const int roomRight = area.right() - owner.right();
    const int roomLeft = owner.left() - area.left();
    const int roomBelow = area.bottom() - owner.bottom();
    const int roomAbove = owner.top() - area.top();
    const int xs[2] = {roomRight >= roomLeft ? area.right() + 1 - w : area.left(),
                       roomRight >= roomLeft ? area.left() : area.right() + 1 - w};
    const int ys[2] = {roomBelow >= roomAbove ? area.bottom() + 1 - h : area.top(),
                       roomBelow >= roomAbove ? area.top() : area.bottom() + 1 - h};
    const QRect band(owner.left(), owner.top(), owner.width(), std::min(owner.height(), kOwnerCaptionBand));
    QPoint best;
    qint64 bestCovered = -1;
    for (const int y : ys) {
        for (const int x : xs) {
            const QPoint place = KeptInside(QPoint(x, y), size, area);
            const QRect covered = band & QRect(place, size);
            const qint64 n = covered.isEmpty() ? 0 : qint64{covered.width()} * covered.height();
            // Strictly less keeps the earlier corner on a tie, preserving the preference order of
            // xs and ys; -1 marks that no corner was tried yet.
            if (bestCovered < 0 || n < bestCovered) {
                best = place;
                bestCovered = n;
            }
        }
    }
    return best;
}

}  // namespace skin
