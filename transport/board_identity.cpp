#include "transport/board_identity.h"

#include <algorithm>
#include <cstring>

#include "transport/board_change.h"

namespace {

constexpr uint64_t kFnvOffset = 0xcbf29ce484222325ull;
constexpr uint64_t kFnvPrime = 0x100000001b3ull;

void HashByte(uint64_t& hash, uint8_t byte)
{
    hash ^= byte;
    hash *= kFnvPrime;
}

// The text of a fixed field without its padding (trailing spaces or zeros).
size_t TextLength(const char* text, size_t size)
{
    size_t n = strnlen(text, size);
    while (n > 0 && text[n - 1] == ' ')
        --n;
    return n;
}

void HashText(uint64_t& hash, const char* text, size_t size)
{
    const size_t n = TextLength(text, size);
    for (size_t i = 0; i < n; ++i)
        HashByte(hash, static_cast<uint8_t>(text[i]));
    HashByte(hash, 0);
}

void AddMark(BoardIdentity& identity, uint64_t mark)
{
    const uint64_t* begin = identity.marks;
    const uint64_t* end = begin + identity.markCount;
    if (std::find(begin, end, mark) != end)
        return;
    if (identity.markCount < static_cast<int>(sizeof(identity.marks) / sizeof(identity.marks[0])))
        identity.marks[identity.markCount++] = mark;
}

}  // namespace

BoardIdentity IdentityOf(const KRC5X_CONTROLLER_INFO& info, const char* product)
{
    BoardIdentity identity;
    identity.serial = info.serialNumber;
    if (product != nullptr && TextLength(product, 32) > 0) {
        identity.product = kFnvOffset;
        HashText(identity.product, product, 32);
    }
    for (const DISK_INFO& disk : info.disks) {
        if (disk.portState == kPortStateNone || TextLength(disk.serial, sizeof(disk.serial)) == 0)
            continue;
        uint64_t mark = kFnvOffset;
        HashByte(mark, 'D');
        HashText(mark, disk.model, sizeof(disk.model));
        HashText(mark, disk.serial, sizeof(disk.serial));
        AddMark(identity, mark);
    }
    identity.diskMarkCount = identity.markCount;
    identity.layout = kFnvOffset;
    for (int p = 0; p < kControllerPorts; ++p) {
        const DISK_INFO& disk = info.disks[p];
        HashByte(identity.layout, static_cast<uint8_t>(p));
        if (disk.portState == kPortStateNone)
            continue;
        uint64_t port = kFnvOffset;
        HashText(port, disk.model, sizeof(disk.model));
        for (int b = 0; b < 4; ++b)
            HashByte(port, static_cast<uint8_t>(disk.capacity >> (8 * b)));
        identity.ports[p] = port == 0 ? 1 : port;
        if (TextLength(disk.serial, sizeof(disk.serial)) == 0)
            identity.portsWithoutSerial = static_cast<uint8_t>(identity.portsWithoutSerial | (1u << p));
        HashText(identity.layout, disk.model, sizeof(disk.model));
        for (int b = 0; b < 4; ++b)
            HashByte(identity.layout, static_cast<uint8_t>(disk.capacity >> (8 * b)));
    }
    for (const RAID_PORT& volume : info.volumes) {
        if (volume.inUse == kVolumeEmpty)
            continue;
        if (TextLength(volume.name, sizeof(volume.name)) == 0 && TextLength(volume.tag, sizeof(volume.tag)) == 0)
            continue;
        uint64_t mark = kFnvOffset;
        HashByte(mark, 'V');
        HashText(mark, volume.name, sizeof(volume.name));
        HashText(mark, volume.tag, sizeof(volume.tag));
        AddMark(identity, mark);
    }
    return identity;
}

bool ToldByPlaceOnly(const BoardIdentity& board) { return board.serial == 0 && board.markCount <= 0; }

