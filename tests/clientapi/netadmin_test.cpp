// Network management queries and diagnosis against simulated key servers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <ze>

#include "zerec/world.h"

namespace {

const int kNoProfile = setenv("ZE_PROFILE_FILE", "/nonexistent/zesys/SELVANE.INI", 1);

constexpr uint32_t kOffsets = 0x80000, kKeep = 0x40000;

void *Mem(uintptr_t handle)
{
    return reinterpret_cast<void *>(handle);
}

std::string World(const std::string &alphaExtra = "")
{
    return "[World]\nservers = alpha, beta\n"
           "[Server alpha]\nname = Alpha\n"
           "net.server.0 = 0102030405\nnet.server.16 = 1112\n"
           "net.cluster.0.3 = 2122\nnet.cluster.16.3 = 3132\nnet.user.1.2 = 414243\n"
           "diag = a1a2a3a4a5a6\n" +
        alphaExtra + "[Server beta]\nname = Beta\ndefault_flags = 0x80000\nnet.server.0 = 51\n";
}

struct Answer {
    uint32_t result, error;
    std::string bytes;
};

template<typename F> Answer Ask(F f)
{
    char buf[16];
    memset(buf, 0, sizeof buf);
    ZebSetLastError(0);
    uint32_t r = f(buf);
    // The bytes written: the answers hold no zero byte.
    return {r, ZebGetLastError(), std::string(buf, strnlen(buf, r < sizeof buf ? r : sizeof buf))};
}

#define EXPECT_ANSWER(a, r, e, b)                                                                  \
    do {                                                                                           \
        Answer a_ = (a);                                                                           \
        EXPECT_EQ(a_.result, (r));                                                                 \
        EXPECT_EQ(a_.error, (e));                                                                  \
        EXPECT_EQ(a_.bytes, (b));                                                                  \
    } while (0)

class NetAdmin : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(kNoProfile, 0);
        alpha_ = ZeOpenSubSystem("zesys", "alpha");
        beta_ = ZeOpenSubSystem("zesys", "beta");
        ASSERT_GE(alpha_, 16u);
        ASSERT_GE(beta_, 16u);
    }
    TestWorld world_ {World()};
    uint32_t alpha_ = 0, beta_ = 0;
};

TEST_F(NetAdmin, ManagementQueries)
{
    const uint32_t a = alpha_, b = beta_;
    const uint32_t f = kOffsets | kKeep;
    EXPECT_ANSWER(Ask([&](char *p) { return ZemQueryNetServer(a, f, p, 16); }), 5u, 0u,
        "\x01\x02\x03\x04\x05");
    EXPECT_ANSWER(
        Ask([&](char *p) { return ZemQueryNetServer(a, f | 0x10, p, 16); }), 2u, 0u, "\x11\x12");
    EXPECT_ANSWER(
        Ask([&](char *p) { return ZemQueryNetCluster(a, f, 3, p, 16); }), 2u, 0u, "\x21\x22");
    EXPECT_ANSWER(Ask([&](char *p) { return ZemQueryNetCluster(a, f | 0x10, 3, p, 16); }), 2u, 0u,
        "\x31\x32");
    EXPECT_ANSWER(
        Ask([&](char *p) { return ZemQueryNetUser(a, f, 1, 2, p, 16); }), 3u, 0u, "\x41\x42\x43");
    EXPECT_ANSWER(Ask([&](char *p) { return ZemQueryNetServer(a, f, p, 4); }), 5u, 5u, "");
    EXPECT_ANSWER(Ask([&](char *) { return ZemQueryNetServer(a, f, nullptr, 0); }), 5u, 5u, "");
    EXPECT_ANSWER(Ask([&](char *p) { return ZemQueryNetCluster(a, f, 4, p, 16); }), 0u, 4u, "");
    // The offsets flag: the handle's default flags replace the caller's
    // unless 0x40000 keeps them out; beta's carry it.
    EXPECT_ANSWER(Ask([&](char *p) { return ZemQueryNetServer(a, kOffsets, p, 16); }), 0u, 4u, "");
    EXPECT_ANSWER(Ask([&](char *p) { return ZemQueryNetServer(a, 0, p, 16); }), 0u, 4u, "");
    EXPECT_ANSWER(Ask([&](char *p) { return ZemQueryNetServer(b, 0, p, 16); }), 1u, 0u, "\x51");
    EXPECT_ANSWER(Ask([&](char *p) { return ZemQueryNetServer(b, kKeep, p, 16); }), 0u, 4u, "");
    // The local subsystem and the sub-functions.
    EXPECT_ANSWER(Ask([&](char *p) { return ZemQueryNetServer(1, kOffsets, p, 64); }), 0u, 4u, "");
    EXPECT_ANSWER(Ask([&](char *p) { return ZemQueryNetServer(a, f | 0x20, p, 16); }), 0u, 11u, "");
    EXPECT_ANSWER(
        Ask([&](char *p) { return ZemQueryNetServer(1, kOffsets | 0x20, p, 16); }), 0u, 11u, "");
    EXPECT_ANSWER(
        Ask([&](char *p) { return ZemQueryNetCluster(a, f | 0x30, 3, p, 16); }), 0u, 11u, "");
    EXPECT_ANSWER(
        Ask([&](char *p) { return ZemQueryNetUser(a, f | 0x10, 1, 2, p, 16); }), 0u, 11u, "");
    // The frame's errors.
    EXPECT_ANSWER(Ask([&](char *p) { return ZemQueryNetServer(2, f, p, 16); }), 0u, 1u, "");
    EXPECT_ANSWER(
        Ask([&](char *p) { return ZemQueryNetServer(a, f | 0x200, p, 16); }), 0u, 14u, "");
    EXPECT_ANSWER(
        Ask([&](char *p) { return ZemQueryNetServer(a, f | 0x10000, p, 16); }), 0u, 11u, "");
    EXPECT_ANSWER(Ask([&](char *) { return ZemQueryNetServer(a, f, nullptr, 16); }), 0u, 4u, "");
    world_.Write(World("fail_net = 101\n"));
    EXPECT_ANSWER(Ask([&](char *p) { return ZemQueryNetUser(a, f, 1, 2, p, 16); }), 0u, 101u, "");
}

