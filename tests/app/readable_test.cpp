// Under a virtual X screen with the machine's real fonts: every label of the
// contents display shows the widest value it can hold whole, and a value
// that its geometry cannot hold is visibly elided, whole in its tool tip;
// every text of the windows in every language is drawn from glyphs of an
// installed font and fits its place; every row of a key can be seen; long
// names in the tree and in the server properties can be read.
#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRawFont>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTranslator>
#include <QTreeView>
#include <QtMath>
#include <algorithm>
#include <gtest/gtest.h>

#include "frmabout.h"
#include "frmmain.h"
#include "serverproperties.h"
#include "support.h"
#include "thisapp.h"
#include "treecolumn.h"

using namespace testing_support;

namespace {

constexpr unsigned Word(unsigned slot, unsigned kind, unsigned ext = 0, unsigned flags = 0)
{
    return slot | (kind << 8) | (ext << 12) | (flags << 16);
}

std::string Entry(
    int j, unsigned word, unsigned v4 = 0, unsigned v8 = 0, unsigned v12 = 0, unsigned v16 = 0)
{
    return "entry" + std::to_string(j) + " = " + std::to_string(word) + ", " + std::to_string(v4) +
        ", " + std::to_string(v8) + ", " + std::to_string(v12) + ", " + std::to_string(v16) + "\n";
}

constexpr unsigned kMax = 4294967295u;
constexpr unsigned kLastDate = 31 | (12 << 8) | (2069 << 16); // 2069-12-31, weekday and count

// Ten slots in ten rows and one more ("10:" in row 11): the widest numbers
// in every column, hexadecimal, both extension rows with values and the
// farthest expiration date.
std::string WidestWorld(const std::string &serial)
{
    return "[World]\nports = usb1\n[Port usb1]\nname = USB1\nnumber = 1\nkeys = k\n"
           "[Key k]\n" +
        serial + "version = 4\n" + Entry(0, Word(0, 1), kMax, kMax) +
        Entry(1, Word(1, 2, 4, 7), kMax, kMax, kLastDate) + Entry(2, Word(2, 13), kMax, kMax) +
        Entry(3, Word(3, 2, 1), kMax, kMax, kMax) + Entry(4, Word(4, 14)) +
        Entry(5, Word(5, 1, 2, 5), kMax, kMax, kMax, 255) + Entry(6, Word(7, 2), kMax, kMax) +
        Entry(7, Word(9, 1), kMax, kMax);
}

// The width that a label's painting leaves its text: the contents rectangle
// less the indent that a framed label keeps on its aligned side.
int Room(const QLabel *l)
{
    int room = l->contentsRect().width() - 2 * l->margin();
    int indent = l->indent();
    if (indent < 0 && l->frameWidth() > 0)
        indent = l->fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2 - l->margin();
    if (indent > 0 && (l->alignment() & (Qt::AlignLeft | Qt::AlignRight)))
        room -= indent;
    return room;
}

class ReadableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureApplication();
        ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run under scripts/with-xvfb.sh";
        // Measured in the style that the program draws in.
        static const bool styled = (UseProgramStyle(), true);
        (void)styled;
    }

    // Every label of the display and the ten fixed labels.
    static QList<QLabel *> Labels(FrmMain &w)
    {
        return w.Form().groupBoxContents->findChildren<QLabel *>();
    }
};

