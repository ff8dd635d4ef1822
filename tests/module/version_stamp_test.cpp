// The version-stamp record in both builds of the vrnmodule library: found
// once in each file, with the program's values and the word width of the
// build.
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>

namespace {

std::string FileBytes(const char *path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The one record in the file, or an empty string.
std::string StampOf(const char *path)
{
    const std::string bytes = FileBytes(path);
    const std::string head("\xF0"
                           "drovKA",
        7);
    const auto at = bytes.find(head);
    if (at == std::string::npos || bytes.find(head, at + 1) != std::string::npos ||
        at + 28 > bytes.size())
        return std::string();
    return bytes.substr(at, 28);
}

std::string Expected(unsigned char variant, unsigned char bits)
{
    const unsigned char record[28] = {0xF0, 'd', 'r', 'o', 'v', 'K', 'A', 0x0F, 16, 12, 22, 0, 6, 0,
        40, 0, 0x62, 0x09, 0xF4, 0x01, 0x4C, variant, bits, 1, 12, 0, 0, 0};
    return std::string(reinterpret_cast<const char *>(record), sizeof record);
}

TEST(VersionStampTest, SixtyFourBitBuild)
{
    EXPECT_EQ(StampOf(FMOD_VRNMODULE), Expected(2, 64));
}

TEST(VersionStampTest, ThirtyTwoBitBuild)
{
#ifdef FMOD_VRNMODULE32
    EXPECT_EQ(StampOf(FMOD_VRNMODULE32), Expected(1, 32));
#else
    GTEST_SKIP() << "configured without ZE_BUILD_I386";
#endif
}

} // namespace
