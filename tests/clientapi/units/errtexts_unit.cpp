// Every slot of the nine error-text tables, and the rows whose wording is
// fixed byte for byte.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "errtexts.h"

namespace {

// The codes that have a text of their own in every table.
bool HasOwnText(unsigned code)
{
    static const unsigned kCodes[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 14, 15, 18, 20, 28,
        29, 32, 36, 37, 38, 39, 41, 64, 65, 66, 67, 96, 97, 98, 99, 100, 101, 102, 103, 104, 105,
        128, 129};
    for (unsigned c : kCodes)
        if (c == code)
            return true;
    return false;
}

bool ValidUtf8(const std::string &s)
{
    std::size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        std::size_t n = c < 0x80 ? 0
            : (c >> 5) == 6      ? 1
            : (c >> 4) == 14     ? 2
            : (c >> 3) == 30     ? 3
                                 : 9;
        if (n == 9 || i + n >= s.size() + (n ? 0 : 1))
            return false;
        for (std::size_t k = 1; k <= n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
                return false;
        i += n + 1;
    }
    return true;
}

TEST(ErrorTexts, EverySlotOfEveryTable)
{
    for (int t = 1; t <= ze::kErrorTableCount; ++t) {
        const char *const *slots = ze::ErrorTextTable(t);
        ASSERT_NE(slots, nullptr) << t;
        const std::string filler = ze::ErrorFillerWord(t);
        for (unsigned code = 0; code <= ze::kLastErrorCode; ++code) {
            SCOPED_TRACE("table " + std::to_string(t) + " code " + std::to_string(code));
            ASSERT_NE(slots[code], nullptr);
            const std::string text = slots[code];
            EXPECT_LE(text.size(), 105u);
            EXPECT_TRUE(ValidUtf8(text));
            const std::string tail = "(" + std::to_string(code) + ")";
            if (!HasOwnText(code)) {
                EXPECT_EQ(text, " " + filler + " " + tail);
                continue;
            }
            // A text of its own ends in the code and the language's stop: a full
            // stop, or in Chinese mostly the full-width one.
            const bool chinese = t == 3;
            const bool ascii = text.size() > tail.size() + 1 &&
                text.compare(text.size() - tail.size() - 1, std::string::npos, tail + ".") == 0;
            const std::string wide = tail + "\xE3\x80\x82";
            const bool full = text.size() > wide.size() &&
                text.compare(text.size() - wide.size(), std::string::npos, wide) == 0;
            EXPECT_TRUE(ascii || (chinese && full)) << text;
            EXPECT_NE(text[0], ' ') << text;
            if (t != 1 && t != 9) {
                EXPECT_STRNE(text.c_str(), ze::ErrorText(1, code)) << "left untranslated";
            }
        }
        EXPECT_EQ(slots[ze::kLastErrorCode + 1], nullptr);
        EXPECT_EQ(ze::ErrorText(t, ze::kLastErrorCode + 1), nullptr);
    }
    EXPECT_EQ(ze::ErrorTextTable(0), nullptr);
    EXPECT_EQ(ze::ErrorTextTable(10), nullptr);
    for (unsigned code = 0; code <= ze::kLastErrorCode; ++code)
        EXPECT_STREQ(ze::ErrorText(1, code), ze::ErrorText(9, code));
}

TEST(ErrorTexts, GivenRowsByteForByte)
{
    struct Given {
        int table;
        unsigned code;
        const char *text;
    };
    const Given given[] = {
        {1, 0, "No error occurred (0)."},
        {1, 1, "An invalid handle was specified (1)."},
        {1, 2, "No more handles are available (2)."},
        {1, 3, "The specified port is invalid (3)."},
        {1, 4, "The specified parameter is invalid (4)."},
        {1, 5, "The data area passed to the Selvane driver is too small (5)."},
        {1, 6, "A function of the Selvane driver is locked by another driver call (6)."},
        {1, 7, "The accessed Tokkel is not ready (timeout) (7)."},
        {1, 8, "No Tokkel is connected at the specified port (8)."},
        {1, 9, "A not existing Selvane API function is called (9)."},
        {1, 11,
            "The specified option is not supported by the called Selvane driver function (11)."},
        {1, 12, "There is not enough memory available in Selvane driver (12)."},
        {1, 13, "The used Tokkel has an invalid version (13)."},
        {1, 14, "A Selvane driver function is called in a non-supported level (14)."},
        {1, 15, "An error occurred in the Tokkel data communication (CRC) (15)."},
        {1, 18, "A Tokkel with the specified Serial Number was not found (18)."},
        {1, 20, "The specified Tokkel entry is invalid (20)."},
        {1, 28, "Error in addressing the Extended Memory (28)."},
        {1, 29, "The specified Extended Memory Page is not available (29)."},
        {1, 32, "An accessed Tokkel port is already used by another process (32)."},
        {1, 36, "A specified parameter points to an invalid address (36)."},
        {1, 37, "The specified command code is not supported (37)."},
        {1, 38, "The specified Selvane subsystem is not available (38)."},
        {1, 39, "The specified data is too large for a local operation (39)."},
        {1, 41, "An identification of the user is not stored in the Selvane profile (41)."},
        {1, 64, "The specified Selvane driver action has not completed yet (64)."},
        {1, 65, "The specified Selvane driver action is undefined (65)."},
        {1, 66, "There are too many Selvane driver actions (66)."},
        {1, 67, "The Selvane subsystem is waiting for terminating a concurrent action (67)."},
        {1, 96, "The Selvane network system is not available (96)."},
        {1, 97, "A Selvane network communication was stopped with a sending fault (97)."},
        {1, 98, "A Selvane network communication was stopped with a receiving fault (98)."},
        {1, 99, "The Selvane network is not ready (99)."},
        {1, 100, "The Selvane network system is busy (100)."},
        {1, 101, "The Selvane network is corrupt (101)."},
        {1, 102, "The user maximum of the Selvane network is reached (102)."},
        {1, 103, "The current user was cancelled in the Selvane network (103)."},
        {1, 104, "The specified data is too large for a Selvane network transfer (104)."},
        {1, 105, "The specified server was not found in the Selvane network (105)."},
        {1, 128, "The Selvane kernel driver is not available (128)."},
        {1, 129, "An error occurred in the communication with the Selvane kernel driver (129)."},
        {2, 0, "Não foi encontrado nenhum erro (0)."},
        {2, 8, "Na conexão escolhida não há nenhuma Tokkel conectada (8)."},
        {2, 105, "O servidor de rede Selvane não foi encontrado (105)."},
        {3, 0, "没有出现错误。(0)."},
        {3, 8, "在指定端口没有连接Tokkel(8)。"},
        {3, 105, "无法在Selvane网络中找到指定的服务器(105)."},
        {4, 0, "Es trat kein Fehler auf (0)."},
        {4, 8, "Am angegebenen Anschluss ist keine Tokkel angeschlossen (8)."},
        {4, 105, "Der angegebene Server Selvane Netzwerk wurde nicht gefunden (105)."},
        {5, 0, "No han ocurrido errores (0)."},
        {5, 8, "No hay una Tokkel conectada en el puerto especificado (8)."},
        {5, 105, "El servidor especificado no se encuentra en la red Selvane (105)."},
        {6, 0, "Pas d'erreur rencontrée (0)."},
        {6, 8, "Il n'y a pas de clé Tokkel connectée au port spécifié (8)."},
        {6, 105, "le serveur spécifié n'a pas été trouvé sur le réseau Selvane (105)."},
        {7, 0, "Nem történt hiba (0)."},
        {7, 8, "A megadott portra nem csatlakozik Tokkel (8)."},
        {7, 105, "A megadott szerver nem létezik a Selvane hálózatban (105)."},
        {8, 0,
            "Non c\xC2\xB4"
            "erano errori (0)."},
        {8, 8, "Alla porta selezionata non esiste un Tokkel (8)."},
        {8, 105, "Nessun server nella rete Selvane  (105)."},
        {1, 10, " Error (10)"},
        {1, 30, " Error (30)"},
        {1, 127, " Error (127)"},
        {7, 30, " Hiba (30)"},
        {3, 42, " 错误 (42)"},
        {4, 42, " Fehler (42)"},
        {8, 16, " Errore (16)"},
    };
    for (const Given &g : given)
        EXPECT_STREQ(ze::ErrorText(g.table, g.code), g.text) << g.table << "/" << g.code;
    EXPECT_EQ(std::strlen(ze::ErrorText(8, 0)), 24u);
    EXPECT_EQ(std::strlen(ze::ErrorText(1, 129)), 76u);
}

TEST(ErrorTexts, TableChoice)
{
    struct Case {
        const char *zelang;
        const char *lang;
        int table;
    };
    const Case cases[] = {
        {"TRUE", "pt_BR.UTF-8", 2},
        {"TRUE", "zh_CN", 3},
        {"TRUE", "de_DE.UTF-8", 4},
        {"TRUE", "es", 5},
        {"TRUE", "fr_FR", 6},
        {"TRUE", "hu", 7},
        {"TRUE", "it_IT", 8},
        {"TRUE", "ja_JP", 9},
        {"TRUE", "DE", 9},
        {"TRUE", "d", 9},
        {"TRUE", "", 9},
        {"TRUEX", "de", 4},
        {"true", "de", 1},
        {"FALSE", "de", 1},
        {"TRUE", nullptr, 1},
        {nullptr, "de", 1},
        {"TRU", "de", 1},
        {"", "fr", 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ze::ChooseErrorTable(c.zelang, c.lang), c.table)
            << (c.zelang ? c.zelang : "(null)") << " " << (c.lang ? c.lang : "(null)");
}

} // namespace
