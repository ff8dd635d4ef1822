// Language modules: which file a module object opens for the system language,
// what its texts do to the registry, and the failures. Each case runs the
// loader in a working folder of its own with LANG set for it.
#include "../foundation/fstart/child.h"
#include "common/scratch.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

const char kEnglish1131[] = "1131=language module contains invalid version information";

struct Case {
    const char *title;
    const char *lang;
    std::vector<std::string> files; // language modules copied into the working folder
    const char *moduleName;         // "=": the module's own name "vrn"
    std::vector<std::string> actions;
    std::vector<std::string> lines; // expected output; "@/" stands for the folder
};

void PrintTo(const Case &c, std::ostream *os)
{
    *os << c.title;
}

std::string Expand(const std::string &line, const std::string &folder)
{
    const std::string::size_type at = line.find("@/");
    return at == std::string::npos ? line : line.substr(0, at) + folder + "/" + line.substr(at + 2);
}

class LanguageModule : public testing::TestWithParam<Case> {};

TEST_P(LanguageModule, Loads)
{
    const Case &c = GetParam();
    testcommon::ScratchFolder folder {"fmod"};
    ASSERT_FALSE(folder.path().empty());
    for (const std::string &file : c.files) {
        const std::string::size_type eq = file.find('=');
        const std::string source = eq == std::string::npos ? file : file.substr(0, eq);
        const std::string target = eq == std::string::npos ? file : file.substr(eq + 1);
        folder.Copy(std::string(FMOD_LANGUAGE_DIR) + "/" + source, target);
    }
    std::vector<std::string> args = {folder.path(), c.moduleName};
    args.insert(args.end(), c.actions.begin(), c.actions.end());
    const ChildResult result = RunChild(FMOD_LOADER, args, {{"LANG", c.lang}});
    ASSERT_EQ(result.status, 0) << result.out;
    std::string expected;
    for (const std::string &line : c.lines)
        expected += Expand(line, folder.path()) + "\n";
    EXPECT_EQ(result.out, expected);
}

const Case kCases[] = {
    {"German", "de_DE.UTF-8", {"vrn.lDe", "vrn.lFr"}, "=",
        {"load:ignored", "text:1131", "text:60002", "text:60003"},
        {"open @/vrn.lDe", "1131=Sprachmodul mit ungueltiger Versionsinformation",
            "60002=nur deutsch", "60003?"}},
    {"French", "fr_FR.UTF-8", {"vrn.lDe", "vrn.lFr"}, "=",
        {"load:x", "text:1131", "text:60002", "text:60001"},
        {"open @/vrn.lFr", "1131=module de langue avec une version invalide",
            "60002=seulement francais", "60001?"}},
    {"MissingFile", "de_DE.UTF-8", {"vrn.lFr"}, "=", {"load:x", "text:1131"},
        {"error 1131 closed", kEnglish1131}},
    // English has a code as well: without vrn.lUs the load fails.
    {"EnglishWithoutFile", "C", {"vrn.lDe"}, "=", {"load:x"}, {"error 1131 closed"}},
    // The failed second load has closed the first module; its texts stay.
    {"SecondLoadFails", "de_DE.UTF-8", {"vrn.lDe"}, "=",
        {"load:x", "rm:vrn.lDe", "load:x", "text:60002"},
        {"open @/vrn.lDe", "removed", "error 1131 closed", "60002=nur deutsch"}},
    {"NoMap", "es_ES.UTF-8", {"vrn.lEs"}, "=", {"load:x", "text:1131"},
        {"open @/vrn.lEs", kEnglish1131}},
    {"NoEntry", "ru_RU.UTF-8", {"vrn.lRu"}, "=", {"load:x", "text:1131"},
        {"open @/vrn.lRu", kEnglish1131}},
    // A language without a code opens nothing and closes what was open.
    {"NoCode", "de_DE.UTF-8", {"vrn.lDe"}, "=", {"load:x", "code:", "load:x"},
        {"open @/vrn.lDe", "code", "none"}},
    // An empty module name: the given name, its extension replaced.
    {"GivenName", "de_DE.UTF-8", {"vrn.lDe=lang/x.lDe"}, "", {"load:lang/x.txt", "text:60002"},
        {"open @/lang/x.lDe", "60002=nur deutsch"}},
    {"OwnNameNormalised", "fr_FR.UTF-8", {"vrn.lFr=lang/mod.lFr"}, "lang/sub/../mod.so", {"load:x"},
        {"open @/lang/mod.lFr"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, LanguageModule, testing::ValuesIn(kCases),
    [](const testing::TestParamInfo<Case> &info) { return std::string(info.param.title); });

} // namespace
