#include "RequestBoard.h"

#include <algorithm>

#include "transport/board_change.h"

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

Span Disks(const BoardIdentity& board) { return {0, DiskCount(board)}; }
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
    if (telling.empty() && board.serial == 0 && !ToldByPlaceOnly(it))
        return false;
    // Nothing of another listed board's own disks beyond what that board shared with the request's.
    for (int d = 0; d < count; ++d)
        if (d != c && MayBeSameBoard(board, now[d]) && ShownOf(now[d], Disks(now[d]), it, &board) > 0)
            return false;
    // No more of a rival's own than of the board's own: then it is more likely the rival.
    const int rivals = std::clamp(request.rivalCount, 0, kMaxControllers);
    for (int r = 0; r < rivals; ++r) {
        const BoardIdentity& rival = request.rivals[r];
        const int theirs = ShownOf(rival, Telling(rival), it, &board);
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

bool IsRequestBoardRecord(const RequestBoard& board, const BoardIdentity& read, const BoardIdentity* now, int count,
                          int place)
{
    count = std::clamp(now == nullptr ? 0 : count, 0, kMaxControllers);
    if (place < 0 || place >= count || !MayBeSameBoard(board.board, read) || !MayBeSameBoard(now[place], read))
        return false;
    if (FindRequestBoard(board, now, count) != place)
        return false;
    // Nothing tells such a board but what its ports show: the record must show the same.
    if (ToldByPlaceOnly(now[place]))
        return read.layout == now[place].layout;
    // A read of the status alone says no more than its serial number and product.
    if (MarkCount(read) == 0)
        return true;
    BoardIdentity standIn[kMaxControllers];
    std::copy(now, now + count, standIn);
    standIn[place] = read;
    return FindRequestBoard(board, standIn, count) == place;
}

int FollowListedBoard(const BoardIdentity* before, int beforeCount, int place, const BoardIdentity* after,
                      int afterCount)
{
    beforeCount = std::clamp(before == nullptr ? 0 : beforeCount, 0, kMaxControllers);
    if (place < 0 || place >= beforeCount)
        return -1;
    const RequestBoard board = RequestBoardAmong(before, beforeCount, place);
    const int found = FindRequestBoard(board, after, afterCount);
    if (found == kBoardGone)
        return ChangedBoardPlace(before, beforeCount, place, after, afterCount);
    if (found != kBoardUntold)
        return found >= 0 ? found : -1;
    int pair[2] = {-1, -1};
    if (!UntoldCandidates(board, after, afterCount, pair))
        return -1;
    return pair[1] == place ? place : pair[0];
}

bool IsAnotherListedBoard(const BoardIdentity& read, const BoardIdentity* now, int count, int place)
{
    count = std::clamp(now == nullptr ? 0 : count, 0, kMaxControllers);
    if (place < 0 || place >= count || !MayBeSameBoard(now[place], read))
        return true;
    if (IsRequestBoardRecord(RequestBoardAmong(now, count, place), read, now, count, place))
        return false;
    // Not the board by the rule: another board when it shows another listed board's own disks.
    for (int d = 0; d < count; ++d)
        if (d != place && MayBeSameBoard(now[d], read) && ShownOf(now[d], Disks(now[d]), read, &now[place]) > 0)
            return true;
    return false;
}
