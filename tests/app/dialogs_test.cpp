// The about box and the server properties dialog, alone and from the window.
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <QPushButton>
#include <QTranslator>
#include <QTreeView>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "frmabout.h"
#include "frmmain.h"
#include "serverproperties.h"
#include "support.h"

using namespace testing_support;

namespace {

// Four servers whose version records differ: a release with a letter, a beta
// level, one without a server record, one whose version query fails.
const char *kServers = R"(
[World]
servers = alpha, beta, gamma, delta

[Server alpha]
name = alpha
address = 10.0.0.1
system = ALPHA-HOST
driver_version = 6, 40, 0, 500
server_version = 2, 60, 0, 501

[Server beta]
name = beta
address = 10.0.0.2
system = BETA-HOST
driver_version = 6, 40, 17, 205, 2016, 12, 22
server_version = 2, 5, 0, 399

[Server gamma]
name = gamma
address = 10.0.0.3
system = GAMMA-HOST
driver_version = 6, 5, 0, 526

[Server delta]
name = delta
address = 10.0.0.4
system = DELTA-HOST
driver_version = 6, 40, 0, 500
server_version = 2, 60, 0, 500
fail_info = 9
)";

// Base fixture for both dialogs; it creates the application that their widgets need.
class DialogsTest : public ::testing::Test {
protected:
    void SetUp() override { EnsureApplication(); }
};

TEST_F(DialogsTest, AboutBoxFormAndTexts)
{
    FrmAbout about;
    const Ui::AboutDlg &f = about.Form();
    EXPECT_EQ(about.objectName(), "AboutDlg");
    EXPECT_STREQ(about.metaObject()->className(), "FrmAbout");
    EXPECT_EQ(about.size(), QSize(305, 193));
    EXPECT_EQ(about.windowTitle(), "About Parvex");
    EXPECT_FALSE(about.windowIcon().isNull());
    EXPECT_EQ(f.label->geometry(), QRect(7, 0, 281, 29));
    EXPECT_EQ(f.label_3->geometry(), QRect(9, 50, 291, 20));
    EXPECT_EQ(f.lbVersion->geometry(), QRect(12, 70, 281, 20));
    EXPECT_EQ(f.lbRights->geometry(), QRect(10, 90, 291, 20));
    EXPECT_EQ(f.layoutWidget->geometry(), QRect(10, 150, 281, 33));
    for (QLabel *l : {f.label, f.label_3, f.lbVersion, f.lbRights})
        EXPECT_EQ(l->alignment(), Qt::AlignHCenter | Qt::AlignVCenter);
    EXPECT_TRUE(f.label->text().contains("font-size:12pt; font-weight:600;\">Tokkel List Program"));
    EXPECT_EQ(f.label_3->text(), "for Linux");
    // This is the full form of the version text, with date and build number together.
    EXPECT_EQ(f.lbVersion->text(), "Version 6.40 of Dec/22/2016 (Build 2402)");
    // The two years are checked separately from the words around them, which leaves the exact
    // wording of the line open.
    EXPECT_TRUE(f.lbRights->text().contains("2006")) << f.lbRights->text().toStdString();
    EXPECT_TRUE(f.lbRights->text().contains("2016"));
    EXPECT_TRUE(f.lbRights->text().endsWith(" Selvane"));
    EXPECT_EQ(f.hboxLayout->spacing(), 6);
    EXPECT_EQ(f.hboxLayout->contentsMargins(), QMargins());
    EXPECT_EQ(f.okButton->text(), "OK");
    about.show();
    // A click on OK has to end the dialog as accepted, which result() reports even without a modal
    // loop.
    f.okButton->click();
    EXPECT_EQ(about.result(), QDialog::Accepted);
}

