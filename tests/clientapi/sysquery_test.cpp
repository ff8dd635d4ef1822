// System, status, version and control queries and the server list, for the
// local subsystem and for simulated key servers.
#include <gtest/gtest.h>

#include "common/process.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>
#include <ze>

#include "probe/probe.h"
#include "zerec/world.h"

namespace {

// Every process of this program reads no runtime profile: the defaults
// (subsystem order KERNEL, ZELAN, ZENET; English texts).
const int kNoProfile = setenv("ZE_PROFILE_FILE", "/nonexistent/zesys/SELVANE.INI", 1);

// Packs a numeric handle into the pointer argument, since the query and control calls take either
// a buffer address or a memory handle in the same parameter. Small values that were not allocated,
// such as Mem(3), serve as bad handles and are expected to fail with 1.
void *Mem(uintptr_t handle)
{
    return reinterpret_cast<void *>(handle);
}

// Builds 264 hex digits for 132 bytes, where byte i is (i * 7 + 1) & 0xFF: 01, 08, 0f and so on,
// wrapping at i = 37, where 260 becomes 04. ServerSystemRecordAndAddress recomputes the same
// formula, so the two must change together.
std::string Hex132()
{
    std::string s;
    for (int i = 0; i < 132; ++i) {
        // Two digits and the terminator that snprintf writes.
        char b[3];
        snprintf(b, sizeof b, "%02x", (i * 7 + 1) & 0xFF);
        s += b;
    }
    return s;
}

// Gives the text of a world with three servers that differ in how much they define: alpha has
// everything, beta has a driver version but no server version, gamma has just a name. worldExtra
// lands inside [World] and alphaExtra at the end of alpha's section, so each must consist of whole
// lines ending in a newline, or it would run into the next section header.
std::string Servers(const std::string &worldExtra = "", const std::string &alphaExtra = "")
{
    return "[World]\nservers = alpha, beta, gamma\n" + worldExtra +
        "[Server alpha]\nname = Alpha\naddress = 192.0.2.1\nsystem = ALPHA-SYS\noptions = 5\n"
        "system_words = 1, 2, 3, 4, 5, 6\n"
        "driver_version = 6, 41, 2500, 7, 2017, 3, 4\n"
        "server_version = 2, 10, 300, 1, 2018, 5, 6\n"
        "version_word = 0x11C05\nremote = " +
        Hex132() + "\n" + alphaExtra +
        "[Server beta]\nname = Beta\ndriver_version = 1, 2, 3, 4, 2000, 1, 2\n"
        "[Server gamma]\nname = Gamma\n";
}

// The result of a call paired with the last error read straight after it, so that one assertion
// can check both.
struct Answer {
    uint32_t result, error;
};

class SysQuery : public ::testing::Test {
protected:
    // setenv returns 0 on success. If it failed, a profile on the host could change the subsystem
    // order and with it the expected values, so the test stops here.
    void SetUp() override { ASSERT_EQ(kNoProfile, 0); }
    // Opens a server by name and expects a handle of at least 16; the tests use 0 and 1 for the
    // runtime and the local subsystem. A failure is recorded but does not stop the test, and the
    // caller must release the handle.
    uint32_t Open(const char *name)
    {
        uint32_t h = ZeOpenSubSystem("zesys", name);
        EXPECT_GE(h, 16u) << name << " " << ZebGetLastError();
        return h;
    }
};

// Plants a last error before the call, so a test can tell three outcomes apart: planting 5 and
// reading 5 means the call left it alone, reading 0 means it was cleared, and another value means
// it was set.
template<typename F> Answer Call(F f, uint32_t before = 0)
{
    ZebSetLastError(before);
    // A statement of its own, so the call has finished before the last error is read.
    uint32_t r = f();
    return {r, ZebGetLastError()};
}

// A macro rather than a function, so that a failure is reported at the line of the test. The
// argument is evaluated once, into a_, because it makes the call under test; the do-while makes
// the whole a single statement.
#define EXPECT_ANSWER(a, r, e)                                                                     \
    do {                                                                                           \
        Answer a_ = (a);                                                                           \
        EXPECT_EQ(a_.result, (r));                                                                 \
        EXPECT_EQ(a_.error, (e));                                                                  \
    } while (0)

TEST_F(SysQuery, LocalSystemRecord)
{
    uint8_t buf[40];
    memset(buf, 0xAA, sizeof buf);
    // The last error stays at 5 on success here, while the server record and the address clear it
    // to 0.
    EXPECT_ANSWER(Call([&] { return ZebQuerySystem2(1, 0x00, buf, 24); }, 5), 24u, 5u);
    uint32_t word;
    memcpy(&word, buf, 4);
    EXPECT_EQ(word, 1u);
    uint16_t u14, u18;
    memcpy(&u14, buf + 14, 2);
    memcpy(&u18, buf + 18, 2);
    EXPECT_EQ(u14, 1u);
    EXPECT_EQ(u18, 0xFFF0u);
    // These are the bytes outside the word at 0 and the two 16-bit values at 14 and 18. The buffer
    // was filled with 0xAA, so a zero proves that the call wrote it.
    for (int i : {4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 16, 17, 20, 21, 22, 23})
        EXPECT_EQ(buf[i], 0) << i;
    // Guard byte: nothing may be written past the 24 bytes of the record.
    EXPECT_EQ(buf[24], 0xAA);
    // Too short: the size, nothing written, the last error untouched.
    memset(buf, 0xAA, sizeof buf);
    EXPECT_ANSWER(Call([&] { return ZebQuerySystem2(1, 0x00, buf, 10); }, 7), 24u, 7u);
    EXPECT_EQ(buf[0], 0xAA);
    // A null buffer with length 0 is a size query and gives 24. With length 24 the same null is an
    // error, 36, as the next call shows.
    EXPECT_ANSWER(Call([&] { return ZebQuerySystem2(1, 0x00, nullptr, 0); }, 7), 24u, 7u);
    EXPECT_ANSWER(Call([&] { return ZebQuerySystem2(1, 0x00, nullptr, 24); }), 0u, 36u);
    // Through a memory handle; a value in the handle range that is none.
    uint32_t mh = ZebAllocMem(0, 24);
    ASSERT_GE(mh, 16u);
    EXPECT_ANSWER(Call([&] { return ZebQuerySystem2(1, 0x00, Mem(mh), 24); }), 24u, 0u);
    EXPECT_EQ(ZebReadMem(mh, buf, 24), 24u);
    memcpy(&u18, buf + 18, 2);
    EXPECT_EQ(u18, 0xFFF0u);
    EXPECT_ANSWER(Call([&] { return ZebQuerySystem2(1, 0x00, Mem(3), 24); }), 0u, 1u);
    // A memory handle smaller than the length given holds no record.
    uint32_t small = ZebAllocMem(0, 8);
    EXPECT_ANSWER(Call([&] { return ZebQuerySystem2(1, 0x00, Mem(small), 24); }, 9), 24u, 9u);
    ZebFreeMem(small);
    ZebFreeMem(mh);
    // Handle 2 names no subsystem and gives 1; an unsupported flag on the valid handle 1 gives 14.
    EXPECT_ANSWER(Call([&] { return ZebQuerySystem2(2, 0x00, buf, 24); }), 0u, 1u);
    EXPECT_ANSWER(Call([&] { return ZebQuerySystem2(1, 0x200, buf, 24); }), 0u, 14u);
}

TEST_F(SysQuery, LocalServerRecordAddressAndOthers)
{
    uint8_t buf[8];
    memset(buf, 0xAA, sizeof buf);
    // The local record has the layout that a server's record shows, a 16-bit length, the data and
    // a 16-bit sum, but with no data: 2 + 0 + 2 = 4 zero bytes.
    EXPECT_ANSWER(Call([&] { return ZebQuerySystem2(1, 0x10, buf, 4); }), 4u, 0u);
    EXPECT_EQ(buf[0] | buf[1] | buf[2] | buf[3], 0);
    EXPECT_EQ(buf[4], 0xAA);
    // Unlike the system record, a short buffer here sets the last error to 5 besides returning the
    // size.
    EXPECT_ANSWER(Call([&] { return ZebQuerySystem2(1, 0x10, buf, 3); }), 4u, 5u);
    memset(buf, 0xAA, sizeof buf);
    // The local address is an empty text. Its result of 0 looks like a failure, so the call clears
    // the planted 5 to let the caller tell the two apart.
    EXPECT_ANSWER(Call([&] { return ZebQuerySystem2(1, 0x20, buf, 1); }, 5), 0u, 0u);
    EXPECT_EQ(buf[0], 0);
    // The size counts the terminator, hence 1 for an empty text, and this size query leaves the
    // last error alone.
    EXPECT_ANSWER(Call([&] { return ZebQuerySystem2(1, 0x20, buf, 0); }, 5), 1u, 5u);
    EXPECT_ANSWER(Call([&] { return ZebQuerySystem2(1, 0x30, buf, 8); }), 0u, 9u);
    EXPECT_ANSWER(Call([&] { return ZebQuerySystem2(1, 0x40, buf, 8); }), 0u, 37u);
}

TEST_F(SysQuery, Status)
{
    uint8_t area[6];
    memset(area, 0xAA, sizeof area);
    // The area holds the status word and a zero word, 2 + 2 bytes; the byte after it must keep its
    // fill.
    EXPECT_ANSWER(Call([&] { return ZebQueryStatus2(1, 0, area, 4); }), 4u, 0u);
    uint16_t word, zero;
    memcpy(&word, area, 2);
    memcpy(&zero, area + 2, 2);
    EXPECT_EQ(word, 0x33D0u);
    EXPECT_EQ(zero, 0u);
    EXPECT_EQ(area[4], 0xAA);
    memset(area, 0xAA, sizeof area);
    // Too short by one byte: the needed size comes back with error 5 and the area stays untouched.
    EXPECT_ANSWER(Call([&] { return ZebQueryStatus2(1, 0, area, 3); }), 4u, 5u);
    EXPECT_EQ(area[0], 0xAA);
    EXPECT_ANSWER(Call([&] { return ZebQueryStatus2(1, 0x10, area, 4); }), 0u, 37u);
    EXPECT_ANSWER(Call([&] { return ZebQueryStatus2(1, 0, nullptr, 4); }), 0u, 36u);
    EXPECT_ANSWER(Call([&] { return ZebQueryStatus2(2, 0, area, 4); }), 0u, 1u);
    uint32_t mh = ZebAllocMem(0, 4);
    EXPECT_ANSWER(Call([&] { return ZebQueryStatus2(1, 0, Mem(mh), 4); }), 4u, 0u);
    EXPECT_EQ(ZebReadMem(mh, area, 4), 4u);
    memcpy(&word, area, 2);
    EXPECT_EQ(word, 0x33D0u);
    ZebFreeMem(mh);
    EXPECT_ANSWER(Call([&] { return ZebQueryStatus2(1, 0, Mem(5), 4); }), 0u, 1u);
}

// The subsystem order as the status word shows it, each profile read by a
// fresh process.
TEST_F(SysQuery, StatusFollowsTheProfile)
{
    // A profile text and the line the probe must print for it: result, last error, then the status
    // area with one guard byte behind it.
    struct Case {
        const char *profile;
        const char *line;
    };
    // The top digit of the word follows the subsystem list: kernel contributes 1 and ZeLan 2, so
    // "KERNEL, ZELAN" gives 33D0, ZeNet with kernel 13D0 and ZeNet alone 03D0. The cases also
    // cover mixed case, blanks, quotes, an unknown name, an empty value, which gives the same word
    // as the defaults, and a repeated section.
    const Case cases[] = {
        {"[Driver]\nSubSystem = ZeNet , kernel\n", "4 0 13D00000AA"},
        {"[Driver]\nSubSystem = ZENET\n", "4 0 03D00000AA"},
        {"[Driver]\nSubSystem = KERNEL, ZELAN\n", "4 0 33D00000AA"},
        {"[Driver]\nSubSystem = \"ZeLan\"\n", "4 0 23D00000AA"},
        {"[Driver]\nSubSystem = nothing\n", "4 0 03D00000AA"},
        {"[Driver]\nSubSystem=\nZELANG=TRUE\n", "4 0 33D00000AA"},
        {"[Driver]\nSubSystem = ZeNet\n[Driver]\nOther=1\n", "4 0 03D00000AA"},
    };
    for (const Case &c : cases) {
        // The profile object stays alive while the probe runs, and its path goes to the child
        // through the environment in place of the nonexistent one set at the top.
        ProbeProfile p(c.profile);
        EXPECT_EQ(RunProbeLine({"status", "1", "4"}, {"ZE_PROFILE_FILE=" + p.path()}),
            std::string(c.line))
            << c.profile;
    }
    // The first call of a process, on a handle that is none: a failure, and
    // the profile read after it does not turn it into success.
    ProbeProfile p("[Driver]\nSubSystem = ZeNet\n");
    EXPECT_EQ(
        RunProbeLine({"status", "2", "4"}, {"ZE_PROFILE_FILE=" + p.path()}), "0 1 AAAAAAAAAA");
    // A valid handle with an area one byte short: the size and error 5, with the fill intact.
    EXPECT_EQ(
        RunProbeLine({"status", "1", "3"}, {"ZE_PROFILE_FILE=" + p.path()}), "4 5 AAAAAAAAAA");
}

TEST_F(SysQuery, InfoOfHandleZeroAndTheLocalSubsystem)
{
    uint8_t buf[64];
    memset(buf, 0xAA, sizeof buf);
    // In the flags, the low digit 1 asks for the driver or runtime version, 2 for the server
    // version and 3 for both. High digit 1 gives 16-byte binary records, while 2 and 3 give text.
    EXPECT_ANSWER(Call([&] { return ZebQueryInfo2(0, 0x11, buf, 16); }), 16u, 0u);
    ZebVersion v;
    memcpy(&v, buf, 16);
    EXPECT_EQ(v.major, 6);
    EXPECT_EQ(v.minor, 40);
    EXPECT_EQ(v.build, 2402);
    EXPECT_EQ(v.revision, 500);
    EXPECT_EQ(v.year, 2016);
    EXPECT_EQ(v.month, 12);
    EXPECT_EQ(v.day, 22);
    EXPECT_EQ(v.last, 0u);
    char text[100];
    // The result leaves out the terminator, 13 + 4 + 10 = 27 characters, whereas a size query or a
    // short buffer reports 28.
    EXPECT_ANSWER(Call([&] { return ZebQueryInfo2(0, 0x21, text, 100); }), 27u, 0u);
    EXPECT_STREQ(text, "6.40.2402.500 of 12/22/2016");
    EXPECT_ANSWER(Call([&] { return ZebQueryInfo2(0, 0x21, text, 0); }, 3), 28u, 3u);
    EXPECT_ANSWER(Call([&] { return ZebQueryInfo2(0, 0x31, nullptr, 0); }, 3), 28u, 3u);
    EXPECT_ANSWER(Call([&] { return ZebQueryInfo2(0, 0x21, text, 20); }), 28u, 5u);
    // A null buffer with a length is treated as too small and gives the size with 5, unlike
    // ZebQuerySystem2, which gives 0 with 36.
    EXPECT_ANSWER(Call([&] { return ZebQueryInfo2(0, 0x21, nullptr, 100); }), 28u, 5u);
    EXPECT_ANSWER(Call([&] { return ZebQueryInfo2(0, 0x20, text, 100); }), 27u, 0u);
    // Bit 0x08 turns the binary form into text, so 0x19 returns the 27 characters and not 16
    // bytes.
    EXPECT_ANSWER(Call([&] { return ZebQueryInfo2(0, 0x19, text, 100); }), 27u, 0u);
    EXPECT_ANSWER(Call([&] { return ZebQueryInfo2(0, 0x11, buf, 15); }), 16u, 5u);
    // Handle 0 has neither an error text nor a server version to give, so these selections are
    // refused with 4.
    EXPECT_ANSWER(Call([&] { return ZebQueryInfo2(0, 0x00, buf, 64); }), 0u, 4u);
    EXPECT_ANSWER(Call([&] { return ZebQueryInfo2(0, 0x12, buf, 64); }), 0u, 4u);
    EXPECT_ANSWER(Call([&] { return ZebQueryInfo2(0, 0x23, buf, 64); }), 0u, 4u);
    // Handle 0 resolves memory handles too.
    uint32_t mh = ZebAllocMem(0, 40);
    EXPECT_ANSWER(Call([&] { return ZebQueryInfo2(0, 0x21, Mem(mh), 40); }), 27u, 0u);
    EXPECT_EQ(ZebReadMem(mh, text, 28), 28u);
    EXPECT_STREQ(text, "6.40.2402.500 of 12/22/2016");
    EXPECT_ANSWER(Call([&] { return ZebQueryInfo2(0, 0x21, Mem(7), 40); }), 0u, 1u);
    ZebFreeMem(mh);

    // The local subsystem: the runtime's version; server record only is empty.
    EXPECT_ANSWER(Call([&] { return ZebQueryInfo2(1, 0x13, buf, 64); }), 16u, 0u);
    EXPECT_ANSWER(Call([&] { return ZebQueryInfo2(1, 0x23, text, 100); }), 27u, 0u);
    // No server version is a valid empty answer for the local subsystem: result 0 with the planted
    // 5 cleared, in binary and in text form.
    EXPECT_ANSWER(Call([&] { return ZebQueryInfo2(1, 0x12, buf, 64); }, 5), 0u, 0u);
    EXPECT_ANSWER(Call([&] { return ZebQueryInfo2(1, 0x22, buf, 64); }, 5), 0u, 0u);
    EXPECT_ANSWER(Call([&] { return ZebQueryInfo2(1, 0x40, buf, 64); }), 0u, 37u);
    EXPECT_ANSWER(Call([&] { return ZebQueryInfo2(2, 0x21, buf, 64); }), 0u, 1u);
    EXPECT_ANSWER(Call([&] { return ZebQueryInfo2(1, 0x10000 | 0x21, buf, 64); }), 0u, 11u);
}

TEST_F(SysQuery, TextOfTheLastError)
{
    char text[200];
    // A call that fails with 5, then the text of 5; a non-zero result keeps 5.
    ZebSetLastError(0);
    // The local server record needs 4 bytes, so a length of 3 is a simple way to raise error 5.
    EXPECT_EQ(ZebQuerySystem2(1, 0x10, text, 3), 4u);
    ASSERT_EQ(ZebGetLastError(), 5u);
    EXPECT_EQ(ZebQueryInfo2(1, 0x00, text, sizeof text), 60u);
    EXPECT_STREQ(text, "The data area passed to the Selvane driver is too small (5).");
    EXPECT_EQ(ZebGetLastError(), 5u);
    // Flag value 0 turns the last error found on entry into text, so the value planted by Call
    // selects the message. 130 gives no text and fails with 4, while 10 gives the bare form with
    // the number.
    EXPECT_ANSWER(Call([&] { return ZebQueryInfo2(1, 0x00, text, sizeof text); }, 130), 0u, 4u);
    EXPECT_ANSWER(Call([&] { return ZebQueryInfo2(1, 0x00, text, sizeof text); }, 10), 11u, 10u);
    EXPECT_STREQ(text, " Error (10)");
}

TEST_F(SysQuery, Versions)
{
    EXPECT_EQ(ZebGetVersion2(), 0xFF02u);
    // Major version in the high byte and minor in the low byte: 6.40 is 6 * 256 + 40 = 0x0628.
    // Handle 0 and the local subsystem give the same value and keep the last error.
    EXPECT_ANSWER(Call([] { return ZebGetVersion3(0); }, 4), 0x0628u, 4u);
    EXPECT_ANSWER(Call([] { return ZebGetVersion3(1); }, 4), 0x0628u, 4u);
    EXPECT_ANSWER(Call([] { return ZebGetVersion3(2); }), 0u, 1u);
    EXPECT_ANSWER(Call([] { return ZebGetVersion3(0xFFFFFFFFu); }), 0u, 1u);
}

TEST_F(SysQuery, LocalControl)
{
    uint8_t data[16] = {};
    EXPECT_ANSWER(Call([&] { return uint32_t(ZebControlSystem2(1, 0x10, data, 8)); }), 0u, 37u);
    // The length is checked before the subsystem is asked: 5 and 4098 fail with 4, while the
    // accepted length 8 gets as far as the refusal with 37.
    EXPECT_ANSWER(Call([&] { return uint32_t(ZebControlSystem2(1, 0x10, data, 5)); }), 0u, 4u);
    EXPECT_ANSWER(Call([&] { return uint32_t(ZebControlSystem2(1, 0x10, data, 4098)); }), 0u, 4u);
    // Past the length checks the local subsystem refuses, whatever the data.
    EXPECT_ANSWER(Call([&] { return uint32_t(ZebControlSystem2(1, 0x10, nullptr, 8)); }), 0u, 37u);
    uint32_t small = ZebAllocMem(0, 4);
    EXPECT_ANSWER(
        Call([&] { return uint32_t(ZebControlSystem2(1, 0x10, Mem(small), 8)); }), 0u, 37u);
    ZebFreeMem(small);
    EXPECT_ANSWER(Call([&] { return uint32_t(ZebControlSystem2(1, 0x00, data, 0)); }), 0u, 4u);
    EXPECT_ANSWER(Call([&] { return uint32_t(ZebControlSystem2(1, 0x20, data, 0)); }), 0u, 4u);
    // Length 0 with a null pointer is accepted for 0x30, as ControlDropsActions shows; here the
    // non-null data is what fails.
    EXPECT_ANSWER(Call([&] { return uint32_t(ZebControlSystem2(1, 0x30, data, 0)); }), 0u, 4u);
    EXPECT_ANSWER(Call([&] { return uint32_t(ZebControlSystem2(1, 0x20, nullptr, 1)); }), 0u, 37u);
    EXPECT_ANSWER(Call([&] { return uint32_t(ZebControlSystem2(1, 0x40, nullptr, 0)); }), 0u, 37u);
    EXPECT_ANSWER(Call([&] { return uint32_t(ZebControlSystem2(2, 0x00, nullptr, 0)); }), 0u, 1u);
    // An unresolvable memory handle gives 1, even though the length is 0.
    EXPECT_ANSWER(Call([&] { return uint32_t(ZebControlSystem2(1, 0x00, Mem(9), 0)); }), 0u, 1u);
    // The port driver side's control of the local driver layer.
    TestWorld w("[World]\n");
    EXPECT_NE(Call([&] { return uint32_t(ZebControlSystem2(1, 0x00, nullptr, 3)); }, 6).result, 0u);
    EXPECT_EQ(ZebGetLastError(), 6u);
    // Rewriting the world takes effect on the next call without reopening anything, and the
    // configured number comes back as the last error.
    w.Write("[World]\nfail_driver_control = 128\n");
    EXPECT_ANSWER(Call([&] { return uint32_t(ZebControlSystem2(1, 0x00, nullptr, 3)); }), 0u, 128u);
}

TEST_F(SysQuery, ControlDropsActions)
{
    uint8_t buf[24];
    // Flag 0x20000 makes the call asynchronous: it returns a negative action id instead of a size.
    // Ids count down by one, so if the first were -1, the next two would be -2 and -3.
    const int32_t a1 = int32_t(ZebQuerySystem2(1, 0x20000, buf, 24));
    const int32_t a2 = int32_t(ZebQuerySystem2(1, 0x20000, buf, 24));
    const int32_t a3 = int32_t(ZebQuerySystem2(1, 0x20000, buf, 24));
    ASSERT_LT(a1, 0);
    EXPECT_EQ(a2, a1 - 1);
    EXPECT_EQ(a3, a1 - 2);
    // One action by its id; an id that names none is no error.
    ZebSetLastError(7);
    // The id travels in the length parameter, so a negative id is cast to unsigned; -2, for
    // example, is passed as 0xFFFFFFFE.
    EXPECT_NE(ZebControlSystem2(1, 0x30, nullptr, uint32_t(a2)), 0);
    EXPECT_NE(ZebControlSystem2(1, 0x30, nullptr, uint32_t(-999)), 0);
    EXPECT_EQ(ZebGetLastError(), 7u);
    uint32_t result = 0;
    // The dropped action is no longer known and gives 65, while its neighbour a3 still completes
    // with its 24 bytes. a1 is left uncollected on purpose of the final drop below, which needs a
    // pending action.
    EXPECT_FALSE(ZebIsComplete(a2, &result));
    EXPECT_EQ(ZebGetLastError(), 65u);
    EXPECT_TRUE(ZebIsComplete(a3, &result));
    EXPECT_EQ(result, 24u);
    // An asynchronous drop of all is refused; its own id is refused too.
    EXPECT_EQ(ZebControlSystem2(1, 0x30 | 0x20000, nullptr, 0), 0);
    EXPECT_EQ(ZebGetLastError(), 4u);
    const int32_t a4 = int32_t(ZebQuerySystem2(1, 0x20000, buf, 24));
    ASSERT_LT(a4, 0);
    // Ids count down by one, so a4 - 1 is the id this very call would get.
    EXPECT_EQ(ZebControlSystem2(1, 0x30 | 0x20000, nullptr, uint32_t(a4 - 1)), 0);
    EXPECT_EQ(ZebGetLastError(), 4u);
    // An asynchronous drop of another action completes like any call.
    const int32_t drop = ZebControlSystem2(1, 0x30 | 0x20000, nullptr, uint32_t(a4));
    ASSERT_LT(drop, 0);
    EXPECT_TRUE(ZebIsComplete(drop, &result));
    // The result of the finished action is the 1 of a successful control call, not a byte count.
    EXPECT_EQ(result, 1u);
    EXPECT_FALSE(ZebIsComplete(a4, &result));
    // Length 0 drops every action of the subsystem.
    EXPECT_NE(ZebControlSystem2(1, 0x30, nullptr, 0), 0);
    EXPECT_FALSE(ZebIsComplete(a1, &result));
    EXPECT_EQ(ZebGetLastError(), 65u);
}

TEST_F(SysQuery, ServerSystemRecordAndAddress)
{
    TestWorld w(Servers());
    const uint32_t h = Open("alpha");
    uint8_t buf[160];
    memset(buf, 0xAA, sizeof buf);
    // 24 bytes of fixed record, then the name ALPHA-SYS with its terminator: 24 + 9 + 1 = 34.
    EXPECT_ANSWER(Call([&] { return ZebQuerySystem2(h, 0x00, buf, sizeof buf); }), 34u, 0u);
    uint32_t word;
    memcpy(&word, buf, 4);
    // The 2 stands where the local record has 1. The upper bits are alpha's options moved up by
    // 21: 5 << 21 is 0xA00000, that is 0x200000 | 0x800000.
    EXPECT_EQ(word, 2u | 0x200000u | 0x800000u);
    const char *name;
    // The name pointer leads into the caller's own buffer, just behind the fixed part, so it holds
    // only as long as that buffer stays in place. It is copied out with memcpy because the byte
    // buffer promises no alignment.
    memcpy(&name, buf + offsetof(ZebSystem, name), sizeof name);
    EXPECT_EQ(name, reinterpret_cast<char *>(buf + 24));
    EXPECT_STREQ(reinterpret_cast<char *>(buf + 24), "ALPHA-SYS");
    uint16_t words[6];
    memcpy(words, buf + 12, 12);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(words[i], i + 1);
    // Below the fixed size the answer is 24 and not 34: the name is not counted, and the last
    // error is kept.
    EXPECT_ANSWER(Call([&] { return ZebQuerySystem2(h, 0x00, buf, 20); }, 8), 24u, 8u);

    // The server record with its sum.
    memset(buf, 0xAA, sizeof buf);
    // 2 bytes of length, 132 of data and 2 of sum make 136.
    EXPECT_ANSWER(Call([&] { return ZebQuerySystem2(h, 0x10, buf, 136); }), 136u, 0u);
    uint16_t len, sum;
    memcpy(&len, buf, 2);
    memcpy(&sum, buf + 134, 2);
    EXPECT_EQ(len, 132u);
    // The sum adds the data bytes alone, without the length field. It is compared modulo 65536,
    // though 132 bytes of at most 255 give no more than 33660 and cannot overflow it.
    unsigned expect = 0;
    for (int i = 0; i < 132; ++i) {
        EXPECT_EQ(buf[2 + i], (i * 7 + 1) & 0xFF) << i;
        expect += (i * 7 + 1) & 0xFF;
    }
    EXPECT_EQ(sum, expect & 0xFFFF);
    EXPECT_EQ(buf[136], 0xAA);
    EXPECT_ANSWER(Call([&] { return ZebQuerySystem2(h, 0x10, buf, 135); }), 136u, 5u);
    EXPECT_ANSWER(Call([&] { return ZebQuerySystem2(h, 0x10, buf, 4); }), 136u, 5u);

    char text[32];
    EXPECT_ANSWER(Call([&] { return ZebQuerySystem2(h, 0x20, text, sizeof text); }), 9u, 0u);
    EXPECT_STREQ(text, "192.0.2.1");
    // Nine characters need ten bytes; the short buffer gives that size and leaves the last error
    // alone, as for the local address.
    EXPECT_ANSWER(Call([&] { return ZebQuerySystem2(h, 0x20, text, 9); }, 3), 10u, 3u);
    EXPECT_ANSWER(Call([&] { return ZebQuerySystem2(h, 0x30, text, 9); }), 0u, 9u);
    // The handle stays open across the rewrite, so the failure comes from the query and not from
    // opening.
    w.Write(Servers("", "fail_address = 99\n"));
    EXPECT_ANSWER(Call([&] { return ZebQuerySystem2(h, 0x20, text, sizeof text); }), 0u, 99u);
    EXPECT_TRUE(ZeReleaseSubSystem(h));
}

// A server handle that another process opened has no remote record here.
TEST_F(SysQuery, ServerRecordOfAnotherProcess)
{
    TestWorld w(Servers());
    // The child opens the server, passes the handle value over and then waits, so the handle is
    // still open in its owner while this process queries it.
    testcommon::ForkedChild child([](testcommon::ForkedChild &self) {
        self.Tell(ZeOpenSubSystem("zesys", "alpha"));
        self.AwaitGo();
        return 0;
    });
    ASSERT_TRUE(child.started());
    uint32_t h = 0;
    ASSERT_TRUE(child.Hear(h));
    ASSERT_GE(h, 16u);
    uint8_t buf[136];
    memset(buf, 0xAA, sizeof buf);
    // The failure is 4 and not the 1 of an unknown handle, and the buffer keeps its fill.
    EXPECT_ANSWER(Call([&] { return ZebQuerySystem2(h, 0x10, buf, sizeof buf); }), 0u, 4u);
    EXPECT_EQ(buf[0], 0xAA);
    // The child may return only after the query has been made; its exit code is checked so that a
    // crash there does not go unnoticed.
    child.Go();
    EXPECT_EQ(child.Wait(), 0);
}

TEST_F(SysQuery, ServerVersions)
{
    TestWorld w(Servers());
    const uint32_t alpha = Open("alpha"), beta = Open("beta");
    uint8_t buf[64];
    ZebVersion v[2];
    EXPECT_ANSWER(Call([&] { return ZebQueryInfo2(alpha, 0x11, buf, 64); }), 16u, 0u);
    memcpy(v, buf, 16);
    EXPECT_EQ(v[0].major, 6);
    EXPECT_EQ(v[0].minor, 41);
    EXPECT_ANSWER(Call([&] { return ZebQueryInfo2(alpha, 0x10, buf, 64); }), 16u, 0u);
    // Both versions together are two 16-byte records, driver first and server second, so 31 bytes
    // are too few below.
    EXPECT_ANSWER(Call([&] { return ZebQueryInfo2(alpha, 0x13, buf, 64); }), 32u, 0u);
    memcpy(v, buf, 32);
    EXPECT_EQ(v[0].build, 2500);
    EXPECT_EQ(v[1].major, 2);
    EXPECT_EQ(v[1].year, 2018);
    EXPECT_ANSWER(Call([&] { return ZebQueryInfo2(alpha, 0x12, buf, 64); }), 16u, 0u);
    memcpy(v, buf, 16);
    EXPECT_EQ(v[0].minor, 10);
    EXPECT_ANSWER(Call([&] { return ZebQueryInfo2(alpha, 0x13, buf, 31); }), 32u, 5u);
    // Beta has no server record: D alone, or nothing.
    EXPECT_ANSWER(Call([&] { return ZebQueryInfo2(beta, 0x13, buf, 64); }), 16u, 0u);
    EXPECT_ANSWER(Call([&] { return ZebQueryInfo2(beta, 0x12, buf, 64); }, 5), 0u, 0u);

    char text[200];
    // The two texts are joined by a bar: 27 + 1 + 26 = 54 characters, and 55 with the terminator
    // for a size query. Minor is padded to two digits and revision to three, while build is not
    // padded.
    EXPECT_ANSWER(Call([&] { return ZebQueryInfo2(alpha, 0x23, text, sizeof text); }), 54u, 0u);
    EXPECT_STREQ(text, "6.41.2500.007 of 03/04/2017|2.10.300.001 of 05/06/2018");
    EXPECT_ANSWER(Call([&] { return ZebQueryInfo2(alpha, 0x32, text, sizeof text); }), 26u, 0u);
    EXPECT_STREQ(text, "2.10.300.001 of 05/06/2018");
    EXPECT_ANSWER(Call([&] { return ZebQueryInfo2(alpha, 0x20, text, sizeof text); }), 27u, 0u);
    EXPECT_STREQ(text, "6.41.2500.007 of 03/04/2017");
    EXPECT_ANSWER(Call([&] { return ZebQueryInfo2(alpha, 0x1B, text, sizeof text); }), 54u, 0u);
    EXPECT_ANSWER(Call([&] { return ZebQueryInfo2(alpha, 0x23, text, 0); }, 2), 55u, 2u);
    // As text, beta's missing server version is a failure with 4, while the binary form above is
    // an empty success.
    EXPECT_ANSWER(Call([&] { return ZebQueryInfo2(beta, 0x22, text, sizeof text); }), 0u, 4u);
    EXPECT_ANSWER(Call([&] { return ZebQueryInfo2(beta, 0x23, text, sizeof text); }), 24u, 0u);
    EXPECT_STREQ(text, "1.02.3.004 of 01/02/2000");

    // The value does not come from driver_version, since 6.41 would be 0x0629. Beta sets no
    // version_word and gets 0 with last error 0, which is not a failure.
    EXPECT_ANSWER(Call([&] { return ZebGetVersion3(alpha); }, 3), 0x092Cu, 3u);
    EXPECT_ANSWER(Call([&] { return ZebGetVersion3(beta); }), 0u, 0u);
    w.Write(Servers("", "fail_info = 98\nfail_version = 97\n"));
    EXPECT_ANSWER(Call([&] { return ZebQueryInfo2(alpha, 0x11, buf, 64); }), 0u, 98u);
    EXPECT_ANSWER(Call([&] { return ZebGetVersion3(alpha); }), 0u, 97u);
    EXPECT_TRUE(ZeReleaseSubSystem(alpha));
    EXPECT_TRUE(ZeReleaseSubSystem(beta));
}

TEST_F(SysQuery, ServerControl)
{
    TestWorld w(Servers());
    const uint32_t h = Open("alpha");
    uint8_t data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    ZebSetLastError(3);
    // The three kinds of control succeed with a non-zero result and leave the planted 3 in place.
    EXPECT_NE(ZebControlSystem2(h, 0x10, data, 8), 0);
    EXPECT_NE(ZebControlSystem2(h, 0x20, nullptr, 5), 0);
    EXPECT_NE(ZebControlSystem2(h, 0x00, nullptr, 2), 0);
    EXPECT_EQ(ZebGetLastError(), 3u);
    EXPECT_ANSWER(Call([&] { return uint32_t(ZebControlSystem2(h, 0x10, data, 5)); }), 0u, 4u);
    // Here the data is really needed, so a null pointer or a memory handle smaller than the length
    // fails with 4, where the local subsystem answers 37 before looking at it.
    EXPECT_ANSWER(Call([&] { return uint32_t(ZebControlSystem2(h, 0x10, nullptr, 4)); }), 0u, 4u);
    uint32_t mh = ZebAllocMem(0, 4);
    EXPECT_ANSWER(Call([&] { return uint32_t(ZebControlSystem2(h, 0x10, Mem(mh), 8)); }), 0u, 4u);
    EXPECT_NE(ZebControlSystem2(h, 0x10, Mem(mh), 4), 0);
    ZebFreeMem(mh);
    w.Write(Servers("", "fail_control = 100\n"));
    EXPECT_ANSWER(Call([&] { return uint32_t(ZebControlSystem2(h, 0x20, nullptr, 1)); }), 0u, 100u);
    EXPECT_TRUE(ZeReleaseSubSystem(h));
}

TEST_F(SysQuery, ServerList)
{
    TestWorld w(Servers());
    char buf[600];
    // The buffer goes both ways: it carries the name to continue after and receives the answer.
    // The name is therefore copied in before each call, and length is what the call is told, which
    // may be less than the real size of buf.
    auto Enum = [&](uint32_t flags, const char *name, uint32_t length) {
        strcpy(buf, name);
        return Call([&] { return ZebEnumServers2(flags, buf, length); });
    };
    // The names are joined by bars: 5 + 1 + 4 + 1 + 5 = 16 characters, so 17 bytes are needed.
    EXPECT_ANSWER(Enum(0x00, "", sizeof buf), 16u, 0u);
    EXPECT_STREQ(buf, "Alpha|Beta|Gamma");
    // Flag 0x01 lists the address where a server has one and falls back to the name for beta and
    // gamma.
    EXPECT_ANSWER(Enum(0x01, "", sizeof buf), 20u, 0u);
    EXPECT_STREQ(buf, "192.0.2.1|Beta|Gamma");
    EXPECT_ANSWER(Enum(0x00, "", 16), 17u, 5u);
    // Unlike most size queries above, this one sets the last error to 5.
    EXPECT_ANSWER(Call([] { return ZebEnumServers2(0x00, nullptr, 0); }), 17u, 5u);
    EXPECT_ANSWER(Call([] { return ZebEnumServers2(0x00, nullptr, 100); }), 0u, 36u);

    // Enumeration one entry after the other.
    EXPECT_ANSWER(Enum(0x10, "", sizeof buf), 5u, 0u);
    EXPECT_STREQ(buf, "Alpha");
    EXPECT_ANSWER(Enum(0x10, "alpha", sizeof buf), 4u, 0u);
    EXPECT_STREQ(buf, "Beta");
    EXPECT_ANSWER(Enum(0x10, "BETA", sizeof buf), 5u, 0u);
    EXPECT_STREQ(buf, "Gamma");
    EXPECT_ANSWER(Enum(0x10, "Gamma", sizeof buf), 0u, 105u);
    EXPECT_ANSWER(Enum(0x10, "Delta", sizeof buf), 0u, 4u);
    EXPECT_ANSWER(Enum(0x10, "Alp", sizeof buf), 0u, 4u);
    EXPECT_ANSWER(Enum(0x10, "Alpha", 4), 0u, 4u); // read as "Alph"
    EXPECT_ANSWER(Enum(0x10, "Beta", 5), 6u, 5u);  // "Gamma" needs 6
    EXPECT_ANSWER(Enum(0x11, "192.0.2.1", sizeof buf), 4u, 0u);
    EXPECT_ANSWER(Call([] { return ZebEnumServers2(0x10, nullptr, 0); }), 6u, 5u);
    // The longest name that is looked up has 511 characters and is simply not found; one more is
    // refused with 36 before any search.
    EXPECT_ANSWER(Enum(0x10, std::string(511, 'x').c_str(), sizeof buf), 0u, 4u);
    EXPECT_ANSWER(Enum(0x10, std::string(512, 'x').c_str(), sizeof buf), 0u, 36u);
    EXPECT_ANSWER(Enum(0x20, "", sizeof buf), 0u, 37u);
    EXPECT_ANSWER(Enum(0x200, "", sizeof buf), 0u, 14u);

    uint32_t mh = ZebAllocMem(0, 8);
    ZebWriteMem(mh, "beta", 5);
    // The stated length of 100 exceeds the 8 bytes of the handle, yet the call succeeds, because
    // "Gamma" and its terminator take 6.
    EXPECT_ANSWER(Call([&] { return ZebEnumServers2(0x10, Mem(mh), 100); }), 5u, 0u);
    char got[8];
    ZebReadMem(mh, got, 6);
    EXPECT_STREQ(got, "Gamma");
    ZebFreeMem(mh);
    EXPECT_ANSWER(Call([] { return ZebEnumServers2(0x10, Mem(4), 100); }), 0u, 1u);

    // No server, and no network.
    w.Write("[World]\n");
    // An empty list is a success with 0, whereas asking for the first entry gives 105 at once.
    EXPECT_ANSWER(Enum(0x00, "", sizeof buf), 0u, 0u);
    EXPECT_STREQ(buf, "");
    EXPECT_ANSWER(Enum(0x10, "", sizeof buf), 0u, 105u);
    // With the network off the configured network_error is passed on, which keeps this case apart
    // from an empty list.
    w.Write("[World]\nnetwork = no\nnetwork_error = 99\n");
    EXPECT_ANSWER(Enum(0x00, "", sizeof buf), 0u, 99u);
}

// Without ZELAN in the subsystem order the network side gives no list.
TEST_F(SysQuery, ServerListNeedsZeLan)
{
    TestWorld w(Servers());
    ProbeProfile kernel("[Driver]\nSubSystem = Kernel, ZeNet\n"),
        both("[Driver]\nSubSystem = Kernel, ZeLan\n");
    // The probe is a separate process, so the simulated world has to reach it through the
    // environment as well.
    const std::string world = "ZESIM_FILE=" + w.path();
    // The line is result, last error and text; with no list the text is empty, which leaves the
    // blank at the end.
    EXPECT_EQ(RunProbeLine({"enum", "0"}, {"ZE_PROFILE_FILE=" + kernel.path(), world}), "0 96 ");
    EXPECT_EQ(RunProbeLine({"enum", "0"}, {"ZE_PROFILE_FILE=" + both.path(), world}),
        "16 0 Alpha|Beta|Gamma");
}

} // namespace
