// The facade's shaping of port, key and server answers over a test back end
// of its own, in place of the simulation: answers that no world file can
// give (names longer than a world allows, more keys than a port may have,
// key status faults, a server that accepts what the simulation never does).
// This program defines the sides itself, so the simulation is not linked in.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "locks.h"
#include "netside.h"
#include "portdriver.h"
#include "ze"
#include "zebytes.h"

namespace {

// One port of the test back end. Its status bytes are handed out for whichever of its keys is
// read, so a fault set here applies to them all.
struct FakePort {
    std::string name;
    uint32_t number;
    std::vector<ZebSerial> keys;
    uint8_t status[2];
};

// Answers from the ports vector, which a test fills before it calls the facade. Parse and NameOf
// search it by name and by number, while Select remembers one port for the calls that name none.
class FakePorts : public ze::PortDriver {
public:
    std::vector<FakePort> ports;

    int ListError() override { return 0; }
    std::size_t PortCount() override { return ports.size(); }
    const std::string &PortName(std::size_t i) override { return ports[i].name; }
    // The name must match exactly. When none does, number keeps its old value.
    int Parse(const char *name, uint32_t &number) override
    {
        for (const FakePort &p : ports)
            if (p.name == name) {
                number = p.number;
                return 0;
            }
        return ZEB_ERR_INVALID_PORT;
    }
    // Takes the last entry without comparing, so a test must list its ports in ascending order of
    // number.
    uint32_t Highest() override { return ports.empty() ? 0 : ports.back().number; }
    bool Accepts(uint32_t number) override { return NameOf(number) != nullptr; }
    const std::string *NameOf(uint32_t number) override
    {
        for (const FakePort &p : ports)
            if (p.number == number)
                return &p.name;
        return nullptr;
    }
    int Control(uint32_t) override { return 0; }
    int Select(uint32_t number) override
    {
        for (FakePort &p : ports)
            if (p.number == number) {
                selected_ = &p;
                return 0;
            }
        return ZEB_ERR_INVALID_PORT;
    }
    int Close() override { return 0; }
    int ReadConfig(uint8_t out[16]) override
    {
        std::memset(out, 0, 16);
        return 0;
    }
    int WriteConfig(const uint8_t *) override { return 0; }
    int Name(std::string &out) override
    {
        out = selected_->name;
        return 0;
    }
    int Item(std::string &out) override
    {
        out.clear();
        return 0;
    }
    int ListKeys(void *out, std::size_t room, std::size_t &count) override
    {
        // The count is the full number of keys even when fewer fit; room counts records, not
        // bytes. With 5000 keys and room for 10, ten are copied and count is 5000. A port without
        // keys returns ZEB_ERR_NO_KEY.
        count = selected_->keys.size();
        std::memcpy(out, selected_->keys.data(), std::min(room, count) * sizeof(ZebSerial));
        return count ? 0 : int(ZEB_ERR_NO_KEY);
    }
    uint32_t KeyValue(const ZebSerial &) override { return 6; }
    int ReadKey(const ZebSerial &id, uint32_t, ze::KeyBlock &out) override
    {
        // A key is found by serial and prefix together. Just the status bytes of the block are
        // filled in; the rest stays as the caller left it.
        for (const ZebSerial &k : selected_->keys)
            if (k.serial == id.serial && k.prefix == id.prefix) {
                std::memcpy(out.status, selected_->status, 2);
                return 0;
            }
        return ZEB_ERR_NO_KEY;
    }

private:
    // Points into ports, so it holds only until that vector changes. Name, ListKeys and ReadKey
    // use it without a check and need a successful Select first.
    FakePort *selected_ = nullptr;
};

// One server that accepts every asynchronous call and answers version
// records, optionally failing after it accepted.
class FakeNet : public ze::NetSide {
public:
    // 0 lets QueryInfo succeed; another value becomes the error of the call.
    int infoError = 0;