int SharedMarks(const BoardIdentity& a, const BoardIdentity& b)
{
    int shared = 0;
    const uint64_t* begin = b.marks;
    const uint64_t* end = begin + std::clamp(b.markCount, 0, kControllerPorts + kControllerVolumes);
    for (int i = 0; i < std::clamp(a.markCount, 0, kControllerPorts + kControllerVolumes); ++i)
        if (std::find(begin, end, a.marks[i]) != end)
            ++shared;
    return shared;
}

bool MayBeSameBoard(const BoardIdentity& a, const BoardIdentity& b)
{
    return a.serial == b.serial && (a.product == 0 || b.product == 0 || a.product == b.product);
}

namespace {

constexpr int kMarks = kControllerPorts + kControllerVolumes;

int MarkCount(const BoardIdentity& board) { return std::clamp(board.markCount, 0, kMarks); }
int DiskCount(const BoardIdentity& board) { return std::clamp(board.diskMarkCount, 0, MarkCount(board)); }

// A run of a board's marks: [begin, end).
struct Span {
    int begin = 0;
    int end = 0;
    [[nodiscard]] bool empty() const { return begin >= end; }
};

// The marks that tell `board`: its disks', or for a board that showed no disk its volumes'.
Span Telling(const BoardIdentity& board)
{
    const int disks = DiskCount(board);
    return disks > 0 ? Span{0, disks} : Span{disks, MarkCount(board)};
}

Span All(const BoardIdentity& board) { return {0, MarkCount(board)}; }

bool Shows(const BoardIdentity& board, uint64_t mark)
{
    const uint64_t* begin = board.marks;
    const uint64_t* end = begin + MarkCount(board);
    return std::find(begin, end, mark) != end;
}

// How many of the marks `span` of `board` `shown` shows, leaving out those `except` shows too.
int ShownOf(const BoardIdentity& board, Span span, const BoardIdentity& shown, const BoardIdentity* except)
{
    int n = 0;
    for (int i = span.begin; i < span.end; ++i)
        if (Shows(shown, board.marks[i]) && (except == nullptr || !Shows(*except, board.marks[i])))
            ++n;
    return n;
}

// Whether `it` shows one of the ports `board` showed as it showed it (the disk's model and size),
// or, when `board` showed no disk, none either: a board every port of which shows another disk is
// another board.
bool PortsAlike(const BoardIdentity& board, const BoardIdentity& it)
{
    bool anyDisk = false;
    for (int p = 0; p < kControllerPorts; ++p) {
        if (board.ports[p] == 0)
            continue;
        anyDisk = true;
        if (it.ports[p] == board.ports[p])
            return true;
    }
    return !anyDisk && std::all_of(it.ports, it.ports + kControllerPorts, [](uint64_t port) { return port == 0; });
}

// The ports where `it` shows a disk without a serial number as `rival` showed it there and `board`
// did not: what of `it` is the rival's, though no mark tells it.
int UnnamedLikeRival(const BoardIdentity& board, const BoardIdentity& rival, const BoardIdentity& it)
{
    int n = 0;
    for (int p = 0; p < kControllerPorts; ++p) {
        const unsigned bit = 1u << p;
        const bool unnamed = (it.portsWithoutSerial & bit) != 0 && it.ports[p] != 0;
        if (unnamed && (rival.portsWithoutSerial & bit) != 0 && rival.ports[p] == it.ports[p] &&
            !((board.portsWithoutSerial & bit) != 0 && board.ports[p] == it.ports[p]))
            ++n;
    }
    return n;
}

// How much of the request's board a candidate shows: of what tells it first, then of everything.
struct Score {
    int telling = 0;
    int all = 0;
    bool operator==(const Score& o) const { return telling == o.telling && all == o.all; }
    bool operator>(const Score& o) const { return telling != o.telling ? telling > o.telling : all > o.all; }
};

// Whether `now[c]` may be the request's board by the rule, and how much of it it shows.
bool IsCandidate(const RequestBoard& request, const BoardIdentity* now, int count, int c, Score& score)
{
    const BoardIdentity& board = request.board;
    const BoardIdentity& it = now[c];
    if (!MayBeSameBoard(board, it))
        return false;
    const Span telling = Telling(board);
    score.telling = ShownOf(board, telling, it, nullptr);
    score.all = ShownOf(board, All(board), it, nullptr);
    // A board that showed something must show some of it; one that showed nothing is told by its
    // serial number, or, without one, by being the only board that nothing but its place tells.
    if (!telling.empty() && score.telling == 0)
        return false;
    if (telling.empty() && board.serial == 0 && (!ToldByPlaceOnly(it) || !PortsAlike(board, it)))
        return false;
    // Nothing of another listed board's own beyond what that board shared with the request's.
    for (int d = 0; d < count; ++d)
        if (d != c && MayBeSameBoard(board, now[d]) && ShownOf(now[d], Telling(now[d]), it, &board) > 0)
            return false;
    // No more of a rival's own than of the board's own: then it is more likely the rival.
    const int rivals = std::clamp(request.rivalCount, 0, kMaxControllers);
    for (int r = 0; r < rivals; ++r) {
        const BoardIdentity& rival = request.rivals[r];
        const int theirs = ShownOf(rival, Telling(rival), it, &board) + UnnamedLikeRival(board, rival, it);
        if (theirs > 0 && theirs >= ShownOf(board, telling, it, &rival))
            return false;
    }
    return true;
}

// The candidates of `now` that show the most: their indexes in `best`, how many.
int BestCandidates(const RequestBoard& request, const BoardIdentity* now, int count, int best[kMaxControllers])
{
    count = std::clamp(now == nullptr ? 0 : count, 0, kMaxControllers);
    int n = 0;
    // Two boards that nothing but their place tells are twins, whatever their ports show.
    if (ToldByPlaceOnly(request.board)) {
        for (int c = 0; c < count; ++c)
            if (ToldByPlaceOnly(now[c]) && MayBeSameBoard(request.board, now[c]))
                best[n++] = c;
        if (n > 1)
            return n;
        n = 0;
    }
    Score top;
    for (int c = 0; c < count; ++c) {
        Score score;
        if (!IsCandidate(request, now, count, c, score))
            continue;
        if (n == 0 || score > top) {
            top = score;
            n = 0;
            best[n++] = c;
        } else if (score == top) {
            best[n++] = c;
        }
    }
    return n;
}

}  // namespace

