// Key servers of the simulated network: opening and releasing their
// subsystems, and the port and key functions on them answering in the
// shapes of the local subsystem.
#include <gtest/gtest.h>

#include "common/process.h"

#include <cstring>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include <ze>

#include "zerec/world.h"

namespace {

// The same ports and keys under section ids of their own.
std::string PortsAndKeys(const std::string &p)
{
    return "[Port " + p +
        "lpt]\nname = LPT1\nnumber = 0x0101\naddress = 0x378\nbus = 1\nitem = Parallel|0x378\n"
        "keys = " +
        p + "k1, " + p +
        "k2\n"
        "[Port " +
        p +
        "usb]\nname = USB1\nnumber = 0x0201\nfail_close = 129\n"
        "[Key " +
        p +
        "k1]\nserial = 7\nprefix = 9\nversion = 4\nword1 = 3\nword2 = 5\ncfg18 = 1\n"
        "entry0 = 0x100, 1, 2\nentry3 = 0x14303, 0, 0, 0x07EE060F\nvalue = 50\n"
        "answer = 0102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f20\n"
        "[Key " +
        p + "k2]\nserial = 8\nprefix = 1\nvalue = 200\n";
}

std::string World(const std::string &worldExtra = "", const std::string &serverExtra = "")
{
    return "[World]\nports = lpt, usb\nservers = alpha, beta\n" + worldExtra +
        "[Server alpha]\nname = Alpha\naddress = 192.0.2.1\nports = s_lpt, s_usb\n" + serverExtra +
        "[Server beta]\nname = BETA\nports = b_p\n"
        "[Port b_p]\nname = abcdefghijklmnopqrstuvwxyz01234\nnumber = 9\n" +
        PortsAndKeys("") + PortsAndKeys("s_");
}

const char *Num(uintptr_t n)
{
    return reinterpret_cast<const char *>(n);
}

struct Answer {
    uint32_t result, error;
    std::vector<uint8_t> bytes;
    bool operator==(const Answer &o) const
    {
        return result == o.result && error == o.error && bytes == o.bytes;
    }
};

template<typename Call> Answer Ask(uint32_t length, Call call)
{
    std::vector<uint8_t> buf(length + 8, 0xAA);
    ZebSetLastError(0);
    Answer a;
    a.result = call(buf.data(), length);
    a.error = ZebGetLastError();
    a.bytes = buf;
    return a;
}

} // namespace

TEST(Servers, OpenAndRelease)
{
    TestWorld w(World());
    uint32_t h = ZeOpenSubSystem("test", "alpha");
    ASSERT_GE(h, 16u);
    uint32_t h2 = ZeOpenSubSystem("test", "192.0.2.1"); // by its address
    EXPECT_GE(h2, 16u);
    EXPECT_NE(h, h2);
    EXPECT_TRUE(ZeReleaseSubSystem(h2));
    ZebSetLastError(0);
    EXPECT_FALSE(ZeReleaseSubSystem(h2));
    EXPECT_EQ(ZebGetLastError(), 1u);
    EXPECT_FALSE(ZeReleaseSubSystem(1));
    EXPECT_EQ(ZebGetLastError(), 1u);
    struct {
        const char *client, *server;
        uint32_t error;
    } bad[] = {{"test", "gamma", 105}, {"test", "", 4}, {nullptr, "alpha", 4}, {"test", Num(7), 1}};
    for (auto &c : bad) {
        ZebSetLastError(0);
        EXPECT_EQ(ZeOpenSubSystem(c.client, c.server), 0u);
        EXPECT_EQ(ZebGetLastError(), c.error) << (c.client ? c.client : "null");
    }
    std::string longName(512, 'a');
    EXPECT_EQ(ZeOpenSubSystem("test", longName.c_str()), 0u);
    EXPECT_EQ(ZebGetLastError(), 36u);
    EXPECT_TRUE(ZeReleaseSubSystem(h));
    // An unavailable network, and a server that refuses.
    w.Write(World("network = no\nnetwork_error = 99\n"));
    EXPECT_EQ(ZeOpenSubSystem("test", "alpha"), 0u);
    EXPECT_EQ(ZebGetLastError(), 99u);
    w.Write(World("", "fail_open = 102\n"));
    EXPECT_EQ(ZeOpenSubSystem("test", "ALPHA"), 0u);
    EXPECT_EQ(ZebGetLastError(), 102u);
}

