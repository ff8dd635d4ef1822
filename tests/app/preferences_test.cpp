// The preferences action: the product profile is opened, the configuration
// tool is started, ended by the next choice and by the window's end.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>

#include "frmmain.h"
#include "support.h"

using namespace testing_support;

namespace {

class PreferencesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureApplication();
        UseWorld("[World]\n");
        ASSERT_TRUE(dir.isValid());
        root = dir.path() + "/etc/";
        ASSERT_TRUE(QDir().mkpath(root + "SELVANE"));
        setenv("VRN_PROFILE_ROOT", root.toUtf8().constData(), 1);
    }

    // A tool that notes each start (its process id) and then runs until it
    // is killed, or ends at once when quick.
    QString MakeTool(bool quick)
    {
        QString path = dir.path() + "/tool";
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QTextStream(&f) << "#!/bin/sh\necho $$ >> '" << StartsFile() << "'\n"
                        << (quick ? "exit 0\n" : "exec sleep 30\n");
        f.close();
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        setenv("PARVEX_CONFIG_TOOL", path.toUtf8().constData(), 1);
        return path;
    }

    QString StartsFile() const { return dir.path() + "/starts"; }

    // The process ids that the tool noted, waiting up to two seconds for
    // count of them.
    QStringList Starts(int count) const
    {
        QElapsedTimer t;
        t.start();
        QStringList lines;
        do {
            QFile f(StartsFile());
            if (f.open(QIODevice::ReadOnly))
                lines = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
            if (lines.size() >= count)
                break;
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        } while (t.elapsed() < 2000);
        return lines;
    }

    // Handles events until the window's tool has ended (at most two seconds).
    static void AwaitEnd(const FrmMain &w)
    {
        QElapsedTimer t;
        t.start();
        while (
            w.ConfigTool() && w.ConfigTool()->state() != QProcess::NotRunning && t.elapsed() < 2000)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    // Handles events until the window's tool runs (at most two seconds).
    static bool AwaitRunning(const FrmMain &w)
    {
        QElapsedTimer t;
        t.start();
        while (
            w.ConfigTool() && w.ConfigTool()->state() == QProcess::Starting && t.elapsed() < 2000)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        return w.ConfigTool() && w.ConfigTool()->state() == QProcess::Running;
    }

    static bool Alive(qint64 pid)
    {
        return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
    }

    QTemporaryDir dir;
    QString root;
};

TEST_F(PreferencesTest, FirstChoiceStartsTheTool)
{
    QString tool = MakeTool(false);
    FrmMain w;
    ASSERT_EQ(w.ConfigTool(), nullptr);
    w.Form().actionPreferences->trigger();
    ASSERT_NE(w.ConfigTool(), nullptr);
    EXPECT_EQ(w.ConfigTool()->program(), tool);
    EXPECT_TRUE(w.ConfigTool()->arguments().isEmpty());
    EXPECT_EQ(w.ConfigTool()->openMode(), QIODevice::ReadWrite);
    EXPECT_EQ(Starts(1).size(), 1);
}

// A choice while the tool runs ends it and starts nothing; the choice after
// the end was handled starts it again.
TEST_F(PreferencesTest, SecondChoiceEndsTheToolThirdStartsIt)
{
    MakeTool(false);
    FrmMain w;
    w.Form().actionPreferences->trigger();
    ASSERT_EQ(Starts(1).size(), 1);
    ASSERT_TRUE(AwaitRunning(w));
    const QProcess *first = w.ConfigTool();
    qint64 pid = first->processId();

    w.Form().actionPreferences->trigger();
    EXPECT_EQ(w.ConfigTool(), first);
    AwaitEnd(w);
    EXPECT_EQ(w.ConfigTool()->state(), QProcess::NotRunning);
    EXPECT_EQ(w.ConfigTool()->exitStatus(), QProcess::CrashExit);
    EXPECT_FALSE(Alive(pid));
    EXPECT_EQ(Starts(1).size(), 1);

    w.Form().actionPreferences->trigger();
    QStringList starts = Starts(2);
    ASSERT_EQ(starts.size(), 2);
    EXPECT_NE(starts[1], starts[0]);
    ASSERT_TRUE(AwaitRunning(w));
    EXPECT_EQ(w.ConfigTool()->state(), QProcess::Running);
}

