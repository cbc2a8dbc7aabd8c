#include "RequestBoard.h"

#include <algorithm>

namespace {

// The disks (or, for a board that showed none, the volumes) of `board` that `other` shows too,
// and how many marks they share in all; `required` is false when `board` showed neither.
struct Shared {
    bool required = false;
    int telling = 0;
    int all = 0;
};

bool Shows(const BoardIdentity& board, uint64_t mark)
{
    const int count = std::clamp(board.markCount, 0, kControllerPorts + kControllerVolumes);
    return std::find(board.marks, board.marks + count, mark) != board.marks + count;
}

Shared SharedWith(const BoardIdentity& board, const BoardIdentity& other)
{
    Shared shared;
    const int count = std::clamp(board.markCount, 0, kControllerPorts + kControllerVolumes);
    const int disks = std::clamp(board.diskMarkCount, 0, count);
    // The disks tell a board; only a board that showed none is told by its volumes.
    const int tellingEnd = disks > 0 ? disks : count;
    shared.required = tellingEnd > 0;
    for (int i = 0; i < count; ++i) {
        if (!Shows(other, board.marks[i]))
            continue;
        ++shared.all;
        if (i < tellingEnd)
            ++shared.telling;
    }
    return shared;
}

// The boards of `now` that pass the rule, best first in `best` (their shared count in `bestShared`).
int Candidates(const BoardIdentity& board, const BoardIdentity* now, int count, int* places, int* shares)
{
    int n = 0;
    for (int c = 0; c < count; ++c) {
        if (!MayBeSameBoard(board, now[c]))
            continue;
        const Shared shared = SharedWith(board, now[c]);
        if (shared.required ? shared.telling == 0 : board.serial == 0)
            continue;
        places[n] = c;
        shares[n] = shared.all;
        ++n;
    }
    return n;
}

}  // namespace

int FindRequestBoard(const BoardIdentity& board, const BoardIdentity* now, int count)
{
    count = std::clamp(now == nullptr ? 0 : count, 0, kMaxControllers);
    int places[kMaxControllers] = {};
    int shares[kMaxControllers] = {};
    const int n = Candidates(board, now, count, places, shares);
    if (n == 0)
        return kBoardGone;
    int best = 0;
    for (int i = 1; i < n; ++i)
        if (shares[i] > shares[best])
            best = i;
    for (int i = 0; i < n; ++i)
        if (i != best && shares[i] == shares[best])
            return kBoardUntold;
    return places[best];
}

bool UntoldCandidates(const BoardIdentity& board, const BoardIdentity* now, int count, int pair[2])
{
    pair[0] = pair[1] = -1;
    count = std::clamp(now == nullptr ? 0 : count, 0, kMaxControllers);
    int places[kMaxControllers] = {};
    int shares[kMaxControllers] = {};
    const int n = Candidates(board, now, count, places, shares);
    int best = 0;
    for (int i = 0; i < n; ++i)
        best = std::max(best, shares[i]);
    for (int i = 0; i < n; ++i) {
        if (shares[i] != best)
            continue;
        if (pair[0] < 0) {
            pair[0] = places[i];
        } else {
            pair[1] = places[i];
            return true;
        }
    }
    pair[0] = -1;
    return false;
}
