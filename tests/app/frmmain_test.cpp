// The main window: form, menus and actions, selection, context menu, rebuilds.
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>

#include "frmmain.h"
#include "support.h"

using namespace testing_support;

namespace {

// Drives a real main window against a simulated set of ports, keys and servers, then compares the
// tree selection, the title and labels beside it, the actions and the menus with the expected
// values. UseWorld comes before the window, since the constructor already builds its tree and
// selects a key from that text. Tests that send mouse or key input first show the window and wait
// until it is exposed. A rebuild resets the model and invalidates its indexes, so rows are looked
// up again by their path of texts after each search or rescan.
const char *kWorld = R"(
[World]
ports = usb1, lpt1, com1
servers = alpha

[Port usb1]
name = USB1
number = 1
keys = k0, k1

[Port lpt1]
name = LPT1
number = 2

[Port com1]
name = COM1
number = 3
keys = k2

[Key k0]
serial = 100
prefix = 4
version = 4

[Key k1]
serial = 200
prefix = 4
version = 4
word2 = 5

[Key k2]
serial = 300
prefix = 4
version = 4

[Server alpha]
name = alpha
address = 10.0.0.7
system = ALPHA-HOST
)";

class FrmMainTest : public ::testing::Test {
protected:
    // Widgets can't be created without an application object, and this runs before each test body.
    void SetUp() override { EnsureApplication(); }

    // Walks down from the single top row, matching one path part per level against the row texts.
    // The top row isn't named in the path: an empty path returns it, and "Local/USB1/4-200" takes
    // three steps below it. If siblings share a text, the last one wins. A part without a match
    // gives an invalid index, which callers can test for.
    static QModelIndex Find(FrmMain &w, const QString &path)
    {
        Model &m = w.TreeModel();
        QModelIndex i = m.index(0, 0);
        for (const QString &part : path.split('/', Qt::SkipEmptyParts)) {
            QModelIndex next;
            for (int r = 0; r < m.rowCount(i); ++r)
                if (m.data(m.index(r, 0, i)).toString() == part)
                    next = m.index(r, 0, i);
            if (!next.isValid())
                return QModelIndex();
            i = next;
        }
        return i;
    }

    // Returns void because ASSERT_TRUE needs that; a failure there leaves this helper but not the
    // calling test. An index without a visible row, such as one under a collapsed parent, has no
    // valid rectangle and fails here.
    static void Click(FrmMain &w, const QModelIndex &i)
    {
        QTreeView *view = w.Form().treeView;
        view->scrollTo(i);
        QRect r = view->visualRect(i);
        ASSERT_TRUE(r.isValid());
        // visualRect is in viewport coordinates, so the click goes to the viewport and not to the
        // view itself.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
    }

    static QString Title(FrmMain &w) { return w.Form().groupBoxContents->title(); }
};

