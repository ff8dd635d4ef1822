// Code-page upper-casing, the case-insensitive comparison and CRC-32.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "checksum32.h"
#include "upcase.h"

namespace {

TEST(Upcase, SingleCharacters)
{
    struct Case {
        std::uintptr_t in, out;
    };
    const Case cases[] = {
        {0x61, 0x41},
        {0x7A, 0x5A},
        {0x31, 0x31},
        {0x41, 0x41},
        {0x7B, 0x7B},
        {0x60, 0x60},
        {0xE4, 0xC4},
        {0xF6, 0xD6},
        {0xFC, 0xDC},
        {0x87, 0x80},
        {0x82, 0x90},
        {0xA4, 0xA5},
        {0x86, 0x8F},
        {0xC4, 0xC4},
        {0xE5, 0xE5},
        {0x00, 0x00},
        {0xFF, 0xFF},
        // Above one byte only the upper-cased low byte comes back.
        {0x1261, 0x41},
        {0xFFE4, 0xC4},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ze::IbmCharUpper(c.in), c.out) << std::hex << c.in;
}

TEST(Upcase, StringsChangeOnlyLatinLetters)
{
    char text[] = "\x61\xE4\x7A-k\x87";
    std::uintptr_t addr = reinterpret_cast<std::uintptr_t>(text);
    ASSERT_GE(addr, 0x10000u);
    EXPECT_EQ(ze::IbmCharUpper(addr), addr);
    EXPECT_EQ(std::memcmp(text, "\x41\xE4\x5A-K\x87", 7), 0);

    char buf[] = {'a', '\0', 'b', '\xE4', 'c', 'd'};
    EXPECT_EQ(ze::IbmCharUpperBuff(buf, 5), 5);
    EXPECT_EQ(std::memcmp(buf,
                  "A\0B\xE4"
                  "Cd",
                  6),
        0);
    char keep[] = "abc";
    EXPECT_EQ(ze::IbmCharUpperBuff(keep, 0), 0);
    EXPECT_EQ(ze::IbmCharUpperBuff(keep, -3), -3);
    EXPECT_STREQ(keep, "abc");
}

TEST(Upcase, CaseInsensitiveCompare)
{
    EXPECT_EQ(ze::_memicmp("abc", "ABD", 3), -1);
    EXPECT_EQ(ze::_memicmp("abc", "ABD", 2), 0);
    EXPECT_EQ(ze::_memicmp("ABD", "abc", 3), 1);
    EXPECT_EQ(ze::_memicmp("x", "y", 0), 0);
    // Unsigned bytes: 0xE4 is above 'A'; the code-page pairs are not folded.
    EXPECT_EQ(ze::_memicmp("\xE4", "A", 1), 1);
    EXPECT_EQ(ze::_memicmp("\xE4", "\xC4", 1), 1);
    EXPECT_EQ(ze::_memicmp("Server|", "sERVER|", 7), 0);
}

TEST(Checksum32, StandardCheckValueAndCompanions)
{
    std::uint32_t state = 0xFFFFFFFFu;
    ze::UpdateCrc(&state, "123456789", 9);
    EXPECT_EQ(~state, 0xCBF43926u);

    // Split updates run on the same state; no start value, no inversion.
    std::uint32_t a = 0xFFFFFFFFu;
    ze::UpdateCrc(&a, "1234", 4);
    ze::UpdateCrc(&a, "56789", 5);
    EXPECT_EQ(~a, 0xCBF43926u);
    std::uint32_t zero = 0;
    ze::UpdateCrc(&zero, "", 0);
    EXPECT_EQ(zero, 0u);
    std::uint32_t one = 0;
    ze::UpdateCrc(&one, "\x00", 1);
    EXPECT_EQ(one, 0u);

    EXPECT_EQ(ze::BeginCrc(), 1u);
    ze::EndCrc();
}

} // namespace
