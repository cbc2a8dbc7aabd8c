// The controller, volume and disk tree as the information pages show it: the tree widget's looks
// and the items made from the nodes of DetailTree.h.
#pragma once

#include "DetailTree.h"

#include <QByteArray>
#include <QList>

class QIcon;
class QString;
class QTreeWidget;
class QTreeWidgetItem;

namespace detailtree {

// Header hidden, column 0 305 pixels wide, animated, on the pages' background colour with a blue
// selection.
void SetUpTreeWidget(QTreeWidget* tree);

// Adds one item per node to `tree`, in the nodes' order: its text (also its tooltip, whole where the
// tree cuts it), its icon and text colour when the node has them, and its key in Qt::UserRole of
// column 0; under its parent node's item, or at
// the top level when the node has no parent among the nodes before it. Returns the items, index
// for index with the nodes.
QList<QTreeWidgetItem*> AddTreeItems(QTreeWidget* tree, const QList<Node>& nodes);

// The item of the first node whose key is `key`; nullptr when there is none.
QTreeWidgetItem* ItemWithKey(const QList<Node>& nodes, const QList<QTreeWidgetItem*>& items, const QByteArray& key);

}  // namespace detailtree
