// The application object: version stamp, translations, the event loop and
// the two message boxes.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <QTreeView>
#include <QXmlStreamReader>
#include <gtest/gtest.h>
#include <cstdio>
#include <stdexcept>

#include "common/scratch.h"
#include "frmmain.h"
#include "support.h"
#include "thisapp.h"

using namespace testing_support;

// The program's one application object, as in the program itself.
ThisApp theApp;

namespace {

// What a test learns about a message box. The defaults stand for no box at all, so a test checks
// seen as well as the texts.
struct Box {
    bool seen = false;
    QString title, text;
    bool critical = false;
};

// Records the next message box and presses its OK button.
void PressOkOnNextBox(Box &box)
{
    OnNextModal([&box](QWidget *w) {
        auto *mb = qobject_cast<QMessageBox *>(w);
        // Another kind of modal leaves seen false. OnNextModal then closes it, so the test fails
        // on its expectations and does not hang.
        if (!mb)
            return;
        box.seen = true;
        box.title = mb->windowTitle();
        box.text = mb->text();
        // True needs both the critical icon and OK as the sole button; an extra button makes it
        // false.
        box.critical =
            mb->icon() == QMessageBox::Critical && mb->standardButtons() == QMessageBox::Ok;
        // The click ends the box's own event loop, which lets the code that opened it go on.
        mb->button(QMessageBox::Ok)->click();
    });
}

// Searches the live top-level widgets, so the result is nullptr before the window is built and
// again once it is destroyed. A window that is merely hidden is still found.
FrmMain *MainWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *m = qobject_cast<FrmMain *>(w))
            return m;
    return nullptr;
}

// Only the key bad carries fail_data. The window can be built over this world, and the failure
// waits until a test clicks that key, which the tree shows as 4-1.
const char *kTwoKeys = R"(
[World]
ports = usb1
[Port usb1]
name = USB1
number = 1
keys = bad, good
[Key good]
serial = 2
prefix = 4
version = 4
[Key bad]
serial = 1
prefix = 4
version = 4
fail_data = 8
)";

class ThisAppTest : public ::testing::Test {
protected:
    // Runs before each case and overwrites the translation folder, so a case starts from the
    // build's translations whatever an earlier one did.
    void SetUp() override { PrepareEnvironment(); }
    // The hooks capture locals of the test body by reference. Dropping the hook here keeps the
    // next application object from calling into a case that has ended.
    void TearDown() override { OnEveryApplication(nullptr); }
};

TEST_F(ThisAppTest, VersionStampRecord)
{
    const unsigned char expected[28] = {0xF0, 'd', 'r', 'o', 'v', 'K', 'A', 0x0F, 16, 12, 22, 0, 6,
        0, 40, 0, 0x62, 0x09, 0xF4, 0x01, 0x4C, 2, 64, 1, 12, 0, 0, 0};
    // Clearing the first byte makes the comparison fail unless Init writes it again.
    gVersionStamp[0] = 0;
    ASSERT_TRUE(theApp.Init());
    for (int i = 0; i < 28; ++i)
        EXPECT_EQ(gVersionStamp[i], expected[i]) << "byte " << i;
}