TEST_F(PreferencesTest, ChoiceAfterTheToolEndedStartsAtOnce)
{
    MakeTool(true);
    FrmMain w;
    w.Form().actionPreferences->trigger();
    ASSERT_EQ(Starts(1).size(), 1);
    AwaitEnd(w);
    ASSERT_EQ(w.ConfigTool()->state(), QProcess::NotRunning);
    w.Form().actionPreferences->trigger();
    EXPECT_EQ(Starts(2).size(), 2);
}

TEST_F(PreferencesTest, ClosingTheWindowEndsTheTool)
{
    MakeTool(false);
    qint64 pid = 0;
    {
        FrmMain w;
        w.Form().actionPreferences->trigger();
        ASSERT_TRUE(AwaitRunning(w));
        pid = w.ConfigTool()->processId();
        ASSERT_TRUE(Alive(pid));
    }
    EXPECT_FALSE(Alive(pid));
}

// A tool that cannot be started reports nothing; the next choice tries again.
TEST_F(PreferencesTest, MissingToolIsTriedAgain)
{
    setenv("PARVEX_CONFIG_TOOL", (dir.path() + "/absent").toUtf8().constData(), 1);
    FrmMain w;
    for (int choice = 0; choice < 2; ++choice) {
        w.Form().actionPreferences->trigger();
        ASSERT_NE(w.ConfigTool(), nullptr);
        AwaitEnd(w);
        EXPECT_EQ(w.ConfigTool()->state(), QProcess::NotRunning);
        EXPECT_EQ(w.ConfigTool()->error(), QProcess::FailedToStart);
    }
    EXPECT_TRUE(w.isEnabled());
}

// The product profile is opened where the facade builds its path (and
// created there when missing); what it holds never picks the program run.
TEST_F(PreferencesTest, OpensTheProductProfileButRunsOnlyTheTool)
{
    QString tool = MakeTool(false);
    QString profile = root + "SELVANE/Workbay.ini";
    {
        FrmMain w;
        w.Form().actionPreferences->trigger();
        EXPECT_TRUE(QFileInfo(profile).isFile());
        EXPECT_EQ(QFileInfo(profile).size(), 0);
    }

    // A program folder holding a tool of that name changes nothing.
    ASSERT_TRUE(QFile::copy(tool, dir.path() + "/Quenmar"));
    const QString text = QString("[General]\nProgram Folder=%1\n\n").arg(dir.path());
    QFile f(profile);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.toUtf8());
    f.close();
    {
        FrmMain w;
        w.Form().actionPreferences->trigger();
        ASSERT_NE(w.ConfigTool(), nullptr);
        EXPECT_EQ(w.ConfigTool()->program(), tool);
    }
    QFile g(profile);
    ASSERT_TRUE(g.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(g.readAll()), text);
}

// A profile that cannot be read is reported in a box; the program goes on
// and the tool starts.
TEST_F(PreferencesTest, AProfileThatCannotBeReadIsReported)
{
    MakeTool(false);
    const QString profile = root + "SELVANE/Workbay.ini";
    const QByteArray bytes("\xFF\xFE[\0G\0]\0\n\0k\0=\0\x00\xD8", 16);
    QFile f(profile);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    f.close();
    FrmMain w;
    w.Form().actionPreferences->trigger();
    auto *box = w.findChild<QMessageBox *>();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->text().contains(profile)) << box->text().toStdString();
    EXPECT_TRUE(AwaitRunning(w));
    box->close();
    QFile g(profile);
    ASSERT_TRUE(g.open(QIODevice::ReadOnly));
    EXPECT_EQ(g.readAll(), bytes);
}

} // namespace