TEST_F(FrmMainTest, FormObjectsGeometriesAndTexts)
{
    UseWorld(kWorld);
    FrmMain w;
    const Ui::FrmMain &f = w.Form();
    EXPECT_EQ(w.objectName(), "FrmMain");
    EXPECT_STREQ(w.metaObject()->className(), "FrmMain");
    EXPECT_EQ(w.windowTitle(), "Parvex");
    // The form's 465 pixels wide; high enough for the menu bar that the
    // toolkit draws and the central widget's content, and fixed.
    const int menuHeight = f.menuBar->hasHeightForWidth() ? f.menuBar->heightForWidth(465)
                                                          : f.menuBar->sizeHint().height();
    // Tree and group box are both 271 high and start at the top of the central widget, so only the
    // menu bar's height varies with the style: a bar of 22 would give 465 by 293.
    EXPECT_EQ(w.size(), QSize(465, menuHeight + 271));
    EXPECT_EQ(w.minimumSize(), w.size());
    EXPECT_EQ(w.maximumSize(), w.size());
    // No widget of the window runs past its edge (menus are windows of their own).
    for (QWidget *child : w.findChildren<QWidget *>()) {
        // The second condition leaves out widgets inside those separate windows; mapTo below needs
        // the main window as an ancestor.
        if (child->isWindow() || child->window() != &w)
            continue;
        const QRect r(child->mapTo(&w, QPoint(0, 0)), child->size());
        EXPECT_TRUE(w.rect().contains(r)) << child->objectName().toStdString();
    }
    EXPECT_EQ(w.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    EXPECT_EQ(w.sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
    EXPECT_FALSE(w.windowIcon().isNull());
    EXPECT_EQ(f.centralWidget->objectName(), "centralWidget");
    EXPECT_EQ(f.groupBoxContents->geometry(), QRect(200, 0, 261, 271));
    EXPECT_EQ(f.treeView->geometry(), QRect(0, 0, 191, 271));
    EXPECT_TRUE(f.treeView->isHeaderHidden());
    EXPECT_EQ(f.treeView->contextMenuPolicy(), Qt::CustomContextMenu);
    EXPECT_TRUE(f.treeView->toolTip().contains("Display local and remote TOKKELes"));
    EXPECT_TRUE(f.treeView->toolTip().contains("font-size:8.25pt"));

    // The group box's children in creation order, with their geometries.
    struct Row {
        const char *name;
        QRect rect;
        const char *text;
        // Set for the four labels whose font and sunken panel frame are checked below.
        bool markFont;
    };
    const Row rows[] = {
        {"lbConfigTwo", {180, 240, 10, 16}, "-", true},
        {"lbConfigThree", {200, 240, 10, 16}, "-", true},
        {"lbConfigFour", {220, 240, 10, 16}, "-", true},
        {"lbSerialTxt", {10, 240, 41, 16}, "Serial:", false},
        {"lbConfigOne", {160, 240, 10, 16}, "-", true},
        {"lbConfStaticOne", {150, 240, 10, 16}, "1", false},
        {"lbConfStaticTwo", {170, 240, 10, 16}, "2", false},
        {"lbConfStaticThree", {190, 240, 10, 16}, "3", false},
        {"lbConfStaticFour", {210, 240, 10, 16}, "4", false},
        {"lbSerialValue", {50, 240, 91, 16}, "-", false},
    };
    // Children are listed in creation order, so labels[i] pairs with rows[i]. A label created
    // ahead of these ten would shift every pair after it.
    QList<QLabel *> labels =
        f.groupBoxContents->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly);
    // A lower bound only: further labels may follow, while fewer than ten would make the loop read
    // past the end of the list.
    ASSERT_GE(labels.size(), 10);
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(rows[i].name);
        EXPECT_EQ(labels[i]->objectName(), rows[i].name);
        EXPECT_EQ(labels[i]->geometry(), rows[i].rect);
        EXPECT_EQ(labels[i]->alignment(),
            rows[i].name == QLatin1String("lbSerialTxt")
                ? Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter)
                : Qt::Alignment(Qt::AlignHCenter | Qt::AlignVCenter));
        if (rows[i].markFont) {
            EXPECT_EQ(labels[i]->font().family(), "MS Shell Dlg");
            EXPECT_EQ(labels[i]->font().pointSize(), 8);
            EXPECT_TRUE(labels[i]->font().bold());
            EXPECT_EQ(labels[i]->frameShape(), QFrame::Panel);
            EXPECT_EQ(labels[i]->frameShadow(), QFrame::Sunken);
        }
    }
    EXPECT_EQ(f.lbConfigTwo->textFormat(), Qt::AutoText);
    EXPECT_EQ(f.lbSerialValue->frameShape(), QFrame::Panel);
    EXPECT_EQ(f.lbSerialValue->midLineWidth(), 1);
    EXPECT_EQ(f.lbConfStaticOne->frameShape(), QFrame::NoFrame);
}

