// The key tree: shape, texts and order, resets, and the model's edge cases.
#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "model.h"
#include "support.h"

using namespace testing_support;

namespace {

// Local ports: USB1 with three keys, LPT1 without keys. One key server with
// one port and one key.
const char *kWorld = R"(
[World]
ports = usb1, lpt1
servers = alpha

[Port usb1]
name = USB1
number = 1
keys = k0, k1, k2

[Port lpt1]
name = LPT1
number = 2
address = 0x378

[Key k0]
serial = 100
prefix = 4
version = 4

[Key k1]
serial = 200
prefix = 4
version = 4

[Key k2]
serial = 3000000000
prefix = 1
version = 4

[Server alpha]
name = alpha
address = 10.0.0.7
system = ALPHA-HOST
ports = sp1

[Port sp1]
name = NET1
number = 1
keys = s0

[Key s0]
serial = 77
prefix = 2
version = 3
)";

QString Text(const Model &m, const QModelIndex &i)
{
    return m.data(i, Qt::DisplayRole).toString();
}

// The tree below an index as "text(child, child)" for whole-shape checks.
QString Shape(const Model &m, const QModelIndex &i)
{
    QString s = Text(m, i);
    int n = m.rowCount(i);
    if (n) {
        s += '(';
        for (int r = 0; r < n; ++r) {
            if (r)
                s += ", ";
            s += Shape(m, m.index(r, 0, i));
        }
        s += ')';
    }
    return s;
}

class ModelTest : public ::testing::Test {
protected:
    void SetUp() override { EnsureApplication(); }
};

TEST_F(ModelTest, LocalTreeHasPortsAndKeysInDescendingIndex)
{
    UseWorld(kWorld);
    Model m;
    ASSERT_EQ(m.rowCount(), 1);
    QModelIndex desktop = m.index(0, 0);
    EXPECT_EQ(Shape(m, desktop), "Desktop(Local(USB1(1-3000000000, 4-200, 4-100), LPT1), Network)");
    EXPECT_FALSE(m.SearchMade());
    EXPECT_EQ(m.columnCount(), 1);
}

TEST_F(ModelTest, ItemKindsLeadToSubsystemsAndBoxes)
{
    UseWorld(kWorld);
    Model m;
    QModelIndex desktop = m.index(0, 0);
    QModelIndex local = m.index(0, 0, desktop);
    QModelIndex network = m.index(1, 0, desktop);
    EXPECT_NE(dynamic_cast<NetworkItem *>(Model::Item(network)), nullptr);
    EXPECT_EQ(dynamic_cast<NetworkItem *>(Model::Item(local)), nullptr);
    QModelIndex usb = m.index(0, 0, local);
    for (int r = 0; r < 3; ++r) {
        auto *item = dynamic_cast<BoxItem *>(Model::Item(m.index(r, 0, usb)));
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->GetBox()->GetIndex(), static_cast<unsigned>(2 - r));
        EXPECT_TRUE(item->GetBox()->IsAttached());
    }
    EXPECT_EQ(m.parent(usb), local);
    EXPECT_EQ(m.parent(m.index(0, 0, usb)), usb);
    EXPECT_FALSE(m.parent(desktop).isValid());
}

TEST_F(ModelTest, ServerSearchAddsServersAndIsRepeatedByRescan)
{
    UseWorld(kWorld);
    Model m;
    QSignalSpy resets(&m, &QAbstractItemModel::modelReset);
    QSignalSpy aboutToReset(&m, &QAbstractItemModel::modelAboutToBeReset);

    m.Rescan(); // before any search: the network is not touched
    EXPECT_EQ(resets.count(), 1);
    QModelIndex desktop = m.index(0, 0);
    EXPECT_EQ(m.rowCount(m.index(1, 0, desktop)), 0);

    m.FindServer();
    EXPECT_EQ(resets.count(), 3);
    EXPECT_TRUE(m.SearchMade());
    desktop = m.index(0, 0);
    QModelIndex network = m.index(1, 0, desktop);
    EXPECT_EQ(Shape(m, network), "Network(ALPHA-HOST(NET1(2-77)))");
    auto *server = dynamic_cast<ServerItem *>(Model::Item(m.index(0, 0, network)));
    ASSERT_NE(server, nullptr);
    EXPECT_EQ(server->GetSubSystem()->GetServerIndex(), 0);
    EXPECT_NE(server->GetSubSystem()->GetHandle(), 1u);

    m.Rescan(); // after a search every rebuild searches again
    EXPECT_EQ(resets.count(), 5);
    EXPECT_EQ(aboutToReset.count(), resets.count());
    desktop = m.index(0, 0);
    EXPECT_EQ(m.rowCount(m.index(1, 0, desktop)), 1);
}

TEST_F(ModelTest, ConstructionSignalsNoReset)
{
    UseWorld(kWorld);
    // A spy can only attach after construction; the tree must already be whole.
    Model m;
    QSignalSpy resets(&m, &QAbstractItemModel::modelReset);
    EXPECT_EQ(m.rowCount(m.index(0, 0, m.index(0, 0))), 2);
    EXPECT_EQ(resets.count(), 0);
}

// Whoever reads the model on the reset signal sees the new tree, never a
// deleted one.
TEST_F(ModelTest, ResetSignalSeesTheNewTree)
{
    UseWorld(kWorld);
    Model m;
    QStringList seen;
    QObject::connect(&m, &QAbstractItemModel::modelReset, [&] { seen << Shape(m, m.index(0, 0)); });
    m.FindServer();
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen[0], "Desktop(Local(USB1(1-3000000000, 4-200, 4-100), LPT1), Network)");
    EXPECT_EQ(seen[1],
        "Desktop(Local(USB1(1-3000000000, 4-200, 4-100), LPT1), Network(ALPHA-HOST(NET1(2-77))))");
}