TEST_F(ThisAppTest, TranslationTable)
{
    struct Case {
        const char *locale;
        const char *file;
    };
    // Only the language counts, not the country: de_DE and de_AT share one file, as do zh_CN and
    // zh_TW. A language without a file of its own, such as Danish, gets the English one, and so
    // does the C locale.
    const Case cases[] = {
        {"de_DE", "Parvex_de"},
        {"de_AT", "Parvex_de"},
        {"fr_FR", "Parvex_fr"},
        {"es_ES", "Parvex_es"},
        {"it_IT", "Parvex_it"},
        {"hu_HU", "Parvex_hu"},
        {"ja_JP", "Parvex_ja"},
        {"ko_KR", "Parvex_ko"},
        {"pt_BR", "Parvex_pt"},
        {"pt_PT", "Parvex_pt"},
        {"zh_CN", "Parvex_zh"},
        {"zh_TW", "Parvex_zh"},
        {"da_DK", "Parvex_en"},
        {"en_GB", "Parvex_en"},
        {"C", "Parvex_en"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TranslationFileName(QLocale(c.locale).language()), c.file) << c.locale;
}

TEST_F(ThisAppTest, TranslationFolderSeamKeepsTheDefault)
{
    {
        // The block ends this override before the next one starts, so the two settings of the
        // variable do not overlap.
        testcommon::ScopedEnv none("PARVEX_TRANSLATION_DIR", nullptr);
        EXPECT_EQ(TranslationFolder(), "/usr/share/selvane");
    }
    testcommon::ScopedEnv elsewhere("PARVEX_TRANSLATION_DIR", "/tmp/elsewhere");
    EXPECT_EQ(TranslationFolder(), "/tmp/elsewhere");
}

// German when present, else English, else none.
TEST_F(ThisAppTest, LoadTranslationFallsBackToEnglishThenNone)
{
    // Translators are installed on the application object, so one must exist before
    // LoadTranslation is called.
    ScopedApplication app;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString built = PARVEX_BINARY_DIR "/app/translations/";
    ASSERT_TRUE(QFile::copy(built + "Parvex_de.qm", dir.filePath("Parvex_de.qm")));
    ASSERT_TRUE(QFile::copy(built + "Parvex_en.qm", dir.filePath("Parvex_en.qm")));
    // A private folder lets the case delete the files one by one and watch each step of the
    // fallback without touching the build's own translations.
    testcommon::ScopedEnv folder("PARVEX_TRANSLATION_DIR", dir.path().toLocal8Bit().constData());
    QLocale::setDefault(QLocale("de_DE"));

    {
        QTranslator t;
        theApp.LoadTranslation(t);
        EXPECT_EQ(QCoreApplication::translate("FrmMain", "Contents"), "Inhalt");
        EXPECT_EQ(QCoreApplication::translate("ServerProperties", "Adress of Server Computer:"),
            "Adresse des Server-Computers:");
        // True shows that LoadTranslation had installed the translator. Removing it here also
        // keeps the German texts out of the next step.
        EXPECT_TRUE(QCoreApplication::removeTranslator(&t));
    }
    QFile::remove(dir.filePath("Parvex_de.qm"));
    {
        QTranslator t;
        theApp.LoadTranslation(t);
        // The text check alone would prove nothing, since translate returns the source text
        // "Contents" when no translation is found. A translator that is not empty shows that the
        // English file was loaded.
        EXPECT_FALSE(t.isEmpty());
        EXPECT_EQ(QCoreApplication::translate("FrmMain", "Contents"), "Contents");
        EXPECT_TRUE(QCoreApplication::removeTranslator(&t));
    }
    QFile::remove(dir.filePath("Parvex_en.qm"));
    {
        QTranslator t;
        theApp.LoadTranslation(t);
        EXPECT_TRUE(t.isEmpty());
        // False means that the empty translator was never installed.
        EXPECT_FALSE(QCoreApplication::removeTranslator(&t));
    }
    // The default locale belongs to the whole process, so it is put back for the cases that
    // follow.
    QLocale::setDefault(QLocale::c());
}

// Every translatable text of a form, in the form's context (its class).
QList<QPair<QString, QString>> FormTexts(const QString &form)
{
    QList<QPair<QString, QString>> texts;
    QFile file(PARVEX_SOURCE_DIR "/app/forms/" + form);
    if (!file.open(QIODevice::ReadOnly))
        return texts;
    QXmlStreamReader xml(&file);
    QString context;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        // The first class element names the form. Later ones, such as those of custom widgets, are
        // passed over because context is already set. Strings marked notr="true" are left out, as
        // they are not meant for translation.
        if (xml.name() == QLatin1String("class") && context.isEmpty())
            context = xml.readElementText();
        else if (xml.name() == QLatin1String("string") &&
            xml.attributes().value("notr") != QLatin1String("true"))
            texts.append({context, xml.readElementText()});
    }
    return texts;
}