RequestBoard RequestBoardAmong(const BoardIdentity* listed, int count, int place)
{
    RequestBoard request;
    count = std::clamp(listed == nullptr ? 0 : count, 0, kMaxControllers);
    if (place < 0 || place >= count)
        return request;
    request.board = listed[place];
    for (int d = 0; d < count; ++d)
        if (d != place && MayBeSameBoard(request.board, listed[d]))
            request.rivals[request.rivalCount++] = listed[d];
    return request;
}

RequestBoard RequestBoardAlone(const BoardIdentity& board)
{
    RequestBoard request;
    request.board = board;
    return request;
}

int FindRequestBoard(const RequestBoard& board, const BoardIdentity* now, int count)
{
    int best[kMaxControllers] = {};
    const int n = BestCandidates(board, now, count, best);
    if (n == 0)
        return kBoardGone;
    return n == 1 ? best[0] : kBoardUntold;
}

int FindRequestBoard(const BoardIdentity& board, const BoardIdentity* now, int count)
{
    return FindRequestBoard(RequestBoardAlone(board), now, count);
}

bool UntoldCandidates(const RequestBoard& board, const BoardIdentity* now, int count, int pair[2])
{
    int best[kMaxControllers] = {};
    const int n = BestCandidates(board, now, count, best);
    pair[0] = n > 1 ? best[0] : -1;
    pair[1] = n > 1 ? best[1] : -1;
    return n > 1;
}

bool UntoldCandidates(const BoardIdentity& board, const BoardIdentity* now, int count, int pair[2])
{
    return UntoldCandidates(RequestBoardAlone(board), now, count, pair);
}

