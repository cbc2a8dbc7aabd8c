// The volume that the advanced configuration page builds from ticked disks, kept apart from the
// widgets: which disks are members, where each member's extent lies on its disk and how large it
// is, the size limits the size controls offer, and the rules that decide whether the request may
// be applied. The page feeds it the ticked ports and repaints the lines it names.
#pragma once

#include <QString>

#include <cstdint>
#include <vector>

#include "transport/krc5x_records.h"

namespace advsel {

inline constexpr int kLevelRaid0 = 0;
inline constexpr int kLevelRaid1 = 1;
inline constexpr int kLevelLarge = 2;
inline constexpr int kLevelRaid3 = 3;
inline constexpr int kLevelClone = 4;
inline constexpr int kLevelRaid5 = 5;
inline constexpr int kLevelRaid10 = 6;

// Where a new member's extent goes on its disk, from what the disk already carries.
struct Place {
    uint8_t usage = 0;   // bit 0: slot A holds an extent, bit 1: slot B does
    uint8_t kind = 0;    // member kind: 0 slot A, 1 slot B
    uint32_t start = 0;  // 32 MB units
    uint32_t room = 0;   // the largest extent the disk can give, 32 MB units
};
Place PlaceOnDisk(const KRC5X_CONTROLLER_INFO& info, int port);

// What one change of the ticked disks did, for the page to repaint.
struct Change {
    bool changed = false;          // false: the ticks were the same; nothing to do at all
    std::vector<int> freeLines;    // ports whose lines show the disk outside the new volume again
    std::vector<int> memberLines;  // ports whose lines show their member extent (in member order)
    bool tableChanged = false;     // the new volume's row of the RAID table changed
};

class Selection {
public:
    // Starts over for `level` (-1: none): no member, no tick recorded.
    void restart(int level);
    // The ports ticked now, ascending (at most five). Compares them with the ticks of the last
    // change and adds or removes the one disk that changed.
    Change update(const KRC5X_CONTROLLER_INFO& info, const int* ports, int n);

    [[nodiscard]] const RAID_VOLUME& volume() const { return volume_; }
    [[nodiscard]] int level() const { return volume_.nRaidLevel; }
    [[nodiscard]] int memberCount() const;
    // Member index of `port`, -1 when it is not a member.
    [[nodiscard]] int memberIndex(int port) const;
    [[nodiscard]] int tickedCount() const { return tickedCount_; }
    [[nodiscard]] const int* tickedPorts() const { return ticked_; }
    // Sets the size the size controls chose: for LARGE only the member on `port`, else every
    // member; the volume size follows.
    void applySize(int port, uint32_t size);

private:
    void addMember(const KRC5X_CONTROLLER_INFO& info, int port, Change& change);
    void removeMember(int port);
    void updateSize();

    RAID_VOLUME volume_{};
    int tickedCount_ = 0;
    int ticked_[5] = {};
};

// Limits of the size controls for a room of `room` units: the spin box offers whole GB plus the
// room's remainder below a GB, the slider whole GB.
struct SizeLimits {
    bool usable = false;  // false for a room under 1 GB: the controls do not open
    int remainder = 0;    // room & 31
    double spinMinimum = 0;
    double spinMaximum = 0;
    int sliderMaximum = 0;
};
SizeLimits LimitsForRoom(uint32_t room);
// The size the controls stand for: whole GB of the spin box value, plus the remainder.
uint32_t SizeFromControls(double spinValue, int remainder);

// The room that bounds the size controls when the new-volume extent on the line of `port` is
// pressed: that member's room for LARGE, the smallest member room for the other levels. False
// when the controls must not open: no such member, a member disk with both slots taken, a member
// already larger than the room, or a room under 1 GB.
bool SliderRoom(const KRC5X_CONTROLLER_INFO& info, const RAID_VOLUME& volume, int port, uint32_t* room);

// Apply and Cancel after a change of the ticked disks (`ticked` disks, the volume's level).
bool TicksAllowApply(int ticked, int level, bool passwordBoxOn, bool passwordTyped);
// The create request is complete enough for Apply: a checked level equal to the volume's, two
// members or more (three for RAID 3, CLONE and RAID 5, four for RAID 10) and a non-zero size.
bool CreateComplete(int checkedLevel, const RAID_VOLUME& volume);

// Refusals of a create request on Apply, checked in this order.
enum class CreateCheck { Ok, Empty, Raid1TooManyDisks, Raid10DiskCount, ZeroSize };
CreateCheck CheckCreate(const RAID_VOLUME& volume);

}  // namespace advsel
