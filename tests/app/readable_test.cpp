// Under a virtual X screen with the machine's real fonts: every label of the
// contents display shows the widest value it can hold whole, and a value
// that its geometry cannot hold is visibly elided, whole in its tool tip.
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include "frmmain.h"
#include "support.h"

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
    }

    // Every label of the display and the ten fixed labels.
    static QList<QLabel *> Labels(FrmMain &w)
    {
        QList<QLabel *> out = w.Form().groupBoxContents->findChildren<QLabel *>(
            QString(), Qt::FindDirectChildrenOnly);
        return out;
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