// Every compiled translation covers every text of the forms and the code.
TEST_F(ThisAppTest, EveryLanguageTranslatesTheForms)
{
    ScopedApplication app;
    QList<QPair<QString, QString>> texts = {{"FrmMain", "Ctrl+R"}, {"FrmMain", "-"},
        {"AboutDlg", "About Parvex"}, {"FrmAbout", "for Linux"}};
    for (const char *form : {"frmmain.ui", "frmabout.ui", "serverproperties.ui"}) {
        QList<QPair<QString, QString>> own = FormTexts(form);
        // FormTexts returns an empty list when a form cannot be opened, so without this check a
        // missing form would pass unnoticed.
        ASSERT_FALSE(own.isEmpty()) << form;
        texts += own;
    }
    for (const char *lang : {"en", "de", "fr", "es", "it", "hu", "ja", "ko", "pt", "zh"}) {
        QTranslator t;
        ASSERT_TRUE(t.load(QString("Parvex_") + lang, PARVEX_BINARY_DIR "/app/translations"))
            << lang;
        // The translator is asked directly and is not installed. A missing entry then comes back
        // empty, where QCoreApplication::translate would hide the gap by returning the source
        // text.
        for (const auto &x : texts)
            EXPECT_FALSE(
                t.translate(x.first.toUtf8().constData(), x.second.toUtf8().constData()).isEmpty())
                << lang << " " << x.first.toStdString() << ": " << x.second.left(60).toStdString();
        // Shortcuts stay portable in every language.
        EXPECT_EQ(t.translate("FrmMain", "Ctrl+R"), "Ctrl+R") << lang;
    }
}

TEST_F(ThisAppTest, RunShowsTheWindowAndEndsWithZeroWhenItCloses)
{
    UseWorld("[World]\nports = usb1\n[Port usb1]\nname = USB1\nnumber = 1\n");
    QString title;
    bool iconSet = false;
    // The hook runs inside the application's constructor, before Run has built the window. The
    // zero timer puts the work off until the event loop runs, when the window can be found.
    OnEveryApplication([&] {
        QTimer::singleShot(0, [&] {
            FrmMain *w = MainWindow();
            ASSERT_NE(w, nullptr);
            title = w->windowTitle();
            iconSet = !QApplication::windowIcon().isNull();
            // Closing the last window ends the event loop, which lets Run return.
            w->close();
        });
    });
    EXPECT_EQ(theApp.Run(), 0);
    EXPECT_EQ(title, "Parvex");
    EXPECT_TRUE(iconSet);
    // Run has destroyed its application object by the time it returns, so the next case can create
    // another.
    EXPECT_EQ(QApplication::instance(), nullptr);
}

// Leaves the loop through the menu action, where the case before closes the window.
TEST_F(ThisAppTest, ExitActionEndsTheLoopWithZero)
{
    UseWorld("[World]\n");
    OnEveryApplication(
        [] { QTimer::singleShot(0, [] { MainWindow()->Form().actionExit->trigger(); }); });
    EXPECT_EQ(theApp.Run(), 0);
}

// A failure while the window is built never reaches the loop.
TEST_F(ThisAppTest, FatalErrorFromTheWindowsConstruction)
{
    // The failing key is the only one, so its data is already needed while the window is being
    // built.
    UseWorld("[World]\nports = usb1\n[Port usb1]\nname = USB1\nnumber = 1\nkeys = bad\n"
             "[Key bad]\nserial = 1\nprefix = 4\nversion = 4\nfail_data = 8\n");
    Box box;
    // No zero timer here, since the main loop is never reached. The polling timer of OnNextModal
    // starts in the constructor and first ticks inside the box's own loop.
    OnEveryApplication([&] { PressOkOnNextBox(box); });
    EXPECT_EQ(theApp.Run(), 0);
    EXPECT_TRUE(box.seen);
    EXPECT_TRUE(box.critical);
    EXPECT_EQ(box.title, "Fatal Error");
    EXPECT_TRUE(box.text.startsWith("Parvex")) << box.text.toStdString();
    EXPECT_TRUE(box.text.contains("QX1202")) << box.text.toStdString();
}

