/*
 * Builds the key tree and serves it to the view. Local ports are read when the model is
 * constructed; servers join under the network node only after a search. Each rebuild deletes boxes
 * and items and reads the ports again, so item and box pointers, like model indexes, do not
 * outlive it. Items own their children, while the boxes belong to the model's own list because
 * they must go before the subsystems.
 */
#include "model.h"

#include <memory>

#include "text.h"

TreeItem::TreeItem(const QString &text, TreeItem *parent) : text(text), parent(parent)
{
}

TreeItem::~TreeItem()
{
    qDeleteAll(children);
}

// Takes ownership. The item must have been constructed with this node as its parent, or Row would
// search the wrong list.
void TreeItem::AppendChild(TreeItem *item)
{
    children.append(item);
}

TreeItem *TreeItem::Child(int row) const
{
    if (row < 0 || row >= children.size())
        return nullptr;
    return children.at(row);
}

int TreeItem::ChildCount() const
{
    return children.size();
}

QVariant TreeItem::Data() const
{
    return text;
}

TreeItem *TreeItem::Parent() const
{
    return parent;
}

// Searches the parent's list, so the cost grows with the number of siblings. An item not yet
// appended gives -1.
int TreeItem::Row() const
{
    if (!parent)
        return 0;
    return parent->children.indexOf(const_cast<TreeItem *>(this));
}

ServerItem::ServerItem(dkn::ExtendedSubSystem *subSystem, TreeItem *parent)
    : TreeItem(Utf8(subSystem->GetSystemName()), parent), subSystem(subSystem)
{
}

ServerItem::~ServerItem()
{
    // Runs before the base class deletes the child items. The boxes attached to this subsystem's
    // ports must already be gone, which is why the model deletes them before the root.
    delete subSystem;
}

BoxItem::BoxItem(dkn::Box *box, const QString &text, TreeItem *parent)
    : TreeItem(text, parent), box(box)
{
}

Model::Model()
{
    // The local subsystem gets its server list before BuildTree reads its ports.
    localSubSystem.SetServerList(&serverList);
    BuildTree();
}

Model::~Model()
{
    // Boxes first: each releases itself from its port while the port's
    // subsystem still exists.
    qDeleteAll(boxes);
    boxes.clear();
    delete root;
    root = nullptr;
}

void Model::DeleteTree()
{
    qDeleteAll(boxes);
    boxes.clear();
    delete root;
    root = nullptr;
    // The node was deleted along with the root, so the pointer is cleared too.
    networkItem = nullptr;
}

void Model::BuildTree()
{
    // The outer item is never shown: its child of the same name is the top row of the view.
    root = new TreeItem(QStringLiteral("Desktop"), nullptr);
    auto *desktop = new TreeItem(QStringLiteral("Desktop"), root);
    root->AppendChild(desktop);
    auto *local = new TreeItem(QStringLiteral("Local"), desktop);
    desktop->AppendChild(local);
    networkItem = new NetworkItem(QStringLiteral("Network"), desktop);
    desktop->AppendChild(networkItem);
    AddPorts(local, &localSubSystem);
}

void Model::AddPorts(TreeItem *parent, dkn::ExtendedSubSystem *subSystem)
{
    for (dkn::ExtendedPort *port = subSystem->GetFirstPort(); port; port = port->GetNext()) {
        auto *portItem = new TreeItem(Utf8(port->GetName()), parent);
        parent->AppendChild(portItem);
        port->ReadBoxList(true);
        int n = port->GetBoxCount();
        // Runs from the highest index down, so three keys are listed as 2, 1, 0.
        for (int i = n - 1; i >= 0; --i) {
            auto *box = new dkn::Box();
            // Listed before Attach, so the box is still deleted with the others if attaching
            // throws.
            boxes.append(box);
            box->Attach(port, static_cast<std::uint32_t>(i));
            const ZebSerial *id = port->GetBoxHeader(i);
            QString text = id ? SerialText(*id) : QString();
            portItem->AppendChild(new BoxItem(box, text, portItem));
        }
    }
}

// Appends to the current network node without removing earlier servers, so both callers rebuild
// the tree first.
void Model::ScanServers()
{
    serverList.Clear();
    int count = serverList.GetCount();
    beginResetModel();
    ScopeExit endReset([this] { endResetModel(); });
    for (int i = 0; i < count; ++i) {
        // Held by the smart pointer while the server is opened, so a failure there frees it;
        // afterwards the tree item owns it.
        auto subSystem = std::make_unique<dkn::ExtendedSubSystem>();
        subSystem->SetServerList(&serverList);
        subSystem->OpenServer(serverList, i);
        subSystem->SetServerIndex(i);
        auto *item = new ServerItem(subSystem.release(), networkItem);
        networkItem->AppendChild(item);
        AddPorts(item, item->GetSubSystem());
    }
}

// The old tree goes and the new one is built inside the reset, so that no
// view ever reads a deleted item.
void Model::Rebuild()
{
    beginResetModel();
    ScopeExit endReset([this] { endResetModel(); });
    DeleteTree();
    BuildTree();
}

void Model::FindServer()
{
    // Set before the work, so a search that fails midway is still repeated by the next Rescan.
    searchMade = true;
    Rebuild();
    ScanServers();
}

void Model::Rescan()
{
    Rebuild();
    if (searchMade)
        ScanServers();
}

TreeItem *Model::Item(const QModelIndex &index)
{
    return index.isValid() ? static_cast<TreeItem *>(index.internalPointer()) : nullptr;
}

QModelIndex Model::index(int row, int column, const QModelIndex &parent) const
{
    // An invalid parent stands for the hidden root. Between DeleteTree and BuildTree the root is
    // null, and the view then gets an invalid index.
    TreeItem *parentItem = parent.isValid() ? Item(parent) : root;
    if (!parentItem)
        return QModelIndex();
    TreeItem *child = parentItem->Child(row);
    return child ? createIndex(row, column, child) : QModelIndex();
}

QModelIndex Model::parent(const QModelIndex &index) const
{
    TreeItem *item = Item(index);
    if (!item)
        return QModelIndex();
    TreeItem *parentItem = item->Parent();
    // Children of the hidden root report no parent, which makes them top-level rows; an index for
    // the root itself must not reach the view.
    if (!parentItem || parentItem == root)
        return QModelIndex();
    return createIndex(parentItem->Row(), 0, parentItem);
}

int Model::rowCount(const QModelIndex &parent) const
{
    TreeItem *item = parent.isValid() ? Item(parent) : root;
    return item ? item->ChildCount() : 0;
}

int Model::columnCount(const QModelIndex &) const
{
    return 1;
}

QVariant Model::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole)
        return QVariant();
    return Item(index)->Data();
}

Qt::ItemFlags Model::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::ItemIsEnabled;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}
