// The controller, volume and disk tree of the advanced information page as plain data: one node per
// tree item, in the order the items are added, each with its parent, selection key, text, colour
// and icon. The page turns the nodes into tree items.
#pragma once

#include "VXRaidBlock.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <Qt>

namespace detailtree {

// Kinds of a selection key (its byte 0); 127 marks a byte that does not apply.
enum ItemKind : uint8_t {
    ITEM_CONTROLLER = 1,
    ITEM_RAID = 2,
    ITEM_MEMBER_DISK = 3,
    ITEM_SINGLE_DISK = 4,
    ITEM_FREE_DISK = 5,
    ITEM_SPARE_DISK = 6,
};
inline constexpr char kKeyNone = 127;
inline constexpr int kSelectedKeyLength = 6;

QByteArray MakeKey(uint8_t kind, uint8_t controller, uint8_t volume, uint8_t member, uint8_t slot, uint8_t port);

struct Node {
    int parent = -1;  // index of the parent node, -1 for a top-level item
    QByteArray key;   // six bytes
    QString text;
    Qt::GlobalColor colour = Qt::transparent;  // transparent: none set
    QString icon;                              // resource path, empty: none
};

// How a disk in a volume's port state (2) is shown among its controller's loose disks, the same
// in the tree and in the controller's information rows. The volume slot that presents it as a
// single disk: its slot A is in use and names a volume slot (0 to 4) whose in-use byte is 0x81;
// -1 otherwise (a slot-A index above 4 names no volume record).
int SingleDiskSlot(const KRC5X_CONTROLLER_INFO& info, const DISK_INFO& disk);
// Whether such a disk that is no single disk is shown all the same: it has bad sectors and one of
// its slots is kept out of new volumes (kind 4).
bool IsBadKeptOutDisk(const DISK_INFO& disk);

// The nodes of the first `count` blocks (clamped to 0 to 4): each controller, its volumes (in-use
// byte 1) with their member and spare disks, then its single and free disks. A member entry whose
// port lies outside 0 to 4 gives no node. A controller whose bit is set in `notWatched` (bit c for
// controller c) reads "(Not watched)" and its volumes show no state: grey, with the abnormal icon.
QList<Node> BuildNodes(const CONTROLLER_BLOCK (&blocks)[kMaxControllers], int count, uint8_t notWatched = 0);

// Index of the node that a key from elsewhere names, searched as the page selects it: the first
// controller node with the key's controller byte, then among its children (kinds 2, 4, 5: bytes 2
// to 5 equal) or grandchildren below a child with the key's volume byte (other kinds: bytes 3 to 5
// equal). -1 when there is none, or when the key is not six bytes long.
int FindNode(const QList<Node>& nodes, const QByteArray& key);

}  // namespace detailtree