// The title and the form translate in "AboutDlg", the platform line in "FrmAbout".
TEST_F(DialogsTest, AboutBoxTranslatesInItsTwoContexts)
{
    QTranslator t;
    // A missing translation file must stop the test here, or the later checks would fail with
    // misleading English texts.
    ASSERT_TRUE(t.load("Parvex_de", PARVEX_BINARY_DIR "/app/translations"));
    // Installed before the box is built, so that its texts are already translated when they are
    // first set.
    QCoreApplication::installTranslator(&t);
    FrmAbout about;
    EXPECT_EQ(about.windowTitle(), "Über Parvex");
    EXPECT_EQ(about.Form().label_3->text(), "für Linux");
    EXPECT_TRUE(about.Form().label->text().contains("Tokkel-Listenprogramm"));
    // The translator applies to the whole application, so it is taken out before other tests
    // compare English texts.
    QCoreApplication::removeTranslator(&t);
}

TEST_F(DialogsTest, HelpAboutRunsTheBoxModallyWithoutParent)
{
    UseWorld("[World]\n");
    FrmMain w;
    bool seen = false;
    // The handler must be set up before the action is triggered: the box runs modally and holds up
    // trigger() until the handler clicks OK.
    OnNextModal([&](QWidget *modal) {
        seen = modal->objectName() == "AboutDlg" && modal->parent() == nullptr;
        qobject_cast<FrmAbout *>(modal)->Form().okButton->click();
    });
    w.Form().actionAbout->trigger();
    EXPECT_TRUE(seen);
    // Destroyed when it closes.
    for (QWidget *top : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<FrmAbout *>(top), nullptr);
}

// Adds a way to read the four value labels for a server found in the tree.
class ServerPropertiesTest : public DialogsTest {
protected:
    // Fills the dialog from the i-th server after a search.
    static QStringList Values(FrmMain &w, int i)
    {
        Model &m = w.TreeModel();
        // The servers hang under the second child of the root; the first child leads to the local
        // ports.
        QModelIndex network = m.index(1, 0, m.index(0, 0));
        auto *server = dynamic_cast<ServerItem *>(Model::Item(m.index(i, 0, network)));
        // An empty list makes the caller's comparison fail instead of filling the dialog from a
        // null item.
        if (!server)
            return {};
        ServerProperties p;
        p.Fill(server);
        const Ui::ServerProperties &f = p.Form();
        return {f.lbServerName->text(), f.lbServerAdress->text(), f.lbDriverVersion->text(),
            f.lbServerVersion->text()};
    }
};