// A failure in a slot is caught at the event dispatch: the loop ends, the
// window goes, then the box shows the failure's full text.
TEST_F(ThisAppTest, FatalErrorFromASlotLeavesTheLoop)
{
    UseWorld(kTwoKeys);
    Box box;
    bool windowGoneBeforeBox = false;
    OnEveryApplication([&] {
        QTimer::singleShot(0, [&] {
            FrmMain *w = MainWindow();
            ASSERT_NE(w, nullptr);
            QTreeView *view = w->Form().treeView;
            Model &m = w->TreeModel();
            // Read from the inside out: three times the first child, starting at the top, then the
            // second row below that. The next line makes sure that this is the failing key.
            QModelIndex bad = m.index(1, 0, m.index(0, 0, m.index(0, 0, m.index(0, 0))));
            ASSERT_EQ(m.data(bad).toString(), "4-1");
            // Set up before the click, because the failure follows from it. The callback runs
            // after this lambda has returned, so it uses box and windowGoneBeforeBox from the test
            // body and none of the lambda's own locals.
            OnNextModal([&](QWidget *modal) {
                windowGoneBeforeBox = MainWindow() == nullptr;
                if (auto *mb = qobject_cast<QMessageBox *>(modal)) {
                    box.seen = true;
                    box.title = mb->windowTitle();
                    box.text = mb->text();
                    mb->button(QMessageBox::Ok)->click();
                }
            });
            // The viewport receives an item view's mouse events, and visualRect is given in its
            // coordinates.
            QTest::mouseClick(
                view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualRect(bad).center());
        });
    });
    EXPECT_EQ(theApp.Run(), 0);
    EXPECT_TRUE(box.seen);
    EXPECT_TRUE(windowGoneBeforeBox);
    EXPECT_EQ(box.title, "Fatal Error");
    EXPECT_TRUE(box.text.contains("QX1202")) << box.text.toStdString();
}

// Any other exception leaves Run for the start-up frame.
TEST_F(ThisAppTest, OtherExceptionsLeaveRun)
{
    UseWorld("[World]\n");
    // Thrown from a timer, so the exception has to pass through the event dispatch before it can
    // leave Run.
    OnEveryApplication([] { QTimer::singleShot(0, [] { throw std::runtime_error("not ours"); }); });
    EXPECT_THROW(theApp.Run(), std::runtime_error);
    // The application object is gone even though Run was left by an exception.
    EXPECT_EQ(QApplication::instance(), nullptr);
}

// With no application object left, OnException makes one for its box.
TEST_F(ThisAppTest, OnExceptionShowsAnErrorBox)
{
    // Makes sure that the object whose constructor fires the hook below is the one OnException
    // creates.
    ASSERT_EQ(QApplication::instance(), nullptr);
    Box box;
    OnEveryApplication([&] { PressOkOnNextBox(box); });
    std::runtime_error e("something broke");
    EXPECT_EQ(theApp.OnException(e), 0);
    EXPECT_TRUE(box.seen);
    EXPECT_TRUE(box.critical);
    EXPECT_EQ(box.title, "Error");
    EXPECT_EQ(box.text, "something broke");
}

// Without any display no box can be shown: the console report stays.
TEST_F(ThisAppTest, OnExceptionWithoutADisplayReportsOnTheConsole)
{
    // SetUp has made sure that a platform is set, under which a box could open and wait for a
    // click. Taking that away together with both display variables leaves Qt nothing to show it
    // on.
    testcommon::ScopedEnv platform("QT_QPA_PLATFORM", nullptr), display("DISPLAY", nullptr),
        wayland("WAYLAND_DISPLAY", nullptr);
    std::runtime_error e("no screen here");
    testing::internal::CaptureStdout();
    EXPECT_EQ(theApp.OnException(e), 0);
    std::fflush(stdout);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Parvex: no screen here"), std::string::npos) << out;
    // The console path leaves no application object behind either.
    EXPECT_EQ(QApplication::instance(), nullptr);
}

} // namespace