TEST_F(ReadableTest, WidestValuesShowWhole)
{
    UseWorld(WidestWorld("serial = 3000000000\nprefix = 1\n"));
    FrmMain w;
    w.show();
    const QList<QLabel *> labels = Labels(w);
    QStringList texts;
    for (QLabel *l : labels) {
        if (!l->isVisible())
            continue;
        texts << l->text();
        SCOPED_TRACE(l->text().toStdString());
        EXPECT_TRUE(l->toolTip().isEmpty());
        EXPECT_FALSE(l->text().contains(QChar(0x2026)));
        EXPECT_LE(l->fontMetrics().horizontalAdvance(l->text()), Room(l))
            << "at " << l->x() << "," << l->y() << " in "
            << QFontInfo(l->font()).family().toStdString();
    }
    // The widest values are all there, whole.
    EXPECT_TRUE(texts.contains("1-3000000000"));
    EXPECT_TRUE(texts.contains("10:"));
    EXPECT_TRUE(texts.contains("4294967295"));
    EXPECT_TRUE(texts.contains("FFFFFFFF"));
    EXPECT_TRUE(texts.contains("255"));
    EXPECT_TRUE(texts.contains("SPD"));
    EXPECT_EQ(texts.filter(QRegularExpression("^Tu.*Dec.*31.*/15\\d\\d\\d$")).size(), 1)
        << texts.join('|').toStdString();
    // The title too.
    const QGroupBox *box = w.Form().groupBoxContents;
    EXPECT_EQ(box->title(), "USB1 : 1/1, version 4");
    EXPECT_TRUE(box->toolTip().isEmpty());
}

TEST_F(ReadableTest, TooWideForItsLabelIsElidedWithToolTip)
{
    // Ten digits in the 40-pixel first column of kind 3; a five-digit prefix.
    UseWorld("[World]\nports = usb1\n[Port usb1]\nname = USB1\nnumber = 1\nkeys = k\n"
             "[Key k]\nserial = 4294967295\nprefix = 65535\nversion = 4\n" +
        Entry(0, Word(0, 3), 0, 0, 1, kMax));
    FrmMain w;
    w.show();
    int elided = 0;
    for (QLabel *l : Labels(w)) {
        if (!l->isVisible() || l->toolTip().isEmpty())
            continue;
        ++elided;
        SCOPED_TRACE(l->toolTip().toStdString());
        EXPECT_TRUE(l->toolTip() == "4294967295" || l->toolTip() == "65535-4294967295");
        EXPECT_TRUE(l->text().endsWith(QChar(0x2026)));
        EXPECT_TRUE(l->toolTip().startsWith(l->text().chopped(1)));
        EXPECT_LE(l->fontMetrics().horizontalAdvance(l->text()), Room(l));
    }
    EXPECT_GE(elided, 1);
}

} // namespace