    bool ServerList(bool, bool, std::string &list, int &) override
    {
        list = "fake";
        return true;
    }
    int Open(const char *, const char *, ze::ServerOpening &) override { return 0; }
    uint32_t EnumPorts(ze::NetCall &, char *, uint32_t) override { return 0; }
    uint32_t QueryPort(ze::NetCall &, const ze::PortArg &, void *, uint32_t) override { return 0; }
    bool SetPort(ze::NetCall &, const ze::PortArg &, const void *, uint32_t) override
    {
        return false;
    }
    uint32_t ListPort(ze::NetCall &, const ze::PortArg &, void *, uint32_t) override { return 0; }
    uint32_t ListBox(ze::NetCall &, const ze::PortArg &, const ZebSerial &, void *, uint32_t,
        const void *) override
    {
        return 0;
    }
    uint32_t QuerySystem(ze::NetCall &, void *, uint32_t) override { return 0; }
    bool QueryAddress(ze::NetCall &, std::string &) override { return false; }
    bool QueryInfo(ze::NetCall &c, uint8_t out[32]) override
    {
        // Set before the error is looked at, so an asynchronous call that fails still counts as
        // accepted.
        c.accepted = c.async;
        if (infoError) {
            c.error = infoError;
            return false;
        }
        // The bytes run from 1 to 32, so a test can tell from a value which part of the answer
        // reached its buffer.
        for (int i = 0; i < 32; ++i)
            out[i] = uint8_t(i + 1);
        return true;
    }
    uint32_t VersionWord(ze::NetCall &) override { return 0; }
    bool Control(ze::NetCall &, uint32_t, uint32_t, const void *, uint32_t) override
    {
        return true;
    }
    void ClearConfigMark() override {}
    uint32_t QueryNet(
        ze::NetCall &, ze::NetQueryKind, uint32_t, uint32_t, void *, uint32_t) override
    {
        return 0;
    }
    uint32_t Diagnose(ze::NetCall &, void *, uint32_t, uint32_t) override { return 0; }
};

// The facade gets these two objects through LocalPorts and Network below, so a change that a test
// makes here shows in its next call.
FakePorts gPorts;
FakeNet gNet;

class Shaping : public ::testing::Test {
protected:
    // The objects outlive a case, so its ports and its error must not leak into the next one.
    void TearDown() override
    {
        gPorts.ports.clear();
        gNet.infoError = 0;
    }
};

} // namespace

// The test back end stands in for the simulation.
namespace ze {
PortDriver &LocalPorts()
{
    return gPorts;
}
NetSide &Network()
{
    return gNet;
}
void PrepareSides()
{
}
void SidesCallEnded()
{
}
void SidesBeforeFork()
{
}
void SidesAfterFork(bool)
{
}
} // namespace ze

TEST_F(Shaping, ALongPortNameInTheListAndTheNameRecord)
{
    const std::string name(40, 'N');
    gPorts.ports = {{"A", 1, {}, {0, 0}}, {name, 2, {}, {0, 0}}};
    char list[64] = "";
    // 43 is one character for "A", one for the separator, 40 for the long name and one for the
    // NUL.
    EXPECT_EQ(ZebEnumPorts2(1, 0, list, sizeof list), 43u); // the text and its NUL
    EXPECT_EQ(list, "A|" + name);
    alignas(8) uint8_t buf[80];
    // The name follows the fixed record in the same buffer: 40 characters and a NUL make the 41.
    const uint32_t need = uint32_t(sizeof(ZebPortName)) + 41;
    EXPECT_EQ(ZebQueryPort2(1, 0x10, name.c_str(), buf, sizeof buf), need);
    ZebPortName rec;
    std::memcpy(&rec, buf, sizeof rec);
    EXPECT_EQ(rec.number, 2u);
    // The record's pointer leads into the caller's own buffer, right behind the record, so the
    // name lives only as long as buf.
    EXPECT_EQ(reinterpret_cast<const uint8_t *>(rec.name), buf + sizeof rec);
    EXPECT_EQ(std::string(rec.name), name);
    ZebSetLastError(0);
    // 30 bytes cannot hold the 41 of the name alone. The call still returns the size it needs and
    // reports the shortage through the last error, which was cleared to show that it comes from
    // this call.
    EXPECT_EQ(ZebQueryPort2(1, 0x10, name.c_str(), buf, 30), need);
    EXPECT_EQ(ZebGetLastError(), ZEB_ERR_AREA_TOO_SMALL);
}

