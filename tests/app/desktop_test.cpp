// On a virtual X screen: the program as the desktop and the keyboard meet
// it. Every window carries the program's class for task bars and docks, the
// configuration tool is not given the program's X resource name, the arrow
// keys move the display with the tree's highlight, and the menus open with
// Alt and their letter.
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>
#include <stdexcept>

#include "common/scratch.h"
#include "frmabout.h"
#include "frmmain.h"
#include "serverproperties.h"
#include "support.h"
#include "thisapp.h"

using namespace testing_support;

// The program's one application object, as in the program itself.
ThisApp theApp;

namespace {

const char *kWorld = R"(
[World]
ports = lpt1, usb1
servers = alpha
[Port lpt1]
name = LPT1
number = 1
keys = a, b
[Port usb1]
name = USB1
number = 2
keys = c, d
[Key a]
serial = 100001
prefix = 1
version = 4
[Key b]
serial = 100002
prefix = 2
version = 4
[Key c]
serial = 200003
prefix = 3
version = 4
[Key d]
serial = 300004
prefix = 5
version = 4
[Server alpha]
name = alpha
address = 10.0.0.7
system = ALPHA-HOST
)";

// The WM_CLASS property of a window as xprop prints it.
QString WmClass(QWidget *window)
{
    QProcess xprop;
    xprop.start("xprop", {"-id", QString::number(window->winId()), "WM_CLASS"});
    if (!xprop.waitForFinished(5000))
        return "xprop did not finish";
    return QString::fromLocal8Bit(xprop.readAllStandardOutput()).trimmed();
}

const QString kParvexClass = "WM_CLASS(STRING) = \"Parvex\", \"Parvex\"";

FrmMain *MainWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *m = qobject_cast<FrmMain *>(w))
            return m;
    return nullptr;
}

class DesktopTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PrepareEnvironment();
        ASSERT_EQ(qgetenv("QT_QPA_PLATFORM"), "xcb") << "run under scripts/with-xvfb.sh";
    }
    void TearDown() override { OnEveryApplication(nullptr); }
};

