/*
 * Sets the looks of the tree widget and turns the node list into its items. The item list runs
 * parallel to the node list, so a node's parent index also finds the parent's item, and
 * ItemWithKey can go from a key through the node to its item.
 */
#include "DetailTreeItems.h"

#include <QBrush>
#include <QHeaderView>
#include <QIcon>
#include <QStringList>
#include <QTreeWidget>

#include <algorithm>

#include "SkinPictures.h"

namespace detailtree {

void SetUpTreeWidget(QTreeWidget* tree)
{
    tree->setHeaderHidden(true);
    tree->setColumnWidth(0, 305);
    tree->setAnimated(true);
    tree->setStyleSheet(QStringLiteral("QTreeWidget {background-color: #CEDEDC;}QTreeWidget:pressed, "
                                       "QTreeWidget:!pressed {selection-background-color: blue; "
                                       "selection-color: white;}"));
}

QList<QTreeWidgetItem*> AddTreeItems(QTreeWidget* tree, const QList<Node>& nodes)
{
    QList<QTreeWidgetItem*> items;
    items.reserve(nodes.size());
    for (const Node& node : nodes) {
        auto* item = new QTreeWidgetItem(QStringList(node.text));
        item->setData(0, Qt::UserRole, node.key);
        // The narrow tree cuts long texts at its edge: the whole text is the item's tooltip.
        item->setToolTip(0, node.text);
        if (!node.icon.isEmpty())
            item->setIcon(0, skin::SharedIcon(node.icon));
        if (node.colour != Qt::transparent)
            item->setForeground(0, QBrush(node.colour));
        // The parent's item must already exist: with three items made, a parent index of 3 or more
        // puts the item at the top level.
        if (node.parent >= 0 && node.parent < static_cast<int>(items.size()))
            items[node.parent]->addChild(item);
        else
            tree->addTopLevelItem(item);
        items.append(item);
    }
    return items;
}

QTreeWidgetItem* ItemWithKey(const QList<Node>& nodes, const QList<QTreeWidgetItem*>& items, const QByteArray& key)
{
    // All six bytes must match here, the kind included, unlike in FindNode. The shorter list
    // bounds the search.
    const int count = static_cast<int>(std::min(nodes.size(), items.size()));
    for (int i = 0; i < count; ++i)
        if (nodes[i].key == key)
            return items[i];
    return nullptr;
}

}  // namespace detailtree