namespace {

// The characters of the text that the font, with the fallbacks the toolkit
// gives it, draws as the missing-glyph box.
QString MissingGlyphs(const QFont &font, const QString &text)
{
    QString missing;
    for (uint c : text.toUcs4()) {
        if (QChar::isSpace(c))
            continue;
        const QString one = QString::fromUcs4(&c, 1);
        QTextLayout layout(one, font);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        bool drawn = false;
        for (const QGlyphRun &run : layout.glyphRuns())
            drawn =
                drawn || (run.rawFont().supportsCharacter(c) && !run.glyphIndexes().contains(0));
        if (!drawn)
            missing += one;
    }
    return missing;
}

// Rich text: each fragment in its own font.
QString MissingRichGlyphs(const QFont &font, const QString &html)
{
    QTextDocument doc;
    doc.setDefaultFont(font);
    doc.setHtml(html);
    QString missing;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            missing += MissingGlyphs(
                it.fragment().charFormat().font().resolve(font), it.fragment().text());
    return missing;
}

// A menu or button text as it is shown: "&File" is File.
QString Shown(QString text)
{
    return text.replace(QRegularExpression("&(.)"), "\\1");
}

QStringList GlyphProblems(const QString &where, const QFont &font, const QString &text)
{
    const QString missing = Qt::mightBeRichText(text) ? MissingRichGlyphs(font, text)
                                                      : MissingGlyphs(font, Shown(text));
    if (missing.isEmpty())
        return {};
    return {where + ": no glyph for \"" + missing + "\" in " + QFontInfo(font).family()};
}

// A label that draws its text with glyphs it has and holds it whole.
QStringList LabelProblems(const QLabel *l)
{
    const QString text = l->text();
    const QString where = (l->objectName().isEmpty() ? QString("label") : l->objectName()) + " \"" +
        text.left(40) + "\"";
    QStringList out = GlyphProblems(where, l->font(), text);
    const bool rich = l->textFormat() == Qt::RichText ||
        (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
    if (rich ? l->sizeHint().width() > l->width()
             : l->fontMetrics().horizontalAdvance(text) > Room(l))
        out << where + " is cut at the side";
    if (l->sizeHint().height() > l->height())
        out << where +
                QString(" is cut: %1 pixels high for %2")
                    .arg(l->height())
                    .arg(l->sizeHint().height());
    return out;
}

QStringList ButtonProblems(const QPushButton *b)
{
    QStringList out = GlyphProblems(b->objectName(), b->font(), b->text());
    if (b->sizeHint().width() > b->width() || b->sizeHint().height() > b->height())
        out << b->objectName() + " \"" + b->text() + "\" is cut";
    return out;
}

QStringList DialogProblems(QDialog &d)
{
    QStringList out;
    for (QLabel *l : d.findChildren<QLabel *>())
        if (l->isVisible())
            out += LabelProblems(l);
    for (QPushButton *b : d.findChildren<QPushButton *>())
        out += ButtonProblems(b);
    return out;
}

QStringList MainWindowProblems(FrmMain &w)
{
    const Ui::FrmMain &f = w.Form();
    QStringList out;
    for (QLabel *l : f.groupBoxContents->findChildren<QLabel *>())
        if (l->isVisible())
            out += LabelProblems(l);

    QGroupBox *box = f.groupBoxContents;
    out += GlyphProblems("contents title", box->font(), box->title());
    out += GlyphProblems(
        "contents caption", box->font(), QCoreApplication::translate("FrmMain", "Contents"));
    QStyleOptionGroupBox option;
    option.initFrom(box);
    option.text = box->title();
    option.textAlignment = box->alignment();
    option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
    if (!box->rect().contains(box->style()->subControlRect(
            QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box)))
        out << "the contents title is cut";

    QMenuBar *bar = f.menuBar;
    for (QAction *top : bar->actions()) {
        out += GlyphProblems("menu " + top->text(), bar->font(), top->text());
        if (!bar->rect().contains(bar->actionGeometry(top)))
            out << "menu " + top->text() + " runs past the menu bar";
        for (QAction *a : top->menu()->actions())
            out += GlyphProblems("menu item " + a->text(), top->menu()->font(), a->text());
    }
    // The window holds its menu bar, as high as the fonts need, above the form.
    if (bar->sizeHint().height() > bar->height())
        out << QString("the menu bar is cut: %1 of %2")
                   .arg(bar->height())
                   .arg(bar->sizeHint().height());
    if (f.centralWidget->geometry() != QRect(0, bar->height(), 465, 271) ||
        w.size() != QSize(465, bar->height() + 271) || w.minimumSize() != w.size() ||
        w.maximumSize() != w.size())
        out << QString("the window is %1x%2 for a menu bar %3 high")
                   .arg(w.width())
                   .arg(w.height())
                   .arg(bar->height());
    out += GlyphProblems("tree tool tip", f.treeView->font(), f.treeView->toolTip());
    return out;
}

const char *kLanguagesWorld = R"(
[World]
ports = usb1
servers = alpha
[Port usb1]
name = USB1
number = 1
keys = k
[Key k]
serial = 300004
prefix = 5
version = 4
word2 = 5
[Server alpha]
name = alpha
address = 10.0.0.7
system = ALPHA-HOST
driver_version = 6, 40, 0, 500
server_version = 2, 60, 0, 501
)";

ServerItem *FirstServer(FrmMain &w)
{
    Model &m = w.TreeModel();
    return dynamic_cast<ServerItem *>(Model::Item(m.index(0, 0, m.index(1, 0, m.index(0, 0)))));
}

// In every language: no box for a missing glyph, nothing cut, in the main
// window, the server properties and the about box; the menus have their
// mnemonics.
TEST_F(ReadableTest, EveryLanguageDrawnWholeInItsFonts)
{
    UseWorld(kLanguagesWorld);
    for (const char *lang : {"en", "de", "es", "fr", "hu", "it", "ja", "ko", "pt", "zh"}) {
        SCOPED_TRACE(lang);
        QTranslator t;
        ASSERT_TRUE(t.load(QString("Parvex_") + lang, PARVEX_BINARY_DIR "/app/translations"));
        QCoreApplication::installTranslator(&t);
        QStringList problems;
        {
            FrmMain w;
            w.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
            problems += MainWindowProblems(w);
            const QKeySequence file = QKeySequence::mnemonic(w.Form().menuFile_4->title());
            const QKeySequence help = QKeySequence::mnemonic(w.Form().menuHelp->title());
            EXPECT_FALSE(file.isEmpty());
            EXPECT_FALSE(help.isEmpty());
            EXPECT_NE(file, help);

            w.FindServer();
            ServerItem *server = FirstServer(w);
            ASSERT_NE(server, nullptr);
            ServerProperties p;
            p.Fill(server);
            p.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&p));
            problems += DialogProblems(p);
            if (lang == std::string("en")) {
                EXPECT_EQ(p.Form().label_2->text(), "Address of Server Computer:");
            }

            FrmAbout about;
            about.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
            problems += DialogProblems(about);
        }
        QCoreApplication::removeTranslator(&t);
        EXPECT_TRUE(problems.isEmpty()) << problems.join('\n').toStdString();
    }
}