bool ShowsWhatTellsIt(const BoardIdentity& board, const BoardIdentity& read)
{
    const Span telling = Telling(board);
    if (!telling.empty())
        return ShownOf(board, telling, read, nullptr) > 0;
    // Neither disks nor volumes tell it: only its ports as it showed them.
    return board.layout == 0 || read.layout == board.layout;
}

int OwnMarksShown(const BoardIdentity& of, const BoardIdentity& read, const BoardIdentity& except)
{
    return ShownOf(of, All(of), read, &except) + UnnamedLikeRival(except, of, read);
}

void PairBoards(const BoardIdentity* before, int beforeCount, const BoardIdentity* after, int afterCount,
                int8_t previousIndex[kMaxControllers])
{
    beforeCount = std::clamp(before == nullptr ? 0 : beforeCount, 0, kMaxControllers);
    afterCount = std::clamp(after == nullptr ? 0 : afterCount, 0, kMaxControllers);
    for (int c = 0; c < kMaxControllers; ++c)
        previousIndex[c] = -1;
    // Each board where the rule finds it; those it cannot tell apart afterwards, in order, among
    // the boards it names that are left.
    bool untold[kMaxControllers] = {};
    for (int old = 0; old < beforeCount; ++old) {
        const int found = FindRequestBoard(RequestBoardAmong(before, beforeCount, old), after, afterCount);
        if (found >= 0 && previousIndex[found] < 0)
            previousIndex[found] = static_cast<int8_t>(old);
        untold[old] = found == kBoardUntold;
    }
    for (int old = 0; old < beforeCount; ++old) {
        if (!untold[old])
            continue;
        int best[kMaxControllers] = {};
        const int n = BestCandidates(RequestBoardAmong(before, beforeCount, old), after, afterCount, best);
        for (int b = 0; b < n; ++b) {
            if (previousIndex[best[b]] < 0) {
                previousIndex[best[b]] = static_cast<int8_t>(old);
                break;
            }
        }
    }
    // A board left over that shows just the change its own configuration made to what tells it
    // (a volume made or deleted on a board told by its volumes or its place) is the board it was.
    for (int old = 0; old < beforeCount; ++old) {
        bool paired = false;
        for (int c = 0; c < afterCount; ++c)
            paired = paired || previousIndex[c] == old;
        if (paired)
            continue;
        for (int c = 0; c < afterCount; ++c) {
            if (previousIndex[c] < 0 && IsExpectedBoardChange(before[old], after[c])) {
                previousIndex[c] = static_cast<int8_t>(old);
                break;
            }
        }
    }
}

int UntoldTwin(const BoardIdentity* now, int count, int place)
{
    count = std::clamp(now == nullptr ? 0 : count, 0, kMaxControllers);
    if (place < 0 || place >= count)
        return -1;
    const BoardIdentity& board = now[place];
    for (int c = 0; c < count; ++c) {
        if (c == place || !MayBeSameBoard(board, now[c]))
            continue;
        const int shared = SharedMarks(board, now[c]);
        if (shared == std::min(board.markCount, now[c].markCount))
            return c;
    }
    return -1;
}

void PairControllers(const KRC5X_CONTROLLER_INFO* before, int beforeCount, const KRC5X_CONTROLLER_INFO* after,
                     int afterCount, int8_t previousIndex[kMaxControllers])
{
    beforeCount = std::clamp(before == nullptr ? 0 : beforeCount, 0, kMaxControllers);
    afterCount = std::clamp(after == nullptr ? 0 : afterCount, 0, kMaxControllers);
    BoardIdentity was[kMaxControllers];
    BoardIdentity is[kMaxControllers];
    for (int c = 0; c < beforeCount; ++c)
        was[c] = IdentityOf(before[c], nullptr);
    for (int c = 0; c < afterCount; ++c)
        is[c] = IdentityOf(after[c], nullptr);
    PairBoards(was, beforeCount, is, afterCount, previousIndex);
}
