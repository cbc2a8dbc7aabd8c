/*
 * Flattens the controller blocks into one list of nodes and finds a node again from a six-byte
 * key. BuildNodes appends a controller, lets AddVolume append each volume in use with its members
 * and spares, then lets AddLooseDisks append the disks that stand directly below the controller. A
 * child names its parent by list index, so parents are appended before their children and nothing
 * is inserted or removed later. The functions keep no state between calls: the caller holds the
 * list and passes it back to FindNode.
 */
#include "DetailTree.h"

#include "VXRaidAPI.h"
#include "VXRaidDefs.h"

#include <algorithm>
#include <cstring>

namespace detailtree {

namespace {

const QString kControllerIcon = QStringLiteral(":/Images/Controller.png");
const QString kNormalRaidIcon = QStringLiteral(":/Images/NormalRaid.png");
const QString kAbnormalRaidIcon = QStringLiteral(":/Images/AbnormalRaid.png");
const QString kNormalDiskIcon = QStringLiteral(":/Images/NormalDisk.png");
const QString kAbnormalDiskIcon = QStringLiteral(":/Images/AbnormalDisk.png");

QString Trimmed41(const char* field)
{
    QString text;
    CVXRaidAPI::BytesToTrimmedString(field, text, 41);
    return text;
}

bool HasBadSectors(const DISK_INFO& disk)
{
    return disk.errorBits != 0;
}

// "<prefix><number> : <name>" or "<prefix><number>(B) : <name>" for a disk with bad sectors.
QString DiskText(char prefix, unsigned number, bool bad, const QString& name)
{
    // The mark and the name go in with one arg call, so a percent sequence inside the name is left
    // as it is. Prefix M, number 2, bad and the name X give "M2(B) : X".
    return QStringLiteral("%1%2%3 : %4")
        .arg(QLatin1Char(prefix))
        .arg(number)
        .arg(bad ? QStringLiteral("(B)") : QString(), name);
}

Node DiskNode(int parent, const QByteArray& key, const QString& text, bool bad)
{
    Node node;
    node.parent = parent;
    node.key = key;
    node.text = text;
    node.colour = bad ? Qt::darkRed : Qt::black;
    node.icon = bad ? kAbnormalDiskIcon : kNormalDiskIcon;
    return node;
}

Node VolumeNode(int parent, const QByteArray& key, const RAID_PORT& volume)
{
    // Broken, Degraded, Rebuilding and Normal volumes have a look; the other states keep the
    // tree's default colour and no icon.
    struct Look {
        Qt::GlobalColor colour;
        const QString* icon;
    };
    // The volume state is the index into this table, so the entries must stay in the order of the
    // state values, and kVolumeNormal must be the last index, 3, for the test below to keep the
    // read in range.
    static const Look kLooks[4] = {
        {Qt::red, &kAbnormalRaidIcon},
        {Qt::magenta, &kNormalRaidIcon},
        {Qt::darkGreen, &kNormalRaidIcon},
        {Qt::blue, &kNormalRaidIcon},
    };
    Node node;
    node.parent = parent;
    node.key = key;
    node.text = QStringLiteral("P%1 : %2").arg(unsigned{volume.hostPort}).arg(Trimmed41(volume.name));
    if (volume.state <= kVolumeNormal) {
        node.colour = kLooks[volume.state].colour;
        node.icon = *kLooks[volume.state].icon;
    }
    return node;
}

// Compares the whole fixed fields byte for byte, including what follows the end of a shorter name,
// and wants both to match, so two volumes of the same name are told apart by their tags. Both
// pointers must be readable for the full size of the volume's fields.
bool NamesVolume(const char* name, const char* tag, const RAID_PORT& volume)
{
    return std::memcmp(name, volume.name, sizeof volume.name) == 0 &&
           std::memcmp(tag, volume.tag, sizeof volume.tag) == 0;
}

// Returns the index of the new node, which later nodes use as their parent; an index stays valid
// when the list grows and moves its storage, a reference would not.
int Append(QList<Node>& nodes, Node node)
{
    nodes.append(std::move(node));
    return static_cast<int>(nodes.size()) - 1;
}

void AddVolume(QList<Node>& nodes, int controllerNode, uint8_t c, uint8_t v, const KRC5X_CONTROLLER_INFO& info)
{
    const RAID_PORT& volume = info.volumes[v];
    const int volumeNode = Append(nodes, VolumeNode(controllerNode, MakeKey(ITEM_RAID, c, v, 127, 127, 127), volume));

    // The count is read from the block, so it is capped before it is used as an index: a count of
    // 9 reads entries 0 to 4.
    const int members = std::min<int>(volume.memberCount, 5);
    for (int m = 0; m < members; ++m) {
        const VOLUME_MEMBER& member = volume.members[m];
        // A skipped entry leaves a gap in the numbering, because the text and key use the entry
        // index: with entry 1 absent the disks read M0, M2 and so on.
        if (member.present == 0 || member.port >= kControllerPorts)
            continue;
        const DISK_INFO& disk = info.disks[member.port];
        const bool bad = HasBadSectors(disk);
        Append(nodes, DiskNode(volumeNode,
                               MakeKey(ITEM_MEMBER_DISK, c, v, static_cast<uint8_t>(m), member.memberKind, member.port),
                               DiskText('M', static_cast<unsigned>(m), bad, Trimmed41(disk.model)), bad));
    }

    // Spares are numbered in the order they are found, by port and then slot A before slot B. A
    // disk whose two slots both name this volume gives two nodes on the same port, which byte 4 of
    // the key tells apart: 0 for slot A, 1 for slot B.
    unsigned spares = 0;
    for (uint8_t p = 0; p < kControllerPorts; ++p) {
        const DISK_INFO& disk = info.disks[p];
        if (disk.portState != kPortStateInVolume)
            continue;
        const bool bad = HasBadSectors(disk);
        const QString model = Trimmed41(disk.model);
        if (disk.slotAKind == kSlotKindSpare && NamesVolume(disk.slotAName, disk.slotATag, volume))
            Append(nodes, DiskNode(volumeNode, MakeKey(ITEM_SPARE_DISK, c, v, 127, 0, p),
                                   DiskText('S', spares++, bad, model), bad));
        if (disk.slotBKind == kSlotKindSpare && NamesVolume(disk.slotBName, disk.slotBTag, volume))
            Append(nodes, DiskNode(volumeNode, MakeKey(ITEM_SPARE_DISK, c, v, 127, 1, p),
                                   DiskText('S', spares++, bad, model), bad));
    }
}

void AddLooseDisks(QList<Node>& nodes, int controllerNode, uint8_t c, const KRC5X_CONTROLLER_INFO& info)
{
    unsigned freeSpares = 0;
    for (uint8_t p = 0; p < kControllerPorts; ++p) {
        const DISK_INFO& disk = info.disks[p];
        const uint8_t state = disk.portState;
        if (state != kPortStateFree && state != kPortStateInVolume && state != kPortStateActive)
            continue;
        const bool bad = HasBadSectors(disk);
        if (state == kPortStateInVolume) {
            // The disk is listed as single when it sits at the port of that volume's first member,
            // with the volume's host port and name as its text. Any other disk whose slot A leads
            // to the same volume adds no node.
            const int a = SingleDiskSlot(info, disk);
            if (a >= 0) {
                const RAID_PORT& single = info.volumes[a];
                if (single.members[0].present != 0 && single.members[0].port == p)
                    Append(nodes, DiskNode(controllerNode, MakeKey(ITEM_SINGLE_DISK, c, static_cast<uint8_t>(a), 0, 0, p),
                                           DiskText('P', single.hostPort, bad, Trimmed41(single.name)), bad));
                continue;
            }
            // Other disks in this state are passed over here; a bad one that is kept out goes on
            // and gets a free-disk node.
            if (!IsBadKeptOutDisk(disk))
                continue;
        }
        const QString model = Trimmed41(disk.model);
        // This counter runs over the controller's ports apart from the spares below volumes, so
        // the first loose spare is S0 again. Disks that are not spares show their host port
        // instead.
        const QString text = disk.slotAKind == kSlotKindSpare ? DiskText('S', freeSpares++, bad, model)
                                                               : DiskText('P', disk.hostPort, bad, model);
        Append(nodes, DiskNode(controllerNode, MakeKey(ITEM_FREE_DISK, c, 127, 127, 127, p), text, bad));
    }
}

bool SameBytes(const QByteArray& a, const QByteArray& b, int from, int to)
{
    for (int i = from; i <= to; ++i)
        if (a.at(i) != b.at(i))
            return false;
    return true;
}

}  // namespace

int SingleDiskSlot(const KRC5X_CONTROLLER_INFO& info, const DISK_INFO& disk)
{
    const uint8_t a = disk.slotAVolume;
    // The range test stands before the array read, so an index of 5 or more is turned away before
    // it can reach past the volume records.
    if (disk.slotAKind == kSlotKindEmpty || a >= kControllerVolumes || info.volumes[a].inUse != kVolumeSingleDisk)
        return -1;
    return a;
}

bool IsBadKeptOutDisk(const DISK_INFO& disk)
{
    return HasBadSectors(disk) && (disk.slotAKind == kSlotKindExcluded || disk.slotBKind == kSlotKindExcluded);
}

QByteArray MakeKey(uint8_t kind, uint8_t controller, uint8_t volume, uint8_t member, uint8_t slot, uint8_t port)
{
    QByteArray key(kSelectedKeyLength, kKeyNone);
    key[0] = static_cast<char>(kind);
    key[1] = static_cast<char>(controller);
    key[2] = static_cast<char>(volume);
    key[3] = static_cast<char>(member);
    key[4] = static_cast<char>(slot);
    key[5] = static_cast<char>(port);
    return key;
}

QList<Node> BuildNodes(const CONTROLLER_BLOCK (&blocks)[kMaxControllers], int count, uint8_t notWatched)
{
    QList<Node> nodes;
    const int controllers = std::clamp(count, 0, kMaxControllers);
    for (int ci = 0; ci < controllers; ++ci) {
        const auto c = static_cast<uint8_t>(ci);
        const KRC5X_CONTROLLER_INFO& info = blocks[ci].controllerInfo;
        Node controller;
        controller.key = MakeKey(ITEM_CONTROLLER, c, 127, 127, 127, 127);
        controller.text = QStringLiteral("%1 %2").arg(VXRaidTr(g_szCommonText[1])).arg(ci + 1);
        controller.icon = kControllerIcon;
        // A board not watched shows no state of its volumes as current: they read as not known.
        const bool watched = (notWatched & (1u << ci)) == 0;
        if (!watched) {
            controller.text += QStringLiteral(" (%1)").arg(VXRaidTr(g_szWatchText[3]));
            controller.colour = Qt::gray;
        }
        const int controllerNode = Append(nodes, controller);

        for (uint8_t v = 0; v < kControllerVolumes; ++v) {
            if (info.volumes[v].inUse != kVolumeInUse)
                continue;
            // The list size before the call is the index the volume node will get, since AddVolume
            // appends it ahead of its disks. The look it received from its state can then be
            // replaced, while its disks keep their own colours and icons.
            const int volumeNode = static_cast<int>(nodes.size());
            AddVolume(nodes, controllerNode, c, v, info);
            if (!watched) {
                nodes[volumeNode].colour = Qt::gray;
                nodes[volumeNode].icon = kAbnormalRaidIcon;
            }
        }
        AddLooseDisks(nodes, controllerNode, c, info);
    }
    return nodes;
}

int FindNode(const QList<Node>& nodes, const QByteArray& key)
{
    if (key.size() != kSelectedKeyLength)
        return -1;
    const int count = static_cast<int>(nodes.size());
    // The controller is settled first, so the searches below can compare parents by index and need
    // not look at the controller byte again.
    int controller = -1;
    for (int i = 0; i < count && controller < 0; ++i)
        if (nodes[i].parent == -1 && nodes[i].key.at(1) == key.at(1))
            controller = i;
    if (controller < 0)
        return -1;

    const char kind = key.at(0);
    if (kind == ITEM_CONTROLLER)
        return controller;
    const bool child = kind == ITEM_RAID || kind == ITEM_SINGLE_DISK || kind == ITEM_FREE_DISK;
    for (int i = 0; i < count; ++i) {
        if (nodes[i].parent != controller)
            continue;
        if (child) {
            // The kind is left out of the comparison. The other bytes still keep the children
            // apart: a volume has 127 as its port, a free disk has 127 as its volume, and a single
            // disk has real values in both.
            if (SameBytes(nodes[i].key, key, 2, 5))
                return i;
            continue;
        }
        if (nodes[i].key.at(2) != key.at(2))
            continue;
        // Children stand after their parent in the list, so the search starts behind it. A member
        // on port 3 is not mistaken for a spare on the same port, because byte 3 is 0 to 4 for the
        // member and 127 for the spare.
        for (int g = i + 1; g < count; ++g)
            if (nodes[g].parent == i && SameBytes(nodes[g].key, key, 3, 5))
                return g;
    }
    return -1;
}

}  // namespace detailtree