std::string OnePort(const std::string &keys)
{
    return "[World]\nports = usb1\n[Port usb1]\nname = USB1\nnumber = 1\nkeys = k\n[Key k]\n" +
        keys;
}

// A ten-slot key whose slots 5 to 9 all carry a second row: fifteen rows,
// more than the group box holds above the serial line.
TEST_F(ReadableTest, EveryRowOfAKeyCanBeSeenAndNoneCoversAnother)
{
    std::string key = "serial = 1\nprefix = 4\nversion = 4\n";
    for (int j = 0; j < 5; ++j)
        key += Entry(j, Word(5 + j, 1, 4, 7), kMax, kMax, kLastDate);
    UseWorld(OnePort(key));
    FrmMain w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    const QSize size = w.size();
    QGroupBox *box = w.Form().groupBoxContents;
    QRect serialLine;
    for (QLabel *l : {w.Form().lbSerialTxt, w.Form().lbSerialValue, w.Form().lbConfigFour})
        serialLine |= l->geometry();
    const QRect inside = box->contentsRect();

    // Where a widget of the display lies in the group box, whole and as seen.
    auto placed = [box](QWidget *x) { return QRect(x->mapTo(box, QPoint()), x->size()); };
    auto seen = [box](
                    QWidget *x) { return x->visibleRegion().translated(x->mapTo(box, QPoint())); };
    // The first widget seen over the serial line or outside the box, if any.
    auto overTheSerialLine = [&]() -> std::string {
        for (QWidget *x : w.DisplayWidgets()) {
            const QRect r = seen(x).boundingRect();
            if (!r.isEmpty() && (r.intersects(serialLine) || !inside.contains(r)))
                return QString("%1,%2 %3x%4 seen")
                    .arg(r.x())
                    .arg(r.y())
                    .arg(r.width())
                    .arg(r.height())
                    .toStdString();
        }
        return "";
    };

    QList<int> rows;
    QList<QRect> frames;
    for (QWidget *x : w.DisplayWidgets()) {
        auto *l = qobject_cast<QLabel *>(x);
        if (!l || l->frameShape() != QFrame::WinPanel)
            continue;
        if (placed(l).x() == 30)
            rows << placed(l).y();
        frames << placed(l);
    }
    EXPECT_EQ(rows.size(), 15);
    EXPECT_EQ(QSet<int>(rows.begin(), rows.end()).size(), 15);
    for (int i = 0; i < frames.size(); ++i)
        for (int j = i + 1; j < frames.size(); ++j)
            EXPECT_FALSE(frames[i].intersects(frames[j])) << i << " " << j;
    EXPECT_EQ(overTheSerialLine(), "");

    for (QWidget *x : w.DisplayWidgets()) {
        QScrollArea *area = nullptr;
        for (QWidget *p = x->parentWidget(); p && !area; p = p->parentWidget())
            area = qobject_cast<QScrollArea *>(p);
        ASSERT_NE(area, nullptr) << "the rows are in no scroll area";
        area->ensureWidgetVisible(x, 0, 0);
        QApplication::processEvents();
        EXPECT_EQ(x->visibleRegion(), QRegion(x->rect())) << placed(x).y();
        EXPECT_EQ(overTheSerialLine(), "");
    }
    EXPECT_EQ(w.size(), size);
}