TEST_F(FrmMainTest, MenusAndActions)
{
    UseWorld(kWorld);
    FrmMain w;
    const Ui::FrmMain &f = w.Form();
    EXPECT_EQ(f.menuBar->objectName(), "menuBar");
    EXPECT_EQ(f.menuBar->geometry().width(), 465);
    QList<QAction *> top = f.menuBar->actions();
    ASSERT_EQ(top.size(), 2);
    EXPECT_EQ(top[0]->menu(), f.menuFile_4);
    EXPECT_EQ(top[1]->menu(), f.menuHelp);
    // Alt+F and Alt+H open them.
    EXPECT_EQ(f.menuFile_4->title(), "&File");
    EXPECT_EQ(f.menuHelp->title(), "&Help");

    QList<QAction *> file = f.menuFile_4->actions();
    ASSERT_EQ(file.size(), 6);
    EXPECT_EQ(file[0], f.actionRead_Boxes);
    EXPECT_EQ(file[1], f.actionFind_Server);
    EXPECT_EQ(file[2], f.actionProperties);
    EXPECT_TRUE(file[3]->isSeparator());
    EXPECT_EQ(file[4], f.actionPreferences);
    EXPECT_EQ(file[5], f.actionExit);
    EXPECT_EQ(f.menuHelp->actions(), QList<QAction *> {f.actionAbout});

    EXPECT_EQ(f.actionRead_Boxes->text(), "Read TOKKELes");
    EXPECT_EQ(f.actionFind_Server->text(), "Find Selvane Server");
    EXPECT_EQ(f.actionProperties->text(), "Properties");
    EXPECT_EQ(f.actionPreferences->text(), "Preferences...");
    EXPECT_EQ(f.actionExit->text(), "Exit");
    EXPECT_EQ(f.actionAbout->text(), "About");
    EXPECT_EQ(f.actionRead_Boxes->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_R));
    EXPECT_FALSE(f.actionProperties->isEnabled());
    for (QAction *a :
        {f.actionRead_Boxes, f.actionFind_Server, f.actionPreferences, f.actionExit, f.actionAbout})
        EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
    for (QAction *a : {f.actionRead_Boxes, f.actionAbout})
        EXPECT_EQ(a->parent(), &w);
}

TEST_F(FrmMainTest, StartExpandsAllAndSelectsTheFirstLocalKey)
{
    UseWorld(kWorld);
    FrmMain w;
    w.show();
    QTreeView *view = w.Form().treeView;
    // Keys are listed by descending index, so the first row under USB1 is k1 with index 1, shown
    // as prefix and serial, "4-200". The key k0, "4-100", comes second.
    EXPECT_EQ(view->currentIndex(), Find(w, "Local/USB1/4-200"));
    // The empty path stands for the top row. LPT1 and Network are left out because they have no
    // children here.
    for (const char *p : {"", "Local", "Local/USB1", "Local/COM1"})
        EXPECT_TRUE(view->isExpanded(Find(w, p))) << p;
    // The position counts from one: k1 has index 1 of two keys, hence 2/2, and its version 4 ends
    // the title.
    EXPECT_EQ(Title(w), "USB1 : 2/2, version 4");
    EXPECT_EQ(w.Form().lbSerialValue->text(), "4-200");
}