// The main window, the two dialogs and the configuration tool, all from one
// run of the program.
TEST_F(DesktopTest, EveryWindowCarriesTheProgramsClass)
{
    UseWorld(kWorld);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString toolSaw = dir.path() + "/resource-name";
    const QString tool = dir.path() + "/tool";
    {
        QFile f(tool);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        QTextStream(&f) << "#!/bin/sh\necho \"${RESOURCE_NAME-none}\" > '" << toolSaw << "'\n";
        f.close();
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    testcommon::ScopedEnv toolPath("PARVEX_CONFIG_TOOL", tool.toUtf8().constData());
    testcommon::ScopedEnv noName("RESOURCE_NAME", nullptr);

    QString main, about, properties;
    OnEveryApplication([&] {
        QTimer::singleShot(0, [&] {
            FrmMain *w = MainWindow();
            ASSERT_NE(w, nullptr);
            main = WmClass(w);
            OnNextModal([&](QWidget *modal) { about = WmClass(modal); });
            w->HelpAbout();
            w->FindServer();
            Model &m = w->TreeModel();
            w->Form().treeView->setCurrentIndex(m.index(0, 0, m.index(1, 0, m.index(0, 0))));
            OnNextModal([&](QWidget *modal) { properties = WmClass(modal); });
            w->OpenProperties();
            w->OpenPreferences();
            EXPECT_TRUE(QTest::qWaitFor(
                [&] { return w->ConfigTool()->state() == QProcess::NotRunning; }, 5000));
            w->close();
        });
    });
    EXPECT_EQ(theApp.Run(), 0);
    EXPECT_EQ(main, kParvexClass);
    EXPECT_EQ(about, kParvexClass);
    EXPECT_EQ(properties, kParvexClass);
    // The tool is a program of its own: it does not take the program's name.
    QFile saw(toolSaw);
    ASSERT_TRUE(saw.open(QIODevice::ReadOnly));
    EXPECT_EQ(saw.readAll().trimmed(), "none");
    EXPECT_FALSE(qEnvironmentVariableIsSet("RESOURCE_NAME"));
}

// A resource name that the user gave is kept, and so is the tool's.
TEST_F(DesktopTest, TheUsersResourceNameIsKept)
{
    UseWorld("[World]\n");
    testcommon::ScopedEnv name("RESOURCE_NAME", "keys");
    QString main;
    OnEveryApplication([&] {
        QTimer::singleShot(0, [&] {
            main = WmClass(MainWindow());
            MainWindow()->close();
        });
    });
    EXPECT_EQ(theApp.Run(), 0);
    EXPECT_EQ(main, "WM_CLASS(STRING) = \"keys\", \"Parvex\"");
    EXPECT_EQ(qgetenv("RESOURCE_NAME"), "keys");
}

// The box of a failure that left the program's run has the class too.
TEST_F(DesktopTest, TheLastErrorBoxCarriesTheProgramsClass)
{
    testcommon::ScopedEnv noName("RESOURCE_NAME", nullptr);
    QString box;
    OnEveryApplication([&] {
        OnNextModal([&](QWidget *modal) {
            box = WmClass(modal);
            qobject_cast<QMessageBox *>(modal)->button(QMessageBox::Ok)->click();
        });
    });
    std::runtime_error e("something broke");
    EXPECT_EQ(theApp.OnException(e), 0);
    EXPECT_EQ(box, kParvexClass);
    EXPECT_FALSE(qEnvironmentVariableIsSet("RESOURCE_NAME"));
}

class KeyboardTest : public DesktopTest {
protected:
    void SetUp() override
    {
        DesktopTest::SetUp();
        UseWorld(kWorld);
        application = std::make_unique<ScopedApplication>();
        window = std::make_unique<FrmMain>();
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        view()->setFocus();
    }
    void TearDown() override
    {
        window.reset();
        application.reset();
        DesktopTest::TearDown();
    }

    QTreeView *view() const { return window->Form().treeView; }
    QString Highlighted() const { return view()->currentIndex().data().toString(); }
    QString Title() const { return window->Form().groupBoxContents->title(); }
    QString Serial() const { return window->Form().lbSerialValue->text(); }
    void Press(Qt::Key key) { QTest::keyClick(view(), key); }

    std::unique_ptr<ScopedApplication> application;
    std::unique_ptr<FrmMain> window;
};

TEST_F(KeyboardTest, ArrowKeysMoveTheDisplayWithTheHighlight)
{
    EXPECT_EQ(Highlighted(), "2-100002");
    EXPECT_EQ(Serial(), "2-100002");
    Press(Qt::Key_Down);
    EXPECT_EQ(Highlighted(), "1-100001");
    EXPECT_EQ(Serial(), "1-100001");
    EXPECT_EQ(Title(), "LPT1 : 1/2, version 4");
    // A port shows its first key.
    Press(Qt::Key_Down);
    EXPECT_EQ(Highlighted(), "USB1");
    EXPECT_EQ(Serial(), "5-300004");
    Press(Qt::Key_Down);
    EXPECT_EQ(Highlighted(), "5-300004");
    EXPECT_EQ(Serial(), "5-300004");
    EXPECT_TRUE(Title().startsWith("USB1 : 2/2, version ")) << Title().toStdString();
    Press(Qt::Key_Down);
    EXPECT_EQ(Serial(), "3-200003");
    Press(Qt::Key_Up);
    Press(Qt::Key_Up);
    Press(Qt::Key_Up);
    EXPECT_EQ(Highlighted(), "1-100001");
    EXPECT_EQ(Serial(), "1-100001");
    Press(Qt::Key_Home);
    EXPECT_EQ(Highlighted(), "Desktop");
    EXPECT_EQ(Title(), "<no Tokkel selected>");
    EXPECT_FALSE(window->Form().lbSerialValue->isVisible());
}

TEST_F(KeyboardTest, AServerReachedWithTheKeysEnablesProperties)
{
    window->Form().actionFind_Server->trigger();
    EXPECT_EQ(Serial(), "2-100002");
    Press(Qt::Key_End);
    EXPECT_EQ(Highlighted(), "ALPHA-HOST");
    EXPECT_EQ(Title(), "<no Tokkel selected>");
    EXPECT_TRUE(window->Form().actionProperties->isEnabled());
    Press(Qt::Key_Up);
    EXPECT_EQ(Highlighted(), "Network");
    EXPECT_FALSE(window->Form().actionProperties->isEnabled());
}

// The mouse still selects as before; the display also follows a click.
TEST_F(KeyboardTest, AClickStillSelects)
{
    Model &m = window->TreeModel();
    const QModelIndex usb = m.index(1, 0, m.index(0, 0, m.index(0, 0)));
    const QModelIndex key = m.index(1, 0, usb);
    ASSERT_EQ(key.data().toString(), "3-200003");
    QTest::mouseClick(
        view()->viewport(), Qt::LeftButton, Qt::NoModifier, view()->visualRect(key).center());
    EXPECT_EQ(Highlighted(), "3-200003");
    EXPECT_EQ(Serial(), "3-200003");
}

// A click on another key shows it once, not on the press and the release.
TEST_F(KeyboardTest, AClickShowsTheKeyOnce)
{
    struct Counting : FrmMain {
        int shown = 0;
        void OnSelect(const QModelIndex &index) override
        {
            ++shown;
            FrmMain::OnSelect(index);
        }
    };
    window.reset();
    auto counting = std::make_unique<Counting>();
    Counting &w = *counting;
    window = std::move(counting);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    Model &m = window->TreeModel();
    const QModelIndex key = m.index(1, 0, m.index(1, 0, m.index(0, 0, m.index(0, 0))));
    ASSERT_EQ(key.data().toString(), "3-200003");
    QTest::mouseClick(
        view()->viewport(), Qt::LeftButton, Qt::NoModifier, view()->visualRect(key).center());
    EXPECT_EQ(Serial(), "3-200003");
    EXPECT_EQ(w.shown, 1);
    Press(Qt::Key_Up);
    EXPECT_EQ(w.shown, 2);
}

TEST_F(KeyboardTest, AltAndTheLetterOpenTheMenus)
{
    QTest::keyClick(window.get(), Qt::Key_F, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return QApplication::activePopupWidget() == window->Form().menuFile_4; }));
    if (QWidget *popup = QApplication::activePopupWidget())
        popup->close();
    EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() == nullptr; }));
    QTest::keyClick(window.get(), Qt::Key_H, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return QApplication::activePopupWidget() == window->Form().menuHelp; }));
    if (QWidget *popup = QApplication::activePopupWidget())
        popup->close();
}

} // namespace