// Ten rows, as most keys have: all in view at once, no scroll bar.
TEST_F(ReadableTest, TenRowsShowWithoutScrolling)
{
    UseWorld(OnePort("serial = 2\nprefix = 4\nversion = 4\n" + Entry(0, Word(0, 1), kMax, kMax)));
    FrmMain w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    ASSERT_EQ(w.DisplayWidgets().size(), 50);
    for (QWidget *x : w.DisplayWidgets())
        EXPECT_EQ(x->visibleRegion(), QRegion(x->rect()));
    for (QScrollBar *bar : w.Form().groupBoxContents->findChildren<QScrollBar *>())
        EXPECT_FALSE(bar->isVisible());
}

// The rows that a tree shows (those under expanded rows), in order.
QList<QModelIndex> ShownRows(const QTreeView *view)
{
    QList<QModelIndex> rows;
    std::function<void(const QModelIndex &)> walk = [&](const QModelIndex &parent) {
        for (int r = 0; r < view->model()->rowCount(parent); ++r) {
            rows << view->model()->index(r, 0, parent);
            if (view->isExpanded(rows.last()))
                walk(rows.last());
        }
    };
    walk(view->rootIndex());
    return rows;
}

// The texts of the shown rows that the column is too narrow for.
QStringList CutRows(const QTreeView *view)
{
    QStringList cut;
    for (const QModelIndex &i : ShownRows(view))
        if (view->visualRect(i).width() < view->sizeHintForIndex(i).width())
            cut << i.data().toString();
    return cut;
}

// Scrolled fully to the right, the row's right edge is in the viewport.
bool WholeScrolledRight(QTreeView *view, const QModelIndex &row)
{
    view->scrollTo(row);
    QScrollBar *sideways = view->horizontalScrollBar();
    sideways->setValue(sideways->maximum());
    QApplication::processEvents();
    const QRect rect = view->visualRect(row);
    return rect.left() + view->sizeHintForIndex(row).width() <= view->viewport()->width();
}

// Long port names, long servers and long keys: the tree's column is as wide
// as its widest text and the view scrolls sideways to it.
TEST_F(ReadableTest, TreeScrollsSidewaysToLongNames)
{
    std::string world = "[World]\nports = usb1, usb2\nservers = far\n"
                        "[Port usb1]\nname = USB-Rack-1-Upper\nnumber = 1\nkeys = a, b\n"
                        "[Port usb2]\nname = USB-Rack-1-Lower\nnumber = 2\nkeys = ";
    for (int i = 0; i < 12; ++i)
        world += (i ? ", k" : "k") + std::to_string(i);
    world += "\n[Key a]\nserial = 4294967294\nprefix = 65535\nversion = 4\n"
             "[Key b]\nserial = 4294967295\nprefix = 65535\nversion = 4\n";
    for (int i = 0; i < 12; ++i)
        world += "[Key k" + std::to_string(i) + "]\nserial = " + std::to_string(1000000000 + i) +
            "\nprefix = 4\nversion = 4\n";
    world += "[Server far]\nname = far\naddress = 10.0.0.9\n"
             "system = KEYSERVER-OF-THE-THIRD-FLOOR-EAST-WING\nports = p\n"
             "[Port p]\nname = USB-Port-Of-The-Server-Rack-12\nnumber = 1\n";
    UseWorld(world);
    FrmMain w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.FindServer();
    QTreeView *view = w.Form().treeView;
    QApplication::processEvents();

    const QList<QModelIndex> all = ShownRows(view);
    ASSERT_GT(all.size(), 20);
    EXPECT_TRUE(view->verticalScrollBar()->isVisible());
    EXPECT_EQ(CutRows(view), QStringList());
    int widest = 0;
    for (const QModelIndex &i : all)
        widest = std::max(widest, view->visualRect(i).right());
    QScrollBar *sideways = view->horizontalScrollBar();
    EXPECT_TRUE(sideways->isVisible());
    sideways->setValue(sideways->maximum());
    QApplication::processEvents();
    EXPECT_LE(widest - sideways->value(), view->viewport()->width());
}

