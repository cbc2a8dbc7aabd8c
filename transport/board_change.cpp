/*
 * Works out how a RAID create or delete will alter the marks that identify a board, then
 * recognises the board by that alteration in a later scan. ConfigurationChange builds the
 * prediction from the record read at the send, and ExpectBoardChange stores it in one
 * mutex-guarded slot. From then on IsExpectedBoardChange tests pairs of identities against it,
 * both for ChangedBoardPlace here and for PairBoards. Until a change is stored, or once it is
 * forgotten, every such test fails.
 */
#include "transport/board_change.h"

#include <algorithm>
#include <mutex>

namespace {

constexpr int kMarkCapacity = kControllerPorts + kControllerVolumes;

// A view into a BoardIdentity's own mark array, so it must not outlive that board.
struct Marks {
    const uint64_t* begin;
    const uint64_t* end;
    [[nodiscard]] int size() const { return static_cast<int>(end - begin); }
    [[nodiscard]] bool has(uint64_t mark) const { return std::find(begin, end, mark) != end; }
    // Whether every mark of `other` is one of these.
    [[nodiscard]] bool holds(const Marks& other) const
    {
        return std::all_of(other.begin, other.end, [this](uint64_t mark) { return has(mark); });
    }
};

Marks DiskMarks(const BoardIdentity& board)
{
    // Clamping keeps both runs inside the array whatever the counts say. With markCount 5 and
    // diskMarkCount 3, the disks are marks 0 to 2 and the volumes 3 and 4.
    const int count = std::clamp(board.markCount, 0, kMarkCapacity);
    return {board.marks, board.marks + std::clamp(board.diskMarkCount, 0, count)};
}

Marks VolumeMarks(const BoardIdentity& board)
{
    const int count = std::clamp(board.markCount, 0, kMarkCapacity);
    return {board.marks + std::clamp(board.diskMarkCount, 0, count), board.marks + count};
}

bool SameMarks(const Marks& a, const Marks& b) { return a.size() == b.size() && a.holds(b) && b.holds(a); }

// Whether `a` and `b` show one board alike: serial number, product, ports, disks and volumes.
bool ShowAlike(const BoardIdentity& a, const BoardIdentity& b)
{
    // The layout is compared as well because a disk without a serial number leaves no mark.
    return MayBeSameBoard(a, b) && a.layout == b.layout && SameMarks(DiskMarks(a), DiskMarks(b)) &&
           SameMarks(VolumeMarks(a), VolumeMarks(b));
}

// Whether the delete request `request` takes `volume` of the board: a region its records name is
// one of the volume's present members, and it has the volume's capacity and level.
bool DeletesVolume(const RAID_VOLUME& request, const RAID_PORT& volume)
{
    if (volume.inUse == kVolumeEmpty || request.nSize != volume.capacity || request.nRaidLevel != volume.level)
        return false;
    const int named = std::min<int>(request.nMemberCount, kRequestMembers);
    const int members = std::min<int>(volume.memberCount, kRequestMembers);
    for (int j = 0; j < named; ++j)
        for (int m = 0; m < members; ++m) {
            // One shared region is enough; port and member kind must both match.
            const VOLUME_MEMBER& member = volume.members[m];
            if (member.present != 0 && member.port < kControllerPorts && member.port == request.nMemberPort[j] &&
                member.memberKind == request.nMemberSlot[j])
                return true;
        }
    return false;
}

std::mutex g_expectedLock;
bool g_expected = false;
BoardChange g_expectedChange;

}  // namespace

BoardChange ConfigurationChange(const KRC5X_CONTROLLER_INFO& record, const char* product, const RAID_VOLUME* requests,
                                int count, bool creates)
{
    count = std::clamp(requests == nullptr ? 0 : count, 0, kRequestVolumes);
    BoardChange change;
    change.before = IdentityOf(record, product);
    if (creates) {
        // A new volume's mark hashes its tag, which is unknown at the send, so a create can
        // predict only how many marks appear.
        change.kept = change.before;
        change.made = count;
        return change;
    }
    KRC5X_CONTROLLER_INFO left = record;
    for (RAID_PORT& volume : left.volumes)
        for (int r = 0; r < count; ++r)
            if (DeletesVolume(requests[r], volume)) {
                // IdentityOf skips empty slots, so emptying the slot in the copy drops the
                // volume's mark while disks and layout stay as they were.
                volume.inUse = kVolumeEmpty;
                break;
            }
    change.kept = IdentityOf(left, product);
    return change;
}

bool ShowsChange(const BoardChange& change, const BoardIdentity& was, const BoardIdentity& now)
{
    if (!ShowAlike(was, change.before) || !MayBeSameBoard(now, change.before) || now.layout != change.kept.layout)
        return false;
    if (!SameMarks(DiskMarks(now), DiskMarks(change.kept)))
        return false;
    const Marks volumes = VolumeMarks(now);
    const Marks kept = VolumeMarks(change.kept);
    // Marks within one identity are distinct, so the count shows exactly how many are new: with 1
    // kept and 2 made, `now` must show 3. After a delete `made` is 0, so a deleted volume's mark
    // still showing fails the test.
    return volumes.holds(kept) && volumes.size() == kept.size() + std::max(change.made, 0);
}

void ExpectBoardChange(const BoardChange& change)
{
    const std::lock_guard<std::mutex> lock(g_expectedLock);
    g_expectedChange = change;
    g_expected = true;
}

void ForgetBoardChange()
{
    const std::lock_guard<std::mutex> lock(g_expectedLock);
    g_expected = false;
    g_expectedChange = BoardChange{};
}

bool IsExpectedBoardChange(const BoardIdentity& was, const BoardIdentity& now)
{
    // The mutex is not recursive: ShowsChange takes no lock, and callers must not hold this one.
    const std::lock_guard<std::mutex> lock(g_expectedLock);
    return g_expected && ShowsChange(g_expectedChange, was, now);
}

int ChangedBoardPlace(const BoardIdentity* before, int beforeCount, int place, const BoardIdentity* after,
                      int afterCount)
{
    beforeCount = std::clamp(before == nullptr ? 0 : beforeCount, 0, kMaxControllers);
    afterCount = std::clamp(after == nullptr ? 0 : afterCount, 0, kMaxControllers);
    if (place < 0 || place >= beforeCount)
        return -1;
    int8_t previous[kMaxControllers];
    PairBoards(before, beforeCount, after, afterCount, previous);
    // Pairing alone would also accept a board that did not change, and the change alone could fit
    // a twin, so both must agree.
    for (int c = 0; c < afterCount; ++c)
        if (previous[c] == place && IsExpectedBoardChange(before[place], after[c]))
            return c;
    return -1;
}
