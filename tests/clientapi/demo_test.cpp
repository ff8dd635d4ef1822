// The demo world through the C interface: every local port and every key of
// it and of its key servers reads without an error.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <ze>

namespace {

std::vector<std::string> Split(const std::string &s)
{
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= s.size()) {
        std::size_t bar = s.find('|', start);
        out.push_back(s.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos)
            break;
        start = bar + 1;
    }
    return out;
}

// Reads every port and key of a subsystem; returns the number of keys.
int ReadAll(uint32_t handle)
{
    char list[256];
    const uint32_t n = ZebEnumPorts2(handle, 0, list, sizeof list);
    EXPECT_GT(n, 0u);
    EXPECT_LT(n, sizeof list);
    int keys = 0;
    for (const std::string &port : Split(list)) {
        alignas(8) uint8_t buf[1024];
        EXPECT_GT(ZebQueryPort2(handle, 0x10, port.c_str(), buf, sizeof buf), 0u) << port;
        EXPECT_GT(ZebQueryPort2(handle, 0x20, port.c_str(), buf, sizeof buf), 0u) << port;
        const uint32_t size = ZebListPort2(handle, 0, port.c_str(), buf, sizeof buf);
        ZebBoxList head;
        std::memcpy(&head, buf, 8);
        EXPECT_EQ(size, 8u + 8u * head.count) << port;
        for (int i = 0; i < head.count; ++i) {
            ZebSerial id;
            std::memcpy(&id, buf + 8 + 8 * i, sizeof id);
            uint8_t rec[208];
            EXPECT_EQ(ZebListBox2(handle, 0, port.c_str(), &id, rec, sizeof rec), 208u)
                << port << " " << id.serial;
            EXPECT_EQ(ZebListBox2(handle, 0x10, port.c_str(), &id, rec, 20), 20u)
                << port << " " << id.serial;
            ++keys;
        }
    }
    return keys;
}

} // namespace

TEST(DemoWorld, EveryPortAndKeyReads)
{
    setenv("ZESIM_FILE", PARVEX_SOURCE_DIR "/data/demo.ini", 1);
    char list[64];
    EXPECT_EQ(ZebEnumPorts2(1, 0, list, sizeof list), 25u);
    EXPECT_STREQ(list, "LPT1|USB1|COM1|PCI1|LPT2");
    EXPECT_EQ(ReadAll(1), 8);
    int serverKeys = 0;
    for (const char *server : {"ALPHA", "BETA", "GAMMA"}) {
        const uint32_t h = ZeOpenSubSystem("demo", server);
        ASSERT_GE(h, 16u) << server;
        serverKeys += ReadAll(h);
        EXPECT_TRUE(ZeReleaseSubSystem(h));
    }
    EXPECT_EQ(serverKeys, 5);
}
