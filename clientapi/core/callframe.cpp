// Call context, finishing operations, last error and asynchronous actions.
#include "callframe.h"
#include "hostshare.h"
#include "locks.h"
#include "memhandles.h"

#include <atomic>
#include <stdlib.h>
#include <string.h>

CallContext gctxCall;
SubSystemRecord gsysZedLocal = {1, 0, 0, 0, 0, 0, {}, 0};

namespace {

std::atomic<uint32_t> guLastError {0};
AsyncAction *pasacList = nullptr;
int32_t idNextAction = -2;

// Steps common to every call: level and option checks, then the action of
// an asynchronous call.
bool CheckCallFlags(uint32_t flags)
{
    if ((flags & ZEB_LEVEL_MASK) > 0x100) {
        SetCallError(ZEB_ERR_LEVEL);
        return false;
    }
    if (flags & ZEB_FLAG_UNSUPPORTED) {
        SetCallError(ZEB_ERR_NOT_SUPPORTED);
        return false;
    }
    gctxCall.level = uint8_t((flags & ZEB_LEVEL_MASK) >> 8);
    if (flags & ZEB_FLAG_ASYNC) {
        AsyncAction *action = CreateAction();
        if (!action) {
            gctxCall.pendingAction = nullptr;
            SetCallError(ZEB_ERR_TOO_MANY_ACTIONS);
            return false;
        }
        gctxCall.pendingAction = action;
        gctxCall.isAsynchronous = true;
        flags &= ~ZEB_FLAG_ASYNC;
    }
    gctxCall.effectiveFlags = flags;
    return true;
}

enum class Finished {
    Accepted,
    Failed,
    Done
};

// Turns the call error into the last error; *r is the result in, the value
// to return out (for Accepted and Done). `failure` is what the call returns
// when it fails: an accepted call's action receives it with the error, so
// that it completes with exactly the outcome of the call made synchronously.
Finished Finish(uint32_t *r, uint32_t failure)
{
    CallContext &c = gctxCall;
    int32_t e = c.callError;
    AsyncAction *action = c.isAsynchronous ? c.pendingAction : nullptr;
    if (c.accepted && action) {
        c.accepted = false;
        action->result = e != 0 ? failure : *r;
        action->error = e > 0 ? uint32_t(e) : 0;
        *r = uint32_t(action->id);
        return Finished::Accepted;
    }
    c.accepted = false;
    if (e != 0) {
        if (action)
            FreeAction(action);
        c.isAsynchronous = false;
        StoreLastError(uint32_t(e));
        return Finished::Failed;
    }
    if (action) {
        action->result = *r;
        action->error = 0;
        *r = uint32_t(action->id);
    }
    if (*r == 0)
        StoreLastError(0);
    return Finished::Done;
}

} // namespace

void StoreLastError(uint32_t code)
{
    guLastError.store(code, std::memory_order_relaxed);
}
uint32_t LoadLastError()
{
    return guLastError.load(std::memory_order_relaxed);
}
void FailWithoutLock()
{
    StoreLastError(ZEB_ERR_NO_MEMORY);
}

void ResetCallContext()
{
    CallContext &c = gctxCall;
    c.level = 0;
    c.isAsynchronous = false;
    c.effectiveFlags = c.baseFlags;
    c.callError = 0;
    c.remoteSystem = nullptr;
    c.accepted = false;
}

bool BeginCall(uint32_t flags)
{
    return CheckCallFlags(flags);
}

bool BeginHandleCall(uint32_t handle, uint32_t flags)
{
    CallContext &c = gctxCall;
    ResetCallContext();
    c.handle = handle;
    const SubSystemRecord *record = &gsysZedLocal;
    c.recordKey = &gsysZedLocal;
    if (handle != ZEB_LOCAL_SUBSYSTEM) {
        // A handle another process opened is valid here too, even before
        // this process used the segment itself. The record is read once
        // into the context: another process may rewrite the entry or the
        // record at any time.
        if (handle < kHandleBase) {
            SetCallError(ZEB_ERR_INVALID_HANDLE);
            return false;
        }
        if (uint32_t e = ReadSubsystemRecord(handle, &c.recordCopy, &c.recordKey)) {
            SetCallError(int32_t(e));
            return false;
        }
        record = &c.recordCopy;
        if (!(flags & ZEB_FLAG_NO_DEFAULTS))
            flags = (flags & ~(c.defaultFlagMask & 0xFFF00u)) |
                (c.defaultFlagMask & record->defaultFlags);
        if (record->remoteHandle != 0)
            c.handle = record->remoteHandle;
    }
    c.record = record;
    c.subsystemFlags = record->subsystemFlags;
    // Only a slot this process really filled; the index itself is shared
    // and anyone can write it.
    if (c.subsystemFlags & kSubsystemRemoteSlot)
        c.remoteSystem = LookUpRemoteSystem(record->remoteSlot);
    return CheckCallFlags(flags);
}

