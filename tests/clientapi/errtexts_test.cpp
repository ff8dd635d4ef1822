// The error texts of ZebQueryInfo2 sub-function 0x00 as ZELANG (in the
// runtime profile) and LANG choose them, each choice in a fresh process.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "errtexts.h"
#include "probe/probe.h"

namespace {

const char kTrue[] = "[Driver]\nZELANG=TRUE\n";

std::string Text(
    const ProbeProfile &profile, const char *lang, unsigned code, unsigned length = 200)
{
    std::vector<std::string> env {"ZE_PROFILE_FILE=" + profile.path()};
    env.push_back(lang ? std::string("LANG=") + lang : "LANG");
    return RunProbeLine({"text", std::to_string(code), std::to_string(length)}, env);
}

// A text read successfully leaves the last error (the code) as it was.
std::string Expect(unsigned code, const std::string &text)
{
    return std::to_string(text.size()) + " " + std::to_string(code) + " " + text;
}

TEST(ErrorTextChoice, LanguageSwitch)
{
    ProbeProfile on(kTrue), lower("[Driver]\nZELANG=true\n"), off("[General]\nx=1\n"),
        truex("[Driver]\nZELANG = TRUEX\n");
    const std::string german8 = "Am angegebenen Anschluss ist keine Tokkel angeschlossen (8).";
    const std::string english8 = "No Tokkel is connected at the specified port (8).";
    struct Case {
        const ProbeProfile *profile;
        const char *lang;
        unsigned code;
        std::string text;
    };
    const Case cases[] = {
        {&on, "de_DE.UTF-8", 8, german8},
        {&truex, "de", 8, german8},
        {&on, "ja_JP.UTF-8", 8, english8},
        {&on, "DE", 8, english8},
        {&on, "d", 8, english8},
        {&on, nullptr, 8, english8},
        {&lower, "de_DE", 8, english8},
        {&off, "de_DE", 8, english8},
        {&on, "pt_BR", 0, "Não foi encontrado nenhum erro (0)."},
        {&on, "zh_CN.UTF-8", 8, "在指定端口没有连接Tokkel(8)。"},
        {&on, "es_ES", 105, "El servidor especificado no se encuentra en la red Selvane (105)."},
        {&on, "fr_FR", 105, "le serveur spécifié n'a pas été trouvé sur le réseau Selvane (105)."},
        {&on, "hu_HU", 30, " Hiba (30)"},
        {&on, "it_IT", 105, "Nessun server nella rete Selvane  (105)."},
        {&off, "hu_HU", 30, " Error (30)"},
        {&off, nullptr, 127, " Error (127)"},
        {&off, nullptr, 129,
            "An error occurred in the communication with the Selvane kernel driver (129)."},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Text(*c.profile, c.lang, c.code), Expect(c.code, c.text))
            << (c.lang ? c.lang : "(no LANG)");
}

TEST(ErrorTextChoice, SizesAndCodesWithoutText)
{
    ProbeProfile off("");
    // Length 0 asks for the size without an error (the last error stays 5);
    // too short a length is error 5 with the size.
    const std::string five = "The data area passed to the Selvane driver is too small (5).";
    EXPECT_EQ(Text(off, nullptr, 5, 0), "61 5 ");
    EXPECT_EQ(Text(off, nullptr, 0, 0), "23 0 ");
    EXPECT_EQ(Text(off, nullptr, 0, 22), "23 5 ");
    EXPECT_EQ(Text(off, nullptr, 0, 23), "22 0 No error occurred (0).");
    EXPECT_EQ(Text(off, nullptr, 5, 200), Expect(5, five));
    EXPECT_EQ(Text(off, nullptr, 130, 200), "0 4 ");
    EXPECT_EQ(Text(off, nullptr, 0xFFFFFFFFu, 200), "0 4 ");
}

// Every slot of every table, as the library answers it.
TEST(ErrorTextChoice, EveryTableThroughTheInterface)
{
    ProbeProfile on(kTrue), off("");
    struct Choice {
        const ProbeProfile *profile;
        const char *lang;
        int table;
    };
    const Choice choices[] = {{&off, "de", 1}, {&on, "pt", 2}, {&on, "zh", 3}, {&on, "de", 4},
        {&on, "es", 5}, {&on, "fr", 6}, {&on, "hu", 7}, {&on, "it", 8}, {&on, "en_US", 9}};
    for (const Choice &c : choices) {
        std::vector<std::string> lines = RunProbe(
            {"alltexts"}, {"ZE_PROFILE_FILE=" + c.profile->path(), std::string("LANG=") + c.lang});
        ASSERT_EQ(lines.size(), 131u) << c.lang;
        for (unsigned code = 0; code <= ze::kLastErrorCode; ++code) {
            // The last error is the code itself, kept by a non-zero result.
            const std::string text = ze::ErrorText(c.table, code);
            EXPECT_EQ(lines[code], Expect(code, text)) << c.table << "/" << code;
        }
        EXPECT_EQ(lines[130], "0 4 ");
    }
}

} // namespace
