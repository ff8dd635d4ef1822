// Call context: handle and flag checks, finishing, asynchronous actions and
// the string helpers.
#include "fixture.h"

namespace {

// A key server's subsystem entry as the network side would make it.
uint32_t OpenServer(
    uint32_t defaultFlags, uint32_t remoteHandle = 0, uint32_t flags = 2, uint32_t slot = 0)
{
    uint32_t h = 0;
    auto *rec =
        static_cast<SubSystemRecord *>(AllocHandle(kHandleSubsystem, sizeof(SubSystemRecord), &h));
    EXPECT_NE(rec, nullptr);
    if (rec) {
        rec->subsystemFlags = flags;
        rec->defaultFlags = defaultFlags;
        rec->remoteHandle = remoteHandle;
        rec->remoteSlot = slot;
    }
    return h;
}

TEST(BeginHandleCall, HandleAndFlagChecks)
{
    struct Case {
        uint32_t handle, flags;
        bool ok;
        int32_t error;
    };
    const Case cases[] = {
        {1, 0x100, true, 0},
        {1, 0x200, false, 14},
        {1, 0x10000, false, 11},
        {1, 0x10200, false, 14},
        {0, 0, false, 1},
        {2, 0, false, 1},
        {15, 0, false, 1},
        {16, 0, false, 1},
        {1, 0xF0, true, 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(BeginHandleCall(c.handle, c.flags), c.ok) << c.handle << " " << c.flags;
        EXPECT_EQ(CallError(), c.error) << c.handle << " " << c.flags;
    }
    ASSERT_TRUE(BeginHandleCall(1, 0x1F3));
    EXPECT_EQ(gctxCall.level, 1u);
    EXPECT_EQ(gctxCall.effectiveFlags, 0x1F3u);
    EXPECT_EQ(gctxCall.record, &gsysZedLocal);
    EXPECT_EQ(gctxCall.subsystemFlags, 1u);
    EXPECT_EQ(gctxCall.handle, 1u);
}

TEST(BeginHandleCall, ServerHandlesMergeTheirDefaults)
{
    uint32_t h = OpenServer(0x100, 0x55);
    ASSERT_NE(h, 0u);
    ASSERT_TRUE(BeginHandleCall(h, 0x20010 | 0x80000));
    // Bits 8-19 of the caller's flags are replaced: the asynchronous and the
    // offset bit are gone, the level comes from the record.
    EXPECT_EQ(gctxCall.effectiveFlags, 0x110u);
    EXPECT_FALSE(gctxCall.isAsynchronous);
    EXPECT_EQ(gctxCall.handle, 0x55u);
    EXPECT_EQ(gctxCall.subsystemFlags, 2u);
    // 0x40000 keeps the defaults out.
    ASSERT_TRUE(BeginHandleCall(h, 0x40000 | 0x80000));
    EXPECT_EQ(gctxCall.effectiveFlags, 0xC0000u);
    uint32_t bad = OpenServer(0x200);
    EXPECT_FALSE(BeginHandleCall(bad, 0));
    EXPECT_EQ(CallError(), 14);
    FreeHandle(h);
    EXPECT_FALSE(BeginHandleCall(h, 0));
    EXPECT_EQ(CallError(), 1);
}

TEST(BeginHandleCall, RemoteSystemOnlyFromAUsedSlot)
{
    uint32_t slot = AddRemoteSystem(0xBEEF);
    uint32_t good = OpenServer(0, 0, 2, slot);
    uint32_t forged = OpenServer(0, 0, 2, 0x10000);
    uint32_t empty = OpenServer(0, 0, 2, 77);
    ASSERT_TRUE(BeginHandleCall(good, 0));
    EXPECT_EQ(gctxCall.remoteSystem, reinterpret_cast<void *>(0xBEEF));
    ASSERT_TRUE(BeginHandleCall(forged, 0));
    EXPECT_EQ(gctxCall.remoteSystem, nullptr);
    ASSERT_TRUE(BeginHandleCall(empty, 0));
    EXPECT_EQ(gctxCall.remoteSystem, nullptr);
}

TEST(Finishing, ResultsAndTheLastError)
{
    ResetCallContext();
    StoreLastError(5);
    EXPECT_EQ(EndCallValue(24), 24u);
    EXPECT_EQ(LoadLastError(), 5u); // a non-zero result leaves it
    EXPECT_EQ(EndCallValue(0), 0u);
    EXPECT_EQ(LoadLastError(), 0u); // a zero result clears it
    EXPECT_EQ(EndCallBool(), 1);

    struct Case {
        int32_t error;
        uint32_t length, any;
    };
    for (const Case &c : {Case {5, 40, 7}, Case {4, 0, 7}, Case {12, 0, 7}}) {
        SetCallError(c.error);
        EXPECT_EQ(EndCallLength(40), c.length);
        EXPECT_EQ(LoadLastError(), uint32_t(c.error));
        SetCallError(c.error);
        EXPECT_EQ(EndCallAny(7), c.any);
        SetCallError(c.error);
        EXPECT_EQ(EndCallValue(9), 0u);
        SetCallError(c.error);
        EXPECT_EQ(EndCallBool(), 0);
    }
}

TEST(Actions, AsynchronousCallsAndCompletion)
{
    ASSERT_TRUE(BeginHandleCall(1, ZEB_FLAG_ASYNC));
    EXPECT_EQ(gctxCall.effectiveFlags, 0u);
    EXPECT_EQ(int32_t(EndCallValue(24)), -2);
    ASSERT_TRUE(BeginHandleCall(1, ZEB_FLAG_ASYNC));
    EXPECT_EQ(EndCallBool(), -3);
    uint32_t result = 0;
    StoreLastError(3);
    EXPECT_TRUE(ZebIsComplete(-2, &result));
    EXPECT_EQ(result, 24u);
    EXPECT_EQ(LoadLastError(), 3u); // true is non-zero: the last error stays
    EXPECT_FALSE(ZebIsComplete(-2, &result));
    EXPECT_EQ(LoadLastError(), 65u);
    EXPECT_TRUE(ZebIsComplete(-3, nullptr));
}

TEST(Actions, AFailedAsynchronousCallUsesUpItsId)
{
    ASSERT_TRUE(BeginHandleCall(1, ZEB_FLAG_ASYNC));
    SetCallError(4);
    EXPECT_EQ(EndCallBool(), 0);
    EXPECT_EQ(LoadLastError(), 4u);
    EXPECT_EQ(LookUpAction(-2), nullptr);
    ASSERT_TRUE(BeginHandleCall(1, ZEB_FLAG_ASYNC));
    EXPECT_EQ(int32_t(EndCallValue(1)), -3);
}

TEST(Actions, ABadArgumentAfterAnAsynchronousCallLeavesItCollectable)
{
    ASSERT_TRUE(BeginHandleCall(1, ZEB_FLAG_ASYNC));
    ASSERT_EQ(int32_t(EndCallValue(8)), -2);
    // The next call fails on its argument before its own BeginHandleCall.
    ResetCallContext();
    void *arg = reinterpret_cast<void *>(3);
    EXPECT_FALSE(ResolveMemHandle(&arg));
    EXPECT_EQ(EndCallBool(), 0);
    EXPECT_EQ(LoadLastError(), 1u);
    uint32_t r = 0;
    EXPECT_TRUE(ZebIsComplete(-2, &r));
    EXPECT_EQ(r, 8u);
}

TEST(Actions, IdsWrapAfter0x7FFE)
{
    for (int32_t expect = -2; expect >= -0x7FFF; --expect) {
        AsyncAction *a = CreateAction();
        ASSERT_EQ(a->id, expect);
        FreeAction(a);
    }
    AsyncAction *a = CreateAction();
    EXPECT_EQ(a->id, -2);
    FreeAction(a);
}

TEST(Actions, ListOrderAndSystemRelease)
{
    SubSystemRecord other = {};
    gctxCall.recordKey = &gsysZedLocal;
    AsyncAction *a = CreateAction();
    gctxCall.recordKey = &other;
    AsyncAction *b = CreateAction();
    gctxCall.recordKey = &gsysZedLocal;
    AsyncAction *c = CreateAction();
    EXPECT_EQ(c->next, b); // newest first
    EXPECT_EQ(b->backLink, &c->next);
    EXPECT_EQ(a->state, 2u);
    const int32_t ida = a->id, idc = c->id;
    FreeSystemActions(&gsysZedLocal);
    EXPECT_EQ(LookUpAction(ida), nullptr);
    EXPECT_EQ(LookUpAction(idc), nullptr);
    EXPECT_EQ(LookUpAction(b->id), b);
    EXPECT_TRUE(FindAction(b->id));
    EXPECT_EQ(gctxCall.pendingAction, b);
    FreeAction(b);
    EXPECT_EQ(gctxCall.pendingAction, nullptr);
    EXPECT_FALSE(FindAction(-2));
    EXPECT_EQ(CallError(), 65);
}

TEST(IsComplete, ResultThroughAMemoryHandle)
{
    ASSERT_TRUE(BeginHandleCall(1, ZEB_FLAG_ASYNC));
    ASSERT_EQ(int32_t(EndCallValue(0x01020304)), -2);
    ASSERT_TRUE(BeginHandleCall(1, ZEB_FLAG_ASYNC));
    ASSERT_EQ(int32_t(EndCallValue(0x0A0B0C0D)), -3);
    uint32_t h = ZebAllocMem(0, 4);
    uint32_t tiny = ZebAllocMem(0, 2);
    ASSERT_TRUE(h && tiny);
    EXPECT_TRUE(ZebIsComplete(-2, reinterpret_cast<uint32_t *>(uintptr_t(h))));
    uint32_t r = 0;
    EXPECT_EQ(ZebReadMem(h, &r, 4), 4u);
    EXPECT_EQ(r, 0x01020304u);
    // A 2-byte block gets 2 bytes, nothing beyond.
    EXPECT_TRUE(ZebIsComplete(-3, reinterpret_cast<uint32_t *>(uintptr_t(tiny))));
    uint8_t bytes[4] = {};
    EXPECT_EQ(ZebReadMem(tiny, bytes, 4), 2u);
    EXPECT_EQ(bytes[0], 0x0D);
    EXPECT_EQ(bytes[1], 0x0C);
}

TEST(StringHelpers, BoundedLengthsAndCopies)
{
    SetCallError(0);
    EXPECT_EQ(CheckStringLength("abc", 4), 4u);
    EXPECT_EQ(CallError(), 0);
    EXPECT_EQ(CheckStringLength("abc", 3), 0u);
    EXPECT_EQ(CallError(), 36);
    char unterminated[4] = {'a', 'b', 'c', 'd'};
    SetCallError(0);
    EXPECT_EQ(CheckStringLength(unterminated, 4), 0u); // reads no further
    EXPECT_EQ(CallError(), 36);
    SetCallError(0);
    EXPECT_EQ(CheckStringLength(nullptr, 4), 0u);
    EXPECT_EQ(CallError(), 36);

    char buf[6];
    memset(buf, 'x', sizeof buf);
    CopyString(buf, 4, "abcdef");
    EXPECT_STREQ(buf, "abc");
    EXPECT_EQ(buf[4], 'x');
    CopyString(buf, sizeof buf, "ab");
    EXPECT_STREQ(buf, "ab");
    memset(buf, 'x', sizeof buf);
    CopyStringN(buf, "abcdef", 3);
    EXPECT_STREQ(buf, "abc");
    EXPECT_EQ(buf[4], 'x');

    SetCallError(0);
    void *p = AllocMemory(16);
    EXPECT_NE(p, nullptr);
    FreeMemory(p);
    FreeMemory(nullptr);
}

} // namespace