// 60 local ports of 20 keys, then a server with one port.
std::string SixtyPortsAndAServer(const std::string &system, const std::string &port)
{
    std::string ports, sections;
    for (int p = 0; p < 60; ++p) {
        const std::string id = "p" + std::to_string(p);
        ports += (p ? ", " : "") + id;
        std::string keys;
        for (int k = 0; k < 20; ++k)
            keys += (k ? ", " : "") + id + "k" + std::to_string(k);
        sections += "[Port " + id + "]\nname = USB" + std::to_string(p + 1) +
            "\nnumber = " + std::to_string(p + 1) + "\nkeys = " + keys + "\n";
        for (int k = 0; k < 20; ++k)
            sections += "[Key " + id + "k" + std::to_string(k) +
                "]\nserial = " + std::to_string(100000 + 20 * p + k) +
                "\nprefix = 4\nversion = 4\n";
    }
    return "[World]\nports = " + ports + "\nservers = far\n" + sections +
        "[Server far]\nname = far\naddress = 10.0.0.9\nsystem = " + system +
        "\nports = sp\n[Port sp]\nname = " + port + "\nnumber = 1\n";
}

// Long names past the first thousand rows are as whole as at the top. The
// column spans the view at least, narrows when the long names' branch is
// collapsed or the names are gone, and widens again.
TEST_F(ReadableTest, TreeColumnFitsEveryShownRowAndTheView)
{
    const std::string system = "KEYSERVER-OF-THE-THIRD-FLOOR-EAST-WING";
    const std::string port = "USB-Port-Of-The-Server-Rack-12";
    UseWorld(SixtyPortsAndAServer(system, port));
    FrmMain w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.FindServer();
    QTreeView *view = w.Form().treeView;
    QHeaderView *header = view->header();
    QApplication::processEvents();

    QList<QModelIndex> rows = ShownRows(view);
    ASSERT_EQ(rows.size(), 2 + 60 * 21 + 3);
    const QPersistentModelIndex network = rows[rows.size() - 3];
    ASSERT_EQ(rows.last().data().toString().toStdString(), port);
    EXPECT_EQ(CutRows(view), QStringList());
    EXPECT_GT(header->sectionSize(0), view->viewport()->width());
    EXPECT_TRUE(WholeScrolledRight(view, rows.last()));

    view->collapse(network);
    QTest::qWait(50); // the column, then the scroll bars
    EXPECT_EQ(header->sectionSize(0), view->viewport()->width());
    EXPECT_FALSE(view->horizontalScrollBar()->isVisible());
    view->expand(network);
    QTest::qWait(50);
    EXPECT_EQ(CutRows(view), QStringList());
    EXPECT_TRUE(WholeScrolledRight(view, rows.last()));

    // Sized by the refresh itself, before any event is handled.
    UseWorld(SixtyPortsAndAServer("FAR", "USB1"));
    w.Rescan();
    EXPECT_EQ(header->sectionSize(0), view->viewport()->width());
    UseWorld(SixtyPortsAndAServer(system, port));
    w.Rescan();
    EXPECT_EQ(CutRows(view), QStringList());
    QApplication::processEvents();
    rows = ShownRows(view);
    EXPECT_TRUE(WholeScrolledRight(view, rows.last()));
}

