// Loaded objects, the process record and the message search across modules.
#include <vrn>

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <dlfcn.h>
#include <string>

namespace {

using vrn::StringBase;

// Checks a growable buffer, a wrapper over dlopen and dlsym, the listing of loaded objects, and
// the lookup of message texts in objects the process has loaded. The Search fixture loads two
// providers with local visibility, first before second, and closes them after each case. Lookups
// go through Look, and the first provider's own call record then shows how often it was asked and
// with what buffer sizes. That record restarts whenever it is read, so the order of reads matters.
typedef unsigned int (*CallsFn)(unsigned int *);

TEST(TBuffer, GrowsExactlyAndKeepsBytesInUse)
{
    vrn::TBuffer<unsigned char> empty;
    EXPECT_EQ(empty.GetData(), nullptr);
    EXPECT_EQ(empty.GetLength(), 0u);

    vrn::TBuffer<unsigned char> buffer(4);
    EXPECT_EQ(buffer.GetCapacity(), 4u);
    std::memcpy(buffer.GetData(), "abcd", 4);
    // Shrinking changes the length but keeps the block: capacity stays 4 while the length is 2.
    buffer.SetLength(2);
    EXPECT_EQ(buffer.GetLength(), 2u);
    EXPECT_EQ(buffer.GetCapacity(), 4u);
    // Growth past the capacity allocates exactly 10. Just the two bytes in use at that moment are
    // compared, since "cd" was already outside the length.
    buffer.SetLength(10);
    EXPECT_EQ(buffer.GetLength(), 10u);
    EXPECT_EQ(buffer.GetCapacity(), 10u);
    EXPECT_EQ(std::memcmp(buffer.GetData(), "ab", 2), 0);
    buffer.SetLength(0);
    EXPECT_EQ(buffer.GetData(), nullptr);
}

TEST(SharedLibrary, OpenWithExtensionAndSymbols)
{
    vrn::SharedLibrary lib;
    EXPECT_FALSE(lib.IsOpen());
    EXPECT_EQ(lib.GetSymbol(StringBase<char>("VrnLoadStringFromResource")), nullptr);

    std::string base(FSTART_PROVIDER1);
    // The path is cut to its stem so that Open has to supply the extension itself.
    base.erase(base.size() - 3); // without ".so"
    ASSERT_TRUE(lib.Open(StringBase<char>(base.c_str()), true)) << dlerror();
    EXPECT_TRUE(lib.IsOpen());
    char real[PATH_MAX];
    // GetPath gives the resolved path, so the expected value goes through realpath as well.
    ASSERT_NE(realpath(FSTART_PROVIDER1, real), nullptr);
    EXPECT_EQ(lib.GetPath(), real);
    EXPECT_NE(lib.GetSymbol(StringBase<char>("VrnLoadStringFromResource")), nullptr);
    EXPECT_EQ(lib.GetSymbol(StringBase<char>("NoSuchSymbol")), nullptr);
    lib.Close();
    EXPECT_FALSE(lib.IsOpen());

    vrn::SharedLibrary other;
    // An extension that is already there is replaced, a.txt becoming a.so, and the path stays
    // readable although the open failed.
    EXPECT_FALSE(other.Open(StringBase<char>("/nonexistent/a.txt"), true));
    EXPECT_EQ(other.GetPath(), "/nonexistent/a.so");
    EXPECT_FALSE(other.IsOpen());
}

TEST(Process, ListsLoadedObjectsProgramFirst)
{
    vrn::Process *record = vrn::Process::Get();
    EXPECT_EQ(vrn::Process::Get(), record);
    // Held open until the list has been checked, so that the provider is sure to be among the
    // loaded objects.
    void *handle = dlopen(FSTART_PROVIDER1, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr);

    std::vector<vrn::SharedLibrary *> list;
    ASSERT_TRUE(record->GetLoadedLibraries(list));
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list.front()->GetPath(), "");
    EXPECT_TRUE(list.front()->IsOpen());
    bool found = false;
    for (vrn::SharedLibrary *lib : list) {
        found = found || lib->GetPath() == FSTART_PROVIDER1;
        // The listed wrappers belong to the caller, who deletes each one.
        delete lib;
    }
    EXPECT_TRUE(found);
    dlclose(handle);
    vrn::Process::Release();
}

