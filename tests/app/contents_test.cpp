// The contents display: rows, labels, geometries, frames and alignments for
// keys of every version and entry kind; expiration dates under TZ=UTC.
#include <QDateTime>
#include <QGroupBox>
#include <QLabel>
#include <QTreeView>
#include <ctime>
#include <gtest/gtest.h>

#include "common/process.h"
#include "expirationdate.h"
#include "frmmain.h"
#include "support.h"
#include "text.h"

using namespace testing_support;

namespace {

// Entry words: bits 0-3 slot, 8-11 kind, 12-14 extension, 16-18 flags.
constexpr unsigned Word(unsigned slot, unsigned kind, unsigned ext = 0, unsigned flags = 0)
{
    // Nothing is masked, so each argument must fit its field. Word(2, 1, 2, 0x5) gives 0x52102.
    return slot | (kind << 8) | (ext << 12) | (flags << 16);
}

// Writes the five numbers of a world entry: the entry word, then the values named after their
// offsets 4, 8, 12 and 16. Values left out become 0.
std::string Entry(
    unsigned word, unsigned v4 = 0, unsigned v8 = 0, unsigned v12 = 0, unsigned v16 = 0)
{
    return std::to_string(word) + ", " + std::to_string(v4) + ", " + std::to_string(v8) + ", " +
        std::to_string(v12) + ", " + std::to_string(v16);
}

// Where a widget of the display lies in the group box (its rows scrolled to
// the top).
QRect InGroupBox(const QWidget *w)
{
    const QWidget *box = w->parentWidget();
    while (box && !qobject_cast<const QGroupBox *>(box))
        box = box->parentWidget();
    return box ? QRect(w->mapTo(box, QPoint()), w->size()) : QRect();
}

// One line per display widget: geometry, text, frame, alignment, weight.
QStringList Describe(const QList<QWidget *> &widgets)
{
    QStringList out;
    for (QWidget *w : widgets) {
        QRect r = InGroupBox(w);
        QString g = QString("%1,%2,%3,%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
        if (auto *l = qobject_cast<QLabel *>(w)) {
            QString frame =
                l->frameShape() == QFrame::WinPanel && l->frameShadow() == QFrame::Sunken ? "framed"
                : l->frameShape() == QFrame::NoFrame                                      ? "plain"
                                                                                          : "other";
            Qt::Alignment a = l->alignment();
            QString align = a == (Qt::AlignHCenter | Qt::AlignVCenter) ? "centre"
                : a == (Qt::AlignRight | Qt::AlignVCenter)             ? "right"
                : a == (Qt::AlignLeft | Qt::AlignVCenter)              ? "left"
                                                                       : "other";
            QString weight = l->font().weight() == 75 ? " bold" : "";
            out << QString("%1 '%2' %3 %4%5").arg(g, l->text(), frame, align, weight);
        } else if (auto *f = qobject_cast<QFrame *>(w)) {
            out << QString("%1 %2").arg(g,
                f->frameShape() == QFrame::VLine       ? "vline"
                    : f->frameShape() == QFrame::HLine ? "hline"
                                                       : "frame");
        }
    }
    return out;
}

// The rows of a display: its number labels' texts, top to bottom.
QStringList Numbers(const QList<QWidget *> &widgets)
{
    QStringList out;
    for (QWidget *w : widgets)
        if (auto *l = qobject_cast<QLabel *>(w))
            if (InGroupBox(l).x() == 10)
                out << QString("%1@%2").arg(l->text()).arg(InGroupBox(l).y());
    return out;
}

class ContentsTest : public ::testing::Test {
protected:
    // Widgets cannot be created before the application object exists.
    void SetUp() override { EnsureApplication(); }

    // A world of one port USB1 holding the given keys (sections text) in order.
    static std::string World(
        const std::string &keyIds, const std::string &keys, const std::string &port = "")
    {
        // The port text lands after the keys line and so still belongs to the [Port usb1] section;
        // the key sections must come last, because each header ends the section before it.
        return "[World]\nports = usb1\n[Port usb1]\nname = USB1\nnumber = 1\nkeys = " + keyIds +
            "\n" + port + "\n" + keys;
    }

    // Returns the key at a row under the first port, or null if the item there is not a BoxItem.
    // Rows run from the highest key index down, so row 0 is the last key listed.
    static dkn::Box *BoxAt(FrmMain &w, int row)
    {
        Model &m = w.TreeModel();
        // Walks three levels down, taking the first child each time, to reach the port whose
        // children are the keys.
        QModelIndex port = m.index(0, 0, m.index(0, 0, m.index(0, 0)));
        auto *item = dynamic_cast<BoxItem *>(Model::Item(m.index(row, 0, port)));
        return item ? item->GetBox() : nullptr;
    }
};

TEST_F(ContentsTest, EntryKindsInTheirColumns)
{
    UseWorld(World("k",
        "[Key k]\nserial = 9\nprefix = 4\nversion = 4\n"
        "entry0 = " +
            Entry(Word(0, 1), 10, 4294967295u) +
            "\n"
            "entry1 = " +
            Entry(Word(1, 2), 0, 7) +
            "\n"
            "entry2 = " +
            Entry(Word(2, 3), 1, 2, 99, 7) +
            "\n"
            "entry3 = " +
            Entry(Word(3, 13), 10, 255) +
            "\n"
            "entry4 = " +
            Entry(Word(4, 14), 5, 6) +
            "\n"
            "entry5 = " +
            Entry(Word(5, 7), 5, 6) +
            "\n"
            "entry6 = " +
            Entry(Word(6, 13), 0, 0xABCDEF01u) + "\n"));
    FrmMain w;
    // The single key is shown as soon as the window is built, so no ShowBox call is needed.
    QStringList d = Describe(w.DisplayWidgets());
    // Each slot row: number, kind, first value, separator, second value.
    ASSERT_EQ(d.size(), 10 * 5);
    // With five widgets to a row, slot n starts at index 5 * n. The value 4294967295 shows that
    // the second number is treated as unsigned.
    EXPECT_EQ(d.mid(0, 5),
        QStringList({"10,25,16,20 '1:' plain left", "30,25,18,20 'F' framed centre",
            "50,25,70,20 '10' framed right", "130,25,10,20 ':' plain left bold",
            "140,25,100,20 '4294967295' framed left"}));
    EXPECT_EQ(d.mid(5, 5),
        QStringList({"10,45,16,20 '2:' plain left", "30,45,18,20 'M' framed centre",
            "50,45,70,20 '0' framed right", "130,45,10,20 ':' plain left bold",
            "140,45,100,20 '7' framed left"}));
    // Kind 3 leaves the values 1 and 2 unused: it shows offset 16 (7), then offset 12 (99), with
    // "-" between them and narrower columns.
    EXPECT_EQ(d.mid(10, 5),
        QStringList({"10,65,16,20 '3:' plain left", "30,65,18,20 'D' framed centre",
            "50,65,40,20 '7' framed right", "100,65,10,20 '-' plain left bold",
            "110,65,100,20 '99' framed right"}));
    // Kind 13 shows its values in hexadecimal, so 10 and 255 read "A" and "FF". The slice starts
    // at 16 rather than 15 to pass over the number label.
    EXPECT_EQ(d.mid(16, 4),
        QStringList({"30,85,18,20 '?' framed centre", "50,85,70,20 'A' framed right",
            "130,85,10,20 ':' plain left bold", "140,85,100,20 'FF' framed left"}));
    // Kind 14 has a letter of its own but shows no values, although the entry holds 5 and 6.
    EXPECT_EQ(d.mid(21, 4),
        QStringList({"30,105,18,20 'B' framed centre", "50,105,70,20 '' framed right",
            "130,105,10,20 ':' plain left bold", "140,105,100,20 '' framed left"}));
    // Kind 7 shows "?" like kind 13, yet keeps both value boxes empty.
    EXPECT_EQ(d.mid(26, 4),
        QStringList({"30,125,18,20 '?' framed centre", "50,125,70,20 '' framed right",
            "130,125,10,20 ':' plain left bold", "140,125,100,20 '' framed left"}));
    // Slot 6 starts at index 30, so 32 is its first value and 34 its second. A zero in hexadecimal
    // is one digit, without padding.
    EXPECT_EQ(d[32], "50,145,70,20 '0' framed right");
    EXPECT_EQ(d[34], "140,145,100,20 'ABCDEF01' framed left");
    // A free slot: the number, three empty framed boxes and ":".
    EXPECT_EQ(d.mid(35, 5),
        QStringList({"10,165,16,20 '8:' plain left", "30,165,18,20 '' framed centre",
            "50,165,70,20 '' framed right", "130,165,10,20 ':' plain left bold",
            "140,165,100,20 '' framed left"}));
}

TEST_F(ContentsTest, FreeSlotsBetweenEntriesAndSlotCountByVersion)
{
    // Key a skips slot 1 between its two entries, key b has version 5, and key c has prefix 9 and
    // no entries at all.
    UseWorld(World("a, b, c",
        "[Key a]\nserial = 1\nprefix = 4\nversion = 4\n"
        "entry0 = " +
            Entry(Word(0, 1), 1, 2) + "\nentry1 = " + Entry(Word(2, 1), 3, 4) +
            "\n"
            "[Key b]\nserial = 2\nprefix = 4\nversion = 5\nentry0 = " +
            Entry(Word(0, 2), 5, 6) +
            "\n"
            "[Key c]\nserial = 3\nprefix = 9\nversion = 3\n"));
    FrmMain w;
    // Row 0 is key c (highest index): prefix above 7 makes it version 7, one slot.
    dkn::Box *c = BoxAt(w, 0), *b = BoxAt(w, 1), *a = BoxAt(w, 2);
    ASSERT_TRUE(a && b && c);

    w.ShowBox(a);
    QStringList d = Describe(w.DisplayWidgets());
    EXPECT_EQ(Numbers(w.DisplayWidgets()).size(), 10);
    // Index 7 is slot 1, third widget: 5 * 1 + 2. Entries are placed by the slot in their word,
    // not by their order in the key.
    EXPECT_EQ(d[7], "50,45,70,20 '' framed right");   // slot 1 free
    EXPECT_EQ(d[12], "50,65,70,20 '3' framed right"); // slot 2 holds the second entry

    w.ShowBox(b);
    EXPECT_EQ(Numbers(w.DisplayWidgets()), QStringList {"1:@25"});
    // The title counts keys in listed order from 1, so b is 2/3 although it sits in row 1 of the
    // tree.
    EXPECT_EQ(w.Form().groupBoxContents->title(), "USB1 : 2/3, version 5");

    w.ShowBox(c);
    EXPECT_EQ(Numbers(w.DisplayWidgets()), QStringList {"1:@25"});
    // The title keeps the stored version 3, even though the prefix decides the number of slots.
    EXPECT_EQ(w.Form().groupBoxContents->title(), "USB1 : 3/3, version 3");
}

TEST_F(ContentsTest, ExtensionsTakeTheRowBelowAndMarkSlotKPlus5)
{
    UseWorld(World("k",
        "[Key k]\nserial = 1\nprefix = 4\nversion = 4\n"
        "entry0 = " +
            Entry(Word(1, 1, 1), 11, 12, 4000000000u) +
            "\n"
            "entry1 = " +
            Entry(Word(2, 1, 2, 0x5), 0, 0, 77, 0x1234) +
            "\n"
            "entry2 = " +
            Entry(Word(3, 3, 3)) + "\n"));
    FrmMain w;
    // An extension takes an extra 20-pixel row under its slot, which moves the later ones down:
    // slot 2 is at 85 instead of 65. Seven numbered rows and three extension rows make ten.
    // Entries in slots 1, 2 and 3 mark slots 6, 7 and 8, so the numbers 7 to 9 are missing.
    QList<QWidget *> widgets = w.DisplayWidgets();
    // Slots 6, 7 and 8 are marked; ten rows in all.
    EXPECT_EQ(Numbers(widgets),
        QStringList({"1:@25", "2:@45", "3:@85", "4:@125", "5:@165", "6:@185", "10:@205"}));
    QStringList d = Describe(widgets);
    // Rows are found by their number label, since extension widgets make fixed indexes useless.
    // The slot's own five widgets come first, so its extension starts at i + 5.
    int i = d.indexOf("10,45,16,20 '2:' plain left");
    ASSERT_GE(i, 0);
    // Extension 1: "C" and the value at offset 12 in the first-value column.
    EXPECT_EQ(d.mid(i + 5, 5),
        QStringList({"50,65,70,20 '4000000000' framed right", "30,65,18,20 'C' framed centre",
            "21,47,1,32 vline", "21,47,5,1 hline", "21,78,5,1 hline"}));
    // Extension 2: low byte of offset 16, "-", offset 12, "<->" and the flags.
    i = d.indexOf("10,85,16,20 '3:' plain left");
    ASSERT_GE(i, 0);
    // The low byte of 0x1234 is 0x34, shown in decimal as 52. Flags 0x5 set the first and third
    // bits, which gives "S-D" with the middle letter dashed.
    EXPECT_EQ(d.mid(i + 5, 9),
        QStringList({"50,105,35,20 '52' framed right", "90,105,10,20 '-' plain left bold",
            "100,105,70,20 '77' framed right", "168,105,30,20 '<->' plain centre",
            "200,105,40,20 'S-D' framed centre", "30,105,18,20 'D' framed centre",
            "21,87,1,32 vline", "21,87,5,1 hline", "21,118,5,1 hline"}));
    // Extensions 3, 5, 6 and 7: the letter "?" only.
    i = d.indexOf("10,125,16,20 '4:' plain left");
    ASSERT_GE(i, 0);
    EXPECT_EQ(d[i + 5], "30,145,18,20 '?' framed centre");
    EXPECT_EQ(d[i + 6], "21,127,1,32 vline");
}

TEST_F(ContentsTest, LateExtensionAddsARowPastTheSlots)
{
    UseWorld(World("k",
        "[Key k]\nserial = 1\nprefix = 4\nversion = 4\n"
        "entry0 = " +
            Entry(Word(7, 1, 1), 1, 2, 3) + "\n"));
    FrmMain w;
    QStringList n = Numbers(w.DisplayWidgets());
    ASSERT_EQ(n.size(), 10);
    EXPECT_EQ(n.last(), "10:@225"); // eleven rows for ten slots
}

TEST_F(ContentsTest, SerialMarksAndTitle)
{
    // Serial 3000000000 exceeds a signed 32-bit integer, so it would print as negative if it were
    // handled as signed.
    UseWorld("[World]\nports = lpt1\n[Port lpt1]\nname = LPT1\nnumber = 2\naddress = 0x378\nbus = "
             "1\nunit = 0\n"
             "keys = a, b\n"
             "[Key a]\nserial = 3000000000\nprefix = 1\nversion = 4\nword2 = 5\n"
             "[Key b]\nserial = 5\nprefix = 5\nversion = 1\n");
    FrmMain w;
    const Ui::FrmMain &f = w.Form();
    dkn::Box *b = BoxAt(w, 0), *a = BoxAt(w, 1);
    // Key a goes first so that marks left over from it would be noticed when b is shown.
    w.ShowBox(a);
    EXPECT_EQ(f.lbSerialValue->text(), "1-3000000000");
    // The value 5 in word2 has bits 0 and 2 set, which marks the first and third boxes. An unset
    // mark is a blank, unlike the "-" shown for a key without configuration.
    EXPECT_EQ(f.lbConfigOne->text(), "X");
    EXPECT_EQ(f.lbConfigTwo->text(), " ");
    EXPECT_EQ(f.lbConfigThree->text(), "X");
    EXPECT_EQ(f.lbConfigFour->text(), " ");
    EXPECT_EQ(f.groupBoxContents->title(), "LPT1, ISA[0]: 0x0378 : 1/2, version 4");
    for (QLabel *l : {f.lbSerialValue, f.lbConfigOne, f.lbSerialTxt, f.lbConfStaticFour})
        EXPECT_FALSE(l->isHidden());

    // A key without configuration shows the form's marks, not the last key's.
    w.ShowBox(b);
    EXPECT_EQ(f.lbSerialValue->text(), "5-5");
    for (QLabel *l : {f.lbConfigOne, f.lbConfigTwo, f.lbConfigThree, f.lbConfigFour})
        EXPECT_EQ(l->text(), "-");
    EXPECT_EQ(f.groupBoxContents->title(), "LPT1, ISA[0]: 0x0378 : 2/2, version 1");
}

TEST_F(ContentsTest, VersionTexts)
{
    // Version 4 gets its letter from more than the version: prefix 5 gives 4a, prefix 6 gives 4b,
    // and prefix 5 with cfg18 set gives 4c. Version 5 with prefix 8 reads 5a.
    UseWorld(World("a, b, c, d",
        "[Key a]\nserial = 1\nprefix = 5\nversion = 4\n"
        "[Key b]\nserial = 2\nprefix = 6\nversion = 4\n"
        "[Key c]\nserial = 3\nprefix = 5\nversion = 4\ncfg18 = 1\n"
        "[Key d]\nserial = 4\nprefix = 8\nversion = 5\n"));
    FrmMain w;
    const char *expected[] = {"5a", "4c", "4b", "4a"}; // rows run from the highest index
    for (int row = 0; row < 4; ++row) {
        w.ShowBox(BoxAt(w, row));
        // The comma and space are part of the expected ending, so extra text before the version
        // would fail too.
        EXPECT_TRUE(
            w.Form().groupBoxContents->title().endsWith(QString(", version ") + expected[row]))
            << w.Form().groupBoxContents->title().toStdString();
    }
}

TEST(EntryFlagTextTest, Letters)
{
    // Bits 16, 17 and 18 stand for S, P and D; a clear bit leaves a dash in its place.
    EXPECT_EQ(EntryFlagText(0x70000), "SPD");
    EXPECT_EQ(EntryFlagText(0), "---");
    EXPECT_EQ(EntryFlagText(0x20000), "-P-");
    // The lower 16 bits hold slot, kind and extension and must not affect the letters.
    EXPECT_EQ(EntryFlagText(0x10000 | 0xFFFF), "S--");
}

// Expected texts computed here from the clock, independently of the code.
class ExpirationDateTest : public ::testing::Test {
protected:
    void SetUp() override { PrepareEnvironment(); }

    // Counts days to midnight UTC of a date, as the texts are expected to show them.
    static int DaysTo(const QDate &date)
    {
        // The same constant is taken off both times, so it cancels out in the difference.
        auto then = static_cast<std::uint32_t>(
            QDateTime(date, QTime(0, 0), Qt::UTC).toSecsSinceEpoch() - 946684800);
        auto now = static_cast<std::uint32_t>(std::time(nullptr) - 946684800);
        // The signed cast makes past dates negative, and the division cuts toward zero before 1 is
        // added. At noon, today is -43200 / 86400 + 1 = 1, tomorrow also 1, yesterday -129600 /
        // 86400 + 1 = 0.
        return static_cast<std::int32_t>(then - now) / 86400 + 1;
    }

    // Returns the display text of a packed date, and its day count if the caller passes a pointer.
    static QString Text(std::uint32_t packed, int *days = nullptr)
    {
        ExpirationDate e;
        e.SetPacked(packed);
        if (days)
            *days = e.Days();
        return Utf8(e.Text());
    }

    static std::uint32_t Pack(const QDate &d)
    {
        // The year goes above bit 15, the month into bits 8 to 15 and the day into the low byte:
        // 2016-12-22 packs to 0x07E00C16.
        return (unsigned(d.year()) << 16) | (unsigned(d.month()) << 8) | unsigned(d.day());
    }

    // The C locale keeps month names English whatever the system language, as in "16Dec22".
    static QString DateText(const QDate &d) { return QLocale::c().toString(d, "yyMMMdd"); }
};

TEST_F(ExpirationDateTest, TodayTomorrowYesterday)
{
    QDate today = QDateTime::currentDateTimeUtc().date();
    int days = 0;
    Text(Pack(today), &days);
    EXPECT_EQ(days, 1);
    // Midnight tomorrow is less than a full day away, so the cut-off division gives the same count
    // as today.
    Text(Pack(today.addDays(1)), &days);
    EXPECT_EQ(days, 1);
    Text(Pack(today.addDays(-1)), &days);
    EXPECT_EQ(days, 0);
    QString before = Text(Pack(today.addDays(-2)), &days);
    EXPECT_EQ(days, -1);
    // A count below zero prints as "---", and the colon after the weekday is dropped with it.
    EXPECT_TRUE(before.endsWith("/---")) << before.toStdString();
    EXPECT_FALSE(before.contains(':'));
}

// Away from UTC the date is midnight in local time: today and tomorrow still
// count 1, yesterday 0. The foundation fixes the local zone offset when it
// first needs it, once per process: the case runs in a fresh process.
TEST_F(ExpirationDateTest, LocalMidnightInAnotherZone)
{
    if (!testcommon::InFreshProcess())
        return;
    // The zone has to be set before any date is evaluated, because the offset is not worked out
    // again later.
    setenv("TZ", "Asia/Tokyo", 1);
    tzset();
    QDate today = QDateTime::currentDateTime().date();
    int days = 0;
    Text(Pack(today), &days);
    EXPECT_EQ(days, 1);
    Text(Pack(today.addDays(1)), &days);
    EXPECT_EQ(days, 1);
    Text(Pack(today.addDays(-1)), &days);
    EXPECT_EQ(days, 0);
    // Midnight 30 days ahead is between 29 and 30 full days away; the added 1 makes that 30.
    Text(Pack(today.addDays(30)), &days);
    EXPECT_EQ(days, 30);
}

TEST_F(ExpirationDateTest, TextForms)
{
    QDate inTen = QDateTime::currentDateTimeUtc().date().addDays(10);
    // QDate::dayOfWeek runs from 1 for Monday to 7 for Sunday, so index 0 is just a filler.
    static const char *week[] = {"", "Mo", "Tu", "We", "Th", "Fr", "Sa", "Su"};
    EXPECT_EQ(Text(Pack(inTen)),
        QString("%1:%2/%3").arg(week[inTen.dayOfWeek()], DateText(inTen)).arg(DaysTo(inTen)));
    // More than 999 days: no ":".
    QDate late(2069, 12, 31);
    int days = 0;
    EXPECT_EQ(Text(Pack(late), &days), QString("Tu69Dec31/%1").arg(DaysTo(late)));
    EXPECT_GT(days, 999);
    // The first accepted year is also long past, so it shows dashes and no colon.
    EXPECT_EQ(Text(Pack(QDate(1970, 1, 1))), "Th70Jan01/---");
}

TEST_F(ExpirationDateTest, OutOfRangeAndImpossibleDatesGiveTodayAndZero)
{
    QDate today = QDateTime::currentDateTimeUtc().date();
    static const char *week[] = {"", "Mo", "Tu", "We", "Th", "Fr", "Sa", "Su"};
    // The fallback shows today's date but a count of 0, while today's date given properly counts
    // 1; the count tells them apart.
    QString expected = week[today.dayOfWeek()] + (":" + DateText(today)) + "/0";
    // In order: a year before 1970, a year after 2069, month 13, February 30 and day 0.
    for (std::uint32_t packed : {(1969u << 16) | (6u << 8) | 1u, (2070u << 16) | (1u << 8) | 1u,
             (2016u << 16) | (13u << 8) | 1u, (2016u << 16) | (2u << 8) | 30u,
             (2016u << 16) | (2u << 8) | 0u}) {
        // Starting from 7 proves that the call really stores the 0.
        int days = 7;
        EXPECT_EQ(Text(packed, &days), expected) << std::hex << packed;
        EXPECT_EQ(days, 0);
    }
    // The top four bits are ignored.
    int days = 0;
    Text(0xF0000000u | Pack(today), &days);
    EXPECT_EQ(days, 1);
}

TEST(DayOfWeekTest, Gregorian)
{
    // Thursday is 4 and Tuesday 2, counting from Monday as 1; 0 is kept for dates that do not
    // exist.
    EXPECT_EQ(DayOfWeek(2016, 12, 22), 4);
    EXPECT_EQ(DayOfWeek(1970, 1, 1), 4);
    // 2000 is a leap year because 400 divides it, whereas 2100 is not.
    EXPECT_EQ(DayOfWeek(2000, 2, 29), 2);
    EXPECT_EQ(DayOfWeek(2069, 12, 31), 2);
    EXPECT_EQ(DayOfWeek(2100, 2, 29), 0); // no such day
    EXPECT_EQ(DayOfWeek(2016, 13, 1), 0);
}

} // namespace