TEST_F(Shaping, MoreKeysThanAWorldAllowsAndKeyStatusFaults)
{
    // The first status byte is clean and the second is not, so the error expected at the end can
    // only come from the second.
    FakePort p {"P", 1, {}, {0x00, 0x85}};
    for (uint32_t i = 0; i < 5000; ++i)
        p.keys.push_back(ZebSerial {i, 3, 0});
    gPorts.ports = {p};
    // An 8-byte header and 8 bytes for each key: 8 + 8 * 5000 = 40008 bytes, which is also the
    // expected return value.
    std::vector<uint8_t> buf(8 + 8 * 5000);
    EXPECT_EQ(ZebListPort2(1, 0, "P", buf.data(), uint32_t(buf.size())), buf.size());
    // The header holds the number of keys as a 16-bit value at offset 4.
    EXPECT_EQ(ZeLoad16(buf.data() + 4), 5000);
    ZebSerial last;
    // The last record starts at 8 + 8 * 4999 = 40000 and fills the final 8 bytes, so a list cut
    // short would show here.
    std::memcpy(&last, buf.data() + 8 + 8 * 4999, sizeof last);
    EXPECT_EQ(last.serial, 4999u);
    EXPECT_EQ(last.prefix, 3);
    // The key's second status byte is a fault of its own.
    uint8_t ext[44];
    // Serial 17 with prefix 3 is among the keys made above, so ReadKey finds it and the call fails
    // on the status byte, not on a missing key.
    const ZebSerial key = {17, 3, 0};
    ZebSetLastError(0);
    EXPECT_EQ(ZebListBox2(1, 0x20, "P", &key, ext, sizeof ext), 0u);
    EXPECT_EQ(ZebGetLastError(), 0x85u);
}

TEST_F(Shaping, AnAcceptedCallCompletesWithItsShapedOutcome)
{
    const uint32_t server = ZeOpenSubSystem("shaping", "fake");
    ASSERT_GE(server, 16u);
    uint8_t buf[40];
    // The filler is a value that QueryInfo never writes, so untouched bytes can be recognised
    // afterwards.
    std::memset(buf, 0xAA, sizeof buf);
    // Driver record only: the facade picks it from both.
    const int32_t id = int32_t(ZebQueryInfo2(server, 0x60011, buf, sizeof buf));
    // For an accepted call the return value is a negative id to ask about later, not a byte count,
    // hence the cast to a signed type.
    ASSERT_LT(id, 0);
    uint32_t result = 0;
    ZebSetLastError(0);
    // The test server answers within the call itself, so the first question already finds it
    // complete.
    EXPECT_TRUE(ZebIsComplete(id, &result));
    EXPECT_EQ(result, 16u);
    EXPECT_EQ(ZebGetLastError(), 0u);
    // Bytes 0 to 15 hold 1 to 16, the first half of the server's 32-byte answer. Byte 16 still has
    // the filler, so nothing was written past the 16 bytes reported.
    EXPECT_EQ(buf[0], 1);
    EXPECT_EQ(buf[15], 16);
    EXPECT_EQ(buf[16], 0xAA);
    // A failure after the server accepted arrives with the completion.
    gNet.infoError = 99;
    // The call is accepted as before and returns an id. The error 99 shows up only when completion
    // is asked for, together with a result of 0.
    const int32_t id2 = int32_t(ZebQueryInfo2(server, 0x60011, buf, sizeof buf));
    ASSERT_LT(id2, 0);
    EXPECT_TRUE(ZebIsComplete(id2, &result));
    EXPECT_EQ(result, 0u);
    EXPECT_EQ(ZebGetLastError(), 99u);
    EXPECT_TRUE(ZeReleaseSubSystem(server));
}