TEST(Servers, AnswerInTheShapesOfTheLocalSubsystem)
{
    TestWorld w(World());
    uint32_t s = ZeOpenSubSystem("test", "alpha");
    ASSERT_GE(s, 16u);
    ZebSerial k1 {7, 9, 0}, k2 {8, 1, 0}, none {1, 2, 0};
    auto both = [&](uint32_t length, auto call) {
        Answer local = Ask(length, [&](uint8_t *b, uint32_t n) { return call(1u, b, n); });
        Answer remote = Ask(length, [&](uint8_t *b, uint32_t n) { return call(s, b, n); });
        return std::make_pair(local, remote);
    };
    struct Case {
        uint32_t flags;
        const char *port;
        uint32_t length;
    };
    const Case enums[] = {{0x00, nullptr, 0}, {0x00, nullptr, 5}, {0x00, nullptr, 10},
        {0x00, nullptr, 11}, {0x10, "*", 32}, {0x10, "usb1", 3}, {0x10, "x", 32},
        {0x30, nullptr, 8}};
    for (const Case &c : enums) {
        auto r = both(c.length, [&](uint32_t h, uint8_t *b, uint32_t n) {
            if (c.port)
                std::strcpy(reinterpret_cast<char *>(b), c.port);
            return ZebEnumPorts2(h, c.flags, reinterpret_cast<char *>(b), n);
        });
        EXPECT_EQ(r.first, r.second) << "enum " << c.flags << " " << c.length;
    }
    const Case queries[] = {{0x00, "LPT1", 20}, {0x00, "LPT1", 4}, {0xC0010, "lpt1", 64},
        {0x10, "LPT1", 8}, {0x20, "LPT1", 100}, {0x20, "LPT1", 14}, {0x30, "LPT1", 8},
        {0x00, "USB1", 16}, {0x30, "NONE", 8}, {0x08, Num(0x201), 16}};
    for (const Case &c : queries) {
        auto r = both(c.length, [&](uint32_t h, uint8_t *b, uint32_t n) {
            return ZebQueryPort2(h, c.flags, c.port, b, n);
        });
        EXPECT_EQ(r.first, r.second) << "query " << c.flags << " " << c.port;
    }
    // Without 0x80000 the name record carries an address into each buffer.
    for (uint32_t h : {1u, s}) {
        alignas(8) uint8_t buf[64];
        ASSERT_EQ(ZebQueryPort2(h, 0x10, "LPT1", buf, sizeof buf), sizeof(ZebPortName) + 5);
        ZebPortName rec;
        std::memcpy(&rec, buf, sizeof rec);
        EXPECT_EQ(rec.name, reinterpret_cast<char *>(buf + sizeof rec));
        EXPECT_EQ(rec.flags, 0u);
    }
    const Case lists[] = {{0x00, "LPT1", 0}, {0x00, "LPT1", 16}, {0x00, "LPT1", 24},
        {0x00, "USB1", 8}, {0x00, "USB1", 16}, {0x10, "LPT1", 24}};
    for (const Case &c : lists) {
        auto r = both(c.length, [&](uint32_t h, uint8_t *b, uint32_t n) {
            return ZebListPort2(h, c.flags, c.port, b, n);
        });
        EXPECT_EQ(r.first, r.second) << "list " << c.flags << " " << c.port << " " << c.length;
    }
    struct BoxCase {
        uint32_t flags;
        ZebSerial *key;
        uint32_t length;
    } boxes[] = {{0x00, &k1, 208}, {0x00, &k1, 200}, {0x10, &k1, 19}, {0x10, &k1, 20},
        {0x20, &k1, 44}, {0x20, &k2, 44}, {0x20, &k1, 40}, {0x00, &none, 208}, {0x30, &k1, 208}};
    for (const BoxCase &c : boxes) {
        auto r = both(c.length, [&](uint32_t h, uint8_t *b, uint32_t n) {
            return ZebListBox2(h, c.flags, "LPT1", c.key, b, n);
        });
        EXPECT_EQ(r.first, r.second)
            << "box " << c.flags << " " << c.key->serial << " " << c.length;
    }
    const uint8_t cfg[3] = {1, 2, 3};
    EXPECT_TRUE(ZebSetPort2(s, 0, "LPT1", cfg, 3));
    uint8_t back[16];
    EXPECT_EQ(ZebQueryPort2(s, 0, "LPT1", back, 16), 16u);
    EXPECT_EQ(back[2], 3);
    EXPECT_EQ(ZebQueryPort2(1, 0, "LPT1", back, 16), 16u);
    EXPECT_EQ(back[2], 0); // the server's port, not the local one
    EXPECT_TRUE(ZeReleaseSubSystem(s));
    EXPECT_EQ(ZebEnumPorts2(s, 0, reinterpret_cast<char *>(back), 16), 0u);
    EXPECT_EQ(ZebGetLastError(), 1u);
}

