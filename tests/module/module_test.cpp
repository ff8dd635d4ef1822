// The module object, its load and unload steps, the message provider and the
// merging of language-module texts, in the test's own process.
#include <vrn/module.h>

#include <gtest/gtest.h>

#include "common/messages.h"

#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

using vrn::StringBase;

const StringBase<char> kVrn("vrn");

std::string Text(int number)
{
    StringBase<char> text;
    return vrn::LoadMessageText(kVrn, number, false, text) ? text : std::string("<none>");
}

// A module that counts its Exit calls and gives the Init result it is told.
struct Counts {
    int init = 0;
    int exit = 0;
};

class CountingModule : public vrn::Module {
public:
    CountingModule(Counts &counts_, bool initResult_)
        : vrn::Module("TM", "counting"), counts(counts_), initResult(initResult_)
    {
    }
    bool Init() override
    {
        ++counts.init;
        return initResult;
    }
    bool Exit() override
    {
        ++counts.exit;
        return true;
    }

private:
    Counts &counts;
    bool initResult;
};

TEST(Module, StartCallsExitOnlyWhenInitFails)
{
    for (bool initResult : {true, false}) {
        Counts counts;
        CountingModule module(counts, initResult);
        vrn::StartModule(module);
        EXPECT_EQ(counts.init, 1);
        EXPECT_EQ(counts.exit, initResult ? 0 : 1) << initResult;
    }
}

TEST(Module, CurrentModuleAndExitModule)
{
    Counts first, second;
    EXPECT_EQ(vrn::GetCurrentModule(), nullptr);
    vrn::ExitModule(); // no module: nothing
    {
        CountingModule a(first, true);
        EXPECT_EQ(vrn::GetCurrentModule(), &a);
        {
            CountingModule b(second, true);
            EXPECT_EQ(vrn::GetCurrentModule(), &b);
            vrn::ExitModule();
            EXPECT_EQ(first.exit, 0);
            EXPECT_EQ(second.exit, 1);
        }
        EXPECT_EQ(vrn::GetCurrentModule(), nullptr);
    }
    EXPECT_EQ(vrn::GetCurrentModule(), nullptr);
    vrn::ExitModule(); // the module is gone: nothing
    EXPECT_EQ(first.exit, 0);
    EXPECT_EQ(second.exit, 1);
}

TEST(Module, BaseModule)
{
    vrn::Module module("TM", "base");
    EXPECT_EQ(module.GetModuleName(), "vrn");
    EXPECT_EQ(*module.GetName(), "base");
    EXPECT_TRUE(module.Init());
    EXPECT_TRUE(module.Exit());
    EXPECT_FALSE(module.languageModule.IsOpen());
}

TEST(Module, OlderModuleDestroyedKeepsNewerCurrent)
{
    Counts counts;
    std::unique_ptr<CountingModule> older(new CountingModule(counts, true));
    CountingModule newer(counts, true);
    older.reset();
    EXPECT_EQ(vrn::GetCurrentModule(), &newer);
    vrn::ExitModule();
    EXPECT_EQ(counts.exit, 1);
}

// The provider over a registered 10-byte text: copies the text and its NUL
// only when it fits, never writes past size, and gives the length always.
TEST(Provider, CopiesOnlyWhatFits)
{
    testcommon::MessagesKept kept;
    vrn::RegisterMessage(kVrn, vrn::MessageRecord(60010, "0123456789"));
    struct Row {
        unsigned int size;
        bool copied;
    };
    for (const Row &row :
        {Row {0, false}, Row {1, false}, Row {10, false}, Row {11, true}, Row {40, true}}) {
        char buffer[64];
        std::memset(buffer, 'x', sizeof buffer);
        EXPECT_EQ(VrnLoadStringFromResource(60010, row.size, buffer), 10u) << row.size;
        const std::string expected = row.copied
            ? std::string("0123456789", 11) + std::string(53, 'x')
            : std::string(64, 'x');
        EXPECT_EQ(std::string(buffer, sizeof buffer), expected) << row.size;
    }
    char untouched[8] = "abcdefg";
    EXPECT_EQ(VrnLoadStringFromResource(60011, sizeof untouched, untouched), 0u);
    EXPECT_STREQ(untouched, "abcdefg");
    // Without a buffer only the length comes back.
    EXPECT_EQ(VrnLoadStringFromResource(60010, 100, nullptr), 10u);
}

int gSearches = 0;
bool CountingSearch(int, StringBase<char> &out)
{
    ++gSearches;
    out = "found elsewhere";
    return true;
}

// The provider answers from its own registry only: asking the loaded modules
// from it would call it again.
TEST(Provider, NeverSearchesOtherModules)
{
    testcommon::MessagesKept kept;
    gSearches = 0;
    vrn::SetMessageSearch(CountingSearch);
    char buffer[32];
    EXPECT_EQ(VrnLoadStringFromResource(60012, sizeof buffer, buffer), 0u);
    EXPECT_EQ(gSearches, 0);
    StringBase<char> text;
    EXPECT_TRUE(vrn::LoadMessageText(kVrn, 60012, true, text));
    EXPECT_EQ(gSearches, 1);
}

TEST(MergeMessages, ReplacesAndAddsWhereRegisterKeepsTheFirst)
{
    testcommon::MessagesKept kept;
    const std::string builtIn = Text(1131);
    ASSERT_EQ(builtIn, "language module contains invalid version information");
    vrn::MessageMap texts = {
        {"1131", "translated"}, {"60013", "added"}, {"4294967295", "minus one"}};
    EXPECT_TRUE(vrn::MergeMessages(texts));
    texts.clear(); // the registry holds copies
    EXPECT_EQ(Text(1131), "translated");
    EXPECT_EQ(Text(60013), "added");
    EXPECT_EQ(Text(-1), "minus one");
    EXPECT_FALSE(vrn::RegisterMessage(kVrn, vrn::MessageRecord(60013, "registered")));
    EXPECT_EQ(Text(60013), "added");
    EXPECT_TRUE(vrn::MergeMessages(vrn::MessageMap {{"60013", "merged again"}}));
    EXPECT_EQ(Text(60013), "merged again");
    EXPECT_TRUE(vrn::MergeMessages(vrn::MessageMap {}));
}

} // namespace

namespace {

// Once the registry is freed the provider answers nothing, for a host that
// still asks while the process exits.
TEST(ProviderDeathTest, AnswersNothingOnceTheTextsAreReleased)
{
    char buffer[128];
    ASSERT_GT(VrnLoadStringFromResource(1131, sizeof buffer, buffer), 0u);
    EXPECT_EXIT(
        {
            vrn::ReleaseModuleTexts();
            _exit(VrnLoadStringFromResource(1131, sizeof buffer, buffer) == 0 ? 7 : 1);
        },
        testing::ExitedWithCode(7), "");
}

// After the release the registry is empty and usable, not freed memory.
TEST(ProviderDeathTest, RegistryIsEmptyAfterTheRelease)
{
    ASSERT_NE(Text(1131), "<none>");
    EXPECT_EXIT(
        {
            vrn::ReleaseModuleTexts();
            bool ok = vrn::MessageRegistry::Get().empty() && Text(1131) == "<none>";
            ok = ok && vrn::RegisterMessage("vrn", vrn::MessageRecord(70900, "again"));
            _exit(ok && Text(70900) == "again" ? 7 : 1);
        },
        testing::ExitedWithCode(7), "");
}

} // namespace
