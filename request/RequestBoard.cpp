/*
 * Decides whether a record read through a drive belongs to the board a request was made for, and
 * where a listed board stands after a rescan. The three checks treat a null list as empty and drop
 * candidates that MayBeSameBoard rules out before comparing marks. IsAnotherListedBoard first asks
 * IsRequestBoardRecord, and only looks at the twins when that says no.
 */
#include "RequestBoard.h"

#include <algorithm>

#include "transport/board_change.h"

bool IsRequestBoardRecord(const RequestBoard& board, const BoardIdentity& read, const BoardIdentity* now, int count,
                          int place)
{
    // The upper limit also keeps the copy into standIn below within its kMaxControllers entries.
    count = std::clamp(now == nullptr ? 0 : count, 0, kMaxControllers);
    if (place < 0 || place >= count || !MayBeSameBoard(board.board, read) || !MayBeSameBoard(now[place], read))
        return false;
    if (FindRequestBoard(board, now, count) != place || !ShowsWhatTellsIt(board.board, read))
        return false;
    BoardIdentity standIn[kMaxControllers];
    std::copy(now, now + count, standIn);
    // The list alone already gave this place; the second search must give it again with the fresh
    // record in that slot, so a record that makes the board gone or untold fails.
    standIn[place] = read;
    return FindRequestBoard(board, standIn, count) == place;
}

bool RecordTellsNothing(const RequestBoard& board, const BoardIdentity& read, const BoardIdentity* now, int count)
{
    count = std::clamp(now == nullptr ? 0 : count, 0, kMaxControllers);
    if (!MayBeSameBoard(board.board, read) || ShowsWhatTellsIt(board.board, read))
        return false;
    for (int d = 0; d < count; ++d)
        if (MayBeSameBoard(now[d], read) && OwnMarksShown(now[d], read, board.board) > 0)
            return false;
    return true;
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
    // With pair {0, 2}, place 2 stays 2, while place 1 falls back to 0.
    return pair[1] == place ? place : pair[0];
}

bool IsAnotherListedBoard(const BoardIdentity& read, const BoardIdentity* now, int count, int place)
{
    count = std::clamp(now == nullptr ? 0 : count, 0, kMaxControllers);
    if (place < 0 || place >= count || !MayBeSameBoard(now[place], read))
        return true;
    if (IsRequestBoardRecord(RequestBoardAmong(now, count, place), read, now, count, place))
        return false;
    // Not the board by the rule: another board when it shows another listed board's own disks or
    // volumes, or when another listed board may be it and the record shows nothing that board
    // does not show too (a port table without serial numbers, a volume named as on both).
    for (int d = 0; d < count; ++d) {
        if (d == place || !MayBeSameBoard(now[d], read))
            continue;
        // A record with markCount 0 meets the second test even when SharedMarks is 0, so one
        // possible twin is enough to answer true.
        if (OwnMarksShown(now[d], read, now[place]) > 0 || SharedMarks(read, now[d]) >= read.markCount)
            return true;
    }
    return false;
}