TEST(Servers, ServerPathLimitsAndFaults)
{
    TestWorld w(World());
    uint32_t a = ZeOpenSubSystem("test", "alpha"), b = ZeOpenSubSystem("test", "beta");
    ASSERT_TRUE(a && b);
    char buf[64];
    // Server port names may have 31 characters.
    ASSERT_EQ(ZebEnumPorts2(b, 0, buf, sizeof buf), 32u);
    EXPECT_EQ(ZebQueryPort2(b, 0xC0010, buf, buf, sizeof buf), sizeof(ZebPortName) + 32);
    // A name of 512 characters is refused before the network side; 511 go.
    std::string name(512, 'n');
    ZebSetLastError(0);
    EXPECT_EQ(ZebQueryPort2(a, 0, name.c_str(), buf, 16), 0u);
    EXPECT_EQ(ZebGetLastError(), 36u);
    EXPECT_EQ(ZebListPort2(a, 0, name.c_str(), buf, 16), 0u);
    EXPECT_EQ(ZebGetLastError(), 36u);
    name.pop_back();
    EXPECT_EQ(ZebQueryPort2(a, 0, name.c_str(), buf, 16), 0u);
    EXPECT_EQ(ZebGetLastError(), 3u);
    // A server that fails every call, one that vanished from the world, and
    // an unavailable network.
    w.Write(World("", "fail_call = 97\n"));
    EXPECT_EQ(ZebEnumPorts2(a, 0, buf, sizeof buf), 0u);
    EXPECT_EQ(ZebGetLastError(), 97u);
    EXPECT_EQ(ZebEnumPorts2(b, 0, buf, sizeof buf), 32u);
    std::string noAlpha = World();
    noAlpha.replace(noAlpha.find("servers = alpha, beta"), 21, "servers = beta");
    w.Write(noAlpha);
    EXPECT_EQ(ZebListPort2(a, 0, "LPT1", buf, sizeof buf), 0u);
    EXPECT_EQ(ZebGetLastError(), 105u);
    // A name record whose offset lies outside the answer never becomes an
    // address.
    w.Write(World("", "bad_name_offset = yes\n"));
    EXPECT_EQ(ZebQueryPort2(a, 0x10, "LPT1", buf, sizeof buf), 0u);
    EXPECT_EQ(ZebGetLastError(), 98u);
    EXPECT_EQ(ZebQueryPort2(a, 0xC0010, "LPT1", buf, sizeof buf), sizeof(ZebPortName) + 5);
    w.Write(World("network = no\n"));
    EXPECT_EQ(ZebListPort2(b, 0, "LPT1", buf, sizeof buf), 0u);
    EXPECT_EQ(ZebGetLastError(), 96u);
    EXPECT_TRUE(ZeReleaseSubSystem(a));
    EXPECT_TRUE(ZeReleaseSubSystem(b));
}

TEST(Servers, AnotherProcessUsesTheHandleAndTheExitReleasesIt)
{
    TestWorld w(World());
    testcommon::ForkedChild child([](testcommon::ForkedChild &self) {
        self.Tell(ZeOpenSubSystem("child", "alpha"));
        self.AwaitGo();
        return 0; // no release: the exit clean-up gives the handle back
    });
    ASSERT_TRUE(child.started());
    uint32_t h = 0;
    ASSERT_TRUE(child.Hear(h));
    ASSERT_GE(h, 16u);
    char buf[32];
    EXPECT_EQ(ZebEnumPorts2(h, 0, buf, sizeof buf), 10u);
    EXPECT_STREQ(buf, "LPT1|USB1");
    EXPECT_FALSE(ZeReleaseSubSystem(h)); // not this process's to release
    EXPECT_EQ(ZebGetLastError(), 1u);
    child.Go();
    EXPECT_EQ(child.Wait(), 0);
    ZebSetLastError(0);
    EXPECT_EQ(ZebEnumPorts2(h, 0, buf, sizeof buf), 0u);
    EXPECT_EQ(ZebGetLastError(), 1u);
}

TEST(Servers, AnAsyncServerCompletesCallsLater)
{
    TestWorld w(World("", "async = yes\n"));
    uint32_t s = ZeOpenSubSystem("test", "alpha");
    ASSERT_GE(s, 16u);
    uint8_t buf[64];
    // 0x40000 keeps the server's default flags from replacing 0x20000.
    const uint32_t id = ZebListPort2(s, 0x60000, "LPT1", buf, sizeof buf);
    EXPECT_GE(int32_t(id), -0x7FFF);
    EXPECT_LT(int32_t(id), 0);
    EXPECT_EQ(buf[4], 2); // the answer is in the buffer already
    uint32_t result = 0;
    EXPECT_TRUE(ZebIsComplete(int32_t(id), &result));
    EXPECT_EQ(result, 24u);
    // A failure arrives with the completion.
    const uint32_t id2 = ZebListPort2(s, 0x60000, "LPT1", buf, 0);
    EXPECT_LT(int32_t(id2), 0);
    ZebSetLastError(0);
    EXPECT_TRUE(ZebIsComplete(int32_t(id2), &result));
    EXPECT_EQ(ZebGetLastError(), 5u);
    EXPECT_EQ(result, 24u);
    // A synchronous call on it answers at once.
    EXPECT_EQ(ZebListPort2(s, 0, "LPT1", buf, sizeof buf), 24u);
    EXPECT_TRUE(ZeReleaseSubSystem(s));
}