// The fast widths of texts in the tree's font: as wide as the toolkit lays
// them out, kerning included, or a pixel more where letters join; none for
// texts whose width depends on more than pairs of Latin-1 characters.
TEST_F(ReadableTest, FastTextWidthsMatchTheLayout)
{
    FrmMain w;
    const QFont font = w.Form().treeView->font();
    TextWidths widths(font);
    QString latin1;
    for (char16_t c = 0x20; c <= 0xff; ++c)
        if (c < 0x7f || (c >= 0xa0 && c != 0xad))
            latin1 += QChar(c);
    QString reversed = latin1;
    std::reverse(reversed.begin(), reversed.end());
    const QString plain[] = {"", "USB-Rack-1-Upper", "65535-4294967295", "AVATAR, Te Yo WAVE",
        "-J-G-O-Q-T-V", "office staff", "Straße Größe Ærø", " leading and trailing ",
        "non\u00a0breaking", latin1, reversed};
    for (const QString &text : plain) {
        SCOPED_TRACE(text.toStdString());
        QTextLayout layout(text, font);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        const int exact = qCeil(layout.lineAt(0).naturalTextWidth());
        // Twice: measured, then from what was kept.
        for (int round = 0; round < 2; ++round) {
            const int fast = widths.Width(text);
            ASSERT_GE(fast, 0);
            EXPECT_GE((fast + 63) / 64, exact);
            EXPECT_LE((fast + 63) / 64, exact + 1);
        }
    }
    const QString other[] = {"サーバー", "e\u0301", "tab\there", "soft\u00adhyphen", "line\nbreak",
        "\U0001F511", "\u0130stanbul", "USB\u007f"};
    for (const QString &text : other)
        EXPECT_EQ(widths.Width(text), -1) << text.toStdString();
}

// A name or an address wider than the dialog's column is elided visibly,
// whole in its tool tip; a short one is shown as it is.
TEST_F(ReadableTest, LongServerNameAndAddressElidedWithToolTip)
{
    const QString name = "KEYSERVER-OF-THE-THIRD-FLOOR-EAST-WING.example.org";
    const QString address = "fd00:1234:5678:9abc:def0:1234:5678:9abc";
    UseWorld("[World]\nservers = far, near\n[Server far]\nname = far\naddress = " +
        address.toStdString() + "\nsystem = " + name.toStdString() +
        "\n[Server near]\nname = near\naddress = 10.0.0.2\nsystem = NEAR\n");
    FrmMain w;
    w.FindServer();
    Model &m = w.TreeModel();
    const QModelIndex network = m.index(1, 0, m.index(0, 0));
    for (int row = 0; row < 2; ++row) {
        auto *server = dynamic_cast<ServerItem *>(Model::Item(m.index(row, 0, network)));
        ASSERT_NE(server, nullptr);
        ServerProperties p;
        p.Fill(server);
        p.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&p));
        const Ui::ServerProperties &f = p.Form();
        const QString whole[] = {row ? "NEAR" : name, row ? "10.0.0.2" : address};
        int i = 0;
        for (QLabel *l : {f.lbServerName, f.lbServerAdress}) {
            SCOPED_TRACE(whole[i].toStdString());
            if (row == 0) {
                EXPECT_TRUE(l->text().endsWith(QChar(0x2026)));
                EXPECT_TRUE(whole[i].startsWith(l->text().chopped(1)));
                EXPECT_EQ(l->toolTip(), whole[i]);
            } else {
                EXPECT_EQ(l->text(), whole[i]);
                EXPECT_TRUE(l->toolTip().isEmpty());
            }
            EXPECT_LE(l->fontMetrics().horizontalAdvance(l->text()), Room(l));
            // The frame is whole inside the dialog's column.
            EXPECT_TRUE(f.widget->rect().contains(l->geometry()));
            ++i;
        }
    }
}

} // namespace
