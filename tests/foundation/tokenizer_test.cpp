// The tokenizer: empty tokens between delimiters, none after a final one.
#include <vrn>

#include <gtest/gtest.h>

#include <vector>

namespace {
// Gathers tokens with Next until AtEnd, so the cases can compare whole lists; the guard ends the
// loop after 100 tokens if AtEnd never turns true.
std::vector<std::string> Split(const char *text, const char *delimiters)
{
    vrn::Tokenizer t(text, delimiters);
    std::vector<std::string> tokens;
    for (int guard = 0; !t.AtEnd() && guard < 100; ++guard)
        tokens.push_back(t.Next());
    return tokens;
}
} // namespace

TEST(Tokenizer, SplitsAtAnyDelimiter)
{
    typedef std::vector<std::string> Tokens;
    EXPECT_EQ(Split("a;;b", ";"), (Tokens {"a", "", "b"}));
    EXPECT_EQ(Split("", ";"), Tokens {});
    EXPECT_EQ(Split("abc", ";"), (Tokens {"abc"}));
    EXPECT_EQ(Split("a;", ";"), (Tokens {"a"}));
    EXPECT_EQ(Split(";a", ";"), (Tokens {"", "a"}));
    // Each delimiter character splits by itself, so the pair \r\n leaves an empty token between
    // its two halves.
    EXPECT_EQ(Split("a\r\nb", "\n\r"), (Tokens {"a", "", "b"}));
    EXPECT_EQ(Split("a,b;c", ",;"), (Tokens {"a", "b", "c"}));
    EXPECT_EQ(Split("a;b", ""), (Tokens {"a;b"}));
}

TEST(Tokenizer, GivenDelimitersServeOneCall)
{
    vrn::Tokenizer t("key=a,b", ",");
    // The "=" replaces the constructor's "," for this call only; the next call splits at the comma
    // again.
    EXPECT_EQ(t.Next("="), "key");
    EXPECT_EQ(t.Next(), "a");
    EXPECT_FALSE(t.AtEnd());
    EXPECT_EQ(t.Next(), "b");
    EXPECT_TRUE(t.AtEnd());
    EXPECT_EQ(t.Next(), "");
}