TEST_F(ModelTest, ComputerWithoutPortsAndSearchWithoutServers)
{
    UseWorld("[World]\n");
    Model m;
    QSignalSpy resets(&m, &QAbstractItemModel::modelReset);
    EXPECT_EQ(Shape(m, m.index(0, 0)), "Desktop(Local, Network)");
    m.FindServer();
    EXPECT_EQ(resets.count(), 2);
    EXPECT_EQ(Shape(m, m.index(0, 0)), "Desktop(Local, Network)");
}

// Without a network the search fails; the reset still ends and the tree
// stays whole for the views until the failure is reported.
TEST_F(ModelTest, SearchWithoutNetworkThrowsAndLeavesAWholeTree)
{
    UseWorld("[World]\nnetwork = no\nports = usb1\nservers = alpha\n[Port usb1]\nname = "
             "USB1\nnumber = 1\n"
             "[Server alpha]\nsystem = A\n");
    Model m;
    QSignalSpy begun(&m, &QAbstractItemModel::modelAboutToBeReset);
    QSignalSpy ended(&m, &QAbstractItemModel::modelReset);
    EXPECT_THROW(m.FindServer(), dkn::Exception);
    EXPECT_EQ(begun.count(), ended.count());
    EXPECT_EQ(Shape(m, m.index(0, 0)), "Desktop(Local(USB1), Network)");
}

TEST_F(ModelTest, IndexDataAndFlagsEdges)
{
    UseWorld(kWorld);
    Model m;
    QModelIndex desktop = m.index(0, 0);
    EXPECT_EQ(Text(m, desktop), "Desktop");
    EXPECT_FALSE(m.index(-1, 0).isValid());
    EXPECT_FALSE(m.index(1, 0).isValid());
    EXPECT_FALSE(m.index(2, 0, desktop).isValid());
    // The column is passed through as asked.
    QModelIndex odd = m.index(0, 3, desktop);
    ASSERT_TRUE(odd.isValid());
    EXPECT_EQ(odd.column(), 3);
    EXPECT_EQ(Text(m, odd), "Local");

    for (int role :
        {int(Qt::DecorationRole), int(Qt::EditRole), int(Qt::ToolTipRole), int(Qt::UserRole)})
        EXPECT_FALSE(m.data(desktop, role).isValid()) << role;
    EXPECT_FALSE(m.data(QModelIndex(), Qt::DisplayRole).isValid());

    EXPECT_EQ(m.flags(desktop), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    EXPECT_EQ(m.flags(QModelIndex()), Qt::ItemIsEnabled);
}

// Qt's own checks of a model's contract, over every tree the model builds:
// construction, a rebuild, a search with servers and one that fails. One
// rule of the model differs from the tester's: the invisible root reports
// itself enabled (see IndexDataAndFlagsEdges). The tester then leaves out the
// rest of its basic checks, which follow here.
TEST_F(ModelTest, PassesTheModelTester)
{
    static QStringList complaints;
    complaints.clear();
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
            if (type != QtDebugMsg && type != QtInfoMsg &&
                !text.contains("flags == Qt::ItemIsDropEnabled || flags == 0"))
                complaints << text;
        });
    {
        UseWorld(kWorld);
        Model m;
        QAbstractItemModelTester tester(
            &m, QAbstractItemModelTester::FailureReportingMode::Warning);
        m.Rescan();
        m.FindServer();
        m.Rescan();
        EXPECT_FALSE(m.parent(QModelIndex()).isValid());
        EXPECT_EQ(m.rowCount(), 1);
        UseWorld("[World]\nnetwork = no\nports = usb1\n[Port usb1]\nname = USB1\nnumber = 1\n");
        EXPECT_THROW(m.FindServer(), dkn::Exception);
    }
    qInstallMessageHandler(previous);
    EXPECT_TRUE(complaints.isEmpty()) << complaints.join('\n').toStdString();
}

// An item that counts its deletions.
class CountedItem : public TreeItem {
public:
    CountedItem(const char *text, TreeItem *parent, int &deaths)
        : TreeItem(QString::fromLatin1(text), parent), deaths(deaths)
    {
    }
    ~CountedItem() override { ++deaths; }

private:
    int &deaths;
};

TEST(TreeItemTest, RowsChildrenAndOwnership)
{
    int deaths = 0;
    auto *root = new CountedItem("r", nullptr, deaths);
    auto *a = new CountedItem("a", root, deaths);
    auto *b = new CountedItem("b", root, deaths);
    EXPECT_EQ(root->ChildCount(), 0); // the constructor does not append
    root->AppendChild(a);
    root->AppendChild(b);
    auto *grandchild = new CountedItem("c", a, deaths);
    a->AppendChild(grandchild);
    EXPECT_EQ(root->Row(), 0);
    EXPECT_EQ(b->Row(), 1);
    EXPECT_EQ(grandchild->Row(), 0);
    EXPECT_EQ(root->Child(1), b);
    EXPECT_EQ(root->Child(2), nullptr);
    EXPECT_EQ(root->Child(-1), nullptr);
    EXPECT_EQ(b->Parent(), root);
    EXPECT_EQ(b->Data().toString(), "b");

    // Appended items go with their parent, the whole subtree; one only given
    // the parent at construction is not the parent's.
    auto *notAppended = new CountedItem("x", root, deaths);
    delete root;
    EXPECT_EQ(deaths, 4);
    delete notAppended;
    EXPECT_EQ(deaths, 5);
}

} // namespace
