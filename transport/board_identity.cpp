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

void PairBoards(const BoardIdentity* before, int beforeCount, const BoardIdentity* after, int afterCount,
                int8_t previousIndex[kMaxControllers])
{
    beforeCount = std::clamp(before == nullptr ? 0 : beforeCount, 0, kMaxControllers);
    afterCount = std::clamp(after == nullptr ? 0 : afterCount, 0, kMaxControllers);
    for (int c = 0; c < kMaxControllers; ++c)
        previousIndex[c] = -1;
    bool taken[kMaxControllers] = {};
    // The pairs that share the most first; among equals the earlier ones.
    for (;;) {
        int best = 0;
        int bestAfter = -1;
        int bestBefore = -1;
        for (int c = 0; c < afterCount; ++c) {
            if (previousIndex[c] >= 0)
                continue;
            for (int old = 0; old < beforeCount; ++old) {
                if (taken[old] || !MayBeSameBoard(before[old], after[c]))
                    continue;
                const int shared = SharedMarks(before[old], after[c]);
                if (shared > best) {
                    best = shared;
                    bestAfter = c;
                    bestBefore = old;
                }
            }
        }
        if (bestAfter < 0)
            break;
        taken[bestBefore] = true;
        previousIndex[bestAfter] = static_cast<int8_t>(bestBefore);
    }
    // A board that shows just the change its own configuration made to what tells it (a volume
    // made or deleted on a board told by its volumes or its place) is the board it was.
    for (int c = 0; c < afterCount; ++c) {
        if (previousIndex[c] >= 0)
            continue;
        for (int old = 0; old < beforeCount; ++old) {
            if (!taken[old] && IsExpectedBoardChange(before[old], after[c])) {
                taken[old] = true;
                previousIndex[c] = static_cast<int8_t>(old);
                break;
            }
        }
    }
    // A serial number alone pairs what is left of it, in order.
    for (int c = 0; c < afterCount; ++c) {
        if (previousIndex[c] >= 0 || after[c].serial == 0)
            continue;
        for (int old = 0; old < beforeCount; ++old) {
            if (!taken[old] && MayBeSameBoard(before[old], after[c])) {
                taken[old] = true;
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