TEST_F(NetAdmin, MemoryHandleBuffers)
{
    const uint32_t f = kOffsets | kKeep;
    uint32_t mh = ZebAllocMem(0, 8);
    ZebSetLastError(0);
    EXPECT_EQ(ZemQueryNetServer(alpha_, f, Mem(mh), 8), 5u);
    char got[8] = {};
    EXPECT_EQ(ZebReadMem(mh, got, 5), 5u);
    EXPECT_EQ(std::string(got, 5), "\x01\x02\x03\x04\x05");
    // A length beyond the block is cut to the block.
    EXPECT_EQ(ZemQueryNetServer(alpha_, f, Mem(mh), 4), 5u);
    EXPECT_EQ(ZebGetLastError(), 5u);
    ZebFreeMem(mh);
    // Not a memory handle: error 1, even though the handle is bad too.
    ZebSetLastError(0);
    EXPECT_EQ(ZemQueryNetServer(2, f, Mem(6), 8), 0u);
    EXPECT_EQ(ZebGetLastError(), 1u);
    EXPECT_EQ(ZemQueryNetCluster(alpha_, f, 3, Mem(6), 8), 0u);
    EXPECT_EQ(ZebGetLastError(), 1u);
    // Length 0 does not look at the buffer.
    EXPECT_EQ(ZemQueryNetServer(alpha_, f, Mem(6), 0), 5u);
    EXPECT_EQ(ZebGetLastError(), 5u);
}

TEST_F(NetAdmin, Diagnosis)
{
    const uint32_t a = alpha_;
    EXPECT_ANSWER(Ask([&](char *p) { return ZebDiagnose2(1, 0x30, p, 4, 0); }), 0u, 9u, "");
    EXPECT_ANSWER(Ask([&](char *p) { return ZebDiagnose2(1, 0x00, p, 4, 0); }), 0u, 9u, "");
    EXPECT_ANSWER(Ask([&](char *) { return ZebDiagnose2(1, 0x00, Mem(3), 4, 0); }), 0u, 1u, "");
    EXPECT_ANSWER(Ask([&](char *p) { return ZebDiagnose2(2, 0x00, p, 4, 0); }), 0u, 1u, "");
    EXPECT_ANSWER(
        Ask([&](char *p) { return ZebDiagnose2(a, kKeep | 0x200, p, 4, 0); }), 0u, 14u, "");
    // Reading the answer.
    EXPECT_ANSWER(
        Ask([&](char *p) { return ZebDiagnose2(a, 0x00, p, 4, 0); }), 4u, 0u, "\xa1\xa2\xa3\xa4");
    EXPECT_ANSWER(Ask([&](char *p) { return ZebDiagnose2(a, 0x10, p, 16, 0); }), 6u, 0u,
        "\xa1\xa2\xa3\xa4\xa5\xa6");
    EXPECT_ANSWER(Ask([&](char *) { return ZebDiagnose2(a, 0x00, nullptr, 4, 0); }), 0u, 4u, "");
    // Sending: bytes, or a text with its NUL.
    char three[] = "abc";
    EXPECT_ANSWER(Ask([&](char *) { return ZebDiagnose2(a, 0x30, three, 0, 1); }), 4u, 0u, "");
    EXPECT_ANSWER(Ask([&](char *) { return ZebDiagnose2(a, 0x30, three, 2, 1); }), 2u, 0u, "");
    EXPECT_ANSWER(Ask([&](char *) { return ZebDiagnose2(a, 0x30, three, 0, 0); }), 0u, 0u, "");
    EXPECT_ANSWER(Ask([&](char *) { return ZebDiagnose2(a, 0x30, nullptr, 0, 1); }), 0u, 4u, "");
    EXPECT_ANSWER(Ask([&](char *) { return ZebDiagnose2(a, 0x30, nullptr, 8, 0); }), 0u, 4u, "");
    std::string longest(4096, 't'), tooLong(4097, 't');
    EXPECT_ANSWER(
        Ask([&](char *) { return ZebDiagnose2(a, 0x30, &longest[0], 0, 1); }), 4097u, 0u, "");
    EXPECT_ANSWER(
        Ask([&](char *) { return ZebDiagnose2(a, 0x30, &tooLong[0], 0, 1); }), 0u, 36u, "");
    // A text in a memory handle must end inside the block.
    uint32_t mh = ZebAllocMem(0, 4);
    ZebWriteMem(mh, "abcd", 4);
    EXPECT_ANSWER(Ask([&](char *) { return ZebDiagnose2(a, 0x30, Mem(mh), 0, 1); }), 0u, 4u, "");
    ZebWriteMem(mh, "ab", 3);
    EXPECT_ANSWER(Ask([&](char *) { return ZebDiagnose2(a, 0x30, Mem(mh), 0, 1); }), 3u, 0u, "");
    EXPECT_ANSWER(Ask([&](char *) { return ZebDiagnose2(a, 0x00, Mem(mh), 8, 0); }), 0u, 4u, "");
    ZebFreeMem(mh);
    world_.Write(World("fail_diag = 102\n"));
    EXPECT_ANSWER(Ask([&](char *p) { return ZebDiagnose2(a, 0x00, p, 4, 0); }), 0u, 102u, "");
}

} // namespace
