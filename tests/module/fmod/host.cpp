// A host process that loads the vrnmodule library as a vrn::SharedLibrary and gets its texts through
// the message search. The library reads LANG when it is loaded and stays
// loaded under its name once a case has loaded it, so every case runs in a
// fresh process of its own.
#include <vrn>

#include "common/process.h"
#include "common/scratch.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <string>
#include <unistd.h>

namespace {

using vrn::StringBase;

const char kEnglish1131[] = "language module contains invalid version information";
const char kGerman1131[] = "Sprachmodul mit ungueltiger Versionsinformation";

// The library copied into a folder of its own, with language modules beside it.
class Host : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(folder.path().empty());
        library = folder.Copy(FMOD_VRNMODULE, "libvrnmodule.so");
    }
    void AddLanguage(const std::string &code) { folder.Copy(Language(code), "vrn.l" + code); }
    static std::string Language(const std::string &code)
    {
        return std::string(FMOD_LANGUAGE_DIR) + "/vrn.l" + code;
    }

    void Load(const char *lang)
    {
        setenv("LANG", lang, 1);
        ASSERT_TRUE(module.Open(StringBase<char>(library.c_str()), false)) << dlerror();
        provider = reinterpret_cast<vrn::MessageProvider>(
            module.GetSymbol(StringBase<char>("VrnLoadStringFromResource")));
        ASSERT_NE(provider, nullptr);
    }
    void Unload()
    {
        module.Close();
        ASSERT_FALSE(module.IsOpen());
        provider = nullptr;
    }

    // The library's own text, straight from its provider.
    std::string Provided(int number)
    {
        char buffer[256];
        const unsigned int length = provider(number, sizeof buffer, buffer);
        return length == 0 ? std::string("<none>") : std::string(buffer, length);
    }
    // The host's lookup, searching the loaded modules on a miss.
    static std::string Searched(int number)
    {
        StringBase<char> text;
        return vrn::LoadMessageText(StringBase<char>("vrn"), number, true, text)
            ? text
            : std::string("<none>");
    }
    void *Handle() { return dlopen(library.c_str(), RTLD_LAZY | RTLD_NOLOAD); }
    bool Loaded(const std::string &path)
    {
        void *h = dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
        if (h != nullptr)
            dlclose(h);
        return h != nullptr;
    }

    testcommon::ScratchFolder folder {"fmod"};
    std::string library;
    vrn::SharedLibrary module;
    vrn::MessageProvider provider = nullptr;
};

TEST_F(Host, GermanTextsThroughTheSearchUntilUnloaded)
{
    if (!testcommon::InFreshProcess())
        return;
    AddLanguage("De");
    AddLanguage("Fr");
    Load("de_DE.UTF-8");
    EXPECT_TRUE(Loaded(folder.path() + "/vrn.lDe"));
    EXPECT_FALSE(Loaded(folder.path() + "/vrn.lFr"));
    EXPECT_EQ(Provided(1131), kGerman1131);
    // The host's own registry answers first; only its misses reach the library.
    EXPECT_EQ(Searched(1131), kEnglish1131);
    EXPECT_EQ(Searched(60002), "nur deutsch");
    EXPECT_EQ(Searched(60099), "<none>");

    // Unloading releases the module object and with it the language module.
    Unload();
    EXPECT_FALSE(Loaded(folder.path() + "/vrn.lDe"));
    EXPECT_EQ(Searched(60002), "<none>");

    // Loaded again, the library starts afresh with the language of now.
    Load("fr_FR.UTF-8");
    EXPECT_EQ(Searched(60002), "seulement francais");
    EXPECT_EQ(Provided(1131), "module de langue avec une version invalide");
    EXPECT_EQ(Provided(60001), "<none>");
}

// The 10-byte German text across the buffer boundary; bytes past size stay.
TEST_F(Host, ProviderCopiesOnlyWhatFits)
{
    if (!testcommon::InFreshProcess())
        return;
    AddLanguage("De");
    Load("de_DE.UTF-8");
    for (unsigned int size : {0u, 10u, 11u, 12u}) {
        char buffer[16];
        std::memset(buffer, '#', sizeof buffer);
        EXPECT_EQ(provider(60001, size, buffer), 10u) << size;
        const std::string expected =
            size > 10 ? std::string("Zehn Bytes", 11) + std::string(5, '#') : std::string(16, '#');
        EXPECT_EQ(std::string(buffer, sizeof buffer), expected) << size;
    }
    char buffer[4] = "abc";
    EXPECT_EQ(provider(60099, sizeof buffer, buffer), 0u);
    EXPECT_STREQ(buffer, "abc");
}

TEST_F(Host, WithoutALanguageModuleTheBuiltInTextsStay)
{
    if (!testcommon::InFreshProcess())
        return;
    AddLanguage("De");
    Load("ja_JP.UTF-8");
    EXPECT_EQ(Provided(1131), kEnglish1131);
    EXPECT_EQ(Searched(60002), "<none>");
}

// The library looks for its language module beside itself, never in the
// working folder of the process that loads it.
TEST_F(Host, IgnoresLanguageModulesInTheWorkingFolder)
{
    if (!testcommon::InFreshProcess())
        return;
    testcommon::ScratchFolder work {"fmod"};
    work.Copy(Language("De"), "vrn.lDe");
    testcommon::WorkingFolder cwd(work.path());
    Load("de_DE.UTF-8");
    EXPECT_EQ(Provided(1131), kEnglish1131);
    EXPECT_FALSE(Loaded(work.path() + "/vrn.lDe"));
}

// Another object exporting the provider, loaded globally first, does not
// make the library look for its language module in that object's folder.
TEST_F(Host, FindsItsOwnFolderWhenAnotherProviderCameFirst)
{
    if (!testcommon::InFreshProcess())
        return;
    AddLanguage("De");
    testcommon::ScratchFolder other {"fmod"};
    const std::string first = other.Copy(FMOD_VRNMODULE, "libvrnmodule.so");
    other.Copy(Language("Fr"), "vrn.lDe");
    setenv("LANG", "de_DE.UTF-8", 1);
    void *firstHandle = dlopen(first.c_str(), RTLD_NOW | RTLD_GLOBAL);
    ASSERT_NE(firstHandle, nullptr) << dlerror();
    Load("de_DE.UTF-8");
    EXPECT_EQ(Provided(1131), kGerman1131);
    EXPECT_TRUE(Loaded(folder.path() + "/vrn.lDe"));
    Unload();
    EXPECT_EQ(dlclose(firstHandle), 0);
}

// Only the provider leaves the library: the foundation inside stays its own.
TEST_F(Host, ExportsOnlyTheProvider)
{
    if (!testcommon::InFreshProcess())
        return;
    Load("C");
    void *handle = Handle();
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(dlsym(handle, "_ZN3vrn16GetCurrentModuleEv"), nullptr);
    EXPECT_EQ(dlsym(handle,
                  "_ZN3vrn13MergeMessagesERKSt3mapINS_10StringBaseIcEES2_St4lessIS2_"
                  "ESaISt4pairIKS2_S2_EEE"),
        nullptr);
    EXPECT_EQ(dlsym(handle, "GetStrings"), nullptr);
}

} // namespace
