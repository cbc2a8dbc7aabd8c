#include "DetailTreeItems.h"

#include <QBrush>
#include <QCoreApplication>
#include <QHash>
#include <QHeaderView>
#include <QIcon>
#include <QStringList>
#include <QTreeWidget>

#include <algorithm>

namespace detailtree {

namespace {

// The icons decoded so far, by resource path. They are let go when the application object ends
// (a later one decodes them again).
QHash<QString, QIcon>& IconCache()
{
    static QHash<QString, QIcon> cache;
    return cache;
}

void ReleaseIcons()
{
    IconCache().clear();
}

}  // namespace

const QIcon& SharedIcon(const QString& path)
{
    QHash<QString, QIcon>& cache = IconCache();
    if (cache.isEmpty())
        qAddPostRoutine(ReleaseIcons);
    auto it = cache.find(path);
    if (it == cache.end())
        it = cache.insert(path, QIcon(path));
    return it.value();
}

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
        if (!node.icon.isEmpty())
            item->setIcon(0, SharedIcon(node.icon));
        if (node.colour != Qt::transparent)
            item->setForeground(0, QBrush(node.colour));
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
    const int count = static_cast<int>(std::min(nodes.size(), items.size()));
    for (int i = 0; i < count; ++i)
        if (nodes[i].key == key)
            return items[i];
    return nullptr;
}

}  // namespace detailtree