TEST_F(FrmMainTest, ClickSelectsAndClears)
{
    UseWorld(kWorld);
    FrmMain w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    const Ui::FrmMain &f = w.Form();

    Click(w, Find(w, "Local/USB1/4-100"));
    EXPECT_EQ(Title(w), "USB1 : 1/2, version 4");
    EXPECT_EQ(f.lbSerialValue->text(), "4-100");
    // isVisible is true only when the window and all parents are shown too, so this check depends
    // on the show above.
    EXPECT_TRUE(f.lbSerialValue->isVisible());

    // A port shows its first row: the key with the highest index.
    Click(w, Find(w, "Local/COM1"));
    EXPECT_EQ(Title(w), "COM1 : 1/1, version 4");
    Click(w, Find(w, "Local/USB1"));
    EXPECT_EQ(Title(w), "USB1 : 2/2, version 4");

    // A port without keys, the two branch nodes and the top row have no key to display. The first
    // click must clear what USB1 left behind, and the later ones must keep it cleared.
    for (const char *p : {"Local/LPT1", "Local", "Network", ""}) {
        Click(w, Find(w, p));
        EXPECT_EQ(Title(w), "<no Tokkel selected>") << p;
        EXPECT_FALSE(f.lbSerialValue->isVisible());
        EXPECT_FALSE(f.lbConfStaticOne->isVisible());
        EXPECT_TRUE(w.DisplayWidgets().isEmpty());
        EXPECT_FALSE(f.actionProperties->isEnabled());
    }
}

TEST_F(FrmMainTest, ServerNodeEnablesProperties)
{
    UseWorld(kWorld);
    FrmMain w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // The search finishes inside trigger, so the server can be looked up on the next line. Its row
    // shows the system value, ALPHA-HOST, and not the name alpha.
    w.Form().actionFind_Server->trigger();
    QModelIndex server = Find(w, "Network/ALPHA-HOST");
    ASSERT_TRUE(server.isValid());
    Click(w, server);
    EXPECT_TRUE(w.Form().actionProperties->isEnabled());
    Click(w, Find(w, "Local"));
    EXPECT_FALSE(w.Form().actionProperties->isEnabled());
}

TEST_F(FrmMainTest, DoubleClickOnAKeySearchesServers)
{
    UseWorld(kWorld);
    FrmMain w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QTreeView *view = w.Form().treeView;
    // The rectangle is taken once, before any click, because the double-click rebuilds the tree
    // and the index used here would no longer be valid.
    QRect r = view->visualRect(Find(w, "Local/COM1/4-300"));
    // As a user double-clicks: a click, then the second press that the
    // toolkit reports as a double-click.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
    EXPECT_TRUE(w.TreeModel().SearchMade());
    EXPECT_TRUE(Find(w, "Network/ALPHA-HOST").isValid());
    // The rebuild selects the first key again.
    EXPECT_EQ(view->currentIndex(), Find(w, "Local/USB1/4-200"));
}