// Two providers loaded locally, the first before the second.
class Search : public ::testing::Test {
protected:
    void SetUp() override
    {
        first = dlopen(FSTART_PROVIDER1, RTLD_NOW | RTLD_LOCAL);
        second = dlopen(FSTART_PROVIDER2, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        firstCalls = reinterpret_cast<CallsFn>(dlsym(first, "FstartProviderCalls"));
        ASSERT_NE(firstCalls, nullptr);
        // Reading the record here discards calls left over from earlier cases, so each case counts
        // from zero.
        firstCalls(sizes);
    }
    void TearDown() override
    {
        dlclose(second);
        dlclose(first);
    }
    bool Look(int number, StringBase<char> &out)
    {
        return vrn::LoadMessageText(StringBase<char>("vrn"), number, true, out);
    }

    void *first = nullptr;
    void *second = nullptr;
    CallsFn firstCalls = nullptr;
    unsigned int sizes[8] = {};
};

// A text needs its length plus a terminator. 255 characters fit the first buffer of 256, 256
// characters bring a second call with 257, and 300 bring one with 301. The final "!" of the last
// text shows that the end is not cut off.
TEST_F(Search, BufferSizes)
{
    struct Case {
        int number;
        std::string text;
        std::vector<unsigned int> sizes;
    } cases[] = {
        {70255, std::string(255, 'a'), {256}},
        {70256, std::string(256, 'b'), {256, 257}},
        {70300, std::string(299, 'c') + "!", {256, 301}},
    };
    for (const Case &c : cases) {
        StringBase<char> out;
        EXPECT_TRUE(Look(c.number, out)) << c.number;
        EXPECT_EQ(out, c.text) << c.number;
        unsigned int calls = firstCalls(sizes);
        EXPECT_EQ(std::vector<unsigned int>(sizes, sizes + calls), c.sizes) << c.number;
    }
}

TEST_F(Search, LoadOrderAndMisbehavingProviders)
{
    struct Case {
        int number;
        bool found;
        const char *text;
    } cases[] = {
        {70001, true, "first"},       // both know it: the earlier one wins
        {70002, true, "from second"}, // an empty text is passed over
        {70003, true, ""},            // claimed but not written: nothing past the block is read
        {70004, true, "steady"},      // grew between the calls: passed over
        {70005, true, "sane"},        // an impossible length: passed over
        {70999, false, ""},
    };
    for (const Case &c : cases) {
        // The old content makes a miss visible: for 70999 out must come back empty, not unchanged.
        StringBase<char> out("stale");
        EXPECT_EQ(Look(c.number, out), c.found) << c.number;
        EXPECT_EQ(out, c.text) << c.number;
    }
    // numbers of the process's own registry are not searched
    StringBase<char> out;
    // This lookup adds no provider call, which the count of seven below depends on.
    EXPECT_TRUE(Look(55299, out));
    EXPECT_EQ(out, "fatal error");
    // six numbers asked of the first provider, 70004 twice
    EXPECT_EQ(firstCalls(sizes), 7u);
    // without the search out stays as it was
    out = "kept";
    EXPECT_FALSE(vrn::LoadMessageText(StringBase<char>("vrn"), 70001, false, out));
    EXPECT_EQ(out, "kept");
}

TEST_F(Search, LeavesScopesAndReferencesAsTheyWere)
{
    StringBase<char> out;
    EXPECT_TRUE(Look(70001, out));
    // locally loaded objects stay local
    EXPECT_EQ(dlsym(RTLD_DEFAULT, "VrnLoadStringFromResource"), nullptr);
    // the search took no lasting reference: after the test's own close the
    // object is unloaded
    dlclose(second);
    // RTLD_NOLOAD yields a handle only for an object still in memory, so null proves that the last
    // reference is gone.
    EXPECT_EQ(dlopen(FSTART_PROVIDER2, RTLD_NOW | RTLD_NOLOAD), nullptr);
    // Loaded again because TearDown closes this handle.
    second = dlopen(FSTART_PROVIDER2, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(second, nullptr);
}

TEST_F(Search, WorksAgainAfterShutDown)
{
    StringBase<char> out;
    EXPECT_TRUE(Look(70001, out));
    vrn::ShutDown();
    // Cleared so that the text of the first lookup cannot satisfy the check after the shut-down.
    out.clear();
    EXPECT_TRUE(Look(70001, out));
    EXPECT_EQ(out, "first");
}

// Uses no fixture, so no provider is loaded and a number the first provider knows, 70001, is a
// miss.
TEST(SearchWithoutProviders, MissEmptiesOut)
{
    StringBase<char> out("stale");
    EXPECT_FALSE(vrn::LoadMessageText(StringBase<char>("vrn"), 70001, true, out));
    EXPECT_EQ(out, "");
    // an exception text stays composed
    vrn::Exception e(70001);
    EXPECT_NE(std::string(e.what()).find("Undocumented/internal (70001)"), std::string::npos);
}

TEST_F(Search, ExceptionTextsUseProviders)
{
    vrn::Exception e(70001);
    // With a provider loaded, the same number that gives the "Undocumented/internal" wording above
    // carries the provider's text instead.
    EXPECT_NE(std::string(e.what()).find(" - first."), std::string::npos) << e.what();
}

} // namespace
