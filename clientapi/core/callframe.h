// libze internals: the call context with its finishing operations and last
// error, asynchronous actions and the small helpers of every call. Nothing
// here is exported.
#ifndef ZE_CALLFRAME_H
#define ZE_CALLFRAME_H

#include <stddef.h>
#include <stdint.h>

#include "subsystem.h"
#include "ze_core.h"

struct AsyncAction {
    AsyncAction *next;
    AsyncAction **backLink;
    const SubSystemRecord *record;
    int32_t id;
    uint32_t state; // 2 complete
    uint32_t error;
    uint32_t result;
};

struct CallContext {
    uint32_t subsystemFlags = 0;
    int32_t callError = 0;
    uint32_t effectiveFlags = 0;
    uint32_t defaultFlagMask = 0xFFFFFFFFu;
    uint32_t baseFlags = 0;
    int32_t portNumber = -1; // the port functions' selected port
    int32_t portSelection = -1;
    AsyncAction *pendingAction = nullptr;
    bool isAsynchronous = false;
    uint32_t handle = 0; // what the network side receives
    // The call's subsystem record: a copy, so that what another process
    // writes into the segment meanwhile is never read half.
    const SubSystemRecord *record = nullptr;
    SubSystemRecord recordCopy = {};
    // The record's address in the segment (or gsysZedLocal): the subsystem's
    // identity, for its asynchronous actions.
    const SubSystemRecord *recordKey = nullptr;
    uint8_t level = 0;
    void *remoteSystem = nullptr;
    // The network side accepted the call asynchronously: it ends with its
    // action completed by the call's outcome.
    bool accepted = false;
};

extern CallContext gctxCall;
extern SubSystemRecord gsysZedLocal; // handle 1

void ResetCallContext();
bool BeginCall(uint32_t flags);
bool BeginHandleCall(uint32_t handle, uint32_t flags);
inline void SetCallError(int32_t e)
{
    gctxCall.callError = e;
}
inline int32_t CallError()
{
    return gctxCall.callError;
}
// True when the call's subsystem is a key server (bits 1 or 7 of its
// flags), false for the local subsystem.
inline bool CallOnServer()
{
    return (gctxCall.subsystemFlags & (kSubsystemRemoteSlot | kSubsystemNetwork)) != 0;
}

int32_t EndCallBool();
uint32_t EndCallValue(uint32_t value);
uint32_t EndCallLength(uint32_t length);
uint32_t EndCallAny(uint32_t value);

AsyncAction *CreateAction();
void FreeAction(AsyncAction *action);
void FreeSystemActions(const SubSystemRecord *record);
AsyncAction *LookUpAction(int32_t id);
bool FindAction(int32_t id);

// The last error without any lock. Inside the library errors are stored
// with this, never with the exported ZebSetLastError.
void StoreLastError(uint32_t code);
uint32_t LoadLastError();

void *AllocMemory(size_t size); // malloc; failure: call error 12, `ZEB_ERR_NO_MEMORY`
// strlen+1 when that is at most limit; else call error 36,
// `ZEB_ERR_INVALID_ADDRESS`, and 0. Reads at most limit bytes.
uint32_t CheckStringLength(const char *text, uint32_t limit);
// Copies at most size-1 characters and a NUL.
void CopyString(char *destination, size_t size, const char *source);
// Copies n bytes and a NUL (n+1 written).
void CopyStringN(char *destination, const char *source, size_t n);

void FreeMemory(void *pointer); // free unless null

#endif