TEST_F(FrmMainTest, ReadActionRebuildsAndShortcutTriggersIt)
{
    UseWorld(kWorld);
    FrmMain w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // Moves the selection away from the start key; otherwise the checks after the shortcut would
    // pass even if no rebuild took place.
    Click(w, Find(w, "Local/COM1/4-300"));
    EXPECT_EQ(Title(w), "COM1 : 1/1, version 4");
    QTest::keyClick(&w, Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(w.Form().treeView->currentIndex(), Find(w, "Local/USB1/4-200"));
    EXPECT_EQ(Title(w), "USB1 : 2/2, version 4");
    // Tells a plain rebuild from a search, which would select the same first key.
    EXPECT_FALSE(w.TreeModel().SearchMade());
}

// After the last key is gone a rebuild must not keep showing it.
TEST_F(FrmMainTest, RebuildWithoutKeysClearsTheDisplay)
{
    UseWorld(kWorld);
    FrmMain w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.Form().actionFind_Server->trigger();
    Click(w, Find(w, "Network/ALPHA-HOST"));
    ASSERT_TRUE(w.Form().actionProperties->isEnabled());
    Click(w, Find(w, "Local/USB1/4-100"));

    // The same three ports, now without keys, and no server. Since a search was made earlier, the
    // rescan repeats it and finds none, so neither a key nor a server is left to select.
    UseWorld("[World]\nports = usb1, lpt1, com1\n[Port usb1]\nname = USB1\nnumber = 1\n"
             "[Port lpt1]\nname = LPT1\nnumber = 2\n[Port com1]\nname = COM1\nnumber = 3\n");
    w.Rescan();
    EXPECT_EQ(Title(w), "<no Tokkel selected>");
    EXPECT_FALSE(w.Form().lbSerialValue->isVisible());
    EXPECT_TRUE(w.DisplayWidgets().isEmpty());
    EXPECT_FALSE(w.Form().actionProperties->isEnabled());
}

TEST_F(FrmMainTest, NoKeyAtAllKeepsTheFormTexts)
{
    UseWorld("[World]\nports = lpt1\n[Port lpt1]\nname = LPT1\nnumber = 2\n");
    FrmMain w;
    // Unlike a rebuild that loses its keys, a first build without any leaves the form's own title
    // and the "-" in place; the text for an empty selection doesn't appear.
    EXPECT_EQ(Title(w), "Contents");
    EXPECT_EQ(w.Form().lbSerialValue->text(), "-");
    EXPECT_FALSE(w.Form().treeView->currentIndex().isValid());
}

// The context menu belongs to the current index: "Find Selvane Server" on
// Network, "Properties" on a server, nothing elsewhere.
TEST_F(FrmMainTest, ContextMenus)
{
    UseWorld(kWorld);
    FrmMain w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QTreeView *view = w.Form().treeView;

    // Makes the path current, opens the context menu and returns its entries joined by "|", or
    // "(none)" when no menu came up. The point is the same for every path, so differing results
    // come from the current index alone.
    auto menuFor = [&](const QString &path) {
        view->setCurrentIndex(Find(w, path));
        QStringList texts;
        bool opened = false;
        // Queued before the call because an open menu blocks in its own event loop; the timer
        // fires there, reads the entries and closes the menu so that the call returns.
        QTimer::singleShot(0, [&] {
            if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
                opened = true;
                for (QAction *a : menu->actions())
                    texts << a->text();
                menu->close();
            }
        });
        w.ContextMenu(QPoint(1, 1));
        // When no menu opened, the timer is still pending. It has to fire now, since it holds
        // references to locals that end with this lambda.
        QApplication::processEvents();
        return opened ? texts.join('|') : QStringLiteral("(none)");
    };

    EXPECT_EQ(menuFor("Local"), "(none)");
    EXPECT_EQ(menuFor("Local/USB1"), "(none)");
    EXPECT_EQ(menuFor("Local/USB1/4-100"), "(none)");
    EXPECT_EQ(menuFor("Network"), "Find Selvane Server");

    // Choosing it searches while the menu still runs.
    view->setCurrentIndex(Find(w, "Network"));
    // The action is triggered inside the menu's event loop, so the tree is rebuilt before
    // ContextMenu returns to the code that opened the menu.
    QTimer::singleShot(0, [] {
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            menu->hide();
            menu->actions().first()->trigger();
        }
    });
    w.ContextMenu(QPoint());
    // The search replaced the tree, so this fresh lookup both proves that it ran and checks that
    // the server can be found for the menu test below.
    EXPECT_TRUE(Find(w, "Network/ALPHA-HOST").isValid());
    EXPECT_EQ(menuFor("Network/ALPHA-HOST"), "Properties");
}

// Without the configuration tool on the machine a choice reports nothing and
// the next one tries again.
TEST_F(FrmMainTest, PreferencesWithoutTheTool)
{
    // Skipping returns from the test before the action is triggered, so an installed tool isn't
    // started by the test run.
    if (QFile::exists("/usr/bin/Quenmar"))
        GTEST_SKIP() << "the configuration tool is installed here";
    UseWorld("[World]\n");
    FrmMain w;
    w.Form().actionPreferences->trigger();
    // Lets the events of the first attempt be handled before the second choice, which then meets a
    // finished attempt.
    QApplication::processEvents();
    w.Form().actionPreferences->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(w.isEnabled());
}

} // namespace
