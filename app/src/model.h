// The tree model behind the main window's key tree.
#ifndef PARVEX_MODEL_H
#define PARVEX_MODEL_H

#include <QAbstractItemModel>
#include <QList>
#include <QString>
#include <QVariant>

#include <dkn>

// One node of the key tree; owns its children.
class TreeItem {
public:
    // Does not add itself to the parent: the caller appends it.
    TreeItem(const QString &text, TreeItem *parent);
    virtual ~TreeItem();
    TreeItem(const TreeItem &) = delete;
    TreeItem &operator=(const TreeItem &) = delete;

    void AppendChild(TreeItem *item);
    TreeItem *Child(int row) const;
    int ChildCount() const;
    QVariant Data() const;
    TreeItem *Parent() const;
    int Row() const;

private:
    QList<TreeItem *> children;
    QString text;
    TreeItem *parent;
};

// A key server; owns its subsystem, whose deletion releases the server handle.
class ServerItem : public TreeItem {
public:
    ServerItem(dkn::ExtendedSubSystem *subSystem, TreeItem *parent);
    ~ServerItem() override;
    dkn::ExtendedSubSystem *GetSubSystem() const { return subSystem; }

private:
    dkn::ExtendedSubSystem *subSystem;
};

// A key; the model owns the box.
class BoxItem : public TreeItem {
public:
    BoxItem(dkn::Box *box, const QString &text, TreeItem *parent);
    dkn::Box *GetBox() const { return box; }

private:
    dkn::Box *box;
};

// The "Network" node, under which key servers appear.
class NetworkItem : public TreeItem {
public:
    using TreeItem::TreeItem;
};

class Model : public QAbstractItemModel {
public:
    Model();
    ~Model() override;

    void Rescan();
    void FindServer();

    QModelIndex index(
        int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &index) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // The item behind an index; null for an invalid one.
    static TreeItem *Item(const QModelIndex &index);
    bool SearchMade() const { return searchMade; }

private:
    void BuildTree();
    void AddPorts(TreeItem *parent, dkn::ExtendedSubSystem *subSystem);
    void ScanServers();
    void Rebuild();
    void DeleteTree();

    bool searchMade = false;
    TreeItem *root = nullptr;
    NetworkItem *networkItem = nullptr;
    dkn::ServerList serverList;
    dkn::ExtendedSubSystem localSubSystem;
    QList<dkn::Box *> boxes;
};

#endif