int32_t EndCallBool()
{
    uint32_t r = 1;
    return Finish(&r, 0) == Finished::Failed ? 0 : int32_t(r);
}

uint32_t EndCallValue(uint32_t value)
{
    uint32_t r = value;
    return Finish(&r, 0) == Finished::Failed ? 0 : r;
}

uint32_t EndCallLength(uint32_t length)
{
    uint32_t r = length;
    const uint32_t failure = CallError() == int32_t(ZEB_ERR_AREA_TOO_SMALL) ? length : 0;
    return Finish(&r, failure) == Finished::Failed ? failure : r;
}

uint32_t EndCallAny(uint32_t value)
{
    uint32_t r = value;
    return Finish(&r, value) == Finished::Failed ? value : r;
}

AsyncAction *CreateAction()
{
    auto *action = static_cast<AsyncAction *>(calloc(1, sizeof(AsyncAction)));
    if (!action) {
        SetCallError(ZEB_ERR_TOO_MANY_ACTIONS);
        return nullptr;
    }
    action->state = 2;
    action->record = gctxCall.recordKey;
    action->id = idNextAction;
    idNextAction = action->id - 1 == -0x8000 ? -2 : action->id - 1;
    action->next = pasacList;
    action->backLink = &pasacList;
    if (pasacList)
        pasacList->backLink = &action->next;
    pasacList = action;
    return action;
}

void FreeAction(AsyncAction *action)
{
    if (!action)
        return;
    if (action->next)
        action->next->backLink = action->backLink;
    *action->backLink = action->next;
    if (gctxCall.pendingAction == action)
        gctxCall.pendingAction = nullptr;
    free(action);
}

void FreeSystemActions(const SubSystemRecord *record)
{
    AsyncAction *a = pasacList;
    while (a) {
        AsyncAction *next = a->next;
        if (a->record == record)
            FreeAction(a);
        a = next;
    }
}

AsyncAction *LookUpAction(int32_t id)
{
    for (AsyncAction *a = pasacList; a; a = a->next)
        if (a->id == id)
            return a;
    return nullptr;
}

bool FindAction(int32_t id)
{
    gctxCall.pendingAction = LookUpAction(id);
    if (!gctxCall.pendingAction) {
        SetCallError(ZEB_ERR_UNDEFINED_ACTION);
        return false;
    }
    return true;
}

void *AllocMemory(size_t size)
{
    void *p = malloc(size);
    if (!p)
        SetCallError(ZEB_ERR_NO_MEMORY);
    return p;
}

uint32_t CheckStringLength(const char *text, uint32_t limit)
{
    if (text) {
        size_t n = strnlen(text, limit);
        if (n < limit)
            return uint32_t(n + 1);
    }
    SetCallError(ZEB_ERR_INVALID_ADDRESS);
    return 0;
}

void CopyString(char *destination, size_t size, const char *source)
{
    if (size == 0)
        return;
    size_t n = source ? strnlen(source, size - 1) : 0;
    memcpy(destination, source, n);
    destination[n] = '\0';
}

void CopyStringN(char *destination, const char *source, size_t n)
{
    memcpy(destination, source, n);
    destination[n] = '\0';
}

// ------------------------------------------------------------- exported

ZE_API uint32_t ZebGetLastError(void)
{
    ApiMutexScope mutex;
    return LoadLastError();
}

ZE_API uint32_t ZebSetLastError(uint32_t code)
{
    ApiFrame frame;
    StoreLastError(code);
    return 0;
}

ZE_API ZebBool ZebIsComplete(int32_t actionId, uint32_t *result)
{
    return WithApiLock<ZebBool>(0, [&] {
        ResetCallContext();
        void *target = result;
        uint32_t capacity = kNoCapacityLimit;
        if (!ResolveMemHandle(&target, &capacity))
            return EndCallBool();
        if (FindAction(actionId)) {
            AsyncAction *action = gctxCall.pendingAction;
            if (action->state == 2) {
                if (action->error != 0)
                    StoreLastError(action->error);
                if (target)
                    memcpy(target, &action->result, ClampLength(sizeof(uint32_t), capacity));
                SetCallError(0);
                FreeAction(action);
            } else {
                SetCallError(ZEB_ERR_NOT_COMPLETED);
            }
        }
        return EndCallBool();
    });
}

ZE_API uint32_t ZebSetCompletionEvent(uint32_t, void *)
{
    StoreLastError(ZEB_ERR_NO_FUNCTION);
    return 0;
}

ZE_API void *ZebGetCompletionEvent(uint32_t)
{
    StoreLastError(ZEB_ERR_NO_FUNCTION);
    return nullptr;
}

ZE_API uint32_t ZebSetCompletionFunction(uint32_t, void (*)(int32_t))
{
    StoreLastError(ZEB_ERR_NO_FUNCTION);
    return 0;
}

ZE_API void *ZebGetCompletionFunction(uint32_t)
{
    StoreLastError(ZEB_ERR_NO_FUNCTION);
    return nullptr;
}