TEST_F(ServerPropertiesTest, FormAndPlaceholders)
{
    // Fill is not called here, so the value labels still hold the form's own placeholder texts.
    ServerProperties p;
    const Ui::ServerProperties &f = p.Form();
    EXPECT_EQ(p.objectName(), "ServerProperties");
    EXPECT_EQ(p.size(), QSize(281, 268));
    EXPECT_EQ(p.windowTitle(), "Selvane Server Properties");
    EXPECT_FALSE(p.windowIcon().isNull());
    EXPECT_EQ(f.widget->geometry(), QRect(20, 10, 241, 201));
    EXPECT_EQ(f.layoutWidget->geometry(), QRect(20, 220, 241, 33));
    EXPECT_EQ(f.vboxLayout->spacing(), 6);
    EXPECT_EQ(f.vboxLayout->contentsMargins(), QMargins());
    const char *order[] = {"label", "lbServerName", "label_2", "lbServerAdress", "label_3",
        "lbDriverVersion", "label_4", "lbServerVersion"};
    // The loop below dereferences eight layout items, so a wrong count has to stop the test first.
    ASSERT_EQ(f.vboxLayout->count(), 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(f.vboxLayout->itemAt(i)->widget()->objectName(), order[i]);
    EXPECT_EQ(f.label->text(), "Name of Server Computer:");
    EXPECT_EQ(f.label_2->text(), "Adress of Server Computer:");
    EXPECT_EQ(f.label_3->text(), "Version of Selvane Driver:");
    EXPECT_EQ(f.label_4->text(), "Version of Selvane Server:");
    EXPECT_EQ(f.lbServerName->text(), "Server Name");
    EXPECT_EQ(f.lbServerAdress->text(), "ServerAdress");
    EXPECT_EQ(f.lbDriverVersion->text(), "Driver Version");
    EXPECT_EQ(f.lbServerVersion->text(), "Server Version");
    for (QLabel *l : {f.lbServerName, f.lbServerAdress, f.lbDriverVersion, f.lbServerVersion}) {
        EXPECT_EQ(l->frameShape(), QFrame::Panel);
        EXPECT_EQ(l->frameShadow(), QFrame::Sunken);
    }
    p.show();
    f.okButton->click();
    EXPECT_EQ(p.result(), QDialog::Accepted);
}

TEST_F(ServerPropertiesTest, VersionsOfDifferentServers)
{
    UseWorld(kServers);
    FrmMain w;
    // The network branch has no servers to read until this search has run.
    w.FindServer();
    // Level 500 adds no suffix, so the driver is plain 6.40; level 501 adds "a" to the server
    // version.
    EXPECT_EQ(Values(w, 0), QStringList({"ALPHA-HOST", "10.0.0.1", "6.40", "2.60a"}));
    // Level 205 splits into the Beta word and level 5, and 399 into Gamma and 99. The minor number
    // is padded to two digits, so 2, 5 reads 2.05.
    EXPECT_EQ(Values(w, 1),
        QStringList({"BETA-HOST", "10.0.0.2", "6.40Beta (Level 5)", "2.05Gamma (Level 99)"}));
    // No server record: a valid driver beside "< 2.5.2".
    EXPECT_EQ(Values(w, 2), QStringList({"GAMMA-HOST", "10.0.0.3", "6.05z", "< 2.5.2"}));
    // A failed query still shows name and address.
    EXPECT_EQ(Values(w, 3), QStringList({"DELTA-HOST", "10.0.0.4", "??", "< 2.5.2"}));
}

TEST_F(ServerPropertiesTest, OpenedFromTheActionAndTheContextMenuOnlyForServers)
{
    UseWorld(kServers);
    FrmMain w;
    w.show();
    w.FindServer();
    Model &m = w.TreeModel();
    QTreeView *view = w.Form().treeView;
    QModelIndex network = m.index(1, 0, m.index(0, 0));

    // Not a server: nothing opens.
    view->setCurrentIndex(network);
    // No handler is waiting at this point, so a dialog opened by mistake would block the test.
    w.OpenProperties();

    // Row 1 is beta, whose system name BETA-HOST both openings must show.
    view->setCurrentIndex(m.index(1, 0, network));
    QString name;
    bool noParent = false;
    OnNextModal([&](QWidget *modal) {
        auto *p = qobject_cast<ServerProperties *>(modal);
        ASSERT_NE(p, nullptr);
        name = p->Form().lbServerName->text();
        noParent = p->parent() == nullptr;
        p->Form().okButton->click();
    });
    // QAction ignores trigger() while it is disabled, so the action is enabled by hand first.
    w.Form().actionProperties->setEnabled(true);
    w.Form().actionProperties->trigger();
    EXPECT_EQ(name, "BETA-HOST");
    EXPECT_TRUE(noParent);

    // Cleared so that the second check cannot pass on the name left by the first opening.
    name.clear();
    OnNextModal([&](QWidget *modal) {
        name = qobject_cast<ServerProperties *>(modal)->Form().lbServerName->text();
        modal->close();
    });
    // The timer has to be started before ContextMenu, whose popup menu runs its own event loop;
    // the callback fires inside that loop and finds the open menu.
    QTimer::singleShot(0, [] {
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            // The menu is hidden first so that it no longer holds the popup when its first action
            // opens the modal dialog.
            menu->hide();
            menu->actions().first()->trigger();
        }
    });
    w.ContextMenu(QPoint());
    EXPECT_EQ(name, "BETA-HOST");
}

} // namespace
