// The message registry: first registration wins, index texts, the two kinds of miss.
#include <vrn>

#include <gtest/gtest.h>

#include "common/messages.h"

using vrn::StringBase;

namespace {
// Counts the calls that reach FakeSearch. The fixture constructor zeroes it, so a test can prove
// that a lookup never got as far as the search.
int searchCalls = 0;
// Knows 70500 alone. On a miss it still writes to out before returning false, so the tests can
// tell whether LoadMessageText drops what a failed search left behind.
bool FakeSearch(int number, StringBase<char> &out)
{
    ++searchCalls;
    if (number == 70500) {
        out = "from a module";
        return true;
    }
    out = "garbage that must not leak";
    return false;
}
// Each case gives the registry and the search back as it found them.
class MessageRegistry : public ::testing::Test {
protected:
    MessageRegistry() { searchCalls = 0; }
    testcommon::MessagesKept kept;
};
} // namespace

TEST_F(MessageRegistry, FirstRegistrationWins)
{
    EXPECT_TRUE(vrn::RegisterMessage("test", vrn::MessageRecord(70001, "first")));
    // The second text for 70001 is refused although it comes under another name, and the lookup
    // below finds "first" under a third name, "dkne". The number alone decides.
    EXPECT_FALSE(vrn::RegisterMessage("other", vrn::MessageRecord(70001, "second")));
    StringBase<char> text;
    EXPECT_TRUE(vrn::LoadMessageText("dkne", 70001, false, text));
    EXPECT_EQ(text, "first");
    // A null text registers as the empty text.
    EXPECT_TRUE(vrn::RegisterMessage("test", vrn::MessageRecord(70002, nullptr)));
    // Filled first, so that the empty result below proves the lookup wrote to text.
    text = "x";
    EXPECT_TRUE(vrn::LoadMessageText("vrn", 70002, false, text));
    EXPECT_EQ(text, "");
}

TEST_F(MessageRegistry, IndexTextIsTheUnsignedDecimal)
{
    EXPECT_EQ(vrn::MessageRegistry::IndexText(1001), "1001");
    // -1 taken as 32 unsigned bits is 2^32 - 1, hence 4294967295.
    EXPECT_EQ(vrn::MessageRegistry::IndexText(-1), "4294967295");
    EXPECT_EQ(vrn::MessageRegistry::IndexText(0), "0");
    ASSERT_TRUE(vrn::RegisterMessage("test", vrn::MessageRecord(-1, "minus one")));
    EXPECT_EQ(vrn::MessageRegistry::Get().at("4294967295"), "minus one");
    StringBase<char> text;
    EXPECT_TRUE(vrn::LoadMessageText("vrn", -1, false, text));
    EXPECT_EQ(text, "minus one");
    // Index texts order byte by byte.
    EXPECT_TRUE(vrn::MessageRegistry::Get().key_comp()("1001", "999"));
}

TEST_F(MessageRegistry, MissWithoutSearchLeavesOutAlone)
{
    // The search is installed although the lookup passes false. Only then does a count of 0 show
    // that the flag, and not a missing search, kept it from being asked.
    vrn::SetMessageSearch(FakeSearch);
    StringBase<char> text("kept");
    EXPECT_FALSE(vrn::LoadMessageText("vrn", 70400, false, text));
    EXPECT_EQ(text, "kept");
    EXPECT_EQ(searchCalls, 0);
    vrn::SetMessageSearch(nullptr);
}

TEST_F(MessageRegistry, MissWithSearchAsksTheModules)
{
    StringBase<char> text("kept");
    // No module search installed: no module knows it.
    EXPECT_FALSE(vrn::LoadMessageText("vrn", 70400, true, text));
    // With true a miss empties the text, while with false, as in the test above, it keeps "kept".
    EXPECT_EQ(text, "");
    vrn::SetMessageSearch(FakeSearch);
    EXPECT_EQ(vrn::GetMessageSearch(), &FakeSearch);
    text = "kept";
    EXPECT_FALSE(vrn::LoadMessageText("vrn", 70400, true, text));
    // FakeSearch wrote its garbage and returned false, yet the caller sees an empty text.
    EXPECT_EQ(text, "");
    EXPECT_TRUE(vrn::LoadMessageText("vrn", 70500, true, text));
    EXPECT_EQ(text, "from a module");
    // A registered number never reaches the search.
    searchCalls = 0;
    EXPECT_TRUE(vrn::LoadMessageText("vrn", 1001, true, text));
    EXPECT_EQ(searchCalls, 0);
    vrn::SetMessageSearch(nullptr);
}

TEST_F(MessageRegistry, TableRegistersItsRowsInOrder)
{
    // 70600 stands in the table twice. Its first row registers "a" and the later "again" is
    // refused, so a table filled from the back would fail here.
    static const vrn::MessageRow rows[] = {{70600, "a"}, {70601, "b"}, {70600, "again"}};
    vrn::MessageTable table("test", rows);
    StringBase<char> text;
    ASSERT_TRUE(vrn::LoadMessageText("vrn", 70600, false, text));
    EXPECT_EQ(text, "a");
    ASSERT_TRUE(vrn::LoadMessageText("vrn", 70601, false, text));
    EXPECT_EQ(text, "b");
}
